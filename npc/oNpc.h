// ============================================================================
//  oNpc.h - oCNpc, a character (its least form for now)
//
//  Every NPC is in the global NPC list from construction to destruction; the
//  player is one of them. Its script block starts with the player index that
//  missions read and holds the 15 mission slots. An NPC is archived with its
//  script instance's name, and in a savegame with whether it is the player,
//  so that reading the player's NPC makes it the player again.
// ============================================================================
#pragma once

#include <cstdint>

#include "oVob.h"

class oCAIHuman;
class zCView;
class zCWorld;

// ----------------------------------------------------------------------------
//  oCAIHuman - the human AI of a character (its least form: no enemies, so
//  no threat; the movement and animation layer replaces it)
// ----------------------------------------------------------------------------
class oCAIHuman {
public:
    virtual         ~oCAIHuman() = default;
    virtual int     GetThreatLevel() { return 0; }              // 0 calm, 1 outnumbered, 2 attacked
    // The head's look-at and the on-screen AI read-out (least forms: kept).
    virtual void    TurnHeadTowards(zCVob* vob) { headTarget = vob; }
    virtual void    SetDebugDisplay(int on) { debugDisplay = on; }
    int             GetDebugDisplay() const { return debugDisplay; }

    zCVob*          headTarget = nullptr;
    int             debugDisplay = 0;
};

class oCNpc : public oCVob {
    zCLASS_DECLARATION(oCNpc)
public:
                    oCNpc();
    explicit        oCNpc(int instanceIndex);
                    ~oCNpc() override;                          // out of the NPC list and every game vob list

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    void            Init() override;
    int             GetInstance() override { return instance; }
    zTEXT           GetInstanceName() override;
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);

    // The controlled character and its HUD (least forms: the player global
    // and the move lock are kept, the HUD draws nothing yet).
    virtual void    SetAsPlayer();                              // player := this
    virtual void    SetMoveLock(int on) { moveLock = on; }
    virtual oCAIHuman* GetHumanAI() { return humanAI; }
    virtual void    UpdateStatusScreen() {}
    virtual void    CollectFocus() {}
    virtual void    UpdateFocusWindow() {}
    static void     CreateFocusWindow() {}
    static void     OpenStatusScreen() {}

    // What the session keys ask of a character (least forms: levels,
    // talents, focus and flags are kept; the commands, the inventory, hits
    // and AI states arrive with the movement and fight layers).
    virtual void    OpenInventory() {}
    virtual void    ResetPos(const zVEC3& position) { SetWorldPosition(position); }
    virtual void    SetFightTalentLevel(int level) { fightTalentLevel = level; }
    virtual void    ReceiveHit(int damage, float angle, const zVEC3& from, oCNpc* attacker)
                    { (void)damage; (void)angle; (void)from; (void)attacker; }
    virtual void    StartAIState(int state) { (void)state; }
    virtual void    StartCutsceneState() {}
    virtual void    QueueRobustTrace(const zVEC3& target) { (void)target; }
    virtual void    QueueLie(const zVEC3& position, const zVEC3& facing) { (void)position; (void)facing; }
    virtual void    QueueSitChair() {}
    virtual void    StopCommands() { commandMode = 0; commandsStopped = 1; }   // execution mode 0, stop flag
    int             HasTalent(int bit) const { return (talents >> bit) & 1; }
    void            SetTalent(int bit) { talents |= 1u << (bit & 31); }
    void            ClearTalent(int bit) { talents &= ~(1u << (bit & 31)); }
    oCNpc*          GetFocusNpc() const { return focusNpc; }
    zCVob*          GetFocusVob() const { return focusVob; }

    int&            PlayerIndex() { return block[0]; }
    int*            MissionSlots() { return &block[kMissionSlotsOffset / 4]; }

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 130, missions, the wake after loading
    static void     WakeAll();
    static oCNpc*   GetNpcList() { return npcList; }

    static constexpr int kScriptBlockSize = 664;
    static constexpr int kMissionSlotsOffset = 192;
    static constexpr int kNumMissionSlots = 15;

    static oCNpc*   player;                                     // the controlled character, or null

    // The data, in this order: the script's block first.
    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
    oCNpc*          nextNpc = nullptr;                          // the global NPC list
    oCAIHuman*      humanAI = nullptr;                          // owned; null until the movement layer makes one
    int             moveLock = 0;
    int             fightTalentLevel = 0;                       // of the weapon in hand
    uint32_t        talents = 0;                                // bit n: talent n
    oCNpc*          focusNpc = nullptr;                         // not owned
    zCVob*          focusVob = nullptr;                         // not owned
    int             commandMode = 1;
    int             commandsStopped = 0;
    int             logActions = 0;                             // the action log

private:
    void            EnterNpcList();
    static oCNpc*   npcList;
};
static_assert(sizeof(oCNpc::block) == oCNpc::kScriptBlockSize);
static_assert(oCNpc::kMissionSlotsOffset + oCNpc::kNumMissionSlots * 4 <= oCNpc::kScriptBlockSize);

// The NPC layer's part of the class registration order, after the items'.
std::span<const zTClassEntry> zGetNpcClassList();
