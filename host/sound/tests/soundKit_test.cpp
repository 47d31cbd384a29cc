// ============================================================================
//  soundKit_test.cpp - the kit on its null device, its memory hooks, the
//  scripted kit, and the processor probes
// ============================================================================
#include "soundKit.h"

#include "hostCpu.h"
#include "hWin32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Drives the kit's public calls in a headless run, where its null device stands in for a sound
// card, then through a script of ready answers, and last checks the processor probes and the block
// copy. Open, device detection and output start have to come in that order. The kit, its memory
// hooks and both scripts are global state, so the fixture resets them around each test.
class SoundKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostUseHeadless();
        kitUseScript(nullptr);
        kitShutdown();
    }
    void TearDown() override
    {
        // Shut down first, while the test's own memory functions are still installed, so that a
        // block they gave out goes back through them.
        kitShutdown();
        kitSetMemoryFunctions(nullptr, nullptr, nullptr);
        kitUseScript(nullptr);
        hostCpuUseScript(nullptr);
    }
};

int s_allocs = 0, s_reallocs = 0, s_frees = 0;
void* CountAlloc(DWORD bytes) { ++s_allocs; return calloc(1, bytes); }
void* CountReAlloc(void* block, DWORD bytes) { ++s_reallocs; return realloc(block, bytes); }
void CountFree(void* block) { ++s_frees; free(block); }

TEST_F(SoundKitTest, HeadlessTheNullDeviceIsDetectedAsTheWaveOutputAndRuns)
{
    s_allocs = s_reallocs = s_frees = 0;
    kitSetMemoryFunctions(CountAlloc, CountReAlloc, CountFree);
    ASSERT_EQ(kitOpen(), KIT_OK);
    kitSetVoices(8);
    int driver = 0;
    EXPECT_EQ(kitDetectDevice(KIT_DETECT_AUTO, &driver), KIT_OK);
    EXPECT_EQ(driver, KIT_DRIVER_WAVE);
    // 3999 and 48001 are refused; the 44100 set after them is what the state must show later.
    EXPECT_EQ(kitSetMixingRate(3999), KIT_ERR_BAD_PARAMETER);
    EXPECT_EQ(kitSetMixingRate(48001), KIT_ERR_BAD_PARAMETER);
    EXPECT_EQ(kitSetMixingRate(44100), KIT_OK);

    EXPECT_EQ(kitStartOutput(nullptr, 3, 1), KIT_OK);
    // A second start while the output runs is refused and must leave the first one's settings
    // alone: the latency read below is the 5 clamped from 1, not 40.
    EXPECT_EQ(kitStartOutput(nullptr, 3, 40), KIT_ERR_OUTPUT_ACTIVE);
    KitState state = kitGetState();
    EXPECT_TRUE(state.outputRunning);
    EXPECT_FALSE(state.sdlOutput);
    EXPECT_EQ(state.latencyMs, 5u);                     // clamped to 5 ... 995
    EXPECT_EQ(state.mixingRate, 44100u);
    kitStopOutput();
    EXPECT_EQ(kitStartOutput(nullptr, 0, 5000), KIT_OK);
    EXPECT_EQ(kitGetState().latencyMs, 995u);

    kitStopPlaying();
    kitStopOutput();
    kitClose();
    kitShutdown();
    // Its one table went through the hooks, and came back.
    EXPECT_EQ(s_allocs, 1);
    EXPECT_EQ(s_reallocs, 1);
    EXPECT_EQ(s_frees, 1);
}

TEST_F(SoundKitTest, NothingStartsBeforeTheKitIsOpenAndADriverFound)
{
    // Three stages are checked: before the kit is open neither starting nor detecting works, and
    // once it is open a start still fails because no driver was detected.
    EXPECT_EQ(kitStartOutput(nullptr, 3, 40), KIT_ERR_BAD_PARAMETER);
    int driver = 0;
    EXPECT_EQ(kitDetectDevice(KIT_DETECT_AUTO, &driver), KIT_ERR_FAILED);
    ASSERT_EQ(kitOpen(), KIT_OK);
    EXPECT_EQ(kitStartOutput(nullptr, 3, 40), KIT_ERR_BAD_PARAMETER);
}

