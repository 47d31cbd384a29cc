// ============================================================================
//  zWorld_Trace_test.cpp - ray tests in a compiled one-room world
//
//  The room spans x and z 1..99 and y 0..50 (walls facing inwards). The ray
//  runs from (10, 25, 50) along +x and meets the wall at x 99; vobs stand in
//  its way at x 40..60.
// ============================================================================
#include "zWorld.h"
#include "zWorld_RayCount.h"

#include "zBspTestKit.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zVob.h"
#include "z3d.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

const zVEC3 kStart(10.0f, 25.0f, 50.0f);
// The ray ends at x 210, well past the wall at x 99, so it meets the wall 89 units from its start.
// A box at x0 40 lies 30 units away and is the nearer of the two.
const zVEC3 kRay(200.0f, 0.0f, 0.0f);
const int kWalls = zTRACERAY_POLY_TEST;                        // an indoor tree sees polygons only when asked

// Each test gets a fresh fixture, so vobs, flags and tree changes made in one test do not reach
// the next. The counters, clock and log of the thread live outside it and do carry over.
class zWorldTrace : public ::testing::Test {
protected:
    // Declared before the world, so it is constructed first and destroyed last; the world lives
    // wholly within its lifetime.
    zCWorldTestClasses classes;
    zCWorld world;

    zWorldTrace()
    {
        zBspGridTree room(world.bspTree, zBSP_MODE_INDOOR, 1);
        // The tree is built by hand here and CompileWorld is not called, so the mark is set
        // directly.
        world.compiled = 1;
    }

    // A vob with a box visual of the given kind at x0..x0+20, around the ray.
    zCVob* BoxVob(int kind, float x0 = 40.0f)
    {
        // The visual's box has its corner at the vob's origin. With x0 40 it covers x 40..60, y
        // 15..35 and z 40..60, and the ray at y 25, z 50 runs through its middle. The place is set
        // before InsertVob, which files the vob in the tree.
        zCVob* vob = new zCVob;
        vob->SetVisual(new zCTestVisual(kind, zMakeBox(20.0f, 20.0f, 20.0f)));
        vob->trafo = zMAT4::MakeTranslation(zVEC3(x0, 15.0f, 40.0f));
        world.InsertVob(vob);
        return vob;
    }

    // This refers to the world's one report, which the next ray test overwrites, so read it before
    // asking another ray.
    const zTTraceRayReport& report() const { return world.rayReport; }
};

TEST_F(zWorldTrace, TheWallComesFirstTheVobNearest)
{
    zCVob* vob = BoxVob(zVISUAL_KIND_DECAL);
    // Rays find vobs through the leaves. Were the vob in none, the first check below would pass
    // without showing that the wall comes before it.
    ASSERT_GT(vob->leafList.GetNumInArray(), 0);

    // The any form is content with a hit and does not look for the closest: the wall at 89 units
    // answers although the box stands at 30.
    ASSERT_EQ(world.RayTestAny(kStart, kRay, nullptr, kWalls), 1);
    EXPECT_EQ(report().foundVob, nullptr);
    EXPECT_NE(report().foundPoly, nullptr);
    EXPECT_NEAR(report().foundIntersection.x, 99.0f, 1e-3f);

    ASSERT_EQ(world.RayTestNearest(kStart, kRay, nullptr, kWalls), 1);
    EXPECT_EQ(report().foundVob, vob);
    EXPECT_EQ(report().foundPoly, nullptr);                       // a box hit
    EXPECT_NEAR(report().foundIntersection.x, 40.0f, 1e-3f);

    // With this flag vobs are left out even from the nearest search, so the wall behind the box
    // answers.
    ASSERT_EQ(world.RayTestNearest(kStart, kRay, nullptr, kWalls | zTRACERAY_STAT_ONLY), 1);
    EXPECT_EQ(report().foundVob, nullptr);
}

TEST_F(zWorldTrace, EveryRayTestCountsOnceOnItsThread)
{
    zCVob* vob = BoxVob(zVISUAL_KIND_DECAL);
    const zCArray<zCVob*> ignore;
    // The counter runs on for the whole thread, so only the difference from here tells anything
    // about this test.
    const uint64_t before = zGetRayTestsOfThread();
    world.RayTestAny(kStart, kRay, nullptr, kWalls);
    world.RayTestNearest(kStart, kRay, vob, kWalls);
    world.RayTestAnyIgnoreList(kStart, kRay, &ignore, zTRACERAY_STAT_ONLY);
    world.RayTestNearestIgnoreList(kStart, zVEC3(5.0f, 0.0f, 0.0f), nullptr, kWalls);   // meets nothing
    // Four calls give four counts, whether they ignore a vob, take a list, leave vobs out or miss:
    // the last ray ends at x 15, short of the box at x 40.
    EXPECT_EQ(zGetRayTestsOfThread() - before, 4u);
}

