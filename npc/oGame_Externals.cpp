// ============================================================================
//  oGame_Externals.cpp - the game's script built-ins: the 155 functions and
//  the clock's two variables the game registers with its script parser
//
//  Every built-in is one row of a table: its name, result, parameters and
//  body. One handler per row takes the parameters from the interpreter last
//  first (an instance of the wrong kind is reported by the parser and then
//  counts as missing), runs the body and leaves exactly one result: the
//  body's, else 0, no object or an empty text. A string result lives in a
//  text of its own per built-in until its next call.
//
//  Parameter letters: N an NPC (kind 130), T an item (129), O an interactive
//  object (128), A any object, i int, f float, s string, u func (its symbol
//  index). Results: v none, i int, s string, n instance.
// ============================================================================
#include "oGame_ExternalsKit.h"
#include "oSessionManagers.h"

#include "oMission.h"
#include "oNpc.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zRandom.h"
#include "zView.h"

#include <array>
#include <utility>

// Connects script calls to C++ bodies through kBuiltins. oDefineExternals registers each row under
// its name with its own instance of Handle, which the interpreter calls later. Handle reads the
// row's letters, lets PopArgs move the parameters from the parser into an oTArgs, runs the body
// and passes its oTResult back by the result letter. Objects coming from scripts are raw pointers,
// so AsVob looks them up among live NPCs and the world's vobs. Bodies share the clock of the last
// registration and the current parser, which Handle checks before any body runs.
zCView*     oscriptTextView = nullptr;

namespace oExternals {

// Not owned here. Wld_IsTime uses it on each call, so the clock must live as long as scripts may
// run or be replaced by a new registration. Null is allowed.
oCWorldClock* s_clock = nullptr;                                // the clock of the last registration

zCScriptParser* Current() { return zCScriptParser::GetCurrent(); }

oCWorldClock* Clock() { return s_clock; }

// Optional listener for printed lines. It gets the text before the view does and without the line
// break that PrintLine adds for the view.
void (*printTap)(const zTEXT& text) = nullptr;

void PrintLine(const zTEXT& text)
{
    if (printTap)
        printTap(text);
    if (oscriptTextView)
        oscriptTextView->PrintWindowText(text + "\n");
}

// Turns an untyped script pointer into a vob only when it is found among the live NPCs or in the
// current world's list. NPCs are tried first because one can exist outside that list.
zCVob* AsVob(void* object)
{
    if (oCNpc* npc = oCNpc::FindLive(object))
        return npc;
    oCWorld* world = oCWorld::GetCurrentGameWorld();
    if (!world || !object)
        return nullptr;
    oCVobList& list = world->GetVobList();
    // The cast pointer is only a search key at this point; what is returned is the list's own
    // entry.
    const int index = list.Search(static_cast<zCVob*>(object));
    return index >= 0 ? list[index] : nullptr;
}

// Reads the script's SELF symbol anew on each call, so the answer follows the script's current
// value. It needs a current parser, which Handle guarantees for the built-in bodies. A missing
// symbol is passed on as a null object.
oCNpc* SelfNpc()
{
    const int index = Current()->GetIndex("SELF");
    const zCScriptSymbol* symbol = index >= 0 ? Current()->GetSymbol(index) : nullptr;
    // Any NPC, in the world's list or not (one made by a script or a test).
    return oCNpc::FindLive(symbol ? symbol->GetInstanceObject() : nullptr);
}

} // namespace oExternals

