// ============================================================================
//  oAIHuman.h - oCAIHuman, the AI object of every human character
//
//  One object holds a character's movement physics, its animation table and
//  its human AI: oCAIHuman derives from the animation controller, which
//  derives from the movement AI. It is bound to its NPC with Init and is the
//  NPC's vob AI. It keeps a list of vobs the character does not collide with
//  and the interactive object in use (saved in savegames), and rates the
//  threat of the armed enemies near the player for the music.
//
//  The near-enemy list is one for the whole program (the player's); an NPC
//  that is destroyed or leaves the player's world is never read from it.
//  Main thread only.
// ============================================================================
#pragma once

#include "oAniCtrl_Human.h"
#include "zBlockPool.h"
#include "zString.h"

#include <forward_list>
#include <vector>

class CFXVis_Base;
class oCAI_NpcManager;
class oCNpcInterface;
class oCMobInter;
class oCNpc;
class zCAICamera;
class zCVob;
class zCWorld;
template <class T> class zCArray;

class oCAIHuman : public oCAniCtrl_Human {
    zCLASS_DECLARATION(oCAIHuman)
public:
                    oCAIHuman();
                    ~oCAIHuman() override;
    // Every character binds one: they come from a pool, side by side.
    zBLOCKPOOL_OPERATORS(oCAIHuman)

    // ---- zCObject, zCAIBase ----
    void            Archive(zCArchiver& arc) override;          // the controller's, then "mobInteract" in savegames
    void            Unarchive(zCArchiver& arc) override;        // the controller's, then Init and "mobInteract"
    int             CanCollideWith(zCVob* vob) override;        // 0 for a vob on the ignore list
    // One frame of the character: sleep by the distance to the player,
    // death, the physics, the collision reaction, jumps, the NPC's or the
    // player's decisions, the animation-driven move, the physics' end, the
    // movement bracket closed, the damage out of water.
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    // A guild-30 creature in water loses a hit point a second and dies.
    void            UpdateOutOfWaterDamage();

    // ---- binding ----
    void            Init(oCNpcInterface* character);            // controller bound, bank reset
    // Init for a controller read from a savegame: binding builds the model's
    // animation table, which starts at the model's first stand; the walk
    // mode read is set again.
    void            InitKeepingWalkMode(oCNpcInterface* character);

    // ---- what the NPC state machine runs each frame (oFightAI.cpp) ----
    int             GetUpFromGround();                          // 1: a stand-up from a lone fallen or hang pose
    void            RunFightStep();                             // an AIT_FIGHT of its own, executed at once
    void            UpdateDialogTimer();                        // the talk timer runs out: program state 0
    oCNpc*          GetNpc() const;                             // null when the character is no oCNpc

    // ---- the ignore list ----
    void            AddIgnoredVob(zCVob* ignored);
    void            RemoveIgnoredVob(zCVob* ignored);           // the first node holding it

    // ---- debug display ----
    void            SetDebugDisplay(int on) { showDebug = on; }
    int             GetDebugDisplay() const { return showDebug; }

    // ---- the threat around the player ----
    // The armed, living NPCs within 600 of the player that see it, gathered
    // from the player's world; the list replaces the previous one.
    void            CollectNearEnemies();
    // 2 an enemy of the list attacks; 1 the enemies' attribute 6 together
    // reach the player's; else 0.
    int             RateThreat();
    virtual int     GetThreatLevel() { return RateThreat(); }
    static const std::vector<oCNpc*>& GetNearEnemies();

    // ---- the camera modes of the stand, the run and the fight ----
    // By a fight mode (-1: the NPC's own): magic 8 and above look through
    // "CamModMagic", bows 6 and 7 fight in "CAMMODRANGED", 1 to 5 in
    // "CAMMODMELEE"; 0 keeps the fight mode's text.
    void            SetCamModeForWeapon(int fightMode);
    static zTEXT    camModeStand;
    static zTEXT    camModeRun;
    static zTEXT    camModeFight;

