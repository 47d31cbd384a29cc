// ============================================================================
//  zVob_Frame_test.cpp - sleep modes, the per-frame pass, the timer, the
//  current velocity and model nodes
// ============================================================================
#include "zVob.h"

#include "zFrameClock.h"
#include "zWorldServices.h"
#include "zVobMoveTestKit.h"

#include "zBSP_VobGrid.h"
#include "zBspTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The frame clock as a test leaves it: back to its start values afterwards.
class zCClockGuard {
public:
    zCClockGuard() { zframeClock.Reset(); }
    ~zCClockGuard() { zframeClock.Reset(); }
};

class zVobFrame : public ::testing::Test {
protected:
    zCClockGuard    clock;
    zCMoveTestLevel level;
    zCWorld&        world = level.world;

    zCEventVob* Awake(const zVEC3& at, const char* name, int mode = zVOB_AWAKE)
    {
        auto* vob = new zCEventVob;
        vob->SetName(name);
        level.Place(vob, new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(20.0f, 20.0f, 20.0f)), at, false);
        vob->SetSleepMode(mode);
        return vob;
    }
};

TEST_F(zVobFrame, SleepModesMoveTheVobOnAndOffTheActiveList)
{
    auto* outside = new zCEventVob;
    outside->SetSleepMode(zVOB_AWAKE);                          // in no world: only recorded
    EXPECT_EQ(outside->sleepMode, zVOB_AWAKE);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
    world.InsertVob(outside);
    ASSERT_EQ(world.activeVobList.GetNumInArray(), 1);

    outside->SetSleepMode(zVOB_AWAKE_DOAI_ONLY);                // awake either way: one entry
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 1);
    EXPECT_EQ(outside->sleepMode, zVOB_AWAKE_DOAI_ONLY);

    zCEventVob* b = Awake(zVEC3(100.0f), "b");
    zCEventVob* c = Awake(zVEC3(200.0f), "c");
    outside->SetAsleep(true);                                   // the last entry takes its place
    ASSERT_EQ(world.activeVobList.GetNumInArray(), 2);
    EXPECT_EQ(world.activeVobList[0], c);
    EXPECT_EQ(world.activeVobList[1], b);
    outside->SetAsleep(false);
    EXPECT_EQ(outside->sleepMode, zVOB_AWAKE);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 3);
}

// Records, when deleted, whether its movement had ended at its new place.
struct zCDyingVob : zCEventVob {
    ~zCDyingVob() override
    {
        gone = true;
        frameHooks = Count("frame");
        movedFirst = movementMode == 0 && GetWorldPosition() == zVEC3(105.0f, 100.0f, 100.0f);
    }
    static inline bool gone = false;
    static inline bool movedFirst = false;
    static inline int frameHooks = -1;
};

TEST_F(zVobFrame, AnAIAskingForDeletionGetsNoFrameHookAndGoesAfterTheMovement)
{
    auto* vob = new zCDyingVob;
    level.Place(vob, new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(20.0f, 20.0f, 20.0f)), zVEC3(100.0f));
    vob->SetSleepMode(zVOB_AWAKE);
    zCRecordingAI* ai = zGiveAI(vob);
    ai->requestDeletion = 1;
    ai->onDoAI = [](zCVob* self) { self->Translate(5.0f, 0.0f, 0.0f); };   // inside the pass's bracket
    zCEventVob* neighbour = Awake(zVEC3(300.0f), "neighbour");

    world.ProcessActiveVobs();

    EXPECT_TRUE(zCDyingVob::gone);
    EXPECT_EQ(zCDyingVob::frameHooks, 0);
    EXPECT_TRUE(zCDyingVob::movedFirst);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 1);
    EXPECT_EQ(neighbour->Count("frame"), 1);
    EXPECT_EQ(zCVob::movingVobFlag, 0);
}

