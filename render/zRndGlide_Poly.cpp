// ============================================================================
//  zRndGlide_Poly.cpp - polygon paths, render modes and the deferred polygons
//
//  Every path starts the same way (material, animated texture frame, alpha,
//  alpha function), then draws an opaque polygon at once or copies it into a
//  deferred record. Glide state is set through the caches of zrndGlide:
//  blend function, colour path, alpha combine, constant colour, filter and
//  dither each reach Glide only when the wanted value differs.
//
//  Glide colours are RGBA (red in bits 24-31, alpha in bits 0-7): the
//  constant colour 255 is black with alpha 255, and the colour key value
//  0xFFFFFF is red 0, green 255, blue 255.
// ============================================================================
#include "zRndGlide.h"
#include "zRndGlide_Tex.h"

#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Added to screen x and y so that the float carries the fraction Glide expects.
const float kSnap = 786432.0f;

// The texture colour key in the RGBA colour format: red 0, green 255, blue 255.
const GrColor_t kTexColorKey = 0x00FFFFFF;

typedef zCRndGlide_PolyPaths zPaths;

// ---- Textures ----------------------------------------------------------------------------------------------
// The renderer makes every texture (CreateTexture); anything else is drawn
// as if the polygon had none.
zCTex_RndGlide* GlideTex(zCTexture* tex)
{
    return dynamic_cast<zCTex_RndGlide*>(tex);
}

// ---- State caches ------------------------------------------------------------------------------------------
void SetConstantColor(GrColor_t color)
{
    // The cached value must match what Glide holds, or a needed change would be skipped here. Code
    // that sets the constant colour therefore has to come through this function.
    if (color == zrndGlide.constantColor)
        return;
    zrndGlide.constantColor = color;
    zglide.grConstantColorValue(color);
}

void SetDither(int mode)
{
    if (mode == zrndGlide.ditherMode)
        return;
    zrndGlide.ditherMode = mode;
    zglide.grDitherMode(GrDitherMode_t(mode));
}

// 1: alpha = texture alpha x iterated alpha; 0: constant alpha x iterated alpha.
void SetAlphaCombine(int textureAlpha)
{
    if (textureAlpha == zrndGlide.alphaCombine)
        return;
    zrndGlide.alphaCombine = textureAlpha;
    if (textureAlpha)
        zglide.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    else
        zglide.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_ITERATED, FXFALSE);
}

// The two mip-mapping forms the paths restore.
void ApplyMipMapping(int on)
{
    // The LOD bias belongs to the form: 0 with dithered mip-mapping, 0.5 without. Nothing here is
    // cached, so each call makes three Glide calls.
    if (on) {
        zglide.grHints(GR_HINT_ALLOW_MIPMAP_DITHER, 1);
        zglide.grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST_DITHER, FXTRUE);
        zglide.grTexLodBiasValue(GR_TMU0, 0.0f);
    } else {
        zglide.grHints(GR_HINT_ALLOW_MIPMAP_DITHER, 0);
        zglide.grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
        zglide.grTexLodBiasValue(GR_TMU0, 0.5f);
    }
}

// ---- Vertices ----------------------------------------------------------------------------------------------
inline void SetVertexPosition(GrVertex& v, float x, float y, float oow)
{
    // kSnap is 2^19 + 2^18, where neighbouring floats lie 1/16 apart, so the addition rounds x and
    // y to sixteenths of a pixel: 100.30 becomes 786532.3125.
    v.x = x + kSnap;
    v.y = y + kSnap;
    v.oow = oow;
}

inline void SetVertexColor(GrVertex& v, float r, float g, float b, float a)
{
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
}

// The corners of a polygon or a deferred record, read the same way.
struct zTCorners {
    // Valid for both forms. The Of functions set exactly one of the two pointers below, and the
    // accessors choose the form by testing poly.
    int                 count;
    const zCRndAlphaPoly::zTCorner* rec = nullptr;  // record form
    const zCPolygon*    poly = nullptr;         // polygon form

