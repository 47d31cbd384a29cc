// ============================================================================
//  zAICamera_test.cpp - the camera AI object, its operations and mode loading
// ============================================================================
#include "zCameraTestKit.h"

#include "ctools.h"
#include "zFont.h"
#include "zRndGlide_Headless.h"
#include "zRndGlide_Lib.h"
#include "zView.h"
#include "zViewTest.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using zAICameraTest = zCCameraTest;

// Only the fixture's constructor has run here: it calls ResetStatics and then creates the camera.
// No script is parsed and Attach is not called, so these are the values a bare camera starts with.
TEST_F(zAICameraTest, StartsWithoutAModeAndWithItsDefaults)
{
    EXPECT_EQ(cam->IsModeActive(CAMMODNORMAL), 0);
    EXPECT_EQ(cam->IsModeActive("CamModMagic"), 0);
    EXPECT_TRUE(cam->GetMode().empty());
    EXPECT_EQ(cam->camPosAvgWindow, 1);
    EXPECT_EQ(cam->targetAvgWindow, 10);
    EXPECT_EQ(cam->focusRingWindow, 1);
    EXPECT_EQ(cam->modeRecord.rangeTolerance, 1.0f);
    EXPECT_EQ(cam->meleeAzimuthStep, 10.0f);
    EXPECT_EQ(cam->collisionEnabled, 1);
    EXPECT_EQ(cam->validityMode, 1);
    EXPECT_EQ(invalidMarker, std::numeric_limits<float>::infinity());
    EXPECT_EQ(eventWord, TARGET_STAND | TARGET_ROT_NONE);
    // ResetStatics leaves both of these pointers null, so it is the construction of the camera
    // that sets them.
    EXPECT_EQ(currentCamAI, cam);
    EXPECT_EQ(zdebugPrintSwitch, &camDebug);
    const zCClassDef* def = zCClassDef::GetClassDefByName("zCAICamera");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetBaseClassName(), "zCAIBase");
}

TEST_F(zAICameraTest, ShippedScriptDefinesEveryModeWithTheEnginesBlockSize)
{
    UseShippedScript();
    Attach();
    // The size is that of the class as the script declares it, so adding or dropping a field in
    // the class file fails here, before a mode is loaded.
    EXPECT_TRUE(camScriptParser->CheckClassSizeByName("CCAMSYS", 148));
    for (const zTEXT* name : { &CAMMODNORMAL, &CAMMODRUN, &CAMMODDIALOG, &CAMMODINVENTORY, &CAMMODMELEE,
                               &CAMMODMELEEMULT, &CAMMODRANGED, &CAMMODSWIM, &CAMMODDIVE, &CAMMODJUMP, &CAMMODJUMPUP,
                               &CAMMODCLIMB, &CAMMODDEATH, &CAMMODLOOK, &CAMMODFOCUS, &CAMMODRANGEDSHORT,
                               &CAMMODSHOULDER, &CAMMODFIRSTPERSON, &CAMMODTHROW }) {
        EXPECT_EQ(cam->LoadCamSys(*name, 1, None()), 1) << name->c_str();
        EXPECT_EQ(cam->GetMode(), *name);
        EXPECT_TRUE(cam->modeRecord.minRange <= cam->modeRecord.maxRange) << name->c_str();
    }
    // The name is given in mixed case and comes back in capitals, so GetMode returns the stored
    // spelling and not the one the caller used.
    EXPECT_EQ(cam->LoadCamSys("CamModMagic", 1, None()), 1);
    EXPECT_EQ(cam->GetMode(), "CAMMODMAGIC");
    // The log is not cleared between the loads, so this one check covers all of them.
    EXPECT_FALSE(log.Contains("Warn"));
}

