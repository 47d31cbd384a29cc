// ============================================================================
//  zParser_Binding_test.cpp - engine functions called by scripts, script
//  functions called by the engine, engine blocks bound to instances, queries
// ============================================================================
#include "zParser.h"
#include "zScriptTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
//  An engine object with a script block, as later subsystems declare theirs
// ----------------------------------------------------------------------------
struct oSTestBlock {                        // script class C_TEST
    int32_t         a;                      //  0
    zSTRINGSLOT     s[2];                   //  4
    float           f;                      // 36
};
// The script class C_TEST that the block tests build must have this same layout: a at 0, the two
// string slots in bytes 4 to 35, f at 36, 40 bytes in all. A change in packing stops the build
// here, before a script could write to a wrong offset.
static_assert(sizeof(oSTestBlock) == 40);
static_assert(offsetof(oSTestBlock, s) == 4);
static_assert(offsetof(oSTestBlock, f) == 36);

// Stands for an engine class that carries a script block somewhere inside it. The tests bind the
// address of the whole object, not of the block, so script member offsets have to be moved by the
// block's position before a script may write to it.
class oCTestObject {
public:
    virtual         ~oCTestObject() = default;
    virtual int     GetVobKind() const { return kind; }

    int             kind = zVOB_KIND_NPC;
    double          engineOwn = 0.0;        // fields of the engine before the block
    oSTestBlock     block = {};
    // Guard behind the block: a test sets it before a script fills the block and checks afterwards
    // that it kept its value.
    int             after = 0;
};

// Installed as the parser's vobKindHook, which hands over an untyped pointer. The cast holds
// because the tests that set the hook bind oCTestObject instances and nothing else, by their own
// address.
int TestVobKind(void* object)
{
    return static_cast<oCTestObject*>(object)->GetVobKind();
}

// Holds one parser, an assembler that writes byte code for it and a recorder for its messages. The
// engine functions are lambdas without captures, so they can't reach the running test directly and
// go through s_self or static variables instead.
class ScriptBinding : public ::testing::Test {
public:                                     // the engine functions below reach in through s_self
    void SetUp() override
    {
        // The current instance is shared by all parsers, so it is cleared before the test adds
        // symbols or runs code.
        zCScriptSymbol::SetInstance(nullptr);
        s_self = this;
        x = zAddSymbol(parser, "X", zPAR_TYPE_INT);
    }
    void TearDown() override
    {
        // The current instance, the scratch data and the hook are class-wide and outlive this
        // fixture. CreateInstance leaves its instance current, bound to an object local to the
        // test body, so without this reset the next test would start with a pointer to a dead
        // object. TearDown runs before the fixture's members are destroyed, so the parser's
        // symbols still exist here.
        zCScriptSymbol::SetInstance(nullptr);
        zCScriptSymbol::ResetScratch();
        zCScriptParser::vobKindHook = nullptr;
        s_self = nullptr;
    }

    // Reads one element of an INT symbol. The index must name such a symbol and the element must
    // exist, because value gets its content from GetValue alone.
    int Int(int index, int element = 0)
    {
        int value;
        parser.GetSymbol(index)->GetValue(value, element);
        return value;
    }

    // Valid from SetUp to TearDown, so an engine function may use it only while a test is running.
    static ScriptBinding* s_self;

    zCScriptParser parser;
    zCLogRecorder log;
    // Declared after parser because it is constructed with a reference to it: members are built in
    // the order of declaration and destroyed in reverse.
    zCAsm asm_{ parser };
    int x = -1;

    // What the engine functions saw.
    void*           seenObject = nullptr;
    int             seenInt = 0;
    zCScriptParser* seenCurrent = nullptr;
};

ScriptBinding* ScriptBinding::s_self = nullptr;

// ----------------------------------------------------------------------------
//  Engine functions
// ----------------------------------------------------------------------------
TEST_F(ScriptBinding, EngineFunctionGetsItsParameterSymbols)
{
    // After the handler come the return type and then the parameter types, with 0 as the end mark.
    // Here that reads as an INT result and two parameters, an instance and an INT.
    parser.DefineExternal("Foo", [] { return 0; }, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT, 0);
    zCScriptSymbol* foo = parser.GetSymbolByName("FOO");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->type, zPAR_TYPE_FUNC);
    EXPECT_EQ(foo->flags, zPAR_FLAG_CONST | zPAR_FLAG_EXTERNAL | zPAR_FLAG_RETURN);
    // For a function symbol the offset holds the return type and ele the number of parameters.
    EXPECT_EQ(foo->GetOffset(), zPAR_TYPE_INT);
    EXPECT_EQ(foo->ele, 2);
    int index = parser.GetIndex("FOO");
    // The parameter symbols lie directly behind the function in the table, in the order of
    // declaration, so parameter n is found at index + 1 + n.
    EXPECT_EQ(parser.GetSymbol(index + 1)->name, "FOO.PAR0");
    EXPECT_EQ(parser.GetSymbol(index + 1)->type, zPAR_TYPE_INSTANCE);
    EXPECT_EQ(parser.GetSymbol(index + 2)->name, "FOO.PAR1");
    EXPECT_EQ(parser.GetSymbol(index + 2)->type, zPAR_TYPE_INT);
    EXPECT_EQ(parser.GetSymbol(index + 2)->ele, 0);
}

