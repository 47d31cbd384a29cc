// ============================================================================
//  modeltool_play.cpp - a model script played on a vob
//
//      modeltool play FILE ANI [FRAMES]
//      modeltool view FILE ANI [FRAMES [PREFIX]]
//
//  Both load the model script FILE as mds does (its directory is the game
//  root, the caches go to _COMPILED/ANIMS below it), show the model on a vob,
//  start the ani ANI and advance FRAMES frames of 40 ms (25 by default) the
//  way the world does: the vob moves by the root motion the model hands it.
//
//  play prints, after each frame, the vob's position and its last step, then
//  each active ani with its layer, frame, direction and the range of its
//  weights on the nodes.
//
//  view draws each frame on the software board at 640 x 480 (the materials
//  in their colours, untextured), the model 90 units before the camera, and
//  after a fifth, half and all of the frames
//  writes the picture as PREFIX_NNN.tga (PREFIX defaults to the ani's name
//  in small letters); a line tells the frame, whether the model drew
//  anything and the file.
//
//  Reports go to stderr. An unloadable script or an unknown ani ends the tool
//  with exit code 1.
// ============================================================================
#include "modeltool_shared.h"

#include "zCamera.h"
#include "zConfig.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zObject.h"
#include "zRndGlide.h"
#include "zRndGlide_Headless.h"
#include "zVob.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr float kFrameMs = 40.0f;

// The model script's prototype, with the script's directory as the game root.
zCModelPrototype* LoadScript(const std::string& path)
{
    const std::filesystem::path file = std::filesystem::absolute(path);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path() / "_COMPILED" / "ANIMS", ec);
    zconfig.InitDefault(file.parent_path().string());
    zCModelPrototype* proto = zCModelPrototype::Load(file.filename().string());
    if (!proto)
        std::fprintf(stderr, "modeltool: %s not loaded\n", path.c_str());
    return proto;
}

void ReportToStderr()
{
    zLOG::minLevel = 1;
    zLOG::viewerHook = [](int isCommand, const zTEXT& text) {
        if (!isCommand)
            std::fprintf(stderr, "%s\n", text.c_str());
    };
    zLOG::SetViewerOutput(1);
}

// A vob that shows the model, awake, placed at `position`; the model plays
// `aniName`. Null (reported) when the ani is unknown.
zCVob* MakeModelVob(zCModelPrototype* proto, const zTEXT& aniName, const zVEC3& position)
{
    zCModel* model = new zCModel(proto);                        // takes the reference Load gave
    zCVob* vob = new zCVob;
    vob->trafo = zMAT4::MakeTranslation(position);
    vob->trafoOSToWS = vob->trafo;
    vob->SetVisual(model);
    vob->SetSleepMode(zVOB_AWAKE);
    if (!model->GetAniInst(aniName)) {
        std::fprintf(stderr, "modeltool: no ani %s\n", aniName.c_str());
        delete vob;
        return nullptr;
    }
    model->StartAni(aniName, zCModel::zMDL_STARTANI_DEFAULT);
    return vob;
}

zCModel* ModelOf(zCVob* vob)
{
    return static_cast<zCModel*>(vob->visual);
}

void PrintFrame(int frame, zCVob* vob)
{
    zCModel* model = ModelOf(vob);
    std::printf("frame %d: vob %s, step %s\n", frame, zModelToolVec(vob->GetWorldPosition()).c_str(),
                zModelToolVec(model->vobTrans).c_str());
    for (int a = 0; a < model->numActiveAnis; a++) {
        const zCModelAniInst* inst = model->aniChannels[a];
        float lo, hi;
        model->GetNodeWeightRange(inst, lo, hi);
        std::printf("    %s layer %d, frame %s, dir %d, weights %s..%s%s\n", inst->protoAni->aniName.c_str(),
                    inst->protoAni->layer, zModelToolNum(inst->actFrame).c_str(), inst->direction,
                    zModelToolNum(lo).c_str(), zModelToolNum(hi).c_str(), inst->IsFadingOut() ? ", fading" : "");
    }
}

struct zTToolArgs {
    std::string file;
    zTEXT       ani;
    int         frames = 25;
    std::string prefix;
};

