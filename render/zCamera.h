// ============================================================================
//  zCamera.h - the 3D camera and the debug-line queue
//
//  zCRenderCamera turns the world into the picture: the world-to-camera
//  matrix of the vob it follows, the six frustum planes with their sign types,
//  the box-against-frustum test, the projection to pixels and back, and the
//  camera shake. One camera is current at a time (activeCam); the BSP
//  renderer, the polygon clipper and the lighting read it and its published
//  eye position (activeCamPos) directly.
//
//  The camera vob and the 2D view belong to higher layers. The camera reads
//  its vob's world transform from the vob's zCBspVob part and reaches the
//  rest only through the two call tables below, which those layers install;
//  until then the operations that need them do nothing.
//
//  zCScreenLineList queues 2D debug lines (pixels of the view) during a frame;
//  Flush draws them into the view inside the renderer's frame-buffer bracket.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBSP_Filing.h"
#include "zBVolume.h"

#include <cstdint>

class zCVob;
class zCView;

// What the camera needs of its vob besides its world transform (the world
// layer fills it in).
struct zTCameraVobCalls {
    const zMAT4&    (*GetTrafoLocal)(const zCBspVob* vob);      // trafo, parent space
    bool            (*HasHomeWorld)(const zCBspVob* vob);       // the vob belongs to a world
    void            (*Translate)(zCBspVob* vob, float dx, float dy, float dz);
    void            (*SetWorldPosition)(zCBspVob* vob, const zVEC3& pos);
};

// What the camera needs of the 2D views (the screen-view layer fills it in).
struct zTCameraViewCalls {
    void            (*GetViewport)(zCView* view, int& x, int& y, int& width, int& height,
                                   int& pitch, void*& buffer, int& bitsPerPixel);
    int             (*ClipLine)(zCView* view, int& x1, int& y1, int& x2, int& y2);  // 0: wholly outside
    void            (*Line)(zCView* view, int x1, int y1, int x2, int y2, int color); // virtual coordinates
    int             (*PixelToVirtualX)(zCView* view, int x);
    int             (*PixelToVirtualY)(zCView* view, int y);
    zCView*         (*GetScreen)();                             // the view covering the whole screen
};

// Pixel coordinates from floats: truncated or rounded, clamped to the int
// range (NaN gives 0), so that wild camera-space points never overflow.
int zFloatToIntTrunc(float value);
int zFloatToIntRound(float value);

// ----------------------------------------------------------------------------
//  zCRenderCamera
// ----------------------------------------------------------------------------
class zCRenderCamera {
public:
    enum { FRUSTUM_PLANES = 6, FRUSTUM_FAR = 4, FRUSTUM_EYE = 5, CLIP_FLAGS_ALL = 63 };

                    zCRenderCamera();                           // identity, no view, no vob, SetFOV(2.0)

    // Set-up
    void            SetTargetView(zCView* view);                // then UpdateViewport
    zCView*         GetTargetView() const { return targetView; }
    void            UpdateViewport();                           // from the view; SetFOV(fovFactor); planes
    void            SetFOV(float factor);                       // projection only, planes not rebuilt
    void            SetVob(zCBspVob* vob) { connectedVob = vob; }
    zCVob*          GetVob() const { return connectedVob ? connectedVob->owner : nullptr; }
    void            SetFarClipZ(float z) { farClipZ = z; }
    float           GetFarClipZ() const { return farClipZ; }

    // Per frame
    void            MakeCurrent();                              // activeCam, matrices, activeCamPos, planes
    void            BuildFrustumPlanes();                       // eye taken from activeCamPos
    int             ClassifyBBox3D(const zAABB3D& box, int& clipFlags) const; // 1 out, 0 in, 2 crossing; clears inside bits

    // Projection (camera space <-> pixels)
    void            ProjectToScreen(const zVEC3& p, float& x, float& y) const;
    void            BackProject(float x, float y, zVEC3& p) const;      // p.z given
    bool            IsInViewport(float x, float y) const;       // 0 <= x < width, 0 <= y < height

