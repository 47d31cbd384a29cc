// The model tool's screenshots of a particle effect, taken in a scratch copy
// of the game's data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the tool through a shell and checks its exit status, its printed text and the pixels of the
// images it wrote. The helper collects output until the pipe ends, then stores the raw pclose
// status, which the test compares only with zero. If popen fails, the status keeps its old value
// and the text is empty.
std::string RunTool(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    status = pclose(pipe);
    return out;
}

TEST(ModelToolPfx, WritesThreeScreenshotsOfAnEffectAndRefusesAnUnknownOne)
{
    std::string dir = (fs::temp_directory_path() / "skarbel-pfxtool-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so dir names the real directory from here on.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    fs::copy(SKARBEL_DATA_DIR, dir + "/data", fs::copy_options::recursive);
    const std::string tool = "cd '" + dir + "/data' && '" + SKARBEL_MODELTOOL + "' pfx ";
    int status = 0;
    const std::string out = RunTool(tool + "zskynight1 10 '" + dir + "/sky' 2>/dev/null", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "frame 2: 40 live, " + dir + "/sky_002.tga\nframe 5: 40 live, " + dir + "/sky_005.tga\n" +
                       "frame 10: 40 live, " + dir + "/sky_010.tga\n");
    for (const char* shot : {"/sky_002.tga", "/sky_005.tga", "/sky_010.tga"}) {
        std::ifstream in(dir + shot, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An 18-byte TGA header plus 640 x 480 pixels of 3 bytes gives 921618 bytes.
        ASSERT_EQ(bytes.size(), 18u + 640u * 480u * 3u) << shot;
        bool lit = false;                                       // some particle brighter than the background
        for (size_t i = 18; i < bytes.size() && !lit; i += 3)
            lit = uint8_t(bytes[i + 2]) > 200;
        EXPECT_TRUE(lit) << shot;
    }
    RunTool(tool + "NO_SUCH_EFFECT 2>/dev/null", status);
    EXPECT_NE(status, 0);
    fs::remove_all(dir);
}

} // namespace
