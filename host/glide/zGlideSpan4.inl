// ============================================================================
//  zGlideSpan4.inl - the vector pixel loops and their helpers
//
//  Included twice by zGlideRaster.cpp: once for the SSE2 baseline, four
//  pixels in a vector, and once in namespace avx2, built for AVX2 (chosen at
//  run time where the processor has it), eight pixels in a vector, or four
//  in each of two rows where rows are short, or for narrow triangles the
//  pixels of successive rows one after another. The loops are written once over
//  the lane operations below; each lane does the same integer and
//  single-precision arithmetic as the scalar definitions, so both widths and
//  both arrangements give the same pixels.
// ============================================================================

// ---- lane operations -------------------------------------------------------------
#ifdef ZGLIDE_AVX2
constexpr int kLanes = 8;
using zVI = __m256i;
using zVF = __m256;
ZGLIDE_INLINE zVI I(int v) { return _mm256_set1_epi32(v); }
ZGLIDE_INLINE zVF F(float v) { return _mm256_set1_ps(v); }
ZGLIDE_INLINE zVI Zero() { return _mm256_setzero_si256(); }
ZGLIDE_INLINE zVI Add(zVI a, zVI b) { return _mm256_add_epi32(a, b); }
ZGLIDE_INLINE zVI Sub(zVI a, zVI b) { return _mm256_sub_epi32(a, b); }
ZGLIDE_INLINE zVI And(zVI a, zVI b) { return _mm256_and_si256(a, b); }
ZGLIDE_INLINE zVI Or(zVI a, zVI b) { return _mm256_or_si256(a, b); }
ZGLIDE_INLINE zVI AndNot(zVI a, zVI b) { return _mm256_andnot_si256(a, b); }       // ~a & b
ZGLIDE_INLINE zVI Gt(zVI a, zVI b) { return _mm256_cmpgt_epi32(a, b); }
ZGLIDE_INLINE zVI Eq(zVI a, zVI b) { return _mm256_cmpeq_epi32(a, b); }
template <int N> ZGLIDE_INLINE zVI Sra(zVI a) { return _mm256_srai_epi32(a, N); }
template <int N> ZGLIDE_INLINE zVI Srl(zVI a) { return _mm256_srli_epi32(a, N); }
template <int N> ZGLIDE_INLINE zVI Sll(zVI a) { return _mm256_slli_epi32(a, N); }
template <int N> ZGLIDE_INLINE zVI Srl16(zVI a) { return _mm256_srli_epi16(a, N); }
template <int N> ZGLIDE_INLINE zVI Sll16(zVI a) { return _mm256_slli_epi16(a, N); }
template <int M> ZGLIDE_INLINE zVI Shuffle(zVI a) { return _mm256_shuffle_epi32(a, M); }
ZGLIDE_INLINE zVI Add16(zVI a, zVI b) { return _mm256_add_epi16(a, b); }
ZGLIDE_INLINE zVI Mul16(zVI a, zVI b) { return _mm256_mullo_epi16(a, b); }
ZGLIDE_INLINE zVI MulHiU16(zVI a, zVI b) { return _mm256_mulhi_epu16(a, b); }
ZGLIDE_INLINE zVI Madd16(zVI a, zVI b) { return _mm256_madd_epi16(a, b); }
ZGLIDE_INLINE zVI Set16(short v) { return _mm256_set1_epi16(v); }
ZGLIDE_INLINE zVI Lo8(zVI a, zVI b) { return _mm256_unpacklo_epi8(a, b); }
ZGLIDE_INLINE zVI Hi8(zVI a, zVI b) { return _mm256_unpackhi_epi8(a, b); }
ZGLIDE_INLINE zVI Pack32(zVI a, zVI b) { return _mm256_packs_epi32(a, b); }
ZGLIDE_INLINE zVI PackU16(zVI a, zVI b) { return _mm256_packus_epi16(a, b); }
ZGLIDE_INLINE zVF FAdd(zVF a, zVF b) { return _mm256_add_ps(a, b); }
ZGLIDE_INLINE zVF FSub(zVF a, zVF b) { return _mm256_sub_ps(a, b); }
ZGLIDE_INLINE zVF FMul(zVF a, zVF b) { return _mm256_mul_ps(a, b); }
ZGLIDE_INLINE zVF FDiv(zVF a, zVF b) { return _mm256_div_ps(a, b); }
ZGLIDE_INLINE zVF FMin(zVF a, zVF b) { return _mm256_min_ps(a, b); }
ZGLIDE_INLINE zVF FMax(zVF a, zVF b) { return _mm256_max_ps(a, b); }
ZGLIDE_INLINE zVF FAnd(zVF a, zVF b) { return _mm256_and_ps(a, b); }
ZGLIDE_INLINE zVF FGt(zVF a, zVF b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
ZGLIDE_INLINE zVF FZero() { return _mm256_setzero_ps(); }
ZGLIDE_INLINE zVI Trunc(zVF a) { return _mm256_cvttps_epi32(a); }
ZGLIDE_INLINE zVF ToF(zVI a) { return _mm256_cvtepi32_ps(a); }
ZGLIDE_INLINE zVI Bits(zVF a) { return _mm256_castps_si256(a); }
ZGLIDE_INLINE zVF FBits(zVI a) { return _mm256_castsi256_ps(a); }
ZGLIDE_INLINE zVI Load(const int32_t* p) { return _mm256_load_si256((const __m256i*)p); }
ZGLIDE_INLINE zVI LoadU(const int32_t* p) { return _mm256_loadu_si256((const __m256i*)p); }
ZGLIDE_INLINE zVF LoadF(const float* p) { return _mm256_load_ps(p); }
ZGLIDE_INLINE void Store(int32_t* p, zVI v) { _mm256_store_si256((__m256i*)p, v); }
ZGLIDE_INLINE int Mask(zVI m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
ZGLIDE_INLINE int Bytes(zVI m) { return _mm256_movemask_epi8(m); }
constexpr int kAllBytes = -1;
// 16-bit pixels: kLanes of them in a 128-bit register, widened to lanes
using zV16 = __m128i;
ZGLIDE_INLINE zV16 Load16(const FxU16* p) { return _mm_loadu_si128((const __m128i*)p); }
ZGLIDE_INLINE void Store16(FxU16* p, zV16 v) { _mm_storeu_si128((__m128i*)p, v); }
ZGLIDE_INLINE zVI Widen16(zV16 v) { return _mm256_cvtepu16_epi32(v); }
ZGLIDE_INLINE zV16 Narrow16(zVI v)              // 0..65535 per lane
{
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08));
}
ZGLIDE_INLINE zV16 NarrowMask(zVI m)            // 0 or -1 per lane
{
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(m, m), 0x08));
}
#else
constexpr int kLanes = 4;
using zVI = __m128i;
using zVF = __m128;
ZGLIDE_INLINE zVI I(int v) { return _mm_set1_epi32(v); }
ZGLIDE_INLINE zVF F(float v) { return _mm_set1_ps(v); }
ZGLIDE_INLINE zVI Zero() { return _mm_setzero_si128(); }
ZGLIDE_INLINE zVI Add(zVI a, zVI b) { return _mm_add_epi32(a, b); }
ZGLIDE_INLINE zVI Sub(zVI a, zVI b) { return _mm_sub_epi32(a, b); }
ZGLIDE_INLINE zVI And(zVI a, zVI b) { return _mm_and_si128(a, b); }
ZGLIDE_INLINE zVI Or(zVI a, zVI b) { return _mm_or_si128(a, b); }
ZGLIDE_INLINE zVI AndNot(zVI a, zVI b) { return _mm_andnot_si128(a, b); }          // ~a & b
ZGLIDE_INLINE zVI Gt(zVI a, zVI b) { return _mm_cmpgt_epi32(a, b); }
ZGLIDE_INLINE zVI Eq(zVI a, zVI b) { return _mm_cmpeq_epi32(a, b); }
template <int N> ZGLIDE_INLINE zVI Sra(zVI a) { return _mm_srai_epi32(a, N); }
template <int N> ZGLIDE_INLINE zVI Srl(zVI a) { return _mm_srli_epi32(a, N); }
template <int N> ZGLIDE_INLINE zVI Sll(zVI a) { return _mm_slli_epi32(a, N); }
template <int N> ZGLIDE_INLINE zVI Srl16(zVI a) { return _mm_srli_epi16(a, N); }
template <int N> ZGLIDE_INLINE zVI Sll16(zVI a) { return _mm_slli_epi16(a, N); }
template <int M> ZGLIDE_INLINE zVI Shuffle(zVI a) { return _mm_shuffle_epi32(a, M); }
ZGLIDE_INLINE zVI Add16(zVI a, zVI b) { return _mm_add_epi16(a, b); }
ZGLIDE_INLINE zVI Mul16(zVI a, zVI b) { return _mm_mullo_epi16(a, b); }
ZGLIDE_INLINE zVI MulHiU16(zVI a, zVI b) { return _mm_mulhi_epu16(a, b); }
ZGLIDE_INLINE zVI Madd16(zVI a, zVI b) { return _mm_madd_epi16(a, b); }
ZGLIDE_INLINE zVI Set16(short v) { return _mm_set1_epi16(v); }
ZGLIDE_INLINE zVI Lo8(zVI a, zVI b) { return _mm_unpacklo_epi8(a, b); }
ZGLIDE_INLINE zVI Hi8(zVI a, zVI b) { return _mm_unpackhi_epi8(a, b); }
ZGLIDE_INLINE zVI Pack32(zVI a, zVI b) { return _mm_packs_epi32(a, b); }
ZGLIDE_INLINE zVI PackU16(zVI a, zVI b) { return _mm_packus_epi16(a, b); }
ZGLIDE_INLINE zVF FAdd(zVF a, zVF b) { return _mm_add_ps(a, b); }
ZGLIDE_INLINE zVF FSub(zVF a, zVF b) { return _mm_sub_ps(a, b); }
ZGLIDE_INLINE zVF FMul(zVF a, zVF b) { return _mm_mul_ps(a, b); }
ZGLIDE_INLINE zVF FDiv(zVF a, zVF b) { return _mm_div_ps(a, b); }
ZGLIDE_INLINE zVF FMin(zVF a, zVF b) { return _mm_min_ps(a, b); }
ZGLIDE_INLINE zVF FMax(zVF a, zVF b) { return _mm_max_ps(a, b); }
ZGLIDE_INLINE zVF FAnd(zVF a, zVF b) { return _mm_and_ps(a, b); }
ZGLIDE_INLINE zVF FGt(zVF a, zVF b) { return _mm_cmpgt_ps(a, b); }
ZGLIDE_INLINE zVF FZero() { return _mm_setzero_ps(); }
ZGLIDE_INLINE zVI Trunc(zVF a) { return _mm_cvttps_epi32(a); }
ZGLIDE_INLINE zVF ToF(zVI a) { return _mm_cvtepi32_ps(a); }
ZGLIDE_INLINE zVI Bits(zVF a) { return _mm_castps_si128(a); }
ZGLIDE_INLINE zVF FBits(zVI a) { return _mm_castsi128_ps(a); }
ZGLIDE_INLINE zVI Load(const int32_t* p) { return _mm_load_si128((const __m128i*)p); }
ZGLIDE_INLINE zVI LoadU(const int32_t* p) { return _mm_loadu_si128((const __m128i*)p); }
ZGLIDE_INLINE zVF LoadF(const float* p) { return _mm_load_ps(p); }
ZGLIDE_INLINE void Store(int32_t* p, zVI v) { _mm_store_si128((__m128i*)p, v); }
ZGLIDE_INLINE int Mask(zVI m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
ZGLIDE_INLINE int Bytes(zVI m) { return _mm_movemask_epi8(m); }
constexpr int kAllBytes = 0xFFFF;
// 16-bit pixels: kLanes of them in the low half of a register
using zV16 = __m128i;
ZGLIDE_INLINE zV16 Load16(const FxU16* p) { return _mm_loadl_epi64((const __m128i*)p); }
ZGLIDE_INLINE void Store16(FxU16* p, zV16 v) { _mm_storel_epi64((__m128i*)p, v); }
ZGLIDE_INLINE zVI Widen16(zV16 v) { return _mm_unpacklo_epi16(v, _mm_setzero_si128()); }
ZGLIDE_INLINE zV16 Narrow16(zVI v)              // 0..65535 per lane
{
    const __m128i biased = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), _mm_setzero_si128());
    return _mm_xor_si128(biased, _mm_set1_epi16((short)0x8000));
}
ZGLIDE_INLINE zV16 NarrowMask(zVI m)            // 0 or -1 per lane
{
    return _mm_packs_epi32(m, _mm_setzero_si128());
}
#endif
ZGLIDE_INLINE zVI Lt(zVI a, zVI b) { return Gt(b, a); }
ZGLIDE_INLINE int Lanes(zVI mask)                       // lanes set
{
#ifdef ZGLIDE_AVX2
    return __builtin_popcount((unsigned)Mask(mask));
#else
    static const FxU8 kCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kCount[Mask(mask)];
#endif
}
ZGLIDE_INLINE zV16 Select16(zV16 mask, zV16 a, zV16 b)  // mask ? a : b
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
ZGLIDE_INLINE zVF Ramp()                                // 0, 1, 2, ... by lane
{
    alignas(32) float r[kLanes];
    for (int i = 0; i < kLanes; ++i)
        r[i] = (float)i;
    return LoadF(r);
}

