// ============================================================================
//  zSimNpc.h - a character for the runner, the tests, benchmarks and fuzz
//  targets of the animation controller: it answers the NPC interface from
//  its fields and records what it is told
// ============================================================================
#pragma once

#include "oNpcInterface.h"

#include <vector>

class zCSimNpc : public oCNpcInterface {
public:
    int             GetGuild() override { return guild; }
    int             GetTrueGuild() override { return trueGuild; }
    int             GetFightMode() override { return fightMode; }
    zCModel*        GetModel() override { return model; }
    bool            HasFightTalent(int mask) override
    {
        talentAsks.push_back(mask);
        return (fightTalents & mask) != 0;
    }
    void            SetFightRanges(int step, int far, int third) override
    {
        ranges = { step, far, third };
        rangeCalls++;
    }
    void            SetFightRangeBase(int base) override
    {
        rangeBase = base;
        rangeBaseCalls++;
    }
    bool            IsPlayer() override { return player; }

    int             guild = 1;
    int             trueGuild = 1;
    int             fightMode = 0;
    int             fightTalents = 0;
    bool            player = false;
    zCModel*        model = nullptr;                            // not owned
    // What it was told and asked.
    std::vector<int> talentAsks;                                // HasFightTalent's masks
    std::vector<int> ranges;                                    // the last SetFightRanges
    int             rangeCalls = 0;
    int             rangeBase = -12345;
    int             rangeBaseCalls = 0;
};