TEST_F(SoundKitTest, AScriptedKitAnswersFromItsScriptAndRecordsTheCalls)
{
    // The inner braces are the answers to successive output starts: busy first, then success.
    KITSCRIPT script = {KIT_OK, KIT_OK, KIT_DRIVER_DIRECTSOUND, {KIT_ERR_DEVICE_BUSY, KIT_OK}, KIT_OK};
    kitUseScript(&script);
    EXPECT_EQ(kitOpen(), KIT_OK);
    int driver = 0;
    EXPECT_EQ(kitDetectDevice(KIT_DETECT_AUTO, &driver), KIT_OK);
    EXPECT_EQ(driver, KIT_DRIVER_DIRECTSOUND);
    // Any value but null will do, as the record writes just "window" or "null".
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x1234));
    EXPECT_EQ(kitStartOutput(window, 3, 40), KIT_ERR_DEVICE_BUSY);
    EXPECT_EQ(kitStartOutput(nullptr, 1, 40), KIT_OK);
    EXPECT_EQ(kitStartOutput(nullptr, 1, 40), KIT_OK);      // the last answer repeats
    kitSetMusicVolume(80, 47);
    EXPECT_EQ(kitCalls(), (std::vector<std::string>{"open", "detectDevice 0", "startOutput window 3 40",
                                                     "startOutput null 1 40", "startOutput null 1 40",
                                                     "musicVolume 80 47"}));
}

KitCallbackRecord* s_seen = nullptr;

TEST_F(SoundKitTest, TheInstalledCallbackReceivesTheRecordAndValues)
{
    // Passed as a plain function, the lambda can capture nothing, so it hands the record out
    // through s_seen.
    kitSetCallback([](KitCallbackRecord* record, DWORD a, DWORD b) {
        record->value1 = a;
        record->value2 = b;
        s_seen = record;
    });
    KitCallbackRecord record = {};
    kitRaiseCallback(&record, 7, 9);
    EXPECT_EQ(s_seen, &record);
    EXPECT_EQ(record.value1, 7u);
    EXPECT_EQ(record.value2, 9u);
}

TEST_F(SoundKitTest, TheProcessorProbeReadsCpuidAndTheCoprocessorProbeFindsTheUnit)
{
    kitProbeCPU();
    kitProbeFPU();
    EXPECT_EQ(kitCpuidPresent, 1);
    EXPECT_EQ(strlen(kitCpuVendor), 12u);
    // The probe keeps the four-bit base family, which is 6 or 15 on the usual 64-bit processors.
    EXPECT_GE(kitCpuFamily, 6);
    EXPECT_NE(kitCpuFeatures & 1, 0u);
    EXPECT_EQ(kitCoprocessor, 1);

    // No CPUID and a 386: the probe takes its early return with family 3. The vendor and features
    // must read empty although the first probe filled them, so they have to be cleared before that
    // return.
    HOSTCPUSCRIPT old = {false, "", 0, 0, HOST_CPU_386, false, 3, 0};
    hostCpuUseScript(&old);
    kitProbeCPU();
    kitProbeFPU();
    EXPECT_EQ(kitCpuidPresent, 0);
    EXPECT_EQ(kitCpuFamily, 3);
    EXPECT_EQ(kitCpuFeatures, 0u);
    EXPECT_STREQ(kitCpuVendor, "");
    EXPECT_EQ(kitCoprocessor, 3);
}

TEST_F(SoundKitTest, TheFastCopyCopiesLikeTheRunTimeEvenWhenRangesOverlap)
{
    char text[] = "abcdefghij";
    // Source 0 ... 4 and target 2 ... 6 overlap. A plain forward byte copy would read what it had
    // just written and give "abababahij".
    kitFastCopy(text + 2, text, 5);
    EXPECT_STREQ(text, "ababcdehij");
}

} // namespace
