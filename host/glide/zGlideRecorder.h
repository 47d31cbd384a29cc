// ============================================================================
//  zGlideRecorder.h - the entry-point table, the call recorder and replay
//
//  ZGLIDE_FUNCTIONS lists the 124 entry points in binding order with their
//  decorated names and one argument kind for each parameter; the id of a
//  function is its place in the list. A recorded call is its id (one byte)
//  followed by its arguments:
//    i  signed 32-bit        u  unsigned 32-bit       f  float
//    V  vertex: presence byte, 18 floats
//    L  vertex list: count (u32), count vertices (the count is the preceding i)
//    I  index list: count (u32), count ints (the count is the preceding i)
//    X  vertices for the preceding index list: count (u32, largest index + 1),
//       vertices
//    t  texture description: presence byte, small, large, aspect, format
//    T  the same with its mip levels: then a blob of all level bytes
//    B  blob: size (u32), bytes (zGlideDataBytes tells how many the call reads)
//    R  frame-buffer region rows: size (u32), rows of width * bytes per pixel;
//       the four arguments before it are the format, width, height and stride
//    F  fog table: presence byte, 64 bytes
//    S  state: presence byte, sizeof(GrState) bytes
//    s  string: length (u32), bytes
//    o  output pointer, p  callback: presence byte
//  All numbers little-endian.
//
//  Recording and replay follow the kinds alone: an entry point records itself
//  with ZGLIDE_RECORD, and replay calls the entry point again with what the
//  stream holds. A new entry point is one line in the list (and, when it
//  takes data, one size in zGlideDataBytes).
// ============================================================================
#pragma once

