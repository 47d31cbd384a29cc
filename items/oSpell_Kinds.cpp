// ============================================================================
//  oSpell_Kinds.cpp - the rules of the spells: light, fireball, transform,
//  heal, lightning, invisibility, teleport, forget, wind fist and control
// ============================================================================
#include "oSpell_Kinds.h"

#include "oAniCtrl_Human.h"
#include "oMission.h"
#include "oNpcInterface.h"
#include "oSpellBook.h"
#include "oWorld.h"
#include "zAICamera.h"
#include "zBSP.h"
#include "zCamera.h"
#include "zError.h"
#include "zModel.h"
#include "zParser.h"
#include "zRandom.h"
#include "zVobRigidBody.h"
#include "zView.h"
#include "zVob.h"
#include "zWayNet.h"
#include "zWorld.h"

#include <cmath>
#include <cstdio>
#include <vector>

// Carries spells through two phases: calls of Invest charge the spell and its animation, then Cast
// releases it and applies what it does to the world. Counting and the release itself are left to
// the base class, whose investSteps, spellLevel and castDone decide what the overrides allow.
// Heal, lightning and control can also reach the release from within Invest, by asking the
// caster's book to cast. Light, transformation and control keep static state beyond one call, and
// the last two check a remembered NPC against its world and ID before using it. Their End
// functions must undo the swap of player and spell book before the temporary book is deleted.
zCLASS_DEFINITION(CSpl_Earthquake)
zCLASS_DEFINITION(CSpl_Petrify)
zCLASS_DEFINITION(CSpl_Unused1)
zCLASS_DEFINITION(CSpl_Daemon)
zCLASS_DEFINITION(CSpl_StopTime)
zCLASS_DEFINITION(CSpl_Telekinesis)
zCLASS_DEFINITION(CSpl_Unused2)
zCLASS_DEFINITION(CSpl_Insane)
zCLASS_DEFINITION(CSpl_Telestorm)
zCLASS_DEFINITION(CSpl_Light)
zCLASS_DEFINITION(CSpl_Fireball)
zCLASS_DEFINITION(CSpl_Transform)
zCLASS_DEFINITION(CSpl_Heal)
zCLASS_DEFINITION(CSpl_Lightning)
zCLASS_DEFINITION(CSpl_Invisible)
zCLASS_DEFINITION(CSpl_Teleportation)
zCLASS_DEFINITION(CSpl_Forget)
zCLASS_DEFINITION(CSpl_WindFist)
zCLASS_DEFINITION(CSpl_HumanCtrl)

namespace {

constexpr int kAtrHitPoints = 0, kAtrHitPointsMax = 1, kAtrWill = 4;
constexpr int kProgramStateNone = 0, kProgramStateControlled = 7;

// The attribute `index` of an NPC, 0 for an index that names none.
int Attribute(oCNpcInterface* npc, int index)
{
    // A missing NPC or a bad index reads as 0, which callers treat as used up. With an
    // investAttribute of -1, for example, heal and lightning take the exhausted path from the
    // second step on.
    return npc && index >= 0 && index < kSpellNumAttributes ? npc->GetAttribute(index) : 0;
}

bool IsAniActive(oCNpcInterface* npc, const char* name)
{
    zCModel* model = npc ? npc->GetModel() : nullptr;
    return model && model->IsAniActiveByName(name);
}

void StartAni(oCNpcInterface* npc, const char* name)
{
    if (zCModel* model = npc ? npc->GetModel() : nullptr)
        model->StartAni(name, 0);
}

void StartStandAni(oCNpcInterface* npc)
{
    if (oCAniCtrl_Human* ctrl = npc ? npc->GetAniCtrl() : nullptr)
        ctrl->StartStandAni();
}

// A remembered NPC, while it still stands in its world under its ID.
oCNpcInterface* Alive(oCNpcInterface* npc, int id, zCWorld* world)
{
    // The world is asked first, so the pointer is followed here only once the world has confirmed
    // it. The ID then tells apart another NPC that has come to lie at the same address.
    return npc && world && world->HoldsVob(npc) && npc->GetID() == id ? npc : nullptr;
}

void Raise(zCVob* v, float by)
{
    zVEC3 p = v->GetWorldPosition();
    p.y += by;
    v->SetWorldPosition(p);
}

}  // namespace

// Appends to found and leaves it untouched when the centre is null or in no world. The volume is a
// cube, so with a range of 2000 a corner lies about 3464 away; a caller that needs a true radius
// must test the distance itself, as the lightning does.
void oGatherVobsAround(const zCVob* centre, float range, zCArray<zCVob*>& found)
{
    if (!centre || !centre->homeWorld)
        return;
    const zVEC3 at = centre->GetWorldPosition();
    zAABB3D box;
    box.mins = at - zVEC3(range);
    box.maxs = at + zVEC3(range);
    centre->homeWorld->GetBspTree().GatherVobsInBox(found, box);
}

