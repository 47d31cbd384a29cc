// ============================================================================
//  oCutsceneRecorder.h - oCCutsceneRecorder, records and flies camera paths
//
//  A camera path is a list of key poses (time, position, rotation) with a
//  key-frame spline through them. The recorder takes keys from the vob that
//  carries the active render camera, stores the path as an ASCII archive in
//  the cutscenes directory and plays it back by setting the game camera's vob
//  onto the spline, pass after pass. The game flies the intro behind the main
//  menu with it; with ZCSREC the Ctrl+digit keys record, edit, save and load
//  the path (DoFrame).
//
//  A path needs at least 4 keys to be flown, drawn or saved from the keys.
//  Archives from outside are checked key by key: a missing, non-finite or
//  degenerate entry, or a time that does not rise, ends the path at the last
//  good key (reported).
// ============================================================================
#pragma once

#include "zArchiver.h"
#include "zObject.h"
#include "zString.h"
#include "zTree.h"

class zCKeyframeSpline;
class zCVob;
struct zTSplineKey;

// Orientation modes of the spline, in the order the P key walks them.
enum { zCSREC_MODE_PATH = 0, zCSREC_MODE_IGNORE_ROLL = 1, zCSREC_MODE_ROT_SAMPLES = 2, zCSREC_NUM_MODES = 3 };

class oCCutsceneRecorder : public zCObject {
    zCLASS_DECLARATION(oCCutsceneRecorder)
public:
                    oCCutsceneRecorder() = default;
                    ~oCCutsceneRecorder() override;             // spline and keys freed
                    oCCutsceneRecorder(const oCCutsceneRecorder&) = delete;
    oCCutsceneRecorder& operator=(const oCCutsceneRecorder&) = delete;

    // ---- files (DIR_CUTSCENES) ----
    virtual void    Load(const zTEXT& fileName);                // path replaced; missing: warned, no keys
    virtual int     Save(const zTEXT& fileName);                // ASCII, not a savegame; 1 when written
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    // ---- the path ----
    void            AddKey(int loop);                           // loop: closes the path (needs 3 keys)
    void            AddKey(const zVEC3& position, const zQUAT& rotation);   // a normal key at a given pose
    void            RemoveLastKey();
    void            ClearKeys();                                // and playback stopped

    // ---- playback and the keyboard ----
    virtual void    StartPlay();
    virtual void    DoFrame();                                  // ZCSREC keys, then one step of playback

    // ---- read by tests and tools ----
    int             GetNumKeys() const { return keys.GetNumInArray(); }
    const zTSplineKey* GetKey(int i) const;                     // null outside
    zCKeyframeSpline* GetSpline() const { return spline; }
    int             IsPlaying() const { return playing; }
    float           GetTotalTime() const { return totalTime; }
    void            SetTotalTime(float seconds) { totalTime = seconds; }
    int             GetLerpMode() const { return splLerpMode; }
    void            SetLerpMode(int mode) { splLerpMode = mode; }
    float           GetProgress() const { return progress; }

    static constexpr float kKeyStep = 0.5f;                     // seconds between recorded keys
    static constexpr float kDefaultTotalTime = 10.0f;
    static const char*    GetModeName(int mode);               // "PATH", "PATH-IGNORE-ROLL", "PATH-ROT-SAMPLES"

    // Where the recorder's replies go (the game's text window when null).
    static void     (*printHook)(const zTEXT& line);

private:
    void            RebuildSpline();                            // from all keys, when there are at least 4
    void            FreeRetiredKeys();                          // removed keys no spline refers to any more
    void            HandleKeys(bool& endFrame);
    void            Play();
    void            Draw() const;
    void            Print(const zTEXT& line) const;
    zTSplineKey*    NewKey(float time, const zVEC3& position, const zQUAT& rotation);

    zCKeyframeSpline* spline = nullptr;
    zCArray<zTSplineKey*> keys;
    zCArray<zTSplineKey*> retiredKeys;                          // removed, still on the spline
    int             playing = 0;
    float           totalTime = kDefaultTotalTime;
    int             splLerpMode = zCSREC_MODE_ROT_SAMPLES;
    float           progress = 0.0f;
    float           runSeconds = 0.0f;
    float           runFrameRates = 0.0f;
    int             runFrames = 0;
    int             heldAdd = 0, heldRemove = 0;                // keys 2 and 7 act once per press
};
