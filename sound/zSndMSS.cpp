// ============================================================================
//  zSndMSS.cpp - the sound system's start-up, digital output, console and
//  shut-down
// ============================================================================
#include "zSndMSS.h"

#include "zConfig.h"
#include "zConsole.h"
#include "zError.h"
#include "zParser.h"

#include "windows.h"

namespace {

constexpr int kChannel = 8000;                                  // the sound reports' id
// The sample limit that holds until the script's configuration instance supplies its own
// maxSamples.
constexpr int kStartLimit = 16;

// The array sorts pointers, so the comparison gets pointers to them and goes through both levels
// to the names.
int CompareEffects(zCSndFX_MSS* const* a, zCSndFX_MSS* const* b)
{
    return (*a)->name.compare((*b)->name);
}

int CompareWaves(CWaveData* const* a, CWaveData* const* b)
{
    return (*a)->name.compare((*b)->name);
}

void Info(const zTEXT& text) { zLOG::Report(zERR_INFO, kChannel, text); }
void Warn(const zTEXT& text) { zLOG::Report(zERR_WARN, kChannel, text); }

// These values stand when the script has no "sndSysConfig". They are set before the script is
// read, because the instance is bound over the same structure.
void SetDefaults(zTSndSysConfig& c)
{
    c.masterVolume = 1.0f;
    c.bitsPerSample = 16;
    c.outputRate = 22100;
    c.stereoOutput = 1;
    c.maxSamples = 16;
    c.mssPreference40 = 262144;
    c.reverbReflectTime = 1.0f;
    c.reverbDecayTime = 2.0f;
}

// String 1 of "MSS32.DLL", at most 80 characters; empty when it does not load.
zTEXT LibraryVersion()
{
    char text[81] = {};
    HMODULE module = LoadLibraryA("MSS32.DLL");
    // Handle values up to 32 are the old Windows error codes, and null is among them. The text was
    // cleared at its declaration, so it stays empty when loading fails.
    if (reinterpret_cast<uintptr_t>(module) > 32) {
        LoadStringA(module, 1, text, 80);
        FreeLibrary(module);
    }
    return text;
}

} // namespace

zCScriptParser*         zCSndSys_MSS::s_parser = nullptr;
zTSndSysConfig          zCSndSys_MSS::s_config = {};
int                     zCSndSys_MSS::s_sampleLimit = kStartLimit;
HAILDRIVER              zCSndSys_MSS::s_driver = nullptr;
// The format of the last open attempt. While a driver is open this is what it really runs with,
// and OnPrefsEdited takes the former settings from here.
AILWAVEFORMAT           zCSndSys_MSS::s_format = {};
int                     zCSndSys_MSS::s_debug = 0;
int                     zCSndSys_MSS::s_cachedBytes = 0;
zCCommandConsole*       zCSndSys_MSS::s_configEditor = nullptr;
zCCommandConsole*       zCSndSys_MSS::s_soundEditor = nullptr;
zTSfxFrame*             zCSndSys_MSS::s_editFrame = nullptr;
zCLRUCache<CWaveData>*  zCSndSys_MSS::s_cache = nullptr;
zCArraySort<zCSndFX_MSS*> zCSndSys_MSS::s_effects;
zCArraySort<CWaveData*> zCSndSys_MSS::s_waves;
CWaveData*              zCSndSys_MSS::s_searchWave = nullptr;
zCArray<HAILSAMPLE>     zCSndSys_MSS::s_samples;
zCSndSys_MSS*           zCSndSys_MSS::s_system = nullptr;

