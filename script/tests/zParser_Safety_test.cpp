// ============================================================================
//  zParser_Safety_test.cpp - objects reached through parameters of another
//  class, member layouts of loaded images, float constants in int constants
//  and images without INSTANCE_HELP
// ============================================================================
#include "zParser.h"
#include "zScriptFileKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct oSSmall { int32_t a; zSTRINGSLOT label; int32_t b; };    // script class C_SMALL
static_assert(sizeof(oSSmall) == 24);

// SELF is always taken for a parameter of an instance type, whatever its class.
const char kOtherClass[] =
    "class C_SMALL { var int a; var string label; var int b; };\n"
    "class C_BIG { var int x; var int pad[8]; var int far; };\n"
    "func void Touch (var C_BIG other) { other.x = 5; other.pad[0] = 6; other.pad[3] = 7; other.pad[4] = 8;\n"
    "    other.far = 9; };\n"
    "instance SMALL (C_SMALL) { Touch (SELF); };\n";

class ScriptSafety : public zCScriptFileFixture {
protected:
    zCLogRecorder log;
};

} // namespace

TEST_F(ScriptSafety, AnObjectPassedToAParameterOfAnotherClassIsAddressedByItsOwnClass)
{
    zCScriptParser parser;
    parser.SetStopOnError(0);
    parser.ParseText(kOtherClass, "OTHER.D");
    parser.Link();
    ASSERT_FALSE(parser.HasError());

    // On the heap with nothing after it, so that a write past it is seen.
    auto object = std::make_unique<oSSmall>();
    for (int prepared : { 1, 0 }) {
        *object = oSSmall();
        log.Clear();
        parser.EnablePreparedRun(prepared);
        zTEXT name("SMALL");
        ASSERT_TRUE(parser.CreateInstanceByName(name, object.get()));
        EXPECT_EQ(object->a, 5);                                // C_BIG.X meets the int C_SMALL.A: it lands
        EXPECT_FALSE(object->label.IsSet());                    // an int never over the string slot
        EXPECT_EQ(object->b, 8);                                // PAD[4] meets the int C_SMALL.B
        EXPECT_EQ(log.Count("U:PAR: Adressing an Instance of another Class : C_BIG.PAD"), 2);
        EXPECT_TRUE(log.Contains("U:PAR: Adressing an Instance of another Class : C_BIG.FAR"));  // past the object
        zCScriptSymbol::SetInstance(nullptr);
    }
}

TEST_F(ScriptSafety, AMemberWriteAfterACallWithAnotherClassLandsInTheOwnObject)
{
    // PEEK leaves its parameter current, bound to SMALL's object: the
    // members of the instance body that follow go to that object.
    zCScriptParser parser;
    parser.SetStopOnError(0);
    parser.ParseText("class C_SMALL { var int a; var string label; var int b; };\n"
                     "class C_OTHER { var int first; };\n"
                     "func void Peek (var C_OTHER what) { what.first = 7; };\n"
                     "instance SMALL (C_SMALL) { a = 1; Peek (SELF); b = a + 1; label = \"kept\"; };\n", "AFTER.D");
    parser.Link();
    ASSERT_FALSE(parser.HasError());
    for (int prepared : { 1, 0 }) {
        oSSmall small;
        parser.EnablePreparedRun(prepared);
        zTEXT name("SMALL");
        ASSERT_TRUE(parser.CreateInstanceByName(name, &small));
        EXPECT_EQ(small.a, 7);
        EXPECT_EQ(small.b, 8);
        EXPECT_EQ(small.label.Get(), "kept");
        EXPECT_FALSE(log.Contains("Adressing an Instance of another Class"));
        zCScriptSymbol::SetInstance(nullptr);
    }
}

