// ============================================================================
//  oGameSpeech_test.cpp - the running game's characters speak through their
//  command queues: the debug key R plays the test cutscene for the focus
//  character and the player in the hall, and a character told to play an
//  animation without a name shows its mood on the humanoid figure
// ============================================================================
#include "oGameSessionTest.h"

#include "oAI_NpcManager.h"
#include "oCSPlayer.h"
#include "oGameKeys.h"

#include "winInput.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zMorphMesh.h"

#include <functional>
#include <map>
#include <set>

namespace {

enum { SHIFT = 16, CTRL = 17, UP = 294 };

class oGameSpeechTest : public oGameContentSessionTest {
protected:
    void TearDown() override
    {
        WinKeyState[SHIFT] = WinKeyState[CTRL] = WinKeyState[UP] = 0;
        oGameContentSessionTest::TearDown();
    }

    // A new game in the hall, and a character of the game's 150 before the player.
    void NewGameInTheHall()
    {
        StartEngine("-ZNOSOUND -ZNOMUSIC");
        zoptions->SetString("gameScripts", "GAME.SRC");
        zoptions->SetString("gamePath", "HALLS.TVX");
        NewGame();
        session->timeStep = 0.04f;
    }
    oCNpc* HallWith(const char* instance = "HALL_SCRIBE")
    {
        NewGameInTheHall();
        oCNpc* hero = session->GetPlayer();
        auto* npc = dynamic_cast<oCNpc*>(session->GetWorld()->CreateVob(zVOB_TYPE_NSC, zTEXT(instance)));
        if (!hero || !npc)
            return nullptr;
        npc->EnableAt(hero->GetWorldPosition() + hero->GetWorldAtVector() * 150.0f, nullptr);
        return npc;
    }
    oCNpc* HallWithScribe() { return HallWith(); }

    // The waves the characters' queues play, "NAME WAVE" in the order they
    // start, over frames until every queue is empty and no cutscene holds
    // them (at most `limit`).
    // The text window's lines seen meanwhile are kept in `shown`. With `until`
    // the frames end as soon as it holds.
    std::vector<std::string> Spoken(std::initializer_list<oCNpc*> npcs, int limit,
                                    const std::function<bool()>& until = nullptr)
    {
        std::vector<std::string> spoken;
        std::set<std::pair<oCNpc*, int>> seen;
        for (int frame = 0; frame < limit; ++frame) {
            session->RunFrame();
            const std::string text = TextWindow();
            if (!text.empty() && shown.find(text) == std::string::npos)
                shown += text + "\n";
            if (until && until())
                break;
            bool busy = false;
            for (oCNpc* npc : npcs) {
                oCAI_NpcManager* m = npc->npcManager;
                busy = busy || !m->IsEmpty() || npc->aiHost.inCutscene;
                for (int i = 0; i < m->GetNumCommands(); ++i) {
                    auto* command = static_cast<oCAI_NpcCommand*>(m->GetCommand(i));
                    if (command->commandType == AIT_PLAYSOUND && !command->IsDeleted() &&
                        seen.insert({ npc, command->GetID() }).second)
                        spoken.push_back(std::string(npc->GetInstanceName()) + " " + std::string(command->name));
                }
            }
            if (!busy && !until)
                break;
        }
        return spoken;
    }

    // The player has the character in focus, as when it stands before him.
    void Focus(oCNpc* npc)
    {
        session->GetPlayer()->SetFocusNpc(npc);
        session->GetPlayer()->SetFocusVob(npc);
    }

    // The player's action key (Ctrl and Up) for a frame.
    void Act()
    {
        WinKeyState[CTRL] = WinKeyState[UP] = 1;
        session->RunFrame();
        WinKeyState[CTRL] = WinKeyState[UP] = 0;
    }

    std::string TextWindow() const
    {
        std::string text;
        for (const zCViewTextLine* line = session->textView->GetFirstLine(); line; line = line->next)
            text += line->text;
        return text + std::string(session->textView->GetCurrentLine());
    }

