// ============================================================================
//  zParser_Debug.cpp - pseudo-code listing and the single-step debugger
// ============================================================================
#include "zParser.h"

#include "zError.h"

#include <cstdio>

namespace {

// Printed operator texts, most with a leading blank; "??" for the unused codes.
const char* OperatorText(int op)
{
    static const char* const texts[34] = {
        " +", " -", " *", " /", " %", " |", " &", " <", " >", " =",
        "??", "||", "&&", "<<", ">>", "<=", "==", "!=", ">=",
        "+=", "-=", "*=", "/=",
        "??", "??", "??", "??", "??", "??", "??",
        " +", " -", " !", " ~",
    };
    return op >= 0 && op < 34 ? texts[op] : "??";
}

} // namespace

void zCScriptParser::PrintPCodeLine(zTEXT& text)
{
    int start = code.GetPos();
    int op = code.ReadByte();
    text = zTEXT(start) + ".";

    auto symbolName = [this](int index) -> zTEXT {
        const zCScriptSymbol* symbol = symtab.GetSymbol(index);
        return symbol ? symbol->name : zTEXT("??");
    };

    if (op >= 0 && op <= zPAR_OP_UNCOMPLEMENT) {
        text += "Op ";
        text += OperatorText(op);
        return;
    }
    switch (op) {
    case zPAR_OP_RET:           text += "Ret"; break;
    case zPAR_OP_CALL:          text += "Call " + zTEXT(code.ReadInt()); break;
    case zPAR_OP_CALLEXTERN:    text += "Call External" + zTEXT(code.ReadInt()); break;
    case zPAR_OP_PUSHINT:       text += "Push " + zTEXT(code.ReadInt()); break;
    case zPAR_OP_PUSHVAR:       text += "Push " + symbolName(code.ReadInt()); break;
    case zPAR_OP_PUSHINST:      text += "Push Inst: " + zTEXT(code.ReadInt()); break;
    case zPAR_OP_ASSIGNSTRING:
    case zPAR_OP_ASSIGNSTRINGP: text += "String ="; break;
    case zPAR_OP_ASSIGNFUNC:    text += "Func ="; break;
    case zPAR_OP_ASSIGNFLOAT:   text += "Float ="; break;
    case zPAR_OP_ASSIGNINST:    text += "Instance ="; break;
    case zPAR_OP_JUMP:          text += "Jump " + zTEXT(code.ReadInt()); break;
    case zPAR_OP_JUMPF:         text += "Jumpf " + zTEXT(code.ReadInt()); break;
    case zPAR_OP_SETINSTANCE:   text += "Set In : " + symbolName(code.ReadInt()); break;
    case zPAR_OP_PUSHARRAYVAR: {
        zTEXT name = symbolName(code.ReadInt());
        int element = code.ReadByte();
        text += "Push " + name + "[" + zTEXT(element < 0 ? 0 : element) + "]";
        break;
    }
    default:                    text += "??"; break;
    }
}

void zCScriptParser::ShowPCode(const zTEXT& functionName)
{
    const zCScriptSymbol* function = GetSymbolByName(functionName);
    if (!function)
        return;
    int saved = code.GetPos();
    int address;
    function->GetValue(address, 0);
    code.SetPos(address);
    std::fputs("U:PAR: * PSEUDO - CODE *\n", stdout);
    for (int i = 0; i < 40 && code.CanRead(1); ++i) {
        zTEXT text;
        PrintPCodeLine(text);
        zLOG::Info("U:PAR: " + text);
    }
    code.SetPos(saved);
}

void zCScriptParser::OpenDebugWindow(int index)
{
    int address = 0;
    const zCScriptSymbol* symbol = symtab.GetSymbol(index);
    if (symbol && (symbol->type == zPAR_TYPE_FUNC || symbol->type == zPAR_TYPE_INSTANCE))
        symbol->GetValue(address, 0);
    if (!debugView)
        debugView = new zCScriptDebugView;
    debugView->Fill(zCScriptDebugView::zCOLOR_FILL);
    if (!debugView->IsOpen())
        debugView->Open();
    debugView->RaiseToTop();
    singleStep = 1;
    ShowCode(address, debugView, 0);
}

void zCScriptParser::CloseDebugWindow()
{
    if (debugView)
        debugView->Close();
    singleStep = 0;
}

void zCScriptParser::ShowCode(int address, zCScriptDebugView* view, int highlight)
{
    if (!view)
        return;
    int fontHeight = view->GetFontHeight();
    int lines = 8191 / fontHeight;
    view->ClearTextWindow();
    view->Fill(zCScriptDebugView::zCOLOR_FILL);
    if (highlight)
        view->FillRect(0, 0, 8191, fontHeight, zCScriptDebugView::zCOLOR_HIGHLIGHT);
    code.SetPos(address);
    for (int i = 0; i < lines && code.CanRead(1); ++i) {
        zTEXT text;
        PrintPCodeLine(text);
        view->PrintWindow(text + "\n");
    }
    code.SetPos(address);
}

// Runs before each instruction while single stepping: shows the code from
// here with the next instruction highlighted, then waits for F10 (step) or
// F5 (run on). Calls and engine calls run at full speed.
void zCScriptParser::StepHook()
{
    if (!debugView)
        debugView = new zCScriptDebugView;
    ShowCode(code.GetPos(), debugView, 1);
    if (stepHost.presentScreen)
        stepHost.presentScreen();
    if (!stepHost.isKeyDown)
        return;                                         // nobody at the keys: step on
    if (stepHost.isKeyDown(zKEY_F5)) {
        CloseDebugWindow();
        return;
    }
    auto pump = [] {
        if (stepHost.handleMessages)
            stepHost.handleMessages();
    };
    while (stepHost.isKeyDown(zKEY_F10))
        pump();
    while (!stepHost.isKeyDown(zKEY_F10))
        pump();
}
