// ============================================================================
//  zConstants.cpp - the shared name and number constants, defined once
// ============================================================================
#include "zConstants.h"

#include <limits>

// Supplies the storage for the constants that the header declares extern, so that users of a name
// share one object. The tables are sized by the header's counts, and their order carries meaning,
// since callers reach an entry by its position. The composed node names are built from the root
// text while the statics are constructed, which is why the definitions must keep their order.
const zTEXT zPICTURE_ROLEBACK("roleback.pcx");
const zTEXT zPICTURE_SCREEN11("screen11.pcx");

const float zREAL_MAX = std::numeric_limits<float>::max();
// Negates the maximum because numeric_limits<float>::min() would give the smallest positive normal
// value, about 1.18e-38.
const float zREAL_MIN = -std::numeric_limits<float>::max();

// An entry's position is its mode number: index 3 gives "gouraud". One text too many fails to
// compile, but one too few only leaves a default-constructed text at the end.
const zTEXT zSHADING_MODE_NAMES[zNUM_SHADING_MODES] = {
    "normal", "nothing", "constant", "gouraud", "lightmap",
};

// Keys are found by position, so a new one inserted in the middle shifts those after it; DIR_TEX,
// for instance, must stay at index 12.
const zTEXT zDIR_KEY_NAMES[zNUM_DIR_KEYS] = {
    "SUBDIR_INTERN",    "SUBDIR_BACKUP",       "DIR_DATA",             "DIR_ANIMS",
    "DIR_CUTSCENES",    "DIR_FONTS",           "DIR_MESHES",           "DIR_SCRIPTS",
    "DIR_SOUND",        "DIR_SOUND_FX",        "DIR_SOUND_SPEECH",     "DIR_SOUND_MUSIC",
    "DIR_TEX",          "DIR_TEX_DESKTOP",     "DIR_TEX_MATLIBS",      "DIR_TEX_DECALS",
    "DIR_WORLD",        "DIR_CONFIG",          "DIR_TOOLS",            "DIR_TOOLS_CONFIG",
    "DIR_SHARED",       "DIR_COMPILED_ANIMS",  "DIR_COMPILED_MESHES",  "DIR_COMPILED_SCRIPTS",
    "DIR_COMPILED_TEXTURES",
};

const zTEXT zMATERIAL_GROUP_NAMES[zNUM_MATERIAL_GROUPS] = {
    "WOOD", "STONE", "METAL", "LEATHER", "CLAY", "GLAS",
};

// The order must match the slot numbers: index 5 is "ZS_CROSSBOW".
const zTEXT zBODY_SLOT_NAMES[zNUM_BODY_SLOTS] = {
    "ZS_RIGHTHAND", "ZS_LEFTHAND", "ZS_SWORD", "ZS_LONGSWORD", "ZS_BOW",
    "ZS_CROSSBOW",  "ZS_SHIELD",   "ZS_HELMET", "ZS_JAWS",
};

// The root name comes first: the composed names below are built from it, and
// within one file static construction follows the order of definition.
const zTEXT zMDL_NODE_NAME_ROOT("BIP01");
// The literal brings its own separating blank, as nothing is inserted between root and suffix.
const zTEXT zMDL_NODE_NAME_R_HAND     = zMDL_NODE_NAME_ROOT + " R HAND";
const zTEXT zMDL_NODE_NAME_L_HAND     = zMDL_NODE_NAME_ROOT + " L HAND";
const zTEXT zMDL_NODE_NAME_R_FOOT     = zMDL_NODE_NAME_ROOT + " R FOOT";
const zTEXT zMDL_NODE_NAME_L_FOOT     = zMDL_NODE_NAME_ROOT + " L FOOT";
const zTEXT zMDL_NODE_NAME_HEAD       = zMDL_NODE_NAME_ROOT + " HEAD";
const zTEXT zMDL_NODE_SUFFIX_TOE(" TOE");
const zTEXT zMDL_NODE_SUFFIX_FOOTSTEPS(" FOOTSTEPS");

const zTEXT zNET_NAME_BROADCAST("255.255.255.255");
const zTEXT zNET_NAME_LOOPBACK_ADDRESS("127.0.0.1");
const zTEXT zNET_NAME_LOOPBACK_HOST("localhost");

const zTEXT zOPT_LANGUAGE("ZOPT_LANGUAGE");
const zTEXT zOPT_LANGUAGE_DEFAULT("ENG");
const zTEXT zOPT_SND_SFX_VOL("ZOPT_SND_SFX_VOL");
const zTEXT zOPT_SND_MUSIC_VOL("ZOPT_SND_MUSIC_VOL");
const zTEXT zOPT_SND_SPEECH_VOL("ZOPT_SND_SPEECH_VOL");
const zTEXT zOPT_VID_GAMMA("ZOPT_VID_GAMMA");
const zTEXT zOPT_VID_RES("ZOPT_VID_RES");
