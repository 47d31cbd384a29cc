// ============================================================================
//  zGlideSpan4.inl - the four-pixel loops and their helpers
//
//  Included twice by zGlideRaster.cpp: once for the SSE2 baseline, and once
//  in namespace avx2 built for AVX2 (chosen at run time where the processor
//  has it), where the texel fetch gathers. The arithmetic is the same
//  integer and single-precision arithmetic in both, lane for lane, so both
//  give the same pixels.
// ============================================================================

// The front half of four pixels, computed side by side in SSE lanes with
// the same single-precision operations as the scalar definitions above.
struct alignas(16) zTBlock {
    int32_t depth[4];
    int32_t i00[4], i10[4], i01[4], i11[4];     // texel indices in the level (point: i00 only)
    int32_t wTop[4], wBottom[4];                // bilinear weights w00 | w10 << 16, w01 | w11 << 16
    int32_t level[4];
    int32_t bilinear[4];
    int32_t r[4], g[4], b[4], a[4];             // iterated colour, 0..255
    int32_t fogIndex[4];                        // table position, 8 fraction bits
    bool    uniform;                            // all four on one level with one filter
};

ZGLIDE_INLINE __m128i Select(__m128i mask, __m128i a, __m128i b)     // mask ? a : b
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

ZGLIDE_INLINE __m128i ClampI(__m128i v, int lo, int hi)
{
    const __m128i l = _mm_set1_epi32(lo), h = _mm_set1_epi32(hi);
    v = Select(_mm_cmplt_epi32(v, l), l, v);
    return Select(_mm_cmpgt_epi32(v, h), h, v);
}

ZGLIDE_INLINE __m128i ClampV(__m128i v, __m128i hi)        // 0..hi per lane
{
    v = Select(_mm_cmplt_epi32(v, _mm_setzero_si128()), _mm_setzero_si128(), v);
    return Select(_mm_cmpgt_epi32(v, hi), hi, v);
}

// Bilerp with the weights already paired.
ZGLIDE_INLINE FxU32 Blend4(FxU32 c00, FxU32 c10, FxU32 c01, FxU32 c11, int32_t wTop, int32_t wBottom)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c00), _mm_cvtsi32_si128((int)c10)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c01), _mm_cvtsi32_si128((int)c11)), zero);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, _mm_set1_epi32(wTop)), _mm_madd_epi16(bottom, _mm_set1_epi32(wBottom)));
    const __m128i c = _mm_srli_epi32(sum, 8);
    return (FxU32)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(c, zero), zero));
}

// Blend4 of four lanes at once: each texel's channels paired with its
// neighbour's, times the lane's paired weights.
ZGLIDE_INLINE __m128i Bilerp4(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i wTop, __m128i wBottom)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top01 = _mm_unpacklo_epi8(c00, c10), top23 = _mm_unpackhi_epi8(c00, c10);
    const __m128i bot01 = _mm_unpacklo_epi8(c01, c11), bot23 = _mm_unpackhi_epi8(c01, c11);
    __m128i sum[4];
    sum[0] = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(top01, zero), _mm_shuffle_epi32(wTop, 0x00)),
                           _mm_madd_epi16(_mm_unpacklo_epi8(bot01, zero), _mm_shuffle_epi32(wBottom, 0x00)));
    sum[1] = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(top01, zero), _mm_shuffle_epi32(wTop, 0x55)),
                           _mm_madd_epi16(_mm_unpackhi_epi8(bot01, zero), _mm_shuffle_epi32(wBottom, 0x55)));
    sum[2] = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(top23, zero), _mm_shuffle_epi32(wTop, 0xAA)),
                           _mm_madd_epi16(_mm_unpacklo_epi8(bot23, zero), _mm_shuffle_epi32(wBottom, 0xAA)));
    sum[3] = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(top23, zero), _mm_shuffle_epi32(wTop, 0xFF)),
                           _mm_madd_epi16(_mm_unpackhi_epi8(bot23, zero), _mm_shuffle_epi32(wBottom, 0xFF)));
    const __m128i lo = _mm_packs_epi32(_mm_srli_epi32(sum[0], 8), _mm_srli_epi32(sum[1], 8));
    const __m128i hi = _mm_packs_epi32(_mm_srli_epi32(sum[2], 8), _mm_srli_epi32(sum[3], 8));
    return _mm_packus_epi16(lo, hi);
}

