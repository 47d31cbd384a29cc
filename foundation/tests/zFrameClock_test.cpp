// ============================================================================
//  zFrameClock_test.cpp - the frame clock, driven by a fake millisecond clock
// ============================================================================
#include "zFrameClock.h"

#include "zTime.h"

#include <gtest/gtest.h>

namespace {

// Drives the global frame clock from a millisecond counter that the tests move by hand, which
// makes each frame length exact. A test changes s_now, calls Tick or SetFrameTime, and then reads
// the fields of zframeClock. The fixture installs FakeClock and resets the clock before a test,
// then removes the source and resets again, because both are shared by the whole program.
uint32_t s_now = 0;
unsigned int FakeClock() { return s_now; }

class zCFrameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_now = 0;
        zSetMillisecondSource(&FakeClock);
        zframeClock.Reset();
    }
    void TearDown() override
    {
        zSetMillisecondSource(nullptr);
        zframeClock.Reset();
    }
};

} // namespace

TEST_F(zCFrameClockTest, StartsAsOneMillisecondFrame)
{
    EXPECT_EQ(zframeClock.lastTime, 0u);
    EXPECT_EQ(zframeClock.frameTime, 1u);
    EXPECT_EQ(zframeClock.frameTimeFloat, 1.0f);
    EXPECT_EQ(zframeClock.totalTimeFloat, 0.0f);
}

TEST_F(zCFrameClockTest, TickMeasuresFramesAndClampsLongOnes)
{
    s_now = 5000;                     // the first tick measures the time since start
    zframeClock.Tick();
    EXPECT_EQ(zframeClock.frameTime, 100u);
    EXPECT_EQ(zframeClock.lastTime, 5000u);

    s_now += 16;
    zframeClock.Tick();
    EXPECT_EQ(zframeClock.frameTime, 16u);
    EXPECT_EQ(zframeClock.frameTimeFloat, 16.0f);

    s_now += 250;
    zframeClock.Tick();
    EXPECT_EQ(zframeClock.frameTime, 100u);
    EXPECT_EQ(zframeClock.frameTimeFloat, 100.0f);
    // The total adds up the clamped frames: 100 + 16 + 100. The time cut off is lost, since
    // lastTime moves on to the real reading.
    EXPECT_EQ(zframeClock.totalTimeFloat, 216.0f);

    s_now += 100;                     // exactly the limit is kept
    zframeClock.Tick();
    EXPECT_EQ(zframeClock.frameTime, 100u);
    zframeClock.Tick();               // no time passed
    EXPECT_EQ(zframeClock.frameTime, 0u);
    EXPECT_EQ(zframeClock.totalTimeFloat, 316.0f);
}

TEST_F(zCFrameClockTest, TickIsRightAcrossTheClockWrap)
{
    // 16 ms before the wrap and 5 after it make 21. Unsigned subtraction yields this without a
    // special case.
    s_now = 0xFFFFFFF0u;
    zframeClock.Tick();
    s_now = 5;                        // wrapped past 2^32
    zframeClock.Tick();
    EXPECT_EQ(zframeClock.frameTime, 21u);
    EXPECT_EQ(zframeClock.lastTime, 5u);
}

TEST_F(zCFrameClockTest, FixedStepLeavesIntegerFrameTimeAlone)
{
    s_now = 1000;
    zframeClock.Tick();
    s_now += 16;
    zframeClock.Tick();
    float total = zframeClock.totalTimeFloat;

    // SetFrameTime adds the given 20 to the total, not the 40 that passed, but still moves
    // lastTime to the current reading, 1016 + 40.
    s_now += 40;
    zframeClock.SetFrameTime(20.0f);
    EXPECT_EQ(zframeClock.frameTime, 16u);
    EXPECT_EQ(zframeClock.frameTimeFloat, 20.0f);
    EXPECT_EQ(zframeClock.totalTimeFloat, total + 20.0f);
    EXPECT_EQ(zframeClock.lastTime, 1056u);

    zframeClock.SetFrameTime(250.0f); // not clamped
    EXPECT_EQ(zframeClock.frameTimeFloat, 250.0f);

    s_now += 30;                      // the next measured frame starts at the fixed step's reading
    zframeClock.Tick();
    EXPECT_EQ(zframeClock.frameTime, 30u);
}
