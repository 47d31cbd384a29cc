// ============================================================================
//  zMover.cpp - movers: reactions, states, keyframe motion, vob chains,
//  sounds and the archive form
// ============================================================================
#include "zMover.h"

#include "zArchiver.h"
#include "zFrameClock.h"
#include "zRandom.h"
#include "zVisual.h"
#include "zVobArchiveCheck.h"
#include "zWorld.h"

#include <cmath>
#include <cstring>

// Moves a vob along a list of keyframes, or plays its model's animations, when it is triggered,
// touched or damaged. Events pass through TriggerMover, which checks the lock and then starts,
// reverses or delays a move according to moverBehavior. Each move goes through StartMove, which
// sets advanceDir; FrameHook then carries it on until advanceDir falls back to zero, and
// FinishMove plays the end sound and notifies the targets. The place on the path is actKeyframeF,
// whose whole part picks the segment and whose fraction is the way along it; actKeyframe,
// nextKeyframe, actKeyPosDelta and moveSpeedUnit are derived from it and must change together.
zCLASS_DEFINITION(zCMover)

zTMoverModelCalls zmoverModelCalls;

namespace {

// The names in these three lists are counted by hand in Unarchive (5, 2 and 7), so a name added
// here needs its count raised there.
const char* const kBehaviorChoices =
    "2STATE_TOGGLE;2STATE_TRIGGER_CTRL;2STATE_OPEN_TIME;NSTATE_LOOP;NSTATE_SINGLE_KEYS";
const char* const kLerpChoices = "LINEAR;CURVE";
const char* const kSpeedChoices =
    "CONST;SLOW_START_END;SLOW_START;SLOW_END;SEG_SLOW_START_END;SEG_SLOW_START;SEG_SLOW_END";
const char* const kWhere = "zCMover::Unarchive";

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Three position and four quaternion floats of 4 bytes each: 7 * 4 = 28.
constexpr int kKeyframeBytes = 28;
constexpr float kMaxCoordinate = 1.0e9f;                        // far beyond any level

// Not a modulo: whatever lies below the range gives the last key and whatever lies above gives the
// first. With n = 4, both -1 and -2 give 3, and 4 gives 0. The result is a valid index only when n
// is at least 1.
int Wrap(int index, int n)
{
    if (index < 0)
        return n - 1;
    if (index >= n)
        return 0;
    return index;
}

// The three easing curves map 0..1 onto 0..1 with both ends fixed, so a segment still starts and
// ends exactly on its keys. At t = 0.5 they give 0.5, about 0.29 and about 0.71.
float SlowStartEnd(float t) { return (std::sin(t * kPi - kHalfPi) + 1.0f) * 0.5f; }
float SlowStart(float t)    { return 1.0f - std::cos(t * kHalfPi); }
float SlowEnd(float t)      { return std::sin(t * kHalfPi); }

void PutFloat(uint8_t* out, float value)
{
    std::memcpy(out, &value, 4);                                // little-endian on every target we build for
}

float GetFloat(const uint8_t* in)
{
    float value;
    std::memcpy(&value, in, 4);
    return value;
}

// Rejects NaN, infinity and absurdly large values. This is also how a short archive entry is
// noticed, because Unarchive fills its buffer with 0xFF bytes beforehand and those read back as
// NaN.
bool KeyframeUsable(const zTMoverKeyframe& key)
{
    const float v[7] = {key.pos.x, key.pos.y, key.pos.z, key.quat.x, key.quat.y, key.quat.z, key.quat.w};
    for (float f : v)
        if (!std::isfinite(f) || std::fabs(f) > kMaxCoordinate)
            return false;
    return true;
}

} // namespace

// ----------------------------------------------------------------------------
//  Construction
// ----------------------------------------------------------------------------

zCMover::zCMover()
{
    collisionVolume = zVOB_CDVOLUME_LARGE_MESH;
    SetStaticCollision(false);
    staticVob = 1;
    ignoredByTraceRay = 0;
    // Touch and damage do not activate a new mover until these bits are set again. A mover already
    // in motion still reacts to touch, since OnTouch does not look at the bits in that case.
    filterFlags &= uint8_t(~(zTRIGGER_REACT_ON_TOUCH | zTRIGGER_REACT_ON_DAMAGE));
}

zCMover::~zCMover()
{
    ReleaseSounds();
}

// Clears the pointer and the list after releasing, so a second call, such as UpdateInternals
// followed by the destructor, does not release a reference twice. Entries may hold null, because
// PlayNamedSound also remembers failed loads.
void zCMover::ReleaseSounds()
{
    if (moveSound)
        moveSound->Release();
    moveSound = nullptr;
    for (zTNamedSound& named : namedSounds)
        if (named.sound)
            named.sound->Release();
    namedSounds.clear();
}

