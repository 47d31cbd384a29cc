// ============================================================================
//  hKeyNames.h - the host keys by the names key scripts give them
// ============================================================================
#pragma once

// The host key (USB HID usage id) of a key script's word: a number of up to
// three digits is the host key number itself; else a name: ESCAPE ENTER
// SPACE BACKSPACE TAB UP DOWN LEFT RIGHT SHIFT CTRL ALT (the left ones)
// INSERT (the keypad's) PAGEUP PAGEDOWN, F1 to F12, A to Z. -1 for anything
// else.
int     hostKeyFromName(const char* word);
