// ============================================================================
//  oVisFXTestKit.h - what the effect tests share: a world with the particle
//  kit, the shipped effect classes with a test's instances, a recording
//  sound system, and a frame of an effect's vob
// ============================================================================
#pragma once

#include "oVisFX.h"

#include "zFrameClock.h"
#include "zParticleFXTestKit.h"
#include "zSound.h"
#include "zVob.h"
#include "zWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// In an anonymous namespace, as the particle kit it builds on.
namespace {

inline std::string Shipped(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sounds are loaded by identifier, started on a vob, updated and stopped.
class zCFXRecordingSound : public zCSoundSystem {
public:
    zCSoundFX* LoadSoundFXByIdentifier(const zTEXT& id) override
    {
        zCSoundFX* sfx = new zCSoundFXDummy;
        sfx->name = id;
        log.push_back("load " + std::string(id.c_str()));
        return sfx;
    }
    zTSoundHandle PlaySound3D(zCSoundFX* sfx, zCVob*, int) override
    {
        log.push_back("play " + std::string(sfx->name.c_str()));
        return 7;
    }
    void UpdateSound3D(zTSoundHandle& h) override { updates += h == 7; }
    void StopSound(zTSoundHandle& h) override { log.push_back("stop " + std::to_string(h)); }
    void DoSoundUpdate() override {}
    std::vector<std::string> log;
    int updates = 0;
};

class VisualFXWorld : public zCParticleFXTest {
protected:
    zCClassRegistration vfxClasses{ zGetVisualFXClassList() };
    zCWorld*            level = nullptr;
    zCVob*              caster = nullptr;

    void SetUp() override
    {
        zCParticleFXTest::SetUp();
        root.Put("ParticleFX.src", Bytes("PFX\\PFX_CLASSES.D\nPFX\\PFX_EMBER.D\n"));
        root.Put("PFX/PFX_CLASSES.D", Bytes(Shipped("PFX/PFX_CLASSES.D")));
        root.Put("PFX/PFX_EMBER.D", Bytes(Shipped("PFX/PFX_EMBER.D")));
        zCParticleFX::InitSystem();
        LoadEffects(Shipped("VISUALFX/VISUALFX.D"));
        level = new zCWorld;
        caster = Place(zVEC3(0, 0, 0));
    }
    void TearDown() override
    {
        delete level;                                           // the effects in it go with their vobs
        CFXVis_Base::FreeVisualFXParser();
        zCParticleFXTest::TearDown();
    }
    void LoadEffects(const std::string& instances)
    {
        root.Put("visualfx.src", Bytes("VFXCLASSES.D\nVFX.D\n"));
        root.Put("VFXCLASSES.D", Bytes(Shipped("VISUALFX/VISUALFX_CLASSES.D")));
        root.Put("VFX.D", Bytes(instances));
        CFXVis_Base::InitVisualFXParser();
    }
    zCVob* Place(const zVEC3& at)
    {
        zCVob* v = new zCVob;
        v->trafo = v->trafoOSToWS = zMAT4::MakeTranslation(at);
        level->InsertVob(v);
        return v;
    }
    // An effect bound to `name`, living in the world through its vob once it entered.
    CFXVis_Base* Make(const char* name)
    {
        CFXVis_Base* fx = new CFXVis_Base;
        fx->SetByScript(name);
        return fx;
    }
    int CountEffects(const char* vobName)
    {
        zCArray<zCVob*> found;
        level->SearchVobListByName(vobName, found);
        return found.GetNumInArray();
    }
    static std::string EmitterName(const CFXVis_Base* fx)
    {
        const zCVisual* v = fx->GetVisual();
        if (!v || v->visualKind != zVISUAL_KIND_PARTICLEFX)
            return "";
        return std::string(static_cast<const zCParticleFX*>(v)->GetEmitter()->name.c_str());
    }
    // One frame of the effect's vob as the world runs it; false once the vob is gone.
    bool Step(zCVob* v)
    {
        zframeClock.SetFrameTime(40.0f);
        const zCVob* before = v;
        v->DoFrameActivity();
        return level->SearchVob(const_cast<zCVob*>(before)) != nullptr;
    }
};

}  // namespace
