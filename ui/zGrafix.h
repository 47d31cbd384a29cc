// ============================================================================
//  zGrafix.h - 2D pictures in the screen's pixel format, the palette and the
//  table of named colours
//
//  A zCImage2D is a handle on a picture record. Pictures loaded from files
//  (".PCX", ".TGA", ".TEX") are shared by their upper-case name and counted;
//  blank pictures (view buffers) belong to their one handle. Every picture
//  holds its pixels in the screen format it was made in, so copies to the
//  screen are plain block moves; ReloadAll remakes them after a change of
//  format.
//
//  Readers check every size against the data: a damaged file gives a report
//  ("U:(zGrafix) ...") and no picture, never a read past a buffer.
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>
#include <vector>

// The screen's pixel layout: what RGBToPixel packs colours into.
struct zTScreenFormat {
    int         depth;                          // bits per pixel: 8, 16, 24 or 32
    int         redBits, greenBits, blueBits;   // 0 on 8-bit (palette) screens
    int         redShift, greenShift, blueShift;

    int         ColorBits() const;              // red + green + blue bits, + 8 on 32-bit screens
    int         BytesPerPixel() const { return depth / 8; }
};

// What the 2D layer reads of the renderer: its resolution, depth and row
// length (of the frame buffer while it is locked, else width x bytes).
struct zTRndScreenInfo {
    int         width, height, bitsPerPixel, pitch;
};
zTRndScreenInfo zGetRendererScreen();           // zeros without a renderer

// ---- The named colours ----------------------------------------------------------------------------
enum zTGfxColor {
    zGFX_WHITE, zGFX_YELLOW, zGFX_LIGHT_YELLOW, zGFX_GOLD, zGFX_ORANGE, zGFX_DARK_ORANGE, zGFX_CARROT,
    zGFX_RED, zGFX_TOMATO, zGFX_PINK, zGFX_LIGHT_PINK, zGFX_DEEP_PINK, zGFX_MAGENTA, zGFX_ORCHID,
    zGFX_PURPLE, zGFX_PLUM, zGFX_CYAN, zGFX_AQUAMARINE, zGFX_GREEN, zGFX_DARK_GREEN, zGFX_PALE_GREEN,
    zGFX_BLUE, zGFX_LIGHT_BLUE, zGFX_MEDIUM_BLUE, zGFX_INK_BLUE, zGFX_NAVY, zGFX_SKY_BLUE, zGFX_STEEL_BLUE,
    zGFX_BROWN, zGFX_SIENNA, zGFX_DARK_BROWN, zGFX_TAUPE, zGFX_SALMON_ORANGE, zGFX_KHAKI, zGFX_GREY,
    zGFX_LIGHT_GREY, zGFX_COOL_GREY, zGFX_WARM_GREY, zGFX_BLACK, zGFX_IVORY_BLACK, zGFX_OLIVE_GREEN,
    zGFX_NUM_COLORS
};
static_assert(zGFX_NUM_COLORS == 41);
extern int zgfxColors[zGFX_NUM_COLORS];         // pixel values of the current screen format

// ---- Picture records -----------------------------------------------------------------------------------
struct zTImage2DData {
    zTEXT               name;                   // upper case; blank pictures: counter + ".."
    int                 colorBits;              // the screen format's ColorBits when made
    int                 width, height;
    int                 refCtr;
    std::vector<uint8_t> pixels;                // width x height pixels of the screen format, no padding
};

class zCImage2D {
public:
    explicit            zCImage2D(const zTEXT& fileName);       // shared by upper-case name
                        zCImage2D(int width, int height);       // blank, all bytes 0, not shared
                        ~zCImage2D();                           // release
                        zCImage2D(const zCImage2D&) = delete;
    zCImage2D&          operator=(const zCImage2D&) = delete;

    bool                HasData() const { return data != nullptr; }
    int                 GetWidth() const { return data ? data->width : 0; }
    int                 GetHeight() const { return data ? data->height : 0; }
    uint8_t*            GetPixels() const { return data && !data->pixels.empty() ? data->pixels.data() : nullptr; }
    int                 GetColorBits() const { return data ? data->colorBits : 0; }
    size_t              GetByteSize() const { return data ? data->pixels.size() : 0; }
    const zTEXT&        GetName() const;                        // "" without a record
    int                 GetRefCtr() const { return data ? data->refCtr : 0; }
    uint16_t            GetPixel16(int x, int y) const;         // 0 without a record or outside the picture

    void                CopyToScreen(int x, int y);             // the framework's frame buffer, clipped
    void                CopyFromScreen(int x, int y);

    // Loaders: a new record (reference count 0, no name) or null with a report.
    static zTImage2DData* LoadByExtension(const zTEXT& name);
    static zTImage2DData* LoadPCX(const zTEXT& name);
    static zTImage2DData* LoadTGA(const zTEXT& name);
    static zTImage2DData* LoadTEX(const zTEXT& name);

    // Colours and the screen format
    static int          RGBToPixel(int red, int green, int blue);
    static void         SetPalette(const uint8_t* entries);     // 256 x (red, green, blue, 0)
    static void         UpdateColorTable();
    static void         ReloadAll();                            // records made for another format
    static const zTScreenFormat& GetScreenFormat() { return s_format; }
    static void         SetScreenFormat(const zTScreenFormat& format);  // no recompute
    static zTScreenFormat ReadScreenFormat();                   // from the framework and the renderer
    static const uint8_t* GetPalette() { return s_havePalette ? s_palette : nullptr; }

    static zCImage2D*   GetFirstShared() { return s_list; }     // the global list, newest first
    zCImage2D*          GetNextShared() const { return next; }
    static void         ResetState();                           // tests: format 5-6-5, no palette, counter 0

private:
    void                Link();
    void                Unlink();

    zTImage2DData*      data;
    zCImage2D*          next;

    static zCImage2D*   s_list;
    static zTScreenFormat s_format;
    static uint8_t      s_palette[256 * 4];
    static bool         s_havePalette;
    static int          s_blankCounter;
};
