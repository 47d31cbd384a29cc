// ============================================================================
//  sampleLib.h - the sample library: digital output, sample handles and WAV
//  information, as the sound system calls them ("MSS32.DLL")
//
//  Output goes through OpenAL Soft: the default device when one exists; with
//  no display its null back end, which accepts every open and is never heard.
//  SKARBEL_SAMPLE_OUTPUT=wave:FILE (read at the first open) picks the wave
//  back end instead: it writes the mix into FILE (16-bit PCM at the driver's
//  rate and channels) as far as the millisecond clock has gone, so with the
//  stepped clock a sample lasts exactly its length in frames of the game.
//  Tests may ask for a loopback device, which mixes only when
//  hostSampleLibRender asks, without a clock, so that what is heard can be
//  checked sample by sample.
//
//  A sample plays one whole WAV file held in memory: PCM with 8 or 16 bits or
//  IMA ADPCM, mono or stereo, decoded through libsndfile. Reverb stays dry.
//
//  Tests install a script (AILSCRIPT): opens, descriptions, errors,
//  preferences and statuses then come from it, nothing is opened, and every
//  call is recorded as a line ("AIL_set_sample_pan 3 64", samples by number).
//
//  The library registers itself with the Win32 stand-in as "MSS32.DLL";
//  string resource 1 is its version text.
// ============================================================================
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AILDRIVER;                                   // an open digital output
struct AILSAMPLE;                                   // one sample handle of a driver
typedef AILDRIVER* HAILDRIVER;
typedef AILSAMPLE* HAILSAMPLE;

// ---- Constants ---------------------------------------------------------------------------
enum {
    AIL_PREF_DEFAULT_VOLUME     = 2,                // 127
    AIL_PREF_USE_WAVEOUT        = 15,               // non-zero: the MME output instead of DirectSound
    AIL_PREF_MIX_BUFFER         = 40,               // kept, used for nothing here
    AIL_NUM_PREFS               = 64,
    AIL_MAX_SAMPLES             = 64,               // sample handles per driver
    AIL_DESCRIPTION_SIZE        = 128,              // the text AIL_digital_configuration writes, zero included
};

enum {                                              // AIL_sample_status
    AIL_SAMPLE_FREE             = 1,                // not allocated (every released handle)
    AIL_SAMPLE_DONE             = 2,                // ended, or initialised and never started
    AIL_SAMPLE_PLAYING          = 4,
    AIL_SAMPLE_STOPPED          = 8,                // stopped by AIL_stop_sample; AIL_resume_sample goes on
};

enum {                                              // AILSOUNDINFO::format
    AIL_FORMAT_MONO_8           = 0,
    AIL_FORMAT_MONO_16          = 1,
    AIL_FORMAT_STEREO_8         = 2,
    AIL_FORMAT_STEREO_16        = 3,
    AIL_FORMAT_ADPCM_MONO       = 5,
    AIL_FORMAT_ADPCM_STEREO     = 7,
};

// The wave-format record AIL_waveOutOpen takes (the PCM one, format tag 1).
struct AILWAVEFORMAT {
    uint16_t    formatTag;
    uint16_t    channels;
    uint32_t    samplesPerSec;
    uint32_t    avgBytesPerSec;
    uint16_t    blockAlign;
    uint16_t    bitsPerSample;
};
static_assert(sizeof(AILWAVEFORMAT) == 16);

// What AIL_WAV_info says of a WAV file: 36 bytes.
struct AILSOUNDINFO {
    int32_t     format;                             // AIL_FORMAT_*
    int32_t     rate;                               // frames per second
    int32_t     bits;                               // 8, 16, or 4 for ADPCM
    int32_t     channels;
    int32_t     frames;
    int32_t     blockAlign;                         // bytes of one frame, or of one ADPCM block
    int32_t     framesPerBlock;                     // 1 for PCM
    int32_t     dataOffset;                         // of the sample data in the file
    int32_t     dataBytes;
};
static_assert(sizeof(AILSOUNDINFO) == 36);