// A pending closing time counts as busy too: an open mover stands still, but FrameHook has to go
// on comparing the clock with stayOpenTimeDest.
bool zCMover::KeepsAwake() const
{
    return moverState == zMOVER_STATE_OPENING || moverState == zMOVER_STATE_CLOSING || advanceDir != 0.0f
           || stayOpenTimeDest != 0.0f;
}

// Waking takes effect directly, while going to sleep is only a request that SleepUnlessBusy
// decides.
void zCMover::SetAwake(bool awake)
{
    if (awake)
        SetSleepMode(zVOB_AWAKE);
    else
        SleepUnlessBusy();
}

// ----------------------------------------------------------------------------
//  Sounds
// ----------------------------------------------------------------------------

void zCMover::PlayNamedSound(const zTEXT& name)
{
    if (!zsound || name.empty())
        return;
    zCSoundFX* sound = nullptr;
    bool known = false;
    for (const zTNamedSound& named : namedSounds)
        if (named.name == name) {
            sound = named.sound;
            known = true;
            break;
        }
    if (!known) {
        sound = zsound->LoadSoundFX(name);
        // Stored even when the load returned null, so a missing sound is looked up once and not at
        // every play. The entry lasts until ReleaseSounds.
        namedSounds.push_back({name, sound});
    }
    if (sound)
        zsound->PlaySound3D(sound, this, 1);
}

void zCMover::StartMovingSound()
{
    if (zsound && moveSound)
        moveSoundHandle = zsound->PlaySound3D(moveSound, this, 2);
}

void zCMover::StopMovingSound()
{
    if (zsound && moveSound)
        zsound->StopSound(moveSoundHandle);
}

void zCMover::UpdateInternals()
{
    // Must come before the load below, which overwrites moveSound and would otherwise lose the
    // reference held there. It also empties the named sounds, which are loaded again on their next
    // use.
    ReleaseSounds();
    if (!sfxMoving.empty() && zsound) {
        moveSound = zsound->LoadSoundFX(sfxMoving);
        if (moveSound)
            moveSound->SetLooping(true);
    }
    model = visual && visual->visualKind == zVISUAL_KIND_MODEL ? visual : nullptr;
}

void zCMover::SetVisual(zCVisual* newVisual)
{
    zCVob::SetVisual(newVisual);
    // A non-null model is what switches StartMove and AdvanceMover from keyframe motion to
    // animations. Any other kind of visual leaves it null, and the mover follows its keys.
    model = visual && visual->visualKind == zVISUAL_KIND_MODEL ? visual : nullptr;
    moverKind = model ? 1 : 0;
    if (model && zmoverModelCalls.StartAni)
        zmoverModelCalls.StartAni(model, moverLocked ? "S_LOCKED" : "S_UNLOCKED");
}

// ----------------------------------------------------------------------------
//  Events
// ----------------------------------------------------------------------------

void zCMover::OnTrigger(zCVob* other)
{
    if (filterFlags & zTRIGGER_REACT_ON_TRIGGER)
        TriggerMover(other);
}

// Counterpart of the counting in TriggerMover: the mover stays open while at least one trigger
// still holds it. With two triggers active the count is 2; the first release leaves 1 and changes
// nothing, the second reaches 0 and closes the mover, or turns it round if it is still opening.
void zCMover::OnUntrigger(zCVob* /*other*/)
{
    if (moverBehavior != zMOVER_2STATE_TRIGGER_CTRL)
        return;
    --numTriggerEvents;
    if (numTriggerEvents > 0)
        return;
    if (moverState == zMOVER_STATE_OPENING)
        InvertMovement();
    else if (moverState == zMOVER_STATE_OPEN)
        StartClosing();
}

void zCMover::OnTouch(zCVob* other)
{
    // A resting mover treats touch as an activation and needs the filter bit for it. A moving one
    // has hit something instead: it hurts the blocker and turns back, whatever the filter says.
    if (sleepMode == zVOB_SLEEPING || advanceDir == 0.0f) {
        if (filterFlags & zTRIGGER_REACT_ON_TOUCH)
            TriggerMover(other);
        return;
    }
    if (touchBlockerDamage > 0.0f && other)
        static_cast<zCEventInterface*>(other)->OnDamage(this, touchBlockerDamage);
    InvertMovement();
}

void zCMover::OnDamage(zCVob* other, float damage)
{
    if (DamageActivates(damage))
        TriggerMover(other);
}

// ----------------------------------------------------------------------------
//  Reactions and state changes
// ----------------------------------------------------------------------------