#include "zGlideBoard.h"
#include "zGlideUtil.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#define ZGLIDE_FUNCTIONS(X) \
    X(grDrawLine,                       "_grDrawLine@8",                       "VV") \
    X(grDrawPlanarPolygon,              "_grDrawPlanarPolygon@12",             "iIX") \
    X(grDrawPlanarPolygonVertexList,    "_grDrawPlanarPolygonVertexList@8",    "iL") \
    X(grDrawPoint,                      "_grDrawPoint@4",                      "V") \
    X(grDrawPolygon,                    "_grDrawPolygon@12",                   "iIX") \
    X(grDrawPolygonVertexList,          "_grDrawPolygonVertexList@8",          "iL") \
    X(grDrawTriangle,                   "_grDrawTriangle@12",                  "VVV") \
    X(grBufferClear,                    "_grBufferClear@12",                   "uii") \
    X(grBufferNumPending,               "_grBufferNumPending@0",               "") \
    X(grBufferSwap,                     "_grBufferSwap@4",                     "i") \
    X(grRenderBuffer,                   "_grRenderBuffer@4",                   "i") \
    X(grErrorSetCallback,               "_grErrorSetCallback@4",               "p") \
    X(grSstIdle,                        "_grSstIdle@0",                        "") \
    X(grSstVideoLine,                   "_grSstVideoLine@0",                   "") \
    X(grSstVRetraceOn,                  "_grSstVRetraceOn@0",                  "") \
    X(grSstIsBusy,                      "_grSstIsBusy@0",                      "") \
    X(grSstWinOpen,                     "_grSstWinOpen@28",                    "uiiiiii") \
    X(grSstWinClose,                    "_grSstWinClose@0",                    "") \
    X(grSstControl,                     "_grSstControl@4",                     "u") \
    X(grSstQueryHardware,               "_grSstQueryHardware@4",               "o") \
    X(grSstQueryBoards,                 "_grSstQueryBoards@4",                 "o") \
    X(grSstOrigin,                      "_grSstOrigin@4",                      "i") \
    X(grSstSelect,                      "_grSstSelect@4",                      "i") \
    X(grSstScreenHeight,                "_grSstScreenHeight@0",                "") \
    X(grSstScreenWidth,                 "_grSstScreenWidth@0",                 "") \
    X(grSstStatus,                      "_grSstStatus@0",                      "") \
    X(grSstPerfStats,                   "_grSstPerfStats@4",                   "o") \
    X(grSstResetPerfStats,              "_grSstResetPerfStats@0",              "") \
    X(grResetTriStats,                  "_grResetTriStats@0",                  "") \
    X(grTriStats,                       "_grTriStats@8",                       "oo") \
    X(grAlphaBlendFunction,             "_grAlphaBlendFunction@16",            "iiii") \
    X(grAlphaCombine,                   "_grAlphaCombine@20",                  "iiiii") \
    X(grAlphaControlsITRGBLighting,     "_grAlphaControlsITRGBLighting@4",     "i") \
    X(grAlphaTestFunction,              "_grAlphaTestFunction@4",              "i") \
    X(grAlphaTestReferenceValue,        "_grAlphaTestReferenceValue@4",        "i") \
    X(grChromakeyMode,                  "_grChromakeyMode@4",                  "i") \
    X(grChromakeyValue,                 "_grChromakeyValue@4",                 "u") \
    X(grClipWindow,                     "_grClipWindow@16",                    "uuuu") \
    X(grColorCombine,                   "_grColorCombine@20",                  "iiiii") \
    X(grColorMask,                      "_grColorMask@8",                      "ii") \
    X(grCullMode,                       "_grCullMode@4",                       "i") \
    X(grConstantColorValue,             "_grConstantColorValue@4",             "u") \
    X(grConstantColorValue4,            "_grConstantColorValue4@16",           "ffff") \
    X(grDepthBiasLevel,                 "_grDepthBiasLevel@4",                 "i") \
    X(grDepthBufferFunction,            "_grDepthBufferFunction@4",            "i") \
    X(grDepthBufferMode,                "_grDepthBufferMode@4",                "i") \
    X(grDepthMask,                      "_grDepthMask@4",                      "i") \
    X(grDisableAllEffects,              "_grDisableAllEffects@0",              "") \
    X(grDitherMode,                     "_grDitherMode@4",                     "i") \
    X(grFogColorValue,                  "_grFogColorValue@4",                  "u") \
    X(grFogMode,                        "_grFogMode@4",                        "i") \
    X(grFogTable,                       "_grFogTable@4",                       "F") \
    X(grGammaCorrectionValue,           "_grGammaCorrectionValue@4",           "f") \
    X(grSplash,                         "_grSplash@20",                        "ffffu") \
    X(grTexCalcMemRequired,             "_grTexCalcMemRequired@16",            "iiii") \
    X(grTexTextureMemRequired,          "_grTexTextureMemRequired@8",          "ut") \
    X(grTexMinAddress,                  "_grTexMinAddress@4",                  "i") \
    X(grTexMaxAddress,                  "_grTexMaxAddress@4",                  "i") \
    X(grTexNCCTable,                    "_grTexNCCTable@8",                    "ii") \
    X(grTexSource,                      "_grTexSource@16",                     "iuut") \
    X(grTexClampMode,                   "_grTexClampMode@12",                  "iii") \
    X(grTexCombine,                     "_grTexCombine@28",                    "iiiiiii") \
    X(grTexCombineFunction,             "_grTexCombineFunction@8",             "ii") \
    X(grTexDetailControl,               "_grTexDetailControl@16",              "iiif") \
    X(grTexFilterMode,                  "_grTexFilterMode@12",                 "iii") \
    X(grTexLodBiasValue,                "_grTexLodBiasValue@8",                "if") \
    X(grTexDownloadMipMap,              "_grTexDownloadMipMap@16",             "iuuT") \
    X(grTexDownloadMipMapLevel,         "_grTexDownloadMipMapLevel@32",        "iuiiiiuB") \
    X(grTexDownloadMipMapLevelPartial,  "_grTexDownloadMipMapLevelPartial@40", "iuiiiiuBii") \
    X(grCheckForRoom,                   "_grCheckForRoom@4",                   "i") \
    X(grTexDownloadTable,               "_grTexDownloadTable@12",              "iiB") \
    X(grTexDownloadTablePartial,        "_grTexDownloadTablePartial@20",       "iiBii") \
    X(grTexMipMapMode,                  "_grTexMipMapMode@12",                 "iii") \
    X(grTexMultibase,                   "_grTexMultibase@8",                   "ii") \
    X(grTexMultibaseAddress,            "_grTexMultibaseAddress@20",           "iiuut") \
    X(grLfbLock,                        "_grLfbLock@24",                       "iiiiio") \
    X(grLfbUnlock,                      "_grLfbUnlock@8",                      "ii") \
    X(grLfbConstantAlpha,               "_grLfbConstantAlpha@4",               "i") \
    X(grLfbConstantDepth,               "_grLfbConstantDepth@4",               "i") \
    X(grLfbWriteColorSwizzle,           "_grLfbWriteColorSwizzle@8",           "ii") \
    X(grLfbWriteColorFormat,            "_grLfbWriteColorFormat@4",            "i") \
    X(grLfbWriteRegion,                 "_grLfbWriteRegion@32",                "iuuiuuiR") \
    X(grLfbReadRegion,                  "_grLfbReadRegion@28",                 "iuuuuuo") \
    X(grAADrawLine,                     "_grAADrawLine@8",                     "VV") \
    X(grAADrawPoint,                    "_grAADrawPoint@4",                    "V") \
    X(grAADrawPolygon,                  "_grAADrawPolygon@12",                 "iIX") \
    X(grAADrawPolygonVertexList,        "_grAADrawPolygonVertexList@8",        "iL") \
    X(grAADrawTriangle,                 "_grAADrawTriangle@24",                "VVViii") \
    X(grGlideInit,                      "_grGlideInit@0",                      "") \
    X(grGlideShutdown,                  "_grGlideShutdown@0",                  "") \
    X(grGlideGetVersion,                "_grGlideGetVersion@4",                "o") \
    X(grGlideGetState,                  "_grGlideGetState@4",                  "o") \
    X(grGlideSetState,                  "_grGlideSetState@4",                  "S") \
    X(grGlideShamelessPlug,             "_grGlideShamelessPlug@4",             "i") \
    X(grHints,                          "_grHints@8",                          "iu") \
    X(guTexAllocateMemory,              "_guTexAllocateMemory@60",             "iiiiiiiiiiiiifi") \
    X(guTexChangeAttributes,            "_guTexChangeAttributes@48",           "uiiiiiiiiiii") \
    X(guTexCombineFunction,             "_guTexCombineFunction@8",             "ii") \
    X(guTexGetCurrentMipMap,            "_guTexGetCurrentMipMap@4",            "i") \
    X(guTexGetMipMapInfo,               "_guTexGetMipMapInfo@4",               "u") \
    X(guTexMemQueryAvail,               "_guTexMemQueryAvail@4",               "i") \
    X(guTexMemReset,                    "_guTexMemReset@0",                    "") \
    X(guTexDownloadMipMap,              "_guTexDownloadMipMap@12",             "uBB") \
    X(guTexDownloadMipMapLevel,         "_guTexDownloadMipMapLevel@12",        "uiB") \
    X(guTexSource,                      "_guTexSource@4",                      "u") \
    X(ConvertAndDownloadRle,            "_ConvertAndDownloadRle@64",           "iuiiiiuBiuuuuuuB") \
    X(guAADrawTriangleWithClip,         "_guAADrawTriangleWithClip@12",        "VVV") \
    X(guDrawTriangleWithClip,           "_guDrawTriangleWithClip@12",          "VVV") \
    X(guDrawPolygonVertexListWithClip,  "_guDrawPolygonVertexListWithClip@8",  "iL") \
    X(guAlphaSource,                    "_guAlphaSource@4",                    "i") \
    X(guColorCombineFunction,           "_guColorCombineFunction@4",           "i") \
    X(guEncodeRLE16,                    "_guEncodeRLE16@16",                   "oBuu") \
    X(guTexCreateColorMipMap,           "_guTexCreateColorMipMap@0",           "") \
    X(guMovieStart,                     "_guMovieStart@0",                     "") \
    X(guMovieStop,                      "_guMovieStop@0",                      "") \
    X(guMovieSetName,                   "_guMovieSetName@4",                   "s") \
    X(guFogTableIndexToW,               "_guFogTableIndexToW@4",               "i") \
    X(guFogGenerateExp,                 "_guFogGenerateExp@8",                 "of") \
    X(guFogGenerateExp2,                "_guFogGenerateExp2@8",                "of") \
    X(guFogGenerateLinear,              "_guFogGenerateLinear@12",             "off") \
    X(guEndianSwapWords,                "_guEndianSwapWords@4",                "u") \
    X(guEndianSwapBytes,                "_guEndianSwapBytes@4",                "i") \
    X(gu3dfGetInfo,                     "_gu3dfGetInfo@8",                     "so") \
    X(gu3dfLoad,                        "_gu3dfLoad@8",                        "so")

