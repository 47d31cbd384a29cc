// ============================================================================
//  zAICamera_Frame_test.cpp - the frame step, the frame preparation, the look
//  mode and the shoulder fallback, on levels built in code
// ============================================================================
#include "zCameraTestKit.h"

#include "cMath.h"
#include "zFrameClock.h"
#include "winInput.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Separate bits, so a test can OR them together and with zCAM_EVENT_LOOK into one event word for a
// frame.
constexpr int kLookUp = 0x100000, kLookDown = 0x200000, kLookLeft = 0x400000, kLookRight = 0x800000;

// Fixture for driving whole frames through DoAI. A typical test calls Start, changes one field,
// event, key or the clock, calls Frame again and then reads the camera's fields directly. The
// clock, the key table and the camera class's statics outlive a single object, which is why they
// are put back between tests or between cases.
class zAICameraFrameTest : public zCCameraTest {
protected:
    // 7 is a marker: a processed frame writes 0 here, so a 7 that survives shows that DoAI
    // returned without touching its output.
    int done = 7;

    // The clock counts in milliseconds: 40 makes 25 frames a second, and the frame counts in the
    // tests below are worked out from it.
    zAICameraFrameTest() { zframeClock.SetFrameTime(40.0f); }
    ~zAICameraFrameTest() override
    {
        // Keys and clock are global; a key left down here would still be held in the next test.
        std::memset(WinKeyState, 0, sizeof(WinKeyState));
        zframeClock.Reset();
    }

    // The open field, the shipped modes, the camera in `mode` and one settled frame.
    void Start(const zTEXT& mode = CAMMODNORMAL)
    {
        UseShippedScript();
        OpenField();
        Attach();
        renderCamera.SetFarClipZ(5000.0f);
        cam->LoadCamSys(mode, 1, None());
        // This first frame fills the state carried between frames, such as focusPos and the last
        // good matrix, so later changes come from the test's own action.
        Frame();
    }
    // One frame with the given events reported since the last one.
    void Frame(int events = 0)
    {
        if (events) {
            int code = events;
            cam->SetEventFlags(code);
        }
        cam->DoAI(camVob, done);
    }
    // World units are centimetres here: 100 units make one metre.
    void MoveTarget(const zVEC3& by) { targetVob->SetWorldPosition(targetVob->GetWorldPosition() + by); }
    static bool Near(const zVEC3& a, const zVEC3& b, float tol = 0.01f) { return (a - b).Length() <= tol; }
};

// ---- the frame step -------------------------------------------------------------------------------------------------
TEST_F(zAICameraFrameTest, ZeroFrameTimeTouchesNothing)
{
    Start();
    // Gives moveFlags a distinctive value first, so an unwanted rebuild in the zero-time frame
    // would show.
    Frame(zCAM_EVENT_FORWARD);
    const zMAT4 before = camVob->trafoOSToWS;
    const int flags = cam->moveFlags;
    const float seconds = cam->frameTimeSec;
    const zVEC3 focus = cam->focusPos;
    zframeClock.SetFrameTime(0.0f);
    done = 7;
    // The moved target and the new event give the frame something to react to; without them
    // unchanged values would prove little.
    MoveTarget(zVEC3(80.0f, 0.0f, 0.0f));
    Frame(zCAM_EVENT_LEFT);
    EXPECT_EQ(done, 7);
    EXPECT_EQ(std::memcmp(&before, &camVob->trafoOSToWS, sizeof(before)), 0);
    EXPECT_EQ(cam->moveFlags, flags);
    EXPECT_EQ(cam->frameTimeSec, seconds);
    EXPECT_TRUE(cam->focusPos == focus);
}

TEST_F(zAICameraFrameTest, BrokenMatrixAfterTheModeStepIsReportedAndRepaired)
{
    // The melee mode is chosen because the hook set below runs inside its mode step, after the
    // frame has begun and before the matrix is checked.
    Start(CAMMODMELEE);
    Frame();
    const zMAT4 good = camVob->trafoOSToWS;
    // The stored copy must equal the settled pose bit for bit, since the repair below is expected
    // to bring back exactly this matrix.
    EXPECT_EQ(std::memcmp(&cam->lastGoodCamTrafo, &good, sizeof(good)), 0);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
        // Static storage lets the lambda read the value without capturing it.
        static float s_bad;
        s_bad = bad;
        zCAICamera::aiMeleeHook = [](zCAICamera& c) { c.camVob->trafoOSToWS[2][1] = s_bad; };
        log.Clear();
        Frame();
        EXPECT_TRUE(log.Contains("C: zAICamera.cpp(zCAICamera::DoAI):Matrix-inconsistency!"));
        EXPECT_EQ(std::memcmp(&camVob->trafoOSToWS, &good, sizeof(good)), 0);
        EXPECT_EQ(done, 0);
    }
}

