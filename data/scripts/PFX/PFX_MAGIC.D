// ============================================================================
//  PFX_MAGIC.D - the glows of spells
// ============================================================================

// A ring of light walking round its caster, turning with it.
instance PFX_SPELLGLOW (PFX_BASE)
{
    emitRate            = 30.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "CIRCLE";
    shapeSpace_S        = "OBJECT";
    shapeOffset_S       = "0 80 0";
    shapeSpread_S       = "WALK";
    shapeWalkSpeed      = 0.002;
    shapeSize_S         = "40";
    launchDir_S         = "DIR";
    launchDirSpace_S    = "OBJECT";
    launchPitch         = 90.0;
    launchSpeed         = 0.02;
    lifeTime            = 900.0;
    lookColorStart_S    = "120 160 255";
    lookColorEnd_S      = "40 60 255";
    lookSizeStart_S     = "6 6";
    lookBlend_S         = "ADD";
};

// Light drawn together into one point: every particle flies to the target.
instance PFX_SPELLGATHER (PFX_BASE)
{
    emitRate            = 20.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "SPHERE";
    shapeSize_S         = "60";
    launchDir_S         = "TARGET";
    launchTargetSpace_S = "OBJECT";
    launchTargetPos_S   = "0 0 0";
    launchSpeed         = 0.08;
    lifeTime            = 700.0;
    lookColorStart_S    = "255 255 160";
    lookColorEnd_S      = "255 255 255";
    lookSizeStart_S     = "4 4";
    lookSizeEndScale    = 0.5;
    lookBlend_S         = "ADD";
};