TEST_F(ScriptBinding, EngineFunctionWithInstanceAndIntIsCalledFromByteCode)
{
    parser.DefineExternal("WLD_USE", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        p->GetParameterInt(s_self->seenInt);                // the last parameter comes first
        s_self->seenObject = p->GetInstance(zVOB_KIND_NPC);
        s_self->seenCurrent = p;
        // The result goes onto the data stack in place of the two arguments, where the script's
        // next instruction finds it.
        p->SetReturnInt(s_self->seenInt * 2);
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT, 0);

    int cls = zAddClass(parser, "C_TEST", { { "A", zPAR_TYPE_INT, 1 } });
    int hero = zAddSymbol(parser, "HERO", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, parser.GetSymbol(cls));
    oCTestObject npc;
    parser.GetSymbol(hero)->SetInstanceObject(&npc);
    zCScriptParser::vobKindHook = &TestVobKind;

    int start = asm_.Here();
    // The script is x = WLD_USE(HERO, 21). The instance and 21 are pushed, the handler takes 21
    // and then the instance and leaves 42, then the address of x is pushed and the assignment
    // stores 42. An assignment expects its value below its target.
    asm_.Inst(hero).Int(21).Op(zPAR_OP_CALLEXTERN, parser.GetIndex("WLD_USE"))
        .Var(x).Op(zPAR_OP_ASSIGN).Ret();
    int function = zAddFunction(parser, "TEST", start);
    zCScriptParser::CallScriptFunction(&parser, function);

    EXPECT_EQ(seenInt, 21);
    EXPECT_EQ(seenObject, &npc);
    EXPECT_EQ(seenCurrent, &parser);
    EXPECT_EQ(Int(x), 42);
    EXPECT_EQ(zCScriptParser::GetCurrent(), nullptr);       // the previous current parser is back
    EXPECT_FALSE(log.Contains("GetInstance failure."));
}

