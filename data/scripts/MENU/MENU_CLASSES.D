// ============================================================================
//  MENU_CLASSES.D - the two classes the engine binds menus and menu items
//  to, their constants and prototypes. The member lists are the engine's
//  blocks: change neither order nor types.
// ============================================================================

class C_MENUSCREEN
{
    var string  backgroundPicture;
    var string  backgroundWorld;
    var int     windowX;
    var int     windowY;
    var int     windowWidth;
    var int     windowHeight;
    var float   openScale;
    var int     windowAlpha;
    var string  musicThemeName;
    var int     timerInterval;
    var string  itemNames[20];
    var int     menuFlags;
    var int     initialItem;
};

class C_MENUENTRY
{
    var string  fontName;
    var string  texts[10];
    var string  backgroundPicture;
    var string  alphaFunctionName;
    var int     alpha;
    var int     itemType;
    var int     selectActions[5];
    var string  selectActionParams[5];
    var string  optionName;
    var func    eventFunctions[9];
    var int     scriptTag;
    var int     startX;
    var int     startY;
    var int     posX;
    var int     posY;
    var int     textX;
    var int     textY;
    var int     effectAnchorX;
    var int     effectAnchorY;
    var int     width;
    var int     height;
    var int     scriptGroup;
    var int     itemFlags;
    var float   userFloats[2];
    var string  userTexts[2];
};

// Item kinds.
const int ENTRY_TEXT        = 1;
const int ENTRY_SLIDER      = 2;
const int ENTRY_INPUT       = 3;
const int ENTRY_CHOICES     = 5;
const int ENTRY_TOGGLE      = 6;

// Item flags.
const int ENTRY_KEYED       = 1;
const int ENTRY_SELECTABLE  = 4;
const int ENTRY_MOVES_IN    = 8;
const int ENTRY_CENTERED    = 16;
const int ENTRY_DISABLED    = 64;

// Select actions.
const int DO_BACK           = 1;
const int DO_SUBMENU        = 2;
const int DO_START_ENTRY    = 3;
const int DO_SET_ACTION     = 4;
const int DO_CONSOLE        = 5;
const int DO_SOUND          = 6;

// Events.
const int ON_CHANGED        = 2;
const int ON_INSERT         = 6;

prototype P_MENUSCREEN (C_MENUSCREEN)
{
    backgroundPicture   = "SKARBEL_BACKDROP.TGA";
    windowX             = 0;
    windowY             = 0;
    windowWidth         = 8191;
    windowHeight        = 8191;
    openScale           = 0.5;
    windowAlpha         = 255;
    initialItem         = 1;
};

prototype P_MENUENTRY (C_MENUENTRY)
{
    fontName            = "FONT_1.FON";
    alphaFunctionName   = "BLEND";
    alpha               = 254;
    itemType            = ENTRY_TEXT;
    itemFlags           = ENTRY_SELECTABLE | ENTRY_CENTERED;
    posX                = 2000;
    width               = 4191;
    height              = 500;
};
