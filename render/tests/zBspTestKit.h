// ============================================================================
//  zBspTestKit.h - render BSP trees built by hand, for tests and benchmarks
//
//  zBspGridTree fills a tree over a grid of square cells: every cell is a
//  leaf, inner nodes halve the cell range along its longer side with an axis
//  plane (front: the upper half), so the tree is balanced and its depth grows
//  with log2 of the cell count.
//
//      outdoor terrain: each cell two upward triangles at heights that vary
//                       over the grid; tree mode 1, axis plane types.
//      indoor rooms:    each cell a closed room: floor, ceiling and four
//                       walls facing inwards (two triangles each); tree mode
//                       0, sign-bit plane types, inner nodes span their
//                       children's polygon ranges.
//
//  zBspTreeStorage allocates the arrays of a tree of given counts, for trees
//  wired by hand.
// ============================================================================
#pragma once

#include "z3d.h"
#include "zBSP.h"
#include "zBSP_Filing.h"
#include "zPolygon.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

inline zAABB3D zBspBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    zAABB3D box;
    box.mins = zVEC3(x0, y0, z0);
    box.maxs = zVEC3(x1, y1, z1);
    return box;
}

// Arrays for a tree of the given counts; the tree owns them afterwards.
inline void zBspTreeStorage(zCBspTree& tree, int numNodes, int numLeafs, int numPolys)
{
    tree.FreeStorage();
    tree.numNodes = numNodes;
    tree.numLeafs = numLeafs;
    tree.numPolys = numPolys;
    tree.nodeList = new zCBspTreeNode[numNodes > 0 ? numNodes : 1];
    tree.leafList = new zCBspTreeLeaf[numLeafs > 0 ? numLeafs : 1];
    tree.treePolyList = new zCPolygon*[numPolys > 0 ? numPolys : 1];
}

// Sets an inner node's plane and children and derives its type, leaf range and,
// indoors, its polygon range from the children.
inline void zBspLinkNode(zCBspTree& tree, zCBspTreeNode* node, const zPLANE& plane,
                         zCBspTreeNodeBase* front, zCBspTreeNodeBase* back)
{
    node->plane = plane;
    node->front = front;
    node->back = back;
    node->CalcPlaneType(tree.bspTreeMode);
    node->bbox3D.InitEmpty();
    node->numLeafs = 0;
    node->firstLeaf = nullptr;
    for (zCBspTreeNodeBase* child : { front, back }) {
        if (!child)
            continue;
        child->parent = node;
        node->bbox3D.Union(child->bbox3D);
        zCBspTreeLeaf* first = child->IsLeaf() ? static_cast<zCBspTreeLeaf*>(child)
                                               : static_cast<zCBspTreeNode*>(child)->firstLeaf;
        const int count = child->IsLeaf() ? 1 : static_cast<zCBspTreeNode*>(child)->numLeafs;
        if (!node->firstLeaf)
            node->firstLeaf = first;
        node->numLeafs += count;
    }
    if (tree.bspTreeMode == zBSP_MODE_INDOOR) {
        node->polyList = nullptr;
        node->numPolys = 0;
        for (zCBspTreeNodeBase* child : { front, back }) {
            if (!child || child->numPolys == 0)
                continue;
            if (!node->polyList)
                node->polyList = child->polyList;
            node->numPolys += child->numPolys;
        }
    }
}

// The vobs of the leaves the box reaches whose box meets it, in the leaves'
// order, each once: every leaf list read whole. The reference the box
// queries are held to.
inline std::vector<zCVob*> zBspScanLeafVobs(const zCBspTree& tree, const zAABB3D& box)
{
    std::vector<zCVob*> out;
    zBspVisitLeafsInBox(static_cast<const zCBspTreeNodeBase*>(tree.bspRoot), box, [&](const zCBspTreeNodeBase* n) {
        const zCArray<zCBspVob*>& list = static_cast<const zCBspTreeLeaf*>(n)->leafVobList;
        for (int i = 0; i < list.GetNumInArray(); ++i)
            if (list[i]->bbox3DWS.IsIntersecting(box) && std::find(out.begin(), out.end(), list[i]->owner) == out.end())
                out.push_back(list[i]->owner);
    });
    return out;
}

class zBspGridTree {
public:
    // cells x cells over [0, cells * cellSize) on x and z.
    zBspGridTree(zCBspTree& tree, int mode, int cells, float cellSize = 100.0f)
        : tree(tree), mode(mode), cells(cells), cellSize(cellSize)
    {
        tree.DisposeTree();
        tree.bspTreeMode = mode;
        mesh = new zCMesh;
        const int perCell = mode == zBSP_MODE_OUTDOOR ? 2 : 12;
        const int numLeafs = cells * cells;
        zBspTreeStorage(tree, numLeafs - 1, numLeafs, numLeafs * perCell);
        if (mode == zBSP_MODE_OUTDOOR)
            MakeTerrainVertices();
        tree.bspRoot = Build(0, cells, 0, cells);
        tree.bspRoot->parent = nullptr;
        tree.mesh = mesh;
        mesh->ComputeBBox3D();
    }

