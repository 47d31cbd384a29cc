// ============================================================================
//  VISUALFX.D - the effects: one of each kind of path, ease, loop and
//  collision reaction, children, invest effects and the visual kinds.
// ============================================================================

instance FX_EMBER_GLOW (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
};

instance FX_EMBER_BOLT (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    emTrjEaseFunc_S     = "LINEAR";
    emTrjEaseVel        = 500.0;
    emTrjLoopMode_S     = "NONE";
    emActionCollDyn_S   = "COLLIDE CREATE";
    emFXCollDyn_S       = "FX_EMBER_SPARKS";
    emCheckCollision    = 1;
    emFXCreate_S        = "FX_EMBER_TRAIL";
};

instance FX_EMBER_TRAIL (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emFXTriggerDelay    = 0.2;
};

instance FX_EMBER_LINE (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET LINE";
};

instance FX_EMBER_ARC (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET SPLINE";
    emTrjEaseFunc_S     = "SINE";
    emTrjEaseVel        = 2.0;
    emTrjLoopMode_S     = "PINGPONG";
};

instance FX_EMBER_WANDER (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET RANDOM";
    emTrjNumKeys        = 4;
    emTrjNumKeysVar     = 2;
    emTrjAngleElevVar   = 15.0;
    emTrjAngleHeadVar   = 20.0;
    emTrjKeyDistVar     = 30.0;
    emTrjEaseFunc_S     = "EXP";
    emTrjLoopMode_S     = "RESTART";
};

instance FX_EMBER_STAY (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    emTrjEaseVel        = 500.0;
    emTrjLoopMode_S     = "NONE";
    emTrjStayAtEnd      = 1;
};

instance FX_EMBER_BOUNCE (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    emTrjEaseVel        = 400.0;
    emActionCollStat_S  = "BOUNCE";
    emActionCollDyn_S   = "BOUNCE";
    emFXCollStatAlign_S = "COLLISIONNORMAL";
    emCheckCollision    = 1;
    emTrjDynUpdateDelay = 100.0;                // the path keeps its bounces
};

instance FX_EMBER_PIERCE (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    emTrjEaseVel        = 600.0;
    emActionCollDyn_S   = "CREATEONCE";
    emFXCollDyn_S       = "FX_EMBER_SPARKS";
    emCheckCollision    = 1;
};

instance FX_EMBER_SPARKS (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
};

instance FX_EMBER_CHARGE (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
    emFXInvestOrigin_S  = "FX_EMBER_SPARKS";
    emFXInvestTarget_S  = "FX_EMBER_GLOW";
    emFXCreate_S        = "FX_EMBER_BOLT";
    emFXCreateDownTrj   = 1;
};

instance FX_EMBER_CHARGE_KEY_INVEST_1 (C_PARTICLEFXEMITKEY) { visSizeScale = 1.5; };
instance FX_EMBER_CHARGE_KEY_INVEST_2 (C_PARTICLEFXEMITKEY) { visSizeScale = 2.0; };
instance FX_EMBER_CHARGE_KEY_CAST (C_PARTICLEFXEMITKEY) { pfx_emitRate = 80.0; };
instance FX_EMBER_CHARGE_KEY_COLLIDE (C_PARTICLEFXEMITKEY) { pfx_emitRate = 1.0; };

instance FX_EMBER_MARK (CFX_BASE)
{
    visName_S           = "FX_EMBER_MARK.TGA";
    visSize_S           = "40 40";
    visAlpha            = 0.5;
    visAlphaBlendFunc_S = "ADD";
    visTexAniFPS        = 10;
    emTrjMode_S         = "FIXED";
};

instance FX_EMBER_STONE (CFX_BASE)
{
    visName_S           = "FX_EMBER_STONE.3DS";
    emTrjMode_S         = "FIXED";
    emRotationVel_S     = "0 90 0";
    lightPresetName     = "FX_EMBER_LIGHT";
    sfxID               = "FX_EMBER_HUM";
};

instance FX_EMBER_PATH (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emKeyMode_S         = "POS";
    emTrjNumKeys        = 2;
    emTrjMode_S         = "TARGET";
};

instance FX_EMBER_PATH_KEY_1 (C_PARTICLEFXEMITKEY) { visSizeScale = 1.0; };
instance FX_EMBER_PATH_KEY_2 (C_PARTICLEFXEMITKEY) { visSizeScale = 2.0; };
instance FX_EMBER_PATH_KEY_COLLIDE (C_PARTICLEFXEMITKEY) { visSizeScale = 3.0; };

instance FX_EMBER_DRIFT (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET RANDOM LINE";
    emTrjNumKeys        = 4;
    emTrjNumKeysVar     = 2;
    emTrjAngleElevVar   = 15.0;
    emTrjAngleHeadVar   = 25.0;
    emTrjKeyDistVar     = 40.0;
    emTrjEaseVel        = 400.0;
    emTrjLoopMode_S     = "RESTART";
    emTrjDynUpdateDelay = 100.0;
};

// ---- the spells' looks ----------------------------------------------------------------------------------
// The game's spells (GAME_SPELLS.D) look like SPELLFX_ + their names.

// A glow that stays where it was cast and lights the place.
instance SPELLFX_LIGHT (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
    lightPresetName     = "FX_EMBER_LIGHT";
};

