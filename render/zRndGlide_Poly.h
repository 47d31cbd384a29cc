// ============================================================================
//  zRndGlide_Poly.h - the Glide renderer's polygon paths and deferred polygons
//
//  DrawPoly hands every clipped, projected polygon to the path the render
//  mode chose:
//      mode 0, 1   DrawPolyVertexLit       textured and vertex lit
//      mode 2      DrawPolyLightmapBase    lightmapped polygons drawn white
//      mode 3      DrawPolyLightmap        the lightmap pass over the base
//      mode 4      DrawPolyObject          vobs: alpha overrides, colour keys
//  Opaque polygons are drawn at once; transparent ones are copied into
//  zCRndAlphaPoly records and drawn far first by DrawDeferredPolys at the
//  end of the scene. Glide state goes through the caches in zrndGlide, so a
//  run of polygons of one kind costs no state calls after the first.
//
//  The code lives in zRndGlide_Poly.cpp.
// ============================================================================
#pragma once

#include "zColor.h"

#include <vector>

class zCMaterial;
class zCPolygon;
class zCRnd_Glide;
class zCTex_RndGlide;

// The sort works on keys and record numbers side by side, not on the records.
struct zTRndAlphaSortEntry {
    float           sortKey;
    int             record;
};

// One polygon kept back for the alpha sort; the records are reused frame
// after frame. A polygon of more corners is kept as fans of MAX_VERT corners
// that share one sort key. The corners of all records lie one after the
// other in one list of the renderer, so a frame's records stay small and
// close together however many corners each may have.
struct zCRndAlphaPoly {
    enum { MAX_VERT = 42 };

    struct zTCorner {
        float       oow;                        // reciprocal depth
        float       scrX, scrY;                 // pixels, without the snap bias
        float       texU, texV;
        zTRGBA      light;                      // corner light
    };

    int             alpha;                      // 0..255
    int             alphaFunc;                  // zTRnd_AlphaBlendFunc
    int             polyDrawMode;               // at deferral
    int             numVert;                    // 3..MAX_VERT
    int             firstCorner;                // in the renderer's corner list
    float           sortKey;                    // mean view depth; never NaN
    float           minDepth;                   // smallest view depth at deferral, for the mip level
    int             fullBright;                 // 1: white instead of the corner light
    int             keyColor;                   // colour key at deferral
    int             colorKeyOn;
    zCPolygon*      poly;
    zCMaterial*     material;
    zCTex_RndGlide* texture;                    // the frame to draw, or null
};

// Everything deferred in one frame: records, their corners and the order
// they are drawn in. The lists keep their room from frame to frame.
struct zTRndAlphaPolyList {
    std::vector<zCRndAlphaPoly>             records;
    std::vector<zCRndAlphaPoly::zTCorner>   corners;
    std::vector<zTRndAlphaSortEntry>        order;
    int                                     numRecords = 0;
    int                                     numCorners = 0;

    zCRndAlphaPoly& NewRecord(int numVert);     // corners reserved behind the last record's
    void            Clear() { numRecords = numCorners = 0; }
};

// The paths and their helpers; a friend of the renderer.
class zCRndGlide_PolyPaths {
public:
    static void     DrawPolyVertexLit(zCRnd_Glide* rnd, zCPolygon* poly);     // modes 0 and 1
    static void     DrawPolyLightmapBase(zCRnd_Glide* rnd, zCPolygon* poly);  // mode 2
    static void     DrawPolyLightmap(zCRnd_Glide* rnd, zCPolygon* poly);      // mode 3
    static void     DrawPolyObject(zCRnd_Glide* rnd, zCPolygon* poly);        // mode 4

    // Mip level for a texture with levels largest..smallest (Glide LOD
    // codes) at the nearest depth; depth <= 0 or not a number: largest.
    static int      MipLevel(float nearestDepth, int largest, int smallest, float mipRange);
    static int      PolyMipLevel(const zCPolygon* poly, const zCTex_RndGlide& tex);  // clipped corners, mip range

    // Colour paths: 2 wire, 3 vertex colour, 4 texture x vertex colour.
    static void     SetColorPath(zCRnd_Glide* rnd, int path, bool forced = false);
};
