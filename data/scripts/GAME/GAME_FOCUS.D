// ============================================================================
//  GAME_FOCUS.D - the player's focus modes: per kind (characters, items,
//  mobs) the distances and angles within which an object can be focused and
//  the kind's priority (below 0: never focused). The engine binds the five
//  instances by name when the first player is made and squares the ranges.
//  The member list is the engine's record: change neither order nor types.
// ============================================================================

class C_FOCUSMODE                           // 76 bytes
{
    var float   npc_far;                    // a second, farther reach for characters
    var float   npc_min;
    var float   npc_max;
    var float   npc_azimuth;                // degrees either side
    var float   npc_elev_low;               // degrees
    var float   npc_elev_high;
    var int     npc_prio;
    var float   item_min;
    var float   item_max;
    var float   item_azimuth;
    var float   item_elev_low;
    var float   item_elev_high;
    var int     item_prio;
    var float   mob_min;
    var float   mob_max;
    var float   mob_azimuth;
    var float   mob_elev_low;
    var float   mob_elev_high;
    var int     mob_prio;
};

// Walking about with empty hands: talk to people, pick things up, use mobs.
instance FOCUS_NORMAL (C_FOCUSMODE)
{
    npc_far = 1200.0;   npc_max = 400.0;    npc_azimuth = 40.0;
    npc_elev_low = -60.0;   npc_elev_high = 60.0;   npc_prio = 2;
    item_max = 250.0;   item_azimuth = 30.0;
    item_elev_low = -80.0;  item_elev_high = 30.0;  item_prio = 1;
    mob_max = 300.0;    mob_azimuth = 30.0;
    mob_elev_low = -60.0;   mob_elev_high = 45.0;   mob_prio = 0;
};

// A melee weapon or fists drawn: only opponents within reach.
instance FOCUS_MELEE (C_FOCUSMODE)
{
    npc_max = 450.0;    npc_azimuth = 60.0;
    npc_elev_low = -45.0;   npc_elev_high = 45.0;   npc_prio = 1;
    item_prio = -1;
    mob_prio = -1;
};

// A bow drawn: opponents far ahead.
instance FOCUS_RANGED (C_FOCUSMODE)
{
    npc_max = 3000.0;   npc_azimuth = 20.0;
    npc_elev_low = -45.0;   npc_elev_high = 45.0;   npc_prio = 1;
    item_prio = -1;
    mob_prio = -1;
};

// Throwing an item: whom it may hit.
instance FOCUS_THROW_ITEM (C_FOCUSMODE)
{
    npc_max = 1500.0;   npc_azimuth = 25.0;
    npc_elev_low = -45.0;   npc_elev_high = 45.0;   npc_prio = 1;
    item_max = 1500.0;  item_prio = -1;
    mob_prio = -1;
};

// Throwing a mob (a crate): the same, a shorter throw.
instance FOCUS_THROW_MOB (C_FOCUSMODE)
{
    npc_max = 800.0;    npc_azimuth = 25.0;
    npc_elev_low = -45.0;   npc_elev_high = 45.0;   npc_prio = 1;
    item_prio = -1;
    mob_max = 800.0;    mob_prio = -1;
};
