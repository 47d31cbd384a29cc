// ============================================================================
//  SFX_CLASSES.D - the two classes the sound system binds to: one sound
//  effect (or one alternative or voice of it) and the sound system's
//  configuration. The member lists are the engine's blocks: change neither
//  order nor types.
// ============================================================================

class C_SFX
{
    var string  waveFile;       // wave file below the sound directory
    var int     pitchShift;     // semitones
    var int     pitchSpread;    // random semitones around it
    var int     volume;         // 0..127
    var int     looped;
    var float   reverbAmount;
    var string  extraName;      // particle effect that goes with the sound
};

class C_SNDSYS_CFG
{
    var float   masterVolume;   // 0..1
    var int     bitsPerSample;
    var int     outputRate;
    var int     stereoOutput;
    var int     maxSamples;     // samples playing at once
    var int     mssPreference40;
    var float   reverbReflectTime;
    var float   reverbDecayTime;
};

instance sndSysConfig (C_SNDSYS_CFG)
{
    masterVolume        = 1.0;
    bitsPerSample       = 16;
    outputRate          = 22100;
    stereoOutput        = 1;
    maxSamples          = 16;
    mssPreference40     = 262144;
    reverbReflectTime   = 1.0;
    reverbDecayTime     = 2.0;
};
