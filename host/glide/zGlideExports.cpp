// ============================================================================
//  zGlideExports.cpp - the 124 Glide entry points and the loader's name table
//
//  Each entry point records itself when the recorder is on (ZGLIDE_RECORD,
//  by the argument kinds of zGlideRecorder.h), then does its work on the
//  board. Pointers are the caller's as in Glide: a null pointer where Glide
//  needs one is reported and the call does nothing.
// ============================================================================
#include "zGlideBoard.h"
#include "zGlideRecorder.h"
#include "zGlideUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Shorthand for the accessor of the board object that the entry points share. State, hooks,
// counters and texture-manager records are all reached through this call, and no pointer to the
// board is kept between entry points.
zCGlideBoard& B() { return zGlideBoard(); }
// Shorthand for the recorder, used directly by the hostGlideRecord functions at the end.
zCGlideRecorder& R() { return zGlideRecorder(); }

// Takes 64 bits so that an unsigned 32-bit argument keeps its value until it is clamped.
// 0xFFFFFFFF arrives as 4294967295 and becomes hi; passed as an int it would be -1 and become lo.
int ClampInt(int64_t v, int lo, int hi)
{
    return (int)std::min<int64_t>(std::max<int64_t>(v, lo), hi);
}

// Turns a colour component on the 0 to 255 scale into a whole byte value by truncation, not
// rounding: 127.9 gives 127, and 255 or more, infinity included, gives 255.
int Byte(float v)
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends as 0 and never reaches the int cast below.
    if (!(v > 0.f))
        return 0;
    return v >= 255.f ? 255 : (int)v;
}

// Gives the state block of one texture unit, or null when ValidTmu refuses the number. The caller
// passes its own entry-point name for that check, and has to test the result before writing. The
// range test must come first because tmu indexes the array directly.
zTGlideTmuState* Tmu(GrChipID_t tmu, const char* who)
{
    return B().ValidTmu(tmu, who) ? &B().State().tmu[tmu] : nullptr;
}

// Writes the five settings of the colour combine unit as one group. grColorCombine and
// guColorCombineFunction both end here, so the last of the two to be called decides the whole
// unit. The values are stored without a range check.
void SetColorCombine(GrCombineFunction_t f, GrCombineFactor_t k, GrCombineLocal_t l, GrCombineOther_t o, FxBool inv)
{
    zTGlideState& s = B().State();
    s.ccFunction = f;
    s.ccFactor = k;
    s.ccLocal = l;
    s.ccOther = o;
    // FxBool is an integer, so a caller's "true" may be any non-zero value. The state keeps just 0
    // or 1, which makes equal settings compare equal.
    s.ccInvert = inv ? 1 : 0;
}

// The alpha counterpart of SetColorCombine, shared by grAlphaCombine and guAlphaSource. It leaves
// the colour unit as it is, so the two can be set in either order.
void SetAlphaCombine(GrCombineFunction_t f, GrCombineFactor_t k, GrCombineLocal_t l, GrCombineOther_t o, FxBool inv)
{
    zTGlideState& s = B().State();
    s.acFunction = f;
    s.acFactor = k;
    s.acLocal = l;
    s.acOther = o;
    s.acInvert = inv ? 1 : 0;
}

// Sets the combine unit of one texture unit, with colour and alpha configured separately. An
// invalid tmu leaves every unit unchanged. The name in who is that of the public entry point, so
// that a shared helper does not hide which call was at fault.
void SetTexCombine(GrChipID_t tmu, GrCombineFunction_t rf, GrCombineFactor_t rk, GrCombineFunction_t af,
                   GrCombineFactor_t ak, FxBool ri, FxBool ai, const char* who)
{
    zTGlideTmuState* t = Tmu(tmu, who);
    if (!t)
        return;
    t->rgbFunction = rf;
    t->rgbFactor = rk;
    t->alphaFunction = af;
    t->alphaFactor = ak;
    t->rgbInvert = ri ? 1 : 0;
    t->alphaInvert = ai ? 1 : 0;
}

// The texture combine functions as combine-unit settings, by function.
void SetTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc, const char* who)
{
    // One row of the table: the combine function, its colour and alpha factors, and whether the
    // result is inverted.
    struct zTMap {
        GrCombineFunction_t f;
        GrCombineFactor_t rgb, alpha;
        FxBool inv;
    };
    // Indexed by the value of fnc, so the rows must stay in the numeric order of the
    // GR_TEXTURECOMBINE constants. Row 4 is the one with two different factors: other is scaled by
    // local for colour and by local alpha for alpha. The last row gets a constant one by inverting
    // the zero function.
    static const zTMap map[] = {
        {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FACTOR_NONE, FXFALSE},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FACTOR_NONE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FACTOR_ONE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FACTOR_ONE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FACTOR_ONE, FXFALSE},
        {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR, GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR,
         FXFALSE},
        {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_DETAIL_FACTOR, GR_COMBINE_FACTOR_DETAIL_FACTOR, FXFALSE},
        {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, GR_COMBINE_FACTOR_LOD_FRACTION, FXFALSE},
        {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION,
         FXFALSE},
        {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FACTOR_NONE, FXTRUE},
    };
    // Checks the number of rows, not their order: a swapped pair would still compile and select
    // the wrong settings.
    static_assert(sizeof(map) / sizeof(map[0]) == GR_TEXTURECOMBINE_ONE + 1, "every texture combine function");
    // Both ends are tested before the value is used as an index. An unknown function is reported
    // and the unit keeps its former settings.
    if (fnc < 0 || fnc > GR_TEXTURECOMBINE_ONE) {
        B().Report(2, "glide: %s: unknown texture combine function %d", who, fnc);
        return;
    }
    const zTMap& m = map[fnc];
    SetTexCombine(tmu, m.f, m.rgb, m.f, m.alpha, m.inv, m.inv, who);
}

} // namespace

// ---- drawing ---------------------------------------------------------------------
FX_ENTRY void FX_CALL grDrawLine(const GrVertex* v1, const GrVertex* v2)
{
    // Recording comes before the pointer checks, here and in the other entry points, so a call
    // that then does nothing still appears in the recording. It also comes before any output is
    // written through the caller's pointers.
    ZGLIDE_RECORD(grDrawLine, v1, v2);
    if (v1 && v2)
        B().DrawLine(*v1, *v2);
}

// Draws the polygon as a fan, exactly as grDrawPolygon does; being planar brings no shortcut here.
FX_ENTRY void FX_CALL grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[])
{
    ZGLIDE_RECORD(grDrawPlanarPolygon, nverts, ilist, vlist);
    // The VertexList entry points pass a null index list to mean that there are no indices.
    // Without this test a missing ilist would be taken for that case and draw the vertices in
    // array order instead of doing nothing.
    if (ilist)
        B().DrawPolygonFan(nverts, ilist, vlist);
}

// Draws vlist in its own order, the null index list telling DrawPolygonFan so. nverts and vlist
// are handed on unchecked, so judging a small count or a null array is left to the board.
FX_ENTRY void FX_CALL grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[])
{
    ZGLIDE_RECORD(grDrawPlanarPolygonVertexList, nverts, vlist);
    B().DrawPolygonFan(nverts, nullptr, vlist);
}

FX_ENTRY void FX_CALL grDrawPoint(const GrVertex* pt)
{
    ZGLIDE_RECORD(grDrawPoint, pt);
    if (pt)
        B().DrawPoint(*pt);
}

