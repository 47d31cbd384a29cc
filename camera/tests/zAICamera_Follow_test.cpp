// ============================================================================
//  zAICamera_Follow_test.cpp - the strategy list and search, the standard
//  follow step and the camera move
// ============================================================================
#include "zCameraTestKit.h"

#include "cMath.h"

#include <cmath>

namespace {

// Builds small levels and puts the camera and its mode into a known state. The tests prepare the
// world first, then call Attach, Mode and PlaceCamera, and change single fields only after these,
// since the helpers would overwrite them.
class zAICameraFollowTest : public zCCameraTest {
protected:
    // Ground and the given quads (corners, facing), compiled outdoors; each
    // quad is a thin wall with both faces.
    struct zTQuad { zVEC3 a, b, c, d, facing; };
    // The ground spans -2000 to 2000 in x and z at height 0; the quads stand on or above it.
    void Level(std::initializer_list<zTQuad> quads)
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
        for (const zTQuad& q : quads) {
            b.Quad(q.a, q.b, q.c, q.d, q.facing, Mat("STONE"));
            // The same corners in reverse order with the facing negated make the back face, so the
            // wall blocks from both sides.
            b.Quad(q.d, q.c, q.b, q.a, q.facing * -1.0f, Mat("STONE"));
        }
        AddCompo(mesh);
        world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    }
    // Ranges are in metres, 100 units each, so the best range of 3 puts the camera 300 units from
    // the focus. The effective limits are written by hand because nothing derives them when the
    // record is filled directly; a test that changes the record's limits must set them as well if
    // it needs them.
    void Mode()
    {
        zTCamModeRecord& m = cam->modeRecord;
        m.bestRange = 3.0f; m.minRange = 1.0f; m.maxRange = 6.0f;
        m.bestElevation = 20.0f; m.minElevation = -60.0f; m.maxElevation = 80.0f;
        m.minAzimuth = -180.0f; m.maxAzimuth = 180.0f;
        m.positionTests = 1;
        m.strategyValue = 1.0f;
        cam->effMinAzimuth = -180.0f; cam->effMaxAzimuth = 180.0f;
        cam->effMinElevation = -89.0f; cam->effMaxElevation = 89.0f;
        cam->frameTimeSec = 0.04f;
    }
    // The camera at `pos` looking along `dir`, as the frame preparation leaves it.
    void PlaceCamera(const zVEC3& pos, const zVEC3& dir)
    {
        // The vob, aiPos and the inverse matrix describe one pose and have to change together. The
        // matrix turns world positions into the camera's space, in which the probe directions and
        // the target's motion are judged.
        camVob->SetWorldPosition(pos);
        cam->aiPos = pos;
        cam->camInvTrafo = cMath::DirToMatrix(pos, dir).InverseRigid();
    }
    void Remember(int channel, const zVEC3& p)
    {
        // Fills every slot of the channel, so it doesn't matter which one is read or whether they
        // are averaged.
        for (zVEC3& e : cam->posMemory[channel])
            e = p;
    }
    // Builds the list from the camera's present state and copies it into a vector, which the tests
    // can compare and keep.
    std::vector<zTCamStrategy> List()
    {
        zCArray<zTCamStrategy> list;
        cam->BuildStrategyList(list, 0);
        std::vector<zTCamStrategy> out;
        for (int i = 0; i < list.GetNumInArray(); i++)
            out.push_back(list[i]);
        return out;
    }
    // Writes a list as text for comparing: the search's name, then the directions in
    // azimuth/elevation/range, as in "sphere 2/0/2" for one that leaves the elevation alone.
    // "beside" and "last" go without figures.
    static std::string Entries(const std::vector<zTCamStrategy>& list)
    {
        std::string s;
        for (const zTCamStrategy& e : list) {
            if (!s.empty())
                s += "; ";
            if (e.search == zCAICamera::StrategySphere) s += "sphere ";
            else if (e.search == zCAICamera::StrategySphereElevFirst) s += "elevfirst ";
            else if (e.search == zCAICamera::StrategyBesideOpponent) { s += "beside"; continue; }
            else if (e.search == zCAICamera::StrategyLastResort) { s += "last"; continue; }
            s += std::to_string(e.azimuthAxis.directions) + "/" + std::to_string(e.elevationAxis.directions) + "/" +
                 std::to_string(e.rangeAxis.directions);
        }
        return s;
    }
};

