// ============================================================================
//  oNpc_Move_test.cpp - NPCs walking on their own: angles and turns, the
//  robust trace around walls and to a stand, the route along the way net
//  with timed legs, and its recalculation
// ============================================================================
#include "oNpcMoveKit.h"
#include "zWorldServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Holds the move classes, the log recorder and a small world, and gives the tests two ways to
// drive an NPC. Most queue a command and let the world's frames run it. The others make a queued
// command the running one and call its executor once, so that a single decision can be checked.
class NpcMove : public ::testing::Test {
protected:
    // Dereferences the manager without a test, so the NPC must already have one.
    oCAI_NpcManager& M(oCNpc* npc) { return *npc->npcManager; }
    // The queue's last command as the one running.
    oCAI_NpcCommand* Running(oCNpc* npc)
    {
        // Needs a queue that is not empty: with no commands the index would be -1. Setting
        // currentCommand lets a test call ExecGoRoute itself, since that works on the command
        // marked as running.
        auto* c = static_cast<oCAI_NpcCommand*>(M(npc).GetCommand(M(npc).GetNumCommands() - 1));
        M(npc).currentCommand = c;
        return c;
    }
    void Ground() { w.level.Ground(-3000, -3000, 3000, 3000); }

    // Members are destroyed in reverse order, so the world and its NPCs go while the log and the
    // classes still exist. Keep the world last.
    oTNpcMoveClasses classes;
    zCLogRecorder   log;
    oCNpcMoveWorld  w;
};

TEST_F(NpcMove, AnglesToAPlaceAreMeasuredFromTheFacingAndKeptWithinAHalfTurn)
{
    Ground();
    w.level.Compile();
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    const zVEC3 at = npc->GetWorldPosition();
    // Offsets from the NPC, which faces +z: +x is to the right and gives a positive azimuth, and a
    // higher place gives a positive elevation. For (-100, 0, -100) the place is behind on the
    // left, hence -135 and not 225.
    const struct { zVEC3 to; float azimuth, elevation; } kCases[] = {
        { zVEC3(0, 0, 100), 0.0f, 0.0f },
        { zVEC3(100, 0, 0), 90.0f, 0.0f },
        { zVEC3(-100, 0, 0), -90.0f, 0.0f },
        { zVEC3(-100, 0, -100), -135.0f, 0.0f },
        { zVEC3(0, 100, 100), 0.0f, 45.0f },
        { zVEC3(0, 0, 0), 0.0f, 0.0f },                         // its own place
        { zVEC3(NAN, 0, 0), 0.0f, 0.0f },                       // no place at all
    };
    for (const auto& c : kCases) {
        // Both start at -1 so that an expected 0 proves the call wrote it, also for the NPC's own
        // place and for NAN.
        float azimuth = -1.0f, elevation = -1.0f;
        M(npc).GetAnglesToPos(at + c.to, azimuth, elevation);
        EXPECT_NEAR(azimuth, c.azimuth, 0.01f) << c.to.x << " " << c.to.y << " " << c.to.z;
        EXPECT_NEAR(elevation, c.elevation, 0.01f) << c.to.x << " " << c.to.y << " " << c.to.z;
    }
    // Facing 170 degrees, a place at -170 lies 20 degrees to the right.
    npc->FaceDirection(zVEC3(std::sin(170.0f / 57.2957795f), 0.0f, std::cos(170.0f / 57.2957795f)));
    float azimuth = 0.0f, elevation = 0.0f;
    // The plain difference is -170 - 170 = -340 degrees; brought within a half turn it is 20.
    M(npc).GetAnglesToPos(at + zVEC3(std::sin(-170.0f / 57.2957795f), 0.0f, std::cos(-170.0f / 57.2957795f)) * 100.0f,
                          azimuth, elevation);
    EXPECT_NEAR(azimuth, 20.0f, 0.01f);
}

