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

#include "oAIHuman.h"
#include "oNpcInterface.h"
#include "oVob.h"

class zCView;
class zCWorld;

// ----------------------------------------------------------------------------
//  A focus mode: what the player can focus, per kind. Five records, bound to
//  the script instances "Focus_Normal" ... "Focus_Throw_Mob" when the first
//  character becomes the player; the scripts fill the first 19 fields.
// ----------------------------------------------------------------------------
struct oCFocusMode {
    static constexpr int kScriptSize = 19 * 4;                  // what the script's class may fill

    void            BindByName(const zTEXT& name);             // a missing instance or class of another size: zeroed
    void            BindByIndex(int symbolIndex);

    float           npcFarRange = 0.0f, npcMinRange = 0.0f, npcMaxRange = 0.0f;
    float           npcAzimuth = 0.0f, npcElevationMin = 0.0f, npcElevationMax = 0.0f;
    int32_t         npcPriority = 0;
    float           itemMinRange = 0.0f, itemMaxRange = 0.0f;  // squared
    float           itemAzimuth = 0.0f, itemElevationMin = 0.0f, itemElevationMax = 0.0f;
    int32_t         itemPriority = 0;
    float           mobMinRange = 0.0f, mobMaxRange = 0.0f;
    float           mobAzimuth = 0.0f, mobElevationMin = 0.0f, mobElevationMax = 0.0f;
    int32_t         mobPriority = 0;
    float           maxRange = 0.0f;
};

void                InitFocusModes();                           // every record bound anew, then mode 0
void                ResetFocusModes();                          // tests: zeroed records, none current
void                SetFocusMode(int index);                    // 0..4; others change nothing
oCFocusMode*        GetFocusMode();                             // the current record, or null
zTEXT               GetFocusModeName();                         // "no focus" when none is current

// The fight values the combat console edits.
extern int          oFightAutoAimUp, oFightAutoAimSide, oFightMeleeHeading;
extern int          oFightStep, oFightStepBack, oFightHitStep, oFightParade, oFightStumble, oFightFallen;

class oCNpc : public oCNpcInterface {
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
    int             GetMoveLock() override { return moveLock; }
    virtual oCAIHuman* GetHumanAI() { return humanAI; }
    virtual void    UpdateStatusScreen() {}
    virtual void    CollectFocus() {}
    virtual void    UpdateFocusWindow() {}
    static void     CreateFocusWindow() {}
    static void     OpenStatusScreen() {}

    // What the console asks of a character (least forms: nothing happens,
    // the focus vob is set by the focus collection or by tests).
    virtual void    RefillAttributes() {}
    virtual void    ReceiveDamage(int amount, int kind, int mode, int flags) { (void)amount; (void)kind; (void)mode; (void)flags; }
    virtual void    CheckWitnesses(oCNpc* victim, int deed) { (void)victim; (void)deed; }
    virtual void    PerceiveSurroundings() {}
    virtual void    CheckWounded() {}
    virtual void    QueueGoRoute(const zTEXT& waypoint) { (void)waypoint; }   // on its AI manager
    // Nothing of the level or of other vobs on 0.95 of the way from this
    // NPC to the point (the ignored vob and this NPC do not count).
    bool            FreeLineOfSightToPos(const zVEC3& position, zCVob* ignored);
    bool            FreeLineOfSight(zCVob* vob);
    // The focus lets go of a vob that is destroyed or no longer in this
    // character's world.
    zCVob*          GetFocusVob() override;
    void            SetFocusVob(zCVob* vob);
    static int      godMode;
    // What the session keys ask of a character (least forms: levels,
    // talents, focus and flags are kept; the commands, the inventory, hits
    // and AI states arrive with the movement and fight layers).
    virtual void    OpenInventory() {}
    virtual void    ResetPos(const zVEC3& position) { SetWorldPosition(position); }
    virtual void    SetFightTalentLevel(int level) { fightTalentLevel = level; }
    virtual void    ReceiveHit(int damage, float angle, const zVEC3& from, oCNpc* attacker)
                    { (void)damage; (void)angle; (void)from; (void)attacker; }
    void            StartAIState(int state) override { programState = state; }
    virtual void    StartCutsceneState() {}
    virtual void    QueueRobustTrace(const zVEC3& target) { (void)target; }
    virtual void    QueueLie(const zVEC3& position, const zVEC3& facing) { (void)position; (void)facing; }
    virtual void    QueueSitChair() {}
    virtual void    StopCommands() { commandMode = 0; commandsStopped = 1; }   // execution mode 0, stop flag
    int             HasTalent(int bit) const { return (talents >> bit) & 1; }
    void            SetTalent(int bit) { talents |= 1u << (bit & 31); }
    void            ClearTalent(int bit) { talents &= ~(1u << (bit & 31)); }
    oCNpc*          GetFocusNpc();
    void            SetFocusNpc(oCNpc* npc);

