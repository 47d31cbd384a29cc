// ============================================================================
//  zSimNpcSim.h - npcsim: NPCs of the game scripts living by their states
//  and routines in a level, without a window
//
//  The game scripts (a set of the data's scripts folder, GAME.SRC unless
//  told otherwise) are compiled with the game's built-ins; each NPC is made
//  from its instance and put at a waypoint of the level; the clock starts
//  at the given time. The levels: the scenario "hall" (its four places, no
//  level mesh: the NPCs stand where they are put), the scenario "room" (the
//  level kit's walking room, its way net's nodes the waypoints), or a world
//  file F.TVX of the data's worlds (its way net's waypoints, or any vob by
//  its name), read from a scratch copy of the data folder. In a level every
//  NPC walks on the runner's human figure (zSimHuman.h; the models the
//  scripts name are not read), or with the scripts' models (--models) in the
//  model its instance names, standing on its waypoint and counted as in the
//  camera's view (nothing is drawn; a model out of view would hold its idle
//  animations); each faces along its waypoint; without --player an
//  onlooker out of the world is the player, so that the NPCs stay awake.
//  The player (--player) is such an NPC too; the key script presses its keys.
//
//  Every frame the clock advances by the step, the key script's keys of the
//  frame go down or up, the command script's commands of the frame are
//  queued, and every NPC (the player first) runs its frame: with a body its
//  vob's frame (model, human AI, state machine), without one the state
//  machine with its command queue and routine. zRand and winRandom are
//  seeded. A trace line per frame and NPC:
//
//    frame clock INSTANCE (x, y, z) hp=H walk=W fight=F state=TEXT queue=[AIT_...]
//
//  with " anis=[...]" after it for an NPC with a body (its active
//  animations), followed by the log lines of the NPC layer ("U:NPC:",
//  "U:AI:", ...) that the frame reported, each as "  log: " + the line from
//  its module tag; a Fault or Fatal report of any module shows whole, from
//  its level on. With the perception log every NPC writes its perception
//  calls ("U:NPC:" name ":Call " ...).
//
//  With a save frame the session saves the game after that frame's trace
//  lines, as the game's SAVE GAME does (the vobs of its world, BINARY,
//  SAVEGAME0.TVX in the scratch copy of the data), and goes; a fresh session
//  at the saved clock time makes the level again, loads the savegame over
//  it, and the run goes on with the NPCs read from it, tracing as before.
//  The scripts stay compiled (their global variables are no part of a
//  savegame). In a level the NPCs read get the runner's figure and bind the
//  human AI read to it again.
//
//  A command script line is "frame INSTANCE verb args" (the first NPC of
//  that instance): goroute WAYPOINT, goto X Y Z [stop], turn DEGREES,
//  wait SECONDS, walkmode MODE, jumpforward X Y Z, climbup X Y Z, enemy
//  INSTANCE (its enemy from now on), grab INSTANCE (the grab command: the
//  NPC raises its arms to be grabbed by that one), say WAVE TEXT... (the line said with
//  that sound), playani [ANI] (without a name the face of its attitude
//  toward the player), attitude N (to all and to the player), output UNIT
//  (the library's line), cutscene FILE (the NPC joins that cutscene).
//
//  A speech run (--speech) hears nothing: a wave of the data's sound folders
//  plays for its length by the frame clock, other names do not load; the
//  cutscene player reads the data's cutscenes. Its trace lines end with
//  " cutscene=C mode=M face=[...]" (the NPC's cutscene flag, its queue's
//  mode, the faces its head shows but the random ones), and the frame's
//  lines after them show "  sound: ..." (loads, plays, releases) and
//  "  say: NAME "TEXT"" (a subtitle, " color C" when given one).
//  A placement "NAME=INSTANCE@WAYPOINT" names its NPC (its vob's name, a
//  cutscene's role): the trace line shows "NAME=INSTANCE", a command script
//  line's INSTANCE may be that name.
//  A placement's waypoint may be a spot "X,Y,Z" or "X,Y,Z,DEGREES" (the
//  feet there, facing that turn from +Z about the up axis).
//  With the scripts' models in a level a camera out of the world at the
//  first NPC's start is the current one: a quake that reaches it adds "  quake (X, Y, Z)" (its
//  amplitude there) after the frame's lines.
//  The shot of a frame is the top-down picture around the first NPC
//  (zSimScript.h), its rays from 300 above it, every NPC's box red.
// ============================================================================
#pragma once

#include "zSimKeys.h"

#include <string>
#include <vector>

struct zTSimNpcPlacement {
    std::string     name;                                       // what the NPC goes by (a cutscene's role); none: empty
    std::string     instance;
    std::string     waypoint;
};

struct zTSimNpcRun {
    std::string     dataDir;                                    // holds scripts/
    std::string     scenario = "hall";
    std::string     world;                                      // F.TVX in dataDir/worlds, instead of the scenario
    std::string     commands;                                   // the command script's file; none: empty
    std::string     scripts = "GAME.SRC";
    std::vector<zTSimNpcPlacement> npcs;
    int             hour = 8, minute = 0;
    int             frames = 100;
    float           stepMs = 40.0f;
    unsigned        seed = 1;
    bool            hasPlayer = false;
    zTSimNpcPlacement player;
    bool            scriptModels = false;                       // in a level: the models the scripts name
    bool            perceptionLog = false;                      // every NPC's perception calls logged (debugAI)
    bool            speech = false;                             // sounds and subtitles traced, cutscenes played
    std::vector<zTSimKeyEvent> keys;                            // the player's
    int             shotFrame = -1;
    std::vector<unsigned char>* shot = nullptr;                 // the shot's TGA bytes, when given
    int             saveAt = -1;                                // the frame after whose trace the game is saved and loaded
};

const std::vector<std::string>& zSimNpcScenarioNames();
// The game scripts `scripts` of DIR/scripts (a file such as GAME.SRC)
// compiled into `parser` with the game's built-ins and linked; false with
// `error` when they do not compile. The file layer's root is DIR after it
// and the parser's folder hook finds the scripts there.
bool                zSimCompileGameScripts(const std::string& dataDir, const std::string& scripts,
                                           class zCScriptParser& parser, class oCWorldClock* clock, std::string& error);
// "[NAME=]INSTANCE@WAYPOINT" into a placement; false when a part is empty.
bool                zSimParseNpcPlacement(const std::string& text, zTSimNpcPlacement& out);
// The trace lines; empty with `error` set when the run cannot start.
std::vector<std::string> zSimRunNpcs(const zTSimNpcRun& run, std::string& error);
