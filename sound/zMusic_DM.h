// ============================================================================
//  zMusic_DM.h - the music system of a normal run, over the music library
//
//  zCMusicSys_DirectMusic reads the music script "music.src" (its themes,
//  jingles and the configuration instance "musicSysConfig"), starts the
//  music library (loader, performance, composer, synthesiser port) and adds
//  four console commands. Themes are segments loaded from the files the
//  script names below the music directory; a theme change starts the new
//  segment at once or at the next beat, or lets the composer build a
//  transition with an embellishment at the next measure (or now). Jingles
//  are motifs of the active theme's style, played over the theme.
//
//  One system exists at a time; the state below the class is held once per
//  process. The destructor lets go of every library object; the active
//  theme is the system's, a replaced one is freed, and so is every jingle
//  played by identifier.
// ============================================================================
#pragma once

#include "zMusic.h"

#include "dmusic.h"

#include <cstdint>

class zCScriptParser;

// The configuration instance "musicSysConfig" (class C_MUSICSYS_CFG).
struct zTMusicSysConfig {
    float           volume;                 //  0: 0..1
    uint8_t         unread[20];             //  4: bound, never read
};
static_assert(sizeof(zTMusicSysConfig) == 24);

class zCMusicTheme_DM : public zCMusicTheme {
public:
                    ~zCMusicTheme_DM() override;                // releases the segment
    IDirectMusicSegment* segment = nullptr;
};

class zCMusicSys_DirectMusic : public zCMusicSystem {
public:
                    zCMusicSys_DirectMusic();                   // Init
                    ~zCMusicSys_DirectMusic() override;

    void            PlayThemeByScript(const zTEXT& id) override;
    zCMusicTheme*   LoadThemeByScript(const zTEXT& id) override;   // Fatal for unknown identifiers and files
    zCMusicTheme*   LoadTheme(const zTEXT&) override { return nullptr; }
    void            PlayTheme(zCMusicTheme* theme, const float& volume, const int& embellishment,
                              const int& boundary) override;    // the system keeps the theme it plays
    zCMusicTheme*   GetActiveTheme() override { return activeTheme; }
    int             PlayJingleByScript(const zTEXT& id) override;
    void            StopJingleByScript(const zTEXT&) override {}
    zCMusicJingle*  LoadJingleByScript(const zTEXT& id) override;  // Fatal for unknown identifiers
    zCMusicJingle*  LoadJingle(const zTEXT&) override { return nullptr; }
    int             PlayJingle(zCMusicJingle* jingle, const float& volume, const int& boundary) override;
    void            ToggleMusic() override;
    void            SetVolume(const float& volume) override;    // master volume int(v x 10000 - 10000)
    float           GetVolume() override { return config.volume; }

    // What a jingle came to (the console's reply tells it).
    enum zTJingleResult { zJINGLE_PLAYED, zJINGLE_NO_THEME, zJINGLE_NO_MOTIF };

    static int      MapBoundary(int boundary);                  // 1 -> 4, 2 -> 16, 3 -> 32, else 0
    static int      MapEmbellishment(int embellishment);        // 2 fill, 3 break, 4 intro, 5 end, else groove
    static int      EvalMusicCommand(const zTEXT& line, zTEXT& reply);
    // Lets go of the module's objects and script; what a construction ended by
    // a Fatal report left behind is released this way (tests).
    static void     ReleaseModule();

    zTMusicSysConfig config = {1.0f, {}};                       // 1.0 without "musicSysConfig"
    zCMusicTheme_DM* activeTheme = nullptr;

    // Module-wide state.
    static zCScriptParser* s_parser;
    static IDirectMusicLoader* s_loader;
    static IDirectMusicPerformance* s_performance;
    static IDirectMusicComposer* s_composer;
    static IDirectMusicStyle* s_style;                          // the style last taken from a segment
    static int      s_musicOff;
    static WCHAR    s_wideFileName[DMAX_FILENAME];              // the file of the last theme loaded

private:
    void            Init();
    static HRESULT  InitDirectMusicSynth();
    void            SetMasterVolume(float volume) const;
    zTJingleResult  PlayJingleChecked(const zTEXT& id);
    zTJingleResult  PlayJingleAs(zCMusicJingle* jingle, int boundary);
    void            LoadSegment(zCMusicTheme_DM* theme, const zTEXT& dirPath, const zTEXT& file);
    void            TakeStyle(IDirectMusicSegment* segment);
    static int      IsInstanceOf(const zTEXT& id, const char* className);

    static zCMusicSys_DirectMusic* s_system;                   // the one the console commands reach
    static int      s_comStarted;
};
