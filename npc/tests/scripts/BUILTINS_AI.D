// ============================================================================
//  BUILTINS_AI.D - the built-ins suite: the AI commands (AI_...)
//
//  SELF is T_GUILD3 at (200 0 0), OTHER the player T_HERO, ITEM the loose
//  item; the way points T_WP_A (0 0 0), T_WP_B (500 0 0) and T_WP_C
//  (0 0 800) face along z; the last noise was made at (300 0 300).
//  T_GUILD14 at (400 0 0) sees T_GUILD3 and its mate T_GUILD14B at
//  (600 0 300). Each case's queues follow its lines.
// ============================================================================

func void CASE_AI_NONE ()
{
};

func void CASE_AI_WAIT ()
{
    AI_Wait (self, 1.5);
};

// Commands queue behind the ones before them.
func void CASE_AI_ORDER ()
{
    AI_Wait (self, 2);
    AI_Output (self, 3);
    AI_Standup (self);
};

func void CASE_AI_SPEECH ()
{
    AI_Output (self, 7);
    AI_OutputSVM (self, "$T_NO_SUCH_LINE");
    AI_PlayCutscene (self, "T_INTRO.CSS");
};

// A name without a "." after its first letter gets ".CSS".
func void CASE_AI_PLAYCUTSCENEEX ()
{
    AI_PlayCutsceneEx (self, "X", "T_ACTOR");
    AI_PlayCutsceneEx (self, "X.CSS", "T_ACTOR");
    AI_PlayCutsceneEx (self, "A.B", "T_ACTOR");
    AI_PlayCutsceneEx (self, ".X", "T_ACTOR");
};

// The walk mode in the low seven bits, a drawn weapon above: applied at once.
func void CASE_AI_SETWALKMODEROUTINE ()
{
    AI_SetWalkModeRoutine (self, 129);
};

func void CASE_AI_WALKS ()
{
    AI_GotoWP (self, "T_WP_B");
    AI_SetWalkMode (self, 1);
    AI_GotoSound (self);
    AI_TurnToSound (self);
    AI_AlignToWP (self);
};

func void CASE_AI_TURNS_AND_LOOKS ()
{
    AI_TurnToNPC (self, other);
    AI_TurnToObject (self, item);
    AI_TurnAway (self, other);
    AI_WhirlAround (self, other);
    AI_LookAtNPC (self, other);
    AI_LookAtObject (self, item);
    AI_StopLookAt (self);
    AI_PointAtObj (self, other);
    AI_StopPointAt (self);
};

// A way point's name in any letter case; an unknown name points nowhere.
func void CASE_AI_POINTAT ()
{
    AI_PointAt (self, "t_wp_c");
    AI_PointAt (self, "T_NOWHERE");
};

func void CASE_AI_LEAN_AND_DROP ()
{
    AI_Lean (self, "T_WP_B");
    AI_Drop (self, "t_wp_c");
    AI_Lean (self, "T_NOWHERE");
};

func void CASE_AI_SEATS_AND_BEDS ()
{
    AI_Standup (self);
    AI_Sit (self, "BENCH");
    AI_Lie (self, "BED");
    AI_SitObj (self, T_NOBODY);
    AI_LieObj (self, T_NOBODY);
    AI_Seek (self, other);
};

// No interactive object stands in the suite's world.
func void CASE_AI_MOBINTERACT ()
{
    T_Expect (AI_MobInteract (self, "BENCH"), 0, "no object found");
};

func void CASE_AI_ITEMS ()
{
    AI_TakeItem (self, item);
    AI_TakeWeapon (self, item);
    AI_LookForItem (self, 5);
    AI_RemoveFromHand (self, 1);
    AI_DropItem (self, T_ITEM_PLAIN);               // none held: nothing
    CreateInvItem (self, T_ITEM_KEPT);
    AI_DropItem (self, T_ITEM_KEPT);                // out of the inventory, then dropped
    T_Expect (NpcHasItem (self, T_ITEM_KEPT), 0, "the dropped item out of the inventory");
};

