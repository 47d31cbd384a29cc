// ============================================================================
//  oWorldClock_test.cpp
// ============================================================================
#include "oWorldClock.h"

#include <gtest/gtest.h>

#include <climits>

#include "zFrameClock.h"
#include "zTestSupport.h"

// Drives game clocks by hand, through `SetTime` and `AdvanceBy`, and checks the time of day they
// report, the hour-change flag, time ranges and the sky value. The integer constants checked first
// explain many later numbers: 8000000 / 24 truncates to 333333, then / 60 to 5555, then / 60 to
// 92. Sixty minutes therefore make 333300 ms, 33 short of an hour. Tests build their own clocks;
// only the test of `Advance` touches the global frame clock.
TEST(oWorldClock, ConstantsByIntegerDivision)
{
    EXPECT_EQ(oCWorldClock::msPerDay, 8000000);
    EXPECT_EQ(oCWorldClock::msPerHour, 333333);
    EXPECT_EQ(oCWorldClock::msPerMinute, 5555);
    EXPECT_EQ(oCWorldClock::msPerSecond, 92);
}

TEST(oWorldClock, AdvanceTakesFrameTimesUpTo100000)
{
    // A frame time outside 0 to 100000 is dropped whole, not clamped: 100001 adds nothing.
    struct { int ms; int added; } cases[] = { {100000, 100000}, {100001, 0}, {-1, 0}, {0, 0}, {17, 17} };
    for (auto c : cases) {
        oCWorldClock clock;
        clock.AdvanceBy(c.ms);
        EXPECT_EQ(clock.frameTime, c.added) << c.ms;
        EXPECT_EQ(clock.elapsed, c.added) << c.ms;
        EXPECT_EQ(clock.timeInHour, c.added) << c.ms;
    }
}

TEST(oWorldClock, AdvanceTruncatesTheFrameClocksTime)
{
    zframeClock.Reset();
    zframeClock.SetFrameTime(16.9f);
    oCWorldClock clock;
    clock.Advance();
    EXPECT_EQ(clock.GetFrameTime(), 16);
    // The frame clock is global, so the 16.9 ms set here must not reach later tests.
    zframeClock.Reset();
}

TEST(oWorldClock, MidnightStartsTheNextDayOnce)
{
    oCWorldClock clock;
    clock.SetTime(0, 23, 59);
    // 59 minutes are 59 * 5555 = 327745 ms; 10000 more make 337745, which is 4412 ms past the hour
    // and so still minute 0.
    clock.AdvanceBy(10000);
    EXPECT_EQ(clock.day, 1);
    EXPECT_EQ(clock.hour, 0);
    EXPECT_EQ(clock.hourChanged, 1);
    int h = -1, m = -1;
    clock.GetTime(h, m);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(clock.minute, 0);
    EXPECT_EQ(clock.GetTotalMinutes(), 1440);
    // The flag holds for a single advance: the next one that crosses no hour clears it.
    clock.AdvanceBy(10);
    EXPECT_EQ(clock.hourChanged, 0);
}

TEST(oWorldClock, OneHourAtMostPerAdvance)
{
    oCWorldClock clock;
    clock.AdvanceBy(100000);
    // The first 300000 ms stay below an hour's 333333; the fourth step crosses it, and the 66667
    // ms left over are carried into the new hour. The largest accepted step is shorter than an
    // hour, so one step cannot cross two.
    for (int i = 0; i < 3; i++)
        clock.AdvanceBy(100000);
    EXPECT_EQ(clock.hour, 1);
    EXPECT_EQ(clock.timeInHour, 400000 - 333333);
    EXPECT_EQ(clock.elapsed, 400000);
}

TEST(oWorldClock, TheHoursLast33MsReadMinute59)
{
    oCWorldClock clock;
    clock.SetTime(0, 10, 0);
    // 333300 / 5555 is exactly 60, which must be held at 59; 333332 is the last millisecond before
    // the hour turns.
    for (int t : {333300, 333332}) {
        // Set 10 ms early so that the value under test is reached through `AdvanceBy`, which also
        // brings `minute` up to date.
        clock.timeInHour = t - 10;
        clock.AdvanceBy(10);
        int h = 0, m = 0;
        clock.GetTime(h, m);
        EXPECT_EQ(m, 59) << t;
        EXPECT_EQ(clock.minute, 59) << t;
        EXPECT_EQ(clock.GetTimeString(), zTEXT("10 : 59"));
        EXPECT_TRUE(clock.IsTimeBetween(10, 59, 10, 59));
        EXPECT_EQ(clock.GetTotalMinutes(), 10 * 60 + 59);
    }
}

