// ============================================================================
//  script_compile_fuzz.cpp - the script compiler on any source text, and the
//  loaders of compiled images and parse caches on any bytes
//
//  The first byte chooses what the rest is:
//      0  source text, compiled as the engine does (stop-on-error: the first
//         error ends in the exit callback, which unwinds here); a source that
//         compiles must compile to the same code from its own parse cache
//      1  source text, compiled with stop-on-error off (the compiler goes on
//         after every error)
//      2  a compiled image (NAME.DAT)
//      3  a parse cache (NAME.TRE) of one source, loaded after a small prelude
//  Whatever loads is linked and run: every function, and every instance whose
//  class layout fits the engine block the target binds (as the engine's class
//  size check guarantees), under an instruction limit.
//  Nothing may crash, hang, leak or touch memory it should not.
// ============================================================================
#include "zError.h"
#include "zParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct zTFuzzExit {};                           // thrown by the exit callback

// The parser with the loaders' in-memory entries opened up.
class zCFuzzParser : public zCScriptParser {
public:
    using zCScriptParser::BeginSource;
    using zCScriptParser::DropLastSource;
    using zCScriptParser::LoadDatBytes;
    using zCScriptParser::LoadTreeCacheBytes;
    using zCScriptParser::WriteTreeCache;

    zCScriptSourceFile* LastSource() { return sourceFiles[sourceFiles.GetNumInArray() - 1]; }
};

const char kPrelude[] =
    "class C_FUZZ { var int id; var string name; var int values[4]; var float f; var func fn; var stringp p; };\n"
    "prototype P_FUZZ (C_FUZZ) { id = 1; name = \"proto\"; };\n"
    "instance SELF (C_FUZZ);\n"
    "var int x, arr[8]; var string s; var float speed;\n"
    "func int Twice (var int v) { return Engine_Twice (v); };\n";

void DefineEngine(zCScriptParser& parser)
{
    parser.DefineExternal("Engine_Twice", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int v;
        p->GetParameter(v);
        p->SetReturnInt(static_cast<int>(2u * static_cast<unsigned>(v)));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("Engine_Text", [] {
        static zTEXT text("engine");
        zCScriptParser* p = zCScriptParser::GetCurrent();
        zTEXT in;
        float f;
        p->GetParameter(f);
        p->GetParameter(in);
        p->SetReturnPointer(&text);
        return 0;
    }, zPAR_TYPE_STRING, zPAR_TYPE_STRING, zPAR_TYPE_FLOAT);
    // The engine functions of the compiler's own test sources, so that they seed well.
    parser.DefineExternal("ItemValue", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int factor;
        p->GetParameter(factor);
        p->GetInstance();
        p->SetReturnInt(factor);
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
    parser.DefineExternal("FindItem", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int id;
        p->GetParameter(id);
        p->SetReturnInstance(nullptr);
        return 0;
    }, zPAR_TYPE_INSTANCE, zPAR_TYPE_INT);
    parser.DefineExternal("Wld_Twice", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        int v;
        p->GetParameter(v);
        p->SetReturnInt(static_cast<int>(2u * static_cast<unsigned>(v)));
        return 0;
    }, zPAR_TYPE_INT, zPAR_TYPE_INT);
    parser.DefineExternal("Engine_Self", [] {
        zCScriptParser* p = zCScriptParser::GetCurrent();
        p->GetInstance();
        p->SetReturnInstance(nullptr);
        return 0;
    }, zPAR_TYPE_INSTANCE, zPAR_TYPE_INSTANCE);
}

// The engine binds an object only to a class whose layout matches its block:
// here, members inside the class, not overlapping, in a block of 1024 words.
bool LayoutFits(zCScriptParser& parser, const zCScriptSymbol* cls, std::vector<const zCScriptSymbol*>& strings)
{
    if (!cls || cls->GetOffset() < 0 || cls->GetOffset() > 4096)
        return false;
    std::vector<char> used(static_cast<size_t>(cls->GetOffset()), 0);
    zCScriptSymbolTable& table = parser.GetSymbolTable();
    for (int i = 0; i < table.GetCount(); ++i) {
        const zCScriptSymbol* member = table.GetSymbol(i);
        if (!member->HasFlag(zPAR_FLAG_CLASSVAR) || member->parent != cls)
            continue;
        int size = member->type == zPAR_TYPE_STRING ? 16 : member->type == zPAR_TYPE_INSTANCE ||
                   member->type == zPAR_TYPE_PROTOTYPE ? 0 : 4;
        int64_t start = static_cast<int64_t>(member->GetOffset()) - cls->classBase;
        int64_t end = start + static_cast<int64_t>(member->ele) * size;
        if (size == 0 || member->ele <= 0)
            continue;
        if (start < 0 || end > cls->GetOffset())
            return false;
        for (int64_t b = start; b < end; ++b) {
            if (used[static_cast<size_t>(b)])
                return false;
            used[static_cast<size_t>(b)] = 1;
        }
        if (member->type == zPAR_TYPE_STRING)
            strings.push_back(member);
    }
    return true;
}

