// ============================================================================
//  zVobSound.cpp - sound vobs and time-window sound vobs
// ============================================================================
#include "zVobSound.h"

#include "zArchiver.h"
#include "zBSP.h"
#include "zFrameClock.h"
#include "zRandom.h"
#include "zVobArchiveCheck.h"
#include "zWorld.h"

// Drives a 3D sound through three shared fields: soundObject holds the loaded sound, soundHandle
// names the running instance, and soundIsPlaying tells whether that instance is still tracked.
// SetSound fills the first, StartSound sets the other two, and StopSound and the updates use the
// handle while the flag is up. The daytime class starts or stops by the hour, then hands over to
// the base update.
zCLASS_DEFINITION(zCVobSound)
zCLASS_DEFINITION(zCVobSoundDaytime)

namespace {

// The order must match the zVOBSOUND_MODE_ values, because sndMode itself is written as the index:
// 2 is RANDOM.
const char* const kModeChoices = "LOOPING;ONCE;RANDOM";
const char* const kWhere = "zCVobSound::Unarchive";
constexpr float kDefaultRadius = 1500.0f;

} // namespace

// ----------------------------------------------------------------------------
//  zCVobSound
// ----------------------------------------------------------------------------

zCVobSound::zCVobSound()
{
    sndStartOn = 1;
    soundIsPlaying = 0;
    vobType = zVOB_TYPE_SOUND;
    SetStaticCollision(false);
    SetDynamicCollision(false);
    showVisual = 0;
    ignoredByTraceRay = 1;
    SetSoundRadius(kDefaultRadius);
}

zCVobSound::~zCVobSound()
{
    if (soundObject)
        soundObject->Release();
    soundObject = nullptr;
}

void zCVobSound::SetSoundRadius(float r)
{
    sndRadius = r;
    bbox3DLocal.mins = zVEC3(-r, -r, -r);
    bbox3DLocal.maxs = zVEC3(r, r, r);
    bbox3DLocal.Transform(trafoOSToWS, bbox3DWS);
    zCBspTree::VobBoxChanged(this);
}

void zCVobSound::SetSound(const zTEXT& name)
{
    sndName = name;
    // The old instance is not stopped here: with the flag down, StopSound returns early and
    // updates skip the old handle.
    soundIsPlaying = 0;
    zCSoundFX* loaded = nullptr;
    if (zsound)
        loaded = name.Search(".") >= 0 ? zsound->LoadSoundFX(name) : zsound->LoadSoundFXByIdentifier(name);
    if (soundObject)
        soundObject->Release();
    soundObject = loaded;
    if (soundObject) {
        soundObject->SetLooping(sndMode == zVOBSOUND_MODE_LOOPING);
        soundObject->SetVolume(sndVolume * 0.01f);
    }
}

void zCVobSound::StartSound()
{
    if (!zsound)
        return;
    // A sound that ends by itself leaves the flag up, so the sound system is asked first;
    // otherwise a finished one-shot would block the next start.
    if (!zsound->IsSoundActive(soundHandle))
        soundIsPlaying = 0;
    if (soundIsPlaying)
        return;
    soundHandle = zsound->PlaySound3D(soundObject, this, 0, sndRadius, -1);
    soundIsPlaying = 1;
}

void zCVobSound::StopSound()
{
    if (!soundIsPlaying)
        return;
    if (zsound)
        zsound->StopSound(soundHandle);
    soundIsPlaying = 0;
}

void zCVobSound::DoSoundUpdate()
{
    if (sndMode == zVOBSOUND_MODE_RANDOM) {
        const float total = zframeClock.totalTimeFloat;
        if (total >= nextRandomStart) {
            StartSound();
            const float r = float(zRand());
            // With the default 5 and 2 seconds, r = 0 gives a pause of 3000 ms and r = 32767 one
            // of 7000 ms. It counts from this pass, not from the end of the sound.
            nextRandomStart = total + 1000.0f * (sndRandDelay + sndRandDelayVar * (r - 16383.5f) / 16383.5f);
        }
    }
    if (soundIsPlaying && zsound)
        zsound->UpdateSound3D(soundHandle);
}

void zCVobSound::OnTrigger(zCVob* /*otherVob*/)
{
    StartSound();
}

void zCVobSound::OnUntrigger(zCVob* /*otherVob*/)
{
    StopSound();
}

