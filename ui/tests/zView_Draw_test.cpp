// ============================================================================
//  zView_Draw_test.cpp - lines, rectangles, picture blits, the writers of
//  each depth and the render pass, read back from view buffers and the board
// ============================================================================
#include "zViewTest.h"

#include <cstring>
#include <set>

namespace {

using zViewDraw = zViewTest;

// A full-screen mode 2 view: pixels and virtual units map one to one back and forth.
struct zTFullView {
    zCView view{0, 0, 8191, 8191, zVIEW_BUFFERED};
    // Needs the screen view, so Up() must have run first. The destructor takes the view out of the
    // tree again before the member itself is destroyed.
    zTFullView() { zCView::s_screen->InsertChild(&view); }
    ~zTFullView() { zCView::s_screen->RemoveChild(&view); }
};

// Collects the coordinates of every pixel whose 16-bit value is not zero. The pitch counts bytes
// and a pixel is two of them, so this serves 16-bit views only. A pixel drawn in colour 0 looks
// the same as one never touched.
std::set<std::pair<int, int>> SetPixels(const zCView& v)
{
    std::set<std::pair<int, int>> set;
    for (int y = 0; y < v.GetPixelHeight(); ++y)
        for (int x = 0; x < v.GetPixelWidth(); ++x) {
            const uint8_t* p = v.GetPixels() + size_t(y) * size_t(v.GetPitch()) + size_t(x) * 2;
            if (p[0] | p[1])
                set.insert({x, y});
        }
    return set;
}

TEST_F(zViewDraw, LinesLeaveOutTheirEndPoint)
{
    Up();
    zTFullView f;
    zCView& v = f.view;
    // Line takes virtual units, so the pixel numbers go through VX and VY. From pixel 0 to pixel
    // 10 it sets columns 0 to 9.
    v.Line(VX(v, 0), VY(v, 0), VX(v, 10), VY(v, 0), 0xFFFF);
    std::set<std::pair<int, int>> row;
    for (int x = 0; x < 10; ++x)
        row.insert({x, 0});
    EXPECT_EQ(SetPixels(v), row);

    v.Fill(0);
    v.Line(VX(v, 0), VY(v, 0), VX(v, 3), VY(v, 3), 0xFFFF);
    EXPECT_EQ(SetPixels(v), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));

    v.Fill(0);
    // Start and end are the same point, and as the end is left out nothing remains to draw.
    v.Line(VX(v, 5), VY(v, 5), VX(v, 5), VY(v, 5), 0xFFFF);
    EXPECT_TRUE(SetPixels(v).empty());
}

TEST_F(zViewDraw, ClipLineCutsACornerCrossingLineOnBothEdgesAndRejectsOneSide)
{
    Up();
    // Corners are inclusive, hence the - 1: pixel 100 begins at unit 1280, so the view spans units
    // 0 to 1279, which is 100 pixels of 12.8 units.
    zCView v(0, 0, VX(*zCView::s_screen, 100) - 1, VY(*zCView::s_screen, 100) - 1, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&v);
    ASSERT_EQ(v.GetPixelWidth(), 100);
    int x1 = -10, y1 = 80, x2 = 30, y2 = 120;           // crosses the lower left corner
    // ClipLine works in pixels and writes the cut ends back into its arguments. This line is y = x
    // + 90, so it enters the left edge x = 0 at y = 90 and leaves through the bottom row y = 99 at
    // x = 9.
    ASSERT_EQ(v.ClipLine(x1, y1, x2, y2), 1);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 90);
    EXPECT_EQ(x2, 9);
    EXPECT_EQ(y2, 99);
    int a = 120, b = 5, c = 150, d = 60;                // wholly right of the view
    EXPECT_EQ(v.ClipLine(a, b, c, d), 0);
    zCView::s_screen->RemoveChild(&v);
}

TEST_F(zViewDraw, FillRectWithReversedCornersFillsTheSameRectangle)
{
    Up();
    zTFullView f;
    zCView& v = f.view;
    // Unlike Line, FillRect includes its second corner: columns 3 to 9 and rows 4 to 7 make 7 x 4
    // pixels.
    v.FillRect(VX(v, 3), VY(v, 4), VX(v, 9), VY(v, 7), 0x1234);
    auto normal = SetPixels(v);
    EXPECT_EQ(normal.size(), 7u * 4u);
    v.Fill(0);
    v.FillRect(VX(v, 9), VY(v, 7), VX(v, 3), VY(v, 4), 0x1234);
    EXPECT_EQ(SetPixels(v), normal);
}

