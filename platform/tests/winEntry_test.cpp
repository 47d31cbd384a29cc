// ============================================================================
//  winEntry_test.cpp - command-line switches, the clock and the random state
// ============================================================================
#include "winTestSupport.h"

#include "winMem.h"

#include <cstring>

namespace {

// Passes command lines to winReadCommandLine and checks the globals it sets, the log file name and
// winCmdLine, the copy of the line that is kept without its switches. Settings stay in globals
// between calls, so a test that reads several lines has to call winResetState before each one. Two
// further tests use the plain WinTest fixture: one checks when the clock uses the performance
// counter, the other follows the random generator step by step with a model of its own.
class WinCommandLine : public WinTest {
protected:
    void Read(const char* line)
    {
        // Puts the default name back before reading, so a different name afterwards can only come
        // from a -log= switch.
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", WinAppInfo.logFileName);
        winReadCommandLine(line);
        ASSERT_NE(winCmdLine, nullptr);
    }
};

// In spy, ddraw and ddrawWindowed, -1 means that no switch touched the setting. In display, 0 is
// no request, 1 windowed, 2 full screen and 4 safe mode.
struct SwitchCase {
    const char* line;
    const char* kept;               // the kept copy afterwards
    BYTE        logging, safeLog, sound, network, registry, memCheck;
    int         spy, ddraw, ddrawWindowed;
    BYTE        display;
};

TEST_F(WinCommandLine, SwitchTableSetsSettingsAndRemovesSwitchesFromBothCopies)
{
    // The rows fix the less obvious rules. Off beats on in either order for -log and -nolog. A
    // longer word such as -logger is no match and stays in the line, and -noddrawmemcheck does not
    // count as -noddraw. A switch needs no space before it, so x-nosound leaves x. The later
    // -fullscreen wins over -windowed.
    const SwitchCase cases[] = {
        // line                                   kept              log sl snd net reg mem spy dd  ddw disp
        {"",                                      "",               0, 0, 1, 1, 1, 1, -1, -1, -1, 0},
        {"MyGame.sav -LOG -NoSound",              "MyGame.sav ",    1, 0, 0, 1, 1, 1, -1, -1, -1, 0},
        {"-log -nolog",                           "",               0, 0, 1, 1, 1, 1, -1, -1, -1, 0},
        {"-nolog -log",                           "",               0, 0, 1, 1, 1, 1, -1, -1, -1, 0},
        {"-logger -logx",                         "-logger -logx",  0, 0, 1, 1, 1, 1, -1, -1, -1, 0},
        {"-noddrawmemcheck",                      "",               0, 0, 1, 1, 1, 0, -1, -1, -1, 0},
        {"-noddraw -noddrawwin",                  "",               0, 0, 1, 1, 1, 1, -1, 0, 0, 0},
        {"-safelog -log",                         "",               1, 1, 1, 1, 1, 1, -1, -1, -1, 0},
        {"-spy -nospy",                           "",               0, 0, 1, 1, 1, 1, 0, -1, -1, 0},
        {"-windowed -fullscreen",                 "",               0, 0, 1, 1, 1, 1, -1, -1, -1, 2},
        {"-nonetwork\t-noreg",                    "",               0, 0, 1, 0, 0, 1, -1, -1, -1, 0},
        {"-safe -spy -log",                       "",               1, 0, 0, 0, 1, 1, 0, 0, 0, 4},
        {"x-nosound", "x",                                          0, 0, 0, 1, 1, 1, -1, -1, -1, 0},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Without the reset, settings made by one row would still be there in the next.
        winResetState();
        Read(c.line);
        EXPECT_STREQ(winCmdLine, c.kept);
        EXPECT_EQ(winLogging, c.logging);
        EXPECT_EQ(winSafeLog, c.safeLog);
        EXPECT_EQ(sndEnabled, c.sound);
        EXPECT_EQ(netEnabled, c.network);
        EXPECT_EQ(regEnabled, c.registry);
        EXPECT_EQ(vidMemCheck, c.memCheck);
        EXPECT_EQ(spyEnabled, c.spy);
        EXPECT_EQ(vidDDraw, c.ddraw);
        EXPECT_EQ(vidDDrawWindowed, c.ddrawWindowed);
        EXPECT_EQ(winDisplayRequest, c.display);
    }
}

TEST_F(WinCommandLine, SafeModeTurnsOffEverythingRiskyAfterAllSwitches)
{
    // Here -spy stands before -safe, and in the table after it; spyEnabled ends at 0 both times,
    // so safe mode does not depend on the order of the switches.
    Read("-spy -safe -nojoy");
    EXPECT_EQ(winSafeMode, 1);
    EXPECT_EQ(spyEnabled, 0);
    EXPECT_EQ(sndDirectSound, 0);
    EXPECT_EQ(winJoystick, 0);
    EXPECT_EQ(winErrorTrap, 0);
    EXPECT_EQ(winCpuCheck, 0);
    EXPECT_EQ(regEnabled, 1);           // kept
    EXPECT_EQ(vidMemCheck, 1);          // kept
}

TEST_F(WinCommandLine, LogNameKeepsItsCaseAndTheRestStillCounts)
{
    // Switches match in any case, yet the name must keep its capitals. It ends at the space, so
    // -windowed is still read as a switch.
    Read("Save1 -log=Logs/MyRun.LOG -windowed");
    EXPECT_STREQ(winLogFileName, "Logs/MyRun.LOG");
    EXPECT_EQ(winDisplayRequest, 1);
    EXPECT_STREQ(winCmdLine, "Save1 ");
}

TEST_F(WinCommandLine, LogNameAtTheEndTakesTheRestAndLeavesTheStartAlone)
{
    Read("Game One -NoSound -LOG=C:\\Temp\\Run.Log");
    EXPECT_STREQ(winLogFileName, "C:\\Temp\\Run.Log");
    EXPECT_STREQ(winCmdLine, "Game One ");
    EXPECT_EQ(sndEnabled, 0);
}

TEST_F(WinCommandLine, OverlongLogNameIsRefusedWithoutOverflow)
{
    // The 400-letter name is refused and the default stays, but its text is still removed from the
    // kept line. The plain -log after it then turns logging on.
    std::string line = "-log=" + std::string(400, 'n') + " -log";
    Read(line.c_str());
    EXPECT_STREQ(winLogFileName, WinAppInfo.logFileName);
    EXPECT_EQ(winLogging, 1);
    EXPECT_STREQ(winCmdLine, "");
}

TEST_F(WinCommandLine, LongCommandLinesAreTakenWhole)
{
    std::string line = std::string(5000, 'w') + " -nosound " + std::string(3000, 'z');
    Read(line.c_str());
    EXPECT_EQ(sndEnabled, 0);
    // The line has 5000 + 10 + 3000 = 8010 characters. The switch goes with one of its two spaces,
    // 9 characters, which leaves 8001.
    EXPECT_EQ(strlen(winCmdLine), 8001u);
}

TEST_F(WinCommandLine, CheckSwitchWithoutRemoveLeavesBothCopies)
{
    Read("");
    // The kept copy is swapped for a text that differs from work, so that the test can show where
    // characters are removed. It is a winAllocBlock block like the one it replaces, and 32 bytes
    // hold the 10 characters and the terminator.
    winFreeBlock(winCmdLine);
    winCmdLine = static_cast<char*>(winAllocBlock(32));
    strcpy(winCmdLine, "-Spy -SPY2");
    char work[] = "-spy2 -spy";
    // The search must pass over -spy2, where -spy is only the beginning of a word, and find the
    // match at offset 6.
    EXPECT_TRUE(winCheckSwitch(work, "-spy", FALSE));
    EXPECT_STREQ(work, "-spy2 -spy");
    EXPECT_FALSE(winCheckSwitch(work, "-sp", TRUE));
    EXPECT_TRUE(winCheckSwitch(work, "-spy", TRUE));
    EXPECT_STREQ(work, "-spy2 ");
    // Removal goes by offset, not by text: characters 6 to 9 are cut from both strings. In the
    // kept copy those are SPY2, so the dash at offset 5 remains.
    EXPECT_STREQ(winCmdLine, "-Spy -");    // the same place, in the kept copy
}

// ---- Clock and random numbers ---------------------------------------------------------------
TEST_F(WinTest, ClockUsesThePerformanceCounterOnlyWithinItsRange)
{
    // The counter is used from 1000 Hz, where a millisecond has at least one count, up to just
    // below 2^32. Counts per millisecond are cut to whole numbers, 3579545 giving 3579. The last
    // case has 5000 in its low 32 bits, which would pass if the high half were ignored.
    const struct { int64_t hz; BYTE usesCounter; DWORD perMs; } cases[] = {
        {999, 0, 0}, {1000, 1, 1}, {3579545, 1, 3579}, {int64_t(1) << 32, 0, 0}, {(int64_t(1) << 32) + 5000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        hostSetPerformanceFrequency(c.hz);
        winInitClock();
        EXPECT_EQ(winClock.usePerfCounter, c.usesCounter);
        EXPECT_EQ(winClock.countsPerMs, c.perMs);
        EXPECT_LT(winGetTime(), 1000u);        // just started on either road
    }
}

TEST_F(WinTest, RandomStepsFollowTheTableRule)
{
    winSeedRandom();
    EXPECT_EQ(winRandomState.table[0], 0xc6);
    EXPECT_EQ(winRandomState.table[256], 0xc6);    // the copy of the first four bytes
    EXPECT_EQ(winRandomState.table[259], 0x6b);
    // A model of the rule on its own words.
    DWORD words[64];
    // Copied after seeding and before the first winRandom call, so the model starts from the same
    // state. The 64 words take 256 bytes and leave out the repeated four at the end.
    memcpy(words, winRandomState.table, sizeof(words));
    DWORD position = 0;
    for (int i = 0; i < 1000; ++i) {
        // The subtraction wraps and the mask brings it back into 0..255: at position 0 the offset
        // is 212, word 53. The position then moves to 4 and word 1 is changed by word 53. After 64
        // steps it is back at 0, so 1000 steps also read words that were changed earlier.
        DWORD r = words[((position - 44) & 0xFF) / 4];
        position = (position + 4) & 0xFF;
        words[position / 4] ^= r;
        // Stops at the first difference, since later values build on earlier ones and would differ
        // as well.
        ASSERT_EQ(winRandom(), r) << "step " << i;
        ASSERT_EQ(winRandomState.position, position);
    }
}

} // namespace
