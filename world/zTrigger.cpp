// ============================================================================
//  zTrigger.cpp - triggers: filter, firing, delays and repeats, archive form
// ============================================================================
#include "zTrigger.h"

#include "zArchiver.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zVobArchiveCheck.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

zCLASS_DEFINITION(zCTrigger)

namespace {

const char* const kRepeatChoices = "RT_NONE;RT_REPEAT;RT_REPEAT_TOUCHING";
const char* const kWhere = "zCTrigger::Unarchive";

// Level chains rarely nest more than a handful of events; a trigger aimed at
// itself, or two aimed at each other, would nest without end.
constexpr int kMaxEventDepth = 32;
int s_eventDepth = 0;

const struct {
    const char* name;
    uint8_t     bit;
} kFilterBits[] = {
    {"reactToOnTrigger", zTRIGGER_REACT_ON_TRIGGER}, {"reactToOnTouch", zTRIGGER_REACT_ON_TOUCH},
    {"reactToOnDamage", zTRIGGER_REACT_ON_DAMAGE},   {"respondToObject", zTRIGGER_RESPOND_OBJECT},
    {"respondToPC", zTRIGGER_RESPOND_PC},            {"respondToNPC", zTRIGGER_RESPOND_NPC},
};

} // namespace

zCTrigger::zCTrigger()
{
    collisionVolume = zVOB_CDVOLUME_TOUCH_ONLY;
    SetStaticCollision(false);
    SetDynamicCollision(true);
    showVisual = 1;
    ignoredByTraceRay = 1;
}

// ----------------------------------------------------------------------------
//  Activation
// ----------------------------------------------------------------------------

int zCTrigger::MayFire(zCVob* other)
{
    if (zframeClock.totalTimeFloat < nextTimeTriggerable)
        return 0;
    if (!other)
        return 1;
    const int kind = other->GetCharacterKind();
    if (((filterFlags & zTRIGGER_RESPOND_OBJECT) && kind == 0) || ((filterFlags & zTRIGGER_RESPOND_PC) && kind == 1)
        || ((filterFlags & zTRIGGER_RESPOND_NPC) && kind == 2))
        return 1;
    if (respondToVobName.empty())
        return 0;
    return other->GetName() == respondToVobName ? 1 : 0;
}

void zCTrigger::TryActivate(zCVob* other)
{
    if (MayFire(other))
        ActivateTrigger(other);
}

void zCTrigger::ActivateTrigger(zCVob* other)
{
    if (triggerTarget.empty())
        return;
    hasSavedOtherVob = other != nullptr;
    savedOtherVobID = other ? other->GetID() : 0;
    if (fireDelaySec > 0.0f) {
        ArmTimer(fireDelaySec * 1000.0f);
        return;
    }
    FireTargets(other);
    if (repeatTrigger != zTRIGGER_RT_NONE)
        ArmTimer(0.0f);
}

void zCTrigger::SendToTargets(zCVob* other, bool trigger)
{
    if (triggerTarget.empty() || !homeWorld)
        return;
    if (s_eventDepth >= kMaxEventDepth) {
        zLOG::Report(zERR_WARN, 1000, "D: zVob(zCTrigger::FireTargets): events nested deeper than "
                                          + zTEXT(kMaxEventDepth) + " (a trigger loop?), stopped at \"" + GetName()
                                          + "\" -> \"" + triggerTarget + "\"");
        return;
    }
    zCArray<zCVob*> targets;
    homeWorld->SearchVobListByName(triggerTarget, targets);
    ++s_eventDepth;
    for (int i = 0; i < targets.GetNumInArray(); ++i) {
        zCEventManager* relay = targets[i]->GetEventManager();
        if (!relay)
            continue;
        if (trigger)
            relay->OnTrigger(other);
        else
            relay->OnUntrigger(other);
    }
    --s_eventDepth;
}

void zCTrigger::FireTargets(zCVob* other)
{
    SendToTargets(other, true);
    if (numCanBeActivated > 0)
        --numCanBeActivated;
    nextTimeTriggerable = zframeClock.totalTimeFloat + retriggerWaitSec * 1000.0f;
}

void zCTrigger::UntriggerTargets(zCVob* other)
{
    SendToTargets(other, false);
}

zCVob* zCTrigger::GetSavedOtherVob()
{
    if (!hasSavedOtherVob || !homeWorld)
        return nullptr;
    return homeWorld->FindVobByID(savedOtherVobID);
}

// ----------------------------------------------------------------------------
//  Timer
// ----------------------------------------------------------------------------

void zCTrigger::ArmTimer(float delayMs)
{
    SetTimer(delayMs);
    if (sleepMode == zVOB_SLEEPING) {
        wokeForTimer = true;
        SetSleepMode(zVOB_AWAKE);
    }
}

float zCTrigger::GetTimerRemaining() const
{
    return IsTimerArmed() ? std::max(0.0f, timerDue - zframeClock.totalTimeFloat) : 0.0f;
}

void zCTrigger::SleepUnlessBusy()
{
    if (IsTimerArmed() || KeepsAwake())
        return;
    wokeForTimer = false;
    SetSleepMode(zVOB_SLEEPING);
}

