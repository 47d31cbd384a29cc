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

// The pair of the grab: the small one raises its arms and the large one
// grabs it and throws it at its enemy (its grab command). The small one
// wears the figure's tree and has the flight's rows; the large one a tree
// of its own (with the jaws' node) and the grab and throw rows.
instance CRITTER_SMALL (P_CREATURE)
{
    Mdl_SetVisual               (self, "CRITTER_SMALL.MDS");
    id                          = 53;
    name[0]                     = "Scamp";
    guild                       = 19;
    level                       = 2;
    attribute[ATR_HITPOINTS]    = 20;
    attribute[ATR_HITPOINTS_MAX]= 20;
    attribute[ATR_STRENGTH]     = 5;
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "", "", 0, 0, 0);
};

instance CRITTER_BIG (P_CREATURE)
{
    Mdl_SetVisual               (self, "CRITTER_BIG.MDS");
    id                          = 54;
    name[0]                     = "Lumberer";
    level                       = 10;
    attribute[ATR_HITPOINTS]    = 150;
    attribute[ATR_HITPOINTS_MAX]= 150;
    attribute[ATR_STRENGTH]     = 40;                // its own mesh, of its own tree
};
