// ============================================================================
//  zCameraTestKit.h - doubles for the camera, polygon and lighting tests
//
//  The camera vob, the 2D views and the light vobs belong to higher layers;
//  these doubles carry exactly the fields and calls the render side uses, and
//  the fixture installs them in the call tables (and a recording renderer in
//  zrenderer) for the length of one test. Every call that matters lands in
//  one ordered event log.
// ============================================================================
#pragma once

#include "zBSP_Filing.h"
#include "zCamera.h"
#include "zPolygon.h"
#include "zBareRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> zTEventLog;

// A renderer that writes down the debug-line and frame-buffer calls.
class zCRecordingRenderer : public zCBareRenderer {
public:
    explicit zCRecordingRenderer(zTEventLog& log) : log(log) {}

    struct zTDepthLine { int x1, y1; float invZ1; int x2, y2; float invZ2; int color; };
    std::vector<zTDepthLine> depthLines;

    void        DrawLineDepth(int x1, int y1, float iz1, int x2, int y2, float iz2, int color) override
    {
        depthLines.push_back({x1, y1, iz1, x2, y2, iz2, color});
        log.push_back("DrawLineDepth");
    }
    void        Vid_BeginLfbAccess() override { log.push_back("Vid_BeginLfbAccess"); }
    void        Vid_EndLfbAccess() override { log.push_back("Vid_EndLfbAccess"); }

private:
    zTEventLog& log;
};

// The camera vob: its two transforms (the world one is the record's), its
// world, and the moves it is asked for.
struct zTTestVob : zCBspVob {
    zTTestVob() { trafoOSToWS = zMAT4::MakeIdentity(); }

    zMAT4       trafo = zMAT4::MakeIdentity();
    bool        inWorld = true;
    std::vector<zVEC3> translations;

    zCBspVob*   AsVob() { return this; }
    static zTTestVob& Of(const zCBspVob* vob) { return static_cast<zTTestVob&>(const_cast<zCBspVob&>(*vob)); }
    void        SetPosition(const zVEC3& p) { trafo.SetTranslation(p); trafoOSToWS.SetTranslation(p); }
};

// A view: its pixel viewport, a clip rectangle and a virtual-coordinate scale.
struct zTTestView {
    int         x = 0, y = 0, width = 640, height = 480;
    zTEventLog* log = nullptr;
    struct zTLine { int x1, y1, x2, y2, color; };
    std::vector<zTLine> lines;                                  // virtual coordinates

    zCView*     AsView() { return reinterpret_cast<zCView*>(this); }
    static zTTestView& Of(zCView* view) { return *reinterpret_cast<zTTestView*>(view); }
};

// A light as the polygon lighting sees it: a filed record and the fields
// the light hook hands out.
struct zTTestLight : zCBspVob {
    zTTestLight(const zVEC3& position, const zTRGBA& color, float range, float rangeInv, int lightQuality)
        : position(position), color(color), range(range), rangeInv(rangeInv), lightQuality(lightQuality)
    {
        vobType = zVOB_TYPE_LIGHT;
    }

    zVEC3       position;
    zTRGBA      color;
    float       range;
    float       rangeInv;
    int         lightQuality;

    zCBspVob*   AsLight() { return this; }
};

// Polygons over vertices that live as long as the kit.
class zCPolyKit {
public:
    zCMeshVertex* Vert(const zVEC3& p)
    {
        verts.emplace_back();
        verts.back().position = p;
        return &verts.back();
    }
    zCPolygon*  Make(std::initializer_list<zVEC3> corners, bool calcNormal = true)
    {
        polys.push_back(std::make_unique<zCPolygon>());
        zCPolygon* poly = polys.back().get();
        for (const zVEC3& p : corners)
            poly->AddVertex(Vert(p));
        if (calcNormal)
            poly->CalcNormal();
        return poly;
    }
    zCPolygon*  Regular(int corners, float radius, float z)    // counter-clockwise in x/y
    {
        polys.push_back(std::make_unique<zCPolygon>());
        zCPolygon* poly = polys.back().get();
        for (int i = 0; i < corners; i++) {
            const float a = 6.2831853f * float(i) / float(corners);
            poly->AddVertex(Vert(zVEC3(radius * std::cos(a), radius * std::sin(a), z)));
        }
        poly->CalcNormal();
        return poly;
    }

