// ============================================================================
//  oAI_NpcManager.h - the NPC command manager: command records, starters and
//  the executors of speech, animations, output units, questions and cutscenes
//
//  Every NPC owns one oCAI_NpcManager. Starters (Queue...) build one command
//  record, queue it and return its id, which callers keep to ask later whether
//  the order is still pending (the cutscene commands do). Each frame the
//  manager hands the current command to the executor of its type.
//
//  Every starter is here; executors are here for speech, animations, output
//  units, questions and cutscenes, in oNpc_Move.cpp for walking and routes,
//  in oAI_NpcManager_Exec.cpp and oAI_NpcManager_Look.cpp for weapons, walk
//  modes, states, waits, turns, looks, steps, jumps, following and fleeing.
//  Types whose executors live elsewhere go to ExecOtherCommand, done at once
//  until they land. The
//  manager reaches its NPC through oCAI_NpcHost: the state machine's cutscene
//  marks, the attitude toward the player, the face, the question box, the
//  guilds, what the hands hold and the weapon.
//
//  A command holds its target vob with the vob's ID and looks it up in the
//  NPC's world before use (GetTargetVob): a target deleted meanwhile reads
//  null. Savegames keep a command's id and arguments; an executor begins its
//  work anew after loading.
// ============================================================================
#pragma once

#include "zAIManager.h"
#include "zAlgebra.h"
#include "zBlockPool.h"
#include "zString.h"

class oCAI_AskBox;
class oCAniCtrl_Human;
class oCItem;
class oCNpc;
class zCBuffer;
class zCCSPlayerContext;
class zCModel;
class zCView;
class zCModelAniInst;
class zCSoundFX;
class zCVob;
class zCWayRoute;

// The command types; the names of oCAI_NpcManager::GetTypeName in this order.
enum oTAICommandType {
    AIT_NOTHING = 0, AIT_PLAYSOUND = 1, AIT_PLAYANI = 2, AIT_DRAWWEAPON = 3, AIT_DRAWWEAPON1 = 4,
    AIT_DRAWWEAPON2 = 5, AIT_REMOVEWEAPON = 6, AIT_REMOVEWEAPON1 = 7, AIT_REMOVEWEAPON2 = 8,
    AIT_CHOOSENEXTWEAPON = 9, AIT_TURN = 10, AIT_TURNTOVEC = 11, AIT_TURNTOVOB = 12, AIT_TURNAWAY = 13,
    AIT_ROBUSTTRACE = 14, AIT_GOROUTE = 15, AIT_GOTOVOB = 16, AIT_STEPBACKWARD = 17, AIT_STEPFORWARD = 18,
    AIT_WASHIT = 19, AIT_HIT = 20, AIT_PLAYANISND = 21, AIT_GOANDTURN1 = 22, AIT_GOANDTURNPOS = 23,
    AIT_GOTOPOS = 24, AIT_GODIR = 25, AIT_WALLFOLLOW = 26, AIT_FIGHT = 27, AIT_BOWFIGHT = 28,
    AIT_BOWSHOOT = 29, AIT_BOWAIM = 30, AIT_THROWITEMINHAND = 31, AIT_DROPITEMINHAND = 32,
    AIT_DROPITEMINLEFTHAND = 33, AIT_TAKEWEAPON = 34, AIT_TAKEMOB = 35, AIT_DROPMOB = 36,
    AIT_THROWMOB = 37, AIT_PUTTORCHLEFT = 38, AIT_PUTTORCHRIGHT = 39, AIT_SETTOATTACK = 40,
    AIT_SETTOFLEE = 41, AIT_SETTOIDLE = 42, AIT_SETWALKMODE = 43, AIT_JUMPFORWARD = 44, AIT_CLIMBUP = 45,
    AIT_RECOVERFROMFALL = 46, AIT_FIGHTAIM = 47, AIT_DROPALL = 48, AIT_JUMPUPLOW = 49, AIT_JUMPUPMID = 50,
    AIT_STAND = 51, AIT_DROPFALL = 52, AIT_AUTOHIT = 53, AIT_WAIT = 54, AIT_SIT = 55, AIT_SITCHAIR = 56,
    AIT_LIE = 57, AIT_LIEBED = 58, AIT_PARADE = 59, AIT_CALCHIT = 60, AIT_POINTAT = 61,
    AIT_POINTATVOB = 62, AIT_STOPPOINTAT = 63, AIT_CREATEHIT = 64, AIT_ASK = 65, AIT_LOOKAT = 66,
    AIT_STOPLOOKAT = 67, AIT_EXCHANGETORCH = 68, AIT_TROLL_GRABS_GOBBO = 69, AIT_START_GRAB = 70,
    AIT_GOBBO_FLIES = 71, AIT_LOSEHEAD = 72, AIT_TAKEHEAD = 73, AIT_TAKEDEADGOBBO = 74,
    AIT_ACIDATTACK = 75, AIT_WATERATTACK = 76, AIT_DROPDEADGOBBO = 77, AIT_WATCHVOB = 78,
    AIT_EQUIPMELEEWEAPON = 79, AIT_EQUIPRANGEDWEAPON = 80, AIT_EQUIPARMOR = 81,
    AIT_UNEQUIPMELEEWEAPON = 82, AIT_UNEQUIPRANGEDWEAPON = 83, AIT_UNEQUIPARMOR = 84, AIT_DRINK = 85,
    AIT_DEFEND = 86, AIT_CHECKANDSTARTPARADE = 87, AIT_STANDUP = 88, AIT_LEAN = 89, AIT_WEAPONUP = 90,
    AIT_DROPITEM = 91, AIT_TAKEITEM = 92, AIT_FOLLOW = 93, AIT_OUTPUT = 94, AIT_BLOWAWAY = 95,
    AIT_FLEE = 96, AIT_WHIRLAROUND = 97, AIT_PLAYCUTSCENE = 98, AIT_DOSTATE = 99, AIT_LOOKFORITEM = 100,
    AIT_REMOVEFROMHAND = 101, AIT_WAITTILLEND = 102, AIT_USEMOB = 103,
    AIT_NUM_TYPES = 104
};

