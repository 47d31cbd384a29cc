// ============================================================================
//  zConsole_Edit.cpp - console variables, assignment lines, script-instance
//  editors and their "SAVE" command
// ============================================================================
#include "zConsole.h"

#include "zParser.h"
#include "zScriptBlock.h"

#include <vector>

namespace {

// One word of an assignment line and where it ends in the line.
struct zTAssignWord {
    zTEXT   text;
    // One past the word's last character, so that the rest of the line can be cut out from here
    // with its spacing intact.
    size_t  end;
};

// Words separated by blank, carriage return and tab; "=" is a word of its own.
std::vector<zTAssignWord> AssignWords(const zTEXT& line)
{
    // "HP =5" gives "HP" ending at 2, "=" ending at 4 and "5" ending at 5. The equals sign
    // separates words even without blanks around it.
    std::vector<zTAssignWord> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\r' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '=') {
            words.push_back({zTEXT("="), i + 1});
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\r' && line[i] != '\t' && line[i] != '=')
            ++i;
        words.push_back({zTEXT(line.substr(start, i - start)), i});
    }
    return words;
}

// The first word as Evaluate sees it: up to the first blank, "=" included.
zTEXT FirstBlankWord(const zTEXT& line)
{
    const size_t start = line.find_first_not_of(" \r\t");
    if (start == zTEXT::npos)
        return zTEXT();
    const size_t end = line.find_first_of(" \r\t", start);
    return zTEXT(line.substr(start, end == zTEXT::npos ? zTEXT::npos : end - start));
}

void StoreText(zCConsoleEntry& e, const zTEXT& value)
{
    switch (e.kind) {
    case zCON_TYPE_STRING:
        *static_cast<zTEXT*>(e.address) = value;
        break;
    case zCON_TYPE_STRINGP:
        // The new text goes into the string that the pointer refers to, so everyone sharing that
        // string sees the change. The pointer itself is never replaced, and a null one drops the
        // value.
        if (zTEXT* p = *static_cast<zTEXT**>(e.address))
            *p = value;
        break;
    case zCON_TYPE_STRINGSLOT:
        static_cast<zSTRINGSLOT*>(e.address)->Set(value);
        break;
    case zCON_TYPE_STRINGPSLOT:
        if (zTEXT* p = static_cast<zSTRINGPSLOT*>(e.address)->Get())
            *p = value;
        break;
    default:
        break;
    }
}

} // namespace

void zCCommandConsole::RegisterVariable(const zTEXT& description, const zTEXT& name, int kind, void* address)
{
    // A null address marks an entry as a command, so it cannot be accepted for a variable. Only
    // the address is stored: the value behind it must stay alive as long as the entry, since each
    // redraw reads it.
    if (!address || kind < zCON_TYPE_INT || kind > zCON_TYPE_STRINGPSLOT)
        return;
    Append(name, description, kind, address);
    editMode = 1;
}

int zCCommandConsole::IsAssignment(const zTEXT& line) const
{
    // The name must be followed by a blank. "HP =5" counts as an assignment, but in "HP=5" the
    // first word is the whole text, which matches no entry named HP, so the line goes on to the
    // evaluators. An equals sign in the very first position does not count.
    return line.find('=', 1) != zTEXT::npos && FindEntry(FirstBlankWord(line)) != nullptr;
}

