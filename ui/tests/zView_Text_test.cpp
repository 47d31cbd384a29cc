// ============================================================================
//  zView_Text_test.cpp - the formatter, printing in both glyph formats and the
//  text window
// ============================================================================
#include "zViewTest.h"

#include <set>

namespace {

using zViewText = zViewTest;

// There is no escape for a percent sign: in "%d%%s" the first % after the number stays as text and
// the next one starts %s, which gives "5%x". A conversion without a fitting argument is left
// standing as written.
TEST(zViewFormat, KnowsOnlyDecimalAndTheTwoStringConversionsAndNeverRescansInsertedText)
{
    const zTEXT engineText("eng");
    EXPECT_EQ(zCView::FormatText("%d%%s", {5, "x"}), "5%x");
    EXPECT_EQ(zCView::FormatText("50% done", {}), "50% done");
    // The inserted "%d" stays as it is although the argument 7 is still unused.
    EXPECT_EQ(zCView::FormatText("%s", {"%d", 7}), "%d");
    EXPECT_EQ(zCView::FormatText("%S and %d", {engineText, -12}), "eng and -12");
    EXPECT_EQ(zCView::FormatText("%d and %d", {3}), "3 and %d");     // no argument: stays
    EXPECT_EQ(zCView::FormatText("%x%", {1}), "%x%");
    EXPECT_EQ(zCView::FormatText("%d", {"text"}), "%d");              // another kind: stays
}

// A mode 2 view over the whole screen, with a font in it.
struct zTTextView {
    // The font is declared before the view, so it is destroyed after the view that was given its
    // address.
    zCBitmapFont font;
    zCView view{0, 0, 8191, 8191, zVIEW_BUFFERED};
    explicit zTTextView(const std::vector<uint8_t>& bytes)
    {
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed load is reported here and the construction goes on.
        EXPECT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "test"));
        view.SetFont(&font);
        zCView::s_screen->InsertChild(&view);
    }
    ~zTTextView() { zCView::s_screen->RemoveChild(&view); }
    // Matches one colour exactly, so text of several colours in one view can be told apart.
    std::set<std::pair<int, int>> Set(uint16_t color) const
    {
        std::set<std::pair<int, int>> set;
        for (int y = 0; y < view.GetPixelHeight(); ++y)
            for (int x = 0; x < view.GetPixelWidth(); ++x)
                if (zViewTest_Px(view, x, y) == color)
                    set.insert({x, y});
        return set;
    }
    // Reads a 16-bit pixel, low byte first. The fixture has the same helper, but it is protected
    // and this struct does not derive from the fixture.
    static uint16_t zViewTest_Px(const zCView& v, int x, int y)
    {
        const uint8_t* p = v.GetPixels() + size_t(y) * size_t(v.GetPitch()) + size_t(x) * 2;
        return uint16_t(p[0] | p[1] << 8);
    }
};

// Both ends are inclusive, and the two x bounds come before the two y bounds: Block(0, 1, 0, 2) is
// 2 x 3 pixels.
std::set<std::pair<int, int>> Block(int x1, int x2, int y1, int y2)
{
    std::set<std::pair<int, int>> set;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            set.insert({x, y});
    return set;
}

std::set<std::pair<int, int>> Join(std::initializer_list<std::set<std::pair<int, int>>> parts)
{
    std::set<std::pair<int, int>> set;
    for (const auto& p : parts)
        set.insert(p.begin(), p.end());
    return set;
}

TEST_F(zViewText, BitGlyphsDrawBlanksInTheFontColourAndPictureGlyphsSkipThem)
{
    Up();
    {
        // The font gives the blank no width, yet it is drawn 3 pixels wide. One 32-bit word a
        // glyph is enough: A needs 2 x 3 bits and the blank 3 x 3.
        zTTextView t(zMakeBitFont(3, {{'A', 2}}, 1));
        t.view.SetFontColor(0x1111);
        t.view.PrintText(0, 0, "A A");
        // A at 0..1, the blank (3 wide) at 3..5, A at 7..8.
        EXPECT_EQ(t.Set(0x1111), Join({Block(0, 1, 0, 2), Block(3, 5, 0, 2), Block(7, 8, 0, 2)}));
    }
    {
        // The width of 9 given for the blank plays no part in the advance. The first A takes 3 + 1
        // pixels and the blank 4, so the second A starts at 8 and shows from 9 on.
        zTTextView t(zMakePictureFont(3, {{'A', 3}, {' ', 9}}, 0xABCD));
        t.view.PrintText(0, 0, "A A");
        // Column 0 of each glyph is 0 (keyed); the blank advances 3 + 1 and is not drawn.
        EXPECT_EQ(t.Set(0xABCD), Join({Block(1, 2, 0, 2), Block(9, 10, 0, 2)}));
    }
}

