// ============================================================================
//  zVobSound.h - sound vobs: invisible 3D sound sources of a level
//
//  A zCVobSound loads its sound by name through the global sound system (a
//  name with a "." is a file, else a sound-script identifier) and plays it
//  at its own position within sndRadius: looping, once, or again after
//  random pauses. The world starts and stops the sound vobs of the camera's
//  BSP leaf and updates them each sound pass; OnTrigger and OnUntrigger start
//  and stop them too.
//
//  zCVobSoundDaytime plays only within a window of hours of the sky's time
//  of day, its radius ramping up in the first and down in the last tenth of
//  the window. A window may run across midnight (22 to 2 plays from 22:00
//  to 02:00).
// ============================================================================
#pragma once

#include "zVob.h"
#include "zWorldServices.h"

// Sound modes (zCVobSound::sndMode)
enum {
    zVOBSOUND_MODE_LOOPING = 0,
    zVOBSOUND_MODE_ONCE    = 1,
    zVOBSOUND_MODE_RANDOM  = 2,
};

// ----------------------------------------------------------------------------
//  zCVobSound
// ----------------------------------------------------------------------------
class zCVobSound : public zCVob {
    zCLASS_DECLARATION(zCVobSound)
public:
                    zCVobSound();                               // kind 2, radius 1500, invisible, no collision
                    ~zCVobSound() override;                     // releases the sound; does not stop it

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;        // bad values reported and kept; then SetSound

    virtual void    DoSoundUpdate();                            // each sound pass while in the camera's leaf

    void            SetSoundRadius(float r);                    // and the boxes: the cube of half edge r
    void            SetSound(const zTEXT& name);                // loads it; a running sound is no longer tracked
    void            StartSound();                               // unless still playing
    void            StopSound();

    void            OnTrigger(zCVob* otherVob) override;        // StartSound
    void            OnUntrigger(zCVob* otherVob) override;      // StopSound

    // ---- the data, in this order ----
    zTEXT           sndName;
    float           sndRadius = 1500.0f;
    int             sndMode = zVOBSOUND_MODE_LOOPING;
    uint8_t         sndStartOn : 1;                             // archived only
    uint8_t         soundIsPlaying : 1;
    float           sndRandDelay = 5.0f;                        // seconds
    float           sndRandDelayVar = 2.0f;                     // seconds
    float           sndVolume = 100.0f;                         // percent
    zCSoundFX*      soundObject = nullptr;                      // one reference held
    zTSoundHandle   soundHandle = 0;
    float           nextRandomStart = 0.0f;                     // frame-clock ms
};

// ----------------------------------------------------------------------------
//  zCVobSoundDaytime
// ----------------------------------------------------------------------------
class zCVobSoundDaytime : public zCVobSound {
    zCLASS_DECLARATION(zCVobSoundDaytime)
public:
                    zCVobSoundDaytime();

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;        // fullRadius := sndRadius
    void            DoSoundUpdate() override;                   // plays inside the window only

    float           GetHourOfDay();                             // 0..24 from the sky (sky time 0 is noon)

    float           sndStartTime = 0.0f;                        // hour
    float           sndEndTime = 0.0f;                          // hour
    float           fullRadius = 1500.0f;                       // the radius inside the window
};
