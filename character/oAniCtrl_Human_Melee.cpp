// ============================================================================
//  oAniCtrl_Human_Melee.cpp - melee: attacks and their steps, the hit test,
//  parades, and moves spread over an animation
//
//  An attack's animation says where and when it strikes: its tags name the
//  limb nodes (DEF_HIT_LIMB) and the frame at which the blow lands
//  (DEF_OPT_FRAME). On the way the limbs strike the objects they touch, each
//  object once per attack; the blow on the enemy is decided once, at the
//  optimal frame, and turns into sparks when the enemy parades against it.
// ============================================================================
#include "oAniCtrl_Human.h"

#include "oNpcInterface.h"
#include "oWorld.h"
#include "zError.h"
#include "zModel.h"
#include "zParticleFX.h"
#include "zSoundMan.h"
#include "zWorld.h"

#include <algorithm>
#include <climits>

oCAniCtrl_Human::zTMeleeObjectCalls oCAniCtrl_Human::meleeObjectCalls;

namespace {

constexpr int kReportId = -1;
constexpr float kMaxAttackStep = 50.0f;                         // towards the enemy or back
constexpr float kAimBelowHead = 15.0f;                          // the combined blow's aim under the enemy's origin
constexpr int kGrabbedGuild = 19;                               // HitVobWithNode hands these back instead of hitting
constexpr int kStrengthAttribute = 6;
constexpr int kTargetItem = 1;
constexpr int kTargetObject = 2;

int CombatValue(const char* name) { return ogameSessionLink ? ogameSessionLink->GetCombatValue(name) : 0; }

void PlayAttackSound(oCNpcInterface& npc, const zTEXT& limb, int targetClass, int targetMaterial)
{
    int attackerClass = 0, attackerMaterial = 0;
    npc.GetAttackKind(limb, attackerClass, attackerMaterial);
    if (zsoundMan)
        zsoundMan->StartAttackSound(&npc, attackerClass, targetClass, attackerMaterial, targetMaterial);
}

// The attack sound against the enemy's armour.
void PlayAttackSound(oCNpcInterface& npc, const zTEXT& limb, oCNpcInterface& enemy)
{
    int targetClass = 0, targetMaterial = 0;
    enemy.GetArmorHitKind(targetClass, targetMaterial, 0);
    PlayAttackSound(npc, limb, targetClass, targetMaterial);
}

// What a limb does to an object: strength plus the weapon's damage, held
// within an int when the two add up beyond it.
int LimbDamage(oCNpcInterface& npc)
{
    const long long sum = static_cast<long long>(npc.GetAttribute(kStrengthAttribute)) + npc.GetWeaponDamage();
    const long long held = std::clamp<long long>(sum, INT_MIN, INT_MAX);
    if (held != sum)
        zLOG::Report(zERR_WARN, kReportId, "U:ANI: limb damage out of range, held at " + zTEXT(int(held)));
    return int(held);
}

// The combine height of an aimed blow: 0.5 level with the enemy, moving by
// the height difference over the attacker's own height.
float AimHeight(oCNpcInterface& npc, oCNpcInterface* enemy)
{
    if (!enemy)
        return 0.5f;
    const float ownHeight = npc.bbox3DWS.maxs.y - npc.bbox3DWS.mins.y;
    if (!(ownHeight > 0.0f))
        return 0.5f;                                            // no box to measure by: level
    const float rise = enemy->GetWorldPosition().y - npc.GetWorldPosition().y - kAimBelowHead;
    return 1.0f - (rise / ownHeight + 0.5f);
}

// Sets the limbs a DEF_HIT_LIMB tag names (empty arguments leave theirs);
// `stopAtMissing`: return at the first name the model lacks. The number of
// limbs found.
int SetHitLimbs(zCModel& model, const zCModelAniEventRec& tag, zCModelNodeState* (&limbs)[4], bool stopAtMissing)
{
    int found = 0;
    for (int i = 0; i < 4; i++) {
        if (tag.string[i].empty())
            continue;
        limbs[i] = model.FindNode(tag.string[i]);
        if (limbs[i]) {
            found++;
            continue;
        }
        zLOG::Report(zERR_WARN, kReportId, "U:ANI: hit limb not found : " + tag.string[i]);
        if (stopAtMissing)
            break;
    }
    return found;
}

} // namespace

