// ============================================================================
//  zGlideExports.cpp - the 124 Glide entry points and the loader's name table
//
//  Each entry point records itself when the recorder is on, then does its
//  work on the board. Pointers are the caller's as in Glide: a null pointer
//  where Glide needs one is reported and the call does nothing.
// ============================================================================
#include "zGlideBoard.h"
#include "zGlideRecorder.h"
#include "zGlideUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

zCGlideBoard& B() { return zGlideBoard(); }
zCGlideRecorder& R() { return zGlideRecorder(); }

// Starts a record of the call; false while the recorder is off.
bool Rec(int id)
{
    zCGlideRecorder& r = R();
    if (!r.Active())
        return false;
    r.Begin(id);
    return true;
}

int ClampInt(int64_t v, int lo, int hi)
{
    return (int)std::min<int64_t>(std::max<int64_t>(v, lo), hi);
}

int Byte(float v)
{
    if (!(v > 0.f))
        return 0;
    return v >= 255.f ? 255 : (int)v;
}

zTGlideTmuState* Tmu(GrChipID_t tmu, const char* who)
{
    return B().ValidTmu(tmu, who) ? &B().State().tmu[tmu] : nullptr;
}

void SetColorCombine(GrCombineFunction_t f, GrCombineFactor_t k, GrCombineLocal_t l, GrCombineOther_t o, FxBool inv)
{
    zTGlideState& s = B().State();
    s.ccFunction = f;
    s.ccFactor = k;
    s.ccLocal = l;
    s.ccOther = o;
    s.ccInvert = inv ? 1 : 0;
}

void SetAlphaCombine(GrCombineFunction_t f, GrCombineFactor_t k, GrCombineLocal_t l, GrCombineOther_t o, FxBool inv)
{
    zTGlideState& s = B().State();
    s.acFunction = f;
    s.acFactor = k;
    s.acLocal = l;
    s.acOther = o;
    s.acInvert = inv ? 1 : 0;
}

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

// The texture combine functions as combine-unit settings.
void SetTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc, const char* who)
{
    switch (fnc) {
    case GR_TEXTURECOMBINE_ZERO:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_ZERO,
                      GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_DECAL:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                      GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_OTHER:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER,
                      GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_ADD:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE,
                      GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_MULTIPLY:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FUNCTION_SCALE_OTHER,
                      GR_COMBINE_FACTOR_LOCAL_ALPHA, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_SUBTRACT:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE,
                      GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_DETAIL:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR,
                      GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_DETAIL_OTHER:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_DETAIL_FACTOR, GR_COMBINE_FUNCTION_BLEND,
                      GR_COMBINE_FACTOR_DETAIL_FACTOR, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_TRILINEAR_ODD:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, GR_COMBINE_FUNCTION_BLEND,
                      GR_COMBINE_FACTOR_LOD_FRACTION, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_TRILINEAR_EVEN:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION,
                      GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, FXFALSE, FXFALSE, who);
        break;
    case GR_TEXTURECOMBINE_ONE:
        SetTexCombine(tmu, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_ZERO,
                      GR_COMBINE_FACTOR_NONE, FXTRUE, FXTRUE, who);
        break;
    default:
        B().Report(2, "glide: %s: unknown texture combine function %d", who, fnc);
        break;
    }
}

} // namespace

// ---- drawing ---------------------------------------------------------------------
FX_ENTRY void FX_CALL grDrawLine(const GrVertex* v1, const GrVertex* v2)
{
    if (Rec(kGlide_grDrawLine)) {
        R().Vertex(v1);
        R().Vertex(v2);
    }
    if (v1 && v2)
        B().DrawLine(*v1, *v2);
}

FX_ENTRY void FX_CALL grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[])
{
    if (Rec(kGlide_grDrawPlanarPolygon)) {
        R().Int(nverts);
        R().Indexed(nverts, ilist, vlist);
    }
    if (ilist)
        B().DrawPolygonFan(nverts, ilist, vlist);
}

FX_ENTRY void FX_CALL grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[])
{
    if (Rec(kGlide_grDrawPlanarPolygonVertexList)) {
        R().Int(nverts);
        R().Vertices(nverts, vlist);
    }
    B().DrawPolygonFan(nverts, nullptr, vlist);
}

FX_ENTRY void FX_CALL grDrawPoint(const GrVertex* pt)
{
    if (Rec(kGlide_grDrawPoint))
        R().Vertex(pt);
    if (pt)
        B().DrawPoint(*pt);
}

FX_ENTRY void FX_CALL grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[])
{
    if (Rec(kGlide_grDrawPolygon)) {
        R().Int(nverts);
        R().Indexed(nverts, ilist, vlist);
    }
    if (ilist)
        B().DrawPolygonFan(nverts, ilist, vlist);
}

FX_ENTRY void FX_CALL grDrawPolygonVertexList(int nverts, const GrVertex vlist[])
{
    if (Rec(kGlide_grDrawPolygonVertexList)) {
        R().Int(nverts);
        R().Vertices(nverts, vlist);
    }
    B().DrawPolygonFan(nverts, nullptr, vlist);
}

FX_ENTRY void FX_CALL grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    if (Rec(kGlide_grDrawTriangle)) {
        R().Vertex(a);
        R().Vertex(b);
        R().Vertex(c);
    }
    if (a && b && c)
        B().DrawTriangle(*a, *b, *c);
}

FX_ENTRY void FX_CALL grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth)
{
    if (Rec(kGlide_grBufferClear)) {
        R().U32(color);
        R().Int(alpha);
        R().Int(depth);
    }
    B().BufferClear(color, alpha, depth);
}

FX_ENTRY int FX_CALL grBufferNumPending(void)
{
    Rec(kGlide_grBufferNumPending);
    return 0;
}

FX_ENTRY void FX_CALL grBufferSwap(int swap_interval)
{
    if (Rec(kGlide_grBufferSwap))
        R().Int(swap_interval);
    B().BufferSwap(swap_interval);
}

