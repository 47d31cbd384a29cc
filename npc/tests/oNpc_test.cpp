// ============================================================================
//  oNpc_test.cpp - the NPC record: binding, attributes, attitudes, the NPC
//  list, the text form, the player switch, and the kinds of the game world
// ============================================================================
#include "oNpc.h"
#include "oNpcTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "oAIHuman.h"
#include "oAI_NpcManager.h"
#include "oAniCtrl_Human.h"
#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "zAICamera.h"
#include "zDisk_File.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParser.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zVob.h"
#include "zVobRigidBody.h"

namespace {

// Each test gets a fixture of its own, with a test world and parser in the kit and a log recorder
// beside it. The vob maker table and the hooks are static and outlive a test, so the constructor
// saves the table and the destructor puts it back, also when an assertion ends the test body
// early.
class oCNpcTest : public ::testing::Test {
protected:
    oCNpcTest()
    {
        // Copied before the three InstallKind calls, so that what the destructor puts back is the
        // table as it stood before this fixture touched it.
        std::copy(std::begin(oCWorld::vobMakers), std::end(oCWorld::vobMakers), savedMakers);
        oCMob::InstallKind();
        oCItem::InstallKind();
        oCNpc::InstallKind();
        // Whether a script class has had its size checked is shared state too. Reset here, a test
        // does not depend on which classes an earlier test has bound.
        oScriptBound::ResetClassSizeChecks();
    }
    // The members are destroyed only after this body, so the kit's world still exists while the
    // table and the hooks are put back.
    ~oCNpcTest() override
    {
        std::copy(std::begin(savedMakers), std::end(savedMakers), oCWorld::vobMakers);
        oCWorld::wakeAllNpcsHook = nullptr;
        oCMission::npcAccess = oTMissionNpcAccess();
        zCVob::createVobHook = nullptr;
    }

    // Makes an NPC the way a game world does, by instance name, which also binds it. The result is
    // null when no vob was made or when it is not an oCNpc, so tests assert on it before use. The
    // caller deletes it.
    oCNpc* Make(const char* instance)
    {
        return dynamic_cast<oCNpc*>(kit.world.CreateVob(zVOB_TYPE_NSC, zTEXT(instance)));
    }

    // The order of declaration counts: the recorder is made after the kit and destroyed before it,
    // so the kit is there for as long as the log is recorded.
    oCNpcTestWorld kit;
    zCLogRecorder log;
    oTGameVobMaker savedMakers[3];
};

// Records the face animations an NPC starts.
class oCFaceNpc : public oCNpc {
public:
    // Stands in for the real animation start and keeps one line for each call, holding name,
    // weight and hold. Numbers take the form zTEXT gives them: a weight of 1 and a hold of -2 for
    // S_HOSTILE are kept as "S_HOSTILE 1. -2.".
    int StartFaceAni(const zTEXT& name, float weight, float hold) override
    {
        faces.push_back(name + " " + zTEXT(weight) + " " + zTEXT(hold));
        return 0;
    }
    // In the order of the calls. Tests clear it before the step whose faces they want to count.
    std::vector<std::string> faces;
};

} // namespace

TEST_F(oCNpcTest, KindsAndScriptBlocks)
{
    // The fixture has installed the makers for mobs, items and NPCs. Each of the three kinds must
    // give a vob that reports the kind asked for.
    oCWorld& world = kit.world;
    struct { int kind; } cases[] = { {128}, {129}, {130} };
    for (auto c : cases) {
        zCVob* vob = world.CreateVob(c.kind);
        ASSERT_NE(vob, nullptr) << c.kind;
        EXPECT_EQ(vob->vobType, c.kind);
        // Search gives an index, so 0 is a hit as well and the test is for >= 0, not for non-zero.
        EXPECT_EQ(world.voblist.Search(vob) >= 0, true) << c.kind;   // entered the session world's list
        // Taken out again at once, so that the count after the loop shows whether an entry was
        // made twice or left behind.
        world.RemoveFromVobList(vob);
    }
    EXPECT_EQ(world.voblist.GetNumInArray(), 0);
    // A kind without a maker gives null, not some default vob.
    EXPECT_EQ(world.CreateVob(4), nullptr);

    oCNpc npc;
    EXPECT_EQ(npc.collisionClass, 1);
    EXPECT_EQ(npc.attitude, NPC_ATT_NEUTRAL);
    // PlayerIndex and MissionSlots are views into the script block, not copies: the first lies on
    // the block's first byte, the second 192 bytes in. Scripts and the mission code reach the same
    // memory, so a member moved or resized in front of the missions breaks this line.
    EXPECT_EQ(reinterpret_cast<char*>(&npc.PlayerIndex()), reinterpret_cast<char*>(&npc.block));
    EXPECT_EQ(reinterpret_cast<char*>(npc.MissionSlots()) - reinterpret_cast<char*>(&npc.block), 192);
    EXPECT_GT(oCNpc::GetScriptBlockOffset(), 0);
    EXPECT_EQ(oCItem::GetScriptBlockOffset(), oCNpc::GetScriptBlockOffset());   // right after the zCVob part
}

// Blanking in place leaves the bytes a new block has, whatever the old one
// held: numbers of any value, set and unset strings.
TEST(oSNpcBlockTest, BlankingLeavesTheBytesOfANewBlock)
{
    // A fixed seed gives the same 50 blocks on each run, so a round that fails can be run again as
    // it was.
    uint32_t seed = 12345;
    // The lambda stores the new seed and returns it. The unsigned product wraps modulo 2^32, which
    // the language defines: from 12345 the first step reaches 21562465348 and leaves 87628868, the
    // id of the first round's block.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // The reference for the byte comparison below. Since memcmp looks at the raw bytes, a field
    // that Blank passes over shows up without being named here.
    const oSNpcBlock fresh{};
    for (int round = 0; round < 50; round++) {
        oSNpcBlock block;
        // The id is set by name because the byte fill below starts only at memoryFlag.
        block.id = int32_t(next());
        char* const bytes = reinterpret_cast<char*>(&block);
        // The random bytes go from memoryFlag up to scriptWp and stop before it: a string slot
        // filled with raw bytes would hold a pointer it does not own, and blanking would then try
        // to release it. Only the low eight bits of each number are kept.
        for (size_t at = offsetof(oSNpcBlock, memoryFlag); at < offsetof(oSNpcBlock, scriptWp); at++)
            bytes[at] = char(next());
        zSTRINGSLOT* const slots[] = {&block.name[0], &block.name[1], &block.name[2], &block.name[3],
                                      &block.name[4], &block.slot, &block.scriptWp};
        // About one slot in three stays unset, so that set and unset strings are mixed within one
        // block. A set one gets a text such as "text 417".
        for (zSTRINGSLOT* text : slots)
            if (next() % 3 != 0)
                text->Set(zTEXT("text ") + zTEXT(int(next() % 1000)));
        block.Blank();
        // Equal bytes show that a released slot also looks like one that was never set. The loop
        // after it asks the slots themselves.
        EXPECT_EQ(std::memcmp(&block, &fresh, sizeof(oSNpcBlock)), 0) << "round " << round;
        for (zSTRINGSLOT* text : slots)
            EXPECT_FALSE(text->IsSet());
    }
}

