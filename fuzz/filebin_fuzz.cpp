// ============================================================================
//  filebin_fuzz.cpp - the chunked-file reader on any bytes
//
//  Each input is written to a scratch file and read back the way the cache
//  loaders do: chunk by chunk, some chunks read field by field (words,
//  dwords, floats, lines, source stamps), the others skipped. Nothing may be
//  read past the data and every loop must end.
// ============================================================================
#include "zFuzzScratch.h"
#include "zDisk.h"
#include "zError.h"
#include "zFileBin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzScratchDir("filebinfuzz");
    // No output at all: the reader's reports are expected here.
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("CACHE.BIN", data, size);

    zCFileBin bin;
    if (!bin.BinOpen("CACHE.BIN"))
        abort();
    int chunks = 0;
    while (bin.BinHasMoreChunks()) {
        if (++chunks > 100000)
            abort();                                // a reader's loop that does not end
        uint16_t id;
        bin.BinReadChunk(id);
        if (id == 0)
            break;
        switch (id % 5) {
        case 0: bin.BinSkipChunk(); break;
        case 1: bin.BinReadWord(); bin.BinReadDWord(); bin.BinReadFloat(); break;
        case 2: { zTEXT line; bin.BinReadString(line); break; }
        case 3: bin.BinReadCompareSrcFileStats(); break;
        case 4: { char buffer[300]; bin.BinRead(buffer, id % 300); bin.BinSkipChunk(); break; }
        }
    }
    bin.BinClose();
    return 0;
}
