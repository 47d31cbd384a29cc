// ============================================================================
//  dmusic.h - the music library stand-in: COM start-up, the loader, the
//  performance, the composer, segments, styles and bands, as the music
//  system calls them
//
//  A segment is a Standard MIDI File, read by our own convention:
//    - the tempo map and the time signatures give beats and measures (none:
//      120 beats a minute, 4/4);
//    - the band is each channel's bank, program, volume and pan at tick 0; it
//      is taken out of the music and given to the performance by Download,
//      which sets it on the synthesiser when the segment starts;
//    - the style is the tracks by name: "motif NAME" is the motif GetMotif
//      returns for NAME; "fill", "break", "intro" and "end" are the
//      embellishments AutoTransition plays at the boundary before the new
//      segment; every other track is the music, which repeats (whole
//      measures long) until something replaces it.
//  A reader of bad files: a file it refuses gives no segment, and the reason
//  goes to the report hook (dmHost.h).
//
//  The performance runs a sequencer of ours on a sample clock that feeds a
//  FluidSynth synthesiser with the General MIDI SoundFont. Start flags: 4
//  (or 0) starts now, 16 at the next beat, 32 at the next measure of the
//  playing primary segment; 0x80 plays a secondary segment over it. The
//  master volume is in hundredths of a decibel (0 full, -10000 silent).
//
//  The interfaces keep the platform's shape: reference counted objects,
//  results as HRESULT (negative: failed), out parameters for new objects.
// ============================================================================
#pragma once

#include "windows.h"

#include <cstdint>

// ---- Results --------------------------------------------------------------------------------
typedef LONG HRESULT;
#ifndef S_OK
#define S_OK            ((HRESULT)0)
#define S_FALSE         ((HRESULT)1)
#endif
#ifndef E_FAIL
#define E_FAIL          ((HRESULT)0x80004005)
#define E_POINTER       ((HRESULT)0x80004003)
#define E_NOINTERFACE   ((HRESULT)0x80004002)
#define E_INVALIDARG    ((HRESULT)0x80070057)
#endif
#define DMUS_NOT_FOUND  ((HRESULT)0x88781000)       // no such file, motif or object
#define DMUS_BAD_FILE   ((HRESULT)0x88781001)       // a file the segment reader refuses
#ifndef FAILED
#define FAILED(hr)      ((HRESULT)(hr) < 0)
#define SUCCEEDED(hr)   ((HRESULT)(hr) >= 0)
#endif

// ---- Class and type identifiers -------------------------------------------------------------------
// Our own numbers: they are compared, never interpreted.
struct GUID {
    uint32_t    word;
    uint16_t    half1, half2;
    uint8_t     bytes[8];
};
static_assert(sizeof(GUID) == 16);
typedef const GUID& REFGUID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b)
{
    return a.word == b.word && a.half1 == b.half1 && a.half2 == b.half2;
}

extern const GUID CLSID_DirectMusicLoader;
extern const GUID CLSID_DirectMusicPerformance;
extern const GUID CLSID_DirectMusicComposer;
extern const GUID CLSID_DirectMusicSynth;
extern const GUID CLSID_DirectMusicSegment;
extern const GUID IID_IDirectMusicLoader;
extern const GUID IID_IDirectMusicPerformance;
extern const GUID IID_IDirectMusicComposer;
extern const GUID IID_IDirectMusicSegment;
extern const GUID GUID_DirectMusicAllTypes;
extern const GUID GUID_PerfAutoDownload;            // 4 bytes: non-zero downloads bands by itself (refused: kept 0)
extern const GUID GUID_PerfMasterVolume;            // 4 bytes: hundredths of a decibel
extern const GUID GUID_IDirectMusicStyle;           // a segment's style, through GetParam

#define CLSCTX_INPROC_SERVER    0x1
#define CLSCTX_INPROC_HANDLER   0x2

// ---- Constants ------------------------------------------------------------------------------------
enum {                                              // PlaySegment and AutoTransition flags
    DMPLAY_IMMEDIATE    = 0x04,                     // now (so is 0)
    DMPLAY_BEAT         = 0x10,                     // the next beat of the playing primary
    DMPLAY_MEASURE      = 0x20,                     // its next measure
    DMPLAY_SECONDARY    = 0x80,                     // over the primary, which plays on
};

enum {                                              // AutoTransition commands
    DMCOMMAND_GROOVE    = 0,                        // no embellishment
    DMCOMMAND_FILL      = 1,
    DMCOMMAND_INTRO     = 2,
    DMCOMMAND_BREAK     = 3,
    DMCOMMAND_END       = 4,
};

enum {
    DMDESC_CLASS        = 0x02,                     // DMOBJDESC::classId is valid
    DMDESC_FILENAME     = 0x10,                     // DMOBJDESC::fileName is valid
    DMPORT_CHANNELGROUPS = 0x02,                    // DMPORTPARAMS::channelGroups is valid
    DMAX_FILENAME       = 260,                      // wide characters, the zero included
    DMAX_NAME           = 64,
};

