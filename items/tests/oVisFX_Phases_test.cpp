// ============================================================================
//  oVisFX_Phases_test.cpp - effects in a world: visuals by name and invest
//  level, the phases, children and invest effects, light and sound, and the
//  reactions to hits
// ============================================================================
#include "oVisFX.h"

#include "oVisFXTestKit.h"
#include "zKeyframeSpline.h"
#include "zVobLight.h"

#include <gtest/gtest.h>

// The emitter of the invest level, else the plain one; a private copy.
TEST_F(VisualFXWorld, ParticleVisualByInvestLevel)
{
    struct Case { int level; const char* emitter; };
    for (const Case& c : { Case{ 0, "FX_EMBER" }, Case{ 2, "FX_EMBER_L2" }, Case{ 5, "FX_EMBER" } }) {
        CFXVis_Base* fx = Make("FX_EMBER_GLOW");
        fx->SetInvestLevel(c.level);                            // the visual is made in Init, at this level
        fx->Init(caster, zVEC3(0, 0, 100));
        EXPECT_EQ(EmitterName(fx), c.emitter) << c.level;
        EXPECT_TRUE(fx->GetVob()->showVisual);
    }

    CFXVis_Base* fx = Make("FX_EMBER_GLOW");
    fx->Init(caster, zVEC3(0, 0, 100));
    const zCVisual* first = fx->GetVisual();
    ASSERT_NE(first, nullptr);
    fx->InvestNext();                                           // the same name: not made again
    fx->InitVisual("fx_ember.pfx");
    EXPECT_EQ(fx->GetVisual(), first);
    EXPECT_EQ(EmitterName(fx), "FX_EMBER");

    // The copy is the effect's own: the prototype keeps its values.
    zCParticleFX* pfx = static_cast<zCParticleFX*>(fx->GetVob()->visual);
    pfx->GetEmitter()->emitRate = 999.0f;
    EXPECT_NE(pfx->GetEmitter(), zCParticleFX::FindEmitterProto("FX_EMBER"));
    EXPECT_EQ(zCParticleFX::FindEmitterProto("FX_EMBER")->emitRate, 20.0f);

    zCLogRecorder log;
    fx->InitVisual("FX_NOSUCHCLOUD.PFX");                        // unknown: the old visual stays
    EXPECT_EQ(fx->GetVob()->visual, first);
    EXPECT_EQ(log.Count("no particle effect FX_NOSUCHCLOUD"), 1);
    fx->InitVisual("");
    EXPECT_EQ(fx->GetVob()->visual, first);
}

TEST_F(VisualFXWorld, VisualsOnlyInAWorld)
{
    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_GLOW");
    fx.InitVisual("FX_EMBER.PFX");
    EXPECT_EQ(fx.GetVisual(), nullptr);
    EXPECT_EQ(fx.GetVob()->homeWorld, nullptr);
}

// A decal takes the script's size, blend, alpha and animation rate; Stop(1)
// removes its vob (and the effect with it) in the next frame.
TEST_F(VisualFXWorld, DecalSettingsAndRemovalAfterStop)
{
    CFXVis_Base* fx = Make("FX_EMBER_MARK");
    fx->Init(caster, zVEC3(0, 0, 100));
    zCVob* v = fx->GetVob();
    ASSERT_NE(v->visual, nullptr);
    ASSERT_EQ(v->visual->visualKind, zVISUAL_KIND_DECAL);
    const zCDecal* decal = static_cast<const zCDecal*>(v->visual);
    EXPECT_EQ(v->visualCamAlign, zVISUAL_CAMALIGN_FULL);
    EXPECT_EQ(decal->decalDim.x, 40.0f);
    EXPECT_EQ(decal->decalDim.y, 40.0f);
    EXPECT_EQ(decal->decal2Sided, 1);
    EXPECT_EQ(decal->material.alphaFunc, zRND_ALPHA_FUNC_ADD);
    EXPECT_EQ(decal->material.color.alpha, 127);
    EXPECT_FLOAT_EQ(decal->material.texAniCtrl.aniFPS, 0.01f);
    EXPECT_EQ(v->visualAlphaEnabled, 0);
    EXPECT_EQ(fx->decalSetting, 1);
    EXPECT_EQ(std::string(v->GetName().c_str()), "FX_EMBER_MARK Vob");
    EXPECT_EQ(v->ai, fx);

    fx->Stop(1);
    fx->Stop(0);                                                // ignored
    EXPECT_EQ(v->showVisual, 1);
    EXPECT_FALSE(Step(v));
    EXPECT_EQ(CountEffects("FX_EMBER_MARK Vob"), 0);
}

