// ============================================================================
//  datagen_magic.cpp - the status screen's icons and the spells' wheel
//  decals
//
//  Status icons: 10 x 12, drawn on the status screen's key colour, which
//  the keyed blit leaves out: 0xFFFF00 in the board's 0xRRGGBBAA order, so
//  (0, 255, 255), as the item pages' see-through parts. Spell decals: 32 x 32, a
//  glowing disc in the spell's colour with a sign of a few strokes, on
//  black (the decals are blended by adding).
// ============================================================================
#include "datagen_items.h"
#include "oSpell.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr int kIconW = 10, kIconH = 12;

struct zTRgb {
    uint8_t r, g, b;
};

// u, v in -1..1 over the icon, v up: does the shape cover the point?
using zTShape = bool (*)(float u, float v);

bool Heart(float u, float v)
{
    const float x = std::fabs(u), y = v + 0.1f;
    const bool lobe = (x - 0.42f) * (x - 0.42f) + (y - 0.3f) * (y - 0.3f) < 0.2f;
    return lobe || (y < 0.35f && y > -0.9f && x < 0.85f * (y + 0.9f));
}
bool Fist(float u, float v) { return std::fabs(u) < 0.7f && v > -0.7f && v < 0.5f && !(v > 0.2f && std::fmod(u + 1.0f, 0.45f) < 0.08f); }
bool Arrowhead(float u, float v) { return v > -0.8f && v < 0.8f && std::fabs(u) < 0.75f * (0.8f - v) / 1.6f; }
bool Drop(float u, float v)
{
    const bool ball = u * u + (v + 0.3f) * (v + 0.3f) < 0.4f;
    return ball || (v > -0.3f && v < 0.9f && std::fabs(u) < 0.63f * (0.9f - v) / 1.2f);
}
bool Ring(float u, float v)
{
    const float d = std::sqrt(u * u + v * v);
    return (d > 0.45f && d < 0.85f) || d < 0.18f;
}
bool Blade(float u, float v) { return (std::fabs(u) < 0.16f && v > -0.5f && v < 0.95f) || (std::fabs(v + 0.5f) < 0.12f && std::fabs(u) < 0.6f) || (std::fabs(u) < 0.12f && v < -0.5f && v > -0.95f); }
bool Arc(float u, float v)
{
    const float d = std::sqrt((u + 0.9f) * (u + 0.9f) + v * v);
    return (d > 1.15f && d < 1.45f && std::fabs(v) < 0.9f) || (std::fabs(u + 0.05f) < 0.06f && std::fabs(v) < 0.92f);
}

struct zTIcon {
    const char* file;
    zTShape     shape;
    zTRgb       color;
};
const zTIcon kIcons[] = {
    { "le.tga", Heart, { 200, 30, 30 } },      { "str.tga", Fist, { 200, 120, 60 } },
    { "dex.tga", Arrowhead, { 60, 170, 60 } }, { "man.tga", Drop, { 40, 80, 220 } },
    { "psi.tga", Ring, { 150, 60, 200 } },     { "swo.tga", Blade, { 170, 170, 180 } },
    { "bow.tga", Arc, { 130, 80, 30 } },
};

bool StatusIcon(const std::string& path, const zTIcon& icon)
{
    return WritePicture24(path, kIconW, kIconH, [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        const float u = (float(x) + 0.5f) / float(kIconW) * 2.0f - 1.0f;
        const float v = (float(y) + 0.5f) / float(kIconH) * 2.0f - 1.0f;
        if (!icon.shape(u, v)) {
            r = 0, g = 255, b = 255;                            // the key colour
            return;
        }
        const float light = 0.75f + 0.25f * std::clamp(v - u * 0.5f, -1.0f, 1.0f);
        r = uint8_t(std::max(8.0f, float(icon.color.r) * light));    // never the key colour
        g = uint8_t(float(icon.color.g) * light);
        b = uint8_t(float(icon.color.b) * light);
    });
}

// The spell's colour and the number of strokes of its sign, by id.
struct zTSpellLook {
    zTRgb   color;
    int     strokes;
};
const zTSpellLook kSpellLooks[kSpellNumIDs] = {
    { { 255, 240, 170 }, 1 }, { { 255, 110, 30 }, 3 },  { { 120, 200, 90 }, 2 },  { { 170, 120, 70 }, 4 },
    { { 160, 160, 160 }, 2 }, { { 90, 230, 140 }, 1 },  { { 140, 170, 255 }, 5 }, { { 110, 110, 110 }, 0 },
    { { 150, 150, 220 }, 3 }, { { 80, 220, 230 }, 4 },  { { 220, 40, 60 }, 6 },   { { 230, 230, 255 }, 2 },
    { { 200, 110, 230 }, 1 }, { { 200, 230, 255 }, 3 }, { { 170, 90, 220 }, 4 },  { { 230, 90, 200 }, 5 },
    { { 110, 110, 110 }, 0 }, { { 240, 60, 160 }, 2 },  { { 120, 120, 255 }, 6 },
};

bool SpellDecal(const std::string& path, const zTSpellLook& look)
{
    constexpr int side = 32;
    constexpr float kPi = 3.14159265f;
    return WritePicture24(path, side, side, [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        const float u = (float(x) + 0.5f) / float(side) * 2.0f - 1.0f;
        const float v = (float(y) + 0.5f) / float(side) * 2.0f - 1.0f;
        const float d = std::sqrt(u * u + v * v);
        float glow = d < 1.0f ? (1.0f - d) * 0.7f : 0.0f;
        if (d > 0.78f && d < 0.9f)
            glow = 0.9f;                                        // the rim
        // The sign: strokes through the middle, evenly turned.
        for (int k = 0; k < look.strokes; k++) {
            const float a = kPi * float(k) / float(look.strokes);
            const float across = std::fabs(u * std::sin(a) - v * std::cos(a));
            if (across < 0.08f && d < 0.65f)
                glow = 1.0f;
        }
        r = uint8_t(float(look.color.r) * glow);
        g = uint8_t(float(look.color.g) * glow);
        b = uint8_t(float(look.color.b) * glow);
    });
}

}  // namespace

bool StatusPictures(const std::string& data)
{
    const std::string dir = data + "/textures/desktop/";
    for (const zTIcon& icon : kIcons)
        if (!StatusIcon(dir + icon.file, icon))
            return false;
    return true;
}

bool SpellDecals(const std::string& data)
{
    const std::string dir = data + "/textures/decals/";
    std::filesystem::create_directories(dir);
    for (int id = 0; id < kSpellNumIDs; id++) {
        std::string name = CSpl_Spell::GetSpellName(id);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (!SpellDecal(dir + "SPELL_" + name + ".TGA", kSpellLooks[id]))
            return false;
    }
    return true;
}
