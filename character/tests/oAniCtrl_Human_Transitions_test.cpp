// ============================================================================
//  oAniCtrl_Human_Transitions_test.cpp - run, walk and sneak transitions,
//  water walking and always-walk
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include "oAniNameHint.h"
#include "oWorld.h"
#include "zFrameClock.h"
#include "zModelProto.h"
#include "zModelTestKit.h"

#include <memory>
#include <random>

namespace {

using H = oCAniCtrl_Human;

// A session that keeps the game's messages.
class oCMessageSession : public oCGameSessionLink {
public:
    // The constructor keeps the current global link and puts this session in its place; the
    // destructor puts the old one back. Sessions must therefore be destroyed in the reverse order
    // of their making.
    oCMessageSession() : previous(ogameSessionLink) { ogameSessionLink = this; }
    ~oCMessageSession() override { ogameSessionLink = previous; }
    oCWorld* GetWorld() override { return nullptr; }
    void PrintMessage(const zTEXT& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
    oCGameSessionLink* previous;
};

// Some tests rely on names this kit lacks. Without T_WALK_2_SNEAK the sneak stand is taken
// directly, without T_SNEAK_2_WALK there is no transition at all, and without a 1H run to walk
// transition S_1HWALK starts at once.
const std::vector<std::string> kKit = {
    "S_RUN", "T_RUN_2_RUNL", "S_RUNL", "S_WALK", "T_WALK_2_WALKL", "S_WALKL", "S_SNEAK", "S_SNEAKL",
    "T_RUN_2_WALK", "T_RUNL_2_WALKL", "T_WALK_2_RUN", "T_WALKL_2_RUNL", "T_RUN_2_SNEAK", "T_RUNL_2_SNEAKL",
    "T_SNEAK_2_RUN", "S_1HRUN", "S_1HRUNL", "T_1HRUN_2_1HRUNL", "T_1HRUN_2_SNEAK", "T_1HRUN_2_1HSNEAK",
    "S_1HWALK", "S_1HSNEAK", "S_WALKWL", "S_WALKWBL", "T_WALK_2_WALKWL", "T_WALK_2_WALKWBL", "T_WALKWL_2_RUNL",
    "T_RUNL_2_WALKWL", "T_RUNL_2_WALKWBL", "T_WALKWL_2_SWIMF", "S_SWIM", "S_JUMPSTAND", "T_DISABLED" };

class oCAniCtrlTransitionTest : public oCAniCtrlTest {
protected:
    void Start(int row) { model->StartAniInst(ctrl->GetAni(row), zCModel::zMDL_STARTANI_DEFAULT); }
    std::string Active() const { return oNewestAniName(model); }
    // As a member, the session is linked in for the length of one test, so each test begins with
    // an empty message list.
    oCMessageSession session;
};

// ----------------------------------------------------------------------------
//  Run, walk, sneak
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlTransitionTest, TransitionsAreChosenByTargetModeAndWhetherTheCharacterStandsOrMoves)
{
    // One request and its outcome. target is unused when sneakKey is set, where it is -1. ani
    // names the handle prepared in ANI_NEXT_WALKMODE, empty if there is none, and nextMode is the
    // walk mode asked for afterwards.
    struct Case {
        const char* what;
        int guild, fightMode, talents, player, alwaysWalk, walkMode;
        bool moving, sneakKey;
        int target, result;
        const char* ani;
        int nextMode;
    };
    // A refusal by always-walk or for lack of the talent leaves nextWalkMode as it was, but a
    // missing transition does not: going from 2 to 1 returns 0 with no handle, and nextWalkMode is
    // 1 all the same.
    const Case cases[] = {
        { "run to walk standing", 1, 0, 0, 0, 0, 0, false, false, 1, 1, "T_RUN_2_WALK", 1 },
        { "run to walk moving", 1, 0, 0, 0, 0, 0, true, false, 1, 1, "T_RUNL_2_WALKL", 1 },
        { "walk to run", 1, 0, 0, 0, 0, 1, false, false, 0, 1, "T_WALK_2_RUN", 0 },
        { "always-walk holds the player", 1, 0, 0, 1, 1, 1, false, false, 0, 0, "", 1 },
        { "always-walk spares an NPC", 1, 0, 0, 0, 1, 1, false, false, 0, 1, "T_WALK_2_RUN", 0 },
        { "sneak without the talent", 1, 0, 0, 0, 0, 0, false, false, 2, 0, "", 0 },
        { "sneak key without the talent walks", 1, 0, 0, 0, 0, 0, false, true, -1, 1, "T_RUN_2_WALK", 1 },
        { "sneak key with the talent", 1, 0, 1, 0, 0, 0, false, true, -1, 1, "T_RUN_2_SNEAK", 2 },
        { "guild 19 sneaks weaponless", 19, 3, 1, 0, 0, 0, false, false, 2, 1, "T_1HRUN_2_SNEAK", 2 },
        { "other guild sneaks armed", 1, 3, 1, 0, 0, 0, false, false, 2, 1, "T_1HRUN_2_1HSNEAK", 2 },
        { "walk to sneak takes the stand", 1, 0, 1, 0, 0, 1, false, false, 2, 1, "S_SNEAK", 2 },
        { "sneak key in walk, always-walk", 1, 0, 0, 1, 1, 1, false, true, -1, 0, "", 1 },
        { "missing transition", 1, 0, 1, 0, 0, 2, false, false, 1, 0, "", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The character's fields are set before Bind and SetWalkMode, so that the handles are
        // filled for the fight mode of this case; with mode 3 the names carry 1H.
        npc->guild = npc->trueGuild = c.guild;
        npc->fightMode = c.fightMode;
        npc->talents = c.talents;
        npc->player = c.player != 0;
        // The flag is static and shared by all controllers, so each case has to set it, to 0 as
        // well.
        H::alwaysWalk = c.alwaysWalk;
        Bind(kKit);
        ctrl->SetWalkMode(c.walkMode);
        Start(H::CUR_WALK + (c.moving ? H::STEM_FWDL : H::STEM_S));
        // Starting from the current mode makes a refused request visible: nextWalkMode then still
        // equals walkMode.
        ctrl->nextWalkMode = c.walkMode;
        const int r = c.sneakKey ? ctrl->StartSneakTransition() : ctrl->StartWalkModeTransition(c.target);
        EXPECT_EQ(r, c.result);
        // The start functions put their choice into this slot, so the slot is checked and not the
        // playing ani. ApplyWalkModeTransition, tested next, is what starts it.
        EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_NEXT_WALKMODE)), c.ani);
        EXPECT_EQ(ctrl->nextWalkMode, c.nextMode);
    }
}

