// ============================================================================
//  MUSIC_THEMES.D - the themes: the menu's, and the ones the game session
//  chooses by place (OC_, OW_), time of day and threat, or fight
// ============================================================================

instance SYS_MENU (C_MUSICTHEME)
{
    file            = "SYS_MENU.MID";
    embellishment   = MUSIC_EMB_INTRO;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};

// ---- Outside the walls ----
instance OW_DAYSTD (C_MUSICTHEME)
{
    file            = "OW_DAYSTD.MID";
    embellishment   = MUSIC_EMB_FILL;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};

instance OW_DAYTHREAT (C_MUSICTHEME)
{
    file            = "OW_DAYTHREAT.MID";
    embellishment   = MUSIC_EMB_BREAK;
    boundary        = MUSIC_BOUNDARY_BEAT;
};

instance OW_NIGHTSTD (C_MUSICTHEME)
{
    file            = "OW_NIGHTSTD.MID";
    embellishment   = MUSIC_EMB_END;
    boundary        = MUSIC_BOUNDARY_NONE;
};

instance OW_NIGHTTHREAT (C_MUSICTHEME)
{
    file            = "OW_NIGHTTHREAT.MID";
    embellishment   = MUSIC_EMB_BREAK;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};

instance OW_FIGHT (C_MUSICTHEME)
{
    file            = "OW_FIGHT.MID";
    embellishment   = MUSIC_EMB_GROOVE;
    boundary        = MUSIC_BOUNDARY_NOW;
};

instance OW_ (C_MUSICTHEME)
{
    file            = "OW_DAYSTD.MID";
    embellishment   = MUSIC_EMB_GROOVE;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};

// ---- Inside the walls ----
instance OC_DAYSTD (C_MUSICTHEME)
{
    file            = "OC_DAYSTD.MID";
    embellishment   = MUSIC_EMB_INTRO;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};

instance OC_DAYTHREAT (C_MUSICTHEME)
{
    file            = "OC_DAYTHREAT.MID";
    embellishment   = MUSIC_EMB_FILL;
    boundary        = MUSIC_BOUNDARY_BEAT;
};

instance OC_NIGHTSTD (C_MUSICTHEME)
{
    file            = "OC_NIGHTSTD.MID";
    embellishment   = MUSIC_EMB_END;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};

instance OC_NIGHTTHREAT (C_MUSICTHEME)
{
    file            = "OC_NIGHTTHREAT.MID";
    embellishment   = MUSIC_EMB_FILL;
    boundary        = MUSIC_BOUNDARY_NONE;
};

instance OC_FIGHT (C_MUSICTHEME)
{
    file            = "OC_FIGHT.MID";
    embellishment   = MUSIC_EMB_BREAK;
    boundary        = MUSIC_BOUNDARY_NOW;
};

instance OC_ (C_MUSICTHEME)
{
    file            = "OC_DAYSTD.MID";
    embellishment   = MUSIC_EMB_GROOVE;
    boundary        = MUSIC_BOUNDARY_MEASURE;
};
