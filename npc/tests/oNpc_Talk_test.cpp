// ============================================================================
//  oNpc_Talk_test.cpp - talking to an NPC: calls from afar, the talk steps,
//  the conversation's end, news made, spread and told, and the yes/no prompt
//
//  The NPCs are bound C_NPC instances; their command managers record the
//  lines queued for them (one shared log, so the order between speakers
//  shows).
// ============================================================================
#include "oNpc.h"
#include "oNpcTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oAI_AskBox.h"
#include "oInfo.h"
#include "oMission.h"
#include "oNews.h"
#include "zDecal.h"
#include "zFrameClock.h"
#include "zTestSupport.h"
#include "winInput.h"

namespace {

// Plays conversations between bound NPCs without sound or bodies and checks what was said, learned
// and answered. Talk steps call the recorder instead of queueing real lines, so the queue stays
// empty and one step can follow another at once. News lies with its witness until UpdateNews has
// counted down its time, then reaches the others through a script function. The prompt tests put a
// host behind each command manager and move prompt and queue together, one frame at a time. Frame
// only sets the length of a frame; time passes when a test calls the matching update.
typedef std::vector<std::string> oTTalkLog;

// The overridden calls write a line and queue nothing, which matters because StartTalk refuses
// while commands are waiting. QueueWait is not overridden, so a test can still make an NPC busy
// with a real command. The log is borrowed from the fixture and must outlive the recorder.
class oCLineRecorder : public oCAI_NpcManager {
public:
    oCLineRecorder(std::string who, oTTalkLog* lines) : name(std::move(who)), log(lines) {}
    int QueueOutputByName(const zTEXT& unit) override
    {
        log->push_back(name + " says " + std::string(unit));
        return 1;
    }
    int QueueStandUp() override
    {
        log->push_back(name + " stands up");
        return 1;
    }
    int QueueWaitTillEnd(zCVob* other) override
    {
        // Finds the NPC behind the vob; a vob that is not a live NPC is logged as nobody.
        oCNpc* npc = oCNpc::FindLive(other);
        log->push_back(name + " waits for " + (npc ? std::string(npc->GetInstanceName()) : std::string("nobody")));
        return 1;
    }
    // A state change sends a body out of its stand back to it; these have no body.
    int QueueStand(int) override { return 1; }
    std::string name;
    oTTalkLog* log;
};

// The session as far as talking asks it: the info list and the news service.
class oCTalkWorld : public oCNpcTestWorld {
public:
    oCDialogInfoList* GetInfoList() override { return infos.get(); }
    oCNewsSystem* GetNewsSystem() override { return &news; }
    // Empty until the fixture has parsed the scripts, since the list is built from their C_INFO
    // instances; GetInfoList returns null before that.
    std::unique_ptr<oCDialogInfoList> infos;
    oCNewsSystem news;
};

// The counters are built so that one number tells who and how often. TELL shifts by two digits, so
// telling 7 and then 5 would leave 705. RECEIVERS adds the ids of all who learned, and SAY_YES
// joins asker and player: 301 * 10 + 1 = 3011. The ids must stay distinct for these sums to remain
// readable.
const char* const kTalkScripts =
    "class C_INFO { var int npc; var int nr; var func condition; var string openingText;\n"
    "  var string playerText[6]; var string answerText; };\n"
    "instance OTHER(C_NPC);\n"
    "instance VICTIM(C_NPC);\n"
    "var int heard; var int firstCalls; var int repeatCalls; var int told; var int toldAbout;\n"
    "var int learned; var int receivers; var int lastOffender; var int canSpread; var int said;\n"
    "func void ZS_HEAR() { heard = other.id; };\n"
    "func void TALK_FIRST() { firstCalls = firstCalls + 1; };\n"
    "func void TALK_REPEAT() { repeatCalls = repeatCalls + 1; };\n"
    "func void TELL(var int id) { told = told * 100 + id; toldAbout = victim.id; };\n"
    "func int YES() { return 1; };\n"
    "func void B_ASSESSANDMEMORIZE(var int id, var int spread) {\n"
    "  learned = learned + 1; receivers = receivers + self.id; lastOffender = other.id; };\n"
    "func int ZS_CANNEWSBESPREAD() { return canSpread; };\n"
    "func void SAY_YES() { said = self.id * 10 + other.id; };\n"
    "func void SAY_NO() { said = 0 - self.id; };\n"
    "instance WIRT(C_NPC) { id = 301; attribute[0] = 10; attribute[1] = 10; percTalk = ZS_HEAR; talkFirst = TALK_FIRST;\n"
    "  talkRepeat = TALK_REPEAT; tellNews = TELL; };\n"
    "instance PC_HERO(C_NPC) { id = 1; attribute[0] = 10; attribute[1] = 10; };\n"
    "instance SMITH(C_NPC) { id = 302; attribute[0] = 10; attribute[1] = 10; };\n"
    "instance THUG(C_NPC) { id = 4; attribute[0] = 10; attribute[1] = 10; };\n"
    "instance CORPSE(C_NPC) { id = 1000; };\n"
    "instance INFO_WELCOME(C_INFO) { npc = 301; nr = 1; condition = YES; };\n";

class oCTalkTest : public ::testing::Test {
protected:
    // The NPC kind is installed before Make asks the world for NPCs, and the scripts are parsed
    // before the info list and the instances that depend on them. ForgetClassCheck is static, so
    // it is called anew for the parser that each fixture brings.
    oCTalkTest()
    {
        oCNpc::InstallKind();
        oCDialogInfoList::ForgetClassCheck();
        EXPECT_TRUE(kit.Parse(kTalkScripts));
        kit.infos = std::make_unique<oCDialogInfoList>(&kit.parser);
        wirt = Make("WIRT");
        hero = Make("PC_HERO");
        // The scripts define no PERC_ instances, so the priorities are set by hand. With 5 a call
        // interrupts an idle NPC, but not one already running a reaction of priority 5.
        for (int p : {oCNpc::kPercAssessTalk, oCNpc::kPercTalk})
            wirt->stateMachine.percPriority[p] = 5;
        previousOffer = omissionOffer;
        // The mission offer is a global pointer; it is swapped for the fixture's own and put back
        // in the destructor, before that member is destroyed.
        omissionOffer = &offer;
    }
    ~oCTalkTest() override
    {
        omissionOffer = previousOffer;
        // WinKeyState is global, so a key left pressed by one test would still be held in the
        // next. A test that presses another key must add its code here.
        for (int code : {0x11, 0x111, 0x126, 0x128})
            WinKeyState[code] = 0;
    }

