// ============================================================================
//  oAniCtrl_Human.h - the animation controller of a human character
//
//  Between the movement AI it derives from and the human AI that derives from
//  it, oCAniCtrl_Human turns walk modes, weapon modes and fight states into
//  animations of the character's model. Every animation it may start is
//  looked up once by name when it is bound to a character (and after model
//  or talent changes) and kept as a handle in one table: per-frame code never
//  searches a name.
//
//  The table is addressed by row and weapon mode. Rows are numbered 1 to 344
//  in a fixed order; a row holds ten handles (one per weapon mode) or one.
//  The current slots (the present walk mode's and fight mode's copies) are
//  rows too. A null handle is a missing animation; starting it does nothing.
//
//  Walk modes:   0 run, 1 walk, 2 sneak, 3 water walk, 4 swim, 5 dive.
//  Weapon modes: 0 none, 1 fist, 2 dagger, 3 one-handed, 4 two-handed,
//                5 axe, 6 bow, 7 crossbow, 8 magic, 9 psi.
//
//  Names composed from the walk prefix {W}, the fight word {F}, the talent
//  infix {T} ("T" with any talent bit of the mode) and the sneak stem {S}
//  ("SNEAK" alone for script guild 19 and for mode 0, else {W}SNEAK).
//
//  Files: oAniCtrl_Human.cpp (class, binding, guild values, saving),
//  oAniCtrl_Human_Table.cpp (the table builders), oAniCtrl_Human_Walk.cpp
//  (walk modes, stands, fight slots). Main thread only.
// ============================================================================
#pragma once

#include "zAIPlayer.h"

#include <cstdint>
#include <memory>
#include <vector>

class oCNpcInterface;
class zCModelAniInst;
class zCModelNodeState;

// The guild-values block, bound to the game script's "GIL_VALUES": 24 arrays
// of one int per guild, in this order (array n is values[n - 1]).
struct oTGilValues {
    enum { NUM_ARRAYS = 24, NUM_GUILDS = 34 };
    int32_t         values[NUM_ARRAYS][NUM_GUILDS];
};
static_assert(sizeof(oTGilValues) == 3264, "the guild-values class is 24 arrays of 34 ints");

class oCAniCtrl_Human : public zCAIPlayer {
    zCLASS_DECLARATION(oCAniCtrl_Human)
public:
    enum { NUM_WALKMODES = 6, NUM_WEAPONMODES = 10 };
    enum { WALKMODE_RUN, WALKMODE_WALK, WALKMODE_SNEAK, WALKMODE_WATER, WALKMODE_SWIM, WALKMODE_DIVE };

