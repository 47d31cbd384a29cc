// ============================================================================
//  zWorld_Compile_test.cpp - compiling level-component meshes into the BSP
// ============================================================================
#include "zWorld.h"

#include "zLevelWorldTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zCWorldCompileTest = zCLevelWorldTest;

// Builds levels from component meshes, runs CompileWorld on them and checks the logged steps, the
// resulting tree and what became of the components. The prefixes below pick the compile steps out
// of the log, so that Texts returns a list to compare as a whole. In the calls, the first argument
// selects indoor (0) or outdoor (1), the third whether components are removed, the fourth the
// quick compile, and the last is the list for leaking polygons. A compiled world has to be cleared
// before it can be compiled again, which tests with several passes do first.
const std::vector<std::string> kSteps = { "D: WORLD:", "D: BSP: Adding Polys", "D: MSH: Converting",
                                          "D: BSP: Start BuildTree", "D: BSP: Creating BSP Sectors",
                                          "D: BSP: Num GhostOccluder", "D: BSP: Generating BSP-Node LOD",
                                          "D: RBSP: Building RENDER-BSP", "D: RBSP: No Leaks", "D: RBSP: Leaks found" };

TEST_F(zCWorldCompileTest, IndoorCompileRunsItsStepsInOrder)
{
    AddRoom(zVEC3(0, 0, 0), zVEC3(500, 300, 500), Mat("WALL"));
    zCArray<zCPolygon*> leaks;
    world.CompileWorld(0, 0.5f, 1, 0, &leaks);

    // Indoors the polygons are merged before the one and only tree build, and there are no steps
    // for sectors, ghost occluders or level of detail.
    const std::vector<std::string> expected = {
        "D: WORLD: *** STARTING BSP-TREE COMPILING ***",
        "D: BSP: Adding Polys To Bsp-Mesh: 48",
        "D: WORLD: BspMode: INDOOR",
        "D: MSH: Converting tris to n-Polys...",
        "D: BSP: Start BuildTree...",
        "D: RBSP: Building RENDER-BSP from CONSTR-BSP ...",
        "D: RBSP: No Leaks found !",
        "D: WORLD: *** FINISHED BSP-TREE COMPILING ***",
    };
    // Compares the whole list, so an extra, missing or swapped step with one of the prefixes fails
    // as well.
    EXPECT_EQ(Texts(kSteps), expected);
    EXPECT_EQ(world.compiled, 1);
    EXPECT_EQ(leaks.GetNumInArray(), 0);
    // Merged: the 48 triangles of the box (2 x 2 quads a face) became larger polygons.
    ASSERT_NE(world.bspTree.mesh, nullptr);
    EXPECT_LT(world.bspTree.mesh->numPoly, 48);
    // The six faces of the box lie in different planes and cannot merge with each other, so at
    // least one polygon a face remains.
    EXPECT_GE(world.bspTree.mesh->numPoly, 6);
    EXPECT_GT(world.bspTree.numLeafs, 0);
    EXPECT_EQ(world.bspTree.GetBspTreeMode(), zBSP_MODE_INDOOR);
}

