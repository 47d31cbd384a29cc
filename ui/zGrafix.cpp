// ============================================================================
//  zGrafix.cpp - 2D pictures, their loaders, the palette and the colour table
// ============================================================================
#include "zGrafix.h"

#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"
#include "zRndGlide.h"
#include "winVid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Head of a chain through the next members of the handles made from a file name. The constructor
// searches it for a picture already loaded, and ReloadAll walks it. Blank pictures are not in it.
zCImage2D*      zCImage2D::s_list = nullptr;
zTScreenFormat  zCImage2D::s_format = {16, 5, 6, 5, 11, 5, 0};
uint8_t         zCImage2D::s_palette[256 * 4] = {};
bool            zCImage2D::s_havePalette = false;
int             zCImage2D::s_blankCounter = 0;
int             zgfxColors[zGFX_NUM_COLORS] = {};

namespace {

// Pictures larger than this many pixels are refused before anything is
// allocated: no screen of the system comes near it.
constexpr int64_t kMaxPicturePixels = int64_t(8192) * 8192;

struct zTRGB {
    uint8_t r, g, b;
};

// Entry i becomes zgfxColors[i] in UpdateColorTable, so moving a row changes the colour behind an
// index.
const zTRGB kColorTable[zGFX_NUM_COLORS] = {
    {255, 255, 255}, {255, 255, 0},   {255, 255, 224}, {255, 215, 0},   {255, 128, 0},   {255, 140, 0},
    {237, 145, 33},  {255, 0, 0},     {255, 99, 71},   {255, 192, 203}, {255, 182, 193}, {255, 20, 147},
    {255, 0, 255},   {218, 112, 214}, {160, 32, 240},  {143, 94, 153},  {0, 255, 255},   {127, 255, 212},
    {0, 255, 0},     {0, 100, 0},     {152, 251, 152}, {0, 0, 255},     {173, 216, 230}, {0, 0, 205},
    {8, 46, 84},     {0, 0, 128},     {135, 206, 235}, {70, 130, 180},  {128, 42, 42},   {135, 66, 31},
    {115, 61, 26},   {163, 148, 128}, {255, 125, 64},  {240, 230, 140}, {192, 192, 192}, {211, 211, 211},
    {128, 138, 135}, {128, 128, 105}, {0, 0, 0},       {41, 36, 33},    {59, 94, 43},
};

void Problem(const zTEXT& name, const char* what)
{
    zLOG::Warn("U:(zGrafix) " + name + ": " + what);
}

// The whole file through the object factory. 0 read, 1 missing, 2 unreadable.
int ReadWholeFile(const zTEXT& name, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(name) : new zFILE_FILE(name));
    if (!file || !file->Exists())
        return 1;
    if (file->Open() != 0)
        return 2;
    long size = file->Size();
    if (size < 0) {
        file->Close();
        return 2;
    }
    // An empty file counts as read and gives no bytes; ReadPicture then turns it away by its
    // minimum size.
    bytes.resize(size_t(size));
    long got = size ? file->Read(bytes.data(), size) : 0;
    file->Close();
    return got == size ? 0 : 2;
}

// A picture file whole: a missing one is Fatal with its loader's text, an
// unreadable or too short one reported.
bool ReadPicture(const zTEXT& name, const zTEXT& missing, size_t minSize, const char* shortText,
                 std::vector<uint8_t>& file)
{
    int status = ReadWholeFile(name, file);
    if (status == 1) {
        zLOG::Fatal(missing);
        return false;
    }
    if (status != 0 || file.size() < minSize) {
        Problem(name, shortText);
        return false;
    }
    return true;
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Writes the low byte first, the order U16 reads back: 0xF81F is stored as 1F F8.
void StorePixel(uint8_t* dest, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; ++i)
        dest[i] = uint8_t(value >> (8 * i));
}