    static zTCorners    Of(const zCPolygon* poly) { zTCorners c{poly->numClipVert}; c.poly = poly; return c; }
    static zTCorners    Of(const zTRndAlphaPolyList& list, const zCRndAlphaPoly& rec)
    {
        zTCorners c{rec.numVert};
        // Points into the list's corner vector and dies when NewRecord grows that vector, so no
        // record may be added while these corners are in use.
        c.rec = &list.corners[(size_t)rec.firstCorner];
        return c;
    }
    float   Oow(int i) const    { return poly ? poly->clipVert[i]->vertCamSpaceZInv : rec[i].oow; }
    float   X(int i) const      { return poly ? poly->clipVert[i]->vertScrX : rec[i].scrX; }
    float   Y(int i) const      { return poly ? poly->clipVert[i]->vertScrY : rec[i].scrY; }
    float   U(int i) const      { return poly ? poly->clipFeat[i]->texu : rec[i].texU; }
    float   V(int i) const      { return poly ? poly->clipFeat[i]->texv : rec[i].texV; }
    const zTRGBA& Light(int i) const { return poly ? poly->clipFeat[i]->lightDyn : rec[i].light; }
};

void DrawVertexList(int count)
{
    zglide.grDrawPolygonVertexList(count, zrndGlideVerts);
}

// Untextured: material colour x corner light; `alpha` for every corner.
void DrawFlat(const zTCorners& c, const zCMaterial* mat, float alpha)
{
    // Without a material the colour is white, which leaves the light unchanged. A channel of 128
    // under light 200 gives 128 / 255 x 200, about 100.4.
    const zTRGBA col = mat ? mat->color : zTRGBA{255, 255, 255, 255};
    for (int i = 0; i < c.count; ++i) {
        GrVertex& v = zrndGlideVerts[i];
        const zTRGBA& l = c.Light(i);
        SetVertexPosition(v, c.X(i), c.Y(i), c.Oow(i));
        SetVertexColor(v, float(col.r) / 255.0f * float(l.r), float(col.g) / 255.0f * float(l.g),
                       float(col.b) / 255.0f * float(l.b), alpha);
        // The vertex array is shared by the draw functions, so coordinates left by an earlier
        // textured polygon are cleared.
        v.tmuvtx[0].sow = v.tmuvtx[0].tow = 0.0f;
    }
    DrawVertexList(c.count);
}

// White lines around the outline, closed.
void DrawOutline(const zTCorners& c)
{
    for (int i = 0; i < c.count; ++i) {
        GrVertex& v = zrndGlideVerts[i];
        SetVertexPosition(v, c.X(i), c.Y(i), c.Oow(i));
        SetVertexColor(v, 255.0f, 255.0f, 255.0f, 255.0f);
    }
    for (int i = 0; i < c.count; ++i)
        zglide.grDrawLine(&zrndGlideVerts[i], &zrndGlideVerts[(i + 1) % c.count]);
}

// Textured corners; `white` replaces the corner light, `alpha` < 0 keeps 255.
void BuildTextured(const zTCorners& c, const zCTex_RndGlide& tex, bool white)
{
    for (int i = 0; i < c.count; ++i) {
        GrVertex& v = zrndGlideVerts[i];
        const float oow = c.Oow(i);
        SetVertexPosition(v, c.X(i), c.Y(i), oow);
        if (white) {
            SetVertexColor(v, 255.0f, 255.0f, 255.0f, 255.0f);
        } else {
            const zTRGBA& l = c.Light(i);
            SetVertexColor(v, float(l.r), float(l.g), float(l.b), 255.0f);
        }
        // Glide interpolates s/w and t/w, so the scaled coordinates are multiplied by 1/w: u 0.5,
        // sScale 256 and oow 0.01 give 1.28.
        v.tmuvtx[0].sow = c.U(i) * tex.sScale * oow;
        v.tmuvtx[0].tow = c.V(i) * tex.tScale * oow;
    }
}

// Selection at a level, with the colour path set up for a texture when the
// last polygon was drawn without one.
void SelectTexture(zCRnd_Glide* rnd, zCTex_RndGlide* tex, int level)
{
    // Flat and wire draws leave the current texture null, which is the sign that the colour path
    // may no longer be 4. SetCurrent therefore has to follow each draw, or this test would miss
    // the change.
    if (!zCTex_RndGlide::GetCurrent())
        zPaths::SetColorPath(rnd, 4);
    tex->Select(level);
}

int MipLevelOf(const zCTex_RndGlide& tex, float nearestDepth)
{
    return zPaths::MipLevel(nearestDepth, tex.GetLargestLod(), tex.GetSmallestLod(), zrndGlide.mipRange);
}

