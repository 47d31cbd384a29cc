// ============================================================================
//  CAMERA_MODES.D - the camera modes: the nineteen the engine names and the
//  magic mode the player's AI chooses while a spell is ready.
// ============================================================================

instance CAMMODNORMAL (P_CAMMODE)
{
};

instance CAMMODRUN (P_CAMMODE)
{
    bestRange           = 3.1;
    camPosSmoothing     = 0.15;
};

instance CAMMODDIALOG (P_CAMMODE)
{
    bestRange           = 2.0;
    minRange            = 1.2;
    bestElevation       = 12.0;
    bestAzimuth         = 35.0;
    trySides            = 1;
    flags               = 1;
};

instance CAMMODINVENTORY (P_CAMMODE)
{
    bestRange           = 2.2;
    bestElevation       = 30.0;
    bestAzimuth         = -20.0;
};

instance CAMMODMELEE (P_CAMMODE)
{
    bestRange           = 3.0;
    bestElevation       = 28.0;
    flags               = 1;
};

instance CAMMODMELEEMULT (P_CAMMODE)
{
    bestRange           = 3.6;
    maxRange            = 5.5;
    bestElevation       = 34.0;
    flags               = 1;
};

instance CAMMODRANGED (P_CAMMODE)
{
    bestRange           = 2.2;
    bestElevation       = 14.0;
    bestAzimuth         = 18.0;
    rotOffsetY          = 6.0;
};

instance CAMMODSWIM (P_CAMMODE)
{
    bestRange           = 3.2;
    bestElevation       = 16.0;
};

instance CAMMODDIVE (P_CAMMODE)
{
    bestRange           = 3.0;
    bestElevation       = 8.0;
    minElevation        = -45.0;
};

instance CAMMODJUMP (P_CAMMODE)
{
    camPosSmoothing     = 0.25;
};

instance CAMMODJUMPUP (P_CAMMODE)
{
    bestElevation       = 12.0;
    camPosSmoothing     = 0.25;
};

instance CAMMODCLIMB (P_CAMMODE)
{
    bestRange           = 3.3;
    bestElevation       = 32.0;
};

instance CAMMODDEATH (P_CAMMODE)
{
    bestRange           = 3.8;
    bestElevation       = 55.0;
    camPosSmoothing     = 0.5;
};

instance CAMMODLOOK (P_CAMMODE)
{
    bestRange           = 1.4;
    minRange            = 0.9;
    bestElevation       = 10.0;
    strategyValue       = 2.0;
};

instance CAMMODFOCUS (P_CAMMODE)
{
    bestRange           = 2.5;
    bestAzimuth         = 15.0;
    flags               = 1;
};

instance CAMMODRANGEDSHORT (P_CAMMODE)
{
    bestRange           = 1.7;
    minRange            = 1.0;
    bestElevation       = 10.0;
    bestAzimuth         = 22.0;
};

instance CAMMODSHOULDER (P_CAMMODE)
{
    bestRange           = 1.2;
    minRange            = 0.8;
    bestElevation       = 8.0;
    bestAzimuth         = 25.0;
};

instance CAMMODFIRSTPERSON (P_CAMMODE)
{
    bestRange           = 0.6;
    minRange            = 0.5;
    maxRange            = 0.8;
    bestElevation       = 0.0;
    positionTests       = 0;
};

instance CAMMODTHROW (P_CAMMODE)
{
    bestRange           = 2.4;
    bestElevation       = 18.0;
    bestAzimuth         = 14.0;
};

instance CamModMagic (P_CAMMODE)
{
    bestRange           = 2.6;
    bestElevation       = 20.0;
    bestAzimuth         = -12.0;
};