FX_ENTRY void FX_CALL grRenderBuffer(GrBuffer_t buffer)
{
    if (Rec(kGlide_grRenderBuffer))
        R().Int(buffer);
    if (buffer != GR_BUFFER_FRONTBUFFER && buffer != GR_BUFFER_BACKBUFFER) {
        B().Report(2, "glide: grRenderBuffer: buffer %d cannot be rendered to", buffer);
        return;
    }
    B().State().renderBuffer = buffer;
}

FX_ENTRY void FX_CALL grErrorSetCallback(GrErrorCallbackFnc_t function)
{
    if (Rec(kGlide_grErrorSetCallback))
        R().Present((const void*)function);
    B().errorCallback = function;
}

// ---- board ---------------------------------------------------------------------------
FX_ENTRY void FX_CALL grSstIdle(void)
{
    Rec(kGlide_grSstIdle);
    B().Flush();
}

FX_ENTRY FxU32 FX_CALL grSstVideoLine(void)
{
    Rec(kGlide_grSstVideoLine);
    return 0;
}

FX_ENTRY FxBool FX_CALL grSstVRetraceOn(void)
{
    Rec(kGlide_grSstVRetraceOn);
    // alternates, so that waiting for either edge of the retrace ends
    static bool retrace = false;
    retrace = !retrace;
    return retrace ? FXTRUE : FXFALSE;
}

FX_ENTRY FxBool FX_CALL grSstIsBusy(void)
{
    Rec(kGlide_grSstIsBusy);
    B().Flush();
    return FXFALSE;
}

FX_ENTRY FxBool FX_CALL grSstWinOpen(FxU32 hWnd, GrScreenResolution_t screen_resolution, GrScreenRefresh_t refresh_rate,
                                     GrColorFormat_t color_format, GrOriginLocation_t origin_location, int nColBuffers,
                                     int nAuxBuffers)
{
    if (Rec(kGlide_grSstWinOpen)) {
        R().U32(hWnd);
        R().Int(screen_resolution);
        R().Int(refresh_rate);
        R().Int(color_format);
        R().Int(origin_location);
        R().Int(nColBuffers);
        R().Int(nAuxBuffers);
    }
    return B().WinOpen(hWnd, screen_resolution, refresh_rate, color_format, origin_location, nColBuffers, nAuxBuffers);
}

FX_ENTRY void FX_CALL grSstWinClose(void)
{
    Rec(kGlide_grSstWinClose);
    B().WinClose();
}

FX_ENTRY FxBool FX_CALL grSstControl(FxU32 code)
{
    if (Rec(kGlide_grSstControl))
        R().U32(code);
    return B().Control(code);
}

FX_ENTRY FxBool FX_CALL grSstQueryHardware(GrHwConfiguration* hwconfig)
{
    if (Rec(kGlide_grSstQueryHardware))
        R().Present(hwconfig);
    return B().QueryHardware(hwconfig);
}

FX_ENTRY FxBool FX_CALL grSstQueryBoards(GrHwConfiguration* hwconfig)
{
    if (Rec(kGlide_grSstQueryBoards))
        R().Present(hwconfig);
    return B().QueryBoards(hwconfig);
}

FX_ENTRY void FX_CALL grSstOrigin(GrOriginLocation_t origin)
{
    if (Rec(kGlide_grSstOrigin))
        R().Int(origin);
    if (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT) {
        B().Report(2, "glide: grSstOrigin: bad origin %d", origin);
        return;
    }
    B().State().origin = origin;
}

FX_ENTRY void FX_CALL grSstSelect(int which_sst)
{
    if (Rec(kGlide_grSstSelect))
        R().Int(which_sst);
    B().Select(which_sst);
}

FX_ENTRY FxU32 FX_CALL grSstScreenHeight(void)
{
    Rec(kGlide_grSstScreenHeight);
    return (FxU32)B().Height();
}

FX_ENTRY FxU32 FX_CALL grSstScreenWidth(void)
{
    Rec(kGlide_grSstScreenWidth);
    return (FxU32)B().Width();
}

FX_ENTRY FxU32 FX_CALL grSstStatus(void)
{
    Rec(kGlide_grSstStatus);
    B().Flush();
    return 0x3Fu;       // idle, the command fifo empty
}

FX_ENTRY void FX_CALL grSstPerfStats(GrSstPerfStats_t* pStats)
{
    if (Rec(kGlide_grSstPerfStats))
        R().Present(pStats);
    B().PerfStats(pStats);
}

FX_ENTRY void FX_CALL grSstResetPerfStats(void)
{
    Rec(kGlide_grSstResetPerfStats);
    B().ResetPerfStats();
}

FX_ENTRY void FX_CALL grResetTriStats(void)
{
    Rec(kGlide_grResetTriStats);
    B().trisProcessed = B().trisDrawn = 0;
}

FX_ENTRY void FX_CALL grTriStats(FxU32* trisProcessed, FxU32* trisDrawn)
{
    if (Rec(kGlide_grTriStats)) {
        R().Present(trisProcessed);
        R().Present(trisDrawn);
    }
    if (trisProcessed)
        *trisProcessed = B().trisProcessed;
    if (trisDrawn)
        *trisDrawn = B().trisDrawn;
}

// ---- state -------------------------------------------------------------------------------
FX_ENTRY void FX_CALL grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df, GrAlphaBlendFnc_t alpha_sf,
                                           GrAlphaBlendFnc_t alpha_df)
{
    if (Rec(kGlide_grAlphaBlendFunction)) {
        R().Int(rgb_sf);
        R().Int(rgb_df);
        R().Int(alpha_sf);
        R().Int(alpha_df);
    }
    zTGlideState& s = B().State();
    s.blendRgbSrc = rgb_sf;
    s.blendRgbDst = rgb_df;
    s.blendAlphaSrc = alpha_sf;
    s.blendAlphaDst = alpha_df;
}