void zCTrigger::TimerHook()
{
    if (fireDelaySec > 0.0f) {
        FireTargets(GetSavedOtherVob());
    } else if (repeatTrigger == zTRIGGER_RT_REPEAT) {
        ActivateTrigger(GetSavedOtherVob());
    } else if (repeatTrigger == zTRIGGER_RT_REPEAT_TOUCHING) {
        zCVob* other = GetSavedOtherVob();
        for (int i = 0; other && i < touchVobList.GetNumInArray(); ++i)
            if (touchVobList[i] == other) {
                ActivateTrigger(other);
                break;
            }
    }
    if (wokeForTimer)
        SleepUnlessBusy();
}

// ----------------------------------------------------------------------------
//  Events
// ----------------------------------------------------------------------------

void zCTrigger::OnTrigger(zCVob* other)
{
    if (filterFlags & zTRIGGER_REACT_ON_TRIGGER)
        TryActivate(other);
}

void zCTrigger::OnUntrigger(zCVob* other)
{
    if (filterFlags & zTRIGGER_REACT_ON_TRIGGER)
        UntriggerTargets(other);
}

void zCTrigger::OnTouch(zCVob* other)
{
    if (filterFlags & zTRIGGER_REACT_ON_TOUCH)
        TryActivate(other);
}

void zCTrigger::OnUntouch(zCVob* other)
{
    if (filterFlags & zTRIGGER_REACT_ON_TOUCH)
        UntriggerTargets(other);
}

void zCTrigger::OnDamage(zCVob* other, float damage)
{
    if (DamageActivates(damage))
        TryActivate(other);
}

// ----------------------------------------------------------------------------
//  Archive form
// ----------------------------------------------------------------------------

void zCTrigger::Archive(zCArchiver& arc)
{
    zCVob::Archive(arc);
    arc.WriteGroupBegin("Trigger");
    arc.WriteGroupBegin("ActivationFilter");
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS) {
        for (const auto& bit : kFilterBits)
            arc.WriteBool(bit.name, (filterFlags & bit.bit) ? 1 : 0);
    } else {
        arc.WriteRaw("filterFlags", &filterFlags, 1);
    }
    arc.WriteString("respondToVobName", respondToVobName);
    arc.WriteByte("numTriggerToActivate", numTriggerToActivate);
    arc.WriteInt("numCanBeActivated", numCanBeActivated);
    arc.WriteFloat("retriggerWaitSec", retriggerWaitSec);
    arc.WriteFloat("damageThreshold", damageThreshold);
    arc.WriteGroupEnd("ActivationFilter");
    arc.WriteGroupBegin("FireBehavior");
    arc.WriteString("triggerTarget", triggerTarget);
    arc.WriteFloat("fireDelaySec", fireDelaySec);
    arc.WriteEnum("repeatTrigger", kRepeatChoices, repeatTrigger);
    arc.WriteGroupEnd("FireBehavior");
    if (arc.InSaveGame()) {
        arc.WriteFloat("nextTimeTriggerable", nextTimeTriggerable);
        arc.WriteObject("savedOtherVob", GetSavedOtherVob());
        // A firing still pending: the time left, or -1 for none.
        arc.WriteFloat("timerRemaining", IsTimerArmed() ? GetTimerRemaining() : -1.0f);
    }
    arc.WriteGroupEnd("Trigger");
}

void zCTrigger::Unarchive(zCArchiver& arc)
{
    zCVob::Unarchive(arc);
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS) {
        for (const auto& bit : kFilterBits) {
            if (arc.ReadBool(bit.name))
                filterFlags |= bit.bit;
            else
                filterFlags &= uint8_t(~bit.bit);
        }
    } else {
        arc.ReadRaw("filterFlags", &filterFlags, 1);
    }
    respondToVobName = arc.ReadString("respondToVobName");
    numTriggerToActivate = arc.ReadByte("numTriggerToActivate");
    numCanBeActivated = int16_t(arc.ReadInt("numCanBeActivated"));
    zReadCheckedFloat(arc, "retriggerWaitSec", retriggerWaitSec, kWhere, true);
    zReadCheckedFloat(arc, "damageThreshold", damageThreshold, kWhere, false);
    triggerTarget = arc.ReadString("triggerTarget");
    zReadCheckedFloat(arc, "fireDelaySec", fireDelaySec, kWhere, true);
    zReadCheckedEnum(arc, "repeatTrigger", repeatTrigger, 3, kWhere);
    if (!arc.InSaveGame())
        return;

    zReadCheckedFloat(arc, "nextTimeTriggerable", nextTimeTriggerable, kWhere, false);
    zCObject* object = arc.ReadObject("savedOtherVob", nullptr);
    hasSavedOtherVob = false;
    if (object) {
        zCVob* vob = dynamic_cast<zCVob*>(object);
        if (vob) {
            hasSavedOtherVob = true;
            savedOtherVobID = vob->GetID();
        }
        // A vob read here first enters the world later in the file; anything
        // else goes once the archive is read through.
        if (object != this)
            zCVob::PutObjectAside(object, vob ? nullptr : "savedOtherVob");
    }
    float remaining = -1.0f;
    zReadCheckedFloat(arc, "timerRemaining", remaining, kWhere, false);
    if (remaining >= 0.0f) {
        ArmTimer(remaining);
        wokeForTimer = true;                                    // the awake mode read back was the timer's
    }
}
