// ============================================================================
//  oVisFX_Keys_test.cpp - emitter keys: their block and texts, what applying
//  one changes on the emitter, light, collision and path, the base key and
//  the INVESTNEXT fallback, and a decal's size animation
// ============================================================================
#include "oVisFX.h"

#include "oVisFXTestKit.h"
#include "zDecal.h"
#include "zParticleFX.h"
#include "zTestSupport.h"
#include "zVobLight.h"

#include <gtest/gtest.h>

namespace {

const char* const kKeyInstances = R"(
instance FX_KEYED (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    lightPresetName     = "FX_KEY_LIGHT";
    emInvestNextKeyDuration = 0.5;
};
instance FX_KEYED_KEY_OPEN (C_PARTICLEFXEMITKEY)
{
    pfx_emitRate = 33.0; pfx_accel_S = "0 -2 0"; pfx_shpDim_S = "7 8 9"; pfx_dirMode_S = "dir";
    pfx_rateSmooth = 1; pfx_shpVolume = 1; pfx_rateLoop = 0; emCheckCollision = 1; emTrjMode_S = "fixed";
};
instance FX_KEYED_KEY_INIT (C_PARTICLEFXEMITKEY) { pfx_velocity = 0.5; lightRange = 250.0; };
instance FX_KEYED_KEY_CAST (C_PARTICLEFXEMITKEY)
{
    visSizeScale = 0.0; scaleDuration = 0.0; pfx_rateLoop = 1; pfx_timeScale = 0.0;
};
instance FX_KEYED_KEY_STOP (C_PARTICLEFXEMITKEY) { lightPresetName = "fx_key_other"; lightRange = 90.0; };
instance FX_KEYED_KEY_INVEST_1 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 5.0; };
instance FX_KEYED_KEY_INVEST_2 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 6.0; };
instance FX_KEYED_KEY_INVEST_3 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 7.0; };
instance FX_KEYED_KEY_INVEST_4 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 8.0; };
instance FX_KEYED_KEY_INVEST_5 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 9.0; };
instance FX_KEYED_KEY_INVEST_6 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 10.0; };
instance FX_KEYED_KEY_INVEST_7 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 11.0; };
instance FX_KEYED_KEY_INVEST_8 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 12.0; };
instance FX_KEYED_KEY_INVEST_9 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 13.0; };
instance FX_KEYED_KEY_INVEST_10 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 14.0; };
instance FX_KEYED_KEY_INVEST_11 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 15.0; };
instance FX_KEYED_KEY_INVEST_12 (C_PARTICLEFXEMITKEY) { pfx_emitRate = 16.0; };

instance FX_PINNED (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "TARGET"; emTrjEaseVel = 500.0; };
instance FX_PINNED_KEY_OPEN (C_PARTICLEFXEMITKEY) { emTrjMode_S = "FIXED"; };

instance FX_GROWING (CFX_BASE) { visName_S = "FX_BOLT.TGA"; visSize_S = "10 20"; emTrjMode_S = "FIXED"; };
instance FX_GROWING_KEY_INVEST_1 (C_PARTICLEFXEMITKEY) { visSizeScale = 3.0; scaleDuration = 1.0; };
instance FX_GROWING_KEY_INVESTNEXT (C_PARTICLEFXEMITKEY) { visSizeScale = 2.0; };

instance FX_ODD (C_PARTICLEFXEMITKEY)
{
    pfx_accel_S = "1 nan x"; pfx_shpOffset_S = "inf -1e39 2"; pfx_dirMode_S = "Target Mesh";
    pfx_targetFrame_S = "object"; emTrjMode_S = "target line"; emVelocity_S = "junk 3"; visSizeScale = 0.0;
};

instance FX_POSKEYS (CFX_BASE) { emKeyMode_S = "POS"; emTrjNumKeys = 2; };
instance FX_POSKEYS_KEY_1 (C_PARTICLEFXEMITKEY) { visSizeScale = 1.0; };
)";

class EmitterKeys : public VisualFXWorld {
protected:
    void SetUp() override
    {
        VisualFXWorld::SetUp();
        LoadEffects(Shipped("VISUALFX/VISUALFX.D") + kKeyInstances);
    }
    static zCPFXEmitter* Emitter(CFXVis_Base* fx)
    {
        zCVisual* v = fx->GetVisual();
        return v && v->visualKind == zVISUAL_KIND_PARTICLEFX ? static_cast<zCParticleFX*>(v)->GetEmitter() : nullptr;
    }
    static CEmitterKey* Key(CFXVis_Base* fx, const char* phase)
    {
        const int i = fx->FindKey(phase);
        return i >= 0 ? fx->keys[i] : nullptr;
    }
};

}  // namespace