TEST_F(ScriptBinding, GetInstanceReportsAnotherVobKindButReturnsTheObject)
{
    // With stopping switched off, an error is logged and the call goes on; otherwise the kind
    // mismatch below could end in a fatal report.
    parser.SetStopOnError(0);
    int cls = zAddClass(parser, "C_TEST", {});
    int hero = zAddSymbol(parser, "HERO", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    oCTestObject item;
    item.kind = zVOB_KIND_ITEM;
    parser.GetSymbol(hero)->SetInstanceObject(&item);
    zCScriptParser::vobKindHook = &TestVobKind;

    // The code is run with DoStack instead of CallScriptFunction, since the latter leaves the
    // stack empty at its end. Starting at address 0 works because these are the first instructions
    // this test assembles. Three references stay on the stack, one for each GetInstance call
    // below.
    parser.GetDataStack().Clear();
    asm_.Inst(hero).Inst(hero).Inst(hero).Ret();
    parser.DoStack(0);
    // A kind of -1 accepts whatever object is bound. The log is not cleared in between, so the two
    // calls that must stay silent have to come before the one that reports.
    EXPECT_EQ(parser.GetInstance(-1), &item);
    EXPECT_FALSE(log.Contains("GetInstance failure."));
    EXPECT_EQ(parser.GetInstance(zVOB_KIND_ITEM), &item);
    EXPECT_FALSE(log.Contains("GetInstance failure."));
    EXPECT_EQ(parser.GetInstance(zVOB_KIND_NPC), &item);
    EXPECT_TRUE(log.Contains("U:PAR: GetInstance failure."));
}

TEST_F(ScriptBinding, GetInstanceOfANonInstanceGivesNoObject)
{
    int cls = zAddClass(parser, "C_TEST", { { "A", zPAR_TYPE_INT, 1 } });
    parser.GetDataStack().Clear();
    // The stack hands back the last value first, so the index 5000 is met before the class.
    asm_.Inst(cls).Inst(5000).Ret();
    parser.DoStack(0);
    EXPECT_EQ(parser.GetInstance(-1), nullptr);             // an index out of range
    EXPECT_EQ(parser.GetInstance(-1), nullptr);             // a class: its size is no object
}

TEST_F(ScriptBinding, EngineFunctionReturnsInstancesAndStrings)
{
    // Static, so that the handlers can name them without a capture and the addresses they return
    // stay valid after the handler has ended.
    static oCTestObject found;
    static zTEXT name("Found Name");
    parser.DefineExternal("FIND", [] {
        zCScriptParser::GetCurrent()->SetReturnInstance(&found);
        return 0;
    }, zPAR_TYPE_INSTANCE, 0);
    parser.DefineExternal("NAME", [] {
        zCScriptParser::GetCurrent()->SetReturnPointer(&name);
        return 0;
    }, zPAR_TYPE_STRING, 0);
    int cls = zAddClass(parser, "C_TEST", {});
    int target = zAddSymbol(parser, "TARGET", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    int text = zAddSymbol(parser, "TEXT", zPAR_TYPE_STRING);

    int start = asm_.Here();
    // Both calls leave their result on the stack and the target is pushed after it: TARGET =
    // FIND(); TEXT = NAME().
    asm_.Op(zPAR_OP_CALLEXTERN, parser.GetIndex("FIND")).Inst(target).Op(zPAR_OP_ASSIGNINST)
        .Op(zPAR_OP_CALLEXTERN, parser.GetIndex("NAME")).Var(text).Op(zPAR_OP_ASSIGNSTRING).Ret();
    zCScriptParser::CallScriptFunction(&parser, zAddFunction(parser, "TEST", start));

    EXPECT_EQ(parser.GetSymbol(target)->GetInstanceObject(), &found);
    // A script refers to an instance by symbol index, so an object returned by the engine travels
    // in the parser's help symbol, and the assignment binds the same object to TARGET.
    EXPECT_EQ(parser.GetSymbol(parser.GetInstanceHelpIndex())->GetInstanceObject(), &found);
    EXPECT_EQ(parser.GetStringElement(text, 0), "Found Name");
}

TEST_F(ScriptBinding, EngineParametersPoppedBeyondTheArgumentsStopTheRun)
{
    parser.SetStopOnError(0);
    parser.DefineExternal("GREEDY", [] {
        int a, b;
        zCScriptParser::GetCurrent()->GetParameterInt(a);
        zCScriptParser::GetCurrent()->GetParameterInt(b);   // nothing there
        return 0;
    }, zPAR_TYPE_VOID, zPAR_TYPE_INT, 0);
    int start = asm_.Here();
    // One argument is pushed but the handler pops two. The second pop finds the stack empty, which
    // ends the run, so x = 5 behind the call is not reached and x keeps its 0.
    asm_.Int(1).Op(zPAR_OP_CALLEXTERN, parser.GetIndex("GREEDY")).Int(5).Var(x).Op(zPAR_OP_ASSIGN).Ret();
    zCScriptParser::CallScriptFunction(&parser, zAddFunction(parser, "TEST", start));
    EXPECT_TRUE(log.Contains("U:PAR: Stack underflow."));
    EXPECT_EQ(Int(x), 0);
}

TEST_F(ScriptBinding, DuplicateEngineFunctionsAndVariables)
{
    parser.SetStopOnError(0);
    parser.DefineExternal("FOO", [] { return 1; }, zPAR_TYPE_VOID, 0);
    // Names are upper-cased on definition, so this one collides with FOO. The first handler stays
    // bound, which the return value 1 shows.
    parser.DefineExternal("foo", [] { return 2; }, zPAR_TYPE_VOID, 0);
    EXPECT_TRUE(log.Contains("U:PAR: Redefined External . FOO"));
    EXPECT_EQ(parser.GetSymbolByName("FOO")->GetExternal()(), 1);

    int engineVar = 0;
    parser.DefineExternalVar("BAR", &engineVar, zPAR_TYPE_INT, 1);
    parser.DefineExternalVar("BAR", &engineVar, zPAR_TYPE_INT, 1);
    EXPECT_TRUE(log.Contains("U:PAR: Redefined External Var. BAR"));

    // Once linked (an image was loaded) a second definition binds silently.
    log.Clear();
    // The linked state turns a repeated definition from an error into a rebinding: the handler
    // returning 3 replaces the one returning 1, and BAR moves from engineVar to otherVar.
    parser.SetLinked(1);
    parser.DefineExternal("FOO", [] { return 3; }, zPAR_TYPE_VOID, 0);
    int otherVar = 0;
    parser.DefineExternalVar("BAR", &otherVar, zPAR_TYPE_INT, 1);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(parser.GetSymbolByName("FOO")->GetExternal()(), 3);
    EXPECT_EQ(parser.GetSymbolByName("BAR")->GetElementAddress(0), &otherVar);

    // ... but never onto a symbol of another type.
    zTEXT text;
    // BAR is an INT symbol. Bound to a text, a script would write plain integers over a string
    // object, so the old address has to stay.
    parser.DefineExternalVar("BAR", &text, zPAR_TYPE_STRING, 1);
    EXPECT_EQ(parser.GetSymbolByName("BAR")->GetElementAddress(0), &otherVar);
}

TEST_F(ScriptBinding, EngineVariablesAreScriptVariables)
{
    // The parser is given the addresses of these variables, so script writes show up here directly
    // without any copying back.
    int32_t counters[2] = { 5, 6 };
    zSTRINGSLOT title;
    title.Set("old");
    parser.DefineExternalVar("COUNTERS", counters, zPAR_TYPE_INT, 2);
    parser.DefineExternalVar("TITLE", &title, zPAR_TYPE_STRING, 1);
    // The literal is split because a hexadecimal escape takes in every hex digit that follows it;
    // written in one piece, the digits of 10000 would become part of the escape.
    int constant = zAddSymbol(parser, "\xFF" "10000", zPAR_TYPE_STRING, 1, zPAR_FLAG_CONST);
    parser.GetSymbol(constant)->SetValue(zTEXT("new"), 0);

    int start = asm_.Here();
    // First COUNTERS[1] += 1, which turns 6 into 7, then TITLE = the constant.
    asm_.Int(1).Element(parser.GetIndex("COUNTERS"), 1).Op(zPAR_OP_ASSIGNADD)
        .Var(constant).Var(parser.GetIndex("TITLE")).Op(zPAR_OP_ASSIGNSTRING).Ret();
    zCScriptParser::CallScriptFunction(&parser, zAddFunction(parser, "TEST", start));
    EXPECT_EQ(counters[1], 7);
    EXPECT_EQ(title.Get(), "new");
}

// ----------------------------------------------------------------------------
//  Calls from the engine
// ----------------------------------------------------------------------------
TEST_F(ScriptBinding, ScriptFunctionGetsFloatAndStringArguments)
{
    // FUNC INT G(VAR FLOAT A, VAR STRING B) { GOT_F = A; GOT_S = B; RETURN 17; }
    int got_f = zAddSymbol(parser, "GOT_F", zPAR_TYPE_FLOAT);
    int got_s = zAddSymbol(parser, "GOT_S", zPAR_TYPE_STRING);
    int start = asm_.Here();
    int g = zAddFunction(parser, "G", start, zPAR_TYPE_INT, 2);
    // The parameter symbols are added straight after G so that they follow it in the table, as the
    // FOO.PAR symbols follow FOO.
    int a = zAddSymbol(parser, "G.A", zPAR_TYPE_FLOAT);
    int b = zAddSymbol(parser, "G.B", zPAR_TYPE_STRING);
    // The engine has already pushed 1.5 and then the text, so the two opening assignments push
    // nothing but their targets. B must be served before A, otherwise the float assignment would
    // meet the text.
    asm_.Var(b).Op(zPAR_OP_ASSIGNSTRING)                    // the last argument is on top
        .Var(a).Op(zPAR_OP_ASSIGNFLOAT)
        .Var(a).Var(got_f).Op(zPAR_OP_ASSIGNFLOAT)
        .Var(b).Var(got_s).Op(zPAR_OP_ASSIGNSTRING)
        .Int(17).Ret();

    int* result = zCScriptParser::CallScriptFunction(&parser, g, 1.5f, zTEXT("Some Text"));
    EXPECT_EQ(*result, 17);
    EXPECT_EQ(zCScriptParser::GetResult(), 17);
    float value;
    parser.GetSymbol(got_f)->GetValue(value, 0);
    EXPECT_EQ(value, 1.5f);
    parser.GetSymbol(a)->GetValue(value, 0);
    EXPECT_EQ(value, 1.5f);                                 // the argument stays in its parameter
    EXPECT_EQ(parser.GetStringElement(got_s, 0), "Some Text");
    // The returned 17 has been taken off as well: a finished call from outside leaves nothing on
    // the stack.
    EXPECT_EQ(parser.GetDataStack().GetDepth(), 0);
}

// Arguments kept for a later call: one made from a temporary text owns it,
// one made from a named text refers to that text.
TEST_F(ScriptBinding, StringArgumentsFromTemporariesOwnTheirText)
{
    // FUNC INT G(VAR STRING A, VAR STRING B) { GOT_A = A; GOT_B = B; RETURN 23; }
    int got_a = zAddSymbol(parser, "GOT_A", zPAR_TYPE_STRING);
    int got_b = zAddSymbol(parser, "GOT_B", zPAR_TYPE_STRING);
    int start = asm_.Here();
    int g = zAddFunction(parser, "G", start, zPAR_TYPE_INT, 2);
    int a = zAddSymbol(parser, "G.A", zPAR_TYPE_STRING);
    int b = zAddSymbol(parser, "G.B", zPAR_TYPE_STRING);
    asm_.Var(b).Op(zPAR_OP_ASSIGNSTRING)
        .Var(a).Op(zPAR_OP_ASSIGNSTRING)
        .Var(a).Var(got_a).Op(zPAR_OP_ASSIGNSTRING)
        .Var(b).Var(got_b).Op(zPAR_OP_ASSIGNSTRING)
        .Int(23).Ret();

    const std::string longText(300, 'L');                  // far beyond any in-place small text
    const zTEXT named("named");
    // The vector grows without a reserve, so arguments stored earlier may be relocated. An
    // argument that owns its text must still refer to its own copy after such a move.
    std::vector<zTScriptArg> args;
    args.emplace_back(zTEXT(longText.c_str()));
    args.emplace_back(zTEXT("hello"));
    args.emplace_back(named);
    // Round 0 passes the long text and "hello", round 1 "hello" and "named". The middle argument
    // is used in both rounds and in both positions, so a call must not use up or change the
    // arguments it is given.
    for (int first : { 0, 1 }) {
        EXPECT_EQ(*parser.CallScriptFunctionArgs(g, args.data() + first, 2), 23);
        const zTEXT gotA = parser.GetStringElement(got_a, 0);
        const zTEXT gotB = parser.GetStringElement(got_b, 0);
        EXPECT_EQ(std::string(gotA), first == 0 ? longText : std::string("hello"));
        // In round 1 GOT_A shrinks from 300 characters to 5; checking the size besides the text
        // shows that no old length is left behind.
        EXPECT_EQ(gotA.size(), first == 0 ? longText.size() : 5u);
        EXPECT_EQ(std::string(gotB), first == 0 ? std::string("hello") : std::string("named"));
    }
    std::vector<zTScriptArg> copies = args;                 // owned texts go along with a copy
    // Destroys the originals, so the next call can succeed only if the copies hold texts of their
    // own. GOT_A contained "hello" after the loop, so finding the long text again proves that this
    // call stored it.
    args.clear();
    EXPECT_EQ(*parser.CallScriptFunctionArgs(g, copies.data(), 2), 23);
    EXPECT_EQ(std::string(parser.GetStringElement(got_a, 0)), longText);
}

TEST_F(ScriptBinding, CallOfSomethingThatIsNoFunctionIsOnlyAMessage)
{
    // x is an INT variable. The result pointer can still be read and gives 0, and the parser is
    // not put into its error state, although stopping on errors was not switched off.
    int* result = zCScriptParser::CallScriptFunction(&parser, x, 5);
    EXPECT_EQ(*result, 0);
    EXPECT_TRUE(log.Contains("U:PAR: Warning : Engine calls an undefined function. (index : " +
                             std::to_string(x) + " )"));
    log.Clear();
    zCScriptParser::CallScriptFunction(&parser, 99999);
    EXPECT_TRUE(log.Contains("(index : 99999 )"));
    EXPECT_FALSE(parser.HasError());
}

TEST_F(ScriptBinding, FunctionThatReturnsNothingGivesZero)
{
    int start = asm_.Here();
    // G is declared to return an INT but pushes nothing. The engine gets a defined 0 and the log
    // names the function.
    asm_.Ret();
    int g = zAddFunction(parser, "G", start, zPAR_TYPE_INT);
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, g), 0);
    EXPECT_TRUE(log.Contains("G returned no value."));
}

