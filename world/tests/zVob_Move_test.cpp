// ============================================================================
//  zVob_Move_test.cpp - the movement bracket in a code-built room
//
//  The room spans x and z 1..999, y 0..500. Crates are mesh vobs of 20 units
//  a side (search radius 9); models are model vobs whose collision cylinders
//  (radius 10, x 1.2 when tested) come from the model calls double.
// ============================================================================
#include "zVob.h"

#include "zPolygon.h"
#include "zVobMoveTestKit.h"

#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives vobs through the movement bracket and checks what is left behind: place, boxes, touch
// lists, AI reports, physics and sleep state, and the static moving flag. The fixture places
// crates, models and touch-only vobs in a room; a test then moves one of them and compares the
// result with hand-computed positions. Vob events are kept as strings such as "touch mover", so a
// test counts them by the partner's name. Later tests cover the transform operations, alone, under
// a parent and grouped in one bracket.
const zVEC3 kCrate(20.0f, 20.0f, 20.0f);
// The start of the logged message. The name of the refused vob follows it without a space, so a
// test appends the name to build the full text.
const char* const kRefused = "only one moving vob allowed at a time, vobName";

class zVobMove : public ::testing::Test {
protected:
    zCMoveTestLevel level;
    // A reference into level, so level has to stay declared above it: members are initialised in
    // the order of declaration.
    zCWorld&        world = level.world;

    // The position is the minimum corner of the box, not its centre: a crate at x 977 reaches to
    // 997. The name is set before placing, and the touch events of other vobs quote it.
    template <class V = zCEventVob>
    V* Crate(const zVEC3& at, const char* name)
    {
        V* vob = new V;
        vob->SetName(name);
        level.Place(vob, new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(kCrate.x, kCrate.y, kCrate.z)), at);
        return vob;
    }

    // Same corner rule as Crate, with a box of 20 x 80 x 20. Tests that let models meet also
    // create a zCModelCallsDouble, which supplies the cylinders.
    zCEventVob* Model(const zVEC3& at, const char* name)
    {
        auto* vob = new zCEventVob;
        vob->SetName(name);
        level.Place(vob, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), at);
        return vob;
    }

    // A touch-only vob as triggers are: no visual, its own box.
    zCEventVob* TouchOnly(const zAABB3D& box, const char* name)
    {
        auto* vob = new zCEventVob;
        vob->SetName(name);
        // Without a visual nothing else supplies a box, so it is set by hand before placing.
        // Placing at the origin makes these local coordinates equal to the world coordinates the
        // caller passed.
        vob->bbox3DLocal = box;
        level.Place(vob, nullptr, zVEC3(0.0f));
        vob->collisionVolume = zVOB_CDVOLUME_TOUCH_ONLY;
        return vob;
    }

    // Holds only for a vob without a parent, because it compares the local translation with the
    // world one. The world box is rebuilt from the local box and compared exactly, so a rollback
    // that restored the transform but not the box would show.
    static void ExpectConsistent(zCVob* vob)
    {
        EXPECT_EQ(vob->trafoOSToWS.GetTranslation(), vob->trafo.GetTranslation());
        zAABB3D box;
        vob->bbox3DLocal.Transform(vob->trafoOSToWS, box);
        EXPECT_EQ(box.mins, vob->bbox3DWS.mins);
        EXPECT_EQ(box.maxs, vob->bbox3DWS.maxs);
    }
};