// A block already blank is left as it is; one value left anywhere, a
// single byte of a number or one set string, is still blanked.
TEST(oSNpcBlockTest, BlankingFindsASingleValueAnywhere)
{
    // The block and its reference live through the whole test. Each step dirties one place in the
    // block and relies on the Blank before it having left the block clean.
    const oSNpcBlock fresh{};
    oSNpcBlock block;
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(&block);
    zSTRINGSLOT* const slots[] = {&block.name[0], &block.name[1], &block.name[2], &block.name[3],
                                  &block.name[4], &block.slot, &block.scriptWp};
    // Tells whether an address lies inside one of the seven string slots. The range is half open:
    // the byte at start + sizeof(zSTRINGSLOT) belongs to the next member and does get tested.
    const auto inSlot = [&](const unsigned char* at) {
        return std::any_of(std::begin(slots), std::end(slots), [at](const zSTRINGSLOT* text) {
            const auto* start = reinterpret_cast<const unsigned char*>(text);
            return at >= start && at < start + sizeof(zSTRINGSLOT);
        });
    };
    // Blanking a block nobody has written to must change nothing.
    block.Blank();
    EXPECT_EQ(std::memcmp(&block, &fresh, sizeof(oSNpcBlock)), 0);
    // Goes over the block byte by byte instead of field by field, so a check that skips a member,
    // or looks at only part of a number, is caught at that offset. Slots are left out, as a stray
    // byte in one would make a broken pointer.
    for (size_t at = 0; at < sizeof(oSNpcBlock); at++) {
        if (inSlot(bytes + at))
            continue;
        bytes[at] = 0x5A;
        block.Blank();
        // An ASSERT, because a byte that stays behind would make each later offset fail as well
        // and hide the one that matters.
        ASSERT_EQ(std::memcmp(&block, &fresh, sizeof(oSNpcBlock)), 0) << "a byte at " << at;
    }
    // The slots are set one at a time through their own interface. With all other bytes blank, the
    // one set string is the sole sign that there is something to do. On failure the message gives
    // the slot's distance from the start of the block.
    for (zSTRINGSLOT* text : slots) {
        text->Set("left");
        block.Blank();
        EXPECT_FALSE(text->IsSet()) << "the slot at " << reinterpret_cast<unsigned char*>(text) - bytes;
        ASSERT_EQ(std::memcmp(&block, &fresh, sizeof(oSNpcBlock)), 0);
    }
}

// Made by tools and tests without a running game, an NPC is in no vob list.
TEST_F(oCNpcTest, WithoutAGameWorldAnNpcIsMadeAndEntersNoList)
{
    // The constructor has to cope with a null session. The link is set again before the test ends,
    // so the NPC's destructor and the fixture's teardown run with the session in place.
    ogameSessionLink = nullptr;
    oCNpc npc;
    EXPECT_EQ(npc.vobType, zVOB_TYPE_NSC);
    EXPECT_EQ(kit.world.voblist.GetNumInArray(), 0);
    ogameSessionLink = &kit;
}

TEST_F(oCNpcTest, BindingRunsTheInstanceAndFillsTheDefaults)
{
    // GUARD leaves both maxima at 0 and sets no voice pitch, so the defaults have to fill them.
    // SMITH sets all of these itself and must keep them. The routine adds 100 to self.id, so its
    // result tells which NPC was SELF when it ran.
    ASSERT_TRUE(kit.Parse(
        "var int routineBy;\n"
        "func void RTN_GUARD() { routineBy = self.id + 100; };\n"
        "instance GUARD(C_NPC) { id = 5; name[0] = \"Guard\"; guild = 7; attribute[7] = 15; attribute[10] = 4;\n"
        "  dailyRoutine = RTN_GUARD; scriptWp = \"WP_GATE\"; };\n"
        "instance SMITH(C_NPC) { id = 6; attribute[0] = 12; attribute[1] = 50; attribute[2] = 3; attribute[3] = 9;\n"
        "  voicePitch = 3; };\n"));
    oCNpc* guard = Make("GUARD");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->GetInstance(), kit.parser.GetIndex("GUARD"));
    EXPECT_EQ(guard->GetInstanceName(), "GUARD");
    EXPECT_EQ(guard->GetName(), "Guard");
    EXPECT_EQ(guard->block.scriptWp.Get(), "WP_GATE");
    // The true guild is taken over from the block's guild while binding. Later changes of the
    // block's guild do not touch it.
    EXPECT_EQ(guard->GetTrueGuild(), 7);
    EXPECT_EQ(guard->GetAttribute(NPC_ATR_HITPOINTS), 30) << "max hp 0: twice attribute 7";
    EXPECT_EQ(guard->GetAttribute(NPC_ATR_HITPOINTS_MAX), 30);
    EXPECT_EQ(guard->GetAttribute(NPC_ATR_MANA), 8) << "max mana 0: twice attribute 10";
    EXPECT_EQ(guard->GetAttribute(NPC_ATR_MANA_MAX), 8);
    EXPECT_EQ(guard->block.voicePitch, 10);
    // The test does not expect one fixed start value, only one from 0 up to 2999.
    EXPECT_GE(guard->perceptionTimer, 0);
    EXPECT_LT(guard->perceptionTimer, 3000);
    EXPECT_EQ(kit.GetInt("ROUTINEBY"), 105) << "run as SELF";
    ASSERT_NE(guard->GetHumanAI(), nullptr);
    // The same object is reachable in two ways, as the vob's general AI and as the human AI.
    // Binding has to set both, and the AI has to know its NPC in return.
    EXPECT_EQ(guard->ai, guard->GetHumanAI()) << "the vob's AI";
    EXPECT_EQ(guard->GetHumanAI()->GetNpc(), guard);
    ASSERT_NE(guard->npcManager, nullptr);
    // CreateNpcManager hands back the manager that is already there, so code that needs one can
    // call it at any time without replacing the queue.
    EXPECT_EQ(guard->CreateNpcManager(), guard->npcManager);
    EXPECT_TRUE(log.Contains("U: (NPC) Loading Script-NPC "));
    EXPECT_TRUE(log.Contains("U: (NPC) NPC - Instance ; GUARD"));
    EXPECT_TRUE(log.Contains("U: (NPC) Finished Script-NPC."));

    oCNpc* smith = Make("SMITH");
    ASSERT_NE(smith, nullptr);
    // With a maximum of its own, the current value stays as the script set it, 12 of 50 and 3 of
    // 9. It is not filled up to the maximum.
    EXPECT_EQ(smith->GetAttribute(NPC_ATR_HITPOINTS), 12) << "its own maxima kept";
    EXPECT_EQ(smith->GetAttribute(NPC_ATR_HITPOINTS_MAX), 50);
    EXPECT_EQ(smith->GetAttribute(NPC_ATR_MANA), 3);
    EXPECT_EQ(smith->GetAttribute(NPC_ATR_MANA_MAX), 9);
    EXPECT_EQ(smith->block.voicePitch, 3);

    // Bound again, the strings of the block are replaced, not leaked or doubled.
    guard->BindScriptInstance(kit.parser.GetIndex("SMITH"), 0);
    // SMITH sets neither a name nor a waypoint. Empty strings therefore show that the block was
    // blanked before the second initialiser ran, as otherwise "Guard" and "WP_GATE" would still be
    // there.
    EXPECT_EQ(guard->GetName(), "");
    EXPECT_EQ(guard->block.scriptWp.Get(), "");
    delete guard;
    delete smith;
}

// Binding makes its human AI and command manager where `new` would: the
// records their pools hand out next, each constructed as `new` constructs it.
TEST_F(oCNpcTest, BindingMakesItsAIAndManagerAsNewMakesThem)
{
    ASSERT_TRUE(kit.Parse("instance GUARD(C_NPC) { id = 5; attribute[7] = 15; };\n"));
    // Making one of each and deleting them again tells which record each pool gives out next, as a
    // record just given back is the first to be handed out again.
    auto* madeAI = new oCAIHuman;
    auto* madeManager = new oCAI_NpcManager;
    // A local object, not one from new: it serves for comparing values and must not take the pool
    // record the binding is expected to get.
    const oCAIHuman freshAI;
    delete madeManager;
    delete madeAI;
    oCNpc* guard = Make("GUARD");
    ASSERT_NE(guard, nullptr);
    oCAIHuman* ai = guard->GetHumanAI();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(guard->npcManager, nullptr);
#ifndef zBLOCKPOOL_PASS_THROUGH
    EXPECT_EQ(ai, madeAI) << "the AI's pool's next record";
    EXPECT_EQ(guard->npcManager, madeManager) << "the manager's pool's next record";
#endif
    EXPECT_EQ(ai->GetNpc(), guard);
    // The same address alone does not show that a constructor ran. These values are compared with
    // a freshly made AI's, and the manager's range with what its constructor sets.
    EXPECT_EQ(ai->bankTarget, freshAI.bankTarget);
    EXPECT_EQ(ai->bankMaxDegrees, freshAI.bankMaxDegrees);
    EXPECT_EQ(ai->weaponMode, freshAI.weaponMode);
    EXPECT_EQ(guard->npcManager->disR1, 2500.0f) << "its ranges set by its constructor";
    delete guard;
}

