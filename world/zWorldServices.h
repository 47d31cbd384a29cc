// ============================================================================
//  zWorldServices.h - what the world asks of the layers above it
//
//  The sky lives above the world layer. The world and the level vobs reach
//  it only through these narrow interfaces, which that layer implements and
//  installs; tests install recording doubles. Until something is installed
//  the world uses plain sky controllers. The sound and music systems'
//  interfaces are zSound.h and zMusic.h.
// ============================================================================
#pragma once

#include "zMusic.h"
#include "zSound.h"
#include "zString.h"

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zColor.h"
#include "zTree.h"

class zCModelNodeInst;
class zCPolygon;
class zCVisual;
class zCVob;
struct zTRenderContext;

// ----------------------------------------------------------------------------
//  zCSkyControler - the sky of a world; the indoor one and the outdoor one
//
//  The base is the indoor sky: it clears the screen with its background
//  colour and leaves the far distance to the active camera. The outdoor sky
//  (zCSkyControler_Outdoor, in the visual layer) follows the time of day and
//  is made through zCreateSkyControlerHook. Time of day: 0 (and 1) is noon,
//  0.25 18:00, 0.5 midnight, 0.75 06:00.
// ----------------------------------------------------------------------------
class zCSkyControler {
public:
                    zCSkyControler() = default;
    // Virtual operations in slot order.
    virtual         ~zCSkyControler() = default;
    virtual void    SetTime(float /*time*/) {}
    virtual float   GetTime() { return 0.0f; }
    // The active camera's far clip (0 when negative) and the renderer's fog
    // range (distance x 0.25, distance), mode 0. A non-finite distance is
    // reported and changes nothing.
    virtual void    SetFarZ(float distance);
    virtual float   GetFarZ();                                  // the active camera's far clip; -1 without one
    virtual void    SetBackgroundColor(const zTRGBA& color) { backgroundColor = color; }
    virtual zTRGBA  GetBackgroundColor() { return backgroundColor; }
    virtual void    UpdateWorldLight() {}                       // the fog band from the level
    // Called by the BSP render's level pass of the world using this sky.
    virtual void    ApplyCloudShadow(zCPolygon* /*poly*/) {}    // its dynamic light was just reset
    virtual void    RenderSkyPre();                             // before the level: clears to the background
    virtual void    RenderSkyPost() {}                          // what lies in front of the level
    virtual int     IsOutdoor() const { return 0; }
    // That pass's polygons in batches, each clipped, in drawing order: the
    // light ApplyCloudShadow would give each one's corners (the first
    // numClipVert, at most MAX_CLIP_VERT), written in turn into `light`.
    // False: none given; the pass calls ApplyCloudShadow polygon by polygon.
    virtual bool    ApplyCloudShadowToBatch(zCPolygon* const* /*polys*/, int /*count*/, zTRGBA* /*light*/)
    {
        return false;
    }

    zTRGBA          backgroundColor{0, 0, 0, 255};
};
// Installed by the sky's layer: a new controller of the kind asked for,
// owned by the caller; null makes a plain one.
extern zCSkyControler* (*zCreateSkyControlerHook)(int outdoor);
extern zCSkyControler* zskyControler;                           // the engine's current sky controller

// Installed by the effects layer: the particle effects in memory.
extern int (*zCountParticleFXHook)();

// ----------------------------------------------------------------------------
//  What the world asks of the level vobs (lights, sound vobs), installed by
//  their layer. A null entry does nothing.
// ----------------------------------------------------------------------------
struct zTWorldLevelVobCalls {
    void            (*DoSoundUpdate)(zCVob* soundVob) = nullptr;    // a sound vob in the camera's leaf, each pass
    void            (*StartSound)(zCVob* soundVob) = nullptr;       // it came into the camera's leaf
    void            (*StopSound)(zCVob* soundVob) = nullptr;        // it left the camera's leaf
    void            (*ResetLightRange)(zCVob* lightVob) = nullptr;  // after a read: sets its range again
    int             (*CountLightPresets)() = nullptr;               // presets in memory ("ZWORLD STATUS")
    void            (*AnimateLight)(zCVob* lightVob) = nullptr;     // a drawn light, once per rendered frame
    void            (*RenderLightFlare)(zCVob* lightVob) = nullptr; // its lens flare and corona, after its visual
};

extern zTWorldLevelVobCalls zlevelVobCalls;

