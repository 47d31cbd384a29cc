// ============================================================================
//  world_archive_fuzz.cpp - the world file reader on any bytes
//
//  The first byte picks the load mode (0..5, 5 merges a vob subtree); the
//  rest is the world file, BINARY or ASCII as its header says. The world
//  starts with a few vobs of its own so that the modes that keep or delete
//  vobs have something to work on. Afterwards the tree is walked, dumped and
//  the world deleted: whatever was read must be a consistent tree.
// ============================================================================
#include "zWorldFuzz.h"

#include "zVob.h"
#include "zWorld.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("worldarcfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zWorldFuzzWriteFile("FUZZ.TVX", data + 1, size - 1);

    zCWorld* world = new zCWorld;
    zCVob* kept = new zCVob;
    world->InsertVob(kept);
    world->InsertVobUnderVob(new zCVob, kept);

    const int mode = data[0] % 6;
    if (mode == zWLD_LOAD_MERGE)
        world->LoadVobSubtreeArchive("FUZZ.TVX", (data[0] & 0x80) ? kept : nullptr, data[0] >> 7);
    else
        world->LoadWorldArchive("FUZZ.TVX", mode);

    // Every node below the root holds a vob of this world that knows its node.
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
    return 0;
}