// Binding takes its AI's and manager's records from their pools before the
// instance's initialiser runs. Whatever happens in between, the records are
// those new would give, and a record nothing was built in goes back: the
// next new gets what it would have got without the binding.
namespace {
// The NPC being bound at the moment. The script externals below take no arguments, so they find it
// here. The bind lambda of the test sets it just before the binding and clears it after.
oCNpc* s_bindingNpc = nullptr;
// Called from QUEUED's initialiser, in the middle of a binding, when the manager's record has been
// taken from the pool but no manager stands in it yet.
int MakeTheBindingNpcsQueue()
{
    s_bindingNpc->CreateNpcManager();
    return 0;
}
// Ends a binding from within the initialiser. Under a zCFatalCapture the fatal report is thrown as
// zTFatalReport, so the return after it is not reached there.
int FailTheBinding()
{
    zLOG::Fatal("U:NPC: test stop");
    return 0;
}
} // namespace

TEST_F(oCNpcTest, BindingsEarlyRecordsAreThoseNewGivesAndGoBackWhenUnused)
{
    // Both externals are defined before the parse, because the instances below call them by name
    // and the parser has to know those names by then.
    kit.parser.DefineExternal("T_MakeQueue", MakeTheBindingNpcsQueue, zPAR_TYPE_VOID);
    kit.parser.DefineExternal("T_Fail", FailTheBinding, zPAR_TYPE_VOID);
    ASSERT_TRUE(kit.Parse("instance GUARD(C_NPC) { id = 5; };\n"
                          "instance QUEUED(C_NPC) { T_MakeQueue(); };\n"
                          "instance BROKEN(C_NPC) { T_Fail(); };\n"));
    // The records each pool gives next.
    using zTRecords = std::pair<void*, void*>;
    // Gives both records back before it returns, so asking changes nothing: two calls in a row
    // give the same pair. Only the addresses are used afterwards, not the objects.
    const auto nextRecords = [] {
        auto* ai = new oCAIHuman;
        auto* manager = new oCAI_NpcManager;
        const zTRecords next{ai, manager};
        delete manager;
        delete ai;
        return next;
    };
    // The pair each block below is measured against. It holds for all of them because each block's
    // NPC is a local and returns what it took when the block ends.
    const auto next = nextRecords();
    // Addresses are compared only where the pools hand them out (with
    // AddressSanitizer every record is a heap block of its own).
    const auto expectRecords = [](const zTRecords& got, const zTRecords& want) {
#ifndef zBLOCKPOOL_PASS_THROUGH
        EXPECT_EQ(got, want);
#else
        (void)got, (void)want;
#endif
    };
    // The last line is skipped when the binding throws, so the case that expects a throw clears
    // s_bindingNpc itself.
    const auto bind = [&](oCNpc& npc, const char* instance, int fromSaveGame) {
        s_bindingNpc = &npc;
        npc.BindScriptInstance(kit.parser.GetIndex(instance), fromSaveGame);
        s_bindingNpc = nullptr;
    };
    {
        SCOPED_TRACE("from a savegame: none made");
        oCNpc npc;
        // With fromSaveGame set, the manager stays null and the pools give the same pair as
        // before, so the binding kept no record.
        bind(npc, "GUARD", 1);
        EXPECT_EQ(npc.npcManager, nullptr);
        expectRecords(nextRecords(), next);
    }
    {
        SCOPED_TRACE("bound again: its own kept");
        oCNpc npc;
        // The first binding has to use exactly the pair noted at the start.
        bind(npc, "GUARD", 0);
        oCAIHuman* const ai = npc.GetHumanAI();
        oCAI_NpcManager* const manager = npc.npcManager;
        ASSERT_NE(ai, nullptr);
        ASSERT_NE(manager, nullptr);
        expectRecords(zTRecords(ai, manager), next);
        // Asked again while the NPC holds its own pair, so this is a different pair. The second
        // binding has to leave it in place: an NPC that already has an AI and a manager must
        // neither get new ones nor use up records.
        const auto nextNow = nextRecords();
        bind(npc, "GUARD", 0);
        EXPECT_EQ(npc.GetHumanAI(), ai);
        EXPECT_EQ(npc.npcManager, manager);
        expectRecords(nextRecords(), nextNow);
    }
    {
        SCOPED_TRACE("the initialiser makes the manager");
        oCNpc npc;
        // The initialiser asks for the manager while the binding is still under way. It has to be
        // built in the record set aside for it, once, and the binding must then keep it and not
        // build another over it.
        bind(npc, "QUEUED", 0);
        ASSERT_NE(npc.npcManager, nullptr);
        EXPECT_NE(npc.npcManager->GetNpc(), nullptr);
        EXPECT_EQ(npc.npcManager->disR1, 2500.0f) << "its ranges set by its constructor";
        expectRecords(zTRecords(npc.GetHumanAI(), npc.npcManager), next);
    }
    {
        SCOPED_TRACE("the initialiser stops the binding");
        // Turns the fatal report into an exception for this block only, so the test can look at
        // the NPC after the binding has been cut short.
        zCFatalCapture fatal;
        zCFatalLeaksIgnored leaks;
        oCNpc npc;
        EXPECT_THROW(bind(npc, "BROKEN", 0), zTFatalReport);
        s_bindingNpc = nullptr;
        // The exception left the binding before an AI was attached. The records taken early must
        // be back in their pools all the same, or each binding that fails would use up a pair.
        EXPECT_EQ(npc.GetHumanAI(), nullptr);
        expectRecords(nextRecords(), next);
    }
}

// The instance line is built only when a report's text is used: it must
// still reach each place that takes the text, whichever is the only one.
TEST_F(oCNpcTest, BindingsInstanceLineReachesWhateverTakesTheText)
{
    // Each case below leaves open a single way for the text to get out. If the code that decides
    // whether to build the line forgets one of the takers, the case for that taker fails.
    ASSERT_TRUE(kit.Parse("instance GUARD(C_NPC) { id = 5; };\n"));
    const int guard = kit.parser.GetIndex("GUARD");
    const std::string line = "U: (NPC) NPC - Instance ; GUARD";
    // These settings are static in zLOG. They are noted once and put back after each case, so that
    // no case inherits the narrowed output of the one before.
    const int console = zLOG::GetConsoleOutput(), viewer = zLOG::GetViewerOutput();
    const int boxLevel = zLOG::msgBoxLevel, minLevel = zLOG::minLevel;
    auto* const hook = zLOG::viewerHook;
    auto* const boxHook = zLOG::messageBoxHook;
    // Static because the box hook is a plain function pointer: the lambda given to it cannot
    // capture, but it can name a static. It is cleared since it would keep its text if the test
    // ran again in the same process.
    static std::string s_boxes;
    s_boxes.clear();
    // Run after each binding and before the check on it, so a check that fails is reported with
    // the normal settings back in place.
    const auto restore = [&] {
        zLOG::SetConsoleOutput(console);
        zLOG::SetViewerOutput(viewer);
        zLOG::msgBoxLevel = boxLevel;
        zLOG::minLevel = minLevel;
        zLOG::viewerHook = hook;
        zLOG::messageBoxHook = boxHook;
    };
    // A new NPC each time, bound as if from a savegame: the instance line is reported all the
    // same, without an AI or a manager being made.
    const auto bind = [&] {
        oCNpc npc;
        npc.BindScriptInstance(guard, 1);
    };
    // Only the console.
    zLOG::SetViewerOutput(0);
    zLOG::SetConsoleOutput(1);
    // Capturing starts right before the binding and ends right after it, so the text searched is
    // what this one binding printed.
    testing::internal::CaptureStdout();
    bind();
    const std::string out = testing::internal::GetCapturedStdout();
    restore();
    EXPECT_NE(out.find(line), std::string::npos) << "console";

    // Only the message log, behind a viewer that does not run.
    const std::string path = testing::TempDir() + "NPC_BIND_MESSAGES.LOG";
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(1);
    zLOG::viewerHook = nullptr;
    zLOG::OpenMessageLog(path.c_str());
    bind();
    // Ends logging before the file is read back, since text still held in a buffer would be
    // missing from it.
    zLOG::Done();
    restore();
    std::ifstream file(path);
    const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(line), std::string::npos) << "message log";
    std::remove(path.c_str());

    // Only the box.
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(1);
    zLOG::viewerHook = nullptr;
    // The level is lowered to plain information, as the instance line is no warning and would
    // otherwise not reach the box.
    zLOG::msgBoxLevel = zERR_INFO;
    zLOG::messageBoxHook = [](const zTEXT&, const zTEXT& text) { s_boxes += std::string(text) + "\n"; };
    bind();
    restore();
    EXPECT_NE(s_boxes.find("NPC - Instance ; GUARD"), std::string::npos) << "box (broken after the bracket)";

    // Reports below the minimum level: none at all.
    zLOG::minLevel = zERR_WARN;
    // Cleared so that a line recorded during an earlier case cannot be taken for one from this
    // binding.
    log.Clear();
    bind();
    restore();
    EXPECT_FALSE(log.Contains(line));
}

