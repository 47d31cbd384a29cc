// ============================================================================
//  zGlideRaster.cpp - triangle set-up and the pixel pipeline
//
//  Set-up turns three vertices into exact integer edge functions and float
//  planes (the contract is in zGlideBoard.h). Three families of loops draw
//  the rows, all computing the same arithmetic, so the choice never changes
//  a pixel:
//    GenericRows  every state, each unit as it is defined;
//    FastRows     one texture unit passing its texel (or none), the usual
//                 colour combines and plain depth buffering, the rest decided
//                 per triangle;
//    SimdRows     the renderer's usual states, four pixels at once in SSE2.
//  PickRows chooses once per pipeline snapshot (zTGlidePipe::rows).
// ============================================================================
#include "zGlideBoard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace {

// ---- small arithmetic helpers ------------------------------------------------
inline int F9(int f) { return f + (f >> 7); }                  // 0..255 -> 0..256
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// The fraction is cut off, not rounded: 254.9 gives 254. The limits are applied as floats so that
// a large value does not overflow the conversion.
inline int Clamp255f(float v)
{
    v = v < 0.f ? 0.f : v;
    v = v > 255.f ? 255.f : v;
    return (int)v;
}
// The raw bits of a positive float rise with its value and hold the exponent above the mantissa,
// so WDepth, FogFromQ and Log2Fixed8 can use them as a piecewise-linear logarithm.
inline uint32_t FloatBits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
inline float MaxF(float a, float b) { return a > b ? a : b; }

// C++ division cuts towards zero, so a negative quotient with a remainder needs one less: -7 / 2
// gives -3 with remainder -1, and the floor is -4.
int64_t FloorDiv(int64_t a, int64_t b)     // b > 0
{
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0)
        --q;
    return q;
}

// W depth from 1/w: the bits of the float, 4.12 floating point of w.
inline int WDepth(float q)
{
    // Written as a negation so that NaN ends here too, along with zero and negative values: all
    // count as farthest away.
    if (!(q > 0.f))
        return 0xFFFF;
    // 0x3F800000 is 1.0f. A q of 1 or more gives a difference of 0 or less and so the nearest
    // depth, 0.
    int64_t t = (int64_t)0x3F800000 - (int64_t)FloatBits(q);
    if (t <= 0)
        return 0;
    // Keeps 12 of the 23 mantissa bits below the exponent, so that halving q adds 4096: q = 0.5
    // differs by 0x800000, which gives 4096. After sixteen halvings the value would pass 16 bits
    // and is held at 0xFFFF.
    t >>= 11;
    return t > 0xFFFF ? 0xFFFF : (int)t;
}

inline int ZDepth(float z)
{
    z = z < 0.f ? 0.f : z;
    z = z > 65535.f ? 65535.f : z;
    return (int)z;
}

// Looks up the fog table by the logarithm of q, blending between neighbouring entries. Four
// entries cover one halving of q, so q = 0.5 lands exactly on entry 4. A q that is not positive
// takes the last entry, a q of 1 or more the first.
inline int FogFromQ(const FxU8* table, float q)
{
    if (!(q > 0.f))
        return table[63];
    int64_t t = (int64_t)0x3F800000 - (int64_t)FloatBits(q);
    if (t <= 0)
        return table[0];
    t >>= 13;
    int i = (int)(t >> 8);
    // Stops at the last entry, because the interpolation below reads table[i + 1].
    if (i >= 63)
        return table[63];
    int frac = (int)(t & 255);
    return table[i] + (((table[i + 1] - table[i]) * frac) >> 8);
}

// Piecewise-linear log2 with 8 fraction bits.
inline int Log2Fixed8(float v)
{
    // Stands for a level far below the largest map (-128 levels); it also catches NaN.
    if (!(v > 0.f))
        return -32768;
    // The exponent starts at bit 23, so a shift by 15 leaves 8 fraction bits: 2.0 gives 0x800000
    // >> 15 = 256, one whole level.
    return ((int32_t)FloatBits(v) - 0x3F800000) >> 15;
}

inline int FloorFix(float v)
{
    // The negated test also catches NaN. Both limits, 2^30 either way, keep the conversion below
    // within the range of int.
    if (!(v >= -1073741824.f))
        v = -1073741824.f;
    if (v > 1073741824.f)
        v = 1073741824.f;
    int i = (int)v;
    // The conversion cut towards zero, which for a negative value is one too high: -1.5 becomes -1
    // here and then -2.
    if ((float)i > v)
        --i;
    return i;
}

// Offsets in sixteenths of one 5-6-5 step; the 4x4 square holds 0 to 15 once each. The 2x2 square
// uses four of the same values, so both index the same tables.
const int kDither4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
const int kDither2[2][2] = {{0, 8}, {12, 4}};

// 8-bit channels to 5-6-5 through the dither matrix: tables per matrix cell.
struct zTDitherTables {
    // Indexed by cell offset and then by channel value, with the bits already shifted into place,
    // so that a packed pixel is three look-ups joined by OR. The tables ending in 0 are for
    // dithering off.
    FxU16 r[16][256], g[16][256], b[16][256];
    FxU16 r0[256], g0[256], b0[256];
    zTDitherTables()
    {
        for (int d = 0; d < 16; ++d)
            for (int v = 0; v < 256; ++v) {
                // 496 is 31 * 16: the channel is scaled to five bits with four fraction bits, and
                // the cell offset decides whether it rounds up. For v = 128 the scaled value is
                // 248, so cells below 8 give 15 and the others 16. At v = 255 the largest sum is
                // 511, which still gives 31.
                int r5 = ((v * 496) / 255 + d) >> 4;
                // The same with 1008 = 63 * 16 for six bits; the largest sum, 1023, gives 63.
                int g6 = ((v * 1008) / 255 + d) >> 4;
                r[d][v] = (FxU16)(r5 << 11);
                g[d][v] = (FxU16)(g6 << 5);
                // Blue has five bits like red and shares its rounding; just the position in the
                // pixel differs.
                b[d][v] = (FxU16)r5;
            }
        for (int v = 0; v < 256; ++v) {
            r0[v] = (FxU16)((v >> 3) << 11);
            g0[v] = (FxU16)((v >> 2) << 5);
            b0[v] = (FxU16)(v >> 3);
        }
    }
};
const zTDitherTables kDither;

// A mode other than 4x4 gets the 2x2 square, so callers have to deal with dithering off before or
// after the call.
inline int DitherCell(int mode, int x, int y)
{
    return mode == GR_DITHER_4x4 ? kDither4[y & 3][x & 3] : kDither2[y & 1][x & 1];
}

// Per dither mode (off, 2x2, 4x4) and row (y & 3): the tables of the four
// cells x & 3; and the mip-map dither of the row in 1/256 level.
struct zTDitherRow {
    const FxU16* r[4];
    const FxU16* g[4];
    const FxU16* b[4];
};
// The vector loops take the cells and the level dither of eight pixels from
// x & 3 on; the loops with a pixel per lane look each lane's up in the
// square, at (y & 3) * 4 + (x & 3).
struct zTDitherRows {
    zTDitherRow row[3][4];
    // Twelve columns because a run of eight starting at x & 3 reaches column 3 + 7 = 10 at most.
    alignas(16) int32_t cell[3][4][12];
    alignas(16) int32_t lod[4][12];
    // The same values as cell and lod without the repeated columns: four rows of four, laid end to
    // end.
    alignas(32) int32_t cellSquare[3][16];
    alignas(32) int32_t lodSquare[16];
    zTDitherRows()
    {
        for (int kind = 0; kind < 3; ++kind)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 12; ++x) {
                    const int mode = kind == 2 ? GR_DITHER_4x4 : GR_DITHER_2x2;
                    const int c = DitherCell(mode, x, y);
                    // With dithering off the 2x2 cell was looked up for nothing and is replaced by
                    // 0.
                    cell[kind][y][x] = kind ? c : 0;
                    // Shifting by 4 turns the cell, 0 to 15, into 0 to 240 of 256, a fraction of
                    // one mip-map level. PickLevel adds the same amount.
                    lod[y][x] = kDither4[y][x & 3] << 4;
                    // The squares and the table pointers have four columns; columns 4 to 11 exist
                    // just in cell and lod.
                    if (x >= 4)
                        continue;
                    cellSquare[kind][y * 4 + x] = cell[kind][y][x];
                    lodSquare[y * 4 + x] = lod[y][x];
                    row[kind][y].r[x] = kind ? kDither.r[c] : kDither.r0;
                    row[kind][y].g[x] = kind ? kDither.g[c] : kDither.g0;
                    row[kind][y].b[x] = kind ? kDither.b[c] : kDither.b0;
                }
    }
};

// The order off, 2x2, 4x4 must match the way zTDitherRows fills its first index.
inline int DitherKind(int mode)             // the first index of the tables above
{
    return mode == GR_DITHER_4x4 ? 2 : (mode == GR_DITHER_2x2 ? 1 : 0);
}
const zTDitherRows kDitherRows;

// r, g and b index tables of 256 entries, so callers clamp them to 0..255 first.
inline FxU16 Pack565(int mode, int x, int y, int r, int g, int b)
{
    if (mode == GR_DITHER_2x2 || mode == GR_DITHER_4x4) {
        int d = DitherCell(mode, x, y);
        return (FxU16)(kDither.r[d][r] | kDither.g[d][g] | kDither.b[d][b]);
    }
    return (FxU16)(kDither.r0[r] | kDither.g0[g] | kDither.b0[b]);
}

struct zTExpandTables {
    FxU8 five[32], six[64];
    zTExpandTables()
    {
        // Repeating the top bits makes 31 and 63 come out as 255, so that full intensity survives
        // the trip into the buffer and back.
        for (int i = 0; i < 32; ++i)
            five[i] = (FxU8)((i << 3) | (i >> 2));
        for (int i = 0; i < 64; ++i)
            six[i] = (FxU8)((i << 2) | (i >> 4));
    }
};
const zTExpandTables kExpand;

// 5-6-5 to 8 bits per channel by repeating the top bits.
inline void Unpack565(FxU16 c, int& r, int& g, int& b)
{
    r = kExpand.five[c >> 11];
    g = kExpand.six[(c >> 5) & 63];
    b = kExpand.five[c & 31];
}

// The compare codes are bit masks: less 1, equal 2, greater 4; unknown codes pass.
inline bool Compare(int function, int value, int reference)
{
    // The cast makes a negative code large, so it passes as well.
    if ((unsigned)function > 7u)
        return true;
    // Gives 0 for less, 1 for equal and 2 for greater, which is the number of the mask bit to
    // read. With function 3 (less or equal) and two equal values, bit 1 of 3 is set and the test
    // passes.
    const int which = (value >= reference) + (value > reference);
    return (function >> which) & 1;
}

// One combine function over one channel; f is the factor 0..255.
inline int Combine(int function, int local, int other, int localAlpha, int f)
{
    int v;
    // F9 stretches the factor so that 255 counts as 256, a true one: 200 * 256 >> 8 stays 200. A
    // difference may be negative, and its shift rounds down. To blend from local 100 to other 200
    // with f = 128, 100 * 129 >> 8 = 50 is added to 100, giving 150.
    switch (function) {
    case GR_COMBINE_FUNCTION_ZERO:                                    v = 0; break;
    case GR_COMBINE_FUNCTION_LOCAL:                                   v = local; break;
    case GR_COMBINE_FUNCTION_LOCAL_ALPHA:                             v = localAlpha; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER:                             v = (other * F9(f)) >> 8; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL:                   v = ((other * F9(f)) >> 8) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA:             v = ((other * F9(f)) >> 8) + localAlpha; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL:                 v = ((other - local) * F9(f)) >> 8; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:       v = (((other - local) * F9(f)) >> 8) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA: v = (((other - local) * F9(f)) >> 8) + localAlpha; break;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL:             v = ((-local * F9(f)) >> 8) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA:       v = ((-local * F9(f)) >> 8) + localAlpha; break;
    default:                                                          v = 0; break;
    }
    // The sums can reach past 255 and the differences below 0, so the result is clamped once,
    // after the whole function.
    return Clamp255(v);
}