// A record of width x height pixels of the screen format, or null when the
// size is out of range.
zTImage2DData* NewRecord(const zTEXT& name, int width, int height, int bytesPerPixel)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPicturePixels) {
        Problem(name, "picture size out of range");
        return nullptr;
    }
    // The caller owns the record. Reference count and colour bits stay 0 here; the constructor
    // that takes the record over sets them, while ReloadAll only moves the pixels out.
    auto* data = new zTImage2DData;
    data->colorBits = 0;
    data->width = width;
    data->height = height;
    data->refCtr = 0;
    data->pixels.assign(size_t(width) * size_t(height) * size_t(bytesPerPixel), 0);
    return data;
}

} // namespace

int zTScreenFormat::ColorBits() const
{
    // The extra 8 keeps 32-bit apart from 24-bit, which has the same 8-8-8 channels. ReloadAll
    // compares this sum, so a switch between the two counts as a change. An 8-bit palette format
    // without channel bits gives 0.
    return redBits + greenBits + blueBits + (depth == 32 ? 8 : 0);
}

zTRndScreenInfo zGetRendererScreen()
{
    auto* glide = dynamic_cast<zCRnd_Glide*>(zrenderer);
    // The cast also gives null when there is no renderer. The zeros make ReadScreenFormat fall
    // back to the framework's depth.
    if (!glide)
        return {0, 0, 0, 0};
    int bits = glide->bitsPerPixel > 0 ? glide->bitsPerPixel : 16;
    // The stride of the board is used only during a lock; otherwise the pitch is worked out as
    // packed rows, for example 640 x 2 = 1280 bytes at 16 bits.
    int pitch = glide->Vid_IsLocked() && glide->lfbStride > 0 ? glide->lfbStride : glide->screenWidth * (bits / 8);
    return {glide->screenWidth, glide->screenHeight, bits, pitch};
}

// ---- Handles -----------------------------------------------------------------------------------------------
zCImage2D::zCImage2D(const zTEXT& fileName) : data(nullptr), next(nullptr)
{
    zTEXT name = fileName;
    // Upper case makes the search ignore the spelling of the caller, and LoadByExtension looks for
    // upper-case extensions.
    name.ToUpper();
    for (zCImage2D* h = s_list; h; h = h->next)
        if (h->data && h->data->name == name) {
            // Handles of one name share one record, so a change to the pixels through one of them
            // shows in all. Each handle is linked itself, so a record can be met several times in
            // the list.
            data = h->data;
            ++data->refCtr;
            Link();
            return;
        }
    data = LoadByExtension(name);
    // A failed load leaves the handle without data and out of the list, so the next handle of that
    // name tries the file again.
    if (!data)
        return;
    data->refCtr = 1;
    data->name = name;
    data->colorBits = s_format.ColorBits();
    Link();
}

zCImage2D::zCImage2D(int width, int height) : data(nullptr), next(nullptr)
{
    data = new zTImage2DData;
    // A running number makes each blank name different. The handle is not linked: no file stands
    // behind it, so it must not be found by name or reloaded.
    data->name = zTEXT(s_blankCounter++) + "..";
    data->colorBits = s_format.ColorBits();
    data->width = std::max(width, 0);
    data->height = std::max(height, 0);
    data->refCtr = 1;
    data->pixels.assign(size_t(data->width) * size_t(data->height) * size_t(s_format.BytesPerPixel()), 0);
}

zCImage2D::~zCImage2D()
{
    // Harmless for a handle that was never linked, as the search then finds nothing. It must come
    // before the handle is gone, or the list would keep a dangling pointer.
    Unlink();
    if (data && --data->refCtr <= 0)
        delete data;
}

void zCImage2D::Link()
{
    next = s_list;
    s_list = this;
}

void zCImage2D::Unlink()
{
    // Walks the links rather than the handles, so removing the head needs no case of its own: at
    // then points to s_list itself.
    for (zCImage2D** at = &s_list; *at; at = &(*at)->next)
        if (*at == this) {
            *at = next;
            break;
        }
    next = nullptr;
}