    // ==== swimming, diving, fighting, weapon selection, magic and the camera modes ====
    // (oAIHuman_Swim.cpp, oAIHuman_Fight.cpp). The player's control calls
    // these with the keys of the framework's key table.
    enum {
        KEY_SHIFT = 16, KEY_CTRL = 17, KEY_ALT = 18, KEY_SPACE = 32,
        KEY_LEFT = 293, KEY_UP = 294, KEY_RIGHT = 295, KEY_DOWN = 296,      // the cursor block
    };
    static bool     IsKeyDown(int code);                        // the key table; codes outside it are up
    bool            IsRowActive(int row) const;                 // the table row's handle plays
    void            StartRow(int row);                          // a null handle starts nothing
    // Walk mode 4 or 5: the swim and dive loops, the surface, wading depth,
    // turns, pitch and the bank under water.
    void            SwimDiveControl();
    // The camera: "CAMMODRUN" and "CAMMODNORMAL" are refused while the camera
    // is in "CAMMODMELEE"; a target, when given, is the mode's only one.
    void            SetCameraMode(const zTEXT& mode, zCVob* target = nullptr);
    // Into camModeFight with these targets, unless jumping, climbing or
    // already there.
    void            ApplyFightCamMode(const zCArray<zCVob*>& targets);
    void            UpdateFightCamera();                        // the melee camera by the near enemies
    void            FightControl();                             // a weapon drawn: melee, ranged or magic
    void            RangedAimControl();                         // bow and crossbow
    void            MagicControl();
    void            LightningTest();                            // the lightning spell (id 6) held with Ctrl
    // The player first, then the NPCs within 2000 of it that it sees.
    void            CollectLightningTargets(zCArray<zCVob*>& targets);
    // The NPCs nearer than `range` to the player in its world, the player not.
    static void     GatherNpcsNearPlayer(float range, std::vector<oCNpc*>& npcs);
    void            WeaponSelectKeys();                         // weaponMode 2
    int             SpellBookKeys();                            // 1 when it acted on the magic book,
                                                                // kBodyGivenUp when it ended a control
                                                                // or transformation
    static constexpr int kBodyGivenUp = 2;
    void            GiveUpBody();                               // EndControl or EndTransform
    // Makes the lightning effect (the class "CFXVis_Lightning"); tests
    // replace it with a recording double. Null: no lightning.
    static CFXVis_Base* (*createLightning)();

    // The lightning of the test goes with this AI or with its world: the AI
    // destroys it while its owner stands in the world that holds its vob;
    // once the owner left that world, the world has it (and frees it with
    // the vob), and the AI forgets it without touching it.
    struct oTLightning {
        CFXVis_Base* effect = nullptr;
        zCVob*      vob = nullptr;                              // the effect's own
        int         vobID = 0;
        zCVob*      owner = nullptr;                            // the caster
        zCWorld*    world = nullptr;
        int         level = 0;
        float       timer = 0.0f;                               // seconds into the level
                    oTLightning() = default;
                    oTLightning(const oTLightning&) = delete;
        oTLightning& operator=(const oTLightning&) = delete;
                    ~oTLightning() { Destroy(); }
        CFXVis_Base* Get();                                     // null when none or no longer held
        void        Destroy();                                  // the effect and its vob, when still held
    };
    oTLightning     lightning;
    int             altWasDown = 0;                             // Alt in the previous swim frame
    int             selectUpLatch = 0;                          // Up and Down held in weapon selection
    int             selectDownLatch = 0;
    float           fightCamReturnTime = 0.0f;                  // ms since the fight camera was left
    // ==== end of swimming, fighting and camera modes ====

    static constexpr float kSleepDistance = 4000.0f;
    static int      programTurns;                               // the program may turn the player (1)
    static void     ResetStatics();                             // tests: the start values, an empty enemy list

    // ---- the data, in this order after the controller's ----
    std::forward_list<zCVob*> ignoreList;                       // not owned
    int             jumpRequested = 0;
    oCAI_NpcManager* npcAIManager = nullptr;                    // the NPC's, not owned
    int             showDebug = 0;
    zCAICamera*     cameraAI = nullptr;                         // not owned
    oCMobInter*     mobInteraction = nullptr;                   // not owned
    // The out-of-water damage's own two timers (ms): the controller's swim
    // and dive fields are not touched by it.
    float           waterTickTime = 0.0f;
    float           waterDamageTime = 0.0f;

    // ---- the player's keys (oAIHuman_Player.cpp) ----
    // The keys of the framework's key table steer the player: they start
    // the controller's animations and queue the NPC's commands, in the
    // order of PlayerControl's states (sliding, an object in use, the move
    // lock, weapon selection, looking around, a weapon drawn, swimming,
    // carrying, the walk cycle, then jump stand, jump, stand, hang, item
    // aim, fallen, kneeling, turning, pushing), then turning and focus.
    void            PlayerControl();
    // Stops and jumps of the walk loops at their phase points.
    void            WalkCycleControl();
    // A noise of kind 4 every 500 ms of movement (none sneaking); reset: at once.
    void            UpdateMoveNoise(int reset);
    int             UseAction();                                // Ctrl in the stand; 1 when it acted
    void            CarryControl();                             // an object carried in both hands
    void            PushControl();                              // an object pushed or pulled
    int             MobInteractionControl();                    // 0 once the object lets go
    int             StateKeys();                                // the keys by the state; 1: the step ends
    // The player: the game's (oCNpc::player), else the stand-in of scenes
    // whose characters are doubles (runners, tests, benchmarks).
    static oCNpcInterface* GetPlayer();
    static oCNpcInterface* scenePlayer;
    float           moveNoiseTime = 0.0f;                       // ms since the last movement noise
    zVEC3           pushLastPos = zVEC3(0.0f);                  // the player's place when the push last moved

};

// ----------------------------------------------------------------------------
//  oCAIHuman_Stand - keeps a vob on the ground: the floor within 1000 below
//  it is found each frame, the vob's box is put 4 above it and its physics
//  switched off. With nothing below, the vob stays where it is.
// ----------------------------------------------------------------------------
class oCAIHuman_Stand : public zCAIBase {
    zCLASS_DECLARATION(oCAIHuman_Stand)
public:
    void            DoAI(zCVob* vob, int& deleteRequested) override;
};
