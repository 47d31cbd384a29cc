// ============================================================================
//  GAME_WORLD.D - what stands in the halls: a crate (the other mobs are in
//  GAME_MOBS.D), and the one mission a character can offer.
// ============================================================================

instance MOB_CRATE (C_MOB)
{
    name            = "Crate";
    hitpoints       = 30;
    flags           = MOB_MOVEABLE | MOB_TAKEABLE;
    damage          = 5;
    visual          = "MOB_CRATE.3DS";
    visualDestroyed = "MOB_CRATE_BROKEN.3DS";
    material        = MAT_WOOD;
};

var int MIS_LostKey_Offered;

// Offered while the player has not gone up a level.
func int MIS_LostKey_Condition ()
{
    if (other.level < 2)
    {
        return 1;
    };
    return 0;
};

func void MIS_LostKey_Offer ()
{
    MIS_LostKey_Offered = MIS_LostKey_Offered + 1;
    PrintDebug ("MIS_LostKey offered");
};

instance MIS_LostKey (C_MISSION)
{
    missionId       = 1;
    reward          = 50;
    condition       = MIS_LostKey_Condition;
    offer           = MIS_LostKey_Offer;
};
