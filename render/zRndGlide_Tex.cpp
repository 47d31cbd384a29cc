// ============================================================================
//  zRndGlide_Tex.cpp - Glide textures: loading, lightmaps, drawing
//
//  Loading by name prefers the compiled .3DF in DIR_COMPILED_TEXTURES and
//  converts the .TGA found below DIR_TEX otherwise; a missing source falls
//  back to the default texture. Lightmaps are built from texel arrays or read
//  from their portable binary, whose sizes are checked before anything is
//  allocated: a lightmap that does not add up is refused, not trusted.
// ============================================================================
#include "zRndGlide_Tex.h"

#include "texus.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zPolygon.h"
#include "zResourceFile.h"
#include "zRndGlide.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// Loads, builds and stores the texel data that a Glide texture keeps in system memory. Load
// settles which compiled file to read and converts the source if there is none; Load3df then reads
// header, texels and trailer in that order. Lightmaps take another way: SetByArray and
// LoadPortableBinary both empty the object with FreeTexels, let SetGeometry check and record the
// size, and then fill one level. Both ways end in the same fileData record and set dataLoaded only
// after the texels are complete, so a failed load never sets it. The config's current directory is
// shared state, which Load and Load3df switch between sources and compiled files before each
// lookup.
static_assert(zRND_GLIDE_MAX_VERTS >= zCPolygon::MAX_CLIP_VERT, "the shared vertices hold any clipped outline");