TEST(oWorldClock, IsTimeBetweenIncludesEndsAndRunsOverMidnight)
{
    // A start later than the end means the range runs over midnight. Equal ends mean that one
    // minute, not a whole day. The INT_MIN and INT_MAX rows need the comparison to survive hours
    // that would overflow an int when multiplied by 60.
    struct { int h1, m1, h2, m2, hour, minute; bool in; } cases[] = {
        {22, 0, 4, 0, 23, 30, true},  {22, 0, 4, 0, 3, 0, true},   {22, 0, 4, 0, 12, 0, false},
        {22, 0, 4, 0, 22, 0, true},   {22, 0, 4, 0, 4, 0, true},   {22, 0, 4, 0, 4, 1, false},
        {10, 0, 10, 0, 10, 0, true},  {10, 0, 10, 0, 10, 1, false}, {10, 0, 10, 0, 9, 59, false},
        {INT_MIN, 0, INT_MAX, 59, 12, 0, true}, {INT_MAX, 0, 0, INT_MIN, 12, 0, false},
    };
    for (auto c : cases) {
        oCWorldClock clock;
        clock.SetTime(0, c.hour, c.minute);
        EXPECT_EQ(clock.IsTimeBetween(c.h1, c.m1, c.h2, c.m2), c.in) << c.hour << ":" << c.minute;
    }
}

TEST(oWorldClock, IsDayFrom0630To1830)
{
    // Both limits count as day; one minute outside either is night.
    struct { int hour, minute; bool day; } cases[] = {
        {6, 29, false}, {6, 30, true}, {12, 0, true}, {18, 30, true}, {18, 31, false}, {0, 0, false},
    };
    for (auto c : cases) {
        oCWorldClock clock;
        clock.SetTime(3, c.hour, c.minute);
        EXPECT_EQ(clock.IsDay(), c.day) << c.hour << ":" << c.minute;
    }
}

TEST(oWorldClock, AddTimeTruncatesAndWrapsOnlyPastTheDay)
{
    // 22:50 plus 3:20 gives 70 minutes, so 10 with one hour carried, and 26 hours wrap to 2.
    // Nothing is borrowed for negative results: 10:10 less 20 minutes stays at hour 10, minute
    // -10.
    struct { int hour, minute, addH, addM, outH, outM; } cases[] = {
        {22, 50, 3, 20, 2, 10}, {10, 10, 0, -20, 10, -10}, {23, 0, 1, 0, 0, 0},
        {0, 0, -2, 0, -2, 0},   {10, 30, 0, 90, 12, 0},
    };
    for (auto c : cases) {
        int h = c.hour, m = c.minute;
        oCWorldClock::AddTime(h, m, c.addH, c.addM);
        EXPECT_EQ(h, c.outH) << c.hour << ":" << c.minute;
        EXPECT_EQ(m, c.outM) << c.hour << ":" << c.minute;
    }
}

TEST(oWorldClock, MinutesSinceCountAcrossMidnight)
{
    oCWorldClock clock;
    clock.SetTime(0, 23, 30);
    const int before = clock.GetTotalMinutes();
    clock.SetTime(1, 0, 40);
    // 23:30 on day 0 is minute 1410 and 0:40 on day 1 is minute 1480, hence 70.
    EXPECT_EQ(clock.GetMinutesSince(before), 70);
}

TEST(oWorldClock, SetTimeStoresUncheckedAndKeepsHourChanged)
{
    oCWorldClock clock;
    clock.hourChanged = 1;
    clock.SetTime(0, 18, 0);
    int h = 0, m = -1;
    clock.GetTime(h, m);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(clock.GetTimeString(), zTEXT("18 : 0"));
    EXPECT_EQ(clock.hourChanged, 1);
    clock.SetTime(1, 8, 5);
    EXPECT_EQ(clock.GetTimeString(), zTEXT("8 : 5"));
    // Day and hour enter `elapsed` here; the 5 minutes do not.
    EXPECT_EQ(clock.elapsed, 8000000LL + 8 * 333333);
    clock.SetTime(400, 30, 0);                                  // no checks: stored as given
    EXPECT_EQ(clock.hour, 30);
    // 400 days are 3200000000 ms, more than a 32-bit int holds, so the sum is done in long long.
    EXPECT_EQ(clock.elapsed, 400LL * 8000000 + 30 * 333333);
}

TEST(oWorldClock, SkyTimeGrowsSteadilyThroughTheDay)
{
    oCWorldClock clock;
    clock.SetTime(0, 12, 0);
    EXPECT_FLOAT_EQ(clock.GetSkyTime(), 1.0f);
    clock.SetTime(0, 0, 0);
    EXPECT_FLOAT_EQ(clock.GetSkyTime(), 0.5f);
    clock.SetTime(0, 18, 0);
    EXPECT_FLOAT_EQ(clock.GetSkyTime(), 0.25f);
    // Just before a full hour the value meets the next hour's.
    clock.SetTime(0, 3, 0);
    // One millisecond before 4:00, where the sky value must run on without a jump.
    clock.timeInHour = oCWorldClock::msPerHour - 1;
    oCWorldClock next;
    next.SetTime(0, 4, 0);
    EXPECT_NEAR(clock.GetSkyTime(), next.GetSkyTime(), 1e-5f);
    float last = 0.0f;
    oCWorldClock walk;
    walk.SetTime(0, 0, 0);
    // The walk ends before noon because the value peaks at 1 there and is back at 0.25 by 18:00.
    // The extra millisecond in each step makes four steps 333336 ms, enough to cross the truncated
    // hour.
    for (int i = 0; i < 11 * 4; i++) {                          // midnight to 11:00 in quarter hours
        const float t = walk.GetSkyTime();
        EXPECT_GT(t, last) << i;
        last = t;
        walk.AdvanceBy(oCWorldClock::msPerHour / 4 + 1);
    }
}
