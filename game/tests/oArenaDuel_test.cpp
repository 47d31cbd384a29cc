// ============================================================================
//  oArenaDuel_test.cpp - the two arena fighters in the game session, as the
//  console puts them there: from the arena's view point both are inserted,
//  walk to their spots, challenge each other and fight with their fists
//  until one lies dead; a savegame taken mid-fight goes on the same way
// ============================================================================
#include "oGameSessionTest.h"

#include "oGameConsole.h"
#include "win.h"
#include "oAI_NpcManager.h"
#include "zFrameClock.h"
#include "zModel.h"

namespace {

class oArenaDuelTest : public oGameContentSessionTest {
protected:
    void SetUp() override
    {
        oGameContentSessionTest::SetUp();
        winSeedRandom();                                        // as the program's start does: the fight AI draws its moves
        NewGameInHalls("-TESTMODE");
    }

    zTEXT Console(const zTEXT& line)
    {
        zTEXT reply;
        ConsoleEvalFunc(line, reply);
        return reply;
    }

    // As the display test's keys do it: to the view point, the red fighter
    // ahead, a quarter turn, the blue one ahead, and back; `red` and `blue`
    // are theirs.
    void InsertFighters()
    {
        EXPECT_EQ(Console("goto waypoint arena_view"), "Player beamed to Waypoint ARENA_VIEW.");
        EXPECT_EQ(Console("insert arena_red"), "'ARENA_RED' inserted");
        oCNpc* player = session->GetPlayer();
        ASSERT_NE(player, nullptr);
        player->RotateLocal(zVEC3(0.0f, 1.0f, 0.0f), 90.0f);
        EXPECT_EQ(Console("insert arena_blue"), "'ARENA_BLUE' inserted");
        player->RotateLocal(zVEC3(0.0f, 1.0f, 0.0f), -90.0f);
        red = Fighter("ARENA_RED");
        blue = Fighter("ARENA_BLUE");
        ASSERT_NE(red, nullptr);
        ASSERT_NE(blue, nullptr);
    }

    oCNpc* red = nullptr;
    oCNpc* blue = nullptr;

    // The session's live NPC of that instance, or null.
    static oCNpc* Fighter(const char* instance)
    {
        for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
            if (npc->GetInstanceName() == instance)
                return npc;
        return nullptr;
    }

    static bool Fighting(oCNpc* npc, oCNpc* foe)
    {
        return npc && foe && npc->stateMachine.stateName == "ZS_ATTACK" && npc->GetFightMode() == 1 &&
               npc->GetEnemy() == foe;
    }

    // Frames until `done` holds, at most `frames`; the frames run.
    template <class Done>
    int RunUntil(int frames, Done done)
    {
        int frame = 0;
        for (; frame < frames && !done(); ++frame)
            session->RunFrame();
        return frame;
    }

    static std::string Where(oCNpc* npc)
    {
        const zVEC3 p = npc->GetWorldPosition();
        return std::string(npc->GetInstanceName().c_str()) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
               ", " + std::to_string(p.z) + ") in " + npc->stateMachine.stateName.c_str() + " fight mode " +
               std::to_string(npc->GetFightMode()) + " hp " + std::to_string(Hp(npc)) + " queue " + Queue(npc) +
               " anis " + Anis(npc) + " sleep " + std::to_string(npc->sleepMode) + " cam " +
               std::to_string(npc->GetModel() ? npc->GetModel()->modelDistToCam : -1.0f) + "\n";
    }

    static std::string Queue(oCNpc* npc)
    {
        std::string text;
        if (oCAI_NpcManager* manager = npc->npcManager) {
            const auto debug = manager->GetDebugInfoLines(0, 1);
            for (int i = 1; i < debug.GetNumInArray(); i++)
                text += (i > 1 ? ", " : "") + std::string(debug[i].text.c_str());
        }
        return "[" + text + "]";
    }

    static std::string Anis(oCNpc* npc)
    {
        std::string text;
        if (zCModel* model = npc->GetModel())
            for (int i = 0; i < model->numActiveAnis; i++)
                if (const zCModelAniInst* ani = model->aniChannels[i]; ani && ani->protoAni)
                    text += std::string(ani->protoAni->aniName.c_str()) + (ani->IsFadingOut() ? "(out) " : " ");
        return "[" + text + "]";
    }

    static int Hp(oCNpc* npc) { return npc->GetAttribute(NPC_ATR_HITPOINTS); }