oCSpellBook* oGetCasterBook(oCNpcInterface* npc)
{
    // The cast also gives null when the NPC has a book of another type, so callers test the result
    // before using it.
    return npc ? dynamic_cast<oCSpellBook*>(npc->GetSpellBook(-1)) : nullptr;
}

// ---- light --------------------------------------------------------------------------------------
CSpl_Light* CSpl_Light::currentLight = nullptr;

CSpl_Light::CSpl_Light() { SetCastAnis("T_MAGWALK_2_LIGHTCAST", "S_LIGHTCAST", "T_LIGHTCAST_2_MAGWALK"); }

CSpl_Light::~CSpl_Light()
{
    // Only the shining light clears the pointer. Another light object that dies must not make the
    // game forget the one that shines, and a dead one must not be left for Invest to stop.
    if (currentLight == this)
        currentLight = nullptr;
}

// Works as a switch: with no light shining it charges a new one, otherwise it puts the shining one
// out. In the second case canInvest drops to 0, so further calls do nothing until a Cast has set
// it back to 1.
int CSpl_Light::Invest(int)
{
    if (!canInvest)
        return 0;
    if (!currentLight) {
        StartCastAni();
        return CSpl_Spell::Invest(1);
    }
    CSpl_Light* shining = currentLight;
    // Cleared before Stop, so that nothing reached from Stop still finds the old light as the
    // current one.
    currentLight = nullptr;
    shining->Stop(1);
    canInvest = 0;
    return 0;
}

int CSpl_Light::Cast(int)
{
    // This cast belongs to the charge that only put a light out: it rearms the spell and releases
    // nothing.
    if (!canInvest) {
        canInvest = 1;
        return 0;
    }
    EndCastAni();
    oCNpcInterface* npc = GetCaster();
    // Released before the book puts it away, so that putting it away does
    // not stop the light that is to shine.
    if (castDone || investSteps < 1 || !npc || !CSpl_Spell::Cast(1))
        return 0;
    currentLight = this;
    npc->SetSpellRunning(SPL_LIGHT);
    if (oCSpellBook* book = oGetCasterBook(npc))
        book->SetSpellInHand(0);
    npc->QueueRemoveWeapon();
    npc->SetCamModeForWeapon(0);
    if (currentCamAI)
        currentCamAI->SetMode(CAMMODNORMAL, zCArray<zCVob*>());
    return 1;
}

// ---- fireball, invisibility, wind fist ----------------------------------------------------------
CSpl_Fireball::CSpl_Fireball() { SetCastAnis("T_MAGWALK_2_FBCAST", "S_FBCAST", "T_FBSHOOT_2_MAGWALK"); }

int CSpl_Fireball::Invest(int)
{
    StartCastAni();
    return CSpl_Spell::Invest(1);
}

int CSpl_Fireball::Cast(int) { return CastStages(true); }

// Advances by at most one animation stage a call and returns 0 until the release, so it has to be
// called repeatedly. One call turns T_MAGWALK_2_FBCAST into S_FBCAST, a later one starts
// T_FBCAST_2_FBSHOOT, and the call that finds S_FBSHOOT active releases the spell. While none of
// the three is active, a call changes no animation.
int CSpl_Fireball::CastStages(bool aimed)
{
    if (castDone)
        return 0;
    oCNpcInterface* npc = GetCaster();
    if (!npc)
        return 0;
    // Taken anew at each stage, so the target follows the caster's focus up to the release.
    if (aimed)
        SetTarget(npc->GetFocusVob());
    zCModel* model = npc->GetModel();
    if (!model)
        return 0;
    if (model->IsAniActiveByName("T_MAGWALK_2_FBCAST")) {
        model->StartAni("S_FBCAST", 0);
    } else if (model->IsAniActiveByName("S_FBCAST")) {
        model->StartAni("T_FBCAST_2_FBSHOOT", 0);
    } else if (model->IsAniActiveByName("S_FBSHOOT")) {
        if (aimed)
            Shake();
        // The way back is chained to the animation that GetCasterModel hands out in walk. A model
        // without the return animation skips this and still releases the spell.
        zCModelAniInst* walk = nullptr;
        GetCasterModel(walk);
        if (zCModelAniInst* back = model->GetAniInst("T_FBSHOOT_2_MAGWALK")) {
            back->nextAni = walk;
            model->StartAniInst(back, 0);
        }
        return CSpl_Spell::Cast(1);
    }
    return 0;
}

