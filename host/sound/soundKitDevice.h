// ============================================================================
//  soundKitDevice.h - the kit's SDL2 audio output, as the kit's core sees it
// ============================================================================
#pragma once

#include "windows.h"

namespace kit {

bool        SdlAudioPresent();          // a display is used and SDL2 has an audio output device
bool        SdlAudioOpen(DWORD rate, DWORD latencyMs);     // plays what the mixer gives (silence here)
void        SdlAudioClose();

} // namespace kit