// Smallest view depth of the clipped corners; a corner at or behind the eye
// (or not a number) gives 0.
float NearestDepth(const zCPolygon* poly)
{
    float d = INFINITY;
    for (int i = 0; i < poly->numClipVert; ++i) {
        const float z = poly->clipVert[i]->vertCamSpace.z;
        if (!(z > 0.0f))
            return 0.0f;
        d = std::min(d, z);
    }
    return d;
}

// ---- The common start of the paths ---------------------------------------------------------------------------
enum zTPathKind { zPATH_VERTEXLIT, zPATH_LIGHTMAPBASE, zPATH_OBJECT };

struct zTPolyStart {
    zCMaterial*     mat;
    zCTex_RndGlide* tex;                        // the frame to draw, or null
    int             alpha;
    int             alphaFunc;
    bool            opaque;
};

// Fills s for the chosen path, or returns false when the polygon is to be skipped, and then s
// stays unset. The draw functions index zrndGlideVerts by corner without a check of their own, so
// the limit on the corner count has to be enforced here.
bool StartPoly(zCPolygon* poly, zTPathKind kind, zTPolyStart& s)
{
    // Nothing to draw, or nothing that could be drawn safely.
    if (!poly || !poly->material || poly->numClipVert < 3 || poly->numClipVert > zRND_GLIDE_MAX_VERTS
        || !poly->clipVert || !poly->clipFeat)
        return false;
    s.mat = poly->material;
    zCTexture* tex = s.mat->texture;
    // The animation is advanced before the frame is fetched, so the polygon shows the frame that
    // results. The fetched frame replaces tex and is tested for null again below.
    if (tex && tex->isAnimated) {
        s.mat->texAniCtrl.AdvanceAni(tex);
        tex = tex->GetAniTexture();
    }
    s.tex = tex ? GlideTex(tex) : nullptr;
    s.alpha = s.mat->color.alpha;
    s.alphaFunc = s.mat->alphaFunc;
    // The overrides reach the object path alone. An alpha function override of 0 means that none
    // is set, while alphaOverride is a separate switch, so a polyAlpha of 0 remains a usable
    // value.
    if (kind == zPATH_OBJECT) {
        if (zrndGlide.alphaOverride)
            s.alpha = zrndGlide.polyAlpha;
        if (zrndGlide.alphaFuncOverride != 0)
            s.alphaFunc = zrndGlide.alphaFuncOverride;
    }
    // s.alpha takes no part in this test: a material alpha of 128 without an alpha function or
    // texture alpha still gives a polygon that is drawn at once.
    s.opaque = s.alphaFunc == zRND_ALPHA_FUNC_NONE && !(s.tex && s.tex->hasAlpha);
    return true;
}

// The transparent polygon into deferred records: one, or fans of at most
// MAX_VERT corners around corner 0 that share the sort key.
void Defer(zTRndAlphaPolyList& list, zCPolygon* poly, const zTPolyStart& s, int fullBright)
{
    const int n = poly->numClipVert;
    float depthSum = 0.0f;
    for (int i = 0; i < n; ++i)
        depthSum += poly->clipVert[i]->vertCamSpace.z;
    // One average over the whole polygon, such as 200 for the depths 100, 200 and 300, so the
    // pieces of a split polygon all sort to the same place.
    float sortKey = depthSum / float(n);
    if (std::isnan(sortKey))
        sortKey = 0.0f;                         // damaged depths: drawn last, the ordering stays valid
    const float nearest = NearestDepth(poly);

    const int fanCorners = zCRndAlphaPoly::MAX_VERT - 1;
    // Each further fan starts at the last corner of the one before, so no gap opens between them.
    // Were MAX_VERT 8, twelve corners would give the fans 0, 1-7 and 0, 7-11. The step is MAX_VERT
    // - 2, so MAX_VERT has to be at least 3 for the loop to advance.
    for (int first = 1; first + 1 < n; first += fanCorners - 1) {
        const int count = 1 + std::min(fanCorners, n - first);
        // NewRecord may move both vectors, so the reference and the corner pointer are taken anew
        // for each piece and must not be used past the next call.
        zCRndAlphaPoly& r = list.NewRecord(count);
        zCRndAlphaPoly::zTCorner* corners = &list.corners[(size_t)r.firstCorner];
        r.alpha = s.alpha;
        r.alphaFunc = s.alphaFunc;
        // Draw mode and colour key are stored as they are now; DrawDeferred works from these
        // copies, whatever the settings are by then.
        r.polyDrawMode = zrndGlide.polyDrawMode;
        r.colorKeyOn = zrndGlide.colorKeyOn;
        r.keyColor = zrndGlide.colorKeyValue;
        r.poly = poly;
        // Material and texture are kept as pointers and read again when the record is drawn, so
        // both must stay alive until DrawDeferredPolys has run.
        r.material = s.mat;
        r.texture = s.tex;
        r.fullBright = fullBright;
        for (int k = 0; k < count; ++k) {
            const int i = k == 0 ? 0 : first + k - 1;
            const zCMeshVertex* v = poly->clipVert[i];
            const zCMeshFeature* f = poly->clipFeat[i];
            // The corners are copied by value, so the polygon's clipped corners may change before
            // the record is drawn.
            corners[k] = zCRndAlphaPoly::zTCorner{v->vertCamSpaceZInv, v->vertScrX, v->vertScrY, f->texu, f->texv,
                                                 f->lightDyn};
        }
        r.sortKey = zrndGlide.sortAlphaPolys ? sortKey : 0.0f;
        // The nearest corner and not the average, because DrawDeferredTextured picks the mip level
        // from it just as the opaque path does.
        r.minDepth = nearest;
    }
}

} // namespace

