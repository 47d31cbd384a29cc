// ============================================================================
//  zBSP.h - the render BSP: records, binary block, spatial queries
//
//  A compiled level is a mesh plus the render BSP built from it. The tree
//  keeps its inner nodes and its leaves in two arrays, allocated depth first
//  with the front subtree before the back one, so the leaves of any subtree
//  are contiguous (an inner node names its first leaf and their count). Every
//  node and leaf refers to a contiguous range of one tree polygon list, whose
//  entries point into the level mesh.
//
//  Node kinds:  inner node (zBSP_NODE, zCBspTreeNode) with a split plane and
//               a front and a back child, either of which may be missing
//               (solid space); leaf (zBSP_LEAF, zCBspTreeLeaf) with the vobs
//               filed in it. Children are reached as zCBspTreeNodeBase.
//
//  Plane types: indoor trees keep the sign bits of the plane normal (box
//               tests pick the box corners by them); outdoor trees split
//               along axes only and keep 0x80 + axis, the plane distance then
//               being the coordinate on that axis.
//
//  Queries (this file's part of the tree): the leaf of a point, the vobs and
//  polygons in a box, ray tests (first or nearest polygon, or solid space)
//  and whether a segment reaches solid space. Vobs are filed in the leaves
//  their world box (a light: its range) touches (zBSP_Filing.cpp); the tree
//  reads a vob's zCBspVob part only (zBSP_Filing.h), and hands the vob
//  itself (its owner) back in query results.
//
//  The binary block (SaveBIN/LoadBIN) is what world files embed: a version
//  word, a length, the level mesh's .MSH chunks and the BSP chunks
//  0xC000..0xC0FF. Reading checks every count, index and flag against the
//  block and swaps the new tree in only when the whole block was read.
//
//  Process-wide, not reentrant: the current tree, the current render frame
//  and the shared polygon buffer of GatherPolysInBox. The ray tests (TestRay
//  without a vob list, RayHitsSolid, FindLeaf) keep their state per call and
//  may run on several threads at once over a tree nobody changes meanwhile.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zString.h"
#include "zTree.h"
#include "zBSP_Filing.h"
#include "zBSP_Render.h"

#include <cstdint>
#include <memory>
#include <type_traits>

class zCBspBoxStarts;
class zCBspConstrNode;
class zCBspLeafVobGrid;
class zCBspRayIndex;
class zCBspConstrTree;
class zCRenderCamera;
class zCTexture;
class zCBspSector;
class zCBspTreeLeaf;
class zCBspTreeNode;
class zCFileBin;
class zCMesh;
class zCPolygon;
class zCVob;

// Node kinds (zCBspTreeNodeBase::nodeType)
enum {
    zBSP_NODE = 0,
    zBSP_LEAF = 1,
};

// Tree modes (zCBspTree::bspTreeMode)
enum {
    zBSP_MODE_INDOOR  = 0,
    zBSP_MODE_OUTDOOR = 1,
};

// Plane types of outdoor trees: zBSP_PLANE_AXIS + axis (0 x, 1 y, 2 z).
// Below it the type is the sign-bit index of the normal (zPLANE::GetSignBits).
enum {
    zBSP_PLANE_AXIS = 0x80,
};

// Child flags of an inner node's record in the block
enum {
    zBSP_CHILD_FRONT         = 1,
    zBSP_CHILD_BACK          = 2,
    zBSP_CHILD_FRONT_IS_LEAF = 4,
    zBSP_CHILD_BACK_IS_LEAF  = 8,
};

// Chunk ids of the block (after the mesh chunks)
enum : uint16_t {
    zBSP_CHUNK_INFO    = 0xC000,    // u16 chunk version 0, u32 tree mode
    zBSP_CHUNK_POLYS   = 0xC010,    // u32 n, n x i32 mesh polygon index (-1: not in the mesh)
    zBSP_CHUNK_NODES   = 0xC040,    // u32 nodes, u32 leaves, records depth first from the root
    zBSP_CHUNK_SECTORS = 0xC050,    // outdoor only: u32 n, sector records
    zBSP_CHUNK_END     = 0xC0FF,    // one byte 0x42
};

