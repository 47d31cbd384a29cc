// ============================================================================
//  zView_test.cpp - the view record: conversions, the tree, video modes
// ============================================================================
#include "zViewTest.h"

#include "zCamera.h"
#include "winVid.h"

namespace {

using zViewTree = zViewTest;

// 8192 virtual units span 640 pixels, 12.8 units each. Unit 8191 is 639.9 pixels and rounds to
// 640, one past the last column. Unit -7 is -0.55 and becomes -1, where cutting off the fraction
// would give 0. Back again, pixel 639 is 8179.2 and becomes 8179.
TEST_F(zViewTree, ConvertsWithTheScreensPixelSizeRoundingHalfAwayFromZero)
{
    Up();
    const zCView& s = *zCView::s_screen;
    struct Case { int v, toPixel; } toPixel[] = {{8191, 640}, {4096, 320}, {-7, -1}, {-1, 0}, {0, 0}};
    for (const Case& c : toPixel)
        EXPECT_EQ(s.VirtualToPixelX(c.v), c.toPixel) << c.v;
    struct Back { int p, toVirtual; } toVirtual[] = {{1, 13}, {639, 8179}, {0, 0}, {-1, -13}};
    for (const Back& c : toVirtual)
        EXPECT_EQ(s.PixelToVirtualX(c.p), c.toVirtual) << c.p;
}

TEST_F(zViewTree, FirstVideoModeMakesOneScreenViewAndLaterModesResizeViews)
{
    Up();
    zCView* screen = zCView::s_screen;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetMode(), zVIEW_SCREEN);
    EXPECT_EQ(screen->GetPixelWidth(), 640);
    EXPECT_EQ(screen->redrawCounter, 2);
    // The views are given in virtual units, so a new mode changes their pixel size and not their
    // place: half covers 4096 of 8192 units, 320 pixels at a width of 640 and 400 at 800.
    zCView full(0, 0, 8191, 8191, zVIEW_BUFFERED);
    screen->InsertChild(&full);
    EXPECT_EQ(full.GetPixelWidth(), 640);
    EXPECT_EQ(full.GetPixelHeight(), 480);
    zCView half(4096, 0, 8191, 8191, zVIEW_BUFFERED);
    screen->InsertChild(&half);
    EXPECT_EQ(half.GetPixelWidth(), 320);

    zCView::SetVideoMode(800, 600, 16);
    // The second mode keeps the screen object and only resizes it, so pointers to it stay valid.
    EXPECT_EQ(zCView::s_screen, screen);
    EXPECT_EQ(screen->GetPixelWidth(), 800);
    EXPECT_EQ(half.GetPixelWidth(), 400);
    EXPECT_EQ(full.GetPixelHeight(), 600);
    ASSERT_NE(half.GetPixels(), nullptr);               // a new buffer of the new size
    EXPECT_EQ(half.GetBuffer()->GetWidth(), 400);
    // The views are locals and are taken out of the tree before they go out of scope, as the
    // screen outlives them.
    screen->RemoveChild(&half);
    screen->RemoveChild(&full);
}

TEST_F(zViewTree, VideoInputHandsTheFrameworkTheViewsSettingsAndModeHandler)
{
    Up();
    // Set to something other than null, so that the last check can see InitVideoInput clear it.
    zCView::s_focus = zCView::s_screen;
    zCView::InitVideoInput();
    const VidSettings& v = vidSettings;
    // Same order as the expected values below; the index printed on a failure points into both
    // lists.
    const BYTE bytes[] = {v.fullScreenOnly, v.noMenuBar, v.swallowKeyMenu, v.noAltEnter, v.blockRebootKeys,
                          v.allowNormalMinimize};
    const BYTE expect[] = {0, 1, 1, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[i], expect[i]) << i;
    EXPECT_EQ(v.depthMenuItems, 11);
    EXPECT_EQ(v.enabledDepthItems, 11);
    EXPECT_EQ(v.scalingMode, 3);
    EXPECT_EQ(v.setModeHandler, &zCView::OnVideoModeChange);
    // An assertion that ends the test, because the next line calls through this pointer.
    ASSERT_NE(v.modeFilter, nullptr);
    EXPECT_EQ(v.modeFilter(VidModeInfo{}), 1);
    EXPECT_EQ(zCView::s_focus, nullptr);
}

TEST_F(zViewTree, NextVideoModeFollowsTheRenderersResolutionWithTwoBytesAPixel)
{
    Up();
    zCView::NextVideoMode();
    auto* glide = static_cast<zCRnd_Glide*>(zrenderer);
    // Compared with the renderer's own fields and not with fixed numbers, so the test holds
    // whichever resolution comes next.
    EXPECT_EQ(zCView::s_screen->GetPixelWidth(), glide->screenWidth);
    EXPECT_EQ(zCView::s_screen->GetPixelHeight(), glide->screenHeight);
    EXPECT_EQ(zCView::s_screen->GetPitch(), 2 * glide->screenWidth);
    EXPECT_EQ(zCView::s_screen->redrawCounter, 2);
}

