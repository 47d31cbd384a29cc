// ============================================================================
//  dmObjects.cpp - COM start-up and the library's objects: the loader, the
//  performance with its sequencer, the composer, the music object and its
//  port, segments, styles and bands; the call record and the script
// ============================================================================
#include "dmHost.h"
#include "dmInternal.h"
#include "dmSequencer.h"

#include "hostPath.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// ---- Identifiers ------------------------------------------------------------------------------------------
constexpr GUID Id(uint32_t n) { return GUID{0x534B4D00u + n, 0x4442, 0x4D55, {'S', 'K', 'A', 'R', 'B', 'E', 'L', 0}}; }

// Holds the address of an identifier and the text that stands for it in the call record. Name
// compares the values behind the addresses, so an equal GUID held elsewhere is found too.
struct zTGuidName {
    const GUID* id;
    const char* name;
};

} // namespace

const GUID CLSID_DirectMusicLoader = Id(1);
const GUID CLSID_DirectMusicPerformance = Id(2);
const GUID CLSID_DirectMusicComposer = Id(3);
const GUID CLSID_DirectMusicSynth = Id(4);
const GUID CLSID_DirectMusicSegment = Id(5);
const GUID IID_IDirectMusicLoader = Id(11);
const GUID IID_IDirectMusicPerformance = Id(12);
const GUID IID_IDirectMusicComposer = Id(13);
const GUID IID_IDirectMusicSegment = Id(15);
const GUID GUID_DirectMusicAllTypes = Id(21);
const GUID GUID_PerfAutoDownload = Id(22);
const GUID GUID_PerfMasterVolume = Id(23);
const GUID GUID_IDirectMusicStyle = Id(24);

namespace {

// The interface identifiers are not listed, so Name gives "unknown" for them. Add a class or
// parameter here if its calls are to be readable in the record.
const zTGuidName kNames[] = {
    {&CLSID_DirectMusicLoader, "Loader"},       {&CLSID_DirectMusicPerformance, "Performance"},
    {&CLSID_DirectMusicComposer, "Composer"},   {&CLSID_DirectMusicSynth, "Synth"},
    {&CLSID_DirectMusicSegment, "Segment"},     {&GUID_DirectMusicAllTypes, "AllTypes"},
    {&GUID_PerfAutoDownload, "AutoDownload"},   {&GUID_PerfMasterVolume, "MasterVolume"},
    {&GUID_IDirectMusicStyle, "Style"},
};

std::string Name(REFGUID id)
{
    for (const zTGuidName& n : kNames)
        if (*n.id == id)
            return n.name;
    return "unknown";
}

// ---- Process state -------------------------------------------------------------------------------------------
struct zTState {
    // Taken by dmNote, dmRecording, hostDMusicUseScript and hostDMusicCalls around script and
    // calls. It is not recursive, so code that holds it must not call dmNote.
    std::mutex  recordLock;
    // A copy owned here. While it is null nothing is recorded and no failure is forced.
    std::unique_ptr<DMSCRIPT> script;
    // One line per noted call, in the order the calls were made.
    std::vector<std::string> calls;
    // Null drops the messages of dmReport.
    void        (*report)(const char*) = nullptr;
    bool        pull = false;
    // Counts successful CoInitialize calls not yet matched by CoUninitialize; it does not go below
    // 0.
    int         comUsers = 0;
};

zTState& S()
{
    // Built on the first call, so it can be used before the other statics of the program are
    // constructed.
    static zTState state;
    return state;
}

// Raised and lowered by zCRef's constructor and destructor. It comes back to 0 when the last
// object has been released.
std::atomic<int> s_live{0};

std::string D(long v) { return std::to_string(v); }

// Wide text of the system (Windows-1252 underneath) back to its bytes.
std::string Narrow(const WCHAR* text, size_t max)
{
    std::string s;
    // Stops at the terminator or after max characters, whichever comes first; null text gives an
    // empty string. 0xE9 becomes the byte E9, while 0x20AC has no single byte here and becomes
    // '?'.
    for (size_t i = 0; text && i < max && text[i]; ++i)
        s.push_back(text[i] < 0x100 ? char(text[i]) : '?');
    return s;
}

// Changes a to z only, whatever the locale, so bytes above 127 stay as they are and must match
// exactly when names are compared.
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// ---- Objects ----------------------------------------------------------------------------------------------
template <class I>
class zCRef : public I {
public:
    zCRef() { ++s_live; }
    ~zCRef() override { --s_live; }
    ULONG AddRef() override { return ++count; }
    // Deletes the object with its last reference. The destructor is virtual, so the derived
    // class's clean-up runs as well.
    ULONG Release() override
    {
        // The result is kept in a local because count is gone once the object is deleted.
        const ULONG left = --count;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at 1: whoever receives a new object owns that reference and must call Release for it.
    ULONG count = 1;
};

class zCPerformance;
// Holds no reference. The constructor of a performance sets it and the destructor clears it; when
// the newest one dies, an older performance does not take its place.
zCPerformance* s_pulled = nullptr;                      // the newest performance, for hostDMusicRender

// A theme's whole segment, or one of its motifs.
class zCSegment : public zCRef<IDirectMusicSegment> {
public:
    // motif is null for the whole segment, otherwise it points into data->motifs. The shared
    // pointer keeps that memory alive for as long as this object exists.
    zCSegment(std::shared_ptr<const dmSegmentData> data, const dmTrack* motif) : data(std::move(data)), motif(motif) {}
    HRESULT GetParam(REFGUID type, DWORD, DWORD, int32_t, int32_t*, void* param) override;