ZGLIDE_INLINE __m128i FloorFix4(__m128 v)
{
    v = _mm_max_ps(v, _mm_set1_ps(-1073741824.f));      // NaN becomes the low limit, as FloorFix
    v = _mm_min_ps(v, _mm_set1_ps(1073741824.f));
    const __m128i i = _mm_cvttps_epi32(v);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), v)));
}

ZGLIDE_INLINE __m128i Clamp255x4(__m128 v)                  // as Clamp255f
{
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f)));
}

ZGLIDE_INLINE __m128i WDepth4(__m128 q)
{
    const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(q, _mm_setzero_ps()));
    __m128i t = _mm_sub_epi32(_mm_set1_epi32(0x3F800000), _mm_castps_si128(q));
    t = _mm_srai_epi32(t, 11);
    t = Select(_mm_cmpgt_epi32(t, _mm_setzero_si128()), t, _mm_setzero_si128());
    t = Select(_mm_cmpgt_epi32(t, _mm_set1_epi32(0xFFFF)), _mm_set1_epi32(0xFFFF), t);
    return Select(positive, t, _mm_set1_epi32(0xFFFF));
}

// The texture front half of four pixels: level of detail, level, filter,
// texel indices and bilinear weights into the block. S, T and Q are the
// unit's iterated values of the four pixels.
struct zTTexFront {
    const zTGlideSampler* sm;
    __m128 gSx, gTx, gQx, gSy, gTy, gQy;
};

ZGLIDE_INLINE zTTexFront TexFront(const zTGlideSampler& sm, const zTGlidePlane* tp)
{
    return zTTexFront{&sm,
                      _mm_set1_ps(tp[0].gx), _mm_set1_ps(tp[1].gx), _mm_set1_ps(tp[2].gx),
                      _mm_set1_ps(tp[0].gy), _mm_set1_ps(tp[1].gy), _mm_set1_ps(tp[2].gy)};
}