// From a savegame the archive brings the AI, the manager and the equipment:
// binding makes none of them, but the routine still runs.
TEST_F(oCNpcTest, BindingFromASavegameMakesNoAIButRunsTheRoutine)
{
    ASSERT_TRUE(kit.Parse("var int routines;\n"
                          "func void RTN() { routines = routines + 1; };\n"
                          "instance GUARD(C_NPC) { dailyRoutine = RTN; attribute[7] = 10; };\n"));
    // A local NPC bound directly, not through Make, because the savegame flag is an argument of
    // BindScriptInstance.
    oCNpc npc;
    npc.BindScriptInstance(kit.parser.GetIndex("GUARD"), 1);
    EXPECT_EQ(npc.GetHumanAI(), nullptr);
    EXPECT_EQ(npc.ai, nullptr);
    EXPECT_EQ(npc.npcManager, nullptr);
    EXPECT_EQ(kit.GetInt("ROUTINES"), 1);
    // The defaults are filled in here too: a maximum left at 0 becomes twice attribute 7, so 2 *
    // 10 = 20.
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_HITPOINTS_MAX), 20);
}

TEST_F(oCNpcTest, AnInstanceOfAnotherClassIsFatalAndAClassOfAnotherSizeIsReported)
{
    ASSERT_TRUE(kit.Parse("instance APPLE(C_ITEM) {};\ninstance GUARD(C_NPC) {};\n"));
    {
        // The capture lasts for this block only, so a fatal report further down would not be
        // swallowed.
        zCFatalCapture fatal;
        zCFatalLeaksIgnored leaks;
        oCNpc npc;
        EXPECT_THROW(npc.BindScriptInstance(kit.parser.GetIndex("APPLE"), 0), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("U:NPC: Instance is not a npc. Dat/Tre-Files are not compatible !"),
                  std::string::npos);
        // A refused instance leaves no trace: the index is still -1, the value of an NPC that is
        // not bound.
        EXPECT_EQ(npc.GetInstance(), -1);
    }

    // 660 bytes: the last words lie over the waypoint's string slot.
    std::string shorter = oNpcClassScript();
    // 20 is the length of the text taken out, semicolon included. Three ints take the place of the
    // string, so the class ends with numbers where the engine's block has its last slot.
    shorter.replace(shorter.find("var string scriptWp;"), 20, "var int tail[3];");
    oCNpcTestWorld other;
    // The false goes with a text that brings its own C_NPC class. Here that is the altered one.
    ASSERT_TRUE(other.Parse(shorter + "instance SHORT(C_NPC) { attribute[1] = 3; };\n", false));
    // Reset once more, so that C_NPC is checked again as this other parser has it.
    oScriptBound::ResetClassSizeChecks();
    oCNpc npc;
    npc.BindScriptInstance(other.parser.GetIndex("SHORT"), 0);
    EXPECT_TRUE(log.Contains("Class-size not compatible : C_NPC"));
    EXPECT_EQ(npc.GetInstance(), -1) << "an int over a string slot: not bound";
    // The 3 from the initialiser did not arrive, so the class was refused before any script wrote
    // to the block.
    EXPECT_EQ(npc.block.attribute[1], 0);
}

// An int over a string slot would make the slot free what it never owned.
TEST_F(oCNpcTest, AClassWithoutStringsOnTheSlotsBindsNothing)
{
    // This class has an int right after the id, at byte 4, where the engine's block does not have
    // one. The report names that member and its offset, and neither the id of 4 nor the level of
    // 40 may reach the block.
    ASSERT_TRUE(kit.Parse("class C_NPC { var int id; var int level; };\ninstance HERO(C_NPC) { id = 4; level = 40; };\n",
                          false));
    oCNpc npc;
    npc.BindScriptInstance(kit.parser.GetIndex("HERO"), 0);
    EXPECT_TRUE(log.Contains("C_NPC's member C_NPC.LEVEL does not match the engine's block at 4"));
    EXPECT_EQ(npc.GetInstance(), -1);
    EXPECT_EQ(npc.block.id, 0);
    EXPECT_EQ(npc.GetName(), "");
}

TEST_F(oCNpcTest, AttributesChangeWithinTheirFloorAndMaxima)
{
    oCNpc npc;
    // Each row sets a start value and a maximum, applies the delta and gives the result. In the
    // first, 10 + 50 = 60 is cut to 20; in the last, 10 - 30 = -20 is raised to 0. The row with a
    // delta of 0 shows that the clamp works even without a change: 5 becomes 3.
    const struct { int index, start, max, delta, god, player, expected; } kCases[] = {
        {0, 10, 20, 50, 0, 0, 20},          // clamped by its maximum
        {3, 40, 0, -100, 0, 0, 0},          // floor 0; maximum mana is not clamped
        {2, 5, 3, 0, 0, 0, 3},              // mana by its maximum
        {4, 1, 9, 7, 0, 0, 8},
        {6, 5, 0, 1000, 0, 0, 1005},        // strength: no maximum
        {0, 10, 20, -5, 1, 1, 10},          // god mode: the player loses nothing
        {0, 10, 20, 5, 1, 1, 15},           // and gains
        {0, 10, 20, -5, 1, 0, 5},           // another NPC loses
        {0, 10, 20, -30, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        npc.block.attribute[c.index] = c.start;
        // Only 0, 2 and 4 have a maximum, and it is the next attribute. For other indices the
        // column is not written, as it would overwrite an unrelated value.
        if (c.index == 0 || c.index == 2 || c.index == 4)
            npc.block.attribute[c.index + 1] = c.max;
        oCNpc::godMode = c.god;
        oCNpc::player = c.player ? &npc : nullptr;
        npc.ChangeAttribute(c.index, c.delta);
        EXPECT_EQ(npc.GetAttribute(c.index), c.expected) << c.index << " " << c.delta;
    }
    // Both are static and would change what later tests see, so they go back before the next
    // checks.
    oCNpc::godMode = 0;
    oCNpc::player = nullptr;

    int before[NPC_ATR_COUNT];
    std::copy(std::begin(npc.block.attribute), std::end(npc.block.attribute), before);
    // An index outside the array, on either side, changes nothing and reads as 0. The two warnings
    // come from the pair of calls, the change and the read.
    for (int bad : {18, -1, 1000000}) {
        log.Clear();
        npc.ChangeAttribute(bad, 5);
        EXPECT_EQ(npc.GetAttribute(bad), 0);
        EXPECT_EQ(log.Count("Warn"), 2) << bad;
        EXPECT_TRUE(log.Contains("attribute " + std::to_string(bad))) << bad;
    }
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(npc.block.attribute)));
    EXPECT_EQ(npc.block.guild, 0) << "nothing past the array written";

    // Refilling copies each maximum to the attribute before it: 1 to 0, 3 to 2 and 5 to 4.
    npc.block.attribute[1] = 33;
    npc.block.attribute[3] = 4;
    npc.block.attribute[5] = 6;
    npc.RefillAttributes();
    EXPECT_EQ(npc.GetAttribute(0), 33);
    EXPECT_EQ(npc.GetAttribute(2), 4);
    EXPECT_EQ(npc.GetAttribute(4), 6);
    EXPECT_FALSE(npc.IsDead());
    // 33 - 40 is below the floor, so the hit points end at 0, which counts as dead.
    npc.ChangeAttribute(0, -40);
    EXPECT_TRUE(npc.IsDead());
}