    // ---- rows of the handle table ----
    // A movement stem's nineteen names, in row order (S_stem, T_stem_2_stemL
    // ...), as offsets from a stem's first row; then the rows.
    enum zTAniRow {
        STEM_S, STEM_START_FWD, STEM_STOP_FWDL, STEM_FWDL, STEM_FWDL_TO_R, STEM_FWDR_TO_L, STEM_FWDR, STEM_STOP_FWDR,
        STEM_TURNL, STEM_TURNR, STEM_STRAFEL, STEM_STRAFER,
        STEM_START_BACK, STEM_STOP_BACKL, STEM_BACKL, STEM_BACKL_TO_R, STEM_BACKR_TO_L, STEM_BACKR, STEM_STOP_BACKR,
        NUM_STEM_ROWS,
        ANI_S_DEAD = 1, ANI_S_DEADB, ANI_S_HANG, ANI_T_HANG_2_STAND,
        ANI_RUN = 5,                                            // + STEM_..., per weapon mode
        ANI_T_JUMPB = 24, ANI_T_RUN_2_IAIM, ANI_T_IAIM_2_RUN,
        ANI_T_RUN_2_WALK, ANI_T_WALK_2_RUN, ANI_T_RUN_2_SNEAK, ANI_T_SNEAK_2_RUN,
        ANI_WALK = 31,                                          // + STEM_...
        ANI_T_RUNL_2_JUMP = 50, ANI_T_RUNR_2_JUMP, ANI_T_JUMP_2_RUNL,
        ANI_T_JUMPSTAND_2_JUMPUPLOW = 53, ANI_S_JUMPUPLOW, ANI_T_JUMPUPLOW_2_STAND,
        ANI_T_JUMPSTAND_2_JUMPUPMID, ANI_S_JUMPUPMID, ANI_T_JUMPUPMID_2_STAND,
        ANI_T_WALK_2_IAIM = 59, ANI_T_IAIM_2_WALK,
        ANI_SNEAK = 61,                                         // + STEM_...
        ANI_T_SNEAK_2_IAIM = 80, ANI_T_IAIM_2_SNEAK,
        ANI_FIGHT_FIRST = 82,
        ANI_T_WALKL_2_AIM = 82, ANI_T_WALKR_2_AIM, ANI_T_WALK_2_AIM, ANI_S_AIM, ANI_T_AIM_2_WALK,
        ANI_T_ATTACKL = 87, ANI_T_ATTACKR,
        ANI_T_ATBACK = 89,                                      // 3: combo 1 to 3 (89: the reload for bows)
        ANI_T_AT = 92,                                          // 3 (92: aim to shoot for bows)
        ANI_T_ATSTEP = 95,                                      // 3
        ANI_S_ATEND = 98,                                       // 3 (98: the shoot loop for bows)
        ANI_T_AIM_2_DEFEND = 101, ANI_S_DEFEND, ANI_T_DEFEND_2_AIM,
        ANI_T_PARADE = 104,                                     // 3: left, middle, short
        ANI_FIGHT_LAST = 106,
        ANI_T_STUMBLE = 107, ANI_T_STUMBLEB, ANI_T_FALLEN_2_STAND, ANI_T_FALLENB_2_STAND,
        ANI_WATER = 111,                                        // 14: seven forward, seven backward
        CUR_WALK = 125,                                         // + STEM_...: curStand ... curStopBackR
        ANI_S_JUMPSTAND = 144, ANI_T_STAND_2_JUMPSTAND, ANI_T_JUMPSTAND_2_STAND,
        CUR_JUMPBACK = 147,
        ANI_T_JUMPSTAND_2_JUMP = 148, ANI_S_JUMP, ANI_T_JUMP_2_STAND, ANI_T_JUMPSTAND_2_JUMPUP, ANI_S_JUMPUP,
        ANI_T_JUMPUP_2_FALLDN, ANI_T_JUMP_2_FALLDN,
        ANI_SWIM_FIRST = 155,                                   // 23 swim and dive rows
        ANI_S_SWIMF = 156, ANI_S_SWIM = 162, ANI_T_SWIM_2_DIVE = 166, ANI_S_DIVE = 167, ANI_S_DIVEF = 170,
        CUR_FIGHT = 178,                                        // + (row - ANI_FIGHT_FIRST): 25 slots
        CUR_WALKL_TO_AIM = 178, CUR_WALKR_TO_AIM, CUR_TO_AIM, CUR_AIM, CUR_AIM_TO_WALK,
        CUR_ATTACKL, CUR_ATTACKR, CUR_ATBACK, CUR_AT = 188, CUR_ATSTEP = 191, CUR_ATEND = 194,
        CUR_AIM_TO_DEFEND = 197, CUR_DEFEND, CUR_DEFEND_TO_AIM, CUR_PARADE = 200,
        CUR_TO_ITEMAIM = 203, ANI_S_IAIM, CUR_FROM_ITEMAIM,
        ANI_T_IAIM_2_IDROP = 206,                               // 9 item rows
        ANI_DRAW = 215,                                         // 9 x 4: T_RUN_2_{W}, S_{W}, T_{W}_2_{W}RUN, S_{W}RUN
        ANI_DRAW_RUN = 251,                                     // 9 x 2: T_{W}RUN_2_{W}, T_{W}_2_RUN
        ANI_MAGIC_FIRST = 269,                                  // 10
        ANI_T_STAND_2_TORCH = 279, ANI_S_TORCH, ANI_T_TORCH_2_STAND,
        ANI_ATTACK = 282,                                       // attackAni
        ANI_S_FALL = 283, ANI_S_FALLB, ANI_S_FALLEN, ANI_S_FALLENB, ANI_S_FALLDN,
        ANI_OBJECT_FIRST = 288,                                 // 45 push, pull and object rows
        CUR_FWDL_TO_JUMP = 333, CUR_FWDR_TO_JUMP, CUR_JUMP_TO_FWDL,
        ANI_S_KNEEL = 336, ANI_S_LOOK, ANI_S_POINT,
        ANI_D = 339,                                            // D1 to D4
        ANI_S_WEAPON = 343,                                     // S_{W}, per weapon mode
        ANI_NEXT_WALKMODE = 344,                                // nextWalkModeAni
        NUM_ROWS = 344
    };

    // Whether a row holds one handle per weapon mode, and where it starts.
    static bool     IsModeRow(int row);
    static int      GetNumHandles();

    // The handle of a row and weapon mode (mode 0 for single rows); null out
    // of range. Slot: the same as a place to write; a row or mode out of
    // range gives a scratch place that no reader sees.
    zCModelAniInst* GetAni(int row, int mode = 0) const;
    zCModelAniInst*& Slot(int row, int mode = 0);

