// ============================================================================
//  zCPU.cpp - processor identification and clock measurement
// ============================================================================
#include "zCPU.h"

#include "hostCpu.h"
#include "windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Identifies the processor family and derives its clock rate by setting processor cycles against
// the performance counter. MeasureCPUSpeed asks for type and features first, then picks the
// time-stamp or the bit-scan measurement; if neither applies or the counter is unusable, the
// result is all zeros. The vendor result is shared through this flag, which GetCPUType folds into
// the type as a high bit and which has to be masked off before the type serves as a number or
// table index.
int cpuNotIntel = 0;

namespace {

// Cycles of one bit-scan step by processor type 0 to 11; a loop run is 4000 steps.
const uint32_t kBitScanCycles[12] = {0, 0, 0, 115, 47, 43, 38, 38, 38, 38, 38, 38};
constexpr uint32_t kBitScanSteps = 4000;

// The performance counter this measurement was made for counted 1193182 times
// a second: a pass waited 50 counts, then measured over 1000 (about 0.84 ms).
// A faster counter waits as long, so that a pass still spans enough cycles.
constexpr int64_t kClassicCounterHz = 1193182;

constexpr int kPriorityUnknown = 0x7FFFFFFF;    // GetThreadPriority's failure answer

// CPUID leaf 0 spreads the vendor text over EBX, EDX, ECX in that order, hence the copy sequence.
// The flag is only ever raised here, so repeated calls do no harm.
void CheckVendor()
{
    HOSTCPUID r;
    hostCpuid(0, &r);
    char vendor[12];
    memcpy(vendor, &r.ebx, 4);
    memcpy(vendor + 4, &r.edx, 4);
    memcpy(vendor + 8, &r.ecx, 4);
    if (memcmp(vendor, "GenuineIntel", 12) != 0)
        cpuNotIntel = 1;
}

// The low half is enough for short intervals: unsigned subtraction of two readings stays right
// across one wrap.
DWORD CounterLow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.LowPart;
}

CPUSpeedInfo MeasureWithTimeStamp()
{
    CPUSpeedInfo info = {};
    LARGE_INTEGER frequency;
    // A rate below 10 would make the later division by hz / 10 a division by zero.
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 10)
        return info;
    const int64_t hz = frequency.QuadPart;
    // At 10000000 counts a second this gives 419 counts to settle and 8380 to measure, about 838
    // microseconds.
    const DWORD settle = DWORD(std::max<int64_t>(50, 50 * hz / kClassicCounterHz));
    const DWORD span = DWORD(std::max<int64_t>(1000, 1000 * hz / kClassicCounterHz));

    uint64_t totalCycles = 0, totalMicroseconds = 0;
    uint32_t last[3] = {0, 0, 0};
    for (int pass = 1;; ++pass) {
        DWORD start = CounterLow();
        HANDLE thread = GetCurrentThread();
        int priority = GetThreadPriority(thread);
        bool priorityRead = priority != kPriorityUnknown;
        if (priorityRead)
            SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);

        DWORD count1, count2;
        uint32_t stamp1, stamp2;
        // Counter and time stamp are read together in every turn, so the pair left at the end
        // belongs to the same moment. The second loop counts from count1, not from start.
        do {
            count1 = CounterLow();
            stamp1 = uint32_t(hostReadTimeStamp());
        } while (count1 - start < settle);
        do {
            count2 = CounterLow();
            stamp2 = uint32_t(hostReadTimeStamp());
        } while (count2 - count1 < span);

        if (priorityRead)
            SetThreadPriority(thread, priority);

        // The 32-bit difference stays correct if the low half of the time stamp wraps once during
        // the pass.
        uint64_t cycles = uint32_t(stamp2 - stamp1);
        uint64_t microseconds = uint64_t(count2 - count1) * 100000 / uint64_t(hz / 10);
        totalCycles += cycles;
        totalMicroseconds += microseconds;
        if (microseconds % uint64_t(hz) > uint64_t(hz) / 2)
            ++microseconds;
        uint32_t passMHz = 0;
        if (microseconds) {
            passMHz = uint32_t(cycles / microseconds);
            // Rounds to the nearest MHz: 2514500 cycles in 838 microseconds give 3000 with 500
            // left over, more than 419, so 3001.
            if (cycles % microseconds > microseconds / 2)
                ++passMHz;
        }
        last[0] = last[1];
        last[1] = last[2];
        last[2] = passMHz;
        if (pass < 3)
            continue;
        // Passes that never settle end after the twentieth; the result then rests on the totals of
        // all passes.
        if (pass >= 20 || zCPUPassesAgree(last))
            break;
    }
    if (!totalMicroseconds)
        return info;
    info.cycles = uint32_t(totalCycles);
    info.microseconds = uint32_t(totalMicroseconds);
    info.rawMHz = uint32_t(totalCycles / totalMicroseconds);
    info.normMHz = zCPUNormMHz(totalCycles, totalMicroseconds);
    return info;
}