TEST_F(zViewTree, RemoveChildAnswersTwoOnlyForAnOpenChildOfThisView)
{
    Up();
    zCView* screen = zCView::s_screen;
    zCView a(0, 0, 4095, 4095, zVIEW_BUFFERED), b(0, 0, 1000, 1000, zVIEW_BUFFERED), closed(0, 0, 10, 10, zVIEW_BUFFERED);
    screen->InsertChild(&a);
    a.InsertChild(&b);
    // A view that was never inserted is refused with 0, and so is a grandchild: only the direct
    // parent can remove a view.
    EXPECT_EQ(screen->RemoveChild(&closed), 0);
    EXPECT_EQ(screen->RemoveChild(&b), 0);              // open, but a's child
    EXPECT_TRUE(b.IsOpen());
    // Cleared so that the 2 checked below can only come from the removal. The counter raised is
    // the screen's, although the parent here is a.
    screen->redrawCounter = 0;
    EXPECT_EQ(a.RemoveChild(&b), 2);
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(a.GetFirstChild(), nullptr);
    EXPECT_EQ(screen->redrawCounter, 2);
    EXPECT_EQ(screen->RemoveChild(&a), 2);
}

TEST_F(zViewTree, FindViewAtPrefersTheTopmostDescendant)
{
    Up();
    zCView* screen = zCView::s_screen;
    // The later inserted view lies on top. Here high covers units 2048 to 6143, and inner,
    // relative to it, the first half of that: 2048 to 4095 on the screen.
    zCView low(0, 0, 4095, 4095, zVIEW_BUFFERED), high(2048, 2048, 6143, 6143, zVIEW_BUFFERED);
    zCView inner(0, 0, 4095, 4095, zVIEW_BUFFERED);
    screen->InsertChild(&low);
    screen->InsertChild(&high);
    high.InsertChild(&inner);
    // All three views contain this point; the child of the topmost one wins. At 5000 only high is
    // left, as low and inner both end at 4095.
    EXPECT_EQ(screen->FindViewAt(3000, 3000), &inner);
    EXPECT_EQ(screen->FindViewAt(5000, 5000), &high);
    EXPECT_EQ(screen->FindViewAt(100, 100), &low);
    // Where no child is hit the answer is null, not the screen view itself.
    EXPECT_EQ(screen->FindViewAt(8000, 8000), nullptr);
    high.RemoveChild(&inner);
    screen->RemoveChild(&high);
    screen->RemoveChild(&low);
}

TEST_F(zViewTree, RaiseToTopStopsAtNoRaiseFlagAndRendererViews)
{
    Up();
    zCView* screen = zCView::s_screen;
    zCView a(0, 0, 100, 100, zVIEW_BUFFERED), b(0, 0, 100, 100, zVIEW_BUFFERED), c(0, 0, 100, 100, zVIEW_RENDERER);
    screen->InsertChild(&a);
    screen->InsertChild(&b);
    // The order is now a, b, c, so a has to move to become the last child. After that, a still
    // being last shows that neither b nor c moved.
    screen->InsertChild(&c);
    a.RaiseToTop();
    EXPECT_EQ(screen->GetLastChild(), &a);
    b.SetFlags(zVIEW_NO_RAISE);
    b.RaiseToTop();
    EXPECT_EQ(screen->GetLastChild(), &a);
    c.RaiseToTop();
    EXPECT_EQ(screen->GetLastChild(), &a);
    screen->RemoveChild(&a);
    screen->RemoveChild(&b);
    screen->RemoveChild(&c);
}

TEST_F(zViewTree, CaptionSizedViewTakesTheCaptionWidthAndFontHeightOnInsertion)
{
    Up();
    zCFontSet::s_fontSet = nullptr;
    zCBitmapFont font;
    auto bytes = zMakeBitFont(12, {{'A', 7}, {'B', 5}}, 4);
    ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "test"));
    zCView* screen = zCView::s_screen;
    zCView label;
    label.InitFromText(800, 900, "AB", zVIEW_BUFFERED);
    // The size is measured when the view is inserted, so the font has to be set before that.
    label.SetFont(&font);
    screen->InsertChild(&label);
    int x, y, w, h;
    label.GetVirtualRect(x, y, w, h);
    EXPECT_EQ(x, 800);
    // In numbers, 14 pixels are 179.2 units, rounded to 179, and the width is 180. For the height,
    // 11 pixels of 8192 / 480 units are 187.7, rounded to 188, which gives 189.
    EXPECT_EQ(w, screen->PixelToVirtualX(14) + 1);      // (7 + 1) + (5 + 1) pixels
    EXPECT_EQ(h, screen->PixelToVirtualY(11) + 1);      // height - 1 pixels, + 1 unit
    EXPECT_EQ(label.GetFont(), &font);
    screen->RemoveChild(&label);
}

