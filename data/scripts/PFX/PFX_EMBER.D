// ============================================================================
//  PFX_EMBER.D - the ember of the visual effects: the plain cloud and one
//  for each invest level, larger and denser with every level
// ============================================================================

instance FX_EMBER (PFX_BASE)
{
    emitRate            = 20.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "SPHERE";
    shapeSpace_S        = "OBJECT";
    shapeSpread_S       = "RAND";
    launchDir_S         = "RAND";
    launchDirSpace_S    = "OBJECT";
    launchSpeed         = 0.03;
    lifeTime            = 500.0;
    lookColorStart_S    = "255 160 60";
    lookColorEnd_S      = "120 20 0";
    lookBlend_S         = "ADD";
    shapeSize_S         = "10";
    lookSizeStart_S     = "4 4";
};

instance FX_EMBER_L1 (PFX_BASE)
{
    emitRate            = 30.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "SPHERE";
    shapeSpace_S        = "OBJECT";
    shapeSpread_S       = "RAND";
    launchDir_S         = "RAND";
    launchDirSpace_S    = "OBJECT";
    launchSpeed         = 0.03;
    lifeTime            = 500.0;
    lookColorStart_S    = "255 160 60";
    lookColorEnd_S      = "120 20 0";
    lookBlend_S         = "ADD";
    shapeSize_S         = "14";
    lookSizeStart_S     = "5 5";
};

instance FX_EMBER_L2 (PFX_BASE)
{
    emitRate            = 45.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "SPHERE";
    shapeSpace_S        = "OBJECT";
    shapeSpread_S       = "RAND";
    launchDir_S         = "RAND";
    launchDirSpace_S    = "OBJECT";
    launchSpeed         = 0.03;
    lifeTime            = 500.0;
    lookColorStart_S    = "255 160 60";
    lookColorEnd_S      = "120 20 0";
    lookBlend_S         = "ADD";
    shapeSize_S         = "18";
    lookSizeStart_S     = "6 6";
};

instance FX_EMBER_L3 (PFX_BASE)
{
    emitRate            = 70.0;
    emitRateKeys_S      = "1 1";
    emitRateKeysLoop    = 1;
    emitRateKeysFPS     = 1.0;
    shapeKind_S         = "SPHERE";
    shapeSpace_S        = "OBJECT";
    shapeSpread_S       = "RAND";
    launchDir_S         = "RAND";
    launchDirSpace_S    = "OBJECT";
    launchSpeed         = 0.03;
    lifeTime            = 500.0;
    lookColorStart_S    = "255 160 60";
    lookColorEnd_S      = "120 20 0";
    lookBlend_S         = "ADD";
    shapeSize_S         = "24";
    lookSizeStart_S     = "8 8";
};