    // The third value is true only for the whole music played as the primary segment; a motif gets
    // false in either role. The data goes along with the track because the track lives inside it.
    dmPart Part(bool secondary) const
    {
        if (motif)
            return dmPart{data, motif, false, "motif " + motif->name};
        return dmPart{data, &data->music, !secondary, "segment " + data->name};
    }
    std::string Label() const { return motif ? "motif " + motif->name : data->name; }

    std::shared_ptr<const dmSegmentData> data;
    const dmTrack* motif;
};

class zCBand : public zCRef<IDirectMusicBand> {
public:
    explicit zCBand(std::shared_ptr<const dmSegmentData> data) : data(std::move(data)) {}
    // Takes a performance created by this library, as the cast in the definition relies on it.
    HRESULT Download(IDirectMusicPerformance* performance) override;

    std::shared_ptr<const dmSegmentData> data;
};

class zCStyle : public zCRef<IDirectMusicStyle> {
public:
    explicit zCStyle(std::shared_ptr<const dmSegmentData> data) : data(std::move(data)) {}
    // Makes a new band on every call, and the caller must release it. The band shares the
    // segment's data, so it may outlive the style.
    HRESULT GetDefaultBand(IDirectMusicBand** band) override
    {
        if (!band)
            return E_POINTER;
        dmNote("GetDefaultBand " + data->name);
        *band = new zCBand(data);
        return S_OK;
    }
    // Looks for a motif by name without regard to ASCII case. A track called "Motif Hit" is stored
    // as "Hit", and a request for "HIT" finds it.
    HRESULT GetMotif(const WCHAR* name, IDirectMusicSegment** motif) override
    {
        if (!motif)
            return E_POINTER;
        *motif = nullptr;
        // A null name becomes an empty string and goes through the same search.
        const std::string wanted = Narrow(name, DMAX_FILENAME);
        dmNote("GetMotif " + wanted);
        // With two motifs of the same name the first in the file wins. The address of m stays
        // valid because the data is const once it is loaded.
        for (const dmTrack& m : data->motifs) {
            if (UpperAscii(m.name) == UpperAscii(wanted)) {
                *motif = new zCSegment(data, &m);
                return S_OK;
            }
        }
        // The caller's pointer was set to null above and stays so.
        return DMUS_NOT_FOUND;
    }

