// ============================================================================
//  oGame_Externals_AI_test.cpp - the built-ins that queue what NPCs do,
//  called from scripts through the real parser: the commands each queues
//  (type and key arguments, in order), and what queues nothing
// ============================================================================
#include "oItem.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zParser_Symbol.h"
#include "zTestSupport.h"
#include "zWayNet.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An NPC that finds the interactive object the test gives it.
class oCSeeingNpc : public oCNpc {
public:
    // Stands in for the search: it keeps the scheme it was asked for and hands back whatever the
    // test put in mob, so no object has to be placed in reach. The test can then check both the
    // name that was passed and what follows from finding or missing an object.
    oCMobInter*     FindMobInter(const zTEXT& scheme) override
    {
        asked = scheme;
        return mob;
    }

    // Null means that no object is found, and AI_MobInteract then answers 0. The pointer is not
    // owned; the one test that sets it points it at the fixture's chair.
    oCMobInter*     mob = nullptr;
    zTEXT           asked;
};

// An interactive object with a place to stand at, or none.
class oCPlaceMob : public oCMobInter {
public:
    oCPlaceMob() { vobType = zVOB_TYPE_MOB; }
    // Writes the place even when it returns false. A caller that ignored the answer would
    // therefore queue a walk to (40 0 80), and the test with free set to false would show it as a
    // queue that is not empty.
    bool            GetFreePosition(oCVob*, zVEC3& position) override
    {
        position = zVEC3(40.0f, 0.0f, 80.0f);
        return free;
    }

    bool            free = true;
};

// One row of the table. The call is pasted unchanged between the braces of a script function, so
// each statement needs its semicolon, and the queued text must match what Queue() builds character
// by character.
struct oTQueueCase {
    const char*     call;                                       // the body of a script function
    const char*     queued;                                     // the commands, "; " between them
};

// self is HERO, other FOE, item ROPE, MOB a chair; the last noise was at (10 20 30).
const oTQueueCase kQueueCases[] = {
    { "AI_Wait(self, 1.5);", "AIT_WAIT 1500" },
    { "AI_Wait(self, 0.001);", "AIT_WAIT 1" },
    { "AI_DoState(self, ZS_GUARD, 5);", "AIT_DOSTATE ZS_GUARD 5" },
    { "AI_Output(self, 7);", "AIT_OUTPUT 7" },
    { "AI_PlayCutscene(self, \"INTRO.CSS\");", "AIT_PLAYCUTSCENE INTRO.CSS" },
    { "AI_Ask(self, \"Come along?\", Yes, No);", "AIT_ASK Come along? YES NO" },
    { "AI_WaitTillEnd(self, other);", "AIT_WAITTILLEND FOE" },
    { "AI_PlayAni(self, \"T_STAND\");", "AIT_PLAYANI" },
    { "AI_PlayAniSnd(self, \"t_stand\", \"\", \"Well then.\");", "AIT_PLAYANISND Well then." },
    { "AI_SetWalkMode(self, 2);", "AIT_SETWALKMODE 2" },
    { "AI_RemoveFromHand(self, 2);", "AIT_REMOVEFROMHAND 2" },
    { "AI_SetToIdle(self);", "AIT_SETTOIDLE" },
    { "AI_Attack(self, other);", "AIT_STAND 0; AIT_SETTOATTACK FOE" },
    { "AI_GotoTroll(self, other);", "AIT_GOROUTE (200 0 250) FOE" },
    { "AI_GotoWP(self, \"WP_GATE\");", "AIT_GOROUTE WP_GATE" },
    { "AI_GotoSound(self);", "AIT_ROBUSTTRACE (10 20 30) 1" },
    { "AI_TurnToSound(self);", "AIT_TURNTOVEC (10 20 30) 1" },
    { "AI_TakeItem(self, item);", "AIT_GOTOVOB ROPE; AIT_TAKEITEM ROPE" },
    { "AI_TakeWeapon(self, item);", "AIT_GOROUTE (300 0 -100)" },
    { "AI_DrawWeapon(self);", "AIT_DRAWWEAPON -1" },
    { "AI_ReadyMeleeWeapon(self);", "AIT_DRAWWEAPON 1" },
    { "AI_ReadyRangedWeapon(self);", "AIT_DRAWWEAPON 6" },
    { "AI_RemoveWeapon(self);", "AIT_REMOVEWEAPON" },
    { "AI_TakeDeadGobbo(self, other);", "AIT_GOTOVOB FOE; AIT_TURNTOVOB FOE; AIT_TAKEDEADGOBBO FOE" },
    { "AI_DropDeadGobbo(self);", "AIT_DROPDEADGOBBO" },
    { "AI_TakeHead(self, item);", "AIT_TAKEHEAD ROPE; AIT_TURNTOVOB ROPE; AIT_GOTOVOB ROPE" },
    { "AI_LookForItem(self, 5);", "AIT_LOOKFORITEM 5" },
    { "AI_EquipMeleeWeapon(self, item);", "AIT_EQUIPMELEEWEAPON ROPE" },
    { "AI_EquipBestMeleeWeapon(self);", "AIT_EQUIPMELEEWEAPON" },
    { "AI_EquipRangedWeapon(self, item);", "AIT_EQUIPRANGEDWEAPON ROPE" },
    { "AI_EquipBestRangedWeapon(self);", "AIT_EQUIPRANGEDWEAPON" },
    { "AI_EquipArmor(self, item);", "AIT_EQUIPARMOR ROPE" },
    { "AI_EquipBestArmor(self);", "AIT_EQUIPARMOR" },
    { "AI_EquipArmor(self, other); AI_EquipMeleeWeapon(self, MOB);", "" },
    { "AI_UnequipMeleeWeapon(self);", "AIT_UNEQUIPMELEEWEAPON" },
    { "AI_UnequipRangedWeapon(self);", "" },
    { "AI_TurnAway(self, other);", "AIT_TURNAWAY FOE" },
    { "AI_TurnToNPC(self, other);", "AIT_TURNTOVOB FOE" },
    { "AI_TurnToObject(self, item);", "AIT_TURNTOVOB ROPE" },
    { "AI_WhirlAround(self, other);", "AIT_WHIRLAROUND FOE" },
    { "AI_LookAtNPC(self, other);", "AIT_LOOKAT FOE" },
    { "AI_LookAtObject(self, item);", "AIT_LOOKAT ROPE" },
    { "AI_StopLookAt(self);", "AIT_STOPLOOKAT" },
    { "AI_PointAtObj(self, other);", "AIT_POINTATVOB FOE" },
    { "AI_StopPointAt(self);", "AIT_STOPPOINTAT" },
    { "AI_Standup(self);", "AIT_STANDUP" },
    { "AI_Sit(self, \"BENCH\");", "AIT_SITCHAIR" },
    { "AI_Lie(self, \"BED\");", "AIT_LIEBED" },
    { "AI_LieObj(self, MOB);", "AIT_LIEBED" },
    { "AI_Seek(self, other);", "" },
    { "AI_SitObj(self, MOB);", "" },
    { "AI_SetToAnnoyed(self); AI_SetToFurious(self);", "" },
    // A call after others goes behind them.
    { "AI_Wait(self, 2); AI_Output(self, 3); AI_Standup(self);", "AIT_WAIT 2000; AIT_OUTPUT 3; AIT_STANDUP" },
};

