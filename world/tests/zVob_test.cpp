// ============================================================================
//  zVob_test.cpp - vob identity, creation by kind, visuals, boxes, detaching
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"
#include "zVobRigidBody.h"
#include "zVobTree.h"
#include "zVobWaypoint.h"
#include "zWorld.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Tests a vob mostly outside a running movement: its defaults, IDs and names, creation by kind
// code, choice and sharing of visuals, boxes and collision volume, and the way it leaves touch
// lists and the vob tree. Many tests write lists, tree nodes or transforms directly, which lets
// them check one step without a full world. Such hand-made state has to be cleared again where the
// vobs' destructors would act on it.
class zVob : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
};

// A vob that records the events it receives.
struct zCEventLog : public zCVob {
    // The vob pointer serves for comparison only, since the partner may be deleted by the time a
    // test reads the entry.
    std::vector<std::pair<const char*, zCVob*>> events;
    void OnUntouch(zCVob* other) override { events.emplace_back("untouch", other); }
};

// Declares no class record of its own, so it answers with the one of its base class.
struct zCTestAI : public zCAIBase {
    void DoAI(zCVob*, int&) override {}
};

TEST_F(zVob, StartsWithTheDocumentedDefaults)
{
    zCVob vob;
    EXPECT_EQ(vob.vobType, zVOB_TYPE_NORMAL);
    EXPECT_EQ(vob.leafList.GetNumAlloc(), 4);
    EXPECT_EQ(vob.leafList.GetNumInArray(), 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(vob.trafo[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_EQ(vob.trafoOSToWS[r][c], r == c ? 1.0f : 0.0f);
        }
    EXPECT_EQ(vob.bbox3DWS.maxs, zVEC3(0.0f));
    EXPECT_EQ(vob.bbox3DLocal.mins, zVEC3(0.0f));
    EXPECT_EQ(vob.GetName(), "");
    // GetName gives an empty string while no name object exists, so the two checks differ: this
    // one shows that nothing was allocated.
    EXPECT_EQ(vob.vobName, nullptr);
    EXPECT_EQ(vob.visual, nullptr);
    EXPECT_EQ(vob.ai, nullptr);
    EXPECT_EQ(vob.visualAlpha, 1.0f);
    EXPECT_EQ(vob.visibleInLastTest, 1);
    // The flags are joined by a bitwise or, so the result is 0 only if each of them is 0.
    EXPECT_EQ(vob.showVisual | vob.drawBBox3D | vob.visualAlphaEnabled | vob.physicsEnabled | vob.staticVob
              | vob.ignoredByTraceRay | vob.cdStatic | vob.cdDyn, 0);
    EXPECT_EQ(vob.sleepMode, zVOB_SLEEPING);
    EXPECT_EQ(vob.collisionVolume, zVOB_CDVOLUME_NONE);
    EXPECT_EQ(vob.timerDue, 0.0f);
    ASSERT_NE(vob.rigidBody, nullptr);
    EXPECT_EQ(vob.rigidBody->mass, 10.0f);
    ASSERT_NE(vob.eventManager, nullptr);
    EXPECT_EQ(vob.eventManager->GetHostVob(), &vob);
    EXPECT_EQ(vob.GetClassDef()->GetClassName(), "zCVob");
}

TEST_F(zVob, IdsCountUpAndNeverFallBelowASetOne)
{
    std::vector<std::unique_ptr<zCVob>> vobs;
    for (int i = 0; i < 3; ++i) {
        vobs.emplace_back(new zCVob);
        EXPECT_EQ(vobs.back()->GetID(), i);
    }
    // Raising an ID moves the counter to the one after it, 501, so that later vobs can't receive
    // an ID already loaded from elsewhere.
    vobs[0]->SetID(500);
    EXPECT_EQ(zCVob::GetNextFreeVobID(), 501);
    vobs.emplace_back(new zCVob);
    EXPECT_EQ(vobs.back()->GetID(), 501);
    // 3 lies below the counter, which therefore stays at 502, one past the vob just created.
    vobs[1]->SetID(3);
    EXPECT_EQ(vobs[1]->GetID(), 3);
    EXPECT_EQ(zCVob::GetNextFreeVobID(), 502);
    vobs[2]->SetID(502);                                        // equal to the counter raises it too
    EXPECT_EQ(zCVob::GetNextFreeVobID(), 503);
    vobs[2]->SetID(INT_MAX);                                    // a file's largest ID: the counter wraps
    EXPECT_EQ(zCVob::GetNextFreeVobID(), INT_MIN);
    // The counter is static, so it's reset after the wrap; the next vob starts at 0 again.
    zCVob::ResetNextFreeVobID();
    EXPECT_EQ(zCVob::GetNextFreeVobID(), 0);
    EXPECT_EQ(zCVob().GetID(), 0);
}

TEST_F(zVob, NamesAreOwnedAndAnEmptyNameRemovesThem)
{
    zCVob vob;
    vob.SetName("LEVER_01");
    ASSERT_NE(vob.vobName, nullptr);
    EXPECT_EQ(vob.GetName(), "LEVER_01");
    // An empty name deletes the string instead of storing an empty one, which returns the vob to
    // its unnamed state.
    vob.SetName("");
    EXPECT_EQ(vob.vobName, nullptr);
    EXPECT_EQ(vob.GetName(), "");
}

// ---------------------------------------------------------------------------
//  Creation by kind code
// ---------------------------------------------------------------------------

zCVob* gHookVob = nullptr;
int gHookCalls = 0;
// Counts the call and hands back gHookVob through the reference. A null gHookVob stands for a game
// that declines the kind.
void TestCreateHook(int /*type*/, zCVob*& vob)
{
    ++gHookCalls;
    vob = gHookVob;
}

TEST_F(zVob, CreateVobOfTypeAsksTheGameHookAndFallsBackToAPlainVob)
{
    zCTestVisualLoaders loaders;
    // Starts at a value that's neither 0 nor 1, so the check shows that CreateVobOfType writes the
    // flag itself.
    int flag = -1;
    std::unique_ptr<zCVob> plain(zCVob::CreateVobOfType(5, flag));
    EXPECT_EQ(plain->GetClassDef(), zCVob::classDef);
    EXPECT_EQ(plain->vobType, 5);
    EXPECT_EQ(flag, 0);

    gHookCalls = 0;
    gHookVob = nullptr;
    zCVob::createVobHook = &TestCreateHook;
    // The hook is called but leaves vob null, so a plain vob is made; the flag stays 0 and the
    // requested code is still stored.
    std::unique_ptr<zCVob> declined(zCVob::CreateVobOfType(129, flag));
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(declined->vobType, 129);

    // Ownership passes through the hook to the caller: delivered deletes this vob, while gHookVob
    // merely keeps the address.
    gHookVob = new zCVobSpot;
    std::unique_ptr<zCVob> delivered(zCVob::CreateVobOfType(130, flag));
    EXPECT_EQ(delivered.get(), gHookVob);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(delivered->vobType, 130);                         // the requested code, also for hook vobs

    // gHookCalls stays at 2 from here on, because the world's own kinds are built without asking
    // the hook.
    std::unique_ptr<zCVob> waypoint(zCVob::CreateVobOfType(zVOB_TYPE_WAYPOINT, flag));
    EXPECT_EQ(gHookCalls, 2);                                   // waypoints never go to the hook
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(waypoint->GetClassDef(), zCVobWaypoint::classDef);
    EXPECT_EQ(waypoint->vobType, zVOB_TYPE_WAYPOINT);
    ASSERT_NE(waypoint->visual, nullptr);
    EXPECT_EQ(waypoint->visual->GetVisualName(), "WAYPOINT.3DS");
    EXPECT_EQ(loaders.meshRequests, std::vector<std::string>{ "WAYPOINT.3DS" });

    for (int worldKind : { zVOB_TYPE_LIGHT, zVOB_TYPE_SOUND, zVOB_TYPE_LEVEL_COMPO }) {
        std::unique_ptr<zCVob> vob(zCVob::CreateVobOfType(worldKind, flag));
        EXPECT_EQ(vob->vobType, worldKind);
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(gHookCalls, 2);
}

// ---------------------------------------------------------------------------
//  Visuals by name
// ---------------------------------------------------------------------------

TEST_F(zVob, VisualNamesChooseTheirLoaderByTheFirstKnownExtension)
{
    // The name is raised to upper case before the loader sees it, hence CHAIR.3DS. A model answers
    // with its own visual name instead of the file's.
    struct Case { const char* name; int kind; const char* visualName; };
    const Case cases[] = {
        { "chair.3ds",     zVISUAL_KIND_MESH,       "CHAIR.3DS" },
        { "TREE.3DS.BAK",  zVISUAL_KIND_MESH,       "TREE.3DS.BAK" },       // anywhere in the name
        { "level.bsp",     zVISUAL_KIND_MESH,       "LEVEL.BSP" },
        { "hero.mds",      zVISUAL_KIND_MODEL,      "MODEL" },
        { "fire.tga",      zVISUAL_KIND_DECAL,      "FIRE.TGA" },           // the decal shows that texture
        { "smoke.pfx",     zVISUAL_KIND_PARTICLEFX, "SMOKE.PFX" },
        { "a.tga.3ds",     zVISUAL_KIND_MESH,       "A.TGA.3DS" },          // meshes are asked first
    };
    zCTestVisualLoaders loaders;
    for (const Case& c : cases) {
        // The vob lives for one pass only, so its visual is released at the end of the pass; the
        // count of living visuals after the loop depends on that.
        zCVob vob;
        vob.SetVisual(zTEXT(c.name));
        ASSERT_NE(vob.visual, nullptr) << c.name;
        EXPECT_EQ(vob.visual->visualKind, c.kind) << c.name;
        EXPECT_EQ(vob.visual->GetVisualName(), c.visualName) << c.name;
        EXPECT_EQ(vob.showVisual, 1) << c.name;
        EXPECT_EQ(static_cast<zCTestVisual*>(vob.visual)->owner, &vob) << c.name;
    }
    EXPECT_EQ(zCTestVisual::alive, 0);
}

// A vob already showing the mesh "chair.3ds".
class zVobWithChair : public zVob {
protected:
    // Loads the chair before every test, which leaves one entry in loaders.meshRequests; a test
    // that counts requests has to include it.
    void SetUp() override
    {
        vob.SetVisual(zTEXT("chair.3ds"));
        chair = vob.visual;
        ASSERT_NE(chair, nullptr);
    }
    // Declared before vob and therefore destroyed after it, so the loaders are still there when
    // the vob lets go of its visual.
    zCTestVisualLoaders loaders;
    zCVob       vob;
    zCVisual*   chair = nullptr;
};

TEST_F(zVobWithChair, AModelWithoutPrototypeKeepsTheCurrentVisual)
{
    // The prototype is looked up before the old visual is released. If the order were reversed, a
    // missing model would leave the vob with nothing to show.
    loaders.prototypeFound = false;
    vob.SetVisual(zTEXT("orc.MDS"));
    EXPECT_EQ(loaders.prototypeRequests, std::vector<std::string>{ "ORC.MDS" });
    EXPECT_EQ(vob.visual, chair);
    EXPECT_EQ(vob.showVisual, 1);
}

TEST_F(zVobWithChair, AnUnknownVisualTypeIsFatalAndLeavesNoVisual)
{
    {
        // While this object lives, a fatal report throws zTFatalReport instead of ending the
        // program, and its text can be read afterwards.
        zCFatalCapture fatal;
        EXPECT_THROW(vob.SetVisual(zTEXT("foo.xyz")), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("D: zCVob(zCVob::SetVisual): unkown visual-type (FOO.XYZ)"),
                  std::string::npos);
    }

    // With reporting switched off the report returns, and the visual goes.
    const int minLevel = zLOG::minLevel;
    zLOG::minLevel = 5;
    vob.SetVisual(zTEXT("FOO.XYZ"));
    // The level is static, so it's put back at once; otherwise the tests that follow would run
    // with reporting switched off.
    zLOG::minLevel = minLevel;
    EXPECT_EQ(vob.visual, nullptr);
    EXPECT_EQ(vob.showVisual, 0);
    EXPECT_EQ(zCTestVisual::alive, 0);
}

TEST_F(zVobWithChair, EmptyNamesAndIgnoredVisualsChangeNothing)
{
    vob.SetVisual(zTEXT(""));
    EXPECT_EQ(vob.visual, chair);

    // A static switch for every vob, so it's set back before the checks. While it's on, even a
    // null visual is ignored and the chair stays.
    zCVob::ignoreVisuals = 1;
    vob.SetVisual(zTEXT("table.3ds"));
    vob.SetVisual(static_cast<zCVisual*>(nullptr));
    zCVob::ignoreVisuals = 0;
    EXPECT_EQ(vob.visual, chair);
    // The one request is the chair from SetUp: the table was turned away before any loader was
    // asked.
    EXPECT_EQ(loaders.meshRequests.size(), 1u);
}

TEST_F(zVobWithChair, SettingNoVisualClearsItAndItsShowFlagOnly)
{
    const zAABB3D box = vob.bbox3DWS;
    vob.SetVisual(static_cast<zCVisual*>(nullptr));
    EXPECT_EQ(vob.visual, nullptr);
    EXPECT_EQ(vob.showVisual, 0);
    EXPECT_EQ(vob.bbox3DWS.maxs, box.maxs);
    // Clearing the visual leaves box and collision volume as the chair set them. Code that needs
    // them to match calls the update itself.
    EXPECT_EQ(vob.collisionVolume, zVOB_CDVOLUME_SMALL_MESH);  // recomputed only with a new visual
    EXPECT_EQ(zCTestVisual::alive, 0);
}

TEST_F(zVob, ASharedMeshHoldsOneReferencePerVobAndGoesWithTheLast)
{
    zCTestVisualLoaders loaders;
    auto a = std::make_unique<zCVob>();
    auto b = std::make_unique<zCVob>();
    a->SetVisual(zTEXT("chair.3ds"));
    // Written in another case, the name still finds the mesh already loaded, so both vobs hold the
    // same object and its count is 2.
    b->SetVisual(zTEXT("CHAIR.3DS"));
    ASSERT_EQ(a->visual, b->visual);
    EXPECT_EQ(a->visual->GetRefCtr(), 2);

    a->SetVisual(zTEXT("chair.3ds"));                           // the same mesh again: still one reference
    EXPECT_EQ(b->visual->GetRefCtr(), 2);
    // Setting the visual a vob already holds must not drop the old reference before taking the new
    // one; with a single owner that would delete the mesh in between.
    a->SetVisual(a->visual);
    EXPECT_EQ(b->visual->GetRefCtr(), 2);

    a.reset();
    EXPECT_EQ(b->visual->GetRefCtr(), 1);
    b.reset();
    EXPECT_EQ(zCTestVisual::alive, 0);
}

// ---------------------------------------------------------------------------
//  Collision volume and boxes
// ---------------------------------------------------------------------------

TEST_F(zVob, CollisionVolumeFollowsTheVisualKindAndMeshSize)
{
    // The size limit for meshes is the box's volume: 100 * 100 * 20 = 200000 is already large, 100
    // * 100 * 19.9 = 199000 is still small. The other kinds don't look at the size.
    struct Case { int kind; zAABB3D box; int volume; };
    const Case cases[] = {
        { zVISUAL_KIND_MESH,       zMakeBox(100.0f, 100.0f, 20.0f), zVOB_CDVOLUME_LARGE_MESH },  // exactly 200000
        { zVISUAL_KIND_MESH,       zMakeBox(100.0f, 100.0f, 19.9f), zVOB_CDVOLUME_SMALL_MESH },
        { zVISUAL_KIND_MODEL,      zMakeBox(100.0f, 100.0f, 100.0f), zVOB_CDVOLUME_MODEL },
        { zVISUAL_KIND_DECAL,      zMakeBox(100.0f, 100.0f, 100.0f), zVOB_CDVOLUME_NONE },
        { zVISUAL_KIND_PARTICLEFX, zMakeBox(1.0f, 1.0f, 1.0f),       zVOB_CDVOLUME_NONE },
        { zVISUAL_KIND_MORPHMESH,  zMakeBox(1.0f, 1.0f, 1.0f),       zVOB_CDVOLUME_NONE },
    };
    for (const Case& c : cases) {
        zCVob vob;
        vob.SetVisual(new zCTestVisual(c.kind, c.box));
        EXPECT_EQ(vob.collisionVolume, c.volume) << c.kind << " " << c.box.maxs.z;
    }
    zCVob none;
    // Any value other than none would do; it shows that the update overwrites the volume when
    // there is no visual.
    none.collisionVolume = 3;
    none.UpdateCollisionVolume();
    EXPECT_EQ(none.collisionVolume, zVOB_CDVOLUME_NONE);
}

TEST_F(zVob, BoxesComeFromTheVisualInObjectOrWorldSpace)
{
    zCVob vob;
    // Written into the world transform directly, without a movement, so SetVisual has to read the
    // place from there when it builds the boxes.
    vob.trafoOSToWS.SetTranslation(zVEC3(100.0f, 0.0f, -50.0f));

    zCTestVisual* mesh = new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(10.0f, 20.0f, 30.0f));
    vob.SetVisual(mesh);
    EXPECT_EQ(vob.bbox3DLocal.maxs, zVEC3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(vob.bbox3DWS.mins, zVEC3(100.0f, 0.0f, -50.0f));
    EXPECT_EQ(vob.bbox3DWS.maxs, zVEC3(110.0f, 20.0f, -20.0f));

    zCTestVisual* fx = new zCTestVisual(zVISUAL_KIND_PARTICLEFX, zMakeBox(10.0f, 20.0f, 30.0f));
    // The visual now states its box in world space. The world box is taken as it is and the local
    // one is found by going back through the transform: 10 - 100 = -90 in x and 30 + 50 = 80 in z.
    fx->localBox = false;
    vob.SetVisual(fx);
    EXPECT_EQ(vob.bbox3DWS.maxs, zVEC3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(vob.bbox3DLocal.mins, zVEC3(-100.0f, 0.0f, 50.0f));
    EXPECT_EQ(vob.bbox3DLocal.maxs, zVEC3(-90.0f, 20.0f, 80.0f));

    vob.SetVisual(static_cast<zCVisual*>(nullptr));
    // A value that no visual supplied, so a change made by the update would be noticed.
    vob.bbox3DWS.maxs = zVEC3(7.0f);
    vob.UpdateBBoxFromVisual();                                 // nothing without a visual
    EXPECT_EQ(vob.bbox3DWS.maxs, zVEC3(7.0f));
}

// ---------------------------------------------------------------------------
//  Physics switch, positions, description
// ---------------------------------------------------------------------------

TEST_F(zVob, EnablePhysicsStopsTheBodyAndLeavesStaticVobsAlone)
{
    // The body is stopped when physics goes on and again when it goes off, so a speed left from
    // earlier can't carry over into the next run.
    zCVob vob;
    vob.rigidBody->SetVelocity(zVEC3(1.0f, 2.0f, 3.0f));
    vob.EnablePhysics(true);
    EXPECT_EQ(vob.physicsEnabled, 1);
    EXPECT_EQ(vob.rigidBody->velocity, zVEC3(0.0f));
    vob.rigidBody->SetVelocity(zVEC3(1.0f, 2.0f, 3.0f));
    vob.EnablePhysics(false);
    EXPECT_EQ(vob.physicsEnabled, 0);
    EXPECT_EQ(vob.rigidBody->momentum, zVEC3(0.0f));

    zCVob scenery;
    scenery.staticVob = 1;
    scenery.rigidBody->SetVelocity(zVEC3(1.0f, 2.0f, 3.0f));
    scenery.EnablePhysics(true);
    EXPECT_EQ(scenery.physicsEnabled, 0);
    // For a static vob the call returns before touching the body, so even the velocity stays.
    EXPECT_EQ(scenery.rigidBody->velocity, zVEC3(1.0f, 2.0f, 3.0f));
}

TEST_F(zVob, WorldVectorsAreColumnsOfTheWorldTransform)
{
    zCVob vob;
    // The vectors are read from trafoOSToWS and not from the local trafo, which still is the
    // identity here.
    vob.trafoOSToWS = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 90.0f);
    vob.trafoOSToWS.SetTranslation(zVEC3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vob.GetWorldPosition(), zVEC3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vob.GetWorldAtVector(), vob.trafoOSToWS.GetZAxis());
    EXPECT_EQ(vob.GetWorldRightVector(), vob.trafoOSToWS.GetXAxis());
    float x, y, z;
    vob.GetWorldPositionXYZ(x, y, z);
    EXPECT_EQ(zVEC3(x, y, z), zVEC3(1.0f, 2.0f, 3.0f));
}

TEST_F(zVob, DebugDescriptionNamesClassIdNameVisualAiAndLeafs)
{
    zCVobSpot spot;
    // Parts that are missing, such as name, visual and AI, are left out entirely; the leaf count
    // is printed even when it's 0.
    EXPECT_EQ(spot.GetDebugDescription(), "zCVobSpot, id: 0, leafs: 0");

    zCVob vob;
    vob.SetName("DOOR");
    vob.SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(1.0f, 1.0f, 1.0f)));
    vob.ai = new zCTestAI;                                      // answers with zCAIBase's record
    // Only the number of entries reaches the text, so null leafs are enough.
    vob.leafList.Append(nullptr);
    vob.leafList.Append(nullptr);
    EXPECT_EQ(vob.GetDebugDescription(), "zCVob, id: 1, name: DOOR, visual: zCVisual, AI: zCAIBase, leafs: 2");
    vob.leafList.numInArray = 0;
}

// ---------------------------------------------------------------------------
//  Leaving a world: touch partners and the vob tree
// ---------------------------------------------------------------------------

void Touch(zCVob& a, zCVob& b)
{
    // A touch is stored on both sides. The lists are filled directly, so no touch event is sent to
    // either vob.
    a.touchVobList.Append(&b);
    b.touchVobList.Append(&a);
}

TEST_F(zVob, DeletingAVobUntouchesItsPartnersAndLeavesTheirLists)
{
    zCEventLog left, right, bystander;
    zCVob* gone = new zCVob;
    // The order of these calls matters: gone is the last entry in left's list but the first in
    // right's, so removal is tried at both ends.
    Touch(left, bystander);
    Touch(left, *gone);
    Touch(*gone, right);
    Touch(right, bystander);

    delete gone;
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_STREQ(left.events[0].first, "untouch");
    // The address is compared but not followed, as gone is already deleted.
    EXPECT_EQ(left.events[0].second, gone);
    ASSERT_EQ(right.events.size(), 1u);
    EXPECT_EQ(right.events[0].second, gone);
    EXPECT_TRUE(bystander.events.empty());

    // The last entry took the freed place.
    ASSERT_EQ(left.touchVobList.GetNumInArray(), 1);
    EXPECT_EQ(left.touchVobList[0], &bystander);
    ASSERT_EQ(right.touchVobList.GetNumInArray(), 1);
    EXPECT_EQ(right.touchVobList[0], &bystander);
    EXPECT_EQ(bystander.touchVobList.GetNumInArray(), 2);
    // The lists are emptied by hand, so that the vobs leaving scope don't untouch one another.
    left.touchVobList.numInArray = right.touchVobList.numInArray = bystander.touchVobList.numInArray = 0;
}

TEST_F(zVob, DetachingMovesTheChildrenUpAtTheSamePlacement)
{
    zCVobTreeNode root;
    zCVob parent, vob, first, second;
    parent.vobTreeNode = root.AddChild(&parent);
    vob.vobTreeNode    = parent.vobTreeNode->AddChild(&vob);
    first.vobTreeNode  = vob.vobTreeNode->AddChild(&first);
    second.vobTreeNode = vob.vobTreeNode->AddChild(&second);
    zCVob sibling;
    sibling.vobTreeNode = parent.vobTreeNode->AddChild(&sibling);

    vob.trafo = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 90.0f);
    vob.trafo.SetTranslation(zVEC3(10.0f, 0.0f, 0.0f));
    first.trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, 5.0f));
    second.trafo = zMAT4::MakeTranslation(zVEC3(1.0f, 2.0f, 3.0f));
    // The parent's own transform is the identity, so the product is both the child's world
    // placement and its expected local one once it hangs directly under parent.
    const zMAT4 firstWorld  = vob.trafo * first.trafo;
    const zMAT4 secondWorld = vob.trafo * second.trafo;
    vob.sleepMode = zVOB_AWAKE;
    vob.leafList.Append(nullptr);

    vob.DetachFromWorld();
    EXPECT_EQ(vob.vobTreeNode, nullptr);
    EXPECT_EQ(vob.sleepMode, zVOB_SLEEPING);
    EXPECT_EQ(vob.leafList.GetNumInArray(), 0);

    // Each child went to the front of the parent's children, in turn.
    std::vector<zCVob*> children;
    for (zCVobTreeNode* n = parent.vobTreeNode->GetFirstChild(); n; n = n->GetNextChild()) {
        EXPECT_EQ(n->GetParent(), parent.vobTreeNode);
        children.push_back(n->GetVob());
    }
    // Moving each child to the front gives this order when second goes first and first follows;
    // sibling, which was there before, ends up last.
    EXPECT_EQ(children, (std::vector<zCVob*>{ &first, &second, &sibling }));
    EXPECT_EQ(first.vobTreeNode->GetFirstChild(), nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(first.trafo[r][c], firstWorld[r][c]);
            EXPECT_EQ(second.trafo[r][c], secondWorld[r][c]);
        }
    // Root, parent, sibling, first and second remain; the node of the detached vob is gone.
    EXPECT_EQ(root.CountNodes(), 5);
}

