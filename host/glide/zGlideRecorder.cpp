// ============================================================================
//  zGlideRecorder.cpp - the call recorder, its text form and replay
// ============================================================================
#include "zGlideRecorder.h"
#include "zGlideUtil.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Stores Glide calls in one byte stream and can print a stored call as text or run a stream again.
// Each call is an id byte followed by its arguments, which must be written in the order of the
// kind letters in zGlideFunctions. ParseCall walks those letters to decode a call into zTArg
// entries, used by both Text and zGlideReplay. Replay builds a tuple of real arguments in two
// passes, Take and Fill, then calls the entry point. Writers and parser share the layout, so they
// must change together.
constexpr size_t kMaxBlob = (size_t)64 << 20;      // larger data is not kept
// The writers cut longer lists to this length and ParseCall rejects a larger count as damage, so
// both sides must use the same limit.
constexpr uint32_t kMaxVertices = 65536;

} // namespace

zCGlideRecorder& zGlideRecorder()
{
    // Built on the first call and shared by all callers, which is how zGlideReplay reaches the
    // same recorder.
    static zCGlideRecorder recorder;
    return recorder;
}

// ---- sizes -------------------------------------------------------------------------
size_t zGlideLfbSourceBytes(FxI32 format)
{
    // Formats with depth take 4 bytes because a 16-bit colour is paired with a 16-bit depth. RLE16
    // has no fixed pixel size and falls to 0, so Region and Fill test for it separately.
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

// Finds the length of run-length data by walking it until the runs cover `pixels`. A run is two
// 16-bit words, count then colour, so runs of 3 and 1 covering 4 pixels give 4 words, or 8 bytes.
size_t zGlideRle16Bytes(const void* data, FxU32 pixels, size_t have)
{
    if (!data)
        return 0;
    const FxU8* in = (const FxU8*)data;
    // Bytes past `have` read as 0, so truncated data yields a zero run and ends the walk instead
    // of reading beyond the buffer.
    auto at = [&](size_t i) -> FxU8 { return i < have ? in[i] : 0; };
    size_t words = 0;
    uint64_t covered = 0;
    while (covered < pixels && words < kMaxBlob / 2) {
        const FxU16 run = (FxU16)(at(words * 2) | (at(words * 2 + 1) << 8));
        words += 2;
        // A zero run covers nothing and would never advance `covered`; its own two words are still
        // counted.
        if (run == 0)
            break;
        covered += run;
    }
    return words * 2;
}

// Adds up the rows: a count byte, then two bytes for each counted run. Two rows with counts 1 and
// 0 take 3 + 1 = 4 bytes. A row starting past `have` counts as empty and adds 1, so the result can
// exceed `have`.
size_t zGlideRle8Bytes(const FxU8* data, long rows, size_t have)
{
    if (!data || rows <= 0 || rows > 4096)
        return 0;
    size_t at = 0;
    for (long r = 0; r < rows; ++r)
        at += 1 + 2 * (size_t)(at < have ? data[at] : 0);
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

size_t zGlideTexInfoBytes(const GrTexInfo& info)
{
    if (!zGlideTexInfoValid(info.smallLod, info.largeLod, info.aspectRatio, info.format))
        return 0;
    size_t bytes = 0;
    // Level numbers grow as the images shrink, so the walk goes up from largeLod to smallLod, both
    // included.
    for (int l = info.largeLod; l <= info.smallLod; ++l)
        bytes += zGlideLevelBytes(l, info.aspectRatio, info.format);
    return bytes;
}

// ---- recording ---------------------------------------------------------------------
void zCGlideRecorder::Begin(int id)
{
    // The offset is taken before the id is pushed, so Text finds the id as the first byte. The
    // arguments must follow before the next Begin, since a call ends where the next one starts.
    starts.push_back(stream.size());
    stream.push_back((FxU8)id);
}

void zCGlideRecorder::U32(uint32_t v)
{
    // Lowest byte first whatever the host, matching zCReader::U32: 0x01020304 is stored as 04 03
    // 02 01.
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
    // Copies the bit pattern, so the exact value survives, including NaN and negative zero.
    std::memcpy(&b, &v, 4);
    U32(b);
}

void zCGlideRecorder::Vertex(const GrVertex* v)
{
    // The flag byte lets a null vertex be told from a real one. The struct follows as raw memory,
    // so a stream is readable only with the same GrVertex layout.
    stream.push_back(v ? 1 : 0);
    if (v) {
        const FxU8* p = (const FxU8*)v;
        stream.insert(stream.end(), p, p + sizeof(GrVertex));
    }
}

void zCGlideRecorder::Vertices(int count, const GrVertex* v)
{
    // A null pointer or a count of zero or less becomes an empty list, while 70000 vertices are
    // cut to 65536.
    const uint32_t n = (count > 0 && v) ? std::min<uint32_t>((uint32_t)count, kMaxVertices) : 0;
    U32(n);
    if (n) {
        const FxU8* p = (const FxU8*)v;
        stream.insert(stream.end(), p, p + n * sizeof(GrVertex));
    }
}

namespace {

uint32_t IndexCount(int count, const int* indices)
{
    return (count > 0 && indices) ? std::min<uint32_t>((uint32_t)count, kMaxVertices) : 0;
}

} // namespace

void zCGlideRecorder::Indices(int count, const int* indices)
{
    const uint32_t n = IndexCount(count, indices);
    U32(n);
    for (uint32_t i = 0; i < n; ++i)
        Int(indices[i]);
}

// The call gives no vertex count, so it is derived from the highest index: indices 0, 5, 2 store
// six vertices, 0 to 5. Unused ones in between are kept too, so the indices stay valid unchanged.
void zCGlideRecorder::IndexedVertices(int count, const int* indices, const GrVertex* v)
{
    const uint32_t n = IndexCount(count, indices);
    int largest = -1;
    // Indices at or above the limit are passed over, and negative ones never raise `largest` from
    // -1. They remain in the list stored by Indices, and Take refuses to replay such a call.
    for (uint32_t i = 0; i < n; ++i)
        if (indices[i] < (int)kMaxVertices)
            largest = std::max(largest, indices[i]);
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
    // Kind 'T' expects this length and data after the four numbers and kind 't' does not, so
    // `withData` must match the function's kind letter. An invalid info sizes to 0 and stores an
    // empty blob.
    if (withData)
        Blob(info->data, zGlideTexInfoBytes(*info));
}

void zCGlideRecorder::Blob(const void* data, size_t bytes)
{
    // Oversized data is dropped whole, but a zero length is still written, so the parser stays in
    // step with the stream.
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
    // Run-length data has no rows to step through, so it is stored as one blob and the stride is
    // ignored. The pixel count is formed in 64 bits and capped to fit the FxU32 parameter.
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
        // Only the pixels of each row are kept, without the gap the stride leaves. The signed
        // 64-bit product also lets a negative stride step backwards through memory.
        const FxU8* row = (const FxU8*)data + (int64_t)stride * r;
        stream.insert(stream.end(), row, row + (size_t)w * bpp);
    }
}

// No length is stored: ParseCall takes GR_FOG_TABLE_SIZE for kind 'F' and sizeof(GrState) for 'S',
// so `bytes` must equal the size for the kind.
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
    // Cut to 4096 bytes and stored without a terminator; a null string becomes an empty one.
    const size_t n = s ? std::min<size_t>(std::strlen(s), 4096) : 0;
    U32((uint32_t)n);
    stream.insert(stream.end(), s, s + n);
}

