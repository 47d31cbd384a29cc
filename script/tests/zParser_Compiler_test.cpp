// ============================================================================
//  zParser_Compiler_test.cpp - the language: declarations, statements,
//  expressions, code generation and the compiler's error reports
// ============================================================================
#include "zParser.h"
#include "zScriptFileKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
//  The engine side of the language fixture: C_ITEM bound to oCTestItem
// ----------------------------------------------------------------------------
struct oSItemBlock {                        // script class C_ITEM
    // Members follow the script class member by member, and the byte offsets on the right leave no
    // gaps. Each string slot takes 16 bytes, so two of them after the 4-byte id put weight at 4 +
    // 2 * 16 = 36.
    int32_t         id;                     //  0
    zSTRINGSLOT     label[2];               //  4
    float           weight;                 // 36
    int32_t         onUse;                  // 40
    zSTRINGPSLOT    alias;                  // 44
};
// Scripts reach these members by byte offset, so a slot type that changes size must break the
// build here rather than shift data silently at run time.
static_assert(sizeof(oSItemBlock) == 48);
static_assert(offsetof(oSItemBlock, weight) == 36);

class oCTestItem {
public:
    virtual         ~oCTestItem() = default;
    int             engineOwn = 0;
    oSItemBlock     block = {};
};

// Non-owning list that FindItem searches. It points at members of the running fixture, so TearDown
// must empty it before they are destroyed.
std::vector<oCTestItem*> s_items;

// Arguments come off the stack last first, so factor is read before item. An id of 15 with factor
// 3 gives 45; a null instance gives -1 instead of being dereferenced.
int ItemValue()                             // int ItemValue(C_ITEM item, int factor)
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    int factor;
    parser->GetParameter(factor);
    auto* item = static_cast<oCTestItem*>(parser->GetInstance());
    parser->SetReturnInt(item ? item->block.id * factor : -1);
    return 0;
}

// The loop runs on after a hit, so the last match wins: itemA and itemB both end up with id 7, and
// searching for 7 returns itemB, which is registered later. An unknown id returns a null instance.
int FindItem()                              // C_ITEM FindItem(int id)
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    int id;
    parser->GetParameter(id);
    oCTestItem* found = nullptr;
    for (oCTestItem* item : s_items)
        if (item->block.id == id)
            found = item;
    parser->SetReturnInstance(found);
    return 0;
}

// Compiles LANGUAGE.D afresh for each test and creates its four instances in real C++ objects, so
// a test can compare what the script wrote with what the engine side sees.
class ScriptLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current instance is static state shared by all parsers. It is cleared both here and
        // in TearDown so that no test starts with, or leaves behind, a pointer to a destroyed
        // object.
        zCScriptSymbol::SetInstance(nullptr);
        // In DefineExternal the return type comes first, then the parameter types in script order,
        // which is the reverse of the order in which the C++ function fetches them.
        parser.DefineExternal("ItemValue", ItemValue, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
        parser.DefineExternal("FindItem", FindItem, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
        parser.ParseText(zReadScriptFixture("LANGUAGE.D").c_str(), "LANGUAGE.D");
        // Must come before any instance is created, because the instance code writes through the
        // relocated offsets.
        parser.RelocateClassMembers("C_ITEM", zSCRIPT_BLOCK_OFFSET(oCTestItem, block));
        parser.Link();
        ASSERT_FALSE(parser.HasError());
        // The size compared is that of the block, not of the whole oCTestItem, since the script
        // class describes the block alone. A fatal failure in SetUp makes gtest skip the test
        // body.
        ASSERT_TRUE(parser.CheckClassSizeByName("C_ITEM", sizeof(oSItemBlock)));
        // Registered before the instances are created, so FindItem already sees all four objects
        // if script code calls it from then on.
        for (oCTestItem* item : { &sword, &itemA, &itemB, &empty })
            s_items.push_back(item);
        zTEXT names[] = { "ITEM_SWORD", "ITEM_A", "ITEM_B", "ITEM_EMPTY" };
        oCTestItem* objects[] = { &sword, &itemA, &itemB, &empty };
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(parser.CreateInstanceByName(names[i], objects[i]));
    }
    void TearDown() override
    {
        s_items.clear();
        zCScriptSymbol::SetInstance(nullptr);
    }

    // For script functions without parameters. CallScriptFunction returns a pointer to the result,
    // hence the dereference.
    int Call(const char* function) { return *zCScriptParser::CallScriptFunction(&parser, parser.GetIndex(function)); }
    // The type of the local picks the GetValue overload, which is why Float exists separately. The
    // name must belong to an existing symbol, because the lookup result is used unchecked; element
    // is the array index.
    int Int(const char* name, int element = 0)
    {
        int value;
        parser.GetSymbolByName(name)->GetValue(value, element);
        return value;
    }
    float Float(const char* name, int element = 0)
    {
        float value;
        parser.GetSymbolByName(name)->GetValue(value, element);
        return value;
    }

    // Declared ahead of the parser so that it is constructed first and destroyed last, and is
    // there for the parser's whole lifetime.
    zCLogRecorder log;
    zCScriptParser parser;
    oCTestItem sword, itemA, itemB, empty;
};

} // namespace

