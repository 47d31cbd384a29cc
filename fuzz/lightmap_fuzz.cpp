// ============================================================================
//  lightmap_fuzz.cpp - the lightmap binary on any bytes
//
//  A lightmap read back must save as exactly the bytes it was read from; a
//  refused one holds no texels. Sizes are checked before anything is
//  allocated, so no input makes the reader allocate more than one level.
// ============================================================================
#include "zTextureFuzz.h"
#include "zDisk_File.h"
#include "zRndGlide_Tex.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TextureFuzzInit("lightmapfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextureFuzzInput("LM.BIN", data, size);

    zCTex_RndGlide* lm = new zCTex_RndGlide;
    zFILE_FILE in("LM.BIN");
    if (in.Open() != 0)
        abort();
    const int taken = lm->LoadPortableBinary(in);
    const long used = in.Pos();
    in.Close();
    if (!taken) {
        if (lm->dataLoaded || lm->fileData.data)
            abort();
    } else {
        if (lm->fileData.memRequired > 256u * 256u * 2u)
            abort();
        zFILE_FILE out("LM.OUT");
        if (out.Create() != 0)
            abort();
        lm->SavePortableBinary(out);
        out.Close();
        std::ifstream saved("LM.OUT", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(saved)), {});
        if (used < 0 || bytes.size() != size_t(used) || memcmp(bytes.data(), data, bytes.size()) != 0)
            abort();                                    // not what was read
    }
    lm->Release();
    return 0;
}