TEST_F(ScriptBinding, LeftoverResultsDoNotPileUpOnTheStack)
{
    // An INT function called as a statement leaves its result behind.
    int start = asm_.Here();
    // Each call leaves three values behind, so without the clean-up 1000 calls would pile up 3000.
    asm_.Int(1).Int(2).Int(3).Ret();
    int g = zAddFunction(parser, "G", start);
    for (int i = 0; i < 1000; ++i)
        zCScriptParser::CallScriptFunction(&parser, g);
    EXPECT_EQ(parser.GetDataStack().GetDepth(), 0);
    EXPECT_FALSE(parser.HasError());
}

TEST_F(ScriptBinding, NestedCallKeepsTheInterruptedScriptsOperands)
{
    // TEST: x = 5 + CALLBACK() where CALLBACK calls the script function SEVEN.
    int seven = zAddFunction(parser, "SEVEN", asm_.Here(), zPAR_TYPE_INT);
    asm_.Int(7).Ret();
    parser.DefineExternal("CALLBACK", [] {
        // At this moment the outer script's 5 lies on the same data stack. The nested call may
        // clear away its own values but must leave those beneath, or the ADD would lose its left
        // operand. SEVEN gives 7, and 5 + 7 is the expected 12.
        int* result = zCScriptParser::CallScriptFunction(zCScriptParser::GetCurrent(),
                                                         s_self->parser.GetIndex("SEVEN"));
        zCScriptParser::GetCurrent()->SetReturnInt(*result);
        return 0;
    }, zPAR_TYPE_INT, 0);
    int start = asm_.Here();
    asm_.Int(5).Op(zPAR_OP_CALLEXTERN, parser.GetIndex("CALLBACK")).Op(zPAR_OP_ADD)
        .Var(x).Op(zPAR_OP_ASSIGN).Ret();
    zCScriptParser::CallScriptFunction(&parser, zAddFunction(parser, "TEST", start));
    EXPECT_EQ(Int(x), 12);
    EXPECT_FALSE(parser.HasError());
    (void)seven;
}