TEST_F(zWorldTrace, TheRayClockSumsOnlyWhileItIsOnAndLeavesOutLongRays)
{
    BoxVob(zVISUAL_KIND_DECAL);
    // Both sums belong to the thread and may already hold earlier rays, so the checks compare
    // against these starting values.
    const uint64_t offTicks = zGetRayTicksOfThread(), offTimed = zGetTimedRaysOfThread();
    world.RayTestNearest(kStart, kRay, nullptr, kWalls);
    EXPECT_EQ(zGetRayTicksOfThread(), offTicks);
    EXPECT_EQ(zGetTimedRaysOfThread(), offTimed);

    const uint64_t rays = zGetRayTestsOfThread();
    // The argument is the longest time in ticks a ray may take and still be summed. The largest
    // value lets both rays below in, and 0 switches the clock off.
    zSetRayClockOfThread(UINT64_MAX);
    world.RayTestAny(kStart, kRay, nullptr, kWalls);
    const uint64_t afterAny = zGetRayTicksOfThread();
    world.RayTestNearest(kStart, kRay, nullptr, kWalls);
    const uint64_t afterNearest = zGetRayTicksOfThread();
    EXPECT_GT(afterAny, offTicks);
    EXPECT_GT(afterNearest, afterAny);
    EXPECT_EQ(zGetTimedRaysOfThread() - offTimed, 2u);

    zSetRayClockOfThread(1);                                      // every ray takes longer than a tick
    world.RayTestAny(kStart, kRay, nullptr, kWalls);
    // The ray over the limit adds neither its ticks nor itself to the timed rays, so both sums
    // stay where the two rays before left them.
    EXPECT_EQ(zGetRayTicksOfThread(), afterNearest);
    EXPECT_EQ(zGetTimedRaysOfThread() - offTimed, 2u);

    // This also leaves the clock off for later tests on this thread; the checks above are EXPECTs,
    // so a failure there still gets here.
    zSetRayClockOfThread(0);
    world.RayTestAny(kStart, kRay, nullptr, kWalls);
    EXPECT_EQ(zGetRayTicksOfThread(), afterNearest);
    EXPECT_EQ(zGetRayTestsOfThread() - rays, 4u);                 // counted, clock or not
}

TEST_F(zWorldTrace, TheRayLogNotesEachRayTestAsAskedInOrderAndNothingWhenOff)
{
    zCVob* a = BoxVob(zVISUAL_KIND_DECAL);
    zCVob* b = BoxVob(zVISUAL_KIND_DECAL, 60.0f);
    zCArray<zCVob*> ignore;
    // The list is filled as b, a, against the order of insertion, so the log has to keep the
    // caller's order to match.
    ignore.Append(b);
    ignore.Append(a);
    const zVEC3 shortRay(5.0f, 0.0f, 0.0f);
    std::vector<zTRayAsked> log;
    // The thread holds a pointer to this local vector, so it must be taken back before the vector
    // goes out of scope.
    zSetRayLogOfThread(&log);
    world.RayTestAny(kStart, kRay, a, kWalls);
    world.RayTestNearest(kStart, shortRay, b, zTRACERAY_STAT_ONLY);
    // Start and ray are given different values from call to call, so a log that mixed up the two
    // would not match.
    world.RayTestAnyIgnoreList(shortRay, kRay, &ignore, zTRACERAY_IGNORE_MODELS);
    world.RayTestNearestIgnoreList(kRay, kStart, nullptr, 0);
    world.RayTestNearest(kStart, kRay, nullptr, kWalls);          // no vob: the list form without a list
    // The two rays after this must leave no entry: seven are asked in all, five are logged.
    zSetRayLogOfThread(nullptr);
    world.RayTestAny(kStart, kRay, a, kWalls);
    world.RayTestNearestIgnoreList(kStart, kRay, &ignore, kWalls);

    // The single ignored vob and the list exclude each other here. A list form called with a null
    // list has listGiven false, which an empty list alone could not tell.
    struct zTCase { zTRayAsked::zTTest test; zVEC3 start, ray; int flags; zCVob* vob; bool listGiven;
                    std::vector<zCVob*> list; };
    const zTCase cases[] = {
        { zTRayAsked::zRAY_ANY, kStart, kRay, kWalls, a, false, {} },
        { zTRayAsked::zRAY_NEAREST, kStart, shortRay, zTRACERAY_STAT_ONLY, b, false, {} },
        { zTRayAsked::zRAY_ANY_LIST, shortRay, kRay, zTRACERAY_IGNORE_MODELS, nullptr, true, { b, a } },
        { zTRayAsked::zRAY_NEAREST_LIST, kRay, kStart, 0, nullptr, false, {} },
        { zTRayAsked::zRAY_NEAREST_LIST, kStart, kRay, kWalls, nullptr, false, {} },
    };
    // This has to stop the test on a mismatch, as the loop runs to log.size() and would read past
    // the end of cases if the log were longer.
    ASSERT_EQ(log.size(), std::size(cases));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        const zTRayAsked& asked = log[i];
        const zTCase& c = cases[i];
        EXPECT_EQ(asked.test, c.test);
        EXPECT_EQ(asked.start, c.start);
        EXPECT_EQ(asked.ray, c.ray);
        EXPECT_EQ(asked.flags, c.flags);
        EXPECT_EQ(asked.ignoreVob, c.vob);
        EXPECT_EQ(asked.listGiven, c.listGiven);
        EXPECT_EQ(asked.ignoreList, c.list);
    }
}