TEST_F(ScriptLanguage, FunctionsOfTheLanguageFixtureGiveTheirResults)
{
    // EXPECT rather than ASSERT in the loop below lets one run report each wrong function by name.
    struct Case { const char* function; int result; } const cases[] = {
        { "Precedence", 7 },            { "Parentheses", 9 },      { "LeftToRight", 5 },
        { "UnaryMinus", -6 },           { "Division", 103 },       { "Shifts", 18 },
        { "Comparisons", 23 },          { "Logic", 1 },            { "BitsAndLogic", 6 },
        { "NotAndComplement", -99 },    { "ConstantArray", 19152 }, { "Compound", 7 },
        { "Arrays", 31 },               { "Externals", 45 },       { "InstanceAssignment", 7 },
        { "OtherInstanceMember", 715 }, { "LocalConstants", 22 },  { "StatementCall", 99 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.function), c.result) << c.function;
    EXPECT_FALSE(parser.HasError());
}

TEST_F(ScriptLanguage, IfChainsRunExactlyOneBlock)
{
    int classify = parser.GetIndex("Classify");
    const int values[] = { -5, 0, 5, 50 };
    const int results[] = { -1, 0, 1, 2 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, classify, values[i]), results[i]) << values[i];
    // 5050 is 100 * 101 / 2, the sum of 1 to 100.
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("SumTo"), 100, 0), 5050);
}

TEST_F(ScriptLanguage, ConstantsAreEvaluatedAtCompileTime)
{
    EXPECT_EQ(Int("ANSWER"), 42);
    EXPECT_EQ(Int("LIST", 0), 1);
    EXPECT_EQ(Int("LIST", 1), 5);
    EXPECT_EQ(Int("LIST", 2), 2);
    EXPECT_FLOAT_EQ(Float("HALF"), 0.5f);
    EXPECT_FLOAT_EQ(Float("SCALES", 0), 1.5f);
    EXPECT_FLOAT_EQ(Float("SCALES", 1), -0.25f);
    EXPECT_EQ(parser.GetStringElement(parser.GetIndex("GREETING"), 0), "Hello");
    EXPECT_EQ(parser.GetStringElement(parser.GetIndex("LINES"), 1), "two\nlines");
}

TEST_F(ScriptLanguage, InstancesRunTheirPrototypeAndTheirBody)
{
    EXPECT_EQ(sword.block.id, 15);
    EXPECT_FLOAT_EQ(sword.block.weight, 1.5f);
    EXPECT_EQ(sword.block.label[0].Get(), "item");
    EXPECT_EQ(sword.block.label[1].Get(), "Hello");
    // A func member holds the symbol index of the function, not a code address.
    EXPECT_EQ(sword.block.onUse, parser.GetIndex("Item_Use"));
    // alias refers to a string instead of containing one, so it has to be non-null before the next
    // line may dereference it.
    ASSERT_NE(sword.block.alias.Get(), nullptr);
    EXPECT_EQ(*sword.block.alias.Get(), "blade");
    EXPECT_EQ(itemA.block.id, 7);
    EXPECT_EQ(itemB.block.id, 7);
    EXPECT_FLOAT_EQ(itemB.block.weight, -0.25f);
    // The block starts zeroed, and creating ITEM_EMPTY leaves the id that way.
    EXPECT_EQ(empty.block.id, 0);

    // Only the last instance of a list, and only one with a body, is "declared with a body".
    EXPECT_FALSE(parser.GetSymbolByName("ITEM_A")->HasFlag(zPAR_FLAG_CONST));
    EXPECT_TRUE(parser.GetSymbolByName("ITEM_B")->HasFlag(zPAR_FLAG_CONST));
    EXPECT_FALSE(parser.GetSymbolByName("ITEM_EMPTY")->HasFlag(zPAR_FLAG_CONST));
}