    // Shake
    void            AddEarthquake(const zVEC3& point, float radiusSq, float durationMs, const zVEC3& amplitude);
    void            UpdateShake();                              // before drawing: moves the vob
    void            RestoreShakePosition();                     // after drawing: puts it back

    // Debug drawing through the current camera (nothing without one)
    static void     DrawLine3D(const zVEC3& a, const zVEC3& b, int color);        // queued
    static void     DrawCamSpaceLine(const zVEC3& a, const zVEC3& b, int color);  // at once, with depth
    static void     DrawBBox3D(const zAABB3D& box, int color);                    // 12 edges, with depth
    static void     DrawSphere3D(const zSPHERE3D& sphere, int color);             // queued circle
    static float    GetScreenArea(const zAABB3D& box);          // square pixels; FLT_MAX behind the eye

    // The current camera and its world eye position
    static zCRenderCamera* activeCam;
    static zVEC3    activeCamPos;

    // Calls into the higher layers (null members: those operations do nothing)
    static zTCameraVobCalls  vobCalls;
    static zTCameraViewCalls viewCalls;

    // The data, in this order; read directly by the renderer and the BSP.
    zPLANE          frustumPlanes[FRUSTUM_PLANES];              // 0,1 horizontal sides, 2,3 vertical, 4 far, 5 eye
    uint8_t         signBits[FRUSTUM_PLANES];
    int             vpPosX = 0, vpPosY = 0;
    int             vpWidth = 0, vpHeight = 0;
    float           vpWidthF = 0.0f, vpHeightF = 0.0f;
    float           vpRight = 0.0f, vpBottom = 0.0f;
    float           vpCenterX = 0.0f, vpCenterY = 0.0f;
    int             vpPitch = 0;
    void*           vpBuffer = nullptr;
    int             vpBpp = 0;
    zCView*         targetView = nullptr;
    zMAT4           camMatrix;                                  // world to camera
    zMAT4           camMatrixInv;                               // camera to world: the vob's transform
    int             shakeToggle = 0;
    float           shakeFactor = 0.0f;
    zVEC3           shakeAmplitude{0.0f, 0.0f, 0.0f};
    zVEC3           shakeSavedPos{0.0f, 0.0f, 0.0f};
    float           shakeRate = 0.0f;
    float           reserved200[2] = {200.0f, 200.0f};          // kept for the layout; unused here
    float           farClipZ = 100.0f;
    float           projScale = 0.0f;
    float           invProjScale = 0.0f;
    int             reserved0[4] = {0, 0, 0, 0};
    int             vobFarClipZ = 2000;                         // outdoor vob gathering stops here
    zCBspVob*       connectedVob = nullptr;
    float           fovFactor = 2.0f;
    float           scaleX = 0.0f, scaleY = 0.0f;
    float           frustumSinY = 0.0f, frustumCosY = 0.0f;
    float           frustumSinX = 0.0f, frustumCosX = 0.0f;

private:
    zVEC3           ToWorldNormal(const zVEC3& camNormal) const;    // transposed rotation of camMatrix
    void            SetFrustumPlane(int index, const zVEC3& normal, float distance);
    bool            ProjectSegment(zVEC3 a, zVEC3 b, int& x1, int& y1, int& x2, int& y2, float& z1, float& z2) const;
    static zCRenderCamera* MakeActiveCurrent();                 // activeCam made current again, or null
};

// ----------------------------------------------------------------------------
//  zCScreenLineList - the frame's 2D debug lines
// ----------------------------------------------------------------------------
class zCScreenLineList {
public:
    enum { MAX_LINES = 4096 };

    struct zTLine { int x1, y1, x2, y2, color; };

    void            AddLine(int x1, int y1, int x2, int y2, int color);  // a full list drops the new line
    int             Flush(zCView* view);                        // draws and empties; 0 when empty
    void            Clear() { numLines = 0; }
    int             GetNumLines() const { return numLines; }
    const zTLine&   GetLine(int index) const { return lines[index]; }

    int             capacity = 0;                               // 0 until first use
    int             numLines = 0;
    zTLine*         lines = nullptr;

                    ~zCScreenLineList() { delete[] lines; }
};

extern zCScreenLineList zlineCache;                             // the one queue, flushed once per frame