TEST_F(ScriptBinding, CurrentParserIsRestoredAfterAnotherSetsScriptRan)
{
    // Parser A's engine function runs a script of parser B, which calls an
    // engine function of its own; afterwards A's function still finds A.
    static zCScriptParser* other;
    static zCScriptParser* currentInB;
    static zCScriptParser* currentAfter;
    zCScriptParser b;
    other = &b;
    b.DefineExternal("INNER", [] { currentInB = zCScriptParser::GetCurrent(); return 0; }, zPAR_TYPE_VOID, 0);
    zCAsm asmB(b);
    int bStart = asmB.Here();
    asmB.Op(zPAR_OP_CALLEXTERN, b.GetIndex("INNER")).Ret();
    int bFunction = zAddFunction(b, "B_FUNC", bStart);

    parser.DefineExternal("OUTER", [] {
        // The current parser changes from A to B for this call and must be A again when it
        // returns, because OUTER would otherwise fetch its parameters from the wrong parser's
        // stack.
        zCScriptParser::CallScriptFunction(other, other->GetIndex("B_FUNC"));
        currentAfter = zCScriptParser::GetCurrent();
        return 0;
    }, zPAR_TYPE_VOID, 0);
    int start = asm_.Here();
    asm_.Op(zPAR_OP_CALLEXTERN, parser.GetIndex("OUTER")).Ret();
    zCScriptParser::CallScriptFunction(&parser, zAddFunction(parser, "A_FUNC", start));

    EXPECT_EQ(currentInB, &b);
    EXPECT_EQ(currentAfter, &parser);
    EXPECT_EQ(zCScriptParser::GetCurrent(), nullptr);
    (void)bFunction;
}

