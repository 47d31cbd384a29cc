// ============================================================================
//  zWorldTool_test.cpp - `worldtool compile` on a level built here
//
//  The level (two rooms, one with a hanging block, as one level component; three
//  lights) is saved uncompiled with its mesh exported; the tool compiles and
//  lights it in its own process; the saved world is read back here.
// ============================================================================
#include "zWorld.h"

#include "zLevelMeshTestKit.h"
#include "zRndGlide_Headless.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#ifndef SKARBEL_WORLDTOOL
#error "the tests need the world tool's path"
#endif

namespace {

class zCWorldToolTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCWorldScratchDir dir;
    zCLogRecorder log;

    // Exit code; the tool's output in `output`.
    int Run(const std::string& args)
    {
        const std::string cmd = std::string(SKARBEL_WORLDTOOL) + " " + args + " > tool.out 2>&1";
        const int status = std::system(cmd.c_str());
        output = dir.ReadAll("tool.out");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void SaveLevel(const char* name)
    {
        zCWorld world;
        zCMaterial* mat = zMakeLevelMaterial("STONE");
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Room(zVEC3(0, 0, 0), zVEC3(600, 300, 600), mat, 2);
        b.Room(zVEC3(700, 0, 200), zVEC3(1100, 250, 400), mat, 1);
        b.Block(zVEC3(250, 50, 250), zVEC3(350, 150, 350), mat);    // a block hanging in the room
        mat->Release();
        mesh->SetMeshName("LEVEL.3DS");
        zCVob* compo = new zCVobLevelCompo;
        compo->SetVisual(mesh);
        mesh->Release();
        world.InsertVob(compo);
        const zVEC3 lights[3] = { zVEC3(100, 200, 100), zVEC3(500, 200, 500), zVEC3(900, 150, 300) };
        for (const zVEC3& pos : lights) {
            zCVobLight* light = new zCVobLight;
            light->SetLightRange(700.0f, false);
            world.InsertVob(light);
            light->SetWorldPosition(pos);
        }
        ASSERT_EQ(world.SaveWorldArchive(name, zWLD_SAVE_EDITOR_UNCOMPILED, 1, 1), 1);
    }
    // "compiled: nodes 9, leafs 10, polys 40, lightmaps 0" -> the four numbers.
    std::vector<int> Counts(const std::string& stage) const
    {
        const std::regex re("worldtool: " + stage + ": nodes (\\d+), leafs (\\d+), polys (\\d+), lightmaps (\\d+)");
        std::smatch m;
        if (!std::regex_search(output, m, re))
            return {};
        return { std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]) };
    }
    static int LightmapCount(const zCMesh* mesh)
    {
        std::set<const zCTexture*> maps;
        for (int i = 0; i < mesh->numPoly; i++)
            if (mesh->polyList[i]->lightmap)
                maps.insert(mesh->polyList[i]->lightmap);
        return int(maps.size());
    }

    std::string output;
};

TEST_F(zCWorldToolTest, CompileLightsAndSavesALevelThatReadsBack)
{
    SaveLevel("LEVEL.TVX");
    ASSERT_FALSE(dir.ReadAll("LEVEL.3DS").empty());

    for (const char* extra : { "", " --lightmaps" }) {
        SCOPED_TRACE(extra);
        ASSERT_EQ(Run(std::string("compile LEVEL.TVX OUT.TVX") + extra), 0) << output;
        // A line for every stage, the engine's own lines between them.
        size_t at = 0;
        for (const char* step : { "worldtool: loading LEVEL.TVX", "worldtool: level components: 1",
                                  "worldtool: compiling: indoor, quick 0",
                                  "D: WORLD: *** STARTING BSP-TREE COMPILING ***", "D: WORLD: BspMode: INDOOR",
                                  "D: WORLD: *** FINISHED BSP-TREE COMPILING ***", "worldtool: compiled: ",
                                  "worldtool: static light: vertex light",
                                  "D: WORLD: Calculating static Vertex Light for world ...", "D: WORLD: NumLights: 3",
                                  "D: WORLD: ... Finished.", "worldtool: lit: ", "worldtool: saving OUT.TVX",
                                  "worldtool: done" }) {
            const size_t found = output.find(step, at);
            ASSERT_NE(found, std::string::npos) << step << "\n" << output;
            at = found;
        }
        EXPECT_EQ(output.find("worldtool: leaks"), std::string::npos);    // the rooms are closed
        const std::vector<int> counts = Counts("lit");
        ASSERT_EQ(counts.size(), 4u) << output;
        const std::vector<int> compiled = Counts("compiled");
        ASSERT_EQ(compiled.size(), 4u) << output;
        EXPECT_EQ(std::vector<int>(compiled.begin(), compiled.begin() + 3), std::vector<int>(counts.begin(), counts.begin() + 3));

        // Lightmaps are textures: reading them back needs the board the tool made them with.
        const bool board = *extra != 0;
        if (board) {
            ASSERT_NE(zRndHeadless_Up(nullptr), nullptr);
        }
        struct zTBoardDown {
            bool up;
            ~zTBoardDown() { if (up) zRndHeadless_Down(); }
        } boardDown{board};
        zCWorld loaded;
        ASSERT_EQ(loaded.LoadWorldArchive("OUT.TVX", zWLD_LOAD_GAME_STARTUP), 1);
        EXPECT_EQ(loaded.compiled, 1);
        const zCBspTree& bsp = loaded.GetBspTree();
        ASSERT_NE(bsp.GetMesh(), nullptr);
        EXPECT_EQ(bsp.numNodes, counts[0]);
        EXPECT_EQ(bsp.numLeafs, counts[1]);
        EXPECT_EQ(bsp.GetMesh()->numPoly, counts[2]);
        EXPECT_EQ(LightmapCount(bsp.GetMesh()), counts[3]);
        EXPECT_EQ(counts[3] > 0, board);                                // lightmaps only when asked for
        EXPECT_GT(counts[2], 0);
        // The lights were kept, the component went; its walls carry light.
        int lit = 0;
        for (int i = 0; i < bsp.GetMesh()->numPoly; i++)
            for (int c = 0; c < bsp.GetMesh()->polyList[i]->polyNumVert; c++)
                lit += bsp.GetMesh()->polyList[i]->feature[c]->lightStat.r > 0;
        EXPECT_GT(lit, 0);
    }

    // A compiled world holds no level components: said, and compiled empty.
    ASSERT_EQ(Run("compile OUT.TVX AGAIN.TVX --quick"), 0) << output;
    EXPECT_NE(output.find("worldtool: warning: OUT.TVX holds no level components"), std::string::npos) << output;
}

TEST_F(zCWorldToolTest, BadCallsAndFilesAreReported)
{
    EXPECT_EQ(Run("compile"), 2);
    EXPECT_NE(output.find("usage: worldtool compile"), std::string::npos);
    EXPECT_EQ(Run("compile A.TVX B.TVX --sideways"), 2);
    EXPECT_NE(output.find("unknown option \"--sideways\""), std::string::npos);
    EXPECT_EQ(Run("compile A.TVX B.TVX --optimize x"), 2);
    EXPECT_EQ(Run("compile MISSING.TVX B.TVX"), 1);
    EXPECT_NE(output.find("could not read MISSING.TVX"), std::string::npos);
    {
        std::ofstream("JUNK.TVX") << "not a world at all\n";
    }
    EXPECT_NE(Run("compile JUNK.TVX B.TVX"), -1);               // reported, never a crash
}

} // namespace
