// ============================================================================
//  zVobMisc_test.cpp - teleport and jumper triggers, the earthquake, and the
//  level-vob classes in the class list
// ============================================================================
#include "zVobMisc.h"

#include "zCamera.h"
#include "zMover.h"
#include "zVobLight.h"
#include "zVobRigidBody.h"
#include "zVobSound.h"

#include "zLevelVobTestKit.h"

namespace {

// Checks the vobs that act on others when touched or triggered, then the class list that creates
// level vobs by name. The tests call OnTouch, OnTrigger and OnUntrigger directly and read the
// effect from the other vob, the camera or the log. Teleports find their destination through
// `triggerTarget`, so the destination must be in the world under that name. The active camera is
// global and is restored by the test that replaces it.
class zVobMiscTest : public zCLevelVobTest {};

// The destination's whole matrix is copied, rotation included, which is why all sixteen elements
// are compared. Touch and trigger lead to the same move, and neither waits for `retriggerWaitSec`.
TEST_F(zVobMiscTest, ATeleportPutsTheTouchingVobOnTheDestinationAgainAndAgain)
{
    auto* teleport = Insert(new zCTriggerTeleport, "PORTAL");
    teleport->triggerTarget = "ARRIVAL";
    teleport->retriggerWaitSec = 5.0f;
    teleport->sfxTeleport = "TELEPORT.WAV";
    auto* dest = Insert(new zCVob, "ARRIVAL");
    dest->SetStaticCollision(true);
    dest->SetDynamicCollision(true);
    zMAT4 destTrafo = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 30.0f);
    destTrafo.SetTranslation(zVEC3(500.0f, 20.0f, -40.0f));
    dest->trafo = dest->trafoOSToWS = destTrafo;
    auto* hero = Insert(new zCVob, "HERO");
    // Only static collision is switched on, so the flags checked after the move (1 and 0) show
    // that the hero keeps its own and does not take over the destination's, which had both on.
    hero->SetStaticCollision(true);

    zCLogRecorder log;
    teleport->OnTouch(hero);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(hero->trafo[r][c], destTrafo[r][c]) << r << "," << c;
    EXPECT_EQ(hero->cdStatic, 1);
    EXPECT_EQ(hero->cdDyn, 0);
    EXPECT_EQ(dest->cdStatic, 0);                                // the destination's collision off for good
    EXPECT_EQ(dest->cdDyn, 0);
    EXPECT_TRUE(log.Contains("D: teleport from: PORTAL, to: ARRIVAL"));
    EXPECT_EQ(teleport->nextTimeTriggerable, 0.0f);              // nothing booked

    // Both matrices go back to the origin together; otherwise the second teleport could seem to
    // work on a position left from the first.
    hero->trafo.SetTranslation(zVEC3(0.0f));
    hero->trafoOSToWS = hero->trafo;
    teleport->OnTrigger(hero);                                   // again, within the retrigger wait
    EXPECT_EQ(hero->GetWorldPosition().x, 500.0f);
}

TEST_F(zVobMiscTest, ATeleportWithoutDestinationWarnsAndLeavesTheVob)
{
    auto* teleport = Insert(new zCTriggerTeleport, "PORTAL");
    teleport->triggerTarget = "NOWHERE";
    auto* hero = Insert(new zCVob, "HERO");
    zCLogRecorder log;
    teleport->OnTouch(hero);
    // A null vob is ignored before the destination is looked up: the warning count stays at the
    // one caused by the hero.
    teleport->OnTouch(nullptr);
    EXPECT_EQ(log.Count("D: (zCTriggerTeleport::DoTeleport): destination vob does not exist"), 1);
    EXPECT_EQ(hero->GetWorldPosition().x, 0.0f);
}

TEST_F(zVobMiscTest, TeleportArchivesItsSoundAfterTheTriggerEntries)
{
    zCTriggerTeleport teleport;
    teleport.sfxTeleport = "WHOOSH.WAV";
    teleport.triggerTarget = "THERE";
    for (const zTArchiveCase& c : kArchiveCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the comparison below proves exactly one load per round
        // trip: reading the teleport loads its sound.
        sound.calls.clear();
        auto back = RoundTrip<zCTriggerTeleport>(&teleport, c.mode, c.saveGame);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->sfxTeleport, "WHOOSH.WAV");
        EXPECT_EQ(back->triggerTarget, "THERE");
        EXPECT_EQ(back->collisionVolume, zVOB_CDVOLUME_TOUCH_ONLY);
        EXPECT_NE(back->teleportSound, nullptr);
        EXPECT_EQ(sound.calls, std::vector<std::string>{"load WHOOSH.WAV"});
    }
}

// The first touch lifts the crate by 200 (10 to 210), switches its physics on and applies the
// upward force.
TEST_F(zVobMiscTest, AJumperThrowsVobsWithoutPhysicsUp)
{
    auto* jumper = Insert(new zCTriggerJumper, "JUMPPAD");
    jumper->filterFlags = 0;                                     // touches ignore the filter
    auto* crate = Insert(new zCVob, "CRATE");
    crate->trafo.SetTranslation(zVEC3(5.0f, 10.0f, 0.0f));
    crate->trafoOSToWS = crate->trafo;
    jumper->OnTouch(crate);
    EXPECT_EQ(crate->GetWorldPosition().y, 210.0f);
    EXPECT_EQ(crate->physicsEnabled, 1);
    EXPECT_EQ(crate->rigidBody->force.y, 120000.0f);

    // Physics is now on, which makes the jumper skip the crate. A second throw would have raised
    // it to 410.
    jumper->OnTouch(crate);                                      // already flying: left alone
    EXPECT_EQ(crate->GetWorldPosition().y, 210.0f);
    EXPECT_EQ(crate->rigidBody->force.y, 120000.0f);
}

