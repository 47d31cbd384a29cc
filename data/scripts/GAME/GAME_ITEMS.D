// ============================================================================
//  GAME_ITEMS.D - the game's things: the twelve the debug keys put into the
//  player's hands (weapons, munition, armour, food and a key), then the rest
//  of the armoury, light, tools, a potion, a ring and a trophy. The meshes
//  are drawn by tools/datagen into data/meshes. Use functions count their
//  uses into the ITEM_USED_ variables.
// ============================================================================

// Main categories and weapon kinds beyond the engine's list.
const int ITEM_CAT_PLACEABLE = 16;
const int ITEM_CAT_RING     = 128;
const int ITEM_CAT_TROPHY   = 256;
const int ITEM_CAT_LIGHT    = 512;
const int ITEM_DAGGER       = 8192;         // fight mode 2
const int ITEM_ONEHANDED    = 16384;        // fight mode 3: swords and clubs
const int ITEM_MACE         = 32768;        // fight mode 3
const int ITEM_GREATAXE     = 131072;       // fight mode 5
const int ITEM_SHIELD       = 262144;
const int ITEM_CROSSBOW     = 1048576;      // fight mode 7
const int ITEM_KEEP_ON_USE  = 134217728;
const int ITEM_TORCH        = 268435456;
const int ITEM_SHOW_SECOND_NAME = 4194304;
const int MAT_GLAS          = 5;
const int MAT_CLAY          = 4;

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
    flags           = ITEM_ONEHANDED;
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

// ---- The rest of the armoury ---------------------------------------------------------------------------
instance Dagger (IT_MELEE)
{
    name            = "Dagger";
    flags           = ITEM_DAGGER;
    value           = 30;
    weight          = 1;
    damage[0]       = 6;
    visual          = "IT_DAGGER.3DS";
};

instance ShortSword (IT_MELEE)
{
    name            = "Short sword";
    flags           = ITEM_ONEHANDED;
    value           = 90;
    weight          = 3;
    damage[0]       = 11;
    visual          = "IT_SHORTSWORD.3DS";
};

instance Mace (IT_MELEE)
{
    name            = "Mace";
    flags           = ITEM_MACE;
    value           = 140;
    weight          = 5;
    damage[0]       = 15;
    damage[1]       = 2;
    requiredAttribute[0] = ATR_STRENGTH;
    requiredValue[0]     = 12;
    visual          = "IT_LONGSWORD.3DS";
};

instance GreatSword (IT_MELEE)
{
    name            = "Great sword";
    flags           = ITEM_LONGSWORD;
    value           = 400;
    weight          = 9;
    damage[0]       = 30;
    requiredAttribute[0] = ATR_STRENGTH;
    requiredValue[0]     = 25;
    visual          = "IT_GREATSWORD.3DS";
};

instance GreatAxe (IT_MELEE)
{
    name            = "Great axe";
    flags           = ITEM_GREATAXE;
    material        = MAT_WOOD;
    value           = 380;
    weight          = 10;
    damage[0]       = 28;
    damage[3]       = 4;
    requiredAttribute[0] = ATR_STRENGTH;
    requiredValue[0]     = 28;
    visual          = "IT_AXE.3DS";
};

instance RoundShield (IT_MELEE)
{
    name            = "Round shield";
    flags           = ITEM_SHIELD;
    material        = MAT_WOOD;
    value           = 70;
    weight          = 5;
    protection      = 4;
    visual          = "IT_SHIELD.3DS";
};

instance HuntingBow (C_ITEM)
{
    name            = "Hunting bow";
    mainCategory    = ITEM_CAT_RANGED;
    flags           = ITEM_BOW;
    material        = MAT_WOOD;
    value           = 160;
    weight          = 2;
    damage[0]       = 12;
    requiredAttribute[0] = ATR_DEXTERITY;
    requiredValue[0]     = 14;
    bonusAttribute[0]    = ATR_DEXTERITY;
    bonusValue[0]        = 2;
    visual          = "IT_BOW.3DS";
};

