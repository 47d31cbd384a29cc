// ============================================================================
//  oInfo.cpp - dialogue infos and their list
// ============================================================================
#include "oInfo.h"

#include "oNpc.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"

namespace {

bool s_classChecked = false;                                    // the size is reported once per run

bool IsUnitName(const zTEXT& text) { return !text.empty() && text[0] == '$'; }

} // namespace

// ----------------------------------------------------------------------------
//  oCDialogInfo
// ----------------------------------------------------------------------------

zTEXT oCDialogInfo::UnitName(const zTEXT& text, int suffix) const
{
    if (IsUnitName(text))
        return text;
    // With nr 3, npc 12 and suffix 8 this gives "I3_12_8".
    return "I" + zTEXT(block.nr) + "_" + zTEXT(block.npc) + "_" + zTEXT(suffix);
}

zTEXT oCDialogInfo::GetOpeningUnit() const
{
    return UnitName(block.openingText.Get(), 1);
}

zTEXT oCDialogInfo::GetPlayerUnit(oCNpc* player) const
{
    int k = player ? oCNpc::GetPlayerClassIndex(player->GetInstanceName()) : 0;
    // The index itself falls back to 0, not just the text, so the suffix below follows: character
    // 4 with an empty line gets unit "_2" instead of "_6".
    if (block.playerText[k].Get().empty())
        k = 0;
    return UnitName(block.playerText[k].Get(), k + 2);
}

zTEXT oCDialogInfo::GetAnswerUnit() const
{
    return UnitName(block.answerText.Get(), 8);
}

// Only logs: the record stays in the list whatever its numbers are. The answer text is added to
// the message to show which info is meant.
void oCDialogInfo::Validate() const
{
    if (block.npc <= 0)
        zLOG::Warn("U:INF:Skriptinfo:npc is not/wrong initialised:" + block.answerText.Get());
    if (block.nr <= 0)
        zLOG::Warn("U:INF:Skriptinfo:nr  is not/wrong initialised:" + block.answerText.Get());
}

// ----------------------------------------------------------------------------
//  oCDialogInfoList
// ----------------------------------------------------------------------------

oCDialogInfoList::oCDialogInfoList(zCScriptParser* gameParser) : parser(gameParser)
{
    if (!parser)
        return;
    const int classIndex = parser->GetIndex("C_INFO");
    if (classIndex < 0)
        return;
    // An instance writes its members at the record's start as its class lays
    // them out: a class of another size than the block would write past it,
    // so such records are made but stay unbound.
    const zCScriptSymbol* cls = parser->GetSymbol(classIndex);
    const bool fits = cls && cls->type == zPAR_TYPE_CLASS && cls->GetOffset() == oCDialogInfo::kScriptSize;
    // Each search resumes one past the last hit, so an instance is met once; a negative index ends
    // the walk.
    for (int index = parser->FindInstanceOfClass(classIndex, 1); index >= 0;
         index = parser->FindInstanceOfClass(classIndex, index + 1)) {
        oCDialogInfo* info = new oCDialogInfo;
        // The flag outlives the list, so a second list built in the same run does not report the
        // size again.
        if (!s_classChecked) {
            s_classChecked = true;
            parser->CheckClassSizeByName("C_INFO", oCDialogInfo::kScriptSize);
        }
        // A record left unbound keeps its zeroed npc and nr, so Validate warns about both.
        if (fits)
            parser->CreateInstance(index, info);
        info->Validate();
        // Putting each record in front reverses the script order, which is why GetInfo meets later
        // instances first.
        info->next = first;
        first = info;
        count++;
    }
    zLOG::Info("U:INF: " + zTEXT(count) + " Infos found.");
}

oCDialogInfoList::~oCDialogInfoList()
{
    while (first) {
        // The link has to be read before the record holding it is deleted.
        oCDialogInfo* next = first->next;
        delete first;
        first = next;
    }
}

oCDialogInfo* oCDialogInfoList::GetInfo(oCNpc* other, oCNpc* npc)
{
    if (!parser || !npc)
        return nullptr;
    // Both instances are set before the walk because the condition functions run against them.
    parser->SetInstanceByName("SELF", npc);
    parser->SetInstanceByName("OTHER", other);
    for (oCDialogInfo* info = first; info; info = info->next) {
        // The cheap tests come first, so no condition script runs for another NPC's infos or for
        // told ones. The info returned is not marked as told here; until SetTold is called on it,
        // a later call can return it again.
        if (info->block.npc != npc->block.id || info->told)
            continue;
        if (*zCScriptParser::CallScriptFunction(parser, info->block.condition) > 0)
            return info;
    }
    return nullptr;
}

void oCDialogInfoList::ForgetClassCheck()
{
    s_classChecked = false;
}
