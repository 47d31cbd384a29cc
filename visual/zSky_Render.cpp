// ============================================================================
//  zSky_Render.cpp - the outdoor sky's frame: time of day, light table, fog,
//  layers, sun and moon, glare and night bursts
//
//  The sky is drawn with the camera moved to the origin (only its rotation
//  kept), so the layers, planets and bursts stay at infinite distance; after
//  the sky the camera is made current again from its vob.
// ============================================================================
#include "zSky.h"

#include "z3d.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRandom.h"
#include "zRenderer.h"
#include "zTexture.h"
#include "zVisual.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr float kPi = 3.14159265358979f;

// Float to byte, truncated; out of range and NaN kept inside 0..255.
uint8_t ToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

zTRGBA ToColor(const zVEC3& c, uint8_t alpha = 255)
{
    return zTRGBA{ToByte(c.x), ToByte(c.y), ToByte(c.z), alpha};
}

zVEC3 Lerp(const zVEC3& a, const zVEC3& b, float f)
{
    return a + (b - a) * f;
}

// The camera at the origin with its rotation kept (its inverse recomputed);
// with `publish`, the renderer's camera position and the frustum follow.
void CameraToOrigin(zCRenderCamera& cam, bool publish)
{
    cam.camMatrixInv.SetTranslation(zVEC3(0.0f));
    cam.camMatrix = cam.camMatrixInv.InverseRigid();
    if (publish) {
        zCRenderCamera::activeCamPos = zVEC3(0.0f);
        cam.BuildFrustumPlanes();
    }
}

// A horizontal unit vector along v's x and z; `fallback` when v has none.
zVEC3 Flattened(const zVEC3& v, const zVEC3& fallback)
{
    zVEC3 f(v.x, 0.0f, v.z);
    const float len = f.Length();
    return len > 1.0e-6f && std::isfinite(len) ? f * (1.0f / len) : fallback;
}

// The material's texture becomes `tex` (the state keeps its own reference).
void SetMaterialTexture(zCMaterial* mat, zCTexture* tex)
{
    if (mat->texture == tex)
        return;
    zCTexture* old = mat->texture;
    if (tex)
        tex->AddRef();
    mat->SetTexture(tex);
    if (old)
        old->Release();
}

// Rounded to the nearest integer, halves up, exactly and without a library
// call. Below 2^30 in size the sum stays within an int; a value beyond is held
// at +-2^30 and one that is not a number gives 0 (a corner with a broken
// position then takes the table's first light).
int RoundToInt(float v)
{
    constexpr float kLimit = 1073741824.0f;
    if (!(std::fabs(v) < kLimit)) [[unlikely]]
        return std::isnan(v) ? 0 : v > 0 ? int(kLimit) : -int(kLimit);
    return int(double(v) + (0.5 + 1073741824.0)) - 1073741824;
}

// sin(x) within 4e-6 for the cloud shadows, a few times cheaper than the
// library's: the angle folded into [-pi/2, pi/2] without branches, then an
// odd polynomial.
float CloudSin(float x)
{
    if (!(std::fabs(x) < 1.0e6f))
        return std::sin(x);                                     // far off (or not a number): the library's
    const float k = float(RoundToInt(x * (1.0f / (2.0f * kPi))));
    float r = x - k * (2.0f * kPi);                             // -pi .. pi
    const float folded = std::copysign(kPi, r) - r;             // sin(pi - r) = sin(r)
    r = std::fabs(r) > 0.5f * kPi ? folded : r;
    // Degree 9 (error below 4e-6) in Estrin's order: short dependency chains.
    const float r2 = r * r, r4 = r2 * r2;
    const float low = 1.0f - r2 * (1.0f / 6.0f), mid = 1.0f / 120.0f - r2 * (1.0f / 5040.0f);
    return r * (low + r4 * (mid + r4 * (1.0f / 362880.0f)));
}

// The shade of one corner at cloud time t: 255 in full light, less under a
// cloud.
int CloudShade(float t, float strength, const zVEC3& p)
{
    const float s = CloudSin(t - (p.x + p.z) * 0.0005f);
    return RoundToInt((1.0f - (s + 1.0f) * strength) * 255.0f);
}

#if defined(__SSE2__) && defined(__x86_64__)
// A corner's position and the next float, in one load.
static_assert(offsetof(zCMeshVertex, position) == 0 && sizeof(zCMeshVertex) >= 16);
inline __m128 Position4(const zCMeshVertex* v)
{
    return _mm_loadu_ps(&v->position.x);
}

