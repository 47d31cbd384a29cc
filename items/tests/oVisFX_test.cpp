// ============================================================================
//  oVisFX_test.cpp - the effect script set, binding and keys, the derived
//  values, invest levels, paths to default and vob targets, and the ease
// ============================================================================
#include "oVisFX.h"

#include "zFrameClock.h"
#include "zKeyframeSpline.h"
#include "zObject.h"
#include "zRandom.h"
#include "z3d.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// One byte per character with no terminator added, so a script written through it has exactly the
// text's length.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A file that cannot be opened gives an empty string and no report here; the failure first shows
// in the test that needs its contents.
std::string Shipped(const std::string& rel)
{
    // Binary mode keeps the line ends as stored; ClassOfAnotherSizeBindsNothing searches this text
    // for a pattern with "\n" in it.
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Members are built in the order written and destroyed in reverse, after TearDown: the class lists
// are registered before SetUp parses, and the parser is freed while they still exist.
class VisualFX : public ::testing::Test {
protected:
    zCScratchRoot       root{ "skarbel-vfx" };
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCClassRegistration world{ zGetWorldClassList() };
    zCClassRegistration effects{ zGetVisualFXClassList() };

    // The clock and the random generator are shared by the whole program, so both are put back
    // first; otherwise a test would depend on those run before it. Loading comes last because it
    // already starts the parser.
    void SetUp() override
    {
        zframeClock.Reset();
        zSRand(1);
        Load(Shipped("VISUALFX/VISUALFX_CLASSES.D"), Shipped("VISUALFX/VISUALFX.D"));
    }
    void TearDown() override { CFXVis_Base::FreeVisualFXParser(); }

    // Puts a source list and its two scripts in the scratch root, then starts the parser on them.
    // A test may call it again with changed text, on top of the load SetUp did.
    void Load(const std::string& classes, const std::string& instances)
    {
        // The class file is listed first, since the instances in the second are declared with its
        // classes.
        root.Put("visualfx.src", Bytes("VFXCLASSES.D\nVFX.D\n"));
        root.Put("VFXCLASSES.D", Bytes(classes));
        root.Put("VFX.D", Bytes(instances));
        CFXVis_Base::InitVisualFXParser();
    }

    // Copies the names in array order, so one comparison checks both which keys were found and
    // their order.
    static std::vector<std::string> KeyNames(const CFXVis_Base& fx)
    {
        std::vector<std::string> names;
        for (int i = 0; i < fx.keys.GetNumInArray(); i++)
            names.push_back(std::string(fx.keys[i]->name.c_str()));
        return names;
    }
};

}  // namespace

TEST_F(VisualFX, ShippedSetParsesWithoutReports)
{
    // Made after SetUp's own load, so that load's banner is not among the messages counted below.
    zCLogRecorder log;
    CFXVis_Base::InitVisualFXParser();                          // a second start resets, no banner
    EXPECT_EQ(log.Count("Visual FX Implementation"), 0);
    EXPECT_EQ(log.Count("Warn"), 0);
    EXPECT_EQ(log.Count("Fault"), 0);
    // Only a start after a full free prints the banner again, which makes the count exactly one.
    CFXVis_Base::FreeVisualFXParser();
    CFXVis_Base::InitVisualFXParser();
    EXPECT_EQ(log.Count("Info:  C: *** Visual FX Implementation v0.09b"), 1);
}

