// ============================================================================
//  winCpu_test.cpp - processor detection: the name table, the log lines and
//  the block copy it chooses
// ============================================================================
#include "winTestSupport.h"

#include "hostCpu.h"
#include "soundKit.h"
#include "winCpu.h"
#include "winFile.h"
#include "winMem.h"

#include <cstring>

namespace {

// Runs winDetectCPU against scripted processors and checks the log lines, the two feature flags
// and the block copy it selects. Processor builds a script, and Detect installs it, points the log
// at a temporary file, runs the detection and returns the lines written. The flags and
// winBlockCopy are globals, so SetUp gives them known values and TearDown puts the earlier copy
// function back. The last test installs no script and checks the machine it runs on.
class WinCpuTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        // The current copy is saved before memmove takes its place. Starting from memmove lets a
        // test see whether the detection switched to kitFastCopy.
        savedCopy = winBlockCopy;
        winBlockCopy = memmove;
        winHasFPU = winHasMMX = 0;
    }
    void TearDown() override
    {
        // Takes the script out again, which the test of the real processor relies on because it
        // does not do so itself.
        hostCpuUseScript(nullptr);
        winBlockCopy = savedCopy;
        WinTest::TearDown();
    }

    // The lines winDetectCPU logs for a scripted processor.
    std::vector<std::string> Detect(const HOSTCPUSCRIPT& script)
    {
        hostCpuUseScript(&script);
        std::string log = TempPath("cpu.log");
        // The name must be in place before the log is opened, and the log is closed before it is
        // read back so that the lines are complete. Every call uses the same file name, and the
        // table test still expects three lines per case, so opening has to start the file afresh.
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", log.c_str());
        winOpenLogFile();
        winDetectCPU();
        winCloseLogFile();
        return ReadLines(log);
    }

    static HOSTCPUSCRIPT Processor(const char* vendor, unsigned family, unsigned model, DWORD features, int coprocessor)
    {
        // Packs the signature as CPUID does, with stepping fixed at 3: family 6, model 3 gives
        // 0x600 | 0x30 | 3 = 0x633. A model above 15 would spill into the family bits.
        HOSTCPUSCRIPT s = {true, "", (family << 8) | (model << 4) | 3, features, HOST_CPU_486, false, coprocessor, 0};
        snprintf(s.vendor, sizeof(s.vendor), "%s", vendor);
        return s;
    }

    WinBlockCopy savedCopy = nullptr;
};

// Bit positions in the CPUID feature word: bit 0 and bit 23.
constexpr DWORD FPU = 1, MMX = 1u << 23;

TEST_F(WinCpuTest, NamesFollowVendorFamilyModelAndFeatures)
{
    // Lines are compared character by character, spacing included. The last rows cover the
    // fallbacks: an unknown family 15 is logged by its number, a foreign vendor gets the family 6
    // name without a maker, and Intel family 2 gets the maker alone.
    const struct {
        HOSTCPUSCRIPT script;
        const char* line;
    } cases[] = {
        {Processor("GenuineIntel", 6, 3, FPU | MMX, 1), "CPU: Intel Pentium II processor found"},
        {Processor("GenuineIntel", 6, 1, FPU, 1), "CPU: Intel Pentium Pro processor found"},
        {Processor("GenuineIntel", 5, 4, FPU | MMX, 1), "CPU: Intel Pentium MMX processor found"},
        {Processor("GenuineIntel", 5, 2, 0, 0), "CPU: Intel Pentium processor (without coprocessor)found"},
        {Processor("AuthenticAMD", 5, 8, FPU | MMX, 1), "CPU: AMD K6 3D (Model 8) MMX processor found"},
        {Processor("AuthenticAMD", 5, 5, FPU, 1), "CPU: AMD K5 (Model 5) processor found"},
        {Processor("AuthenticAMD", 5, 7, FPU | MMX, 1), "CPU: AMD K6 (Model 7) MMX processor found"},
        {Processor("AMD ISBETTER", 5, 9, FPU | MMX, 1), "CPU: AMD K6+ 3D (Model 9) MMX processor found"},
        {Processor("CyrixInstead", 6, 0, FPU | MMX, 1), "CPU: Cyrix M2-MMX processor found"},
        {Processor("CyrixInstead", 5, 2, FPU, 1), "CPU: Cyrix 6x86 processor found"},
        {Processor("CyrixInstead", 4, 9, FPU, 1), "CPU: Cyrix 5x86 processorfound"},
        {Processor("NexGenDriven", 5, 0, 0, 0), "CPU: NexGen Nx586 processor (without coprocessor)found"},
        {Processor("UMC UMC UMC ", 4, 1, FPU, 1), "CPU: United Microelectronics Corporation 486DX processor found"},
        {Processor("GenuineIntel", 15, 1, FPU, 1), "CPU: Intel Unknown processor, type 15 found"},
        {Processor("SomeoneElse!", 6, 0, FPU | MMX, 1), "CPU: Pentium II processor found"},    // counts as Intel
        {Processor("GenuineIntel", 2, 0, 0, 0), "CPU: Intel found"},
    };
    for (const auto& c : cases) {
        auto lines = Detect(c.script);
        // Name, identity and features make three lines. The count is asserted first because
        // lines[0] is read next.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.line);
    }
}

