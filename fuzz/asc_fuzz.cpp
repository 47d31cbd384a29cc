// ============================================================================
//  asc_fuzz.cpp - the ASC reader on any text, in both of its read modes
//
//  The input is written to a scratch .ASC file and read into a new prototype
//  as mesh and tree; when the first byte is odd, the same file is then read
//  again as an animation over the nodes the first read made. A Fatal report
//  is an outcome the reader may give for broken data: it ends the case (the
//  exit callback throws), and everything made up to then must still go with
//  the prototype, without a leak or a crash.
// ============================================================================
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"
#include "zMaterial.h"
#include "zModelProto.h"
#include "zObject.h"

#include <cstdint>
#include <cstdlib>

namespace {
struct zTFatalEnd {};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzScratchDir("ascfuzz");
    zFuzzQuiet();
    zLOG::exitCallback = [] { throw zTFatalEnd(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("FUZZ.ASC", data, size);
    const int materials = zCMaterial::GetNumMaterials();
    zCModelPrototype* proto = new zCModelPrototype;
    proto->modelProtoName = "FUZZ";
    try {
        zCModelAni* ani = nullptr;
        proto->Load3DSMAXAsc(ani, "FUZZ.ASC", "", 0, 0, 0, 1, 1, -1);
        if (size > 0 && (data[0] & 1)) {
            proto->Load3DSMAXAsc(ani, "FUZZ.ASC", "FUZZANI", 0, -1, 1, 0, 0, 25);   // the ani goes with the prototype
        }
    } catch (const zTFatalEnd&) {
    }
    proto->Release();
    if (zCMaterial::GetNumMaterials() != materials)
        abort();                                    // a material outlived its prototype
    return 0;
}