FX_ENTRY void FX_CALL grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                                     GrCombineOther_t other, FxBool invert)
{
    if (Rec(kGlide_grAlphaCombine)) {
        R().Int(function);
        R().Int(factor);
        R().Int(local);
        R().Int(other);
        R().Int(invert);
    }
    SetAlphaCombine(function, factor, local, other, invert);
}

FX_ENTRY void FX_CALL grAlphaControlsITRGBLighting(FxBool enable)
{
    if (Rec(kGlide_grAlphaControlsITRGBLighting))
        R().Int(enable);
    B().State().alphaControlsItrgb = enable ? 1 : 0;
}

FX_ENTRY void FX_CALL grAlphaTestFunction(GrCmpFnc_t function)
{
    if (Rec(kGlide_grAlphaTestFunction))
        R().Int(function);
    B().State().alphaTestFunction = function;
}

FX_ENTRY void FX_CALL grAlphaTestReferenceValue(GrAlpha_t value)
{
    if (Rec(kGlide_grAlphaTestReferenceValue))
        R().Int(value);
    B().State().alphaTestRef = value;
}

FX_ENTRY void FX_CALL grChromakeyMode(GrChromakeyMode_t mode)
{
    if (Rec(kGlide_grChromakeyMode))
        R().Int(mode);
    B().State().chromaMode = mode;
}

FX_ENTRY void FX_CALL grChromakeyValue(GrColor_t value)
{
    if (Rec(kGlide_grChromakeyValue))
        R().U32(value);
    B().State().chromaKey = zGlideColorToArgb(value, B().ColorFormat());
}

FX_ENTRY void FX_CALL grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy)
{
    if (Rec(kGlide_grClipWindow)) {
        R().U32(minx);
        R().U32(miny);
        R().U32(maxx);
        R().U32(maxy);
    }
    zTGlideState& s = B().State();
    s.clipMinX = ClampInt(minx, 0, 65535);
    s.clipMinY = ClampInt(miny, 0, 65535);
    s.clipMaxX = ClampInt(maxx, 0, 65535);
    s.clipMaxY = ClampInt(maxy, 0, 65535);
}

FX_ENTRY void FX_CALL grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                                     GrCombineOther_t other, FxBool invert)
{
    if (Rec(kGlide_grColorCombine)) {
        R().Int(function);
        R().Int(factor);
        R().Int(local);
        R().Int(other);
        R().Int(invert);
    }
    SetColorCombine(function, factor, local, other, invert);
}

FX_ENTRY void FX_CALL grColorMask(FxBool rgb, FxBool a)
{
    if (Rec(kGlide_grColorMask)) {
        R().Int(rgb);
        R().Int(a);
    }
    zTGlideState& s = B().State();
    s.colorMaskRgb = rgb ? 1 : 0;
    s.colorMaskAlpha = a ? 1 : 0;
}

FX_ENTRY void FX_CALL grCullMode(GrCullMode_t mode)
{
    if (Rec(kGlide_grCullMode))
        R().Int(mode);
    B().State().cullMode = mode;
}

FX_ENTRY void FX_CALL grConstantColorValue(GrColor_t value)
{
    if (Rec(kGlide_grConstantColorValue))
        R().U32(value);
    B().State().constantColor = zGlideColorToArgb(value, B().ColorFormat());
}

FX_ENTRY void FX_CALL grConstantColorValue4(float a, float r, float g, float b)
{
    if (Rec(kGlide_grConstantColorValue4)) {
        R().Float(a);
        R().Float(r);
        R().Float(g);
        R().Float(b);
    }
    B().State().constantColor = ((FxU32)Byte(a) << 24) | ((FxU32)Byte(r) << 16) | ((FxU32)Byte(g) << 8) | (FxU32)Byte(b);
}

FX_ENTRY void FX_CALL grDepthBiasLevel(FxI16 level)
{
    if (Rec(kGlide_grDepthBiasLevel))
        R().Int(level);
    B().State().depthBias = level;
}

FX_ENTRY void FX_CALL grDepthBufferFunction(GrCmpFnc_t function)
{
    if (Rec(kGlide_grDepthBufferFunction))
        R().Int(function);
    B().State().depthFunction = function;
}

FX_ENTRY void FX_CALL grDepthBufferMode(GrDepthBufferMode_t mode)
{
    if (Rec(kGlide_grDepthBufferMode))
        R().Int(mode);
    B().State().depthMode = mode;
}

FX_ENTRY void FX_CALL grDepthMask(FxBool mask)
{
    if (Rec(kGlide_grDepthMask))
        R().Int(mask);
    B().State().depthMask = mask ? 1 : 0;
}

FX_ENTRY void FX_CALL grDisableAllEffects(void)
{
    Rec(kGlide_grDisableAllEffects);
    zTGlideState& s = B().State();
    s.blendRgbSrc = s.blendAlphaSrc = GR_BLEND_ONE;
    s.blendRgbDst = s.blendAlphaDst = GR_BLEND_ZERO;
    s.alphaTestFunction = GR_CMP_ALWAYS;
    s.chromaMode = GR_CHROMAKEY_DISABLE;
    s.depthMode = GR_DEPTHBUFFER_DISABLE;
    s.fogMode = GR_FOG_DISABLE;
}

FX_ENTRY void FX_CALL grDitherMode(GrDitherMode_t mode)
{
    if (Rec(kGlide_grDitherMode))
        R().Int(mode);
    B().State().ditherMode = mode;
}

FX_ENTRY void FX_CALL grFogColorValue(GrColor_t fogcolor)
{
    if (Rec(kGlide_grFogColorValue))
        R().U32(fogcolor);
    B().State().fogColor = zGlideColorToArgb(fogcolor, B().ColorFormat());
}

FX_ENTRY void FX_CALL grFogMode(GrFogMode_t mode)
{
    if (Rec(kGlide_grFogMode))
        R().Int(mode);
    B().State().fogMode = mode;
}

