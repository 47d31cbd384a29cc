// ============================================================================
//  oNpc.h - oCNpc, every character of the game world, the hero included
//
//  A game vob of kind 130 whose game data is a block of 664 bytes bound to
//  an instance of the script class C_NPC: the initialiser fills it (names,
//  attributes, guild, talents, reaction functions, daily routine) and the
//  engine reads and writes the same fields. Around the block the character
//  holds its engine state: body and head visuals, nine body slots, the
//  attitudes and status timers, the human AI that moves and animates it and
//  its command manager.
//
//  NPCs in the world are in the global NPC list (newest first); the player
//  is one of them. A character is archived with its script instance's name,
//  and in a savegame with whether it is the player.
//
//  oNpc.cpp        the block, construction, binding, attributes, attitudes
//  oNpc_World.cpp  the NPC list, world entry and exit, the text form, the player
//  oNpc_Body.cpp   body, head, overlays and body slots
//  oNpc_Focus.cpp  the focus modes
//  oNpc_AIHost.cpp its answers to the command manager, the queue's frame
//  oNpc_Equip.cpp  weapons on the body and in the hand, the weapon modes
//  oNpc_Actor.cpp  its answers to the commands that carry, drop and throw
// ============================================================================
#pragma once

#include <cstdint>
#include <forward_list>
#include <unordered_map>
#include <vector>

#include "oAIHuman.h"
#include "oAI_NpcManager.h"
#include "oItem.h"
#include "oNews.h"
#include "oItemContainer.h"
#include "oNpcInterface.h"
#include "oNpcVobList.h"
#include "oNpc_States.h"
#include "oNpc_AIHost.h"
#include "oVob.h"
#include "zAIManager.h"
#include "zScriptBlock.h"

class oCAI_AskBox;
class oCDialogInfo;
class oCSpellBook;
class oCNpc;
class oCNpcLiveTable;
class zCView;
class zCWorld;
class zFILE;
class zCWayRoute;

// ----------------------------------------------------------------------------
//  The script class C_NPC, byte for byte
// ----------------------------------------------------------------------------
struct oSNpcBlock {
    int32_t         id;                     //   0 character number; missions' player index
    zSTRINGSLOT     name[5];                //   4 name[0] is shown
    zSTRINGSLOT     slot;                   //  84 script use
    int32_t         memoryFlag;             // 100 mood bits (SetMemoryFlag)
    int32_t         attribute[18];          // 104 see oTNpcAttribute
    int32_t         guild;                  // 176
    int32_t         level;                  // 180
    int32_t         exp;                    // 184
    int32_t         npcType;                // 188 script use
    int32_t         mission[15];            // 192 missions the character is on
    int32_t         talents;                // 252 talent bits
    int32_t         fightTalents;           // 256
    int32_t         fightTactic;            // 260 the fight-AI table
    int32_t         aivar[20];              // 264 script use
    int32_t         fightMode;              // 344 0 none, 1 fist, 2..5 melee, 6 bow, 7 crossbow, 8 magic, 9 psi
    int32_t         voice;                  // 348
    int32_t         voicePitch;             // 352 script use; binding makes 0 into 10
    int32_t         dailyRoutine;           // 356 func, run at binding
    int32_t         percReactToDamage;      // 360 func: the reactions
    int32_t         percAssessEnemy;        // 364
    int32_t         percWitnessMurder;      // 368
    int32_t         percAssessThreat;       // 372
    int32_t         percRemoveWeapon;       // 376
    int32_t         percWitnessAttack;      // 380
    int32_t         percCatchThief;         // 384
    int32_t         percWitnessTheft;       // 388
    int32_t         percObserveIntruder;    // 392
    int32_t         percTalk;               // 396
    int32_t         talkFirst;              // 400
    int32_t         talkRepeat;             // 404
    int32_t         percAssessItem;         // 408
    int32_t         percAssessMob;          // 412
    int32_t         spare0[2];              // 416 script use
    int32_t         tellNews;               // 424 func
    int32_t         spare1[3];              // 428 script use
    int32_t         senses;                 // 440 sense bits
    int32_t         sensesRange;            // 444
    int32_t         scriptVars[50];         // 448 script use
    zSTRINGSLOT     scriptWp;               // 648 waypoint of the routine entry

    // Every number 0 and every slot's string freed: what assigning a new
    // block does, without making one.
    void            Blank();
};
static_assert(sizeof(oSNpcBlock) == 664);
static_assert(offsetof(oSNpcBlock, memoryFlag) == 100);
static_assert(offsetof(oSNpcBlock, attribute) == 104);
static_assert(offsetof(oSNpcBlock, guild) == 176);
static_assert(offsetof(oSNpcBlock, mission) == 192);
static_assert(offsetof(oSNpcBlock, fightMode) == 344);
static_assert(offsetof(oSNpcBlock, voicePitch) == 352);
static_assert(offsetof(oSNpcBlock, dailyRoutine) == 356);
static_assert(offsetof(oSNpcBlock, tellNews) == 424);
static_assert(offsetof(oSNpcBlock, senses) == 440);
static_assert(offsetof(oSNpcBlock, scriptVars) == 448);
static_assert(offsetof(oSNpcBlock, scriptWp) == 648);

enum oTNpcAttribute {
    NPC_ATR_HITPOINTS = 0, NPC_ATR_HITPOINTS_MAX = 1, NPC_ATR_MANA = 2, NPC_ATR_MANA_MAX = 3,
    NPC_ATR_WILL = 4, NPC_ATR_WILL_MAX = 5, NPC_ATR_STRENGTH = 6, NPC_ATR_DEXTERITY = 7,
    NPC_ATR_MANA_DEFAULT = 10, NPC_ATR_PROTECTION = 12, NPC_ATR_PROTECTION2 = 13,
    NPC_ATR_COUNT = 18,
};

enum oTNpcAttitude { NPC_ATT_HOSTILE = 0, NPC_ATT_ANGRY = 1, NPC_ATT_NEUTRAL = 2, NPC_ATT_FRIENDLY = 3, NPC_ATT_MAX = 4 };

