// ============================================================================
//  zTrigger.h - the trigger: the invisible switch of a level
//
//  A touch-only vob that reacts to being triggered, touched or damaged: when
//  the activating vob passes its filter it sends OnTrigger to every vob of
//  its world named `triggerTarget`, at once or after a delay, once or again
//  and again; OnUntrigger and OnUntouch pass on as OnUntrigger. Movers,
//  teleporters and jumpers derive from it.
//
//  Delays and repeats run on the vob timer. A trigger wakes itself when it
//  arms its timer and goes back to sleep when nothing is pending, so a
//  delayed firing needs nobody else to keep it awake; a subclass that has
//  its own reason to stay awake says so through KeepsAwake. The activating
//  vob is remembered by its ID and looked up when a delayed or repeated
//  firing happens: a vob gone meanwhile is passed on as null.
// ============================================================================
#pragma once

#include "zVob.h"

// Repeat kinds (zCTrigger::repeatTrigger)
enum {
    zTRIGGER_RT_NONE            = 0,
    zTRIGGER_RT_REPEAT          = 1,
    zTRIGGER_RT_REPEAT_TOUCHING = 2,
};

// Filter bits (zCTrigger::filterFlags)
enum {
    zTRIGGER_REACT_ON_TRIGGER = 0x01,
    zTRIGGER_REACT_ON_TOUCH   = 0x02,
    zTRIGGER_REACT_ON_DAMAGE  = 0x04,
    zTRIGGER_RESPOND_OBJECT   = 0x08,
    zTRIGGER_RESPOND_PC       = 0x10,
    zTRIGGER_RESPOND_NPC      = 0x20,
    zTRIGGER_FILTER_ALL       = 0x3F,
};

class zCTrigger : public zCVob {
    zCLASS_DECLARATION(zCTrigger)
public:
                    zCTrigger();                                // touch-only volume, dynamic collision on

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    void            TimerHook() override;                       // delayed and repeated firing

    // ---- virtual operations after those of zCVob ----
    virtual zTEXT   GetTargetName() { return triggerTarget; }
    virtual int     MayFire(zCVob* other);                      // wait, null, kind, then exact name

    // ---- activation ----
    void            TryActivate(zCVob* other);                  // MayFire, then ActivateTrigger
    void            ActivateTrigger(zCVob* other);              // now or after fireDelaySec; empty target: nothing
    void            FireTargets(zCVob* other);                  // OnTrigger to every target, then booked
    void            UntriggerTargets(zCVob* other);             // OnUntrigger to every target, no filter

    void            OnTrigger(zCVob* other) override;
    void            OnUntrigger(zCVob* other) override;
    void            OnTouch(zCVob* other) override;
    void            OnUntouch(zCVob* other) override;
    void            OnDamage(zCVob* other, float damage) override;   // damage > 0 and > damageThreshold

    zCVob*          GetSavedOtherVob();                         // looked up by ID in the home world; null when gone
    bool            IsTimerPending() const { return IsTimerArmed(); }
    float           GetTimerRemaining() const;                  // ms until the pending timer is due

    // ---- the data, in this order ----
    uint8_t         filterFlags = zTRIGGER_FILTER_ALL;
    zTEXT           respondToVobName;
    uint8_t         numTriggerToActivate = 0;                   // archived only
    int16_t         numCanBeActivated = -1;                     // counts firings down while positive
    float           retriggerWaitSec = 0.0f;
    float           damageThreshold = 0.0f;
    zTEXT           triggerTarget;
    float           fireDelaySec = 0.0f;
    int             repeatTrigger = zTRIGGER_RT_NONE;
    float           nextTimeTriggerable = 0.0f;                 // frame-clock ms
    int             savedOtherVobID = 0;                        // valid with hasSavedOtherVob
    bool            hasSavedOtherVob = false;

protected:
    void            ArmTimer(float delayMs);                    // wakes the trigger
    void            SleepUnlessBusy();                          // asleep when no timer is pending and !KeepsAwake
    virtual bool    KeepsAwake() const { return false; }        // a subclass's own reason to stay awake
    bool            DamageActivates(float damage) const         // react bit, damage > 0 and > the threshold
    {
        return (filterFlags & zTRIGGER_REACT_ON_DAMAGE) && damage > 0.0f && damage > damageThreshold;
    }
    bool            wokeForTimer = false;                       // the trigger woke itself for its timer

    // Sends one event to every vob named triggerTarget; nested sends deeper
    // than a level can sensibly chain (a trigger aimed at itself) are
    // reported and cut.
    void            SendToTargets(zCVob* other, bool trigger);
};
