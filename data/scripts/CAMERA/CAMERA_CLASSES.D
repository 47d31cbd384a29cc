// ============================================================================
//  CAMERA_CLASSES.D - the class the engine binds camera modes to, and the
//  prototype every mode starts from. The member list is the engine's block
//  of 148 bytes: change neither order nor types.
//  Ranges in metres, angles in degrees, target offsets in centimetres.
// ============================================================================

class CCAMSYS
{
    var float   bestRange;
    var float   minRange;
    var float   maxRange;
    var float   bestElevation;
    var float   minElevation;
    var float   maxElevation;
    var float   bestAzimuth;
    var float   minAzimuth;
    var float   maxAzimuth;
    var float   spare9[3];
    var float   rotOffsetX;
    var float   rotOffsetY;
    var float   rotOffsetZ;
    var float   targetOffsetX;
    var float   targetOffsetY;
    var float   targetOffsetZ;
    var float   strategyValue;
    var float   spare19;
    var float   camPosSmoothing;
    var float   spare21;
    var float   elevTolerance;
    var float   aziTolerance;
    var float   rangeTolerance;
    var int     spare25[3];
    var int     stillSwitch;
    var int     trySides;
    var int     spare30[2];
    var int     positionTests;
    var int     flags;
    var int     lookAtTarget;
    var int     spare35[2];
};

prototype P_CAMMODE (CCAMSYS)
{
    bestRange           = 2.8;
    minRange            = 1.6;
    maxRange            = 4.5;
    bestElevation       = 22.0;
    minElevation        = 0.0;
    maxElevation        = 75.0;
    bestAzimuth         = 0.0;
    minAzimuth          = -100.0;
    maxAzimuth          = 100.0;
    rotOffsetX          = 12.0;
    targetOffsetY       = 20.0;
    strategyValue       = 3.0;
    camPosSmoothing     = 0.1;
    elevTolerance       = 6.0;
    aziTolerance        = 12.0;
    rangeTolerance      = 0.4;
    positionTests       = 1;
    lookAtTarget        = 1;
};