namespace {

using namespace oExternals;

// One built-in: its name, result, parameter letters and body.
struct oTBuiltin {
    const char*     name;
    // Selects how Handle returns the value and, through TypeOf, the type the parser is told.
    char            result;
    // One letter per parameter, and the position is also the index in oTArgs. "Nsssiii" puts the
    // NPC in objects[0], the strings in texts[1] to texts[3] and the ints in ints[4] to ints[6].
    const char*     params;
    // Bodies can be shared by several rows, as B_AI_TurnToVob is by AI_TurnToNPC and
    // AI_TurnToObject, so a body can't tell which name the script used.
    oTBody          body;
};

// Serves both as the parser's hook and as the check in PopArgs. An object that AsVob does not find
// gives -1, which matches none of the kinds KindOf names.
int ScriptVobKind(void* object)
{
    zCVob* vob = AsVob(object);
    return vob ? int(vob->vobType) : -1;
}

// A result of -1 means "no particular kind": the letter A ends there, and PopArgs then skips its
// own check.
int KindOf(char letter)
{
    switch (letter) {
    case 'N': return zVOB_KIND_NPC;
    case 'T': return zVOB_KIND_ITEM;
    case 'O': return zVOB_KIND_MOB;
    default:  return -1;
    }
}

// Each parameter goes into the array of its type at its own position. For "Niius" the string is
// fetched first into texts[4], then ints[3], ints[2] and ints[1], and the NPC last into
// objects[0]. Running upwards would hand the values to the wrong parameters.
void PopArgs(zCScriptParser* parser, const char* params, oTArgs& args)
{
    int count = 0;
    // The cap at kMaxParams keeps the indexes used below under that limit.
    while (params[count] && count < kMaxParams)
        count++;
    for (int i = count - 1; i >= 0; i--) {
        switch (params[i]) {
        case 'i': case 'u': parser->GetParameter(args.ints[i]); break;
        case 'f':           parser->GetParameter(args.floats[i]); break;
        case 's':           parser->GetParameter(args.texts[i]); break;
        default: {
            const int kind = KindOf(params[i]);
            // Fetched before it is judged, so an object of the wrong kind is still taken from the
            // parser and the parameters before it stay in step.
            void* object = parser->GetInstance(kind);
            // The parser reported a kind that differs: the argument is missing.
            if (object && kind >= 0 && ScriptVobKind(object) != kind)
                object = nullptr;
            args.objects[i] = object;
            break;
        }
        }
    }
}

// ---- Output and utilities -----------------------------------------------------------------------------------

void B_Print(oTArgs& a, oTResult&)
{
    PrintLine(a.texts[0]);
}

void B_PrintDebug(oTArgs& a, oTResult&)
{
    // The text reaches the log only while the view's debug information is switched on; otherwise
    // the call does nothing.
    if (zCView::s_debugInfo)
        zLOG::Info("U:Skript: " + a.texts[0]);
}

void B_Hlp_Random(oTArgs& a, oTResult& r)
{
    // The test for 0 is needed because a remainder by 0 is undefined. Hlp_Random(0) gives 0, and
    // Hlp_Random(6) gives at most 5.
    r.value = a.ints[0] == 0 ? 0 : zRand() % a.ints[0];
}

void B_Hlp_StrCmp(oTArgs& a, oTResult& r)
{
    // Both texts are raised to capitals first, so the comparison ignores case: "Sword" and "SWORD"
    // give 1.
    a.texts[0].ToUpper();
    a.texts[1].ToUpper();
    r.value = a.texts[0] == a.texts[1] ? 1 : 0;
}

void B_Wld_IsTime(oTArgs& a, oTResult& r)
{
    // Without a clock the answer is 0, so a script's time condition simply doesn't hold.
    r.value = s_clock && s_clock->IsTimeBetween(a.ints[0], a.ints[1], a.ints[2], a.ints[3]) ? 1 : 0;
}

// ---- Missions -----------------------------------------------------------------------------------------------

int PlayerHasMission(int mission)
{
    oCNpc* player = oCNpc::player;
    // Numbers of 0 and below are refused before the search, so a slot that holds 0 can't be taken
    // for a mission.
    if (!player || mission <= 0)
        return 0;
    for (int i = 0; i < oCNpc::kNumMissionSlots; i++)
        if (player->MissionSlots()[i] == mission)
            return 1;
    return 0;
}

// The offer goes through the running session's context: SELF offers to the
// player. Without a session nothing is offered.
void B_Mis_OfferMission(oTArgs& a, oTResult&)
{
    if (!omissionOffer)
        return;
    // The partners must be set before the offer, since Offer itself receives only the mission
    // number.
    omissionOffer->SetPartners(SelfNpc(), oCNpc::player);
    omissionOffer->Offer(a.ints[0]);
}

void B_Mis_CancelMission(oTArgs& a, oTResult&)
{
    oCMission::Cancel(a.ints[0]);
    PrintLine("< Mission canceled. >");
}

void B_Mis_PlayerIsOnMission(oTArgs& a, oTResult& r) { r.value = PlayerHasMission(a.ints[0]); }
// Goes through SetCompleted and returns its value to the script, so this is not a plain lookup in
// the way PlayerHasMission is.
void B_Mis_PlayerHasCompleted(oTArgs& a, oTResult& r) { r.value = oCMission::SetCompleted(a.ints[0]); }
void B_Mis_PlayerHasFailed(oTArgs& a, oTResult& r) { r.value = oCMission::SetFailed(a.ints[0]); }

// ---- Models -------------------------------------------------------------------------------------------------

void B_Mdl_SetVisual(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0)) {
        // The name is also kept in modelName, beside the visual that is set from it. If the NPC is
        // missing, neither changes.
        npc->modelName = a.texts[1];
        npc->SetVisual(a.texts[1]);
    }
}

