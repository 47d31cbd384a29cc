// ============================================================================
//  zWorldTool_test.cpp - `worldtool compile` on a level built here
//
//  The level (two rooms, one with a hanging block, as one level component; three
//  lights) is saved uncompiled with its mesh exported; the tool compiles and
//  lights it in its own process; the saved world is read back here.
// ============================================================================
#include "zWorld.h"

#include "zConfig.h"
#include "zMaterial.h"

#include "zLevelMeshTestKit.h"
#include "zRndGlide_Headless.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"

#include "zTestSupport.h"
#include "zWorldFrameTestKit.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    // Two rooms, one with a hanging block, in material STONE; `texture`
    // names its texture.
    // The block is in material LOST when `blockTexture` names its texture.
    static void Rooms(zCLevelMeshBuilder& b, const char* texture, const char* blockTexture = nullptr)
    {
        zCMaterial* mat = zMakeLevelMaterial("STONE");
        if (texture) {
            zTEXT name = texture;
            mat->SetTextureByName(name);
        }
        zCMaterial* lost = zMakeLevelMaterial("LOST");
        zTEXT lostName = blockTexture ? blockTexture : "";
        lost->SetTextureByName(lostName);
        b.Room(zVEC3(0, 0, 0), zVEC3(600, 300, 600), mat, 2);
        b.Room(zVEC3(700, 0, 200), zVEC3(1100, 250, 400), mat, 1);
        b.Block(zVEC3(250, 50, 250), zVEC3(350, 150, 350), blockTexture ? lost : mat);  // a block hanging in the room
        mat->Release();
        lost->Release();
    }
    void SaveLevel(const char* name, void (*build)(zCLevelMeshBuilder&) = [](zCLevelMeshBuilder& b) { Rooms(b, nullptr); },
                   const char* extraMesh = nullptr)
    {
        zCWorld world;
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        build(b);
        mesh->SetMeshName("LEVEL.3DS");
        zCVob* compo = new zCVobLevelCompo;
        compo->SetVisual(mesh);
        mesh->Release();
        world.InsertVob(compo);
        if (extraMesh) {                                        // a second component, its mesh written apart
            zCMesh* other = new zCMesh;
            zCMaterial* crate = zMakeLevelMaterial("CRATE");
            zCLevelMeshBuilder(other).Block(zVEC3(100, 0, 100), zVEC3(150, 50, 150), crate);
            crate->Release();
            other->SetMeshName(extraMesh);
            zCVob* second = new zCVobLevelCompo;
            second->SetVisual(other);
            other->Release();
            world.InsertVob(second);
        }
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

    // An uncompressed 24-bit TGA of one colour.
    void WriteTga(const std::string& rel, int side, uint8_t r, uint8_t g, uint8_t b) const
    {
        std::vector<uint8_t> bytes(18, 0);
        bytes[2] = 2;
        bytes[12] = uint8_t(side);
        bytes[14] = uint8_t(side);
        bytes[16] = 24;
        for (int i = 0; i < side * side; i++)
            bytes.insert(bytes.end(), { b, g, r });
        const std::filesystem::path p = dir.Path(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The files below `rel` whose names end in `ext` (upper or lower case).
    std::vector<std::string> FilesEndingIn(const std::string& rel, const std::string& ext) const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path(rel))) {
            std::string name = e.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            std::string path = std::filesystem::relative(e.path(), dir.Path(rel)).string();
            std::transform(path.begin(), path.end(), path.begin(), ::toupper);
            if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
                out.push_back(path);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The texture names of the polygons of a compiled world, read with the
    // board up and the level's folder as the root.
    std::vector<std::string> PolyTextures(const char* world)
    {
        std::vector<std::string> names;
        zconfig.InitDefault(dir.Path("").c_str());
        if (!zRndHeadless_Up(nullptr))
            return names;
        {
            zCWorld loaded;
            if (loaded.LoadWorldArchive(world, zWLD_LOAD_GAME_STARTUP) == 1 && loaded.GetBspTree().GetMesh()) {
                const zCMesh* mesh = loaded.GetBspTree().GetMesh();
                for (int i = 0; i < mesh->numPoly; i++) {
                    const zCMaterial* mat = mesh->polyList[i]->material;
                    names.push_back(!mat ? "-" : mat->texture ? std::string(mat->texture->name.c_str()) : "no texture");
                }
            }
        }
        zRndHeadless_Down();
        zconfig.Clear();
        return names;
    }

    // A frame of a compiled world, read with the board up and the level's
    // folder as the root: from the first room's corner towards its block.
    std::vector<uint8_t> Picture(const char* world)
    {
        std::vector<uint8_t> rgb;
        zconfig.InitDefault(dir.Path("").c_str());
        {
            zCWorldFrameBoard board;
            zCWorld loaded;
            if (board.Up() && loaded.LoadWorldArchive(world, zWLD_LOAD_GAME_STARTUP) == 1) {
                zCVob* camVob = new zCVob;
                loaded.InsertVob(camVob);
                rgb = board.Frame(loaded, camVob, zVEC3(60, 160, 40), 40, 8, 6000.0f);
            }
            loaded.ClearWorld();
        }
        zconfig.Clear();
        return rgb;
    }

    std::string output;
};

// A hilly terrain of 24 x 24 cells (8000 units) in GRASS with a house in
// STONE on it: the outdoor compile simplifies it into LOD.
void Village(zCLevelMeshBuilder& b)
{
    zCMaterial* grass = zMakeLevelMaterial("GRASS");
    zCMaterial* stone = zMakeLevelMaterial("STONE");
    zTEXT g = "GRASS.TGA", s = "STONE.TGA";
    grass->SetTextureByName(g);
    stone->SetTextureByName(s);
    b.HeightField(24, 8000.0f, [](float x, float z) { return 300.0f * std::sin(x / 1300.0f) * std::cos(z / 1100.0f); },
                  grass);
    b.Block(zVEC3(-200, 250, -200), zVEC3(200, 600, 200), stone);
    grass->Release();
    stone->Release();
}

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
    EXPECT_EQ(Run("compile A.TVX B.TVX --date 2026-13-01"), 2);
    EXPECT_EQ(Run("compile MISSING.TVX B.TVX"), 1);
    EXPECT_NE(output.find("could not read MISSING.TVX"), std::string::npos);
    {
        std::ofstream("JUNK.TVX") << "not a world at all\n";
    }
    EXPECT_NE(Run("compile JUNK.TVX B.TVX"), -1);               // reported, never a crash
}

