// ============================================================================
//  oAIHuman_Fight.cpp - the player's keys with a weapon drawn, weapon
//  selection, magic, the lightning test and the camera modes
//
//  The camera follows three texts (camModeStand, camModeRun, camModeFight)
//  chosen by the weapon, plus passing modes for jumps, climbing, swimming,
//  diving and focus. Every switch closes the NPC's movement bracket around
//  the camera's mode change.
// ============================================================================
#include "oAIHuman.h"

#include "oNpc.h"
#include "oSpellBookInterface.h"
#include "oSpell_Kinds.h"
#include "oVisFX.h"
#include "oWorld.h"
#include "zAICamera.h"
#include "zBSP.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zTree.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Guilds up to and including 17 get the queued weapon commands in WeaponSelectKeys; for higher
// guilds that method works on weaponMode and the camera alone.
constexpr int kHumanGuildMax = 17;
constexpr int kAcidGuild = 23;
constexpr int kLightningSpell = 6;
constexpr int kMagicMode = 8;
constexpr int kHumanCtrlSpellBit = 15;
constexpr int kTransformSpellBit = 2;
// World units, measured from the player and not from the caster.
constexpr float kLightningRange = 2000.0f;

// Creates the effect by class name and hands the caller one reference, which it must release. An
// object of some other class is released here, and the result is then null, as it is when nothing
// was created.
CFXVis_Base* CreateLightningByClass()
{
    zCObject* object = zCClassDef::CreateNewInstanceByName("CFXVis_Lightning");
    if (auto* effect = dynamic_cast<CFXVis_Base*>(object))
        return effect;
    if (object)
        object->Release();
    zLOG::Warn("U:AIH:LightningTest: no lightning effect class; no lightning");
    return nullptr;
}

// The game's message window.
void PrintToMessageWindow(const char* text)
{
    if (ogameSessionLink)
        ogameSessionLink->PrintMessage(text);
}

// A movement bracket of the vob for the scope, unless one is already open.
class zCMovementBracket {
public:
    // The member stays null when there is no vob or its bracket is already open, so the destructor
    // closes just what this object opened. Nested brackets on one vob therefore leave the outer
    // one in charge. In the body the parameter hides the member, hence this->vob.
    explicit zCMovementBracket(zCVob* vob) : vob(vob && !vob->IsInMovement() ? vob : nullptr)
    {
        if (this->vob)
            this->vob->BeginMovement();
    }
    ~zCMovementBracket()
    {
        if (vob)
            vob->EndMovement();
    }
    // A copy would call EndMovement a second time for the same bracket.
    zCMovementBracket(const zCMovementBracket&) = delete;
    zCMovementBracket& operator=(const zCMovementBracket&) = delete;

private:
    zCVob* vob;
};

zCArray<zCVob*> NearEnemyTargets()
{
    zCArray<zCVob*> targets;
    for (oCNpc* enemy : oCAIHuman::GetNearEnemies())
        targets.Append(enemy);
    return targets;
}

bool IsCameraTarget(const zCAICamera& cam, const zCVob* vob)
{
    for (int i = 0; i < cam.targetList.GetNumInArray(); i++)
        if (cam.targetList[i] == vob)
            return true;
    return false;
}

} // namespace

// LightningTest creates its effect through this pointer, so another factory can be put in. A null
// pointer is allowed and gives no lightning.
CFXVis_Base* (*oCAIHuman::createLightning)() = CreateLightningByClass;

// ----------------------------------------------------------------------------
//  Camera modes
// ----------------------------------------------------------------------------

namespace {

// The mode change with the character's movement bracket closed around it.
void SwitchCameraMode(zCAICamera* cam, zCVob* character, const zTEXT& mode, const zCArray<zCVob*>& targets)
{
    if (!cam)
        return;
    // Remembers the state so that the bracket is reopened only if it was closed here; a character
    // outside a bracket stays outside, and a null character skips both steps.
    const bool bracketOpen = character && character->IsInMovement();
    if (bracketOpen)
        character->EndMovement();
    cam->SetMode(mode, targets);
    if (bracketOpen)
        character->BeginMovement();
}

} // namespace