void B_Mdl_SetVisualBody(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetVisualBody(a.texts[1], a.texts[2], a.texts[3], a.ints[4], a.ints[5], a.ints[6]);
}

// ---- The table, in the order of registration ----------------------------------------------------------------

constexpr oTBuiltin kBuiltins[] = {
    { "Print", 'v', "s", &B_Print },
    { "PrintDebug", 'v', "s", &B_PrintDebug },
    { "PrintMulti", 'v', "sssss", &B_PrintMulti },
    { "TA", 'v', "Niius", &B_TA },
    { "Npc_MemoryEntry", 'v', "NiNiN", &B_Npc_MemoryEntry },
    { "Npc_MemoryEntryGuild", 'v', "NiNiN", &B_Npc_MemoryEntryGuild },
    { "Npc_GetGuildAttitude", 'i', "NN", &B_Npc_GetGuildAttitude },
    { "Npc_GetActiveSpell", 'i', "N", &B_Npc_GetActiveSpell },
    { "Npc_GetActiveSpellCat", 'i', "N", &B_Npc_GetActiveSpellCat },
    { "Wld_DetectItem", 'i', "Ni", &B_Wld_DetectItem },
    { "Wld_DetectPlayer", 'i', "N", &B_Wld_DetectPlayer },
    { "SetDamage", 'i', "iii", &B_SetDamage },
    { "GetValue", 'i', "AA", &B_GetValue },
    { "CreateLearn", 'v', "Aiiiii", &B_NoEffect },
    { "Npc_CreateSpell", 'v', "Ai", &B_Npc_CreateSpell },
    { "Npc_LearnSpell", 'v', "Ni", &B_Npc_LearnSpell },
    { "NpcHasItem", 'i', "Ai", &B_NpcHasItem },
    { "Npc_GiveItem", 'v', "AAA", &B_Npc_GiveItem },
    { "CreateInvItem", 'v', "Ai", &B_CreateInvItem },
    { "CreateInvItems", 'v', "Aii", &B_CreateInvItems },
    { "Npc_IsInState", 'i', "Nu", &B_Npc_IsInState },
    { "Npc_IsInRoutine", 'i', "Nu", &B_Npc_IsInRoutine },
    { "Npc_SetPerception", 'v', "Ns", &B_Npc_SetPerception },
    { "Npc_HasDetectedNpc", 'i', "NN", &B_Npc_HasDetectedNpc },
    { "Npc_SetAttitude", 'v', "Ai", &B_Npc_SetAttitude },
    { "Npc_SetTempAttitude", 'v', "Ai", &B_Npc_SetTempAttitude },
    { "Npc_GetAttitude", 'i', "AA", &B_Npc_GetAttitude },
    { "Npc_IncreaseGuildAttitude", 'v', "Ai", &B_Npc_ChangeGuildAttitude },
    { "Npc_DecreaseGuildAttitude", 'v', "Ai", &B_Npc_ChangeGuildAttitude },
    { "Npc_IncreaseCampAttitude", 'v', "Ai", &B_Npc_ChangeGuildAttitude },
    { "Npc_DecreaseCampAttitude", 'v', "Ai", &B_Npc_ChangeGuildAttitude },
    { "Npc_IsAnnoyed", 'i', "A", &B_Npc_IsAnnoyed },
    { "Npc_IsFurious", 'i', "A", &B_Npc_IsAnnoyed },
    { "Npc_IsNear", 'i', "NN", &B_Npc_IsNear },
    { "Npc_IsPlayer", 'i', "N", &B_Npc_IsPlayer },
    { "Npc_WarnFriends", 'v', "NN", &B_Npc_WarnFriends },
    { "Npc_IsInFightMode", 'i', "Ni", &B_Npc_IsInFightMode },
    { "Npc_IsAiming", 'i', "NN", &B_Npc_IsAiming },
    { "PC_IsNearFriendlyPC", 'i', "NN", &B_PC_IsNearFriendlyPC },
    { "EquipItem", 'v', "Ai", &B_EquipItem },
    { "Npc_SetToFistMode", 'v', "N", &B_Npc_SetToFistMode },
    { "Npc_SetToFightMode", 'v', "Ni", &B_Npc_SetToFightMode },
    { "Npc_IsDead", 'i', "A", &B_Npc_IsDead },
    { "AI_DoState", 'v', "Nui", &B_AI_DoState },
    { "AI_Output", 'v', "Ni", &B_AI_Output },
    { "AI_OutputSVM", 'v', "Ns", &B_AI_OutputSVM },
    { "AI_PlayCutscene", 'v', "Ns", &B_AI_PlayCutscene },
    { "AI_PlayCutsceneEx", 'v', "Nss", &B_AI_PlayCutsceneEx },
    { "AI_Wait", 'v', "Nf", &B_AI_Wait },
    { "AI_WaitTillEnd", 'v', "NN", &B_AI_WaitTillEnd },
    { "AI_AlignToWP", 'v', "A", &B_AI_AlignToWP },
    { "AI_SetWalkMode", 'v', "Ni", &B_AI_SetWalkMode },
    { "AI_SetWalkModeRoutine", 'v', "Ni", &B_AI_SetWalkModeRoutine },
    { "AI_RemoveFromHand", 'v', "Ni", &B_AI_RemoveFromHand },
    { "AI_SetToIdle", 'v', "N", &B_AI_SetToIdle },
    { "AI_Attack", 'v', "NA", &B_AI_Attack },
    { "AI_Alarm", 'v', "NA", &B_AI_Alarm },
    { "AI_GotoTroll", 'v', "NN", &B_AI_GotoTroll },
    { "AI_GetComrades", 'i', "N", &B_AI_GetComrades },
    { "AI_GetNeighbours", 'i', "N", &B_AI_GetNeighbours },
    { "AI_PlayAni", 'v', "Ns", &B_AI_PlayAni },
    { "AI_PlayAniSnd", 'v', "Asss", &B_AI_PlayAniSnd },
    { "AI_TakeHead", 'v', "NT", &B_AI_TakeHead },
    { "AI_HasHead", 'i', "A", &B_AI_HasHead },
    { "AI_GotoWP", 'v', "Ns", &B_AI_GotoWP },
    { "AI_GotoSound", 'v', "N", &B_AI_GotoSound },
    { "AI_TakeItem", 'v', "NT", &B_AI_TakeItem },
    { "AI_DropItem", 'v', "Ni", &B_AI_DropItem },
    { "AI_TakeWeapon", 'v', "NT", &B_AI_TakeWeapon },
    { "AI_DrawWeapon", 'v', "N", &B_AI_DrawWeapon },
    { "AI_RemoveWeapon", 'v', "N", &B_AI_RemoveWeapon },
    { "AI_TakeDeadGobbo", 'v', "NN", &B_AI_TakeDeadGobbo },
    { "AI_DropDeadGobbo", 'v', "N", &B_AI_DropDeadGobbo },
    { "AI_HasDeadGobbo", 'i', "N", &B_AI_HasDeadGobbo },
    { "AI_TrollCallsGobbo", 'v', "N", &B_AI_TrollCallsGobbo },
    { "Npc_HasEquippedWeapon", 'i', "N", &B_Npc_HasEquippedWeapon },
    { "Npc_HasEquippedMeleeWeapon", 'i', "N", &B_Npc_HasEquippedMeleeWeapon },
    { "Npc_HasEquippedRangedWeapon", 'i', "N", &B_Npc_HasEquippedRangedWeapon },
    { "Npc_HasEquippedArmor", 'i', "N", &B_Npc_HasEquippedArmor },
    { "Npc_HasReadiedWeapon", 'i', "N", &B_Npc_HasReadiedWeapon },
    { "Npc_HasReadiedMeleeWeapon", 'i', "N", &B_Npc_HasReadiedMeleeWeapon },
    { "Npc_HasReadiedRangedWeapon", 'i', "N", &B_Npc_HasReadiedRangedWeapon },
    { "Npc_GetTrueGuild", 'i', "N", &B_Npc_GetTrueGuild },
    { "Npc_EnableReactions", 'v', "A", &B_Npc_EnableReactions },
    { "Npc_DisableReactions", 'v', "A", &B_Npc_DisableReactions },
    { "Npc_CanTrollCallGobbo", 'i', "N", &B_Npc_CanTrollCallGobbo },
    { "Npc_HasTalent", 'i', "Ni", &B_Npc_HasTalent },
    { "Npc_HasFightTalent", 'i', "Ni", &B_Npc_HasFightTalent },
    { "Npc_LearnTalent", 'v', "Ni", &B_Npc_LearnTalent },
    { "Npc_LearnFightTalent", 'v', "Ni", &B_Npc_LearnFightTalent },
    { "Npc_GetNearestWP", 's', "A", &B_Npc_GetNearestWP },
    { "Npc_GetNextWP", 's', "A", &B_Npc_GetNextWP },
    { "Npc_SetTeleportPos", 'v', "N", &B_Npc_SetTeleportPos },
    { "Npc_SetToDrunk", 'v', "Ni", &B_Npc_SetToDrunk },
    { "Npc_SetToMad", 'v', "Ni", &B_Npc_SetToMad },
    { "Npc_GetReadiedWeapon", 'n', "A", &B_Npc_GetReadiedWeapon },
    { "Npc_GetEquippedMeleeWeapon", 'n', "A", &B_Npc_GetEquippedMeleeWeapon },
    { "Npc_GetEquippedRangedWeapon", 'n', "A", &B_Npc_GetEquippedRangedWeapon },
    { "Npc_GetEquippedArmor", 'n', "A", &B_Npc_GetEquippedArmor },
    { "AI_LookForItem", 'v', "Ni", &B_AI_LookForItem },
    { "AI_EquipMeleeWeapon", 'i', "AA", &B_AI_EquipMeleeWeapon },
    { "AI_EquipBestMeleeWeapon", 'i', "A", &B_AI_EquipBestMeleeWeapon },
    { "AI_UnequipMeleeWeapon", 'v', "A", &B_AI_UnequipMeleeWeapon },
    { "AI_ReadyMeleeWeapon", 'v', "A", &B_AI_ReadyMeleeWeapon },
    { "AI_EquipRangedWeapon", 'i', "AA", &B_AI_EquipRangedWeapon },
    { "AI_EquipBestRangedWeapon", 'i', "A", &B_AI_EquipBestRangedWeapon },
    { "AI_UnequipRangedWeapon", 'v', "A", &B_AI_UnequipRangedWeapon },
    { "AI_ReadyRangedWeapon", 'v', "A", &B_AI_ReadyRangedWeapon },
    { "AI_EquipArmor", 'v', "AA", &B_AI_EquipArmor },
    { "AI_EquipBestArmor", 'v', "A", &B_AI_EquipBestArmor },
    { "AI_TurnAway", 'v', "AA", &B_AI_TurnAway },
    { "AI_TurnToNPC", 'v', "AA", &B_AI_TurnToVob },
    { "AI_WhirlAround", 'v', "AA", &B_AI_WhirlAround },
    { "AI_TurnToSound", 'v', "A", &B_AI_TurnToSound },
    { "AI_LookAtNPC", 'v', "AA", &B_AI_LookAt },
    { "AI_StopLookAt", 'v', "A", &B_AI_StopLookAt },
    { "AI_TurnToObject", 'v', "AA", &B_AI_TurnToVob },
    { "AI_LookAtObject", 'v', "AA", &B_AI_LookAt },
    { "AI_SetToAnnoyed", 'v', "A", &B_AI_SetToAnnoyed },
    { "AI_SetToFurious", 'v', "A", &B_AI_SetToFurious },
    { "AI_PointAt", 'v', "As", &B_AI_PointAt },
    { "AI_PointAtObj", 'v', "AA", &B_AI_PointAtObj },
    { "AI_StopPointAt", 'v', "A", &B_AI_StopPointAt },
    { "AI_Seek", 'v', "NN", &B_AI_Nothing },
    { "AI_Standup", 'v', "A", &B_AI_Standup },
    { "AI_Sit", 'v', "Ns", &B_AI_Sit },
    { "AI_SitObj", 'v', "NO", &B_AI_Nothing },
    { "AI_Lie", 'v', "Ns", &B_AI_Lie },
    { "AI_LieObj", 'v', "NO", &B_AI_LieObj },
    { "AI_Lean", 'v', "Ns", &B_AI_Lean },
    { "AI_Drop", 'v', "Ns", &B_AI_Lean },
    { "CreateInMob", 'v', "Ai", &B_NoEffect },
    { "AI_Ask", 'v', "Nsuu", &B_AI_Ask },
    { "Quit", 'v', "", &B_Quit },
    { "Hlp_IsItem", 'i', "Ai", &B_Hlp_IsItem },
    { "Hlp_Random", 'i', "i", &B_Hlp_Random },
    { "Hlp_StrCmp", 'i', "ss", &B_Hlp_StrCmp },
    { "Snd_Play", 'v', "s", &B_NoEffect },
    { "Snd_Play3d", 'v', "As", &B_Snd_Play3d },
    { "Mis_OfferMission", 'v', "i", &B_Mis_OfferMission },
    { "Mis_CancelMission", 'v', "i", &B_Mis_CancelMission },
    { "Mis_PlayerIsOnMission", 'i', "i", &B_Mis_PlayerIsOnMission },
    { "Mis_PlayerHasCompleted", 'i', "i", &B_Mis_PlayerHasCompleted },
    { "Mis_PlayerHasFailed", 'i', "i", &B_Mis_PlayerHasFailed },
    { "Mdl_SetVisual", 'v', "Ns", &B_Mdl_SetVisual },
    { "Mdl_SetVisualBody", 'v', "Nsssiii", &B_Mdl_SetVisualBody },
    { "Mdl_ApplyOverlayMds", 'v', "As", &B_Mdl_ApplyOverlayMds },
    { "Mdl_ApplyRandomAni", 'v', "Ass", &B_Mdl_ApplyRandomAni },
    { "Mdl_ApplyRandomAniFreq", 'v', "Asf", &B_Mdl_ApplyRandomAniFreq },
    { "Mdl_ApplyNewStandAni", 'v', "Nis", &B_Mdl_ApplyNewStandAni },
    { "Mdl_SetModelScale", 'v', "Afff", &B_Mdl_SetModelScale },
    { "Mdl_StartFaceAni", 'v', "Nsff", &B_Mdl_StartFaceAni },
    { "Mdl_ApplyRandomFaceAni", 'v', "Nsfffff", &B_Mdl_ApplyRandomFaceAni },
    { "Wld_IsTime", 'i', "iiii", &B_Wld_IsTime },
    { "AI_MobInteract", 'i', "As", &B_AI_MobInteract },
};
// Derived from the table and used for the handlers, the string results and the registration loop,
// so these grow with it.
constexpr int kNumBuiltins = int(std::size(kBuiltins));
// Stops the build when a row is added or removed without a deliberate change here, a reminder to
// check kVariablesBefore as well.
static_assert(kNumBuiltins == 155);
// Rows 0 to 153 are registered before the two variables, and row 154, AI_MobInteract, after them.
// A row inserted ahead of Wld_IsTime or removed there shifts this boundary by one.
constexpr int kVariablesBefore = 154;                           // "wld_hour" and "wld_min" follow Wld_IsTime

