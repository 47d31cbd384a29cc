// ============================================================================
//  zRndGlide_Frame.cpp - the Glide renderer's frames, presentation and 2D
//  frame-buffer access
//
//  Pixels are 16-bit 5-6-5 throughout, screen coordinates pixels from the
//  upper left. Every caller rectangle is clipped to the screen (and, where
//  the renderer writes through a lock, to the board's buffer): nothing is
//  ever written outside a buffer.
// ============================================================================
#include "zRndGlide.h"
#include "zRndGlide_Tex.h"

#include "winVid.h"
#include "zConfig.h"
#include "zError.h"

#include <algorithm>
#include <cstring>

namespace {

// Puts frames on screen and gives 2D code access to the back buffer. Vid_Blit either swaps the
// board's buffers or has PresentAddOnWindow copy the back buffer into the window DIB. Vid_BlitGfx
// writes a picture through a lock or by region writes, and hands the lock back as it found it,
// using the shared locked, lockedPtr and lfbStride. Vid_BeginLfbAccess keeps the Glide state in
// savedState until Vid_EndLfbAccess loads it again, and points drawn in between rely on the
// combine setup made there.
constexpr float kSnap = 786432.0f;          // 3 * 2^18: Glide's snapping to sixteenths of a pixel

// The screen rectangle [x0, x1) x [y0, y1) that a w x h rectangle at x, y
// covers within a width x height screen; false when it covers nothing.
struct zTClip {
    int x0, y0, x1, y1;
};

// Leaves c untouched when it returns false, so callers must test the result before reading it.
bool ClipRect(int x, int y, int w, int h, int width, int height, zTClip& c)
{
    // The sums are made in 64 bits, so x + w cannot wrap for a rectangle far to the right. With x
    // = -10, w = 50 and a 640 wide screen the result is 0 to 40; with x = 640 both ends become 640
    // and the rectangle counts as empty.
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(x) + w, width), y1 = std::min<int64_t>(int64_t(y) + h, height);
    if (x1 <= x0 || y1 <= y0)
        return false;
    c = {int(x0), int(y0), int(x1), int(y1)};
    return true;
}

} // namespace

// ---- Frames ----------------------------------------------------------------------------------------------
void zCRnd_Glide::BeginFrame()
{
    ResetStatistics();
    zrndTexCache.NextFrame();
    // Reset leaves glideRunning at 0, so the fog fields reach the board with the first frame and
    // are not sent again while the flag stays set.
    if (!zrndGlide.glideRunning) {
        zrndGlide.glideRunning = 1;
        SetFogRange(fogNear, fogFar, fogMode);
        SetFog(fogOn);
    }
    vidFrameTick();
}

void zCRnd_Glide::Vid_Blit()
{
    // A full-screen board, or one that is also the primary display, can show its own buffer, so a
    // swap is enough. The windowed add-on path makes no swap here, and the back buffer keeps its
    // contents.
    if (screenMode != zRND_SCRMODE_WINDOWED || primaryDisplay) {
        zglide.grBufferSwap(swapInterval);
        return;
    }
    PresentAddOnWindow();
}

// The add-on board in a window: the back buffer into the window DIB, row for
// row (the DIB runs top-down like the board), then into the window.
void zCRnd_Glide::PresentAddOnWindow()
{
    zCWindowDIB* dib = zrndGlide.windowDIB;
    if (!dib || !dib->GetPixels())
        return;
    GrLfbInfo_t info = {};
    // Glide reads the size field during the lock, so it has to be filled in before the call.
    info.size = 20;
    if (!zglide.grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &info)) {
        zLOG::Report(zERR_FATAL, 7000, "C: zRndGlide(zCRnd_Glide::Vid_Blit):Could not lock backbuffer !");
        return;
    }
    // The copy stays inside the smallest of screen, DIB and board. A negative width would turn
    // into a huge byte count in the memcpy, hence the width test below; a negative height simply
    // ends the loop at once. The DIB advances in pixels per row, the board in bytes.
    int width = std::min({screenWidth, dib->GetWidth(), int(zglide.grSstScreenWidth())});
    int height = std::min({screenHeight, dib->GetHeight(), int(zglide.grSstScreenHeight())});
    const auto* source = static_cast<const uint8_t*>(info.lfbPtr);
    uint16_t* dest = dib->GetPixels();
    if (source && width > 0)
        for (int y = 0; y < height; ++y)
            memcpy(dest + size_t(y) * size_t(dib->GetRowPixels()), source + size_t(y) * info.strideInBytes,
                   size_t(width) * 2);
    // Reached even when nothing was copied, so a successful lock is matched by one unlock.
    zglide.grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    dib->Present();
}

