// ============================================================================
//  zSkyControler_test.cpp - the plain (indoor) sky controller
// ============================================================================
#include "zWorldServices.h"

#include "zCameraTestKit.h"
#include "zTestSupport.h"

#include <cmath>
#include <string>

namespace {

// Keeps the last values passed in and counts the calls. The mode starts at -1 so that the 0 a test
// expects cannot be mistaken for a call that never came.
class zCSkyBaseRenderer : public zCBareRenderer {
public:
    void        SetFogRange(float n, float f, int m) override { nearZ = n, farZ = f, mode = m, ++ranges; }
    void        Vid_Clear(zTRGBA& c) override { cleared = c, ++clears; }

    float       nearZ = 0.0f, farZ = 0.0f;
    int         mode = -1, ranges = 0, clears = 0;
    zTRGBA      cleared{0, 0, 0, 0};
};

class zSkyControlerBase : public zCRenderTestKit {
protected:
    zCSkyBaseRenderer rnd;
    void SetUp() override
    {
        zCRenderTestKit::SetUp();
        // Set after the base SetUp, so that this renderer is the one in place when the test body
        // runs.
        zrenderer = &rnd;
    }
};

TEST_F(zSkyControlerBase, WithoutACameraFarIsMinusOneAndTheTimeStaysNoon)
{
    zCSkyControler sky;
    sky.SetTime(0.4f);
    // The plain controller ignores the time it is given.
    EXPECT_EQ(sky.GetTime(), 0.0f);
    EXPECT_EQ(sky.GetFarZ(), -1.0f);
    EXPECT_EQ(sky.IsOutdoor(), 0);
    sky.SetFarZ(3000.0f);                                       // only the fog without a camera
    EXPECT_EQ(rnd.farZ, 3000.0f);
    EXPECT_EQ(sky.GetFarZ(), -1.0f);
}

TEST_F(zSkyControlerBase, FarDistanceGoesToTheCameraAndTheFog)
{
    zCRenderCamera cam;
    zTTestVob vob;
    SetUpCamera(cam, vob, zVEC3(0, 0, 0));
    zCSkyControler sky;
    struct zTCase { float distance, farClip, fogNear; };
    // The fog gets the distance as passed, with its near end at a quarter of it: -2.5 for -10 and
    // 2000 for 8000. The camera does not go below 0, and GetFarZ reports the camera's value, so it
    // gives 0 for -10.
    for (const zTCase& c : {zTCase{-10.0f, 0.0f, -2.5f}, zTCase{8000.0f, 8000.0f, 2000.0f}}) {
        SCOPED_TRACE(c.distance);
        sky.SetFarZ(c.distance);
        EXPECT_EQ(cam.GetFarClipZ(), c.farClip);
        EXPECT_EQ(sky.GetFarZ(), c.farClip);
        EXPECT_EQ(rnd.nearZ, c.fogNear);
        EXPECT_EQ(rnd.farZ, c.distance);
        EXPECT_EQ(rnd.mode, 0);
    }
    zCLogRecorder log;
    sky.SetFarZ(std::nanf(""));
    EXPECT_EQ(cam.GetFarClipZ(), 8000.0f);
    // Still the two calls from the loop: NaN is logged and reaches neither the fog nor the camera.
    EXPECT_EQ(rnd.ranges, 2);
    EXPECT_TRUE(log.Contains("zCSkyControler::SetFarZ"));
}

TEST_F(zSkyControlerBase, TheScreenClearsToTheBackgroundColour)
{
    zCSkyControler sky;
    EXPECT_EQ(sky.GetBackgroundColor().ToText(), "0 0 0 255");
    sky.SetBackgroundColor(zTRGBA{10, 20, 30, 40});
    sky.RenderSkyPre();
    EXPECT_EQ(rnd.clears, 1);
    EXPECT_EQ(rnd.cleared.ToText(), "10 20 30 40");
    sky.RenderSkyPost();
    // None of these three calls may clear the screen, and a null argument must be accepted here;
    // the count checked at the end covers them as well.
    sky.ApplyCloudShadow(nullptr);
    sky.UpdateWorldLight();
    zrenderer = nullptr;
    sky.RenderSkyPre();                                         // no renderer: nothing
    EXPECT_EQ(rnd.clears, 1);
}

} // namespace
