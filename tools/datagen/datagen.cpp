// ============================================================================
//  datagen.cpp - the project's own fonts, desktop pictures, flare textures
//  and sounds
//
//      datagen DATA_DIR                    rebuilds data/fonts, the pictures
//                                          in data/textures/desktop,
//                                          data/textures/flares,
//                                          data/textures/sky and
//                                          data/textures/particles, the
//                                          status icons and the spells'
//                                          decals, the waves
//                                          in data/sound/sfx and the camera's
//                                          marker meshes in data/meshes
//      datagen --convert PICTURE FONTFILE  converts a font picture in the
//                                          current directory (no display)
//
//  font_1.fon holds bit glyphs drawn from the glyph design in glyphs.inc;
//  font_0.fon holds picture glyphs: the same design, shaded and shadowed, is
//  drawn into a grid picture (font_0.tga, kept beside the font) and converted
//  by the engine's own font converter. Everything is drawn here; nothing is
//  taken from elsewhere.
// ============================================================================
#include "datagen_halls.h"
#include "datagen_items.h"
#include "win.h"
#include "zDisk.h"
#include "zError.h"
#include "zFile3d_Export.h"
#include "zFontConverter.h"
#include "zGrafix.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "z3d.h"

#include "hostPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

const WinApplicationInfo WinAppInfo = {
    "Skarbel Data Generator", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Data Generator", "1.0", 0,
    "Skarbel Data Generator", "skarbeldatagen", "skarbeldatagen.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}

namespace {

// ---- The glyph design ---------------------------------------------------------------------------------
constexpr int kCols = 5, kRows = 10;        // row 0: dots of the capitals' umlauts; body from row 1

struct zTGlyph {
    bool    bits[kRows][kCols] = {};
    bool    Any() const
    {
        for (auto& row : bits)
            for (bool b : row)
                if (b)
                    return true;
        return false;
    }
};

std::map<int, zTGlyph> Design()
{
    static const std::pair<char, const char*> table[] = {
#include "glyphs.inc"
    };
    std::map<int, zTGlyph> glyphs;
    glyphs[' '] = zTGlyph{};
    for (auto [ch, rows] : table) {
        zTGlyph g;
        int r = 1, c = 0;
        for (const char* p = rows; *p; ++p) {
            if (*p == '|') {
                ++r, c = 0;
                continue;
            }
            if (r < kRows && c < kCols)
                g.bits[r][c] = *p == '#';
            ++c;
        }
        glyphs[static_cast<unsigned char>(ch)] = g;
    }
    // Umlauts: two dots over the base letter; over capitals in the top row.
    const std::pair<int, char> umlauts[] = {{0xC4, 'A'}, {0xD6, 'O'}, {0xDC, 'U'}, {0xE4, 'a'}, {0xF6, 'o'}, {0xFC, 'u'}};
    for (auto [code, base] : umlauts) {
        zTGlyph g = glyphs[base];
        const int row = base >= 'a' ? 2 : 0;
        g.bits[row][1] = g.bits[row][3] = true;
        glyphs[code] = g;
    }
    return glyphs;
}

// Inked columns of a glyph: [first, last]; false for the blank.
bool InkColumns(const zTGlyph& g, int& first, int& last)
{
    first = kCols, last = -1;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (g.bits[r][c])
                first = std::min(first, c), last = std::max(last, c);
    return last >= 0;
}

// ---- Writers --------------------------------------------------------------------------------------------------
void PutU16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void PutU32(std::vector<uint8_t>& b, uint32_t v) { PutU16(b, v & 0xFFFF); PutU16(b, v >> 16); }

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

struct zTPicture {
    int width, height;
    std::vector<uint32_t> rgb;              // 0xRRGGBB, top row first
    zTPicture(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h), 0) {}
    uint32_t& At(int x, int y) { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Uncompressed 24-bit TGA, rows bottom-up.
// An uncompressed true-colour header; the rows follow bottom-up.
std::vector<uint8_t> TgaHeader(int width, int height, int bits, int alphaBits)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = uint8_t(width), b[13] = uint8_t(width >> 8);
    b[14] = uint8_t(height), b[15] = uint8_t(height >> 8);
    b[16] = uint8_t(bits);
    b[17] = uint8_t(alphaBits);
    return b;
}

std::vector<uint8_t> Tga(const zTPicture& p)
{
    std::vector<uint8_t> b = TgaHeader(p.width, p.height, 24, 0);
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.rgb[size_t(y) * size_t(p.width) + size_t(x)];
            b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    return b;
}

// 8-bit run-length PCX with its 256-colour palette at the end.
std::vector<uint8_t> Pcx(int width, int height, const std::vector<uint8_t>& indices, const uint8_t (&palette)[256][3])
{
    const int bytesPerLine = (width + 1) & ~1;
    std::vector<uint8_t> b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8, b[65] = 1;
    auto put = [&](int at, int v) { b[size_t(at)] = uint8_t(v); b[size_t(at) + 1] = uint8_t(v >> 8); };
    put(8, width - 1), put(10, height - 1), put(12, 72), put(14, 72), put(66, bytesPerLine), put(68, 1);
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(indices.begin() + ptrdiff_t(y) * width, indices.begin() + ptrdiff_t(y + 1) * width);
        row.resize(size_t(bytesPerLine), 0);
        for (size_t x = 0; x < row.size();) {
            size_t n = 1;
            while (x + n < row.size() && n < 63 && row[x + n] == row[x])
                ++n;
            if (n > 1 || row[x] > 191)
                b.push_back(uint8_t(0xC0 | n));
            b.push_back(row[x]);
            x += n;
        }
    }
    b.push_back(0x0C);
    for (auto& e : palette)
        b.insert(b.end(), {e[0], e[1], e[2]});
    return b;
}

// ---- Fonts ----------------------------------------------------------------------------------------------------
// Bit glyphs, one bit per pixel of the inked columns, LSB first in LE words.
std::vector<uint8_t> BitFont(const std::map<int, zTGlyph>& glyphs)
{
    constexpr int kWords = (kCols * kRows + 31) / 32;
    uint8_t widths[256] = {};
    std::vector<uint32_t> data(size_t(256) * kWords, 0);
    for (auto& [code, g] : glyphs) {
        int first, last;
        if (!InkColumns(g, first, last))
            continue;
        widths[code] = uint8_t(last - first + 1);
        int bit = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = first; c <= last; ++c, ++bit)
                if (g.bits[r][c])
                    data[size_t(code) * kWords + size_t(bit / 32)] |= 1u << (bit % 32);
    }
    std::vector<uint8_t> b;
    PutU16(b, 0);
    PutU16(b, kRows);
    b.insert(b.end(), widths, widths + 256);
    PutU16(b, kWords);
    for (uint32_t w : data)
        PutU32(b, w);
    return b;
}

