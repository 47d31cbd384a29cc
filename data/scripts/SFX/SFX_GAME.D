// ============================================================================
//  SFX_GAME.D - the sounds of the game layer: the key help's overlay going
//  on and off, an item page opening and closing, and the craft sounds the
//  characters make at their work.
// ============================================================================

instance HELP_ON (C_SFX)
{
    waveFile    = "HELP_ON.WAV";
    volume      = 90;
};

instance HELP_OFF (C_SFX)
{
    waveFile    = "HELP_OFF.WAV";
    volume      = 90;
};

instance INV_OPEN (C_SFX)
{
    waveFile    = "INV_OPEN.WAV";
    volume      = 80;
};

instance INV_CLOSE (C_SFX)
{
    waveFile    = "INV_CLOSE.WAV";
    volume      = 80;
};

instance PCH_0_QCook (C_SFX)
{
    waveFile    = "PCH_QCOOK.WAV";
    volume      = 100;
};

instance PCH_0_QRepairHut (C_SFX)
{
    waveFile    = "PCH_QREPAIRHUT.WAV";
    volume      = 100;
};
