// ============================================================================
//  zMaterial.h - the surface description polygons share
//
//  zCMaterial holds what the lighting, clipping and drawing of a polygon read
//  from its surface: texture, colour, blending, the smooth-shading switch and
//  the three lighting terms, the planar-mapping scale and the sector links the
//  BSP sets. Materials are shared and counted: every polygon that uses one
//  holds one reference (AddRef / Release).
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zColor.h"
#include "zObject.h"

class zCTexture;
class zCBspSector;

class zCMaterial : public zCObject {
public:
                    zCMaterial();                               // one reference, SetDefaults
                    ~zCMaterial() override = default;
                    zCMaterial(const zCMaterial&) = delete;
    zCMaterial&     operator=(const zCMaterial&) = delete;

    void            SetDefaults();                              // the values below; texture and name untouched

    // Reference counting (shared by polygons)
    zCObject*       AddRef() override { ++refCtr; return this; }
    int             Release() override;                         // one less; deleted at 0; returns what is left
    int             GetRefCtr() const override { return refCtr; }

    // The data, read directly by the polygon code and the renderer
    zCTexture*      texture = nullptr;                          // null: untextured
    zTRGBA          color;                                      // (150, 150, 150, 255)
    int             rndAlphaBlendFunc;                          // zTRnd_AlphaBlendFunc, 1 (none)
    int             smooth;                                     // 1: corner normals interpolated and lit
    float           smoothAngle;                                // 45 degrees
    float           ambient;                                    // lighting terms: 0.1
    float           offset;                                     //                 0.0
    float           diffuse;                                    //                 0.9
    zVEC2           texScale;                                   // planar mapping scale (1, 1)
    int             texAniMapMode;                              // 0: no texture-coordinate animation
    zVEC2           texAniMapDir;                               // u and v per millisecond
    zCBspSector*    bspSectorFront;                             // the sector the material's polygons face; null outdoors
    zCBspSector*    bspSectorBack;                              // a portal material: the sector behind it

private:
    int             refCtr = 1;
};