int zCMover::IsKeyToThisMover(zCVob* other) const
{
    // With no name set, anyone holds the key, even a null vob. Otherwise the vob's name has to
    // match exactly.
    if (respondToVobName.empty())
        return 1;
    return other && other->GetName() == respondToVobName ? 1 : 0;
}

// Opens the lock only while the mover is closed and returns silently in the other cases, so
// TriggerMover looks at moverLocked again afterwards to learn whether it worked.
void zCMover::Unlock(zCVob* other)
{
    if (!moverLocked || moverState != zMOVER_STATE_CLOSED || !IsKeyToThisMover(other))
        return;
    if (model && zmoverModelCalls.StartAni)
        zmoverModelCalls.StartAni(model, "T_LOCKED_2_UNLOCKED");
    PlayNamedSound(sfxUnlock);
    moverLocked = 0;
}

void zCMover::TriggerMover(zCVob* other)
{
    // Tested before MayFire, so a vob without the key hears the locked sound and the firing
    // conditions are not consulted for it.
    if (moverLocked && !IsKeyToThisMover(other)) {
        PlayNamedSound(sfxUseLocked);
        return;
    }
    if (!MayFire(other))
        return;
    if (moverLocked) {
        Unlock(other);
        if (moverLocked)
            return;
    }
    const int n = GetNumKeyframes();
    switch (moverBehavior) {
    case zMOVER_NSTATE_SINGLE_KEYS:
        // The loop below draws until it gets a key other than the current one. With a single key,
        // zRand() % 1 is always 0 and the loop would never end.
        if (n > 1) {
            int key;
            do
                key = zRand() % n;
            while (key == actKeyframe);
            MoveToKeyframe(key);
        }
        break;
    case zMOVER_NSTATE_LOOP:
        InvertMovement();
        break;
    case zMOVER_2STATE_TRIGGER_CTRL:
        // Each trigger is counted, even when the mover is already open or moving, because each one
        // is expected to be matched by an OnUntrigger.
        ++numTriggerEvents;
        if (moverState == zMOVER_STATE_CLOSED)
            StartOpening();
        break;
    case zMOVER_2STATE_TOGGLE:
        if (moverState == zMOVER_STATE_CLOSED)
            StartOpening();
        else if (moverState == zMOVER_STATE_OPEN)
            StartClosing();
        else
            InvertMovement();
        break;
    case zMOVER_2STATE_OPEN_TIME:
        if (moverState == zMOVER_STATE_CLOSED)
            StartOpening();
        else if (moverState == zMOVER_STATE_OPEN)
            stayOpenTimeDest = stayOpenTimeDest == 0.0f ? 1.0f   // already due: closes on the next frame
                                                        : zframeClock.totalTimeFloat + stayOpenTimeSec * 1000.0f;
        else
            InvertMovement();
        break;
    default:
        break;
    }
}

void zCMover::StartOpening()
{
    SetAwake(true);
    moverState = zMOVER_STATE_OPENING;
    StartMove(0.0f, 1.0f);
    PlayNamedSound(sfxOpenStart);
    StartMovingSound();
}

void zCMover::StartClosing()
{
    SetAwake(true);
    moverState = zMOVER_STATE_CLOSING;
    // Closing starts at the last key and runs down: with four keys from 3.0 towards 0.
    StartMove(float(GetNumKeyframes() - 1), -1.0f);
    PlayNamedSound(sfxCloseStart);
    StartMovingSound();
}

// The end of an opening, and also of a single-key move, since MoveToKeyframe uses the opening
// state as well. The state changes before sleep is requested, so KeepsAwake no longer counts the
// finished move.
void zCMover::FinishedOpening()
{
    moverState = zMOVER_STATE_OPEN;
    SetAwake(false);
    PlayNamedSound(sfxOpenEnd);
    StopMovingSound();
    if (moverBehavior == zMOVER_2STATE_OPEN_TIME) {
        // The clock runs in milliseconds, hence the factor 1000. The mover is woken again because
        // its closing time is now pending.
        stayOpenTimeDest = zframeClock.totalTimeFloat + stayOpenTimeSec * 1000.0f;
        SetAwake(true);
    }
    ActivateTrigger(this);
}

void zCMover::FinishedClosing()
{
    moverState = zMOVER_STATE_CLOSED;
    SetAwake(false);
    PlayNamedSound(sfxCloseEnd);
    StopMovingSound();
    UntriggerTargets(this);
}

