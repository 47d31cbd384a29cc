// ============================================================================
//  glide_fuzz.cpp - random Glide call sequences through the recorder's format
//
//  The first byte picks the board (one or two texture units of 1 MB) and the window's
//  origin; the rest is a recorded call stream (zGlideRecorder.h) replayed on a
//  fresh 320 x 240 board. Whatever the calls ask, the board must neither
//  crash nor touch memory it does not own.
// ============================================================================
#include "glide.h"
#include "zGlideHost.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        hostGlideSetThreads(1);
        return true;
    }();
    (void)once;
    if (size == 0)
        return 0;
    hostGlideReset();
    hostGlideSetBoard((data[0] & 1) ? "voodoo2:2:1:2" : "voodoo:2:1");      // small memories run faster
    grGlideInit();
    grSstWinOpen(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA,
                 (data[0] & 2) ? GR_ORIGIN_LOWER_LEFT : GR_ORIGIN_UPPER_LEFT, 2, 1);
    hostGlideReplay(data + 1, size - 1);
    grGlideShutdown();
    return 0;
}