// The grid picture of the picture glyphs: 16 x 14 cells of 7 x 12 pixels,
// grid lines from (40, 40), so that row 50 and column 50 cross the first lines.
zTPicture FontPicture(const std::map<int, zTGlyph>& glyphs)
{
    constexpr int kCellW = 7, kCellH = 12, kPerRow = 16, kCellRows = 14, kOrigin = 40;
    constexpr uint32_t kGrid = 0xFF00FF, kShadow = 0x3C1E0A;
    zTPicture p(kOrigin + kPerRow * (kCellW + 1) + 1, kOrigin + kCellRows * (kCellH + 1) + 1);
    for (int i = 0; i <= kPerRow; ++i)
        for (int y = kOrigin; y < p.height; ++y)
            p.At(kOrigin + i * (kCellW + 1), y) = kGrid;
    for (int j = 0; j <= kCellRows; ++j)
        for (int x = kOrigin; x < p.width; ++x)
            p.At(x, kOrigin + j * (kCellH + 1)) = kGrid;
    for (auto& [code, g] : glyphs) {
        const int cell = code - 32;
        if (cell < 0 || cell >= kPerRow * kCellRows)
            continue;
        const int cx = kOrigin + 1 + (cell % kPerRow) * (kCellW + 1);
        const int cy = kOrigin + 1 + (cell / kPerRow) * (kCellH + 1);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                if (g.bits[r][c] && (r + 1 >= kRows || c + 1 >= kCols || !g.bits[r + 1][c + 1]))
                    p.At(cx + c + 1, cy + r + 1) = kShadow;
        for (int r = 0; r < kRows; ++r) {
            // Light yellow at the top to warm orange at the bottom.
            const uint32_t green = uint32_t(250 - r * 11), blue = uint32_t(200 - r * 18);
            for (int c = 0; c < kCols; ++c)
                if (g.bits[r][c])
                    p.At(cx + c, cy + r) = 0xFF0000 | green << 8 | blue;
        }
    }
    return p;
}

// ---- Desktop pictures --------------------------------------------------------------------------------------------
zTPicture Backdrop()
{
    zTPicture p(256, 192);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool stone = ((x / 32 + y / 16) & 1) != 0 && (x % 32) && (y % 16);
            const uint32_t base = uint32_t(30 + y / 4);
            const uint32_t v = stone ? base + 24 : base;
            p.At(x, y) = v << 16 | (v * 3 / 4) << 8 | v / 2;
        }
    return p;
}

zTPicture Frame()
{
    zTPicture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int edge = std::min({x, y, 63 - x, 63 - y});
            p.At(x, y) = edge == 0 ? 0x201008 : edge < 3 ? 0xC8A040 : edge < 5 ? 0x6E4A1E : 0;
        }
    return p;
}

// The session's loading picture: a dark stone gradient with a lighter band
// along the bottom, where the loading bar's red blocks are drawn.
zTPicture LoadingScreen()
{
    zTPicture p(256, 192);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool band = y >= 184 && y < 192;
            const uint32_t v = band ? 70 : uint32_t(12 + (y * 40) / 192 + ((x / 16 + y / 16) & 1) * 6);
            p.At(x, y) = v << 16 | (v * 5 / 6) << 8 | (v * 2 / 3);
        }
    return p;
}

void Loading(std::vector<uint8_t>& indices, uint8_t (&palette)[256][3], int w, int h)
{
    for (int i = 0; i < 256; ++i) {
        palette[i][0] = uint8_t(i);
        palette[i][1] = uint8_t(i * 3 / 4);
        palette[i][2] = uint8_t(i / 3);
    }
    indices.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            const int d = dx * dx + dy * dy;
            indices[size_t(y) * size_t(w) + size_t(x)] = uint8_t(d < 40 * 40 ? 245 - d / 16 : 10 + (x + y) % 24);
        }
}

