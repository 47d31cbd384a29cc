// ============================================================================
//  GAME_CLASSES.D - the classes the engine binds characters, items, mobs and
//  missions to, and the instances through which it hands objects to the
//  scripts. The member lists are the engine's blocks: change neither order
//  nor types (an int or func is 4 bytes, a string 16).
// ============================================================================

class C_NPC                                 // 664 bytes
{
    var int     id;
    var string  name[5];
    var string  slot;
    var int     memoryFlag;
    var int     attribute[18];
    var int     guild;
    var int     level;
    var int     exp;
    var int     npcType;
    var int     mission[15];
    var int     talents;
    var int     fightTalents;
    var int     fightTactic;
    var int     aivar[20];
    var int     fightMode;
    var int     voice;
    var int     voicePitch;
    var func    dailyRoutine;
    var func    percReactToDamage;
    var func    percAssessEnemy;
    var func    percWitnessMurder;
    var func    percAssessThreat;
    var func    percRemoveWeapon;
    var func    percWitnessAttack;
    var func    percCatchThief;
    var func    percWitnessTheft;
    var func    percObserveIntruder;
    var func    percTalk;
    var func    talkFirst;
    var func    talkRepeat;
    var func    percAssessItem;
    var func    percAssessMob;
    var int     spare0[2];
    var func    tellNews;
    var int     spare1[3];
    var int     senses;
    var int     sensesRange;
    var int     scriptVars[50];
    var string  scriptWp;
};

class C_ITEM                                // 248 bytes
{
    var int     itemId;
    var string  name;
    var string  secondName;
    var int     condition;
    var int     conditionMax;
    var int     mainCategory;
    var int     flags;
    var int     weight;
    var int     value;
    var int     damage[4];
    var int     qualityA;
    var int     qualityB;
    var int     spare0[3];
    var int     protection;
    var int     wear;
    var int     protection2;
    var int     burnTime;
    var int     spare1;
    var int     foodValue;
    var int     requiredAttribute[3];
    var int     requiredValue[3];
    var int     bonusAttribute[3];
    var int     bonusValue[3];
    var func    magicFunction;
    var func    equipFunction;
    var func    useFunction;
    var int     owner;
    var int     ownerGuild;
    var int     wearerGuild;
    var string  visual;
    var string  altVisual;
    var int     spareInt;
    var string  slotName;
    var int     material;
};

class C_MOB                                 // 108 bytes
{
    var int     mobId;
    var string  name;
    var int     hitpoints;
    var int     oldHitpoints;
    var int     flags;
    var int     damage;
    var int     spare[7];
    var int     owner;
    var int     ownerGuild;
    var string  visual;
    var string  visualDestroyed;
    var int     material;
};

class C_MISSION                             // 52 bytes
{
    var int     missionId;
    var int     giver;
    var int     state;
    var int     reward;
    var int     rank;
    var func    condition;                  // word 5
    var int     repeatable;
    var func    offer;                      // word 7
    var int     spare[5];
};

class C_SPELL                               // 56 bytes
{
    var string  visualName;                 // in the book or the hand
    var string  visualNameB;
    var int     investAttribute;            // the caster's attribute paid per step (0 to 17)
    var int     stepTime;                   // ms per step
    var int     stepsPerLevel;
    var int     levels;                     // 0: no levels
    var int     damagePerLevel;
    var int     spellCategory;              // 2: aimed at a target
};

// The objects the engine hands to the scripts.
instance SELF   (C_NPC);
instance OTHER  (C_NPC);
instance VICTIM (C_NPC);
instance ITEM   (C_ITEM);

// Attribute indices the engine gives meaning to.
const int ATR_HITPOINTS     = 0;
const int ATR_HITPOINTS_MAX = 1;
const int ATR_MANA          = 2;
const int ATR_MANA_MAX      = 3;
const int ATR_WILL          = 4;
const int ATR_WILL_MAX      = 5;
const int ATR_STRENGTH      = 6;
const int ATR_DEXTERITY     = 7;

// Main item categories.
const int ITEM_CAT_MELEE    = 1;
const int ITEM_CAT_RANGED   = 2;
const int ITEM_CAT_MUNITION = 4;
const int ITEM_CAT_ARMOR    = 8;
const int ITEM_CAT_FOOD     = 32;
const int ITEM_CAT_KEEP     = 64;

// Item flags: the weapon kinds.
const int ITEM_SWORD        = 8192;         // fight mode 2
const int ITEM_LONGSWORD    = 65536;        // fight mode 4
const int ITEM_CLUB         = 16384;        // fight mode 3
const int ITEM_BOW          = 524288;       // fight mode 6

// Sound materials.
const int MAT_WOOD          = 0;
const int MAT_STONE         = 1;
const int MAT_METAL         = 2;
const int MAT_LEATHER       = 3;

// Mob flags.
const int MOB_MOVEABLE      = 1;
const int MOB_TAKEABLE      = 2;

// The spell ids of the engine.
const int SPL_LIGHT         = 0;
const int SPL_FIREBALL      = 1;
const int SPL_TRANSFORM     = 2;
const int SPL_EARTHQUAKE    = 3;
const int SPL_PETRIFY       = 4;
const int SPL_HEAL          = 5;
const int SPL_LIGHTNING     = 6;
const int SPL_UNUSED1       = 7;
const int SPL_INVISIBLE     = 8;
const int SPL_TELEPORTATION = 9;
const int SPL_DAEMON        = 10;
const int SPL_STOPTIME      = 11;
const int SPL_FORGET        = 12;
const int SPL_WINDFIST      = 13;
const int SPL_TELEKINESIS   = 14;
const int SPL_HUMANCONTROL  = 15;
const int SPL_UNUSED2       = 16;
const int SPL_INSANE        = 17;
const int SPL_TELESTORM     = 18;
