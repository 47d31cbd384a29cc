// ============================================================================
//  zParser_Interpreter_test.cpp - hand-assembled byte code on the machine:
//  operators, assignments, jumps, calls, run errors and the step debugger
// ============================================================================
#include "zParser.h"
#include "zScriptTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Assembles short byte code programs by hand, runs them on a script parser and checks the data
// stack, the symbols' values and the logged errors. A test notes the current code address, chains
// instructions through asm_ and passes that address to Run, which clears the data stack and
// executes from there. New code is appended behind older code, so one test can hold several
// programs and call between them. Binary operators and assignments take two operands from the
// stack: the left operand, or the destination, is pushed last. The current instance, the scratch
// data and stepHost are static and outlive a parser, so the fixture resets them around the tests.
class ScriptMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current instance is a static pointer to a symbol; one left over from another test
        // would belong to a parser that no longer exists.
        zCScriptSymbol::SetInstance(nullptr);
        x = zAddSymbol(parser, "X", zPAR_TYPE_INT);
        y = zAddSymbol(parser, "Y", zPAR_TYPE_INT);
        arr = zAddSymbol(parser, "ARR", zPAR_TYPE_INT, 3);
        f = zAddSymbol(parser, "F", zPAR_TYPE_FLOAT);
        s = zAddSymbol(parser, "S", zPAR_TYPE_STRING, 2);
    }
    // Runs before the fixture's members are destroyed, so the static pointer is dropped while the
    // symbol it names still exists. Resetting stepHost removes the key and screen lambdas a
    // stepping test installed, which would otherwise act on the next test.
    void TearDown() override
    {
        zCScriptSymbol::SetInstance(nullptr);
        zCScriptSymbol::ResetScratch();
        zCScriptParser::stepHost = zTScriptStepHost();
    }

    int Int(int index, int element = 0)
    {
        int value;
        parser.GetSymbol(index)->GetValue(value, element);
        return value;
    }
    void SetInt(int index, int value, int element = 0) { parser.GetSymbol(index)->SetValue(value, element); }

    // Runs the code at `start` from the engine's side: empty stack, one DoStack.
    void Run(int start)
    {
        // Leftovers of an earlier run would falsify the depth checks and hide a stack underflow.
        parser.GetDataStack().Clear();
        parser.DoStack(start);
    }

    zCScriptParser parser;
    zCLogRecorder log;
    // Has to stay below parser: members are built in declaration order, and this one is
    // constructed from it.
    zCAsm asm_{ parser };
    int x = -1, y = -1, arr = -1, f = -1, s = -1;
};

// ----------------------------------------------------------------------------
//  Operators
// ----------------------------------------------------------------------------
TEST_F(ScriptMachine, OperatorsComputeOnTheFirstPoppedOperand)
{
    // The columns read as "a op b". The less obvious rows: a shift by 33 acts as a shift by 1, so
    // 1 becomes 2; division truncates toward zero, so -7 / 2 is -3 with remainder -1; INT32_MIN /
    // -1 wraps back to INT32_MIN instead of trapping.
    struct Case { int a, op, b, result; };
    const Case cases[] = {
        { 10, zPAR_OP_SUB, 4, 6 },      { 10, zPAR_OP_DIV, 3, 3 },      { 7, zPAR_OP_MOD, 3, 1 },
        { 1, zPAR_OP_SHIFTL, 33, 2 },   { -8, zPAR_OP_SHIFTR, 1, -4 },  { -7, zPAR_OP_DIV, 2, -3 },
        { -7, zPAR_OP_MOD, 2, -1 },     { 2, zPAR_OP_ADD, 3, 5 },       { 6, zPAR_OP_MUL, -7, -42 },
        { 12, zPAR_OP_BITOR, 3, 15 },   { 12, zPAR_OP_BITAND, 6, 4 },
        { 1, zPAR_OP_LESS, 2, 1 },      { 2, zPAR_OP_LESS, 1, 0 },      { 2, zPAR_OP_GREATER, 1, 1 },
        { 2, zPAR_OP_LESSEQ, 2, 1 },    { 3, zPAR_OP_GREATEREQ, 4, 0 }, { 5, zPAR_OP_EQUAL, 5, 1 },
        { 5, zPAR_OP_NOTEQUAL, 5, 0 },  { 0, zPAR_OP_LOGOR, 7, 1 },     { 0, zPAR_OP_LOGOR, 0, 0 },
        { 3, zPAR_OP_LOGAND, 7, 1 },    { 3, zPAR_OP_LOGAND, 0, 0 },
        { 0x7FFFFFFF, zPAR_OP_ADD, 1, INT32_MIN },                      // wraps like a 32-bit machine
        { INT32_MIN, zPAR_OP_DIV, -1, INT32_MIN },
        { INT32_MIN, zPAR_OP_MOD, -1, 0 },
    };
    for (const Case& c : cases) {
        int start = asm_.Here();
        asm_.Binary(c.a, c.op, c.b).Ret();
        Run(start);
        // One int result gives a depth of 2, so a value on the data stack takes two slots, not
        // one. PopDataValue is a single call for the whole value.
        EXPECT_EQ(parser.GetDataStack().GetDepth(), 2) << c.a << " op " << c.op << " " << c.b;
        EXPECT_EQ(parser.PopDataValue(), c.result) << c.a << " op " << c.op << " " << c.b;
    }
}