// ---- The key-help pictures -------------------------------------------------------------------------------------
// Keycaps on black (the panel's transparent colour): a grey face with a light
// rim, the label in the font's glyphs; a pressed key has an amber face and
// sits a pixel lower. Palette: 0 black, 1 face, 2 rim, 3 label, 4 pressed face.
struct zTKeyPicture {
    int                  width, height;
    std::vector<uint8_t> indices;
    zTKeyPicture(int w, int h) : width(w), height(h), indices(size_t(w) * size_t(h), 0) {}
    void Set(int x, int y, uint8_t v)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            indices[size_t(y) * size_t(width) + size_t(x)] = v;
    }
};

void KeyPalette(uint8_t (&palette)[256][3])
{
    static const uint8_t colours[5][3] = {{0, 0, 0}, {96, 96, 104}, {176, 176, 184}, {240, 240, 232}, {200, 144, 40}};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            palette[i][c] = i < 5 ? colours[i][c] : 0;
}

void Keycap(zTKeyPicture& p, const std::map<int, zTGlyph>& glyphs, int x0, int y0, int w, int h, const char* label,
            bool pressed)
{
    if (pressed)
        ++y0;
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w; ++x) {
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 2;
            p.Set(x0 + x, y0 + y, rim ? 2 : pressed ? 4 : 1);
        }
    const int textWidth = int(strlen(label)) * (kCols + 1) - 1;
    int gx = x0 + (w - textWidth) / 2;
    const int gy = y0 + (h - kRows) / 2 - 1;
    for (const char* c = label; *c; ++c, gx += kCols + 1) {
        auto found = glyphs.find(uint8_t(*c));
        if (found == glyphs.end())
            continue;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col)
                if (found->second.bits[row][col])
                    p.Set(gx + col, gy + row, 3);
    }
}

// The modifier pictures are 50 x 20 (one key) or 50 x 40 (both, one of them
// pressed or both held); the cursor pictures 107 x 58, the four arrow keys.
zTKeyPicture ModifierPicture(const std::map<int, zTGlyph>& glyphs, const char* which)
{
    const std::string name = which;
    if (name == "ctrl" || name == "alt" || name == "ctrlh" || name == "alth") {
        zTKeyPicture p(50, 20);
        Keycap(p, glyphs, 0, 0, 50, 19, name.compare(0, 4, "ctrl") == 0 ? "CTRL" : "ALT", name.back() == 'h');
        return p;
    }
    zTKeyPicture p(50, 40);
    const bool ctrlDown = name == "ctrlp" || name == "both", altDown = name == "altp" || name == "both";
    Keycap(p, glyphs, 0, 0, 50, 19, "CTRL", ctrlDown);
    Keycap(p, glyphs, 0, 20, 50, 19, "ALT", altDown);
    return p;
}

zTKeyPicture CursorPicture(const std::map<int, zTGlyph>& glyphs, int down)    // 0 up, 1 down, 2 left, 3 right, -1 none
{
    zTKeyPicture p(107, 58);
    static const int at[4][2] = {{36, 0}, {36, 29}, {0, 29}, {72, 29}};
    static const char* const arrows[4] = {"^", "v", "<", ">"};
    for (int k = 0; k < 4; ++k)
        Keycap(p, glyphs, at[k][0], at[k][1], 34, 28, arrows[k], k == down);
    return p;
}

// ---- Lens-flare textures ---------------------------------------------------------------------------------------
// Drawn on black: the flares are added to the picture, so black adds nothing.
// Each is 64 x 64, a shape over the distance d (0 at the centre, 1 at the edge)
// and the angle a around the centre, tinted.
template <typename Shape>
zTPicture FlarePicture(uint32_t tint, Shape shape)
{
    zTPicture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (float(x) - 31.5f) / 32.0f, dy = (float(y) - 31.5f) / 32.0f;
            const float v = std::clamp(shape(std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx)), 0.0f, 1.0f);
            uint32_t c = 0;
            for (int shift : {16, 8, 0})
                c |= uint32_t(float((tint >> shift) & 0xFF) * v + 0.5f) << shift;
            p.At(x, y) = c;
        }
    return p;
}

// A soft glow with a bright core: the corona.
zTPicture FlareGlow()
{
    return FlarePicture(0xFFF0D8, [](float d, float) {
        return d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d) + 0.5f * std::max(0.0f, 1.0f - d / 0.2f);
    });
}

// A thin ring.
zTPicture FlareRing()
{
    return FlarePicture(0xB0D0FF, [](float d, float) { return 1.0f - std::fabs(d - 0.8f) * 8.0f; });
}

// A six-sided disc, brighter towards its rim.
zTPicture FlareDisc()
{
    return FlarePicture(0xFFC890, [](float d, float a) {
        const float sector = std::fmod(a + 3.14159265f, 1.04719755f) - 0.52359878f;
        const float edge = 0.75f / std::cos(sector);                // the hexagon's radius at this angle
        return d > edge ? 0.0f : 0.35f + 0.5f * d / edge;
    });
}

