// ============================================================================
//  oCSAI.h - the game's cutscene commands
//
//  Started on an actor, a command queues one NPC command on the actor's
//  command manager and keeps its id as the block's message id. The base rule:
//  the block is finished once that command has run and left the queue. The
//  "finished once queued" commands (looking, pointing, turning, weapons, mobs)
//  only hand the NPC its order and let the cutscene go on.
//
//  A starter that refuses (-1), a manager that is not an NPC's, and a command
//  without the parameter it needs queue nothing; such a block counts as
//  finished, so a cutscene never waits for an order that was never given.
//
//      class            queues                    lasts        finished
//      PointAt          QueuePointAtVob (p0 vob)  0            once queued
//      Output           QueuePlaySound ("", p0)   0            base rule (subtitle only)
//      PlaySnd          QueuePlaySound (p1, p0)   0.1 s/char   base rule
//      PlayAni          QueuePlayAni (p0)         3            base rule
//      Goto             QueueGoRoute (p0)         1            base rule
//      LookAt           QueueLookAt (p0 vob)      0            once queued
//      Wait             QueueWait (p0 int)        p0 int s     base rule
//      Turn             QueueTurnToVob (p0 vob)   0            once queued
//      DrawWeapon       QueueDrawWeapon1 (-1)     0            once queued
//      RemoveWeapon     QueueRemoveWeapon1        0            once queued
//      Sit, Lie         QueueSitChair, QueueLieBed 0           once queued
//      StandUp          QueueStandUp              0            once queued
// ============================================================================
#pragma once

#include "zCSBlock.h"

class oCAI_NpcManager;
class zCVob;

// ----------------------------------------------------------------------------
//  CCSAtomicBlock - the base of the game's commands
//
//  The traits a command class gives its base: finished once its command is
//  queued (else the base rule), p0's text as its command text (replaced by
//  SetCommandText), p0 bound to the actor of its name when roles are bound.
//  Without traits it is the engine's block, but for Start and IsFinished.
// ----------------------------------------------------------------------------
class CCSAtomicBlock : public zCCSAtomicBlock {
public:
    enum { zCS_ONCE_QUEUED = 1, zCS_TEXT_OF_P0 = 2, zCS_BINDS_P0 = 4 };

    explicit        CCSAtomicBlock(int id, int traits = 0) : zCCSAtomicBlock(id), traits(traits) {}
                    ~CCSAtomicBlock() override = default;

    using zCCSAtomicBlock::Start;
    using zCCSAtomicBlock::IsFinished;
    void            Start(zCAIManager* /*manager*/) override {}
    int             IsFinished(zCAIManager* manager) override;          // queued, run and gone (or refused)
    void            BindRoles(zCCSManagers& managers, zCCSVobs& vobs) override;   // message id := -1
    int             GetCommandID() override;                            // also forgets the last run
    zTEXT           GetCommandText() override;                          // p0's text with the trait
    void            SetCommandText(const zTEXT& text) override;         // p0 replaced with the trait

protected:
    // Keeps the queued id; a refusal (negative) ends the block.
    void            Queued(int id);
    void            Refused() { messageId = -1; refused = 1; }
    // queue (the actor's NPC manager) -> id; without an NPC manager: refused.
    template <class F>
    void            QueueOn(zCAIManager* manager, F queue);
    zCVob*          BoundVob();                                         // p0's bound vob, or null

    int             traits;
    int             refused = 0;                                        // started, nothing queued
};

// The NPC command manager behind an actor's manager, or null.
oCAI_NpcManager*    oCSNpcManager(zCAIManager* manager);

// ----------------------------------------------------------------------------
//  The thirteen commands
// ----------------------------------------------------------------------------
// The traits of the looking and pointing commands, and of taking a mob.
constexpr int zCS_LOOK_TRAITS =
    CCSAtomicBlock::zCS_ONCE_QUEUED | CCSAtomicBlock::zCS_TEXT_OF_P0 | CCSAtomicBlock::zCS_BINDS_P0;
constexpr int zCS_MOB_TRAITS = CCSAtomicBlock::zCS_ONCE_QUEUED | CCSAtomicBlock::zCS_TEXT_OF_P0;

class CCSAI_PointAt : public CCSAtomicBlock {
public:
    explicit        CCSAI_PointAt(int id = 0) : CCSAtomicBlock(id, zCS_LOOK_TRAITS) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_Output : public CCSAtomicBlock {
public:
    explicit        CCSAI_Output(int id = 1) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_TEXT_OF_P0) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;               // the text as a subtitle, no sound
};

class CCSAI_PlaySnd : public CCSAtomicBlock {
public:
    explicit        CCSAI_PlaySnd(int id = 2) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_TEXT_OF_P0) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
    float           GetDuration() override;                             // 0.1 s a character of p0
    zTEXT           GetRoleName() const override;                       // p1's text when there is one
    void            SetDefaultParameters() override;                    // "default", "default"
};

class CCSAI_PlayAni : public CCSAtomicBlock {
public:
    explicit        CCSAI_PlayAni(int id = 3) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_TEXT_OF_P0) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
    float           GetDuration() override { return 3.0f; }
    zTEXT           GetCommandText() override;                          // p0's text, or "De3faultAni"
};

class CCSAI_Goto : public CCSAtomicBlock {
public:
    explicit        CCSAI_Goto(int id = 4) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_TEXT_OF_P0) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;               // no waypoint: warned, finished
    float           GetDuration() override { return 1.0f; }
};

class CCSAI_LookAt : public CCSAtomicBlock {
public:
    explicit        CCSAI_LookAt(int id = 5) : CCSAtomicBlock(id, zCS_LOOK_TRAITS) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_Wait : public CCSAtomicBlock {
public:
    explicit        CCSAI_Wait(int id = 6) : CCSAtomicBlock(id, 0) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;               // waits its duration
    float           GetDuration() override;                             // p0's whole seconds
    zTEXT           GetCommandText() override { return "AI_WAIT"; }
};

class CCSAI_Turn : public CCSAtomicBlock {
public:
    explicit        CCSAI_Turn(int id = 7) : CCSAtomicBlock(id, zCS_LOOK_TRAITS) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_DrawWeapon : public CCSAtomicBlock {
public:
    explicit        CCSAI_DrawWeapon(int id = 8) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_ONCE_QUEUED) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_RemoveWeapon : public CCSAtomicBlock {
public:
    explicit        CCSAI_RemoveWeapon(int id = 9) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_ONCE_QUEUED) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_Sit : public CCSAtomicBlock {
public:
    explicit        CCSAI_Sit(int id = 10) : CCSAtomicBlock(id, zCS_MOB_TRAITS) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_Lie : public CCSAtomicBlock {
public:
    explicit        CCSAI_Lie(int id = 11) : CCSAtomicBlock(id, zCS_MOB_TRAITS) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};

class CCSAI_StandUp : public CCSAtomicBlock {
public:
    explicit        CCSAI_StandUp(int id = 12) : CCSAtomicBlock(id, CCSAtomicBlock::zCS_ONCE_QUEUED) {}
    using CCSAtomicBlock::Start;
    void            Start(zCAIManager* manager) override;
};