TEST_F(oCAniCtrlTransitionTest, ADisabledTransitionIsNoTransitionAndApplyStartsThePreparedOne)
{
    Bind(kKit);
    // The slot is filled with a disabled ani and the wanted transition is disabled too, so the
    // request finds nothing usable and returns 0. Once T_RUN_2_WALK is normal again, the same
    // request succeeds.
    ctrl->Slot(H::ANI_NEXT_WALKMODE) = model->GetAniInst("T_DISABLED");
    model->GetAniInst("T_DISABLED")->protoAni->aniType = zCModelAni::zMDL_ANI_TYPE_DISABLED;
    model->GetAniInst("T_RUN_2_WALK")->protoAni->aniType = zCModelAni::zMDL_ANI_TYPE_DISABLED;
    EXPECT_EQ(ctrl->StartWalkModeTransition(1), 0);
    model->GetAniInst("T_RUN_2_WALK")->protoAni->aniType = zCModelAni::zMDL_ANI_TYPE_NORMAL;
    ASSERT_EQ(ctrl->StartWalkModeTransition(1), 1);
    ctrl->ApplyWalkModeTransition();
    EXPECT_EQ(Active(), "T_RUN_2_WALK");
    EXPECT_EQ(ctrl->walkMode, 1);
    // Applying also refills the current walk rows: the stand row, which follows the walk mode, now
    // holds the walk stand.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_S)), "S_WALK");
}

// ----------------------------------------------------------------------------
//  Water
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlTransitionTest, RunningIntoShallowsSwitchesToWaterWalkOnceWithOneMessage)
{
    Bind(kKit);
    ctrl->waterLevel = 1;
    // The return value is 0 although the mode changes to 3. In these tests CheckWaterWalkMode
    // returns 1 at water level 2 and 0 at levels 0 and 1.
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 0);
    EXPECT_EQ(Active(), "T_RUN_2_WALK");
    EXPECT_EQ(ctrl->walkMode, 3);
    EXPECT_EQ(session.messages, std::vector<std::string>{ "< Switched to WaterWalk >\n" });
    // A second call in the same water finds mode 3 already set and must not add another message.
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 0);
    EXPECT_EQ(session.messages.size(), 1u);

    // Moving backward the transition keeps the forward infix.
    Bind(kKit);
    // The kit has no backward run loop, so the row is filled by hand to give Start something to
    // play.
    ctrl->Slot(H::CUR_WALK + H::STEM_BACKL) = model->GetAniInst("S_WALKWBL");
    Start(H::CUR_WALK + H::STEM_BACKL);
    ctrl->waterLevel = 1;
    ctrl->CheckWaterWalkMode();
    EXPECT_EQ(Active(), "T_RUNL_2_WALKWBL");
}

