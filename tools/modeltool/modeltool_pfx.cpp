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
#include "modeltool_shared.h"

#include "zCamera.h"
#include "zConfig.h"
#include "zConfigScript.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FindConfigAbove(fs::path dir)
{
    for (;;) {
        std::error_code ec;
        if (fs::is_regular_file(dir / "config.d", ec))
            return dir;
        if (dir == dir.root_path() || dir.parent_path() == dir)
            return {};
        dir = dir.parent_path();
    }
}

} // namespace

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

    const fs::path cwd = fs::current_path();
    const fs::path root = FindConfigAbove(cwd);
    if (!root.empty()) {
        zInstallConfigScript();
        zconfig.Init(zTEXT());
    } else {
        zconfig.InitDefault(cwd.string().c_str());
    }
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
        zModelToolSetUpCamera(cam, camVob);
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
            if (frame == std::max(1, frames / 5) || frame == std::max(1, frames / 2) || frame == frames) {
                char number[16];
                std::snprintf(number, sizeof number, "_%03d.tga", frame);
                const std::string file = prefix + number;
                if (!zModelToolWriteShot(file, 640, 480)) {
                    std::fprintf(stderr, "modeltool: cannot write %s\n", file.c_str());
                    result = 1;
                }
                std::printf("frame %d: %d live, %s\n", frame, fx->CountLiveParticles(), file.c_str());
            }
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