class oCAI_NpcManager;
class oCAI_NpcActor;

// ----------------------------------------------------------------------------
//  oCAI_NpcHost - what the command manager asks of the NPC it drives
// ----------------------------------------------------------------------------
class oCAI_NpcHost {
public:
    virtual         ~oCAI_NpcHost() = default;

    virtual zCVob*  GetHostVob() = 0;                           // where its sounds play, its position
    virtual zCModel* GetHostModel() = 0;                        // null: no animation runs
    virtual oCAI_NpcManager* GetNpcManager() = 0;
    // The state machine's cutscene marks. SetCutscene with a context puts the
    // manager into mode 0 and ends its running pass; with none it clears the mark.
    virtual int     IsInCutscene() = 0;
    virtual void    SetInCutscene(int on) = 0;
    virtual void    SetCutscene(zCCSPlayerContext* context) = 0;
    virtual void    SetStateChangeAllowed(int allowed) = 0;
    virtual int     GetAttitude(oCAI_NpcHost* other) = 0;       // 0 hostile, 1 angry, 2 neutral, 3 friendly
    virtual int     StartFaceAni(const zTEXT& name, float weight, float holdTime) = 0;
    virtual void    StopFaceAni(const zTEXT& name) = 0;
    virtual void    CreateAskBox(const zTEXT& question, oCAI_NpcHost* partner) = 0;   // (re)made for the question

    // What the starters and the debug display read; these least forms answer
    // for an NPC that has none of it.
    virtual oCAniCtrl_Human* GetHostAniCtrl() { return nullptr; }    // walk and weapon mode
    virtual int     GetGuild() { return 0; }
    virtual int     GetTrueGuild() { return 0; }                // the guild bound from the script instance
    virtual zCVob*  GetHandVob(int /*hand*/) { return nullptr; }    // 0 right, 1 left: an item or a carried NPC
    virtual oCItem* GetActiveWeapon() { return nullptr; }       // the weapon of the present fight mode
    virtual int     GetOutputUnit(const zTEXT& /*name*/) { return -1; }   // for its voice; -1: none of that name
    virtual int     IsTempAttitudeChanged() { return 0; }       // temporary differs from permanent
    virtual zTEXT   GetStateName() { return zTEXT(); }          // the state machine's current state
    virtual int     PerceivesPlayer() { return 0; }
    // What the movement code keeps on the character: the route it walks
    // (owned; SetRoute deletes the one held before) and the talent bits a
    // route leg sets. The least forms keep nothing.
    virtual zCWayRoute* GetRoute() { return nullptr; }
    virtual void    SetRoute(zCWayRoute* route);
    virtual int     HasTalentBits(int mask) { (void)mask; return 0; }
    virtual void    SetTalentBits(int mask, int on) { (void)mask; (void)on; }