// Ties a row to its script function: Scripts() defines the functions under these names and the
// table test calls them by the same index, so both sides must go through here.
std::string CaseName(int i)
{
    return "Case" + std::to_string(i);
}

// Returns the whole script source as one text: the fixed functions, then one function for each
// table row. NOBODY is declared but SetUp binds no object to it, which makes it the missing NPC of
// the tests, unlike ITEM, which is bound but is not an NPC.
std::string Scripts()
{
    std::string text = R"(
instance OTHER(C_NPC);
instance NOBODY(C_NPC);
instance ITEM(C_ITEM);
instance ITMI_ROPE(C_ITEM);
class C_MOB { var int dummy; };
instance MOB(C_MOB);
func void Yes() { };
func void No() { };
func void ZS_GUARD() { };
func void CallsOnNobody() {
    AI_Wait(nobody, 1); AI_Output(nobody, 1); AI_OutputSVM(nobody, "$OK"); AI_PlayCutsceneEx(nobody, "X", "Y");
    AI_Ask(nobody, "?", Yes, No); AI_SetWalkModeRoutine(nobody, 129); AI_Alarm(nobody, other);
    AI_TrollCallsGobbo(nobody); AI_DropItem(nobody, ITMI_ROPE); AI_PointAt(nobody, "WP_A"); AI_Lean(nobody, "WP_A");
    AI_AlignToWP(nobody); AI_UnequipRangedWeapon(nobody); AI_SetToAnnoyed(nobody);
    AI_TurnToNPC(self, nobody); AI_WaitTillEnd(self, nobody); AI_Attack(self, nobody); AI_TakeItem(self, nobody);
    AI_GotoTroll(self, nobody); AI_TakeDeadGobbo(self, nobody); AI_LieObj(self, nobody); AI_Alarm(self, nobody);
};
func int AnswersForNobody() {
    return AI_HasHead(nobody) * 1000 + AI_GetNeighbours(nobody) + AI_GetComrades(nobody) + AI_HasDeadGobbo(nobody)
        + AI_MobInteract(nobody, "BENCH") + AI_EquipMeleeWeapon(nobody, item) + AI_EquipBestRangedWeapon(nobody);
};
func void ItemAsNpc() { AI_Wait(item, 1); AI_Standup(item); };
func int Equips() {
    var int sum; sum = AI_EquipMeleeWeapon(self, item); sum = sum + AI_EquipBestMeleeWeapon(self);
    sum = sum + AI_EquipRangedWeapon(self, item); sum = sum + AI_EquipBestRangedWeapon(self); return sum;
};
func void HeadForSound() { AI_GotoSound(self); AI_TurnToSound(self); };
func void AttackFoe() { AI_Attack(self, other); };
func void RoutineModes() { AI_SetWalkModeRoutine(self, 129); };
func void RoutineWalk() { AI_SetWalkModeRoutine(self, 2); };
func void CutsceneX() { AI_PlayCutsceneEx(self, "X", "ACTOR_1"); };
func void CutsceneXCss() { AI_PlayCutsceneEx(self, "X.CSS", "ACTOR_2"); };
func void CutsceneAB() { AI_PlayCutsceneEx(self, "A.B", "ACTOR_3"); };
func void CutsceneDot() { AI_PlayCutsceneEx(self, ".X", "ACTOR_4"); };
func void DropRope() { AI_DropItem(self, ITMI_ROPE); };
func void DropBound() { AI_DropItem(self, ITEM); };
func void PointAtGate() { AI_PointAt(self, "wp_gate"); };
func void PointAtFoe() { AI_PointAt(self, "FOE"); };
func void PointAtNothing() { AI_PointAt(self, "NOWHERE"); };
func void LeanGate() { AI_Lean(self, "WP_GATE"); };
func void DropGate() { AI_Drop(self, "wp_gate"); };
func void LeanNowhere() { AI_Lean(self, "NOWHERE"); };
func void Align() { AI_AlignToWP(self); };
func void Alarm() { AI_Alarm(self, other); };
func int UseBench() { return AI_MobInteract(self, "BENCH"); };
func int Neighbours() { return AI_GetNeighbours(self); };
func int Comrades() { return AI_GetComrades(self); };
func int HasDeadGobbo() { return AI_HasDeadGobbo(self); };
func void CallGobbo() { AI_TrollCallsGobbo(self); };
func void SayUnknown() { AI_OutputSVM(self, "$NOTHERE"); };
)";
    // Row 0 becomes "func void Case0() { AI_Wait(self, 1.5); };". A new row in the table needs no
    // other change, since this loop and the test both take their range from the table's size.
    for (int i = 0; i < int(std::size(kQueueCases)); i++)
        text += "func void " + CaseName(i) + "() { " + kQueueCases[i].call + " };\n";
    return text;
}

