// ============================================================================
//  modeltool_shot.h - what the drawing commands of modeltool share: the game
//  root above the working folder, the camera of a 640 x 480 picture and the
//  software board's front buffer written as a picture
// ============================================================================
#pragma once

#include "zCamera.h"
#include "zConfig.h"
#include "zConfigScript.h"
#include "zRndGlide_Headless.h"

#include "glide.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The nearest folder at or above dir that holds config.d; empty when none.
inline std::filesystem::path zModelToolFindConfigAbove(std::filesystem::path dir)
{
    for (;;) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir / "config.d", ec))
            return dir;
        if (dir == dir.root_path() || dir.parent_path() == dir)
            return {};
        dir = dir.parent_path();
    }
}

// The game's configuration: from the config.d at or above the working folder
// (the game's data folder), else the default directories below it.
inline void zModelToolInitConfig()
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    if (!zModelToolFindConfigAbove(cwd).empty()) {
        zInstallConfigScript();
        zconfig.Init(zTEXT());
    } else {
        zconfig.InitDefault(cwd.string().c_str());
    }
}

// The front buffer as a 24-bit picture, top row first (descriptor bit 5).
inline bool zModelToolWriteShot(const std::string& path, int width, int height)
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

// The picture of a frame as PREFIX_NNN.tga; a failure is told and sets result to 1.
inline std::string zModelToolSaveShot(const std::string& prefix, int frame, int& result)
{
    char number[16];
    std::snprintf(number, sizeof number, "_%03d.tga", frame);
    const std::string file = prefix + number;
    if (!zModelToolWriteShot(file, 640, 480)) {
        std::fprintf(stderr, "modeltool: cannot write %s\n", file.c_str());
        result = 1;
    }
    return file;
}

inline void zModelToolSetUpCamera(zCRenderCamera& cam, zCVob* vob, float fov)
{
    cam.vpWidth = 640;
    cam.vpHeight = 480;
    cam.vpWidthF = 640.0f;
    cam.vpHeightF = 480.0f;
    cam.vpRight = 639.0f;
    cam.vpBottom = 479.0f;
    cam.vpCenterX = 320.0f;
    cam.vpCenterY = 240.0f;
    cam.SetFOV(fov);
    cam.SetFarClipZ(20000.0f);
    cam.SetVob(vob);
}
