// ============================================================================
//  oSVM.cpp - voice modules and the output-unit lookup
// ============================================================================
#include "oSVM.h"

#include "zCSPlayer.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"

namespace {

// Unit for checking the block's size: a class of 3 single strings must have an offset of 48.
constexpr int kSlotSize = 16;                                   // one STRING member

// The block only holds strings, one per member: any other member (or an
// array) would be written past it.
bool IsStringClass(zCScriptParser* parser, int classIndex)
{
    // Works on symbol data alone and creates nothing, so Init can refuse a class before any
    // instance is written.
    const zCScriptSymbol* cls = parser->GetSymbol(classIndex);
    if (!cls || cls->type != zPAR_TYPE_CLASS || cls->ele < 0 || cls->GetOffset() != cls->ele * kSlotSize)
        return false;
    for (int i = 0; i < cls->ele; i++) {
        // The members' symbols follow the class symbol directly, so member 0 is at classIndex + 1.
        // A null symbol is let through here; FindEntry skips it too.
        const zCScriptSymbol* member = parser->GetSymbol(classIndex + 1 + i);
        if (member && (member->type != zPAR_TYPE_STRING || member->ele != 1))
            return false;
    }
    return true;
}

} // namespace

// ----------------------------------------------------------------------------
//  oCVoiceModule
// ----------------------------------------------------------------------------

void oCVoiceModule::Init(zCScriptParser* gameParser, int number)
{
    parser = gameParser;
    const zTEXT name = "SVM_" + zTEXT(number);
    // A null parser takes the same way out as a missing instance. On a fresh module each early
    // return leaves memberCount 0, so the lookups touch neither parser nor texts.
    const int instanceIndex = parser ? parser->GetIndex(name) : -1;
    if (instanceIndex < 0) {
        zLOG::Warn("U:SVM:Voice Module not found :" + name);
        return;
    }
    classIndex = parser->GetIndex("C_SVM");
    if (classIndex < 0) {
        zLOG::Warn("U:SVM:Voice Module Class (C_SVM) not found.");
        return;
    }
    if (!IsStringClass(parser, classIndex) || parser->GetBaseClass(instanceIndex) != classIndex) {
        zLOG::Warn("U:SVM:Voice Module " + name + " left empty: no instance of a class C_SVM of single strings");
        return;
    }
    memberCount = parser->GetSymbol(classIndex)->ele;
    // The slots must exist before CreateInstance gets their address, since the instance is written
    // straight into this block.
    texts.assign(memberCount, zSTRINGSLOT());
    if (memberCount > 0)
        parser->CreateInstance(instanceIndex, texts.data());
}

int oCVoiceModule::FindEntry(const zTEXT& name) const
{
    // The first member of that name decides. The comparison is exact, so the caller passes the
    // name in upper case, as GetOutputUnit does.
    for (int i = 0; i < memberCount; i++) {
        const zCScriptSymbol* member = parser->GetSymbol(classIndex + 1 + i);
        if (!member)
            continue;
        if (member->name.Without("C_SVM.", zSTR_ONLY) != name)
            continue;
        // An empty text or no cutscene player counts as a miss, just like an unknown name.
        if (zcsplayer && !texts[i].Get().empty())
            return zcsplayer->FindLibraryBlock(texts[i].Get());
        return -1;
    }
    return -1;
}

const zTEXT& oCVoiceModule::GetText(int member) const
{
    // Static, so the reference returned for a bad index stays valid after the call.
    static const zTEXT none;
    return member >= 0 && member < memberCount ? texts[member].Get() : none;
}

// ----------------------------------------------------------------------------
//  oCVoiceModules
// ----------------------------------------------------------------------------

void oCVoiceModules::Init(zCScriptParser* parser)
{
    // Released first, so a repeated Init starts afresh and a failed one leaves the set empty.
    Release();
    zCScriptSymbol* symbol = parser ? parser->GetSymbolByName("SVM_MODULES") : nullptr;
    if (!symbol) {
        zLOG::Warn("U:SVM: No Voice-Modules found.");
        return;
    }
    int n = 0;
    symbol->GetValue(n);
    // Every module is an instance of its own: no set holds more than it
    // has symbols.
    const int most = parser->GetSymbolTable().GetCount();
    // With 500 symbols, 500 still passes, while 501 or -1 is warned about and becomes 0.
    if (n < 0 || n > most) {
        zLOG::Warn("U:SVM: SVM_MODULES " + zTEXT(n) + " out of 0.." + zTEXT(most) + ": no Voice-Modules made.");
        n = 0;
    }
    count = n;
    // Full size before the first Init, so no later growth moves a module that is already bound.
    modules.resize(count);
    for (int i = 0; i < count; i++)
        modules[i].Init(parser, i);
}

void oCVoiceModules::Release()
{
    modules.clear();
    count = 0;
}

const oCVoiceModule* oCVoiceModules::GetModule(int voice) const
{
    // The pointer leads into the vector and is valid only until the next Init or Release.
    return voice >= 0 && voice < count ? &modules[voice] : nullptr;
}

int oCVoiceModules::GetOutputUnit(const zTEXT& text, int voice) const
{
    // Checked before the text, so even a plain unit name needs a valid voice; with no modules
    // every request gives -1.
    if (voice < 0 || voice >= count) {
        zLOG::Warn("U:SVM:Voice-number too high (" + zTEXT(voice) + ")");
        return -1;
    }
    if (!text.empty() && text[0] == '$') {
        // "$Help" becomes "HELP" here; a plain name further down goes to the library unchanged.
        zTEXT name = text.substr(1);
        name.ToUpper();
        const int unit = modules[voice].FindEntry(name);
        if (unit < 0)
            zLOG::Warn("U:SVM:Output-Unit \"" + text + "\" not found (SVM_" + zTEXT(voice) + ")");
        return unit;
    }
    int unit = -1;
    if (zcsplayer) {
        unit = zcsplayer->FindLibraryBlock(text);
        if (unit >= 0)
            return unit;
    }
    zLOG::Warn("U:SVM:Output-Unit \"" + text + "\" not found.");
    return unit;
}