    // The host of a character vob (an NPC's, or the vob itself); null for
    // other vobs.
    static oCAI_NpcHost* OfVob(zCVob* vob);
};

// A command's argument of 32 bits, a float or an int by the type.
union oTAIValue {
    float           f;
    int32_t         i;
};

// ----------------------------------------------------------------------------
//  oCAI_NpcCommand - one queued order; the fields' meaning depends on the type
// ----------------------------------------------------------------------------
class oCAI_NpcCommand : public zCAICommand {
    zCLASS_DECLARATION(oCAI_NpcCommand)
public:
    explicit        oCAI_NpcCommand(int type = AIT_NOTHING) : commandType(type) {}
                    ~oCAI_NpcCommand() override;                // lets go of its sound effect
    // Scripts queue commands by the thousand (a wait each frame): the
    // records come from a pool, so making and freeing one is a pointer move.
    zBLOCKPOOL_OPERATORS(oCAI_NpcCommand)

    // Savegames: the base's entries, "npc", "command", "targetVob", "ani",
    // then the arguments (not `started`: an executor begins anew).
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    int             IsValid() const override;                   // a type of 0..103
    void            NetPack(zCBuffer& buffer) override;
    bool            NetUnpack(zCBuffer& buffer, oCAI_NpcHost* host);   // the NPC's model has the animation
    using zCAICommand::NetUnpack;

    void            SetSoundFX(zCSoundFX* fx);                  // takes the reference; drops a held one
    void            SetTargetVob(zCVob* vob);                   // and its ID
    zCVob*          GetTargetVob() const;                       // looked up by ID in the NPC's world; null: gone

    int             started = 0;                                // 0 until the executor began its work
    oCAI_NpcHost*   npc = nullptr;                              // set when queued
    int             commandType;
    zTEXT           text;                                       // subtitle (AIT_PLAYSOUND)
    zTEXT           name;                                       // sound, waypoint, question, subtitle, cutscene
    int             queuedInCutscene = 0;                       // shown as " (CS)"
    int             intArg1 = 0, intArg2 = 0, intArg3 = 0, intArg4 = 0, intArg5 = 0;
    oTAIValue       value1 = { 0.0f };                          // ms of AIT_WAIT and AIT_BLOWAWAY, turn angle
    oTAIValue       value2 = { 0.0f };                          // force, distance
    int             flag = 0;
    zVEC3           pos = zVEC3(0, 0, 0);
    zVEC3           dir = zVEC3(0, 0, 0);
    int             allowStateChange = 1;
    zCVob*          targetVob = nullptr;                        // not owned (but see ownsTarget); use GetTargetVob
    bool            ownsTarget = false;                         // an item taken out of an inventory for this drop
    int             targetVobID = 0;                            // what GetTargetVob looks up
    zCModelAniInst* ani = nullptr;                              // of the NPC's model, not owned
    int             soundHandle = 0;                            // AIT_PLAYSOUND's started sound
    // The effect this command loaded or was given (AIT_PLAYSOUND, AIT_PLAYANISND):
    // a reference held beside the fields and given back when the command ends
    // or is destroyed.
    zCSoundFX*      soundFX = nullptr;
    // AIT_ASK: the prompt waiting for the player (it lets go when either
    // goes), and the answer it handed over: 1 yes, 0 no, -1 none yet,
    // kAskUnanswered when the prompt went without one.
    static constexpr int kAskUnanswered = -2;
    oCAI_AskBox*    askBox = nullptr;
    int             answer = -1;
};

// ----------------------------------------------------------------------------
//  oCAI_NpcManager
// ----------------------------------------------------------------------------
class oCAI_NpcManager : public zCAIManager {
    zCLASS_DECLARATION(oCAI_NpcManager)
public:
                    oCAI_NpcManager();                          // mode 2, disRange 2500, ranges 10 and 50
                    ~oCAI_NpcManager() override;                // frees the direction list
    zBLOCKPOOL_OPERATORS(oCAI_NpcManager)                       // one per character, from a pool

