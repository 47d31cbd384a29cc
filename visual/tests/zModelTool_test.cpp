// The model tool's printout of every fixture against its golden output, and
// its headless pictures of an outdoor level under the sky at four times, and
// its screenshots of a particle effect taken in a scratch copy of the data.
#include "z3d.h"
#include "zBspTestKit.h"
#include "zMaterial.h"
#include "zObject.h"
#include "zScratchRoot.h"
#include "zWorld.h"
#include "zWorldClasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include <unistd.h>

namespace {

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    pclose(pipe);
    return out;
}

TEST(ModelTool, PrintsEveryFixtureAsItsGolden)
{
    for (const char* name : { "human", "flag", "skin" }) {
        const std::string out = RunCommand(std::string("'") + SKARBEL_MODELTOOL + "' asc '" + SKARBEL_VISUAL_DATA_DIR + "/" + name +
                                    ".asc' 2>/dev/null");
        std::ifstream golden(std::string(SKARBEL_VISUAL_GOLDEN_DIR) + "/" + name + ".txt", std::ios::binary);
        std::stringstream expected;
        expected << golden.rdbuf();
        EXPECT_EQ(out, expected.str()) << name;
    }
}

// A compiled outdoor level of 8 x 8 terrain cells in a scratch copy of the
// project's data; the tool draws it at noon, dusk, midnight and dawn. The
// checksums are the golden's (SKARBEL_WRITE_GOLDEN=1 writes them anew).
TEST(ModelTool, DrawsAnOutdoorLevelUnderTheSkyAsItsGoldenChecksums)
{
    zCScratchRoot scratch("skarbel-sky");
    std::filesystem::copy(SKARBEL_DATA_DIR, scratch.root, std::filesystem::copy_options::recursive);
    {
        zCClassRegistration foundation(zGetFoundationClassList()), render(zGetRenderClassList()),
            world(zGetWorldClassList());
        zCWorld level;
        zBspGridTree grid(level.bspTree, zBSP_MODE_OUTDOOR, 8, 500.0f);
        level.compiled = 1;
        zCMaterial* ground = new zCMaterial;
        ground->name = "GROUND";
        zTEXT texture = "DEFAULT.TGA";
        ground->SetTextureByName(texture);
        grid.mesh->SetMaterial(ground);
        ground->Release();
        grid.mesh->SetStaticLight(zTRGBA{200, 200, 200, 255});
        ASSERT_EQ(level.SaveWorldArchive("SKYLEVEL.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 1);
    }
    std::filesystem::rename(scratch.root + "/SKYLEVEL.TVX", scratch.root + "/worlds/skylevel.tvx");

    std::string out;
    for (const char* time : {"0", "0.25", "0.5", "0.75"})
        out += RunCommand(std::string("'") + SKARBEL_MODELTOOL + "' sky '" + scratch.root + "/worlds/skylevel.tvx' --time " +
                          time + " --out '" + scratch.root + "/sky_" + time + ".tga' 2>/dev/null");
    const std::string goldenPath = std::string(SKARBEL_VISUAL_GOLDEN_DIR) + "/sky.txt";
    if (std::getenv("SKARBEL_WRITE_GOLDEN"))
        std::ofstream(goldenPath, std::ios::binary) << out;
    std::ifstream golden(goldenPath, std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(out, expected.str());
    // Four different pictures.
    std::set<std::string> sums;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        sums.insert(line.substr(line.find("checksum")));
    EXPECT_EQ(sums.size(), 4u);
}

// Bytes of a file, as a string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The generated model from source, then from its caches: the same printout,
// the golden one, and "Parsing" lines the first time only.
TEST(ModelTool, ModelScriptFromSourceAndFromCachesPrintsTheSame)
{
    char dir[] = "/tmp/skarbel-mds-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    ASSERT_EQ(std::system(("cp '" + std::string(SKARBEL_VISUAL_DATA_DIR) + "/fig/'* '" + root + "/'").c_str()), 0);
    const std::string run = "'" + std::string(SKARBEL_MODELTOOL) + "' mds '" + root + "/FIG.MDS'";
    const std::string first = RunCommand(run + " 2>'" + root + "/log1'");
    const std::string second = RunCommand(run + " 2>'" + root + "/log2'");
    EXPECT_EQ(first, FileBytes(std::string(SKARBEL_VISUAL_GOLDEN_DIR) + "/fig_mds.txt"));
    EXPECT_EQ(second, first);
    const std::string log1 = FileBytes(root + "/log1"), log2 = FileBytes(root + "/log2");
    EXPECT_NE(log1.find("Parsing Model Hierarchy"), std::string::npos);
    EXPECT_NE(log1.find("Parsing Ani \"S_ANI2\""), std::string::npos);
    EXPECT_EQ(log2.find("Parsing Model"), std::string::npos);
    EXPECT_EQ(log2.find("Parsing Ani"), std::string::npos);

    // The heads of the three formats.
    const std::string cache = root + "/_COMPILED/ANIMS/";
    const std::string mdh = FileBytes(cache + "FIG.MDH"), mdm = FileBytes(cache + "FIG.MDM"),
                      man = FileBytes(cache + "FIG;S_ANI0.MAN");
    ASSERT_GE(mdh.size(), 10u);
    EXPECT_EQ(mdh.substr(0, 2), std::string("\x00\xD1", 2));
    EXPECT_EQ(mdh.substr(6, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(mdm.substr(0, 10), std::string("\x00\xD0\x04\x00\x00\x00\x01\x05\x00\x00", 10));
    ASSERT_GE(man.size(), 14u);
    EXPECT_EQ(man.substr(0, 8), std::string("\x00\xA0\x00\x00\x00\x00\x20\xA0", 8));
    EXPECT_EQ(man.substr(12, 2), std::string("\x09\x00", 2));
    std::filesystem::remove_all(root);
}

TEST(ModelTool, WritesThreeScreenshotsOfAParticleEffectAndRefusesAnUnknownOne)
{
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "skarbel-pfxtool-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    fs::copy(SKARBEL_DATA_DIR, dir + "/data", fs::copy_options::recursive);
    const std::string tool = "cd '" + dir + "/data' && '" + SKARBEL_MODELTOOL + "' pfx ";
    EXPECT_EQ(RunCommand(tool + "zskynight1 10 '" + dir + "/sky' 2>/dev/null; echo rc=$?"),
              "frame 2: 40 live, " + dir + "/sky_002.tga\nframe 5: 40 live, " + dir + "/sky_005.tga\n" +
                  "frame 10: 40 live, " + dir + "/sky_010.tga\nrc=0\n");
    for (const char* shot : {"/sky_002.tga", "/sky_005.tga", "/sky_010.tga"}) {
        std::ifstream in(dir + shot, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 18u + 640u * 480u * 3u) << shot;
        bool lit = false;                                       // some star brighter than the background
        for (size_t i = 18; i < bytes.size() && !lit; i += 3)
            lit = uint8_t(bytes[i + 2]) > 200;
        EXPECT_TRUE(lit) << shot;
    }
    EXPECT_EQ(RunCommand(tool + "NO_SUCH_EFFECT 2>/dev/null; echo rc=$?"), "rc=1\n");
    fs::remove_all(dir);
}

} // namespace

namespace {

// The generated model in a scratch folder; removed with the fixture.
class ModelToolPlay : public ::testing::Test {
protected:
    std::string     root;

    void            SetUp() override
    {
        char dir[] = "/tmp/skarbel-play-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        ASSERT_EQ(std::system(("cp '" + std::string(SKARBEL_VISUAL_DATA_DIR) + "/fig/'* '" + root + "/'").c_str()), 0);
    }
    void            TearDown() override { std::filesystem::remove_all(root); }
    std::string     Tool(const std::string& args) const
    {
        return RunCommand("cd '" + root + "' && '" + SKARBEL_MODELTOOL + "' " + args + " 2>/dev/null; echo rc=$?");
    }
};

// The alias plays the second ani backward, then fades into its next: the
// vob follows the root, the weights cross over (SKARBEL_WRITE_GOLDEN=1
// writes the golden anew).
TEST_F(ModelToolPlay, PlayPrintsTheGoldenTraceAndRefusesAnUnknownAni)
{
    const std::string out = Tool("play FIG.MDS s_alias 16");
    const std::string goldenPath = std::string(SKARBEL_VISUAL_GOLDEN_DIR) + "/fig_play.txt";
    if (std::getenv("SKARBEL_WRITE_GOLDEN"))
        std::ofstream(goldenPath, std::ios::binary) << out;
    EXPECT_EQ(out, FileBytes(goldenPath));
    EXPECT_EQ(Tool("play FIG.MDS S_NONE"), "rc=1\n");
    EXPECT_EQ(Tool("play NOFILE.MDS S_ANI0"), "rc=1\n");
}

} // namespace
