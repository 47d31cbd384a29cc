// ============================================================================
//  zGlideTestSupport.cpp - fixture, helpers and the reference rasterizer
// ============================================================================
#include "zGlideTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

std::vector<std::string> GlideTest::reports;

GrVertex Vtx(float x, float y, float r, float g, float b, float a, float oow, float s, float t)
{
    GrVertex v;
    std::memset(&v, 0, sizeof(v));
    v.x = x;
    v.y = y;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    v.oow = oow;
    v.tmuvtx[0].sow = s * oow;
    v.tmuvtx[0].tow = t * oow;
    v.tmuvtx[0].oow = oow;
    return v;
}

GrVertex Biased(GrVertex v)
{
    v.x += 786432.0f;
    v.y += 786432.0f;
    return v;
}

uint32_t Expand565(uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | ((uint32_t)((r << 3) | (r >> 2)) << 16) | ((uint32_t)((g << 2) | (g >> 4)) << 8) |
           (uint32_t)((b << 3) | (b >> 2));
}

// ---- fixture -------------------------------------------------------------------------
namespace {
void Hook(int level, const char* text)
{
    (void)level;
    GlideTest::reports.emplace_back(text);
}
} // namespace

void GlideTest::SetUp()
{
    reports.clear();
    hostGlideReset();
    hostGlideSetThreads(1);
    ASSERT_TRUE(hostGlideSetBoard("voodoo"));
    hostGlideSetLogHook(&Hook);
    grGlideInit();
    ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    grDitherMode(GR_DITHER_DISABLE);
    Clear();
}

void GlideTest::TearDown()
{
    grGlideShutdown();
    hostGlideRecord(FXFALSE);
    hostGlideRecordClear();
    hostGlideSetPresentHook(nullptr, nullptr);
    hostGlideSetLogHook(nullptr);
    hostGlideReset();
}

std::vector<uint16_t> GlideTest::Read(int x, int y, int w, int h, GrBuffer_t buffer)
{
    std::vector<uint16_t> out((size_t)w * h, 0);
    EXPECT_TRUE(grLfbReadRegion(buffer, (FxU32)x, (FxU32)y, (FxU32)w, (FxU32)h, (FxU32)w * 2, out.data()));
    return out;
}

void GlideTest::Clear(uint16_t color565, uint16_t depth)
{
    GrState saved;
    grGlideGetState(&saved);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthMask(FXTRUE);
    grColorMask(FXTRUE, FXFALSE);
    grClipWindow(0, 0, grSstScreenWidth(), grSstScreenHeight());
    grBufferClear(Expand565(color565), 0, depth);
    grGlideSetState(&saved);
}

bool GlideTest::Reported(const std::string& part) const
{
    for (const std::string& r : reports)
        if (r.find(part) != std::string::npos)
            return true;
    return false;
}

std::string Differences(const std::vector<uint16_t>& got, const std::vector<uint16_t>& want, int width, int limit)
{
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i] && shown++ < limit) {
            char line[96];
            std::snprintf(line, sizeof(line), "%d,%d: got %04X want %04X\n", (int)(i % width), (int)(i / width), got[i],
                          want[i]);
            out += line;
        }
    if (got.size() != want.size())
        out += "sizes differ\n";
    return out;
}

