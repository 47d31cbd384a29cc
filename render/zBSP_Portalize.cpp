// ============================================================================
//  zBSP_Portalize.cpp - portals between the leafs of a construction BSP
//
//  Every inner node gets a portal spanning its split plane, clipped by the
//  portals its ancestors handed down; the portals in a node's list are then
//  handed to the children, split where they cross the node's plane. A portal
//  is listed in the two nodes it links; when it reaches a child that does
//  not exist it is taken off every list and deleted at once. The portals
//  belong to the construction tree and are deleted with it: a render BSP
//  built from a portalized tree must not outlive it.
// ============================================================================
#include "zBSP_Constr.h"

#include "z3d.h"
#include "zError.h"
#include "zPortal.h"

#include <algorithm>
#include <vector>

namespace {

// Null while no tree is current; the mesh is handed on to the calls that create and split portals.
zCMesh* ConstrMesh()
{
    return zCBspConstrTree::s_current ? zCBspConstrTree::s_current->mesh : nullptr;
}

// Registers the portal with the current tree, which then owns it. Portals made here must go
// through zDeletePortal, or the tree's list keeps a dead pointer.
zCPortal* zNewPortal()
{
    zCPortal* portal = new zCPortal;
    if (zCBspConstrTree::s_current)
        zCBspConstrTree::s_current->portals.push_back(portal);
    return portal;
}

// Off both lists and the tree's, deleted (material and lightmap released).
void zDeletePortal(zCPortal* portal)
{
    // Detached before the delete, because the node lists hold plain pointers to the portal.
    portal->Detach();
    if (zCBspConstrTree* tree = zCBspConstrTree::s_current) {
        auto it = std::find(tree->portals.begin(), tree->portals.end(), portal);
        if (it != tree->portals.end())
            tree->portals.erase(it);
    }
    delete portal;
}

// The portal's link that held `from` now names `to`.
void zReplaceLink(zCPortal* portal, zCBspConstrNode* from, zCBspConstrNode* to)
{
    // Whatever is not the front link is taken to be the back link, so the caller must know that
    // one of the two names `from`; otherwise an unrelated back link is overwritten.
    if (portal->frontNode == from)
        portal->frontNode = to;
    else
        portal->backNode = to;
}

// Expects the links to be set already. A missing side is skipped, so a portal with one link ends
// up in one list.
void zListInLinkedNodes(zCPortal* portal)
{
    if (portal->frontNode)
        static_cast<zCBspConstrNode*>(portal->frontNode)->AddPoly(portal);
    if (portal->backNode)
        static_cast<zCBspConstrNode*>(portal->backNode)->AddPoly(portal);
}

// Both halves of a portal cut by a plane, as new portals.
void zSplitPortalByPlane(const zCPortal* portal, const zPLANE& plane, zCPortal*& frontPart, zCPortal*& backPart)
{
    // The halves carry no links yet and may have fewer than three corners; the callers check them,
    // link them and delete what they do not keep.
    frontPart = zNewPortal();
    backPart = zNewPortal();
    portal->SplitPolygon(plane, frontPart, backPart, ConstrMesh());
}

} // namespace

// Guards the cast: null for a null pointer or an ordinary polygon, so callers can walk lists that
// hold both.
zCPortal* zCPortal::AsPortal(zCPolygon* poly)
{
    // Only portal objects wear the dummy material; sector portals of the
    // level mesh carry the kind bits but no links.
    return poly && poly->GetPortalKind() != 0 && poly->material == GetDummyMaterial() ? static_cast<zCPortal*>(poly) : nullptr;
}

// Cuts the new portal of `node` down to the node's cell, using the portals already in its list as
// clipping planes. It takes over `portal`: when a cut succeeds the old object is deleted, so the
// caller must go on with the returned pointer.
zCPortal* zCPortal::SplitPortal(zCBspConstrNode* node, zCPortal* portal)
{
    for (zTBspConstrPolyEntry* e = node->polyList; e; e = e->next) {
        zCPortal* other = AsPortal(e->poly);
        if (!other || portal->ClassifyPlane(other->polyPlane) != zPLANE_SPANNING)
            continue;
        zCPortal* frontPart;
        zCPortal* backPart;
        zSplitPortalByPlane(portal, other->polyPlane, frontPart, backPart);
        // The half on the node's own side of the clipping portal survives. If `other` names the
        // node as its back link, backPart stays and frontPart goes.
        zCPortal* kept = other->frontNode == node ? frontPart : backPart;
        zDeletePortal(kept == frontPart ? backPart : frontPart);
        // The uncut portal has not been deleted yet, so a failed cut just drops the sliver and
        // goes on with the larger piece.
        if (kept->polyNumVert < 3) {
            zLOG::Report(2, 1000, "D: zBSP(zCPortal::SplitPortal): Degenerate New Portal !");
            zDeletePortal(kept);
            continue;
        }
        zDeletePortal(portal);
        portal = kept;
    }
    return portal;
}