void CSpl_Fireball::Shake()
{
    zCVob* v = GetVob();
    if (v && zCRenderCamera::activeCam)
        zCRenderCamera::activeCam->AddEarthquake(v->GetWorldPosition(), kShakeRangeSq, kShakeTime, zVEC3(5.0f, 20.0f, 5.0f));
}

// Returns the NPC only for the one report that hurt it, and null for every other. The wind fist
// relies on this to push its victim once.
oCNpcInterface* CSpl_Fireball::HitNpc(const zTCollisionReport& report)
{
    if (npcHurt || report.kind != 1 || !report.otherVob || report.otherVob->vobType != zVOB_TYPE_NSC)
        return nullptr;
    oCNpcInterface* npc = dynamic_cast<oCNpcInterface*>(report.otherVob);
    if (!npc)
        return nullptr;
    // The burst stays on the body a while, meeting it again each frame.
    npcHurt = 1;
    // Worked out in 64 bits and then clamped, so large script values cannot overflow and negative
    // ones deal 0. Level 2 with 30 damage per level gives (2 + 1) * 30 = 90, and level 0 still
    // deals 30.
    const long long damage = (long long)(spellLevel + 1) * data.damagePerLevel;
    const int dealt = int(std::clamp<long long>(damage, 0, INT_MAX));
    npc->ReceiveDamage(dealt, GetVob(), GetCaster(), nullptr);
    // A character put into the world by its instance alone has no vob name.
    const zTEXT hit = report.otherVob->GetName().empty() ? npc->GetInstanceName() : report.otherVob->GetName();
    zLOG::Info("U:SPL: " + GetName() + " hits " + hit + " for " + zTEXT(dealt) + ": " +
               zTEXT(npc->GetAttribute(0)) + " hit points left");
    return npc;
}

// The shake comes with every reported collision, also with a wall or with an NPC after the first;
// only the damage is limited to one.
void CSpl_Fireball::OnCollision(const zTCollisionReport& report, int& restart)
{
    CFXVis_Base::OnCollision(report, restart);
    HitNpc(report);
    Shake();
}

CSpl_Invisible::CSpl_Invisible()
{
    SetCastAnis("T_MAGWALK_2_MAGIINVISIBLE", "S_MAGINVISIBLE", "T_MAGINVISIBLE_2_MAGWALK");
}

// Releases in a single call instead of the fireball's stages. The cast animation is ended even
// when the spell was already cast.
int CSpl_Invisible::Cast(int)
{
    EndCastAni();
    return castDone ? 0 : CSpl_Spell::Cast(1);
}

CSpl_WindFist::CSpl_WindFist() = default;                       // the fireball's animations

// Drops the given target, in keeping with the unaimed CastStages, which never takes one from the
// focus.
void CSpl_WindFist::Setup(oCNpcInterface* c, zCVob*) { CSpl_Spell::Setup(c, nullptr); }

int CSpl_WindFist::Cast(int) { return CastStages(false); }

// Goes round the fireball's handler, so a hit does not shake the camera. A victim that the damage
// has killed is not thrown.
void CSpl_WindFist::OnCollision(const zTCollisionReport& report, int& restart)
{
    CFXVis_Base::OnCollision(report, restart);
    oCNpcInterface* npc = HitNpc(report);
    if (!npc || npc->IsDead())
        return;
    // Old commands go first, so that none of them takes the body out of the falling animation.
    npc->DeleteAllCommands();
    StartAni(npc, "S_FALLDN");
    Raise(npc, kLift);
    npc->EnablePhysics(true);
    // Points away from the caster, or from the effect itself if there is no caster.
    zVEC3 dir = npc->GetWorldPosition() - (GetCaster() ? GetCaster()->GetWorldPosition() : GetVob()->GetWorldPosition());
    dir.y = 0.0f;
    const float len = dir.Length();
    // Scaled to length 1 so that the distance does not change the push: an offset of (3, 0, 4)
    // becomes (0.6, 0, 0.8) and a force of 24000 and 32000 sideways. With victim and source
    // straight above each other there is no direction, and only the upward part remains.
    dir = len > 1e-4f ? dir * (1.0f / len) : zVEC3(0.0f);
    oCAniCtrl_Human* ctrl = npc->GetAniCtrl();
    const float height = ctrl ? ctrl->jumpUpForce : 0.0f;
    if (npc->rigidBody)
        npc->rigidBody->AddForce(zVEC3(kPush * dir.x, 0.8f * height, kPush * dir.z));
}