FX_ENTRY void FX_CALL grFogTable(const GrFog_t ft[GR_FOG_TABLE_SIZE])
{
    if (Rec(kGlide_grFogTable))
        R().Fixed(ft, GR_FOG_TABLE_SIZE);
    if (!ft) {
        B().Report(2, "glide: grFogTable: no table");
        return;
    }
    std::memcpy(B().State().fogTable, ft, GR_FOG_TABLE_SIZE);
}

FX_ENTRY void FX_CALL grGammaCorrectionValue(float value)
{
    if (Rec(kGlide_grGammaCorrectionValue))
        R().Float(value);
    if (!(value > 0.f) || !std::isfinite(value)) {
        B().Report(2, "glide: grGammaCorrectionValue: bad gamma %g", (double)value);
        return;
    }
    B().State().gamma = std::min(value, 20.f);
}

FX_ENTRY void FX_CALL grSplash(float x, float y, float width, float height, FxU32 frame)
{
    if (Rec(kGlide_grSplash)) {
        R().Float(x);
        R().Float(y);
        R().Float(width);
        R().Float(height);
        R().U32(frame);
    }
    // this board has no start-up animation
}

// ---- textures -------------------------------------------------------------------------
FX_ENTRY FxU32 FX_CALL grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt)
{
    if (Rec(kGlide_grTexCalcMemRequired)) {
        R().Int(lodmin);
        R().Int(lodmax);
        R().Int(aspect);
        R().Int(fmt);
    }
    return zGlideTexMemRequired(lodmin, lodmax, aspect, fmt, GR_MIPMAPLEVELMASK_BOTH);
}

FX_ENTRY FxU32 FX_CALL grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info)
{
    if (Rec(kGlide_grTexTextureMemRequired)) {
        R().U32(evenOdd);
        R().TexInfo(info, false);
    }
    if (!info)
        return 0;
    return zGlideTexMemRequired(info->smallLod, info->largeLod, info->aspectRatio, info->format, evenOdd);
}

FX_ENTRY FxU32 FX_CALL grTexMinAddress(GrChipID_t tmu)
{
    if (Rec(kGlide_grTexMinAddress))
        R().Int(tmu);
    return B().TexMinAddress(tmu);
}

FX_ENTRY FxU32 FX_CALL grTexMaxAddress(GrChipID_t tmu)
{
    if (Rec(kGlide_grTexMaxAddress))
        R().Int(tmu);
    return B().TexMaxAddress(tmu);
}

FX_ENTRY void FX_CALL grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table)
{
    if (Rec(kGlide_grTexNCCTable)) {
        R().Int(tmu);
        R().Int(table);
    }
    if (zTGlideTmuState* t = Tmu(tmu, "grTexNCCTable"))
        t->nccTable = table == GR_NCCTABLE_NCC1 ? 1 : 0;
}

FX_ENTRY void FX_CALL grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info)
{
    if (Rec(kGlide_grTexSource)) {
        R().Int(tmu);
        R().U32(startAddress);
        R().U32(evenOdd);
        R().TexInfo(info, false);
    }
    B().TexSource(tmu, startAddress, evenOdd, info);
}

FX_ENTRY void FX_CALL grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode, GrTextureClampMode_t t_clampmode)
{
    if (Rec(kGlide_grTexClampMode)) {
        R().Int(tmu);
        R().Int(s_clampmode);
        R().Int(t_clampmode);
    }
    if (zTGlideTmuState* t = Tmu(tmu, "grTexClampMode")) {
        t->clampS = s_clampmode;
        t->clampT = t_clampmode;
    }
}

FX_ENTRY void FX_CALL grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,
                                   GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                                   FxBool alpha_invert)
{
    if (Rec(kGlide_grTexCombine)) {
        R().Int(tmu);
        R().Int(rgb_function);
        R().Int(rgb_factor);
        R().Int(alpha_function);
        R().Int(alpha_factor);
        R().Int(rgb_invert);
        R().Int(alpha_invert);
    }
    SetTexCombine(tmu, rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert, alpha_invert, "grTexCombine");
}

FX_ENTRY void FX_CALL grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc)
{
    if (Rec(kGlide_grTexCombineFunction)) {
        R().Int(tmu);
        R().Int(fnc);
    }
    SetTexCombineFunction(tmu, fnc, "grTexCombineFunction");
}

FX_ENTRY void FX_CALL grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max)
{
    if (Rec(kGlide_grTexDetailControl)) {
        R().Int(tmu);
        R().Int(lod_bias);
        R().Int(detail_scale);
        R().Float(detail_max);
    }
    if (zTGlideTmuState* t = Tmu(tmu, "grTexDetailControl")) {
        t->detailBias = ClampInt(lod_bias, -32, 31);
        t->detailScale = ClampInt(detail_scale, 0, 7);
        t->detailMax = Byte(detail_max * 255.f);
    }
}

FX_ENTRY void FX_CALL grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,
                                      GrTextureFilterMode_t magfilter_mode)
{
    if (Rec(kGlide_grTexFilterMode)) {
        R().Int(tmu);
        R().Int(minfilter_mode);
        R().Int(magfilter_mode);
    }
    if (zTGlideTmuState* t = Tmu(tmu, "grTexFilterMode")) {
        t->minFilter = minfilter_mode;
        t->magFilter = magfilter_mode;
    }
}

FX_ENTRY void FX_CALL grTexLodBiasValue(GrChipID_t tmu, float bias)
{
    if (Rec(kGlide_grTexLodBiasValue)) {
        R().Int(tmu);
        R().Float(bias);
    }
    if (!std::isfinite(bias)) {
        B().Report(2, "glide: grTexLodBiasValue: bad bias");
        return;
    }
    // quarter steps from -8 to 7.75
    if (zTGlideTmuState* t = Tmu(tmu, "grTexLodBiasValue"))
        t->lodBias = ClampInt(std::lround(std::clamp(bias, -100.f, 100.f) * 4.f), -32, 31) * 64;
}

FX_ENTRY void FX_CALL grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info)
{
    if (Rec(kGlide_grTexDownloadMipMap)) {
        R().Int(tmu);
        R().U32(startAddress);
        R().U32(evenOdd);
        R().TexInfo(info, true);
    }
    B().TexDownloadMipMap(tmu, startAddress, evenOdd, info, SIZE_MAX);
}

