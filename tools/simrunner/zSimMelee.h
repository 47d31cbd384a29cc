// ============================================================================
//  zSimMelee.h - a melee scene for the animation controller's tests,
//  benchmarks and fuzz targets
//
//  On a compiled ground: a fighter 100 above it at the origin, facing +z,
//  and its enemy, each with a controller bound on fists. The enemy's body is
//  a box 50 wide and 200 high (its model is not its visual). The fighter's
//  model has a root, four limbs (hands and feet) and "ZS_RIGHTHAND" on fixed
//  places, and the fist fight's animations (10 frames at 25 fps; with a
//  40 ms frame one frame per step):
//    T_FISTAT1, T_FISTAT1STEP, T_FISTAT2 (DEF_OPT_FRAME 5; the first two
//    strike with the right hand, T_FISTAT2 names no limb: the model's
//    MODELTAG gives it the left hand), T_FISTATTACKL (all four limbs),
//    T_FISTPARADEL/M/S (optimal frames 1, 2, 3), the way into the defend
//    stand and the stand itself of one frame each (defendFrames 2), the aim,
//    run and walk stands and the transitions between them.
//  Objects are boxes of any vob kind; the rig installs the controller's
//  object calls for its lifetime: kind 128 is an interactive object (hit),
//  129 an item (heard only), every other kind is ignored.
//
//  The class lists of the foundation, render, world, game base and
//  character layers must be registered first.
// ============================================================================
#pragma once

#include "oAniCtrl_Human.h"
#include "zSimLevel.h"
#include "zSimNpc.h"

#include <functional>
#include <vector>

class zCModel;
class zCVisual;

class zCSimMeleeRig {
public:
    static constexpr int kFightBase = 100;                      // classes by distance: < 100 0, < 150 1,
    static constexpr int kFightStep = 50;                       // < 200 2, < 300 3, < 400 4, else 5
    static constexpr int kFightFar = 100;
    static constexpr int kFightThird = 20;

    // The enemy at 120 ahead (class 1); `pieces` may add to the level before
    // it is compiled.
    explicit        zCSimMeleeRig(const std::function<void(zCSimLevel&)>& pieces = nullptr);
                    ~zCSimMeleeRig();
                    zCSimMeleeRig(const zCSimMeleeRig&) = delete;
    zCSimMeleeRig&  operator=(const zCSimMeleeRig&) = delete;

    // A box of `size` around `center` of vob kind `kind`, in the world.
    zCVob*          AddObject(const zVEC3& center, float size, int kind);
    // A character with a body box like the enemy's, in the world.
    zCSimNpc*       AddNpc(const zVEC3& position);
    // The world place of a node of the fighter's model.
    zVEC3           NodePosition(const char* name) const;
    void            PlaceEnemy(float distance);                 // on the z axis, level with the fighter
    // One frame: the fighter's model advances, then its hit check runs.
    void            Frame();
    int             HitsOn(const zCVob* object) const;          // object hits so far

    zCSimLevel      level;
    zCSimNpc*       fighter = nullptr;                          // the world owns both
    zCSimNpc*       enemy = nullptr;
    zCModel*        model = nullptr;                            // the fighter's visual
    zCModel*        enemyModel = nullptr;                       // owned
    oCAniCtrl_Human ctrl;
    oCAniCtrl_Human enemyCtrl;
    struct zTObjectHit {
        zCVob*      object;
        int         damage;
    };
    std::vector<zTObjectHit> objectHits;

private:
    void            Place(zCVob* vob, zCVisual* body, const zVEC3& position);
    static int      GetTargetKind(zCVob* vob, int& material);
    static void     Hit(zCVob* vob, int damage);
    static inline zCSimMeleeRig* current = nullptr;
    oCAniCtrl_Human::zTMeleeObjectCalls previousCalls;
};