void zCMover::InvertMovement()
{
    // The state has to turn together with the direction, because FinishMove picks the opening or
    // closing end from it. Resting states stay as they are.
    if (TwoState()) {
        if (moverState == zMOVER_STATE_OPENING)
            moverState = zMOVER_STATE_CLOSING;
        else if (moverState == zMOVER_STATE_CLOSING)
            moverState = zMOVER_STATE_OPENING;
    }
    // Starts from the current fraction and not from a key, so a keyframe mover turns round on the
    // spot.
    StartMove(actKeyframeF, -advanceDir);
    if (model && zmoverModelCalls.ReverseActiveAnis)
        zmoverModelCalls.ReverseActiveAnis(model);
}

void zCMover::MoveToKeyframe(int key)
{
    // A request made while the mover is still travelling is dropped, not queued.
    if (advanceDir != 0.0f || moverBehavior != zMOVER_NSTATE_SINGLE_KEYS)
        return;
    SetAwake(true);
    moverState = zMOVER_STATE_OPENING;
    const int n = GetNumKeyframes();
    // Clamps to the existing keys: with four keys, 7 becomes 3 and -2 becomes 0; with none, the
    // result is 0. It is set before StartMove because SetToKeyframe does not work out the target
    // for this behaviour.
    nextKeyframe = key < 0 ? 0 : (key > n - 1 ? std::max(n - 1, 0) : key);
    StartMove(actKeyframeF, 1.0f);
}

// ----------------------------------------------------------------------------
//  Moving along the keys
// ----------------------------------------------------------------------------

void zCMover::StartMove(float keyframe, float direction)
{
    advanceDir = direction;
    if (!model) {
        SetToKeyframe(keyframe);
        // A direction of zero means placing without moving. The vob has to be put on its key here,
        // since AdvanceMover does nothing while advanceDir is zero.
        if (direction == 0.0f && GetNumKeyframes() > 0)
            InterpolateKeyframes();
        return;
    }
    // For a two-state model only zero or non-zero matters: opening passes 0, closing passes the
    // last key. A model without keyframes passes -1 when closing, which still selects the closing
    // animation.
    const int k = int(keyframe);
    if (TwoState()) {
        if (!zmoverModelCalls.StartAni)
            return;
        const char* name = k == 0 ? (direction == 0.0f ? "S_CLOSED" : "T_CLOSED_2_OPEN")
                                  : (direction == 0.0f ? "S_OPEN" : "T_OPEN_2_CLOSED");
        zmoverModelCalls.StartAni(model, name);
    } else if (zmoverModelCalls.GetNumAnis && zmoverModelCalls.StartAniByIndex && k >= 0 && k < zmoverModelCalls.GetNumAnis(model)) {
        zmoverModelCalls.StartAniByIndex(model, k);
    }
}

// Gives the curve its outer neighbours. Past either end it takes the key at the opposite end, so
// with four keys index -1 reads key 3.
zVEC3 zCMover::KeyPos(int index) const
{
    return keyframes[Wrap(index, GetNumKeyframes())].pos;
}

// Sets the place on the path, handles arrival or wrap-around for the current behaviour, then
// rebuilds the segment from it. Fewer than two keys form no segment, and nothing changes,
// actKeyframeF included.
void zCMover::SetToKeyframe(float f)
{
    const int n = GetNumKeyframes();
    if (n < 2)
        return;
    actKeyframeF = f;
    if (advanceDir > 0.0f) {
        if (TwoState()) {
            // Overshoot is cut off at the last key: with four keys, 3.02 becomes 3.0 and the move
            // ends.
            if (f >= float(n - 1)) {
                actKeyframeF = float(n - 1);
                advanceDir = 0.0f;
            }
        } else if (moverBehavior == zMOVER_NSTATE_LOOP) {
            // A loop has one segment more than a two-state path, from the last key back to the
            // first. With four keys the place therefore runs from 0 to just under 4.
            if (f >= float(n))
                actKeyframeF = 0.0f;
        } else if (int(std::floor(f)) != actKeyframe) {
            // A single-key move spends one whole unit on its way, however far apart the key
            // numbers are. From key 1 to key 3 the place runs from 1.0 to 2.0; once its whole part
            // is no longer 1, it jumps to 3.0 and stops.
            advanceDir = 0.0f;
            actKeyframeF = float(nextKeyframe);
        }
    } else {
        if (TwoState()) {
            if (f < 0.0f) {
                actKeyframeF = 0.0f;
                advanceDir = 0.0f;
            }
        } else if (moverBehavior == zMOVER_NSTATE_LOOP) {
            // Going backwards, the loop re-enters just below n, on the segment between the first
            // and last key. With four keys, 3.99999 rounds up to 4, which wraps to key 0, and the
            // next key becomes 3.
            if (f < 0.0f)
                actKeyframeF = float(n) - 0.00001f;
        } else if (f <= float(nextKeyframe)) {
            actKeyframeF = float(nextKeyframe);
            advanceDir = 0.0f;
        }
    }
    // Converting NaN or infinity to int is undefined, so this has to come before the rounding
    // below.
    if (!std::isfinite(actKeyframeF))
        actKeyframeF = 0.0f;
    // The key being left lies below the place when moving forward and above it when moving back.
    // At 1.3 that is key 1 heading for 2, or key 2 heading for 1.
    actKeyframe = Wrap(int(advanceDir > 0.0f ? std::floor(actKeyframeF) : std::ceil(actKeyframeF)), n);
    if (moverBehavior != zMOVER_NSTATE_SINGLE_KEYS)
        nextKeyframe = Wrap(actKeyframe + int(advanceDir), n);
    nextKeyframe = nextKeyframe < 0 || nextKeyframe >= n ? 0 : nextKeyframe;

    UpdateSegment();
    // The keys are settled before FinishMove, because that call reaches the trigger targets.
    if (advanceDir == 0.0f) {
        nextKeyframe = actKeyframe;
        FinishMove();
    }
}