// ---- pixel helpers -------------------------------------------------------------
// The front half of a vector of pixels, computed side by side in lanes with
// the same single-precision operations as the scalar definitions above.
struct alignas(32) zTBlock {
    int32_t depth[kLanes];
    int32_t i00[kLanes], i10[kLanes], i01[kLanes], i11[kLanes];  // texel indices in the level (point: i00 only)
    int32_t wTop[kLanes], wBottom[kLanes];      // bilinear weights w00 | w10 << 16, w01 | w11 << 16
    int32_t level[kLanes];
    int32_t bilinear[kLanes];
    int32_t r[kLanes], g[kLanes], b[kLanes], a[kLanes];      // iterated colour, 0..255
    int32_t fogIndex[kLanes];                   // table position, 8 fraction bits
    bool    uniform;                            // all lanes with one filter (TexelsV)
    bool    neighbours;                         // every i10 is i00 + 1 and every i11 is i01 + 1
};

// mask ? a : b, for masks whose lanes are all set or all clear (comparisons)
#ifdef ZGLIDE_AVX2
ZGLIDE_INLINE zVI Select(zVI mask, zVI a, zVI b) { return _mm256_blendv_epi8(b, a, mask); }
ZGLIDE_INLINE zVI Max(zVI a, zVI b) { return _mm256_max_epi32(a, b); }
ZGLIDE_INLINE zVI Min(zVI a, zVI b) { return _mm256_min_epi32(a, b); }
#else
ZGLIDE_INLINE zVI Select(zVI mask, zVI a, zVI b) { return Or(And(mask, a), AndNot(mask, b)); }
ZGLIDE_INLINE zVI Max(zVI a, zVI b) { return Select(Gt(a, b), a, b); }
ZGLIDE_INLINE zVI Min(zVI a, zVI b) { return Select(Lt(a, b), a, b); }
#endif