TEST_F(zCWorldCompileTest, IndoorLeakTestFillsTheGivenList)
{
    // A plate standing free in the room: its back opens onto the room.
    zCVob* room = AddRoom(zVEC3(0, 0, 0), zVEC3(500, 300, 500), Mat("WALL"));
    // Added to the mesh the room vob already shows; the compile reads it later, so the plate
    // becomes part of the level.
    zCLevelMeshBuilder(static_cast<zCMesh*>(room->visual))
        .Quad(zVEC3(100, 150, 100), zVEC3(400, 150, 100), zVEC3(400, 150, 400), zVEC3(100, 150, 400), zVEC3(0, 1, 0),
              mats[0]);
    zCArray<zCPolygon*> leaks;
    world.CompileWorld(0, 0.5f, 1, 1, &leaks);
    EXPECT_GT(leaks.GetNumInArray(), 0);
    EXPECT_TRUE(log.Contains("D: RBSP: Leaks found, numLeakPolys: "));

    // Without a list no leak test runs.
    zCWorld other;
    // The first compile logged its leaks; without clearing, that line would fail the check at the
    // end.
    log.Clear();
    // The same room and plate, built by hand because this level goes into a second world and not
    // into the fixture's.
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder(mesh).Room(zVEC3(0, 0, 0), zVEC3(500, 300, 500), mats[0], 1);
    zCLevelMeshBuilder(mesh).Quad(zVEC3(100, 150, 100), zVEC3(400, 150, 100), zVEC3(400, 150, 400),
                                  zVEC3(100, 150, 400), zVEC3(0, 1, 0), mats[0]);
    zCVob* vob = new zCVobLevelCompo;
    vob->SetVisual(mesh);
    // Gives up the creator's reference; the vob still shows the mesh and keeps it for the compile.
    mesh->Release();
    other.InsertVob(vob);
    other.CompileWorld(0, 0.5f, 1, 1, nullptr);
    // The short word covers both outcomes, "No Leaks found" and "Leaks found", so it shows that
    // the test did not run at all.
    EXPECT_FALSE(log.Contains("Leaks"));
}

