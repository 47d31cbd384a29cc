// ============================================================================
//  npc_savegame_fuzz.cpp - characters read from damaged savegames
//
//  Once per run a game world is set up with three characters as a running
//  game has them (items, used slots, queued commands, a script state; one
//  the player, two enemies of each other) and saved in both forms. Each
//  input picks a form with bit 0 of its first byte and edits that savegame
//  (or, with the top bit, is a file of its own); the world then loads it.
//  Afterwards every listed character is a live one of that world, the
//  player is listed or none, and the vob tree is consistent; nothing may be
//  Fatal.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zWorldFuzz.h"

#include "oNpcSaveKit.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Every vob in the tree belongs to `world` and to the node that holds it.
void CheckVobTree(zCWorld& world)
{
    std::vector<zCVobTreeNode*> stack{&world.GetGlobalVobTree()};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild()) {
            zCVob* vob = child->GetVob();
            if (!vob || vob->homeWorld != &world || vob->vobTreeNode != child || child->GetParent() != node)
                abort();
            stack.push_back(child);
        }
    }
}

oCNpcSaveWorld* save = nullptr;
std::string samples[2];

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& dir = zFuzzScratchDir("npcsavegamefuzz");
    zFuzzQuiet();
    if (chdir(dir.c_str()) != 0)
        abort();
    static oCNpcSaveWorld world;
    save = &world;
    if (!save->ok)
        abort();
    oCNpc* guard = save->MakeBusy("GUARD", zVEC3(0, 0, 0));
    oCNpc* rival = save->MakeBusy("RIVAL", zVEC3(300, 0, 0));
    guard->SetEnemy(rival);
    rival->SetEnemy(guard);
    guard->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
    save->MakeBusy("GUARD", zVEC3(600, 0, 300))->SetAsPlayer();
    for (int binary = 0; binary < 2; ++binary) {
        const char* name = binary ? "SAMPLE.BIN.TVX" : "SAMPLE.TVX";
        if (!save->kit.world.SaveWorldArchive(name, zWLD_SAVE_GAME_SAVED_DYN, binary, 0))
            abort();
        samples[binary] = zWorldFuzzReadFile(name);
        if (samples[binary].empty())
            abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes;
    if (!zWorldFuzzFileBytes(data, size, [](uint8_t first) { return samples[first & 1]; }, bytes))
        return 0;
    zWorldFuzzWriteFile("FUZZ.TVX", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    oCWorld& world = save->kit.world;
    world.LoadWorldArchive("FUZZ.TVX", zWLD_LOAD_GAME_SAVED_DYN);

    int listed = 0;
    bool playerListed = oCNpc::player == nullptr;
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc, ++listed) {
        if (oCNpc::FindLive(npc) != npc || npc->homeWorld != &world || listed > oCNpc::GetNpcListCount())
            abort();
        playerListed = playerListed || npc == oCNpc::player;
        // What a character points at is alive.
        if (npc->enemy && oCNpc::FindLive(npc->enemy) != npc->enemy)
            abort();
        if (npc->npcManager && npc->npcManager->GetNpc() != &npc->aiHost)
            abort();
    }
    if (listed != oCNpc::GetNpcListCount() || !playerListed)
        abort();
    CheckVobTree(world);
    return 0;
}
