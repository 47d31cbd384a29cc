// ============================================================================
//  PFX_CLASSES.D - the class of the particle effects and the prototype the
//  effects start from. The member list is the engine's block: change
//  neither order nor types (424 bytes).
//
//  Times are milliseconds, speeds units per millisecond, gravity units per
//  millisecond squared, colours and alpha 0..255. Texts hold numbers
//  separated by blanks: key lists ("1 0.5 2"), vectors ("0 -0.0003 0") and
//  sizes (half width, half height).
// ============================================================================

class C_PARTICLEFX
{
    // emission
    var float   emitRate;               // per second; a burst's count when there are no keys and no loop
    var string  emitRateKeys_S;
    var int     emitRateKeysLoop;
    var int     emitRateKeysSmooth;
    var float   emitRateKeysFPS;
    var string  emitFollowUp_S;         // an effect started once on a vob of its own
    var float   emitFollowUpDelay;

    // the shape particles are born on
    var string  shapeKind_S;            // POINT LINE BOX CIRCLE SPHERE MESH
    var string  shapeSpace_S;           // OBJECT or WORLD
    var string  shapeOffset_S;
    var string  shapeSpread_S;          // RAND UNI WALK
    var float   shapeWalkSpeed;
    var int     shapeFilled;
    var string  shapeSize_S;
    var string  shapeMesh_S;
    var int     shapeMeshShow;
    var string  shapeScaleKeys_S;
    var int     shapeScaleKeysLoop;
    var int     shapeScaleKeysSmooth;
    var float   shapeScaleKeysFPS;

    // how they leave it
    var string  launchDir_S;            // DIR TARGET MESH, else random
    var string  launchDirSpace_S;
    var string  launchTargetSpace_S;
    var string  launchTargetPos_S;
    var float   launchHeading;
    var float   launchHeadingVar;
    var float   launchPitch;
    var float   launchPitchVar;
    var float   launchSpeed;
    var float   launchSpeedVar;
    var float   lifeTime;
    var float   lifeTimeVar;

    // flight
    var string  flightGravity_S;
    var int     flightCollide;

    // look
    var string  lookVisual_S;
    var string  lookFacing_S;           // NONE VEL
    var int     lookQuad;
    var float   lookFrameRate;
    var int     lookFramesLoop;
    var string  lookColorStart_S;
    var string  lookColorEnd_S;
    var string  lookSizeStart_S;
    var float   lookSizeEndScale;
    var string  lookBlend_S;            // NONE BLEND ADD SUB MUL
    var float   lookAlphaStart;
    var float   lookAlphaEnd;
};

// White quads from a point, one second of life, fading out.
prototype PFX_BASE (C_PARTICLEFX)
{
    shapeKind_S         = "POINT";
    shapeSpace_S        = "WORLD";
    shapeSpread_S       = "RAND";
    launchDirSpace_S    = "WORLD";
    launchTargetSpace_S = "WORLD";
    lifeTime            = 1000.0;
    lookVisual_S        = "PFX_GLOW.TGA";
    lookFacing_S        = "NONE";
    lookQuad            = 1;
    lookColorStart_S    = "255 255 255";
    lookColorEnd_S      = "255 255 255";
    lookSizeStart_S     = "5 5";
    lookSizeEndScale    = 1.0;
    lookBlend_S         = "BLEND";
    lookAlphaStart      = 255.0;
    lookAlphaEnd        = 0.0;
};
