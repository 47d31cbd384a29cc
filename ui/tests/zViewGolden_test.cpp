// ============================================================================
//  zViewGolden_test.cpp - a line in each of the project's fonts, printed on
//  the screen through the Glide renderer and read back from the board,
//  against its golden image
//
//  The golden images live in tests/golden, one text file per font: width and
//  height, then one row of 5-6-5 pixel values per line. SKARBEL_WRITE_GOLDEN=1
//  writes them anew (after a deliberate change of the fonts).
// ============================================================================
#include "zViewTest.h"

#include <cstdio>
#include <sstream>

namespace {

using zViewGolden = zViewTest;

const char kLine[] = "Skarbel: \xC4\xD6\xDC \xE4\xF6\xFC\xDF 0123 {[(<?!>)]} jump";

std::vector<uint8_t> ReadData(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/" + rel, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Image(const std::vector<uint16_t>& back, int x0, int y0, int w, int h)
{
    std::ostringstream out;
    out << w << ' ' << h << '\n';
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            char hex[8];
            snprintf(hex, sizeof(hex), "%04x", back[size_t(y) * 640 + size_t(x)]);
            out << (x > x0 ? " " : "") << hex;
        }
        out << '\n';
    }
    return out.str();
}

TEST_F(zViewGolden, ALineInEachProjectFontMatchesItsGoldenImage)
{
    Up();
    zCView& s = *zCView::s_screen;
    for (const char* name : {"font_0", "font_1"}) {
        std::vector<uint8_t> bytes = ReadData(std::string("fonts/") + name + ".fon");
        zCBitmapFont font;
        ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), name)) << name;
        zTRGBA black = {0, 0, 0, 0};
        zrenderer->Vid_Clear(black);
        zrenderer->Vid_BeginLfbAccess();
        s.SetFont(&font);
        s.SetFontColor(0xFFFF);
        s.PrintText(VX(s, 8), VY(s, 8), kLine);
        zrenderer->Vid_EndBlitTarget();
        zrenderer->Vid_EndLfbAccess();
        std::vector<uint16_t> back = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
        ASSERT_GE(back.size(), size_t(640 * 480));
        const std::string image = Image(back, 8, 8, font.GetTextWidth(kLine), font.GetHeight());
        const std::string path = std::string(SKARBEL_UI_GOLDEN_DIR) + "/" + name + "_line.txt";
        if (getenv("SKARBEL_WRITE_GOLDEN")) {
            std::ofstream(path) << image;
            continue;
        }
        std::ifstream in(path);
        std::stringstream golden;
        golden << in.rdbuf();
        EXPECT_EQ(image, golden.str()) << name;
        // Nothing outside the line.
        int stray = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (back[size_t(y) * 640 + size_t(x)] &&
                    (y < 8 || y >= 8 + font.GetHeight() || x < 8 || x >= 8 + font.GetTextWidth(kLine)))
                    ++stray;
        EXPECT_EQ(stray, 0) << name;
    }
}

} // namespace
