// ============================================================================
//  bench_script.cpp - the script machine: instructions per second on a loop
//  and on recursive calls, engine-function calls, and the cost of one call
//  from the engine (CallScriptFunction); the compiler on a generated set of
//  about 50,000 lines from its text, from its parse caches and from its
//  image; and the same computations in the script language and in Lua 5.4
//  (Debian's liblua5.4, loaded at run time so that the build needs no Lua),
//  with the ratio counter our time over Lua's: below 1 we are faster (the
//  median of rounds taken in turns with Lua, beside the lowest and highest
//  round, as one pass of each after the timed loop swung widely). Two of
//  them go through engine functions on our side: members of instance blocks
//  the engine hands out, and float arithmetic (the language has no float
//  operators; the engine's functions take and give the bits).
// ============================================================================
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zParser.h"

#include "zBenchLua.h"
#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int AddSymbol(zCScriptParser& parser, const char* name, int type, int elements = 1, int flags = 0)
{
    zCScriptSymbol* symbol = new zCScriptSymbol(name);
    symbol->type = type;
    symbol->ele = elements;
    symbol->flags = flags;
    parser.GetSymbolTable().Insert(symbol);
    return parser.GetIndex(name);
}

int AddFunction(zCScriptParser& parser, const char* name, int address, int returnType, int parameters)
{
    int index = AddSymbol(parser, name, zPAR_TYPE_FUNC, parameters,
                          zPAR_FLAG_CONST | (returnType ? zPAR_FLAG_RETURN : 0));
    parser.GetSymbol(index)->SetOffset(returnType);
    parser.GetSymbol(index)->SetValue(address, 0);
    return index;
}

void Op(zCScriptCodeStack& code, int op) { code.WriteByte(op); }
void Op(zCScriptCodeStack& code, int op, int operand) { code.WriteByte(op); code.WriteInt(operand); }

// x = n; do { x -= 1 } while (x): six instructions per round.
void BM_ScriptLoop(benchmark::State& state)
{
    const int rounds = 100000;
    zCScriptParser parser;
    zCScriptCodeStack& code = parser.GetCodeStack();
    int x = AddSymbol(parser, "X", zPAR_TYPE_INT);
    int start = code.GetSize();
    Op(code, zPAR_OP_PUSHINT, rounds);
    Op(code, zPAR_OP_PUSHVAR, x);
    Op(code, zPAR_OP_ASSIGN);
    int loop = code.GetSize();
    Op(code, zPAR_OP_PUSHINT, 1);
    Op(code, zPAR_OP_PUSHVAR, x);
    Op(code, zPAR_OP_ASSIGNSUB);
    Op(code, zPAR_OP_PUSHVAR, x);
    int exitJump = code.GetSize();
    Op(code, zPAR_OP_JUMPF, 0);
    Op(code, zPAR_OP_JUMP, loop);
    code.PatchInt(exitJump + 1, code.GetSize());
    Op(code, zPAR_OP_RET);
    int function = AddFunction(parser, "LOOP", start, zPAR_TYPE_VOID, 0);

    for (auto _ : state)
        zCScriptParser::CallScriptFunction(&parser, function);
    state.SetItemsProcessed(state.iterations() * (3 + 6 * int64_t(rounds)));
    state.SetLabel("instructions");
}
BENCHMARK(BM_ScriptLoop);

// R: x -= 1; if (x) R(); y += 1; - ten instructions per call, 1000 deep.
void BM_ScriptRecursion(benchmark::State& state)
{
    const int depth = 1000;
    zCScriptParser parser;
    zCScriptCodeStack& code = parser.GetCodeStack();
    int x = AddSymbol(parser, "X", zPAR_TYPE_INT);
    int y = AddSymbol(parser, "Y", zPAR_TYPE_INT);
    int recurse = code.GetSize();
    Op(code, zPAR_OP_PUSHINT, 1);
    Op(code, zPAR_OP_PUSHVAR, x);
    Op(code, zPAR_OP_ASSIGNSUB);
    Op(code, zPAR_OP_PUSHVAR, x);
    int skip = code.GetSize();
    Op(code, zPAR_OP_JUMPF, 0);
    Op(code, zPAR_OP_CALL, recurse);
    code.PatchInt(skip + 1, code.GetSize());
    Op(code, zPAR_OP_PUSHINT, 1);
    Op(code, zPAR_OP_PUSHVAR, y);
    Op(code, zPAR_OP_ASSIGNADD);
    Op(code, zPAR_OP_RET);
    int function = AddFunction(parser, "RECURSE", recurse, zPAR_TYPE_VOID, 0);

    for (auto _ : state) {
        parser.GetSymbol(x)->SetValue(depth, 0);
        zCScriptParser::CallScriptFunction(&parser, function);
    }
    state.SetItemsProcessed(state.iterations() * (10 * int64_t(depth) - 1));
    state.SetLabel("instructions");
}
BENCHMARK(BM_ScriptRecursion);

