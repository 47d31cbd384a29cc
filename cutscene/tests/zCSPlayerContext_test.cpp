// ============================================================================
//  zCSPlayerContext_test.cpp - running cutscenes: sharing, roles, blocks on
//  the frame clock, library lines outliving their entries
// ============================================================================
#include "zCSPlayerContext.h"
#include "zCSTestKit.h"
#include "zConfig.h"
#include "zFrameClock.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks how running cutscenes are shared, cast, timed and released, using scratch files and a
// frame clock set by hand. Most tests write a small cutscene or library file, call it through the
// player with named actors, then move the clock and step the context with DoFrame. Recorded calls
// and the actors' command queues show what reached whom. Each successful call through the player
// adds one count to the context, and the last Release removes it, so its pointer is dead from then
// on.
std::string Command(const char* name) { return "zCCSAtomicBlock (" + std::string(name) + ")\r\n{\r\n}\r\n"; }

std::string RoleBlock(const char* role, const char* command)
{
    return "zCCSBlock ()\r\n{\r\nRole (" + std::string(role) + ");\r\n" + Command(command) + "}\r\n";
}

// Members are destroyed in reverse order, so the managers outlive the actors that hold their
// addresses, and the scratch root goes last. The player installs itself as the global one when
// constructed, and the blocks ask that one for command names.
class CutsceneContext : public ::testing::Test {
protected:
    zCScratchRoot root{ "cs-context" };
    zCLogRecorder log;
    zCTestPlayer player;
    zCTestAIManager mA, mB, mC;
    zCActorVob a{ "A", &mA }, b{ "B", &mB }, c{ "C", &mC };
    std::vector<zTCSCall> calls;

    // Config and frame clock are globals, so each test sets them here and TearDown undoes them. A
    // clock left at 3000 ms would otherwise shift the start times of the next test.
    void            SetUp() override
    {
        zconfig.InitDefault(root.root);
        zframeClock.Reset();
    }
    void            TearDown() override
    {
        zconfig.Clear();
        zframeClock.Reset();
    }
    void            Put(const std::string& file, const std::string& text) const
    {
        std::ofstream(root.root + "/" + file, std::ios::binary) << text;
    }
    // Takes milliseconds, while contexts count in seconds: At(500.0f) leads to a start time of
    // 0.5.
    void            At(float ms) { zframeClock.totalTimeFloat = ms; }
    void            PutLibrary()
    {
        Put("MINILIB_GER.CSS", "zCCSBlock ()\r\n{\r\nRole (LINE);\r\n" + Command("AI_PLAYSND") + Command("T_WAVE") + "}\r\n");
    }
};

TEST_F(CutsceneContext, ActorsOnOneLibraryIndexShareOneContext)
{
    PutLibrary();
    zCCSPlayerContext* first = player.CallLibraryCutscene(0, &a);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->startTime, 0.0f);                                  // a library line starts at once
    EXPECT_EQ(player.CallLibraryCutscene(0, &b), first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->vobs.GetNumInArray(), 1);                          // the second actor is not added
    // Two calls made two counts. This Release leaves one, so the context stays with the player;
    // the next one ends it.
    first->Release();
    EXPECT_EQ(player.GetNumContexts(), 1);
    first->Release();
    EXPECT_EQ(player.GetNumContexts(), 0);
}

TEST_F(CutsceneContext, LibraryCallsReportBadIndexAndMissingVob)
{
    PutLibrary();
    // The library holds a single block, so 1 is the first index out of range.
    EXPECT_EQ(player.CallLibraryCutscene(1, &a), nullptr);
    EXPECT_TRUE(log.Contains("A: zCCSPlayerContext : reference not found"));
    EXPECT_EQ(player.CallLibraryCutscene(0, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("A: zCCSPlayer : Cutscene called without valid AIManager!"));
    EXPECT_EQ(player.GetNumContexts(), 0);
}

TEST_F(CutsceneContext, NamedCutsceneStartsWhenItsCastIsComplete)
{
    // The two role blocks sit in an inner block, and that inner block is the level at which roles
    // are matched to managers.
    Put("TWO.CS", "zCCSBlock ()\r\n{\r\nzCCSBlock ()\r\n{\r\n" + RoleBlock("A", "T_WAVE") + RoleBlock("B", "T_BOW")
                      + "}\r\n}\r\n");
    // B joins before A although A's block comes first, so the manager order checked below can only
    // come from the role names, not from the order of arrival.
    zCCSPlayerContext* ctx = player.CallCutscene("TWO.CS", &b);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->startTime, -1.0f);
    EXPECT_EQ(player.CallCutscene("TWO.CS", &c), ctx);                  // no role of it: not added, count up
    EXPECT_EQ(ctx->vobs.GetNumInArray(), 1);
    At(500.0f);
    EXPECT_EQ(player.CallCutscene("TWO.CS", &a), ctx);
    EXPECT_FLOAT_EQ(ctx->startTime, 0.5f);
    EXPECT_EQ(ctx->refCount, 3);
    ASSERT_EQ(ctx->managers.GetNumInArray(), 2);
    EXPECT_EQ(ctx->managers[0], &mA);                                   // bound by role: A's block is child 0
    EXPECT_EQ(ctx->managers[1], &mB);
    EXPECT_EQ(mA.clears, 1);
    EXPECT_EQ(player.CallCutscene("TWO.CS", nullptr), nullptr);         // an existing context stays
    EXPECT_EQ(player.GetNumContexts(), 1);
    // One Release for each of the three counted calls, including the one for C, which got no part.
    for (int i = 0; i < 3; ++i)
        ctx->Release();
    EXPECT_EQ(player.GetNumContexts(), 0);
}

