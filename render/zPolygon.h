// ============================================================================
//  zPolygon.h - the convex polygon of meshes and of the BSP level
//
//  A zCPolygon is an outline of shared vertices (zCMeshVertex, owned by the
//  mesh) with one feature per corner (zCMeshFeature: texture coordinates,
//  static and dynamic light, normal; owned by the polygon in one block with
//  both lists), a plane, a material (one reference held) and optionally a
//  lightmap. Vertices, polygons and the corner blocks of triangles and quads
//  come from record pools (zBlockPool.h): plain new and delete as ever.
//
//  Each frame the visible polygons are clipped against the current camera's
//  side planes into fixed clip pools (nothing is allocated while clipping);
//  ResetClipPools empties them at the start of the frame. The renderer draws
//  numClipVert corners from clipVert / clipFeat.
//
//  The corners and the clipped outline are plain pointer lists: walk them as
//      for (int i = 0; i < poly->polyNumVert; i++) poly->vertex[i]->position
//      for (int i = 0; i < poly->numClipVert; i++) poly->clipVert[i]->vertScrX
//
//  Outlines come from files: up to 255 corners, any coordinates. Nothing here
//  writes outside a list or pool for such input; a clip that would need more
//  room than there is fails and the polygon is not drawn.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zBlockPool.h"
#include "zColor.h"
#include "zTree.h"

#include <cstdint>

class zCBspVob;
class zCMaterial;
class zCMesh;
class zCTexture;

// ----------------------------------------------------------------------------
//  Corner records
// ----------------------------------------------------------------------------
struct zCMeshVertex {
    zVEC3           position = zVEC3(0, 0, 0);
    int             transformed = -1;                           // frame stamp; -1: not transformed this frame
    zVEC3           vertCamSpace;                               // camera space, z is the depth
    float           vertCamSpaceZInv;                           // the renderer's 1/z
    float           vertScrX, vertScrY;                         // pixels

    zBLOCKPOOL_OPERATORS(zCMeshVertex)                          // a mesh's vertices side by side
};

struct zCMeshFeature {
    float           texu = 0.0f, texv = 0.0f;                   // a new corner maps to 0, 0
    zTRGBA          lightStat{0, 0, 0, 255};                    // baked
    zTRGBA          lightDyn{0, 0, 0, 255};                     // what is drawn this frame
    zVEC3           vertNormal = zVEC3(0, 0, 0);
};

// A light as the lighting reads it from a light vob.
struct zTPolyLight {
    zVEC3           position;                                   // world
    zTRGBA          color;                                      // r, g, b used
    float           range;
    float           rangeInv;                                   // 1 / range
    int             lightQuality;                               // 0 HIGH, 1 MEDIUM, 2 LOW_FASTEST, 3
};

// ----------------------------------------------------------------------------
//  zCPolygon
// ----------------------------------------------------------------------------
class zCPolygon {
public:
    enum {
        MAX_VERT            = 255,                              // polyNumVert is a byte
        MAX_CLIP_VERT       = MAX_VERT + 4,                     // a convex outline gains one corner per side plane
        CLIP_VERT_POOL      = 8192,
        CLIP_FEAT_POOL      = 8192,
        CLIP_LIST_POOL      = 16384,
        CLIP_LIST_LIMIT     = 16352,                            // above this no polygon is clipped any more
    };

                    zCPolygon() = default;
                    ~zCPolygon();                               // frees the lists, releases the material
                    zCPolygon(const zCPolygon&) = delete;
    zCPolygon&      operator=(const zCPolygon&) = delete;
    zBLOCKPOOL_OPERATORS(zCPolygon)