// Plain ints, because blending and fog work with products and differences that do not fit a byte.
struct zTRgba {
    int r, g, b, a;
};

inline zTRgba FromArgb(FxU32 c)
{
    return zTRgba{(int)((c >> 16) & 255), (int)((c >> 8) & 255), (int)(c & 255), (int)(c >> 24)};
}

// ---- texture units -------------------------------------------------------------
// Bilinear blend of four texels: per channel (c00 w00 + c10 w10 + c01 w01 +
// c11 w11) >> 8, the weights summing to 256. SSE2 multiply-adds pair each
// channel of two texels of a row.
inline __attribute__((always_inline)) FxU32 Bilerp(FxU32 c00, FxU32 c10, FxU32 c01, FxU32 c11, int fu, int fv)
{
    // The other three weights are derived from this rounded product, so they sum to 256 whatever
    // it lost. With fu = 128 and fv = 64 the weights are w11 = 32, w10 = 96, w01 = 32 and w00 =
    // 96.
    const int w11 = (fu * fv) >> 8;
    const int w10 = fu - w11;
    const int w01 = fv - w11;
    const int w00 = 256 - fu - fv + w11;
    const __m128i zero = _mm_setzero_si128();
    // Interleaving puts the same channel of both texels side by side as 16-bit values, which is
    // the pairing the multiply-add expects.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c00), _mm_cvtsi32_si128((int)c10)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c01), _mm_cvtsi32_si128((int)c11)), zero);
    // The weight of the left texel is in the low half of each pair and that of the right one in
    // the high half. A weight is at most 256, so it stays positive as a signed 16-bit value.
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, _mm_set1_epi32(w00 | (w10 << 16))),
                                      _mm_madd_epi16(bottom, _mm_set1_epi32(w01 | (w11 << 16))));
    // The fraction is dropped without rounding. As the weights sum to 256, a channel cannot exceed
    // 255 here.
    const __m128i c = _mm_srli_epi32(sum, 8);
    return (FxU32)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(c, zero), zero));
}

#define ZGLIDE_INLINE inline __attribute__((always_inline))
#define ZGLIDE_LAMBDA_INLINE __attribute__((always_inline))

// Chooses the mip-map level for a level of detail with 8 fraction bits, held between largeLod and
// smallLod. Levels are numbered so that the larger number is the smaller map.
ZGLIDE_INLINE int PickLevel(const zTGlideSampler& sm, int lod, int x, int y)
{
    if (sm.mipMode == GR_MIPMAP_DISABLE)
        return sm.largeLod;
    // Spreads the change from one level to the next over the pixels. At lod 640, level 2.5, cells
    // from 8 on reach 768 and take level 3 while the other half take level 2.
    if (sm.mipMode == GR_MIPMAP_NEAREST_DITHER)
        lod += kDither4[y & 3][x & 3] << 4;
    const int level = lod >> 8;
    return level < sm.largeLod ? sm.largeLod : (level > sm.smallLod ? sm.smallLod : level);
}

// Samples one unit at a pixel. S, T, Q are the unit's iterated values, the
// planes give the derivatives for the level of detail.
ZGLIDE_INLINE FxU32 SampleUnit(const zTGlideSampler& sm, const zTGlidePlane* planes, float S, float T, float Q, int x,
                               int y, int& lodFrac, int& detail)
{
    // The iterated values are already divided by w, so one reciprocal recovers s and t with
    // correct perspective.
    const float w = 1.0f / Q;
    const float s = S * w;
    const float t = T * w;
    // Without a computed level the unit sits exactly at its largest map. That does not count as
    // magnified below, so bilinearMin decides the filter.
    int lod = sm.largeLod << 8;
    lodFrac = 0;
    detail = 0;
    if (sm.needLod) {
        // By the quotient rule the change of S / Q per pixel is (Sx - s Qx) / Q. The largest of
        // the four changes, s and t along x and y, sets the level; the division by Q follows as
        // the factor w.
        float m = std::fabs(planes[0].gx - s * planes[2].gx);
        m = MaxF(m, std::fabs(planes[1].gx - t * planes[2].gx));
        m = MaxF(m, std::fabs(planes[0].gy - s * planes[2].gy));
        m = MaxF(m, std::fabs(planes[1].gy - t * planes[2].gy));
        lod = Log2Fixed8(m * w) + sm.lodBias;
        lodFrac = lod & 255;
        // The bias and the level are both brought to quarter levels before they are subtracted;
        // the result is then scaled and held between 0 and detailMax.
        const int d = ((sm.detailBias << 2) - (lod >> 6)) << sm.detailScale;
        detail = d < 0 ? 0 : (d > sm.detailMax ? sm.detailMax : d);
    }
    // A disabled unit delivers a zero texel, but its level fraction and detail factor are already
    // set, as the combine unit may use them.
    if (!sm.enabled)
        return 0;
    const bool magnify = lod < (sm.largeLod << 8);
    const zTGlideLevel& lv = sm.level[PickLevel(sm, lod, x, y)];
    if (magnify ? sm.bilinearMag : sm.bilinearMin) {
        // Texel coordinates have 8 fraction bits here. Taking off half a texel measures from texel
        // centres: 640, the middle of texel 2, becomes 512, so x0 is 2 with fraction 0 and texel 2
        // is returned unblended.
        const int u = FloorFix(s * lv.scale) - 128;
        const int v = FloorFix(t * lv.scale) - 128;
        int x0 = u >> 8, x1 = x0 + 1, y0 = v >> 8, y1 = y0 + 1;
        if (sm.clampS) {
            x0 = x0 < 0 ? 0 : (x0 > lv.wmask ? lv.wmask : x0);
            x1 = x1 < 0 ? 0 : (x1 > lv.wmask ? lv.wmask : x1);
        } else {
            // The mask wraps the coordinate, which relies on sizes that are powers of two. It
            // works below zero as well: -1 & 63 is 63.
            x0 &= lv.wmask;
            x1 &= lv.wmask;
        }
        // The two directions are treated separately, so a texture can be clamped in one and repeat
        // in the other.
        if (sm.clampT) {
            y0 = y0 < 0 ? 0 : (y0 > lv.hmask ? lv.hmask : y0);
            y1 = y1 < 0 ? 0 : (y1 > lv.hmask ? lv.hmask : y1);
        } else {
            y0 &= lv.hmask;
            y1 &= lv.hmask;
        }
        const FxU32* r0 = lv.texels + (y0 << lv.wlog);
        const FxU32* r1 = lv.texels + (y1 << lv.wlog);
        return Bilerp(r0[x0], r0[x1], r1[x0], r1[x1], u & 255, v & 255);
    }
    // Point sampling takes the texel the coordinate falls in, so there is no half-texel shift.
    int tx = FloorFix(s * lv.scale) >> 8, ty = FloorFix(t * lv.scale) >> 8;
    if (sm.clampS)
        tx = tx < 0 ? 0 : (tx > lv.wmask ? lv.wmask : tx);
    else
        tx &= lv.wmask;
    if (sm.clampT)
        ty = ty < 0 ? 0 : (ty > lv.hmask ? lv.hmask : ty);
    else
        ty &= lv.hmask;
    return lv.texels[(ty << lv.wlog) + tx];
}

// Called once per channel, with local that channel's own value while the alphas are the same for
// all. An unknown code counts as zero.
inline int TexFactor(int factor, int local, int localAlpha, int otherAlpha, int detail, int lodFrac)
{
    switch (factor) {
    case GR_COMBINE_FACTOR_ZERO:                     return 0;
    case GR_COMBINE_FACTOR_LOCAL:                    return local;
    case GR_COMBINE_FACTOR_OTHER_ALPHA:              return otherAlpha;
    case GR_COMBINE_FACTOR_LOCAL_ALPHA:              return localAlpha;
    case GR_COMBINE_FACTOR_DETAIL_FACTOR:            return detail;
    case GR_COMBINE_FACTOR_LOD_FRACTION:             return lodFrac;
    case GR_COMBINE_FACTOR_ONE:                      return 255;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL:          return 255 - local;
    case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA:    return 255 - otherAlpha;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA:    return 255 - localAlpha;
    case GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR:  return 255 - detail;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION:   return 255 - lodFrac;
    default:                                         return 0;
    }
}

// The texture combine unit of one TMU: local is its texel, other what the
// unit upstream delivered.
inline zTRgba TexCombine(const zTGlideSampler& sm, const zTRgba& local, const zTRgba& other, int detail, int lodFrac)
{
    zTRgba o;
    // The texel's alpha goes in as localAlpha for the colour channels too, for the functions that
    // add it to the scaled value.
    o.r = Combine(sm.rgbFunction, local.r, other.r, local.a,
                  TexFactor(sm.rgbFactor, local.r, local.a, other.a, detail, lodFrac));
    o.g = Combine(sm.rgbFunction, local.g, other.g, local.a,
                  TexFactor(sm.rgbFactor, local.g, local.a, other.a, detail, lodFrac));
    o.b = Combine(sm.rgbFunction, local.b, other.b, local.a,
                  TexFactor(sm.rgbFactor, local.b, local.a, other.a, detail, lodFrac));
    o.a = Combine(sm.alphaFunction, local.a, other.a, local.a,
                  TexFactor(sm.alphaFactor, local.a, local.a, other.a, detail, lodFrac));
    // Inversion follows the clamp in Combine, so the result stays within 0..255.
    if (sm.rgbInvert) {
        o.r = 255 - o.r;
        o.g = 255 - o.g;
        o.b = 255 - o.b;
    }
    if (sm.alphaInvert)
        o.a = 255 - o.a;
    return o;
}

// ---- colour and alpha combine units ------------------------------------------
inline int ColorFactor(int factor, int cLocal, int aLocal, int aOther, int tRgb, int tAlpha)
{
    // The local and texture colours are those of the channel at hand; the alphas are shared by all
    // three channels.
    switch (factor) {
    case GR_COMBINE_FACTOR_ZERO:                    return 0;
    case GR_COMBINE_FACTOR_LOCAL:                   return cLocal;
    case GR_COMBINE_FACTOR_OTHER_ALPHA:             return aOther;
    case GR_COMBINE_FACTOR_LOCAL_ALPHA:             return aLocal;
    case GR_COMBINE_FACTOR_TEXTURE_ALPHA:           return tAlpha;
    case GR_COMBINE_FACTOR_TEXTURE_RGB:             return tRgb;
    case GR_COMBINE_FACTOR_ONE:                     return 255;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL:         return 255 - cLocal;
    case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA:   return 255 - aOther;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA:   return 255 - aLocal;
    case GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA: return 255 - tAlpha;
    // In this unit the code selects one minus the texture colour, the counterpart of TEXTURE_RGB
    // above.
    case GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION:  return 255 - tRgb;
    default:                                        return 0;
    }
}

// The alpha unit has a single channel, so LOCAL and LOCAL_ALPHA give the same value. There is no
// case for the texture colour, which therefore counts as zero.
inline int AlphaFactor(int factor, int aLocal, int aOther, int tAlpha)
{
    switch (factor) {
    case GR_COMBINE_FACTOR_ZERO:                    return 0;
    case GR_COMBINE_FACTOR_LOCAL:                   return aLocal;
    case GR_COMBINE_FACTOR_OTHER_ALPHA:             return aOther;
    case GR_COMBINE_FACTOR_LOCAL_ALPHA:             return aLocal;
    case GR_COMBINE_FACTOR_TEXTURE_ALPHA:           return tAlpha;
    case GR_COMBINE_FACTOR_ONE:                     return 255;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL:         return 255 - aLocal;
    case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA:   return 255 - aOther;
    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA:   return 255 - aLocal;
    case GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA: return 255 - tAlpha;
    default:                                        return 0;
    }
}