// ---- transformation -----------------------------------------------------------------------------
oCNpcInterface* CSpl_Transform::transformedCaster = nullptr;
// Kept beside the pointer so that GetTransformedCaster can recognise the same NPC without trusting
// the address alone.
int CSpl_Transform::transformedCasterID = 0;

namespace {
// The state of the one transformation that can run at a time. It lives outside the spell object
// because EndTransform is static and has no spell to ask.
zCWorld* s_transformWorld = nullptr;
oCNpcInterface* s_creature = nullptr;
int s_creatureID = 0;
oCSpellBook* s_creatureBook = nullptr;                          // the creature's temporary book, owned
bool s_casterCollStatic = true, s_casterCollDyn = true;
// Indexed by spell level. Entry 0 is null, so users must check for 1 to 3 before reading either
// table.
const char* const kCreatures[4] = { nullptr, "Meatbug", "Snapper", "ShadowBeast" };
const char* const kCreatureTexts[4] = { nullptr, "Transform : Meatbug\n", "Transform : Snapper\n", "Transform : Shadow\n" };
}  // namespace

CSpl_Transform::CSpl_Transform()
{
    SetCastAnis("T_MAGWALK_2_MAGTRANSFORM", "S_MAGTRANSFORM", "T_MAGTRANSFORM_2_MAGWALK");
}

oCNpcInterface* CSpl_Transform::GetTransformedCaster()
{
    return Alive(transformedCaster, transformedCasterID, s_transformWorld);
}

int CSpl_Transform::Invest(int)
{
    StartCastAni();
    const int before = spellLevel;
    const int result = CSpl_Spell::Invest(1);
    // Announces a creature only on the step that reaches its level: going from 1 to 2 prints the
    // Snapper line once, and further steps within level 2 print nothing.
    if (spellLevel != before && spellLevel >= 1 && spellLevel <= 3)
        zCView::PrintToTextWindow(kCreatureTexts[spellLevel]);
    return result;
}

int CSpl_Transform::Cast(int)
{
    EndCastAni();
    if (castDone)
        return 0;
    // The transformation comes before the base cast, so the origin is already the creature when
    // the spell is released. Its result is not looked at: a failed transformation, or level 0,
    // still uses up the cast.
    if (spellLevel >= 1 && spellLevel <= 3)
        TransformInto(kCreatures[spellLevel]);
    return CSpl_Spell::Cast(1);
}

// Everything that can fail is done before the caster is touched, which is what makes a return of 0
// leave it unchanged. A second transformation is refused while the first caster is still found.
int CSpl_Transform::TransformInto(const zTEXT& instance)
{
    oCNpcInterface* npc = GetCaster();
    oCWorld* world = npc ? dynamic_cast<oCWorld*>(npc->homeWorld) : nullptr;
    if (!world || GetTransformedCaster())
        return 0;
    zTEXT upper = instance;
    upper.ToUpper();
    const int index = ogameParser ? ogameParser->GetIndex(upper) : -1;
    zCVob* made = index >= 0 ? world->CreateVob(zVOB_TYPE_NSC, index) : nullptr;
    oCNpcInterface* creature = dynamic_cast<oCNpcInterface*>(made);
    if (!creature) {
        zLOG::Warn("U:SPL: no creature " + upper + " to transform into: the caster stays as it is");
        if (made)
            made->Release();
        return 0;
    }
    transformedCaster = npc;
    transformedCasterID = npc->GetID();
    s_transformWorld = world;
    // The caster's own settings are remembered, not assumed to be on, so that EndTransform can
    // give back exactly these.
    s_casterCollStatic = npc->cdStatic;
    s_casterCollDyn = npc->cdDyn;
    npc->SetStaticCollision(false);
    npc->SetDynamicCollision(false);
    npc->showVisual = 0;
    npc->ignoredByTraceRay = 1;
    if (oCSpellBook* book = oGetCasterBook(npc))
        book->SetSpellInHand(0);
    npc->SetSleepMode(zVOB_SLEEPING);

    // Off before the creature is put on the very spot where the caster's body still is.
    creature->SetStaticCollision(false);
    creature->SetDynamicCollision(false);
    creature->SetWorldPosition(npc->GetWorldPosition());
    // Inserted only if creating it has not already put it into a world, so it never goes in twice.
    if (!creature->homeWorld)
        world->InsertVobInWorld(creature);
    creature->trafo = creature->trafoOSToWS = npc->trafoOSToWS;
    // Lifted by 100 first, so that the floor is looked for from above the copied position.
    Raise(creature, 100.0f);
    creature->SetOnFloor(creature->GetWorldPosition());
    creature->SetAsPlayer();
    creature->SetSpellRunning(SPL_TRANSFORM);
    // A book can remain from an earlier transformation whose caster was gone, since EndTransform
    // then returns before its cleanup.
    delete s_creatureBook;
    s_creatureBook = new oCSpellBook;
    s_creatureBook->SetOwner(creature);
    s_creatureBook->AddSpell(SPL_TRANSFORM);
    creature->SetTempSpellBook(s_creatureBook);
    s_creature = creature;
    s_creatureID = creature->GetID();
    SetOrigin(creature);
    return 1;
}

