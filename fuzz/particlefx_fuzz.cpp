// ============================================================================
//  particlefx_fuzz.cpp - emitter prototypes of any texts and numbers, run
//
//  The input fills the 46 members of an emitter's script block in order: a
//  number takes four bytes as they stand (any float, not a number and the
//  infinities too) and a text a length byte and that many bytes, or, with
//  the length byte's top bit set, a word of the particle vocabulary ("MESH",
//  "O", "1 0.5 2", "FOLLOW_A", ...). Then one byte picks a shared or a
//  private copy. The block is resolved, assigned to an effect on a vob in a
//  walled room and run for 100 frames of 40 ms: emitted, moved (colliding
//  with the room), drawn through a camera and, every 17th frame, emitted
//  once more by hand; follow-up effects in the world are run alongside and
//  their vobs deleted when they finish. The pool must never lend more than
//  its 4096 records, and every record is either live or free at the end.
// ============================================================================
#include "zWorldFuzz.h"

#include "zBspTestKit.h"
#include "zTextureTestKit.h"

#include "zCamera.h"
#include "zFrameClock.h"
#include "zParticleFX.h"
#include "zScriptBlock.h"

#include <cstring>
#include <vector>

namespace {

const char* const kWords[] = {
    "POINT", "LINE", "BOX", "CIRCLE", "SPHERE", "MESH", "O", "OBJECT", "WORLD", "RAND", "UNI", "WALK",
    "DIR", "TARGET", "NONE", "VEL", "BLEND", "ADD", "MUL", "PFX.TGA", "BOX.3DS", "1 0.5 2", "0 -0.001 0",
    "40 10 5", "1e39 nan -3", "FOLLOW_A", "FOLLOW_B", "", "255 255 255", "1 0",
};

// The prototypes a fuzzed follow-up may name: each starts the other at once.
const char* const kScript =
    "class C_PARTICLEFX { var float emitRate; var string emitRateKeys_S; var int emitRateKeysLoop;\n"
    "  var int emitRateKeysSmooth; var float emitRateKeysFPS; var string emitFollowUp_S; var float emitFollowUpDelay;\n"
    "  var string shapeKind_S; var string shapeSpace_S; var string shapeOffset_S; var string shapeSpread_S;\n"
    "  var float shapeWalkSpeed; var int shapeFilled; var string shapeSize_S; var string shapeMesh_S;\n"
    "  var int shapeMeshShow; var string shapeScaleKeys_S; var int shapeScaleKeysLoop; var int shapeScaleKeysSmooth;\n"
    "  var float shapeScaleKeysFPS; var string launchDir_S; var string launchDirSpace_S;\n"
    "  var string launchTargetSpace_S; var string launchTargetPos_S; var float launchHeading;\n"
    "  var float launchHeadingVar; var float launchPitch; var float launchPitchVar; var float launchSpeed;\n"
    "  var float launchSpeedVar; var float lifeTime; var float lifeTimeVar; var string flightGravity_S;\n"
    "  var int flightCollide; var string lookVisual_S; var string lookFacing_S; var int lookQuad;\n"
    "  var float lookFrameRate; var int lookFramesLoop; var string lookColorStart_S; var string lookColorEnd_S;\n"
    "  var string lookSizeStart_S; var float lookSizeEndScale; var string lookBlend_S; var float lookAlphaStart;\n"
    "  var float lookAlphaEnd; };\n"
    "instance FOLLOW_A (C_PARTICLEFX) { emitRate = 50.0; emitFollowUp_S = \"FOLLOW_B\"; lifeTime = 300.0;\n"
    "  lookQuad = 1; lookSizeStart_S = \"5 5\"; };\n"
    "instance FOLLOW_B (C_PARTICLEFX) { emitRate = 50.0; emitFollowUp_S = \"FOLLOW_A\"; lifeTime = 300.0; };\n";

class zCInput {
public:
    zCInput(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float   Number()
    {
        uint8_t b[4] = {Byte(), Byte(), Byte(), Byte()};
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
    int32_t Int() { return int32_t(Byte()) - 64; }
    zTEXT   Text()
    {
        const uint8_t n = Byte();
        if (n & 0x80)
            return kWords[(n & 0x7F) % (sizeof kWords / sizeof kWords[0])];
        zTEXT t;
        for (int i = 0; i < (n & 31); ++i)
            t += char(Byte());
        return t;
    }

private:
    const uint8_t* data;
    size_t      size;
    size_t      at = 0;
};

void FillBlock(zTPFXEmitterBlock& b, zCInput& in)
{
    b.emitRate = in.Number();
    b.emitRateKeys_S.Set(in.Text());
    b.emitRateKeysLoop = in.Int();
    b.emitRateKeysSmooth = in.Int();
    b.emitRateKeysFPS = in.Number();
    b.emitFollowUp_S.Set(in.Text());
    b.emitFollowUpDelay = in.Number();
    b.shapeKind_S.Set(in.Text());
    b.shapeSpace_S.Set(in.Text());
    b.shapeOffset_S.Set(in.Text());
    b.shapeSpread_S.Set(in.Text());
    b.shapeWalkSpeed = in.Number();
    b.shapeFilled = in.Int();
    b.shapeSize_S.Set(in.Text());
    b.shapeMesh_S.Set(in.Text());
    b.shapeMeshShow = in.Int();
    b.shapeScaleKeys_S.Set(in.Text());
    b.shapeScaleKeysLoop = in.Int();
    b.shapeScaleKeysSmooth = in.Int();
    b.shapeScaleKeysFPS = in.Number();
    b.launchDir_S.Set(in.Text());
    b.launchDirSpace_S.Set(in.Text());
    b.launchTargetSpace_S.Set(in.Text());
    b.launchTargetPos_S.Set(in.Text());
    b.launchHeading = in.Number();
    b.launchHeadingVar = in.Number();
    b.launchPitch = in.Number();
    b.launchPitchVar = in.Number();
    b.launchSpeed = in.Number();
    b.launchSpeedVar = in.Number();
    b.lifeTime = in.Number();
    b.lifeTimeVar = in.Number();
    b.flightGravity_S.Set(in.Text());
    b.flightCollide = in.Int();
    b.lookVisual_S.Set(in.Text());
    b.lookFacing_S.Set(in.Text());
    b.lookQuad = in.Int();
    b.lookFrameRate = in.Number();
    b.lookFramesLoop = in.Int();
    b.lookColorStart_S.Set(in.Text());
    b.lookColorEnd_S.Set(in.Text());
    b.lookSizeStart_S.Set(in.Text());
    b.lookSizeEndScale = in.Number();
    b.lookBlend_S.Set(in.Text());
    b.lookAlphaStart = in.Number();
    b.lookAlphaEnd = in.Number();
}

// Every record is lent to one effect of the world or free.
void CheckPool(zCWorld* world)
{
    int live = 0;
    for (zCVobTreeNode* n = world->GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild()) {
        zCVob* vob = n->GetVob();
        if (vob && vob->visual && vob->visual->visualKind == zVISUAL_KIND_PARTICLEFX)
            live += static_cast<zCParticleFX*>(vob->visual)->CountLiveParticles();
    }
    if (live > zCParticleFX::zPFX_POOL_SIZE || live + zCParticleFX::GetNumFreeParticles() != zCParticleFX::zPFX_POOL_SIZE)
        abort();
}

// Every effect in the world but `main`, run for a frame; finished ones go
// as the world's renderer would let them go.
void RunFollowUps(zCWorld* world, zCParticleFX* main)
{
    std::vector<zCVob*> done;
    for (zCVobTreeNode* n = world->GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild()) {
        zCVob* vob = n->GetVob();
        if (!vob || !vob->visual || vob->visual == main || vob->visual->visualKind != zVISUAL_KIND_PARTICLEFX)
            continue;
        auto* fx = static_cast<zCParticleFX*>(vob->visual);
        zCRenderCamera::activeCam->MakeCurrent();
        zTRenderContext context;
        fx->Render(context);
        if (fx->IsFinished())
            done.push_back(vob);
    }
    for (zCVob* vob : done)
        delete vob;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("pfxfuzz");
    zCClassDef::RegisterList(zGetParticleFXClassList());
    static zCTestTexRenderer renderer;
    zWorldFuzzWriteFile("ParticleFX.src", reinterpret_cast<const uint8_t*>("PFX.D\n"), 6);
    zWorldFuzzWriteFile("PFX.D", reinterpret_cast<const uint8_t*>(kScript), strlen(kScript));
    zCParticleFX::InitSystem();
    // The prototypes' texts are held through 4-byte aligned string slots,
    // which the leak checker cannot follow: they go before it looks.
    atexit([] { zCParticleFX::ShutdownSystem(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCInput in(data, size);
    zCPFXEmitter proto;
    FillBlock(proto, in);
    proto.name = "FUZZ";
    proto.ResolveScriptFields();
    const int copy = in.Byte() & 1;

    zCWorld* world = new zCWorld;
    zBspGridTree grid(world->bspTree, zBSP_MODE_INDOOR, 2);
    world->compiled = 1;
    zCVob* camVob = new zCVob;
    world->InsertVob(camVob);
    zCRenderCamera cam;
    cam.vpWidth = 320;
    cam.vpHeight = 240;
    cam.UpdateViewport();
    cam.SetFarClipZ(5000.0f);
    cam.SetVob(camVob);

    zCVob* vob = new zCVob;
    vob->trafo = zMAT4::MakeTranslation(zVEC3(100.0f, 25.0f, 100.0f));
    zCParticleFX* fx = new zCParticleFX;
    vob->SetVisual(fx);
    world->InsertVob(vob);
    fx->AssignEmitter(&proto, copy);
    fx->EmitFrameParticles();

    for (int frame = 0; frame < 100; ++frame) {
        zframeClock.SetFrameTime(40.0f);
        cam.MakeCurrent();
        zTRenderContext context;
        context.clipFlags = frame % 3 == 0 ? -1 : 0;
        fx->Render(context);
        if (frame % 17 == 5)
            fx->EmitFrameParticles();
        RunFollowUps(world, fx);
        CheckPool(world);
    }
    vob->SetVisual(static_cast<zCVisual*>(nullptr));            // the effect goes before its prototype
    zCRenderCamera::activeCam = nullptr;
    delete world;
    if (zCParticleFX::GetNumFreeParticles() != zCParticleFX::zPFX_POOL_SIZE)
        abort();
    return 0;
}
