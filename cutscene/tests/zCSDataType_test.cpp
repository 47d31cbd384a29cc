// ============================================================================
//  zCSDataType_test.cpp - cutscene parameters: conversions, lines, types
// ============================================================================
#include "zCSTestKit.h"
#include "zTestSupport.h"
#include "zVob.h"

#include <gtest/gtest.h>

// The tests here cover a single parameter: what it converts to, the line it writes and the type it
// reads back as. A conversion that a type does not offer gives the neutral value of the base type,
// which is 0, an empty text or a null vob, and reports nothing to the caller.
TEST(CutsceneParameter, ConvertsToEveryFormAsItsTypeSays)
{
    zCCSDataType base;
    EXPECT_EQ(base.GetInt(), 0);
    EXPECT_EQ(base.GetText(), "");
    EXPECT_EQ(base.GetFloat(), 0.0f);
    EXPECT_EQ(base.GetVob(), nullptr);

    // The fraction is cut off toward zero, not rounded: 2.7 gives 2 and -2.7 gives -2.
    EXPECT_EQ(zCCSFloat(2.7f).GetInt(), 2);
    EXPECT_EQ(zCCSFloat(-2.7f).GetInt(), -2);
    EXPECT_EQ(zCCSFloat(3e30f).GetInt(), INT_MAX);                 // out of range: clamped, not undefined
    EXPECT_EQ(zCCSString("12").GetInt(), 0);                       // strings are not numbers
    EXPECT_EQ(zCCSString("12").GetFloat(), 0.0f);
    EXPECT_EQ(zCCSInteger(-7).GetText(), "-7");
    EXPECT_EQ(zCCSInteger(-7).GetFloat(), -7.0f);
}

// The fewest digits (nine at most) that read back as the same float.
TEST(CutsceneParameter, FloatTextKeepsThePointAndReadsBack)
{
    // The point is written even without a fraction, as in "2.", and an exponent has three digits.
    // 0.1 is still written plainly, while 0.05 already takes the exponent form. 123456.789f needs
    // eight digits, since the seven of 123456.8 would read back as a different float.
    struct { float value; const char* text; } cases[] = {
        { 0.5f, "0.5" }, { 2.0f, "2." }, { 0.0f, "0." }, { 0.05f, "5.e-002" }, { 123456.789f, "123456.79" },
        { 1.0e9f, "1.e+009" }, { -1.5e-7f, "-1.5e-007" }, { 0.1f, "0.1" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zCCSFloat(c.value).GetText(), c.text) << c.value;
        EXPECT_EQ(zTEXT(c.text).ToFloat(), c.value) << c.text;     // both forms read back
    }
}

TEST(CutsceneParameter, VobReferenceBindsOnlyItsExactName)
{
    zCVob vob;
    zCCSComplex ref("A");
    // The comparison is exact to the case, unlike the binding of roles to managers. A reference
    // offered another name stays unbound, so every vob can be offered to every reference.
    ref.BindVob("a", &vob);
    EXPECT_EQ(ref.GetVob(), nullptr);
    ref.BindVob("A", &vob);
    EXPECT_EQ(ref.GetVob(), &vob);
    EXPECT_EQ(ref.GetText(), "A");
    EXPECT_EQ(ref.GetInt(), 0);
}

TEST(CutsceneParameter, EachTypeWritesItsLine)
{
    zCScratchRoot root("cs-param");
    // The command only carries the parameters, so its missing name is written as UNKNOWN.
    zCCSAtomicBlock block(-1);
    block.AddParameter(new zCCSInteger(-5));
    block.AddParameter(new zCCSFloat(0.05f));
    block.AddParameter(new zCCSString("T_NOD"));
    block.AddParameter(new zCCSComplex("A"));
    zCLogRecorder log;
    EXPECT_EQ(zCSWriteText(block),
              "zCCSAtomicBlock (UNKNOWN)\r\n{\r\n"
              "INT (-5);\r\nFLOAT (5.e-002);\r\nSTRING (T_NOD);\r\nCLASS VOBSTRING (A);\r\n}\r\n");
}

// Every line decides its type by the text before its first parenthesis, so
// a value holding a type word keeps the type of its line.
TEST(CutsceneParameter, LineReadsBackAsItsOwnType)
{
    // The value runs from the first opening to the first closing parenthesis, or to the end of the
    // line if none follows. "STRING (STRING (X));" therefore keeps "STRING (X". Numbers out of
    // range are not refused: the integer stops at 2147483647 and the float becomes infinite.
    struct { const char* line; const char* type; const char* text; } cases[] = {
        { "INT (5);",                  "INT",     "5" },
        { "FLOAT (0.5);",              "FLOAT",   "0.5" },
        { "STRING (T_NOD);",           "STRING",  "T_NOD" },
        { "CLASS VOBSTRING (A);",      "CLASS",   "A" },
        { "STRING (WP_INTRO);",        "STRING",  "WP_INTRO" },
        { "STRING (FLOATING CLASS);",  "STRING",  "FLOATING CLASS" },
        { "CLASS VOBSTRING (INT_1);",  "CLASS",   "INT_1" },
        { "STRING (STRING (X));",      "STRING",  "STRING (X" },
        { "STRING ();",                "STRING",  "" },                // an empty text reads back empty
        { "STRING (A",                 "STRING",  "A" },
        { "  INT (99999999999);",      "INT",     "2147483647" },
        { "FLOAT (1e99);",             "FLOAT",   "inf" },
    };
    zCLogRecorder log;
    for (const auto& c : cases) {
        zCCSAtomicBlock block;
        block.ParseText(c.line);
        ASSERT_EQ(block.GetNumParameters(), 1) << c.line;
        zCCSDataType* p = block.GetParameter(0);
        // A dynamic_cast also succeeds for a base class, so the reference is asked for before the
        // string. If it were also a string, the other order would hide it.
        std::string type = dynamic_cast<zCCSComplex*>(p)   ? "CLASS"
                         : dynamic_cast<zCCSString*>(p)    ? "STRING"
                         : dynamic_cast<zCCSInteger*>(p)   ? "INT"
                         : dynamic_cast<zCCSFloat*>(p)     ? "FLOAT" : "?";
        EXPECT_EQ(type, c.type) << c.line;
        EXPECT_EQ(p->GetText(), c.text) << c.line;
        EXPECT_EQ(p->GetVob(), nullptr) << c.line;
    }
    EXPECT_EQ(log.Count("unknown datatype"), 0);
}

TEST(CutsceneParameter, UnknownTypeIsReportedAndEmptyLineIgnored)
{
    zCLogRecorder log;
    zCCSAtomicBlock block;
    block.ParseText("");
    EXPECT_TRUE(log.Lines().empty());
    block.ParseText("FOO (1);");
    block.ParseText("(INT);");                                     // the type word must stand before "("
    EXPECT_EQ(block.GetNumParameters(), 0);
    // Each of the two lines is reported and skipped on its own, without adding a parameter.
    EXPECT_EQ(log.Count("A: zCAtomicBlock : unknown datatype >skiped"), 2);
}