TEST_F(ScriptMachine, UnaryOperators)
{
    // Negating INT32_MIN has no positive counterpart in 32 bits and wraps to itself. Logical not
    // gives exactly 0 or 1, so 9 becomes 0, while complement flips the bits and turns 0 into -1.
    struct Case { int op, a, result; };
    const Case cases[] = {
        { zPAR_OP_UNPLUS, -3, -3 }, { zPAR_OP_UNMINUS, 5, -5 }, { zPAR_OP_UNMINUS, INT32_MIN, INT32_MIN },
        { zPAR_OP_UNNOT, 0, 1 },    { zPAR_OP_UNNOT, 9, 0 },    { zPAR_OP_UNCOMPLEMENT, 0, -1 },
    };
    for (const Case& c : cases) {
        int start = asm_.Here();
        asm_.Int(c.a).Op(c.op).Ret();
        Run(start);
        EXPECT_EQ(parser.PopDataValue(), c.result) << c.op << " " << c.a;
    }
}

TEST_F(ScriptMachine, LogicalOrEvaluatesBothOperands)
{
    // Each side is a call that counts in X or Y and answers 1.
    int side1 = asm_.Here();
    asm_.Int(1).Var(x).Op(zPAR_OP_ASSIGNADD).Int(1).Ret();
    int side2 = asm_.Here();
    // side2 leaves 0 on the stack where side1 leaves 1, so the result of the "or" rests on side1
    // alone.
    asm_.Int(1).Var(y).Op(zPAR_OP_ASSIGNADD).Int(0).Ret();
    int start = asm_.Here();
    // side1 is called last, so its 1 is on top and is the left operand. An evaluation that stops
    // at a true left side would leave Y at 0; here both calls have run before the operator is
    // reached.
    asm_.Op(zPAR_OP_CALL, side2).Op(zPAR_OP_CALL, side1).Op(zPAR_OP_LOGOR).Ret();
    Run(start);
    EXPECT_EQ(parser.PopDataValue(), 1);
    EXPECT_EQ(Int(x), 1);
    EXPECT_EQ(Int(y), 1);
}

// ----------------------------------------------------------------------------
//  Assignments
// ----------------------------------------------------------------------------
TEST_F(ScriptMachine, IntAssignmentsChangeTheVariableAndPushNothing)
{
    // start is the variable's value before the run, and value is the right-hand side. Integer
    // rules apply, so 7 divided by 2 leaves 3.
    struct Case { int start, op, value, result; };
    const Case cases[] = {
        { 0, zPAR_OP_ASSIGN, 5, 5 },    { 7, zPAR_OP_ASSIGNDIV, 2, 3 }, { 7, zPAR_OP_ASSIGNADD, 2, 9 },
        { 7, zPAR_OP_ASSIGNSUB, 2, 5 }, { 7, zPAR_OP_ASSIGNMUL, -2, -14 }, { 0, zPAR_OP_ASSIGNFUNC, 12, 12 },
    };
    for (const Case& c : cases) {
        SetInt(x, c.start);
        int start = asm_.Here();
        // The value goes first and the variable second, which puts the destination address on top,
        // where the assignment expects it.
        asm_.Int(c.value).Var(x).Op(c.op).Ret();
        Run(start);
        EXPECT_EQ(Int(x), c.result) << c.op;
        // An assignment consumes both operands and yields no result, so nothing has to be popped
        // after a statement.
        EXPECT_EQ(parser.GetDataStack().GetDepth(), 0) << c.op;
    }
}

