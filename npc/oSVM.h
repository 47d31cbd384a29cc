// ============================================================================
//  oSVM.h - voice modules: the standard phrases in each NPC voice
//
//  The scripts define SVM_MODULES and, per voice n, an instance "SVM_<n>" of
//  the class C_SVM whose string members name, per phrase, the output unit
//  of the cutscene library that this voice speaks. A text "$PHRASE" asks the
//  speaker's module for that member (letter case does not matter); any other
//  text is an output unit's own name.
// ============================================================================
#pragma once

#include "zScriptBlock.h"
#include "zString.h"

#include <vector>

class zCScriptParser;

class oCVoiceModule {
public:
    void            Init(zCScriptParser* parser, int number);   // binds "SVM_<number>"; empty when it cannot
    int             FindEntry(const zTEXT& name) const;         // the unit of member `name`, or -1
    int             GetMemberCount() const { return memberCount; }
    const zTEXT&    GetText(int member) const;                  // "" out of range

private:
    zCScriptParser* parser = nullptr;                           // not owned
    int             memberCount = 0;
    int             classIndex = -1;
    std::vector<zSTRINGSLOT> texts;                             // the instance's block: member i is texts[i]
};

class oCVoiceModules {
public:
                    oCVoiceModules() = default;
    explicit        oCVoiceModules(zCScriptParser* parser) { Init(parser); }
    void            Init(zCScriptParser* parser);               // one module per voice of SVM_MODULES
    void            Release();                                  // every module gone

    // The library block of `text` for `voice`; negative when there is none
    // (each miss is warned).
    int             GetOutputUnit(const zTEXT& text, int voice) const;
    int             GetCount() const { return count; }
    const oCVoiceModule* GetModule(int voice) const;            // null out of range

private:
    int             count = 0;
    std::vector<oCVoiceModule> modules;
};
