// ============================================================================
//  zMusic.h - the music-system interface, its themes and jingles, and the
//  silent music system
//
//  Music is named by script identifiers: a theme plays until another theme
//  replaces it, a jingle is a short phrase over the running theme. One
//  global system exists (`zmusic`), made by the engine's start-up (the silent
//  one with ZNOMUSIC) and freed by its shut-down; while it is null nothing
//  is heard and callers test it before every call.
//
//  Arguments shared by the operations: identifiers by const reference; a
//  volume of -1.0 and an embellishment or boundary of 0 stand for the value
//  of the theme or jingle itself. The virtual slots keep this order; 10 to
//  14 are reserved, the same in every implementation and never called.
// ============================================================================
#pragma once

#include "zScriptBlock.h"
#include "zString.h"

#include <cstddef>
#include <cstdint>

// ---- Script blocks ------------------------------------------------------------------------------
// An instance of C_MUSICTHEME.
struct zTMusicThemeBlock {
    zSTRINGSLOT     file;                   //  0: the segment file below the music directory
    int32_t         unread1;                // 16: bound, never read
    int32_t         unread2;                // 20
    int32_t         embellishment;          // 24: 2 fill, 3 break, 4 intro, 5 end, else groove
    int32_t         boundary;               // 28: 1 immediate, 2 beat, 3 measure, else none
};
static_assert(sizeof(zTMusicThemeBlock) == 32);
static_assert(offsetof(zTMusicThemeBlock, embellishment) == 24);

// An instance of C_MUSICJINGLE.
struct zTMusicJingleBlock {
    zSTRINGSLOT     motif;                  //  0: the motif's name in the theme's style
    int32_t         unread1;                // 16
    int32_t         unread2;                // 20
    int32_t         boundary;               // 24
};
static_assert(sizeof(zTMusicJingleBlock) == 28);

// ----------------------------------------------------------------------------
//  zCMusicTheme, zCMusicJingle
// ----------------------------------------------------------------------------
class zCMusicTheme {
public:
                    zCMusicTheme() = default;
    virtual         ~zCMusicTheme() = default;
                    zCMusicTheme(const zCMusicTheme&) = delete;
    zCMusicTheme&   operator=(const zCMusicTheme&) = delete;
    virtual int     Reserved1() { return 0; }

    zTMusicThemeBlock block = {};
    zTEXT           name;                                       // the identifier in upper case; empty when silent
};

class zCMusicJingle {
public:
                    zCMusicJingle() = default;
    virtual         ~zCMusicJingle() = default;
                    zCMusicJingle(const zCMusicJingle&) = delete;
    zCMusicJingle&  operator=(const zCMusicJingle&) = delete;

    virtual zCMusicJingle* AddRef() { ++refCtr; return this; }
    virtual int     Release();                                  // deletes at once, whatever the count; 0
    virtual int     Reserved3() { return 0; }
    virtual void    Reserved4() {}
    virtual void    Reserved5() {}
    virtual void    Reserved6() {}

    zTMusicJingleBlock block = {};
    int             refCtr = 1;
    zTEXT           name;                                       // the identifier in upper case; empty when silent
};

// ----------------------------------------------------------------------------
//  zCMusicSystem - the one global music system
// ----------------------------------------------------------------------------
class zCMusicSystem {
public:
                    zCMusicSystem() = default;
    virtual         ~zCMusicSystem() = default;                 // implementations let go of what they hold
                    zCMusicSystem(const zCMusicSystem&) = delete;
    zCMusicSystem&  operator=(const zCMusicSystem&) = delete;

    virtual void    PlayThemeByScript(const zTEXT& id) = 0;     //  0: unless it is the active theme
    virtual zCMusicTheme* LoadThemeByScript(const zTEXT& id) = 0;
    virtual zCMusicTheme* LoadTheme(const zTEXT& unused) = 0;
    virtual void    PlayTheme(zCMusicTheme* theme, const float& volume, const int& embellishment,
                              const int& boundary) = 0;
    virtual zCMusicTheme* GetActiveTheme() = 0;                 //  4: null when none
    virtual int     PlayJingleByScript(const zTEXT& id) = 0;    //  always 0
    virtual void    StopJingleByScript(const zTEXT& id) = 0;    //  no effect anywhere
    virtual zCMusicJingle* LoadJingleByScript(const zTEXT& id) = 0;     // a new jingle, count 1
    virtual zCMusicJingle* LoadJingle(const zTEXT& unused) = 0;
    virtual int     PlayJingle(zCMusicJingle* jingle, const float& volume, const int& boundary) = 0;  // 0
    virtual void    Reserved10(int) {}
    virtual int     Reserved11(int) { return 0; }
    virtual void    Reserved12() {}
    virtual void    Reserved13(int, int) {}
    virtual void    Reserved14(int) {}
    virtual void    ToggleMusic() = 0;                          // 15: off, or on again
    virtual void    SetVolume(const float& volume) = 0;         // 0..1
    virtual float   GetVolume() = 0;
};

extern zCMusicSystem* zmusic;                                   // null: no music

// ----------------------------------------------------------------------------
//  zCMusicSys_Dummy - the silent system (ZNOMUSIC): plays nothing, keeps
//  the volume, hands out new empty themes and jingles that the caller owns
// ----------------------------------------------------------------------------
class zCMusicSys_Dummy : public zCMusicSystem {
public:
    void            PlayThemeByScript(const zTEXT&) override {}
    zCMusicTheme*   LoadThemeByScript(const zTEXT&) override { return new zCMusicTheme; }
    zCMusicTheme*   LoadTheme(const zTEXT&) override { return new zCMusicTheme; }
    void            PlayTheme(zCMusicTheme*, const float&, const int&, const int&) override {}
    zCMusicTheme*   GetActiveTheme() override { return nullptr; }
    int             PlayJingleByScript(const zTEXT&) override { return 0; }
    void            StopJingleByScript(const zTEXT&) override {}
    zCMusicJingle*  LoadJingleByScript(const zTEXT&) override { return new zCMusicJingle; }
    zCMusicJingle*  LoadJingle(const zTEXT&) override { return new zCMusicJingle; }
    int             PlayJingle(zCMusicJingle*, const float&, const int&) override { return 0; }
    void            ToggleMusic() override {}
    void            SetVolume(const float& v) override { volume = v; }
    float           GetVolume() override { return volume; }

    float           volume = 0.0f;                              // set by the start-up before anything reads it
};