TEST_F(oCAniCtrlTransitionTest, StandingInShallowsInWalkModeOneSaysNothingAndSwitchesNothing)
{
    Bind(kKit);
    ctrl->SetWalkMode(1);
    Start(H::CUR_WALK + H::STEM_S);
    ctrl->waterLevel = 1;
    // The call is repeated as it would be over several frames, because a message sent on each one
    // would show up in the list.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ctrl->CheckWaterWalkMode(), 0);
    EXPECT_EQ(ctrl->walkMode, 1);
    EXPECT_TRUE(session.messages.empty());
}

TEST_F(oCAniCtrlTransitionTest, AnArmedCharacterWadesInWalkModeAndPutsTheWeaponAwayInDeepWater)
{
    // The fight mode has to be set before Bind, so that the one-handed handles are bound.
    npc->fightMode = 3;
    Bind(kKit);
    ctrl->waterLevel = 1;
    ctrl->CheckWaterWalkMode();
    // Armed, the character goes to mode 1 and not to the water walk mode 3 that an unarmed one
    // gets at the same level.
    EXPECT_EQ(ctrl->walkMode, 1);
    EXPECT_EQ(Active(), "S_1HWALK");

    ctrl->waterLevel = 2;
    // Swimming has to wait for the weapon: the call queues REMOVEWEAPON and leaves the walk mode
    // at 1.
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 1);
    EXPECT_EQ(npc->commands, std::vector<std::string>{ "REMOVEWEAPON" });
    EXPECT_EQ(ctrl->walkMode, 1);
    EXPECT_NE(ctrl->moveState, zMV_STATE_SWIM);

    // Not a human: everything is dropped and the swim goes on.
    npc->guild = 30;
    ctrl->SetWalkMode(3);
    // For guild 30 the same call does both: it queues DROPALL and enters swim mode 4 at once,
    // without waiting for the command to be carried out.
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 1);
    EXPECT_EQ(npc->commands.back(), "DROPALL");
    EXPECT_EQ(ctrl->walkMode, 4);
    EXPECT_EQ(ctrl->moveState, zMV_STATE_SWIM);
}

TEST_F(oCAniCtrlTransitionTest, DeepWaterFromWadingSwimsAndDryLandRunsAgain)
{
    Bind(kKit);
    ctrl->SetWalkMode(3);
    // The forward row gets the wading loop by hand, so that the character is moving in the water;
    // this is why the transition is the one from WALKWL.
    ctrl->Slot(H::CUR_WALK + H::STEM_FWDL) = model->GetAniInst("S_WALKWL");
    Start(H::CUR_WALK + H::STEM_FWDL);
    ctrl->waterLevel = 2;
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 1);
    EXPECT_EQ(Active(), "T_WALKWL_2_SWIMF");
    EXPECT_EQ(ctrl->walkMode, 4);
    EXPECT_EQ(session.messages.back(), "< Switched to Swim-Mode.>\n");

    // Leaving the water in the middle of a transition finds no handle: still 3.
    ctrl->SetWalkMode(3);
    ctrl->waterLevel = 0;
    model->StartAni("T_RUN_2_WALK", 0);
    // The switch back is put off, not lost. With the transition playing the mode stays 3, and the
    // next call made from a stand starts T_WALK_2_RUN and sets mode 0. Both calls return 0, so the
    // return value does not tell them apart.
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 0);
    EXPECT_EQ(ctrl->walkMode, 3);
    Start(H::CUR_WALK + H::STEM_S);
    EXPECT_EQ(ctrl->CheckWaterWalkMode(), 0);
    EXPECT_EQ(Active(), "T_WALK_2_RUN");
    EXPECT_EQ(ctrl->walkMode, 0);
    EXPECT_EQ(session.messages.back(), "< Switched to Run-Mode.>\n");
}

