// The model tool's printout of every fixture against its golden output, and
// its screenshots of a particle effect taken in a scratch copy of the data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
