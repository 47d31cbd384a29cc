// ============================================================================
//  qwf_world_fuzz.cpp - the old text world reader on any bytes
//
//  The first byte picks the load mode (0..5); mode 5 reads the file's vob
//  hierarchy below a vob of the world, or into it when the byte's top bit is
//  set. The rest is the text world, binary BSP block included. The world
//  starts with a few vobs so that the modes that keep or delete vobs have
//  something to work on. Afterwards the tree must be consistent, and it is
//  dumped and deleted. A Fatal report of the BSP block reader returns here
//  (the block is then refused like any other damage).
// ============================================================================
#include "zWorldFuzz.h"

#include "zDisk_File.h"
#include "zError.h"
#include "zVob.h"
#include "zWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("qwffuzz");
    zLOG::exitCallback = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zWorldFuzzWriteFile("FUZZ.QWF", data + 1, size - 1);

    zCVob* kept = nullptr;
    zCWorld* world = zWorldFuzzNewWorld(kept);

    const int mode = data[0] % 6;
    if (mode == zWLD_LOAD_MERGE) {
        world->LoadVobHierarchyText("FUZZ.QWF", kept, data[0] >> 7);
    } else {
        zFILE_FILE file;
        if (file.Open(zTEXT("FUZZ.QWF")) != 0)
            abort();
        world->LoadWorldFile(file, mode);
        file.Close();
    }
    if (zCVob::ignoreVisuals != 0)
        abort();                                    // the visual switch was not restored

    zWorldFuzzCheckAndDelete(world);
    return 0;
}
