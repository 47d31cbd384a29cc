// ============================================================================
//  zViewTest.h - what the 2D tests share
//
//  zViewTest brings the Glide renderer up headless on the software board,
//  sets 640 x 480 through the views (which makes the screen view) and takes
//  everything down again; every process-wide value of the 2D layer is reset.
//  zCScratchRoot gives a test an empty root directory for files.
//  Tiny fonts in both formats are built in memory.
// ============================================================================
#pragma once

#include "zConfig.h"
#include "zDisk.h"
#include "zFont.h"
#include "zFrameClock.h"
#include "zGrafix.h"
#include "zObjectFactory.h"
#include "zRndGlide_Headless.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zView.h"

#include "hostPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// Little-endian byte building.
inline void zPutU16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void zPutU32(std::vector<uint8_t>& b, uint32_t v) { zPutU16(b, v & 0xFFFF); zPutU16(b, v >> 16); }

// A picture-glyph font of height h: glyph of code c is widths[c] x h pixels,
// all of pixel value colours[c] (0 where a row is given as blank).
inline std::vector<uint8_t> zMakePictureFont(int h, const std::vector<std::pair<int, int>>& glyphs, uint16_t color)
{
    uint8_t widths[256] = {};
    uint32_t offsets[256] = {};
    uint32_t size = 0;
    for (auto [code, width] : glyphs) {
        widths[code] = uint8_t(width);
        offsets[code] = size;
        size += uint32_t(width * h * 2);
    }
    std::vector<uint8_t> b;
    zPutU16(b, 1);
    zPutU32(b, uint32_t(glyphs.size()));
    zPutU32(b, uint32_t(h));
    b.insert(b.end(), widths, widths + 256);
    for (uint32_t o : offsets)
        zPutU32(b, o);
    zPutU32(b, size);
    for (auto [code, width] : glyphs)
        for (int i = 0; i < width * h; ++i)
            zPutU16(b, (i % width) == 0 ? 0 : color);      // first column clear: keyed
    return b;
}

// A bit-glyph font of height h whose glyphs of the given codes are set
// wholly (every bit of width x h); the blank's bits are all set too.
inline std::vector<uint8_t> zMakeBitFont(int h, const std::vector<std::pair<int, int>>& glyphs, int words)
{
    std::vector<uint8_t> b;
    zPutU16(b, 0);
    zPutU16(b, uint16_t(h));
    uint8_t widths[256] = {};
    for (auto [code, width] : glyphs)
        widths[code] = uint8_t(width);
    b.insert(b.end(), widths, widths + 256);
    zPutU16(b, uint16_t(words));
    std::vector<uint32_t> data(size_t(words) * 256, 0);
    for (int code = 0; code < 256; ++code) {
        int bits = (code == 32 ? 3 : widths[code]) * h;
        for (int i = 0; i < bits && i < words * 32; ++i)
            data[size_t(code) * words + size_t(i / 32)] |= 1u << (i % 32);
    }
    for (uint32_t w : data)
        zPutU32(b, w);
    return b;
}

class zViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zconfig.SetCommandLine("");
        zCImage2D::ResetState();
        zCView::ResetState();
        zframeClock.Reset();
        log.Clear();
    }

    void TearDown() override
    {
        zCView::ResetState();
        zCImage2D::ResetState();
        zRndHeadless_Record(false);
        zRndHeadless_Down();
        FreeGlideLibrary();
        zconfig.SetCommandLine("");
    }

    // The renderer and the screen view at the given mode.
    void Up(int width = 640, int height = 480, const char* board = "voodoo2")
    {
        zRndHeadless_Up(board);
        zCView::SetVideoMode(width, height, 16);
        log.Clear();
    }

    // The board's back buffer and its width.
    std::vector<uint16_t> Back(int& width)
    {
        std::vector<uint16_t> pixels = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
        width = int(zCView::s_screen ? zCView::s_screen->GetPixelWidth() : 640);
        return pixels;
    }

    // Virtual coordinates of pixel p in a view (round trip exact for these sizes).
    static int VX(const zCView& v, int p) { return v.PixelToVirtualX(p); }
    static int VY(const zCView& v, int p) { return v.PixelToVirtualY(p); }

    static uint16_t Px(const zCView& v, int x, int y)
    {
        const uint8_t* p = v.GetPixels() + size_t(y) * size_t(v.GetPitch()) + size_t(x) * 2;
        return uint16_t(p[0] | p[1] << 8);
    }

    zCLogRecorder log;
};
