// ============================================================================
//  PFX_WORLD.D - effects of the world: the night sky's bursts, dust, blood,
//  sparks, splashes, fire and smoke
// ============================================================================

// A burst of falling stars over the night sky; the sky emits it again and
// again at new places.
instance ZSKYNIGHT1 (PFX_BASE)
{
    emitRate            = 40.0;
    shapeKind_S         = "SPHERE";
    shapeSize_S         = "20";
    launchSpeed         = 0.12;
    launchSpeedVar      = 0.04;
    lifeTime            = 1500.0;
    lifeTimeVar         = 400.0;
    flightGravity_S     = "0 -0.0001 0";
    lookVisual_S        = "PFX_STAR.TGA";
    lookColorStart_S    = "255 240 200";
    lookColorEnd_S      = "255 120 40";
    lookSizeStart_S     = "6 6";
    lookSizeEndScale    = 0.3;
    lookBlend_S         = "ADD";
};

// Dust kicked up where something heavy lands.
instance PFX_DUST (PFX_BASE)
{
    emitRate            = 30.0;
    shapeKind_S         = "CIRCLE";
    shapeSpread_S       = "UNI";
    shapeSize_S         = "30";
    launchDir_S         = "DIR";
    launchHeadingVar    = 180.0;
    launchPitch         = 20.0;
    launchPitchVar      = 20.0;
    launchSpeed         = 0.05;
    launchSpeedVar      = 0.02;
    lifeTime            = 1200.0;
    lifeTimeVar         = 300.0;
    flightGravity_S     = "0 -0.00002 0";
    lookVisual_S        = "PFX_SMOKE.TGA";
    lookColorStart_S    = "150 130 100";
    lookColorEnd_S      = "120 110 90";
    lookSizeStart_S     = "10 10";
    lookSizeEndScale    = 3.0;
    lookAlphaStart      = 180.0;
};

// Drops of blood from a hit: they fly along their way and bounce off the level.
instance PFX_BLOOD (PFX_BASE)
{
    emitRate            = 12.0;
    launchSpeed         = 0.12;
    launchSpeedVar      = 0.05;
    lifeTime            = 600.0;
    lifeTimeVar         = 150.0;
    flightGravity_S     = "0 -0.0006 0";
    flightCollide       = 1;
    lookVisual_S        = "PFX_DROP.TGA";
    lookFacing_S        = "VEL";
    lookQuad            = 0;
    lookColorStart_S    = "160 0 0";
    lookColorEnd_S      = "90 0 0";
    lookSizeStart_S     = "3 6";
    lookSizeEndScale    = 0.5;
    lookAlphaEnd        = 100.0;
};

// A destroyed object falls to pieces: particles leave the surface of its
// mesh (the engine names the mesh), then the dust settles.
instance PFX_MOBDESTROY (PFX_BASE)
{
    emitRate            = 60.0;
    emitFollowUp_S      = "PFX_DUST";
    emitFollowUpDelay   = 200.0;
    shapeKind_S         = "MESH";
    launchDir_S         = "MESH";
    launchSpeed         = 0.08;
    launchSpeedVar      = 0.03;
    lifeTime            = 1500.0;
    lifeTimeVar         = 300.0;
    flightGravity_S     = "0 -0.0004 0";
    lookVisual_S        = "PFX_SMOKE.TGA";
    lookColorStart_S    = "130 110 90";
    lookColorEnd_S      = "80 70 60";
    lookSizeStart_S     = "6 6";
    lookSizeEndScale    = 2.0;
};

// Sparks of metal on metal.
instance PFX_METALSPARKS (PFX_BASE)
{
    emitRate            = 20.0;
    launchSpeed         = 0.2;
    launchSpeedVar      = 0.08;
    lifeTime            = 400.0;
    lifeTimeVar         = 150.0;
    flightGravity_S     = "0 -0.0005 0";
    lookVisual_S        = "PFX_SPARK.TGA";
    lookFacing_S        = "VEL";
    lookColorStart_S    = "255 220 120";
    lookColorEnd_S      = "255 80 0";
    lookSizeStart_S     = "1 5";
    lookBlend_S         = "ADD";
};

