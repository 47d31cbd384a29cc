// ============================================================================
//  light_textprops_fuzz.cpp - a light's old text block on any bytes
//
//  The input is the light's part of a text world: brace blocks and property
//  lines of any bytes. The light then animates a few frames and writes its
//  text again; every line is also parsed on its own, as the old world reader
//  hands lines over.
// ============================================================================
#include "zWorldFuzz.h"

#include "zDisk_File.h"
#include "zFrameClock.h"
#include "zVobLight.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("lighttextfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zWorldFuzzWriteFile("FUZZ.TXT", data, size);

    zCVobLight light;
    zFILE_FILE file;
    if (file.Open(zTEXT("FUZZ.TXT")) != 0)
        abort();
    light.ReadTextProps(file, 0);
    file.Close();
    for (int frame = 0; frame < 6; ++frame) {
        zframeClock.SetFrameTime(frame * 37.0f);
        light.DoAnimation();
    }
    (void)light.lightData.GetPropertyText();

    zCVobLightSettings settings;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        zTEXT line(text.substr(start, end - start));
        line.ToUpper();
        settings.ParsePropertyLine(line);
        start = end + 1;
    }
    zCArray<zCVobLight*> lights;
    lights.Append(&light);
    (void)zCVobLight::SumLightColorAtPos(lights, zVEC3(1.0f, 2.0f, 3.0f));
    return 0;
}
