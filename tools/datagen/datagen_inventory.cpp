// ============================================================================
//  datagen_inventory.cpp - the item pages' pictures: the narrow background
//  column with its five cells, the markers of the selected and the equipped
//  item, the four scroll arrows and the category icons. Everything drawn
//  from shapes; the see-through parts are (0, 255, 255).
// ============================================================================
#include "datagen_items.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

constexpr uint32_t kSeeThrough = 0x00FFFF;

// A shape: the colour at (x, y), y from the top.
using zTShape = std::function<uint32_t(int x, int y)>;

bool Write(const std::string& path, int width, int height, const zTShape& shape)
{
    return WritePicture24(path, width, height, [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        const uint32_t c = shape(x, height - 1 - y);
        r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
    });
}

// The page: a dark wooden column with a light rim; five cells of 80 x 66
// from y 65, the header above them holds the category icon.
uint32_t Background(int x, int y)
{
    const int edge = std::min({x, y, 80 - x, 397 - y});
    if (edge == 0)
        return 0x1A0F06;
    if (edge < 3)
        return 0xB08A48;
    const bool cellLine = y >= 65 && y < 395 && (y - 65) % 66 == 0;
    if (cellLine)
        return 0x6E4A1E;
    const uint32_t v = uint32_t(40 + ((x * 7 + y * 3) % 11));
    return v << 16 | (v * 3 / 4) << 8 | v / 2;
}

// A rectangular ring of a width inside the 80 x 66 cell.
uint32_t Ring(int x, int y, int inset, int width, uint32_t colour)
{
    const int d = std::min({x - inset, y - inset, 79 - inset - x, 65 - inset - y});
    return d >= 0 && d < width ? colour : kSeeThrough;
}

// A filled triangle pointing in a direction (0 left, 1 right, 2 up, 3 down) in 16 x 16.
uint32_t Arrow(int x, int y, int dir)
{
    const int along = dir == 0 ? 15 - x : dir == 1 ? x : dir == 2 ? 15 - y : y;
    const int across = dir < 2 ? y : x;
    return std::abs(across - 8) <= along / 2 && along >= 2 && along <= 13 ? 0xE8D088 : kSeeThrough;
}

// The category icons, 24 x 24: simple silhouettes.
uint32_t Icon(int x, int y, char kind)
{
    const uint32_t ink = 0xD8C090;
    switch (kind) {
    case 's':                                                   // a blade on the diagonal
        return std::abs(x - (23 - y)) <= 1 && y < 18 ? ink : (y >= 17 && y <= 19 && x >= 3 && x <= 9 ? ink : kSeeThrough);
    case 'b': {                                                 // a bow: an arc and its string
        const float dx = float(x - 4), dy = float(y - 12);
        const float r = std::sqrt(dx * dx + dy * dy);
        return (std::fabs(r - 10.0f) < 1.2f && x >= 4) || x == 4 ? ink : kSeeThrough;
    }
    case 'm':                                                   // a tunic
        return (y >= 4 && y < 22 && x >= 6 && x < 18) || (y >= 4 && y < 10 && x >= 2 && x < 22) ? ink : kSeeThrough;
    case 'f': {                                                 // an apple
        const float dx = float(x - 12), dy = float(y - 14);
        return dx * dx + dy * dy < 64.0f || (x == 12 && y >= 3 && y < 7) ? 0xC04030 : kSeeThrough;
    }
    case 'k':                                                   // a key: a ring and a bit
        return (std::abs((x - 7) * (x - 7) + (y - 12) * (y - 12) - 16) < 8) || (y == 12 && x >= 11 && x < 22) ||
                       (x >= 18 && x < 20 && y > 12 && y < 16)
                   ? ink
                   : kSeeThrough;
    case 'c':                                                   // a chest
        return x >= 3 && x < 21 && y >= 8 && y < 20 ? ((y == 12 || x == 3 || x == 20) ? 0x503010 : 0x9A6A30) : kSeeThrough;
    default:                                                    // a pouch: a round sack
        return (x - 12) * (x - 12) + (y - 14) * (y - 14) < 56 || (y >= 4 && y < 8 && x >= 10 && x < 14) ? 0xA08050
                                                                                                       : kSeeThrough;
    }
}

} // namespace

bool InventoryPictures(const std::string& data)
{
    const std::string dir = data + "/textures/desktop/";
    const struct {
        const char* file;
        int         width, height;
        zTShape     shape;
    } pictures[] = {
        {"inv-bg.tga", 81, 398, Background},
        {"equip.tga", 80, 66, [](int x, int y) { return Ring(x, y, 2, 2, 0xC8A040); }},
        {"cursor.tga", 80, 66, [](int x, int y) { return Ring(x, y, 0, 3, 0xF0F0E0); }},
        {"cursor_equip.tga", 80, 66,
         [](int x, int y) { const uint32_t c = Ring(x, y, 0, 3, 0xF0F0E0); return c != kSeeThrough ? c : Ring(x, y, 4, 2, 0xC8A040); }},
        {"arroleft.tga", 16, 16, [](int x, int y) { return Arrow(x, y, 0); }},
        {"arrorite.tga", 16, 16, [](int x, int y) { return Arrow(x, y, 1); }},
        {"arroup.tga", 16, 16, [](int x, int y) { return Arrow(x, y, 2); }},
        {"arrodown.tga", 16, 16, [](int x, int y) { return Arrow(x, y, 3); }},
        {"invchest.tga", 24, 24, [](int x, int y) { return Icon(x, y, 'c'); }},
        {"invswo.tga", 24, 24, [](int x, int y) { return Icon(x, y, 's'); }},
        {"invbow.tga", 24, 24, [](int x, int y) { return Icon(x, y, 'b'); }},
        {"invmail.tga", 24, 24, [](int x, int y) { return Icon(x, y, 'm'); }},
        {"invfood.tga", 24, 24, [](int x, int y) { return Icon(x, y, 'f'); }},
        {"invmisc.tga", 24, 24, [](int x, int y) { return Icon(x, y, 'p'); }},
        {"invkey.tga", 24, 24, [](int x, int y) { return Icon(x, y, 'k'); }},
    };
    for (const auto& p : pictures)
        if (!Write(dir + p.file, p.width, p.height, p.shape))
            return false;
    return true;
}
