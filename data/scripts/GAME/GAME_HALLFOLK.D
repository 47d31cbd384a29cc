// ============================================================================
//  GAME_HALLFOLK.D - the people of the halls: the warden who keeps the gate
//  and the scribe who keeps the books. The console's INSERT puts one before
//  the player. The warden keeps its watch by its daily routine (GAME_AI.D)
//  and fights as a brawler (CONFIG\FIGHT_BRAWLER.D). They wear the humanoid
//  model in other bodies and skins than the heroes: the warden body and
//  skins 1, the scribe body 0 and skins 2.
// ============================================================================

instance HALL_WARDEN (C_NPC)
{
    id                          = 10;
    name[0]                     = "Warden Orrin";
    guild                       = 6;
    level                       = 5;
    attribute[ATR_HITPOINTS]    = 80;
    attribute[ATR_HITPOINTS_MAX]= 80;
    attribute[ATR_STRENGTH]     = 25;
    attribute[ATR_DEXTERITY]    = 14;
    senses                      = 7;
    sensesRange                 = 1500;
    fightTactic                 = 0;
    dailyRoutine                = Rtn_HallWarden;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "FIGURE_HEAD.MMS", "S_HOSTILE", 1, 0, 1);
};

// The scribe leaves its hit points to the engine: twice its dexterity.
instance HALL_SCRIBE (C_NPC)
{
    id                          = 11;
    name[0]                     = "Scribe Wendel";
    guild                       = 10;
    level                       = 2;
    attribute[ATR_STRENGTH]     = 6;
    attribute[ATR_DEXTERITY]    = 9;
    senses                      = 3;
    sensesRange                 = 800;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "S_WEARY", 2, 0, 2);
};
