// ============================================================================
//  oGame_ExternalsKit.h - what the bodies of the game's script built-ins
//  share: the taken parameters, the result, and the lookups every family
//  uses. The table of registration lives in oGame_Externals.cpp; the bodies
//  of a family may live in a file of their own and are declared here.
// ============================================================================
#pragma once

#include "oNpc.h"
#include "zString.h"

class oCWorldClock;
class zCScriptParser;
class zCVob;

namespace oExternals {

constexpr int kMaxParams = 8;

// The parameters of one call, in declaration order (the handler takes them
// from the interpreter last first). An object of the wrong kind is nullptr.
struct oTArgs {
    int             ints[kMaxParams] = {};
    float           floats[kMaxParams] = {};
    zTEXT           texts[kMaxParams];
    void*           objects[kMaxParams] = {};

    oCNpc*          Npc(int i) const { return oCNpc::FindLive(objects[i]); }
};

// What a body leaves: the int, the instance or the text its row returns.
struct oTResult {
    int             value = 0;
    void*           object = nullptr;
    zTEXT           text;
};

using oTBody = void (*)(oTArgs&, oTResult&);

zCScriptParser* Current();                                      // the running parser
oCWorldClock*   Clock();                                        // the clock of the last registration, or nullptr

// "%s\n" into the script text view, when there is one.
void            PrintLine(const zTEXT& text);
// Told of every line PrintLine prints, with or without a text view (runners
// and tests record them); null: nobody.
extern void     (*printTap)(const zTEXT& text);

// The vob of a game object bound to an instance: a live NPC, or an object of
// the game world's vob list. Anything else (a focus mode, a mission, ...) is
// no vob: it is compared by address only, never read.
zCVob*          AsVob(void* object);

// The NPC bound to "SELF", when it is one.
oCNpc*          SelfNpc();

// ---- Output, world, missions, models ------------------------------------------------------------------------

void            B_PrintMulti(oTArgs& a, oTResult& r);          // one of the leading non-empty texts
void            B_Quit(oTArgs& a, oTResult& r);                // the dialogue's end line in its colour
void            B_SetDamage(oTArgs& a, oTResult& r);           // a * 2^24 + b * 2^8 + c, wrapping
void            B_GetValue(oTArgs& a, oTResult& r);            // 1
void            B_NoEffect(oTArgs& a, oTResult& r);            // CreateLearn, CreateInMob, Snd_Play
void            B_Hlp_IsItem(oTArgs& a, oTResult& r);
void            B_Wld_DetectItem(oTArgs& a, oTResult& r);      // binds "ITEM" when found
void            B_Wld_DetectPlayer(oTArgs& a, oTResult& r);    // binds "OTHER" when found
void            B_Snd_Play3d(oTArgs& a, oTResult& r);
void            B_Mdl_ApplyOverlayMds(oTArgs& a, oTResult& r);
void            B_Mdl_ApplyRandomAni(oTArgs& a, oTResult& r);
void            B_Mdl_ApplyRandomAniFreq(oTArgs& a, oTResult& r);
void            B_Mdl_ApplyNewStandAni(oTArgs& a, oTResult& r);
void            B_Mdl_SetModelScale(oTArgs& a, oTResult& r);
void            B_Mdl_StartFaceAni(oTArgs& a, oTResult& r);
void            B_Mdl_ApplyRandomFaceAni(oTArgs& a, oTResult& r);

// ---- NPC queries and changes --------------------------------------------------------------------------------

// The routine, the news, the state and the perception.
void            B_TA(oTArgs&, oTResult&);
void            B_Npc_MemoryEntry(oTArgs&, oTResult&);
void            B_Npc_MemoryEntryGuild(oTArgs&, oTResult&);
void            B_Npc_SetPerception(oTArgs&, oTResult&);
void            B_Npc_IsInState(oTArgs&, oTResult&);
void            B_Npc_IsInRoutine(oTArgs&, oTResult&);
// Attitudes and guilds (the four guild and camp changers share one body,
// as do Npc_IsAnnoyed and Npc_IsFurious).
void            B_Npc_SetAttitude(oTArgs&, oTResult&);
void            B_Npc_SetTempAttitude(oTArgs&, oTResult&);
void            B_Npc_GetAttitude(oTArgs&, oTResult&);
void            B_Npc_GetGuildAttitude(oTArgs&, oTResult&);
void            B_Npc_ChangeGuildAttitude(oTArgs&, oTResult&);
void            B_Npc_IsAnnoyed(oTArgs&, oTResult&);
void            B_Npc_GetTrueGuild(oTArgs&, oTResult&);
// Condition and relations.
void            B_Npc_IsDead(oTArgs&, oTResult&);
void            B_Npc_IsPlayer(oTArgs&, oTResult&);
void            B_Npc_IsNear(oTArgs&, oTResult&);
void            B_Npc_HasDetectedNpc(oTArgs&, oTResult&);
void            B_Npc_IsAiming(oTArgs&, oTResult&);
void            B_Npc_IsInFightMode(oTArgs&, oTResult&);
void            B_PC_IsNearFriendlyPC(oTArgs&, oTResult&);
// Talents (the spells are the NPC magic's, below).
void            B_Npc_WarnFriends(oTArgs&, oTResult&);
void            B_Npc_CanTrollCallGobbo(oTArgs&, oTResult&);
void            B_Npc_HasTalent(oTArgs&, oTResult&);
void            B_Npc_HasFightTalent(oTArgs&, oTResult&);
void            B_Npc_LearnTalent(oTArgs&, oTResult&);
void            B_Npc_LearnFightTalent(oTArgs&, oTResult&);
// The inventory.
void            B_NpcHasItem(oTArgs&, oTResult&);
void            B_CreateInvItem(oTArgs&, oTResult&);
void            B_CreateInvItems(oTArgs&, oTResult&);
void            B_Npc_GiveItem(oTArgs&, oTResult&);
void            B_EquipItem(oTArgs&, oTResult&);
// Weapons, armour and the fight mode.
void            B_Npc_HasEquippedWeapon(oTArgs&, oTResult&);
void            B_Npc_HasEquippedMeleeWeapon(oTArgs&, oTResult&);
void            B_Npc_HasEquippedRangedWeapon(oTArgs&, oTResult&);
void            B_Npc_HasEquippedArmor(oTArgs&, oTResult&);
void            B_Npc_HasReadiedWeapon(oTArgs&, oTResult&);
void            B_Npc_HasReadiedMeleeWeapon(oTArgs&, oTResult&);
void            B_Npc_HasReadiedRangedWeapon(oTArgs&, oTResult&);
void            B_Npc_GetReadiedWeapon(oTArgs&, oTResult&);
void            B_Npc_GetEquippedMeleeWeapon(oTArgs&, oTResult&);
void            B_Npc_GetEquippedRangedWeapon(oTArgs&, oTResult&);
void            B_Npc_GetEquippedArmor(oTArgs&, oTResult&);
void            B_Npc_SetToFistMode(oTArgs&, oTResult&);
void            B_Npc_SetToFightMode(oTArgs&, oTResult&);
// Places and special states.
void            B_Npc_GetNearestWP(oTArgs&, oTResult&);
void            B_Npc_GetNextWP(oTArgs&, oTResult&);
void            B_Npc_SetToDrunk(oTArgs&, oTResult&);
void            B_Npc_SetToMad(oTArgs&, oTResult&);
void            B_Npc_EnableReactions(oTArgs&, oTResult&);
void            B_Npc_DisableReactions(oTArgs&, oTResult&);
// Spells and the teleport place (oGame_Externals_Magic.cpp).
void            B_Npc_GetActiveSpell(oTArgs& a, oTResult& r);
void            B_Npc_GetActiveSpellCat(oTArgs& a, oTResult& r);
void            B_Npc_CreateSpell(oTArgs& a, oTResult& r);
void            B_Npc_LearnSpell(oTArgs& a, oTResult& r);
void            B_Npc_SetTeleportPos(oTArgs& a, oTResult& r);

// ---- AI commands --------------------------------------------------------------------------------------------

// oGame_Externals_AI.cpp: each queues on the NPC's command manager. Shared:
// B_AI_TurnToVob (AI_TurnToNPC, AI_TurnToObject), B_AI_LookAt (AI_LookAtNPC,
// AI_LookAtObject), B_AI_Lean (AI_Lean, AI_Drop), B_AI_Nothing (AI_Seek, AI_SitObj).
void            B_AI_DoState(oTArgs& a, oTResult& r);
void            B_AI_Output(oTArgs& a, oTResult& r);
void            B_AI_OutputSVM(oTArgs& a, oTResult& r);
void            B_AI_PlayCutscene(oTArgs& a, oTResult& r);
void            B_AI_PlayCutsceneEx(oTArgs& a, oTResult& r);
void            B_AI_Ask(oTArgs& a, oTResult& r);
void            B_AI_Wait(oTArgs& a, oTResult& r);
void            B_AI_WaitTillEnd(oTArgs& a, oTResult& r);
void            B_AI_PlayAni(oTArgs& a, oTResult& r);
void            B_AI_PlayAniSnd(oTArgs& a, oTResult& r);
void            B_AI_SetWalkMode(oTArgs& a, oTResult& r);
void            B_AI_SetWalkModeRoutine(oTArgs& a, oTResult& r);
void            B_AI_GotoWP(oTArgs& a, oTResult& r);
void            B_AI_GotoSound(oTArgs& a, oTResult& r);
void            B_AI_TurnToSound(oTArgs& a, oTResult& r);
void            B_AI_AlignToWP(oTArgs& a, oTResult& r);
void            B_AI_TurnAway(oTArgs& a, oTResult& r);
void            B_AI_TurnToVob(oTArgs& a, oTResult& r);
void            B_AI_WhirlAround(oTArgs& a, oTResult& r);
void            B_AI_LookAt(oTArgs& a, oTResult& r);
void            B_AI_StopLookAt(oTArgs& a, oTResult& r);
void            B_AI_PointAt(oTArgs& a, oTResult& r);
void            B_AI_PointAtObj(oTArgs& a, oTResult& r);
void            B_AI_StopPointAt(oTArgs& a, oTResult& r);
void            B_AI_Standup(oTArgs& a, oTResult& r);
void            B_AI_SetToIdle(oTArgs& a, oTResult& r);
void            B_AI_Nothing(oTArgs& a, oTResult& r);
void            B_AI_Sit(oTArgs& a, oTResult& r);
void            B_AI_Lie(oTArgs& a, oTResult& r);
void            B_AI_LieObj(oTArgs& a, oTResult& r);
void            B_AI_Lean(oTArgs& a, oTResult& r);
void            B_AI_MobInteract(oTArgs& a, oTResult& r);
void            B_AI_TakeItem(oTArgs& a, oTResult& r);
void            B_AI_DropItem(oTArgs& a, oTResult& r);
void            B_AI_TakeWeapon(oTArgs& a, oTResult& r);
void            B_AI_LookForItem(oTArgs& a, oTResult& r);
void            B_AI_RemoveFromHand(oTArgs& a, oTResult& r);
void            B_AI_DrawWeapon(oTArgs& a, oTResult& r);
void            B_AI_ReadyMeleeWeapon(oTArgs& a, oTResult& r);
void            B_AI_ReadyRangedWeapon(oTArgs& a, oTResult& r);
void            B_AI_RemoveWeapon(oTArgs& a, oTResult& r);
void            B_AI_EquipMeleeWeapon(oTArgs& a, oTResult& r);
void            B_AI_EquipBestMeleeWeapon(oTArgs& a, oTResult& r);
void            B_AI_EquipRangedWeapon(oTArgs& a, oTResult& r);
void            B_AI_EquipBestRangedWeapon(oTArgs& a, oTResult& r);
void            B_AI_EquipArmor(oTArgs& a, oTResult& r);
void            B_AI_EquipBestArmor(oTArgs& a, oTResult& r);
void            B_AI_UnequipMeleeWeapon(oTArgs& a, oTResult& r);
void            B_AI_UnequipRangedWeapon(oTArgs& a, oTResult& r);
void            B_AI_Attack(oTArgs& a, oTResult& r);
void            B_AI_Alarm(oTArgs& a, oTResult& r);
void            B_AI_SetToAnnoyed(oTArgs& a, oTResult& r);
void            B_AI_SetToFurious(oTArgs& a, oTResult& r);
void            B_AI_GetComrades(oTArgs& a, oTResult& r);
void            B_AI_GetNeighbours(oTArgs& a, oTResult& r);
void            B_AI_GotoTroll(oTArgs& a, oTResult& r);
void            B_AI_TrollCallsGobbo(oTArgs& a, oTResult& r);
void            B_AI_TakeHead(oTArgs& a, oTResult& r);
void            B_AI_HasHead(oTArgs& a, oTResult& r);
void            B_AI_TakeDeadGobbo(oTArgs& a, oTResult& r);
void            B_AI_DropDeadGobbo(oTArgs& a, oTResult& r);
void            B_AI_HasDeadGobbo(oTArgs& a, oTResult& r);

} // namespace oExternals