TEST_F(NpcMove, TurningStepsAtMostPointThreeDegreesAMillisecondAndReturnsWhatWasLeft)
{
    Ground();
    w.level.Compile();
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    // A frame of 40 ms allows 40 x 0.3 = 12 degrees.
    const zVEC3 target = npc->GetWorldPosition() + zVEC3(100.0f, 0.0f, 0.0f);     // 90 to the right
    zframeClock.frameTime = 40;
    zframeClock.SetFrameTime(40.0f);
    std::vector<int> left;
    for (int i = 0; i < 10; ++i)
        left.push_back(int(std::lround(M(npc).TurnToPos(target))));
    // The value returned is the angle found before the step, so the first call gives the full 90.
    // Seven steps of 12 leave 6, and the eighth turns only those 6 instead of swinging past the
    // target.
    EXPECT_EQ(left, (std::vector<int>{ 90, 78, 66, 54, 42, 30, 18, 6, 0, 0 }));
    float azimuth = 0.0f, elevation = 0.0f;
    M(npc).GetAnglesToPos(target, azimuth, elevation);
    EXPECT_NEAR(azimuth, 0.0f, 0.01f);
}

// The robust trace: `flag` 0 ends the moment the walker is within 50 (flat);
// `flag` 1 slows down and ends standing.
TEST_F(NpcMove, ARobustTraceEndsWithinFiftyOrStandingByItsFlag)
{
    Ground();
    w.level.Compile();
    for (int stop : { 0, 1 }) {
        // The two walkers get lanes 1000 apart, so that the second does not meet the first on its
        // way.
        oCNpc* npc = w.AddNpc(zVEC3(float(stop) * 1000.0f, 0.0f, 0.0f));
        const zVEC3 target = w.Feet(npc) + zVEC3(0.0f, 0.0f, 600.0f);
        M(npc).QueueRobustTrace(target, stop, 0);
        const int frames = w.RunOut(npc, 400);
        ASSERT_GT(frames, 0) << "stop " << stop;
        const float d = oCNpcMoveWorld::FlatDistance(npc->GetWorldPosition(), target);
        EXPECT_LE(d, 50.0f) << "stop " << stop;
        if (stop) {
            EXPECT_TRUE(npc->humanAI->IsInStandState());
            EXPECT_EQ(npc->GetModel()->rootPosTransScale.x, 1.0f) << "the movement scale back to 1";
        } else {
            // With the check above this leaves a band from 30 to 50 in which the walk without a
            // stop has to end. A walker that ran on to the target itself would fail here.
            EXPECT_GT(d, 30.0f) << "not one frame later than needed";
        }
        npc->SetWorldPosition(zVEC3(0.0f, -5000.0f, 0.0f));      // out of the other's way
    }
}

// A wall across the way with a wing bent back: passed on one side all the way.
TEST_F(NpcMove, AnLShapedWallIsPassedOnOneSideAllTheWay)
{
    Ground();
    // The wall spans x -400 to 100 and the wing reaches back along its left end to z 100. Starting
    // at x -100, the walker has 200 to the open right end and 300 to the closed left one.
    w.level.Block(zVEC3(-400, -10, 300), zVEC3(100, 250, 330));
    w.level.Block(zVEC3(-430, -10, 100), zVEC3(-400, 250, 330));
    w.level.Compile();
    oCNpc* npc = w.AddNpc(zVEC3(-100.0f, 0.0f, 0.0f));
    const zVEC3 target(-100.0f, 0.0f, 700.0f);
    M(npc).QueueRobustTrace(target, 0, 0);
    // The extremes start inverted, so the first frame's position replaces both.
    float minX = 1e9f, maxX = -1e9f;
    int frames = -1;
    // The frames are run one by one here because x has to be sampled on the whole way, not only at
    // the end.
    for (int i = 1; i <= 800 && frames < 0; ++i) {
        w.Frame();
        minX = std::min(minX, npc->GetWorldPosition().x);
        maxX = std::max(maxX, npc->GetWorldPosition().x);
        if (oCNpcMoveWorld::Idle(npc))
            frames = i;
    }
    ASSERT_GT(frames, 0) << "it arrives";
    EXPECT_LE(oCNpcMoveWorld::FlatDistance(npc->GetWorldPosition(), target), 50.0f);
    // One of the two must hold: the walker never went more than 10 left of its starting x, or
    // never more than 10 right of it. A path from -150 to 140, which tries one side and then the
    // other, breaks both.
    EXPECT_TRUE(minX > -110.0f || maxX < -90.0f) << "x from " << minX << " to " << maxX;
    EXPECT_EQ(M(npc).dirList.GetNumInList(), 0) << "the walls forgotten on arrival";
}

