// ============================================================================
//  world_archive_fuzz.cpp - the world file reader on any bytes
//
//  The first byte picks the load mode (0..5, 5 merges a vob subtree); the
//  rest is the world file, BINARY or ASCII as its header says. The world
//  starts with a few vobs of its own so that the modes that keep or delete
//  vobs have something to work on. Afterwards the tree is walked, dumped and
//  the world deleted: whatever was read must be a consistent tree. A Fatal
//  report of the BSP block reader (a chunk of another version) returns here
//  (the block is then refused like any other damage).
// ============================================================================
#include "zWorldFuzz.h"

#include "zError.h"
#include "zVob.h"
#include "zWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("worldarcfuzz");
    zLOG::exitCallback = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zWorldFuzzWriteFile("FUZZ.TVX", data + 1, size - 1);

    zCVob* kept = nullptr;
    zCWorld* world = zWorldFuzzNewWorld(kept);

    const int mode = data[0] % 6;
    if (mode == zWLD_LOAD_MERGE)
        world->LoadVobSubtreeArchive("FUZZ.TVX", (data[0] & 0x80) ? kept : nullptr, data[0] >> 7);
    else
        world->LoadWorldArchive("FUZZ.TVX", mode);

    zWorldFuzzCheckAndDelete(world);
    return 0;
}