    void            Archive(zCArchiver& arc) override;          // savegames: group "NpcManager"
    void            Unarchive(zCArchiver& arc) override;        // directions in their saved order
    void            SetNpc(oCAI_NpcHost* host);                 // caches its model and controller
    void            SetNpc(oCAI_NpcHost* host, zCModel* hostModel, oCAniCtrl_Human* hostAniCtrl);   // as the host answers them
    oCAI_NpcHost*   GetNpc() const { return npc; }
    bool            ExecuteCommand(zCAICommand* command) override;
    void            DeleteAllCommands() override;               // in a cutscene only the cutscene's commands
    virtual int     AppendNpcCommand(oCAI_NpcCommand* command); // marks it with the NPC and the cutscene now
    virtual int     PrependNpcCommand(oCAI_NpcCommand* command);
    int             DeleteCommandsOfType(int type);             // 1
    static const char* GetTypeName(int type);                   // "AIT_..."; empty outside 0..103
    void            SetRanges(float nearRange, float farRange); // stored squared
    void            SetTraceTimer(int timed, float seconds);
    // The walk line and one line per command with its marks, each a font
    // height lower, until the next line would pass 8192.
    void            PrintDebugInfo(int x, int y, zCView* view);
    struct zTDebugLine { int y; zTEXT text; };
    zCArray<zTDebugLine> GetDebugInfoLines(int y, int lineHeight);
    void            ClearDirList();
    void            InsertDir(const zVEC3& dir);                // at the front

    // Starters: the new command's id; 0 or -1 when nothing was queued.
    virtual int     QueuePlaySound(const zTEXT& sound, const zTEXT& text);
    virtual int     QueuePlayAni(const zTEXT& aniName);
    virtual int     QueuePlayAniEx(const zTEXT& aniName, int value);
    virtual int     QueuePlayAniInst(zCModelAniInst* ani);      // null: 0
    virtual int     QueuePlayAniSound(const zTEXT& aniName, const zTEXT& sound, const zTEXT& text);
    virtual int     QueueDrawWeapon(int weaponMode);            // -1: chosen by the executor
    virtual int     QueueDrawWeapon1(int weaponMode);
    virtual int     QueueDrawWeapon2();
    virtual int     QueueRemoveWeapon();                        // -1 for a true guild above 17
    virtual int     QueueRemoveWeapon1();
    virtual int     QueueRemoveWeapon2();                       // with the weapon mode now
    virtual int     QueueChooseNextWeapon(int direction);
    virtual int     QueueTurnToPos(const zVEC3& pos, int flag);
    virtual int     QueueTurnToVob(zCVob* vob);
    virtual int     QueueTurnAway(zCVob* vob);
    virtual int     QueueWhirlAround(zCVob* npcVob);
    virtual int     QueueStepBackward(int steps);
    virtual int     QueuePointAt(const zVEC3& pos);             // overlay
    virtual int     QueuePointAtVob(zCVob* vob);                // overlay
    virtual int     QueueStopPointAt();
    virtual int     QueueLookAt(zCVob* vob);                    // overlay
    virtual int     QueueStopLookAt();
    virtual int     QueueWait(float seconds);
    virtual int     QueueWaitTillEnd(zCVob* npcVob);
    virtual int     QueueSetWalkMode(int walkMode);             // 0 when it is the mode now
    virtual int     QueueSetToAttack(zCVob* vob);
    virtual int     QueueSetToIdle();
    virtual int     QueueDoState(int stateFunc, int minutes, const zTEXT& waypoint);
    virtual int     QueueWeaponUp();
    virtual int     QueueSitChair();
    virtual int     QueueLie(const zVEC3& pos, const zVEC3& dir);
    virtual int     QueueLieBed();
    virtual int     QueueLean(const zVEC3& pos, const zVEC3& dir);
    virtual int     QueueStand(int flag);
    virtual int     QueueStandUp();
    virtual int     QueueClimbUp(const zVEC3& pos);
    virtual int     QueueJumpForward(const zVEC3& pos);
    virtual int     QueueRemoveFromHand(int value);
    virtual int     QueueLookForItem(int instance);
    virtual int     QueueDropItem(zCVob* item);
    int             QueueDropTakenItem(zCVob* item);            // the item, out of any inventory, is the command's until dropped
    virtual int     QueueTakeItem(zCVob* item);
    virtual int     QueueTakeItemAlt(zCVob* item);              // no state change while it runs
    virtual int     QueueDropItemInHand(int which);             // 0 right, 1 left; 0 with the hand empty
    virtual int     QueueThrowItemInHand(float force);          // a throwable item or an NPC; else 0
    virtual int     QueueTakeMob(zCVob* vob);
    virtual int     QueueDropMob();
    virtual int     QueueThrowMob(float force);
    virtual int     QueuePutTorchLeft();
    virtual int     QueuePutTorchRight();
    virtual int     QueueDropAll();
    virtual int     QueueFightAim();
    virtual int     QueueAutoHit(zCModelAniInst* attackAni, int flag);   // null: 0
    virtual int     QueueAsk(const zTEXT& question, int a, int b);
    virtual int     QueueFlee(zCVob* vob, float distance);
    virtual int     QueueParade(oCAI_NpcHost* attacker);
    virtual int     QueueBowShoot();
    virtual int     QueueTrollGrabsGobbo();
    virtual int     QueueGoRouteBeside(oCAI_NpcHost* other);
    virtual int     QueueGoRouteToVob(zCVob* vob);
    virtual int     QueueTakeHead(zCVob* head);                 // null: 0
    virtual int     QueueTakeDeadGobbo(zCVob* vob);
    virtual int     QueueDropDeadGobbo();
    virtual int     QueueAcidAttack(zCVob* target, zCModelAniInst* ani);
    virtual int     QueueWaterAttack(zCModelAniInst* followAni);   // guild 21 only; else 0
    virtual int     QueueUseMob(zCVob* mob);
    virtual int     QueueDrink(zCVob* item);
    virtual int     QueueEquipMeleeWeapon(zCVob* item);
    virtual int     QueueEquipRangedWeapon(zCVob* item);
    virtual int     QueueEquipArmor(zCVob* item);
    virtual int     QueueUnequipMeleeWeapon();
    virtual int     QueueBlowAway(const zVEC3& dir, int a, int b);
    virtual int     QueueOutput(int unit);
    virtual int     QueueOutputByName(const zTEXT& unitName);   // unknown: warned, 0
    virtual int     QueuePlayCutscene(const zTEXT& name);
    // Movement
    virtual int     QueueRobustTrace(const zVEC3& pos, int stopFlag, int prepend);
    virtual int     QueueGoRoute(const zTEXT& waypoint);
    virtual int     QueueGotoVob(zCVob* vob);

