// ============================================================================
//  oAIHuman.cpp - the human AI: construction, binding, saving, the ignore
//  list, the near enemies and the threat around the player
// ============================================================================
#include "oAIHuman.h"

#include "oAI_NpcManager.h"
#include "oAniFramePrefetch.h"
#include "oItem.h"
#include "oNpc.h"
#include "zArchiver.h"
#include "zBSP.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zPrefetch.h"
#include "zTree.h"
#include "zRenderer.h"
#include "zView.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <algorithm>
#include <cstring>

zCLASS_DEFINITION(oCAIHuman)
zCLASS_DEFINITION(oCAIHuman_Stand)

zTEXT oCAIHuman::camModeStand = "CAMMODNORMAL";
zTEXT oCAIHuman::camModeRun = "CAMMODRUN";
zTEXT oCAIHuman::camModeFight = "CAMMODNORMAL";
int oCAIHuman::programTurns = 1;

namespace {

constexpr float kNearEnemyRange = 600.0f;
constexpr int kStateAttack = 3;
constexpr int kAttributeStrength = 6;                          // the attribute the threat weighs

std::vector<oCNpc*> s_nearEnemies;

// A destroyed NPC leaves the list at once: the music reads it long after
// the list was gathered. The vob may be of any kind and already half torn
// down, so it is only compared with the listed NPCs, never cast to one.
void ForgetEnemy(oCVob* vob)
{
    std::erase_if(s_nearEnemies, [vob](oCNpc* enemy) { return static_cast<oCVob*>(enemy) == vob; });
}

void InstallEnemyHook()
{
    static bool installed = false;
    if (!installed) {
        oCVob::AddDestroyHook(ForgetEnemy);
        installed = true;
    }
}

// ----------------------------------------------------------------------------
//  The look-ahead of the world's frame pass, the characters' part
// ----------------------------------------------------------------------------
//  The pass that comes next is a character's: its own lines past the vob
//  part and its AI's are asked for while the pass before runs its AI, what
//  they point to once its AI is done, and what the character's AI reads
//  first at the start of its own pass. Only prefetches; a vob of another
//  class (the kind code alone does not tell) is left alone.

const oCNpc* FrameCharacter(const zCVob* vob)
{
    if (vob->vobType != zVOB_TYPE_NSC || vob->GetClassDef() != oCNpc::classDef)
        return nullptr;
    return static_cast<const oCNpc*>(vob);
}

// The bytes from `first` up to `end`, asked for.
[[gnu::always_inline]] inline void AskForSpan(const void* first, const void* end)
{
    zPrefetchLinesForWrite(first, size_t(static_cast<const char*>(end) - static_cast<const char*>(first)));
}

// The fields of the character its frame reads (its attributes, guild and
// fight mode, its state machine and attitudes, the carried vob, the spell
// books, focus, ranges, AI, manager and timers), and its AI, by address.
void AskForCharacterLines(const zCVob* vob)
{
    const oCNpc* npc = FrameCharacter(vob);
    if (!npc)
        return;
    AskForSpan(&npc->block.attribute[0], &npc->block.fightMode + 1);
    AskForSpan(&npc->stateMachine, &npc->trueGuild + 1);
    __builtin_prefetch(&npc->carryVob, 1);
    AskForSpan(&npc->magicBook, &npc->canTeleport);
    if (const zCAIBase* steering = vob->ai)
        zPrefetchLinesForWrite(steering, sizeof(oCAIHuman));
}

// The command manager's lines the frame reads (not its table of actor
// handles), and the places of the frame's animations.
void AskForCharacterData(const zCVob* vob)
{
    const oCNpc* npc = FrameCharacter(vob);
    if (!npc)
        return;
    if (const oCAIHuman* steering = npc->humanAI; steering && steering == vob->ai)
        oPrefetchFrameAniTable(*steering);
    if (const oCAI_NpcManager* manager = npc->npcManager) {
        const char* bytes = reinterpret_cast<const char*>(manager);
        const char* table = reinterpret_cast<const char*>(&manager->actorAnis[0]);
        AskForSpan(bytes, table);
        AskForSpan(table + sizeof(manager->actorAnis), bytes + sizeof(oCAI_NpcManager));
    }
}

// The frame's animations and the manager's current command and list.
void AskForCharacterStart(const zCVob* vob)
{
    const oCNpc* npc = FrameCharacter(vob);
    if (!npc)
        return;
    if (const oCAIHuman* steering = npc->humanAI; steering && steering == vob->ai)
        oPrefetchFrameAnis(*steering);
    if (const oCAI_NpcManager* manager = npc->npcManager) {
        if (const oCAI_NpcCommand* command = manager->currentCommand)
            zPrefetchLinesForWrite(command, sizeof(oCAI_NpcCommand));
        if (manager->commandList.GetNumInArray() > 0)
            __builtin_prefetch(&manager->commandList[0]);
    }
}

void InstallFrameLookAhead()
{
    zvobFrameCalls.AskForOwnStart = &AskForCharacterStart;
    zvobFrameCalls.AskForNextLines = &AskForCharacterLines;
    zvobFrameCalls.AskForNextData = &AskForCharacterData;
}

[[gnu::noinline, gnu::cold]] void SetCamMode(zTEXT& mode, const char* value)
{
    mode = value;
}

// The value's length is known here: the comparison is a few loads in the
// caller, not a count of its characters and a call; only a changed mode
// calls out to be set.
template <size_t N>
[[gnu::always_inline]] inline void ResetCamMode(zTEXT& mode, const char (&value)[N])
{
    const std::string& now = mode;
    if (now.size() != N - 1 || std::memcmp(now.data(), value, N - 1) != 0)
        SetCamMode(mode, value);
}

} // namespace