// Each pass asks for the lines of the one that followed it last time: the
// links must follow a changed order and never lead to a vob that is gone.
TEST_F(zVobFrame, PassesRememberTheirOrderAndLetGoOfVobsThatAreGone)
{
    zCEventVob* a = Awake(zVEC3(100.0f), "a");
    zCEventVob* b = Awake(zVEC3(300.0f), "b");
    zCEventVob* c = Awake(zVEC3(500.0f), "c");
    zCEventVob* d = Awake(zVEC3(700.0f), "d");
    const auto run = [](std::initializer_list<zCVob*> order) {
        for (zCVob* vob : order)
            vob->DoFrameActivity();
    };
    const auto expectChain = [](std::initializer_list<zCVob*> chain) {
        const zCVob* prev = nullptr;
        for (zCVob* vob : chain) {
            if (prev) {
                EXPECT_EQ(prev->frameNext, vob) << vob->GetName().c_str();
                EXPECT_EQ(vob->framePrev, prev) << vob->GetName().c_str();
            }
            prev = vob;
        }
    };

    run({a, b, c, d});
    expectChain({a, b, c, d});
    run({a, c, b, d});                                          // the middle two change places
    expectChain({d, a, c, b, d});

    // c's AI deletes the vob that followed it, in c's own pass.
    zGiveAI(c)->onDoAI = [&b](zCVob*) { delete std::exchange(b, nullptr); };
    run({a, c});
    EXPECT_EQ(c->frameNext, nullptr);
    EXPECT_EQ(d->framePrev, nullptr);
    run({d});
    expectChain({a, c, d});

    // d deletes itself at the end of its pass: nothing leads to it, and the
    // next pass follows none.
    zGiveAI(d)->requestDeletion = 1;
    run({a, c, d});
    EXPECT_EQ(c->frameNext, nullptr);
    EXPECT_EQ(zCVob::frameRanLast, nullptr);
    run({a});
    EXPECT_EQ(a->framePrev, nullptr);
}

// The layer of a richer kind asks ahead through hooks: for the next pass
// only while its vob is there and awake, for its own only when awake, and
// never for a vob the running AI deleted.
TEST_F(zVobFrame, KindHooksAskOnlyForAwakePassesStillThere)
{
    static std::vector<std::pair<char, const zCVob*>> calls;
    calls.clear();
    const zTVobFrameCalls previous = zvobFrameCalls;
    zvobFrameCalls.AskForOwnStart = [](const zCVob* vob) { calls.emplace_back('S', vob); };
    zvobFrameCalls.AskForNextLines = [](const zCVob* vob) { calls.emplace_back('L', vob); };
    zvobFrameCalls.AskForNextData = [](const zCVob* vob) { calls.emplace_back('D', vob); };
    zCEventVob* a = Awake(zVEC3(100.0f), "a");
    zCEventVob* b = Awake(zVEC3(300.0f), "b");
    zCEventVob* s = Awake(zVEC3(500.0f), "s", zVOB_AWAKE_DOAI_ONLY);
    zGiveAI(s);
    const auto run = [](std::initializer_list<zCVob*> order) {
        calls.clear();
        for (zCVob* vob : order)
            vob->DoFrameActivity();
    };
    using zTCalls = std::vector<std::pair<char, const zCVob*>>;

    run({a, b, s});
    run({a, b, s});
    EXPECT_EQ(calls, (zTCalls{ {'S', a}, {'L', b}, {'D', b}, {'S', b}, {'L', a}, {'D', a} }));

    // a's AI deletes b, the pass after its own: asked for before, not after.
    const zCVob* gone = b;
    zGiveAI(a)->onDoAI = [&b](zCVob*) { delete std::exchange(b, nullptr); };
    run({a});
    EXPECT_EQ(calls, (zTCalls{ {'S', a}, {'L', gone} }));
    zvobFrameCalls = previous;
}

