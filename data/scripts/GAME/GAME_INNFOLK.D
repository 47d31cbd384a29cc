// ============================================================================
//  GAME_INNFOLK.D - the innkeeper Wirt and the smith, and what they have to
//  say. Their lines are the units of the cutscene library that the infos'
//  numbers name (I<nr>_<npc>_<line>), or phrases of their voices.
// ============================================================================

const int GIL_INNFOLK = 13;

instance WIRT (C_NPC)
{
    id                          = 301;
    name[0]                     = "Wirt";
    guild                       = GIL_INNFOLK;
    level                       = 3;
    voice                       = 1;
    attribute[ATR_HITPOINTS]    = 40;
    attribute[ATR_HITPOINTS_MAX]= 40;
    attribute[ATR_STRENGTH]     = 10;
    attribute[ATR_DEXTERITY]    = 8;
    senses                      = 7;
    sensesRange                 = 1200;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "S_FRIENDLY", 1, 0, 1);
};

instance SCHMIED (C_NPC)
{
    id                          = 302;
    name[0]                     = "Schmied";
    guild                       = GIL_INNFOLK;
    level                       = 4;
    voice                       = 2;
    attribute[ATR_HITPOINTS]    = 60;
    attribute[ATR_HITPOINTS_MAX]= 60;
    attribute[ATR_STRENGTH]     = 20;
    attribute[ATR_DEXTERITY]    = 10;
    senses                      = 7;
    sensesRange                 = 1200;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "FIGURE_HEAD.MMS", "S_NEUTRAL", 2, 0, 2);
};

// ---- what they say ---------------------------------------------------------

func int INFO_ALWAYS ()
{
    return 1;
};

// The welcome: said once to every newcomer.
instance INFO_WIRT_WELCOME (C_INFO)
{
    npc             = 301;
    nr              = 1;
    condition       = INFO_ALWAYS;
};

// About the smith; the hero asks in his own words.
instance INFO_WIRT_SMITH (C_INFO)
{
    npc             = 301;
    nr              = 2;
    condition       = INFO_ALWAYS;
    playerText[1]   = "hero";
};

// The smith greets in his voice's phrase and answers in his own words.
instance INFO_SCHMIED_WORK (C_INFO)
{
    npc             = 302;
    nr              = 1;
    condition       = INFO_ALWAYS;
    openingText     = "$Greet";
    playerText[0]   = "$Greet";
};
