// ============================================================================
//  zGlideRecorder.cpp - the call recorder, its text form and replay
// ============================================================================
#include "zGlideRecorder.h"
#include "zGlideUtil.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMaxBlob = (size_t)64 << 20;      // larger data is not kept
constexpr uint32_t kMaxVertices = 65536;

} // namespace

zCGlideRecorder& zGlideRecorder()
{
    static zCGlideRecorder recorder;
    return recorder;
}

// ---- sizes -------------------------------------------------------------------------
size_t zGlideLfbSourceBytes(FxI32 format)
{
    switch (format) {
    case GR_LFB_SRC_FMT_565:
    case GR_LFB_SRC_FMT_555:
    case GR_LFB_SRC_FMT_1555:
    case GR_LFB_SRC_FMT_ZA16:       return 2;
    case GR_LFB_SRC_FMT_888:
    case GR_LFB_SRC_FMT_8888:
    case GR_LFB_SRC_FMT_565_DEPTH:
    case GR_LFB_SRC_FMT_555_DEPTH:
    case GR_LFB_SRC_FMT_1555_DEPTH: return 4;
    default:                        return 0;
    }
}

size_t zGlideRle16Bytes(const void* data, FxU32 pixels)
{
    if (!data)
        return 0;
    const FxU8* in = (const FxU8*)data;
    size_t words = 0;
    uint64_t covered = 0;
    while (covered < pixels && words < kMaxBlob / 2) {
        const FxU16 run = (FxU16)(in[words * 2] | (in[words * 2 + 1] << 8));
        words += 2;
        if (run == 0)
            break;
        covered += run;
    }
    return words * 2;
}

size_t zGlideRle8Bytes(const FxU8* data, long rows)
{
    if (!data || rows <= 0 || rows > 4096)
        return 0;
    size_t at = 0;
    for (long r = 0; r < rows; ++r)
        at += 1 + 2 * (size_t)data[at];
    return at;
}

size_t zGlideTableBytes(FxI32 type)
{
    if (type == GR_TEXTABLE_PALETTE)
        return sizeof(GuTexPalette);
    if (type == GR_TEXTABLE_NCC0 || type == GR_TEXTABLE_NCC1)
        return sizeof(GuNccTable);
    return 0;
}

// ---- recording ---------------------------------------------------------------------
void zCGlideRecorder::Begin(int id)
{
    starts.push_back(stream.size());
    stream.push_back((FxU8)id);
}

void zCGlideRecorder::U32(uint32_t v)
{
    const FxU8 b[4] = {(FxU8)v, (FxU8)(v >> 8), (FxU8)(v >> 16), (FxU8)(v >> 24)};
    stream.insert(stream.end(), b, b + 4);
}

void zCGlideRecorder::Int(int32_t v)
{
    U32((uint32_t)v);
}

void zCGlideRecorder::Float(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    U32(b);
}

void zCGlideRecorder::Vertex(const GrVertex* v)
{
    stream.push_back(v ? 1 : 0);
    if (v) {
        const FxU8* p = (const FxU8*)v;
        stream.insert(stream.end(), p, p + sizeof(GrVertex));
    }
}

void zCGlideRecorder::Vertices(int count, const GrVertex* v)
{
    const uint32_t n = (count > 0 && v) ? std::min<uint32_t>((uint32_t)count, kMaxVertices) : 0;
    U32(n);
    if (n) {
        const FxU8* p = (const FxU8*)v;
        stream.insert(stream.end(), p, p + n * sizeof(GrVertex));
    }
}

void zCGlideRecorder::Indexed(int count, const int* indices, const GrVertex* v)
{
    const uint32_t n = (count > 0 && indices) ? std::min<uint32_t>((uint32_t)count, kMaxVertices) : 0;
    U32(n);
    int largest = -1;
    for (uint32_t i = 0; i < n; ++i) {
        Int(indices[i]);
        if (indices[i] < (int)kMaxVertices)
            largest = std::max(largest, indices[i]);
    }
    Vertices(v ? largest + 1 : 0, v);
}