void oCAIHuman::SetCameraMode(const zTEXT& mode, zCVob* target)
{
    if (!cameraAI)
        return;
    // Requests for the run or normal camera are dropped while the melee camera is on; other texts,
    // such as CAMMODFOCUS, still pass. UpdateFightCamera leaves the melee mode by calling
    // SwitchCameraMode itself.
    if (cameraAI->IsModeActive("CAMMODMELEE") && (mode == "CAMMODRUN" || mode == "CAMMODNORMAL"))
        return;
    zCArray<zCVob*> targets;
    if (target)
        targets.Append(target);
    SwitchCameraMode(cameraAI, npc, mode, targets);
}

void oCAIHuman::ApplyFightCamMode(const zCArray<zCVob*>& targets)
{
    if (!cameraAI)
        return;
    // The jump and climb cameras run out undisturbed. UpdateFightCamera calls again in later
    // frames, so the fight camera follows once they are over.
    for (const char* passing : { "CAMMODJUMP", "CAMMODJUMPUP", "CAMMODCLIMB" })
        if (cameraAI->IsModeActive(passing))
            return;
    if (cameraAI->IsModeActive(camModeFight))
        return;
    SwitchCameraMode(cameraAI, npc, camModeFight, targets);
}

// Chooses the camera from the near enemies: with some present the fight mode is entered or its
// target list refreshed, with none left the walk camera returns. Outside the fight mode and
// without enemies it just counts time.
void oCAIHuman::UpdateFightCamera()
{
    if (!cameraAI)
        return;
    const zCArray<zCVob*> enemies = NearEnemyTargets();
    if (enemies.GetNumInArray() > 0) {
        // Running forward with the target off centre, the player gets the run camera without
        // targets. This exit also skips the time count at the end.
        if (walkMode == WALKMODE_RUN && IsRowActive(CUR_WALK + STEM_FWDL) && zCAICamera::IsTargetOffCentre()) {
            SwitchCameraMode(cameraAI, npc, camModeRun, zCArray<zCVob*>());
            return;
        }
        if (cameraAI->IsModeActive(camModeFight))
            cameraAI->SetTargetList(enemies);
        else
            ApplyFightCamMode(enemies);
    } else if (cameraAI->IsModeActive(camModeFight)) {
        // Straight back to the walk camera: the melee mode refuses these
        // texts when they come as requests.
        SwitchCameraMode(cameraAI, npc, walkMode == WALKMODE_RUN ? camModeRun : camModeStand, zCArray<zCVob*>());
        // The frame's time is still added below, so after a return in a 20 ms frame the count
        // stands at 20, not 0.
        fightCamReturnTime = 0.0f;
    }
    fightCamReturnTime += zframeClock.frameTimeFloat;
}

// ----------------------------------------------------------------------------
//  Fighting
// ----------------------------------------------------------------------------