TEST_F(zWorldTrace, ARayThatMeetsNothingLeavesNoVobAndNoPolygon)
{
    BoxVob(zVISUAL_KIND_DECAL);
    const zVEC3 shortRay(5.0f, 0.0f, 0.0f);
    // The ray ends at x 15, before the box. Both pointers must be null after a miss, so that no
    // caller takes up an old hit.
    EXPECT_EQ(world.RayTestAny(kStart, shortRay, nullptr, zTRACERAY_STAT_ONLY), 0);
    EXPECT_EQ(report().foundVob, nullptr);
    EXPECT_EQ(report().foundPoly, nullptr);
}

TEST_F(zWorldTrace, HiddenLightAndIgnoredVobsAreNeverHit)
{
    struct zTCase { const char* what; zTVobType type; int show; bool ignore; };
    const zTCase cases[] = {
        {"hidden", zVOB_TYPE_NORMAL, 0, false},
        {"light", zVOB_TYPE_LIGHT, 1, false},
        {"ignored", zVOB_TYPE_NORMAL, 1, true},
    };
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.what);
        zCVob* vob = BoxVob(zVISUAL_KIND_DECAL);
        // The fields are changed after the vob is in the tree, so the ray test must go by their
        // state at the time of the ray.
        vob->vobType = c.type;
        vob->showVisual = c.show;
        zCArray<zCVob*> ignore;
        ignore.Append(vob);
        // The return value is still 1 because the wall is hit. The box stands before it, so a null
        // foundVob means the vob was passed over and not merely farther away.
        EXPECT_EQ(world.RayTestNearestIgnoreList(kStart, kRay, c.ignore ? &ignore : nullptr, kWalls), 1);
        EXPECT_EQ(report().foundVob, nullptr);
        EXPECT_EQ(world.RayTestNearest(kStart, kRay, c.ignore ? vob : nullptr, kWalls), 1);
        EXPECT_EQ(report().foundVob, nullptr);
        // Deleting the vob also takes it out of the tree, so the next case meets only its own box.
        delete vob;
    }
}

// The leaf's marks of the vobs no ray can hit are those of the vobs its
// list holds, and each vob's mark says whether it has a visual.
void ExpectRayInertMarksFollowTheList(const zCBspTreeLeaf& leaf)
{
    const zCArray<zCBspVob*>& vobs = leaf.leafVobList;
    // The marks hold for a list of this length; a differing count would mean they were made before
    // the list last changed.
    ASSERT_EQ(leaf.rayInertFor, vobs.GetNumInArray());
    for (int i = 0; i < vobs.GetNumInArray(); ++i) {
        SCOPED_TRACE(i);
        // Bit i belongs to slot i of the leaf's list and is set when that vob has no visual. With
        // bare vobs in slots 1 to 4 and a box in slot 0 the marks would be binary 11110.
        EXPECT_EQ(((leaf.GetRayInertSlots() >> i) & 1u) != 0, vobs[i]->owner->visual == nullptr);
    }
}

