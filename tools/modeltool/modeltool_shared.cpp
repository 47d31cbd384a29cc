// ============================================================================
//  modeltool_shared.cpp - number texts, the headless camera, screenshots
// ============================================================================
#include "modeltool_shared.h"

#include "zCamera.h"
#include "zRndGlide_Headless.h"
#include "zVob.h"

#include "glide.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

std::string zModelToolNum(float v)
{
    double r = std::round(double(v) * 10000.0) / 10000.0;
    if (r == 0.0)
        r = 0.0;                                                    // no "-0.0000"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", r);
    return buf;
}

std::string zModelToolVec(const zVEC3& v)
{
    return zModelToolNum(v.x) + " " + zModelToolNum(v.y) + " " + zModelToolNum(v.z);
}

void zModelToolSetUpCamera(zCRenderCamera& cam, zCVob* vob)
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
    cam.SetFarClipZ(20000.0f);
    cam.SetVob(vob);
}

bool zModelToolWriteShot(const std::string& path, int width, int height)
{
    const std::vector<uint16_t> pixels = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
    if (pixels.size() < size_t(width) * size_t(height))
        return false;
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = uint8_t(width), file[13] = uint8_t(width >> 8);
    file[14] = uint8_t(height), file[15] = uint8_t(height >> 8);
    file[16] = 24;
    file[17] = 0x20;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t v = pixels[size_t(y) * size_t(width) + size_t(x)];
            const uint8_t r = uint8_t((v >> 11) << 3), g = uint8_t(((v >> 5) & 63) << 2), b = uint8_t((v & 31) << 3);
            file.insert(file.end(), {b, g, r});
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
}
