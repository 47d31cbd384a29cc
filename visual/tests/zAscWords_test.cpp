// Tests of the ASC reader's in-place words and numbers: they must pick and
// read exactly what zTEXT::GetWord and ToFloat/ToInt would.
#include "zAscReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// Random lines of the word sets' characters: Split's words, and Word's, are
// GetWord's, whatever the count asked for.
TEST(AscWords, SplitAndWordPickGetWordsWordsInRandomLines)
{
    const zTWordCase sets[] = { { " \t", " ", "" }, { ":", " ", "" }, { " /t/r", " /t/r", "" }, { "B", " ", "" },
                                { "", " \t", "" }, { "abcdefghij", "k", "" } };
    const char alphabet[] = " \t:/trBAk0123.-*\r";
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const zTWordCase& set : sets) {
        const zAsc::zTWordSplit split(set.delimiters, set.skip);
        for (int round = 0; round < 400; ++round) {
            const size_t length = round < 200 ? size_t(round) : size_t(next() % 260);
            std::string text;
            for (size_t i = 0; i < length; ++i)
                text += alphabet[next() % (sizeof alphabet - 1)];
            const zTEXT line(text);
            std::string_view words[160];
            const int count = split.Split(text, words, 160);
            int want = 0;
            while (!line.GetWord(want + 1, set.delimiters, set.skip).empty())
                ++want;
            ASSERT_EQ(count, want) << "'" << text << "'";
            for (int n = 0; n < count; ++n) {
                ASSERT_EQ(zTEXT(words[n]), line.GetWord(n + 1, set.delimiters, set.skip)) << "'" << text << "' word " << n + 1;
                ASSERT_EQ(split.Word(text, n + 1), words[n]);
            }
            ASSERT_TRUE(split.Word(text, count + 1).empty());
            std::string_view first[3];
            ASSERT_EQ(split.Split(text, first, 3), std::min(count, 3));
        }
    }
}

// The tests' random choices, a linear congruential stream.
struct zTRandom {
    uint32_t        seed;
    uint32_t        operator()()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
};

// One to three characters of `line` inserted, taken away or changed to
// characters of `alphabet`.
void DamageLine(std::string& line, zTRandom& next, std::string_view alphabet)
{
    for (int edits = 1 + int(next() % 3); edits > 0; --edits) {
        const size_t at = next() % (line.size() + 1);
        const char c = alphabet[next() % alphabet.size()];
        switch (next() % 3) {
            case 0: line.insert(at, 1, c); break;
            case 1: if (at < line.size()) line.erase(at, 1); break;
            default: if (at < line.size()) line[at] = c; break;
        }
    }
}

// A round's line: every fourth one as written (inLayout), the others with
// characters changed, added or taken away.
std::string RoundsLine(int round, const char* text, zTRandom& next, std::string_view alphabet, bool& inLayout)
{
    std::string line(text);
    inLayout = round % 4 == 0;
    if (!inLayout)
        DamageLine(line, next, alphabet);
    return line;
}

// Face lines in the exporter's layout are read in one pass: whatever line
// that pass takes, it reads as the words do. Lines in the layout, and lines
// with characters changed, added or taken away.
TEST(AscWords, FaceLinesReadInOnePassAsByWords)
{
    zTRandom next{ 7 };
    const std::string_view alphabet = " \t:/trABC0123456789-*\rM_EFHIOSLNTD";
    int taken = 0, layoutLines = 0;
    for (int round = 0; round < 20000; ++round) {
        char text[256];
        const int numbers[] = { int(next() % 100000), int(next() % 1000), int(next() % 100000), int(next() % 1000000000),
                                int(next() % 7), int(next() % 40) };
        std::snprintf(text, sizeof text,
                      "%s*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    1\t *MESH_SMOOTHING %d \t*MESH_MTLID %d%s",
                      round % 3 ? "\t\t\t" : "", numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5],
                      round % 5 ? "" : "\r");
        bool inLayout = false;
        const std::string line = RoundsLine(round, text, next, alphabet, inLayout);
        zAsc::zTFaceLine fast;
        const bool read = zAsc::FaceLineInLayout(line, fast);
        if (inLayout) {
            ASSERT_TRUE(read) << line;
            ++layoutLines;
        }
        if (read) {
            ++taken;
            const zAsc::zTFaceLine byWords = zAsc::FaceLineByWords(line);
            ASSERT_EQ(fast, byWords) << "'" << line << "'";
            EXPECT_EQ(byWords.a, zTEXT(line).GetWord(6, ":", " ").GetWord(1, "B", " ").ToInt()) << line;
        }
    }
    EXPECT_GT(taken, layoutLines + 1000);                        // changed lines the pass still takes
}