// Stop(0) hides a decal; a particle effect is left to run out.
TEST_F(VisualFXWorld, StopHidesOrLetsParticlesRunOut)
{
    CFXVis_Base* mark = Make("FX_EMBER_MARK");
    mark->Init(caster, zVEC3(0, 0, 100));
    mark->Stop(0);
    EXPECT_EQ(mark->GetVob()->showVisual, 0);
    EXPECT_EQ(mark->killRequested, 0);

    CFXVis_Base* glow = Make("FX_EMBER_GLOW");
    glow->Init(caster, zVEC3(0, 0, 100));
    zCParticleFX* pfx = static_cast<zCParticleFX*>(glow->GetVob()->visual);
    ASSERT_EQ(pfx->GetEmitter()->emitRateKeysLoop, 1);
    glow->Stop(1);
    EXPECT_EQ(glow->killRequested, 0);
    EXPECT_EQ(pfx->emissionEnded, 1);
    EXPECT_EQ(pfx->GetEmitter()->emitRateKeysLoop, 0);
    EXPECT_EQ(zCParticleFX::FindEmitterProto("FX_EMBER")->emitRateKeysLoop, 1);
    EXPECT_TRUE(Step(glow->GetVob()));
}

// Init with a vob list does not bring the vob into the world; Open does.
TEST_F(VisualFXWorld, VobListInitStaysOutUnlessOpened)
{
    zCVob* a = Place(zVEC3(100, 0, 0));
    zCArray<zCVob*> list;
    list.Append(caster);
    list.Append(a);
    list.Append(Place(zVEC3(100, 0, 300)));

    CFXVis_Base fresh;
    fresh.SetByScript("FX_EMBER_GLOW");
    fresh.Init(list);
    EXPECT_EQ(fresh.GetVob()->homeWorld, nullptr);
    EXPECT_EQ(fresh.GetOrigin(), caster);
    ASSERT_EQ(fresh.trajectory.GetNumKeys(), 3);               // one key per vob
    EXPECT_EQ(fresh.trajectory.GetKey(2).position, zVEC3(100, 0, 300));

    CFXVis_Base* opened = new CFXVis_Base;
    opened->SetByScript("FX_EMBER_GLOW");
    opened->SetOrigin(caster);
    {
        zCFatalCapture fatal;
        zCFatalLeaksIgnored leaks;
        EXPECT_THROW(opened->Open(), zTFatalReport);           // neither it nor a parent in a world
        EXPECT_NE(fatal.LastFatal().find("C: oVisFX(CFXVis_Base::Open): vob not in world"), std::string::npos);
    }
    level->InsertVob(opened->GetVob());
    opened->Open();
    opened->Init(list);
    EXPECT_EQ(opened->GetVob()->homeWorld, level);
    EXPECT_EQ(opened->GetVob()->ai, opened);
    EXPECT_NE(opened->GetVisual(), nullptr);

    zCArray<zCVob*> one;                                        // a single vob: the effect stands there
    one.Append(a);
    CFXVis_Base single;
    single.SetByScript("FX_EMBER_BOLT");
    single.Init(one);
    EXPECT_EQ(single.trajectory.GetNumKeys(), 1);
}

// An origin in no world makes nothing, with a warning.
TEST_F(VisualFXWorld, OriginInNoWorldMakesNothing)
{
    zCVob loose;
    zCLogRecorder log;
    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_GLOW");
    fx.Init(&loose, zVEC3(0, 0, 100));
    EXPECT_EQ(fx.GetVob()->homeWorld, nullptr);
    fx.CreateFX("FX_EMBER_SPARKS", &loose, 0);
    EXPECT_EQ(log.Count("origin in no world"), 2);
    EXPECT_EQ(level->CountVobs(), 1);
}

