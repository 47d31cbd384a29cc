// ============================================================================
//  zVisual.h - the base of everything a vob can show
//
//  Meshes, soft-skin meshes, models, morph meshes, particle effects and decals
//  are visuals. A vob holds one and, every frame, asks it for its boxes, lets
//  it pick a level of detail for the viewing distance, hands it the lights
//  that touch it and lets it draw itself.
//
//  Code tests `visualKind`, never the run-time type. Every subclass
//  constructor sets it; the base leaves it unset.
//
//  The base counts no references (zCObject's Release deletes); the shared
//  visuals (meshes, models, morph meshes) override the three reference
//  operations with a real count.
// ============================================================================
#pragma once

#include "zBVolume.h"
#include "zObject.h"
#include "zTree.h"

class zCBspVob;
class zCVob;
class zFILE;
class zOBB3D;
// What a visual's Render is handed.
struct zTRenderContext {
    int             clipFlags = -1;                             // frustum planes still to clip against;
                                                                // -1: the box not tested yet
};

// Visual kind codes (zCVisual::visualKind)
enum {
    zVISUAL_KIND_PARTICLEFX = 1,        // zCParticleFX
    zVISUAL_KIND_DECAL      = 2,        // zCDecal
    zVISUAL_KIND_MESH       = 3,        // zCMesh
    zVISUAL_KIND_MODEL      = 4,        // zCModel
    zVISUAL_KIND_SOFTSKIN   = 5,        // zCMeshSoftSkin
    zVISUAL_KIND_MORPHMESH  = 6,        // zCMorphMesh
};

class zCVisual : public zCObject {
    zCLASS_DECLARATION(zCVisual)
public:
                    zCVisual() = default;
                    ~zCVisual() override = default;             // releases nothing (not even the next LOD)

    // Virtual operations after those of zCObject, in slot order (7..21).
    virtual int     Render(zTRenderContext& renderContext) = 0; // non-zero when something was drawn
    virtual bool    HasLocalBBox() const { return true; }       // GetBBox3D in object space (false: world space)
    virtual zAABB3D GetBBox3D() = 0;
    virtual zOBB3D* GetOBBox3D() { return nullptr; }            // the box tree, or null
    virtual zTEXT   GetVisualName() = 0;                        // the name it is found again under
    virtual bool    IsFinished() { return false; }              // a visual that plays out by itself has ended
    virtual void    SetOwnerVob(zCVob* /*vob*/) {}              // the vob that now shows this visual
    virtual void    ApplyLights(const zCArray<zCBspVob*>& /*lights*/, const zMAT4* /*trafoObjToWorld*/) {}
    virtual bool    CanTestVisibility() { return true; }        // drawing the box as a visibility test first is worth it

    // The visual's own properties in the old text world form.
    virtual void    ParsePropertyLine(const zTEXT& /*line*/) {}
    virtual void    ParsePropertyText(const zTEXT& /*text*/) {}
    virtual zTEXT   GetPropertyText() { return zTEXT(); }
    virtual void    WritePropertyText(zFILE& /*file*/, int /*unused*/) {}
    virtual void    ReadPropertyText(zFILE& /*file*/, int /*unused*/) {}

    // Level of detail for a viewing distance: the visual to draw (null
    // beyond the chain's last far distance, `alpha` then untouched) and its
    // opacity, 1.0 up to the near fade-out distance and falling linearly to 0
    // at the far distance. A distance equal to a limit counts as inside it.
    virtual void    SelectLOD(float distance, zCVisual*& visual, float& alpha);

    // Hangs `visual` behind the last visual of this one's next-LOD chain: its
    // own next link is cleared and its previous link set to that last one.
    // Null, or a visual already in the chain, changes nothing.
    void            AppendNextLOD(zCVisual* visual);

    // The data, in this order.
    zCVisual*       nextLODVisual = nullptr;                    // next coarser level; not owned
    zCVisual*       prevLODVisual = nullptr;                    // the finer level whose next this is; not owned
    float           lodFarDistance = 4000.0f;                   // used up to this distance
    float           lodNearFadeOutDistance = 3000.0f;           // fades out from here
    int             visualKind;                                 // set by each subclass constructor
};