FX_ENTRY void FX_CALL grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[])
{
    ZGLIDE_RECORD(grDrawPolygon, nverts, ilist, vlist);
    if (ilist)
        B().DrawPolygonFan(nverts, ilist, vlist);
}

FX_ENTRY void FX_CALL grDrawPolygonVertexList(int nverts, const GrVertex vlist[])
{
    ZGLIDE_RECORD(grDrawPolygonVertexList, nverts, vlist);
    B().DrawPolygonFan(nverts, nullptr, vlist);
}

// All three vertices are needed: one null pointer drops the whole triangle. The vertices are
// passed by reference and in the caller's order, which decides the winding that culling looks at.
FX_ENTRY void FX_CALL grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    ZGLIDE_RECORD(grDrawTriangle, a, b, c);
    if (a && b && c)
        B().DrawTriangle(*a, *b, *c);
}

FX_ENTRY void FX_CALL grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth)
{
    ZGLIDE_RECORD(grBufferClear, color, alpha, depth);
    B().BufferClear(color, alpha, depth);
}

// No swap is ever shown as waiting, so a program that holds back until the number of pending swaps
// has dropped goes on at once.
FX_ENTRY int FX_CALL grBufferNumPending(void)
{
    ZGLIDE_RECORD(grBufferNumPending);
    return 0;
}

FX_ENTRY void FX_CALL grBufferSwap(int swap_interval)
{
    ZGLIDE_RECORD(grBufferSwap, swap_interval);
    B().BufferSwap(swap_interval);
}

// Chooses the target of later drawing. Just the front and back buffers are accepted; for any other
// value, such as the auxiliary buffer, the call is reported and the former target stays.
FX_ENTRY void FX_CALL grRenderBuffer(GrBuffer_t buffer)
{
    ZGLIDE_RECORD(grRenderBuffer, buffer);
    if (buffer != GR_BUFFER_FRONTBUFFER && buffer != GR_BUFFER_BACKBUFFER) {
        B().Report(2, "glide: grRenderBuffer: buffer %d cannot be rendered to", buffer);
        return;
    }
    B().State().renderBuffer = buffer;
}

// The callback is kept on the board itself and not in the state block, so grGlideGetState and
// grGlideSetState neither save nor restore it. Null is stored like any other value.
FX_ENTRY void FX_CALL grErrorSetCallback(GrErrorCallbackFnc_t function)
{
    ZGLIDE_RECORD(grErrorSetCallback, function);
    B().errorCallback = function;
}

// ---- board ---------------------------------------------------------------------------
FX_ENTRY void FX_CALL grSstIdle(void)
{
    ZGLIDE_RECORD(grSstIdle);
    B().Flush();
}

FX_ENTRY FxU32 FX_CALL grSstVideoLine(void)
{
    ZGLIDE_RECORD(grSstVideoLine);
    return 0;
}

// Gives true on the first call, false on the second, and so on. The flag is a static of this
// function, so it is shared by all callers and hostGlideReset does not put it back.
FX_ENTRY FxBool FX_CALL grSstVRetraceOn(void)
{
    ZGLIDE_RECORD(grSstVRetraceOn);
    // alternates, so that waiting for either edge of the retrace ends
    static bool retrace = false;
    retrace = !retrace;
    return retrace ? FXTRUE : FXFALSE;
}

// Flushes first and then answers no, so a loop that polls until the board is idle ends after one
// call. Dropping the flush would report idle with work still held back.
FX_ENTRY FxBool FX_CALL grSstIsBusy(void)
{
    ZGLIDE_RECORD(grSstIsBusy);
    B().Flush();
    return FXFALSE;
}

// Passes the caller's choices to the board and returns its verdict. In the usual Glide order this
// follows grGlideInit and grSstSelect, and the caller must check the result before drawing.
FX_ENTRY FxBool FX_CALL grSstWinOpen(FxU32 hWnd, GrScreenResolution_t screen_resolution, GrScreenRefresh_t refresh_rate,
                                     GrColorFormat_t color_format, GrOriginLocation_t origin_location, int nColBuffers,
                                     int nAuxBuffers)
{
    ZGLIDE_RECORD(grSstWinOpen, hWnd, screen_resolution, refresh_rate, color_format, origin_location, nColBuffers,
                  nAuxBuffers);
    return B().WinOpen(hWnd, screen_resolution, refresh_rate, color_format, origin_location, nColBuffers, nAuxBuffers);
}

FX_ENTRY void FX_CALL grSstWinClose(void)
{
    ZGLIDE_RECORD(grSstWinClose);
    B().WinClose();
}

FX_ENTRY FxBool FX_CALL grSstControl(FxU32 code)
{
    ZGLIDE_RECORD(grSstControl, code);
    return B().Control(code);
}

FX_ENTRY FxBool FX_CALL grSstQueryHardware(GrHwConfiguration* hwconfig)
{
    ZGLIDE_RECORD(grSstQueryHardware, hwconfig);
    return B().QueryHardware(hwconfig);
}

FX_ENTRY FxBool FX_CALL grSstQueryBoards(GrHwConfiguration* hwconfig)
{
    ZGLIDE_RECORD(grSstQueryBoards, hwconfig);
    return B().QueryBoards(hwconfig);
}

// Sets which corner is y = 0 for later calls. A value that is neither of the two origins is
// reported and changes nothing, so the code that reads the state meets just these two from here.
FX_ENTRY void FX_CALL grSstOrigin(GrOriginLocation_t origin)
{
    ZGLIDE_RECORD(grSstOrigin, origin);
    if (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT) {
        B().Report(2, "glide: grSstOrigin: bad origin %d", origin);
        return;
    }
    B().State().origin = origin;
}

FX_ENTRY void FX_CALL grSstSelect(int which_sst)
{
    ZGLIDE_RECORD(grSstSelect, which_sst);
    B().Select(which_sst);
}

FX_ENTRY FxU32 FX_CALL grSstScreenHeight(void)
{
    ZGLIDE_RECORD(grSstScreenHeight);
    return (FxU32)B().Height();
}

FX_ENTRY FxU32 FX_CALL grSstScreenWidth(void)
{
    ZGLIDE_RECORD(grSstScreenWidth);
    return (FxU32)B().Width();
}

// The status is a fixed value, made true by flushing first. Programs that test its bits in a wait
// loop therefore see an idle board at the first read.
FX_ENTRY FxU32 FX_CALL grSstStatus(void)
{
    ZGLIDE_RECORD(grSstStatus);
    B().Flush();
    return 0x3Fu;       // idle, the command fifo empty
}

FX_ENTRY void FX_CALL grSstPerfStats(GrSstPerfStats_t* pStats)
{
    ZGLIDE_RECORD(grSstPerfStats, pStats);
    B().PerfStats(pStats);
}

FX_ENTRY void FX_CALL grSstResetPerfStats(void)
{
    ZGLIDE_RECORD(grSstResetPerfStats);
    B().ResetPerfStats();
}

// Clears both counters together, since grTriStats hands them out as a pair: resetting one alone
// would let drawn exceed processed.
FX_ENTRY void FX_CALL grResetTriStats(void)
{
    ZGLIDE_RECORD(grResetTriStats);
    B().trisProcessed = B().trisDrawn = 0;
}

// Each pointer is optional, so a caller may ask for one counter and pass null for the other.
// Reading does not reset the counters; grResetTriStats does that.
FX_ENTRY void FX_CALL grTriStats(FxU32* trisProcessed, FxU32* trisDrawn)
{
    ZGLIDE_RECORD(grTriStats, trisProcessed, trisDrawn);
    if (trisProcessed)
        *trisProcessed = B().trisProcessed;
    if (trisDrawn)
        *trisDrawn = B().trisDrawn;
}

