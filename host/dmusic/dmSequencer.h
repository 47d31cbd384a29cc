// ============================================================================
//  dmSequencer.h - the performance's sequencer: segments on a sample clock,
//  played into the process's FluidSynth synthesiser
//
//  A part is one track of a segment: the music (a primary that repeats), an
//  embellishment (a primary played once) or a motif (a secondary played once
//  over the primary). Starting a primary ends the primary that played, with
//  its held notes; a downloaded band is set when its segment's first part
//  starts. Times are frames of the output (44100 a second) since the
//  sequencer was made.
//
//  The main thread schedules; the output renders, from FluidSynth's audio
//  thread or from hostDMusicRender. One lock guards both.
// ============================================================================
#pragma once

#include "dmSegment.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _fluid_audio_driver_t;

struct dmPart {
    std::shared_ptr<const dmSegmentData> data;
    const dmTrack* track = nullptr;                 // inside data
    bool        loop = false;
    std::string label;                              // "segment OW_DAYSTD", for the record
};

class dmSequencer {
public:
                dmSequencer();
                ~dmSequencer();                     // closes the output
                dmSequencer(const dmSequencer&) = delete;
    dmSequencer& operator=(const dmSequencer&) = delete;

    // ---- Scheduling (main thread) ----
    // The first frame at or after now on the playing primary's grid that the
    // start flags ask for (now without a primary, or for immediate starts).
    int64_t     StartFrame(uint32_t flags);
    // Primary: the embellishment (when given) at the boundary, then the
    // music after it; primaries that have not started yet are dropped.
    void        PlayPrimary(const dmPart* embellishment, const dmPart& music, uint32_t flags);
    void        PlaySecondary(const dmPart& part, uint32_t flags);
    void        StopAll();                          // every part ends, every voice is silenced
    void        AddBand(const std::shared_ptr<const dmSegmentData>& data);    // Download
    void        SetMasterVolume(int hundredthsOfDb);
    void        SetActive(bool on);                 // the port is active: render through the synthesiser

    // ---- Output ----
    bool        OpenDevice();                       // FluidSynth's audio driver; false: pulled
    void        Render(float* left, float* right, int stride, int frames);
    int64_t     Now();

private:
    struct zTPlaying {
        dmPart      part;
        bool        primary = false;
        int64_t     start = 0;
        bool        started = false;
        size_t      next = 0;                       // next event
        int64_t     loopBase = 0;                   // frames from start to this repetition
        int64_t     loopFrames = 0;                 // one repetition (music) or the whole part
        std::vector<uint16_t> held;                 // channel << 8 | key
    };

    int64_t     StartFrameLocked(uint32_t flags) const;
    void        Schedule(const dmPart& part, bool primary, int64_t at, uint32_t flags);
    int64_t     EventFrame(const zTPlaying& p) const;
    int64_t     NextDue() const;
    void        Dispatch();
    void        Begin(zTPlaying& p);
    void        Send(zTPlaying& p, const dmEvent& e);
    void        Silence(zTPlaying& p);              // its held notes off
    void        ApplyBand(const dmSegmentData& data);

    std::mutex  lock;
    std::vector<std::unique_ptr<zTPlaying>> playing;    // in start order
    std::vector<std::shared_ptr<const dmSegmentData>> bands;
    int64_t     now = 0;
    int         masterVolume = 0;
    bool        active = false;
    _fluid_audio_driver_t* device = nullptr;
};