    // The returned pointer stays valid for the whole test: npcs may grow, but the objects its
    // entries own do not move. The recorder is put in place before Enable, so nothing queued from
    // then on goes to another manager.
    oCNpc* Make(const char* instance)
    {
        npcs.emplace_back(dynamic_cast<oCNpc*>(kit.world.CreateVob(zVOB_TYPE_NSC, zTEXT(instance))));
        oCNpc* npc = npcs.back().get();
        npc->SetOwnManager(new oCLineRecorder(instance, &lines));
        npc->Enable(0.0f, 0.0f, 0.0f, nullptr);
        return npc;
    }
    // Sets the length in both forms, whole milliseconds and float, so that code reading either one
    // sees the same frame.
    void Frame(float ms)
    {
        zframeClock.frameTime = uint32_t(ms);
        zframeClock.SetFrameTime(ms);
    }
    int Int(const char* name) { return kit.GetInt(name); }

    oCTalkWorld kit;
    zCLogRecorder log;
    oTTalkLog lines;
    oCMissionOffer offer;
    oCMissionOffer* previousOffer = nullptr;
    // Declared after kit, lines and offer and therefore destroyed before them, so the NPCs never
    // outlive their world or the log their recorders write to.
    std::vector<std::unique_ptr<oCNpc>> npcs;                       // gone before the world
    oCNpc* wirt = nullptr;
    oCNpc* hero = nullptr;
};

} // namespace

