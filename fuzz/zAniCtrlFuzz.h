// ============================================================================
//  zAniCtrlFuzz.h - what the animation controller's fuzz targets share: the
//  classes, a character with a model of a few animations, and a check that a
//  controller's state stayed within its ranges
//
//  Included by exactly one source file per fuzz program.
// ============================================================================
#pragma once

#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oAniCtrl_Human.h"
#include "zSimNpc.h"
#include "oVob.h"
#include "zModel.h"
#include "zSimAniTable.h"

#include <cmath>
#include <cstdlib>

// The runner's character, registered so that savegames can name it.
class oCFuzzNpc : public zCSimNpc {
    zCLASS_DECLARATION(oCFuzzNpc)
};
zCLASS_DEFINITION(oCFuzzNpc)

inline void zAniCtrlFuzzInit(const char* scratchPrefix)
{
    static const zTClassEntry classes[] = { zCLASS_ENTRY(oCFuzzNpc, oCVob, 0) };
    zWorldFuzzInit(scratchPrefix);
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetCharacterClassList());
    zCClassDef::RegisterList(classes);
}

// A model with stands, a few cycles and fight animations of several modes.
inline zCModel* zAniCtrlFuzzModel()
{
    return zSimMakeAniModel({
        "S_RUN", "S_WALK", "S_SNEAK", "T_RUN_2_RUNL", "S_RUNL", "T_RUNBR_2_RUN", "T_STUMBLE", "T_JUMP_2_STAND",
        "S_1HRUN", "S_1HSAIM", "T_1HSATTACKL", "T_1HSTPARADEL", "S_1HSDEFEND", "T_BOWRELOAD", "S_BOWSHOOT",
        "S_WALKWL", "T_WALKWTURNL", "S_SWIM", "S_DIVE", "S_MAGAIM" });
}

// The controller's state lies within its ranges and its numbers are numbers.
inline void zAniCtrlFuzzCheck(const oCAniCtrl_Human& ctrl)
{
    if (ctrl.walkMode < 0 || ctrl.walkMode > 5 || ctrl.weaponMode < 1 || ctrl.weaponMode > 3 ||
        ctrl.wmodeLast < 0 || ctrl.wmodeLast > 9 || ctrl.wmodeSelect < 0 || ctrl.wmodeSelect > 9 ||
        (ctrl.changeWeapon != 0 && ctrl.changeWeapon != 1) || !std::isfinite(ctrl.diveTime))
        abort();
    const float values[] = { ctrl.wadeDepth, ctrl.swimDepth, ctrl.jumpUpForce, ctrl.swimTimeLimit, ctrl.diveTimeLimit,
                             ctrl.stepHeight, ctrl.floorSlopeMax, ctrl.bounceSlope, ctrl.wallHeadingMax };
    for (float v : values)
        if (!std::isfinite(v))
            abort();
}