    // Walk prefix {W} and fight word {F} of a weapon mode ("" outside 0 to 9;
    // no fight word for mode 0); talent mask and bit (0 and -1 without talents).
    static const char* GetWalkPrefix(int weaponMode);
    static const char* GetFightWord(int weaponMode);
    static int      GetTalentMask(int weaponMode);
    static int      GetTalentBit(int weaponMode);
    // Walk word of walk modes 0 to 2 ("RUN", "WALK", "SNEAK"), else "".
    static const char* GetWalkWord(int walkMode);

                    oCAniCtrl_Human();                          // no banking, the frame counter 0
                    ~oCAniCtrl_Human() override = default;

    // ---- zCObject, zCAIBase ----
    void            Archive(zCArchiver& arc) override;          // savegames only: the seven entries
    void            Unarchive(zCArchiver& arc) override;
    void            DoAI(zCVob*, int&) override {}
    void            StartStandAni() override;                   // curStand, start mode 0

    // ---- binding and guild values ----
    void            SetVob(oCNpcInterface* character);
    void            ApplyGuildValues();
    void            CopyAnglesToDegrees();

    // ---- the table ----
    void            BuildAniTable();
    void            BuildMoveAniTable();
    void            BuildFightAniTable(int weaponMode);

    // ---- walk modes, stands, fight slots ----
    void            SetWalkMode(int walkMode);
    void            InitStandAni();
    void            ResetToRunStand();
    void            SetStandAni(int walkMode, const zTEXT& name);
    void            ReplaceNextAni(zCModelAniInst* oldAni, zCModelAniInst* newAni);
    void            LinkTransitionsToStand(zCModelAniInst* stand);
    void            SelectFightAnis(int weaponMode);
    int             GetOptimalFrame(zCModelAniInst* ani);

    // ---- walk-mode transitions, water walking, always-walk ----
    // The Start operations prepare nextWalkModeAni and nextWalkMode and
    // return 1 when a usable transition was found; they start nothing.
    int             StartWalkModeTransition(int target);        // 0 run, 1 walk, 2 sneak
    int             StartSneakTransition();                     // the sneak key
    void            ApplyWalkModeTransition();                  // starts the prepared transition
    int             CheckWaterWalkMode();                       // 1 while in deep water
    void            ToggleAlwaysWalk(int keyDown);              // toggles once per key press
    int             IsAlwaysWalk();                             // the switch, for the player only
    void            CheckStandAni();                            // per-frame stand upkeep
    void            StopLayer20Anis();                          // every animation of layer 20

    // ---- standing, starting, stopping, turning, looking ----
    int             IsInStandState();                           // may swap the stand and wake a sleeper
    int             IsInJumpStand() const;
    int             IsWalkingForward() const;
    int             IsFallen() const;
    int             IsInAim() const;
    int             IsInFixedPose() const;                      // hanging, fallen, dead, seated, lying
    float           Turn(float rate, int startAni);             // the angle turned this frame
    void            TurnInPlace(float angle);                   // unscaled, regardless of the turning switch
    int             StartForward();                             // the water check's result
    int             StandUp();
    void            WalkForwardSteps(int& counter);             // counts down per loop cycle
    void            WalkBackwardSteps(int& counter);
    void            StartBackward();
    void            JumpBack();
    int             StrafeLeftFromJumpStand();                  // 0
    int             StrafeRightFromJumpStand();                 // 0
    void            GoToStand();                                // waits for a foot-down moment
    int             RayTestForward(float distance);             // 1 when the ray hits
    void            SendCameraKeyEvents();                      // the player's camera keys
    virtual void    TurnHeadTowards(zCVob* target);             // null: look ahead
    void            TurnHeadBy(float dx, float dy);

    // ---- death ----
    int             CheckDeath();                               // 1: dead and handled

    // ---- standing jumps and ledges ----
    int             JumpUpOrForward();                          // 0 none, 1 low, 2 middle, 3 high, 4 forward
    int             IsLedgeInReach();                           // a ledge within reach of the head
    void            ClimbFromSwim();                            // grabs a ledge from the water
    void            BeginMoveFrame(zCVob* vob);                 // the movement AI's first three frame steps

