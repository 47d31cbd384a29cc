// ============================================================================
//  camera_frame_fuzz.cpp - the camera AI's frame step with any events
//
//  A camera in a small outdoor level runs frames driven by the input, eight
//  bytes a frame: the event word (4), the debug keys (1), the frame time
//  (1: 0, 0.001, 40, 100 or 100000 ms), a teleport of the target (1) and a
//  damaged camera matrix (1: NaN or infinity written into one element).
//  DoAI never crashes, and after every frame that ran the camera matrix is
//  finite again.
// ============================================================================
#include "zWorldFuzz.h"
#include "zFuzzApp.h"

#include "zCameraFuzz.h"
#include "zFrameClock.h"
#include "winInput.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

zCWorld* s_world = nullptr;

const char kScript[] =
    "class CCAMSYS { var float f[28]; var int i[9]; };"
    "instance CAMMODNORMAL (CCAMSYS) { f[0] = 3.0; f[1] = 1.0; f[2] = 6.0; f[3] = 20.0; f[4] = -60.0; f[5] = 80.0;"
    "  f[7] = -180.0; f[8] = 180.0; f[18] = 2.0; i[4] = 1; };"
    "instance CAMMODLOOK (CCAMSYS) { f[0] = 1.4; f[1] = 0.9; f[2] = 3.0; f[5] = 60.0; f[4] = -60.0;"
    "  f[7] = -100.0; f[8] = 100.0; f[18] = 2.0; i[4] = 1; };"
    "instance CAMMODSHOULDER (CCAMSYS) { f[0] = 1.2; f[1] = 0.8; f[2] = 2.0; f[3] = 8.0; f[6] = 25.0; f[18] = 2.0; };"
    "instance CAMMODSWIM (CCAMSYS) { f[0] = 2.0; f[2] = 4.0; f[18] = 2.0; };";

const float kFrameTimes[5] = { 0.0f, 0.001f, 40.0f, 100.0f, 100000.0f };

bool FiniteMatrix(const zMAT4& m)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("cameraframefuzz");
    s_world = zFuzzCameraWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zTCameraFuzzRig rig(s_world, kScript);
    zCAICamera* cam = rig.cam;
    zCVob* target = rig.target;
    zCVob* camVob = rig.camVob;
    cam->LoadCamSys(size & 1 ? CAMMODSWIM : CAMMODNORMAL, 1, zCArray<zCVob*>());

    for (size_t at = 0; at + 8 <= size && at < 8 * 64; at += 8) {
        int events;
        std::memcpy(&events, data + at, 4);
        const uint8_t keys = data[at + 4];
        WinKeyState[17] = keys & 1;
        WinKeyState[18] = (keys >> 1) & 1;
        WinKeyState[88] = (keys >> 2) & 1;
        const float ms = kFrameTimes[data[at + 5] % 5];
        zframeClock.SetFrameTime(ms);
        const uint8_t jump = data[at + 6];
        if (jump & 0x80)
            target->SetWorldPosition(target->GetWorldPosition() +
                                     zVEC3(float(jump & 0x7f) * 100.0f, 0.0f, -float(jump & 0x7f) * 37.0f));
        const uint8_t damage = data[at + 7];
        if (damage & 0x80)
            camVob->trafoOSToWS[(damage >> 2) & 3][damage & 3] =
                damage & 0x40 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
        if (events)
            cam->SetEventFlags(events);
        int done = 1;
        cam->DoAI(camVob, done);
        if (ms != 0.0f && !FiniteMatrix(camVob->trafoOSToWS))
            abort();
    }
    std::memset(WinKeyState, 0, sizeof(WinKeyState));
    zframeClock.Reset();
    return 0;
}