void zCGlideRecorder::TexInfo(const GrTexInfo* info, bool withData)
{
    stream.push_back(info ? 1 : 0);
    if (!info)
        return;
    Int(info->smallLod);
    Int(info->largeLod);
    Int(info->aspectRatio);
    Int(info->format);
    if (!withData)
        return;
    size_t bytes = 0;
    if (info->data && zGlideTexInfoValid(info->smallLod, info->largeLod, info->aspectRatio, info->format))
        for (int l = info->largeLod; l <= info->smallLod; ++l)
            bytes += zGlideLevelBytes(l, info->aspectRatio, info->format);
    Blob(info->data, bytes);
}

void zCGlideRecorder::Blob(const void* data, size_t bytes)
{
    if (!data || bytes > kMaxBlob)
        bytes = 0;
    U32((uint32_t)bytes);
    if (bytes) {
        const FxU8* p = (const FxU8*)data;
        stream.insert(stream.end(), p, p + bytes);
    }
}

void zCGlideRecorder::Region(const void* data, FxU32 w, FxU32 h, FxI32 stride, FxI32 format)
{
    if (format == GR_LFB_SRC_FMT_RLE16) {
        Blob(data, zGlideRle16Bytes(data, (FxU32)std::min<uint64_t>((uint64_t)w * h, 0xFFFFFFFFu)));
        return;
    }
    const size_t bpp = zGlideLfbSourceBytes(format);
    const uint64_t bytes = (uint64_t)w * h * bpp;
    if (!data || bpp == 0 || bytes > kMaxBlob) {
        U32(0);
        return;
    }
    U32((uint32_t)bytes);
    for (FxU32 r = 0; r < h; ++r) {
        const FxU8* row = (const FxU8*)data + (int64_t)stride * r;
        stream.insert(stream.end(), row, row + (size_t)w * bpp);
    }
}

void zCGlideRecorder::Fixed(const void* data, size_t bytes)
{
    stream.push_back(data ? 1 : 0);
    if (data) {
        const FxU8* p = (const FxU8*)data;
        stream.insert(stream.end(), p, p + bytes);
    }
}

void zCGlideRecorder::String(const char* s)
{
    const size_t n = s ? std::min<size_t>(std::strlen(s), 4096) : 0;
    U32((uint32_t)n);
    stream.insert(stream.end(), s, s + n);
}

void zCGlideRecorder::Present(const void* p)
{
    stream.push_back(p ? 1 : 0);
}

void zCGlideRecorder::Clear()
{
    stream.clear();
    starts.clear();
    text.clear();
}

