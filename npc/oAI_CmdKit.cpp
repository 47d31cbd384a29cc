// ============================================================================
//  oAI_CmdKit.cpp - the dispatch of the actor commands and their shared steps
// ============================================================================
#include "oAI_CmdKit.h"

#include "zError.h"
#include "zFrameClock.h"
#include "zModelProto.h"

#include <algorithm>

namespace {

// Routes the actor commands (seats, items, mobs, creature specials) to their executors and gives
// an executor its view of the frame, oCActorStep. ExecActorCommand picks the executor by command
// type and turns away an NPC that cannot act; the executor then builds an oCActorStep from the
// manager's current command, NPC, model and controller. The manager keeps the NPC's actor side,
// its vob and the animation handles between frames, and the step renews them when NPC or model
// changed. The manager's currentCommand has to be set before either is used.
const char* const kActorAniNames[ACT_NUM_ANIS] = {
    "T_STAND_2_IGET", "T_STAND_2_IAIM", "T_IGET_2_STAND", "T_IDROP_2_STAND", "T_IAIM_2_STAND",
    "T_ITHROW_2_STAND", "T_ODROP_2_STAND", "T_OTHROW_2_STAND", "T_DRINKPOTION", "T_STAND_2_OGET",
    "S_OGET", "T_OGET_2_OSTAND", "S_OSTAND", "T_OSTAND_2_OAIM", "S_OAIM", "T_OAIM_2_ODROP", "S_ODROP",
    "T_OAIM_2_OTHROW", "S_OTHROW", "S_IGET", "S_SITF", "T_STAND_2_SITF", "S_LEAN", "T_STAND_2_LEAN",
    "T_RUN_2_HANDSUP", "T_GTHROWARM", "T_GTHROWGRAB_2_GGRABBED", "S_GGRABBED", "T_GGRABBED_2_GTHROW",
    "T_GTHROW_2_STAND", "S_GTHROW", "T_HANDSUP_2_FLY", "S_FLY", "T_FISTRUN_2_IAIM", "T_IAIM_2_IGET",
    "T_IAIM_2_FISTRUN", "T_IGET_2_IAIM", "T_IGET_2_IHEAD", "S_IHEAD", "T_IHEAD_2_FISTRUN",
    "T_FISTRUN_2_GOBGOT",
};
// RefreshActorAnis writes and oCActorStep::Ani reads this array by the oTActorAni value, so it
// needs a slot for each. The names above must stand in the enum's order too: index 20 is "S_SITF"
// there and ACT_S_SITF here. This line checks the size, not the order.
static_assert(ACT_NUM_ANIS <= int(sizeof(oCAI_NpcManager::actorAnis) / sizeof(zCModelAniInst*)));

// The handles anew when the model or its overlays changed since the last lookup.
void RefreshActorAnis(oCAI_NpcManager& manager, zCModel* model)
{
    const int protos = model->modelProtoList.GetNumInArray();
    // An overlay added or taken away changes the count, one exchanged at the end changes the last
    // pointer. The count is stored as a pointer so that one std::equal compares the whole key.
    const void* key[3] = { model, reinterpret_cast<const void*>(intptr_t(protos)),
                           protos > 0 ? model->modelProtoList[protos - 1] : nullptr };
    if (std::equal(key, key + 3, manager.actorAnisKey))
        return;
    std::copy(key, key + 3, manager.actorAnisKey);
    for (int i = 0; i < ACT_NUM_ANIS; ++i)
        manager.actorAnis[i] = model->GetAniInst(kActorAniNames[i]);
}

} // namespace

// The actor side and vob are looked up again when the host differs from the one remembered. Model
// and controller are asked for on each construction, so an exchanged model is noticed at once.
oCActorStep::oCActorStep(oCAI_NpcManager& m) : manager(m)
{
    command = m.currentCommand;
    oCAI_NpcHost* host = m.GetNpc();
    // SetNpc sets actorHost to null, so a null host would look unchanged here and leave the former
    // NPC's actor and vob in place; hence the second test.
    if (m.actorHost != host || !host) {
        m.actorHost = host;
        m.actorSide = dynamic_cast<oCAI_NpcActor*>(host);
        m.actorVob = host ? host->GetHostVob() : nullptr;
    }
    actor = m.actorSide;
    self = m.actorVob;
    model = host ? host->GetHostModel() : nullptr;
    ctrl = host ? host->GetHostAniCtrl() : nullptr;
    // Without a model the old handles stay in the manager, but Ani() answers null then, so no
    // executor gets one of them.
    if (model)
        RefreshActorAnis(m, model);
}

// Null is allowed, so the results of Ani(), Row() and Stand() can be passed on untested.
void oCActorStep::Start(zCModelAniInst* ani) const
{
    if (ani && model)
        model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
}