ZGLIDE_INLINE void TexFrontHalf(const zTTexFront& f, __m128 S, __m128 T, __m128 Q, __m128i lodDither, zTBlock& blk)
{
    const zTGlideSampler& sm = *f.sm;
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), Q);
    const __m128 s = _mm_mul_ps(S, w);
    const __m128 t = _mm_mul_ps(T, w);
    __m128i lod = _mm_set1_epi32(sm.largeLod << 8);
    if (sm.needLod) {
        // the largest screen derivative of s and t, in the order SampleUnit takes them
        __m128 m = _mm_and_ps(absMask, _mm_sub_ps(f.gSx, _mm_mul_ps(s, f.gQx)));
        m = _mm_max_ps(m, _mm_and_ps(absMask, _mm_sub_ps(f.gTx, _mm_mul_ps(t, f.gQx))));
        m = _mm_max_ps(m, _mm_and_ps(absMask, _mm_sub_ps(f.gSy, _mm_mul_ps(s, f.gQy))));
        m = _mm_max_ps(m, _mm_and_ps(absMask, _mm_sub_ps(f.gTy, _mm_mul_ps(t, f.gQy))));
        const __m128 mw = _mm_mul_ps(m, w);
        const __m128i log2 = _mm_srai_epi32(_mm_sub_epi32(_mm_castps_si128(mw), _mm_set1_epi32(0x3F800000)), 15);
        lod = Select(_mm_castps_si128(_mm_cmpgt_ps(mw, _mm_setzero_ps())), log2, _mm_set1_epi32(-32768));
        lod = _mm_add_epi32(lod, _mm_set1_epi32(sm.lodBias));
    }
    const __m128i magnify = _mm_cmplt_epi32(lod, _mm_set1_epi32(sm.largeLod << 8));
    const __m128i bil = Select(magnify, _mm_set1_epi32(sm.bilinearMag ? -1 : 0), _mm_set1_epi32(sm.bilinearMin ? -1 : 0));
    __m128i level;
    if (sm.mipMode == GR_MIPMAP_DISABLE)
        level = _mm_set1_epi32(sm.largeLod);
    else
        level = ClampI(_mm_srai_epi32(_mm_add_epi32(lod, lodDither), 8), sm.largeLod, sm.smallLod);
    _mm_store_si128((__m128i*)blk.level, level);
    _mm_store_si128((__m128i*)blk.bilinear, bil);
    // the levels' sizes, alike in the four lanes nearly always
    __m128 scale;
    __m128i wmask, hmask, width;
    const int l0 = blk.level[0];
    const int bilMask = _mm_movemask_epi8(bil);
    blk.uniform = false;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(level, _mm_set1_epi32(l0))) == 0xFFFF) {
        blk.uniform = bilMask == 0 || bilMask == 0xFFFF;
        const zTGlideLevel& lv = sm.level[l0];
        scale = _mm_set1_ps(lv.scale);
        wmask = _mm_set1_epi32(lv.wmask);
        hmask = _mm_set1_epi32(lv.hmask);
        width = _mm_set1_epi32(lv.wmask + 1);
    } else {
        const zTGlideLevel* lv[4] = {&sm.level[blk.level[0]], &sm.level[blk.level[1]], &sm.level[blk.level[2]],
                                     &sm.level[blk.level[3]]};
        scale = _mm_setr_ps(lv[0]->scale, lv[1]->scale, lv[2]->scale, lv[3]->scale);
        wmask = _mm_setr_epi32(lv[0]->wmask, lv[1]->wmask, lv[2]->wmask, lv[3]->wmask);
        hmask = _mm_setr_epi32(lv[0]->hmask, lv[1]->hmask, lv[2]->hmask, lv[3]->hmask);
        width = _mm_add_epi32(wmask, _mm_set1_epi32(1));
    }
    const __m128i off = _mm_and_si128(bil, _mm_set1_epi32(128));
    const __m128i u = _mm_sub_epi32(FloorFix4(_mm_mul_ps(s, scale)), off);
    const __m128i v = _mm_sub_epi32(FloorFix4(_mm_mul_ps(t, scale)), off);
    __m128i x0 = _mm_srai_epi32(u, 8), y0 = _mm_srai_epi32(v, 8);
    __m128i x1 = _mm_add_epi32(x0, _mm_set1_epi32(1)), y1 = _mm_add_epi32(y0, _mm_set1_epi32(1));
    if (sm.clampS) {
        x0 = ClampV(x0, wmask);
        x1 = ClampV(x1, wmask);
    } else {
        x0 = _mm_and_si128(x0, wmask);
        x1 = _mm_and_si128(x1, wmask);
    }
    if (sm.clampT) {
        y0 = ClampV(y0, hmask);
        y1 = ClampV(y1, hmask);
    } else {
        y0 = _mm_and_si128(y0, hmask);
        y1 = _mm_and_si128(y1, hmask);
    }
    // rows times width stay below 2^16: 16-bit multiplies are exact
    const __m128i row0 = _mm_mullo_epi16(y0, width), row1 = _mm_mullo_epi16(y1, width);
    _mm_store_si128((__m128i*)blk.i00, _mm_add_epi32(row0, x0));
    _mm_store_si128((__m128i*)blk.i10, _mm_add_epi32(row0, x1));
    _mm_store_si128((__m128i*)blk.i01, _mm_add_epi32(row1, x0));
    _mm_store_si128((__m128i*)blk.i11, _mm_add_epi32(row1, x1));
    const __m128i fu = _mm_and_si128(u, _mm_set1_epi32(255)), fv = _mm_and_si128(v, _mm_set1_epi32(255));
    const __m128i w11 = _mm_srli_epi32(_mm_mullo_epi16(fu, fv), 8);
    const __m128i w10 = _mm_sub_epi32(fu, w11), w01 = _mm_sub_epi32(fv, w11);
    const __m128i w00 = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(256), fu), fv), w11);
    _mm_store_si128((__m128i*)blk.wTop, _mm_or_si128(w00, _mm_slli_epi32(w10, 16)));
    _mm_store_si128((__m128i*)blk.wBottom, _mm_or_si128(w01, _mm_slli_epi32(w11, 16)));
}