// CloudShade for four corners at once, step for step the same float
// operations, so every lane comes out as the single corner would. Both
// roundings take the nearest value, ties to even, which is RoundToInt's
// result unless the remainder is (within its last bit) a half: a lane like
// that, or an angle far off or not a number, makes it give up (false), and
// the group takes the single corners' road. |strength| must stay below 60:
// the shades then fit 16 bits.
[[gnu::always_inline]] inline bool CloudShade4(__m128 t, __m128 strength, __m128 sum, __m128i& shade)
{
    const __m128 kSign = _mm_set1_ps(-0.0f), kOne = _mm_set1_ps(1.0f), kStep = _mm_set1_ps(0.0005f),
        kNear = _mm_set1_ps(1.0e6f), kEdge = _mm_set1_ps(0.5f - 0x1p-23f), kTurns = _mm_set1_ps(1.0f / (2.0f * kPi)),
        kTurn = _mm_set1_ps(2.0f * kPi), kHalfTurn = _mm_set1_ps(kPi), kC3 = _mm_set1_ps(1.0f / 6.0f),
        kC5 = _mm_set1_ps(1.0f / 120.0f), kC7 = _mm_set1_ps(1.0f / 5040.0f), kC9 = _mm_set1_ps(1.0f / 362880.0f),
        kFull = _mm_set1_ps(255.0f);
    const __m128 x = _mm_sub_ps(t, _mm_mul_ps(sum, kStep));
    const __m128 turns = _mm_mul_ps(x, kTurns);
    const __m128 k = _mm_cvtepi32_ps(_mm_cvtps_epi32(turns));
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(k, kTurn));
    // The fold: |r| beyond a quarter turn becomes pi - |r| (exact there, and
    // the smaller of the two), turned by r's sign as copysign(pi, r) - r is.
    const __m128 sign = _mm_and_ps(kSign, r), size = _mm_andnot_ps(kSign, r);
    r = _mm_xor_ps(sign, _mm_min_ps(size, _mm_sub_ps(kHalfTurn, size)));
    const __m128 r2 = _mm_mul_ps(r, r), r4 = _mm_mul_ps(r2, r2);
    const __m128 low = _mm_sub_ps(kOne, _mm_mul_ps(r2, kC3));
    const __m128 mid = _mm_sub_ps(kC5, _mm_mul_ps(r2, kC7));
    const __m128 s = _mm_mul_ps(r, _mm_add_ps(low, _mm_mul_ps(r4, _mm_add_ps(mid, _mm_mul_ps(r4, kC9)))));
    const __m128 v = _mm_mul_ps(_mm_sub_ps(kOne, _mm_mul_ps(_mm_add_ps(s, kOne), strength)), kFull);
    shade = _mm_cvtps_epi32(v);
    const __m128 far = _mm_cmpnlt_ps(_mm_andnot_ps(kSign, x), kNear);      // NaN too
    const __m128 half = _mm_cmpge_ps(_mm_max_ps(_mm_sub_ps(turns, k), _mm_sub_ps(v, _mm_cvtepi32_ps(shade))), kEdge);
    return _mm_movemask_ps(_mm_or_ps(far, half)) == 0;
}
#endif