namespace {

const char* const kFullDetailNames[7] = {
    "OW_W_FOREST_KELCH3.TGA", "OW_W_MOUNTAIN.TGA",          "OW_W_FOREST_PORTAL.TGA", "OW_W_TREE_CROWN2.TGA",
    "NC_W_MOUNTAIN_HIGH_256.TGA", "NC_W_MOUNTAIN_256.TGA", "OW_W_AARING.TGA",
};

const char kLoad3df[] = "C: zRndGlide(zCTex_RndGlide::Load3df): ";

// Halves from 256 until the side matches, counting the steps: 64 matches after two halvings and
// gives 2. A side such as 100, 0 or 512 matches nothing and gives -1, so this is also the
// power-of-two test for SetGeometry.
int LodOfSide(int texels)                               // 256 -> 0 ... 1 -> 8; -1 otherwise
{
    for (int lod = 0, n = 256; n >= 1; ++lod, n >>= 1)
        if (texels == n)
            return lod;
    return -1;
}

// Glide's aspect code of width : height; -1 beyond 8:1.
int AspectOf(int w, int h)
{
    // The wider case gives a positive ratio and the taller one a negative: 256x64 gives 4, 32x256
    // gives -8. Integer division would round odd ratios and fail on a zero side, so SetGeometry
    // calls this only after both sides have passed LodOfSide.
    switch (w >= h ? w / h : -(h / w)) {
    case 8:  return GR_ASPECT_8x1;
    case 4:  return GR_ASPECT_4x1;
    case 2:  return GR_ASPECT_2x1;
    case 1:  return GR_ASPECT_1x1;
    case -2: return GR_ASPECT_1x2;
    case -4: return GR_ASPECT_1x4;
    case -8: return GR_ASPECT_1x8;
    default: return -1;
    }
}

int FormatOfLightmap(int type)                          // 0 palettised, 1 intensity, else RGB 5-6-5
{
    return type == 0 ? GR_TEXFMT_P_8 : type == 1 ? GR_TEXFMT_INTENSITY_8 : GR_TEXFMT_RGB_565;
}

// Texture memory of one level as Glide counts it: rounded up to its alignment.
uint32_t OneLevelMemory(int w, int h, int format)
{
    // Format codes below 8 take one byte per texel, the others two. The mask in the next step
    // works only for an alignment that is a power of two; with 8, a 2x2 one-byte level of 4 bytes
    // counts as 8.
    const uint32_t bytes = uint32_t(w) * uint32_t(h) * (format < 8 ? 1u : 2u);
    return (bytes + GR_TEXTURE_ALIGN - 1) & ~uint32_t(GR_TEXTURE_ALIGN - 1);
}

// Builds the value from the last byte down to the first, so the file is little-endian whatever the
// host is: bytes 34 12 (hex) give 0x1234. The unsigned type keeps the shifts well defined for
// signed T. On a short read, value keeps what it had.
template <typename T>
bool ReadValue(zFILE& file, T& value)
{
    uint8_t b[sizeof(T)];
    if (file.Read(b, long(sizeof(T))) != long(sizeof(T)))
        return false;
    typename std::make_unsigned<T>::type u = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        u = decltype(u)(u << 8 | b[i]);
    value = T(u);
    return true;
}

// The mirror of ReadValue: the lowest byte goes out first, so 0x1234 is written as 34 12.
template <typename T>
void WriteValue(zFILE& file, T value)
{
    uint8_t b[sizeof(T)];
    auto u = typename std::make_unsigned<T>::type(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uint8_t(u >> (8 * i));
    file.Write(b, long(sizeof(T)));
}

// Which log line a .3DF load gives: the first word "A<digit>" decides.
void LogLoad(const zTEXT& name)
{
    // Walks the words between underscores. A missing underscore is clamped to the end of the name,
    // which puts the next start past the end and stops the loop. WATER_A0.3DF logs the multi line,
    // WATER_A1.3DF logs nothing, so an animation is reported once, and WATER.3DF logs the single
    // line.
    size_t at = 0;
    while (at <= name.size()) {
        const size_t end = std::min(name.find('_', at), name.size());
        if (end - at >= 2 && name[at] == 'A' && isdigit(static_cast<unsigned char>(name[at + 1]))) {
            if (name[at + 1] == '0')
                zLOG::Info("C: Loading 3DF Texture (multi): " + name);
            return;
        }
        at = end + 1;
    }
    zLOG::Info("C: Loading 3DF Texture (single): " + name);
}

// The file name without directory and extension, then "."
zTEXT BaseName(const zTEXT& name) { return zResourceWithoutExt(zResourceWithoutDir(name)) + "."; }

} // namespace

zCTex_RndGlide::zCTex_RndGlide()
{
    // A zeroed texInfo would carry LOD 0, which IsResident takes for a texture in texture memory,
    // so the "none" code has to be set here.
    rndLoadState = 2;
    texInfo.largeLod = zGLIDE_LOD_NONE;
    zrndTexCache.requestedLod = zGLIDE_LOD_NONE;
}

zCTex_RndGlide::~zCTex_RndGlide()
{
    zCTex_RndGlide::ReleaseData();
    free(fileData.data);
    if (file) {
        file->Close();
        delete file;
    }
}

// ---- Loading ----------------------------------------------------------------------------------------------
void zCTex_RndGlide::Load(const zTEXT& fileName)
{
    // The upper-case copy is used for all that follows. The full-detail list is compared with the
    // extension still in place, so this must happen before BaseName cuts it off.
    zTEXT upper = fileName;
    upper.ToUpper();
    if (upper.empty()) {
        zLOG::Report(zERR_FATAL, 7002, "C: zRndGlide:(zCTex_RndGlide::Load): no filename ");
        return;
    }
    for (const char* full : kFullDetailNames)
        if (upper == full)
            fullDetail = 1;

    const zTEXT base = BaseName(upper);
    zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
    if (zResourceMakeFile(zSTR_EMPTY)->Exists(base + "3DF")) {
        Load3df(base + "3DF");
        return;
    }

    zconfig.ChangeDir(zDIR_TEX);
    std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
    const zTEXT searched = base + "TGA";
    // A non-zero result means the source was not found. The default texture is then loaded through
    // the same method; comparing the names first ends the recursion when the default itself is
    // missing.
    if (search->SearchFile(searched) != 0) {
        if (searched != s_defaultTextureName) {
            zLOG::Report(zERR_WARN, 7000, "C: zRndGlide(zCTex_RndGlide::Load):Texture not found '" + searched +
                                              "', using Default-Texture");
            Load(s_defaultTextureName);
        } else
            zLOG::Report(zERR_FATAL, 8000, "C: zCTex_RndGlide : Default Texture not found!");
        return;
    }
    ConvertTgaTo3df(search->GetPath());
    SetProcessDir(0);
    // The search ran in the source directory, while Load3df opens its file in the compiled one, so
    // the directory must be switched back first.
    zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
    Load3df(base + "3DF");
}

// Opens the file only when none is open, so Load3df can call it on the file it opened itself and
// again after CloseFile. When opening fails, version is left alone, which is why the caller sets
// it to 0 beforehand.
bool zCTex_RndGlide::OpenHeader(const zTEXT& fileName, int& version)
{
    if (!file) {
        file = zResourceMakeFile(fileName).release();
        if (file->Open() != 0)
            return false;
    }
    return Read3dfHeader(*file, fileData, version) == 1;
}

void zCTex_RndGlide::CloseFile()
{
    if (!file)
        return;
    file->Close();
    delete file;
    // The null pointer is what tells OpenHeader and Load3df to open a file afresh; it also makes a
    // second CloseFile do nothing.
    file = nullptr;
}

// Closes the file, drops what was read and reports: every such failure is Fatal.
void zCTex_RndGlide::Fail3df(const zTEXT& text)
{
    CloseFile();
    free(fileData.data);
    fileData.data = nullptr;
    zLOG::Report(zERR_FATAL, 7001, kLoad3df + text);
}

void zCTex_RndGlide::Load3df(const zTEXT& fileName)
{
    if (!file) {
        file = zResourceMakeFile(fileName).release();
        if (file->Open() != 0) {
            CloseFile();
            zLOG::Report(zERR_FATAL, 7001, kLoad3df + zTEXT("File not found: ") + fileName);
            return;
        }
    }
    LogLoad(fileName);

    free(fileData.data);
    fileData = Glide3dfInfo{};
    int version = 0;
    const bool headerRead = OpenHeader(fileName, version);
    // A damaged header of the right version (or no "3d" at all) is not
    // helped by converting again.
    if (!headerRead && (version == 0 || version == 512))
        return Fail3df("Could not load 3df header for file " + fileName);
    // An outdated file is converted again just once. It must be closed before the converter writes
    // its replacement, and the second header read below decides for good, so a converter that
    // keeps giving another version cannot cause a loop.
    if (version != 512) {
        CloseFile();
        zLOG::Report(zERR_WARN, 7001, kLoad3df + zTEXT("Wrong 3df binary format version, recompiling ") + fileName +
                                          "version recognized:" + zTEXT(version) + ", should be : 512");
        zconfig.ChangeDir(zDIR_TEX);
        std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
        if (search->SearchFile(zResourceWithoutExt(zResourceWithoutDir(fileName)) + ".TGA") == 0) {
            ConvertTgaTo3df(search->GetPath());
            SetProcessDir(0);
        }
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        fileData = Glide3dfInfo{};
        version = 0;
        if (!OpenHeader(fileName, version) && version == 512)
            return Fail3df("Could not load 3df file " + fileName);
        // Also reached with version 0 when the file could not be reopened, and with the old number
        // when no source was found to convert.
        if (version != 512)
            return Fail3df("recompiling failed, version after compile:" + zTEXT(version) + ", should be : 512");
    }

    // malloc(0) may return null, which would be mistaken for lack of memory, hence at least one
    // byte.
    fileData.data = malloc(std::max<uint32_t>(fileData.memRequired, 1));
    if (!fileData.data)
        return Fail3df("Not enough memory for texture " + fileName);
    zTRndGlide_3dfTrailer trailer;
    if (!Read3dfData(*file, fileData) || !Read3dfTrailer(*file, trailer))
        return Fail3df("Could not load 3df file " + fileName);
    CloseFile();
    chromaKeyed = trailer.chromaKeyed;
    hasAlpha = trailer.hasAlpha;
    meanRed = trailer.meanRed;
    meanGreen = trailer.meanGreen;
    meanBlue = trailer.meanBlue;

    // largeLod is left out here: in texInfo it means the largest resident level, and copying the
    // header's value would make the texture look resident before any download.
    texInfo.smallLod = fileData.header.smallLod;
    texInfo.aspectRatio = fileData.header.aspectRatio;
    texInfo.format = fileData.header.format;
    width = fileData.header.width;
    height = fileData.header.height;
    SetScales();
    dataLoaded = 1;
}

// ---- Lightmaps -----------------------------------------------------------------------------------------------
void zCTex_RndGlide::SetScales()
{
    // The longer side spans 256 and the shorter its share: 64x256 gives sScale 64 and tScale 256.
    // Equal sides are handled first, so an empty 0x0 texture never reaches a division.
    if (width == height)
        sScale = tScale = 256.0f;
    else if (height > width) {
        tScale = 256.0f;
        sScale = float(width) * 256.0f / float(height);
    } else {
        sScale = 256.0f;
        tScale = float(height) * 256.0f / float(width);
    }
}

// Nothing is stored until both sides are powers of two from 1 to 256 and their ratio is at most
// 8:1; 256x16 passes the first test and fails the second. On false the caller must stop, as the
// size fields were not updated.
bool zCTex_RndGlide::SetGeometry(int w, int h, int format, const char* caller, int level)
{
    const int lod = LodOfSide(std::max(w, h));
    const bool powers = lod >= 0 && LodOfSide(std::min(w, h)) >= 0;
    const int aspect = powers ? AspectOf(w, h) : -1;
    if (aspect < 0) {
        zLOG::Report(level, 8000, zTEXT("C: zCRndGlide(zCTex_RndGlide :: ") + caller +
                                      (powers ? "): Sides of texture beyond 8:1"
                                              : "): Dimensions of texture are not base of 2"));
        return false;
    }
    width = w;
    height = h;
    SetScales();
    fileData.header.width = w;
    fileData.header.height = h;
    // Equal smallest and largest levels describe a chain of a single level, which is all a
    // lightmap has.
    fileData.header.smallLod = fileData.header.largeLod = lod;
    fileData.header.aspectRatio = aspect;
    fileData.header.format = format;
    texInfo.smallLod = lod;
    texInfo.aspectRatio = aspect;
    texInfo.format = format;
    return true;
}

void zCTex_RndGlide::FreeTexels()
{
    ReleaseData();
    free(fileData.data);                                // texels of a read that did not finish
    fileData = Glide3dfInfo{};
}

void zCTex_RndGlide::SetByArray(const void* texels, int w, int h, int type)
{
    FreeTexels();
    if (type < 0 || type > 2 || !texels) {
        zLOG::Report(zERR_FATAL, 8000, "C: zRnd_Glide(zCTex_RndGlide::SetByArray):Could not convert Lightmap!");
        return;
    }
    const int format = FormatOfLightmap(type);
    if (!SetGeometry(w, h, format, "SetByArray", zERR_FATAL))
        return;
    fileData.memRequired = OneLevelMemory(w, h, format);
    // Zeroed because the size is rounded up: any bytes behind the last texel are written out by
    // SavePortableBinary too and should be defined.
    fileData.data = calloc(fileData.memRequired, 1);
    if (!fileData.data) {
        zLOG::Report(zERR_FATAL, 7001, "C: zCRndGlide(zCTex_RndGlide::SetByArray): Not enough memory ");
        return;
    }
    if (type == 2) {
        const float* rgb = static_cast<const float*>(texels);
        uint16_t* out = static_cast<uint16_t*>(fileData.data);
        // Clamps to 0..255, scales to the channel's top value and drops the fraction. A grey of
        // 128 gives 15, 31 and 15, packed as 0x7BEF; without the clamp a bright value would spill
        // into the neighbouring channel.
        auto channel = [](float v, float top) { return uint16_t(std::clamp(v, 0.0f, 255.0f) * top / 255.0f); };
        for (int i = 0; i < w * h; ++i, rgb += 3)
            out[i] = uint16_t(channel(rgb[0], 31.0f) << 11 | channel(rgb[1], 63.0f) << 5 | channel(rgb[2], 31.0f));
    } else if (!txConvert(&fileData, TX_FMT_ARGB_8888, w, h, texels, TX_QUALITY_BEST | TX_IGNORE_ALPHA, nullptr)) {
        free(fileData.data);
        fileData.data = nullptr;
        zLOG::Report(zERR_FATAL, 8000, "C: zRnd_Glide(zCTex_RndGlide::SetByArray):Could not convert Lightmap!");
        return;
    }
    dataLoaded = 1;
    lightmapFormat = type;
}

// The order and widths here must match LoadPortableBinary: 18 bytes of version, type, sides and
// byte count, then the texels, then 1024 bytes of table for type 0 only. A 64x32 lightmap of type
// 2 takes 18 + 4096 bytes.
void zCTex_RndGlide::SavePortableBinary(zFILE& out)
{
    WriteValue<uint16_t>(out, zrenderer ? zrenderer->GetLightmapVersion() : 0);
    WriteValue<int32_t>(out, lightmapFormat);
    WriteValue<int32_t>(out, fileData.header.width);
    WriteValue<int32_t>(out, fileData.header.height);
    WriteValue<uint32_t>(out, fileData.data ? fileData.memRequired : 0);
    if (fileData.data)
        out.Write(fileData.data, long(fileData.memRequired));
    if (lightmapFormat == 0)
        out.Write(fileData.table.raw, 1024);
}

int zCTex_RndGlide::LoadPortableBinary(zFILE& in)
{
    FreeTexels();
    const char kWhere[] = "C: zRndGlide(zCTex_RndGlide::LoadPortableBinary): ";
    uint16_t version = 0;
    int32_t type = 0, w = 0, h = 0;
    uint32_t bytes = 0;
    if (!ReadValue(in, version)) {
        zLOG::Report(zERR_FAULT, 8000, kWhere + zTEXT("lightmap cut short"));
        return 0;
    }
    // Checked before the other fields are read, since their layout is known for version 0 only.
    if (version != 0) {
        zLOG::Report(zERR_FATAL, 8000, kWhere + zTEXT("Lightmap Format version incompatible, resaving necessary"));
        return 0;
    }
    if (!ReadValue(in, type) || !ReadValue(in, w) || !ReadValue(in, h) || !ReadValue(in, bytes)) {
        zLOG::Report(zERR_FAULT, 8000, kWhere + zTEXT("lightmap cut short"));
        return 0;
    }
    const int format = FormatOfLightmap(type);
    // A lightmap that does not add up is refused, not trusted: the mesh cache
    // that holds it is then rebuilt.
    if (!SetGeometry(w, h, format, "LoadPortableBinary", zERR_FAULT)) {
        FreeTexels();
        return 0;
    }
    // The sides have passed SetGeometry, so the expected size is at most 256 x 256 x 2 = 131072
    // bytes, and a count from the file must equal it before it is used for malloc and Read.
    if (bytes != OneLevelMemory(w, h, format)) {
        zLOG::Report(zERR_FAULT, 8000, kWhere + zTEXT("lightmap of ") + zTEXT(w) + "x" + zTEXT(h) + " claims " +
                                           zTEXT(bytes) + " bytes, refused");
        FreeTexels();
        return 0;
    }
    fileData.memRequired = bytes;
    fileData.data = malloc(bytes);
    if (!fileData.data) {
        zLOG::Report(zERR_FATAL, 7001, "C: zCRndGlide(zCTex_RndGlide::LoadPortableBinary): Not enough memory ");
        return 0;
    }
    // The table follows the texels in the file and is read only for type 0; the short-circuit
    // keeps that order.
    if (in.Read(fileData.data, long(bytes)) != long(bytes) || (type == 0 && in.Read(fileData.table.raw, 1024) != 1024)) {
        zLOG::Report(zERR_FAULT, 8000, kWhere + zTEXT("lightmap cut short"));
        FreeTexels();
        return 0;
    }
    lightmapFormat = type;
    dataLoaded = 1;
    return 1;
}
