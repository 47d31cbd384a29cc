// ============================================================================
//  zCamera_test.cpp - projection, frustum, shake and the debug lines
// ============================================================================
#include "zCameraTestKit.h"

#include "zFrameClock.h"
#include "zRandom.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Checks a render camera and the global line queue against numbers worked out by hand. The fixture
// makes one camera current at the origin, looking along +z into a 640 x 480 view, and the tests
// then call it directly or through the static draw functions, which use whichever camera is
// current. Results are read back from the camera's own fields, from the moves recorded on the vob,
// from the renderer's depth lines, from zlineCache or from the event log. The current camera, the
// frame clock and the line queue are shared state, so a test that sets the clock also resets it at
// its end.
constexpr float kRadToDeg = 57.29578f;

class zCRenderCameraTest : public zCRenderTestKit {
protected:
    zCRenderCamera cam;
    zTTestVob      vob;
    // The base SetUp has to come first: it installs the vob and view call tables and clears
    // activeCam, which would undo MakeCurrent if it ran later.
    void SetUp() override
    {
        zCRenderTestKit::SetUp();
        SetUpCamera(cam, vob, zVEC3(0.0f, 0.0f, 0.0f));
    }
};

TEST_F(zCRenderCameraTest, ViewOf640x480GivesTheProjectionAndPlaneAngles)
{
    // The scale is half the longer side, 640 / 2 = 320, and serves both axes.
    EXPECT_EQ(cam.projScale, 320.0f);
    EXPECT_FLOAT_EQ(cam.invProjScale, 1.0f / 320.0f);
    EXPECT_NEAR(std::atan2(cam.frustumSinX, cam.frustumCosX) * kRadToDeg, 45.0f, 1e-3f);
    // The shorter axis uses the same scale over half its own side: atan(320 / 240) is 53.13
    // degrees, while x gives atan(320 / 320) = 45.
    EXPECT_NEAR(std::atan2(cam.frustumSinY, cam.frustumCosY) * kRadToDeg, 53.13f, 1e-2f);
    EXPECT_EQ(cam.vpCenterX, 320.0f);
    // The bottom edge is the last pixel row, 480 - 1, whereas the centre is half the full width.
    EXPECT_EQ(cam.vpBottom, 479.0f);
    EXPECT_EQ(cam.farClipZ, 100.0f);
    EXPECT_EQ(cam.vobFarClipZ, 2000);
    EXPECT_EQ(cam.fovFactor, 2.0f);
}

TEST_F(zCRenderCameraTest, TallViewTakesTheVerticalScaleAndTiesTakeEither)
{
    // The size is changed behind the camera's back, so UpdateViewport must run to derive the scale
    // again. Here half the height, 200, beats half the width, 100.
    screen.width = 200;
    screen.height = 400;
    cam.UpdateViewport();
    EXPECT_EQ(cam.projScale, 200.0f);
    screen.width = screen.height = 300;
    cam.UpdateViewport();
    EXPECT_EQ(cam.projScale, 150.0f);
}

TEST_F(zCRenderCameraTest, ProjectionAndBackProjectionInvertEachOther)
{
    float x, y;
    cam.ProjectToScreen(zVEC3(0.0f, 0.0f, 7.0f), x, y);
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 240.0f);
    // One unit right and up at depth 1 lands at 320 + 320 and 240 - 320. Screen y runs downward,
    // and the result is not clamped to the view.
    cam.ProjectToScreen(zVEC3(1.0f, 1.0f, 1.0f), x, y);
    EXPECT_EQ(x, 640.0f);
    EXPECT_EQ(y, -80.0f);

    const zVEC3 p(-3.5f, 2.25f, 12.0f);
    cam.ProjectToScreen(p, x, y);
    // BackProject needs the depth as input: the caller puts it in z beforehand and x and y are
    // filled in from it. For this point the screen position is about (226.67, 180).
    zVEC3 back(0.0f, 0.0f, p.z);
    cam.BackProject(x, y, back);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);

    // The viewport is half open: 0 belongs to it, the width and height themselves do not.
    EXPECT_TRUE(cam.IsInViewport(0.0f, 0.0f));
    EXPECT_TRUE(cam.IsInViewport(639.9f, 479.9f));
    EXPECT_FALSE(cam.IsInViewport(640.0f, 10.0f));
    EXPECT_FALSE(cam.IsInViewport(10.0f, -0.1f));
}