// The nine body slots and their model nodes ("ZS_RIGHTHAND" ... "ZS_JAWS").
enum oTNpcSlot {
    NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND, NPC_SLOT_SWORD, NPC_SLOT_LONGSWORD, NPC_SLOT_BOW,
    NPC_SLOT_CROSSBOW, NPC_SLOT_SHIELD, NPC_SLOT_HELMET, NPC_SLOT_JAWS, NPC_SLOT_COUNT,
};
extern const char* const oNpcSlotNodeNames[NPC_SLOT_COUNT];

struct oSNpcSlot {
    int             linkedSlot = -1;        // a second slot whose node holds the vob too; -1 none
    zCVob*          vob = nullptr;          // not owned
    int             inInventory = 0;        // 1: only the item's visual hangs on the node
    float           rotX = 0.0f, rotY = 0.0f, rotZ = 0.0f;     // degrees about the node's axes
    int             used = 0;
};

// ----------------------------------------------------------------------------
//  oCFocusMode - what the player can focus, per kind (NPCs 130, items 129,
//  mobs 128). Five records, bound to the script instances "Focus_Normal" ...
//  "Focus_Throw_Mob" on the first SetAsPlayer; the scripts fill the first 19
//  fields, the ranges are squared after binding.
// ----------------------------------------------------------------------------
struct oCFocusMode {
    static constexpr int kScriptSize = 19 * 4;                  // what the script's class fills

    void            BindByName(const zTEXT& name);             // upper-cased, then by index
    void            BindByIndex(int symbolIndex);              // a class of another size: reported, zeroed
    bool            IsEnabled(int kind) const;                 // the kind's priority >= 0
    int             GetPriority(int kind) const;               // -1 for other kinds
    bool            HasLowerPriority(int kindA, int kindB) const;
    bool            IsInRange(int kind, float squaredDistance) const;   // NPCs up to the larger of max and far
    bool            IsInAngles(int kind, float azimuth, float elevation) const;    // |azimuth| truncated
    float           GetMaxRange() const { return maxRange; }   // before squaring
    float           GetNpcMaxRange() const { return npcMaxRange; }     // squared
    float           GetItemMaxRange() const { return itemMaxRange; }
    float           GetMobMaxRange() const { return mobMaxRange; }

    float           npcFarRange = 0.0f, npcMinRange = 0.0f, npcMaxRange = 0.0f;
    float           npcAzimuth = 0.0f, npcElevationMin = 0.0f, npcElevationMax = 0.0f;
    int32_t         npcPriority = 0;
    float           itemMinRange = 0.0f, itemMaxRange = 0.0f;
    float           itemAzimuth = 0.0f, itemElevationMin = 0.0f, itemElevationMax = 0.0f;
    int32_t         itemPriority = 0;
    float           mobMinRange = 0.0f, mobMaxRange = 0.0f;
    float           mobAzimuth = 0.0f, mobElevationMin = 0.0f, mobElevationMax = 0.0f;
    int32_t         mobPriority = 0;
    float           maxRange = 0.0f;                            // the engine's: the largest range, not squared
};
static_assert(sizeof(oCFocusMode) == 80 && offsetof(oCFocusMode, maxRange) == oCFocusMode::kScriptSize);

void                InitFocusModes();                           // every record bound anew, then mode 0
void                ResetFocusModes();                          // tests: zeroed records, none current
void                SetFocusMode(int index);                    // 0..4; others change nothing, silently
oCFocusMode*        GetFocusMode();                             // the current record, or null
zTEXT               GetFocusModeName();                         // "no focus" when none is current

// The fight values the combat console edits.
extern int          oFightAutoAimUp, oFightAutoAimSide, oFightMeleeHeading;
extern int          oFightStep, oFightStepBack, oFightHitStep, oFightParade, oFightStumble, oFightFallen;

// A character's hold on another (its enemy, the holder of its attack place,
// its leader): reads as the pointer, and counts on the character it names
// how many such holds there are, so that a character nobody holds goes
// without visiting every other one.
class oCNpcLink {
public:
                    oCNpcLink() = default;
                    oCNpcLink(std::nullptr_t) {}
                    oCNpcLink(const oCNpcLink& other) { Set(other.npc); }    // a copy holds too
                    ~oCNpcLink() { Set(nullptr); }
    oCNpcLink&      operator=(const oCNpcLink& other) { Set(other.npc); return *this; }
    oCNpcLink&      operator=(oCNpc* target) { Set(target); return *this; }
                    operator oCNpc*() const { return npc; }
    oCNpc*          operator->() const { return npc; }

private:
    inline void     Set(oCNpc* target);
    oCNpc*          npc = nullptr;
};

class oCNpc : public oCNpcInterface {
    zCLASS_DECLARATION(oCNpc)
public:
                    oCNpc();                                    // unbound: the block zero
    explicit        oCNpc(int instanceIndex);                   // bound, without the savegame flag
                    ~oCNpc() override;                          // out of the NPC list and every game vob list

    // ---- construction and binding (oNpc.cpp) ----
    void            Init() override { InitValues(); }
    virtual void    InitValues();                               // every game field reset; into the game vob list
    // Binds the block to a C_NPC instance and runs it. From a savegame the
    // archive brings the human AI, the command manager and the equipment.
    void            BindScriptInstance(int instanceIndex, int fromSaveGame);
    static bool     IsNpcInstance(int instanceIndex);           // an instance of C_NPC in the game scripts
    oCAI_NpcManager* CreateNpcManager();                        // made on first use, owned
    virtual void    CreateHumanAI();                            // the vob's AI, bound to this NPC
    int             GetInstance() override { return instance; }
    zTEXT           GetInstanceName() override;
    zTEXT           GetName() const { return block.name[0].Get(); }
    bool            IsOwnedByGuild(int) override { return false; }
    bool            IsOwnedByNpc(oCNpc*) override { return false; }
    zCAIManager*    GetAIManager() override { return npcManager; }