// Turns the speed into path units per clock unit, so segments of different length are travelled at
// about the same speed. For a length of 400 and a speed of 0.2 it is 0.0005, and a frame of 20 ms
// advances the place by 0.01.
void zCMover::UpdateSegment()
{
    actKeyPosDelta = keyframes[nextKeyframe].pos - keyframes[actKeyframe].pos;
    float length = GetApproxLength(actKeyPosDelta);
    // Two keys at the same position would divide by zero. Using moveSpeed as the length makes the
    // rate 1 per clock unit, so the segment passes quickly. The negated test also catches NaN.
    if (!(length > 0.0f))
        length = moveSpeed;
    moveSpeedUnit = moveSpeed / length;
}

void zCMover::FinishMove()
{
    if (moverState == zMOVER_STATE_OPENING)
        FinishedOpening();
    else if (moverState == zMOVER_STATE_CLOSING)
        FinishedClosing();
}

void zCMover::AdvanceKeyframe()
{
    SetToKeyframe(actKeyframeF + advanceDir * moveSpeedUnit * zframeClock.frameTimeFloat);
}

void zCMover::InterpolateKeyframes()
{
    const int n = GetNumKeyframes();
    if (n < 1)
        return;
    if (actKeyframe < 0 || actKeyframe >= n || nextKeyframe < 0 || nextKeyframe >= n)
        actKeyframe = nextKeyframe = 0;
    float t = actKeyframeF - std::floor(actKeyframeF);
    // With four keys the first segment is below 1.0 and the last starts at 2.0. With two keys the
    // only segment is both, and the combined curve is used. Loops have no ends, so the path-wide
    // easings skip them.
    const bool first = actKeyframeF < 1.0f;
    const bool last = actKeyframeF >= float(n - 2);
    const bool loop = moverBehavior == zMOVER_NSTATE_LOOP;
    switch (speedType) {
    case zMOVER_SPEED_SEG_SLOW_START_END: t = SlowStartEnd(t); break;
    case zMOVER_SPEED_SEG_SLOW_START:     t = SlowStart(t); break;
    case zMOVER_SPEED_SEG_SLOW_END:       t = SlowEnd(t); break;
    case zMOVER_SPEED_SLOW_START_END:
        if (!loop)
            t = first && last ? SlowStartEnd(t) : first ? SlowStart(t) : last ? SlowEnd(t) : t;
        break;
    case zMOVER_SPEED_SLOW_START:
        if (!loop && first)
            t = SlowStart(t);
        break;
    case zMOVER_SPEED_SLOW_END:
        if (!loop && last)
            t = SlowEnd(t);
        break;
    default:
        break;
    }
    // Moving back, actKeyframe is the upper key, so the fraction is counted from there: at 1.3 it
    // is 0.7 of the way from key 2 to key 1. Flipping after the easing gives the same spot in both
    // directions, so a reversal does not make the mover jump.
    if (advanceDir < 0.0f)
        t = 1.0f - t;

    const zVEC3 p1 = keyframes[actKeyframe].pos;
    zVEC3 position;
    if (posLerpType == zMOVER_LERP_LINEAR) {
        // Relies on actKeyPosDelta belonging to the current pair of keys, which UpdateSegment
        // ensures whenever the pair changes.
        position = p1 + actKeyPosDelta * t;
    } else {
        // The outer keys are taken along the direction of travel. The cubic gives p1 at t = 0 and
        // p2 at t = 1, with slopes p2 - p0 and p3 - p1 there, so neighbouring segments join
        // without a kink. For keys at 0, 1, 2, 3 and t = 0.5 it is 1 + 1 - 0.75 + 0.25 = 1.5.
        const int d = int(advanceDir);
        const zVEC3 p0 = KeyPos(actKeyframe - d);
        const zVEC3 p2 = keyframes[nextKeyframe].pos;
        const zVEC3 p3 = KeyPos(nextKeyframe + d);
        const zVEC3 a = p0 - p1;
        const zVEC3 b = p3 - p2;
        position = p1 + (p2 - p0) * t + (a * 2.0f - b) * (t * t) + (b - a) * (t * t * t);
    }
    // Position and rotation move as one: one bracket, one collision test and
    // one filing in the BSP per step.
    const bool ownBracket = !IsInMovement();
    // A bracket that was already open belongs to the caller and is left for the caller to close.
    if (ownBracket)
        BeginMovement();
    SetWorldPosition(position);
    zQUAT rotation;
    rotation.Slerp(t, keyframes[actKeyframe].quat, keyframes[nextKeyframe].quat);
    // Copied after SetWorldPosition; an earlier copy would carry the old position back in through
    // SetLocalTransform.
    zMAT4 local = trafo;
    rotation.ToMatrix(local);
    SetLocalTransform(local);
    if (ownBracket)
        EndMovement();
}