CPUSpeedInfo MeasureWithBitScan(uint16_t type)
{
    CPUSpeedInfo info = {};
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 10)
        return info;
    const int64_t hz = frequency.QuadPart;
    uint64_t smallest = UINT64_MAX;
    for (int i = 0; i < 10; ++i) {
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        hostBitScanLoop(kBitScanSteps);
        QueryPerformanceCounter(&after);
        // Interruptions can only lengthen a run, so the shortest of the ten is closest to the true
        // time.
        smallest = std::min<uint64_t>(smallest, uint64_t(after.QuadPart - before.QuadPart));
    }
    // Type 6 gives 38 * 4000 = 152000 cycles; if the shortest run took 500 microseconds, that is
    // 304 MHz.
    uint64_t cycles = uint64_t(zCPUBitScanCycles(type)) * kBitScanSteps;
    uint64_t microseconds = smallest * 100000 / uint64_t(hz / 10);
    if (microseconds % uint64_t(hz) > uint64_t(hz) / 2)
        ++microseconds;
    info.cycles = uint32_t(cycles);
    if (!microseconds)
        return info;                    // faster than the counter can tell
    info.microseconds = uint32_t(microseconds);
    info.rawMHz = uint32_t(cycles / microseconds);
    info.normMHz = info.rawMHz + (cycles % microseconds > microseconds / 2 ? 1 : 0);
    return info;
}

} // namespace

int IsCPUIDSupported() { return hostCpuidPresent() ? 1 : 0; }

uint16_t GetCPUType()
{
    uint16_t type;
    if (IsCPUIDSupported()) {
        CheckVendor();
        HOSTCPUID r;
        hostCpuid(1, &r);
        // Bits 8 to 11 of EAX hold the family: 0x673 gives 6.
        type = uint16_t((r.eax >> 8) & 0xF);
    } else {
        cpuNotIntel = hostCpuDivisionKeepsFlags() ? 1 : 0;
        type = uint16_t(hostCpuLegacyType());
    }
    if (cpuNotIntel)
        type |= zCPU_NOT_INTEL;
    return type;
}

uint32_t GetCPUFeatures()
{
    if (!IsCPUIDSupported())
        return 0;
    CheckVendor();
    HOSTCPUID r;
    hostCpuid(1, &r);
    return r.edx;
}

CPUSpeedInfo MeasureCPUSpeed()
{
    uint16_t type = GetCPUType();
    uint32_t features = GetCPUFeatures();
    // Another vendor's processor is measured like an Intel one: its clock is
    // as real, and a zero here failed every such machine's minimum check.
    uint16_t generation = type & uint16_t(~zCPU_NOT_INTEL);
    if (features & 0x10)
        return MeasureWithTimeStamp();
    if (generation >= 3)
        return MeasureWithBitScan(generation);
    return CPUSpeedInfo{};
}

uint32_t zCPUBitScanCycles(uint16_t type)
{
    // Without the mask 0x8005 would be taken for a type above 11 and get 38 cycles instead of 43.
    type &= uint16_t(~zCPU_NOT_INTEL);
    return kBitScanCycles[type < 12 ? type : 11];
}

bool zCPUPassesAgree(const uint32_t last[3])
{
    int64_t sum = int64_t(last[0]) + last[1] + last[2];
    // In effect each value must lie within 1 MHz of the mean. 500, 501, 501 agree; 500, 500, 502
    // do not, since 3 * 502 - 1502 is 4.
    for (int i = 0; i < 3; ++i)
        if (std::llabs(3 * int64_t(last[i]) - sum) > 3)
            return false;
    return true;
}

uint32_t zCPUNormMHz(uint64_t cycles, uint64_t microseconds)
{
    if (!microseconds)
        return 0;
    uint64_t raw = cycles / microseconds;
    uint64_t tenths = cycles * 10 / microseconds;
    // Both steps round up only from digit 6. 32956 cycles in 100 microseconds are 329.56, go to
    // 329.6 and then 330; 32955 stays at 329.
    if (cycles * 100 / microseconds - 10 * tenths >= 6)
        ++tenths;
    return uint32_t(tenths - 10 * raw >= 6 ? raw + 1 : raw);
}

bool zCPUMeetsMinimumSpec(uint16_t type, uint32_t normMHz, uint64_t physicalBytes)
{
    // Rounding up lets 127.5 MiB count as 128.
    uint64_t mebibytes = (physicalBytes + 1048575) / 1048576;
    return type >= 6 && normMHz >= 330 && mebibytes >= 128;
}

void zCPUReset() { cpuNotIntel = 0; }