TEST_F(zViewDraw, StretchingDoublesEveryPixelAndSamplesTheMatchingColumnWhenClipped)
{
    Up();
    zCView& s = *zCView::s_screen;
    zCView v(0, 0, VX(s, 128) - 1, VY(s, 128) - 1, zVIEW_BUFFERED);
    s.InsertChild(&v);
    ASSERT_EQ(v.GetPixelWidth(), 128);
    zCImage2D pic(64, 64);
    auto* p = reinterpret_cast<uint16_t*>(pic.GetPixels());
    // Each source pixel gets a value of its own, none of them 0, so a wrong sample or an unwritten
    // pixel cannot pass for the right one.
    for (int i = 0; i < 64 * 64; ++i)
        p[i] = uint16_t(i + 1);
    // 64 source pixels spread over 0 to 127 give each one two columns and two rows. Target (5, 3)
    // must show source column 2 of row 1, that is p[66] with the value 67.
    v.BlitImageStretched(0, 0, VX(v, 127), VY(v, 127), &pic);
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            wrong += Px(v, x, y) != p[(y / 2) * 64 + x / 2];
    EXPECT_EQ(wrong, 0);

    v.Fill(0);
    // The target runs from pixel -10 to 117, still 128 wide, so the scale stays at two. Visible
    // column 0 lies 10 pixels into the picture and must sample column 10 / 2 = 5; clipping may not
    // restart the picture at its first column.
    v.BlitImageStretched(-VX(v, 10), 0, VX(v, 117), VY(v, 127), &pic);   // starts 10 pixels left
    EXPECT_EQ(Px(v, 0, 0), p[5]);
    s.RemoveChild(&v);
}

TEST_F(zViewDraw, BlitImageSkipsAPictureStartingOnTheLastColumnAndClipsOthers)
{
    Up();
    zTFullView f;
    zCView& v = f.view;
    zCImage2D pic(4, 4);
    auto* p = reinterpret_cast<uint16_t*>(pic.GetPixels());
    for (int i = 0; i < 16; ++i)
        p[i] = uint16_t(0x100 + i);
    // One column of the picture would still fit at x = 639, yet nothing at all is drawn.
    v.BlitImage(VX(v, 639), 0, &pic);
    EXPECT_TRUE(SetPixels(v).empty());
    // One pixel further left and up, a 2 x 2 corner fits. The last board pixel then shows row 1,
    // column 1 of the picture, p[5] = 0x105.
    v.BlitImage(VX(v, 638), VY(v, 478), &pic);
    EXPECT_EQ(Px(v, 638, 478), 0x100);
    EXPECT_EQ(Px(v, 639, 479), 0x105);
    EXPECT_EQ(SetPixels(v).size(), 4u);

    v.Fill(0);
    v.BlitImageTransparent(0, 0, &pic, 0x105);
    EXPECT_EQ(Px(v, 1, 1), 0);
    EXPECT_EQ(Px(v, 2, 1), 0x106);
}

// A view whose writers and buffer are those of another depth.
struct zTDepthView : zCView {
    // Not put into the tree: the geometry and pixel pointer are set by hand over the caller's
    // vector, which must outlive the view.
    zTDepthView(int bits, int w, int h, std::vector<uint8_t>& buf) : zCView()
    {
        SetWriters(bits);
        SetPixelGeometry(w, h, w * bits / 8);
        buf.assign(size_t(w) * h * bits / 8, 0);
        pixels = buf.data();
    }
    // The vector owns the memory, so the pointer is taken back before the base destructor runs.
    ~zTDepthView() override { pixels = nullptr; }
};