FX_ENTRY void FX_CALL grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                               GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                               void* data)
{
    if (Rec(kGlide_grTexDownloadMipMapLevel)) {
        R().Int(tmu);
        R().U32(startAddress);
        R().Int(thisLod);
        R().Int(largeLod);
        R().Int(aspectRatio);
        R().Int(format);
        R().U32(evenOdd);
        R().Blob(data, zGlideTexInfoValid(thisLod, largeLod, aspectRatio, format)
                           ? zGlideLevelBytes(thisLod, aspectRatio, format) : 0);
    }
    B().TexDownloadLevel(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, 0, 255, SIZE_MAX);
}

FX_ENTRY void FX_CALL grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod,
                                                      GrLOD_t largeLod, GrAspectRatio_t aspectRatio,
                                                      GrTextureFormat_t format, FxU32 evenOdd, void* data, int start,
                                                      int end)
{
    if (Rec(kGlide_grTexDownloadMipMapLevelPartial)) {
        R().Int(tmu);
        R().U32(startAddress);
        R().Int(thisLod);
        R().Int(largeLod);
        R().Int(aspectRatio);
        R().Int(format);
        R().U32(evenOdd);
        R().Blob(data, zGlideTexInfoValid(thisLod, largeLod, aspectRatio, format)
                           ? zGlideLevelBytes(thisLod, aspectRatio, format) : 0);
        R().Int(start);
        R().Int(end);
    }
    B().TexDownloadLevel(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, start, end, SIZE_MAX);
}

FX_ENTRY void FX_CALL grCheckForRoom(FxI32 n)
{
    if (Rec(kGlide_grCheckForRoom))
        R().Int(n);
}

FX_ENTRY void FX_CALL grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data)
{
    if (Rec(kGlide_grTexDownloadTable)) {
        R().Int(tmu);
        R().Int(type);
        R().Blob(data, zGlideTableBytes(type));
    }
    B().TexDownloadTable(tmu, type, data, 0, 255);
}

FX_ENTRY void FX_CALL grTexDownloadTablePartial(GrChipID_t tmu, GrTexTable_t type, void* data, int start, int end)
{
    if (Rec(kGlide_grTexDownloadTablePartial)) {
        R().Int(tmu);
        R().Int(type);
        R().Blob(data, zGlideTableBytes(type));
        R().Int(start);
        R().Int(end);
    }
    B().TexDownloadTable(tmu, type, data, start, end);
}

FX_ENTRY void FX_CALL grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend)
{
    if (Rec(kGlide_grTexMipMapMode)) {
        R().Int(tmu);
        R().Int(mode);
        R().Int(lodBlend);
    }
    if (zTGlideTmuState* t = Tmu(tmu, "grTexMipMapMode")) {
        t->mipMode = mode;
        t->lodBlend = lodBlend ? 1 : 0;
    }
}

FX_ENTRY void FX_CALL grTexMultibase(GrChipID_t tmu, FxBool enable)
{
    if (Rec(kGlide_grTexMultibase)) {
        R().Int(tmu);
        R().Int(enable);
    }
    if (zTGlideTmuState* t = Tmu(tmu, "grTexMultibase"))
        t->multibase = enable ? 1 : 0;
}

FX_ENTRY void FX_CALL grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,
                                            GrTexInfo* info)
{
    if (Rec(kGlide_grTexMultibaseAddress)) {
        R().Int(tmu);
        R().Int(range);
        R().U32(startAddress);
        R().U32(evenOdd);
        R().TexInfo(info, false);
    }
    B().TexMultibaseAddress(tmu, range, startAddress, evenOdd, info);
}

// ---- frame buffer -------------------------------------------------------------------
FX_ENTRY FxBool FX_CALL grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                                  FxBool pixelPipeline, GrLfbInfo_t* info)
{
    if (Rec(kGlide_grLfbLock)) {
        R().Int(type);
        R().Int(buffer);
        R().Int(writeMode);
        R().Int(origin);
        R().Int(pixelPipeline);
        R().Present(info);
    }
    return B().LfbLock(type, buffer, writeMode, origin, pixelPipeline, info);
}

FX_ENTRY FxBool FX_CALL grLfbUnlock(GrLock_t type, GrBuffer_t buffer)
{
    if (Rec(kGlide_grLfbUnlock)) {
        R().Int(type);
        R().Int(buffer);
    }
    return B().LfbUnlock(type, buffer);
}

FX_ENTRY void FX_CALL grLfbConstantAlpha(GrAlpha_t alpha)
{
    if (Rec(kGlide_grLfbConstantAlpha))
        R().Int(alpha);
    B().State().lfbConstantAlpha = alpha;
}

FX_ENTRY void FX_CALL grLfbConstantDepth(FxU16 depth)
{
    if (Rec(kGlide_grLfbConstantDepth))
        R().Int(depth);
    B().State().lfbConstantDepth = depth;
}

FX_ENTRY void FX_CALL grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords)
{
    if (Rec(kGlide_grLfbWriteColorSwizzle)) {
        R().Int(swizzleBytes);
        R().Int(swapWords);
    }
    zTGlideState& s = B().State();
    s.lfbSwizzleBytes = swizzleBytes ? 1 : 0;
    s.lfbSwapWords = swapWords ? 1 : 0;
}

FX_ENTRY void FX_CALL grLfbWriteColorFormat(GrColorFormat_t colorFormat)
{
    if (Rec(kGlide_grLfbWriteColorFormat))
        R().Int(colorFormat);
    if (colorFormat < GR_COLORFORMAT_ARGB || colorFormat > GR_COLORFORMAT_BGRA) {
        B().Report(2, "glide: grLfbWriteColorFormat: bad format %d", colorFormat);
        return;
    }
    B().State().lfbColorFormat = colorFormat;
}

