// ============================================================================
//  zSimEffects.h - the runner's effect mode: visual effects played in a
//  level built in code by a script of timed commands
//
//  The effect and particle script sets are read from a scratch copy of
//  DIR/scripts (the parsers may leave their caches there). The level
//  "halls" is a floor with a wall across +z at 1200; its named vobs are
//  caster (0, 100, 0), npc1 (0, 100, 400), npc2 (0, 100, 700) and goal
//  (0, 100, 1000), all facing +z.
//
//  A script line is "frame verb args" ('#' starts a comment):
//      create FX INSTANCE      a new effect FX bound to the instance
//      lightning FX INSTANCE   the same as a lightning (initlist: its candidates)
//      place VOB x y z         a new named vob standing in for a figure
//      open FX | invest FX | cast FX
//      init FX ORIGIN [TARGET | x y z]
//      initlist FX VOB VOB ... the path through these vobs (its vob stays
//                              out of the world)
//      enter FX                the effect's vob into the world where it stands
//      level FX N              the invest level
//      stop FX KILL
//      move VOB x y z          a named vob to a place
//      remove FX               the effect (and its vob) deleted
//      hit FX level|VOB nx ny nz   a collision report with that normal
//  Every frame runs the commands of that frame, then every effect's vob in
//  the world, then traces each named effect in creation order: "frame name
//  phase level x y z" (phase new, open, init, invest, cast, stop) or "frame
//  name gone", then "frame world effects N" (the vobs carrying an effect).
//
//  With a world file (F.TVX in DIR/worlds) the effects play in that level
//  instead: the run works on a scratch copy of DIR with its configuration,
//  the level, its textures and the particles' pictures read from there, and
//  the same named vobs stand at the same places. A run with a shot brings
//  the board up and draws every frame, as the game does (particles are
//  emitted as they are drawn): the level and the effects from a camera
//  standing at (0, 180, 150) and looking at (0, 100, 700), after the
//  frame's commands and effects (the drawing runs no vob's frame); frame N
//  is the picture.
//  A lightning's line goes on with "phase P bolt VOB ... decals N scan S".
//
//  A script with spell lines (zSimSpells.h) plays in a game world: casters
//  with spell books cast the game's spells there, "spell FX CASTER" traces
//  the caster's selected spell as the effect FX, and the casters' lines
//  follow the frame's effect lines; the camera stands where the shot's does
//  from the start (the fireball shakes it).
// ============================================================================
#pragma once

#include <string>
#include <vector>

class zCEffectSim {
public:
    static const std::vector<std::string>& LevelNames();
    // A whole run; empty with `error` set for an unknown level, a script
    // that cannot be read or a bad line, or script sets that cannot be read.
    static std::vector<std::string> Run(const std::string& dataDir, const std::string& level,
                                        const std::string& scriptFile, int frames, float stepMs, unsigned seed,
                                        std::string& error);
    // The same in the world file `worldFile` (an empty name: the level
    // `level`); with `shot`, frame `shotFrame` as a TGA picture.
    static std::vector<std::string> Run(const std::string& dataDir, const std::string& level,
                                        const std::string& worldFile, const std::string& scriptFile, int frames,
                                        float stepMs, unsigned seed, int shotFrame, std::vector<unsigned char>* shot,
                                        std::string& error);
};
