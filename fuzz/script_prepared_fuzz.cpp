// ============================================================================
//  script_prepared_fuzz.cpp - the prepared form against the plain machine on
//  the same random byte code
//
//  The input is byte code, run as a script function against a small set of
//  symbols (variables, arrays, a float, strings, a class with an instance
//  bound to an engine block, an engine function, a call back into scripts).
//  The plain machine runs it first under an instruction limit; code that
//  ends within the limit runs again, each time in a fresh set, on the plain
//  machine and in the prepared form, both without a limit. Results, reports,
//  the final data stack and every variable must be the same, else abort.
// ============================================================================
#include "zError.h"
#include "zParser.h"
#include "tests/zScriptTestKit.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct zTBlock {                            // class C_BLOCK
    int32_t         a;
    zSTRINGSLOT     s;
    int32_t         b[2];
};
static_assert(sizeof(zTBlock) == 28);

std::string s_reports;

void Receive(int isCommand, const zTEXT& text)
{
    if (isCommand)
        return;
    std::string line(text);
    size_t from = line.find("U:");                      // without the elapsed time in front
    s_reports += (from == std::string::npos ? line : line.substr(from)) + "\n";
}

// Indices 0..: ECHO, ECHO.PAR0, CALLBACK, CALLBACK.PAR0, X, Y, ARR, F, S,
// C_BLOCK and its three members, I_BLOCK, MAIN, MAIN.N: small numbers, so
// that random operands often name them.
std::string Run(const uint8_t* data, size_t size, int prepared, int limit)
{
    zCScriptParser parser(64);
    parser.SetStopOnError(0);
    parser.EnablePreparedRun(prepared);
    parser.SetInstructionLimit(limit);
    parser.DefineExternal("ECHO", [] {
        int value;
        zCScriptParser::GetCurrent()->GetParameter(value);
        zCScriptParser::GetCurrent()->SetReturnInt(static_cast<int>(static_cast<uint32_t>(value) * 3u + 1u));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser.DefineExternal("CALLBACK", [] {
        int value;
        zCScriptParser* p = zCScriptParser::GetCurrent();
        p->GetParameter(value);
        if (value > 0 && value < 4)                     // bounded re-entry
            p->SetReturnInt(*zCScriptParser::CallScriptFunction(p, p->GetIndex("MAIN"), value - 1));
        else
            p->SetReturnInt(value);
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    zAddSymbol(parser, "X", zPAR_TYPE_INT, 1);
    zAddSymbol(parser, "Y", zPAR_TYPE_INT, 1);
    zAddSymbol(parser, "ARR", zPAR_TYPE_INT, 3);
    zAddSymbol(parser, "F", zPAR_TYPE_FLOAT, 1);
    zAddSymbol(parser, "S", zPAR_TYPE_STRING, 2);
    zAddSymbol(parser, "C_BLOCK", zPAR_TYPE_CLASS, 0);
    zCScriptSymbol* cls = parser.GetSymbolByName("C_BLOCK");
    zAddSymbol(parser, "C_BLOCK.A", zPAR_TYPE_INT, 1, zPAR_FLAG_CLASSVAR, cls);
    zAddSymbol(parser, "C_BLOCK.S", zPAR_TYPE_STRING, 1, zPAR_FLAG_CLASSVAR, cls);
    zAddSymbol(parser, "C_BLOCK.B", zPAR_TYPE_INT, 2, zPAR_FLAG_CLASSVAR, cls);
    cls->ele = 3;
    zAddSymbol(parser, "I_BLOCK", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, cls);
    zAddSymbol(parser, "MAIN", zPAR_TYPE_FUNC, 1, zPAR_FLAG_CONST | zPAR_FLAG_RETURN);
    parser.GetSymbolByName("MAIN")->SetOffset(zPAR_TYPE_INT);
    zAddSymbol(parser, "MAIN.N", zPAR_TYPE_INT, 1);
    for (size_t i = 0; i < size; ++i)
        parser.GetCodeStack().WriteByte(data[i]);

    zTBlock block = {};
    parser.SetInstanceByName("I_BLOCK", &block);
    zCScriptSymbol::SetInstance(nullptr);

    s_reports.clear();
    std::string outcome = std::to_string(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("MAIN"), 5));
    outcome += "\n" + parser.GetStateText();
    outcome += "block " + std::to_string(block.a) + " " + std::string(block.s.Get()) + " " +
               std::to_string(block.b[0]) + " " +
               std::to_string(block.b[1]) + "\n" + s_reports;
    zCScriptSymbol::SetInstance(nullptr);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(1);
    zLOG::viewerHook = &Receive;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string limited = Run(data, size, 0, 20000);
    if (limited.find("Script runs too long.") != std::string::npos)
        return 0;                                       // may not end: not compared
    std::string plain = Run(data, size, 0, 0);
    std::string prepared = Run(data, size, 1, 0);
    if (plain != prepared)
        abort();
    return 0;
}