// ---- the strategy list ----------------------------------------------------------------------------------------------
TEST_F(zAICameraFollowTest, TheBlockedDirectionChoosesTheStrategies)
{
    // Each obstacle stands between where probe point 1 was last seen and where it is now: the wall
    // at x = 100 between 50 and 150, the ceiling at y = 200 between 150 and 250. A blocked side
    // leaves 2 azimuth directions instead of 3 and adds a second search without elevation; a
    // blocked top searches elevation first and then without azimuth. An enemy puts "beside" in
    // front of the open list.
    const struct {
        const char* name;
        std::vector<zTQuad> quads;
        zVEC3 hidden, seen;                                     // probe point 1 and where it was last seen
        bool enemy;
        const char* label;
        const char* entries;
    } cases[] = {
        { "open", {}, zVEC3(7, 100, 0), zVEC3(7, 100, 0), false, "AI Universal!", "sphere 3/3/2; last" },
        { "wall right", { { zVEC3(100, 0, 500), zVEC3(100, 0, -500), zVEC3(100, 400, -500), zVEC3(100, 400, 500), zVEC3(-1, 0, 0) } },
          zVEC3(150, 100, 0), zVEC3(50, 100, 0), false, "AI Right", "sphere 2/3/2; sphere 2/0/2; last" },
        { "ceiling", { { zVEC3(-500, 200, -400), zVEC3(500, 200, -400), zVEC3(500, 200, 400), zVEC3(-500, 200, 400), zVEC3(0, -1, 0) } },
          zVEC3(0, 250, 0), zVEC3(0, 150, 0), false, "AI Up", "elevfirst 3/3/2; elevfirst 0/2/2; last" },
        { "enemy", {}, zVEC3(7, 100, 0), zVEC3(7, 100, 0), true, "Melee AI!", "beside; sphere 3/3/2; last" },
    };
    for (const auto& c : cases) {
        // One fixture serves all rows, so the world and the recorded lines are emptied before
        // each.
        world.ClearWorld();
        debugLines.clear();
        if (c.quads.empty())
            Level({});
        else
            Level({ c.quads[0] });
        // Attach comes after the level is built, because the row began by clearing the world.
        Attach();
        RecordDebugLines();
        Mode();
        PlaceCamera(zVEC3(0, 100, -300), zVEC3(0, 0, 1));
        cam->probePoints[0] = zVEC3(0, 100, 0);
        cam->probePoints[1] = c.hidden;
        cam->probePoints[2] = zVEC3(-7, 100, 0);
        Remember(1, c.seen);
        if (c.enemy) {
            zCVob* enemy = new zCVob;
            // The enemy goes into the world before it is positioned and named as a target; it is
            // not deleted here, as the world holds it.
            world.InsertVob(enemy);
            enemy->SetWorldPosition(zVEC3(200, 100, 100));
            cam->AddTarget(enemy);
        }
        EXPECT_EQ(Entries(List()), c.entries) << c.name;
        // The whole vector is compared, so a list must log one label and no more.
        EXPECT_EQ(debugLines, std::vector<std::string>{ c.label }) << c.name;
    }
}

// ---- the strategy search --------------------------------------------------------------------------------------------
TEST_F(zAICameraFollowTest, EveryStrategyStartsFromTheModesLevelSoTheLastResortIsReached)
{
    // The ceiling from the table above, with probe point 1 last seen beneath it and now over it,
    // which gives the "AI Up" list.
    Level({ { zVEC3(-500, 200, -400), zVEC3(500, 200, -400), zVEC3(500, 200, 400), zVEC3(-500, 200, 400), zVEC3(0, -1, 0) } });
    Attach();
    Mode();
    PlaceCamera(zVEC3(0, 100, -300), zVEC3(0, 0, 1));
    cam->probePoints[1] = zVEC3(0, 250, 0);
    Remember(1, zVEC3(0, 150, 0));
    int sphereRatings = 0, lastResortRatings = 0;
    // Rates each candidate 0, so no strategy can succeed and the search has to go through the
    // entire list. The active flag tells the sphere searches from the last resort.
    UseRating([&](zTCamSearchState& s) {
        (s.active ? sphereRatings : lastResortRatings)++;
        return 0;
    });
    EXPECT_EQ(cam->RunStrategySearch(0), 0);                    // "AI Up": two sphere searches, then the last resort
    EXPECT_EQ(lastResortRatings, 9);                            // the ideal and eight rows
    // More than two ratings over two sphere searches mean that at least one of them went on after
    // its first candidate.
    EXPECT_GT(sphereRatings, 2);
    EXPECT_EQ(cam->secondaryCheckPause, 0);
    // A search that fails leaves the camera position as PlaceCamera set it.
    EXPECT_TRUE(cam->aiPos == zVEC3(0, 100, -300));
}

