// ============================================================================
//  zString_test.cpp - zTEXT: numbers, case, alignment, words, search, cutting
// ============================================================================
#include "zString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Float text
// ---------------------------------------------------------------------------
struct FloatCase { double value; int digits; const char* text; };

class FloatText : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatText, WritesTheEngineForm)
{
    const FloatCase& c = GetParam();
    EXPECT_EQ(zFloatToText(c.value, c.digits), c.text) << c.value << " at " << c.digits;
}

// The second number counts significant digits, not decimals. Trailing zeros go, but the point
// stays while fewer digits stand before it than were asked for: 15.02 at 3 rounds to 15.0 and
// gives "15.", while 150.2 at 3 uses up all three digits and gives "150". The exponent form, with
// at least three exponent digits, takes over below 0.1 and when the whole part needs more digits
// than allowed, as 1500 does at 3.
INSTANTIATE_TEST_SUITE_P(Table, FloatText, ::testing::Values(
    FloatCase{ 2.5,          9, "2.5" },
    FloatCase{ 100.0,        9, "100." },
    FloatCase{ 0.0,          9, "0." },
    FloatCase{ 0.25,         9, "0.25" },
    FloatCase{ 0.05,         9, "5.e-002" },
    FloatCase{ 1e10,         9, "1.e+010" },
    FloatCase{ -1.5,         9, "-1.5" },
    FloatCase{ 1.0,          9, "1." },
    FloatCase{ 123456789.0,  9, "123456789" },
    FloatCase{ 1234567890.0, 9, "1.23456789e+009" },
    FloatCase{ 0.1,          9, "0.1" },
    FloatCase{ 0.0123,       9, "1.23e-002" },
    FloatCase{ 15.02,        3, "15." },
    FloatCase{ 150.2,        3, "150" },
    FloatCase{ 1500.0,       3, "1.5e+003" },
    FloatCase{ 9.9996,       3, "10." },            // rounds up into the next decade
    FloatCase{ 0.09996,      3, "0.1" },            // rounds up out of the exponent form
    FloatCase{ 1e-120,       9, "1.e-120" },
    FloatCase{ 5.0,          1, "5" },              // no decimals left: no point
    FloatCase{ 0.05,         1, "5.e-002" },
    FloatCase{ 1.0 / 3.0,   20, "0.333333333" }));  // more than 9 digits gives 9

TEST(FloatTextSpecial, InfinityAndNanReadBackWithAtof)
{
    EXPECT_EQ(zFloatToText(INFINITY, 9), "inf");
    EXPECT_EQ(zFloatToText(-INFINITY, 9), "-inf");
    EXPECT_EQ(zFloatToText(NAN, 9), "nan");
    EXPECT_EQ(zFloatToText(-NAN, 9), "nan");
    EXPECT_TRUE(std::isinf(zTEXT("-inf").ToFloat()));
    EXPECT_TRUE(std::isnan(zTEXT("nan").ToFloat()));
}

TEST(FloatTextSpecial, FloatConstructorUsesTheSameFormAndDefaultsToNineDigits)
{
    EXPECT_EQ(zTEXT(2.5f), "2.5");
    EXPECT_EQ(zTEXT(0.1f), "0.100000001");          // the float's own value, not 0.1
    EXPECT_EQ(zTEXT(150.2f, 3), "150");
    EXPECT_EQ(zTEXT(0.25), "0.25");
}