zCRndAlphaPoly& zTRndAlphaPolyList::NewRecord(int numVert)
{
    // Slots past numRecords are used again before the vector grows. Such a slot still holds old
    // contents, so the caller has to write the fields it relies on.
    if ((size_t)numRecords == records.size())
        records.emplace_back();
    // Growing to twice the need keeps resizes rare: 10 corners in use and 4 wanted, with room for
    // 12, gives room for 28. Records hold firstCorner as an index, which stays valid when the
    // vector moves.
    if ((size_t)(numCorners + numVert) > corners.size())
        corners.resize((size_t)(numCorners + numVert) * 2);
    zCRndAlphaPoly& r = records[(size_t)numRecords++];
    r.numVert = numVert;
    r.firstCorner = numCorners;
    numCorners += numVert;
    return r;
}

// ---- Colour paths ------------------------------------------------------------------------------------------
void zCRndGlide_PolyPaths::SetColorPath(zCRnd_Glide* rnd, int path, bool forced)
{
    // 2 is wire, 3 flat and 4 textured. Other values change nothing, such as the 0 that
    // SetRenderMode passes for any other draw mode.
    if (path < 2 || path > 4)
        return;
    if (path == zrndGlide.colorCombine && !forced)
        return;
    // Paths 2 and 3 use the same combine but are cached as different values, so a change from one
    // to the other applies it again.
    if (path == 4)
        rnd->ApplyMaterialCombine();
    else
        rnd->ApplyVertexColorCombine();
    zrndGlide.colorCombine = path;
}

int zCRndGlide_PolyPaths::MipLevel(float nearestDepth, int largest, int smallest, float mipRange)
{
    // Unusable depths and ranges fall back to the largest level. The negated comparisons catch NaN
    // as well, and a range of at least 1 keeps the bounds of the clamp below in order.
    if (!(nearestDepth > 0.0f) || !(mipRange >= 1.0f) || std::isinf(mipRange))
        return largest;
    const float d = std::clamp(nearestDepth, 1.0f, mipRange);
    // The level moves in proportion to the depth and is truncated: with levels 0 to 8 and a range
    // of 4000, depth 1000 gives 2, and depth 4000 or more gives 8.
    return largest + int(float(smallest - largest) * d / mipRange);
}

int zCRndGlide_PolyPaths::PolyMipLevel(const zCPolygon* poly, const zCTex_RndGlide& tex)
{
    return MipLevelOf(tex, NearestDepth(poly));
}