TEST_F(zViewText, GlyphsOnTheScreenReachTheBoardsFrameBuffer)
{
    Up();
    zCView& s = *zCView::s_screen;
    zCBitmapFont bits, picture;
    auto b = zMakeBitFont(3, {{'A', 2}}, 1), p = zMakePictureFont(3, {{'A', 3}}, 0xF800);
    ASSERT_TRUE(bits.LoadFromBytes(b.data(), b.size(), "bits"));
    ASSERT_TRUE(picture.LoadFromBytes(p.data(), p.size(), "picture"));
    zTRGBA black = {0, 0, 0, 0};
    zrenderer->Vid_Clear(black);
    // The screen view prints into the board's frame buffer, so both texts are printed while the
    // access is open. The buffer is read back only after the blit target and then the access have
    // been ended.
    zrenderer->Vid_BeginLfbAccess();
    s.SetFont(&bits);
    s.SetFontColor(0xFFFF);              // full channels: the board's dither keeps them
    // Each A takes 2 + 1 pixels, so the second starts at 13. The picture glyph printed at 30 has a
    // clear first column and shows at 31 and 32.
    s.PrintText(VX(s, 10), VY(s, 20), "AA");
    s.SetFont(&picture);
    s.PrintText(VX(s, 30), VY(s, 20), "A");
    zrenderer->Vid_EndBlitTarget();
    zrenderer->Vid_EndLfbAccess();
    std::vector<uint16_t> back = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
    ASSERT_GE(back.size(), size_t(640 * 480));
    std::set<std::pair<int, int>> bitSet, pictureSet;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint16_t v = back[size_t(y) * 640 + size_t(x)];
            if (v == 0xFFFF)
                bitSet.insert({x, y});
            else if ((v >> 11) >= 28 && (v & 0x7FF) == 0)  // alpha 254: red, give or take the blend
                pictureSet.insert({x, y});
            else
                EXPECT_EQ(v, 0) << x << "," << y;
        }
    EXPECT_EQ(bitSet, Join({Block(10, 11, 20, 22), Block(13, 14, 20, 22)}));
    EXPECT_EQ(pictureSet, Block(31, 32, 20, 22));
}

TEST_F(zViewText, PrintAcceptsYUpTo8192ButXOnlyUpTo8191)
{
    Up();
    zTTextView t(zMakeBitFont(3, {{'A', 2}}, 1));
    // The counter tells whether a call was accepted: it is set to 0 before the print, and an
    // accepted one raises it to 2 even if no pixel lands in the view.
    zCView::s_screen->redrawCounter = 0;
    t.view.PrintText(0, 8192, "A");                     // passes, draws below the view
    EXPECT_EQ(zCView::s_screen->redrawCounter, 2);
    zCView::s_screen->redrawCounter = 0;
    t.view.PrintText(8192, 0, "A");
    EXPECT_EQ(zCView::s_screen->redrawCounter, 0);
    t.view.PrintText(-1, 0, "A");
    EXPECT_EQ(zCView::s_screen->redrawCounter, 0);
}

TEST_F(zViewText, TextWindowPutsABlankAfterEveryWordAndDelimiter)
{
    Up();
    zTTextView t(zMakeBitFont(8, {{'H', 5}, {'e', 5}, {'l', 5}, {'o', 5}, {'w', 5}, {'r', 5}, {'d', 5},
                                  {',', 5}, {'.', 5}}, 2));
    // The newline closes the line and moves it to the list, which leaves the current line empty.
    // The words and the delimiters are separate pieces, each followed by one blank, and the blank
    // already in the text is not doubled.
    t.view.PrintWindow("%s", "Hello, world.\n");
    ASSERT_EQ(t.view.GetNumLines(), 1);
    EXPECT_EQ(t.view.GetFirstLine()->text, "Hello , world . ");
    EXPECT_TRUE(t.view.GetCurrentLine().empty());
}

