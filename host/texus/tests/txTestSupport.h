// ============================================================================
//  txTestSupport.h - fixtures and independent checkers for the converter tests
//
//  - TexusTest: runs each test in a fresh temporary working directory and
//    records every callback message.
//  - MakeTga: writes TGA files of every storage kind, independently of the
//    library's reader.
//  - Read3dfFile: reads a .3DF the way the renderer does (text header by its
//    rules, big-endian table, texels, 11-byte trailer) into a Glide3dfInfo.
//  - BoardDecode: turns stored texels into colours the way the board shows
//    them, from the Glide table form (packed NCC words, palette entries).
//  - Picture: deterministic test pictures.
// ============================================================================
#pragma once

#include "texus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace txtest {

// ---------------------------------------------------------------------------
//  Messages and working directory
// ---------------------------------------------------------------------------

struct Message {
    // Errors() collects messages whose fatal flag is non-zero; Said() searches the others.
    std::string text;
    int fatal;
};

// The static inside an inline function gives one list for the whole test program, even when
// several source files include this header. The callback is a plain function without a fixture
// pointer, so the list can't be a member.
inline std::vector<Message>& Messages()
{
    static std::vector<Message> messages;
    return messages;
}

inline void Record(const char* text, int fatal) { Messages().push_back({ text, fatal }); }

// Process-wide state is changed here: the library's callback, its verbosity and the working
// directory. SetUp saves the old callback and directory and TearDown puts them back, so tests
// using this fixture must not run in parallel within one process.
class TexusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Messages().clear();
        previous = txErrorSetCallback(Record);
        txVerboseSet(0);
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/texus_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // Saved before the change of directory, since TearDown needs it to get back.
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }

    void TearDown() override
    {
        // Leaves the temporary directory before deleting it, so the process doesn't stay in a
        // directory that no longer exists.
        std::filesystem::current_path(oldDir);
        std::error_code ignored;
        // The overload with an error code doesn't throw on a file system error, so the callback
        // below is still restored.
        std::filesystem::remove_all(dir, ignored);
        txErrorSetCallback(previous);
        txVerboseSet(0);
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const Message& m : Messages())
            if (m.fatal)
                errors.push_back(m.text);
        return errors;
    }

    // Matches the complete text of a non-fatal message; a part of it is not enough.
    bool Said(const std::string& text) const
    {
        for (const Message& m : Messages())
            if (!m.fatal && m.text == text)
                return true;
        return false;
    }

    std::filesystem::path dir, oldDir;
    TxErrorCallback previous = nullptr;
};

// A file that can't be opened gives an empty vector, which Read3dfFile then turns down as too
// short.
inline std::vector<uint8_t> ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file. The stream closes on return, so the bytes can be read back straight
// away.
inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline int RunTexus(std::vector<const char*> args)
{
    // Puts the program name in the place of argv[0]. The vector was passed by value, so the
    // caller's list is unchanged.
    args.insert(args.begin(), "texus");
    return texus(int(args.size()), args.data());
}

// ---------------------------------------------------------------------------
//  Colours and pictures
// ---------------------------------------------------------------------------

struct RGBA {
    // Plain ints, so differences between channels can go negative without wrapping.
    int r, g, b, a;
    // Compares alpha as well as the three colours.
    bool operator==(const RGBA&) const = default;
};

inline RGBA FromArgb(uint32_t c) { return { int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24) }; }
inline uint32_t ToArgb(const RGBA& c)
{
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

// A picture, top row first.
struct Picture {
    int w = 0, h = 0;
    std::vector<RGBA> px;
    // No range check: x must be below w, y below h, and px must already hold w * h entries.
    RGBA& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    const RGBA& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Makes a single-level ARGB 8888 mip. The bytes go in lowest first, so {1, 2, 3, 4}, which is
// 0x04010203, is stored as 03 02 01 04.
inline TxMip ToMip(const Picture& p)
{
    TxMip m;
    m.format = TX_FMT_ARGB_8888;
    m.width = p.w;
    m.height = p.h;
    m.depth = 1;
    for (const RGBA& c : p.px) {
        const uint32_t v = ToArgb(c);
        for (int k = 0; k < 4; k++)
            m.data.push_back(uint8_t(v >> (8 * k)));
    }
    return m;
}

// Small fixed generator so pictures are the same everywhere.
struct Lcg {
    uint32_t s;
    // The unsigned product wraps modulo 2^32, which is well defined. The result comes from bits 16
    // to 30 and lies in 0 to n - 1, so n must be positive.
    int Next(int n) { s = s * 1103515245u + 12345u; return int((s >> 16) & 0x7FFF) % n; }
};

// The values index the names in PictureName and the bound tables of the quality test, and they are
// added to the random seed. A new kind has to be entered in those tables too.
enum PictureKind { GRADIENT, BRICKS, GRASS, SCENE, PLASMA };

inline const char* PictureName(int kind)
{
    static const char* const names[] = { "gradient", "bricks", "grass", "scene", "plasma" };
    return names[kind];
}

// Clamps first, then rounds to nearest: 254.6 gives 255, 300 gives 255 and -3 gives 0.
inline int Clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5); }