// ---- The paths ---------------------------------------------------------------------------------------------
namespace {

// Steps 4-6 for an opaque polygon; `keyed` draws a colour-keyed texture with
// the colour key on, point filtering and no mip-mapping (DrawPolyObject).
void DrawOpaque(zCRnd_Glide* rnd, zCPolygon* poly, const zTPolyStart& s, bool whiteIfLightmap, bool keyed,
                int& texFilter)
{
    SetConstantColor(255);
    rnd->Vid_SetLfbAlphaFunc(zRND_ALPHA_FUNC_NONE);
    const bool keySwitch = keyed && zrndGlide.colorKeyOn;
    if (keySwitch) {
        zglide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
        zglide.grChromakeyValue(GrColor_t(zrndGlide.colorKeyValue));
    }
    const zTCorners c = zTCorners::Of(poly);
    switch (zrndGlide.polyDrawMode) {
    case zRND_DRAW_WIRE: {
        // The path is set before the state is saved, so what grGlideSetState brings back agrees
        // with the cached path 2. The combine and blend calls in between bypass the caches, and
        // the restore is what keeps the cached values true.
        zPaths::SetColorPath(rnd, 2);
        GrState state;
        zglide.grGlideGetState(&state);
        zglide.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        zglide.grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        zglide.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
        DrawOutline(c);
        zglide.grGlideSetState(&state);
        zCTex_RndGlide::SetCurrent(nullptr);
        break;
    }
    case zRND_DRAW_MATERIAL:
        if (s.tex) {
            SelectTexture(rnd, s.tex, zPaths::PolyMipLevel(poly, *s.tex));
            // Only the lightmap base path asks for white corners. They leave the texture colour
            // unscaled, and DrawPolyLightmap brings in the light in its own pass.
            BuildTextured(c, *s.tex, whiteIfLightmap && poly->lightmap);
            // For this draw the texture's own key replaces a polygon key set above. Filtering
            // would mix key texels with their neighbours, and the mixed colour would no longer
            // equal the key, hence point sampling.
            if (keyed && s.tex->GetChromakeyed()) {
                const int filter = texFilter;
                zglide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
                zglide.grChromakeyValue(kTexColorKey);
                zglide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
                zglide.grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXTRUE);
                DrawVertexList(c.count);
                zglide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
                // The calls above went past the stored settings, so texFilter and mipMapping still
                // hold the wanted values and are applied again from there.
                zglide.grTexFilterMode(GR_TMU0, filter, filter);
                ApplyMipMapping(zrndGlide.mipMapping);
            } else {
                DrawVertexList(c.count);
            }
            // Set only after the draw, because SelectTexture reads the previous value to learn
            // whether the last polygon was textured.
            zCTex_RndGlide::SetCurrent(s.tex);
            break;
        }
        [[fallthrough]];
    default:                                    // flat, and textured without a texture
        zPaths::SetColorPath(rnd, 3);
        DrawFlat(c, s.mat, 255.0f);
        zCTex_RndGlide::SetCurrent(nullptr);
        break;
    }
    if (keySwitch)
        zglide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
}

// The common path: opaque polygons at once, the rest into deferred records.
// The lightmap base draws lightmapped polygons white (full bright when
// deferred); the object path alone keys colours.
void DrawOrDefer(zCRnd_Glide* rnd, zCPolygon* poly, zTPathKind kind, int& texFilter, zTRndAlphaPolyList& list)
{
    zTPolyStart s;
    if (!StartPoly(poly, kind, s))
        return;
    const bool lightmapBase = kind == zPATH_LIGHTMAPBASE;
    // An opaque polygon goes to Glide before this returns, while a deferred one is drawn only when
    // DrawDeferredPolys runs.
    if (s.opaque)
        DrawOpaque(rnd, poly, s, lightmapBase, kind == zPATH_OBJECT, texFilter);
    else
        Defer(list, poly, s, lightmapBase && poly->lightmap ? 1 : 0);
}

} // namespace

void zCRndGlide_PolyPaths::DrawPolyVertexLit(zCRnd_Glide* rnd, zCPolygon* poly)
{
    DrawOrDefer(rnd, poly, zPATH_VERTEXLIT, rnd->texFilter, rnd->alphaPolys);
}

void zCRndGlide_PolyPaths::DrawPolyLightmapBase(zCRnd_Glide* rnd, zCPolygon* poly)
{
    DrawOrDefer(rnd, poly, zPATH_LIGHTMAPBASE, rnd->texFilter, rnd->alphaPolys);
}