// Children: FX_EMBER_CHARGE makes a bolt on its own path, which makes an
// attached trail; invest effects start once at the first invest step.
TEST_F(VisualFXWorld, ChildrenAndInvestEffects)
{
    zCVob* goal = Place(zVEC3(0, 0, 800));
    CFXVis_Base* charge = Make("FX_EMBER_CHARGE");
    ASSERT_EQ(charge->childrenOwnTrj.GetNumInArray(), 1);
    CFXVis_Base* bolt = charge->childrenOwnTrj[0];
    EXPECT_EQ(bolt->GetName(), "FX_EMBER_BOLT");
    EXPECT_EQ(bolt->root, charge);
    EXPECT_EQ(bolt->parent, charge);
    ASSERT_EQ(bolt->childrenAttached.GetNumInArray(), 1);
    CFXVis_Base* trail = bolt->childrenAttached[0];
    EXPECT_EQ(trail->attached, 1);
    EXPECT_EQ(trail->root, charge);
    EXPECT_EQ(trail->parent, bolt);
    ASSERT_NE(charge->investOrigin, nullptr);
    ASSERT_NE(charge->investTarget, nullptr);

    charge->Init(caster, goal);
    EXPECT_EQ(charge->GetVob()->homeWorld, level);
    EXPECT_EQ(bolt->GetVob()->homeWorld, level);                // children enter with their parent
    EXPECT_NE(charge->GetVisual(), nullptr);
    EXPECT_EQ(bolt->GetVisual(), nullptr);                      // a child shows its visual later
    EXPECT_EQ(CountEffects("FX_EMBER_SPARKS Vob"), 0);

    for (int i = 0; i < 3; i++)
        charge->InvestNext();
    EXPECT_EQ(CountEffects("FX_EMBER_SPARKS Vob"), 1);          // at the origin, once
    EXPECT_EQ(CountEffects("FX_EMBER_GLOW Vob"), 1);            // at the target, once
    EXPECT_EQ(bolt->investLevel, 3);

    charge->Cast();
    EXPECT_EQ(charge->isCast, 1);
    EXPECT_EQ(bolt->isCast, 1);
    Step(charge->GetVob());                                     // older than the bolt's delay of 0
    EXPECT_EQ(bolt->visualShown, 1);
    EXPECT_NE(bolt->GetVisual(), nullptr);
    EXPECT_EQ(trail->visualShown, 1);                           // the bolt's children follow
    for (int f = 0; f < 3; f++)
        Step(bolt->GetVob());
    Step(trail->GetVob());
    EXPECT_EQ(trail->GetVob()->GetWorldPosition(), bolt->GetVob()->GetWorldPosition());

    // The charge goes: its children stay in the world, on their own.
    zCVob* boltVob = bolt->GetVob();
    charge->Stop(1);
    EXPECT_EQ(bolt->stopTimer, 1.0f);
    EXPECT_EQ(charge->killRequested, 0);                        // particles run out
    delete charge->GetVob();
    EXPECT_EQ(bolt->root, bolt);
    EXPECT_EQ(bolt->parent, bolt);
    EXPECT_EQ(boltVob->homeWorld, level);
}

// Children of an effect that never entered a world go with it.
TEST_F(VisualFXWorld, UnstartedFamilyIsFreedWithTheEffect)
{
    const int before = zCParticleFX::GetNumEffects();
    {
        CFXVis_Base charge;
        charge.SetByScript("FX_EMBER_CHARGE");
    }
    EXPECT_EQ(zCParticleFX::GetNumEffects(), before);
}

// A script whose effects make each other ends with a warning.
TEST_F(VisualFXWorld, SelfMakingEffectsEnd)
{
    LoadEffects("instance FX_LOOP (CFX_BASE) { visName_S = \"FX_EMBER.PFX\"; emFXCreate_S = \"FX_LOOP\"; "
                "emFXCreateDownTrj = 1; };\n");
    zCLogRecorder log;
    CFXVis_Base fx;
    fx.SetByScript("FX_LOOP");
    EXPECT_EQ(log.Count("nest deeper than 8"), 1);
    int depth = 0;
    for (CFXVis_Base* c = &fx; c->childrenOwnTrj.GetNumInArray() > 0; c = c->childrenOwnTrj[0])
        depth++;
    EXPECT_GE(depth, 1);
}