void zCRnd_Glide::Vid_Clear(zTRGBA& color)
{
    // Packs the colour as 0xRRGGBBAA with alpha 0: red 255, green 128, blue 0 gives 0xFF800000.
    // Depth is filled with 0xFFFF, the highest 16-bit value, but Glide clears only the buffers
    // whose write masks are on.
    GrColor_t rgba = GrColor_t(color.r) << 24 | GrColor_t(color.g) << 16 | GrColor_t(color.b) << 8;
    zglide.grBufferClear(rgba, 0, 0xFFFF);
}

// ---- Points and lines ---------------------------------------------------------------------------------------
void zCRnd_Glide::DrawPoint2D(int x, int y, int color565)
{
    // 255 is 0x000000FF in the board's colour order, black with full alpha.
    zglide.grConstantColorValue(zrndGlide.constantColor = 255);
    scratch[0].x = float(x);
    scratch[0].y = float(y);
    zRndSetVertexColor565(scratch[0], color565);
    // Inside the access bracket the combine units already pass the vertex colour, so the point
    // needs no mode change. Outside it, flat drawing is switched on for this one point and the
    // former mode put back.
    if (zrndGlide.lfbAccess) {
        zglide.grDrawPoint(&scratch[0]);
        return;
    }
    const int previous = polyDrawMode;
    const int flat = zRND_DRAW_FLAT;
    SetPolyDrawMode(flat);
    zglide.grDrawPoint(&scratch[0]);
    SetPolyDrawMode(previous);
}

namespace {

// The state of 2D lines: vertex colour alone, blended by vertex alpha.
void LineState()
{
    zglide.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    zglide.grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    // Weights the line by its alpha and the picture beneath by the rest, so a vertex alpha of 255
    // replaces the pixels completely.
    zglide.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
}

} // namespace

void zCRnd_Glide::DrawLine2D(int x1, int y1, int x2, int y2, int color565)
{
    // A state record of its own: the frame-buffer access bracket may hold
    // the renderer's saved state while lines are drawn.
    GrState state;
    // LineState changes the combine and blend setup, so the whole state is taken before it and
    // restored after the line; otherwise the polygons that follow would be drawn with line
    // settings.
    zglide.grGlideGetState(&state);
    LineState();
    scratch[0].x = float(x1);
    scratch[0].y = float(y1);
    scratch[1].x = float(x2);
    scratch[1].y = float(y2);
    zRndSetVertexColor565(scratch[0], color565);
    zRndSetVertexColor565(scratch[1], color565);
    zglide.grDrawLine(&scratch[0], &scratch[1]);
    zglide.grGlideSetState(&state);
}