// ----------------------------------------------------------------------------
//  Always-walk and the stand
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlTransitionTest, AlwaysWalkHeldForManyFramesTogglesOnce)
{
    Bind(kKit);
    // The argument says whether the key is held, and the flag flips when it goes from 0 to 1.
    // Flipping on every call would bring an even count such as 20 back to 0.
    for (int i = 0; i < 20; i++)
        ctrl->ToggleAlwaysWalk(1);
    EXPECT_EQ(H::alwaysWalk, 1);
    // A call with 0 marks the release; without it the next press would count as still held.
    ctrl->ToggleAlwaysWalk(0);
    ctrl->ToggleAlwaysWalk(1);
    EXPECT_EQ(H::alwaysWalk, 0);
    EXPECT_EQ(session.messages, (std::vector<std::string>{ "<Always walk on.>\n", "<Always walk off.>\n" }));
    H::alwaysWalk = 1;
    // The flag alone is not enough: IsAlwaysWalk returns 1 once the character is also the player.
    EXPECT_EQ(ctrl->IsAlwaysWalk(), 0);
    npc->player = true;
    EXPECT_EQ(ctrl->IsAlwaysWalk(), 1);
}

TEST_F(oCAniCtrlTransitionTest, StandUpkeepReplacesALeftoverWalkStandWhileSneakingAndStartsAStandOnAnIdleModel)
{
    Bind(kKit);
    ctrl->SetWalkMode(2);
    // Plays the stand of the walk block while the current mode is sneak, as if left over from
    // walking. CheckStandAni must replace it with the stand of the current mode.
    model->StartAniInst(ctrl->GetAni(H::ANI_WALK + H::STEM_S), 0);
    ctrl->CheckStandAni();
    EXPECT_EQ(Active(), "S_SNEAK");
    // With all layers stopped the model is idle. CheckStandAni then starts the run stand and also
    // sets walk mode 0, so the sneak mode is given up.
    model->StopAnisOfLayers(0, 100);
    ctrl->CheckStandAni();
    EXPECT_EQ(Active(), "S_RUN");
    EXPECT_EQ(ctrl->walkMode, 0);
}

// The name tests remember where each name stood in the last model asked.
// Models of different anis asked in turn (and one whose prototype gained an
// ani after it was made, which the search reads through the instances) must
// get the model's own search's answer every time, present or absent.
TEST_F(oCAniCtrlTransitionTest, NameTestsAnswerAsTheModelsSearchAcrossModels)
{
    // Many names are beginnings of others, such as S_, S_A, S_AB and S_ABC, so a test that
    // compared just part of a name would give a wrong answer.
    static const char* const kPool[] = { "S_A", "S_AB", "S_ABC", "S_LEAN", "S_LIEB", "S_LIEF", "S_SITB", "S_SITF",
        "S_KNEEL", "T_DIVE_2_DIVEF", "T_DIVEF_2_DIVE", "T_LEAN_2_STAND", "T_A", "T_AA", "R_X", "S_", "S_Z", "T_Z" };
    constexpr int kPoolSize = int(std::size(kPool));
    // The fixed seed yields the same numbers on every run, so a failure at a reported step can be
    // repeated.
    std::mt19937 random(71);
    std::vector<std::unique_ptr<zCModel>> models;
    for (int m = 0; m < 6; m++) {
        std::vector<std::string> names;
        for (const char* name : kPool)
            if (random() % 2)
                names.push_back(name);
        // An empty model would make the modulo by the instance count below divide by zero. If the
        // draw already took this name, it is in the list twice.
        names.push_back(kPool[m]);                              // none empty
        models.emplace_back(oMakeTestModel(names));
        zCModel& model = *models.back();
        model.StartAniInst(model.aniInstList[int(random() % unsigned(model.aniInstList.GetNumInArray()))],
                           zCModel::zMDL_STARTANI_DEFAULT);
    }
    auto* late = new zCModelAni;                                // the counts differ from here on
    late->aniName = "S_LATE";
    models[5]->GetBaseProto()->AddAni(late);
    int found = 0;
    for (int i = 0; i < 3000; i++) {
        const zCModel& model = *models[random() % models.size()];
        const char* name = kPool[random() % kPoolSize];
        zCModelAniInst* expected = model.GetAniInst(name);
        // Instance pointers are compared, so finding another ani of the model also fails, not just
        // a wrong present or absent.
        ASSERT_EQ(oFindAniByName(model, name), expected) << name << " in model " << &model << " at step " << i;
        found += expected != nullptr;
    }
    // Each name is in about half of the models, so some 1500 of the 3000 questions should find
    // one. The wide bounds make sure that both answers were really tested.
    EXPECT_GT(found, 500);
    EXPECT_LT(found, 2500);
}