// Gives the player its old body back at the place the creature has reached. Needs no spell object;
// without a living caster or a world it only forgets the caster.
void CSpl_Transform::EndTransform()
{
    oCNpcInterface* npc = GetTransformedCaster();
    oCNpcInterface* creature = Alive(s_creature, s_creatureID, s_transformWorld);
    oCWorld* world = dynamic_cast<oCWorld*>(s_transformWorld);
    if (!npc || !world) {
        transformedCaster = nullptr;
        return;
    }
    bool bracketOpen = false;
    // The caster's own pose is the fallback for when the creature no longer exists.
    zMAT4 pose = npc->trafoOSToWS;
    if (creature) {
        creature->SetStaticCollision(false);
        creature->SetDynamicCollision(false);
        // A call may come in the middle of the creature's movement. That movement is closed before
        // the pose is read, and opened again further down so that the code which began it finds it
        // as it was.
        bracketOpen = creature->IsInMovement();
        if (bracketOpen)
            creature->EndMovement();
        pose = creature->trafoOSToWS;
    }
    npc->SetSleepMode(zVOB_AWAKE);
    npc->showVisual = 1;
    npc->ignoredByTraceRay = 0;
    npc->trafo = npc->trafoOSToWS = pose;
    npc->SetFightMode(0);
    if (oCAniCtrl_Human* ctrl = npc->GetAniCtrl()) {
        ctrl->SetWalkMode(0);
        ctrl->SelectFightAnis(0);
        ctrl->StartStandAni();
    }
    Raise(npc, 100.0f);
    npc->SetOnFloor(npc->GetWorldPosition());
    // Restored only after the body has been placed, so the jump to the creature's position is made
    // without collision.
    npc->SetStaticCollision(s_casterCollStatic);
    npc->SetDynamicCollision(s_casterCollDyn);
    // The caster becomes the player before the creature is removed, so the player is never a body
    // that has left the world.
    npc->SetAsPlayer();
    transformedCaster = nullptr;
    if (creature) {
        // The book is detached here because it is deleted below; the creature must not keep a
        // pointer to it.
        creature->SetTempSpellBook(nullptr);
        if (bracketOpen)
            creature->BeginMovement();
        world->RemoveVobSubtree(creature);
    }
    s_creature = nullptr;
    delete s_creatureBook;
    s_creatureBook = nullptr;
}

// ---- heal ---------------------------------------------------------------------------------------
CSpl_Heal::CSpl_Heal() { SetCastAnis("T_MAGWALK_2_MAGHEAL", "S_MAGHEAL", "T_MAGHEAL_2_MAGWALK"); }

// Each successful step gives the patient one hit point. A patient at 48 of 50 is full after two
// steps, and the second one asks the book to cast by itself.
int CSpl_Heal::Invest(int)
{
    oCNpcInterface* npc = GetCaster();
    if (!npc)
        return 0;
    oCSpellBook* book = oGetCasterBook(npc);
    // The first step is exempt, so running dry counts as the end of a heal only once one has
    // begun.
    if (investSteps > 0 && Attribute(npc, data.investAttribute) <= 0) {
        EndCastAni();
        if (book)
            book->Cast();                                       // may replace this spell: nothing after it
        return 0;
    }
    // Without a target the caster heals itself. The choice is made on each step and handed to the
    // effect again, so it can change while charging.
    oCNpcInterface* patient = GetTargetNpc();
    if (!patient)
        patient = npc;
    CFXVis_Base::Init(npc, patient);
    if (patient->GetAttribute(kAtrHitPoints) >= patient->GetAttribute(kAtrHitPointsMax)) {
        // Full health before the first step is a refusal; after it, the heal is complete and gets
        // cast.
        if (investSteps < 1)
            return 0;
        EndCastAni();
        if (book)
            book->Cast();
        return 1;
    }
    StartCastAni();
    const int result = CSpl_Spell::Invest(1);
    if (result) {
        patient->ChangeAttribute(kAtrHitPoints, 1);
        if (patient->GetAttribute(kAtrHitPoints) >= patient->GetAttribute(kAtrHitPointsMax) && book)
            book->Cast();
    }
    return result;
}