// ----------------------------------------------------------------------------
//  Moves driven by an animation
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::StartAniWithMove(zCModelAniInst* ani, float distance)
{
    if (moveAni)
        return;
    moveNow = 0.0f;
    moveDone = 0.0f;
    moveAni = ani;
    moveDistance = distance;
    Start(ani);
}

void oCAniCtrl_Human::UpdateAniMove()
{
    if (!moveAni)
        return;
    // A restarted animation went back in progress: its move ends now, and
    // what is left of the distance is covered at once.
    bool ended = true;
    if (IsActive(moveAni)) {
        moveNow = moveAni->GetProgress() * 100.0f;
        ended = moveNow < moveDone;
    }
    if (ended) {
        moveNow = 100.0f;
        moveAni = nullptr;
    }
    if (npc)
        npc->Translate(npc->GetWorldAtVector() * ((moveNow - moveDone) * moveDistance * 0.01f));
    moveDone = moveAni ? moveNow : 0.0f;
}

// ----------------------------------------------------------------------------
//  Attacks
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::StartAttackAni(zCModelAniInst* ani)
{
    if (!ani)
        return;
    hitCheckArmed = 1;
    Slot(ANI_ATTACK) = ani;
    optimalFrame = 0;
    paradePending = 0;
    limbHitObjects.clear();

    // The step: the first combo attack closes in from a near class, the
    // first step attack from class 2, each by at most 50 either way.
    oCNpcInterface* enemy = npc ? npc->GetEnemy() : nullptr;
    int rangeClass = 2;
    float step = 0.0f;
    if (enemy) {
        float distance = 0.0f;
        rangeClass = npc->GetFightRangeClass(distance);
        const float base = float(npc->GetFightRangeBase());
        if (ani == GetAni(CUR_AT))
            step = rangeClass <= 1 ? distance - base : 0.0f;
        else if (ani == GetAni(CUR_ATSTEP))
            step = rangeClass == 2 ? distance - base - float(npc->GetThirdFightRange()) : 0.0f;
        step = std::clamp(step, -kMaxAttackStep, kMaxAttackStep);
    } else if (npc && npc->IsPlayer() && ani == GetAni(CUR_ATSTEP)) {
        step = float(CombatValue("HIT"));
    }
    StartAniWithMove(ani, step);

    if (npc && ani->protoAni && ani->protoAni->aniType == zCModelAni::zMDL_ANI_TYPE_COMB)
        ani->SetCombineXY(0.5f, AimHeight(*npc, enemy));
    // One step of the model fires the attack's first tags.
    if (model)
        model->ProcessAniFrame();
    ReadHitDefinition();

    hitInRange = enemy && rangeClass <= 2 ? 1 : 0;
    if (hitInRange)
        contactFound = 0;
}

void oCAniCtrl_Human::ReadHitDefinition()
{
    optimalFrame = 0;
    std::fill(std::begin(hitLimbNodes), std::end(hitLimbNodes), nullptr);
    if (!model)
        return;
    int limbs = 0;
    for (int i = 0; i < model->occuredAniEvents.GetNumInArray(); i++) {
        const zCModelAniEventRec* tag = model->occuredAniEvents[i];
        if (!tag || tag->aniEventType != zCModelAniEventRec::zMDL_EVENT_TAG)
            continue;
        if (tag->tagString == "DEF_OPT_FRAME") {
            optimalFrame = tag->string[0].ToInt();
            if (optimalFrame <= 0)
                zLOG::Report(zERR_WARN, kReportId, "U:ANI: Wrong optimal Frame found.");
        } else if (tag->tagString == "DEF_HIT_LIMB") {
            limbs += SetHitLimbs(*model, *tag, hitLimbNodes, false);
        }
    }
    if (limbs > 0)
        return;
    // The model's own limbs, for attacks that name none.
    const zCModelPrototype* proto = model->GetBaseProto();
    if (!proto)
        return;
    for (int i = 0; i < proto->modelTags.GetNumInArray(); i++) {
        const zCModelAniEventRec* tag = proto->modelTags[i];
        if (!tag || tag->tagString != "DEF_HIT_LIMB")
            continue;
        const int named = 4 - int(std::count_if(std::begin(tag->string), std::end(tag->string),
                                                [](const zTEXT& s) { return s.empty(); }));
        if (SetHitLimbs(*model, *tag, hitLimbNodes, true) < named)
            return;
    }
}