    // Executors: one frame of `currentCommand`; true when it is finished.
    bool            ExecPlaySound();
    bool            ExecPlayAni();
    bool            ExecPlayAniSound();
    bool            ExecOutput();
    bool            ExecPlayCutscene();
    bool            ExecAsk();
    bool            ExecWait();
    virtual bool    ExecOtherCommand() { return true; }         // types whose executors live elsewhere
    // Seats, beds, interactive objects, items, carried objects, torches,
    // potions and creature specials (oAI_CmdMobs.cpp, oAI_CmdItems.cpp,
    // oAI_CmdCreatures.cpp): false when the type is none of them.
    bool            ExecActorCommand(bool& finished);
    bool            ExecSitChair();
    bool            ExecLieBed();
    bool            ExecUseMob();
    bool            ExecSit();
    bool            ExecLean();
    bool            ExecTakeItem();
    bool            ExecDropItem();
    bool            ExecTakeWeapon();
    bool            ExecLookForItem();
    bool            ExecRemoveFromHand();
    bool            ExecDropAll();
    bool            ExecDropItemInHand();
    bool            ExecDropItemInLeftHand();
    bool            ExecThrowItemInHand();
    bool            ExecTakeMob();
    bool            ExecDropMob();
    bool            ExecThrowMob();
    bool            ExecDropFall();
    bool            ExecPutTorchLeft();
    bool            ExecPutTorchRight();
    bool            ExecDrink();
    bool            ExecStartGrab();
    bool            ExecTrollGrabsGobbo();
    bool            ExecGobboFlies();
    bool            ExecLoseHead();
    bool            ExecTakeHead();
    bool            ExecTakeDeadGobbo();
    bool            ExecDropDeadGobbo();
    // ---- movement (oNpc_Move.cpp) ----
    // Azimuth and elevation in degrees (-180..180) from the NPC's facing to
    // a place; 0 for a place that is no finite point or the NPC's own.
    void            GetAnglesToPos(const zVEC3& position, float& azimuth, float& elevation);
    void            GetAnglesToVob(zCVob* vob, float& azimuth, float& elevation);
    // A turn toward the place by at most 0.3 degrees per ms of the frame;
    // the azimuth before the step. TurnToPos stops the turn animation when
    // the step is below 3 degrees, TurnToPosAndStop when the azimuth is below 5.
    virtual float   TurnToPos(const zVEC3& position);
    float           TurnToPosAndStop(const zVEC3& position);
    static bool     IsFacingEachOther(zCVob* a, zCVob* b, float tolerance);
    float           GetDistanceSqToCommandPos(int flat);        // flat: at the NPC's height
    // The stop step: slowing down inside `disR1`, at a stand; true standing.
    virtual bool    StandAtCommandPos();
    // The probe ahead: 0 free (or a climb or jump queued first), 1 a wall
    // (its normal), 2 no ground, 3 another NPC.
    int             CheckObstacle(float distance, zVEC3& normal);
    // The walk to the command's `pos` around walls (one frame; true on
    // arrival or when its time ran out), to a vob, along a route.
    virtual bool    ExecRobustTrace();
    bool            ExecGoToVob();
    virtual bool    ExecGoRoute();
    // ---- the executors of weapons, walk modes, states, turns, looks, steps,
    // jumps, following and fleeing (oAI_NpcManager_Exec.cpp,
    // oAI_NpcManager_Look.cpp); false when the type is none of them ----
    bool            ExecMoveCommand(bool& finished);
    bool            ExecDrawWeapon();
    bool            ExecDrawWeapon1();
    bool            ExecDrawWeapon2();
    bool            ExecRemoveWeapon();
    bool            ExecRemoveWeapon1();
    bool            ExecRemoveWeapon2();
    bool            ExecChooseNextWeapon();
    bool            ExecSetWalkMode();
    bool            ExecSetToAttack();
    bool            ExecSetToIdle();
    bool            ExecDoState();
    bool            ExecWaitTillEnd();
    bool            ExecStand();
    bool            ExecStandUp();
    bool            ExecEquipMeleeWeapon();
    bool            ExecEquipRangedWeapon();
    bool            ExecEquipArmor();
    bool            ExecUnequipMeleeWeapon();
    bool            ExecUnequipRangedWeapon();
    bool            ExecUnequipArmor();
    bool            ExecTurn();
    bool            ExecTurnToVec();
    bool            ExecTurnToVob();
    bool            ExecTurnAway();
    bool            ExecWhirlAround();
    bool            ExecLookAt();
    bool            ExecStopLookAt();
    bool            ExecWatchVob();
    bool            ExecPointAt();
    bool            ExecPointAtVob();
    bool            ExecStopPointAt();
    bool            ExecStepForward();
    bool            ExecStepBackward();
    bool            ExecJumpUpLow();
    bool            ExecJumpUpMid();
    bool            ExecJumpForward();
    bool            ExecClimbUp();
    bool            ExecFollow();
    bool            ExecFlee();
    bool            ExecBlowAway();
    bool            FindFleePoint();                            // `pos` and `started` set when a way is free
    // The fight AI (oFightAI.cpp): one decision for this manager's NPC with
    // the range class kept in the running AIT_FIGHT command (0); the
    // situation of this manager's NPC as a foe sees it, and that of its
    // focus NPC (WAIT without one); a move drawn from its table; the wait
    // for the focus's attack to parry it (AIT_CHECKANDSTARTPARADE).
    int             DoFightAI();
    int             GetFoeSituation();
    int             GetEnemySituation();
    int             PickFightMove(int situation);
    virtual int     QueueCheckAndStartParade(float milliseconds);
    bool            ExecCheckAndStartParade();
    // ---- the fight executors (oAI_NpcManager_Fight.cpp); false when the
    // type is none of them ----
    bool            ExecFightCommand(bool& finished);
    bool            ExecFight();                                // the ATTACK state's step, every frame
    bool            ExecRangedFight();                          // bow and crossbow: walk beyond 3000, else shoot
    bool            ExecBowShoot();
    bool            ExecFightAim();
    bool            ExecWeaponUp();
    bool            ExecParade();
    bool            ExecAutoHit();                              // a side attack strikes the nearest beside, or nobody
    bool            ExecDefend();                               // never finished while the enemy lives
    bool            ExecAcidAttack();
    bool            ExecWaterAttack();
    void            ApproachAttackPoint(oCNpc* self, oCNpc* enemy);   // the place taken around the enemy
    void            RunToEnemy(oCNpc* self, oCNpc* enemy);      // running on dry ground, to the place around it
    void            FaceEnemyInFocus(oCNpc* self, oCNpc* enemy);   // a fighting non-player focuses its enemy
    // The fight is over: back from the aim stand, the state ended, a stand
    // and, when asked, the weapon away queued.
    void            EndFight(bool removeWeapon);
    // The aim stand's blend for an aim at (azimuth, elevation), the first
    // clamped to 0..1; a hit when both lie within SIANGLE and UPANGLE.
    static void     GetBowAim(float azimuth, float elevation, float& blendX, float& blendY, int& hit);
    // A subtitle line (text + "\n") in the session's text window, in that
    // colour (-1: as it is), the colour of others' lines afterwards.
    virtual void    PrintSubtitle(const zTEXT& text, int color);
    // Shown every subtitle as it is printed (the speaker, the text without
    // its "\n", the colour as given); runners without a text window trace them.
    static void     (*subtitleTap)(oCAI_NpcHost* speaker, const zTEXT& text, int color);