TEST_F(ScriptMachine, ArrayElementsAreAddressedByTheElementByte)
{
    int start = asm_.Here();
    // The same element push serves as destination and as operand: ASSIGN uses its address, ADD
    // reads the value behind it. With 11 stored, the sum is 1 + 11 = 12. Element 0 staying 0 shows
    // that the index was not ignored.
    asm_.Int(11).Element(arr, 2).Op(zPAR_OP_ASSIGN)
        .Element(arr, 2).Int(1).Op(zPAR_OP_ADD).Ret();         // 1 + arr[2]
    Run(start);
    EXPECT_EQ(Int(arr, 2), 11);
    EXPECT_EQ(Int(arr, 0), 0);
    EXPECT_EQ(parser.PopDataValue(), 12);
}

TEST_F(ScriptMachine, StringFloatAndStringPointerAssignments)
{
    // The name is split into two literals because a hex escape takes in as many hex digits as
    // follow; written as one literal, the digits of 10000 would become part of the escape.
    int constant = zAddSymbol(parser, "\xFF" "10000", zPAR_TYPE_STRING, 1, zPAR_FLAG_CONST);
    parser.GetSymbol(constant)->SetValue(zTEXT("Mixed Case"), 0);
    int cls = zAddClass(parser, "C", { { "P", zPAR_TYPE_STRINGP, 1 } });
    int inst = zAddSymbol(parser, "I", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    // Stands in for the object's memory. Class C has P as its single member, so one pointer slot
    // is the whole object, and it must outlive the run.
    zSTRINGPSLOT block;
    parser.GetSymbol(inst)->SetInstanceObject(&block);
    float bits = 2.5f;
    int32_t raw;
    // The push instruction carries an int, so the float travels as its raw bits. A plain
    // conversion would push 2 and lose the fraction.
    std::memcpy(&raw, &bits, 4);

    int start = asm_.Here();
    // The order matters: s[1] has to hold its text before it becomes the source of the pointer
    // assignment, and the instance has to be set before C.P is pushed, or the member would have no
    // object to resolve to.
    asm_.Var(constant).Element(s, 1).Op(zPAR_OP_ASSIGNSTRING)
        .Int(raw).Var(f).Op(zPAR_OP_ASSIGNFLOAT)
        .Op(zPAR_OP_SETINSTANCE, inst)
        .Element(s, 1).Op(zPAR_OP_PUSHVAR, parser.GetIndex("C.P")).Op(zPAR_OP_ASSIGNSTRINGP)
        .Ret();
    Run(start);
    EXPECT_EQ(parser.GetStringElement(s, 1), "Mixed Case");
    float value;
    parser.GetSymbol(f)->GetValue(value, 0);
    EXPECT_EQ(value, 2.5f);
    ASSERT_NE(block.Get(), nullptr);
    EXPECT_EQ(*block.Get(), "Mixed Case");
    // The pointer assignment stores the address of the text in s[1] and makes no copy. The member
    // therefore sees later changes to that text and depends on the element staying alive.
    EXPECT_EQ(block.Get(), static_cast<zSTRINGSLOT*>(parser.GetSymbol(s)->GetElementAddress(1))->GetText());
}

TEST_F(ScriptMachine, AssignmentToANonAddressStoresNothing)
{
    // A nonzero start value makes a stray store visible.
    SetInt(x, 4);
    int start = asm_.Here();
    // Int(x) pushes the symbol's index as a plain number, whereas Var(x) pushes the address of its
    // data. Only the second kind may be written through.
    asm_.Int(9).Int(x).Op(zPAR_OP_ASSIGN)                      // destination is a number
        .Int(9).Inst(x).Op(zPAR_OP_PUSHINT, 1).Op(zPAR_OP_ASSIGN) // untagged slot under a value
        .Var(s).Var(x).Op(zPAR_OP_ASSIGNSTRING)                 // a string into an int
        .Int(9).Var(s).Op(zPAR_OP_ASSIGN)                       // an int into a string
        .Ret();
    Run(start);
    EXPECT_EQ(Int(x), 4);
    EXPECT_EQ(parser.GetStringElement(s, 0), "");
    // These refusals are silent, unlike the run faults further down: no error flag is raised.
    EXPECT_FALSE(parser.HasError());
}

TEST_F(ScriptMachine, InstanceAssignmentCopiesTheBoundObject)
{
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 } });
    int from = zAddSymbol(parser, "FROM", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    int to = zAddSymbol(parser, "TO", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    int object = 0;
    parser.GetSymbol(from)->SetInstanceObject(&object);

    int start = asm_.Here();
    // Source first, destination on top, both pushed as instance symbols rather than as data
    // addresses.
    asm_.Inst(from).Inst(to).Op(zPAR_OP_ASSIGNINST).Ret();
    Run(start);
    // Only the binding is copied. Both symbols now refer to the same object, and no member values
    // are moved.
    EXPECT_EQ(parser.GetSymbol(to)->GetInstanceObject(), &object);
    EXPECT_EQ(parser.GetDataStack().GetDepth(), 0);
}

TEST_F(ScriptMachine, InstanceAssignmentNeverOverwritesAClassSize)
{
    parser.SetStopOnError(0);
    // With a single int member the class symbol's offset holds 4, the size in bytes. Writing an
    // object binding into a class symbol could destroy that number, which member access relies on.
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 } });
    int from = zAddSymbol(parser, "FROM", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    int start = asm_.Here();
    asm_.Inst(from).Inst(cls).Op(zPAR_OP_ASSIGNINST).Ret();
    Run(start);
    EXPECT_EQ(parser.GetSymbol(cls)->GetOffset(), 4);
    EXPECT_TRUE(log.Contains("U:PAR: Wrong type : C"));
}

