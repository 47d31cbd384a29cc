// ============================================================================
//  oKeyScript.h - a person's keys and a steady clock for runs without one
//
//  SKARBEL_KEYSCRIPT names a text file of lines "pump key down|up": the key
//  (a host key number, or one of the names below) goes down or up at the
//  n-th message pump of the run, counted from 1. Empty lines and lines
//  starting with "#" are skipped; a line that is none of these is reported
//  and skipped. SKARBEL_CLOCK_STEP makes the clock advance that many
//  milliseconds at every pump and at no other time, so that a run driven by
//  a key script takes the same course on any machine.
//
//  Keys: host key numbers (as a USB keyboard counts them) or the names of
//  hostKeyFromName: ESCAPE ENTER SPACE BACKSPACE TAB UP DOWN LEFT RIGHT
//  SHIFT CTRL ALT INSERT PAGEUP PAGEDOWN, F1 to F12, A to Z.
// ============================================================================
#pragma once

#include "zString.h"

#include <vector>

struct oTKeyScriptEvent {
    int             pump;                       // from 1
    int             key;                        // host key number
    int             down;                       // 1 down, 0 up
};

// The events of a script, in the order given; each line that is not
// understood is reported and left out.
std::vector<oTKeyScriptEvent> oParseKeyScript(const zTEXT& text);

// Reads both variables and, when either is set, drives the pumps from now on.
void        oInstallRunDriver();
// Drives the pumps with these events and clock step (0: the real clock).
void        oInstallRunDriver(std::vector<oTKeyScriptEvent> events, int clockStepMs);
void        oRemoveRunDriver();                 // the pump hook and the stepped clock off
int         oGetRunDriverPumps();               // pumps counted since the install
