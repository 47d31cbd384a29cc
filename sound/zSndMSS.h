// ============================================================================
//  zSndMSS.h - the sound system of a normal run, over the sample library
//
//  zCSndSys_MSS reads the sound script "sfx.src" with its configuration
//  instance "sndSysConfig", opens the digital output (with its fallbacks to
//  lower rates, to 8 bits and to the MME output), registers its console
//  commands and shuts everything down again. The waves of the effects live in
//  CWaveData, shared by name in the wave list, their bytes in the sample cache
//  zCLRUCache<CWaveData>.
//
//  One zCSndSys_MSS exists at a time; the state below the class is held once
//  per process. Effects and playback build on this.
// ============================================================================
#pragma once

#include "zScriptBlock.h"
#include "zSound.h"
#include "zTree.h"

#include "sampleLib.h"

#include <cstddef>
#include <cstdint>

class zCCommandConsole;
class zCScriptParser;
class zFILE;
class CWaveData;

// ---- Script blocks ----------------------------------------------------------------------------
// The configuration instance "sndSysConfig" (class C_SNDSYS_CFG).
struct zTSndSysConfig {
    float           masterVolume;           //  0: master volume = truncate(value x 127)
    int32_t         bitsPerSample;          //  4: lowered to 8 by the driver's fallback
    int32_t         outputRate;             //  8: halved by the driver's fallback
    int32_t         stereoOutput;           // 12
    int32_t         maxSamples;             // 16: copied to the sample limit at construction only
    int32_t         mssPreference40;        // 20: library preference 40 before every open
    float           reverbReflectTime;      // 24
    float           reverbDecayTime;        // 28
};
static_assert(sizeof(zTSndSysConfig) == 32);

// One alternative of an effect (class C_SFX) and what the system keeps of it.
struct zTSfxBlock {
    zSTRINGSLOT     waveFile;               //  0
    int32_t         pitchShift;             // 16
    int32_t         pitchSpread;            // 20
    int32_t         volume;                 // 24
    int32_t         looped;                 // 28
    float           reverbAmount;           // 32
    zSTRINGSLOT     extraName;              // 36
};
static_assert(sizeof(zTSfxBlock) == 52);
static_assert(offsetof(zTSfxBlock, extraName) == 36);

struct zTSfxFrame {
                    zTSfxFrame();           // the class defaults: volume 127, reverb 0.5
                    ~zTSfxFrame();          // its sounds removed, its wave released
                    zTSfxFrame(const zTSfxFrame&) = delete;
    zTSfxFrame&     operator=(const zTSfxFrame&) = delete;
    zTSfxBlock      block;
    zTEXT           instanceName;
    int             actVolume = 127;
    int             actRate = 0;
    int             actPan = 64;
    CWaveData*      wave = nullptr;         // shared, one reference held

    int             HasSharedWave() const;                      // a loaded wave of waveFile exists
    CWaveData*      FindSharedWave() const;                     // that wave, or null
    void            AttachWave();                               // the shared wave (one more reference) or a
                                                                // new listed one; cached in
    void            ReleaseWave();
    void            ResetCurrent();                             // volume from the block, pan 64
    void            ApplyPitchShift();                          // caches the wave in; base rate by pitchShift
    int             GetPlayRate() const;                        // the base rate spread by pitchSpread (zRand)
    int             WaveRate() const;                           // the wave's own rate; 0 without a described wave
};

// One voice of an effect: its alternatives.
struct zTSfxChannel {
                    zTSfxChannel() = default;
                    ~zTSfxChannel();                            // its frames with it
                    zTSfxChannel(const zTSfxChannel&) = delete;
    zTSfxChannel&   operator=(const zTSfxChannel&) = delete;
    int             users = 1;                                  // requests of this voice
    int             loaded = 0;                                 // the waves of every frame are attached
    zCArray<zTSfxFrame*> frames;                                // owned
};

// ---- The sample cache ----------------------------------------------------------------------------
// Without a pool every block is a heap allocation of its own and the budget
// limits nothing. With a pool blocks are carved from one region: free blocks
// are kept largest first and never merged.
template <class T>
class zCLRUCache {
public:
                    zCLRUCache(int budget, int poolMode);
    virtual         ~zCLRUCache();
                    zCLRUCache(const zCLRUCache&) = delete;
    zCLRUCache&     operator=(const zCLRUCache&) = delete;

