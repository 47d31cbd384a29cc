// ============================================================================
//  GAME_ARENA.D - the two fighters of the halls' arena. Each keeps its own
//  spot (the waypoint of its name) all day; once there it watches for
//  anyone who comes near or raises a hand, and challenges them: it draws
//  its fists and goes for them. Put side by side they fight it out until
//  one of them lies dead; the other goes back to its spot. The red one is
//  the stronger brawler, the blue one the warier.
// ============================================================================

// What both fighters share: 60 hit points, sight and hearing over 800, and
// the challenge as their answer to an enemy, a threat and an intruder.
prototype ARENA_FIGHTER (C_NPC)
{
    level                       = 4;
    attribute[ATR_HITPOINTS]    = 60;
    attribute[ATR_HITPOINTS_MAX]= 60;
    senses                      = 3;                // sight and hearing
    sensesRange                 = 800;
    percAssessEnemy             = ZS_ARENA_CHALLENGE;
    percAssessThreat            = ZS_ARENA_CHALLENGE;
    percObserveIntruder         = ZS_ARENA_CHALLENGE;
};

instance ARENA_RED (ARENA_FIGHTER)
{
    id                          = 20;
    name[0]                     = "Red Brawler";
    guild                       = 7;
    attribute[ATR_STRENGTH]     = 12;
    attribute[ATR_DEXTERITY]    = 10;
    fightTactic                 = 0;                // CONFIG\FIGHT_BRAWLER.D
    dailyRoutine                = Rtn_ArenaRed;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "S_ANGRY", 0, 0, 0);
};

instance ARENA_BLUE (ARENA_FIGHTER)
{
    id                          = 21;
    name[0]                     = "Blue Brawler";
    guild                       = 8;
    attribute[ATR_STRENGTH]     = 10;
    attribute[ATR_DEXTERITY]    = 12;
    fightTactic                 = 1;                // CONFIG\FIGHT_WARY.D
    dailyRoutine                = Rtn_ArenaBlue;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "S_ANGRY", 2, 0, 2);
};

// A set binds only what it writes: this one writes every priority 0, and
// the arena's sets start from it.
prototype PERC_ARENA_NONE (C_PERCEPTION)
{
    priority[0]     = 0;
    priority[1]     = 0;
    priority[2]     = 0;
    priority[3]     = 0;
    priority[4]     = 0;
    priority[5]     = 0;
    priority[6]     = 0;
    priority[7]     = 0;
    priority[8]     = 0;
    priority[9]     = 0;
    priority[10]    = 0;
    priority[11]    = 0;
    priority[12]    = 0;
    priority[13]    = 0;
    priority[14]    = 0;
    priority[15]    = 0;
    priority[16]    = 0;
    priority[17]    = 0;
    priority[18]    = 0;
    priority[19]    = 0;
    priority[20]    = 0;
    priority[21]    = 0;
};

// On the way to the spot nothing distracts a fighter.
instance PERC_ZS_ARENA (PERC_ARENA_NONE)
{
};

// At the spot: a threat (a raised hand) before an intruder (someone near).
instance PERC_ARENA_WATCH (PERC_ARENA_NONE)
{
    priority[6]     = 3;
    priority[14]    = 2;
};

// Challenging and fighting: nothing breaks it off.
instance PERC_ZS_ARENA_CHALLENGE (PERC_ARENA_NONE)
{
};

instance PERC_ZS_ATTACK (PERC_ARENA_NONE)
{
};

// The fighter's day: to its spot, then watch.
func void ZS_ARENA ()
{
    AI_SetWalkModeRoutine   (self, 1);
    AI_GotoWP               (self, self.scriptWp);
};

func void ZS_ARENA_LOOP ()
{
    Npc_SetPerception       (self, "ARENA_WATCH");
    AI_Wait                 (self, 1.0);
};

func void ZS_ARENA_END ()
{
};

// The challenge: fists up and at OTHER, who came near or raised a hand.
func void ZS_ARENA_CHALLENGE ()
{
    AI_DrawWeapon           (self);
    AI_Attack               (self, other);
};

func void Rtn_ArenaRed ()
{
    TA                      (self,  8, 20, ZS_ARENA,        "ARENA_RED");
    TA                      (self, 20,  8, ZS_ARENA,        "ARENA_RED");
};

func void Rtn_ArenaBlue ()
{
    TA                      (self,  8, 20, ZS_ARENA,        "ARENA_BLUE");
    TA                      (self, 20,  8, ZS_ARENA,        "ARENA_BLUE");
};