TEST_F(CutsceneContext, MissingFileGivesAnEndedContextThatNeverStarts)
{
    zCCSPlayerContext* ctx = player.CallCutscene("NONE.CS", &a);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(log.Contains("A: zCCSPlayerContext : file not found (NONE.CS)"));
    EXPECT_EQ(ctx->startTime, -1.0f);
    EXPECT_EQ(ctx->IsFinished(static_cast<zCAIManager*>(nullptr)), 1);
    ctx->Release();
    log.Clear();
    EXPECT_EQ(player.CallCutscene("NONE.CS", nullptr), nullptr);        // made for nothing: gone again
    EXPECT_EQ(player.GetNumContexts(), 0);
}

TEST_F(CutsceneContext, BlocksFollowEachOtherOnTheFrameClock)
{
    zCCSPlayerContext ctx(nullptr, 4);
    // Both blocks pass to ctx through AppendChild, which takes ownership, so the test must not
    // delete them.
    auto* first = new zCCSRecordingBlock(&calls, "1");
    auto* second = new zCCSRecordingBlock(&calls, "2");
    first->finished = 0;
    second->finished = 0;
    ctx.AppendChild(first);
    ctx.AppendChild(second);
    ctx.DoFrame();                                                      // not started: nothing
    EXPECT_TRUE(calls.empty());

    ctx.AddVob(&a);
    ctx.StartCutscene();
    EXPECT_EQ(calls, (std::vector<zTCSCall>{ { "1 Start", &mA, 0, 0 } }));
    At(1000.0f);
    ctx.DoFrame();
    EXPECT_FLOAT_EQ(ctx.lastTime, 1.0f);

    // A waiting command makes the queue non-empty, so that IsEmpty below proves the change of
    // block cleared it.
    mA.AddCommand();
    first->finished = 1;
    At(2000.0f);
    calls.clear();
    ctx.DoFrame();
    EXPECT_EQ(calls, (std::vector<zTCSCall>{ { "1 Play", &mA, 1.0f, 2.0f }, { "2 Start", &mA, 0, 0 } }));
    EXPECT_TRUE(mA.IsEmpty());
    EXPECT_EQ(ctx.GetActualBlock(), 1);
    // Time restarts with each block: the second one counts from 2.0, and lastTime falls back to 0.
    EXPECT_FLOAT_EQ(ctx.startTime, 2.0f);
    EXPECT_EQ(ctx.lastTime, 0.0f);
    calls.clear();
    ctx.DoFrame();                                                      // same frame: nothing
    EXPECT_TRUE(calls.empty());

    second->finished = 1;
    const int clears = mA.clears;
    At(3000.0f);
    ctx.DoFrame();
    EXPECT_EQ(mA.clears, clears + 1);
    EXPECT_EQ(ctx.IsFinished(static_cast<zCAIManager*>(nullptr)), 1);
    EXPECT_EQ(ctx.PlayCutscene(0.0f, 9.0f), 0);
}

TEST_F(CutsceneContext, LibraryLinePlaysOnThroughLanguageChangeAndClear)
{
    PutLibrary();
    zCCSPlayerContext* ctx = player.CallLibraryCutscene(0, &a);
    ASSERT_NE(ctx, nullptr);
    zCCSBlockBase* line = ctx->GetChild(0);
    player.SetLanguage("ENG");
    // The library lets go of its entries while the context still plays one, so the line must be
    // held by the context as well.
    player.GetLibrary().Clear();
    EXPECT_EQ(ctx->GetChild(0), line);
    EXPECT_EQ(line->GetRoleName(), "LINE");                            // still alive (ASan would tell)
    for (int ms = 100; ms <= 2000; ms += 100) {
        At(float(ms));
        ctx->DoFrame();
    }
    EXPECT_EQ(ctx->IsFinished(static_cast<zCAIManager*>(nullptr)), 1);
    ctx->Release();                                                     // the last holder frees the line
}

TEST_F(CutsceneContext, TextFormRoundTripsAndJunkReadsZeros)
{
    zCCSPlayerContext ctx(nullptr, 12);
    ctx.refCount = 3;
    ctx.actualBlockIndex = 1;
    const std::string text = zCSWriteText(ctx);
    EXPECT_EQ(text, "zCCSPlayerContext ()\r\n{\r\nReference (12);\r\nRefCount (3);\r\nActualBlock (1);\r\n}\r\n");
    auto back = zCSReadText<zCCSPlayerContext>(text);
    EXPECT_EQ(back->reference, 12);
    EXPECT_EQ(back->refCount, 3);
    EXPECT_EQ(back->actualBlockIndex, 1);
    // The Reference (5) line stands after the closing brace, so a reference of 0 also shows that
    // reading stops there.
    auto junk = zCSReadText<zCCSPlayerContext>("Reference (x);\r\nRefCount\r\nActualBlock ((;\r\n}\r\nReference (5);\r\n");
    EXPECT_EQ(junk->reference, 0);
    EXPECT_EQ(junk->refCount, 0);
    EXPECT_EQ(junk->actualBlockIndex, 0);
}

} // namespace