TEST_F(VisualFX, ParseStringsDerivesModesAndReactions)
{
    CFXVis_Base fx;
    fx.block.emTrjMode_S.Set("target line");
    fx.block.emActionCollDyn_S.Set("CREATEONCE COLLIDE");
    fx.block.emActionCollStat_S.Set("CREATEONCE COLLIDE");
    fx.block.emKeyMode_S.Set("pos");
    fx.block.emTrjLoopMode_S.Set("pingpong restart");
    fx.block.emVelocity_S.Set("1 2");
    fx.ParseStrings();
    // Two words, two bits: 6 is 4 + 2. The lower-case text matched as well.
    EXPECT_EQ(fx.trjFlags, 6);
    // The same words give 9 (8 + 1) for the dynamic reaction and 5 (4 + 1) for the static one, so
    // the two results cannot be exchanged.
    EXPECT_EQ(fx.collDyn, 9);
    EXPECT_EQ(fx.collStat, 5);
    EXPECT_EQ(fx.keyMode, zFXKEY_POS);
    EXPECT_EQ(fx.loopMode, zFXLOOP_RESTART);                    // RESTART before PINGPONG
    // A component with no number in the text becomes 0.
    EXPECT_EQ(fx.velocity, zVEC3(1, 2, 0));
    // Parsing also writes the text back in upper case.
    EXPECT_EQ(std::string(fx.block.emTrjMode_S.Get().c_str()), "TARGET LINE");

    // The same object is parsed again on purpose: what the first pass left behind shows which
    // results are kept and which are rebuilt. The trailing blank makes "time " no match, so POS
    // stays.
    fx.block.emKeyMode_S.Set("time ");                          // only exact words change the mode
    fx.block.emTrjMode_S.Set("random");
    fx.block.emActionCollDyn_S.Set("bounce create");
    fx.block.emVelocity_S.Set("nan inf 3");
    fx.ParseStrings();
    EXPECT_EQ(fx.keyMode, zFXKEY_POS);
    EXPECT_EQ(fx.trjFlags, zFXTRJ_RANDOM);                      // cleared, then ORed
    EXPECT_EQ(fx.collDyn, zFXCOLL_BOUNCE | zFXCOLL_CREATE);     // BOUNCE assigns
    // Words that are no finite number count as 0 but still use up their place, so the 3 lands in
    // z.
    EXPECT_EQ(fx.velocity, zVEC3(0, 0, 3));
}

TEST_F(VisualFX, SetByScriptBindsTheInstanceAndItsKeys)
{
    CFXVis_Base charge;
    charge.SetByScript("fx_ember_charge");
    EXPECT_EQ(std::string(charge.instanceName.c_str()), "FX_EMBER_CHARGE");
    EXPECT_EQ(std::string(charge.block.visName_S.Get().c_str()), "FX_EMBER.PFX");
    EXPECT_EQ(charge.trjFlags, zFXTRJ_FIXED);
    // Keys without an instance leave no gap: the array is packed, and FindKey gives the place in
    // it, hence 2 for INVEST_2 and -1 for OPEN. It takes only the part of the name after "_KEY_".
    EXPECT_EQ(KeyNames(charge), (std::vector<std::string>{ "FX_EMBER_CHARGE_KEY_CAST", "FX_EMBER_CHARGE_KEY_INVEST_1",
                                                          "FX_EMBER_CHARGE_KEY_INVEST_2",
                                                          "FX_EMBER_CHARGE_KEY_COLLIDE" }));
    EXPECT_EQ(charge.FindKey("INVEST_2"), 2);
    EXPECT_EQ(charge.FindKey("OPEN"), -1);

    CFXVis_Base path;
    path.SetByScript("FX_EMBER_PATH");
    EXPECT_EQ(KeyNames(path), (std::vector<std::string>{ "FX_EMBER_PATH_KEY_1", "FX_EMBER_PATH_KEY_2",
                                                        "FX_EMBER_PATH_KEY_COLLIDE" }));
}

TEST_F(VisualFX, UnknownInstanceIsFatalWithTheNameAsPassed)
{
    zCFatalCapture fatal;
    zCFatalLeaksIgnored leaks;
    CFXVis_Base fx;
    EXPECT_THROW(fx.SetByScript("fx_NoSuchThing"), zTFatalReport);
    // The report keeps the caller's spelling, while a successful bind stores the name in upper
    // case.
    EXPECT_NE(fatal.LastFatal().find("C:oSpellVis(CFXVis_Base::SetByScript):Unknown ID: fx_NoSuchThing"),
              std::string::npos);
}

// A class of another size than the engine's block binds nothing, reported once.
TEST_F(VisualFX, ClassOfAnotherSizeBindsNothing)
{
    std::string classes = Shipped("VISUALFX/VISUALFX_CLASSES.D");
    const std::string member = "    var int     emCheckCollision;\n};";
    const size_t at = classes.rfind(member);
    ASSERT_NE(at, std::string::npos);
    // The pattern ends in the two characters "};", so stepping back 2 puts the new member after
    // the last line and before the closing brace. The 316 bytes reported below include this int.
    classes.insert(at + member.size() - 2, "    var int     extra;\n");
    zCLogRecorder log;
    Load(classes, Shipped("VISUALFX/VISUALFX.D"));
    EXPECT_EQ(log.Count("C_PARTICLEFXEMITKEY has 316 bytes"), 1);
    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_CHARGE");
    EXPECT_EQ(fx.keys.GetNumInArray(), 0);
    EXPECT_EQ(fx.block.visName_S.Get().empty(), true);
    // Still one after SetByScript: the report comes from the load, and binding adds none.
    EXPECT_EQ(log.Count("the engine block"), 1);
}