// ----------------------------------------------------------------------------
//  Control flow
// ----------------------------------------------------------------------------
TEST_F(ScriptMachine, JumpIfFalseJumpsOnZeroOnly)
{
    for (int condition : { 0, 1, -5 }) {
        // X is shared by the three rounds, so a 1 stored by an earlier one must not count for the
        // next.
        SetInt(x, 0);
        int start = asm_.Here();
        // A push of an int is one opcode byte plus a four-byte operand, and the conditional jump
        // has the same length. The skipped assignment is 5 + 5 + 1 = 11 bytes. For code starting
        // at 0 the jump lies at 5 and its target at 21.
        int jumpf = start + 5;                              // after the push
        int target = jumpf + 5 + 11;                        // past the assignment
        asm_.Int(condition).Op(zPAR_OP_JUMPF, target)
            .Int(1).Var(x).Op(zPAR_OP_ASSIGN)               // 11 bytes
            .Ret();
        // Ret is one byte long, so the address just before the end must be the jump target. This
        // stops the test early if an instruction length changes and the arithmetic above no longer
        // fits.
        ASSERT_EQ(asm_.Here() - 1, target);
        Run(start);
        EXPECT_EQ(Int(x), condition == 0 ? 0 : 1) << condition;
    }
}

TEST_F(ScriptMachine, CallsReturnToTheCallerAndRecurse)
{
    // countdown: x -= 1; if (x) countdown(); y += 1
    int countdown = asm_.Here();
    // The second Var(x) leaves the decremented variable on the stack as the condition for the
    // jump.
    asm_.Int(1).Var(x).Op(zPAR_OP_ASSIGNSUB).Var(x);
    int jumpf = asm_.Here();
    // The address behind the call is not known yet, so the jump is written with 0 and filled in
    // below.
    asm_.Op(zPAR_OP_JUMPF, 0).Op(zPAR_OP_CALL, countdown);
    int after = asm_.Here();
    asm_.Int(1).Var(y).Op(zPAR_OP_ASSIGNADD).Ret();
    // The operand starts one byte after the opcode, hence the + 1.
    parser.GetCodeStack().PatchInt(jumpf + 1, after);
    int start = asm_.Here();
    asm_.Op(zPAR_OP_CALL, countdown).Int(42).Ret();

    // X falls to 0 in the hundredth nested call, which skips the recursion. Each of the 100 calls
    // then adds 1 to Y on its way out, so Y = 100 shows that every level returned to the right
    // place, and the 42 shows that the outermost caller went on too.
    SetInt(x, 100);
    Run(start);
    EXPECT_EQ(Int(x), 0);
    EXPECT_EQ(Int(y), 100);
    EXPECT_EQ(parser.PopDataValue(), 42);
}

