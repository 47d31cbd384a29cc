// ============================================================================
//  game_keys_fuzz.cpp - key sequences into a running session in test mode
//
//  Once per run a session is set up without screen or renderer on the session
//  tests' level, with a few NPCs around the player and a way net of three
//  nodes. Each input is read as key presses: two bytes each, the key code
//  (0-511) and the held modifiers (SHIFT, CTRL, ALT, right CTRL, right ALT,
//  the cursor keys); the way-net editor's input boxes answer with the bytes
//  that follow the sequence. Afterwards the world's vob tree must be
//  consistent, and what the debug keys keep must still be alive: the watched
//  NPC in the NPC list, the selected way nodes in the world's net. A world
//  grown past a bound is read back from the savegame made at the start.
// ============================================================================
#include "zFuzzApp.h"
#include "zGameFuzz.h"
#include "zWorldFuzz.h"

#include "oGame.h"
#include "oGameKeys.h"
#include "oItem.h"
#include "oNpc.h"
#include "oPlayerInfo.h"
#include "oTestLevel.h"
#include "oVob.h"
#include "winInput.h"
#include "zAICamera.h"
#include "zError.h"
#include "zWayNet.h"

#include <unistd.h>

namespace {

oCGame* game = nullptr;
std::string boxAnswer;

const int kModifierCodes[8] = {16, 17, 18, 273, 274, 293, 294, 296};

bool InNpcList(oCNpc* npc)
{
    for (oCNpc* n = oCNpc::GetNpcList(); n; n = n->nextNpc)
        if (n == npc)
            return true;
    return false;
}

void AddWayNode(zCWayNet* net, const char* name, const zVEC3& at)
{
    auto* vob = new zCVobWaypoint;
    vob->SetName(name);
    game->GetWorld()->InsertVob(vob);
    vob->SetWorldPosition(at);
    auto* node = new zCWayNode;
    node->InitFromVob(vob);
    net->AddWayNode(node);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& dir = zFuzzScratchDir("gamekeysfuzz");
    game = zFuzzStartSession(dir);
    oInstallDebugKeyHooks();
    game->testMode = 1;
    for (int i = 0; i < 4; i++) {
        auto* npc = new oCNpc;
        npc->AddToWorld(game->GetPlayer()->GetWorldPosition() + zVEC3(float(i) * 200.0f, 0.0f, 100.0f), nullptr,
                        game->GetWorld());
    }
    zCWayNet* net = game->GetWorld()->GetWayNet();
    AddWayNode(net, "WP_ONE", zVEC3(0.0f, 0.0f, 0.0f));
    AddWayNode(net, "WP_TWO", zVEC3(300.0f, 0.0f, 0.0f));
    AddWayNode(net, "WP_THREE", zVEC3(0.0f, 0.0f, 300.0f));
    ogameKeyCalls.InputLine = [](zCView*, int, const zTEXT&) { return zTEXT(boxAnswer); };
    if (chdir(dir.c_str()) != 0)
        abort();
    game->SaveGame("SAVE.TVX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    game->testMode = 1;
    const size_t presses = std::min<size_t>(size / 2, 64);
    boxAnswer.assign(reinterpret_cast<const char*>(data) + presses * 2, size - presses * 2);
    for (size_t i = 0; i < presses; i++) {
        const int key = data[2 * i] | ((data[2 * i + 1] & 1) << 8);
        const int modifiers = data[2 * i + 1] >> 1;
        for (int m = 0; m < 7; m++)
            WinKeyState[kModifierCodes[m]] = uint8_t((modifiers >> m) & 1);
        game->HandleEvent(key);
        if (!game->GetPlayer())
            break;
    }
    for (int code : kModifierCodes)
        WinKeyState[code] = 0;

    oCWorld* world = game->GetWorld();
    if (!world || !game->GetCameraVob())
        abort();
    zFuzzCheckVobTree(world);
    if (odebugKeys.watchedNpc && !InNpcList(odebugKeys.watchedNpc))
        abort();
    for (zCWayNode* node : {odebugKeys.wayPoint1, odebugKeys.wayPoint2})
        if (node && !world->GetWayNet()->IsInNet(node))
            abort();
    if (!game->GetPlayer() || world->CountVobs() > 3000 || world->GetWayNet()->GetNumWayNodes() > 300)
        game->LoadGame("SAVE.TVX");
    return 0;
}
