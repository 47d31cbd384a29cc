// ============================================================================
//  oAI_CmdMobs_test.cpp - seats, beds, interactive objects, sitting and
//  leaning on the spot
// ============================================================================
#include "oActorCmdFixture.h"

using Mobs = ActorCommands;

namespace {

// A manager whose walk never arrives.
class oCBlockedManager : public oCAI_NpcManager {
public:
    // False means not finished, so a walk ahead of another command holds that one back for as long
    // as this manager runs the queue.
    bool            ExecRobustTrace() override { return false; }
};

// Lists what is still to run, front first. Commands marked deleted can stay in the list for a
// while, so they are skipped; with nothing left the text is empty.
std::string QueueText(const oCAI_NpcManager& manager)
{
    std::string text;
    for (int i = 0; i < manager.GetNumCommands(); ++i)
        if (!manager.GetCommand(i)->IsDeleted())
            text += std::string(text.empty() ? "" : ", ")
                  + oCAI_NpcManager::GetTypeName(static_cast<oCAI_NpcCommand*>(manager.GetCommand(i))->commandType);
    return text;
}

} // namespace

// Two ways to have no seat: none set on the hero, and one whose freePlace is false. The empty log
// shows that the taken seat was not even stepped.
TEST_F(Mobs, NoFreeSeatEndsTheCommandAtOnceStanding)
{
    hero->manager.QueueSitChair();
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(anis, (std::vector<std::string>{ "S_RUN" }));

    oCActorMob full;
    full.freePlace = false;
    hero->seat = &full;
    hero->manager.QueueSitChair();
    EXPECT_EQ(RunOut(), 1);
    EXPECT_TRUE(full.log.empty());
}

TEST_F(Mobs, AFreeSeatIsWalkedToFirstThenSatOn)
{
    oCActorMob chair;
    chair.SetWorldPosition(zVEC3(300, 0, 0));
    hero->seat = &chair;
    hero->manager.QueueSitChair();
    Frames(1);
    // The walk was put in front by the sit command itself, which moves to index 1 and keeps the
    // chair as its target.
    EXPECT_EQ(QueueText(hero->manager), "AIT_ROBUSTTRACE, AIT_SITCHAIR");
    auto* trace = static_cast<oCAI_NpcCommand*>(hero->manager.GetCommand(0));
    EXPECT_EQ(trace->pos.x, 300.0f);
    // The walk ends 80 units beside the chair's origin along z, not on the origin.
    EXPECT_EQ(trace->pos.z, -80.0f);
    auto* sit = static_cast<oCAI_NpcCommand*>(hero->manager.GetCommand(1));
    EXPECT_EQ(sit->GetTargetVob(), &chair);
    EXPECT_EQ(sit->dir.x, 300.0f);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(chair.state, 1);
    EXPECT_EQ(hero->GetInteractMob(), &chair);
    EXPECT_EQ(chair.log, (std::vector<std::string>{ "step 0" }));
}

TEST_F(Mobs, ARefusingObjectIsReportedOnce)
{
    oCActorMob bed;
    bed.refuse = true;
    hero->bed = &bed;
    hero->manager.QueueLieBed();
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(log.Count("U:AI:Npc-Mob-Interaction failed (HERO)"), 1);
    EXPECT_EQ(hero->GetInteractMob(), nullptr);

    // Without this the bed's message would still be counted and the check below would find 2.
    log.Clear();
    oCActorMob chest;
    chest.refuse = true;
    hero->manager.QueueUseMob(&chest);
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(log.Count("U:AI:Npc-Mob-Interaction failed (HERO)"), 1);
}

