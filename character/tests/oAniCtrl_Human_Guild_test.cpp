// ============================================================================
//  oAniCtrl_Human_Guild_test.cpp - the guild values of "GIL_VALUES" applied
//  at binding, and the game content's instance
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using H = oCAniCtrl_Human;

// A guild-values class of `arrays` arrays of `guilds` ints, and its instance
// with the given assignments ("wade[1] = 40;" ...).
std::string GilScript(const std::string& body, int arrays = 24, int guilds = 34)
{
    // The order is that of the array numbers: "wade" is array 1, "ground" 15, and "rstep",
    // "rthird" and "rfar" are 22 to 24. The default of 24 ends at "rfar"; the two extras are for
    // classes that are too large, and `arrays` must not exceed the names listed here.
    const char* names[] = { "wade", "chest", "force", "swim", "dive", "step", "low", "mid", "slide", "bounce",
                            "lean", "align", "heading", "horiz", "ground", "fist", "dagger", "blade", "unused",
                            "great", "axe", "rstep", "rthird", "rfar", "extra1", "extra2" };
    std::string text = "class C_TUNING {\n";
    for (int i = 0; i < arrays; i++)
        text += "    var int " + std::string(names[i]) + "[" + std::to_string(guilds) + "];\n";
    text += "};\ninstance GIL_VALUES (C_TUNING) {\n" + body + "};\n";
    return text;
}

class oCAniCtrlGuildTest : public oCAniCtrlTest {
protected:
    // Binds a fresh controller to a character of this guild; returns it.
    oCAniCtrl_Human& BindGuild(int guild)
    {
        // Both guild fields get the value, so a case does not depend on which of them the binding
        // reads.
        npc->guild = guild;
        npc->trueGuild = guild;
        if (!model)
            UseModel({ "S_RUN" });
        // A new controller carries nothing over from the last guild. The old one is gone after
        // this, so a reference returned by an earlier call must no longer be used.
        delete ctrl;
        ctrl = new oCAniCtrl_Human;
        ctrl->SetVob(npc);
        return *ctrl;
    }
    // What the movement AI's own binding gives for this model.
    zCAIPlayer Defaults()
    {
        // The base class binds without the guild table, which makes this copy the baseline for the
        // values a guild leaves alone.
        zCAIPlayer plain;
        plain.SetVob(npc);
        return plain;
    }
};

TEST_F(oCAniCtrlGuildTest, GuildsBelowSixteenFallBackToGuildOneOthersKeepTheSizeDefault)
{
    // Guild 5's zero counts as unset and takes guild 1's 40; guild 7 keeps its own 33 but borrows
    // the step of 44. chest[1] is unset too, so guilds below 16 end at the default swim depth.
    // Guild 20 gets its own 77 and borrows nothing.
    CompileGameScript(GilScript("wade[1] = 40; wade[5] = 0; wade[7] = 33; step[1] = 44; step[20] = 0;"
                                "chest[20] = 77; force[1] = 1000;"));
    UseModel({ "S_RUN" });
    const zCAIPlayer plain = Defaults();
    struct Case {
        int guild;
        float wade, step, chest, force;
    } cases[] = {
        { 5, 40, 44, plain.swimDepth, 1000 },
        { 7, 33, 44, plain.swimDepth, 1000 },
        { 0, 40, 44, plain.swimDepth, 1000 },
        { 15, 40, 44, plain.swimDepth, 1000 },
        { 16, plain.wadeDepth, plain.stepHeight, plain.swimDepth, plain.jumpUpForce },
        { 20, plain.wadeDepth, plain.stepHeight, 77, plain.jumpUpForce },
        { 33, plain.wadeDepth, plain.stepHeight, plain.swimDepth, plain.jumpUpForce },
    };
    for (const Case& c : cases) {
        const oCAniCtrl_Human& bound = BindGuild(c.guild);
        EXPECT_EQ(bound.wadeDepth, c.wade) << c.guild;
        EXPECT_EQ(bound.stepHeight, c.step) << c.guild;
        EXPECT_EQ(bound.swimDepth, c.chest) << c.guild;
        EXPECT_EQ(bound.jumpUpForce, c.force) << c.guild;
    }
}

