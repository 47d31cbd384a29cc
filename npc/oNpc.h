// ============================================================================
//  oNpc.h - oCNpc, a character (its least form for now)
//
//  Every NPC is in the global NPC list from construction to destruction; the
//  player is one of them. Its script block starts with the player index that
//  missions read and holds the 15 mission slots.
// ============================================================================
#pragma once

#include <cstdint>

#include "oVob.h"

class zCWorld;

class oCNpc : public oCVob {
public:
                    oCNpc();
    explicit        oCNpc(int instanceIndex);
                    ~oCNpc() override;                          // out of the NPC list and every game vob list

    void            Init() override;
    int             GetInstance() override { return instance; }
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);

    int&            PlayerIndex() { return block[0]; }
    int*            MissionSlots() { return &block[kMissionSlotsOffset / 4]; }

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 130, missions, the wake after loading
    static void     WakeAll();
    static oCNpc*   GetNpcList() { return npcList; }

    static constexpr int kScriptBlockSize = 664;
    static constexpr int kMissionSlotsOffset = 192;
    static constexpr int kNumMissionSlots = 15;

    static oCNpc*   player;                                     // the controlled character, or null

    // The data, in this order: the script's block first.
    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
    oCNpc*          nextNpc = nullptr;                          // the global NPC list

private:
    void            EnterNpcList();
    static oCNpc*   npcList;
};
static_assert(sizeof(oCNpc::block) == oCNpc::kScriptBlockSize);
static_assert(oCNpc::kMissionSlotsOffset + oCNpc::kNumMissionSlots * 4 <= oCNpc::kScriptBlockSize);
