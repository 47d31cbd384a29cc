// ============================================================================
//  zWorldFuzz.h - the set-up the world's fuzz targets share
//
//  A scratch directory, the quiet reporter (a Fatal report aborts) and the
//  class lists of the engine, the render layer and the world in start-up
//  order, so that world files can create every vob class by name.
// ============================================================================
#pragma once

#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "zObject.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

inline void zWorldFuzzInit(const char* scratchPrefix)
{
    zFuzzScratchDir(scratchPrefix);
    zFuzzQuiet();
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
}

// The input as a scratch file of that name.
inline void zWorldFuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

// A world with a vob and its child, so that the load modes that keep or
// delete vobs have something to work on; `kept` is the parent vob.
inline zCWorld* zWorldFuzzNewWorld(zCVob*& kept)
{
    zCWorld* world = new zCWorld;
    kept = new zCVob;
    world->InsertVob(kept);
    world->InsertVobUnderVob(new zCVob, kept);
    return world;
}

// Whatever a reader made of the input must be a consistent tree: every node
// below the root holds a vob of this world that knows its node. Then the
// tree is dumped and the world deleted.
inline void zWorldFuzzCheckAndDelete(zCWorld* world)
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
    world->DumpVobTree();
    delete world;
}
