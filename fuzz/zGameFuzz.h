// ============================================================================
//  zGameFuzz.h - the game session the session targets share: the session
//  tests' level and scripts in a scratch folder, a session started on them,
//  and the check that a world's vob tree still hangs together
// ============================================================================
#pragma once

#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oGame.h"
#include "oItem.h"
#include "oNpc.h"
#include "oPlayerInfo.h"
#include "oTestLevel.h"
#include "oVob.h"
#include "zAICamera.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Every vob in the tree belongs to `world` and to the node that holds it;
// anything else aborts.
inline void zFuzzCheckVobTree(zCWorld* world)
{
    std::vector<zCVobTreeNode*> stack{&world->GetGlobalVobTree()};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild()) {
            zCVob* vob = child->GetVob();
            if (!vob || vob->homeWorld != world || vob->vobTreeNode != child || child->GetParent() != node)
                abort();
            stack.push_back(child);
        }
    }
}

// The shipped camera scripts beside the test scripts: a player set up again
// (a savegame read) puts the camera into its first mode, which reads them.
inline void zFuzzCopyCameraScripts(const std::string& dir)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(SKARBEL_DATA_DIR) / "scripts";
    std::error_code failed;
    fs::create_directories(fs::path(dir) / "CAMERA", failed);
    fs::copy_file(from / "camera.src", fs::path(dir) / "camera.src", fs::copy_options::overwrite_existing, failed);
    for (const char* file : { "CAMERA_CLASSES.D", "CAMERA_MODES.D" })
        fs::copy_file(from / "CAMERA" / file, fs::path(dir) / "CAMERA" / file, fs::copy_options::overwrite_existing,
                      failed);
    if (failed)
        abort();
}

// The classes registered, the test level and scripts written into the
// scratch folder `dir`, and a session whose player and camera stand in it.
inline oCGame* zFuzzStartSession(const std::string& dir)
{
    zFuzzQuiet();
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetCameraClassList());
    zCClassDef::RegisterList(zGetItemClassList());
    zCClassDef::RegisterList(zGetNpcClassList());
    oWriteTestScripts(dir);
    zFuzzCopyCameraScripts(dir);
    if (oWriteTestLevel("LEVEL.TVX") != 1)
        abort();
    oCGame* game = new oCGame;
    game->world = new oCWorld;
    game->gameInfo = new oCGameInfo;
    game->gameInfo->Init();
    game->SetupWorld();
    game->LoadGameWorld("TEST.SRC", "LEVEL.TVX");
    game->InitPlayer();
    game->InitCamera();
    game->InitEnvironment();
    return game;
}
