// ============================================================================
//  texture_3df_fuzz.cpp - the renderer's .3DF readers and trailer on any bytes
//
//  Each input is written to a scratch file and read twice: through the bare
//  readers (header, tables and texels, trailer) and as a texture by
//  Load3df, whose failures are reported as Fatal (here they return). A read
//  never goes past the buffer the header sized; a refused file leaves the
//  texture without texels.
// ============================================================================
#include "zTextureFuzz.h"
#include "zDisk_File.h"
#include "zRndGlide_Tex.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TextureFuzzInit("texture3dffuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextureFuzzInput("FUZZ.3DF", data, size);

    {
        zFILE_FILE file("FUZZ.3DF");
        if (file.Open() != 0)
            abort();
        Glide3dfInfo info{};
        int version = 0;
        if (Read3dfHeader(file, info, version)) {
            if (info.memRequired > 256u * 256u * 2u * 4u / 3u + 2u)
                abort();                                // more than the largest chain
            std::vector<uint8_t> texels(info.memRequired);
            info.data = texels.data();
            zTRndGlide_3dfTrailer trailer;
            if (Read3dfData(file, info))
                Read3dfTrailer(file, trailer);
        }
        file.Close();
    }

    zCTex_RndGlide* tex = new zCTex_RndGlide;
    tex->Load3df("FUZZ.3DF");
    if (!tex->dataLoaded && tex->fileData.data)
        abort();                                        // a refused file kept texels
    if (tex->dataLoaded && (tex->width != tex->fileData.header.width || !tex->fileData.data))
        abort();
    tex->Release();
    return 0;
}
