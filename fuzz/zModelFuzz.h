// ============================================================================
//  zModelFuzz.h - the game root the model targets work in
//
//  A scratch root with the default directories (caches in _COMPILED/ANIMS),
//  the class lists the mesh caches need, and the generated model of the
//  visual tests (visual/tests/data/fig: FIG.ASC with five bones, a node mesh
//  and a soft skin with its weights; FIG_ANI0..2.ASC with their tracks).
// ============================================================================
#pragma once

#include "zConfig.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"
#include "zModelProto.h"
#include "zObject.h"
#include "z3d.h"

#include <filesystem>
#include <string>

struct zTFuzzFatalEnd {};

// Once per run: the root, the export, quiet reports whose Fatal ends a case.
inline void zFuzzModelRoot(const char* prefix)
{
    const std::string& root = zFuzzScratchDir(prefix);
    zFuzzQuiet();
    zLOG::exitCallback = [] { throw zTFuzzFatalEnd(); };
    std::filesystem::create_directories(root + "/_COMPILED/ANIMS");
    zconfig.InitDefault(root);
    static zCClassRegistration foundation{ zGetFoundationClassList() };
    static zCClassRegistration render{ zGetRenderClassList() };
    for (const auto& entry : std::filesystem::directory_iterator(SKARBEL_MODEL_FIXTURE_DIR))
        std::filesystem::copy_file(entry.path(), root + "/" + entry.path().filename().string());
}

// The caches of one case go before the next.
inline void zFuzzClearCaches()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("_COMPILED/ANIMS", ec))
        std::filesystem::remove(entry.path(), ec);
}
