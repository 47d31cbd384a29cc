// ============================================================================
//  vob_text_fuzz.cpp - a vob's old text block on any bytes
//
//  The input is the block after its header line and outer brace, as a text
//  world hands it over. Any brace nesting, lines without parentheses and
//  unknown visual names must end in reports, never in a hang or a stop.
// ============================================================================
#include "zWorldFuzz.h"

#include "zDisk_File.h"
#include "zVob.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("vobtextfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zWorldFuzzWriteFile("FUZZ.TXT", data, size);

    zFILE_FILE file;
    if (file.Open(zTEXT("FUZZ.TXT")) != 0)
        abort();
    zCVob* vob = new zCVob;
    vob->ReadTextBlock(file, 0, size > 0 && (data[0] & 1), 0);
    file.Close();
    if (zCVob::ignoreVisuals != 0)
        abort();                                    // the visual switch was not restored
    (void)vob->GetPropertyText();
    delete vob;
    return 0;
}
