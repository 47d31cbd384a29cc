// ============================================================================
//  npc_move_fuzz.cpp - NPC movement commands with any arguments
//
//  Scripts and savegames hand the walking, turning, jumping, following and
//  fleeing commands any numbers: NaN places, angles of 1e30, step counts of
//  -1 or 1e9, walk modes beyond 5. Every frame must end, no movement bracket
//  may stay open, and the walkers' transforms stay finite.
//
//  The level is built once in code (ground, a ledge, a wall, water, a way
//  net); each input brings two new NPCs on the human figure. The input is a
//  series of 18-byte steps: the command type, a byte of small arguments and
//  four floats taken bit for bit; 300 frames follow.
// ============================================================================
#include "oNpcFuzz.h"
#include "zFuzzApp.h"

#include "oAI_NpcManager.h"
#include "oAIHuman.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zSimHuman.h"
#include "zSimLevel.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

zCSimLevel* s_level = nullptr;
zCModelPrototype* s_figure = nullptr;

const int kTypes[] = {
    AIT_ROBUSTTRACE, AIT_GOROUTE, AIT_GOTOVOB, AIT_TURN, AIT_TURNTOVEC, AIT_TURNTOVOB, AIT_TURNAWAY,
    AIT_WHIRLAROUND, AIT_STEPFORWARD, AIT_STEPBACKWARD, AIT_JUMPFORWARD, AIT_CLIMBUP, AIT_JUMPUPLOW,
    AIT_JUMPUPMID, AIT_FOLLOW, AIT_FLEE, AIT_BLOWAWAY, AIT_SETWALKMODE, AIT_WAIT, AIT_STAND, AIT_STANDUP,
    AIT_POINTAT, AIT_POINTATVOB, AIT_STOPPOINTAT, AIT_LOOKAT, AIT_STOPLOOKAT, AIT_DRAWWEAPON,
    AIT_REMOVEWEAPON, AIT_CHOOSENEXTWEAPON, AIT_SETTOIDLE, AIT_SETTOATTACK, AIT_WAITTILLEND,
};

void Node(const char* name, const zVEC3& at, int flags, zCWayNode*& out)
{
    zCVob* vob = new zCVobWaypoint;
    vob->SetName(name);
    vob->trafo = zMAT4::MakeTranslation(at);
    s_level->world.InsertVob(vob);
    out = new zCWayNode;
    out->InitFromVob(vob);
    out->SetFlag(flags);
    s_level->world.GetWayNet()->AddWayNode(out);
}

oCNpc* NewNpc(const zVEC3& feet)
{
    s_figure->refCtr++;
    auto* model = new zCModel(s_figure);
    model->rootPosLocal = zVEC3(0.0f, 100.0f, 0.0f);
    auto* npc = new oCNpc;
    npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;
    npc->SetVisual(model);
    npc->SetStaticCollision(true);
    npc->SetSleepMode(zVOB_AWAKE);
    npc->SetWorldPosition(feet + zVEC3(0.0f, 100.0f, 0.0f));
    s_level->world.InsertVob(npc);
    npc->CreateHumanAI();
    npc->humanAI->SetCollisionEnabled(1);
    npc->humanAI->StartStandAni();
    npc->CreateNpcManager();
    return npc;
}

bool Finite(const zMAT4& m)
{
    for (const zVEC3& v : { m.GetXAxis(), m.GetYAxis(), m.GetZAxis(), m.GetTranslation() })
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("npcmovefuzz");
    zCClassDef::RegisterList(zGetCharacterClassList());
    zInstallModelVisuals();
    s_figure = zSimBuildHumanFigure();
    s_level = new zCSimLevel;
    s_level->Ground(-2000, -2000, 2000, 2000);
    s_level->Block(zVEC3(-300, -10, 300), zVEC3(300, 80, 500));
    s_level->Block(zVEC3(400, -10, 300), zVEC3(700, 150, 500));
    s_level->Wall(zVEC3(0, 0, -400), zVEC3(0, 0, 1), 600, 0, 300);
    s_level->WaterSurface(-1500, -1500, -900, -900, 120);
    s_level->Compile();
    zCWayNode *a, *b, *c, *d;
    Node("FZ_A", zVEC3(0, 0, 0), zWAYNODE_FLAG_C, a);
    Node("FZ_B", zVEC3(0, 80, 400), zWAYNODE_FLAG_C | zWAYNODE_FLAG_J, b);
    Node("FZ_C", zVEC3(-1200, 120, -1200), zWAYNODE_FLAG_S, c);
    Node("FZ_D", zVEC3(-1200, 20, -1300), zWAYNODE_FLAG_D, d);
    s_level->world.GetWayNet()->ConnectWayNodes(a, b);
    s_level->world.GetWayNet()->ConnectWayNodes(a, c);
    s_level->world.GetWayNet()->ConnectWayNodes(c, d);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    oCNpc* walker = NewNpc(zVEC3(0.0f));
    oCNpc* other = NewNpc(zVEC3(200.0f, 0.0f, 200.0f));
    oCNpc::player = other;
    oCAI_NpcManager* m = walker->npcManager;
    zframeClock.Reset();
    for (size_t at = 0; at + 18 <= size; at += 18) {
        auto* c = new oCAI_NpcCommand(kTypes[data[at] % (sizeof kTypes / sizeof kTypes[0])]);
        const uint8_t small = data[at + 1];
        std::memcpy(&c->pos.x, data + at + 2, 4);
        std::memcpy(&c->pos.z, data + at + 6, 4);
        std::memcpy(&c->value1.f, data + at + 10, 4);
        std::memcpy(&c->value2.f, data + at + 14, 4);
        c->flag = small & 1;
        c->intArg1 = int8_t(small) >> 1;
        c->intArg4 = (small & 2) ? int(c->value2.i) : small >> 4;
        if (small & 4)
            c->SetTargetVob(other);
        if (small & 8)
            c->name = (small & 16) ? "FZ_B" : "FZ_D";
        if (c->commandType == AIT_TURN || c->commandType == AIT_WAIT || c->commandType == AIT_BLOWAWAY)
            c->value1.i = (small & 32) ? c->value1.i : int(c->value1.i & 0xFFFF);
        m->AppendNpcCommand(c);
    }
    for (int frame = 0; frame < 300; ++frame) {
        zframeClock.frameTime = 40;
        zframeClock.SetFrameTime(40.0f);
        walker->DoFrameActivity();
        other->DoFrameActivity();
        if (zCVob::movingVobFlag || walker->movementMode != 0 || other->movementMode != 0)
            abort();                                            // a bracket was left open
        if (!Finite(walker->trafoOSToWS))
            abort();
    }
    oCNpc::player = nullptr;
    delete walker;                                              // out of the world with it
    delete other;
    return 0;
}
