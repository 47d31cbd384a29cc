// ============================================================================
//  soundKit.cpp - the sound kit's entry points: its state, the driver
//  detection, the output, and the scripted kit tests install
// ============================================================================
#include "soundKit.h"

#include "hWin32.h"
#include "soundKitDevice.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Each voice keeps a small record; the table is the kit's one allocation.
constexpr DWORD kVoiceRecordBytes = 16;

// Guards all the state below. The entry points hold it for their whole body, except
// kitRaiseCallback, and the helpers here expect it to be held already. It is not recursive, so a
// memory function installed by the caller must not call back into the kit.
std::mutex s_mutex;
// Zeroed as a whole by a fresh kitOpen, by kitShutdown and by kitUseScript, which also drops the
// callback, the driver and the volumes. Set those after opening.
KitState s_state = {};
HWND s_window = nullptr;
KitAllocFunc s_alloc = nullptr;
KitReAllocFunc s_reAlloc = nullptr;
KitFreeFunc s_free = nullptr;
// Holds s_state.voices records while the kit is open, 8 * 16 = 128 bytes at first.
void* s_voiceTable = nullptr;

// Borrowed, not copied: the script must stay alive until another one or null is installed.
const KITSCRIPT* s_script = nullptr;
size_t s_startCalls = 0;
std::vector<std::string> s_calls;

// Records a call when a script is installed; true when the script answers.
bool Scripted(const std::string& call)
{
    // Entry points that ignore the result do the same work with and without a script; the others
    // take the scripted branch and leave memory and device alone.
    if (!s_script)
        return false;
    s_calls.push_back(call);
    return true;
}

void* Allocate(DWORD bytes) { return s_alloc ? s_alloc(bytes) : calloc(1, bytes); }
void* Reallocate(void* block, DWORD bytes) { return s_reAlloc ? s_reAlloc(block, bytes) : realloc(block, bytes); }
// The block goes to whichever free function is installed now, so it must match the allocator that
// made the block.
void Release(void* block)
{
    if (!block)
        return;
    if (s_free)
        s_free(block);
    else
        free(block);
}

} // namespace

// Install all three as a set before kitOpen and keep them until kitShutdown, or the voice table
// would be resized or freed by functions that did not allocate it. They stay installed across a
// shutdown.
void kitSetMemoryFunctions(KitAllocFunc alloc, KitReAllocFunc reAlloc, KitFreeFunc free)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("setMemoryFunctions");
    s_alloc = alloc;
    s_reAlloc = reAlloc;
    s_free = free;
}

void kitSetWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("setWindow");
    s_window = window;
}

int kitOpen()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (Scripted("open")) {
        // Only the open flag follows the script; no voice table is allocated and the default rate
        // and voice count are not filled in.
        s_state.open = s_script->openResult == KIT_OK;
        return s_script->openResult;
    }
    // Opening again succeeds and keeps the current settings, rather than resetting them and
    // allocating a second table.
    if (s_state.open)
        return KIT_OK;
    s_state = {};
    s_state.mixingRate = 22050;
    s_state.voices = 8;
    s_voiceTable = Allocate(DWORD(s_state.voices) * kVoiceRecordBytes);
    if (!s_voiceTable)
        return KIT_ERR_OUT_OF_MEMORY;
    // Set only once the table exists, so after a failed allocation the other calls still see a
    // closed kit.
    s_state.open = true;
    return KIT_OK;
}

void kitGetBanner(char* text, size_t size)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("getBanner");
    if (text && size)
        snprintf(text, size, "Sound Kit v1.00 for x86-64 Linux (null and SDL2 output)");
}

void kitSetVoices(int count)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // A script accepts any count as given, without the range check below.
    if (Scripted("setVoices " + std::to_string(count))) {
        s_state.voices = count;
        return;
    }
    if (count < 1 || count > 32 || !s_state.open)
        return;
    // The old pointer is replaced only on success. If the resize fails, table and count both stay
    // as they were and still agree.
    if (void* table = Reallocate(s_voiceTable, DWORD(count) * kVoiceRecordBytes)) {
        s_voiceTable = table;
        s_state.voices = count;
    }
}

int kitDetectDevice(int type, int* driver)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (Scripted("detectDevice " + std::to_string(type))) {
        // The scripted driver is stored even when detectResult is an error, so a test can combine
        // the two freely.
        s_state.driver = s_script->detectedDriver;
        if (driver)
            *driver = s_script->detectedDriver;
        return s_script->detectResult;
    }
    if (!s_state.open)
        return KIT_ERR_FAILED;
    // Without a display nothing is heard: the null device stands for the wave
    // output. With one, SDL2's audio device is the low-latency driver, and a
    // machine without any audio device has none.
    if (hostBackend() != HOST_BACKEND_SDL)
        s_state.driver = KIT_DRIVER_WAVE;
    else
        s_state.driver = kit::SdlAudioPresent() ? KIT_DRIVER_DIRECTSOUND : KIT_DRIVER_NONE;
    // The caller may pass null and read the driver from kitGetState instead.
    if (driver)
        *driver = s_state.driver;
    return KIT_OK;
}

void kitSetCallback(KitCallbackFunc callback)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("setCallback");
    s_state.callback = callback;
}

