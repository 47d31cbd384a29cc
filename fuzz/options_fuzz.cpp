// ============================================================================
//  options_fuzz.cpp - the options file reader on any bytes
//
//  Each input is the options file "options.tvx"; inputs without an archive
//  header get an ASCII one in front, so the fuzzer spends its time on the
//  entries. The store loads it (a damaged file is reported, kept as
//  OPTIONS.BAK and replaced by defaults), is read through every getter and
//  saved again; the saved file must load back cleanly. No report may be
//  Fatal, nothing may be read past the data, and a huge option count must
//  not make the load run on.
// ============================================================================
#include "zFuzzScratch.h"
#include "zError.h"
#include "zFuzzQuiet.h"
#include "zoption.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

const char kAsciiHeader[] = "Tarvex Archive\nver 0\nASCII\nsaveGame 0\ndate 1.1.2000 0:0:0\nobjects 0        \nEND\n\n";

void WriteFile(const char* name, const std::string& bytes)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A Fatal report ends the run through the exit callback, not found by its
    // text (an option name may hold the word). Without a directory
    // configuration the file is taken from the working directory (the
    // reports about the undefined scripts directory are expected).
    zFuzzQuiet();

    zFuzzScratchDir("optionsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("Tarvex Archive\n", 0) != 0)
        bytes = kAsciiHeader + bytes;
    WriteFile("OPTIONS.TVX", bytes);

    zCOption store;
    store.Load(zOPTIONS_FILE_NAME);
    for (int i = 0; i < store.GetNumOptions(); ++i) {
        zCOptionValue* option = store.GetOption(i);
        zTEXT text;
        uint16_t word = 0;
        float number = 0.0f;
        int value = 0;
        option->GetString(text, "");
        option->GetWord(word, 0);
        option->GetFloat(number, 0.0f);
        option->GetInt(value, 0);
    }
    store.Save(zOPTIONS_FILE_NAME);

    zCOption again;
    again.Load(zOPTIONS_FILE_NAME);
    if (again.GetNumOptions() != store.GetNumOptions())
        abort();                                    // what was saved must read back whole
    return 0;
}