// The casts cut the fraction off toward zero, so 299.9 prints as 299 and -0.5 as 0. Expected
// positions should be whole numbers that the float arithmetic reaches exactly.
std::string Pos(const zVEC3& v)
{
    std::ostringstream out;
    out << "(" << int(v.x) << " " << int(v.y) << " " << int(v.z) << ")";
    return out.str();
}

class oGameExternalsAITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The built-ins have to be known to the parser before the text is parsed, because the
        // script functions call them by name.
        oDefineExternals(&kit.parser, &clock);
        // A failed parse ends SetUp here and the test body is not run. The last log line is shown
        // as the reason, with a check first because back() on an empty list is undefined.
        ASSERT_TRUE(kit.Parse(Scripts())) << (log.Lines().empty() ? "" : log.Lines().back());
        kit.world.LoadWorld("no world here", 0);                 // the session's game world
        npc.SetName("HERO");
        foe.SetName("FOE");
        rope.SetName("ROPE");
        chair.zCVob::SetName("CHAIR");                          // the vob's name, not the focus name
        // The row for AI_TakeWeapon expects this place as the goal of its route, so moving the
        // rope means changing that row too.
        rope.SetWorldPosition(zVEC3(300.0f, 0.0f, -100.0f));
        kit.world.AddToVobList(&rope);
        kit.world.AddToVobList(&chair);
        // From here on the script names stand for the fixture's own objects, so what a built-in
        // does to self can be read from npc directly. Tests that need another object under a name
        // have to bind it again.
        kit.parser.SetInstanceByName("SELF", &npc);
        kit.parser.SetInstanceByName("OTHER", &foe);
        kit.parser.SetInstanceByName("ITEM", &rope);
        kit.parser.SetInstanceByName("MOB", &chair);
        oCNpc::lastNoisePos = zVEC3(10.0f, 20.0f, 30.0f);
    }
    // The noise position is static and outlives the fixture, so it is reset here to keep one
    // test's noise from reaching the next.
    void TearDown() override { oCNpc::lastNoisePos = zVEC3(0.0f); }

    // Runs a script function by name and copies the int it returns. The check on the index is an
    // EXPECT because the ASSERT macros only work in functions that return void. For a func void
    // the number returned means nothing and the tests ignore it.
    int Call(const std::string& name)
    {
        const int index = kit.parser.GetIndex(name.c_str());
        EXPECT_GE(index, 0) << name;
        return *zCScriptParser::CallScriptFunction(&kit.parser, index);
    }
    // Turns a symbol index in a command back into its name, so that a row can say ZS_GUARD instead
    // of a number that shifts whenever the scripts change. An index without a symbol prints as
    // "?".
    std::string SymbolName(int index)
    {
        const zCScriptSymbol* symbol = kit.parser.GetSymbol(index);
        return symbol ? std::string(symbol->name.c_str()) : "?";
    }
    // The command, its type and the arguments that tell it apart.
    std::string Describe(const oCAI_NpcCommand& c)
    {
        std::ostringstream out;
        out << oCAI_NpcManager::GetTypeName(c.commandType);
        // The commands share one set of general fields and each type uses them its own way: the
        // walk mode sits in intArg4, while a drawn weapon's number sits in intArg1. Types left to
        // the default print only their name and target, so the row for AI_PlayAni does not check
        // which animation was queued.
        switch (c.commandType) {
        // The wait is held in milliseconds as a float. Adding a half before the cast rounds it, so
        // a product that lands just under 1 still prints as 1 for the call with 0.001 seconds.
        case AIT_WAIT: out << " " << int(c.value1.f + 0.5f); break;
        case AIT_DOSTATE: out << " " << SymbolName(c.intArg1) << " " << c.intArg3; break;
        case AIT_ASK: out << " " << c.name << " " << SymbolName(c.intArg4) << " " << SymbolName(c.intArg5); break;
        case AIT_OUTPUT: case AIT_DRAWWEAPON: case AIT_REMOVEFROMHAND: case AIT_LOOKFORITEM:
            out << " " << c.intArg1;
            break;
        case AIT_SETWALKMODE: out << " " << c.intArg4; break;
        case AIT_STAND: out << " " << c.flag; break;
        case AIT_ROBUSTTRACE: case AIT_TURNTOVEC: out << " " << Pos(c.pos) << " " << c.flag; break;
        case AIT_POINTAT: out << " " << Pos(c.pos); break;
        case AIT_LEAN: out << " " << Pos(c.pos) << " " << Pos(c.dir); break;
        // A route leads either to a named way point or to a position. The name wins when there is
        // one, which gives "WP_GATE" for AI_GotoWP and "(200 0 250)" for AI_GotoTroll.
        case AIT_GOROUTE: out << " " << (c.name.empty() ? Pos(c.pos) : std::string(c.name.c_str())); break;
        case AIT_PLAYCUTSCENE: case AIT_PLAYANISND: out << " " << c.name; break;
        default: break;
        }
        // The target comes last for whatever type has one, as in "AIT_GOROUTE (200 0 250) FOE".
        // AI_LieObj prints no CHAIR, so its command does not carry the object in targetVob.
        if (c.targetVob)
            out << " " << c.targetVob->GetName();
        return out.str();
    }
    // Lists the commands still alive, in queue order. An NPC without a manager gives the same
    // empty text as one with an empty queue, so a test that cares whether a manager was made must
    // ask for it separately.
    std::string Queue(oCNpc& who)
    {
        std::string text;
        for (int i = 0; who.npcManager && i < who.npcManager->GetNumCommands(); i++) {
            const zCAICommand* command = who.npcManager->GetCommand(i);
            if (!command->IsDeleted())
                text += (text.empty() ? "" : "; ") + Describe(*static_cast<const oCAI_NpcCommand*>(command));
        }
        return text;
    }
    // The manager is made on demand and may still be null here. Clearing removes only the
    // commands: flags, enemies and routine modes that earlier calls set on the NPC stay as they
    // are.
    void ClearQueue(oCNpc& who)
    {
        if (who.npcManager)
            who.npcManager->DeleteAllCommands();
    }
    // Adds the node to the game world's way net, so the world must be loaded first, as SetUp does.
    // The tests never delete a node after handing it over.
    zCWayNode* AddWayNode(const char* name, const zVEC3& at, const zVEC3& facing)
    {
        auto* node = new zCWayNode;
        node->SetName(name);
        node->position = at;
        node->direction = facing;
        kit.world.GetWayNet()->AddWayNode(node);
        return node;
    }

    // Members are destroyed in reverse order, so the kit, with its parser and world, outlives the
    // NPCs and vobs bound to it below.
    oCNpcTestWorld  kit;
    oCWorldClock    clock;
    oCSeeingNpc     npc;
    oCNpc           foe;
    oCItem          rope;
    oCPlaceMob      chair;
    // Constructed before SetUp runs, so it also catches what the parser reports about the scripts.
    zCLogRecorder   log;
};