// ---- state -------------------------------------------------------------------------------
FX_ENTRY void FX_CALL grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df, GrAlphaBlendFnc_t alpha_sf,
                                           GrAlphaBlendFnc_t alpha_df)
{
    ZGLIDE_RECORD(grAlphaBlendFunction, rgb_sf, rgb_df, alpha_sf, alpha_df);
    zTGlideState& s = B().State();
    s.blendRgbSrc = rgb_sf;
    s.blendRgbDst = rgb_df;
    s.blendAlphaSrc = alpha_sf;
    s.blendAlphaDst = alpha_df;
}

FX_ENTRY void FX_CALL grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                                     GrCombineOther_t other, FxBool invert)
{
    ZGLIDE_RECORD(grAlphaCombine, function, factor, local, other, invert);
    SetAlphaCombine(function, factor, local, other, invert);
}

// Stored apart from the combine settings, so grColorCombine and grAlphaCombine leave it as it is.
FX_ENTRY void FX_CALL grAlphaControlsITRGBLighting(FxBool enable)
{
    ZGLIDE_RECORD(grAlphaControlsITRGBLighting, enable);
    B().State().alphaControlsItrgb = enable ? 1 : 0;
}

FX_ENTRY void FX_CALL grAlphaTestFunction(GrCmpFnc_t function)
{
    ZGLIDE_RECORD(grAlphaTestFunction, function);
    B().State().alphaTestFunction = function;
}

FX_ENTRY void FX_CALL grAlphaTestReferenceValue(GrAlpha_t value)
{
    ZGLIDE_RECORD(grAlphaTestReferenceValue, value);
    B().State().alphaTestRef = value;
}

FX_ENTRY void FX_CALL grChromakeyMode(GrChromakeyMode_t mode)
{
    ZGLIDE_RECORD(grChromakeyMode, mode);
    B().State().chromaMode = mode;
}

// The key is converted to ARGB when it is set, by the colour format then in force, and the
// caller's raw value is not kept. The constant colour and the fog colour are treated the same way,
// so all three are compared and mixed in one layout.
FX_ENTRY void FX_CALL grChromakeyValue(GrColor_t value)
{
    ZGLIDE_RECORD(grChromakeyValue, value);
    B().State().chromaKey = zGlideColorToArgb(value, B().ColorFormat());
}

// Stores the four edges of the clip rectangle, each limited to 0 to 65535 on its own. They are not
// compared with each other or with the screen size, so a minimum above its maximum is stored as
// given.
FX_ENTRY void FX_CALL grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy)
{
    ZGLIDE_RECORD(grClipWindow, minx, miny, maxx, maxy);
    zTGlideState& s = B().State();
    // The limit makes huge unsigned values fit the state: 0xFFFFFFFF, used by a caller to mean no
    // limit, becomes 65535 and not a negative number.
    s.clipMinX = ClampInt(minx, 0, 65535);
    s.clipMinY = ClampInt(miny, 0, 65535);
    s.clipMaxX = ClampInt(maxx, 0, 65535);
    s.clipMaxY = ClampInt(maxy, 0, 65535);
}

FX_ENTRY void FX_CALL grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                                     GrCombineOther_t other, FxBool invert)
{
    ZGLIDE_RECORD(grColorCombine, function, factor, local, other, invert);
    SetColorCombine(function, factor, local, other, invert);
}

FX_ENTRY void FX_CALL grColorMask(FxBool rgb, FxBool a)
{
    ZGLIDE_RECORD(grColorMask, rgb, a);
    zTGlideState& s = B().State();
    s.colorMaskRgb = rgb ? 1 : 0;
    s.colorMaskAlpha = a ? 1 : 0;
}

FX_ENTRY void FX_CALL grCullMode(GrCullMode_t mode)
{
    ZGLIDE_RECORD(grCullMode, mode);
    B().State().cullMode = mode;
}

FX_ENTRY void FX_CALL grConstantColorValue(GrColor_t value)
{
    ZGLIDE_RECORD(grConstantColorValue, value);
    B().State().constantColor = zGlideColorToArgb(value, B().ColorFormat());
}

// Packs four components on the 0 to 255 scale straight into ARGB, so the board's colour format
// plays no part, unlike in grConstantColorValue. With a = 255, r = 128.7, g = 0 and b = -3 the
// result is 0xFF800000. Both calls write the same field and the later one wins.
FX_ENTRY void FX_CALL grConstantColorValue4(float a, float r, float g, float b)
{
    ZGLIDE_RECORD(grConstantColorValue4, a, r, g, b);
    B().State().constantColor = ((FxU32)Byte(a) << 24) | ((FxU32)Byte(r) << 16) | ((FxU32)Byte(g) << 8) | (FxU32)Byte(b);
}

// The bias is signed and is stored as it comes, with no scaling.
FX_ENTRY void FX_CALL grDepthBiasLevel(FxI16 level)
{
    ZGLIDE_RECORD(grDepthBiasLevel, level);
    B().State().depthBias = level;
}

FX_ENTRY void FX_CALL grDepthBufferFunction(GrCmpFnc_t function)
{
    ZGLIDE_RECORD(grDepthBufferFunction, function);
    B().State().depthFunction = function;
}

FX_ENTRY void FX_CALL grDepthBufferMode(GrDepthBufferMode_t mode)
{
    ZGLIDE_RECORD(grDepthBufferMode, mode);
    B().State().depthMode = mode;
}

FX_ENTRY void FX_CALL grDepthMask(FxBool mask)
{
    ZGLIDE_RECORD(grDepthMask, mask);
    B().State().depthMask = mask ? 1 : 0;
}

// Switches off blending, alpha test, chroma key, depth buffering and fog. The combine units, the
// masks, the depth function, the fog table and the key colour stay as they were, so turning a mode
// back on later finds its old parameters.
FX_ENTRY void FX_CALL grDisableAllEffects(void)
{
    ZGLIDE_RECORD(grDisableAllEffects);
    zTGlideState& s = B().State();
    // A source factor of one with a destination factor of zero makes the new pixel replace the old
    // one, which is how blending is turned off: there is no separate switch for it.
    s.blendRgbSrc = s.blendAlphaSrc = GR_BLEND_ONE;
    s.blendRgbDst = s.blendAlphaDst = GR_BLEND_ZERO;
    s.alphaTestFunction = GR_CMP_ALWAYS;
    s.chromaMode = GR_CHROMAKEY_DISABLE;
    s.depthMode = GR_DEPTHBUFFER_DISABLE;
    s.fogMode = GR_FOG_DISABLE;
}

FX_ENTRY void FX_CALL grDitherMode(GrDitherMode_t mode)
{
    ZGLIDE_RECORD(grDitherMode, mode);
    B().State().ditherMode = mode;
}

FX_ENTRY void FX_CALL grFogColorValue(GrColor_t fogcolor)
{
    ZGLIDE_RECORD(grFogColorValue, fogcolor);
    B().State().fogColor = zGlideColorToArgb(fogcolor, B().ColorFormat());
}

FX_ENTRY void FX_CALL grFogMode(GrFogMode_t mode)
{
    ZGLIDE_RECORD(grFogMode, mode);
    B().State().fogMode = mode;
}