TEST_F(zAICameraFollowTest, TheReachedLevelIsSettledAgainstTheModesFlags)
{
    // The columns are the mode's flags, the rating returned, whether the search succeeds and the
    // level it settles on. Without flags the level equals the rating. 0x8 refuses a rating of 1
    // and 0x4 one of 2; 0x2 lowers 3 to 2, and 0x1 lowers both 2 and 3 to 1. 0x10 and 0x200 leave
    // a rating of 1 as it is.
    const struct { int flags, quality, found, level; } rows[] = {
        { 0, 1, 1, 1 }, { 0x8, 1, 0, 0 }, { 0x10, 1, 1, 1 }, { 0x200, 1, 1, 1 },
        { 0x4, 2, 0, 0 }, { 0x1, 2, 1, 1 }, { 0, 2, 1, 2 },
        { 0x2, 3, 1, 2 }, { 0x1, 3, 1, 1 }, { 0, 3, 1, 3 },
    };
    Level({});
    Attach();
    Mode();
    PlaceCamera(zVEC3(0, 100, -300), zVEC3(0, 0, 1));
    for (const auto& r : rows) {
        cam->modeRecord.flags = r.flags;
        const int quality = r.quality;
        UseRating([quality](zTCamSearchState& s) {
            s.candRange = 9.0f;                                 // beyond maxRange: clamped in the result
            return quality;
        });
        ASSERT_EQ(cam->RunStrategySearch(0), r.found) << r.flags << " " << r.quality;
        // Without a find there is no result of this row to check.
        if (!r.found)
            continue;
        const zTCamSearchResult& res = cam->searchResult;
        EXPECT_EQ(res.level, r.level) << r.flags << " " << r.quality;
        EXPECT_EQ(res.resultRange, 6.0f);
        // The position must be worked out again from the clamped range: 6 m from the target, not
        // the 9 m the rating asked for.
        EXPECT_TRUE(zCAICamera::NearlyEqual(res.resultPosition,
            zCAICamera::OrbitPosition(res.resultAzimuth, res.resultElevation, 6.0f, cam->targetTrafo), 0.01f));
    }
}

TEST_F(zAICameraFollowTest, ATargetRunningSidewaysIsPredictedAlongItsRealPath)
{
    Level({});
    Attach();
    Mode();
    // The camera looks along +x; the target runs along +z, which is the
    // camera's -x: 10 a frame of 0.04 s.
    PlaceCamera(zVEC3(-300, 100, 0), zVEC3(1, 0, 0));
    // The motion is given in the camera's space. 10 units in 0.04 s are 250 a second, so the
    // expected 175 units are 0.7 s of running, and they must come out along the world's +z, not
    // its -x.
    cam->avgTargetMotion = zVEC3(-10.0f, 0.0f, 0.0f);
    // Copies, because the search moves the focus while it rates candidates and has to restore it.
    const zVEC3 sample = cam->targetSample, focus = cam->focusPos;
    std::vector<zVEC3> foci;
    UseRating([&](zTCamSearchState&) {
        foci.push_back(cam->focusPos);
        return 3;
    });
    ASSERT_EQ(cam->RunStrategySearch(0), 1);
    ASSERT_FALSE(foci.empty());
    EXPECT_TRUE(zCAICamera::NearlyEqual(foci[0], sample + zVEC3(0.0f, 0.0f, 175.0f), 0.01f));
    EXPECT_TRUE(cam->focusPos == focus);                        // put back after the search
    EXPECT_TRUE(cam->targetSample == sample);
}

// ---- the follow step ------------------------------------------------------------------------------------------------
TEST_F(zAICameraFollowTest, AFreeIdealIsTaken)
{
    Level({});
    Attach();
    Mode();
    // A wanted position 9 m out, far from the ideal, so that leaving it alone would not pass.
    zCAICamera::newCamPos = zVEC3(0, 100, -900);
    cam->StandardFollowStep();
    EXPECT_EQ(zCAICamera::moveState, 2);
    EXPECT_TRUE(zCAICamera::NearlyEqual(zCAICamera::newCamPos, cam->IdealPosition(), 0.01f));
}