TEST_F(ScriptLanguage, StringFloatAndFuncAssignments)
{
    // Each call has to precede the checks after it, which read the globals as the script function
    // left them.
    EXPECT_EQ(Call("Strings"), 1);
    EXPECT_EQ(parser.GetStringElement(parser.GetIndex("NAME"), 0), "zero");
    EXPECT_EQ(parser.GetStringElement(parser.GetIndex("NAMES"), 0), "one");
    EXPECT_EQ(Call("Floats"), 1);
    EXPECT_FLOAT_EQ(Float("SPEED"), 2.5f);

    EXPECT_EQ(Call("FuncValues"), 1);
    // The stored value is a symbol index, so it can be handed straight to CallScriptFunction: 21
    // goes in, 42 comes out.
    int handler = Int("HANDLER");
    EXPECT_EQ(handler, parser.GetIndex("Double"));
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, handler, 21), 42);
}

TEST_F(ScriptLanguage, EngineCallsWithFloatAndStringArguments)
{
    int function = parser.GetIndex("TakeFloatAndString");
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, function, 1.5f, zTEXT("text")), 5);
    // Parameters and locals are ordinary symbols named FUNCTION.NAME, so their last value can
    // still be read after the call has returned.
    EXPECT_FLOAT_EQ(Float("KEEPFLOAT.VALUE"), 1.5f);
    EXPECT_EQ(parser.GetStringElement(parser.GetIndex("NAME"), 0), "text");
}

TEST_F(ScriptLanguage, EverySymbolKnowsItsSourcePosition)
{
    zCScriptSymbol* sword = parser.GetSymbolByName("ITEM_SWORD");
    int line, lines, charPos, chars;
    sword->GetPosition(line, lines, charPos, chars);
    std::string text = zReadScriptFixture("LANGUAGE.D");
    // The string constant LINES spans two lines but counts as one (literals
    // are copied verbatim), so the line is one less than the text's.
    size_t at = text.find("instance ITEM_SWORD");
    // charPos counts from 0 at the start of the text, like find, and chars is the length of the
    // declaration. With charPos 100 and chars 20 the closing brace would be at 100 + 20 - 1 = 119.
    EXPECT_EQ(charPos, static_cast<int>(at));
    EXPECT_EQ(lines, 7);
    EXPECT_EQ(text.substr(static_cast<size_t>(charPos) + static_cast<size_t>(chars) - 1, 1), "}");
}

// ----------------------------------------------------------------------------
//  Error reports: one fixture per text, its first line names the report
// ----------------------------------------------------------------------------
TEST(ScriptCompilerErrors, EachErrorFixtureYieldsExactlyItsReport)
{
    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(zScriptFixtureDir() + "/errors"))
        fixtures.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes runs and their failures
    // repeatable.
    std::sort(fixtures.begin(), fixtures.end());
    // Without a lower bound, an empty or half-copied directory would let the loop pass having
    // checked little or nothing.
    ASSERT_GE(fixtures.size(), 25u);

    for (const std::filesystem::path& fixture : fixtures) {
        std::string text = zReadScriptFixture("errors/" + fixture.filename().string());
        const std::string marker = "// expect: ";
        ASSERT_EQ(text.compare(0, marker.size(), marker), 0) << fixture;
        // The marker is 11 characters long. For a first line "// expect: Foo" the newline is at
        // 14, so 14 - 11 = 3 characters are taken and the expected report is "U:PAR: Foo".
        std::string expected = "U:PAR: " + text.substr(marker.size(), text.find('\n') - marker.size());

        // A new parser and a new capture per fixture keep symbols and the report count of one text
        // out of the next.
        zCScriptParser parser;
        parser.DefineExternal("TakesPointer", [] { return 0; }, zPAR_TYPE_VOID, zPAR_TYPE_STRINGP);
        zCFatalCapture fatal;
        // The error may surface while parsing or while linking. A throw from ParseText skips Link,
        // and a text that raises nothing is caught by the count check below.
        try {
            parser.ParseText(text.c_str(), fixture.filename().string().c_str());
            parser.Link();
        } catch (const zTFatalReport&) {
        }
        ASSERT_EQ(fatal.Count(), 1) << fixture;
        std::string report = fatal.LastFatal();
        // Whatever precedes the tag is ignored, but everything from the tag to the end must match
        // exactly.
        size_t at = report.find("U:PAR: ");
        ASSERT_NE(at, std::string::npos) << report;
        EXPECT_EQ(report.substr(at), expected) << fixture;
        zCScriptSymbol::SetInstance(nullptr);
    }
}

