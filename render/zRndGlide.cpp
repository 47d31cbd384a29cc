// ============================================================================
//  zRndGlide.cpp - the Glide renderer's render states and polygon dispatch
//
//  Glide colours here are RGBA: red in bits 24-31, green 16-23, blue 8-15,
//  alpha 0-7 (the colour format every mode set opens Glide with).
// ============================================================================
#include "zRndGlide.h"
#include "zRndGlide_Tex.h"

namespace {

// Turns the renderer's state calls into Glide calls and remembers what was set. Part of that
// memory is in the object, such as fog and depth state, and part in the shared zrndGlide record,
// which holds the draw mode, blend function and constant colour last applied. Polygons go one at a
// time through the drawPath function pointer. The fog switch and range reach Glide only while it
// is running, but are stored either way. Statistics add Glide's own counters to totals kept in the
// object.
GrColor_t RgbaColor(const zTRGBA& c, uint8_t alpha)
{
    return GrColor_t(c.r) << 24 | GrColor_t(c.g) << 16 | GrColor_t(c.b) << 8 | alpha;
}

struct zTBlendRow {
    GrAlphaBlendFnc_t rgbSrc, rgbDst;
};

// Picks the factors for source and frame-buffer colour. SUB darkens by the source: a frame value
// of 0.8 under a source of 0.25 becomes 0.8 * (1 - 0.25) = 0.6. MAT_DEFAULT, NONE and unknown
// codes share the opaque default row.
zTBlendRow BlendRow(int func)
{
    switch (func) {
    case zRND_ALPHA_FUNC_BLEND: return {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA};
    case zRND_ALPHA_FUNC_ADD:   return {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE};
    case zRND_ALPHA_FUNC_SUB:   return {GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR};
    case zRND_ALPHA_FUNC_MUL:   return {GR_BLEND_DST_COLOR, GR_BLEND_ZERO};
    default:                    return {GR_BLEND_ONE, GR_BLEND_ZERO};
    }
}

} // namespace

// ---- Polygons --------------------------------------------------------------------------------------------
void zCRnd_Glide::DrawPoly(zCPolygon* poly)
{
    // With no draw path set, the polygon is silently dropped.
    if (drawPath)
        drawPath(this, poly);
}

void zCRnd_Glide::DrawPolyList(int count, zCPolygon** polys)
{
    if (!polys)
        return;
    for (int i = 0; i < count; ++i)
        DrawPoly(polys[i]);
}

