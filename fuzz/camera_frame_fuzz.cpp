// ============================================================================
//  camera_frame_fuzz.cpp - the camera AI's frame step with any events
//
//  A camera in a small outdoor level runs frames driven by the input. The
//  first byte picks the mode (normal, swim or melee) and up to five
//  opponents, three bytes each: a place around the player, on it, or far
//  off. Then eight bytes a frame: the event word (4), the debug keys (1),
//  the frame time (1: 0, 0.001, 40, 100 or 100000 ms), a teleport of the
//  target (1) and a damaged camera matrix (1: NaN or infinity written into
//  one element). DoAI never crashes, and after every frame that ran the
//  camera matrix is finite again.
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
    "instance CAMMODSWIM (CCAMSYS) { f[0] = 2.0; f[2] = 4.0; f[18] = 2.0; };"
    "instance CAMMODMELEE (CCAMSYS) { f[0] = 3.0; f[1] = 1.6; f[2] = 4.5; f[3] = 28.0; f[18] = 3.0; i[4] = 1;"
    "  i[5] = 1; };"
    "instance CAMMODMELEEMULT (CCAMSYS) { f[0] = 3.6; f[1] = 1.6; f[2] = 5.5; f[3] = 34.0; f[18] = 3.0; i[4] = 1;"
    "  i[5] = 1; };";

// An opponent from three bytes: x and z steps of 50 around the player, and a
// height; the top bit of the third byte puts it on the player, the next one
// a hundred kilometres off.
zVEC3 OpponentPlace(const zVEC3& player, const uint8_t* b)
{
    if (b[2] & 0x80)
        return player;
    const float scale = b[2] & 0x40 ? 1.0e7f : 50.0f;
    return player + zVEC3(float(int8_t(b[0])) * scale, float(int(b[2] & 0x3f) - 32) * 10.0f, float(int8_t(b[1])) * scale);
}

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
    size_t at = 0;
    const uint8_t setup = size > 0 ? data[at++] : 0;
    zCArray<zCVob*> opponents;
    for (int i = 0; i < (setup >> 2) % 6 && at + 3 <= size; i++, at += 3) {
        zCVob* vob = new zCVob;
        s_world->InsertVob(vob);
        vob->SetWorldPosition(OpponentPlace(target->GetWorldPosition(), data + at));
        opponents.Append(vob);
    }
    const zTEXT* const modes[4] = { &CAMMODNORMAL, &CAMMODSWIM, &CAMMODMELEE, &CAMMODMELEEMULT };
    cam->LoadCamSys(*modes[setup & 3], 1, opponents);

    for (const size_t first = at; at + 8 <= size && at < first + 8 * 64; at += 8) {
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
    cam->ClearTargetList();
    for (int i = 0; i < opponents.GetNumInArray(); i++)
        delete opponents[i];
    return 0;
}