TEST_F(zCWorldCompileTest, OutdoorCompileWithPortalsBuildsSectorsFirst)
{
    BuildOutdoorLevel(true);
    world.CompileWorld(1, 0.5f, 1, 0, nullptr);

    const std::vector<std::string> steps = Texts(kSteps);
    // 2 * 16 + 2 * 5 + 2 = 44 triangles go in. The tree is built twice: the first build serves to
    // create the sectors, then the polygons are merged, and the second build makes the real tree.
    // Merging therefore comes after the sectors here, while indoors it comes before the only
    // build.
    const std::vector<std::string> expected = {
        "D: WORLD: *** STARTING BSP-TREE COMPILING ***",
        "D: BSP: Adding Polys To Bsp-Mesh: " + std::to_string(2 * 16 + 2 * 5 + 2),
        "D: WORLD: BspMode: OUTDOOR",
        "D: WORLD: Building Sector-BSP...",
        "D: BSP: Start BuildTree...",
        "D: BSP: Creating BSP Sectors: 1",
        "D: MSH: Converting tris to n-Polys...",
        "D: WORLD: Building real BSP...",
        "D: BSP: Start BuildTree...",
        "D: BSP: Num GhostOccluder: 0",
        "D: BSP: Generating BSP-Node LOD...",
        "D: RBSP: Building RENDER-BSP from CONSTR-BSP ...",
        "D: WORLD: *** FINISHED BSP-TREE COMPILING ***",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(world.bspTree.GetBspTreeMode(), zBSP_MODE_OUTDOOR);
    EXPECT_EQ(world.bspTree.sectorList.GetNumInArray(), 1);
}

TEST_F(zCWorldCompileTest, OutdoorWithoutPortalsOrQuickBuildsNoSectors)
{
    struct Case { bool portal; int quick; };
    // Two separate reasons to skip the sectors: a full compile that has no portals, and a quick
    // compile that has them.
    for (const Case c : { Case{ false, 0 }, Case{ true, 1 } }) {
        SCOPED_TRACE(std::to_string(c.portal) + " quick " + std::to_string(c.quick));
        // The second pass would otherwise find the world already compiled and only log the
        // warning.
        world.ClearWorld();
        BuildOutdoorLevel(c.portal);
        log.Clear();
        world.CompileWorld(1, 0.5f, 1, c.quick, nullptr);
        EXPECT_FALSE(log.Contains("D: WORLD: Building Sector-BSP..."));
        EXPECT_TRUE(log.Contains("D: WORLD: Building real BSP..."));
        EXPECT_EQ(world.bspTree.sectorList.GetNumInArray(), 0);
        EXPECT_EQ(world.constrBspTree.sectorList.GetNumInArray(), 0);
        // quick also leaves out the level of detail and every merge.
        EXPECT_EQ(log.Contains("D: BSP: Generating BSP-Node LOD..."), c.quick == 0);
        // False in both cases: outdoors the merge belongs to the sector stage, which neither case
        // goes through.
        EXPECT_EQ(log.Contains("D: MSH: Converting"), false);
        EXPECT_EQ(world.compiled, 1);
    }
}

TEST_F(zCWorldCompileTest, SecondCompileWarnsAndLeavesTheTree)
{
    AddRoom(zVEC3(0, 0, 0), zVEC3(500, 300, 500), Mat("WALL"));
    world.CompileWorld(0, 0.5f, 1, 0, nullptr);
    const zCMesh* mesh = world.bspTree.mesh;
    const zCBspTreeNodeBase* root = world.bspTree.GetRoot();
    // Everything the refused compile could have changed is noted beforehand and compared
    // afterwards.
    const int nodes = world.bspTree.numNodes, polys = world.bspTree.numPolys, meshPolys = mesh->numPoly;

    // A further room, and the other mode in the call below, so a second compile that did run would
    // change the polygon counts and the tree mode.
    AddRoom(zVEC3(1000, 0, 0), zVEC3(1500, 300, 500), mats[0]);
    log.Clear();
    world.CompileWorld(1, 0.5f, 1, 0, nullptr);
    // One line only: the call returns after the warning, before the first step is logged.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Warn:"), std::string::npos);
    EXPECT_NE(log.Lines()[0].find("D: zWorld(zCWorld::CompileWorld): World already compiled !"), std::string::npos);
    EXPECT_EQ(zLOG::lastId, 1000);
    EXPECT_EQ(world.bspTree.mesh, mesh);
    EXPECT_EQ(world.bspTree.GetRoot(), root);
    EXPECT_EQ(world.bspTree.numNodes, nodes);
    EXPECT_EQ(world.bspTree.numPolys, polys);
    EXPECT_EQ(mesh->numPoly, meshPolys);
    EXPECT_EQ(world.bspTree.GetBspTreeMode(), zBSP_MODE_INDOOR);
    EXPECT_EQ(CountLevelCompos(&world.GetGlobalVobTree()), 1);   // the new component was not collected

    // Cleared, the world compiles again: the level holds the new room alone
    // (48 triangles, unmerged), nothing of the first compile.
    world.ClearStaticWorld();
    // The first compile removed the component of the first room, so only the one added later is
    // left to collect.
    world.CompileWorld(0, 0.5f, 1, 1, nullptr);
    EXPECT_EQ(world.compiled, 1);
    EXPECT_EQ(world.bspTree.mesh->numPoly, 48);
    EXPECT_EQ(CountLevelCompos(&world.GetGlobalVobTree()), 0);
}

TEST_F(zCWorldCompileTest, NestedLevelComponents)
{
    for (const int remove : { 1, 0 }) {
        SCOPED_TRACE(remove);
        // Empties the tree of the first pass, including its compiled state; the vobs are created
        // anew for each value of remove.
        world.ClearWorld();
        zCVob* plain = new zCVob;
        world.InsertVob(plain);
        // Builds a chain of plain vob, outer component, inner component and plain child, so a
        // component lies inside another one and ordinary vobs lie at both ends.
        zCVob* outer = AddRoom(zVEC3(0, 0, 0), zVEC3(500, 300, 500), Mat("WALL"), plain);
        zCVob* inner = AddRoom(zVEC3(100, 50, 100), zVEC3(200, 150, 200), mats.back(), outer);
        zCVob* innerChild = new zCVob;
        world.InsertVobUnderVob(innerChild, inner);

        world.CompileWorld(0, 0.5f, remove, 1, nullptr);
        // Both rooms' 48 triangles each are in the level mesh.
        ASSERT_NE(world.bspTree.mesh, nullptr);
        // The exact sum holds because quick is 1 and nothing is merged.
        EXPECT_EQ(world.bspTree.mesh->numPoly, 96);
        if (remove) {
            EXPECT_EQ(CountLevelCompos(&world.GetGlobalVobTree()), 0);
            // The plain vob under the inner component moved up to the plain root vob.
            ASSERT_NE(innerChild->vobTreeNode, nullptr);
            // Both components between them are gone, so the child has risen two levels and is not
            // lost with its parent.
            EXPECT_EQ(innerChild->vobTreeNode->GetParent(), plain->vobTreeNode);
        } else {
            EXPECT_EQ(CountLevelCompos(&world.GetGlobalVobTree()), 2);
            // Components that are kept stay in the world but are hidden, since their polygons are
            // now part of the compiled level.
            EXPECT_EQ(outer->showVisual, 0);
            EXPECT_EQ(inner->showVisual, 0);
            EXPECT_EQ(outer->homeWorld, &world);
        }
    }
}

TEST_F(zCWorldCompileTest, ComponentTransformFollowsItsParent)
{
    zCVob* holder = new zCVob;
    holder->trafo = zMAT4::MakeTranslation(zVEC3(1000.0f, 0.0f, 0.0f));
    world.InsertVob(holder);
    holder->UpdateTrafoWorld();
    zCVob* room = AddRoom(zVEC3(0, 0, 0), zVEC3(100, 100, 100), Mat("WALL"), holder);
    // Relative to the holder. The room's corner at the origin must end up at x = 1000 + 0 and z =
    // 0 + 500, and its far side at z = 100 + 500 = 600.
    room->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, 500.0f));
    room->trafoOSToWS.SetIdentity();                            // stale: the compile derives it again
    world.CompileWorld(0, 0.5f, 1, 1, nullptr);
    const zAABB3D box = VertexBounds(world.bspTree.mesh);
    EXPECT_FLOAT_EQ(box.mins.x, 1000.0f);
    EXPECT_FLOAT_EQ(box.mins.z, 500.0f);
    EXPECT_FLOAT_EQ(box.maxs.z, 600.0f);
}