    // oNpc_Archive.cpp: the vob and "npcInstance"; a savegame adds the whole
    // state. A name the scripts lack leaves the character asleep, unlisted.
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    zTEXT           GetArchiveInstanceName() const;             // the name it was bound or read with

    // ---- attributes, talents, guilds (oNpc.cpp) ----
    // An index outside 0..17 names no attribute: 0, no change, a warning.
    int             GetAttribute(int index) override;
    void            ChangeAttribute(int index, int delta) override;   // floor 0; 0, 2, 4 by their maxima
    virtual void    RefillAttributes();
    bool            IsDead() override { return block.attribute[NPC_ATR_HITPOINTS] <= 0; }
    int             HasTalent(int mask) const { return (block.talents & mask) != 0 ? 1 : 0; }
    void            SetTalent(int mask) { block.talents |= mask; }
    void            ClearTalent(int mask) { block.talents &= ~mask; }
    bool            HasAnyTalent(int mask) override { return HasTalent(mask) != 0; }
    bool            HasFightTalent(int mask) override { return (block.fightTalents & mask) != 0; }
    int             GetGuild() override { return block.guild; }
    int             GetTrueGuild() override { return trueGuild; }
    int             GetGuildClass() const;                      // 1..5 1, 6..9 2, 10 4, 11..13 5, 15 6, else 0
    int             GetGuildAttitude(int guild) const;          // the session's table for the true guild; neutral without
    bool            IsOnMission(int mission) const;

    // ---- attitudes and the memory flag (oNpc.cpp) ----
    int             GetAttitude(oCNpc* other);                  // the player: the temporary one
    bool            IsHostile(oCNpc* other) { return GetAttitude(other) == NPC_ATT_HOSTILE; }
    bool            IsFriendly(oCNpc* other) { return GetAttitude(other) == NPC_ATT_FRIENDLY; }
    void            SetAttitude(int value);                     // clamped 0..4, then the face of it
    void            SetTmpAttitude(int value);
    void            UpdateTempAttitude() override;              // per frame: back to the attitude after 30 s
    void            SetMemoryFlag(int bits);
    static constexpr float kTmpAttitudeTime = 30000.0f;

    // ---- position ----
    virtual void    ResetPos(const zVEC3& position);            // alive again at a place, full hit points