TEST_F(NpcMove, AnotherNpcOnTheTargetEndsTheWalkWhereTheWalkerStands)
{
    Ground();
    w.level.Compile();
    oCNpc* walker = w.AddNpc(zVEC3(0.0f));
    oCNpc* other = w.AddNpc(zVEC3(0.0f, 0.0f, 500.0f));
    // The target is the very place where the other stands, so the walker cannot come within the
    // usual 50 and has to end the walk for another reason.
    M(walker).QueueRobustTrace(zVEC3(0.0f, 0.0f, 500.0f), 0, 0);
    ASSERT_GT(w.RunOut(walker, 300), 0);
    const float d = oCNpcMoveWorld::FlatDistance(walker->GetWorldPosition(), other->GetWorldPosition());
    EXPECT_GT(d, 40.0f) << "it stopped short of the other";
    EXPECT_LT(d, 150.0f);
}

TEST_F(NpcMove, NotAFinitePlaceEndsTheWalkWithOneWarning)
{
    Ground();
    w.level.Compile();
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    const zVEC3 start = npc->GetWorldPosition();
    M(npc).QueueRobustTrace(zVEC3(NAN, 0.0f, 1.0f), 1, 0);
    // One command per flag, and one each for NAN and infinity: both have to be refused before any
    // walking starts.
    M(npc).QueueRobustTrace(zVEC3(INFINITY, 0.0f, 1.0f), 0, 0);
    // Two commands in two frames: each ends in the frame it is run.
    EXPECT_EQ(w.RunOut(npc, 10), 2);
    EXPECT_EQ(log.Count("no finite position"), 2);
    // A NAN that leaked into the position would fail here too, since NAN equals nothing.
    EXPECT_EQ(npc->GetWorldPosition().x, start.x);
}

// ----------------------------------------------------------------------------
//  Routes
// ----------------------------------------------------------------------------

TEST_F(NpcMove, ARouteLegGetsPointTwoMillisecondsPerSquaredUnit)
{
    Ground();
    w.level.Compile();
    // The legs are 100 and 500 long, which gives 100 x 100 x 0.2 = 2000 ms and 500 x 500 x 0.2 =
    // 50000 ms.
    zCWayNode* p1 = w.Node("P1", zVEC3(0, 0, 100));
    w.Connect(w.Node("START", zVEC3(0, 0, 0)), p1);
    w.Connect(p1, w.Node("P2", zVEC3(0, 0, 600)));
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    M(npc).QueueGoRoute("P2");
    oCAI_NpcCommand* route = Running(npc);
    // False means the route is not finished: it has put a leg into the queue and waits behind it.
    EXPECT_FALSE(M(npc).ExecGoRoute());
    EXPECT_FLOAT_EQ(M(npc).rtraceTimer, 2000.0f) << "100 units";
    // The route command carries the target of its current leg. The node the NPC already stands on
    // is not made a leg.
    EXPECT_EQ(route->pos.z, 100.0f);
    // The NPC is put onto P1 instead of walking there, so no frame time is taken off the timer
    // before the next check.
    npc->SetWorldPosition(zVEC3(0.0f, kMoveRootHeight, 100.0f));
    // The route is made the running command again, so that the second call picks the leg after P1.
    M(npc).currentCommand = route;
    EXPECT_FALSE(M(npc).ExecGoRoute());
    EXPECT_FLOAT_EQ(M(npc).rtraceTimer, 50000.0f) << "500 units";
    // The leg sits at the front of the queue, before the route that made it, and so runs first.
    auto* leg = static_cast<oCAI_NpcCommand*>(M(npc).GetCommand(0));
    EXPECT_EQ(leg->commandType, AIT_ROBUSTTRACE);
    EXPECT_EQ(leg->flag, 1) << "the last leg stops";
}

