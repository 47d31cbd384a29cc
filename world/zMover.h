// ============================================================================
//  zMover.h - movers: doors, gates, lifts and platforms
//
//  A trigger that moves itself along a list of keyframes (world position and
//  rotation) when it is triggered, touched or damaged, with one of five
//  behaviours: doors that toggle, follow trigger/untrigger pairs or close
//  after a time, endless loops, and jumps between single keys. Having opened
//  it fires its own trigger targets, having closed it untriggers them, so
//  movers chain. A mover showing an animated model plays the model's
//  transition animations instead of moving. A locked mover opens only for
//  its key, the vob named respondToVobName.
//
//  Keyframes come from the archive (28 bytes each) or from a chain of vobs
//  named like vobChainName (LIFT0, LIFT1, ...), read when the world has read
//  its vob tree. A savegame brings a chain mover back where it was, silently;
//  a level load places it at its first key.
//
//  Named sounds are loaded once per name and played at the mover through
//  replacement slot 1; the moving sound loops on slot 2.
// ============================================================================
#pragma once

#include "zTrigger.h"
#include "zWorldServices.h"

#include <vector>

// Behaviours (zCMover::moverBehavior)
enum {
    zMOVER_2STATE_TOGGLE       = 0,
    zMOVER_2STATE_TRIGGER_CTRL = 1,
    zMOVER_2STATE_OPEN_TIME    = 2,
    zMOVER_NSTATE_LOOP         = 3,
    zMOVER_NSTATE_SINGLE_KEYS  = 4,
};

// States (zCMover::moverState)
enum {
    zMOVER_STATE_OPEN    = 0,
    zMOVER_STATE_OPENING = 1,
    zMOVER_STATE_CLOSED  = 2,
    zMOVER_STATE_CLOSING = 3,
};

// Position interpolation (zCMover::posLerpType)
enum {
    zMOVER_LERP_LINEAR = 0,
    zMOVER_LERP_CURVE  = 1,
};

// Speed shaping (zCMover::speedType)
enum {
    zMOVER_SPEED_CONST              = 0,
    zMOVER_SPEED_SLOW_START_END     = 1,
    zMOVER_SPEED_SLOW_START         = 2,
    zMOVER_SPEED_SLOW_END           = 3,
    zMOVER_SPEED_SEG_SLOW_START_END = 4,
    zMOVER_SPEED_SEG_SLOW_START     = 5,
    zMOVER_SPEED_SEG_SLOW_END       = 6,
};

// One keyframe; also its 28-byte archive record (little-endian floats).
struct zTMoverKeyframe {
    zVEC3           pos;                                        // world space
    zQUAT           quat;                                       // x y z w, scalar last
};
static_assert(sizeof(zTMoverKeyframe) == 28, "a keyframe is 28 bytes");

class zCMover : public zCTrigger {
    zCLASS_DECLARATION(zCMover)
public:
                    zCMover();                                  // closed; reacts to OnTrigger only
                    ~zCMover() override;

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    void            FrameHook() override;                       // open time, then one step
    void            PostLoadHook() override;                    // keyframes from the vob chain
    using zCVob::SetVisual;
    void            SetVisual(zCVisual* visual) override;       // a model makes a model mover

    void            OnTrigger(zCVob* other) override;
    void            OnUntrigger(zCVob* other) override;         // 2STATE_TRIGGER_CTRL only
    void            OnTouch(zCVob* other) override;             // while moving: damage, then back off
    void            OnDamage(zCVob* other, float damage) override;

    // ---- reactions and state changes ----
    void            TriggerMover(zCVob* other);
    void            StartOpening();
    void            FinishedOpening();
    void            StartClosing();
    void            FinishedClosing();
    void            InvertMovement();
    void            MoveToKeyframe(int key);                    // single keys, at rest only
    int             IsKeyToThisMover(zCVob* other) const;
    void            Unlock(zCVob* other);

    // ---- moving along the keys ----
    void            StartMove(float keyframe, float direction);
    void            SetToKeyframe(float keyframe);              // with the end rules; < 2 keys: nothing
    void            AdvanceKeyframe();                          // by the frame time
    void            InterpolateKeyframes();                     // places the mover
    void            AdvanceMover();                             // the per-frame step

    static zTMoverKeyframe GetKeyframe(zCVob* vob);             // null: origin, identity rotation
    void            UpdateInternals();                          // moving sound and model after a read
    void            SetKeyframes(const zTMoverKeyframe* keys, int count);
    int             GetNumKeyframes() const { return keyframes.GetNumInArray(); }

    // ---- the data, in this order ----
    zCArray<zTMoverKeyframe> keyframes;
    zVEC3           actKeyPosDelta = zVEC3(0.0f);
    float           actKeyframeF = 0.0f;
    int             actKeyframe = 0;
    int             nextKeyframe = 0;
    float           moveSpeedUnit = 0.0f;                       // keyframe units per ms
    float           advanceDir = 0.0f;                          // +1, -1, 0 at rest
    int             moverState = zMOVER_STATE_CLOSED;
    int             numTriggerEvents = 0;
    float           stayOpenTimeDest = 0.0f;                    // frame-clock ms; 0 none
    zTEXT           vobChainName;
    zCVisual*       model = nullptr;                            // the visual when a model; not owned
    zTSoundHandle   moveSoundHandle = 0;
    zCSoundFX*      moveSound = nullptr;                        // one reference held
    float           moveSpeed = 0.3f;                           // world units per ms
    float           stayOpenTimeSec = 2.0f;
    float           touchBlockerDamage = 0.0f;
    uint8_t         moverLocked = 0;
    int             moverKind = 0;                              // 0 keyframes, 1 model
    int             moverBehavior = zMOVER_2STATE_TOGGLE;
    int             posLerpType = zMOVER_LERP_CURVE;
    int             speedType = zMOVER_SPEED_SLOW_START_END;
    zTEXT           sfxOpenStart, sfxOpenEnd, sfxMoving, sfxCloseStart, sfxCloseEnd, sfxLock, sfxUnlock, sfxUseLocked;

protected:
    bool            KeepsAwake() const override;                // moving, or counting its open time

private:
    void            PlayNamedSound(const zTEXT& name);          // loaded once per name, slot 1
    void            StartMovingSound();
    void            StopMovingSound();
    void            ReleaseSounds();
    void            SetAwake(bool awake);
    void            RestoreSavedPlace();                        // a savegame's chain mover: no events
    void            UpdateSegment();                            // delta and speed of the current key pair
    void            FinishMove();                               // arrived: opening and closing end
    bool            TwoState() const { return moverBehavior <= zMOVER_2STATE_OPEN_TIME; }
    zVEC3           KeyPos(int index) const;                    // wrapped into the keys

    struct zTNamedSound {
        zTEXT       name;
        zCSoundFX*  sound;
    };
    std::vector<zTNamedSound> namedSounds;                      // one reference each
    bool            readFromSaveGame = false;                   // until PostLoadHook
};
