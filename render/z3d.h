// ============================================================================
//  z3d.h - the render library's part of the class registration order
//
//  Registered right after the foundation's list:
//      zCClassDef::RegisterList(zGetFoundationClassList());
//      zCClassDef::RegisterList(zGetRenderClassList());
//
//  It holds the visual base (abstract) and the decal visual. The decal class
//  itself belongs to the visual layer: that layer installs the function that
//  makes a new decal (zrenderDecalCreateHook) and answers GetClassDef of its
//  decals with zrenderDecalClassDef, the record registered here.
//
//  It also declares zCMesh, the static polygon geometry: level meshes, the
//  visual of static vobs and the building block of models and effects. A
//  mesh owns its vertices and polygons (each polygon owns one feature per
//  corner). Meshes are counted and kept in one global list, where a loaded
//  file is found again by name.
// ============================================================================
#pragma once

#include "zOBBox.h"
#include "zObject.h"
#include "zPolygon.h"
#include "zVisual.h"

#include <span>

std::span<const zTClassEntry> zGetRenderClassList();

extern zTCreateNewInstance zrenderDecalCreateHook;              // set by the visual layer
extern zCClassDef*         zrenderDecalClassDef;                // the "zCDecal" record while registered

class zCFileBin;
class zCMaterial;
class zCBspTree;
class zCMesh;

// What mesh lighting asks of the world layer, which installs it. Null: no
// vob is being drawn.
struct zTMeshWorldCalls {
    bool            (*RenderedVobOutdoors)() = nullptr;         // the vob being drawn is in an outdoor world
};

// The source importers Load reads through; a subsystem may install its own,
// null entries use this library's. Each fills the given mesh from the named
// file (found from the current directory) and reports its own failures.
struct zTMeshImporters {
    bool            (*load3DS)(const zTEXT& fileName, zCMesh* mesh) = nullptr;
    bool            (*loadQuakeBSP)(const zTEXT& fileName, zCMesh* mesh) = nullptr;
};

class zCMesh : public zCVisual {
    zCLASS_DECLARATION(zCMesh)
public:
                    zCMesh();                                   // empty, one reference, named "#" + live count
                    ~zCMesh() override;                         // Fatal unless the count was 1
                    zCMesh(const zCMesh&) = delete;
    zCMesh&         operator=(const zCMesh&) = delete;

    // Reference counting
    int             Release() override;                         // the count minus one; deleted below 2
    zCObject*       AddRef() override { ++refCtr; return this; }
    int             GetRefCtr() const override { return refCtr; }

    // The visual
    int             Render(zTRenderContext& renderContext) override;    // Render(clipFlags)
    void            ApplyLights(const zCArray<zCBspVob*>& lights, const zMAT4* trafoObjToWorld) override;
    zAABB3D         GetBBox3D() override { return bbox3D; }
    zOBB3D*         GetOBBox3D() override { return &obbox3D; }
    zTEXT           GetVisualName() override { return meshName; }
    bool            CanTestVisibility() override { return numPoly > 20; }

    // Drawing through the active camera and zrenderer (z3d_Render.cpp). The
    // camera position in the mesh's space is zCRenderCamera::activeCamPos.
    bool            Render(int clipFlags);                      // -1: box tested first; false when outside
    void            RenderTwoSided(bool fixedDepth, int clipFlags);  // front and back, camera rotation ignored
    void            RenderAtScreenPos(float x, float y, float z, bool fixedDepth);  // origin at pixel (x, y),
                                                                // depth z; the camera's transforms stay as set
    void            PrelightDefault(const zMAT4* trafoObjToWorld);  // static light from four fixed lights
    static zTMeshWorldCalls s_worldCalls;

    // The global list
    static zCMesh*  SearchName(const zTEXT& name);              // newest first; exact, case-sensitive
    zTEXT           GetMeshName() const { return meshName; }
    void            SetMeshName(const zTEXT& name) { meshName = name; }

    // Vertices and polygons; appending grows a full array by half its count (at least 1)
    void            GrowVertArray(int n);                       // capacity + n, contents kept
    void            GrowPolyArray(int n);
    zCMeshVertex*   AddVertex(const zVEC3& position);           // new, stamp -1
    zCMeshVertex*   AddVertex(zCMeshVertex* vert);              // appends an existing one; the mesh owns it
    zCMeshVertex*   VertexInMesh(const zVEC3& position) const;  // first closer than 0.01 on every axis; null
    zCMeshVertex*   AddVertexSmart(const zVEC3& position);      // welds onto VertexInMesh
    zCPolygon*      AddPoly(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c);
    zCPolygon*      AddQuad(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, zCMeshVertex* d);
    zCPolygon*      AddPoly();                                  // no corners; the caller fills it
    zCPolygon*      AddPoly(zCPolygon* poly);                   // appends an existing one; the mesh owns it
    void            DeletePoly(zCPolygon* poly);                // order of the rest kept; absent: nothing

