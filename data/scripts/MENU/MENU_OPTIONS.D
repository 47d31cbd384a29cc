// ============================================================================
//  MENU_OPTIONS.D - the video options, opened from the main menus
// ============================================================================

instance MENU_OPTIONS_VIDEO (P_MENUSCREEN)
{
    itemNames[0]    = "MENU_ITEM_OPTIONS_TITLE";
    itemNames[1]    = "MENU_ITEM_SLIDER_GAMMA";
    itemNames[2]    = "MENU_ITEM_INPUT_PLAYER";
    itemNames[3]    = "MENU_ITEM_CHOICEBOX_VID_RESOLUTION";
    itemNames[4]    = "MENU_ITEM_OPTIONS_BACK";
    menuFlags       = 2;
};

instance MENU_ITEM_OPTIONS_TITLE (P_MENUENTRY)
{
    texts[0]        = "Bild";
    texts[1]        = "Video";
    itemFlags       = ENTRY_CENTERED;
    posY            = 600;
};

instance MENU_ITEM_SLIDER_GAMMA (P_MENUENTRY)
{
    itemType        = ENTRY_SLIDER;
    itemFlags       = ENTRY_SELECTABLE;
    posY            = 2000;
    height          = 300;
    optionName      = "ZOPT_VID_GAMMA";
};

// Fills the resolutions through the game's built-in when the list is shown.
func int Menu_Fill_Resolutions ()
{
    Update_ChoiceBox ("MENU_ITEM_CHOICEBOX_VID_RESOLUTION");
    return 0;
};

instance MENU_ITEM_CHOICEBOX_VID_RESOLUTION (P_MENUENTRY)
{
    itemType        = ENTRY_CHOICES;
    texts[0]        = "640x480|";
    texts[1]        = "640x480|";
    posY            = 3400;
    optionName      = "ZOPT_VID_RES";
    eventFunctions[ON_INSERT]   = Menu_Fill_Resolutions;
    selectActions[0]        = DO_START_ENTRY;
    selectActionParams[0]   = "MENU_ITEM_CHOICEBOX_VID_RESOLUTION";
};

instance MENU_ITEM_OPTIONS_BACK (P_MENUENTRY)
{
    texts[0]        = "Zurueck";
    texts[1]        = "Back";
    posY            = 7200;
    selectActions[0]        = DO_BACK;
};