// ----------------------------------------------------------------------------
//  Nodes and leaves: the common part
// ----------------------------------------------------------------------------
class zCBspTreeNodeBase {
public:
    bool            IsLeaf() const { return nodeType == zBSP_LEAF; }

    // ---- filing vobs (zBSP_Filing.cpp); results list the vobs (owners) ----
    void            AddVobToLeafs(zCBspVob* vob);               // by its world box; no duplicate check
    void            AddLightToLeafs(zCBspVob* light);           // by its range sphere, with the child-box rule
    void            CollectVobsInSubtree(zCLinkList<zCVob*>& vobList) const;   // each vob once, new ones in front
    void            GatherVobsInBox(zCLinkList<zCVob*>& vobList, const zAABB3D& box) const;
                                                                // filed vobs whose box meets it (touching counts),
                                                                // each once, in front; the list is not emptied
    void            GatherVobsInBox(zCArray<zCVob*>& vobList, const zAABB3D& box) const;
                                                                // the same, appended; reuses the array's room

    // ---- level queries ----
    zCBspTreeLeaf*  FindLeaf(const zVEC3& point);               // on the plane or < 0.001 behind: front; missing child: null
    int             GatherPolysInBox(const zAABB3D& box, zCPolygon**& polyList, int& numPolys) const;
                                                                // non-portal polygons of the leaves whose box meets
                                                                // it, into the shared buffer (valid until the next
                                                                // call); 1 when any
    int             RayHitsSolid(const zVEC3& a, const zVEC3& b) const;  // 1 when a to b reaches a missing child

    // ---- the data, in this order ----
    zCBspTreeNodeBase* parent = nullptr;                        // null at the root
    zAABB3D         bbox3D{};
    zCPolygon**     polyList = nullptr;                         // range of the tree polygon list; null when numPolys is 0
    int             numPolys = 0;
    int             nodeType = zBSP_NODE;
    uint8_t         nodeFlag = 1;                               // set by the constructors; no query reads it

    // The shared result buffer of GatherPolysInBox (and of the construction
    // tree's box query): emptied by every call, its capacity kept.
    static zCArray<zCPolygon*> s_polyBuffer;

protected:
                    zCBspTreeNodeBase() = default;
};

// ----------------------------------------------------------------------------
//  zCBspTreeNode - inner node
// ----------------------------------------------------------------------------
class zCBspTreeNode : public zCBspTreeNodeBase {
public:
                    zCBspTreeNode() { nodeType = zBSP_NODE; }

    // The box against this node's plane: zPLANE_INFRONT, zPLANE_BEHIND or
    // zPLANE_SPANNING. General planes: a box touching from behind spans, one
    // touching from the front is in front. Axis planes: maxs <= c behind,
    // else mins >= c in front (tested here: the walks down a large outdoor
    // level's deep tree are made of them).
    int             ClassifyBox(const zAABB3D& box) const
    {
        if (planeType < zBSP_PLANE_AXIS)
            return box.ClassifyToPlaneType(plane, planeType);
        const int axis = planeType & 3;
        return box.maxs[axis] <= plane.distance  ? zPLANE_BEHIND
               : box.mins[axis] >= plane.distance ? zPLANE_INFRONT
                                                  : zPLANE_SPANNING;
    }
    void            CalcPlaneType(int treeMode);                // planeType from the plane and the tree mode

    // ---- the data, after the common part, in this order ----
    zPLANE          plane{0.0f, zVEC3(0.0f, 0.0f, 0.0f)};      // distance, then normal
    zCBspTreeNodeBase* front = nullptr;                         // null: solid space
    zCBspTreeNodeBase* back = nullptr;
    zCBspTreeLeaf*  firstLeaf = nullptr;                        // the subtree's leaves: firstLeaf[0..numLeafs-1]
    int             numLeafs = 0;
    uint8_t         planeType = 0;                              // sign bits, or zBSP_PLANE_AXIS + axis
    uint8_t         lodFlag = 0;                                // own range holds LOD polygons for the subtree