TEST_F(zCWorldCompileTest, StaticLightsMoveIntoTheNewTree)
{
    AddRoom(zVEC3(0, 0, 0), zVEC3(500, 300, 500), Mat("WALL"));
    zCVobLight* light = AddLight(zVEC3(250, 150, 250), 100.0f);
    // The light is already filed in leaves before the compile, so entries of the old tree exist
    // that must not survive it.
    ASSERT_GT(light->leafList.GetNumInArray(), 0);
    world.CompileWorld(0, 0.5f, 1, 0, nullptr);
    // Filed in leaves of the new tree only (the old tree's are gone).
    ASSERT_GT(light->leafList.GetNumInArray(), 0);
    for (int i = 0; i < light->leafList.GetNumInArray(); i++) {
        const zCBspTreeLeaf* leaf = light->leafList[i];
        // The leaves of the tree lie in one array, so a pointer between its start and its end
        // belongs to the new tree.
        EXPECT_TRUE(leaf >= world.bspTree.leafList && leaf < world.bspTree.leafList + world.bspTree.numLeafs);
    }
}

TEST_F(zCWorldCompileTest, EmptyAndOddLevelsCompile)
{
    // No level components at all.
    world.CompileWorld(0, 0.5f, 1, 0, nullptr);
    // A world without any polygon still counts as compiled; the tree is simply empty.
    EXPECT_EQ(world.compiled, 1);
    EXPECT_EQ(world.bspTree.numPolys, 0);

    // A level component without a visual goes; one showing no mesh as well.
    world.ClearWorld();
    world.InsertVob(new zCVobLevelCompo);
    zCVob* odd = new zCVob;
    odd->vobType = zVOB_TYPE_LEVEL_COMPO;                       // a kind code from a file on a plain vob
    world.InsertVob(odd);
    world.CompileWorld(1, 0.0f, 1, 0, nullptr);
    // Neither vob contributes a polygon, yet both are removed like ordinary components and the
    // compile runs to its end.
    EXPECT_EQ(CountLevelCompos(&world.GetGlobalVobTree()), 0);
    EXPECT_EQ(world.compiled, 1);
}

} // namespace