// ---- Construction ----------------------------------------------------------------------------------
zCSndSys_MSS::zCSndSys_MSS()
{
    defaultRadius = 1500.0f;
    s_listener = nullptr;
    searchKey = new zCSndFX_MSS;
    s_system = this;

    s_driver = nullptr;
    SetDefaults(s_config);
    // The orders are set before anything is added, since a sorted array needs its comparison from
    // the first insertion on.
    s_effects.SetCompare(CompareEffects);
    s_waves.SetCompare(CompareWaves);
    s_playing.SetCompare(ComparePlaying);
    s_lastHandle = 0;
    s_sampleLimit = kStartLimit;
    s_debug = 0;
    s_cachedBytes = 0;
    delete s_editFrame;
    s_editFrame = new zTSfxFrame;

    s_cache = new zCLRUCache<CWaveData>(3145728, 0);

    zconfig.ChangeDir(zDIR_SCRIPTS);
    s_parser = new zCScriptParser(100);
    s_parser->Parse("sfx.src");
    s_parser->Link();

    // As the parser binds instances directly over these structures, a size that differs from the
    // script class would shift or overrun the fields.
    s_parser->CheckClassSizeByName("C_SFX", int(sizeof(zTSfxBlock)));
    s_parser->CheckClassSizeByName("C_SNDSYS_CFG", int(sizeof(zTSndSysConfig)));

    if (s_parser->GetSymbolByName("sndSysConfig")) {
        zTEXT instance = "sndSysConfig";
        s_parser->CreateInstanceByName(instance, &s_config);
        s_sampleLimit = s_config.maxSamples;
    }

    // Must precede the other library calls. The configuration has been read by now, so
    // OpenDigitalDriver below already works with the script's rate, width and channels.
    AIL_startup();
    const zTEXT version = LibraryVersion();
    Info("C: *** Miles Sound System implementation v 0.03d");
    Info("C: *** mss.dll version " + version);

    OpenDigitalDriver();

    zcon.Register("TOGGLE SOUNDINFO", "Toggles sound debugging messages");
    zcon.Register("EDIT SOUNDSYSPREFS", "edits sound system preferences");
    zcon.Register("EDIT SOUND", "edits a sound effect");
    zcon.Register("SOUNDSTAT", "shows sound mem used");
    zcon.AddEvalFunc(EvalConsoleCommand);

    s_searchWave = new CWaveData;
}

zCScriptParser* zCSndSys_MSS::GetSFXParser()
{
    return s_parser;
}

// ---- The digital output ------------------------------------------------------------------------------
void zCSndSys_MSS::OpenDigitalDriver()
{
    // If this report returns, s_driver stays null and the system exists without an output.
    if (!TryOpenDigitalDriver())
        zLOG::Report(zERR_FATAL, kChannel, zTEXT("C: failed to initialize sound, MSS reported: ") + AIL_last_error());
}

