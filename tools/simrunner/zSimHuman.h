// ============================================================================
//  zSimHuman.h - the runner's human: a recording character on a figure with
//  the human animations, driven by a human animation controller
//
//  zCHumanSimAI runs the frame in the human AI's order: death, the stand
//  check, the movement frame's first steps, the collision reaction, the air
//  state, the jump and fall handling, a scenario's keys, the last step. The
//  figure is the runner's (200 high, root 100 above the feet, head, hands
//  and feet) with the stands, the run, the standing jumps, the climbs, the
//  hang and the falls: climbs and flights carry the fly flag, the climbs
//  onto the ledge lift the root by their own motion.
// ============================================================================
#pragma once

#include "oAniCtrl_Human.h"

#include <functional>
#include <string>
#include <vector>

class zCModelPrototype;
class zCSimNpc;

class zCHumanSimAI : public oCAniCtrl_Human {
public:
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    std::function<void(zCHumanSimAI&)> decide;                  // the keys; null: none
    int             frame = 0;                                  // frames run so far
};

// The human figure; a new prototype with one reference for the caller.
zCModelPrototype*   zSimBuildHumanFigure();

// The human scenarios of the player mode ("human_..."), by name.
struct zTHumanScenario {
    const char*     name;
    void            (*build)(class zCPlayerSim& sim);
};
const std::vector<zTHumanScenario>& zSimHumanScenarios();