TEST_F(VisualFX, InvestLevelStopsAtTwentyAndAppliesItsKey)
{
    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_CHARGE");
    fx.InvestNext();
    // Guards the index on the next line, as FindKey returns -1 for a missing key.
    ASSERT_GE(fx.FindKey("INVEST_1"), 0);
    EXPECT_EQ(fx.activeKey, fx.keys[fx.FindKey("INVEST_1")]);
    // With the call above this makes 25 steps, five past the limit. The level goes on counting
    // although the instance has invest keys for 1 and 2 only.
    for (int i = 0; i < 24; i++)
        fx.InvestNext();
    EXPECT_EQ(fx.investLevel, 20);
    fx.SetInvestLevel(99);
    EXPECT_EQ(fx.investLevel, 20);
}

TEST_F(VisualFX, SecondStopIsIgnored)
{
    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_GLOW");
    fx.Stop(0);
    EXPECT_EQ(fx.killRequested, 0);
    fx.Stop(1);
    EXPECT_EQ(fx.killRequested, 0);
}

TEST_F(VisualFX, SineEaseIsSlowAtBothEnds)
{
    // The value fits a half cosine: (1 - cos 45°) / 2 = 0.146, where a linear ease would give
    // 0.25.
    EXPECT_NEAR(CFXVis_Base::EaseSine(0.25f), 0.146f, 0.001f);  // 0.5 s of 2 s
    EXPECT_NEAR(CFXVis_Base::EaseSine(0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(CFXVis_Base::EaseSine(1.0f), 1.0f, 1e-5f);
}

// Paths in a world: the default target lies 500 ahead; a vob target 100 beyond it.
TEST_F(VisualFX, PathsToDefaultAndVobTargets)
{
    zCWorld level;
    zCVob* caster = new zCVob;
    caster->trafo = caster->trafoOSToWS = zMAT4::MakeTranslation(zVEC3(100, 50, 0));
    level.InsertVob(caster);
    zCVob* goal = new zCVob;
    goal->trafo = goal->trafoOSToWS = zMAT4::MakeTranslation(zVEC3(100, 50, 1000));
    level.InsertVob(goal);

    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_BOLT");
    fx.SetOrigin(caster);
    ASSERT_EQ(fx.trajectory.GetNumKeys(), 2);
    EXPECT_TRUE((fx.trajectory.GetKey(1).position - zVEC3(100, 50, 500)).Length() < 0.01f);
    EXPECT_FLOAT_EQ(fx.trajectory.length, 500.0f);

    fx.SetTarget(goal);
    // The goal stands at z 1000 and the path runs 100 past it, to 1100.
    EXPECT_TRUE((fx.trajectory.GetKey(1).position - zVEC3(100, 50, 1100)).Length() < 0.01f);

    CFXVis_Base line;                                           // TARGET + LINE: one key at the origin
    line.SetByScript("FX_EMBER_LINE");
    line.SetOrigin(caster);
    line.SetTarget(goal);
    EXPECT_EQ(line.trajectory.GetNumKeys(), 1);

    CFXVis_Base wander;                                         // a random path ends on the target
    wander.SetByScript("FX_EMBER_WANDER");
    wander.SetOrigin(caster);
    wander.SetTarget(goal);
    // The number of points between is left open; only the two ends are fixed, so only they are
    // checked.
    const int n = wander.trajectory.GetNumKeys();
    ASSERT_GE(n, 2);
    EXPECT_TRUE((wander.trajectory.GetKey(n - 1).position - zVEC3(100, 50, 1100)).Length() < 0.01f);
    EXPECT_TRUE((wander.trajectory.GetKey(0).position - zVEC3(100, 50, 0)).Length() < 0.01f);

    // A target gone from the world is forgotten: the path keeps its last point.
    level.TakeOutVob(goal);
    goal->Release();
    fx.CalcTrajectory();
    EXPECT_EQ(fx.GetTarget(), nullptr);
    // Without the vob the extra 100 is gone too: the end is the goal's last place, 1000, not 1100.
    EXPECT_TRUE((fx.trajectory.GetKey(1).position - zVEC3(100, 50, 1000)).Length() < 0.01f);
}

// Motion at 40 ms frames along a 1000-unit path: LINEAR at 500/s ends just
// after 2 s (not with stay-at-end), PINGPONG turns back, SINE is eased.
TEST_F(VisualFX, MotionAlongThePathByEaseAndLoop)
{
    zCWorld level;
    zCVob* caster = new zCVob;
    caster->trafo = caster->trafoOSToWS = zMAT4::MakeTranslation(zVEC3(0, 0, 0));
    level.InsertVob(caster);
    // At 40 ms, 25 frames make a second: z[24] is the place after 1 s, and 50 frames are 2 s.
    zframeClock.SetFrameTime(40.0f);

    // `vel` is read by the ease: units per second for LINEAR, the whole duration in seconds for
    // SINE.
    struct Case { const char* loop; int stay; int ease; float vel; };
    // Each run uses a fresh effect. It appends to `z`, so callers clear it between runs, and sets
    // `stoppedAt` to the first frame that requested the kill, or -1.
    auto run = [&](const Case& c, int frames, std::vector<float>& z, int& stoppedAt) {
        CFXVis_Base fx;
        fx.SetByScript("FX_EMBER_BOLT");
        fx.block.emTrjLoopMode_S.Set(c.loop);
        fx.block.emTrjStayAtEnd = c.stay;
        fx.block.emTrjEaseFunc_S.Set(c.ease == zFXEASE_SINE ? "SINE" : "LINEAR");
        fx.block.emTrjEaseVel = c.vel;
        // The texts set above take effect only here, where the modes are derived from them.
        fx.ParseStrings();
        fx.SetOrigin(caster);
        // A plain position is the end itself, with no 100 added as for a vob, so the path is 1000
        // long.
        fx.SetTargetPosition(zVEC3(0, 0, 1000));
        stoppedAt = -1;
        for (int f = 1; f <= frames; f++) {
            int del = 0;
            fx.DoAI(fx.GetVob(), del);
            z.push_back(fx.GetVob()->GetWorldPosition().z);
            if (fx.killRequested && stoppedAt < 0)
                stoppedAt = f;
        }
    };
    std::vector<float> z;
    int stoppedAt = 0;
    run({ "NONE", 0, zFXEASE_LINEAR, 500.0f }, 60, z, stoppedAt);
    EXPECT_TRUE(stoppedAt == 50 || stoppedAt == 51) << stoppedAt;  // 2 s and a float's width: past the end
    EXPECT_NEAR(z[24], 500.0f, 0.5f);                           // 1 s
    z.clear();
    run({ "NONE", 1, zFXEASE_LINEAR, 500.0f }, 60, z, stoppedAt);
    EXPECT_EQ(stoppedAt, -1);
    EXPECT_NEAR(z.back(), 1000.0f, 0.5f);
    z.clear();
    run({ "PINGPONG", 0, zFXEASE_LINEAR, 500.0f }, 75, z, stoppedAt);
    EXPECT_EQ(stoppedAt, -1);
    // 3 s at 500/s is 1500 units: 1000 out and 500 back. The tolerance of 25 covers one frame's
    // step of 20.
    EXPECT_NEAR(z[74], 500.0f, 25.0f);                          // on its way back at 3 s
    EXPECT_LT(z[74], z[60]);
    z.clear();
    run({ "NONE", 0, zFXEASE_SINE, 2.0f }, 60, z, stoppedAt);
    EXPECT_NEAR(z[11] / 1000.0f, CFXVis_Base::EaseSine(0.24f), 0.002f);   // 0.48 s of 2 s
    EXPECT_TRUE(stoppedAt == 50 || stoppedAt == 51) << stoppedAt;
    z.clear();
    run({ "NONE", 0, zFXEASE_SINE, 0.0f }, 3, z, stoppedAt);    // no duration: over in its first frame
    EXPECT_EQ(stoppedAt, 1);
}
