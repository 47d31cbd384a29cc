// ============================================================================
//  decal_text_fuzz.cpp - the decal's text form on any bytes
//
//  The input (or, with the first byte's top bit clear, a decal block edited
//  by the rest of the input) is read three ways: as a whole text
//  (ParsePropertyText), from a file with its brace depth (ReadPropertyText)
//  and line by line (ParsePropertyLine). What was read is drawn in every
//  camera alignment; its text form, read back, must give the same finite
//  dimensions, offset, sidedness and blend function.
// ============================================================================
#include "zWorldFuzz.h"

#include "zTextureTestKit.h"

#include "zCamera.h"
#include "zDecal.h"
#include "zDisk_File.h"

#include <cmath>
#include <string>

namespace {

const char* const kSample =
    "zCDecal ()\n{\ndecalDim (12.5 7)\ndecalOffset (-3 4)\ndecal2Sided (1)\ndecalAlphaFunc (ADD)\n"
    "decalTexAniFPS (15)\n}\n";

bool Finite(const zCDecal& d)
{
    return std::isfinite(d.decalDim.x) && std::isfinite(d.decalDim.y) && std::isfinite(d.decalOffset.x) &&
           std::isfinite(d.decalOffset.y);
}

void Draw(zCDecal& decal, zCRenderCamera& cam)
{
    for (int mode = 0; mode <= 2; ++mode) {
        cam.MakeCurrent();
        decal.RenderQuad(mode, mode == 1 ? -1 : 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("decalfuzz");
    static zCTestTexRenderer renderer;
    zCDecal::CreateMeshes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes;
    if (!zWorldFuzzFileBytes(data, size, [](uint8_t) { return std::string(kSample); }, bytes))
        return 0;

    zCVob camVob;
    camVob.trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, -100.0f));
    camVob.trafoOSToWS = camVob.trafo;
    zCRenderCamera cam;
    cam.vpWidth = 320;
    cam.vpHeight = 240;
    cam.UpdateViewport();
    cam.SetVob(&camVob);

    zCDecal whole;
    whole.ParsePropertyText(bytes);
    Draw(whole, cam);

    zWorldFuzzWriteFile("DECAL.TXT", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    zCDecal read;
    {
        zFILE_FILE file;
        if (file.Open(zTEXT("DECAL.TXT")) == 0) {
            read.ReadPropertyText(file, 0);
            file.Close();
        }
    }
    Draw(read, cam);

    zCDecal lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        zTEXT line = bytes.substr(start, end - start);
        line.ToUpper();
        lines.ParsePropertyLine(line);
        start = end + 1;
    }

    if (Finite(read)) {
        zCDecal back;
        back.ParsePropertyText(read.GetPropertyText());
        if (back.decalDim.x != read.decalDim.x || back.decalDim.y != read.decalDim.y ||
            back.decalOffset.x != read.decalOffset.x || back.decalOffset.y != read.decalOffset.y ||
            back.decal2Sided != read.decal2Sided || back.material.alphaFunc != read.material.alphaFunc)
            abort();
    }
    zCRenderCamera::activeCam = nullptr;
    return 0;
}
