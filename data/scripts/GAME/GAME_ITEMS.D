// ============================================================================
//  GAME_ITEMS.D - the things the debug keys put into the player's hands:
//  weapons, munition, armour, food and a key. The meshes are drawn by
//  tools/datagen into data/meshes.
// ============================================================================

prototype IT_MELEE (C_ITEM)
{
    mainCategory    = ITEM_CAT_MELEE;
    material        = MAT_METAL;
    conditionMax    = 100;
    condition       = 100;
};

instance BroadSword (IT_MELEE)
{
    name            = "Broad sword";
    flags           = ITEM_SWORD;
    value           = 120;
    weight          = 4;
    damage[0]       = 14;
    visual          = "IT_BLADE_SHORT.3DS";
};

instance BastardSword (IT_MELEE)
{
    name            = "Bastard sword";
    flags           = ITEM_LONGSWORD;
    value           = 210;
    weight          = 6;
    damage[0]       = 22;
    requiredAttribute[0] = ATR_STRENGTH;
    requiredValue[0]     = 15;
    visual          = "IT_BLADE_LONG.3DS";
};

instance Deathbringer (IT_MELEE)
{
    name            = "Deathbringer";
    secondName      = "the black edge";
    flags           = ITEM_LONGSWORD;
    value           = 900;
    weight          = 7;
    damage[0]       = 35;
    damage[1]       = 5;
    requiredAttribute[0] = ATR_STRENGTH;
    requiredValue[0]     = 20;
    visual          = "IT_BLADE_LONG.3DS";
};

instance Club (IT_MELEE)
{
    name            = "Club";
    flags           = ITEM_CLUB;
    material        = MAT_WOOD;
    value           = 8;
    weight          = 3;
    damage[0]       = 7;
    visual          = "IT_CLUB.3DS";
};

instance Arrow (C_ITEM)
{
    name            = "Arrow";
    mainCategory    = ITEM_CAT_MUNITION;
    material        = MAT_WOOD;
    value           = 1;
    visual          = "IT_ARROW.3DS";
};

instance LeatherArmor (C_ITEM)
{
    name            = "Leather armour";
    mainCategory    = ITEM_CAT_ARMOR;
    material        = MAT_LEATHER;
    value           = 150;
    weight          = 8;
    protection      = 10;
    wear            = 1;
    visual          = "IT_ARMOUR.3DS";
};

instance Helmet (C_ITEM)
{
    name            = "Helmet";
    mainCategory    = ITEM_CAT_ARMOR;
    material        = MAT_METAL;
    value           = 60;
    weight          = 2;
    protection2     = 4;
    wear            = 2;
    visual          = "IT_HELMET.3DS";
};

instance MageCoif (C_ITEM)
{
    name            = "Mage's coif";
    mainCategory    = ITEM_CAT_ARMOR;
    material        = MAT_LEATHER;
    value           = 80;
    protection2     = 2;
    wear            = 2;
    bonusAttribute[0] = ATR_MANA_MAX;
    bonusValue[0]     = 5;
    visual          = "IT_HELMET.3DS";
};

instance Nugget (C_ITEM)
{
    name            = "Ore nugget";
    mainCategory    = ITEM_CAT_KEEP;
    material        = MAT_STONE;
    value           = 5;
    visual          = "IT_NUGGET.3DS";
};

instance Apple (C_ITEM)
{
    name            = "Apple";
    mainCategory    = ITEM_CAT_FOOD;
    value           = 2;
    foodValue       = 5;
    visual          = "IT_APPLE.3DS";
};

instance Loaf (C_ITEM)
{
    name            = "Loaf of bread";
    mainCategory    = ITEM_CAT_FOOD;
    value           = 4;
    foodValue       = 12;
    visual          = "IT_LOAF.3DS";
};

instance Key (C_ITEM)
{
    name            = "Small key";
    mainCategory    = ITEM_CAT_KEEP;
    material        = MAT_METAL;
    value           = 1;
    visual          = "IT_KEY.3DS";
};
