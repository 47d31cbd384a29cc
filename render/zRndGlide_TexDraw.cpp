// ============================================================================
//  zRndGlide_TexDraw.cpp - drawing Glide textures: as 2D pictures, into a
//  caller's pixel buffer, and the renderer's lightmap pass
// ============================================================================
#include "zRndGlide_Tex.h"

#include "zError.h"
#include "zPolygon.h"
#include "zRndGlide.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kSnap = 786432.0f;                      // 3 * 2^18: Glide's snapping to sixteenths of a pixel

// The texture as it is: texture colour, constant-free alpha, no blending and
// no depth test. Returns the saved state for RestoreState.
void PictureState(GrState& saved)
{
    zglide.grGlideGetState(&saved);
    zglide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    zglide.grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    zglide.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
    zglide.grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
}

void RestoreState(GrState& saved)
{
    zglide.grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    zglide.grGlideSetState(&saved);
}

} // namespace

// One quad with the whole texture on the screen rectangle x0, y0 .. x1, y1.
void zCTex_RndGlide::DrawQuad(float x0, float y0, float x1, float y1)
{
    zrndTexCache.requestedLod = GetLargestLod();
    Activate();
    if (!IsResident())
        return;
    GrVertex quad[4] = {};
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float ss[4] = {0.0f, sScale, sScale, 0.0f}, ts[4] = {0.0f, 0.0f, tScale, tScale};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = xs[i];
        quad[i].y = ys[i];
        quad[i].r = quad[i].g = quad[i].b = quad[i].a = 255.0f;
        quad[i].oow = 1.0f;
        quad[i].tmuvtx[0].sow = ss[i];
        quad[i].tmuvtx[0].tow = ts[i];
        quad[i].tmuvtx[0].oow = 1.0f;
    }
    zglide.grDrawPolygonVertexList(4, quad);
}

void zCTex_RndGlide::Draw(int x0, int y0, int x1, int y1)
{
    if (!zrndTexCache.sentinel)
        return;
    GrState saved;
    PictureState(saved);
    DrawQuad(float(x0), float(y0), float(x1), float(y1));
    RestoreState(saved);
}

int zCTex_RndGlide::Draw(uint16_t* buffer, int bufWidth, int bufHeight, int bitsPerPixel, int stride,
                         int allowEnlarge)
{
    if (!zrndTexCache.sentinel || !buffer || bufWidth <= 0 || bufHeight <= 0 || stride < bufWidth * 2)
        return 0;
    GrState saved;
    PictureState(saved);
    zrndTexCache.requestedLod = GetLargestLod();
    Activate();

    memset(buffer, 0, size_t(bufHeight) * size_t(stride));
    zglide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, FxU32(bufWidth), FxU32(bufHeight),
                            stride, buffer);

    float f = std::max(float(width) / float(bufWidth), float(height) / float(bufHeight));
    if (!allowEnlarge && f < 1.0f)
        f = 1.0f;
    int drawnW = 0, drawnH = 0;
    if (f > 0.0f) {
        drawnW = std::min(int(float(width) / f), bufWidth);
        drawnH = std::min(int(float(height) / f), bufHeight);
    }
    DrawQuad(0.0f, 0.0f, float(drawnW), float(drawnH));

    int result = 1;
    if (bitsPerPixel == 16 && drawnW > 0 && drawnH > 0 &&
        !zglide.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, FxU32(drawnW), FxU32(drawnH), FxU32(stride), buffer)) {
        zLOG::Report(zERR_WARN, 8000, "C: zRndGlide(zCTex_RndGlide::Draw): GetRect failed.");
        result = 0;
    }
    RestoreState(saved);
    return result;
}

// ---- The lightmap pass -------------------------------------------------------------------------------------
void zCRnd_Glide::DrawLightmapPass(zCPolygon** polys, int count)
{
    if (zrndGlide.polyDrawMode != 0 || !polys)
        return;
    // The base pass has fogged these surfaces already. The lightmap is
    // multiplied onto them, so it fades towards white instead: where the fog
    // is full it leaves the fog colour as it is, instead of fogging twice.
    const bool fogged = fogOn && count > 0;
    if (fogged)
        zglide.grFogColorValue(0xFFFFFF00);                    // white (RGBA)
    for (int p = 0; p < count; ++p) {
        zCPolygon* poly = polys[p];
        zCTex_RndGlide* lm = poly ? dynamic_cast<zCTex_RndGlide*>(poly->lightmap) : nullptr;
        if (!lm)
            continue;
        zrndTexCache.requestedLod = lm->GetLargestLod();
        if (!zCTex_RndGlide::GetCurrent() && zrndGlide.colorCombine != 4) {
            ApplyMaterialCombine();
            zrndGlide.colorCombine = 4;
        }
        lm->Activate();

        const int n = std::min(poly->numClipVert, zRND_GLIDE_MAX_VERTS);
        for (int i = 0; i < n; ++i) {
            const zCMeshVertex* vert = poly->clipVert[i];
            const zTRGBA light = poly->clipFeat[i]->lightDyn;
            GrVertex& v = zrndGlideVerts[i];
            v.x = vert->vertScrX + kSnap;
            v.y = vert->vertScrY + kSnap;
            v.oow = vert->vertCamSpaceZInv;
            v.r = float(light.r);
            v.g = float(light.g);
            v.b = float(light.b);
            v.a = 255.0f;
            const zVEC3 d = vert->position - lm->lmOrigin;
            v.tmuvtx[0].sow = (d * lm->lmAxisS) * lm->sScale * v.oow;
            v.tmuvtx[0].tow = (d * lm->lmAxisT) * lm->tScale * v.oow;
        }
        if (n >= 3)
            zglide.grDrawPolygonVertexList(n, zrndGlideVerts);
        zCTex_RndGlide::SetCurrent(lm);
    }
    if (fogged)
        SetFogColor(fogColor);
}
