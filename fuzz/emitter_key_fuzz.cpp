// ============================================================================
//  emitter_key_fuzz.cpp - emitter keys of any words and numbers, applied to
//  a particle, a decal and a lighted effect
//
//  The input writes four key instances FXKEY_0 .. FXKEY_3: per key a count
//  byte and that many assignments, each a field byte (one of the 30 fields
//  of C_PARTICLEFXEMITKEY) and a value (a word of the key vocabulary, which
//  names the effects and mixes the mode words, or raw characters; a float in
//  the script's text form; a signed byte). Each of the three effects is
//  bound, put into a world, opened and given an origin and a target; then
//  each further byte picks an action (apply one of the keys, reset every key
//  to the effect, invest, cast, copy the effect into a key, stop) and a frame
//  of every effect in the world follows. A Fatal report ends the case;
//  positions must stay finite.
// ============================================================================
#include "zFXFuzz.h"

namespace {

enum { kText, kFloat, kInt };
struct zTField { const char* name; int kind; };
const zTField kFields[] = {
    { "visName_S", kText }, { "visSizeScale", kFloat }, { "scaleDuration", kFloat }, { "pfx_emitRate", kFloat },
    { "pfx_rateSmooth", kInt }, { "pfx_rateLoop", kInt }, { "pfx_timeScale", kFloat }, { "pfx_accel_S", kText },
    { "pfx_shpDim_S", kText }, { "pfx_shpVolume", kInt }, { "pfx_shpScaleRate", kFloat },
    { "pfx_shpWalkSpeed", kFloat }, { "pfx_shpOffset_S", kText }, { "pfx_shpDistrib_S", kText },
    { "pfx_dirMode_S", kText }, { "pfx_dirFrame_S", kText }, { "pfx_targetFrame_S", kText },
    { "pfx_targetPos_S", kText }, { "pfx_velocity", kFloat }, { "pfx_lifeTime", kFloat },
    { "lightPresetName", kText }, { "lightRange", kFloat }, { "sfxID", kText }, { "emCreateFXID", kText },
    { "emVelocity_S", kText }, { "emTrjEaseVel", kFloat }, { "emRotationVel_S", kText }, { "emTrjPosMode_S", kText },
    { "emTrjMode_S", kText }, { "emCheckCollision", kInt },
};
constexpr int kNumFields = int(sizeof kFields / sizeof kFields[0]);

const char* const kWords[] = {
    "FX_P", "FX_D", "FX_L", "FX_EMBER.PFX", "FX_NONE.PFX", "FX_BOLT.TGA", "STONE.3DS", "", "DIR", "TARGET", "MESH",
    "dir target mesh", "target DIR", "Object", "world", "FIXED", "TARGET LINE", "TARGET RANDOM", "SPLINE",
    "fixed target line spline random", "1 2 3", "0 -0.001 0", "nan inf -inf", "1e39 -1e39 5", "x y z w", "40",
    "MAGIC_BLUE", "OTHER_LIGHT", "FX_HUM",
};
constexpr int kNumWords = int(sizeof kWords / sizeof kWords[0]);

const char* const kEffects = R"(
instance FX_P (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "TARGET"; emTrjEaseVel = 200.0;
                           emInvestNextKeyDuration = 0.1; };
instance FX_D (CFX_BASE) { visName_S = "FX_BOLT.TGA"; visSize_S = "40 40"; emTrjMode_S = "FIXED";
                           emInvestNextKeyDuration = 0.2; };
instance FX_L (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "TARGET RANDOM"; emTrjNumKeys = 3;
                           lightPresetName = "MAGIC_BLUE"; sfxID = "FX_HUM"; };
)";

std::string Keys(zCFXFuzzInput& in)
{
    std::string text;
    for (int k = 0; k < 4; k++) {
        text += "instance FXKEY_" + std::to_string(k) + (k == 3 ? "_INVESTNEXT" : "") + " (C_PARTICLEFXEMITKEY) {\n";
        const int n = in.Byte() & 15;
        for (int i = 0; i < n; i++) {
            const zTField& f = kFields[in.Byte() % kNumFields];
            text += std::string("  ") + f.name + " = ";
            text += f.kind == kText ? "\"" + in.Text(kWords, kNumWords) + "\"" : f.kind == kFloat ? in.FloatText()
                                                                                                  : in.IntText();
            text += ";\n";
        }
        text += "};\n";
    }
    return text;
}

void Play(const char* name, zCFXFuzzInput& in)
{
    zCVob* caster = nullptr;
    zCVob* goal = nullptr;
    zCWorld* world = zFXFuzzWorld(caster, goal);
    try {
        CFXVis_Base* fx = new CFXVis_Base;
        fx->SetByScript(name);
        world->InsertVob(fx->GetVob());
        fx->Open();
        fx->Init(caster, goal);
        zCVob* vob = fx->GetVob();
        const int vobID = vob->GetID();
        for (int step = 0; step < 40 && in.More(); step++) {
            if (!world->HoldsVob(vob) || vob->GetID() != vobID || vob->ai != fx)
                break;                                          // stopped and removed with its vob
            const uint8_t action = in.Byte();
            switch (action % 8) {
            case 0: case 1: case 2: case 3: {
                const int k = action % 4;
                CEmitterKey* key = new CEmitterKey;
                fx->keys.Append(key);                           // the effect owns it
                if (key->SetByScript("FXKEY_" + zTEXT(k) + (k == 3 ? "_INVESTNEXT" : "")))
                    fx->ApplyEmitterKey(key);
                break;
            }
            case 4: fx->ResetAllKeys(); break;
            case 5: fx->InvestNext(); break;
            case 6: fx->Cast(); break;
            default:
                if (fx->keys.GetNumInArray() > 0)
                    fx->keys[action % fx->keys.GetNumInArray()]->SetDefaultByFX(fx);
                if (action == 0xFF)
                    fx->Stop(1);
                break;
            }
            zFXFuzzFrame(world);
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    delete world;                                               // every effect in it goes with its vob
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFXFuzzInit("keyfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFXFuzzInput in(data, size);
    if (!zFXFuzzLoadEffects(zFXFuzzShipped("VISUALFX/VISUALFX.D") + kEffects + Keys(in)))
        return 0;
    for (const char* name : { "FX_P", "FX_D", "FX_L" })
        Play(name, in);
    return 0;
}
