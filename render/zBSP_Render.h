// ============================================================================
//  zBSP_Render.h - the per-frame state of the BSP render and its calls upward
//
//  Drawing the level (zCBspTree::Render and its walks) keeps one set of
//  process-wide state: the stamp of the current render, its counters, the
//  dynamic lights of the leaf being drawn, the texture batches, the lightmap
//  list and the outdoor horizon. It lives in zCBspTree::s_renderState and
//  zCBspTree::s_horizon (the tree being rendered and the render's stamp are
//  zCBspTree::s_currentTree and s_renderFrame); tests reset them with Reset().
//
//  Vobs, the sky and the world's counters belong to the world layer above.
//  The render reads what it needs of a vob from its zCBspVob part and calls
//  up only for what it cannot know, through zCBspTree::s_worldCalls, which
//  that layer fills in; a null member makes its operation answer "nothing":
//  no vob is drawn, no sky.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zTree.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class zCBspSector;
class zCBspTree;
class zCBspTreeNodeBase;
class zCBspVob;
class zCPolygon;
class zCTexture;
struct zTRGBA;

// The render's half of drawing one gathered vob. The world's DrawVob call
// decides what the vob asks for and goes through these steps in order:
// FaceCameraYaw (a vob turned about the vertical to the camera), EnterVobSpace,
// Drawn, DrawDebug; Remove before it takes a vob out of its world.
class zCBspVobDraw {
public:
    zCBspVobDraw(zCBspTree& tree, zCBspVob& vob, const zMAT4& camMatrix);

    zCBspVob&       Vob() const { return vob; }
    bool            FaceCameraYaw(zMAT4& trafo) const;          // the vob's world transform turned to the
                                                                // camera; false: no direction, keep it
    void            EnterVobSpace(int fullCamAlign);            // the camera into the vob's space (1: facing it)
    void            Drawn(int drawn);                           // counted, or (0) off the rendered list
    void            DrawDebug(int drawBBox3D, int hiddenVisual); // box and axes, if it or the tree asks
    void            Remove();                                   // off the rendered list

private:
    zCBspTree&      tree;
    zCBspVob&       vob;
    const zMAT4     camMatrix;                                  // the camera's before any vob
};

// What the BSP render cannot know of the world layer: how a vob is drawn and
// what becomes of it, and the sky. Everything else it reads from the vob's
// zCBspVob part.
struct zTBspWorldCalls {
    void            (*DrawVob)(zCBspVobDraw& draw) = nullptr;   // once per gathered vob and frame

    // The active sky controller
    void            (*RenderSkyPre)() = nullptr;
    void            (*RenderSkyPost)() = nullptr;
    void            (*ApplyCloudShadow)(zCPolygon* poly) = nullptr;
    // A batch of clipped polygons in drawing order: the light ApplyCloudShadow
    // would give their corners, one polygon after the other into `light`
    // (zCPolygon::MAX_CLIP_VERT at most each); 0: none given.
    int             (*ApplyCloudShadowToBatch)(zCPolygon* const* polys, int count, zTRGBA* light) = nullptr;
};

// The level pass lights and draws the polygons of a leaf in batches of at
// most this many polygons and corners.
constexpr int zBSP_LIGHT_BATCH_POLYS = 64;
constexpr int zBSP_LIGHT_BATCH_CORNERS = 1024;

// One texture's polygons of this frame.
struct zTBspTexBatch {
    zCArray<zCPolygon*> polys;
    int64_t         stamp = -1;                                 // the batch pass that last registered it
};

// The tree being rendered and the stamp of the render are zCBspTree's
// s_currentTree and s_renderFrame.
struct zTBspRenderState {
    int             leafsRendered = 0;
    int             vobsRendered = 0;
    int             horizonFill = 0;                            // drawn polygons raise the horizon
    zCArray<zCBspVob*> dynLights;                               // non-static lights of the leaf being drawn
    zCArray<zCTexture*>  texBatchList;                          // textures with polygons this frame
    // Every render of every tree counts here. The batches outlive the trees
    // and textures they saw, so their stamp cannot be s_renderFrame, which
    // each tree counts from 0: a texture (or one born at a dead one's address)
    // would find its batch registered by another tree's render of that number
    // and go undrawn.
    int64_t         batchPass = 0;
    zCArray<zCPolygon*>  lightmapList;                          // drawn polygons with a lightmap
    std::unordered_map<const zCTexture*, zTBspTexBatch> batches;

    // The world's counters, advanced by every render; the world reads and clears them.
    int             numVertsTransformed = 0;
    int             numPolysRendered = 0;
    int             numTrisRendered = 0;
    int             numNodesHidden = 0;                         // outdoor nodes the horizon hid (this render)

    // The sector pass of outdoor trees
    int             numSectorsVisited = 0;
    int             numSectorsRendered = 0;
    zCArray<zCBspSector*> activatedSectors;

    int             camLightRange = 7000;                       // the game changes it

    void            Reset();
};

// The subtrees a tree walk has still to visit, last pushed first. Walks keep
// them here rather than on the call stack, so that a degenerate tree of any
// depth is drawn without deep recursion.
struct zTBspWalk {
    struct zTEntry {
        zCBspTreeNodeBase* node;
        int         clipFlags;
        int         vobTest;
    };

    void            Push(zCBspTreeNodeBase* node, int clipFlags, int vobTest = 0);   // null: nothing
    bool            Pop(zTEntry& entry);                        // false when done

    std::vector<zTEntry> pending;
};

struct zTBspHorizon {
    enum { COLUMN_WIDTH = 4 };

    int             numColumns = 0;                             // vpWidth / 4
    std::vector<float> height;                                  // highest covered screen row per column
    std::vector<float> dist;                                    // XZ distance^2 of the occluder that set it
    float           minimum = 0.0f;                             // the smallest height
    zCArray<zAABB2D> spanList;                                  // openings seen from inside a sector

    void            SetColumnCount(int count);                  // storage follows the viewport
    void            Reset();
};
