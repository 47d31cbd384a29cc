// ============================================================================
//  oCSAI_test.cpp - the game's cutscene player and its thirteen commands:
//  names and classes, durations and texts, what each queues on an NPC and
//  when its block counts as finished
// ============================================================================
#include "oCSAI.h"
#include "oCSPlayer.h"
#include "oNpcSimKit.h"
#include "zCSDataType.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// Creates cutscene commands by name through the player, starts them on the managers of two
// simulated NPCs, and checks what arrives in the queue. A block keeps the id of the message it
// queued and uses it to tell when it is finished, so several tests run frames between Start and
// IsFinished. The expected values cover parameters that are present, absent or of another type,
// and managers that accept nothing.
class CutsceneCommands : public ::testing::Test {
protected:
    // Declared before the player so that it is already recording when the player is built, and
    // still is when the player goes.
    zCLogRecorder   log;
    CCSPlayer       player;
    // Must stand above both NPCs, which are given its address.
    oTSimLog        trace;
    oCSimNpc        anton{ "ANTON", &trace };
    oCSimNpc        berta{ "BERTA", &trace, zVEC3(100, 0, 0) };

    // The frame clock is global; resetting it before and after keeps one test's time out of the
    // next.
    void            SetUp() override { zframeClock.Reset(); }
    void            TearDown() override { zframeClock.Reset(); }

    // The caller owns the returned block. The parameters are passed as bare pointers in the order
    // the command reads them, and the tests do not delete them.
    std::unique_ptr<CCSAtomicBlock> Make(const char* name, std::initializer_list<zCCSDataType*> params = {})
    {
        zCCSBlockBase* block = nullptr;
        player.CreateCommand(player.GetCommandID(name), block);
        auto* command = dynamic_cast<CCSAtomicBlock*>(block);
        EXPECT_NE(command, nullptr) << name;
        for (zCCSDataType* p : params)
            command->AddParameter(p);
        return std::unique_ptr<CCSAtomicBlock>(command);
    }
    oCAI_NpcCommand* Queued(oCSimNpc& npc, int index = 0)
    {
        // The cast is unchecked, so a command of the NPC kind must be waiting at this index.
        return static_cast<oCAI_NpcCommand*>(npc.manager.GetCommand(index));
    }
    void            Frames(int n, float ms = 40.0f)
    {
        for (int i = 0; i < n; ++i)
            oSimFrame({ &anton, &berta }, ms);
    }
};

// A manager whose starters refuse every command.
class oCRefusingManager : public oCAI_NpcManager {
public:
    // An id of -1 means that nothing was queued, which leaves the block no message to wait for.
    int             QueueGoRoute(const zTEXT&) override { return -1; }
    int             QueuePlayAni(const zTEXT&) override { return -1; }
    int             QueueLookAt(zCVob*) override { return -1; }
};

} // namespace

TEST_F(CutsceneCommands, TheTableNamesEachCommandItsClassAndSignature)
{
    // The type is held by reference because std::type_info cannot be copied.
    struct Row { const char* name; int id; const std::type_info& type; std::pair<int, int> signature; };
    const Row rows[] = {
        { "AI_POINTAT", 0, typeid(CCSAI_PointAt), { 4, 3 } },
        { "AI_OUTPUT", 1, typeid(CCSAI_Output), { 2, 2 } },
        { "AI_PLAYSND", 2, typeid(CCSAI_PlaySnd), { 2, 2 } },
        { "AI_PLAYANI", 3, typeid(CCSAI_PlayAni), { 3, 2 } },
        { "AI_GOTO", 4, typeid(CCSAI_Goto), { 2, 2 } },
        { "AI_LOOKAT", 5, typeid(CCSAI_LookAt), { 4, 3 } },
        { "AI_WAIT", 6, typeid(CCSAI_Wait), { 1, 2 } },
        { "AI_TURN", 7, typeid(CCSAI_Turn), { 4, 3 } },
        { "AI_DRAWWEAPON", 8, typeid(CCSAI_DrawWeapon), { 1, 0 } },
        { "AI_REMOVEWEAPON", 9, typeid(CCSAI_RemoveWeapon), { 1, 0 } },
        { "AI_SIT", 10, typeid(CCSAI_Sit), { 1, 2 } },
        { "AI_LIE", 11, typeid(CCSAI_Lie), { 1, 2 } },
        { "AI_STANDUP", 12, typeid(CCSAI_StandUp), { 1, 0 } },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(player.GetCommandID(row.name), row.id) << row.name;
        zCCSBlockBase* block = nullptr;
        player.CreateCommand(row.id, block);
        std::unique_ptr<zCCSBlockBase> owned(block);
        // Compares the exact class of the object; a block of a base class would fail here.
        EXPECT_EQ(typeid(*block), row.type) << row.name;
        EXPECT_EQ(block->GetCommandID(), row.id);
        EXPECT_EQ(player.GetCommandSignature(row.id), row.signature) << row.name;
    }
    // Building a player is enough to make it the global one.
    EXPECT_EQ(zcsplayer, &player);
}

