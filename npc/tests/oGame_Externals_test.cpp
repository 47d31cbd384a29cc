// ============================================================================
//  oGame_Externals_test.cpp - the game's script built-ins: the registration
//  as the scripts see it, the calling conventions and the built-ins the
//  routines and fights use
// ============================================================================
#include "oItem.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zParser_Symbol.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Indexed by the parser's type number, so the order of the words must follow those numbers.
const char* const kTypeWords[] = { "void", "float", "int", "string", "stringp", "class", "func", "prototype",
                                   "instance" };

// A number outside the table is written as digits, so an unexpected type shows in the dump instead
// of reading past the array: 2 gives "int", 9 gives "9".
std::string TypeWord(int type)
{
    return type >= 0 && type <= 8 ? kTypeWords[type] : std::to_string(type);
}

// Every engine function and variable of the parser in symbol order, one a
// line: "NAME(params) : result" or "var NAME : type[elements]".
std::string DumpExternals(zCScriptParser& parser)
{
    std::ostringstream out;
    for (int i = 0; i < parser.GetSymbolTable().GetCount(); i++) {
        const zCScriptSymbol* symbol = parser.GetSymbol(i);
        if (!symbol->HasFlag(zPAR_FLAG_EXTERNAL))
            continue;
        if (symbol->type != zPAR_TYPE_FUNC) {
            out << "var " << symbol->name << " : " << TypeWord(symbol->type) << "[" << symbol->ele << "]\n";
            continue;
        }
        out << symbol->name << "(";
        // A function's parameters are the symbols right after it, ele of them: for a function at
        // index 40 with two parameters, 41 and 42.
        for (int p = 0; p < int(symbol->ele); p++)
            out << (p ? ", " : "") << TypeWord(parser.GetSymbol(i + 1 + p)->type);
        // For a function symbol the offset field holds the result type.
        out << ") : " << TypeWord(int(symbol->GetOffset())) << "\n";
    }
    return out.str();
}

// The two perception instances give different values for priority[0], 2 and 6, so a test can tell
// which of them was applied. wld_hour and wld_min are not declared here: they come from the
// engine's registration.
const char* kScripts = R"(
instance OTHER(C_NPC);
instance ITEM(C_ITEM);
class C_PERCEPTION { var int priority[22]; };
instance PERC_DEFAULT(C_PERCEPTION) { priority[0] = 2; };
instance PERC_ZS_GUARD(C_PERCEPTION) { priority[0] = 6; };
func void ZS_GUARD() { };
func int ClockHour() { return wld_hour; };
func int ClockMinute() { return wld_min; };
func int OtherIsDead() { return Npc_IsDead(other); };
func int OtherHasHead() { return AI_HasHead(other); };
func void ItemRoutine() { TA(item, 8, 20, ZS_GUARD, "WP"); };
func void SelfRoutine() { TA(self, 8, 20, ZS_GUARD, "WP"); };
func void Commands() {
    AI_DoState(self, ZS_GUARD, 5);
    AI_Wait(self, 1.5);
    AI_GotoWP(self, "WP_GATE");
    AI_SetWalkMode(self, 2);
    AI_DrawWeapon(self);
    AI_RemoveWeapon(self);
    AI_Attack(self, other);
};
func void Perceive() { Npc_SetPerception(self, "ZS_GUARD"); Npc_SetAttitude(self, 0); };
func int Unknown() { return Npc_GetActiveSpell(self); };
)";

// Fixture with a clock at 8:30, the externals tied to that clock, and an NPC bound to SELF that
// has a command queue.
class oGameExternalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.SetTime(0, 8, 30);
        oDefineExternals(&kit.parser, &clock);
        ASSERT_TRUE(kit.Parse(kScripts));
        kit.parser.SetInstanceByName("SELF", &npc);
        // Creates the queue that the AI_ functions fill and that Command() reads.
        npc.CreateNpcManager();
    }
    int Call(const char* name) { return *zCScriptParser::CallScriptFunction(&kit.parser, kit.parser.GetIndex(name)); }
    // The cast is unchecked and so is the index, so a test has to check the number of commands
    // first.
    oCAI_NpcCommand* Command(int i) { return static_cast<oCAI_NpcCommand*>(npc.npcManager->GetCommand(i)); }

    oCNpcTestWorld kit;
    oCWorldClock clock;
    oCNpc npc;
    zCLogRecorder log;
};

