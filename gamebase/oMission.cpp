// ============================================================================
//  oMission.cpp
// ============================================================================
#include "oMission.h"

#include "zError.h"
#include "zGrafix.h"
#include "zParser_Symbol.h"
#include "zView.h"

// Keeps one record per mission script instance in a linked list and runs the scripts' condition
// and offer functions on it. An offer starts in oCMissionOffer: SetPartners names the two NPCs,
// then Offer notes the instance in the player's slots, fetches the record of the offerer's first
// mission and runs its scripts. Status changes arrive by instance number and are stored under the
// current player's index. The slot accessor and the parser must be in place before an offer can
// run.
zCScriptParser* ogameParser = nullptr;
oCMission* oCMission::list = nullptr;
oTMissionNpcAccess oCMission::npcAccess;
oCMissionOffer* omissionOffer = nullptr;

// A null NPC, an accessor that is not installed or a null answer from it all yield 0, which
// callers cannot tell from a real index of 0.
int oCMission::PlayerIndexOf(oCNpc* npc)
{
    int* index = npc && npcAccess.playerIndex ? npcAccess.playerIndex(npc) : nullptr;
    return index ? *index : 0;
}

int oCMission::ReadStatus(const oCMission& mission, int playerIndex)
{
    if (playerIndex < 0 || playerIndex >= kNumPlayers) {
        zLOG::Warn("U:MIS: player index out of range: " + zTEXT(playerIndex));
        return 0;
    }
    return mission.status[playerIndex];
}

void oCMission::WriteStatus(oCMission& mission, int playerIndex, int statusValue)
{
    if (playerIndex < 0 || playerIndex >= kNumPlayers) {
        zLOG::Warn("U:MIS: player index out of range: " + zTEXT(playerIndex));
        return;
    }
    mission.status[playerIndex] = statusValue;
}

// An existing record is returned as it stands: the two NPCs count only when a new one is made, so
// a later call with another pair leaves other and self alone. New records go to the front of the
// list, which keeps them until DeleteAll.
oCMission* oCMission::FindOrCreate(oCNpc* otherNpc, oCNpc* selfNpc, int instanceIndex)
{
    for (oCMission* m = list; m; m = m->next)
        if (m->instance == instanceIndex)
            return m;
    if (!ogameParser)
        return nullptr;
    // The scripts' mission class is bound into the 52-byte block: any other
    // size would reach past it or leave words unset.
    const int classIndex = ogameParser->GetBaseClass(instanceIndex);
    const zCScriptSymbol* cls = classIndex >= 0 ? ogameParser->GetSymbol(classIndex) : nullptr;
    if (!cls || cls->GetOffset() != kBlockSize) {
        zLOG::Warn("U:MIS: no mission made of instance " + zTEXT(instanceIndex) +
                   ": its class is not of " + zTEXT(static_cast<int>(kBlockSize)) + " bytes");
        return nullptr;
    }
    oCMission* m = new oCMission;
    m->block[2] = 0;
    m->instance = instanceIndex;
    // The block is the first member and the class has no virtual functions, so the record's
    // address is also the block's. A member placed before it, or a virtual method, would make the
    // scripts write over the wrong words.
    ogameParser->CreateInstance(instanceIndex, m);
    m->other = otherNpc;
    m->self = selfNpc;
    m->next = list;
    list = m;
    return m;
}

int oCMission::GetStatus() const
{
    return ReadStatus(*this, PlayerIndexOf(other));
}

// Both callers check the parser first and bind again before each script call, because SELF and
// OTHER are shared by all scripts and may name another pair by then.
void oCMission::BindNpcs()
{
    ogameParser->SetInstanceByName("SELF", self);
    ogameParser->SetInstanceByName("OTHER", other);
}

int oCMission::CheckCondition()
{
    if (!ogameParser)
        return 0;
    BindNpcs();
    int* result = zCScriptParser::CallScriptFunction(ogameParser, block[kConditionWord]);
    return result ? *result : 0;
}

void oCMission::Offer()
{
    if (!ogameParser)
        return;
    BindNpcs();
    zCScriptParser::CallScriptFunction(ogameParser, block[kOfferWord]);
}