// The light goes under the effect's vob; the sound plays on it and stops with it.
TEST_F(VisualFXWorld, LightAndSound)
{
    zCFXRecordingSound sound;
    zCSoundSystem* saved = zsound;
    zsound = &sound;
    CFXVis_Base* stone = Make("FX_EMBER_STONE");
    ASSERT_NE(stone->GetLight(), nullptr);
    EXPECT_EQ(stone->GetLight()->homeWorld, nullptr);
    stone->Init(caster, zVEC3(0, 0, 100));
    zCVobLight* light = stone->GetLight();
    EXPECT_EQ(light->homeWorld, level);
    EXPECT_EQ(light->vobTreeNode->GetParent(), stone->GetVob()->vobTreeNode);
    Step(stone->GetVob());
    EXPECT_EQ(sound.updates, 1);
    EXPECT_EQ(std::string(stone->block.lightPresetName.Get().c_str()), "FX_EMBER_LIGHT");

    stone->Stop(1);                                             // a mesh without loader: no visual, removed
    Step(stone->GetVob());
    EXPECT_EQ(sound.log, (std::vector<std::string>{ "load FX_EMBER_HUM", "play FX_EMBER_HUM", "stop 7" }));
    EXPECT_EQ(level->CountVobs(), 1);                           // caster only: light and vob gone
    zsound = saved;
}

// ---- hits --------------------------------------------------------------------------------------
namespace {
zTCollisionReport Hit(int kind, const zVEC3& normal, zCVob* other = nullptr)
{
    zTCollisionReport r;
    r.kind = kind;
    r.normal = normal;
    r.otherVob = other;
    return r;
}
}  // namespace

// A head-on level bounce turns the path back; with COLLISIONNORMAL it
// follows the surface normal.
TEST_F(VisualFXWorld, BounceReflectsOrFollowsTheNormal)
{
    struct Case { const char* align; zVEC3 normal; zVEC3 expectDir; };
    const float s = std::sqrt(0.5f);
    for (const Case& c : { Case{ "", zVEC3(0, 0, -1), zVEC3(0, 0, -1) },
                           Case{ "", zVEC3(0, s, -s), zVEC3(0, 1, 0) },
                           Case{ "COLLISIONNORMAL", zVEC3(0, s, -s), zVEC3(0, s, -s) } }) {
        CFXVis_Base* fx = Make("FX_EMBER_BOUNCE");
        fx->block.emFXCollStatAlign_S.Set(c.align);
        fx->Init(caster, zVEC3(0, 0, 1000));
        for (int f = 0; f < 5; f++)
            Step(fx->GetVob());
        EXPECT_EQ(fx->moveDir, zVEC3(0, 0, 1));
        const zVEC3 at = fx->GetVob()->GetWorldPosition();
        const int keysBefore = fx->trajectory.GetNumKeys();
        int restart = 0;
        fx->OnCollision(Hit(0, c.normal), restart);
        EXPECT_EQ(fx->collided, 1);
        EXPECT_EQ(fx->GetVob()->cdStatic, 0);
        EXPECT_EQ(fx->trajectory.GetNumKeys(), keysBefore + 1) << c.align;
        int bounce = -1;
        for (int i = 0; i < fx->trajectory.GetNumKeys(); i++)
            if ((fx->trajectory.GetKey(i).position - at).Length() < 0.01f)
                bounce = i;
        ASSERT_GE(bounce, 0);
        const zVEC3 next = fx->trajectory.GetKey(bounce + 1).position - at;
        EXPECT_LT((next * (1.0f / next.Length()) - c.expectDir).Length(), 0.01f) << c.align;
        fx->Stop(1);
    }
}