    std::deque<zCMeshVertex> verts;                             // stable addresses
    std::vector<std::unique_ptr<zCPolygon>> polys;
};

// Installs the doubles; restores the module state afterwards.
class zCRenderTestKit : public ::testing::Test {
protected:
    zTEventLog          events;
    zCRecordingRenderer renderer{events};
    zTTestView          screen;
    static zTTestView*  screenView;

    void SetUp() override
    {
        screen.log = &events;
        screenView = &screen;
        zrenderer = &renderer;
        zCRenderCamera::activeCam = nullptr;
        zCRenderCamera::activeCamPos = zVEC3(0.0f, 0.0f, 0.0f);
        zCRenderCamera::vobCalls = zTCameraVobCalls{
            [](const zCBspVob* v) -> const zMAT4& { return zTTestVob::Of(v).trafo; },
            [](const zCBspVob* v) { return zTTestVob::Of(v).inWorld; },
            [](zCBspVob* v, float dx, float dy, float dz) {
                zTTestVob& vob = zTTestVob::Of(v);
                vob.translations.push_back(zVEC3(dx, dy, dz));
                vob.SetPosition(vob.trafoOSToWS.GetTranslation() + zVEC3(dx, dy, dz));
            },
            [](zCBspVob* v, const zVEC3& p) { zTTestVob::Of(v).SetPosition(p); },
        };
        zCRenderCamera::viewCalls = zTCameraViewCalls{
            [](zCView* v, int& x, int& y, int& w, int& h, int& pitch, void*& buffer, int& bpp) {
                const zTTestView& view = zTTestView::Of(v);
                x = view.x; y = view.y; w = view.width; h = view.height;
                pitch = view.width * 2; buffer = nullptr; bpp = 16;
            },
            [](zCView* v, int& x1, int& y1, int& x2, int& y2) -> int {
                // Enough of a clipper for the tests: wholly outside on one side, or kept.
                const zTTestView& view = zTTestView::Of(v);
                if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0)) return 0;
                if ((x1 >= view.width && x2 >= view.width) || (y1 >= view.height && y2 >= view.height)) return 0;
                return 1;
            },
            [](zCView* v, int x1, int y1, int x2, int y2, int color) {
                zTTestView& view = zTTestView::Of(v);
                view.lines.push_back({x1, y1, x2, y2, color});
                if (view.log) view.log->push_back("Line");
            },
            [](zCView*, int x) { return x * 10; },
            [](zCView*, int y) { return y * 10; },
            []() -> zCView* { return screenView ? screenView->AsView() : nullptr; },
        };
        zCPolygon::getLightHook = [](const zCBspVob* l, zTPolyLight& out) {
            const zTTestLight& light = static_cast<const zTTestLight&>(*l);
            out = zTPolyLight{light.position, light.color, light.range, light.rangeInv, light.lightQuality};
        };
        zlineCache.Clear();
        zCPolygon::ResetClipPools();
    }

    void TearDown() override
    {
        zrenderer = nullptr;
        zCRenderCamera::activeCam = nullptr;
        zCRenderCamera::activeCamPos = zVEC3(0.0f, 0.0f, 0.0f);
        zCRenderCamera::vobCalls = zTCameraVobCalls{};
        zCRenderCamera::viewCalls = zTCameraViewCalls{};
        zCPolygon::getLightHook = nullptr;
        screenView = nullptr;
        zlineCache.Clear();
        zCPolygon::ResetClipPools();
    }

    // A 640 x 480 camera at `eye`, looking along +z (or the vob's own axes).
    void SetUpCamera(zCRenderCamera& cam, zTTestVob& vob, const zVEC3& eye)
    {
        vob.SetPosition(eye);
        cam.SetVob(vob.AsVob());
        cam.SetTargetView(screen.AsView());
        cam.MakeCurrent();
    }
};

zTTestView* zCRenderTestKit::screenView = nullptr;

} // namespace