// ----------------------------------------------------------------------------
//  The compiler on small sources
// ----------------------------------------------------------------------------
namespace {

class ScriptCompiler : public ::testing::Test {
protected:
    void TearDown() override { zCScriptSymbol::SetInstance(nullptr); }

    // Makes no check of its own: tests that expect errors use it too, and look at the log or the
    // thrown report themselves.
    void Compile(const char* text)
    {
        parser.ParseText(text, "TEST.D");
        parser.Link();
    }
    // Returns the disassembly with the text up to and including the 7-character tag cut off, and
    // drops lines without it. Clearing the log first discards earlier messages, so check those
    // before calling this.
    std::vector<std::string> Listing(const char* function)
    {
        log.Clear();
        parser.ShowPCode(function);
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines()) {
            size_t at = line.find("U:PAR: ");
            if (at != std::string::npos)
                lines.push_back(line.substr(at + 7));
        }
        return lines;
    }

    zCLogRecorder log;
    zCScriptParser parser;
};

} // namespace

TEST_F(ScriptCompiler, AnIfCompilesToAJumpOverItsBlock)
{
    Compile("var int foo;\n"
            "func void f () { if (foo) { foo = 1; }; };\n");
    // The numbers are code addresses. An instruction with an operand takes 5 bytes and a plain
    // operator 1, so the jump at 5 leads past 10, 15 and 20 to the Ret at 21. An assignment pushes
    // the value first, then the target.
    EXPECT_EQ(Listing("F"), (std::vector<std::string>{ "0.Push FOO", "5.Jumpf 21", "10.Push 1", "15.Push FOO",
                                                       "20.Op  =", "21.Ret" }));
}

TEST_F(ScriptCompiler, ParametersArePoppedLastFirst)
{
    Compile("func void f (var int x, var string s) { };");
    zCScriptSymbol* f = parser.GetSymbolByName("F");
    EXPECT_EQ(f->ele, 2);
    // Parameter symbols directly follow their function in the symbol table, in declaration order.
    // The function's own ele holds the parameter count.
    int index = parser.GetIndex("F");
    EXPECT_EQ(parser.GetSymbol(index + 1)->name, "F.X");
    EXPECT_EQ(parser.GetSymbol(index + 2)->name, "F.S");
    EXPECT_EQ(Listing("F"), (std::vector<std::string>{ "0.Push F.S", "5.String =", "6.Push F.X", "11.Op  =", "12.Ret" }));
}

TEST_F(ScriptCompiler, DeclarationsNameTheirSymbols)
{
    // Covers both list forms: a comma followed by a bare name, and a comma followed by a repeated
    // "var int". The local a becomes F.A and so does not clash with the global A.
    Compile("var int a, b[3];\n"
            "class C { var int x, y[2]; var string s; };\n"
            "func void f (var int p) { var int a; var int b, var int c; };\n");
    struct Case { const char* name; int elements; int flags; } const cases[] = {
        { "A", 1, 0 }, { "B", 3, 0 }, { "C.X", 1, zPAR_FLAG_CLASSVAR }, { "C.Y", 2, zPAR_FLAG_CLASSVAR },
        { "C.S", 1, zPAR_FLAG_CLASSVAR }, { "F.P", 1, 0 }, { "F.A", 1, 0 }, { "F.B", 1, 0 }, { "F.C", 1, 0 },
    };
    for (const Case& c : cases) {
        zCScriptSymbol* symbol = parser.GetSymbolByName(c.name);
        ASSERT_NE(symbol, nullptr) << c.name;
        EXPECT_EQ(symbol->ele, c.elements) << c.name;
        EXPECT_EQ(symbol->flags, c.flags) << c.name;
    }
    // For a class, ele counts members, not array elements, and GetOffset gives the total size: 4 +
    // 8 + 16 = 28. S starts at 12, after x and the two elements of y.
    EXPECT_EQ(parser.GetSymbolByName("C")->ele, 3);
    EXPECT_EQ(parser.GetSymbolByName("C")->GetOffset(), 4 + 8 + 16);
    EXPECT_EQ(parser.GetSymbolByName("C.S")->GetOffset(), 12);
}

