// ============================================================================
//  config.d - where the engine finds its data
//
//  The directory that holds this file is the engine's root. A path that
//  begins with a backslash is relative to the root; the two SUBDIR_ entries
//  are names of subdirectories inside other directories. Every key below is
//  read at start-up; a missing one stops the program.
// ============================================================================

const string SUBDIR_INTERN          = "_intern\";
const string SUBDIR_BACKUP          = "_backup\";

const string DIR_DATA               = "\";
const string DIR_ANIMS              = "\anims\";
const string DIR_CUTSCENES          = "\cutscenes\";
const string DIR_FONTS              = "\fonts\";
const string DIR_MESHES             = "\meshes\";
const string DIR_SCRIPTS            = "\scripts\";
const string DIR_SOUND              = "\sound\";
const string DIR_SOUND_FX           = "\sound\sfx\";
const string DIR_SOUND_SPEECH       = "\sound\speech\";
const string DIR_SOUND_MUSIC        = "\sound\music\";
const string DIR_TEX                = "\textures\";
const string DIR_TEX_DESKTOP        = "\textures\desktop\";
const string DIR_TEX_MATLIBS        = "\textures\matlibs\";
const string DIR_TEX_DECALS         = "\textures\decals\";
const string DIR_WORLD              = "\worlds\";
const string DIR_CONFIG             = "\config\";
const string DIR_TOOLS              = "\tools\";
const string DIR_TOOLS_CONFIG       = "\tools\config\";
const string DIR_SHARED             = "\";

const string DIR_COMPILED_ANIMS     = "\_compiled\anims\";
const string DIR_COMPILED_MESHES    = "\_compiled\meshes\";
const string DIR_COMPILED_SCRIPTS   = "\_compiled\scripts\";
const string DIR_COMPILED_TEXTURES  = "\_compiled\textures\";

// How many backup copies the tools keep of a file they overwrite.
const int    NUM_BACKUPS            = 3;