    virtual void    Flush() { Reserved1(1000000, 0); }
    virtual void    Reserved1(int, int) {}

    void            AddElement(T* element);                     // gives it its block
    void            RemoveElement(T* element);                  // gives its block back
    int             IsCached(const T* element) const;

    struct zTFreeBlock {
        uint8_t*    start;
        int         size;
    };
    int             poolMode = 0;
    uint8_t*        pool = nullptr;
    uint8_t*        poolStart = nullptr;
    uint8_t*        poolEnd = nullptr;
    zCArray<zTFreeBlock> freeBlocks;                            // largest first
    zCArraySort<T*> byAddress;                                  // pool mode: the cached elements
    zCArraySort<T*> bySecondKey;
    int             budget = 0;
    int             usedBytes = 0;
    int             freeBytes = 0;

private:
    void            InsertFree(const zTFreeBlock& block);
};

// ---- Wave data -------------------------------------------------------------------------------------
class CWaveData {
public:
                    CWaveData() = default;                      // the search key: no file, empty name
    explicit        CWaveData(zTSfxFrame& frame);               // DEFAULT.WAV when the file is missing
                    ~CWaveData();
                    CWaveData(const CWaveData&) = delete;
    CWaveData&      operator=(const CWaveData&) = delete;

    void            CacheIn();                                  // the whole file into its block, once
    void            CacheOut();
    int             AddRef() { return ++refCtr; }
    int             Release();                                  // the new count; destroyed at 0
    int             IsCachedIn() const;

    int             size = 0;
    uint8_t*        data = nullptr;
    AILSOUNDINFO*   info = nullptr;
    zFILE*          file = nullptr;
    zTEXT           name;
    zTEXT           path;                                       // to open the file again after a CacheOut
    int             refCtr = 1;
    int             valid = 0;                                  // AIL_WAV_info took it
};

// ---- Effects --------------------------------------------------------------------------------------------
// An effect: channels (voices) of frames (alternatives). Listed by the
// system under its name, "%" + the upper-case file name for a plain wave.
class zCSndFX_MSS : public zCSoundFX {
public:
                    zCSndFX_MSS() = default;
                    ~zCSndFX_MSS() override;                    // unlisted; frames and their sounds go

    zCSoundFX*      AddRef() override { ++refCtr; return this; }
    int             Release() override;                         // the new count; destroyed at 0
    int             GetNumChannels() const override { return channels.GetNumInArray(); }
    int             GetNumChannelFrames(int channel) const override;    // 0 for a channel it does not have
    void            SetChannelFrame(int channel, int frame) override;
    float           GetPan() const override { return pan; }
    void            SetPan(float pan) override;
    float           GetVolume() const override { return volume; }
    void            SetVolume(float volume) override;
    int             GetFrequency() const override { return frequency; }
    void            SetFrequency(int frequency) override;
    void            SetLooping(int looping) override;
    int             IsLooping() const override;
    void            CacheIn() override;
    void            CacheOut() override;

    int             LoadChannel(int index);                     // the voice's waves, one more reference; 0 (reported) when it has none
    void            ResetFrames();
    zTSfxFrame*     ChooseFrame();                              // the next start's frame, pitch applied; null
                                                                // (reported) when there is none with a wave
    static int      RandomFrame(int frames);                    // truncate(zRand() x (n - 1) / 32767 + 0.5)

    float           volume = -1.0f;                             // as last set; the effect's own before any
    float           pan = -2.0f;
    int             frequency = -1;
    zCArray<zTSfxChannel*> channels;                            // owned
    int             actChannel = 0;
    int             actFrame = 0;
    int             fixedFrame = -1;                            // -1: a random frame at every start
};

// One started sound.
struct zTPlayingSound {
    int             handle = 0;
    HAILSAMPLE      sample = nullptr;
    unsigned        updatePasses = 0;
    int             looping = 0;
    int             volume = 0;                                 // 0..127
    int             pan = 64;                                   // 0..127
    int             rate = 0;
    float           radius = 0.0f;
    int             playing = 0;
    int             silentTime = 0;                             // ms holding a stopped sample
    zCVob*          vob = nullptr;                              // null: not positional
    int             slot = 0;
    zTSfxFrame*     frame = nullptr;
    int             unattendedTime = 0;                         // ms without sample and without an update call

    int             CalcVolume3D();                             // stored too
    int             CalcPan3D();                                // stored too
};