TEST_F(oGameExternalsAITest, EachBuiltInQueuesItsCommandsInOrder)
{
    for (int i = 0; i < int(std::size(kQueueCases)); i++) {
        // Without this the second row would read "AIT_WAIT 1500; AIT_WAIT 1". It also runs before
        // the first call, when npc may have no manager yet.
        ClearQueue(npc);
        Call(CaseName(i));
        EXPECT_EQ(Queue(npc), kQueueCases[i].queued) << kQueueCases[i].call;
    }
    EXPECT_EQ(Queue(foe), "") << "only the first parameter's queue is used";
    // Both bits were gathered over the whole loop, since clearing the queue between rows does not
    // touch the NPC's memory flags.
    EXPECT_EQ(npc.block.memoryFlag, 2 | 4);
    EXPECT_EQ(foe.enemy, oCNpc::player) << "AI_GotoTroll";
    // One row hands an NPC and a chair to equip calls that want an item. They queue nothing and,
    // as this shows, do so without the message a mismatched NPC gives.
    EXPECT_FALSE(log.Contains("GetInstance failure."));
}

TEST_F(oGameExternalsAITest, WithoutTheNpcOrItsPartnerNothingIsQueuedAndResultsAreTheDefaults)
{
    // The script covers two kinds of gap: nobody as the acting NPC, and self acting on a partner
    // that is nobody. Neither may leave a command behind, not even the first half of a pair such
    // as the AIT_STAND of AI_Attack.
    Call("CallsOnNobody");
    EXPECT_EQ(Queue(npc), "");
    EXPECT_EQ(Queue(foe), "");
    // The script multiplies AI_HasHead by 1000 and adds the other six answers, so 1000 means one
    // for the head and a sum of zero for the rest.
    EXPECT_EQ(Call("AnswersForNobody"), 1000) << "only AI_HasHead answers 1 without its NPC";
    EXPECT_EQ(npc.asked, "") << "no object is looked for";
    EXPECT_EQ(Call("Equips"), 0) << "the equips always answer 0";
    // All four commands were queued although the sum of the answers was 0, so a script cannot
    // learn from the answer whether an equip was accepted.
    EXPECT_EQ(Queue(npc), "AIT_EQUIPMELEEWEAPON ROPE; AIT_EQUIPMELEEWEAPON; AIT_EQUIPRANGEDWEAPON ROPE; "
                          "AIT_EQUIPRANGEDWEAPON");
    EXPECT_FALSE(log.Contains("GetInstance failure."));

    // A bound object of the wrong kind is treated differently from an unbound name: it is reported
    // in the log. The rope must also end up without an AI manager, which shows that it was never
    // handled as an NPC.
    Call("ItemAsNpc");
    EXPECT_TRUE(log.Contains("GetInstance failure."));
    EXPECT_EQ(rope.GetAIManager(), nullptr);
}