enum zTGlideFunctionId {
#define ZGLIDE_ID(name, decorated, args) kGlide_##name,
    ZGLIDE_FUNCTIONS(ZGLIDE_ID)
#undef ZGLIDE_ID
    kGlideFunctionCount
};
static_assert(kGlideFunctionCount == HOST_GLIDE_EXPORT_COUNT, "every entry point once");

struct zTGlideFunction {
    const char* name;
    const char* decorated;
    const char* args;
};
inline constexpr zTGlideFunction zGlideFunctions[kGlideFunctionCount] = {
#define ZGLIDE_ENTRY(name, decorated, args) {#name, decorated, args},
    ZGLIDE_FUNCTIONS(ZGLIDE_ENTRY)
#undef ZGLIDE_ENTRY
};

// Sizes the recorder and replay agree on. The run-length walks read no byte
// at or past `have`: such bytes count as zeros.
size_t zGlideLfbSourceBytes(FxI32 format);      // bytes per pixel of a region source, 0 unknown
size_t zGlideRle16Bytes(const void* data, FxU32 pixels, size_t have = SIZE_MAX);  // bytes of a run-length stream
size_t zGlideRle8Bytes(const FxU8* data, long rows, size_t have = SIZE_MAX);      // ConvertAndDownloadRle's source
size_t zGlideTableBytes(FxI32 type);
size_t zGlideTexInfoBytes(const GrTexInfo& info);          // all mip levels of a valid description, else 0