bool ParseArgs(int argc, char** argv, int maxArgs, zTToolArgs& args)
{
    if (argc < 4 || argc > maxArgs)
        return false;
    args.file = argv[2];
    args.ani = argv[3];
    args.ani.ToUpper();
    if (argc > 4)
        args.frames = std::max(1, std::atoi(argv[4]));
    args.prefix = argc > 5 ? argv[5] : std::string(args.ani.c_str());
    if (argc <= 5)
        std::transform(args.prefix.begin(), args.prefix.end(), args.prefix.begin(), ::tolower);
    return true;
}

} // namespace

int zModelToolPlay(int argc, char** argv)
{
    zTToolArgs args;
    if (!ParseArgs(argc, argv, 5, args)) {
        std::fprintf(stderr, "usage: modeltool play FILE ANI [FRAMES]\n");
        return 2;
    }
    ReportToStderr();
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zInstallModelVisuals();
    zCModelPrototype* proto = LoadScript(args.file);
    zCVob* vob = proto ? MakeModelVob(proto, args.ani, zVEC3(0, 0, 0)) : nullptr;
    if (!vob) {
        zUninstallModelVisuals();
        return 1;
    }
    std::printf("model %s: %d nodes, %d anis, start %s\n", proto->modelProtoName.c_str(),
                ModelOf(vob)->nodeList.GetNumInArray(), ModelOf(vob)->aniInstList.GetNumInArray(), args.ani.c_str());
    zframeClock.Reset();
    for (int frame = 1; frame <= args.frames; frame++) {
        zframeClock.SetFrameTime(kFrameMs);
        vob->DoFrameActivity();
        PrintFrame(frame, vob);
    }
    delete vob;
    zUninstallModelVisuals();
    return 0;
}

int zModelToolView(int argc, char** argv)
{
    zTToolArgs args;
    if (!ParseArgs(argc, argv, 6, args)) {
        std::fprintf(stderr, "usage: modeltool view FILE ANI [FRAMES [PREFIX]]\n");
        return 2;
    }
    ReportToStderr();
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration world(zGetWorldClassList());
    zInstallModelVisuals();
    // Loaded before the board is up, the materials keep their colours and
    // load no textures: the script's folder need not hold them.
    zCModelPrototype* proto = LoadScript(args.file);
    zCVob* vob = proto ? MakeModelVob(proto, args.ani, zVEC3(0, -20, 90)) : nullptr;
    zCRnd_Glide* rnd = vob ? zRndHeadless_Up("voodoo2") : nullptr;
    if (vob && !rnd)
        std::fprintf(stderr, "modeltool: no software board\n");
    int result = 0;
    if (!rnd) {
        delete vob;
        result = 1;
    } else {
        rnd->Vid_SetMode(640, 480, 16);
        zCModel* model = ModelOf(vob);
        model->SetDynamicLightMode(0);                          // prelit by the default lights
        zCVob* camVob = new zCVob;
        zCRenderCamera cam;
        zModelToolSetUpCamera(cam, camVob);
        zframeClock.Reset();
        zTRGBA background{ 24, 28, 40, 255 };
        for (int frame = 1; frame <= args.frames; frame++) {
            zframeClock.SetFrameTime(kFrameMs);
            vob->DoFrameActivity();
            rnd->BeginFrame();
            rnd->Vid_Clear(background);
            cam.MakeCurrent();
            // The model's own space seen from the camera, as the world draws a vob.
            cam.camMatrix = cam.camMatrix * vob->trafoOSToWS;
            cam.camMatrixInv = cam.camMatrix.InverseRigid();
            zCRenderCamera::activeCamPos = cam.camMatrixInv.GetTranslation();
            zTRenderContext context;
            context.clipFlags = zCRenderCamera::CLIP_FLAGS_ALL;
            const int drawn = model->Render(context);
            rnd->DrawDeferredPolys();
            rnd->EndFrame();
            rnd->Vid_Blit();
            if (frame == std::max(1, args.frames / 5) || frame == std::max(1, args.frames / 2) ||
                frame == args.frames) {
                char number[16];
                std::snprintf(number, sizeof number, "_%03d.tga", frame);
                const std::string file = args.prefix + number;
                if (!zModelToolWriteShot(file, 640, 480)) {
                    std::fprintf(stderr, "modeltool: cannot write %s\n", file.c_str());
                    result = 1;
                }
                std::printf("frame %d: %s, %s\n", frame, drawn ? "drawn" : "not drawn", file.c_str());
            }
        }
        zCRenderCamera::activeCam = nullptr;
        delete vob;
        delete camVob;
        zRndHeadless_Down();
    }
    zUninstallModelVisuals();
    return result;
}