// ---- talk requests and steps ------------------------------------------------

TEST_F(oCTalkTest, ACallFromAfarStartsTheTalkReactionWhenItMayInterrupt)
{
    hero->CallFromAfar(wirt, "ZS_DIALOG");                          // the player's key on WIRT in focus
    // CallFromAfar only sets the reaction up; its script function runs in this DoAI, which is why
    // HEARD is read after it.
    wirt->stateMachine.DoAI();                                      // the reaction's function runs with an empty queue
    EXPECT_EQ(Int("HEARD"), 1) << "OTHER is the caller";
    EXPECT_EQ(lines, (oTTalkLog{"WIRT stands up"}));
    EXPECT_EQ(wirt->stateMachine.scriptState, wirt->block.percTalk);
    EXPECT_EQ(wirt->GetProgramState(), -1);

    // Running perception 15 now: the next call does not outrank it.
    lines.clear();
    EXPECT_FALSE(wirt->AssessTalk(hero));
    EXPECT_TRUE(lines.empty());
    wirt->block.percTalk = 0;
    // With the running priority back at 0, the refusal below can only come from the missing
    // reaction.
    wirt->stateMachine.percCurrent = 0;
    EXPECT_FALSE(wirt->AssessTalk(hero)) << "no reaction: nothing";
}

TEST_F(oCTalkTest, AnInfoIsToldOverTwoStepsThenTheTalkFunctionsAnswer)
{
    hero->AddressForDialogue(wirt);
    EXPECT_EQ(wirt->GetProgramState(), oCNpc::kProgramDialog);
    EXPECT_EQ(wirt->stateMachine.percCurrent, 5);
    EXPECT_EQ(wirt->talkTimer, 15000.0f);
    EXPECT_EQ(offer.offerer, wirt);
    EXPECT_EQ(offer.player, hero);
    EXPECT_TRUE(wirt->StartTalk(hero)) << "in the dialogue with an empty queue";
    // After these calls the info's lines are out, and TALK_FIRST and TALK_REPEAT have each run
    // once.
    EXPECT_TRUE(wirt->StartTalk(hero));
    EXPECT_TRUE(wirt->StartTalk(hero));
    // The two names with 301 and 1 in common come from the info's npc and nr. The wait between the
    // speakers keeps the answer from starting before the player's line is over.
    EXPECT_EQ(lines, (oTTalkLog{"WIRT says I1_301_1", "PC_HERO says I1_301_2", "WIRT waits for PC_HERO", "WIRT says I1_301_8"}))
        << "the answer after the player's line";
    EXPECT_EQ(kit.infos->GetFirst()->WasTold(), 1);
    EXPECT_EQ(wirt->currentInfo, nullptr);
    EXPECT_EQ(Int("FIRSTCALLS"), 1);
    EXPECT_EQ(Int("REPEATCALLS"), 1);
    EXPECT_EQ(wirt->talkTimer, 3000.0f);

    // Three idle seconds end the conversation; the next one calls talkFirst again.
    Frame(1000.0f);
    // The timer stands at 3000 ms: two checks of 1000 leave 1000 and the talk goes on, the third
    // reaches 0 and ends it.
    for (int i = 0; i < 2; i++)
        wirt->CheckTalkTimeout();
    EXPECT_EQ(wirt->GetProgramState(), oCNpc::kProgramDialog);
    wirt->CheckTalkTimeout();
    EXPECT_EQ(wirt->GetProgramState(), 0);
    EXPECT_EQ(wirt->talkFirstDone, 0);
    EXPECT_EQ(offer.offerer, nullptr) << "no mission is offered after the talk";
    // Takes the old reaction's priority of 5 out of the way, so that the new talk is not held up
    // by it.
    wirt->stateMachine.percCurrent = 0;
    EXPECT_TRUE(wirt->StartTalk(hero));
    EXPECT_EQ(Int("FIRSTCALLS"), 2);
    EXPECT_EQ(lines.size(), 4u) << "the info is never told again";
}