inline Picture MakePicture(int kind, int w, int h)
{
    Picture p{ w, h, std::vector<RGBA>(size_t(w) * size_t(h)) };
    // Each kind has its own seed. Texels draw their numbers row by row, so changing the loop order
    // or the number of draws per texel changes the picture and the errors measured on it.
    Lcg rnd{ 12345u + uint32_t(kind) };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Both run from 0 up to just below 1, so the shapes based on them scale with the
            // picture. Bricks and flowers use x and y and keep their size in texels.
            const double u = double(x) / w, v = double(y) / h;
            RGBA c{ 0, 0, 0, 255 };
            switch (kind) {
            case GRADIENT:              // a sky: blue to orange, lighter to the right
                // The top left corner is (60, 90, 200); at the left edge the colour nears (240,
                // 150, 50) towards the bottom.
                c = { Clamp255(60 + 180 * v + 20 * u), Clamp255(90 + 60 * v + 30 * u), Clamp255(200 - 150 * v + 20 * u), 255 };
                break;
            case BRICKS: {              // red-brown bricks, grey mortar, noise
                // Bricks are 16 texels wide and 8 high, mortar included, with odd rows moved by
                // half a brick. At x = 8, y = 9 the row is 1 and bx is (8 + 8) % 16 = 0, so that
                // texel is mortar.
                const int row = y / 8, bx = (x + (row % 2) * 8) % 16, by = y % 8;
                // Drawn before the choice between brick and mortar, so each texel uses one number
                // either way.
                const int n = rnd.Next(40) - 20;
                if (bx == 0 || by == 0)
                    c = { Clamp255(150 + n / 2), Clamp255(145 + n / 2), Clamp255(135 + n / 2), 255 };
                else
                    c = { Clamp255(140 + n + (row * 37 % 30)), Clamp255(60 + n / 2), Clamp255(40 + n / 3), 255 };
                break;
            }
            case GRASS: {               // green noise with light and shadow
                const int n = rnd.Next(60);
                // The light swings between 0.2 and 1.0, with two waves across the picture and one
                // down.
                const double light = 0.6 + 0.4 * std::sin(u * 6.283 * 2) * std::cos(v * 6.283);
                c = { Clamp255((30 + n / 2) * light), Clamp255((90 + n) * light + 20), Clamp255((20 + n / 3) * light), 255 };
                break;
            }
            case SCENE: {               // sky, hills, a tree trunk, flowers, stones: several hues at once
                const int n = rnd.Next(24) - 12;
                const double hill = 0.45 + 0.08 * std::sin(u * 9.0);
                // The order of the tests decides what covers what: the trunk comes first and so
                // stands in front of both sky and hill, and the flowers come before the stones.
                if (std::fabs(u - 0.7) < 0.05 && v > 0.3)
                    c = { Clamp255(110 + n), Clamp255(70 + n / 2), Clamp255(40 + n / 3), 255 };
                else if (v < hill)
                    c = { Clamp255(90 + 100 * v + n / 4), Clamp255(140 + 80 * v + n / 4), Clamp255(235 - 20 * v + n / 4), 255 };
                else if ((x * 7 + y * 13) % 23 == 0)
                    c = { 230, Clamp255(200 * ((x + y) % 2) + 30), 40, 255 };
                else if (v > 0.85 && (x / 6 + y / 5) % 3 == 0)
                    c = { Clamp255(128 + n), Clamp255(125 + n), Clamp255(120 + n), 255 };
                else
                    c = { Clamp255(50 + n + 40 * (v - hill)), Clamp255(120 + n + 60 * (1 - v)), Clamp255(30 + n / 2), 255 };
                break;
            }
            default: {                  // colourful plasma: every hue
                // The three sines keep t within -3 to 3. Below, the channels are shifted by a
                // third of a circle each (2.094 and 4.189), and 128 plus or minus 120 stays within
                // 8 to 248, so nothing is clamped.
                const double t = std::sin(u * 9.0) + std::sin(v * 7.0) + std::sin((u + v) * 5.0);
                c = { Clamp255(128 + 120 * std::sin(t * 2.0)), Clamp255(128 + 120 * std::sin(t * 2.0 + 2.094)),
                      Clamp255(128 + 120 * std::sin(t * 2.0 + 4.189)), 255 };
                break;
            }
            }
            p.at(x, y) = c;
        }
    return p;
}