// The attempts, the log's minimum level lowered to 1 meanwhile and restored
// on either way out (the Fatal report after a failure may return).
int zCSndSys_MSS::TryOpenDigitalDriver()
{
    const int savedLevel = zLOG::minLevel;
    zLOG::minLevel = 1;
    const int startRate = s_config.outputRate;
    const int channels = s_config.stereoOutput ? 2 : 1;
    int rate = startRate;
    // Each failure halves the rate. From 44100 at 16 bits the attempts are 44100, 22050 and 11025;
    // 5512 is below the limit, so the same row follows at 8 bits, then both rows again over MME. A
    // start rate below 11025 makes no attempt at all.
    while (rate >= 11025) {
        const int bits = s_config.bitsPerSample;
        s_format.formatTag = 1;
        s_format.channels = uint16_t(channels);
        s_format.samplesPerSec = uint32_t(rate);
        s_format.bitsPerSample = uint16_t(bits);
        // Format tag 1 is plain PCM. In 16-bit stereo a block is 2 x (16 / 8) = 4 bytes, and at
        // 22050 samples a second that makes 88200 bytes a second.
        s_format.blockAlign = uint16_t(channels * (bits / 8));
        s_format.avgBytesPerSec = uint32_t((bits / 8) * channels * rate);
        AIL_set_preference(AIL_PREF_MIX_BUFFER, s_config.mssPreference40);
        HAILDRIVER driver = nullptr;
        if (AIL_waveOutOpen(&driver, nullptr, 0, &s_format) != 0) {
            rate /= 2;
            // The configuration follows each attempt, so after a success it holds the rate and
            // width that were opened and not those asked for.
            s_config.outputRate = rate;
            if (rate >= 11025)
                continue;
            if (s_config.bitsPerSample == 16) {
                rate = startRate & 0xFFFF;
                s_config.outputRate = rate;
                s_config.bitsPerSample = 8;
                continue;
            }
            // Reached when 8 bits have failed as well. If MME is already in use both drivers have
            // been tried, and the loop ends in failure; this is what keeps it from running for
            // ever.
            if (AIL_get_preference(AIL_PREF_USE_WAVEOUT) != 0)
                break;
            Warn(zTEXT("C: failed opening DirectSound, MSS reported error: ") + AIL_last_error());
            Warn("C: trying to open standard windows MME driver (not recommended)");
            AIL_set_preference(AIL_PREF_USE_WAVEOUT, 1);
            rate = startRate;
            s_config.outputRate = rate;
            // The second driver starts again at the full rate and at 16 bits, even if the
            // configuration began with 8.
            s_config.bitsPerSample = 16;
            continue;
        }
        char text[AIL_DESCRIPTION_SIZE] = {};
        AIL_digital_configuration(driver, nullptr, nullptr, text);
        const zTEXT description = zTEXT("Device: ") + text;
        // Search gives a position, so 0 or more means the word was found. The driver is closed and
        // the same format is opened again over MME. This cannot repeat, because the preference is
        // 1 from then on.
        if (AIL_get_preference(AIL_PREF_USE_WAVEOUT) == 0 && description.Search("Emulated") >= 0) {
            Info("C: DirectSound is emulated, switching to MME");
            AIL_waveOutClose(driver);
            AIL_set_preference(AIL_PREF_USE_WAVEOUT, 1);
            continue;
        }
        Info("C: success :" + description);
        // Scales 0..1 to the library's 0..127: 1.0 gives 127, and 0.75 gives 95.25, cut to 95.
        AIL_set_digital_master_volume(driver, int(s_config.masterVolume * 127.0f));
        // Stored only for a driver that is kept, so a failed run leaves the null its callers start
        // with.
        s_driver = driver;
        zLOG::minLevel = savedLevel;
        return 1;
    }
    zLOG::minLevel = savedLevel;
    return 0;
}

// ---- Console ------------------------------------------------------------------------------------------------
int zCSndSys_MSS::EvalConsoleCommand(const zTEXT& line, zTEXT& reply)
{
    zTEXT upper = line;
    upper.ToUpper();
    const zTEXT first = upper.GetWord(1, " "), second = upper.GetWord(2, " ");
    if (first == "SOUNDSTAT") {
        // The number is turned into a zTEXT first; adding the plain int to the literal would move
        // the character pointer instead.
        reply = "sound Mem Used: " + zTEXT(s_cachedBytes);
        return 1;
    }
    if (first == "TOGGLE") {
        // Other TOGGLE lines, such as the music system's TOGGLE MUSIC, are passed on to the other
        // evaluators.
        if (second != "SOUNDINFO")
            return 0;
        s_debug = !s_debug;
        reply = s_debug ? "sound debug messages enabled" : "sound debug messages disabled";
        return 1;
    }
    // The editors bind script instances: nothing to edit before the sound
    // script is read.
    if (first != "EDIT" || !s_parser || !s_editFrame)
        return 0;
    if (second == "SOUNDSYSPREFS") {
        zcon.Hide();
        // One preferences editor exists at a time: the previous one is deleted before its
        // replacement is made.
        delete s_configEditor;
        s_configEditor = new zCCommandConsole;
        s_configEditor->SetPosition(0, 0);
        s_configEditor->SetParser(s_parser);
        s_configEditor->SetChangedFunc(OnPrefsEdited);
        // The editor works directly on s_config, so by the time OnPrefsEdited runs the former
        // values have been overwritten there.
        s_configEditor->EditInstance("SNDSYSCONFIG", &s_config);
        s_configEditor->SetFocus();
        return 1;
    }
    if (second == "SOUND") {
        zcon.Hide();
        zTEXT instance = upper.GetWord(3, " ");
        if (instance.empty())
            return 0;
        delete s_soundEditor;
        s_soundEditor = new zCCommandConsole;
        s_soundEditor->SetPosition(0, 0);
        s_soundEditor->SetParser(s_parser);
        s_soundEditor->SetChangedFunc(OnSoundEdited);
        // The instance is bound to a separate frame, not to one that is in use. OnSoundEdited
        // finds the frames to update by the instance name stored next.
        s_parser->CreateInstanceByName(instance, &s_editFrame->block);
        s_editFrame->instanceName = instance;
        s_soundEditor->EditInstance(instance, &s_editFrame->block);
        s_soundEditor->SetFocus();
        return 1;
    }
    return 0;
}