// The bytes a call reads through its data argument K (kind B), from its other
// arguments; `have` bounds a walk through the data itself.
template <int Id, size_t K, typename Args>
size_t zGlideDataBytes(const Args& a, size_t have = SIZE_MAX)
{
    using std::get;
    if constexpr (Id == kGlide_grTexDownloadMipMapLevel || Id == kGlide_grTexDownloadMipMapLevelPartial)
        return zGlideTexInfoValid(get<2>(a), get<3>(a), get<4>(a), get<5>(a))
                   ? zGlideLevelBytes(get<2>(a), get<4>(a), get<5>(a)) : 0;
    else if constexpr (Id == kGlide_grTexDownloadTable || Id == kGlide_grTexDownloadTablePartial)
        return zGlideTableBytes(get<1>(a));
    else if constexpr (Id == kGlide_guTexDownloadMipMap)
        return K == 1 ? zGuTexDataBytes(get<0>(a)) : sizeof(GuNccTable);
    else if constexpr (Id == kGlide_guTexDownloadMipMapLevel)
        return zGuTexLevelBytes(get<0>(a), get<1>(a));
    else if constexpr (Id == kGlide_ConvertAndDownloadRle)
        return K == 7 ? zGlideRle8Bytes(get<7>(a), get<8>(a), have) : 256 * sizeof(FxU16);
    else if constexpr (Id == kGlide_guEncodeRLE16)
        return (size_t)get<2>(a) * get<3>(a) * 2;
    else
        static_assert(Id < 0, "a data argument needs its size here");
}

class zCGlideRecorder {
public:
    bool        on = false;
    bool        replaying = false;          // calls made by the replay are not recorded again

