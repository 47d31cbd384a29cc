// ============================================================================
//  zBSP_Constr.cpp - construction BSP records, lists and counts
// ============================================================================
#include "zBSP_Constr.h"

#include "z3d.h"
#include "zPolygon.h"

#include <memory>
#include <vector>

zCBspConstrNode::zCBspConstrNode(zCBspConstrNode* parentNode)
    : parent(parentNode)
{
    bbox3D.InitEmpty();
    splitBox.InitEmpty();
}

// Children are taken apart with an explicit stack, so a degenerate tree of
// any depth is freed without deep recursion.
zCBspConstrNode::~zCBspConstrNode()
{
    DeletePolyList();
    std::vector<zCBspConstrNode*> stack;
    if (front) stack.push_back(front);
    if (back) stack.push_back(back);
    front = back = nullptr;
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (node->front) stack.push_back(node->front);
        if (node->back) stack.push_back(node->back);
        node->front = node->back = nullptr;
        delete node;
    }
}

void zCBspConstrNode::AddPoly(zCPolygon* poly)
{
    zTBspConstrPolyEntry* entry = new zTBspConstrPolyEntry;
    entry->poly = poly;
    entry->next = polyList;
    polyList = entry;
    numPolys++;
}

void zCBspConstrNode::RemovePoly(zCPolygon* poly)
{
    for (zTBspConstrPolyEntry** link = &polyList; *link; link = &(*link)->next) {
        if ((*link)->poly != poly)
            continue;
        zTBspConstrPolyEntry* entry = *link;
        *link = entry->next;
        delete entry;
        numPolys--;
        return;
    }
}

void zCBspConstrNode::DeletePolyList()
{
    while (polyList) {
        zTBspConstrPolyEntry* entry = polyList;
        polyList = entry->next;
        delete entry;
    }
    numPolys = 0;
}

namespace {

// Visits every node of the subtree, parents before children.
template <class F>
void zForEachConstrNode(const zCBspConstrNode* root, F&& visit)
{
    std::vector<const zCBspConstrNode*> stack{root};
    while (!stack.empty()) {
        const zCBspConstrNode* node = stack.back();
        stack.pop_back();
        visit(*node);
        if (node->back) stack.push_back(node->back);
        if (node->front) stack.push_back(node->front);
    }
}

} // namespace

int zCBspConstrNode::CountNodes() const
{
    int count = 0;
    zForEachConstrNode(this, [&](const zCBspConstrNode&) { count++; });
    return count;
}

int zCBspConstrNode::CountLeafs() const
{
    int count = 0;
    zForEachConstrNode(this, [&](const zCBspConstrNode& node) { count += node.IsLeaf() ? 1 : 0; });
    return count;
}

int zCBspConstrNode::CountPolys() const
{
    int count = 0;
    zForEachConstrNode(this, [&](const zCBspConstrNode& node) { count += node.numPolys; });
    return count;
}

zCBspConstrTree::zCBspConstrTree()
    : mesh(new zCMesh)
{
}

zCBspConstrTree::~zCBspConstrTree()
{
    if (mesh)
        mesh->Release();
    mesh = nullptr;
}

zCMeshVertex* zBspAddVertex(zCMesh* mesh, const zVEC3& position)
{
    if (mesh)
        return mesh->AddVertex(position);
    static std::vector<std::unique_ptr<zCMeshVertex>> s_looseVertices;
    s_looseVertices.push_back(std::make_unique<zCMeshVertex>());
    s_looseVertices.back()->position = position;
    return s_looseVertices.back().get();
}