// Six thin rays and a core: the sun's.
zTPicture FlareStar()
{
    return FlarePicture(0xFFFFE0, [](float d, float a) {
        const float ray = std::pow(std::fabs(std::cos(3.0f * a)), 40.0f) * (1.0f - d);
        return d >= 1.0f ? 0.0f : std::max(ray, (1.0f - d * 3.0f));
    });
}

// ---- Sky textures ---------------------------------------------------------------------------------------------
// The outdoor sky's layers tile across the sky, so each is periodic noise over a
// 128 x 128 grid; the sun and the moon are drawn on black (they are added).
// A lattice hash makes the noise the same on every machine.
float Lattice(int x, int z, int period, uint32_t seed)
{
    uint32_t h = uint32_t((x % period + period) % period) * 73856093u ^ uint32_t((z % period + period) % period) * 19349663u ^
                 seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 65535.0f;
}

// Smooth periodic noise 0..1 at (u, v) in cells of a lattice with that period.
float ValueNoise(float u, float v, int period, uint32_t seed)
{
    const int x0 = int(std::floor(u)), z0 = int(std::floor(v));
    const float fx = u - float(x0), fz = v - float(z0);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sz = fz * fz * (3.0f - 2.0f * fz);
    const float a = Lattice(x0, z0, period, seed), b = Lattice(x0 + 1, z0, period, seed);
    const float c = Lattice(x0, z0 + 1, period, seed), d = Lattice(x0 + 1, z0 + 1, period, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz;
}

// Four octaves over a 128-texel tile: 0..1.
float Clouds(int x, int y, uint32_t seed)
{
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2) {
        const float scale = float(period) / 128.0f;
        sum += amplitude * ValueNoise(float(x) * scale, float(y) * scale, period, seed + uint32_t(octave));
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

uint32_t Rgb(float r, float g, float b)
{
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A cloud tile: `sky` where the noise is below the cover, `cloud` where thick.
zTPicture CloudLayer(uint32_t seed, float cover, const float (&sky)[3], const float (&cloud)[3])
{
    zTPicture p(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float n = std::clamp((Clouds(x, y, seed) - cover) / (1.0f - cover) * 2.5f, 0.0f, 1.0f);
            p.At(x, y) = Rgb(sky[0] + (cloud[0] - sky[0]) * n, sky[1] + (cloud[1] - sky[1]) * n,
                             sky[2] + (cloud[2] - sky[2]) * n);
        }
    return p;
}

// Scattered stars of a few brightnesses on black.
zTPicture StarSky()
{
    zTPicture p(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float h = Lattice(x, y, 128, 977u);
            if (h > 0.985f) {
                const float v = 120.0f + (h - 0.985f) / 0.015f * 135.0f;
                p.At(x, y) = Rgb(v, v, v * 0.9f + 25.0f);
            }
        }
    return p;
}

// The sun: a hot core in a wide glow; the moon: a pale disc with darker seas.
zTPicture SunDisc()
{
    return FlarePicture(0xFFF4D8, [](float d, float) {
        return d >= 1.0f ? 0.0f : d < 0.12f ? 1.0f : 0.7f * std::pow(1.0f - (d - 0.12f) / 0.88f, 4.0f);
    });
}

zTPicture MoonDisc()
{
    zTPicture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (float(x) - 31.5f) / 28.0f, dy = (float(y) - 31.5f) / 28.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d >= 1.0f)
                continue;
            const float sea = ValueNoise(float(x) / 8.0f, float(y) / 8.0f, 8, 31u);
            const float v = (sea > 0.6f ? 150.0f : 220.0f) * (1.0f - 0.25f * d * d);
            p.At(x, y) = Rgb(v, v, v * 0.95f);
        }
    return p;
}

bool SkyTextures(const std::string& data)
{
    const std::string sky = data + "/textures/sky";
    std::filesystem::create_directories(sky);
    // The day's clouds are blended over the blue sky: their gaps are its blue.
    const float white[3] = {245, 245, 250}, blue[3] = {70, 120, 205};
    const float night[3] = {6, 8, 28}, nightCloud[3] = {55, 60, 95}, dawn[3] = {60, 40, 70}, dawnCloud[3] = {240, 170, 160};
    return WriteFile(sky + "/sunclouds.tga", Tga(CloudLayer(11u, 0.45f, blue, white))) &&
           WriteFile(sky + "/bluesky.tga", Tga(CloudLayer(23u, 0.7f, blue, white))) &&
           WriteFile(sky + "/nightclouds.tga", Tga(CloudLayer(37u, 0.5f, night, nightCloud))) &&
           WriteFile(sky + "/dawnclouds.tga", Tga(CloudLayer(41u, 0.5f, dawn, dawnCloud))) &&
           WriteFile(sky + "/starsky.tga", Tga(StarSky())) && WriteFile(sky + "/unsun5.tga", Tga(SunDisc())) &&
           WriteFile(sky + "/moon.tga", Tga(MoonDisc()));
}

// ---- Particle textures ------------------------------------------------------------------------------------------
// 32 x 32 with alpha: white shapes whose opacity falls towards the rim; the
// effects tint them through their particles' colours.
struct zTAlphaPicture {
    int                     width, height;
    std::vector<uint32_t>   argb;
    zTAlphaPicture(int w, int h) : width(w), height(h), argb(size_t(w) * size_t(h), 0) {}
};

std::vector<uint8_t> Tga32(const zTAlphaPicture& p)
{
    std::vector<uint8_t> b = TgaHeader(p.width, p.height, 32, 8);
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.argb[size_t(y) * size_t(p.width) + size_t(x)];
            b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
        }
    return b;
}