void oCAIHuman::FightControl()
{
    // Modes 6 and 7 go to the ranged control and 8 upwards to magic; what remains is melee, since
    // PlayerControl doesn't call this for mode 0. Melee is a state machine over the active
    // animation row: the first matching row decides what the keys do.
    if (!npc || !model)
        return;
    const int fightMode = npc->GetFightMode();
    if (fightMode == 6 || fightMode == 7) {
        RangedAimControl();
        return;
    }
    if (fightMode >= 8) {
        MagicControl();
        return;
    }
    UpdateFightCamera();
    if (hitCheckArmed)
        CheckMeleeHit();

    const bool ctrl = IsKeyDown(KEY_CTRL), up = IsKeyDown(KEY_UP), down = IsKeyDown(KEY_DOWN);
    const bool left = IsKeyDown(KEY_LEFT), right = IsKeyDown(KEY_RIGHT);
    oCNpcInterface* enemy = npc->GetEnemy();
    // The distance is an output the callers here don't need; they use just the class, where a
    // value above 1 selects the attacks with a step.
    auto rangeClass = [this]() {
        float distance = 0.0f;
        return npc->GetFightRangeClass(distance);
    };

    if (IsRowActive(CUR_AIM_TO_WALK) && down && !ctrl) {
        StartRow(CUR_WALK + STEM_BACKL);
    } else if (IsRowActive(CUR_AIM)) {
        if (ctrl) {
            const int range = rangeClass();
            // Left and right choose side attacks, so the turn towards the enemy is left out while
            // either is held.
            if (enemy && !left && !right)
                npc->TurnToEnemy();
            // Back in the aim stand the last blow is over, so its hit check must not run on into
            // the next frame.
            hitCheckArmed = 0;
            if (up) {
                zCModelAniInst* attack = GetAni(range > 1 ? CUR_ATSTEP : CUR_AT);
                if (npc->GetGuild() != kAcidGuild)
                    npc->QueueAutoHit(attack);
                else
                    npc->QueueAcidAttack(enemy, attack);
            } else if (down) {
                StartRow(CUR_AIM_TO_DEFEND);
            } else if (left || right) {
                npc->QueueAutoHit(GetAni(left ? CUR_ATTACKL : CUR_ATTACKR));
            }
        } else {
            StartRow(down ? CUR_WALK + STEM_BACKL : CUR_AIM_TO_WALK);
        }
    } else if (IsRowActive(CUR_DEFEND)) {
        if (ctrl && down) {
            // The order matters: the parade is checked against this enemy first, and only then is
            // a pending one asked for and queued.
            if (enemy && CheckParadeAgainst(enemy) && HasPendingParade())
                npc->QueueParade(enemy);
        } else {
            StartRow(CUR_DEFEND_TO_AIM);
        }
    } else if (IsRowActive(CUR_ATEND) || IsRowActive(CUR_ATEND + 1)) {
        // The next combo step needs the talent bit of the step.
        const int step = IsRowActive(CUR_ATEND) ? 1 : 2;
        // The talent bit is shifted by the step: with a fightTalentBit of 1, the second blow tests
        // 2 and the third tests 4. Without the talent or the Up key the combo ends in the recovery
        // row of its step.
        if (up && npc->HasFightTalent(fightTalentBit << step)) {
            // Given null, the bracket does nothing, so only the third blow starts inside one.
            zCMovementBracket bracket(step == 2 ? npc : nullptr);
            StartAttackAni(GetAni((rangeClass() > 1 ? CUR_ATSTEP : CUR_AT) + step));
        } else {
            // Step 1 recovers through CUR_ATBACK and step 2 through the row after it; the last
            // blow uses CUR_ATBACK + 2 below.
            StartRow(CUR_ATBACK + step - 1);
            moveDone = moveNow = 0.0f;
        }
    } else if (IsRowActive(CUR_ATEND + 2)) {
        StartRow(CUR_ATBACK + 2);
    } else if (IsRowActive(CUR_ATTACKL) || IsRowActive(CUR_ATTACKR)) {
        // The side attacks turn the body in each frame they are active, -1 being left.
        Turn(IsRowActive(CUR_ATTACKL) ? -1.0f : 1.0f, 0);
    }
}

// Acts fully only while the aim row is active. A shot leaves that row through CUR_AT, and later
// frames lead from CUR_ATEND to CUR_ATBACK, where the animation events are handled.
void oCAIHuman::RangedAimControl()
{
    if (!npc || !model)
        return;
    zCModelAniInst* aim = GetAni(CUR_AIM);
    if (!aim || !aim->IsActive()) {
        // After the shoot loop the reload; its events put the next missile on.
        if (IsRowActive(CUR_ATEND))
            StartRow(CUR_ATBACK);
        else if (IsRowActive(CUR_ATBACK))
            npc->HandleAniEvent();
        return;
    }
    if (!npc->HasAmmunition()) {
        StartRow(CUR_AIM_TO_WALK);
        SetCameraMode(camModeStand);
        return;
    }
    // Without an enemy both angles stay 0, which puts the aim in the middle of its range, at 0.5
    // and 0.5.
    float azimuth = 0.0f, elevation = 0.0f;
    if (oCNpcInterface* enemy = npc->GetEnemy()) {
        npc->GetAngles(enemy, azimuth, elevation);
        // The first enemy switches to the fight camera; in that mode a further one is added to the
        // target list. An enemy already listed causes no switch and no message.
        if (cameraAI && !IsCameraTarget(*cameraAI, enemy)) {
            if (cameraAI->IsModeActive(camModeFight)) {
                cameraAI->AddTarget(enemy);
                PrintToMessageWindow("< Target added >\n");
            } else {
                zCArray<zCVob*> targets;
                targets.Append(enemy);
                SwitchCameraMode(cameraAI, npc, camModeFight, targets);
                PrintToMessageWindow("< First Target added >\n");
            }
        }
    } else {
        if (cameraAI)
            cameraAI->ClearTargetList();
        PrintToMessageWindow("< No Target >\n");
    }
    const float side = float(oFightAutoAimSide), upDown = float(oFightAutoAimUp);
    // Maps the angles onto the blend of the aim animation. With a side limit of 45, an azimuth of
    // -45 gives 0, 22.5 gives 67.5 / 90 = 0.75 and 45 gives 1; anything beyond is clamped. The
    // vertical axis runs the other way: the highest elevation gives 0. Both limits must be
    // non-zero.
    aim->SetCombineXY(std::clamp((side + azimuth) / (2.0f * side), 0.0f, 1.0f),
                      1.0f - (upDown + elevation) / (2.0f * upDown));
    if (!IsKeyDown(KEY_CTRL)) {
        StartRow(CUR_AIM_TO_WALK);
        SetCameraMode(camModeStand);
        if (cameraAI)
            cameraAI->ClearTargetList();
    } else if (IsKeyDown(KEY_UP)) {
        // The hit is allowed within the aim's limits, in whole degrees.
        const bool inLimits = std::abs(int(azimuth)) <= oFightAutoAimSide && std::abs(int(elevation)) <= oFightAutoAimUp;
        {
            // The inner block closes the bracket before the shoot row is started.
            zCMovementBracket bracket(npc);
            npc->ShootMissile(inLimits ? 1 : 0);
        }
        StartRow(CUR_AT);
    }
}

