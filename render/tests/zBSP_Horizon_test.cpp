// ============================================================================
//  zBSP_Horizon_test.cpp - outdoor horizon occlusion
// ============================================================================
#include "zBspRenderTestKit.h"

namespace {

// Exercises a screen-space horizon held as columns four pixels wide, each with a screen row and a
// squared XZ distance, plus one overall minimum row. Rows grow downwards, so a smaller height
// means a higher horizon. A test aims the camera with Look, rebuilds the shared horizon through
// ResetHorizon or HorizonFromSpans, may feed it occluders through HorizonAddPoly, and then reads
// the columns or asks HorizonTestBox whether a box is still visible. Occluders are given directly
// as screen points, so expected rows do not depend on projection.
class zCBspHorizonTest : public zCBspTestKit {
protected:
    zTBspHorizon& H() { return zCBspTree::s_horizon; }

    // A polygon whose clipped corners sit at the given screen points (occluder).
    zCPolygon* ScreenPoly(std::initializer_list<zVEC2> points, const zVEC3& world = zVEC3(0, 0, 100))
    {
        // All corners share one world position, so the distance stored for the occluder is the
        // same whichever corner is leftmost.
        zCPolygon* poly = kit.Make({}, false);
        for (const zVEC2& p : points) {
            zCMeshVertex* v = kit.Vert(world);
            v->vertScrX = p.x;
            v->vertScrY = p.y;
            poly->AddVertex(v);
        }
        poly->flags = 4;
        // Comes after the corners are added, so the clip list covers all of them.
        poly->ResetClipVertList();
        return poly;
    }