// ---------------------------------------------------------------------------
//  TGA files
// ---------------------------------------------------------------------------

struct TgaSpec {
    int type = 2;                           // 1 mapped, 2 true colour, 3 grey; +8 run-length encoded
    int bits = 24;                          // pixel depth
    int alphaBits = 0;                      // descriptor bits 0-3
    bool topFirst = false;                  // descriptor bit 5
    bool rightFirst = false;                // descriptor bit 4
    int mapBits = 24;                       // colour-map entry size
    // Goes into the header only. The map is still written from map[0] and the indices are written
    // unchanged, so with mapFirst 10 an index of 10 means map[0].
    int mapFirst = 0;
    std::vector<RGBA> map;                  // colour map (type 1/9)
    std::vector<int> index;                 // indices, top row first (type 1/9)
};

// Sets the fields that are needed for unmapped pictures. For type 1 or 9 the caller must still
// fill in map and index.
inline TgaSpec Tga(int type, int bits, int alphaBits = 0, bool topFirst = false, bool rightFirst = false)
{
    TgaSpec spec;
    spec.type = type;
    spec.bits = bits;
    spec.alphaBits = alphaBits;
    spec.topFirst = topFirst;
    spec.rightFirst = rightFirst;
    return spec;
}

inline void PutPixel(std::vector<uint8_t>* out, const RGBA& c, int bits)
{
    switch (bits) {
    // Grey pictures take their value from red.
    case 8: out->push_back(uint8_t(c.r)); break;
    case 15:
    case 16: {
        // One alpha bit, set from 128 up, then five bits per colour, low byte first. Opaque red
        // gives 0xFC00, stored as 00 FC. A depth of 15 writes the same bytes.
        const int v = ((c.a >= 128 ? 1 : 0) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
        out->push_back(uint8_t(v));
        out->push_back(uint8_t(v >> 8));
        break;
    }
    case 24: out->insert(out->end(), { uint8_t(c.b), uint8_t(c.g), uint8_t(c.r) }); break;
    // 32 bits: TGA order is blue, green, red, alpha.
    default: out->insert(out->end(), { uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.a) }); break;
    }
}

