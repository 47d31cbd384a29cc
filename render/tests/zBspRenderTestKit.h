// ============================================================================
//  zBspRenderTestKit.h - doubles for the render-BSP tests
//
//  A recording renderer (render modes, drawn polygons, lightmap passes,
//  clears), filed vob doubles and the world's calls for them, and a builder for
//  construction trees over one mesh: a test describes its tree, converts it
//  with zCBspTree::Build and renders it through a 640 x 480 camera. Every
//  call that matters lands in the kit's ordered event log.
// ============================================================================
#pragma once

#include "zBSP.h"
#include "zBSP_Constr.h"
#include "z3d.h"
#include "zCameraTestKit.h"
#include "zMaterial.h"
#include "zPortal.h"
#include "zTextureTestKit.h"

#include <map>
#include <string>
#include <vector>

namespace {

class zCBspRecordingRenderer : public zCBareRenderer {
public:
    explicit zCBspRecordingRenderer(zTEventLog& log) : log(log) {}

    void        SetRenderMode(int mode) override { log.push_back("SetRenderMode " + std::to_string(mode)); }
    void        DrawPoly(zCPolygon* poly) override
    {
        drawn.push_back(poly);
        alphas.push_back(poly->material ? poly->material->color.alpha : -1);
        log.push_back("DrawPoly");
    }
    void        DrawLightmapPass(zCPolygon** polys, int count) override
    {
        lightmapPass.assign(polys, polys + count);
        log.push_back("DrawLightmapPass " + std::to_string(count));
    }
    int         HasCapability(int capability) override { return capability == 0 ? multiTexture : 0; }
    void        DrawLineDepth(int, int, float, int, int, float, int color) override { depthLineColors.push_back(color); }
    void        Vid_Clear(zTRGBA& c) override
    {
        log.push_back("Vid_Clear " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) +
                      " " + std::to_string(c.alpha));
    }

    int         multiTexture = 0;
    std::vector<zCPolygon*> drawn;
    std::vector<int> alphas;
    std::vector<zCPolygon*> lightmapPass;
    std::vector<int> depthLineColors;

private:
    zTEventLog& log;
};

// How a test vob asks to be drawn, as a world's vob does with its own flags.
struct zTBspTestDrawFlags {
    int             showVisual = 0;
    int             drawBBox3D = 0;
    int             visualCamAlign = 0;                         // 0 none, 1 yaw, 2 full
    int             hasVisual = 0;
    int             hiddenByVisTest = 0;
};

// A vob as the BSP sees it: its filed record, and what the world's calls
// answer for it.
struct zTBspTestVob : zCBspVob {
    zTBspTestVob()
    {
        trafoOSToWS = zMAT4::MakeIdentity();
        bbox3DWS = zAABB3D{zVEC3(-10, -10, -10), zVEC3(10, 10, 10)};
    }

    std::string name;
    zTBspTestDrawFlags info{1, 0, 0, 1, 0};
    int         renderResult = 1;
    int         finished = 0;
    int         renders = 0;
    int         animations = 0;
    int         destroyed = 0;
    std::vector<zMAT4> camAtRender;                             // camMatrix at each RenderVob

    void        SetPosition(const zVEC3& p) { trafoOSToWS.SetTranslation(p); }
    static zTBspTestVob& Of(const zCBspVob* vob) { return static_cast<zTBspTestVob&>(const_cast<zCBspVob&>(*vob)); }
};

class zCBspTestKit : public zCRenderTestKit {
protected:
    zCBspRecordingRenderer rnd{events};
    zCRenderCamera  cam;
    zTTestVob       camVob;
    static zTEventLog* s_log;

    void SetUp() override
    {
        zCRenderTestKit::SetUp();
        zrenderer = &rnd;
        s_log = &events;
        zCBspTree::s_renderState.Reset();
        zCBspTree::s_horizon.Reset();
        zCBspTree::s_worldCalls = zTBspWorldCalls{};
        zTBspWorldCalls& w = zCBspTree::s_worldCalls;
        w.DrawVob = DrawVob;
        w.RenderSkyPre = []() { s_log->push_back("RenderSkyPre"); };
        w.RenderSkyPost = []() { s_log->push_back("RenderSkyPost"); };
    }

    void TearDown() override
    {
        zCBspTree::s_renderState.Reset();
        zCBspTree::s_horizon.Reset();
        zCBspTree::s_worldCalls = zTBspWorldCalls{};
        s_log = nullptr;
        for (zCMaterial* mat : materials)
            mat->Release();                                     // a material releases its texture
        zCRenderTestKit::TearDown();
    }