TEST_F(zAICameraFollowTest, AStandingTargetTestsTheFarCandidateAndTakesTheNearOneCappedAtEighty)
{
    // A high wall 1 m behind the target hides the ideal; from 80 degrees up
    // the camera looks down past it.
    Level({ { zVEC3(-500, 0, -100), zVEC3(500, 0, -100), zVEC3(500, 500, -100), zVEC3(-500, 500, -100), zVEC3(0, 0, 1) } });
    Attach();
    Mode();
    // At 60 degrees and 3 m the camera would be 150 units behind the target, beyond the wall at
    // 100. At 80 degrees it is only 52 behind, and even the candidate at 1.5 times the range, 78,
    // is still on the near side.
    cam->modeRecord.bestElevation = 60.0f;
    cam->modeRecord.minRange = 2.5f;
    PlaceCamera(zVEC3(0, 300, -40), zVEC3(0, 0, 1));
    // Flags of a target that neither moves nor turns, which this branch of the step asks for.
    cam->moveFlags = TARGET_STAND | TARGET_ROT_NONE;
    zCAICamera::newCamPos = zVEC3(0, 100, -300);
    cam->StandardFollowStep();
    EXPECT_EQ(zCAICamera::moveState, 2);
    const zVEC3 rel = zCAICamera::newCamPos - cam->focusPos;
    EXPECT_NEAR(rel.Length(), 300.0f, 0.1f);                    // near: bestRange, not 1.5 times
    // The elevation is the arc sine of height over distance, turned into degrees by 57.29578.
    EXPECT_NEAR(std::asin(rel.y / rel.Length()) * 57.29578f, 80.0f, 0.01f);
    EXPECT_EQ(cam->validityMode, 0);
}

TEST_F(zAICameraFollowTest, AWantedPositionOutOfTheRangeBandGoesToTheBestRangeOnItsLine)
{
    // The wall behind the target hides the ideal here too, so the step can't simply take it.
    Level({ { zVEC3(-500, 0, -100), zVEC3(500, 0, -100), zVEC3(500, 500, -100), zVEC3(-500, 500, -100), zVEC3(0, 0, 1) } });
    Attach();
    Mode();
    cam->modeRecord.minRange = 2.5f;
    PlaceCamera(zVEC3(250, 100, 0), zVEC3(-1, 0, 0));           // beside the target
    cam->moveFlags = TARGET_MOVED;
    // The band ends at maxRange, 6 m, so 10 m lies outside and has to be pulled in to the best
    // range of 3 m.
    zCAICamera::newCamPos = zVEC3(0, 100, 1000);                 // 10 m away
    // Worked out before the step, which overwrites newCamPos.
    const zVEC3 onLine = cam->PosAtRangeOnLine(3.0f);
    cam->StandardFollowStep();
    EXPECT_EQ(zCAICamera::moveState, 2);
    EXPECT_TRUE(zCAICamera::NearlyEqual(zCAICamera::newCamPos, onLine, 0.01f));
    EXPECT_EQ(cam->fallbackActive, 0);
}