// ---- texel decoding ---------------------------------------------------------------------
namespace {

int Rep(int v, int bits)        // widen a field of `bits` bits to 8 by repeating its bits
{
    int out = 0, have = 0;
    while (have < 8) {
        out = (out << bits) | v;
        have += bits;
    }
    return out >> (have - 8);
}

int Sign9(int v) { return (v & 0x100) ? v - 512 : v; }

uint32_t Pack(int a, int r, int g, int b)
{
    return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

} // namespace

uint32_t RefDecodeTexel(int format, int v, const uint32_t* palette, const GuNccTable* ncc)
{
    auto rgb332 = [](int x) { return Pack(255, Rep(x >> 5, 3), Rep((x >> 2) & 7, 3), Rep(x & 3, 2)); };
    auto yiq = [&](int x) {
        const int y = (int)((ncc->packed_data[(x >> 4) / 4] >> (((x >> 4) % 4) * 8)) & 255);
        const uint32_t iw = ncc->packed_data[4 + ((x >> 2) & 3)], qw = ncc->packed_data[8 + (x & 3)];
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int shift = 18 - 9 * k;
            c[k] = std::clamp(y + Sign9((int)(iw >> shift) & 0x1FF) + Sign9((int)(qw >> shift) & 0x1FF), 0, 255);
        }
        return Pack(255, c[0], c[1], c[2]);
    };
    auto pal = [&](int x) { return 0xFF000000u | (palette[x & 255] & 0xFFFFFFu); };
    switch (format) {
    case GR_TEXFMT_RGB_332:            return rgb332(v);
    case GR_TEXFMT_YIQ_422:            return yiq(v);
    case GR_TEXFMT_ALPHA_8:            return Pack(v, v, v, v);
    case GR_TEXFMT_INTENSITY_8:        return Pack(255, v, v, v);
    case GR_TEXFMT_ALPHA_INTENSITY_44: return Pack(Rep(v >> 4, 4), Rep(v & 15, 4), Rep(v & 15, 4), Rep(v & 15, 4));
    case GR_TEXFMT_P_8:                return pal(v);
    case GR_TEXFMT_ARGB_8332:          return (rgb332(v & 255) & 0xFFFFFF) | ((uint32_t)(v >> 8) << 24);
    case GR_TEXFMT_AYIQ_8422:          return (yiq(v & 255) & 0xFFFFFF) | ((uint32_t)(v >> 8) << 24);
    case GR_TEXFMT_RGB_565:            return Pack(255, Rep(v >> 11, 5), Rep((v >> 5) & 63, 6), Rep(v & 31, 5));
    case GR_TEXFMT_ARGB_1555:
        return Pack((v >> 15) ? 255 : 0, Rep((v >> 10) & 31, 5), Rep((v >> 5) & 31, 5), Rep(v & 31, 5));
    case GR_TEXFMT_ARGB_4444:
        return Pack(Rep(v >> 12, 4), Rep((v >> 8) & 15, 4), Rep((v >> 4) & 15, 4), Rep(v & 15, 4));
    case GR_TEXFMT_ALPHA_INTENSITY_88: return Pack(v >> 8, v & 255, v & 255, v & 255);
    case GR_TEXFMT_AP_88:              return (pal(v & 255) & 0xFFFFFF) | ((uint32_t)(v >> 8) << 24);
    default:                           return 0;
    }
}

zTRefTexture RefTexture(int smallLod, int largeLod, int aspect, int format, const void* data, const uint32_t* palette,
                        const GuNccTable* ncc)
{
    zTRefTexture t;
    t.largeLod = largeLod;
    t.smallLod = smallLod;
    const int bpp = format >= 8 ? 2 : 1;
    const uint8_t* p = (const uint8_t*)data;
    for (int l = 0; l <= 8; ++l) {
        const int side = 256 >> l;
        int w = side, h = side;
        if (aspect < 3)
            h = std::max(1, side >> (3 - aspect));
        else if (aspect > 3)
            w = std::max(1, side >> (aspect - 3));
        t.wlog[l] = __builtin_ctz((unsigned)w);
        t.hlog[l] = __builtin_ctz((unsigned)h);
        if (l < largeLod || l > smallLod)
            continue;
        for (int i = 0; i < w * h; ++i) {
            const int v = bpp == 2 ? (p[0] | (p[1] << 8)) : p[0];
            p += bpp;
            t.level[l].push_back(RefDecodeTexel(format, v, palette, ncc));
        }
    }
    return t;
}

