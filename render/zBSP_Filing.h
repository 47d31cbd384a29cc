// ============================================================================
//  zBSP_Filing.h - what the render BSP keeps of every vob filed in it
//
//  The BSP files vobs in its leaves, gathers them for drawing and hands them
//  to ray and box queries. zCBspVob is the part of a vob it reads for that:
//  the world transform and box, the kind, the stamp of the last render that
//  gathered it, the ground polygon, the leaves it is filed in and, for a
//  light, the range and static flag. Every vob of the world layer is a zCBspVob (its base), so
//  the BSP reads these fields directly and the world keeps them current as
//  its own. `owner` is the whole vob: the BSP never looks into it, it only
//  hands it back to the world in query results and in the drawing call.
//
//  A light's range and static flag stay in the light's settings; zTBspLight
//  is that part of them, and the light vob points bspLight at its own. Any
//  other vob, even one whose kind code says light, has range 0 and is not
//  static.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zTree.h"

class zCBspTreeLeaf;
class zCPolygon;
class zCRenderCamera;
class zCVob;

// Vob kind codes (zCBspVob::vobType). The game layer's kinds are listed here
// too, so that one list holds every code.
enum zTVobType : int {
    zVOB_TYPE_NORMAL      = 0,          // plain vob, trigger, mover, effect
    zVOB_TYPE_LIGHT       = 1,
    zVOB_TYPE_SOUND       = 2,
    zVOB_TYPE_LEVEL_COMPO = 3,
    zVOB_TYPE_SPOT        = 4,
    zVOB_TYPE_STARTPOINT  = 6,
    zVOB_TYPE_WAYPOINT    = 7,
    zVOB_TYPE_MARKER      = 8,
    zVOB_TYPE_MOB         = 128,        // interactive object (game layer)
    zVOB_TYPE_ITEM        = 129,        // item (game layer)
    zVOB_TYPE_NSC         = 130,        // character (game layer)
};

// The part of a light's settings the BSP reads.
struct zTBspLight {
    int             lightStatic = 1;                            // lit into the level; not a dynamic light
    float           range = 0.0f;
};

// ----------------------------------------------------------------------------
//  zCBspVob
// ----------------------------------------------------------------------------
class zCBspVob {
public:
    explicit        zCBspVob(zCVob* owner = nullptr) : owner(owner) {}
                    zCBspVob(const zCBspVob&) = delete;
    zCBspVob&       operator=(const zCBspVob&) = delete;

    bool            IsLight() const { return vobType == zVOB_TYPE_LIGHT; }
    float           GetLightRange() const { return bspLight ? bspLight->range : 0.0f; }
    bool            IsStaticLight() const { return bspLight && bspLight->lightStatic; }

    // The box's screen rectangle through the camera (its world-to-camera
    // matrix loaded); a centre closer than 2 units gives the whole screen.
    void            GetScreenRect(const zCRenderCamera& camera, float& x0, float& y0, float& x1, float& y1) const;
    static float    GetApproxLength(const zVEC3& v);            // a - a/16 + (b + c)/4 + (b + c)/8, a >= b >= c

    // ---- the data ----
    zCVob*          owner = nullptr;                            // the vob; null for a bare record
    zCArray<zCBspTreeLeaf*> leafList;                           // BSP leaves it is filed in
    zCArray<int>    leafSlotList;                               // its index in each of those leaves' lists (-1:
                                                                // unknown, searched for); kept by the filing code
    zMAT4           trafoOSToWS;                                // object to world; column 3 the position
    zAABB3D         bbox3DWS{};
    zTVobType       vobType = zVOB_TYPE_NORMAL;
    int             renderStamp = -1;                           // the BSP render's stamp once gathered in a frame
    zCPolygon*      groundPoly = nullptr;                       // the level polygon below it, or null
    const zTBspLight* bspLight = nullptr;                       // a light vob's settings; null for every other
};