// The shape gives brightness and opacity over (dx, dy), each -1..1.
template <typename Shape>
zTAlphaPicture ParticlePicture(Shape shape)
{
    zTAlphaPicture p(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = (float(x) - 15.5f) / 16.0f, dy = (float(y) - 15.5f) / 16.0f;
            float grey = 1.0f, alpha = 0.0f;
            shape(dx, dy, grey, alpha);
            const uint32_t g = uint32_t(std::clamp(grey, 0.0f, 1.0f) * 255.0f + 0.5f);
            const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
            p.argb[size_t(y) * 32 + size_t(x)] = a << 24 | g << 16 | g << 8 | g;
        }
    return p;
}

float Radius(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

// A soft round glow.
zTAlphaPicture ParticleGlow()
{
    return ParticlePicture([](float dx, float dy, float& grey, float& alpha) {
        const float d = Radius(dx, dy);
        alpha = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
        grey = 1.0f;
    });
}

// A cloud: a blurred disc with a few lumps, darker at its rim.
zTAlphaPicture ParticleSmoke()
{
    return ParticlePicture([](float dx, float dy, float& grey, float& alpha) {
        const float lumps = 0.12f * std::sin(5.0f * dx + 1.0f) * std::cos(4.0f * dy - 0.5f);
        const float d = Radius(dx, dy) + lumps;
        alpha = std::clamp(1.0f - d, 0.0f, 1.0f) * 0.8f;
        grey = 0.75f + 0.25f * (1.0f - d);
    });
}

// A drop, round below and pointed above.
zTAlphaPicture ParticleDrop()
{
    return ParticlePicture([](float dx, float dy, float& grey, float& alpha) {
        const float width = dy > 0.0f ? 0.6f : 0.6f * (1.0f + dy);      // narrowing towards the top
        const float d = width > 0.0f ? Radius(dx / width, dy) : 2.0f;
        alpha = d >= 1.0f ? 0.0f : 1.0f - d * d;
        grey = 0.6f + 0.4f * (1.0f - d);
    });
}

// A thin bright streak along the height.
zTAlphaPicture ParticleSpark()
{
    return ParticlePicture([](float dx, float dy, float& grey, float& alpha) {
        alpha = std::max(0.0f, 1.0f - std::fabs(dx) * 4.0f) * std::max(0.0f, 1.0f - std::fabs(dy));
        grey = 1.0f;
    });
}

// A four-pointed star.
zTAlphaPicture ParticleStar()
{
    return ParticlePicture([](float dx, float dy, float& grey, float& alpha) {
        const float rays = std::max(std::max(0.0f, 1.0f - std::fabs(dx) * 8.0f) * (1.0f - std::fabs(dy)),
                                    std::max(0.0f, 1.0f - std::fabs(dy) * 8.0f) * (1.0f - std::fabs(dx)));
        alpha = std::max(rays, 1.0f - Radius(dx, dy) * 3.0f);
        grey = 1.0f;
    });
}

// A lightning bolt along the width: a jagged bright core that forks once,
// its glow fading across the height. Drawn 64 x 32.
zTAlphaPicture BoltPicture()
{
    zTAlphaPicture p(64, 32);
    // The core's height at each column: a fixed zigzag, and a fork from the middle.
    const float zig[9] = { 0.0f, 0.35f, -0.2f, 0.45f, -0.1f, -0.5f, 0.25f, -0.3f, 0.0f };
    for (int x = 0; x < 64; ++x) {
        const float t = float(x) / 63.0f * 8.0f;
        const int k = std::min(int(t), 7);
        const float core = zig[k] + (zig[k + 1] - zig[k]) * (t - float(k));
        const float fork = x >= 32 ? core + (float(x) - 32.0f) / 40.0f : 9.0f;
        for (int y = 0; y < 32; ++y) {
            const float dy = (float(y) - 15.5f) / 16.0f;
            const float d = std::min(std::fabs(dy - core), std::fabs(dy - fork) * 1.6f);
            const float glow = std::max(0.0f, 1.0f - d * 3.0f);
            const float alpha = std::clamp(glow * glow + (d < 0.07f ? 1.0f : 0.0f), 0.0f, 1.0f);
            const uint32_t g = uint32_t(std::clamp(0.75f + 0.25f * glow, 0.0f, 1.0f) * 255.0f + 0.5f);
            const uint32_t b = 255u;
            const uint32_t a = uint32_t(alpha * 255.0f + 0.5f);
            p.argb[size_t(y) * 64 + size_t(x)] = a << 24 | g << 16 | g << 8 | b;
        }
    }
    return p;
}

// The yes/no prompt: a ring, with an arrow pointing up (yes) or down (no)
// inside; the picture is added to the frame, so its grey is its strength.
zTAlphaPicture AskPicture(int arrow)
{
    return ParticlePicture([arrow](float dx, float dy, float& grey, float& alpha) {
        const float ring = std::max(0.0f, 1.0f - std::fabs(Radius(dx, dy) - 0.8f) * 10.0f);
        float mark = 0.0f;
        if (arrow != 0) {
            const float along = dy * float(arrow);               // towards the arrow's point
            const bool shaft = std::fabs(dx) < 0.12f && along > -0.55f && along < 0.1f;
            const bool head = along >= 0.0f && along < 0.55f && std::fabs(dx) < 0.55f - along;
            mark = shaft || head ? 1.0f : 0.0f;
        }
        grey = arrow == 0 ? 0.6f : 1.0f;
        alpha = std::max(ring, mark);
    });
}

bool AskTextures(const std::string& data)
{
    const std::string dir = data + "/textures/desktop";
    return WriteFile(dir + "/ask_neutral.tga", Tga32(AskPicture(0))) &&
           WriteFile(dir + "/ask_yes.tga", Tga32(AskPicture(-1))) &&
           WriteFile(dir + "/ask_no.tga", Tga32(AskPicture(1)));
}

bool ParticleTextures(const std::string& data)
{
    const std::string dir = data + "/textures/particles";
    std::filesystem::create_directories(dir);
    return WriteFile(dir + "/pfx_glow.tga", Tga32(ParticleGlow())) &&
           WriteFile(dir + "/pfx_smoke.tga", Tga32(ParticleSmoke())) &&
           WriteFile(dir + "/pfx_drop.tga", Tga32(ParticleDrop())) &&
           WriteFile(dir + "/pfx_spark.tga", Tga32(ParticleSpark())) &&
           WriteFile(dir + "/pfx_star.tga", Tga32(ParticleStar())) &&
           WriteFile(dir + "/fx_bolt.tga", Tga32(BoltPicture()));
}

// ---- Waves ---------------------------------------------------------------------------------------------------------
// Tones synthesised here and written through libsndfile, which writes the
// same bytes for the same samples. The menu's sounds and the fallback wave are
// mono 16-bit at 22050 Hz; the fixtures hold one tone in every format the
// sample library reads at three rates.
struct zTTone {
    float       seconds;
    float       startHz, endHz;                     // a glide from one pitch to the other
    float       level;                              // 0..1
    float       noise = 0.0f;                       // share of noise in the mix, 0..1
};

std::vector<float> Synthesise(const zTTone& tone, int rate, int channels)
{
    const int frames = int(tone.seconds * float(rate));
    std::vector<float> out(size_t(frames) * size_t(channels));
    double phase = 0.0;
    uint32_t seed = 12345;                          // the same noise on every run
    for (int i = 0; i < frames; ++i) {
        const float t = float(i) / float(frames);
        const float hz = tone.startHz + (tone.endHz - tone.startHz) * t;
        const float envelope = std::min(1.0f, std::min(t * 20.0f, (1.0f - t) * 8.0f));
        phase += 2.0 * 3.14159265358979 * double(hz) / double(rate);
        seed = seed * 1103515245u + 12345u;
        const float hiss = float((seed >> 9) & 0xFFFF) / 32768.0f - 1.0f;
        const float v = tone.level * envelope * ((1.0f - tone.noise) * float(std::sin(phase)) + tone.noise * hiss);
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * size_t(channels) + size_t(c)] = c == 0 ? v : v * 0.5f;   // the right channel softer
    }
    return out;
}