// ---- reference rasterizer -------------------------------------------------------------
namespace {

struct zTRefPlane {
    float base, gx, gy;
    int   ox, oy;
    float At(int x, int y) const { return (base + gy * (float)(y - oy)) + gx * (float)(x - ox); }
};

int64_t SnapRef(float v)
{
    double d = v;
    if (std::fabs(d) >= 524288.0)
        d -= 786432.0;
    return (int64_t)std::nearbyint(d * 16.0);
}

int Clamp8(float v)
{
    if (v < 0.f)
        return 0;
    if (v > 255.f)
        return 255;
    return (int)v;
}

uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

int FloorFix(float v)
{
    if (!(v >= -1073741824.f))
        v = -1073741824.f;
    if (v > 1073741824.f)
        v = 1073741824.f;
    const int i = (int)v;
    return (float)i > v ? i - 1 : i;
}

int RefLog2(float v)
{
    if (!(v > 0.f))
        return -32768;
    return ((int32_t)Bits(v) - 0x3F800000) >> 15;
}

int RefWDepth(float q)
{
    if (!(q > 0.f))
        return 65535;
    const int64_t t = (int64_t)0x3F800000 - Bits(q);
    if (t <= 0)
        return 0;
    return (int)std::min<int64_t>(t >> 11, 65535);
}

int RefFog(const uint8_t* table, float q)
{
    if (!(q > 0.f))
        return table[63];
    const int64_t t = (int64_t)0x3F800000 - Bits(q);
    if (t <= 0)
        return table[0];
    const int64_t idx = t >> 13;
    const int i = (int)(idx >> 8), frac = (int)(idx & 255);
    if (i >= 63)
        return table[63];
    return table[i] + (((table[i + 1] - table[i]) * frac) >> 8);
}

bool Test(int function, int a, int b)
{
    switch (function) {
    case GR_CMP_NEVER:    return false;
    case GR_CMP_LESS:     return a < b;
    case GR_CMP_EQUAL:    return a == b;
    case GR_CMP_LEQUAL:   return a <= b;
    case GR_CMP_GREATER:  return a > b;
    case GR_CMP_NOTEQUAL: return a != b;
    case GR_CMP_GEQUAL:   return a >= b;
    default:              return true;
    }
}

int Nine(int f) { return f + (f >> 7); }

int RefCombine(int function, int local, int other, int localAlpha, int factor)
{
    const int f = Nine(factor);
    int v = 0;
    switch (function) {
    case GR_COMBINE_FUNCTION_LOCAL:                                   v = local; break;
    case GR_COMBINE_FUNCTION_LOCAL_ALPHA:                             v = localAlpha; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER:                             v = (other * f) >> 8; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL:                   v = ((other * f) >> 8) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA:             v = ((other * f) >> 8) + localAlpha; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL:                 v = ((other - local) * f) >> 8; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:       v = (((other - local) * f) >> 8) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA: v = (((other - local) * f) >> 8) + localAlpha; break;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL:             v = ((-local * f) >> 8) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA:       v = ((-local * f) >> 8) + localAlpha; break;
    default:                                                          v = 0; break;
    }
    return std::clamp(v, 0, 255);
}

const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

uint16_t RefPack(int dither, int x, int y, int r, int g, int b)
{
    if (dither == GR_DITHER_DISABLE)
        return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    const int d = dither == GR_DITHER_4x4 ? kBayer[y & 3][x & 3] : (int[2][2]){{0, 8}, {12, 4}}[y & 1][x & 1];
    return (uint16_t)(((((r * 496) / 255 + d) >> 4) << 11) | ((((g * 1008) / 255 + d) >> 4) << 5) |
                      (((b * 496) / 255 + d) >> 4));
}

struct zTRgbaRef {
    int c[4];       // r, g, b, a
};

zTRgbaRef Unpack(uint32_t argb)
{
    return zTRgbaRef{{(int)((argb >> 16) & 255), (int)((argb >> 8) & 255), (int)(argb & 255), (int)(argb >> 24)}};
}

uint32_t RefSample(const zTRefTexture& t, float S, float T, float Q, const zTRefPlane& ps, const zTRefPlane& pt,
                   const zTRefPlane& pq, int x, int y, int& lodFrac)
{
    const float w = 1.0f / Q;
    const float s = S * w, tt = T * w;
    float m = std::fabs(ps.gx - s * pq.gx);
    float k = std::fabs(pt.gx - tt * pq.gx);
    m = m > k ? m : k;
    k = std::fabs(ps.gy - s * pq.gy);
    m = m > k ? m : k;
    k = std::fabs(pt.gy - tt * pq.gy);
    m = m > k ? m : k;
    const int lod = RefLog2(m * w) + t.lodBias;
    lodFrac = lod & 255;
    int level = t.largeLod;
    if (t.mipMode != GR_MIPMAP_DISABLE) {
        const int l = (lod + (t.mipMode == GR_MIPMAP_NEAREST_DITHER ? kBayer[y & 3][x & 3] * 16 : 0)) >> 8;
        level = std::clamp(l, t.largeLod, t.smallLod);
    }
    const bool bilinear = lod < (t.largeLod << 8) ? t.bilinearMag : t.bilinearMin;
    const float scale = std::ldexp(1.0f, 8 - level);
    const int tw = 1 << t.wlog[level], th = 1 << t.hlog[level];
    auto wrapS = [&](int i) { return t.clampS ? std::clamp(i, 0, tw - 1) : (i & (tw - 1)); };
    auto wrapT = [&](int i) { return t.clampT ? std::clamp(i, 0, th - 1) : (i & (th - 1)); };
    auto texel = [&](int u, int v) { return t.level[level][(size_t)wrapT(v) * tw + wrapS(u)]; };
    if (!bilinear)
        return texel(FloorFix(s * scale) >> 8, FloorFix(tt * scale) >> 8);
    const int u = FloorFix(s * scale) - 128, v = FloorFix(tt * scale) - 128;
    const int fu = u & 255, fv = v & 255;
    const int w11 = (fu * fv) >> 8, w10 = fu - w11, w01 = fv - w11, w00 = 256 - fu - fv + w11;
    const zTRgbaRef c00 = Unpack(texel(u >> 8, v >> 8)), c10 = Unpack(texel((u >> 8) + 1, v >> 8));
    const zTRgbaRef c01 = Unpack(texel(u >> 8, (v >> 8) + 1)), c11 = Unpack(texel((u >> 8) + 1, (v >> 8) + 1));
    int o[4];
    for (int i = 0; i < 4; ++i)
        o[i] = (c00.c[i] * w00 + c10.c[i] * w10 + c01.c[i] * w01 + c11.c[i] * w11) >> 8;
    return ((uint32_t)o[3] << 24) | ((uint32_t)o[0] << 16) | ((uint32_t)o[1] << 8) | (uint32_t)o[2];
}

} // namespace

