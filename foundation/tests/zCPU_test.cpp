// ============================================================================
//  zCPU_test.cpp - processor type and features by vendor and generation, the
//  clock measurement on this machine and on scripted processors, and the
//  measurement's rounding and stopping rules
// ============================================================================
#include "zCPU.h"

#include "hostCpu.h"
#include "windows.h"

#include <gtest/gtest.h>

namespace {

// Tests processor detection and clock measurement against scripted processors, so that one machine
// can play many vendors and generations. A test fills a HOSTCPUSCRIPT, installs it with
// hostCpuUseScript and then asks for type, features or speed. The fixture removes the script and
// resets the zCPU state around each test, so that nothing found under one script reaches the next
// test. The helpers for rounding, pass agreement, bit-scan cost and minimum specification take
// plain numbers and need no script.
class CPUTest : public ::testing::Test {
protected:
    void SetUp() override { zCPUReset(); }
    void TearDown() override
    {
        hostCpuUseScript(nullptr);
        zCPUReset();
    }
};

TEST_F(CPUTest, ThisMachineMeasuresAClockAboveZero)
{
    // Whatever its vendor: before the mend every non-Intel processor measured 0 MHz.
    CPUSpeedInfo info = MeasureCPUSpeed();
    EXPECT_GT(info.normMHz, 0u);
    EXPECT_GT(info.rawMHz, 0u);
    EXPECT_GT(info.cycles, 0u);
    EXPECT_GT(info.microseconds, 0u);
    // The mask drops bit 15, so that only the bits below it are compared with 6.
    EXPECT_GE(GetCPUType() & 0x7FFF, 6) << "x86-64 processors are family 6 or later";
    EXPECT_EQ(IsCPUIDSupported(), 1);
}

TEST_F(CPUTest, TypeIsTheFamilyWithTheNotIntelBitForOtherVendors)
{
    // The family sits in bits 8 to 11 of the signature: 0x0633 gives 6, 0x0581 gives 5 and 0x0440
    // gives 4.
    const struct {
        const char* vendor;
        uint32_t signature;
        uint16_t type;
    } cases[] = {
        {"GenuineIntel", 0x0633, 6},
        {"GenuineIntel", 0x0543, 5},
        {"AuthenticAMD", 0x0581, 5 | zCPU_NOT_INTEL},
        {"CyrixInstead", 0x0440, 4 | zCPU_NOT_INTEL},
        {"GenuineIntex", 0x0633, 6 | zCPU_NOT_INTEL},       // one differing byte is enough
    };
    for (const auto& c : cases) {
        zCPUReset();
        HOSTCPUSCRIPT script = {true, "", c.signature, 0x00800011, HOST_CPU_486, false, 1, 0};
        // The vendor field is an array and cannot be initialised from a pointer, so the name is
        // copied in afterwards, bounded by the field's size.
        snprintf(script.vendor, sizeof(script.vendor), "%s", c.vendor);
        hostCpuUseScript(&script);
        EXPECT_EQ(GetCPUType(), c.type) << c.vendor;
        EXPECT_EQ(GetCPUFeatures(), 0x00800011u);
    }
}

TEST_F(CPUTest, WithoutCpuidTheFlagTestsDecideAndTheDivisionTestSetsNotIntel)
{
    // The two 486 rows differ only in keepsFlags, which alone adds the not-Intel bit here, as
    // there is no vendor string to go by.
    const struct {
        int legacy;
        bool keepsFlags;
        uint16_t type;
    } cases[] = {
        {HOST_CPU_8086, false, 0},
        {HOST_CPU_286, false, 2},
        {HOST_CPU_386, false, 3},
        {HOST_CPU_486, false, 4},
        {HOST_CPU_486, true, 4 | zCPU_NOT_INTEL},
    };
    for (const auto& c : cases) {
        HOSTCPUSCRIPT script = {false, "", 0, 0, c.legacy, c.keepsFlags, 0, 0};
        hostCpuUseScript(&script);
        EXPECT_EQ(GetCPUType(), c.type);
        EXPECT_EQ(GetCPUFeatures(), 0u);
        EXPECT_EQ(IsCPUIDSupported(), 0);
    }
}

TEST_F(CPUTest, AnotherVendorsProcessorIsMeasuredWithItsTimeStampCounter)
{
    HOSTCPUSCRIPT script = {true, "AuthenticAMD", 0x0581, 0x00800011, HOST_CPU_486, false, 1, 350};
    hostCpuUseScript(&script);
    ASSERT_TRUE(GetCPUType() & zCPU_NOT_INTEL);
    CPUSpeedInfo info = MeasureCPUSpeed();
    // The scripted counter runs at 350 cycles per microsecond of the same
    // clock the performance counter reads: the measurement lands on it.
    EXPECT_NEAR(double(info.normMHz), 350.0, 2.0);
    // The raw frequency is an integer quotient, so its fraction is cut off and not rounded.
    EXPECT_EQ(info.rawMHz, info.cycles / info.microseconds);
}

TEST_F(CPUTest, WithoutATimeStampCounterTheBitScanLoopMeasures)
{
    // The feature word 0x00000001 lacks bit 4, the time stamp counter flag, which 0x00800011 in
    // the test above has set.
    HOSTCPUSCRIPT script = {true, "GenuineIntel", 0x0543, 0x00000001, HOST_CPU_486, false, 1, 0};
    hostCpuUseScript(&script);
    CPUSpeedInfo info = MeasureCPUSpeed();
    // Signature 0x0543 is type 5, which the table rates at 43 cycles; times 4000 this gives 172000
    // cycles, a fixed figure however long the loop took.
    EXPECT_EQ(info.cycles, 43u * 4000);
    // A fast host may finish the loop in less than a microsecond, and the division below must not
    // run with zero.
    if (info.microseconds) {
        EXPECT_EQ(info.rawMHz, info.cycles / info.microseconds);
    }

    // A 286 without CPUID has neither a counter nor a bit-scan figure, so the whole result stays
    // zero; joining the fields with OR checks all four at once.
    HOSTCPUSCRIPT old = {false, "", 0, 0, HOST_CPU_286, false, 0, 0};
    hostCpuUseScript(&old);
    CPUSpeedInfo none = MeasureCPUSpeed();
    EXPECT_EQ(none.cycles | none.microseconds | none.rawMHz | none.normMHz, 0u);
}

TEST_F(CPUTest, TheBitScanTableCoversEveryType)
{
    EXPECT_EQ(zCPUBitScanCycles(3), 115u);
    EXPECT_EQ(zCPUBitScanCycles(4), 47u);
    EXPECT_EQ(zCPUBitScanCycles(5), 43u);
    EXPECT_EQ(zCPUBitScanCycles(11), 38u);
    EXPECT_EQ(zCPUBitScanCycles(15), 38u);                  // beyond the table: the last entry
    // The not-Intel bit does not take part in the table lookup, so this equals plain type 5.
    EXPECT_EQ(zCPUBitScanCycles(5 | zCPU_NOT_INTEL), 43u);
}

TEST_F(CPUTest, PassesStopWhenTheLastThreeAgreeWithinThree)
{
    // Tripling a pass compares it with the sum instead of a rounded mean. The first set lies -1, 2
    // and -1 away, the second -4, -1 and 5.
    const uint32_t agree[3] = {350, 351, 350};              // 3 x 351 - 1051 = 2
    const uint32_t differ[3] = {349, 350, 352};             // 3 x 349 - 1051 = -4
    EXPECT_TRUE(zCPUPassesAgree(agree));
    EXPECT_FALSE(zCPUPassesAgree(differ));
}

TEST_F(CPUTest, TheNormalisedFrequencyRoundsThroughTheTenths)
{
    EXPECT_EQ(zCPUNormMHz(34946, 100), 349u);               // 349.46
    EXPECT_EQ(zCPUNormMHz(34956, 100), 350u);               // 349.56: the 6 raises the tenths to 6
    EXPECT_EQ(zCPUNormMHz(35000, 100), 350u);
    // A duration of zero gives 0 instead of a division by zero.
    EXPECT_EQ(zCPUNormMHz(1, 0), 0u);
}

TEST_F(CPUTest, TheMinimumSpecificationNeedsTypeSixAClockOf330AndMemoryOf128)
{
    const uint64_t MiB = 1 << 20;
    EXPECT_TRUE(zCPUMeetsMinimumSpec(6, 330, 128 * MiB));
    EXPECT_TRUE(zCPUMeetsMinimumSpec(6, 330, 127 * MiB + 1));          // rounded up to 128
    EXPECT_FALSE(zCPUMeetsMinimumSpec(6, 330, 127 * MiB));
    EXPECT_FALSE(zCPUMeetsMinimumSpec(5, 400, 256 * MiB));
    EXPECT_FALSE(zCPUMeetsMinimumSpec(6, 329, 256 * MiB));
    // Plain type 5 is refused above even at 400 MHz; with the not-Intel bit set the same family is
    // a number greater than 6 and passes.
    EXPECT_TRUE(zCPUMeetsMinimumSpec(5 | zCPU_NOT_INTEL, 350, 256 * MiB));    // the type as answered
    // This machine, measured.
    MEMORYSTATUS memory = {};
    GlobalMemoryStatus(&memory);
    EXPECT_TRUE(zCPUMeetsMinimumSpec(GetCPUType(), MeasureCPUSpeed().normMHz, memory.dwTotalPhys));
}

} // namespace
