// ============================================================================
//  npc_fight_fuzz.cpp - NPCs of any script data perceiving and fighting
//
//  Scripts give NPCs any numbers: hit points of -2^31 or a maximum of 0,
//  senses of every bit, senses ranges and fight ranges of any size, fight
//  modes beyond 9, perception priorities of any value, enemies that are
//  themselves. Each input brings two to six fist fighters at places of its
//  own; 300 frames of 40 ms follow with perception, focus, the fight and
//  defence steps, the command queues and hits, falls and noises the input
//  asks for. Every frame must end with no movement bracket open.
//
//  Layout: byte 0 the number of NPCs; then one 36-byte record per NPC:
//    x, z (int16 each, in 4-unit steps), heading (byte, 256ths of a turn),
//    flags (bit 0 attacks, 1 defends, 2 the player, 3 dead, 4 no model,
//    5 swims), enemy index, guild, true guild, fight mode, fight tactic,
//    one perception priority byte, then six ints: hit points, maximum,
//    strength, protection, senses, senses range (the fight ranges are
//    the enemy, tactic and priority bytes, scaled);
//  and the rest is the events, one byte per frame: the low three bits pick
//  an NPC, the rest a deed (a hit, a fall, a noise, a witness check, a
//  death, a follower call, an alarm).
// ============================================================================
#include "oNpcFuzz.h"
#include "zFuzzApp.h"

#include "oNpcFightKit.h"
#include "oNpcTestKit.h"

#include "oAI_NpcManager.h"
#include "oAIHuman.h"
#include "zFrameClock.h"
#include "zModelVisuals.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kRecord = 36;
constexpr int kFrames = 300;

const char* const kScripts = R"(
var int SEEN;
func void ZS_SEEN() { SEEN = SEEN + 1; };
)";

int32_t Int(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int16_t Short(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

struct zTFighter {
    oCNpc*          npc;
    int             flags;
};

oCNpc* Build(oCNpcTestWorld& kit, const uint8_t* r)
{
    const zVEC3 at(float(Short(r)) * 4.0f, 0.0f, float(Short(r + 2)) * 4.0f);
    const float heading = float(r[4]) * (6.2831853f / 256.0f);
    oCNpc* npc = (r[5] & 16) ? new oCNpc : oMakeFistFighter(at, zVEC3(std::sin(heading), 0.0f, std::cos(heading)));
    npc->block.guild = int8_t(r[7]);
    npc->trueGuild = int8_t(r[8]);
    npc->block.fightMode = r[9] % 12;                           // beyond 9 too
    npc->block.fightTactic = int8_t(r[10]);
    const int function = kit.parser.GetIndex("ZS_SEEN");
    for (int32_t* perception : { &npc->block.percAssessEnemy, &npc->block.percObserveIntruder,
                                 &npc->block.percAssessItem, &npc->block.percReactToDamage,
                                 &npc->block.percWitnessAttack, &npc->block.percWitnessMurder,
                                 &npc->block.percCatchThief, &npc->block.percAssessThreat })
        *perception = function;
    for (int i = 0; i < oCNpcStateMachine::NPC_PERC_COUNT; i++)
        npc->stateMachine.percPriority[i] = int8_t(r[11]) * (i + 1);
    npc->block.attribute[NPC_ATR_HITPOINTS] = (r[5] & 8) ? 0 : Int(r + 12);
    npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = Int(r + 16);
    npc->block.attribute[NPC_ATR_STRENGTH] = Int(r + 20);
    npc->block.attribute[NPC_ATR_PROTECTION] = Int(r + 24);
    npc->block.senses = Int(r + 28);
    npc->block.sensesRange = Int(r + 32);
    npc->fightRangeBase = int8_t(r[6]) * 8;
    npc->fightRangeStep = int8_t(r[10]) * 4;
    npc->fightRangeFar = int8_t(r[11]) * 8;
    npc->SetName("F");
    npc->Enable(at.x, at.y, at.z, nullptr, &kit.world);
    if ((r[5] & 32) && npc->humanAI)
        npc->GetModel()->StartAni("S_SWIM", zCModel::zMDL_STARTANI_DEFAULT);
    return npc;
}

// One deed of the event byte's NPC toward the next one.
void Deed(std::vector<zTFighter>& all, uint8_t event)
{
    oCNpc* npc = all[event % all.size()].npc;
    oCNpc* other = all[(event % all.size() + 1) % all.size()].npc;
    switch ((event >> 3) % 8) {
    case 0: npc->ReceiveDamage(event * 3, other, other, nullptr); break;
    case 1: npc->ReceiveDamage(event, nullptr, nullptr, nullptr); break;
    case 2: npc->ApplyFallDamage(float(event) * 20.0f); break;
    case 3: npc->NotifyNoise(event & 1); break;
    case 4: npc->CheckWitnesses(other, (event & 1) ? 2 : 5); break;
    case 5: npc->SetEnemy(other); break;
    case 6: npc->SetLeader(other); npc->CanCallFollower(); npc->CallFollower(); break;
    default: npc->AlarmGuild(other); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("npcfightfuzz");
    zCClassDef::RegisterList(zGetCharacterClassList());
    zInstallModelVisuals();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + 2 * kRecord || size > 4096)
        return 0;
    const size_t count = std::min<size_t>(2 + data[0] % 5, (size - 1) / kRecord);
    oCNpcTestWorld kit;
    if (!kit.Parse(kScripts))
        abort();
    zframeClock.Reset();
    std::vector<zTFighter> all;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* r = data + 1 + i * kRecord;
        all.push_back({ Build(kit, r), r[5] });
    }
    for (size_t i = 0; i < count; i++) {
        const uint8_t* r = data + 1 + i * kRecord;
        oCNpc* npc = all[i].npc;
        npc->SetEnemy(all[r[6] % count].npc);                  // itself too
        if (all[i].flags & 1)
            npc->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
        if ((all[i].flags & 4) && !oCNpc::player)
            oCNpc::player = npc;
    }
    const uint8_t* events = data + 1 + count * kRecord;
    const size_t numEvents = size - 1 - count * kRecord;
    for (int frame = 0; frame < kFrames; frame++) {
        zframeClock.frameTime = 40;
        zframeClock.SetFrameTime(40.0f);
        if (size_t(frame) < numEvents)
            Deed(all, events[frame]);
        for (zTFighter& f : all) {
            oCNpc* npc = f.npc;
            npc->PerceiveSurroundings();
            if (npc->IsPlayer()) {
                npc->CollectFocus();
                npc->UpdateFocusWindow();
            }
            if (npc->humanAI && npc->GetProgramState() == oCNpcStateMachine::NPC_AISTATE_ATTACK)
                npc->humanAI->RunFightStep();
            oCAI_NpcManager* queue = npc->CreateNpcManager();
            if (f.flags & 2) {
                oCAI_NpcCommand defend(AIT_DEFEND);                // run at once, as the fight step is
                defend.npc = queue->npc;
                oCAI_NpcCommand* running = queue->currentCommand;
                queue->ExecuteCommand(&defend);
                queue->currentCommand = running;
            }
            queue->ProcessCommands();
            if (zCModel* model = npc->GetModel())
                model->ProcessAniFrame();
            if (zCVob::movingVobFlag || npc->movementMode != 0)
                abort();                                        // a bracket was left open
        }
    }
    oCNpc::player = nullptr;
    for (zTFighter& f : all) {
        f.npc->Disable();
        delete f.npc;
    }
    return 0;
}