    // The face animation runs on the character's head and is not fading out.
    static bool FaceActive(oCNpc* npc, const char* name)
    {
        zCModelNodeState* node = npc->GetModel() ? npc->GetModel()->FindNode("BIP01 HEAD") : nullptr;
        auto* head = node ? dynamic_cast<zCMorphMesh*>(node->nodeVisual) : nullptr;
        for (int i = 0; head && i < head->aniChannels.GetNumInArray(); ++i) {
            const zCMorphMesh::zTMorphAniInst* inst = head->aniChannels[i];
            if (inst && inst->ani && inst->ani->aniName == name && inst->state != zCMorphMesh::zMORPH_BLEND_OUT)
                return true;
        }
        return false;
    }

    std::string Dump() const
    {
        std::string all;
        for (const std::string& line : log->Lines())
            all += line + "\n";
        return all;
    }

    std::string shown;
};

} // namespace

TEST_F(oGameSpeechTest, DebugKeyRPlaysTheTestCutsceneForTheFocusCharacterAndThePlayer)
{
    oCNpc* scribe = HallWithScribe();
    ASSERT_NE(scribe, nullptr);
    oCNpc* hero = session->GetPlayer();
    ASSERT_NE(ocsPlayer, nullptr);
    hero->SetFocusNpc(scribe);
    session->testMode = 1;
    WinKeyState[SHIFT] = 1;
    EXPECT_EQ(session->HandleEvent('R'), 1);
    WinKeyState[SHIFT] = 0;
    EXPECT_EQ(std::string(scribe->zCVob::GetName()), kTestCutsceneRoles[0]);
    EXPECT_EQ(std::string(hero->zCVob::GetName()), kTestCutsceneRoles[1]);
    ASSERT_EQ(scribe->aiHost.inCutscene, 1) << Dump();
    ASSERT_EQ(hero->aiHost.inCutscene, 1);
    EXPECT_EQ(scribe->aiHost.cutscene, hero->aiHost.cutscene);

    struct Said { std::string wave; bool inCutscene = false, face = false; };
    std::map<oCNpc*, Said> said;
    int frames = 0;
    for (; frames < 400 && (scribe->aiHost.inCutscene || hero->aiHost.inCutscene); ++frames) {
        session->RunFrame();
        for (oCNpc* npc : { scribe, hero }) {
            oCAI_NpcManager* m = npc->npcManager;
            for (int i = 0; i < m->GetNumCommands(); ++i) {
                auto* command = static_cast<oCAI_NpcCommand*>(m->GetCommand(i));
                if (command->commandType != AIT_PLAYSOUND || command->IsDeleted())
                    continue;
                said[npc].wave = std::string(command->name);
                said[npc].inCutscene = command->queuedInCutscene != 0;
                said[npc].face = said[npc].face || FaceActive(npc, "V_TALK");
            }
        }
    }
    EXPECT_LT(frames, 400) << "the cutscene ends";
    EXPECT_EQ(said[scribe].wave, "GER_TEST03_1.WAV");
    EXPECT_EQ(said[hero].wave, "GER_TEST03_2.WAV");
    for (oCNpc* npc : { scribe, hero }) {
        EXPECT_TRUE(said[npc].inCutscene) << std::string(npc->zCVob::GetName());
        EXPECT_TRUE(said[npc].face) << std::string(npc->zCVob::GetName()) << " talks with its face";
        EXPECT_FALSE(FaceActive(npc, "V_TALK")) << std::string(npc->zCVob::GetName()) << " stopped talking";
        EXPECT_EQ(npc->aiHost.cutscene, nullptr);
        EXPECT_EQ(npc->npcManager->GetExecMode(), 2);
    }
    EXPECT_EQ(ocsPlayer->GetNumContexts(), 0);
    // Within hearing the lines show in the session's text window.
    std::string text;
    for (const zCViewTextLine* line = session->textView->GetFirstLine(); line; line = line->next)
        text += line->text;
    text += session->textView->GetCurrentLine();
    EXPECT_NE(text.find("Weg zum Tor"), std::string::npos) << text;
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

// Without a name the character shows how it feels about the player: about
// two seconds of S_ANNOYED when hostile, S_NEUTRAL otherwise, then the stand.
TEST_F(oGameSpeechTest, AnAnimationWithoutANameShowsTheMoodThenTheStand)
{
    oCNpc* scribe = HallWithScribe();
    ASSERT_NE(scribe, nullptr);
    zCModel* model = scribe->GetModel();
    ASSERT_NE(model, nullptr);
    const struct { int attitude; const char* mood; } cases[] = {
        { NPC_ATT_HOSTILE, "S_ANNOYED" }, { NPC_ATT_ANGRY, "S_ANNOYED" }, { NPC_ATT_FRIENDLY, "S_NEUTRAL" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mood);
        scribe->tmpAttitude = c.attitude;
        ASSERT_GT(scribe->npcManager->QueuePlayAni(""), 0);
        int moodFrames = 0, frames = 0;
        for (; frames < 150 && !scribe->npcManager->IsEmpty(); ++frames) {
            session->RunFrame();
            moodFrames += model->IsAniActiveByName(c.mood) ? 1 : 0;
        }
        EXPECT_NEAR(moodFrames, 50, 6) << "two seconds at 40 ms";
        EXPECT_LT(frames, 150) << "a one-shot ends the command";
        EXPECT_FALSE(model->IsAniActiveByName(c.mood));
        EXPECT_TRUE(model->IsAniActiveByName("S_RUN")) << "the stand again";
    }
}

// The conversation road on the game's own scripts: the player's action key at
// WIRT before him. The welcome first (its opening, then the player's line
// and Wirt's answer), then the talk about the smith in the hero's words, then
// Wirt's own talk: the lost key offered as a mission and asked about; the
// prompt's yes (Up, then Ctrl) is answered by Wirt. Every line shows in the
// text window.
TEST_F(oGameSpeechTest, TheConversationRoadWithWirt)
{
    oCNpc* wirt = HallWith("WIRT");
    ASSERT_NE(wirt, nullptr);
    oCNpc* hero = session->GetPlayer();
    Focus(wirt);
    const std::vector<std::vector<std::string>> steps = {
        { "WIRT GER_I1_301_1.WAV" },
        { "PC_HERO GER_I1_301_2.WAV", "WIRT GER_I1_301_8.WAV" },
        { "WIRT GER_I2_301_1.WAV" },
        { "PC_HERO GER_I2_301_3.WAV", "WIRT GER_I2_301_8.WAV" },
    };
    for (const auto& step : steps) {
        Act();
        EXPECT_EQ(wirt->GetProgramState(), oCNpc::kProgramDialog) << step.front();
        EXPECT_EQ(Spoken({ wirt, hero }, 600), step) << Dump();
    }
    EXPECT_NE(shown.find("Willkommen im Gasthaus"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Frag den Schmied"), std::string::npos) << shown;

    // Nothing left to tell: Wirt's first talk offers the mission and asks.
    EXPECT_EQ(ScriptInt("MIS_LOSTKEY_OFFERED"), 0);
    Act();
    EXPECT_EQ(ScriptInt("MIS_LOSTKEY_OFFERED"), 1);
    EXPECT_EQ(Spoken({ wirt }, 600, [&] { return wirt->askBox != nullptr; }),
              std::vector<std::string>{ "WIRT GER_WIRT_KEY_ASK.WAV" });
    ASSERT_NE(wirt->askBox, nullptr) << "the prompt is up" << Dump();
    EXPECT_EQ(hero->GetMoveLock(), 1) << "the arrows choose";
    WinKeyState[UP] = 1;
    for (int frame = 0; frame < 5; ++frame)
        session->RunFrame();
    WinKeyState[CTRL] = 1;
    session->RunFrame();
    WinKeyState[CTRL] = WinKeyState[UP] = 0;
    EXPECT_EQ(Spoken({ wirt, hero }, 600), std::vector<std::string>{ "WIRT GER_WIRT_KEY_YES.WAV" });
    EXPECT_NE(shown.find("irgendwo in der Halle"), std::string::npos) << shown;
    for (int frame = 0; frame < 40 && wirt->askBox; ++frame)
        session->RunFrame();
    EXPECT_EQ(wirt->askBox, nullptr) << "the prompt faded and went";
    EXPECT_EQ(hero->GetMoveLock(), 0);
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

// The smith's deed goes round: his first talk remembers that the player
// lent him a hand, a minute later the hall has heard of it, and WIRT tells
// it before anything else when the player comes to him.
TEST_F(oGameSpeechTest, TheSmithsNewsReachesWirtWhoTellsItFirst)
{
    oCNpc* smith = HallWith("SCHMIED");
    ASSERT_NE(smith, nullptr);
    oCNpc* hero = session->GetPlayer();
    auto* wirt = dynamic_cast<oCNpc*>(session->GetWorld()->CreateVob(zVOB_TYPE_NSC, zTEXT("WIRT")));
    ASSERT_NE(wirt, nullptr);
    wirt->EnableAt(hero->GetWorldPosition() + hero->GetWorldAtVector() * 150.0f + zVEC3(300.0f, 0.0f, 0.0f), nullptr);

    Focus(smith);
    const std::vector<std::vector<std::string>> steps = {
        { "SCHMIED GER_SVM_2_GREET.WAV" },
        { "PC_HERO GER_SVM_0_GREET.WAV", "SCHMIED GER_I1_302_8.WAV" },
        { "SCHMIED GER_SCHMIED_THANKS.WAV" },
    };
    for (const auto& step : steps) {
        Act();
        EXPECT_EQ(Spoken({ smith, hero }, 600), step) << Dump();
    }
    EXPECT_EQ(log->Count("U:NEWS:News created"), 1) << Dump();
    ASSERT_EQ(wirt->knownNews.GetCount(), 0);

    session->timeStep = 0.1f;                                   // a minute in 600 frames
    for (int frame = 0; frame < 700 && wirt->knownNews.GetCount() == 0; ++frame)
        session->RunFrame();
    ASSERT_EQ(wirt->knownNews.GetCount(), 1) << "heard through B_ASSESSANDMEMORIZE" << Dump();
    EXPECT_EQ(log->Count("U:NEWS:News spreaded : 1"), 1);
    session->timeStep = 0.04f;

    Focus(wirt);
    Act();
    EXPECT_TRUE(log->Contains("U:NEWS:News told."));
    EXPECT_EQ(Spoken({ wirt, hero }, 600), std::vector<std::string>{ "WIRT GER_WIRT_NEWS_HELPED.WAV" });
    Focus(wirt);                                                // the focus collection may have moved on meanwhile
    Act();
    EXPECT_EQ(Spoken({ wirt, hero }, 600), std::vector<std::string>{ "WIRT GER_I1_301_1.WAV" }) << "then the welcome";
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

namespace {

// The level's own Wirt, placed 300 before the player's start (and 120 to
// the side), comes into
// the player's focus by himself; the action key brings his welcome into the
// text window. The frame that shows it, and the one that shows the prompt
// at the end of his own talk, are the goldens the display test looks for
// in the real program's window.
TEST_F(oGameSpeechTest, TheLevelsWirtStandsBeforeThePlayerAndTalks)
{
    NewGameInTheHall();
    oCNpc* hero = session->GetPlayer();
    ASSERT_NE(hero, nullptr);
    zCArray<zCVob*> found;
    session->GetWorld()->SearchVobListByName("WIRT", found);
    ASSERT_EQ(found.GetNumInArray(), 1) << Dump();
    auto* wirt = dynamic_cast<oCNpc*>(found[0]);
    ASSERT_NE(wirt, nullptr);
    EXPECT_EQ(wirt->GetInstanceName(), "WIRT");
    found.FreeArray();
    session->GetWorld()->SearchVobListByName("SCHMIED", found);
    EXPECT_EQ(found.GetNumInArray(), 1) << "the smith is in the hall too";
    const zVEC3 apart = wirt->GetWorldPosition() - hero->GetWorldPosition();
    EXPECT_NEAR(apart.x, -120.0f, 1.0f);
    EXPECT_NEAR(apart.z, 300.0f, 1.0f);
    for (int frame = 0; frame < 110; ++frame)                  // as keyscripts/talk.txt: the camera settled
        session->RunFrame();
    EXPECT_EQ(hero->GetFocusNpc(), wirt);

    Act();
    Spoken({ wirt, hero }, 600, [&] { return TextWindow().find("Willkommen im Gasthaus") != std::string::npos; });
    ExpectGoldenFrame(session, "talk_wirt_welcome.bin");
    Spoken({ wirt, hero }, 600);
    for (int step = 0; step < 3; ++step) {
        Act();
        Spoken({ wirt, hero }, 600);
    }
    Act();
    Spoken({ wirt }, 600, [&] { return wirt->askBox != nullptr; });
    ASSERT_NE(wirt->askBox, nullptr) << Dump();
    for (int frame = 0; frame < 20; ++frame)                   // faded in
        session->RunFrame();
    ExpectGoldenFrame(session, "talk_wirt_prompt.bin");
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

} // namespace
