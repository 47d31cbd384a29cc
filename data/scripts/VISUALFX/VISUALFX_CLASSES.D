// ============================================================================
//  VISUALFX_CLASSES.D - the classes of the visual effects and their keys.
//  The member lists are the engine's blocks: change neither order nor types
//  (CFX_BASE 432 bytes, C_PARTICLEFXEMITKEY 312 bytes).
// ============================================================================

class CFX_BASE
{
    var string  visName_S;
    var string  visSize_S;
    var float   visAlpha;
    var string  visAlphaBlendFunc_S;
    var int     visTexAniFPS;
    var int     visDecalFlag;
    var string  emKeyMode_S;            // NONE TIME POS
    var string  emTrjMode_S;            // FIXED TARGET LINE SPLINE RANDOM
    var string  emTrjOriginNode;
    var string  emTrjTargetNode;
    var int     emTrjReserved;
    var int     emTrjNumKeys;
    var int     emTrjNumKeysVar;
    var float   emTrjAngleElevVar;
    var float   emTrjAngleHeadVar;
    var float   emTrjKeyDistVar;
    var string  emTrjLoopMode_S;        // RESTART PINGPONG or none
    var string  emTrjEaseFunc_S;        // LINEAR SINE EXP
    var float   emTrjEaseVel;
    var int     emTrjStayAtEnd;
    var float   emTrjDynUpdateDelay;
    var int     emTrjDraw;
    var string  emFXCreate_S;
    var string  emFXInvestOrigin_S;
    var string  emFXInvestTarget_S;
    var float   emFXTriggerDelay;
    var int     emFXCreateDownTrj;
    var string  emActionCollDyn_S;      // BOUNCE CREATE CREATEONCE COLLIDE
    var string  emActionCollStat_S;     // BOUNCE CREATE COLLIDE
    var string  emFXCollStat_S;
    var string  emFXCollDyn_S;
    var string  emFXCollStatAlign_S;    // COLLISIONNORMAL
    var string  emFXCollDynAlign_S;
    var int     emCheckCollision;
    var float   emInvestNextKeyDuration;
    var string  emVelocity_S;
    var string  emRotationVel_S;
    var float   emTrjTargetRange;
    var float   emTrjTargetAzi;
    var float   emTrjTargetElev;
    var string  lightPresetName;
    var string  sfxID;
};

class C_PARTICLEFXEMITKEY
{
    var string  visName_S;
    var float   visSizeScale;
    var float   scaleDuration;
    var float   pfx_emitRate;
    var int     pfx_rateSmooth;
    var int     pfx_rateLoop;
    var float   pfx_timeScale;
    var string  pfx_accel_S;
    var string  pfx_shpDim_S;
    var int     pfx_shpVolume;
    var float   pfx_shpScaleRate;
    var float   pfx_shpWalkSpeed;
    var string  pfx_shpOffset_S;
    var string  pfx_shpDistrib_S;
    var string  pfx_dirMode_S;
    var string  pfx_dirFrame_S;
    var string  pfx_targetFrame_S;
    var string  pfx_targetPos_S;
    var float   pfx_velocity;
    var float   pfx_lifeTime;
    var string  lightPresetName;
    var float   lightRange;
    var string  sfxID;
    var string  emCreateFXID;
    var string  emVelocity_S;
    var float   emTrjEaseVel;
    var string  emRotationVel_S;
    var string  emTrjPosMode_S;
    var string  emTrjMode_S;
    var int     emCheckCollision;
};