FX_ENTRY FxBool FX_CALL grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,
                                         FxU32 src_width, FxU32 src_height, FxI32 src_stride, void* src_data)
{
    if (Rec(kGlide_grLfbWriteRegion)) {
        R().Int(dst_buffer);
        R().U32(dst_x);
        R().U32(dst_y);
        R().Int(src_format);
        R().U32(src_width);
        R().U32(src_height);
        R().Int(src_stride);
        R().Region(src_data, src_width, src_height, src_stride, src_format);
    }
    return B().LfbWriteRegion(dst_buffer, dst_x, dst_y, src_format, src_width, src_height, src_stride, src_data,
                              SIZE_MAX);
}

FX_ENTRY FxBool FX_CALL grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width,
                                        FxU32 src_height, FxU32 dst_stride, void* dst_data)
{
    if (Rec(kGlide_grLfbReadRegion)) {
        R().Int(src_buffer);
        R().U32(src_x);
        R().U32(src_y);
        R().U32(src_width);
        R().U32(src_height);
        R().U32(dst_stride);
        R().Present(dst_data);
    }
    return B().LfbReadRegion(src_buffer, src_x, src_y, src_width, src_height, dst_stride, dst_data);
}

// ---- anti-aliased drawing ---------------------------------------------------------------
FX_ENTRY void FX_CALL grAADrawLine(const GrVertex* v1, const GrVertex* v2)
{
    if (Rec(kGlide_grAADrawLine)) {
        R().Vertex(v1);
        R().Vertex(v2);
    }
    if (v1 && v2)
        B().DrawAALine(*v1, *v2);
}

FX_ENTRY void FX_CALL grAADrawPoint(const GrVertex* pt)
{
    if (Rec(kGlide_grAADrawPoint))
        R().Vertex(pt);
    if (pt)
        B().DrawAAPoint(*pt);
}

FX_ENTRY void FX_CALL grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[])
{
    if (Rec(kGlide_grAADrawPolygon)) {
        R().Int(nverts);
        R().Indexed(nverts, ilist, vlist);
    }
    if (ilist)
        B().DrawAAPolygonFan(nverts, ilist, vlist);
}

FX_ENTRY void FX_CALL grAADrawPolygonVertexList(int nverts, const GrVertex vlist[])
{
    if (Rec(kGlide_grAADrawPolygonVertexList)) {
        R().Int(nverts);
        R().Vertices(nverts, vlist);
    }
    B().DrawAAPolygonFan(nverts, nullptr, vlist);
}

FX_ENTRY void FX_CALL grAADrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c, FxBool ab_antialias,
                                       FxBool bc_antialias, FxBool ca_antialias)
{
    if (Rec(kGlide_grAADrawTriangle)) {
        R().Vertex(a);
        R().Vertex(b);
        R().Vertex(c);
        R().Int(ab_antialias);
        R().Int(bc_antialias);
        R().Int(ca_antialias);
    }
    if (a && b && c)
        B().DrawAATriangle(*a, *b, *c, ab_antialias != 0, bc_antialias != 0, ca_antialias != 0);
}

// ---- library ---------------------------------------------------------------------------------
FX_ENTRY void FX_CALL grGlideInit(void)
{
    Rec(kGlide_grGlideInit);
    B().Init();
}

FX_ENTRY void FX_CALL grGlideShutdown(void)
{
    Rec(kGlide_grGlideShutdown);
    B().Shutdown();
}

FX_ENTRY void FX_CALL grGlideGetVersion(char version[80])
{
    if (Rec(kGlide_grGlideGetVersion))
        R().Present(version);
    if (version)
        std::strcpy(version, "2.46");
}

FX_ENTRY void FX_CALL grGlideGetState(GrState* state)
{
    if (Rec(kGlide_grGlideGetState))
        R().Present(state);
    if (!state)
        return;
    std::memset(state, 0, sizeof(*state));
    std::memcpy(state, &B().ReadState(), sizeof(zTGlideState));
}

FX_ENTRY void FX_CALL grGlideSetState(const GrState* state)
{
    if (Rec(kGlide_grGlideSetState))
        R().Fixed(state, sizeof(GrState));
    if (!state) {
        B().Report(2, "glide: grGlideSetState: no state");
        return;
    }
    zTGlideState s;
    std::memcpy(&s, state, sizeof(s));
    B().SetState(s);
}

FX_ENTRY void FX_CALL grGlideShamelessPlug(const FxBool on)
{
    if (Rec(kGlide_grGlideShamelessPlug))
        R().Int(on);
    // this board draws no logo
}

FX_ENTRY void FX_CALL grHints(GrHint_t hintType, FxU32 hintMask)
{
    if (Rec(kGlide_grHints)) {
        R().Int(hintType);
        R().U32(hintMask);
    }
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
    if (Rec(kGlide_guTexAllocateMemory)) {
        R().Int(tmu);
        R().Int(odd_even_mask);
        R().Int(width);
        R().Int(height);
        R().Int(fmt);
        R().Int(mm_mode);
        R().Int(smallest_lod);
        R().Int(largest_lod);
        R().Int(aspect);
        R().Int(s_clamp_mode);
        R().Int(t_clamp_mode);
        R().Int(minfilter_mode);
        R().Int(magfilter_mode);
        R().Float(lod_bias);
        R().Int(trilinear);
    }
    return zGuTexAllocate(tmu, odd_even_mask, width, height, fmt, mm_mode, smallest_lod, largest_lod, aspect,
                          s_clamp_mode, t_clamp_mode, minfilter_mode, magfilter_mode, lod_bias, trilinear);
}

