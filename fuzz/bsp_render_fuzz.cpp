// ============================================================================
//  bsp_render_fuzz.cpp - random construction trees built and rendered
//
//  The input shapes a construction tree (inner nodes with any plane, leafs
//  with polygons of any corners, null entries, portal and sector bits,
//  occluders), which zCBspTree::Build converts; the tree is then rendered,
//  indoors or outdoors, from random cameras on a renderer that draws nothing.
//  Random span boxes and occluder outlines go through the horizon as well.
//  Nothing may crash, loop without end or write outside an array.
// ============================================================================
#include "zBSP.h"
#include "zBSP_Constr.h"
#include "z3d.h"
#include "zCamera.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zPortal.h"
#include "zRenderFuzz.h"
#include "zRenderer.h"
#include "tests/zBareRenderer.h"

#include <deque>
#include <memory>
#include <vector>

namespace {

zCBareRenderer s_renderer;
// The pose of the current frame. It is written once per frame in the loop below and reaches the
// camera two ways, through zFuzzCamPose and through camVob.trafoOSToWS, so both must be given the
// same matrix.
zMAT4 s_camPose;

const zMAT4& zFuzzCamPose(const zCBspVob*) { return s_camPose; }
bool zFuzzInWorld(const zCBspVob*) { return true; }

// What the polygons point to and so must outlive both trees. The portals sit in a deque because
// nodes keep their addresses, and emplace_back on a deque does not move the elements already
// there.
struct zTFuzzWorld {
    zCMaterial* mats[3] = {};
    zCBspSector sector;
    std::deque<zCPortal> portals;
};

// Grows a subtree; the node budget keeps it small.
void zGrowNode(zCFuzzReader& in, zCBspConstrNode* node, zCBspConstrTree& tree, zTFuzzWorld& world, int& budget,
               int depth)
{
    const uint8_t shape = in.Byte();
    // The low two bits choose the children: 1 gives front only, 2 back only, 3 both, 0 none. The
    // budget is shared by reference across the whole recursion, so 64 inner nodes is the limit for
    // the tree, not for one branch.
    if (depth < 12 && budget > 0 && (shape & 3) != 0) {
        budget--;
        node->plane = zPLANE{in.Float(), in.Vec()};
        if (shape & 1) { node->front = new zCBspConstrNode(node); zGrowNode(in, node->front, tree, world, budget, depth + 1); }
        if (shape & 2) { node->back = new zCBspConstrNode(node); zGrowNode(in, node->back, tree, world, budget, depth + 1); }
    }
    // Inner nodes get polygons too, not just leafs.
    const int numPolys = in.Byte() & 7;
    for (int p = 0; p < numPolys; p++) {
        const uint8_t kind = in.Byte();
        if (kind == 0xFF) {
            node->AddPoly(nullptr);
            continue;
        }
        zCPolygon* poly = nullptr;
        if (kind == 0xFE) {
            // A portal is owned by world.portals, not by the mesh, and gets no material here.
            world.portals.emplace_back();
            poly = &world.portals.back();
            static_cast<zCPortal*>(poly)->frontNode = (in.Byte() & 1) ? node : nullptr;
        } else {
            poly = tree.mesh->AddPoly();
            // For example, kind 4 picks mats[1], whose back sector is set, while kind 3 picks
            // mats[0], which has no sector.
            poly->SetMaterial(world.mats[kind % 3]);
            poly->flags = in.Byte();
        }
        // One to eight corners, so points and lines reach CalcNormal as well as real polygons.
        const int corners = 1 + (in.Byte() & 7);
        for (int c = 0; c < corners; c++)
            poly->AddVertex(tree.mesh->AddVertex(in.Vec()));
        poly->CalcNormal();
        node->AddPoly(poly);
    }
    // The two corners are not sorted, so mins may exceed maxs.
    node->bbox3D = zAABB3D{in.Vec(), in.Vec()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RenderFuzzInit("bsprenderfuzz");
    zLOG::minLevel = 99;
    zrenderer = &s_renderer;
    zCRenderCamera::vobCalls.GetTrafoLocal = &zFuzzCamPose;
    zCRenderCamera::vobCalls.HasHomeWorld = &zFuzzInWorld;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFuzzReader in(data, size);
    zTFuzzWorld world;
    for (zCMaterial*& mat : world.mats)
        mat = new zCMaterial;
    world.mats[1]->bspSectorBack = &world.sector;
    world.mats[2]->bspSectorFront = &world.sector;

    // These are static and would carry state from one input into the next.
    zCBspTree::s_renderState.Reset();
    zCBspTree::s_horizon.Reset();
    {
        // This scope destroys both trees before the portals and materials their polygons use are
        // released.
        zCBspConstrTree constr;
        constr.bspTreeMode = in.Byte() & 1;
        int budget = 64;
        // The construction tree is its own root node, so it is passed both as node and as tree.
        zGrowNode(in, &constr, constr, world, budget, 0);

        zCBspTree tree;
        tree.Build(&constr);
        tree.drawLightmaps = in.Byte() & 1;

        static zCRenderCamera cam;
        static zCBspVob camVob;
        cam.SetVob(&camVob);
        for (int frame = 0; frame < 3 && in.More(); frame++) {
            // The added 1 keeps the size above zero: width runs from 1 to 6121, height from 1 to
            // 1021.
            cam.vpWidth = 1 + in.Byte() * 24;
            cam.vpHeight = 1 + in.Byte() * 4;
            // The fields derived from the size are set by hand and must follow it. A byte of 10
            // gives width 241, right edge 240 and centre 120.5.
            cam.vpWidthF = float(cam.vpWidth);
            cam.vpHeightF = float(cam.vpHeight);
            cam.vpRight = cam.vpWidthF - 1.0f;
            cam.vpBottom = cam.vpHeightF - 1.0f;
            cam.vpCenterX = cam.vpWidthF * 0.5f;
            cam.vpCenterY = cam.vpHeightF * 0.5f;
            cam.SetFOV(in.Float());
            cam.SetFarClipZ(in.Float());
            s_camPose = zMAT4::MakeIdentity();
            // Only the first three rows come from the input; the last keeps its identity values.
            for (int r = 0; r < 3; r++)
                s_camPose[r] = zVEC4(in.Float(), in.Float(), in.Float(), in.Float());
            camVob.trafoOSToWS = s_camPose;
            cam.MakeCurrent();
            zCPolygon::ResetClipPools();
            tree.Render();
        }

        // Horizon: spans and occluder outlines straight from the input.
        zCBspTree::ResetHorizon();
        for (int i = in.Byte() & 15; i > 0; i--)
            zCBspTree::s_horizon.spanList.Append(zAABB2D{zVEC2(in.Float(), in.Float()), zVEC2(in.Float(), in.Float())});
        zCBspTree::HorizonFromSpans();
        // The occluder holds pointers to these vertices, so they need a container that does not
        // move them as it grows.
        std::deque<zCMeshVertex> verts;
        zCPolygon occluder;
        for (int c = in.Byte() & 15; c > 0; c--) {
            verts.emplace_back();
            verts.back().vertScrX = in.Float();
            verts.back().vertScrY = in.Float();
            occluder.AddVertex(&verts.back());
        }
        occluder.flags = 4;
        occluder.ResetClipVertList();
        zCBspTree::HorizonAddPoly(&occluder);
        zCBspTree::HorizonFillColumns(zFloatToIntTrunc(in.Float()), zFloatToIntTrunc(in.Float()), in.Float());
        zCBspTree::HorizonTestBox(zAABB3D{in.Vec(), in.Vec()}, in.Byte() & 63);
        occluder.Clear();
    }
    world.portals.clear();
    for (zCMaterial* mat : world.mats)
        mat->Release();
    zCBspTree::s_renderState.Reset();
    zlineCache.Clear();
    return 0;
}
