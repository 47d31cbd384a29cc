// ============================================================================
//  GAME_SPELLS.D - the spells' data: the attribute a step costs, how long a
//  step takes and how steps make levels. A spell's look is the effect named
//  SPELLFX_ + its name in the effect scripts.
// ============================================================================

const int SPELL_CAT_SELF    = 0;            // on the caster
const int SPELL_CAT_AIMED   = 2;            // at a target

// Paid with mana, gathering in the hand. On the wheel each spell shows its
// own sign (visualName: textures/decals/SPELL_<name>.TGA).
prototype P_MANASPELL (C_SPELL)
{
    visualNameB     = "PFX_SPELLGATHER.PFX";
    investAttribute = ATR_MANA;
    stepsPerLevel   = 1;
    spellCategory   = SPELL_CAT_SELF;
};

// A glow over the caster: one step and it shines.
instance Spell_Light (P_MANASPELL)
{
    visualName      = "SPELL_LIGHT.TGA";
    stepTime        = 500;
    levels          = 1;
};

// A ball of embers thrown at the target, hotter with each level.
instance Spell_Fireball (P_MANASPELL)
{
    visualName      = "SPELL_FIREBALL.TGA";
    stepTime        = 500;
    stepsPerLevel   = 2;
    levels          = 3;
    damagePerLevel  = 10;
    spellCategory   = SPELL_CAT_AIMED;
};

// Healing has no levels: every step paid heals.
instance Spell_Heal (P_MANASPELL)
{
    visualName      = "SPELL_HEAL.TGA";
    stepTime        = 1000;
    levels          = 0;
};

// The bolt that chains from figure to figure: a level each step.
instance Spell_Lightning (P_MANASPELL)
{
    visualName      = "SPELL_LIGHTNING.TGA";
    stepTime        = 500;
    levels          = 6;
    damagePerLevel  = 8;
    spellCategory   = SPELL_CAT_AIMED;
};

// Paid with will: the psi spells and the body's change.
prototype P_WILLSPELL (C_SPELL)
{
    visualNameB     = "PFX_SPELLGATHER.PFX";
    investAttribute = ATR_WILL;
    stepsPerLevel   = 1;
    spellCategory   = SPELL_CAT_AIMED;
};

// The body becomes a creature: a crawler, a snapping beast, a shadow.
instance Spell_Transform (P_MANASPELL)
{
    visualName      = "SPELL_TRANSFORM.TGA";
    stepTime        = 700;
    levels          = 3;
};

// The ground shakes about the caster.
instance Spell_Earthquake (P_MANASPELL)
{
    visualName      = "SPELL_EARTHQUAKE.TGA";
    stepTime        = 500;
    levels          = 2;
    damagePerLevel  = 5;
};

// The target stiffens to stone.
instance Spell_Petrify (P_MANASPELL)
{
    visualName      = "SPELL_PETRIFY.TGA";
    stepTime        = 600;
    levels          = 1;
    spellCategory   = SPELL_CAT_AIMED;
};

instance Spell_Unused1 (P_MANASPELL)
{
    visualName      = "SPELL_UNUSED1.TGA";
    stepTime        = 500;
    levels          = 1;
};

// The caster fades from sight.
instance Spell_Invisible (P_MANASPELL)
{
    visualName      = "SPELL_INVISIBLE.TGA";
    stepTime        = 500;
    levels          = 1;
};

// One level: a way node not far; three levels: the place the caster marked.
instance Spell_Teleportation (P_MANASPELL)
{
    visualName      = "SPELL_TELEPORTATION.TGA";
    stepTime        = 600;
    levels          = 3;
};

// A servant called from below.
instance Spell_Daemon (P_MANASPELL)
{
    visualName      = "SPELL_DAEMON.TGA";
    stepTime        = 800;
    levels          = 1;
};

// Time stands still about the caster.
instance Spell_StopTime (P_MANASPELL)
{
    visualName      = "SPELL_STOPTIME.TGA";
    stepTime        = 800;
    levels          = 1;
};

// The target forgets what it saw.
instance Spell_Forget (P_WILLSPELL)
{
    visualName      = "SPELL_FORGET.TGA";
    stepTime        = 600;
    levels          = 1;
};

// A blast of air that throws the one it hits.
instance Spell_WindFist (P_WILLSPELL)
{
    visualName      = "SPELL_WINDFIST.TGA";
    stepTime        = 400;
    stepsPerLevel   = 2;
    levels          = 2;
    damagePerLevel  = 4;
};

// Things move without a hand.
instance Spell_Telekinesis (P_WILLSPELL)
{
    visualName      = "SPELL_TELEKINESIS.TGA";
    stepTime        = 500;
    levels          = 1;
};

// The target's will runs out a point a step; then the caster steers it.
instance Spell_HumanControl (P_WILLSPELL)
{
    visualName      = "SPELL_HUMANCONTROL.TGA";
    stepTime        = 500;
    levels          = 0;
};

instance Spell_Unused2 (P_WILLSPELL)
{
    visualName      = "SPELL_UNUSED2.TGA";
    stepTime        = 500;
    levels          = 1;
};

// The target loses its mind for a while.
instance Spell_Insane (P_WILLSPELL)
{
    visualName      = "SPELL_INSANE.TGA";
    stepTime        = 600;
    levels          = 1;
};

// A storm of the mind about the caster.
instance Spell_Telestorm (P_WILLSPELL)
{
    visualName      = "SPELL_TELESTORM.TGA";
    stepTime        = 700;
    levels          = 2;
    damagePerLevel  = 6;
};