TEST_F(zVobFrame, TheAIOnlyModeSkipsPhysicsAndModel)
{
    zCModelCallsDouble models;
    models.rootTranslation = zVEC3(0.0f, 0.0f, 7.0f);
    auto* vob = new zCEventVob;
    level.Place(vob, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), zVEC3(300.0f, 10.0f, 300.0f),
                false);
    vob->EnablePhysics(true);
    vob->SetSleepMode(zVOB_AWAKE_DOAI_ONLY);
    zCRecordingAI* ai = zGiveAI(vob);
    zframeClock.SetFrameTime(20.0f);

    vob->DoFrameActivity();
    EXPECT_EQ(vob->GetWorldPosition(), zVEC3(300.0f, 10.0f, 300.0f));
    EXPECT_EQ(ai->doAICalls, 1);
    EXPECT_EQ(vob->Count("frame"), 1);

    vob->SetSleepMode(zVOB_AWAKE);                              // now the body falls and the root moves
    vob->DoFrameActivity();
    EXPECT_LT(vob->GetWorldPosition().y, 10.0f);
    EXPECT_NEAR(vob->GetWorldPosition().z, 307.0f, 1e-4f);
    EXPECT_EQ(ai->doAICalls, 2);

    vob->SetSleepMode(zVOB_SLEEPING);
    EXPECT_EQ(vob->DoFrameActivity(), 0);
    EXPECT_EQ(ai->doAICalls, 2);
}

TEST_F(zVobFrame, TheTimerFiresOnceAtOrAfterItsDueTime)
{
    zCEventVob* vob = Awake(zVEC3(100.0f), "timed");
    auto passAt = [vob](float ms) {
        zframeClock.totalTimeFloat = ms;
        vob->events.clear();
        vob->DoFrameActivity();
        return vob->Count("timer");
    };

    EXPECT_EQ(passAt(0.0f), 0);                                 // never set: none, even at time 0
    vob->SetTimer(0.0f);                                        // the next pass
    EXPECT_TRUE(vob->IsTimerArmed());
    EXPECT_EQ(passAt(0.0f), 1);
    EXPECT_EQ(passAt(10.0f), 0);
    EXPECT_FALSE(vob->IsTimerArmed());

    zframeClock.totalTimeFloat = 0.0f;
    vob->SetTimer(100.0f);                                      // due at 100 ms
    EXPECT_EQ(passAt(50.0f), 0);
    EXPECT_EQ(passAt(99.9f), 0);
    EXPECT_EQ(passAt(100.0f), 1);
    EXPECT_EQ(passAt(200.0f), 0);
    vob->SetTimer(100.0f);                                      // due at 300; a late pass still fires it
    EXPECT_EQ(passAt(350.0f), 1);
    EXPECT_EQ(passAt(360.0f), 0);

    vob->SetTimer(10.0f);
    vob->ClearTimer();
    EXPECT_EQ(passAt(300.0f), 0);
}

TEST_F(zVobFrame, ModelRootMotionMovesAlongItsAxesAndTurnsAboutTheVerticalOnly)
{
    zCModelCallsDouble models;
    auto* vob = new zCEventVob;
    level.Place(vob, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), zVEC3(300.0f, 10.0f, 300.0f),
                false);
    vob->TurnLocalY(90.0f);                                     // its at-vector is +x
    vob->SetSleepMode(zVOB_AWAKE);
    models.rootTranslation = zVEC3(0.0f, 0.0f, 5.0f);
    // A turn with pitch in it: only the heading part is applied.
    const float half = 0.5f * 60.0f * 3.14159265f / 180.0f;
    models.rootRotation = zQUAT(0.3f, std::sin(half) * 0.9f, 0.0f, std::cos(half) * 0.9f);
    models.hasRootRotation = 1;

    vob->DoFrameActivity();

    EXPECT_NEAR(vob->GetWorldPosition().x, 305.0f, 1e-3f);
    const zVEC3 up = vob->trafoOSToWS.GetYAxis();
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
    const zVEC3 at = vob->GetWorldAtVector();
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(at.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(std::acos(at.x) * 180.0f / 3.14159265f, 60.0f, 1e-2f);   // 90 + 60 from +z: 60 from +x

    // Neither a vertical nor a scalar part: no turn at all.
    models.rootTranslation = zVEC3(0.0f);
    models.rootRotation = zQUAT(1.0f, 0.0f, 0.0f, 0.0f);
    vob->DoFrameActivity();
    EXPECT_NEAR(vob->GetWorldAtVector().x, at.x, 1e-6f);
    EXPECT_NEAR(vob->GetWorldAtVector().z, at.z, 1e-6f);
}