TEST(FloatTextSpecial, IgnoresTheHostLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the machine has one.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Under a decimal comma, printf would write "2,5" and strtod would stop at the point and read
    // 2. Both directions must keep the point, or text written on one machine could not be read on
    // another.
    EXPECT_EQ(zFloatToText(2.5, 9), "2.5");
    EXPECT_FLOAT_EQ(zTEXT("2.5").ToFloat(), 2.5f);
    // The locale belongs to the whole process, so later tests would inherit it. EXPECT does not
    // leave the function, so this line is also reached after a failure; the skip above leaves with
    // the locale unchanged, because its setlocale failed.
    std::setlocale(LC_ALL, saved.c_str());
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------
TEST(TextNumbers, IntegersAreDecimal)
{
    EXPECT_EQ(zTEXT(-42), "-42");
    EXPECT_EQ(zTEXT(0), "0");
    EXPECT_EQ(zTEXT(-2147483647L - 1), "-2147483648");
    EXPECT_EQ(zTEXT(4294967295UL), "4294967295");
    EXPECT_EQ(zTEXT(7u), "7");
}

TEST(TextNumbers, ToIntAndToFloatReadTheLeadingNumberLikeTheCLibrary)
{
    // "3.75e2x" separates the two readers: ToInt stops at the point and gives 3, ToFloat takes the
    // exponent too and gives 375. Both skip leading blanks and tabs, accept a sign, ignore what
    // follows the number, and give 0 when no number starts the text.
    struct { const char* text; int i; float f; } cases[] = {
        { "  -17abc", -17, -17.f },
        { "+8",       8,   8.f   },
        { "abc",      0,   0.f   },
        { "",         0,   0.f   },
        { "3.75e2x",  3,   375.f },
        { "\t12 13",  12,  12.f  },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zTEXT(c.text).ToInt(), c.i) << c.text;
        EXPECT_FLOAT_EQ(zTEXT(c.text).ToFloat(), c.f) << c.text;
    }
}

TEST(TextNumbers, ToIntClampsInsteadOfOverflowing)
{
    // Where long has 64 bits, strtol can hold 99999999999 and reports no overflow, so the limit
    // must be applied to int. Merely cutting to 32 bits would give 1215752191.
    EXPECT_EQ(zTEXT("99999999999").ToInt(), 2147483647);
    EXPECT_EQ(zTEXT("-99999999999").ToInt(), -2147483647 - 1);
}

TEST(TextConstruction, NullAndEmptyGiveTheEmptyCString)
{
    const char* none = nullptr;
    EXPECT_STREQ(zTEXT(none).c_str(), "");
    EXPECT_STREQ(zTEXT().c_str(), "");
    EXPECT_EQ(zSTR_EMPTY, "");
    EXPECT_EQ(zSTR_SKIP, "\r\t ");
    EXPECT_EQ(zTEXT::Spaces(3), "   ");
    EXPECT_EQ(zTEXT::Spaces(-1), "");
}

TEST(TextConstruction, ConcatenationInEveryCombination)
{
    zTEXT a("ab");
    EXPECT_EQ(a + zTEXT("cd"), "abcd");
    EXPECT_EQ("x" + a, "xab");
    // The character has to join as a character. zTEXT can also be built from an integer, and by
    // that path 'x' would become its decimal code, 120 in ASCII, and give "120ab".
    EXPECT_EQ('x' + a, "xab");
    EXPECT_EQ(a + "y", "aby");
    EXPECT_EQ(a + 'y', "aby");
    EXPECT_EQ(a, "ab");
}

TEST(TextConstruction, CopiesAreIndependent)
{
    zTEXT a("name");
    zTEXT b = a;
    b.ToUpper();
    EXPECT_EQ(a, "name");
    EXPECT_EQ(b, "NAME");
    a = a;
    EXPECT_EQ(a, "name");
}

// ---------------------------------------------------------------------------
// Case mapping
// ---------------------------------------------------------------------------
struct AccentRow { unsigned char capital, small; };