zCRefRaster::zCRefRaster(int w, int h, uint16_t c, uint16_t d)
    : width(w), height(h), color((size_t)w * h, c), depth((size_t)w * h, d)
{
}

std::vector<uint16_t> zCRefRaster::Region(int x, int y, int w, int h) const
{
    std::vector<uint16_t> out;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            out.push_back(color[(size_t)j * width + i]);
    return out;
}

void zCRefRaster::Triangle(const zTRefState& s, const GrVertex& a, const GrVertex& b, const GrVertex& c)
{
    const GrVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = SnapRef(v[i]->x);
        Y[i] = SnapRef(v[i]->y);
    }
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    const int sign = area > 0 ? 1 : -1;

    // planes, anchored at the pixel holding vertex a
    const int ox = (int)std::floor((double)X[0] / 16.0), oy = (int)std::floor((double)Y[0] / 16.0);
    const double ax = (double)X[0] / 16.0, ay = (double)Y[0] / 16.0;
    const double dx1 = (double)X[1] / 16.0 - ax, dy1 = (double)Y[1] / 16.0 - ay;
    const double dx2 = (double)X[2] / 16.0 - ax, dy2 = (double)Y[2] / 16.0 - ay;
    const double det = dx1 * dy2 - dx2 * dy1;
    auto plane = [&](float fa, float fb, float fc) {
        const double d1 = (double)fb - fa, d2 = (double)fc - fa;
        const double gx = (d1 * dy2 - d2 * dy1) / det, gy = (d2 * dx1 - d1 * dx2) / det;
        const double base = fa + gx * ((ox + 0.5) - ax) + gy * ((oy + 0.5) - ay);
        return zTRefPlane{(float)base, (float)gx, (float)gy, ox, oy};
    };
    const zTRefPlane pr = plane(a.r, b.r, c.r), pg = plane(a.g, b.g, c.g), pb = plane(a.b, b.b, c.b);
    const zTRefPlane pa = plane(a.a, b.a, c.a), pz = plane(a.ooz, b.ooz, c.ooz), pq = plane(a.oow, b.oow, c.oow);
    const zTRefPlane ps = plane(a.tmuvtx[0].sow, b.tmuvtx[0].sow, c.tmuvtx[0].sow);
    const zTRefPlane pt = plane(a.tmuvtx[0].tow, b.tmuvtx[0].tow, c.tmuvtx[0].tow);

    // inward normals and the top-left rule
    int64_t nx[3], ny[3];
    bool inclusive[3];
    for (int e = 0; e < 3; ++e) {
        const int j = (e + 1) % 3;
        nx[e] = -(Y[j] - Y[e]) * sign;
        ny[e] = (X[j] - X[e]) * sign;
        inclusive[e] = nx[e] > 0 || (nx[e] == 0 && ny[e] > 0);
    }
    const int x0 = std::max({0, s.clipX0, (int)(*std::min_element(X, X + 3) / 16) - 1});
    const int x1 = std::min({width, s.clipX1, (int)(*std::max_element(X, X + 3) / 16) + 2});
    const int y0 = std::max({0, s.clipY0, (int)(*std::min_element(Y, Y + 3) / 16) - 1});
    const int y1 = std::min({height, s.clipY1, (int)(*std::max_element(Y, Y + 3) / 16) + 2});

    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int64_t px = 16 * (int64_t)x + 8, py = 16 * (int64_t)y + 8;
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                const int64_t d = nx[e] * (px - X[e]) + ny[e] * (py - Y[e]);
                inside = d > 0 || (d == 0 && inclusive[e]);
            }
            if (!inside)
                continue;
            ++counters.in;
            const size_t at = (size_t)y * width + x;
            const int ir = Clamp8(pr.At(x, y)), ig = Clamp8(pg.At(x, y)), ib = Clamp8(pb.At(x, y));
            const int ia = Clamp8(pa.At(x, y));
            const float q = pq.At(x, y);
            int dval = 0;
            if (s.depthMode == GR_DEPTHBUFFER_ZBUFFER) {
                float z = pz.At(x, y);
                z = z < 0.f ? 0.f : (z > 65535.f ? 65535.f : z);
                dval = std::clamp((int)z + s.depthBias, 0, 65535);
            } else if (s.depthMode == GR_DEPTHBUFFER_WBUFFER)
                dval = std::clamp(RefWDepth(q) + s.depthBias, 0, 65535);

            int tr = 0, tg = 0, tb = 0, ta = 0;
            if (s.texture) {
                int lodFrac;
                const zTRgbaRef t = Unpack(RefSample(s.tex, ps.At(x, y), pt.At(x, y), q, ps, pt, pq, x, y, lodFrac));
                auto factor = [&](int f, int local, int la) {
                    switch (f) {
                    case GR_COMBINE_FACTOR_LOCAL: return local;
                    case GR_COMBINE_FACTOR_LOCAL_ALPHA: return la;
                    case GR_COMBINE_FACTOR_LOD_FRACTION: return lodFrac;
                    case GR_COMBINE_FACTOR_ONE: return 255;
                    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL: return 255 - local;
                    case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA: return 255;
                    case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA: return 255 - la;
                    case GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION: return 255 - lodFrac;
                    default: return 0;
                    }
                };
                tr = RefCombine(s.texRgbFunction, t.c[0], 0, t.c[3], factor(s.texRgbFactor, t.c[0], t.c[3]));
                tg = RefCombine(s.texRgbFunction, t.c[1], 0, t.c[3], factor(s.texRgbFactor, t.c[1], t.c[3]));
                tb = RefCombine(s.texRgbFunction, t.c[2], 0, t.c[3], factor(s.texRgbFactor, t.c[2], t.c[3]));
                ta = RefCombine(s.texAlphaFunction, t.c[3], 0, t.c[3], factor(s.texAlphaFactor, t.c[3], t.c[3]));
            }
            const int it[4] = {ir, ig, ib, ia}, tx[4] = {tr, tg, tb, ta};
            const zTRgbaRef k = Unpack(s.constant);
            auto pick = [&](int which, int ch) {
                return which == GR_COMBINE_OTHER_ITERATED ? it[ch] : which == GR_COMBINE_OTHER_TEXTURE ? tx[ch] : k.c[ch];
            };
            if (s.chroma && (uint32_t)((pick(s.ccOther, 0) << 16) | (pick(s.ccOther, 1) << 8) | pick(s.ccOther, 2)) ==
                                s.chromaKey) {
                ++counters.chroma;
                continue;
            }
            if (s.depthMode != GR_DEPTHBUFFER_DISABLE && !Test(s.depthFunction, dval, depth[at])) {
                ++counters.depth;
                continue;
            }
            const int aLocal = s.acLocal == GR_COMBINE_LOCAL_ITERATED ? ia : (s.acLocal == GR_COMBINE_LOCAL_DEPTH ? dval >> 8 : k.c[3]);
            const int aOther = pick(s.acOther, 3);
            auto cfactor = [&](int f, int cl, int ch) {
                switch (f) {
                case GR_COMBINE_FACTOR_LOCAL: return cl;
                case GR_COMBINE_FACTOR_OTHER_ALPHA: return aOther;
                case GR_COMBINE_FACTOR_LOCAL_ALPHA: return aLocal;
                case GR_COMBINE_FACTOR_TEXTURE_ALPHA: return ta;
                case GR_COMBINE_FACTOR_TEXTURE_RGB: return tx[ch];
                case GR_COMBINE_FACTOR_ONE: return 255;
                case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL: return 255 - cl;
                case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA: return 255 - aOther;
                case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA: return 255 - aLocal;
                case GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA: return 255 - ta;
                default: return 0;
                }
            };
            int col[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int cl = s.ccLocal == GR_COMBINE_LOCAL_CONSTANT ? k.c[ch] : it[ch];
                col[ch] = RefCombine(s.ccFunction, cl, pick(s.ccOther, ch), aLocal, cfactor(s.ccFactor, cl, ch));
                if (s.ccInvert)
                    col[ch] = 255 - col[ch];
            }
            int alpha = RefCombine(s.acFunction, aLocal, aOther, aLocal,
                                   s.acFactor == GR_COMBINE_FACTOR_LOCAL ? aLocal : cfactor(s.acFactor, aLocal, 3));
            if (s.acInvert)
                alpha = 255 - alpha;
            if (!Test(s.alphaTest, alpha, s.alphaRef)) {
                ++counters.alpha;
                continue;
            }
            if (s.fogMode == GR_FOG_WITH_TABLE) {
                const int f = Nine(RefFog(s.fogTable, q));
                const zTRgbaRef fc = Unpack(s.fogColor);
                for (int ch = 0; ch < 3; ++ch)
                    col[ch] = col[ch] + (((fc.c[ch] - col[ch]) * f) >> 8);
            }
            const uint16_t dst = color[at];
            const int dr = ((dst >> 11) << 3) | (dst >> 13), dg = (((dst >> 5) & 63) << 2) | ((dst >> 9) & 3);
            const int db = ((dst & 31) << 3) | ((dst >> 2) & 7);
            const int dc[3] = {dr, dg, db};
            if (!(s.blendSrc == GR_BLEND_ONE && s.blendDst == GR_BLEND_ZERO))
                for (int ch = 0; ch < 3; ++ch) {
                    auto srcF = [&](int f) {
                        switch (f) {
                        case GR_BLEND_SRC_ALPHA: return alpha;
                        case GR_BLEND_DST_COLOR: return dc[ch];
                        case GR_BLEND_DST_ALPHA: return 255;
                        case GR_BLEND_ONE: return 255;
                        case GR_BLEND_ONE_MINUS_SRC_ALPHA: return 255 - alpha;
                        case GR_BLEND_ONE_MINUS_DST_COLOR: return 255 - dc[ch];
                        case GR_BLEND_ONE_MINUS_DST_ALPHA: return 0;
                        case GR_BLEND_ALPHA_SATURATE: return std::min(alpha, 0);
                        default: return 0;
                        }
                    };
                    auto dstF = [&](int f) {
                        switch (f) {
                        case GR_BLEND_SRC_ALPHA: return alpha;
                        case GR_BLEND_SRC_COLOR: return col[ch];
                        case GR_BLEND_DST_ALPHA: return 255;
                        case GR_BLEND_ONE: return 255;
                        case GR_BLEND_ONE_MINUS_SRC_ALPHA: return 255 - alpha;
                        case GR_BLEND_ONE_MINUS_SRC_COLOR: return 255 - col[ch];
                        case GR_BLEND_ONE_MINUS_DST_ALPHA: return 0;
                        default: return 0;
                        }
                    };
                    const int sf = srcF(s.blendSrc), df = dstF(s.blendDst);
                    col[ch] = std::min(255, ((col[ch] * Nine(sf)) >> 8) + ((dc[ch] * Nine(df)) >> 8));
                }
            if (s.writeRgb)
                color[at] = RefPack(s.dither, x, y, std::clamp(col[0], 0, 255), std::clamp(col[1], 0, 255),
                                    std::clamp(col[2], 0, 255));
            if (s.depthMode != GR_DEPTHBUFFER_DISABLE && s.depthMask)
                depth[at] = (uint16_t)dval;
            ++counters.out;
        }
}
