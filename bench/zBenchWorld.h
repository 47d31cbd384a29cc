// ============================================================================
//  zBenchWorld.h - what the world benchmarks share
//
//  zCWorldBenchScope registers the class lists and runs the benchmark in a
//  scratch directory; zBenchPopulateWorld fills a world with named vobs (a
//  tenth of them children of the vob made before).
// ============================================================================
#pragma once

#include "zObject.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline double zBenchSeconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The class lists and a scratch directory, for one benchmark run.
class zCWorldBenchScope {
public:
    zCWorldBenchScope()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList())
    {
        char tmpl[] = "/tmp/skarbel-worldbench-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        before = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    ~zCWorldBenchScope()
    {
        std::filesystem::current_path(before);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

private:
    zCClassRegistration foundation;
    zCClassRegistration render;
    zCClassRegistration world;
    std::filesystem::path before;
    std::string root;
};

inline void zBenchPopulateWorld(zCWorld& world, int count)
{
    zCVob* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        zCVob* vob = new zCVob;
        vob->SetName("VOB_" + std::to_string(i));
        vob->trafo.SetTranslation(zVEC3(float(i % 1000), 0.0f, float(i / 1000)));
        if (i % 10 == 9 && parent)
            world.InsertVobUnderVob(vob, parent);
        else
            world.InsertVob(vob);
        parent = vob;
    }
}