TEST_F(zViewText, AFullWindowDropsItsOldestLineAndRepaintsAll)
{
    Up();
    zTTextView t(zMakeBitFont(8, {{'a', 5}, {'b', 5}, {'c', 5}, {'d', 5}}, 2));
    const int h = t.view.GetFontHeight();
    // Room for three and a half lines: the half keeps pixel rounding from costing the third line.
    t.view.SetTextWindow(0, 0, 8191, 3 * h + h / 2);    // three lines
    // The colour checks below read pixel column 0, where a line starts only if it is not centred.
    t.view.ClearFlags(zVIEW_CENTER_LINES);
    t.view.SetFontColor(0x0101);
    t.view.PrintWindowText("a\nb\nc\n");
    ASSERT_EQ(t.view.GetNumLines(), 3);
    t.view.SetFontColor(0x0202);
    t.view.PrintWindowText("d\n");
    ASSERT_EQ(t.view.GetNumLines(), 3);
    EXPECT_EQ(t.view.GetFirstLine()->text, "b ");
    // Repainted: b, c at the top in their colour, d in its own below them.
    EXPECT_EQ(zTTextView::zViewTest_Px(t.view, 0, 0), 0x0101);
    // The third line starts two font heights down. The height is in virtual units and must be
    // converted before it can index pixels.
    EXPECT_EQ(zTTextView::zViewTest_Px(t.view, 0, t.view.VirtualToPixelY(2 * h)), 0x0202);
    // Repainting the older lines in their own colours must not leave one of those as the view's
    // font colour.
    EXPECT_EQ(t.view.GetFontColor(), 0x0202);
}

TEST_F(zViewText, DebugTextsAreShownOnlyWithTheDebugSwitch)
{
    Up();
    zTTextView t(zMakeBitFont(8, {{'<', 5}, {'x', 5}}, 2));
    t.view.PrintWindowText("<x\n");
    EXPECT_EQ(t.view.GetNumLines(), 0);
    // The switch is static and so shared by all views. The test does not set it back; that is left
    // to the reset in the fixture's TearDown.
    zCView::s_debugInfo = 1;
    t.view.PrintWindowText("<x\n");
    EXPECT_EQ(t.view.GetNumLines(), 1);
}

TEST_F(zViewText, AWordWiderThanTheWindowGoesOnALineOfItsOwn)
{
    Up();
    zTTextView t(zMakeBitFont(8, {{'w', 30}}, 8));
    // The window is 50 pixels wide, while "ww" takes at least two glyphs of 30. The word is moved
    // to a new line even though the current one is still empty, so an empty line comes first.
    t.view.SetTextWindow(0, 0, t.view.PixelToVirtualX(50), 8191);
    t.view.PrintWindowText("ww\n");
    ASSERT_EQ(t.view.GetNumLines(), 2);
    EXPECT_EQ(t.view.GetFirstLine()->text, "");
    EXPECT_EQ(t.view.GetFirstLine()->next->text, "ww ");
}

TEST_F(zViewText, AutoScrollAddsEmptyLinesWhileNothingIsPrinted)
{
    Up();
    zTTextView t(zMakeBitFont(8, {{'a', 5}}, 2));
    t.view.SetAutoScroll(100.0f);
    zframeClock.SetFrameTime(60.0f);
    // The frame time counts once per Draw: the first brings 60 of the 100 ms, which is not enough
    // for a line.
    t.view.Draw();
    EXPECT_EQ(t.view.GetNumLines(), 0);
    t.view.Draw();                                      // 120 ms: one line feed
    EXPECT_EQ(t.view.GetNumLines(), 1);
    t.view.SetAutoScroll(0.0f);
    EXPECT_EQ(t.view.GetFlags() & zVIEW_AUTOSCROLL, 0);
}

TEST_F(zViewText, WithoutAFontNothingIsMeasuredOrAdded)
{
    Up();
    zCView v(0, 0, 8191, 8191, zVIEW_BUFFERED);
    // With a null font the measuring calls answer 0 and printing adds no line. The view stays
    // outside the tree, so there is nothing to remove at the end.
    v.SetFont(nullptr);
    EXPECT_EQ(v.GetFontHeight(), 0);
    EXPECT_EQ(v.GetTextWidth("abc"), 0);
    v.PrintWindowText("abc\n");
    EXPECT_EQ(v.GetNumLines(), 0);
}

} // namespace