// The crate's far side is at 977 + 20 = 997; a move of 3 would bring it to 1000, past the wall at
// 999. The whole move is taken back rather than cut to the 2 units that were free.
TEST_F(zVobMove, AShortMoveIntoAWallIsRolledBackAndAnsweredAtItsStart)
{
    const zVEC3 start(977.0f, 100.0f, 500.0f);                  // 2 units from the wall at x 999
    zCEventVob* crate = Crate(start, "crate");
    zCRecordingAI* ai = zGiveAI(crate);

    crate->Translate(3.0f, 0.0f, 0.0f);

    EXPECT_EQ(crate->GetWorldPosition(), start);
    ExpectConsistent(crate);
    ASSERT_EQ(ai->reports.size(), 1u);
    const zTRecordedReport& hit = ai->reports[0];
    // A hit on the level is told by kind 0 together with a null otherVob; a hit on another model
    // carries kind 1 and that vob.
    EXPECT_EQ(hit.report.kind, 0);
    EXPECT_EQ(hit.position, start);
    EXPECT_GE(hit.numPolys, 1);
    EXPECT_NEAR(hit.report.normal.x, -1.0f, 1e-5f);             // the wall faces into the room
    // The report carries the move that was tried, although the crate ended up not moving.
    EXPECT_EQ(hit.report.moveDelta, zVEC3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(hit.report.otherVob, nullptr);
    EXPECT_EQ(crate->Count("level"), 1);
    // A refused move must still close its bracket. A flag left at 1 would make the next colliding
    // vob's move be refused.
    EXPECT_EQ(zCVob::movingVobFlag, 0);
    EXPECT_EQ(crate->movementMode, 0);
    ASSERT_NE(crate->groundPoly, nullptr);                      // the floor below
    EXPECT_GT(crate->groundPoly->polyPlane.normal.y, 0.9f);
}

// 100 units is far more than the search radius of 9, yet the end is compared exactly: a long free
// move must land on its target without rounding gathered on the way.
TEST_F(zVobMove, AFreeLongMoveEndsExactlyAtItsTarget)
{
    zCEventVob* crate = Crate(zVEC3(100.0f, 100.0f, 100.0f), "crate");
    zCRecordingAI* ai = zGiveAI(crate);

    crate->Translate(100.0f, 0.0f, 0.0f);

    EXPECT_EQ(crate->GetWorldPosition(), zVEC3(200.0f, 100.0f, 100.0f));
    EXPECT_EQ(crate->bbox3DWS.mins, zVEC3(200.0f, 100.0f, 100.0f));
    EXPECT_TRUE(ai->reports.empty());
    EXPECT_TRUE(crate->events.empty());
}

TEST_F(zVobMove, ASweepThatOnlyTouchesTheLevelEndsAtNinetyEightPercent)
{
    // The crate's axis-aligned box reaches down into the floor, its box tree
    // (what meets polygons) stays 20 units above it: the sweep finds the floor,
    // no place along the way hits it.
    auto* crate = new zCEventVob;
    zAABB3D box = zMakeBox(20.0f, 20.0f, 20.0f);
    // With the vob at y 20 the box reaches down to -20, below the floor at 0, while the box tree
    // of centre 10 and extents 10 spans y 20 to 40.
    box.mins.y = -40.0f;
    level.Place(crate, new zCBoxTreeVisual(box, zVEC3(10.0f), zVEC3(10.0f)), zVEC3(300.0f, 20.0f, 300.0f));
    zCRecordingAI* ai = zGiveAI(crate);

    crate->Translate(100.0f, 0.0f, 0.0f);

    // 98 percent of the 100 units from x 300 gives 398. No AI report follows, since the vob was
    // stopped short without a hit.
    EXPECT_NEAR(crate->GetWorldPosition().x, 398.0f, 1e-3f);
    EXPECT_EQ(crate->GetWorldPosition().y, 20.0f);
    EXPECT_TRUE(ai->reports.empty());
    ExpectConsistent(crate);
}

// The mover's box goes from 300..320 to 304..324 and so reaches the trigger at 322. The trigger's
// callback then tries to move a third vob while the mover's bracket is still open; that inner move
// must be refused without harming either vob.
TEST_F(zVobMove, AMoveFromInsideAnotherVobsTouchIsRefusedOnceAndUndone)
{
    zCEventVob* mover = Crate(zVEC3(300.0f, 100.0f, 300.0f), "mover");
    zCEventVob* bystander = Crate(zVEC3(600.0f, 100.0f, 600.0f), "bystander");
    zCEventVob* trigger = TouchOnly(zBspBox(322.0f, 100.0f, 300.0f, 340.0f, 120.0f, 320.0f), "trigger");
    // The state before the refused move is kept here, so that box and leaf count can be compared
    // after it. A vob taken out of its leafs but not put back would fail on the count.
    const zAABB3D bystanderBox = bystander->bbox3DWS;
    const int bystanderLeafs = bystander->leafList.GetNumInArray();
    trigger->onTouch = [bystander](zCVob*) { bystander->Translate(10.0f, 0.0f, 0.0f); };

    zCLogRecorder log;
    mover->Translate(4.0f, 0.0f, 0.0f);

    EXPECT_EQ(trigger->Count("touch mover"), 1);
    EXPECT_EQ(log.Count(std::string(kRefused) + "bystander"), 1);
    EXPECT_EQ(bystander->GetWorldPosition(), zVEC3(600.0f, 100.0f, 600.0f));
    EXPECT_EQ(bystander->trafo.GetTranslation(), zVEC3(600.0f, 100.0f, 600.0f));
    EXPECT_EQ(bystander->bbox3DWS.mins, bystanderBox.mins);
    EXPECT_EQ(bystander->leafList.GetNumInArray(), bystanderLeafs);
    EXPECT_EQ(bystander->movementMode, 0);
    // The refusal concerns the bystander alone; the mover still completes its 4 units, as touching
    // doesn't block.
    EXPECT_EQ(mover->GetWorldPosition(), zVEC3(304.0f, 100.0f, 300.0f));
    EXPECT_EQ(zCVob::movingVobFlag, 0);

    // Outside any bracket the bystander moves again.
    bystander->Translate(10.0f, 0.0f, 0.0f);
    EXPECT_EQ(bystander->GetWorldPosition(), zVEC3(610.0f, 100.0f, 600.0f));
}

// The marker is placed with collision off, so its bracket may open inside the mover's. It must
// leave the flag as it found it, or a third vob could start moving while the mover is still under
// way.
TEST_F(zVobMove, AVobWithoutCollisionMovesNestedWithoutClearingTheMovingFlag)
{
    zCEventVob* mover = Crate(zVEC3(300.0f, 100.0f, 300.0f), "mover");
    zCVob* marker = level.AddBox(zVISUAL_KIND_DECAL, zVEC3(2.0f), zVEC3(50.0f), false);
    mover->BeginMovement();
    marker->Translate(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(marker->GetWorldPosition(), zVEC3(55.0f, 50.0f, 50.0f));
    EXPECT_EQ(marker->movementMode, 0);
    EXPECT_EQ(zCVob::movingVobFlag, 1);                         // still the mover's bracket
    // The mover's bracket is already open, so this move joins it and is settled by EndMovement
    // below.
    mover->Translate(1.0f, 0.0f, 0.0f);
    mover->EndMovement();
    EXPECT_EQ(mover->GetWorldPosition(), zVEC3(301.0f, 100.0f, 300.0f));
    EXPECT_EQ(zCVob::movingVobFlag, 0);
}

// Two radii of 12 meet below a distance of 24. The move to (302, 302) leaves about 18.1 between
// the models. The line to the other runs along x, so the sidestep keeps only the z part, and (300,
// 302) is still only about 20.1 away. The second failure is reported and the walker goes back to
// its start.
TEST_F(zVobMove, TwoModelsSidestepFirstAndReportOnTheRetry)
{
    zCModelCallsDouble models;                                  // cylinders of radius 12 when tested
    zCEventVob* walker = Model(zVEC3(300.0f, 10.0f, 300.0f), "walker");
    zCEventVob* other = Model(zVEC3(320.0f, 10.0f, 300.0f), "other");
    zCRecordingAI* walkerAI = zGiveAI(walker);
    zCRecordingAI* otherAI = zGiveAI(other);

    walker->Translate(2.0f, 0.0f, 2.0f);

    // The sidestep keeps the part of the move across the line to the other
    // model; that place still meets it, so the retry reports to both AIs.
    ASSERT_EQ(walkerAI->reports.size(), 1u);
    ASSERT_EQ(otherAI->reports.size(), 1u);
    EXPECT_EQ(walkerAI->reports[0].report.kind, 1);
    EXPECT_EQ(walkerAI->reports[0].report.otherVob, other);
    EXPECT_EQ(otherAI->reports[0].report.otherVob, walker);
    EXPECT_EQ(walkerAI->reports[0].report.moveDelta, zVEC3(0.0f, 0.0f, 2.0f));   // the sidestep's move
    // The point halfway between the two models' positions, x 300 and 320, taken at the walker's
    // start.
    EXPECT_EQ(walkerAI->reports[0].report.contactPoint, zVEC3(310.0f, 10.0f, 300.0f));
    // The normal points from the other model towards the walker that receives the report.
    EXPECT_NEAR(walkerAI->reports[0].report.normal.x, -1.0f, 1e-5f);
    EXPECT_EQ(walker->Count("touch other"), 1);
    EXPECT_EQ(other->Count("touch walker"), 1);
    EXPECT_EQ(walker->GetWorldPosition(), zVEC3(300.0f, 10.0f, 300.0f));
}

// A sidestep that frees the walker leaves the other model unanswered; no
// later move, of any vob, may answer it (nor touch it once it is gone).
TEST_F(zVobMove, AnUnansweredSidestepLeavesNoHitForTheNextMove)
{
    zCModelCallsDouble models;
    // Both passes share one level, so each pass deletes its own vobs before the next one begins.
    for (const bool otherGone : { false, true }) {
        SCOPED_TRACE(otherGone ? "the other deleted" : "the other kept");
        zCEventVob* walker = Model(zVEC3(300.0f, 10.0f, 300.0f), "walker");
        zCEventVob* other = Model(zVEC3(322.0f, 10.0f, 300.0f), "other");
        zCRecordingAI* walkerAI = zGiveAI(walker);

        // At 303 the walker's box spans 303..323 and overlaps the other's, which begins at 322.
        // The move lies wholly along the line between the two, so the sidestep keeps none of it
        // and the walker stands at 300 again, its box ending at 320.
        walker->Translate(3.0f, 0.0f, 0.0f);                    // meets the other; the sidestep goes back free
        ASSERT_EQ(walker->GetWorldPosition(), zVEC3(300.0f, 10.0f, 300.0f));
        ASSERT_TRUE(walkerAI->reports.empty());
        // In this pass a remembered hit would point to freed memory when the crate moves, not
        // merely to the wrong vob.
        if (otherGone)
            delete other;

        zCEventVob* crate = Crate(zVEC3(977.0f, 100.0f, 500.0f), "crate");
        zCRecordingAI* ai = zGiveAI(crate);
        crate->Translate(3.0f, 0.0f, 0.0f);                     // into the wall, far from both models
        // Exactly one report, the wall's own: a hit left over from the walker's move would add to
        // it or take its place.
        ASSERT_EQ(ai->reports.size(), 1u);
        EXPECT_EQ(ai->reports[0].report.kind, 0);
        EXPECT_EQ(crate->Count("touch other"), 0);
        if (!otherGone) {
            EXPECT_EQ(other->Count("touch crate"), 0);
            delete other;
        }
        delete crate;
        delete walker;
    }
}

TEST_F(zVobMove, ModelsApartOrRefusedByAnAIWalkFreely)
{
    zCModelCallsDouble models;
    zCEventVob* walker = Model(zVEC3(300.0f, 10.0f, 300.0f), "walker");
    zCEventVob* other = Model(zVEC3(326.0f, 10.0f, 300.0f), "other");
    zCRecordingAI* walkerAI = zGiveAI(walker);

    walker->Translate(0.0f, 0.0f, 3.0f);                        // 26 apart: the cylinders (12 + 12) miss
    EXPECT_EQ(walker->GetWorldPosition(), zVEC3(300.0f, 10.0f, 303.0f));
    walkerAI->refuse = other;                                   // its AI lets it pass through
    walker->Translate(4.0f, 0.0f, 0.0f);
    EXPECT_EQ(walker->GetWorldPosition(), zVEC3(304.0f, 10.0f, 303.0f));
    EXPECT_TRUE(walkerAI->reports.empty());
}

TEST_F(zVobMove, ATouchOnlyVobIsTouchedOnceEachWayAndUntouchedOnLeaving)
{
    zCModelCallsDouble models;
    zCEventVob* walker = Model(zVEC3(300.0f, 10.0f, 300.0f), "walker");
    zCEventVob* trigger = TouchOnly(zBspBox(340.0f, 0.0f, 290.0f, 360.0f, 100.0f, 330.0f), "trigger");

    // The number of events after every step shows when the touch came, which the final list alone
    // can't tell.
    std::vector<size_t> eventsAfterStep;
    for (int step = 0; step < 30; ++step) {                     // 4 units a step, from x 300 to 420
        walker->Translate(4.0f, 0.0f, 0.0f);
        eventsAfterStep.push_back(walker->events.size());
    }

    EXPECT_EQ(walker->events, (std::vector<std::string>{ "touch trigger", "untouch trigger" }));
    EXPECT_EQ(trigger->events, (std::vector<std::string>{ "touch walker", "untouch walker" }));
    // Index 4 is the fifth step, 300 + 5 * 4 = 320. The walker's far side is then exactly on the
    // trigger's near side, so boxes that share just a face count as touching.
    EXPECT_EQ(eventsAfterStep[4], 1u);                          // x 320..340 touches at 340
    // Index 14 stands for x 360, where the walker's near side is on the trigger's far side: the
    // last step that still touches.
    EXPECT_EQ(eventsAfterStep[14], 1u);                         // inside: nothing more
    EXPECT_EQ(walker->GetWorldPosition().x, 420.0f);            // touching never stops it
    // Both lists must be empty after leaving. An entry left on one side would point to a vob that
    // no longer knows about it.
    EXPECT_EQ(walker->touchVobList.GetNumInArray(), 0);
    EXPECT_EQ(trigger->touchVobList.GetNumInArray(), 0);
}

TEST_F(zVobMove, ATouchPartnerThatGoesAwayLeavesNoDanglingEntry)
{
    zCModelCallsDouble models;
    zCEventVob* walker = Model(zVEC3(300.0f, 10.0f, 300.0f), "walker");
    zCEventVob* trigger = TouchOnly(zBspBox(310.0f, 0.0f, 290.0f, 360.0f, 100.0f, 330.0f), "trigger");
    // The boxes overlap from the moment of placing, but the touch is entered by a movement, so one
    // small move is made to create it.
    walker->Translate(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(walker->touchVobList.GetNumInArray(), 1);

    delete trigger;                                             // tells the walker and leaves its list

    EXPECT_EQ(walker->Count("untouch trigger"), 1);
    EXPECT_EQ(walker->touchVobList.GetNumInArray(), 0);
    // A further move walks the touch list again. It must neither reach the deleted trigger nor
    // send a second untouch.
    walker->Translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(walker->Count("untouch trigger"), 1);
}

TEST_F(zVobMove, APhysicsCrateStoppedNineTimesOnShortMovesGoesToSleep)
{
    zCEventVob* crate = Crate(zVEC3(500.0f, 0.5f, 500.0f), "crate");
    crate->EnablePhysics(true);
    crate->SetSleepMode(zVOB_AWAKE);
    // Each pass drives the crate from 0.5 to -0.3, below the floor at 0, and is rolled back. The
    // free moves of 30 units in between don't clear the count of stops, so the ninth stop still
    // ends the physics.
    for (int stop = 1; stop <= 9; ++stop) {
        // Set afresh in each pass, so that it's the number of stops and not a low speed that puts
        // the crate to sleep.
        crate->rigidBody->SetVelocity(zVEC3(0.0f, -1000.0f, 0.0f));   // too fast to sleep after a hit
        crate->Translate(0.0f, -0.8f, 0.0f);                          // into the floor: rolled back
        ASSERT_EQ(crate->GetWorldPosition().y, 0.5f) << stop;
        ASSERT_EQ(crate->physicsEnabled, stop < 9 ? 1 : 0) << stop;
        crate->Translate(stop % 2 ? 30.0f : -30.0f, 0.0f, 0.0f);      // a free larger move between
    }
    EXPECT_EQ(crate->sleepMode, zVOB_SLEEPING);
    // Falling asleep clears the count, so a crate woken later starts again from zero.
    EXPECT_EQ(crate->emergencyStopCounter, 0);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
    // One level event for each of the nine stops; the free moves add none.
    EXPECT_EQ(crate->Count("level"), 9);
}

TEST_F(zVobMove, ASlowPhysicsCrateHittingTheLevelSleepsAtOnce)
{
    zCEventVob* crate = Crate(zVEC3(500.0f, 0.5f, 500.0f), "crate");
    zCRecordingAI* ai = zGiveAI(crate);
    crate->EnablePhysics(true);
    crate->SetSleepMode(zVOB_AWAKE);
    // Compare the test above: at 1000 units downward one hit leaves the physics on, at 150 the
    // first hit switches it off.
    crate->rigidBody->SetVelocity(zVEC3(0.0f, -150.0f, 0.0f));
    crate->Translate(0.0f, -0.8f, 0.0f);
    EXPECT_EQ(crate->physicsEnabled, 0);
    EXPECT_EQ(crate->sleepMode, zVOB_AWAKE_DOAI_ONLY);          // with an AI it keeps thinking
    EXPECT_EQ(ai->reports.size(), 1u);
}

TEST_F(zVobMove, ACrateHitWakesTheOtherAndBothAreTouched)
{
    zCEventVob* mover = Crate(zVEC3(300.0f, 100.0f, 300.0f), "mover");
    zCEventVob* crate = Crate(zVEC3(322.0f, 100.0f, 300.0f), "crate");
    // Large meshes meet by their box trees.
    for (zCEventVob* vob : { mover, crate }) {
        // A box tree filling the same 20-unit cube, centre 10 and extents 10 on each axis. At
        // 304..324 the mover overlaps the crate that begins at 322.
        vob->SetVisual(new zCBoxTreeVisual(zMakeBox(20.0f, 20.0f, 20.0f), zVEC3(10.0f), zVEC3(10.0f)));
        // Set after SetVisual, which derives the volume from the new visual: a cube of 20 holds
        // 8000 cubic units and would count as a small mesh.
        vob->collisionVolume = zVOB_CDVOLUME_LARGE_MESH;
    }
    mover->Translate(4.0f, 0.0f, 0.0f);

    EXPECT_EQ(mover->GetWorldPosition(), zVEC3(300.0f, 100.0f, 300.0f));
    // The crate that was hit stays awake with physics on, although it never moved itself.
    EXPECT_EQ(crate->sleepMode, zVOB_AWAKE);
    EXPECT_EQ(crate->physicsEnabled, 1);
    EXPECT_EQ(mover->physicsEnabled, 0);                        // switched on, but too slow: asleep at once
    EXPECT_EQ(mover->Count("touch crate"), 1);
    EXPECT_EQ(crate->Count("touch mover"), 1);
}

TEST_F(zVobMove, RestartsAskedForForeverEndWithOneReport)
{
    zCEventVob* crate = Crate(zVEC3(985.0f, 100.0f, 500.0f), "crate");   // stuck in the wall
    zCRecordingAI* ai = zGiveAI(crate);
    // Far more restarts than a movement may grant. The loop has to end by its own limit and not by
    // the AI running out of requests.
    ai->restartsLeft = 1000000;
    zCLogRecorder log;
    crate->Translate(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(log.Count("collision response keeps restarting"), 1);
    // Giving up restores the start, even though the start itself lies in the wall: 985 + 20 = 1005
    // against 999.
    EXPECT_EQ(crate->GetWorldPosition(), zVEC3(985.0f, 100.0f, 500.0f));
    EXPECT_EQ(zCVob::movingVobFlag, 0);
}

// NaN compares false with everything, so it could slip through range and overlap tests. The
// movement has to notice it itself, report once for each move and still close the bracket.
TEST_F(zVobMove, NonFiniteTransformsEndWithOneReport)
{
    zCEventVob* crate = Crate(zVEC3(300.0f, 100.0f, 300.0f), "crate");
    zCLogRecorder log;
    crate->SetWorldPosition(zVEC3(NAN, 100.0f, 300.0f));
    EXPECT_EQ(log.Count("transform is not finite"), 1);
    EXPECT_EQ(zCVob::movingVobFlag, 0);
    crate->Translate(INFINITY, 0.0f, 0.0f);                     // from a place already lost
    EXPECT_EQ(log.Count("transform is not finite"), 2);

    // A fresh vob, because the first one no longer has a finite place to start from.
    zCEventVob* other = Crate(zVEC3(500.0f, 100.0f, 300.0f), "other");
    zMAT4 broken = zMAT4::MakeIdentity();
    // The translation stays finite here and one rotation element is broken, so a check of the
    // position alone wouldn't be enough.
    broken.v[0].x = NAN;
    other->SetWorldTransform(broken);
    EXPECT_EQ(log.Count("transform is not finite"), 3);
}

// ----------------------------------------------------------------------------
//  Collision radius and the quick tests
// ----------------------------------------------------------------------------

TEST_F(zVobMove, CollisionRadiusComesFromTheBoxTreeOrTheSmallestEdge)
{
    // -1 marks a vob without a visual, which has no radius; callers must not use it as a length.
    zCVob plain;
    EXPECT_EQ(plain.GetCollisionRadius(), -1.0f);
    plain.SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(40.0f, 10.0f, 30.0f)));
    // The smallest edge is 10; half of it times 0.9 gives 4.5. The crates' radius of 9 follows in
    // the same way from 20.
    EXPECT_FLOAT_EQ(plain.GetCollisionRadius(), 4.5f);
    plain.SetVisual(new zCBoxTreeVisual(zMakeBox(40.0f, 10.0f, 30.0f), zVEC3(0.0f), zVEC3(1.0f, 8.0f, 6.0f)));
    // With a box tree the visual's own box no longer counts: 5.4 is 0.9 times the extent 6, which
    // is neither the smallest nor the largest of 1, 8 and 6.
    EXPECT_FLOAT_EQ(plain.GetCollisionRadius(), 5.4f);
}

TEST_F(zVobMove, DetectCollisionsTestsInPlaceAndRestoresPhysicsAndSleep)
{
    zCEventVob* crate = Crate(zVEC3(985.0f, 100.0f, 500.0f), "crate");   // reaches into the wall
    // The crate isn't moved: 985 + 20 already lies beyond the wall at 999. The test may switch
    // physics on for its own use, so the two checks below see that the crate is again without
    // physics and sleeping.
    EXPECT_TRUE(crate->DetectCollisions(true, 2));
    EXPECT_EQ(crate->physicsEnabled, 0);
    EXPECT_EQ(crate->sleepMode, zVOB_SLEEPING);
    zCEventVob* free = Crate(zVEC3(300.0f, 100.0f, 300.0f), "free");
    EXPECT_FALSE(free->DetectCollisions(false, 2));
}


// ----------------------------------------------------------------------------
//  Transform operations
// ----------------------------------------------------------------------------

using zVobTransform = zVobMove;

// For results that passed through sines and cosines. Where a value must come back untouched the
// tests use EXPECT_EQ instead.
void ExpectNear(const zVEC3& a, const zVEC3& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(zVobTransform, AZeroTranslationStillRunsABracketAZeroTurnNone)
{
    zCEventVob* crate = Crate(zVEC3(300.0f, 100.0f, 300.0f), "crate");
    // The counter is static and runs on across tests, so only differences from this value mean
    // anything.
    const int before = zCVob::numCollisionChecks;
    crate->Translate(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(zCVob::numCollisionChecks, before + 1);
    // A turn by zero returns before it opens a bracket, while a translation by zero still tests
    // the place where the vob stands.
    crate->TurnLocalY(0.0f);
    crate->RotateLocal(zVEC3(0.0f, 1.0f, 0.0f), 0.0f);
    crate->RotateAroundWorldAxis(zVEC3(1.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(zCVob::numCollisionChecks, before + 1);
    crate->TurnLocalY(10.0f);
    EXPECT_EQ(zCVob::numCollisionChecks, before + 2);
}

// The inner operations see the open bracket and only change the transform; EndMovement makes the
// single check for both. Without the outer bracket the count would rise by two.
TEST_F(zVobTransform, TwoOperationsInOneBracketMakeOneCollisionCheck)
{
    zCEventVob* crate = Crate(zVEC3(300.0f, 100.0f, 300.0f), "crate");
    const int before = zCVob::numCollisionChecks;
    crate->BeginMovement();
    crate->Translate(5.0f, 0.0f, 0.0f);
    crate->TurnLocalY(90.0f);
    crate->EndMovement();
    EXPECT_EQ(zCVob::numCollisionChecks, before + 1);
    EXPECT_EQ(crate->GetWorldPosition(), zVEC3(305.0f, 100.0f, 300.0f));
    ExpectNear(crate->GetWorldAtVector(), zVEC3(1.0f, 0.0f, 0.0f));
}

TEST_F(zVobTransform, OperationsChangeWhatTheySay)
{
    zCVob vob;                                                  // in no world: the bracket just takes the change
    vob.TurnLocalY(90.0f);                                      // at-vector now +x, right-vector -z
    // Runs along the vob's own z axis, which the turn has pointed to world +x, so the place
    // becomes (10, 0, 0).
    vob.TranslateLocal(0.0f, 0.0f, 10.0f);
    ExpectNear(vob.GetWorldPosition(), zVEC3(10.0f, 0.0f, 0.0f));
    vob.Translate(zVEC3(0.0f, 0.0f, 5.0f));
    ExpectNear(vob.GetWorldPosition(), zVEC3(10.0f, 0.0f, 5.0f));
    // The axis has length 2, so it must be normalised before use; otherwise the matrix would scale
    // the vob.
    vob.RotateAroundWorldAxis(zVEC3(0.0f, 2.0f, 0.0f), -90.0f); // about its own origin: the place stays
    ExpectNear(vob.GetWorldPosition(), zVEC3(10.0f, 0.0f, 5.0f));
    ExpectNear(vob.GetWorldAtVector(), zVEC3(0.0f, 0.0f, 1.0f));
    vob.RotateLocal(zVEC3(1.0f, 0.0f, 0.0f), 90.0f);            // nose down about its own right axis
    ExpectNear(vob.GetWorldAtVector(), zVEC3(0.0f, -1.0f, 0.0f));
    vob.ClearRotation();
    EXPECT_EQ(vob.trafo.GetZAxis(), zVEC3(0.0f, 0.0f, 1.0f));
    ExpectNear(vob.GetWorldPosition(), zVEC3(10.0f, 0.0f, 5.0f));
    vob.SetLocalPosition(zVEC3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vob.GetWorldPosition(), zVEC3(1.0f, 2.0f, 3.0f));

    float x = 0.0f, y = 0.0f, z = 0.0f;
    vob.GetWorldPositionXYZ(x, y, z);
    EXPECT_EQ(zVEC3(x, y, z), zVEC3(1.0f, 2.0f, 3.0f));
    zCVob other;
    other.SetLocalPosition(zVEC3(4.0f, 6.0f, 3.0f));
    // The two positions differ by (3, 4, 0), hence a distance of 5 and a square of 25.
    EXPECT_FLOAT_EQ(vob.DistanceTo(&other), 5.0f);
    EXPECT_FLOAT_EQ(vob.DistanceSquaredTo(&other), 25.0f);
}

TEST_F(zVobTransform, WorldPlacementOfAChildGoesThroughItsParent)
{
    zCVob* parent = level.AddBox(zVISUAL_KIND_DECAL, zVEC3(2.0f), zVEC3(100.0f, 50.0f, 100.0f), false);
    parent->TurnLocalY(90.0f);
    auto* child = new zCVob;
    world.InsertVobUnderVob(child, parent);

    child->SetWorldPosition(zVEC3(150.0f, 60.0f, 130.0f));
    ExpectNear(child->GetWorldPosition(), zVEC3(150.0f, 60.0f, 130.0f));
    // The world offset from the parent is (50, 10, 30). After the 90 degree turn the parent's x
    // axis is world -z and its z axis is world +x, so the local place is (-30, 10, 50).
    ExpectNear(child->trafo.GetTranslation(), zVEC3(-30.0f, 10.0f, 50.0f));

    zMAT4 target = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 45.0f);
    target.SetTranslation(zVEC3(120.0f, 50.0f, 90.0f));
    child->SetWorldTransform(target);
    ExpectNear(child->GetWorldPosition(), zVEC3(120.0f, 50.0f, 90.0f));
    ExpectNear(child->GetWorldAtVector(), target.GetZAxis());

    // Children follow their parent's moves.
    parent->Translate(0.0f, 10.0f, 0.0f);
    ExpectNear(child->GetWorldPosition(), zVEC3(120.0f, 60.0f, 90.0f));
}

TEST_F(zVobTransform, MakeUprightKeepsTheHeadingWithoutPitchOrRoll)
{
    zCVob vob;
    vob.SetLocalPosition(zVEC3(10.0f, 20.0f, 30.0f));
    vob.TurnLocalY(40.0f);
    // Taken before pitch and roll are added, as this is the direction that MakeUpright has to find
    // again.
    const zVEC3 heading = vob.GetWorldAtVector();
    vob.TurnLocalX(30.0f);
    vob.TurnLocalZ(15.0f);
    // A pitch of 30 degrees tilts the at-vector by sin 30 = 0.5; the roll turns about that vector
    // and leaves it alone. This makes sure there is a tilt to remove.
    ASSERT_GT(std::fabs(vob.GetWorldAtVector().y), 0.4f);

    vob.MakeUpright();

    ExpectNear(vob.GetWorldAtVector(), heading);
    ExpectNear(vob.trafoOSToWS.GetYAxis(), zVEC3(0.0f, 1.0f, 0.0f));
    ExpectNear(vob.GetWorldRightVector(), zVEC3(0.0f, 1.0f, 0.0f) ^ heading);
    EXPECT_EQ(vob.GetWorldPosition(), zVEC3(10.0f, 20.0f, 30.0f));
}

TEST_F(zVobTransform, FacingStraightUpOrDownKeepsTheRightAxisAndNoNaN)
{
    zCVob vob;
    vob.TurnLocalY(30.0f);
    const zVEC3 right = vob.GetWorldRightVector();
    // Straight up or down leaves no horizontal part to build a right axis from, and normalising
    // that zero vector would give NaN. The previous right axis is kept instead, and it also
    // survives the turn from up to down.
    for (const zVEC3& at : { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(0.0f, -1.0f, 0.0f) }) {
        vob.FaceDirection(at);
        ExpectNear(vob.GetWorldAtVector(), at);
        ExpectNear(vob.GetWorldRightVector(), right);
        const zVEC3 up = vob.trafoOSToWS.GetYAxis();
        EXPECT_NEAR(up.Length(), 1.0f, 1e-5f);
        // The vector product * is the dot product, so zero means that up and at are perpendicular.
        EXPECT_NEAR(up * at, 0.0f, 1e-5f);
    }
    vob.FaceWorldPoint(vob.GetWorldPosition());                 // no direction: unchanged
    EXPECT_TRUE(std::isfinite(vob.trafo.GetXAxis().x));

    zCVob target;
    target.SetLocalPosition(zVEC3(0.0f, 50.0f, 100.0f));
    // The target is 50 higher and 100 ahead. The upright form drops the height, so the vob faces
    // plain +z and isn't tilted upwards.
    vob.FaceVobUpright(&target);
    ExpectNear(vob.GetWorldAtVector(), zVEC3(0.0f, 0.0f, 1.0f));
}

// Placing a vob facing a point in one move ends where clearing its rotation,
// setting its position and facing the point, one move each, end: the same
// transform to the bit, box and ground, for a free vob, one that collides,
// one facing straight up, one in a bracket already and a parent's child.
TEST(zVobPlace, PlacingFacingEndsWhereTheThreeMovesEnd)
{
    // at is a direction of length 1, not a point; PlaceFacing takes it as it is. inBracket opens a
    // bracket before the placing, and child hangs the vob under a turned parent.
    struct zTCase {
        const char* name;
        bool        collides;
        zVEC3       at;
        bool        inBracket;
        bool        child;
    };
    const zTCase cases[] = {
        {"free", false, zVEC3(0.6f, 0.0f, 0.8f), false, false},
        {"colliding", true, zVEC3(0.6f, 0.0f, 0.8f), false, false},
        {"facing straight up", false, zVEC3(0.0f, 1.0f, 0.0f), false, false},
        {"in a bracket", false, zVEC3(-0.8f, 0.0f, 0.6f), true, false},
        {"a child", false, zVEC3(0.0f, 0.0f, -1.0f), false, true},
    };
    const zVEC3 start(300.0f, 100.0f, 300.0f);
    const zVEC3 target(512.25f, 140.5f, 377.75f);
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two levels with the same content, so the two vobs can't collide with or touch each other
        // at the shared target.
        zCMoveTestLevel one, three;
        const auto make = [&](zCMoveTestLevel& level) {
            zCVob* vob = level.AddBox(zVISUAL_KIND_MESH, kCrate, start, c.collides);
            if (c.child) {
                zCVob* parent = level.AddBox(zVISUAL_KIND_DECAL, zVEC3(2.0f), zVEC3(100.0f, 50.0f, 100.0f), false);
                parent->TurnLocalY(35.0f);
                // The child replaces the box made above as the vob under test; that box stays in
                // the level.
                vob = new zCVob;
                vob->SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(kCrate.x, kCrate.y, kCrate.z)));
                level.world.InsertVobUnderVob(vob, parent);
            }
            vob->TurnLocalY(30.0f);                             // a rotation to clear
            if (c.inBracket)
                vob->BeginMovement();
            return vob;
        };
        zCVob* placed = make(one);
        zCVob* moved = make(three);
        placed->PlaceFacing(target, c.at);
        moved->ClearRotation();
        moved->SetWorldPosition(target);
        // FaceWorldPoint wants a point, so the direction is added to the place where the vob now
        // stands.
        moved->FaceWorldPoint(target + c.at);
        if (c.inBracket) {
            placed->EndMovement();
            moved->EndMovement();
        }
        // The four columns are the three axes and the translation. They are compared for equality,
        // so PlaceFacing has to compute in a way that rounds like the three moves.
        for (int axis = 0; axis < 4; axis++)
            for (int row = 0; row < 3; row++)
                EXPECT_EQ(placed->trafoOSToWS[row][axis], moved->trafoOSToWS[row][axis]) << row << "," << axis;
        EXPECT_EQ(placed->bbox3DWS.mins, moved->bbox3DWS.mins);
        EXPECT_EQ(placed->bbox3DWS.maxs, moved->bbox3DWS.maxs);
        // The ground polygons belong to different levels, so their addresses differ; only whether
        // one was found can be compared.
        EXPECT_EQ(placed->groundPoly != nullptr, moved->groundPoly != nullptr);
        EXPECT_FALSE(placed->IsInMovement());
    }
}

} // namespace