int CSpl_Heal::Cast(int)
{
    if (castDone)
        return 0;
    EndCastAni();
    return CSpl_Spell::Cast(1);
}

// ---- lightning ----------------------------------------------------------------------------------
CSpl_Lightning::CSpl_Lightning()
{
    SetCastAnis("T_MAGWALK_2_LIGHTNINGCAST", "S_LIGHTNINGCAST", "T_LIGHTNINGCAST_2_MAGWALK");
}

// Puts the caster first and the chosen target second, then adds the others that pass every filter.
// The line of sight is tested last, so it is only traced for candidates that passed the rest.
void CSpl_Lightning::CollectTargets(zCArray<zCVob*>& targets, oCNpcInterface* npc, oCNpcInterface* target)
{
    targets.Append(npc);
    targets.Append(target);
    const zVEC3 centre = npc->GetWorldPosition();
    zCArray<zCVob*> found;
    oGatherVobsAround(npc, kRange, found);
    for (int i = 0; i < found.GetNumInArray(); i++) {
        zCVob* v = found[i];
        if (!v || v->vobType != zVOB_TYPE_NSC || v == npc || v == target)
            continue;
        oCNpcInterface* other = dynamic_cast<oCNpcInterface*>(v);
        if (!other || other->IsPlayer())
            continue;
        float azimuth = 0.0f, elevation = 0.0f;
        npc->GetAngles(other, azimuth, elevation);
        // Converting a NaN or a value too large for int is undefined, so these are sorted out
        // before the conversions below. Those cut off the fraction: 60.9 degrees counts as 60 and
        // passes, 61 does not.
        if (!std::isfinite(azimuth) || !std::isfinite(elevation) || std::abs(azimuth) > 1e6f || std::abs(elevation) > 1e6f)
            continue;
        if (std::abs(int(azimuth)) > kMaxAngle || std::abs(int(elevation)) > kMaxAngle)
            continue;
        // Cuts the corners off the gathered cube.
        if ((other->GetWorldPosition() - centre).LengthApprox() >= kRange)
            continue;
        // The same vob can be gathered from more than one BSP leaf, and must not be struck twice.
        bool known = false;
        for (int j = 0; j < targets.GetNumInArray(); j++)
            known = known || targets[j] == v;
        if (!known && npc->FreeLineOfSight(other))
            targets.Append(v);
    }
}

int CSpl_Lightning::Invest(int)
{
    oCNpcInterface* npc = GetCaster();
    if (!npc)
        return 0;
    if (investSteps > 0 && Attribute(npc, data.investAttribute) <= 0) {
        EndCastAni();
        if (oCSpellBook* book = oGetCasterBook(npc))
            book->Cast();
        return 0;
    }
    StartCastAni();
    oCNpcInterface* target = GetTargetNpc();
    if (!target)
        return 0;
    // Collected afresh on each step, so the bolts follow NPCs that move into or out of reach.
    zCArray<zCVob*> targets;
    CollectTargets(targets, npc, target);
    CFXVis_Lightning::Init(targets);
    // The lightning part advances only if the base accepts the step, which keeps the two halves of
    // the object in step.
    if (!CSpl_Spell::Invest(0))
        return 0;
    CFXVis_Lightning::InvestNext();
    return 1;
}

int CSpl_Lightning::Cast(int)
{
    EndCastAni();
    if (investSteps >= 1 && CSpl_Spell::Cast(0)) {
        CFXVis_Lightning::Cast();
        return 1;
    }
    return 0;
}

// ---- teleport -----------------------------------------------------------------------------------
int CSpl_Teleportation::Invest(int)
{
    zVEC3 place;
    oCNpcInterface* npc = GetCaster();
    // At level 1 a further step needs a teleport position. Without one the charge stays there, and
    // Cast makes the short jump to a waypoint instead.
    if (investLevel == 1 && !(npc && npc->GetTeleportPos(place)))
        return 0;
    return CSpl_Spell::Invest(1);
}