TEST_F(oGameExternalsAITest, TheRoutinesWalkModeKeepsTheWeaponAboveItsSevenBits)
{
    npc.trueGuild = 3;
    // The script passes 129, which is 128 + 1. The low seven bits give walk mode 1, and what lies
    // above them, 129 / 128, gives weapon 1.
    Call("RoutineModes");
    EXPECT_EQ(npc.stateMachine.walkmodeRtn, 1);
    EXPECT_EQ(npc.stateMachine.weaponRtn, 1);
    EXPECT_EQ(Queue(npc), "AIT_DRAWWEAPON -1") << "applied at once: a human draws";
    ClearQueue(npc);
    // The value 2 has nothing above the seven bits, so the weapon goes back to 0 and the walk mode
    // is queued instead of a draw. The queue is cleared first to keep the earlier draw out of the
    // comparison.
    Call("RoutineWalk");
    EXPECT_EQ(npc.stateMachine.walkmodeRtn, 2);
    EXPECT_EQ(npc.stateMachine.weaponRtn, 0);
    EXPECT_EQ(Queue(npc), "AIT_SETWALKMODE 2");
}

TEST_F(oGameExternalsAITest, ACutsceneWithoutExtensionGetsOneAndItsActorTheVobName)
{
    // A dot counts as the start of an extension only after the first character: "A.B" stays as it
    // is, while ".X" becomes ".X.CSS". Each row uses another actor name, so a name left over from
    // the row before would be noticed.
    const struct {
        const char* function;
        const char* queued;
        const char* vobName;
    } cases[] = {
        { "CutsceneX", "AIT_PLAYCUTSCENE X.CSS", "ACTOR_1" },
        { "CutsceneXCss", "AIT_PLAYCUTSCENE X.CSS", "ACTOR_2" },
        { "CutsceneAB", "AIT_PLAYCUTSCENE A.B", "ACTOR_3" },
        { "CutsceneDot", "AIT_PLAYCUTSCENE .X.CSS", "ACTOR_4" },
    };
    for (const auto& c : cases) {
        ClearQueue(npc);
        Call(c.function);
        EXPECT_EQ(Queue(npc), c.queued) << c.function;
        // The cast reads the name through zCVob, because the actor's name is stored as the vob's
        // name and not as the name shown for the NPC.
        EXPECT_EQ(static_cast<zCVob&>(npc).GetName(), c.vobName) << c.function;
    }
}