TEST_F(ScriptMachine, UnknownOpcodeIsReportedAndExecutionGoesOn)
{
    parser.SetStopOnError(0);
    int start = asm_.Here();
    // An unknown opcode is skipped as a single byte. If more were consumed, the following opcodes
    // would be read as operands and the count of three reports or the final assignment would fail.
    asm_.Op(63).Op(10).Op(200).Int(5).Var(x).Op(zPAR_OP_ASSIGN).Ret();
    Run(start);
    EXPECT_EQ(log.Count("U:PAR: Error DoStack."), 3);
    EXPECT_EQ(Int(x), 5);
}

TEST_F(ScriptMachine, UnknownOpcodeWithStopOnErrorIsFatal)
{
    // Keeps the text of the fatal report so it can be checked after the throw. Stopping on errors
    // is the parser's initial setting, which is why the tests that want to go on switch it off
    // first.
    zCFatalCapture fatal;
    int start = asm_.Here();
    asm_.Op(63).Ret();
    EXPECT_THROW(Run(start), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:PAR: Error DoStack."), std::string::npos);
}

// ----------------------------------------------------------------------------
//  Run errors stop the run and never touch memory they should not
// ----------------------------------------------------------------------------
struct RunFault {
    // Shown in failure messages and turned into the test's name, so two entries must still differ
    // once blanks and hyphens have become underscores.
    const char* name;
    // Text expected after the "U:PAR: " prefix. It is searched for inside the logged line, so
    // whatever follows it does not matter.
    const char* message;
    std::function<void(zCAsm&, zCScriptParser&)> build;    // code that fails, then sets X to 99
};

// Keeps the machine fixture with its symbols and helpers and adds the parameter, so the same list
// of faults can run under both error settings.
class ScriptMachineFault : public ScriptMachine, public ::testing::WithParamInterface<RunFault> {};

TEST_P(ScriptMachineFault, IsReportedAndStopsTheRun)
{
    parser.SetStopOnError(0);
    int start = asm_.Here();
    GetParam().build(asm_, parser);
    // The store of 99 is a tripwire: X can receive it only if execution continued past the fault.
    asm_.Int(99).Var(x).Op(zPAR_OP_ASSIGN).Ret();
    Run(start);
    EXPECT_TRUE(log.Contains(std::string("U:PAR: ") + GetParam().message)) << GetParam().name;
    EXPECT_NE(Int(x), 99) << "the run went on after " << GetParam().name;
    EXPECT_TRUE(parser.HasError());
}

TEST_P(ScriptMachineFault, IsFatalWithStopOnError)
{
    zCFatalCapture fatal;
    int start = asm_.Here();
    GetParam().build(asm_, parser);
    asm_.Int(99).Var(x).Op(zPAR_OP_ASSIGN).Ret();
    EXPECT_THROW(Run(start), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find(GetParam().message), std::string::npos);

    // The machine is usable again afterwards.
    log.Clear();
    // A thrown report leaves DoStack in the middle of a program, possibly with a full data stack
    // or deeply nested calls. The new program is appended behind the failed one and must not
    // inherit any of that.
    int again = asm_.Here();
    asm_.Int(3).Var(y).Op(zPAR_OP_ASSIGN).Ret();
    Run(again);
    EXPECT_EQ(Int(y), 3);
}

// Every entry goes through both tests above. The builders receive only the assembler and the
// parser, so they look symbols up by name instead of using the fixture's indices. ARR has three
// elements, which makes 3 the first index outside it. The full stack and endless recursion entries
// write code that loops by itself, so the tripwire behind them is simply never reached.
INSTANTIATE_TEST_SUITE_P(Faults, ScriptMachineFault, ::testing::Values(
    RunFault{ "division by zero", "Division by zero.",
              [](zCAsm& a, zCScriptParser&) { a.Binary(1, zPAR_OP_DIV, 0); } },
    RunFault{ "remainder by zero", "Division by zero.",
              [](zCAsm& a, zCScriptParser&) { a.Binary(1, zPAR_OP_MOD, 0); } },
    RunFault{ "divide-assign by zero", "Division by zero.",
              [](zCAsm& a, zCScriptParser& p) { a.Int(0).Var(p.GetIndex("Y")).Op(zPAR_OP_ASSIGNDIV); } },
    RunFault{ "empty stack", "Stack underflow.",
              [](zCAsm& a, zCScriptParser&) { a.Op(zPAR_OP_ADD); } },
    RunFault{ "empty stack for an instance", "Stack underflow.",
              [](zCAsm& a, zCScriptParser&) { a.Op(zPAR_OP_ASSIGNINST); } },
    RunFault{ "full stack", "Stack overflow.",
              [](zCAsm& a, zCScriptParser&) { int loop = a.Here(); a.Int(1).Op(zPAR_OP_JUMP, loop); } },
    RunFault{ "element beyond the count", "Array value out of range : ARR",
              [](zCAsm& a, zCScriptParser& p) { a.Element(p.GetIndex("ARR"), 3); } },
    RunFault{ "element of a class", "Array value out of range : C",
              [](zCAsm& a, zCScriptParser& p) { a.Var(zAddClass(p, "C", {})); } },
    RunFault{ "symbol index", "Unknown symbol index : 5000",
              [](zCAsm& a, zCScriptParser&) { a.Var(5000); } },
    RunFault{ "negative symbol index", "Unknown symbol index : -1",
              [](zCAsm& a, zCScriptParser&) { a.Op(zPAR_OP_SETINSTANCE, -1); } },
    RunFault{ "jump outside the code", "Code address out of range : 100000",
              [](zCAsm& a, zCScriptParser&) { a.Op(zPAR_OP_JUMP, 100000); } },
    RunFault{ "call to a negative address", "Code address out of range : -4",
              [](zCAsm& a, zCScriptParser&) { a.Op(zPAR_OP_CALL, -4); } },
    RunFault{ "call of a non-engine function", "No engine function : X",
              [](zCAsm& a, zCScriptParser& p) { a.Op(zPAR_OP_CALLEXTERN, p.GetIndex("X")); } },
    RunFault{ "endless recursion", "Call stack overflow.",
              [](zCAsm& a, zCScriptParser&) { int self = a.Here(); a.Op(zPAR_OP_CALL, self); } }
), [](const ::testing::TestParamInfo<RunFault>& info) {
    // Test names may hold only ASCII letters, digits and underscores, so "divide-assign by zero"
    // becomes divide_assign_by_zero. The cast keeps isalnum defined for negative char values.
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST_F(ScriptMachine, RunningOffTheEndOfTheCodeIsAnError)
{
    parser.SetStopOnError(0);
    int start = asm_.Here();
    // The push takes five bytes, so the next fetch happens exactly at the end of the written code.
    asm_.Int(1);                                            // no Ret
    Run(start);
    EXPECT_TRUE(log.Contains("U:PAR: Code address out of range : "));
    // The second half expects the same message, so the first one has to go or the check would pass
    // by itself.
    log.Clear();
    asm_.Op(zPAR_OP_PUSHINT);                               // operand cut off
    // Only one of the four operand bytes exists. The opcode itself is inside the code, so it is
    // the operand read that has to be checked against the end.
    parser.GetCodeStack().WriteByte(0);
    Run(start + 5);
    EXPECT_TRUE(log.Contains("U:PAR: Code address out of range : "));
}

TEST_F(ScriptMachine, InstructionLimitStopsEndlessLoops)
{
    parser.SetStopOnError(0);
    parser.SetInstructionLimit(1000);
    int loop = asm_.Here();
    // The jump to itself pushes nothing and calls nothing, so neither stack can overflow and only
    // the instruction limit can end the run.
    asm_.Op(zPAR_OP_JUMP, loop);
    Run(loop);
    EXPECT_TRUE(log.Contains("U:PAR: Script runs too long."));
}

// ----------------------------------------------------------------------------
//  Members and the current instance
// ----------------------------------------------------------------------------
TEST_F(ScriptMachine, SetInstanceMakesMembersAddressTheBoundObject)
{
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 }, { "B", zPAR_TYPE_INT, 2 } });
    int inst = zAddSymbol(parser, "I", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    // Mirrors the class layout: A in block[0], then the two elements of B in block[1] and
    // block[2]. Element 1 of B is therefore block[2].
    int32_t block[3] = { 0, 0, 0 };
    parser.GetSymbol(inst)->SetInstanceObject(block);

    int start = asm_.Here();
    asm_.Op(zPAR_OP_SETINSTANCE, inst)
        .Int(4).Op(zPAR_OP_PUSHVAR, parser.GetIndex("C.A")).Op(zPAR_OP_ASSIGN)
        .Int(6).Element(parser.GetIndex("C.B"), 1).Op(zPAR_OP_ASSIGN)
        .Ret();
    Run(start);
    EXPECT_EQ(block[0], 4);
    EXPECT_EQ(block[2], 6);
    EXPECT_EQ(zCScriptSymbol::GetCurrentInstance(), parser.GetSymbol(inst));  // stays current
}

TEST_F(ScriptMachine, MemberOffsetsOutsideTheirClassAreRefused)
{
    parser.SetStopOnError(0);
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 } });
    int inst = zAddSymbol(parser, "I", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    int32_t block = 0;
    parser.GetSymbol(inst)->SetInstanceObject(&block);
    // The class covers four bytes, while this offset points about a million bytes further. The
    // block is a local variable, so the access has to be refused before anything is stored.
    parser.GetSymbolByName("C.A")->SetOffset(1 << 20);          // as a damaged image could hold

    int start = asm_.Here();
    asm_.Op(zPAR_OP_SETINSTANCE, inst).Int(4).Op(zPAR_OP_PUSHVAR, parser.GetIndex("C.A")).Op(zPAR_OP_ASSIGN).Ret();
    Run(start);
    EXPECT_TRUE(log.Contains("U:PAR: Member lies outside its class : C.A"));
}