TEST_F(zWorldTrace, VobsWithoutAVisualArePassedOverUntilTheyGetOne)
{
    // The room is a single leaf, so each vob of this test is in its list. The reference shows the
    // list as it stands at each check.
    const zCBspTreeLeaf& leaf = world.bspTree.leafList[0];
    zCVob* far = BoxVob(zVISUAL_KIND_DECAL, 70.0f);
    std::vector<zCVob*> bare;
    for (int i = 0; i < 4; ++i) {                                 // before the box, their boxes points
        zCVob* vob = new zCVob;
        vob->trafo = zMAT4::MakeTranslation(zVEC3(30.0f + float(i), 15.0f, 40.0f));
        world.InsertVob(vob);
        bare.push_back(vob);
    }
    ExpectRayInertMarksFollowTheList(leaf);
    ASSERT_EQ(world.RayTestNearest(kStart, kRay, nullptr, kWalls), 1);
    EXPECT_EQ(report().foundVob, far);

    // The mark has to move with the entry, or the freed slot would keep the mark of the deleted
    // vob.
    delete bare[0];                                               // the last entry takes its slot
    ExpectRayInertMarksFollowTheList(leaf);

    // The vob stands at x 33, so its new box covers x 33..53 and lies before the far one at x 70.
    // A mark left over from its bare time would hide it.
    bare[3]->SetVisual(new zCTestVisual(zVISUAL_KIND_DECAL, zMakeBox(20.0f, 20.0f, 20.0f)));
    ExpectRayInertMarksFollowTheList(leaf);
    // Flags 0 ask for no polygons in this indoor tree, so the wall cannot answer first in the any
    // form.
    for (int nearest : {1, 0}) {
        SCOPED_TRACE(nearest);
        ASSERT_EQ(nearest ? world.RayTestNearest(kStart, kRay, nullptr, 0) : world.RayTestAny(kStart, kRay, nullptr, 0),
                  1);
        EXPECT_EQ(report().foundVob, bare[3]);
    }

    bare[3]->SetVisual(static_cast<zCVisual*>(nullptr));          // passed over again
    ExpectRayInertMarksFollowTheList(leaf);
    world.RayTestNearest(kStart, kRay, nullptr, 0);
    EXPECT_EQ(report().foundVob, far);

    // The loop starts at 1 because bare[0] is already deleted. Only the far box is left in the
    // list afterwards.
    for (size_t i = 1; i < bare.size(); ++i)
        delete bare[i];
    ExpectRayInertMarksFollowTheList(leaf);
}

TEST_F(zWorldTrace, AModelIsPassedOnlyWhenAskedTo)
{
    zCVob* model = BoxVob(zVISUAL_KIND_MODEL);
    // No polygon test is asked for, so the model is the only thing the ray could meet.
    world.RayTestNearest(kStart, kRay, nullptr, zTRACERAY_IGNORE_MODELS);
    EXPECT_EQ(report().foundVob, nullptr);
    world.RayTestNearest(kStart, kRay, nullptr, 0);
    EXPECT_EQ(report().foundVob, model);
    EXPECT_EQ(report().foundPoly, nullptr);
}

TEST_F(zWorldTrace, VobsIgnoredByRaysCountOnlyWhenTheWorldAsks)
{
    zCVob* effect = BoxVob(zVISUAL_KIND_PARTICLEFX);
    effect->ignoredByTraceRay = 1;
    world.RayTestNearest(kStart, kRay, nullptr, 0);
    EXPECT_EQ(report().foundVob, nullptr);
    // Despite its name, setting this flag makes rays hit the vobs marked ignoredByTraceRay; while
    // it is 0 they are passed over.
    world.traceRayIgnoreVobFlag = 1;
    world.RayTestNearest(kStart, kRay, nullptr, 0);
    EXPECT_EQ(report().foundVob, effect);
}

TEST_F(zWorldTrace, EqualDistancesKeepTheBspListOrder)
{
    // Both boxes are the same and 30 units away, so distance cannot decide between them.
    zCVob* first = BoxVob(zVISUAL_KIND_DECAL);
    zCVob* second = BoxVob(zVISUAL_KIND_DECAL);
    zCLinkList<zCVob*> listed;
    zVEC3 hit;
    zCPolygon* poly = nullptr;
    // TestRay takes the end point, not the direction, hence kStart + kRay. The expected order is
    // read from its list and not assumed from the order of insertion.
    world.bspTree.TestRay(kStart, kStart + kRay, 0, 0, 1, hit, poly, &listed);
    ASSERT_EQ(listed.GetNumInList(), 2);
    ASSERT_TRUE(listed.Get(0) == first || listed.Get(0) == second);

    world.RayTestNearest(kStart, kRay, nullptr, 0);
    // The first vob listed wins a tie: a later one must be truly nearer to replace it.
    EXPECT_EQ(report().foundVob, listed.Get(0));
}

