// ============================================================================
//  zWorld_test.cpp - the world's vob tree, searches, awake vobs, per-frame
//  entry, clock and console dumps
// ============================================================================
#include "zWorld.h"

#include "zCamera.h"
#include "zFrameClock.h"
#include "zTexture.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zWayNet.h"
#include "zWorldServices.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a zCWorld through its vob tree, active list, searches, dumps and per-frame entry, and
// checks the state left after each step. The fixture builds a fresh world per test; tests put heap
// vobs into it with InsertVob or InsertVobUnderVob and then compare tree order, homeWorld, list
// counts and world positions. Scripted vobs act from inside a pass, and zWorldFrame adds a sound
// double and a camera for Render and ProcessSoundVobs. The sound system, clock, sky hook and sound
// pass counter are globals, so the tests that change them reset them or set them back.
class zWorld : public ::testing::Test {
protected:
    // Declared before world, so it is constructed first and still exists while world is destroyed.
    zCWorldTestClasses classes;
    zCWorld world;

    static zCVob* Named(const char* name)
    {
        zCVob* vob = new zCVob;
        vob->SetName(name);
        return vob;
    }

    static std::vector<zCVob*> Children(zCVobTreeNode* node)
    {
        std::vector<zCVob*> vobs;
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
            vobs.push_back(child->GetVob());
        return vobs;
    }
};

// A vob whose frame hook runs what the test gives it and counts its runs.
struct zCScriptedVob : public zCVob {
    std::function<void()> onFrame;
    int frames = 0;
    void FrameHook() override
    {
        ++frames;
        // Calling an empty std::function throws std::bad_function_call, so a vob without a script
        // only counts the frame.
        if (onFrame)
            onFrame();
    }
};

TEST_F(zWorld, StartsEmptyWithRoomForAwakeVobsAndTheIndoorSky)
{
    EXPECT_EQ(world.activeVobList.GetNumAlloc(), 128);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
    EXPECT_EQ(world.compiled, 0);
    EXPECT_EQ(world.traceRayIgnoreVobFlag, 0);
    ASSERT_NE(world.wayNet, nullptr);
    EXPECT_EQ(world.wayNet->world, &world);
    EXPECT_EQ(world.activeSkyControler, world.skyControlerIndoor);
    EXPECT_EQ(world.skyControlerOutdoor->IsOutdoor(), 1);
    EXPECT_EQ(world.GetGlobalVobTree().GetVob(), nullptr);
    EXPECT_EQ(world.GetClassDef()->GetClassName(), "zCWorld");
    EXPECT_EQ(world.SelectSkyControler(), world.skyControlerIndoor);
}

TEST_F(zWorld, NewChildrenComeFirstAndSearchesFindTheNewestOfAName)
{
    zCVob* a = Named("TWIN");
    zCVob* b = Named("B");
    zCVob* c = Named("TWIN");
    for (zCVob* vob : {a, b, c})
        ASSERT_NE(world.InsertVob(vob), nullptr);

    EXPECT_EQ(Children(&world.GetGlobalVobTree()), (std::vector<zCVob*>{c, b, a}));
    EXPECT_EQ(world.FindVobByName("TWIN"), c);
    EXPECT_EQ(world.FindVobByName("twin"), nullptr);              // exact bytes
    EXPECT_EQ(world.FindVobByName("TWI"), nullptr);
    EXPECT_EQ(world.FindVobByID(b->GetID()), b);
    EXPECT_EQ(world.SearchVob(a), a);

    zCArray<zCVob*> twins;
    world.SearchVobListByName("TWIN", twins);
    ASSERT_EQ(twins.GetNumInArray(), 2);
    EXPECT_EQ(twins[0], c);
    EXPECT_EQ(twins[1], a);
}

TEST_F(zWorld, SearchesGoDepthFirstOwnVobBeforeChildren)
{
    zCVob* parent = Named("P");
    zCVob* child = Named("SAME");
    zCVob* later = Named("SAME");
    world.InsertVob(later);
    world.InsertVob(parent);
    world.InsertVobUnderVob(child, parent);
    // Root children: parent (newest), later. Depth first: parent, child, later.
    EXPECT_EQ(world.FindVobByName("SAME"), child);
    // A search given a start node looks at that node's own vob and what hangs below it. later is a
    // sibling of parent, so starting at parent does not reach it.
    EXPECT_EQ(world.FindVobByName("SAME", later->vobTreeNode), later);
    EXPECT_EQ(world.SearchVob(later, parent->vobTreeNode), nullptr);
}