void zCMover::AdvanceMover()
{
    if (advanceDir == 0.0f)
        return;
    if (!model) {
        if (GetNumKeyframes() > 0) {
            AdvanceKeyframe();
            InterpolateKeyframes();
        }
        return;
    }
    // A model's move has no place to compare, so it counts as finished once neither transition
    // animation is running. Without the IsAniActive callback it finishes on the first frame.
    const bool active = zmoverModelCalls.IsAniActive
                        && (zmoverModelCalls.IsAniActive(model, "T_OPEN_2_CLOSED")
                            || zmoverModelCalls.IsAniActive(model, "T_CLOSED_2_OPEN"));
    if (!active)
        advanceDir = 0.0f;
    if (advanceDir == 0.0f)
        FinishMove();
}

void zCMover::FrameHook()
{
    if (moverState == zMOVER_STATE_OPEN && stayOpenTimeDest != 0.0f
        && zframeClock.totalTimeFloat >= stayOpenTimeDest) {
        // Cleared first so that the closing time acts only once. The new move then takes its first
        // step in AdvanceMover below, in the same frame.
        stayOpenTimeDest = 0.0f;
        StartClosing();
    }
    AdvanceMover();
}

// ----------------------------------------------------------------------------
//  Keyframes and the vob chain
// ----------------------------------------------------------------------------

zTMoverKeyframe zCMover::GetKeyframe(zCVob* vob)
{
    zTMoverKeyframe key;
    if (!vob) {
        key.pos = zVEC3(0.0f);
        key.quat = zQUAT(0.0f, 0.0f, 0.0f, 1.0f);
        return key;
    }
    key.pos = vob->GetWorldPosition();
    key.quat.FromMatrix(vob->trafoOSToWS);
    return key;
}

void zCMover::SetKeyframes(const zTMoverKeyframe* keys, int count)
{
    // Replaces the old keys completely, and a count of zero leaves none. The keys passed in must
    // not lie in this mover's own array, which is overwritten here.
    keyframes.numInArray = 0;
    for (int i = 0; i < count; ++i)
        keyframes.Append(keys[i]);
}

void zCMover::PostLoadHook()
{
    const bool savegame = readFromSaveGame;
    // The flag serves one call only; a later run of this hook without a new savegame read places
    // the mover at its first key.
    readFromSaveGame = false;
    // Without a chain, the keys read from the archive stay as they are.
    if (!homeWorld || vobChainName.empty())
        return;
    zTEXT base = vobChainName;
    base.Delete("0", zSTR_FROM);
    // From here on the chain replaces archived keys, even if its first vob is not found and the
    // list stays empty.
    keyframes.numInArray = 0;
    zCVob* vob = homeWorld->FindVobByName(vobChainName);
    // The first key is the vob called vobChainName itself, the others are base followed by 1, 2
    // and so on. The first number not found ends the chain, so vobs 1, 2 and 4 contribute only 1
    // and 2. The limit matches the 16-bit count in the archive.
    for (int i = 1; vob && keyframes.GetNumInArray() < 0xFFFF; ++i) {
        keyframes.Append(GetKeyframe(vob));
        vob = homeWorld->FindVobByName(base + zTEXT(i));
    }
    if (savegame) {
        RestoreSavedPlace();
        return;
    }
    StartMove(0.0f, 0.0f);
    if (GetNumKeyframes() > 0) {
        AdvanceKeyframe();
        InterpolateKeyframes();
    }
}