TEST_F(oCTalkTest, ABusyNpcInTheDialogueWaitsForItsQueue)
{
    wirt->StartTalk(hero);
    wirt->npcManager->QueueWait(1.0f);
    EXPECT_FALSE(wirt->StartTalk(hero));
    // Deleting only marks the commands; ProcessCommands then takes them out. StartTalk wants the
    // queue empty, so both calls are needed.
    wirt->npcManager->DeleteAllCommands();
    wirt->npcManager->ProcessCommands();
    EXPECT_TRUE(wirt->StartTalk(hero));
}

// The talk's time runs only while the NPC is idle: a queued command (a
// line still being said), a cutscene holding it or its prompt waiting for
// the answer keep the conversation open however long they take.
TEST_F(oCTalkTest, TheTalkTimeRunsOnlyWhileTheNpcIsIdle)
{
    wirt->StartTalk(hero);
    ASSERT_EQ(wirt->GetProgramState(), oCNpc::kProgramDialog);
    Frame(5000.0f);
    wirt->npcManager->QueueWait(60.0f);
    // Four frames of 5000 ms make 20000, more than the 15000 of the talk, so a timer that ran here
    // would have ended the conversation.
    for (int i = 0; i < 4; i++)
        wirt->CheckTalkTimeout();
    EXPECT_EQ(wirt->talkTimer, 15000.0f) << "a command in the queue";
    wirt->npcManager->DeleteAllCommands();
    wirt->npcManager->ProcessCommands();
    wirt->aiHost.inCutscene = 1;
    wirt->CheckTalkTimeout();
    EXPECT_EQ(wirt->talkTimer, 15000.0f) << "in its cutscene";
    wirt->aiHost.inCutscene = 0;
    wirt->CheckTalkTimeout();
    // The first idle check takes off one frame: 15000 - 5000 = 10000. The held time before it is
    // not made up for.
    EXPECT_EQ(wirt->talkTimer, 10000.0f);
    // Set directly, without a command or a display vob: for the timer it is enough that the NPC
    // has a prompt. ReleaseAskBox takes it away again.
    wirt->askBox = new oCAI_AskBox;
    wirt->askBox->SetOwner(wirt);
    for (int i = 0; i < 4; i++)
        wirt->CheckTalkTimeout();
    EXPECT_EQ(wirt->GetProgramState(), oCNpc::kProgramDialog) << "the prompt waits";
    wirt->ReleaseAskBox();
    // The 10000 ms left last for two more frames of 5000.
    wirt->CheckTalkTimeout();
    wirt->CheckTalkTimeout();
    EXPECT_EQ(wirt->GetProgramState(), 0) << "idle again, the rest of the time ends it";
}

TEST_F(oCTalkTest, TheNewsWithTheGreatestIdIsToldOnceAndNoOtherAfterIt)
{
    oCNpc* thug = Make("THUG");
    wirt->knownNews.InsertNews(new oCNews(5, 1, wirt, thug, hero, 0));
    wirt->knownNews.InsertNews(new oCNews(7, 1, wirt, thug, thug, 0));
    // Both entries with id 7 outrank the 5. They differ in their victim, THUG with id 4 or the
    // hero with id 1, so TOLDABOUT shows which of the two was told.
    wirt->knownNews.InsertNews(new oCNews(7, 1, wirt, hero, hero, 0));     // the newest of the equals
    wirt->StartTalk(hero);
    EXPECT_EQ(Int("TOLD"), 7);
    EXPECT_EQ(Int("TOLDABOUT"), 1) << "VICTIM bound";
    EXPECT_TRUE(log.Contains("U:NEWS:News told."));
    // The told entry has left the list of three. The two that remain stay untold however often the
    // talk goes on, so TOLD keeps its 7.
    EXPECT_EQ(wirt->knownNews.GetCount(), 2);
    for (int i = 0; i < 4; i++)
        wirt->StartTalk(hero);
    EXPECT_EQ(Int("TOLD"), 7) << "one news entry per NPC";
    EXPECT_EQ(lines.front(), "WIRT says I1_301_1");
}

// ---- news -------------------------------------------------------------------