TEST_F(zCRenderCameraTest, MakeCurrentPublishesTheEyeAndTakesTheLocalTransformOutsideAWorld)
{
    // The two transforms get different positions so that the published eye tells which of them was
    // read.
    vob.trafoOSToWS.SetTranslation(zVEC3(10.0f, 20.0f, 30.0f));
    vob.trafo.SetTranslation(zVEC3(1.0f, 2.0f, 3.0f));
    cam.MakeCurrent();
    EXPECT_EQ(zCRenderCamera::activeCam, &cam);
    EXPECT_EQ(zCRenderCamera::activeCamPos, zVEC3(10.0f, 20.0f, 30.0f));
    // A point one unit ahead of the eye must come out at camera depth 1, which shows that
    // camMatrix subtracts the world position.
    const zVEC3 local = cam.camMatrix * zVEC3(10.0f, 20.0f, 31.0f);
    EXPECT_NEAR(local.z, 1.0f, 1e-5f);

    vob.inWorld = false;
    cam.MakeCurrent();
    EXPECT_EQ(zCRenderCamera::activeCamPos, zVEC3(1.0f, 2.0f, 3.0f));
}

TEST_F(zCRenderCameraTest, FrustumPlanesPointInwardWithTheirSignBits)
{
    // Looking along +z from the origin: a point ahead is inside every plane,
    // the far plane sits at farClipZ and the eye plane at the eye.
    const zVEC3 ahead(0.0f, 0.0f, 50.0f);
    // Positive distance means inside for all six planes. The sign bits are stored beside each
    // plane, so they must agree with what the plane itself computes, or box tests would pick the
    // wrong corners.
    for (int i = 0; i < 6; i++) {
        EXPECT_GT(cam.frustumPlanes[i].GetDistanceToPlane(ahead), 0.0f) << "plane " << i;
        EXPECT_EQ(cam.signBits[i], cam.frustumPlanes[i].GetSignBits());
    }
    EXPECT_NEAR(cam.frustumPlanes[4].GetDistanceToPlane(zVEC3(0.0f, 0.0f, 100.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(cam.frustumPlanes[5].GetDistanceToPlane(zVEC3(0.0f, 0.0f, 0.0f)), 0.0f, 1e-4f);
    // A point exactly on a side plane counts as inside.
    EXPECT_GT(cam.frustumPlanes[0].GetDistanceToPlane(zVEC3(-10.0f, 0.0f, 10.0f)), 0.0f);
}

TEST_F(zCRenderCameraTest, BoxClassificationAgainstTheFrustum)
{
    // Bit i of the flags asks for plane i, so 63 asks for all six. The result is 0 for inside, 1
    // for outside and 2 for crossing; afterwards the flags keep the planes still crossed, such as
    // 16 = 1 << 4 for the far plane. A flagsAfter of -1 means the flags are not checked.
    struct { zAABB3D box; int flags; int result; int flagsAfter; } cases[] = {
        { {zVEC3(-1, -1, -9), zVEC3(1, 1, -5)},     63, 1, -1 },   // behind the eye: plane 5
        { {zVEC3(-1, -1, -1), zVEC3(1, 1, 1)},      63, 2, -1 },   // around the eye
        { {zVEC3(-1, -1, 20), zVEC3(1, 1, 22)},     63, 0, 0 },    // well inside
        { {zVEC3(-1, -1, -9), zVEC3(1, 1, -5)},     0,  0, 0 },    // no planes asked: inside at once
        { {zVEC3(-1, -1, 20), zVEC3(1, 1, 200)},    63, 2, 16 },   // crosses only the far plane
    };
    for (const auto& c : cases) {
        // The flags are read and overwritten by the call, so each case works on a copy.
        int flags = c.flags;
        EXPECT_EQ(cam.ClassifyBBox3D(c.box, flags), c.result);
        if (c.flagsAfter >= 0) {
            EXPECT_EQ(flags, c.flagsAfter);
        }
    }
}

TEST_F(zCRenderCameraTest, NestedBoxesTestOnlyThePlanesTheirParentCrossed)
{
    // The parent crosses only the far plane; a child beyond the far plane but
    // off to the side is judged by the far plane alone.
    int flags = 63;
    ASSERT_EQ(cam.ClassifyBBox3D(zAABB3D{zVEC3(-1, -1, 20), zVEC3(1, 1, 200)}, flags), 2);
    ASSERT_EQ(flags, 16);
    // Each child starts from its own copy of the parent's mask, because the call changes what it
    // is given.
    int childFlags = flags;
    EXPECT_EQ(cam.ClassifyBBox3D(zAABB3D{zVEC3(500, -1, 150), zVEC3(501, 1, 160)}, childFlags), 1);
    childFlags = flags;
    // At x = 500 and depth 20 to 30 this box is far outside the side planes, yet it is reported
    // inside because only bit 4 was asked. A mask is therefore meaningful only for boxes that lie
    // within the one that produced it.
    EXPECT_EQ(cam.ClassifyBBox3D(zAABB3D{zVEC3(500, -1, 20), zVEC3(501, 1, 30)}, childFlags), 0);
    EXPECT_EQ(childFlags, 0);
}

// ---- Earthquake ------------------------------------------------------------

TEST_F(zCRenderCameraTest, QuakeIsFullAtThePointAndNothingAtTheRadius)
{
    const zVEC3 amp(1.0f, 2.0f, 3.0f);
    // The second argument is the squared radius, so 100 reaches 10 units. The third is the
    // duration in milliseconds, and the rate is its inverse, 1 / 1000.
    cam.AddEarthquake(zVEC3(0.0f, 0.0f, 0.0f), 100.0f, 1000.0f, amp);
    EXPECT_EQ(cam.shakeFactor, 1.0f);
    EXPECT_EQ(cam.shakeAmplitude, amp);
    EXPECT_EQ(cam.shakeRate, 0.001f);

    // A fresh camera is used because cam already carries a quake that would mix with the new one.
    zCRenderCamera other;
    other.SetVob(vob.AsVob());
    other.AddEarthquake(zVEC3(10.0f, 0.0f, 0.0f), 100.0f, 1000.0f, amp);    // d2 = r2
    EXPECT_EQ(other.shakeFactor, 0.0f);
    // The strength falls with the squared distance: 1 - 25 / 100 = 0.75.
    other.AddEarthquake(zVEC3(5.0f, 0.0f, 0.0f), 100.0f, 1000.0f, amp);     // f = 0.75
    EXPECT_EQ(other.shakeAmplitude, amp * 0.75f);
}

TEST_F(zCRenderCameraTest, SecondQuakeRaisesTheFactorHalfwayAndNeverWeakens)
{
    cam.AddEarthquake(zVEC3(0, 0, 0), 100.0f, 100.0f, zVEC3(4.0f, 1.0f, 1.0f));
    cam.shakeFactor = 0.5f;
    cam.AddEarthquake(zVEC3(0, 0, 0), 100.0f, 1000.0f, zVEC3(1.0f, 3.0f, 1.0f));
    // Halfway from 0.5 to the new quake's 1.0 is 0.75. The amplitudes combine as the larger value
    // per axis, and the rate stays at 1 / 100 instead of dropping to 1 / 1000.
    EXPECT_EQ(cam.shakeFactor, 0.75f);
    EXPECT_EQ(cam.shakeAmplitude, zVEC3(4.0f, 3.0f, 1.0f));
    EXPECT_EQ(cam.shakeRate, 0.01f);
}

TEST_F(zCRenderCameraTest, ShakeOffsetsFollowTheRandomSequenceAndAreRestored)
{
    // 100 ms at a rate of 0.001 takes 0.1 off the factor per frame, hence the 0.9 and 0.8 below.
    zframeClock.SetFrameTime(100.0f);
    cam.AddEarthquake(zVEC3(0, 0, 0), 100.0f, 1000.0f, zVEC3(1.0f, 2.0f, 3.0f));

    // The table: three draws per frame in the order y, x, z; the vertical
    // one alternates between up (toggle 1) and down (toggle 0).
    zSRand(7);
    struct { int y, x, z; } draws[2];
    // The draws are separate statements because their order matters; seeding again with 7
    // afterwards lets UpdateShake meet the same numbers.
    for (auto& d : draws) { d.y = zRand(); d.x = zRand(); d.z = zRand(); }
    zSRand(7);

    const float factors[2] = {0.9f, 0.8f};
    for (int frame = 0; frame < 2; frame++) {
        cam.UpdateShake();
        // The vertical draw maps to 0..1 on the first frame and to -1..0 on the second. The other
        // two axes map a draw of 0 to -1 and of 32767 to 1.
        const float dy = float(draws[frame].y) / 32767.0f - (frame == 0 ? 0.0f : 1.0f);
        const float dx = float(draws[frame].x) * 2.0f / 32767.0f - 1.0f;
        const float dz = float(draws[frame].z) * 2.0f / 32767.0f - 1.0f;
        // The count grows by one per frame, so restoring must set the position outright and not
        // issue a move of its own.
        ASSERT_EQ(vob.translations.size(), size_t(frame + 1));
        const zVEC3 got = vob.translations.back();
        EXPECT_NEAR(got.x, 1.0f * dx * factors[frame], 1e-5f);
        EXPECT_NEAR(got.y, 2.0f * dy * factors[frame], 1e-5f);
        EXPECT_NEAR(got.z, 3.0f * dz * factors[frame], 1e-5f);
        cam.RestoreShakePosition();
        EXPECT_EQ(vob.trafoOSToWS.GetTranslation(), zVEC3(0.0f, 0.0f, 0.0f));
    }
    zframeClock.Reset();
}

TEST_F(zCRenderCameraTest, RestoreOnlyWhileTheFactorIsAboveZero)
{
    // 2000 ms at a rate of 0.001 would take 2 off a factor of 1; it has to stop at 0.
    zframeClock.SetFrameTime(2000.0f);
    cam.AddEarthquake(zVEC3(0, 0, 0), 100.0f, 1000.0f, zVEC3(1.0f, 1.0f, 1.0f));
    cam.UpdateShake();                              // the factor falls to 0: a zero offset
    EXPECT_EQ(cam.shakeFactor, 0.0f);
    EXPECT_EQ(vob.translations.back(), zVEC3(0.0f, 0.0f, 0.0f));
    // The vob moves after the shake has ended. A restore that still ran would throw it back to the
    // origin.
    vob.SetPosition(zVEC3(5.0f, 5.0f, 5.0f));
    cam.RestoreShakePosition();
    EXPECT_EQ(vob.trafoOSToWS.GetTranslation(), zVEC3(5.0f, 5.0f, 5.0f));
    cam.UpdateShake();
    EXPECT_EQ(vob.translations.size(), 1u);
    zframeClock.Reset();
}

// ---- Debug lines -------------------------------------------------------------

TEST_F(zCRenderCameraTest, LineAcrossTheEyePlaneEndsAtDepthTen)
{
    // Camera-space segment from z = -10 to z = 10 at x = 2: crosses z = 0 at its middle.
    zCRenderCamera::DrawCamSpaceLine(zVEC3(2.0f, 0.0f, -10.0f), zVEC3(2.0f, 0.0f, 10.0f), 7);
    ASSERT_EQ(renderer.depthLines.size(), 1u);
    const auto& l = renderer.depthLines[0];
    // The crossing point has depth 0, which cannot be divided by, so it is projected with depth 10
    // and inverse depth 0.1.
    EXPECT_EQ(l.invZ1, 0.1f);
    EXPECT_EQ(l.x1, 320 + 64);                       // 320 x 2 / 10
    EXPECT_EQ(l.invZ2, 0.1f);
    EXPECT_EQ(l.color, 7);

    zCRenderCamera::DrawCamSpaceLine(zVEC3(0, 0, -1), zVEC3(1, 1, 0), 7);     // nothing in front
    EXPECT_EQ(renderer.depthLines.size(), 1u);
}

TEST_F(zCRenderCameraTest, WorldLinesAreQueuedWithTruncatedProjection)
{
    zCRenderCamera::DrawLine3D(zVEC3(1.0f, 1.0f, 3.0f), zVEC3(-1.0f, -1.0f, 3.0f), 5);
    // World lines wait in zlineCache, while camera-space lines go straight to the renderer.
    ASSERT_EQ(zlineCache.GetNumLines(), 1);
    const auto& l = zlineCache.GetLine(0);
    EXPECT_EQ(l.x1, 320 + 106);                      // trunc(106.67)
    EXPECT_EQ(l.y1, 240 - 106);
    // The offset is truncated before the centre is added: 320 - 106 = 214, where truncating 213.33
    // would give 213.
    EXPECT_EQ(l.x2, 320 - 106);
    EXPECT_EQ(l.y2, 240 + 106);
}

TEST_F(zCRenderCameraTest, FarOffEndsStayInTheIntRange)
{
    // Converting a float outside the int range, or a NaN, to int is undefined in C++, so the
    // projection has to limit the value first. Screen y is flipped, which is why -1e30 also ends
    // at INT_MAX.
    zCRenderCamera::DrawLine3D(zVEC3(1e30f, -1e30f, 1.0f), zVEC3(std::nanf(""), 0.0f, 1.0f), 5);
    ASSERT_EQ(zlineCache.GetNumLines(), 1);
    const auto& l = zlineCache.GetLine(0);
    EXPECT_EQ(l.x1, INT_MAX);
    EXPECT_EQ(l.y1, INT_MAX);
    EXPECT_EQ(l.x2, 320);                            // a non-number projects to the centre
}

TEST_F(zCRenderCameraTest, NothingIsDrawnWithoutACurrentCamera)
{
    zCRenderCamera::activeCam = nullptr;
    zCRenderCamera::DrawLine3D(zVEC3(0, 0, 5), zVEC3(1, 1, 5), 1);
    zCRenderCamera::DrawSphere3D(zSPHERE3D{zVEC3(0, 0, 5), 1.0f}, 1);
    zCRenderCamera::DrawBBox3D(zAABB3D{zVEC3(-1, -1, 4), zVEC3(1, 1, 6)}, 1);
    EXPECT_EQ(zlineCache.GetNumLines(), 0);
    EXPECT_TRUE(renderer.depthLines.empty());
    // With no camera the area is the largest float, so a caller comparing sizes sees the box as
    // huge and not as empty.
    EXPECT_EQ(zCRenderCamera::GetScreenArea(zAABB3D{zVEC3(-1, -1, 4), zVEC3(1, 1, 6)}), FLT_MAX);
}

TEST_F(zCRenderCameraTest, BoxesDrawTwelveEdgesAndSpheresAtLeastTwelveSegments)
{
    zCRenderCamera::DrawBBox3D(zAABB3D{zVEC3(-1, -1, 4), zVEC3(1, 1, 6)}, 3);
    // Each edge is one depth line; the box lies wholly in front of the eye, so no edge is dropped.
    EXPECT_EQ(renderer.depthLines.size(), 12u);

    zCRenderCamera::DrawSphere3D(zSPHERE3D{zVEC3(0, 0, 100), 1.0f}, 3);   // tiny on screen
    // The radius is only 320 / 100 = 3.2 pixels, so the minimum of 12 segments applies.
    EXPECT_EQ(zlineCache.GetNumLines(), 12);
    const auto& first = zlineCache.GetLine(0);
    const auto& last = zlineCache.GetLine(11);
    EXPECT_EQ(first.x1, 323);                        // starts at (cx + rx, cy)
    EXPECT_EQ(last.x2, 323);                         // and closes there
    EXPECT_EQ(last.y2, 240);

    zlineCache.Clear();
    zCRenderCamera::DrawSphere3D(zSPHERE3D{zVEC3(0, 0, 10), 5.0f}, 3);    // rx = 160: 80 segments
    EXPECT_EQ(zlineCache.GetNumLines(), 80);
}

TEST_F(zCRenderCameraTest, ScreenAreaOfABoxAndOfOneBehindTheEye)
{
    // A 2 x 2 face at depth 4..6: the near face spans 160 pixels each way.
    EXPECT_NEAR(zCRenderCamera::GetScreenArea(zAABB3D{zVEC3(-1, -1, 4), zVEC3(1, 1, 6)}), 160.0f * 160.0f, 0.5f);
    // This box reaches from depth -4 to 6, so part of it cannot be projected and the largest float
    // is returned.
    EXPECT_EQ(zCRenderCamera::GetScreenArea(zAABB3D{zVEC3(-1, -1, -4), zVEC3(1, 1, 6)}), 3.4028235e38f);
}

TEST_F(zCRenderCameraTest, FullLineQueueDropsOnlyTheNewLine)
{
    // Fills the queue to its capacity of 4096; the extra line is dropped and the last slot keeps
    // its earlier entry.
    for (int i = 0; i < 4096; i++)
        zlineCache.AddLine(i, 0, i, 1, 0);
    zlineCache.AddLine(-1, -1, -1, -1, 9);
    ASSERT_EQ(zlineCache.GetNumLines(), 4096);
    EXPECT_EQ(zlineCache.GetLine(4095).x1, 4095);
}

TEST_F(zCRenderCameraTest, FlushDrawsInsideTheFrameBufferBracketAndEmpties)
{
    // An empty queue returns 0 without opening the frame-buffer bracket.
    EXPECT_EQ(zlineCache.Flush(screen.AsView()), 0);
    EXPECT_TRUE(events.empty());

    zlineCache.AddLine(1, 2, 3, 4, 0x1F);
    zlineCache.AddLine(5, 6, 7, 8, 0x2F);
    EXPECT_EQ(zlineCache.Flush(screen.AsView()), 1);
    // Both lines share a single begin and end pair, and the ordered log shows that they are drawn
    // between the two.
    EXPECT_EQ(events, (zTEventLog{"Vid_BeginLfbAccess", "Line", "Line", "Vid_EndLfbAccess"}));
    ASSERT_EQ(screen.lines.size(), 2u);
    EXPECT_EQ(screen.lines[1].x1, 50);              // pixels to virtual
    EXPECT_EQ(screen.lines[1].y2, 80);
    EXPECT_EQ(screen.lines[1].color, 0x2F);
    EXPECT_EQ(zlineCache.GetNumLines(), 0);
}

} // namespace
