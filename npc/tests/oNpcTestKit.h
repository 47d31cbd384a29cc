// ============================================================================
//  oNpcTestKit.h - what the NPC tests, the NPC fuzz targets and the NPC
//  benchmark share: the engine's C_NPC class as scripts declare it, and a
//  game parser with a game world that tests and targets set up and tear down
// ============================================================================
#pragma once

#include "oMission.h"
#include "oNpc.h"
#include "oWorld.h"
#include "zParser.h"

#include <string>

// The class C_NPC of 664 bytes, member for member as the engine's block.
inline const char* oNpcClassScript()
{
    return "class C_NPC {\n"
           "  var int id; var string name[5]; var string slot; var int memoryFlag; var int attribute[18];\n"
           "  var int guild; var int level; var int exp; var int npcType; var int mission[15];\n"
           "  var int talents; var int fightTalents; var int fightTactic; var int aivar[20];\n"
           "  var int fightMode; var int voice; var int voicePitch;\n"
           "  var func dailyRoutine; var func percReactToDamage; var func percAssessEnemy; var func percWitnessMurder;\n"
           "  var func percAssessThreat; var func percRemoveWeapon; var func percWitnessAttack;\n"
           "  var func percCatchThief; var func percWitnessTheft; var func percObserveIntruder; var func percTalk;\n"
           "  var func talkFirst; var func talkRepeat; var func percAssessItem; var func percAssessMob;\n"
           "  var int spare0[2]; var func tellNews; var int spare1[3]; var int senses; var int sensesRange;\n"
           "  var int scriptVars[50]; var string scriptWp;\n"
           "};\n"
           "instance SELF(C_NPC);\n"
           "class C_ITEM { var int itemId; var string name; };\n";
}

// A session's world and a game parser: ogameSessionLink and ogameParser
// point at them while the kit lives, and the NPC statics start empty.
class oCNpcTestWorld : public oCGameSessionLink {
public:
    oCNpcTestWorld() : previousLink(ogameSessionLink), previousParser(ogameParser)
    {
        ogameSessionLink = this;
        oCNpc::ResetStatics();
        ResetFocusModes();
    }
    ~oCNpcTestWorld() override
    {
        oCNpc::ResetStatics();
        ResetFocusModes();
        ogameSessionLink = previousLink;
        ogameParser = previousParser;
    }

    // Parses C_NPC and `scripts` into the kit's parser and makes it the
    // game's; false when the scripts have errors.
    bool Parse(const std::string& scripts, bool withClass = true)
    {
        parser.SetStopOnError(0);
        const std::string text = (withClass ? std::string(oNpcClassScript()) : std::string()) + scripts;
        if (parser.ParseText(text.c_str(), "NPC.D") != 0 || parser.HasError())
            return false;
        parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
        parser.Link();
        ogameParser = &parser;
        return !parser.HasError();
    }

    int GetInt(const char* name) const
    {
        int value = 0;
        if (const zCScriptSymbol* symbol = parser.GetSymbolByName(name))
            symbol->GetValue(value);
        return value;
    }

    oCWorld*        GetWorld() override { return &world; }
    zCAICamera*     GetCameraAI() override { return cameraAI; }

    oCWorld         world;
    zCScriptParser  parser;
    zCAICamera*     cameraAI = nullptr;

private:
    oCGameSessionLink* previousLink;
    zCScriptParser* previousParser;
};
