// ============================================================================
//  zWorld.h - the world: level geometry, the vob tree, the awake vobs
//
//  A zCWorld holds everything of one level: the construction BSP that keeps
//  the level mesh while it is compiled and the render BSP that is drawn and
//  traced, the vobs as a tree (zCVobTreeNode; new children in front), the
//  vobs that are awake and get a per-frame pass, the way net and the two sky
//  controllers. The game world derives from it.
//
//  A vob belongs to at most one world; it is in the world exactly while its
//  homeWorld names it, and on activeVobList exactly while it is in the world
//  and awake. The per-frame pass runs over a copy (walkList): a vob that
//  leaves during the pass is nulled there and skipped, one that wakes up runs
//  from the next frame on.
//
//  Files (zWorld_Archive.cpp): world archives in load modes 0-5 and save
//  modes 0-3, vob subtrees, the BSP block inside them; zWorld_Text.cpp: the
//  old line-based text worlds in the same modes. Ray tests
//  (zWorld_Trace.cpp): the static level first, then the vobs of the leaves
//  the ray passed.
//
//  Main thread only; one load or save runs at a time.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBSP.h"
#include "zBSP_Constr.h"
#include "zObject.h"
#include "zTree.h"
#include "zVobTable.h"
#include "zVobTree.h"

class zCArchiver;
class zCPolygon;
class zCRenderCamera;
class zCSkyControler;
class zCSkyControler_Outdoor;
class zCVob;
class zCVobLight;
class zCWayNet;
class zFILE;

// Load modes (zCWorld::LoadWorldArchive)
enum {
    zWLD_LOAD_GAME_STARTUP    = 0,      // a level for a new game: vobs and static world replaced
    zWLD_LOAD_GAME_SAVED_DYN  = 1,      // a savegame's vobs over the current static world
    zWLD_LOAD_GAME_SAVED_STAT = 2,      // the static part only; vobs kept
    zWLD_LOAD_EDITOR_COMPILED = 3,      // level components kept, their visual off
    zWLD_LOAD_EDITOR_UNCOMPILED = 4,    // vobs without static world
    zWLD_LOAD_MERGE           = 5,      // a vob subtree merged in
};

// Save modes (zCWorld::SaveWorldArchive)
enum {
    zWLD_SAVE_GAME_SAVED_DYN  = 0,      // savegame: vobs only, savegame archive
    zWLD_SAVE_EDITOR_COMPILED = 1,      // the whole world
    zWLD_SAVE_EDITOR_UNCOMPILED = 2,    // vobs only
    zWLD_SAVE_COMPILED_ONLY   = 3,      // the static world only
};

// Ray test flags
enum {
    zTRACERAY_STAT_ONLY      = 0x01,    // the static level only
    zTRACERAY_POLY_TEST      = 0x10,    // nearest polygon per BSP leaf
    zTRACERAY_OPAQUE_ONLY    = 0x20,    // opaque polygons only (implies 0x10)
    zTRACERAY_IGNORE_MODELS  = 0x40,    // vobs showing an animated model are passed
    zTRACERAY_POLY_NORMAL    = 0x80,    // report the hit polygon's normal
};

// What the last ray test of a world found. Read right after the test.
struct zTTraceRayReport {
    int             foundHit = 0;
    zCVob*          foundVob = nullptr;                         // null for the static level
    zCPolygon*      foundPoly = nullptr;                        // null for a box hit
    zVEC3           foundIntersection = zVEC3(0.0f);
    zVEC3           foundPolyNormal = zVEC3(0.0f);              // with flag 0x80 and a polygon only
};

// ----------------------------------------------------------------------------
//  zCWorld
// ----------------------------------------------------------------------------
class zCWorld : public zCObject {
    zCLASS_DECLARATION(zCWorld)
public:
                    zCWorld();                                  // empty; indoor sky active; room for 128 awake vobs
                    ~zCWorld() override;                        // ClearWorld, then frees what it owns
                    zCWorld(const zCWorld&) = delete;
    zCWorld&        operator=(const zCWorld&) = delete;