FX_ENTRY FxBool FX_CALL guTexChangeAttributes(GrMipMapId_t mmid, int width, int height, GrTextureFormat_t fmt,
                                              GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                              GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                              GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minFilterMode,
                                              GrTextureFilterMode_t magFilterMode)
{
    if (Rec(kGlide_guTexChangeAttributes)) {
        R().U32(mmid);
        R().Int(width);
        R().Int(height);
        R().Int(fmt);
        R().Int(mm_mode);
        R().Int(smallest_lod);
        R().Int(largest_lod);
        R().Int(aspect);
        R().Int(s_clamp_mode);
        R().Int(t_clamp_mode);
        R().Int(minFilterMode);
        R().Int(magFilterMode);
    }
    return zGuTexChangeAttributes(mmid, width, height, fmt, mm_mode, smallest_lod, largest_lod, aspect, s_clamp_mode,
                                  t_clamp_mode, minFilterMode, magFilterMode);
}

FX_ENTRY void FX_CALL guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc)
{
    if (Rec(kGlide_guTexCombineFunction)) {
        R().Int(tmu);
        R().Int(fnc);
    }
    SetTexCombineFunction(tmu, fnc, "guTexCombineFunction");
}

FX_ENTRY GrMipMapId_t FX_CALL guTexGetCurrentMipMap(GrChipID_t tmu)
{
    if (Rec(kGlide_guTexGetCurrentMipMap))
        R().Int(tmu);
    if (!B().ValidTmu(tmu, "guTexGetCurrentMipMap"))
        return GR_NULL_MIPMAP_HANDLE;
    return B().guCurrent[tmu];
}

FX_ENTRY GrMipMapInfo* FX_CALL guTexGetMipMapInfo(GrMipMapId_t mmid)
{
    if (Rec(kGlide_guTexGetMipMapInfo))
        R().U32(mmid);
    if (mmid >= B().guMipMaps.size())
        return nullptr;
    return &B().guMipMaps[mmid].info;
}

FX_ENTRY FxU32 FX_CALL guTexMemQueryAvail(GrChipID_t tmu)
{
    if (Rec(kGlide_guTexMemQueryAvail))
        R().Int(tmu);
    if (!B().ValidTmu(tmu, "guTexMemQueryAvail"))
        return 0;
    const FxU32 max = B().TexMaxAddress(tmu);
    return max > B().guNextAddress[tmu] ? max - B().guNextAddress[tmu] : 0;
}

FX_ENTRY void FX_CALL guTexMemReset(void)
{
    Rec(kGlide_guTexMemReset);
    zGuTexMemReset();
}

FX_ENTRY void FX_CALL guTexDownloadMipMap(GrMipMapId_t mmid, const void* src, const GuNccTable* table)
{
    if (Rec(kGlide_guTexDownloadMipMap)) {
        R().U32(mmid);
        R().Blob(src, zGuTexDataBytes(mmid));
        R().Blob(table, table ? sizeof(GuNccTable) : 0);
    }
    zGuTexDownloadMipMap(mmid, src, SIZE_MAX, table);
}

FX_ENTRY void FX_CALL guTexDownloadMipMapLevel(GrMipMapId_t mmid, GrLOD_t lod, const void** src)
{
    if (Rec(kGlide_guTexDownloadMipMapLevel)) {
        R().U32(mmid);
        R().Int(lod);
        R().Blob(src ? *src : nullptr, zGuTexLevelBytes(mmid, lod));
    }
    if (!src)
        return;
    const size_t bytes = zGuTexLevelBytes(mmid, lod);
    zGuTexDownloadMipMapLevel(mmid, lod, *src, SIZE_MAX);
    *src = (const FxU8*)*src + bytes;
}

FX_ENTRY void FX_CALL guTexSource(GrMipMapId_t id)
{
    if (Rec(kGlide_guTexSource))
        R().U32(id);
    zGuTexSource(id);
}

FX_ENTRY void FX_CALL ConvertAndDownloadRle(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                            GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                            FxU8* bm_data, long bm_h, FxU32 u0, FxU32 v0, FxU32 width, FxU32 height,
                                            FxU32 dest_width, FxU32 dest_height, FxU16* tlut)
{
    if (Rec(kGlide_ConvertAndDownloadRle)) {
        R().Int(tmu);
        R().U32(startAddress);
        R().Int(thisLod);
        R().Int(largeLod);
        R().Int(aspectRatio);
        R().Int(format);
        R().U32(evenOdd);
        R().Blob(bm_data, zGlideRle8Bytes(bm_data, bm_h));
        R().Int((int32_t)bm_h);
        R().U32(u0);
        R().U32(v0);
        R().U32(width);
        R().U32(height);
        R().U32(dest_width);
        R().U32(dest_height);
        R().Blob(tlut, tlut ? 512 : 0);
    }
    B().ConvertAndDownloadRle(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, bm_data,
                              zGlideRle8Bytes(bm_data, bm_h), bm_h, u0, v0, width, height, dest_width, dest_height,
                              tlut);
}

// ---- gu: drawing helpers ----------------------------------------------------------------------
FX_ENTRY void FX_CALL guAADrawTriangleWithClip(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    if (Rec(kGlide_guAADrawTriangleWithClip)) {
        R().Vertex(a);
        R().Vertex(b);
        R().Vertex(c);
    }
    // the rasterizer clips exactly to the clip window
    if (a && b && c)
        B().DrawAATriangle(*a, *b, *c, true, true, true);
}

FX_ENTRY void FX_CALL guDrawTriangleWithClip(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    if (Rec(kGlide_guDrawTriangleWithClip)) {
        R().Vertex(a);
        R().Vertex(b);
        R().Vertex(c);
    }
    if (a && b && c)
        B().DrawTriangle(*a, *b, *c);
}

FX_ENTRY void FX_CALL guDrawPolygonVertexListWithClip(int nverts, const GrVertex vlist[])
{
    if (Rec(kGlide_guDrawPolygonVertexListWithClip)) {
        R().Int(nverts);
        R().Vertices(nverts, vlist);
    }
    B().DrawPolygonFan(nverts, nullptr, vlist);
}

