// ============================================================================
//  oAI_NpcManager_test.cpp - the NPC command manager: construction, the
//  starters and their refusals, the debug display, savegames (ids and
//  arguments kept, the direction list in its order, bad entries dropped) and
//  the wire form of a command
// ============================================================================
#include "oAI_NpcManager.h"
#include "oAniCtrl_Human.h"
#include "oItem.h"
#include "oNpcSimKit.h"
#include "zArchiver.h"
#include "zBuffer.h"
#include "zModelTestKit.h"
#include "z3d.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zWorld.h"
#include "zWorldClasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The archiver creates NPCs without arguments, so the constructor takes the model from here. Saved
// and loaded NPCs thus share one model, and their animation instances can be compared by address.
zCModel* s_model = nullptr;                                     // what every test NPC wears

// A simulated NPC that savegames can hold: created by name, with a walk and
// weapon mode, guilds, hands and a weapon of its own.
class oCSaveNpc : public oCSimNpc {
    zCLASS_DECLARATION(oCSaveNpc)
public:
                    // The model is set before SetNpc because the manager takes model and
                    // controller from the NPC in that call. Made from this constructor's body, the
                    // call reaches the GetHostAniCtrl below, and ctrl is already built.
                    oCSaveNpc() : oCSimNpc("")
    {
        model = s_model;
        manager.SetNpc(this);
    }
    oCAniCtrl_Human* GetHostAniCtrl() override { return &ctrl; }
    int             GetGuild() override { return guild; }
    int             GetTrueGuild() override { return trueGuild; }
    // Hand 0 is the right one and 1 the left. The index is not checked, so callers must stay
    // within these two.
    zCVob*          GetHandVob(int hand) override { return hands[hand]; }
    oCItem*         GetActiveWeapon() override { return weapon; }
    // One known unit name is enough: DIA_HELLO gives 7, and -1 stands for a name not found, which
    // the starter refuses with a warning.
    int             GetOutputUnit(const zTEXT& unit) override { return unit == "DIA_HELLO" ? 7 : -1; }
    int             IsTempAttitudeChanged() override { return 1; }
    zTEXT           GetStateName() override { return "ZS_TALK"; }

    oCAniCtrl_Human ctrl;
    // The two guilds gate different starters: the water attack asks for guild 21, while removing a
    // weapon is refused when the true guild is above 17.
    int             guild = 1;
    int             trueGuild = 1;
    // Hands and weapon are borrowed pointers, often to objects on a test's stack, and are not
    // released here.
    zCVob*          hands[2] = { nullptr, nullptr };
    oCItem*         weapon = nullptr;
};
// Together with the entry in kTestClasses this lets an archive create the class by its name, as a
// kind of zCVob.
zCLASS_DEFINITION(oCSaveNpc)

const zTClassEntry kTestClasses[] = {
    zCLASS_ENTRY(oCSaveNpc, zCVob, 0),
};

// T_FISTATWATER must exist because the water attack looks it up by itself; T_AFTER serves as the
// animation that follows it.
std::unique_ptr<zCModel> MakeModel()
{
    zCModelProtoBuilder builder;
    builder.Add({ .name = "T_NOD", .frames = 10 });
    builder.Add({ .name = "T_FISTATWATER", .frames = 10 });
    builder.Add({ .name = "T_AFTER", .frames = 10 });
    return std::unique_ptr<zCModel>(builder.MakeModel());
}