    // ---- rendering (zBSP_Render.cpp, zBSP_Vobs.cpp) ----
    static void     RenderIndoor(zCBspTreeNodeBase* node, int clipFlags);       // frustum tests, front child first
    static void     RenderIndoorNoClip(zCBspTreeNodeBase* node);                // subtree wholly in view
    static void     RenderOutdoor(zCBspTreeNodeBase* node, int clipFlags, int vobTest);  // near child first
    static void     CollectVobsSubtree(zCBspTreeNodeBase* node, int clipFlags); // leafs not outside the frustum
};

// Visits every leaf a box reaches from `node` down, front side before back:
// the box goes to the side of each plane it lies on, to both when it spans;
// a missing child ends that path. `Node` is zCBspTreeNodeBase, const or not.
template <class Node, class Visit>
void zBspVisitLeafsInBox(Node* node, const zAABB3D& box, Visit&& visit)
{
    while (node && !node->IsLeaf()) {
        auto* inner = static_cast<std::conditional_t<std::is_const_v<Node>, const zCBspTreeNode, zCBspTreeNode>*>(node);
        const int side = inner->ClassifyBox(box);
        if (side == zPLANE_SPANNING)
            zBspVisitLeafsInBox(inner->front, box, visit);
        node = side == zPLANE_INFRONT ? inner->front : inner->back;
    }
    if (node)
        visit(node);
}

// ----------------------------------------------------------------------------
//  zCBspTreeLeaf
// ----------------------------------------------------------------------------
class zCBspTreeLeaf : public zCBspTreeNodeBase {
public:
                    zCBspTreeLeaf() { nodeType = zBSP_LEAF; }
                    ~zCBspTreeLeaf();
                    zCBspTreeLeaf(const zCBspTreeLeaf&) = delete;
    zCBspTreeLeaf&  operator=(const zCBspTreeLeaf&) = delete;

    // ---- the data, after the common part ----
    zCArray<zCBspVob*> leafVobList;                             // vobs filed here; order not kept on unlinking
    zCBspLeafVobGrid* vobGrid = nullptr;                        // owned; a crowded leaf's vobs by place
                                                                // (zBSP_VobGrid.h), kept by filing and unlinking
    // Which of the first kRayInertSlots entries of leafVobList hold a vob
    // no ray can hit (zCBspTree::s_vobRayInert), bit i for entry i, valid
    // while the list holds rayInertFor entries: kept by filing, unlinking
    // and VobRayInertChanged; a list changed by hand has none until a vob is
    // filed in it again. A ray that passes over such vobs anyway reads these
    // bits instead of the vobs.
    static constexpr int kRayInertSlots = 64;
    uint64_t        rayInertSlots = 0;
    int             rayInertFor = 0;
    uint64_t        GetRayInertSlots() const                    // the bits while valid, else none
    {
        return rayInertFor == leafVobList.GetNumInArray() ? rayInertSlots : 0;
    }

    // ---- rendering (zBSP_Render.cpp, zBSP_Vobs.cpp) ----
    static void     RenderPolysIndoor(zCBspTreeLeaf* leaf, int clipFlags);      // up to the first portal
    static void     RenderPolysOutdoor(zCBspTreeNodeBase* node, int clipFlags); // a leaf or a LOD node
    static void     CollectLights(zCBspTreeNodeBase* node);                     // its non-static light vobs
    static void     CollectVobs(zCBspTreeLeaf* leaf);                           // into the rendered-vob list, once
    static void     CollectVobsOutdoor(zCBspTreeLeaf* leaf);                    // vobs outside every sector
    static void     CollectVobsInSector(zCBspTreeLeaf* leaf, zCBspSector* sector, const zAABB2D& box);
                                                                // null sector: the vobs outside every sector

private:
    static void     RenderPortal(zCPolygon* portal, int clipFlags);             // fade, wall or sector pass
};

