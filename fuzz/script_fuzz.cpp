// ============================================================================
//  script_fuzz.cpp - the script machine on any byte code, and the symbol
//  table's image form on any bytes
//
//  First byte even: the rest is byte code, run as a script function and as an
//  instance initialiser against a small set of symbols (variables, arrays,
//  strings, a class bound to an engine block, engine functions that pop
//  parameters, return instances and strings and call back into scripts).
//  First byte odd: the rest is a symbol table in its image form followed by
//  code; what loads must save and load again.
//  Nothing may crash, hang or touch memory it should not; run errors are
//  reported (stop-on-error is off, so they do not end the program).
// ============================================================================
#include "zError.h"
#include "zParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct zTFuzzBlock {                        // class C_FUZZ
    int32_t         a;
    zSTRINGSLOT     s[2];
    float           f;
    zSTRINGPSLOT    p;
    int32_t         fn;
};
static_assert(sizeof(zTFuzzBlock) == 48);

struct zTFuzzObject {
    int             kind = zVOB_KIND_NPC;
    zTFuzzBlock     block = {};
};

zCScriptParser* s_parser = nullptr;
zTEXT           s_returned("returned");
zTFuzzObject    s_returnedObject;
int32_t         s_engineInts[3];
zSTRINGSLOT     s_engineText;

int AddSymbol(zCScriptParser& parser, const char* name, int type, int elements, int flags = 0,
              zCScriptSymbol* parent = nullptr)
{
    zCScriptSymbol* symbol = new zCScriptSymbol(name);
    symbol->type = type;
    symbol->ele = elements;
    symbol->flags = flags;
    symbol->parent = parent;
    if (!parser.GetSymbolTable().Insert(symbol)) {
        delete symbol;
        return -1;
    }
    return parser.GetIndex(name);
}

void BuildSymbols(zCScriptParser& parser)
{
    parser.DefineExternal("POPALL", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int i;
        float f;
        zTEXT s;
        p->GetParameter(s);
        p->GetParameter(f);
        p->GetParameter(i);
        p->GetInstance(zVOB_KIND_NPC);
        p->SetReturnInt(i);
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT, zPAR_TYPE_FLOAT, zPAR_TYPE_STRING, 0);
    parser.DefineExternal("GIVE", [] {
        zCScriptParser::GetCurrent()->SetReturnInstance(&s_returnedObject);
        zCScriptParser::GetCurrent()->SetReturnPointer(&s_returned);
        return 0;
    }, zPAR_TYPE_INSTANCE, 0);
    parser.DefineExternal("CALLBACK", [] {
        int index;
        zCScriptParser::GetCurrent()->GetParameter(index);
        zCScriptParser::CallScriptFunction(zCScriptParser::GetCurrent(), index, 3, 1.5f, "text");
        return 0;
    }, zPAR_TYPE_VOID, zPAR_TYPE_FUNC, 0);
    parser.DefineExternalVar("ENGINE_INTS", s_engineInts, zPAR_TYPE_INT, 3);
    parser.DefineExternalVar("ENGINE_TEXT", &s_engineText, zPAR_TYPE_STRING, 1);

    AddSymbol(parser, "X", zPAR_TYPE_INT, 1);
    AddSymbol(parser, "ARR", zPAR_TYPE_INT, 4);
    AddSymbol(parser, "F", zPAR_TYPE_FLOAT, 2);
    AddSymbol(parser, "S", zPAR_TYPE_STRING, 2);
    AddSymbol(parser, "FN", zPAR_TYPE_FUNC, 3);
    int text = AddSymbol(parser, "\xFF" "10000", zPAR_TYPE_STRING, 1, zPAR_FLAG_CONST);
    parser.GetSymbol(text)->SetValue(zTEXT("constant"), 0);

    int cls = AddSymbol(parser, "C_FUZZ", zPAR_TYPE_CLASS, 0);
    zCScriptSymbol* c = parser.GetSymbol(cls);
    const struct { const char* name; int type; int elements; } members[] = {
        { "C_FUZZ.A", zPAR_TYPE_INT, 1 },   { "C_FUZZ.S", zPAR_TYPE_STRING, 2 },
        { "C_FUZZ.F", zPAR_TYPE_FLOAT, 1 }, { "C_FUZZ.P", zPAR_TYPE_STRINGP, 1 },
        { "C_FUZZ.FN", zPAR_TYPE_FUNC, 1 },
    };
    for (const auto& m : members) {
        AddSymbol(parser, m.name, m.type, m.elements, zPAR_FLAG_CLASSVAR, c);
        ++c->ele;
    }
    parser.RelocateClassMembers("C_FUZZ", static_cast<int>(offsetof(zTFuzzObject, block)));
    int proto = AddSymbol(parser, "P_FUZZ", zPAR_TYPE_PROTOTYPE, 0, 0, c);
    AddSymbol(parser, "I_FUZZ", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, parser.GetSymbol(proto));
    AddSymbol(parser, "OTHER", zPAR_TYPE_INSTANCE, 0, 0, c);
    int function = AddSymbol(parser, "MAIN", zPAR_TYPE_FUNC, 2, zPAR_FLAG_CONST | zPAR_FLAG_RETURN);
    parser.GetSymbol(function)->SetOffset(zPAR_TYPE_INT);
    AddSymbol(parser, "MAIN.I", zPAR_TYPE_INT, 1);
    AddSymbol(parser, "MAIN.S", zPAR_TYPE_STRING, 1);
}

void RunCode(const uint8_t* data, size_t size)
{
    zCScriptParser parser(100);
    s_parser = &parser;
    parser.SetStopOnError(0);
    parser.SetInstructionLimit(5000);
    BuildSymbols(parser);
    for (size_t i = 0; i < size; ++i)
        parser.GetCodeStack().WriteByte(data[i]);

    zTFuzzObject object;
    zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("MAIN"), 7, zTEXT("arg"));
    parser.CreateInstance(parser.GetIndex("I_FUZZ"), &object);
    zCScriptSymbol::SetInstance(nullptr);
    s_parser = nullptr;
}

void LoadImage(const uint8_t* data, size_t size)
{
    zCScriptByteReader in(data, size);
    zCScriptSymbolTable table;
    zCScriptCodeStack code;
    if (!table.LoadDat(in) || !code.LoadDat(in))
        return;

    for (int i = 0; i < table.GetCount(); ++i) {
        zCScriptSymbol* symbol = table.GetSymbol(i);
        if (table.GetIndex(symbol->name) < 0)
            abort();                                    // a loaded symbol must be found by name
        symbol->GetElementAddress(0);
        symbol->GetElementAddress(symbol->ele);
    }

    zCScriptByteWriter out;
    table.SaveDat(out);
    code.SaveDat(out);
    zCScriptByteReader again(out.GetData());
    zCScriptSymbolTable reloaded;
    zCScriptCodeStack reloadedCode;
    if (!reloaded.LoadDat(again) || !reloadedCode.LoadDat(again) || reloaded.GetCount() != table.GetCount() ||
        reloadedCode.GetSize() != code.GetSize())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No output: run errors are expected here.
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        LoadImage(data + 1, size - 1);
    else
        RunCode(data + 1, size - 1);
    return 0;
}
