// ============================================================================
//  camera_path_fuzz.cpp - recorded camera paths of any bytes
//
//  The input is the recorder's file as it lies in the cutscenes directory:
//  either archive mode, any key count, any entries. It is loaded; whatever
//  keys are kept must have finite positions and rising times; a path of 4
//  keys or more is then flown for 300 frames of 40 ms in every mode and must
//  keep the camera's vob finite; the path is saved and loaded again and must
//  come back with the same number of keys.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "oCutsceneRecorder.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zKeyframeSpline.h"
#include "zVob.h"

#include <cmath>
#include <cstdlib>

namespace {

struct zTFuzzFatalEnd {};

bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzScratchDir("camera-path-fuzz");
    zFuzzQuiet();
    zLOG::exitCallback = [] { throw zTFuzzFatalEnd(); };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("path.cs", data, size);
    zCRenderCamera camera;
    zCVob camVob;
    camera.SetVob(&camVob);
    zCRenderCamera::activeCam = &camera;
    try {
        oCCutsceneRecorder recorder;
        recorder.Load("path.cs");
        const int n = recorder.GetNumKeys();
        for (int i = 0; i < n; i++) {
            if (!Finite(recorder.GetKey(i)->position))
                abort();
            if (i > 0 && !(recorder.GetKey(i)->time > recorder.GetKey(i - 1)->time))
                abort();
        }
        if (!std::isfinite(recorder.GetTotalTime()) || recorder.GetTotalTime() <= 0.0f)
            abort();
        if (n >= 4) {
            zframeClock.SetFrameTime(40.0f);
            recorder.StartPlay();
            for (int mode = 0; mode < zCSREC_NUM_MODES; mode++) {
                recorder.SetLerpMode(mode);
                for (int frame = 0; frame < 100; frame++) {
                    recorder.DoFrame();
                    if (!Finite(camVob.GetWorldPosition()))
                        abort();
                }
            }
        }
        recorder.Save("again.cs");
        oCCutsceneRecorder again;
        again.Load("again.cs");
        if (again.GetNumKeys() != n)
            abort();
    } catch (const zTFuzzFatalEnd&) {
    }
    zCRenderCamera::activeCam = nullptr;
    return 0;
}