// One pair of code page bytes per row, capital first. The rows serve twice: as the expected
// mapping and as the list of bytes that EveryOtherByteIsLeftAlone leaves out. A pair added to the
// mapping needs a row here, or that test fails.
const AccentRow kAccentRows[] = {
    { 0x9A, 0x81 }, { 0x90, 0x82 }, { 0xB6, 0x83 }, { 0x8E, 0x84 }, { 0xB7, 0x85 },
    { 0x8F, 0x86 }, { 0x80, 0x87 }, { 0xD2, 0x88 }, { 0xD3, 0x89 }, { 0xD4, 0x8A },
    { 0xD8, 0x8B }, { 0xD7, 0x8C }, { 0xDE, 0x8D }, { 0x92, 0x91 }, { 0xE2, 0x93 },
    { 0x99, 0x94 }, { 0xE3, 0x95 }, { 0xEA, 0x96 }, { 0xEB, 0x97 }, { 0x9D, 0x9B },
    { 0xB5, 0xA0 }, { 0xD6, 0xA1 }, { 0xE0, 0xA2 }, { 0xE9, 0xA3 }, { 0xA5, 0xA4 },
    { 0xC7, 0xC6 }, { 0xE5, 0xE4 }, { 0xE8, 0xE7 }, { 0xED, 0xEC },
    { 0xD1, 0xD0 },                                     // eth, our own pairing
};

TEST(TextCase, AccentedTableMapsBothWays)
{
    for (const AccentRow& r : kAccentRows) {
        // The cast to char selects a text of one character; an integer would be written out as a
        // number. Results go back through unsigned char because char may be signed, and then 0x9A
        // would compare as -102 instead of 154.
        zTEXT small(static_cast<char>(r.small));
        zTEXT capital(static_cast<char>(r.capital));
        EXPECT_EQ(static_cast<unsigned char>(small.ToUpper()[0]), r.capital) << std::hex << int(r.small);
        EXPECT_EQ(static_cast<unsigned char>(capital.ToLower()[0]), r.small) << std::hex << int(r.capital);
    }
}

TEST(TextCase, EveryOtherByteIsLeftAlone)
{
    for (int b = 0; b < 256; ++b) {
        bool ascii = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        bool table = false;
        for (const AccentRow& r : kAccentRows)
            table = table || b == r.small || b == r.capital;
        if (ascii || table)
            continue;
        zTEXT t(static_cast<char>(b));
        EXPECT_EQ(static_cast<unsigned char>(t.ToUpper()[0]), b) << b;
        EXPECT_EQ(static_cast<unsigned char>(t.ToLower()[0]), b) << b;
    }
    // y with diaeresis has no capital in this code page.
    zTEXT y("\x98");
    EXPECT_EQ(y.ToUpper(), "\x98");
}

TEST(TextCase, CapitalsStayCapitalAndSmallsStaySmall)
{
    // Bytes already in the wanted case must stay. A mapping that simply exchanged the two bytes of
    // a pair would pass AccentedTableMapsBothWays and fail here.
    for (const AccentRow& r : kAccentRows) {
        zTEXT capital(static_cast<char>(r.capital));
        zTEXT small(static_cast<char>(r.small));
        EXPECT_EQ(static_cast<unsigned char>(capital.ToUpper()[0]), r.capital);
        EXPECT_EQ(static_cast<unsigned char>(small.ToLower()[0]), r.small);
    }
}

TEST(TextCase, MapsAsciiAndKeepsEmbeddedZeroBytes)
{
    // The length is given because a plain C string would end at the zero byte and only "Hello"
    // would be tested: 5 letters, the zero, W, the accented byte and 3 letters make 11. The letter
    // after the hex escape must not be a hex digit, or it would become part of the escape.
    zTEXT t(std::string("Hello\0W\x84rld", 11));
    EXPECT_EQ(t.ToUpper(), std::string("HELLO\0W\x8ERLD", 11));
    EXPECT_EQ(t.ToLower(), std::string("hello\0w\x84rld", 11));
}

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------
TEST(TextAlign, PadsAsTheKindSays)
{
    // The width is a minimum, so longer text is not cut. Centring "ab" in 7 leaves 5 places, of
    // which 5 / 2 = 2 go in front and 3 behind. The kind names where the text ends up: zSTR_LEFT
    // fills behind it, zSTR_RIGHT in front.
    struct { const char* text; int kind, width; char fill; const char* result; } cases[] = {
        { "abc", zSTR_CENTER, 7, '*', "**abc**" },
        { "ab",  zSTR_CENTER, 7, '*', "**ab***" },      // the smaller half in front
        { "1:5", zSTR_LEFT,   8, 0,   "1:5     " },     // fill 0 is the blank
        { "7",   zSTR_RIGHT,  3, '0', "007" },
        { "long", zSTR_RIGHT, 4, '*', "long" },         // already wide enough
        { "long", zSTR_LEFT,  2, '*', "long" },
        { "x",   9,           5, '*', "x" },            // unknown kind
        { "x",   zSTR_LEFT,  -3, '*', "x" },
    };
    for (const auto& c : cases) {
        zTEXT t(c.text);
        EXPECT_EQ(t.Align(c.kind, c.width, c.fill), c.result) << c.text << " kind " << c.kind;
    }
}