    std::shared_ptr<const dmSegmentData> data;
};

// Answers one question only, the style of the segment, which is a new object over the same data
// that the caller must release. Group, track index and time are ignored.
HRESULT zCSegment::GetParam(REFGUID type, DWORD, DWORD, int32_t, int32_t* next, void* param)
{
    // Cleared before the checks, so a refused request also leaves 0 here.
    if (next)
        *next = 0;
    if (!(type == GUID_IDirectMusicStyle) || !param)
        return E_INVALIDARG;
    *static_cast<IDirectMusicStyle**>(param) = new zCStyle(data);
    return S_OK;
}

// Carries nothing but its reference count. It matters by its identity: AddPort stores it, and
// AssignPChannelBlock compares against it.
class zCPort : public zCRef<IDirectMusicPort> {};

class zCPerformance : public zCRef<IDirectMusicPerformance> {
public:
    // From here on hostDMusicRender and hostDMusicSampleTime use this performance instead of an
    // earlier one.
    zCPerformance() { s_pulled = this; }
    ~zCPerformance() override
    {
        // Gives the port's reference back if the user did not close the performance; after an
        // earlier CloseDown it does nothing.
        CloseDown();
        if (s_pulled == this)
            s_pulled = nullptr;
    }

    HRESULT Init(IDirectMusic** music, void* directSound, HWND window) override;
    HRESULT SetGlobalParam(REFGUID type, void* data, DWORD size) override
    {
        // Both accepted parameters are read as 4 bytes, so any other size is refused before the
        // copy.
        if (!data || size != 4)
            return E_INVALIDARG;
        int32_t value;
        // Copied by bytes because the caller's pointer need not be aligned for an int32_t.
        memcpy(&value, data, 4);
        // Noted before the type is judged, so refused types show up in the record as well.
        // Automatic download is accepted without further effect.
        dmNote("SetGlobalParam " + Name(type) + " " + D(value));
        if (type == GUID_PerfMasterVolume)
            sequencer->SetMasterVolume(value);
        else if (!(type == GUID_PerfAutoDownload))
            return E_INVALIDARG;
        return S_OK;
    }
    HRESULT AddPort(IDirectMusicPort* newPort) override
    {
        dmNote("AddPort");
        if (!newPort)
            return E_POINTER;
        if (port)
            port->Release();
        port = newPort;
        // The performance keeps its own reference, apart from the caller's, until CloseDown or
        // until another port replaces this one.
        port->AddRef();
        // A port is one of the two conditions for sound, so the state is worked out again here.
        Update();
        return S_OK;
    }
    HRESULT AssignPChannelBlock(DWORD block, IDirectMusicPort* target, DWORD group) override
    {
        dmNote("AssignPChannelBlock " + D(long(block)) + " " + D(long(group)));
        // The second test refuses a null target while no port is set, when both pointers would be
        // equal. Block and group are recorded but change nothing.
        return target == port && port ? S_OK : E_INVALIDARG;
    }
    HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, int64_t, IDirectMusicSegmentState**) override
    {
        if (!segment)
            return E_POINTER;
        // Relies on the segment coming from GetObject or GetMotif, where zCSegment is the class
        // behind the interface.
        zCSegment* s = static_cast<zCSegment*>(segment);
        dmNote("PlaySegment " + s->Label() + " " + D(long(flags)));
        const dmPart part = s->Part(flags & DMPLAY_SECONDARY);
        // The flag picks the sequencer's path. The null passed to PlayPrimary means no
        // embellishment before the music; AutoTransition is the caller that supplies one.
        if (flags & DMPLAY_SECONDARY)
            sequencer->PlaySecondary(part, flags);
        else
            sequencer->PlayPrimary(nullptr, part, flags);
        return S_OK;
    }
    // Stops everything that plays, whichever segment is named. Time and flags go into the record
    // only.
    HRESULT Stop(IDirectMusicSegment*, IDirectMusicSegmentState*, int32_t time, DWORD flags) override
    {
        dmNote("Stop " + D(time) + " " + D(long(flags)));
        sequencer->StopAll();
        return S_OK;
    }
    HRESULT CloseDown() override
    {
        // A missing sequencer marks a closed performance. This lets the user and the destructor
        // both call CloseDown while the port is released once.
        if (!sequencer)
            return S_OK;
        sequencer.reset();
        if (port)
            port->Release();
        port = nullptr;
        return S_OK;
    }