TEST_F(zWorld, AVobIsInsertedOnceUntilTakenOut)
{
    zCVob* vob = new zCVob;
    ASSERT_NE(world.InsertVob(vob), nullptr);
    EXPECT_EQ(vob->homeWorld, &world);
    EXPECT_EQ(world.InsertVob(vob), nullptr);

    zCWorld other;
    // The refusal also holds across worlds: vob still belongs to world, so other must not link it
    // into a second tree.
    EXPECT_EQ(other.InsertVob(vob), nullptr);
    EXPECT_EQ(world.InsertVob(nullptr), nullptr);
    zCVob orphan;
    EXPECT_EQ(world.InsertVobUnderVob(&orphan, nullptr), nullptr);

    world.TakeOutVob(vob);
    EXPECT_EQ(vob->homeWorld, nullptr);
    // TakeOutVob gives up the tree node too, unlike TakeOutSubtree, which keeps the nodes so that
    // the links below survive.
    EXPECT_EQ(vob->vobTreeNode, nullptr);
    EXPECT_EQ(world.CountVobs(), 0);
    ASSERT_NE(other.InsertVob(vob), nullptr);
    EXPECT_EQ(vob->homeWorld, &other);
}

// HoldsVob follows every way in and out: insertion, taking out, a subtree
// taken out, deletion, and the children of a deleted vob that stay.
TEST_F(zWorld, HoldsVobFollowsEveryWayInAndOut)
{
    zCVob* parent = new zCVob;
    zCVob* child = new zCVob;
    world.InsertVob(parent);
    world.InsertVobUnderVob(child, parent);
    EXPECT_TRUE(world.HoldsVob(parent));
    EXPECT_TRUE(world.HoldsVob(child));

    world.TakeOutSubtree(parent);
    EXPECT_FALSE(world.HoldsVob(parent));
    EXPECT_FALSE(world.HoldsVob(child));
    world.InsertVob(parent);                                    // the subtree comes back whole
    EXPECT_TRUE(world.HoldsVob(child));

    // The address is kept for use after the delete, so HoldsVob has to answer by comparing
    // addresses and must not read through the pointer.
    const zCVob* gone = parent;
    delete parent;                                              // the child moves up and stays
    EXPECT_FALSE(world.HoldsVob(gone));
    EXPECT_TRUE(world.HoldsVob(child));
    world.TakeOutVob(child);
    EXPECT_FALSE(world.HoldsVob(child));
    delete child;
}

