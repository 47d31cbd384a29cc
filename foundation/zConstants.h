// ============================================================================
//  zConstants.h - the shared name and number constants
//
//  Keys that the engine and the game compare against and pass as names:
//  directory keys of the configuration script, shading-mode, material-group,
//  body-slot and model-node names, network names, option names, two picture
//  names and the float limits. Each is defined once (zConstants.cpp) and never
//  changes at run time.
//
//  The texts are built during static construction: use them from main on, not
//  from another file's static initialiser (whose order against this file is
//  not fixed).
// ============================================================================
#pragma once

#include "zString.h"

// Pictures.
extern const zTEXT  zPICTURE_ROLEBACK;              // "roleback.pcx"
extern const zTEXT  zPICTURE_SCREEN11;              // "screen11.pcx"

// Float limits.
extern const float  zREAL_MAX;                      // largest finite float, 3.4028235e38
extern const float  zREAL_MIN;                      // its negation (the most negative float,
                                                    // not the smallest positive one)

// Shading modes, indexed by mode: "normal", "nothing", "constant", "gouraud", "lightmap".
constexpr int       zNUM_SHADING_MODES = 5;
extern const zTEXT  zSHADING_MODE_NAMES[zNUM_SHADING_MODES];

// Directory keys of the configuration script, in directory-entry order
// (0 SUBDIR_INTERN ... 24 DIR_COMPILED_TEXTURES); each text is the key's name.
constexpr int       zNUM_DIR_KEYS = 25;
extern const zTEXT  zDIR_KEY_NAMES[zNUM_DIR_KEYS];

// Material groups: "WOOD", "STONE", "METAL", "LEATHER", "CLAY", "GLAS".
constexpr int       zNUM_MATERIAL_GROUPS = 6;
extern const zTEXT  zMATERIAL_GROUP_NAMES[zNUM_MATERIAL_GROUPS];

// Body slots, the model nodes that carried objects hang on, in slot order:
// "ZS_RIGHTHAND", "ZS_LEFTHAND", "ZS_SWORD", "ZS_LONGSWORD", "ZS_BOW",
// "ZS_CROSSBOW", "ZS_SHIELD", "ZS_HELMET", "ZS_JAWS".
constexpr int       zNUM_BODY_SLOTS = 9;
extern const zTEXT  zBODY_SLOT_NAMES[zNUM_BODY_SLOTS];

// Model nodes: the skeleton's root, names composed from it, and two suffixes
// kept with their leading blank.
extern const zTEXT  zMDL_NODE_NAME_ROOT;            // "BIP01"
extern const zTEXT  zMDL_NODE_NAME_R_HAND;          // "BIP01 R HAND"
extern const zTEXT  zMDL_NODE_NAME_L_HAND;          // "BIP01 L HAND"
extern const zTEXT  zMDL_NODE_NAME_R_FOOT;          // "BIP01 R FOOT"
extern const zTEXT  zMDL_NODE_NAME_L_FOOT;          // "BIP01 L FOOT"
extern const zTEXT  zMDL_NODE_NAME_HEAD;            // "BIP01 HEAD"
extern const zTEXT  zMDL_NODE_SUFFIX_TOE;           // " TOE"
extern const zTEXT  zMDL_NODE_SUFFIX_FOOTSTEPS;     // " FOOTSTEPS"

// Network names (nothing in the game uses the network; the values are the
// usual IPv4 ones).
extern const zTEXT  zNET_NAME_BROADCAST;            // "255.255.255.255", the limited broadcast address
extern const zTEXT  zNET_NAME_LOOPBACK_ADDRESS;     // "127.0.0.1"
extern const zTEXT  zNET_NAME_LOOPBACK_HOST;        // "localhost"

// Option names in the option store; each text is the option's name.
extern const zTEXT  zOPT_LANGUAGE;                  // "ZOPT_LANGUAGE"
extern const zTEXT  zOPT_LANGUAGE_DEFAULT;          // "ENG"
extern const zTEXT  zOPT_SND_SFX_VOL;               // "ZOPT_SND_SFX_VOL"
extern const zTEXT  zOPT_SND_MUSIC_VOL;             // "ZOPT_SND_MUSIC_VOL"
extern const zTEXT  zOPT_SND_SPEECH_VOL;            // "ZOPT_SND_SPEECH_VOL"
extern const zTEXT  zOPT_VID_GAMMA;                 // "ZOPT_VID_GAMMA"
extern const zTEXT  zOPT_VID_RES;                   // "ZOPT_VID_RES"