// Pixels (for mapped pictures: indices) in stored order, as byte groups.
inline std::vector<uint8_t> MakeTga(const Picture& pic, const TgaSpec& spec)
{
    // Drops the run-length bit, so type 10 is treated as kind 2 and type 9 as kind 1.
    const int kind = spec.type & 7;
    // Fields not set below stay zero. The zero in byte 0 means no ID text, so the colour map or
    // the pixels follow directly after these 18 bytes.
    std::vector<uint8_t> out(18, 0);
    out[1] = kind == 1 ? 1 : 0;
    out[2] = uint8_t(spec.type);
    if (kind == 1) {
        out[3] = uint8_t(spec.mapFirst);
        out[4] = uint8_t(spec.mapFirst >> 8);
        out[5] = uint8_t(spec.map.size());
        out[6] = uint8_t(spec.map.size() >> 8);
        out[7] = uint8_t(spec.mapBits);
    }
    out[12] = uint8_t(pic.w);
    out[13] = uint8_t(pic.w >> 8);
    out[14] = uint8_t(pic.h);
    out[15] = uint8_t(pic.h >> 8);
    out[16] = uint8_t(spec.bits);
    out[17] = uint8_t(spec.alphaBits | (spec.topFirst ? 0x20 : 0) | (spec.rightFirst ? 0x10 : 0));
    // Runs for unmapped kinds too, so their map must be empty: their header announces no map and a
    // reader would take the entries for pixels.
    for (const RGBA& c : spec.map)
        PutPixel(&out, c, spec.mapBits);

    std::vector<std::vector<uint8_t>> pixels;
    for (int row = 0; row < pic.h; row++) {
        // Without the top-first flag a TGA begins with the bottom row, so stored row 0 is picture
        // row h - 1.
        const int y = spec.topFirst ? row : pic.h - 1 - row;
        for (int col = 0; col < pic.w; col++) {
            const int x = spec.rightFirst ? pic.w - 1 - col : col;
            std::vector<uint8_t> one;
            if (kind == 1) {
                // For mapped pictures the pixels come from spec.index; pic supplies the width and
                // height only.
                const int i = spec.index[size_t(y) * size_t(pic.w) + size_t(x)];
                one.push_back(uint8_t(i));
                if (spec.bits == 16)
                    one.push_back(uint8_t(i >> 8));
            } else {
                PutPixel(&one, pic.at(x, y), spec.bits);
            }
            // Keeping one byte group per pixel lets the run-length code below compare whole
            // pixels, whatever their depth.
            pixels.push_back(one);
        }
    }
    if (!(spec.type & 8)) {
        for (const auto& p : pixels)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Run-length: runs of equal pixels as repeat packets, the rest as raw packets.
    for (size_t k = 0; k < pixels.size();) {
        size_t run = 1;
        // A packet holds at most 128 pixels because its count minus one must fit in seven bits.
        // The list has no row breaks, so a run may cross from one row into the next.
        while (k + run < pixels.size() && run < 128 && pixels[k + run] == pixels[k])
            run++;
        if (run >= 2) {
            // The top bit marks a repeat packet: a run of 3 has the header 0x82 followed by one
            // pixel.
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), pixels[k].begin(), pixels[k].end());
            k += run;
            continue;
        }
        size_t raw = 1;
        // A raw packet ends just before two equal pixels, so that they start a run. For A B C C it
        // takes A and B with header 0x01, and the next round writes C as a run of 2. The bounds
        // test comes first, so the last pixel is not compared with one past the end.
        while (k + raw < pixels.size() && raw < 128 && !(k + raw + 1 < pixels.size() && pixels[k + raw] == pixels[k + raw + 1]))
            raw++;
        out.push_back(uint8_t(raw - 1));
        for (size_t j = 0; j < raw; j++)
            out.insert(out.end(), pixels[k + j].begin(), pixels[k + j].end());
        k += raw;
    }
    return out;
}

// ---------------------------------------------------------------------------
//  .3DF files, read the renderer's way
// ---------------------------------------------------------------------------

struct File3df {
    // Becomes true only at the end of Read3dfFile. After an early return the fields read up to
    // then keep their values.
    bool ok = false;
    int version = 0;
    std::string formatName;
    int smallest = 0, largest = 0;          // lod range in texels
    std::string aspect;                     // "w h"
    // Holds the header, table and size. Read3dfFile doesn't set info.data; the texels are in the
    // vector below.
    Glide3dfInfo info{};
    std::vector<uint8_t> data;
    size_t trailerBytes = 0;                // bytes left after the texels
    uint32_t chromaKeyed = 0, alpha = 0;
    uint8_t mean[3] = {};
};