TEST_F(CutsceneCommands, AnUnknownNameIsWarnedAndGetsTheEngineBlock)
{
    EXPECT_EQ(player.GetCommandID("AI_JUMP"), -1);
    EXPECT_TRUE(log.Contains("A: (zCCSPlayer::GetCommandID) Nieznana komenda"));
    zCCSBlockBase* block = nullptr;
    // Even for -1 a block is delivered, a plain one of the engine, so the caller does not get
    // null.
    player.CreateCommand(-1, block);
    std::unique_ptr<zCCSBlockBase> owned(block);
    EXPECT_EQ(typeid(*block), typeid(zCCSAtomicBlock));
    EXPECT_EQ(player.GetCommandSignature(-1), std::make_pair(0, 1));
    // The ids run from 0 to 12, so 13 is the first one past the table.
    EXPECT_EQ(player.GetCommandSignature(13), std::make_pair(0, 1));
}

TEST_F(CutsceneCommands, DurationsTextsAndRolesFollowTheParameters)
{
    auto defaults = Make("AI_PLAYSND");
    defaults->SetDefaultParameters();
    // A tenth of a second for each character: "default" has 7 and lasts 0.7, "Hallo" below has 5
    // and lasts 0.5.
    EXPECT_FLOAT_EQ(defaults->GetDuration(), 0.7f);
    EXPECT_EQ(defaults->GetRoleName(), "default");
    EXPECT_EQ(defaults->GetCommandText(), "default");

    auto line = Make("AI_PLAYSND", { new zCCSString("Hallo") });
    EXPECT_FLOAT_EQ(line->GetDuration(), 0.5f);
    // With the text as the only parameter there is no role, and the queued command's name stays
    // empty too.
    EXPECT_EQ(line->GetRoleName(), "");
    line->Start(&anton.manager);
    EXPECT_EQ(Queued(anton)->commandType, AIT_PLAYSOUND);
    EXPECT_EQ(Queued(anton)->text, "Hallo");
    EXPECT_EQ(Queued(anton)->name, "");

    auto wait = Make("AI_WAIT", { new zCCSFloat(2.9f) });
    // Fractions are cut, not rounded: 2.9 becomes 2 seconds.
    EXPECT_FLOAT_EQ(wait->GetDuration(), 2.0f);
    EXPECT_EQ(wait->GetCommandText(), "AI_WAIT");

    auto ani = Make("AI_PLAYANI");
    EXPECT_EQ(ani->GetCommandText(), "De3faultAni");
    EXPECT_FLOAT_EQ(ani->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(Make("AI_GOTO")->GetDuration(), 1.0f);
    EXPECT_EQ(Make("AI_SIT", { new zCCSString("BANK") })->GetCommandText(), "BANK");
    EXPECT_EQ(Make("AI_STANDUP")->GetCommandText(), "AI_STANDUP()");
    EXPECT_EQ(Make("AI_OUTPUT")->GetCommandText(), "AI_OUTPUT()");

    auto other = Make("AI_POINTAT");
    other->SetDefaultParameters();
    EXPECT_EQ(other->GetCommandText(), "DefaultParameter");
    other->SetCommandText("BERTA");
    EXPECT_EQ(other->GetCommandText(), "BERTA");
    // The new text went into the parameter that was there, which is still a string.
    EXPECT_EQ(typeid(*other->GetParameter(0)), typeid(zCCSString));
    auto none = Make("AI_GOTO");
    none->SetCommandText("OC1");
    // Without a parameter to write to, the text is dropped and none is added.
    EXPECT_EQ(none->GetNumParameters(), 0);
}

TEST_F(CutsceneCommands, EachCommandQueuesItsStarterWithItsArguments)
{
    struct Row { const char* name; int type; int overlay; };
    const Row rows[] = {
        { "AI_POINTAT", AIT_POINTATVOB, 1 }, { "AI_OUTPUT", AIT_PLAYSOUND, 0 }, { "AI_PLAYANI", AIT_PLAYANI, 0 },
        { "AI_GOTO", AIT_GOROUTE, 0 },       { "AI_LOOKAT", AIT_LOOKAT, 1 },    { "AI_WAIT", AIT_WAIT, 0 },
        { "AI_TURN", AIT_TURNTOVOB, 0 },     { "AI_DRAWWEAPON", AIT_DRAWWEAPON1, 0 },
        { "AI_REMOVEWEAPON", AIT_REMOVEWEAPON1, 0 }, { "AI_SIT", AIT_SITCHAIR, 0 }, { "AI_LIE", AIT_LIEBED, 0 },
        { "AI_STANDUP", AIT_STANDUP, 0 },
    };
    for (const Row& row : rows) {
        // A fresh NPC for each row, so that its queue holds just this command and the first
        // message id is 1.
        oCSimNpc npc("X");
        // The same integer goes to every command, also to those that expect a text; each must
        // still queue its command.
        auto block = Make(row.name, { new zCCSInteger(3) });
        block->Start(&npc.manager);
        // Stops the test here on failure, as the next lines read the first command of the queue.
        ASSERT_EQ(npc.manager.GetNumCommands(), 1) << row.name;
        EXPECT_EQ(Queued(npc)->commandType, row.type) << row.name;
        EXPECT_EQ(Queued(npc)->IsOverlay(), row.overlay) << row.name;
        EXPECT_EQ(block->messageId, 1) << row.name;
    }
    oCSimNpc npc("X");
    // The block is a temporary and gone at the end of the line, while the command it queued stays
    // with the manager and is read below.
    Make("AI_DRAWWEAPON")->Start(&npc.manager);
    Make("AI_GOTO", { new zCCSString("OC2") })->Start(&npc.manager);
    Make("AI_WAIT", { new zCCSFloat(2.9f) })->Start(&npc.manager);
    Make("AI_OUTPUT", { new zCCSString("Nur ein Wort") })->Start(&npc.manager);
    EXPECT_EQ(Queued(npc, 0)->intArg1, -1);
    EXPECT_EQ(Queued(npc, 1)->name, "OC2");
    // 2.9 is cut to 2 seconds and queued in milliseconds, hence 2000.
    EXPECT_FLOAT_EQ(Queued(npc, 2)->value1.f, 2000.0f);
    EXPECT_EQ(Queued(npc, 3)->text, "Nur ein Wort");
    EXPECT_EQ(Queued(npc, 3)->name, "");
}

TEST_F(CutsceneCommands, LookAtBindsTheActorOfItsNameOnlyWithTwoActors)
{
    auto look = Make("AI_LOOKAT", { new zCCSComplex("BERTA") });
    zCCSManagers managers;
    zCCSVobs vobs;
    managers.Append(&anton.manager);
    vobs.Append(&anton);
    // One actor: no roles are bound, the look goes at nobody.
    look->Start(&anton.manager);
    EXPECT_EQ(Queued(anton)->targetVob, nullptr);

    zCCSBlock cutscene;
    // The cutscene takes over the block, so `look` is empty from here on.
    cutscene.AppendChild(look.release());
    managers.Append(&berta.manager);
    vobs.Append(&berta);
    // Managers and vobs are listed in the same order, one pair for each actor. Binding has to come
    // after the block was added and before Start, which needs the actor found.
    cutscene.BindRoles(managers, vobs);
    cutscene.Start(&anton.manager);
    // Index 1, because the look started without roles is still first in the queue.
    EXPECT_EQ(Queued(anton, 1)->targetVob, &berta);
}

TEST_F(CutsceneCommands, FinishedOnceQueuedOrOnceTheCommandLeftTheQueue)
{
    auto draw = Make("AI_DRAWWEAPON");
    EXPECT_EQ(draw->IsFinished(&anton.manager), 0);             // not started yet
    draw->Start(&anton.manager);
    // No frame has run, so the command is still waiting; this block does not wait for it to be
    // carried out.
    EXPECT_EQ(draw->IsFinished(&anton.manager), 1);             // the first check

    auto walk = Make("AI_GOTO", { new zCCSString("OC2") });
    walk->Start(&berta.manager);
    int frames = 0;
    // The limit of 20 ends the loop if the walk should never finish; the count below would then
    // fail.
    while (!walk->IsFinished(&berta.manager) && frames < 20) {
        EXPECT_TRUE(berta.manager.HasCommand(walk->messageId));
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, berta.manager.walkFrames + 2);            // walked, then swept
    EXPECT_FALSE(berta.manager.HasCommand(walk->messageId));
}

TEST_F(CutsceneCommands, WaitLastsItsWholeSecondsOfFramesAndOutputTheNextFrame)
{
    auto wait = Make("AI_WAIT", { new zCCSFloat(2.9f) });
    wait->Start(&anton.manager);
    // 49 frames of 40 ms are 1960 ms, one frame short of the 2000 that 2.9 seconds are cut to.
    Frames(49);                                                 // 1960 ms
    EXPECT_EQ(wait->IsFinished(&anton.manager), 0);
    Frames(2);                                                  // done at 2000, swept in the next frame
    EXPECT_EQ(wait->IsFinished(&anton.manager), 1);

    auto output = Make("AI_OUTPUT", { new zCCSString("Still.") });
    output->Start(&berta.manager);
    Frames(1);                                                  // the subtitle
    EXPECT_EQ(output->IsFinished(&berta.manager), 0);
    Frames(2);                                                  // no sound: done, then swept
    EXPECT_EQ(output->IsFinished(&berta.manager), 1);
}

TEST_F(CutsceneCommands, RefusedOrImpossibleCommandsCountAsFinished)
{
    oCRefusingManager refusing;
    // Each of these calls a starter that the refusing manager overrides with -1. Were the block to
    // wait for such a message, the cutscene would never go on.
    for (const char* name : { "AI_GOTO", "AI_PLAYANI", "AI_LOOKAT" }) {
        auto block = Make(name, { new zCCSString("OC1") });
        block->Start(&refusing);
        EXPECT_EQ(block->IsFinished(&refusing), 1) << name;
    }
    auto nowhere = Make("AI_GOTO");
    nowhere->Start(&anton.manager);
    // Without a waypoint nothing reaches the queue, and the warning checked below is the only
    // trace.
    EXPECT_EQ(anton.manager.GetNumCommands(), 0);
    EXPECT_EQ(nowhere->IsFinished(&anton.manager), 1);
    EXPECT_TRUE(log.Contains("AI_GOTO without a waypoint"));

    auto silent = Make("AI_PLAYSND");                           // no text to say
    silent->Start(&anton.manager);
    EXPECT_EQ(anton.manager.GetNumCommands(), 0);
    EXPECT_EQ(silent->IsFinished(&anton.manager), 1);

    zCAIManager plain;                                          // an actor that is no NPC
    auto sit = Make("AI_SIT");
    // The manager is not of the NPC kind, so there is no starter to call; the block must accept
    // that and report itself finished.
    sit->Start(&plain);
    EXPECT_EQ(sit->IsFinished(&plain), 1);
}
