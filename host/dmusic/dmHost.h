// ============================================================================
//  dmHost.h - controls of the music library stand-in that the platform lacks
//
//  Output: with a display (and no SKARBEL_MUSIC_OUTPUT=null) an activated
//  synthesiser plays through FluidSynth's audio driver; headless, or when no
//  driver opens, nothing is heard and the sample clock moves only when
//  hostDMusicRender pulls samples, so that tests see time advance exactly.
//  The SoundFont is SKARBEL_SOUNDFONT, else Debian's General MIDI one; it is
//  loaded once per process, when sound is first needed.
//
//  Tests install a script (DMSCRIPT): the failures it names happen, and every
//  call is recorded as a line ("PlaySegment OW_DAYSTD 16"), as is every start
//  the sequencer schedules ("segment OW_DAYSTD at sample 88200, measure").
//  Segments are named by their file's name without extension, in upper case.
// ============================================================================
#pragma once

#include "dmusic.h"

#include <cstdint>
#include <string>
#include <vector>

struct DMSCRIPT {
    bool        failCoInitialize = false;
    const GUID* failCreate = nullptr;               // CoCreateInstance of this class fails
    bool        failCreatePort = false;
    bool        failActivate = false;
};

void        hostDMusicUseScript(const DMSCRIPT* script);    // null: no script; clears the record either way
std::vector<std::string> hostDMusicCalls();                 // recorded while a script is installed

// The stand-in's reports (files refused, no SoundFont, no audio driver): to
// this function when one is set, else nowhere.
void        hostDMusicSetReport(void (*report)(const char* text));

// ---- The pulled output ----------------------------------------------------------------------------
constexpr int hostDMusicRate = 44100;
void        hostDMusicUsePull(bool on);                     // before Activate: headless whatever the display
// The next `frames` stereo frames (interleaved 16-bit) of the newest
// performance that pulls; false (and silence) when there is none.
bool        hostDMusicRender(int16_t* out, int frames);
int64_t     hostDMusicSampleTime();                         // frames rendered by that performance
// The synthesiser's program on a channel (0..15); -1 while no SoundFont is loaded.
int         hostDMusicChannelProgram(int channel);
// Writes interleaved 16-bit stereo frames as a WAV file; false on failure.
bool        hostDMusicWriteWav(const std::string& path, const std::vector<int16_t>& frames);

int         hostDMusicLiveObjects();                        // objects not yet freed (all kinds)