// The texel of lane i after TexFrontHalf.
ZGLIDE_INLINE FxU32 TexelOf(const zTGlideSampler& sm, const zTBlock& blk, int i)
{
    const FxU32* tex = sm.level[blk.level[i]].texels;
    if (blk.bilinear[i])
        return Blend4(tex[blk.i00[i]], tex[blk.i10[i]], tex[blk.i01[i]], tex[blk.i11[i]], blk.wTop[i], blk.wBottom[i]);
    return tex[blk.i00[i]];
}

// The texels of the four lanes after TexFrontHalf when they share a level
// and a filter: fetched side by side and blended as Blend4 does, lane by lane.
ZGLIDE_INLINE __m128i Texels4(const zTGlideSampler& sm, const zTBlock& blk)
{
    const FxU32* tex = sm.level[blk.level[0]].texels;
#ifdef ZGLIDE_AVX2
    const int* base = (const int*)tex;
    const __m128i c00 = _mm_i32gather_epi32(base, _mm_load_si128((const __m128i*)blk.i00), 4);
    if (!blk.bilinear[0])
        return c00;
    const __m128i c10 = _mm_i32gather_epi32(base, _mm_load_si128((const __m128i*)blk.i10), 4);
    const __m128i c01 = _mm_i32gather_epi32(base, _mm_load_si128((const __m128i*)blk.i01), 4);
    const __m128i c11 = _mm_i32gather_epi32(base, _mm_load_si128((const __m128i*)blk.i11), 4);
#else
    const __m128i c00 = _mm_setr_epi32((int)tex[blk.i00[0]], (int)tex[blk.i00[1]], (int)tex[blk.i00[2]], (int)tex[blk.i00[3]]);
    if (!blk.bilinear[0])
        return c00;
    const __m128i c10 = _mm_setr_epi32((int)tex[blk.i10[0]], (int)tex[blk.i10[1]], (int)tex[blk.i10[2]], (int)tex[blk.i10[3]]);
    const __m128i c01 = _mm_setr_epi32((int)tex[blk.i01[0]], (int)tex[blk.i01[1]], (int)tex[blk.i01[2]], (int)tex[blk.i01[3]]);
    const __m128i c11 = _mm_setr_epi32((int)tex[blk.i11[0]], (int)tex[blk.i11[1]], (int)tex[blk.i11[2]], (int)tex[blk.i11[3]]);
#endif
    return Bilerp4(c00, c10, c01, c11, _mm_load_si128((const __m128i*)blk.wTop), _mm_load_si128((const __m128i*)blk.wBottom));
}