// Inputs of the colour path for one pixel.
struct zTFragment {
    zTRgba iter;            // iterated colour and alpha, 0..255
    zTRgba tex;             // texture unit output
    int    depthAlpha;      // depth >> 8, the alpha combine's DEPTH local
};

// A selector other than iterated or texture gives the constant colour. The chroma test in
// GenericRows uses this choice as well, so it compares the key with the same colour the combine
// takes.
inline zTRgba ColorSelectOther(const zTGlidePipe& p, const zTFragment& f, int which)
{
    switch (which) {
    case GR_COMBINE_OTHER_ITERATED: return f.iter;
    case GR_COMBINE_OTHER_TEXTURE:  return f.tex;
    default:                        return FromArgb(p.constantColor);
    }
}

inline int AlphaLocal(const zTGlidePipe& p, const zTFragment& f)
{
    switch (p.acLocal) {
    case GR_COMBINE_LOCAL_ITERATED: return f.iter.a;
    case GR_COMBINE_LOCAL_DEPTH:    return f.depthAlpha;
    default:                        return (int)(p.constantColor >> 24);
    }
}

// Colour and alpha combine: the colour before fog, and the alpha.
inline zTRgba CombineColor(const zTGlidePipe& p, const zTFragment& f)
{
    const zTRgba cOther = ColorSelectOther(p, f, p.ccOther);
    zTRgba cLocal;
    // In this mode the top bit of the texture alpha picks the local colour for each pixel, and
    // ccLocal is not looked at.
    if (p.alphaControlsItrgb)
        cLocal = (f.tex.a & 0x80) ? FromArgb(p.constantColor) : f.iter;
    else
        cLocal = p.ccLocal == GR_COMBINE_LOCAL_CONSTANT ? FromArgb(p.constantColor) : f.iter;
    // Both alphas are worked out before the colour, because the colour factors and the functions
    // that add alpha use them.
    const int aLocal = AlphaLocal(p, f);
    const int aOther = ColorSelectOther(p, f, p.acOther).a;

    zTRgba o;
    o.r = Combine(p.ccFunction, cLocal.r, cOther.r, aLocal, ColorFactor(p.ccFactor, cLocal.r, aLocal, aOther, f.tex.r, f.tex.a));
    o.g = Combine(p.ccFunction, cLocal.g, cOther.g, aLocal, ColorFactor(p.ccFactor, cLocal.g, aLocal, aOther, f.tex.g, f.tex.a));
    o.b = Combine(p.ccFunction, cLocal.b, cOther.b, aLocal, ColorFactor(p.ccFactor, cLocal.b, aLocal, aOther, f.tex.b, f.tex.a));
    if (p.ccInvert) {
        o.r = 255 - o.r;
        o.g = 255 - o.g;
        o.b = 255 - o.b;
    }
    // The alpha unit gets aLocal twice, as its local value and as its local alpha.
    o.a = Combine(p.acFunction, aLocal, aOther, aLocal, AlphaFactor(p.acFactor, aLocal, aOther, f.tex.a));
    if (p.acInvert)
        o.a = 255 - o.a;
    return o;
}

// Alpha passes through unchanged. The flags are tested in order, so MULT2 wins where both are set.
inline zTRgba ApplyFog(const zTGlidePipe& p, const zTRgba& c, int fog)
{
    const int f9 = F9(fog);
    zTRgba o = c;
    if (p.fogMode & GR_FOG_MULT2) {
        // The incoming colour is dropped and just the fog's share remains.
        o.r = ((int)((p.fogColor >> 16) & 255) * f9) >> 8;
        o.g = ((int)((p.fogColor >> 8) & 255) * f9) >> 8;
        o.b = ((int)(p.fogColor & 255) * f9) >> 8;
    } else if (p.fogMode & GR_FOG_ADD2) {
        // The colour is faded by the fog amount but no fog colour is added.
        o.r = c.r + ((-c.r * f9) >> 8);
        o.g = c.g + ((-c.g * f9) >> 8);
        o.b = c.b + ((-c.b * f9) >> 8);
    } else {
        // Moves the colour towards the fog colour. From 200 towards 100 with fog 128: -100 * 129
        // >> 8 is -51, rounded down, so the result is 149. With fog 255 the fog colour is reached
        // exactly.
        o.r = c.r + ((((int)((p.fogColor >> 16) & 255) - c.r) * f9) >> 8);
        o.g = c.g + ((((int)((p.fogColor >> 8) & 255) - c.g) * f9) >> 8);
        o.b = c.b + ((((int)(p.fogColor & 255) - c.b) * f9) >> 8);
    }
    return o;
}

// d is the stored value of the channel being blended. For the alpha channel Finish passes the
// stored alpha for both d and da.
inline int SrcFactor(int factor, int sa, int d, int da)
{
    switch (factor) {
    case GR_BLEND_ZERO:                return 0;
    case GR_BLEND_SRC_ALPHA:           return sa;
    case GR_BLEND_DST_COLOR:           return d;
    case GR_BLEND_DST_ALPHA:           return da;
    case GR_BLEND_ONE:                 return 255;
    case GR_BLEND_ONE_MINUS_SRC_ALPHA: return 255 - sa;
    case GR_BLEND_ONE_MINUS_DST_COLOR: return 255 - d;
    case GR_BLEND_ONE_MINUS_DST_ALPHA: return 255 - da;
    // The smaller of the source alpha and the room left in the stored alpha.
    case GR_BLEND_ALPHA_SATURATE:      return sa < 255 - da ? sa : 255 - da;
    default:                           return 0;
    }
}

// s is the source channel after fog and prefog the same channel before it, so a state can bring in
// the unfogged colour.
inline int DstFactor(int factor, int s, int sa, int da, int prefog)
{
    switch (factor) {
    case GR_BLEND_ZERO:                return 0;
    case GR_BLEND_SRC_ALPHA:           return sa;
    case GR_BLEND_SRC_COLOR:           return s;
    case GR_BLEND_DST_ALPHA:           return da;
    case GR_BLEND_ONE:                 return 255;
    case GR_BLEND_ONE_MINUS_SRC_ALPHA: return 255 - sa;
    case GR_BLEND_ONE_MINUS_SRC_COLOR: return 255 - s;
    case GR_BLEND_ONE_MINUS_DST_ALPHA: return 255 - da;
    case GR_BLEND_PREFOG_COLOR:        return prefog;
    default:                           return 0;
    }
}

inline int BlendChannel(int sf, int df, int s, int d)
{
    // The products are shifted one by one before they are added, so FastRows must round the same
    // way to match. 200 and 100 with both factors 255 add up to 300 and are clamped to 255.
    return Clamp255(((s * F9(sf)) >> 8) + ((d * F9(df)) >> 8));
}

// The back end of the pipeline for a fragment that passed the tests: fog,
// blending, dithering and the writes.
inline void Finish(const zTGlidePipe& p, int x, int y, FxU16* colorRow, FxU16* auxRow, zTRgba c, float q,
                   int depth, int itAlpha, zTGlideCounters& counters)
{
    // Kept for the PREFOG_COLOR blend factor, which needs the colour from before the next step.
    const zTRgba prefog = c;
    // The low byte holds the kind of fog; ApplyFog reads the flags above it.
    switch (p.fogMode & 0xFF) {
    case GR_FOG_WITH_TABLE:          c = ApplyFog(p, c, FogFromQ(p.fogTable, q)); break;
    case GR_FOG_WITH_ITERATED_ALPHA: c = ApplyFog(p, c, itAlpha); break;
    case GR_FOG_WITH_ITERATED_Z:     c = ApplyFog(p, c, depth >> 8); break;
    default: break;
    }
    int outA = c.a;
    if (!p.blendOff) {
        int dr, dg, db;
        Unpack565(colorRow[x], dr, dg, db);
        // The auxiliary buffer holds either depth or alpha. Without an alpha buffer the stored
        // alpha counts as opaque.
        const int da = p.alphaBuffer ? (auxRow[x] & 255) : 255;
        const int sa = c.a;
        const int r = BlendChannel(SrcFactor(p.blendRgbSrc, sa, dr, da), DstFactor(p.blendRgbDst, c.r, sa, da, prefog.r), c.r, dr);
        const int g = BlendChannel(SrcFactor(p.blendRgbSrc, sa, dg, da), DstFactor(p.blendRgbDst, c.g, sa, da, prefog.g), c.g, dg);
        const int b = BlendChannel(SrcFactor(p.blendRgbSrc, sa, db, da), DstFactor(p.blendRgbDst, c.b, sa, da, prefog.b), c.b, db);
        // The alpha channel has factors of its own but goes through the same arithmetic.
        outA = BlendChannel(SrcFactor(p.blendAlphaSrc, sa, da, da), DstFactor(p.blendAlphaDst, sa, sa, da, prefog.a), sa, da);
        c.r = r;
        c.g = g;
        c.b = b;
    }
    if (p.writeRgb)
        colorRow[x] = Pack565(p.ditherMode, x, y, Clamp255(c.r), Clamp255(c.g), Clamp255(c.b));
    if (auxRow) {
        // Depth comes first: when depth writes are on, alpha is not stored.
        if (p.writeDepth)
            auxRow[x] = (FxU16)depth;
        else if (p.alphaBuffer && p.writeAlpha)
            auxRow[x] = (FxU16)Clamp255(outA);
    }
    // Counts pixels that passed the tests, whether or not the write masks let anything through.
    ++counters.pixelsOut;
}

inline bool DepthPasses(const zTGlidePipe& p, int depth, FxU16 stored)
{
    // In the compare-to-bias modes the bias itself is compared with the stored value, while the
    // pixel's own depth is what gets written.
    const int compared = (p.depthMode == GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS ||
                          p.depthMode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS) ? (p.depthBias & 0xFFFF) : depth;
    return Compare(p.depthFunction, compared, stored);
}

// The bias is added in the two plain modes and the sum held to 16 bits. The compare-to-bias modes
// return the depth without it, since DepthPasses uses the bias there.
inline int DepthValue(const zTGlidePipe& p, float z, float q)
{
    int d;
    switch (p.depthMode) {
    case GR_DEPTHBUFFER_ZBUFFER:                 return std::clamp(ZDepth(z) + p.depthBias, 0, 65535);
    case GR_DEPTHBUFFER_WBUFFER:                 return std::clamp(WDepth(q) + p.depthBias, 0, 65535);
    case GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS: d = ZDepth(z); return d;
    case GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS: d = WDepth(q); return d;
    default:                                     return ZDepth(z);   // for the DEPTH alpha and fog
    }
}

// ---- the pixel loops ----------------------------------------------------------------
// The span of each row from the three edges, walked exactly: a bound is a
// floor quotient that moves by a fixed quotient and remainder from one row
// to the next, so only the first row of a run divides.
class zCSpanWalker {
public:
    // Keeps a reference, so the triangle must outlive the walker.
    explicit zCSpanWalker(const zTGlideTri& t) : tri(t) {}

    // [xmin, xmax] of row y; false when empty.
    ZGLIDE_INLINE bool Row(int y, int& xmin, int& xmax)
    {
        // Consecutive rows take the cheap step; the first row, or one after a gap, is set up anew.
        // Skipping a row is therefore allowed but costs the divisions.
        if (y == current + 1)
            Step();
        else
            Seek(y);
        current = y;
        // edge 0 bounds on the left, edge 1 on the right, edge 2 either or
        // none (horizontal); without branches on its kind: it changes with
        // every triangle, and small triangles have few rows to learn it in
        const zTEdge& o = edge[2];
        // The quotients are floors: a left bound is the last pixel outside, so the span starts one
        // further, while a right bound is the last pixel inside.
        int64_t lo = std::max<int64_t>(tri.minX, edge[0].q + 1), hi = std::min<int64_t>(tri.maxX, edge[1].q);
        lo = o.kind > 0 && o.q + 1 > lo ? o.q + 1 : lo;
        hi = o.kind < 0 && o.q < hi ? o.q : hi;
        // A horizontal edge does not depend on x, so it accepts or refuses the whole row at once.
        const bool outside = (o.kind == 0 && o.row <= 0) || !sides;
        xmin = (int)lo;
        xmax = (int)hi;
        return !outside && lo <= hi;
    }

private:
    struct zTEdge {
        // The sign of the edge's x coefficient decides the kind.
        int     kind;               // 1 left bound, -1 right bound, 0 horizontal
        // r and dr lie in 0 to div - 1, and Step relies on that.
        int64_t q, r, dq, dr, div;  // the bound floor(n / div) as quotient and remainder
        int64_t row, step;          // horizontal edges: the edge value of the row
    };