// Lane i of v in every lane, and lane 0 as a number.
#ifdef ZGLIDE_AVX2
ZGLIDE_INLINE zVI Lane(zVI v, int i) { return _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(i)); }
ZGLIDE_INLINE int First(zVI v) { return _mm256_cvtsi256_si32(v); }
#else
ZGLIDE_INLINE zVI Lane(zVI v, int i)
{
    alignas(16) int32_t lane[kLanes];
    Store(lane, v);
    return I(lane[i]);
}
ZGLIDE_INLINE int First(zVI v) { return _mm_cvtsi128_si32(v); }
#endif

ZGLIDE_INLINE zVI ClampI(zVI v, int lo, int hi)
{
    return Min(Max(v, I(lo)), I(hi));
}

ZGLIDE_INLINE zVI ClampV(zVI v, zVI hi)        // 0..hi per lane
{
    return Min(Max(v, Zero()), hi);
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

// Blend4 of every lane at once: each texel's channels paired with its
// neighbour's, times the lane's paired weights. The unpacks work within
// 128-bit halves, and so do the packs that put the lanes back in order.
// The pairs come interleaved byte by byte: top01 holds lanes 0 and 1 of each
// half, top23 lanes 2 and 3.
ZGLIDE_INLINE zVI BilerpPaired(zVI top01, zVI top23, zVI bot01, zVI bot23, zVI wTop, zVI wBottom)
{
    const zVI zero = Zero();
    const zVI s0 = Add(Madd16(Lo8(top01, zero), Shuffle<0x00>(wTop)), Madd16(Lo8(bot01, zero), Shuffle<0x00>(wBottom)));
    const zVI s1 = Add(Madd16(Hi8(top01, zero), Shuffle<0x55>(wTop)), Madd16(Hi8(bot01, zero), Shuffle<0x55>(wBottom)));
    const zVI s2 = Add(Madd16(Lo8(top23, zero), Shuffle<0xAA>(wTop)), Madd16(Lo8(bot23, zero), Shuffle<0xAA>(wBottom)));
    const zVI s3 = Add(Madd16(Hi8(top23, zero), Shuffle<0xFF>(wTop)), Madd16(Hi8(bot23, zero), Shuffle<0xFF>(wBottom)));
    return PackU16(Pack32(Srl<8>(s0), Srl<8>(s1)), Pack32(Srl<8>(s2), Srl<8>(s3)));
}

ZGLIDE_INLINE zVI BilerpV(zVI c00, zVI c10, zVI c01, zVI c11, zVI wTop, zVI wBottom)
{
    return BilerpPaired(Lo8(c00, c10), Hi8(c00, c10), Lo8(c01, c11), Hi8(c01, c11), wTop, wBottom);
}

ZGLIDE_INLINE zVI FloorFixV(zVF v)
{
    v = FMax(v, F(-1073741824.f));      // NaN becomes the low limit, as FloorFix
    v = FMin(v, F(1073741824.f));
    const zVI i = Trunc(v);
    return Add(i, Bits(FGt(ToF(i), v)));
}

ZGLIDE_INLINE zVI Clamp255V(zVF v)                  // as Clamp255f
{
    return Trunc(FMin(FMax(v, FZero()), F(255.f)));
}

ZGLIDE_INLINE zVI WDepthV(zVF q)
{
    const zVI positive = Bits(FGt(q, FZero()));
    zVI t = Sra<11>(Sub(I(0x3F800000), Bits(q)));
    t = Min(Max(t, Zero()), I(0xFFFF));
    return Select(positive, t, I(0xFFFF));
}

// As FogFromQ: the table position from the bits of 1/w, the far end for 1/w <= 0.
ZGLIDE_INLINE zVI FogIndexV(zVF q)
{
    const zVI positive = Bits(FGt(q, FZero()));
    zVI t = Sra<13>(Sub(I(0x3F800000), Bits(q)));
    t = Min(Max(t, Zero()), I(63 << 8));
    return Select(positive, t, I(63 << 8));
}

// The texture front half of the lanes: level of detail, level, filter,
// texel indices and bilinear weights into the block. S, T and Q are the
// unit's iterated values of the lanes.
struct zTTexFront {
    const zTGlideSampler* sm;
    zVF gSx, gTx, gQx, gSy, gTy, gQy;
    zVI largeLod, smallLod, largeLod8, lodBias;     // the sampler's, in every lane
};

ZGLIDE_INLINE zTTexFront TexFront(const zTGlideSampler& sm, const zTGlidePlane* tp)
{
    return zTTexFront{&sm, F(tp[0].gx), F(tp[1].gx), F(tp[2].gx), F(tp[0].gy), F(tp[1].gy), F(tp[2].gy),
                      I(sm.largeLod), I(sm.smallLod), I(sm.largeLod << 8), I(sm.lodBias)};
}

// Lanes outside `live` take the level and the filter of the first live lane:
// their texels are never used, and a vector whose live lanes agree stays on
// the quick path (the edges of small triangles reach far out of them).
ZGLIDE_INLINE void TexFrontHalf(const zTTexFront& f, zVF S, zVF T, zVF Q, zVI lodDither, zTBlock& blk,
                                zVI live = I(-1))
{
    const zTGlideSampler& sm = *f.sm;
    const zVF absMask = FBits(I(0x7FFFFFFF));
    const zVF w = FDiv(F(1.0f), Q);
    const zVF s = FMul(S, w);
    const zVF t = FMul(T, w);
    zVI lod = f.largeLod8;
    if (sm.needLod) {
        // the largest screen derivative of s and t, in the order SampleUnit takes them
        zVF m = FAnd(absMask, FSub(f.gSx, FMul(s, f.gQx)));
        m = FMax(m, FAnd(absMask, FSub(f.gTx, FMul(t, f.gQx))));
        m = FMax(m, FAnd(absMask, FSub(f.gSy, FMul(s, f.gQy))));
        m = FMax(m, FAnd(absMask, FSub(f.gTy, FMul(t, f.gQy))));
        const zVF mw = FMul(m, w);
        const zVI log2 = Sra<15>(Sub(Bits(mw), I(0x3F800000)));
        lod = Select(Bits(FGt(mw, FZero())), log2, I(-32768));
        lod = Add(lod, f.lodBias);
    }
    const bool oneFilter = sm.bilinearMag == sm.bilinearMin;
    zVI bil = I(sm.bilinearMin ? -1 : 0);
    if (!oneFilter)
        bil = Select(Lt(lod, f.largeLod8), I(sm.bilinearMag ? -1 : 0), bil);
    zVI level;
    if (sm.mipMode == GR_MIPMAP_DISABLE)
        level = f.largeLod;
    else
        level = Min(Max(Sra<8>(Add(lod, lodDither)), f.largeLod), f.smallLod);
    const int liveBits = Mask(live);
    if (liveBits != (1 << kLanes) - 1) {
        const int first = __builtin_ctz((unsigned)liveBits);
        level = Select(live, level, Lane(level, first));
        if (!oneFilter)
            bil = Select(live, bil, Lane(bil, first));
    }
    Store(blk.level, level);
    Store(blk.bilinear, bil);
    // the levels' sizes, alike in all lanes nearly always
    zVF scale;
    zVI wmask, hmask, width, start = Zero();
    const int l0 = First(level);
    const int bilMask = oneFilter ? (sm.bilinearMin ? kAllBytes : 0) : Bytes(bil);
    blk.uniform = bilMask == 0 || bilMask == kAllBytes;
    if (Bytes(Eq(level, I(l0))) == kAllBytes) {
        const zTGlideLevel& lv = sm.level[l0];
        scale = F(lv.scale);
        wmask = I(lv.wmask);
        hmask = I(lv.hmask);
        width = I(lv.wmask + 1);
    } else {
        // lanes on several levels: each lane's indices counted from lane
        // 0's level (the levels are parts of one array of decoded texels),
        // so that with one filter the lanes are still fetched side by side
        alignas(32) float scales[kLanes];
        alignas(32) int32_t wmasks[kLanes], hmasks[kLanes], starts[kLanes];
        const FxU32* const first = sm.level[l0].texels;
        for (int i = 0; i < kLanes; ++i) {
            const zTGlideLevel& lv = sm.level[blk.level[i]];
            scales[i] = lv.scale;
            wmasks[i] = lv.wmask;
            hmasks[i] = lv.hmask;
            starts[i] = (int32_t)(lv.texels - first);
        }
        scale = LoadF(scales);
        wmask = Load(wmasks);
        hmask = Load(hmasks);
        width = Add(wmask, I(1));
        start = Load(starts);
    }
    const zVI off = And(bil, I(128));
    const zVI u = Sub(FloorFixV(FMul(s, scale)), off);
    const zVI v = Sub(FloorFixV(FMul(t, scale)), off);
    zVI x0 = Sra<8>(u), y0 = Sra<8>(v);
    zVI x1 = Add(x0, I(1)), y1 = Add(y0, I(1));
    if (sm.clampS) {
        x0 = ClampV(x0, wmask);
        x1 = ClampV(x1, wmask);
    } else {
        x0 = And(x0, wmask);
        x1 = And(x1, wmask);
    }
    if (sm.clampT) {
        y0 = ClampV(y0, hmask);
        y1 = ClampV(y1, hmask);
    } else {
        y0 = And(y0, hmask);
        y1 = And(y1, hmask);
    }
    // rows times width stay below 2^16: 16-bit multiplies are exact
    blk.neighbours = Bytes(Eq(x1, Add(x0, I(1)))) == kAllBytes;
    const zVI row0 = Add(Mul16(y0, width), start), row1 = Add(Mul16(y1, width), start);
    Store(blk.i00, Add(row0, x0));
    Store(blk.i10, Add(row0, x1));
    Store(blk.i01, Add(row1, x0));
    Store(blk.i11, Add(row1, x1));
    const zVI fu = And(u, I(255)), fv = And(v, I(255));
    const zVI w11 = Srl<8>(Mul16(fu, fv));
    const zVI w10 = Sub(fu, w11), w01 = Sub(fv, w11);
    const zVI w00 = Add(Sub(Sub(I(256), fu), fv), w11);
    Store(blk.wTop, Or(w00, Sll<16>(w10)));
    Store(blk.wBottom, Or(w01, Sll<16>(w11)));
}

// The texel of lane i after TexFrontHalf (indices count from lane 0's level).
ZGLIDE_INLINE FxU32 TexelOf(const zTGlideSampler& sm, const zTBlock& blk, int i)
{
    const FxU32* tex = sm.level[blk.level[0]].texels;
    if (blk.bilinear[i])
        return Blend4(tex[blk.i00[i]], tex[blk.i10[i]], tex[blk.i01[i]], tex[blk.i11[i]], blk.wTop[i], blk.wBottom[i]);
    return tex[blk.i00[i]];
}

// The texels of all lanes at one index after TexFrontHalf. With AVX2 a
// gather: on the processors we measured as quick as loading lane by lane
// (and a third of the instructions, with the indices taken out of their
// register one by one).
ZGLIDE_INLINE zVI Fetch(const FxU32* tex, const int32_t* index)
{
#ifdef ZGLIDE_AVX2
    return _mm256_i32gather_epi32((const int*)tex, Load(index), 4);
#else
    return _mm_setr_epi32((int)tex[index[0]], (int)tex[index[1]], (int)tex[index[2]], (int)tex[index[3]]);
#endif
}

#ifdef ZGLIDE_AVX2
// Each texel with its right-hand neighbour, two texels in one load, for lanes
// first, first + 1 (low half) and first + 4, first + 5 (high half), the bytes
// interleaved as Lo8 of the two would give them.
ZGLIDE_INLINE zVI Pairs(const FxU32* tex, const int32_t* index, int first)
{
    auto pair = [&](int lane) {
        long long v;
        std::memcpy(&v, tex + index[lane], 8);
        return v;
    };
    const __m128i lo = _mm_set_epi64x(pair(first + 1), pair(first));
    const __m128i hi = _mm_set_epi64x(pair(first + 5), pair(first + 4));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
                                                0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    return _mm256_shuffle_epi8(both, interleave);
}
#endif

// The texels of all lanes after TexFrontHalf when they share a filter:
// fetched side by side and blended as Blend4 does, lane by lane.
// Every index is within the level, also in lanes outside the span.
ZGLIDE_INLINE zVI TexelsV(const zTGlideSampler& sm, const zTBlock& blk)
{
    const FxU32* tex = sm.level[blk.level[0]].texels;
#ifdef ZGLIDE_AVX2
    if (blk.bilinear[0] && blk.neighbours)
        return BilerpPaired(Pairs(tex, blk.i00, 0), Pairs(tex, blk.i00, 2), Pairs(tex, blk.i01, 0),
                            Pairs(tex, blk.i01, 2), Load(blk.wTop), Load(blk.wBottom));
#endif
    const zVI c00 = Fetch(tex, blk.i00);
    if (!blk.bilinear[0])
        return c00;
    return BilerpV(c00, Fetch(tex, blk.i10), Fetch(tex, blk.i01), Fetch(tex, blk.i11), Load(blk.wTop), Load(blk.wBottom));
}

// 8-bit channels to 5-6-5, in the low 16 bits of each lane (the 16-bit
// operations leave the zero high halves alone). (v * 496) / 255 is
// mulhi(v << 1, 63737) and (v * 1008) / 255 is mulhi(v << 2, 64765),
// exactly, for 0..255.
ZGLIDE_INLINE zVI Pack565V(zVI r, zVI g, zVI b, zVI dither, bool on)
{
    zVI r5, g6, b5;
    if (on) {
        r5 = Srl16<4>(Add16(MulHiU16(Sll16<1>(r), Set16((short)63737)), dither));
        g6 = Srl16<4>(Add16(MulHiU16(Sll16<2>(g), Set16((short)64765)), dither));
        b5 = Srl16<4>(Add16(MulHiU16(Sll16<1>(b), Set16((short)63737)), dither));
    } else {
        r5 = Srl<3>(r);
        g6 = Srl<2>(g);
        b5 = Srl<3>(b);
    }
    return Or(Or(Sll<11>(r5), Sll<5>(g6)), b5);
}

ZGLIDE_INLINE zVI Nine(zVI f)                           // F9 per lane
{
    return Add(f, Srl<7>(f));
}

ZGLIDE_INLINE zVI Scale(zVI v, zVI f9)                  // (v * f9) >> 8 for v, f9 below 2^8, 2^9
{
    return Srl<8>(Mul16(v, f9));
}

// The lanes where Compare(function, value, reference) holds.
ZGLIDE_INLINE zVI Pass(int function, zVI value, zVI reference)
{
    if ((unsigned)function > 7u)
        return I(-1);
    zVI pass = Zero();
    if (function & 1)
        pass = Or(pass, Lt(value, reference));
    if (function & 2)
        pass = Or(pass, Eq(value, reference));
    if (function & 4)
        pass = Or(pass, Gt(value, reference));
    return pass;
}

// The colour from 5-6-5, each channel widened by repeating its top bits.
ZGLIDE_INLINE void Unpack565V(zVI d, zVI& r, zVI& g, zVI& b)
{
    const zVI d5r = Srl<11>(d), d6g = And(Srl<5>(d), I(63)), d5b = And(d, I(31));
    r = Or(Sll<3>(d5r), Srl<2>(d5r));
    g = Or(Sll<2>(d6g), Srl<4>(d6g));
    b = Or(Sll<3>(d5b), Srl<2>(d5b));
}

// Where the pixels of a vector are: in one row,
struct zTRowAt {
    static constexpr bool kPerLane = false;
    FxU16* color;
    FxU16* aux;
    ZGLIDE_INLINE zV16 LoadColor() const { return Load16(color); }
    ZGLIDE_INLINE zV16 LoadAux() const { return Load16(aux); }
    ZGLIDE_INLINE void StoreColor(zV16 v) const { Store16(color, v); }
    ZGLIDE_INLINE void StoreAux(zV16 v) const { Store16(aux, v); }
};

#ifdef ZGLIDE_AVX2
// or four in each of two rows (lanes 0 to 3 in the first).
struct zTPairAt {
    static constexpr bool kPerLane = false;
    FxU16* color[2];
    FxU16* aux[2];
    static ZGLIDE_INLINE zV16 Load(FxU16* const* at)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)at[0]), _mm_loadl_epi64((const __m128i*)at[1]));
    }
    static ZGLIDE_INLINE void Store(FxU16* const* at, zV16 v)
    {
        _mm_storel_epi64((__m128i*)at[0], v);
        _mm_storel_epi64((__m128i*)at[1], _mm_unpackhi_epi64(v, v));
    }
    ZGLIDE_INLINE zV16 LoadColor() const { return Load(color); }
    ZGLIDE_INLINE zV16 LoadAux() const { return Load(aux); }
    ZGLIDE_INLINE void StoreColor(zV16 v) const { Store(color, v); }
    ZGLIDE_INLINE void StoreAux(zV16 v) const { Store(aux, v); }
};