    // ---- Building and editing ----
    int             AllocVerts(int n);                          // n more corners (at most 255 in all); new count
    void            AddVertex(zCMeshVertex* vert);
    void            AddVertexAndFeature(zCMeshVertex* vert, const zCMeshFeature* feat);
    void            SetVertices(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c);   // last three; CalcNormal
    void            SetVertices(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, zCMeshVertex* d, bool calcNormal);
    void            SetVertex(int index, zCMeshVertex* vert);   // grows so the index exists
    void            SetFeature(int index, const zCMeshFeature& feat);  // copied
    void            SetMapping(const zVEC2& a, const zVEC2& b, const zVEC2& c);   // corners 0, 1, 2
    void            SetMapping(int index, const zVEC2& uv);
    void            SetMaterial(zCMaterial* mat);               // takes a reference, releases the old one
    void            SetLightmap(zCTexture* lm);                 // takes a reference, releases the old one
    void            CopyValuesTo(zCPolygon* target) const;      // plane, flags, material, own feature copies
    void            CopyTo(zCPolygon* target) const;            // everything; own lists, same vertices
    void            DeleteVertexLists();                        // polyNumVert 0
    // Lays the pooled corner blocks (triangles and quads) of `polys` out again
    // in that order (a polygon listed twice where it is first met): the same
    // blocks trade contents, so their values stay and nothing is allocated.
    // Every pointer `holders` keep into a moved block (clipped corner lists,
    // too) follows it; holders must name each polygon that can hold one
    // (given sorted by address, each once, they are not copied to be sorted).
    static void     LayOutCornerBlocks(zCPolygon* const* polys, int numPolys, zCPolygon* const* holders,
                                       int numHolders);
    void            Clear();                                    // lists freed, material released
    // Asks for the corner block (vertex and feature lists, then the features;
    // at most four cache lines) ahead of a walk over the corners, so that it
    // arrives while other work runs. Only a hint: nothing is read. Forced
    // inline: a call to a function that only prefetches is free of effects,
    // and the compiler may drop it.
    [[gnu::always_inline]] inline void PrefetchFeatures() const;

    // ---- Geometry ----
    bool            CalcNormal();                               // plane + dominant axis; false (and a warning) if degenerate
    void            CalcDominantAxis();                         // x on an x/y tie, z only when strictly largest
    int             GetDominantAxis() const { return axisFlags & 3; }
    int             GetPortalKind() const { return flags & 3; } // 0: ordinary polygon
    void            GetCenter(zVEC3& center) const;
    zVEC3           GetCenter() const { zVEC3 c; GetCenter(c); return c; }
    void            GetBBox3D(zAABB3D& box) const;
    float           GetArea() const;
    bool            HasVertex(const zCMeshVertex* vert) const;  // by identity
    bool            HasEdge(const zCMeshVertex* a, const zCMeshVertex* b) const;  // b follows a (closing edge too)
    int             ClassifyPlane(const zPLANE& plane) const;   // 2 on, 0 front, 1 behind, 3 spanning (0.001)
    int             ClassifyPlaneBSPBuild(const zPLANE& plane) const;  // the same with tolerance 0.5
    void            SplitPolygon(const zPLANE& plane, zCPolygon* front, zCPolygon* back, zCMesh* mesh) const;
                                                                // into two empty polygons; new corners go to
                                                                // `mesh` (zBSP_Build.cpp)

    // Collision and tracing
    bool            CheckRayIntersection(const zVEC3& start, const zVEC3& dir, zVEC3& hit, float& t) const;     // front faces
    bool            CheckRayPolyIntersection(const zVEC3& start, const zVEC3& dir, zVEC3& hit, float& t) const; // either side
    bool            CheckBBoxIntersection(const zAABB3D& box) const;
    bool            CheckSphereIntersection(const zSPHERE3D& sphere) const;  // touching counts
    bool            IsPointInside2D(const zVEC3& hit) const;
    int             OverlapsXZ(const zCPolygon* other) const;  // 1 when this one, seen from above, overlaps
                                                                // the other (zBSP_Occluders.cpp)    // in the projection along the dominant axis