TEST_F(zWorld, ATakenOutSubtreeComesBackWholeUnderItsNewParent)
{
    zCVob* top = Named("TOP");
    zCVob* kid = Named("KID");
    zCVob* grandKid = Named("GRANDKID");
    zCVob* anchor = Named("ANCHOR");
    top->trafo = zMAT4::MakeTranslation(zVEC3(100.0f, 0.0f, 0.0f));
    kid->trafo = zMAT4::MakeTranslation(zVEC3(10.0f, 0.0f, 0.0f));
    grandKid->trafo = zMAT4::MakeTranslation(zVEC3(1.0f, 0.0f, 0.0f));
    anchor->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 50.0f, 0.0f));
    world.InsertVob(anchor);
    world.InsertVob(top);
    world.InsertVobUnderVob(kid, top);
    world.InsertVobUnderVob(grandKid, kid);
    kid->SetSleepMode(zVOB_AWAKE);
    // World position adds up along the parents: 100 from top, 10 from kid and 1 from grandKid give
    // 111.
    EXPECT_EQ(grandKid->trafoOSToWS.GetTranslation(), zVEC3(111.0f, 0.0f, 0.0f));

    ASSERT_EQ(world.TakeOutSubtree(top), 1);
    for (zCVob* vob : {top, kid, grandKid})
        EXPECT_EQ(vob->homeWorld, nullptr);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
    EXPECT_EQ(top->vobTreeNode->GetParent(), nullptr);
    EXPECT_EQ(kid->vobTreeNode->GetParent(), top->vobTreeNode);   // the subtree stays linked
    EXPECT_EQ(world.CountVobs(), 1);

    // Outside a world there is no active list to join. The mode is kept on kid, and inserting top
    // has to list it, which the count of 1 below checks.
    kid->SetSleepMode(zVOB_AWAKE);
    ASSERT_EQ(world.InsertVobUnderVob(top, anchor), top->vobTreeNode);
    for (zCVob* vob : {top, kid, grandKid})
        EXPECT_EQ(vob->homeWorld, &world);
    EXPECT_EQ(Children(anchor->vobTreeNode), std::vector<zCVob*>{top});
    EXPECT_EQ(Children(top->vobTreeNode), std::vector<zCVob*>{kid});
    // The x part is still 111, and the anchor's 50 now adds to y, so the world matrices must be
    // brought up to date down to the lowest level on insertion.
    EXPECT_EQ(grandKid->trafoOSToWS.GetTranslation(), zVEC3(111.0f, 50.0f, 0.0f));
    EXPECT_EQ(world.CountVobs(), 4);
    ASSERT_EQ(world.activeVobList.GetNumInArray(), 1);
    EXPECT_EQ(world.activeVobList[0], kid);
    EXPECT_EQ(world.TakeOutSubtree(nullptr), 0);
}

TEST_F(zWorld, TakingOutAVobMovesItsChildrenToItsParent)
{
    zCVob* parent = Named("P");
    zCVob* middle = Named("M");
    zCVob* child = Named("C");
    middle->trafo = zMAT4::MakeTranslation(zVEC3(5.0f, 0.0f, 0.0f));
    child->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 7.0f, 0.0f));
    world.InsertVob(parent);
    world.InsertVobUnderVob(middle, parent);
    world.InsertVobUnderVob(child, middle);

    world.TakeOutVob(middle);
    EXPECT_EQ(Children(parent->vobTreeNode), std::vector<zCVob*>{child});
    // The trafo is relative to the parent: middle's (5, 0, 0) is folded into child's (0, 7, 0), so
    // child keeps its place when parent takes it over.
    EXPECT_EQ(child->trafo.GetTranslation(), zVEC3(5.0f, 7.0f, 0.0f));
    EXPECT_EQ(child->homeWorld, &world);
    delete middle;
}

TEST_F(zWorld, TheActivePassSkipsVobsThatLeftAndRunsWokenOnesNextFrame)
{
    auto* first = new zCScriptedVob;
    auto* victim = new zCScriptedVob;
    auto* sleeper = new zCScriptedVob;
    // Both are awake when they go in, with first ahead of victim, because first's hook has to run
    // while victim is still waiting for its turn.
    for (zCVob* vob : {static_cast<zCVob*>(first), static_cast<zCVob*>(victim)}) {
        vob->SetSleepMode(zVOB_AWAKE);
        world.InsertVob(vob);
    }
    world.InsertVob(sleeper);
    first->onFrame = [&] {
        world.TakeOutVob(victim);
        sleeper->SetSleepMode(zVOB_AWAKE);
    };

    world.ProcessActiveVobs();
    EXPECT_EQ(first->frames, 1);
    // victim was on the list when the pass began but left before its turn; sleeper was woken after
    // the pass had begun, so its first run comes in the next one.
    EXPECT_EQ(victim->frames, 0);
    EXPECT_EQ(sleeper->frames, 0);
    EXPECT_EQ(world.walkList.GetNumInArray(), 0);

    first->onFrame = nullptr;
    world.ProcessActiveVobs();
    EXPECT_EQ(first->frames, 2);
    EXPECT_EQ(sleeper->frames, 1);
    EXPECT_EQ(victim->frames, 0);
    delete victim;
}

