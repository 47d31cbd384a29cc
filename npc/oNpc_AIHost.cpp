// ============================================================================
//  oNpc_AIHost.cpp - an NPC's answers to its command manager, the cutscene
//  part of its state machine and the frame of its command queue
// ============================================================================
#include "oNpc_AIHost.h"

#include "oNpc.h"
#include "zCSPlayer.h"
#include "zCSPlayerContext.h"
#include "zError.h"
#include "zModel.h"
#include "zMorphMesh.h"
#include "zWayNet.h"

namespace {

// Lets the command queue and cutscenes work on a character through its host, which mostly forwards
// to the oCNpc it belongs to. BindManager connects a manager to the host, and ProcessQueue
// refreshes that link before running commands. SetCutscene holds the queue and starts a context,
// UpdateCutscene advances it until it finishes, and LeaveCutscene withdraws a character that goes
// earlier. The character's manager may be absent, so the code checks for it before use.
oCAI_NpcHost* PlayerHost()
{
    return oCNpc::player ? &oCNpc::player->aiHost : nullptr;
}

} // namespace

oCAI_NpcHost* oCAI_NpcHost::OfVob(zCVob* vob)
{
    // A vob that is a host itself answers first; a character answers through its aiHost member.
    // Null or any other vob gives null.
    if (auto* host = dynamic_cast<oCAI_NpcHost*>(vob))
        return host;
    auto* npc = dynamic_cast<oCNpc*>(vob);
    return npc ? &npc->aiHost : nullptr;
}

oCNpcAIHost::~oCNpcAIHost()
{
    LeaveCutscene();
}

void oCNpcAIHost::LeaveCutscene()
{
    if (!cutscene)
        return;
    // The others play on: this character's vob and queue are no actor's now.
    for (int i = 0; i < cutscene->vobs.GetNumInArray(); ++i)
        if (cutscene->vobs[i] == &npc)
            cutscene->vobs[i] = nullptr;
    // Null entries are skipped first, since boundManager is null too when no manager was bound.
    // The pointer is only compared here, not followed.
    for (int i = 0; i < cutscene->managers.GetNumInArray(); ++i)
        if (cutscene->managers[i] && cutscene->managers[i] == boundManager)
            cutscene->managers[i] = nullptr;
    // The fields are cleared before Release, so whatever it sets off finds this host already out
    // of the cutscene.
    zCCSPlayerContext* held = cutscene;
    cutscene = nullptr;
    inCutscene = 0;
    held->Release();
}

zCVob* oCNpcAIHost::GetHostVob()
{
    return &npc;
}

zCModel* oCNpcAIHost::GetHostModel()
{
    return npc.GetModel();
}

oCAI_NpcManager* oCNpcAIHost::GetNpcManager()
{
    return npc.npcManager;
}

void oCNpcAIHost::SetCutscene(zCCSPlayerContext* context)
{
    // No reference is added here although the host releases one later, so the caller hands its own
    // over. Passing the current context again releases nothing.
    if (cutscene && cutscene != context)
        cutscene->Release();
    cutscene = context;
    if (!context) {
        inCutscene = 0;
        return;
    }
    inCutscene = 1;
    // The character's own queue is halted before the first cutscene frame; UpdateCutscene changes
    // the mode to 2 once the context has finished.
    if (oCAI_NpcManager* manager = npc.npcManager) {
        manager->SetExecMode(0);
        manager->StopExec();
    }
    context->DoFrame();
}

void oCNpcAIHost::UpdateCutscene()
{
    if (!cutscene) {
        inCutscene = 0;
        return;
    }
    if (cutscene->IsFinished(static_cast<zCAIManager*>(nullptr))) {
        if (oCAI_NpcManager* manager = npc.npcManager)
            manager->SetExecMode(2);
        zCCSPlayerContext* ended = cutscene;
        cutscene = nullptr;
        inCutscene = 0;
        ended->Release();
    } else {
        cutscene->DoFrame();
    }
}

void oCNpcAIHost::BindManager(oCAI_NpcManager& manager)
{
    // The hook is static and shared by all managers, so the first binding installs it and later
    // ones leave it alone.
    if (!oCAI_NpcManager::playerHook)
        oCAI_NpcManager::playerHook = PlayerHost;
    manager.SetNpc(this, npc.GetModel(), npc.humanAI);         // what GetHostModel and GetHostAniCtrl answer
    boundManager = &manager;
}

void oCNpcAIHost::ProcessQueue()
{
    oCAI_NpcManager* manager = npc.npcManager;
    // Model and human AI are compared on each call, so a replaced one reaches the manager before
    // its next command runs.
    if (!manager)
        return;
    // The model and the human AI may come after the manager.
    if (zCModel* model = npc.GetModel(); manager->model != model || manager->aniCtrl != npc.humanAI)
        manager->SetNpc(this, model, npc.humanAI);
    if (!manager->IsEmpty())
        manager->ProcessCommands();
}

int oCNpcAIHost::GetAttitude(oCAI_NpcHost* other)
{
    zCVob* vob = other ? other->GetHostVob() : nullptr;
    auto* otherNpc = dynamic_cast<oCNpc*>(vob);
    // A null partner, or a host whose vob is no character, counts as neutral.
    return otherNpc ? npc.GetAttitude(otherNpc) : int(NPC_ATT_NEUTRAL);
}

