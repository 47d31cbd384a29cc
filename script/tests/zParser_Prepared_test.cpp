// ============================================================================
//  zParser_Prepared_test.cpp - the prepared form against the plain machine:
//  compiled programs give the same results, reports and machine states
//  either way, and single stepping stops at every original instruction
// ============================================================================
#include "zParser.h"
#include "zScriptFileKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
//  The engine side: items for C_ITEM, float helpers, a call back into scripts
// ----------------------------------------------------------------------------
struct oSItem { int32_t id; zSTRINGSLOT label[2]; float weight; int32_t onUse; zSTRINGPSLOT alias; };
// The members add up without padding: 4 for id, 2 * 16 for the labels, 4 for weight, 4 for onUse
// and 4 for alias give 48. Scripts write into this struct by member offset, so a change of size
// must stop the build.
static_assert(sizeof(oSItem) == 48);
struct oSUnit { int32_t hp; int32_t pos[2]; zSTRINGSLOT label; float speed; };
// Mirrors C_UNIT in kInstances member by member: hp at 0, pos at 4, label at 12, speed at 28. A
// member added here needs its twin in the script class.
static_assert(sizeof(oSUnit) == 32);

struct zTWorld;
// The engine functions are lambdas without captures, so FindItem reaches the items through this
// pointer. RunProgram sets it before any script runs and clears it before its world goes away.
zTWorld* s_world = nullptr;

// One parser together with the objects its scripts write into. Each run makes a fresh world with
// zeroed objects, so nothing written by one form can reach the run of the other.
struct zTWorld {
    zCScriptParser  parser;
    oSItem          items[4] = {};
    oSUnit          units[2] = {};
};