// A human banks: the controller starts the movement AI with its banking.
oCAIHuman::oCAIHuman() : oCAniCtrl_Human(zAIPL_START_COLLISION | zAIPL_START_BANKING)
{
    // Every new human AI puts the camera modes back; mostly they hold them
    // already, and a comparison is cheaper than making the text anew.
    ResetCamMode(camModeStand, "CAMMODNORMAL");
    ResetCamMode(camModeRun, "CAMMODRUN");
    ResetCamMode(camModeFight, "CAMMODNORMAL");
    InstallEnemyHook();
    InstallFrameLookAhead();
}

oCAIHuman::~oCAIHuman() = default;

void oCAIHuman::ResetStatics()
{
    camModeStand = "CAMMODNORMAL";
    camModeRun = "CAMMODRUN";
    camModeFight = "CAMMODNORMAL";
    programTurns = 1;
    s_nearEnemies.clear();
}

// ----------------------------------------------------------------------------
//  Binding and saving
// ----------------------------------------------------------------------------

void oCAIHuman::Init(oCNpcInterface* character)
{
    humanAI = this;
    SetVob(character);
    ResetBank();
}

void oCAIHuman::InitKeepingWalkMode(oCNpcInterface* character)
{
    const int walk = walkMode;
    Init(character);
    if (!model)
        return;
    // Binding rebuilt the table without the fight slots: a character read
    // with its weapon drawn gets those of its fight mode back.
    if (character && character->GetFightMode() != 0)
        SelectFightAnis(character->GetFightMode());
    SetWalkMode(walk);
    // Binding started the stand of the mode it set: the character stands in
    // its own walk mode's (in the run stand while walking, no step of its
    // moves would ever find the stand it starts from).
    StartStandAni();
}

oCNpc* oCAIHuman::GetNpc() const
{
    return dynamic_cast<oCNpc*>(npc);
}

void oCAIHuman::Archive(zCArchiver& arc)
{
    oCAniCtrl_Human::Archive(arc);
    if (arc.InSaveGame())
        arc.WriteObject("mobInteract", mobInteraction);
}