// or one pixel anywhere in each lane, at its offset from the buffers' start.
// Lanes from `count` on are outside the triangle: they read a live lane's
// pixel and are never written. Only the lanes drawn are stored, so the old
// pixels are read only where the pipeline needs them.
struct zTLaneAt {
    static constexpr bool kPerLane = true;
    FxU16* colorBase;
    FxU16* auxBase;
    const int32_t* offset;
    int count;
    ZGLIDE_INLINE zV16 Load(const FxU16* base) const
    {
        const int32_t* o = offset;
        return _mm_setr_epi16((short)base[o[0]], (short)base[o[1]], (short)base[o[2]], (short)base[o[3]],
                              (short)base[o[4]], (short)base[o[5]], (short)base[o[6]], (short)base[o[7]]);
    }
    ZGLIDE_INLINE void Store(FxU16* base, zV16 v) const
    {
        alignas(16) FxU16 lane[kLanes];
        _mm_store_si128((__m128i*)lane, v);
        for (int i = 0; i < count; ++i)
            base[offset[i]] = lane[i];
    }
    ZGLIDE_INLINE zV16 LoadColor() const { return Load(colorBase); }
    ZGLIDE_INLINE zV16 LoadAux() const { return Load(auxBase); }
    ZGLIDE_INLINE void StoreColor(zV16 v) const { Store(colorBase, v); }
    ZGLIDE_INLINE void StoreAux(zV16 v) const { Store(auxBase, v); }
    static ZGLIDE_INLINE void StoreLanes(FxU16* base, const int32_t* offset, zV16 v, int bits)
    {
        if (bits == (1 << kLanes) - 1) {        // the usual case: straight through
            base[offset[0]] = (FxU16)_mm_extract_epi16(v, 0);
            base[offset[1]] = (FxU16)_mm_extract_epi16(v, 1);
            base[offset[2]] = (FxU16)_mm_extract_epi16(v, 2);
            base[offset[3]] = (FxU16)_mm_extract_epi16(v, 3);
            base[offset[4]] = (FxU16)_mm_extract_epi16(v, 4);
            base[offset[5]] = (FxU16)_mm_extract_epi16(v, 5);
            base[offset[6]] = (FxU16)_mm_extract_epi16(v, 6);
            base[offset[7]] = (FxU16)_mm_extract_epi16(v, 7);
            return;
        }
        alignas(16) FxU16 lane[kLanes];
        _mm_store_si128((__m128i*)lane, v);
        for (; bits; bits &= bits - 1) {
            const int i = __builtin_ctz((unsigned)bits);
            base[offset[i]] = lane[i];
        }
    }
};