    void Seek(int y)
    {
        // a triangle has an edge going up (a left bound) and one going down
        // (a right bound) on screen; they come first
        int order[3], left = -1, right = -1;
        // Takes the first edge with a positive x coefficient as the left bound and the first with
        // a negative one as the right.
        for (int e = 0; e < 3; ++e) {
            if (tri.ea[e] > 0 && left < 0)
                left = e;
            else if (tri.ea[e] < 0 && right < 0)
                right = e;
        }
        sides = left >= 0 && right >= 0;
        if (!sides)
            left = 0, right = 1;
        order[0] = left;
        order[1] = right;
        // The indices 0, 1 and 2 add up to 3, so this is the edge left over.
        order[2] = 3 - left - right;
        for (int k = 0; k < 3; ++k) {
            zTEdge& d = edge[k];
            const int e = order[k];
            const int64_t a = tri.ea[e], b = tri.eb[e];
            // The edge function without its x term. For a row the span then depends on a and this
            // value alone.
            const int64_t row = b * y + tri.ec[e];
            d.row = row;
            d.step = b;
            // inside where a x + row > 0: x > -row / a for a > 0, x <= (row - 1) / -a for a < 0
            if (a > 0) {
                d.kind = 1;
                d.div = a;
                // The bound is the floor of -row / a. As row grows by b with each line, the
                // numerator changes by -b.
                Start(d, -row, -b);
            } else if (a < 0) {
                d.kind = -1;
                d.div = -a;
                // With a = -32 and row = 100 the bound is 99 / 32 = 3. There the edge value is 4,
                // still inside, while at x = 4 it would be -28.
                Start(d, row - 1, b);
            } else {
                d.kind = 0;
                d.div = 1;
                d.q = d.r = d.dq = d.dr = 0;
            }
        }
    }

    // Sets up floor(n / div) for the first row and the floor of the change per row. Both
    // remainders come out between 0 and div - 1, also for negative numerators.
    static void Start(zTEdge& d, int64_t n, int64_t dn)
    {
        // Integers below 2^52 in size convert to double exactly, so one vector division can serve
        // both quotients. Larger values take the integer path.
        constexpr int64_t kExact = int64_t{1} << 52;
        if (n > -kExact && n < kExact && dn > -kExact && dn < kExact && d.div < kExact) {
            const __m128d y = _mm_div_pd(_mm_setr_pd((double)n, (double)dn), _mm_set1_pd((double)d.div));
            d.q = FloorOf(y);
            d.dq = FloorOf(_mm_unpackhi_pd(y, y));
        } else {
            d.q = FloorDiv(n, d.div);
            d.dq = FloorDiv(dn, d.div);
        }
        // The remainders are computed in integers from the floored quotients, so no rounding is
        // carried from row to row.
        d.r = n - d.q * d.div;
        d.dr = dn - d.dq * d.div;
    }

    static int64_t FloorOf(__m128d y)       // the low lane, an integral value's range
    {
        const int64_t t = _mm_cvttsd_si64(y);
        // The conversion cuts towards zero; where that ended above the value, one is taken off.
        return t - (_mm_cvtsd_f64(y) < (double)t ? 1 : 0);
    }

    ZGLIDE_INLINE void Step()
    {
        for (int e = 0; e < 3; ++e) {
            zTEdge& d = edge[e];
            // Example with div 3: n = 7 is q 2, r 1, and a change of -4 is dq -2, dr 2. The sums
            // are q 0 and r 3; the carry makes them q 1 and r 0, which is (7 - 4) / 3.
            d.q += d.dq;
            d.r += d.dr;
            // the remainder stays below twice the divisor: one carry at most,
            // taken without a branch (it comes and goes from row to row)
            const int64_t carry = (d.div - 1 - d.r) >> 63;     // -1 when r >= div
            d.r -= d.div & carry;
            d.q -= carry;
            d.row += d.step;
        }
    }

    const zTGlideTri& tri;
    zTEdge  edge[3];
    bool    sides = false;          // both bounds found (always, for a triangle with an area)
    // Far above the screen, so that the first call of Row takes Seek.
    int     current = -1 << 30;
};

// Every state combination: each stage as its unit defines it.
void GenericRows(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters)
{
    const zTGlidePipe& p = *tri.pipe;
    // Without an auxiliary buffer there is nothing to compare with, so depth buffering counts as
    // off.
    const bool depthOn = p.depthMode != GR_DEPTHBUFFER_DISABLE && p.aux;
    // Fog by iterated Z and the DEPTH alpha use the depth even when nothing is compared.
    const bool needDepth = depthOn || (p.fogMode & 0xFF) == GR_FOG_WITH_ITERATED_Z || p.acLocal == GR_COMBINE_LOCAL_DEPTH;
    // When the snapshot allows it, depth is tested before the costly texture work.
    const bool early = p.earlyDepth && depthOn;

    zCSpanWalker walker(tri);
    // rowFirst and rowLast are both included. Because they just narrow the triangle's own range,
    // it can be drawn in bands of rows.
    const int yEnd = std::min(tri.maxY, rowLast);
    for (int y = std::max(tri.minY, rowFirst); y <= yEnd; ++y) {
        int xmin, xmax;
        if (!walker.Row(y, xmin, xmax))
            continue;
        // The planes hold their value at the centre of pixel (ox, oy), so distances are counted
        // from there.
        const float fdy = (float)(y - tri.oy);
        float rowRgba[4];
        for (int i = 0; i < 4; ++i)
            rowRgba[i] = tri.rgba[i].base + tri.rgba[i].gy * fdy;
        const float rowZ = tri.z.base + tri.z.gy * fdy;
        const float rowQ = tri.q.base + tri.q.gy * fdy;
        float rowTex[2][3];
        for (int u = 0; u < p.tmuCount; ++u)
            for (int i = 0; i < 3; ++i)
                rowTex[u][i] = tri.tex[u][i].base + tri.tex[u][i].gy * fdy;
        FxU16* colorRow = p.color + (size_t)y * p.stride;
        FxU16* auxRow = p.aux ? p.aux + (size_t)y * p.stride : nullptr;

        for (int x = xmin; x <= xmax; ++x) {
            const float fdx = (float)(x - tri.ox);
            ++counters.pixelsIn;
            // Evaluated from the row's start for the pixel itself and not added up along the span,
            // so the value does not depend on where the span begins. The block loops do the same
            // arithmetic.
            const float q = rowQ + tri.q.gx * fdx;
            const int depth = needDepth ? DepthValue(p, rowZ + tri.z.gx * fdx, q) : 0;
            if (early && !DepthPasses(p, depth, auxRow[x])) {
                ++counters.zFuncFail;
                continue;
            }
            zTFragment f;
            f.iter.r = Clamp255f(rowRgba[0] + tri.rgba[0].gx * fdx);
            f.iter.g = Clamp255f(rowRgba[1] + tri.rgba[1].gx * fdx);
            f.iter.b = Clamp255f(rowRgba[2] + tri.rgba[2].gx * fdx);
            f.iter.a = Clamp255f(rowRgba[3] + tri.rgba[3].gx * fdx);
            f.depthAlpha = depth >> 8;
            f.tex = zTRgba{0, 0, 0, 0};
            if (p.texUsed) {
                zTRgba other{0, 0, 0, 0};
                // Runs from the last unit to unit 0: what one unit delivers is the other input of
                // the next, and the result of unit 0 is the texture colour.
                for (int u = p.tmuCount - 1; u >= 0; --u) {
                    int lodFrac, detail;
                    const float S = rowTex[u][0] + tri.tex[u][0].gx * fdx;
                    const float T = rowTex[u][1] + tri.tex[u][1].gx * fdx;
                    const float Q = rowTex[u][2] + tri.tex[u][2].gx * fdx;
                    const zTRgba texel = FromArgb(SampleUnit(p.tmu[u], tri.tex[u], S, T, Q, x, y, lodFrac, detail));
                    other = TexCombine(p.tmu[u], texel, other, detail, lodFrac);
                }
                f.tex = other;
            }
            // The key is compared with the other input of the colour combine, before combining;
            // alpha plays no part.
            if (p.chroma) {
                const zTRgba k = ColorSelectOther(p, f, p.ccOther);
                if ((FxU32)((k.r << 16) | (k.g << 8) | k.b) == p.chromaKey) {
                    ++counters.chromaFail;
                    continue;
                }
            }
            const zTRgba c = CombineColor(p, f);
            // Reached when the early test was not made. The order chroma, depth, alpha decides
            // which counter a pixel that fails several tests goes into.
            if (depthOn && !early && !DepthPasses(p, depth, auxRow[x])) {
                ++counters.zFuncFail;
                continue;
            }
            if (!Compare(p.alphaTestFunction, c.a, p.alphaTestRef)) {
                ++counters.aFuncFail;
                continue;
            }
            Finish(p, x, y, colorRow, auxRow, c, q, depth, f.iter.a, counters);
        }
    }
}

// The common combinations, with the state they fix folded in: one texture
// unit passing its texel, or none; the colour as below; plain W, Z or no
// depth buffering. Everything else is decided per triangle.
enum {
    // The untextured kinds have to stay before kFastModulate: FastRows and PickFast tell textured
    // ones by COLOR >= kFastModulate.
    kFastIter,          // iterated colour
    kFastConstant,      // constant colour
    kFastModulate,      // texture times iterated colour
    kFastDecal,         // texture
    kFastAdd,           // texture plus iterated colour
};
enum { kFastNoDepth, kFastW, kFastZ };


// The last entry of this list and of the next means a state SimdFits refuses.
enum { kSimdBlendOff, kSimdBlendAlpha, kSimdBlendAdd, kSimdBlendMultiply, kSimdBlendOther };
enum { kSimdAlphaNone, kSimdAlphaIterTimesConst, kSimdAlphaTexTimesIter, kSimdAlphaIter, kSimdAlphaConst, kSimdAlphaOther };

// Names the blend when it is one of the three recognised pairs of colour factors or off. A blend
// with an alpha buffer counts as other, since it needs the stored alpha and may have to write it.
int SimdBlend(const zTGlidePipe& p)
{
    if (p.blendOff)
        return kSimdBlendOff;
    if (p.alphaBuffer)
        return kSimdBlendOther;
    if (p.blendRgbSrc == GR_BLEND_SRC_ALPHA && p.blendRgbDst == GR_BLEND_ONE_MINUS_SRC_ALPHA)
        return kSimdBlendAlpha;
    if (p.blendRgbSrc == GR_BLEND_SRC_ALPHA && p.blendRgbDst == GR_BLEND_ONE)
        return kSimdBlendAdd;
    if (p.blendRgbSrc == GR_BLEND_DST_COLOR && p.blendRgbDst == GR_BLEND_ZERO)
        return kSimdBlendMultiply;
    return kSimdBlendOther;
}