TEST_F(zAICameraTest, FirstLoadInitialisesOnceAndPutsTheCameraBehindTheTarget)
{
    UseShippedScript();
    Attach();
    EXPECT_EQ(cam->LoadCamSys(CAMMODNORMAL, 1, None()), 1);
    EXPECT_TRUE(log.Contains("C: *** camera system v0.23c..."));
    EXPECT_EQ(camSysNeedsInit, 0);
    EXPECT_NE(cam->debugLight, nullptr);
    // Attach placed the camera vob at z = -150. Finding it at z = -100 shows that the first load
    // moves the vob itself and does not merely compute a pose.
    EXPECT_TRUE(zCAICamera::NearlyEqual(camVob->GetWorldPosition(), zVEC3(0.0f, 100.0f, -100.0f), 0.01f));
    // A second load, of another mode, must not run the initialisation again, so the banner count
    // stays at one.
    cam->LoadCamSys(CAMMODRUN, 1, None());
    EXPECT_EQ(log.Count("camera system"), 1);
}

TEST_F(zAICameraTest, SetModeLoadsOnlyWhatIsNotActive)
{
    UseShippedScript();
    Attach();
    cam->SetMode(CAMMODNORMAL, None());
    // The fixture's printWindowHook collects the switch lines in `printed`, so its size tells how
    // many switches took place. Asking for the active mode again adds nothing.
    ASSERT_EQ(printed, std::vector<std::string>{ "< Switched Cam - CAMMODNORMAL >\n" });
    cam->SetMode(CAMMODNORMAL, None());                         // the loaded one again
    EXPECT_EQ(printed.size(), 1u);

    // With camChanges at 0 a SetMode request is dropped and the old mode stays. It is set back to
    // 1 because the switches below need it.
    camChanges = 0;
    cam->SetMode(CAMMODRUN, None());
    EXPECT_EQ(cam->GetMode(), CAMMODNORMAL);
    camChanges = 1;

    cam->SetMode(CAMMODMELEEMULT, None());
    cam->SetMode(CAMMODMELEE, None());                          // melee counts as active in its multi mode
    EXPECT_EQ(cam->GetMode(), CAMMODMELEEMULT);
    // Ranged follows the same rule as melee: the plain mode counts as active while its short
    // variant is loaded, although GetMode would give a different name.
    cam->SetMode(CAMMODRANGEDSHORT, None());
    EXPECT_EQ(cam->IsModeActive(CAMMODRANGED), 1);

    printed.clear();
    cam->SetMode("CamModMagic", None());
    cam->SetMode("CamModMagic", None());                        // mixed case matches the stored name
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_EQ(cam->IsModeActive("CamModMagic"), 1);
}

// Without the tests' hook the line goes to the game's text view, as a debug
// text of the view (shown while the view's debug switch is on).
TEST_F(zAICameraTest, SwitchLineIsPrintedIntoTheTextView)
{
    UseShippedScript();
    Attach();
    zRndHeadless_Up("voodoo2");
    zCView::SetVideoMode(640, 480, 16);
    std::vector<std::pair<int, int>> glyphs;
    for (int code = 33; code < 127; code++)
        glyphs.push_back({ code, 5 });
    // The font is declared before the view, so it is destroyed after the view that was given a
    // pointer to it.
    zCBitmapFont font;
    const std::vector<uint8_t> bytes = zMakeBitFont(8, glyphs, 2);
    ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "camtest"));
    zCView view(0, 0, 8191, 8191, zVIEW_BUFFERED);
    view.SetFont(&font);
    zCView::s_screen->InsertChild(&view);
    // The fixture's constructor installs this hook for all its tests. It has to be cleared here,
    // or the line would land in `printed` and never reach the view.
    zCAICamera::printWindowHook = nullptr;
    zCAICamera::textView = &view;
    zCView::s_debugInfo = 1;

    cam->SetMode(CAMMODNORMAL, None());
    cam->SetMode(CAMMODNORMAL, None());                         // active: no second line
    ASSERT_EQ(view.GetNumLines(), 1);
    const std::string line = view.GetFirstLine()->text.c_str();
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with "<".
    EXPECT_EQ(line.rfind("<", 0), 0u) << line;
    EXPECT_NE(line.find("Switched Cam"), std::string::npos) << line;
    EXPECT_NE(line.find("CAMMODNORMAL"), std::string::npos) << line;

    // The view is a local, while textView and the screen's child list outlive it. Both must let go
    // of it before the test returns, and the view state is reset before the renderer goes down.
    zCAICamera::textView = nullptr;
    zCView::s_screen->RemoveChild(&view);
    zCView::ResetState();
    zRndHeadless_Down();
    FreeGlideLibrary();
}