TEST_F(oGameExternalsAITest, DropItemTakesAnItemOfTheInstanceOutAndDropsIt)
{
    const int ropeInstance = kit.parser.GetIndex("ITMI_ROPE");
    // Makes one item of the rope's instance and puts it into the inventory. The insert must return
    // the same pointer: a merged item would be another object, and the tests go on using this one
    // by name and address.
    auto give = [&](const char* name) {
        auto* item = new oCItem;
        item->instance = ropeInstance;
        item->amount = 1;
        item->SetName(name);
        EXPECT_EQ(npc.InsertIntoInventory(item), item);
        return item;
    };
    Call("DropRope");
    EXPECT_EQ(Queue(npc), "") << "none held";

    oCItem* first = give("FIRST");
    Call("DropRope");
    EXPECT_EQ(Queue(npc), "AIT_DROPITEM FIRST");
    // The item leaves the inventory when the command is queued, not when it runs. From then on
    // only the queued command still refers to it, so a second drop cannot pick the same item.
    EXPECT_EQ(npc.inventory.IsIn(ropeInstance, 1), nullptr) << "out of the inventory before it is dropped";
    EXPECT_FALSE(first->IsInInventory());

    // "ITEM" stands for the instance of the item bound to it.
    give("SECOND");
    // The drop looks for the instance of the object bound to ITEM, so the rope has to carry the
    // instance of the item just given, or nothing in the inventory would match.
    rope.instance = ropeInstance;
    ClearQueue(npc);
    Call("DropBound");
    EXPECT_EQ(Queue(npc), "AIT_DROPITEM SECOND");
    ClearQueue(npc);                                            // frees both items: the drops never ran
}

TEST_F(oGameExternalsAITest, PointAtAWayPointElseAVobOfTheNameElseNothing)
{
    AddWayNode("WP_GATE", zVEC3(100.0f, 0.0f, 300.0f), zVEC3(0.0f, 0.0f, 1.0f));
    // Only foe enters the world, so that it can be found by name. npc stays outside and still gets
    // its command, so pointing does not depend on the NPC's own world, while leaning and aligning
    // do.
    foe.Enable(0.0f, 0.0f, 0.0f, nullptr, &kit.world);
    Call("PointAtGate");
    EXPECT_EQ(Queue(npc), "AIT_POINTAT (100 0 300)") << "the name upper-cased";
    ClearQueue(npc);
    Call("PointAtFoe");
    EXPECT_EQ(Queue(npc), "AIT_POINTATVOB FOE");
    ClearQueue(npc);
    Call("PointAtNothing");
    EXPECT_EQ(Queue(npc), "");
    // foe is destroyed before the kit's world, so it leaves the world first.
    foe.Disable();
}