const zTEXT& zCImage2D::GetName() const
{
    return data ? data->name : zSTR_EMPTY;
}

uint16_t zCImage2D::GetPixel16(int x, int y) const
{
    if (!data || x < 0 || y < 0 || x >= data->width || y >= data->height)
        return 0;
    size_t at = (size_t(y) * size_t(data->width) + size_t(x)) * 2;
    // A record can hold fewer than two bytes per pixel, as a TEX picture does: 64 x 64 bytes are
    // used up after row 31 when read as 16-bit, and the rows below give 0.
    if (at + 2 > data->pixels.size())
        return 0;
    return U16(&data->pixels[at]);
}

// ---- Framework frame buffer ------------------------------------------------------------------------------------
namespace {

// The rows shared by a picture at x, y and the locked framework screen; false
// when nothing is shared or the formats differ.
bool ScreenOverlap(const zTImage2DData* data, int x, int y, int& x0, int& y0, int& x1, int& y1, int& bpp)
{
    if (!data || !VidScreen.pixels || data->pixels.empty())
        return false;
    bpp = VidScreen.bitsPerPixel / 8;
    if (bpp != zCImage2D::GetScreenFormat().BytesPerPixel())
        return false;
    // Clips to both the screen and the picture. A picture 100 wide at x = -20 gives x0 = 0 and x1
    // = 80, and the copies start at its column x0 - x = 20.
    x0 = std::max(x, 0);
    y0 = std::max(y, 0);
    x1 = std::min(x + data->width, VidScreen.width);
    y1 = std::min(y + data->height, VidScreen.height);
    return x0 < x1 && y0 < y1;
}

} // namespace

void zCImage2D::CopyToScreen(int x, int y)
{
    int x0, y0, x1, y1, bpp;
    if (!ScreenOverlap(data, x, y, x0, y0, x1, y1, bpp))
        return;
    auto* screen = static_cast<uint8_t*>(VidScreen.pixels);
    // Copied row by row because the screen's pitch in bytes may be larger than its visible width,
    // while picture rows are packed.
    for (int row = y0; row < y1; ++row)
        memcpy(screen + size_t(row) * size_t(VidScreen.pitch) + size_t(x0) * bpp,
               &data->pixels[(size_t(row - y) * size_t(data->width) + size_t(x0 - x)) * bpp], size_t(x1 - x0) * bpp);
}

void zCImage2D::CopyFromScreen(int x, int y)
{
    int x0, y0, x1, y1, bpp;
    if (!ScreenOverlap(data, x, y, x0, y0, x1, y1, bpp))
        return;
    const auto* screen = static_cast<const uint8_t*>(VidScreen.pixels);
    for (int row = y0; row < y1; ++row)
        memcpy(&data->pixels[(size_t(row - y) * size_t(data->width) + size_t(x0 - x)) * bpp],
               screen + size_t(row) * size_t(VidScreen.pitch) + size_t(x0) * bpp, size_t(x1 - x0) * bpp);
}

// ---- Loaders ---------------------------------------------------------------------------------------------------
zTImage2DData* zCImage2D::LoadByExtension(const zTEXT& name)
{
    zLOG::Info("U:(zGrafix) Loading Gfx : " + name);
    zTImage2DData* result = nullptr;
    // The text is looked for anywhere in the name, in this order. A name with none of the three
    // gives null, as a failed load does.
    if (name.find(".PCX") != std::string::npos)
        result = LoadPCX(name);
    else if (name.find(".TEX") != std::string::npos)
        result = LoadTEX(name);
    else if (name.find(".TGA") != std::string::npos)
        result = LoadTGA(name);
    if (!result)
        zLOG::Info("U:(zGrafix) Failed.");
    return result;
}