    static float Height(int x, int z) { return 20.0f * std::sin(x * 0.7f) * std::cos(z * 0.45f); }

    zCMesh*         mesh = nullptr;

private:
    zCBspTreeNodeBase* Build(int x0, int x1, int z0, int z1)
    {
        if (x1 - x0 == 1 && z1 - z0 == 1)
            return MakeLeaf(x0, z0);
        zCBspTreeNode* node = &tree.nodeList[nodeCursor++];
        const bool alongX = (x1 - x0) >= (z1 - z0);
        const int mid = alongX ? (x0 + x1) / 2 : (z0 + z1) / 2;
        zPLANE plane{ mid * cellSize, alongX ? zVEC3(1, 0, 0) : zVEC3(0, 0, 1) };
        zCBspTreeNodeBase* front = alongX ? Build(mid, x1, z0, z1) : Build(x0, x1, mid, z1);
        zCBspTreeNodeBase* back  = alongX ? Build(x0, mid, z0, z1) : Build(x0, x1, z0, mid);
        zBspLinkNode(tree, node, plane, front, back);
        return node;
    }

    zCBspTreeLeaf* MakeLeaf(int x, int z)
    {
        zCBspTreeLeaf* leaf = &tree.leafList[leafCursor++];
        leaf->polyList = tree.treePolyList + polyCursor;
        const size_t before = polyCursor;
        if (mode == zBSP_MODE_OUTDOOR)
            AddTerrainCell(x, z);
        else
            AddRoom(x, z);
        leaf->numPolys = int(polyCursor - before);
        leaf->bbox3D.InitEmpty();
        for (int i = 0; i < leaf->numPolys; ++i) {
            zAABB3D box;
            leaf->polyList[i]->GetBBox3D(box);
            leaf->bbox3D.Union(box);
        }
        return leaf;
    }

    zCMeshVertex* GridVertex(int x, int z) { return verts[size_t(z) * size_t(cells + 1) + size_t(x)]; }

    void MakeTerrainVertices()
    {
        verts.reserve(size_t(cells + 1) * size_t(cells + 1));
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x)
                verts.push_back(mesh->AddVertex(zVEC3(x * cellSize, Height(x, z), z * cellSize)));
    }

    // A triangle whose front side faces `towards`.
    void Add(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, const zVEC3& towards)
    {
        const zVEC3 normal = (a->position - b->position) ^ (c->position - b->position);
        if (normal * (towards - a->position) < 0.0f)
            std::swap(b, c);
        tree.treePolyList[polyCursor++] = mesh->AddPoly(a, b, c);
    }

    void AddTerrainCell(int x, int z)
    {
        const zVEC3 up(0.0f, 1000.0f, 0.0f);
        Add(GridVertex(x, z), GridVertex(x, z + 1), GridVertex(x + 1, z), GridVertex(x, z)->position + up);
        Add(GridVertex(x + 1, z), GridVertex(x, z + 1), GridVertex(x + 1, z + 1), GridVertex(x + 1, z)->position + up);
    }

    // A box room just inside the cell, every face seen from inside.
    void AddRoom(int x, int z)
    {
        const float m = 1.0f;
        const float x0 = x * cellSize + m, x1 = (x + 1) * cellSize - m;
        const float z0 = z * cellSize + m, z1 = (z + 1) * cellSize - m;
        const float y0 = 0.0f, y1 = cellSize * 0.5f;
        zCMeshVertex* v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = mesh->AddVertex(zVEC3((i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0));
        const zVEC3 inside((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f);
        const int quads[6][4] = {
            { 0, 4, 5, 1 }, { 2, 3, 7, 6 },     // floor, ceiling
            { 0, 2, 6, 4 }, { 1, 5, 7, 3 },     // walls at x0, x1
            { 0, 1, 3, 2 }, { 4, 6, 7, 5 },     // walls at z0, z1
        };
        for (const auto& q : quads) {
            Add(v[q[0]], v[q[1]], v[q[2]], inside);
            Add(v[q[0]], v[q[2]], v[q[3]], inside);
        }
    }

    zCBspTree&      tree;
    int             mode;
    int             cells;
    float           cellSize;
    int             nodeCursor = 0;
    int             leafCursor = 0;
    size_t          polyCursor = 0;
    std::vector<zCMeshVertex*> verts;
};