// Takes a position in the queue, not an id. Positions start at 0 and ids at 1, so in a fresh queue
// At(m, 3) has id 4. The index must be valid, as the callers use the result unchecked.
oCAI_NpcCommand* At(oCAI_NpcManager& m, int i)
{
    return static_cast<oCAI_NpcCommand*>(m.GetCommand(i));
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// text, so a missing golden file shows up as a difference.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with a golden file, or writes it with SKARBEL_WRITE_GOLDEN=1.
void ExpectGolden(const std::string& text, const char* name)
{
    const std::string path = std::string(SKARBEL_NPC_GOLDEN_DIR) + "/" + name;
    // Being set is what counts, whatever the value. Such a run writes the file and returns before
    // comparing.
    if (getenv("SKARBEL_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, ReadText(path)) << name;
}

std::string Hex(const uint8_t* data, uint32_t size)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    // The high half of a byte comes first, so 0x15 gives "15". The first digit is made a string
    // because adding two chars would add their numbers.
    for (uint32_t i = 0; i < size; ++i)
        text += std::string(1, kDigits[data[i] >> 4]) + kDigits[data[i] & 15];
    return text;
}

// Members are destroyed from the last to the first: the NPC, then his model, the log, and last the
// class registrations that both the NPC and the archives rely on.
class NpcCommandManager : public ::testing::Test {
protected:
                    // s_model has to be set before the NPC is made, since his constructor reads
                    // it.
                    NpcCommandManager()
    {
        model = MakeModel();
        s_model = model.get();
        anton = std::make_unique<oCSaveNpc>();
        anton->SetName("ANTON");
    }
                    ~NpcCommandManager() override
    {
        // The NPC goes first, while his model still exists; then the global pointer is cleared so
        // that it does not outlive the model.
        anton.reset();
        s_model = nullptr;
    }

    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCClassRegistration world{ zGetWorldClassList() };
    zCClassRegistration npcAI{ zGetNpcAIClassList() };
    // Registered last because its entry names zCVob, a class from the engine's own lists, as its
    // base.
    zCClassRegistration testClasses{ kTestClasses };
    zCLogRecorder   log;
    std::unique_ptr<zCModel> model;
    std::unique_ptr<oCSaveNpc> anton;
};

} // namespace

// ----------------------------------------------------------------------------
//  Construction and the queue
// ----------------------------------------------------------------------------
TEST_F(NpcCommandManager, StartsInModeTwoWithItsRangesAndTheNpcsModelAndController)
{
    oCAI_NpcManager m;
    EXPECT_EQ(m.GetExecMode(), 2);
    EXPECT_FLOAT_EQ(m.disRange, 2500.0f);
    EXPECT_FLOAT_EQ(m.disR0, 100.0f);
    EXPECT_FLOAT_EQ(m.disR1, 2500.0f);
    EXPECT_EQ(m.rtraceTimed, 0);
    EXPECT_FLOAT_EQ(m.rtraceTimer, 0.0f);
    // Before this call the manager has no NPC; the call also fetches his model and animation
    // controller.
    m.SetNpc(anton.get());
    EXPECT_EQ(m.model, s_model);
    EXPECT_EQ(m.aniCtrl, &anton->ctrl);
    // The timer is given in seconds and kept in milliseconds: 2.5 becomes 2500.
    m.SetTraceTimer(1, 2.5f);
    EXPECT_FLOAT_EQ(m.rtraceTimer, 2500.0f);
    oCAI_NpcCommand fresh;
    // State changes are allowed by default. This matters for the wire form, which does not carry
    // the flag, so an unpacked command has 1 again.
    EXPECT_EQ(fresh.allowStateChange, 1);
    EXPECT_EQ(fresh.targetVob, nullptr);
    EXPECT_EQ(fresh.value1.i, 0);
    EXPECT_EQ(fresh.intArg5, 0);
}

TEST_F(NpcCommandManager, CommandsWithoutAnExecutorAreDoneAtOnceAndTypesAreDeletedTogether)
{
    oCAI_NpcManager& m = anton->manager;
    for (int type : { AIT_WASHIT, AIT_SETTOFLEE, AIT_LIE, AIT_CREATEHIT }) {
        // The manager takes over the new command and returns its id. DoAI finishes it in the same
        // frame by marking it, and the sweep of the next DoAI removes it, so after the loop just
        // the last of the four is left.
        const int id = m.AppendNpcCommand(new oCAI_NpcCommand(type));
        anton->DoAI();
        EXPECT_TRUE(m.FindCommand(id)->IsDeleted()) << type;
    }
    m.QueueWait(1.0f);
    m.PrependNpcCommand(new oCAI_NpcCommand(AIT_NOTHING));
    m.QueueWait(2.0f);
    // Two waits are marked but the result is 1, so it says that something was found and is no
    // count. The two need not be neighbours.
    EXPECT_EQ(m.DeleteCommandsOfType(AIT_WAIT), 1);
    // The prepended command stands in front even of one that was queued and finished earlier.
    EXPECT_EQ(anton->QueueText(), "AIT_NOTHING, AIT_CREATEHIT (D), AIT_WAIT (D), AIT_WAIT (D)");
}

// ----------------------------------------------------------------------------
//  Starters
// ----------------------------------------------------------------------------
TEST_F(NpcCommandManager, EveryStarterQueuesItsTypeWithItsFields)
{
    // Each row calls one starter and tests the command it queued. The ids must run on without a
    // gap, so a starter that queues nothing or two commands fails at its own row.
    oCAI_NpcManager& m = anton->manager;
    zCVob vob, npcVob;
    oCSaveNpc berta;
    berta.SetWorldPosition(zVEC3(100, 0, 0));                   // at and right are z and x
    oCItem sword;
    // The damage values of a weapon are added up: 30 and 5 give the 35 that the parade row expects
    // for both fighters, who share this sword.
    sword.block.damage[0] = 30;
    sword.block.damage[2] = 5;
    berta.weapon = &sword;
    anton->weapon = &sword;
    // The row for RemoveWeapon2 finds this 3 again in intArg1: the starter notes the weapon mode
    // at the time of queueing.
    anton->ctrl.weaponMode = 3;
    zCModelAniInst* nod = s_model->GetAniInst("T_NOD");
    // d has length 1. Lying and leaning stretch the direction to 2000, so (0, 0, 1) is stored as
    // (0, 0, 2000).
    const zVEC3 p(1, 2, 3), d(0, 0, 1);

    // The starter is wrapped in a function because it must run inside the loop, in row order. The
    // label names the row when a check fails.
    struct Row {
        const char* what;
        std::function<int()> queue;
        int type;
        std::function<bool(const oCAI_NpcCommand&)> fields;
    };
    // Some stored values differ from the arguments. A wait of 1.5 becomes 1500 ms. A route beside
    // berta at (100, 0, 0) ends at (300, 0, 250), 200 to her right and 250 ahead, and remembers
    // her; a route to her copies her position and leaves the target empty. An animation that is
    // missing is queued all the same, with a null ani. Without a sound, PlayAniSound keeps the
    // subtitle in name. The two ways to take an item differ just in allowStateChange.
    const Row rows[] = {
        { "PlaySound", [&] { return m.QueuePlaySound("S.WAV", "Hallo"); }, AIT_PLAYSOUND,
          [](auto& c) { return c.name == "S.WAV" && c.text == "Hallo"; } },
        { "PlayAni", [&] { return m.QueuePlayAni("T_NOD"); }, AIT_PLAYANI, [&](auto& c) { return c.ani == nod; } },
        { "PlayAni missing", [&] { return m.QueuePlayAni("T_NONE"); }, AIT_PLAYANI, [](auto& c) { return !c.ani; } },
        { "PlayAniEx", [&] { return m.QueuePlayAniEx("T_NOD", 9); }, AIT_PLAYANI,
          [&](auto& c) { return c.ani == nod && c.value1.i == 9; } },
        { "PlayAniInst", [&] { return m.QueuePlayAniInst(nod); }, AIT_PLAYANI, [&](auto& c) { return c.ani == nod; } },
        { "PlayAniSound", [&] { return m.QueuePlayAniSound("t_nod", "", "Sub"); }, AIT_PLAYANISND,
          [&](auto& c) { return c.ani == nod && c.name == "Sub" && c.intArg5 == 0; } },
        { "DrawWeapon", [&] { return m.QueueDrawWeapon(-1); }, AIT_DRAWWEAPON,
          [](auto& c) { return c.intArg1 == -1 && c.flag == 0 && c.allowStateChange == 0; } },
        { "DrawWeapon1", [&] { return m.QueueDrawWeapon1(4); }, AIT_DRAWWEAPON1, [](auto& c) { return c.intArg1 == 4; } },
        { "DrawWeapon2", [&] { return m.QueueDrawWeapon2(); }, AIT_DRAWWEAPON2, [](auto&) { return true; } },
        { "RemoveWeapon", [&] { return m.QueueRemoveWeapon(); }, AIT_REMOVEWEAPON, [](auto& c) { return c.flag == 1; } },
        { "RemoveWeapon1", [&] { return m.QueueRemoveWeapon1(); }, AIT_REMOVEWEAPON1, [](auto&) { return true; } },
        { "RemoveWeapon2", [&] { return m.QueueRemoveWeapon2(); }, AIT_REMOVEWEAPON2, [](auto& c) { return c.intArg1 == 3; } },
        { "ChooseNextWeapon", [&] { return m.QueueChooseNextWeapon(-1); }, AIT_CHOOSENEXTWEAPON,
          [](auto& c) { return c.intArg1 == -1; } },
        { "TurnToPos", [&] { return m.QueueTurnToPos(p, 1); }, AIT_TURNTOVEC,
          [&](auto& c) { return c.pos == p && c.flag == 1; } },
        { "TurnToVob", [&] { return m.QueueTurnToVob(&vob); }, AIT_TURNTOVOB, [&](auto& c) { return c.targetVob == &vob; } },
        { "TurnAway", [&] { return m.QueueTurnAway(&vob); }, AIT_TURNAWAY, [&](auto& c) { return c.targetVob == &vob; } },
        { "WhirlAround", [&] { return m.QueueWhirlAround(&npcVob); }, AIT_WHIRLAROUND,
          [&](auto& c) { return c.targetVob == &npcVob; } },
        { "StepBackward", [&] { return m.QueueStepBackward(3); }, AIT_STEPBACKWARD, [](auto& c) { return c.intArg4 == 3; } },
        { "PointAt", [&] { return m.QueuePointAt(p); }, AIT_POINTAT, [&](auto& c) { return c.pos == p && c.overlay; } },
        { "PointAtVob", [&] { return m.QueuePointAtVob(&vob); }, AIT_POINTATVOB,
          [&](auto& c) { return c.targetVob == &vob && c.overlay; } },
        { "StopPointAt", [&] { return m.QueueStopPointAt(); }, AIT_STOPPOINTAT, [](auto& c) { return !c.overlay; } },
        { "LookAt", [&] { return m.QueueLookAt(&vob); }, AIT_LOOKAT, [&](auto& c) { return c.targetVob == &vob && c.overlay; } },
        { "StopLookAt", [&] { return m.QueueStopLookAt(); }, AIT_STOPLOOKAT, [](auto&) { return true; } },
        { "Wait", [&] { return m.QueueWait(1.5f); }, AIT_WAIT, [](auto& c) { return c.value1.f == 1500.0f; } },
        { "WaitTillEnd", [&] { return m.QueueWaitTillEnd(&npcVob); }, AIT_WAITTILLEND,
          [&](auto& c) { return c.targetVob == &npcVob; } },
        { "SetWalkMode", [&] { return m.QueueSetWalkMode(2); }, AIT_SETWALKMODE,
          [](auto& c) { return c.intArg4 == 2 && !c.ani; } },
        { "SetToAttack", [&] { return m.QueueSetToAttack(&vob); }, AIT_SETTOATTACK, [&](auto& c) { return c.targetVob == &vob; } },
        { "SetToIdle", [&] { return m.QueueSetToIdle(); }, AIT_SETTOIDLE, [](auto&) { return true; } },
        { "DoState", [&] { return m.QueueDoState(44, 30, "OC1"); }, AIT_DOSTATE,
          [](auto& c) { return c.intArg1 == 44 && c.intArg3 == 30 && c.name == "OC1"; } },
        { "WeaponUp", [&] { return m.QueueWeaponUp(); }, AIT_WEAPONUP, [](auto&) { return true; } },
        { "SitChair", [&] { return m.QueueSitChair(); }, AIT_SITCHAIR, [](auto& c) { return !c.targetVob; } },
        { "Lie", [&] { return m.QueueLie(p, d); }, AIT_LIE, [&](auto& c) { return c.pos == p && c.dir == zVEC3(0, 0, 2000); } },
        { "LieBed", [&] { return m.QueueLieBed(); }, AIT_LIEBED, [](auto& c) { return !c.targetVob; } },
        { "Lean", [&] { return m.QueueLean(p, d); }, AIT_LEAN, [&](auto& c) { return c.pos == p && c.dir == zVEC3(0, 0, 2000); } },
        { "Stand", [&] { return m.QueueStand(1); }, AIT_STAND, [](auto& c) { return c.flag == 1; } },
        { "StandUp", [&] { return m.QueueStandUp(); }, AIT_STANDUP, [](auto&) { return true; } },
        { "ClimbUp", [&] { return m.QueueClimbUp(p); }, AIT_CLIMBUP, [&](auto& c) { return c.pos == p; } },
        { "JumpForward", [&] { return m.QueueJumpForward(p); }, AIT_JUMPFORWARD,
          [&](auto& c) { return c.pos == p && c.flag == 0; } },
        { "RemoveFromHand", [&] { return m.QueueRemoveFromHand(2); }, AIT_REMOVEFROMHAND, [](auto& c) { return c.intArg1 == 2; } },
        { "LookForItem", [&] { return m.QueueLookForItem(77); }, AIT_LOOKFORITEM, [](auto& c) { return c.intArg1 == 77; } },
        { "DropItem", [&] { return m.QueueDropItem(&vob); }, AIT_DROPITEM, [&](auto& c) { return c.targetVob == &vob; } },
        { "TakeItem", [&] { return m.QueueTakeItem(&vob); }, AIT_TAKEITEM,
          [&](auto& c) { return c.targetVob == &vob && c.allowStateChange == 1; } },
        { "TakeItemAlt", [&] { return m.QueueTakeItemAlt(&vob); }, AIT_TAKEITEM,
          [&](auto& c) { return c.targetVob == &vob && c.allowStateChange == 0; } },
        { "TakeMob", [&] { return m.QueueTakeMob(&vob); }, AIT_TAKEMOB, [&](auto& c) { return c.targetVob == &vob; } },
        { "DropMob", [&] { return m.QueueDropMob(); }, AIT_DROPMOB, [](auto&) { return true; } },
        { "ThrowMob", [&] { return m.QueueThrowMob(2.5f); }, AIT_THROWMOB, [](auto& c) { return c.value2.f == 2.5f; } },
        { "PutTorchLeft", [&] { return m.QueuePutTorchLeft(); }, AIT_PUTTORCHLEFT, [](auto& c) { return c.flag == 0; } },
        { "PutTorchRight", [&] { return m.QueuePutTorchRight(); }, AIT_PUTTORCHRIGHT, [](auto& c) { return c.flag == 0; } },
        { "DropAll", [&] { return m.QueueDropAll(); }, AIT_DROPALL, [](auto&) { return true; } },
        { "FightAim", [&] { return m.QueueFightAim(); }, AIT_FIGHTAIM, [](auto&) { return true; } },
        { "AutoHit", [&] { return m.QueueAutoHit(nod, 1); }, AIT_AUTOHIT,
          [&](auto& c) { return c.intArg4 == -1 && c.flag == 1 && c.ani == nod && c.intArg2 == 0; } },
        { "Ask", [&] { return m.QueueAsk("Ja?", 1, 2); }, AIT_ASK,
          [](auto& c) { return c.name == "Ja?" && c.intArg4 == 1 && c.intArg5 == 2; } },
        { "Flee", [&] { return m.QueueFlee(&vob, 800.0f); }, AIT_FLEE,
          [&](auto& c) { return c.targetVob == &vob && c.value2.f == 800.0f; } },
        { "Parade", [&] { return m.QueueParade(&berta); }, AIT_PARADE,
          [&](auto& c) { return c.targetVob == &berta && c.intArg4 == 35 && c.intArg5 == 35; } },
        { "BowShoot", [&] { return m.QueueBowShoot(); }, AIT_BOWSHOOT, [](auto&) { return true; } },
        { "TrollGrabsGobbo", [&] { return m.QueueTrollGrabsGobbo(); }, AIT_TROLL_GRABS_GOBBO, [](auto&) { return true; } },
        { "GoRouteBeside", [&] { return m.QueueGoRouteBeside(&berta); }, AIT_GOROUTE,
          [&](auto& c) { return c.pos == zVEC3(300, 0, 250) && c.targetVob == &berta && c.name.empty(); } },
        { "GoRouteToVob", [&] { return m.QueueGoRouteToVob(&berta); }, AIT_GOROUTE,
          [&](auto& c) { return c.pos == zVEC3(100, 0, 0) && c.flag == 1 && c.name.empty() && !c.targetVob; } },
        { "TakeHead", [&] { return m.QueueTakeHead(&vob); }, AIT_TAKEHEAD,
          [&](auto& c) { return c.targetVob == &vob && c.flag == 0; } },
        { "TakeDeadGobbo", [&] { return m.QueueTakeDeadGobbo(&vob); }, AIT_TAKEDEADGOBBO,
          [&](auto& c) { return c.targetVob == &vob && c.flag == 1; } },
        { "DropDeadGobbo", [&] { return m.QueueDropDeadGobbo(); }, AIT_DROPDEADGOBBO, [](auto& c) { return c.flag == 1; } },
        { "AcidAttack", [&] { return m.QueueAcidAttack(&vob, nod); }, AIT_ACIDATTACK,
          [&](auto& c) { return c.targetVob == &vob && c.flag == 0 && c.pos == zVEC3(0, 0, 100) && c.ani == nod; } },
        { "UseMob", [&] { return m.QueueUseMob(&vob); }, AIT_USEMOB, [&](auto& c) { return c.targetVob == &vob && c.flag == 1; } },
        { "Drink", [&] { return m.QueueDrink(&vob); }, AIT_DRINK, [&](auto& c) { return c.targetVob == &vob; } },
        { "EquipMelee", [&] { return m.QueueEquipMeleeWeapon(&vob); }, AIT_EQUIPMELEEWEAPON,
          [&](auto& c) { return c.targetVob == &vob; } },
        { "EquipRanged", [&] { return m.QueueEquipRangedWeapon(&vob); }, AIT_EQUIPRANGEDWEAPON,
          [&](auto& c) { return c.targetVob == &vob; } },
        { "EquipArmor", [&] { return m.QueueEquipArmor(&vob); }, AIT_EQUIPARMOR, [&](auto& c) { return c.targetVob == &vob; } },
        { "UnequipMelee", [&] { return m.QueueUnequipMeleeWeapon(); }, AIT_UNEQUIPMELEEWEAPON, [](auto&) { return true; } },
        { "BlowAway", [&] { return m.QueueBlowAway(d, 5, 700); }, AIT_BLOWAWAY,
          [&](auto& c) { return c.pos == d && c.value2.i == 5 && c.value1.i == 700; } },
        { "Output", [&] { return m.QueueOutput(12); }, AIT_OUTPUT, [](auto& c) { return c.intArg1 == 12; } },
        { "OutputByName", [&] { return m.QueueOutputByName("DIA_HELLO"); }, AIT_OUTPUT, [](auto& c) { return c.intArg1 == 7; } },
        { "PlayCutscene", [&] { return m.QueuePlayCutscene("INTRO"); }, AIT_PLAYCUTSCENE,
          [](auto& c) { return c.name == "INTRO"; } },
        { "RobustTrace", [&] { return m.QueueRobustTrace(p, 1, 0); }, AIT_ROBUSTTRACE,
          [&](auto& c) { return c.pos == p && c.flag == 1 && c.value1.f == 4294967296.0f; } },
        { "GoRoute", [&] { return m.QueueGoRoute("OC2"); }, AIT_GOROUTE, [](auto& c) { return c.name == "OC2"; } },
        { "GotoVob", [&] { return m.QueueGotoVob(&vob); }, AIT_GOTOVOB, [&](auto& c) { return c.targetVob == &vob && c.flag == 1; } },
    };
    // Counts along with commandCounter, which starts at 0 in a new manager; the first id is
    // therefore 1.
    int expectedId = 0;
    for (const Row& row : rows) {
        const int id = row.queue();
        EXPECT_EQ(id, ++expectedId) << row.what;
        // The command just queued is the last one, as every starter in the table appends. The
        // robust trace does so because its last argument is 0 there.
        oCAI_NpcCommand* command = At(m, m.GetNumCommands() - 1);
        EXPECT_EQ(command->commandType, row.type) << row.what;
        EXPECT_EQ(command->npc, anton.get()) << row.what;
        EXPECT_TRUE(row.fields(*command)) << row.what;
    }
    // A robust trace may go first; a route starts from no remembered direction.
    m.oldDir = 5;
    // With 1 as last argument the trace goes to the front, ahead of everything the table queued.
    const int first = m.QueueRobustTrace(p, 0, 1);
    EXPECT_EQ(m.GetCommand(0)->GetID(), first);
    m.QueueGoRoute("OC3");
    EXPECT_EQ(m.oldDir, 0);
    // The sword lives on this test's stack and Anton in the fixture, so he must give it up before
    // the test ends.
    berta.weapon = nullptr;
    anton->weapon = nullptr;
}

TEST_F(NpcCommandManager, RefusedStartersQueueNothing)
{
    // A refusal returns 0, or -1 for removing a weapon, and must leave both the queue and the id
    // counter untouched.
    oCAI_NpcManager& m = anton->manager;
    zCVob stone;
    oCItem torch, knife;
    // Just the knife is throwable. The torch is an item without that flag, and the stone is no
    // item at all, so they cover two separate refusals.
    knife.SetFlag(ITEM_THROWABLE);
    oCSaveNpc carried;
    // The NPC is already in walk mode 1, so asking for 1 again queues nothing; in the table above,
    // 2 was a change and was accepted.
    anton->ctrl.walkMode = 1;
    anton->trueGuild = 18;
    struct Row { const char* what; std::function<int()> queue; int result; };
    // Several rows change what the hand holds before they call, and the next row builds on it: the
    // torch put there for the left hand check is the item that then cannot be thrown. Keep their
    // order.
    const Row rows[] = {
        { "no animation instance", [&] { return m.QueuePlayAniInst(nullptr); }, 0 },
        { "no attack animation", [&] { return m.QueueAutoHit(nullptr, 0); }, 0 },
        { "no head", [&] { return m.QueueTakeHead(nullptr); }, 0 },
        { "the walk mode now", [&] { return m.QueueSetWalkMode(1); }, 0 },
        { "empty right hand", [&] { return m.QueueDropItemInHand(0); }, 0 },
        { "empty left hand", [&] { anton->hands[0] = &torch; return m.QueueDropItemInHand(1); }, 0 },
        { "an item that is no throwable", [&] { return m.QueueThrowItemInHand(1.0f); }, 0 },
        { "a vob that is no item nor NPC", [&] { anton->hands[0] = &stone; return m.QueueThrowItemInHand(1.0f); }, 0 },
        { "nothing in hand", [&] { anton->hands[0] = nullptr; return m.QueueThrowItemInHand(1.0f); }, 0 },
        { "a fish of another guild", [&] { return m.QueueWaterAttack(nullptr); }, 0 },
        { "a true guild above 17", [&] { return m.QueueRemoveWeapon(); }, -1 },
        { "an unknown output unit", [&] { return m.QueueOutputByName("DIA_NONE"); }, 0 },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.queue(), row.result) << row.what;
        EXPECT_EQ(m.GetNumCommands(), 0) << row.what;
    }
    EXPECT_TRUE(log.Contains("U:AI:No Output-unit number found:DIA_NONE"));
    // Refusals use up no id, so the first accepted command below gets 1.
    EXPECT_EQ(m.commandCounter, 0);

    // What the refusals wait for.
    anton->hands[0] = &knife;
    anton->hands[1] = &torch;
    EXPECT_EQ(m.QueueThrowItemInHand(3.0f), 1);
    EXPECT_EQ(m.QueueDropItemInHand(0), 2);
    // The left hand has a command type of its own, while the right hand shares its starter: 0 and
    // 1 choose between them.
    EXPECT_EQ(m.QueueDropItemInHand(1), 3);
    // Besides a throwable item, an NPC in the hand can be thrown too.
    anton->hands[0] = &carried;
    EXPECT_EQ(m.QueueThrowItemInHand(3.0f), 4);
    anton->guild = 21;
    zCModelAniInst* after = s_model->GetAniInst("T_AFTER");
    // The argument is not the attack itself but what comes after it: the command plays
    // T_FISTATWATER, whose nextAni is set to the given animation.
    EXPECT_EQ(m.QueueWaterAttack(after), 5);
    EXPECT_EQ(At(m, 4)->ani, s_model->GetAniInst("T_FISTATWATER"));
    EXPECT_EQ(At(m, 4)->ani->nextAni, after);
    // 17 is the highest true guild that may remove a weapon; 18 was refused above.
    anton->trueGuild = 17;
    EXPECT_EQ(m.QueueRemoveWeapon(), 6);
    EXPECT_EQ(anton->QueueText(), "AIT_THROWITEMINHAND, AIT_DROPITEMINHAND, AIT_DROPITEMINLEFTHAND, "
                                  "AIT_THROWITEMINHAND, AIT_WATERATTACK, AIT_REMOVEWEAPON");
}