TEST_F(oGameExternalsAITest, LeanDropAndAlignUseTheWayNetOfTheNpcsWorld)
{
    AddWayNode("WP_GATE", zVEC3(100.0f, 0.0f, 300.0f), zVEC3(0.0f, 0.0f, 1.0f));
    // A second way point, far off and facing another way, so that the result of AI_AlignToWP shows
    // which one was chosen: its facing would turn the NPC along x instead of z.
    AddWayNode("WP_FAR", zVEC3(5000.0f, 0.0f, 5000.0f), zVEC3(1.0f, 0.0f, 0.0f));
    Call("LeanGate");
    Call("Align");
    EXPECT_EQ(Queue(npc), "") << "outside a world";

    npc.Enable(90.0f, 0.0f, 250.0f, nullptr, &kit.world);
    Call("LeanGate");
    Call("DropGate");
    Call("LeanNowhere");
    Call("Align");
    // Leaning takes the way point's place and its facing times 2000. Aligning takes the facing of
    // the nearest way point and looks 200 units ahead from the NPC itself: (90 0 250) plus (0 0
    // 200) gives (90 0 450). The unknown name adds nothing between them.
    EXPECT_EQ(Queue(npc), "AIT_LEAN (100 0 300) (0 0 2000); AIT_LEAN (100 0 300) (0 0 2000); "
                          "AIT_TURNTOVEC (90 0 450) 0");
    npc.Disable();
}

TEST_F(oGameExternalsAITest, TheSoundBuiltInsHeadForWhereTheLastNoiseWasMade)
{
    foe.SetWorldPosition(zVEC3(-40.0f, 5.0f, 70.0f));
    // Making a noise stores the maker's position in the static that both built-ins read, replacing
    // the (10 20 30) from SetUp. The later calls name no source, so the last noise counts whoever
    // made it.
    foe.NotifyNoise(0);
    Call("HeadForSound");
    EXPECT_EQ(Queue(npc), "AIT_ROBUSTTRACE (-40 5 70) 1; AIT_TURNTOVEC (-40 5 70) 1");
}

TEST_F(oGameExternalsAITest, TheAttackIsNeverQueuedOnThePlayer)
{
    // The player here is the attacker, self. The table row for the same call queues AIT_STAND and
    // AIT_SETTOATTACK; for the player neither may appear.
    oCNpc::player = &npc;
    Call("AttackFoe");
    EXPECT_EQ(Queue(npc), "");
    // The static pointer would otherwise keep pointing at a fixture member that is destroyed after
    // this test.
    oCNpc::player = nullptr;
}

TEST_F(oGameExternalsAITest, AnAlarmTurnsTheGuildAroundOnTheOther)
{
    oCNpc mate, stranger, hero;
    npc.block.guild = mate.block.guild = hero.block.guild = 5;
    stranger.block.guild = 6;
    oCNpc farMate;
    farMate.block.guild = 5;
    oCNpc::player = &hero;
    npc.Enable(0.0f, 0.0f, 0.0f, nullptr, &kit.world);
    // Inside the box although about 1082 units away in a straight line, since neither 600 nor 900
    // along an axis leaves it. farMate, at 1500 along one axis, does.
    mate.Enable(600.0f, 0.0f, -900.0f, nullptr, &kit.world);
    stranger.Enable(100.0f, 0.0f, 0.0f, nullptr, &kit.world);
    hero.Enable(0.0f, 0.0f, 100.0f, nullptr, &kit.world);
    farMate.Enable(1500.0f, 0.0f, 0.0f, nullptr, &kit.world);
    // foe is not in the world; it reaches the built-in only through OTHER, and the hit points make
    // it a living enemy.
    foe.block.attribute[NPC_ATR_HITPOINTS] = 10;
    Call("Alarm");
    EXPECT_EQ(mate.enemy, &foe);
    EXPECT_EQ(mate.stateMachine.GetProgramState(), 3);
    EXPECT_EQ(stranger.enemy, nullptr) << "another guild";
    EXPECT_EQ(hero.enemy, nullptr) << "the player";
    EXPECT_EQ(farMate.enemy, nullptr) << "beyond the box";
    EXPECT_EQ(npc.enemy, nullptr) << "the alarming NPC itself";
    oCNpc::player = nullptr;
    // The local NPCs die at the end of this scope while the world lives on, so each must leave it
    // first. The cast gives the list a single pointer type, because npc is of a derived class.
    for (oCNpc* n : { &farMate, &hero, &stranger, &mate, static_cast<oCNpc*>(&npc) })
        n->Disable();
}

TEST_F(oGameExternalsAITest, MobInteractAnswersFoundEvenWithoutAFreePlace)
{
    // No object was found, yet the scheme was recorded, so the 0 comes from the search and not
    // from an earlier exit.
    EXPECT_EQ(Call("UseBench"), 0);
    EXPECT_EQ(npc.asked, "BENCH");
    npc.mob = &chair;
    chair.free = false;
    // The answer 1 only says that an object exists. With no free place nothing is queued, so a
    // script must not take 1 as a promise that the NPC will use it.
    EXPECT_EQ(Call("UseBench"), 1);
    EXPECT_EQ(Queue(npc), "");
    chair.free = true;
    EXPECT_EQ(Call("UseBench"), 1);
    EXPECT_EQ(Queue(npc), "AIT_ROBUSTTRACE (40 0 80) 1; AIT_USEMOB CHAIR");
    // The second command, after the walk to the free place. The pointer is compared as well, since
    // the text above only proves a matching name.
    auto* use = static_cast<oCAI_NpcCommand*>(npc.npcManager->GetCommand(1));
    EXPECT_EQ(use->targetVob, &chair);
}

