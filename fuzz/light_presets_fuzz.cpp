// ============================================================================
//  light_presets_fuzz.cpp - the light presets file on any bytes
//
//  With the top bit of the first byte clear, a presets file of a few presets
//  (one animated) is written in the mode bit 0 picks (BINARY or ASCII), with
//  the count word from bits 1-2 (as written, 0, one more, 65535); the rest
//  of the input edits the written bytes (a 16-bit position and a byte each;
//  position 0 cuts the file). With the top bit set, the rest of the input is
//  the file. The presets are then read as at start-up, and every preset name
//  read (and a few others) is applied to a light in a world, which then
//  animates a few frames and is filed anew.
// ============================================================================
#include "zWorldFuzz.h"

#include "zArchiver.h"
#include "zFrameClock.h"
#include "zVobLight.h"
#include "zVobLightPreset.h"
#include "zWorld.h"

#include <string>
#include <vector>

namespace {

const char* const kFile = "lightPresets.tvx";
const char* const kDiskName = "LIGHTPRESETS.TVX";                // as the engine's files name it on disk

void WriteSample(int mode, int countChoice)
{
    zCVobLightPreset presets[3];
    presets[0].presetName = "FLICKER";
    presets[0].lightSettings.SetRange(400.0f, true);
    presets[0].lightSettings.rangeAniScale.Append(1.0f);
    presets[0].lightSettings.rangeAniScale.Append(0.8f);
    presets[0].lightSettings.rangeAniFPS = 0.006f;
    presets[0].lightSettings.colorAniList.Append(zTRGBA{255, 180, 90, 255});
    presets[0].lightSettings.colorAniList.Append(zTRGBA{200, 120, 60, 255});
    presets[0].lightSettings.colorAniFPS = 0.004f;
    presets[1].presetName = "STILL";
    presets[1].lightSettings.SetRange(150.0f, true);
    presets[2].presetName = "STILL";
    presets[2].lightSettings.lightStatic = 0;

    const int counts[] = {3, 0, 4, 65535};
    zCArchiver out;
    if (!out.OpenWriteFile(zTEXT(kFile), mode, 0))
        abort();
    out.WriteWord("numVobLightPresets", uint16_t(counts[countChoice]));
    for (zCVobLightPreset& p : presets)
        out.WriteObject(&p);
    if (!out.Close())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("lightpresetsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes;
    const auto sample = [](uint8_t first) {
        WriteSample((first & 1) ? zARC_MODE_ASCII : zARC_MODE_BINARY, (first >> 1) & 3);
        return zWorldFuzzReadFile(kDiskName);
    };
    if (!zWorldFuzzFileBytes(data, size, sample, bytes))
        return 0;
    zWorldFuzzWriteFile(kDiskName, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    zlightPresets.FreeArray();
    zCVobLight::LoadLightPresets();

    std::vector<zTEXT> names = {"FLICKER", "STILL", "still", ""};
    for (int i = 0; i < zlightPresets.GetNumInArray() && i < 8; ++i)
        names.push_back(zlightPresets[i].presetName);

    zCWorld* world = new zCWorld;
    auto* light = new zCVobLight;
    world->InsertVob(light);
    for (const zTEXT& name : names) {
        light->ApplyLightPreset(name);
        for (int frame = 0; frame < 3; ++frame) {
            zframeClock.SetFrameTime(45.0f);
            light->DoAnimation();
        }
        light->SetLightRange(light->lightData.range, true);
    }
    delete world;
    return 0;
}