    // What the animation controller asks (the character layer's interface):
    // guild, fight mode and fight talents from the script block.
    int             GetGuild() override { return block[kGuildOffset / 4]; }
    int             GetTrueGuild() override { return trueGuild; }
    int             GetFightMode() override { return block[kFightModeOffset / 4]; }
    zCModel*        GetModel() override;
    void            SetFightMode(int mode) override { block[kFightModeOffset / 4] = mode; }
    // Least forms until the inventory and the spell books arrive: fists only.
    int             GetNextFightMode(int, int) override { return 1; }
    void            OpenSpellBook(int) override {}
    void            CloseSpellBook(int, int) override {}
    bool            HasFightTalent(int mask) override { return (block[kFightTalentsOffset / 4] & mask) != 0; }
    void            SetFightRanges(int step, int far, int third) override;
    void            SetFightRangeBase(int base) override { fightRangeBase = base; }
    bool            IsPlayer() override { return player == this; }
    bool            HasAnyTalent(int mask) override { return (talents & uint32_t(mask)) != 0; }
    // Least forms until the AI command queue arrives: the commands are counted.
    bool            IsInState(int state) override { return programState == state; }
    void            GetAngles(zCVob* target, float& azimuth, float& elevation) override;
    // Least forms: the attributes arrive with the fight layer.
    int             GetAttribute(int) override { return 1; }
    void            ChangeAttribute(int, int) override {}
    bool            IsDead() override { return false; }
    void            Die() override { deathCount++; }
    void            DeleteAllCommands() override { commandsDeleted++; }
    void            QueueRemoveWeapon() override { queuedRemoveWeapon++; }
    void            QueueDropAll() override { queuedDropAll++; }
    // Least forms until the body slots and the attributes arrive: the calls are counted.
    void            SetTorchAni(int on) override { torchAni = on; }
    void            ApplyFallDamage(float distance) override
    {
        fallDamageCalls++;
        lastFallDistance = distance;
    }
    // melee: the enemy is kept, the ranges are measured to it; least forms
    // until the weapons and the human AI arrive (no weapon, no armour, no
    // controller, hits counted).
    oCNpcInterface* GetEnemy() override { return enemy; }
    oCAniCtrl_Human* GetAniCtrl() override { return humanAI; }
    int             GetFightRangeClass(float& distance) override;
    int             GetFightRangeBase() override { return fightRangeBase; }
    int             GetThirdFightRange() override { return fightRangeExtra; }
    int             GetWeaponDamage() override { return 0; }
    void            GetAttackKind(const zTEXT& name, int& attackerClass, int& material) override;
    void            GetArmorHitKind(int& targetClass, int& material, int) override { targetClass = material = 0; }
    void            ReceiveHitFromVob(zCVob*, oCNpcInterface*, const zVEC3*) override { hitsReceived++; }

