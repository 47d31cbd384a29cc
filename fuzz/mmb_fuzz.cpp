// ============================================================================
//  mmb_fuzz.cpp - the compiled morph-mesh reader on any bytes
//
//  The first byte turns the source check on (bit 0); the rest is HEAD.MMB.
//  A file that cannot be used is rebuilt from a fixed script over the fixed
//  exports (zMorphFuzz.h); whatever loads lists only vertices of its
//  reference mesh and plays without fault.
// ============================================================================
#include "zMorphFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzMorphRoot("mmbfuzz");
    std::ofstream("HEAD.MMS") << "MORPHMESH \"HEAD.MMS\" {\n\tMORPHREF (\"HEAD.ASC\")\n"
                                 "\tMORPHANI (\"T_TALK\" 1 0.1 -1 0.1 \"D\" \"TALK.ASC\" 0 2 SPD:25)\n"
                                 "\tMORPHANI (\"T_BLINK\" 1 0 0.2 0 \"S\" \"TALK.ASC\" 1 1)\n}\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zCMorphMeshProto::s_autoConvertData = data[0] & 1;
    zFuzzWriteFile("_COMPILED/ANIMS/HEAD.MMB", data + 1, size - 1);
    zCMorphMeshProto* proto = nullptr;
    try {
        proto = zCMorphMeshProto::Load("HEAD.MMB");
    } catch (const zTFuzzFatalEnd&) {
        return 0;
    }
    zFuzzMorphPlay(proto, data, size);
    proto->Release();
    return 0;
}