// Hands the portals in the node's list down to its children and leaves other polygons where they
// are. The link on the far side of a portal is kept unless the portal lies in the split plane.
void zCPortal::SplitPortals(zCBspConstrNode* node)
{
    for (zTBspConstrPolyEntry* e = node->polyList; e;) {
        // Read before anything else, since the entry may move to another list or vanish with its
        // portal.
        zTBspConstrPolyEntry* next = e->next;
        zCPortal* portal = AsPortal(e->poly);
        if (!portal) {
            e = next;
            continue;
        }
        const int side = portal->ClassifyPlane(node->plane);
        if (side == zPLANE_INFRONT || side == zPLANE_BEHIND) {
            zCBspConstrNode* child = side == zPLANE_INFRONT ? node->front : node->back;
            if (child) {
                // The entry itself moves to the child. The neighbour's list needs no change, as it
                // still names the same portal.
                node->UnlinkEntry(e);
                child->InsertEntry(e);
                zReplaceLink(portal, node, child);
            } else {
                // Nothing lies there: no list may keep it.
                if (next && next->poly == portal)
                    next = next->next;
                zDeletePortal(portal);
            }
        } else if (side == zPLANE_ONPLANE) {
            // A portal in the split plane separates the two children, so both links are replaced.
            // It is detached while the links still name the old nodes.
            portal->Detach();
            portal->frontNode = node->front;
            portal->backNode = node->back;
            zListInLinkedNodes(portal);
            next = node->polyList;                              // the list changed under us: start over
        } else {
            zCPortal* parts[2];
            zSplitPortalByPlane(portal, node->plane, parts[0], parts[1]);
            static const char* const kDegenerate[2] = {
                "D: zBSP(zCPortal::SplitPortals): Front-Portal degenerate !!",
                "D: zBSP(zCPortal::SplitPortals): Back-Portal degenerate !!",
            };
            // The halves are judged one by one: a sliver or a missing child drops that half while
            // the other can still be handed on.
            for (int i = 0; i < 2; i++) {
                zCBspConstrNode* child = i == 0 ? node->front : node->back;
                if (parts[i]->polyNumVert < 3) {
                    zLOG::Report(2, 1000, kDegenerate[i]);
                    zDeletePortal(parts[i]);
                    continue;
                }
                if (!child) {
                    zDeletePortal(parts[i]);
                    continue;
                }
                // Both halves start with the links of the whole, then the end at this node is
                // moved to the child. A portal between node N and neighbour M becomes one between
                // N's front child and M and one between N's back child and M, so M lists two
                // portals in place of one.
                parts[i]->frontNode = portal->frontNode;
                parts[i]->backNode = portal->backNode;
                zReplaceLink(parts[i], node, child);
                zListInLinkedNodes(parts[i]);
            }
            // Deleted after the loop, because both halves copy their links from it.
            zDeletePortal(portal);
            // Deleting the portal changed the list, so the walk restarts at its head. It ends
            // because a portal that has been dealt with no longer stands in this list.
            next = node->polyList;
        }
        e = next;
    }
}

// Goes from the top down with its own stack, parents before children, since a node's portal is
// clipped by those its ancestors handed to it.
void zCBspConstrNode::PortalizeRecursive()
{
    std::vector<zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (node->IsLeaf()) {
            if (zCBspConstrTree::s_current)
                zCBspConstrTree::s_current->numLeafsPortalized++;
            continue;
        }
        zCPortal* portal = zNewPortal();
        portal->CreateFromPlane(node->plane, ConstrMesh());
        // Must come before SplitPortals, which empties the list of the very portals that do the
        // clipping.
        portal = zCPortal::SplitPortal(node, portal);
        zCPortal::SplitPortals(node);
        // Linked after the hand-down, straight to the children, so the node's own portal never
        // enters its own list. With one child missing, one link stays null and
        // RemoveUnconnectedPortals later deletes the portal if it still lacks a side.
        portal->frontNode = node->front;
        portal->backNode = node->back;
        zListInLinkedNodes(portal);
        if (node->back) stack.push_back(node->back);
        if (node->front) stack.push_back(node->front);
    }
}