// Float values travel as their bits in ints: the language assigns floats
// from literals and names only.
float FloatOf(int bits)
{
    // Copies the four bytes instead of converting the number: the bits 0x3F000000 give 0.5, not a
    // value near a billion.
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

int BitsOf(float value)
{
    int bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Parameters come off the stack last first, so each call yields the rightmost argument not yet
// taken. It works on whichever parser is current, hence only inside an engine function.
int PopInt()
{
    int value;
    zCScriptParser::GetCurrent()->GetParameter(value);
    return value;
}

void DefineEngine(zCScriptParser& parser)
{
    parser.DefineExternal("ItemValue", [] {                 // int ItemValue (C_ITEM item, int factor)
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int factor;
        p->GetParameter(factor);
        // The item was pushed before factor, so it can be fetched only after factor is off the
        // stack. A null instance gives -1 rather than a product.
        auto* item = static_cast<oSItem*>(p->GetInstance());
        p->SetReturnInt(item ? item->id * factor : -1);
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
    parser.DefineExternal("FindItem", [] {                  // C_ITEM FindItem (int id)
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int id;
        p->GetParameter(id);
        // Stays null when no id matches, and the script then gets an empty instance. The loop runs
        // to its end, so of several items with the same id the last one is returned.
        oSItem* found = nullptr;
        for (oSItem& item : s_world->items)
            found = item.id == id ? &item : found;
        p->SetReturnInstance(found);
        return 0;
    }, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
    parser.DefineExternal("IntToFloat", [] {               // int IntToFloat (int value): the float's bits
        zCScriptParser::GetCurrent()->SetReturnInt(BitsOf(static_cast<float>(PopInt())));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("BitsToInt", [] {                // int BitsToInt (int bits): truncated
        // The cast cuts toward zero, so the bits of 2.5 give 2 and those of -2.5 give -2.
        zCScriptParser::GetCurrent()->SetReturnInt(static_cast<int>(FloatOf(PopInt())));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("FloatToInt", [] {               // int FloatToInt (float value)
        float value;
        zCScriptParser::GetCurrent()->GetParameter(value);
        zCScriptParser::GetCurrent()->SetReturnInt(static_cast<int>(value));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_FLOAT);
    parser.DefineExternal("AddF", [] {
        // The right operand is popped in a statement of its own. With both pops in one expression
        // C++ would leave their order open.
        int b = PopInt();
        zCScriptParser::GetCurrent()->SetReturnInt(BitsOf(FloatOf(PopInt()) + FloatOf(b)));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("MulF", [] {
        int b = PopInt();
        zCScriptParser::GetCurrent()->SetReturnInt(BitsOf(FloatOf(PopInt()) * FloatOf(b)));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT);
    // Runs a script function from inside an engine function, so the machine is entered a second
    // time while the outer call is still under way. Both forms have to keep the outer run intact.
    parser.DefineExternal("CallBack", [] {                  // int CallBack (func f, int value): f (value)
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int function, value;
        p->GetParameter(value);
        p->GetParameter(function);
        // The call returns a pointer to the result; the value is read at once and handed on as
        // this function's own return value.
        p->SetReturnInt(*zCScriptParser::CallScriptFunction(p, function, value));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_FUNC, zPAR_TYPE_INT);
}

// ----------------------------------------------------------------------------
//  The programs
// ----------------------------------------------------------------------------
const char kRecursion[] =
    "var int depthSeen;\n"
    "func int Sum (var int n, var int acc) { if (n == 0) { return acc; }; return Sum (n - 1, acc + n); };\n"
    "func int Fib (var int n, var int a, var int b) { if (n == 0) { return a; };\n"
    "    return Fib (n - 1, b + 0, (a + b) % 1000000007); };\n"
    "func int Steps (var int n, var int s) { if (n == 1) { return s; };\n"
    "    if (n % 2 == 0) { return Steps (n / 2, s + 1); }; return Steps (3 * n + 1, s + 1); };\n"
    "func int Collatz (var int i, var int limit, var int acc) { if (i > limit) { return acc; };\n"
    "    return Collatz (i + 1, limit + 0, acc + Steps (i + 0, 0)); };\n"
    // a bare name is read when popped: after the recursion has changed it
    "func int Deep (var int n) { if (n == 0) { return 0; }; depthSeen += 1; return Deep (n - 1) + n; };\n"
    "func int Endless (var int n) { return Endless (n + 1); };\n"
    "func int Quotient (var int a, var int b) { return a / b + a % (b + 1); };\n"
    "func int Remainder (var int a, var int b) { var int c; c = a; c /= b; return c; };\n"
    "func int Mixed (var int a) { var int t; t = a; t += 3; t *= t; t -= a << 2;\n"
    "    return (t > 10) && (t != a) || !t; };\n";

// FloatLoop adds n * 3 * 2 for each n down to 1 and carries the running sum as float bits in an
// int. Half passes a float once by variable and once as a literal.
const char kFloats[] =
    "var float ratio;\n"
    "var int bits[2];\n"
    "func int Truncated (var float f) { return FloatToInt (f); };\n"
    "func int FloatLoop (var int n, var int acc)\n"
    "{\n"
    "    if (n == 0) { bits[1] = acc; return BitsToInt (acc); };\n"
    "    return FloatLoop (n - 1, AddF (acc, MulF (IntToFloat (n * 3), IntToFloat (2))));\n"
    "};\n"
    "func int Half () { ratio = 0.5; return Truncated (ratio) + Truncated (2.5) * 10; };\n";

// C_OTHER shares only its first members with C_UNIT. In Touch, hp and more[1] meet the ints hp and
// pos[1], while far at offset 16 falls inside the string label, which spans 12 to 28. Walk and
// Engine use HERO, Self uses FOE through the variable self.
const char kInstances[] =
    "class C_UNIT { var int hp; var int pos[2]; var string label; var float speed; };\n"
    "class C_OTHER { var int hp; var int more[3]; var int far; };\n"
    "instance HERO (C_UNIT) { hp = 10; pos[1] = 3; label = \"hero\"; };\n"
    "instance FOE (C_UNIT) { hp = 4; };\n"
    "var C_UNIT self;\n"
    "func int Hurt (var C_UNIT target, var int amount) { target.hp -= amount; return target.hp; };\n"
    "func int Touch (var C_OTHER other) { other.hp = 77; other.far = 9; other.more[1] = 5; return other.hp; };\n"
    "func int Walk (var int n) { if (n == 0) { return HERO.pos[1]; }; HERO.pos[1] = HERO.pos[1] + HERO.hp;\n"
    "    return Walk (n - 1); };\n"
    "func int Twice (var int x) { return x * 2; };\n"
    "func int Engine () { return CallBack (Twice, 21) + CallBack (Twice, HERO.hp); };\n"
    "func int Self () { self = FOE; Hurt (self, 1); return Touch (self); };\n";

struct zTCall {
    const char*     function;
    std::vector<int> args;
};

// The calls run in order on one parser and one set of objects, so a later call sees the globals
// and members that earlier ones changed. Reordering them changes the results.
struct zTProgram {
    const char*     name;
    std::string     source;
    std::vector<zTCall> calls;
};

// The order of the programs matters: TheTableProgramsReachTheirResultsAndFaults picks RECURSION.D,
// FLOATS.D and INSTANCES.D by the indices 1, 2 and 3. In INSTANCES.D, Hurt is called without the
// two arguments it declares, and both forms must agree on that as well.
std::vector<zTProgram> Programs()
{
    std::vector<zTCall> language;
    for (const char* f : { "Precedence", "Parentheses", "LeftToRight", "UnaryMinus", "Division", "Shifts",
                           "Comparisons", "Logic", "BitsAndLogic", "NotAndComplement", "ConstantArray", "Compound",
                           "Arrays", "Externals", "InstanceAssignment", "OtherInstanceMember", "LocalConstants",
                           "StatementCall", "Strings", "Floats", "FuncValues" })
        language.push_back({ f, {} });
    for (int value : { -5, 0, 5, 50 })
        language.push_back({ "Classify", { value } });
    language.push_back({ "SumTo", { 100, 0 } });
    return {
        { "LANGUAGE.D", zReadScriptFixture("LANGUAGE.D"), language },
        { "RECURSION.D", kRecursion,
          { { "Sum", { 300, 0 } }, { "Fib", { 50, 0, 1 } }, { "Collatz", { 1, 40, 0 } }, { "Deep", { 20 } },
            { "Deep", { 700 } },                            // the data stack runs full
            { "Endless", { 0 } },                           // the call stack runs full
            { "Quotient", { 17, 5 } }, { "Quotient", { 17, 0 } }, { "Quotient", { 17, -1 } },
            { "Remainder", { -9, 2 } }, { "Remainder", { 9, 0 } }, { "Mixed", { 2 } }, { "Mixed", { -3 } } } },
        { "FLOATS.D", kFloats, { { "FloatLoop", { 12, 0 } }, { "Half", {} } } },
        { "INSTANCES.D", kInstances,
          { { "Walk", { 5 } }, { "Engine", {} }, { "Self", {} }, { "Hurt", {} } } },
    };
}

// One program in one form: its results, reports and the machine state after
// each call, as one text.
std::string RunProgram(const zTProgram& program, int prepared)
{
    zTWorld world;
    s_world = &world;
    // The current instance is static and outlives a parser, so it is cleared to give both runs the
    // same start.
    zCScriptSymbol::SetInstance(nullptr);
    zCScriptParser& parser = world.parser;
    // Overflows and divisions by zero are part of the programs. They have to be logged and the run
    // continued, not raised as fatal reports.
    parser.SetStopOnError(0);
    parser.EnablePreparedRun(prepared);
    // The sources call these functions by name, so they are registered before the text is parsed.
    DefineEngine(parser);
    parser.ParseText(program.source.c_str(), program.name);
    parser.Link();

    // Created after Link, so the text compared holds no lines from parsing or linking. What
    // creating the instances reports is counted to the first call, since the log is first cleared
    // after it.
    zCLogRecorder log;
    const struct { const char* name; void* object; } instances[] = {
        { "ITEM_SWORD", &world.items[0] }, { "ITEM_A", &world.items[1] }, { "ITEM_B", &world.items[2] },
        { "ITEM_EMPTY", &world.items[3] }, { "HERO", &world.units[0] },   { "FOE", &world.units[1] },
    };
    for (const auto& instance : instances) {
        zTEXT text(instance.name);
        // No program declares all six names. A name the parser does not know has a negative index
        // and is passed over.
        if (parser.GetIndex(text) >= 0)
            parser.CreateInstanceByName(text, instance.object);
    }

    std::string outcome;
    for (const zTCall& call : program.calls) {
        std::vector<zTScriptArg> args(call.args.begin(), call.args.end());
        int result = *parser.CallScriptFunctionArgs(parser.GetIndex(call.function), args.data(),
                                                    static_cast<int>(args.size()));
        outcome += std::string(call.function) + " = " + std::to_string(result) + "\n" +
                   std::string(parser.GetStateText());
        // A log line begins with the minutes and seconds since start, which
        // can tick over between the two runs: only the rest is compared.
        for (const std::string& line : log.Lines())
            outcome += "log: " + line.substr(std::min(line.find(' '), line.size())) + "\n";
        // Without this each call would repeat the lines of the calls before it.
        log.Clear();
        // Writes into the engine's objects do not show in the return value, so all members but
        // alias are put into the text after each call.
        for (const oSItem& item : world.items)
            outcome += "item " + std::to_string(item.id) + " " + std::string(item.label[0].Get()) + "/" +
                       std::string(item.label[1].Get()) +
                       " " + std::to_string(item.weight) + " " + std::to_string(item.onUse) + "\n";
        for (const oSUnit& unit : world.units)
            outcome += "unit " + std::to_string(unit.hp) + " " + std::to_string(unit.pos[0]) + " " +
                       std::to_string(unit.pos[1]) + " " + std::string(unit.label.Get()) + " " +
                       std::to_string(unit.speed) + "\n";
    }
    // Both statics may still point into world, which is destroyed on return.
    zCScriptSymbol::SetInstance(nullptr);
    s_world = nullptr;
    return outcome;
}

} // namespace

TEST(ScriptPrepared, CompiledProgramsGiveTheSameResultsReportsAndStatesAsThePlainMachine)
{
    for (const zTProgram& program : Programs()) {
        std::string plain = RunProgram(program, 0);
        std::string prepared = RunProgram(program, 1);
        EXPECT_EQ(prepared, plain) << program.name;
        // Equal texts would also come from two runs that fail alike, so the plain run must be free
        // of this message.
        EXPECT_EQ(plain.find("Error DoStack"), std::string::npos) << program.name;
    }
}

TEST(ScriptPrepared, TheTableProgramsReachTheirResultsAndFaults)
{
    // The comparison above means something only if the programs do what they
    // are there for.
    std::vector<zTProgram> programs = Programs();
    std::string recursion = RunProgram(programs[1], 1);
    // 300 * 301 / 2 = 45150, reached through 300 nested calls that must still fit on the call
    // stack.
    EXPECT_NE(recursion.find("Sum = 45150\n"), std::string::npos);
    // The fiftieth Fibonacci number, 12586269025, less 12 * 1000000007. The script passes b + 0
    // because a bare b would be read when popped, after the call has set the parameter b anew.
    EXPECT_NE(recursion.find("Fib = 586268941\n"), std::string::npos);
    // Comes from Deep (700). The search minds the case of letters, so the message of Endless, with
    // its small s, cannot stand in for this one.
    EXPECT_NE(recursion.find("Stack overflow."), std::string::npos);
    EXPECT_NE(recursion.find("Call stack overflow."), std::string::npos);
    EXPECT_NE(recursion.find("Division by zero."), std::string::npos);
    std::string floats = RunProgram(programs[2], 1);
    // 6 * (1 + 2 + ... + 12) = 6 * 78 = 468, small enough for a float to hold exactly.
    EXPECT_NE(floats.find("FloatLoop = 468\n"), std::string::npos);
    // 0.5 is cut to 0 and 2.5 to 2, so the sum is 0 + 2 * 10.
    EXPECT_NE(floats.find("Half = 20\n"), std::string::npos) << floats;
    std::string instances = RunProgram(programs[3], 1);
    // Twice (21) gives 42 and Twice (HERO.hp) gives 20. Walk has run before, but it changes pos[1]
    // and leaves hp at 10.
    EXPECT_NE(instances.find("Engine = 62\n"), std::string::npos);
}

// ----------------------------------------------------------------------------
//  Single stepping
// ----------------------------------------------------------------------------
namespace {

// Static because the screen hook is a lambda without captures and has nowhere else to put the
// positions.
std::vector<int> s_stops;

// Calls Count (5) with the step window open and returns the code position at each stop. With n = 5
// the first branch runs: total becomes 9, i becomes 14 and the result is 0.
std::vector<int> StepThrough(int prepared)
{
    zCScriptParser parser;
    parser.SetStopOnError(0);
    parser.EnablePreparedRun(prepared);
    parser.ParseText("var int total;\n"
                     "func int Count (var int n) { var int i; i = 0;\n"
                     "    if (n > 2) { total += n * 2 - 1; i = total + n; } else { i = 1 + 2 * 3; };\n"
                     "    return i % 7; };\n", "STEP.D");
    parser.Link();
    s_stops.clear();
    // Each stop shows the screen: record where the parser stands then.
    static zCScriptParser* s_stepping;
    s_stepping = &parser;
    zCScriptParser::stepHost.presentScreen = [] { s_stops.push_back(s_stepping->GetCodeStack().GetPos()); };
    parser.OpenDebugWindow(parser.GetIndex("Count"));
    zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("Count"), 5);
    parser.CloseDebugWindow();
    // The hook is shared by all parsers and refers to the local one here, so the default host is
    // put back before that parser is gone.
    zCScriptParser::stepHost = zTScriptStepHost();
    return s_stops;
}

} // namespace

TEST(ScriptPrepared, SingleSteppingStopsAtEveryOriginalInstruction)
{
    std::vector<int> plain = StepThrough(0);
    std::vector<int> prepared = StepThrough(1);
    EXPECT_EQ(prepared, plain);
    // Every instruction of the path: the positions are those of one-byte
    // operators and five-byte pushes, each once, in code order.
    ASSERT_GE(plain.size(), 20u);
    // A repeated position gives 0 and a step back a negative number, and both fail. Steps above 5
    // are let through because the taken branch jumps over the else part.
    for (size_t i = 1; i < plain.size(); ++i) {
        int step = plain[i] - plain[i - 1];
        EXPECT_TRUE(step == 1 || step == 5 || step > 5) << i;
    }
}
