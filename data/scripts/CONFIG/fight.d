// ============================================================================
//  fight.d - the fight-AI tables: one file per table, in the order the
//  characters' fightTactic numbers them (0 the brawler, 1 the wary).
// ============================================================================

const string FIGHT_AI_FILES[2] =
{
    "CONFIG\FIGHT_BRAWLER.D",
    "CONFIG\FIGHT_WARY.D"
};
