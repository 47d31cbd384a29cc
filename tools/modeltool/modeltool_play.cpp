// ============================================================================
//  modeltool_play.cpp - a model script played on a vob
//
//      modeltool play FILE ANI [FRAMES]
//
//  It loads the model script FILE as mds does (its directory is the game
//  root, the caches go to _COMPILED/ANIMS below it), shows the model on a vob,
//  starts the ani ANI and advances FRAMES frames of 40 ms (25 by default) the
//  way the world does: the vob moves by the root motion the model hands it.
//
//  play prints, after each frame, the vob's position and its last step, then
//  each active ani with its layer, frame, direction and the range of its
//  weights on the nodes.
//
//  Reports go to stderr. An unloadable script or an unknown ani ends the tool
//  with exit code 1.
// ============================================================================
#include "modeltool_shared.h"

#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zObject.h"
#include "zVob.h"
#include "z3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr float kFrameMs = 40.0f;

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
};

bool ParseArgs(int argc, char** argv, zTToolArgs& args)
{
    if (argc < 4 || argc > 5)
        return false;
    args.file = argv[2];
    args.ani = argv[3];
    args.ani.ToUpper();
    if (argc > 4)
        args.frames = std::max(1, std::atoi(argv[4]));
    return true;
}

} // namespace

int zModelToolPlay(int argc, char** argv)
{
    zTToolArgs args;
    if (!ParseArgs(argc, argv, args)) {
        std::fprintf(stderr, "usage: modeltool play FILE ANI [FRAMES]\n");
        return 2;
    }
    ReportToStderr();
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration models(zGetModelClassList());
    zInstallModelVisuals();
    zCModelPrototype* proto = zModelToolLoadScript(args.file);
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