// ----------------------------------------------------------------------------
//  zCBspSector - a named outdoor region seen through portals
// ----------------------------------------------------------------------------
struct zTBspPortalInfo {                                        // per portal, filled by the render pass
    uint8_t         visible = 0;
    uint8_t         alpha = 0;                                  // fade
};

class zCBspSector {
public:
    const zTEXT&    GetSectorName() const { return sectorName; }

    // ---- the data, in this order ----
    zTEXT           sectorName;
    zCArray<zCBspTreeLeaf*> sectorLeafs;
    zCArray<zCPolygon*> sectorPortals;                          // mesh polygons with a portal material
    zCArray<zTBspPortalInfo> sectorPortalInfo;                  // one entry per portal
    int             activated = -1;                             // activation frame stamp
    int             rendered = -1;                              // render frame stamp
    zAABB2D         activePortal{};                             // screen box of the visible part
    zVEC3           sectorCenter = zVEC3(0.0f, 0.0f, 0.0f);     // mean of the portals' centres; zero when loaded
    uint8_t         hasPNPortals = 0;                           // a portal material holds "PN:"; 0 when loaded

    // ---- rendering (zBSP_Render.cpp, zBSP_Build.cpp) ----
    void            ActivateThroughPortal(const zAABB2D& box, zCBspSector* from);  // visited this frame
    void            Render();                                   // once per frame: its polygons, fading portals
    void            CalcCenterByPortals();                      // zero without portals
};

// ----------------------------------------------------------------------------
//  zCBspTree
// ----------------------------------------------------------------------------
class zCBspTree {
public:
                    zCBspTree();                                // one empty root leaf
                    ~zCBspTree();
                    zCBspTree(const zCBspTree&) = delete;
    zCBspTree&      operator=(const zCBspTree&) = delete;

    void            DisposeTree();                              // mesh released, storage freed, as constructed

    zCBspTreeNodeBase* GetRoot() const { return bspRoot; }
    zCMesh*         GetMesh() const { return mesh; }
    int             GetBspTreeMode() const { return bspTreeMode; }

    // ---- filing vobs (zBSP_Filing.cpp) ----
    // A vob new to the tree is not gathered by its render yet, whatever
    // stamp another tree's render left on it (every tree counts from 0).
    void            InsertVob(zCBspVob* vob) { vob->renderStamp = -1; RefileVob(vob); }
    void            RefileVob(zCBspVob* vob);                   // unlinked, then filed from the root (a light by
                                                                // its range; a static light already filed stays
                                                                // put on an even render frame)
    static void     UnlinkVob(zCBspVob* vob);                   // out of every leaf; its leaf list emptied
                                                                // (needs no tree: the vob knows its leaves)
    // A vob's box changed while it stays in its leaves: whoever changes the
    // box of a filed vob says so, once after the change (VobBoxChanged), or
    // before a run of changes that ends in RefileVob (LoosenVob: every query
    // looks at the vob till then; VobBoxChanged leaves a loose vob loose).
    static void     VobBoxChanged(zCBspVob* vob);
    static void     LoosenVob(zCBspVob* vob);
    // Vobs no ray can hit (the world's vobs without a visual): the world
    // installs the test the leaves' marks are taken by when a vob is filed
    // (null: no vob is marked), and says when a filed vob's answer changes.
    static bool     (*s_vobRayInert)(const zCBspVob* vob);
    static void     VobRayInertChanged(zCBspVob* vob);

