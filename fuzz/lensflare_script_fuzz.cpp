// ============================================================================
//  lensflare_script_fuzz.cpp - the lens-flare script on any bytes
//
//  With the top bit of the first byte clear, a script of a few effects (an
//  empty block, coronas, a flare string) is written and the rest of the
//  input edits its bytes (a 16-bit position and a byte each; position 0 cuts
//  the script). With the top bit set, the rest of the input is the script.
//  The script is then read as at start-up, and every effect (and numbers
//  beside them) is drawn over a light in a world through a camera and at
//  screen points, and given an opacity.
// ============================================================================
#include "zWorldFuzz.h"

#include "zBareRenderer.h"

#include "zCamera.h"
#include "zRenderer.h"
#include "zVobLight.h"
#include "zWorld.h"

#include <filesystem>
#include <string>

namespace {

const char* const kDiskName = "_intern/lensflare.txt";

const char* const kSample =
    "// effects\n"
    "LENSFLARE EMPTY\n{\n}\n"
    "LENSFLARE GLOW\n{\n"
    "    *CORONA (\"FLARE_GLOW.TGA\" 400 30 200 1000)\n"
    "}\n"
    "LENSFLARE STRING\n{\n"
    "    *CORONA (\"FLARE_STAR.TGA\" 300 255 255 0)\n"
    "    *FLARE  (\"FLARE_RING.TGA\" 1600 60 0.5)\n"
    "    *FLARE  (\"FLARE_DISC.TGA\" 2800 50 1.3)\n"
    "    *FLARE  (\"FLARE_RING.TGA\" 1000 40 2.0)\n"
    "}\n";

// A renderer that draws nothing: the flares go through the whole mesh path.
zCBareRenderer s_renderer;

// A camera over a 640 x 480 viewport looking along +z from its vob.
void SetUpCamera(zCRenderCamera& cam, zCVob* camVob)
{
    cam.vpWidth = 640;
    cam.vpHeight = 480;
    cam.UpdateViewport();
    cam.SetFarClipZ(2500.0f);
    cam.SetVob(camVob);
    cam.MakeCurrent();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("lensflarefuzz");
    std::filesystem::create_directories("_intern");
    zrenderer = &s_renderer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes;
    if (!zWorldFuzzFileBytes(data, size, [](uint8_t) { return std::string(kSample); }, bytes))
        return 0;
    zWorldFuzzWriteFile(kDiskName, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    zCVobLight::LoadLensFlareScript();
    const int count = zCVobLightSettings::s_numLensFlareFX;

    zCWorld* world = new zCWorld;
    zCVob* camVob = new zCVob;
    world->InsertVob(camVob);
    auto* light = new zCVobLight;
    world->InsertVob(light);
    zCRenderCamera cam;
    SetUpCamera(cam, camVob);

    // Depths near, past the fade distances and close to the far clip.
    const zVEC3 places[] = {zVEC3(0, 0, 100), zVEC3(200, 100, 1000), zVEC3(-50, 30, 2400), zVEC3(0, 0, -10)};
    for (int fxNo = -1; fxNo <= count + 1 && fxNo <= 64; ++fxNo) {
        for (const zVEC3& at : places) {
            light->trafo = zMAT4::MakeTranslation(at);
            light->trafoOSToWS = light->trafo;
            zCVobLight::RenderLensFlare(fxNo, light);
        }
        zCVobLight::RenderLensFlareAtScreenPos(fxNo, 100.0f, 400.0f);
        zCVobLight::SetLensFlareFXAlpha(fxNo, fxNo * 37);
        light->lightData.SetLensFlareFX(fxNo);
    }

    zCRenderCamera::activeCam = nullptr;
    delete world;
    zCVobLight::ReleaseLensFlares();
    return 0;
}