// ---------------------------------------------------------------------------
// Word parsing
// ---------------------------------------------------------------------------
struct WordCase { const char* text; int n; const char* delimiters; const char* skip; const char* word; };

class GetWordTable : public ::testing::TestWithParam<WordCase> {};

TEST_P(GetWordTable, FindsTheNthWord)
{
    const WordCase& c = GetParam();
    zTEXT text(c.text);
    EXPECT_EQ(text.GetWord(c.n, c.delimiters, c.skip), c.word) << '"' << c.text << "\" word " << c.n;
    const char* at = text.FindWord(c.n, c.delimiters, c.skip);
    // An empty expected word stands for no such word: GetWord then gives empty text and FindWord
    // gives null.
    if (*c.word == 0) {
        EXPECT_EQ(at, nullptr);
    } else {
        ASSERT_NE(at, nullptr);
        // The pointer leads into the full text, with no terminator at the end of the word, so only
        // as many characters as the word has are compared.
        EXPECT_EQ(std::string(at, std::string(c.word).size()), c.word);
        EXPECT_GE(at, text.c_str());
        EXPECT_LT(at, text.c_str() + text.size());
    }
}

// Words count from 1. Skip characters separate words and vanish; a delimiter ends a word and is a
// word itself, so "set x=5" has four: set, x, = and 5. An index outside that range gives no word.
INSTANTIATE_TEST_SUITE_P(Table, GetWordTable, ::testing::Values(
    WordCase{ "set x=5", 1, "=", " ", "set" },
    WordCase{ "set x=5", 2, "=", " ", "x" },
    WordCase{ "set x=5", 3, "=", " ", "=" },
    WordCase{ "set x=5", 4, "=", " ", "5" },
    WordCase{ "set x=5", 5, "=", " ", "" },
    WordCase{ "   ",     1, "=", " ", "" },
    WordCase{ "a,b",     2, ",", " ", "," },
    WordCase{ "a,b",     0, ",", " ", "" },
    WordCase{ "a,b",    -1, ",", " ", "" },
    WordCase{ "a,,b",    3, ",", " ", "," },           // two delimiters are two words
    WordCase{ "a,,b",    4, ",", " ", "b" },
    WordCase{ "a =b",    2, "=", "= ", "b" },          // skip wins over delimiter
    WordCase{ "\tcmd\r\narg", 2, "", "\r\t ", "\narg" },
    WordCase{ "one  two", 2, "", " ", "two" },
    WordCase{ "",        1, "=", " ", "" }));