// ----------------------------------------------------------------------------
//  The debug display
// ----------------------------------------------------------------------------
TEST_F(NpcCommandManager, TheDebugDisplayShowsTheWalkLineAndEachCommandWithItsMarks)
{
    // Static, so that the hook's lambda can reach it without a capture.
    static oCSaveNpc* s_hero = nullptr;
    oCSaveNpc hero;
    s_hero = &hero;
    oCAI_NpcManager::playerHook = [] { return static_cast<oCAI_NpcHost*>(s_hero); };
    oCAI_NpcManager& m = anton->manager;
    anton->ctrl.walkMode = 2;
    anton->attitude = 1;
    // Ten commands in all: two before the cutscene flag is set and eight after it, with one of
    // each group marked deleted. The look has no target, so the display must cope with null as
    // well.
    m.QueueLookAt(nullptr);
    m.QueueWait(1.0f);
    anton->inCutscene = 1;
    m.QueuePointAt(zVEC3(0, 0, 0));
    m.QueuePlayAni("T_NOD");
    for (int i = 0; i < 6; ++i)
        m.QueueStand(0);
    m.GetCommand(1)->SetDeleted(1);
    m.GetCommand(3)->SetDeleted(1);
    std::string text;
    // The arguments are the height of the first line and the distance between lines. Each line is
    // written with its height in front, so the golden file covers the layout too.
    const auto lines = m.GetDebugInfoLines(100, 20);
    for (int i = 0; i < lines.GetNumInArray(); ++i)
        text += std::to_string(lines[i].y) + " " + std::string(lines[i].text) + "\n";
    ExpectGolden(text, "npc_manager_debug.txt");

    // Now 300 commands are queued, more than the screen of 8192 units can show.
    for (int i = 0; i < 290; ++i)
        m.QueueStand(0);
    const auto full = m.GetDebugInfoLines(100, 30);
    // 8092 / 30 gives 269 steps, so 270 lines fit. The last stands at 100 + 269 * 30 = 8170;
    // another would be at 8200, below the edge.
    EXPECT_EQ(full.GetNumInArray(), 1 + (8192 - 100) / 30);
    EXPECT_LE(full[full.GetNumInArray() - 1].y, 8192);
    // The hook must go before the local hero it leads to is destroyed.
    oCAI_NpcManager::playerHook = nullptr;
}