TEST_F(NpcMove, ARouteWalksItsPointsToTheWaypoint)
{
    Ground();
    w.level.Compile();
    zCWayNode* a = w.Node("A", zVEC3(0, 0, 0));
    // B is a right-angled corner, so the route has to pass from one leg to the next on the way to
    // C.
    zCWayNode* b = w.Node("B", zVEC3(0, 0, 400));
    zCWayNode* c = w.Node("C", zVEC3(400, 0, 400));
    w.Connect(a, b);
    w.Connect(b, c);
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    M(npc).QueueGoRoute("C");
    ASSERT_GT(w.RunOut(npc, 400), 0);
    EXPECT_LE(oCNpcMoveWorld::FlatDistance(npc->GetWorldPosition(), c->GetPosition()), 50.0f);
    EXPECT_EQ(npc->route, nullptr) << "the route is gone with its command";
    // A flag left set would put the old leg's time limit on a later walk that has none.
    EXPECT_EQ(M(npc).rtraceTimed, 0) << "no leg's time left over for the next walk";
}

TEST_F(NpcMove, WithoutAWayNetARouteIsDoneAndAnUnreachablePlaceIsOnePointAway)
{
    Ground();
    w.level.Compile();
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    const zVEC3 start = npc->GetWorldPosition();
    // The world has no waypoints yet, so the command ends in its first frame and the NPC stays
    // where it was.
    M(npc).QueueGoRoute("NOWHERE");
    EXPECT_EQ(w.RunOut(npc, 5), 1);
    EXPECT_EQ(npc->GetWorldPosition().z, start.z);

    w.Node("HERE", zVEC3(0, 0, 0));
    w.Node("THERE", zVEC3(2000, 0, 0));                         // no way between them
    M(npc).QueueGoRouteToVob(w.level.world.GetWayNet()->GetNearestWayNode(zVEC3(2000, 0, 0))->GetVob());
    oCAI_NpcCommand* route = Running(npc);
    // The command's place is set apart from the node at (2000, 0, 0). The leg checked below
    // therefore shows that, without a way, the route falls back on this place and not on the node.
    route->pos = zVEC3(1500, 0, 300);
    EXPECT_FALSE(M(npc).ExecGoRoute());
    ASSERT_NE(npc->route, nullptr);
    // Taking a point as the current leg removes it from the route, so a route of one point is
    // empty but still there.
    EXPECT_TRUE(npc->route->IsEmpty()) << "its one point is the leg now";
    auto* leg = static_cast<oCAI_NpcCommand*>(M(npc).GetCommand(0));
    EXPECT_EQ(leg->pos.x, 1500.0f);
    EXPECT_EQ(leg->pos.z, 300.0f);
}

// A leg past its time: the route is computed again from where the NPC stands.
TEST_F(NpcMove, ALegPastItsTimeRecalculatesTheRouteFromWhereTheNpcStands)
{
    Ground();
    // P1 stands in a closed pen.
    w.level.Block(zVEC3(-100, -10, 150), zVEC3(100, 250, 170));
    // The four walls leave no gap around P1 at (0, 0, 250), so the leg can only end by its time.
    w.level.Block(zVEC3(-100, -10, 330), zVEC3(100, 250, 350));
    w.level.Block(zVEC3(-120, -10, 150), zVEC3(-100, 250, 350));
    w.level.Block(zVEC3(100, -10, 150), zVEC3(120, 250, 350));
    w.level.Compile();
    w.Connect(w.Node("START", zVEC3(0, 0, 0)), w.Node("P1", zVEC3(0, 0, 250)));
    oCNpc* npc = w.AddNpc(zVEC3(0.0f));
    M(npc).QueueGoRoute("P1");
    int frame = 0;
    // The limit of 400 frames keeps the loop finite if the message never comes.
    while (frame < 400 && !log.Contains("U:NPC:Recalculating Route...")) {
        w.Frame();
        ++frame;
    }
    ASSERT_LT(frame, 400);
    // 250 x 250 x 0.2 gives 12500 ms, which is 312.5 frames of 40 ms. A smaller count would mean
    // the leg was given up early.
    EXPECT_GE(frame, 312) << "the leg's time is 62500 x 0.2 ms";
    // The message comes when the old route is dropped; one more frame brings the new leg to the
    // front of the queue.
    w.Frame();
    auto* leg = static_cast<oCAI_NpcCommand*>(M(npc).GetCommand(0));
    ASSERT_EQ(leg->commandType, AIT_ROBUSTTRACE) << "a new leg";
    const float d = oCNpcMoveWorld::FlatDistance(npc->GetWorldPosition(), leg->pos);
    // The NPC now stands near the pen and no longer at START, so the time follows from the
    // remaining distance. The slack of 45 ms is a little more than one 40 ms frame.
    EXPECT_NEAR(M(npc).rtraceTimer, d * d * 0.2f, 45.0f) << "timed from where the NPC stands";
    EXPECT_EQ(log.Count("U:NPC:Recalculating Route..."), 1);
}