TEST_F(zAICameraTest, UnknownModeWarnsAndChangesNothing)
{
    UseShippedScript();
    Attach();
    cam->LoadCamSys(CAMMODRUN, 1, None());
    // This is a copy by value, taken before the failing load. Comparing its bytes afterwards also
    // covers the fields this test does not name.
    const zTCamModeRecord before = cam->modeRecord;
    EXPECT_EQ(cam->LoadCamSys("CAMMODNOWHERE", 1, None()), 0);
    EXPECT_TRUE(log.Contains("C: zAICamera : (zCAICamera :: LoadCamSys): Camera instance not found : CAMMODNOWHERE"));
    EXPECT_EQ(cam->GetMode(), CAMMODRUN);
    EXPECT_EQ(cam->IsModeActive(CAMMODRUN), 1);
    EXPECT_EQ(std::memcmp(&before, &cam->modeRecord, sizeof(before)), 0);
}

TEST_F(zAICameraTest, LimitsAreWidenedAndClamped)
{
    UseScript("instance CAMA (P_CAMMODE) { minRange = 0.2; rangeTolerance = 0.1; maxAzimuth = 170.0;"
              " aziTolerance = 20.0; minElevation = -85.0; elevTolerance = 10.0; maxElevation = 85.0; };"
              "instance CAMB (P_CAMMODE) { minAzimuth = -175.0; aziTolerance = 10.0; maxRange = 4.0; rangeTolerance = 0.5; };");
    Attach();
    cam->LoadCamSys("CAMA", 1, None());
    // The tolerance widens a limit first, then the result is clamped: 0.2 - 0.1 = 0.1 is raised to
    // 0.5, 170 + 20 = 190 is cut to 180, and the elevations -85 - 10 = -95 and 85 + 10 = 95 stop
    // at -89 and 89, short of the vertical.
    EXPECT_FLOAT_EQ(cam->effMinRange, 0.5f);
    EXPECT_FLOAT_EQ(cam->effMaxAzimuth, 180.0f);
    EXPECT_FLOAT_EQ(cam->effMinElevation, -89.0f);
    EXPECT_FLOAT_EQ(cam->effMaxElevation, 89.0f);
    cam->LoadCamSys("CAMB", 1, None());
    // The lower azimuth works the same way: -175 - 10 = -185 stops at -180. The range 4.0 + 0.5 =
    // 4.5 meets no clamp, so the plain sum remains.
    EXPECT_FLOAT_EQ(cam->effMinAzimuth, -180.0f);
    EXPECT_FLOAT_EQ(cam->effMaxRange, 4.5f);
    EXPECT_EQ(cam->modeRecord.reserved21, 0.0f);
}

TEST_F(zAICameraTest, SmoothingGivesTheWindowAndNeverOverrunsTheRings)
{
    UseScript("instance S0 (P_CAMMODE) { camPosSmoothing = 0.0; };"
              "instance S1 (P_CAMMODE) { camPosSmoothing = 1.0; };"
              "instance S3 (P_CAMMODE) { camPosSmoothing = 3.0; };"
              "instance SNEG (P_CAMMODE) { camPosSmoothing = -1.0; };");
    Attach();
    // Smoothing from 0 to 1 maps to a window of 1 to 100 entries. Values outside are brought to
    // the nearer end with a warning: 3.0 gives 100 and -1.0 gives 1, so the window never falls to
    // zero.
    const struct { const char* name; int window; bool warns; } cases[] = {
        { "S0", 1, false }, { "S1", 100, false }, { "S3", 100, true }, { "SNEG", 1, true },
    };
    for (const auto& c : cases) {
        log.Clear();
        cam->LoadCamSys(c.name, 1, None());
        EXPECT_EQ(cam->camPosAvgWindow, c.window) << c.name;
        EXPECT_EQ(log.Contains("clamped"), c.warns) << c.name;
        // 250 entries are more than twice the largest window, so the write index has to wrap in
        // each case. With a window of 1 it can only stay at 0.
        for (int i = 0; i < 250; i++)
            cam->SuggestCamPos(zVEC3(float(i), 0.0f, 0.0f));
        EXPECT_LT(cam->camPosRing.writeIndex, c.window);
    }
}

