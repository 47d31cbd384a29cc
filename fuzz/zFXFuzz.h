// ============================================================================
//  zFXFuzz.h - what the effect fuzz targets share: the scratch directory,
//  quiet logs, Fatal reports that end a case, the classes, the shipped
//  particle set, the effect set of the shipped classes and given instances,
//  a reader of input bytes, and a frame of every effect in a world
//
//  Included by exactly one source of each target (it defines the
//  framework's application record).
// ============================================================================
#pragma once

#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "oVisFX.h"
#include "zEffectVisuals.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zRandom.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

struct zTFuzzFatalEnd {};

inline std::string zFXFuzzShipped(const char* rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void zFXFuzzWrite(const char* name, const std::string& bytes)
{
    zFuzzWriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Once per run: classes, the particle set with the shipped ember, the effect
// classes; Fatal throws zTFuzzFatalEnd.
inline void zFXFuzzInit(const char* prefix)
{
    zFuzzScratchDir(prefix);
    zFuzzQuiet();
    zLOG::exitCallback = [] { throw zTFuzzFatalEnd(); };
    static zCClassRegistration foundation{ zGetFoundationClassList() };
    static zCClassRegistration render{ zGetRenderClassList() };
    static zCClassRegistration worldClasses{ zGetWorldClassList() };
    static zCClassRegistration effects{ zGetParticleFXClassList() };
    static zCClassRegistration visualFX{ zGetVisualFXClassList() };
    zInstallEffectVisuals();
    zFXFuzzWrite("ParticleFX.src", "PFX_CLASSES.D\nPFX_EMBER.D\n");
    zFXFuzzWrite("PFX_CLASSES.D", zFXFuzzShipped("PFX/PFX_CLASSES.D"));
    zFXFuzzWrite("PFX_EMBER.D", zFXFuzzShipped("PFX/PFX_EMBER.D"));
    zCParticleFX::InitSystem();
    zFXFuzzWrite("visualfx.src", "VFXCLASSES.D\nVFX.D\n");
    zFXFuzzWrite("VFXCLASSES.D", zFXFuzzShipped("VISUALFX/VISUALFX_CLASSES.D"));
    atexit([] {
        CFXVis_Base::FreeVisualFXParser();
        zCParticleFX::ShutdownSystem();
    });
}

// The effect set with these instances after the shipped classes; false when
// reading it was Fatal.
inline bool zFXFuzzLoadEffects(const std::string& instances)
{
    zFXFuzzWrite("VFX.D", instances);
    zSRand(1);
    zframeClock.Reset();
    try {
        CFXVis_Base::InitVisualFXParser();
    } catch (const zTFuzzFatalEnd&) {
        return false;
    }
    return true;
}

class zCFXFuzzInput {
public:
    zCFXFuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool    More() const { return at < size; }
    float   Float()                                             // any four bytes, NaN and infinities too
    {
        uint8_t b[4] = { Byte(), Byte(), Byte(), Byte() };
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
    // A word of the vocabulary (high bit) or up to 15 raw characters a
    // script string can hold.
    std::string Text(const char* const* words, int numWords)
    {
        const uint8_t n = Byte();
        if (n & 0x80)
            return words[(n & 0x7F) % numWords];
        std::string t;
        for (int i = 0; i < (n & 15); i++) {
            const char c = char(Byte());
            t += c == '"' || c == '\\' || c == '\n' || c == 0 ? '_' : c;
        }
        return t;
    }
    // A float in the script's text form: huge values become infinite when read.
    std::string FloatText()
    {
        const float f = Float();
        if (std::isnan(f))
            return "0.0";
        if (std::isinf(f))
            return f > 0 ? "1e39" : "-1e39";
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", double(f));
        std::string s = text;
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        return s;
    }
    std::string IntText() { return std::to_string(int(int8_t(Byte()))); }

private:
    const uint8_t* data;
    size_t         size;
    size_t         at = 0;
};

// A new world with a caster at the origin and a goal 600 ahead of it.
inline zCWorld* zFXFuzzWorld(zCVob*& caster, zCVob*& goal)
{
    zCWorld* world = new zCWorld;
    caster = new zCVob;
    world->InsertVob(caster);
    goal = new zCVob;
    goal->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, 600.0f));
    world->InsertVob(goal);
    return world;
}

// Every vob carrying an AI takes a frame of 40 ms; positions stay finite.
inline void zFXFuzzFrame(zCWorld* world)
{
    zframeClock.SetFrameTime(40.0f);
    zCArray<zCVob*> vobs;
    zCArray<int> ids;
    for (zCVobTreeNode* n = world->GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild())
        if (n->GetVob() && n->GetVob()->ai) {
            vobs.Append(n->GetVob());
            ids.Append(n->GetVob()->GetID());
        }
    for (int i = 0; i < vobs.GetNumInArray(); i++) {
        if (!world->HoldsVob(vobs[i]) || vobs[i]->GetID() != ids[i])
            continue;
        vobs[i]->DoFrameActivity();
        if (!world->HoldsVob(vobs[i]) || vobs[i]->GetID() != ids[i])
            continue;
        const zVEC3 p = vobs[i]->GetWorldPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            abort();
    }
}
