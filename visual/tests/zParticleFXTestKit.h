// ============================================================================
//  zParticleFXTestKit.h - what the particle effect and decal tests share
//
//  zCPfxTestRenderer makes plain textures (zCTestTexRenderer) and writes
//  down every polygon handed to it: its corners on screen, their inverse
//  depth, the material's colour, blend function and texture. The fixture
//  registers the classes, roots the file layer in a scratch directory that
//  holds the particle script set, installs the effect hooks, drives the
//  frame clock in steps of 40 ms, seeds the random generator and keeps a
//  camera at the origin looking along +z.
// ============================================================================
#pragma once

#include "zCamera.h"
#include "zDecal.h"
#include "zEffectVisuals.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zParticleFX.h"
#include "zPolygon.h"
#include "zRandom.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct zTPfxDraw {
    int         numVert = 0;
    float       x[8] = {}, y[8] = {};
    float       invZ = 0.0f;
    zTRGBA      color{};
    zTRGBA      light{};
    int         alphaFunc = 0;
    zCTexture*  texture = nullptr;
    zCMaterial* material = nullptr;
};

class zCPfxTestRenderer : public zCTestTexRenderer {
public:
    void        DrawPoly(zCPolygon* poly) override
    {
        zTPfxDraw d;
        d.numVert = std::min(poly->numClipVert, 8);
        for (int i = 0; i < d.numVert; ++i) {
            d.x[i] = poly->clipVert[i]->vertScrX;
            d.y[i] = poly->clipVert[i]->vertScrY;
        }
        d.invZ = d.numVert ? poly->clipVert[0]->vertCamSpaceZInv : 0.0f;
        d.material = poly->material;
        if (poly->material) {
            d.color = poly->material->color;
            d.alphaFunc = poly->material->alphaFunc;
            d.texture = poly->material->texture;
        }
        if (poly->polyNumVert > 0)
            d.light = poly->feature[0]->lightDyn;
        draws.push_back(d);
    }
    std::vector<zTPfxDraw> draws;
};

// The shipped class of the particle scripts, and its base prototype.
inline std::string zPfxClassText()
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/PFX/PFX_CLASSES.D", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class zCParticleFXTest : public ::testing::Test {
protected:
    zCScratchRoot       root{"skarbel-pfx"};
    zCClassRegistration foundation{zGetFoundationClassList()};
    zCClassRegistration render{zGetRenderClassList()};
    zCClassRegistration world{zGetWorldClassList()};
    zCClassRegistration effects{zGetParticleFXClassList()};
    zCPfxTestRenderer   renderer;
    zCRenderCamera      camera;
    zCVob*              camVob = nullptr;

    void SetUp() override
    {
        zInstallEffectVisuals();
        zframeClock.Reset();
        zSRand(1);
        camVob = new zCVob;
        camera.vpWidth = 640;
        camera.vpHeight = 480;
        camera.UpdateViewport();
        camera.SetFarClipZ(100000.0f);
        camera.SetVob(camVob);
    }
    void TearDown() override
    {
        zCParticleFX::ShutdownSystem();
        zCRenderCamera::activeCam = nullptr;
        delete camVob;
        zUninstallEffectVisuals();
    }

    // The script set: the shipped class file and these instances.
    void LoadScript(const std::string& instances, const std::string& classes = zPfxClassText())
    {
        root.Put("ParticleFX.src", Bytes("PFX.D\n"));
        root.Put("PFX.D", Bytes(classes + "\n" + instances));
        zCParticleFX::InitSystem();
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

    // An effect of the prototype on a new vob at `at` (not in a world).
    zCParticleFX* Effect(const char* name, zCVob*& vob, const zVEC3& at = zVEC3(0.0f, 0.0f, 500.0f))
    {
        vob = new zCVob;
        vob->trafo = zMAT4::MakeTranslation(at);
        vob->trafoOSToWS = vob->trafo;
        zCParticleFX* fx = new zCParticleFX;
        vob->SetVisual(fx);
        fx->AssignEmitterByName(name, 0);
        return fx;
    }

    // One frame of 40 ms: the clock moves, the camera is made current and
    // the effect drawn; the draws of this frame.
    int Frame(zCParticleFX* fx, float ms = 40.0f)
    {
        zframeClock.SetFrameTime(ms);
        renderer.draws.clear();
        camera.MakeCurrent();
        zTRenderContext context;
        context.clipFlags = 0;
        fx->Render(context);
        return int(renderer.draws.size());
    }
};

} // namespace
