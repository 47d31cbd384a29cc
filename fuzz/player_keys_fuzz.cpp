// ============================================================================
//  player_keys_fuzz.cpp - the player's keys in any order, and key scripts
//
//  The input's first byte picks the part:
//  - even: a level built once in code (ground, a wall, a step, deep water)
//    with NPC doubles, an item vob and an interactive object near the
//    player; each input brings a new player with the human AI. Then steps
//    of three bytes: the keys held (Up, Down, Left, Right, Alt, Ctrl, Shift,
//    Space, Insert, A), a change of the player's state (focus, carried or
//    pushed vob, walk, fight and weapon modes, the move lock, the queue, an
//    animation started) and the frame's time. Nothing may crash, no
//    movement bracket is left open and the player's place stays finite.
//  - odd: the rest is a key script for the runner's reader.
// ============================================================================
#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oAIHuman.h"
#include "oItem.h"
#include "oNpc.h"
#include "winInput.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zSimKeys.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"
#include "zVob.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

zCPlayerSim* s_sim = nullptr;
zCSimNpc* s_npcs[2] = {};
zCVob* s_item = nullptr;
zCVob* s_mob = nullptr;
zCVob* s_crate = nullptr;

const int kKeys[] = { 294, 296, 293, 295, 18, 17, 16, 32, 45, 65 };
const char* const kAnis[] = { "S_JUMPSTAND", "S_JUMP", "S_HANG", "S_FALLEN", "S_KNEEL", "S_FALLDN", "S_SWIM",
                              "S_DIVE", "S_RUNL", "S_WALKL", "S_RUNBL" };

bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Change(oCAIHuman& ai, zCSimNpc& hero, int op, int arg)
{
    switch (op % 10) {
    case 0: {
        zCVob* focus[] = { nullptr, s_npcs[0], s_npcs[1], s_item, s_mob, s_crate };
        hero.focus = focus[arg % 6];
        break;
    }
    case 1: hero.carried = (arg & 1) ? s_crate : nullptr; break;
    case 2: hero.pushed = (arg & 1) ? s_crate : nullptr; break;
    case 3: ai.SetWalkMode(arg % 6); break;
    case 4: hero.fightMode = arg % 10; break;
    case 5: ai.weaponMode = 1 + arg % 2; break;
    case 6: hero.moveLock = arg & 1; hero.queueEmpty = (arg & 2) ? 0 : 1; break;
    case 7: ai.model->StartAni(kAnis[arg % std::size(kAnis)], zCModel::zMDL_STARTANI_DEFAULT); break;
    case 8:
        hero.rightHand = (arg & 1) ? s_item : nullptr;
        hero.leftHand = (arg & 2) ? s_item : nullptr;
        hero.talents = arg;
        break;
    default: s_npcs[arg & 1]->hitPoints = (arg >> 1) & 1; break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("playerkeysfuzz");
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetCharacterClassList());
    zCClassDef::RegisterList(zGetItemClassList());
    zCClassDef::RegisterList(zGetNpcClassList());
    s_sim = new zCPlayerSim;
    zCSimLevel& level = s_sim->level;
    level.Ground(-3000, -3000, 3000, 3000);
    level.Block(zVEC3(-300, -10, 400), zVEC3(300, 300, 500));
    level.Block(zVEC3(-600, -10, -200), zVEC3(-400, 40, 200));
    level.WaterSurface(400, -600, 900, -100, 200);
    level.Compile();
    // Doubles around the player's place: an NPC within 600, one beyond.
    for (int i = 0; i < 2; i++) {
        auto* npc = new zCSimNpc;
        npc->vobType = zVOB_TYPE_NSC;
        level.world.InsertVob(npc);
        npc->SetWorldPosition(zVEC3(i ? 700.0f : 200.0f, 100.0f, 100.0f));
        s_npcs[i] = npc;
    }
    auto* item = new oCItem;
    level.world.InsertVob(item);
    item->SetWorldPosition(zVEC3(0.0f, 20.0f, 150.0f));
    s_item = item;
    auto* mob = new oCMobInter;
    level.world.InsertVob(mob);
    mob->SetWorldPosition(zVEC3(-150.0f, 20.0f, 150.0f));
    s_mob = mob;
    s_crate = new zCVob;
    s_crate->bbox3DLocal = zAABB3D{ zVEC3(-30.0f), zVEC3(30.0f) };
    level.world.InsertVob(s_crate);
    s_crate->SetWorldPosition(zVEC3(100.0f, 30.0f, -200.0f));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        zSimParseKeyScript(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        return 0;
    }
    std::memset(WinKeyState, 0, sizeof WinKeyState);
    zframeClock.Reset();
    auto* ai = new oCAIHuman;
    zCVob* vob = s_sim->AddHuman(zVEC3(0.0f), zVEC3(0.0f, 0.0f, 1.0f), ai);
    ai->Init(s_sim->humanNpc);
    ai->StartStandAni();
    zCSimNpc* hero = s_sim->humanNpc;
    oCAIHuman::scenePlayer = hero;
    for (size_t at = 1; at + 3 <= size; at += 3) {
        const int keys = data[at] | ((data[at + 1] & 3) << 8);
        for (size_t k = 0; k < std::size(kKeys); k++)
            WinKeyState[kKeys[k]] = (keys >> k) & 1;
        if (data[at + 1] & 4)
            Change(*ai, *hero, data[at + 1] >> 3, data[at + 2]);
        zframeClock.SetFrameTime(float(data[at + 2] % 101));
        s_sim->Frame(zframeClock.frameTimeFloat);
        if (zCVob::movingVobFlag || vob->movementMode != 0 || s_crate->movementMode != 0)
            abort();                                            // a bracket was left open
        if (!Finite(vob->GetWorldPosition()) || !Finite(vob->GetWorldAtVector()))
            abort();
    }
    std::memset(WinKeyState, 0, sizeof WinKeyState);
    oCAIHuman::scenePlayer = nullptr;
    delete vob;
    return 0;
}