void zCVobSound::Archive(zCArchiver& arc)
{
    zCVob::Archive(arc);
    arc.WriteGroupBegin("Sound");
    arc.WriteFloat("sndRadius", sndRadius);
    arc.WriteFloat("sndVolume", sndVolume);
    arc.WriteEnum("sndMode", kModeChoices, sndMode);
    arc.WriteFloat("sndRandDelay", sndRandDelay);
    arc.WriteFloat("sndRandDelayVar", sndRandDelayVar);
    arc.WriteBool("sndStartOn", sndStartOn);
    arc.WriteString("sndName", sndName);
    arc.WriteGroupEnd("Sound");
}

void zCVobSound::Unarchive(zCArchiver& arc)
{
    zCVob::Unarchive(arc);
    float radius = sndRadius;
    zReadCheckedFloat(arc, "sndRadius", radius, kWhere, true);
    SetSoundRadius(radius);
    zReadCheckedFloat(arc, "sndVolume", sndVolume, kWhere, true);
    zReadCheckedEnum(arc, "sndMode", sndMode, 3, kWhere);
    zReadCheckedFloat(arc, "sndRandDelay", sndRandDelay, kWhere, true);
    zReadCheckedFloat(arc, "sndRandDelayVar", sndRandDelayVar, kWhere, true);
    sndStartOn = arc.ReadBool("sndStartOn") ? 1 : 0;
    // Comes last because SetSound applies the mode and volume read above to the loaded object.
    SetSound(arc.ReadString("sndName"));
}

// ----------------------------------------------------------------------------
//  zCVobSoundDaytime
// ----------------------------------------------------------------------------

zCVobSoundDaytime::zCVobSoundDaytime()
{
    fullRadius = kDefaultRadius;
}

float zCVobSoundDaytime::GetHourOfDay()
{
    zCSkyControler* sky = homeWorld ? homeWorld->SelectSkyControler() : zskyControler;
    // Sky time 0.75 gives 30, wrapped to 6 in the morning; 0.5 gives exactly 24, which stays 24
    // rather than becoming 0.
    float hour = (sky ? sky->GetTime() : 0.0f) * 24.0f + 12.0f;
    if (hour > 24.0f)
        hour -= 24.0f;
    return hour;
}

void zCVobSoundDaytime::DoSoundUpdate()
{
    float hour = GetHourOfDay();
    const float start = sndStartTime;
    float end = sndEndTime;
    // With a window from 22 to 2 and hour 1, end becomes 26 and hour 25, so f below is 3 / 4 =
    // 0.75.
    if (end < start) {
        end += 24.0f;                                           // the window runs across midnight
        if (hour < start)
            hour += 24.0f;                                      // and so does the hour after it
    }
    // Equal start and end divide by zero; the infinity or NaN fails the range test, so such a
    // window stays silent.
    const float f = (hour - start) / (end - start);
    if (f >= 0.0f && f <= 1.0f) {
        // At f = 0.05 a fullRadius of 1500 gives 750. The field is written directly, so the boxes
        // keep their size through the ramp.
        if (f < 0.1f)
            sndRadius = f * 10.0f * fullRadius;
        else if (f > 0.9f)
            sndRadius = (1.0f - f) * 10.0f * fullRadius;
        else
            sndRadius = fullRadius;
        // A finished one-shot keeps its flag up, so mode ONCE sounds a single time per window
        // unless triggered; StopSound below rearms it.
        if (!soundIsPlaying)
            StartSound();
        zCVobSound::DoSoundUpdate();
    } else if (soundIsPlaying) {
        StopSound();
    }
}

void zCVobSoundDaytime::Archive(zCArchiver& arc)
{
    zCVobSound::Archive(arc);
    arc.WriteGroupBegin("SoundDaytime");
    arc.WriteFloat("sndStartTime", sndStartTime);
    arc.WriteFloat("sndEndTime", sndEndTime);
    arc.WriteGroupEnd("SoundDaytime");
}

void zCVobSoundDaytime::Unarchive(zCArchiver& arc)
{
    zCVobSound::Unarchive(arc);
    zReadCheckedFloat(arc, "sndStartTime", sndStartTime, "zCVobSoundDaytime::Unarchive", false);
    zReadCheckedFloat(arc, "sndEndTime", sndEndTime, "zCVobSoundDaytime::Unarchive", false);
    fullRadius = sndRadius;
}