// Copies the table into the state, so the caller may change or free its array afterwards. Fog
// itself is turned on with grFogMode; this call just supplies the values, for example those made
// by the guFogGenerate functions.
FX_ENTRY void FX_CALL grFogTable(const GrFog_t ft[GR_FOG_TABLE_SIZE])
{
    ZGLIDE_RECORD(grFogTable, ft);
    if (!ft) {
        B().Report(2, "glide: grFogTable: no table");
        return;
    }
    // The size is a count of entries and serves as a byte count because GrFog_t is one byte wide.
    // A wider type would need the size multiplied.
    std::memcpy(B().State().fogTable, ft, GR_FOG_TABLE_SIZE);
}

// Accepts a finite gamma above zero and limits it to 20. Anything else is reported and the former
// gamma stays.
FX_ENTRY void FX_CALL grGammaCorrectionValue(float value)
{
    ZGLIDE_RECORD(grGammaCorrectionValue, value);
    // The negated comparison catches NaN as well as zero and negatives; the second test catches
    // infinity, which is greater than zero and would otherwise be stored as 20.
    if (!(value > 0.f) || !std::isfinite(value)) {
        B().Report(2, "glide: grGammaCorrectionValue: bad gamma %g", (double)value);
        return;
    }
    B().State().gamma = std::min(value, 20.f);
}

FX_ENTRY void FX_CALL grSplash(float x, float y, float width, float height, FxU32 frame)
{
    ZGLIDE_RECORD(grSplash, x, y, width, height, frame);
    // this board has no start-up animation
}

// ---- textures -------------------------------------------------------------------------
FX_ENTRY FxU32 FX_CALL grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt)
{
    ZGLIDE_RECORD(grTexCalcMemRequired, lodmin, lodmax, aspect, fmt);
    return zGlideTexMemRequired(lodmin, lodmax, aspect, fmt, GR_MIPMAPLEVELMASK_BOTH);
}

// A null info gives 0 bytes, with no report.
FX_ENTRY FxU32 FX_CALL grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info)
{
    ZGLIDE_RECORD(grTexTextureMemRequired, evenOdd, info);
    if (!info)
        return 0;
    return zGlideTexMemRequired(info->smallLod, info->largeLod, info->aspectRatio, info->format, evenOdd);
}

FX_ENTRY FxU32 FX_CALL grTexMinAddress(GrChipID_t tmu)
{
    ZGLIDE_RECORD(grTexMinAddress, tmu);
    return B().TexMinAddress(tmu);
}

FX_ENTRY FxU32 FX_CALL grTexMaxAddress(GrChipID_t tmu)
{
    ZGLIDE_RECORD(grTexMaxAddress, tmu);
    return B().TexMaxAddress(tmu);
}

// Every value other than GR_NCCTABLE_NCC1 selects table 0, so the stored index is always 0 or 1
// and can be used without a further check.
FX_ENTRY void FX_CALL grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table)
{
    ZGLIDE_RECORD(grTexNCCTable, tmu, table);
    if (zTGlideTmuState* t = Tmu(tmu, "grTexNCCTable"))
        t->nccTable = table == GR_NCCTABLE_NCC1 ? 1 : 0;
}

// Unlike the setters around it, this one does not look up the unit itself: the unit number, the
// address and the info pointer are all left to the board to judge.
FX_ENTRY void FX_CALL grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info)
{
    ZGLIDE_RECORD(grTexSource, tmu, startAddress, evenOdd, info);
    B().TexSource(tmu, startAddress, evenOdd, info);
}

FX_ENTRY void FX_CALL grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode, GrTextureClampMode_t t_clampmode)
{
    ZGLIDE_RECORD(grTexClampMode, tmu, s_clampmode, t_clampmode);
    if (zTGlideTmuState* t = Tmu(tmu, "grTexClampMode")) {
        t->clampS = s_clampmode;
        t->clampT = t_clampmode;
    }
}

FX_ENTRY void FX_CALL grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,
                                   GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                                   FxBool alpha_invert)
{
    ZGLIDE_RECORD(grTexCombine, tmu, rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert, alpha_invert);
    SetTexCombine(tmu, rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert, alpha_invert, "grTexCombine");
}

FX_ENTRY void FX_CALL grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc)
{
    ZGLIDE_RECORD(grTexCombineFunction, tmu, fnc);
    SetTexCombineFunction(tmu, fnc, "grTexCombineFunction");
}

// Brings the three detail parameters into their ranges without reporting: a bias of -32 to 31, a
// scale of 0 to 7 and a maximum held as a byte.
FX_ENTRY void FX_CALL grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max)
{
    ZGLIDE_RECORD(grTexDetailControl, tmu, lod_bias, detail_scale, detail_max);
    if (zTGlideTmuState* t = Tmu(tmu, "grTexDetailControl")) {
        t->detailBias = ClampInt(lod_bias, -32, 31);
        t->detailScale = ClampInt(detail_scale, 0, 7);
        // The maximum comes in as a fraction and is scaled to a byte by truncation: 0.5 gives
        // 127.5 and is stored as 127. Negative values and NaN become 0, and anything from 1 up
        // becomes 255.
        t->detailMax = Byte(detail_max * 255.f);
    }
}

FX_ENTRY void FX_CALL grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,
                                      GrTextureFilterMode_t magfilter_mode)
{
    ZGLIDE_RECORD(grTexFilterMode, tmu, minfilter_mode, magfilter_mode);
    if (zTGlideTmuState* t = Tmu(tmu, "grTexFilterMode")) {
        t->minFilter = minfilter_mode;
        t->magFilter = magfilter_mode;
    }
}

// Turns a bias in mipmap levels into a whole number with 256 units to a level. The steps are a
// quarter of a level, 64 units, so 1.3 becomes 5.2 quarters, is rounded to 5 and stored as 320,
// which is 1.25 levels.
FX_ENTRY void FX_CALL grTexLodBiasValue(GrChipID_t tmu, float bias)
{
    ZGLIDE_RECORD(grTexLodBiasValue, tmu, bias);
    // NaN and infinity are refused first because the clamp below would pass NaN on to lround,
    // whose result for it is unspecified.
    if (!std::isfinite(bias)) {
        B().Report(2, "glide: grTexLodBiasValue: bad bias");
        return;
    }
    // quarter steps from -8 to 7.75
    if (zTGlideTmuState* t = Tmu(tmu, "grTexLodBiasValue"))
        t->lodBias = ClampInt(std::lround(std::clamp(bias, -100.f, 100.f) * 4.f), -32, 31) * 64;
}

// SIZE_MAX stands in for the length of the source data, which the Glide interface does not supply.
// The board gets no real bound from here, so the data pointer in info must cover every level
// selected.
FX_ENTRY void FX_CALL grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info)
{
    ZGLIDE_RECORD(grTexDownloadMipMap, tmu, startAddress, evenOdd, info);
    B().TexDownloadMipMap(tmu, startAddress, evenOdd, info, SIZE_MAX);
}

// Loads one level as a whole by asking for rows 0 to 255, enough for the tallest level Glide 2
// allows, 256 rows. largeLod and aspectRatio are still needed because they describe the texture
// the level belongs to.
FX_ENTRY void FX_CALL grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                               GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                               void* data)
{
    ZGLIDE_RECORD(grTexDownloadMipMapLevel, tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data);
    B().TexDownloadLevel(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, 0, 255, SIZE_MAX);
}

// As grTexDownloadMipMapLevel, but with the caller's first and last row. The range is passed on
// unchecked and, as the whole-level call shows, end is inclusive.
FX_ENTRY void FX_CALL grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod,
                                                      GrLOD_t largeLod, GrAspectRatio_t aspectRatio,
                                                      GrTextureFormat_t format, FxU32 evenOdd, void* data, int start,
                                                      int end)
{
    ZGLIDE_RECORD(grTexDownloadMipMapLevelPartial, tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd,
                  data, start, end);
    B().TexDownloadLevel(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, start, end, SIZE_MAX);
}