// Tries the waypoints between kNodeMin and kNodeMax in random order. Each failed one is struck
// off, so the loop ends after at most as many tries as there are nodes; if all fail, the NPC is
// back where it began.
void CSpl_Teleportation::JumpToNode(oCNpcInterface* npc)
{
    zCWorld* world = npc->homeWorld;
    if (!world)
        return;
    const zVEC3 start = npc->GetWorldPosition();
    zCLinkList<zVEC3> found;
    world->GetWayNet()->CollectWayNodePositionsInRange(found, start, kNodeMin, kNodeMax);
    std::vector<zVEC3> nodes;
    // The head of the list carries no position of its own, so reading starts at its next element.
    for (zCLinkList<zVEC3>* at = found.next; at; at = at->next)
        nodes.push_back(at->data);
    while (!nodes.empty()) {
        const size_t pick = size_t(zRand()) % nodes.size();
        const zVEC3 to = nodes[pick];
        if (npc->FreeLineOfSightToPos(to, nullptr)) {
            npc->SetWorldPosition(to);
            npc->SetOnFloor(to);
            if (npc->SpaceTest(npc->GetWorldPosition()))
                return;
            // Back to the start before the next try, because the line of sight is to be measured
            // from there.
            npc->SetWorldPosition(start);
        }
        nodes.erase(nodes.begin() + std::ptrdiff_t(pick));
    }
    zCView::PrintToTextWindow("< No Waypoint found. >\n");
}

int CSpl_Teleportation::Cast(int)
{
    oCNpcInterface* npc = GetCaster();
    if (investSteps < 1 || castDone || !npc)
        return 0;
    EndCastAni();
    zVEC3 place;
    if (investLevel >= 3 && npc->GetTeleportPos(place)) {
        // Collision is off just for the jump, so nothing between the two places can stop it, and
        // then returns to what it was.
        const bool collStatic = npc->cdStatic, collDyn = npc->cdDyn;
        npc->SetStaticCollision(false);
        npc->SetDynamicCollision(false);
        npc->SetWorldPosition(place);
        npc->SetStaticCollision(collStatic);
        npc->SetDynamicCollision(collDyn);
        if (currentCamAI) {
            // Tells the camera that this is a cut, as the body has not travelled the distance
            // between.
            int code = zCAM_EVENT_CUT;
            currentCamAI->SetEventFlags(code);
        }
    } else if (investLevel >= 1) {
        // Reached at levels 1 and 2, and from level 3 on when there is no teleport position.
        JumpToNode(npc);
    }
    // Set up again with the caster as its own target, after the move, so the effect belongs to the
    // place of arrival. The cast counts as done even if no waypoint was found.
    Setup(npc, npc);
    CSpl_Spell::Cast(1);
    return 1;
}

// ---- forget -------------------------------------------------------------------------------------
CSpl_Forget::CSpl_Forget() { SetCastAnis("T_PSIWALK_2_FORGET", "S_FORGET", "T_FORGET_2_PSIWALK"); }

int CSpl_Forget::Invest(int)
{
    oCNpcInterface* target = GetTargetNpc();
    if (!target)
        return 0;
    CFXVis_Base::Init(GetCaster(), target);
    StartCastAni();
    return CSpl_Spell::Invest(1);
}

int CSpl_Forget::Cast(int)
{
    EndCastAni();
    if (investSteps < 1 || castDone)
        return 0;
    // Ends the spell by hand instead of through the base cast, so castDone has to be set here to
    // refuse a second call.
    Stop(1);
    castDone = 1;
    // Only level 1 sends the target into the state; at other levels the spell ends without
    // touching it.
    if (spellLevel == 1) {
        const int state = ogameParser ? ogameParser->GetIndex("ZS_BRAINWASHED") : -1;
        if (state < 0)
            zLOG::Warn("U:SPL:ZS_Brainwashed not found.");
        else if (oCNpcInterface* target = GetTargetNpc())
            target->QueueDoState(state, 10, zTEXT());
    }
    return 1;
}

// ---- control ------------------------------------------------------------------------------------
oCNpcInterface* CSpl_HumanCtrl::controller = nullptr;
int CSpl_HumanCtrl::controllerID = 0;
oCSpellBook* CSpl_HumanCtrl::controlBook = nullptr;
oCNpcInterface* CSpl_HumanCtrl::controlled = nullptr;

namespace {
// The world in which the controller was recorded; GetController looks for it there.
zCWorld* s_controlWorld = nullptr;
}

CSpl_HumanCtrl::CSpl_HumanCtrl() { SetCastAnis("T_PSIWALK_2_COCAST", "S_COCAST", "T_COCAST_2_PSIWALK"); }

oCNpcInterface* CSpl_HumanCtrl::GetController() { return Alive(controller, controllerID, s_controlWorld); }

void CSpl_HumanCtrl::ReleaseVictim(oCNpcInterface* victim)
{
    // The animation marks a victim held by this spell. Without the test an NPC busy with something
    // else would be thrown back to standing. It also lets a null victim pass harmlessly.
    if (!IsAniActive(victim, "S_COVICTIM"))
        return;
    StartStandAni(victim);
    if (currentCamAI)
        currentCamAI->RemoveTarget(victim);
}

