// ============================================================================
//  zAICamera_Search_test.cpp - the candidate rating, the sphere searches and
//  the fallback searches
// ============================================================================
#include "zCameraTestKit.h"

#include <cmath>
#include <tuple>

namespace {

typedef std::vector<std::pair<float, float>> zTVisits;          // (candAzimuth, candElevation)

class zAICameraSearchTest : public zCCameraTest {
protected:
    zTVisits visits;
    zTCamSearchState& st() { return cam->searchState; }

    // An open field, the camera's limits and the search's start.
    void Set()
    {
        OpenField();
        Attach();
        RecordDebugLines();
        zTCamModeRecord& m = cam->modeRecord;
        m.bestRange = 3.0f; m.minRange = 1.0f; m.maxRange = 5.0f;
        m.bestElevation = 20.0f; m.minElevation = -20.0f; m.maxElevation = 50.0f;
        m.positionTests = 1;
        cam->effMinAzimuth = -30.0f; cam->effMaxAzimuth = 30.0f;
        cam->effMinElevation = 0.0f; cam->effMaxElevation = 45.0f;
        st().azimuth = 0.0f; st().elevation = 10.0f; st().range = 2.0f;
        st().requiredLevel = 3;
        st().active = 1;
    }
    // A rating double that logs each candidate and answers from `answer`.
    void Log(std::function<int(const zTCamSearchState&)> answer = nullptr)
    {
        UseRating([this, answer](zTCamSearchState& s) {
            visits.push_back({ s.candAzimuth, s.candElevation });
            return answer ? answer(s) : 0;
        });
    }
    int Search(int a, int e, int r, bool elevationFirst = false)
    {
        zTCamAxis az{ a }, el{ e }, rg{ r };
        return elevationFirst ? cam->SphereSearchElevFirst(&az, &el, &rg) : cam->SphereSearch(&az, &el, &rg);
    }
};

TEST_F(zAICameraSearchTest, AxesWithoutDirectionsSearchNothingOrFail)
{
    Set();
    Log();
    st().requiredLevel = 2;
    EXPECT_EQ(Search(0, 0, 0), 0);                              // nothing at all, no line
    EXPECT_EQ(st().requiredLevel, 2);
    EXPECT_TRUE(debugLines.empty());

    EXPECT_EQ(Search(4, 0, 0), 0);                              // neither bit: no walk
    EXPECT_TRUE(visits.empty());
    EXPECT_EQ(debugLines, std::vector<std::string>{ "spheresearch failed!" });
    EXPECT_EQ(st().requiredLevel, 0);

    // Only a range axis: the current point (elevation clamped into the mode's
    // limits), once per range sign.
    st().elevation = 80.0f;
    st().requiredLevel = 3;                                     // a failed search left 0
    EXPECT_EQ(Search(0, 0, 3), 0);
    EXPECT_EQ(visits, (zTVisits{ { 0.0f, 20.0f }, { 0.0f, 20.0f } }));
}

TEST_F(zAICameraSearchTest, BothGridOrdersVisitTheirGrids)
{
    Set();
    Log();
    EXPECT_EQ(Search(3, 3, 2), 0);
    EXPECT_EQ(visits, (zTVisits{ { -20, 10 }, { -20, 10 }, { -20, 40 }, { 20, 10 }, { 20, 10 }, { 20, 40 } }));
    visits.clear();
    st().requiredLevel = 3;
    EXPECT_EQ(Search(3, 3, 2, true), 0);
    EXPECT_EQ(visits, (zTVisits{ { 0, -20 }, { -20, -20 }, { 0, 40 }, { -20, 40 }, { 0, -20 }, { 20, -20 }, { 0, 40 }, { 20, 40 } }));

    // Beyond the working limit the first step of each row is rated all the same.
    visits.clear();
    st().azimuth = 70.0f;
    st().requiredLevel = 3;
    Search(1, 1, 2);
    EXPECT_EQ(visits, (zTVisits{ { 90, 10 }, { 90, 40 } }));
}

TEST_F(zAICameraSearchTest, TheRequiredLevelEndsTheSearchElseTheFirstBestIsAdopted)
{
    Set();
    Log([](const zTCamSearchState& s) { return s.candElevation == 40.0f ? 2 : s.candAzimuth == -20.0f ? 1 : 0; });
    ASSERT_EQ(Search(3, 3, 2), 1);
    EXPECT_EQ(st().requiredLevel, 2);                           // the best seen, below the 3 asked for
    EXPECT_EQ(st().candAzimuth, -20.0f);                        // the earlier of the two at level 2
    EXPECT_EQ(st().candElevation, 40.0f);
    EXPECT_EQ(debugLines.back(), "spheresearch successfull!");

    visits.clear();
    st().requiredLevel = 1;
    ASSERT_EQ(Search(3, 3, 2), 1);
    EXPECT_EQ(visits.size(), 1u);                               // the first candidate of level 1 ends it

    // A failed search leaves level 0, which takes the very next candidate.
    Log();
    EXPECT_EQ(Search(3, 3, 2), 0);
    visits.clear();
    ASSERT_EQ(Search(3, 3, 2), 1);
    EXPECT_EQ(visits.size(), 1u);
    EXPECT_EQ(st().requiredLevel, 0);
}

TEST_F(zAICameraSearchTest, RatingInTheLevel)
{
    Set();
    // Without path tests every valid candidate has level 1: the first is adopted.
    st().active = 0;
    ASSERT_EQ(Search(3, 3, 2), 1);
    EXPECT_EQ(st().requiredLevel, 1);
    EXPECT_EQ(st().candAzimuth, -20.0f);
    EXPECT_EQ(st().candElevation, 10.0f);

    // With them a free turn has level 3; the steps of the turn follow its length.
    cam->aiPos = zVEC3(0, 100, -200);
    const struct { float candAzimuth, range; int rays; } turns[] = {
        { 0.0f, 2.0f, 3 },                                      // no turn: one step at t = 1
        { 180.0f, 5.0f, 7 },                                    // 10 m round: five steps
    };
    for (const auto& t : turns) {
        zTCamSearchState s = st();
        s.active = 1;
        s.range = s.candRange = t.range;
        s.candAzimuth = t.candAzimuth;
        s.candElevation = s.elevation;
        cam->rayTestCount = 0;
        EXPECT_EQ(cam->EvaluateCandidate(s), 3) << t.candAzimuth;
        EXPECT_EQ(cam->rayTestCount, t.rays) << t.candAzimuth;  // sight, way there, the steps
        EXPECT_TRUE(cam->aiPos == zVEC3(0, 100, -200));
    }

    // Ranges that give no place: the candidate is invalid, a start without
    // a place turns in one step; either way the rating ends.
    const float nan = std::nanf("");
    zTCamSearchState s = st();
    s.active = 1;
    s.candAzimuth = 30.0f;
    s.range = 2.0f;
    s.candRange = nan;
    EXPECT_EQ(cam->EvaluateCandidate(s), 0);
    s.range = nan;
    s.candRange = 2.0f;
    const int q = cam->EvaluateCandidate(s);
    EXPECT_TRUE(q >= 0 && q <= 3);
    EXPECT_TRUE(cam->aiPos == zVEC3(0, 100, -200));
}

TEST_F(zAICameraSearchTest, BlockedCandidatesAndTurns)
{
    // A wall 2 m behind the focus, across the way.
    OutdoorWall(-200.0f);
    Attach();
    zTCamModeRecord& m = cam->modeRecord;
    m.bestRange = 3.0f; m.minRange = 2.5f; m.maxRange = 5.0f;
    m.positionTests = 1;
    cam->aiPos = zVEC3(0, 100, -150);
    zTCamSearchState s;
    s.azimuth = 0.0f; s.elevation = 0.0f; s.range = 1.5f;
    s.active = 1;
    s.candAzimuth = 0.0f; s.candElevation = 0.0f; s.candRange = 3.0f;     // behind the wall
    EXPECT_EQ(cam->EvaluateCandidate(s), 0);

    // From the side a turn behind the focus crosses the wall; the straight
    // way in front of it does not.
    cam->aiPos = zVEC3(250, 100, 0);
    s.azimuth = 90.0f; s.range = 2.5f;
    s.candAzimuth = -60.0f; s.candRange = 2.5f;
    EXPECT_EQ(cam->EvaluateCandidate(s), 2);
    s.active = 0;
    EXPECT_EQ(cam->EvaluateCandidate(s), 1);
}

TEST_F(zAICameraSearchTest, TargetsHidingEachOtherRejectACandidateWhenTheModeAsks)
{
    Room(zVEC3(-1000, 0, -1000), zVEC3(1000, 400, 1000));      // indoors the rays meet vobs at any height
    Attach();
    zTCamModeRecord& m = cam->modeRecord;
    m.bestRange = 3.0f; m.minRange = 1.0f; m.maxRange = 5.0f;
    m.positionTests = 1;
    zCVob* enemy = new zCVob;
    enemy->SetVisual(new zCTestVisual(zVISUAL_KIND_MODEL, zAABB3D{ zVEC3(-20, -90, -20), zVEC3(20, 90, 20) }));
    world.InsertVob(enemy);
    enemy->SetWorldPosition(zVEC3(0, 100, 300));                // in front of the target
    cam->AddTarget(enemy);
    cam->secondaryFocusPos = enemy->GetWorldPosition();
    cam->secondaryCheckPause = 1;                               // the position test's own target checks rest
    cam->aiPos = zVEC3(0, 100, -150);
    zTCamSearchState s;
    s.range = 1.5f;
    s.candAzimuth = 0.0f; s.candElevation = 0.0f; s.candRange = 3.0f;  // the target right between
    const struct { int flags, quality, rays; } cases[] = { { 0, 1, 1 }, { 0x200, 0, 2 } };
    for (const auto& c : cases) {
        m.flags = c.flags;
        cam->rayTestCount = 0;
        EXPECT_EQ(cam->EvaluateCandidate(s), c.quality) << c.flags;
        EXPECT_EQ(cam->rayTestCount, c.rays) << c.flags;        // sight (no way there: lenient), the first hiding ray
    }
    s.candAzimuth = 90.0f;                                      // from the side both are seen
    EXPECT_EQ(cam->EvaluateCandidate(s), 1);
}

// ---- fallbacks ------------------------------------------------------------------------------------------------------
TEST_F(zAICameraSearchTest, LastResortTriesTheIdealThenItsRows)
{
    Set();
    // A free ideal: level 1 at once, whatever was asked.
    st().requiredLevel = 3;
    ASSERT_EQ(cam->SearchLastResort(), 1);
    EXPECT_EQ(st().requiredLevel, 1);
    EXPECT_EQ(st().active, 0);
    EXPECT_EQ(st().candAzimuth, cam->modeRecord.bestAzimuth);

    // Rows: row 2 leaves its range to row 3; nothing is accepted.
    std::vector<std::tuple<float, float, float>> rows;
    UseRating([&](zTCamSearchState& s) {
        rows.push_back({ s.candAzimuth, s.candElevation, s.candRange });
        if (s.candAzimuth == 90.0f)
            s.candRange = 2.25f;                                // pulled in front of something
        return 0;
    });
    cam->aiPos = zVEC3(0, 100, -200);                           // behind the focus: azimuth 0
    EXPECT_EQ(cam->SearchLastResort(), 0);
    const std::vector<std::tuple<float, float, float>> expect = {
        { 0, 20, 3 }, { 0, 30, 3 }, { 90, 30, 3 }, { -90, 30, 2.25f }, { 0, 0, 2.25f },
        { 0, 80, 4 }, { 0, 60, 3.6f }, { 0, 40, 3.2f }, { 0, 85, 1 },
    };
    ASSERT_EQ(rows.size(), expect.size());
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_NEAR(std::get<0>(rows[i]), std::get<0>(expect[i]), 1e-3f) << i;
        EXPECT_EQ(std::get<1>(rows[i]), std::get<1>(expect[i])) << i;
        EXPECT_NEAR(std::get<2>(rows[i]), std::get<2>(expect[i]), 1e-5f) << i;
    }
}