// Does nothing beyond recording: there is no command queue here in which the caller would have to
// reserve n bytes.
FX_ENTRY void FX_CALL grCheckForRoom(FxI32 n)
{
    ZGLIDE_RECORD(grCheckForRoom, n);
}

// Loads entries 0 to 255, the full range of a palette. The partial variant differs just in taking
// the range from the caller.
FX_ENTRY void FX_CALL grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data)
{
    ZGLIDE_RECORD(grTexDownloadTable, tmu, type, data);
    B().TexDownloadTable(tmu, type, data, 0, 255);
}

FX_ENTRY void FX_CALL grTexDownloadTablePartial(GrChipID_t tmu, GrTexTable_t type, void* data, int start, int end)
{
    ZGLIDE_RECORD(grTexDownloadTablePartial, tmu, type, data, start, end);
    B().TexDownloadTable(tmu, type, data, start, end);
}

FX_ENTRY void FX_CALL grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend)
{
    ZGLIDE_RECORD(grTexMipMapMode, tmu, mode, lodBlend);
    if (zTGlideTmuState* t = Tmu(tmu, "grTexMipMapMode")) {
        t->mipMode = mode;
        t->lodBlend = lodBlend ? 1 : 0;
    }
}

// Turns the use of several base addresses on or off for one unit. The addresses themselves come
// from grTexMultibaseAddress, which is a separate call and does not change this flag.
FX_ENTRY void FX_CALL grTexMultibase(GrChipID_t tmu, FxBool enable)
{
    ZGLIDE_RECORD(grTexMultibase, tmu, enable);
    if (zTGlideTmuState* t = Tmu(tmu, "grTexMultibase"))
        t->multibase = enable ? 1 : 0;
}

FX_ENTRY void FX_CALL grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,
                                            GrTexInfo* info)
{
    ZGLIDE_RECORD(grTexMultibaseAddress, tmu, range, startAddress, evenOdd, info);
    B().TexMultibaseAddress(tmu, range, startAddress, evenOdd, info);
}

// ---- frame buffer -------------------------------------------------------------------
FX_ENTRY FxBool FX_CALL grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                                  FxBool pixelPipeline, GrLfbInfo_t* info)
{
    ZGLIDE_RECORD(grLfbLock, type, buffer, writeMode, origin, pixelPipeline, info);
    return B().LfbLock(type, buffer, writeMode, origin, pixelPipeline, info);
}

FX_ENTRY FxBool FX_CALL grLfbUnlock(GrLock_t type, GrBuffer_t buffer)
{
    ZGLIDE_RECORD(grLfbUnlock, type, buffer);
    return B().LfbUnlock(type, buffer);
}

FX_ENTRY void FX_CALL grLfbConstantAlpha(GrAlpha_t alpha)
{
    ZGLIDE_RECORD(grLfbConstantAlpha, alpha);
    B().State().lfbConstantAlpha = alpha;
}

// Kept with the constant alpha in the state block, so grGlideGetState and grGlideSetState carry
// both along.
FX_ENTRY void FX_CALL grLfbConstantDepth(FxU16 depth)
{
    ZGLIDE_RECORD(grLfbConstantDepth, depth);
    B().State().lfbConstantDepth = depth;
}

FX_ENTRY void FX_CALL grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords)
{
    ZGLIDE_RECORD(grLfbWriteColorSwizzle, swizzleBytes, swapWords);
    zTGlideState& s = B().State();
    s.lfbSwizzleBytes = swizzleBytes ? 1 : 0;
    s.lfbSwapWords = swapWords ? 1 : 0;
}

// The test relies on the four colour formats being numbered in a row from ARGB to BGRA. A value
// outside is reported and the former format stays. This is the format of direct frame-buffer
// writes, held apart from the board's own colour format.
FX_ENTRY void FX_CALL grLfbWriteColorFormat(GrColorFormat_t colorFormat)
{
    ZGLIDE_RECORD(grLfbWriteColorFormat, colorFormat);
    if (colorFormat < GR_COLORFORMAT_ARGB || colorFormat > GR_COLORFORMAT_BGRA) {
        B().Report(2, "glide: grLfbWriteColorFormat: bad format %d", colorFormat);
        return;
    }
    B().State().lfbColorFormat = colorFormat;
}

// The stride is signed and, like the size, is passed on as given. SIZE_MAX again means that the
// length of the source is not known, so the caller must supply src_height full rows.
FX_ENTRY FxBool FX_CALL grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,
                                         FxU32 src_width, FxU32 src_height, FxI32 src_stride, void* src_data)
{
    ZGLIDE_RECORD(grLfbWriteRegion, dst_buffer, dst_x, dst_y, src_format, src_width, src_height, src_stride, src_data);
    return B().LfbWriteRegion(dst_buffer, dst_x, dst_y, src_format, src_width, src_height, src_stride, src_data,
                              SIZE_MAX);
}

// Has no size argument for the destination: the caller must provide room for src_height rows at
// dst_stride bytes each.
FX_ENTRY FxBool FX_CALL grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width,
                                        FxU32 src_height, FxU32 dst_stride, void* dst_data)
{
    ZGLIDE_RECORD(grLfbReadRegion, src_buffer, src_x, src_y, src_width, src_height, dst_stride, dst_data);
    return B().LfbReadRegion(src_buffer, src_x, src_y, src_width, src_height, dst_stride, dst_data);
}

// ---- anti-aliased drawing ---------------------------------------------------------------
FX_ENTRY void FX_CALL grAADrawLine(const GrVertex* v1, const GrVertex* v2)
{
    ZGLIDE_RECORD(grAADrawLine, v1, v2);
    if (v1 && v2)
        B().DrawAALine(*v1, *v2);
}

FX_ENTRY void FX_CALL grAADrawPoint(const GrVertex* pt)
{
    ZGLIDE_RECORD(grAADrawPoint, pt);
    if (pt)
        B().DrawAAPoint(*pt);
}

FX_ENTRY void FX_CALL grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[])
{
    ZGLIDE_RECORD(grAADrawPolygon, nverts, ilist, vlist);
    // The same guard as in grDrawPolygon: a null list would otherwise be taken as a request to use
    // the vertices in array order.
    if (ilist)
        B().DrawAAPolygonFan(nverts, ilist, vlist);
}

FX_ENTRY void FX_CALL grAADrawPolygonVertexList(int nverts, const GrVertex vlist[])
{
    ZGLIDE_RECORD(grAADrawPolygonVertexList, nverts, vlist);
    B().DrawAAPolygonFan(nverts, nullptr, vlist);
}

// Each flag says whether that one edge is smoothed. Edges shared by two triangles are normally
// left unsmoothed, as the background would show through the seam.
FX_ENTRY void FX_CALL grAADrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c, FxBool ab_antialias,
                                       FxBool bc_antialias, FxBool ca_antialias)
{
    ZGLIDE_RECORD(grAADrawTriangle, a, b, c, ab_antialias, bc_antialias, ca_antialias);
    // The flags are compared with zero so that any non-zero FxBool counts as true.
    if (a && b && c)
        B().DrawAATriangle(*a, *b, *c, ab_antialias != 0, bc_antialias != 0, ca_antialias != 0);
}

// ---- library ---------------------------------------------------------------------------------
FX_ENTRY void FX_CALL grGlideInit(void)
{
    ZGLIDE_RECORD(grGlideInit);
    B().Init();
}

