// ============================================================================
//  oAI_NpcManager_Speech_test.cpp - NPCs speak, show faces, play output units
//  and cutscenes, and ask the player: the executors on simulated characters
// ============================================================================
#include "oAI_NpcManager.h"
#include "oCSPlayer.h"
#include "oNpcSimKit.h"
#include "zModelTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The player hook is a lambda without captures, so the player it returns has to live at namespace
// scope. A test sets this to null to play without a player.
oCAI_NpcHost* s_player = nullptr;

// The sound system and both characters write into one trace, so a test can look for engine calls
// and character calls in the same list. The trace is declared before them because they keep its
// address and must be destroyed first.
class NpcSpeech : public ::testing::Test {
protected:
    zCLogRecorder   log;
    oTSimLog        trace;
    oCSimSound      sound{ &trace };
    CCSPlayer       player;
    oCSimNpc        hero{ "HERO", &trace };
    oCSimNpc        npc{ "ANTON", &trace, zVEC3(499, 0, 0) };

    void            SetUp() override
    {
        // Hook, sound system and clock are global, so they are set for each test and taken back in
        // TearDown, before the members they point to die.
        zframeClock.Reset();
        zsound = &sound;
        s_player = &hero;
        oCAI_NpcManager::playerHook = [] { return s_player; };
    }
    void            TearDown() override
    {
        oCAI_NpcManager::playerHook = nullptr;
        zsound = nullptr;
        zframeClock.Reset();
    }
    // One frame is 40 ms unless told otherwise, so Frames(5) lets 200 ms pass. The animations of a
    // model advance after the AI of that frame, and just for the npc.
    void            Frames(int n, float ms = 40.0f)
    {
        for (int i = 0; i < n; ++i) {
            oSimFrame({ &hero, &npc }, ms);
            if (npc.model)
                npc.model->ProcessAniFrame();
        }
    }
    // Compares whole lines: a subtitle with another colour or an added blank does not count as
    // found.
    bool            Traced(const std::string& line) const
    {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    void            FillLibrary(int n) { oSimFillLibrary(player, n, "LINE", "Zeile", "LINE.WAV"); }
};

// A model with the faces of attitude: one-shot, two seconds at 25 frames.
std::unique_ptr<zCModel> FaceModel()
{
    zCModelProtoBuilder builder;
    builder.Add({ .name = "S_NEUTRAL", .frames = 50 });
    builder.Add({ .name = "S_ANNOYED", .frames = 50 });
    builder.Add({ .name = "T_NOD", .frames = 10 });
    return std::unique_ptr<zCModel>(builder.MakeModel());
}

} // namespace

TEST_F(NpcSpeech, APlayerWithinReachHearsAndReadsTheLine)
{
    // The npc stands 499 units from the hero, near enough for the subtitle; the next test moves
    // him to 600 and gets none.
    npc.manager.QueuePlaySound("GER_TEST_HELLO.WAV", "Hallo, Fremder.");
    Frames(1);
    EXPECT_TRUE(Traced("ANTON subtitle \"Hallo, Fremder.\" color -1"));
    EXPECT_TRUE(Traced("load GER_TEST_HELLO.WAV"));
    EXPECT_TRUE(Traced("play3D GER_TEST_HELLO.WAV at ANTON slot 2"));
    EXPECT_TRUE(Traced("ANTON face V_TALK 1.000000 -2.000000"));
    Frames(4);                                                  // 200 ms of sound
    // Five frames have run, and the command still waits for its sound. Stopping the face,
    // releasing the handle and leaving the queue take place within the two frames that follow.
    EXPECT_EQ(npc.manager.GetNumCommands(), 1);
    EXPECT_FALSE(Traced("ANTON stop face V_TALK"));
    Frames(2);
    EXPECT_TRUE(Traced("ANTON stop face V_TALK"));
    EXPECT_TRUE(Traced("release GER_TEST_HELLO.WAV"));
    EXPECT_EQ(npc.manager.GetNumCommands(), 0);
}

TEST_F(NpcSpeech, FartherAwayOrWithoutAPlayerOnlyTheSoundIsHeard)
{
    npc.SetWorldPosition(zVEC3(600, 0, 0));
    npc.manager.QueuePlaySound("LINE.WAV", "Zu weit.");
    Frames(1);
    // The first line has already started, so this affects the second one. Eight frames are enough
    // for the first to end and the second to start, hence two play3D lines.
    s_player = nullptr;
    npc.manager.QueuePlaySound("LINE.WAV", "Niemand da.");
    Frames(8);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "play3D LINE.WAV at ANTON slot 2"), 2);
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("subtitle"), std::string::npos) << line;
}

