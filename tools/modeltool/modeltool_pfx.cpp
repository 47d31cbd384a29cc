// ============================================================================
//  modeltool_pfx.cpp - screenshots of a particle effect
//
//      modeltool pfx NAME [FRAMES [PREFIX]]
//
//  run in the game's data folder (or below one holding config.d): loads the
//  particle script set as the engine does, puts the effect NAME on a vob 300
//  units before a camera, emits it and draws FRAMES frames of 40 ms (50 by
//  default) on the software board at 640 x 480. After a fifth, half and all
//  of the frames the picture is written as PREFIX_NNN.tga (24 bits; PREFIX
//  defaults to the effect's name in small letters) and a line tells the
//  frame, the live particles and the file. An unknown effect ends the tool
//  with exit code 1; the seed is fixed, so a run gives the same pictures.
// ============================================================================
#include "zCamera.h"
#include "zDecal.h"
#include "zEffectVisuals.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zRandom.h"
#include "zRndGlide.h"
#include "zRndGlide_Headless.h"
#include "zVob.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include "glide.h"
#include "win.h"

#include "modeltool_shot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int zModelToolPfx(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: modeltool pfx NAME [FRAMES [PREFIX]]\n");
        return 2;
    }
    zTEXT name = argv[2];
    name.ToUpper();
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
    std::string prefix = argc > 4 ? argv[4] : std::string(name.c_str());
    if (argc <= 4)
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), ::tolower);

    InitToolConfig();
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration world(zGetWorldClassList());
    zCClassRegistration effects(zGetParticleFXClassList());
    zInstallEffectVisuals();

    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    if (!rnd) {
        std::fprintf(stderr, "modeltool: no software board\n");
        return 1;
    }
    rnd->Vid_SetMode(640, 480, 16);
    zCDecal::CreateMeshes();
    zCParticleFX::InitSystem();
    int result = 0;
    if (!zCParticleFX::FindEmitterProto(name)) {
        std::fprintf(stderr, "modeltool: no particle effect %s\n", name.c_str());
        result = 1;
    } else {
        zSRand(1);
        zframeClock.Reset();
        zCVob* camVob = new zCVob;
        zCRenderCamera cam;
        SetUpCamera(cam, camVob);
        zCVob* vob = new zCVob;
        vob->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, -40.0f, 300.0f));
        vob->trafoOSToWS = vob->trafo;
        zCParticleFX* fx = new zCParticleFX;
        vob->SetVisual(fx);
        fx->AssignEmitterByName(name, 0);
        fx->EmitFrameParticles();
        zTRGBA background{24, 28, 40, 255};
        for (int frame = 1; frame <= frames; ++frame) {
            zframeClock.SetFrameTime(40.0f);
            rnd->BeginFrame();
            rnd->Vid_Clear(background);
            cam.MakeCurrent();
            zTRenderContext context;
            context.clipFlags = -1;
            fx->Render(context);
            rnd->DrawDeferredPolys();                           // the blended ones wait for this
            rnd->EndFrame();
            rnd->Vid_Blit();                                    // the frame to the front buffer
            const std::string file = TakeShotAt(frame, frames, prefix, result);
            if (!file.empty())
                std::printf("frame %d: %d live, %s\n", frame, fx->CountLiveParticles(), file.c_str());
        }
        zCRenderCamera::activeCam = nullptr;
        delete vob;
        delete camVob;
    }
    zCParticleFX::ShutdownSystem();
    zCDecal::ReleaseMeshes();
    zRndHeadless_Down();
    zUninstallEffectVisuals();
    return result;
}
