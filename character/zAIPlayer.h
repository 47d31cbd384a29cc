// ============================================================================
//  zAIPlayer.h - the movement AI of every walking character
//
//  Root motion moves a character; zCAIPlayer keeps it honest against the
//  level. Every frame it measures floor, ceiling and water under and over the
//  vob, keeps the feet on the floor, starts falls, refuses steps that are too
//  high, slides and bounces on steep floors, stops before chasms, pushes the
//  body out of walls and turns it along them, grabs ledges in mid-air, and
//  spawns splash and dust effects. It works only through world ray tests and
//  the vob's movement bracket; it decides nothing about where to go: the
//  human AI above it runs the frame's steps in this order:
//
//    BeginFrame, DetectFloorAndWater, CheckFallOrStep, ReactToCollision
//    (1: skip the next two), UpdateAirState, the AI's own decisions (with
//    StopIfRequested before a movement), EndFrame; the vob's EndMovement
//    then asks HasPendingCollision and calls OnCollision and
//    ResolvePendingCollision.
//
//  Distances in world units, angles in radians unless named ...Deg, times in
//  milliseconds of the frame clock. Every pointer is borrowed.
// ============================================================================
#pragma once

#include "zAIBase.h"
#include "zAlgebra.h"
#include "zObject.h"

#include <cstdint>
#include <span>

class zCModel;
class zCModelAniInst;
class zCModelNodeState;
class zCPolygon;
class zCVob;
class zCWorld;

// Move states (zCAIPlayer::moveState)
enum {
    zMV_STATE_GROUND = 0,
    zMV_STATE_AIR    = 1,
    zMV_STATE_SWIM   = 2,
    zMV_STATE_DIVE   = 3,
};

// stateBits
enum {
    zAIPL_COLLISION_ALLOWED = 0x01,
    zAIPL_COLLISION_ON      = 0x02,
    zAIPL_COLLISION_PENDING = 0x04,
    zAIPL_BLOCK_REPORTED    = 0x08,
    zAIPL_DUST_PENDING      = 0x10,
};

// configBits
enum {
    zAIPL_GROUND_ALIGN      = 0x01,
    zAIPL_DETECT_CHASMS     = 0x02,
    zAIPL_WALL_RESPONSE     = 0x04,
    zAIPL_STUMBLE_REACTION  = 0x08,
    zAIPL_SNAP_TO_FLOOR     = 0x10,
};

class zCAIPlayer : public zCAIBase {
    zCLASS_DECLARATION(zCAIPlayer)
public:
                    zCAIPlayer();                               // banking on, a random frame counter
                    ~zCAIPlayer() override = default;

    // ---- zCAIBase ----
    void            DoAI(zCVob*, int&) override {}
    int             HasPendingCollision() override;            // blockReported, else CheckCeilingFloorHit
    void            OnCollision(const zTCollisionReport& report, int& restart) override;   // collisionPending
    void            ResolvePendingCollision(const zVEC3& moveDelta, int& restart) override; // by collisionKind
    virtual void    StartStandAni() {}                          // the base starts nothing

    // ---- binding and switches ----
    void            SetVob(zCVob* vob);
    void            InitFromModel(zCVob* vob);                  // the model, head and measures from its scaled box
    void            SetCollisionEnabled(int on);
    void            SetPhysicsEnabled(int on);
    void            StartPhysicsWithVelocity();
    // A configBits switch (zAIPL_GROUND_ALIGN ... zAIPL_SNAP_TO_FLOOR) on or off.
    void            SetCollisionReaction(int configBit, int on);
    int             SetMoveState(int state) { return moveState = state; }
    int             GetWaterLevel() const { return waterLevel; }

    // ---- the frame's steps (zAIPlayer_Floor.cpp) ----
    void            BeginFrame(zCVob* vob);
    void            DetectFloorAndWater();
    void            CheckFallOrStep();
    int             CheckSlope();                               // 1: a slide, bounce or slide animation began
    int             CheckCeilingFloorHit();
    int             UpdateAirState();                           // 1: stopped before a chasm
    int             CheckChasm();
    int             IsOnGround() const;
    int             IsSliding() const;
    void            EndFrame();

    // ---- walls and room (zAIPlayer_Walls.cpp) ----
    void            ProbeWalls();
    void            RespondToWall(const zVEC3& move, const zVEC3& normal, float agreement, int& result);
    void            ApplyTurnImpulse();
    int             HasRoomInDirection(const zVEC3& dir);
    int             HasRoomForward();
    int             HasRoomBackward();
    int             HasRoomRight();
    int             HasRoomLeft();

    // ---- ledges, reactions, effects (zAIPlayer_Ledge.cpp) ----
    int             DetectLedge(int fromFeet);
    void            GrabLedge(const zTEXT& aniName);
    int             ReactToCollision();                         // 1: a reaction replaces the AI's decisions
    void            CreateEffects();                            // splash and dust