TEST_F(zViewDraw, WritersOfEachDepthKeyAsTheirDepthDoes)
{
    // The plain keyed blit keys on the view's colour, on 16 bits on the key
    // last passed to BlitImageTransparent (0 here), on 24 bits on the first
    // byte alone; the stretched one never keys on 24 bits.
    struct Case { int bits; bool blitKeyed, stretchKeyed; } cases[] = {
        {8, true, true}, {16, false, true}, {24, true, false}, {32, true, true},
    };
    for (const Case& c : cases) {
        const size_t b = size_t(c.bits / 8);
        std::vector<uint8_t> buf;
        zTDepthView v(c.bits, 2, 1, buf);
        v.SetTransparentColor(0x21);
        std::vector<uint8_t> src(2 * b, 0x33);
        // The first source pixel has the key 0x21 in its lowest byte. On 24 bits the upper bytes
        // are 0x77, so the whole pixel differs from the key and only a comparison of the first
        // byte can match. The second pixel is 0x33 throughout and must always be written.
        for (size_t i = 0; i < b; ++i)
            src[i] = i == 0 ? 0x21 : (c.bits == 24 ? 0x77 : 0);
        const zTViewWriters& w = zGetViewWriters(c.bits);

        w.Fill(&v, 0x55);
        w.TransparentBlit(&v, 0, 0, 1, 0, 2, src.data());
        // A keyed pixel keeps the 0x55 of the fill; one that was written shows 0x21. Offset b is
        // the first byte of the second pixel.
        EXPECT_EQ(buf[0], c.blitKeyed ? 0x55 : 0x21) << c.bits;
        EXPECT_EQ(buf[b], 0x33) << c.bits;

        w.Fill(&v, 0x55);
        w.StretchTransparentBlit(&v, 0, 0, 1, 0, 65536, 65536, 0, 0, 2, src.data());
        EXPECT_EQ(buf[0], c.stretchKeyed ? 0x55 : 0x21) << c.bits;
        EXPECT_EQ(buf[b], 0x33) << c.bits;

        w.Fill(&v, 0x55);
        // Start and end are equal, yet one pixel is written: these writers include their end,
        // unlike Line.
        w.HLine(&v, 0, 0, 0, 0x66);
        EXPECT_EQ(buf[0], 0x66) << c.bits;
        EXPECT_EQ(buf[b], 0x55) << c.bits;
        w.VLine(&v, 1, 0, 0, 0x44);
        EXPECT_EQ(buf[b], 0x44) << c.bits;
    }
}

// Counts its own draws.
struct zTCountingView : zCView {
    using zCView::zCView;
    int draws = 0;
    void Draw() override { ++draws; zCView::Draw(); }
};

TEST_F(zViewDraw, RedrawCounterOfTwoDrawsTheTreeTwice)
{
    Up();
    zTCountingView v(0, 0, 4095, 4095, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&v);
    // Set by hand, so the count does not depend on what Up() and the insertion left. Of the four
    // passes below, two draw the tree and the rest find the counter at 0.
    zCView::s_screen->redrawCounter = 2;
    for (int i = 0; i < 4; ++i)
        zCView::s_screen->Render();
    EXPECT_EQ(v.draws, 2);
    EXPECT_EQ(zCView::s_screen->redrawCounter, 0);
    v.FillRect(0, 0, 100, 100, 1);                      // a visible change raises it again
    EXPECT_EQ(zCView::s_screen->redrawCounter, 2);
    zCView::s_screen->RemoveChild(&v);
}

TEST_F(zViewDraw, RenderBlitsBufferedViewsToTheScreenAtTheirPositionWithChildrenOnTop)
{
    Up();
    zCView& s = *zCView::s_screen;
    zCView box(VX(s, 100), VY(s, 50), VX(s, 100 + 40) - 1, VY(s, 50 + 30) - 1, zVIEW_BUFFERED);
    s.InsertChild(&box);
    ASSERT_EQ(box.GetPixelWidth(), 40);
    box.SetAlpha(255);
    box.SetBackgroundColor(0xF800);
    // Coordinates are relative to the parent: half of 40 x 30 pixels puts inner on columns 100 to
    // 119 and rows 50 to 64 of the screen. Pixel (130, 70) below therefore shows the box alone,
    // and (99, 50) and (100, 80) lie just outside it.
    zCView inner(0, 0, 4095, 4095, zVIEW_BUFFERED);
    box.InsertChild(&inner);
    inner.SetAlpha(255);
    inner.SetBackgroundColor(0x07E0);
    zTRGBA black = {0, 0, 0, 0};
    zrenderer->Vid_Clear(black);
    zCView::RenderAndPresent();
    std::vector<uint16_t> front = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
    ASSERT_GE(front.size(), size_t(640 * 480));
    EXPECT_EQ(front[size_t(50) * 640 + 100], 0x07E0);   // inner, layered over its parent
    EXPECT_EQ(front[size_t(70) * 640 + 130], 0xF800);
    EXPECT_EQ(front[size_t(50) * 640 + 99], 0);
    EXPECT_EQ(front[size_t(80) * 640 + 100], 0);
    box.RemoveChild(&inner);
    s.RemoveChild(&box);
}

} // namespace
