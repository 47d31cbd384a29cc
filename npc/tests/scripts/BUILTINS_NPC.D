// ============================================================================
//  BUILTINS_NPC.D - the built-ins suite: NPC queries and changes
//  (Npc_..., TA, NpcHasItem, CreateInvItem(s), EquipItem, PC_IsNearFriendlyPC)
// ============================================================================

func void T_ZS_Rest () { };

// The entry waits for the routine to run it; the routine state is not yet.
func void CASE_TA ()
{
    TA (self, 22, 6, T_ZS_Rest, "T_WP_A");
    T_Expect (Npc_IsInRoutine (self, T_ZS_Rest), 0, "Npc_IsInRoutine before the routine ran");
    T_Expect (Npc_IsInState (self, T_ZS_Rest), 0, "Npc_IsInState before the state ran");
};

// The suite's session keeps no news service: nothing is remembered.
func void CASE_NPC_MEMORYENTRY ()
{
    Npc_MemoryEntry (self, 0, other, 5, self);
    Npc_MemoryEntryGuild (self, 1, other, 5, self);
};

// Neither "PERC_" + the name nor the default set exists in the suite.
func void CASE_NPC_SETPERCEPTION ()
{
    Npc_SetPerception (self, "T_NOSUCHSTATE");
};

func void CASE_NPC_ATTITUDES ()
{
    Npc_SetTempAttitude (self, 1);
    T_Expect (Npc_GetAttitude (self, other), 1, "toward the player: the temporary attitude");
    Npc_SetTempAttitude (self, -5);
    T_Expect (Npc_GetAttitude (self, other), 0, "clamped to 0");
    Npc_SetAttitude (self, 3);
    T_Expect (Npc_GetGuildAttitude (self, other), 2, "Npc_GetGuildAttitude");
    Npc_IncreaseGuildAttitude (self, 1);
    Npc_DecreaseGuildAttitude (self, 1);
    Npc_IncreaseCampAttitude (self, 1);
    Npc_DecreaseCampAttitude (self, 1);
    T_Expect (Npc_IsAnnoyed (self), 1, "Npc_IsAnnoyed of a calm NPC");
    T_Expect (Npc_IsFurious (self), 1, "Npc_IsFurious of a calm NPC");
    T_Expect (PC_IsNearFriendlyPC (other, self), 0, "PC_IsNearFriendlyPC");
    T_Expect (Npc_GetTrueGuild (self), 3, "Npc_GetTrueGuild");
    T_Expect (Npc_GetTrueGuild (T_GUILD19), 19, "Npc_GetTrueGuild of another");
};

func void CASE_NPC_CONDITION ()
{
    T_Expect (Npc_IsDead (self), 0, "Npc_IsDead");
    T_Expect (Npc_IsPlayer (other), 1, "Npc_IsPlayer of the player");
    T_Expect (Npc_IsPlayer (self), 0, "Npc_IsPlayer of another");
    T_Expect (Npc_IsNear (self, other), 1, "200 apart");
    T_Expect (Npc_IsNear (self, T_GUILD19), 0, "more than 500 apart");
    T_Expect (Npc_HasDetectedNpc (self, T_GUILD14), 1, "a nearby NPC");
    T_Expect (Npc_HasDetectedNpc (self, T_GUILD19), 0, "an NPC not nearby");
    T_Expect (Npc_IsAiming (self, other), 0, "Npc_IsAiming");
};

// Category 3 matches no mode.
func void CASE_NPC_ISINFIGHTMODE ()
{
    T_Expect (Npc_IsInFightMode (self, 0), 1, "no weapon: category 0");
    T_Expect (Npc_IsInFightMode (self, 3), 0, "no weapon: category 3");
    Npc_SetToFistMode (self);
    T_Expect (Npc_IsInFightMode (self, 1), 1, "fists: category 1");
    T_Expect (Npc_IsInFightMode (self, 0), 0, "fists: category 0");
    T_Expect (Npc_IsInFightMode (self, 3), 0, "fists: category 3");
};

func void CASE_NPC_TALENTS ()
{
    T_Expect (Npc_HasTalent (self, 4), 0, "before learning");
    Npc_LearnTalent (self, 4);
    T_Expect (Npc_HasTalent (self, 4), 1, "Npc_LearnTalent");
    T_Expect (Npc_HasTalent (self, 2), 0, "another talent");
    Npc_LearnFightTalent (self, 16);
    T_Expect (Npc_HasFightTalent (self, 16), 1, "Npc_LearnFightTalent");
    T_Expect (Npc_HasFightTalent (self, 4), 0, "the fight talents are apart");
};

// Without a selected spell the active one is none.
func void CASE_NPC_SPELLS ()
{
    Npc_LearnSpell (self, 1);
    Npc_LearnSpell (self, 1);
    Npc_CreateSpell (self, 12);
    T_Expect (Npc_GetActiveSpell (self), -1, "Npc_GetActiveSpell");
    T_Expect (Npc_GetActiveSpellCat (self), -1, "Npc_GetActiveSpellCat");
};