// Clears each slot that holds the instance, duplicates included. If the player held none, no
// status changes either.
void oCMission::Cancel(int instanceIndex)
{
    oCNpc* player = npcAccess.player ? npcAccess.player() : nullptr;
    int* slots = player && npcAccess.missionSlots ? npcAccess.missionSlots(player) : nullptr;
    if (!slots)
        return;
    bool held = false;
    for (int i = 0; i < kNumSlots; i++)
        if (slots[i] == instanceIndex) {
            slots[i] = 0;
            held = true;
        }
    if (!held)
        return;
    const int playerIndex = PlayerIndexOf(player);
    for (oCMission* m = list; m; m = m->next)
        if (m->instance == instanceIndex)
            WriteStatus(*m, playerIndex, zMIS_CANCELLED);
}

// Returns 0 when the instance has no record yet, since none is made here; the player's slots are
// not touched.
int oCMission::SetStatusOfFirst(int instanceIndex, int statusValue)
{
    for (oCMission* m = list; m; m = m->next)
        if (m->instance == instanceIndex) {
            oCNpc* player = npcAccess.player ? npcAccess.player() : nullptr;
            WriteStatus(*m, PlayerIndexOf(player), statusValue);
            return 1;
        }
    return 0;
}

int oCMission::SetCompleted(int instanceIndex)
{
    return SetStatusOfFirst(instanceIndex, zMIS_COMPLETED);
}

int oCMission::SetFailed(int instanceIndex)
{
    return SetStatusOfFirst(instanceIndex, zMIS_FAILED);
}

oCMission* oCMission::GetFirstMission(oCNpc* otherNpc, oCNpc* selfNpc)
{
    int* slots = selfNpc && npcAccess.missionSlots ? npcAccess.missionSlots(selfNpc) : nullptr;
    if (!slots)
        return nullptr;
    // Only the first positive slot counts: with slots 0, 0, 8, 5 the record of instance 8 is
    // returned, or null if it cannot be made.
    for (int i = 0; i < kNumSlots; i++)
        if (slots[i] > 0)
            return FindOrCreate(otherNpc, selfNpc, slots[i]);
    return nullptr;
}

// The records keep the NPCs of the session that made them: they go with it.
void oCMission::DeleteAll()
{
    while (list) {
        oCMission* next = list->next;
        delete list;
        list = next;
    }
}

// ---- The mission offer ------------------------------------------------------------------------------
void oCMissionOffer::SetPartners(oCNpc* offeringNpc, oCNpc* playerNpc)
{
    // Compared before offerer is overwritten; a change of player alone keeps the current mission.
    if (offeringNpc != offerer)
        current = nullptr;
    offerer = offeringNpc;
    player = playerNpc;
}

void oCMissionOffer::Offer(int instanceIndex)
{
    if (current && current->instance != instanceIndex)                       // 1
        return;
    int* slots = player && oCMission::npcAccess.missionSlots ? oCMission::npcAccess.missionSlots(player) : nullptr;
    if (slots) {                                                                // 2
        bool held = false;
        // The second loop runs only if the first found nothing, so an instance is not entered
        // twice. With slots 5, 0, 0 and instance 9, the 9 goes into the second slot; with no slot
        // at 0 nothing is stored.
        for (int i = 0; i < oCMission::kNumSlots && !held; i++)
            held = slots[i] == instanceIndex;
        for (int i = 0; i < oCMission::kNumSlots && !held; i++)
            if (slots[i] == 0) {
                slots[i] = instanceIndex;
                held = true;
            }
    }
    // 3. The offering NPC's missions, as the player sees them: the record's
    //    OTHER is the player (whose status counts), its SELF the offerer.
    current = offerer ? oCMission::GetFirstMission(player, offerer) : nullptr;
    // The status is tested first, so the condition script runs only for an open mission; an answer
    // other than exactly 1 means no offer.
    if (current && current->GetStatus() == oCMission::zMIS_OPEN && current->CheckCondition() == 1) {   // 4
        if (textView)
            textView->SetFontColor(zgfxColors[zGFX_WHITE]);
        current->Offer();
    }
}