func void CASE_AI_WEAPONS ()
{
    AI_DrawWeapon (self);
    AI_ReadyMeleeWeapon (self);
    AI_ReadyRangedWeapon (self);
    AI_RemoveWeapon (self);
    T_Expect (AI_EquipMeleeWeapon (self, item), 0, "AI_EquipMeleeWeapon");
    T_Expect (AI_EquipBestMeleeWeapon (self), 0, "AI_EquipBestMeleeWeapon");
    T_Expect (AI_EquipRangedWeapon (self, item), 0, "AI_EquipRangedWeapon");
    T_Expect (AI_EquipBestRangedWeapon (self), 0, "AI_EquipBestRangedWeapon");
    AI_EquipArmor (self, item);
    AI_EquipBestArmor (self);
    AI_EquipArmor (self, other);                    // no item: nothing
    AI_UnequipMeleeWeapon (self);
    AI_UnequipRangedWeapon (self);                  // at once, no command
};

// The player is never ordered to attack.
func void CASE_AI_ATTACK ()
{
    AI_Attack (self, other);
    AI_Attack (other, self);
    AI_SetToIdle (self);
};

// The guild 3 NPC sees the smith (guild 14), an item and the player: no
// comrade; its neighbours are the living NPCs of its guild class (the
// player). The smith's guild has no class: its neighbours are its comrades,
// the one mate it sees.
func void CASE_AI_COMRADES ()
{
    T_Expect (AI_GetComrades (self), 0, "AI_GetComrades of guild 3");
    T_Expect (AI_GetNeighbours (self), 1, "AI_GetNeighbours of guild 3");
    T_Expect (AI_GetComrades (T_GUILD14), 1, "AI_GetComrades of guild 14");
    T_Expect (AI_GetNeighbours (T_GUILD14), 1, "AI_GetNeighbours of guild 14");
};

// The smith's alarm turns its guild within 1000 units on the brute: its
// mate attacks; the smith itself, other guilds and the player stay as they
// were.
func void CASE_AI_ALARM ()
{
    AI_Alarm (T_GUILD14, T_GUILD19);
    T_Expect (T_IsEnemy (T_GUILD14B, T_GUILD19), 1, "the mate takes the brute as its enemy");
    T_Expect (T_ProgramState (T_GUILD14B), 3, "the mate attacks");
    T_Expect (T_IsEnemy (T_GUILD14, T_GUILD19), 0, "the smith itself");
    T_Expect (T_IsEnemy (self, T_GUILD19), 0, "another guild");
    T_Expect (T_ProgramState (self), 0, "another guild's state");
    AI_Alarm (T_GUILD14, T_NOBODY);                 // no one to turn on: nothing
};

func void CASE_AI_TROLL_AND_GOBBO ()
{
    AI_GotoTroll (self, T_GUILD20);
    AI_TrollCallsGobbo (T_GUILD20);                 // it has no gobbo: nothing
    AI_TakeDeadGobbo (self, T_GUILD19);
    AI_DropDeadGobbo (self);
    AI_TakeHead (self, item);
    T_Expect (AI_HasDeadGobbo (self), 0, "AI_HasDeadGobbo");
    T_Expect (AI_HasHead (self), 0, "AI_HasHead without a model");
    AI_SetToAnnoyed (self);
    AI_SetToFurious (self);
};

// Without the NPC nothing is queued and the results are the defaults; an
// item where an NPC is expected is refused and counts as missing.
func void CASE_AI_MISSING ()
{
    AI_Wait (T_NOBODY, 1);
    AI_PlayCutsceneEx (T_NOBODY, "X", "Y");
    AI_TurnToNPC (self, T_NOBODY);
    AI_Attack (self, T_NOBODY);
    AI_TakeDeadGobbo (self, T_NOBODY);
    T_Expect (AI_HasHead (T_NOBODY), 1, "AI_HasHead without NPC");
    T_Expect (AI_GetNeighbours (T_NOBODY), 0, "AI_GetNeighbours without NPC");
    T_Expect (AI_MobInteract (T_NOBODY, "BENCH"), 0, "AI_MobInteract without NPC");
    AI_Wait (item, 1);
};
