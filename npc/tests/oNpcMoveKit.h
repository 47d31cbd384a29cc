// ============================================================================
//  oNpcMoveKit.h - what the tests, the bench and the fuzz target of NPC
//  movement share: NPCs on the runner's human figure walking in a level
//  built in code, with a way net of named nodes; NPCs on a figure of named
//  animations for the executors that stay on the spot
// ============================================================================
#pragma once

#include "oAI_NpcManager.h"
#include "oActorCmdKit.h"
#include "oNpc.h"
#include "oWorld.h"
#include "z3d.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zSimHuman.h"
#include "zSimLevel.h"
#include "zTestSupport.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorldClasses.h"

#include <memory>
#include <string>
#include <vector>

constexpr float kMoveRootHeight = 100.0f;                       // the figure's root over its feet

// The class lists and the statics the movement touches, set and reset.
struct oTNpcMoveClasses {
    oTNpcMoveClasses()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        oCAniCtrl_Human::ResetStatics();
        zframeClock.Reset();
        zInstallModelVisuals();                                 // models advance and carry their vobs
    }
    ~oTNpcMoveClasses()
    {
        oCNpc::player = nullptr;
        zframeClock.Reset();
        oCAniCtrl_Human::ResetStatics();
    }
    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
};

// A level of the runner's kit with NPCs walking in it, and an onlooker as
// the player so that they stay awake.
class oCNpcMoveWorld {
public:
                    oCNpcMoveWorld()
    {
        onlooker = std::make_unique<oCNpc>();
        oCNpc::player = onlooker.get();
    }
                    ~oCNpcMoveWorld()
    {
        oCNpc::player = nullptr;
        if (figure)
            figure->Release();
    }

    // An NPC with its feet at `feet` facing `at`, on the human figure, with
    // its human AI and command manager; the world owns it.
    oCNpc*          AddNpc(const zVEC3& feet, const zVEC3& at = zVEC3(0.0f, 0.0f, 1.0f))
    {
        if (!figure)
            figure = zSimBuildHumanFigure();
        figure->refCtr++;
        auto* model = new zCModel(figure);
        model->rootPosLocal = zVEC3(0.0f, kMoveRootHeight, 0.0f);
        auto* npc = new oCNpc;
        npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;
        npc->SetVisual(model);                                  // the NPC's to release
        npc->SetStaticCollision(true);
        npc->SetSleepMode(zVOB_AWAKE);
        npc->SetWorldPosition(feet + zVEC3(0.0f, kMoveRootHeight, 0.0f));     // placed before it collides
        npc->FaceDirection(at);
        level.world.InsertVob(npc);                             // the world's to release
        npc->CreateHumanAI();
        npc->humanAI->SetCollisionEnabled(1);
        npc->humanAI->StartStandAni();
        npc->CreateNpcManager();
        npcs.push_back(npc);
        return npc;
    }
    // A node of the way net at `feet` height 0 (its waypoint vob in the world).
    zCWayNode*      Node(const char* name, const zVEC3& at, int flags = 0)
    {
        zCVob* vob = new zCVobWaypoint;
        vob->SetName(name);
        vob->trafo = zMAT4::MakeTranslation(at);
        level.world.InsertVob(vob);
        auto* node = new zCWayNode;
        node->InitFromVob(vob);
        node->SetFlag(flags);
        level.world.GetWayNet()->AddWayNode(node);
        return node;
    }
    void            Connect(zCWayNode* a, zCWayNode* b) { level.world.GetWayNet()->ConnectWayNodes(a, b); }

    // One frame of every NPC at `ms`.
    void            Frame(float ms = 40.0f)
    {
        zframeClock.frameTime = uint32_t(ms);
        zframeClock.SetFrameTime(ms);
        for (oCNpc* npc : npcs)
            npc->DoFrameActivity();
    }
    static bool     Idle(oCNpc* npc)
    {
        oCAI_NpcManager* m = npc->npcManager;
        for (int i = 0; i < m->GetNumCommands(); ++i)
            if (!m->GetCommand(i)->IsDeleted())
                return false;
        return true;
    }
    // Frames until the NPC's queue is done (at most `limit`); the frames it took, -1.
    int             RunOut(oCNpc* npc, int limit, float ms = 40.0f)
    {
        for (int i = 1; i <= limit; ++i) {
            Frame(ms);
            if (Idle(npc))
                return i;
        }
        return -1;
    }
    static zVEC3    Feet(oCNpc* npc) { return npc->GetWorldPosition() - zVEC3(0.0f, kMoveRootHeight, 0.0f); }
    static float    FlatDistance(const zVEC3& a, const zVEC3& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }

    zCSimLevel      level;
    std::unique_ptr<oCNpc> onlooker;
    std::vector<oCNpc*> npcs;                                   // the world's
    zCModelPrototype* figure = nullptr;
};