TEST_F(oCTalkTest, NewsIsSpreadAfterAMinuteToEveryLivingNpcButTheWitnessAsSelf)
{
    oCNpc* smith = Make("SMITH");
    oCNpc* thug = Make("THUG");
    oCNpc* corpse = Make("CORPSE");
    // Hit points of 0 make this NPC dead to the news service. Had it learned the news, its id
    // would raise RECEIVERS from 306 to 1306.
    corpse->block.attribute[NPC_ATR_HITPOINTS] = 0;
    kit.news.CreateNews(9, 0, smith, thug, hero, 0);
    kit.news.CreateNews(9, 0, smith, thug, hero, 0);
    EXPECT_EQ(smith->knownNews.GetCount(), 1) << "the same deed once";
    EXPECT_EQ(log.Count("U:NEWS:News created : 9"), 1);
    oCNews* news = smith->knownNews.GetFirst();
    EXPECT_EQ(news->spreadTime, 60000.0f);

    Frame(1000.0f);
    // 59 frames of 1000 ms leave one second of the 60000, so nobody has heard yet; the next update
    // spreads the news.
    for (int i = 0; i < 59; i++)
        smith->UpdateNews();
    EXPECT_EQ(Int("LEARNED"), 0);
    smith->UpdateNews();
    EXPECT_EQ(Int("LEARNED"), 3) << "Wirt, the hero and the thug";
    // SELF is the receiver in each call. The witness is not among them, as SMITH's 302 is missing
    // from the sum, while the offender is told too.
    EXPECT_EQ(Int("RECEIVERS"), 301 + 1 + 4);
    EXPECT_EQ(Int("LASTOFFENDER"), 4);
    EXPECT_TRUE(log.Contains("U:NEWS:News spreaded : 9"));
    for (int i = 0; i < 100; i++)
        smith->UpdateNews();
    EXPECT_EQ(Int("LEARNED"), 3) << "spread once";
    EXPECT_EQ(news->spreadTime, 0.0f);
}

TEST_F(oCTalkTest, BlockedNewsStaysWithTheWitness)
{
    oCNpc* smith = Make("SMITH");
    oCNpc* thug = Make("THUG");
    kit.news.CreateNews(3, 1, smith, thug, hero, 0);            // blocked at once
    kit.news.CreateNews(4, 0, smith, thug, hero, 0);
    Frame(30000.0f);
    smith->UpdateNews();
    // The same deed reported again makes no new entry but blocks the waiting one, which is why the
    // count stays at 2 although CreateNews ran three times.
    kit.news.CreateNews(4, 1, smith, thug, hero, 0);            // stopped while it waits
    EXPECT_EQ(smith->knownNews.GetCount(), 2);
    // Ten updates of 30 s are far more than the minute that unblocked news would need.
    for (int i = 0; i < 10; i++)
        smith->UpdateNews();
    EXPECT_EQ(Int("LEARNED"), 0);
    EXPECT_FALSE(log.Contains("U:NEWS:News spreaded"));
}

TEST_F(oCTalkTest, NewsOfADeedDoneToTheWitnessSpreadsOnlyWhenTheScriptsAgree)
{
    oCNpc* smith = Make("SMITH");
    oCNpc* thug = Make("THUG");
    // Witness and victim are the same NPC here, which is what makes the service ask the scripts. A
    // spreadTime of 0 means that the entry never spreads.
    kit.news.CreateNews(2, 0, smith, thug, smith, 0);           // canSpread is 0
    EXPECT_EQ(smith->knownNews.GetFirst()->spreadTime, 0.0f);
    kit.parser.GetSymbolByName("CANSPREAD")->SetValue(1);
    kit.news.CreateNews(6, 0, smith, thug, smith, 0);
    // GetFirst gives the entry just created; the older one would still show 0.
    EXPECT_EQ(smith->knownNews.GetFirst()->spreadTime, 60000.0f);
    kit.news.CreateNews(8, 0, smith, thug, smith, 1);           // guild news: no question
    EXPECT_EQ(smith->knownNews.GetFirst()->spreadTime, 60000.0f);
    Frame(60000.0f);
    smith->UpdateNews();
    // One frame of a full minute runs both timers out at once. Each entry reaches the same three:
    // Wirt, the hero and the thug.
    EXPECT_EQ(Int("LEARNED"), 2 * 3) << "entries 6 and 8";
}