void zCRnd_Glide::DrawLineDepth(int x1, int y1, float invW1, int x2, int y2, float invW2, int color565)
{
    // LineState leaves the depth settings alone, so the line is compared and written under
    // whatever depth mode is current.
    GrState state;
    zglide.grGlideGetState(&state);
    LineState();
    const int xs[2] = {x1, x2}, ys[2] = {y1, y2};
    const float ws[2] = {invW1, invW2};
    for (int i = 0; i < 2; ++i) {
        GrVertex& v = scratchDepth[i];
        // Between 2^19 and 2^20 a float moves in steps of 1/16, so adding kSnap rounds the
        // coordinate to sixteenths and subtracting it brings the value back: 100 becomes 786532,
        // then 100 again. volatile forces each sum into a real 32-bit float; without it the
        // compiler could keep extra precision and the rounding would be lost.
        volatile float sx = float(xs[i]) + kSnap, sy = float(ys[i]) + kSnap;
        v.x = sx - kSnap;
        v.y = sy - kSnap;
        // Each end carries its own 1/w, so depth is interpolated along the line.
        v.oow = ws[i];
        v.tmuvtx[0].sow = 0.0f;
        v.a = 255.0f;
        zRndSetVertexColor565(v, color565);
    }
    zglide.grDrawLine(&scratchDepth[0], &scratchDepth[1]);
    zglide.grGlideSetState(&state);
}

// ---- 2D rectangles --------------------------------------------------------------------------------------------
void zCRnd_Glide::Vid_BlitGfx(const uint16_t* pixels, int width, int height, int x, int y, int alpha)
{
    if (!pixels || width <= 0 || height <= 0) {
        zLOG::Report(zERR_WARN, 7000, "C:zRndGlide(zCRnd_Glide::Vid_BlitGfx): no picture to blit (" + zTEXT(width) +
                                           " x " + zTEXT(height) + ")");
        return;
    }
    // This key works only for writes that pass through the pixel pipeline. The loops below test
    // the key themselves as well, so keyed pixels are left out even if the lock had to do without
    // the pipeline.
    if (zrndGlide.colorKeyOn) {
        zglide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
        zglide.grChromakeyValue(GrColor_t(zrndGlide.colorKeyValue));
    }
    // The key as a 5-6-5 pixel: the board's colours are 0xRRGGBBAA.
    const bool keyed = zrndGlide.colorKeyOn != 0;
    const uint32_t packed = uint32_t(zrndGlide.colorKeyValue);
    // Takes the top five bits of red, six of green and five of blue. 0xFF00FF00 gives red 31,
    // green 0 and blue 31, which is the pixel 0xF81F.
    const uint16_t key = uint16_t(((packed >> 27) & 31) << 11 | ((packed >> 18) & 63) << 5 | ((packed >> 11) & 31));
    zTClip clip;
    if (!ClipRect(x, y, width, height, screenWidth, screenHeight, clip)) {
        zLOG::Report(zERR_WARN, 7000, "C:zRndGlide(zCRnd_Glide::Vid_BlitGfx): rectangle " + zTEXT(width) + " x " +
                                           zTEXT(height) + " at " + zTEXT(x) + ", " + zTEXT(y) + " is off screen");
    } else if (alpha != 255 && lfbAlphaOk) {
        // A picture with alpha goes through the lock, since a region write bypasses the pipeline.
        // Boards on which Classify cleared lfbAlphaOk take the other branch whatever the alpha.
        zglide.grConstantColorValue(zrndGlide.constantColor = GrColor_t(alpha) & 0xFF);
        // Vid_Lock does nothing when a lock is already held, so this note decides whether the lock
        // is released at the end or left to the caller.
        const int wasLocked = locked;
        Vid_Lock();
        // Writes through the lock land in the board's own buffer: clip to it too.
        zTClip board;
        // A failed lock leaves lockedPtr null, and the picture is then not drawn.
        if (lockedPtr && ClipRect(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0,
                                  int(zglide.grSstScreenWidth()), int(zglide.grSstScreenHeight()), board)) {
            auto* dest = static_cast<uint8_t*>(lockedPtr);
            for (int row = board.y0; row < board.y1; ++row) {
                uint8_t* to = dest + size_t(row) * size_t(lfbStride) + size_t(board.x0) * 2;
                // The picture's width is also its row pitch in pixels. A 100 pixel wide picture at
                // x = -20 has board.x0 = 0, so each row is read from its 20th pixel on.
                const uint16_t* from = pixels + size_t(row - y) * size_t(width) + size_t(board.x0 - x);
                const int count = board.x1 - board.x0;
                if (!keyed) {
                    memcpy(to, from, size_t(count) * 2);
                    continue;
                }
                for (int i = 0; i < count; ++i)
                    if (from[i] != key)
                        memcpy(to + size_t(i) * 2, from + i, 2);
            }
        }
        if (!wasLocked)
            Vid_Unlock();
    } else {
        // Noted before Vid_Unlock clears the flag. The lock taken again at the end refreshes
        // lockedPtr and lfbStride, so a caller must read both anew after a blit.
        const int wasLocked = locked;
        Vid_Unlock();
        // Region writes pass by the pixel pipeline, its chroma key with it: a
        // keyed picture is written in the runs of its other pixels.
        bool written = true;
        auto write = [&](int x0, int y0, int w, int h) {
            const uint16_t* first = pixels + size_t(y0 - y) * size_t(width) + size_t(x0 - x);
            // The call stands before the && so that later runs are still written after one has
            // failed, while a single failure keeps written false. The stride is that of the full
            // picture row, even for a short run.
            written = zglide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, FxU32(x0), FxU32(y0), GR_LFB_SRC_FMT_565, FxU32(w),
                                              FxU32(h), FxI32(width) * 2, const_cast<uint16_t*>(first)) &&
                      written;
        };
        if (!keyed) {
            write(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
        } else {
            for (int row = clip.y0; row < clip.y1; ++row) {
                const uint16_t* line = pixels + size_t(row - y) * size_t(width);
                // Collects neighbouring pixels that differ from the key. A row of key, A, B, key,
                // C starting at column 0 gives two writes: two pixels at column 1 and one at
                // column 4.
                for (int at = clip.x0; at < clip.x1;) {
                    if (line[at - x] == key) {
                        ++at;
                        continue;
                    }
                    int end = at;
                    while (end < clip.x1 && line[end - x] != key)
                        ++end;
                    write(at, row, end - at, 1);
                    at = end;
                }
            }
        }
        if (!written)
            zLOG::Report(zERR_WARN, 7000, "C:zRndGlide(zCRnd_Glide::Vid_BlitGfx):BlitRect failed.");
        if (wasLocked)
            Vid_Lock();
    }
    if (zrndGlide.colorKeyOn)
        zglide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
}