// One row's part of a vector of two rows: the span still to draw from start,
// the vector's first pixel x0 (moved back to end within the row).
struct zTHalfSpan {
    int start, xmax, x0;
    FxU16* color;
    FxU16* aux;
    const int32_t* ditherCells;
    const int32_t* lodCells;
};

// The entries of a 16-entry table at each lane's index 0..15.
ZGLIDE_INLINE zVI Square(const int32_t* table, zVI index)
{
    const __m256 low = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Load(table), index));
    const __m256 high = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Load(table + 8), index));
    return _mm256_castps_si256(_mm256_blendv_ps(low, high, _mm256_castsi256_ps(Sll<28>(index))));
}

ZGLIDE_INLINE zVI Halves(int a, int b) { return _mm256_setr_epi32(a, a, a, a, b, b, b, b); }
ZGLIDE_INLINE zVF Halves(float a, float b) { return _mm256_setr_ps(a, a, a, a, b, b, b, b); }
ZGLIDE_INLINE zVI Halves(const int32_t* a, const int32_t* b)    // four values from each
{
    return _mm256_setr_m128i(_mm_loadu_si128((const __m128i*)a), _mm_loadu_si128((const __m128i*)b));
}
#endif

// The planes at the lanes' rows, as the scalar base + gy * dy.
struct zTRowPlanes {
    zVF c[4], z, q, s, t, tq;
};