TEST_F(oCTalkTest, WithoutTheNewsFunctionsTheScriptsAreAssumedToAgreeAndNothingSpreads)
{
    zCScriptParser bare;
    bare.SetStopOnError(0);
    ASSERT_EQ(bare.ParseText(oNpcClassScript(), "BARE.D"), 0);
    bare.Link();
    // The news service looks its functions up through this global, and the bare parser knows only
    // the classes. It must be set back before bare is destroyed at the end of the test.
    ogameParser = &bare;
    oCNpc* smith = wirt;
    // The witness is also the victim, so the question is asked; with no function to answer it, the
    // news gets its minute like any other.
    kit.news.CreateNews(2, 0, smith, hero, smith, 0);
    EXPECT_TRUE(log.Contains("U:NEWS:Script-Function B_CANNEWSBESPREAD not found : assuming yes..."));
    EXPECT_EQ(smith->knownNews.GetFirst()->spreadTime, 60000.0f);
    Frame(60000.0f);
    smith->UpdateNews();
    EXPECT_TRUE(log.Contains("U:NEWS:Script-Function B_ASSESSANDMEMORIZE not found. News cant be spreaded !!!"));
    EXPECT_FALSE(log.Contains("U:NEWS:News spreaded"));
    ogameParser = &kit.parser;
}

// ---- the yes/no prompt -------------------------------------------------------

namespace {

enum { kUp = 0x126, kDown = 0x128, kCtrl = 0x11 };

// Names the picture now shown, which is how the tests read the current choice. The box must still
// exist; a visual that is not a decal gives "none".
zTEXT Picture(oCAI_AskBox* box)
{
    auto* decal = dynamic_cast<zCDecal*>(box->displayVob->visual);
    return decal ? decal->GetVisualName() : zTEXT("none");
}

} // namespace

// What the command manager asks of an NPC, answered from a bound one; the
// prompt goes to the AIT_ASK command running now.
class oCTalkHost : public oCAI_NpcHost {
public:
    // Makes itself the host of the NPC's command manager, so the queue's requests arrive here. It
    // must live as long as that queue is processed.
    explicit oCTalkHost(oCNpc* character) : npc(character) { npc->npcManager->SetNpc(this); }
    zCVob* GetHostVob() override { return npc; }
    zCModel* GetHostModel() override { return nullptr; }
    oCAI_NpcManager* GetNpcManager() override { return npc->npcManager; }
    int IsInCutscene() override { return 0; }
    void SetInCutscene(int) override {}
    void SetCutscene(zCCSPlayerContext*) override {}
    void SetStateChangeAllowed(int) override {}
    int GetAttitude(oCAI_NpcHost*) override { return 2; }
    int StartFaceAni(const zTEXT&, float, float) override { return 0; }
    void StopFaceAni(const zTEXT&) override {}
    // Hands the prompt the command being run, so this only works from within ProcessCommands. The
    // partner is cast without a check, so each host in these tests has to be an oCTalkHost; a null
    // partner is passed on as null.
    void CreateAskBox(const zTEXT&, oCAI_NpcHost* partner) override
    {
        npc->CreateAskBox(partner ? static_cast<oCTalkHost*>(partner)->npc : nullptr, npc->npcManager->currentCommand);
    }
    oCNpc* npc;
};

// The player hook is a plain function pointer, and a lambda that captures nothing is all it can
// take, so the host's address has to come from a global. Each fixture sets it again.
oCAI_NpcHost* s_heroHost = nullptr;

