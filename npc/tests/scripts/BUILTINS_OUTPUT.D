// ============================================================================
//  BUILTINS_OUTPUT.D - the built-ins suite: output, utilities, world
//  queries, sound, missions and models
// ============================================================================

func void CASE_PRINT ()
{
    Print ("Hello, hall!");
    Print ("");
    Print ("100% sure: %s %d");
};

// Only with the debug switch on.
func void CASE_PRINTDEBUG ()
{
    PrintDebug ("hidden");
    T_SetDebug (1);
    PrintDebug ("shown");
    T_SetDebug (0);
    PrintDebug ("hidden again");
};

// Only the texts before the first empty one take part.
func void CASE_PRINTMULTI ()
{
    PrintMulti ("a", "", "c", "d", "e");
    PrintMulti ("a", "", "c", "d", "e");
    PrintMulti ("a", "", "c", "d", "e");
    PrintMulti ("a", "", "c", "d", "e");
    PrintMulti ("", "b", "c", "d", "e");
    PrintMulti ("x", "y", "z", "", "w");
    PrintMulti ("x", "y", "z", "", "w");
    PrintMulti ("x", "y", "z", "", "w");
    PrintMulti ("x", "y", "z", "", "w");
    PrintMulti ("x", "y", "z", "", "w");
    PrintMulti ("x", "y", "z", "", "w");
};

func void CASE_QUIT ()
{
    Quit ();
};

func void CASE_HLP_RANDOM ()
{
    T_Expect (Hlp_Random (0), 0, "Hlp_Random of 0");
    T_Expect (Hlp_Random (1), 0, "Hlp_Random of 1");
    T_Expect (Hlp_Random (-1), 0, "Hlp_Random of -1");
};

func void CASE_HLP_STRCMP ()
{
    T_Expect (Hlp_StrCmp ("abc", "ABC"), 1, "other letter case");
    T_Expect (Hlp_StrCmp ("abc", "abcd"), 0, "a longer text");
    T_Expect (Hlp_StrCmp ("", ""), 1, "two empty texts");
    T_Expect (Hlp_StrCmp ("abc", ""), 0, "an empty text");
    T_Expect (Hlp_StrCmp ("T_WP_A", "t_wp_b"), 0, "another text");
};

func void CASE_HLP_ISITEM ()
{
    T_Expect (Hlp_IsItem (item, T_ITEM_LOOSE), 1, "the item of its instance");
    T_Expect (Hlp_IsItem (item, T_ITEM_PLAIN), 0, "the item of another instance");
    T_Expect (Hlp_IsItem (self, T_GUILD3), 1, "any object: an NPC of its instance");
    T_Expect (Hlp_IsItem (T_NOBODY, T_NOBODY), 0, "nothing bound");
};

func void CASE_SETDAMAGE ()
{
    T_Expect (SetDamage (1, 2, 3), 16777731, "SetDamage 1, 2, 3");
    T_Expect (SetDamage (200, 0, 0), -939524096, "SetDamage wraps");
    T_Expect (SetDamage (0, 0, -1), -1, "SetDamage of a negative c");
};

func void CASE_GETVALUE ()
{
    T_Expect (GetValue (self, other), 1, "GetValue of two NPCs");
    T_Expect (GetValue (T_NOBODY, T_NOBODY), 1, "GetValue of nothing");
};

// Neither leaves anything in the game.
func void CASE_CREATELEARN_CREATEINMOB ()
{
    CreateLearn (self, 1, 2, 3, 4, 5);
    CreateInMob (self, T_ITEM_PLAIN);
    CreateInMob (T_NOBODY, T_ITEM_PLAIN);
};

func void CASE_WLD_ISTIME ()
{
    T_SetTime (23, 30);
    T_Expect (Wld_IsTime (22, 0, 6, 0), 1, "23:30 in 22:00 - 6:00");
    T_Expect (wld_hour * 100 + wld_min, 2330, "the clock's variables");
    T_SetTime (5, 59);
    T_Expect (Wld_IsTime (22, 0, 6, 0), 1, "5:59 in 22:00 - 6:00");
    T_SetTime (6, 0);
    T_Expect (Wld_IsTime (22, 0, 6, 0), 1, "6:00 in 22:00 - 6:00");
    T_SetTime (22, 0);
    T_Expect (Wld_IsTime (22, 0, 6, 0), 1, "22:00 in 22:00 - 6:00");
    T_SetTime (12, 0);
    T_Expect (Wld_IsTime (22, 0, 6, 0), 0, "12:00 in 22:00 - 6:00");
    T_Expect (Wld_IsTime (8, 0, 20, 0), 1, "12:00 in 8:00 - 20:00");
    T_SetTime (20, 1);
    T_Expect (Wld_IsTime (8, 0, 20, 0), 0, "20:01 in 8:00 - 20:00");
};