FX_ENTRY void FX_CALL grGlideShutdown(void)
{
    ZGLIDE_RECORD(grGlideShutdown);
    B().Shutdown();
}

// Writes five bytes, the terminator included, so the 80-byte buffer Glide asks for is ample.
// Programs may compare this text, so changing it can change how they behave.
FX_ENTRY void FX_CALL grGlideGetVersion(char version[80])
{
    ZGLIDE_RECORD(grGlideGetVersion, version);
    if (version)
        std::strcpy(version, "2.46");
}

// Copies the board's state into the caller's block, which programs treat as opaque and hand back
// to grGlideSetState. GrState must be at least as large as zTGlideState, or the copy would run
// past the end.
FX_ENTRY void FX_CALL grGlideGetState(GrState* state)
{
    ZGLIDE_RECORD(grGlideGetState, state);
    if (!state)
        return;
    // Clearing the whole block first gives the bytes beyond zTGlideState a fixed value, so two
    // snapshots of the same state are identical byte for byte.
    std::memset(state, 0, sizeof(*state));
    // The state is fetched with ReadState here, whereas the setters fetch it with State because
    // they go on to change it.
    std::memcpy(state, &B().ReadState(), sizeof(zTGlideState));
}

// Restores a block filled by grGlideGetState. The fields are not checked one by one here, so the
// block has to be a real snapshot and not merely zeroed memory.
FX_ENTRY void FX_CALL grGlideSetState(const GrState* state)
{
    ZGLIDE_RECORD(grGlideSetState, state);
    if (!state) {
        B().Report(2, "glide: grGlideSetState: no state");
        return;
    }
    // The bytes are copied into a typed local first, since the caller's block is raw storage;
    // casting the pointer instead would depend on its alignment. The board then takes over the
    // state as a whole in SetState.
    zTGlideState s;
    std::memcpy(&s, state, sizeof(s));
    B().SetState(s);
}

FX_ENTRY void FX_CALL grGlideShamelessPlug(const FxBool on)
{
    ZGLIDE_RECORD(grGlideShamelessPlug, on);
    // this board draws no logo
}

// Stores the mask under the number of the hint. The range test protects the array, because
// hintType is used as the index unchanged.
FX_ENTRY void FX_CALL grHints(GrHint_t hintType, FxU32 hintMask)
{
    ZGLIDE_RECORD(grHints, hintType, hintMask);
    if (hintType < GR_HINTTYPE_MIN || hintType > GR_HINTTYPE_MAX) {
        B().Report(2, "glide: grHints: unknown hint %d", hintType);
        return;
    }
    B().State().hints[hintType] = hintMask;
}

// ---- gu: texture-memory manager -----------------------------------------------------------
FX_ENTRY GrMipMapId_t FX_CALL guTexAllocateMemory(GrChipID_t tmu, FxU8 odd_even_mask, int width, int height,
                                                  GrTextureFormat_t fmt, GrMipMapMode_t mm_mode, GrLOD_t smallest_lod,
                                                  GrLOD_t largest_lod, GrAspectRatio_t aspect,
                                                  GrTextureClampMode_t s_clamp_mode, GrTextureClampMode_t t_clamp_mode,
                                                  GrTextureFilterMode_t minfilter_mode,
                                                  GrTextureFilterMode_t magfilter_mode, float lod_bias, FxBool trilinear)
{
    ZGLIDE_RECORD(guTexAllocateMemory, tmu, odd_even_mask, width, height, fmt, mm_mode, smallest_lod, largest_lod,
                  aspect, s_clamp_mode, t_clamp_mode, minfilter_mode, magfilter_mode, lod_bias, trilinear);
    return zGuTexAllocate(tmu, odd_even_mask, width, height, fmt, mm_mode, smallest_lod, largest_lod, aspect,
                          s_clamp_mode, t_clamp_mode, minfilter_mode, magfilter_mode, lod_bias, trilinear);
}

FX_ENTRY FxBool FX_CALL guTexChangeAttributes(GrMipMapId_t mmid, int width, int height, GrTextureFormat_t fmt,
                                              GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                              GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                              GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minFilterMode,
                                              GrTextureFilterMode_t magFilterMode)
{
    ZGLIDE_RECORD(guTexChangeAttributes, mmid, width, height, fmt, mm_mode, smallest_lod, largest_lod, aspect,
                  s_clamp_mode, t_clamp_mode, minFilterMode, magFilterMode);
    return zGuTexChangeAttributes(mmid, width, height, fmt, mm_mode, smallest_lod, largest_lod, aspect, s_clamp_mode,
                                  t_clamp_mode, minFilterMode, magFilterMode);
}

FX_ENTRY void FX_CALL guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc)
{
    ZGLIDE_RECORD(guTexCombineFunction, tmu, fnc);
    SetTexCombineFunction(tmu, fnc, "guTexCombineFunction");
}

// The unit is checked before guCurrent is indexed with it. An invalid unit gives the null handle,
// which guTexGetMipMapInfo in turn answers with a null pointer.
FX_ENTRY GrMipMapId_t FX_CALL guTexGetCurrentMipMap(GrChipID_t tmu)
{
    ZGLIDE_RECORD(guTexGetCurrentMipMap, tmu);
    if (!B().ValidTmu(tmu, "guTexGetCurrentMipMap"))
        return GR_NULL_MIPMAP_HANDLE;
    return B().guCurrent[tmu];
}

// Returns the address of the manager's own record, not a copy, so writes through it change the
// manager's data. Do not hold on to it across calls that add or reset textures, since the record
// may then move or go away.
FX_ENTRY GrMipMapInfo* FX_CALL guTexGetMipMapInfo(GrMipMapId_t mmid)
{
    ZGLIDE_RECORD(guTexGetMipMapInfo, mmid);
    // Ids are positions in the list, so one comparison rejects both an id never given out and the
    // null handle, which is the largest unsigned value.
    if (mmid >= B().guMipMaps.size())
        return nullptr;
    return &B().guMipMaps[mmid].info;
}

// Gives the space between the manager's next free address and the highest address of the unit.
// Textures placed directly with grTexDownloadMipMap are not considered, as just guNextAddress is
// looked at.
FX_ENTRY FxU32 FX_CALL guTexMemQueryAvail(GrChipID_t tmu)
{
    ZGLIDE_RECORD(guTexMemQueryAvail, tmu);
    if (!B().ValidTmu(tmu, "guTexMemQueryAvail"))
        return 0;
    const FxU32 max = B().TexMaxAddress(tmu);
    // The values are unsigned, so they are compared before subtracting. With max 2000 and next
    // 1500 the result is 500; with next 2100 it is 0, where a bare subtraction would wrap to about
    // four billion.
    return max > B().guNextAddress[tmu] ? max - B().guNextAddress[tmu] : 0;
}

FX_ENTRY void FX_CALL guTexMemReset(void)
{
    ZGLIDE_RECORD(guTexMemReset);
    zGuTexMemReset();
}

FX_ENTRY void FX_CALL guTexDownloadMipMap(GrMipMapId_t mmid, const void* src, const GuNccTable* table)
{
    ZGLIDE_RECORD(guTexDownloadMipMap, mmid, src, table);
    zGuTexDownloadMipMap(mmid, src, SIZE_MAX, table);
}

