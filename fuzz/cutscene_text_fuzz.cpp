// ============================================================================
//  cutscene_text_fuzz.cpp - a cutscene block read from any bytes
//
//  The player knows the game's thirteen command names. Cut lines, missing
//  braces or parentheses, unknown commands and types, huge numbers, keywords
//  in values and deep nesting must end in warnings or an invalid block. A
//  valid block written, read back and written again gives the same bytes;
//  then it is timed, played and cut down as a running cutscene would. The
//  bytes are also read as a running cutscene's saved state.
// ============================================================================
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "zAIManager.h"
#include "zCSBlock.h"
#include "zCSFuzzPlayer.h"
#include "zCSPlayerContext.h"
#include "zDisk_File.h"

#include <string>

namespace {

std::string WriteAndLoad(zCCSBlock& block, const char* name)
{
    zFILE_FILE out;
    if (out.Create(zTEXT(name)) != 0)
        abort();
    block.WriteText(out);
    out.Close();
    std::string bytes;
    if (FILE* f = fopen(name, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

void Read(zCCSBlock& block, const char* name)
{
    zFILE_FILE file;
    if (file.Open(zTEXT(name)) != 0)
        abort();
    block.ReadText(file);
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzScratchDir("cstextfuzz");
    zFuzzQuiet();
    static zCFuzzPlayer player;
    zcsplayer = &player;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("FUZZ.CS", data, size);
    {
        // The same bytes as a running cutscene's saved state.
        zCCSPlayerContext context;
        zFILE_FILE file;
        if (file.Open(zTEXT("FUZZ.CS")) == 0)
            context.ReadText(file);
    }
    zCCSBlock block;
    Read(block, "FUZZ.CS");
    if (!block.IsValid())
        return 0;

    std::string first = WriteAndLoad(block, "A.CS");
    zCCSBlock again;
    Read(again, "A.CS");
    if (!again.IsValid() || WriteAndLoad(again, "B.CS") != first)
        abort();

    zCAIManager m0, m1;
    zCCSManagers managers;
    managers.Append(&m0);
    managers.Append(&m1);
    again.Start(managers);
    again.Play(managers, 0.0f, again.GetDuration());
    again.IsFinished(managers);
    again.GetCommandText();
    again.HasRole(zTEXT("HERO"));
    while (again.GetNumChildren() > 0)
        again.RemoveChild(again.GetNumChildren() - 1);
    return 0;
}