// ----------------------------------------------------------------------------
//  What vob drawing asks of the decal and model visuals, installed by their
//  layer. A null entry: a decal draws through its plain Render, a model is
//  told nothing.
// ----------------------------------------------------------------------------
struct zTWorldVisualCalls {
    // The decal's aligned draw: turned by the vob's camera alignment mode
    // (zVISUAL_CAMALIGN_...), clipped by the context's flags. Non-zero when drawn.
    int             (*RenderDecalAligned)(zCVisual* decal, int camAlign, zTRenderContext& context) = nullptr;
    // The model's mark of whether it was drawn this frame.
    void            (*SetModelDrawnThisFrame)(zCVisual* model, int drawn) = nullptr;
};

extern zTWorldVisualCalls zvisualCalls;

// ----------------------------------------------------------------------------
//  What the movement and per-frame code asks of model visuals, installed by
//  the model layer. A null entry: the model has no collision box, no root
//  motion, no velocity and no nodes.
// ----------------------------------------------------------------------------
struct zTWorldModelCalls {
    // The box the model collides with, in its object space; 0 when none.
    int             (*GetCollisionBox)(zCVisual* model, zAABB3D& box) = nullptr;
    // The root's current velocity in the model's object space (units/s).
    zVEC3           (*GetRootVelocity)(zCVisual* model) = nullptr;
    // Advances the animation by this frame; the root's translation in object
    // space and, when hasRotation is set, its rotation.
    void            (*AdvanceAnimations)(zCVisual* model, zCVob* vob, zVEC3& rootTranslation,
                                         zQUAT& rootRotation, int& hasRotation) = nullptr;
    // Asks for the memory the model's next advance reads first, without
    // waiting for any of it (the model's own lines are already asked for).
    void            (*PrefetchAdvance)(const zCVisual* model) = nullptr;
    zCModelNodeInst* (*SearchNode)(zCVisual* model, const zTEXT& name) = nullptr;   // null when unknown
    zMAT4           (*GetNodeTransform)(zCVisual* model, zCModelNodeInst* node) = nullptr;   // in object space
    // The node's box in world space for the model placed by trafoOSToWS.
    zAABB3D         (*GetNodeBBox3D)(zCVisual* model, zCModelNodeInst* node, const zMAT4& trafoOSToWS) = nullptr;
    zCVisual*       (*GetNodeVisual)(zCVisual* model, zCModelNodeInst* node) = nullptr;   // null when none
    // The other model's nodes that the node (of model, placed by trafoOSToWS)
    // touches, appended to hitNodes.
    void            (*CollectNodesHit)(zCVisual* model, zCModelNodeInst* node, const zMAT4& trafoOSToWS,
                                       zCVisual* otherModel, const zMAT4& otherTrafoOSToWS,
                                       zCArray<zCModelNodeInst*>& hitNodes) = nullptr;
};

extern zTWorldModelCalls zmodelCalls;

// ----------------------------------------------------------------------------
//  What the per-frame pass asks of the layer whose vobs own more than the
//  vob part (characters: their own fields, their AI's, the records those
//  point to), installed by that layer. Each entry only asks for memory,
//  waits for none of it and reads only lines asked for a step before; it is
//  called for awake vobs of any kind and leaves alone those not its own. A
//  null entry asks for nothing.
// ----------------------------------------------------------------------------
struct zTVobFrameCalls {
    // At the start of the vob's own pass, before its animation step: what
    // its AI reads first, found through the lines the last two steps asked for.
    void            (*AskForOwnStart)(const zCVob* vob) = nullptr;
    // For the pass that comes next, once its vob's lines have arrived: the
    // lines of the kind's own part and its AI's that the pass reads.
    void            (*AskForNextLines)(const zCVob* vob) = nullptr;
    // For the pass that comes next, once those lines have arrived: the
    // records they point to.
    void            (*AskForNextData)(const zCVob* vob) = nullptr;
};

extern zTVobFrameCalls zvobFrameCalls;

// ----------------------------------------------------------------------------
//  What a mover asks of its animated model, installed by the model layer. A
//  null entry does nothing (and reports no animation as active).
// ----------------------------------------------------------------------------
struct zTMoverModelCalls {
    void            (*StartAni)(zCVisual* model, const zTEXT& aniName) = nullptr;
    void            (*StartAniByIndex)(zCVisual* model, int index) = nullptr;  // of the name-sorted list
    int             (*GetNumAnis)(zCVisual* model) = nullptr;
    int             (*IsAniActive)(zCVisual* model, const zTEXT& aniName) = nullptr;
    void            (*ReverseActiveAnis)(zCVisual* model) = nullptr;   // forward ones backward and back
};

extern zTMoverModelCalls zmoverModelCalls;