// ----------------------------------------------------------------------------
//  Pseudo code and single stepping
// ----------------------------------------------------------------------------
TEST_F(ScriptMachine, PrintsPseudoCodeLines)
{
    int start = asm_.Here();
    // Nothing here is executed, so jump targets, call addresses and opcode 99 can be arbitrary.
    asm_.Int(-3).Var(x).Op(zPAR_OP_ASSIGN).Op(zPAR_OP_JUMPF, 30).Element(arr, 2).Op(zPAR_OP_CALL, 7)
        .Op(zPAR_OP_CALLEXTERN, 12).Inst(4).Op(zPAR_OP_SETINSTANCE, x).Op(zPAR_OP_ASSIGNSTRING)
        .Op(zPAR_OP_ASSIGNFLOAT).Op(zPAR_OP_ASSIGNINST).Op(zPAR_OP_ASSIGNFUNC).Op(zPAR_OP_LOGOR).Op(99).Ret();
    // The leading numbers are code addresses and so also pin the instruction lengths: a plain push
    // takes 5 bytes, an array push 6 (from 16 to 22) because of its element byte, and a bare
    // operator 1. They assume that the test's code begins at address 0.
    const char* expected[] = {
        "0.Push -3", "5.Push X", "10.Op  =", "11.Jumpf 30", "16.Push ARR[2]", "22.Call 7",
        "27.Call External12", "32.Push Inst: 4", "37.Set In : X", "42.String =", "43.Float =",
        "44.Instance =", "45.Func =", "46.Op ||", "47.??", "48.Ret",
    };
    // Printing reads at the code stack's position and moves it on by one instruction, so it must
    // be set back to the start once and then left alone.
    parser.GetCodeStack().SetPos(start);
    for (const char* line : expected) {
        zTEXT text;
        parser.PrintPCodeLine(text);
        EXPECT_EQ(text, line);
    }
}

