// ============================================================================
//  npc_scripts_fuzz.cpp - states, perception sets and routines of any body,
//  run for 200 frames of an NPC's AI
//
//  The input's first 8 bytes drive the run: the start hour and minute, the
//  clock's step, the state started first and whether it runs once, a
//  program state to change to and the frame it happens on. The rest is
//  script text put after a fixed prelude (C_PERCEPTION, SELF, the built-ins):
//  states, "_LOOP" and "_END" functions, PERC_ sets of any class and a
//  routine of TA calls with any hours, states and waypoints. What compiles is
//  bound to an NPC whose state machine then runs 200 frames.
// ============================================================================
#include "zFuzzApp.h"
#include "oNpcFuzz.h"

#include "oNpcTestKit.h"

#include "oItem.h"
#include "oNpc.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zError.h"
#include "zFrameClock.h"

#include <string>

namespace {

constexpr size_t kOps = 8;

const char* kPrelude =
    "class C_PERCEPTION { var int priority[22]; };\n"
    "instance OTHER(C_NPC);\n"
    "instance PERC_DEFAULT(C_PERCEPTION) { priority[0] = 1; };\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("npcscriptsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kOps || size > 8192)
        return 0;
    const uint8_t* ops = data;
    const std::string body(reinterpret_cast<const char*>(data + kOps), size - kOps);
    {
        oCNpcTestWorld kit;
        oCWorldClock clock;
        clock.SetTime(0, ops[0] % 24, ops[1] % 60);
        oCNpcStateMachine::clockOverride = &clock;
        oDefineExternals(&kit.parser, &clock);
        kit.parser.SetInstructionLimit(100000);
        if (kit.Parse(std::string(kPrelude) + body + "\ninstance FUZZ(C_NPC) { dailyRoutine = RTN; };\n")) {
            auto* npc = new oCNpc;
            npc->BindScriptInstance(kit.parser.GetIndex("FUZZ"), 0);
            kit.parser.SetInstanceByName("SELF", npc);
            // Any symbol as the first state: a function, a variable, nothing.
            npc->stateMachine.StartScriptState(int(ops[2]) - 16, int(int8_t(ops[3])) % 30, ops[3] & 1);
            zframeClock.frameTimeFloat = float(1 + ops[4] * 40);
            for (int frame = 0; frame < 200; frame++) {
                clock.AdvanceBy(1 + ops[4] * 40);
                if (frame == ops[6])
                    npc->stateMachine.ChangeProgramState(int(int8_t(ops[5])) % 12);
                npc->stateMachine.DoAI();
                if (npc->stateMachine.GetStateText().size() > 4096)
                    abort();                                    // a state name the scripts cannot have made
            }
            delete npc;
        }
        oCNpcStateMachine::clockOverride = nullptr;
    }
    return 0;
}