TEST_F(ScriptCompiler, EveryLiteralGetsAStringConstantOfItsOwn)
{
    Compile("var string s;\n"
            "func void f () { s = \"same\"; s = \"same\"; };\n");
    // The C++ literal is split because a hex escape takes in all hex digits that follow; written
    // in one piece, the digits of 10000 would become part of the escape.
    int first = parser.GetIndex("\xFF" "10000");
    int second = parser.GetIndex("\xFF" "10001");
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(parser.GetStringElement(second, 0), "same");
    EXPECT_TRUE(parser.GetSymbol(first)->HasFlag(zPAR_FLAG_CONST));
}

TEST_F(ScriptCompiler, SelfStandsForTheInstanceBeingDeclared)
{
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. It outlives the test, hence the reset before each run.
    static void* s_seen;
    s_seen = nullptr;
    parser.DefineExternal("Touch", [] {
        s_seen = zCScriptParser::GetCurrent()->GetInstance();
        return 0;
    }, zPAR_TYPE_VOID, zPAR_TYPE_INSTANCE);
    Compile("class C { var int x; };\n"
            "func void Use (var C item) { Touch (item); };\n"
            "instance I (C) { x = 3; Use (SELF); };\n");
    int object[2] = {};
    ASSERT_TRUE(parser.CreateInstance(parser.GetIndex("I"), object));
    EXPECT_EQ(object[0], 3);
    // SELF has to survive two hops, as the argument of Use and then of Touch, and still name the
    // object being created.
    EXPECT_EQ(s_seen, object);
}

TEST_F(ScriptCompiler, MembersOfOtherInstancesSwitchTheInstance)
{
    Compile("class C { var int x; };\n"
            "instance I (C) { x = 1; };\n"
            "func int ReadX () { return I.x; };\n");
    std::vector<std::string> listing = Listing("READX");
    ASSERT_GE(listing.size(), 2u);
    EXPECT_EQ(listing[0], "12.Set In : I");              // the instance's code comes first
    EXPECT_EQ(listing[1], "17.Push C.X");
    EXPECT_EQ(Listing("I")[0].find("Set In"), std::string::npos);
}

TEST_F(ScriptCompiler, ConstantExpressionsAreComputedAndEmitNoCode)
{
    Compile("var int v;\n"
            "const int N = 2 * 3;\n"
            "const int M = v = N + 1;\n"                  // an assignment writes at compile time
            "const int K = -(N << 2) / 3;\n");
    int value;
    parser.GetSymbolByName("N")->GetValue(value);
    EXPECT_EQ(value, 6);
    parser.GetSymbolByName("M")->GetValue(value);
    EXPECT_EQ(value, 7);
    parser.GetSymbolByName("V")->GetValue(value);
    EXPECT_EQ(value, 7);
    parser.GetSymbolByName("K")->GetValue(value);
    EXPECT_EQ(value, -8);
    EXPECT_EQ(parser.GetCodeStack().GetSize(), 0);
}

TEST_F(ScriptCompiler, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    std::string deep = "func int f () { return " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; };";
    zCFatalCapture fatal;
    EXPECT_THROW(Compile(deep.c_str()), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:PAR: Nesting too deep."), std::string::npos);

    // Second round with a parser that logs errors and carries on, this time nesting calls instead
    // of parentheses.
    zCScriptParser lenient;
    lenient.SetStopOnError(0);
    std::string calls = "func int g (var int x) { return x; }; func int f () { return ";
    for (int i = 0; i < 3000; ++i)
        calls += "g (";
    calls += "1" + std::string(3000, ')') + "; };";
    // The log still holds messages of the strict round; without clearing it, the check for the
    // nesting report could be met by the old one.
    log.Clear();
    lenient.ParseText(calls.c_str(), "DEEP.D");
    EXPECT_TRUE(lenient.HasError());
    EXPECT_TRUE(log.Contains("U:PAR: Nesting too deep."));
    lenient.Link();
}