TEST_F(Mobs, AChestIsOpenedLeftAndClosed)
{
    oCActorMob chest;
    chest.finalState = 2;
    hero->manager.QueueUseMob(&chest);
    std::vector<std::string> steps;
    // One sample a frame until the front command is done; the cap of 20 keeps a command that never
    // ends from hanging the test.
    for (int i = 0; i < 20 && hero->manager.GetNumCommands() > 0 && !hero->manager.GetCommand(0)->IsDeleted(); ++i) {
        Frames(1);
        steps.push_back(std::to_string(chest.state) + (hero->GetInteractMob() ? " in use" : " free"));
    }
    // Each entry names the state before the change: step 0 gives 1, step 1 gives the final 2,
    // leave 2 gives 1 and leave 1 gives 0. That is one change a frame, and the fifth frame only
    // lets the chest go.
    EXPECT_EQ(chest.log, (std::vector<std::string>{ "step 0", "step 1", "leave 2", "leave 1" }));
    EXPECT_EQ(steps, (std::vector<std::string>{ "1 in use", "2 in use", "1 in use", "0 in use", "0 free" }));
}

TEST_F(Mobs, LeaningEndsOnlyOnceTheLeanRuns)
{
    hero->manager.QueueLean(zVEC3(100, 0, 0), zVEC3(1, 0, 0));
    Frames(1);
    // The ranges are kept squared: 10 * 10 = 100 and 40 * 40 = 1600.
    EXPECT_EQ(hero->manager.disR0, 100.0f);                     // ranges 10 and 40
    EXPECT_EQ(hero->manager.disR1, 1600.0f);
    int frames = RunOut();
    ASSERT_GT(frames, 0);
    EXPECT_EQ(anis.back(), "S_LEAN");
    EXPECT_EQ(anis[anis.size() - 2], "T_STAND_2_LEAN");
    const zVEC3 at = hero->GetWorldPosition();
    EXPECT_FLOAT_EQ(at.x, 100.0f);                              // placed exactly on arrival
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    EXPECT_NEAR(hero->GetWorldAtVector().x, 1.0f, 0.02f);       // facing pos + dir
}

TEST_F(Mobs, AnUnreachableLeaningPlaceKeepsTheCommandPending)
{
    auto* blocked = new oCBlockedManager;
    // The same NPC driven by a manager whose walk cannot arrive.
    blocked->SetNpc(hero.get());
    const int id = blocked->QueueLean(zVEC3(100, 0, 0), zVEC3(1, 0, 0));
    // Driven by hand on the blocked manager, commands first and then the animation; the hero's own
    // queue is not processed here.
    for (int i = 0; i < 100; ++i) {
        blocked->ProcessCommands();
        hero->model->ProcessAniFrame();
    }
    // A finished command may still be listed, marked as deleted, so both checks are needed to show
    // it pending.
    EXPECT_TRUE(blocked->HasCommand(id));
    EXPECT_FALSE(blocked->FindCommand(id)->IsDeleted());
    EXPECT_EQ(oActorAniOf(hero->model), "S_RUN");
    blocked->Release();
}

TEST_F(Mobs, SittingOnTheSpotTurnsAndSitsDown)
{
    auto* sit = new oCAI_NpcCommand(AIT_SIT);
    sit->pos = zVEC3(0, 50, 5);
    // Against 2000 units the 5 in pos.z turn the heading by only about 0.14 degrees, well inside
    // the tolerance below.
    sit->dir = zVEC3(-2000, 0, 0);
    hero->manager.AppendNpcCommand(sit);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(anis.back(), "S_SITF");
    EXPECT_FLOAT_EQ(hero->GetWorldPosition().y, 0.0f);          // at the NPC's own height
    EXPECT_NEAR(hero->GetWorldAtVector().x, -1.0f, 0.02f);
}

// The same arguments as the lean above, but the command is done in one frame and x stays 0 instead
// of becoming 100.
TEST_F(Mobs, LyingOnTheSpotDoesNothing)
{
    hero->manager.QueueLie(zVEC3(100, 0, 0), zVEC3(1, 0, 0));
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(hero->GetWorldPosition().x, 0.0f);
}