void zCCommandConsole::SetVariable(const zTEXT& line)
{
    const std::vector<zTAssignWord> words = AssignWords(line);
    if (words.empty())
        return;
    zCConsoleEntry* e = FindEntry(words[0].text);
    if (!e || !e->address)
        return;
    // The search starts after the name and passes over any words before the equals sign, so "HP X
    // = 5" sets HP as well.
    size_t eq = 1;
    while (eq < words.size() && words[eq].text != "=")
        ++eq;
    if (eq >= words.size())
        return;
    if (e->kind == zCON_TYPE_INT || e->kind == zCON_TYPE_FLOAT) {
        // Numbers take just the one word after the equals sign: "HP = 10 20" stores 10.
        const zTEXT value = eq + 1 < words.size() ? words[eq + 1].text : zTEXT();
        if (e->kind == zCON_TYPE_INT)
            *static_cast<int*>(e->address) = value.ToInt();
        else
            *static_cast<float*>(e->address) = value.ToFloat();
    } else {
        // Strings take the whole remainder, including inner blanks and further equals signs: "NAME
        // =  A = B" stores "A = B". With nothing after the sign the text becomes empty.
        zTEXT rest(line.substr(words[eq].end));
        const size_t start = rest.find_first_not_of(' ');
        StoreText(*e, start == zTEXT::npos ? zTEXT() : zTEXT(rest.substr(start)));
    }
    // Called after the value is stored, so the callback can already read it; the early returns
    // above skip it.
    if (changedFunc)
        changedFunc(e->name);
}

// ---- Script instances ---------------------------------------------------------------------------------------------
int zCCommandConsole::EditInstance(const zTEXT& instanceName, void* address)
{
    if (!parser)
        return 0;
    return EditInstanceByIndex(parser->GetIndex(instanceName), address);
}

int zCCommandConsole::EditInstanceByIndex(int index, void* address)
{
    if (!address || !parser)
        return 0;
    // All checks come before the first change, so a result of 0 leaves the console as it was.
    const zCScriptSymbol* symbol = parser->GetSymbol(index);
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE)
        return 0;
    const int classIndex = parser->GetBaseClass(index);
    const zCScriptSymbol* cls = parser->GetSymbol(classIndex);
    if (!cls || cls->type != zPAR_TYPE_CLASS)
        return 0;
    autoSize = 1;
    width = 4000;
    height = 0;
    title = symbol->name + "(" + cls->name + ")";
    editIndex = index;
    editAddress = address;
    // The members are expected directly behind their class in the symbol table, at classIndex + 1
    // to classIndex + ele.
    for (int m = 1; m <= cls->ele; ++m) {
        const zCScriptSymbol* member = parser->GetSymbol(classIndex + m);
        if (!member)
            break;
        int kind;
        switch (member->type) {
        case zPAR_TYPE_FLOAT: kind = zCON_TYPE_FLOAT; break;
        case zPAR_TYPE_INT: kind = zCON_TYPE_INT; break;
        case zPAR_TYPE_STRING: kind = zCON_TYPE_STRINGSLOT; break;
        case zPAR_TYPE_STRINGP: kind = zCON_TYPE_STRINGPSLOT; break;
        // Members of other types get no row; this continues the member loop, not the switch.
        default: continue;
        }
        // Only the part behind the dot is kept, so "CLASS.MEMBER" is edited as "MEMBER".
        const size_t dot = member->name.find('.');
        zTEXT name(dot == zTEXT::npos ? member->name : zTEXT(member->name.substr(dot + 1)));
        if (name.size() > 255)
            name.resize(255);
        // The member's offset is added to the start of the instance, so edits write straight into
        // its memory. The empty description makes Redraw put the name in the first column.
        RegisterVariable(zTEXT(), name, kind, static_cast<char*>(address) + member->GetOffset());
    }
    AddEvalFunc(EvalSave);
    Show();
    return 1;
}

int zCCommandConsole::EvalSave(const zTEXT& line, zTEXT& reply)
{
    // Evaluators are plain functions without an object, so the console being edited is taken from
    // the focus.
    zCCommandConsole* c = s_focused;
    if (!c)
        return 0;
    zTEXT first(line.GetWord(1, " "));
    first.ToUpper();
    if (first == "SAVE") {
        const bool saved = c->parser && c->editAddress && c->parser->WriteInstanceSource(c->editIndex, c->editAddress);
        reply = saved ? "Saved," : "Save failed.";
    }
    return 1;
}