TEST_F(zAICameraTest, TrySidesEndsOnTheOtherSideWhenNoPoseIsAcceptable)
{
    UseScript("instance SIDES (P_CAMMODE) { trySides = 1; bestAzimuth = 30.0; minAzimuth = -60.0; maxAzimuth = 60.0;"
              " rotOffsetY = 7.0; bestElevation = 25.0; };"
              "instance EDGE (P_CAMMODE) { trySides = 1; bestAzimuth = 30.0; minAzimuth = -60.0; maxAzimuth = 30.0;"
              " rotOffsetY = 7.0; bestElevation = 25.0; };");
    Attach();
    std::vector<std::pair<float, float>> rated;
    // The hook's lambda captures nothing, so it can reach the local list only through something
    // static. The pointer is set anew on each run of the test.
    static std::vector<std::pair<float, float>>* seen;
    seen = &rated;
    zCAICamera::evaluateCandidateHook = [](zCAICamera&, zTCamSearchState& s) {
        EXPECT_EQ(s.active, 1);
        seen->push_back({ s.candAzimuth, s.candElevation });
        // Returning 0 rejects the pose, which drives the search through all its candidates.
        return 0;
    };
    cam->LoadCamSys("SIDES", 1, None());
    // The order matters: the script's pose, its mirror image at azimuth -30, then the mirrored and
    // the original side again at elevation 80.
    EXPECT_EQ(rated, (std::vector<std::pair<float, float>>{ { 30, 25 }, { -30, 25 }, { -30, 80 }, { 30, 80 } }));
    // After four rejections the mirrored side is kept with the script's own elevation of 25, not
    // the 80 tried last. The sideways rotation offset changes sign along with the azimuth, while
    // the azimuth limits stay as written.
    EXPECT_EQ(cam->modeRecord.bestAzimuth, -30.0f);
    EXPECT_EQ(cam->modeRecord.rotOffsetY, -7.0f);
    EXPECT_EQ(cam->rotOffset.y, -7.0f);
    EXPECT_EQ(cam->modeRecord.bestElevation, 25.0f);
    EXPECT_EQ(cam->modeRecord.minAzimuth, -60.0f);
    EXPECT_EQ(cam->modeRecord.maxAzimuth, 60.0f);

    // Here the best azimuth lies exactly on the upper limit of 30. Mirroring still gives -30 and
    // leaves that limit alone.
    cam->LoadCamSys("EDGE", 1, None());
    EXPECT_EQ(cam->modeRecord.bestAzimuth, -30.0f);
    EXPECT_EQ(cam->modeRecord.maxAzimuth, 30.0f);

    zCAICamera::evaluateCandidateHook = nullptr;                // the default rating accepts the first pose
    // SIDES ended at -30 on its first load. Getting 30 now shows that a load starts again from the
    // script's value and that the mirroring was not written back into the instance.
    cam->LoadCamSys("SIDES", 1, None());
    EXPECT_EQ(cam->modeRecord.bestAzimuth, 30.0f);
}

TEST_F(zAICameraTest, MeleeRunsOneMeleeStepOtherModesResetTheFallback)
{
    UseShippedScript();
    Attach();
    static int melee, fallback;
    // Static counters keep their values if the test is repeated in one process, so they are zeroed
    // by hand.
    melee = fallback = 0;
    zCAICamera::aiMeleeHook = [](zCAICamera&) { melee++; };
    zCAICamera::resetFallbackHook = [](zCAICamera&) { fallback++; };
    cam->LoadCamSys(CAMMODMELEE, 1, None());
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    EXPECT_EQ(melee, 1);
    EXPECT_EQ(fallback, 1);
}

