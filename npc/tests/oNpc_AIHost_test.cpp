// ============================================================================
//  oNpc_AIHost_test.cpp - real characters driven by their command managers:
//  what the manager reads of an NPC, a line said through its queue, and the
//  test cutscene and a library line started as the debug key R starts them
// ============================================================================
#include "oNpc.h"
#include "oNpcSimKit.h"
#include "oNpcTestKit.h"

#include "z3d.h"
#include "zAIPlayer.h"
#include "zArchiver.h"
#include "zConfig.h"
#include "zWorldClasses.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

const std::string kData = SKARBEL_DATA_DIR;

class oCNpcAIHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : { "MINILIB_GER.CSS", "TEST03.CSS" })
            std::filesystem::copy_file(kData + "/cutscenes/" + file, root.root + "/" + file);
        zconfig.InitDefault(root.root);
        zframeClock.Reset();
        zsound = &sound;
        oCAI_NpcManager::playerHook = nullptr;                  // the NPC layer's own, from the first manager
    }
    void TearDown() override
    {
        for (oCNpc* npc : npcs) {
            npc->Disable();
            delete npc;
        }
        zsound = nullptr;
        zconfig.Clear();
        zframeClock.Reset();
        oCAI_NpcManager::playerHook = nullptr;
    }

    // An unbound character with its manager, in the kit's world.
    oCNpc* Make(const char* name, const zVEC3& at = zVEC3(0, 0, 0))
    {
        auto* npc = new oCNpc;
        npc->SetName(name);
        npc->CreateNpcManager();
        npc->Enable(at.x, at.y, at.z, nullptr, &kit.world);
        npcs.push_back(npc);
        return npc;
    }
    // The frames of every character: its queue, then its cutscene.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            zframeClock.frameTime = 40;
            zframeClock.SetFrameTime(40.0f);
            for (oCNpc* npc : npcs)
                npc->StateMachineDoAI();
        }
    }
    bool Traced(const std::string& line) const
    {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    static oCAI_NpcCommand* Command(oCNpc* npc, int index = 0)
    {
        return static_cast<oCAI_NpcCommand*>(npc->npcManager->GetCommand(index));
    }

    zCScratchRoot   root{ "npc-aihost" };
    oCNpcTestWorld  kit;
    zCLogRecorder   log;
    oTSimLog        trace;
    oCSimSound      sound{ &trace };
    CCSPlayer       player;
    std::vector<oCNpc*> npcs;
};

} // namespace

