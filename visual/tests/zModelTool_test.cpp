// The model tool's printout of every fixture against its golden output.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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

} // namespace
