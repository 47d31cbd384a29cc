// ============================================================================
//  zBenchCamera.h - the benchmarks' 640 x 480 camera
// ============================================================================
#pragma once

#include "zCamera.h"

// The viewport of a 640 x 480 frame, the field of view 2.0, far clip `farZ`
// (vobs drawn up to 3000), looking through `vob`.
inline void zBenchCamera640(zCRenderCamera& cam, zCBspVob* vob, float farZ)
{
    cam.vpWidth = 640;
    cam.vpHeight = 480;
    cam.vpWidthF = 640.0f;
    cam.vpHeightF = 480.0f;
    cam.vpRight = 639.0f;
    cam.vpBottom = 479.0f;
    cam.vpCenterX = 320.0f;
    cam.vpCenterY = 240.0f;
    cam.SetFOV(2.0f);
    cam.SetFarClipZ(farZ);
    cam.vobFarClipZ = 3000;
    cam.SetVob(vob);
}