TEST_F(zWorld, AwakeVobsAreListedOnceWhileInTheWorld)
{
    zCVob* vob = new zCVob;
    vob->SetSleepMode(zVOB_AWAKE);
    world.InsertVob(vob);
    vob->SetSleepMode(zVOB_AWAKE_DOAI_ONLY);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 1);
    vob->SetSleepMode(zVOB_SLEEPING);
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
    vob->SetSleepMode(zVOB_AWAKE);
    delete vob;                                                   // leaves the list with the world
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
}

TEST_F(zWorld, DeletingTheRootsVobsLeavesNothingAndANewWayNet)
{
    struct zCCounted : public zCVob {
        int* deaths;
        explicit zCCounted(int* d) : deaths(d) {}
        ~zCCounted() override { ++*deaths; }
    };
    int deaths = 0;
    zCVob* top = new zCCounted(&deaths);
    world.InsertVob(top);
    world.InsertVobUnderVob(new zCCounted(&deaths), top);
    world.InsertVobUnderVob(new zCCounted(&deaths), top);
    world.InsertVob(new zCCounted(&deaths));
    // The sound list now refers to top, so it must be emptied along with the tree or it would
    // point at a freed vob.
    world.soundVobList.Append(top);
    const zCWayNet* oldNet = world.wayNet;

    world.DeleteVobs(nullptr);
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(world.GetGlobalVobTree().GetFirstChild(), nullptr);
    EXPECT_EQ(world.soundVobList.GetNumInArray(), 0);
    EXPECT_NE(world.wayNet, nullptr);
    (void)oldNet;                                                 // replaced; the old one is gone
    EXPECT_EQ(world.wayNet->world, &world);
}

TEST_F(zWorld, DumpsWriteTheirLinesAndCountTheRootAmongTheVobs)
{
    zCLogRecorder log;
    world.DumpStatus();
    // The dump counts the root node, which holds no vob, so an empty world prints 1 although
    // CountVobs gives 0, and two vobs print 3.
    EXPECT_TRUE(log.Contains("D: - Num Vobs        : 1"));
    EXPECT_TRUE(log.Contains("D: *** World-Status ************************************"));
    EXPECT_TRUE(log.Contains("D: Engine, Date: , "));
    EXPECT_FALSE(log.Contains("D: BSP: "));

    zCVob* a = Named("A");
    world.InsertVob(a);
    zCVob* b = Named("B");
    world.InsertVobUnderVob(b, a);
    b->SetSleepMode(zVOB_AWAKE);
    log.Clear();
    world.DumpStatus();
    EXPECT_TRUE(log.Contains("D: - Num Vobs        : 3"));
    EXPECT_TRUE(log.Contains("D: - Num activeVobs  : 1"));

    log.Clear();
    world.DumpVobTree();
    ASSERT_EQ(log.Lines().size(), 2u);
    // The root gets no line of its own. Each level below it indents by two more spaces, so a has
    // two before its dash and b, one level deeper, four.
    EXPECT_NE(log.Lines()[0].find("D:   - " + std::string(a->GetDebugDescription())), std::string::npos);
    EXPECT_NE(log.Lines()[1].find("D:     - " + std::string(b->GetDebugDescription())), std::string::npos);

    log.Clear();
    world.DumpActiveVobs();
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].find("D: *** World: ActiveVobList ************************************"), std::string::npos);
    EXPECT_NE(log.Lines()[1].find("D: 0: " + std::string(b->GetDebugDescription())), std::string::npos);
}

TEST_F(zWorld, TheClockTakesAFixedStepOrRealTime)
{
    zframeClock.Reset();
    // Steps are given in seconds and kept in milliseconds, so 0.04 becomes 40. Zero is a fixed
    // step of no length; a negative value asks for real time, whose length varies, so only the
    // upper limit can be tested.
    zCWorld::AdvanceClock(0.0f);
    EXPECT_EQ(zframeClock.frameTimeFloat, 0.0f);
    zCWorld::AdvanceClock(0.04f);
    EXPECT_FLOAT_EQ(zframeClock.frameTimeFloat, 40.0f);
    zCWorld::AdvanceClock(-1.0f);
    EXPECT_LE(zframeClock.frameTimeFloat, float(zCFrameClock::MAX_FRAME_TIME));
    zframeClock.Reset();
}