TEST_F(zAICameraTest, TargetListFollowsTheModeExceptInFocus)
{
    UseShippedScript();
    Attach();
    zCVob* a = new zCVob;
    zCVob* b = new zCVob;
    world.InsertVob(a);
    world.InsertVob(b);
    a->SetWorldPosition(zVEC3(100, 0, 0));
    b->SetWorldPosition(zVEC3(200, 0, 0));
    cam->AddTarget(a);
    cam->AddTarget(a);                                          // duplicates once
    cam->AddTarget(targetVob);                                  // the main target is no secondary one
    cam->AddTarget(b);
    EXPECT_EQ(cam->numSecondaryTargets, 2);
    // The records hold one entry more than the secondary targets, because the main target has a
    // record of its own at index 0.
    EXPECT_EQ(cam->targetRecords.GetNumInArray(), 3);

    // An empty target list is passed in, yet focus mode keeps the two targets already added. The
    // same empty list empties them when normal mode is loaded below.
    cam->LoadCamSys(CAMMODFOCUS, 1, None());
    EXPECT_EQ(cam->numSecondaryTargets, 2);
    EXPECT_TRUE(cam->secondaryFocusPos == b->GetWorldPosition());   // flags bit 0: the last target

    cam->RemoveTarget(targetVob);                               // not listed
    EXPECT_EQ(cam->numSecondaryTargets, 2);
    // The flag is set by hand so that the check after RemoveTarget can show that removal clears
    // it.
    a->drawBBox3D = 1;
    cam->RemoveTarget(a);
    EXPECT_EQ(a->drawBBox3D, 0);
    // Removing the first target closes the gap: the second one moves down to index 0.
    EXPECT_EQ(cam->targetList[0], b);
    EXPECT_EQ(cam->targetRecords.GetNumInArray(), 2);

    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    EXPECT_EQ(cam->numSecondaryTargets, 0);
    EXPECT_EQ(cam->targetList.GetNumInArray(), 0);

    cam->AddTarget(a);
    cam->AddTarget(b);
    cam->ClearTargetList();
    // Clearing drops the secondary targets but not the main target's record, which must survive.
    EXPECT_EQ(cam->targetRecords.GetNumInArray(), 1);
    EXPECT_EQ(cam->targetRecords[0]->vob, targetVob);
    EXPECT_EQ(cam->targetList.GetNumInArray(), 0);
}

TEST_F(zAICameraTest, EventsCollectWithTheirMovedAndTurnedBits)
{
    int turn = 128, forward = 2, cut = zCAM_EVENT_CUT;
    EXPECT_EQ(cam->SetEventFlags(turn), 1);
    EXPECT_EQ(cam->SetEventFlags(forward), 1);
    // The two inputs account for 0x80 and 0x2, while 0x2000 and 0x8000 are added by SetEventFlags.
    // Exact equality also shows that neither bit of 0x14000, the word after a reset, is left over.
    EXPECT_EQ(eventWord, 0x80 | 0x2 | 0x2000 | 0x8000);
    EXPECT_EQ(cam->SetEventFlags(cut), 1);
    EXPECT_EQ(eventWord, 0x80 | 0x2 | 0x2000 | 0x8000 | 0x20000);
    cam->ResetEventFlags();
    EXPECT_EQ(eventWord, 0x14000);
}

TEST_F(zAICameraTest, SwitchCameraRefillsOnlyOnAResetOrAFirstVob)
{
    cam->SwitchCamera(nullptr, 1);
    EXPECT_TRUE(log.Contains("C: zAICamera (zCAICamera::SwitchCamera): No camera vob specified."));
    EXPECT_EQ(cam->camVob, nullptr);

    Attach();
    zCVob* other = new zCVob;
    world.InsertVob(other);
    other->SetWorldPosition(zVEC3(500, 50, 500));
    const zVEC3 before = cam->avgCamPos;
    // Without a reset the vob is exchanged but the averaged position stays where it was. With a
    // reset the average takes on the new vob's position at once.
    cam->SwitchCamera(other, 0);
    EXPECT_EQ(cam->camVob, other);
    EXPECT_TRUE(cam->avgCamPos == before);
    cam->SwitchCamera(other, 1);
    EXPECT_TRUE(cam->avgCamPos == zVEC3(500, 50, 500));
}