// Each plane's base and row step in every lane, taken from the triangle once:
// the vector stores in the loops may alias anything, so values read through
// the triangle would be read again for every vector.
struct zTPlaneRows {
    struct zTPair {
        zVF base, gy;
    };
    zTPair c[4], z, q, s, t, tq;
    static ZGLIDE_INLINE zTPair Of(const zTGlidePlane& plane) { return zTPair{F(plane.base), F(plane.gy)}; }
    ZGLIDE_INLINE zTPlaneRows(const zTGlideTri& tri, const zTGlidePlane* tp)
        : c{Of(tri.rgba[0]), Of(tri.rgba[1]), Of(tri.rgba[2]), Of(tri.rgba[3])}, z(Of(tri.z)), q(Of(tri.q)),
          s(Of(tp[0])), t(Of(tp[1])), tq(Of(tp[2]))
    {
    }
    ZGLIDE_INLINE zTRowPlanes At(zVF fdy) const
    {
        auto row = [&](const zTPair& plane) { return FAdd(plane.base, FMul(plane.gy, fdy)); };
        return zTRowPlanes{{row(c[0]), row(c[1]), row(c[2]), row(c[3])}, row(z), row(q), row(s), row(t), row(tq)};
    }
};

#ifdef ZGLIDE_AVX2
// Triangles narrower than this are drawn a pixel per lane (zTLaneAt).
constexpr int kPackedWidth = 16;
// The lanes below n set: the vector at kLowLanes + kLanes - n.
alignas(32) constexpr int32_t kLowLanes[2 * kLanes] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

#endif