    // The model's body and head (the built-in "Mdl_SetVisualBody"): the body
    // mesh library and its texture frame, the head's morph mesh, face ani and
    // texture frame. Without a model visual nothing is set and 0 is returned.
    void            SetVisualBody(const zTEXT& body, const zTEXT& head, const zTEXT& headAni, int headFrame,
                                  int arg5, int bodyFrame);
    void            ApplyBodyVisual();
    void            ApplyHeadVisual();
    virtual int     StartFaceAni(const zTEXT& name, float weight, float holdTime);   // 0: no morph-mesh head
    zTEXT           GetBodyMeshName() const;                    // upper-cased, ".ASC" cut out
    zTEXT           GetHeadMeshName() const;

    int&            PlayerIndex() { return block[0]; }
    int*            MissionSlots() { return &block[kMissionSlotsOffset / 4]; }

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 130, missions, the wake after loading
    static void     WakeAll();
    static oCNpc*   GetNpcList() { return npcList; }

    static constexpr int kScriptBlockSize = 664;
    static constexpr int kMissionSlotsOffset = 192;
    static constexpr int kNumMissionSlots = 15;
    static constexpr int kGuildOffset = 176;
    static constexpr int kFightTalentsOffset = 256;
    static constexpr int kFightModeOffset = 344;

    static oCNpc*   player;                                     // the controlled character, or null
    // Told at once when SetAsPlayer, a savegame's player or the player's
    // destruction changes the player global; null: nobody.
    static void     (*playerChangedHook)();

    // The data, in this order: the script's block first.
    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
    oCNpc*          nextNpc = nullptr;                          // the global NPC list
    oCAIHuman*      humanAI = nullptr;                          // owned; null until CreateHumanAI
    int             moveLock = 0;
    zCVob*          focusVob = nullptr;                         // through SetFocusVob
    int             perceptionTime = 0;
    int             fightRangeMelee = 0;                        // the combat console's NPC values
    int             fightStepRange = 0;
    int             run2WalkDistance = 0;
    int             fightTalentLevel = 0;                       // of the weapon in hand
    uint32_t        talents = 0;                                // bit n: talent n
    oCNpc*          focusNpc = nullptr;                         // not owned; through SetFocusNpc
    int             commandMode = 1;
    int             commandsStopped = 0;
    int             logActions = 0;                             // the action log
    int             trueGuild = 0;                              // the guild copied at binding
    int             fightRangeBase = 0;                         // the weapon's reach
    int             fightRangeStep = 0;
    int             fightRangeFar = 0;
    int             fightRangeExtra = 0;
    int             programState = 0;                           // of the state machine
    int             deathCount = 0;
    int             commandsDeleted = 0;
    int             queuedRemoveWeapon = 0;                     // commands queued so far
    int             queuedDropAll = 0;
    int             torchAni = 0;
    int             fallDamageCalls = 0;
    float           lastFallDistance = 0.0f;
    oCNpc*          enemy = nullptr;                            // not owned
    int             hitsReceived = 0;
    zTEXT           bodyVisualName;                             // as the script gave it
    zTEXT           headVisualName;                             // upper-cased
    zTEXT           headAniName;                                // upper-cased
    int             headTexFrame = 0;
    int             bodyVisualArg5 = 0;                         // only kept
    int             bodyTexFrame = 0;

private:
    void            EnterNpcList();
    static void     SetPlayer(oCNpc* npc);                      // the global, and the hook when it changes
    void            CountFocus(int delta);                      // before and after a focus changes
    static void     LetGoOfFocus(oCVob* vob);                   // a destroyed vob is nobody's focus
    static oCNpc*   npcList;
    static int      numFocusHolders;                            // NPCs with a focus vob or NPC
};
static_assert(sizeof(oCNpc::block) == oCNpc::kScriptBlockSize);
static_assert(oCNpc::kMissionSlotsOffset + oCNpc::kNumMissionSlots * 4 <= oCNpc::kScriptBlockSize);

// The NPC layer's part of the class registration order, after the items'.
std::span<const zTClassEntry> zGetNpcClassList();