// Deletes portals found in leafs that lack a node on one side. It belongs after the whole tree is
// portalized, when the links have reached the leafs.
void zCBspConstrNode::RemoveUnconnectedPortals()
{
    std::vector<zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (node->back) stack.push_back(node->back);
        if (node->front) stack.push_back(node->front);
        if (!node->IsLeaf())
            continue;
        // Gathered first and deleted afterwards, because a deletion takes entries out of the list
        // being walked. The search for duplicates prevents deleting a portal twice.
        std::vector<zCPortal*> loose;
        for (zTBspConstrPolyEntry* e = node->polyList; e; e = e->next) {
            zCPortal* portal = zCPortal::AsPortal(e->poly);
            if (portal && (!portal->frontNode || !portal->backNode)
                && std::find(loose.begin(), loose.end(), portal) == loose.end())
                loose.push_back(portal);
        }
        for (zCPortal* portal : loose)
            zDeletePortal(portal);
    }
}

// Changes nothing: it logs broken links and returns the number of portal entries over all lists. A
// portal between two leafs counts twice, so three of them and a one-sided one give 7, and 6 once
// the one-sided one is removed.
int zCBspConstrNode::CheckPortals() const
{
    auto warn = [](const char* text) { zLOG::Report(2, 1000, text); };
    int count = 0;
    std::vector<const zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        const zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (node->back) stack.push_back(node->back);
        if (node->front) stack.push_back(node->front);
        // Reacts to any polygon left in an inner node, not just to portals.
        if (!node->IsLeaf() && node->polyList)
            warn("D: BSP:PORTAL: Polys in Nodes !");
        int here = 0;
        for (const zTBspConstrPolyEntry* e = node->polyList; e; e = e->next) {
            const zCPortal* portal = zCPortal::AsPortal(e->poly);
            if (!portal)
                continue;
            here++;
            const auto* f = static_cast<const zCBspConstrNode*>(portal->frontNode);
            const auto* b = static_cast<const zCBspConstrNode*>(portal->backNode);
            if (f != node && b != node)
                warn("D: BSP:PORTAL: Portal in Node is not connected to Node !");
            if (!f && !b)
                warn("D: BSP:PORTAL: Portal not connected at all !");
            if (f == node && b == node)
                warn("D: BSP:PORTAL: Portal connected to the same Node 2 times !");
            if (f) {
                if (!f->IsLeaf())
                    warn("D: BSP:PORTAL: Portal connected to inner Node !");
                // The link and the list entry must agree in both directions, so the node named by
                // the portal has to list it as well.
                if (!f->HasPoly(portal))
                    warn("D: BSP:PORTAL: Portal not found in connected Front-Node !");
            }
            if (b) {
                if (!b->IsLeaf())
                    warn("D: BSP:PORTAL: Portal connected to inner Node !");
                if (!b->HasPoly(portal))
                    warn("D: BSP:PORTAL: Portal not found in connected Back-Node !");
            }
        }
        if (node->IsLeaf() && here == 0)
            warn("D: BSP:PORTAL: Leaf without Portals !");
        count += here;
    }
    return count;
}

void zCBspConstrTree::Portalize()
{
    zLOG::Info("D: BSP: Portalizing BSP-Leafs...");
    numLeafsPortalized = 0;
    // Set before the pass starts: the helpers find the mesh, the list of owned portals and the
    // leaf counter through it.
    s_current = this;
    PortalizeRecursive();
    zLOG::Info(zTEXT("D: BSP: * Num Portals: ") + zTEXT(CheckPortals()));
    RemoveUnconnectedPortals();
    zLOG::Info(zTEXT("D: BSP: * Num Portals: ") + zTEXT(CheckPortals()));
    zLOG::Info(zTEXT("D: BSP: * Num Nodes: ") + zTEXT(CountNodes()) + ", Leafs: " + zTEXT(numLeafsPortalized));
    zLOG::Info("D: BSP: ... Finished Portalizing.");
    s_current = this;
}
