// ============================================================================
//  picture_tga_fuzz.cpp - the .TGA reader on any bytes
//
//  Each input is written to a scratch file and loaded; a picture the reader
//  takes holds exactly width x height pixels of the screen format.
// ============================================================================
#include "zFuzzPicture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return zFuzzPictureSetUp("picturetgafuzz");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zFuzzPictureLoad("FUZZ.TGA", data, size);
}