TEST_F(oGameExternalsTest, TheRegistrationIsTheScriptsInterfaceInItsOrder)
{
    // A fresh parser without scripts, so the dump holds only what oDefineExternals registers.
    zCScriptParser parser;
    oDefineExternals(&parser, &clock);
    const std::string dump = DumpExternals(parser);
    const std::string golden = SKARBEL_NPC_GOLDEN_DIR "/externals.txt";
    // With the variable set, the golden file is rewritten before it is read, so the text
    // comparison then matches itself and only the counts below still test something. The temporary
    // stream closes at the end of the statement, in time for the read.
    if (std::getenv("SKARBEL_WRITE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << dump;
    // A missing golden file leaves the expected text empty, so the comparison fails rather than
    // being skipped.
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(dump, expected.str());
    EXPECT_EQ(oGetNumExternals(), 155);
    int functions = 0, variables = 0;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        (line.rfind("var ", 0) == 0 ? variables : functions)++;
    EXPECT_EQ(functions, 155);
    EXPECT_EQ(variables, 2);
}

TEST_F(oGameExternalsTest, TheClockIsReadByItsFields)
{
    EXPECT_EQ(Call("ClockHour"), 8);
    EXPECT_EQ(Call("ClockMinute"), 30);
    // Changed after the registration, so the scripts must see the clock as it is now and not a
    // value taken when the externals were defined.
    clock.SetTime(0, 21, 5);
    EXPECT_EQ(Call("ClockHour"), 21);
    EXPECT_EQ(Call("ClockMinute"), 5);
}

TEST_F(oGameExternalsTest, MissingObjectsGiveTheDefaults)
{
    log.Clear();
    // OTHER is declared but still unbound here, so each built-in answers with its default, and
    // that default need not be 0.
    EXPECT_EQ(Call("OtherIsDead"), 0);
    EXPECT_EQ(Call("OtherHasHead"), 1) << "its own default";
    EXPECT_EQ(Call("Unknown"), 0) << "a body still to come leaves 0";
    kit.parser.SetInstanceByName("OTHER", &npc);
    npc.block.attribute[NPC_ATR_HITPOINTS] = 0;
    EXPECT_EQ(Call("OtherIsDead"), 1);
    // An unbound instance is not logged as a failure, unlike an object of the wrong class.
    EXPECT_FALSE(log.Contains("GetInstance failure."));
}

TEST_F(oGameExternalsTest, AnItemWhereAnNpcIsExpectedFailsAndDoesNothing)
{
    oCItem item;
    kit.world.AddToVobList(&item);
    kit.parser.SetInstanceByName("ITEM", &item);
    Call("ItemRoutine");
    EXPECT_TRUE(log.Contains("GetInstance failure."));
    EXPECT_EQ(npc.stateMachine.GetNumRoutines(), 0);
    // The item is a local, so it has to leave the world's list before it is destroyed.
    kit.world.GetVobList().RemoveIndex(kit.world.GetVobList().Search(&item));
    // The same call with a real NPC succeeds, which shows that the object alone made the first one
    // fail.
    Call("SelfRoutine");
    ASSERT_EQ(npc.stateMachine.GetNumRoutines(), 1);
    const oCRtnEntry* entry = npc.stateMachine.GetRoutineList();
    EXPECT_EQ(entry->stateFunc, kit.parser.GetIndex("ZS_GUARD")) << "a func arrives as its symbol index";
    // TA takes whole hours, so 8 arrives as hour 8, minute 0.
    EXPECT_EQ(entry->hour1, 8);
    EXPECT_EQ(entry->min1, 0);
    EXPECT_EQ(entry->hour2, 20);
    EXPECT_EQ(entry->wpName, "WP");
    EXPECT_EQ(entry->instance, -1);
}

TEST_F(oGameExternalsTest, TheRoutinesCommandsAreQueuedInOrder)
{
    oCNpc foe;
    kit.parser.SetInstanceByName("OTHER", &foe);
    Call("Commands");
    // Seven script calls make eight commands: an AIT_STAND is queued between putting the weapon
    // away and the attack.
    const int expected[] = { AIT_DOSTATE, AIT_WAIT, AIT_GOROUTE, AIT_SETWALKMODE, AIT_DRAWWEAPON, AIT_REMOVEWEAPON,
                             AIT_STAND, AIT_SETTOATTACK };
    // Must hold before the loop, which reads the queue by index.
    ASSERT_EQ(npc.npcManager->GetNumCommands(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); i++)
        EXPECT_EQ(Command(i)->commandType, expected[i]) << i;
    EXPECT_EQ(Command(0)->intArg1, kit.parser.GetIndex("ZS_GUARD"));
    EXPECT_EQ(Command(0)->intArg3, 5);
    // The script gives seconds and the command holds milliseconds: 1.5 becomes 1500.
    EXPECT_FLOAT_EQ(Command(1)->value1.f, 1500.0f);
    EXPECT_EQ(Command(2)->name, "WP_GATE");
    EXPECT_EQ(Command(3)->intArg4, 2);
    EXPECT_EQ(Command(4)->intArg1, -1);
    EXPECT_EQ(Command(7)->targetVob, &foe);
}

TEST_F(oGameExternalsTest, PerceptionAndAttitudeReachTheNpc)
{
    Call("Perceive");
    // 6 comes from PERC_ZS_GUARD. PERC_DEFAULT would have given 2, so the name "ZS_GUARD" has led
    // to its own instance.
    EXPECT_EQ(npc.stateMachine.percPriority[0], 6);
    EXPECT_EQ(npc.attitude, NPC_ATT_HOSTILE);
}

} // namespace