bool WriteWave(const std::string& path, const zTTone& tone, int rate, int channels, int subtype)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) {
        fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const std::vector<float> samples = Synthesise(tone, rate, channels);
    sf_writef_float(sf, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(sf);
    return true;
}

bool Waves(const std::string& data)
{
    const std::string sfx = data + "/sound/sfx";
    std::filesystem::create_directories(sfx + "/fixtures");
    const struct {
        const char* name;
        zTTone      tone;
    } own[] = {
        {"DEFAULT.WAV", {0.25f, 440.0f, 440.0f, 0.5f}},
        {"MENU_BROWSE.WAV", {0.05f, 1400.0f, 1300.0f, 0.4f}},
        {"MENU_SELECT.WAV", {0.12f, 660.0f, 990.0f, 0.5f}},
        {"MENU_ESC.WAV", {0.15f, 700.0f, 350.0f, 0.5f}},
        // The level's sounds and those of hits and breaks.
        {"DOOR_OPEN.WAV", {0.4f, 180.0f, 240.0f, 0.5f, 0.3f}},
        {"DOOR_OPEN2.WAV", {0.35f, 200.0f, 280.0f, 0.5f, 0.3f}},
        {"DOOR_CLOSE.WAV", {0.2f, 120.0f, 90.0f, 0.6f, 0.4f}},
        {"MOVER_GRIND.WAV", {0.5f, 70.0f, 70.0f, 0.4f, 0.6f}},
        {"MOVER_STOP.WAV", {0.15f, 90.0f, 60.0f, 0.6f, 0.5f}},
        {"AMBIENT_WIND.WAV", {1.0f, 300.0f, 300.0f, 0.3f, 0.9f}},
        {"AMBIENT_CHIRP.WAV", {0.12f, 2600.0f, 3400.0f, 0.4f}},
        {"GREETING_LOW.WAV", {0.3f, 160.0f, 130.0f, 0.5f}},
        {"GREETING_HIGH.WAV", {0.3f, 260.0f, 220.0f, 0.5f}},
        {"HIT_SOFT.WAV", {0.1f, 150.0f, 100.0f, 0.6f, 0.5f}},
        {"HIT_WOOD.WAV", {0.12f, 420.0f, 380.0f, 0.6f, 0.3f}},
        {"HIT_STONE.WAV", {0.15f, 250.0f, 200.0f, 0.6f, 0.6f}},
        {"HIT_METAL.WAV", {0.25f, 1800.0f, 1750.0f, 0.5f, 0.1f}},
        {"BREAK_WOOD.WAV", {0.35f, 300.0f, 150.0f, 0.6f, 0.7f}},
        {"BREAK_GLAS.WAV", {0.3f, 3000.0f, 2200.0f, 0.5f, 0.5f}},
        {"SPLASH.WAV", {0.3f, 500.0f, 200.0f, 0.5f, 0.8f}},
        // The key help's two clicks and the two craft sounds of the game.
        {"HELP_ON.WAV", {0.08f, 900.0f, 1200.0f, 0.4f}},
        {"HELP_OFF.WAV", {0.08f, 1200.0f, 900.0f, 0.4f}},
        {"PCH_QCOOK.WAV", {0.6f, 240.0f, 260.0f, 0.4f, 0.7f}},
        {"PCH_QREPAIRHUT.WAV", {0.5f, 160.0f, 150.0f, 0.5f, 0.5f}},
        // An item page opening (a rising rustle) and closing (a falling one).
        {"INV_OPEN.WAV", {0.12f, 500.0f, 800.0f, 0.4f, 0.4f}},
        {"INV_CLOSE.WAV", {0.12f, 800.0f, 500.0f, 0.4f, 0.4f}},
    };
    for (auto& w : own)
        if (!WriteWave(sfx + "/" + w.name, w.tone, 22050, 1, SF_FORMAT_PCM_16))
            return false;
    const struct {
        const char* name;
        int         channels, subtype;
    } formats[] = {
        {"M8", 1, SF_FORMAT_PCM_U8}, {"M16", 1, SF_FORMAT_PCM_16}, {"S8", 2, SF_FORMAT_PCM_U8},
        {"S16", 2, SF_FORMAT_PCM_16}, {"MADPCM", 1, SF_FORMAT_IMA_ADPCM}, {"SADPCM", 2, SF_FORMAT_IMA_ADPCM},
    };
    const zTTone fixture = {0.1f, 500.0f, 500.0f, 0.5f};
    for (auto& f : formats)
        for (int rate : {11025, 22050, 44100})
            if (!WriteWave(sfx + "/fixtures/TONE_" + f.name + "_" + std::to_string(rate) + ".WAV", fixture, rate,
                           f.channels, f.subtype))
                return false;
    return true;
}

// ---- Marker meshes -------------------------------------------------------------------------------------------------
// The camera's debug display marks the focus with an anvil-like block, the
// control dots with small balls and one of them with a lamp. Each is built
// here of triangles facing out of its middle and written as 3D Studio.
class zCMarkerMesh {
public:
    zCMarkerMesh(const char* material, uint8_t r, uint8_t g, uint8_t b) : mesh(new zCMesh), mat(new zCMaterial)
    {
        mat->name = material;
        mat->color = zTRGBA{r, g, b, 255};
    }
    ~zCMarkerMesh()
    {
        mesh->Release();
        mat->Release();
    }
    zCMarkerMesh(const zCMarkerMesh&) = delete;
    zCMarkerMesh& operator=(const zCMarkerMesh&) = delete;

    // A triangle turned to face away from `inside`.
    void Tri(const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& inside)
    {
        zCMeshVertex* va = mesh->AddVertexSmart(a);
        zCMeshVertex* vb = mesh->AddVertexSmart(b);
        zCMeshVertex* vc = mesh->AddVertexSmart(c);
        zCPolygon* poly = mesh->AddPoly(va, vb, vc);
        poly->CalcNormal();
        if (poly->polyPlane.normal * ((a + b + c) / 3.0f - inside) < 0.0f) {
            mesh->DeletePoly(poly);
            poly = mesh->AddPoly(va, vc, vb);
        }
        poly->SetMaterial(mat);
    }
    void Box(const zVEC3& lo, const zVEC3& hi)
    {
        const zVEC3 mid = (lo + hi) * 0.5f;
        auto corner = [&](int k) { return zVEC3(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z); };
        // The faces as corner numbers: -x +x -y +y -z +z.
        static const int faces[6][4] = { {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6} };
        for (const auto& f : faces) {
            Tri(corner(f[0]), corner(f[1]), corner(f[2]), mid);
            Tri(corner(f[0]), corner(f[2]), corner(f[3]), mid);
        }
    }
    // A ball of `rings` bands and `sides` segments.
    void Ball(const zVEC3& centre, float radius, int rings, int sides)
    {
        auto at = [&](int ring, int side) {
            const float pitch = 3.14159265f * float(ring) / float(rings), yaw = 6.2831853f * float(side) / float(sides);
            return centre + zVEC3(std::sin(pitch) * std::cos(yaw), std::cos(pitch), std::sin(pitch) * std::sin(yaw)) * radius;
        };
        for (int ring = 0; ring < rings; ring++)
            for (int side = 0; side < sides; side++) {
                const zVEC3 a = at(ring, side), b = at(ring, side + 1), c = at(ring + 1, side + 1), d = at(ring + 1, side);
                if (ring > 0)
                    Tri(a, b, c, centre);
                if (ring + 1 < rings)
                    Tri(a, c, d, centre);
            }
    }
    bool Write(const std::string& path)
    {
        std::vector<uint8_t> image;
        return zBuild3dsImage(mesh, image) && WriteFile(path, image);
    }

private:
    zCMesh*     mesh;
    zCMaterial* mat;
};

bool MarkerMeshes(const std::string& data)
{
    const std::string dir = data + "/meshes";
    zCMarkerMesh anvil("MARKER_IRON", 70, 72, 80);
    anvil.Box(zVEC3(-12, 0, -6), zVEC3(12, 6, 6));              // the foot
    anvil.Box(zVEC3(-5, 6, -4), zVEC3(5, 14, 4));               // the waist
    anvil.Box(zVEC3(-18, 14, -7), zVEC3(16, 22, 7));            // the face
    zCMarkerMesh apple("MARKER_RED", 200, 30, 30);
    apple.Ball(zVEC3(0.0f), 5.0f, 6, 8);
    zCMarkerMesh lamp("MARKER_LAMP", 250, 220, 90);
    lamp.Box(zVEC3(-1, 0, -1), zVEC3(1, 12, 1));                // the post
    lamp.Ball(zVEC3(0, 16, 0), 5.0f, 6, 8);                     // the globe
    return anvil.Write(dir + "/anvil.3ds") && apple.Write(dir + "/apple.3ds") && lamp.Write(dir + "/light.3ds");
}

// ---- The file layer rooted at the current directory -----------------------------------------------------------------
void RootHere()
{
    zTEXT system = hpGetCwd();
    std::replace(system.begin(), system.end(), '/', '\\');
    zFILE::ResetDirState();
    zFILE::SetRootDir(system.ToUpper());
}

int Convert(const char* picture, const char* font)
{
    RootHere();
    zCFontConverter converter;
    return converter.Convert(picture, font) ? 0 : 1;
}

int Generate(const std::string& data)
{
    const std::map<int, zTGlyph> glyphs = Design();
    const std::string fonts = data + "/fonts", desktop = data + "/textures/desktop";
    if (!WriteFile(fonts + "/font_1.fon", BitFont(glyphs)) || !WriteFile(fonts + "/font_0.tga", Tga(FontPicture(glyphs))))
        return 1;
    if (!WriteFile(desktop + "/skarbel_backdrop.tga", Tga(Backdrop())) ||
        !WriteFile(desktop + "/skarbel_frame.tga", Tga(Frame())) ||
        !WriteFile(desktop + "/loading.tga", Tga(LoadingScreen())))
        return 1;
    const std::string flares = data + "/textures/flares";
    std::filesystem::create_directories(flares);
    if (!WriteFile(flares + "/flare_glow.tga", Tga(FlareGlow())) || !WriteFile(flares + "/flare_ring.tga", Tga(FlareRing())) ||
        !WriteFile(flares + "/flare_disc.tga", Tga(FlareDisc())) || !WriteFile(flares + "/flare_star.tga", Tga(FlareStar())))
        return 1;
    if (!SkyTextures(data))
        return 1;
    if (!ParticleTextures(data) || !AskTextures(data))
        return 1;
    if (!Waves(data))
        return 1;
    if (!MarkerMeshes(data))
        return 1;
    if (!HallsLevel(data))
        return 1;
    if (!InventoryPictures(data))
        return 1;
    if (!ItemsAndMobs(data) || !TorchCarrier(data))
        return 1;
    if (!StatusPictures(data) || !SpellDecals(data))
        return 1;
    std::vector<uint8_t> indices;
    uint8_t palette[256][3];
    Loading(indices, palette, 255, 191);                // odd width: the rows carry a padding byte
    if (!WriteFile(desktop + "/skarbel_loading.pcx", Pcx(255, 191, indices, palette)))
        return 1;
    KeyPalette(palette);
    for (const char* which : {"alt", "alth", "altp", "ctrl", "ctrlh", "ctrlp", "both"}) {
        const zTKeyPicture p = ModifierPicture(glyphs, which);
        if (!WriteFile(desktop + "/k-" + which + ".pcx", Pcx(p.width, p.height, p.indices, palette)))
            return 1;
    }
    static const char* const cursors[5] = {"cup", "cdown", "cleft", "cright", "cnone"};
    for (int k = 0; k < 5; ++k) {
        const zTKeyPicture p = CursorPicture(glyphs, k < 4 ? k : -1);
        if (!WriteFile(desktop + "/k-" + cursors[k] + ".pcx", Pcx(p.width, p.height, p.indices, palette)))
            return 1;
    }
    if (chdir(fonts.c_str()) != 0)
        return 1;
    std::filesystem::remove("font_0.fon");
    if (Convert("font_0.tga", "font_0.fon") != 0)
        return 1;
    // The file layer creates new files in the system's upper-case spelling;
    // the project keeps its data in lower case.
    std::filesystem::rename("FONT_0.FON", "font_0.fon");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    zLOG::SetConsoleOutput(1);
    if (argc == 4 && strcmp(argv[1], "--convert") == 0)
        return Convert(argv[2], argv[3]);
    if (argc == 2)
        return Generate(argv[1]);
    fprintf(stderr, "usage: datagen DATA_DIR | datagen --convert PICTURE FONTFILE\n");
    return 2;
}