// Four pixels at once for the renderer's usual states on screens whose width
// is a multiple of four: the depth test, chroma key on the texture, the
// colour, its usual alpha combines and the alpha test, table fog, the blends
// one-zero, alpha, add and multiply, dithering and the writes; only the
// texel fetch goes pixel by pixel. (v * 496) / 255 is mulhi(v << 1, 63737)
// and (v * 1008) / 255 is mulhi(v << 2, 64765), exactly, for 0..255.
ZGLIDE_INLINE __m128i Pack565x4(__m128i r, __m128i g, __m128i b, __m128i dither, bool on)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i r16 = _mm_packs_epi32(r, zero), g16 = _mm_packs_epi32(g, zero), b16 = _mm_packs_epi32(b, zero);
    __m128i r5, g6, b5;
    if (on) {
        const __m128i d = _mm_packs_epi32(dither, zero);
        r5 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(r16, 1), _mm_set1_epi16((short)63737)), d), 4);
        g6 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(g16, 2), _mm_set1_epi16((short)64765)), d), 4);
        b5 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(b16, 1), _mm_set1_epi16((short)63737)), d), 4);
    } else {
        r5 = _mm_srli_epi16(r16, 3);
        g6 = _mm_srli_epi16(g16, 2);
        b5 = _mm_srli_epi16(b16, 3);
    }
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r5, 11), _mm_slli_epi16(g6, 5)), b5);
}

ZGLIDE_INLINE __m128i Nine4(__m128i f)                           // F9 per lane
{
    return _mm_add_epi32(f, _mm_srli_epi32(f, 7));
}

ZGLIDE_INLINE __m128i Scale4(__m128i v, __m128i f9)              // (v * f9) >> 8 for v, f9 below 2^8, 2^9
{
    return _mm_srli_epi32(_mm_mullo_epi16(v, f9), 8);
}

// The lanes where Compare(function, value, reference) holds.
ZGLIDE_INLINE __m128i Pass4(int function, __m128i value, __m128i reference)
{
    if ((unsigned)function > 7u)
        return _mm_set1_epi32(-1);
    __m128i pass = _mm_setzero_si128();
    if (function & 1)
        pass = _mm_or_si128(pass, _mm_cmplt_epi32(value, reference));
    if (function & 2)
        pass = _mm_or_si128(pass, _mm_cmpeq_epi32(value, reference));
    if (function & 4)
        pass = _mm_or_si128(pass, _mm_cmpgt_epi32(value, reference));
    return pass;
}

ZGLIDE_INLINE int Lanes(__m128i mask)
{
    static const FxU8 kCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kCount[_mm_movemask_ps(_mm_castsi128_ps(mask))];
}