void oCActorStep::StartToStand(zCModelAniInst* ani) const
{
    zCModelAniInst* stand = Stand();
    if (ani) {
        // Written into the model's animation instance before the start, so that the stand is
        // already known as follow-up when the transition begins.
        ani->nextAni = stand;
        Start(ani);
    } else {
        Start(stand);
    }
}

// Returns true, which an executor passes on as "finished": `return s.Refuse(...)` ends the command
// with a single warning.
bool oCActorStep::Refuse(const char* what) const
{
    zLOG::Warn(zTEXT("U:AI:") + oCAI_NpcManager::GetTypeName(command->commandType) + ": " + what + "; nothing done");
    return true;
}

// ----------------------------------------------------------------------------
//  The dispatch
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecActorCommand(bool& finished)
{
    // Two answers leave this method: the return value says whether the type belongs here,
    // `finished` whether the command is done. A seat still being walked to gives true with
    // `finished` false.
    bool (oCAI_NpcManager::*exec)() = nullptr;
    switch (currentCommand->commandType) {
    case AIT_SITCHAIR:              exec = &oCAI_NpcManager::ExecSitChair; break;
    case AIT_LIEBED:                exec = &oCAI_NpcManager::ExecLieBed; break;
    case AIT_USEMOB:                exec = &oCAI_NpcManager::ExecUseMob; break;
    case AIT_SIT:                   exec = &oCAI_NpcManager::ExecSit; break;
    case AIT_LEAN:                  exec = &oCAI_NpcManager::ExecLean; break;
    case AIT_TAKEITEM:              exec = &oCAI_NpcManager::ExecTakeItem; break;
    case AIT_DROPITEM:              exec = &oCAI_NpcManager::ExecDropItem; break;
    case AIT_TAKEWEAPON:            exec = &oCAI_NpcManager::ExecTakeWeapon; break;
    case AIT_LOOKFORITEM:           exec = &oCAI_NpcManager::ExecLookForItem; break;
    case AIT_REMOVEFROMHAND:        exec = &oCAI_NpcManager::ExecRemoveFromHand; break;
    case AIT_DROPALL:               exec = &oCAI_NpcManager::ExecDropAll; break;
    case AIT_DROPITEMINHAND:        exec = &oCAI_NpcManager::ExecDropItemInHand; break;
    case AIT_DROPITEMINLEFTHAND:    exec = &oCAI_NpcManager::ExecDropItemInLeftHand; break;
    case AIT_THROWITEMINHAND:       exec = &oCAI_NpcManager::ExecThrowItemInHand; break;
    case AIT_TAKEMOB:               exec = &oCAI_NpcManager::ExecTakeMob; break;
    case AIT_DROPMOB:               exec = &oCAI_NpcManager::ExecDropMob; break;
    case AIT_THROWMOB:              exec = &oCAI_NpcManager::ExecThrowMob; break;
    case AIT_DROPFALL:              exec = &oCAI_NpcManager::ExecDropFall; break;
    case AIT_PUTTORCHLEFT:          exec = &oCAI_NpcManager::ExecPutTorchLeft; break;
    case AIT_PUTTORCHRIGHT:         exec = &oCAI_NpcManager::ExecPutTorchRight; break;
    case AIT_DRINK:                 exec = &oCAI_NpcManager::ExecDrink; break;
    case AIT_START_GRAB:            exec = &oCAI_NpcManager::ExecStartGrab; break;
    case AIT_TROLL_GRABS_GOBBO:     exec = &oCAI_NpcManager::ExecTrollGrabsGobbo; break;
    case AIT_GOBBO_FLIES:           exec = &oCAI_NpcManager::ExecGobboFlies; break;
    case AIT_LOSEHEAD:              exec = &oCAI_NpcManager::ExecLoseHead; break;
    case AIT_TAKEHEAD:              exec = &oCAI_NpcManager::ExecTakeHead; break;
    case AIT_TAKEDEADGOBBO:         exec = &oCAI_NpcManager::ExecTakeDeadGobbo; break;
    case AIT_DROPDEADGOBBO:         exec = &oCAI_NpcManager::ExecDropDeadGobbo; break;
    // `finished` stays untouched; ExecuteCommand goes on to ExecOtherCommand.
    default:                        return false;
    }
    // An NPC that cannot carry, use or throw anything finishes at once; so
    // does one without a model, which has no animation to wait for.
    if (!dynamic_cast<oCAI_NpcActor*>(npc) || !npc->GetHostVob() || !npc->GetHostModel()) {
        finished = true;
        return true;
    }
    // From here on actor, vob and model exist, so the executors use them without a test of their
    // own.
    finished = (this->*exec)();
    return true;
}