// PCX: 8-bit run-length rows of bytes-per-line bytes (the padding past the
// width is dropped), the 256-colour palette in the last 768 bytes.
zTImage2DData* zCImage2D::LoadPCX(const zTEXT& name)
{
    std::vector<uint8_t> file;
    if (!ReadPicture(name, "U:zGrafix ( File " + name + " not found. )", 128 + 768, "PCX file too short", file))
        return nullptr;
    // The minimum size checked above covers the 128-byte header and the 768-byte palette, so the
    // reads from the header and the palette stay inside the file.
    const uint8_t* h = file.data();
    int bitsPerPlane = h[3], planes = h[65];
    int xMin = U16(h + 4), yMin = U16(h + 6), xMax = U16(h + 8), yMax = U16(h + 10);
    int bytesPerLine = U16(h + 66);
    // The corner coordinates are inclusive: 0 to 319 is a width of 320.
    int width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (bitsPerPlane != 8 || planes != 1) {
        Problem(name, "PCX layout not supported (only 8-bit, one plane)");
        return nullptr;
    }
    if (width <= 0 || height <= 0 || bytesPerLine < width) {
        Problem(name, "PCX size disagrees with its header");
        return nullptr;
    }
    // Every data byte yields at most 63 pixels: a file that cannot hold its
    // rows is refused before the block is made.
    const size_t dataEnd = file.size() - 768;
    const int64_t needed = int64_t(bytesPerLine) * height;
    // A 320 x 200 picture needs 64000 pixels and so at least 1016 data bytes, since 1015 x 63 is
    // only 63945.
    if (int64_t(width) * height > kMaxPicturePixels || int64_t(dataEnd - 128) * 63 < needed) {
        Problem(name, "PCX data too short for its size");
        return nullptr;
    }
    std::vector<uint8_t> indices(size_t(width) * size_t(height));
    size_t at = 128;
    for (int row = 0; row < height; ++row) {
        int column = 0;
        uint8_t* dest = &indices[size_t(row) * size_t(width)];
        // Counts the stored bytes of the row, not the visible width, or the padding would be taken
        // for the start of the next row.
        while (column < bytesPerLine) {
            if (at >= dataEnd) {
                Problem(name, "PCX data truncated");
                return nullptr;
            }
            int value = file[at++], count = 1;
            // A byte from 192 up is a run length in its low six bits, followed by the value: 197,
            // 12 gives five pixels of index 12. Index values from 192 up therefore have to be
            // coded as runs. A length of 0 uses two bytes and writes nothing.
            if (value > 191) {
                count = value & 63;
                if (at >= dataEnd) {
                    Problem(name, "PCX data truncated");
                    return nullptr;
                }
                value = file[at++];
            }
            // A run may carry over into the padding; it is cut at the row end.
            for (; count > 0 && column < bytesPerLine; --count, ++column)
                if (column < width)
                    dest[column] = uint8_t(value);
        }
    }

    uint8_t palette[256 * 4];
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = file[dataEnd + size_t(i) * 3 + 0];
        palette[i * 4 + 1] = file[dataEnd + size_t(i) * 3 + 1];
        palette[i * 4 + 2] = file[dataEnd + size_t(i) * 3 + 2];
        palette[i * 4 + 3] = 0;
    }
    // Only done once all rows are decoded, so a damaged file leaves the current palette alone. It
    // must come before the lookup table, which reads s_palette. The last PCX loaded thus sets the
    // palette for everything.
    SetPalette(palette);

    const int bpp = s_format.BytesPerPixel();
    zTImage2DData* data = NewRecord(name, width, height, bpp);
    if (!data)
        return nullptr;
    int lookup[256];
    // With one byte per pixel the file's indices stay as they are, since its palette is now the
    // current one. Otherwise each of the 256 colours is converted once, not once per pixel.
    for (int i = 0; i < 256; ++i)
        lookup[i] = bpp == 1 ? i : RGBToPixel(s_palette[i * 4], s_palette[i * 4 + 1], s_palette[i * 4 + 2]);
    for (size_t i = 0; i < indices.size(); ++i)
        StorePixel(&data->pixels[i * bpp], bpp, uint32_t(lookup[indices[i]]));
    return data;
}

