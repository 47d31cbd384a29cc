// ============================================================================
//  campath.cpp - the intro's camera flight over the hall
//
//      campath OUT.CS
//
//  Writes the camera path that flies behind the main menu: eight keys on a
//  circle around the hall's centre, between the pillars and the walls, each
//  looking at the centre and a little down, and a loop key that closes the
//  circle. The path goes through the recorder's own Save, into the current
//  directory; the archive's date is fixed, so the same program writes the
//  same bytes. Exit status 0 when written, 1 when not, 2 usage.
// ============================================================================
#include "oCutsceneRecorder.h"

#include "cMath.h"
#include "zError.h"
#include "zTime.h"

#include "win.h"

#include <cmath>
#include <cstdio>
#include <ctime>

// What the application framework asks of a program linked with it: its
// description and a main it never runs here.
const WinApplicationInfo WinAppInfo = {
    "Skarbel Camera Path", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Camera Path", "1.0", 0,
    "Skarbel Camera Path", "skarbelcampath", "skarbelcampath.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}

namespace {

constexpr int   kKeys = 8;
constexpr float kRadius = 1050.0f;                              // the hall is 3000 across, pillars at +-600
constexpr float kLowest = 220.0f, kRise = 120.0f;               // the flight's heights (the hall is 600 high)
constexpr float kLookAt = 120.0f;                               // the height of the point looked at
constexpr float kPassSeconds = 24.0f;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: campath OUT.CS\n");
        return 2;
    }
    struct tm fixed = {};
    fixed.tm_year = 2026 - 1900;
    fixed.tm_mday = 1;
    zFixLocalTime(&fixed);

    oCCutsceneRecorder recorder;
    for (int i = 0; i < kKeys; i++) {
        const float a = float(i) * 2.0f * float(M_PI) / float(kKeys);
        const zVEC3 at(kRadius * std::cos(a), kLowest + kRise * float(i % 2), kRadius * std::sin(a));
        zVEC3 dir = zVEC3(0.0f, kLookAt, 0.0f) - at;
        dir = dir * (1.0f / dir.Length());
        zQUAT rotation;
        rotation.FromMatrix(cMath::DirToMatrix(at, dir));
        recorder.AddKey(at, rotation);
    }
    recorder.AddKey(1);
    recorder.SetTotalTime(kPassSeconds);
    recorder.SetLerpMode(zCSREC_MODE_IGNORE_ROLL);
    return recorder.Save(argv[1]) ? 0 : 1;
}