// Names the alpha combine when its result matters. Without an alpha test, and with blending off or
// multiplying, nothing uses the alpha, so the combine's settings are not even looked at.
int SimdAlpha(const zTGlidePipe& p)
{
    const int blend = SimdBlend(p);
    if (p.alphaTestFunction == GR_CMP_ALWAYS && blend != kSimdBlendAlpha && blend != kSimdBlendAdd)
        return kSimdAlphaNone;
    if (p.acInvert)
        return kSimdAlphaOther;
    // Iterated alpha scaled by the constant alpha: other is the iterated value and the factor is
    // the local constant.
    if (p.acFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && p.acFactor == GR_COMBINE_FACTOR_LOCAL &&
        p.acLocal == GR_COMBINE_LOCAL_CONSTANT && p.acOther == GR_COMBINE_OTHER_ITERATED)
        return kSimdAlphaIterTimesConst;
    if (p.acFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && p.acFactor == GR_COMBINE_FACTOR_LOCAL &&
        p.acLocal == GR_COMBINE_LOCAL_ITERATED && p.acOther == GR_COMBINE_OTHER_TEXTURE)
        return kSimdAlphaTexTimesIter;
    if (p.acFunction == GR_COMBINE_FUNCTION_LOCAL && p.acLocal == GR_COMBINE_LOCAL_ITERATED)
        return kSimdAlphaIter;
    if (p.acFunction == GR_COMBINE_FUNCTION_LOCAL && p.acLocal == GR_COMBINE_LOCAL_CONSTANT)
        return kSimdAlphaConst;
    return kSimdAlphaOther;
}

// Whether SimdRows draws this state (the colour combine is decided by the caller).
bool SimdFits(const zTGlidePipe& p, bool textured)
{
    // A stride divisible by four keeps blocks of four within their row. Flagged fog, alpha-buffer
    // writes and masked colour go to the other loops, and so does a chroma key without a texture
    // to compare it with.
    const int fog = p.fogMode & 0xFF;
    return p.stride % 4 == 0 && p.writeRgb && !(p.alphaBuffer && p.writeAlpha) && (!p.chroma || textured) &&
           (fog == GR_FOG_DISABLE || (fog == GR_FOG_WITH_TABLE && (p.fogMode & ~0xFF) == 0)) &&
           SimdBlend(p) != kSimdBlendOther && SimdAlpha(p) != kSimdAlphaOther;
}

#include "zGlideSpan4.inl"

// the same loops again, every function built for AVX2 (and the population count)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif
namespace avx2 {
// Defined for the second inclusion alone. The surrounding namespace keeps the equally named
// functions of the two inclusions apart, so PickFast can name either.
#define ZGLIDE_AVX2 1
#include "zGlideSpan4.inl"
#undef ZGLIDE_AVX2
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// FULL false: the opaque case (no chroma key, alpha test, blending, fog or
// alpha-buffer writes, colour writes on), with none of their tests.
template <int COLOR, int DEPTH, bool FULL>
void FastRows(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters)
{
    // COLOR, DEPTH and FULL are compile-time constants, so tests on them vanish from the pixel
    // loop. The remaining state is read once per triangle into locals.
    constexpr bool kTex = COLOR >= kFastModulate;
    const zTGlidePipe& p = *tri.pipe;
    const zTGlideSampler& sm = p.tmu[0];
    const bool chroma = FULL && p.chroma;           // on the texture colour (the combine's other input)
    const FxU32 chromaKey = p.chromaKey;
    const bool alphaTest = FULL && p.alphaTestFunction != GR_CMP_ALWAYS;
    // The combined alpha is needed by the alpha test, by blending and by alpha-buffer writes;
    // otherwise it is left at 0.
    const bool needAlpha = FULL && (alphaTest || !p.blendOff || (p.alphaBuffer && p.writeAlpha));
    const int fogKind = FULL ? (p.fogMode & 0xFF) : GR_FOG_DISABLE;
    const bool fog = fogKind == GR_FOG_WITH_TABLE || fogKind == GR_FOG_WITH_ITERATED_ALPHA ||
                     fogKind == GR_FOG_WITH_ITERATED_Z;
    // With a chroma key or an alpha test the depth comparison waits until after the texel. A pixel
    // that fails both key and depth is then counted as a chroma failure.
    const bool early = DEPTH != kFastNoDepth && !chroma && !alphaTest;
    const int depthFunction = p.depthFunction;
    const int depthBias = p.depthBias;
    const bool writeDepth = p.writeDepth;
    const bool writeRgb = !FULL || p.writeRgb;
    const bool writeAux = FULL && p.alphaBuffer && p.writeAlpha;
    const bool blendOff = !FULL || p.blendOff;
    // the renderer's blends and alpha combines, and every other one in general form
    enum { kBlendGeneral, kBlendAlpha, kBlendAdd, kBlendMultiply };
    int blend = kBlendGeneral;
    // The short forms below assume opaque stored alpha and write none, so a state with an alpha
    // buffer stays with the general blend.
    if (!p.alphaBuffer) {
        if (p.blendRgbSrc == GR_BLEND_SRC_ALPHA && p.blendRgbDst == GR_BLEND_ONE_MINUS_SRC_ALPHA)
            blend = kBlendAlpha;
        else if (p.blendRgbSrc == GR_BLEND_SRC_ALPHA && p.blendRgbDst == GR_BLEND_ONE)
            blend = kBlendAdd;
        else if (p.blendRgbSrc == GR_BLEND_DST_COLOR && p.blendRgbDst == GR_BLEND_ZERO)
            blend = kBlendMultiply;
    }
    enum { kAlphaGeneral, kAlphaIterTimesConst, kAlphaTexTimesIter, kAlphaIter, kAlphaConst };
    int alphaKind = kAlphaGeneral;
    // These four cases skip the general Combine call; an inverted result is left to the general
    // case.
    if (!p.acInvert) {
        if (p.acFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && p.acFactor == GR_COMBINE_FACTOR_LOCAL &&
            p.acLocal == GR_COMBINE_LOCAL_CONSTANT && p.acOther == GR_COMBINE_OTHER_ITERATED)
            alphaKind = kAlphaIterTimesConst;
        else if (p.acFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && p.acFactor == GR_COMBINE_FACTOR_LOCAL &&
                 p.acLocal == GR_COMBINE_LOCAL_ITERATED && p.acOther == GR_COMBINE_OTHER_TEXTURE)
            alphaKind = kAlphaTexTimesIter;
        else if (p.acFunction == GR_COMBINE_FUNCTION_LOCAL && p.acLocal == GR_COMBINE_LOCAL_ITERATED)
            alphaKind = kAlphaIter;
        else if (p.acFunction == GR_COMBINE_FUNCTION_LOCAL && p.acLocal == GR_COMBINE_LOCAL_CONSTANT)
            alphaKind = kAlphaConst;
    }
    const int fogR = (int)((p.fogColor >> 16) & 255), fogG = (int)((p.fogColor >> 8) & 255);
    const int fogB = (int)(p.fogColor & 255);
    const FxU8* fogTable = p.fogTable;
    const int constR = (int)((p.constantColor >> 16) & 255), constG = (int)((p.constantColor >> 8) & 255);
    const int constB = (int)(p.constantColor & 255), constA = (int)(p.constantColor >> 24);
    const int constA9 = F9(constA);

    const bool texOn = kTex && sm.enabled;
    const zTGlidePlane* tp = tri.tex[0];
    const zTTexFront front = TexFront(sm, tp);
    // A unit without its own w was given the triangle's q plane in set-up, so q need not be
    // computed twice.
    const bool sameQ = kTex && !sm.ownW;
    // Fog and alpha use the iterated values even where the colour itself does not.
    const bool needIter = COLOR == kFastIter || COLOR == kFastModulate || COLOR == kFastAdd || needAlpha || fog;

    const int ditherKind = DitherKind(p.ditherMode);
    // Counted in locals and added to the shared counters once, after the last row.
    FxU32 in = 0, chromaFail = 0, zFail = 0, aFail = 0, out = 0;
    zTBlock blk;

    zCSpanWalker walker(tri);
    const int yEnd = std::min(tri.maxY, rowLast);
    for (int y = std::max(tri.minY, rowFirst); y <= yEnd; ++y) {
        int xmin, xmax;
        if (!walker.Row(y, xmin, xmax))
            continue;
        const float fdy = (float)(y - tri.oy);
        __m128 rowC[4], gxC[4];
        for (int i = 0; i < 4; ++i) {
            rowC[i] = _mm_set1_ps(tri.rgba[i].base + tri.rgba[i].gy * fdy);
            gxC[i] = _mm_set1_ps(tri.rgba[i].gx);
        }
        const __m128 rowZ = _mm_set1_ps(tri.z.base + tri.z.gy * fdy), gxZ = _mm_set1_ps(tri.z.gx);
        const __m128 rowQ = _mm_set1_ps(tri.q.base + tri.q.gy * fdy), gxQ = _mm_set1_ps(tri.q.gx);
        const __m128 rowS = _mm_set1_ps(tp[0].base + tp[0].gy * fdy), gxS = _mm_set1_ps(tp[0].gx);
        const __m128 rowT = _mm_set1_ps(tp[1].base + tp[1].gy * fdy), gxT = _mm_set1_ps(tp[1].gx);
        const __m128 rowTQ = _mm_set1_ps(tp[2].base + tp[2].gy * fdy), gxTQ = _mm_set1_ps(tp[2].gx);
        // Blocks start at multiples of four, so the first four entries belong to lanes 0 to 3.
        const __m128i lodDither = sm.mipMode == GR_MIPMAP_NEAREST_DITHER
                                      ? _mm_load_si128((const __m128i*)kDitherRows.lod[y & 3]) : _mm_setzero_si128();
        // dither tables of this row's cells by x & 3
        const zTDitherRow& ditherRow = kDitherRows.row[ditherKind][y & 3];
        const FxU16* const* dr = ditherRow.r;
        const FxU16* const* dg = ditherRow.g;
        const FxU16* const* db = ditherRow.b;
        FxU16* colorRow = p.color + (size_t)y * p.stride;
        FxU16* auxRow = p.aux ? p.aux + (size_t)y * p.stride : nullptr;

        // Starting at a multiple of four makes lane i the pixel with x & 3 equal to i, which lets
        // the dither tables be indexed by lane. For a span from 5 to 9 the blocks are 4, using
        // lanes 1 to 3, and 8, using lanes 0 and 1.
        for (int x0 = xmin & ~3; x0 <= xmax; x0 += 4) {
            const int first = std::max(0, xmin - x0), last = std::min(3, xmax - x0);
            // The distance of each lane from the origin pixel, as in GenericRows, so that both
            // loops evaluate the planes alike.
            const __m128 fdx = _mm_add_ps(_mm_set1_ps((float)(x0 - tri.ox)), _mm_setr_ps(0.f, 1.f, 2.f, 3.f));
            const __m128 q = _mm_add_ps(rowQ, _mm_mul_ps(gxQ, fdx));
            if (fogKind == GR_FOG_WITH_TABLE) {
                _mm_store_si128((__m128i*)blk.fogIndex, FogIndexV(q));
            }
            if (DEPTH == kFastW)
                _mm_store_si128((__m128i*)blk.depth,
                                ClampI(_mm_add_epi32(WDepthV(q), _mm_set1_epi32(depthBias)), 0, 65535));
            else if (DEPTH == kFastZ || fogKind == GR_FOG_WITH_ITERATED_Z) {
                // Also computed when just the fog needs it. The bias is then left out, as
                // DepthValue does without depth buffering.
                const __m128 z = _mm_add_ps(rowZ, _mm_mul_ps(gxZ, fdx));
                const __m128i zi = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(65535.f)));
                _mm_store_si128((__m128i*)blk.depth,
                                DEPTH == kFastZ ? ClampI(_mm_add_epi32(zi, _mm_set1_epi32(depthBias)), 0, 65535) : zi);
            }
            // Skipped for constant and decal colour as long as neither alpha nor fog asks for it.
            if (needIter) {
                _mm_store_si128((__m128i*)blk.r, Clamp255V(_mm_add_ps(rowC[0], _mm_mul_ps(gxC[0], fdx))));
                _mm_store_si128((__m128i*)blk.g, Clamp255V(_mm_add_ps(rowC[1], _mm_mul_ps(gxC[1], fdx))));
                _mm_store_si128((__m128i*)blk.b, Clamp255V(_mm_add_ps(rowC[2], _mm_mul_ps(gxC[2], fdx))));
                _mm_store_si128((__m128i*)blk.a, Clamp255V(_mm_add_ps(rowC[3], _mm_mul_ps(gxC[3], fdx))));
            }
            if (texOn)
                TexFrontHalf(front, _mm_add_ps(rowS, _mm_mul_ps(gxS, fdx)), _mm_add_ps(rowT, _mm_mul_ps(gxT, fdx)),
                             sameQ ? q : _mm_add_ps(rowTQ, _mm_mul_ps(gxTQ, fdx)), lodDither, blk);

            // The lanes outside the span were computed with the block but are neither counted nor
            // written.
            for (int i = first; i <= last; ++i) {
                const int x = x0 + i;
                ++in;
                const int depth = (DEPTH != kFastNoDepth || fogKind == GR_FOG_WITH_ITERATED_Z) ? blk.depth[i] : 0;
                if (early && !Compare(depthFunction, depth, auxRow[x])) {
                    ++zFail;
                    continue;
                }

                const FxU32 texel = texOn ? TexelOf(sm, blk, i) : 0;
                const int tr = (int)((texel >> 16) & 255), tg = (int)((texel >> 8) & 255), tb = (int)(texel & 255);
                const int ta = (int)(texel >> 24);
                // The top byte is masked off, since the key is a colour without alpha.
                if (kTex && chroma && (texel & 0xFFFFFF) == chromaKey) {
                    ++chromaFail;
                    continue;
                }
                if (DEPTH != kFastNoDepth && !early && !Compare(depthFunction, depth, auxRow[x])) {
                    ++zFail;
                    continue;
                }

                const int ir = blk.r[i], ig = blk.g[i], ib = blk.b[i], ia = blk.a[i];
                zTRgba c;
                if (COLOR == kFastIter) {
                    c.r = ir;
                    c.g = ig;
                    c.b = ib;
                } else if (COLOR == kFastConstant) {
                    c.r = constR;
                    c.g = constG;
                    c.b = constB;
                } else if (COLOR == kFastModulate) {
                    // The same product as Combine's SCALE_OTHER with the local colour as factor.
                    // It cannot exceed 255, so no clamp is needed.
                    c.r = (tr * F9(ir)) >> 8;
                    c.g = (tg * F9(ig)) >> 8;
                    c.b = (tb * F9(ib)) >> 8;
                } else if (COLOR == kFastDecal) {
                    c.r = tr;
                    c.g = tg;
                    c.b = tb;
                } else {
                    // The one colour kind whose sum can pass 255.
                    c.r = Clamp255(tr + ir);
                    c.g = Clamp255(tg + ig);
                    c.b = Clamp255(tb + ib);
                }
                c.a = 0;
                if (FULL && needAlpha) {
                    switch (alphaKind) {
                    case kAlphaIterTimesConst: c.a = (ia * constA9) >> 8; break;
                    case kAlphaTexTimesIter:   c.a = (ta * F9(ia)) >> 8; break;
                    case kAlphaIter:           c.a = ia; break;
                    case kAlphaConst:          c.a = constA; break;
                    // Other alpha combines go through the general unit with a fragment put
                    // together from the block's values.
                    default: {
                        zTFragment f;
                        f.iter = zTRgba{ir, ig, ib, ia};
                        f.tex = zTRgba{tr, tg, tb, ta};
                        f.depthAlpha = depth >> 8;
                        const int aLocal = AlphaLocal(p, f);
                        const int aOther = p.acOther == GR_COMBINE_OTHER_ITERATED ? ia
                                           : (p.acOther == GR_COMBINE_OTHER_TEXTURE ? ta : constA);
                        c.a = Combine(p.acFunction, aLocal, aOther, aLocal, AlphaFactor(p.acFactor, aLocal, aOther, ta));
                        if (p.acInvert)
                            c.a = 255 - c.a;
                        break;
                    }
                    }
                    // Done before fog and blending, so a rejected pixel changes neither buffer.
                    if (alphaTest && !Compare(p.alphaTestFunction, c.a, p.alphaTestRef)) {
                        ++aFail;
                        continue;
                    }
                }
                if (FULL) {
                    const zTRgba prefog = c;
                    if (fog) {
                        int fogValue;
                        if (fogKind == GR_FOG_WITH_TABLE) {
                            // The index and its 8-bit fraction come packed together. The last
                            // entry is taken alone, because there is no entry 64 to blend with.
                            const int at = blk.fogIndex[i] >> 8, frac = blk.fogIndex[i] & 255;
                            fogValue = at >= 63 ? fogTable[63]
                                                : fogTable[at] + (((fogTable[at + 1] - fogTable[at]) * frac) >> 8);
                        } else
                            fogValue = fogKind == GR_FOG_WITH_ITERATED_ALPHA ? ia : depth >> 8;
                        // The plain case of ApplyFog. PickRows sends fog with flags to
                        // GenericRows, so those need no test here.
                        const int f9 = F9(fogValue);
                        c.r += ((fogR - c.r) * f9) >> 8;
                        c.g += ((fogG - c.g) * f9) >> 8;
                        c.b += ((fogB - c.b) * f9) >> 8;
                    }
                    if (!blendOff) {
                        int dr8, dg8, db8;
                        Unpack565(colorRow[x], dr8, dg8, db8);
                        const int sa = c.a;
                        if (blend == kBlendAlpha) {
                            // the two factors add up to 256: the sum stays within 255
                            const int s9 = F9(sa), d9 = 256 - s9;
                            c.r = ((c.r * s9) >> 8) + ((dr8 * d9) >> 8);
                            c.g = ((c.g * s9) >> 8) + ((dg8 * d9) >> 8);
                            c.b = ((c.b * s9) >> 8) + ((db8 * d9) >> 8);
                        } else if (blend == kBlendAdd) {
                            // The destination factor is one, which leaves the stored colour
                            // unscaled, so a single product per channel is enough.
                            const int s9 = F9(sa);
                            c.r = Clamp255(((c.r * s9) >> 8) + dr8);
                            c.g = Clamp255(((c.g * s9) >> 8) + dg8);
                            c.b = Clamp255(((c.b * s9) >> 8) + db8);
                        } else if (blend == kBlendMultiply) {
                            // The source scaled by the stored colour. The destination factor is
                            // zero, so nothing is added.
                            c.r = (c.r * F9(dr8)) >> 8;
                            c.g = (c.g * F9(dg8)) >> 8;
                            c.b = (c.b * F9(db8)) >> 8;
                        } else {
                            const int da = p.alphaBuffer ? (auxRow[x] & 255) : 255;
                            const int r = BlendChannel(SrcFactor(p.blendRgbSrc, sa, dr8, da), DstFactor(p.blendRgbDst, c.r, sa, da, prefog.r), c.r, dr8);
                            const int g = BlendChannel(SrcFactor(p.blendRgbSrc, sa, dg8, da), DstFactor(p.blendRgbDst, c.g, sa, da, prefog.g), c.g, dg8);
                            const int b = BlendChannel(SrcFactor(p.blendRgbSrc, sa, db8, da), DstFactor(p.blendRgbDst, c.b, sa, da, prefog.b), c.b, db8);
                            // The stored alpha is blended from the values read above, with the
                            // alpha factors of its own.
                            if (writeAux)
                                auxRow[x] = (FxU16)BlendChannel(SrcFactor(p.blendAlphaSrc, sa, da, da), DstFactor(p.blendAlphaDst, sa, sa, da, prefog.a), sa, da);
                            c.r = r;
                            c.g = g;
                            c.b = b;
                        }
                    } else if (writeAux)
                        auxRow[x] = (FxU16)Clamp255(c.a);
                }
                // Each channel indexes a table of 256 entries; the steps above keep it within
                // 0..255.
                if (writeRgb)
                    colorRow[x] = (FxU16)(dr[i][c.r] | dg[i][c.g] | db[i][c.b]);
                if (DEPTH != kFastNoDepth && writeDepth)
                    auxRow[x] = (FxU16)depth;
                ++out;
            }
        }
    }
    counters.pixelsIn += in;
    counters.chromaFail += chromaFail;
    counters.zFuncFail += zFail;
    counters.aFuncFail += aFail;
    counters.pixelsOut += out;
}