// Corners from..to - 1 one at a time (one far off gets a held shade, whose
// light is then clamped like any other): the road of a group the four lanes
// gave up on, and of every corner when the shades may not fit the lanes.
// Corner i's light goes to light[i].
[[gnu::noinline, gnu::cold]] void ShadeCornersOneByOne(zCMeshVertex* const* vert, zCMeshFeature* const* feat,
                                                       int from, int to, float t, float strength,
                                                       const zTRGBA* table, zTRGBA* light)
{
    constexpr int kLast = zCSkyControler_Outdoor::LIGHT_TABLE_SIZE - 1;
    for (int i = from; i < to; ++i) {
        const long index = (long(feat[i]->lightStat.r) * CloudShade(t, strength, vert[i]->position)) >> 8;
        light[i] = table[std::clamp<long>(index, 0, kLast)];
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// The static reds of four corners, one in each 32-bit lane.
static_assert(sizeof(zTRGBA) == 4 && offsetof(zTRGBA, r) == 0);
[[gnu::always_inline]] inline __m128i Levels4(const zCMeshFeature* f0, const zCMeshFeature* f1,
                                              const zCMeshFeature* f2, const zCMeshFeature* f3)
{
    auto word = [](const zCMeshFeature* f) {
        int32_t w;
        std::memcpy(&w, &f->lightStat, sizeof(w));
        return _mm_cvtsi32_si128(w);
    };
    const __m128i low = _mm_unpacklo_epi32(word(f0), word(f1)), high = _mm_unpacklo_epi32(word(f2), word(f3));
    return _mm_and_si128(_mm_unpacklo_epi64(low, high), _mm_set1_epi32(0xFF));
}

// x + z of four corners, from each one's first four floats loaded at once.
[[gnu::always_inline]] inline __m128 SumXZ4(zCMeshVertex* const* vert, int i0, int i1, int i2, int i3)
{
    const __m128 a = _mm_shuffle_ps(Position4(vert[i0]), Position4(vert[i1]), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(Position4(vert[i2]), Position4(vert[i3]), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm_add_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The light table's index of four corners (level x shade >> 8, in 32-bit
// lanes, not yet held to the table): the shade fits 16 bits, the level's
// upper half is 0.
[[gnu::always_inline]] inline __m128i Indices4(zCMeshFeature* const* feat, int i0, int i1, int i2, int i3,
                                               __m128i shade)
{
    return _mm_srai_epi32(_mm_madd_epi16(Levels4(feat[i0], feat[i1], feat[i2], feat[i3]), shade), 8);
}

// Light table indices (16-bit lanes) held to the table.
[[gnu::always_inline]] inline __m128i HeldToTable(__m128i index)
{
    constexpr int kLast = zCSkyControler_Outdoor::LIGHT_TABLE_SIZE - 1;
    return _mm_min_epi16(_mm_max_epi16(index, _mm_setzero_si128()), _mm_set1_epi16(kLast));
}

// Four corners (i0..i3, in that order) at once; false, with nothing written,
// when the lanes gave up.
[[gnu::always_inline]] inline bool ShadeFour(zCMeshVertex* const* vert, zCMeshFeature* const* feat, int i0, int i1,
                                             int i2, int i3, __m128 t, __m128 strength, const zTRGBA* table,
                                             zTRGBA* light)
{
    __m128i shade;
    if (!CloudShade4(t, strength, SumXZ4(vert, i0, i1, i2, i3), shade)) [[unlikely]]
        return false;
    const __m128i index = Indices4(feat, i0, i1, i2, i3, shade);
    const __m128i held = HeldToTable(_mm_packs_epi32(index, index));
    light[i0] = table[_mm_extract_epi16(held, 0)];
    light[i1] = table[_mm_extract_epi16(held, 1)];
    light[i2] = table[_mm_extract_epi16(held, 2)];
    light[i3] = table[_mm_extract_epi16(held, 3)];
    return true;
}

// Any count of corners in groups of four. A polygon of fewer corners repeats
// its last one in the spare lanes; the last group of a larger one, when
// short, moves back over corners already done, which then take the same
// light again.
[[gnu::noinline]] void ShadeCornerGroups(zCMeshVertex* const* vert, zCMeshFeature* const* feat, int count, float t,
                                         float strength, const zTRGBA* table, zTRGBA* light)
{
    const __m128 t4 = _mm_set1_ps(t), strength4 = _mm_set1_ps(strength);
    const int last = count - 1, lastGroup = std::max(count - 4, 0);
    for (int i = 0;; i += 4) {
        const int g = std::min(i, lastGroup);
        if (!ShadeFour(vert, feat, g, std::min(g + 1, last), std::min(g + 2, last), std::min(g + 3, last), t4,
                       strength4, table, light)) [[unlikely]]
            ShadeCornersOneByOne(vert, feat, g, std::min(g + 4, count), t, strength, table, light);
        if (g + 4 >= count)
            return;
    }
}
#endif

// The light of `count` corners under the clouds at cloud time t: the level
// (the static red) times the shade, through the light table.
[[gnu::always_inline]] inline void ShadeCorners(zCMeshVertex* const* vert, zCMeshFeature* const* feat, int count,
                                                float t, float strength, const zTRGBA* table, zTRGBA* light)
{
#if defined(__SSE2__) && defined(__x86_64__)
    if (count > 0 && std::fabs(strength) < 60.0f) {
        if (count != 4) {
            ShadeCornerGroups(vert, feat, count, t, strength, table, light);
            return;
        }
        if (ShadeFour(vert, feat, 0, 1, 2, 3, _mm_set1_ps(t), _mm_set1_ps(strength), table, light)) [[likely]]
            return;
    }
#endif
    ShadeCornersOneByOne(vert, feat, 0, count, t, strength, table, light);
}

zCVob* CameraVob(const zCRenderCamera* cam)
{
    return cam ? cam->GetVob() : nullptr;
}

} // namespace

// ----------------------------------------------------------------------------
//  The frame
// ----------------------------------------------------------------------------

void zCSkyControler_Outdoor::RenderSkyPre()
{
    if (!initDone)
        InitPlanets();
    if (time != lastInterpolatedTime)
        Interpolate();

    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!zrenderer)
        return;
    CalcFog();
    ApplyFogColor();
    if (!CameraVob(cam)) {
        // Nothing to draw the sky from: the cleared screen is all there is.
        zrenderer->SetZBufferMode(1);
        zrenderer->SetZBufferWriteEnabled(1);
        lastInterpolatedTime = time;
        return;
    }

    float nearZ = 0.0f, farDist = 0.0f;
    int mode = 0;
    zrenderer->GetFogRange(nearZ, farDist, mode);
    zrenderer->SetFogRange(skyFogNear, skyFogFar, 0);
    RenderSkyLayers();
    RenderNightEffect();
    zrenderer->DrawDeferredPolys();
    zrenderer->SetFogRange(fogNear, fogFar, mode);
    const float camFar = farDist + 500.0f;
    cam->SetFarClipZ(camFar > 0.0f ? camFar : 0.0f);
    zrenderer->SetZBufferMode(1);
    zrenderer->SetZBufferWriteEnabled(1);
    if (s_sunFlarePos.x != -1.0f)
        zCVobLight::RenderLensFlareAtScreenPos(SUN_FLARE_FX, s_sunFlarePos.x, s_sunFlarePos.y);
    cam->MakeCurrent();
    lastInterpolatedTime = time;
}

void zCSkyControler_Outdoor::InitPlanets()
{
    initDone = 1;
    static const char* const kTexture[2] = {"unSun5.tga", "moon.tga"};
    for (int i = 0; i < 2; ++i) {
        zCSkyPlanet& planet = planets[i];
        zCMaterial* mat = new zCMaterial;
        mat->name = "zskyplanet" + zTEXT(i);
        mat->name.ToUpper();
        if (planet.mesh)
            planet.mesh->Release();
        planet.mesh = zCMesh::MakeQuadMesh(false);
        planet.mesh->polyList[0]->SetMaterial(mat);
        mat->Release();                                         // the quad holds it
        planet.mesh->SetStaticLight(zTRGBA{255, 255, 255, 180});
        planet.mesh->CopyStaticToDynamicLight();
        mat->alphaFunc = zRND_ALPHA_FUNC_ADD;
        zTEXT texName = kTexture[i];
        mat->SetTextureByName(texName);
        planet.rotAxis = zVEC3(1.0f, 0.0f, 0.0f);
    }
    planets[1].mesh->polyList[0]->material->color.alpha = 180;
    planets[0].color1 = zVEC4(255.0f, 200.0f, 120.0f, 255.0f);
    planets[0].color0 = zVEC4(255.0f, 120.0f, 0.0f, 0.0f);
    planets[0].size = 100.0f;
    planets[0].pos = zVEC3(-60.0f, 0.0f, 100.0f);
    planets[1].color1 = zVEC4(255.0f, 255.0f, 255.0f, 255.0f);
    planets[1].color0 = zVEC4(255.0f, 0.0f, 0.0f, -450.0f);
    planets[1].size = 400.0f;
    planets[1].pos = zVEC3(-30.0f, 0.0f, 80.0f);
    for (zCSkyPlanet& planet : planets)
        planet.pos.Normalize();
    Interpolate();
    InitNightEffect();
    UpdateWorldLight();
}

// ----------------------------------------------------------------------------
//  Time of day
// ----------------------------------------------------------------------------

void zCSkyControler_Outdoor::Interpolate()
{
    int i = NUM_STATES - 1;
    for (int k = 0; k < NUM_STATES; ++k)
        if (states[k]->time > time) {
            i = k - 1;
            break;
        }
    if (i < 0)
        i = NUM_STATES - 1;
    stateBefore = states[i];
    stateAfter = states[i == NUM_STATES - 1 ? 0 : i + 1];
    float t1 = stateAfter->time;
    if (t1 < stateBefore->time)
        t1 += 1.0f;
    float f = (time - stateBefore->time) / (t1 - stateBefore->time);
    // Times outside the day hold the nearest key.
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;

    masterState.polyColor = Lerp(stateBefore->polyColor, stateAfter->polyColor, f);
    masterState.fogColor = Lerp(stateBefore->fogColor, stateAfter->fogColor, f);
    masterState.domeColor = Lerp(stateBefore->domeColor, stateAfter->domeColor, f);
    masterState.fogDist = stateBefore->fogDist + (stateAfter->fogDist - stateBefore->fogDist) * f;
    BuildLightTable(zVEC3(0.0f), masterState.polyColor);

    for (int j = 0; j < 2; ++j) {
        const int rule = kLayerSource[j][i];
        const int source = rule == 0 ? i : FindTextureState(i, j, rule > 0);
        layerSource[j] = states[source];
        SetLayerTexture(source, j);
    }
    float alpha[2];
    for (int j = 0; j < 2; ++j) {
        const float a = stateBefore->layer[j].texAlpha;
        alpha[j] = a + (stateAfter->layer[j].texAlpha - a) * f;
        skyLayer[j].skyPoly->material->color.alpha = ToByte(alpha[j]);
    }

    const bool shadow3 = states[3]->sunOn != 0, shadow7 = states[7]->sunOn != 0;
    const bool night = i == 3 || i == 4;
    if (shadow3 && shadow7)
        cloudShadowScale = 1.0f;
    else if (shadow3)
        cloudShadowScale = night ? alpha[0] / 256.0f : 0.0f;
    else if (shadow7)
        cloudShadowScale = night ? 0.0f : alpha[1] / 256.0f;
    else
        cloudShadowScale = 0.0f;
}

void zCSkyControler_Outdoor::BuildLightTable(const zVEC3& from, const zVEC3& to)
{
    const float fromC[3] = {from.x, from.y, from.z}, toC[3] = {to.x, to.y, to.z};
    int64_t acc[3], inc[3];
    for (int c = 0; c < 3; ++c) {
        const float step = (toC[c] - fromC[c]) / 255.0f;
        acc[c] = int64_t(std::lround(fromC[c])) * 65536;
        inc[c] = std::lround(step * 65536.0f);
    }
    for (int k = 0; k < LIGHT_TABLE_SIZE; ++k) {
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) {
            acc[c] += inc[c];
            rgb[c] = uint8_t(std::clamp<int64_t>(acc[c] >> 16, 0, 255));
        }
        polyLightTable[k] = zTRGBA{rgb[0], rgb[1], rgb[2], 255};
    }
}

int zCSkyControler_Outdoor::FindTextureState(int start, int layer, bool forward) const
{
    int s = start;
    do {
        if (!states[s]->layer[layer].texName.empty())
            return s;
        s = (s + (forward ? 1 : NUM_STATES - 1)) % NUM_STATES;
    } while (s != start);
    return start;
}

void zCSkyControler_Outdoor::SetLayerTexture(int stateIndex, int layer)
{
    zCSkyLayerData& data = states[stateIndex]->layer[layer];
    if (!data.tex && !data.texName.empty())
        data.tex = zCTexture::Load(data.texName);
    SetMaterialTexture(skyLayer[layer].skyPoly->material, data.tex);
}

// ----------------------------------------------------------------------------
//  The level's light and the fog
// ----------------------------------------------------------------------------

int zCSkyControler_Outdoor::CornerCloudShade(float t, float strength, const zVEC3& position)
{
    return CloudShade(t, strength, position);
}

namespace {

// The corners' light: through the table by level, or under the clouds; the
// polygon's corners in order into `light`. Gives their count.
[[gnu::always_inline]] inline int ShadePoly(const zCSkyControler_Outdoor& sky, const zCPolygon* poly, zTRGBA* light)
{
    const int count = poly ? std::clamp<int>(poly->numClipVert, 0, zCPolygon::MAX_CLIP_VERT) : 0;
    if (count == 0)
        return 0;
    if (sky.cloudShadowScale > 0.0f && !(poly->flags & 8)) {
        const float t = zframeClock.totalTimeFloat * 0.0007142857f;
        ShadeCorners(poly->clipVert, poly->clipFeat, count, t, sky.cloudShadowScale * 0.35f, sky.polyLightTable,
                     light);
        return count;
    }
    for (int i = 0; i < count; ++i)
        light[i] = sky.polyLightTable[std::min<int>(poly->clipFeat[i]->lightStat.r,
                                                    zCSkyControler_Outdoor::LIGHT_TABLE_SIZE - 1)];
    return count;
}

[[gnu::always_inline]] inline void ShadeBatch(const zCSkyControler_Outdoor& sky, zCPolygon* const* polys, int count,
                                              zTRGBA* light)
{
    for (int i = 0; i < count; ++i)
        light += ShadePoly(sky, polys[i], light);
}

#if defined(__SSE2__) && defined(__x86_64__)
// CloudShade4 over eight corners in the AVX lanes: the same operations lane
// for lane, so the same shades, and the same reasons to give up.
[[gnu::target("avx"), gnu::always_inline]] inline bool CloudShade8(__m256 t, __m256 strength, __m256 sum,
                                                                   __m256i& shade)
{
    const __m256 kSign = _mm256_set1_ps(-0.0f), kOne = _mm256_set1_ps(1.0f), kStep = _mm256_set1_ps(0.0005f),
        kNear = _mm256_set1_ps(1.0e6f), kEdge = _mm256_set1_ps(0.5f - 0x1p-23f),
        kTurns = _mm256_set1_ps(1.0f / (2.0f * kPi)), kTurn = _mm256_set1_ps(2.0f * kPi),
        kHalfTurn = _mm256_set1_ps(kPi), kC3 = _mm256_set1_ps(1.0f / 6.0f), kC5 = _mm256_set1_ps(1.0f / 120.0f),
        kC7 = _mm256_set1_ps(1.0f / 5040.0f), kC9 = _mm256_set1_ps(1.0f / 362880.0f), kFull = _mm256_set1_ps(255.0f);
    const __m256 x = _mm256_sub_ps(t, _mm256_mul_ps(sum, kStep));
    const __m256 turns = _mm256_mul_ps(x, kTurns);
    // Rounded in one step to the nearest, ties to even, as the conversion
    // to integers rounds: the same k wherever the angle is near enough to be
    // kept.
    const __m256 k = _mm256_round_ps(turns, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_sub_ps(x, _mm256_mul_ps(k, kTurn));
    const __m256 sign = _mm256_and_ps(kSign, r), size = _mm256_andnot_ps(kSign, r);
    r = _mm256_xor_ps(sign, _mm256_min_ps(size, _mm256_sub_ps(kHalfTurn, size)));
    const __m256 r2 = _mm256_mul_ps(r, r), r4 = _mm256_mul_ps(r2, r2);
    const __m256 low = _mm256_sub_ps(kOne, _mm256_mul_ps(r2, kC3));
    const __m256 mid = _mm256_sub_ps(kC5, _mm256_mul_ps(r2, kC7));
    const __m256 s =
        _mm256_mul_ps(r, _mm256_add_ps(low, _mm256_mul_ps(r4, _mm256_add_ps(mid, _mm256_mul_ps(r4, kC9)))));
    const __m256 v = _mm256_mul_ps(_mm256_sub_ps(kOne, _mm256_mul_ps(_mm256_add_ps(s, kOne), strength)), kFull);
    shade = _mm256_cvtps_epi32(v);
    const __m256 far = _mm256_cmp_ps(_mm256_andnot_ps(kSign, x), kNear, _CMP_NLT_UQ);     // NaN too
    const __m256 half = _mm256_cmp_ps(
        _mm256_max_ps(_mm256_sub_ps(turns, k), _mm256_sub_ps(v, _mm256_cvtepi32_ps(shade))), kEdge, _CMP_GE_OQ);
    return _mm256_movemask_ps(_mm256_or_ps(far, half)) == 0;
}

// Two quads' corners in the eight lanes, a's then b's into light[0..7];
// false, with nothing written, when the lanes gave up.
[[gnu::target("avx"), gnu::always_inline]] inline bool ShadeQuadPair(const zCPolygon* a, const zCPolygon* b,
                                                                     __m256 t, __m256 strength,
                                                                     const zTRGBA* table, zTRGBA* light)
{
    const __m256 sum = _mm256_insertf128_ps(_mm256_castps128_ps256(SumXZ4(a->clipVert, 0, 1, 2, 3)),
                                            SumXZ4(b->clipVert, 0, 1, 2, 3), 1);
    __m256i shade;
    if (!CloudShade8(t, strength, sum, shade)) [[unlikely]]
        return false;
    const __m128i index = _mm_packs_epi32(Indices4(a->clipFeat, 0, 1, 2, 3, _mm256_castsi256_si128(shade)),
                                          Indices4(b->clipFeat, 0, 1, 2, 3, _mm256_extractf128_si256(shade, 1)));
    const __m128i held = HeldToTable(index);
    light[0] = table[_mm_extract_epi16(held, 0)];
    light[1] = table[_mm_extract_epi16(held, 1)];
    light[2] = table[_mm_extract_epi16(held, 2)];
    light[3] = table[_mm_extract_epi16(held, 3)];
    light[4] = table[_mm_extract_epi16(held, 4)];
    light[5] = table[_mm_extract_epi16(held, 5)];
    light[6] = table[_mm_extract_epi16(held, 6)];
    light[7] = table[_mm_extract_epi16(held, 7)];
    return true;
}

// The same operations in the AVX encoding, where the processor has it: fewer
// instructions per polygon, so the work of more polygons overlaps, and two
// neighbouring quads under the clouds in the eight lanes at once. (No fused
// multiply-add: that would change the bits.)
[[gnu::target("avx")]] void ShadeBatchAvx(const zCSkyControler_Outdoor& sky, zCPolygon* const* polys, int count,
                                          zTRGBA* light)
{
    const float strength = sky.cloudShadowScale * 0.35f;
    if (!(sky.cloudShadowScale > 0.0f) || !(std::fabs(strength) < 60.0f)) {
        ShadeBatch(sky, polys, count, light);
        return;
    }
    const __m256 t8 = _mm256_set1_ps(zframeClock.totalTimeFloat * 0.0007142857f), strength8 = _mm256_set1_ps(strength);
    auto quadUnderClouds = [&](int i) {
        return i < count && polys[i] && polys[i]->numClipVert == 4 && !(polys[i]->flags & 8);
    };
    for (int i = 0; i < count;) {
        if (quadUnderClouds(i) && quadUnderClouds(i + 1)) {
            if (ShadeQuadPair(polys[i], polys[i + 1], t8, strength8, sky.polyLightTable, light)) [[likely]] {
                light += 8;
            } else {
                light += ShadePoly(sky, polys[i], light);
                light += ShadePoly(sky, polys[i + 1], light);
            }
            i += 2;
            continue;
        }
        light += ShadePoly(sky, polys[i], light);
        ++i;
    }
}

const bool kHasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#endif

} // namespace

bool zCSkyControler_Outdoor::ApplyCloudShadowToBatch(zCPolygon* const* polys, int count, zTRGBA* light)
{
    if (count <= 0)
        return true;                                            // nothing asked, all given
    if (!polys || !light)
        return false;
#if defined(__SSE2__) && defined(__x86_64__)
    if (kHasAvx) {
        ShadeBatchAvx(*this, polys, count, light);
        return true;
    }
#endif
    ShadeBatch(*this, polys, count, light);
    return true;
}

void zCSkyControler_Outdoor::ApplyCloudShadow(zCPolygon* poly)
{
    if (!poly)
        return;
    zTRGBA light[zCPolygon::MAX_CLIP_VERT];
    ApplyCloudShadowToBatch(&poly, 1, light);
    const int count = std::clamp<int>(poly->numClipVert, 0, zCPolygon::MAX_CLIP_VERT);
    for (int i = 0; i < count; ++i)
        poly->clipFeat[i]->lightDyn = light[i];
}

void zCSkyControler_Outdoor::UpdateWorldLight()
{
    zCVob* vob = CameraVob(zCRenderCamera::activeCam);
    zCWorld* world = vob ? vob->homeWorld : nullptr;
    const zCBspTreeNodeBase* root = world ? world->GetBspTree().GetRoot() : nullptr;
    if (!root)
        return;
    const float low = root->bbox3D.mins.y, height = root->bbox3D.maxs.y - low;
    fogLow = low + 0.3f * height;
    fogHigh = low + 0.6f * height;
}

void zCSkyControler_Outdoor::CalcFog()
{
    const float nearZ = std::max(farZ * 0.4f, 20000.0f);
    zCVob* vob = CameraVob(zCRenderCamera::activeCam);
    float f = 0.0f;
    const float band = fogHigh - fogLow;
    if (vob && band > 0.0f) {
        f = (vob->GetWorldPosition().y - fogLow) / band;
        f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;                // NaN: out of the fog
    }
    f = std::max(f, masterState.fogDist);
    fogFactor = f;
    fogFar = nearZ + (1.0f - f) * (farZ - nearZ);
    fogNear = fogFar * 0.2f;
    skyFogFar = (1.0f - f) * 30000.0f + 10000.0f;
    skyFogNear = skyFogFar * 0.25f;
}

void zCSkyControler_Outdoor::ApplyFogColor()
{
    const zVEC3& fog = masterState.fogColor;
    const float g = std::min(fog.x, 120.0f);
    const float h = fogFactor * 0.5f;
    zTRGBA color = ToColor(zVEC3(g * h) + fog * (1.0f - h));
    zrenderer->SetFogColor(color);
    zrenderer->Vid_Clear(color);
    zrenderer->SetZBufferMode(0);
    zrenderer->SetZBufferWriteEnabled(0);
}

// ----------------------------------------------------------------------------
//  The layers
// ----------------------------------------------------------------------------

void zCSkyControler_Outdoor::RenderSkyLayers()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    const uint8_t a0 = skyLayer[0].skyPoly->material->color.alpha;
    const uint8_t a1 = skyLayer[1].skyPoly->material->color.alpha;
    if (a0 > 0) {
        skyLayer[0].Render(*this, 0, *layerSource[0]);
        if (a1 > 0) {
            cam->MakeCurrent();
            skyLayer[1].Render(*this, 1, *layerSource[1]);
        }
    } else if (a1 > 0) {
        skyLayer[1].Render(*this, 1, *layerSource[1]);
    }
    zrenderer->DrawDeferredPolys();
    RenderPlanets();
}

void zCSkyLayer::Render(zCSkyControler_Outdoor& sky, int index, const zCSkyState& source)
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCVob* vob = CameraVob(cam);
    if (!vob || !zrenderer)
        return;
    const float time = sky.time;
    const bool fixed = index == 0 && time >= 0.2f && time <= 0.8f;        // the star sky
    zCMaterial* mat = skyPoly->material;
    mat->alphaFunc = mat->color.alpha == 255 ? zRND_ALPHA_FUNC_NONE : zRND_ALPHA_FUNC_BLEND;
    if (fixed)
        CameraToOrigin(*cam, true);

    const zVEC3 camPos = cam->camMatrixInv.GetTranslation();
    const zVEC3 eye(camPos.x, camPos.y * 0.1f, camPos.z);
    const float planeY = 10000.0f;

    zVEC3 color = fixed ? zVEC3(255.0f) : sky.masterState.domeColor;
    if (index == 1 && time >= 0.3f && time <= 0.7f)
        color = (color + zVEC3(255.0f)) * 0.5f;
    const zTRGBA vertColor = ToColor(color);

    // The horizon: where a point far ahead and one beside it meet the screen.
    const zVEC3 a = camPos + Flattened(vob->GetWorldAtVector(), zVEC3(0.0f)) * 10000.0f;
    const zVEC3 b = a + Flattened(vob->GetWorldRightVector(), zVEC3(0.0f)) * 5000.0f;
    const zVEC3 ca = cam->camMatrix * a, cb = cam->camMatrix * b;
    float sax, say, sbx, sby;
    cam->ProjectToScreen(ca, sax, say);
    cam->ProjectToScreen(cb, sbx, sby);
    const float width = cam->vpWidthF, height = cam->vpHeightF;
    const float slope = (sby - say) / (sbx - sax) * (width * 0.5f);
    float horizon = std::max(say - slope - 1.0f, say + slope - 1.0f);
    if (!(ca.z > 0.0f && cb.z > 0.0f) || !(horizon >= 0.0f))
        return;                                                 // the sky lies wholly off the screen
    horizon = std::min(horizon, height);

    if (!fixed) {
        const float dt = zframeClock.frameTimeFloat * (-1.0f / 120000.0f);
        skyTexOffs.x += dt * source.layer[index].texSpeed.x;
        skyTexOffs.y += dt * source.layer[index].texSpeed.y;
    }

    const float corners[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {width, horizon}, {0.0f, horizon}};
    const float scale = source.layer[index].texScale;
    for (int i = 0; i < 4 && i < skyPoly->polyNumVert; ++i) {
        const float sx = corners[i][0], sy = corners[i][1];
        const zVEC3 rayCam((sx - cam->vpCenterX) * cam->invProjScale * 1000000.0f,
                           (cam->vpCenterY - sy) * cam->invProjScale * 1000000.0f, 1000000.0f);
        const zVEC3 ray = cam->camMatrixInv.Rotate(rayCam);
        // Where the ray meets the cloud plane; one that never does takes the
        // point a million units along it.
        float t = ray.y != 0.0f ? (planeY - eye.y) / ray.y : 0.0f;
        if (!(t > 0.0f) || !std::isfinite(t))
            t = 1.0f;
        const zVEC3 hit = eye + ray * t;
        zCMeshFeature* feat = skyPoly->feature[i];
        feat->lightDyn = vertColor;
        feat->texu = hit.x * scale + skyTexOffs.x;
        feat->texv = hit.z * scale + skyTexOffs.y;
        zCMeshVertex* vert = skyPoly->vertex[i];
        vert->vertScrX = sx;
        vert->vertScrY = sy;
        vert->vertCamSpace = rayCam * t;
        vert->vertCamSpaceZInv = 1.0f / (0.4f * vert->vertCamSpace.z);
        if (!std::isfinite(feat->texu) || !std::isfinite(feat->texv) || !std::isfinite(vert->vertCamSpaceZInv))
            return;                                             // a camera off every scale: nothing to map
    }
    skyPoly->ResetClipVertList();
    zrenderer->DrawPoly(skyPoly);
}

// ----------------------------------------------------------------------------
//  Sun, moon and glare
// ----------------------------------------------------------------------------

void zCSkyControler_Outdoor::RenderPlanets()
{
    s_sunFlarePos.x = -1.0f;
    glareAlpha = 0;
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCVob* vob = CameraVob(cam);
    if (!vob)
        return;
    for (int i = 0; i < 2; ++i) {
        zCSkyPlanet& planet = planets[i];
        if (!planet.mesh)
            continue;
        const float angle = (time + (i == 0 ? 0.25f : 0.75f)) * 2.0f * kPi;
        cam->MakeCurrent();
        CameraToOrigin(*cam, false);
        const zVEC3 d = zMAT4::MakeRotation(planet.rotAxis, -angle).Rotate(planet.pos);
        const zVEC3 dc = cam->camMatrix.Rotate(d);
        if (!(dc.z > 0.0f) || d.y < -0.3f)
            continue;
        zVEC4 color = planet.color1;
        if (!(d.y > 0.2f))
            color = planet.color0 + (planet.color1 - planet.color0) * (1.0f - (0.2f - d.y) * 2.0f);
        color.w -= (1.0f - d.y) * fogFactor * 255.0f;
        if (!(color.w > 0.0f))
            continue;
        const zTRGBA bytes = ToColor(zVEC3(color.x, color.y, color.z), ToByte(color.w));
        planet.mesh->SetDynamicLight(bytes);
        const float sx = cam->vpCenterX + cam->projScale * dc.x / dc.z;
        const float sy = cam->vpCenterY - cam->projScale * dc.y / dc.z;
        planet.mesh->RenderAtScreenPos(sx, sy, planet.size, false);

        zCWorld* world = vob->homeWorld;
        if (i != 0 || !(d.y > 0.0f) || !world)
            continue;
        if (world->RayTestNearest(vob->GetWorldPosition(), d * 50000.0f, nullptr, 0x50))
            continue;                                           // the sun is behind something
        const float k = vob->GetWorldAtVector() * d - 0.6f;
        if (color.w > 50.0f) {
            s_sunFlarePos = zVEC2(sx, sy);
            zCVobLight::SetLensFlareFXAlpha(SUN_FLARE_FX, k > 0.0f ? int(std::lround(k * 250.0f)) : 0);
        }
        if (k > 0.0f) {
            glareAlpha = std::clamp(int(std::lround(color.w / 255.0f * k * 510.0f)), 0, 255);
            SetGlareColor(bytes);
        }
    }
}

void zCSkyControler_Outdoor::RenderSkyPost()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (glareAlpha < 10 || !cam || !zrenderer)
        return;
    const float w = cam->vpWidthF, h = cam->vpHeightF;
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (int i = 0; i < 4 && i < glarePoly->polyNumVert; ++i) {
        glarePoly->vertex[i]->vertScrX = corners[i][0];
        glarePoly->vertex[i]->vertScrY = corners[i][1];
    }
    glarePoly->material->color.alpha = uint8_t(glareAlpha);
    zrenderer->DrawDeferredPolys();
    zrenderer->SetZBufferMode(0);
    zrenderer->SetZBufferWriteEnabled(0);
    glarePoly->ResetClipVertList();
    zrenderer->DrawPoly(glarePoly);
    zrenderer->DrawDeferredPolys();
    zrenderer->SetZBufferMode(1);
    zrenderer->SetZBufferWriteEnabled(1);
}