// Every sample is released before the driver closes (the library would free
// them under the sounds that hold them); a failed open tries the values the
// driver had before the edit.
int zCSndSys_MSS::OnPrefsEdited(const zTEXT& /*name*/)
{
    StopAllSamples();
    const zTSndSysConfig edited = s_config;
    // Width, rate and channels come from s_format, which still describes the open driver. This has
    // to be read before TryOpenDigitalDriver, which overwrites s_format with each attempt. The
    // remaining fields keep their edited values.
    const zTSndSysConfig old = {edited.masterVolume, int32_t(s_format.bitsPerSample), int32_t(s_format.samplesPerSec),
                                int32_t(s_format.channels == 2), edited.maxSamples, edited.mssPreference40,
                                edited.reverbReflectTime, edited.reverbDecayTime};
    AIL_waveOutClose(s_driver);
    // Nulled at once, so that a failed open does not leave the closed driver's handle behind.
    s_driver = nullptr;
    if (TryOpenDigitalDriver())
        return 0;
    Warn("C: the edited sound preferences open no output; the previous ones are used again");
    s_config = old;
    OpenDigitalDriver();
    return 0;
}

// The edited instance's values into every frame made from it; a new wave
// file swaps the wave under the sounds that play the frame.
int zCSndSys_MSS::OnSoundEdited(const zTEXT& /*name*/)
{
    if (!s_editFrame)
        return 0;
    const zTSfxBlock& edited = s_editFrame->block;
    const zTEXT editedWave = edited.waveFile.Get();
    // The walk goes through effects, their channels and the channels' frames without stopping at a
    // match, because several frames may have been made from the same instance.
    for (int e = 0; e < s_effects.GetNumInArray(); ++e) {
        zCSndFX_MSS* fx = s_effects[e];
        for (int c = 0; c < fx->channels.GetNumInArray(); ++c) {
            zCArray<zTSfxFrame*>& frames = fx->channels[c]->frames;
            for (int i = 0; i < frames.GetNumInArray(); ++i) {
                zTSfxFrame* frame = frames[i];
                if (frame->instanceName != s_editFrame->instanceName)
                    continue;
                bool waveChanged = false;
                if (!editedWave.empty() && editedWave != frame->block.waveFile.Get()) {
                    frame->block.waveFile.Set(editedWave);
                    // The sounds stop before AttachWave changes the wave under them. They resume
                    // only at the end of the pass, when pitch, volume and the other values are in
                    // place. An empty wave name in the editor leaves the old wave alone.
                    StopSoundsOfFrame(frame);
                    frame->AttachWave();
                    waveChanged = true;
                }
                // Only these five values and the wave file are carried over; an edit to another
                // field of the block does not reach existing frames.
                frame->block.pitchShift = edited.pitchShift;
                frame->block.pitchSpread = edited.pitchSpread;
                frame->block.volume = edited.volume;
                frame->block.looped = edited.looped;
                frame->block.reverbAmount = edited.reverbAmount;
                // The base rate follows the new wave and pitch at once, not
                // only from the frame's next start.
                frame->ApplyPitchShift();
                // Runs after the frame's values and base rate are set, since it brings the sounds
                // already playing into line with them.
                ReapplySoundsOfFrame(frame);
                if (waveChanged)
                    ResumeSoundsOfFrame(frame);
            }
        }
    }
    return 0;
}