// Loads one level and moves the caller's pointer past it, so a loop can walk through levels stored
// one after another without working out their sizes.
FX_ENTRY void FX_CALL guTexDownloadMipMapLevel(GrMipMapId_t mmid, GrLOD_t lod, const void** src)
{
    // Recorded before *src is moved, so the recorder sees the pointer the caller passed in.
    ZGLIDE_RECORD(guTexDownloadMipMapLevel, mmid, lod, src);
    if (!src)
        return;
    // The size of the level comes from the texture's own record and the level number. The pointer
    // is advanced by it whatever the download does, since that call's outcome is not looked at.
    const size_t bytes = zGuTexLevelBytes(mmid, lod);
    zGuTexDownloadMipMapLevel(mmid, lod, *src, SIZE_MAX);
    *src = (const FxU8*)*src + bytes;
}

FX_ENTRY void FX_CALL guTexSource(GrMipMapId_t id)
{
    ZGLIDE_RECORD(guTexSource, id);
    zGuTexSource(id);
}

FX_ENTRY void FX_CALL ConvertAndDownloadRle(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                            GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                            FxU8* bm_data, long bm_h, FxU32 u0, FxU32 v0, FxU32 width, FxU32 height,
                                            FxU32 dest_width, FxU32 dest_height, FxU16* tlut)
{
    ZGLIDE_RECORD(ConvertAndDownloadRle, tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, bm_data,
                  bm_h, u0, v0, width, height, dest_width, dest_height, tlut);
    // The caller gives the number of rows of the compressed bitmap but not its length, so
    // zGlideRle8Bytes works the length out from the data and bm_h. The other arguments go through
    // unchanged and in order.
    B().ConvertAndDownloadRle(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, bm_data,
                              zGlideRle8Bytes(bm_data, bm_h), bm_h, u0, v0, width, height, dest_width, dest_height,
                              tlut);
}

// ---- gu: drawing helpers ----------------------------------------------------------------------
FX_ENTRY void FX_CALL guAADrawTriangleWithClip(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    ZGLIDE_RECORD(guAADrawTriangleWithClip, a, b, c);
    // the rasterizer clips exactly to the clip window
    if (a && b && c)
        B().DrawAATriangle(*a, *b, *c, true, true, true);
}

// Does the same as grDrawTriangle; clipping needs no extra step because the rasterizer already
// keeps to the clip window.
FX_ENTRY void FX_CALL guDrawTriangleWithClip(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    ZGLIDE_RECORD(guDrawTriangleWithClip, a, b, c);
    if (a && b && c)
        B().DrawTriangle(*a, *b, *c);
}

FX_ENTRY void FX_CALL guDrawPolygonVertexListWithClip(int nverts, const GrVertex vlist[])
{
    ZGLIDE_RECORD(guDrawPolygonVertexListWithClip, nverts, vlist);
    B().DrawPolygonFan(nverts, nullptr, vlist);
}

// Translates four named alpha sources into settings of the alpha combine unit. It overwrites
// whatever grAlphaCombine set before, and an unknown source is reported and leaves the unit alone.
FX_ENTRY void FX_CALL guAlphaSource(GrAlphaSource_t mode)
{
    ZGLIDE_RECORD(guAlphaSource, mode);
    switch (mode) {
    // The constant and the iterated source both pass local straight through and differ in what
    // local is.
    case GR_ALPHASOURCE_CC_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                        GR_COMBINE_OTHER_NONE, FXFALSE);
        break;
    case GR_ALPHASOURCE_ITERATED_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                        GR_COMBINE_OTHER_NONE, FXFALSE);
        break;
    // The texture reaches the unit as other, so it is scaled by one; local takes no part and is
    // set to none.
    case GR_ALPHASOURCE_TEXTURE_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                        GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        break;
    // Using local as the factor turns the scaling into a product: texture alpha times iterated
    // alpha.
    case GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                        GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        break;
    default:
        B().Report(2, "glide: guAlphaSource: unknown source %d", mode);
        break;
    }
}

// The colour counterpart of guAlphaSource, driven by a table. It sets the colour unit alone, so
// alpha must be set separately.
FX_ENTRY void FX_CALL guColorCombineFunction(GrColorCombineFnc_t fnc)
{
    ZGLIDE_RECORD(guColorCombineFunction, fnc);
    // One row holds the five arguments of SetColorCombine in order.
    struct zTMap {
        GrCombineFunction_t f;
        GrCombineFactor_t k;
        GrCombineLocal_t l;
        GrCombineOther_t o;
        FxBool inv;
    };
    // Indexed by the value of fnc, so the row order is the numeric order of the GR_COLORCOMBINE
    // constants, and there must be a row for every value up to GR_COLORCOMBINE_ONE. Some rows are
    // equal on purpose of their meaning here: 2 and 3, 6 and 7, 8 and 14, 10 and 15. Row 5
    // multiplies the texture by the constant colour; row 16 inverts zero to give one.
    static const zTMap map[] = {
        {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_NONE, FXFALSE},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_NONE, FXFALSE},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, FXFALSE},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE,
         FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_TEXTURE_ALPHA, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_TEXTURE, FXFALSE},
        {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_NONE, FXTRUE},
    };
    // Guards the table index at both ends; a refused value leaves the colour unit as it was.
    if (fnc < 0 || fnc > GR_COLORCOMBINE_ONE) {
        B().Report(2, "glide: guColorCombineFunction: unknown function %d", fnc);
        return;
    }
    const zTMap& m = map[fnc];
    SetColorCombine(m.f, m.k, m.l, m.o, m.inv);
}

// ---- gu: utilities -------------------------------------------------------------------------------
FX_ENTRY int FX_CALL guEncodeRLE16(void* dst, void* src, FxU32 width, FxU32 height)
{
    ZGLIDE_RECORD(guEncodeRLE16, dst, src, width, height);
    return zGuEncodeRle16(dst, (const FxU16*)src, width, height);
}

FX_ENTRY FxU16* FX_CALL guTexCreateColorMipMap(void)
{
    ZGLIDE_RECORD(guTexCreateColorMipMap);
    return zGuColorMipMap();
}

// The movie calls are accepted and recorded but have no effect, so programs that make them keep
// running.
FX_ENTRY void FX_CALL guMovieStart(void)
{
    ZGLIDE_RECORD(guMovieStart);
}

FX_ENTRY void FX_CALL guMovieStop(void)
{
    ZGLIDE_RECORD(guMovieStop);
}

FX_ENTRY void FX_CALL guMovieSetName(const char* name)
{
    ZGLIDE_RECORD(guMovieSetName, name);
    // no movie recording on this board
}

FX_ENTRY float FX_CALL guFogTableIndexToW(int i)
{
    ZGLIDE_RECORD(guFogTableIndexToW, i);
    return zGuFogTableIndexToW(i);
}

// Fills the caller's array and nothing else: fog does not change until the table is handed to
// grFogTable. The last argument false selects the plain exponential curve; guFogGenerateExp2
// passes true for the squared one.
FX_ENTRY void FX_CALL guFogGenerateExp(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density)
{
    ZGLIDE_RECORD(guFogGenerateExp, fogtable, density);
    if (fogtable)
        zGuFogGenerateExp(fogtable, density, false);
}

FX_ENTRY void FX_CALL guFogGenerateExp2(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density)
{
    ZGLIDE_RECORD(guFogGenerateExp2, fogtable, density);
    if (fogtable)
        zGuFogGenerateExp(fogtable, density, true);
}

// Follows the same pattern as the exponential versions: a null table makes the call do nothing,
// and the result takes effect through grFogTable.
FX_ENTRY void FX_CALL guFogGenerateLinear(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float nearZ, float farZ)
{
    ZGLIDE_RECORD(guFogGenerateLinear, fogtable, nearZ, farZ);
    if (fogtable)
        zGuFogGenerateLinear(fogtable, nearZ, farZ);
}