    // The game layer's report lines and the faults, the last 80.
    std::string Dump() const
    {
        std::vector<std::string> kept;
        for (const std::string& line : log->Lines())
            if (line.find("U:") != std::string::npos || line.find("Fault:") != std::string::npos)
                kept.push_back(line);
        std::string all;
        for (size_t i = kept.size() > 80 ? kept.size() - 80 : 0; i < kept.size(); ++i)
            all += kept[i] + "\n";
        return all;
    }
};

// They come to blows (the weaker blue one gets hurt), one of them dies
// within a minute of the challenge, the death is reported once, and the
// winner goes back to its spot.
TEST_F(oArenaDuelTest, TheFightersDuelUntilOneLiesDead)
{
    ASSERT_NO_FATAL_FAILURE(InsertFighters());
    const int challenge = RunUntil(1500, [&] { return Fighting(red, blue) && Fighting(blue, red); });
    ASSERT_LT(challenge, 1500) << "the two never went for each other\n" << Dump() << Where(red) << Where(blue);
    EXPECT_TRUE(log->Contains("U:AI: Reading Script-fight-ai finished")) << "the fight tables were read";
    const int fight = RunUntil(1500, [&] { return red->IsDead() || blue->IsDead(); });
    ASSERT_LT(fight, 1500) << "nobody died within a minute of the challenge\n" << Dump() << Where(red) << Where(blue);
    oCNpc* dead = red->IsDead() ? red : blue;
    oCNpc* winner = dead == red ? blue : red;
    EXPECT_EQ(log->Count("U:NPC:" + dead->GetName() + " died."), 1);
    EXPECT_LT(Hp(dead), 1);
    const zVEC3 spot = winner == red ? zVEC3(800.0f, 0.0f, -900.0f) : zVEC3(1200.0f, 0.0f, -900.0f);
    const auto atSpot = [&] {
        const zVEC3 d = winner->GetWorldPosition() - spot;
        return winner->stateMachine.stateName == "ZS_ARENA" && winner->GetFightMode() == 0 && d.x * d.x + d.z * d.z < 100.0f * 100.0f;
    };
    RunUntil(1000, atSpot);
    EXPECT_TRUE(atSpot()) << "the winner went back to its spot with its fists down\n" << Where(winner);
    EXPECT_EQ(log->Count("U:NPC:" + dead->GetName() + " died."), 1) << "dying once";
    EXPECT_EQ(log->Count("U:ANI: Wrong optimal Frame"), 0) << "every attack names its hit frame";
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

// SAVE GAME mid-fight, a step of the player, LOAD GAME: both are back where
// they stood, in ATTACK against each other with the hit points they had,
// and the fight goes on until one of them dies.
TEST_F(oArenaDuelTest, ADuelSavedMidFightGoesOnAfterTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(InsertFighters());
    const int hurt = RunUntil(3000, [&] { return Fighting(red, blue) && Hp(blue) < 60 && Hp(blue) > 20; });
    ASSERT_LT(hurt, 3000) << "no blow landed\n" << Dump();
    const zVEC3 redAt = red->GetWorldPosition(), blueAt = blue->GetWorldPosition();
    const int redHp = Hp(red), blueHp = Hp(blue);
    Console("save game");
    session->GetPlayer()->SetWorldPosition(session->GetPlayer()->GetWorldPosition() + zVEC3(100.0f, 0.0f, 0.0f));
    session->RunFrame();
    Console("load game");
    red = Fighter("ARENA_RED");
    blue = Fighter("ARENA_BLUE");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_LT((red->GetWorldPosition() - redAt).Length(), 1.0f);
    EXPECT_LT((blue->GetWorldPosition() - blueAt).Length(), 1.0f);
    EXPECT_EQ(Hp(red), redHp);
    EXPECT_EQ(Hp(blue), blueHp);
    EXPECT_TRUE(Fighting(red, blue)) << red->stateMachine.stateName << " " << red->GetFightMode();
    EXPECT_EQ(blue->stateMachine.stateName, "ZS_ATTACK");
    EXPECT_EQ(blue->GetEnemy(), red);
    const int rest = RunUntil(1500, [&] { return red->IsDead() || blue->IsDead(); });
    EXPECT_LT(rest, 1500) << "the loaded fight never ended\n" << Dump() << Where(red) << Where(blue);
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

} // namespace
