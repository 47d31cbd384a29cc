// ============================================================================
//  zAIManager_test.cpp - the queue of AI commands: ids, the three execution
//  modes, deletion by the next sweep, stopping a pass
// ============================================================================
#include "zAIManager.h"
#include "zFrameClock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs queued commands one pass at a time and compares the names that ran, in order. Pass() calls
// ProcessCommands, which calls back into ExecuteCommand; that notes the name and counts down the
// command's frames. A command that reports done is marked deleted but stays in the queue until the
// next pass sweeps it, so its id can still be found in between.
class zCNamedCommand : public zCAICommand {
public:
    zCNamedCommand(const char* n, int frames = 1, bool isOverlay = false) : name(n), framesLeft(frames)
    {
        overlay = isOverlay;
    }
    std::string     name;
    int             framesLeft;                                 // frames until it reports done
    bool            stops = false;                              // ends the pass it runs in
};

// Runs each command for its frames and writes down what ran.
class zCRecordingManager : public zCAIManager {
public:
    // The cast is unchecked, so queue nothing but zCNamedCommand here. The name is noted before
    // StopExec, so a stopping command still shows in its own pass.
    bool            ExecuteCommand(zCAICommand* command) override
    {
        auto* named = static_cast<zCNamedCommand*>(command);
        ran += named->name;
        if (named->stops)
            StopExec();
        // Counts down first: with 1 frame the first run already returns true, with 3 the third
        // does.
        return --named->framesLeft <= 0;
    }
    std::string     Pass()
    {
        ran.clear();
        ProcessCommands();
        return ran;
    }
    std::string     ran;
};

} // namespace

TEST(zAIManagerTest, IdsCountFromOneAtEitherEndAndThePrependedRunsFirst)
{
    zCRecordingManager m;
    EXPECT_EQ(m.AppendCommand(new zCNamedCommand("A")), 1);
    EXPECT_EQ(m.AppendCommand(new zCNamedCommand("B")), 2);
    EXPECT_EQ(m.PrependCommand(new zCNamedCommand("C")), 3);
    EXPECT_EQ(m.Pass(), "C");
    EXPECT_EQ(m.Pass(), "A");
}

TEST(zAIManagerTest, ModeTwoRunsTheFirstMainCommandAndEveryOverlay)
{
    zCRecordingManager m;
    // 99 frames keep the overlays alive through all the passes below.
    m.AppendCommand(new zCNamedCommand("A", 99, true));
    const int b = m.AppendCommand(new zCNamedCommand("B"));
    m.AppendCommand(new zCNamedCommand("C"));
    m.AppendCommand(new zCNamedCommand("D", 99, true));
    EXPECT_EQ(m.Pass(), "ABD");
    EXPECT_TRUE(m.HasCommand(b));                               // done, found until the next sweep
    EXPECT_TRUE(m.FindCommand(b)->IsDeleted());
    EXPECT_EQ(m.Pass(), "ACD");
    EXPECT_FALSE(m.HasCommand(b));
    EXPECT_FALSE(m.IsEmpty());
    m.Pass();                                                   // C swept: overlays only
    EXPECT_TRUE(m.IsEmpty());
    // The same two overlays remain; IsEmpty leaves them out in mode two but counts them in mode
    // zero.
    m.SetExecMode(0);
    EXPECT_FALSE(m.IsEmpty());
}

TEST(zAIManagerTest, ModeZeroRunsEveryCommandAndCountsItsTime)
{
    zframeClock.Reset();
    zframeClock.SetFrameTime(40.0f);
    zCRecordingManager m;
    m.SetExecMode(0);
    auto* a = new zCNamedCommand("A", 3);
    m.AppendCommand(a);
    m.AppendCommand(new zCNamedCommand("B", 3, true));
    EXPECT_EQ(m.Pass(), "AB");
    EXPECT_EQ(m.Pass(), "AB");
    // Two passes at a frame time of 40 add up to 80.
    EXPECT_FLOAT_EQ(a->timeRun, 80.0f);
    m.SetExecMode(1);
    // Both commands have one frame left, so B is missing because mode one passes over the overlay,
    // not because it is done.
    EXPECT_EQ(m.Pass(), "A");
    // The clock is shared, so the 40 set above must not reach later tests.
    zframeClock.Reset();
}

TEST(zAIManagerTest, StopExecEndsThePassAndDeleteAllWaitsForTheSweep)
{
    zCRecordingManager m;
    m.SetExecMode(0);
    auto* a = new zCNamedCommand("A", 5);
    a->stops = true;
    m.AppendCommand(a);
    m.AppendCommand(new zCNamedCommand("B", 5));
    EXPECT_EQ(m.Pass(), "A");
    a->stops = false;
    EXPECT_EQ(m.Pass(), "AB");
    m.DeleteAllCommands();
    EXPECT_EQ(m.GetNumCommands(), 2);
    // Both commands were only marked; this pass sweeps them before either could run again.
    EXPECT_EQ(m.Pass(), "");
    EXPECT_EQ(m.GetNumCommands(), 0);
    m.DeleteCommandById(42);                                    // no such command: nothing
}