TEST_F(ScriptSafety, ImagesWithOverlappingOrMisalignedMembersAreRefused)
{
    struct Case { const char* member; int offset; } const cases[] = {
        { "C.S", 0 },           // the string over the int
        { "C.S", 6 },           // a string off its alignment
        { "C.F", 12 },          // the float inside the string
        { "C.A", 2 },           // the whole block off its alignment
    };
    for (const Case& c : cases) {
        {
            zCScriptParser writer;
            writer.ParseText("class C { var int a; var string s; var float f; };\n"
                             "instance I (C) { a = 1; };\n", "LAYOUT.D");
            writer.Link();
            ASSERT_FALSE(writer.HasError());
            zCScriptSymbol* member = writer.GetSymbolByName(c.member);
            member->SetOffset(c.offset);
            if (c.offset == 2) {                                // every member moved alike
                writer.GetSymbolByName("C.S")->SetOffset(6);
                writer.GetSymbolByName("C.F")->SetOffset(22);
            }
            ASSERT_EQ(writer.SaveDat("LAYOUT.DAT"), 0);
        }
        log.Clear();
        zCScriptParser reader;
        reader.SetStopOnError(0);
        EXPECT_EQ(reader.Parse("LAYOUT.DAT"), -1) << c.member << " " << c.offset;
        EXPECT_TRUE(log.Contains("U:PAR: Member offset does not fit its class : ")) << c.member << " " << c.offset;
        EXPECT_TRUE(log.Contains("Dat-File is not compatible.")) << c.member << " " << c.offset;
    }

    // The layout as compiled, relocated as the engine relocates it, loads.
    {
        zCScriptParser writer;
        writer.ParseText("class C { var int a; var string s; var float f; };\n", "LAYOUT.D");
        writer.RelocateClassMembers("C", 284);
        writer.Link();
        ASSERT_EQ(writer.SaveDat("LAYOUT.DAT"), 0);
    }
    zCScriptParser reader;
    EXPECT_EQ(reader.Parse("LAYOUT.DAT"), 0);
    EXPECT_EQ(reader.GetSymbolByName("C.F")->GetOffset(), 284 + 20);
}

TEST_F(ScriptSafety, AFloatConstantInsideAnIntConstantGivesItsBits)
{
    zCScriptParser parser;
    parser.SetStopOnError(0);
    parser.ParseText("const float HALF = 0.5;\n"
                     "const float SCALE[2] = { 1.0, -2.0 };\n"
                     "const int BITS = HALF;\n"
                     "const int MORE = SCALE[1] + 0;\n", "BITS.D");
    EXPECT_FALSE(parser.HasError());
    EXPECT_FALSE(log.Contains("Wrong type"));
    int bits, more;
    parser.GetSymbolByName("BITS")->GetValue(bits);
    parser.GetSymbolByName("MORE")->GetValue(more);
    EXPECT_EQ(static_cast<uint32_t>(bits), 0x3F000000u);
    EXPECT_EQ(static_cast<uint32_t>(more), 0xC0000000u);
}

TEST_F(ScriptSafety, AnImageWithoutInstanceHelpLoadsAndRuns)
{
    zCScriptByteWriter out;
    out.WriteByte(0x3C);
    out.WriteInt(1);
    out.WriteInt(0);                                            // the sorted index
    out.WriteInt(1);
    out.WriteLine("MAIN");
    const int function = zPAR_TYPE_FUNC, flags = zPAR_FLAG_CONST | zPAR_FLAG_RETURN, result = zPAR_TYPE_INT;
    for (int word : { 0, function, flags, 0, result, 0, 0, 0, 0, 0 })
        out.WriteInt(word);
    out.WriteInt(0);                                            // code address
    out.WriteInt(-1);                                           // no parent
    out.WriteInt(6);                                            // push 42, return
    out.WriteBytes("\x40\x2A\x00\x00\x00\x3C", 6);
    Put("_COMPILED/NOHELP.DAT", out.GetData());

    zCScriptParser parser;
    ASSERT_EQ(parser.Parse("NOHELP.DAT"), 0);
    EXPECT_EQ(parser.GetInstanceHelpIndex(), -1);
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("MAIN")), 42);

    // An engine function returning an instance then gives none, and says so.
    parser.SetStopOnError(0);
    parser.SetReturnInstance(nullptr);
    EXPECT_EQ(parser.GetInstance(), nullptr);
}