    // ---- ray test ----
    // 1 on a hit: hitPoint and hitPoly (null for solid space). polyTest: the
    // nearest polygon per leaf (outdoor) or any polygon at all (indoor, which
    // otherwise reports solid space only); opaqueOnly implies polyTest. With
    // vobList, it is emptied and receives the vobs of the leaves passed.
    // vobFilter (may be null) leaves the vobs it answers false for out of
    // vobList; a caller that would pass them over anyway saves their list nodes.
    // vobBox (may be null) leaves out the vobs whose box does not meet it
    // (touching counts), without looking at the vobs far off in a crowded leaf.
    using zTBspVobFilter = bool (*)(const zCVob* vob, const void* context);
    int             TestRay(const zVEC3& start, const zVEC3& end, int polyTest, int opaqueOnly, int skipPortals,
                            zVEC3& hitPoint, zCPolygon*& hitPoly, zCLinkList<zCVob*>* vobList,
                            zTBspVobFilter vobFilter = nullptr, const void* filterContext = nullptr,
                            const zAABB3D* vobBox = nullptr);

    // ---- the binary block ----
    bool            SaveBIN(zCFileBin& file);                   // false when the mesh could not be written; the
                                                                // caller ends the open (end) chunk afterwards
    int             LoadBIN(zCFileBin& file, int skip);         // 1 read; 0 skipped or refused (old tree kept,
                                                                // file right after the block when it could be found)
    static uint32_t GetBinVersion();                            // ((0 * 256) + mesh version) * 65536 + lightmap version

    // ---- sectors ----
    void            LinkSectorMaterials();                      // "P:" and "S:" materials to their sectors
    zCBspSector*    GetSectorByName(const zTEXT& name) const;   // exact, the first; null when empty or unknown
    void            UnlinkSectorMaterials();                    // materials forget this tree's sectors

    // ---- the data, in this order ----
    int             renderStampCtr = 0;                         // the render pass's frame counter
    zCPolygon**     polyCursor = nullptr;                       // conversion write positions
    int             converted = 0;
    zCBspTreeNode*  nodeCursor = nullptr;
    zCBspTreeLeaf*  leafCursor = nullptr;
    zCBspTreeNodeBase* bspRoot = nullptr;                       // never null: an empty tree is one leaf
    zCMesh*         mesh = nullptr;                             // one reference held
    zCPolygon**     treePolyList = nullptr;                     // every node's range lies in it
    zCBspTreeNode*  nodeList = nullptr;                         // new[] of numNodes (the conversion counts leaves too)
    zCBspTreeLeaf*  leafList = nullptr;                         // new[] of numLeafs
    int             numNodes = 0;
    int             numLeafs = 0;
    int             numPolys = 0;
    zCLinkList<zCBspVob*> renderVobList;                        // vobs gathered by the last render
    zCArray<zCBspSector*> sectorList;                           // outdoor sectors, owned
    zCArray<zCPolygon*> portalList;                             // the sector code's further list
    int             bspTreeMode = zBSP_MODE_INDOOR;
    int             drawLightmaps = 0;                          // indoor lightmap pass
    zPLANE          vobFarPlane{0.0f, zVEC3(0.0f, 0.0f, 0.0f)}; // recomputed by every outdoor render
    int             vobFarPlaneSignbits = 0;
    int             drawVobBBox3D = 0;                          // debug box and axes for every rendered vob
    int             constructedFlag = 1;                        // set at construction; no query reads it
    int             numLeafsRendered = 0;                       // statistics of the last render
    int             numVobsRendered = 0;
    std::unique_ptr<zCBspRayIndex> rayIndex;                    // ray grids of the large outdoor leaves (built
                                                                // with the tree; null for trees wired by hand)
    void            BuildRayIndex();                            // after the leaves' polygon lists are final