inline File3df Read3dfFile(const std::string& name)
{
    // The position in this list is the format number. Numbers below 8 take one byte per texel, the
    // others two.
    static const char* const names[15] = { "rgb332", "yiq", "a8", "i8", "ai44", "p8", "rsvd1", "rsvd2",
                                           "argb8332", "ayiq8422", "rgb565", "argb1555", "argb4444", "ai88", "ap88" };
    File3df f;
    const std::vector<uint8_t> bytes = ReadFile(name);
    size_t pos = 0;
    // Returns the text up to the newline and steps over it. At the end of the file it returns an
    // empty string, which makes the sscanf checks below fail.
    auto line = [&]() {
        std::string s;
        while (pos < bytes.size() && bytes[pos] != '\n')
            s.push_back(char(bytes[pos++]));
        pos++;
        return s;
    };
    if (bytes.size() < 9 || bytes[0] != '3' || (bytes[1] != 'd' && bytes[1] != 'D'))
        return f;
    // The first line has nine bytes with its newline, with the version digits at 5 and 7. Version
    // 1.3 gives 1 * 256 + 3 = 259.
    f.version = (bytes[5] - '0') * 256 + (bytes[7] - '0');
    pos = 9;
    f.formatName = line().substr(0, 9);
    int ratioW = 0, ratioH = 0;
    if (std::sscanf(line().c_str(), "lod range: %i %i", &f.smallest, &f.largest) != 2)
        return f;
    const std::string aspectLine = line();
    if (std::sscanf(aspectLine.c_str(), "aspect ratio: %i %i", &ratioW, &ratioH) != 2)
        return f;
    f.aspect = std::to_string(ratioW) + " " + std::to_string(ratioH);
    int format = -1;
    for (int k = 0; k < 15; k++)
        if (f.formatName == names[k])
            format = k;
    if (format < 0)
        return f;
    Glide3dfHeader& h = f.info.header;
    h.format = format;
    // The longer side equals the largest LOD and the other is divided by the ratio: 4 to 1 with 64
    // gives 64x16, and 1 to 4 gives 16x64. This relies on the smaller ratio number being 1.
    h.width = ratioW >= ratioH ? f.largest : f.largest / ratioH;
    h.height = ratioW >= ratioH ? f.largest / ratioW : f.largest;
    size_t texels = 0;
    // Adds up the texels of the levels, including the smallest, before it stops. Sides don't go
    // below 1, so 64x16 down to LOD 1 counts 1024 + 256 + 64 + 16 + 4 + 2 + 1 = 1367.
    for (int w = h.width, hh = h.height, l = f.largest;; w = std::max(1, w / 2), hh = std::max(1, hh / 2), l /= 2) {
        texels += size_t(w) * size_t(hh);
        if (l <= f.smallest)
            break;
    }
    const size_t dataSize = texels * (format < 8 ? 1 : 2);
    if (format == 1 || format == 9) {
        // The NCC table has 16 y, 12 i and 12 q values of two bytes each, 80 bytes in total.
        if (pos + 80 > bytes.size())
            return f;
        auto value = [&](int k) { return (bytes[pos + 2 * size_t(k)] << 8) | bytes[pos + 2 * size_t(k) + 1]; };
        TxNccTable& t = f.info.table.nccTable;
        for (int k = 0; k < 16; k++)
            t.yRGB[k] = uint8_t(value(k));
        // Extends the sign of a nine-bit value: 0x1FF becomes -1 and 0x100 becomes -256.
        auto nine = [](int v) { v &= 0x1FF; return int16_t(v >= 256 ? v - 512 : v); };
        for (int k = 0; k < 12; k++) {
            t.iRGB[k / 3][k % 3] = nine(value(16 + k));
            t.qRGB[k / 3][k % 3] = nine(value(28 + k));
        }
        // The packed words are built here from the file's values and not with txNccToTable, so the
        // tests have something independent to compare the library with.
        for (int wd = 0; wd < 4; wd++)
            t.packed[wd] = uint32_t(t.yRGB[4 * wd]) | uint32_t(t.yRGB[4 * wd + 1]) << 8 |
                           uint32_t(t.yRGB[4 * wd + 2]) << 16 | uint32_t(t.yRGB[4 * wd + 3]) << 24;
        for (int row = 0; row < 4; row++) {
            // Each row becomes one word with red from bit 18, green from bit 9 and blue from bit
            // 0. The mask keeps a negative offset from spilling into its neighbour.
            t.packed[4 + row] = (uint32_t(value(16 + 3 * row)) & 0x1FF) << 18 | (uint32_t(value(17 + 3 * row)) & 0x1FF) << 9 |
                                (uint32_t(value(18 + 3 * row)) & 0x1FF);
            t.packed[8 + row] = (uint32_t(value(28 + 3 * row)) & 0x1FF) << 18 | (uint32_t(value(29 + 3 * row)) & 0x1FF) << 9 |
                                (uint32_t(value(30 + 3 * row)) & 0x1FF);
        }
        pos += 80;
    } else if (format == 5 || format == 14) {
        if (pos + 1024 > bytes.size())
            return f;
        // Entries are stored as alpha, red, green, blue, four bytes each, and become 0xAARRGGBB
        // words.
        for (int k = 0; k < 256; k++)
            f.info.table.palette[k] = uint32_t(bytes[pos + 4 * size_t(k)]) << 24 | uint32_t(bytes[pos + 4 * size_t(k) + 1]) << 16 |
                                      uint32_t(bytes[pos + 4 * size_t(k) + 2]) << 8 | bytes[pos + 4 * size_t(k) + 3];
        pos += 1024;
    }
    if (pos + dataSize > bytes.size())
        return f;
    f.data.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + dataSize));
    f.info.memRequired = uint32_t(dataSize);
    pos += dataSize;
    f.trailerBytes = bytes.size() - pos;
    // A shorter trailer is no failure: the fields stay zero and trailerBytes tells the test how
    // much there was.
    if (f.trailerBytes >= 11) {
        // The trailer's words are little-endian, unlike the table before the texels.
        auto le32 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24; };
        f.chromaKeyed = le32(pos);
        f.alpha = le32(pos + 4);
        std::memcpy(f.mean, &bytes[pos + 8], 3);
    }
    f.ok = true;
    return f;
}