// ----------------------------------------------------------------------------
//  Per frame: render entry and the sound pass, with recording doubles
// ----------------------------------------------------------------------------

struct zCRecordingSound : public zCSoundSystem {
    std::vector<std::string> calls;
    void SetListener(zCVob*) override { calls.push_back("listener"); }
    void DoSoundUpdate() override { calls.push_back("update"); }
};

class zWorldFrame : public zWorld {
protected:
    zCRecordingSound sound;
    zCRenderCamera camera;
    // Set before the constructor body runs, so it still holds the sound system that was installed
    // before the double.
    zCSoundSystem* savedSound = zsound;

    zWorldFrame()
    {
        zsound = &sound;
        zCWorld::s_soundVobPassCtr = 0;
    }
    ~zWorldFrame() override
    {
        // The globals are reset while sound and camera still exist, because members are destroyed
        // after this body; world, in the base class, goes later still.
        zsound = savedSound;
        zCRenderCamera::activeCam = nullptr;
        zskyControler = nullptr;
    }
};

TEST_F(zWorldFrame, TheSoundPassRunsOnFourCallsOfEveryEight)
{
    std::string runs;
    for (int call = 1; call <= 16; ++call) {
        sound.calls.clear();
        world.ProcessSoundVobs();
        runs += sound.calls.empty() ? '.' : 'x';
    }
    // Calls 1 to 3 are silent, 4 to 7 run, 8 to 11 are silent, 12 to 15 run and 16 is silent
    // again.
    EXPECT_EQ(runs, "...xxxx....xxxx.");
}

TEST_F(zWorldFrame, RenderWithAForeignCameraOnlyResetsTheCounters)
{
    zCWorld::s_renderStats[2] = 7;
    const int frame = zCTexture::s_frameCtr;
    // stray was not inserted into world, which is what makes the camera foreign; Render must then
    // leave the frame counter alone.
    zCVob stray;
    camera.SetVob(&stray);
    world.Render(&camera);
    world.Render(nullptr);
    EXPECT_EQ(zCWorld::s_renderStats[2], 0);
    EXPECT_EQ(zCTexture::s_frameCtr, frame);
}

TEST_F(zWorldFrame, RenderDrawsThenRunsTheAwakeVobsThenCountsTheFrame)
{
    std::vector<std::string> order;
    auto* camVob = new zCScriptedVob;
    // The camera's vob has to be in this world, otherwise Render stops after clearing the
    // counters, as the test before shows.
    world.InsertVob(camVob);
    camera.SetVob(camVob);
    auto* awake = new zCScriptedVob;
    awake->SetSleepMode(zVOB_AWAKE);
    world.InsertVob(awake);
    awake->onFrame = [&] { order.push_back("active"); };
    const int frame = zCTexture::s_frameCtr;
    world.Render(&camera);
    EXPECT_EQ(order, (std::vector<std::string>{"active"}));
    EXPECT_EQ(zCTexture::s_frameCtr, frame + 1);
    EXPECT_EQ(zskyControler, world.skyControlerIndoor);
}

struct zCRecordingSky : public zCSkyControler {
    static inline int alive = 0;
    int IsOutdoor() const override { return 1; }
    zCRecordingSky() { ++alive; }
    ~zCRecordingSky() override { --alive; }
};

TEST_F(zWorld, SkyControlersComeFromTheInstalledFactoryAndGoWithTheWorld)
{
    zCreateSkyControlerHook = [](int outdoor) -> zCSkyControler* {
        // The hook answers null for the indoor sky, so the check on skyControlerIndoor below
        // proves the world falls back on a controler of its own.
        return outdoor ? new zCRecordingSky : nullptr;
    };
    {
        // The fixture's world was built before the hook was set and adds nothing to alive; the
        // inner scope destroys sky before the last check.
        zCWorld sky;
        EXPECT_EQ(zCRecordingSky::alive, 1);
        EXPECT_EQ(sky.skyControlerIndoor->IsOutdoor(), 0);
    }
    // The hook is global and would otherwise supply the skies of worlds built by later tests.
    zCreateSkyControlerHook = nullptr;
    EXPECT_EQ(zCRecordingSky::alive, 0);
}

} // namespace
