// ============================================================================
//  BUILTINS_LIB.D - the built-ins suite's library (after the game's classes):
//  the world every case starts in, made by npcsim from these instances: the
//  player T_HERO, the NPCs of true guilds 3, 14, 19 and 20 and a second of
//  guild 14, a loose item and the missions.
// ============================================================================

instance T_NOBODY (C_NPC);                  // never bound

const int T_FLAG_LOOSE      = 4;            // the loose item's flags: stackable
const int T_FLAG_NONE       = 8;            // a flag no item has

prototype T_Npc (C_NPC)
{
    attribute[ATR_HITPOINTS]     = 40;
    attribute[ATR_HITPOINTS_MAX] = 40;
    senses                       = 7;
    sensesRange                  = 2000;
};

instance T_HERO    (T_Npc) { id = 1;  name[0] = "Hero";    guild = 1;  };
instance T_GUILD3  (T_Npc) { id = 3;  name[0] = "Guard";   guild = 3;  };
instance T_GUILD14 (T_Npc) { id = 14; name[0] = "Smith";   guild = 14; };
instance T_GUILD19 (T_Npc) { id = 19; name[0] = "Brute";   guild = 19; };
instance T_GUILD20 (T_Npc) { id = 20; name[0] = "Runt";    guild = 20; };
instance T_GUILD14B(T_Npc) { id = 15; name[0] = "Striker"; guild = 14; };

instance T_ITEM_LOOSE (C_ITEM)
{
    name        = "Pebble";
    flags       = T_FLAG_LOOSE;
    value       = 1;
};

instance T_ITEM_PLAIN (C_ITEM)
{
    name        = "Stick";
    value       = 2;
};

instance T_ITEM_KEPT (C_ITEM)
{
    name         = "Coin";
    mainCategory = ITEM_CAT_KEEP;
    value        = 3;
};

func int  T_MisCondition () { return 1; };
func void T_MisOffer     () { Print ("offered"); };

instance T_MIS_HELD  (C_MISSION) { missionId = 1; condition = T_MisCondition; offer = T_MisOffer; };
instance T_MIS_OTHER (C_MISSION) { missionId = 2; condition = T_MisCondition; offer = T_MisOffer; };
instance T_MIS_NONE  (C_MISSION) { missionId = 3; };  // no record is made of it