TEST_F(oCNpcAIHostTest, TheManagerReadsTheNpcThroughItsHost)
{
    oCNpc* anton = Make("ANTON");
    oCNpc* hero = Make("HERO", zVEC3(400, 0, 0));
    oCNpc::player = hero;
    oCAI_NpcManager* m = anton->npcManager;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetNpc(), &anton->aiHost);
    EXPECT_EQ(oCAI_NpcHost::OfVob(anton), &anton->aiHost);
    zCVob plain;
    EXPECT_EQ(oCAI_NpcHost::OfVob(&plain), nullptr);
    EXPECT_EQ(oCAI_NpcHost::OfVob(nullptr), nullptr);
    EXPECT_EQ(anton->aiHost.GetHostVob(), anton);
    EXPECT_EQ(anton->aiHost.GetNpcManager(), m);
    EXPECT_EQ(anton->GetAIManager(), m);
    EXPECT_EQ(oCAI_NpcManager::GetPlayer(), &hero->aiHost);

    // Guilds: a true guild above the humans' puts no weapon away.
    anton->block.guild = 5;
    anton->trueGuild = 18;
    EXPECT_EQ(anton->aiHost.GetGuild(), 5);
    EXPECT_EQ(anton->aiHost.GetTrueGuild(), 18);
    EXPECT_EQ(m->QueueRemoveWeapon(), -1);
    anton->trueGuild = 3;
    EXPECT_GT(m->QueueRemoveWeapon(), 0);

    // Hands and the weapon of the present fight mode.
    EXPECT_EQ(m->QueueDropItemInHand(0), 0) << "the right hand is empty";
    EXPECT_EQ(m->QueueThrowItemInHand(1.0f), 0);
    auto* sword = new oCItem;
    anton->PutInSlot(NPC_SLOT_RIGHTHAND, sword, 1);
    EXPECT_EQ(anton->aiHost.GetHandVob(0), sword);
    EXPECT_EQ(anton->aiHost.GetHandVob(1), nullptr);
    EXPECT_GT(m->QueueDropItemInHand(0), 0);
    anton->SetFightMode(3);
    EXPECT_EQ(anton->aiHost.GetActiveWeapon(), sword);
    anton->SetFightMode(1);
    EXPECT_EQ(anton->aiHost.GetActiveWeapon(), nullptr) << "fists";
    anton->RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0);
    delete sword;
    // A character carried in the hand can be thrown.
    oCNpc* carried = Make("CARRIED", zVEC3(0, 0, 50));
    anton->PutInSlot(NPC_SLOT_RIGHTHAND, carried, 1);
    EXPECT_GT(m->QueueThrowItemInHand(1.0f), 0);
    anton->RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0);

    // The attitude toward the player is the temporary one; the debug line shows it.
    anton->attitude = NPC_ATT_NEUTRAL;
    anton->tmpAttitude = NPC_ATT_HOSTILE;
    EXPECT_EQ(anton->aiHost.GetAttitude(&hero->aiHost), NPC_ATT_HOSTILE);
    EXPECT_EQ(anton->aiHost.GetAttitude(nullptr), NPC_ATT_NEUTRAL);
    EXPECT_EQ(anton->aiHost.IsTempAttitudeChanged(), 1);
    anton->StartAIState(6);
    EXPECT_EQ(anton->aiHost.GetStateName(), "ZS_CUTSCENE");
    anton->block.sensesRange = 500;
    EXPECT_EQ(anton->aiHost.PerceivesPlayer(), 1);
    const std::string line = anton->GetAIDebugText();
    EXPECT_NE(line.find("Attitude : hostile(1)"), std::string::npos) << line;
    EXPECT_NE(line.find("State : ZS_CUTSCENE"), std::string::npos) << line;
    EXPECT_NE(line.find("P.detect : yes"), std::string::npos) << line;
    hero->SetWorldPosition(zVEC3(600, 0, 0));
    EXPECT_EQ(anton->aiHost.PerceivesPlayer(), 0) << "beyond the senses' range";
    EXPECT_EQ(hero->aiHost.PerceivesPlayer(), 0) << "the player does not count himself";
    oCNpc::player = nullptr;
    EXPECT_EQ(oCAI_NpcManager::GetPlayer(), nullptr);
}

TEST_F(oCNpcAIHostTest, OutputUnitsAreLibraryLinesByName)
{
    oCNpc* anton = Make("ANTON");
    oCAI_NpcManager* m = anton->npcManager;
    EXPECT_EQ(anton->aiHost.GetOutputUnit("TEST_BYE"), player.FindLibraryBlock("TEST_BYE"));
    const int id = m->QueueOutputByName("TEST_BYE");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Command(anton)->commandType, AIT_OUTPUT);
    EXPECT_EQ(Command(anton)->intArg1, player.FindLibraryBlock("TEST_BYE"));
    for (const char* name : { "NO_SUCH_LINE", "$GREETINGS", "" }) {
        EXPECT_EQ(m->QueueOutputByName(name), 0) << name;
        EXPECT_TRUE(log.Contains("U:AI:No Output-unit number found:" + std::string(name))) << name;
    }
    EXPECT_EQ(m->GetNumCommands(), 1);
}

// The line plays at the character with its talking face and ends with the
// sound; while it plays the queue holds the character (the player's keys wait).
TEST_F(oCNpcAIHostTest, ARealNpcSaysALineThroughItsQueue)
{
    oCNpc* anton = Make("ANTON");
    EXPECT_EQ(anton->IsAIQueueEmpty(), 1);
    anton->npcManager->QueuePlaySound("LINE.WAV", "Hallo.");
    EXPECT_EQ(anton->IsAIQueueEmpty(), 0);
    Frames(1);
    EXPECT_TRUE(Traced("load LINE.WAV"));
    EXPECT_TRUE(Traced("play3D LINE.WAV at ANTON slot 2"));
    Frames(3);
    EXPECT_EQ(anton->IsAIQueueEmpty(), 0) << "the sound plays 200 ms";
    Frames(3);
    EXPECT_EQ(anton->IsAIQueueEmpty(), 1);
    EXPECT_TRUE(Traced("release LINE.WAV"));
}

