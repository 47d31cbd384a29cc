// ============================================================================
//  oGame_World.cpp - the session's scripts, world loading and savegame
// ============================================================================
#include "oGame.h"

#include "oItem.h"
#include "oMission.h"
#include "oNpc.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"

#include "zAICamera.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zError.h"
#include "zParser.h"
#include "zSound.h"
#include "zVob.h"
#include "zoption.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

// The script classes address the fields of engine objects from where the
// script block starts: right after the zCVob part that NPCs, items and mobs
// share, so one offset serves all three.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int kScriptBlockOffset = int(offsetof(oCNpc, block));
static_assert(int(offsetof(oCItem, block)) == kScriptBlockOffset, "items keep their block where NPCs do");
static_assert(int(offsetof(oCMob, block)) == kScriptBlockOffset, "mobs keep their block where NPCs do");
#pragma GCC diagnostic pop

int ToInt(const zTEXT& text) { return std::atoi(text.c_str()); }

bool IsFinite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Three finite axes of length 1, at right angles, the heading not straight
// up or down: a rotation a character can stand in.
bool IsStandingRotation(const zMAT4& m)
{
    const zVEC3 axes[3] = {m.GetXAxis(), m.GetYAxis(), m.GetZAxis()};
    for (int i = 0; i < 3; ++i) {
        if (!IsFinite(axes[i]) || std::fabs(axes[i].Length() - 1.0f) > 0.01f)
            return false;
        if (std::fabs(axes[i] * axes[(i + 1) % 3]) > 0.01f)
            return false;
    }
    return std::fabs(axes[2].y) < 0.999f;
}

// A savegame's player whose rotation is none (numbers beyond any range, not
// numbers, nothing, a heading straight up) is reported and stood upright on
// its heading over the floor, else facing +z: the camera placed behind it
// was sent to infinity by such a rotation.
void StandUpright(oCNpc* player)
{
    const zMAT4& trafo = player->trafoOSToWS;
    if (IsStandingRotation(trafo))
        return;
    zLOG::Warn("U:GAM: (oCGame::LoadGame) the player's saved rotation is no rotation: the player stands upright");
    zVEC3 at = trafo.GetZAxis();
    at.y = 0.0f;
    const float length = IsFinite(at) ? at.Length() : 0.0f;
    at = length > 0.001f && std::isfinite(length) ? at * (1.0f / length) : zVEC3(0.0f, 0.0f, 1.0f);
    const zVEC3 up(0.0f, 1.0f, 0.0f);
    zMAT4 upright = zMAT4::MakeIdentity();
    upright.SetXAxis(up ^ at);
    upright.SetYAxis(up);
    upright.SetZAxis(at);
    upright.SetTranslation(trafo.GetTranslation());
    player->SetWorldTransform(upright);
}

} // namespace

// ---- Scripts ----------------------------------------------------------------------------------------------
void oCGame::DefineExternals(zCScriptParser* parser)
{
    oCGame* session = GetGame();
    oDefineExternals(parser, session ? session->worldClock : nullptr);
}

int oCGame::LoadScripts(const zTEXT& name)
{
    if (!ogameParser)
        ogameParser = new zCScriptParser(100);
    oCGame* session = GetGame();
    return ParseScriptSet(ogameParser, name, session ? session->worldClock : nullptr);
}

int oCGame::ParseScriptSet(zCScriptParser* parser, const zTEXT& name, oCWorldClock* clock, int caches)
{
    zTEXT upper = name;                                                         // 1
    upper.ToUpper();
    parser->Reset();                                                            // 2
    parser->EnableTreeSave(caches);
    parser->EnableTreeLoad(caches);
    // A script set that is missing or faulty is reported and the game goes
    // on with an empty one: the parser's errors must not end the program.
    parser->SetStopOnError(0);
    oDefineExternals(parser, clock);                                            // 3
    parser->Parse(upper);                                                       // 4
    const int parseError = parser->HasError();                                  // linking starts a new count
    parser->RelocateClassMembers("C_NPC", kScriptBlockOffset);                  // 5
    parser->RelocateClassMembers("C_ITEM", kScriptBlockOffset);
    parser->RelocateClassMembers("C_MOB", kScriptBlockOffset);
    parser->Link();                                                             // 6
    if (!parseError && !parser->HasError())                                     // 7
        return 1;
    zLOG::Warn("U:GAM: (oCGame::LoadScripts) the scripts \"" + upper + "\" have errors");
    return 0;
}

