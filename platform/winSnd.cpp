// ============================================================================
//  winSnd.cpp - the sound glue's entry points while no sound kit is bound:
//  nothing starts, and the exit says what it closes
// ============================================================================
#include "winSnd.h"

#include "win.h"
#include "winFile.h"

void sndStart() {}

void sndStop()
{
    if (sndEnabled)
        winLog("SND: Closing sound system");
}

void sndUpdate() {}