TEST_F(oCAniCtrlGuildTest, ConversionsOfTimesAnglesAndSwitches)
{
    // Times go from seconds to milliseconds with their sign kept (-1000 becomes -1000000), angles
    // from degrees to radians (45 becomes 0.785398). The switches run opposite ways: lean 0 turns
    // banking on, align 0 turns ground alignment off.
    CompileGameScript(GilScript("swim[1] = -1000; dive[1] = 25; slide[1] = 45; bounce[1] = 400;"
                                "heading[1] = -30; horiz[1] = 90; ground[1] = 2147483647;"
                                "lean[1] = 0; align[1] = 0; lean[2] = 3; align[2] = -1; lean[20] = 0; align[20] = 0;"));
    oCAniCtrl_Human& one = BindGuild(1);
    EXPECT_EQ(one.swimTimeLimit, -1000000.0f);
    EXPECT_EQ(one.diveTimeLimit, 25000.0f);
    EXPECT_NEAR(one.floorSlopeMax, 0.785398f, 1e-6f);
    EXPECT_NEAR(one.bounceSlope, 400 * 0.017453292f, 1e-5f);
    EXPECT_NEAR(one.wallHeadingMax, -0.523599f, 1e-6f);
    // Near 3.7e7 neighbouring floats are 4 apart, hence the wide tolerance.
    EXPECT_NEAR(one.ledgeGroundMax, 2147483647.0f * 0.017453292f, 1e3f);
    EXPECT_TRUE(std::isfinite(one.ledgeGroundMax));
    EXPECT_EQ(one.bankEnabled, 1);
    EXPECT_FALSE(one.configBits & zAIPL_GROUND_ALIGN);
    // The degree fields are filled from the radians here, so this precedes their checks. 400 comes
    // back as 400, not wrapped to 40.
    one.CopyAnglesToDegrees();
    EXPECT_NEAR(one.floorSlopeMaxDeg, 45.0f, 1e-4f);
    EXPECT_NEAR(one.wallHorizMaxDeg, 90.0f, 1e-4f);
    EXPECT_NEAR(one.bounceSlopeDeg, 400.0f, 1e-3f);

    oCAniCtrl_Human& two = BindGuild(2);
    EXPECT_EQ(two.bankEnabled, 0);
    EXPECT_TRUE(two.configBits & zAIPL_GROUND_ALIGN);
    // Guild 20's zeros are written as they are: banking on, no ground alignment.
    oCAniCtrl_Human& twenty = BindGuild(20);
    EXPECT_EQ(twenty.bankEnabled, 1);
    EXPECT_FALSE(twenty.configBits & zAIPL_GROUND_ALIGN);
}