int oCNpcAIHost::StartFaceAni(const zTEXT& name, float weight, float holdTime)
{
    return npc.StartFaceAni(name, weight, holdTime);
}

void oCNpcAIHost::StopFaceAni(const zTEXT& name)
{
    zCModel* model = npc.GetModel();
    zCModelNodeState* headNode = model ? model->FindNode("BIP01 HEAD") : nullptr;
    zCVisual* head = headNode ? headNode->nodeVisual : nullptr;
    // The static_cast checks nothing itself, so visualKind has to confirm a morph mesh first. A
    // missing model, head node or visual ends here quietly.
    if (head && head->visualKind == zVISUAL_KIND_MORPHMESH)
        static_cast<zCMorphMesh*>(head)->StopAni(name);
}

void oCNpcAIHost::CreateAskBox(const zTEXT& question, oCAI_NpcHost* partner)
{
    // The prompt answers the AIT_ASK command this character's queue runs.
    zCVob* with = partner ? partner->GetHostVob() : nullptr;
    zLOG::Info("U:NPC: " + npc.GetName() + " asks " + (with ? with->GetName() : zTEXT("nobody")) + ": " + question);
    // A missing partner is passed on as null, as is the command when there is no manager.
    npc.CreateAskBox(dynamic_cast<oCNpc*>(with), npc.npcManager ? npc.npcManager->currentCommand : nullptr);
}

oCAniCtrl_Human* oCNpcAIHost::GetHostAniCtrl()
{
    return npc.humanAI;
}

int oCNpcAIHost::GetGuild()
{
    return npc.GetGuild();
}

int oCNpcAIHost::GetTrueGuild()
{
    return npc.GetTrueGuild();
}

zCVob* oCNpcAIHost::GetHandVob(int hand)
{
    // Hand 0 is the right one; any other value gives the left.
    return npc.GetSlotVob(hand == 0 ? NPC_SLOT_RIGHTHAND : NPC_SLOT_LEFTHAND);
}

oCItem* oCNpcAIHost::GetActiveWeapon()
{
    return npc.GetWeapon();
}

int oCNpcAIHost::GetOutputUnit(const zTEXT& name)
{
    // The empty name must be turned away before name[0] is read.
    if (name.empty())
        return -1;
    if (name[0] == '$')                                         // a phrase of this character's voice
        return npc.GetVoiceOutputUnit(name);
    return zCSGetPlayer().FindLibraryBlock(name);
}

int oCNpcAIHost::IsTempAttitudeChanged()
{
    return npc.tmpAttitude != npc.attitude ? 1 : 0;
}

zTEXT oCNpcAIHost::GetStateName()
{
    const zTEXT name = oCNpcStateMachine::GetProgramStateName(npc.stateMachine.GetProgramState());
    // An empty state name stays empty instead of becoming a bare "ZS_"; a state named TALK would
    // give "ZS_TALK".
    return name.empty() ? zTEXT() : zTEXT("ZS_") + name;
}

int oCNpcAIHost::PerceivesPlayer()
{
    oCNpc* player = oCNpc::player;
    // Distance only counts within one world: the player must share this character's homeWorld, and
    // two null worlds do not match. A character does not perceive itself. The range is inclusive,
    // so with sensesRange 1000 a distance of exactly 1000 still gives 1.
    if (!player || player == &npc || player->homeWorld != npc.homeWorld || !npc.homeWorld)
        return 0;
    return npc.DistanceTo(player) <= float(npc.block.sensesRange) ? 1 : 0;
}

// ----------------------------------------------------------------------------
//  What oCNpc hands to its host
// ----------------------------------------------------------------------------
void oCNpc::StopCommands()
{
    commandMode = 0;
    commandsStopped = 1;
    if (npcManager) {
        npcManager->SetExecMode(0);
        npcManager->StopExec();
    }
}

int oCNpc::IsAIQueueEmpty()
{
    // Without a manager nothing can be waiting, so the queue counts as empty.
    return !npcManager || npcManager->IsEmpty() ? 1 : 0;
}

zTEXT oCNpc::GetAIDebugText()
{
    if (!npcManager)
        return zTEXT();
    const zCArray<oCAI_NpcManager::zTDebugLine> lines = npcManager->GetDebugInfoLines(0, 1);
    return lines.GetNumInArray() > 0 ? lines[0].text : zTEXT();
}

zCWayRoute* oCNpcAIHost::GetRoute()
{
    return npc.route;
}

void oCNpcAIHost::SetRoute(zCWayRoute* route)
{
    // The character owns its route: the former one is deleted, so pointers to it kept elsewhere
    // dangle. Setting the same route again must not delete it, hence the comparison. Null drops
    // the route.
    if (npc.route != route)
        delete npc.route;
    npc.route = route;
}

int oCNpcAIHost::HasTalentBits(int mask)
{
    return npc.HasTalent(mask);
}

void oCNpcAIHost::SetTalentBits(int mask, int on)
{
    // Only the talents in mask are handed on, to be set or cleared; any nonzero value of on sets
    // them.
    if (on)
        npc.SetTalent(mask);
    else
        npc.ClearTalent(mask);
}
