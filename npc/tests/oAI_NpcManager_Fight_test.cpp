// ============================================================================
//  oAI_NpcManager_Fight_test.cpp - single attacks, defending, the acid spit
//  and the attack from the water on fighters of a fist figure; followers
//  jumping after their leader
// ============================================================================
#include "oNpcFightKit.h"
#include "oNpcMoveKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using H = oCAniCtrl_Human;

class NpcFight : public ::testing::Test {
protected:
    oCNpc* Fighter(const zVEC3& at, const zVEC3& facing = zVEC3(0.0f, 0.0f, 1.0f))
    {
        npcs.emplace_back(oMakeFistFighter(at, facing));
        return npcs.back().get();
    }
    static oCAI_NpcCommand* Queue(oCNpc* npc, int type)
    {
        auto* c = new oCAI_NpcCommand(type);
        npc->npcManager->AppendNpcCommand(c);
        return c;
    }
    void Frame(float ms = 40.0f)
    {
        zframeClock.frameTime = uint32_t(ms);
        zframeClock.SetFrameTime(ms);
        for (auto& npc : npcs) {
            npc->npcManager->ProcessCommands();
            npc->GetModel()->ProcessAniFrame();
        }
    }
    // Frames until the NPC's queue is done, and the animations it ran
    // through, each once in the order they began; -1: not within `limit`.
    int RunOut(oCNpc* npc, int limit, std::vector<std::string>* seen = nullptr)
    {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            const std::string now = oActorAniOf(npc->GetModel());
            if (seen && (seen->empty() || seen->back() != now))
                seen->push_back(now);
            if (oCNpcMoveWorld::Idle(npc))
                return i;
        }
        return -1;
    }
    // The fight step run directly, as the state machine does.
    static bool Step(oCNpc* npc, oCAI_NpcCommand& command)
    {
        command.npc = npc->npcManager->npc;
        return npc->npcManager->ExecuteCommand(&command);
    }
    static int Queued(oCNpc* npc, int type)
    {
        int n = 0;
        for (int i = 0; i < npc->npcManager->GetNumCommands(); i++)
            if (auto* c = dynamic_cast<oCAI_NpcCommand*>(npc->npcManager->GetCommand(i)))
                n += c->commandType == type && !c->IsDeleted() ? 1 : 0;
        return n;
    }
    static float Heading(oCNpc* npc)
    {
        const zVEC3 at = npc->GetWorldAtVector();
        return std::atan2(at.x, at.z) * 57.2957795f;
    }
    static zCModelAniInst* Ani(oCNpc* npc, const char* name) { return npc->GetModel()->GetAniInst(name); }

    oTNpcMoveClasses classes;
    zCLogRecorder   log;
    std::vector<std::unique_ptr<oCNpc>> npcs;
};

// A side attack strikes the nearest NPC on its side, not the one in front,
// and keeps the aim or walks on as asked.
TEST_F(NpcFight, ASideAttackStrikesTheNeighbourOnItsSide)
{
    struct { bool left; int flag; const char* last; } cases[] = {
        { true, 1, "S_FISTAIM" }, { false, 0, "T_FISTAIM_2_FISTWALK" },
    };
    for (const auto& c : cases) {
        npcs.clear();
        oCNpc* hero = Fighter(zVEC3(0.0f));
        oCNpc* ahead = Fighter(zVEC3(0.0f, 0.0f, 90.0f), zVEC3(0.0f, 0.0f, -1.0f));
        oCNpc* left = Fighter(zVEC3(-80.0f, 0.0f, 80.0f));                      // azimuth -45, class 1
        oCNpc* right = Fighter(zVEC3(100.0f, 0.0f, 100.0f));                    // azimuth 45, class 2
        hero->vobList = { ahead, left, right };
        hero->SetFocusNpc(ahead);
        hero->enemy = ahead;
        const int id = hero->npcManager->QueueAutoHit(Ani(hero, c.left ? "T_FISTATTACKL" : "T_FISTATTACKR"), c.flag);
        ASSERT_NE(id, 0);
        std::vector<std::string> seen;
        const int frames = RunOut(hero, 60, &seen);
        EXPECT_GT(frames, 10) << "the way to the aim and the whole attack";
        EXPECT_EQ(seen.front(), "T_FISTWALK_2_FISTAIM");
        EXPECT_EQ(seen[2], c.left ? "T_FISTATTACKL" : "T_FISTATTACKR");
        EXPECT_EQ(seen.back(), c.last);
        oCNpc* struck = c.left ? left : right;
        EXPECT_EQ(hero->enemy, struck);
        for (oCNpc* other : { ahead, left, right })
            EXPECT_EQ(other->block.attribute[NPC_ATR_HITPOINTS], other == struck ? 90 : 100)
                << (c.left ? "left" : "right");
    }
}