// Water thrown up in a ring.
instance PFX_WATERSPLASH (PFX_BASE)
{
    emitRate            = 25.0;
    shapeKind_S         = "CIRCLE";
    shapeSpread_S       = "UNI";
    shapeSize_S         = "10";
    launchDir_S         = "DIR";
    launchHeadingVar    = 180.0;
    launchPitch         = 70.0;
    launchPitchVar      = 15.0;
    launchSpeed         = 0.15;
    launchSpeedVar      = 0.04;
    lifeTime            = 800.0;
    lifeTimeVar         = 200.0;
    flightGravity_S     = "0 -0.0005 0";
    lookVisual_S        = "PFX_DROP.TGA";
    lookFacing_S        = "VEL";
    lookColorStart_S    = "180 200 255";
    lookColorEnd_S      = "220 230 255";
    lookSizeStart_S     = "2 4";
    lookAlphaStart      = 200.0;
};

// A fire that flickers: its rate and its size follow looping keys.
instance PFX_FIRE (PFX_BASE)
{
    emitRate            = 40.0;
    emitRateKeys_S      = "1 0.8 1 0.9";
    emitRateKeysLoop    = 1;
    emitRateKeysSmooth  = 1;
    emitRateKeysFPS     = 4.0;
    shapeKind_S         = "CIRCLE";
    shapeFilled         = 1;
    shapeSize_S         = "10";
    shapeScaleKeys_S    = "1 1.2";
    shapeScaleKeysLoop  = 1;
    shapeScaleKeysSmooth = 1;
    shapeScaleKeysFPS   = 2.0;
    launchDir_S         = "DIR";
    launchPitch         = 90.0;
    launchPitchVar      = 10.0;
    launchSpeed         = 0.06;
    launchSpeedVar      = 0.02;
    lifeTime            = 800.0;
    lifeTimeVar         = 200.0;
    lookColorStart_S    = "255 200 80";
    lookColorEnd_S      = "200 40 0";
    lookSizeStart_S     = "8 8";
    lookSizeEndScale    = 0.2;
    lookBlend_S         = "ADD";
};

// The flame of a burning torch: small, tight and lively, carried along
// with the torch (its particles stay in the torch's frame).
instance PFX_BRANDFLAME (PFX_BASE)
{
    emitRate            = 30.0;
    emitRateKeys_S      = "1 0.7 1 0.85 0.95";
    emitRateKeysLoop    = 1;
    emitRateKeysSmooth  = 1;
    emitRateKeysFPS     = 6.0;
    shapeKind_S         = "CIRCLE";
    shapeSpace_S        = "OBJECT";
    shapeFilled         = 1;
    shapeSize_S         = "3";
    launchDir_S         = "DIR";
    launchDirSpace_S    = "OBJECT";
    launchPitch         = 90.0;
    launchPitchVar      = 15.0;
    launchSpeed         = 0.04;
    launchSpeedVar      = 0.01;
    lifeTime            = 400.0;
    lifeTimeVar         = 100.0;
    lookColorStart_S    = "255 210 110";
    lookColorEnd_S      = "220 60 0";
    lookSizeStart_S     = "5 6";
    lookSizeEndScale    = 0.3;
    lookBlend_S         = "ADD";
};

// Grey smoke rising slowly, growing as it thins.
instance PFX_SMOKE (PFX_BASE)
{
    emitRate            = 10.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "BOX";
    shapeSize_S         = "8 2 8";
    launchDir_S         = "DIR";
    launchPitch         = 90.0;
    launchPitchVar      = 5.0;
    launchSpeed         = 0.03;
    lifeTime            = 3000.0;
    lifeTimeVar         = 500.0;
    lookVisual_S        = "PFX_SMOKE.TGA";
    lookColorStart_S    = "110 110 110";
    lookColorEnd_S      = "60 60 60";
    lookSizeStart_S     = "10 10";
    lookSizeEndScale    = 4.0;
    lookAlphaStart      = 150.0;
};
