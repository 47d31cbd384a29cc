// ============================================================================
//  MUSIC_JINGLES.D - the jingles, motifs of the playing theme's style
// ============================================================================

// The player has learnt a talent: every theme's style has the fanfare.
instance JINGLELEARNTALENT (C_MUSICJINGLE)
{
    motif           = "LEARNTALENT";
    boundary        = MUSIC_BOUNDARY_BEAT;
};