using zTRowFn = zTGlideRowFn;

// Turns the run-time depth mode into a template argument. A mode other than the two plain ones
// gives the loop without depth, so PickRows has to sort out the compare-to-bias modes first.
template <int COLOR, bool FULL>
zTRowFn PickDepth(int depthMode)
{
    switch (depthMode) {
    case GR_DEPTHBUFFER_WBUFFER: return FastRows<COLOR, kFastW, FULL>;
    case GR_DEPTHBUFFER_ZBUFFER: return FastRows<COLOR, kFastZ, FULL>;
    default:                     return FastRows<COLOR, kFastNoDepth, FULL>;
    }
}

template <int COLOR>
zTRowFn PickFast(const zTGlidePipe& p, int depthMode)
{
    // The vector loops are preferred wherever they handle the state.
    if (SimdFits(p, COLOR >= kFastModulate)) {
        // The wide loops ask for a stride divisible by eight besides the processor support
        // recorded in the snapshot; otherwise the four-pixel loops are used.
        const bool wide = p.vector >= HOST_GLIDE_VECTOR_AVX2 && p.stride % 8 == 0;
        switch (depthMode) {
        case GR_DEPTHBUFFER_WBUFFER: return wide ? avx2::SimdRows<COLOR, kFastW> : SimdRows<COLOR, kFastW>;
        case GR_DEPTHBUFFER_ZBUFFER: return wide ? avx2::SimdRows<COLOR, kFastZ> : SimdRows<COLOR, kFastZ>;
        default:                     return wide ? avx2::SimdRows<COLOR, kFastNoDepth> : SimdRows<COLOR, kFastNoDepth>;
        }
    }
    // When all of this holds, the tests for it are left out by choosing the version with FULL
    // false.
    const bool simple = !p.chroma && p.alphaTestFunction == GR_CMP_ALWAYS && p.blendOff &&
                        (p.fogMode & 0xFF) == GR_FOG_DISABLE && !(p.alphaBuffer && p.writeAlpha) && p.writeRgb;
    return simple ? PickDepth<COLOR, false>(depthMode) : PickDepth<COLOR, true>(depthMode);
}

