// ============================================================================
//  render_2d_fuzz.cpp - the renderer's 2D calls with random rectangles
//
//  The Glide renderer runs headless on the board linked into this program
//  (640 x 480, or another size the input asks for). The input is a list of
//  operations: blits, reads, lines, points, locks, access brackets, clears,
//  presentations and the colour key, each with positions and sizes taken
//  from the input whatever their range. A source picture always holds the
//  width x height pixels its caller promises; everything else is arbitrary.
//  Nothing may be written or read outside a buffer.
// ============================================================================
#include "zGlideHost.h"
#include "win.h"
#include "zError.h"
#include "zRndGlide_Headless.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

const WinApplicationInfo WinAppInfo = {
    "Skarbel Fuzz", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Fuzz", "1.0", 0,
    "Skarbel Fuzz", "skarbelfuzz", "skarbelfuzz.log", "About", "No browser", nullptr,
};
int MainProg() { return 0; }

namespace {

struct zTReader {
    const uint8_t* data;
    size_t size, at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return int32_t(v);
    }
    // Mostly near the screen, sometimes anything.
    int Coord()
    {
        uint8_t kind = Byte();
        return (kind & 3) == 0 ? Int() : int(int16_t(Int() & 0xFFFF)) % 1400;
    }
    int Size() { return int(int16_t(Int() & 0xFFFF)) % 1100; }
};

void* LinkedBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

zCRnd_Glide* Renderer()
{
    static zCRnd_Glide* renderer = [] {
        zLOG::SetConsoleOutput(0);
        zLOG::SetViewerOutput(0);
        hostGlideSetThreads(1);
        zRndHeadless_UseBoard(&LinkedBoard);
        zCRnd_Glide* r = zRndHeadless_Up("voodoo:12:2");
        r->Vid_SetMode(640, 480, 16);
        return r;
    }();
    return renderer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCRnd_Glide* r = Renderer();
    zTReader in{data, size};
    std::vector<uint16_t> picture;
    std::vector<uint8_t> readBack;
    for (int ops = 0; in.More() && ops < 24; ++ops) {
        switch (in.Byte() % 12) {
        case 0: {
            int x = in.Coord(), y = in.Coord(), w = in.Size(), h = in.Size(), alpha = in.Byte();
            if (in.Byte() & 1)
                alpha = 255;
            picture.assign(size_t(w > 0 ? w : 1) * size_t(h > 0 ? h : 1), uint16_t(0xF81F));
            r->Vid_BlitGfx(picture.data(), w, h, x, y, alpha);
            break;
        }
        case 1: {
            int x = in.Coord(), y = in.Coord(), w = in.Size(), h = in.Size();
            int stride = w * 2 + (in.Byte() % 8) - 2;
            readBack.assign(size_t(stride > 0 ? stride : 1) * size_t(h > 0 ? h : 1), 0);
            r->Vid_GetRect(readBack.data(), w, h, stride, x, y);
            break;
        }
        case 2: r->DrawLine2D(in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Int()); break;
        case 3: r->DrawPoint2D(in.Coord(), in.Coord(), in.Int()); break;
        case 4: {
            float w1, w2;
            int32_t a = in.Int(), b = in.Int();
            memcpy(&w1, &a, 4);
            memcpy(&w2, &b, 4);
            r->DrawLineDepth(in.Coord(), in.Coord(), w1, in.Coord(), in.Coord(), w2, in.Int());
            break;
        }
        case 5: (in.Byte() & 1) ? r->Vid_Lock() : r->Vid_Unlock(); break;
        case 6: (in.Byte() & 1) ? r->Vid_BeginLfbAccess() : r->Vid_EndLfbAccess(); break;
        case 7: {
            zTRGBA c = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
            r->Vid_Clear(c);
            break;
        }
        case 8: r->Vid_Blit(); break;
        case 9:
            r->Vid_SetBlitTarget(in.Int());
            (in.Byte() & 1) ? r->Vid_BeginBlitTarget() : r->Vid_EndBlitTarget();
            break;
        case 10: {
            static const int kSizes[][2] = {{640, 480}, {800, 600}, {512, 384}, {700, 500}, {1, 1}};
            const int* s = kSizes[in.Byte() % 5];
            r->Vid_SetMode(s[0], s[1], 16);
            break;
        }
        case 11: r->Vid_FullScreen(in.Byte() % 3); break;
        }
    }
    r->Vid_EndLfbAccess();
    r->Vid_Unlock();
    r->Vid_EndBlitTarget();
    return 0;
}