class oCAskBoxTest : public oCTalkTest {
protected:
    // The base fixture is built first, so wirt and hero exist when the hosts wrap them. The
    // command is fetched while it waits in the queue; ProcessCommands then runs it, which creates
    // the prompt through wirtHost. Hook and hosts must be in place before that call.
    oCAskBoxTest() : wirtHost(wirt), heroHost(hero)
    {
        s_heroHost = &heroHost;
        previousPlayerHook = oCAI_NpcManager::playerHook;
        oCAI_NpcManager::playerHook = [] { return s_heroHost; };
        wirt->npcManager->QueueAsk("Ja?", kit.parser.GetIndex("SAY_YES"), kit.parser.GetIndex("SAY_NO"));
        command = static_cast<oCAI_NpcCommand*>(wirt->npcManager->GetCommand(0));
        wirt->npcManager->ProcessCommands();
        box = wirt->askBox;
    }
    ~oCAskBoxTest() override { oCAI_NpcManager::playerHook = previousPlayerHook; }

    // One 40 ms frame: the prompt's vob, then the asker's commands.
    void Frames(int n)
    {
        Frame(40.0f);
        // The prompt reads the keys before the command looks for an answer, so a confirmed choice
        // calls its script function in the same frame. The prompt can vanish during the loop, so
        // it is checked again on each turn.
        for (int i = 0; i < n; i++) {
            if (wirt->askBox)
                wirt->askBox->displayVob->DoFrameActivity();
            if (!wirt->npcManager->IsEmpty())
                wirt->npcManager->ProcessCommands();
        }
    }

    oCTalkHost wirtHost, heroHost;
    oCAI_NpcHost* (*previousPlayerHook)() = nullptr;
    oCAI_NpcCommand* command = nullptr;
    // A borrowed pointer that dangles once the prompt has faded out; from then on tests look at
    // wirt->askBox instead.
    oCAI_AskBox* box = nullptr;
};

TEST_F(oCAskBoxTest, ThePromptIsAVobOfItsOwnInThePartnersWorld)
{
    ASSERT_NE(box, nullptr);
    zCVob* display = box->displayVob;
    ASSERT_NE(display, nullptr);
    EXPECT_NE(display, static_cast<zCVob*>(wirt)) << "the asker keeps its own visual and collision";
    EXPECT_EQ(display->homeWorld, hero->homeWorld);
    EXPECT_EQ(display->ai, box);
    EXPECT_EQ(display->visualCamAlign, zVISUAL_CAMALIGN_FULL);
    EXPECT_EQ(Picture(box), "ASK_NEUTRAL.TGA");
    auto* decal = dynamic_cast<zCDecal*>(display->visual);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->material.alphaFunc, 3);
    EXPECT_EQ(decal->material.matGroup, 5);
    EXPECT_EQ(decal->decalDim.x, 64.0f);
    EXPECT_EQ(hero->GetMoveLock(), 1) << "the arrows choose";
    EXPECT_EQ(command->askBox, box);
}

TEST_F(oCAskBoxTest, ArrowsChooseWhileHeldAndCtrlWithoutAChoiceDoesNothing)
{
    Frames(1);
    // The prompt fades in from 0 by 20 a frame.
    EXPECT_EQ(box->alpha, 20);
    WinKeyState[kUp] = 1;
    Frames(3);
    EXPECT_EQ(Picture(box), "ASK_YES.TGA") << "held, it keeps the answer";
    WinKeyState[kUp] = 0;
    Frames(1);
    EXPECT_EQ(Picture(box), "ASK_NEUTRAL.TGA");
    WinKeyState[kCtrl] = 1;
    // Up has been released and the picture is neutral again, so Ctrl has nothing to confirm: the
    // answer stays at -1 and no fade begins.
    Frames(2);
    EXPECT_EQ(box->fadingOut, 0);
    EXPECT_EQ(command->answer, -1);
    WinKeyState[kCtrl] = 0;
    WinKeyState[kDown] = 1;
    Frames(1);
    EXPECT_EQ(Picture(box), "ASK_NO.TGA");
    WinKeyState[kUp] = 1;
    Frames(1);
    EXPECT_EQ(Picture(box), "ASK_YES.TGA") << "the newly pressed key chooses";
    Frames(10);
    // 19 frames have passed; at 20 each that would be 380, so the value is held at 255.
    EXPECT_EQ(box->alpha, 255);
}