TEST_F(zAICameraFollowTest, AFailedSearchTurnsTheFallbackOn)
{
    // The closet reaches 60 units to each side, so a camera 3 m away would be outside its walls.
    Room(zVEC3(-60, 0, -60), zVEC3(60, 200, 60));              // the target in a closet
    Attach(zVEC3(0, 100, 0));
    Mode();
    PlaceCamera(zVEC3(0, 100, -30), zVEC3(0, 0, 1));
    UseRating([](zTCamSearchState&) { return 0; });
    zCAICamera::newCamPos = zVEC3(0, 100, -300);
    // A state the step doesn't set on success, so the check below shows that a failed search
    // leaves both the wanted position and the state alone.
    zCAICamera::moveState = 3;
    cam->StandardFollowStep();
    EXPECT_EQ(cam->fallbackActive, 1);
    EXPECT_TRUE(zCAICamera::newCamPos == zVEC3(0, 100, -300));
    EXPECT_EQ(zCAICamera::moveState, 3);

    // The real rating with limits the wrong way round: a clean failure too.
    zCAICamera::evaluateCandidateHook = nullptr;
    // Cleared, so that the second half has to raise the flag by itself.
    cam->fallbackActive = 0;
    zTCamModeRecord& m = cam->modeRecord;
    // Each minimum is above its maximum, in the record and in the effective limits, so no
    // candidate can lie within them.
    m.minRange = 5.0f; m.maxRange = 1.0f;
    m.minElevation = 70.0f; m.maxElevation = -70.0f;
    cam->effMinAzimuth = 90.0f; cam->effMaxAzimuth = -90.0f;
    cam->effMinElevation = 80.0f; cam->effMaxElevation = -80.0f;
    // Several frames, so that each step starts from what the failed one before it left behind.
    for (int frame = 0; frame < 3; frame++)
        cam->StandardFollowStep();
    EXPECT_EQ(cam->fallbackActive, 1);
    const zVEC3 p = camVob->GetWorldPosition();
    // Wrong limits must not turn into NaN or infinity in the camera's position.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// ---- the camera move ------------------------------------------------------------------------------------------------
TEST_F(zAICameraFollowTest, TheMoveArrivesInOneFrameAtFullRateAndHoldsWhenSettled)
{
    Level({});
    Attach();
    Mode();
    for (int state : { 2, 4 }) {
        PlaceCamera(zVEC3(0, 150, -250), zVEC3(0, 0, 1));
        // The last position, 10 units behind the present one, gives the curve a direction to start
        // from.
        zCAICamera::prevMovePos = zVEC3(0, 150, -260);
        zCAICamera::newCamPos = zVEC3(100, 180, -200);
        zCAICamera::moveState = state;
        Remember(0, zVEC3(50, 170, -300));
        cam->frameTimeSec = 1.0f;                               // strategyValue 1: the whole way
        cam->ApplyCameraMove();
        EXPECT_TRUE(zCAICamera::NearlyEqual(camVob->GetWorldPosition(), zCAICamera::newCamPos, 0.01f)) << state;
        // The position reached is stored for the next frame's curve, so the two must be exactly
        // equal.
        EXPECT_TRUE(zCAICamera::prevMovePos == camVob->GetWorldPosition());
    }

    // A quarter of the way along the curve per frame, slowing as it arrives.
    PlaceCamera(zVEC3(0, 150, -250), zVEC3(0, 0, 1));
    // newCamPos still holds (100, 180, -200) from the loop above, so the camera starts about 116
    // units from its goal.
    zCAICamera::prevMovePos = zVEC3(0, 150, -260);
    zCAICamera::moveState = 2;
    cam->frameTimeSec = 0.25f;
    // Large enough for the first frame's step to pass the comparison with the one before.
    float last = 1e9f;
    for (int frame = 0; frame < 3; frame++) {
        const float before = (camVob->GetWorldPosition() - zCAICamera::newCamPos).Length();
        cam->ApplyCameraMove();
        const float after = (camVob->GetWorldPosition() - zCAICamera::newCamPos).Length();
        EXPECT_LT(after, before);
        // The way covered must shrink from frame to frame; a constant speed would fail here
        // although the camera still came closer.
        EXPECT_LT(before - after, last);
        last = before - after;
    }

    // Settled: no spline, the ring is not fed.
    cam->holdWhenSettled = 1;
    cam->modeRecord.lookAtTarget = 0;
    // 20 units off the ideal is close enough to count as settled, yet far enough for a move to be
    // noticed.
    PlaceCamera(cam->IdealPosition() + zVEC3(0, 0, 20), zVEC3(0, 0, 1));   // the step takes the ideal
    zCAICamera::prevMovePos = camVob->GetWorldPosition();
    const zVEC3 avg = cam->avgCamPos;
    const zVEC3 at = camVob->GetWorldPosition();
    cam->StandardFollowStep();
    // Compared exactly: held means not moved at all, and an unchanged average shows that no new
    // position went into the ring.
    EXPECT_TRUE(camVob->GetWorldPosition() == at);
    EXPECT_TRUE(cam->avgCamPos == avg);
    cam->holdWhenSettled = 0;
    // The same pose with holding switched off: now the camera moves, so it was the switch that
    // kept it still before.
    cam->StandardFollowStep();
    EXPECT_FALSE(camVob->GetWorldPosition() == at);
}

} // namespace
