// ============================================================================
//  zRenderer_test.cpp - the renderer interface's base answers
// ============================================================================
#include "zBareRenderer.h"

#include <gtest/gtest.h>

namespace {

// The bare renderer leaves the optional queries to the base class, so the values checked here are
// what a caller gets when a board offers none of them.
TEST(zRenderer, BaseAnswersOfARendererThatGivesOnlyTheRequiredOperations)
{
    zCBareRenderer rnd;
    EXPECT_EQ(rnd.GetZBufferCompare(), zRND_ZBUFFER_CMP_LESS);
    const zTRGBA fog = rnd.GetFogColor();
    EXPECT_EQ(fog.GetPacked(), 0xFF000000u);
    EXPECT_EQ(rnd.GetLightmapVersion(), 0);
    EXPECT_EQ(rnd.GetPolyAlpha(), 1.0f);
    // The base drops the value: reading back still gives 1.0, not 0.5.
    rnd.SetPolyAlpha(0.5f);
    EXPECT_EQ(rnd.GetPolyAlpha(), 1.0f);
    EXPECT_EQ(rnd.EndVisibilityTest(), 1);
    for (int cap : {0, 1, 2})
        EXPECT_EQ(rnd.HasCapability(cap), 0) << cap;

    float nearZ = -1, farZ = -1;
    int mode = -1;
    rnd.GetFogRange(nearZ, farZ, mode);             // writes nothing
    EXPECT_EQ(nearZ, -1.0f);
    EXPECT_EQ(farZ, -1.0f);
    EXPECT_EQ(mode, -1);

    // These two modes, by contrast, must read back exactly as they were set.
    rnd.SetPolyDrawMode(zRND_DRAW_WIRE);
    rnd.SetZBufferMode(1);
    EXPECT_EQ(rnd.GetPolyDrawMode(), zRND_DRAW_WIRE);
    EXPECT_EQ(rnd.GetZBufferMode(), 1);
}

} // namespace