// ----------------------------------------------------------------------------
//  Magic and the lightning test
// ----------------------------------------------------------------------------

void oCAIHuman::MagicControl()
{
    if (!npc)
        return;
    // Opened for the whole method, so each return below closes it again, the one after
    // LightningTest included.
    zCMovementBracket bracket(npc);
    oCSpellBookInterface* book = npc->GetSpellBook(-1);
    if (!book)
        return;
    if (book->GetSelectedSpellID() == kLightningSpell) {
        LightningTest();
        return;
    }
    // The focus can change between frames, so the book gets caster and target anew before it
    // invests or casts.
    book->Setup(npc, npc->GetFocusVob());
    // Holding Ctrl invests as long as the player isn't walking forward. Cast is called in each
    // other case, also in frames without Ctrl.
    if (IsKeyDown(KEY_CTRL) && !IsWalkingForward())
        book->Invest();
    else
        book->Cast();
}

// Replaces the contents of npcs. The gathered vobs are filtered again: NPCs other than the player,
// strictly nearer than the range. The vobType test is what permits the static_cast.
void oCAIHuman::GatherNpcsNearPlayer(float range, std::vector<oCNpc*>& npcs)
{
    npcs.clear();
    oCNpc* player = oCNpc::player;
    zCArray<zCVob*> found;
    oGatherVobsAround(player, range, found);
    for (int i = 0; i < found.GetNumInArray(); ++i) {
        zCVob* vob = found[i];
        if (vob && vob->vobType == zVOB_TYPE_NSC && vob != player && vob->DistanceTo(player) < range)
            npcs.push_back(static_cast<oCNpc*>(vob));
    }
}

// Puts the player at index 0, followed by the NPCs in range that the player has a free line of
// sight to. One entry thus means there is nobody to hit, and an empty list means there is no
// player.
void oCAIHuman::CollectLightningTargets(zCArray<zCVob*>& targets)
{
    targets.FreeArray();
    oCNpc* player = oCNpc::player;
    if (!player)
        return;
    targets.Append(player);
    std::vector<oCNpc*> near;
    GatherNpcsNearPlayer(kLightningRange, near);
    for (oCNpc* other : near)
        if (player->FreeLineOfSight(other))
            targets.Append(other);
}