void RunSet(zCScriptParser& parser)
{
    parser.SetInstructionLimit(20000);
    zCScriptSymbolTable& table = parser.GetSymbolTable();
    int calls = 0;
    for (int i = 0; i < table.GetCount() && calls < 64; ++i) {
        const zCScriptSymbol* symbol = table.GetSymbol(i);
        if (symbol->type == zPAR_TYPE_FUNC && symbol->HasFlag(zPAR_FLAG_CONST) &&
            !symbol->HasFlag(zPAR_FLAG_EXTERNAL)) {
            zCScriptParser::CallScriptFunction(&parser, i, 3, 1.5f, zTEXT("arg"));
            ++calls;
        }
    }

    for (int i = 0; i < table.GetCount() && calls < 128; ++i) {
        const zCScriptSymbol* symbol = table.GetSymbol(i);
        if (symbol->type != zPAR_TYPE_INSTANCE)
            continue;
        const zCScriptSymbol* cls = table.GetSymbol(parser.GetBaseClass(i));
        std::vector<const zCScriptSymbol*> strings;
        if (!LayoutFits(parser, cls, strings))
            continue;
        std::vector<int32_t> block(1024, 0);
        unsigned char* object = reinterpret_cast<unsigned char*>(block.data()) - cls->classBase;
        parser.CreateInstance(i, object);
        ++calls;
        zCScriptSymbol::SetInstance(nullptr);
        table.GetSymbol(i)->SetInstanceObject(nullptr);
        if (zCScriptSymbol* help = parser.GetSymbol(parser.GetInstanceHelpIndex()))
            help->SetInstanceObject(nullptr);
        for (const zCScriptSymbol* member : strings)         // the texts the initialiser created
            for (int e = 0; e < member->ele; ++e)
                reinterpret_cast<zSTRINGSLOT*>(object + member->GetOffset() + 16 * e)->Clear();
    }
    // Instance variables the scripts bound through engine functions.
    for (int i = 0; i < table.GetCount(); ++i)
        if (table.GetSymbol(i)->type == zPAR_TYPE_INSTANCE)
            table.GetSymbol(i)->SetInstanceObject(nullptr);
}

void CompileText(const zTEXT& text, bool stopOnError)
{
    zCFuzzParser parser;
    parser.SetStopOnError(stopOnError ? 1 : 0);
    parser.EnableTreeSave(0);
    DefineEngine(parser);
    zCScriptByteWriter cache;
    int firstSymbol = parser.GetSymbolTable().GetCount();
    try {
        parser.ParseText(text, "FUZZ.D");
        if (!parser.HasError())
            parser.WriteTreeCache(cache, parser.LastSource(), firstSymbol);
        parser.RelocateClassMembers("C_FUZZ", 0);
        parser.Link();
    } catch (const zTFuzzExit&) {
        return;
    }
    if (stopOnError && !cache.GetData().empty()) {
        // The same source from its parse cache compiles to the same code.
        zCFuzzParser again;
        DefineEngine(again);
        zCScriptSourceFile* source = again.BeginSource("FUZZ.D");
        if (!again.LoadTreeCacheBytes(source, cache.GetData()))
            abort();
        try {
            again.Link();
        } catch (const zTFuzzExit&) {
            abort();
        }
        const zCScriptCodeStack& a = parser.GetCodeStack();
        const zCScriptCodeStack& b = again.GetCodeStack();
        if (a.GetSize() != b.GetSize() || std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetSize())) != 0)
            abort();
    }
    try {
        RunSet(parser);
    } catch (const zTFuzzExit&) {
    }
}

void LoadImage(const zTEXT& bytes)
{
    zCFuzzParser parser;
    parser.SetStopOnError(0);
    DefineEngine(parser);
    parser.SetLinked(1);
    if (parser.LoadDatBytes(bytes) != 0)
        return;
    parser.RelocateClassMembers("C_FUZZ", 0);
    parser.Link();
    RunSet(parser);
}

void LoadCache(const zTEXT& bytes)
{
    zCFuzzParser parser;
    parser.SetStopOnError(0);
    DefineEngine(parser);
    parser.ParseText(kPrelude, "PRELUDE.D");
    zCScriptSourceFile* source = parser.BeginSource("FUZZ.D");
    if (!parser.LoadTreeCacheBytes(source, bytes))
        parser.DropLastSource();
    parser.RelocateClassMembers("C_FUZZ", 0);
    parser.Link();
    RunSet(parser);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // No output: errors are expected here. A fatal report unwinds to the target.
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 5;
    zLOG::exitCallback = [] { throw zTFuzzExit(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    zTEXT payload(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] & 3) {
    case 0: CompileText(payload, true); break;
    case 1: CompileText(payload, false); break;
    case 2: LoadImage(payload); break;
    default: LoadCache(payload); break;
    }
    zCScriptSymbol::SetInstance(nullptr);
    return 0;
}