// Embers gather in the hand while the caster invests and fly at the target
// when cast; sparks where they hit.
instance SPELLFX_FIREBALL (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
    emTrjOriginNode     = "ZS_RIGHTHAND";
    emTrjEaseFunc_S     = "LINEAR";
    emTrjEaseVel        = 600.0;
    emTrjLoopMode_S     = "NONE";
    emActionCollDyn_S   = "COLLIDE CREATE";
    emActionCollStat_S  = "COLLIDE CREATE";
    emFXCollDyn_S       = "FX_EMBER_SPARKS";
    emFXCollStat_S      = "FX_EMBER_SPARKS";
    emCheckCollision    = 0;
    emFXInvestOrigin_S  = "FX_EMBER_GLOW";
};

// Each level of investing burns hotter: the hand's embers by level.
instance SPELLFX_FIREBALL_KEY_INVEST_1 (C_PARTICLEFXEMITKEY) { visName_S = "FX_EMBER_L1.PFX"; visSizeScale = 1.5; };
instance SPELLFX_FIREBALL_KEY_INVEST_2 (C_PARTICLEFXEMITKEY) { visName_S = "FX_EMBER_L2.PFX"; visSizeScale = 2.0; };
instance SPELLFX_FIREBALL_KEY_INVEST_3 (C_PARTICLEFXEMITKEY) { visName_S = "FX_EMBER_L3.PFX"; visSizeScale = 2.5; };
// Held in the hand while invested; cast, it flies at the target and bursts
// on what it meets.
instance SPELLFX_FIREBALL_KEY_CAST (C_PARTICLEFXEMITKEY) { emTrjMode_S = "TARGET"; emCheckCollision = 1; };

// Embers rise about the caster with every step paid.
instance SPELLFX_HEAL (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
    emFXInvestOrigin_S  = "FX_EMBER_SPARKS";
};

// The other spells: embers about the caster, or at the target for those
// that aim.
instance SPELLFX_TRANSFORM (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; emFXInvestOrigin_S = "FX_EMBER_GLOW"; };
instance SPELLFX_EARTHQUAKE (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_PETRIFY (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "TARGET"; emTrjEaseVel = 400.0; emTrjLoopMode_S = "NONE"; };
instance SPELLFX_UNUSED1 (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_INVISIBLE (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_TELEPORTATION (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; emFXInvestOrigin_S = "FX_EMBER_SPARKS"; };
instance SPELLFX_DAEMON (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_STOPTIME (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_FORGET (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "TARGET"; emTrjEaseVel = 500.0; emTrjLoopMode_S = "NONE"; };
instance SPELLFX_WINDFIST (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    emTrjOriginNode     = "ZS_RIGHTHAND";
    emTrjEaseVel        = 800.0;
    emTrjLoopMode_S     = "NONE";
    emActionCollDyn_S   = "COLLIDE";
    emActionCollStat_S  = "COLLIDE";
    emCheckCollision    = 1;
};
instance SPELLFX_TELEKINESIS (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_HUMANCONTROL (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "TARGET"; emTrjEaseVel = 300.0; emTrjLoopMode_S = "NONE"; };
instance SPELLFX_UNUSED2 (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_INSANE (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; };
instance SPELLFX_TELESTORM (CFX_BASE) { visName_S = "FX_EMBER.PFX"; emTrjMode_S = "FIXED"; emFXInvestOrigin_S = "FX_EMBER_SPARKS"; };

// ---- the lightning --------------------------------------------------------------------------------------
// A bolt of decals from the caster's right hand from target to target; with
// no target left it returns to the caster's left hand for a phase. The blue
// light comes on with the first step; the lightning's level rises by two a
// step, so its invest keys apply at odd levels: sparks leap from the hand.
// Every vob on the chain is electrified, and its own sparks fly once per vob.
instance SPELLFX_LIGHTNING (CFX_BASE)
{
    visName_S           = "FX_BOLT.TGA";
    visSize_S           = "60 30";
    visAlpha            = 1.0;
    visAlphaBlendFunc_S = "ADD";
    emTrjMode_S         = "FIXED";
    emTrjOriginNode     = "ZS_RIGHTHAND";
    emTrjTargetNode     = "ZS_LEFTHAND";
    emActionCollDyn_S   = "CREATEONCE";
    emFXCollDyn_S       = "FX_EMBER_SPARKS";
    lightPresetName     = "MAGIC_BLUE";
};

instance SPELLFX_LIGHTNING_KEY_INVEST_1 (C_PARTICLEFXEMITKEY) { emCreateFXID = "FX_EMBER_SPARKS"; };
instance SPELLFX_LIGHTNING_KEY_INVEST_2 (C_PARTICLEFXEMITKEY) { emCreateFXID = "FX_EMBER_SPARKS"; };
instance SPELLFX_LIGHTNING_KEY_INVEST_3 (C_PARTICLEFXEMITKEY) { emCreateFXID = "FX_EMBER_SPARKS"; };

// What burns on a vob the bolt reaches: embers at its feet.
instance HUMAN_ELECTRIC (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "FIXED";
};

// The magic editor's test effect: a bolt at the nearest character, with a key
// for its start, its cast and its hit.
instance FX_TEST_TARGET (CFX_BASE)
{
    visName_S           = "FX_EMBER.PFX";
    emTrjMode_S         = "TARGET";
    emTrjEaseVel        = 300.0;
    emTrjLoopMode_S     = "NONE";
    lightPresetName     = "FX_EMBER_LIGHT";
};

instance FX_TEST_TARGET_KEY_INIT (C_PARTICLEFXEMITKEY) { visSizeScale = 1.0; };
instance FX_TEST_TARGET_KEY_CAST (C_PARTICLEFXEMITKEY) { pfx_emitRate = 40.0; };
instance FX_TEST_TARGET_KEY_COLLIDE (C_PARTICLEFXEMITKEY) { visSizeScale = 2.0; };