    // jumps and falls
    // Per frame while the character jumps, climbs or falls; UpdateJump ends
    // in UpdateFall unless a flying forward jump runs. UpdateFall does
    // nothing unless the model flies. ProbeGroundAt: 1 when the ground drops
    // away beyond `dir` (its horizontal part is the probe), with the face of
    // the drop in `face` when the back ray finds it.
    void            UpdateJump();
    void            UpdateForwardJump();                        // while S_JUMP runs
    void            UpdateFall();
    int             ProbeGroundAt(const zVEC3& start, const zVEC3& dir, zVEC3& face);
    // The lift speed of a climb (units per ms): the climb's root rise from
    // the first frame of `jumpToRow` to the last of `toStandRow`, times
    // `rise`, less the ledge's height over the floor, spread over the loop
    // `loopRow`; 0 (with a warning) when the model gives no time to spread it over.
    float           GetClimbSpeed(int jumpToRow, int loopRow, int toStandRow, float rise) const;

    // ---- the swim and dive timer (limits of -1000000 or 0: none) ----
    void            SetSwimDiveTime(float swimSeconds, float diveSeconds);
    void            UpdateSwimDiveTimer();                      // per frame while swimming or diving
    int             GetDiveTimeDisplay() const;

    // ---- weapons: Start until 1, then Finish until 1 ----
    static zTEXT    GetWeaponModeName(int mode);                // the walk prefix {W}
    void            AppendWeaponModeName(zTEXT& text);          // of the present fight mode
    int             StartDrawWeapon(int mode);                  // 1: the chosen weapon stand is active
    int             SwitchWeapon(int step);                     // 1: a switch was started
    int             FinishDrawWeapon();                         // 1: curStand is active
    int             StartRemoveWeapon();                        // 1: the weapon stand is active
    int             FinishRemoveWeapon();                       // 1: curStand is active

    // ---- accessors ----
    int             GetWalkMode() const { return walkMode; }
    void            SetHitCheckArmed(int armed) { hitCheckArmed = armed; }
    void            SetParadeAttacker(oCNpcInterface* attacker) { paradeAttacker = attacker; }
    int             IsParadingAgainst(const oCNpcInterface* other) const { return other == paradeAttacker; }
    int             GetAttackOptimalFrame() const { return GetAni(ANI_ATTACK) ? optimalFrame : 0; }

    // ---- the process-wide state ----
    static oTGilValues gilValues;                               // bound to "GIL_VALUES"
    static int      gilValuesIndex;                             // its symbol index, -1 until found
    static int      alwaysWalk;                                 // 0 at start
    static int      walkKeyLatch;                               // 1 at start
    static int      turningEnabled;                             // 1 at start; the console's turn command
    static void     ResetStatics();                             // every character static's start value (tests)

    // Every lookup of a table build, as it happens (tools); null: none.
    static void     (*lookupHook)(int row, int weaponMode, const zTEXT& name, zCModelAniInst* ani);
    // Every camera key event as it is reported (tools); null: none.
    static void     (*cameraEventHook)(int code);

    // ---- the data, in this order after the movement AI's ----
    int             walkMode = 0;
    oCAniCtrl_Human* humanAI = nullptr;                         // the human AI: the object itself
    oCNpcInterface* npc = nullptr;                              // not owned
    int             weaponMode = 0;
    int             wmodeLast = 0;
    int             wmodeSelect = 0;
    int             changeWeapon = 0;
    int             fightTalentBit = 0;
    int             nextWalkMode = 0;
    oCNpcInterface* paradeAttacker = nullptr;
    zCModelNodeState* hitLimbNodes[4] = {};
    float           swimTimeLimit = 0.0f;                       // ms
    float           diveTimeLimit = 0.0f;                       // ms; -1000000: no limit
    float           diveTime = 0.0f;                            // ms
    float           floorSlopeMaxDeg = 0.0f;                    // the five angles in degrees (the tuning panel)
    float           bounceSlopeDeg = 0.0f;
    float           wallHeadingMaxDeg = 0.0f;
    float           wallHorizMaxDeg = 0.0f;
    float           ledgeGroundMaxDeg = 0.0f;
    float           lookX = 0.0f;
    float           lookY = 0.0f;
    // The rows, NUM_HANDLES of them, made on the first write: a character
    // that never gets a model (most made in tools, far ones never drawn)
    // carries no table, and reading an absent table gives null handles.
    enum { NUM_HANDLES = 1217 };
    std::unique_ptr<zCModelAniInst*[]> aniTable;
    int             optimalFrame = 0;
    int             defendFrames = 0;
    float           attackerFrame = 0.0f;
    int             paradePending = 0;
    int             paradeDue = 0;
    int             paradeOptFrame[3] = {};
    int             hitInRange = 0;
    int             contactFound = 0;
    zVEC3           contactPoint = zVEC3(0.0f);
    zTEXT           hitLimbName;
    int             hitCheckArmed = 0;
    float           moveDone = 0.0f;
    float           moveNow = 0.0f;
    float           moveDistance = 0.0f;
    zCModelAniInst* moveAni = nullptr;