    // Reached through zCMusic::Activate. The wish is remembered, so activation and AddPort may
    // come in either order.
    void Activate(bool on)
    {
        activated = on;
        Update();
    }
    // Recomputes the sound state from both conditions: switched on, and a port present.
    void Update()
    {
        if (!sequencer)
            return;
        sequencer->SetActive(activated && port);
        // When OpenDevice returns false, pulled becomes true and hostDMusicRender delivers the
        // sound instead. Switching off leaves pulled as it was.
        if (activated && port)
            pulled = !sequencer->OpenDevice();
    }

    // Exists from construction, before Init, until CloseDown.
    std::unique_ptr<dmSequencer> sequencer = std::make_unique<dmSequencer>();
    IDirectMusicPort* port = nullptr;
    bool        activated = false;
    // True at first, so the host can render before a device has been tried.
    bool        pulled = true;
};

HRESULT zCBand::Download(IDirectMusicPerformance* performance)
{
    if (!performance)
        return E_POINTER;
    dmNote("Download " + data->name);
    zCPerformance* p = static_cast<zCPerformance*>(performance);
    // On a closed performance the band is dropped and the call still succeeds.
    if (p->sequencer)
        p->sequencer->AddBand(data);
    return S_OK;
}

class zCMusic : public zCRef<IDirectMusic> {
public:
    // Keeps the performance alive while this object exists. The performance holds no reference
    // back, so the two do not keep each other alive in a circle.
    explicit zCMusic(zCPerformance* performance) : performance(performance) { performance->AddRef(); }
    ~zCMusic() override { performance->Release(); }

    HRESULT CreatePort(REFCLSID portClass, DMPORTPARAMS* params, IDirectMusicPort** port, void*) override
    {
        if (!params || !port)
            return E_POINTER;
        *port = nullptr;
        dmNote("CreatePort " + Name(portClass) + " size " + D(long(params->size)) + " mask " +
               D(long(params->validParams)) + " groups " + D(long(params->channelGroups)));
        // Fails when the script asks for it, for any class but the synthesiser, or when the size
        // field does not match this build's structure. *port is already null by then, and the call
        // is already in the record.
        if ((S().script && S().script->failCreatePort) || !(portClass == CLSID_DirectMusicSynth) ||
            params->size != sizeof(DMPORTPARAMS))
            return E_FAIL;
        *port = new zCPort;
        return S_OK;
    }
    HRESULT Activate(BOOL enable) override
    {
        dmNote("Activate " + D(enable));
        // A forced failure leaves the performance's state as it was.
        if (S().script && S().script->failActivate)
            return E_FAIL;
        performance->Activate(enable != 0);
        return S_OK;
    }