TEST_F(ScriptBinding, FatalErrorInsideANestedCallLeavesTheParserConsistent)
{
    // While this object lives, a fatal report arrives as a zTFatalReport exception that the test
    // can catch.
    zCFatalCapture fatal;
    int bad = zAddFunction(parser, "BAD", asm_.Here());
    asm_.Binary(1, zPAR_OP_DIV, 0).Ret();
    parser.DefineExternal("CALLBAD", [] {
        zCScriptParser::CallScriptFunction(zCScriptParser::GetCurrent(), s_self->parser.GetIndex("BAD"));
        return 0;
    }, zPAR_TYPE_VOID, 0);
    int start = asm_.Here();
    // The 3 is still on the stack when the division fails. The exception passes through the inner
    // call, the engine function and the outer call, and both calls have to restore the current
    // parser and the stack on the way out.
    asm_.Int(3).Op(zPAR_OP_CALLEXTERN, parser.GetIndex("CALLBAD")).Ret();
    int outer = zAddFunction(parser, "OUTER", start);
    EXPECT_THROW(zCScriptParser::CallScriptFunction(&parser, outer), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("Division by zero."), std::string::npos);
    EXPECT_EQ(zCScriptParser::GetCurrent(), nullptr);
    EXPECT_EQ(parser.GetDataStack().GetDepth(), 0);

    // A further call on the same parser shows that it can still run scripts after the failure.
    int good = zAddFunction(parser, "GOOD", asm_.Here(), zPAR_TYPE_INT);
    asm_.Int(8).Ret();
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, good), 8);
    (void)bad;
}

// ----------------------------------------------------------------------------
//  Engine blocks bound to instances
// ----------------------------------------------------------------------------
class ScriptBlockBinding : public ScriptBinding {
protected:
    void SetUp() override
    {
        // The base part must run first: it sets s_self and adds X, which the tests of this fixture
        // also use.
        ScriptBinding::SetUp();
        // Members in the order and sizes of oSTestBlock, which puts A at 0, S at 4 and F at 36.
        // The symbols form a chain, TESTER to P_TEST to C_TEST, so the tests cover an instance
        // that reaches its class through a prototype.
        cls = zAddClass(parser, "C_TEST", { { "A", zPAR_TYPE_INT, 1 },
                                            { "S", zPAR_TYPE_STRING, 2 },
                                            { "F", zPAR_TYPE_FLOAT, 1 } });
        proto = zAddSymbol(parser, "P_TEST", zPAR_TYPE_PROTOTYPE, 0, 0, parser.GetSymbol(cls));
        inst = zAddSymbol(parser, "TESTER", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, parser.GetSymbol(proto));
        name = zAddSymbol(parser, "\xFF" "10000", zPAR_TYPE_STRING, 1, zPAR_FLAG_CONST);
        parser.GetSymbol(name)->SetValue(zTEXT("Tester"), 0);
    }

    int cls = -1, proto = -1, inst = -1, name = -1;
};