// ----------------------------------------------------------------------------
//  Night bursts
// ----------------------------------------------------------------------------

void zCSkyControler_Outdoor::InitNightEffect()
{
    nightEffectTimer = 0.0f;
    const zTSkyParticleCalls& fx = s_particleCalls;
    if (nightEffect || !fx.Create)
        return;
    nightEffect = fx.Create();
    if (!nightEffect)
        return;
    nightEffectVob = new zCVob;
    nightEffectVob->SetStaticCollision(false);
    nightEffectVob->SetDynamicCollision(false);
    nightEffectVob->trafo = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 45.0f);
    nightEffectVob->trafo.SetTranslation(zVEC3(0.0f, 500.0f, -1000.0f));
    nightEffectVob->trafoOSToWS = nightEffectVob->trafo;
    nightEffectVob->SetVisual(nightEffect);
    if (fx.SetKeepAlive)
        fx.SetKeepAlive(nightEffect, 1);
    if (fx.AssignEmitterByName)
        fx.AssignEmitterByName(nightEffect, kNightEmitter);
    if (fx.EmitFrameParticles)
        fx.EmitFrameParticles(nightEffect);
}

void zCSkyControler_Outdoor::RenderNightEffect()
{
    if (!(time > 0.25f && time < 0.75f) || !nightEffect)
        return;
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCVob* camVob = CameraVob(cam);
    if (!camVob)
        return;
    const zTSkyParticleCalls& fx = s_particleCalls;
    if (!(fx.HasLiveParticles && fx.HasLiveParticles(nightEffect))) {
        if (nightEffectTimer > 0.0f) {
            nightEffectTimer -= zframeClock.frameTimeFloat;
            return;
        }
        nightEffectTimer = float(zRand()) * 2000.0f / 32767.0f + 500.0f;
        const zVEC3 forward = Flattened(camVob->GetWorldAtVector(), zVEC3(0.0f, 0.0f, 1.0f));
        const zVEC3 right = Flattened(camVob->GetWorldRightVector(), zVEC3(1.0f, 0.0f, 0.0f));
        zVEC3 p = forward + right * ((float(zRand()) * 2.0f / 32767.0f - 1.0f) * 0.5f);
        p.y += float(zRand()) / 32767.0f + 0.1f;
        p = p.Normalize() * 800.0f;
        nightEffectVob->trafo.SetTranslation(p);
        nightEffectVob->trafoOSToWS = nightEffectVob->trafo;
        if (fx.EmitFrameParticles)
            fx.EmitFrameParticles(nightEffect);
    }
    cam->MakeCurrent();
    CameraToOrigin(*cam, true);
    zTRenderContext context;
    context.clipFlags = -1;
    nightEffect->Render(context);
}