void oCAniCtrl_Human::CheckMeleeHit()
{
    zCModelAniInst* attack = GetAni(ANI_ATTACK);
    if (!hitCheckArmed || !attack || !npc)
        return;
    auto disarm = [this] {
        hitCheckArmed = 0;
        Slot(ANI_ATTACK) = nullptr;
    };
    oCNpcInterface* enemy = npc->GetEnemy();

    // A parade against this attack: sparks instead of the blow, at its frame.
    oCAniCtrl_Human* defender = enemy ? enemy->GetAniCtrl() : nullptr;
    if (defender && defender->IsParadingAgainst(npc)) {
        if (float(optimalFrame) > attack->actFrame)
            return;
        if (zCModelNodeState* hand = model ? model->FindNode("ZS_RIGHTHAND") : nullptr) {
            const zVEC3 point = (npc->trafoOSToWS * model->CalcNodeToModelTrafo(hand)).GetTranslation();
            // The effect vob enters the world outside the character's movement.
            const bool moving = npc->IsInMovement();
            if (moving)
                npc->EndMovement();
            CreateMetalSparks(point);
            if (moving)
                npc->BeginMovement();
        }
        PlayAttackSound(*npc, "FIST", *enemy);
        disarm();
        return;
    }

    for (zCModelNodeState* limb : hitLimbNodes)
        if (limb)
            TouchWithLimb(limb, enemy);

    if (optimalFrame < 1)
        zLOG::Report(zERR_WARN, kReportId, "U:ANI: Wrong optimal Frame found : " + zTEXT(optimalFrame));

    // The blow, decided once: it lands when the enemy is still close enough.
    if (hitInRange && enemy && float(optimalFrame) <= attack->actFrame) {
        float distance = 0.0f;
        if (npc->GetFightRangeClass(distance) <= 1) {
            if (!contactFound)
                contactPoint = enemy->GetWorldPosition();
            enemy->ReceiveHitFromVob(npc, npc, &contactPoint);
            PlayAttackSound(*npc, hitLimbName, *enemy);
        }
        disarm();
    }
}

void oCAniCtrl_Human::TouchWithLimb(zCModelNodeState* limb, oCNpcInterface* enemy)
{
    zCArray<zCVob::zTModelHit*> hits;
    npc->CollectVobsHitByModelNode(reinterpret_cast<zCModelNodeInst*>(limb), true, hits);
    if (hits.GetNumInArray() > 0) {
        const zCVob::zTModelHit& first = *hits[0];
        if (oCNpcInterface* other = dynamic_cast<oCNpcInterface*>(first.vob)) {
            // Other characters take no limb damage; touching the enemy marks
            // where the blow lands.
            if (other == enemy) {
                contactFound = 1;
                contactPoint = first.contactPoint;
                hitLimbName = limb->GetNodeName();
            }
        } else {
            StrikeObject(first.vob, limb->GetNodeName());
        }
    }
    for (int i = 0; i < hits.GetNumInArray(); i++)
        delete hits[i];
}

void oCAniCtrl_Human::StrikeObject(zCVob* object, const zTEXT& limbName)
{
    if (!meleeObjectCalls.GetTargetKind)
        return;
    if (std::find(limbHitObjects.begin(), limbHitObjects.end(), object) != limbHitObjects.end())
        return;                                                 // once per attack, however long it touches
    int material = 0;
    const int targetClass = meleeObjectCalls.GetTargetKind(object, material);
    if (targetClass != kTargetItem && targetClass != kTargetObject)
        return;
    limbHitObjects.push_back(object);
    PlayAttackSound(*npc, limbName, targetClass, material);
    if (targetClass == kTargetObject && meleeObjectCalls.Hit)
        meleeObjectCalls.Hit(object, LimbDamage(*npc));
}