class zCSndSys_MSS : public zCSoundSystem {
public:
                    zCSndSys_MSS();
                    ~zCSndSys_MSS() override;

    using zCSoundSystem::PlaySound3D;                           // by name: always 0
    zCSoundFX*      LoadSoundFX(const zTEXT& name) override;
    zCSoundFX*      LoadSoundFXByIdentifier(const zTEXT& id) override;
    zCScriptParser* GetSFXParser() override;
    zTSoundHandle   PlaySound(zCSoundFX* sfx, int slot, int freq, float vol, float pan) override;
    zTSoundHandle   PlaySound(zCSoundFX* sfx, int slot) override;
    zTSoundHandle   PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot, float radius, int freq) override;
    zTSoundHandle   PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot) override;
    void            StopSound(zTSoundHandle& handle) override;
    void            UpdateSound3D(zTSoundHandle& handle) override;
    void            GetSoundProps(zTSoundHandle& handle, int& freq, float& vol, float& pan) override;
    void            UpdateSoundProps(zTSoundHandle& handle, int freq, float vol, float pan) override;
    int             IsSoundActive(zTSoundHandle& handle) override;
    void            DoSoundUpdate() override;
    void            SetListener(zCVob* listener) override { s_listener = listener; }

    // Effects.
    zCSoundFX*      LoadSoundFXFromInstance(const zTEXT& name);
    zCSoundFX*      LoadSoundFXVoice(const zTEXT& name, int voice);
    static zCSndFX_MSS* FindEffect(const zTEXT& key);           // the listed effect of that name, or null

    static void     OpenDigitalDriver();                        // Fatal when nothing opens
    static int      TryOpenDigitalDriver();                     // 1 when a driver is open
    static int      EvalConsoleCommand(const zTEXT& line, zTEXT& reply);
    static int      OnPrefsEdited(const zTEXT& name);
    static int      OnSoundEdited(const zTEXT& name);
    static void     StopAllSamples();

    // Playback.
    static zTPlayingSound* FindPlayingSound(int handle);
    static int      NewSoundHandle();                           // always one past the last
    static HAILSAMPLE AllocateSampleHandle();
    static void     GiveSample(zTPlayingSound* sound, HAILSAMPLE sample);
    static void     TakeSample(zTPlayingSound* sound);          // the record no longer holds its sample
    static void     RemovePlayingSound(zTPlayingSound* sound);
    static void     RemoveSoundOfVobSlot(zCVob* vob, int slot);
    static void     RemoveSoundsOfFrame(zTSfxFrame* frame);
    static void     StopSoundsOfFrame(zTSfxFrame* frame);
    static void     ReapplySoundsOfFrame(zTSfxFrame* frame);
    static void     ResumeSoundsOfFrame(zTSfxFrame* frame);
    static void     UpdatePlayingSounds();
    static void     LogStartedSound(const zTPlayingSound& sound);

    zCSndFX_MSS*    searchKey = nullptr;                        // owned

    // Module-wide state.
    static zCScriptParser* s_parser;
    static zTSndSysConfig s_config;
    static int      s_sampleLimit;
    static HAILDRIVER s_driver;
    static AILWAVEFORMAT s_format;
    static int      s_debug;
    static int      s_cachedBytes;
    static zCCommandConsole* s_configEditor;
    static zCCommandConsole* s_soundEditor;
    static zTSfxFrame* s_editFrame;
    static zCLRUCache<CWaveData>* s_cache;
    static zCArraySort<zCSndFX_MSS*> s_effects;
    static zCArraySort<CWaveData*> s_waves;
    static CWaveData* s_searchWave;
    static zCArray<HAILSAMPLE> s_samples;                       // sample handles held outside the sounds
    static zCArraySort<zTPlayingSound*> s_playing;              // by handle
    static zCArray<zTPlayingSound*> s_holders;                  // the sounds that hold a sample
    static int      s_lastHandle;
    static zCVob*   s_listener;
    static zCSndSys_MSS* s_system;                              // the one constructed, or null

private:
    static zTSoundHandle StartSample(zTPlayingSound* sound, HAILSAMPLE sample);
    static void     StartNew(zTPlayingSound* sound);            // sample, properties, start
    static void     ApplyProps(zTPlayingSound* sound, int propsOrder);
    static int      ComparePlaying(zTPlayingSound* const* a, zTPlayingSound* const* b);    // by handle
};
