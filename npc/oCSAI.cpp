// ============================================================================
//  oCSAI.cpp - the game's cutscene commands
// ============================================================================
#include "oCSAI.h"

#include "oAI_NpcManager.h"
#include "zCSDataType.h"
#include "zError.h"
#include "zVob.h"

// The cast gives null for a null manager as well as for one of another kind; QueueOn turns both
// into a refusal.
oCAI_NpcManager* oCSNpcManager(zCAIManager* manager)
{
    return dynamic_cast<oCAI_NpcManager*>(manager);
}

namespace {

// A parameter that is not there reads as an empty text, so callers can ask for p1 of a block that
// has only p0.
zTEXT TextOf(const zCCSAtomicBlock& block, int i)
{
    return block.GetNumParameters() > i ? block.GetParameter(i)->GetText() : zTEXT();
}

} // namespace

// ----------------------------------------------------------------------------
//  CCSAtomicBlock
// ----------------------------------------------------------------------------
int CCSAtomicBlock::IsFinished(zCAIManager* manager)
{
    // Has to come first: a refused block has a negative message id, and both tests below would
    // report it unfinished for ever.
    if (refused)
        return 1;
    // The id alone is enough here, even while the NPC is still carrying out the order.
    if (traits & zCS_ONCE_QUEUED)
        return messageId >= 0 ? 1 : 0;
    // With id 7 the block is unfinished while the manager still has command 7 and finished once it
    // is gone. Before Start the id is negative, which also reads as unfinished. Without a manager,
    // a queued block counts as finished.
    return messageId >= 0 && !(manager && manager->HasCommand(messageId)) ? 1 : 0;
}

void CCSAtomicBlock::BindRoles(zCCSManagers& managers, zCCSVobs& vobs)
{
    zCCSAtomicBlock::BindRoles(managers, vobs);
    // A refusal from an earlier run must not end the block before its next start.
    refused = 0;
    if (!(traits & zCS_BINDS_P0) || GetNumParameters() == 0)
        return;
    const zTEXT name = TextOf(*this, 0);
    // The first vob with the name wins. If none matches, p0 stays as it was.
    for (int i = 0; i < vobs.GetNumInArray(); ++i)
        if (vobs[i] && vobs[i]->GetName() == name) {
            GetParameter(0)->BindVob(name, vobs[i]);
            return;
        }
}

// Not a plain getter: it clears the refusal, so it belongs before Start. Called after a refused
// start, it would make the block read as unfinished again.
int CCSAtomicBlock::GetCommandID()
{
    refused = 0;
    return zCCSAtomicBlock::GetCommandID();
}

zTEXT CCSAtomicBlock::GetCommandText()
{
    if ((traits & zCS_TEXT_OF_P0) && GetNumParameters() > 0)
        return TextOf(*this, 0);
    return zCCSAtomicBlock::GetCommandText();
}

void CCSAtomicBlock::SetCommandText(const zTEXT& text)
{
    if (!(traits & zCS_TEXT_OF_P0) || GetNumParameters() == 0)
        return;
    // The block owns its parameters, so the old one is deleted before its slot is reused. The new
    // one is made from the text alone; a vob bound to the old p0 is not carried over.
    delete parameters[0];
    parameters[0] = new zCCSString(text);
}

// 0 is a valid id; only negative ones are refusals.
void CCSAtomicBlock::Queued(int id)
{
    messageId = id;
    refused = id < 0 ? 1 : 0;
}

// The callable runs only with a real NPC manager. A wrong manager yields -1 and so takes the same
// path as a starter that refuses.
template <class F>
void CCSAtomicBlock::QueueOn(zCAIManager* manager, F queue)
{
    oCAI_NpcManager* npc = oCSNpcManager(manager);
    Queued(npc ? queue(*npc) : -1);
}

zCVob* CCSAtomicBlock::BoundVob()
{
    return GetNumParameters() > 0 ? GetParameter(0)->GetVob() : nullptr;
}

