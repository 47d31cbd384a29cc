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

#include <map>

namespace {

enum { SHIFT = 16 };

class oGameSpeechTest : public oGameSessionTest {
protected:
    void SetUp() override
    {
        oGameSessionTest::SetUp();
        zInstallModelVisuals();
        savedLoaders = zCVob::visualLoaders;
        zCVob::visualLoaders.loadMesh = [](const zTEXT& name) -> zCVisual* { return zCMesh::Load(name); };
    }
    void TearDown() override
    {
        WinKeyState[SHIFT] = 0;
        oGameSessionTest::TearDown();
        zCVob::visualLoaders = savedLoaders;
        zUninstallModelVisuals();
    }

    // A new game in the hall, and one of the hall folk 150 before the player.
    oCNpc* HallWithScribe()
    {
        StartEngine("-ZNOSOUND -ZNOMUSIC");
        zoptions->SetString("gameScripts", "GAME.SRC");
        zoptions->SetString("gamePath", "HALLS.TVX");
        NewGame();
        session->timeStep = 0.04f;
        oCNpc* hero = session->GetPlayer();
        auto* scribe = dynamic_cast<oCNpc*>(session->GetWorld()->CreateVob(zVOB_TYPE_NSC, zTEXT("HALL_SCRIBE")));
        if (!hero || !scribe)
            return nullptr;
        scribe->EnableAt(hero->GetWorldPosition() + hero->GetWorldAtVector() * 150.0f, nullptr);
        return scribe;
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

    zTVobVisualLoaders savedLoaders;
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