template <int COLOR, int DEPTH>
void SimdRows(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters)
{
    constexpr bool kTex = COLOR >= kFastModulate;
    const zTGlidePipe& p = *tri.pipe;
    const zTGlideSampler& sm = p.tmu[0];
    const bool texOn = kTex && sm.enabled;
    const bool writeDepth = DEPTH != kFastNoDepth && p.writeDepth;
    const __m128i depthBias = _mm_set1_epi32(p.depthBias);
    const int depthFunction = p.depthFunction;
    const bool chroma = kTex && p.chroma;
    const __m128i chromaKey = _mm_set1_epi32((int)p.chromaKey);
    const bool alphaTest = p.alphaTestFunction != GR_CMP_ALWAYS;
    const __m128i alphaRef = _mm_set1_epi32(p.alphaTestRef);
    const int alphaKind = SimdAlpha(p);
    const int blend = SimdBlend(p);
    const bool fog = (p.fogMode & 0xFF) == GR_FOG_WITH_TABLE;
    const bool early = DEPTH != kFastNoDepth && !chroma && !alphaTest;
    const bool ditherOn = p.ditherMode == GR_DITHER_2x2 || p.ditherMode == GR_DITHER_4x4;
    const __m128i constR = _mm_set1_epi32((int)((p.constantColor >> 16) & 255));
    const __m128i constG = _mm_set1_epi32((int)((p.constantColor >> 8) & 255));
    const __m128i constB = _mm_set1_epi32((int)(p.constantColor & 255));
    const __m128i constA = _mm_set1_epi32((int)(p.constantColor >> 24));
    const __m128i fogR = _mm_set1_epi32((int)((p.fogColor >> 16) & 255));
    const __m128i fogG = _mm_set1_epi32((int)((p.fogColor >> 8) & 255));
    const __m128i fogB = _mm_set1_epi32((int)(p.fogColor & 255));
    const bool needIter = COLOR == kFastIter || COLOR == kFastModulate || COLOR == kFastAdd;
    const bool needIterAlpha = alphaKind == kSimdAlphaIterTimesConst || alphaKind == kSimdAlphaTexTimesIter ||
                               alphaKind == kSimdAlphaIter;
    const __m128i mask8 = _mm_set1_epi32(255);

    const zTGlidePlane* tp = tri.tex[0];
    const zTTexFront front = TexFront(sm, tp);
    const bool sameQ = kTex && !sm.ownW;
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);

    FxU32 in = 0, chromaFail = 0, zFail = 0, aFail = 0, out = 0;
    alignas(16) zTBlock blk;
    alignas(16) FxU32 texel[4];
    alignas(16) int32_t fogIndex[4], fogValue[4];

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
        const __m128i dither = ditherOn ? _mm_setr_epi32(DitherCell(p.ditherMode, 0, y), DitherCell(p.ditherMode, 1, y),
                                                         DitherCell(p.ditherMode, 2, y), DitherCell(p.ditherMode, 3, y))
                                        : _mm_setzero_si128();
        const __m128i lodDither = sm.mipMode == GR_MIPMAP_NEAREST_DITHER
                                      ? _mm_load_si128((const __m128i*)kDitherRows.lod[y & 3]) : _mm_setzero_si128();
        FxU16* colorRow = p.color + (size_t)y * p.stride;
        FxU16* auxRow = p.aux ? p.aux + (size_t)y * p.stride : nullptr;
        const __m128i spanLo = _mm_set1_epi32(xmin - 1), spanHi = _mm_set1_epi32(xmax + 1);

        for (int x0 = xmin & ~3; x0 <= xmax; x0 += 4) {
            const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x0), lanes);
            const __m128i valid = _mm_and_si128(_mm_cmpgt_epi32(xs, spanLo), _mm_cmplt_epi32(xs, spanHi));
            const __m128 fdx = _mm_add_ps(_mm_set1_ps((float)(x0 - tri.ox)), _mm_setr_ps(0.f, 1.f, 2.f, 3.f));
            const __m128 q = _mm_add_ps(rowQ, _mm_mul_ps(gxQ, fdx));
            const int validCount = Lanes(valid);
            in += (FxU32)validCount;

            // the depth test first when nothing else can reject: only survivors need a texel
            __m128i alive = valid, depth = _mm_setzero_si128(), depthPass = valid;
            if (DEPTH != kFastNoDepth) {
                if (DEPTH == kFastW)
                    depth = ClampI(_mm_add_epi32(WDepth4(q), depthBias), 0, 65535);
                else {
                    const __m128 z = _mm_add_ps(rowZ, _mm_mul_ps(gxZ, fdx));
                    const __m128i zi = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(65535.f)));
                    depth = ClampI(_mm_add_epi32(zi, depthBias), 0, 65535);
                }
                const __m128i stored = _mm_unpacklo_epi16(_mm_loadl_epi64((const __m128i*)(auxRow + x0)), _mm_setzero_si128());
                depthPass = Pass4(depthFunction, depth, stored);
                if (early) {
                    alive = _mm_and_si128(valid, depthPass);
                    zFail += (FxU32)(validCount - Lanes(alive));
                }
            }
            if (!_mm_movemask_ps(_mm_castsi128_ps(alive)))
                continue;

            __m128i tx = _mm_setzero_si128();
            if (kTex) {
                _mm_store_si128((__m128i*)texel, _mm_setzero_si128());
                if (texOn) {
                    TexFrontHalf(front, _mm_add_ps(rowS, _mm_mul_ps(gxS, fdx)), _mm_add_ps(rowT, _mm_mul_ps(gxT, fdx)),
                                 sameQ ? q : _mm_add_ps(rowTQ, _mm_mul_ps(gxTQ, fdx)), lodDither, blk);
                    if (blk.uniform)
                        _mm_store_si128((__m128i*)texel, Texels4(sm, blk));
                    else
                        for (int bits = _mm_movemask_ps(_mm_castsi128_ps(alive)); bits; bits &= bits - 1) {
                            const int i = __builtin_ctz((unsigned)bits);
                            texel[i] = TexelOf(sm, blk, i);
                        }
                }
                tx = _mm_load_si128((const __m128i*)texel);
                if (chroma) {
                    const __m128i keyed = _mm_and_si128(alive, _mm_cmpeq_epi32(_mm_and_si128(tx, _mm_set1_epi32(0xFFFFFF)), chromaKey));
                    chromaFail += (FxU32)Lanes(keyed);
                    alive = _mm_andnot_si128(keyed, alive);
                }
            }
            if (DEPTH != kFastNoDepth && !early) {
                const __m128i failing = _mm_andnot_si128(depthPass, alive);
                zFail += (FxU32)Lanes(failing);
                alive = _mm_and_si128(alive, depthPass);
            }

            __m128i r = constR, g = constG, b = constB, a = constA, ia = _mm_setzero_si128();
            if (needIter) {
                r = Clamp255x4(_mm_add_ps(rowC[0], _mm_mul_ps(gxC[0], fdx)));
                g = Clamp255x4(_mm_add_ps(rowC[1], _mm_mul_ps(gxC[1], fdx)));
                b = Clamp255x4(_mm_add_ps(rowC[2], _mm_mul_ps(gxC[2], fdx)));
            }
            if (needIterAlpha)
                ia = Clamp255x4(_mm_add_ps(rowC[3], _mm_mul_ps(gxC[3], fdx)));
            const __m128i ta = _mm_srli_epi32(tx, 24);
            if (kTex) {
                const __m128i tr = _mm_and_si128(_mm_srli_epi32(tx, 16), mask8);
                const __m128i tg = _mm_and_si128(_mm_srli_epi32(tx, 8), mask8);
                const __m128i tb = _mm_and_si128(tx, mask8);
                if (COLOR == kFastModulate) {
                    r = Scale4(tr, Nine4(r));
                    g = Scale4(tg, Nine4(g));
                    b = Scale4(tb, Nine4(b));
                } else if (COLOR == kFastDecal) {
                    r = tr;
                    g = tg;
                    b = tb;
                } else {
                    r = ClampI(_mm_add_epi32(tr, r), 0, 255);
                    g = ClampI(_mm_add_epi32(tg, g), 0, 255);
                    b = ClampI(_mm_add_epi32(tb, b), 0, 255);
                }
            }
            switch (alphaKind) {
            case kSimdAlphaIterTimesConst: a = Scale4(ia, Nine4(constA)); break;
            case kSimdAlphaTexTimesIter:   a = Scale4(ta, Nine4(ia)); break;
            case kSimdAlphaIter:           a = ia; break;
            default:                       break;
            }
            if (alphaTest) {
                const __m128i pass = Pass4(p.alphaTestFunction, a, alphaRef);
                aFail += (FxU32)Lanes(_mm_andnot_si128(pass, alive));
                alive = _mm_and_si128(alive, pass);
            }
            const int aliveCount = Lanes(alive);
            if (!aliveCount)
                continue;

            if (fog) {
                // as FogFromQ: the table position from the bits of 1/w, then between two entries
                const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(q, _mm_setzero_ps()));
                __m128i t = _mm_srai_epi32(_mm_sub_epi32(_mm_set1_epi32(0x3F800000), _mm_castps_si128(q)), 13);
                t = Select(_mm_cmpgt_epi32(t, _mm_setzero_si128()), t, _mm_setzero_si128());
                t = Select(_mm_cmpgt_epi32(t, _mm_set1_epi32(63 << 8)), _mm_set1_epi32(63 << 8), t);
                _mm_store_si128((__m128i*)fogIndex, Select(positive, t, _mm_set1_epi32(63 << 8)));
                for (int i = 0; i < 4; ++i) {
                    const int at = fogIndex[i] >> 8, frac = fogIndex[i] & 255;
                    fogValue[i] = at >= 63 ? p.fogTable[63]
                                           : p.fogTable[at] + (((p.fogTable[at + 1] - p.fogTable[at]) * frac) >> 8);
                }
                const __m128i f9 = Nine4(_mm_load_si128((const __m128i*)fogValue));
                // c + (((fog - c) * f9) >> 8): signed products through multiply-add with zero high halves
                r = _mm_add_epi32(r, _mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(fogR, r), f9), 8));
                g = _mm_add_epi32(g, _mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(fogG, g), f9), 8));
                b = _mm_add_epi32(b, _mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(fogB, b), f9), 8));
            }

            const __m128i oldColor = _mm_loadl_epi64((const __m128i*)(colorRow + x0));
            if (blend != kSimdBlendOff) {
                const __m128i d = _mm_unpacklo_epi16(oldColor, _mm_setzero_si128());
                const __m128i d5r = _mm_srli_epi32(d, 11), d6g = _mm_and_si128(_mm_srli_epi32(d, 5), _mm_set1_epi32(63));
                const __m128i d5b = _mm_and_si128(d, _mm_set1_epi32(31));
                const __m128i dr = _mm_or_si128(_mm_slli_epi32(d5r, 3), _mm_srli_epi32(d5r, 2));
                const __m128i dg = _mm_or_si128(_mm_slli_epi32(d6g, 2), _mm_srli_epi32(d6g, 4));
                const __m128i db = _mm_or_si128(_mm_slli_epi32(d5b, 3), _mm_srli_epi32(d5b, 2));
                if (blend == kSimdBlendAlpha) {
                    const __m128i s9 = Nine4(a), d9 = _mm_sub_epi32(_mm_set1_epi32(256), s9);
                    r = _mm_add_epi32(Scale4(r, s9), Scale4(dr, d9));
                    g = _mm_add_epi32(Scale4(g, s9), Scale4(dg, d9));
                    b = _mm_add_epi32(Scale4(b, s9), Scale4(db, d9));
                } else if (blend == kSimdBlendAdd) {
                    const __m128i s9 = Nine4(a);
                    r = ClampI(_mm_add_epi32(Scale4(r, s9), dr), 0, 255);
                    g = ClampI(_mm_add_epi32(Scale4(g, s9), dg), 0, 255);
                    b = ClampI(_mm_add_epi32(Scale4(b, s9), db), 0, 255);
                } else {
                    r = Scale4(r, Nine4(dr));
                    g = Scale4(g, Nine4(dg));
                    b = Scale4(b, Nine4(db));
                }
            }
            const __m128i alive16 = _mm_packs_epi32(alive, _mm_setzero_si128());
            const __m128i color = Pack565x4(r, g, b, dither, ditherOn);
            _mm_storel_epi64((__m128i*)(colorRow + x0), Select(alive16, color, oldColor));
            if (writeDepth) {
                const __m128i d16 = _mm_packs_epi32(_mm_sub_epi32(depth, _mm_set1_epi32(32768)), _mm_setzero_si128());
                const __m128i newDepth = _mm_xor_si128(d16, _mm_set1_epi16((short)0x8000));    // 0..65535 as 16 bits
                const __m128i oldDepth = _mm_loadl_epi64((const __m128i*)(auxRow + x0));
                _mm_storel_epi64((__m128i*)(auxRow + x0), Select(alive16, newDepth, oldDepth));
            }
            out += (FxU32)aliveCount;
        }
    }
    counters.pixelsIn += in;
    counters.chromaFail += chromaFail;
    counters.zFuncFail += zFail;
    counters.aFuncFail += aFail;
    counters.pixelsOut += out;
}
