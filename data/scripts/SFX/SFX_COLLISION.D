// ============================================================================
//  SFX_COLLISION.D - the sounds of hits, attacks and breaking objects
//
//  Object classes by letter: M an NPC, I an item, O an interactive object,
//  L the level. A code list CS_xy names the two-letter material codes of one
//  side of a contact, one every three characters, by material number:
//    items and interactive objects  0 WOOD  1 STONE  2 METAL  3 LEATHER  4 CLAY  5 GLAS
//    the level (material groups)    0 UNDEF  1 METAL  2 STONE  3 WOOD  4 EARTH  5 WATER
//    NPCs                           0 without armour (FL)  1 in armour (AR)
//  The first letter pair of a hit is xH for the first object, Hx for the
//  second; of an attack xA for the attacker, Ax for the target.
//  CS_xHy / CS_xAy is the default sound of a pair of classes, CS_xHy_aa_bb
//  the sound of two material codes; DS_aa breaks an object of material aa.
// ============================================================================

const string CS_MH = "FL_AR";
const string CS_HM = "FL_AR";
const string CS_IH = "WO_ST_ME_LE_CL_GL";
const string CS_HI = "WO_ST_ME_LE_CL_GL";
const string CS_OH = "WO_ST_ME_LE_CL_GL";
const string CS_HO = "WO_ST_ME_LE_CL_GL";
const string CS_HL = "UD_ME_ST_WO_EA_WA";
const string CS_MA = "FI_WE";
const string CS_IA = "WO_ST_ME_LE_CL_GL";
const string CS_AM = "FL_AR";
const string CS_AI = "WO_ST_ME_LE_CL_GL";
const string CS_AO = "WO_ST_ME_LE_CL_GL";
const string CS_AL = "UD_ME_ST_WO_EA_WA";

// ---- Defaults of every pair of classes --------------------------------------------------------------------------
instance CS_MHM (C_SFX) { waveFile = "HIT_SOFT.WAV"; };
instance CS_MHI (C_SFX) { waveFile = "HIT_SOFT.WAV"; };
instance CS_MHO (C_SFX) { waveFile = "HIT_WOOD.WAV"; };
instance CS_MHL (C_SFX) { waveFile = "HIT_SOFT.WAV"; pitchShift = -3; };
instance CS_IHI (C_SFX) { waveFile = "HIT_WOOD.WAV"; pitchSpread = 2; };
instance CS_IHO (C_SFX) { waveFile = "HIT_WOOD.WAV"; };
instance CS_IHL (C_SFX) { waveFile = "HIT_WOOD.WAV"; extraName = "PFX_DUST"; };
instance CS_OHO (C_SFX) { waveFile = "HIT_WOOD.WAV"; pitchShift = -2; };
instance CS_OHL (C_SFX) { waveFile = "HIT_STONE.WAV"; extraName = "PFX_DUST"; };
instance CS_MAM (C_SFX) { waveFile = "HIT_SOFT.WAV"; };
instance CS_MAI (C_SFX) { waveFile = "HIT_WOOD.WAV"; };
instance CS_MAO (C_SFX) { waveFile = "HIT_WOOD.WAV"; };
instance CS_MAL (C_SFX) { waveFile = "HIT_STONE.WAV"; };
instance CS_IAM (C_SFX) { waveFile = "HIT_SOFT.WAV"; pitchSpread = 1; };
instance CS_IAI (C_SFX) { waveFile = "HIT_METAL.WAV"; };
instance CS_IAO (C_SFX) { waveFile = "HIT_WOOD.WAV"; };
instance CS_IAL (C_SFX) { waveFile = "HIT_STONE.WAV"; };

// ---- Material pairs ------------------------------------------------------------------------------------------------
instance CS_IHL_ME_ST (C_SFX) { waveFile = "HIT_METAL.WAV"; extraName = "PFX_SPARKS"; };
instance CS_IHL_ST_ST (C_SFX) { waveFile = "HIT_STONE.WAV"; extraName = "PFX_DUST"; };
instance CS_IHL_GL_ST (C_SFX) { waveFile = "BREAK_GLAS.WAV"; };
instance CS_IHL_WO_WA (C_SFX) { waveFile = "SPLASH.WAV"; };
instance CS_MHL_FL_WA (C_SFX) { waveFile = "SPLASH.WAV"; volume = 120; };
instance CS_IHI_ME_ME (C_SFX) { waveFile = "HIT_METAL.WAV"; pitchSpread = 2; };
instance CS_IAM_ME_AR (C_SFX) { waveFile = "HIT_METAL.WAV"; extraName = "PFX_SPARKS"; };
instance CS_IAM_ME_FL (C_SFX) { waveFile = "HIT_SOFT.WAV"; extraName = "PFX_BLOOD"; };
instance CS_IAI_ME_ME (C_SFX) { waveFile = "HIT_METAL.WAV"; extraName = "PFX_SPARKS"; };
instance CS_MAM_FI_AR (C_SFX) { waveFile = "HIT_SOFT.WAV"; pitchShift = 2; };

// ---- Breaking ------------------------------------------------------------------------------------------------------
instance DS_WO (C_SFX) { waveFile = "BREAK_WOOD.WAV"; extraName = "PFX_MOBDESTROY"; };
instance DS_ST (C_SFX) { waveFile = "HIT_STONE.WAV"; extraName = "PFX_DUST"; };
instance DS_ME (C_SFX) { waveFile = "HIT_METAL.WAV"; };
instance DS_LE (C_SFX) { waveFile = "HIT_SOFT.WAV"; };
instance DS_CL (C_SFX) { waveFile = "BREAK_GLAS.WAV"; pitchShift = -5; extraName = "PFX_DUST"; };
instance DS_GL (C_SFX) { waveFile = "BREAK_GLAS.WAV"; };

// ---- Steps (nothing plays them yet) ----------------------------------------------------------------------------------
instance SS_STEP (C_SFX) { waveFile = "HIT_SOFT.WAV"; volume = 60; };