void zCRnd_Glide::Vid_GetRect(void* dest, int width, int height, int destStride, int x, int y)
{
    // destStride is in bytes and must hold a full row; the comparison is made in 64 bits because
    // width * 2 could overflow an int. Negative positions are refused because the unsigned casts
    // would make them huge.
    if (!dest || width <= 0 || height <= 0 || int64_t(destStride) < int64_t(width) * 2 || x < 0 || y < 0) {
        zLOG::Report(zERR_WARN, 7000, "C:zRndGlide(zCRnd_Glide::Vid_GetRect): bad rectangle " + zTEXT(width) +
                                           " x " + zTEXT(height) + " at " + zTEXT(x) + ", " + zTEXT(y));
        return;
    }
    if (!zglide.grLfbReadRegion(GR_BUFFER_BACKBUFFER, FxU32(x), FxU32(y), FxU32(width), FxU32(height),
                                FxU32(destStride), dest))
        zLOG::Report(zERR_WARN, 7000, "C:zRndGlide(zCRnd_Glide::Vid_GetRect):GetRect failed.");
}

// ---- Lock and access bracket ---------------------------------------------------------------------------------
void zCRnd_Glide::Vid_Lock()
{
    // Locks are not counted: a second call changes nothing, and one Vid_Unlock ends the lock
    // however often it was asked for.
    if (locked)
        return;
    lockInfo.size = 20;
    FxBool ok = FXFALSE;
    // The first try sends writes through the pixel pipeline, which blending and the chroma key
    // need. If the board lacks it or refuses, the plain lock below stores the pixels as they are.
    if (lfbPipelineOk) {
        ok = zglide.grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                              FXTRUE, &lockInfo);
        if (!ok)
            zLOG::Report(zERR_WARN, 8001,
                         "C: zCRnd_Glide::grLfbLock with pixel pipeline enabled failed. No transparency! ");
    }
    if (!ok)
        ok = zglide.grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                              FXFALSE, &lockInfo);
    if (!ok) {
        zLOG::Report(zERR_WARN, 8001, "C: zCRnd_Glide::grLfbLock failed");
        lfbStride = 0;
        lockedPtr = nullptr;
        return;
    }
    // The board sets the row pitch, so code writing through lockedPtr must step by lfbStride bytes
    // and not by the screen width.
    lfbStride = int(lockInfo.strideInBytes);
    lockedPtr = lockInfo.lfbPtr;
    locked = 1;
}