// The leg between two C nodes may climb: a ledge in the way is jumped.
TEST_F(NpcMove, ALegBetweenClimbNodesJumpsTheLedgeInItsWay)
{
    Ground();
    // The top of the block is at 150, level with HIGH, and its front at z 200 lies between the two
    // nodes.
    w.level.Block(zVEC3(-300, -10, 200), zVEC3(300, 150, 700));
    w.level.Compile();
    w.Connect(w.Node("LOW", zVEC3(0, 0, 0), zWAYNODE_FLAG_C), w.Node("HIGH", zVEC3(0, 150, 400), zWAYNODE_FLAG_C));
    // Starting 200 before LOW, the NPC comes to the ledge on the leg that joins the two C nodes.
    oCNpc* npc = w.AddNpc(zVEC3(0.0f, 0.0f, -200.0f));
    M(npc).QueueGoRoute("HIGH");
    bool jumped = false;
    for (int i = 0; i < 400 && !oCNpcMoveWorld::Idle(npc); ++i) {
        w.Frame();
        // The whole queue is searched in every frame, because the jump is there only for a while
        // and need not stand at the front.
        for (int k = 0; k < M(npc).GetNumCommands(); ++k)
            jumped |= static_cast<oCAI_NpcCommand*>(M(npc).GetCommand(k))->commandType == AIT_JUMPFORWARD;
    }
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(npc->HasTalent(0x10000));
    EXPECT_GT(w.Feet(npc).y, 120.0f) << "up on the ledge";
}

// ----------------------------------------------------------------------------
//  Fleeing and following
// ----------------------------------------------------------------------------

// The flee point: the foe's forward turned by 0, 10 ... 180 degrees; the
// first direction a ray finds free.
TEST_F(NpcMove, AFleeRunsTheFirstFreeDirectionAndSearchesOnWhileAllAreBlocked)
{
    Ground();
    // On the wall's near side, z 200, the 30 degree ray is at x 115 and hits, while the 40 degree
    // ray is at x 168 and passes the end at 140.
    w.level.Block(zVEC3(-60, -10, 200), zVEC3(140, 250, 220));  // 0 to 30 degrees blocked
    w.level.Block(zVEC3(1400, -10, -220), zVEC3(1420, 250, 220));     // a pen around (1200, 0)
    w.level.Block(zVEC3(980, -10, -220), zVEC3(1400, 250, -200));
    w.level.Block(zVEC3(980, -10, 200), zVEC3(1400, 250, 220));
    // The pen's inside is 400 by 400, so even its corners are only about 283 from the middle. A
    // flight of 300 would have to cross a wall in whatever direction.
    w.level.Block(zVEC3(980, -10, -220), zVEC3(1000, 250, 220));
    w.level.Compile();
    oCNpc* runner = w.AddNpc(zVEC3(0.0f));
    oCNpc* foe = w.AddNpc(zVEC3(0.0f, 0.0f, -100.0f));
    M(runner).QueueFlee(foe, 300.0f);
    w.Frame();
    oCAI_NpcCommand* flee = static_cast<oCAI_NpcCommand*>(M(runner).GetCommand(0));
    // The command counts as started once a free direction is found; until then the search is
    // repeated.
    ASSERT_EQ(flee->started, 1);
    const zVEC3 expected = runner->GetWorldPosition() + zVEC3(std::sin(40.0f / 57.2957795f), 0.0f,
                                                              std::cos(40.0f / 57.2957795f)) * 300.0f;
    EXPECT_NEAR(flee->pos.x, expected.x, 15.0f) << "40 degrees, where the way is free";
    EXPECT_NEAR(flee->pos.z, expected.z, 15.0f);
    EXPECT_GT(w.RunOut(runner, 300), 0);
    EXPECT_LT(oCNpcMoveWorld::FlatDistance(runner->GetWorldPosition(), expected), 80.0f);

    // In the pen every way is blocked: it searches on and never ends.
    oCNpc* penned = w.AddNpc(zVEC3(1200.0f, 0.0f, 0.0f));
    oCNpc* guard = w.AddNpc(zVEC3(1200.0f, 0.0f, -100.0f));
    M(penned).QueueFlee(guard, 300.0f);
    for (int i = 0; i < 50; ++i)
        w.Frame();
    // Still queued, not started and not moved: the three checks together tell a search that goes
    // on from a flight that began or was given up.
    ASSERT_EQ(M(penned).GetNumCommands(), 1);
    EXPECT_EQ(static_cast<oCAI_NpcCommand*>(M(penned).GetCommand(0))->started, 0);
    EXPECT_LT(oCNpcMoveWorld::FlatDistance(penned->GetWorldPosition(), zVEC3(1200.0f, 0.0f, 0.0f)), 1.0f);
}