// ---- Entry points --------------------------------------------------------------------------
int         AIL_startup();
void        AIL_shutdown();                                         // closes every driver
int         AIL_set_preference(unsigned number, int value);        // the old value
int         AIL_get_preference(unsigned number);
// 0 when open (the driver stored), else non-zero and AIL_last_error says why.
int         AIL_waveOutOpen(HAILDRIVER* driver, void** waveOut, int deviceId, const AILWAVEFORMAT* format);
void        AIL_waveOutClose(HAILDRIVER driver);                   // its samples with it
// The output's rate and format code; `text` (AIL_DESCRIPTION_SIZE bytes) the device's description.
int         AIL_digital_configuration(HAILDRIVER driver, int* rate, int* format, char* text);
void        AIL_set_digital_master_volume(HAILDRIVER driver, int volume);  // 0..127
const char* AIL_last_error();
HAILSAMPLE  AIL_allocate_sample_handle(HAILDRIVER driver);          // null past AIL_MAX_SAMPLES
void        AIL_release_sample_handle(HAILSAMPLE sample);           // status 1 afterwards
void        AIL_init_sample(HAILSAMPLE sample);                     // no data; defaults; status 2
// The whole WAV file in memory, copied as decoded; 1 when usable, else 0 and AIL_last_error.
int         AIL_set_sample_file(HAILSAMPLE sample, const void* file, int bytes);
void        AIL_set_sample_playback_rate(HAILSAMPLE sample, int rate);
void        AIL_set_sample_pan(HAILSAMPLE sample, int pan);         // 0 left, 64 centre, 127 right
void        AIL_set_sample_volume(HAILSAMPLE sample, int volume);   // 0..127
void        AIL_set_sample_reverb(HAILSAMPLE sample, float level, float reflectTime, float decayTime);
void        AIL_set_sample_loop_count(HAILSAMPLE sample, int count);   // 0: without end
void        AIL_start_sample(HAILSAMPLE sample);                    // from the beginning
void        AIL_stop_sample(HAILSAMPLE sample);                     // held where it is
void        AIL_resume_sample(HAILSAMPLE sample);
void        AIL_end_sample(HAILSAMPLE sample);                      // done
int         AIL_sample_status(HAILSAMPLE sample);                   // AIL_SAMPLE_*
void        AIL_serve();
// The file's information; 1 when it is a WAV both readers take, else 0 and AIL_last_error.
int         AIL_WAV_info(const void* file, AILSOUNDINFO* info, int bytes);

// ---- For tests and tools --------------------------------------------------------------------
struct AILSCRIPTOPEN {
    int         rate, bits;                         // the open asked for
    int         waveOut;                            // -1 either output, else preference 15's value
    int         result;                             // what AIL_waveOutOpen returns
};

struct AILSCRIPT {
    std::vector<AILSCRIPTOPEN> opens;               // the first match answers
    int         otherOpens = 0;                     // the answer to opens not listed
    std::string description = "Scripted output";    // AIL_digital_configuration's text
    std::string lastError = "scripted failure";     // AIL_last_error after a failed open
    std::vector<std::pair<int, int>> preferences;   // starting values (number, value)
    std::vector<int> statuses;                      // AIL_sample_status answers in turn, the last
                                                    // repeating; empty: the sample's own status
};

void        hostSampleLibUseScript(const AILSCRIPT* script);        // null: real output; clears the record
std::vector<std::string> hostSampleLibCalls();                      // while a script is installed
void        hostSampleLibUseLoopback(bool on);                      // opens after this mix on demand
// The wave back end for opens after this: the file each driver writes (null
// or empty: off, unless SKARBEL_SAMPLE_OUTPUT names one) and the clock in
// milliseconds it mixes by (null: timeGetTime).
void        hostSampleLibUseWave(const char* file, uint32_t (*clock)());
// Frames a wave driver has written so far, mixed up to the clock first (0 for others).
uint64_t    hostSampleLibWaveFrames(HAILDRIVER driver);
// Mixes `frames` frames of a loopback driver into `out` (16-bit, the driver's channels).
bool        hostSampleLibRender(HAILDRIVER driver, int16_t* out, int frames);
const char* hostSampleLibVersion();                                 // string 1 of "MSS32.DLL"