TEST_F(ScriptBlockBinding, ScriptWritesTheEngineBlockThroughItsInstance)
{
    const int blockOffset = zSCRIPT_BLOCK_OFFSET(oCTestObject, block);
    EXPECT_GE(blockOffset, 16);                             // behind the engine's own fields
    // Adds the block's position to each member offset, so that offsets count from the start of the
    // bound object. With 8-byte pointers, for example, the block begins at 24 and S moves from 4
    // to 28. The class size stays 40, as the next check shows.
    parser.RelocateClassMembers("C_TEST", blockOffset);
    EXPECT_TRUE(parser.CheckClassSizeByName("c_test", sizeof(oSTestBlock)));
    EXPECT_EQ(parser.GetSymbolByName("C_TEST.S")->GetOffset(), blockOffset + 4);

    // P_TEST: A = 3; TESTER: P_TEST first, then S[1] = "Tester"; F = 0.25; A += 4
    float quarter = 0.25f;
    int32_t quarterBits;
    // The assembler's Int takes a 32-bit integer, so the float is passed as its bit pattern. A
    // plain conversion would turn 0.25 into 0.
    std::memcpy(&quarterBits, &quarter, 4);
    int protoCode = asm_.Here();
    asm_.Int(3).Var(parser.GetIndex("C_TEST.A")).Op(zPAR_OP_ASSIGN).Ret();
    int instCode = asm_.Here();
    // The instance calls its prototype's code first, as a subroutine working on the same current
    // instance. A becomes 3 there, and the += 4 at the end makes it 7.
    asm_.Op(zPAR_OP_CALL, protoCode)
        .Var(name).Element(parser.GetIndex("C_TEST.S"), 1).Op(zPAR_OP_ASSIGNSTRING)
        .Int(quarterBits).Var(parser.GetIndex("C_TEST.F")).Op(zPAR_OP_ASSIGNFLOAT)
        .Int(4).Var(parser.GetIndex("C_TEST.A")).Op(zPAR_OP_ASSIGNADD)
        .Ret();
    // The value of a prototype or instance symbol is the address of its code; CreateInstance needs
    // it to know where to start.
    parser.GetSymbol(proto)->SetValue(protoCode, 0);
    parser.GetSymbol(inst)->SetValue(instCode, 0);

    oCTestObject npc;
    npc.after = 12345;
    ASSERT_TRUE(parser.CreateInstance(inst, &npc));

    EXPECT_EQ(npc.block.a, 7);
    EXPECT_EQ(npc.block.s[0].Get(), "");
    EXPECT_EQ(npc.block.s[1].Get(), "Tester");
    EXPECT_EQ(npc.block.f, 0.25f);
    EXPECT_EQ(npc.after, 12345);                            // nothing written past the block
    EXPECT_EQ(npc.engineOwn, 0.0);
    EXPECT_EQ(zCScriptSymbol::GetCurrentInstance(), parser.GetSymbol(inst));  // stays current
    EXPECT_EQ(parser.GetSymbol(inst)->GetInstanceObject(), &npc);
}

TEST_F(ScriptBlockBinding, CreateInstanceByNameUpperCasesAndRefusesNonInstances)
{
    // The address is taken before the Ret is written, so TESTER's code consists of that single
    // instruction.
    parser.GetSymbol(inst)->SetValue(asm_.Here(), 0);
    asm_.Ret();
    oCTestObject npc;
    // A variable rather than a literal, because CreateInstanceByName upper-cases the caller's text
    // in place.
    zTEXT instName("tester");
    EXPECT_TRUE(parser.CreateInstanceByName(instName, &npc));
    EXPECT_EQ(instName, "TESTER");
    EXPECT_FALSE(parser.CreateInstance(proto, &npc));
    EXPECT_FALSE(parser.CreateInstance(-3, &npc));

    oCTestObject other;
    // Binds another object in place of npc; unlike CreateInstance it is also given a literal name
    // here.
    EXPECT_TRUE(parser.SetInstanceByName("Tester", &other));
    EXPECT_EQ(parser.GetSymbol(inst)->GetInstanceObject(), &other);
    EXPECT_FALSE(parser.SetInstanceByName("C_TEST", &other));
}

TEST_F(ScriptBlockBinding, ClassSizeCheckReportsBothSizes)
{
    zCFatalCapture fatal;
    EXPECT_TRUE(parser.CheckClassSize(cls, 40));
    EXPECT_EQ(fatal.Count(), 0);
    // An index that is no class gives false without a report, whereas a class of the wrong size is
    // fatal as long as stopping on errors is on.
    EXPECT_FALSE(parser.CheckClassSize(x, 40));             // not a class
    EXPECT_THROW(parser.CheckClassSize(cls, 44), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:PAR: Class-size not compatible : C_TEST\nCPP - size : 44\nScript - size : 40"),
              std::string::npos);

    parser.SetStopOnError(0);
    EXPECT_FALSE(parser.CheckClassSize(cls, 44));
}

