// Tests of the ASC reader's in-place words and numbers: they must pick and
// read exactly what zTEXT::GetWord and ToFloat/ToInt would.
#include "zAscReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct zTWordCase {
    const char*     delimiters;
    const char*     skip;
    const char*     line;
};

TEST(AscWords, EveryWordIsTheOneGetWordPicks)
{
    const zTWordCase cases[] = {
        { " \t", " ", "\t\t\t*MESH_VERTEX 12\t-1.5000\t2.0000\t0.2500" },
        { " \t", " ", "  \t \t*CONTROL_ROT_SAMPLE 160\t0.0  1.0\t\t-0.0000\t1.5708\r" },
        { ":", " ", "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0" },
        { ":", " ", "*MESH_FACE 3:A:0B:1C:2" },
        { " /t/r", " /t/r", "\t*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 7/2\r" },
        { "B", " ", "0B" },
        { "B", " ", "B12" },
        { "\t", " ", "" },
        { " \t", " \t", "   " },
    };
    for (const zTWordCase& c : cases) {
        const zTEXT line(c.line);
        const zAsc::zTWordSplit split(c.delimiters, c.skip);
        for (int n = 0; n <= 22; ++n) {
            const std::string_view word = split.Word(line, n);
            EXPECT_EQ(zTEXT(word), line.GetWord(n, c.delimiters, c.skip)) << c.line << " word " << n;
        }
    }
}

TEST(AscWords, NumbersReadAsToFloatAndToIntReadThem)
{
    const char* words[] = { "0",      "-0",     "12",  "+7",     "+-7",    "-",      "+",      "1.5e3", "1.5e",  ".5",
                            "1.",     "0x1A",   "1e400", "-1e-400", "inf",   "-nan",   "12abc",  "5\r",   " 5",    "99999999999",
                            "-99999999999", "3.25:", "1\t", "B",   "",
                            "-0.0000", "0.1000", "-1.5708", "123456.7890123456", "12345678901234567", "9007199254740993",
                            "0.30000000000000004", "1.2.3", "--1", "3.4028236e38" };
    for (const char* w : words) {
        const zTEXT text(w);
        const float got = zAsc::WordFloat(text);
        const float want = text.ToFloat();
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got) && std::signbit(got) == std::signbit(want)) << "'" << w << "'";
        else
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "'" << w << "': " << got << " against " << want;
        EXPECT_EQ(zAsc::WordInt(text), text.ToInt()) << "'" << w << "'";
    }
}

} // namespace