// Picks the fastest loops that cover the state and falls back to GenericRows for anything not
// recognised. A new state bit that affects pixels therefore has to be checked here, or the fast
// loops would ignore it.
zTRowFn PickRows(const zTGlidePipe& p)
{
    if (p.vector == HOST_GLIDE_VECTOR_NONE)
        return GenericRows;
    const bool plainDepth = !p.aux || p.depthMode == GR_DEPTHBUFFER_DISABLE || p.depthMode == GR_DEPTHBUFFER_WBUFFER ||
                            p.depthMode == GR_DEPTHBUFFER_ZBUFFER;
    // Without an auxiliary buffer the mode is treated as disabled, so that no loop with a depth
    // test is chosen.
    const int depthMode = p.aux ? p.depthMode : GR_DEPTHBUFFER_DISABLE;
    const int fogKind = p.fogMode & 0xFF;
    // Bits above the low byte change the fog formula, and the fast loops know just the plain one.
    const bool plainFog = fogKind == GR_FOG_DISABLE ||
                          ((fogKind == GR_FOG_WITH_TABLE || fogKind == GR_FOG_WITH_ITERATED_ALPHA ||
                            fogKind == GR_FOG_WITH_ITERATED_Z) && (p.fogMode & ~0xFF) == 0);
    // The fast loops have no code for these: they sample one unit and take the local colour
    // without the texture-alpha switch.
    if (!plainDepth || !plainFog || p.alphaControlsItrgb || p.ccInvert || p.tmuCount > 1)
        return GenericRows;
    // With depth buffering off the fast loops do not compute the depth this alpha needs.
    const bool alphaDepth = p.acLocal == GR_COMBINE_LOCAL_DEPTH && depthMode == GR_DEPTHBUFFER_DISABLE;
    if (alphaDepth)
        return GenericRows;
    if (p.texUsed) {
        const zTGlideSampler& t = p.tmu[0];
        // The unit has to hand on its texel unchanged, in colour and in alpha.
        const bool passes = t.rgbFunction == GR_COMBINE_FUNCTION_LOCAL && t.alphaFunction == GR_COMBINE_FUNCTION_LOCAL &&
                            !t.rgbInvert && !t.alphaInvert;
        if (!passes || p.ccOther != GR_COMBINE_OTHER_TEXTURE)
            return GenericRows;
        // Texture as other, scaled by the iterated local colour.
        if (p.ccFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && p.ccFactor == GR_COMBINE_FACTOR_LOCAL &&
            p.ccLocal == GR_COMBINE_LOCAL_ITERATED)
            return PickFast<kFastModulate>(p, depthMode);
        // A factor of one leaves the texture colour as it is, so ccLocal does not matter.
        if (p.ccFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && p.ccFactor == GR_COMBINE_FACTOR_ONE)
            return PickFast<kFastDecal>(p, depthMode);
        if (p.ccFunction == GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL && p.ccFactor == GR_COMBINE_FACTOR_ONE &&
            p.ccLocal == GR_COMBINE_LOCAL_ITERATED)
            return PickFast<kFastAdd>(p, depthMode);
        return GenericRows;
    }
    // Without a texture the fast loops cover just the local colour, and they have no chroma test
    // on an iterated or constant one.
    if (p.chroma || p.ccFunction != GR_COMBINE_FUNCTION_LOCAL)
        return GenericRows;
    return p.ccLocal == GR_COMBINE_LOCAL_CONSTANT ? PickFast<kFastConstant>(p, depthMode) : PickFast<kFastIter>(p, depthMode);
}

// ---- set-up --------------------------------------------------------------------
// A vertex's x and y to 1/16 pixel, side by side in the lanes of SSE2
// doubles; false where either is not finite or out of range.
bool Snap(const GrVertex& v, int64_t& x, int64_t& y)
{
    const __m128d d = _mm_cvtps_pd(_mm_setr_ps(v.x, v.y, 0.f, 0.f));
    // Clearing the sign bit gives the absolute value. A coordinate such as 786442.5 carries the
    // bias and becomes 10.5 below; smaller ones pass unchanged.
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.), d);
    // values from 2^19 on carry the snapping bias
    const __m128d biased = _mm_sub_pd(d, _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(524288.0)), _mm_set1_pd(786432.0)));
    // (not finite: fails here too)
    if (_mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(_mm_set1_pd(-0.), biased), _mm_set1_pd(32768.0))) != 3)
        return false;
    // to nearest in the current rounding mode, as nearbyint
    const __m128d scaled = _mm_mul_pd(biased, _mm_set1_pd(16.0));
    // Sixteenths of a pixel as an integer: 10.03 scales to 160.48 and becomes 160, which is 10.0.
    // From here on edges and area are exact.
    x = _mm_cvtsd_si64(scaled);
    y = _mm_cvtsd_si64(_mm_unpackhi_pd(scaled, scaled));
    return true;
}

// The planes are made two at a time, side by side in the lanes of SSE2
// doubles: each lane does the same double operations in the same order as
// one plane alone would, so the results are the same.
inline __m128d SelectPd(__m128d mask, __m128d a, __m128d b)    // mask ? a : b
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// A vertex value of two planes, widened: NaN to 0, beyond +-1e30f to +-1e30.
inline __m128d Attr(float v0, float v1)
{
    const __m128d v = _mm_cvtps_pd(_mm_setr_ps(v0, v1, 0.f, 0.f));
    // A value compared with itself is ordered unless it is NaN, so the mask clears just NaN to 0.
    const __m128d r = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    // The limit is 1e30f widened, the same one MakePlanes tests, so a value that passes its quick
    // check would come through here unchanged.
    const __m128d high = _mm_cmpgt_pd(v, _mm_set1_pd((double)1e30f));
    const __m128d low = _mm_cmplt_pd(v, _mm_set1_pd((double)-1e30f));
    return SelectPd(low, _mm_set1_pd(-1e30), SelectPd(high, _mm_set1_pd(1e30), r));
}

// To float, beyond +-1e30 (and NaN) to +-1e30f.
inline __m128 ToFloat(__m128d v)
{
    // The negated comparison is also true for NaN, which therefore ends at the lower limit.
    const __m128d low = _mm_cmpngt_pd(v, _mm_set1_pd(-1e30));
    const __m128d high = _mm_cmpgt_pd(v, _mm_set1_pd(1e30));
    return _mm_cvtpd_ps(SelectPd(low, _mm_set1_pd((double)-1e30f), SelectPd(high, _mm_set1_pd((double)1e30f), v)));
}

// Shared by all planes of a triangle. Both lanes of a member hold the same number, and MakePlanes4
// relies on that when it spreads them over four lanes.
struct zTPlaneGeometry {
    __m128d dx1, dy1, dx2, dy2, det;    // pixels, relative to vertex A
    __m128d offX, offY;                 // origin pixel centre minus vertex A
};

// The vertices' values of two planes.
struct zTPlanePair {
    float a[2], b[2], c[2];
};

// Solves for the plane through the values at the three vertices, for two attributes at once. The
// gradients are per pixel, and det must not be zero; set-up has already turned away triangles
// without an area.
void MakePlanes(const zTPlaneGeometry& g, const zTPlanePair& v, zTGlidePlane& p0, zTGlidePlane& p1)
{
    // values within +-1e30f (nearly always) widen as they are
    const __m128 ab = _mm_setr_ps(v.a[0], v.a[1], v.b[0], v.b[1]), c = _mm_setr_ps(v.c[0], v.c[1], 0.f, 0.f);
    const __m128 magnitude = _mm_set1_ps(1e30f), sign = _mm_set1_ps(-0.f);
    // A comparison with NaN is false, so NaN also leads to the careful path through Attr.
    const bool plain = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, ab), magnitude),
                                                  _mm_cmple_ps(_mm_andnot_ps(sign, c), magnitude))) == 15;
    __m128d va, vb, vc;
    if (plain) {
        va = _mm_cvtps_pd(ab);
        vb = _mm_cvtps_pd(_mm_movehl_ps(ab, ab));
        vc = _mm_cvtps_pd(c);
    } else {
        va = Attr(v.a[0], v.a[1]);
        vb = Attr(v.b[0], v.b[1]);
        vc = Attr(v.c[0], v.c[1]);
    }
    const __m128d d1 = _mm_sub_pd(vb, va), d2 = _mm_sub_pd(vc, va);
    // For vertices at (0,0), (4,0) and (0,4) with values 0, 8 and 4, det is 16, gx is (8 * 4 - 4 *
    // 0) / 16 = 2 and gy is (4 * 4 - 8 * 0) / 16 = 1.
    const __m128d gx = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, g.dy2), _mm_mul_pd(d2, g.dy1)), g.det);
    const __m128d gy = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, g.dx1), _mm_mul_pd(d1, g.dx2)), g.det);
    // Moves the value from vertex A to the centre of the origin pixel, where the row loops start
    // counting.
    const __m128d base = _mm_add_pd(_mm_add_pd(va, _mm_mul_pd(gx, g.offX)), _mm_mul_pd(gy, g.offY));
    // results strictly within +-1e30 (nearly always) narrow as they are
    const __m128d limit = _mm_set1_pd(1e30), signD = _mm_set1_pd(-0.);
    auto within = [&](__m128d x) { return _mm_cmplt_pd(_mm_andnot_pd(signD, x), limit); };
    alignas(16) float f[3][4];
    if (_mm_movemask_pd(_mm_and_pd(_mm_and_pd(within(base), within(gx)), within(gy))) == 3) {
        _mm_store_ps(f[0], _mm_cvtpd_ps(base));
        _mm_store_ps(f[1], _mm_cvtpd_ps(gx));
        _mm_store_ps(f[2], _mm_cvtpd_ps(gy));
    } else {
        _mm_store_ps(f[0], ToFloat(base));
        _mm_store_ps(f[1], ToFloat(gx));
        _mm_store_ps(f[2], ToFloat(gy));
    }
    // Lane 0 holds the first plane and lane 1 the second; the rows of f are base, gx and gy.
    p0 = zTGlidePlane{f[0][0], f[1][0], f[2][0]};
    p1 = zTGlidePlane{f[0][1], f[1][1], f[2][1]};
}

// Four planes at once in the lanes of AVX doubles, the same operations as
// MakePlanes lane for lane; values beyond +-1e30f on the way in or out take
// MakePlanes itself, two by two.
struct zTPlaneQuad {
    float a[4], b[4], c[4];
};

// Must be called just where the processor has AVX2; the caller's wide flag stands for that.
__attribute__((target("avx2"))) void MakePlanes4(const zTPlaneGeometry& g, const zTPlaneQuad& v, zTGlidePlane* const (&out)[4])
{
    // Redoes all four planes through the two-lane path, so one value out of range in a single
    // plane sends the whole group there.
    auto pairs = [&] {
        MakePlanes(g, {{v.a[0], v.a[1]}, {v.b[0], v.b[1]}, {v.c[0], v.c[1]}}, *out[0], *out[1]);
        MakePlanes(g, {{v.a[2], v.a[3]}, {v.b[2], v.b[3]}, {v.c[2], v.c[3]}}, *out[2], *out[3]);
    };
    const __m128 a = _mm_loadu_ps(v.a), b = _mm_loadu_ps(v.b), c = _mm_loadu_ps(v.c);
    // values within +-1e30f (nearly always) widen as they are
    const __m128 magnitude = _mm_set1_ps(1e30f), sign = _mm_set1_ps(-0.f);
    const __m128 small = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, a), magnitude),
                                               _mm_cmple_ps(_mm_andnot_ps(sign, b), magnitude)),
                                    _mm_cmple_ps(_mm_andnot_ps(sign, c), magnitude));
    if (_mm_movemask_ps(small) != 15) {
        pairs();
        return;
    }
    // A member's two equal lanes are repeated to fill four.
    const __m256d dx1 = _mm256_broadcast_pd(&g.dx1), dy1 = _mm256_broadcast_pd(&g.dy1);
    const __m256d dx2 = _mm256_broadcast_pd(&g.dx2), dy2 = _mm256_broadcast_pd(&g.dy2);
    const __m256d det = _mm256_broadcast_pd(&g.det);
    const __m256d offX = _mm256_broadcast_pd(&g.offX), offY = _mm256_broadcast_pd(&g.offY);
    const __m256d va = _mm256_cvtps_pd(a), vb = _mm256_cvtps_pd(b), vc = _mm256_cvtps_pd(c);
    const __m256d d1 = _mm256_sub_pd(vb, va), d2 = _mm256_sub_pd(vc, va);
    const __m256d gx = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d1, dy2), _mm256_mul_pd(d2, dy1)), det);
    const __m256d gy = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d2, dx1), _mm256_mul_pd(d1, dx2)), det);
    const __m256d base = _mm256_add_pd(_mm256_add_pd(va, _mm256_mul_pd(gx, offX)), _mm256_mul_pd(gy, offY));
    // results strictly within +-1e30 narrow as they are
    const __m256d limit = _mm256_set1_pd(1e30), signD = _mm256_set1_pd(-0.);
    const __m256d within = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(signD, base), limit, _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_andnot_pd(signD, gx), limit, _CMP_LT_OQ)),
        _mm256_cmp_pd(_mm256_andnot_pd(signD, gy), limit, _CMP_LT_OQ));
    // Fails for NaN as well. Nothing has been stored yet, so the other path starts afresh.
    if (_mm256_movemask_pd(within) != 15) {
        pairs();
        return;
    }
    alignas(16) float f[3][4];
    _mm_store_ps(f[0], _mm256_cvtpd_ps(base));
    _mm_store_ps(f[1], _mm256_cvtpd_ps(gx));
    _mm_store_ps(f[2], _mm256_cvtpd_ps(gy));
    for (int i = 0; i < 4; ++i)
        *out[i] = zTGlidePlane{f[0][i], f[1][i], f[2][i]};
}