TEST_F(ScriptBlockBinding, RelocationComparesTheNameExactlyAndStopsOnceLinked)
{
    // Unlike CheckClassSizeByName, which accepts "c_test", this call does not upper-case its
    // argument.
    parser.RelocateClassMembers("c_test", 100);             // not upper-cased: no such class
    EXPECT_EQ(parser.GetSymbolByName("C_TEST.F")->GetOffset(), 36);
    parser.RelocateClassMembers("C_TEST", 100);
    EXPECT_EQ(parser.GetSymbolByName("C_TEST.A")->GetOffset(), 100);
    EXPECT_EQ(parser.GetSymbolByName("C_TEST.F")->GetOffset(), 136);
    parser.SetLinked(1);
    // A linked parser's offsets already include the relocation. Applied again, F would go from 136
    // to 236 and scripts would write far outside the block.
    parser.RelocateClassMembers("C_TEST", 100);
    EXPECT_EQ(parser.GetSymbolByName("C_TEST.F")->GetOffset(), 136);
}

// ----------------------------------------------------------------------------
//  Queries
// ----------------------------------------------------------------------------
TEST_F(ScriptBlockBinding, AnswersQueriesAboutSymbols)
{
    zTEXT symbolName;
    int type, elements;
    parser.GetSymbolInfo(parser.GetIndex("C_TEST.S"), symbolName, type, elements);
    EXPECT_EQ(symbolName, "C_TEST.S");
    EXPECT_EQ(type, zPAR_TYPE_STRING);
    EXPECT_EQ(elements, 2);
    // The output variables are filled even for an invalid index, so a caller can tell the failure
    // by the element count of -1.
    parser.GetSymbolInfo(-1, symbolName, type, elements);
    EXPECT_EQ(symbolName, "");
    EXPECT_EQ(type, 0);
    EXPECT_EQ(elements, -1);

    EXPECT_EQ(parser.GetStringElement(name, 0), "Tester");
    EXPECT_EQ(parser.GetStringElement(x, 0), "");
    // GetParentIndex goes one step up the chain, while GetBaseClass follows it to the class; from
    // TESTER the first gives P_TEST and the second C_TEST.
    EXPECT_EQ(parser.GetParentIndex(inst), proto);
    EXPECT_EQ(parser.GetParentIndex(proto), cls);
    EXPECT_EQ(parser.GetParentIndex(x), -1);
    EXPECT_EQ(parser.GetBaseClass(inst), cls);
    EXPECT_EQ(parser.GetBaseClass(proto), cls);
    EXPECT_EQ(parser.GetBaseClass(x), -1);
    EXPECT_TRUE(parser.IsInstanceOfClass(inst, "c_test"));
    EXPECT_FALSE(parser.IsInstanceOfClass(inst, "NOCLASS"));
    EXPECT_EQ(parser.GetSymbolByName("tester"), parser.GetSymbol(inst));
}

TEST_F(ScriptBlockBinding, FindsDefinedInstancesOfAClass)
{
    int direct = zAddSymbol(parser, "DIRECT", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, parser.GetSymbol(cls));
    zAddSymbol(parser, "NOBODY", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));           // no body
    // Has the same flag as DIRECT, so its dotted name is what keeps it out of the search. NOBODY
    // is passed over because it lacks zPAR_FLAG_CONST.
    zAddSymbol(parser, "F.LOCAL", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, parser.GetSymbol(cls));
    EXPECT_EQ(parser.FindInstanceOfClass(cls, 0), inst);
    // The second argument is the index to start from, so a caller walks through the instances by
    // continuing at the last hit + 1 until -1 comes back. TESTER is found although its direct
    // parent is the prototype.
    EXPECT_EQ(parser.FindInstanceOfClass(cls, inst + 1), direct);
    EXPECT_EQ(parser.FindInstanceOfClass(cls, direct + 1), -1);
    EXPECT_EQ(parser.FindInstanceOfClass(x, 0), -1);
}

TEST_F(ScriptBlockBinding, CompletesUniqueInstanceNames)
{
    // Shares the first five letters with TESTER, so "TESTE" still has a single match while "TEST"
    // has two. A prefix that can't be completed keeps its text.
    zAddSymbol(parser, "TESTING", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    zTEXT prefix("TESTE");
    EXPECT_TRUE(parser.CompleteInstanceName(prefix));
    EXPECT_EQ(prefix, "TESTER");
    prefix = "TEST";                                        // TESTER and TESTING
    EXPECT_FALSE(parser.CompleteInstanceName(prefix));
    EXPECT_EQ(prefix, "TEST");
    prefix = "C_TE";                                        // a class, not an instance
    EXPECT_FALSE(parser.CompleteInstanceName(prefix));
}

} // namespace