    // ---- the world and the player (oNpc_World.cpp) ----
    // Into the game world (or the given one) at a position, in the NPC list;
    // nothing when the NPC is in a world already. Non-zero.
    int             Enable(float x, float y, float z, zCVob* parent, zCWorld* world = nullptr);
    int             EnableAt(const zVEC3& position, zCVob* parent) { return Enable(position.x, position.y, position.z, parent); }
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr)
                    { Enable(position.x, position.y, position.z, parent, world); }
    int             Disable();                                  // out of the world and the list; 1
    void            WriteTextProps(zFILE& file, int pass) override;  // pass 1: "{", "INSTANCE (name)", "}"
    void            ReadTextProps(zFILE& file, int pass) override;
    bool            IsPlayer() override { return player == this; }
    // The player: focus mode by weapon, the camera's mode for it, the
    // camera AI's target; 0 when there is no camera AI.
    virtual int     SetAsPlayer();
    static int      GetPlayerClassIndex(const zTEXT& name);     // "PC_HERO" 1 ... "PC_PSIONIC" 5, else 0

    // ---- body, head and overlays (oNpc_Body.cpp) ----
    zCModel*        GetModel() override;
    void            SetVisualBody(const zTEXT& body, const zTEXT& head, const zTEXT& headAni, int headFrame,
                                  int arg5, int bodyFrame);
    void            ApplyBodyVisual();                          // nothing without a model
    void            ApplyHeadVisual();
    virtual int     StartFaceAni(const zTEXT& name, float weight, float holdTime);   // 0: no morph-mesh head
    int             StartFaceAniDefault(const zTEXT& name);
    int             HasHead();                                  // the head node with a visual
    zTEXT           GetBodyMeshName() const;                    // upper-cased, ".ASC" cut out
    zTEXT           GetHeadMeshName() const;
    // The overlay's file name into `suffix`: the model name's first word +
    // suffix + ".mds"; true when it is a file of the animations directory.
    bool            OverlayExists(zTEXT& suffix);
    virtual void    CheckWounded();                             // the player at 2 hit points limps
    void            StartMad(float timeMs);
    void            StopMad();
    void            StartDrunk(float timeMs);
    void            StopDrunk();

    // ---- body slots (oNpc_Body.cpp) ----
    bool            IsSlotFree(int slot) const;                 // also false while another slot links it
    void            PutInSlot(int slot, zCVob* vob, int inInventory);
    void            PutInTwoSlots(int slot, int second, zCVob* vob, int inInventory);
    zCVob*          RemoveFromSlot(int slot, int drop);
    zCVob*          DropFromSlot(int slot);
    static int      GetSlotIndexByName(const zTEXT& name);      // 0..8, -1
    zCVob*          GetSlotVob(int slot) const;
    oCItem*         GetSlotItem(int slot) const;                // kind 129
    oCNpc*          GetSlotNpc(int slot) const;                 // kind 130
    void            UpdateSlotVobs() override;                  // per frame: world vobs follow their nodes

    // ---- equipment (oNpc_Equip.cpp) ----
    static int      GetItemCategory(const oCItem& item);        // the inventory's category by main category
    bool            MeetsRequirements(const oCItem& item) const;
    void            ApplyItemEffects(oCItem* item);             // bonuses, protections, the slot; equipped
    void            RemoveItemEffects(oCItem* item);            // only an equipped item
    void            EquipItem(oCItem* item) override;           // by category; equipped ones come off
    void            EquipMeleeWeapon(oCItem* item) override;
    void            EquipRangedWeapon(oCItem* item) override;
    void            WearItem(oCItem* item) override;            // checked, never worn
    void            ReequipInventory();                         // binding: what the initialiser flagged equipped
    void            EquipAndDrawWeapon(oCItem* item, int startAni);
    void            SetupFistMode();
    oCItem*         GetWeapon() const;                          // the hand's item for the fight mode
    oCItem*         GetEquippedMeleeWeapon() const;
    oCItem*         GetEquippedRangedWeapon() const;
    // Armour: worn and taken off by WearItem, one piece per `wear` kind.
    oCItem*         GetEquippedArmor() const override;          // the first worn piece, or null
    int             EquipBestArmor();                           // 1 when a piece went on
    int             UnequipArmor();                             // 1 when a piece came off
    int             EquipFirstWeapon();                         // the first melee weapon; 1 when equipped
    int             UnequipMeleeWeapon();                       // 1 when one came off
    int             UnequipRangedWeapon();
    // Hands and the carried vob.
    zCVob*          GetRightHand() const { return GetSlotVob(NPC_SLOT_RIGHTHAND); }
    zCVob*          GetLeftHand() const { return GetSlotVob(NPC_SLOT_LEFTHAND); }
    zCVob*          GetItemInHand(int hand) override { return GetSlotVob(hand == 1 ? NPC_SLOT_LEFTHAND : NPC_SLOT_RIGHTHAND); }
    void            SetRightHand(zCVob* vob);
    void            SetLeftHand(zCVob* vob);
    void            SetCarryVob(zCVob* vob);                    // held in both hands; null lets go
    zCVob*          GetCarryVob() override { return carryVob; }
    bool            IsInHand(const zCVob* vob) const;
    bool            IsInHandByInstance(int instanceIndex) const;
    void            ClearHandsExceptWeapon();
    void            DropHandVobs();
    bool            HasTorchInLeftHand() const;
    // Fight talents: three bits per weapon kind, one per level.
    void            LearnFightTalent(int bits);
    void            ClearFightTalent(int bits);
    // Items of a script instance into the inventory: one stack, or n items.
    void            CreateInvItems(int instanceIndex, int amount);
    // The inventory by item, instance or instance name.
    oCItem*         IsInInventory(oCItem* item, int amount);
    oCItem*         FindInInventoryByInstance(int instanceIndex, int amount);
    oCItem*         FindInInventory(const zTEXT& instanceName, int amount) override;
    oCItem*         RemoveFromInventoryByInstance(int instanceIndex, int amount);
    oCItem*         RemoveFromInventoryByName(const zTEXT& instanceName, int amount);

    // ---- items in hand (oNpc_Hand.cpp) ----
    int             UseItem(oCItem* item);                      // eaten, kept, placed, lit or used up; 1
    bool            HasAmmunition() override;
    bool            IsArrowInHand() const;                      // "ARROW" in the right hand
    bool            IsBoltInHand() const;                       // "BOLT" in the left hand
    bool            HasArrowInInventory();
    bool            HasBoltInInventory();
    void            HandleAniEvent() override;                  // the "DEF_" tags of the pending events
    bool            SwapSlots(const zTEXT& slotA, const zTEXT& slotB);
    oCItem*         PlaceArrow();                               // null: one in hand already, or none left
    oCItem*         PlaceBolt();
    int             RemoveArrow();
    int             RemoveBolt();
    bool            RemoveVobFromWorld(zCVob* vob);
    bool            TakeVob(zCVob* vob);
    int             DropVob(zCVob* vob);
    bool            RemoveItem(oCItem* item);
    bool            InsertItem(oCItem* item);
    bool            PutWeaponInHand(oCItem* item);
    bool            ThrowVob(zCVob* vob, float speed);
    // A new AI for the vob; the one it had goes, unless it is a character's own.
    static void     GiveVobAI(zCVob& vob, zCAIBase* ai);
    int             SwapHands();
    // Shoots the arrow or bolt in hand; the result says whether one left.
    void            ShootMissile(int aimAtFocus) override { lastShotFired = Shoot(aimAtFocus); }
    bool            Shoot(int aimAtFocus);
    void            SetHumanAIActive() override;                // the human AI is the vob's AI again
    void            QueueSetToAttack(oCNpcInterface* target) override;
    void            LightTorch(oCItem* torch);                  // a lit torch in the left hand

    // ---- the list and the player global (oNpc_World.cpp) ----
    static oCNpc*   GetNpcList() { return npcListHead; }        // the newest first
    static oCNpc*   GetNpcListTail() { return npcListTail; }
    static int      GetNpcListCount() { return npcListCount; }
    bool            IsInNpcList() const;
    static oCNpc*   FindLive(const void* object);               // the live NPC at that address, listed or not
    static oCNpc*   FindByManager(const oCAI_NpcManager* manager);  // the live NPC owning it, or null
    // The manager owned from now on (null: none); the one before is deleted.
    void            SetOwnManager(oCAI_NpcManager* manager);
    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 130, missions, the wake after loading
    static void     WakeAll();
    static void     ResetStatics();                             // tests: empty list, no player, god mode off
    static void     ForgetClassChecks();                        // C_NPC's layout is checked again

    // ---- what the session asks (least forms until their layers arrive) ----
    virtual void    SetMoveLock(int on) { moveLock = on; }
    int             GetMoveLock() override { return moveLock; }
    virtual oCAIHuman* GetHumanAI() { return humanAI; }
    virtual void    UpdateStatusScreen() { DrawStatusScreen(); }   // each frame while the HUD is on
    // ---- the player's focus (oNpc_FocusCollect.cpp) ----
    // Every 500 ms of frame time (the rest kept): the vob the focus mode
    // ranks first, nearer the line of view on a tie, in sight; an NPC is also
    // the enemy, the dead rank as objects.
    virtual void    CollectFocus();
    void            CreateVobList(float range);                 // every vob in the cube of +- range
    virtual void    UpdateFocusWindow();                        // the name, and a living NPC's bar
    static void     CreateFocusWindow();                        // once, in the screen view
    static void     ReleaseFocusWindow();
    // The bar of hit points: hp x (3000 / max); -1 (no bar) for a maximum of 0 or less.
    static int      GetFocusBarLength(int hitPoints, int maxHitPoints);
    oCNpc*          FindNpcBeside(bool left);                   // the side attacks' targets, or null
    oCNpc*          FindNpcLeft() { return FindNpcBeside(true); }
    oCNpc*          FindNpcRight() { return FindNpcBeside(false); }
    static void     OpenStatusScreen() { InitStatusScreen(); }     // when the session builds its views
    virtual void    QueueGoRoute(const zTEXT& waypoint) { (void)waypoint; }   // on its AI manager
    virtual void    SetFightTalentLevel(int level);             // oNpc_Equip.cpp
    void            StartAIState(int state) override { stateMachine.ChangeProgramState(state); }
    virtual void    StartCutsceneState() {}
    virtual void    QueueRobustTrace(const zVEC3& target) { (void)target; }
    virtual void    QueueLie(const zVEC3& position, const zVEC3& facing) { (void)position; (void)facing; }
    virtual void    QueueSitChair() {}
    // Interactive objects within 1000 in line of sight that this NPC can use
    // now, the first in gathering order: one whose scheme holds the text
    // (case-sensitive), a bed, a seat (scheme with "CHAIR", "STOOL" or
    // "BENCH"). Null: none.
    virtual oCMobInter* FindMobInter(const zTEXT& scheme);
    oCMobInter*     FindFreeBed();
    oCMobInter*     FindFreeSeat();
    // Where the last noise was made.
    static inline zVEC3 lastNoisePos = zVEC3(0.0f, 0.0f, 0.0f);
    virtual void    StopCommands();                             // the manager: execution mode 0, stop flag
    // Nothing of the level or of other vobs on 0.95 of the way from this
    // NPC to the point (the ignored vob and this NPC do not count).
    bool            FreeLineOfSightToPos(const zVEC3& position, zCVob* ignored);
    bool            FreeLineOfSight(zCVob* vob);
    // What the last surroundings scan (for the player also the focus
    // collection) kept in `vobList`, walked from its first node.
    oCItem*         DetectItem(int flagMask) const;             // in no inventory, every bit of the mask set
    oCNpc*          DetectPlayer() const;
    int             CountComrades() const;                      // living others of its true guild
    int             CountNeighbours() const;                    // living others of its guild class
    // The focus lets go of a vob that is destroyed or no longer in this
    // character's world.
    zCVob*          GetFocusVob() override;
    void            SetFocusVob(zCVob* vob) override;
    oCNpc*          GetFocusNpc();
    void            SetFocusNpc(oCNpc* npc);

    // ---- the command queue's frame (oNpc_AIHost.cpp) ----
    int             IsAIQueueEmpty() override;
    zTEXT           GetAIDebugText() override;                  // the manager's first debug line
    // ---- talking (oNpc_Talk.cpp) ----
    bool            AssessTalk(oCNpc* other);                   // called from afar: percTalk as a script state
    bool            StartTalk(oCNpc* other);                    // addressed near: true when a step was made
    void            Talk(oCNpc* other);                         // one step: news, an info's half, or talk functions
    bool            TellNews(oCNews* news);                     // tellNews with its id; out of knownNews
    void            CheckTalkTimeout() override;                // per frame in the dialogue state
    // The yes/no prompt for the AIT_ASK command `command` of this NPC's
    // queue, shown between this NPC and the partner; replaces the last one.
    void            CreateAskBox(oCNpc* partner, oCAI_NpcCommand* command);
    void            ReleaseAskBox();                            // the prompt and its vob gone at once
    void            CallFromAfar(oCNpcInterface* other, const zTEXT& state) override;
    void            AddressForDialogue(oCNpcInterface* other) override;
    void            UpdateNews() override;                      // knownNews counts down through the session's service
    int             GetVoiceOutputUnit(const zTEXT& name);      // in its voice, by the session's modules; -1 none

    // The state machine's calls a talk step makes.
    static constexpr int kProgramDialog = oCNpcStateMachine::NPC_AISTATE_DIALOG;
    static constexpr int kPercAssessTalk = 15, kPercTalk = 16;
    int             GetPerceptionPriority(int perception) const { return stateMachine.GetPerceptionPriority(perception); }
    bool            CanInterrupt(int perception) const { return stateMachine.CanInterrupt(perception) != 0; }
    void            SetCurrentPerception(int perception) { stateMachine.SetCurrentPerception(perception); }
    void            ChangeProgramState(int state) { stateMachine.ChangeProgramState(state); }
    int             StartScriptState(int function, int perception, int once)
    {
        return stateMachine.StartScriptState(function, perception, once);
    }
    int             GetProgramState() const { return stateMachine.GetProgramState(); }
    // ---- the inventory, stealing and plundering (oNpc_Inventory.cpp) ----
    oCItem*         InsertIntoInventory(oCItem* item) override; // the object holding it afterwards
    oCItem*         RemoveFromInventory(oCItem* item, int amount);     // an equipped result taken off
    void            QueueDropItem(oCItem* item) override;       // on its AI manager
    void            QueueDrawWeapon(int mode) override;
    virtual void    OpenInventory();                            // at the right screen edge
    int             CloseInventory() override;                  // the camera's answer, 0 without camera AI
    void            StartStealing(oCNpcInterface* victim) override;    // the victim is the focus NPC
    void            UpdateStealing() override;
    void            StopStealing();
    void            StartPlundering(oCNpcInterface* victim) override;  // likewise
    void            StopPlundering();
    void            StopStealingAndPlundering() override;
    void            ForgetInStealing();                         // a character that goes ends what it is part of
    virtual bool    HasVobDetected(zCVob* vob);                 // in vobList

    // ---- perception (oNpc_Perception.cpp) ----
    // The perception numbers: the index of a priority in the state's set.
    enum oTPerception {
        NPC_PERC_REACTTODAMAGE = 0, NPC_PERC_ASSESSENEMY = 1, NPC_PERC_WITNESSMURDER = 2, NPC_PERC_ASSESSAIM = 3,
        NPC_PERC_WARNFRIENDS = 4, NPC_PERC_WITNESSATTACK = 5, NPC_PERC_ASSESSTHREAT = 6, NPC_PERC_REMOVEWEAPON = 7,
        NPC_PERC_NOISEFAR = 8, NPC_PERC_NOISENEAR = 9, NPC_PERC_CATCHTHIEF = 10, NPC_PERC_OWNEDTAKEN = 11,
        NPC_PERC_WITNESSTHEFT = 12, NPC_PERC_GUILDOWNEDTAKEN = 13, NPC_PERC_OBSERVEINTRUDER = 14,
        NPC_PERC_ASSESSITEM = 17, NPC_PERC_ASSESSMOB = 18,
    };
    // Every 3000 ms of frame time, with perception 1, 14, 17 or 18 on: the
    // vobs within sensesRange it senses into vobList, then at most one
    // assessment, the highest runnable perception first.
    void            PerceiveSurroundings() override;
    virtual void    RequestPerceptionScan();                    // the next frame scans
    // The assessments: logged, then the script's reaction when the NPC has
    // one and the perception's priority is above the running one; 1 fired.
    int             AssessEnemy(oCNpc* other);
    int             AssessThreat(oCNpc* other, int perception);
    int             ObserveIntruder(oCNpc* other, int perception);  // only when near, else silently 0
    int             AssessItem();
    int             AssessMob();
    virtual void    AssessRemoveWeapon(oCNpc* other);
    int             ReactToDamage(oCNpc* attacker);             // called, the running state kept
    virtual void    CatchThief(oCNpc* thief);                   // a function index of 0 still runs
    void            LogPerceptionCall(const zTEXT& label, int function, int perception);   // with debugAI
    void            NotifyNoise(int kind) override;             // ::NotifyNoise at this NPC
    // A deed of this NPC: 2 killed, 5 attacked, 12 stole; every witness within
    // 2000 that sees it reacts (an attack only for the victim's friends).
    virtual void    CheckWitnesses(oCNpc* victim, int deed);
    void            StartWitnessReaction(int function, oCNpc* doer, oCNpc* victim);
    int             CheckOwnedItemTaken(oCItem* item);          // the first owner within 1000 reacts
    int             AssessTheft(oCNpc* thief, zCVob* object, int perception);  // 0
    int             WarnFriends(oCNpc* enemyNpc);               // 1
    virtual void    NotifyDrawWeapon();                         // the focus NPC assesses a threat (6)
    void            NotifyAim();                                // ... an aim (3)
    bool            CanSense(zCVob* vob);                       // smelled in range, else seen
    bool            CanSee(zCVob* vob);                         // in range, no wall, within 160 degrees
    bool            IsNear(zCVob* vob) const;                   // nearer than 500
    bool            IsAimingAt(oCNpc* npc);
    bool            IsInFightModeCategory(int category);        // 0, 1, 2 melee, 6 ranged, 8 magic
    int             IsPlayerIfRequired(oCNpc* candidate);       // no candidate: 1, else this is the player
    bool            HasSenseSight() const { return (block.senses & 1) != 0; }
    bool            HasSenseHearing() const { return (block.senses & 2) != 0; }
    bool            HasSenseSmell() const { return (block.senses & 4) != 0; }
    void            SetSenses(int bits) { block.senses = bits; }

    // ---- the enemy, hits and death (oNpc_Damage.cpp) ----
    static constexpr int kNoAttackSlot = 1000;
    // A non-player attacker takes a place around the target first (none
    // free: no enemy); the place at the former target goes back.
    void            SetEnemy(oCNpc* npc);
    int             AllocAttackSlot();                          // the angle of the first free place, or 1000
    void            ReleaseAttackSlot(float angle);             // other angles free nothing
    void            ReleaseEnemySlot();                         // the place at enemySlotHolder back
    int             GetFightRangeClassTo(zCVob* vob, float& distance);
    bool            IsInVerticalReach(zCVob* vob);
    void            TurnToEnemy() override;                     // beyond 1 degree, up to the melee heading angle
    void            TurnToVob(zCVob* vob) override;
    // The damage of the hitter (weapon, strength, item, mob), then ReceiveDamage.
    void            ReceiveHitFromVob(zCVob* hitter, oCNpcInterface* attacker, const zVEC3* position) override;
    // No hitter: no reaction (azimuth 99999). An attacker reports its deed
    // (5 attack, 2 murder); a survivor reacts to the damage first.
    void            ReceiveDamage(int damage, zCVob* hitter, oCNpcInterface* attacker, const zVEC3* position) override;
    // Less the protection (12): blood, a stumble below 3 x strength, else a
    // fall; dead: T_DEAD (from behind) or T_DEADB, then Die.
    virtual void    ReceiveHit(int damage, float azimuth, const zVEC3& position, oCNpc* attacker);
    void            ApplyFallDamage(float height) override;     // talent 64 softens it
    void            Die() override;                             // the DEAD state; "CAMMODDEATH" for the player
    void            AlarmGuild(oCNpc* attacker);                // its guild within 1000 attacks
    void            AlarmReact(oCNpc* attacker);
    void            SetLeader(oCNpc* npc);                      // leaves the old leader's followers
    // Every follower: walk mode 0, a jump to `jumpPos`, a trace to
    // `traceTarget`, walk mode 1; the id of the last command queued (0: none).
    int             FollowersJump(const zVEC3& traceTarget, const zVEC3& jumpPos) override;
    // A caller (true guild 20) with nothing queued follows the first living
    // NPC of true guild 19 without a follower in its vob list: 1.
    int             CanCallFollower();
    // That leader, alive, leaves it for a place beside it; both go for the player.
    void            CallFollower();

    // ---- magic and status (oNpc_Magic.cpp) ----
    // Spell numbers outside 0..63 are refused with a warning.
    void            CreateSpell(int spell);                     // into the psi book above 11, else the magic book
    void            LearnSpell(int spell);
    bool            IsSpellKnown(int spell) const;
    void            SetSpellRunning(int spell) override;
    bool            IsSpellRunning(int spell) override;
    void            ClearSpellRunning(int spell) override;
    bool            KnowsMagic() const { return (spells & 0xB) != 0; }
    bool            KnowsPsi() const { return (spells & ~uint64_t(0xB)) != 0; }
    int             CountMagicSpells() const;                   // known among 0..11
    int             CountPsiSpells() const;                     // known among 12..19
    oCSpellBookInterface* GetSpellBook(int mode) override;
    oCSpellBook*    GetBook(int mode);                          // -1 the fight mode's; 8 magic, 9 psi, else null
    void            OpenSpellBook(int mode) override;
    void            CloseSpellBook(int mode, int keep) override;
    void            SetTempSpellBook(oCSpellBookInterface* book) override;
    void            UpdateSpellBooks() override;
    // The spell chosen on the wheel goes into the hand: its book selects it
    // and the weapon choice moves on to the book's fight mode. Unknown or
    // missing spells are warned and change nothing.
    void            TakeSpell(int spellId) override;
    int             GetActiveSpellID();                         // -1 outside fight modes 8 and 9
    int             GetActiveSpellCategory();
    void            UpdateStatusTimers() override;
    void            SetTeleportPos(const zVEC3& position);
    int             GetTeleportPos(zVEC3& position) override;
    static void     InitStatusScreen();                         // the pictures not loaded yet
    static void     FreeStatusScreen();                         // shut-down and tests
    void            DrawStatusScreen();
    void            QueueDoState(int stateFunc, int minutes, const zTEXT& waypoint) override;
    void            SetCamModeForWeapon(int fightMode) override;

    // ---- the character layer's interface ----
    int             GetFightMode() override { return block.fightMode; }
    void            SetFightMode(int mode) override { block.fightMode = mode; }
    // By the equipped weapons (magic and psi wait for the spell books).
    int             GetNextFightMode(int mode, int step) override;
    // The human AI's draw, put-away and choice of weapons, queued on the AI
    // manager (oNpc_Equip.cpp).
    void            QueueDrawWeapon1(int mode) override;
    void            QueueRemoveWeapon1() override;
    void            QueueDrawWeapon2() override;
    void            QueueRemoveWeapon2() override;
    void            QueueChooseNextWeapon(int step) override;
    void            SetFightRanges(int step, int far, int third) override;
    void            SetFightRangeBase(int base) override { fightRangeBase = base; }
    bool            IsInState(int state) override { return stateMachine.GetProgramState() == state; }
    void            StateMachineDoAI() override { stateMachine.DoAI(); }
    zTEXT           GetStateText() const { return stateMachine.GetStateText(); }
    void            GetAngles(zCVob* target, float& azimuth, float& elevation) override;
    void            DeleteAllCommands() override;
    void            QueueRemoveWeapon() override { queuedRemoveWeapon++; }
    void            QueueDropAll() override { queuedDropAll++; }
    void            QueuePlayAniEx(const zTEXT& aniName, int value) override;   // on its command manager
    void            SetTorchAni(int on) override;               // oNpc_Equip.cpp
    oCNpcInterface* GetEnemy() override { return enemy; }
    oCAniCtrl_Human* GetAniCtrl() override { return humanAI; }
    int             GetFightRangeClass(float& distance) override;
    int             GetFightRangeBase() override { return fightRangeBase; }
    int             GetThirdFightRange() override { return fightRangeExtra; }
    int             GetWeaponDamage() override;                 // oNpc_Equip.cpp
    void            GetAttackKind(const zTEXT& name, int& attackerClass, int& material) override;  // oNpc_Hand.cpp
    void            GetArmorHitKind(int& targetClass, int& material, int hitValue) override;

    int&            PlayerIndex() { return block.id; }
    int*            MissionSlots() { return block.mission; }

    static constexpr int kScriptBlockSize = 664;
    static constexpr int kNumMissionSlots = 15;

    static oCNpc*   player;                                     // the controlled character, or null
    // Told at once when SetAsPlayer, a savegame's player or the player's
    // destruction changes the player global; null: nobody.
    static void     (*playerChangedHook)();
    static int      godMode;                                    // the player loses nothing

    // ---- the data: the script's block first ----
    oSNpcBlock      block{};
    int             instance = -1;
    zTEXT           bodyVisualName;                             // as the script gave it
    zTEXT           headVisualName;                             // upper-cased
    zTEXT           headAniName;                                // upper-cased
    int             bodyVisualArg5 = 0;                         // only kept
    int             headTexFrame = 0;
    int             bodyTexFrame = 0;
    oCNpcStateMachine stateMachine;                             // its owner set at construction
    int             attitude = NPC_ATT_NEUTRAL;                 // toward the player
    int             tmpAttitude = NPC_ATT_NEUTRAL;
    float           tmpAttitudeTimer = 0.0f;                    // ms
    float           talkTimer = 0.0f;
    int             nameNr = 0;
    int             memoryLevel = 0;
    int             trueGuild = 0;                              // the guild copied at binding
    uint64_t        spells = 0;
    uint64_t        spellRunning = 0;
    zTEXT           modelName;                                  // as Mdl_SetVisual gave it
    oCAI_AskBox*    askBox = nullptr;                           // the prompt, owned
    oCDialogInfo*   currentInfo = nullptr;                      // the info half told, the list's
    oCNews*         currentNews = nullptr;                      // the news told, knownNews' own
    oCNewsList      knownNews;
    int             talkFirstDone = 0;
    zCVob*          pushVob = nullptr;                          // not owned
    zCVob*          carryVob = nullptr;
    oCNpcInventory2 inventory;
    oSNpcSlot       bodySlots[NPC_SLOT_COUNT];
    oCSpellBook*    magicBook = nullptr;                        // fight mode 8; made on first use
    oCSpellBook*    psiBook = nullptr;                          // fight mode 9
    oCSpellBook*    keptMagicBook = nullptr;                    // the own magic book while a temporary one is in use
    int             magicBookIsTemp = 0;                        // magicBook belongs to whoever set it
    oCNpcLink       enemy;                                      // not owned
    // The attack places: the bits this NPC handed out to its attackers, and
    // the place this NPC took at its enemy (the holder, angle and distance).
    int             enemySlots = 0;                             // saved: "enemySlots"
    oCNpcLink       enemySlotHolder;                            // "enemySlotHolder"; let go when it goes
    float           enemySlotDegree = 0.0f;                     // "enemySlotDegree"
    float           enemySlotDist = 0.0f;                       // "enemySlotDist"
    zTEXT           lastHitReaction;                            // the stumble or fall last queued (statistics)
    float           focusTimer = 0.0f;
    zCVob*          focusVob = nullptr;                         // through SetFocusVob
    oCNpc*          focusNpc = nullptr;                         // through SetFocusNpc
    int             perceptionTimer = 0;                        // ms
    int             moveLock = 0;
    int             fightRangeBase = 0;                         // the weapon's reach
    int             fightRangeStep = 0;
    int             fightRangeFar = 0;
    int             fightRangeExtra = 0;
    oCAIHuman*      humanAI = nullptr;                          // the vob's AI (owned through it)
    zCWayRoute*     route = nullptr;                            // owned; walked by the movement code
    oCAI_NpcManager* npcManager = nullptr;                      // owned
    oCNpcAIHost     aiHost{ *this };                            // what the manager asks (oNpc_AIHost.h)
    int             debugAI = 0;
    int             hasFollower = 0;
    int             healTime = 0, manaTime = 0, willTime = 0;  // ms
    int             drunkTime = 0, madTime = 0;
    int             drunk = 0, mad = 0, wounded = 0;           // the overlays applied
    int             canTeleport = 0;
    float           targetTeleport[3] = {};
    zTEXT           instanceName;                               // as bound or read; archived
    oCNpc*          nextNpc = nullptr;                          // the global NPC list
    oCNpcLink       leader;                                     // it is among the leader's followers
    std::forward_list<oCNpc*> followers;
    oCNpcVobList    vobList;                                    // the nearby vobs; the nodes owned, not the vobs

    // The combat console's values and the least forms' counts.
    int             fightRangeMelee = 0;
    int             fightStepRange = 0;
    int             run2WalkDistance = 0;
    int             fightTalentLevel = 0;                       // of the weapon in hand
    int             commandMode = 1;
    int             commandsStopped = 0;
    int             logActions = 0;                             // the action log
    int             deathCount = 0;
    int             commandsDeleted = 0;
    int             queuedRemoveWeapon = 0;
    int             queuedDropAll = 0;
    int             torchAni = 0;
    int             fallDamageCalls = 0;
    float           lastFallDistance = 0.0f;
    int             hitsReceived = 0;
    int             scansMade = 0;                              // surroundings scans done
    int             sightRays = 0;                              // rays CanSee cast (statistics)
    int             focusCollections = 0;                       // focus collections done
    int             lastShotFired = 0;                          // ShootMissile's answer