// The colour planes, and depth, 1/w and the first unit's s and t.
void MakeColorDepthPlanes(const zTPlaneGeometry& g, const GrVertex& a, const GrVertex& b, const GrVertex& c,
                          bool wide, bool texture, zTGlideTri& t)
{
    const GrTmuVertex &ta = a.tmuvtx[0], &tb = b.tmuvtx[0], &tc = c.tmuvtx[0];
    // The narrow path needs one more call than the wide one but yields the same planes.
    if (!wide) {
        MakePlanes(g, {{a.r, a.g}, {b.r, b.g}, {c.r, c.g}}, t.rgba[0], t.rgba[1]);
        MakePlanes(g, {{a.b, a.a}, {b.b, b.a}, {c.b, c.a}}, t.rgba[2], t.rgba[3]);
        MakePlanes(g, {{a.ooz, a.oow}, {b.ooz, b.oow}, {c.ooz, c.oow}}, t.z, t.q);
        if (texture)
            MakePlanes(g, {{ta.sow, ta.tow}, {tb.sow, tb.tow}, {tc.sow, tc.tow}}, t.tex[0][0], t.tex[0][1]);
        return;
    }
    MakePlanes4(g, {{a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a}, {c.r, c.g, c.b, c.a}},
                {&t.rgba[0], &t.rgba[1], &t.rgba[2], &t.rgba[3]});
    // s and t fill the two lanes that depth and 1/w leave free. Without a texture the two-lane
    // version does.
    if (texture)
        MakePlanes4(g, {{a.ooz, a.oow, ta.sow, ta.tow}, {b.ooz, b.oow, tb.sow, tb.tow}, {c.ooz, c.oow, tc.sow, tc.tow}},
                    {&t.z, &t.q, &t.tex[0][0], &t.tex[0][1]});
    else
        MakePlanes(g, {{a.ooz, a.oow}, {b.ooz, b.oow}, {c.ooz, c.oow}}, t.z, t.q);
}

} // namespace

// Prepares a triangle for the row loops and answers false when there is nothing to draw. culled is
// set just when the facing was the reason; a bad coordinate, no area or an empty clipped box leave
// it false.
bool zGlideSetupTriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, const zTGlidePipe& pipe,
                         FxI32 cullMode, zTGlideTri& t, bool& culled)
{
    culled = false;
    int64_t X[3], Y[3];
    const GrVertex* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
        if (!Snap(*v[i], X[i], Y[i]))
            return false;
    // Twice the signed area in units of 1/256 square pixel. Snap keeps coordinates within 2^19 of
    // zero, so the products stay near 2^40 and cannot overflow.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return false;
    // The sign is judged before the vertical flip, in the orientation the caller's coordinates
    // have.
    if ((cullMode == GR_CULL_NEGATIVE && area < 0) || (cullMode == GR_CULL_POSITIVE && area > 0)) {
        culled = true;
        return false;
    }
    // Mirrors in snapped units, so the flip is exact. It reverses the orientation, which is put
    // right before the edges are built.
    if (pipe.flipY)
        for (int i = 0; i < 3; ++i)
            Y[i] = (int64_t)pipe.height * 16 - Y[i];

    // planes, in the order the vertices came
    t.ox = (int)(X[0] >> 4);
    // The shift rounds down, so the origin is the pixel that contains the first vertex, also for
    // negative coordinates.
    t.oy = (int)(Y[0] >> 4);
    const double dx1 = (double)(X[1] - X[0]) / 16.0, dy1 = (double)(Y[1] - Y[0]) / 16.0;
    const double dx2 = (double)(X[2] - X[0]) / 16.0, dy2 = (double)(Y[2] - Y[0]) / 16.0;
    zTPlaneGeometry g;
    g.dx1 = _mm_set1_pd(dx1);
    g.dy1 = _mm_set1_pd(dy1);
    g.dx2 = _mm_set1_pd(dx2);
    g.dy2 = _mm_set1_pd(dy2);
    // Equal to the area divided by 256, with its sign turned by a flip; it is exact in double and
    // not zero.
    g.det = _mm_set1_pd(dx1 * dy2 - dx2 * dy1);
    // A vertex at X = 165 lies at 10.3125. Its pixel is 10 with the centre at 10.5, so the offset
    // is 0.1875.
    g.offX = _mm_set1_pd(((double)t.ox + 0.5) - (double)X[0] / 16.0);
    g.offY = _mm_set1_pd(((double)t.oy + 0.5) - (double)Y[0] / 16.0);

    // s and t of a unit reading its own coordinates alongside depth and 1/w
    const bool firstTexture = pipe.texUsed && pipe.tmu[0].stSource == 0;
    MakeColorDepthPlanes(g, a, b, c, pipe.vector >= HOST_GLIDE_VECTOR_AVX2, firstTexture, t);
    if (pipe.texUsed)
        for (int u = 0; u < pipe.tmuCount; ++u) {
            const zTGlideSampler& sm = pipe.tmu[u];
            const int st = (int)sm.stSource;
            // Skips the unit whose s and t were already made together with the depth planes.
            if (u > 0 || !firstTexture)
                MakePlanes(g, {{a.tmuvtx[st].sow, a.tmuvtx[st].tow}, {b.tmuvtx[st].sow, b.tmuvtx[st].tow},
                               {c.tmuvtx[st].sow, c.tmuvtx[st].tow}}, t.tex[u][0], t.tex[u][1]);
            // A unit with its own w uses the vertex value of its own index u, even where s and t
            // come from another unit. The second lane is filled with zeros and its plane thrown
            // away.
            if (sm.ownW) {
                zTGlidePlane unused;
                MakePlanes(g, {{a.tmuvtx[u].oow, 0.f}, {b.tmuvtx[u].oow, 0.f}, {c.tmuvtx[u].oow, 0.f}}, t.tex[u][2],
                           unused);
            } else
                t.tex[u][2] = t.q;
        }

    // edges, clockwise on screen
    if (pipe.flipY)
        area = -area;
    // Exchanging two vertices turns the orientation, so that the inside of every edge is its
    // positive side. The planes are finished by now and do not depend on this order.
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    for (int e = 0; e < 3; ++e) {
        const int i = e, j = (e + 1) % 3;
        const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        // An edge going up or a horizontal one going right owns the pixel centres lying exactly on
        // it. The extra 1 lifts their value from 0 to 1, which passes the test for greater than 0,
        // so two triangles sharing an edge do not both draw such a pixel.
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        // The edge function is dx * (py - Yi) - dy * (px - Xi) at the pixel centre, px = 16 x + 8
        // and py = 16 y + 8. These three are its factors of x and y and the constant part.
        t.ea[e] = -16 * dy;
        t.eb[e] = 16 * dx;
        t.ec[e] = dx * (8 - Y[i]) - dy * (8 - X[i]) + (topLeft ? 1 : 0);
    }

    // pixels whose centres may be inside, within the clip window
    const int64_t minX16 = std::min({X[0], X[1], X[2]}), maxX16 = std::max({X[0], X[1], X[2]});
    const int64_t minY16 = std::min({Y[0], Y[1], Y[2]}), maxY16 = std::max({Y[0], Y[1], Y[2]});
    // (floor divisions by 16: arithmetic shifts)
    t.minX = (int)std::max<int64_t>((minX16 + 7) >> 4, pipe.clipX0);
    t.maxX = (int)std::min<int64_t>((maxX16 - 8) >> 4, pipe.clipX1 - 1);
    t.minY = (int)std::max<int64_t>((minY16 + 7) >> 4, pipe.clipY0);
    t.maxY = (int)std::min<int64_t>((maxY16 - 8) >> 4, pipe.clipY1 - 1);
    // The triangle just points to the snapshot, which must live unchanged until the last of its
    // rows is drawn.
    t.pipe = &pipe;
    return t.minX <= t.maxX && t.minY <= t.maxY;
}

zTGlideRowFn zGlidePickRows(const zTGlidePipe& pipe)
{
    return PickRows(pipe);
}

void zGlideRasterTriangle(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters)
{
    // rows must have been set in the snapshot beforehand; it is called without a test.
    tri.pipe->rows(tri, rowFirst, rowLast, counters);
}

// Fills the clip window within the given rows, both ends included, while clipX1 and clipY1 are
// themselves outside. Colour and auxiliary buffer are chosen separately by the clear record.
void zGlideRasterClear(const zTGlideClear& clear, int rowFirst, int rowLast)
{
    const zTGlidePipe& p = *clear.pipe;
    const int r = (int)((clear.argb >> 16) & 255), g = (int)((clear.argb >> 8) & 255), b = (int)(clear.argb & 255);
    const int yEnd = std::min(p.clipY1 - 1, rowLast);
    for (int y = std::max(p.clipY0, rowFirst); y <= yEnd; ++y) {
        if (clear.color) {
            // the dither repeats every four pixels
            FxU16 cell[4];
            for (int i = 0; i < 4; ++i)
                cell[i] = Pack565(p.ditherMode, i, y, r, g, b);
            FxU16* row = p.color + (size_t)y * p.stride;
            int x = p.clipX0;
            // Goes pixel by pixel up to a multiple of four, so that the pattern can then be copied
            // from its first cell. A window from 5 to 14 does 5 to 7 singly, 8 to 11 in one copy,
            // then 12 and 13 singly.
            for (; x < p.clipX1 && (x & 3); ++x)
                row[x] = cell[x & 3];
            for (; x + 4 <= p.clipX1; x += 4)       // whole cells at once
                std::memcpy(row + x, cell, sizeof(cell));
            for (; x < p.clipX1; ++x)
                row[x] = cell[x & 3];
        }
        if (clear.aux && p.aux) {
            FxU16* row = p.aux + (size_t)y * p.stride;
            std::fill(row + p.clipX0, row + p.clipX1, clear.auxValue);
        }
    }
}

// Takes one pixel of a write lock through the tests and the back end. Its colour stands in for the
// iterated colour and the texture input is zero; the depth is the one given, without the bias
// being added.
void zGlidePipelinePixel(const zTGlidePipe& p, int x, int y, FxU32 argb, FxU16 depth, zTGlideCounters& counters)
{
    // FinishWriteLock walks the whole screen, so the clip window has to be applied here.
    if (x < p.clipX0 || x >= p.clipX1 || y < p.clipY0 || y >= p.clipY1)
        return;
    FxU16* colorRow = p.color + (size_t)y * p.stride;
    FxU16* auxRow = p.aux ? p.aux + (size_t)y * p.stride : nullptr;
    ++counters.pixelsIn;
    zTFragment f;
    f.iter = FromArgb(argb);
    f.tex = zTRgba{0, 0, 0, 0};
    f.depthAlpha = depth >> 8;
    // The key is compared with the pixel's own colour, whatever the combine selects as its other
    // input.
    if (p.chroma && (argb & 0xFFFFFF) == p.chromaKey) {
        ++counters.chromaFail;
        return;
    }
    const bool depthOn = p.depthMode != GR_DEPTHBUFFER_DISABLE && auxRow;
    // Depth is tested before the combine, whether or not the snapshot asks for the early test.
    if (depthOn && !DepthPasses(p, depth, auxRow[x])) {
        ++counters.zFuncFail;
        return;
    }
    const zTRgba c = CombineColor(p, f);
    if (!Compare(p.alphaTestFunction, c.a, p.alphaTestRef)) {
        ++counters.aFuncFail;
        return;
    }
    // fog from the pixel's own depth: an LFB pixel has no 1/w
    Finish(p, x, y, colorRow, auxRow, c, 1.0f, depth, f.iter.a, counters);
}
