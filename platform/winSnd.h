// ============================================================================
//  winSnd.h - the sound kit's glue as the rest of the framework sees it
//  (detection and output come with the sound code; the setting "sound on" is
//  in win.h)
// ============================================================================
#pragma once

#include "windows.h"

void        sndStart();                 // start-up step 33
void        sndStop();                  // within winExit, only while sound is on
void        sndUpdate();                // the pump's sound upkeep