TEST_F(oCNpcTest, GuildClassesTalentsMissionsAndTheMemoryFlag)
{
    oCNpc npc;
    // The expected class for the true guilds 0 to 16, in order: guild 10 has class 4, for example,
    // and guilds 14 and 16 have none. A negative guild must give 0 as well and not read in front
    // of a table.
    const int kClasses[17] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 5, 5, 5, 0, 6, 0};
    for (int guild = 0; guild < 17; guild++) {
        npc.trueGuild = guild;
        EXPECT_EQ(npc.GetGuildClass(), kClasses[guild]) << guild;
    }
    npc.trueGuild = -3;
    EXPECT_EQ(npc.GetGuildClass(), 0);
    EXPECT_EQ(npc.GetGuildAttitude(12), NPC_ATT_NEUTRAL);

    npc.SetTalent(8);
    // One shared bit is enough: asked for 8 or 1, an NPC with only talent 8 says yes.
    EXPECT_EQ(npc.HasTalent(8 | 1), 1);
    EXPECT_EQ(npc.HasTalent(1), 0);
    npc.ClearTalent(8);
    EXPECT_EQ(npc.HasTalent(8), 0);

    // The mission stands in slot 14 with the slots before it empty, so the search must not stop at
    // the first empty one.
    npc.block.mission[14] = 9;
    EXPECT_TRUE(npc.IsOnMission(9));
    EXPECT_FALSE(npc.IsOnMission(8));

    // The flags add up while the level follows only the bits just set. 2, then 16, 4, 64, 128 and
    // 1 give 2, 18, 22, 86, 214 and 215, yet the level goes to 3 with 64 and back to 1 with 128.
    const struct { int bits, level, flag; } kFlags[] = {
        {2, 1, 2}, {16, 2, 18}, {4, 2, 22}, {64, 3, 86}, {128, 1, 214}, {1, 1, 215}};
    for (const auto& f : kFlags) {
        npc.SetMemoryFlag(f.bits);
        EXPECT_EQ(npc.memoryLevel, f.level) << f.bits;
        EXPECT_EQ(npc.block.memoryFlag, f.flag) << f.bits;
    }
}

TEST_F(oCNpcTest, AttitudesAreClampedShowTheirFaceAndTheTemporaryOneReturns)
{
    oCFaceNpc npc;
    // Values outside the range go to its nearest end: 7 becomes 4 and -1 becomes 0. Only an
    // attitude with a face of its own starts an animation.
    npc.SetAttitude(7);
    EXPECT_EQ(npc.attitude, 4);
    EXPECT_TRUE(npc.faces.empty()) << "4 has no face";
    npc.SetAttitude(-1);
    EXPECT_EQ(npc.attitude, 0);
    npc.SetTmpAttitude(3);
    // Two in all: the hostile one from the attitude clamped to 0 and the friendly one from the
    // temporary attitude 3. An ASSERT, because the next lines index the vector.
    ASSERT_EQ(npc.faces.size(), 2u);
    EXPECT_EQ(npc.faces[0], "S_HOSTILE 1. -2.");
    EXPECT_EQ(npc.faces[1], "S_FRIENDLY 1. -2.");

    oCNpc other;
    // Which attitude counts depends on whom it is held toward, so the same NPC is asked about
    // twice, once as the player and once not.
    oCNpc::player = &other;
    EXPECT_EQ(npc.GetAttitude(&other), 3) << "toward the player: the temporary one";
    oCNpc::player = nullptr;
    EXPECT_EQ(npc.GetAttitude(&other), NPC_ATT_NEUTRAL) << "toward others: the guilds'";

    npc.SetAttitude(2);
    npc.SetTmpAttitude(0);
    npc.faces.clear();
    // 749 * 40 ms = 29960 ms is still short of the 30 seconds, and the 750th frame reaches 30000
    // exactly. The limit therefore counts as reached when it is equalled.
    zframeClock.frameTimeFloat = 40.0f;
    for (int frame = 1; frame < 750; frame++)
        npc.UpdateTempAttitude();
    EXPECT_EQ(npc.tmpAttitude, 0) << "749 frames of 40 ms";
    npc.UpdateTempAttitude();
    EXPECT_EQ(npc.tmpAttitude, 2) << "back after 30 seconds";
    EXPECT_EQ(npc.tmpAttitudeTimer, 0.0f);
    EXPECT_EQ(npc.faces, std::vector<std::string>{"S_NEUTRAL 1. -2."});
    npc.UpdateTempAttitude();
    EXPECT_EQ(npc.faces.size(), 1u) << "nothing while both agree";
}

TEST_F(oCNpcTest, TheListTakesNewcomersAtTheHeadAndLetsGoFromAnyPlace)
{
    // Unlinked by Disable or by destruction, from each place of the list.
    for (int place = 0; place < 3; place++) {
        // Both ways out of the list go through the same checks, as the destructor has to unlink an
        // NPC that is still listed just as Disable does.
        for (bool destroy : {false, true}) {
            oCNpc* npcs[3];
            // Enabled in the order 0, 1, 2, and since newcomers go to the head, the list reads 2,
            // 1, 0, with npcs[0] as the tail.
            for (oCNpc*& npc : npcs) {
                npc = new oCNpc;
                EXPECT_EQ(npc->Enable(0.0f, 0.0f, 0.0f, nullptr), 1);
            }
            ASSERT_EQ(oCNpc::GetNpcList(), npcs[2]);
            ASSERT_EQ(oCNpc::GetNpcListTail(), npcs[0]);
            ASSERT_EQ(oCNpc::GetNpcListCount(), 3);
            oCNpc* gone = npcs[2 - place];                      // head, middle, tail
            if (destroy)
                delete gone;
            else
                EXPECT_EQ(gone->Disable(), 1);
            // Walks the links from the head, which shows that the neighbours were joined. The tail
            // and the count are kept apart from the links and are checked on their own.
            std::vector<oCNpc*> left;
            for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
                left.push_back(npc);
            // Built from the array in list order. If gone was deleted, its pointer serves here
            // only for comparison and is not followed.
            std::vector<oCNpc*> expected;
            for (int i = 2; i >= 0; i--)
                if (npcs[i] != gone)
                    expected.push_back(npcs[i]);
            EXPECT_EQ(left, expected) << place << destroy;
            EXPECT_EQ(oCNpc::GetNpcListTail(), expected.back()) << place << destroy;
            EXPECT_EQ(oCNpc::GetNpcListCount(), 2);
            if (!destroy) {
                EXPECT_EQ(gone->homeWorld, nullptr);
                // Disabling an NPC that is no longer listed succeeds and must not lower the count
                // a second time.
                EXPECT_EQ(gone->Disable(), 1) << "not listed: the count stays";
                EXPECT_EQ(oCNpc::GetNpcListCount(), 2);
                delete gone;
            }
            // The two still listed are unlinked by their destructors. The list has to end fully
            // empty, head and tail both null, or the next round starts with dangling ends.
            for (oCNpc* npc : npcs)
                if (npc != gone)
                    delete npc;
            EXPECT_EQ(oCNpc::GetNpcList(), nullptr);
            EXPECT_EQ(oCNpc::GetNpcListTail(), nullptr);
            EXPECT_EQ(oCNpc::GetNpcListCount(), 0);
        }
    }

    // The only element.
    auto* only = new oCNpc;
    // A null world stands for the session's world, as the home world shows. With a single element,
    // head and tail are the same NPC and both must be cleared when it goes.
    only->EnableAt(zVEC3(1.0f, 2.0f, 3.0f), nullptr);
    EXPECT_EQ(only->homeWorld, &kit.world);
    EXPECT_EQ(only->GetWorldPosition(), zVEC3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(only->cdStatic && only->cdDyn && only->physicsEnabled);
    only->Enable(9.0f, 9.0f, 9.0f, nullptr);
    EXPECT_EQ(only->GetWorldPosition(), zVEC3(1.0f, 2.0f, 3.0f)) << "in a world already: nothing changes";
    EXPECT_EQ(oCNpc::GetNpcListCount(), 1);
    only->Disable();
    EXPECT_EQ(oCNpc::GetNpcList(), nullptr);
    EXPECT_EQ(oCNpc::GetNpcListTail(), nullptr);
    EXPECT_EQ(oCNpc::GetNpcListCount(), 0);
    delete only;
}

TEST_F(oCNpcTest, TheTextFormNamesTheInstanceAndReadingBindsAndListsOnce)
{
    // The files below are made in a scratch directory, which the test can reach both through the
    // engine's file class and through root.
    zCScratchRoot root("skarbel-npc", true);
    ASSERT_TRUE(kit.Parse("instance GUARD(C_NPC) { id = 3; attribute[7] = 1; };\ninstance APPLE(C_ITEM) {};\n"));
    {
        oCNpc* guard = Make("GUARD");
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT("NPC.TXT")), 0);
        // Writing is called once for each pass, yet the file must hold one block only, so just one
        // of the two passes writes.
        guard->WriteTextProps(file, 0);
        guard->WriteTextProps(file, 1);
        file.Close();
        delete guard;
    }
    const std::vector<uint8_t> written = root.Get("NPC.TXT");
    EXPECT_EQ(std::string(written.begin(), written.end()), "{\nINSTANCE (GUARD)\n}\n");

    // Text, pass, whether the NPC ends up bound, and the report expected. Pass 2 reads the same
    // text without binding. A missing closing brace is reported but the instance counts, while an
    // unknown name or an item's instance is ignored.
    const struct { const char* text; int pass; bool bound; const char* report; } kCases[] = {
        {"{\nINSTANCE (GUARD)\n}\nafter\n", 1, true, nullptr},
        {"{\nINSTANCE (GUARD)\n}\n", 2, false, nullptr},
        {"{\nINSTANCE (NOBODY)\n}\n", 1, false, "U:NPC:Instance NOBODY not found. Ignored."},
        {"{\nINSTANCE (APPLE)\n}\n", 1, false, "U:NPC:Instance APPLE is no C_NPC instance. Ignored."},
        {"{\nINSTANCE (GUARD)", 1, true, "ends without its closing brace"},
        {"{\n", 1, false, "without an INSTANCE line"},
    };
    for (const auto& c : kCases) {
        // The stream is a temporary, so it is closed, and the file complete, by the end of this
        // statement.
        std::ofstream(root.root + "/IN.TXT", std::ios::binary) << c.text;
        log.Clear();
        oCNpc npc;
        // Read twice into the same NPC: the second reading finds it bound and listed already and
        // must not enter it again. The NPC then goes at the end of each round, so the count starts
        // from 0 for the next text.
        for (int twice = 0; twice < 2; twice++) {
            zFILE_FILE file;
            ASSERT_EQ(file.Open(zTEXT("IN.TXT")), 0);
            npc.ReadTextProps(file, c.pass);
            file.Close();
        }
        EXPECT_EQ(npc.GetInstance() >= 0, c.bound) << c.text;
        EXPECT_EQ(npc.IsInNpcList(), c.bound) << c.text;
        EXPECT_EQ(oCNpc::GetNpcListCount(), c.bound ? 1 : 0) << "never twice: " << c.text;
        if (c.report) {
            EXPECT_TRUE(log.Contains(c.report)) << c.text;
        }
    }
}