// The debug key R with SHIFT: each character in turn stops its queue and
// joins "test03.CSS"; it starts when BERTA joins, both speak their lines
// through their queues, and at the end both are free again.
TEST_F(oCNpcAIHostTest, TheTestCutsceneAsTheDebugKeyStartsIt)
{
    oCNpc* anton = Make("ANTON");
    oCNpc* berta = Make("BERTA", zVEC3(200, 0, 0));
    oCNpc::player = berta;
    anton->StartAIState(6);
    anton->StopCommands();
    EXPECT_EQ(anton->npcManager->GetExecMode(), 0);
    EXPECT_EQ(player.StartCutscene("test03.CSS", " ", anton), 1);
    ASSERT_NE(anton->aiHost.cutscene, nullptr);
    EXPECT_LT(anton->aiHost.cutscene->startTime, 0.0f) << "waits for BERTA";
    Frames(3);
    EXPECT_EQ(anton->npcManager->GetNumCommands(), 0);
    berta->StartAIState(6);
    berta->StopCommands();
    EXPECT_EQ(player.StartCutscene("test03.CSS", " ", berta), 1);
    EXPECT_EQ(berta->aiHost.cutscene, anton->aiHost.cutscene) << "one running cutscene for both";
    EXPECT_GE(anton->aiHost.cutscene->startTime, 0.0f);

    bool spokeInCutscene = false;
    for (int frame = 0; frame < 200 && (anton->aiHost.inCutscene || berta->aiHost.inCutscene); ++frame) {
        Frames(1);
        for (oCNpc* npc : { anton, berta })
            for (int i = 0; i < npc->npcManager->GetNumCommands(); ++i)
                if (Command(npc, i)->commandType == AIT_PLAYSOUND)
                    spokeInCutscene = spokeInCutscene || Command(npc, i)->queuedInCutscene;
    }
    EXPECT_TRUE(spokeInCutscene);
    EXPECT_TRUE(Traced("play3D GER_TEST03_1.WAV at ANTON slot 2"));
    EXPECT_TRUE(Traced("play3D GER_TEST03_2.WAV at BERTA slot 2"));
    for (oCNpc* npc : { anton, berta }) {
        EXPECT_EQ(npc->aiHost.inCutscene, 0) << npc->GetName();
        EXPECT_EQ(npc->aiHost.cutscene, nullptr);
        EXPECT_EQ(npc->npcManager->GetExecMode(), 2) << "the queue runs as before";
        EXPECT_EQ(npc->IsAIQueueEmpty(), 1);
    }
    EXPECT_EQ(player.GetNumContexts(), 0);
}

TEST_F(oCNpcAIHostTest, TheDebugKeysLibraryLineForThePlayer)
{
    oCNpc* hero = Make("HERO");
    oCNpc::player = hero;
    EXPECT_EQ(player.PlayLibraryCutscene(0, hero), 1);
    EXPECT_EQ(hero->aiHost.inCutscene, 1);
    Frames(1);
    ASSERT_GT(hero->npcManager->GetNumCommands(), 0);
    EXPECT_EQ(Command(hero)->commandType, AIT_PLAYSOUND);
    EXPECT_EQ(Command(hero)->queuedInCutscene, 1);
    EXPECT_EQ(hero->IsAIQueueEmpty(), 0) << "the player's keys wait";
    Frames(100);
    EXPECT_TRUE(Traced("play3D GER_TEST_HELLO.WAV at HERO slot 2"));
    EXPECT_EQ(hero->aiHost.inCutscene, 0);
    EXPECT_EQ(player.GetNumContexts(), 0);

    // No such entry, no character: nothing starts.
    EXPECT_EQ(player.PlayLibraryCutscene(99, hero), 0);
    EXPECT_TRUE(log.Contains("U:CS: library entry 99 not found"));
    zCVob plain;
    EXPECT_EQ(player.PlayLibraryCutscene(0, &plain), 0);
    EXPECT_EQ(player.StartCutscene("test03.CSS", " ", &plain), 0);
    EXPECT_EQ(player.StartCutscene("test03.CSS", " ", nullptr), 0);
    EXPECT_EQ(hero->aiHost.inCutscene, 0);
    EXPECT_EQ(player.GetNumContexts(), 0);
}

