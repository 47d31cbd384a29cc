// ============================================================================
//  zSimNpcSim.h - npcsim: NPCs of the game scripts living by their states
//  and routines in a level, without a window
//
//  The game scripts (a set of the data's scripts folder, GAME.SRC unless
//  told otherwise) are compiled with the game's built-ins; each NPC is made
//  from its instance and put at a waypoint of the scenario; the clock starts
//  at the given time. Every frame the clock advances by the step and every
//  NPC runs its AI frame: the state machine with its command queue and
//  routine. zRand and winRandom are seeded. A trace line per frame and NPC:
//
//    frame clock INSTANCE (x, y, z) hp=H walk=W fight=F state=TEXT queue=[AIT_...] anis=[...]
//
//  followed by the log lines of the NPC layer ("U:NPC:", "U:AI:", ...) that
//  the frame reported, each as "  log: " + the line from its module tag.
// ============================================================================
#pragma once

#include <string>
#include <vector>

struct zTSimNpcPlacement {
    std::string     instance;
    std::string     waypoint;
};

struct zTSimNpcRun {
    std::string     dataDir;                                    // holds scripts/
    std::string     scenario = "hall";
    std::string     scripts = "GAME.SRC";
    std::vector<zTSimNpcPlacement> npcs;
    int             hour = 8, minute = 0;
    int             frames = 100;
    float           stepMs = 40.0f;
    unsigned        seed = 1;
};

const std::vector<std::string>& zSimNpcScenarioNames();
// "INSTANCE@WAYPOINT" into a placement; false when either part is empty.
bool                zSimParseNpcPlacement(const std::string& text, zTSimNpcPlacement& out);
// The trace lines; empty with `error` set when the run cannot start.
std::vector<std::string> zSimRunNpcs(const zTSimNpcRun& run, std::string& error);
