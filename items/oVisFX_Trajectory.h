// ============================================================================
//  oVisFX_Trajectory.h - the path of a visual effect
//
//  CFXTrajectory is an ordered list of poses (keys) from an effect's origin
//  towards its target, run either as straight segments or as a smooth
//  key-frame spline. The effect fills it (CalcTrajectory), asks it for the
//  pose at a distance or a fraction of the path every frame, and inserts
//  bounce keys into it when its vob hits something.
//
//  Keys belong to the trajectory; the spline, built by Calc for SPLINE
//  paths, only points at them. Every pose it hands out is finite: a path of
//  length 0 gives its first key's pose, a segment without direction the
//  identity rotation at its start.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zTree.h"

class zCKeyframeSpline;
class zCVob;
struct zTCollisionReport;
struct zTSplineKey;

// Trajectory flags, read from the effect's EMTRJMODE_S.
enum {
    zFXTRJ_FIXED  = 1,
    zFXTRJ_TARGET = 2,
    zFXTRJ_LINE   = 4,
    zFXTRJ_SPLINE = 8,
    zFXTRJ_RANDOM = 16,
};

class CFXTrajectory {
public:
                    CFXTrajectory();
                    ~CFXTrajectory();
                    CFXTrajectory(const CFXTrajectory&) = delete;
    CFXTrajectory&  operator=(const CFXTrajectory&) = delete;

    void            AddKey(const zMAT4& pose);                  // position and rotation of the pose, time 0
    void            Clear();                                    // keys and spline gone, length 0
    void            Calc();                                     // prepares the path for the current flags

    zMAT4           GetPoseAtDistance(float distance);
    zMAT4           GetPoseAtFraction(float fraction);          // 0..1 of the path
    void            Translate(const zVEC3& v);                  // every key; a zero vector changes nothing
    void            SetKeysFromVobs(zCArray<zCVob*> vobs);      // one key per vob at its world transform
    int             FindBlockedSegment(zCVob* vob);             // first segment whose ray hits vob, or -1
    void            InsertBounceKey(const zVEC3& position, const zVEC3& moveDir,
                                    const zTCollisionReport& report, int alongNormal);
    void            Draw();                                     // debug lines in the active camera

    // Read and set by the effect.
    int             flags = 0;
    float           length = 0.0f;
    zMAT4           pose;                                       // the last pose computed
    int             keyIndex = 0;                               // segment start of the last pose query

    int             GetNumKeys() const { return keys.GetNumInArray(); }
    const zTSplineKey& GetKey(int i) const { return *keys[i]; }
    zMAT4           GetKeyPose(int i) const;                    // rotation from the quaternion, the key's position
    const zCKeyframeSpline* GetSpline() const { return spline; }

private:
    void            BuildSpline();
    zMAT4           FirstKeyPose();

    zCArray<zTSplineKey*> keys;
    zCKeyframeSpline* spline = nullptr;
};

// The pose at `position` whose Z axis is the unit form of `dir`; the identity
// rotation there when dir has no usable direction.
zMAT4 zFXPoseAlong(const zVEC3& position, const zVEC3& dir);
