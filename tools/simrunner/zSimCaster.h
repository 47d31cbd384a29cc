// ============================================================================
//  zSimCaster.h - a character with every attribute that answers what the
//  spells ask of it (its book, its running spells, its teleport place, the
//  player's part) and records what they tell it; the spell scenarios of the
//  runner and the spell tests share it
// ============================================================================
#pragma once

#include "oMission.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zSimNpc.h"

#include <cstdint>
#include <string>
#include <vector>

class zCSimCaster : public zCSimNpc {
public:
    zCSimCaster() { vobType = zVOB_TYPE_NSC; }
    int             GetAttribute(int i) override { return i >= 0 && i < 18 ? attributes[i] : 0; }
    void            ChangeAttribute(int i, int delta) override
    {
        if (i >= 0 && i < 18)
            attributes[i] += delta;
    }
    bool            IsDead() override { return attributes[0] <= 0; }
    oCSpellBookInterface* GetSpellBook(int) override { return book; }
    void            SetTempSpellBook(oCSpellBookInterface* b) override
    {
        if (b) {
            kept = book;
            book = b;
        } else {
            book = kept;
            kept = nullptr;
        }
    }
    void            SetSpellRunning(int spell) override { running |= 1ull << spell; }
    void            ClearSpellRunning(int spell) override { running &= ~(1ull << spell); }
    bool            IsSpellRunning(int spell) override { return (running >> spell) & 1; }
    int             SetAsPlayer() override
    {
        playerCalls++;
        return 1;
    }
    void            QueueDoState(int stateFunc, int minutes, const zTEXT&) override
    {
        // By the state's name: its symbol index moves whenever scripts are added.
        const zCScriptSymbol* state = ogameParser ? ogameParser->GetSymbol(stateFunc) : nullptr;
        const std::string name = state ? state->name.c_str() : std::to_string(stateFunc);
        commands.push_back("DOSTATE " + name + " " + std::to_string(minutes));
    }
    int             GetTeleportPos(zVEC3& at) override
    {
        at = teleportPos;
        return canTeleport;
    }
    bool            FreeLineOfSightToPos(const zVEC3&, zCVob*) override { return sight; }
    void            SetCamModeForWeapon(int mode) override { camModes.push_back(mode); }

    int             attributes[18] = { 10, 0, 100 };            // 0 hit points, 2 mana, 4 will
    oCSpellBookInterface* book = nullptr;                       // not owned
    oCSpellBookInterface* kept = nullptr;
    uint64_t        running = 0;
    int             playerCalls = 0;
    int             canTeleport = 0;
    zVEC3           teleportPos = zVEC3(0.0f);
    std::vector<int> camModes;
};