// ----------------------------------------------------------------------------
//  Savegames
// ----------------------------------------------------------------------------
namespace {

// Writes the NPC and a target first (later entries refer back to them), then
// the manager; the text of the manager's chunk.
std::string SaveManager(oCSaveNpc& npc, zCVob& target, int saveGame, const char* file = "SAVE.SAV")
{
    // ASCII mode makes the file readable, so tests can search it and change single entries.
    zCArchiver arc;
    EXPECT_EQ(arc.OpenWriteFile(file, zARC_MODE_ASCII, saveGame), 1);
    arc.WriteObject("npc", &npc);
    arc.WriteObject("target", &target);
    arc.WriteObject("manager", &npc.manager);
    EXPECT_EQ(arc.Close(), 1);
    // Read after Close, when the file is complete. The result runs from the manager's chunk header
    // to the end of the file, which leaves out the NPC and the target.
    const std::string text = ReadText(file);
    const size_t at = text.find("[manager ");
    return at == std::string::npos ? std::string() : text.substr(at);
}

// Holds one reference to each loaded object and gives it back at the end of the test, the manager
// first because it refers to the other two. Entries that could not be loaded stay null.
struct zTLoaded {
    zCObject*       npc = nullptr;
    zCObject*       target = nullptr;
    oCAI_NpcManager* manager = nullptr;
    ~zTLoaded()
    {
        if (manager)
            manager->Release();
        if (target)
            target->Release();
        if (npc)
            npc->Release();
    }
};

// Reads in the order SaveManager wrote, so the manager's references find the NPC and the target
// already loaded. A failed ASSERT leaves just this function, so callers check the manager once
// more.
void LoadManager(zTLoaded& loaded, const char* file = "SAVE.SAV")
{
    zCArchiver arc;
    ASSERT_EQ(arc.OpenFile(file), 1);
    loaded.npc = arc.ReadObject("npc", nullptr);
    loaded.target = arc.ReadObject("target", nullptr);
    zCObject* object = arc.ReadObject("manager", nullptr);
    // Stays null if the archive gives an object of another class.
    loaded.manager = dynamic_cast<oCAI_NpcManager*>(object);
    arc.Close();
    zCVob::ReleaseObjectsReadAside();
}

// Replaces the first match alone, so the text to find must be specific enough. The replacements
// used here have the same length as what they replace, which leaves the size of the file
// unchanged.
void Rewrite(const char* file, const std::string& from, const std::string& to)
{
    std::string text = ReadText(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST_F(NpcCommandManager, ASavegameKeepsIdsTypesTargetsAnimationsArgumentsAndDirections)
{
    // Created before any saving, so that SAVE.SAV is written in a scratch folder.
    zCScratchRoot root;
    zCVob target;
    target.SetName("CHEST");
    oCAI_NpcManager& m = anton->manager;
    // The ids are 1 to 5 in this order. Deleting 1 and 3 leaves gaps, which shows that loading
    // restores ids instead of numbering anew.
    m.QueueStand(0);
    const int go = m.QueueGoRoute("OC1");
    m.QueueStand(0);
    const int ani = m.QueuePlayAni("T_NOD");
    const int wait = m.QueueWait(2.5f);
    // Position 3 is the animation with id 4. It gets a target and the started mark: the target
    // must survive the savegame, the mark must not.
    At(m, 3)->SetTargetVob(&target);
    At(m, 3)->started = 1;
    m.DeleteCommandById(1);
    m.DeleteCommandById(3);
    anton->DoAI();                                              // swept: ids 2, 4, 5 remain; 2 ran a frame
    ASSERT_EQ(m.GetNumCommands(), 3);
    // A new direction goes to the front, so inserting 3, 2, 1 makes the list 1, 2, 3. Loading by
    // plain insertion in file order would turn it round.
    m.InsertDir(zVEC3(3, 0, 3));
    m.InsertDir(zVEC3(2, 0, 2));
    m.InsertDir(zVEC3(1, 0, 1));                                // A, B, C
    m.oldDir = 6;

    const std::string text = SaveManager(*anton, target, 1);
    // The key is looked for exactly as the savegame spells it; changing a letter would change the
    // file format.
    EXPECT_NE(text.find("timeKnoen="), std::string::npos);
    ExpectGolden(text, "npc_manager_savegame.txt");

    zTLoaded loaded;
    LoadManager(loaded);
    ASSERT_NE(loaded.manager, nullptr);
    oCAI_NpcManager& back = *loaded.manager;
    auto* npc = dynamic_cast<oCSaveNpc*>(loaded.npc);
    ASSERT_NE(npc, nullptr);
    // The manager refers to the very NPC that was loaded before it, not to a second copy. The same
    // holds for the target below.
    EXPECT_EQ(back.npc, npc);
    EXPECT_EQ(back.commandCounter, 5);
    EXPECT_EQ(back.oldDir, 6);
    ASSERT_EQ(back.GetNumCommands(), 3);
    const struct { int id; int type; } kExpected[] = { { go, AIT_GOROUTE }, { ani, AIT_PLAYANI }, { wait, AIT_WAIT } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At(back, i)->GetID(), kExpected[i].id);
        EXPECT_EQ(At(back, i)->commandType, kExpected[i].type);
        EXPECT_EQ(At(back, i)->npc, npc);
    }
    EXPECT_EQ(At(back, 0)->name, "OC1");
    // The loaded NPC wears the same model, so equal addresses mean that the same animation was
    // found again.
    EXPECT_EQ(At(back, 1)->ani, s_model->GetAniInst("T_NOD"));
    EXPECT_EQ(At(back, 1)->GetTargetVob(), loaded.target);
    EXPECT_EQ(At(back, 1)->started, 0);                        // begins anew
    EXPECT_FLOAT_EQ(At(back, 2)->value1.f, 2500.0f);
    // Hands the loaded manager its NPC's model and controller before a starter is used.
    back.SetNpc(npc);
    // The counter was saved as 5, although just three commands were left; counting those would
    // give an id already in use.
    EXPECT_EQ(back.QueueStand(0), 6);                           // numbered after "aicRunning"
    std::string dirs;
    // The list begins with a head node that holds no data, so the walk starts at its successor.
    for (auto* node = back.dirList.next; node; node = node->next)
        dirs += std::to_string(int(node->data->x));
    EXPECT_EQ(dirs, "123");                                     // the saved order
}

TEST_F(NpcCommandManager, OnlySavegamesHoldTheQueue)
{
    zCScratchRoot root;
    zCVob target;
    anton->manager.QueueWait(1.0f);
    // Saving with 0 is for files that are no savegames: they get neither the id counter nor
    // commands, and the loaded manager is as good as new.
    const std::string text = SaveManager(*anton, target, 0);
    EXPECT_EQ(text.find("aicRunning"), std::string::npos);
    EXPECT_EQ(text.find("com0"), std::string::npos);
    zTLoaded loaded;
    LoadManager(loaded);
    ASSERT_NE(loaded.manager, nullptr);
    EXPECT_EQ(loaded.manager->GetNumCommands(), 0);
    EXPECT_EQ(loaded.manager->commandCounter, 0);
}

TEST_F(NpcCommandManager, ABadSavegameCommandIsDroppedAndMissingEntriesAreReported)
{
    zCScratchRoot root;
    zCVob target;
    oCAI_NpcManager& m = anton->manager;
    // Three waits and stands with ids 1 to 3. The middle one is spoilt in the file, to show that
    // its neighbours are still read.
    m.QueueWait(1.0f);
    m.QueueStand(0);
    m.QueueWait(2.0f);
    m.InsertDir(zVEC3(1, 0, 0));
    SaveManager(*anton, target, 1);
    // The number is stored as hex with the lowest byte first: 33 is 51 and c8 is 200.
    Rewrite("SAVE.SAV", "command=raw:33000000", "command=raw:c8000000");    // AIT_STAND (51) becomes 200
    Rewrite("SAVE.SAV", "commandNr=int:3", "commandNr=int:5");
    Rewrite("SAVE.SAV", "numDir=int:1", "numDir=int:4");
    zTLoaded loaded;
    LoadManager(loaded);
    ASSERT_NE(loaded.manager, nullptr);
    // The dropped command leaves its id unused: 1 and 3 remain. The log still speaks of three
    // found, as it counts the entries present in the file, not those kept.
    ASSERT_EQ(loaded.manager->GetNumCommands(), 2);
    EXPECT_EQ(At(*loaded.manager, 0)->GetID(), 1);
    EXPECT_EQ(At(*loaded.manager, 1)->GetID(), 3);
    EXPECT_EQ(loaded.manager->dirList.GetNumInList(), 1);
    EXPECT_TRUE(log.Contains("U: (oCAI_NpcCommand::Unarchive) command type 200 unknown; dropped"));
    EXPECT_TRUE(log.Contains("U: (zCAIManager::Unarchive) 5 commands announced, 3 found; the queue keeps those"));
    // Five were announced, so two entries are missing. Reading stops at the first of them, which
    // gives one message instead of two.
    EXPECT_EQ(log.Count("expected object not found: com"), 1);     // the first missing one ends the list
    EXPECT_TRUE(log.Contains("U: (oCAI_NpcManager::Unarchive) 4 directions announced, 1 found; the list keeps those"));
}

// ----------------------------------------------------------------------------
//  The wire form
// ----------------------------------------------------------------------------
TEST_F(NpcCommandManager, APackedCommandUnpacksByteForByte)
{
    // The wire form names its target by vob id, so both vobs are put into a world where the id can
    // be looked up.
    zCWorld level;
    auto* chest = new zCVob;
    level.InsertVob(anton.get());
    level.InsertVob(chest);
    oCAI_NpcCommand command(AIT_PLAYANISND);
    command.npc = anton.get();
    // Two different bytes, so that the packed text shows the byte order. Most fields below get
    // values of their own for the same reason: two fields packed in the wrong order would change
    // the text.
    command.id = 0x0102;
    command.overlay = 1;
    command.text = "Te";
    command.name = "Na";
    command.queuedInCutscene = 1;
    command.intArg1 = 1;
    command.intArg2 = -2;
    command.intArg3 = 3;
    command.intArg4 = 4;
    command.intArg5 = 5;
    command.value1.f = 1.0f;
    command.value2.i = 6;
    command.flag = 7;
    command.pos = zVEC3(1, 2, 3);
    command.dir = zVEC3(-1, 0, 0.5f);
    command.allowStateChange = 0;
    command.SetTargetVob(chest);
    command.ani = s_model->GetAniInst("T_NOD");

    zCBuffer buffer(1024);
    command.NetPack(buffer);
    const std::string packed = Hex(buffer.GetData(), buffer.GetUsedSize());
    // The id is given out at run time, so it cannot stand in the expected text and is inserted
    // there.
    const int32_t chestID = chest->GetID();
    const std::string vobID = Hex(reinterpret_cast<const uint8_t*>(&chestID), 4);
    // Numbers take four bytes, lowest first: the id 0x0102 reads 02010000 and -2 reads feffffff.
    // Texts end with a zero byte and carry no length. The direction is packed before the position,
    // and the animation goes last, by name.
    EXPECT_EQ(packed, "02010000" "01000000" "15000000" "546500" "4e6100"
                      "01000000" "01000000" "feffffff" "03000000" "04000000" "05000000" "0000803f" "06000000" "07000000"
                      + vobID + "000080bf" "00000000" "0000003f" "0000803f" "00000040" "00004040" "545f4e4f4400");

    // Packing left the cursor at the end; reading starts over from the front.
    buffer.SetCursor(0);
    oCAI_NpcCommand back;
    EXPECT_TRUE(back.NetUnpack(buffer, anton.get()));
    EXPECT_EQ(back.GetTargetVob(), chest);
    EXPECT_EQ(back.ani, command.ani);
    EXPECT_EQ(back.allowStateChange, 1);                        // not carried
    // The packed bytes hold no reference to the NPC, so the test sets it itself.
    back.npc = anton.get();
    zCBuffer again(1024);
    back.NetPack(again);
    // Packing the unpacked command again must give the same bytes, which checks every packed field
    // at once.
    EXPECT_EQ(Hex(again.GetData(), again.GetUsedSize()), packed);

    // The target gone meanwhile: the command reads null.
    delete chest;
    // The command does not hold on to a dead target: the address turns into null when the vob is
    // deleted.
    EXPECT_EQ(back.GetTargetVob(), nullptr);
    buffer.SetCursor(0);
    oCAI_NpcCommand gone;
    // An id that no longer leads to a vob is no error; unpacking succeeds with an empty target.
    EXPECT_TRUE(gone.NetUnpack(buffer, anton.get()));
    EXPECT_EQ(gone.targetVob, nullptr);
    // Anton was put into the level, which is local to this test, so he is destroyed while it still
    // exists.
    anton.reset();
}

TEST_F(NpcCommandManager, UnpackingWarnsOfAMissingNpcOrAnimationAndStopsAtTheEnd)
{
    oCAI_NpcCommand command(AIT_PLAYANI);
    command.ani = s_model->GetAniInst("T_NOD");
    zCBuffer buffer(256);
    command.NetPack(buffer);

    oCAI_NpcCommand noNpc;
    buffer.SetCursor(0);
    // Without an NPC there is no model to search, so the animation stays null. That is a warning
    // and no failure: the other fields are filled and the result is still true.
    EXPECT_TRUE(noNpc.NetUnpack(buffer, nullptr));
    EXPECT_TRUE(log.Contains("U: (oCAI_NpcCommand::NetUnpack) NPC is NULL!"));
    EXPECT_EQ(noNpc.ani, nullptr);
    EXPECT_EQ(noNpc.commandType, AIT_PLAYANI);

    // With an NPC but no model the name cannot be found either, and the warning then gives the
    // name.
    anton->model = nullptr;
    oCAI_NpcCommand noAni;
    buffer.SetCursor(0);
    EXPECT_TRUE(noAni.NetUnpack(buffer, anton.get()));
    EXPECT_TRUE(log.Contains("U: (oCAI_NpcCommand::NetUnpack) Could not find Ani \"T_NOD\""));
    EXPECT_EQ(noAni.ani, nullptr);

    // Every shorter form ends early without reading past it.
    for (uint32_t size = 0; size < buffer.GetUsedSize(); ++size) {
        // A copy cut after size bytes, from none at all up to one byte short of the whole, which
        // lacks just the zero that ends the animation's name. Even that one must be refused, with
        // the cursor still inside the data.
        zCBuffer part(buffer.GetData(), size);
        oCAI_NpcCommand cut;
        EXPECT_FALSE(cut.NetUnpack(part, anton.get())) << size;
        EXPECT_LE(part.GetCursor(), size);
    }
    EXPECT_TRUE(log.Contains("U: (oCAI_NpcCommand::NetUnpack) the data ended early; the rest keeps its defaults"));
}