    zCPerformance* performance;
};

HRESULT zCPerformance::Init(IDirectMusic** music, void*, HWND)
{
    dmNote("Init");
    // The music object is optional. If asked for, it holds a reference to this performance, so the
    // performance lives on until the caller releases both.
    if (music)
        *music = new zCMusic(this);
    return S_OK;
}

class zCComposer : public zCRef<IDirectMusicComposer> {
public:
    // Starts the new segment through the embellishment chosen by command, if the target segment
    // has one with events, and otherwise directly.
    HRESULT AutoTransition(IDirectMusicPerformance* performance, IDirectMusicSegment* to, WORD command, DWORD flags,
                           IDirectMusicChordMap*, IDirectMusicSegment** transition, IDirectMusicSegmentState**,
                           IDirectMusicSegmentState**) override
    {
        // Stays null after success too: the embellishment goes straight to the sequencer and no
        // segment object is made for it.
        if (transition)
            *transition = nullptr;
        if (!performance || !to)
            return E_POINTER;
        zCSegment* s = static_cast<zCSegment*>(to);
        dmNote("AutoTransition " + s->Label() + " " + D(command) + " " + D(long(flags)));
        zCPerformance* p = static_cast<zCPerformance*>(performance);
        if (!p->sequencer)
            return E_FAIL;
        // The range check keeps the index inside the five slots. Slot 0 is not filled by
        // dmReadSegment, which takes 0 as "no embellishment", so command 0 leads to a direct
        // start.
        const dmTrack* track = command < 5 ? &s->data->embellishments[command] : nullptr;
        if (track && !track->events.empty()) {
            // The embellishment is taken from the segment that is to come, not from the one
            // playing. Its label reads, for a segment FOREST, "fill of FOREST".
            const dmPart embellishment{s->data, track, false, track->name + " of " + s->data->name};
            p->sequencer->PlayPrimary(&embellishment, s->Part(false), flags);
        } else {
            p->sequencer->PlayPrimary(nullptr, s->Part(false), flags);
        }
        return S_OK;
    }
};

class zCLoader : public zCRef<IDirectMusicLoader> {
public:
    HRESULT EnableCache(REFGUID type, BOOL enable) override
    {
        dmNote("EnableCache " + Name(type) + " " + D(enable));
        cacheOn = enable != 0;
        // Segments already handed out are not affected, as they hold their own share of the data.
        // The type is recorded only; the switch applies to the whole cache.
        if (!cacheOn)
            cache.clear();
        return S_OK;
    }
    HRESULT SetSearchDirectory(REFGUID type, const WCHAR* directory, BOOL clear) override
    {
        if (!directory)
            return E_POINTER;
        // One directory is kept, and a new one replaces it whatever clear says. The cache may
        // stay, since its keys are made from the joined path and not from the file name alone.
        searchDir = Narrow(directory, DMAX_FILENAME);
        dmNote("SetSearchDirectory " + Name(type) + " " + searchDir + " " + D(clear));
        return S_OK;
    }
    HRESULT GetObject(DMOBJDESC* desc, REFIID iid, void** object) override;

private:
    bool        cacheOn = false;
    std::string searchDir;
    // Keyed by what hpResolve gives for the path. Data enters only after it was read without
    // error.
    std::map<std::string, std::shared_ptr<const dmSegmentData>> cache;
};

HRESULT zCLoader::GetObject(DMOBJDESC* desc, REFIID iid, void** object)
{
    if (!desc || !object)
        return E_POINTER;
    *object = nullptr;
    const std::string file = Narrow(desc->fileName, DMAX_FILENAME);
    dmNote("GetObject " + D(long(desc->size)) + " " + D(long(desc->validData)) + " " + file);
    // Both bits must be set, while further bits are allowed. The class and interface must both be
    // those of a segment.
    if (desc->size != sizeof(DMOBJDESC) || (desc->validData & (DMDESC_CLASS | DMDESC_FILENAME)) !=
        (DMDESC_CLASS | DMDESC_FILENAME) || !(desc->classId == CLSID_DirectMusicSegment) ||
        !(iid == IID_IDirectMusicSegment))
        return E_INVALIDARG;
    if (file.empty())
        return DMUS_NOT_FOUND;
    std::string path = searchDir;
    // Adds a separator only where one is missing: "music" and "a.mid" give "music\a.mid", and
    // "music\" is not doubled. An empty directory leaves the file name alone.
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += file;
    const std::string key = hpResolve(path);
    std::shared_ptr<const dmSegmentData> data;
    // A hit shares the data between segments, but every call still makes a new segment object with
    // its own reference count.
    if (cacheOn) {
        auto hit = cache.find(key);
        if (hit != cache.end())
            data = hit->second;
    }
    if (!data) {
        FILE* f = hpFOpen(path, "rb");
        if (!f)
            return DMUS_NOT_FOUND;
        std::vector<uint8_t> bytes;
        uint8_t block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof(block), f)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        fclose(f);
        std::string name = file;
        // The directory goes first, so that a dot in it cannot be taken for the extension.
        // "music\Day.mid" becomes "Day", then "DAY" when passed on as the segment's name.
        if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos)
            name.erase(0, slash + 1);
        if (const size_t dot = name.rfind('.'); dot != std::string::npos)
            name.erase(dot);
        auto read = std::make_shared<dmSegmentData>();
        std::string error;
        // Filled while still private to this call. After success it is shared as const, which is
        // what lets segments, styles and bands point into it.
        if (!dmReadSegment(bytes.data(), bytes.size(), UpperAscii(name), *read, error)) {
            dmReport("the music file " + file + " is refused: " + error);
            return DMUS_BAD_FILE;
        }
        data = read;
        if (cacheOn)
            cache[key] = data;
    }
    *object = static_cast<IDirectMusicSegment*>(new zCSegment(data, nullptr));
    return S_OK;
}

