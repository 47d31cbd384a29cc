// ============================================================================
//  oNpc_Talk.cpp - talking to an NPC: the call from afar, the talk steps, the
//  news it tells, the conversation's end and the yes/no prompt it puts up
//
//  A conversation is program state 4 (DIALOG) with perception 16 current and
//  a talk timer. Each step tells one piece of news, or one half of a
//  dialogue info (the opening line; then the player's line and the answer),
//  or falls back on the NPC's talk functions. The session's mission-offer
//  context holds the two partners of the step last made.
// ============================================================================
#include "oNpc.h"

#include "oAI_AskBox.h"
#include "oInfo.h"
#include "oMission.h"
#include "oNews.h"
#include "oSessionManagers.h"
#include "oWorld.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zParser.h"
#include "zWorld.h"

namespace {

constexpr float kTalkTime = 15000.0f;                           // ms: a conversation's idle end
constexpr float kTalkRepeatTime = 3000.0f;

void Bind(const char* name, oCNpc* npc)
{
    if (ogameParser)
        ogameParser->SetInstanceByName(name, npc);
}

void Call(int function)
{
    if (ogameParser && function > 0)
        zCScriptParser::CallScriptFunction(ogameParser, function);
}

void TracePerception(oCNpc* npc, const char* state, int function, int perception)
{
    if (npc->debugAI)
        zLOG::Info("U:AI: " + npc->GetName() + " " + state + " func " + zTEXT(function) + " perc " +
                   zTEXT(perception));
}

oCDialogInfoList* InfoList() { return ogameSessionLink ? ogameSessionLink->GetInfoList() : nullptr; }

} // namespace

// ----------------------------------------------------------------------------
//  Talk requests
// ----------------------------------------------------------------------------

// The player's action key calls these on the player with the NPC it has in
// focus: the addressed NPC is the one that reacts and talks, the caller its
// partner.
void oCNpc::CallFromAfar(oCNpcInterface* other, const zTEXT& /*state*/)
{
    if (oCNpc* addressed = dynamic_cast<oCNpc*>(other))
        addressed->AssessTalk(this);
}

void oCNpc::AddressForDialogue(oCNpcInterface* other)
{
    if (oCNpc* addressed = dynamic_cast<oCNpc*>(other))
        addressed->StartTalk(this);
}

bool oCNpc::AssessTalk(oCNpc* other)
{
    TracePerception(this, "ZS_DIALOG", block.percTalk, kPercAssessTalk);    // 1
    if (block.percTalk == 0)                                    // 2
        return false;
    if (!CanInterrupt(kPercAssessTalk))                         // 4
        return false;
    DeleteAllCommands();                                        // 3
    if (npcManager)
        npcManager->QueueStandUp();
    Bind("SELF", this);
    Bind("OTHER", other);
    StartScriptState(block.percTalk, kPercAssessTalk, 1);
    return true;
}

bool oCNpc::StartTalk(oCNpc* other)
{
    const bool inDialog = GetProgramState() == kProgramDialog;
    if (!inDialog)                                              // 1
        TracePerception(this, "ZS_DIALOG", 0, kPercTalk);
    const bool idle = !npcManager || npcManager->IsEmpty();
    if (!CanInterrupt(kPercTalk) && (!inDialog || !idle))       // 2
        return false;
    Talk(other);                                                // 3
    return true;
}