    bool        Active() const { return on && !replaying; }
    void        Begin(int id);
    void        Int(int32_t v);
    void        U32(uint32_t v);
    void        Float(float v);
    void        Vertex(const GrVertex* v);
    void        Vertices(int count, const GrVertex* v);
    void        Indices(int count, const int* indices);
    void        IndexedVertices(int count, const int* indices, const GrVertex* v);     // up to the largest index
    void        TexInfo(const GrTexInfo* info, bool withData);
    void        Blob(const void* data, size_t bytes);
    void        Region(const void* data, FxU32 w, FxU32 h, FxI32 stride, FxI32 format);
    void        Fixed(const void* data, size_t bytes);                       // F and S
    void        String(const char* s);
    void        Present(bool present);

    void        Clear();
    int         Count() const { return (int)starts.size(); }
    const char* Text(int index);
    const std::vector<FxU8>& Data() const { return stream; }

private:
    std::vector<FxU8>   stream;
    std::vector<size_t> starts;
    std::string         text;
};

zCGlideRecorder& zGlideRecorder();
int zGlideReplay(const FxU8* data, size_t size);

// ---- recording by the kinds ----------------------------------------------------------
inline const void* zGlideDataPointer(const void* p) { return p; }
inline const void* zGlideDataPointer(const void* const* p) { return p ? *p : nullptr; }   // the caller's cursor

template <int Id, size_t K, typename Args>
void zGlideRecordArg(zCGlideRecorder& r, const Args& a)
{
    using std::get;
    constexpr char kind = zGlideFunctions[Id].args[K];
    const auto& v = get<K>(a);
    if constexpr (kind == 'i')
        r.Int((int32_t)v);
    else if constexpr (kind == 'u')
        r.U32((uint32_t)v);
    else if constexpr (kind == 'f')
        r.Float(v);
    else if constexpr (kind == 'V')
        r.Vertex(v);
    else if constexpr (kind == 'L')
        r.Vertices(get<K - 1>(a), v);
    else if constexpr (kind == 'I')
        r.Indices(get<K - 1>(a), v);
    else if constexpr (kind == 'X')
        r.IndexedVertices(get<K - 2>(a), get<K - 1>(a), v);
    else if constexpr (kind == 't' || kind == 'T')
        r.TexInfo(v, kind == 'T');
    else if constexpr (kind == 'B')
        r.Blob(zGlideDataPointer(v), zGlideDataBytes<Id, K>(a));
    else if constexpr (kind == 'R')
        r.Region(v, get<K - 3>(a), get<K - 2>(a), get<K - 1>(a), get<K - 4>(a));
    else if constexpr (kind == 'F')
        r.Fixed(v, GR_FOG_TABLE_SIZE);
    else if constexpr (kind == 'S')
        r.Fixed(v, sizeof(GrState));
    else if constexpr (kind == 's')
        r.String(v);
    else if constexpr (kind == 'o' || kind == 'p')
        r.Present(v != nullptr);
    else
        static_assert(kind == 'o', "an argument kind without its recording");
}

constexpr size_t zGlideKindCount(const char* kinds)
{
    size_t n = 0;
    while (kinds[n])
        ++n;
    return n;
}

template <int Id, typename Ret, typename... P>
void zGlideRecord(Ret (*)(P...), std::type_identity_t<P>... args)
{
    static_assert(zGlideKindCount(zGlideFunctions[Id].args) == sizeof...(P), "one kind for each parameter");
    zCGlideRecorder& r = zGlideRecorder();
    r.Begin(Id);
    const std::tuple<P...> a(args...);
    [&]<size_t... K>(std::index_sequence<K...>) { (zGlideRecordArg<Id, K>(r, a), ...); }(
        std::index_sequence_for<P...>{});
}

// The first line of an entry point: keeps the call while the recorder is on.
#define ZGLIDE_RECORD(name, ...)                                                   \
    do {                                                                           \
        if (zGlideRecorder().Active())                                             \
            zGlideRecord<kGlide_##name>(&name __VA_OPT__(, ) __VA_ARGS__);         \
    } while (0)