// ---- Fog -------------------------------------------------------------------------------------------------
void zCRnd_Glide::SetFog(int enabled)
{
    fogOn = enabled;
    if (zrndGlide.glideRunning)
        zglide.grFogMode(enabled ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
}

void zCRnd_Glide::SetFogColor(const zTRGBA& color)
{
    zglide.grFogColorValue(RgbaColor(color, 0));
    fogColor = color;
}

void zCRnd_Glide::SetFogRange(float nearZ, float farZ, int mode)
{
    fogNear = nearZ;
    fogFar = farZ;
    fogMode = mode;
    if (zrndGlide.glideRunning) {
        // The table must be filled from the range before it is uploaded. The mode is only stored
        // for GetFogRange and does not shape the table.
        zglide.guFogGenerateLinear(fogTable, nearZ, farZ);
        zglide.grFogTable(fogTable);
    }
}

void zCRnd_Glide::GetFogRange(float& nearZ, float& farZ, int& mode)
{
    nearZ = fogNear;
    farZ = fogFar;
    mode = fogMode;
}

// ---- Depth, colour writes, draw mode --------------------------------------------------------------------
void zCRnd_Glide::ApplyMaterialCombine()
{
    // Multiplies the texel by the interpolated vertex colour, so a texel of 0.8 lit at 0.5 gives
    // 0.4. The texture unit passes its texel through unchanged.
    zglide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    zglide.grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                        GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
}

void zCRnd_Glide::ApplyVertexColorCombine()
{
    // Outputs the interpolated vertex colour alone. The texture unit's colour is zeroed, but its
    // alpha still comes from the texel.
    zglide.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    zglide.grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                        GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
}

void zCRnd_Glide::SetPolyDrawMode(const int& mode)
{
    // Compared with the mode last recorded in zrndGlide, not with the object's own field, so a
    // repeated mode costs no Glide calls.
    if (mode == zrndGlide.polyDrawMode)
        return;
    if (mode == zRND_DRAW_MATERIAL) {
        ApplyMaterialCombine();
        zrndGlide.colorCombine = 4;
    } else if (mode == zRND_DRAW_FLAT || mode == zRND_DRAW_WIRE) {
        ApplyVertexColorCombine();
        zrndGlide.colorCombine = 3;
    }
    polyDrawMode = mode;
    zrndGlide.polyDrawMode = mode;
}

void zCRnd_Glide::SetZBufferMode(const int& mode)
{
    // Only the exact value 1 turns depth buffering on, as a w-buffer; any other value disables it.
    zglide.grDepthBufferMode(mode == 1 ? GR_DEPTHBUFFER_WBUFFER : GR_DEPTHBUFFER_DISABLE);
    zBufferMode = mode;
}

void zCRnd_Glide::SetZBufferWriteEnabled(int enabled)
{
    zglide.grDepthMask(enabled ? FXTRUE : FXFALSE);
    zWriteOn = enabled;
}

void zCRnd_Glide::SetZBufferCompare(const int& func)
{
    // Indexed by the zTRnd_ZBufferCmp code, so the order here must match that enum.
    static const GrCmpFnc_t kCompare[] = {GR_CMP_ALWAYS, GR_CMP_NEVER, GR_CMP_LESS, GR_CMP_LEQUAL};
    if (func >= 0 && func <= 3)
        zglide.grDepthBufferFunction(kCompare[func]);
    zCompare = func;
}

void zCRnd_Glide::SetZBias(const float& bias)
{
    // Glide takes whole bias levels: the cast drops the fraction, so 1.9 is applied as 1, while
    // GetZBias's value keeps it.
    zglide.grDepthBiasLevel(FxI16(bias));
    zBias = bias;
}

void zCRnd_Glide::SetColorWriteEnabled(int enabled)
{
    colorWriteOn = enabled;
    zglide.grColorMask(enabled, FXFALSE);
}

void zCRnd_Glide::SetPolyAlpha(const float& alpha)
{
    // Truncates rather than rounds: 0.5 gives 127. The alpha sits in the low byte of the constant
    // colour, leaving red, green and blue at 0.
    zrndGlide.polyAlpha = int(alpha * 255.0f);
    zrndGlide.constantColor = GrColor_t(zrndGlide.polyAlpha) & 0xFF;
    zglide.grConstantColorValue(zrndGlide.constantColor);
}

// ---- Blending --------------------------------------------------------------------------------------------
void zCRnd_Glide::ApplyAlphaFunc(int func)
{
    zTBlendRow row = BlendRow(func);
    zglide.grAlphaBlendFunction(row.rgbSrc, row.rgbDst, GR_BLEND_ZERO, GR_BLEND_ZERO);
    // Recorded so that Vid_SetLfbAlphaFunc can skip a function already in force.
    zrndGlide.alphaFunc = func;
}

void zCRnd_Glide::Vid_SetLfbAlphaFunc(const int& func)
{
    if (func != zrndGlide.alphaFunc)
        ApplyAlphaFunc(func);
}

// ---- Statistics ------------------------------------------------------------------------------------------
void zCRnd_Glide::GetStatistics(zTRnd_Stats& stats)
{
    GrSstPerfStats_t glide = {};
    zglide.grSstPerfStats(&glide);
    stats = zTRnd_Stats{};
    // Each pixel figure is a kept total plus Glide's live counter: 300 kept and 1000 live report
    // 1300.
    stats.pixelsIn = visPixelsIn + glide.pixelsIn;
    stats.chromaKeyFails = visChromaFails + glide.chromaFail;
    stats.alphaTestFails = visAlphaFails + glide.aFuncFail;
    stats.depthTestFails = visDepthFails + glide.zFuncFail;
    stats.pixelsOut = visPixelsOut + glide.pixelsOut;
    stats.texBytesUsed = zrndTexCache.bytesUsed;
    stats.texBytesDownloaded = zrndTexCache.bytesDownloaded;
}

void zCRnd_Glide::ResetStatistics()
{
    // All three sources are cleared together; leaving one out would carry old counts into the next
    // GetStatistics.
    zglide.grSstResetPerfStats();
    zrndTexCache.ResetCounters();
    visPixelsIn = visChromaFails = visAlphaFails = visDepthFails = visPixelsOut = 0;
}

zCTexture* zCRnd_Glide::CreateTexture()
{
    return new zCTex_RndGlide;
}