    zCPolyKit kit;
};

TEST_F(zCBspHorizonTest, FreshHorizonHidesOnlyBoxesBelowTheScreen)
{
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    EXPECT_EQ(H().numColumns, 160);
    EXPECT_EQ(H().minimum, 480.0f);
    // With nothing added, all columns and the minimum sit at row 480, so a box is hidden only when
    // it lies wholly below that row, even beside the screen.
    struct { zVEC3 mins, maxs; int visible; const char* what; } cases[] = {
        {{-10, -10, 100}, {10, 10, 120}, 1, "ahead"},
        {{-10, -5000, 100}, {10, -4000, 120}, 0, "below the screen"},
        {{4000, -10, 100}, {5000, 10, 120}, 1, "right of the screen, above the bottom row"},
        {{-5000, -5000, 100}, {-4000, -4000, 120}, 0, "left of and below the screen"},
        {{-10, 1000, 100}, {10, 2000, 120}, 1, "above the screen"},
        {{-10, -10, -10}, {10, 10, 120}, 1, "through the eye plane"},
    };
    for (const auto& c : cases) {
        zAABB3D box{c.mins, c.maxs};
        EXPECT_EQ(zCBspTree::HorizonTestBox(box, 63), c.visible) << c.what;
    }
}

TEST_F(zCBspHorizonTest, SpansGiveTheirBottomToTheColumnsUnderThemAndZeroElsewhere)
{
    Look(zVEC3(0, 0, 0));
    H().spanList.Append(zAABB2D{zVEC2(100, 50), zVEC2(300, 200)});
    zCBspTree::HorizonFromSpans();
    ASSERT_EQ(H().numColumns, 160);
    for (int c = 0; c < 160; c++) {
        // x 100..300 at four pixels a column gives 100/4 = 25 up to, but not including, 300/4 =
        // 75.
        const float expected = (c >= 25 && c <= 74) ? 200.0f : 0.0f;
        EXPECT_EQ(H().height[c], expected) << "column " << c;
        EXPECT_EQ(H().dist[c], 0.0f);
    }
    EXPECT_EQ(H().minimum, 0.0f);
}

TEST_F(zCBspHorizonTest, OverlappingSpansTakeThePreviousEventsBottom)
{
    Look(zVEC3(0, 0, 0));
    H().spanList.Append(zAABB2D{zVEC2(0, 0), zVEC2(200, 100)});
    H().spanList.Append(zAABB2D{zVEC2(100, 0), zVEC2(400, 300)});
    zCBspTree::HorizonFromSpans();
    // Each stretch between two events takes the bottom of the event before it.
    EXPECT_EQ(H().height[10], 100.0f);                          //   0..100
    EXPECT_EQ(H().height[30], 300.0f);                          // 100..200
    // Column 60 is x = 240. The event before it is the first span's end at x = 200, which carries
    // that span's bottom, 100.
    EXPECT_EQ(H().height[60], 100.0f);                          // 200..400
    EXPECT_EQ(H().height[120], 0.0f);                           // the closing fill
}

TEST_F(zCBspHorizonTest, APolygonInOneColumnWritesThatColumnOnly)
{
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    // x 100..102 falls entirely in column 25. The column takes the topmost row, 50, and the
    // distance is 30*30 + 40*40 = 2500.
    zCBspTree::HorizonAddPoly(ScreenPoly({{100, 50}, {102, 60}, {101, 70}}, zVEC3(30, 0, 40)));
    for (int c = 0; c < H().numColumns; c++)
        EXPECT_EQ(H().height[c], c == 25 ? 50.0f : 480.0f) << "column " << c;
    EXPECT_EQ(H().dist[25], 2500.0f);                           // XZ distance of the leftmost corner, squared
    EXPECT_EQ(H().minimum, 50.0f);
}

TEST_F(zCBspHorizonTest, TheUpperOutlineRaisesColumnsAlongItsSlope)
{
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    // Leftmost corner 0; decreasing index runs 0 -> 3 -> 2 -> 1 over the top.
    zCBspTree::HorizonAddPoly(ScreenPoly({{100, 300}, {200, 300}, {200, 100}, {100, 100}}));
    EXPECT_EQ(H().height[24], 480.0f);
    EXPECT_EQ(H().height[25], 100.0f);
    EXPECT_EQ(H().height[49], 100.0f);
    EXPECT_EQ(H().height[51], 480.0f);
    // From corner 0 at (300, 200) the walk goes up the vertical edge to (300, 0), then right along
    // row 0, so column 75 gets 0.
    zCBspTree::HorizonAddPoly(ScreenPoly({{300, 200}, {400, 0}, {300, 0}}));
    EXPECT_EQ(H().height[75], 0.0f);
    EXPECT_EQ(H().minimum, 0.0f);
}

TEST_F(zCBspHorizonTest, VerticalAndLeftwardEdgesOnlyLowerTheMinimum)
{
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    // With every corner at x = 100 no edge runs rightwards, so no column is written, yet the
    // minimum still drops to the top corner's row.
    zCBspTree::HorizonAddPoly(ScreenPoly({{100, 90}, {100, 60}, {100, 30}}));
    for (int c = 0; c < H().numColumns; c++)
        EXPECT_EQ(H().height[c], 480.0f);
    EXPECT_EQ(H().minimum, 30.0f);

    zCPolygon* notOccluder = ScreenPoly({{0, 0}, {600, 0}, {300, 10}});
    // Without the occluder flag the polygon is ignored, though its outline spans column 10 (x =
    // 40).
    notOccluder->flags = 0;
    zCBspTree::HorizonAddPoly(notOccluder);
    EXPECT_EQ(H().height[10], 480.0f);
}

TEST_F(zCBspHorizonTest, BoxesBelowTheHorizonAreHiddenUnlessNearerThanItsOccluders)
{
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    zCBspTree::HorizonAddPoly(ScreenPoly({{0, 400}, {640, 400}, {640, 100}, {0, 100}}, zVEC3(0, 0, 1000)));
    ASSERT_EQ(H().height[80], 100.0f);
    ASSERT_EQ(H().dist[80], 1000000.0f);
    zAABB3D low{zVEC3(-10, -100, 2000), zVEC3(10, -90, 2010)};    // projects below row 100
    EXPECT_EQ(zCBspTree::HorizonTestBox(low, 63), 0);
    zAABB3D high{zVEC3(-10, -100, 2000), zVEC3(10, 2000, 2010)};  // reaches above it
    EXPECT_EQ(zCBspTree::HorizonTestBox(high, 63), 1);
    // Its squared distance is about 200*200 = 40000, under the occluder's 1000000, so being below
    // row 100 does not hide it.
    zAABB3D nearLow{zVEC3(-10, -100, 200), zVEC3(10, -90, 210)};  // in front of the occluder
    EXPECT_EQ(zCBspTree::HorizonTestBox(nearLow, 63), 1);
    EXPECT_EQ(zCBspTree::HorizonTestBox(low, 0), 0);             // top corners only
    // Beside the screen and below the horizon's highest point: no column to reach above.
    zAABB3D right{zVEC3(4000, -100, 2000), zVEC3(5000, -90, 2010)};
    zAABB3D left{zVEC3(-5000, -100, 2000), zVEC3(-4000, -90, 2010)};
    // Off-screen boxes are judged by the minimum alone, now 100 instead of the fresh 480.
    EXPECT_EQ(zCBspTree::HorizonTestBox(right, 63), 0);
    EXPECT_EQ(zCBspTree::HorizonTestBox(left, 63), 0);
}

TEST_F(zCBspHorizonTest, WideViewportsAndCornersAtTheRightEdgeStayInsideTheColumns)
{
    screen.width = 5000;
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    ASSERT_EQ(H().numColumns, 1250);
    zCBspTree::HorizonAddPoly(ScreenPoly({{4990, 100}, {5000, 90}, {4995, 300}}));
    EXPECT_EQ(H().height[1248], 300.0f);
    // The edge from (4995, 300) to (5000, 90) rises 42 rows a pixel, so one column further on the
    // row is 300 - 4*42 = 132. The corner at x = 5000 maps to index 1250, one past the last
    // column.
    EXPECT_EQ(H().height[1249], 132.0f);
    // Corners far outside the screen (the sector pass hands over unclamped
    // outlines): only the columns on screen are walked.
    zCBspTree::HorizonAddPoly(ScreenPoly({{-3.0e9f, 470}, {3.0e9f, 470}, {0, 479}}));
    EXPECT_LT(H().height[0], 480.0f);
    // The range ends beyond the last column; the fill must stop at 1249 and still write it.
    zCBspTree::HorizonFillColumns(4000, 9000, 5.0f);
    EXPECT_EQ(H().height[1249], 5.0f);
    zAABB3D box{zVEC3(-10, -10, 100), zVEC3(10, 10, 120)};
    EXPECT_EQ(zCBspTree::HorizonTestBox(box, 63), 1);

    screen.width = 2;                                           // no whole column at all
    Look(zVEC3(0, 0, 0));
    zCBspTree::ResetHorizon();
    EXPECT_EQ(H().numColumns, 0);
    zCBspTree::HorizonAddPoly(ScreenPoly({{0, 100}, {2, 90}, {1, 300}}));
    zCBspTree::HorizonFillColumns(0, 1, 5.0f);
    // The minimum is updated even when there is no column to write.
    EXPECT_EQ(H().minimum, 5.0f);
    EXPECT_EQ(zCBspTree::HorizonTestBox(box, 63), 1);           // no column: the horizon hides nothing
}

} // namespace