    // ---- archive form and the file operations (zWorld_Archive.cpp) ----
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    virtual int     LoadWorldArchive(const zTEXT& fileName, int loadMode);  // 0 when the file could not be read
    virtual int     SaveWorldArchive(const zTEXT& fileName, int saveMode, int binary, int exportMeshes);
                                                                // 1 when the file is complete; a failed save
                                                                // keeps the previous file
    virtual zCVob*  LoadVobSubtreeArchive(const zTEXT& fileName, zCVob* targetVob, int useTarget);
    virtual int     SaveVobSubtreeArchive(const zTEXT& fileName, zCVob* vob, int binary, int exportMeshes);

    // ---- old text world files (zWorld_Text.cpp); the caller opens and closes the file ----
    void            SaveWorldFile(zFILE& file, int saveMode, int exportMeshes);  // the world block; camera vob left out
    int             LoadWorldFile(zFILE& file, int loadMode);   // the world block; 1 when read to its closing brace
    zCVob*          LoadVobHierarchyText(const zTEXT& fileName, zCVob* vob, int useTarget);
                                                                // a file's vobs below `vob` (useTarget 0) or the
                                                                // first one into it (1); the top vob read, or null
    void            WriteVobHierarchyText(zFILE& file, zCVobTreeNode* node, int exportMeshes);
    void            ReadVobText(zFILE& file, zCVobTreeNode* parentNode);  // one vob and its children
    static zTEXT    GetWorldFileHeaderLine();                   // line 1, from the BSP block's version word

    // ---- lights of imported Quake levels (zWorld_Quake.cpp) ----
    void            AddImportedLight(const zVEC3& position, float range);   // a light vob at the root
    static void     (*importedLightSetup)(zCVob* lightVob, float range);    // makes it static with the range;
                                                                // installed by the light vob's code
    static void     InstallImportCalls();                       // the importers' calls into the world

    // ---- compiling the level (zWorld_Compile.cpp) ----
    // The level-component meshes become the construction BSP, then the render
    // BSP. bspMode 0 indoor, 1 outdoor; quick 1 leaves out merging, sectors
    // and LOD; leakPolyList (indoor, may be null) receives the leak test's polygons.
    void            CompileWorld(int bspMode, float optimize, int removeLevelCompos, int quick,
                                zCArray<zCPolygon*>* leakPolyList);
    int             CollectLevelMeshes(zCBspConstrTree& constrTree, zCVobTreeNode* node, int removeLevelCompos);
                                                                // 1 when the node's vob was deleted

    // ---- static light (zWorld_Light.cpp: vertex light; zWorld_Lightmap.cpp: lightmaps) ----
    void            ComputeStaticLighting(const int* lightmapSettings);  // lightmaps when the first int is
                                                                // not 0, then the vertex light
    void            ComputeStaticVertexLight();
    void            GenerateLightmaps(const int* lightmapSettings);     // compiled worlds only
    void            CollectStaticLights(zCVobTreeNode* node);   // static lights of a subtree, each to the front
    static zCLinkList<zCVobLight*> s_staticLightList;           // the lights of the run in progress; empty outside one
    // The steps of the vertex light: the compiled level mesh, the meshes of the
    // visible level components of a subtree, one light on a mesh or polygon
    // (lightPos in mesh space; world null: no shadow tests).
    void            LightLevelMesh();
    void            LightLevelCompos(zCVobTreeNode* node);
    static void     LightMesh(zCMesh* mesh, zCVobLight* light, const zMAT4& meshToWorld, zCWorld* world);
    static void     LightPolygon(zCPolygon* poly, zCVobLight* light, const zVEC3& lightPos, const zMAT4& meshToWorld,
                                 zCWorld* world);
    static int      s_numShadowRays;                            // shadow ray tests since the last run began

    // ---- emptying ----
    virtual void    ClearWorld();                               // DeleteVobs(null), ClearStaticWorld
    virtual int     DeleteVobs(zCVobTreeNode* node);            // null: all, new way net; 1 when the node's vob went
    virtual void    ClearStaticWorld();                         // BSP emptied, compiled 0, vobs refiled