TEST_F(zAICameraFrameTest, BrokenMatrixBeforeTheFrameEndsFiniteAndTheNextFrameRunsOn)
{
    Start();
    const zMAT4 good = cam->lastGoodCamTrafo;
    // Here the damage is present before DoAI starts, so the mode step itself works from a NaN and
    // the repair has to take the pose saved in the previous frame.
    camVob->trafoOSToWS[3][0] = std::numeric_limits<float>::quiet_NaN();
    camVob->trafoOSToWS[0][3] = std::numeric_limits<float>::quiet_NaN();
    Frame(zCAM_EVENT_FORWARD);
    EXPECT_TRUE(log.Contains("Matrix-inconsistency!"));
    EXPECT_EQ(std::memcmp(&camVob->trafoOSToWS, &good, sizeof(good)), 0);
    // Restoring the matrix is not enough if a NaN lingers in a value carried between frames, such
    // as aiPos; five more frames would bring it back to the surface.
    for (int i = 0; i < 5; i++)
        Frame(zCAM_EVENT_FORWARD);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_TRUE(std::isfinite(camVob->trafoOSToWS[r][c])) << r << c << " " << camVob->trafoOSToWS[r][c];
    EXPECT_TRUE(std::isfinite(cam->aiPos.x) && std::isfinite(cam->aiPos.y) && std::isfinite(cam->aiPos.z));
}

TEST_F(zAICameraFrameTest, TeleportBeyondFiveMetresCutsToTheIdealPose)
{
    // The two cases sit on either side of the limit, which is exclusive: 501 units cut, exactly
    // 500 do not.
    struct { float metres; bool cut; } cases[] = { { 5.01f, true }, { 5.0f, false } };
    for (const auto& c : cases) {
        // The class's statics survive the deleted camera, so they are reset before the next case
        // builds a new one.
        zCAICamera::ResetStatics();
        delete cam;
        cam = new zCAICamera;
        Start();
        cam->modeRecord.targetOffsetX = cam->modeRecord.targetOffsetY = cam->modeRecord.targetOffsetZ = 0.0f;
        Frame();
        MoveTarget(zVEC3(c.metres * 100.0f, 0.0f, 0.0f));
        Frame();
        EXPECT_EQ((cam->moveFlags & zCAM_EVENT_CUT) != 0, c.cut) << c.metres;
        if (c.cut) {
            EXPECT_TRUE(Near(camVob->GetWorldPosition(), cam->IdealPosition(), 0.1f));
            // With both vectors of unit length, a dot product of 1 means that the camera looks
            // straight at the focus.
            zVEC3 dir = cam->focusPos - camVob->GetWorldPosition();
            dir.Normalize();
            EXPECT_NEAR(camVob->GetWorldAtVector() * dir, 1.0f, 1e-4f);
        }
    }
}

TEST_F(zAICameraFrameTest, ForwardAloneGivesMovedAndNoRotation)
{
    Start();
    Frame(zCAM_EVENT_FORWARD);
    // The whole word is compared, so an extra flag fails too. The target never changes position
    // here: the forward event alone yields TARGET_MOVED.
    EXPECT_EQ(cam->moveFlags, zCAM_EVENT_FORWARD | TARGET_MOVED | TARGET_ROT_NONE);
    Frame();
    // Without a new event the next frame drops both the event bit and TARGET_MOVED; neither is
    // carried over.
    EXPECT_EQ(cam->moveFlags, TARGET_STAND | TARGET_ROT_NONE);
}

TEST_F(zAICameraFrameTest, WithoutATargetTheCameraStaysWhereItIs)
{
    // The set-up is done by hand instead of through Start, so that the camera gets a world and a
    // vob of its own but no target.
    UseShippedScript();
    OpenField();
    camVob = new zCVob;
    world.InsertVob(camVob);
    camVob->SetWorldPosition(zVEC3(300.0f, 200.0f, -400.0f));
    cam->SetWorld(&world);
    cam->camVob = camVob;                                       // as the game session attaches it
    cam->requestedMode = CAMMODNORMAL;
    for (int i = 0; i < 3; i++)
        Frame();
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(camVob->GetWorldPosition() == zVEC3(300.0f, 200.0f, -400.0f));
    // The request stays unserved without a target: no mode is loaded, although the frame still
    // reports done as 0.
    EXPECT_TRUE(cam->GetMode().empty());
}