void zCRndGlide_PolyPaths::DrawPolyObject(zCRnd_Glide* rnd, zCPolygon* poly)
{
    DrawOrDefer(rnd, poly, zPATH_OBJECT, rnd->texFilter, rnd->alphaPolys);
}

// The lightmap over the base pass: s and t from the lightmap's own mapping.
void zCRndGlide_PolyPaths::DrawPolyLightmap(zCRnd_Glide* rnd, zCPolygon* poly)
{
    // StartPoly is not used here, so its corner checks are repeated. No material is needed, since
    // this pass reads only the lightmap and the corners.
    if (zrndGlide.polyDrawMode != zRND_DRAW_MATERIAL || !poly || !poly->lightmap || poly->numClipVert < 3
        || poly->numClipVert > zRND_GLIDE_MAX_VERTS || !poly->clipVert || !poly->clipFeat)
        return;
    zCTex_RndGlide* lm = GlideTex(poly->lightmap);
    if (!lm)
        return;
    // A lightmap is drawn at its largest level whatever the distance.
    SelectTexture(rnd, lm, lm->GetLargestLod());
    for (int i = 0; i < poly->numClipVert; ++i) {
        const zCMeshVertex* vert = poly->clipVert[i];
        const zTRGBA& l = poly->clipFeat[i]->lightDyn;
        GrVertex& v = zrndGlideVerts[i];
        const float oow = vert->vertCamSpaceZInv;
        SetVertexPosition(v, vert->vertScrX, vert->vertScrY, oow);
        // The combine that SetRenderMode sets for mode 3 adds this colour to the lightmap texel,
        // so here the corner light brightens the result and does not scale it.
        SetVertexColor(v, float(l.r), float(l.g), float(l.b), 255.0f);
        const zVEC3 rel = vert->position - lm->lmOrigin;
        // Projecting the offset from the lightmap origin onto the axis gives the coordinate:
        // offset (5, 0, 0) and axis (0.1, 0, 0) give 0.5. It is then scaled and multiplied by 1/w
        // as for other textures.
        v.tmuvtx[0].sow = (rel * lm->lmAxisS) * lm->sScale * oow;
        v.tmuvtx[0].tow = (rel * lm->lmAxisT) * lm->tScale * oow;
    }
    DrawVertexList(poly->numClipVert);
    zCTex_RndGlide::SetCurrent(lm);
}