void zCRnd_Glide::Vid_Unlock()
{
    if (!locked)
        return;
    zglide.grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    locked = 0;
    lockedPtr = nullptr;
}

void zCRnd_Glide::Vid_BeginLfbAccess()
{
    // A nested call must stop here, as it would overwrite savedState with the bracket's own
    // settings and lose the renderer's.
    if (zrndGlide.lfbAccess)
        return;
    zrndGlide.lfbAccess = 1;
    // The lock released here is not taken again by Vid_EndLfbAccess.
    if (locked) {
        zLOG::Report(zERR_WARN, 8000, "C: zRndGlide (zCRnd_Glide::Vid_BeginLfbAccess) : Framebuffer locked !");
        Vid_Unlock();
    }
    // Has to come before grDisableAllEffects, or the effects would be missing from the state that
    // is put back.
    zglide.grGlideGetState(&savedState);
    zglide.grDisableAllEffects();
    zglide.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    zglide.grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    zglide.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    zglide.grLfbConstantAlpha(255);
    zglide.grConstantColorValue(255);
}

void zCRnd_Glide::Vid_EndLfbAccess()
{
    // Without an open bracket savedState may be stale or still all zero, so it is not loaded.
    if (!zrndGlide.lfbAccess)
        return;
    zglide.grGlideSetState(&savedState);
    zrndGlide.lfbAccess = 0;
}

void zCRnd_Glide::Vid_SetLfbAlpha(int alpha)
{
    zglide.grLfbConstantAlpha(GrAlpha_t(alpha));
}

// ---- Visibility test ------------------------------------------------------------------------------------------
void zCRnd_Glide::BeginVisibilityTest()
{
    zglide.grSstResetPerfStats();
}

int zCRnd_Glide::EndVisibilityTest()
{
    // Waits until the board has finished its queued drawing; counters read earlier would miss
    // pixels still under way.
    zglide.grSstIdle();
    GrSstPerfStats_t stats = {};
    zglide.grSstPerfStats(&stats);
    visPixelsIn += stats.pixelsIn;
    visChromaFails += stats.chromaFail;
    visAlphaFails += stats.aFuncFail;
    visDepthFails += stats.zFuncFail;
    visPixelsOut += stats.pixelsOut;
    // Visible means that not every pixel failed the depth test: 500 in with 500 failures gives 0,
    // with 499 gives 1, and nothing drawn gives 0. The totals above keep growing from test to
    // test.
    return stats.pixelsIn != stats.zFuncFail ? 1 : 0;
}

// ---- Screen dump -------------------------------------------------------------------------------------------------
int zCRnd_Glide::ScreenDump(const zTEXT& fileName)
{
    // The directory is changed first so that a relative file name is resolved from there, and it
    // is not changed back afterwards.
    zconfig.ChangeDir(zDIR_ROOT);
    int written = WriteScreenDump(fileName.c_str(), screenWidth, screenHeight);
    if (!written)
        zLOG::Report(zERR_WARN, 8000, "C: zRndGlide (zCRnd_Glide::ScreenDump) : Could not dump screen to :" + fileName);
    else
        zLOG::Info("C: Dumping screen to " + fileName);
    return written;
}
