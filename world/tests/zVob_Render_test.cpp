// ============================================================================
//  zVob_Render_test.cpp - the vob's screen rectangle, approximate length and
//  ground-shadow size
// ============================================================================
#include "zVob.h"

#include "zCamera.h"

#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Checks three static or camera-based size estimates of a vob against hand-computed numbers. The
// approximate length sorts the absolute components and needs no square root; the screen rectangle
// builds on it, so an error in the weights would show in both tests. The shadow test covers the
// limits of height and size.
TEST(zVobRender, TheApproximateLengthWeighsTheSortedComponents)
{
    EXPECT_FLOAT_EQ(zCVob::GetApproxLength(zVEC3(16.0f, 0.0f, 0.0f)), 15.0f);
    // a 16, b + c 8: 16 - 1 + 2 + 1, whatever the order and signs.
    EXPECT_FLOAT_EQ(zCVob::GetApproxLength(zVEC3(-4.0f, 16.0f, 4.0f)), 18.0f);
    EXPECT_FLOAT_EQ(zCVob::GetApproxLength(zVEC3(4.0f, -4.0f, -16.0f)), 18.0f);
}

TEST(zVobRender, AGroundShadowShrinksWithHeightAndStopsAt190)
{
    const zAABB3D box = zMakeBox(100.0f, 180.0f, 40.0f);
    float width = 0.0f, depth = 0.0f;
    ASSERT_TRUE(zCVob::GetGroundShadowSize(150.0f, box, width, depth));
    // The factor is 1 - 150 / 190, about 0.21, applied to width and depth alike; the depth of 40
    // would give 8.4 and is raised to 10.
    EXPECT_NEAR(width, 100.0f * (1.0f - 150.0f / 190.0f), 1e-3f);  // 21 percent
    EXPECT_FLOAT_EQ(depth, 10.0f);                                   // 8.4 raised to the least side
    ASSERT_TRUE(zCVob::GetGroundShadowSize(0.0f, box, width, depth));
    // At height 0 the factor would be 1, but it's capped, so 100 gives 90.
    EXPECT_FLOAT_EQ(width, 90.0f);                                   // at most 0.9
    EXPECT_TRUE(zCVob::GetGroundShadowSize(189.5f, box, width, depth));
    EXPECT_FALSE(zCVob::GetGroundShadowSize(190.0f, box, width, depth));
}

TEST(zVobRender, ABoxCloseToTheEyeCoversTheWholeScreen)
{
    zCRenderCamera camera;
    // With an identity matrix world and camera space are the same, so z is the depth.
    camera.camMatrix.SetIdentity();
    camera.projScale = 320.0f;
    camera.vpCenterX = 320.0f;
    camera.vpCenterY = 240.0f;

    zCVob vob;
    vob.bbox3DWS.mins = zVEC3(-1.0f, -1.0f, 0.0f);
    vob.bbox3DWS.maxs = zVEC3(1.0f, 1.0f, 2.0f);                    // centre 1 unit in front
    float x0, y0, x1, y1;
    vob.GetScreenRect(camera, x0, y0, x1, y1);
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(x1, FLT_MAX);
    EXPECT_EQ(y1, FLT_MAX);

    vob.bbox3DWS.mins = zVEC3(-16.0f, -16.0f, 84.0f);
    vob.bbox3DWS.maxs = zVEC3(16.0f, 16.0f, 116.0f);                // centre 100 in front, extents 32
    vob.GetScreenRect(camera, x0, y0, x1, y1);
    // The approximate length is 32 - 2 + 16 + 8 = 54, so the extent is 320 * 0.5 * 54 / 100 = 86.4
    // pixels on each side of the centre.
    const float extent = 320.0f * 0.5f * zCVob::GetApproxLength(zVEC3(32.0f)) / 100.0f;
    EXPECT_FLOAT_EQ(x0, 320.0f - extent);
    EXPECT_FLOAT_EQ(x1, 320.0f + extent);
    EXPECT_FLOAT_EQ(y0, 240.0f - extent);
    EXPECT_FLOAT_EQ(y1, 240.0f + extent);
}

} // namespace