TEST_F(oCNpcTest, PlayerClassIndicesAreExact)
{
    // Only the exact name counts. Another case, a trailing space or a mere beginning of a name
    // gives 0, the value for no player class.
    const struct { const char* name; int index; } kCases[] = {
        {"PC_HERO", 1}, {"PC_FIGHTER", 2}, {"PC_THIEF", 3}, {"PC_MAGE", 4}, {"PC_PSIONIC", 5},
        {"pc_mage", 0}, {"", 0}, {"PC_MAGE ", 0}, {"PC", 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(oCNpc::GetPlayerClassIndex(c.name), c.index) << c.name;
}

TEST_F(oCNpcTest, BecomingThePlayerPicksTheFocusModeAndTurnsTheCamera)
{
    // Only the layout of this class matters here: 19 words of floats and ints in the same order as
    // the named members in the next test, so the focus modes can be bound to it.
    ASSERT_TRUE(kit.Parse(
        "class C_FOCUSMODE { var float f[6]; var int p; var float g[5]; var int q; var float h[5]; var int r; };\n"
        "instance FOCUS_NORMAL(C_FOCUSMODE) {};\ninstance FOCUS_MELEE(C_FOCUSMODE) {};\n"
        "instance FOCUS_RANGED(C_FOCUSMODE) {};\ninstance FOCUS_THROW_ITEM(C_FOCUSMODE) {};\n"
        "instance FOCUS_THROW_MOB(C_FOCUSMODE) {};\n"));
    oCNpc npc;
    // The return value tells only whether a camera AI took the NPC. The player is set either way,
    // and the focus mode is picked as well, as the loop below shows.
    EXPECT_EQ(npc.SetAsPlayer(), 0) << "no camera AI";
    EXPECT_EQ(oCNpc::player, &npc);
    // The fight modes are checked at the edges of their groups: 1 and 5 both give melee, and from
    // 6 on it is ranged.
    const struct { int fightMode; const char* focus; } kModes[] = {
        {0, "Focus_Normal"}, {1, "Focus_Melee"}, {5, "Focus_Melee"}, {6, "Focus_Ranged"}, {9, "Focus_Ranged"}};
    for (const auto& m : kModes) {
        npc.block.fightMode = m.fightMode;
        npc.SetAsPlayer();
        EXPECT_EQ(GetFocusModeName(), m.focus) << m.fightMode;
    }

    // A global of the camera system, cleared before the camera is made and put back at the end of
    // the test.
    const int needsInit = camSysNeedsInit;
    camSysNeedsInit = 0;
    zCAICamera camera;
    kit.cameraAI = &camera;
    oCNpc other;
    // The camera first looks at another NPC and the event word is cleared, so that the target and
    // the bit found afterwards can only come from the SetAsPlayer call below.
    camera.SetTarget(&other);
    eventWord = 0;
    log.Clear();
    npc.SetAsPlayer();
    EXPECT_EQ(camera.target, &npc);
    EXPECT_NE(eventWord & 0x20000, 0);
    EXPECT_TRUE(log.Contains("Camera instance not found : CAMMODNORMAL")) << "the mode asked for";
    // The camera is a local, so the kit's pointer to it is cleared before it goes.
    kit.cameraAI = nullptr;
    camSysNeedsInit = needsInit;
}

TEST_F(oCNpcTest, FocusModesBindOnlyTheirOwnClassAndTestRangesAndAngles)
{
    // FOCUS_RANGED is of a class of 20 floats, one word more than the 19 of C_FOCUSMODE, so it
    // must not be bound. The two throw instances are left out on purpose: together these make the
    // three reports counted below.
    ASSERT_TRUE(kit.Parse(
        "class C_FOCUSMODE { var float npc_far; var float npc_min; var float npc_max; var float npc_az;\n"
        "  var float npc_lo; var float npc_hi; var int npc_prio; var float item_min; var float item_max;\n"
        "  var float item_az; var float item_lo; var float item_hi; var int item_prio; var float mob_min;\n"
        "  var float mob_max; var float mob_az; var float mob_lo; var float mob_hi; var int mob_prio; };\n"
        "class C_WIDE { var float w[20]; };\n"
        "instance FOCUS_NORMAL(C_FOCUSMODE) { npc_max = 300.0; npc_az = 30.0; npc_lo = -10.0; npc_hi = 10.0;\n"
        "  item_max = 100.0; item_az = 45.0; item_lo = -90.0; item_hi = 90.0; item_prio = -1; mob_max = 50.0; };\n"
        "instance FOCUS_MELEE(C_FOCUSMODE) { npc_far = 500.0; npc_max = 300.0; npc_az = 90.0; npc_lo = -90.0;\n"
        "  npc_hi = 90.0; };\n"
        "instance FOCUS_RANGED(C_WIDE) { w[0] = 9.0; };\n"));
    log.Clear();
    EXPECT_EQ(GetFocusModeName(), "no focus");
    InitFocusModes();
    EXPECT_TRUE(log.Contains("U:FCS:Focus-Mode set to Focus_Normal"));
    EXPECT_EQ(log.Count("not bound"), 3) << "C_WIDE and the two missing instances";
    oCFocusMode* normal = GetFocusMode();
    ASSERT_NE(normal, nullptr);
    // The largest of the maxima for NPCs, items and mobs, 300, 100 and 50. The range for NPCs
    // alone is given squared, 300 * 300 = 90000.
    EXPECT_EQ(normal->GetMaxRange(), 300.0f);
    EXPECT_EQ(normal->GetNpcMaxRange(), 90000.0f);
    // Distances are passed in squared, which saves a root for each candidate: 90000 is just inside
    // and 301 * 301 = 90601 outside. A kind that cannot be focused is out of range even at
    // distance 0.
    EXPECT_TRUE(normal->IsInRange(zVOB_TYPE_NSC, 300.0f * 300.0f));
    EXPECT_FALSE(normal->IsInRange(zVOB_TYPE_NSC, 301.0f * 301.0f));
    EXPECT_FALSE(normal->IsInRange(4, 0.0f));
    EXPECT_FALSE(normal->IsEnabled(zVOB_TYPE_ITEM)) << "priority -1";
    EXPECT_TRUE(normal->IsEnabled(zVOB_TYPE_MOB));
    EXPECT_EQ(normal->GetPriority(4), -1);
    // The item's priority of -1 is lower than the NPC's, which the script leaves at 0.
    EXPECT_TRUE(normal->HasLowerPriority(zVOB_TYPE_ITEM, zVOB_TYPE_NSC));
    // The horizontal angle is taken without its sign and its fraction, so -45.9 passes a limit of
    // 45. The vertical angle keeps its fraction: 10.5 fails against 10 two checks further on.
    EXPECT_TRUE(normal->IsInAngles(zVOB_TYPE_ITEM, -45.9f, 0.0f)) << "truncated to 45";
    EXPECT_FALSE(normal->IsInAngles(zVOB_TYPE_ITEM, 46.0f, 0.0f));
    EXPECT_TRUE(normal->IsInAngles(zVOB_TYPE_NSC, 30.0f, 10.0f)) << "bounds inclusive";
    EXPECT_FALSE(normal->IsInAngles(zVOB_TYPE_NSC, 0.0f, 10.5f));
    EXPECT_FALSE(normal->IsInAngles(zVOB_TYPE_MOB + 5, 0.0f, 0.0f));

    SetFocusMode(1);
    oCFocusMode* melee = GetFocusMode();
    // Melee has a far range of 500 beside its maximum of 300, and the larger counts: 90601 is
    // within 250000, while 501 * 501 = 251001 is not.
    EXPECT_TRUE(melee->IsInRange(zVOB_TYPE_NSC, 301.0f * 301.0f)) << "the far range is larger";
    EXPECT_FALSE(melee->IsInRange(zVOB_TYPE_NSC, 501.0f * 501.0f));
    SetFocusMode(2);
    EXPECT_EQ(GetFocusMode()->npcFarRange, 0.0f) << "a class of another size: a zero record";
    log.Clear();
    // An index outside the table on either side is ignored without a report, and the mode set
    // before stays.
    SetFocusMode(7);
    SetFocusMode(-1);
    EXPECT_EQ(GetFocusModeName(), "Focus_Ranged");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(oCNpcTest, ResetPosBringsTheNpcBackAliveAtThePlace)
{
    oCNpc npc;
    npc.Enable(0.0f, 0.0f, 0.0f, nullptr);
    // Only the maximum is set, so the 25 hit points found later can only come from the refill in
    // ResetPos.
    npc.block.attribute[1] = 25;
    npc.moveLock = 1;
    npc.StartAIState(3);
    // Turned about the upright axis, so that the old facing differs from the (0, 0, 1) left by the
    // reset.
    npc.SetWorldTransform(zMAT4::MakeRotation(zVEC3(0.0f, 1.0f, 0.0f), 1.0f));
    npc.CreateHumanAI();                                        // a controller without a model
    npc.ResetPos(zVEC3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(npc.GetWorldPosition(), zVEC3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(npc.GetWorldAtVector(), zVEC3(0.0f, 0.0f, 1.0f)) << "rotation cleared";
    EXPECT_EQ(npc.GetAttribute(0), 25);
    EXPECT_EQ(npc.moveLock, 0);
    EXPECT_TRUE(npc.IsInState(0));
    EXPECT_EQ(npc.commandsDeleted, 1);
    // A push along the new facing would have no first component. A force there shows that the old
    // direction was read before the rotation was cleared; the square makes the check independent
    // of the sign.
    EXPECT_GT(npc.rigidBody->force.x * npc.rigidBody->force.x, 1.0f) << "pushed along its old facing";
    // The NPC is a local, and this takes it out of the NPC list and its world before it is
    // destroyed.
    npc.Disable();
}

TEST_F(oCNpcTest, AnItemMadeWithAnIndexHoldsOne)
{
    // The second argument is the instance index, given here without a script behind it. The name
    // is looked up in the parser, so it stays empty.
    zCVob* vob = kit.world.CreateVob(zVOB_TYPE_ITEM, 17);
    auto* item = dynamic_cast<oCItem*>(vob);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->amount, 1);
    EXPECT_EQ(item->GetInstance(), 17);                             // kept, though no parser bound it
    EXPECT_EQ(item->GetInstanceName(), "");
    kit.world.RemoveFromVobList(vob);
}

// A focus never names a vob that was destroyed or left the character's world,
// whether or not the character is in the NPC list.
TEST_F(oCNpcTest, TheFocusLetsGoOfWhatIsDestroyedOrLeavesTheWorld)
{
    oCWorld& world = kit.world;
    auto* player = new oCNpc;
    auto* other = new oCNpc;
    auto* item = static_cast<oCItem*>(world.CreateVob(zVOB_TYPE_ITEM));
    // The casts give the three pointers one type, as a braced list in a loop needs.
    for (oCVob* vob : {static_cast<oCVob*>(player), static_cast<oCVob*>(other), static_cast<oCVob*>(item)})
        world.InsertVob(vob);
    player->SetFocusNpc(other);
    player->SetFocusVob(item);
    other->SetFocusNpc(player);
    ASSERT_EQ(player->GetFocusNpc(), other);
    ASSERT_EQ(player->GetFocusVob(), item);

    world.RemoveVob(item);                                          // taken out, not destroyed
    EXPECT_EQ(player->GetFocusVob(), nullptr);
    // The other NPC now stands in both fields, as the focused character and as the focused vob.
    // Its destruction has to clear both.
    player->SetFocusVob(other);
    delete other;                                                   // the focus of the other goes with it
    // The fields are read directly as well, so a getter that merely hides a stale pointer would
    // not pass.
    EXPECT_EQ(player->focusNpc, nullptr);
    EXPECT_EQ(player->focusVob, nullptr);
    EXPECT_EQ(player->GetFocusNpc(), nullptr);

    auto* third = new oCNpc;
    world.InsertVob(third);
    player->SetFocusVob(third);
    world.RemoveFromVobList(item);                                  // a vob nobody focuses: nothing changes
    EXPECT_EQ(player->GetFocusVob(), third);
    delete third;
    EXPECT_EQ(player->focusVob, nullptr);
    delete player;
}

// What characters noticed and hold is filed by vob: a vob that goes leaves
// every list and slot naming it, also when it is named twice, and a
// character that goes first leaves nothing behind that the vob could visit.
TEST_F(oCNpcTest, ADestroyedVobLeavesEveryNearbyListAndSlotThatNamesIt)
{
    auto* first = new oCNpc;
    auto* second = new oCNpc;
    auto* stone = new oCVob;
    // The stone is entered twice on purpose: removing only the first match would leave a dangling
    // entry behind.
    first->vobList = {stone, second, stone};
    second->vobList = {first, stone};
    first->PutInSlot(NPC_SLOT_RIGHTHAND, stone, 0);
    second->PutInSlot(NPC_SLOT_LEFTHAND, stone, 0);
    // Counts entries, not lists: two in the first character's list and one in the second's.
    EXPECT_EQ(oCNpcVobList::NumListsHolding(stone), 3u);

    // One deletion with three effects: the second leaves the first's list, its own list gives up
    // its entries for the first and the stone, and the stone in its hand is let go without being
    // destroyed.
    delete second;                                              // remembered by the first; holding the stone
    EXPECT_EQ(std::vector<zCVob*>(first->vobList.begin(), first->vobList.end()), (std::vector<zCVob*>{stone, stone}));
    EXPECT_EQ(oCNpcVobList::NumListsHolding(first), 0u);
    EXPECT_EQ(first->GetRightHand(), stone);

    // Both entries and the slot are cleared from the stone's side, with no call to the character.
    delete stone;
    EXPECT_TRUE(first->vobList.empty());
    EXPECT_TRUE(first->IsSlotFree(NPC_SLOT_RIGHTHAND));
    EXPECT_EQ(first->bodySlots[NPC_SLOT_RIGHTHAND].vob, nullptr);

    // A list emptied before its vob goes holds no entry for it.
    auto* pebble = new oCVob;
    // Entries can leave by remove, by assigning a new list and by clear. Each way has to undo the
    // filing by vob as well, or deleting the pebble would visit a list that no longer holds it.
    first->vobList.push_front(pebble);
    first->vobList.remove(pebble);
    first->vobList = {pebble};
    first->vobList.clear();
    EXPECT_EQ(oCNpcVobList::NumListsHolding(pebble), 0u);
    delete pebble;

    // The manager a character owns names it until the character goes.
    oCAI_NpcManager* manager = first->CreateNpcManager();
    EXPECT_EQ(oCNpc::FindByManager(manager), first);
    auto* third = new oCNpc;
    EXPECT_EQ(oCNpc::FindByManager(third->CreateNpcManager()), third);
    // The entry for the first character's manager goes with it, and the lookup for the third must
    // still work.
    delete first;
    EXPECT_EQ(oCNpc::FindByManager(third->npcManager), third);
    delete third;
}

TEST_F(oCNpcTest, InsertVobInWorldPutsGameObjectsAtTheirPlace)
{
    // A second world, not the session's, so the home world shows that the NPC went where it was
    // inserted.
    oCWorld other;
    auto* npc = new oCNpc;
    npc->SetWorldPosition(zVEC3(10, 20, 30));
    other.InsertVobInWorld(npc);
    EXPECT_EQ(npc->homeWorld, &other);
    EXPECT_EQ(npc->GetWorldPosition(), zVEC3(10, 20, 30));
    EXPECT_TRUE(npc->IsInNpcList());
    // Taken out before it is deleted, and while the other world still exists.
    other.RemoveVob(npc);
    delete npc;
}

TEST_F(oCNpcTest, NpcsAreAwakeAfterAnyLoad)
{
    oCNpc a, b;
    a.Enable(0.0f, 0.0f, 0.0f, nullptr);
    b.Enable(0.0f, 0.0f, 0.0f, nullptr);
    a.SetSleepMode(zVOB_SLEEPING);
    b.SetSleepMode(zVOB_SLEEPING);
    // The NPCs live in the session's world and the load runs on another one, with a name that
    // stands for no world. They have to be awake afterwards all the same.
    oCWorld other;
    other.LoadWorld("no world here", 0);
    EXPECT_EQ(a.sleepMode, zVOB_AWAKE);
    EXPECT_EQ(b.sleepMode, zVOB_AWAKE);
    a.Disable();
    b.Disable();
}

TEST_F(oCNpcTest, MissionsReachTheNpcsBlock)
{
    oCNpc hero;
    oCNpc::player = &hero;
    hero.PlayerIndex() = 2;
    // The same mission in two slots, the first and one far behind, so a cancel that stops at the
    // first match fails.
    hero.MissionSlots()[0] = 9;
    hero.MissionSlots()[14] = 9;
    // Cancel is given only the mission. It reaches the block through the current player, which is
    // why hero is made the player above.
    oCMission::Cancel(9);
    EXPECT_EQ(hero.MissionSlots()[0], 0);
    EXPECT_EQ(hero.MissionSlots()[14], 0);
    oCNpc::player = nullptr;
}

// What the animation controller asks of a character comes from the script
// block (guild, fight talents, fight mode) and the NPC's own fields.
TEST_F(oCNpcTest, TheCharacterInterfaceReadsTheBlockAndBindsAController)
{
    ASSERT_TRUE(kit.Parse("instance FIGHTER(C_NPC) { guild = 5; fightTalents = 8; fightMode = 3; };\n"));
    oCNpc* npc = Make("FIGHTER");
    ASSERT_NE(npc, nullptr);
    // Used through the base class, as the animation controller sees it, so the calls go through
    // the virtual functions.
    oCNpcInterface& character = *npc;
    EXPECT_EQ(character.GetGuild(), 5);
    EXPECT_EQ(character.GetTrueGuild(), 5);
    npc->block.guild = 7;                                       // an item's guild: the true one stays
    EXPECT_EQ(character.GetGuild(), 7);
    EXPECT_EQ(character.GetTrueGuild(), 5);
    EXPECT_EQ(character.GetFightMode(), 3);
    // 0x38 is 8 + 16 + 32 and shares the 8 the script set; 0x7 is 1 + 2 + 4 and shares nothing.
    EXPECT_TRUE(character.HasFightTalent(0x38));
    EXPECT_FALSE(character.HasFightTalent(0x7));
    EXPECT_EQ(character.GetModel(), nullptr);
    EXPECT_FALSE(character.IsPlayer());
    oCNpc::player = npc;
    EXPECT_TRUE(character.IsPlayer());
    oCNpc::player = nullptr;
    character.SetFightRanges(45, 400, 80);
    character.SetFightRangeBase(90);
    EXPECT_EQ(npc->fightRangeStep, 45);
    EXPECT_EQ(npc->fightRangeFar, 400);
    EXPECT_EQ(npc->fightRangeExtra, 80);
    EXPECT_EQ(npc->fightRangeBase, 90);

    // A controller bound to it builds its table on the NPC's model.
    zCModelPrototype* proto = new zCModelPrototype;
    // Just two animations are needed: the controller looks up its table by name, and S_1HRUN is
    // what running in fight mode 3 has to find.
    for (const char* name : { "S_1HRUN", "S_1HSAIM" }) {
        zCModelAni* ani = new zCModelAni;
        ani->aniName = name;
        proto->AddAni(ani);
    }
    npc->SetVisual(new zCModel(proto));                         // the NPC owns it
    ASSERT_NE(character.GetModel(), nullptr);
    {
        // In a block of its own, so the controller is gone before the NPC it is bound to is
        // deleted.
        oCAniCtrl_Human ctrl;
        ctrl.SetVob(npc);
        EXPECT_EQ(ctrl.npc, npc);
        ASSERT_NE(ctrl.GetAni(oCAniCtrl_Human::ANI_RUN, 3), nullptr);
        EXPECT_EQ(ctrl.GetAni(oCAniCtrl_Human::ANI_RUN, 3)->protoAni->aniName, "S_1HRUN");
        EXPECT_EQ(ctrl.GetAni(oCAniCtrl_Human::CUR_WALK), ctrl.GetAni(oCAniCtrl_Human::ANI_RUN, 3));
        // Binding the controller sets the fight ranges anew and so overwrites the 45 given above.
        EXPECT_EQ(npc->fightRangeStep, 0);                      // no guild values: the ranges are 0
    }
    delete npc;
}

// The melee side of the NPC: ranges measured to its enemy over the ground,
// the attack sound's kind by the body part named, and no enemy left
// pointing at a character that is gone.
TEST_F(oCNpcTest, TheEnemyIsMeasuredByRangeClassAndForgottenWhenItGoes)
{
    auto* npc = new oCNpc;
    auto* enemy = new oCNpc;
    float distance = -1.0f;
    // Without an enemy the class is 2 and the distance is left as the caller set it, so a caller
    // must not read it in that case.
    EXPECT_EQ(npc->GetFightRangeClass(distance), 2);            // no enemy
    EXPECT_EQ(distance, -1.0f);
    npc->enemy = enemy;
    npc->SetFightRanges(50, 100, 20);
    npc->SetFightRangeBase(100);
    EXPECT_EQ(npc->GetThirdFightRange(), 20);
    // With a base of 100 and a step of 50, 99 is still class 0 and 149 still class 1. Going 120
    // both ways gives about 169.7, which is class 2. At 399 it is class 4, and 400 already belongs
    // to 5.
    const struct { float x, z; int rangeClass; } kCases[] = {
        { 99, 0, 0 }, { 0, 149, 1 }, { 120, 120, 2 }, { 299, 0, 3 }, { 0, 399, 4 }, { 400, 0, 5 } };
    for (const auto& c : kCases) {
        enemy->SetWorldPosition(zVEC3(c.x, 500.0f, c.z));       // height does not count
        EXPECT_EQ(npc->GetFightRangeClass(distance), c.rangeClass) << c.x << ", " << c.z;
        EXPECT_FLOAT_EQ(distance, std::sqrt(c.x * c.x + c.z * c.z));
    }
    // The jaw is looked for before the tail: a name with both gives 1. A name with neither gives
    // 0.
    const struct { const char* name; int material; } kKinds[] = {
        { "FIST", 0 }, { "BIP01 JAW", 1 }, { "TAIL_AND_JAW", 1 }, { "ZS_TAIL", 2 }, { "BIP01 R HAND", 0 } };
    for (const auto& k : kKinds) {
        // Both start at -1, a value none of the rows expects, so a result that is not written
        // shows.
        int attackerClass = -1, material = -1;
        npc->GetAttackKind(k.name, attackerClass, material);
        EXPECT_EQ(attackerClass, 0) << k.name;
        EXPECT_EQ(material, k.material) << k.name;
    }
    // The enemy goes first, so its destructor has to clear the pointer the NPC still holds to it.
    delete enemy;
    EXPECT_EQ(npc->GetEnemy(), nullptr);
    delete npc;
}