// A level maker's scratch folder: the level, its mesh and its textures side
// by side, no config.d anywhere above.
TEST_F(zCWorldToolTest, TexturesKeepTheirNamesAndConvertIntoTheCompiledFolder)
{
    SaveLevel("LEVEL.TVX", [](zCLevelMeshBuilder& b) { Rooms(b, "STONE.TGA", "MISSING.TGA"); });
    WriteTga("STONE.TGA", 16, 200, 100, 50);
    WriteTga("DEFAULT.TGA", 8, 255, 0, 255);                   // what the game shows for a missing texture

    ASSERT_EQ(Run("compile LEVEL.TVX PLAIN.TVX"), 0) << output;
    EXPECT_EQ(output.find("directory-entry not defined!"), std::string::npos) << output;
    ASSERT_EQ(Run("compile LEVEL.TVX LIT.TVX --lightmaps"), 0) << output;
    EXPECT_EQ(output.find("directory-entry not defined!"), std::string::npos) << output;
    EXPECT_EQ(output.find("worldtool: directories: no config.d in "), output.rfind("worldtool: directories:")) << output;
    EXPECT_NE(output.find("worldtool: warning: texture MISSING.TGA of material LOST not found: the material keeps its name"),
              std::string::npos) << output;
    EXPECT_NE(output.find("worldtool: textures: 1 loaded, 1 not found"), std::string::npos) << output;
    // Converted textures go where the texture cache reads them, never beside the level.
    EXPECT_EQ(FilesEndingIn("", ".3DF"), std::vector<std::string>{ "_COMPILED/TEXTURES/STONE.3DF" });
    EXPECT_EQ(FilesEndingIn("", ".TVX"), (std::vector<std::string>{ "LEVEL.TVX", "LIT.TVX", "PLAIN.TVX" }));

    // Both worlds name every texture: the plain one, read with the board up,
    // draws the same textures as the lit one.
    const std::vector<std::string> plain = PolyTextures("PLAIN.TVX"), lit = PolyTextures("LIT.TVX");
    ASSERT_FALSE(plain.empty());
    std::multiset<std::string> plainSet(plain.begin(), plain.end()), litSet(lit.begin(), lit.end());
    EXPECT_EQ(plainSet, litSet);
    EXPECT_GT(plainSet.count("STONE.TGA"), 10u);
    EXPECT_GT(plainSet.count("MISSING.TGA"), 0u);               // the default texture's data under its own name
    EXPECT_EQ(plainSet.count("no texture"), 0u);
}

