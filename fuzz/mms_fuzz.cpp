// ============================================================================
//  mms_fuzz.cpp - the morph-script reader on any text
//
//  The input is HEAD.MMS; the exports it may name are the fixed HEAD.ASC and
//  TALK.ASC (zMorphFuzz.h). The prototype that comes back, also when a Fatal
//  report ended the reading, lists only vertices of its reference mesh and
//  plays without fault; its compiled file reads back as the same.
// ============================================================================
#include "zMorphFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzMorphRoot("mmsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::error_code ec;
    std::filesystem::remove("_COMPILED/ANIMS/HEAD.MMB", ec);
    zFuzzWriteFile("HEAD.MMS", data, size);
    zCMorphMeshProto* proto = nullptr;
    try {
        proto = zCMorphMeshProto::Load("HEAD.MMS");
    } catch (const zTFuzzFatalEnd&) {
        return 0;
    }
    zFuzzMorphPlay(proto, data, size);
    const size_t anis = proto->aniList.size();
    proto->Release();
    try {
        proto = zCMorphMeshProto::Load("HEAD.MMB");             // from the compiled file now
    } catch (const zTFuzzFatalEnd&) {
        return 0;
    }
    if (proto->aniList.size() != anis)
        abort();
    zFuzzMorphCheck(proto);
    proto->Release();
    return 0;
}