    // melee: attacks, the hit test, parades, animation-driven steps
    // (oAniCtrl_Human_Melee.cpp)
    void            StartAniWithMove(zCModelAniInst* ani, float distance);  // a running move ignores the call
    void            UpdateAniMove();                            // per frame: the move by the ani's progress
    void            StartAttackAni(zCModelAniInst* ani);        // arms the hit check; null: nothing
    void            ReadHitDefinition();                        // the optimal frame and limbs from fired tags
    void            CheckMeleeHit();                            // per frame while armed
    void            CreateMetalSparks(const zVEC3& point);      // an effect vob the world owns
    oCNpcInterface* HitVobWithNode(const zTEXT& nodeName);      // a guild-19 NPC touched, else null
    int             CheckParadeAgainst(oCNpcInterface* attacker);   // 1: the parade is due or was
    int             HasPendingParade() const { return paradePending && !paradeDue ? 1 : 0; }
    void            StartParade(oCNpcInterface* attacker, int ownValue, int attackerValue);
    int             IsDefending() const;                        // 1 defending, 2 a hit pending, else 0
    int             EnterFightStand();                          // 1: the aim stand runs alone
    // The parade against a weapon value: 0 left, 1 middle, 2 short.
    static int      ChooseParade(int ownValue, int attackerValue);

    // What the item layer answers for an object a limb touched (mobs and
    // items sit above this layer); without these calls objects are ignored.
    struct zTMeleeObjectCalls {
        // The attack sound's target class: 2 an interactive object (hit as
        // well), 1 an item (heard only), 0 none; its sound material.
        int         (*GetTargetKind)(zCVob* vob, int& material) = nullptr;
        void        (*Hit)(zCVob* vob, int damage) = nullptr;
    };
    static zTMeleeObjectCalls meleeObjectCalls;

    // Objects the limbs of the present attack have hit: each one once.
    std::vector<zCVob*> limbHitObjects;

protected:
    // A deriving class that starts the movement AI otherwise (zAIPL_START_...)
    // says so here: its values are then written once.
    explicit        oCAniCtrl_Human(int movementStart);

private:
    void            TouchWithLimb(zCModelNodeState* limb, oCNpcInterface* enemy);  // the first vob it touches
    void            StrikeObject(zCVob* object, const zTEXT& limbName);         // sound, and damage for mobs

private:
    // Model helpers: null handles and a missing model are tolerated.
    bool            IsActive(zCModelAniInst* ani) const;
    bool            IsAlone(zCModelAniInst* ani) const;
    bool            IsActiveByName(const char* name) const;
    bool            IsAloneByName(const char* name) const;
    void            Start(zCModelAniInst* ani);
    zCModelAniInst* FindAni(const zTEXT& name) const;
    static void     PrintMessage(const char* text);             // the game's message window
    // nextWalkModeAni := the named transition; 1 when it is usable.
    int             PrepareTransition(const zTEXT& standing, const zTEXT& moving, int target);
    int             PresentFightMode() const;
    int             StartForwardOrStandUp(bool standUp);
    int             StartJump(int row, int result);
    zCModelAniInst* WeaponStand(int mode) const;                // S_{W} of a mode             // starts the row, returns the result
    void            LeavePosture(const char* transition, bool toStand);
    void            WalkSteps(int& counter, int loopRow, int stopRow, bool fromStand);
    // Starts the left or right stop by the loop's progress; false when the loop is not active.
    bool            StopAtFootDown(int loopRow, int stopLRow, int stopRRow, float leftEdge, float rightLow,
                                   float rightHigh);

    // One lookup: the handle of `name` in the model, stored in the row.
    void            Look(int row, int mode, const zTEXT& name);
    // Composes a pattern ('%' = a, '#' = b) into the name buffer and looks it up.
    void            LookPattern(int row, int mode, const char* pattern, const char* a, const char* b = "");
    void            LookFixed(const int* rows, int count);
    // The movement stem's nineteen rows from `firstRow` for one mode.
    void            LookStem(int firstRow, int mode, const char* stem);
    // The nineteen current walk slots from the stem rows of a mode.
    void            CopyStemToCurrent(int firstRow, int mode);
    bool            IsUsableStand(zCModelAniInst* ani) const;
    bool            CheckWeaponMode(int weaponMode, const char* where) const;
    zTEXT           nameBuffer;
    zCModelAniInst* scratchSlot = nullptr;
};