// The parser receives a pointer to the text, so it has to outlive the call. Separate slots keep
// Npc_GetNextWP from overwriting what Npc_GetNearestWP returned.
zTEXT s_results[kNumBuiltins];                                  // the string results, one per built-in

// The interpreter calls a handler without telling it which built-in is meant, so the row number is
// compiled in: one function per row of kBuiltins.
template <int N>
int Handle()
{
    const oTBuiltin& builtin = kBuiltins[N];
    zCScriptParser* parser = Current();
    // Without a current parser there is nowhere to take parameters from or leave a result, so the
    // body is not run.
    if (!parser)
        return 0;
    oTArgs args;
    PopArgs(parser, builtin.params, args);
    // Made anew for each call, so a body that leaves early returns the defaults and not the result
    // of an earlier call.
    oTResult result;
    builtin.body(args, result);
    switch (builtin.result) {
    case 'i':
        parser->SetReturnInt(result.value);
        break;
    case 'n':
        parser->SetReturnInstance(result.object);
        break;
    case 's':
        // Copied out first because result ends with this function, while the pointer handed over
        // next is used after it.
        s_results[N] = result.text;
        parser->SetReturnPointer(&s_results[N]);
        break;
    // A 'v' row hands no value to the parser, whatever its body may have put into result.
    default:
        break;
    }
    return 0;
}