TEST_F(ScriptCompiler, HugeArraysAreRefused)
{
    parser.SetStopOnError(0);
    Compile("var int big[70000]; var string texts[-1];");
    EXPECT_TRUE(log.Contains("U:PAR: Array value out of range : BIG ( line 1 )"));
    EXPECT_TRUE(log.Contains("U:PAR: Array value out of range : TEXTS ( line 1 )"));
    // The refused array still leaves a usable symbol, with a single element.
    EXPECT_EQ(parser.GetSymbolByName("BIG")->ele, 1);
}

TEST_F(ScriptCompiler, AfterAnErrorTheLenientCompilerGoesOn)
{
    parser.SetStopOnError(0);
    Compile("var int a;\n"
            "func void f () { nobody = 1; a = 2; };\n"
            "func int g () { return a; };\n");
    EXPECT_TRUE(log.Contains("U:PAR: Unknown identifier : NOBODY ( line 2 )"));
    EXPECT_TRUE(log.Contains("U:PAR: Linking ok ("));     // Link clears the flag; the code is sound
    // The statement after the faulty one must still run: F sets a to 2, which is what G returns
    // next, so the order of these calls matters.
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("F")), 0);
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("G")), 2);
}

TEST_F(ScriptCompiler, AnInstanceTypedMemberIsNeverTakenForAnObject)
{
    parser.DefineExternal("Find", [] {
        zCScriptParser::GetCurrent()->SetReturnInstance(nullptr);
        return 0;
    }, zPAR_TYPE_INSTANCE);
    Compile("class C { var int x; };\n"
            "class D { var int y; var C inner; };\n"
            "instance I (D) { y = 1; inner = Find (); };\n");
    int32_t object[4] = {};
    // Set only after compiling, because the wrong type is reported when the instance code runs,
    // not by the compiler.
    parser.SetStopOnError(0);
    ASSERT_TRUE(parser.CreateInstance(parser.GetIndex("I"), object));
    EXPECT_EQ(object[0], 1);
    EXPECT_TRUE(log.Contains("U:PAR: Wrong type : D.INNER"));
    zCScriptSymbol* inner = parser.GetSymbolByName("D.INNER");
    EXPECT_EQ(inner->GetOffset(), 4);                   // still the member's offset
    // D.INNER carries a member offset of 4. Made current, it must yield no object instead of
    // having that 4 treated as an address.
    zCScriptSymbol::SetInstance(inner);
    EXPECT_EQ(zCScriptSymbol::GetCurrentObject(), nullptr);
}

TEST_F(ScriptCompiler, AMemberIsNeverWrittenIntoAnObjectOfAnotherClass)
{
    Compile("class A { var int a; };\n"
            "class B { var int b1; var int b2; };\n"
            "instance IA (A);\n"
            "func void Touch () { IA.a = 1; };\n"         // leaves IA current for the caller
            "instance IB (B) { b1 = 5; Touch (); b2 = 7; };\n");
    // guard sits at byte 4, exactly where B.B2 would land if the write went to IA's object.
    struct { int32_t a; int32_t guard; } objectA = { 0, 99 };
    int32_t objectB[2] = {};
    // IA needs its object before IB is created, since the body of IB calls Touch, which writes to
    // IA.
    ASSERT_TRUE(parser.SetInstanceByName("IA", &objectA));
    ASSERT_TRUE(parser.CreateInstance(parser.GetIndex("IB"), objectB));
    EXPECT_EQ(objectA.a, 1);
    EXPECT_EQ(objectA.guard, 99);                   // B.B2 is not A's
    EXPECT_EQ(objectB[0], 5);
    // The mismatched write is dropped, not redirected to IB's own object, so b2 keeps its 0.
    EXPECT_EQ(objectB[1], 0);
    EXPECT_TRUE(log.Contains("U:PAR: Adressing an Instance of another Class : B.B2"));
}
