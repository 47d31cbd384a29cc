// ============================================================================
//  vob_move_fuzz.cpp - transform operations with any numbers
//
//  Damaged savegames and scripts can hand the transform operations
//  non-finite or huge values. Every operation must end (the movement search
//  is bounded), leave no vob inside a bracket and never crash in the BSP
//  walks, whatever the floats.
//
//  The input is a series of 17-byte steps: an operation byte and four floats
//  taken bit for bit, applied to one of four vobs (crates and models) in a
//  room of four cells.
// ============================================================================
#include "zWorldFuzz.h"

#include "zBspTestKit.h"
#include "zFrameClock.h"
#include "zVisual.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <cstring>

namespace {

class zCFuzzBoxVisual : public zCVisual {
public:
    zCFuzzBoxVisual(int kind, const zAABB3D& box) : box(box) { visualKind = kind; }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return box; }
    zTEXT           GetVisualName() override { return "FUZZBOX"; }

    zAABB3D         box;
};

zCWorld* s_world = nullptr;
constexpr int kNumVobs = 4;

zCVob* MakeVob(int i)
{
    const bool model = i % 2 == 1;
    zAABB3D box;
    box.mins = model ? zVEC3(-10.0f, 0.0f, -10.0f) : zVEC3(0.0f);
    box.maxs = model ? zVEC3(10.0f, 80.0f, 10.0f) : zVEC3(20.0f);
    zCVob* vob = new zCVob;
    vob->SetVisual(new zCFuzzBoxVisual(model ? zVISUAL_KIND_MODEL : zVISUAL_KIND_MESH, box));
    vob->trafo = zMAT4::MakeTranslation(zVEC3(50.0f + 60.0f * float(i), 1.0f, 100.0f));
    vob->SetStaticCollision(true);
    vob->SetDynamicCollision(true);
    if (i == 3)
        vob->collisionVolume = zVOB_CDVOLUME_TOUCH_ONLY;
    s_world->InsertVob(vob);
    return vob;
}


} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("vobmovefuzz");
    s_world = new zCWorld;
    zBspGridTree rooms(s_world->bspTree, zBSP_MODE_INDOOR, 2, 200.0f);
    s_world->compiled = 1;
    zmodelCalls.GetCollisionBox = [](zCVisual*, zAABB3D& box) {
        box.mins = zVEC3(-10.0f, 0.0f, -10.0f);
        box.maxs = zVEC3(10.0f, 80.0f, 10.0f);
        return 1;
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCVob* vobs[kNumVobs];
    for (int i = 0; i < kNumVobs; ++i)
        vobs[i] = MakeVob(i);
    zframeClock.Reset();
    zframeClock.SetFrameTime(20.0f);

    for (size_t at = 0; at + 17 <= size; at += 17) {
        const uint8_t op = data[at];
        zCVob* vob = vobs[op % kNumVobs];
        const float a = zWorldFuzzFloatAt(data + at + 1), b = zWorldFuzzFloatAt(data + at + 5);
        const float c = zWorldFuzzFloatAt(data + at + 9), d = zWorldFuzzFloatAt(data + at + 13);
        switch ((op >> 2) % 10) {
        case 0: vob->Translate(a, b, c); break;
        case 1: vob->TranslateLocal(a, b, c); break;
        case 2: vob->SetWorldPosition(zVEC3(a, b, c)); break;
        case 3: vob->RotateLocal(zVEC3(a, b, c), d); break;
        case 4: vob->RotateAroundWorldAxis(zVEC3(a, b, c), d); break;
        case 5: vob->TurnLocalY(d); break;
        case 6: vob->FaceWorldPoint(zVEC3(a, b, c)); vob->MakeUpright(); break;
        case 7: {
            zMAT4 m = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), d);
            m.SetTranslation(zVEC3(a, b, c));
            vob->SetWorldTransform(m);
            break;
        }
        case 8:
            vob->EnablePhysics(true);
            vob->rigidBody->SetVelocity(zVEC3(a, b, c));
            vob->SetSleepMode(zVOB_AWAKE);
            vob->DoFrameActivity();
            break;
        default: vob->SetTimer(d); vob->DoFrameActivity(); break;
        }
        if (zCVob::movingVobFlag)
            abort();                                    // a bracket was left open
        for (zCVob* each : vobs)
            if (each->movementMode != 0)
                abort();
    }
    for (zCVob* vob : vobs)
        delete vob;
    return 0;
}
