// ============================================================================
//  BANDITS.D - two bandits of the camp outside the town
// ============================================================================

instance BDT_1 (P_NPC)
{
    id                       = 1;
    name                     = "Bandit";
    attribute[ATR_STRENGTH]  = 20;
    daily_routine            = Rtn_Bandit;
};

instance BDT_2 (P_NPC)
{
    id                       = 2;
    name                     = "Bandit leader";
    attribute[ATR_STRENGTH]  = 35;
    attribute[ATR_DEXTERITY] = 15;
    speed                    = 1.25;
};
