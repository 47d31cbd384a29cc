// ============================================================================
//  game_params_fuzz.cpp - the game shell's command-line values and key
//  scripts on any bytes
//
//  Each input is a command line: the shell's switches are asked for, the
//  font target is made from the FONTCONVERT value (it must keep the name up
//  to the first dot, hold "fon" after it and never name its own picture),
//  the numeric values are read. The same bytes are then read as a key
//  script, whose events must name a pump from 1 on, a key of 0 to 255 and a
//  state. Nothing may be Fatal: the font mode's refusal is the shell's, not
//  the reader's, and is not asked here.
// ============================================================================
#include "oGameMain.h"
#include "oKeyScript.h"

#include "zConfig.h"
#include "zError.h"
#include "zFuzzQuiet.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "win.h"

// The shell's library reaches the framework: the record every framework
// program defines.
const WinApplicationInfo WinAppInfo = {
    "Skarbel Params Fuzz", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Params Fuzz", "1.0", 0,
    "Skarbel Params Fuzz", "skarbelfuzz", "skarbelfuzz.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zTEXT bytes(std::string(reinterpret_cast<const char*>(data), size));

    zCConfig config;
    config.SetCommandLine(bytes);
    for (const char* name : {"NOMENU", "MINSPEC", "ZCSREC", "ZNOSOUND", "ZNOMUSIC", "WINDOW", "TEXCONVERT",
                             "ENABLETASKSWITCH", "ZAUTOCONVERTDATA", "FONTCONVERT"})
        (void)config.HasParam(name);
    (void)config.GetParamValueInt("TIME");

    for (const zTEXT& picture : {config.GetParamValue("FONTCONVERT"), bytes}) {
        zTEXT font;
        if (!oFontTargetName(picture, font))
            continue;
        const size_t dot = picture.find('.');
        if (dot == zTEXT::npos || font == picture || font.compare(0, dot + 1, picture, 0, dot + 1) != 0 ||
            font.compare(dot + 1, 3, "fon") != 0 || font.size() < picture.size())
            abort();
    }

    for (const oTKeyScriptEvent& e : oParseKeyScript(bytes))
        if (e.pump < 1 || e.key < 0 || e.key > 255 || (e.down != 0 && e.down != 1))
            abort();
    return 0;
}