// ---------------------------------------------------------------------------
//  Texels as the board shows them
// ---------------------------------------------------------------------------

inline int Clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Masks its argument itself, so callers can pass a shifted word with higher fields still in it.
inline int Nine(uint32_t v) { v &= 0x1FF; return v >= 256 ? int(v) - 512 : int(v); }

// NCC from the packed words only, as the hardware loads them.
inline RGBA DecodeNcc(const TxNccTable& t, int code)
{
    // The code holds four bits of y index, two of i row and two of q row. For 0xB6 that is y 11,
    // the top byte of word 2, with i row 1 and q row 2. The code must be below 256.
    const int y = int((t.packed[(code >> 4) / 4] >> (8 * ((code >> 4) % 4))) & 0xFF);
    const uint32_t i = t.packed[4 + ((code >> 2) & 3)];
    const uint32_t q = t.packed[8 + (code & 3)];
    // Clamps once, after both offsets are added, so a sum that leaves the range halfway can still
    // come back into it.
    return { Clamp8(y + Nine(i >> 18) + Nine(q >> 18)), Clamp8(y + Nine(i >> 9) + Nine(q >> 9)), Clamp8(y + Nine(i) + Nine(q)), 255 };
}

inline RGBA BoardDecode(const Glide3dfInfo& info, const uint8_t* texel)
{
    const int format = info.header.format;
    // Two-byte texels are stored low byte first.
    const int v = format < 8 ? texel[0] : texel[0] | (texel[1] << 8);
    // Repeats the top bits at the bottom so that the full range is reached: 31 gives 255 and 16
    // gives 132.
    auto five = [](int x) { return (x << 3) | (x >> 2); };
    switch (format) {
    case TX_FMT_YIQ_422: return DecodeNcc(info.table.nccTable, v);
    case TX_FMT_AYIQ_8422: { RGBA c = DecodeNcc(info.table.nccTable, v & 0xFF); c.a = v >> 8; return c; }
    // The palette entry's alpha is replaced, since plain P8 is shown opaque.
    case TX_FMT_P_8: { RGBA c = FromArgb(info.table.palette[v]); c.a = 255; return c; }
    case TX_FMT_RGB_565: return { five(v >> 11), ((v >> 5) & 63) << 2 | ((v >> 5) & 63) >> 4, five(v & 31), 255 };
    case TX_FMT_ARGB_1555: return { five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), (v & 0x8000) ? 255 : 0 };
    // Marks the test as failed but carries on, returning a colour of zeros.
    default: ADD_FAILURE() << "no board decoder for format " << format; return {};
    }
}

// Level 0 of a read file, decoded.
inline Picture Level0(const File3df& f)
{
    // Level 0 lies at the start of the data, so the offset is just the texel number times its
    // size. The file must have been read with ok set.
    Picture p{ f.info.header.width, f.info.header.height, {} };
    const int bytes = f.info.header.format < 8 ? 1 : 2;
    for (int k = 0; k < p.w * p.h; k++)
        p.px.push_back(BoardDecode(f.info, &f.data[size_t(k) * size_t(bytes)]));
    return p;
}

// Mean absolute error per colour channel.
inline double MeanError(const Picture& a, const Picture& b)
{
    // Both pictures must have the same size and at least one texel. Alpha is not counted. A single
    // texel that is off by 3 in red alone gives 3 / 3 = 1.0.
    double sum = 0;
    for (size_t k = 0; k < a.px.size(); k++)
        sum += std::abs(a.px[k].r - b.px[k].r) + std::abs(a.px[k].g - b.px[k].g) + std::abs(a.px[k].b - b.px[k].b);
    return sum / (3.0 * double(a.px.size()));
}

inline int MaxError(const Picture& a, const Picture& b)
{
    // Keeps the worst difference of a single channel, which shows a lone bad texel that MeanError
    // would average away.
    int worst = 0;
    for (size_t k = 0; k < a.px.size(); k++)
        worst = std::max({ worst, std::abs(a.px[k].r - b.px[k].r), std::abs(a.px[k].g - b.px[k].g),
                           std::abs(a.px[k].b - b.px[k].b) });
    return worst;
}

}  // namespace txtest
