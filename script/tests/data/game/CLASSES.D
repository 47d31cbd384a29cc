// ============================================================================
//  CLASSES.D - the classes the engine binds its objects to, and their
//  prototypes
// ============================================================================

class C_NPC
{
    var int      id;
    var string   name;
    var int      attribute[4];
    var float    speed;
    var func     daily_routine;
};

const int ATR_HITPOINTS      = 0;
const int ATR_HITPOINTS_MAX  = 1;
const int ATR_STRENGTH       = 2;
const int ATR_DEXTERITY      = 3;

prototype P_NPC (C_NPC)
{
    attribute[ATR_HITPOINTS_MAX] = 40;
    attribute[ATR_HITPOINTS]     = 40;
    speed                        = 1.0;
};

instance self (C_NPC);
instance other (C_NPC);
