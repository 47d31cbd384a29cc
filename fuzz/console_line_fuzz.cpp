// ============================================================================
//  console_line_fuzz.cpp - console lines of any bytes: evaluation,
//  assignments and completion over variables of every kind, and keys
//
//  The sound system's evaluator sees every line first, as on the main
//  console. The first byte picks what the rest is given to. Variables live between
//  guard words that must never change; a null text pointer must stay null.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zConsole.h"
#include "zScriptBlock.h"
#include "zSndMSS.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct zTFuzzVariables {
    uint32_t        guard0 = 0xA5A5A5A5;
    int             count = 0;
    uint32_t        guard1 = 0xA5A5A5A5;
    float           speed = 0.0f;
    uint32_t        guard2 = 0xA5A5A5A5;
    zTEXT           title;
    zTEXT           pointed;
    zTEXT*          pointer = &pointed;
    zTEXT*          none = nullptr;
    zSTRINGSLOT     slot;
    zSTRINGPSLOT    pslot;
    zSTRINGPSLOT    pnone;
    uint32_t        guard3 = 0xA5A5A5A5;
};

int EvalAny(const zTEXT& line, zTEXT& reply)
{
    if (!line.empty() && line[0] == 'P')
        reply = line;
    return line.size() & 1;
}

int Changed(const zTEXT& name)
{
    return int(name.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    zTFuzzVariables v;
    v.pslot.Set(&v.pointed);
    zCCommandConsole c;
    c.Register("show ways", "");
    c.Register("show boxes", "");
    c.Register("zworld status", "");
    c.RegisterSymbolCommand("edit instance", "", 2);    // no parser: plain completion
    c.RegisterVariable("count", "count", zCON_TYPE_INT, &v.count);
    c.RegisterVariable("", "speed", zCON_TYPE_FLOAT, &v.speed);
    c.RegisterVariable("", "title", zCON_TYPE_STRING, &v.title);
    c.RegisterVariable("", "pointed", zCON_TYPE_STRINGP, &v.pointer);
    c.RegisterVariable("", "none", zCON_TYPE_STRINGP, &v.none);
    c.RegisterVariable("", "slot", zCON_TYPE_STRINGSLOT, &v.slot);
    c.RegisterVariable("", "pslot", zCON_TYPE_STRINGPSLOT, &v.pslot);
    c.RegisterVariable("", "pnone", zCON_TYPE_STRINGPSLOT, &v.pnone);
    c.AddEvalFunc(zCSndSys_MSS::EvalConsoleCommand);
    c.AddEvalFunc(EvalAny);
    c.SetChangedFunc(Changed);

    const zTEXT line(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        c.Evaluate(line);
        break;
    case 1:
        c.SetVariable(line);
        break;
    case 2: {
        zTEXT completed = line;
        c.AutoComplete(completed);
        break;
    }
    default:
        c.SetFocus();
        for (size_t i = 1; i + 1 < size; i += 2)
            zCCommandConsole::HandleKeyEvent(data[i] | (data[i + 1] & 1) << 8);
        break;
    }
    if (v.guard0 != 0xA5A5A5A5 || v.guard1 != 0xA5A5A5A5 || v.guard2 != 0xA5A5A5A5 || v.guard3 != 0xA5A5A5A5)
        abort();                                        // a write past a variable
    if (v.none || v.pnone.Get() || v.pointer != &v.pointed || v.pslot.Get() != &v.pointed)
        abort();                                        // a pointer variable was changed itself
    if (zCCommandConsole::s_focused == &c)
        zCCommandConsole::ResetFocus();
    return 0;
}