TEST_F(zAICameraFrameTest, RequestedModeIsLoadedWithTheTargetList)
{
    Start();
    zCVob* other = new zCVob;
    world.InsertVob(other);
    cam->targetList.Append(other);
    // Only the request is set; the load happens inside the next DoAI, which must hand the present
    // target list on to the new mode instead of emptying it.
    cam->requestedMode = CAMMODRUN;
    Frame();
    EXPECT_EQ(cam->GetMode(), CAMMODRUN);
    ASSERT_EQ(cam->targetList.GetNumInArray(), 1);
    EXPECT_EQ(cam->targetList[0], other);
}

TEST_F(zAICameraFrameTest, DebugKeysHeldToggleOncePerPress)
{
    Start();
    // All three keys are down together for ten frames. The toggle reacts to the press and not to
    // the held state, otherwise an even number of frames would end at 0.
    WinKeyState[17] = WinKeyState[18] = WinKeyState[88] = 1;
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(camDebug, 1);
    int shown = 0;
    // Counting the log lines also catches a double toggle that would leave the final value right.
    for (const std::string& line : log.Lines())
        shown += line.find("showDebug: ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(log.Contains("showDebug: 1"));
    // A frame has to run with the key up, or the release goes unseen and the second press does not
    // count as new. The other two keys stay down.
    WinKeyState[88] = 0;
    Frame();
    WinKeyState[88] = 1;
    Frame();
    EXPECT_EQ(camDebug, 0);
    EXPECT_TRUE(log.Contains("showDebug: 0"));
}

TEST_F(zAICameraFrameTest, AltWhileSwimmingCountsAsMoved)
{
    Start(CAMMODSWIM);
    // No event is sent and the target stands still, so TARGET_MOVED can only come from the key.
    WinKeyState[18] = 1;
    Frame();
    EXPECT_EQ(cam->moveFlags & (TARGET_MOVED | TARGET_STAND), TARGET_MOVED);
}

// ---- the frame preparation ------------------------------------------------------------------------------------------
TEST_F(zAICameraFrameTest, SecondaryCheckPauseEndsAfterMoreThanTwoSeconds)
{
    Start();
    // Half a second a frame: four frames add up to exactly 2.0 s, which is not yet more than two,
    // and the fifth reaches 2.5 s and ends the pause.
    zframeClock.SetFrameTime(500.0f);
    cam->secondaryCheckPause = 1;
    for (int i = 0; i < 4; i++) {
        Frame();
        EXPECT_EQ(cam->secondaryCheckPause, 1) << i;
    }
    Frame();
    EXPECT_EQ(cam->secondaryCheckPause, 0);
    EXPECT_EQ(zCAICamera::pauseTimer, 0.0f);
}

TEST_F(zAICameraFrameTest, LookAtHitPosIsTheRaysEndInTheOpen)
{
    Start();
    // With nothing in the way the point lies 5000 units along the target's own Z axis, the same
    // figure as the far clip distance set in Start.
    const zVEC3 end = cam->focusPos + cam->targetTrafo.GetZAxis() * 5000.0f;
    EXPECT_TRUE(Near(cam->lookAtHitPos, end, 0.5f));
}

TEST_F(zAICameraFrameTest, LookAtHitPosIsOneUnitBeforeAWall)
{
    UseShippedScript();
    zCMesh* mesh = new zCMesh;                                  // ground and a wall ahead of the target
    zCLevelMeshBuilder b(mesh);
    b.Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
    // The wall stands at z = 300, and the same four corners are added twice with opposite order
    // and normal, giving it a face on both sides. A point one unit before it has z = 299.
    const zVEC3 a(-500, 0, 300), bb(500, 0, 300), c(500, 400, 300), d(-500, 400, 300);
    b.Quad(a, bb, c, d, zVEC3(0, 0, 1), Mat("STONE"));
    b.Quad(d, c, bb, a, zVEC3(0, 0, -1), Mat("STONE"));
    AddCompo(mesh);
    // The level is compiled once all geometry is in, and before the first frame casts rays into
    // it.
    world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    Attach();
    renderCamera.SetFarClipZ(5000.0f);
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    Frame();
    EXPECT_NEAR(cam->lookAtHitPos.z, 299.0f, 0.05f);
}

// ---- the look mode --------------------------------------------------------------------------------------------------
TEST_F(zAICameraFrameTest, LookEventHoldsTheLookModeAndReleaseRestoresTheModeWithoutTargets)
{
    Start(CAMMODRUN);
    zCVob* other = new zCVob;
    world.InsertVob(other);
    // The extra target is there to show that leaving the look mode restores the mode name but not
    // the list.
    cam->AddTarget(other);
    for (int i = 0; i < 5; i++) {
        Frame(zCAM_EVENT_LOOK);
        EXPECT_EQ(cam->GetMode(), CAMMODLOOK) << i;
        EXPECT_EQ(cam->lookActive, 1);
    }
    EXPECT_EQ(cam->lookRange, cam->modeRecord.bestRange);
    Frame();
    EXPECT_EQ(cam->GetMode(), CAMMODRUN);
    EXPECT_EQ(cam->lookActive, 0);
    EXPECT_EQ(cam->targetList.GetNumInArray(), 0);
}

TEST_F(zAICameraFrameTest, LookKeysTurnAHundredDegreesASecondWithinTheLimits)
{
    // The member pointer picks the angle a row watches, so one loop covers both axes. Up lowers
    // the elevation, hence its sign of -1.
    struct { int keys; float zTCamModeRecord::*angle; float sign; } cases[] = {
        { kLookLeft, &zTCamModeRecord::bestAzimuth, 1.0f },
        { kLookRight, &zTCamModeRecord::bestAzimuth, -1.0f },
        { kLookLeft | kLookRight, &zTCamModeRecord::bestAzimuth, 1.0f },  // the first of the pair wins
        { kLookUp, &zTCamModeRecord::bestElevation, -1.0f },
        { kLookUp | kLookDown, &zTCamModeRecord::bestElevation, -1.0f },
    };
    for (const auto& c : cases) {
        zCAICamera::ResetStatics();
        delete cam;
        cam = new zCAICamera;
        Start();
        Frame(zCAM_EVENT_LOOK);                                 // enters the look mode
        // Read after the look mode has been entered, because entering it binds that mode's own
        // record.
        const float start = cam->modeRecord.*c.angle;
        // The limits are opened wide so that clamping cannot hide the turn rate: 5 frames of 0.04
        // s at 100 degrees a second make 20 degrees.
        cam->effMinAzimuth = -360.0f; cam->effMaxAzimuth = 360.0f;
        cam->effMinElevation = -360.0f; cam->effMaxElevation = 360.0f;
        for (int i = 0; i < 5; i++)                             // 0.2 s
            Frame(zCAM_EVENT_LOOK | c.keys);
        EXPECT_NEAR(cam->modeRecord.*c.angle, start + c.sign * 20.0f, 1e-3f) << c.keys;
    }
    // Held for a second against the working limit: it stops there.
    const float limit = cam->modeRecord.bestElevation - 30.0f;
    cam->effMinElevation = limit;
    for (int i = 0; i < 25; i++)
        Frame(zCAM_EVENT_LOOK | kLookUp);
    EXPECT_EQ(cam->modeRecord.bestElevation, limit);
    EXPECT_TRUE(std::isfinite(camVob->GetWorldPosition().x));
}

TEST_F(zAICameraFrameTest, LookRangeGrowsBackAtTwoMetresASecond)
{
    Start();
    Frame(zCAM_EVENT_LOOK);
    const float best = cam->modeRecord.bestRange;
    // Ranges are in metres. One frame adds 2 x 0.04 = 0.08, and the remaining 0.42 needs six more
    // frames; the ten below also show that the range does not overshoot.
    cam->lookRange = best - 0.5f;
    Frame(zCAM_EVENT_LOOK);
    EXPECT_NEAR(cam->lookRange, best - 0.5f + 0.08f, 1e-3f);
    for (int i = 0; i < 10; i++)
        Frame(zCAM_EVENT_LOOK);
    EXPECT_NEAR(cam->lookRange, best, 1e-3f);
}

TEST_F(zAICameraFrameTest, WallClearancePullsTowardTheFocusOrKeepsTheOrbitPosition)
{
    UseShippedScript();
    OutdoorWall(-100.0f);                                       // behind the target, facing it
    Attach();
    // No frame has run, so the focus is set by hand; ClearLookPosition works from it and changes
    // its argument in place.
    cam->focusPos = zVEC3(0.0f, 100.0f, 0.0f);
    zVEC3 far(0.0f, 100.0f, -140.0f);                           // beyond the wall: pulled to its front
    EXPECT_GE(cam->ClearLookPosition(far), 1);
    // The wall is at z = -100 and the result keeps 16 units in front of it, at -84. An unchanged x
    // shows that the pull follows the line to the focus.
    EXPECT_NEAR(far.z, -100.0f + 16.0f, 0.5f);
    EXPECT_NEAR(far.x, 0.0f, 1e-3f);

    // The focus is now 5 units from the wall, less than the 16 kept above: the clear spot at z =
    // -84 would lie past the focus at -95, so the position is left as it was.
    cam->focusPos = zVEC3(0.0f, 100.0f, -95.0f);                // the focus almost on the wall: a pull above 0.96
    zVEC3 close(0.0f, 100.0f, -150.0f);
    cam->ClearLookPosition(close);
    EXPECT_TRUE(close == zVEC3(0.0f, 100.0f, -150.0f));
}

// ---- the shoulder fallback ------------------------------------------------------------------------------------------
TEST_F(zAICameraFrameTest, StandingTargetKeepsTheShoulderFallback)
{
    Start();
    cam->fallbackActive = 1;
    // 1.2 s without an event, well beyond the half second after which a forward step ends the
    // fallback.
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_EQ(cam->fallbackActive, 1);
    // The fallback swaps the mode data underneath an unchanged mode name, so the name alone does
    // not tell which data is in use.
    EXPECT_EQ(cam->GetMode(), CAMMODNORMAL);
    EXPECT_EQ(cam->modeRecord.bestRange, 1.2f);                 // the shoulder data is bound
    EXPECT_EQ(zCAICamera::turnSpeed, 3.0f);
}

TEST_F(zAICameraFrameTest, ForwardLeavesTheFallbackHalfASecondLaterEvenAfterStopping)
{
    Start();
    const float normalRange = cam->modeRecord.bestRange;
    cam->fallbackActive = 1;
    // The forward event comes in this frame only; once started, the timer has to run on through
    // frames without events.
    Frame(zCAM_EVENT_FORWARD);
    EXPECT_EQ(zCAICamera::turnSpeed, 15.0f);
    // Starts at 1 because the forward frame already counts towards the time. The cap of 40 ends
    // the loop if the fallback never does.
    int frames = 1;
    while (cam->fallbackActive && frames < 40) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 13);                                      // 13 x 40 ms is the first time over 0.5 s
    EXPECT_EQ(cam->modeRecord.bestRange, normalRange);         // the current mode's data bound again
    EXPECT_EQ(zCAICamera::fallbackTimer, 0.0f);
    EXPECT_EQ(zCAICamera::fallbackTimerRunning, 0);
}