// A combo blow ends in its loop, where only the player could order the next
// one: the NPC goes back to the aim and the command ends there.
TEST_F(NpcFight, AComboBlowGoesBackFromItsEndLoopToTheAim)
{
    oCNpc* hero = Fighter(zVEC3(0.0f));
    oCNpc* ahead = Fighter(zVEC3(0.0f, 0.0f, 90.0f), zVEC3(0.0f, 0.0f, -1.0f));
    hero->enemy = ahead;
    ASSERT_NE(hero->npcManager->QueueAutoHit(Ani(hero, "T_FISTAT2"), 1), 0);
    std::vector<std::string> seen;
    EXPECT_GT(RunOut(hero, 100, &seen), 0) << "the attack never ended";
    const auto at = [&](const char* name) { return std::find(seen.begin(), seen.end(), name) - seen.begin(); };
    EXPECT_LT(at("S_FISTAT2END"), at("T_FISTAT2BACK"));
    EXPECT_LT(at("T_FISTAT2BACK"), int(seen.size()));
    EXPECT_EQ(seen.back(), "S_FISTAIM");
}

TEST_F(NpcFight, AnAttackWithoutAnAimStandOrAnimationEndsAtOnce)
{
    oCNpc* hero = Fighter(zVEC3(0.0f));
    Queue(hero, AIT_AUTOHIT);                                                   // no animation
    EXPECT_EQ(RunOut(hero, 3), 1);
    hero->humanAI->Slot(H::CUR_AIM) = nullptr;
    hero->npcManager->QueueAutoHit(Ani(hero, "T_FISTAT1"), 1);
    EXPECT_EQ(RunOut(hero, 3), 1) << "no stand to attack from";
}

// The defence: a dead enemy ends it with the weapon put away and the state
// ended; a far one is run to, one at class 3 walked to; from the aim stand,
// facing an attacker, the parade is queued once its moment has passed.
TEST_F(NpcFight, DefendingEndsWithTheEnemyApproachesItAndParriesItsBlow)
{
    oCNpc* guard = Fighter(zVEC3(0.0f));
    oCNpc* foe = Fighter(zVEC3(0.0f, 0.0f, 120.0f), zVEC3(0.0f, 0.0f, -1.0f));
    guard->enemy = foe;
    oCAI_NpcCommand defend(AIT_DEFEND);

    // Not in the aim stand yet: it stands and raises its fists.
    EXPECT_FALSE(Step(guard, defend));
    EXPECT_EQ(defend.flag, 1);
    EXPECT_TRUE(Ani(guard, "T_FISTWALK_2_FISTAIM")->IsActive());
    for (int i = 0; i < 8; i++)
        Frame();
    ASSERT_TRUE(Ani(guard, "S_FISTAIM")->IsActive());

    // The foe strikes: while its blow is yet to come no parade...
    zCModelAniInst* blow = Ani(foe, "T_FISTAT1");
    foe->GetModel()->StartAniInst(blow, zCModel::zMDL_STARTANI_DEFAULT);
    foe->humanAI->Slot(H::ANI_ATTACK) = blow;
    foe->humanAI->hitCheckArmed = 1;
    foe->humanAI->optimalFrame = 20;                                           // the guard needs 12 frames to parry
    blow->actFrame = 0.0f;
    EXPECT_FALSE(Step(guard, defend));
    EXPECT_FALSE(Step(guard, defend));
    EXPECT_EQ(Queued(guard, AIT_PARADE), 0);
    // ... and once its moment has passed, the parade is queued.
    blow->actFrame = 9.0f;
    EXPECT_FALSE(Step(guard, defend));
    EXPECT_EQ(Queued(guard, AIT_PARADE), 1);
    EXPECT_EQ(defend.GetTargetVob(), foe);

    // Class 3 walks a step, class 5 runs to the place around the foe.
    guard->npcManager->DeleteAllCommands();
    foe->SetWorldPosition(zVEC3(0.0f, 0.0f, 250.0f));
    guard->GetModel()->StartAni("S_FISTWALK", zCModel::zMDL_STARTANI_DEFAULT);
    EXPECT_FALSE(Step(guard, defend));
    EXPECT_TRUE(Ani(guard, "S_FISTWALKL")->IsActive());
    foe->SetWorldPosition(zVEC3(0.0f, 0.0f, 2000.0f));
    EXPECT_FALSE(Step(guard, defend));
    EXPECT_FLOAT_EQ(defend.value2.f, 200.0f) << "the place at base + 2 steps";

    guard->npcManager->DeleteAllCommands();                                     // what the approach queued
    // Dead: over in this frame, the weapon away for guild 17 too (the fight
    // step puts it away up to 16 only).
    foe->block.attribute[NPC_ATR_HITPOINTS] = 0;
    guard->trueGuild = 17;
    guard->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
    EXPECT_TRUE(Step(guard, defend));
    EXPECT_EQ(guard->GetProgramState(), oCNpcStateMachine::NPC_AISTATE_NONE);
    EXPECT_GE(Queued(guard, AIT_STAND), 1) << "the state's end stands it up from the aim too";
    EXPECT_EQ(Queued(guard, AIT_REMOVEWEAPON), 1);
}