    // ---- the model and the vob ----
    float           GetModelHeight() const;
    float           GetModelFeetY() const;
    void            PlaceFeetAt(float y);
    zVEC3           GetHandsMidpoint() const;
    zVEC3           GetFeetMidpoint() const;
    void            StartAniByName(const zTEXT& name);
    void            StartAniIfGrounded(zCModelAniInst* ani);
    int             StopIfRequested(zCModelAniInst* standAni);
    void            ResetBank();
    void            UpdateBank();
    void            PitchClamped(float degrees);
    int             IsFlying() const;                           // an active animation flies

    // Texts of the frame's events; shows nothing unless a hook is set.
    static void     (*traceHook)(const zCAIPlayer& ai, const zTEXT& text);
    void            TraceText(const zTEXT& text) const;

    // ---- the data, in declaration order ----
    zCVob*          vob = nullptr;
    zCModel*        model = nullptr;
    zCWorld*        world = nullptr;
    zVEC3           centerPos = zVEC3(0.0f);
    zVEC3           snapPos = zVEC3(0.0f);
    float           feetY = 0.0f;
    float           headY = 0.0f;
    float           floorY = 0.0f;
    float           prevFloorY = 0.0f;
    float           ceilingY = 0.0f;
    float           aboveFloor = 0.0f;
    int             waterLevel = 0;                             // 0 dry, 1 wading, 2 deep
    float           waterDepth = 0.0f;
    float           waterY = 0.0f;
    int             prevWaterLevel = 0;
    zVEC3           velocity = zVEC3(0.0f);
    float           speedSq = 0.0f;
    zCPolygon*      floorPoly = nullptr;
    int             floorIsVob = 0;
    zCPolygon*      ceilingPoly = nullptr;
    uint8_t         stateBits = 0;                              // zAIPL_COLLISION_ALLOWED ...
    int             prevMoveState = 0;
    int             moveState = 0;                              // zMV_STATE_...
    int             ledgeFound = 0;
    zVEC3           ledgePos = zVEC3(0.0f);
    zVEC3           ledgeDir = zVEC3(0.0f);
    int             stopRequest = 0;
    float           fallDistance = 0.0f;
    float           fallStartY = 0.0f;
    int             collisionKind = 0;                          // 0 none, 1 sloped ceiling, 2 floor too steep
    zVEC3           slideNormal = zVEC3(0.0f);
    float           probeReach = 0.0f;
    zCModelNodeState* headNode = nullptr;
    float           climbSpeed = 0.0f;
    int             climbPhase = 0;
    int             frameCounter = 0;
    // configuration
    float           spaceProbeDist = 0.0f;
    float           chasmProbeDist = 0.0f;
    float           stepHeight = 0.0f;
    float           jumpUpHeadroom = 0.0f;
    float           wadeDepth = 0.0f;
    float           swimDepth = 0.0f;
    float           ledgeReach = 0.0f;
    float           jumpUpForce = 0.0f;
    float           ledgeMidHeight = 0.0f;
    float           ledgeHighHeight = 0.0f;
    float           floorSlopeMax = 0.0f;
    float           bounceSlope = 0.0f;
    uint8_t         configBits = 0;                             // zAIPL_GROUND_ALIGN ...
    float           wallHeadingMax = 0.0f;
    float           wallHorizMax = 0.0f;
    float           ledgeGroundMax = 0.0f;
    // turn impulse and banking
    float           turnImpulseTime = 0.0f;
    zVEC3           turnImpulseAxis = zVEC3(0.0f);
    float           turnImpulseSign = 0.0f;
    float           bankFactor = 0.0f;
    float           bankTarget = 0.0f;
    float           bankRate = 0.0f;
    float           bankMaxDegrees = 0.0f;
    uint8_t         bankEnabled = 0;

    // Ray tests cast since construction (traces and benchmarks).
    int             numRays = 0;
    // Set by BeginFrame when the vob's place is not a finite point: the
    // frame's other steps then do nothing (reported once per frame).
    int             frameInvalid = 0;

protected:
    // How a deriving class starts the movement AI, each value written once:
    // the banking defaults or none, the collision allowed or not, the random
    // frame counter kept or 0. The counter is drawn in every case: the draw
    // moves the random sequence that later draws read.
    enum {
        zAIPL_START_BANKING         = 0x01,
        zAIPL_START_COLLISION       = 0x02,
        zAIPL_START_RANDOM_FRAME    = 0x04,
    };
    explicit        zCAIPlayer(int startFlags);

    bool            HasBit(uint8_t bit) const { return (stateBits & bit) != 0; }
    void            SetBit(uint8_t bit, bool on) { stateBits = on ? (stateBits | bit) : (stateBits & ~bit); }
    bool            HasConfig(uint8_t bit) const { return (configBits & bit) != 0; }
    bool            Ready() const { return vob && world && model && !frameInvalid; }
    // A ray test ignoring the character's own vob; nearest or first hit.
    int             Ray(const zVEC3& start, const zVEC3& ray, int flags, bool nearest = true);
    void            StartAni(const zTEXT& name, int startMode = 0);
    void            SpawnEffect(const char* emitterName, bool dust);
};

std::span<const zTClassEntry> zGetCharacterClassList();
