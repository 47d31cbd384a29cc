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

// ---- The sound system ---------------------------------------------------------------------------------
// An effect as far as the system's start-up needs it: the search key of the
// effect list.
class zCSndFX_MSS : public zCSoundFX {
public:
                    ~zCSndFX_MSS() override = default;
};

class zCSndSys_MSS : public zCSoundSystem {
public:
                    zCSndSys_MSS();
                    ~zCSndSys_MSS() override;

    zCScriptParser* GetSFXParser() override;
    void            DoSoundUpdate() override {}

    static void     OpenDigitalDriver();                        // Fatal when nothing opens
    static int      TryOpenDigitalDriver();                     // 1 when a driver is open
    static int      EvalConsoleCommand(const zTEXT& line, zTEXT& reply);
    static int      OnPrefsEdited(const zTEXT& name);
    static int      OnSoundEdited(const zTEXT& name);
    static void     StopAllSamples();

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
    static zCArray<HAILSAMPLE> s_samples;                       // every sample handle allocated
};