void CSpl_HumanCtrl::HoldVictim(oCNpcInterface* victim)
{
    // Both sides need at least 1 will. As soon as either has none, holding turns into releasing.
    if (Attribute(GetCaster(), kAtrWill) < 1 || victim->GetAttribute(kAtrWill) < 1) {
        ReleaseVictim(victim);
        return;
    }
    // Started only when not already running, as this is called on each step and would otherwise
    // begin it again.
    if (!IsAniActive(victim, "S_COVICTIM"))
        StartAni(victim, "S_COVICTIM");
    if (currentCamAI) {
        currentCamAI->RemoveTarget(victim);                     // never twice among the targets
        currentCamAI->AddTarget(victim);
    }
}

// Each accepted step takes 1 will from the victim and returns 0 until none is left. A victim with
// 3 shows 2, 1 and 0, and the third step asks the book to cast and returns 1.
int CSpl_HumanCtrl::Invest(int)
{
    oCNpcInterface* victim = GetTargetNpc();
    oCNpcInterface* npc = GetCaster();
    if (!victim || !npc) {
        EndCastAni();
        return 0;
    }
    if (Attribute(npc, data.investAttribute) <= 0) {
        EndCastAni();
        ReleaseVictim(victim);
        return 0;
    }
    StartCastAni();
    HoldVictim(victim);
    if (!CSpl_Spell::Invest(1))
        return 0;
    if (victim->GetAttribute(kAtrWill) > 0)
        victim->ChangeAttribute(kAtrWill, -1);
    char line[48];
    std::snprintf(line, sizeof line, "Czas : %d\n", victim->GetAttribute(kAtrWill));
    zCView::PrintToTextWindow(line);
    if (victim->GetAttribute(kAtrWill) > 0)
        return 0;
    if (oCSpellBook* book = oGetCasterBook(npc))
        book->Cast();
    return 1;
}

// A cast without a charge, or a repeated one, only lets the victim go. Control passes over only if
// the base cast succeeded and the victim's will is used up.
int CSpl_HumanCtrl::Cast(int)
{
    oCNpcInterface* victim = GetTargetNpc();
    if (investSteps < 1 || castDone) {
        if (victim)
            ReleaseVictim(victim);
        return 0;
    }
    EndCastAni();
    const int result = CSpl_Spell::Cast(1);
    if (victim) {
        // With the victim's will at 0 this ends the held animation and takes the victim off the
        // camera's targets, so TakeControl starts from a standing NPC.
        HoldVictim(victim);
        if (result && victim->GetAttribute(kAtrWill) <= 0)
            TakeControl(victim);
    }
    return result;
}

void CSpl_HumanCtrl::TakeControl(oCNpcInterface* victim)
{
    oCNpcInterface* npc = GetCaster();
    // One control at a time: the statics describe a single pair, and a second pair would overwrite
    // the way back to the first controller.
    if (!npc || GetController())
        return;
    controller = npc;
    controllerID = npc->GetID();
    s_controlWorld = npc->homeWorld;
    victim->SetAsPlayer();
    victim->DeleteAllCommands();
    victim->SetSpellRunning(SPL_HUMANCTRL);
    // The victim leaves its AI state so that it obeys the player, while the caster is put into the
    // controlled state below.
    victim->StartAIState(kProgramStateNone);
    if (oCSpellBook* book = oGetCasterBook(npc))
        book->SetSpellInHand(0);
    npc->StartAIState(kProgramStateControlled);
    npc->QueueRemoveWeapon();
    delete controlBook;
    controlBook = new oCSpellBook;
    controlBook->SetOwner(victim);
    controlBook->AddSpell(SPL_HUMANCTRL);
    victim->SetTempSpellBook(controlBook);
    controlled = victim;
}

void CSpl_HumanCtrl::EndControl(oCNpcInterface* npc)
{
    // Tests the raw pointer and not GetController, so the book is cleaned up even if the
    // controller has died meanwhile. A second call finds null and does nothing.
    if (!controller)
        return;
    if (npc) {
        npc->ClearSpellRunning(SPL_HUMANCTRL);
        npc->StartAIState(kProgramStateNone);
        StartStandAni(npc);
        // Its own magic book back; the temporary one goes.
        npc->SetTempSpellBook(nullptr);
    }
    // Comes after the NPC has let go of the book. With a null npc only the shared state is cleared
    // and the player handed back.
    delete controlBook;
    controlBook = nullptr;
    controlled = nullptr;
    if (oCNpcInterface* back = GetController())
        back->SetAsPlayer();
    // Cleared last, because GetController above still needs it to find the body the player returns
    // to.
    controller = nullptr;
}
