// ============================================================================
//  zParser_Debug.cpp - pseudo-code listing, the single-step debugger and the
//  writer that puts an instance's current member values back into its source
// ============================================================================
#include "zParser.h"
#include "zParser_Internal.h"

#include "zDisk.h"
#include "zError.h"

#include <cstdio>
#include <cstring>

namespace {

// Printed operator texts, most with a leading blank; "??" for the unused codes.
const char* OperatorText(int op)
{
    // The index is the opcode itself, so each text must stay at its opcode's place: 0 to 22 hold
    // the two-operand and assignment operators, 30 to 33 the unary ones.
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

// Decodes the instruction at the read position of code and leaves that position behind its
// operands, so repeated calls walk through the code. The operands read here must match what
// StepPlain takes for the same opcode, otherwise the following lines would decode operand bytes as
// instructions. An unknown opcode takes one byte, as it does in StepPlain.
void zCScriptParser::PrintPCodeLine(zTEXT& text)
{
    // Taken before the opcode is read, because jump and call operands name the address of the
    // opcode byte.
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
        // The element byte follows the four-byte symbol index, so the name has to be fetched
        // first. A negative result from ReadByte is printed as element 0.
        int element = code.ReadByte();
        text += "Push " + name + "[" + zTEXT(element < 0 ? 0 : element) + "]";
        break;
    }
    default:                    text += "??"; break;
    }
}