// A level inside the project's data: its config.d is used, converted
// textures go to the data's compiled folder.
TEST_F(zCWorldToolTest, InsideTheDataTheProjectsDirectoriesAreUsed)
{
    SaveLevel("LEVEL.TVX", [](zCLevelMeshBuilder& b) { Rooms(b, "STONE.TGA"); });
    std::filesystem::create_directories(dir.Path("data/worlds/town"));
    for (const char* f : { "LEVEL.TVX", "LEVEL.3DS" })
        std::filesystem::rename(dir.Path(f), dir.Path(std::string("data/worlds/town/") + f));
    std::filesystem::copy_file(std::string(SKARBEL_DATA_DIR) + "/config.d", dir.Path("data/config.d"));
    WriteTga("data/textures/STONE.TGA", 16, 90, 90, 90);
    WriteTga("data/textures/DEFAULT.TGA", 8, 255, 0, 255);

    ASSERT_EQ(Run("compile data/worlds/town/LEVEL.TVX data/worlds/town/OUT.TVX --lightmaps"), 0) << output;
    EXPECT_EQ(output.find("directory-entry not defined!"), std::string::npos) << output;
    EXPECT_NE(output.find("worldtool: directories: " + dir.Path("data/config.d")), std::string::npos) << output;
    EXPECT_EQ(FilesEndingIn("data", ".3DF"), std::vector<std::string>{ "_COMPILED/TEXTURES/STONE.3DF" });
    EXPECT_FALSE(dir.ReadAll("data/worlds/town/OUT.TVX").empty());
    EXPECT_GT(Counts("lit").at(3), 0) << output;

    // A world outside the root is refused.
    EXPECT_EQ(Run("compile data/worlds/town/LEVEL.TVX ../ELSEWHERE.TVX"), 1) << output;
}

TEST_F(zCWorldToolTest, AMissingOrDamagedMeshIsReportedAndLeftOut)
{
    SaveLevel("LEVEL.TVX", [](zCLevelMeshBuilder& b) { Rooms(b, nullptr); }, "CRATE.3DS");
    const std::string good = dir.ReadAll("CRATE.3DS");
    ASSERT_FALSE(good.empty());
    {
        std::ofstream("CRATE.3DS", std::ios::binary) << good.substr(0, good.size() / 2);     // cut short
    }
    ASSERT_EQ(Run("compile LEVEL.TVX OUT.TVX"), 0) << output;
    EXPECT_NE(output.find("worldtool: warning: mesh CRATE.3DS is damaged: left out"), std::string::npos) << output;
    EXPECT_NE(output.find("worldtool: level components: 2"), std::string::npos) << output;
    const std::vector<int> cut = Counts("compiled");
    std::filesystem::remove(dir.Path("CRATE.3DS"));
    ASSERT_EQ(Run("compile LEVEL.TVX OUT.TVX"), 0) << output;
    EXPECT_NE(output.find("worldtool: warning: mesh CRATE.3DS not found beside the level or in the mesh folder: "
                          "left out"),
              std::string::npos)
        << output;
    EXPECT_EQ(Counts("compiled"), cut);                         // the rooms alone, both times
}