// Exchanges the two 16-bit halves and keeps the byte order within each: 0x11223344 becomes
// 0x33441122.
FX_ENTRY FxU32 FX_CALL guEndianSwapWords(FxU32 value)
{
    ZGLIDE_RECORD(guEndianSwapWords, value);
    return (value << 16) | (value >> 16);
}

// Exchanges the two bytes: 0x1234 becomes 0x3412.
FX_ENTRY FxU16 FX_CALL guEndianSwapBytes(FxU16 value)
{
    ZGLIDE_RECORD(guEndianSwapBytes, value);
    // The operands are widened to int, so the shift gives 0x123400 and the combination 0x123412;
    // the cast cuts this down to 0x3412.
    return (FxU16)((value << 8) | (value >> 8));
}

// Reads the description of a texture file. In Glide this comes before gu3dfLoad, because the
// caller uses the reported size to allocate the memory that the load then fills.
FX_ENTRY FxBool FX_CALL gu3dfGetInfo(const char* filename, Gu3dfInfo* info)
{
    ZGLIDE_RECORD(gu3dfGetInfo, filename, info);
    return zGu3dfGetInfo(filename, info);
}

FX_ENTRY FxBool FX_CALL gu3dfLoad(const char* filename, Gu3dfInfo* data)
{
    ZGLIDE_RECORD(gu3dfLoad, filename, data);
    return zGu3dfLoad(filename, data);
}

// ---- the loader's table and our own extras ---------------------------------------------------
namespace {

// Built from the ZGLIDE_FUNCTIONS list, each entry pairing the decorated name with the address of
// the function. HOST_GLIDE_EXPORT_COUNT must match the list: more entries do not compile, while
// fewer would leave null names that the search in hostGlideGetProcAddress passes to strcmp. The
// extra last entry of nulls marks the end.
const HostGlideExport kExports[HOST_GLIDE_EXPORT_COUNT + 1] = {
#define ZGLIDE_EXPORT(name, decorated, args) {decorated, (void*)&name},
    ZGLIDE_FUNCTIONS(ZGLIDE_EXPORT)
#undef ZGLIDE_EXPORT
    {nullptr, nullptr},
};

// A name and address pair for the host functions, which are not in the ZGLIDE_FUNCTIONS list.
struct zTNamed {
    const char* name;
    void*       proc;
};

} // namespace

// Hands out the static table itself, so the caller must not free it and can walk it until the null
// name. Like the other hostGlide functions, this one is not recorded: they steer the board from
// outside and are no part of the program's Glide calls.
FX_ENTRY const HostGlideExport* FX_CALL hostGlideExportTable(void)
{
    return kExports;
}

// The hook and its user pointer belong together and replace the former pair. The pointer is just
// stored, so what it refers to has to outlive its use by the hook.
FX_ENTRY void FX_CALL hostGlideSetPresentHook(HostGlidePresentFnc hook, void* user)
{
    B().presentHook = hook;
    B().presentUser = user;
}

FX_ENTRY void FX_CALL hostGlideSetLogHook(HostGlideLogFnc hook)
{
    B().logHook = hook;
}

// Limits each side to 1 to 2048, so 0 becomes 1 and 5000 becomes 2048. A size of zero can
// therefore never reach code that divides by it.
FX_ENTRY void FX_CALL hostGlideSetWindowSize(int width, int height)
{
    B().windowWidth = std::clamp(width, 1, 2048);
    B().windowHeight = std::clamp(height, 1, 2048);
}

FX_ENTRY FxBool FX_CALL hostGlideSetBoard(const char* spec)
{
    return B().SetBoard(spec) ? FXTRUE : FXFALSE;
}

FX_ENTRY void FX_CALL hostGlideSetThreads(int count)
{
    B().SetThreads(count);
}

FX_ENTRY int FX_CALL hostGlideSetVector(int level)
{
    return B().SetVector(level);
}

FX_ENTRY void FX_CALL hostGlideReset(void)
{
    B().ResetAll();
}

// Switches recording on or off and keeps what is already recorded, so a recording can be paused
// and continued. Call hostGlideRecordClear to begin afresh.
FX_ENTRY void FX_CALL hostGlideRecord(FxBool on)
{
    R().on = on != 0;
}

FX_ENTRY void FX_CALL hostGlideRecordClear(void)
{
    R().Clear();
}

FX_ENTRY int FX_CALL hostGlideRecordCount(void)
{
    return R().Count();
}

FX_ENTRY const char* FX_CALL hostGlideRecordText(int index)
{
    return R().Text(index);
}

// Returns the recorded bytes, with their number in size if that is wanted; the pair can be given
// to hostGlideReplay. The pointer leads into the recorder's buffer, so copy the bytes before
// recording goes on or the recorder is cleared.
FX_ENTRY const void* FX_CALL hostGlideRecordData(size_t* size)
{
    if (size)
        *size = R().Data().size();
    return R().Data().data();
}

// Plays back a recording made by hostGlideRecordData. Null data gives 0 without starting a replay;
// otherwise the result is that of zGlideReplay.
FX_ENTRY int FX_CALL hostGlideReplay(const void* data, size_t size)
{
    if (!data)
        return 0;
    return zGlideReplay((const FxU8*)data, size);
}

// Finds a function by name, first among the Glide entry points and then among the host functions.
// The comparison is exact, upper and lower case included, and an unknown or null name gives null,
// so the caller must test the result before calling through it.
FX_ENTRY void* FX_CALL hostGlideGetProcAddress(const char* name)
{
    if (!name)
        return nullptr;
    // Kept by hand, unlike the generated table: a new hostGlide function cannot be found by name
    // until it has a line here.
    static const zTNamed extras[] = {
        {"hostGlideExportTable", (void*)&hostGlideExportTable},
        {"hostGlideGetProcAddress", (void*)&hostGlideGetProcAddress},
        {"hostGlideSetPresentHook", (void*)&hostGlideSetPresentHook},
        {"hostGlideSetLogHook", (void*)&hostGlideSetLogHook},
        {"hostGlideSetWindowSize", (void*)&hostGlideSetWindowSize},
        {"hostGlideSetBoard", (void*)&hostGlideSetBoard},
        {"hostGlideSetThreads", (void*)&hostGlideSetThreads},
        {"hostGlideSetVector", (void*)&hostGlideSetVector},
        {"hostGlideReset", (void*)&hostGlideReset},
        {"hostGlideRecord", (void*)&hostGlideRecord},
        {"hostGlideRecordClear", (void*)&hostGlideRecordClear},
        {"hostGlideRecordCount", (void*)&hostGlideRecordCount},
        {"hostGlideRecordText", (void*)&hostGlideRecordText},
        {"hostGlideRecordData", (void*)&hostGlideRecordData},
        {"hostGlideReplay", (void*)&hostGlideReplay},
    };
    // Each Glide function answers to two spellings, the decorated one in kExports and the one in
    // zGlideFunctions. Both are read at the same index, so the two tables must keep the same
    // order, or a name would return the address of another function.
    for (int i = 0; i < HOST_GLIDE_EXPORT_COUNT; ++i)
        if (std::strcmp(kExports[i].name, name) == 0 || std::strcmp(zGlideFunctions[i].name, name) == 0)
            return kExports[i].proc;
    for (const zTNamed& e : extras)
        if (std::strcmp(e.name, name) == 0)
            return e.proc;
    return nullptr;
}
