// ============================================================================
//  zConfigScript.cpp - the game's script parser and the config.d reader
// ============================================================================
#include "zConfigScript.h"

#include "zConfig.h"
#include "zParser.h"

namespace {

void CompileConfig(const zTEXT& fileName)
{
    zCScriptParser& parser = zGetGameParser();
    parser.Reset();
    // With both flags off, config.d is compiled from its text each time and leaves no cache file;
    // they go on again afterwards for the game's scripts.
    parser.EnableTreeSave(0);
    parser.EnableTreeLoad(0);
    parser.ParseFile(fileName);             // a missing or broken file is a fatal script error
    parser.EnableTreeSave(1);
    parser.EnableTreeLoad(1);
}

int LookUpKey(const zTEXT& key, zTEXT& text)
{
    const zCScriptParser& parser = zGetGameParser();
    const int index = parser.GetIndex(key);
    // The text is left untouched for an unknown key; whether that is fatal is up to the
    // configuration.
    if (index < 0)
        return 0;
    // Assigned to the caller's string, so the value outlasts the reset in ReleaseConfig.
    text = parser.GetStringElement(index, 0);
    return 1;
}

void ReleaseConfig()
{
    zGetGameParser().Reset();
}

void ChangeToEntry(int entry)
{
    zconfig.ChangeDir(entry);
}

} // namespace

zCScriptParser& zGetGameParser()
{
    static zCScriptParser parser(5000);
    return parser;
}

void zInstallConfigScript()
{
    zCConfig::scriptReader.compile = &CompileConfig;
    zCConfig::scriptReader.lookUp = &LookUpKey;
    zCConfig::scriptReader.release = &ReleaseConfig;
    zCScriptParser::changeDirHook = &ChangeToEntry;
}