TEST_F(oCAniCtrlGuildTest, FightRangesInTheirOrderAndFromArrayFifteenWhenUnset)
{
    // The fallback to guild 1 comes before the one to array 15, so ground[3] is not used. Guild 21
    // has its own step of 5 and takes 7 for the other two; guild 25 has neither and ends at 0.
    CompileGameScript(GilScript("rstep[1] = 45; rthird[1] = 80; rfar[1] = 400; ground[1] = 30;"
                                "ground[20] = 12; rstep[21] = 5; ground[21] = 7; ground[3] = 9;"));
    struct Case {
        int guild;
        std::vector<int> ranges;                                // step, far, third
    } cases[] = {
        { 1, { 45, 400, 80 } },
        { 3, { 45, 400, 80 } },                                 // guild 1's, not array 15's
        { 20, { 12, 12, 12 } },
        { 21, { 5, 7, 7 } },
        { 25, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        BindGuild(c.guild);
        // The ranges arrive as step, far, third, while the arrays run step, third, far, so guild
        // 1's 80 and 400 change places.
        EXPECT_EQ(npc->ranges, c.ranges) << c.guild;
    }
}

TEST_F(oCAniCtrlGuildTest, WithoutTheInstanceEverythingIsZeroUntilItIsFound)
{
    UseModel({ "S_RUN" });
    const zCAIPlayer plain = Defaults();
    oCAniCtrl_Human& first = BindGuild(3);
    EXPECT_EQ(H::gilValuesIndex, -1);
    EXPECT_EQ(first.wadeDepth, plain.wadeDepth);
    EXPECT_EQ(first.bankEnabled, 1);
    EXPECT_EQ(npc->ranges, std::vector<int>({ 0, 0, 0 }));

    CompileGameScript("class C_OTHER { var int a; };");
    // -1 stands for "not found" and lets the next binding search the script just compiled.
    H::gilValuesIndex = -1;
    BindGuild(3);
    EXPECT_EQ(H::gilValuesIndex, -1);

    CompileGameScript(GilScript("wade[1] = 61;"));
    // No reset is needed before this: an index still at -1 is looked up again at binding. Guild 3
    // has no wade of its own and takes guild 1's 61.
    EXPECT_EQ(BindGuild(3).wadeDepth, 61.0f);
    EXPECT_GE(H::gilValuesIndex, 0);
}

TEST_F(oCAniCtrlGuildTest, AClassOfAnotherSizeIsRefusedAndTheBlockStaysZero)
{
    // 24 arrays of 34 four-byte ints make 3264 bytes. Each case is off by one in one dimension:
    // 3400, 3360, 3128 and 3168 bytes.
    struct Case {
        int arrays, guilds;
    } cases[] = { { 25, 34 }, { 24, 35 }, { 23, 34 }, { 24, 33 } };
    for (const Case& c : cases) {
        // An index found in the previous case would suppress the lookup, and with it the warning
        // counted below.
        H::ResetStatics();
        log.Clear();
        CompileGameScript(GilScript("wade[1] = 61;", c.arrays, c.guilds));
        oCAniCtrl_Human& bound = BindGuild(1);
        EXPECT_EQ(log.Count("U:ANI:GIL_VALUES: its class is not 3264 bytes"), 1) << c.arrays << " " << c.guilds;
        EXPECT_NE(bound.wadeDepth, 61.0f);
        for (int a = 0; a < oTGilValues::NUM_ARRAYS; a++)
            for (int g = 0; g < oTGilValues::NUM_GUILDS; g++)
                ASSERT_EQ(H::gilValues.values[a][g], 0);
        // Found once: not looked up or reported again.
        BindGuild(1);
        EXPECT_EQ(log.Count("U:ANI:GIL_VALUES"), 1);
    }
}

TEST_F(oCAniCtrlGuildTest, AGuildOutsideTheTableReadsNoEntry)
{
    // Guild 1 has values here so that a borrowed entry would show: -1 is below 16, yet must not
    // end up with a wade of 61. 34 is the first guild past the table's end.
    CompileGameScript(GilScript("wade[1] = 61; rstep[1] = 5; lean[1] = 1; align[1] = 1;"));
    UseModel({ "S_RUN" });
    const zCAIPlayer plain = Defaults();
    for (int guild : { -1, 34, 1000 }) {
        log.Clear();
        oCAniCtrl_Human& bound = BindGuild(guild);
        EXPECT_EQ(log.Count("U:ANI:ApplyGuildValues: guild " + std::to_string(guild) + " has no guild values"), 1);
        EXPECT_EQ(bound.wadeDepth, plain.wadeDepth);
        EXPECT_EQ(bound.bankEnabled, 1);
        EXPECT_EQ(npc->ranges, std::vector<int>({ 0, 0, 0 }));
    }
}

TEST_F(oCAniCtrlGuildTest, TheGameContentBindsGuildOneInFullAndRangesForEveryGuild)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/GAME/GUILD_VALUES.D");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    CompileGameScript(text.str());
    BindGuild(1);
    // Arrays count from 1 here but from 0 in the table. 11 and 12 are the switches, where zero is
    // a setting of its own, and 19 is "unused".
    for (int a = 1; a <= 24; a++)
        if (a != 11 && a != 12 && a != 19) {
            EXPECT_NE(H::gilValues.values[a - 1][1], 0) << a;
        }
    for (int g = 0; g < 34; g++)
        for (int a : { 22, 23, 24 })
            EXPECT_GT(H::gilValues.values[a - 1][g], 0) << g << " " << a;
    // At least one guild from 16 up must leave wade at zero, so that the content really exercises
    // the rule of keeping the default.
    bool partlyZero = false;
    for (int g = 16; g < 34; g++)
        partlyZero = partlyZero || H::gilValues.values[0][g] == 0;
    EXPECT_TRUE(partlyZero);
    // A class of the wrong size would be logged under this name, so this also checks the content's
    // own class.
    EXPECT_EQ(log.Count("GIL_VALUES"), 0);
}

} // namespace