// A character that goes while the cutscene runs leaves it: the other actor
// plays on without its queue and is free at the end.
TEST_F(oCNpcAIHostTest, ACharacterThatGoesLeavesTheCutsceneToTheOthers)
{
    oCNpc* anton = Make("ANTON");
    oCNpc* berta = Make("BERTA", zVEC3(200, 0, 0));
    oCNpc::player = berta;
    ASSERT_EQ(player.StartCutscene("test03.CSS", " ", anton), 1);
    ASSERT_EQ(player.StartCutscene("test03.CSS", " ", berta), 1);
    zCCSPlayerContext* context = berta->aiHost.cutscene;
    ASSERT_NE(context, nullptr);
    Frames(2);
    oCAI_NpcManager* gone = anton->npcManager;
    npcs.erase(npcs.begin());
    anton->Disable();
    delete anton;
    EXPECT_EQ(context->refCount, 1);
    for (int i = 0; i < context->vobs.GetNumInArray(); ++i)
        EXPECT_NE(context->vobs[i], static_cast<zCVob*>(anton));
    for (int i = 0; i < context->managers.GetNumInArray(); ++i)
        EXPECT_NE(context->managers[i], static_cast<zCAIManager*>(gone));
    for (int frame = 0; frame < 400 && berta->aiHost.inCutscene; ++frame)
        Frames(1);
    EXPECT_EQ(berta->aiHost.inCutscene, 0);
    EXPECT_EQ(player.GetNumContexts(), 0);
    EXPECT_TRUE(Traced("play3D GER_TEST03_2.WAV at BERTA slot 2"));
}

// A savegame's manager names its character: read back, it drives the
// character read before it, through that character's host. The character's
// own entries hold the manager; a later entry names the same one.
TEST_F(oCNpcAIHostTest, ASavegamesManagerDrivesTheCharacterReadBeforeIt)
{
    zCClassRegistration foundation{ zGetFoundationClassList() }, render{ zGetRenderClassList() },
        world{ zGetWorldClassList() }, gameBase{ zGetGameBaseClassList() }, character{ zGetCharacterClassList() },
        items{ zGetItemClassList() }, npcClasses{ zGetNpcClassList() }, npcAI{ zGetNpcAIClassList() };
    oCNpc* anton = Make("ANTON");
    anton->npcManager->QueueWait(1.0f);
    {
        zCArchiver arc;
        ASSERT_EQ(arc.OpenWriteFile("HOST.SAV", zARC_MODE_ASCII, 1), 1);
        arc.WriteObject("npc", anton);
        arc.WriteObject("manager", anton->npcManager);
        ASSERT_EQ(arc.Close(), 1);
    }
    zCArchiver arc;
    ASSERT_EQ(arc.OpenFile("HOST.SAV"), 1);
    zCObject* npcObject = arc.ReadObject("npc", nullptr);
    zCObject* managerObject = arc.ReadObject("manager", nullptr);
    arc.Close();
    auto* npc = dynamic_cast<oCNpc*>(npcObject);
    auto* manager = dynamic_cast<oCAI_NpcManager*>(managerObject);
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetNpc(), &npc->aiHost);
    ASSERT_EQ(manager->GetNumCommands(), 1);
    EXPECT_EQ(static_cast<oCAI_NpcCommand*>(manager->GetCommand(0))->npc, &npc->aiHost);
    EXPECT_EQ(manager, npc->npcManager) << "the character's savegame holds its manager; this entry names it again";
    npc->Disable();
    npcObject->Release();
}