// Whether a name is active, asked of models whose anis start, stop, fade,
// end into their next ani (perhaps of another layer), get and lose overlays
// of the same names, or whose prototype gained an ani: the model's own answer
// every time, for names on one of several layers and names it lacks.
TEST_F(oCAniCtrlTransitionTest, ActiveNameTestsAnswerAsTheModelThroughStartsStopsAndOverlays)
{
    static const char* const kNames[] = { "S_HANG", "S_RUN", "S_RUNL", "S_STAND", "S_SWIM", "T_OOPS", "T_JUMP",
        "T_RUN_2_STAND", "S_FALLDN", "S_SLIDE", "R_SCRATCH", "S_WALK" };
    // Near misses of S_HANG, one letter short and one too long, the bare prefix S_, and a name
    // unlike the others.
    static const char* const kAbsent[] = { "S_", "S_HAN", "S_HANGX", "Z_NONE" };
    std::mt19937 random(64);
    // Spreads the anis over layers 1 to 4 and gives each third a different ending: none, another
    // ani, or itself as a loop. For i = 1, S_RUN is on layer 2 and leads to kNames[6], T_JUMP, on
    // layer 3, so an end can move play to another layer.
    auto specOf = [&](const char* name, int i) {
        zTTestAni spec;
        spec.name = name;
        spec.layer = 1 + i % 4;
        spec.frames = 2 + int(random() % 4);
        if (i % 3 == 1)
            spec.next = kNames[(i + 5) % std::size(kNames)];
        else if (i % 3 == 2)
            spec.next = name;
        return spec;
    };
    zCModelProtoBuilder base;
    for (size_t i = 0; i < std::size(kNames); i++)
        base.Add(specOf(kNames[i], int(i)));
    // The overlay redefines every second name with i + 1, which moves it by a layer and changes
    // its ending: S_HANG goes from layer 1 without a next ani to layer 2 with T_JUMP next.
    zCModelProtoBuilder overlay({ -1, 0, 0 }, "FIGOVERLAY");
    for (size_t i = 0; i < std::size(kNames); i += 2)
        overlay.Add(specOf(kNames[i], int(i) + 1));
    overlay.Link();

    std::vector<std::unique_ptr<zCModel>> models;
    for (int m = 0; m < 3; m++)
        models.emplace_back(base.MakeModel());
    auto* late = new zCModelAni;                                // the counts differ for those from here on
    late->aniName = "S_LATE";
    base.proto->AddAni(late);
    // The fourth model is made from the grown prototype, while the first three were made before it
    // grew, so both kinds are asked below.
    models.emplace_back(base.MakeModel());

    zframeClock.frameTime = 40;
    zframeClock.SetFrameTime(40.0f);
    int active = 0, asked = 0, layered = 0;
    for (int step = 0; step < 4000; step++) {
        zCModel& model = *models[random() % models.size()];
        zCModelAniInst* inst = model.aniInstList[int(random() % unsigned(model.aniInstList.GetNumInArray()))];
        // Starts take three of the eight draws, so that enough anis are playing for the checks at
        // the end. The overlay draw may also apply an overlay that is already on or remove one
        // that is not.
        switch (random() % 8) {
        case 0: case 1: case 2: model.StartAniInst(inst, zCModel::zMDL_STARTANI_DEFAULT); break;
        case 3: model.StopAniInst(inst); break;
        case 4: model.BlendOutAni(inst); break;
        case 5: model.ProcessAniFrame(); break;
        case 6:
            if (random() % 2)
                model.ApplyModelProtoOverlay(overlay.proto);
            else
                model.RemoveModelProtoOverlay(overlay.proto);
            break;
        default: model.FadeOutAnisOfLayers(1, 1 + int(random() % 4)); break;
        }
        layered += model.numActiveAnis > 1;
        // All names are asked after each change, so an answer remembered from before the change
        // would show up at once.
        for (const char* name : kNames) {
            const int expected = model.IsAniActiveByName(name);
            ASSERT_EQ(oIsAniActiveByName(model, name), expected) << name << " at step " << step;
            active += expected;
            asked++;
        }
        for (const char* name : kAbsent)
            ASSERT_EQ(oIsAniActiveByName(model, name), 0) << name << " at step " << step;
    }
    // The frame clock is global, so the 40 ms set above must not reach later tests.
    zframeClock.Reset();
    // Guards against an empty pass. Of 4000 * 12 = 48000 questions more than 2400 must find an
    // active ani, and more than 400 of the 4000 steps must have several anis playing at once.
    EXPECT_GT(active, asked / 20);
    EXPECT_GT(layered, 400);
}

} // namespace
