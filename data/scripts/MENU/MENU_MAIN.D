// ============================================================================
//  MENU_MAIN.D - the main menu the player meets first, and the menu shown
//  during a game. The game shell reads the choice from "MENU_ACTION".
// ============================================================================

instance MENU_MAIN (P_MENUSCREEN)
{
    // The hall shows behind the main menu, on both sides of its panel.
    backgroundWorld = "HALLS.TVX";
    windowX         = 1536;
    windowWidth     = 5120;
    musicThemeName  = "SYS_MENU";
    itemNames[0]    = "MENU_ITEM_MAIN_TITLE";
    itemNames[1]    = "MENU_ITEM_NEW_GAME";
    itemNames[2]    = "MENU_ITEM_OPTIONS";
    itemNames[3]    = "MENU_ITEM_SLIDER_VOLUME";
    itemNames[4]    = "MENU_ITEM_INPUT_PLAYER";
    itemNames[5]    = "MENU_ITEM_CHOICEBOX_DIFFICULTY";
    itemNames[6]    = "MENU_ITEM_TOGGLE_SUBTITLES";
    itemNames[7]    = "MENU_ITEM_LEAVE";
};

instance MENU_MAIN_GAME (P_MENUSCREEN)
{
    itemNames[0]    = "MENU_ITEM_MAIN_TITLE";
    itemNames[1]    = "MENU_ITEM_RESUME";
    itemNames[2]    = "MENU_ITEM_OPTIONS";
    itemNames[3]    = "MENU_ITEM_GAME_NEW_GAME";
    itemNames[4]    = "MENU_ITEM_LEAVE";
};

instance MENU_ITEM_MAIN_TITLE (P_MENUENTRY)
{
    texts[0]        = "Skarbel";
    texts[1]        = "Skarbel";
    itemFlags       = ENTRY_CENTERED;
    posY            = 600;
    height          = 700;
};

instance MENU_ITEM_NEW_GAME (P_MENUENTRY)
{
    texts[0]        = "Neues Spiel";
    texts[1]        = "New game";
    posY            = 1800;
    selectActions[0]        = DO_SET_ACTION;
    selectActionParams[0]   = "NEW_GAME";
};

// A new game from within a game: the running one is replaced.
instance MENU_ITEM_GAME_NEW_GAME (P_MENUENTRY)
{
    texts[0]        = "Neues Spiel";
    texts[1]        = "New game";
    posY            = 3300;
    selectActions[0]        = DO_SET_ACTION;
    selectActionParams[0]   = "NEW_GAME";
};

instance MENU_ITEM_RESUME (P_MENUENTRY)
{
    texts[0]        = "Weiterspielen";
    texts[1]        = "Resume";
    posY            = 1800;
    selectActions[0]        = DO_SET_ACTION;
    selectActionParams[0]   = "RESUME_GAME";
};

instance MENU_ITEM_OPTIONS (P_MENUENTRY)
{
    texts[0]        = "Einstellungen";
    texts[1]        = "Options";
    posY            = 2500;
    selectActions[0]        = DO_SUBMENU;
    selectActionParams[0]   = "MENU_OPTIONS_VIDEO";
};

instance MENU_ITEM_SLIDER_VOLUME (P_MENUENTRY)
{
    itemType        = ENTRY_SLIDER;
    itemFlags       = ENTRY_SELECTABLE;
    posY            = 3300;
    height          = 300;
    optionName      = "ZOPT_SOUND_VOLUME";
    userFloats[0]   = 20.0;
};

instance MENU_ITEM_INPUT_PLAYER (P_MENUENTRY)
{
    itemType        = ENTRY_INPUT;
    texts[0]        = "Wanderer";
    texts[1]        = "Wanderer";
    posY            = 3900;
    optionName      = "ZOPT_PLAYER_NAME";
    selectActions[0]        = DO_START_ENTRY;
    selectActionParams[0]   = "MENU_ITEM_INPUT_PLAYER";
};

instance MENU_ITEM_CHOICEBOX_DIFFICULTY (P_MENUENTRY)
{
    itemType        = ENTRY_CHOICES;
    texts[0]        = "Leicht|Normal|Schwer|";
    texts[1]        = "Easy|Normal|Hard|";
    posY            = 4600;
    optionName      = "ZOPT_DIFFICULTY";
    selectActions[0]        = DO_START_ENTRY;
    selectActionParams[0]   = "MENU_ITEM_CHOICEBOX_DIFFICULTY";
};

instance MENU_ITEM_TOGGLE_SUBTITLES (P_MENUENTRY)
{
    itemType        = ENTRY_TOGGLE;
    backgroundPicture = "SKARBEL_FRAME.TGA";
    userTexts[0]    = "SKARBEL_LOADING.PCX";
    posX            = 3600;
    posY            = 6300;
    width           = 1000;
    height          = 600;
    optionName      = "ZOPT_SUBTITLES";
    selectActions[0]        = DO_START_ENTRY;
    selectActionParams[0]   = "MENU_ITEM_TOGGLE_SUBTITLES";
};

instance MENU_ITEM_LEAVE (P_MENUENTRY)
{
    texts[0]        = "Beenden";
    texts[1]        = "Leave";
    posY            = 7200;
    selectActions[0]        = DO_SET_ACTION;
    selectActionParams[0]   = "LEAVE_GAME";
};