TEST(TextWords, GetWordWithoutSkipSetSkipsOnlyBlanks)
{
    zTEXT t("a\tb c");
    EXPECT_EQ(t.GetWord(1, ","), "a\tb");
    EXPECT_EQ(t.GetWord(2, ","), "c");
    EXPECT_EQ(t.GetWord(1, ",", zSTR_SKIP), "a");
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------
TEST(TextSearch, NthOccurrenceDoesNotOverlap)
{
    // Hits count from 1 and the search goes on behind the last hit: "aa" in "aaaa" is found at 0
    // and 2, not at 1. The backward search counts from the end but still returns positions from
    // the front, so in "abcabcab" its second hit is 0. No hit gives -1. Empty search text matches
    // at the near end, 0 or the length, for n 1 and 5 alike.
    struct { const char* text; const char* what; int n; int forward; int backward; } cases[] = {
        { "aaaa",      "aa", 1,  0,  2 },
        { "aaaa",      "aa", 2,  2,  0 },
        { "aaaa",      "aa", 3, -1, -1 },
        { "aaaa",      "aa", 0, -1, -1 },
        { "aaaa",      "aa", -2, -1, -1 },
        { "x.y.z.w",   ".",  2,  3,  3 },
        { "x.y.z.w",   ".",  3,  5,  1 },
        { "abcabcab",  "abc", 2, 3,  0 },
        { "abc",       "zz", 1, -1, -1 },
        { "",          "a",  1, -1, -1 },
        { "abc",       "",   1,  0,  3 },
        { "abc",       "",   5,  0,  3 },
    };
    for (const auto& c : cases) {
        zTEXT t(c.text);
        EXPECT_EQ(t.Search(c.what, c.n), c.forward) << c.text << " / " << c.what << " #" << c.n;
        EXPECT_EQ(t.SearchBackward(c.what, c.n), c.backward) << c.text << " / " << c.what << " #" << c.n;
    }
}

// ---------------------------------------------------------------------------
// Cutting
// ---------------------------------------------------------------------------
TEST(TextCut, DeleteAndCropAroundTheFirstOccurrence)
{
    // Only the first "::", at position 5, decides; the second stays as text. Crop keeps exactly
    // what Delete removes, so the two results of a row add up to the 17 characters of the source.
    struct { int kind; const char* deleted; const char* cropped; } cases[] = {
        { zSTR_ONLY,   "left-right::end", "::" },
        { zSTR_BEFORE, "::right::end",    "left-" },
        { zSTR_AFTER,  "left-::",         "right::end" },
        { zSTR_TO,     "right::end",      "left-::" },
        { zSTR_FROM,   "left-",           "::right::end" },
        { 17,          "left-right::end", "::" },           // unknown kinds act as the occurrence
    };
    for (const auto& c : cases) {
        const zTEXT source("left-::right::end");
        zTEXT d(source), k(source);
        EXPECT_EQ(d.Delete("::", c.kind), c.deleted) << "kind " << c.kind;
        EXPECT_EQ(k.Crop("::", c.kind), c.cropped) << "kind " << c.kind;
        EXPECT_EQ(source.Without("::", c.kind), c.deleted);
        EXPECT_EQ(source.Substr("::", c.kind), c.cropped);
        EXPECT_EQ(source, "left-::right::end");
    }
}

TEST(TextCut, AbsentTextEmptiesCropButLeavesDelete)
{
    zTEXT d("abc"), k("abc");
    EXPECT_EQ(d.Delete("x", zSTR_AFTER), "abc");
    EXPECT_EQ(k.Crop("x", zSTR_AFTER), "");
    EXPECT_EQ(zTEXT("abc").Without("x", zSTR_ONLY), "abc");
    EXPECT_EQ(zTEXT("abc").Substr("x", zSTR_ONLY), "");
}

TEST(TextCut, CropByPositionNeverReadsPastTheEnd)
{
    // The length is cut to what is left: from 2 only three characters remain, so 99 gives "cde".
    // Position 5 equals the size and is already outside.
    struct { int pos, len; const char* result; } cases[] = {
        { 1, 2,  "bc" },
        { 2, 99, "cde" },
        { 0, 0,  "" },
        { 5, 1,  "" },          // at the end
        { 9, 1,  "" },          // past the end
        { -1, 2, "" },          // negative position counts as outside
        { 3, -1, "de" },        // negative length: to the end
    };
    for (const auto& c : cases) {
        zTEXT t("abcde");
        EXPECT_EQ(zTEXT("abcde").Substr(c.pos, c.len), c.result) << c.pos << "," << c.len;
        EXPECT_EQ(t.Crop(c.pos, c.len), c.result) << c.pos << "," << c.len;
    }
}

} // namespace