// Texture face lines in the exporter's layout are read in one pass: whatever
// line that pass takes, it reads as the words do, and the words as GetWord
// and ToInt read them.
TEST(AscWords, TextureFaceLinesReadInOnePassAsByWords)
{
    zTRandom next{ 5 };
    const std::string_view alphabet = " \t\r0123456789-+*_ACEFMT}";
    int taken = 0, layoutLines = 0;
    for (int round = 0; round < 20000; ++round) {
        char text[160];
        std::snprintf(text, sizeof text, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d%s", int(next() % 100000),
                      int(next() % (round % 7 ? 100000 : 1000000000)), int(next() % 100000), int(next() % 100000),
                      round % 5 ? "" : "\r");
        bool inLayout = false;
        const std::string line = RoundsLine(round, text, next, alphabet, inLayout);
        int byWords[3];
        zAsc::TFaceLineByWords(line, byWords);
        const zTEXT asText(line);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(byWords[i], asText.GetWord(7 + 2 * i, zAsc::kBlankTab).ToInt()) << "'" << line << "' corner " << i;
        int fast[3] = { -1, -1, -1 };
        const bool read = zAsc::TFaceLineInLayout(line, fast);
        if (inLayout) {
            ASSERT_TRUE(read) << line;
            ++layoutLines;
        }
        if (read) {
            ++taken;
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(fast[i], byWords[i]) << "'" << line << "' corner " << i;
        }
    }
    EXPECT_EQ(layoutLines, 5000);
    EXPECT_GT(taken, layoutLines + 1000);                        // changed lines the pass still takes
}