TEST_F(ScriptMachine, SingleStepShowsTheCodeAndWaitsForF10)
{
    // The keyboard double: F10 goes down on every second look (so each wait,
    // "while F10 is down, then until it is pressed again", takes two looks);
    // F5 is down once F10 has been seen down twice: the first instruction is
    // stepped, the second look at the keys ends single stepping.
    static int f10Looks, f10Downs, presents;
    // Static variables let the lambdas below count without capturing anything. They survive the
    // test, so a repeated run needs this reset.
    f10Looks = f10Downs = presents = 0;
    zCScriptParser::stepHost.presentScreen = [] { ++presents; };
    zCScriptParser::stepHost.isKeyDown = [](int key) -> int {
        if (key == zCScriptParser::zKEY_F5)
            return f10Downs >= 2;
        // Odd looks report the key as down: look 1 down, look 2 up, look 3 down. The third look
        // brings f10Downs to 2, and from then on F5 reads as pressed.
        bool down = ++f10Looks % 2 == 1;
        f10Downs += down;
        return down;
    };
    zCScriptParser::stepHost.handleMessages = [] {};

    int start = asm_.Here();
    asm_.Int(1).Var(x).Op(zPAR_OP_ASSIGN).Int(2).Var(y).Op(zPAR_OP_ASSIGN).Ret();
    parser.OpenDebugWindow(-1);                             // no symbol: code address 0
    ASSERT_TRUE(parser.IsSingleStep());
    ASSERT_NE(parser.GetDebugView(), nullptr);
    EXPECT_TRUE(parser.GetDebugView()->IsOpen());
    Run(start);

    EXPECT_EQ(Int(x), 1);
    EXPECT_EQ(Int(y), 2);                                   // the rest ran at full speed
    EXPECT_FALSE(parser.IsSingleStep());
    EXPECT_FALSE(parser.GetDebugView()->IsOpen());
    // The screen is presented twice. The second picture begins at address 5, one instruction after
    // the start, and there F5 ends the stepping without a further look at F10.
    EXPECT_EQ(presents, 2);
    EXPECT_EQ(f10Looks, 3);
    const std::vector<zTEXT>& lines = parser.GetDebugView()->GetLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "5.Push X");                        // the instruction about to run, highlighted
    EXPECT_EQ(lines[1], "10.Op  =");
    EXPECT_TRUE(parser.GetDebugView()->IsFirstLineHighlighted());
}

