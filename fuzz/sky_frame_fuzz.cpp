// ============================================================================
//  sky_frame_fuzz.cpp - the outdoor sky over 20 frames of any time, camera
//  pose and far distance
//
//  Per frame the input gives the time of day, the far distance, the camera
//  vob's position and its forward axis (all raw floats: NaN and infinities
//  included) and the frame step; the sky draws before and after a level
//  pass on a renderer that checks what it is handed. Nothing may crash, no
//  drawn corner may lie at a non-finite place or depth, and the night bursts
//  run through a particle double that is sometimes missing.
// ============================================================================
#include "zWorldFuzz.h"
#include "zFuzzApp.h"
#include "zRenderFuzz.h"

#include "zSky.h"

#include "zBareRenderer.h"
#include "zBspTestKit.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zRandom.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Finite(float v) { return std::isfinite(v); }

// Checks every drawn polygon's corners.
class zCCheckingRenderer : public zCBareRenderer {
public:
    void        DrawPoly(zCPolygon* poly) override
    {
        for (int i = 0; i < poly->numClipVert; ++i) {
            const zCMeshVertex* v = poly->clipVert[i];
            if (!Finite(v->vertScrX) || !Finite(v->vertScrY) || !Finite(v->vertCamSpaceZInv))
                abort();
        }
    }
    void        SetFogRange(float n, float f, int m) override { nearZ = n, farZ = f, mode = m; }
    void        GetFogRange(float& n, float& f, int& m) override { n = nearZ, f = farZ, m = mode; }

    float       nearZ = 0.0f, farZ = 0.0f;
    int         mode = 0;
};

class zCFuzzFX : public zCVisual {
public:
    zCFuzzFX() { visualKind = zVISUAL_KIND_PARTICLEFX; }
    int         Render(zTRenderContext&) override { return 1; }
    zAABB3D     GetBBox3D() override { return zAABB3D{zVEC3(-1, -1, -1), zVEC3(1, 1, 1)}; }
    zTEXT       GetVisualName() override { return "FUZZ.PFX"; }
    int         live = 0;
};

zCWorld* s_world = nullptr;
zCCheckingRenderer s_renderer;

int FloatToView(zCView*, int v) { return v; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("skyframefuzz");
    s_world = new zCWorld;
    zBspGridTree ground(s_world->bspTree, zBSP_MODE_OUTDOOR, 8, 200.0f);
    s_world->compiled = 1;
    zrenderer = &s_renderer;
    zCRenderCamera::viewCalls.GetViewport = [](zCView*, int& x, int& y, int& w, int& h, int& pitch, void*& buffer,
                                               int& bpp) {
        x = 0, y = 0, w = 640, h = 480, pitch = 1280, buffer = nullptr, bpp = 16;
    };
    zCRenderCamera::viewCalls.PixelToVirtualX = FloatToView;
    zCRenderCamera::viewCalls.PixelToVirtualY = FloatToView;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFuzzReader in(data, size);
    zSRand(1);
    zframeClock.Reset();
    const uint8_t flags = in.Byte();
    zTSkyParticleCalls& fx = zCSkyControler_Outdoor::s_particleCalls;
    fx = zTSkyParticleCalls{};
    if (flags & 1) {
        fx.Create = []() -> zCVisual* { return new zCFuzzFX; };
        fx.EmitFrameParticles = [](zCVisual* v) { static_cast<zCFuzzFX*>(v)->live = 2; };
        fx.HasLiveParticles = [](zCVisual* v) { return static_cast<zCFuzzFX*>(v)->live-- > 0 ? 1 : 0; };
    }

    zCVob* camVob = new zCVob;
    s_world->InsertVob(camVob);
    zCRenderCamera camera;
    camera.SetVob(camVob);
    camera.SetTargetView(reinterpret_cast<zCView*>(&camera));
    {
        zCSkyControler_Outdoor sky;
        for (int frame = 0; frame < 20 && in.More(); ++frame) {
            sky.SetTime(in.Float());
            sky.SetFarZ(in.Float());
            zMAT4 pose = zMAT4::MakeIdentity();
            const zVEC3 at = in.Vec();
            for (int r = 0; r < 3; ++r)
                pose.v[r].z = at[r];
            pose.SetTranslation(in.Vec());
            camVob->trafo = camVob->trafoOSToWS = pose;
            zframeClock.SetFrameTime(float(in.Byte()));
            zframeClock.totalTimeFloat += zframeClock.frameTimeFloat;
            zCRenderCamera::activeCam = (flags & 2) && frame == 3 ? nullptr : &camera;
            if (zCRenderCamera::activeCam)
                camera.MakeCurrent();
            zCPolygon::ResetClipPools();
            sky.RenderSkyPre();
            sky.RenderSkyPost();
            for (const zTRGBA& c : sky.polyLightTable)
                if (c.alpha != 255)
                    abort();
            if (sky.glareAlpha < 0 || sky.glareAlpha > 255)
                abort();
        }
    }
    zCRenderCamera::activeCam = nullptr;
    s_world->DeleteVobs(camVob->vobTreeNode);
    return 0;
}