TEST_F(zVob, ChildrenOfATopVobBecomeTopsOfTheirOwn)
{
    zCVob top, child;
    // A node without a parent, as for a vob standing at the top of a tree by itself.
    top.vobTreeNode = new zCVobTreeNode(&top);
    child.vobTreeNode = top.vobTreeNode->AddChild(&child);
    top.DetachFromWorld();
    EXPECT_EQ(top.vobTreeNode, nullptr);
    ASSERT_NE(child.vobTreeNode, nullptr);
    EXPECT_EQ(child.vobTreeNode->GetParent(), nullptr);
    // With no parent left to own the node, the test frees it. The pointer is cleared as well, so
    // the child's destructor doesn't reach a deleted node.
    delete child.vobTreeNode;
    child.vobTreeNode = nullptr;
}

TEST_F(zVob, DetachingASubtreeTakesEveryVobOutAndKeepsTheTree)
{
    zCWorld world;                                              // outlives the vobs
    zCVobTreeNode root;
    zCVob top, a, b, deep, outside;
    top.vobTreeNode  = root.AddChild(&top);
    a.vobTreeNode    = top.vobTreeNode->AddChild(&a);
    b.vobTreeNode    = top.vobTreeNode->AddChild(&b);
    deep.vobTreeNode = a.vobTreeNode->AddChild(&deep);
    // Stands beside top and not under it, which shows that the walk over the subtree doesn't run
    // on into its siblings.
    outside.vobTreeNode = root.AddChild(&outside);
    for (zCVob* v : { &top, &a, &b, &deep, &outside }) {
        v->sleepMode = zVOB_AWAKE;
        v->homeWorld = &world;
    }

    top.DetachSubtreeFromWorld();
    for (zCVob* v : { &top, &a, &b, &deep }) {
        EXPECT_EQ(v->sleepMode, zVOB_SLEEPING);
        EXPECT_EQ(v->homeWorld, nullptr);
        EXPECT_EQ(v->leafList.GetNumInArray(), 0);
    }
    EXPECT_EQ(outside.homeWorld, &world);
    EXPECT_EQ(outside.sleepMode, zVOB_AWAKE);
    // Root and five vobs: unlike DetachFromWorld, the subtree form takes the vobs out of the world
    // but leaves nodes and parent links in place.
    EXPECT_EQ(root.CountNodes(), 6);
    EXPECT_EQ(deep.vobTreeNode->GetParent(), a.vobTreeNode);

    // outside was never detached and still names the world, so the pointer set by hand above is
    // taken back by hand.
    outside.homeWorld = nullptr;
    a.DetachSubtreeFromWorld(deep.vobTreeNode);                 // a given node, not the vob's own
    EXPECT_EQ(deep.homeWorld, nullptr);
}

} // namespace