// ---- Shut-down ----------------------------------------------------------------------------------------------
// Every sample given back; the sounds keep their records without one.
void zCSndSys_MSS::StopAllSamples()
{
    for (int i = 0; i < s_playing.GetNumInArray(); ++i) {
        zTPlayingSound* sound = s_playing[i];
        // A sample that is already free must not be released again. The pointer is cleared below
        // in either case, so the record no longer refers to a handle that may be given to another
        // sound.
        if (sound->sample && AIL_sample_status(sound->sample) != AIL_SAMPLE_FREE) {
            AIL_stop_sample(sound->sample);
            AIL_release_sample_handle(sound->sample);
        }
        sound->sample = nullptr;
        sound->playing = 0;
    }
    s_holders.numInArray = 0;
    // This second pass catches samples that no playing sound holds. Those released above now
    // report AIL_SAMPLE_FREE and are skipped.
    for (int i = 0; i < s_samples.GetNumInArray(); ++i) {
        HAILSAMPLE sample = s_samples[i];
        if (AIL_sample_status(sample) != AIL_SAMPLE_FREE) {
            AIL_stop_sample(sample);
            AIL_release_sample_handle(sample);
        }
    }
    // A released handle is free at once: nothing to wait for.
    s_samples.FreeArray();
}

// Order of the shut-down: samples, playing records, effects, then the library, and last the
// editors and the script. Each group goes before what it points to or needs.
zCSndSys_MSS::~zCSndSys_MSS()
{
    Info("C: Shutting down MSS");
    StopAllSamples();
    // Every record goes, also those that lost their sample (they would
    // outlive the frames they point to).
    while (s_playing.GetNumInArray() > 0)
        RemovePlayingSound(s_playing[s_playing.GetNumInArray() - 1]);
    s_playing.FreeArray();
    s_holders.FreeArray();
    // A release may destroy the effect, which takes it out of the list.
    zCArray<zCSndFX_MSS*> effects;
    for (int i = 0; i < s_effects.GetNumInArray(); ++i)
        effects.Append(s_effects[i]);
    for (int i = 0; i < effects.GetNumInArray(); ++i)
        effects[i]->Release();
    s_effects.FreeArray();
    // Comes after the samples and effects are released, since no sample call may follow it.
    AIL_shutdown();
    s_driver = nullptr;
    if (s_searchWave) {
        // The search wave is deleted directly and not through Release, so its reference count is
        // cleared first.
        s_searchWave->refCtr = 0;
        delete s_searchWave;
        s_searchWave = nullptr;
    }
    Info("C: done");

    // The editors were given the parser and the addresses of s_config and the edit frame's block,
    // so they go before the frame and the parser.
    delete s_configEditor;
    delete s_soundEditor;
    s_configEditor = s_soundEditor = nullptr;
    delete s_editFrame;
    s_editFrame = nullptr;
    delete s_cache;
    s_cache = nullptr;
    delete s_parser;
    s_parser = nullptr;
    searchKey->refCtr = 0;                                      // never handed out
    delete searchKey;
    s_listener = nullptr;
    // If another system has been constructed since, the pointer belongs to that one and is left
    // alone.
    if (s_system == this)
        s_system = nullptr;
}
