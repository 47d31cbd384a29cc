// ============================================================================
//  oNpcScriptKit.h - the game's shipped scripts in the NPC tests: a script
//  file as shipped, and a test world's parser set up with the game's classes
//  and built-ins before the tests' own scripts, and a music system that
//  records the jingles the scripts' deeds play
// ============================================================================
#pragma once

#include "oItem.h"
#include "oMob.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oSessionManagers.h"
#include "zMusic.h"
#include "zParser.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A script file of the game's, as it is shipped in data/scripts.
inline std::string oShippedScript(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses the game's own classes and then `scripts` (as `file`) into the
// kit's parser with the game's built-ins, C_NPC and C_ITEM laid over the
// engine's blocks, and makes it the game's parser; false on errors.
inline bool oParseWithBuiltins(oCNpcTestWorld& kit, const std::string& scripts, const char* file)
{
    zCScriptParser& parser = kit.parser;
    oScriptBound::ResetClassSizeChecks();
    parser.SetStopOnError(0);
    oDefineExternals(&parser, nullptr);
    if (parser.ParseText(oShippedScript("GAME/GAME_CLASSES.D"), "CLASSES.D") != 0 ||
        parser.ParseText(scripts, file) != 0 || parser.HasError())
        return false;
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
    parser.Link();
    ogameParser = &parser;
    return !parser.HasError();
}

// A recording music system: the jingles asked for.
class oCJingleRecorder : public zCMusicSys_Dummy {
public:
    int PlayJingleByScript(const zTEXT& id) override
    {
        jingles.push_back(std::string(id));
        return 0;
    }
    std::vector<std::string> jingles;
};
