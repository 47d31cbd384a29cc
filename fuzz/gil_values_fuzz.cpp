// ============================================================================
//  gil_values_fuzz.cpp - guild values of any shape and any numbers
//
//  Each input makes a game script: a class of some number of int arrays of
//  some length (the right shape or a near one) and its instance GIL_VALUES
//  with values from the input, compiled, linked and made the game's scripts.
//  A character of a guild from the input (also outside the table) is bound,
//  which binds the block and applies the values; the fight slots of every
//  weapon mode then read their base ranges. The controller's limits must stay
//  numbers, and a class of another size must leave the block untouched.
//
//  Input: byte 0 the arrays (22 to 26), byte 1 the guilds (32 to 36), byte 2
//  the guild bound (signed), byte 3 the fight talents; then 4-byte values
//  given to the elements in order.
// ============================================================================
#include "zAniCtrlFuzz.h"

#include "oMission.h"
#include "zParser.h"
#include "zParser_Symbol.h"

#include <cstring>
#include <string>

namespace {

zCModel* s_model = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zAniCtrlFuzzInit("gilvaluesfuzz");
    s_model = zAniCtrlFuzzModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int arrays = 22 + data[0] % 5;
    const int guilds = 32 + data[1] % 5;
    const int guild = int8_t(data[2]);
    std::string text = "class C_FUZZ {\n";
    for (int a = 0; a < arrays; a++)
        text += " var int v" + std::to_string(a) + "[" + std::to_string(guilds) + "];\n";
    text += "};\ninstance GIL_VALUES (C_FUZZ) {\n";
    int element = 0;
    for (size_t at = 4; at + 4 <= size; at += 4, element++) {
        int32_t value;
        std::memcpy(&value, data + at, 4);
        const int a = (element / guilds) % arrays, g = element % guilds;
        text += " v" + std::to_string(a) + "[" + std::to_string(g) + "] = " + std::to_string(value) + ";\n";
    }
    text += "};\n";

    zCScriptParser parser;
    parser.EnableImageSave(0);
    parser.ParseText(text, "FUZZ.D");
    parser.Link();
    ogameParser = &parser;
    oCAniCtrl_Human::ResetStatics();

    oCFuzzNpc npc;
    npc.guild = guild;
    npc.trueGuild = guild;
    npc.fightTalents = data[3] << 12;
    npc.model = s_model;
    {
        oCAniCtrl_Human ctrl;
        ctrl.SetVob(&npc);
        for (int w = 0; w <= 9; w++) {
            npc.fightMode = w;
            ctrl.SelectFightAnis(w);
            ctrl.SetWalkMode(w % 6);
        }
        ctrl.CopyAnglesToDegrees();
        zAniCtrlFuzzCheck(ctrl);
        if (!std::isfinite(ctrl.floorSlopeMaxDeg) || !std::isfinite(ctrl.ledgeGroundMaxDeg))
            abort();
        // Only the exact shape binds.
        if (arrays * guilds * 4 != int(sizeof(oTGilValues)))
            for (int a = 0; a < oTGilValues::NUM_ARRAYS; a++)
                for (int g = 0; g < oTGilValues::NUM_GUILDS; g++)
                    if (oCAniCtrl_Human::gilValues.values[a][g] != 0)
                        abort();
    }
    ogameParser = nullptr;
    zCScriptSymbol::SetInstance(nullptr);
    return 0;
}