    // ---- box queries (zBSP_BoxStarts.cpp) ----
    // The node a walk of the box may start at: one every walk of it from the
    // root reaches without branching (an outdoor tree's index), or the root.
    const zCBspTreeNodeBase* GetBoxStart(const zAABB3D& box) const;
    // As the root's GatherVobsInBox (the same vobs in the same order), from
    // the box's start node.
    void            GatherVobsInBox(zCArray<zCVob*>& vobList, const zAABB3D& box) const;
    std::unique_ptr<zCBspBoxStarts> boxStarts;                  // outdoor trees: where box walks start (built
                                                                // with the tree; null for trees wired by hand)
    void            BuildBoxStarts();                           // after the nodes are final

    // ---- process-wide ----
    static zCBspTree* s_currentTree;                            // set by SaveBIN, LoadBIN and the render pass
    static int      s_renderFrame;                              // the current BSP render frame (render pass)

    void            FreeStorage();                              // nodes, leaves, polygon list, sectors; root
                                                                // null (mesh and the rest untouched)

    // ---- building and rendering (zBSP_Build.cpp, zBSP_Render.cpp, zBSP_Horizon.cpp, zBSP_Vobs.cpp) ----
    void            Build(zCBspConstrTree* constrTree);         // converts it; the old tree's vobs re-filed
    zCBspTreeNodeBase* BuildRecursive(const zCBspConstrNode* node);            // depth first, front first
    void            SortLeafPolys(zCBspTreeNodeBase* root);     // plain, then portals, then sector polygons
    void            LayOutLeafCorners();                        // the polygons' corner blocks in leaf order
    void            TakeSectors(zCBspConstrTree* constrTree);   // outdoor: the sectors move over
    void            MarkOccluders();                            // outdoor: occluder bits of the mesh
    int             FindLeaks(zCArray<zCPolygon*>& leakPolys);  // indoor: 1 when polygons open onto a leaf
                                                                // (they get one new green material)

    void            Render();                                   // through zCRenderCamera::activeCam
    void            RenderVobList();                            // the gathered vobs, each in its own space
    void            RenderActivatedSectors();                   // the sector pass's finishing step
    static int      RenderPoly(zCPolygon* poly, int clipFlags); // 1 drawn (a portal: projected)
    // RenderPoly in two halves, for a batch: the first clips and projects (0
    // nothing to draw, 1 a portal, projected, 2 to be lit and drawn), the
    // second lights and draws, with the corners' light from the sky's batch
    // (null: reset, then the sky polygon by polygon).
    static int      PreparePoly(zCPolygon* poly, int clipFlags);
    static void     LightAndDrawPoly(zCPolygon* poly, const zTRGBA* skyLight);
    static int      TransformPoly(zCPolygon* poly);             // 0 when every corner is at the far clip
    static void     DrawTextureBatches();                       // this frame's batches drawn and emptied

    static void     ResetHorizon();                             // start state for the active camera
    static void     HorizonFromSpans();                         // from s_horizon.spanList
    static void     HorizonFillColumns(int firstX, int lastX, float height);
    static void     HorizonAddPoly(zCPolygon* poly);            // occluders raise it along their top
    static int      HorizonTestBox(const zAABB3D& box, int clipFlags);          // 0: hidden behind it

    static zTBspRenderState s_renderState;
    static zTBspHorizon     s_horizon;
    static zTBspWorldCalls  s_worldCalls;                       // installed by the world layer

private:
    // building and rendering
    void            SwapStorage(zCBspTree& other);
    void            CopyPolyRange(const zCBspConstrNode* node, zCBspTreeNodeBase* record);
    void            RelinkPortals(const zCBspConstrNode* node, zCBspTreeLeaf* leaf);
    void            RenderIndoorTree();
    void            RenderOutdoorTree(zCRenderCamera& cam);
    void            RenderOutdoorFill();
    static void     AddToTextureBatch(zCTexture* texture, zCPolygon* poly);
};

// Front and back sector names of a portal material: "P:HALL_CAVE" gives
// HALL and CAVE. Front: after the first ':' up to the first '_'; back: after
// the first '_'. A missing ':' or '_' skips that cut.
void GetPortalSectorNames(const zTEXT& matName, zTEXT& front, zTEXT& back);