void oCAIHuman::LightningTest()
{
    oCNpc* caster = GetNpc();
    if (!caster || !model)
        return;
    // Get drops an effect whose vob has left the world, so the pointer tested below is current.
    CFXVis_Base* effect = lightning.Get();
    if (!IsKeyDown(KEY_CTRL)) {
        // Released: the cast ends whether or not a target is still there.
        if (effect) {
            // The follow-up animation is set before the start, so that the cast ends in the
            // standing row of the current walk mode.
            if (zCModelAniInst* back = model->GetAniInst("T_LIGHTNINGCAST_2_MAGWALK")) {
                back->nextAni = GetAni(CUR_WALK + STEM_S);
                model->StartAniInst(back, zCModel::zMDL_STARTANI_DEFAULT);
            }
            const int level = lightning.level;
            lightning.Destroy();
            zLOG::Info("C: Delete Blitz" + zTEXT(level));
        }
        lightning.level = 0;
        lightning.timer = 0.0f;
        return;
    }
    zCArray<zCVob*> targets;
    CollectLightningTargets(targets);
    // The player alone is no target. A lightning already running is kept, but its targets, timer
    // and level stand still until someone is in sight again.
    if (targets.GetNumInArray() < 2)
        return;
    if (IsInStandState())
        StartAni("T_MAGWALK_2_LIGHTNINGCAST");
    if (!effect) {
        zCWorld* world = caster->homeWorld;
        if (!world)
            return;
        lightning.level = 0;
        lightning.timer = 0.0f;
        zLOG::Info("C: Create Blitz" + zTEXT(lightning.level));
        effect = createLightning ? createLightning() : nullptr;
        if (!effect)
            return;
        effect->SetByScript("SPELLFX_LIGHTNING");
        zCVob* effectVob = effect->GetVob();
        // The effect isn't stored in lightning yet, so this exit has to release it itself.
        if (!effectVob) {
            zLOG::Warn("U:AIH:LightningTest: the lightning effect has no vob; no lightning");
            effect->Release();
            return;
        }
        world->InsertVob(effectVob);
        effectVob->SetWorldPosition(caster->GetWorldPosition());
        effect->Open();
        effect->SetInvestLevel(0);
        // All five fields are recorded together: Get compares owner, world, vob and ID to find out
        // whether the effect may still be used.
        lightning.effect = effect;
        lightning.vob = effectVob;
        lightning.vobID = effectVob->GetID();
        lightning.owner = caster;
        lightning.world = world;
    }
    effect->Init(targets);
    // Frame time is in milliseconds, the timer in seconds. At 16 ms a frame, 62 frames make 0.992
    // and the 63rd passes 1.0, which raises the level by one and starts again from 0.
    lightning.timer += zframeClock.frameTimeFloat * 0.001f;
    if (lightning.timer > 1.0f) {
        lightning.timer = 0.0f;
        lightning.level++;
        effect->InvestNext();
        zLOG::Info("C: Blitz Level :" + zTEXT(lightning.level));
    }
}

// Returns the effect only while its vob is still the recorded one. The checks run left to right:
// the vob's ID is read only after the world has confirmed that it holds the vob. On a mismatch the
// pointers are forgotten without a release; level and timer stay.
CFXVis_Base* oCAIHuman::oTLightning::Get()
{
    if (!effect)
        return nullptr;
    // The owner still stands in the world, so it is alive and may be asked
    // whether it holds the vob it was given (the ID guards a reused address).
    if (!owner || owner->homeWorld != world || !world->HoldsVob(vob) || vob->GetID() != vobID) {
        effect = nullptr;
        vob = nullptr;
        owner = nullptr;
        world = nullptr;
    }
    return effect;
}

// Goes through Get, so an effect that is already gone isn't released again, and a second call does
// nothing. Level and timer are left to the caller.
void oCAIHuman::oTLightning::Destroy()
{
    if (CFXVis_Base* held = Get())
        held->Release();                                        // takes its vob out of the world
    effect = nullptr;
    vob = nullptr;
    owner = nullptr;
    world = nullptr;
}

// ----------------------------------------------------------------------------
//  Weapon selection
// ----------------------------------------------------------------------------

