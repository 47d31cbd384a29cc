// ============================================================================
//  soundKit.h - the sound kit: the music and effects kit that the framework
//  opens at start-up, as far as the framework calls it
//
//  The kit detects the sound driver, mixes on a thread of its own and plays
//  through the output it was started with: a null device when no display is
//  used (nothing is heard, everything else behaves), SDL2 audio when one is
//  and the audio device can be opened. Its processor module probes the
//  processor for the framework's start-up.
//
//  Tests install a scripted kit: every entry point then records its call and
//  answers from the script, so that each failure road of the framework's glue
//  can be driven.
// ============================================================================
#pragma once

#include "windows.h"

#include <cstddef>
#include <string>
#include <vector>

// ---- Memory: the kit allocates only through these ----------------------------------
typedef void* (*KitAllocFunc)(DWORD bytes);
typedef void* (*KitReAllocFunc)(void* block, DWORD bytes);
typedef void  (*KitFreeFunc)(void* block);

// ---- The callback for the kit's music events ---------------------------------------------
// The kit calls the installed callback with a record and two values; the
// callback stores the values and calls the record's function.
struct KitCallbackRecord {
    void        (*function)(KitCallbackRecord* record);
    DWORD       value1;
    DWORD       value2;
};
typedef void (*KitCallbackFunc)(KitCallbackRecord* record, DWORD value1, DWORD value2);

// ---- Drivers and answers -------------------------------------------------------------------
enum {
    KIT_DETECT_AUTO         = 0,
    KIT_DRIVER_DIRECTSOUND  = 12,
    KIT_DRIVER_WAVE         = 13,       // the system's multimedia wave output
    KIT_DRIVER_NONE         = 14,
};

enum {
    KIT_OK                  = 0,
    KIT_ERR_FAILED          = 1,        // open or detection failed
    KIT_ERR_MUSIC_PLAYING   = 2,
    KIT_ERR_NO_MUSIC        = 3,
    KIT_ERR_OUTPUT_ACTIVE   = 5,
    KIT_ERR_OUT_OF_CHANNELS = 7,
    KIT_ERR_OUT_OF_INSTRUMENTS = 8,
    KIT_ERR_OUT_OF_MEMORY   = 9,
    KIT_ERR_OUT_OF_PATTERN_MEMORY = 10,
    KIT_ERR_OUT_OF_SAMPLE_MEMORY = 11,
    KIT_ERR_DEVICE_BUSY     = 12,
    KIT_ERR_WRITE_FAILED    = 13,
    KIT_ERR_UNSUPPORTED_DEVICE = 14,
    KIT_ERR_UNSUPPORTED_FORMAT = 15,
    KIT_ERR_BAD_PARAMETER   = 16,
};

// ---- Entry points ------------------------------------------------------------------------------
void        kitSetMemoryFunctions(KitAllocFunc alloc, KitReAllocFunc reAlloc, KitFreeFunc free);
void        kitSetWindow(HWND window);          // before kitOpen
int         kitOpen();                          // KIT_OK on success
void        kitGetBanner(char* text, size_t size);
void        kitSetVoices(int count);
int         kitDetectDevice(int type, int* driver);     // KIT_OK and the driver found
void        kitSetCallback(KitCallbackFunc callback);
int         kitSetMixingRate(DWORD hz);         // 4000 to 48000, else KIT_ERR_BAD_PARAMETER
// Starts mixing into the output: with a window through the low-latency
// driver, without one through the wave output; the latency is clamped to 5
// to 995 ms. KIT_OK or an output error.
int         kitStartOutput(HWND window, DWORD mixingOptions, DWORD latencyMs);
void        kitStopOutput();
void        kitSetMusicVolume(int volume, int fadeStep);    // 0 to 128
void        kitSetEffectsVolume(int volume, int fadeStep);
void        kitStopPlaying();
void        kitClose();                         // buffers and the output library
void        kitShutdown();

// What the kit reports (tests and the framework's own checks).
struct KitState {
    bool        open;
    bool        outputRunning;
    int         driver;                 // KIT_DRIVER_*, 0 before detection
    bool        sdlOutput;              // the output goes to an SDL2 audio device
    DWORD       mixingRate;
    DWORD       mixingOptions;
    DWORD       latencyMs;              // as clamped
    int         voices;
    int         musicVolume, effectsVolume;
    KitCallbackFunc callback;
};
KitState    kitGetState();

// Calls the installed callback as a music event would (tests).
void        kitRaiseCallback(KitCallbackRecord* record, DWORD value1, DWORD value2);

// ---- The processor module -------------------------------------------------------------------------
extern BYTE     kitCpuFamily;           // 3 a 386, 4 a 486 without CPUID, else the CPUID family
extern BYTE     kitCpuidPresent;
extern char     kitCpuVendor[13];
extern BYTE     kitCpuModel;
extern BYTE     kitCpuStepping;
extern DWORD    kitCpuFeatures;         // bit 0 floating-point unit, bit 23 MMX
extern BYTE     kitCoprocessor;         // 0 none, 1 present, 2 a 287, 3 a 387

void        kitProbeCPU();
void        kitProbeFPU();
void*       kitFastCopy(void* destination, const void* source, size_t bytes);  // overlap allowed

// ---- The scripted kit (tests) ------------------------------------------------------------------------
struct KITSCRIPT {
    int         openResult;
    int         detectResult;
    int         detectedDriver;
    std::vector<int> startResults;      // one per kitStartOutput, the last repeating (empty: KIT_OK)
    int         mixingRateResult;
};

// Null returns to the kit's own device. Installing a script clears the call record.
void        kitUseScript(const KITSCRIPT* script);
// Calls made while a script is installed, e.g. "open", "startOutput window 3 40".
std::vector<std::string> kitCalls();