// A vector of pixels at once for the renderer's usual states on screens
// whose width is a multiple of the lanes: the depth test, chroma key on the
// texture, the colour, its usual alpha combines and the alpha test, table
// fog, the blends one-zero, alpha, add and multiply, dithering and the
// writes.
template <int COLOR, int DEPTH>
void SimdRows(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters)
{
    constexpr bool kTex = COLOR >= kFastModulate;
    const zTGlidePipe& p = *tri.pipe;
    const zTGlideSampler& sm = p.tmu[0];
    const bool texOn = kTex && sm.enabled;
    const bool writeDepth = DEPTH != kFastNoDepth && p.writeDepth;
    const zVI depthBias = I(p.depthBias);
    const int depthFunction = p.depthFunction;
    const bool chroma = kTex && p.chroma;
    const zVI chromaKey = I((int)p.chromaKey);
    const bool alphaTest = p.alphaTestFunction != GR_CMP_ALWAYS;
    const zVI alphaRef = I(p.alphaTestRef);
    const int alphaKind = SimdAlpha(p);
    const int blend = SimdBlend(p);
    const bool fog = (p.fogMode & 0xFF) == GR_FOG_WITH_TABLE;
    const bool early = DEPTH != kFastNoDepth && !chroma && !alphaTest;
    const int ditherKind = DitherKind(p.ditherMode);
    const bool ditherOn = ditherKind != 0;
    const bool mipDither = sm.mipMode == GR_MIPMAP_NEAREST_DITHER;
    const zVI constR = I((int)((p.constantColor >> 16) & 255));
    const zVI constG = I((int)((p.constantColor >> 8) & 255));
    const zVI constB = I((int)(p.constantColor & 255));
    const zVI constA = I((int)(p.constantColor >> 24));
    const zVI fogR = I((int)((p.fogColor >> 16) & 255));
    const zVI fogG = I((int)((p.fogColor >> 8) & 255));
    const zVI fogB = I((int)(p.fogColor & 255));
    const bool needIter = COLOR == kFastIter || COLOR == kFastModulate || COLOR == kFastAdd;
    const bool needIterAlpha = alphaKind == kSimdAlphaIterTimesConst || alphaKind == kSimdAlphaTexTimesIter ||
                               alphaKind == kSimdAlphaIter;
    const zVI mask8 = I(255);

    const zTGlidePlane* tp = tri.tex[0];
    const zTTexFront front = TexFront(sm, tp);
    const zTPlaneRows planeRows(tri, tp);
    const bool sameQ = kTex && !sm.ownW;
    const zVF ramp = Ramp();
    const zVI lanes = Trunc(ramp);

    FxU32 in = 0, chromaFail = 0, zFail = 0, aFail = 0, out = 0;
    zTBlock blk;
    alignas(32) FxU32 texel[kLanes];
    alignas(32) int32_t fogValue[kLanes];

    // One vector of pixels: its lanes' row values of the planes, the steps
    // along the row, which lanes are in the span, their dither and where their
    // pixels are.
    const zVF gxC[4] = {F(tri.rgba[0].gx), F(tri.rgba[1].gx), F(tri.rgba[2].gx), F(tri.rgba[3].gx)};
    const zVF gxZ = F(tri.z.gx), gxQ = F(tri.q.gx), gxS = F(tp[0].gx), gxT = F(tp[1].gx), gxTQ = F(tp[2].gx);
    auto pixels = [&](const zTRowPlanes& rp, zVF fdx, zVI valid, bool whole, zVI dither, zVI lodDither,
                      const auto& at) ZGLIDE_LAMBDA_INLINE {
        const zVF q = FAdd(rp.q, FMul(gxQ, fdx));
        const int validCount = whole ? kLanes : Lanes(valid);
        in += (FxU32)validCount;

        // the depth test first when nothing else can reject: only survivors need a texel
        zVI alive = valid, depth = Zero(), depthPass = valid;
        if (DEPTH != kFastNoDepth) {
            if (DEPTH == kFastW)
                depth = ClampI(Add(WDepthV(q), depthBias), 0, 65535);
            else {
                const zVF z = FAdd(rp.z, FMul(gxZ, fdx));
                depth = ClampI(Add(Trunc(FMin(FMax(z, FZero()), F(65535.f))), depthBias), 0, 65535);
            }
            depthPass = depthFunction == GR_CMP_ALWAYS ? I(-1) : Pass(depthFunction, depth, Widen16(at.LoadAux()));
            if (early) {
                alive = And(valid, depthPass);
                zFail += (FxU32)(validCount - Lanes(alive));
            }
        }
        if (!Mask(alive))
            return;

        zVI tx = Zero();
        if (kTex && texOn) {
            TexFrontHalf(front, FAdd(rp.s, FMul(gxS, fdx)), FAdd(rp.t, FMul(gxT, fdx)),
                         sameQ ? q : FAdd(rp.tq, FMul(gxTQ, fdx)), lodDither, blk, alive);
            if (blk.uniform)
                tx = TexelsV(sm, blk);
            else {
                Store((int32_t*)texel, Zero());
                for (int bits = Mask(alive); bits; bits &= bits - 1) {
                    const int i = __builtin_ctz((unsigned)bits);
                    texel[i] = TexelOf(sm, blk, i);
                }
                tx = Load((const int32_t*)texel);
            }
        }
        if (chroma) {
            const zVI keyed = And(alive, Eq(And(tx, I(0xFFFFFF)), chromaKey));
            chromaFail += (FxU32)Lanes(keyed);
            alive = AndNot(keyed, alive);
        }
        if (DEPTH != kFastNoDepth && !early) {
            zFail += (FxU32)Lanes(AndNot(depthPass, alive));
            alive = And(alive, depthPass);
        }

        zVI r = constR, g = constG, b = constB, a = constA, ia = Zero();
        if (needIter) {
            r = Clamp255V(FAdd(rp.c[0], FMul(gxC[0], fdx)));
            g = Clamp255V(FAdd(rp.c[1], FMul(gxC[1], fdx)));
            b = Clamp255V(FAdd(rp.c[2], FMul(gxC[2], fdx)));
        }
        if (needIterAlpha)
            ia = Clamp255V(FAdd(rp.c[3], FMul(gxC[3], fdx)));
        const zVI ta = Srl<24>(tx);
        if (kTex) {
            const zVI tr = And(Srl<16>(tx), mask8);
            const zVI tg = And(Srl<8>(tx), mask8);
            const zVI tb = And(tx, mask8);
            if (COLOR == kFastModulate) {
                r = Scale(tr, Nine(r));
                g = Scale(tg, Nine(g));
                b = Scale(tb, Nine(b));
            } else if (COLOR == kFastDecal) {
                r = tr;
                g = tg;
                b = tb;
            } else {
                r = ClampI(Add(tr, r), 0, 255);
                g = ClampI(Add(tg, g), 0, 255);
                b = ClampI(Add(tb, b), 0, 255);
            }
        }
        switch (alphaKind) {
        case kSimdAlphaIterTimesConst: a = Scale(ia, Nine(constA)); break;
        case kSimdAlphaTexTimesIter:   a = Scale(ta, Nine(ia)); break;
        case kSimdAlphaIter:           a = ia; break;
        default:                       break;
        }
        if (alphaTest) {
            const zVI pass = Pass(p.alphaTestFunction, a, alphaRef);
            aFail += (FxU32)Lanes(AndNot(pass, alive));
            alive = And(alive, pass);
        }
        const int aliveCount = Lanes(alive);
        if (!aliveCount)
            return;

        if (fog) {
            // between two table entries, lane by lane
            Store(blk.fogIndex, FogIndexV(q));
            for (int i = 0; i < kLanes; ++i) {
                const int at = blk.fogIndex[i] >> 8, frac = blk.fogIndex[i] & 255;
                fogValue[i] = at >= 63 ? p.fogTable[63]
                                       : p.fogTable[at] + (((p.fogTable[at + 1] - p.fogTable[at]) * frac) >> 8);
            }
            const zVI f9 = Nine(Load(fogValue));
            // c + (((fog - c) * f9) >> 8): signed products through multiply-add with zero high halves
            r = Add(r, Sra<8>(Madd16(Sub(fogR, r), f9)));
            g = Add(g, Sra<8>(Madd16(Sub(fogG, g), f9)));
            b = Add(b, Sra<8>(Madd16(Sub(fogB, b), f9)));
        }

        constexpr bool kPerLane = std::decay_t<decltype(at)>::kPerLane;
        const zV16 oldColor = kPerLane && blend == kSimdBlendOff ? _mm_setzero_si128() : at.LoadColor();
        if (blend != kSimdBlendOff) {
            zVI dr, dg, db;
            Unpack565V(Widen16(oldColor), dr, dg, db);
            if (blend == kSimdBlendAlpha) {
                const zVI s9 = Nine(a), d9 = Sub(I(256), s9);
                r = Add(Scale(r, s9), Scale(dr, d9));
                g = Add(Scale(g, s9), Scale(dg, d9));
                b = Add(Scale(b, s9), Scale(db, d9));
            } else if (blend == kSimdBlendAdd) {
                const zVI s9 = Nine(a);
                r = ClampI(Add(Scale(r, s9), dr), 0, 255);
                g = ClampI(Add(Scale(g, s9), dg), 0, 255);
                b = ClampI(Add(Scale(b, s9), db), 0, 255);
            } else {
                r = Scale(r, Nine(dr));
                g = Scale(g, Nine(dg));
                b = Scale(b, Nine(db));
            }
        }
        const zV16 alive16 = NarrowMask(alive);
        if constexpr (kPerLane) {
            const int aliveBits = Mask(alive);
            at.StoreLanes(at.colorBase, at.offset, Narrow16(Pack565V(r, g, b, dither, ditherOn)), aliveBits);
            if (writeDepth)
                at.StoreLanes(at.auxBase, at.offset, Narrow16(depth), aliveBits);
        } else {
            at.StoreColor(Select16(alive16, Narrow16(Pack565V(r, g, b, dither, ditherOn)), oldColor));
            if (writeDepth)
                at.StoreAux(Select16(alive16, Narrow16(depth), at.LoadAux()));
        }
        out += (FxU32)aliveCount;
        };

    // one row: vectors from the span's first pixel on, the last one moved back
    // to end within the row; pixels before `start` are drawn already
    auto drawRow = [&](int y, int xmin, int xmax) ZGLIDE_LAMBDA_INLINE {
        const zTRowPlanes rp = planeRows.At(F((float)(y - tri.oy)));
        const int32_t* ditherCells = kDitherRows.cell[ditherKind][y & 3];
        const int32_t* lodCells = kDitherRows.lod[y & 3];
        FxU16* colorRow = p.color + (size_t)y * p.stride;
        FxU16* auxRow = p.aux ? p.aux + (size_t)y * p.stride : nullptr;
        const zVI spanHi = I(xmax + 1);
        const int lastStart = p.stride - kLanes;
        int x0 = std::min(xmin, lastStart);
        zVI dither, lodDither;
        auto cells = [&] {      // the dither of the vector at x0; moves only with x0 & 3
            dither = LoadU(ditherCells + (x0 & 3));
            lodDither = mipDither ? LoadU(lodCells + (x0 & 3)) : Zero();
        };
        auto advance = [&](int start) {
            const int next = std::min(start, lastStart);
            const bool moved = ((next ^ x0) & 3) != 0;
            x0 = next;
            if (moved)
                cells();
        };
        cells();
        for (int start = xmin; start <= xmax; start = x0 + kLanes, advance(start)) {
            const bool whole = x0 >= start && x0 + kLanes - 1 <= xmax;
            const zVI xs = Add(I(x0), lanes);
            const zVI valid = whole ? I(-1) : And(Gt(xs, I(start - 1)), Lt(xs, spanHi));
            const zVF fdx = FAdd(F((float)(x0 - tri.ox)), ramp);
            pixels(rp, fdx, valid, whole, dither, lodDither, zTRowAt{colorRow + x0, auxRow ? auxRow + x0 : nullptr});
        }
    };
#ifdef ZGLIDE_AVX2
    // Two rows, four pixels of each in a vector, for rows too short to fill
    // eight lanes (the edges of small triangles). Both rows are within the
    // band, so the stores of lanes outside the spans (which write back what
    // was there) never touch another thread's rows.
    auto drawPair = [&](int y, zTHalfSpan* half) ZGLIDE_LAMBDA_INLINE {
        for (int h = 0; h < 2; ++h) {
            zTHalfSpan& hs = half[h];
            hs.x0 = std::max(0, std::min(hs.start, p.stride - 4));
            hs.color = p.color + (size_t)(y + h) * p.stride;
            hs.aux = p.aux ? p.aux + (size_t)(y + h) * p.stride : nullptr;
            hs.ditherCells = kDitherRows.cell[ditherKind][(y + h) & 3];
            hs.lodCells = kDitherRows.lod[(y + h) & 3];
        }
        const zTRowPlanes rp = planeRows.At(Halves((float)(y - tri.oy), (float)(y + 1 - tri.oy)));
        const zVI quarter = And(lanes, I(3));
        while (half[0].start <= half[0].xmax || half[1].start <= half[1].xmax) {
            const zVI xs = Add(Halves(half[0].x0, half[1].x0), quarter);
            const zVI valid = And(Gt(xs, Sub(Halves(half[0].start, half[1].start), I(1))),
                                  Lt(xs, Add(Halves(half[0].xmax, half[1].xmax), I(1))));
            const zVF fdx = FAdd(ToF(Halves(half[0].x0 - tri.ox, half[1].x0 - tri.ox)), ToF(quarter));
            const zVI dither = Halves(half[0].ditherCells + (half[0].x0 & 3), half[1].ditherCells + (half[1].x0 & 3));
            const zVI lodDither = mipDither ? Halves(half[0].lodCells + (half[0].x0 & 3),
                                                     half[1].lodCells + (half[1].x0 & 3)) : Zero();
            const zTPairAt at{{half[0].color + half[0].x0, half[1].color + half[1].x0},
                              {half[0].aux ? half[0].aux + half[0].x0 : nullptr,
                               half[1].aux ? half[1].aux + half[1].x0 : nullptr}};
            pixels(rp, fdx, valid, false, dither, lodDither, at);
            for (int h = 0; h < 2; ++h) {
                zTHalfSpan& hs = half[h];
                if (hs.start <= hs.xmax) {
                    hs.start = hs.x0 + 4;
                    hs.x0 = std::min(hs.start, p.stride - 4);
                }
            }
        }
    };
#endif

    zCSpanWalker walker(tri);
    const int yEnd = std::min(tri.maxY, rowLast);
#ifdef ZGLIDE_AVX2
    // Narrow triangles: the spans of successive rows packed one after another
    // into the lanes, each lane with its own row and column, so that hardly
    // a lane is left empty.
    if (tri.maxX - tri.minX < kPackedWidth) {
        // lanes below `filled` hold the pixels waiting, by column and row;
        // the lanes above take the row being added
        zVI laneX = Zero(), laneY = Zero();
        int filled = 0;
        alignas(32) int32_t laneOffset[kLanes];
        const zVI stride = I(p.stride);
        const int32_t* const ditherSquare = kDitherRows.cellSquare[ditherKind];
        auto flush = [&]() ZGLIDE_LAMBDA_INLINE {
            const zVI live = Lt(lanes, I(filled));
            if (filled < kLanes) {          // free lanes: lane 0's pixel
                laneX = Select(live, laneX, Lane(laneX, 0));
                laneY = Select(live, laneY, Lane(laneY, 0));
            }
            Store(laneOffset, Add(_mm256_mullo_epi32(laneY, stride), laneX));
            const zVI cell = Or(Sll<2>(And(laneY, I(3))), And(laneX, I(3)));
            const zVI dither = ditherOn ? Square(ditherSquare, cell) : Zero();
            const zVI lodDither = mipDither ? Square(kDitherRows.lodSquare, cell) : Zero();
            const zTRowPlanes rp = planeRows.At(ToF(Sub(laneY, I(tri.oy))));
            const zVF fdx = ToF(Sub(laneX, I(tri.ox)));
            pixels(rp, fdx, live, filled >= kLanes, dither, lodDither,
                   zTLaneAt{p.color, p.aux, laneOffset, std::min(filled, kLanes)});
        };
        for (int y = std::max(tri.minY, rowFirst); y <= yEnd; ++y) {
            int xmin, xmax;
            if (!walker.Row(y, xmin, xmax))
                continue;
            const zVI rowY = I(y);
            for (int x = xmin, left = xmax - xmin + 1;;) {     // a row has a pixel at least
                const zVI waiting = LoadU(kLowLanes + kLanes - filled);
                laneX = Select(waiting, laneX, Add(I(x - filled), lanes));
                laneY = Select(waiting, laneY, rowY);
                const int room = kLanes - filled;
                if (left < room) {
                    filled += left;
                    break;
                }
                filled = kLanes;
                flush();
                filled = 0;
                x += room;
                left -= room;
                if (!left)
                    break;
            }
        }
        if (filled)
            flush();
    } else
#endif
    for (int y = std::max(tri.minY, rowFirst); y <= yEnd; ++y) {
        int xmin, xmax;
        const bool any = walker.Row(y, xmin, xmax);
#ifdef ZGLIDE_AVX2
        if (y + 1 <= yEnd) {
            zTHalfSpan half[2];
            half[0].start = any ? xmin : 1;         // an empty row: no lanes, at the row's start
            half[0].xmax = any ? xmax : 0;
            if (!walker.Row(y + 1, half[1].start, half[1].xmax)) {
                half[1].start = 1;
                half[1].xmax = 0;
            }
            const int w0 = std::max(0, half[0].xmax - half[0].start + 1);
            const int w1 = std::max(0, half[1].xmax - half[1].start + 1);
            if (std::max((w0 + 3) >> 2, (w1 + 3) >> 2) < ((w0 + 7) >> 3) + ((w1 + 7) >> 3))   // w0, w1 >= 0
                drawPair(y, half);
            else {
                if (w0)
                    drawRow(y, half[0].start, half[0].xmax);
                if (w1)
                    drawRow(y + 1, half[1].start, half[1].xmax);
            }
            ++y;
            continue;
        }
#endif
        if (any)
            drawRow(y, xmin, xmax);
    }
    counters.pixelsIn += in;
    counters.chromaFail += chromaFail;
    counters.zFuncFail += zFail;
    counters.aFuncFail += aFail;
    counters.pixelsOut += out;
}