TEST_F(oCAskBoxTest, UpAndCtrlAnswerYesFadeOutInThirteenFramesAndTheCommandCallsYes)
{
    // 12 frames reach 240; the thirteenth would make 260 and is cut to 255.
    Frames(13);
    ASSERT_EQ(box->alpha, 255);
    WinKeyState[kUp] = 1;
    Frames(1);
    WinKeyState[0x111] = 1;                                     // the right Ctrl, Up still held
    Frames(1);
    WinKeyState[kUp] = WinKeyState[0x111] = 0;
    EXPECT_EQ(Int("SAID"), 3011) << "SELF the asker, OTHER the player";
    EXPECT_EQ(hero->GetMoveLock(), 0);
    int frames = 0;
    // The bound of 50 keeps a prompt that never goes away from hanging the test. The fade leaves
    // 15 after 12 frames, and the thirteenth uses that up.
    while (wirt->askBox && frames < 50) {
        Frames(1);
        frames++;
    }
    EXPECT_EQ(frames, 13) << "from 255 down by 20";
    EXPECT_EQ(wirt->askBox, nullptr) << "the vob and the prompt are gone";
    EXPECT_TRUE(wirt->npcManager->IsEmpty()) << "the question is answered";
}

TEST_F(oCAskBoxTest, DownAndCtrlCallTheNoFunction)
{
    WinKeyState[kDown] = 1;
    Frames(1);
    WinKeyState[kCtrl] = 1;
    Frames(1);
    // The function runs in the very frame in which Ctrl goes down; by the next frame the command
    // has left the queue.
    EXPECT_EQ(Int("SAID"), -301);
    Frames(1);
    EXPECT_TRUE(wirt->npcManager->IsEmpty());
}

TEST_F(oCAskBoxTest, ADeletedCommandLetsThePromptFadeAndFreesThePlayer)
{
    Frames(5);
    wirt->npcManager->DeleteAllCommands();
    wirt->npcManager->ProcessCommands();
    EXPECT_TRUE(wirt->npcManager->IsEmpty());
    // The prompt has let go of the deleted command, so the keys pressed below have nothing to
    // answer and SAID stays 0.
    EXPECT_EQ(box->answerTarget, nullptr);
    WinKeyState[kUp] = 1;
    WinKeyState[kCtrl] = 1;
    int frames = 0;
    while (wirt->askBox && frames < 50) {
        Frames(1);
        frames++;
    }
    EXPECT_EQ(wirt->askBox, nullptr);
    // Five frames brought it to 5 * 20 = 100, and five take it back to 0; the fade starts from the
    // brightness reached, not from 255.
    EXPECT_EQ(frames, 5) << "from 100 down";
    EXPECT_EQ(Int("SAID"), 0);
    EXPECT_EQ(hero->GetMoveLock(), 0);
}

TEST_F(oCAskBoxTest, ANewPromptReplacesTheOldOneAndTheOldQuestionEndsUnanswered)
{
    // Never queued, so no manager owns it and the test deletes it itself.
    auto* second = new oCAI_NpcCommand(AIT_ASK);
    wirt->CreateAskBox(hero, second);
    EXPECT_NE(wirt->askBox, nullptr);
    EXPECT_EQ(command->answer, oCAI_NpcCommand::kAskUnanswered);
    EXPECT_EQ(command->askBox, nullptr);
    EXPECT_EQ(second->askBox, wirt->askBox);
    // The lock is 1 and not 2: the old prompt gave up its hold on the player when the new one took
    // over, so a single release frees him.
    EXPECT_EQ(hero->GetMoveLock(), 1);
    // Released before the command is deleted, so that the prompt is not left pointing at freed
    // memory.
    wirt->ReleaseAskBox();
    EXPECT_EQ(second->askBox, nullptr);
    EXPECT_EQ(hero->GetMoveLock(), 0);
    delete second;
}
