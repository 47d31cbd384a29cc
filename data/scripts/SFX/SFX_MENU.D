// ============================================================================
//  SFX_MENU.D - the sounds of the menus
// ============================================================================

instance MENU_BROWSE (C_SFX)
{
    waveFile    = "MENU_BROWSE.WAV";
    volume      = 100;
};

instance MENU_SELECT (C_SFX)
{
    waveFile    = "MENU_SELECT.WAV";
    volume      = 110;
};

instance MENU_ESC (C_SFX)
{
    waveFile    = "MENU_ESC.WAV";
    volume      = 100;
};