// ---- Deferred polygons -------------------------------------------------------------------------------------
namespace {

void SetFilter(int& texFilter, int filter)
{
    if (filter == texFilter)
        return;
    texFilter = filter;
    zglide.grTexFilterMode(GR_TMU0, filter, filter);
}

void DrawDeferredTextured(zCRnd_Glide* rnd, const zCRndAlphaPoly& r, const zTCorners& c, int texFilter)
{
    const zCTex_RndGlide& facts = *r.texture;
    SelectTexture(rnd, r.texture, MipLevelOf(facts, r.minDepth));
    for (int i = 0; i < c.count; ++i) {
        GrVertex& v = zrndGlideVerts[i];
        const float oow = c.Oow(i);
        const zTRGBA& l = c.Light(i);
        SetVertexPosition(v, c.X(i), c.Y(i), oow);
        const float rgb[3] = {r.fullBright ? 255.0f : float(l.r), r.fullBright ? 255.0f : float(l.g),
                              r.fullBright ? 255.0f : float(l.b)};
        float a;
        // With texture alpha the combine multiplies it by the iterated alpha only, so the record's
        // alpha has to be folded in here: light alpha 128 and record alpha 128 give about 64.
        // Without texture alpha the constant colour already carries the record's alpha, and 255
        // leaves it unchanged.
        if (facts.hasAlpha)
            a = float(l.alpha) * float(r.alpha) / 255.0f;
        else
            a = r.fullBright ? float(l.alpha) : 255.0f;
        SetVertexColor(v, rgb[0], rgb[1], rgb[2], a);
        v.tmuvtx[0].sow = c.U(i) * facts.sScale * oow;
        v.tmuvtx[0].tow = c.V(i) * facts.tScale * oow;
    }
    if (r.texture->GetChromakeyed()) {
        // The filter to return to is the one passed in, which during the deferred pass is the
        // bilinear filter set by DrawDeferredPolys and not the one in use before it.
        const int filter = texFilter;
        zglide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
        zglide.grChromakeyValue(kTexColorKey);
        ApplyMipMapping(0);
        zglide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        DrawVertexList(c.count);
        zglide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
        zglide.grTexFilterMode(GR_TMU0, filter, filter);
        ApplyMipMapping(zrndGlide.mipMapping);
    } else {
        DrawVertexList(c.count);
    }
    zCTex_RndGlide::SetCurrent(r.texture);
}

void DrawDeferred(zCRnd_Glide* rnd, const zTRndAlphaPolyList& list, const zCRndAlphaPoly& r, int texFilter)
{
    const bool texAlpha = r.texture && r.texture->hasAlpha;
    SetAlphaCombine(texAlpha ? 1 : 0);
    // Texture alpha needs blending to show, so a record with such a texture and no alpha function
    // is drawn with BLEND. Any other function is kept as recorded.
    rnd->Vid_SetLfbAlphaFunc(texAlpha && r.alphaFunc == zRND_ALPHA_FUNC_NONE ? int(zRND_ALPHA_FUNC_BLEND)
                                                                             : r.alphaFunc);
    // Alpha sits in the low byte of the RGBA format, and the mask keeps a larger value out of
    // blue: 128 gives 0x80, while 300 would wrap to 44.
    SetConstantColor(GrColor_t(r.alpha) & 0xFF);
    if (r.colorKeyOn) {
        zglide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
        zglide.grChromakeyValue(GrColor_t(r.keyColor));
    }
    const zTCorners c = zTCorners::Of(list, r);
    if (r.polyDrawMode == zRND_DRAW_WIRE) {
        zPaths::SetColorPath(rnd, 2);
        DrawOutline(c);
        zCTex_RndGlide::SetCurrent(nullptr);
    } else if (r.polyDrawMode == zRND_DRAW_MATERIAL && r.texture) {
        DrawDeferredTextured(rnd, r, c, texFilter);
    } else {
        zPaths::SetColorPath(rnd, 3);
        DrawFlat(c, r.material, float(r.alpha));
        zCTex_RndGlide::SetCurrent(nullptr);
    }
    if (r.colorKeyOn)
        zglide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
}

} // namespace

void zCRnd_Glide::DrawDeferredPolys()
{
    zTRndAlphaPolyList& list = alphaPolys;
    const int count = list.numRecords;
    // With nothing recorded, no Glide state is touched.
    if (count <= 0)
        return;
    // These are the states that the deferred draws change through the caches. They are put back at
    // the end, so later opaque polygons find what was set before.
    const int blend = zrndGlide.alphaFunc;
    const int filter = texFilter;
    const int dither = zrndGlide.ditherMode;
    const int colorPath = zrndGlide.colorCombine;
    const int alphaCombine = zrndGlide.alphaCombine;

    // Only small pairs of key and index are sorted, and the records stay where they are. With
    // sorting off, the entries keep the order in which the polygons were deferred.
    list.order.resize((size_t)count);
    for (int i = 0; i < count; ++i)
        list.order[(size_t)i] = zTRndAlphaSortEntry{list.records[(size_t)i].sortKey, i};
    // Far first; the keys are never NaN, so this is a valid ordering (equal
    // keys in any order).
    if (zrndGlide.sortAlphaPolys)
        std::sort(list.order.begin(), list.order.end(),
                  [](const zTRndAlphaSortEntry& a, const zTRndAlphaSortEntry& b) { return a.sortKey > b.sortKey; });

    // Transparent polygons leave the depth buffer alone, so one that is drawn earlier cannot hide
    // another that is drawn after it.
    zglide.grDepthMask(FXFALSE);
    SetFilter(texFilter, GR_TEXTUREFILTER_BILINEAR);
    SetDither(GR_DITHER_DISABLE);
    // Far first is no order in memory: ask for each record well ahead of its
    // draw and for its corners once the record itself has arrived.
    const int ahead = 8;
    auto recordAt = [&list](int i) -> const zCRndAlphaPoly& { return list.records[(size_t)list.order[(size_t)i].record]; };
    for (int i = 0; i < count; ++i) {
        // At i = 0 this asks for the record of draw 16, and the next test for the corners of draw
        // 8, whose record is read to find them. Both bounds keep recordAt inside the order list
        // near its end.
        if (i + 2 * ahead < count)
            __builtin_prefetch(&recordAt(i + 2 * ahead));
        if (i + ahead < count)
            __builtin_prefetch(&list.corners[(size_t)recordAt(i + ahead).firstCorner]);
        DrawDeferred(this, list, recordAt(i), texFilter);
    }

    zglide.grDepthMask(FXTRUE);
    // The setters from here on compare with the cached values, so a state that is already right
    // costs no Glide call.
    SetConstantColor(255);
    zCRndGlide_PolyPaths::SetColorPath(this, colorPath);
    Vid_SetLfbAlphaFunc(blend);
    SetFilter(texFilter, filter);
    SetDither(dither);
    SetAlphaCombine(alphaCombine);
    list.Clear();
}