// A count of 0 still makes one item; the stackable one carries amount 0.
func void CASE_NPC_INVENTORY ()
{
    T_Expect (NpcHasItem (self, T_ITEM_PLAIN), 0, "before");
    CreateInvItems (self, T_ITEM_PLAIN, 0);
    T_Expect (NpcHasItem (self, T_ITEM_PLAIN), 1, "CreateInvItems count 0");
    CreateInvItems (self, T_ITEM_LOOSE, 0);
    T_Expect (NpcHasItem (self, T_ITEM_LOOSE), 0, "a stack of amount 0");
    CreateInvItem (self, T_ITEM_LOOSE);
    T_Expect (NpcHasItem (self, T_ITEM_LOOSE), 1, "CreateInvItem joins the stack");
    CreateInvItem (self, T_HERO);
    EquipItem (other, T_ITEM_PLAIN);
    T_Expect (NpcHasItem (other, T_ITEM_PLAIN), 1, "EquipItem");
};

func void CASE_NPC_GIVEITEM ()
{
    Npc_GiveItem (self, item, other);
    T_Expect (NpcHasItem (other, T_ITEM_LOOSE), 0, "the giver holds none");
    CreateInvItem (self, T_ITEM_PLAIN);
    Npc_GiveItem (self, T_ITEM_PLAIN, other);
    T_Expect (NpcHasItem (self, T_ITEM_PLAIN), 0, "given away");
    T_Expect (NpcHasItem (other, T_ITEM_PLAIN), 1, "received");
};

func void CASE_NPC_WEAPONS ()
{
    T_Expect (Npc_HasEquippedWeapon (self), 0, "Npc_HasEquippedWeapon");
    T_Expect (Npc_HasEquippedMeleeWeapon (self), 0, "Npc_HasEquippedMeleeWeapon");
    T_Expect (Npc_HasEquippedRangedWeapon (self), 0, "Npc_HasEquippedRangedWeapon");
    T_Expect (Npc_HasEquippedArmor (self), 0, "Npc_HasEquippedArmor");
    Npc_SetToFightMode (self, T_ITEM_PLAIN);
    T_Expect (NpcHasItem (self, T_ITEM_PLAIN), 1, "Npc_SetToFightMode's item");
    T_Expect (Npc_HasReadiedWeapon (self), 0, "in the hand, no fight mode");
    T_Expect (Npc_HasReadiedMeleeWeapon (self), 0, "Npc_HasReadiedMeleeWeapon");
    T_Expect (Npc_HasReadiedRangedWeapon (self), 0, "Npc_HasReadiedRangedWeapon");
    item = Npc_GetReadiedWeapon (self);
    T_Expect (Hlp_IsItem (item, T_ITEM_PLAIN), 0, "Npc_GetReadiedWeapon");
    item = Npc_GetEquippedMeleeWeapon (self);
    item = Npc_GetEquippedRangedWeapon (self);
    item = Npc_GetEquippedArmor (self);
    T_Expect (Hlp_IsItem (item, T_ITEM_PLAIN), 0, "Npc_GetEquippedArmor");
};

// T_GUILD3 stands at (200, 0): T_WP_A 200 away, T_WP_B 300.
func void CASE_NPC_WAYPOINTS ()
{
    T_ExpectText (Npc_GetNearestWP (self), "T_WP_A", "Npc_GetNearestWP");
    T_ExpectText (Npc_GetNextWP (self), "T_WP_B", "Npc_GetNextWP");
    T_ExpectText (Npc_GetNearestWP (T_GUILD19), "T_WP_C", "Npc_GetNearestWP of another");
    T_ExpectText (Npc_GetNearestWP (T_NOBODY), "", "an unbound NPC");
};

func void CASE_NPC_STATES ()
{
    Npc_SetTeleportPos (self);
    Npc_SetToDrunk (self, 3);
    Npc_SetToMad (self, 2);
    Npc_DisableReactions (self);
    Npc_EnableReactions (self);
};

func void CASE_NPC_TROLL_AND_FRIENDS ()
{
    T_Expect (Npc_CanTrollCallGobbo (T_GUILD20), 0, "no gobbo nearby");
    T_Expect (Npc_CanTrollCallGobbo (self), 0, "no troll");
    Npc_WarnFriends (self, other);
};

// An item where an NPC is expected fails and counts as missing; an unbound
// NPC gives 0 and an empty text.
func void CASE_NPC_MISSING ()
{
    T_Expect (Npc_IsPlayer (item), 0, "an item for an NPC");
    T_Expect (Npc_IsPlayer (T_NOBODY), 0, "an unbound NPC");
    T_Expect (Npc_GetTrueGuild (T_NOBODY), 0, "Npc_GetTrueGuild of nobody");
    T_ExpectText (Npc_GetNextWP (T_NOBODY), "", "Npc_GetNextWP of nobody");
    Npc_GiveItem (T_NOBODY, item, other);
    T_Expect (NpcHasItem (other, T_ITEM_LOOSE), 0, "nothing given by nobody");
};