// What GetObject is asked for: 848 bytes.
struct DMOBJDESC {
    DWORD       size;                               // 848
    DWORD       validData;                          // DMDESC_* bits
    GUID        objectId;
    GUID        classId;                            // CLSID_DirectMusicSegment
    int64_t     date;
    int64_t     version;
    WCHAR       name[DMAX_NAME];
    WCHAR       category[DMAX_NAME];
    WCHAR       fileName[DMAX_FILENAME];            // below the search directory
    int64_t     memoryLength;                       // loading from memory is not offered:
    uint32_t    memoryData;                         //   these three stay 0
    uint32_t    stream;
};
static_assert(sizeof(DMOBJDESC) == 848);

// What CreatePort is asked for: 32 bytes.
struct DMPORTPARAMS {
    DWORD       size;                               // 32
    DWORD       validParams;                        // DMPORT_* bits
    DWORD       voices;
    DWORD       channelGroups;                      // 16 channels each; the synthesiser has one
    DWORD       audioChannels;
    DWORD       sampleRate;
    DWORD       effects;
    DWORD       shared;
};
static_assert(sizeof(DMPORTPARAMS) == 32);

// ---- Interfaces --------------------------------------------------------------------------------------
class IDirectMusicPerformance;
class IDirectMusicSegmentState;                     // never made: callers pass null
class IDirectMusicChordMap;                         // never made: callers pass null

// Every object: a reference count; the last Release frees it.
class IDMReferenced {
public:
    virtual ULONG   AddRef() = 0;
    virtual ULONG   Release() = 0;                  // the count left
protected:
    virtual         ~IDMReferenced() = default;
};

class IDirectMusicSegment : public IDMReferenced {
public:
    // GUID_IDirectMusicStyle: the segment's style, one reference, into *(IDirectMusicStyle**)param.
    virtual HRESULT GetParam(REFGUID type, DWORD group, DWORD index, int32_t time, int32_t* next, void* param) = 0;
};

class IDirectMusicBand : public IDMReferenced {
public:
    virtual HRESULT Download(IDirectMusicPerformance* performance) = 0;    // the band goes with its segment
};

class IDirectMusicStyle : public IDMReferenced {
public:
    virtual HRESULT GetDefaultBand(IDirectMusicBand** band) = 0;
    // S_OK and a segment of the motif, or DMUS_NOT_FOUND and null.
    virtual HRESULT GetMotif(const WCHAR* name, IDirectMusicSegment** motif) = 0;
};

class IDirectMusicPort : public IDMReferenced {};

class IDirectMusic : public IDMReferenced {
public:
    virtual HRESULT CreatePort(REFCLSID portClass, DMPORTPARAMS* params, IDirectMusicPort** port, void* outer) = 0;
    virtual HRESULT Activate(BOOL enable) = 0;      // opens the sound output
};

class IDirectMusicLoader : public IDMReferenced {
public:
    virtual HRESULT EnableCache(REFGUID type, BOOL enable) = 0;
    virtual HRESULT SetSearchDirectory(REFGUID type, const WCHAR* directory, BOOL clear) = 0;
    // A segment from a file (class and file name valid); S_OK, or a failure and null.
    virtual HRESULT GetObject(DMOBJDESC* desc, REFIID iid, void** object) = 0;
};

class IDirectMusicPerformance : public IDMReferenced {
public:
    // *music: a new IDirectMusic (one reference) when music is not null.
    virtual HRESULT Init(IDirectMusic** music, void* directSound, HWND window) = 0;
    virtual HRESULT SetGlobalParam(REFGUID type, void* data, DWORD size) = 0;
    virtual HRESULT AddPort(IDirectMusicPort* port) = 0;
    virtual HRESULT AssignPChannelBlock(DWORD block, IDirectMusicPort* port, DWORD group) = 0;
    virtual HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, int64_t startTime,
                                IDirectMusicSegmentState** state) = 0;
    // With no segment and no state: everything stops and is silenced.
    virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, int32_t time, DWORD flags) = 0;
    virtual HRESULT CloseDown() = 0;                // stops, closes the output, lets go of the port
};

class IDirectMusicComposer : public IDMReferenced {
public:
    // The embellishment `command` of the new segment at the boundary `flags`
    // gives, then the new segment as the primary.
    virtual HRESULT AutoTransition(IDirectMusicPerformance* performance, IDirectMusicSegment* to, WORD command,
                                   DWORD flags, IDirectMusicChordMap* chordMap, IDirectMusicSegment** transition,
                                   IDirectMusicSegmentState** toState, IDirectMusicSegmentState** transitionState) = 0;
};

// ---- COM ------------------------------------------------------------------------------------------------
HRESULT CoInitialize(void* reserved);
void    CoUninitialize();
// The loader, the performance or the composer, one reference, into *object.
HRESULT CoCreateInstance(REFCLSID classId, void* outer, DWORD context, REFIID iid, void** object);