// A savegame keeps the chain mover's place on its path: the keys are rebuilt
// from the chain, the archived position along them stays, and nothing is
// finished, fired or played while the game is being loaded.
void zCMover::RestoreSavedPlace()
{
    const int n = GetNumKeyframes();
    if (n == 0)
        return;
    // The chain may now be shorter than when the game was saved: a place of 5.2 on four keys falls
    // back to 0. Written as a negation so that NaN is caught too.
    if (!(actKeyframeF >= 0.0f && actKeyframeF < float(n)))
        actKeyframeF = 0.0f;
    if (actKeyframe < 0 || actKeyframe >= n)
        actKeyframe = 0;
    if (nextKeyframe < 0 || nextKeyframe >= n)
        nextKeyframe = actKeyframe;
    // Distance and rate are worked out again, because the saved ones belong to the keys as they
    // were then.
    UpdateSegment();
}

// ----------------------------------------------------------------------------
//  Archive form
// ----------------------------------------------------------------------------

void zCMover::Archive(zCArchiver& arc)
{
    // Unarchive reads the entries in this same order and under the same conditions, so a change
    // here needs its match there.
    zCTrigger::Archive(arc);
    arc.WriteGroupBegin("Mover");
    arc.WriteEnum("moverBehavior", kBehaviorChoices, moverBehavior);
    arc.WriteFloat("touchBlockerDamage", touchBlockerDamage);
    arc.WriteFloat("stayOpenTimeSec", stayOpenTimeSec);
    arc.WriteBool("moverLocked", moverLocked);
    arc.WriteGroupBegin("Keyframe");
    arc.WriteString("vobChainName", vobChainName);
    const int n = std::min(GetNumKeyframes(), 0xFFFF);
    arc.WriteWord("numKeyframes", uint16_t(n));
    if (n > 0) {
        arc.WriteFloat("moveSpeed", moveSpeed);
        arc.WriteEnum("posLerpType", kLerpChoices, posLerpType);
        arc.WriteEnum("speedType", kSpeedChoices, speedType);
        if (arc.GetMode() != zARC_MODE_ASCII_PROPS) {
            std::vector<uint8_t> bytes(size_t(n) * kKeyframeBytes);
            for (int i = 0; i < n; ++i) {
                const zTMoverKeyframe& key = keyframes[i];
                const float v[7] = {key.pos.x, key.pos.y, key.pos.z, key.quat.x, key.quat.y, key.quat.z, key.quat.w};
                // Keys lie back to back: component 3 (quat.x) of key 2 starts at byte 2 * 28 + 3 *
                // 4 = 68.
                for (int c = 0; c < 7; ++c)
                    PutFloat(&bytes[size_t(i) * kKeyframeBytes + size_t(c) * 4], v[c]);
            }
            arc.WriteRaw("keyframes", bytes.data(), uint32_t(bytes.size()));
        }
    }
    arc.WriteGroupEnd("Keyframe");
    if (arc.InSaveGame()) {
        arc.WriteVec3("actKeyPosDelta", actKeyPosDelta);
        arc.WriteFloat("actKeyframeF", actKeyframeF);
        arc.WriteInt("actKeyframe", actKeyframe);
        arc.WriteInt("nextKeyframe", nextKeyframe);
        arc.WriteFloat("moveSpeedUnit", moveSpeedUnit);
        arc.WriteFloat("advanceDir", advanceDir);
        arc.WriteEnum("moverState", "", moverState);
        arc.WriteInt("numTriggerEvents", numTriggerEvents);
        arc.WriteFloat("stayOpenTimeDest", stayOpenTimeDest);
    }
    arc.WriteGroupBegin("Sound");
    arc.WriteString("sfxOpenStart", sfxOpenStart);
    arc.WriteString("sfxOpenEnd", sfxOpenEnd);
    arc.WriteString("sfxMoving", sfxMoving);
    arc.WriteString("sfxCloseStart", sfxCloseStart);
    arc.WriteString("sfxCloseEnd", sfxCloseEnd);
    arc.WriteString("sfxLock", sfxLock);
    arc.WriteString("sfxUnlock", sfxUnlock);
    arc.WriteString("sfxUseLocked", sfxUseLocked);
    arc.WriteGroupEnd("Sound");
    arc.WriteGroupEnd("Mover");
}

