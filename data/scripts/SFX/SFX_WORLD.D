// ============================================================================
//  SFX_WORLD.D - the sounds of the level: doors, movers, ambience, and the
//  voices of the greeting. An effect NAME may have alternatives NAME_A1,
//  NAME_A2, ... (one drawn at each start) and voices NAME_V0, NAME_V1, ...
//  (the caller picks one), each voice with alternatives of its own.
// ============================================================================

instance DOOR_OPEN (C_SFX)
{
    waveFile    = "DOOR_OPEN.WAV";
    volume      = 110;
    pitchSpread = 1;
};

instance DOOR_OPEN_A1 (C_SFX)
{
    waveFile    = "DOOR_OPEN2.WAV";
    volume      = 110;
};

instance DOOR_CLOSE (C_SFX)
{
    waveFile    = "DOOR_CLOSE.WAV";
    volume      = 120;
};

instance MOVER_GRIND (C_SFX)
{
    waveFile    = "MOVER_GRIND.WAV";
    looped      = 1;
    volume      = 90;
    reverbAmount = 0.7;
};

instance MOVER_STOP (C_SFX)
{
    waveFile    = "MOVER_STOP.WAV";
};

instance AMBIENT_WIND (C_SFX)
{
    waveFile    = "AMBIENT_WIND.WAV";
    looped      = 1;
    volume      = 70;
};

instance AMBIENT_CHIRP (C_SFX)
{
    waveFile    = "AMBIENT_CHIRP.WAV";
    volume      = 80;
    pitchSpread = 2;
};

instance AMBIENT_CHIRP_A1 (C_SFX)
{
    waveFile    = "AMBIENT_CHIRP.WAV";
    volume      = 80;
    pitchShift  = 3;
};

instance AMBIENT_CHIRP_A2 (C_SFX)
{
    waveFile    = "AMBIENT_CHIRP.WAV";
    volume      = 80;
    pitchShift  = -2;
};

instance GREETING_V0 (C_SFX)
{
    waveFile    = "GREETING_LOW.WAV";
};

instance GREETING_V0_A1 (C_SFX)
{
    waveFile    = "GREETING_LOW.WAV";
    pitchShift  = -1;
};

instance GREETING_V1 (C_SFX)
{
    waveFile    = "GREETING_HIGH.WAV";
};

instance GREETING_V2 (C_SFX)
{
    waveFile    = "GREETING_HIGH.WAV";
    pitchShift  = 4;
};
