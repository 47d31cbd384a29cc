// ============================================================================
//  bench_script.cpp - the script machine: instructions per second on a loop
//  and on recursive calls, engine-function calls, and the cost of one call
//  from the engine (CallScriptFunction)
// ============================================================================
#include "zError.h"
#include "zParser.h"

#include <benchmark/benchmark.h>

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

} // namespace
