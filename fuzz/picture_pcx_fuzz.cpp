// ============================================================================
//  picture_pcx_fuzz.cpp - the .PCX reader on any bytes
//
//  Each input is written to a scratch file and loaded; a picture the reader
//  takes holds exactly width x height pixels of the screen format.
// ============================================================================
#include "zFuzzPicture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return zFuzzPictureSetUp("picturepcxfuzz");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zFuzzPictureLoad("FUZZ.PCX", data, size);
}