TEST_F(NpcMove, AFollowerKeepsItsDistanceAndNeverEnds)
{
    Ground();
    w.level.Compile();
    oCNpc* leader = w.AddNpc(zVEC3(0.0f, 0.0f, 800.0f));
    oCNpc* follower = w.AddNpc(zVEC3(0.0f));
    auto* follow = new oCAI_NpcCommand(AIT_FOLLOW);
    follow->SetTargetVob(leader);
    // The angle is counted from the leader's facing. The leader at z 800 looks along +z, so 180
    // degrees and 200 units mean a place near z 600.
    follow->value1.f = 180.0f;                                  // behind the leader
    follow->value2.f = 200.0f;
    M(follower).AppendNpcCommand(follow);
    for (int i = 0; i < 200; ++i)
        w.Frame();
    const float d = oCNpcMoveWorld::FlatDistance(follower->GetWorldPosition(), leader->GetWorldPosition());
    // The bounds lie around the wanted 200; the follower comes from 800 away and has to close up
    // without running into the leader.
    EXPECT_GT(d, 150.0f);
    EXPECT_LT(d, 260.0f);
    EXPECT_TRUE(follower->humanAI->IsInStandState());
    // Even when standing at its distance the follower keeps the one command, so that it can move
    // on when the leader does.
    EXPECT_EQ(M(follower).GetNumCommands(), 1);
    EXPECT_TRUE(follower->HasTalent(0x10000));
}

} // namespace