    // Geometry
    void            ComputeBBox3D();                            // box tree of depth 3; all zeros when empty
    void            CalcNormals();
    void            TransformVertices(const zMAT4& m, bool recompute);
    void            Scale(const zVEC3& factors);                // vertices and box; no new box tree
    void            ScaleXZ(float sx, float sz);
    void            MergeMesh(zCMesh* other, const zMAT4& m);   // a transformed copy appended, vertices welded
    void            SetMaterial(zCMaterial* mat);               // every polygon, references counted

    // Rays (start, start + ray)
    zCPolygon*      TraceRayFirstHit(const zVEC3& start, const zVEC3& ray, zVEC3& hit) const;    // t <= 1, portals too
    zCPolygon*      TraceRayNearestHit(const zVEC3& start, const zVEC3& ray, zVEC3& hit) const;  // no portals, unbounded

    // Corner light
    void            ClearStaticLight();
    void            SetStaticLight(const zTRGBA& color);
    void            SetDynamicLight(const zTRGBA& color);
    void            CopyStaticToDynamicLight();
    void            CopyDynamicToStaticLight();

    // Merging and corner normals
    static void     ConvertTrisToNPolys(zCPolygon** polys, int count, zCMesh* mesh, bool flaggedOnly);
                                                                // coplanar neighbours of one material into convex
                                                                // polygons of up to 21 corners; merged ones deleted
                                                                // from `mesh` when given
    static void     ConvertTrisToNPolysPlain(zCPolygon** polys, int count, zCMesh* mesh, bool flaggedOnly);
                                                                // the same merges by restarting the scan after
                                                                // each (cubic): the reference for tests
    void            ComputeVertexNormals(int mode);             // 0 by material, 1 smooth, 2 flat; neighbours
                                                                // are this mesh's polygons
    void            ComputeVertexNormals(int mode, const zCBspTree* bsp);  // with a tree (modes 0, 1): neighbours
                                                                // are its polygons near each one; in mode 0 any
                                                                // smooth material qualifies
    void            CheckForMaterials();
    // Level of detail (zBSP_LOD.cpp): the set reduced by collapsing edges;
    // changed polygons are new copies in this mesh (flag 0x10)
    void            SimplifyPolys(const zCArray<zCPolygon*>& in, zCArray<zCPolygon*>& out);                        // Fatal for a non-portal polygon without material

    // Loading by name: shared, else the cache, else the source imported (and
    // cached). One reference for the caller; null when nothing was found.
    // Leaves DIR_COMPILED_MESHES or DIR_MESHES current.
    static zCMesh*  Load(const zTEXT& name);
    static zTMeshImporters s_importers;

    // The binary cache (.MSH): chunks 0xB000..0xB060 in a chunked binary file
    static bool     SaveMSH(zCFileBin& file, zCMesh* mesh);     // false (nothing written) over 65535 vertices;
                                                                // re-centres the polygons' u and v first
    bool            SaveMSHChunks(zCFileBin& file) { return SaveMSH(file, this); }
    bool            LoadMSH(zCFileBin& file);                   // into this empty mesh; false: use the source
                                                                // (damaged data is reported, the mesh left empty)
    bool            SaveMSHFile(const zTEXT& fileName);         // in DIR_COMPILED_MESHES
    bool            LoadMSHFile(const zTEXT& fileName);
    static int      GetMeshFileVersion() { return 5; }
    void            DeleteGeometry();                           // vertices and polygons freed, counts 0

    // Ready-made meshes (100 x 100 in the z = 0 plane)
    static zCMesh*  MakeQuadMesh(bool twoSided);
    static zCMesh*  MakeTriangleMesh();

    // The data, in this order.
    int             numPoly = 0;
    int             numVert = 0;
    zCMeshVertex**  vertList = nullptr;
    zCPolygon**     polyList = nullptr;
    zAABB3D         bbox3D{};
    zOBB3D          obbox3D;
    int             masterFrameCtr = 0;                         // render stamp
    uint8_t         hasLightmaps = 0;
    zCMesh*         next = nullptr;                             // global list
    zCMesh*         prev = nullptr;
    int             refCtr = 1;
    zTEXT           meshName;
    int             numVertAlloc = 0;
    int             numPolyAlloc = 0;

    static zCMesh*  s_meshRoot;                                 // head of the global list
    static int      s_numMeshes;                                // live meshes
    static bool     s_useMeshCache;                             // Load reads and writes caches, merges triangles

private:
    bool            CheckVertCount() const;                     // at most 65535 for the cache; else reported
    void            AppendVertex(zCMeshVertex* vert);
    void            AppendPoly(zCPolygon* poly);
};
