// ============================================================================
//  savegame_fuzz.cpp - a running session's LoadGame on any bytes
//
//  Once per run a session is set up without screen or renderer: the game
//  scripts and the level of the session tests, the player on its start point,
//  the camera behind it, and the session's own savegame as the sample. Each
//  input is that savegame edited (or, with the top bit of its first byte, a
//  file of its own) and loaded into the running session. Afterwards the
//  session must have a player and a camera vob in its world with the
//  session's camera AI (at a finite place when the player is), and a
//  consistent vob tree; nothing may be Fatal.
// ============================================================================
#include "zFuzzApp.h"
#include "zGameFuzz.h"
#include "zWorldFuzz.h"

#include "oGame.h"
#include "oItem.h"
#include "oNpc.h"
#include "oPlayerInfo.h"
#include "oTestLevel.h"
#include "oVob.h"
#include "zAICamera.h"
#include "zError.h"

#include <cmath>

#include <unistd.h>

namespace {

oCGame* game = nullptr;
std::string sample;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& dir = zFuzzScratchDir("savegamefuzz");
    game = zFuzzStartSession(dir);
    if (chdir(dir.c_str()) != 0)
        abort();
    game->SaveGame("SAVE.TVX");
    sample = zWorldFuzzReadFile("SAVE.TVX");
    if (sample.empty())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes;
    if (!zWorldFuzzFileBytes(data, size, [](uint8_t) { return sample; }, bytes))
        return 0;
    zWorldFuzzWriteFile("FUZZ.TVX", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    game->LoadGame("FUZZ.TVX");

    oCWorld* world = game->GetWorld();
    oCNpc* player = game->GetPlayer();
    zCVob* cameraVob = game->GetCameraVob();
    if (!player || player->homeWorld != world || !cameraVob || cameraVob->homeWorld != world ||
        cameraVob->ai != game->GetCameraAI())
        abort();
    // A player that stands somewhere has its camera somewhere too.
    const auto finite = [](const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (finite(player->GetWorldPosition()) && !finite(cameraVob->GetWorldPosition()))
        abort();
    zFuzzCheckVobTree(world);
    return 0;
}