// A crowded leaf (its vob grid in cells) of models moved by root motion, far
// (60 per frame, their boxes 20 wide), turned, or not at all. Between the
// root motion and the bracket's end (where the AI runs) box queries find
// what a scan of the leaf lists finds, in the same order; after each frame
// every vob is placed by its box again, none left loose.
TEST_F(zVobFrame, ModelsMovedByRootMotionAreFoundAtTheirNewPlaceBeforeTheirBracketEnds)
{
    zCModelCallsDouble models;
    zmodelCalls.AdvanceAnimations = [](zCVisual*, zCVob* vob, zVEC3& translation, zQUAT& rotation, int& has) {
        const int kind = int(vob->GetName().c_str()[0] - 'a');
        translation = kind == 0 ? zVEC3(0.0f, 0.0f, 60.0f) : zVEC3(0.0f);
        rotation = kind == 1 ? zQUAT(0.0f, std::sin(0.2f), 0.0f, std::cos(0.2f)) : zQUAT(0.0f, 0.0f, 0.0f, 1.0f);
        has = kind == 1;
    };
    std::vector<zCVob*> crowd;
    for (int i = 0; i < 48; ++i) {
        auto* vob = new zCEventVob;
        vob->SetName(zTEXT(char('a' + i % 3)) + zTEXT(i));
        level.Place(vob, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)),
                    zVEC3(100.0f + 100.0f * float(i % 8), 10.0f, 100.0f + 40.0f * float(i / 8)), false);
        vob->SetSleepMode(zVOB_AWAKE);
        crowd.push_back(vob);
    }
    const zCBspTree& tree = world.GetBspTree();
    const auto scan = [&](const zAABB3D& box) { return zBspScanLeafVobs(tree, box); };
    const auto gathered = [&](const zAABB3D& box) {
        zCArray<zCVob*> found;
        tree.bspRoot->GatherVobsInBox(found, box);
        return std::vector<zCVob*>(found.array, found.array + found.GetNumInArray());
    };
    int queries = 0;
    for (zCVob* vob : crowd)
        zGiveAI(vob)->onDoAI = [&](zCVob* self) {
            for (const zAABB3D& box : { self->bbox3DWS, zAABB3D{ self->bbox3DWS.mins - zVEC3(90.0f), self->bbox3DWS.maxs } }) {
                const std::vector<zCVob*> found = gathered(box);
                EXPECT_NE(std::find(found.begin(), found.end(), self), found.end()) << self->GetName().c_str();
                EXPECT_EQ(found, scan(box)) << self->GetName().c_str();
                ++queries;
            }
        };
    int crowdedLeaves = 0;
    for (int i = 0; i < tree.numLeafs; ++i)
        crowdedLeaves += tree.leafList[i].vobGrid && tree.leafList[i].leafVobList.GetNumInArray() >= 32;
    ASSERT_GT(crowdedLeaves, 0);

    for (int frame = 0; frame < 5; ++frame) {
        for (zCVob* vob : crowd)
            vob->DoFrameActivity();
        for (int i = 0; i < tree.numLeafs; ++i) {
            if (const zCBspLeafVobGrid* grid = tree.leafList[i].vobGrid) {
                EXPECT_EQ(grid->GetNumLoose(), 0) << "frame " << frame;
            }
        }
        for (zCVob* vob : crowd)
            EXPECT_EQ(gathered(vob->bbox3DWS), scan(vob->bbox3DWS));
    }
    EXPECT_EQ(queries, 5 * 48 * 2);
    EXPECT_NEAR(crowd[0]->GetWorldPosition().z, 100.0f + 5 * 60.0f, 1e-3f);
}