    // ---- the vob tree (insertions return the vob's node, null when refused) ----
    zCVobTreeNode*  InsertVob(zCVob* vob);
    zCVobTreeNode*  InsertVobUnderVob(zCVob* vob, zCVob* parentVob);
    zCVobTreeNode*  InsertVobUnderNode(zCVob* vob, zCVobTreeNode* parentNode);   // a carried subtree comes along
    void            TakeOutVob(zCVob* vob);                     // children move to its parent
    int             TakeOutSubtree(zCVob* vob);                 // the subtree stays linked, out of the world
    void            TakeOutSubtreeOfNode(zCVobTreeNode* node);
    void            MoveVobSubtreeTo(zCVob* vob, zCVobTreeNode* newParentNode);  // null: parentless
    void            RemoveVobFromLists(zCVob* vob);             // out of the frame's vob list; walkList entry nulled
    void            RefileVobSubtree(zCVobTreeNode* node);      // every vob of the subtree into the BSP again

    // ---- searches: depth first, own vob before the children (node null: root) ----
    zCVob*          SearchVob(zCVob* vob, zCVobTreeNode* node = nullptr);
    // Whether the vob is in this world now, at once: the pointer is only
    // compared, so it may be one of a vob deleted since.
    bool            HoldsVob(const zCVob* vob) const { return vobSet.Contains(vob); }
    zCVob*          FindVobByID(int id, zCVobTreeNode* node = nullptr);
    zCVob*          FindVobByName(const zTEXT& name, zCVobTreeNode* node = nullptr);    // exact bytes
    void            SearchVobListByName(const zTEXT& name, zCArray<zCVob*>& result, zCVobTreeNode* node = nullptr);

    // ---- the awake vobs ----
    void            AddActiveVob(zCVob* vob);                   // unless already there
    void            RemoveActiveVob(zCVob* vob);                // the last entry moves into its place
    void            ProcessActiveVobs();                        // each awake vob once, over a copy

    // ---- per frame ----
    void            Render(zCRenderCamera* camera);             // sound pass, frame, BSP, deferred, active pass
    zCSkyControler* SelectSkyControler();                       // outdoor BSP: the outdoor one
    void            ProcessSoundVobs();                         // every other four calls
    static void     AdvanceClock(float seconds);                // >= 0: fixed step s x 1000 ms; < 0: real time

    // ---- ray tests (zWorld_Trace.cpp); the report is `rayReport` ----
    int             RayTestAny(const zVEC3& start, const zVEC3& ray, zCVob* ignoreVob, int flags);
    int             RayTestAnyIgnoreList(const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList, int flags);
    int             RayTestNearest(const zVEC3& start, const zVEC3& ray, zCVob* ignoreVob, int flags);
    int             RayTestNearestIgnoreList(const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList, int flags);
    void            UpdateFoundPolyNormal(int flags);           // the vob's rotation on the plane normal, not renormalised

    // ---- console ----
    void            MarkOccluderPolys();                        // "ZMARK"
    void            DumpStatus();                               // "ZWORLD STATUS"
    void            DumpVobTree(zCVobTreeNode* node = nullptr, int depth = 0);   // "ZWORLD VOBTREE"
    void            DumpActiveVobs();                           // "ZWORLD ACTIVEVOBS"

    // ---- the BSP block inside world files ----
    int             ReadBspBlock(zFILE& file, int skip);        // compiled and hasLightmaps from what was read
    void            WriteBspBlock(zFILE& file);

    int             CountVobs() const;                          // the vobs in the tree (the root not counted)
    zCVobTreeNode&  GetGlobalVobTree() { return globalVobTree; }
    zCBspTree&      GetBspTree() { return bspTree; }
    zCWayNet*       GetWayNet() const { return wayNet; }

