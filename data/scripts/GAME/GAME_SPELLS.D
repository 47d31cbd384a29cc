// ============================================================================
//  GAME_SPELLS.D - the spells' data: the attribute a step costs, how long a
//  step takes and how steps make levels. A spell's look is the effect named
//  SPELLFX_ + its name in the effect scripts.
// ============================================================================

const int SPELL_CAT_SELF    = 0;            // on the caster
const int SPELL_CAT_AIMED   = 2;            // at a target

// Paid with mana, glowing in the hand.
prototype P_MANASPELL (C_SPELL)
{
    visualName      = "PFX_SPELLGLOW.PFX";
    visualNameB     = "PFX_SPELLGATHER.PFX";
    investAttribute = ATR_MANA;
    stepsPerLevel   = 1;
    spellCategory   = SPELL_CAT_SELF;
};

// A glow over the caster: one step and it shines.
instance Spell_Light (P_MANASPELL)
{
    stepTime        = 500;
    levels          = 1;
};

// A ball of embers thrown at the target, hotter with each level.
instance Spell_Fireball (P_MANASPELL)
{
    stepTime        = 400;
    stepsPerLevel   = 2;
    levels          = 3;
    damagePerLevel  = 20;
    spellCategory   = SPELL_CAT_AIMED;
};

// Healing has no levels: every step paid heals.
instance Spell_Heal (P_MANASPELL)
{
    stepTime        = 1000;
    levels          = 0;
};

// The bolt that chains from figure to figure: a level each step.
instance Spell_Lightning (P_MANASPELL)
{
    stepTime        = 500;
    levels          = 6;
    damagePerLevel  = 8;
    spellCategory   = SPELL_CAT_AIMED;
};
