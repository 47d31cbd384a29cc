// ============================================================================
//  mds_fuzz.cpp - the model script reader on any text
//
//  The input is the script FUZZ.MDS; the exports it names are served by the
//  one fixture, the generated model FIG (zModelFuzz.h), so the statements,
//  event blocks, references and the caches written from the exports are all
//  reached. The caches are removed before each case. A Fatal report ends the case; the
//  prototype and all it holds must still go without a leak or a crash.
// ============================================================================
#include "zModelFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzModelRoot("mdsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzClearCaches();
    zFuzzWriteFile("FUZZ.MDS", data, size);
    zCModelPrototype* proto = nullptr;
    try {
        proto = zCModelPrototype::Load("FUZZ.MDS");
        if (proto && proto->refCtr == 1) {
            zCModelPrototype* again = zCModelPrototype::Load("FUZZ.MDS");   // shared, not read again
            if (again != proto)
                abort();
            again->Release();
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    // A Fatal report inside Load leaves the new prototype at the list's head.
    while (zCModelPrototype::s_modelRoot)
        zCModelPrototype::s_modelRoot->Release();
    return 0;
}
