// ============================================================================
//  oNpc_AIHost.h - how an NPC answers its command manager
//
//  The command manager reaches the character it drives through oCAI_NpcHost.
//  An oCNpc holds one oCNpcAIHost for it: a member rather than a second base
//  class, because the script block of NPCs, items and mobs starts at one
//  offset after their vob part, and a second polymorphic base would move the
//  NPC's. oCAI_NpcHost::OfVob finds the host of any character vob.
//
//  Beside the answers, the host keeps the cutscene part of the character's
//  state machine: the running cutscene the character holds, the mark that a
//  cutscene drives it, and whether the running command lets a script state
//  start. The frame's step runs the queue, then the cutscene.
//
//  The host is the character's actor as well: the commands that carry, drop
//  and throw things, use interactive objects and play the creatures' tricks
//  reach the character's hands, slots and inventory through it
//  (oNpc_Actor.cpp).
// ============================================================================
#pragma once

#include "oAI_CmdActor.h"
#include "oAI_NpcManager.h"

class oCNpc;
class zCCSPlayerContext;

class oCNpcAIHost final : public oCAI_NpcHost, public oCAI_NpcActor {
public:
    explicit        oCNpcAIHost(oCNpc& owner) : npc(owner) {}
                    oCNpcAIHost(const oCNpcAIHost&) = delete;
    oCNpcAIHost&    operator=(const oCNpcAIHost&) = delete;
                    ~oCNpcAIHost() override;                    // leaves a held cutscene

    zCVob*          GetHostVob() override;
    zCModel*        GetHostModel() override;
    oCAI_NpcManager* GetNpcManager() override;
    int             IsInCutscene() override { return inCutscene; }
    void            SetInCutscene(int on) override { inCutscene = on; }
    void            SetCutscene(zCCSPlayerContext* context) override;
    void            SetStateChangeAllowed(int allowed) override { stateChangeAllowed = allowed; }
    int             GetAttitude(oCAI_NpcHost* other) override;  // toward another character; neutral otherwise
    int             StartFaceAni(const zTEXT& name, float weight, float holdTime) override;
    void            StopFaceAni(const zTEXT& name) override;
    void            CreateAskBox(const zTEXT& question, oCAI_NpcHost* partner) override;

    oCAniCtrl_Human* GetHostAniCtrl() override;
    int             GetGuild() override;
    int             GetTrueGuild() override;
    zCVob*          GetHandVob(int hand) override;
    oCItem*         GetActiveWeapon() override;
    // An output unit's library index: a name of the cutscene library, or
    // "$" and a phrase of this character's voice (the session's voice
    // modules; -1 without them).
    int             GetOutputUnit(const zTEXT& name) override;
    int             IsTempAttitudeChanged() override;
    zTEXT           GetStateName() override;                    // "ZS_" + the program state's name
    int             PerceivesPlayer() override;                 // the player within the senses' range
    zCWayRoute*     GetRoute() override;
    void            SetRoute(zCWayRoute* route) override;
    int             HasTalentBits(int mask) override;
    void            SetTalentBits(int mask, int on) override;

    // ---- the actor (oNpc_Actor.cpp) ----
    void            TakeVob(zCVob* vob) override;
    void            DropVob(zCVob* vob) override;
    void            ThrowVob(zCVob* vob, float force) override;
    oCItem*         InsertItem(oCItem* item) override;
    void            PutWeaponInHand(oCItem* weapon) override;
    void            RemoveVobFromWorld(zCVob* vob) override;
    void            SwapHands() override;
    zCVob*          GetRightHand() override;
    zCVob*          GetLeftHand() override;
    zCVob*          GetCarryVob() override;
    void            SetCarryVob(zCVob* vob) override;
    oCItem*         GetWeapon() override;
    void            PutInSlot(int slot, zCVob* vob, int inInventory) override;
    zCVob*          RemoveFromSlot(int slot, int drop) override;
    zCVob*          DropFromSlot(int slot) override;
    zCVob*          GetSlotVob(int slot) override;
    oCItem*         RemoveFromInventoryByInstance(int instance, int amount) override;
    oCItem*         RemoveFromInventory(oCItem* item, int amount) override;
    int             IsInInventory(zCVob* vob) override;
    zCVob*          FindHeldVobByID(int id) override;
    oCItem*         CreateItem(int instance, int amount) override;
    oCItem*         CreateItemByName(const zTEXT& instanceName) override;
    void            InsertItemInWorld(oCItem* item) override;
    void            DestroyItem(oCItem* item) override;
    void            UseItem(oCItem* item) override;
    void            SetTorchAni(int on) override;
    bool            IsDead() override;
    zTEXT           GetNpcName() override;
    oCMobInter*     FindFreeSeat() override;
    oCMobInter*     FindFreeBed() override;
    void            SetInteractMob(oCMobInter* mob) override;
    oCMobInter*     GetInteractMob() override;
    zCVob*          GetEnemyVob() override;
    zCVob*          FindVobAtNode(const zTEXT& nodeName) override;
    int             GetModelFlag() override { return modelFlag; }
    void            SetModelFlag(int flag) override { modelFlag = flag; }
    void            ResetAniCtrlState() override;
    void            LandWith(const zTEXT& aniName) override;
    void            StartThrowAI(zCVob* vob, const zVEC3& position, float speed, float angle,
                                 const zVEC3* velocity) override;
    void            StartGobboFliesAI(zCVob* vob, zCVob* grabber, zCVob* enemy) override;
    void            ClearVobAI(zCVob* vob) override;
    void            SetStandAnisForFist() override;
    // How near the node a character must be to be grabbed there.
    static constexpr float kGrabReach = 100.0f;

    // A new manager drives this character; the NPC layer tells the managers
    // who the player is.
    void            BindManager(oCAI_NpcManager& manager);
    // The state machine's cutscene step: an ended cutscene is let go and the
    // queue returns to mode 2; a running one plays its frame.
    void            UpdateCutscene();
    // The state machine's queue step: the manager rebound to this character's
    // model and human AI when they came later, then its commands' frame.
    void            ProcessQueue();
    // A character that goes while its cutscene runs lets go of it; the other
    // actors play on without its vob and queue.
    void            LeaveCutscene();

    zCCSPlayerContext* cutscene = nullptr;                      // held
    int             inCutscene = 0;
    int             stateChangeAllowed = 1;
    int             modelFlag = 0;                              // 1 while it holds a grabbed creature

private:
    oCNpc&          npc;
    oCAI_NpcManager* boundManager = nullptr;                    // compared only: it may be gone
};