TEST_F(zVobFrame, CurrentVelocityComesFromTheBodyTheModelOrNothing)
{
    zCModelCallsDouble models;
    models.rootVelocity = zVEC3(0.0f, 0.0f, 50.0f);
    auto* vob = new zCEventVob;
    level.Place(vob, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), zVEC3(300.0f), false);
    vob->TurnLocalY(90.0f);
    const zVEC3 v = vob->GetCurrentVelocity();                  // the root's, turned into world space
    EXPECT_NEAR(v.x, 50.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);

    vob->EnablePhysics(true);
    vob->rigidBody->SetVelocity(zVEC3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vob->GetCurrentVelocity(), zVEC3(1.0f, 2.0f, 3.0f));

    zCEventVob* crate = Awake(zVEC3(100.0f), "crate");
    crate->rigidBody->SetVelocity(zVEC3(1.0f, 2.0f, 3.0f));     // no physics: not moving by it
    EXPECT_EQ(crate->GetCurrentVelocity(), zVEC3(0.0f));
}

// ----------------------------------------------------------------------------
//  A crate sliding onto flat ground (an outdoor level: the ground check's rays
//  see polygons without a polygon test there)
// ----------------------------------------------------------------------------

class zVobSlide : public ::testing::TestWithParam<std::pair<float, bool>> {
protected:
    zCClockGuard    clock;
    zCWorldTestClasses classes;
    zCWorld         world;

    zVobSlide()
    {
        zBspGridTree terrain(world.bspTree, zBSP_MODE_OUTDOOR, 2);
        world.compiled = 1;
    }
};

TEST_P(zVobSlide, ASlowCrateOnGentleGroundStopsAFasterOneSlidesOn)
{
    const auto [speed, sleeps] = GetParam();
    auto* crate = new zCEventVob;
    crate->SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(20.0f, 20.0f, 20.0f)));
    crate->trafo = zMAT4::MakeTranslation(zVEC3(10.0f, 5.0f, 10.0f));   // ground 1..4 units below the box
    world.InsertVob(crate);
    crate->EnablePhysics(true);
    crate->SetSleepMode(zVOB_AWAKE);
    const float a = 20.0f * 3.14159265f / 180.0f;
    crate->rigidBody->StartSliding(zVEC3(std::sin(a), std::cos(a), 0.0f));   // 20 degrees
    crate->rigidBody->SetVelocity(zVEC3(-std::cos(a), -std::sin(a), 0.0f) * speed);
    zframeClock.SetFrameTime(1.0f);

    crate->DoFrameActivity();

    EXPECT_EQ(crate->physicsEnabled, sleeps ? 0 : 1);
    EXPECT_EQ(crate->sleepMode, sleeps ? zVOB_SLEEPING : zVOB_AWAKE);
    if (!sleeps) {
        EXPECT_EQ(crate->rigidBody->mode, zPHY_RBMODE_SLIDE);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, zVobSlide, ::testing::Values(std::pair{ 40.0f, true }, std::pair{ 60.0f, false }));

TEST_F(zVobSlide, ASlidingCrateWithNothingBelowFalls)
{
    auto* crate = new zCEventVob;
    crate->SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(20.0f, 20.0f, 20.0f)));
    crate->trafo = zMAT4::MakeTranslation(zVEC3(10.0f, 200.0f, 10.0f));
    world.InsertVob(crate);
    crate->EnablePhysics(true);
    crate->SetSleepMode(zVOB_AWAKE);
    crate->rigidBody->StartSliding(zVEC3(0.0f, 1.0f, 0.0f));
    zframeClock.SetFrameTime(1.0f);
    crate->DoFrameActivity();
    EXPECT_EQ(crate->rigidBody->mode, zPHY_RBMODE_FLY);
    EXPECT_EQ(crate->physicsEnabled, 1);
}