TEST_F(zAICameraSearchTest, BesideTheOpponentFirstAtItsSideAngleThenInSweeps)
{
    Set();
    cam->effMinAzimuth = -70.0f;
    cam->effMaxAzimuth = 70.0f;
    cam->aiPos = zVEC3(0, 100, -200);
    cam->secondaryFocusPos = cam->aiPos + zVEC3(100, 0, 0);     // 1 m from the camera
    Log();
    const float midpoint = 80.0f / 1.5f + 10.0f;
    const zTVisits expect = {
        { 50, 10 }, { -50, 10 }, { 25, 10 }, { 40, 10 }, { 55, 10 }, { 70, 10 }, { -25, 10 }, { -40, 10 }, { -55, 10 },
        { -70, 10 }, { midpoint, 10 }, { -midpoint, 10 }, { 25, 10 }, { 40, 10 }, { 55, 10 }, { 70, 10 },
        { -25, 10 }, { -40, 10 }, { -55, 10 }, { -70, 10 },
    };
    st().candElevation = 10.0f;
    visits.clear();
    EXPECT_EQ(cam->SearchBesideOpponent(), 0);
    ASSERT_EQ(visits.size(), expect.size());
    for (size_t i = 0; i < visits.size(); i++)
        EXPECT_NEAR(visits[i].first, expect[i].first, 1e-3f) << i;
    EXPECT_TRUE(cam->secondaryFocusPos == cam->aiPos + zVEC3(100, 0, 0));   // put back after failing
    EXPECT_EQ(st().candAzimuth, cam->CurrentAzimuth());

    // A quality 2 wins over an earlier quality 1; a fully free one at once.
    Log([](const zTCamSearchState& s) { return s.candAzimuth == 40.0f ? 1 : s.candAzimuth == 55.0f ? 2 : 0; });
    ASSERT_EQ(cam->SearchBesideOpponent(), 1);
    EXPECT_EQ(st().candAzimuth, 55.0f);
    EXPECT_EQ(st().requiredLevel, 2);
    Log([midpoint](const zTCamSearchState& s) { return std::fabs(s.candAzimuth + midpoint) < 1e-3f ? 3 : 0; });
    ASSERT_EQ(cam->SearchBesideOpponent(), 1);
    EXPECT_EQ(st().requiredLevel, 3);
    EXPECT_TRUE(cam->secondaryFocusPos == cam->aiPos + zVEC3(50, 0, 0));    // left at the midpoint
}

TEST_F(zAICameraSearchTest, ASweepWhoseFirstStepLeavesTheLimitsRatesNothing)
{
    Set();
    cam->aiPos = zVEC3(-200, 100, 0);                           // at the target's left
    Log();
    cam->effMaxAzimuth = 20.0f;
    st().candAzimuth = 10.0f;
    EXPECT_EQ(cam->SweepAzimuthUp(), 0);
    EXPECT_TRUE(visits.empty());
    EXPECT_NEAR(st().candAzimuth, cam->CurrentAzimuth(), 1e-4f);
    EXPECT_NEAR(std::fabs(cam->CurrentAzimuth()), 90.0f, 1e-3f);
}

} // namespace