    // A world's draw of one vob, in the order the BSP's steps ask for.
    static void DrawVob(zCBspVobDraw& draw)
    {
        zTBspTestVob& vob = zTBspTestVob::Of(&draw.Vob());
        const zTBspTestDrawFlags info = vob.info;
        if (info.showVisual) {
            zMAT4 facing;
            if (info.visualCamAlign == 1 && draw.FaceCameraYaw(facing))
                vob.trafoOSToWS = facing;
            draw.EnterVobSpace(info.visualCamAlign == 2);
            vob.renders++;
            vob.camAtRender.push_back(zCRenderCamera::activeCam->camMatrix);
            s_log->push_back("RenderVob " + vob.name);
            draw.Drawn(vob.renderResult);
            draw.DrawDebug(info.drawBBox3D, info.hasVisual && info.hiddenByVisTest);
        }
        if (vob.IsLight())
            vob.animations++;
        if (info.hasVisual && vob.finished) {
            draw.Remove();
            vob.destroyed++;
        }
    }

    // Camera at `eye` looking along +z, or along `ahead` (in the x/z plane).
    void Look(const zVEC3& eye, const zVEC3& ahead = zVEC3(0, 0, 1))
    {
        zVEC3 z = ahead;
        z.Normalize();
        const zVEC3 y(0, 1, 0);
        const zVEC3 x = y ^ z;
        camVob.trafo = zMAT4::MakeIdentity();
        camVob.trafo.SetXAxis(x);
        camVob.trafo.SetYAxis(y);
        camVob.trafo.SetZAxis(z);
        camVob.trafoOSToWS = camVob.trafo;
        cam.SetFarClipZ(50000.0f);
        SetUpCamera(cam, camVob, eye);
        zCPolygon::ResetClipPools();
    }

    zCMaterial* Material(bool textured)
    {
        zCMaterial* mat = new zCMaterial;
        materials.push_back(mat);
        if (textured) {
            zCTexture* tex = new zCTestTexture;
            textures.push_back(tex);
            mat->texture = tex;                                 // the material owns this reference
        }
        return mat;
    }

    // A square of 2 x half around `centre`, its front facing along `normal`.
    zCPolygon* Quad(zCMesh* mesh, const zVEC3& centre, const zVEC3& normal, float half, zCMaterial* mat)
    {
        zVEC3 u = std::fabs(normal.y) > 0.5f ? zVEC3(1, 0, 0) : zVEC3(0, 1, 0);
        zVEC3 v = normal ^ u;
        u = v ^ normal;
        zCPolygon* poly = mesh->AddPoly();
        // Wound as CalcNormal expects: counter-clockwise seen from the front.
        poly->AddVertex(mesh->AddVertex(centre + (-u - v) * half));
        poly->AddVertex(mesh->AddVertex(centre + (v - u) * half));
        poly->AddVertex(mesh->AddVertex(centre + (u + v) * half));
        poly->AddVertex(mesh->AddVertex(centre + (u - v) * half));
        poly->polyPlane.normal = normal;
        poly->polyPlane.distance = normal * centre;
        poly->SetMaterial(mat);
        return poly;
    }

    std::vector<zCMaterial*> materials;
    std::vector<zCTexture*> textures;
};

zTEventLog* zCBspTestKit::s_log = nullptr;

// Construction-tree builder: an inner node with a plane, or a leaf.
inline zCBspConstrNode* zConstrInner(zCBspConstrNode* node, const zPLANE& plane, zCBspConstrNode* front,
                                     zCBspConstrNode* back)
{
    node->plane = plane;
    node->front = front;
    node->back = back;
    if (front) front->parent = node;
    if (back) back->parent = node;
    return node;
}

// The shape several tests use: the root's front child is an inner node with
// two leafs, its back child a leaf.
struct zTConstrFork {
    zCBspConstrNode* inner;
    zCBspConstrNode* innerFront;
    zCBspConstrNode* innerBack;
    zCBspConstrNode* back;
};

inline zTConstrFork zConstrFork(zCBspConstrNode* root, const zPLANE& rootPlane, const zPLANE& innerPlane)
{
    zTConstrFork f{new zCBspConstrNode, new zCBspConstrNode, new zCBspConstrNode, new zCBspConstrNode};
    zConstrInner(root, rootPlane, f.inner, f.back);
    zConstrInner(f.inner, innerPlane, f.innerFront, f.innerBack);
    return f;
}

// The box of a node's own polygons and of its children (children first).
inline void zConstrCalcBoxes(zCBspConstrNode* node)
{
    if (!node)
        return;
    zConstrCalcBoxes(node->front);
    zConstrCalcBoxes(node->back);
    node->bbox3D.InitEmpty();
    for (zTBspConstrPolyEntry* e = node->polyList; e; e = e->next)
        if (e->poly)
            for (int i = 0; i < e->poly->polyNumVert; i++)
                node->bbox3D.AddPoint(e->poly->vertex[i]->position);
    if (node->front) node->bbox3D.Union(node->front->bbox3D);
    if (node->back) node->bbox3D.Union(node->back->bbox3D);
}

inline std::vector<zCPolygon*> zLeafPolys(const zCBspTreeNodeBase* node)
{
    return std::vector<zCPolygon*>(node->polyList, node->polyList + node->numPolys);
}

} // namespace