FX_ENTRY void FX_CALL guAlphaSource(GrAlphaSource_t mode)
{
    if (Rec(kGlide_guAlphaSource))
        R().Int(mode);
    switch (mode) {
    case GR_ALPHASOURCE_CC_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                        GR_COMBINE_OTHER_NONE, FXFALSE);
        break;
    case GR_ALPHASOURCE_ITERATED_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                        GR_COMBINE_OTHER_NONE, FXFALSE);
        break;
    case GR_ALPHASOURCE_TEXTURE_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                        GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        break;
    case GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA:
        SetAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                        GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        break;
    default:
        B().Report(2, "glide: guAlphaSource: unknown source %d", mode);
        break;
    }
}

FX_ENTRY void FX_CALL guColorCombineFunction(GrColorCombineFnc_t fnc)
{
    if (Rec(kGlide_guColorCombineFunction))
        R().Int(fnc);
    struct zTMap {
        GrCombineFunction_t f;
        GrCombineFactor_t k;
        GrCombineLocal_t l;
        GrCombineOther_t o;
        FxBool inv;
    };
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
    if (Rec(kGlide_guEncodeRLE16)) {
        R().Present(dst);
        R().Blob(src, (size_t)width * height * 2);
        R().U32(width);
        R().U32(height);
    }
    return zGuEncodeRle16(dst, (const FxU16*)src, width, height);
}

FX_ENTRY FxU16* FX_CALL guTexCreateColorMipMap(void)
{
    Rec(kGlide_guTexCreateColorMipMap);
    return zGuColorMipMap();
}

FX_ENTRY void FX_CALL guMovieStart(void)
{
    Rec(kGlide_guMovieStart);
}

FX_ENTRY void FX_CALL guMovieStop(void)
{
    Rec(kGlide_guMovieStop);
}

FX_ENTRY void FX_CALL guMovieSetName(const char* name)
{
    if (Rec(kGlide_guMovieSetName))
        R().String(name);
    // no movie recording on this board
}

FX_ENTRY float FX_CALL guFogTableIndexToW(int i)
{
    if (Rec(kGlide_guFogTableIndexToW))
        R().Int(i);
    return zGuFogTableIndexToW(i);
}

FX_ENTRY void FX_CALL guFogGenerateExp(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density)
{
    if (Rec(kGlide_guFogGenerateExp)) {
        R().Present(fogtable);
        R().Float(density);
    }
    if (fogtable)
        zGuFogGenerateExp(fogtable, density, false);
}

FX_ENTRY void FX_CALL guFogGenerateExp2(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density)
{
    if (Rec(kGlide_guFogGenerateExp2)) {
        R().Present(fogtable);
        R().Float(density);
    }
    if (fogtable)
        zGuFogGenerateExp(fogtable, density, true);
}

FX_ENTRY void FX_CALL guFogGenerateLinear(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float nearZ, float farZ)
{
    if (Rec(kGlide_guFogGenerateLinear)) {
        R().Present(fogtable);
        R().Float(nearZ);
        R().Float(farZ);
    }
    if (fogtable)
        zGuFogGenerateLinear(fogtable, nearZ, farZ);
}

FX_ENTRY FxU32 FX_CALL guEndianSwapWords(FxU32 value)
{
    if (Rec(kGlide_guEndianSwapWords))
        R().U32(value);
    return (value << 16) | (value >> 16);
}

FX_ENTRY FxU16 FX_CALL guEndianSwapBytes(FxU16 value)
{
    if (Rec(kGlide_guEndianSwapBytes))
        R().Int(value);
    return (FxU16)((value << 8) | (value >> 8));
}

FX_ENTRY FxBool FX_CALL gu3dfGetInfo(const char* filename, Gu3dfInfo* info)
{
    if (Rec(kGlide_gu3dfGetInfo)) {
        R().String(filename);
        R().Present(info);
    }
    return zGu3dfGetInfo(filename, info);
}

FX_ENTRY FxBool FX_CALL gu3dfLoad(const char* filename, Gu3dfInfo* data)
{
    if (Rec(kGlide_gu3dfLoad)) {
        R().String(filename);
        R().Present(data);
    }
    return zGu3dfLoad(filename, data);
}

// ---- the loader's table and our own extras ---------------------------------------------------
namespace {

const HostGlideExport kExports[HOST_GLIDE_EXPORT_COUNT + 1] = {
#define ZGLIDE_EXPORT(name, decorated, args) {decorated, (void*)&name},
    ZGLIDE_FUNCTIONS(ZGLIDE_EXPORT)
#undef ZGLIDE_EXPORT
    {nullptr, nullptr},
};

struct zTNamed {
    const char* name;
    void*       proc;
};

} // namespace

const zTGlideFunction zGlideFunctions[kGlideFunctionCount] = {
#define ZGLIDE_ENTRY(name, decorated, args) {#name, decorated, args},
    ZGLIDE_FUNCTIONS(ZGLIDE_ENTRY)
#undef ZGLIDE_ENTRY
};

FX_ENTRY const HostGlideExport* FX_CALL hostGlideExportTable(void)
{
    return kExports;
}

FX_ENTRY void FX_CALL hostGlideSetPresentHook(HostGlidePresentFnc hook, void* user)
{
    B().presentHook = hook;
    B().presentUser = user;
}

FX_ENTRY void FX_CALL hostGlideSetLogHook(HostGlideLogFnc hook)
{
    B().logHook = hook;
}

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

FX_ENTRY const void* FX_CALL hostGlideRecordData(size_t* size)
{
    if (size)
        *size = R().Data().size();
    return R().Data().data();
}

FX_ENTRY int FX_CALL hostGlideReplay(const void* data, size_t size)
{
    if (!data)
        return 0;
    return zGlideReplay((const FxU8*)data, size);
}

FX_ENTRY void* FX_CALL hostGlideGetProcAddress(const char* name)
{
    if (!name)
        return nullptr;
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
    for (int i = 0; i < HOST_GLIDE_EXPORT_COUNT; ++i)
        if (std::strcmp(kExports[i].name, name) == 0 || std::strcmp(zGlideFunctions[i].name, name) == 0)
            return kExports[i].proc;
    for (const zTNamed& e : extras)
        if (std::strcmp(e.name, name) == 0)
            return e.proc;
    return nullptr;
}