void oCAIHuman::Unarchive(zCArchiver& arc)
{
    oCAniCtrl_Human::Unarchive(arc);
    if (!arc.InSaveGame())
        return;
    if (npc)
        InitKeepingWalkMode(npc);
    mobInteraction = nullptr;
    zCObject* object = arc.ReadObject("mobInteract", nullptr);
    if (!object)
        return;
    mobInteraction = dynamic_cast<oCMobInter*>(object);
    if (!mobInteraction) {
        zLOG::Warn("U:AIH:Unarchive: mobInteract holds no interactive object; none in use");
        zCVob::PutObjectAside(object, nullptr);
    }
}

// ----------------------------------------------------------------------------
//  The frame
// ----------------------------------------------------------------------------

void oCAIHuman::DoAI(zCVob* frameVob, int& deleteRequested)
{
    deleteRequested = 0;
    oCNpcInterface* character = npc;
    if (!character || frameVob != character) {
        zLOG::Warn("U:AIH:DoAI: run for a vob that is not its bound character");
        return;
    }
    if (showDebug && zrenderer && zCView::s_screen) {
        zrenderer->Vid_BeginLfbAccess();
        zCView::s_screen->PrintText(0, 1300, character->GetAIDebugText());
        if (model) {
            model->PrintActiveAnis(0, 6000);
            model->PrintDebugLines(6200);
        }
        zrenderer->Vid_EndLfbAccess();
    }
    character->UpdateTempAttitude();
    // Far characters that stand or walk sleep until the player comes near.
    oCNpcInterface* player = GetPlayer();
    const bool near = character == player || (player && character->DistanceTo(player) < kSleepDistance);
    if (near) {
        if (character->sleepMode == zVOB_AWAKE_DOAI_ONLY) {
            character->SetAsleep(false);
            return;
        }
    } else {
        if (character->sleepMode == zVOB_AWAKE_DOAI_ONLY)
            return;
        if (IsInStandState() || IsWalkingForward()) {
            character->SetSleepMode(zVOB_AWAKE_DOAI_ONLY);
            return;
        }
    }
    // The frame's animations were asked for at the start of the character's
    // pass (AskForCharacterStart), before its animation step.
    if (CheckDeath())
        return;
    CheckStandAni();
    BeginMoveFrame(character);
    if (ReactToCollision() != 1) {
        UpdateAirState();
        UpdateJump();
        character->StateMachineDoAI();
        if (character == player) {
            character->UpdateStealing();
            if (character->IsAIQueueEmpty())
                PlayerControl();
        } else {
            character->PerceiveSurroundings();
            character->NpcAIStep();
            character->CheckTalkTimeout();
            bankTarget = 0.0f;
        }
        UpdateAniMove();
    }
    EndFrame();
    if (character->homeWorld) {
        if (character->IsInMovement())
            character->EndMovement();
        // A fall or a slide takes the carried vob out of the hands.
        if (character->GetCarryVob() && ((model && model->IsAniActiveAloneByName("S_FALLDN")) || IsSliding())) {
            character->ExecDropFall();
            ::SetFocusMode(0);
        }
        character->UpdateSpellBooks();
        character->UpdateSlotVobs();
        UpdateOutOfWaterDamage();
        character->UpdateStatusTimers();
        character->UpdateNews();
    }
}

void oCAIHuman::UpdateOutOfWaterDamage()
{
    constexpr int kWaterDyingGuild = 30;
    oCNpcInterface* character = npc;
    if (!character || character->GetGuild() != kWaterDyingGuild)
        return;
    if (waterDepth <= 0.0f && waterLevel <= 0)
        return;
    if (waterTickTime > 250.0f)
        waterTickTime = 0.0f;
    if (waterDamageTime > 1000.0f) {
        waterDamageTime = 0.0f;
        character->ChangeAttribute(0, -1);
        if (character->GetAttribute(0) < 1) {
            character->Die();
            character->SetStaticCollision(true);
            character->QueuePlayAniEx("T_DEAD", 0);
        }
    }
    waterTickTime = std::max(waterTickTime, 0.0f) + zframeClock.frameTimeFloat;
    waterDamageTime = std::max(waterDamageTime, 0.0f) + zframeClock.frameTimeFloat;
}