// ----------------------------------------------------------------------------
//  Vobs hit by a model node
// ----------------------------------------------------------------------------

TEST_F(zVobFrame, VobsHitByAModelNodeSkipHiddenAndNonCollidingOnes)
{
    zCModelCallsDouble models;
    static zCModelNodeInst* const kHand = reinterpret_cast<zCModelNodeInst*>(0x10);
    zmodelCalls.GetNodeBBox3D = [](zCVisual*, zCModelNodeInst*, const zMAT4& trafo) {
        zAABB3D box = zBspBox(0.0f, 0.0f, 0.0f, 30.0f, 30.0f, 30.0f);
        box.mins += trafo.GetTranslation();
        box.maxs += trafo.GetTranslation();
        return box;
    };
    auto* fighter = new zCEventVob;
    level.Place(fighter, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), zVEC3(300.0f), false);
    fighter->SetDynamicCollision(true);

    auto target = [&](const zVEC3& at, const char* name) {
        auto* vob = new zCEventVob;
        vob->SetName(name);
        level.Place(vob, new zCTestVisual(zVISUAL_KIND_DECAL, zMakeBox(20.0f, 20.0f, 20.0f)), at, true);
        return vob;
    };
    zCEventVob* hit = target(zVEC3(320.0f, 310.0f, 310.0f), "hit");
    target(zVEC3(315.0f, 300.0f, 300.0f), "hidden")->showVisual = 0;
    target(zVEC3(310.0f, 300.0f, 300.0f), "ghost")->SetDynamicCollision(false);
    target(zVEC3(500.0f, 300.0f, 300.0f), "far");

    zCArray<zCVob::zTModelHit*> hits;
    fighter->CollectVobsHitByModelNode(kHand, true, hits);
    ASSERT_EQ(hits.GetNumInArray(), 1);
    EXPECT_EQ(hits[0]->vob, hit);
    EXPECT_EQ(hits[0]->contactPoint, zVEC3(325.0f, 320.0f, 320.0f));   // the middle of the overlap
    for (int i = 0; i < hits.GetNumInArray(); ++i)
        delete hits[i];

    zCArray<zCVob::zTModelHit*> none;
    fighter->CollectVobsHitByModelNode(nullptr, true, none);
    EXPECT_EQ(none.GetNumInArray(), 0);
}

TEST_F(zVobFrame, NodeWorldTransformsFallBackToTheVobsOwn)
{
    zCModelCallsDouble models;
    static zCModelNodeInst* const kHead = reinterpret_cast<zCModelNodeInst*>(0x20);
    zmodelCalls.SearchNode = [](zCVisual*, const zTEXT& name) { return name == "HEAD" ? kHead : nullptr; };
    zmodelCalls.GetNodeTransform = [](zCVisual*, zCModelNodeInst*) {
        return zMAT4::MakeTranslation(zVEC3(0.0f, 70.0f, 0.0f));
    };
    auto* vob = new zCEventVob;
    level.Place(vob, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), zVEC3(300.0f), false);
    vob->TurnLocalX(90.0f);                                     // the head now points along +z

    EXPECT_EQ(vob->GetModelNodeWorldTransform("HEAD").GetTranslation(), zVEC3(300.0f, 300.0f, 370.0f));
    EXPECT_EQ(vob->GetModelNodeWorldTransform("TAIL").GetTranslation(), zVEC3(300.0f));
    EXPECT_EQ(vob->GetModelNodeWorldTransformByNode(nullptr).GetTranslation(), zVEC3(300.0f));
}

} // namespace