private:
    int             Assess(const char* label, int function, int perception, oCNpc* other, bool asState);
    bool            AttributeIndexOk(int index, const char* who) const;
    void            ReadyFightMode(int mode, int startAni);
    void            ApplyOverlay(const char* suffix, int on, int& flag);
    void            StartStatusOverlay(const char* suffix, float timeMs, int& time, int& flag);
    void            StopStatusOverlay(const char* suffix, int& time, int& flag);
    void            FreeSpellBooks();
    void            LinkIntoNpcList();                          // at the head, once
    void            UnlinkFromNpcList();                        // the count drops only when found
    void            TurnBy(float azimuth, bool limited);        // frame x 0.15 at most
    static void     SetPlayer(oCNpc* npc);                      // the global, and the hook when it changes
    void            CountFocus(int delta);                      // before and after a focus changes
    static void     LetGoOfFocus(oCVob* vob);                   // a destroyed vob is nobody's focus
    static void     ForgetHeldVob(oCVob* vob);                  // nor pushed, carried or in a slot
    // Whatever is pushed, carried or put in a slot is filed here first, so
    // that a vob that goes visits only the characters that held it.
    void            FileHeldVob(zCVob* vob);
    void            UnfileHeldVobs();                           // when the character goes
    static std::unordered_map<const zCVob*, std::vector<oCNpc*>>& HeldVobIndex();
    static oCNpcLiveTable& LiveByAddress();                     // every live NPC, for FindLive
    std::vector<zCVob*> heldVobsFiled;                          // the vobs it is filed under
    void            UnarchiveSaveGame(zCArchiver& arc);
    void            UnarchiveSlot(zCArchiver& arc, int slot, const zTEXT& who);
    void            UnarchiveManager(zCArchiver& arc, const zTEXT& who);
    static void     ForgetDetected(oCVob* vob);                 // nor in anybody's vobList

    // Every live NPC, listed or not, for the hooks that must reach them all.
    oCNpc*          livePrev = nullptr;
    oCNpc*          liveNext = nullptr;
    friend class    oCNpcLink;
    int             linkCount = 0;                              // the oCNpcLinks naming this character
    static oCNpc*   liveHead;
    static oCNpc*   npcListHead;
    static oCNpc*   npcListTail;
    static int      npcListCount;
    static int      numFocusHolders;                            // NPCs with a focus vob or NPC

public:
    // The NPCs whose slot updates ran just after and just before this one's
    // last time (oNpc_Body.cpp): the updates keep their order frame after
    // frame, so the next one's data is asked for while this one's runs.
    // Each link is cleared when its NPC goes or leaves the world.
    oCNpc*          slotUpdateNext = nullptr;
    oCNpc*          slotUpdatePrev = nullptr;
    static oCNpc*   slotUpdateRanLast;                          // the NPC whose slot update began last; null when gone
private:
    void            FollowInSlotUpdateOrder();                  // this update comes after slotUpdateRanLast's
    void            LeaveSlotUpdateOrder();                     // no link to this NPC remains
};

void oCNpcLink::Set(oCNpc* target)
{
    if (npc)
        npc->linkCount--;
    npc = target;
    if (npc)
        npc->linkCount++;
}

// The NPC layer's part of the class registration order, after the items'.
std::span<const zTClassEntry> zGetNpcClassList();

// A noise at the vob: every hearing NPC in range but the player turns to it
// (perception 9 within 500, else 8) when that perception may interrupt.
void                NotifyNoise(zCVob* vob);
