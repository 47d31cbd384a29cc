// ============================================================================
//  GAME_AI.D - what the characters do when nobody tells them: the
//  perception sets the engine binds for each state ("PERC_" + the state's
//  name, else PERC_DEFAULT), the states the daily routines run and the
//  routines themselves.
//
//  A perception set is the engine's block of 22 ints (88 bytes): one
//  priority per perception type; 0 or below switches that perception off,
//  and a running reaction is interrupted only by a higher priority.
// ============================================================================

class C_PERCEPTION                          // 88 bytes
{
    var int     priority[22];
};

// Everything a character notices when its state names no set of its own.
instance PERC_DEFAULT (C_PERCEPTION)
{
    priority[0]     = 1;
    priority[1]     = 2;
    priority[2]     = 5;
    priority[3]     = 4;
    priority[4]     = 3;
    priority[5]     = 3;
    priority[6]     = 2;
    priority[7]     = 2;
    priority[8]     = 1;
    priority[9]     = 1;
    priority[10]    = 1;
    priority[15]    = 3;                    // called from afar
    priority[16]    = 3;                    // spoken to
};

// On watch: a threat or an attack outranks everything else.
instance PERC_ZS_KEEPWATCH (C_PERCEPTION)
{
    priority[0]     = 2;
    priority[1]     = 3;
    priority[2]     = 6;
    priority[3]     = 5;
    priority[4]     = 4;
    priority[5]     = 4;
    priority[6]     = 3;
    priority[7]     = 3;
    priority[8]     = 2;
};

// Strolling at night: half asleep, it notices only damage and an enemy.
instance PERC_ZS_STROLL (C_PERCEPTION)
{
    priority[2]     = 5;
    priority[3]     = 4;
};

// Keeping watch: walk to the post, then look about now and then.
var int KEEPWATCH_ROUNDS;

func void ZS_KEEPWATCH ()
{
    AI_SetWalkModeRoutine   (self, 1);
    AI_GotoWP               (self, self.scriptWp);
};

func void ZS_KEEPWATCH_LOOP ()
{
    KEEPWATCH_ROUNDS = KEEPWATCH_ROUNDS + 1;
    AI_Wait                 (self, 2.0);
};

func void ZS_KEEPWATCH_END ()
{
    KEEPWATCH_ROUNDS = 0;
};

// Strolling: a slow walk to the place of the night, then long waits there.
func void ZS_STROLL ()
{
    AI_SetWalkModeRoutine   (self, 1);
    AI_GotoWP               (self, self.scriptWp);
};

func void ZS_STROLL_LOOP ()
{
    AI_Wait                 (self, 5.0);
};

func void ZS_STROLL_END ()
{
};

// The warden keeps the gate by day and walks the halls by night.
func void Rtn_HallWarden ()
{
    TA                      (self,  8, 20, ZS_KEEPWATCH,    "OC1");
    TA                      (self, 20,  8, ZS_STROLL,       "OC2");
};

// Forgotten: the one the spell struck stands dazed for a while.
func void ZS_BRAINWASHED ()
{
};

func void ZS_BRAINWASHED_LOOP ()
{
    AI_Wait                 (self, 1.0);
};

func void ZS_BRAINWASHED_END ()
{
};