// An engine function popping one int and returning it, called from a loop of
// byte code: push, call external, pop into x - per round 9 instructions.
int s_sink;
int Echo()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    parser->GetParameterInt(s_sink);
    parser->SetReturnInt(s_sink);
    return 0;
}

void BM_ScriptEngineCalls(benchmark::State& state)
{
    const int rounds = 10000;
    zCScriptParser parser;
    parser.DefineExternal("ECHO", &Echo, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    zCScriptCodeStack& code = parser.GetCodeStack();
    int x = AddSymbol(parser, "X", zPAR_TYPE_INT);
    int y = AddSymbol(parser, "Y", zPAR_TYPE_INT);
    int start = code.GetSize();
    Op(code, zPAR_OP_PUSHINT, rounds);
    Op(code, zPAR_OP_PUSHVAR, x);
    Op(code, zPAR_OP_ASSIGN);
    int loop = code.GetSize();
    Op(code, zPAR_OP_PUSHVAR, x);
    Op(code, zPAR_OP_CALLEXTERN, parser.GetIndex("ECHO"));
    Op(code, zPAR_OP_PUSHVAR, y);
    Op(code, zPAR_OP_ASSIGN);
    Op(code, zPAR_OP_PUSHINT, 1);
    Op(code, zPAR_OP_PUSHVAR, x);
    Op(code, zPAR_OP_ASSIGNSUB);
    Op(code, zPAR_OP_PUSHVAR, x);
    int exitJump = code.GetSize();
    Op(code, zPAR_OP_JUMPF, 0);
    Op(code, zPAR_OP_JUMP, loop);
    code.PatchInt(exitJump + 1, code.GetSize());
    Op(code, zPAR_OP_RET);
    int function = AddFunction(parser, "CALLS", start, zPAR_TYPE_VOID, 0);

    for (auto _ : state)
        zCScriptParser::CallScriptFunction(&parser, function);
    state.SetItemsProcessed(state.iterations() * int64_t(rounds));
    state.SetLabel("engine calls");
}
BENCHMARK(BM_ScriptEngineCalls);

// One call from the engine: FUNC INT F(VAR INT I, VAR STRING S) { RETURN I; }
void BM_CallScriptFunction(benchmark::State& state)
{
    zCScriptParser parser;
    zCScriptCodeStack& code = parser.GetCodeStack();
    int start = code.GetSize();
    int function = AddFunction(parser, "F", start, zPAR_TYPE_INT, 2);
    int i = AddSymbol(parser, "F.I", zPAR_TYPE_INT);
    int s = AddSymbol(parser, "F.S", zPAR_TYPE_STRING);
    Op(code, zPAR_OP_PUSHVAR, s);
    Op(code, zPAR_OP_ASSIGNSTRING);
    Op(code, zPAR_OP_PUSHVAR, i);
    Op(code, zPAR_OP_ASSIGN);
    Op(code, zPAR_OP_PUSHVAR, i);
    Op(code, zPAR_OP_RET);
    const zTEXT text("a short name");

    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(*zCScriptParser::CallScriptFunction(&parser, function, ++n, text));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("calls");
}
BENCHMARK(BM_CallScriptFunction);

// ============================================================================
//  The compiler on a generated set
// ============================================================================

// Reports below Fault are dropped while the compiler runs (it logs a line
// per source); the directory state is the benchmark's own and put back after.
class zCScriptBenchScope {
public:
    zCScriptBenchScope()
        : minLevel(zLOG::minLevel), hook(zCScriptParser::changeDirHook),
          root(zFILE::GetRootDir()), current(zFILE::GetCurrentDirText())
    {
        zLOG::minLevel = zERR_FAULT;
    }
    ~zCScriptBenchScope()
    {
        zLOG::minLevel = minLevel;
        zCScriptParser::changeDirHook = hook;
        zFILE::ResetDirState();
        zFILE::SetRootDir(root);
        if (!current.empty()) {
            zFILE_FILE dir;
            dir.SetDir(current);
            dir.ChangeDir();
        }
    }

private:
    int             minLevel;
    void            (*hook)(int);
    zTEXT           root;
    zTEXT           current;
};

// The scratch scripts directory: GEN.SRC naming 50 sources of about 1000
// lines each, in the shapes game scripts have (classes, prototypes,
// instances, functions with IF chains and calls).
struct zTScriptSet {
    std::string     posix;
    zTEXT           rootSystem;
    int             lines = 0;
    bool            ok = false;

    zTScriptSet()
    {
        char tmpl[] = "/tmp/benchscriptXXXXXX";
        if (!mkdtemp(tmpl))
            return;
        posix = tmpl;
        std::filesystem::create_directories(posix + "/SCRIPTS/_COMPILED");
        std::ofstream list(posix + "/SCRIPTS/GEN.SRC");
        for (int k = 0; k < 50; ++k) {
            std::string name = "GEN" + std::to_string(k) + ".D";
            list << "SOURCES\\" << name << "\n";
            std::filesystem::create_directories(posix + "/SCRIPTS/SOURCES");
            std::ofstream out(posix + "/SCRIPTS/SOURCES/" + name);
            std::string text = Source(k);
            lines += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
            out << text;
        }
        list.close();
        // Sources an hour old, so that the caches written later are newer.
        auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(posix))
            if (entry.is_regular_file())
                std::filesystem::last_write_time(entry.path(), old);
        rootSystem = posix;
        for (char& c : rootSystem)
            c = c == '/' ? '\\' : c;
        rootSystem.ToUpper();
        ok = true;
    }
    ~zTScriptSet()
    {
        std::error_code ec;
        std::filesystem::remove_all(posix, ec);
    }

    static std::string Source(int k)
    {
        std::string K = std::to_string(k), text = "// generated source " + K + "\n\n";
        text += "const int GEN" + K + "_BASE = " + K + " * 100 + 7;\n\n";
        text += "class C_GEN" + K + "\n{\n    var int      id;\n    var int      values[8];\n"
                "    var string   name;\n    var float    weight;\n    var func     action;\n};\n\n";
        text += "prototype P_GEN" + K + " (C_GEN" + K + ")\n{\n    id        = 1;\n    values[2] = 3;\n"
                "    name      = \"prototype\";\n    weight    = 1.5;\n};\n\n";
        for (int j = 0; j < 40; ++j) {
            std::string J = std::to_string(j), F = "F_GEN" + K + "_" + J;
            text += "func int " + F + " (var int x, var int y)\n{\n"
                    "    var int local;\n"
                    "    local = x * 2 + GEN" + K + "_BASE;\n"
                    "    if (x > y)\n    {\n        return x - y;\n    }\n"
                    "    else if (x == y)\n    {\n        return local;\n    }\n"
                    "    else\n    {\n        local += (y << 2) % 7;\n    };\n";
            if (j > 0)
                text += "    return F_GEN" + K + "_" + std::to_string(j - 1) + " (x + 1, y);\n";
            else
                text += "    return local;\n";
            text += "};\n\n";
            text += "instance I_GEN" + K + "_" + J + " (P_GEN" + K + ")\n{\n"
                    "    id        = " + J + ";\n"
                    "    values[1] = " + J + " * 2 + GEN" + K + "_BASE;\n"
                    "    name      = \"instance " + J + "\";\n"
                    "    action    = " + F + ";\n};\n\n";
        }
        return text;
    }
};