TEST_F(ScriptMachine, CalledFunctionsRunAtFullSpeedWhileStepping)
{
    static int looks;
    looks = 0;
    zCScriptParser::stepHost.isKeyDown = [](int key) -> int {
        // Here even looks report F10 as down. A wait first finds the key up, then pressed, so it
        // costs two looks; F5 is never down.
        return key == zCScriptParser::zKEY_F10 ? ++looks % 2 == 0 : 0;
    };
    int callee = asm_.Here();
    asm_.Int(1).Var(x).Op(zPAR_OP_ASSIGN).Int(2).Var(y).Op(zPAR_OP_ASSIGN).Ret();
    int start = asm_.Here();
    asm_.Op(zPAR_OP_CALL, callee).Ret();
    parser.OpenDebugWindow(-1);
    Run(start);
    EXPECT_EQ(Int(y), 2);
    // The callee has seven instructions. Stepping through them as well would give 2 * 9 = 18 looks
    // instead of 4.
    EXPECT_EQ(looks, 2 * 2);                                // Call and Ret: one F10 press each
    EXPECT_TRUE(parser.IsSingleStep());
}

TEST_F(ScriptMachine, SingleStepWithNobodyAtTheKeysRunsOn)
{
    int start = asm_.Here();
    asm_.Int(1).Var(x).Op(zPAR_OP_ASSIGN).Ret();
    // No key or screen functions are installed in this test, so a wait for F10 could never be
    // answered; the run has to finish without one while the stepping mode stays on.
    parser.OpenDebugWindow(-1);
    Run(start);
    EXPECT_EQ(Int(x), 1);
    EXPECT_TRUE(parser.IsSingleStep());
    EXPECT_EQ(parser.GetCodeStack().GetPos(), asm_.Here());
}

} // namespace
