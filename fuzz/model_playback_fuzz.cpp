// ============================================================================
//  model_playback_fuzz.cpp - arbitrary playback on a generated model
//
//  A model of six nodes with eight anis (loops, ends, a queued one, a blend
//  into a loop, a backward one, an ani without samples, a comb of two) takes
//  a stream of operations from the input: starts in modes 0 to 2, stops,
//  fades, layer stops, directions, progress, scales, random anis and frames
//  of 0 to 200 ms. After each operation the model must hold at most 6 active
//  anis and 6 entries a node, weights within 0..1, no entry of an inactive
//  instance and no NaN in a node transform. Each frame is also drawn (the
//  skeleton display on, culled or not), lit in the mode the frame picks and
//  printed, which must hold to the same.
// ============================================================================
#include "zModelTestKit.h"

#include "zCamera.h"

#include "zError.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

namespace {

struct zTBytes {
    const uint8_t*  data;
    size_t          size;
    size_t          pos = 0;
    bool            More() const { return pos < size; }
    uint8_t         Byte() { return pos < size ? data[pos++] : 0; }
};

void Check(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "model playback: %s\n", what);
    std::abort();
}

void CheckModel(zCModel* m)
{
    Check(m->numActiveAnis >= 0 && m->numActiveAnis <= zCModel::zMDL_MAX_ANIS_PARALLEL, "active count");
    for (int i = 0; i < m->numActiveAnis; i++)
        Check(m->aniChannels[i] && m->aniChannels[i]->IsActive(), "inactive ani in the active list");
    for (int n = 0; n < m->nodeList.GetNumInArray(); n++) {
        const zCModelNodeState* node = m->nodeList[n];
        Check(node->numNodeAnis >= 0 && node->numNodeAnis <= zCModelNodeState::zMDL_MAX_ANIS_PER_NODE, "entry count");
        for (int e = 0; e < node->numNodeAnis; e++) {
            const zCModelNodeState::zTNodeAni& entry = node->nodeAniList[e];
            Check(entry.weight >= 0 && entry.weight <= 1, "weight out of range");
            Check(entry.modelAni && entry.modelAni->IsActive(), "entry of an inactive ani");
        }
        for (int r = 0; r < 4; r++)
            Check(std::isfinite(node->trafo.v[r].x) && std::isfinite(node->trafo.v[r].y) &&
                      std::isfinite(node->trafo.v[r].z) && std::isfinite(node->trafo.v[r].w),
                  "NaN in a node transform");
    }
}

const char* const kNames[] = { "S_RUN", "S_STAND", "T_JUMP", "S_QUEUE", "T_BLEND", "S_BACK", "S_EMPTY", "S_AIM" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zLOG::minLevel = zERR_FAULT;                                // the warnings are expected
    zCModelProtoBuilder b({ -1, 0, 0, 1, 2, 1 });
    auto turn = [](int f, int k) { return zTestQuatY(0.05f * float(f * (k + 1))); };
    auto walk = [](int f, int) { return zVEC3(0, 0, 7.0f * float(f)); };
    b.Add({ .name = "S_RUN", .layer = 1, .flags = "MR", .next = "S_RUN", .blendIn = 8, .blendOut = -8, .rot = turn, .pos = walk });
    b.Add({ .name = "S_STAND", .layer = 1, .frames = 3, .rot = turn });
    b.Add({ .name = "T_JUMP", .layer = 2, .frames = 6, .flags = "M", .next = "S_STAND", .blendIn = 5, .blendOut = -5, .pos = walk });
    b.Add({ .name = "S_QUEUE", .layer = 2, .frames = 4, .flags = "E", .blendIn = 3, .blendOut = -3 });
    b.Add({ .name = "T_BLEND", .layer = 1, .next = "S_RUN", .blendIn = 2, .blendOut = -2,
            .type = zCModelAni::zMDL_ANI_TYPE_BLEND });
    zCModelAni* back = b.Add({ .name = "S_BACK", .layer = 3, .frames = 5, .flags = "I", .next = "S_BACK", .rot = turn });
    back->aniDir = 1;
    b.Add({ .name = "S_EMPTY", .layer = 4, .frames = 0 });
    zCModelAni* aim = b.Add({ .name = "S_AIM", .layer = 5, .type = zCModelAni::zMDL_ANI_TYPE_COMB });
    aim->combAniList.Append(b.proto->SearchAni("S_RUN"));
    aim->combAniList.Append(b.Add({ .name = "S_AIMUP", .layer = 6, .rot = turn }));
    zCModel* m = b.MakeModel();
    m->GetAniInst("S_STAND")->AddRandomAniEntry(m->GetAniInst("T_JUMP"), 1);

    zCRenderCamera cam;
    cam.camMatrix = zMAT4::MakeTranslation(zVEC3(0, -50, 300));
    cam.camMatrixInv = cam.camMatrix.InverseRigid();
    zCRenderCamera::activeCam = &cam;
    zCModel::s_drawSkeleton = 1;
    zCModel::s_printCalls.PrintText = [](zCView*, int, int, const zTEXT&) {};
    const zCArray<zCBspVob*> noLights;

    zTBytes in{ data, size };
    while (in.More()) {
        const uint8_t op = in.Byte();
        zCModelAniInst* inst = m->GetAniInst(kNames[in.Byte() % 8]);
        switch (op % 10) {
        case 0: case 1: case 2: m->StartAniInst(inst, op % 3); break;
        case 3: m->StopAniInst(inst, 1); break;
        case 4: m->BlendOutAni(inst); break;
        case 5: {
            const int lo = in.Byte() % 8;
            if (op & 16) m->FadeOutAnisOfLayers(lo, lo + in.Byte() % 4);
            else m->StopAnisOfLayers(lo, lo + in.Byte() % 4);
            break;
        }
        case 6: inst->SetDirection(in.Byte() % 3); break;
        case 7: inst->SetProgress(float(in.Byte()) / 255.0f); break;
        case 8: m->SetModelScale(zVEC3(0.5f + float(in.Byte()) / 64.0f, 1, 1)); break;
        default: {
            zTestSetFrameTime(float(in.Byte() % 201));
            m->modelDistToCam = float(in.Byte()) * 10.0f;
            m->isVisible = op & 1;
            inst->SetCombineXY(float(in.Byte()) / 255.0f, float(in.Byte()) / 255.0f);
            m->ProcessAniFrame();
            zTRenderContext context;
            context.clipFlags = (op & 2) ? zCRenderCamera::CLIP_FLAGS_ALL : 0;
            m->Render(context);
            m->SetDynamicLightMode((op >> 2) & 1);
            m->ApplyLights(noLights, nullptr);
            m->PrintActiveAnis(0, 0);
            m->PrintDebugLines(0);
            break;
        }
        }
        CheckModel(m);
    }
    delete m;
    zCRenderCamera::activeCam = nullptr;
    zCModel::s_drawSkeleton = 0;
    zCModel::s_printCalls = zCModel::zTPrintCalls();
    zframeClock.Reset();
    return 0;
}