// The block's defaults, its vector texts read word by word (junk and
// non-finite words 0) and the mode words found anywhere in the text.
TEST_F(EmitterKeys, DefaultsAndTexts)
{
    CEmitterKey fresh;
    EXPECT_EQ(fresh.scaleDuration, 1.0f);
    EXPECT_EQ(fresh.pfx_rateLoop, 1);
    EXPECT_EQ(fresh.dirMode, 1);
    EXPECT_EQ(fresh.GetName(), "");

    CEmitterKey key;
    ASSERT_TRUE(key.SetByScript("fx_odd"));
    EXPECT_EQ(key.GetName(), "FX_ODD");
    EXPECT_EQ(key.accel, zVEC3(1, 0, 0));
    EXPECT_EQ(key.shpOffset, zVEC3(0, 0, 2));
    EXPECT_EQ(key.velocity, zVEC3(0, 3, 0));
    EXPECT_EQ(key.dirMode, 2);                                  // TARGET before MESH
    EXPECT_EQ(key.targetFrame, 1);
    EXPECT_EQ(key.trjFlags, zFXTRJ_TARGET | zFXTRJ_LINE);
    EXPECT_EQ(key.scaleDuration, 1.0f);                         // not set by the instance

    zCFatalCapture fatal;
    zCFatalLeaksIgnored leaks;
    CEmitterKey unknown;
    EXPECT_THROW(unknown.SetByScript("fx_nothing_key_1"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C:oVisFX(CEmitterKey::SetByScript):Unknown ID: FX_NOTHING_KEY_1"),
              std::string::npos);

    // A POS effect whose key 2 is missing: the key's own binding reports it.
    CFXVis_Base fx;
    EXPECT_THROW(fx.SetByScript("FX_POSKEYS"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("Unknown ID: FX_POSKEYS_KEY_2"), std::string::npos);
    EXPECT_EQ(fx.keys.GetNumInArray(), 1);
}

// A key applies once; after another it applies again. The all-zero key
// sets only the switches and keeps the visual.
TEST_F(EmitterKeys, ApplyingKeysToTheEmitter)
{
    CFXVis_Base* fx = Make("FX_KEYED");
    fx->Init(caster, Place(zVEC3(0, 0, 500)));                  // the visual, then INIT: particle speed
    zCPFXEmitter* em = Emitter(fx);
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(em->launchSpeed, 0.5f);
    ASSERT_NE(fx->baseKey, nullptr);

    // The all-zero key: the three switches and the collision switch.
    CEmitterKey* cast = Key(fx, "CAST");
    fx->block.emCheckCollision = 1;                             // the vob does not detect yet
    fx->ApplyEmitterKey(cast);
    EXPECT_EQ(em->shapeFilled, 0);
    EXPECT_EQ(em->emitRateKeysSmooth, 0);
    EXPECT_EQ(em->emitRateKeysLoop, 1);
    EXPECT_EQ(fx->block.emCheckCollision, 0);
    EXPECT_EQ(Emitter(fx), em);                                 // the visual kept

    CEmitterKey* open = Key(fx, "OPEN");
    fx->ApplyEmitterKey(open);
    EXPECT_EQ(em->emitRate, 33.0f);
    EXPECT_EQ(em->gravity, zVEC3(0, -2, 0));
    EXPECT_EQ(em->shapeExtent, zVEC3(7, 8, 9));
    EXPECT_EQ(em->shapeRadius, 7.0f);
    EXPECT_EQ(em->launchMode, zPFX_LAUNCH_DIR);
    EXPECT_EQ(em->emitRateKeysSmooth, 1);
    EXPECT_EQ(em->emitRateKeysLoop, 0);
    EXPECT_EQ(em->shapeFilled, 1);
    EXPECT_EQ(fx->block.emCheckCollision, 1);
    EXPECT_EQ(fx->trjFlags, zFXTRJ_FIXED);
    EXPECT_EQ(fx->activeKey, open);

    em->emitRate = 1.0f;
    fx->ApplyEmitterKey(open);                                  // the last one: nothing
    EXPECT_EQ(em->emitRate, 1.0f);
    fx->ApplyEmitterKey(cast);                                  // every number 0
    EXPECT_EQ(em->emitRate, 1.0f);
    EXPECT_EQ(em->shapeFilled, 0);
    EXPECT_EQ(fx->block.emCheckCollision, 1);                   // the vob detects already: it keeps on
    EXPECT_EQ(fx->trjFlags, zFXTRJ_FIXED);                      // no mode words: flags kept
    fx->ApplyEmitterKey(open);
    EXPECT_EQ(em->emitRate, 33.0f);
    EXPECT_EQ(zCParticleFX::FindEmitterProto("FX_EMBER")->emitRate == 33.0f, false);
}

// The same preset changes the range only; another one replaces the light vob.
TEST_F(EmitterKeys, LightPresetAndRange)
{
    CFXVis_Base* fx = Make("FX_KEYED");
    fx->Init(caster, zVEC3(0, 0, 500));
    zCVobLight* light = fx->GetLight();
    ASSERT_NE(light, nullptr);
    ASSERT_NE(light->homeWorld, nullptr);
    EXPECT_EQ(light->lightData.range, 250.0f);                  // INIT: range only

    fx->ApplyEmitterKey(Key(fx, "STOP"));
    zCVobLight* replaced = fx->GetLight();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->homeWorld, level);
    EXPECT_EQ(replaced->lightData.range, 90.0f);
    EXPECT_EQ(fx->block.lightPresetName.Get(), "FX_KEY_OTHER");
    EXPECT_EQ(level->FindVobByID(fx->GetVob()->GetID()), fx->GetVob());
    fx->ApplyEmitterKey(fx->baseKey);                           // back to the first preset, range 0
    EXPECT_EQ(fx->block.lightPresetName.Get(), "FX_KEY_LIGHT");
}

// "FIXED" in the OPEN key pins the effect to its origin from Open on.
TEST_F(EmitterKeys, FixedOpenKeyPinsTheEffect)
{
    CFXVis_Base* fx = Make("FX_PINNED");
    fx->GetVob()->SetWorldPosition(zVEC3(0, 0, 0));
    level->InsertVob(fx->GetVob());
    fx->Open();
    EXPECT_EQ(fx->trjFlags, zFXTRJ_FIXED);
    fx->Init(caster, zVEC3(0, 0, 1000));
    caster->SetWorldPosition(zVEC3(30, 0, 0));
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(Step(fx->GetVob()));
    EXPECT_EQ(fx->GetVob()->GetWorldPosition(), zVEC3(30, 0, 0));
}

// Invest keys by level: 1 finds INVEST_1 (first in the list, before 10..12),
// 12 finds INVEST_12.
TEST_F(EmitterKeys, InvestKeysByLevel)
{
    CFXVis_Base* fx = Make("FX_KEYED");
    fx->Init(caster, zVEC3(0, 0, 500));
    EXPECT_EQ(fx->keys.GetNumInArray(), 4 + 12);
    for (int level = 1; level <= 12; level++) {
        fx->InvestNext();
        ASSERT_NE(fx->activeKey, nullptr);
        EXPECT_EQ(fx->activeKey->GetName(), "FX_KEYED_KEY_INVEST_" + zTEXT(level)) << level;
        EXPECT_EQ(Emitter(fx)->emitRate, float(level + 4)) << level;
    }
}

// A decal grows from its base size towards the key's scale of the script
// size over SCALEDURATION; an INVESTNEXT key falls back to the base key after
// EMINVESTNEXTKEYDURATION.
TEST_F(EmitterKeys, SizeAnimationAndInvestNextFallback)
{
    CFXVis_Base* fx = Make("FX_GROWING");
    fx->block.emInvestNextKeyDuration = 0.5f;
    fx->Init(caster, zVEC3(0, 0, 500));
    ASSERT_NE(fx->GetVisual(), nullptr);
    ASSERT_EQ(fx->GetVisual()->visualKind, zVISUAL_KIND_DECAL);
    zCDecal* decal = static_cast<zCDecal*>(fx->GetVisual());
    fx->InvestNext();                                           // INVEST_1: 3 x (10, 20) in 1 s
    for (int i = 0; i < 13; i++)                                // 0.52 s
        ASSERT_TRUE(Step(fx->GetVob()));
    EXPECT_NEAR(decal->decalDim.x, 10.0f + 20.0f * 0.52f, 0.01f);
    EXPECT_NEAR(decal->decalDim.y, 20.0f + 40.0f * 0.52f, 0.01f);
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(Step(fx->GetVob()));
    EXPECT_NEAR(decal->decalDim.x, 30.0f, 1e-4f);

    CEmitterKey* next = new CEmitterKey;                        // no phase's key: the editor adds such keys
    ASSERT_TRUE(next->SetByScript("FX_GROWING_KEY_INVESTNEXT"));
    fx->keys.Append(next);
    fx->keyTime = 0.0f;
    fx->ApplyEmitterKey(next);
    for (int i = 0; i < 12; i++)                                // 0.48 s: still the key
        ASSERT_TRUE(Step(fx->GetVob()));
    EXPECT_EQ(fx->activeKey, next);
    ASSERT_TRUE(Step(fx->GetVob()));
    EXPECT_EQ(fx->activeKey, fx->baseKey);                      // past 0.5 s
    EXPECT_EQ(fx->investNextTimer, 0.0f);
}

// Every key takes the effect's present values; the base key comes back first.
TEST_F(EmitterKeys, ResetAllKeysTakesTheEffectsValues)
{
    CFXVis_Base* fx = Make("FX_KEYED");
    fx->ResetAllKeys();                                         // no visual yet: nothing
    EXPECT_EQ(Key(fx, "OPEN")->pfx_emitRate, 33.0f);
    fx->Init(caster, zVEC3(0, 0, 500));
    fx->ApplyEmitterKey(Key(fx, "OPEN"));
    fx->ResetAllKeys();
    const zCPFXEmitter* proto = zCParticleFX::FindEmitterProto("FX_EMBER");
    for (int i = 0; i < fx->keys.GetNumInArray(); i++) {
        const CEmitterKey* k = fx->keys[i];
        EXPECT_EQ(k->pfx_emitRate, proto->emitRate) << k->GetName();
        EXPECT_EQ(k->visName_S.Get(), "FX_EMBER.PFX");
        EXPECT_EQ(k->pfx_timeScale, 1.0f);
        EXPECT_EQ(k->lightPresetName.Get(), "FX_KEY_LIGHT");
    }
    EXPECT_EQ(fx->activeKey, fx->baseKey);
}