TEST_F(zViewTree, DeletingAnOpenGrandchildTakesItOutOfItsOwnParentAndDetachesItsChildren)
{
    Up();
    zCView* screen = zCView::s_screen;
    zCView parent(0, 0, 4095, 4095, zVIEW_BUFFERED);
    zCView leaf(0, 0, 100, 100, zVIEW_BUFFERED);
    screen->InsertChild(&parent);
    // On the heap, so that it can be deleted while it is still open, with a parent above it and a
    // child below.
    auto* grandchild = new zCView(0, 0, 4095, 4095, zVIEW_BUFFERED);
    parent.InsertChild(grandchild);
    grandchild->InsertChild(&leaf);
    // The destructor has to unlink both ways: the parent's first and last child become null, and
    // leaf, which lives on, is closed and loses its parent. That is why leaf needs no RemoveChild
    // at the end.
    delete grandchild;
    EXPECT_EQ(parent.GetFirstChild(), nullptr);
    EXPECT_EQ(parent.GetLastChild(), nullptr);
    EXPECT_FALSE(leaf.IsOpen());
    EXPECT_EQ(leaf.GetParent(), nullptr);
    EXPECT_EQ(screen->FindViewAt(10, 10), &parent);     // the tree walk meets no freed view
    screen->RemoveChild(&parent);
}

TEST_F(zViewTree, SetPosMovesDraggableViewsWithTheirDescendantsAndGetScreenRectClipsToTheParent)
{
    Up();
    zCView* screen = zCView::s_screen;
    const int at = VX(*screen, 80);                     // on the pixel grid: positions stay exact
    zCView win(at, at, 4999, 4999, zVIEW_BUFFERED), child(4096, 4096, 8191, 8191, zVIEW_BUFFERED);
    screen->InsertChild(&win);
    win.InsertChild(&child);
    int x0, y0, cx, cy, x, y;
    win.GetPos(x0, y0);
    EXPECT_EQ(x0, at);
    child.GetPos(cx, cy);
    // Without the draggable flag the call changes nothing; the same call after SetFlags moves the
    // view.
    win.SetPos(2000, 1500);                             // not draggable
    win.GetPos(x, y);
    EXPECT_EQ(x, at);
    win.SetFlags(zVIEW_DRAGGABLE);
    win.SetPos(2000, 1500);
    win.GetPos(x, y);
    EXPECT_EQ(x, 2000);
    EXPECT_EQ(y, 1500);
    int nx, ny;
    child.GetPos(nx, ny);
    // The child moves by the same distance as its parent: 2000 - 1024 = 976 units across and 1500
    // - 1024 = 476 down.
    EXPECT_EQ(nx, cx + 2000 - x0);
    EXPECT_EQ(ny, cy + 1500 - y0);

    const int right = VX(*screen, 560);
    // Starts at unit 7168 and reaches to 12191, well past the screen's right edge. Clipped, the
    // right side is cut to 8191; with zVIEW_UNCLIPPED it stays beyond that.
    zCView wide(right, 0, 8191 + 4000, 2000, zVIEW_BUFFERED);
    screen->InsertChild(&wide);
    int x1, y1, x2, y2;
    wide.GetScreenRect(x1, y1, x2, y2);
    EXPECT_EQ(x1, right);
    EXPECT_EQ(x2, 8191);                                // the screen's own rectangle
    wide.SetFlags(zVIEW_UNCLIPPED);
    wide.GetScreenRect(x1, y1, x2, y2);
    EXPECT_GT(x2, 8191);
    screen->RemoveChild(&wide);
    win.RemoveChild(&child);
    screen->RemoveChild(&win);
}

TEST_F(zViewTree, ViewWindowIsDraggableDrawnThroughSlotTwoAndLeavesLinesUncentred)
{
    Up();
    zCViewWindow w(0, 0, 4095, 4095, zVIEW_BUFFERED);
    // One comparison for three flags: draggable must be set, and the other two must be clear.
    EXPECT_EQ(w.GetFlags() & (zVIEW_DRAGGABLE | zVIEW_CENTER_LINES | zVIEW_UNCLIPPED), zVIEW_DRAGGABLE);
    EXPECT_EQ(w.GetFontColor(), 0xFFFF);
}

TEST_F(zViewTree, CameraReachesTheViewsThroughTheInstalledCalls)
{
    Up();
    // These are function pointers, so a null one must end the test before the call below.
    ASSERT_NE(zCRenderCamera::viewCalls.GetScreen, nullptr);
    EXPECT_EQ(zCRenderCamera::viewCalls.GetScreen(), zCView::s_screen);
    zCView v(0, 0, 4095, 4095, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&v);
    int x, y, w, h, pitch, bpp;
    void* pixels;
    // The call fills all its reference arguments. The pitch is in bytes and belongs to the view's
    // own buffer: 320 pixels of 2 bytes are 640, which only happens to equal the screen's width.
    // The pixel pointer is the view's buffer itself, not a copy.
    zCRenderCamera::viewCalls.GetViewport(&v, x, y, w, h, pitch, pixels, bpp);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(pitch, 640);
    EXPECT_EQ(pixels, v.GetPixels());
    EXPECT_EQ(bpp, 16);
    zCView::s_screen->RemoveChild(&v);
}

} // namespace