// ---- Render modes ------------------------------------------------------------------------------------------
void zCRnd_Glide::SetRenderMode(int mode)
{
    zrndGlide.renderMode = mode;
    const int less = zRND_ZBUFFER_CMP_LESS;
    switch (mode) {
    case 0:
        drawPath = &zCRndGlide_PolyPaths::DrawPolyVertexLit;
        zrndGlide.multiTexture = 0;
        zglide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
        // The blend is written to Glide directly, so the cached function has to be updated by
        // hand. ONE and ZERO make a drawn pixel replace the old one.
        if (zrndGlide.alphaFunc != zRND_ALPHA_FUNC_MAT_DEFAULT) {
            zglide.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
            zrndGlide.alphaFunc = zRND_ALPHA_FUNC_MAT_DEFAULT;
        }
        SetZBufferCompare(less);
        SetZBufferWriteEnabled(1);
        break;
    case 1:
        if (numTMU < 2) {
            zLOG::Report(zERR_FATAL, 8000, "C: zRndGlide.cpp(zCRnd_Glide::SetRenderMode): Single Pass "
                                           "Multi-Texture Rendering not supported with this board!");
            return;                             // should the report return: the current path stays
        }
        drawPath = &zCRndGlide_PolyPaths::DrawPolyVertexLit;
        zrndGlide.multiTexture = 1;
        break;
    case 2:
        drawPath = &zCRndGlide_PolyPaths::DrawPolyLightmapBase;
        zrndGlide.multiTexture = 0;
        zglide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
        SetAlphaFuncOverride(0);
        SetZBufferCompare(less);
        SetZBufferWriteEnabled(1);
        break;
    case 3: {
        drawPath = &zCRndGlide_PolyPaths::DrawPolyLightmap;
        zrndGlide.multiTexture = 0;
        if (!zrndGlide.lightmapFilter)
            zglide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        // Clamping keeps filtering at a lightmap's edge from taking in texels of the opposite
        // edge.
        zglide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
        ApplyAlphaFunc(zRND_ALPHA_FUNC_MUL);
        SetZBufferWriteEnabled(0);
        // The lightmap goes over polygons that the base pass has already put into the depth buffer
        // at the same depth, and a strict less would reject them.
        const int lessEqual = zRND_ZBUFFER_CMP_LESS_EQUAL;
        SetZBufferCompare(lessEqual);
        zglide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        // Leaves before the common end, where the forced colour path would replace the combine
        // just set.
        return;
    }
    case 4:
        drawPath = &zCRndGlide_PolyPaths::DrawPolyObject;
        zrndGlide.multiTexture = 0;
        zglide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
        ApplyAlphaFunc(zRND_ALPHA_FUNC_BLEND);
        SetZBufferCompare(less);
        SetZBufferWriteEnabled(1);
        break;
    // An unknown mode keeps the current drawPath, but the colour path below is still applied.
    default:
        break;
    }
    // Texture colour times corner colour, as the base combine of the textured single-texture
    // modes.
    if ((mode == 0 || mode == 2 || mode == 4) && zrndGlide.polyDrawMode == zRND_DRAW_MATERIAL)
        zglide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    const int path = zrndGlide.polyDrawMode == zRND_DRAW_MATERIAL ? 4
                   : zrndGlide.polyDrawMode == zRND_DRAW_FLAT     ? 3
                   : zrndGlide.polyDrawMode == zRND_DRAW_WIRE     ? 2
                                                                  : 0;
    // Forced, because the direct combine calls in this function bypass the cache: after mode 3 the
    // cached path can still read 4 although another combine is active.
    zCRndGlide_PolyPaths::SetColorPath(this, path, true);
}