void zCGlideRecorder::Present(bool present)
{
    stream.push_back(present ? 1 : 0);
}

// Stream and starts must be emptied together, as the offsets index into the stream. Pointers
// returned by Text are no longer usable afterwards.
void zCGlideRecorder::Clear()
{
    stream.clear();
    starts.clear();
    text.clear();
}

// ---- decoding ----------------------------------------------------------------------
namespace {

// One decoded argument; `kind` decides which of the other fields hold something. `data` points
// into the parsed stream and owns nothing, so the stream must outlive it.
struct zTArg {
    char        kind;
    int32_t     i;
    uint32_t    u;
    float       f;
    bool        present;
    uint32_t    count;          // vertices or ints of a list, bytes of data
    const FxU8* data;
    int32_t     tex[4];

    // replay: what the call's pointer points at
    std::vector<FxU8> own;
    GrTexInfo   info;
    // Holds the pointer for entry points that take a const void**, which are given the address of
    // this field.
    const void* cursor;
};

// Reads forward with a failure that sticks: after one short read, later reads return null, 0 or
// false. ParseCall can therefore read a whole argument and check Ok once.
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
    // The letters are the only description of the layout, as the stream carries no type marks. One
    // wrong or missing argument would shift the reading of what follows.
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
            // Checked before the size is multiplied out; the writers cannot produce a larger
            // count, so one means damage.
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

// Copied out because a vertex can start at any byte offset in the stream, where reading it through
// a GrVertex pointer could be misaligned.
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

// Decodes one call on demand; null for an index out of range or a damaged call. The result lives
// in the shared `text` member, so the next successful call overwrites it.
const char* zCGlideRecorder::Text(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    const size_t start = starts[(size_t)index];
    // The last call has no following start and ends with the stream. Bounding the reader here
    // keeps a damaged call from reading into the next one.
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
            // Appended by count, since the stored string has no terminator.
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
//  Replay calls the entry point again with the recorded arguments. A pointer
//  argument points at the recorded bytes, copied and zero-padded to what the
//  call reads (null when none were kept), or at scratch space for what the
//  call writes. Lists replay with their own lengths; calls that would take
//  more than the recorder keeps, or index past their vertices, are left out,
//  as are callbacks and file names.
namespace {

constexpr bool HasKind(const char* kinds, char kind)
{
    for (; *kinds; ++kinds)
        if (*kinds == kind)
            return true;
    return false;
}

// The argument's `have` bytes, zero-padded to `need`; null when it has none.
const void* Own(zTArg& a, size_t have, size_t need)
{
    if (!have)
        return nullptr;
    // With 6 bytes kept and 8 needed, the call sees those 6 and two zeros. A record longer than
    // `need` is kept whole.
    a.own.assign(std::max(have, need), 0);
    std::memcpy(a.own.data(), a.data, have);
    return a.own.data();
}

// The bytes a call writes through its output argument K.
template <int Id, size_t K, typename Args>
uint64_t OutputBytes(const Args& a)
{
    using std::get;
    using T = std::remove_pointer_t<std::tuple_element_t<K, Args>>;
    if constexpr (Id == kGlide_grGlideGetVersion)
        return 80;
    else if constexpr (Id == kGlide_guFogGenerateExp || Id == kGlide_guFogGenerateExp2 ||
                       Id == kGlide_guFogGenerateLinear)
        return GR_FOG_TABLE_SIZE;
    else if constexpr (Id == kGlide_grLfbReadRegion)
        return get<4>(a) == 0 ? 0 : (uint64_t)get<5>(a) * (get<4>(a) - 1) + (uint64_t)get<3>(a) * 2;
    else if constexpr (Id == kGlide_guEncodeRLE16)
        return (uint64_t)get<2>(a) * get<3>(a) * 4;
    else {
        // Stops the build when a new function writes through a void or byte pointer, whose type
        // says nothing about the buffer size; such a function needs its own branch above.
        static_assert(!std::is_void_v<T> && sizeof(T) > 1, "an output without its size");
        return sizeof(T);
    }
}

// First pass: numbers, and pointers whose size the argument itself gives.
template <int Id, size_t K, typename Args>
bool Take(std::vector<zTArg>& args, Args& v)
{
    using std::get;
    using P = std::tuple_element_t<K, Args>;
    constexpr char kind = zGlideFunctions[Id].args[K];
    zTArg& a = args[K];
    P& out = get<K>(v);
    if constexpr (kind == 'i')
        out = static_cast<P>(a.i);
    else if constexpr (kind == 'u')
        out = static_cast<P>(a.u);
    else if constexpr (kind == 'f')
        out = static_cast<P>(a.f);
    else if constexpr (kind == 'V' || kind == 'S')
        out = (P)Own(a, a.present ? (kind == 'V' ? sizeof(GrVertex) : sizeof(GrState)) : 0, 0);
    else if constexpr (kind == 'F')
        out = a.present ? a.data : nullptr;
    else if constexpr (kind == 'L') {
        out = (P)Own(a, (size_t)a.count * sizeof(GrVertex), 0);
        // Overwrites the count taken just before, so the call never reads more vertices than were
        // kept. It relies on the count being the argument directly before the list.
        get<K - 1>(v) = (int)a.count;
    } else if constexpr (kind == 'I')
        out = (P)Own(a, (size_t)a.count * 4, 0);
    else if constexpr (kind == 'X') {
        out = (P)Own(a, (size_t)a.count * sizeof(GrVertex), 0);
        const zTArg& list = args[K - 1];
        // One index outside the stored vertices drops the whole call, since the entry point would
        // read past the copy.
        for (uint32_t k = 0; k < list.count; ++k) {
            int32_t index;
            std::memcpy(&index, list.data + (size_t)k * 4, 4);
            if (index < 0 || (uint32_t)index >= a.count)
                return false;
        }
        // The count sits two places back, before the index list. It is lowered to the indices
        // kept, and a call left with nothing to draw is skipped.
        get<K - 2>(v) = std::min<int>(args[K - 2].i, (int)list.count);
        return get<K - 2>(v) > 0;
    } else if constexpr (kind == 't' || kind == 'T') {
        out = nullptr;
        if (a.present) {
            a.info = GrTexInfo{a.tex[0], a.tex[1], a.tex[2], a.tex[3], nullptr};
            if constexpr (kind == 'T')
                a.info.data = (void*)Own(a, a.count, zGlideTexInfoBytes(a.info));
            // The tuple now points into this zTArg, so `args` must not grow or be copied from
            // until the call returns.
            out = &a.info;
        }
    }
    return true;
}

// Second pass: data and outputs, whose sizes come from the other arguments.
template <int Id, size_t K, typename Args>
bool Fill(std::vector<zTArg>& args, Args& v)
{
    using std::get;
    using P = std::tuple_element_t<K, Args>;
    constexpr char kind = zGlideFunctions[Id].args[K];
    zTArg& a = args[K];
    P& out = get<K>(v);
    if constexpr (kind == 'B') {
        const void* data = nullptr;
        if (a.count) {
            // The size helper may need to read the data through the tuple, so `out` first points
            // at the stream; the padded copy replaces it below.
            if constexpr (std::is_same_v<P, FxU8*>)
                out = const_cast<FxU8*>(a.data);        // a size walked through the data reads the stream's bytes
            const size_t need = zGlideDataBytes<Id, K>(v, a.count);
            if (need > kMaxBlob)
                return false;
            data = Own(a, a.count, need);
        }
        if constexpr (std::is_same_v<P, const void**>) {
            a.cursor = data;
            out = &a.cursor;
        } else {
            out = (P)data;
        }
    } else if constexpr (kind == 'R') {
        const FxI32 format = get<K - 4>(v);
        const FxU32 w = get<K - 3>(v), h = get<K - 2>(v);
        const size_t bpp = zGlideLfbSourceBytes(format);
        // Region dropped the gaps between rows, so the recorded stride no longer fits: 640 pixels
        // of 565 now need 1280. The cap keeps the value positive in FxI32.
        get<K - 1>(v) = (FxI32)std::min<uint64_t>((uint64_t)w * bpp, 0x7FFFFFFF);   // the rows lie packed
        const void* data = nullptr;
        if (a.count) {
            const uint64_t need = format == GR_LFB_SRC_FMT_RLE16
                                      ? zGlideRle16Bytes(a.data, (FxU32)std::min<uint64_t>((uint64_t)w * h, 0xFFFFFFFFu),
                                                         a.count)
                                      : (uint64_t)w * h * bpp;
            if (need > kMaxBlob)
                return false;
            data = Own(a, a.count, (size_t)need);
        }
        out = (P)data;
    } else if constexpr (kind == 'o') {
        out = nullptr;
        if (a.present) {
            const uint64_t bytes = OutputBytes<Id, K>(v);
            if (bytes > kMaxBlob)
                return false;
            // At least one byte, because an empty vector may give a null pointer and the call was
            // recorded with a real one.
            a.own.assign(std::max<size_t>((size_t)bytes, 1), 0);
            if constexpr (std::is_same_v<P, GrLfbInfo_t*>)
                ((GrLfbInfo_t*)a.own.data())->size = sizeof(GrLfbInfo_t);
            out = (P)a.own.data();
        }
    }
    return true;
}

template <int Id, typename Ret, typename... P>
void ReplayCall(Ret (*entry)(P...), std::vector<zTArg>& args)
{
    constexpr const char* kinds = zGlideFunctions[Id].args;
    if constexpr (!HasKind(kinds, 'p') && !HasKind(kinds, 's')) {
        std::tuple<P...> v{};
        const bool ok = [&]<size_t... K>(std::index_sequence<K...>) {
            // The && folds run left to right and stop at the first refusal. All of Take finishes
            // before Fill starts, because Fill computes sizes from widths, heights and formats
            // that may stand anywhere in the list.
            return (Take<Id, K>(args, v) && ...) && (Fill<Id, K>(args, v) && ...);
        }(std::index_sequence_for<P...>{});
        if (ok)
            std::apply(entry, v);
    }
}

void Replay(int id, std::vector<zTArg>& args)
{
    switch (id) {
// Expands to one case per listed function, each with its own ReplayCall instance, so the argument
// types come from the real declaration.
#define ZGLIDE_REPLAY(name, decorated, kinds)           \
    case kGlide_##name:                                 \
        ReplayCall<kGlide_##name>(&name, args);         \
        break;
        ZGLIDE_FUNCTIONS(ZGLIDE_REPLAY)
#undef ZGLIDE_REPLAY
    default:
        break;
    }
}

} // namespace

int zGlideReplay(const FxU8* data, size_t size)
{
    zCGlideRecorder& rec = zGlideRecorder();
    // The old value is put back at the end rather than cleared, so a replay started inside another
    // leaves the outer one marked.
    const bool wasReplaying = rec.replaying;
    rec.replaying = true;
    zCReader r(data, size);
    std::vector<zTArg> args;
    int calls = 0;
    int id;
    // Walks the calls back to back without the start offsets and stops at the first damaged one,
    // since the next start is then unknown. The count includes calls that were decoded but left
    // out. `data` must stay unchanged throughout, as the arguments point into it.
    while (r.Left() > 0 && ParseCall(r, id, args)) {
        Replay(id, args);
        ++calls;
    }
    rec.replaying = wasReplaying;
    return calls;
}
