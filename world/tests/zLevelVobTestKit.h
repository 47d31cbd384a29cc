// ============================================================================
//  zLevelVobTestKit.h - what the level-vob tests share
//
//  zCRecordingSoundSystem stands in for the sound layer: it records every
//  call as a line ("play3d SFX_WIND slot 0 range 800 rate -1"), hands out
//  counted sounds named after what was loaded, and answers IsSoundActive as
//  the test says. zCLevelVobTest brings up the class lists, a scratch root,
//  the recorder as zsound, a reset frame clock and a seeded zRand; Step runs
//  frames of a fixed length through the world's active pass. RoundTrip
//  writes a vob into an archive file and reads it back.
// ============================================================================
#pragma once

#include "zArchiver.h"
#include "zFrameClock.h"
#include "zRandom.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include "zArchiveRoundTrip.h"
#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class zCRecordingSoundFX : public zCSoundFX {
public:
    explicit        zCRecordingSoundFX(std::string name) : name(std::move(name)) {}
    int             Release() override { return --refs; }      // the system keeps the object for the test
    void            SetVolume(float v) override { volume = v; }
    void            SetLooping(int l) override { looping = l != 0; }

    std::string     name;
    int             refs = 1;
    float           volume = 1.0f;
    bool            looping = false;
};

class zCRecordingSoundSystem : public zCSoundSystem {
public:
    zCRecordingSoundSystem() : previous(zsound) { zsound = this; }
    ~zCRecordingSoundSystem() override { zsound = previous; }

    zCSoundFX*      LoadSoundFX(const zTEXT& name) override { calls.push_back("load " + name); return Make(name); }
    zCSoundFX*      LoadSoundFXByIdentifier(const zTEXT& name) override
    {
        calls.push_back("loadId " + name);
        return Make(name);
    }
    zTSoundHandle   PlaySound(zCSoundFX* s, int slot) override { return Play("play " + Name(s) + " slot " + std::to_string(slot)); }
    zTSoundHandle   PlaySound3D(const zTEXT& name, zCVob*, int slot) override
    {
        calls.push_back("play3dName " + std::string(name) + " slot " + std::to_string(slot));
        return 0;
    }
    zTSoundHandle   PlaySound3D(zCSoundFX* s, zCVob*, int slot, float range, int rate) override
    {
        return Play("play3d " + Name(s) + " slot " + std::to_string(slot) + " range " + zTEXT(range).c_str() + " rate "
                    + zTEXT(rate).c_str());
    }
    zTSoundHandle   PlaySound3D(zCSoundFX* s, zCVob*, int slot) override
    {
        return Play("play3d " + Name(s) + " slot " + std::to_string(slot));
    }
    void            StopSound(zTSoundHandle& h) override { calls.push_back("stop " + std::to_string(h)); }
    void            UpdateSound3D(zTSoundHandle& h) override { calls.push_back("update " + std::to_string(h)); }
    int             IsSoundActive(zTSoundHandle&) override { return active; }
    void            SetListener(zCVob*) override {}
    void            DoSoundUpdate() override {}

    int             Count(const std::string& prefix) const
    {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
    }

    std::vector<std::string> calls;
    std::vector<std::unique_ptr<zCRecordingSoundFX>> sounds;
    int             active = 1;                                 // IsSoundActive's answer
    int             nextHandle = 1;

private:
    zCSoundFX*      Make(const zTEXT& name)
    {
        sounds.push_back(std::make_unique<zCRecordingSoundFX>(name));
        return sounds.back().get();
    }
    static std::string Name(zCSoundFX* s) { return s ? static_cast<zCRecordingSoundFX*>(s)->name : "(none)"; }
    zTSoundHandle   Play(std::string line)
    {
        calls.push_back(std::move(line));
        return nextHandle++;
    }
    zCSoundSystem*  previous;
};

// A vob that records the events it receives: "trigger by NAME", "untrigger by -", ...
class zCEventRecorderVob : public zCVob {
public:
    void            OnTrigger(zCVob* other) override   { Note("trigger", other); }
    void            OnUntrigger(zCVob* other) override { Note("untrigger", other); }
    void            OnTouch(zCVob* other) override     { Note("touch", other); }
    void            OnDamage(zCVob* other, float damage) override
    {
        Note("damage", other);
        lastDamage = damage;
    }
    int             Count(const std::string& prefix) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; }));
    }

    std::vector<std::string> events;
    float           lastDamage = 0.0f;

private:
    void            Note(const char* what, zCVob* other)
    {
        events.push_back(std::string(what) + " by " + (other ? other->GetName().c_str() : "-"));
    }
};

class zCLevelVobTest : public ::testing::Test {
protected:
    zCLevelVobTest()
    {
        zframeClock.Reset();
        zframeClock.totalTimeFloat = 0.0f;
        zframeClock.frameTimeFloat = 0.0f;
        zSRand(1);
    }
    ~zCLevelVobTest() override { zCVob::ReleaseObjectsReadAside(); }

    // Frames of `ms` each through the world's pass of awake vobs.
    void            Step(float ms, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            zCWorld::AdvanceClock(ms * 0.001f);
            world.ProcessActiveVobs();
        }
    }
    // Moves the frame clock on without a pass.
    static void     Wait(float ms) { zCWorld::AdvanceClock(ms * 0.001f); }

    template <typename T>
    T*              Insert(T* vob, const char* name = nullptr)
    {
        if (name)
            vob->SetName(name);
        world.InsertVob(vob);
        return vob;
    }

    // Writes the object to an archive file and reads it back.
    template <typename T>
    std::unique_ptr<T> RoundTrip(zCObject* object, int mode, int saveGame, std::string* text = nullptr)
    {
        std::unique_ptr<T> back = zArchiveFileRoundTrip<T>(object, "LEVELVOB.ARC", mode, saveGame);
        if (text)
            *text = dir.ReadAll("LEVELVOB.ARC");
        return back;
    }

    // Reads an object back from archive text (a changed copy of a written one).
    template <typename T>
    std::unique_ptr<T> ReadText(const std::string& text)
    {
        FILE* f = fopen(dir.Path("EDITED.ARC").c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return zReadArchiveFile<T>("EDITED.ARC");
    }

    zCWorldTestClasses classes;
    zCTestVisualLoaders loaders;
    zCWorldScratchDir dir;
    zCRecordingSoundSystem sound;
    zCWorld         world;
};

// In ASCII archive text: the value of the entry `name` (after the colon that
// ends its type, up to the line end) replaced.
inline void zReplaceEntryValue(std::string& text, const std::string& name, const std::string& value)
{
    const size_t at = text.find("\t" + name + "=");
    ASSERT_NE(at, std::string::npos) << name;
    const size_t from = text.find(':', at) + 1;
    text.replace(from, text.find('\n', from) - from, value);
}

// Archive modes with their names, for tables.
struct zTArchiveCase {
    int             mode;
    int             saveGame;
    const char*     name;
};
inline const zTArchiveCase kArchiveCases[] = {
    {zARC_MODE_BINARY, 0, "BINARY"},
    {zARC_MODE_ASCII, 0, "ASCII"},
    {zARC_MODE_ASCII_PROPS, 0, "ASCII_PROPS"},
    {zARC_MODE_BINARY, 1, "BINARY savegame"},
    {zARC_MODE_ASCII, 1, "ASCII savegame"},
};