    // The player, for distances, subtitles and the question box; null: none.
    static oCAI_NpcHost* (*playerHook)();
    static oCAI_NpcHost* GetPlayer() { return playerHook ? playerHook() : nullptr; }
    // Colours of the subtitles of the player's lines and of others'.
    static int      GetPlayerTextColor();
    static int      GetOtherTextColor();

    // The data, in this order.
    oCAI_NpcHost*   npc = nullptr;                              // not owned
    zCModel*        model = nullptr;                            // cached by SetNpc
    oCAniCtrl_Human* aniCtrl = nullptr;                         // cached by SetNpc
    oCAI_NpcCommand* currentCommand = nullptr;
    zCLinkList<zVEC3*> dirList;                                 // the robust trace's walls, owned
    int             rtraceTimed = 0;
    int             rtraceSuccess = 0;
    float           rtraceTimer = 0.0f;                         // ms
    int             rtraceCheck = 0;
    int             oldDir = 0;
    float           disRange = 2500.0f;
    float           disR0 = 0.0f;                               // squared
    float           disR1 = 0.0f;                               // squared
    // The animations the actor commands start, looked up once per model
    // (and again after overlays change it), by oTActorAni. Read only after
    // a lookup filled them: the key starts empty and a lookup's key names a
    // model, so the first lookup always runs (a manager is made with every
    // character: clearing 512 bytes nobody reads would cost each one).
    zCModelAniInst* actorAnis[64];
    const void*     actorAnisKey[3] = {};                       // model, overlay count, last prototype
    // The NPC's actor side and vob, found once per NPC: the cast across its
    // bases costs more than many a command's whole frame.
    const oCAI_NpcHost* actorHost = nullptr;
    oCAI_NpcActor*  actorSide = nullptr;
    zCVob*          actorVob = nullptr;
    int             rangedApproaches = 0;                       // frames a ranged fighter walked (statistics)
    oCNpc*          owner = nullptr;                            // the character owning it (oCNpc::SetOwnManager)

protected:
    oCAI_NpcCommand* NewCommand(int type);                      // with the defaults
    zCModelAniInst* FindAni(const zTEXT& name);                 // in the NPC's model; null
    int             QueueWithVob(int type, zCVob* vob);         // `targetVob` only
    int             PrependMove(int type, const zVEC3& pos);    // a climb or jump before the rest
};

// Hands a character the cutscene `start` makes: the cutscene mark first, so
// that what the cutscene queues in its first frame is the cutscene's. A null
// context clears the mark. 1 when a cutscene now drives the character.
template <class F>
int oHandCutscene(oCAI_NpcHost* host, F start)
{
    host->SetInCutscene(1);
    host->SetCutscene(start());
    return host->IsInCutscene();
}

// The NPC layer's AI classes, registered after the NPC class list.
std::span<const zTClassEntry> zGetNpcAIClassList();