// ---- The synthesiser ---------------------------------------------------------------------------------------------
struct zTSynth {
    // Held while the synthesiser is being made, so that two threads do not make two.
    std::mutex  makeLock;
    // Atomic so that dmSynth can read it without the lock once it is set.
    std::atomic<fluid_synth_t*> synth{nullptr};
    fluid_settings_t* settings = nullptr;
    // Allows one attempt per process; after a failure dmSynth keeps returning null.
    bool        tried = false;

    // The synthesiser must go before the settings it was created from.
    ~zTSynth()
    {
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

zTSynth& Synth()
{
    static zTSynth s;
    return s;
}

void FluidLog(int level, const char* message, void*)
{
    // FluidSynth's levels rise as messages get less serious, so this passes panics, errors and
    // warnings and swallows the rest.
    if (level <= FLUID_WARN)
        dmReport(std::string("FluidSynth: ") + message);
}

std::string SoundFontPath()
{
    // The chosen path is taken without checking that it exists; a set but empty variable counts as
    // unset.
    if (const char* chosen = getenv("SKARBEL_SOUNDFONT"); chosen && *chosen)
        return chosen;
    for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (FILE* f = fopen(path, "rb")) {
            fclose(f);
            return path;
        }
    // Nothing was found, but a path is still returned so that the load fails in dmSynth and the
    // report names a file.
    return "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

} // namespace

// ---- Internal ---------------------------------------------------------------------------------------------------
bool dmRecording()
{
    std::lock_guard<std::mutex> guard(S().recordLock);
    return S().script != nullptr;
}

void dmNote(const std::string& line)
{
    // Takes the lock itself; without a script the line is dropped.
    std::lock_guard<std::mutex> guard(S().recordLock);
    if (S().script)
        S().calls.push_back(line);
}

void dmReport(const std::string& text)
{
    // The text is a temporary, so the receiver must copy it if it needs it after returning.
    if (S().report)
        S().report(("dmusic: " + text).c_str());
}

bool dmPullForced() { return S().pull; }

fluid_synth_t* dmSynth()
{
    zTSynth& s = Synth();
    // The quick way for every call after the first success, without the lock.
    if (fluid_synth_t* made = s.synth.load())
        return made;
    std::lock_guard<std::mutex> guard(s.makeLock);
    // Checked again under the lock: a thread that waited here finds the result of the one that did
    // the work, be it a synthesiser or null.
    if (s.tried)
        return s.synth;
    s.tried = true;
    // Set before any other FluidSynth call so that messages from the creation itself reach
    // FluidLog.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, FluidLog, nullptr);
    s.settings = new_fluid_settings();
    fluid_settings_setnum(s.settings, "synth.sample-rate", hostDMusicRate);
    // Samples are loaded when a preset is selected instead of the whole SoundFont at once.
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(s.settings);
    if (!synth) {
        dmReport("FluidSynth makes no synthesiser: the music is silent");
        return nullptr;
    }
    const std::string font = SoundFontPath();
    // A missing SoundFont is reported but not fatal: the synthesiser is still used and plays
    // silence.
    if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED)
        dmReport("the SoundFont " + font + " does not load: the music is silent");
    // Published last, so the read without the lock above cannot give out a synthesiser whose
    // SoundFont is still loading.
    s.synth = synth;
    return synth;
}

// Asks without creating one, unlike dmSynth.
bool dmSynthLoaded() { return Synth().synth.load() != nullptr; }

// ---- COM ----------------------------------------------------------------------------------------------------------
HRESULT CoInitialize(void*)
{
    dmNote("CoInitialize");
    // A forced failure is not counted, so it needs no matching CoUninitialize.
    if (S().script && S().script->failCoInitialize)
        return E_FAIL;
    ++S().comUsers;
    return S_OK;
}

void CoUninitialize()
{
    dmNote("CoUninitialize");
    if (S().comUsers > 0)
        --S().comUsers;
}

HRESULT CoCreateInstance(REFCLSID classId, void*, DWORD, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    dmNote("CoCreateInstance " + Name(classId));
    if (S().script && S().script->failCreate && *S().script->failCreate == classId)
        return E_FAIL;
    // Class and interface must fit together. The cast to the interface comes before the conversion
    // to void* because the caller will read the pointer as that interface. Segments are not made
    // here; they come from the loader.
    if (classId == CLSID_DirectMusicLoader && iid == IID_IDirectMusicLoader)
        *object = static_cast<IDirectMusicLoader*>(new zCLoader);
    else if (classId == CLSID_DirectMusicPerformance && iid == IID_IDirectMusicPerformance)
        *object = static_cast<IDirectMusicPerformance*>(new zCPerformance);
    else if (classId == CLSID_DirectMusicComposer && iid == IID_IDirectMusicComposer)
        *object = static_cast<IDirectMusicComposer*>(new zCComposer);
    else
        return E_NOINTERFACE;
    return S_OK;
}

// ---- Host controls ---------------------------------------------------------------------------------------------------
void hostDMusicUseScript(const DMSCRIPT* script)
{
    std::lock_guard<std::mutex> guard(S().recordLock);
    S().script = script ? std::make_unique<DMSCRIPT>(*script) : nullptr;
    // Cleared on every change of script, also when it is switched off, so fetch hostDMusicCalls
    // first.
    S().calls.clear();
}

std::vector<std::string> hostDMusicCalls()
{
    std::lock_guard<std::mutex> guard(S().recordLock);
    return S().calls;
}

void hostDMusicSetReport(void (*report)(const char*)) { S().report = report; }
void hostDMusicUsePull(bool on) { S().pull = on; }

bool hostDMusicRender(int16_t* out, int frames)
{
    if (frames <= 0)
        return false;
    // Without an open performance, or when a device plays the sound itself, the host gets silence
    // and false.
    if (!s_pulled || !s_pulled->sequencer || !s_pulled->pulled) {
        std::fill(out, out + 2 * size_t(frames), int16_t(0));
        return false;
    }
    std::vector<float> buffer(2 * size_t(frames));
    // Left and right are written into one interleaved buffer: the right channel starts one float
    // later and both advance by 2.
    s_pulled->sequencer->Render(buffer.data(), buffer.data() + 1, 2, frames);
    // Clamped before the conversion, since a float outside the range of int16_t has no defined
    // result. 0.5 gives 16383, and 1.2 gives 32767.
    for (size_t i = 0; i < buffer.size(); ++i)
        out[i] = int16_t(std::clamp(buffer[i] * 32767.0f, -32768.0f, 32767.0f));
    return true;
}

int64_t hostDMusicSampleTime()
{
    return s_pulled && s_pulled->sequencer ? s_pulled->sequencer->Now() : 0;
}

int hostDMusicChannelProgram(int channel)
{
    // Tested first because dmSynth would otherwise create the synthesiser just to answer the
    // question.
    if (!dmSynthLoaded() || channel < 0 || channel > 15)
        return -1;
    int font = 0, bank = 0, preset = 0;
    if (fluid_synth_get_program(dmSynth(), channel, &font, &bank, &preset) != FLUID_OK)
        return -1;
    return preset;
}

bool hostDMusicWriteWav(const std::string& path, const std::vector<int16_t>& frames)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The vector holds single samples, two per stereo frame, so 4 entries are 2 frames and 8
    // bytes.
    const uint32_t bytes = uint32_t(frames.size() * 2);
    // Bytes are written low first by hand, as WAV demands, whatever the byte order of the machine.
    const auto u32 = [&](uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; fwrite(b, 1, 4, f); };
    const auto u16 = [&](uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; fwrite(b, 1, 2, f); };
    fwrite("RIFF", 1, 4, f);
    // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for the data
    // header, then the samples. With 8 bytes of samples it is 44.
    u32(36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(hostDMusicRate);
    // Bytes per second: 2 channels of 2 bytes make 4 per frame, the same 4 as in the block size
    // below.
    u32(hostDMusicRate * 4);
    u16(4);
    u16(16);
    fwrite("data", 1, 4, f);
    u32(bytes);
    for (int16_t s : frames)
        u16(uint16_t(s));
    // Closing writes out what is still buffered, so its failure counts as a failed write.
    return fclose(f) == 0;
}

// Counts the interface objects only, not the shared segment data or the synthesiser.
int hostDMusicLiveObjects() { return s_live.load(); }