// The vector rows (the node's translation, scale and axis, a material's
// colour) read their words 2 to 4 as GetWord and ToFloat do: lines in the
// exporter's layout, changed ones, and random ones.
TEST(AscWords, VectorRowsReadAsGetWordAndToFloat)
{
    zTRandom next{ 13 };
    const std::string_view alphabet = " \t\r0123456789.-+eE*_AMOTRW";
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        if (round % 3 == 2) {
            for (size_t i = 0, length = next() % 60; i < length; ++i)
                line += alphabet[next() % alphabet.size()];
        } else {
            char text[160];
            auto num = [&] { return double(int(next() % 2000000) - 1000000) / 1e4; };
            std::snprintf(text, sizeof text, "\t\t*TM_ROW3 %.4f\t%.4f\t%.4f%s", num(), num(), num(), round % 5 ? "" : "\r");
            line = text;
            if (round % 3 == 1)
                DamageLine(line, next, alphabet);
        }
        float got[3];
        zAsc::VectorByWords(line, got);
        const zTEXT asText(line);
        for (int i = 0; i < 3; ++i) {
            const float want = asText.GetWord(2 + i, zAsc::kBlankTab, zAsc::kBlankTab).ToFloat();
            if (std::isnan(want))
                ASSERT_TRUE(std::isnan(got[i])) << "'" << line << "' value " << i;
            else
                ASSERT_EQ(std::memcmp(&got[i], &want, sizeof want), 0) << "'" << line << "' value " << i;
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

// Numbers as the exporter writes them and beyond, read as strtod reads them
// and then made float: random digits and points, decimals next to the
// points halfway between two floats (where the quick product could round
// the other way), exact halfway points, and the integers past 2^24.
TEST(AscWords, GeneratedNumbersReadAsToFloatReadsThem)
{
    std::vector<std::string> words;
    uint64_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    char text[64];
    for (int i = 0; i < 200000; ++i) {                          // 1 to 17 digits, the point anywhere
        const int count = 1 + int(next() % 17);
        std::string w = next() % 2 ? "-" : "";
        const int point = int(next() % uint64_t(count + 1));
        for (int d = 0; d < count; ++d) {
            if (d == point)
                w += '.';
            w += char('0' + next() % 10);
        }
        words.push_back(w);
    }
    for (int i = 0; i < 200000; ++i) {                          // the exporter's four places
        std::snprintf(text, sizeof text, "%.4f", double(int64_t(next() % 2000000000) - 1000000000) / 1e4);
        words.push_back(text);
    }
    for (int i = 0; i < 100000; ++i) {                          // next to halfway points, 9 to 17 digits
        const float f = std::ldexp(float(next() % (1u << 24)) / float(1 << 24) + 0.5f, int(next() % 80) - 40);
        const double half = (double(f) + double(std::nextafter(f, INFINITY))) / 2;
        std::snprintf(text, sizeof text, "%.*e", int(8 + next() % 9), half);
        const std::string e(text);
        const size_t ePos = e.find('e');
        const int exponent = std::atoi(e.c_str() + ePos + 1);
        if (exponent < -15 || exponent > 15)
            continue;
        std::snprintf(text, sizeof text, "%.*f", std::max(0, int(ePos) - 2 - exponent), half);   // the same digits, plainly
        words.push_back(text);
    }
    for (int i = 0; i < 20000; ++i) {                           // exactly halfway, and the integers past 2^24
        const int64_t n = (int64_t(1) << 23) + int64_t(next() % (1u << 23));
        words.push_back(std::to_string(n) + ".5");
        words.push_back(std::to_string(n) + ".50000");
        words.push_back(std::to_string(2 * n + 1) + ".0");
        words.push_back(std::to_string(4 * n + 2));
    }
    words.insert(words.end(), { "0.0000", "-0.0000", "0.", "-.5", ".", "-.", "9007199254740992", "9007199254740993",
                                "9007199254740992.0", "0.0000000000000001", "1.000000000000001", "16777217.0",
                                "33554434.00", "0.1\t", "7.25\r", "3.5 ", "1.5x" });
    for (const std::string& w : words) {
        const float got = zAsc::WordFloat(w);
        const float want = zTEXT(w).ToFloat();
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "'" << w << "': " << got << " against " << want;
    }
}

// Sample and vertex lines in the exporter's layout are read in one pass, and
// a line repeating the rest of the one before takes its values: whatever the pass
// takes, it reads as the words do, and a rest it takes holds no "}". Read in
// place, where the text runs on past the line, the pass ends where the line
// does, and a line after the head of one before has the rest it has alone.
TEST(AscWords, SampleLinesReadInOnePassAsByWords)
{
    zTRandom next{ 11 };
    const std::string_view alphabet = " \t\r0123456789.-+e}*_ABCLMOPRST";
    int taken = 0, layoutLines = 0, restsTaken = 0, takenAfterHeads = 0;
    std::vector<std::string> heads;                             // of lines taken before
    for (int round = 0; round < 40000; ++round) {
        const int count = round % 2 ? 4 : 3;
        char text[256];
        auto num = [&] { return double(int(next() % 200000) - 100000) / 1e4; };
        static const char* const keywords[] = { "*CONTROL_POS_SAMPLE", "*MESH_VERTEX", "*MESH_TVERT" };
        std::snprintf(text, sizeof text, "\t\t\t%s %d\t%.4f\t%.4f\t%.4f",
                      count == 4 ? "*CONTROL_ROT_SAMPLE" : keywords[next() % 3], int(next() % 200000), num(), num(), num());
        std::string line(text);
        if (count == 4) {
            std::snprintf(text, sizeof text, "\t%.4f", num());
            line += text;
        }
        if (round % 5 == 0)
            line += '\r';
        const bool inLayout = round % 4 < 2;
        if (!inLayout)
            DamageLine(line, next, alphabet);
        const zTEXT asText(line);
        float byWords[4];
        zAsc::SampleByWords(line, count, byWords);
        for (int i = 0; i < count; ++i) {
            const float want = asText.GetWord(7 + 2 * i, zAsc::kBlankTab).ToFloat();
            ASSERT_EQ(std::memcmp(&byWords[i], &want, sizeof want), 0) << "'" << line << "' value " << i;
        }
        // Run on into the next line, a line has its own rest, and after
        // the head of an earlier line the same rest or none.
        const std::string runOn = line + "\n\t\t\t*K 7\t1.5\t2.5\t3.5\t4.5\n";
        std::string_view rest, runOnRest;
        const bool hasRest = zAsc::SampleRest(line, rest);
        ASSERT_EQ(zAsc::SampleRest(runOn, runOnRest), hasRest) << line;
        for (const std::string& head : heads) {
            std::string_view afterHead;
            if (!zAsc::SampleRestAfterHead(runOn, head, afterHead))
                continue;
            ASSERT_TRUE(hasRest) << line;
            ASSERT_EQ(afterHead.data(), runOnRest.data()) << line;
            ++takenAfterHeads;
        }
        if (!hasRest) {
            ASSERT_FALSE(inLayout) << line;
            continue;
        }
        ASSERT_EQ(runOnRest.data() - runOn.data(), rest.data() - line.data()) << line;
        const std::string head(zAsc::SampleHead(line, rest));
        if (heads.size() < 64 && std::find(heads.begin(), heads.end(), head) == heads.end())
            heads.push_back(head);
        ++restsTaken;
        // The rest under another keyword and frame number reads the same.
        const std::string other = "\t\t\t*K  " + std::to_string(next()) + std::string(rest);
        float otherValues[4];
        zAsc::SampleByWords(other, count, otherValues);
        ASSERT_EQ(std::memcmp(otherValues, byWords, sizeof(float) * size_t(count)), 0) << "'" << line << "'";
        float fast[4], runOnValues[4];
        const char* at = runOnRest.data();
        const bool valuesTaken = zAsc::SampleValuesInLayout(rest, count, fast);
        ASSERT_EQ(zAsc::SampleValuesToLineEnd(at, runOn.data() + runOn.size(), count, runOnValues), valuesTaken) << line;
        if (!valuesTaken) {
            ASSERT_FALSE(inLayout) << line;
            continue;
        }
        ASSERT_EQ(at, runOn.data() + line.size()) << line;
        ASSERT_EQ(std::memcmp(runOnValues, fast, sizeof(float) * size_t(count)), 0) << line;
        ++taken;
        layoutLines += inLayout;
        ASSERT_EQ(std::memcmp(fast, byWords, sizeof(float) * size_t(count)), 0) << "'" << line << "'";
        ASSERT_EQ(line.find('}'), std::string::npos) << line;
    }
    EXPECT_EQ(layoutLines, 20000);
    EXPECT_GT(taken, layoutLines + 1000);                        // changed lines the pass still takes
    EXPECT_GT(restsTaken, taken + 1000);                         // and rests it does not take
    EXPECT_GT(takenAfterHeads, 20000);
}

// The track frames' inverse must give Inverse's bits exactly (the caches
// store what comes of them): rotations with the exporter's scale signs,
// general affine frames, frames whose pivots tie, signed zeros,
// near-singular and singular ones, and frames that are not affine or not
// finite (taken by Inverse itself).
TEST(AscInverse, AffineFramesInvertToInversesBits)
{
    std::vector<zMAT4> frames;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 20);   // about -8 .. 8
    };
    for (int i = 0; i < 2000; ++i) {
        zVEC3 axis(next(), next(), next());
        if (axis.Length() == 0.0f)
            axis = zVEC3(0, 1, 0);
        zMAT4 m = zMAT4::MakeRotation(axis * (1.0f / axis.Length()), next());
        m.PostScale(i % 3 == 0 ? zVEC3(-1, 1, -1) : i % 3 == 1 ? zVEC3(1, 1, -1) : zVEC3(1, 1, 1));
        m.SetTranslation(zVEC3(next() * 100.0f, next(), -next() * 1000.0f));
        frames.push_back(m);
        zMAT4 g = zMAT4::MakeIdentity();                       // general affine
        for (int r = 0; r < 3; ++r)
            g.v[r] = zVEC4(next(), next(), next(), next());
        frames.push_back(g);
    }
    for (int i = 0; i < 3000; ++i) {                            // few magnitudes: pivots tie (the first one wins)
        static const float kFew[] = { -2.0f, -1.0f, -0.5f, -0.0f, 0.0f, 0.5f, 1.0f, 2.0f };
        auto few = [&] { return kFew[uint32_t(int32_t(next() * 1e4f)) % 8u]; };
        zMAT4 t = zMAT4::MakeIdentity();
        for (int r = 0; r < 3; ++r)
            t.v[r] = zVEC4(few(), few(), few(), next());
        frames.push_back(t);
    }
    zMAT4 z = zMAT4::MakeIdentity();                           // signed zeros
    z.v[0] = zVEC4(-0.0f, 1.0f, -0.0f, -0.0f);
    z.v[1] = zVEC4(1.0f, -0.0f, 0.0f, -3.0f);
    z.v[2] = zVEC4(-0.0f, 0.0f, -1.0f, 2.0f);
    frames.push_back(z);
    zMAT4 tiny = zMAT4::MakeScaling(zVEC3(1e-30f, 1e30f, 1e-20f));
    tiny.SetTranslation(zVEC3(1e30f, -1e-30f, 3e38f));
    frames.push_back(tiny);
    frames.push_back(zMAT4::MakeScaling(zVEC3(1, 0, 1)));      // singular
    zMAT4 notAffine = zMAT4::MakeIdentity();
    notAffine.v[3] = zVEC4(0.5f, 0, 0, 1);
    frames.push_back(notAffine);
    zMAT4 infinite = zMAT4::MakeIdentity();
    infinite.v[1].w = INFINITY;
    frames.push_back(infinite);
    zMAT4 undefined = zMAT4::MakeIdentity();
    undefined.v[2].y = NAN;
    frames.push_back(undefined);

    for (size_t i = 0; i < frames.size(); ++i) {
        const zMAT4 fast = zAsc::InverseAffine(frames[i]);
        const zMAT4 general = frames[i].Inverse();
        EXPECT_EQ(std::memcmp(&fast, &general, sizeof(zMAT4)), 0) << "frame " << i;
    }
}

} // namespace