const zTScriptSet& ScriptSet()
{
    static zTScriptSet set;
    return set;
}

void ChangeToBenchDir(int entry)
{
    zFILE_FILE dir;
    dir.SetPath(entry == zPAR_DIR_COMPILED_SCRIPTS ? "\\SCRIPTS\\_COMPILED\\" : "\\SCRIPTS\\");
    dir.ChangeDir();
}

// One start of the set: 0 from the text, 1 from the caches, 2 from the image.
bool Start(int from)
{
    zCScriptParser parser(5000);
    parser.EnableTreeLoad(from == 1);
    parser.EnableTreeSave(0);
    parser.EnableImageSave(0);
    if (parser.Parse(from == 2 ? "GEN.DAT" : "GEN.SRC") != 0)
        return false;
    parser.Link();
    return !parser.HasError() && parser.IsParsedText() == (from == 0);
}

void Prepare()
{
    // The caches and the image of the set, written once.
    static bool done = false;
    if (done)
        return;
    zCScriptParser parser(5000);
    parser.Parse("GEN.SRC");
    parser.Link();
    done = true;
}

void CompileBench(benchmark::State& state, int from)
{
    const zTScriptSet& set = ScriptSet();
    if (!set.ok) {
        state.SkipWithError("cannot write the generated set");
        return;
    }
    zCScriptBenchScope scope;
    zFILE::ResetDirState();
    zFILE::SetRootDir(set.rootSystem);
    zCScriptParser::changeDirHook = &ChangeToBenchDir;
    Prepare();
    for (auto _ : state) {
        if (!Start(from)) {
            state.SkipWithError("the generated set did not load as expected");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * set.lines);
    state.SetLabel("lines");
}

void BM_ScriptCompileFromText(benchmark::State& state)   { CompileBench(state, 0); }
void BM_ScriptCompileFromCaches(benchmark::State& state) { CompileBench(state, 1); }
void BM_ScriptLoadImage(benchmark::State& state)         { CompileBench(state, 2); }
BENCHMARK(BM_ScriptCompileFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCompileFromCaches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLoadImage)->Unit(benchmark::kMillisecond);

// ============================================================================
//  The same computations in the script language and in Lua
//
//  The language has no loops and one copy of each local for all activations,
//  and it passes a bare name as the variable's address, read when the callee
//  pops it: so every computation is a tail call whose arguments are values
//  (x + 0 where a bare name would do).
// ============================================================================
const char kScriptComputations[] =
    "func int Sum (var int n, var int acc)\n"
    "{\n"
    "    if (n == 0) { return acc; };\n"
    "    return Sum (n - 1, acc + n);\n"
    "};\n"
    "func int Fib (var int n, var int a, var int b)\n"
    "{\n"
    "    if (n == 0) { return a; };\n"
    "    return Fib (n - 1, b + 0, (a + b) % 1000000007);\n"
    "};\n"
    "func int Steps (var int n, var int s)\n"
    "{\n"
    "    if (n == 1) { return s; };\n"
    "    if (n % 2 == 0) { return Steps (n / 2, s + 1); };\n"
    "    return Steps (3 * n + 1, s + 1);\n"
    "};\n"
    "func int Collatz (var int i, var int limit, var int acc)\n"
    "{\n"
    "    if (i > limit) { return acc; };\n"
    "    return Collatz (i + 1, limit + 0, acc + Steps (i + 0, 0));\n"
    "};\n"
    // member reads and writes of instance blocks the engine hands out
    "class C_UNIT { var int hp; var int level; var int pos[2]; };\n"
    "var C_UNIT unit;\n"
    "func int Train (var int n, var int acc)\n"
    "{\n"
    "    if (n == 0) { return acc; };\n"
    "    unit = GetUnit (n);\n"
    "    unit.hp = unit.level * 2 + n;\n"
    "    unit.pos[1] = unit.pos[1] + 1;\n"
    "    return Train (n - 1, acc + unit.hp % 7);\n"
    "};\n"
    // float arithmetic: the engine's float functions take and give the bits
    "func int Blend (var int n, var int acc)\n"
    "{\n"
    "    if (n == 0) { return FloatToInt (acc); };\n"
    "    return Blend (n - 1, AddF (acc, MulF (IntToFloat (n % 10), IntToFloat (3))));\n"
    "};\n";

// The engine side of Train and Blend.
struct zTBenchUnit {
    int32_t hp, level, pos[2];
};
zTBenchUnit s_units[8];

float FloatOfBits(int bits) { float f; std::memcpy(&f, &bits, 4); return f; }
int BitsOfFloat(float f) { int bits; std::memcpy(&bits, &f, 4); return bits; }
int PopInt() { int value; zCScriptParser::GetCurrent()->GetParameter(value); return value; }
void ReturnInt(int value) { zCScriptParser::GetCurrent()->SetReturnInt(value); }

void DefineBenchEngine(zCScriptParser& parser)
{
    for (int i = 0; i < 8; ++i)
        s_units[i] = { i, i % 3 + 1, { 0, 0 } };
    parser.DefineExternal("GetUnit", [] {
        zCScriptParser::GetCurrent()->SetReturnInstance(&s_units[PopInt() % 8]);
        return 0;
    }, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
    parser.DefineExternal("IntToFloat", [] { ReturnInt(BitsOfFloat(static_cast<float>(PopInt()))); return 0; },
                          zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("FloatToInt", [] { ReturnInt(static_cast<int>(FloatOfBits(PopInt()))); return 0; },
                          zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("AddF", [] {
        float b = FloatOfBits(PopInt());
        ReturnInt(BitsOfFloat(FloatOfBits(PopInt()) + b));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("MulF", [] {
        float b = FloatOfBits(PopInt());
        ReturnInt(BitsOfFloat(FloatOfBits(PopInt()) * b));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT);
}

const char kLuaComputations[] =
    "function Sum(n, acc) if n == 0 then return acc end return Sum(n - 1, acc + n) end\n"
    "function Fib(n, a, b) if n == 0 then return a end return Fib(n - 1, b, (a + b) % 1000000007) end\n"
    "function Steps(n, s) if n == 1 then return s end\n"
    "  if n % 2 == 0 then return Steps(n // 2, s + 1) end return Steps(3 * n + 1, s + 1) end\n"
    "function Collatz(i, limit, acc) if i > limit then return acc end\n"
    "  return Collatz(i + 1, limit, acc + Steps(i, 0)) end\n"
    "units = {} for i = 0, 7 do units[i] = { hp = i, level = i % 3 + 1, pos = { 0, 0 } } end\n"
    "function GetUnit(i) return units[i % 8] end\n"
    "function Train(n, acc) if n == 0 then return acc end\n"
    "  local unit = GetUnit(n) unit.hp = unit.level * 2 + n unit.pos[2] = unit.pos[2] + 1\n"
    "  return Train(n - 1, acc + unit.hp % 7) end\n"
    "function Blend(n, acc) if n == 0 then return math.floor(acc) end\n"
    "  return Blend(n - 1, acc + (n % 10) * 3.0) end\n";

zTLua& Lua()
{
    static zTLua lua(kLuaComputations);
    return lua;
}

struct zTComputation {
    const char* function;
    int         args[3];
    int         count;
};

void ComputeBench(benchmark::State& state, const zTComputation& c)
{
    zTLua& lua = Lua();
    zCScriptParser parser;
    DefineBenchEngine(parser);
    parser.ParseText(kScriptComputations, "COMPUTE.D");
    parser.Link();
    int index = parser.GetIndex(c.function);

    auto script = [&]() -> long long {
        int* result = c.count == 2 ? zCScriptParser::CallScriptFunction(&parser, index, c.args[0], c.args[1])
                                   : zCScriptParser::CallScriptFunction(&parser, index, c.args[0], c.args[1], c.args[2]);
        return *result;
    };
    auto peer = [&]() -> long long {
        return c.count == 2 ? lua.Call(c.function, { c.args[0], c.args[1] })
                            : lua.Call(c.function, { c.args[0], c.args[1], c.args[2] });
    };
    long long expected = lua.state ? peer() : -1;
    for (auto _ : state) {
        long long got = script();
        if (lua.state && got != expected) {
            state.SkipWithError("the script computed another result than Lua");
            return;
        }
        benchmark::DoNotOptimize(got);
    }
    if (!lua.state) {
        state.SetLabel("no Lua 5.4 on this machine");
        return;
    }
    // Measured once per computation in a run (the library calls a benchmark
    // more than once while it picks the iterations), in turns with Lua.
    static std::map<std::string, zTBenchRatio> measured;
    auto known = measured.find(c.function);
    if (known == measured.end())
        known = measured.emplace(c.function, zBenchRatioInTurns(script, peer, 9, 0.05)).first;
    zBenchSetRatio(state, "ratio_vs_lua", known->second);
}

void BM_ScriptVsLua_Sum(benchmark::State& state)     { ComputeBench(state, { "Sum", { 20000, 0, 0 }, 2 }); }
void BM_ScriptVsLua_Fib(benchmark::State& state)     { ComputeBench(state, { "Fib", { 20000, 0, 1 }, 3 }); }
void BM_ScriptVsLua_Collatz(benchmark::State& state) { ComputeBench(state, { "Collatz", { 1, 3000, 0 }, 3 }); }
BENCHMARK(BM_ScriptVsLua_Sum);
BENCHMARK(BM_ScriptVsLua_Fib);
void BM_ScriptVsLua_Members(benchmark::State& state) { ComputeBench(state, { "Train", { 20000, 0, 0 }, 2 }); }
void BM_ScriptVsLua_Floats(benchmark::State& state)  { ComputeBench(state, { "Blend", { 20000, 0, 0 }, 2 }); }
BENCHMARK(BM_ScriptVsLua_Collatz);
BENCHMARK(BM_ScriptVsLua_Members);
BENCHMARK(BM_ScriptVsLua_Floats);

} // namespace