void oCAniCtrl_Human::CreateMetalSparks(const zVEC3& point)
{
    zCWorld* world = npc ? npc->homeWorld : nullptr;
    if (!world)
        return;
    zCVob* vob = new zCVob;
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->SetWorldPosition(point);
    zCParticleFX* fx = new zCParticleFX;
    vob->SetVisual(fx);                                         // the vob holds the effect
    if (!world->InsertVob(vob)) {
        zLOG::Report(zERR_WARN, kReportId, "U:ANI: the world refused the sparks");
        delete vob;
        return;
    }
    fx->AssignEmitterByName("PFX_METALSPARKS", 0);
    fx->EmitFrameParticles();
}

oCNpcInterface* oCAniCtrl_Human::HitVobWithNode(const zTEXT& nodeName)
{
    zCModelNodeState* node = model && npc ? model->FindNode(nodeName) : nullptr;
    if (!node)
        return nullptr;
    zCArray<zCVob::zTModelHit*> hits;
    npc->CollectVobsHitByModelNode(reinterpret_cast<zCModelNodeInst*>(node), false, hits);
    oCNpcInterface* grabbed = nullptr;
    if (hits.GetNumInArray() > 0)
        if (oCNpcInterface* other = dynamic_cast<oCNpcInterface*>(hits[0]->vob)) {
            if (other->GetGuild() == kGrabbedGuild)
                grabbed = other;
            else
                other->ReceiveHitFromVob(npc, npc, nullptr);
        }
    for (int i = 0; i < hits.GetNumInArray(); i++)
        delete hits[i];
    return grabbed;
}

// ----------------------------------------------------------------------------
//  Parades
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::ChooseParade(int ownValue, int attackerValue)
{
    // Wide values cannot overflow the doubling.
    const long long own = ownValue, attacker = attackerValue;
    if (attacker <= own / 2)
        return 0;
    return attacker < 2 * own ? 1 : 2;
}

int oCAniCtrl_Human::CheckParadeAgainst(oCNpcInterface* attacker)
{
    paradePending = paradeDue;
    oCAniCtrl_Human* other = attacker ? attacker->GetAniCtrl() : nullptr;
    zCModelAniInst* attack = other ? other->GetAni(ANI_ATTACK) : nullptr;
    if (other && other->hitCheckArmed && IsActive(attack)) {
        const int own = npc ? npc->GetWeaponDamage() : 0;
        const int parade = paradeOptFrame[ChooseParade(own, attacker->GetWeaponDamage())];
        optimalFrame = other->GetAttackOptimalFrame();
        attackerFrame = attack->actFrame;
        // The parade must start this many frames before the blow; from the
        // defend stand it needs no time to raise the guard.
        const long long lead = IsAlone(GetAni(CUR_DEFEND)) ? parade : (long long)defendFrames + parade;
        if (double(optimalFrame - lead) >= double(attackerFrame)) {
            paradeDue = 1;
            return 1;
        }
    }
    paradeDue = 0;
    return paradePending ? 1 : 0;
}

void oCAniCtrl_Human::StartParade(oCNpcInterface* attacker, int ownValue, int attackerValue)
{
    if (attacker)
        paradeAttacker = attacker;
    if (zCModelAniInst* parade = GetAni(CUR_PARADE + ChooseParade(ownValue, attackerValue)))
        StartAniWithMove(parade, float(CombatValue("PARADE")));
    paradePending = 0;
}

int oCAniCtrl_Human::IsDefending() const
{
    static const int kRows[] = { CUR_DEFEND, CUR_PARADE, CUR_PARADE + 1, CUR_PARADE + 2 };
    for (int row : kRows)
        if (IsActive(GetAni(row)))
            return 1;
    return hitCheckArmed ? 2 : 0;
}

int oCAniCtrl_Human::EnterFightStand()
{
    if (IsAlone(GetAni(CUR_WALK + STEM_FWDL))) {
        GoToStand();
    } else if (IsAlone(GetAni(CUR_WALK + STEM_S))) {
        if (walkMode != WALKMODE_RUN) {
            Start(GetAni(CUR_TO_AIM));
            hitCheckArmed = 0;
            Slot(ANI_ATTACK) = nullptr;
        } else if (StartSneakTransition()) {
            ApplyWalkModeTransition();
        }
    }
    return IsAlone(GetAni(CUR_AIM)) ? 1 : 0;
}