TEST_F(NpcSpeech, ASoundThatDoesNotLoadEndsOnTheSecondCall)
{
    sound.missing.insert("GONE.WAV");
    const int id = npc.manager.QueuePlaySound("GONE.WAV", "Stumm.");
    Frames(1);
    EXPECT_TRUE(npc.manager.HasCommand(id));
    // The failed load does not end the command in its first frame. The second call marks it
    // deleted, and it can still be found because marked commands stay in the queue until a later
    // sweep.
    EXPECT_FALSE(static_cast<oCAI_NpcCommand*>(npc.manager.FindCommand(id))->IsDeleted());
    Frames(1);
    EXPECT_TRUE(npc.manager.FindCommand(id)->IsDeleted());
    EXPECT_TRUE(Traced("ANTON stop face V_TALK"));
}

TEST_F(NpcSpeech, ASoundCommandDeletedWhileSpeakingLetsGoOfItsEffect)
{
    npc.manager.QueuePlaySound("LINE.WAV", "Unterbrochen.");
    Frames(1);
    // Deletion is a mark, but it stops the talking face at once. The sound handle belongs to the
    // command object and is released when that object is destroyed.
    npc.manager.DeleteAllCommands();
    EXPECT_TRUE(Traced("ANTON stop face V_TALK"));
    EXPECT_FALSE(Traced("release LINE.WAV"));
    Frames(1);                                                  // the sweep destroys it
    EXPECT_TRUE(Traced("release LINE.WAV"));
}

TEST_F(NpcSpeech, ABareAnimationShowsTheFaceOfTheAttitude)
{
    auto model = FaceModel();
    npc.model = model.get();
    struct Row { int attitude; const char* face; };
    // An empty animation name asks for a face: attitudes 0 and 1 give the annoyed one, 2 and 3 the
    // neutral one.
    for (Row row : { Row{ 0, "S_ANNOYED" }, Row{ 1, "S_ANNOYED" }, Row{ 2, "S_NEUTRAL" }, Row{ 3, "S_NEUTRAL" } }) {
        npc.attitude = row.attitude;
        const int id = npc.manager.QueuePlayAni("");
        Frames(1);
        auto* command = static_cast<oCAI_NpcCommand*>(npc.manager.FindCommand(id));
        ASSERT_NE(command->ani, nullptr);
        EXPECT_EQ(command->ani->protoAni->aniName, row.face) << row.attitude;
        EXPECT_TRUE(command->ani->IsActive());
        // 60 frames are 2400 ms. The face takes 2000 ms, which leaves time for the command to
        // notice the end and be swept.
        Frames(60);                                             // the face ends, then the command
        EXPECT_FALSE(npc.manager.HasCommand(id)) << row.attitude;
    }
    const int nod = npc.manager.QueuePlayAni("T_NOD");
    EXPECT_EQ(static_cast<oCAI_NpcCommand*>(npc.manager.FindCommand(nod))->ani->protoAni->aniName, "T_NOD");
    // The model dies with this test body, while the npc lives on in the fixture; he must not keep
    // the pointer.
    npc.model = nullptr;
}

TEST_F(NpcSpeech, AnAnimationWithSoundPrintsInTheSpeakersColour)
{
    hero.manager.QueuePlayAniSound("t_nod", "line.wav", "Ja.");
    npc.manager.QueuePlayAniSound("t_nod", "line.wav", "Nein.");
    npc.manager.QueuePlayAniSound("t_nod", "", "");
    // No frame has run yet: the sound is loaded when the command is queued, under its name in
    // capitals.
    EXPECT_TRUE(Traced("load LINE.WAV"));
    Frames(1);
    EXPECT_TRUE(Traced("HERO subtitle \"Ja.\" color " + std::to_string(oCAI_NpcManager::GetPlayerTextColor())));
    EXPECT_TRUE(Traced("ANTON subtitle \"Nein.\" color " + std::to_string(oCAI_NpcManager::GetOtherTextColor())));
    EXPECT_EQ(static_cast<oCAI_NpcCommand*>(npc.manager.GetCommand(0))->intArg4, 2);   // the second handle
    Frames(8);                                                  // no animation: ends with its sound
    EXPECT_TRUE(Traced("release LINE.WAV"));
    EXPECT_EQ(hero.manager.GetNumCommands(), 0);
    Frames(2);
    EXPECT_EQ(npc.manager.GetNumCommands(), 0);                 // nothing to say: done on its next call
}