void oCNpc::Talk(oCNpc* other)
{
    talkTimer = kTalkTime;                                      // 1
    if (GetProgramState() != kProgramDialog) {                  // 2
        ChangeProgramState(kProgramDialog);
        SetCurrentPerception(kPercTalk);
    }
    Bind("SELF", this);                                         // 3
    Bind("OTHER", other);
    // The session's mission offer speaks of this conversation.
    if (omissionOffer)
        omissionOffer->SetPartners(this, other);

    if (!currentNews) {                                         // 4
        if (oCNews* news = knownNews.GetNewsToTell(other)) {
            currentNews = news;
            zLOG::Info("U:NEWS:News told.");
            TellNews(news);
            return;
        }
    }
    oCDialogInfoList* infos = InfoList();
    if (!currentInfo) {                                         // 5
        currentInfo = infos ? infos->GetInfo(other, this) : nullptr;
        if (currentInfo) {
            if (npcManager)
                npcManager->QueueOutputByName(currentInfo->GetOpeningUnit());
            return;
        }
    } else {                                                    // 6
        if (other && other->npcManager)
            other->npcManager->QueueOutputByName(currentInfo->GetPlayerUnit(other));
        // The answer waits until the player has said his line.
        if (npcManager) {
            if (other)
                npcManager->QueueWaitTillEnd(other);
            npcManager->QueueOutputByName(currentInfo->GetAnswerUnit());
        }
        currentInfo->SetTold(1);
        currentInfo = nullptr;
        return;
    }
    if (talkFirstDone == 0 && block.talkFirst >= 1) {           // 7
        Call(block.talkFirst);
        talkFirstDone = 1;
    } else if (block.talkRepeat > 0) {
        Call(block.talkRepeat);
        talkTimer = kTalkRepeatTime;
    }
}

bool oCNpc::TellNews(oCNews* news)
{
    if (!news || block.tellNews == 0)
        return false;
    int id = 0, blocked = 0;
    oCNpc *witness = nullptr, *offender = nullptr, *victim = nullptr;
    news->GetNewsData(id, blocked, witness, offender, victim);
    Bind("VICTIM", FindLive(victim));
    if (ogameParser)
        zCScriptParser::CallScriptFunction(ogameParser, block.tellNews, id);
    knownNews.RemoveNews(news);
    return true;
}

void oCNpc::CheckTalkTimeout()
{
    if (GetProgramState() != kProgramDialog)
        return;
    // The time runs only while the NPC is idle: a line it is still saying (an
    // output unit holds it in its cutscene), a command still queued or its
    // prompt waiting for the answer would otherwise be cut off by the end.
    if ((npcManager && !npcManager->IsEmpty()) || aiHost.inCutscene || askBox)
        return;
    talkTimer -= zframeClock.frameTimeFloat;
    if (talkTimer > 0.0f)
        return;
    StartAIState(0);
    talkFirstDone = 0;
    // The conversation is over: no mission is offered any more.
    if (omissionOffer && omissionOffer->offerer == this)
        omissionOffer->SetPartners(nullptr, nullptr);
}

void oCNpc::UpdateNews()
{
    knownNews.UpdateNews(ogameSessionLink ? ogameSessionLink->GetNewsSystem() : nullptr);
}

int oCNpc::GetVoiceOutputUnit(const zTEXT& name)
{
    const oCVoiceModules* modules = ogameSessionLink ? ogameSessionLink->GetVoiceModules() : nullptr;
    return modules ? modules->GetOutputUnit(name, block.voice) : -1;
}

// ----------------------------------------------------------------------------
//  The yes/no prompt
// ----------------------------------------------------------------------------

void oCNpc::CreateAskBox(oCNpc* partner, oCAI_NpcCommand* command)
{
    ReleaseAskBox();
    zCVob* display = new zCVob;
    display->SetName("ASKBOX");
    askBox = new oCAI_AskBox;
    askBox->SetOwner(this);
    askBox->SetAnswerTarget(command);
    // The arrows choose while the prompt is up; they do not walk.
    if (partner)
        partner->SetMoveLock(1);
    askBox->Init(display, this, partner);
    if (!display->homeWorld)                                    // no world to show it in: nothing to ask
        askBox->SetAnswerTarget(nullptr);
}

void oCNpc::ReleaseAskBox()
{
    if (!askBox)
        return;
    oCAI_AskBox* box = askBox;
    askBox = nullptr;
    zCVob* display = box->displayVob;
    if (display && display->ai == box)
        delete display;                                         // its AI, the prompt, with it
    else
        delete box;
}
