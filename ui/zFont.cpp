// ============================================================================
//  zFont.cpp - bitmap fonts and the font set
// ============================================================================
#include "zFont.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"

#include <cstring>
#include <memory>

// Loads bitmap fonts from files and keeps them in a set addressed by index. The first 16-bit value
// of a file selects one of two layouts: non-zero means glyphs of two bytes per pixel found through
// an offset table, zero means one-bit glyphs in cells of equal size. Sizes and offsets are checked
// against the data while loading, and GetGlyph relies on that. A font that fails to load stays
// empty but keeps its place in the set.
zCFontSet* zCFontSet::s_fontSet = nullptr;

namespace {

// Taller glyphs than this are no font of the system's screens.
constexpr int kMaxFontHeight = 1024;

// The fields are format, glyph count, height, 256 widths, 256 four-byte offsets and the data size,
// which puts that size at 1290 and the glyph data at 1294.
constexpr size_t kPictureHeader = 2 + 4 + 4 + 256 + 1024 + 4;   // 1294
constexpr size_t kBitHeader = 2 + 2 + 256 + 2;                  // 262

// Putting the value together byte by byte reads little-endian data on any host and needs no
// alignment.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

zCBitmapFont::zCBitmapFont()
{
    Clear();
}

zCBitmapFont::zCBitmapFont(const zTEXT& fileName)
{
    Clear();
    if (!zconfig.GetDirPath(zDIR_FONTS).empty())
        zconfig.ChangeDir(zDIR_FONTS);
    std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(fileName) : new zFILE_FILE(fileName));
    if (!file || !file->Exists() || file->Open() != 0) {
        zLOG::Warn("U:(zFont) " + fileName + ": font not found");
        return;
    }
    long size = file->Size();
    // The size is tested before the conversion, since a negative one would turn into a huge
    // unsigned number.
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    long got = size > 0 ? file->Read(bytes.data(), size) : 0;
    file->Close();
    if (size <= 0 || got != size) {
        zLOG::Warn("U:(zFont) " + fileName + ": font cannot be read");
        return;
    }
    LoadFromBytes(bytes.data(), bytes.size(), fileName);
}

void zCBitmapFont::Clear()
{
    format = 0;
    glyphCount = 0;
    height = 0;
    memset(widths, 0, sizeof(widths));
    memset(offsets, 0, sizeof(offsets));
    glyphData.clear();
    glyphSize = 0;
}

bool zCBitmapFont::LoadFromBytes(const uint8_t* bytes, size_t size, const zTEXT& name)
{
    Clear();
    // Widths and offsets are filled in before the last checks are done, so a failure has to clear
    // them again.
    auto damaged = [&](const char* what) {
        zLOG::Warn("U:(zFont) " + name + ": " + what);
        Clear();
        return false;
    };
    if (size < 2)
        return damaged("file too short");
    uint16_t fmt = U16(bytes);
    if (fmt != 0) {
        if (size < kPictureHeader)
            return damaged("header truncated");
        int count = int(U32(bytes + 2));
        int h = int(U32(bytes + 6));
        uint32_t dataSize = U32(bytes + 1290);
        if (count < 0)
            return damaged("glyph count out of range");
        if (h <= 0 || h > kMaxFontHeight)
            return damaged("height out of range");
        // The header check above guarantees that this unsigned subtraction cannot wrap.
        if (dataSize > size - kPictureHeader)
            return damaged("glyph data truncated");
        memcpy(widths, bytes + 10, 256);
        for (int c = 0; c < 256; ++c) {
            offsets[c] = U32(bytes + 266 + 4 * c);
            // Computed in 64 bits so that a large offset cannot wrap around. With height 16 and
            // width 10 a glyph takes 320 bytes, so offset 100 ends at 420. Characters of zero
            // width may carry any offset.
            uint64_t end = uint64_t(offsets[c]) + uint64_t(h) * widths[c] * 2;
            if (widths[c] && end > dataSize)
                return damaged("glyph outside the glyph data");
        }
        format = fmt;
        glyphCount = count;
        height = h;
        glyphData.assign(bytes + kPictureHeader, bytes + kPictureHeader + dataSize);
        return true;
    }
    if (size < kBitHeader)
        return damaged("header truncated");
    int h = U16(bytes + 2);
    int words = U16(bytes + 260);
    if (h <= 0 || h > kMaxFontHeight)
        return damaged("height out of range");
    size_t dataSize = size_t(words) * 1024;
    if (dataSize > size - kBitHeader)
        return damaged("glyph data truncated");
    memcpy(widths, bytes + 4, 256);
    // Set before the size check so that the check covers it too; 3 plus the usual gap of 1 equals
    // the 4 that GetTextWidth counts for a blank.
    widths[32] = 3;
    for (int c = 0; c < 256; ++c)
        if (int64_t(widths[c]) * h > int64_t(words) * 32)
            return damaged("glyph larger than its glyph size");
    format = 0;
    glyphCount = 256;
    height = h;
    glyphSize = words;
    glyphData.assign(bytes + kBitHeader, bytes + kBitHeader + dataSize);
    return true;
}

const uint8_t* zCBitmapFont::GetGlyph(unsigned char ch) const
{
    if (glyphData.empty())
        return nullptr;
    // An offset beyond the data can only belong to a zero-width character, for which the start of
    // the data is returned instead.
    if (format != 0)
        return glyphData.data() + (offsets[ch] <= glyphData.size() ? offsets[ch] : 0);
    return glyphData.data() + size_t(ch) * size_t(glyphSize) * 4;
}

int zCBitmapFont::GetTextWidth(const char* text) const
{
    int width = 0;
    // With widths of 7 for A and 5 for B, "A B" measures 8 + 4 + 6 = 18. The cast keeps characters
    // above 127 from becoming negative indices.
    for (; text && *text; ++text)
        width += *text == ' ' ? 4 : widths[static_cast<unsigned char>(*text)] + 1;
    return width;
}

// ---- The font set --------------------------------------------------------------------------------------------
zCFontSet::zCFontSet()
{
    AddFont("font_0.fon");
    AddFont("font_1.fon");
}

zCFontSet::~zCFontSet()
{
    for (zCBitmapFont* font : fonts)
        delete font;
}

int zCFontSet::AddFont(const zTEXT& fileName)
{
    // A font is added even when loading failed, so the index always matches the order of the
    // calls. The set owns it, and pointers from GetFont end with the set.
    fonts.push_back(new zCBitmapFont(fileName));
    return int(fonts.size()) - 1;
}

zCBitmapFont* zCFontSet::GetFont(int index) const
{
    return index >= 0 && index < int(fonts.size()) ? fonts[size_t(index)] : nullptr;
}