// ---- decoding ----------------------------------------------------------------------
namespace {

struct zTArg {
    char        kind;
    int32_t     i;
    uint32_t    u;
    float       f;
    bool        present;
    uint32_t    count;          // vertices or ints of a list, bytes of data
    const FxU8* data;
    int32_t     tex[4];
};

class zCReader {
public:
    zCReader(const FxU8* d, size_t n) : p(d), left(n) {}
    bool        Ok() const { return ok; }
    size_t      Left() const { return left; }
    const FxU8* Take(size_t n)
    {
        if (!ok || n > left) {
            ok = false;
            return nullptr;
        }
        const FxU8* r = p;
        p += n;
        left -= n;
        return r;
    }
    uint32_t    U32()
    {
        const FxU8* b = Take(4);
        return b ? (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24) : 0;
    }
    bool        Byte()
    {
        const FxU8* b = Take(1);
        return b && *b;
    }

private:
    const FxU8* p;
    size_t      left;
    bool        ok = true;
};

float AsFloat(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Reads one call; false when the stream is damaged or ends.
bool ParseCall(zCReader& r, int& id, std::vector<zTArg>& args)
{
    const FxU8* idByte = r.Take(1);
    if (!idByte || *idByte >= kGlideFunctionCount)
        return false;
    id = *idByte;
    args.clear();
    for (const char* k = zGlideFunctions[id].args; *k; ++k) {
        zTArg a{};
        a.kind = *k;
        switch (*k) {
        case 'i':
        case 'u':
        case 'f':
            a.u = r.U32();
            a.i = (int32_t)a.u;
            a.f = AsFloat(a.u);
            break;
        case 'V':
            a.present = r.Byte();
            if (a.present)
                a.data = r.Take(sizeof(GrVertex));
            break;
        case 'L':
        case 'X':
            a.count = r.U32();
            if (a.count > kMaxVertices)
                return false;
            a.data = r.Take((size_t)a.count * sizeof(GrVertex));
            break;
        case 'I':
            a.count = r.U32();
            if (a.count > kMaxVertices)
                return false;
            a.data = r.Take((size_t)a.count * 4);
            break;
        case 't':
        case 'T':
            a.present = r.Byte();
            if (a.present) {
                for (int32_t& t : a.tex)
                    t = (int32_t)r.U32();
                if (*k == 'T') {
                    a.count = r.U32();
                    a.data = r.Take(a.count);
                }
            }
            break;
        case 'B':
        case 'R':
        case 's':
            a.count = r.U32();
            a.data = r.Take(a.count);
            break;
        case 'F':
            a.present = r.Byte();
            if (a.present)
                a.data = r.Take(GR_FOG_TABLE_SIZE);
            break;
        case 'S':
            a.present = r.Byte();
            if (a.present)
                a.data = r.Take(sizeof(GrState));
            break;
        case 'o':
        case 'p':
            a.present = r.Byte();
            break;
        default:
            return false;
        }
        if (!r.Ok())
            return false;
        args.push_back(a);
    }
    return true;
}

GrVertex LoadVertex(const FxU8* p)
{
    GrVertex v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void AppendVertex(std::string& out, const GrVertex& v)
{
    char buf[512];
    int n = std::snprintf(buf, sizeof(buf), "{%g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g", v.x, v.y, v.z, v.r, v.g,
                          v.b, v.ooz, v.a, v.oow, v.tmuvtx[0].sow, v.tmuvtx[0].tow, v.tmuvtx[0].oow);
    for (int u = 1; u < GLIDE_NUM_TMU; ++u)
        if (v.tmuvtx[u].sow != 0 || v.tmuvtx[u].tow != 0 || v.tmuvtx[u].oow != 0)
            n += std::snprintf(buf + n, sizeof(buf) - (size_t)n, ", %g, %g, %g", v.tmuvtx[u].sow, v.tmuvtx[u].tow,
                               v.tmuvtx[u].oow);
    out += buf;
    out += "}";
}

} // namespace

const char* zCGlideRecorder::Text(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    const size_t start = starts[(size_t)index];
    const size_t end = (size_t)index + 1 < starts.size() ? starts[(size_t)index + 1] : stream.size();
    zCReader r(stream.data() + start, end - start);
    int id;
    std::vector<zTArg> args;
    if (!ParseCall(r, id, args))
        return nullptr;
    text = zGlideFunctions[id].name;
    text += "(";
    char buf[64];
    for (size_t k = 0; k < args.size(); ++k) {
        const zTArg& a = args[k];
        if (k)
            text += ", ";
        switch (a.kind) {
        case 'i': std::snprintf(buf, sizeof(buf), "%d", a.i); text += buf; break;
        case 'u': std::snprintf(buf, sizeof(buf), "%u", a.u); text += buf; break;
        case 'f': std::snprintf(buf, sizeof(buf), "%g", a.f); text += buf; break;
        case 'V':
            if (a.present)
                AppendVertex(text, LoadVertex(a.data));
            else
                text += "null";
            break;
        case 'L':
        case 'X':
            text += "[";
            for (uint32_t v = 0; v < a.count; ++v) {
                if (v)
                    text += ", ";
                AppendVertex(text, LoadVertex(a.data + v * sizeof(GrVertex)));
            }
            text += "]";
            break;
        case 'I':
            text += "[";
            for (uint32_t v = 0; v < a.count; ++v) {
                int32_t x;
                std::memcpy(&x, a.data + v * 4, 4);
                std::snprintf(buf, sizeof(buf), v ? ", %d" : "%d", x);
                text += buf;
            }
            text += "]";
            break;
        case 't':
        case 'T':
            if (!a.present) {
                text += "null";
                break;
            }
            std::snprintf(buf, sizeof(buf), "{%d, %d, %d, %d", a.tex[0], a.tex[1], a.tex[2], a.tex[3]);
            text += buf;
            if (a.kind == 'T') {
                std::snprintf(buf, sizeof(buf), ", <%u bytes>", a.count);
                text += buf;
            }
            text += "}";
            break;
        case 'B':
        case 'R': std::snprintf(buf, sizeof(buf), "<%u bytes>", a.count); text += buf; break;
        case 'F': text += a.present ? "<fog table>" : "null"; break;
        case 'S': text += a.present ? "<state>" : "null"; break;
        case 's':
            text += "\"";
            text.append((const char*)a.data, a.count);
            text += "\"";
            break;
        default: text += a.present ? "ptr" : "null"; break;
        }
    }
    text += ")";
    return text.c_str();
}

// ---- replay ---------------------------------------------------------------------------
namespace {

// Copies data into a zeroed buffer of at least `need` bytes.
std::vector<FxU8> Padded(const zTArg& a, size_t need)
{
    std::vector<FxU8> out(std::max<size_t>(need, a.count), 0);
    if (a.count)
        std::memcpy(out.data(), a.data, a.count);
    return out;
}

std::vector<GrVertex> VertexList(const zTArg& a)
{
    std::vector<GrVertex> v(a.count);
    if (a.count)
        std::memcpy(v.data(), a.data, (size_t)a.count * sizeof(GrVertex));
    return v;
}

bool RunIndexed(const std::vector<zTArg>& a, void (*draw)(int, const int[], const GrVertex[]))
{
    std::vector<int> indices(a[1].count);
    if (a[1].count)
        std::memcpy(indices.data(), a[1].data, (size_t)a[1].count * 4);
    const std::vector<GrVertex> v = VertexList(a[2]);
    for (int i : indices)
        if (i < 0 || (size_t)i >= v.size())
            return false;
    const int n = std::min<int>(a[0].i, (int)indices.size());
    if (n > 0)
        draw(n, indices.data(), v.data());
    return true;
}

void Replay(int id, const std::vector<zTArg>& a)
{
    zCGlideBoard& b = zGlideBoard();
    GrVertex v[3];
    const GrVertex* pv[3] = {nullptr, nullptr, nullptr};
    for (size_t k = 0, n = 0; k < a.size() && n < 3; ++k)
        if (a[k].kind == 'V') {
            if (a[k].present) {
                v[n] = LoadVertex(a[k].data);
                pv[n] = &v[n];
            }
            ++n;
        }
    auto I = [&](size_t k) { return a[k].i; };
    auto U = [&](size_t k) { return a[k].u; };
    auto F = [&](size_t k) { return a[k].f; };
    auto Tex = [&](size_t k, GrTexInfo& info) -> GrTexInfo* {
        if (!a[k].present)
            return nullptr;
        info = GrTexInfo{a[k].tex[0], a[k].tex[1], a[k].tex[2], a[k].tex[3], (void*)a[k].data};
        return &info;
    };
    GrTexInfo info;
    switch (id) {
    case kGlide_grDrawLine:                 grDrawLine(pv[0], pv[1]); break;
    case kGlide_grDrawPlanarPolygon:        RunIndexed(a, grDrawPlanarPolygon); break;
    case kGlide_grDrawPlanarPolygonVertexList: {
        const std::vector<GrVertex> l = VertexList(a[1]);
        grDrawPlanarPolygonVertexList((int)l.size(), l.data());
        break;
    }
    case kGlide_grDrawPoint:                grDrawPoint(pv[0]); break;
    case kGlide_grDrawPolygon:              RunIndexed(a, grDrawPolygon); break;
    case kGlide_grDrawPolygonVertexList: {
        const std::vector<GrVertex> l = VertexList(a[1]);
        grDrawPolygonVertexList((int)l.size(), l.data());
        break;
    }
    case kGlide_grDrawTriangle:             grDrawTriangle(pv[0], pv[1], pv[2]); break;
    case kGlide_grBufferClear:              grBufferClear(U(0), (GrAlpha_t)I(1), (FxU16)I(2)); break;
    case kGlide_grBufferNumPending:         grBufferNumPending(); break;
    case kGlide_grBufferSwap:               grBufferSwap(I(0)); break;
    case kGlide_grRenderBuffer:             grRenderBuffer(I(0)); break;
    case kGlide_grErrorSetCallback:         break;      // callbacks are not replayed
    case kGlide_grSstIdle:                  grSstIdle(); break;
    case kGlide_grSstVideoLine:             grSstVideoLine(); break;
    case kGlide_grSstVRetraceOn:            grSstVRetraceOn(); break;
    case kGlide_grSstIsBusy:                grSstIsBusy(); break;
    case kGlide_grSstWinOpen:               grSstWinOpen(U(0), I(1), I(2), I(3), I(4), I(5), I(6)); break;
    case kGlide_grSstWinClose:              grSstWinClose(); break;
    case kGlide_grSstControl:               grSstControl(U(0)); break;
    case kGlide_grSstQueryHardware: {
        GrHwConfiguration hw;
        grSstQueryHardware(a[0].present ? &hw : nullptr);
        break;
    }
    case kGlide_grSstQueryBoards: {
        GrHwConfiguration hw;
        grSstQueryBoards(a[0].present ? &hw : nullptr);
        break;
    }
    case kGlide_grSstOrigin:                grSstOrigin(I(0)); break;
    case kGlide_grSstSelect:                grSstSelect(I(0)); break;
    case kGlide_grSstScreenHeight:          grSstScreenHeight(); break;
    case kGlide_grSstScreenWidth:           grSstScreenWidth(); break;
    case kGlide_grSstStatus:                grSstStatus(); break;
    case kGlide_grSstPerfStats: {
        GrSstPerfStats_t s;
        grSstPerfStats(a[0].present ? &s : nullptr);
        break;
    }
    case kGlide_grSstResetPerfStats:        grSstResetPerfStats(); break;
    case kGlide_grResetTriStats:            grResetTriStats(); break;
    case kGlide_grTriStats: {
        FxU32 p, d;
        grTriStats(a[0].present ? &p : nullptr, a[1].present ? &d : nullptr);
        break;
    }
    case kGlide_grAlphaBlendFunction:       grAlphaBlendFunction(I(0), I(1), I(2), I(3)); break;
    case kGlide_grAlphaCombine:             grAlphaCombine(I(0), I(1), I(2), I(3), I(4)); break;
    case kGlide_grAlphaControlsITRGBLighting: grAlphaControlsITRGBLighting(I(0)); break;
    case kGlide_grAlphaTestFunction:        grAlphaTestFunction(I(0)); break;
    case kGlide_grAlphaTestReferenceValue:  grAlphaTestReferenceValue((GrAlpha_t)I(0)); break;
    case kGlide_grChromakeyMode:            grChromakeyMode(I(0)); break;
    case kGlide_grChromakeyValue:           grChromakeyValue(U(0)); break;
    case kGlide_grClipWindow:               grClipWindow(U(0), U(1), U(2), U(3)); break;
    case kGlide_grColorCombine:             grColorCombine(I(0), I(1), I(2), I(3), I(4)); break;
    case kGlide_grColorMask:                grColorMask(I(0), I(1)); break;
    case kGlide_grCullMode:                 grCullMode(I(0)); break;
    case kGlide_grConstantColorValue:       grConstantColorValue(U(0)); break;
    case kGlide_grConstantColorValue4:      grConstantColorValue4(F(0), F(1), F(2), F(3)); break;
    case kGlide_grDepthBiasLevel:           grDepthBiasLevel((FxI16)I(0)); break;
    case kGlide_grDepthBufferFunction:      grDepthBufferFunction(I(0)); break;
    case kGlide_grDepthBufferMode:          grDepthBufferMode(I(0)); break;
    case kGlide_grDepthMask:                grDepthMask(I(0)); break;
    case kGlide_grDisableAllEffects:        grDisableAllEffects(); break;
    case kGlide_grDitherMode:               grDitherMode(I(0)); break;
    case kGlide_grFogColorValue:            grFogColorValue(U(0)); break;
    case kGlide_grFogMode:                  grFogMode(I(0)); break;
    case kGlide_grFogTable:                 grFogTable(a[0].present ? a[0].data : nullptr); break;
    case kGlide_grGammaCorrectionValue:     grGammaCorrectionValue(F(0)); break;
    case kGlide_grSplash:                   grSplash(F(0), F(1), F(2), F(3), U(4)); break;
    case kGlide_grTexCalcMemRequired:       grTexCalcMemRequired(I(0), I(1), I(2), I(3)); break;
    case kGlide_grTexTextureMemRequired:    grTexTextureMemRequired(U(0), Tex(1, info)); break;
    case kGlide_grTexMinAddress:            grTexMinAddress(I(0)); break;
    case kGlide_grTexMaxAddress:            grTexMaxAddress(I(0)); break;
    case kGlide_grTexNCCTable:              grTexNCCTable(I(0), I(1)); break;
    case kGlide_grTexSource:                grTexSource(I(0), U(1), U(2), Tex(3, info)); break;
    case kGlide_grTexClampMode:             grTexClampMode(I(0), I(1), I(2)); break;
    case kGlide_grTexCombine:               grTexCombine(I(0), I(1), I(2), I(3), I(4), I(5), I(6)); break;
    case kGlide_grTexCombineFunction:       grTexCombineFunction(I(0), I(1)); break;
    case kGlide_grTexDetailControl:         grTexDetailControl(I(0), I(1), (FxU8)I(2), F(3)); break;
    case kGlide_grTexFilterMode:            grTexFilterMode(I(0), I(1), I(2)); break;
    case kGlide_grTexLodBiasValue:          grTexLodBiasValue(I(0), F(1)); break;
    case kGlide_grTexDownloadMipMap:
        b.TexDownloadMipMap(I(0), U(1), U(2), Tex(3, info), a[3].count);
        break;
    case kGlide_grTexDownloadMipMapLevel:
        b.TexDownloadLevel(I(0), U(1), I(2), I(3), I(4), I(5), U(6), a[7].data, 0, 255, a[7].count);
        break;
    case kGlide_grTexDownloadMipMapLevelPartial:
        b.TexDownloadLevel(I(0), U(1), I(2), I(3), I(4), I(5), U(6), a[7].data, I(8), I(9), a[7].count);
        break;
    case kGlide_grCheckForRoom:             grCheckForRoom(I(0)); break;
    case kGlide_grTexDownloadTable:
    case kGlide_grTexDownloadTablePartial: {
        if (!a[2].count)
            break;
        const std::vector<FxU8> table = Padded(a[2], sizeof(GuTexPalette));
        const bool partial = id == kGlide_grTexDownloadTablePartial;
        b.TexDownloadTable(I(0), I(1), table.data(), partial ? I(3) : 0, partial ? I(4) : 255);
        break;
    }
    case kGlide_grTexMipMapMode:            grTexMipMapMode(I(0), I(1), I(2)); break;
    case kGlide_grTexMultibase:             grTexMultibase(I(0), I(1)); break;
    case kGlide_grTexMultibaseAddress:      grTexMultibaseAddress(I(0), I(1), U(2), U(3), Tex(4, info)); break;
    case kGlide_grLfbLock: {
        GrLfbInfo_t lfb;
        lfb.size = sizeof(lfb);
        grLfbLock(I(0), I(1), I(2), I(3), I(4), a[5].present ? &lfb : nullptr);
        break;
    }
    case kGlide_grLfbUnlock:                grLfbUnlock(I(0), I(1)); break;
    case kGlide_grLfbConstantAlpha:         grLfbConstantAlpha((GrAlpha_t)I(0)); break;
    case kGlide_grLfbConstantDepth:         grLfbConstantDepth((FxU16)I(0)); break;
    case kGlide_grLfbWriteColorSwizzle:     grLfbWriteColorSwizzle(I(0), I(1)); break;
    case kGlide_grLfbWriteColorFormat:      grLfbWriteColorFormat(I(0)); break;
    case kGlide_grLfbWriteRegion: {
        if (!a[7].count)
            break;
        const FxI32 stride = (FxI32)std::min<uint64_t>((uint64_t)U(4) * zGlideLfbSourceBytes(I(3)), 0x7FFFFFFF);
        b.LfbWriteRegion(I(0), U(1), U(2), I(3), U(4), U(5), stride, a[7].data, a[7].count);
        break;
    }
    case kGlide_grLfbReadRegion: {
        if (!a[6].present)
            break;
        const uint64_t need = U(4) == 0 ? 0 : (uint64_t)U(5) * (U(4) - 1) + (uint64_t)U(3) * 2;
        if (need > kMaxBlob)
            break;
        std::vector<FxU8> out((size_t)need + 2, 0);
        grLfbReadRegion(I(0), U(1), U(2), U(3), U(4), U(5), out.data());
        break;
    }
    case kGlide_grAADrawLine:               grAADrawLine(pv[0], pv[1]); break;
    case kGlide_grAADrawPoint:              grAADrawPoint(pv[0]); break;
    case kGlide_grAADrawPolygon:            RunIndexed(a, grAADrawPolygon); break;
    case kGlide_grAADrawPolygonVertexList: {
        const std::vector<GrVertex> l = VertexList(a[1]);
        grAADrawPolygonVertexList((int)l.size(), l.data());
        break;
    }
    case kGlide_grAADrawTriangle:           grAADrawTriangle(pv[0], pv[1], pv[2], I(3), I(4), I(5)); break;
    case kGlide_grGlideInit:                grGlideInit(); break;
    case kGlide_grGlideShutdown:            grGlideShutdown(); break;
    case kGlide_grGlideGetVersion: {
        char version[80];
        grGlideGetVersion(a[0].present ? version : nullptr);
        break;
    }
    case kGlide_grGlideGetState: {
        GrState s;
        grGlideGetState(a[0].present ? &s : nullptr);
        break;
    }
    case kGlide_grGlideSetState: {
        GrState s;
        if (a[0].present)
            std::memcpy(&s, a[0].data, sizeof(s));
        grGlideSetState(a[0].present ? &s : nullptr);
        break;
    }
    case kGlide_grGlideShamelessPlug:       grGlideShamelessPlug(I(0)); break;
    case kGlide_grHints:                    grHints(I(0), U(1)); break;
    case kGlide_guTexAllocateMemory:
        guTexAllocateMemory(I(0), (FxU8)I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9), I(10), I(11), I(12),
                            F(13), I(14));
        break;
    case kGlide_guTexChangeAttributes:
        guTexChangeAttributes(U(0), I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9), I(10), I(11));
        break;
    case kGlide_guTexCombineFunction:       guTexCombineFunction(I(0), I(1)); break;
    case kGlide_guTexGetCurrentMipMap:      guTexGetCurrentMipMap(I(0)); break;
    case kGlide_guTexGetMipMapInfo:         guTexGetMipMapInfo(U(0)); break;
    case kGlide_guTexMemQueryAvail:         guTexMemQueryAvail(I(0)); break;
    case kGlide_guTexMemReset:              guTexMemReset(); break;
    case kGlide_guTexDownloadMipMap: {
        GuNccTable table;
        const bool hasTable = a[2].count >= sizeof(GuNccTable);
        if (hasTable)
            std::memcpy(&table, a[2].data, sizeof(table));
        if (a[1].count)
            zGuTexDownloadMipMap(U(0), a[1].data, a[1].count, hasTable ? &table : nullptr);
        break;
    }
    case kGlide_guTexDownloadMipMapLevel:
        if (a[2].count)
            zGuTexDownloadMipMapLevel(U(0), I(1), a[2].data, a[2].count);
        break;
    case kGlide_guTexSource:                guTexSource(U(0)); break;
    case kGlide_ConvertAndDownloadRle: {
        FxU16 tlut[256] = {};
        if (a[15].count)
            std::memcpy(tlut, a[15].data, std::min<size_t>(a[15].count, sizeof(tlut)));
        b.ConvertAndDownloadRle(I(0), U(1), I(2), I(3), I(4), I(5), U(6), a[7].data, a[7].count, I(8), U(9), U(10),
                                U(11), U(12), U(13), U(14), tlut);
        break;
    }
    case kGlide_guAADrawTriangleWithClip:   guAADrawTriangleWithClip(pv[0], pv[1], pv[2]); break;
    case kGlide_guDrawTriangleWithClip:     guDrawTriangleWithClip(pv[0], pv[1], pv[2]); break;
    case kGlide_guDrawPolygonVertexListWithClip: {
        const std::vector<GrVertex> l = VertexList(a[1]);
        guDrawPolygonVertexListWithClip((int)l.size(), l.data());
        break;
    }
    case kGlide_guAlphaSource:              guAlphaSource(I(0)); break;
    case kGlide_guColorCombineFunction:     guColorCombineFunction(I(0)); break;
    case kGlide_guEncodeRLE16: {
        const uint64_t pixels = (uint64_t)U(2) * U(3);
        if (pixels == 0 || pixels * 4 > kMaxBlob)
            break;
        const std::vector<FxU8> src = Padded(a[1], (size_t)pixels * 2);
        std::vector<FxU8> dst((size_t)pixels * 4);
        zGuEncodeRle16(a[0].present ? dst.data() : nullptr, (const FxU16*)src.data(), U(2), U(3));
        break;
    }
    case kGlide_guTexCreateColorMipMap:     guTexCreateColorMipMap(); break;
    case kGlide_guMovieStart:               guMovieStart(); break;
    case kGlide_guMovieStop:                guMovieStop(); break;
    case kGlide_guMovieSetName:             break;      // nothing of the file system during replay
    case kGlide_guFogTableIndexToW:         guFogTableIndexToW(I(0)); break;
    case kGlide_guFogGenerateExp:
    case kGlide_guFogGenerateExp2:
    case kGlide_guFogGenerateLinear: {
        GrFog_t table[GR_FOG_TABLE_SIZE];
        GrFog_t* t = a[0].present ? table : nullptr;
        if (id == kGlide_guFogGenerateExp)
            guFogGenerateExp(t, F(1));
        else if (id == kGlide_guFogGenerateExp2)
            guFogGenerateExp2(t, F(1));
        else
            guFogGenerateLinear(t, F(1), F(2));
        break;
    }
    case kGlide_guEndianSwapWords:          guEndianSwapWords(U(0)); break;
    case kGlide_guEndianSwapBytes:          guEndianSwapBytes((FxU16)I(0)); break;
    case kGlide_gu3dfGetInfo:
    case kGlide_gu3dfLoad:                  break;      // nothing of the file system during replay
    default:                                break;
    }
}

} // namespace

int zGlideReplay(const FxU8* data, size_t size)
{
    zCGlideRecorder& rec = zGlideRecorder();
    const bool wasReplaying = rec.replaying;
    rec.replaying = true;
    zCReader r(data, size);
    std::vector<zTArg> args;
    int calls = 0;
    int id;
    while (r.Left() > 0 && ParseCall(r, id, args)) {
        Replay(id, args);
        ++calls;
    }
    rec.replaying = wasReplaying;
    return calls;
}
