// ============================================================================
//  GAME_CREATURES.D - the creatures a transformation makes of its caster:
//  the crawler of the first level, the snapping beast of the second and the
//  shadow of the third. The console's INSERT puts one before the player.
//  Each has a model of its own (anims/<NAME>.MDS: the figure's tree with
//  the rows of weapon modes 0 and 1 only).
// ============================================================================

prototype P_CREATURE (C_NPC)
{
    guild                       = 20;
    level                       = 1;
    senses                      = 7;
    sensesRange                 = 1500;
};

instance Meatbug (P_CREATURE)
{
    Mdl_SetVisual               (self, "MEATBUG.MDS");
    id                          = 50;
    name[0]                     = "Crawler";
    attribute[ATR_HITPOINTS]    = 10;
    attribute[ATR_HITPOINTS_MAX]= 10;
    attribute[ATR_STRENGTH]     = 2;
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "", "", 0, 0, 0);
};

instance Snapper (P_CREATURE)
{
    Mdl_SetVisual               (self, "SNAPPER.MDS");
    id                          = 51;
    name[0]                     = "Snapjaw";
    level                       = 6;
    attribute[ATR_HITPOINTS]    = 80;
    attribute[ATR_HITPOINTS_MAX]= 80;
    attribute[ATR_STRENGTH]     = 20;
    attribute[ATR_DEXTERITY]    = 25;
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "", "", 1, 0, 1);
};

instance ShadowBeast (P_CREATURE)
{
    Mdl_SetVisual               (self, "SHADOWBEAST.MDS");
    id                          = 52;
    name[0]                     = "Shade";
    level                       = 12;
    attribute[ATR_HITPOINTS]    = 200;
    attribute[ATR_HITPOINTS_MAX]= 200;
    attribute[ATR_STRENGTH]     = 45;
    attribute[ATR_DEXTERITY]    = 30;
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "", "", 2, 0, 2);
};