// An untouched quake is archived first, so the values read back are the defaults. The object holds
// the squared radius, 40000, while the text stores the plain radius of 200.
TEST_F(zVobMiscTest, TheEarthquakeShakesOnlyACameraWithinReachOnTriggerAndUntrigger)
{
    zCEarthquake quake;
    for (const zTArchiveCase& c : kArchiveCases) {
        SCOPED_TRACE(c.name);
        std::string text;
        auto back = RoundTrip<zCEarthquake>(&quake, c.mode, c.saveGame, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->radiusSquared, 40000.0f);
        EXPECT_EQ(back->timeMs, 5000.0f);
        EXPECT_EQ(back->amplitudeCM.y, 30.0f);
        if (c.mode == zARC_MODE_ASCII) {
            EXPECT_NE(text.find("radius=float:200"), std::string::npos);
        }
    }

    // A reach of 1000, squared as the field expects, lies between the test distances of 900 and
    // 1100.
    quake.radiusSquared = 1000.0f * 1000.0f;
    zCRenderCamera camera;
    zCVob cameraVob;
    camera.SetVob(&cameraVob);
    // `camera` lives on the stack, so the global pointer must be put back before the test returns
    // or it would dangle.
    zCRenderCamera* savedActive = zCRenderCamera::activeCam;
    zCRenderCamera::activeCam = &camera;
    struct Case { float distance; bool shakes; void (zCEarthquake::*event)(zCVob*); };
    const Case cases[] = {
        {900.0f, true, &zCEarthquake::OnTrigger},
        {900.0f, true, &zCEarthquake::OnUntrigger},
        {1100.0f, false, &zCEarthquake::OnTrigger},
    };
    for (const Case& c : cases) {
        // Reset for each case, or the shake left by an earlier one would make the out-of-reach
        // case fail.
        camera.shakeFactor = 0.0f;
        cameraVob.trafoOSToWS.SetTranslation(zVEC3(c.distance, 0.0f, 0.0f));
        (quake.*c.event)(nullptr);
        EXPECT_EQ(camera.shakeFactor > 0.0f, c.shakes) << c.distance;
    }
    zCRenderCamera::activeCam = savedActive;
}

// Each class must be registered under its name, have the right base and build an object that
// reports the same definition and kind code. Subclasses share codes: zCVobSoundDaytime has that of
// a sound.
TEST_F(zVobMiscTest, EveryLevelVobClassIsCreatedByNameUnderItsBase)
{
    struct Case { const char* name; const char* base; int type; };
    const Case cases[] = {
        {"zCVobSound", "zCVob", zVOB_TYPE_SOUND},
        {"zCVobSoundDaytime", "zCVobSound", zVOB_TYPE_SOUND},
        {"zCVobLight", "zCVob", zVOB_TYPE_LIGHT},
        {"zCTrigger", "zCVob", zVOB_TYPE_NORMAL},
        {"zCMover", "zCTrigger", zVOB_TYPE_NORMAL},
        {"zCTriggerTeleport", "zCTrigger", zVOB_TYPE_NORMAL},
        {"zCTriggerJumper", "zCTrigger", zVOB_TYPE_NORMAL},
        {"zCEarthquake", "zCEffect", zVOB_TYPE_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zCClassDef* def = zCClassDef::GetClassDefByName(c.name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->GetBaseClassDef()->GetClassName(), c.base);
        std::unique_ptr<zCObject> object(zCClassDef::CreateNewInstanceByName(c.name));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassDef(), def);
        // The cast is valid because every class in the table descends from zCVob.
        EXPECT_EQ(static_cast<zCVob*>(object.get())->vobType, c.type);
    }
    ASSERT_NE(zCClassDef::GetClassDefByName("zCEffect"), nullptr);
    // zCEffect is registered as a base but cannot be created by name, so the result is null.
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCEffect"), nullptr);

    // Each comes back from every kind of archive as its own class.
    for (const Case& c : cases)
        for (const zTArchiveCase& a : kArchiveCases) {
            std::unique_ptr<zCObject> object(zCClassDef::CreateNewInstanceByName(c.name));
            // Only the base type zCVob is asked for here, so the exact class has to come from the
            // archive itself.
            auto back = RoundTrip<zCVob>(object.get(), a.mode, a.saveGame);
            ASSERT_NE(back, nullptr) << c.name << " " << a.name;
            EXPECT_EQ(back->GetClassDef(), object->GetClassDef()) << c.name << " " << a.name;
        }

    int madeByHook = 0;
    // Creation by kind code must yield the full light and sound classes, not a plain zCVob that
    // merely carries the code.
    std::unique_ptr<zCVob> light(zCVob::CreateVobOfType(zVOB_TYPE_LIGHT, madeByHook));
    std::unique_ptr<zCVob> sound(zCVob::CreateVobOfType(zVOB_TYPE_SOUND, madeByHook));
    EXPECT_EQ(light->GetClassDef(), zCVobLight::classDef);
    EXPECT_EQ(sound->GetClassDef(), zCVobSound::classDef);
}

} // namespace