// The spit: the back turned to the target, the spit, the face turned back.
TEST_F(NpcFight, TheAcidSpitTurnsAwaySpitsAndTurnsBack)
{
    oCNpc* lurker = Fighter(zVEC3(0.0f));
    oCNpc* prey = Fighter(zVEC3(0.0f, 0.0f, 300.0f));
    lurker->GetModel()->StartAni("S_FISTAIM", zCModel::zMDL_STARTANI_DEFAULT);
    lurker->npcManager->QueueAcidAttack(prey, Ani(lurker, "T_SPIT"));
    float furthest = 0.0f;
    bool spat = false, spatFacingAway = false;
    int frames = -1;
    for (int i = 1; i <= 120 && frames < 0; i++) {
        Frame();
        furthest = std::max(furthest, std::fabs(Heading(lurker)));
        if (Ani(lurker, "T_SPIT")->IsActive() && !spat) {
            spat = true;
            spatFacingAway = std::fabs(Heading(lurker)) > 179.0f;
        }
        if (oCNpcMoveWorld::Idle(lurker))
            frames = i;
    }
    EXPECT_GT(frames, 30) << "half a turn, the spit, half a turn back";
    EXPECT_TRUE(spat);
    EXPECT_TRUE(spatFacingAway);
    EXPECT_NEAR(Heading(lurker), 0.0f, 1.0f);
    EXPECT_TRUE(Ani(lurker, "S_FISTAIM")->IsActive());
}

// The attack from the water keeps the swim state while swimming, the dive
// state otherwise, and ends with its animation.
TEST_F(NpcFight, TheAttackFromTheWaterHoldsTheSwimOrDiveStateUntilItsAnimationEnds)
{
    for (bool swimming : { true, false }) {
        npcs.clear();
        oCNpc* fish = Fighter(zVEC3(0.0f));
        fish->block.guild = fish->trueGuild = 21;
        if (swimming)
            fish->GetModel()->StartAni("S_SWIM", zCModel::zMDL_STARTANI_DEFAULT);
        fish->humanAI->SetMoveState(zMV_STATE_GROUND);
        ASSERT_NE(fish->npcManager->QueueWaterAttack(Ani(fish, "S_SWIM")), 0);
        Frame();
        EXPECT_EQ(fish->humanAI->moveState, swimming ? zMV_STATE_SWIM : zMV_STATE_DIVE);
        fish->humanAI->SetMoveState(zMV_STATE_GROUND);
        EXPECT_EQ(RunOut(fish, 20), 5) << "the rest of the attack's six frames";
        EXPECT_EQ(fish->humanAI->moveState, swimming ? zMV_STATE_SWIM : zMV_STATE_DIVE);
    }
}

// Every follower queues the jump after its leader; the last id comes back.
TEST_F(NpcFight, FollowersJumpAfterTheirLeaderAndWalkOn)
{
    oCNpc leader, first, second;
    first.SetLeader(&leader);
    second.SetLeader(&leader);
    EXPECT_EQ(oCNpc().FollowersJump(zVEC3(0.0f), zVEC3(1.0f)), 0) << "nobody follows";
    const zVEC3 from(10.0f, 0.0f, 20.0f), to(10.0f, 0.0f, 1020.0f);
    const int id = leader.FollowersJump(from, to);
    for (oCNpc* follower : { &first, &second }) {
        oCAI_NpcManager* m = follower->npcManager;
        ASSERT_EQ(m->GetNumCommands(), 4);
        const int types[] = { AIT_SETWALKMODE, AIT_JUMPFORWARD, AIT_ROBUSTTRACE, AIT_SETWALKMODE };
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(static_cast<oCAI_NpcCommand*>(m->GetCommand(i))->commandType, types[i]) << i;
        auto* jump = static_cast<oCAI_NpcCommand*>(m->GetCommand(1));
        auto* trace = static_cast<oCAI_NpcCommand*>(m->GetCommand(2));
        EXPECT_EQ(static_cast<oCAI_NpcCommand*>(m->GetCommand(0))->intArg4, 0);
        EXPECT_EQ(static_cast<oCAI_NpcCommand*>(m->GetCommand(3))->intArg4, 1);
        EXPECT_EQ(jump->pos.z, to.z);
        EXPECT_EQ(trace->pos.z, from.z);
        EXPECT_EQ(trace->flag, 1);
    }
    EXPECT_EQ(id, first.npcManager->GetCommand(3)->GetID()) << "the list's head joined last";
}

} // namespace
