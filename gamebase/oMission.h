// ============================================================================
//  oMission.h - missions, and the game script parser
//
//  One record per mission script instance: its script block (word 5 the
//  condition function, word 7 the offer function), the two characters it was
//  made for and one status word per player index. Which missions a character
//  holds stands in its own mission slots.
// ============================================================================
#pragma once

#include <cstdint>

#include "zParser.h"

class oCNpc;

extern zCScriptParser* ogameParser;                             // the game's scripts, made by the session

// What missions need of an NPC; the NPC layer installs it.
struct oTMissionNpcAccess {
    int*            (*playerIndex)(oCNpc* npc) = nullptr;       // the first word of its script block
    int*            (*missionSlots)(oCNpc* npc) = nullptr;      // its 15 slots
    oCNpc*          (*player)() = nullptr;                      // the current player
};

class oCMission {
public:
    enum { zMIS_OPEN = 0, zMIS_COMPLETED = 4, zMIS_CANCELLED = 6, zMIS_FAILED = 7 };
    enum { kBlockWords = 13, kBlockSize = 52, kConditionWord = 5, kOfferWord = 7,
           kNumPlayers = 16, kNumSlots = 15 };

    static oCMission* FindOrCreate(oCNpc* other, oCNpc* self, int instanceIndex);  // null: the class is not 52 bytes
    int             GetStatus() const;
    int             CheckCondition();
    void            Offer();
    static void     Cancel(int instanceIndex);
    static int      SetCompleted(int instanceIndex);
    static int      SetFailed(int instanceIndex);
    static oCMission* GetFirstMission(oCNpc* other, oCNpc* self);
    static void     DeleteAll();                                // as a session ends
    static oCMission* GetList() { return list; }

    // A player index outside 0..15 reads 0 and writes nothing (warned).
    static int      ReadStatus(const oCMission& mission, int playerIndex);
    static void     WriteStatus(oCMission& mission, int playerIndex, int status);

    static oTMissionNpcAccess npcAccess;

    // The data, in this order.
    int32_t         block[kBlockWords] = {};                    // the script's part
    int             instance = 0;
    oCMission*      next = nullptr;
    oCNpc*          other = nullptr;
    oCNpc*          self = nullptr;
    int             status[kNumPlayers] = {};

private:
    void            BindNpcs();
    static int      SetStatusOfFirst(int instanceIndex, int statusValue);
    static int      PlayerIndexOf(oCNpc* npc);
    static oCMission* list;
};
static_assert(sizeof(oCMission::block) == oCMission::kBlockSize);

// ----------------------------------------------------------------------------
//  oCMissionOffer - the context of the script built-in Mis_OfferMission: the
//  NPC that offers, the player, the mission in progress and the window the
//  offer is shown in. The running game session owns the one context; the
//  built-in names the NPC bound to "SELF" and the player global at each call,
//  and another offering NPC begins without a mission in progress.
// ----------------------------------------------------------------------------
class zCView;

class oCMissionOffer {
public:
    void            SetPartners(oCNpc* offeringNpc, oCNpc* playerNpc);
    void            Offer(int instanceIndex);

    oCNpc*          offerer = nullptr;
    oCNpc*          player = nullptr;
    oCMission*      current = nullptr;
    zCView*         textView = nullptr;
};

extern oCMissionOffer* omissionOffer;                           // null: no mission is offered
