// ============================================================================
//  oInfo.h - dialogue infos: one exchange an NPC may have with the player
//
//  Every instance of the script class C_INFO becomes one oCDialogInfo bound
//  to it: the NPC's opening line, the player's line (one per player
//  character) and the NPC's answer, each an output unit of the cutscene
//  library. A text beginning with "$" names a phrase of the speaker's voice
//  module; any other text stands for the unit the info's numbers name:
//  "I" + nr + "_" + npc + "_1" the opening, "_2".."_7" the player's lines,
//  "_8" the answer.
//
//  The session builds the list once per game; a talk step asks it for the
//  first untold info of an NPC whose condition holds now.
// ============================================================================
#pragma once

#include "zScriptBlock.h"
#include "zString.h"

#include <cstddef>
#include <cstdint>

class oCNpc;
class zCScriptParser;

// The script class C_INFO, byte for byte.
struct oSInfoBlock {
    int32_t         npc;                    //   0 the owner's `id`
    int32_t         nr;                     //   4 part of the unit names
    int32_t         condition;              //   8 func: available while it returns above 0
    zSTRINGSLOT     openingText;            //  12
    zSTRINGSLOT     playerText[6];          //  28 by player character 0..5
    zSTRINGSLOT     answerText;             // 124
};
static_assert(sizeof(oSInfoBlock) == 140);
static_assert(offsetof(oSInfoBlock, openingText) == 12);
static_assert(offsetof(oSInfoBlock, playerText) == 28);
static_assert(offsetof(oSInfoBlock, answerText) == 124);

class oCDialogInfo {
public:
    static constexpr int kScriptSize = 140;
    static int      GetScriptSize() { return kScriptSize; }

    int             WasTold() const { return told; }
    void            SetTold(int value) { told = value; }
    zTEXT           GetOpeningUnit() const;                     // "$..." as it is, else "I<nr>_<npc>_1"
    zTEXT           GetPlayerUnit(oCNpc* player) const;         // by its character; an empty line takes 0's
    zTEXT           GetAnswerUnit() const;                      // "$..." as it is, else "..._8"
    void            Validate() const;                           // npc and nr above 0, else warned

    // The script's block first: the instance writes at the object's start.
    oSInfoBlock     block{};
    int             told = 0;
    oCDialogInfo*   next = nullptr;

private:
    zTEXT           UnitName(const zTEXT& text, int suffix) const;
};

class oCDialogInfoList {
public:
    explicit        oCDialogInfoList(zCScriptParser* parser);  // every C_INFO instance, bound and run
                    ~oCDialogInfoList();
                    oCDialogInfoList(const oCDialogInfoList&) = delete;
    oCDialogInfoList& operator=(const oCDialogInfoList&) = delete;

    // SELF npc, OTHER other; the first untold info of npc's `id` whose
    // condition returns above 0 (instances later in the scripts first).
    oCDialogInfo*   GetInfo(oCNpc* other, oCNpc* npc);
    zCScriptParser* GetParser() const { return parser; }
    oCDialogInfo*   GetFirst() const { return first; }
    int             GetCount() const { return count; }

    static void     ForgetClassCheck();                         // tests: the size is checked again

private:
    zCScriptParser* parser = nullptr;                           // not owned
    oCDialogInfo*   first = nullptr;                            // owned, linked through `next`
    int             count = 0;
};