// COLLIDE ends the effect and CREATE makes the hit effect on the vob hit.
TEST_F(VisualFXWorld, CollideCreatesAtTheHit)
{
    zCVob* wall = Place(zVEC3(0, 0, 300));
    CFXVis_Base* bolt = Make("FX_EMBER_BOLT");
    bolt->Init(caster, wall);
    EXPECT_EQ(bolt->GetVob()->cdDyn, 0);
    bolt->Open();
    EXPECT_EQ(bolt->GetVob()->cdDyn, 1);                        // EMCHECKCOLLISION switches detection on
    EXPECT_EQ(bolt->CanCollideWith(caster), 0);
    EXPECT_EQ(bolt->CanCollideWith(bolt->GetVob()), 0);
    EXPECT_EQ(bolt->CanCollideWith(wall), 1);
    int restart = 0;
    bolt->OnCollision(Hit(1, zVEC3(0, 0, -1), wall), restart);
    EXPECT_EQ(bolt->stopTimer, 1.0f);
    EXPECT_EQ(CountEffects("FX_EMBER_SPARKS Vob"), 1);
    zCArray<zCVob*> sparks;
    level->SearchVobListByName("FX_EMBER_SPARKS Vob", sparks);
    EXPECT_EQ(sparks[0]->GetWorldPosition(), wall->GetWorldPosition());
    CFXVis_Base* trail = bolt->childrenAttached[0];
    EXPECT_EQ(trail->stopTimer, 1.0f);                          // attached children end with it
    trail->stopTimer = 0.0f;
    bolt->Collide(1);                                           // acts again
    EXPECT_EQ(trail->stopTimer, 1.0f);
}

// CREATEONCE through two figures: one hit effect each, and it passes through.
TEST_F(VisualFXWorld, CreateOncePassesThrough)
{
    zCVob* first = Place(zVEC3(0, 0, 200));
    zCVob* second = Place(zVEC3(0, 0, 400));
    CFXVis_Base* pierce = Make("FX_EMBER_PIERCE");
    pierce->Init(caster, zVEC3(0, 0, 1000));
    int restart = 0;
    for (zCVob* v : { first, first, second }) {
        if (pierce->CanCollideWith(v))
            pierce->OnCollision(Hit(1, zVEC3(0, 0, -1), v), restart);
    }
    EXPECT_EQ(CountEffects("FX_EMBER_SPARKS Vob"), 2);
    EXPECT_EQ(pierce->CanCollideWith(first), 0);
    EXPECT_EQ(pierce->CanCollideWith(second), 0);
    EXPECT_EQ(pierce->stopTimer, 0.0f);                         // still flying
    EXPECT_TRUE(Step(pierce->GetVob()));
}

// Reactions switched off and on again from the script's words.
TEST_F(VisualFXWorld, CollisionReactionFromTheScript)
{
    CFXVis_Base fx;
    fx.SetByScript("FX_EMBER_BOUNCE");
    EXPECT_EQ(fx.collStat, zFXCOLL_BOUNCE);
    fx.SetCollisionReaction(0);
    EXPECT_EQ(fx.collStat, 0);
    fx.block.emActionCollStat_S.Set("BOUNCE CREATE COLLIDE");
    fx.SetCollisionReaction(1);
    EXPECT_EQ(fx.collStat, zFXCOLL_BOUNCE | zFXCOLL_CREATE | zFXCOLL_COLLIDE);
}

// EXP: slow start, the whole path in EMTRJEASEVEL seconds, SINE's end rules.
TEST_F(VisualFXWorld, ExpEaseRunsTheWholePath)
{
    EXPECT_FLOAT_EQ(CFXVis_Base::EaseExp(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CFXVis_Base::EaseExp(1.0f), 1.0f);
    EXPECT_NEAR(CFXVis_Base::EaseExp(0.5f), 15.0f / 255.0f, 1e-6f);

    CFXVis_Base* fx = Make("FX_EMBER_BOLT");
    fx->block.emTrjEaseFunc_S.Set("EXP");
    fx->block.emTrjEaseVel = 1.0f;
    fx->ParseStrings();
    fx->Init(caster, zVEC3(0, 0, 1000));
    fx->block.emTrjDynUpdateDelay = 100.0f;
    std::vector<float> z;
    for (int f = 0; f < 30 && fx->stopTimer == 0.0f; f++) {
        Step(fx->GetVob());
        z.push_back(fx->GetVob()->GetWorldPosition().z);
    }
    ASSERT_GE(z.size(), 25u);
    EXPECT_NEAR(z[12], 1000.0f * CFXVis_Base::EaseExp(0.52f), 1.0f);
    EXPECT_LT(z[12], 100.0f);
    EXPECT_NEAR(z[23], 1000.0f * CFXVis_Base::EaseExp(0.96f), 1.0f);
    EXPECT_GT(fx->stopTimer, 0.0f);                             // no loop: stopped after 1 s
    EXPECT_TRUE(z.size() == 25u || z.size() == 26u) << z.size();   // 1 s and a float's width
}
