// ============================================================================
//  TOWN.D - the people of the town
// ============================================================================

const string TOWN_NAME = "Riverside
on the bay";

instance VLK_1 (P_NPC)
{
    id   = 10;
    name = "Smith";
};
