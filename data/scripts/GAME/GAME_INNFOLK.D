// ============================================================================
//  GAME_INNFOLK.D - the innkeeper Wirt and the smith, and what they have to
//  say. Their lines are the units of the cutscene library that the infos'
//  numbers name (I<nr>_<npc>_<line>), or phrases of their voices.
// ============================================================================

const int GIL_INNFOLK = 13;

// ---- what they do when spoken to ------------------------------------------

// Once Wirt has said his piece he asks for help with the lost key; the
// answer is his to speak.
func void WIRT_KEY_YES ()
{
    AI_OutputSVM    (self, "WIRT_KEY_YES");
};

func void WIRT_KEY_NO ()
{
    AI_OutputSVM    (self, "$No");
};

func void WIRT_TALKFIRST ()
{
    Mis_OfferMission (MIS_LostKey);
    AI_OutputSVM    (self, "WIRT_KEY_ASK");
    AI_Ask          (self, "Hilfst du Wirt?", WIRT_KEY_YES, WIRT_KEY_NO);
};

func void WIRT_TALKREPEAT ()
{
    AI_OutputSVM    (self, "$Bye");
};

// What Wirt heard he tells before anything else.
func void WIRT_TELLNEWS (var int news)
{
    if (news == NEWS_HELPED)
    {
        AI_OutputSVM (self, "WIRT_NEWS_HELPED");
    };
};

// The smith remembers that the player lent a hand at the anvil: a deed
// done to himself, which the whole hall hears of a minute later.
func void SCHMIED_TALKFIRST ()
{
    Npc_MemoryEntry (self, 0, other, NEWS_HELPED, self);
    AI_OutputSVM    (self, "SCHMIED_THANKS");
};

func void SCHMIED_TALKREPEAT ()
{
    AI_OutputSVM    (self, "$Bye");
};

instance WIRT (C_NPC)
{
    id                          = 301;
    name[0]                     = "Wirt";
    guild                       = GIL_INNFOLK;
    level                       = 3;
    voice                       = 1;
    mission[0]                  = MIS_LostKey;                 // what he offers
    attribute[ATR_HITPOINTS]    = 40;
    attribute[ATR_HITPOINTS_MAX]= 40;
    attribute[ATR_STRENGTH]     = 10;
    attribute[ATR_DEXTERITY]    = 8;
    senses                      = 7;
    sensesRange                 = 1200;
    talkFirst                   = WIRT_TALKFIRST;
    talkRepeat                  = WIRT_TALKREPEAT;
    tellNews                    = WIRT_TELLNEWS;
    Npc_SetPerception           (self, "DEFAULT");      // no routine: open to talk from the start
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
    talkFirst                   = SCHMIED_TALKFIRST;
    talkRepeat                  = SCHMIED_TALKREPEAT;
    Npc_SetPerception           (self, "DEFAULT");
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "FIGURE_HEAD.MMS", "S_NEUTRAL", 2, 0, 2);
};

// ---- what they say ---------------------------------------------------------

func int INFO_ALWAYS ()
{
    return 1;
};

// The later an info stands here, the sooner it is told.

// About the smith; the hero asks in his own words.
instance INFO_WIRT_SMITH (C_INFO)
{
    npc             = 301;
    nr              = 2;
    condition       = INFO_ALWAYS;
    playerText[1]   = "hero";
};

// The welcome: said first to every newcomer.
instance INFO_WIRT_WELCOME (C_INFO)
{
    npc             = 301;
    nr              = 1;
    condition       = INFO_ALWAYS;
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
