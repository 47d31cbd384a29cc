// ============================================================================
//  hostCpu_test.cpp - the real processor answers like one, and a scripted
//  processor answers what the script says
// ============================================================================
#include "hostCpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the processor queries twice, first against the machine running the tests and then against
// invented processors. The installed script is shared state, so each test picks its source before
// asking anything, and the second returns to the real processor at the end. Register values from
// hostCpuid go through a small helper that joins the vendor text before comparison.
std::string Vendor(const HOSTCPUID& r)
{
    char text[13] = {};
    memcpy(text, &r.ebx, 4);
    // CPUID leaf 0 spreads the vendor over EBX, EDX and ECX in that order, so EDX comes before
    // ECX.
    memcpy(text + 4, &r.edx, 4);
    memcpy(text + 8, &r.ecx, 4);
    return text;
}

TEST(HostCpu, TheRealProcessorHasCpuidAVendorAndACountingTimeStamp)
{
    hostCpuUseScript(nullptr);
    ASSERT_TRUE(hostCpuidPresent());
    HOSTCPUID r;
    hostCpuid(0, &r);
    EXPECT_GE(r.eax, 1u);
    EXPECT_EQ(Vendor(r).size(), 12u);
    hostCpuid(1, &r);
    EXPECT_NE(r.edx & 0x10, 0u) << "every x86-64 processor has a time-stamp counter";
    EXPECT_NE(r.edx & 0x1, 0u) << "and a floating-point unit";
    uint64_t first = hostReadTimeStamp();
    // Puts work between the two readings, because the comparison below is strict.
    hostBitScanLoop(4000);
    EXPECT_GT(hostReadTimeStamp(), first);
    EXPECT_EQ(hostCpuCoprocessor(), 1);
}

TEST(HostCpu, AScriptedProcessorAnswersFromItsScript)
{
    HOSTCPUSCRIPT script = {true, "AuthenticAMD", 0x0581, 0x00800011, HOST_CPU_486, false, 1, 0};
    hostCpuUseScript(&script);
    HOSTCPUID r;
    hostCpuid(0, &r);
    EXPECT_EQ(Vendor(r), "AuthenticAMD");
    hostCpuid(1, &r);
    EXPECT_EQ(r.eax, 0x0581u);
    EXPECT_EQ(r.edx, 0x00800011u);
    EXPECT_EQ(hostReadTimeStamp(), 0u);

    HOSTCPUSCRIPT old = {false, "", 0, 0, HOST_CPU_386, true, 3, 0};
    hostCpuUseScript(&old);
    EXPECT_FALSE(hostCpuidPresent());
    hostCpuid(0, &r);
    // The OR is 0 only when all four registers are 0.
    EXPECT_EQ(r.eax | r.ebx | r.ecx | r.edx, 0u);
    EXPECT_EQ(hostCpuLegacyType(), HOST_CPU_386);
    EXPECT_TRUE(hostCpuDivisionKeepsFlags());
    EXPECT_EQ(hostCpuCoprocessor(), 3);
    hostCpuUseScript(nullptr);
}

} // namespace