// Logs up to 40 instructions from the function's start address. It does not stop at a Ret, so
// after a short function the listing goes on with whatever code lies behind it.
void zCScriptParser::ShowPCode(const zTEXT& functionName)
{
    const zCScriptSymbol* function = GetSymbolByName(functionName);
    if (!function)
        return;
    // PrintPCodeLine moves the shared read position, so it is kept here and put back after the
    // listing.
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

// Shows the code of a function or instance and turns on single stepping, after which StepPlain
// calls StepHook before an instruction. With any other symbol, or none, the listing starts at
// address 0.
void zCScriptParser::OpenDebugWindow(int index)
{
    int address = 0;
    const zCScriptSymbol* symbol = symtab.GetSymbol(index);
    if (symbol && (symbol->type == zPAR_TYPE_FUNC || symbol->type == zPAR_TYPE_INSTANCE))
        symbol->GetValue(address, 0);
    // The view is made on first use and kept: CloseDebugWindow closes it without deleting it, so a
    // later call opens the same one again.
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

// Fills the view with the instructions from address on and leaves the read position at address,
// not behind the last line shown.
void zCScriptParser::ShowCode(int address, zCScriptDebugView* view, int highlight)
{
    if (!view)
        return;
    int fontHeight = view->GetFontHeight();
    // With the default font height of 256 this gives 8191 / 256 = 31 lines. SetFontHeight keeps
    // the height at 1 or more, so the division cannot be by zero.
    int lines = 8191 / fontHeight;
    view->ClearTextWindow();
    view->Fill(zCScriptDebugView::zCOLOR_FILL);
    // Has to come after ClearTextWindow and Fill, since both drop the highlight. The rectangle is
    // one font height tall and so marks the first line, the instruction at address.
    if (highlight)
        view->FillRect(0, 0, 8191, fontHeight, zCScriptDebugView::zCOLOR_HIGHLIGHT);
    code.SetPos(address);
    for (int i = 0; i < lines && code.CanRead(1); ++i) {
        zTEXT text;
        PrintPCodeLine(text);
        // The line feed completes the line; without it the view would hold the text back as
        // unfinished and join the next instruction to it.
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
    // F5 is looked at here, once per instruction, and not in the wait below. Closing the window
    // clears singleStep, so StepPlain stops calling this hook.
    if (stepHost.isKeyDown(zKEY_F5)) {
        CloseDebugWindow();
        return;
    }
    auto pump = [] {
        if (stepHost.handleMessages)
            stepHost.handleMessages();
    };
    // Waits for F10 to be released before waiting for it to be pressed, so one key press runs one
    // instruction; otherwise a held key would race through the code.
    while (stepHost.isKeyDown(zKEY_F10))
        pump();
    while (!stepHost.isKeyDown(zKEY_F10))
        pump();
}

// ============================================================================
//  GetStateText
// ============================================================================
zTEXT zCScriptParser::GetStateText() const
{
    // An address names the symbol and element it belongs to, or its offset in
    // the current object: never the host address, which differs between sets.
    auto addressText = [this](intptr_t word) -> zTEXT {
        // Finds the symbol whose own storage contains the address. With storage at 1000 and
        // elements of 4 bytes, address 1008 gives element (1008 - 1000) / 4 = 2. Class members are
        // passed over here and are covered by the object test below.
        for (int i = 0; i < symtab.GetCount(); ++i) {
            const zCScriptSymbol* symbol = symtab.GetSymbol(i);
            intptr_t start = reinterpret_cast<intptr_t>(symbol->content);
            intptr_t size = static_cast<intptr_t>(symbol->GetOwnStorageCount()) * symbol->GetElementSize();
            if (symbol->content && !symbol->HasFlag(zPAR_FLAG_CLASSVAR) && word >= start && word < start + size)
                return zTEXT(i) + "[" + zTEXT(static_cast<long>((word - start) / symbol->GetElementSize())) + "]";
        }
        // The object's real size is not consulted: an address less than 65536 bytes past its start
        // counts as inside it.
        intptr_t object = reinterpret_cast<intptr_t>(zCScriptSymbol::GetCurrentObject());
        if (object && word >= object && word < object + (1 << 16))
            return "object+" + zTEXT(static_cast<long>(word - object));
        return "elsewhere";
    };

    zTEXT text = "stack";
    for (int i = data.GetDepth() - 1; i >= 0; --i) {
        const zTScriptSlot& slot = data.Peek(i);
        text += " " + zTEXT(slot.kind) + ":";
        if (slot.kind == zPAR_SLOT_ADDRESS)
            text += addressText(slot.word) + ":" + zTEXT(slot.type);
        else if (slot.kind == zPAR_SLOT_POINTER)
            text += "\"" + (slot.word ? *reinterpret_cast<const zTEXT*>(slot.word) : zTEXT()) + "\"";
        else
            text += zTEXT(static_cast<long>(slot.word));
    }
    text += "\n";
    for (int i = 0; i < symtab.GetCount(); ++i) {
        const zCScriptSymbol* symbol = symtab.GetSymbol(i);
        text += symbol->name + ":";
        // A class member has its values in an object, so it gets its name here and no values.
        for (int n = 0; n < symbol->GetOwnStorageCount() && !symbol->HasFlag(zPAR_FLAG_CLASSVAR); ++n) {
            if (symbol->type == zPAR_TYPE_STRING) {
                zTEXT value;
                symbol->GetValue(value, n);
                text += " \"" + value + "\"";
            } else if (symbol->type == zPAR_TYPE_STRINGP) {
                // An unset pointer prints as null, which keeps it apart from a pointer to an empty
                // text, printed as two quotes.
                const zTEXT* value = static_cast<const zSTRINGPSLOT*>(symbol->content)[n].Get();
                text += value ? " \"" + *value + "\"" : zTEXT(" null");
            } else {
                int value;
                symbol->GetValue(value, n);
                text += " " + zTEXT(value);
            }
        }
        if (symbol->GetInstanceObject())
            text += " bound";
        text += "\n";
    }
    return text;
}

// ============================================================================
//  WriteInstanceSource
// ============================================================================
namespace {

// The value of one member element as the source writes it; false when the
// element is not set (0, an empty text, no function) and gets no line.
bool MemberValueText(const zCScriptParser& parser, const zCScriptSymbol& member, const unsigned char* address,
                     zTEXT& text)
{
    switch (member.type) {
    case zPAR_TYPE_FLOAT: {
        float value;
        std::memcpy(&value, address, 4);
        text = zTEXT(value, 9);
        // Negative zero compares equal to zero as well and gets no line.
        return value != 0.0f;
    }
    case zPAR_TYPE_INT: {
        int32_t value;
        std::memcpy(&value, address, 4);
        text = zTEXT(static_cast<int>(value));
        return value != 0;
    }
    case zPAR_TYPE_STRING: {
        const zTEXT& value = reinterpret_cast<const zSTRINGSLOT*>(address)->Get();
        text = "\"" + value + "\"";
        return !value.empty();
    }
    case zPAR_TYPE_STRINGP: {
        const zTEXT* value = reinterpret_cast<const zSTRINGPSLOT*>(address)->Get();
        text = "\"" + (value ? *value : zTEXT()) + "\"";
        return value && !value->empty();
    }
    case zPAR_TYPE_FUNC: {
        int32_t index;
        std::memcpy(&index, address, 4);
        const zCScriptSymbol* function = parser.GetSymbol(index);
        text = function ? function->name : zTEXT();
        // Index 0 means no function, even though the symbol table may have an entry there.
        return index >= 1 && function;
    }
    default:
        return false;
    }
}

} // namespace

// Rebuilds an instance's declaration from the members of object, puts it in place of the old one
// in the source file and corrects the recorded positions, so that further writes still find their
// place. The object must be laid out for the instance's class. The body is made from member values
// alone, so other statements or comments in it are not carried over.
bool zCScriptParser::WriteInstanceSource(int index, void* object)
{
    zCScriptSymbol* instance = symtab.GetSymbol(index);
    if (sourceFiles.GetNumInArray() == 0 || !instance || instance->type != zPAR_TYPE_INSTANCE || !object)
        return false;
    zCScriptSymbol* prototype = instance->parent && instance->parent->type == zPAR_TYPE_PROTOTYPE ? instance->parent
                                                                                                  : nullptr;
    // The class is the direct parent or, with a prototype between, the prototype's parent. The
    // header still names the prototype, while the members come from the class.
    zCScriptSymbol* cls = prototype ? prototype->parent : instance->parent;
    if (!cls || cls->type != zPAR_TYPE_CLASS)
        return false;
    ChangeToDir(zPAR_DIR_SCRIPTS);
    if (instance->charPos < 0 || instance->charCount <= 0)
        return false;

    zTEXT text = "INSTANCE " + instance->name + " (" + (prototype ? prototype->name : cls->name) + ")\n{\n";
    int lines = 3;                                      // the header, "{" and the closing line
    int classIndex = symtab.GetIndex(cls);
    const unsigned char* base = static_cast<const unsigned char*>(object);
    // Members are looked up in the ele table entries right behind their class; the flag and parent
    // tests skip an entry that is not a member of it.
    for (int i = 1; i <= cls->ele; ++i) {
        const zCScriptSymbol* member = symtab.GetSymbol(classIndex + i);
        if (!member || !member->HasFlag(zPAR_FLAG_CLASSVAR) || member->parent != cls)
            continue;
        zTEXT shortName = member->name;
        size_t dot = shortName.find('.');
        // Keeps what follows the first dot: "A.HEIGHT" has its dot at 1, two characters go, and
        // "height" is written.
        if (dot != zTEXT::npos)
            shortName.erase(0, dot + 1);
        shortName.ToLower();
        for (int element = 0; element < member->ele; ++element) {
            // Only what lies inside the object's script block is read.
            if (!member->IsMemberInRange(element))
                break;
            zTEXT value;
            // With offset 8 and elements of 4 bytes, element 2 is read at base + 16.
            const unsigned char* address = base + member->offset + static_cast<intptr_t>(element) * member->GetElementSize();
            if (!MemberValueText(*this, *member, address, value))
                continue;
            text += "     " + shortName;
            if (member->ele > 1)
                text += "[" + zTEXT(element) + "]";
            text += " = " + value + ";\n";
            // Becomes the instance's lineCount, which tells the next write how many lines to
            // replace, so it must grow with each line added to text.
            ++lines;
        }
    }
    text += "};\n";

    const zCScriptSourceFile* source = GetSourceFile(instance->fileIndex);
    if (!source)
        return false;
    std::unique_ptr<zFILE> file = zScriptCreateFile(source->fileName);
    // The recorded positions change after this succeeds, so a failed write leaves them as they
    // were.
    if (file->ReplaceLines(text, instance->charPos, instance->lineCount) != 0)
        return false;

    // Both differences need the old counts and must be taken before these are overwritten. The
    // character count leaves out the final semicolon and line feed: a new text of 122 characters
    // against an old count of 100 gives 122 - 2 - 100 = 20.
    int lineDelta = lines - instance->lineCount;
    int charDelta = static_cast<int>(text.size()) - 2 - instance->charCount;
    instance->lineCount = lines;
    instance->charCount = static_cast<int>(text.size()) - 2;

    // The declarations after it in the same source moved by as much.
    int previous = instance->charPos;
    // Relies on later declarations of the same file following in the table with rising positions;
    // the first symbol that breaks this ends the loop.
    for (int i = index + 1; i < symtab.GetCount(); ++i) {
        zCScriptSymbol* symbol = symtab.GetSymbol(i);
        if (symbol->fileIndex != instance->fileIndex || symbol->charPos <= previous)
            break;
        // Holds the position before the shift, so old positions are compared with old ones. With a
        // shift of 20, neighbours at 700 and 710 move to 720 and 730; comparing 710 with 720 would
        // end the loop too early.
        previous = symbol->charPos;
        symbol->line += lineDelta;
        symbol->charPos += charDelta;
    }
    return true;
}