TEST_F(NpcSpeech, AnUnknownOutputUnitIsWarnedAndFinished)
{
    FillLibrary(40);
    npc.manager.QueueOutput(42);
    Frames(2);
    EXPECT_TRUE(log.Contains("U:AI:Output-unit-number 42 not found !"));
    EXPECT_EQ(npc.manager.GetNumCommands(), 0);
    EXPECT_EQ(npc.inCutscene, 0);
}

TEST_F(NpcSpeech, AnOutputUnitRunsAsTheNpcsCutsceneBeforeItsOlderCommands)
{
    // The unit's own commands carry the mark (CS). While the cutscene runs the execution mode is
    // 0, and the older wait is held back although it would take just one frame.
    FillLibrary(3);
    npc.manager.QueueOutput(1);
    npc.manager.QueueWait(0.04f);                               // queued before the cutscene
    Frames(1);                                                  // the unit starts
    EXPECT_EQ(npc.inCutscene, 1);
    EXPECT_EQ(npc.manager.GetExecMode(), 0);
    EXPECT_EQ(npc.QueueText(), "AIT_OUTPUT (D), AIT_WAIT, AIT_PLAYSOUND (CS), AIT_PLAYANI (CS)");
    Frames(1);
    EXPECT_EQ(npc.QueueText(), "AIT_WAIT, AIT_PLAYSOUND (CS), AIT_PLAYANI (CS)");
    EXPECT_TRUE(Traced("ANTON subtitle \"Zeile 1\" color -1"));
    // The limit of 200 frames, 8 seconds, turns a cutscene that does not end into a failed check
    // instead of a hanging test.
    int frames = 0;
    while (npc.inCutscene && frames++ < 200)
        Frames(1);
    EXPECT_EQ(npc.inCutscene, 0);
    EXPECT_EQ(npc.manager.GetExecMode(), 2);
    EXPECT_EQ(npc.cutscene, nullptr);
    EXPECT_EQ(player.GetNumContexts(), 0);
    EXPECT_EQ(npc.QueueText(), "AIT_WAIT");                     // the older one runs now
    Frames(2);
    EXPECT_EQ(npc.QueueText(), "");
}

TEST_F(NpcSpeech, AQuestionGoesToThePlayerAndWaitsForTheAnswer)
{
    // The wait of 10 seconds could not run out in five frames, so the empty queue at the end shows
    // that the question cleared the hero's commands.
    hero.manager.QueueWait(10.0f);
    const int id = npc.manager.QueueAsk("Willst du mit?", 1, 2);
    Frames(5);
    EXPECT_TRUE(Traced("ANTON ask \"Willst du mit?\" HERO"));
    auto asks = [](const std::string& line) { return line.find(" ask ") != std::string::npos; };
    // The ask command stays queued and is called again in later frames, yet puts its question
    // once.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), asks), 1);
    EXPECT_TRUE(npc.manager.HasCommand(id));
    EXPECT_EQ(hero.manager.GetNumCommands(), 0);
}

TEST_F(NpcSpeech, InACutsceneOnlyItsOwnCommandsRunAndAreDeleted)
{
    // Queued before the cutscene, so without the (CS) mark. During the cutscene DeleteAllCommands
    // passes over it; once inCutscene is 0 the same call marks both. No frame runs here, so marked
    // commands stay visible in the text.
    npc.manager.QueueWait(1.0f);
    npc.inCutscene = 1;
    npc.manager.SetExecMode(0);
    npc.manager.QueuePlayAni("");
    EXPECT_EQ(npc.QueueText(), "AIT_WAIT, AIT_PLAYANI (CS)");
    npc.manager.DeleteAllCommands();
    EXPECT_EQ(npc.QueueText(), "AIT_WAIT, AIT_PLAYANI (CS) (D)");
    npc.inCutscene = 0;
    npc.manager.DeleteAllCommands();
    EXPECT_EQ(npc.QueueText(), "AIT_WAIT (D), AIT_PLAYANI (CS) (D)");
}