TEST_F(zAICameraTest, NullTargetIsFatal)
{
    // The capture must be alive during the call: the test relies on the fatal report arriving as
    // an exception, with its text kept for LastFatal.
    zCFatalCapture fatal;
    EXPECT_THROW(cam->SetTarget(nullptr), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: zAICamera (zCAICamera :: SetTarget) : No target specified"), std::string::npos);
}

TEST_F(zAICameraTest, ResetStaticsReturnsEveryGlobalToItsStart)
{
    UseShippedScript();
    Attach();
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    // Both switches are moved off their starting values first, otherwise the checks below could
    // not tell a reset from no change.
    camChanges = 0;
    camDebug = 1;
    // The camera object still exists at this point. The fixture's destructor deletes it later and
    // calls ResetStatics once more, so both must cope with globals that are already cleared.
    zCAICamera::ResetStatics();
    EXPECT_EQ(currentCamAI, nullptr);
    EXPECT_EQ(camScriptParser, nullptr);
    EXPECT_EQ(camChanges, 1);
    EXPECT_EQ(camSysNeedsInit, 1);
    EXPECT_EQ(camDebug, 0);
    EXPECT_EQ(zdebugPrintSwitch, nullptr);
}

} // namespace

namespace {

// Values a careless camera script may hold: each is reported, and loading,
// the pose and a transition leave the camera vob at finite places.
TEST_F(zCCameraTest, BadModeValuesWarnAndKeepTheCameraFinite)
{
    UseScript("instance MINMAX (P_CAMMODE) { minRange = 6.0; maxRange = 2.0; };"
              "instance NEGATIVE (P_CAMMODE) { minRange = -3.0; rangeTolerance = -1.0; aziTolerance = -5.0; };"
              "instance SMOOTHLOW (P_CAMMODE) { camPosSmoothing = -1.0; };"
              "instance SMOOTHHIGH (P_CAMMODE) { camPosSmoothing = 5.0; };"
              "instance UP (P_CAMMODE) { bestElevation = 90.0; minElevation = 90.0; maxElevation = 90.0; };"
              "instance DOWN (P_CAMMODE) { bestElevation = -90.0; minElevation = -90.0; };"
              "instance FLAGS (P_CAMMODE) { flags = -1; trySides = -1; positionTests = -1; };");
    OpenField();
    Attach();
    // A null warning means only that no text is checked for that instance, not that the load must
    // be silent.
    const struct { const char* name; const char* warning; } cases[] = {
        { "MINMAX", "minimum above their maximum" }, { "NEGATIVE", "negative range or tolerance" },
        { "SMOOTHLOW", "clamped" }, { "SMOOTHHIGH", "clamped" }, { "UP", nullptr }, { "DOWN", nullptr },
        { "FLAGS", nullptr },
    };
    // No game loop runs in the test, so the frame time is set by hand before the camera is
    // stepped.
    cam->frameTimeSec = 0.1f;
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_EQ(cam->LoadCamSys(c.name, 1, None()), 1) << c.name;
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning)) << c.name;
        }
        EXPECT_GE(cam->camPosAvgWindow, 1);
        EXPECT_LE(cam->camPosAvgWindow, 100);
        cam->CalcFocusPose();
        const zVEC3 ideal = cam->IdealPosition();
        // isfinite rejects NaN as well as infinity, so a degenerate direction, such as one
        // straight up or down, would show here.
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(std::isfinite(ideal[i])) << c.name;
        // The result is ignored on purpose: either answer will do, as only the finite position at
        // the end counts.
        cam->IsValidCamPos(ideal, 0, 1, 1);
        cam->StartTransition(ideal, nullptr, 0.2f, 2);
        // The transition is run to its end, so the check below sees the final place of the vob and
        // not one on the way.
        while (cam->TransitionStep()) {}
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(std::isfinite(camVob->GetWorldPosition()[i])) << c.name;
    }
}

TEST_F(zCCameraTest, ScriptWithoutLookOrShoulderModesIsReported)
{
    UseScript("instance CAMMODNORMAL (P_CAMMODE) {};");
    Attach();
    // The missing modes are reported by the initialisation that the first load sets off, so a load
    // is needed even though the requested mode itself exists.
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    EXPECT_TRUE(log.Contains("C: zAICamera (zCAICamera::InitCamSys): camera.src lacks CAMMODLOOK"));
    EXPECT_TRUE(log.Contains("C: zAICamera (zCAICamera::InitCamSys): camera.src lacks CAMMODSHOULDER"));
}

} // namespace
