// ============================================================================
//  zSkyTestKit.h - an outdoor sky over a small world, on a recording renderer
//
//  The fixture builds a 4 x 4 terrain (or room) grid into a world, puts a
//  camera vob into it and installs a renderer that writes down, in order,
//  what the sky asks of it. The night bursts are drawn through a double of
//  the particle effect's calls that counts emissions and answers "live" for
//  as many frames as the test says.
// ============================================================================
#pragma once

#include "zSky.h"

#include "zBspTestKit.h"
#include "zCameraTestKit.h"
#include "zTextureTestKit.h"

#include "z3d.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string zSkyNum(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// Writes down the sky's renderer calls; textures are plain records.
class zCSkyRecorder : public zCBareRenderer {
public:
    void        SetFogColor(const zTRGBA& c) override { fogColor = c; Log("fog colour"); }
    void        Vid_Clear(zTRGBA& c) override { clearColor = c; Log("clear"); }
    void        SetZBufferMode(const int& mode) override { zBufferMode = mode; Log("z " + std::to_string(mode)); }
    void        SetZBufferWriteEnabled(int on) override { zWrite = on; Log("z write " + std::to_string(on)); }
    void        SetFogRange(float n, float f, int mode) override
    {
        fogNear = n, fogFar = f, fogMode = mode;
        Log("fog range " + zSkyNum(n) + " " + zSkyNum(f) + " " + std::to_string(mode));
    }
    void        GetFogRange(float& n, float& f, int& mode) override { n = fogNear, f = fogFar, mode = fogMode; }
    void        DrawDeferredPolys() override { Log("deferred"); }
    void        DrawPoly(zCPolygon* poly) override
    {
        drawn.push_back(poly);
        Log("poly " + (poly->material ? std::string(poly->material->name) : std::string("-")));
        zTDraw d{poly->material && poly->material->texture ? std::string(poly->material->texture->name) : "", 0, 0};
        for (int i = 0; i < poly->numClipVert; ++i) {
            d.x += poly->clipVert[i]->vertScrX / float(poly->numClipVert);
            d.y += poly->clipVert[i]->vertScrY / float(poly->numClipVert);
        }
        draws.push_back(d);
        std::string light;
        for (int i = 0; i < poly->numClipVert; ++i)
            light += std::string(poly->clipFeat[i]->lightDyn.ToText()) + ", ";
        lights.push_back(light);
    }
    zCTexture*  CreateTexture() override { return new zCTestTexture; }

    void        Log(const std::string& line) { if (recording) log.push_back(line); }

    std::vector<std::string> log;
    std::vector<zCPolygon*> drawn;
    struct zTDraw { std::string texture; float x, y; };          // the drawn corners' mean
    std::vector<zTDraw> draws;
    std::vector<std::string> lights;                            // each drawn polygon's corners' light
    bool        recording = true;
    zTRGBA      fogColor{0, 0, 0, 0}, clearColor{0, 0, 0, 0};
    float       fogNear = 0.0f, fogFar = 0.0f;
    int         fogMode = 0, zWrite = 1;
};

// The particle effect as the sky sees it: a visual that counts what it is asked.
class zCNightFXDouble : public zCVisual {
public:
    zCNightFXDouble() { visualKind = zVISUAL_KIND_PARTICLEFX; }
    int         Render(zTRenderContext& context) override { ++renders; clipFlags = context.clipFlags; return 1; }
    zAABB3D     GetBBox3D() override { return zBspBox(-1, -1, -1, 1, 1, 1); }
    zTEXT       GetVisualName() override { return emitter + ".pfx"; }

    static inline zCNightFXDouble* last = nullptr;
    static inline int liveFrames = 0;                           // frames a burst stays live
    int         keepAlive = 0;
    zTEXT       emitter;
    int         emits = 0;
    int         renders = 0;
    int         clipFlags = 0;
    int         live = 0;
    std::vector<zVEC3> burstAt;                                 // the vob's place at each emission
    zCVob*      owner = nullptr;
    void        SetOwnerVob(zCVob* vob) override { owner = vob; }

    static void Install()
    {
        last = nullptr;
        liveFrames = 0;
        zTSkyParticleCalls& c = zCSkyControler_Outdoor::s_particleCalls;
        c.Create = []() -> zCVisual* { return last = new zCNightFXDouble; };
        c.SetKeepAlive = [](zCVisual* fx, int on) { Of(fx).keepAlive = on; };
        c.AssignEmitterByName = [](zCVisual* fx, const zTEXT& name) { Of(fx).emitter = name; };
        c.EmitFrameParticles = [](zCVisual* fx) {
            zCNightFXDouble& d = Of(fx);
            ++d.emits;
            d.live = liveFrames;
            d.burstAt.push_back(d.owner ? d.owner->GetWorldPosition() : zVEC3(0.0f));
        };
        // Each question is one frame of the burst's life.
        c.HasLiveParticles = [](zCVisual* fx) { zCNightFXDouble& d = Of(fx); return d.live > 0 ? d.live-- : 0; };
    }
    static void Uninstall() { zCSkyControler_Outdoor::s_particleCalls = zTSkyParticleCalls{}; last = nullptr; }
    static zCNightFXDouble& Of(zCVisual* fx) { return *static_cast<zCNightFXDouble*>(fx); }
};

class zCSkyTestKit : public zCRenderTestKit {
protected:
    zCSkyRecorder rnd;
    zCWorld     world;
    zCRenderCamera camera;
    zCVob*      camVob = nullptr;

    void        SetUp() override { SetUpWorld(zBSP_MODE_OUTDOOR); }

    // A grid of 4 x 4 cells of 100 units: terrain within y -20..20, or rooms 0..50 high.
    void        SetUpWorld(int bspMode)
    {
        zCRenderTestKit::SetUp();
        zrenderer = &rnd;
        zCWorld::InstallRenderCalls();
        zBspGridTree grid(world.bspTree, bspMode, 4);
        world.compiled = 1;
        camVob = new zCVob;
        world.InsertVob(camVob);
        PlaceCamera(zVEC3(150.0f, 100.0f, 150.0f), zVEC3(0.0f, 0.0f, 1.0f));
        camera.SetFarClipZ(50000.0f);
        camera.SetVob(camVob);
        camera.SetTargetView(screen.AsView());
        camera.MakeCurrent();
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);
        zCNightFXDouble::Install();
        zCSkyControler_Outdoor::s_sunFlarePos = zVEC2(-1.0f, 0.0f);
    }
    void        TearDown() override
    {
        zCNightFXDouble::Uninstall();
        world.DeleteVobs(nullptr);
        zframeClock.Reset();
        zCRenderTestKit::TearDown();
    }

    // The camera vob at `pos`, looking along `at` (y up).
    void        PlaceCamera(const zVEC3& pos, zVEC3 at)
    {
        camVob->SetWorldPosition(pos);
        camVob->FaceDirection(at.Normalize());
        if (zCRenderCamera::activeCam == &camera)
            camera.MakeCurrent();
    }

    // One frame of the sky alone: camera made current, sky before and after.
    void        Frame(zCSkyControler_Outdoor& sky)
    {
        camera.MakeCurrent();
        zCPolygon::ResetClipPools();
        sky.RenderSkyPre();
        sky.RenderSkyPost();
        zframeClock.totalTimeFloat += zframeClock.frameTimeFloat;
    }

    // The polygons of the frame drawn with a material of that name.
    int         CountDrawn(const std::string& name) const
    {
        int n = 0;
        for (const std::string& line : rnd.log)
            n += line == "poly " + name;
        return n;
    }
};

} // namespace