void zCMover::Unarchive(zCArchiver& arc)
{
    zCTrigger::Unarchive(arc);
    zReadCheckedEnum(arc, "moverBehavior", moverBehavior, 5, kWhere);
    zReadCheckedFloat(arc, "touchBlockerDamage", touchBlockerDamage, kWhere, true);
    zReadCheckedFloat(arc, "stayOpenTimeSec", stayOpenTimeSec, kWhere, true);
    moverLocked = arc.ReadBool("moverLocked") ? 1 : 0;
    vobChainName = arc.ReadString("vobChainName");
    const int n = arc.ReadWord("numKeyframes");
    if (n > 0) {
        zReadCheckedFloat(arc, "moveSpeed", moveSpeed, kWhere, true);
        zReadCheckedEnum(arc, "posLerpType", posLerpType, 2, kWhere);
        zReadCheckedEnum(arc, "speedType", speedType, 7, kWhere);
        if (arc.GetMode() != zARC_MODE_ASCII_PROPS) {
            // Bytes the entry does not fill stay NaN patterns and show up below.
            std::vector<uint8_t> bytes(size_t(n) * kKeyframeBytes, 0xFF);
            // ReadRaw's success is judged by whether the archiver's count of missing reads has
            // grown.
            const int missingBefore = arc.GetNumMissingReads();
            arc.ReadRaw("keyframes", bytes.data(), uint32_t(bytes.size()));
            std::vector<zTMoverKeyframe> keys(static_cast<size_t>(n));
            bool usable = arc.GetNumMissingReads() == missingBefore;
            for (int i = 0; usable && i < n; ++i) {
                const uint8_t* k = &bytes[size_t(i) * kKeyframeBytes];
                keys[size_t(i)].pos = zVEC3(GetFloat(k), GetFloat(k + 4), GetFloat(k + 8));
                keys[size_t(i)].quat = zQUAT(GetFloat(k + 12), GetFloat(k + 16), GetFloat(k + 20), GetFloat(k + 24));
                usable = KeyframeUsable(keys[size_t(i)]);
            }
            // All or nothing: one unusable key rejects the whole entry, and the keys the mover had
            // before remain.
            if (usable)
                SetKeyframes(keys.data(), n);
            else
                zReportBadEntry(kWhere, "keyframes", "does not hold " + zTEXT(n) + " usable keyframes (numKeyframes)");
        }
    }
    if (arc.InSaveGame()) {
        zReadCheckedVec3(arc, "actKeyPosDelta", actKeyPosDelta, kWhere);
        zReadCheckedFloat(arc, "actKeyframeF", actKeyframeF, kWhere, true);
        actKeyframe = arc.ReadInt("actKeyframe");
        nextKeyframe = arc.ReadInt("nextKeyframe");
        const int keys = GetNumKeyframes();
        // With no keys yet, only negative values can be rejected. A chain's keys are collected
        // later in PostLoadHook, and RestoreSavedPlace checks the upper limit then.
        if (actKeyframe < 0 || nextKeyframe < 0 || (keys > 0 && (actKeyframe >= keys || nextKeyframe >= keys))) {
            zReportBadEntry(kWhere, "actKeyframe", "or nextKeyframe lies outside the keyframes");
            actKeyframe = nextKeyframe = 0;
        }
        zReadCheckedFloat(arc, "moveSpeedUnit", moveSpeedUnit, kWhere, false);
        zReadCheckedFloat(arc, "advanceDir", advanceDir, kWhere, false);
        // Reduced to -1, 0 or 1 because int(advanceDir) serves as the step between key indices and
        // the value also scales the speed.
        if (advanceDir != 0.0f)
            advanceDir = advanceDir > 0.0f ? 1.0f : -1.0f;
        zReadCheckedEnum(arc, "moverState", moverState, 4, kWhere);
        numTriggerEvents = arc.ReadInt("numTriggerEvents");
        zReadCheckedFloat(arc, "stayOpenTimeDest", stayOpenTimeDest, kWhere, false);
        readFromSaveGame = true;
    }
    sfxOpenStart = arc.ReadString("sfxOpenStart");
    sfxOpenEnd = arc.ReadString("sfxOpenEnd");
    sfxMoving = arc.ReadString("sfxMoving");
    sfxCloseStart = arc.ReadString("sfxCloseStart");
    sfxCloseEnd = arc.ReadString("sfxCloseEnd");
    sfxLock = arc.ReadString("sfxLock");
    sfxUnlock = arc.ReadString("sfxUnlock");
    sfxUseLocked = arc.ReadString("sfxUseLocked");
    // Has to follow the sound names, since it loads the moving sound from sfxMoving.
    UpdateInternals();
    // In this mode the chain is gathered again straight away, so a changed vobChainName takes
    // effect at once.
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        PostLoadHook();
}