    // ---- Clipping (per frame) ----
    static void     ResetClipPools();
    void            ResetClipVertList();                        // draw the polygon's own outline
    bool            ClipToPlane(zCMeshVertex** inVert, zCMeshFeature** inFeat, int inCount,
                                zCMeshVertex** outVert, zCMeshFeature** outFeat, int& outCount,
                                const zPLANE& plane, int outCapacity = MAX_CLIP_VERT);  // true: >= 3 corners left
    bool            ClipToFrustum(int clipFlags);               // bits 0-3; false: nothing left, or no room
    void            GetScreenBBox2D(zAABB2D& box) const;
    void            DrawWire(int color) const;                  // queued debug lines, corners rounded

    static int      GetNumClipVertUsed();                       // pool use counts, for the renderer's statistics
    static int      GetNumClipListUsed();
    static bool     IsClipPoolList(zCMeshFeature* const* list);   // a clipped outline's features in the pools

    // ---- Lighting and texture mapping ----
    void            ResetStaticLight();                         // (0, 0, 0, 255)
    void            SetStaticLight(const zTRGBA& color);
    void            SetDynamicLight(const zTRGBA& color);
    void            CopyStaticToDynamicLight();
    static void     LightPolyList(const zCArray<zCBspVob*>& lights, zCPolygon** polys, int numPolys,
                                  const zMAT4* worldToPoly = nullptr);
    static void     LightPolyList(const zTPolyLight* lights, int numLights, zCPolygon** polys, int numPolys,
                                  const zMAT4* worldToPoly = nullptr);  // lights given directly
    void            LightDynamicClipped(const zCArray<zCBspVob*>& lights);
    void            ApplyCamLight(const zVEC3& camPos, int range);
    void            TexApplyPlanarMapping(float scaleU, float scaleV, bool useMatScale);
    void            TexApplyMapping(const zVEC3& origin, zVEC3 axisU, zVEC3 axisV, bool useMatScale);
    void            TexCorrectUV();

    // A light vob's position, colour, range and quality at this moment, as the
    // world layer reads them (null: no light is applied).
    static void     (*getLightHook)(const zCBspVob* light, zTPolyLight& out);
    // The camera light's range for meshes and the BSP: 7000 at start; the game
    // changes it, 0 switches the camera light off.
    static int      s_camLightRange;

    // ---- The data, in this order; read directly by the renderer and the BSP ----
    int             numClipVert = 0;
    zCMeshVertex**  clipVert = nullptr;
    zCMeshFeature** clipFeat = nullptr;
    uint8_t         polyNumVert = 0;
    zCMeshVertex**  vertex = nullptr;
    zCMeshFeature** feature = nullptr;                          // vertex starts the owned block of both lists
    int             renderStamp = -1;
    zPLANE          polyPlane{0.0f, zVEC3(0.0f, 0.0f, 0.0f)};
    zCMaterial*     material = nullptr;
    zCTexture*      lightmap = nullptr;                         // one reference held
    uint8_t         flags = 0;                                  // bits 0-1 portal kind; 4 occluder, 8 sector polygon
    uint8_t         axisFlags = 0;                              // bits 0-1 dominant axis

private:
    static void     LightPolysBy(const zTPolyLight& light, bool first, zCPolygon** polys, int numPolys,
                                 const zMAT4* worldToPoly);
    bool            GrowTo(int count);                          // at least `count` corners; false past 255
};

inline void zCPolygon::PrefetchFeatures() const
{
    constexpr int kLine = 64;
    const char* block = reinterpret_cast<const char*>(vertex);
    const int bytes = int(polyNumVert) * int(sizeof(zCMeshVertex*) + sizeof(zCMeshFeature*) + sizeof(zCMeshFeature));
    if (!block || bytes == 0)
        return;
    const int last = (bytes < 4 * kLine ? bytes : 4 * kLine) - 1;   // the block's start need not open a line
    __builtin_prefetch(block);
    if (last >= kLine)
        __builtin_prefetch(block + kLine);
    if (last >= 2 * kLine)
        __builtin_prefetch(block + 2 * kLine);
    __builtin_prefetch(block + last);
}
