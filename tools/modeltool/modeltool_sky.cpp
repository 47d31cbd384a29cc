// ============================================================================
//  modeltool_sky.cpp - an outdoor level under its sky, drawn headless
//
//      modeltool sky LEVEL --time T [--out FILE.TGA] [--frames N]
//
//  loads the compiled world LEVEL (directories: the project's when the level
//  lies below a config.d, else the level's folder as the root), brings the
//  software board up at 640 x 480 and draws N frames (3 by default) of 40 ms
//  each, the random generator seeded with 1, from a camera 150 units above
//  the ground at the middle of the level, looking along +z and a little up. The
//  last frame's back buffer is written as a 24-bit TGA (when --out is given)
//  and its checksum printed: "sky T checksum XXXXXXXX" (CRC-32 of the 16-bit
//  pixels, row by row). Exit codes: 0 drawn, 1 the level could not be read
//  or the picture written, 2 usage.
// ============================================================================
#include "zSky.h"

#include "win.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zConfigScript.h"
#include "zCrc.h"
#include "zDisk.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zRandom.h"
#include "zRndGlide_Headless.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include "hostPath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int SkyUsage()
{
    std::fprintf(stderr, "usage: modeltool sky LEVEL --time T [--out FILE.TGA] [--frames N]\n");
    return 2;
}

// The level's directories; the level's path in the file layer's form.
bool SetUpLevel(const fs::path& level, zTEXT& below)
{
    fs::path root;
    for (fs::path dir = level.parent_path();; dir = dir.parent_path()) {
        std::error_code ec;
        if (fs::is_regular_file(dir / "config.d", ec)) {
            root = dir;
            break;
        }
        if (dir.parent_path() == dir)
            break;
    }
    if (!root.empty()) {
        hpChDir(level.parent_path().string());
        zInstallConfigScript();
        zconfig.Init(zTEXT());
    } else {
        root = level.parent_path();
        zconfig.InitDefault(root.string().c_str());
    }
    const fs::path rel = level.lexically_relative(root);
    below = ("\\" + rel.generic_string()).c_str();
    std::replace(below.begin(), below.end(), '/', '\\');
    return !rel.empty() && *rel.begin() != "..";
}

bool WriteTga(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = uint8_t(width), b[13] = uint8_t(width >> 8), b[14] = uint8_t(height), b[15] = uint8_t(height >> 8);
    b[16] = 24;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            b.push_back(uint8_t((p & 0x1F) << 3));
            b.push_back(uint8_t((p >> 5 & 0x3F) << 2));
            b.push_back(uint8_t((p >> 11) << 3));
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

} // namespace

int ModelToolSky(int argc, char** argv)
{
    if (argc < 3)
        return SkyUsage();
    std::string out;
    float time = -1.0f;
    int frames = 3;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--time")
            time = float(std::atof(argv[i + 1]));
        else if (opt == "--out")
            out = argv[i + 1];
        else if (opt == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
        else
            return SkyUsage();
    }
    if ((argc - 3) % 2 != 0 || time < 0.0f)
        return SkyUsage();

    const fs::path level = fs::absolute(argv[2]).lexically_normal();
    if (!out.empty())
        out = fs::absolute(out).string();
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
    zTEXT levelName;
    if (!SetUpLevel(level, levelName)) {
        std::fprintf(stderr, "modeltool: %s lies outside its root\n", argv[2]);
        return 1;
    }

    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    rnd->Vid_SetMode(640, 480, 16);
    zCWorld::InstallRenderCalls();
    zSkyInstall();
    int result = 0;
    {
        zCWorld world;
        if (!world.LoadWorldArchive(levelName, zWLD_LOAD_GAME_STARTUP)) {
            std::fprintf(stderr, "modeltool: %s could not be read\n", argv[2]);
            result = 1;
        } else {
            // 150 units above the ground at the level's middle (the box's
            // bottom when nothing lies below).
            const zAABB3D box = world.GetBspTree().GetRoot()->bbox3D;
            zVEC3 eye((box.mins.x + box.maxs.x) * 0.5f, box.mins.y, (box.mins.z + box.maxs.z) * 0.5f);
            const zVEC3 top(eye.x, box.maxs.y + 1.0f, eye.z);
            if (world.RayTestNearest(top, zVEC3(0.0f, box.mins.y - top.y - 1.0f, 0.0f), nullptr, zTRACERAY_STAT_ONLY))
                eye.y = world.rayReport.foundIntersection.y;
            eye.y += 150.0f;
            zCVob* camVob = new zCVob;
            world.InsertVob(camVob);
            camVob->trafo = zMAT4::MakeIdentity();
            camVob->trafo.PostRotateX(-10.0f);
            camVob->trafo.SetTranslation(eye);
            camVob->trafoOSToWS = camVob->trafo;
            zCRenderCamera camera;
            camera.vpWidth = 640, camera.vpHeight = 480;
            camera.vpWidthF = 640.0f, camera.vpHeightF = 480.0f;
            camera.vpRight = 639.0f, camera.vpBottom = 479.0f;
            camera.vpCenterX = 320.0f, camera.vpCenterY = 240.0f;
            camera.SetFOV(2.0f);
            camera.SetVob(camVob);
            camera.MakeCurrent();

            zSRand(1);
            zframeClock.Reset();
            zframeClock.SetFrameTime(40.0f);
            zCSkyControler* sky = world.SelectSkyControler();
            sky->SetTime(time);
            sky->SetFarZ(20000.0f);
            for (int f = 0; f < frames; ++f) {
                world.Render(&camera);
                zframeClock.totalTimeFloat += zframeClock.frameTimeFloat;
            }
            zglide.grSstIdle();
            const std::vector<uint16_t> pixels = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
            const uint32_t crc = zCCrc32::Update(0, pixels.data(), int(pixels.size() * 2));
            std::printf("sky %.4g checksum %08x\n", double(time), unsigned(crc));
            if (!out.empty() && !WriteTga(out, pixels, 640, 480)) {
                std::fprintf(stderr, "modeltool: %s could not be written\n", out.c_str());
                result = 1;
            }
            world.DeleteVobs(nullptr);
        }
    }
    zRndHeadless_Down();
    return result;
}
