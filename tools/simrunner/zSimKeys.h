// ============================================================================
//  zSimKeys.h - the player's keys in the runner: key scripts and a human
//  driven by its human AI
//
//  A key script has lines "frame key down|up" (SKARBEL_KEYSCRIPT's line
//  form, counted in frames from 0): the key goes down or up at the start of
//  that frame. A key is a host key number (as a USB keyboard counts them) or
//  a name of hostKeyFromName: ESCAPE ENTER SPACE BACKSPACE TAB UP DOWN LEFT
//  RIGHT SHIFT CTRL ALT INSERT (the keypad's) PAGEUP PAGEDOWN, F1 to F12,
//  A to Z. Empty lines and
//  lines starting with "#" are skipped; unknown keys, frames before the
//  previous line's and anything else are reported with the line number
//  (zLOG) and skipped. Keys reach the framework's key table as the keyboard
//  hook puts them there (virtual key, 256 more for extended keys; Num Lock off).
//
//  zSimRunKeys runs a keys scenario ("keys_..."): the level built in code,
//  the player a recording character on the runner's human figure whose AI
//  is the game's human AI (oCAIHuman), followed by the camera mode's camera
//  AI (the shipped modes of dataDir/scripts/camera.src) that the session
//  hands to the human AI. The trace is the player mode's with the walk mode,
//  the camera's mode after the frame, the camera events reported and the
//  noises made.
// ============================================================================
#pragma once

#include <string>
#include <vector>

struct zTSimKeyEvent {
    int             frame;                                      // from 0
    int             code;                                       // key table index
    int             down;                                       // 1 down, 0 up
};

// The events of a script, in the order given; `errors` (when given) gets
// the text of every line reported.
std::vector<zTSimKeyEvent> zSimParseKeyScript(const std::string& text, std::vector<std::string>* errors = nullptr);
// The events of the key script `file`; false when it cannot be read.
bool                zSimReadKeyFile(const std::string& file, std::vector<zTSimKeyEvent>& keys,
                                    std::vector<std::string>* errors = nullptr);
// The events of `frame` into the key table, from `next` on (advanced past them).
void                zSimPressKeys(const std::vector<zTSimKeyEvent>& keys, size_t& next, int frame);
// The key table index of a key word; -1 for none.
int                 zSimKeyCode(const std::string& word);

const std::vector<std::string>& zSimKeyScenarioNames();
// The trace lines of a run (empty for an unknown scenario or an unreadable
// camera script); with shotFrame >= 0 the shot of that frame goes to *shot
// (zCPlayerSim::Shot).
std::vector<std::string> zSimRunKeys(const std::string& dataDir, const std::string& scenario,
                                     const std::vector<zTSimKeyEvent>& keys, int frames, float stepMs,
                                     int shotFrame = -1, std::vector<unsigned char>* shot = nullptr);
