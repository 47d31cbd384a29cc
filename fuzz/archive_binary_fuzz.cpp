// ============================================================================
//  archive_binary_fuzz.cpp - the BINARY archive reader on any bytes
//
//  Inputs without an archive header are read as the body of a BINARY
//  archive: positional values, chunk sizes, object indices and class lists
//  all come from the fuzzer. Nothing may be read past the data, every read
//  must end, and no report may be Fatal.
// ============================================================================
#include "zArchiveFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zArchiveFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zArchiveFuzz::Run(data, size, "BINARY");
    return 0;
}
