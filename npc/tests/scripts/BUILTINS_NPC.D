// ============================================================================
//  BUILTINS_NPC.D - the built-ins suite: NPC queries and changes
//  (Npc_..., TA, NpcHasItem, CreateInvItem(s), EquipItem, PC_IsNearFriendlyPC)
// ============================================================================

func void CASE_NPC_NONE ()
{
};