TEST_F(WinCpuTest, AnIntelFamilySixWithMmxLogsItsIdentityAndSwitchesToTheFastCopy)
{
    // The additional bit 0x10 must appear in the hexadecimal word but not among the names:
    // 0x800000 + 0x10 + 1 is logged as 00800011 (FPU, MMX).
    auto lines = Detect(Processor("GenuineIntel", 6, 3, FPU | MMX | 0x10, 1));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "CPU: Intel Pentium II processor found",
                         "CPU: Processor Vendor ID 'GenuineIntel', Family 6, Model 3, Stepping 3",
                         "CPU: Processor Features 00800011 (FPU, MMX)",
                     }));
    EXPECT_EQ(winHasFPU, 1);
    EXPECT_EQ(winHasMMX, 1);
    EXPECT_EQ(winBlockCopy, kitFastCopy);
}

TEST_F(WinCpuTest, OldProcessorsKeepTheRunTimeCopy)
{
    // A 486 without coprocessor and without CPUID.
    HOSTCPUSCRIPT sx = {false, "", 0, 0, HOST_CPU_486, false, 0, 0};
    // Without CPUID there is no vendor or feature word to print, so a single notice replaces both
    // lines and the log has two lines instead of three.
    EXPECT_EQ(Detect(sx), (std::vector<std::string>{"CPU: 486SX processor found",
                                                    "CPU: CPUID Not supported, no more information available"}));
    EXPECT_EQ(winHasFPU, 0);
    EXPECT_TRUE(winBlockCopy == static_cast<WinBlockCopy>(memmove));

    // A 486DX has its unit, but the fast copy needs family 5.
    HOSTCPUSCRIPT dx = {false, "", 0, 0, HOST_CPU_486, false, 1, 0};
    EXPECT_EQ(Detect(dx).front(), "CPU: 486DX processor found");
    EXPECT_EQ(winHasFPU, 1);
    EXPECT_TRUE(winBlockCopy == static_cast<WinBlockCopy>(memmove));

    // For a 386 the coprocessor value picks the unit in the text: 3 gives 387 and 2 gives 287.
    HOSTCPUSCRIPT i386 = {false, "", 0, 0, HOST_CPU_386, false, 3, 0};
    EXPECT_EQ(Detect(i386).front(), "CPU: 386 processor with 387 coprocessor unitfound");
    i386.coprocessor = 2;
    EXPECT_EQ(Detect(i386).front(), "CPU: 386 processor with 287 coprocessor unitfound");
}

TEST_F(WinCpuTest, ThisMachinesProcessorIsNamedFromItsOwnIdentity)
{
    // The log is set up by hand here because Detect would install a script.
    std::string log = TempPath("real.log");
    snprintf(winLogFileName, sizeof(winLogFileName), "%s", log.c_str());
    winOpenLogFile();
    winDetectCPU();
    winCloseLogFile();
    auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(lines[0].rfind("CPU: ", 0), 0u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 5), "found");
    EXPECT_EQ(lines[1].rfind("CPU: Processor Vendor ID '", 0), 0u) << lines[1];
    // The processor running the test must itself report both FPU and MMX.
    EXPECT_NE(lines[2].find("(FPU, MMX)"), std::string::npos) << lines[2];
    EXPECT_EQ(winBlockCopy, kitFastCopy);
}

} // namespace
