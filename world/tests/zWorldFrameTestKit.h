// ============================================================================
//  zWorldFrameTestKit.h - frames of a compiled world drawn on the software
//  board, read back as pictures
//
//  zCWorldFrameBoard brings the headless board up at 640 x 480 with fog off
//  and the world's render calls installed, and takes it down again. Frame
//  draws a world from an eye turned by yaw, then pitch (degrees; a positive
//  pitch looks down) and reads the back buffer, where the headless board
//  leaves every frame, as 8-bit RGB, top row first.
// ============================================================================
#pragma once

#include "zWorld.h"

#include "zCamera.h"
#include "zGlideHost.h"
#include "zRndGlide.h"
#include "zRndGlide_Headless.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

class zCWorldFrameBoard {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    zCWorldFrameBoard()
    {
        rnd = zRndHeadless_Up("voodoo2");
        if (!rnd)
            return;
        rnd->Vid_SetMode(kWidth, kHeight, 16);
        rnd->SetFog(0);
        zCWorld::InstallRenderCalls();
    }
    ~zCWorldFrameBoard()
    {
        zCRenderCamera::activeCam = nullptr;
        if (rnd)
            zRndHeadless_Down();
    }
    zCWorldFrameBoard(const zCWorldFrameBoard&) = delete;
    zCWorldFrameBoard& operator=(const zCWorldFrameBoard&) = delete;

    bool Up() const { return rnd != nullptr; }

    // `camVob` is a vob of `world` that carries the camera.
    std::vector<uint8_t> Frame(zCWorld& world, zCVob* camVob, const zVEC3& eye, float yaw, float pitch,
                               float farZ = 40000.0f)
    {
        zCRenderCamera cam;
        cam.vpWidth = kWidth;
        cam.vpHeight = kHeight;
        cam.vpWidthF = float(kWidth);
        cam.vpHeightF = float(kHeight);
        cam.vpRight = float(kWidth - 1);
        cam.vpBottom = float(kHeight - 1);
        cam.vpCenterX = float(kWidth) / 2;
        cam.vpCenterY = float(kHeight) / 2;
        cam.SetFOV(2.0f);
        cam.SetFarClipZ(farZ);
        cam.vobFarClipZ = 3000;
        cam.SetVob(camVob);
        camVob->trafo = zMAT4::MakeIdentity();
        camVob->trafo.PostRotateY(yaw);
        camVob->trafo.PostRotateX(pitch);
        camVob->trafo.SetTranslation(eye);
        camVob->trafoOSToWS = camVob->trafo;
        cam.MakeCurrent();
        rnd->BeginFrame();
        zTRGBA black{0, 0, 0, 255};
        rnd->Vid_Clear(black);
        zCPolygon::ResetClipPools();
        world.GetBspTree().Render();
        rnd->DrawDeferredPolys();
        rnd->EndFrame();
        zglide.grSstIdle();
        zCRenderCamera::activeCam = nullptr;
        std::vector<uint8_t> rgb;
        for (uint16_t c : zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER)) {
            rgb.push_back(uint8_t((c >> 11) * 255 / 31));
            rgb.push_back(uint8_t(((c >> 5) & 63) * 255 / 63));
            rgb.push_back(uint8_t((c & 31) * 255 / 31));
        }
        return rgb;
    }

    zCRnd_Glide* rnd = nullptr;
};
