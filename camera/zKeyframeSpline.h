// ============================================================================
//  zKeyframeSpline.h - a smooth path through key frames
//
//  zCKeyframeSpline turns a list of keys (time, position, rotation, tension,
//  continuity, bias) into cubic segments in power form, sampled by time or by
//  travelled distance. With n keys the path runs from the second key to the
//  one before the last; the end keys only shape the tangents. The camera AI's
//  moves, recorded camera paths and effect trajectories use it.
//
//  The spline only holds pointers to the keys: they stay with the user and
//  must outlive the spline. A user's key record may carry more fields after
//  the ones below.
//
//  Bad keys (fewer than 4, values that are not finite or that overflow) build
//  no segments, with a warning; every evaluation of such a spline is refused
//  with a warning and leaves its outputs as they were.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zTree.h"

struct zTSplineKey {
    float   time;
    zVEC3   position;
    zQUAT   rotation;
    float   tension, continuity, bias;
};

struct zTSplineSegment {
    zVEC3   a0, a1, a2, a3;                                     // position at s: a0 + a1 s + a2 s^2 + a3 s^3
    float   startTime, endTime, duration;

    float   GetSpeed(float s) const;                            // |derivative| at s, s clamped to [0, 1]
    float   GetLength(float s) const;                           // arc length over [0, s]
    zVEC3   GetPosition(float s) const { return ((a3 * s + a2) * s + a1) * s + a0; }
    zVEC3   GetDerivative(float s) const { return a1 + (a2 * 2.0f + a3 * (3.0f * s)) * s; }
};

class zCKeyframeSpline {
public:
                    zCKeyframeSpline() = default;
                    zCKeyframeSpline(int numKeys, zTSplineKey** keyList);
                    ~zCKeyframeSpline() { Clear(); }
                    zCKeyframeSpline(const zCKeyframeSpline&) = delete;
    zCKeyframeSpline& operator=(const zCKeyframeSpline&) = delete;

    int             Build(int numKeys, zTSplineKey** keyList);  // 1 when segments were built
    int             Rebuild();                                  // from the spline's own key list
    void            Clear();                                    // segments, lengths and key list; not the keys

    int             FindSegmentByTime(float time, int& segment, float& s) const;
    int             FindSegmentByDistance(float distance, int& segment, float& s) const;
    int             GetPositionAtTime(float time, zVEC3& position);
    int             GetPositionAtDistance(float distance, zVEC3& position) const;
    int             GetTrafoAtTime(float time, zMAT4& trafo, int mode);      // 2 key rotations, 1 level, else path
    int             GetTrafoAtDistance(float distance, zMAT4& trafo, int mode) const;

    void            DrawKeys(int color) const;                  // into the active camera's frame
    void            DrawCurve(int color, float detail) const;
    // A world-space line in the active camera's frame, projected, clipped to
    // the screen view and drawn with depth; with clipAtEye a line crossing the
    // eye plane is cut there first.
    static void     DrawProjected(const zVEC3& a, const zVEC3& b, int color, bool clipAtEye);

    // Read by users.
    int             GetNumSegments() const { return numSegments; }
    float           GetTotalLength() const { return totalLength; }
    float           GetStartTime() const { return numSegments ? segments[0].startTime : 0.0f; }
    float           GetEndTime() const { return numSegments ? segments[numSegments - 1].endTime : 0.0f; }
    int             GetCursor() const { return cursor; }
    int             GetCurrentSegment() const { return currentSegment; }   // of the last evaluation by time
    const zTSplineSegment* GetSegments() const { return segments; }
    const float*    GetArcLengths() const { return arcLength; }

private:
    bool            Usable(const char* operation) const;
    void            FreeSegments();
    void            BuildSegments();
    zQUAT           KeyRotation(float u, float slerpParam, int j) const;
    void            PoseMatrix(const zTSplineSegment& seg, float s, const zVEC3& position, int mode, zMAT4& trafo) const;
    int             KeyIndex(float u) const;
    int             LocateByTime(float time, int& segment, float& s);
    void            Pose(const zTSplineSegment& seg, float s, int mode, float u, float slerpParam, int j, zMAT4& trafo) const;

    zTSplineSegment* segments = nullptr;
    int             numSegments = 0;
    float*          arcLength = nullptr;                        // numSegments + 1 entries
    float           totalLength = 0.0f;
    int             cursor = 0;
    int             currentSegment = 0;
    zCArray<zTSplineKey*> keys;
};
