// ============================================================================
//  zTextureTestKit.h - a renderer whose textures are plain records
//
//  zCTestTexRenderer becomes `zrenderer` for a test's lifetime and makes
//  zCTestTexture objects: 64 x 32 texels, mean colour (10, 20, 30) and a
//  count of LoadData calls. The frame-file check of texture loading is
//  pointed at a set of names the test fills.
// ============================================================================
#pragma once

#include "zBareRenderer.h"
#include "zMaterial.h"
#include "zTexture.h"

#include <set>
#include <string>

namespace {

class zCTestTexture : public zCTexture {
public:
    void        GetDimensions(int& width, int& height) override { width = 64; height = 32; }
    void        LoadData() override { ++loads; }
    void        ReleaseData() override {}
    void        Draw(int, int, int, int) override {}
    zTRGBA      GetMeanColor() override { return zTRGBA{10, 20, 30, 77}; }

    int         loads = 0;
};

class zCTestTexRenderer : public zCBareRenderer {
public:
    zCTestTexRenderer()
    {
        saved = zrenderer;
        zrenderer = this;
        savedExists = zCTexture::s_frameExists;
        zCTexture::s_frameExists = &Exists;
        Frames().clear();
    }
    ~zCTestTexRenderer() override
    {
        zrenderer = saved;
        zCTexture::s_frameExists = savedExists;
    }
    zCTexture*  CreateTexture() override { ++created; return new zCTestTexture; }
    zTEXT       GetTextureFileExt() override { return "-C.TEX"; }

    // Compiled frame files that exist, by candidate name ("WATER_A0").
    static std::set<std::string>& Frames() { static std::set<std::string> frames; return frames; }

    int         created = 0;

private:
    static bool Exists(const zTEXT& candidate) { return Frames().count(candidate) != 0; }
    zCRenderer* saved;
    bool        (*savedExists)(const zTEXT&);
};

} // namespace