// SELF's nearby vobs: T_GUILD14, T_ITEM_LOOSE, T_HERO.
func void CASE_WLD_DETECTITEM ()
{
    T_Bind ("ITEM", T_NOBODY);
    T_Expect (Wld_DetectItem (self, T_FLAG_NONE), 0, "no item with the flag");
    T_Expect (Hlp_IsItem (item, T_ITEM_LOOSE), 0, "ITEM as it was: nothing");
    T_Expect (Wld_DetectItem (self, T_FLAG_LOOSE), 1, "the loose item");
    T_Expect (Hlp_IsItem (item, T_ITEM_LOOSE), 1, "ITEM is the loose item");
    T_Expect (Wld_DetectItem (self, 0), 1, "any item");
    T_Expect (Wld_DetectItem (other, 0), 0, "nothing near the player");
    T_Expect (Wld_DetectItem (T_NOBODY, 0), 0, "no NPC");
};

func void CASE_WLD_DETECTPLAYER ()
{
    T_Bind ("OTHER", T_GUILD20);
    T_Expect (Wld_DetectPlayer (T_GUILD14), 0, "no player near");
    T_Expect (Hlp_IsItem (other, T_GUILD20), 1, "OTHER as it was");
    T_Expect (Wld_DetectPlayer (T_NOBODY), 0, "no NPC");
    T_Expect (Wld_DetectPlayer (self), 1, "the player near");
    T_Expect (Hlp_IsItem (other, T_HERO), 1, "OTHER is the player");
};

// An item where an NPC is expected is reported and counts as missing.
func void CASE_WLD_DETECTPLAYER_OF_AN_ITEM ()
{
    T_Expect (Wld_DetectPlayer (item), 0, "an item for an NPC");
};

// No sound system: nothing plays, nothing breaks.
func void CASE_SND ()
{
    Snd_Play ("T_SOUND");
    Snd_Play3d (self, "T_SOUND");
    Snd_Play3d (T_NOBODY, "T_SOUND");
};

// The player holds T_MIS_HELD; T_MIS_OTHER has a record but is not held;
// T_MIS_NONE has no record.
func void CASE_MIS_CANCEL ()
{
    T_Expect (Mis_PlayerIsOnMission (T_MIS_HELD), 1, "on the held mission");
    T_Expect (Mis_PlayerIsOnMission (T_MIS_OTHER), 0, "not on the other");
    Mis_CancelMission (T_MIS_OTHER);
    T_Expect (T_MissionStatus (T_MIS_OTHER), 0, "an unheld mission keeps its status");
    T_Expect (Mis_PlayerIsOnMission (T_MIS_HELD), 1, "still on the held mission");
    Mis_CancelMission (T_MIS_HELD);
    T_Expect (T_MissionStatus (T_MIS_HELD), 6, "the held mission cancelled");
    T_Expect (Mis_PlayerIsOnMission (T_MIS_HELD), 0, "no longer on it");
};

func void CASE_MIS_STATUS ()
{
    T_Expect (Mis_PlayerHasCompleted (T_MIS_NONE), 0, "completed without a record");
    T_Expect (T_MissionStatus (T_MIS_NONE), -1, "still no record");
    T_Expect (Mis_PlayerHasFailed (T_MIS_NONE), 0, "failed without a record");
    T_Expect (Mis_PlayerHasCompleted (T_MIS_OTHER), 1, "completed with a record");
    T_Expect (T_MissionStatus (T_MIS_OTHER), 4, "completed");
    T_Expect (Mis_PlayerHasFailed (T_MIS_OTHER), 1, "failed with a record");
    T_Expect (T_MissionStatus (T_MIS_OTHER), 7, "failed");
};

// SELF offers: the mission goes into a free slot of the player's.
func void CASE_MIS_OFFER ()
{
    Mis_OfferMission (T_MIS_OTHER);
    T_Expect (Mis_PlayerIsOnMission (T_MIS_OTHER), 1, "on the offered mission");
};

// The NPCs of the suite wear no model: the model built-ins do nothing.
func void CASE_MDL_WITHOUT_MODEL ()
{
    Mdl_ApplyOverlayMds (self, "T_OVERLAY.MDS");
    Mdl_ApplyRandomAni (self, "s_run", "t_look");
    Mdl_ApplyRandomAniFreq (self, "s_run", 2.5);
    Mdl_ApplyNewStandAni (self, 0, "s_guard");
    Mdl_SetModelScale (self, 2.0, 2.0, 2.0);
    Mdl_StartFaceAni (self, "T_FACE", 1.0, 2.0);
    Mdl_ApplyRandomFaceAni (self, "T_FACE", 1.0, 0.5, 2.0, 1.0, 0.5);
    Mdl_ApplyOverlayMds (T_NOBODY, "T_OVERLAY.MDS");
    Mdl_SetModelScale (item, 2.0, 2.0, 2.0);
};