namespace {

// The walking room of the runner's level kit: over its 150 ledge by the
// climb nodes, and from the pool's surface node down to its deep one.
TEST_F(NpcMove, TheRoomsRoutesClimbTheLedgeAndDiveIntoThePool)
{
    // The room brings its own geometry and waypoints, so no Ground or Compile is called here.
    w.level.MovementRoom();
    oCNpc* climber = w.AddNpc(zVEC3(0.0f, 0.0f, -200.0f));
    M(climber).QueueGoRoute("RM_LEDGE150");
    ASSERT_GT(w.RunOut(climber, 600), 0);
    EXPECT_GT(w.Feet(climber).y, 120.0f) << "up on the ledge";

    // Too high to step onto and low enough for the body's middle to pass over.
    oCNpc* low = w.AddNpc(zVEC3(0.0f, 0.0f, -200.0f));
    M(low).QueueGoRoute("RM_LEDGE80");
    ASSERT_GT(w.RunOut(low, 600), 0);
    EXPECT_GT(w.Feet(low).y, 60.0f) << "up on the 80 ledge";

    oCNpc* diver = w.AddNpc(zVEC3(-850.0f, 0.0f, -600.0f));
    M(diver).QueueGoRoute("RM_POOL_DEEP");
    bool dived = false;
    // The loop ends with the first frame in dive mode, so the test does not ask for the arrival at
    // the deep node.
    for (int i = 0; i < 300 && !dived; ++i) {
        w.Frame();
        dived = diver->humanAI->GetWalkMode() == oCAniCtrl_Human::WALKMODE_DIVE;
    }
    EXPECT_TRUE(dived) << "the leg from S to D dives";
}

// The world's frame asks ahead for the next character's lines through the
// hooks the human AI fills in: they only ask for memory, so walks end where
// they end without them, and a plain vob that carries the characters' kind
// code, its pass between theirs, is left alone.
TEST_F(NpcMove, TheFrameLookAheadChangesNoWalkAndLeavesAPlainVobOfTheKindAlone)
{
    // Builds a world of its own for each run and returns the places in a fixed order, so that two
    // runs can be compared entry by entry.
    const auto walk = [](bool lookAhead) {
        oCNpcMoveWorld world;
        world.level.Ground(-3000, -3000, 3000, 3000);
        world.level.Compile();
        zCWayNode* nodes[4] = { world.Node("LA_0", zVEC3(0, 0, 0)), world.Node("LA_1", zVEC3(600, 0, 0)),
                                world.Node("LA_2", zVEC3(600, 0, 600)), world.Node("LA_3", zVEC3(0, 0, 600)) };
        // The modulo joins the last node to the first, which closes the square of 600 by 600.
        for (int i = 0; i < 4; ++i)
            world.Connect(nodes[i], nodes[(i + 1) % 4]);
        std::vector<zCVob*> order;
        for (int i = 0; i < 3; ++i) {
            oCNpc* npc = world.AddNpc(nodes[i]->GetPosition());
            // The first NPC goes to a neighbouring corner, the other two to the opposite one,
            // which takes two legs.
            npc->npcManager->QueueGoRoute(i == 2 ? "LA_0" : "LA_3");
            order.push_back(npc);
        }
        auto* plain = new zCVob;
        // The kind code is that of the characters but the object is no oCNpc, so code that cast by
        // the code alone would read beyond it.
        plain->vobType = zVOB_TYPE_NSC;
        world.level.world.InsertVob(plain);
        plain->SetSleepMode(zVOB_AWAKE);
        // Second place puts the plain vob between the first and the second NPC, where a look ahead
        // from either side meets it.
        order.insert(order.begin() + 1, plain);
        EXPECT_NE(zvobFrameCalls.AskForNextLines, nullptr) << "filled in with the human AI";
        // Clearing the shared table switches the look-ahead off for this run only if the world,
        // which fills it in, was made before.
        if (!lookAhead)
            zvobFrameCalls = zTVobFrameCalls();
        for (int frame = 0; frame < 80; ++frame) {
            zframeClock.frameTime = 40;
            zframeClock.SetFrameTime(40.0f);
            // The passes are called directly and in list order, so both runs do the same work in
            // the same sequence.
            for (zCVob* vob : order)
                vob->DoFrameActivity();
        }
        std::vector<zVEC3> places;
        for (zCVob* vob : order)
            places.push_back(vob->GetWorldPosition());
        return places;
    };
    // The run that clears the hooks comes first. The check in the second one thus also shows that
    // they are filled in again.
    const std::vector<zVEC3> without = walk(false);
    const std::vector<zVEC3> with = walk(true);
    ASSERT_EQ(with.size(), without.size());
    // Guards the comparison: two walks that never began would be equal as well.
    EXPECT_GT(oCNpcMoveWorld::FlatDistance(with[0], zVEC3(0, 0, 0)), 100.0f) << "the walk is under way";
    for (size_t i = 0; i < with.size(); ++i) {
        // Compared exactly and without a tolerance, since asking for memory must not change a
        // single bit of the result.
        EXPECT_EQ(with[i].x, without[i].x) << i;
        EXPECT_EQ(with[i].y, without[i].y) << i;
        EXPECT_EQ(with[i].z, without[i].z) << i;
    }
}

} // namespace
