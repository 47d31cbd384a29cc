// ============================================================================
//  GAME_MOBS.D - the movable things beside the crate: a barrel that breaks
//  and leaves nothing, and a stone no blow destroys.
// ============================================================================

const int MOB_INDESTRUCTIBLE = 512;

instance MOB_BARREL (C_MOB)
{
    name            = "Barrel";
    hitpoints       = 20;
    flags           = MOB_MOVEABLE;
    damage          = 8;
    visual          = "MOB_BARREL.3DS";
    material        = MAT_WOOD;
};

instance MOB_STONE (C_MOB)
{
    name            = "Stone";
    hitpoints       = 0;
    flags           = MOB_INDESTRUCTIBLE;
    damage          = 20;
    visual          = "MOB_STONE.3DS";
    material        = MAT_STONE;
};
