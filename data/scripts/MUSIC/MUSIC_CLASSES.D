// ============================================================================
//  MUSIC_CLASSES.D - the classes the music system binds to: its
//  configuration, a theme and a jingle, and the values of their
//  embellishment and boundary fields. The member lists are the engine's
//  blocks: change neither order nor types.
// ============================================================================

class C_MUSICSYS_CFG
{
    var float   volume;         // 0..1
    var int     voices;         // the rest is kept for the synthesiser,
    var int     sampleRate;     // which sets its own
    var int     reverb;
    var int     chorus;
    var int     channelGroups;
};

class C_MUSICTHEME
{
    var string  file;           // segment below the music directory
    var float   volume;         // not used: the system's volume counts
    var int     looping;        // not used: a theme repeats until replaced
    var int     embellishment;  // MUSIC_EMB_...
    var int     boundary;       // MUSIC_BOUNDARY_...
};

class C_MUSICJINGLE
{
    var string  motif;          // motif of the playing theme's style
    var float   volume;         // not used
    var int     looping;        // not used
    var int     boundary;       // MUSIC_BOUNDARY_...
};

// What plays between the old theme and the new one.
const int MUSIC_EMB_GROOVE      = 1;    // nothing: the new theme at once
const int MUSIC_EMB_FILL        = 2;
const int MUSIC_EMB_BREAK       = 3;
const int MUSIC_EMB_INTRO       = 4;
const int MUSIC_EMB_END         = 5;

// Where the new theme or the jingle starts.
const int MUSIC_BOUNDARY_NONE   = 0;    // now, through the composer
const int MUSIC_BOUNDARY_NOW    = 1;
const int MUSIC_BOUNDARY_BEAT   = 2;
const int MUSIC_BOUNDARY_MEASURE = 3;

instance musicSysConfig (C_MUSICSYS_CFG)
{
    volume          = 1.0;
    voices          = 64;
    sampleRate      = 44100;
    channelGroups   = 1;
};
