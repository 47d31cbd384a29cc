// ============================================================================
//  game_console_fuzz.cpp - the engine's and the game's console evaluators on
//  any line
//
//  Once per run a session is set up without screen or renderer on the level
//  and scripts of the session tests, with the console's world, parser and
//  the game's commands. Each input's first byte picks a command (every
//  engine command and every first and second word of the game's), the rest
//  is its tail; the line goes through the engine's evaluator and, when that
//  does not take it, the game's. Commands that write files under a name from
//  the line are left out (they write where the line says), and so is "camera
//  mode": the camera system's scripts are not part of this session. Afterwards the
//  session's player, when it has one, must be in its world, and its vob tree
//  consistent.
// ============================================================================
#include "zFuzzApp.h"
#include "zGameFuzz.h"
#include "zWorldFuzz.h"

#include "oGame.h"
#include "oGameConsole.h"
#include "oItem.h"
#include "oMission.h"
#include "oNpc.h"
#include "oPlayerInfo.h"
#include "oTestLevel.h"
#include "oVob.h"
#include "zAICamera.h"
#include "zConsole.h"
#include "zError.h"

#include <unistd.h>

namespace {

oCGame* game = nullptr;

const char* const kCommands[] = {
    "ZMARK", "ZWORLD STATUS", "ZWORLD ACTIVEVOBS", "ZWORLD VOBTREE", "ZWORLD VOBPROPS", "ZRMODE MAT",
    "ZRMODE FLAT", "ZRMODE WIRE", "ZTOGGLE LIGHTSTAT", "ZTOGGLE VOBBOX", "ZTOGGLE MODELSKELETON", "ZRNDSTAT",
    "ZLIST MAT", "ZLIST TEX", "ZLIST MESH", "ZLIST CLASSTREE", "ZMODEL PRINTTREE", "ZMOVECAMTOVOB",
    "ZSOUNDMAN DEBUG", "ZTRIGGER", "ZUNTRIGGER",
    "insert", "goto waypoint", "delete particlefx", "toggle", "toggle desktop", "toggle debug", "toggle spy",
    "toggle text", "toggle waynet", "toggle frame", "toggle screen", "toggle aniinfo", "toggle camera",
    "toggle turns", "toggle time", "start particlefx", "create particlefx", "edit particlefx", "edit combat",
    "edit species", "edit abilities", "edit focus", "edit throw", "camera autoswitch",
    "cheat god", "cheat full", "save position", "save game", "load position", "load dynqwf", "load game",
    "aigoto", "play ani", "play sound", "play faceani", "kill", "set time", "set throw", "set fthrow",
    "set fbbox", "set aniscale", "autocomplement", "witness attack", "witness aim", "witness steal",
    "witness", "parserd on", "parserd off", "parserd pcode", "parserd", "force aidetection", "force",
    "apply overlaymds", "apply randomani", "apply anifreq", "apply", "",
};
constexpr size_t kNumCommands = sizeof(kCommands) / sizeof(kCommands[0]);

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& dir = zFuzzScratchDir("gameconsolefuzz");
    game = zFuzzStartSession(dir);
    if (chdir(dir.c_str()) != 0)
        abort();
    zcon.SetWorld(game->GetWorld());
    zcon.SetParser(ogameParser);
    zcon.AddEvalFunc(EvalEngineCommand);
    RegisterConsoleCommands();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const zTEXT line = zTEXT(kCommands[data[0] % kNumCommands]) + " " +
                       zTEXT(reinterpret_cast<const char*>(data + 1), size - 1);
    zTEXT reply;
    if (!EvalEngineCommand(line, reply))
        ConsoleEvalFunc(line, reply);
    zLOG::minLevel = 1;                                             // "toggle spy" would silence the checks

    oCWorld* world = game->GetWorld();
    oCNpc* player = game->GetPlayer();
    if (!world || (player && player->homeWorld != world))
        abort();
    zFuzzCheckVobTree(world);
    return 0;
}