TEST_F(zAICameraFrameTest, TurnLeavesTheFallbackAtOnce)
{
    Start();
    cam->fallbackActive = 1;
    // Unlike forward, a turn involves no timer: the flag is gone after the same frame.
    Frame(zCAM_EVENT_TURNLEFT);
    EXPECT_EQ(cam->fallbackActive, 0);
}

TEST_F(zAICameraFrameTest, CameraOnTheLeftGetsTheMirroredShoulderEveryFrame)
{
    Start();
    camVob->SetWorldPosition(targetVob->GetWorldPosition() + zVEC3(-120.0f, 30.0f, -60.0f));
    cam->fallbackActive = 1;
    for (int i = 0; i < 4; i++) {
        Frame();
        // Checked in each frame because a sign flip applied again to already mirrored data would
        // alternate between -25 and 25.
        EXPECT_EQ(cam->modeRecord.bestAzimuth, -25.0f) << i;
    }
}

TEST_F(zAICameraFrameTest, ModeLoadEndsTheFallback)
{
    Start();
    cam->fallbackActive = 1;
    // A value other than 3, so that the reset done by the load is visible.
    zCAICamera::moveState = 4;
    cam->LoadCamSys(CAMMODRUN, 1, None());
    EXPECT_EQ(cam->fallbackActive, 0);
    EXPECT_EQ(zCAICamera::moveState, 3);
    EXPECT_TRUE(zCAICamera::prevMovePos == camVob->GetWorldPosition());
}

} // namespace