// TGA: colour-mapped 8-bit with a 24-bit map, true colour 16/24/32 bits,
// plain or run-length; rows bottom-up unless the descriptor's top-left bit says otherwise.
zTImage2DData* zCImage2D::LoadTGA(const zTEXT& name)
{
    std::vector<uint8_t> file;
    if (!ReadPicture(name, "U: (zGrafix) File " + name + " not found.", 18, "TGA file too short", file))
        return nullptr;
    const uint8_t* h = file.data();
    int idLength = h[0], mapType = h[1], imageType = h[2];
    int mapLength = U16(h + 5), mapEntryBits = h[7];
    int width = U16(h + 12), height = U16(h + 14), depth = h[16], descriptor = h[17];
    size_t at = 18 + size_t(idLength);

    // Only the plain type 1 can be mapped; run-length is accepted for true colour alone. The loops
    // below build on this.
    const bool mapped = imageType == 1 && depth == 8 && mapEntryBits == 24;
    const bool trueColor = (imageType == 2 || imageType == 10) && (depth == 16 || depth == 24 || depth == 32);
    if (!mapped && !trueColor) {
        // Not Fatal: a picture the game cannot use must not end it.
        zLOG::Fault("U:(zGrafix) " + name + "\nTGA-format not supported !");
        return nullptr;
    }
    const uint8_t* map = nullptr;
    // A true-colour file may carry a colour map too; it is not used, but its bytes must be stepped
    // over to reach the pixels.
    if (mapType != 0) {
        size_t mapBytes = size_t(mapLength) * size_t((mapEntryBits + 7) / 8);
        if (at + mapBytes > file.size()) {
            Problem(name, "TGA colour map truncated");
            return nullptr;
        }
        map = file.data() + at;
        at += mapBytes;
    }
    if (mapped && !map) {
        Problem(name, "TGA colour-mapped picture without a colour map");
        return nullptr;
    }
    // The pixel data must be able to hold the picture before its block is
    // made: a run-length byte gives at most 128 pixels, a plain pixel its bytes.
    const int pixelBytes = depth / 8;
    // The id length can put the start past the end of the file; without the min the unsigned
    // difference would wrap to a huge number.
    const int64_t remaining = int64_t(file.size() - std::min(at, file.size()));
    const int64_t pixelsClaimed = int64_t(width) * height;
    if (imageType == 10 ? remaining * 128 < pixelsClaimed : remaining < pixelsClaimed * pixelBytes) {
        Problem(name, "TGA pixel data truncated");
        return nullptr;
    }
    const int bpp = s_format.BytesPerPixel();
    zTImage2DData* data = NewRecord(name, width, height, bpp);
    if (!data)
        return nullptr;
    // Frees the record on each early return below; release hands it to the caller at the end.
    std::unique_ptr<zTImage2DData> guard(data);

    const bool topDown = (descriptor & 0x20) != 0;
    const size_t total = size_t(width) * size_t(height);
    // The colour of the file pixel at p (pixelBytes bytes); -1 for a bad index.
    auto colorAt = [&](const uint8_t* p) -> int {
        if (mapped) {
            if (p[0] >= mapLength)
                return -1;
            const uint8_t* e = map + size_t(p[0]) * 3;
            // Map entries and 24 or 32-bit pixels are stored blue, green, red. The fourth byte of
            // a 32-bit pixel is dropped.
            return RGBToPixel(e[2], e[1], e[0]);
        }
        if (depth == 16) {
            int v = U16(p);
            // Five bits per channel, scaled by 8 to the 0 to 255 range: 31 becomes 248, which
            // RGBToPixel turns back into 31 for a 5-bit channel.
            return RGBToPixel(((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8);
        }
        return RGBToPixel(p[2], p[1], p[0]);
    };
    auto store = [&](size_t index, int color) {
        size_t row = index / size_t(width), column = index % size_t(width);
        // File rows start at the bottom unless topDown is set: in a picture 4 rows high, file row
        // 0 goes to row 3.
        size_t destRow = topDown ? row : size_t(height) - 1 - row;
        StorePixel(&data->pixels[(destRow * size_t(width) + column) * bpp], bpp, uint32_t(color));
    };

    size_t done = 0;
    while (done < total) {
        // Plain files go through the same loop as packets of one pixel without a header byte.
        int count = 1;
        bool run = false;
        if (imageType == 10) {
            if (at >= file.size())
                break;
            int header = file[at++];
            run = (header & 0x80) != 0;
            // The low seven bits hold the length less one, so 0x83 is a run of 4 and 0x03 is 4
            // separate pixels.
            count = (header & 127) + 1;
        }
        if (run) {
            if (at + size_t(pixelBytes) > file.size())
                break;
            // No check for -1 is needed: runs occur only in type 10, which is never mapped.
            int color = colorAt(&file[at]);
            at += size_t(pixelBytes);
            // The index counts through the whole picture, so a packet may cross a row end; what
            // goes past the last pixel is dropped.
            for (; count > 0 && done < total; --count)
                store(done++, color);
            continue;
        }
        for (; count > 0 && done < total; --count) {
            if (at + size_t(pixelBytes) > file.size())
                break;
            int color = colorAt(&file[at]);
            if (color < 0) {
                Problem(name, "TGA colour index outside the colour map");
                return nullptr;
            }
            at += size_t(pixelBytes);
            store(done++, color);
        }
        // The inner loop can only leave pixels over when the file ran out. This ends the outer
        // loop, and the test after it reports the missing data.
        if (count > 0 && done < total)
            break;
    }
    if (done < total) {
        Problem(name, "TGA pixel data truncated");
        return nullptr;
    }
    return guard.release();
}

// TEX: 64 x 64 bytes, kept as they are, read with the C run-time inside the
// engine's current directory.
zTImage2DData* zCImage2D::LoadTEX(const zTEXT& name)
{
    constexpr int kSize = 64;
    // Paired with the call with 0 below. That one is reached whether or not the file opens, so no
    // return may be put between them.
    SetProcessDir(1);
    FILE* file = fopen(name.c_str(), "rb");
    if (!file) {
        // The system's names are upper case; the disk may spell them otherwise.
        zTEXT lower = name;
        lower.ToLower();
        file = fopen(lower.c_str(), "rb");
    }
    std::vector<uint8_t> bytes(kSize * kSize);
    size_t got = 0;
    if (file) {
        // Only the first 4096 bytes are read; a longer file is accepted and its rest ignored.
        got = fread(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    SetProcessDir(0);
    if (!file)
        return nullptr;
    if (got != bytes.size()) {
        Problem(name, "TEX file shorter than 64 x 64 bytes");
        return nullptr;
    }
    // One byte per pixel whatever the screen format. The fixed size is within the limits of
    // NewRecord, so the result is not null.
    zTImage2DData* data = NewRecord(name, kSize, kSize, 1);
    data->pixels = std::move(bytes);
    return data;
}

// ---- Colours -----------------------------------------------------------------------------------------------------
int zCImage2D::RGBToPixel(int red, int green, int blue)
{
    // Takes the palette entry with the smallest sum of channel differences; on a tie the lowest
    // index wins. The first and last ten entries are never chosen.
    if (s_format.depth == 8 && s_havePalette) {
        int best = 10, bestDistance = 0x7FFFFFFF;
        for (int i = 10; i <= 245; ++i) {
            const uint8_t* e = &s_palette[i * 4];
            int d = abs(red - e[0]) + abs(green - e[1]) + abs(blue - e[2]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
    // Scales 0 to 255 down to the channel's bits and moves it into place. In 5-6-5 the colour 255,
    // 128, 0 gives 31 << 11 plus 32 << 5, which is 0xFC00. A part above 255 would spill into the
    // next channel.
    auto part = [](int c, int bits, int shift) { return ((c * (1 << bits)) / 256) << shift; };
    return part(red, s_format.redBits, s_format.redShift) | part(green, s_format.greenBits, s_format.greenShift) |
           part(blue, s_format.blueBits, s_format.blueShift);
}

void zCImage2D::SetPalette(const uint8_t* entries)
{
    memcpy(s_palette, entries, sizeof(s_palette));
    // Must be set before UpdateColorTable, because RGBToPixel searches the palette only when this
    // is true.
    s_havePalette = true;
    BYTE forFramework[256 * 4];
    memcpy(forFramework, entries, sizeof(forFramework));
    vidSetPalette(forFramework, FALSE);
    UpdateColorTable();
}

void zCImage2D::UpdateColorTable()
{
    for (int i = 0; i < zGFX_NUM_COLORS; ++i)
        zgfxColors[i] = RGBToPixel(kColorTable[i].r, kColorTable[i].g, kColorTable[i].b);
}

void zCImage2D::SetScreenFormat(const zTScreenFormat& format)
{
    // Only stores the format. The colour table and the loaded pictures keep the old one until
    // UpdateColorTable and ReloadAll are called.
    s_format = format;
}

// The renderer's frame buffer decides the depth; the framework's pixel
// layout counts when it describes that depth (the Glide boards draw 5-6-5).
zTScreenFormat zCImage2D::ReadScreenFormat()
{
    zTRndScreenInfo screen = zGetRendererScreen();
    // Only reports the format; the caller passes it to SetScreenFormat. A renderer depth of 0
    // means there is none to ask.
    int depth = screen.bitsPerPixel ? screen.bitsPerPixel : VidScreen.bitsPerPixel;
    if (depth == 8)
        return {8, 0, 0, 0, 0, 0, 0};
    if (VidPixelFormat.code != 0 && VidScreen.bitsPerPixel == depth)
        return {depth,
                int(VidPixelFormat.redBits),  int(VidPixelFormat.greenBits), int(VidPixelFormat.blueBits),
                int(VidPixelFormat.redShift), int(VidPixelFormat.greenShift), int(VidPixelFormat.blueShift)};
    if (depth == 24 || depth == 32)
        return {depth, 8, 8, 8, 16, 8, 0};
    // Every other depth, 0 and 15 among them, is treated as 5-6-5.
    return {16, 5, 6, 5, 11, 5, 0};
}

void zCImage2D::ReloadAll()
{
    const int bits = s_format.ColorBits();
    for (zCImage2D* h = s_list; h; h = h->next) {
        zTImage2DData* data = h->data;
        if (!data || data->colorBits == bits)
            continue;
        // Set before the load, so further handles of the same record skip it, and a file that
        // fails is not tried again until the colour bits change once more.
        data->colorBits = bits;
        std::unique_ptr<zTImage2DData> fresh(LoadByExtension(data->name));
        if (fresh) {
            // The record is refilled in place, so all its handles stay valid and see the new
            // picture. Pointers to the old pixels do not survive this.
            data->width = fresh->width;
            data->height = fresh->height;
            data->pixels = std::move(fresh->pixels);
        } else {
            // A picture that cannot be loaded again becomes empty but keeps its record, so its
            // handles still have data to point to and GetPixel16 gives 0.
            data->width = data->height = 0;
            data->pixels.clear();
        }
    }
}

void zCImage2D::ResetState()
{
    s_format = {16, 5, 6, 5, 11, 5, 0};
    s_havePalette = false;
    memset(s_palette, 0, sizeof(s_palette));
    s_blankCounter = 0;
    // Comes last, since the table is worked out from the format and palette state set above.
    // Loaded pictures and their list are not touched.
    UpdateColorTable();
}