// ----------------------------------------------------------------------------
//  What each command queues
// ----------------------------------------------------------------------------
void CCSAI_PointAt::Start(zCAIManager* m)
{
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueuePointAtVob(BoundVob()); });
}

void CCSAI_LookAt::Start(zCAIManager* m)
{
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueueLookAt(BoundVob()); });
}

void CCSAI_Turn::Start(zCAIManager* m)
{
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueueTurnToVob(BoundVob()); });
}

void CCSAI_PlayAni::Start(zCAIManager* m)
{
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueuePlayAni(TextOf(*this, 0)); });
}

void CCSAI_DrawWeapon::Start(zCAIManager* m)
{
    QueueOn(m, [](oCAI_NpcManager& npc) { return npc.QueueDrawWeapon1(-1); });
}

void CCSAI_RemoveWeapon::Start(zCAIManager* m)
{
    QueueOn(m, [](oCAI_NpcManager& npc) { return npc.QueueRemoveWeapon1(); });
}

void CCSAI_Sit::Start(zCAIManager* m)
{
    QueueOn(m, [](oCAI_NpcManager& npc) { return npc.QueueSitChair(); });
}

void CCSAI_Lie::Start(zCAIManager* m)
{
    QueueOn(m, [](oCAI_NpcManager& npc) { return npc.QueueLieBed(); });
}

void CCSAI_StandUp::Start(zCAIManager* m)
{
    QueueOn(m, [](oCAI_NpcManager& npc) { return npc.QueueStandUp(); });
}

// Waits its whole seconds, then the cutscene goes on.
void CCSAI_Wait::Start(zCAIManager* m)
{
    // The wait is the block's own duration, so the time reported and the time waited agree;
    // without p0 both are 0.
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueueWait(GetDuration()); });
}

// The text as a subtitle with no sound: done in the frame after it was shown.
void CCSAI_Output::Start(zCAIManager* m)
{
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueuePlaySound(zTEXT(), TextOf(*this, 0)); });
}

// Nothing to say: nothing is queued and the block ends.
void CCSAI_PlaySnd::Start(zCAIManager* m)
{
    if (GetNumParameters() == 0) {
        // Returning without this would leave the block with no id and no refusal, and the cutscene
        // would wait on it.
        Refused();
        return;
    }
    // The order is swapped on purpose of the callee: the sound comes from p1, the spoken text from
    // p0.
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueuePlaySound(TextOf(*this, 1), TextOf(*this, 0)); });
}

// No waypoint to walk to: warned, nothing queued, the block ends.
void CCSAI_Goto::Start(zCAIManager* m)
{
    if (GetNumParameters() == 0) {
        zLOG::Warn("U:CS: AI_GOTO without a waypoint, skipped");
        Refused();
        return;
    }
    QueueOn(m, [this](oCAI_NpcManager& npc) { return npc.QueueGoRoute(TextOf(*this, 0)); });
}

// ----------------------------------------------------------------------------
//  Durations, texts, roles
// ----------------------------------------------------------------------------
float CCSAI_PlaySnd::GetDuration()
{
    // An estimate from the text's length: "Hello" has 5 characters and gives 0.5 s. The block's
    // end does not depend on it, as IsFinished follows the queue.
    return 0.1f * float(TextOf(*this, 0).size());
}

zTEXT CCSAI_PlaySnd::GetRoleName() const
{
    // The same p1 that Start passes as the sound also names the role.
    return TextOf(*this, 1);
}

void CCSAI_PlaySnd::SetDefaultParameters()
{
    AddParameter(new zCCSString("default"));
    AddParameter(new zCCSString("default"));
}

zTEXT CCSAI_PlayAni::GetCommandText()
{
    // The fallback serves only as command text; Start queues p0 itself and does not use it.
    return GetNumParameters() > 0 ? TextOf(*this, 0) : zTEXT("De3faultAni");
}

// Read as an integer, so waits come in whole seconds: a p0 of 3 gives 3.0.
float CCSAI_Wait::GetDuration()
{
    return GetNumParameters() > 0 ? float(GetParameter(0)->GetInt()) : 0.0f;
}