TEST_F(oGameExternalsAITest, NeighboursAreTheComradesOrTheLivingOfTheGuildClass)
{
    oCNpc first, second, dead, stranger;
    first.block.attribute[NPC_ATR_HITPOINTS] = second.block.attribute[NPC_ATR_HITPOINTS] = 10;
    stranger.block.attribute[NPC_ATR_HITPOINTS] = 10;
    // The NPC itself and an item are in the list on purpose: neither may be counted. dead has no
    // hit points and must drop out as well.
    npc.vobList = { &first, &dead, &stranger, &npc, &rope, &second };
    const struct {
        int trueGuild;
        int neighbours;
    } cases[] = { { 0, 2 }, { 3, 3 }, { 10, 2 }, { 14, 2 }, { 15, 2 }, { 16, 2 }, { 20, 2 } };
    // The stranger's guild is one above the others'. With guild 3 it has 4, which falls into the
    // same class, so neighbours are first, second and stranger: 3. In the other rows it adds
    // nothing and both counts are 2. Comrades need the same guild, so they stay at 2 throughout.
    for (const auto& c : cases) {
        npc.trueGuild = first.trueGuild = second.trueGuild = dead.trueGuild = c.trueGuild;
        stranger.trueGuild = c.trueGuild + 1;
        EXPECT_EQ(Call("Comrades"), 2) << c.trueGuild;
        EXPECT_EQ(Call("Neighbours"), c.neighbours) << c.trueGuild;
    }
    EXPECT_EQ(Call("HasDeadGobbo"), 0);
    // The list holds plain pointers to NPCs that die at the end of this test, before npc does.
    npc.vobList.clear();
}

TEST_F(oGameExternalsAITest, TheTrollCallsOnlyItsLivingGobbo)
{
    oCNpc hero;
    oCNpc::player = &hero;
    oCNpc gobbo;
    gobbo.SetName("GOBBO");
    gobbo.trueGuild = 19;
    // The bond has two sides, the troll's leader and the gobbo's list of followers. Both are set
    // by hand here, and the call has to undo both.
    npc.leader = &gobbo;
    gobbo.followers.push_front(&npc);
    gobbo.CreateNpcManager()->QueueStandUp();

    // Two refusals come first, each failing on one condition only: a living NPC of another guild,
    // then a gobbo without hit points. The bond has to survive both.
    gobbo.trueGuild = 18;
    gobbo.block.attribute[NPC_ATR_HITPOINTS] = 5;
    Call("CallGobbo");
    EXPECT_EQ(npc.leader, &gobbo) << "no gobbo";
    gobbo.trueGuild = 19;
    gobbo.block.attribute[NPC_ATR_HITPOINTS] = 0;
    Call("CallGobbo");
    EXPECT_EQ(npc.leader, &gobbo) << "a dead gobbo";

    gobbo.block.attribute[NPC_ATR_HITPOINTS] = 5;
    Call("CallGobbo");
    EXPECT_EQ(npc.leader, nullptr);
    EXPECT_TRUE(gobbo.followers.empty());
    EXPECT_EQ(npc.enemy, &hero);
    EXPECT_EQ(gobbo.enemy, &hero);
    // Stays set although the list of followers is now empty. Npc_CanTrollCallGobbo passes over
    // gobbos with this mark, so one that was called is not picked again.
    EXPECT_EQ(gobbo.hasFollower, 1);
    // HERO is the name SetUp gave to npc, the troll, and not the local hero: the gobbo walks to
    // the troll. The stand-up queued earlier is gone, so the call clears the queue before adding
    // the route.
    EXPECT_EQ(Queue(gobbo), "AIT_GOROUTE (200 0 250) HERO") << "its old commands gone";
    EXPECT_EQ(Queue(npc), "");
    oCNpc::player = nullptr;
}

TEST_F(oGameExternalsAITest, AnOutputUnitNotFoundIsWarnedAndNothingQueued)
{
    // AI_Output is given a number, but this call has to find one by name first. When that fails,
    // nothing may be queued, or a command without a valid unit would wait in the queue.
    Call("SayUnknown");
    EXPECT_EQ(Queue(npc), "");
    EXPECT_TRUE(log.Contains("U:AI:No Output-unit number found:$NOTHERE"));
}

} // namespace
