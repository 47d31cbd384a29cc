// ============================================================================
//  zSoundTestKit.h - a sound system on a scratch folder: a sound script of
//  the test's own, waves from the project's fixtures, the sample library
//  scripted (every call recorded) or on its loopback device
// ============================================================================
#pragma once

#include "zSndMSS.h"

#include "zConsole.h"
#include "zFrameClock.h"
#include "zRandom.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zVob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

inline const char kSfxClasses[] =
    "class C_SFX { var string waveFile; var int pitchShift; var int pitchSpread; var int volume;\n"
    "  var int looped; var float reverbAmount; var string extraName; };\n"
    "class C_SNDSYS_CFG { var float masterVolume; var int bitsPerSample; var int outputRate; var int stereoOutput;\n"
    "  var int maxSamples; var int mssPreference40; var float reverbReflectTime; var float reverbDecayTime; };\n";

inline std::vector<uint8_t> zSoundDataFile(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/" + rel, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class zCSoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<zCScratchRoot>("skarbel-sfx");
        zLOG::minLevel = 1;
        zcon.Reset();
        zSRand(1);
        zframeClock.Reset();
        for (const char* w : {"DEFAULT.WAV", "door.wav"})
            PutWave(w, "DEFAULT.WAV");
        PutWave("TONE22.WAV", "fixtures/TONE_M16_22050.WAV");
        PutWave("TONE11.WAV", "fixtures/TONE_M8_11025.WAV");
    }
    void TearDown() override
    {
        sys.reset();
        hostSampleLibUseScript(nullptr);
        hostSampleLibUseLoopback(false);
        zcon.Reset();
        zLOG::minLevel = 1;
        root.reset();
    }

    // The sound script: the classes and the test's instances.
    void Script(const std::string& instances)
    {
        root->Put("sfx.src", Text("SFX.D\n"));
        root->Put("SFX.D", Text(std::string(kSfxClasses) + instances));
    }
    // The system on the scripted library (every call recorded).
    void Start(const std::string& instances, const AILSCRIPT& script = AILSCRIPT{})
    {
        Script(instances);
        hostSampleLibUseScript(&script);
        sys = std::make_unique<zCSndSys_MSS>();
    }
    void PutWave(const std::string& rel, const std::string& fixture)
    {
        root->Put(rel, zSoundDataFile("sound/sfx/" + fixture));
    }
    static std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

    // The calls recorded since Mark().
    void Mark() { mark = hostSampleLibCalls().size(); }
    std::vector<std::string> CallsSinceMark() const
    {
        std::vector<std::string> calls = hostSampleLibCalls();
        calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(std::min(mark, calls.size())));
        return calls;
    }
    static int CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    static zCSndFX_MSS* FX(zCSoundFX* sfx) { return static_cast<zCSndFX_MSS*>(sfx); }

    // One upkeep pass of `ms` milliseconds of frame time.
    void Upkeep(int ms)
    {
        zframeClock.frameTime = uint32_t(ms);
        sys->DoSoundUpdate();
    }

    std::unique_ptr<zCScratchRoot> root;
    std::unique_ptr<zCSndSys_MSS> sys;
    zCLogRecorder log;
    size_t mark = 0;
};

// A vob at a world place, unturned, in no world.
inline std::unique_ptr<zCVob> zSoundTestVob(const zVEC3& at)
{
    auto vob = std::make_unique<zCVob>();
    vob->trafoOSToWS = zMAT4::MakeIdentity();
    vob->trafoOSToWS.SetTranslation(at);
    return vob;
}
