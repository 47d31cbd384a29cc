// ============================================================================
//  modeltool_shot.h - what the picture-taking commands of the model tool
//  share: the configuration of the data folder above, the camera and the
//  screenshots
// ============================================================================
#pragma once

#include "zCamera.h"
#include "zConfig.h"
#include "zConfigScript.h"
#include "zRndGlide_Headless.h"
#include "zVob.h"

#include "glide.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The nearest folder at or above `dir` that holds config.d; empty for none.
inline fs::path FindConfigAbove(fs::path dir)
{
    for (;;) {
        std::error_code ec;
        if (fs::is_regular_file(dir / "config.d", ec))
            return dir;
        if (dir == dir.root_path() || dir.parent_path() == dir)
            return {};
        dir = dir.parent_path();
    }
}

// The configuration: the game's own (read through the configuration script)
// in a data folder or below one holding config.d, else the defaults with the
// working folder as the game root.
inline void InitToolConfig()
{
    const fs::path cwd = fs::current_path();
    if (!FindConfigAbove(cwd).empty()) {
        zInstallConfigScript();
        zconfig.Init(zTEXT());
    } else {
        zconfig.InitDefault(cwd.string().c_str());
    }
}

// The front buffer as a 24-bit picture, top row first (descriptor bit 5).
inline bool WriteShot(const std::string& path, int width, int height)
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

inline void SetUpCamera(zCRenderCamera& cam, zCVob* vob)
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


// The picture PREFIX_NNN.tga of `frame`, written into `folder` (the working
// folder when empty); its name is returned. `failed` is set with a line on
// stderr when it cannot be written.
inline std::string WriteFrameShot(int frame, const std::string& prefix, int& failed, const fs::path& folder = {})
{
    char number[16];
    std::snprintf(number, sizeof number, "_%03d.tga", frame);
    const std::string file = prefix + number;
    if (!WriteShot(folder.empty() ? file : (folder / file).string(), 640, 480)) {
        std::fprintf(stderr, "modeltool: cannot write %s\n", file.c_str());
        failed = 1;
    }
    return file;
}

// After a fifth, half and all of `frames`: the frame's picture is written
// (WriteFrameShot) and its name returned; empty on other frames.
inline std::string TakeShotAt(int frame, int frames, const std::string& prefix, int& failed, const fs::path& folder = {})
{
    if (frame != std::max(1, frames / 5) && frame != std::max(1, frames / 2) && frame != frames)
        return std::string();
    return WriteFrameShot(frame, prefix, failed, folder);
}
