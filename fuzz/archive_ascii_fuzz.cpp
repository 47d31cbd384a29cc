// ============================================================================
//  archive_ascii_fuzz.cpp - the ASCII archive reader on any bytes
//
//  Inputs without an archive header are read as the body of an ASCII
//  archive: entry lines, chunk header lines and "[]" ends come from the
//  fuzzer, so lookups by name wrap around chunks, skip nested chunks and
//  miss. Nothing may be read past the data, every search must end, and no
//  report may be Fatal.
// ============================================================================
#include "zArchiveFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zArchiveFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zArchiveFuzz::Run(data, size, "ASCII");
    return 0;
}
