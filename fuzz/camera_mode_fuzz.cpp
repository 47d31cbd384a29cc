// ============================================================================
//  camera_mode_fuzz.cpp - a camera mode record with any values
//
//  The first 148 bytes are taken bit for bit as the mode record of a mode
//  that the script leaves as it finds it; the load derives the limits and
//  the smoothing from them. Then a few frames of focus, the ideal pose, the
//  orbit positions and the position tests run in a small outdoor level, and
//  a transition moves the camera vob. Nothing may crash or hang, no ring
//  index may leave its window, and the camera vob stays at finite places
//  whenever it was sent to one. Two follow steps end it (searches, the
//  fallbacks and the spline move with the same limits).
//
//  The camera links the 2D layer, which reaches the framework (zFuzzApp.h).
//  Bytes after the record: pairs of (azimuth, elevation) floats for the orbit.
// ============================================================================
#include "zWorldFuzz.h"
#include "zFuzzApp.h"

#include "zCameraFuzz.h"

#include <cmath>
#include <cstring>

namespace {

zCWorld* s_world = nullptr;

bool Finite(const zVEC3& v) { return zFuzzFinite(v); }

const char kScript[] =
    "class CCAMSYS { var float f[28]; var int i[9]; };"
    "instance FUZZMODE (CCAMSYS) {};"
    "instance CAMMODLOOK (CCAMSYS) {};"
    "instance CAMMODSHOULDER (CCAMSYS) {};";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("cameramodefuzz");
    s_world = zFuzzCameraWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(zTCamModeRecord))
        return 0;
    zTCameraFuzzRig rig(s_world, kScript);
    zCAICamera* cam = rig.cam;
    zCVob* camVob = rig.camVob;

    std::memcpy(&cam->modeRecord, data, sizeof(zTCamModeRecord));
    cam->LoadCamSys("FUZZMODE", 1, zCArray<zCVob*>());
    if (cam->camPosAvgWindow < 1 || cam->camPosAvgWindow > 100)
        abort();

    cam->frameTimeSec = 0.05f;
    for (int frame = 0; frame < 4; frame++) {
        cam->moveFlags = frame % 2 ? TARGET_MOVED : TARGET_STAND | TARGET_ROT_NONE;
        cam->CalcFocusPose();
        zVEC3 ideal = cam->IdealPosition();
        cam->IsValidCamPos(ideal, frame & 1, (frame >> 1) & 1, 1);
        cam->UpdatePosMemory(1);
        zVEC3 pushed = ideal;
        if (Finite(ideal))
            cam->PushSphereClear(pushed, cam->focusPos, 15.0f);
        cam->LookAtFocus(2.0f);
    }
    for (size_t at = sizeof(zTCamModeRecord); at + 8 <= size; at += 8) {
        float az, el;
        std::memcpy(&az, data + at, 4);
        std::memcpy(&el, data + at + 4, 4);
        zTCamCandidate cand{ cam->modeRecord.bestRange, 0.0f };
        cam->OrbitPositionClear(az, el, cand, cam->targetTrafo);
        cam->RotationAtAngles(az, el);
    }
    const zVEC3 ideal = cam->IdealPosition();
    if (Finite(ideal)) {
        const zVEC3 before = camVob->GetWorldPosition();
        cam->StartTransition(ideal, nullptr, 0.1f, 2);
        for (int i = 0; i < 8 && cam->TransitionStep(); i++) {}
        if (Finite(before) && !Finite(camVob->GetWorldPosition()))
            abort();
    }
    // The follow step with these limits: searches, fallbacks and the spline
    // move; the camera vob stays at finite places.
    for (int frame = 0; frame < 2; frame++) {
        const zVEC3 before = camVob->GetWorldPosition();
        cam->moveFlags = frame ? TARGET_MOVED : TARGET_STAND | TARGET_ROT_NONE;
        cam->aiPos = before;
        cam->StandardFollowStep();
        if (Finite(before) && !Finite(camVob->GetWorldPosition()))
            abort();
    }
    for (const zTCamRing* ring : { &cam->camPosRing, &cam->focusRing, &cam->targetRing })
        if (ring->writeIndex >= 100)
            abort();
    return 0;
}