// Expands the sequence 0, 1, 2 and so on into the addresses of Handle<0>, Handle<1>, Handle<2>, so
// the handler at index n belongs to row n without a second list to maintain.
template <int... N>
constexpr std::array<zTScriptExternal, sizeof...(N)> MakeHandlers(std::integer_sequence<int, N...>)
{
    return { &Handle<N>... };
}

// Built at compile time, so it is ready before any registration can run.
constexpr auto kHandlers = MakeHandlers(std::make_integer_sequence<int, kNumBuiltins>());

// Serves parameters and results alike. N, T, O, A and the result letter n all become the plain
// instance type; the finer kind is not part of it, which is why PopArgs checks the kind at each
// call.
int TypeOf(char letter)
{
    switch (letter) {
    case 'v': return zPAR_TYPE_VOID;
    case 'f': return zPAR_TYPE_FLOAT;
    case 'i': return zPAR_TYPE_INT;
    case 's': return zPAR_TYPE_STRING;
    case 'u': return zPAR_TYPE_FUNC;
    default:  return zPAR_TYPE_INSTANCE;
    }
}

void Register(zCScriptParser* parser, int n)
{
    const oTBuiltin& builtin = kBuiltins[n];
    // Positions without a parameter stay 0. For "NN" the first two entries are the instance type
    // and the other six passed on are 0.
    int t[kMaxParams] = {};
    for (int i = 0; builtin.params[i] && i < kMaxParams; i++)
        t[i] = TypeOf(builtin.params[i]);
    // The call spells out eight types, t[0] to t[7], so kMaxParams must be at least 8, and a
    // built-in with more parameters would need this call extended.
    parser->DefineExternal(builtin.name, kHandlers[size_t(n)], TypeOf(builtin.result), t[0], t[1], t[2], t[3], t[4],
                           t[5], t[6], t[7]);
}

} // namespace

// Counts the functions only; the two clock variables are not included.
int oGetNumExternals()
{
    return kNumBuiltins;
}

// Registers in three steps: the rows up to Wld_IsTime, the clock's variables, then the rest.
// Without a clock the variables are left out and the functions are still registered.
void oDefineExternals(zCScriptParser* parser, oCWorldClock* clock)
{
    s_clock = clock;
    // The hook is a static member, so it is shared by all parsers and not tied to the one passed
    // in.
    zCScriptParser::vobKindHook = &ScriptVobKind;
    for (int n = 0; n < kVariablesBefore; n++)
        Register(parser, n);
    if (clock) {
        // The variables are bound to the addresses of the clock's own fields, so scripts work on
        // its current hour and minute without a call. The clock must therefore outlive the
        // parser's use of them.
        parser->DefineExternalVar("wld_hour", &clock->hour, zPAR_TYPE_INT, 1);
        parser->DefineExternalVar("wld_min", &clock->minute, zPAR_TYPE_INT, 1);
    }
    for (int n = kVariablesBefore; n < kNumBuiltins; n++)
        Register(parser, n);
}