int kitSetMixingRate(DWORD hz)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (Scripted("setMixingRate " + std::to_string(hz))) {
        if (s_script->mixingRateResult == KIT_OK)
            s_state.mixingRate = hz;
        return s_script->mixingRateResult;
    }
    if (hz < 4000 || hz > 48000)
        return KIT_ERR_BAD_PARAMETER;
    // An output that is already running keeps its rate; the new one is handed over at the next
    // kitStartOutput.
    s_state.mixingRate = hz;
    return KIT_OK;
}

// Needs kitOpen and then kitDetectDevice first. The output is chosen by the detected driver and
// the host back end; the window only shows up in the recorded call.
int kitStartOutput(HWND window, DWORD mixingOptions, DWORD latencyMs)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // For example 2 becomes 5 and 2000 becomes 995, while 40 stays. The recorded call shows the
    // caller's number and the state the clamped one.
    DWORD latency = latencyMs < 5 ? 5 : latencyMs > 995 ? 995 : latencyMs;
    if (Scripted("startOutput " + std::string(window ? "window" : "null") + " " + std::to_string(mixingOptions) +
                 " " + std::to_string(latencyMs))) {
        const std::vector<int>& results = s_script->startResults;
        int result = KIT_OK;
        // With results {12, 0} the first start answers 12, and the second and all later ones
        // answer 0.
        if (!results.empty())
            result = results[s_startCalls < results.size() ? s_startCalls : results.size() - 1];
        ++s_startCalls;
        if (result == KIT_OK) {
            s_state.outputRunning = true;
            s_state.mixingOptions = mixingOptions;
            s_state.latencyMs = latency;
        }
        return result;
    }
    // Driver 0 means that detection has not run, which is a different answer from KIT_DRIVER_NONE,
    // where it ran and found nothing.
    if (!s_state.open || s_state.driver == 0)
        return KIT_ERR_BAD_PARAMETER;
    if (s_state.outputRunning)
        return KIT_ERR_OUTPUT_ACTIVE;
    if (s_state.driver == KIT_DRIVER_NONE)
        return KIT_ERR_UNSUPPORTED_DEVICE;
    // Set to true only after the device has opened, because kitStopOutput and kitClose use this
    // flag to decide whether there is a device to close.
    s_state.sdlOutput = false;
    if (hostBackend() == HOST_BACKEND_SDL && s_state.driver == KIT_DRIVER_DIRECTSOUND) {
        // Another program holding the device is what refuses it here.
        if (!kit::SdlAudioOpen(s_state.mixingRate, latency))
            return KIT_ERR_DEVICE_BUSY;
        s_state.sdlOutput = true;
    }
    s_state.outputRunning = true;
    // Keeps the low three option bits, so 11 is stored as 3. The scripted branch stores the value
    // whole.
    s_state.mixingOptions = mixingOptions & 7;
    s_state.latencyMs = latency;
    return KIT_OK;
}

void kitStopOutput()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // With a script installed the device is not touched. Clearing the flag afterwards keeps a
    // following kitClose from closing it a second time.
    if (!Scripted("stopOutput") && s_state.sdlOutput)
        kit::SdlAudioClose();
    s_state.sdlOutput = false;
    s_state.outputRunning = false;
}

void kitSetMusicVolume(int volume, int fadeStep)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("musicVolume " + std::to_string(volume) + " " + std::to_string(fadeStep));
    // Clamped in the state, so -5 becomes 0 and 200 becomes 128, while the recorded call keeps the
    // raw number. The fade step is only recorded; the volume changes at once.
    s_state.musicVolume = volume < 0 ? 0 : volume > 128 ? 128 : volume;
}

void kitSetEffectsVolume(int volume, int fadeStep)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("effectsVolume " + std::to_string(volume) + " " + std::to_string(fadeStep));
    s_state.effectsVolume = volume < 0 ? 0 : volume > 128 ? 128 : volume;
}

void kitStopPlaying()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Scripted("stopPlaying");
}

// Ends the output but leaves the kit open with its voice table, so a kitOpen after it returns at
// once. Only kitShutdown gives the table back.
void kitClose()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!Scripted("close") && s_state.sdlOutput)
        kit::SdlAudioClose();
    s_state.sdlOutput = false;
    s_state.outputRunning = false;
}

// Call kitClose first: clearing the state here also forgets that an SDL2 device is open, without
// closing it.
void kitShutdown()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!Scripted("shutdown")) {
        Release(s_voiceTable);
        // Nulled so that a second shutdown has nothing to release.
        s_voiceTable = nullptr;
    }
    s_state = {};
    s_window = nullptr;
}

KitState kitGetState()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_state;
}

void kitRaiseCallback(KitCallbackRecord* record, DWORD value1, DWORD value2)
{
    KitCallbackFunc callback;
    {
        // The lock covers only the copying of the pointer. The callback runs without it, so it may
        // call the kit's entry points without deadlock.
        std::lock_guard<std::mutex> lock(s_mutex);
        callback = s_state.callback;
    }
    if (callback)
        callback(record, value1, value2);
}

void kitUseScript(const KITSCRIPT* script)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_script = script;
    s_startCalls = 0;
    // Cleared when null is installed too, so fetch kitCalls before removing a script. The state
    // starts from zero as well, and the kit has to be opened again.
    s_calls.clear();
    s_state = {};
}

std::vector<std::string> kitCalls()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Returns a copy made under the lock, so later calls do not change what the caller holds.
    return s_calls;
}
