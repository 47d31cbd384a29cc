// ============================================================================
//  dmInternal.h - what the stand-in's files share: the call record, the
//  report hook and the process's synthesiser
// ============================================================================
#pragma once

#include <string>

struct _fluid_synth_t;

bool            dmRecording();                          // a script is installed
void            dmNote(const std::string& line);        // into the call record, while recording
void            dmReport(const std::string& text);      // to the report hook
bool            dmPullForced();                         // hostDMusicUsePull

// The process's synthesiser with its SoundFont, made on first use; null when
// FluidSynth cannot make one. dmSynthLoaded says whether it exists yet.
_fluid_synth_t* dmSynth();
bool            dmSynthLoaded();