    // ---- the data, in this order; read directly ----
    zCVobTreeNode   globalVobTree;                              // the root: never a vob, never linked
    zTTraceRayReport rayReport;
    int             compiled = 0;                               // the static world holds a BSP tree
    int             traceRayIgnoreVobFlag = 0;                  // ray tests also see ignoredByTraceRay vobs
    int             hasLightmaps = 0;
    int             showLightmaps = 1;                          // the two lighting displays ("ZTOGGLE LIGHTSTAT")
    int             showVertexLight = 1;
    zCWayNet*       wayNet = nullptr;                           // owned; never null
    zCBspConstrTree constrBspTree;
    zCBspTree       bspTree;
    zCArray<zCVob*> activeVobList;
    zCArray<zCVob*> walkList;                                   // the copy the active pass runs over
    zCArray<zCVob*> soundVobList;                               // sound vobs in the camera's leaf at the last pass
    zCSkyControler* skyControlerIndoor = nullptr;               // owned
    zCSkyControler* skyControlerOutdoor = nullptr;              // owned
    zCSkyControler* activeSkyControler = nullptr;

    // ---- shared state of the world source ----
    static int      s_soundVobPassCtr;
    static int      s_renderStats[5];                           // reset by Render; visuals count into them

    // Added for speed: each member of activeVobList with its place in it,
    // so that waking a vob or putting it to sleep needs no search of the list.
    zCVobTable      activeVobIndex;
    // Every vob in the world (HoldsVob): entered in EnterVob, gone in RemoveVobFromLists.
    zCVobTable      vobSet;

    // Fills in the call tables of the render layer (camera, BSP render, mesh
    // lighting) with the vob and world operations; every world does on construction.
    static void     InstallRenderCalls();

private:
    // Files (zWorld_Archive.cpp)
    void            ReadVobTreeChunk(zCArchiver& arc);
    void            ReadVobSubtree(zCArchiver& arc, zCVobTreeNode* parentNode);  // null: the root's children
    zCVobTreeNode*  ReadVob(zCArchiver& arc, zCVobTreeNode* parentNode);  // one vob entered; where its children
                                                                // go; null when the tree is damaged
    void            WriteVobSubtree(zCArchiver& arc, zCVobTreeNode* node);
    void            ReadVobTexts(zFILE& file, zCVobTreeNode* parentNode, int count);   // stops when damaged
    zCVobTreeNode*  ReadOneVobText(zFILE& file, zCVobTreeNode* parentNode);     // where its children go; null: damaged
    void            ExportLevelMesh(zCVob* vob);                // a level component's mesh as .3DS under its
                                                                // name into DIR_MESHES; other vobs: nothing
    int             OpenWorldArchive(zCArchiver& arc, const zTEXT& fileName);    // relative to DIR_WORLD; reported
    void            EmptyForLoad(int loadMode);                 // vobs and static world, as the load mode says
    void            ReadWorldArchive(zCArchiver& arc);
    int             WriteWorldArchive(const zTEXT& fileName, int binary, int saveGame);

    // Ray tests (zWorld_Trace.cpp)
    struct zTVobHit;
    bool            MayBeHitByRay(const zCVob* vob) const;     // visual shown, no light, not kept out
    bool            TestVob(zCVob* vob, const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList,
                            int flags, bool nearest, zTVobHit& hit);

public:
    // The render BSP, in one place (zWorld_Bsp.cpp); the vob uses the first three
    void            BspAddVob(zCVob* vob);                      // filed into the leaves its box touches
    void            BspRemoveVob(zCVob* vob);                   // out of every leaf
    void            BspRemoveFromFrameList(zCVob* vob);         // out of the vobs gathered for this frame
private:
    void            BspClear();
    bool            BspIsOutdoor() const;
    const zCArray<zCBspVob*>* BspGetLeafVobs(const zVEC3& point);  // the vobs of the leaf holding the point, or null
    void            DumpBspStatus();                            // the "BSP" lines of DumpStatus

    void            EnterVob(zCVob* vob, zCVobTreeNode* node);  // steps 3-7 of an insertion
    static void     UpdateWorldTrafos(zCVobTreeNode* node);     // world transforms of a subtree from its parents
};