instance Crossbow (C_ITEM)
{
    name            = "Crossbow";
    mainCategory    = ITEM_CAT_RANGED;
    flags           = ITEM_CROSSBOW;
    material        = MAT_WOOD;
    value           = 300;
    weight          = 6;
    damage[0]       = 24;
    requiredAttribute[0] = ATR_STRENGTH;
    requiredValue[0]     = 18;
    requiredAttribute[1] = ATR_DEXTERITY;
    requiredValue[1]     = 10;
    visual          = "IT_CROSSBOW.3DS";
};

instance Bolt (C_ITEM)
{
    name            = "Bolt";
    mainCategory    = ITEM_CAT_MUNITION;
    material        = MAT_WOOD;
    value           = 2;
    visual          = "IT_BOLT.3DS";
};

// ---- Drink, light and tools ------------------------------------------------------------------------------
var int ITEM_USED_POTION;
var int ITEM_USED_TORCH;
var int ITEM_USED_CANDLE;
var int ITEM_USED_LOCKPICK;
var int ITEM_USED_APPLE;

func void Use_Potion ()   { ITEM_USED_POTION = ITEM_USED_POTION + 1; };
func void Use_Torch ()    { ITEM_USED_TORCH = ITEM_USED_TORCH + 1; };
func void Use_Candle ()   { ITEM_USED_CANDLE = ITEM_USED_CANDLE + 1; };
func void Use_Lockpick () { ITEM_USED_LOCKPICK = ITEM_USED_LOCKPICK + 1; };
func void Use_GreenApple () { ITEM_USED_APPLE = ITEM_USED_APPLE + 1; };

instance GreenApple (C_ITEM)
{
    name            = "Green apple";
    mainCategory    = ITEM_CAT_FOOD;
    value           = 3;
    foodValue       = 7;
    useFunction     = Use_GreenApple;
    visual          = "IT_APPLE.3DS";
};

instance HealingPotion (C_ITEM)
{
    name            = "Healing draught";
    mainCategory    = ITEM_CAT_FOOD;
    flags           = ITEM_KEEP_ON_USE;
    material        = MAT_GLAS;
    value           = 50;
    bonusAttribute[0] = ATR_HITPOINTS;
    bonusValue[0]     = 25;
    useFunction     = Use_Potion;
    visual          = "IT_POTION.3DS";
};

instance Torch (C_ITEM)
{
    name            = "Torch";
    mainCategory    = ITEM_CAT_LIGHT;
    flags           = ITEM_TORCH;
    material        = MAT_WOOD;
    value           = 2;
    burnTime        = 120;
    useFunction     = Use_Torch;
    visual          = "IT_TORCH.3DS";
};

instance TorchBurned (C_ITEM)
{
    name            = "Burnt-out torch";
    mainCategory    = ITEM_CAT_LIGHT;
    material        = MAT_WOOD;
    visual          = "IT_TORCHBURNED.3DS";
};

instance Lockpick (C_ITEM)
{
    name            = "Lockpick";
    mainCategory    = ITEM_CAT_KEEP;
    material        = MAT_METAL;
    value           = 10;
    useFunction     = Use_Lockpick;
    visual          = "IT_LOCKPICK.3DS";
};

instance Candle (C_ITEM)
{
    name            = "Candle";
    mainCategory    = ITEM_CAT_PLACEABLE;
    material        = MAT_CLAY;
    value           = 1;
    useFunction     = Use_Candle;
    visual          = "IT_CANDLE.3DS";
};

// ---- A ring and a trophy -----------------------------------------------------------------------------------
func void Magic_RingOfAsh ()
{
    item.bonusAttribute[0] = ATR_MANA_MAX;
    item.bonusValue[0] = 15;
    item.protection = item.protection + 3;
};

instance RingOfAsh (C_ITEM)
{
    name            = "Ring";
    secondName      = "Ring of ash";
    mainCategory    = ITEM_CAT_RING;
    flags           = ITEM_SHOW_SECOND_NAME;
    material        = MAT_METAL;
    value           = 120;
    magicFunction   = Magic_RingOfAsh;
    visual          = "IT_RING.3DS";
};

instance ZombieHead (C_ITEM)
{
    name            = "Zombie's head";
    mainCategory    = ITEM_CAT_TROPHY;
    material        = MAT_LEATHER;
    value           = 15;
    visual          = "IT_ZOMBIEHEAD.3DS";
};