// ---- The game world ------------------------------------------------------------------------------------------
void oCGame::LoadGameWorld(const zTEXT& scriptsName, const zTEXT& worldName)
{
    zTEXT scripts = scriptsName;                                                // 1
    zTEXT worldFile = worldName;
    if (scripts.empty() && zoptions)
        zoptions->GetString("gameScripts", scripts, "");
    if (worldFile.empty() && zoptions)
        zoptions->GetString("gamePath", worldFile, "");
    zLOG::Info("U: Loading world: " + worldFile + " (" + scripts + ")");       // 2
    LoadScripts(scripts);                                                       // 3
    ShowLoadingProgress(loadingView);                                           // 4
    world->LoadWorld(worldFile, zWLD_LOAD_GAME_STARTUP);                        // 5
    ShowLoadingProgress(loadingView);                                           // 6

    if (zconfig.HasParam("COMPILE") && !world->compiled) {                      // 7
        const int bspMode = zconfig.HasParam("OUTDOOR") ? 1 : 0;
        world->CompileWorld(bspMode, ReadCompileValue(), 0, 0, nullptr);
        world->ComputeStaticVertexLight();
        const int noLightmaps[4] = {0, 0, 0, 0};
        world->ComputeStaticLighting(noLightmaps);
    }
    ShowLoadingProgress(loadingView);                                           // 8
    PrepareLoadedVobs(world->GetGlobalVobTree().GetFirstChild());               // 9

    if (zconfig.HasParam("TIME") && worldClock) {                               // 10
        const zTEXT time = zconfig.GetParamValue("TIME");
        const zTEXT delimiters = " :";
        const zTEXT skip = "\r\t ";
        worldClock->SetTime(0, ToInt(time.GetWord(1, delimiters, skip)), ToInt(time.GetWord(3, delimiters, skip)));
    }
}

float oCGame::ReadCompileValue()
{
    zTEXT value = "1.0";
    if (zoptions)
        zoptions->GetString("gameCompile", value, "1.0");
    return float(std::atof(value.c_str()));
}

void oCGame::PrepareLoadedVobs(zCVobTreeNode* node)
{
    for (; node; node = node->GetNextChild()) {
        if (zCVob* vob = node->GetVob()) {
            switch (int(vob->vobType)) {
            case zVOB_TYPE_LIGHT:
                vob->SetVisual(static_cast<zCVisual*>(nullptr));
                vob->showVisual = 1;
                break;
            case zVOB_TYPE_SOUND:
            case zVOB_TYPE_SPOT:
            case 5:                                             // no kind of its own any more
            case zVOB_TYPE_STARTPOINT:
                vob->showVisual = 0;
                vob->SetDynamicCollision(false);
                vob->SetStaticCollision(false);
                break;
            case zVOB_TYPE_WAYPOINT:
                vob->showVisual = 0;
                break;
            default:
                break;
            }
        }
        PrepareLoadedVobs(node->GetFirstChild());
    }
}

void oCGame::SaveWorld(const zTEXT& fileName, int saveMode, int saveFlag)
{
    if (world)
        world->SaveWorld(fileName, saveMode, saveFlag);
}

void oCGame::LoadWorld(const zTEXT& fileName, int loadMode)
{
    if (world)
        world->LoadWorld(fileName, loadMode);
}

// ---- The savegame ---------------------------------------------------------------------------------------------
void oCGame::SaveGame(const zTEXT& fileName)
{
    if (world)
        world->SaveWorldArchive(fileName, zWLD_SAVE_GAME_SAVED_DYN, 1, 0);
}

void oCGame::LoadGame(const zTEXT& fileName)
{
    if (!world)                                                                 // 1
        return;
    // A savegame of another level would put its vobs over the wrong level:
    // it is refused before anything of the running game is lost.
    zTEXT savedLevel;
    if (oCWorld::ReadSaveGameLevel(fileName, savedLevel) && savedLevel != world->levelName) {
        zLOG::Warn("U:GAM: (oCGame::LoadGame) savegame \"" + fileName + "\" was saved in the level \"" + savedLevel
                   + "\", not in \"" + world->levelName + "\": not loaded");
        return;
    }
    oCNpc::player = nullptr;                                                    // 2
    if (camera)                                                                 // the camera vob goes with the vobs
        camera->SetVob(nullptr);
    if (zsound)
        zsound->SetListener(nullptr);
    // F6 gives the camera vob an AI of its own: the session's is then ours to free.
    if (cameraVob && cameraAI && cameraVob->ai != cameraAI)
        delete cameraAI;
    cameraVob = nullptr;
    if (!world->LoadWorldArchive(fileName, zWLD_LOAD_GAME_SAVED_DYN))           // 3
        zLOG::Warn("U:GAM: (oCGame::LoadGame) savegame \"" + fileName + "\" could not be read completely");
    cameraAI = nullptr;                                                         // 4
    EnsurePlayer();
    if (oCNpc* player = GetPlayer())
        StandUpright(player);
    InitCamera();
    if (oCNpc* player = GetPlayer())                                            // 5
        player->SetAsPlayer();
    InitEnvironment();                                                          // 6
}

// The camera is placed behind the player: a savegame without one gets a new
// player as a new game does.
void oCGame::EnsurePlayer()
{
    if (GetPlayer())
        return;
    zLOG::Warn("U:GAM: (oCGame::LoadGame) the savegame holds no player: a new one is made");
    InitPlayer();
}