void oCAIHuman::SetCamModeForWeapon(int fightMode)
{
    if (fightMode == -1)
        fightMode = npc ? npc->GetFightMode() : 0;
    camModeStand = fightMode >= 8 ? "CamModMagic" : "CAMMODNORMAL";
    camModeRun = "CAMMODRUN";
    if (fightMode >= 8)
        camModeFight = "CamModMagic";
    else if (fightMode >= 6)
        camModeFight = "CAMMODRANGED";
    else if (fightMode >= 1)
        camModeFight = "CAMMODMELEE";
}

// ----------------------------------------------------------------------------
//  The ignore list
// ----------------------------------------------------------------------------

void oCAIHuman::AddIgnoredVob(zCVob* ignored)
{
    ignoreList.push_front(ignored);
}

void oCAIHuman::RemoveIgnoredVob(zCVob* ignored)
{
    for (auto before = ignoreList.before_begin(), it = ignoreList.begin(); it != ignoreList.end(); before = it++)
        if (*it == ignored) {
            ignoreList.erase_after(before);
            return;
        }
}

int oCAIHuman::CanCollideWith(zCVob* other)
{
    return std::find(ignoreList.begin(), ignoreList.end(), other) == ignoreList.end() ? 1 : 0;
}

// ----------------------------------------------------------------------------
//  The near enemies and the threat
// ----------------------------------------------------------------------------

const std::vector<oCNpc*>& oCAIHuman::GetNearEnemies()
{
    return s_nearEnemies;
}

void oCAIHuman::CollectNearEnemies()
{
    s_nearEnemies.clear();
    std::vector<oCNpc*> near;
    GatherNpcsNearPlayer(kNearEnemyRange, near);
    for (oCNpc* other : near)
        if (!other->IsDead() && other->GetFightMode() != 0 && other->FreeLineOfSight(oCNpc::player))
            s_nearEnemies.push_back(other);
}

int oCAIHuman::RateThreat()
{
    oCNpcInterface* owner = npc;
    if (!owner)
        return 0;
    // An enemy that left the owner's world since the list was gathered no
    // longer counts.
    std::erase_if(s_nearEnemies, [&](oCNpc* enemy) { return enemy->homeWorld != owner->homeWorld; });
    for (oCNpc* enemy : s_nearEnemies)
        if (enemy->IsInState(kStateAttack))
            return 2;
    int sum = 0;
    for (oCNpc* enemy : s_nearEnemies) {
        sum += enemy->GetAttribute(kAttributeStrength);
        if (sum >= owner->GetAttribute(kAttributeStrength))
            return 1;
    }
    return 0;
}

// ----------------------------------------------------------------------------
//  oCAIHuman_Stand
// ----------------------------------------------------------------------------

void oCAIHuman_Stand::DoAI(zCVob* vob, int& deleteRequested)
{
    deleteRequested = 0;
    zCWorld* world = vob ? vob->homeWorld : nullptr;
    if (!world)
        return;
    constexpr int kNearestPolygon = 0x10;
    const zVEC3 position = vob->GetWorldPosition();
    if (!world->RayTestNearest(position, zVEC3(0.0f, -1000.0f, 0.0f), vob, kNearestPolygon) ||
        !world->rayReport.foundPoly)
        return;
    const float lift = world->rayReport.foundIntersection.y + 4.0f - vob->bbox3DWS.mins.y;
    vob->SetWorldPosition(position + zVEC3(0.0f, lift, 0.0f));
    vob->EnablePhysics(false);
}