TEST_F(zWorldTrace, AMeshVobIsHitInItsOwnSpaceAndReportsTheRotatedNormal)
{
    // A square facing +z in object space, turned so that it faces the ray.
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* a = mesh->AddVertex(zVEC3(-10.0f, -10.0f, 0.0f));
    zCMeshVertex* b = mesh->AddVertex(zVEC3(10.0f, -10.0f, 0.0f));
    zCMeshVertex* c = mesh->AddVertex(zVEC3(10.0f, 10.0f, 0.0f));
    zCMeshVertex* d = mesh->AddVertex(zVEC3(-10.0f, 10.0f, 0.0f));
    zCPolygon* p1 = mesh->AddPoly(a, b, c);
    zCPolygon* p2 = mesh->AddPoly(a, c, d);
    // Whichever way AddPoly winds the triangles, swapping two corners turns one that faces -z
    // around, and CalcNormal then brings its plane in line.
    for (zCPolygon* p : {p1, p2})
        if (p->polyPlane.normal.z < 0.0f)
            std::swap(p->vertex[1], p->vertex[2]), p->CalcNormal();
    mesh->ComputeBBox3D();

    zCVob* vob = new zCVob;
    vob->SetVisual(mesh);
    // The vob keeps its own reference through SetVisual, so the test gives up the one it got from
    // new.
    mesh->Release();
    // Turning by -90 degrees about y takes the object's +z to the world's -x, against the ray. The
    // translation is set afterwards and leaves the rotation in place.
    vob->trafo = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), -90.0f);
    vob->trafo.SetTranslation(zVEC3(50.0f, 25.0f, 50.0f));
    world.InsertVob(vob);
    const zVEC3 worldNormal = vob->trafoOSToWS.Rotate(zVEC3(0.0f, 0.0f, 1.0f));
    ASSERT_NEAR(worldNormal.x, -1.0f, 1e-4f);                     // it faces the ray's start

    for (int nearest : {1, 0}) {
        SCOPED_TRACE(nearest);
        if (nearest)
            ASSERT_EQ(world.RayTestNearest(kStart, kRay, nullptr, zTRACERAY_POLY_NORMAL), 1);
        else
            ASSERT_EQ(world.RayTestAny(zVEC3(30.0f, 25.0f, 50.0f), zVEC3(40.0f, 0.0f, 0.0f), nullptr,
                                       zTRACERAY_POLY_NORMAL), 1);
        EXPECT_EQ(report().foundVob, vob);
        // Unlike a box visual, a mesh is tested by its polygons, so both a vob and a polygon are
        // reported.
        ASSERT_NE(report().foundPoly, nullptr);
        EXPECT_NEAR(report().foundIntersection.x, 50.0f, 1e-3f);
        // The reported normal is in world space: (0, 0, 1) of the object comes out as (-1, 0, 0).
        EXPECT_NEAR(report().foundPolyNormal.x, -1.0f, 1e-4f);
        EXPECT_NEAR(report().foundPolyNormal.z, 0.0f, 1e-4f);
    }
}

} // namespace

namespace {

TEST_F(zWorldTrace, ACompiledWorldDumpsItsTreeAndMarksItsOccluders)
{
    // The recorder must exist before DumpStatus writes its lines.
    zCLogRecorder log;
    world.DumpStatus();
    EXPECT_TRUE(log.Contains("D: - Mode            : indoor"));
    EXPECT_TRUE(log.Contains("D: - Num meshPolys   : 12"));
    EXPECT_TRUE(log.Contains("D: - Num Leafs       : 1"));

    zCMesh* mesh = world.bspTree.GetMesh();
    mesh->polyList[3]->flags |= 4;                                // an occluder
    // Polygons carrying the flag are given the shared occluder material by name and colour, while
    // polygon 4, left unflagged, must not get it.
    world.MarkOccluderPolys();
    zCMaterial* mat = mesh->polyList[3]->material;
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->name, "OCCLUDER_POLY_MAT");
    EXPECT_EQ(mat->color.r, 255);
    EXPECT_EQ(mat->color.g, 50);
    EXPECT_EQ(mat->color.b, 50);
    EXPECT_NE(mesh->polyList[4]->material, mat);
}

} // namespace
