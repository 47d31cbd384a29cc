// ============================================================================
//  zSound.h - the sound-system interface and its silent implementation
//
//  Every sound in the engine is loaded and played through zCSoundSystem (one
//  global instance, `zsound`) and the reference-counted effects it hands out,
//  zCSoundFX. The sound layer above the world implements both; the game shell
//  creates the global system at start-up (the silent one with ZNOSOUND) and
//  deletes it at shut-down. While `zsound` is null nothing is heard: callers
//  test it before every call.
//
//  Arguments shared by the operations: a sound handle is a positive int
//  naming one started sound (0: none started, or the start failed) and is
//  passed by reference; the slot tells apart the sounds of one vob (0: none);
//  frequency -1, volume -1.0 and pan -2.0 stand for the effect's own value;
//  volume runs 0..1, pan -1 (left) .. 1 (right).
//
//  The virtual slots keep this order; the base results are the silent
//  system's unless an implementation overrides them.
// ============================================================================
#pragma once

#include "zString.h"

class zCScriptParser;
class zCVob;

typedef int zTSoundHandle;

// ----------------------------------------------------------------------------
//  zCSoundFX - a loaded sound effect
// ----------------------------------------------------------------------------
class zCSoundFX {
public:
                    zCSoundFX() = default;
    virtual         ~zCSoundFX() = default;
                    zCSoundFX(const zCSoundFX&) = delete;
    zCSoundFX&      operator=(const zCSoundFX&) = delete;

    virtual zCSoundFX* AddRef() { ++refCtr; return this; }
    virtual int     Release();                                  // base: deletes at once, whatever the count; 0
    virtual int     GetNumChannels() const { return 0; }
    virtual int     GetNumChannelFrames(int /*channel*/) const { return 0; }
    virtual void    Reserved5(int, int) {}                      // no effect in any class
    virtual void    SetChannelFrame(int /*channel*/, int /*frame*/) {}   // frame -1: random at every start
    virtual float   GetPan() const { return 0.0f; }
    virtual void    SetPan(float /*pan*/) {}
    virtual float   GetVolume() const { return 0.0f; }
    virtual void    SetVolume(float /*volume*/) {}
    virtual int     GetFrequency() const { return 0; }
    virtual void    SetFrequency(int /*frequency*/) {}
    virtual void    SetLooping(int /*looping*/) {}
    virtual int     IsLooping() const { return 0; }
    virtual void    CacheIn() {}                                // wave data resident
    virtual void    CacheOut() {}                               // wave memory given back

    int             refCtr = 1;
    zTEXT           name;                                       // the key the system shares it under
};

// ----------------------------------------------------------------------------
//  zCSoundSystem - the one global sound system
// ----------------------------------------------------------------------------
class zCSoundSystem {
public:
                    zCSoundSystem() = default;
    virtual         ~zCSoundSystem() = default;
                    zCSoundSystem(const zCSoundSystem&) = delete;
    zCSoundSystem&  operator=(const zCSoundSystem&) = delete;

    virtual zCSoundFX* LoadSoundFX(const zTEXT& /*name*/) { return nullptr; }   // ".WAV" file or identifier; one reference
    virtual zCSoundFX* LoadSoundFXByIdentifier(const zTEXT& /*id*/) { return nullptr; }  // a sound-script instance
    virtual zCScriptParser* GetSFXParser() { return nullptr; }
    virtual void    SetDefaultRadius(float radius) { defaultRadius = radius; }
    virtual float   GetDefaultRadius() const { return defaultRadius; }
    virtual zTSoundHandle PlaySound(zCSoundFX* /*sfx*/, int /*slot*/, int /*freq*/, float /*vol*/, float /*pan*/) { return 0; }
    virtual zTSoundHandle PlaySound(zCSoundFX* /*sfx*/, int /*slot*/) { return 0; }
    virtual zTSoundHandle PlaySound3D(const zTEXT& /*name*/, zCVob* /*source*/, int /*slot*/) { return 0; }  // always 0
    virtual zTSoundHandle PlaySound3D(zCSoundFX* /*sfx*/, zCVob* /*source*/, int /*slot*/, float /*radius*/, int /*freq*/) { return 0; }
    virtual zTSoundHandle PlaySound3D(zCSoundFX* /*sfx*/, zCVob* /*source*/, int /*slot*/) { return 0; }  // default radius
    virtual void    StopSound(zTSoundHandle& /*handle*/) {}
    virtual void    UpdateSound3D(zTSoundHandle& /*handle*/) {}   // volume and pan from vob and listener
    virtual void    GetSoundProps(zTSoundHandle& /*handle*/, int& /*freq*/, float& /*vol*/, float& /*pan*/) {}  // base: outputs untouched
    virtual void    UpdateSoundProps(zTSoundHandle& /*handle*/, int /*freq*/, float /*vol*/, float /*pan*/) {}
    virtual int     IsSoundActive(zTSoundHandle& /*handle*/) { return 0; }
    virtual void    DoSoundUpdate() = 0;                        // the per-frame upkeep
    virtual void    SetListener(zCVob* /*listener*/) {}         // the vob 3D sounds are heard from

protected:
    float           defaultRadius = 1500.0f;                    // the silent system never sets it: 1500 until set
};

extern zCSoundSystem* zsound;                                   // null: no sound

// ----------------------------------------------------------------------------
//  The silent implementation (ZNOSOUND): every effect is new and unshared,
//  every start gives handle 0.
// ----------------------------------------------------------------------------
class zCSoundFXDummy : public zCSoundFX {
public:
                    ~zCSoundFXDummy() override = default;
};

class zCSoundSystemDummy : public zCSoundSystem {
public:
                    ~zCSoundSystemDummy() override = default;
    zCSoundFX*      LoadSoundFX(const zTEXT& name) override;    // a new empty-named effect on every call
    void            DoSoundUpdate() override {}
};