void oCAIHuman::WeaponSelectKeys()
{
    if (!npc)
        return;
    const bool space = IsKeyDown(KEY_SPACE), up = IsKeyDown(KEY_UP), down = IsKeyDown(KEY_DOWN);
    // The latches turn a held key into a single press. They are updated whether or not Space is
    // held, so an Up key held from before Space went down doesn't count as a choice.
    const bool upPressed = up && !selectUpLatch, downPressed = down && !selectDownLatch;
    selectUpLatch = up ? 1 : 0;
    selectDownLatch = down ? 1 : 0;
    const bool human = npc->GetGuild() <= kHumanGuildMax;
    if (space) {
        for (const auto& [pressed, step] : { std::pair(upPressed, 1), std::pair(downPressed, -1) }) {
            if (!pressed)
                continue;
            // The spell book has first claim on the key; only when it returns 0 does the choice
            // move on to the next or previous weapon.
            if (SpellBookKeys()) {
                changeWeapon = 1;
                return;
            }
            if (human)
                npc->QueueChooseNextWeapon(step);
        }
        if (wmodeSelect >= 8) {
            oCSpellBookInterface* book = npc->GetSpellBook(wmodeSelect);
            const bool left = IsKeyDown(KEY_LEFT), right = IsKeyDown(KEY_RIGHT);
            // The wheel takes no new step while it is still turning. With both keys held, left
            // wins.
            if (book && !book->IsAnimating() && (left || right)) {
                changeWeapon = 1;
                zCMovementBracket bracket(npc);
                if (left)
                    book->PrevSpell();
                else
                    book->NextSpell();
            }
        }
        return;
    }
    // Space has been released after a choice. SpellBookKeys sees the released key too and takes
    // the selected spell or gives the body up.
    if (changeWeapon) {
        const int taken = SpellBookKeys();
        if (taken == kBodyGivenUp)
            return;                                             // the player is another NPC now
        if (human)
            npc->QueueDrawWeapon2();
        // A spell taken from the wheel is drawn in the magic mode the choice
        // moves on to.
        const int mode = taken ? kMagicMode : wmodeSelect;
        SetCamModeForWeapon(mode);
        SetCameraMode(camModeStand);
        // Modes above 5, ranged and magic, get focus mode 2; the others get 1.
        SetFocusMode(mode > 5 ? 2 : 1);
        return;
    }
    // Space released without any choice puts the weapon away, and the camera and the focus go back
    // to their unarmed settings.
    if (human)
        npc->QueueRemoveWeapon2();
    else
        weaponMode = 1;
    SetCamModeForWeapon(0);
    SetCameraMode(camModeStand);
    SetFocusMode(0);
}

void oCAIHuman::GiveUpBody()
{
    // The control first: a controlled body is an NPC of its own, a
    // transformed one a creature the caster's body comes back for.
    changeWeapon = 0;
    weaponMode = 1;
    if (npc->IsSpellRunning(kHumanCtrlSpellBit))
        CSpl_HumanCtrl::EndControl(npc);
    else
        CSpl_Transform::EndTransform();
}

// Returns 1 when the book has used the key, 0 when the weapon choice should go on, and
// kBodyGivenUp when the caller must not touch the NPC any further. It applies only where the next
// mode upwards from wmodeSelect is 8.
int oCAIHuman::SpellBookKeys()
{
    if (!npc || npc->GetNextFightMode(wmodeSelect, 1) != 8)
        return 0;
    if (npc->IsSpellRunning(kHumanCtrlSpellBit) || npc->IsSpellRunning(kTransformSpellBit)) {
        // A controlled or transformed body chooses no spell: Space+Up marks
        // the change, and releasing Space gives the body up.
        if (IsKeyDown(KEY_SPACE))
            return IsKeyDown(KEY_UP) ? 1 : 0;
        GiveUpBody();
        return kBodyGivenUp;
    }
    oCSpellBookInterface* book = npc->GetSpellBook(8);
    if (!book)
        return 0;
    if (!IsKeyDown(KEY_SPACE)) {
        // The spell chosen from a temporary book becomes the NPC's; the book
        // goes, but never the NPC's own magic book.
        const int spell = book->GetSelectedSpellID();
        npc->SetTempSpellBook(nullptr);
        npc->TakeSpell(spell);
        // With the temporary book unset, a different result here means that the book was the
        // temporary one, and it is deleted here. The same pointer means the NPC's own book, which
        // is merely closed.
        if (npc->GetSpellBook(8) != book) {
            book->Close(1);
            delete book;
        } else {
            book->Close(0);                                     // the own book's spell stays for the hand
        }
        changeWeapon = 0;
        weaponMode = 1;
        return 1;
    }
    if (IsKeyDown(KEY_UP)) {
        // Up opens a closed book; when it is open already, 0 lets the choice move on past it. Down
        // mirrors this: it closes an open book and passes on a closed one.
        if (book->IsOpen())
            return 0;
        book->Open();
        return 1;
    }
    if (IsKeyDown(KEY_DOWN)) {
        if (!book->IsOpen())
            return 0;
        book->Close(1);
        return 1;
    }
    return 0;
}
