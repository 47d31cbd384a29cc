// ============================================================================
//  visualfx_fuzz.cpp - effect scripts of any words and numbers, played
//
//  The input writes the instance file of the effect set: byte 0 gives the
//  number of instances (1 to 4, named FX_A .. FX_D, so they can name each
//  other as children, invest, hit and key effects); then, per instance, a
//  count byte and that many assignments, each a field byte (one of the 42
//  fields of CFX_BASE) and a value: for a text field a word of the effect
//  vocabulary or up to 15 raw characters, for a number four bytes read as a
//  float and written in the script's own text form (so huge values become
//  infinite when read), for an int a signed byte. A key instance per phase
//  may follow. The set is parsed with the shipped classes; every instance
//  is bound, opened, given an origin and a target vob in a world, invested,
//  cast and run for 60 frames of 40 ms with hits on the level and on the
//  target vob, then stopped. A Fatal report ends the case; positions must
//  stay finite.
// ============================================================================
#include "zFXFuzz.h"

#include <cstdio>

namespace {

enum { kText, kFloat, kInt };
struct zTField { const char* name; int kind; };
const zTField kFields[] = {
    { "visName_S", kText }, { "visSize_S", kText }, { "visAlpha", kFloat }, { "visAlphaBlendFunc_S", kText },
    { "visTexAniFPS", kInt }, { "visDecalFlag", kInt }, { "emKeyMode_S", kText }, { "emTrjMode_S", kText },
    { "emTrjOriginNode", kText }, { "emTrjTargetNode", kText }, { "emTrjReserved", kInt }, { "emTrjNumKeys", kInt },
    { "emTrjNumKeysVar", kInt }, { "emTrjAngleElevVar", kFloat }, { "emTrjAngleHeadVar", kFloat },
    { "emTrjKeyDistVar", kFloat }, { "emTrjLoopMode_S", kText }, { "emTrjEaseFunc_S", kText },
    { "emTrjEaseVel", kFloat }, { "emTrjStayAtEnd", kInt }, { "emTrjDynUpdateDelay", kFloat }, { "emTrjDraw", kInt },
    { "emFXCreate_S", kText }, { "emFXInvestOrigin_S", kText }, { "emFXInvestTarget_S", kText },
    { "emFXTriggerDelay", kFloat }, { "emFXCreateDownTrj", kInt }, { "emActionCollDyn_S", kText },
    { "emActionCollStat_S", kText }, { "emFXCollStat_S", kText }, { "emFXCollDyn_S", kText },
    { "emFXCollStatAlign_S", kText }, { "emFXCollDynAlign_S", kText }, { "emCheckCollision", kInt },
    { "emInvestNextKeyDuration", kFloat }, { "emVelocity_S", kText }, { "emRotationVel_S", kText },
    { "emTrjTargetRange", kFloat }, { "emTrjTargetAzi", kFloat }, { "emTrjTargetElev", kFloat },
    { "lightPresetName", kText }, { "sfxID", kText },
};
constexpr int kNumFields = int(sizeof kFields / sizeof kFields[0]);

const char* const kWords[] = {
    "FX_A", "FX_B", "FX_C", "FX_D", "FX_EMBER.PFX", "FX_NONE.PFX", "MARK.TGA", "STONE.3DS", "FIG.MDS", "NONE", "TIME",
    "POS", "FIXED", "TARGET", "TARGET LINE", "TARGET SPLINE", "TARGET RANDOM", "SPLINE RANDOM", "RESTART", "PINGPONG",
    "LINEAR", "SINE", "EXP", "BOUNCE", "CREATE", "CREATEONCE", "COLLIDE", "BOUNCE CREATE COLLIDE", "COLLISIONNORMAL",
    "1 2 3", "0 90 0", "nan inf -inf", "1e39 -1e39 5", "40 40", "ADD", "BLEND", "", "ZS_RIGHTHAND",
};
constexpr int kNumWords = int(sizeof kWords / sizeof kWords[0]);

std::string Instances(zCFXFuzzInput& in, int count)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        text += std::string("instance FX_") + char('A' + i) + " (CFX_BASE) {\n";
        const int n = in.Byte() & 15;
        for (int k = 0; k < n; k++) {
            const zTField& f = kFields[in.Byte() % kNumFields];
            text += std::string("  ") + f.name + " = ";
            text += f.kind == kText ? "\"" + in.Text(kWords, kNumWords) + "\"" : f.kind == kFloat ? in.FloatText()
                                                                                                  : in.IntText();
            text += ";\n";
        }
        text += "};\n";
        // Keys: one byte's bits name the phases that have one.
        const uint8_t keys = in.Byte();
        const char* const kPhases[] = { "OPEN", "INIT", "CAST", "STOP", "INVEST_1", "INVEST_2", "COLLIDE", "1" };
        for (int b = 0; b < 8; b++)
            if (keys & (1 << b))
                text += std::string("instance FX_") + char('A' + i) + "_KEY_" + kPhases[b] +
                        " (C_PARTICLEFXEMITKEY) { visSizeScale = 2.0; };\n";
    }
    return text;
}

bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One instance through its phases and 60 frames with hits.
void Play(const char* name, zCFXFuzzInput& in)
{
    zCVob* caster = nullptr;
    zCVob* goal = nullptr;
    zCWorld* world = zFXFuzzWorld(caster, goal);
    try {
        CFXVis_Base* fx = new CFXVis_Base;
        fx->SetByScript(name);
        world->InsertVob(fx->GetVob());                         // a vob of its own in the world: Open keeps it
        fx->Open();
        fx->Init(caster, goal);
        const int invest = in.Byte() % 25;
        for (int i = 0; i < invest; i++)
            fx->InvestNext();
        fx->Cast();
        zCVob* vob = fx->GetVob();
        for (int frame = 0; frame < 60; frame++) {
            zframeClock.SetFrameTime(40.0f);
            const uint8_t hit = in.Byte();
            if (hit & 1) {
                zTCollisionReport report;
                report.kind = (hit >> 1) & 1;
                report.normal = zVEC3(0.0f, (hit & 4) ? 1.0f : 0.0f, (hit & 8) ? 1.0f : -1.0f);
                report.otherVob = report.kind ? goal : nullptr;
                int restart = 0;
                if (!report.kind || fx->CanCollideWith(goal))
                    fx->OnCollision(report, restart);
            }
            if (hit == 0xFF)
                fx->Stop(hit & 2);
            // Every effect in the world takes its frame; removed ones are gone.
            zCArray<zCVob*> vobs;
            for (zCVobTreeNode* n = world->GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild())
                if (n->GetVob() && n->GetVob()->ai)
                    vobs.Append(n->GetVob());
            bool ownGone = false;
            for (int i = 0; i < vobs.GetNumInArray(); i++) {
                if (vobs[i] == vob)
                    ownGone = true;
                if (!world->SearchVob(vobs[i]))
                    continue;
                vobs[i]->DoFrameActivity();
                if (!world->SearchVob(vobs[i]))
                    continue;
                if (!Finite(vobs[i]->GetWorldPosition()))
                    abort();
            }
            if (ownGone && !world->SearchVob(vob))
                break;
        }
        if (world->SearchVob(vob)) {
            fx->Stop(1);
            fx->Collide(0);
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    delete world;                                               // every effect in it goes with its vob
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFXFuzzInit("vfxfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFXFuzzInput in(data, size);
    const int count = 1 + in.Byte() % 4;
    if (!zFXFuzzLoadEffects(Instances(in, count)))
        return 0;
    for (int i = 0; i < count; i++) {
        const char name[] = { 'F', 'X', '_', char('A' + i), 0 };
        Play(name, in);
    }
    return 0;
}