// The same outdoor input compiles to the same bytes in every run (the date
// the world file records fixed).
TEST_F(zCWorldToolTest, OutdoorCompilesAreReproducible)
{
    SaveLevel("LEVEL.TVX", &Village);
    std::vector<std::string> worlds;
    std::vector<std::vector<int>> counts;
    for (int run = 0; run < 3; run++) {
        const std::string out = "OUT" + std::to_string(run) + ".TVX";
        ASSERT_EQ(Run("compile LEVEL.TVX " + out + " --outdoor --date 2026-03-01"), 0) << output;
        EXPECT_NE(output.find("D: BSP: Generating BSP-Node LOD..."), std::string::npos);
        counts.push_back(Counts("compiled"));
        worlds.push_back(dir.ReadAll(out));
        ASSERT_FALSE(worlds.back().empty());
    }
    for (int run = 1; run < 3; run++) {
        EXPECT_EQ(counts[size_t(run)], counts[0]);
        EXPECT_TRUE(worlds[size_t(run)] == worlds[0]) << "run " << run << " saved other bytes";

    }
}

} // namespace

namespace {

// What a pixel shows: the walls' texture (reddish), the block's (bluish),
// an untextured grey, or nothing.
enum class zTShown { nothing, walls, block, grey };
zTShown Shown(const std::vector<uint8_t>& rgb, size_t pixel)
{
    const int r = rgb[pixel * 3], g = rgb[pixel * 3 + 1], b = rgb[pixel * 3 + 2];
    if (r + g + b < 24)
        return zTShown::nothing;
    return r > b + 12 ? zTShown::walls : b > r + 12 ? zTShown::block : zTShown::grey;
}

} // namespace

// A level compiled without lightmaps draws every textured polygon with its
// texture, as the lightmapped compile of the same level does: pixel by
// pixel the two frames show the same texture, whatever the light.
TEST_F(zCWorldToolTest, PlainAndLightmappedCompilesDrawTheSameTextures)
{
    SaveLevel("LEVEL.TVX", [](zCLevelMeshBuilder& b) { Rooms(b, "STONE.TGA", "WOOD.TGA"); });
    WriteTga("STONE.TGA", 16, 220, 110, 40);
    WriteTga("WOOD.TGA", 16, 40, 110, 220);
    WriteTga("DEFAULT.TGA", 8, 255, 0, 255);
    ASSERT_EQ(Run("compile LEVEL.TVX PLAIN.TVX"), 0) << output;
    ASSERT_EQ(Run("compile LEVEL.TVX LIT.TVX --lightmaps"), 0) << output;

    const std::vector<uint8_t> plain = Picture("PLAIN.TVX"), lit = Picture("LIT.TVX");
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size(), lit.size());
    std::map<zTShown, int> plainCount, litCount;
    int both = 0, same = 0;
    for (size_t i = 0; i < plain.size() / 3; i++) {
        const zTShown p = Shown(plain, i), l = Shown(lit, i);
        plainCount[p]++;
        litCount[l]++;
        if (p != zTShown::nothing && l != zTShown::nothing) {
            both++;
            same += p == l;
        }
    }
    for (auto* counts : { &plainCount, &litCount }) {
        EXPECT_GT((*counts)[zTShown::walls], 20000);
        EXPECT_GT((*counts)[zTShown::block], 1000);
        EXPECT_LT((*counts)[zTShown::grey], 300);
    }
    EXPECT_GT(both, 100000);
    EXPECT_GT(same, both * 99 / 100);
}
