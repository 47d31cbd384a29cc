// ============================================================================
//  zMusic_DM.cpp - the music system over the music library: start-up,
//  themes, jingles, the music switch, the volume and the console
// ============================================================================
#include "zMusic_DM.h"

#include "zCamera.h"
#include "zConfig.h"
#include "zConsole.h"
#include "zDisk.h"
#include "zError.h"
#include "zParser.h"

#include "dmHost.h"
#include "windows.h"

#include <cstring>

namespace {

constexpr int kChannel = 8000;                                  // the music reports' id
// All 32 group bits are set, so TakeStyle finds a segment's style in whichever track group holds
// it.
constexpr DWORD kAllTrackGroups = 0xFFFFFFFF;

const char kInitFailed[] = "C:zMusic_DM(zCMusicSys_DirectMusic::Init()) ";
const char kThemeLoader[] = "C: zMusic_DM(zCMusicSys_DirectMusic :: LoadThemeByScript):";

// A Fatal report may come back to the caller, so the code after each call still copes with what
// failed: null library pointers, an unbound block or a theme without a segment.
void Fatal(const zTEXT& text) { zLOG::Report(zERR_FATAL, kChannel, text); }
void Warn(const zTEXT& text) { zLOG::Report(zERR_WARN, kChannel, text); }

// The library's own reports (a refused file, no SoundFont) reach the log.
void LibraryReport(const char* text) { Warn(zTEXT("C: zMusic_DM: ") + text); }

// The pointer is taken by reference and nulled after the release. A null pointer is accepted, so a
// second call on the same member does nothing, and ReleaseModule can run after a start-up that got
// only part of the way.
template <class T>
void ReleaseRef(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// System text into a wide buffer of DMAX_FILENAME characters (empty when it does not fit).
void Widen(const zTEXT& text, WCHAR (&wide)[DMAX_FILENAME])
{
    // The length -1 converts the text with its terminating zero. The call returns 0 when the
    // result does not fit, and the buffer may then hold an unterminated part, so it is cut to an
    // empty string.
    if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), -1, wide, DMAX_FILENAME))
        wide[0] = 0;
}

} // namespace

zCScriptParser*             zCMusicSys_DirectMusic::s_parser = nullptr;
IDirectMusicLoader*         zCMusicSys_DirectMusic::s_loader = nullptr;
IDirectMusicPerformance*    zCMusicSys_DirectMusic::s_performance = nullptr;
IDirectMusicComposer*       zCMusicSys_DirectMusic::s_composer = nullptr;
IDirectMusicStyle*          zCMusicSys_DirectMusic::s_style = nullptr;
int                         zCMusicSys_DirectMusic::s_musicOff = 0;
WCHAR                       zCMusicSys_DirectMusic::s_wideFileName[DMAX_FILENAME] = {};
zCMusicSys_DirectMusic*     zCMusicSys_DirectMusic::s_system = nullptr;
// Set only after CoInitialize has succeeded, because CoUninitialize must be called once for each
// successful start and not after a failed one.
int                         zCMusicSys_DirectMusic::s_comStarted = 0;

zCMusicTheme_DM::~zCMusicTheme_DM()
{
    ReleaseRef(segment);
}

// ---- Start-up and shut-down ---------------------------------------------------------------------------
zCMusicSys_DirectMusic::zCMusicSys_DirectMusic()
{
    // If a report inside Init throws, the object was never fully constructed and its destructor
    // does not run. The static ReleaseModule is the way to clear the module's state then.
    Init();
}

// The order matters: the script comes first because it fills config, then COM, then the library
// objects that need COM, then the synthesiser port, which needs the performance. The volume comes
// last because it is read from config and sent to the performance.
void zCMusicSys_DirectMusic::Init()
{
    s_system = this;
    s_musicOff = 0;
    // Installed before the first library object is made, so that reports during start-up are
    // logged too. ReleaseModule takes it out again.
    hostDMusicSetReport(LibraryReport);

    zconfig.ChangeDir(zDIR_SCRIPTS);                                            // 1
    s_parser = new zCScriptParser(100);                                         // 2
    s_parser->Parse("music.src");
    s_parser->Link();
    // The parser writes script instances straight over these C++ blocks, so both sides must agree
    // on the size, 24 bytes for the configuration. Whoever changes a block has to change the
    // script class with it.
    s_parser->CheckClassSizeByName("C_MUSICSYS_CFG", int(sizeof(zTMusicSysConfig)));   // 3
    s_parser->CheckClassSizeByName("C_MUSICTHEME", int(sizeof(zTMusicThemeBlock)));
    s_parser->CheckClassSizeByName("C_MUSICJINGLE", int(sizeof(zTMusicJingleBlock)));
    // Only an instance of the configuration's class is bound to its block.
    if (IsInstanceOf("musicSysConfig", "C_MUSICSYS_CFG")) {                     // 4
        zTEXT instance = "musicSysConfig";
        s_parser->CreateInstanceByName(instance, &config);
    }

    // S_FALSE, the answer when COM already runs on this thread, counts as success here. That is
    // right for s_comStarted, since such a call must be balanced by CoUninitialize as well.
    if (FAILED(CoInitialize(nullptr)))                                          // 5
        Fatal(zTEXT(kInitFailed) + "Failed to init com object!");
    else
        s_comStarted = 1;
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectMusicLoader, reinterpret_cast<void**>(&s_loader))))   // 6
        Fatal(zTEXT(kInitFailed) + "Failed to create loader object!");
    // With the cache on for all object types, the loader hands out an object it already holds
    // instead of reading its file again.
    if (s_loader)
        s_loader->EnableCache(GUID_DirectMusicAllTypes, TRUE);
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectMusicPerformance, reinterpret_cast<void**>(&s_performance))))   // 7
        Fatal(zTEXT(kInitFailed) + "Failed to create performance object!");
    if (FAILED(CoCreateInstance(CLSID_DirectMusicComposer, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IDirectMusicComposer, reinterpret_cast<void**>(&s_composer))))   // 8
        Fatal(zTEXT(kInitFailed) + "Failed to create composer object!");
    // Works on s_performance and returns E_POINTER when that could not be created, so a failed
    // performance leads to a second report here and not to a null access.
    if (FAILED(InitDirectMusicSynth()))                                         // 9
        Fatal(zTEXT(kInitFailed) + "Failed to initialize synth!");

    // These four lines tell the console the commands and their help texts. The lines typed are
    // matched separately in EvalMusicCommand, so a new command needs a change in both places.
    zcon.Register("PLAY THEME", "PLAYS A SCRIPT THEME");                        // 10
    zcon.Register("PLAY JINGLE", "PLAYS A SCRIPT JINGLE");
    zcon.Register("STOP JINGLE", "Stops script jingle(s)  (not yet)");
    zcon.Register("TOGGLE MUSIC", "Toggles music on/off");
    zcon.AddEvalFunc(EvalMusicCommand);

    SetMasterVolume(config.volume);                                             // 11
    activeTheme = nullptr;                                                      // 12
}

// Returns S_OK or the first failing code. After the port is asked for, each step runs only if the
// one before succeeded, and every path from there on reaches the two releases at the end.
HRESULT zCMusicSys_DirectMusic::InitDirectMusicSynth()
{
    if (!s_performance)
        return E_POINTER;
    IDirectMusic* music = nullptr;
    // The null DirectMusic pointer passed in makes the performance create the object itself and
    // return it with a reference, which is released at the end.
    HRESULT result = s_performance->Init(&music, nullptr, nullptr);
    if (FAILED(result))
        return result;
    int32_t autoDownload = 0;                           // the theme loader downloads each band itself
    s_performance->SetGlobalParam(GUID_PerfAutoDownload, &autoDownload, sizeof(autoDownload));

    DMPORTPARAMS params;
    // The structure is cleared and carries its own size, as the library demands. validParams names
    // the channel groups as the one field to be read; the port chooses its own values for the
    // rest.
    memset(&params, 0, sizeof(params));
    params.size = sizeof(params);
    params.validParams = DMPORT_CHANNELGROUPS;
    params.channelGroups = 1;
    IDirectMusicPort* port = nullptr;
    result = music->CreatePort(CLSID_DirectMusicSynth, &params, &port, nullptr);
    if (SUCCEEDED(result)) {
        // Activation works on the ports that exist, so it follows CreatePort.
        result = music->Activate(TRUE);
        if (FAILED(result))
            MessageBoxA(nullptr, "Could not activate DMusic", "PlayMotf", MB_ICONERROR);
    }
    if (SUCCEEDED(result))
        result = s_performance->AddPort(port);
    // Block 0 is performance channels 0 to 15, and they go to channel group 1 of the port. One
    // group has 16 channels, so the single group requested above is used up by this block.
    if (SUCCEEDED(result))
        s_performance->AssignPChannelBlock(0, port, 1);
    // These are only the local references. The performance keeps its own to the port it was given,
    // so the port goes on working.
    ReleaseRef(port);
    ReleaseRef(music);
    return SUCCEEDED(result) ? S_OK : result;
}

// The active theme holds a segment, which is a library object, so it is deleted before
// ReleaseModule releases the loader and ends COM.
zCMusicSys_DirectMusic::~zCMusicSys_DirectMusic()
{
    delete activeTheme;
    activeTheme = nullptr;
    if (s_system == this)
        s_system = nullptr;
    ReleaseModule();
}

// Every pointer and flag is reset, so a repeated call does nothing harmful and a later system
// starts from a clean state. It is static because it must also work when no complete system object
// exists.
void zCMusicSys_DirectMusic::ReleaseModule()
{
    ReleaseRef(s_style);
    if (s_performance) {
        // Null segment and null state stop everything that plays, at once. CloseDown must come
        // before the last Release, since it makes the performance let go of its port and its other
        // references.
        s_performance->Stop(nullptr, nullptr, 0, 0);
        s_performance->CloseDown();
    }
    ReleaseRef(s_performance);
    ReleaseRef(s_composer);
    ReleaseRef(s_loader);
    // Comes after the style, performance, composer and loader are released: no COM object may be
    // used once COM has ended.
    if (s_comStarted)
        CoUninitialize();
    s_comStarted = 0;
    delete s_parser;
    s_parser = nullptr;
    s_musicOff = 0;
    s_system = nullptr;
    hostDMusicSetReport(nullptr);
}

// ---- Script identifiers ------------------------------------------------------------------------------------
// An identifier names a usable theme or jingle only as an instance of its class:
// another symbol would be bound over a block it does not fit.
int zCMusicSys_DirectMusic::IsInstanceOf(const zTEXT& id, const char* className)
{
    // Without a parser, as after ReleaseModule, the answer is 0 and no identifier is known.
    return s_parser && s_parser->IsInstanceOfClass(s_parser->GetIndex(id), className);
}

// ---- Themes ------------------------------------------------------------------------------------------------------
void zCMusicSys_DirectMusic::PlayThemeByScript(const zTEXT& id)
{
    if (id.empty())
        return;
    zTEXT upper = id;
    upper.ToUpper();
    // Theme names are kept in upper case, so the request is raised before comparing. Asking for
    // the running theme again, in whatever case, does not restart it.
    if (activeTheme && activeTheme->name == upper)
        return;
    zCMusicTheme* theme = LoadThemeByScript(id);
    // The two zeros leave embellishment and boundary to the theme's script values. The volume
    // argument is ignored by PlayTheme.
    PlayTheme(theme, -1.0f, 0, 0);
    if (theme != activeTheme)
        delete theme;                                   // not taken: nobody else holds it
}

// Ownership depends on the result. For the active theme's name the system's own object comes back,
// and the caller must not delete it. Otherwise the theme is new and belongs to the caller until
// PlayTheme takes it. The result is never null, but its segment may be.
zCMusicTheme* zCMusicSys_DirectMusic::LoadThemeByScript(const zTEXT& id)
{
    zTEXT upper = id;
    upper.ToUpper();
    if (activeTheme && activeTheme->name == upper)
        return activeTheme;
    const int known = IsInstanceOf(upper, "C_MUSICTHEME");
    if (!known)
        Fatal(zTEXT(kThemeLoader) + "Unknown Theme ID: " + id);
    zCMusicTheme_DM* theme = new zCMusicTheme_DM;
    // When the Fatal report for an unknown identifier returns, nothing is bound and the theme goes
    // on with its block as constructed.
    if (known) {
        zTEXT instance = upper;
        s_parser->CreateInstanceByName(instance, &theme->block);
    }
    theme->name = upper;

    zconfig.ChangeDir(zDIR_SOUND_MUSIC);
    zTEXT file = theme->block.file.Get();
    file.ToUpper();
    zCFilePath path;
    // SearchFile returns 0 when it finds the file. The empty name is tested first, so no search is
    // made for it.
    if (file.empty() || path.SearchFile(file) != 0) {
        Fatal(zTEXT(kThemeLoader) + "file not found: " + file);
        return theme;                                   // no segment
    }
    path.GetFile()->ChangeDir();
    LoadSegment(theme, path.GetDirPath(), file);
    return theme;
}

// Steps 5 to 9: the found file's directory becomes the loader's search
// directory, the segment is loaded, its style taken and its band downloaded.
void zCMusicSys_DirectMusic::LoadSegment(zCMusicTheme_DM* theme, const zTEXT& dirPath, const zTEXT& file)
{
    zTEXT directory = dirPath;
    ExpandRootPathAndSetDir(directory, 1);
    WCHAR wideDirectory[DMAX_FILENAME];
    Widen(file, s_wideFileName);
    Widen(directory, wideDirectory);
    // The directory is set for all object types, not just segments, so that styles and bands the
    // segment refers to are looked for there as well. FALSE keeps the objects already cached.
    if (s_loader)
        s_loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDirectory, FALSE);
    SetProcessDir(0);

    DMOBJDESC desc;
    memset(&desc, 0, sizeof(desc));
    desc.size = sizeof(desc);
    // Only class and file name are marked valid. Without the full-path flag the loader takes the
    // name relative to the search directory set just before, so that call has to come first.
    desc.validData = DMDESC_CLASS | DMDESC_FILENAME;
    desc.classId = CLSID_DirectMusicSegment;
    memcpy(desc.fileName, s_wideFileName, sizeof(desc.fileName));
    if (s_loader)
        s_loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&theme->segment));
    // Tests the pointer and not a result code, so a missing loader and a failed load end in the
    // same report. The theme then stays without a segment.
    if (!theme->segment) {
        Fatal(zTEXT(kThemeLoader) + "file not found: " + file);
        return;
    }
    TakeStyle(theme->segment);
    IDirectMusicBand* band = nullptr;
    // Automatic download was switched off in InitDirectMusicSynth, so the band's instruments must
    // reach the synthesiser here, before the segment is played. A style without a default band
    // leaves the pointer null and nothing is downloaded.
    if (s_style)
        s_style->GetDefaultBand(&band);
    if (band) {
        band->Download(s_performance);
        band->Release();
    }
}

// The old style is released first because GetParam writes a new reference over the pointer. If the
// segment has no style, s_style stays null and not at the previous theme's style. Index 0 and time
// 0 ask for the first style at the segment's start.
void zCMusicSys_DirectMusic::TakeStyle(IDirectMusicSegment* segment)
{
    ReleaseRef(s_style);
    if (segment)
        segment->GetParam(GUID_IDirectMusicStyle, kAllTrackGroups, 0, 0, nullptr, &s_style);
}

// Starts the theme and takes ownership of it, except when it returns early: for null, for a theme
// of another class, or for one with the active theme's name. The caller still owns the object
// then, which PlayThemeByScript sees by comparing it with activeTheme.
void zCMusicSys_DirectMusic::PlayTheme(zCMusicTheme* theme, const float& /*volume*/, const int& embellishment,
                                       const int& boundary)
{
    zCMusicTheme_DM* next = dynamic_cast<zCMusicTheme_DM*>(theme);
    if (!next || (activeTheme && activeTheme->name == next->name))
        return;
    // An argument of 0 means "as the script says". With embellishment 0 and a script value of 2
    // the command is DMCOMMAND_FILL; an argument of 4 would win over the script and give
    // DMCOMMAND_INTRO.
    const int command = MapEmbellishment(embellishment ? embellishment : next->block.embellishment);
    const int flag = MapBoundary(boundary ? boundary : next->block.boundary);
    // While the music is switched off the theme is only kept: switching on plays it.
    if (!s_musicOff && next->segment && s_performance) {
        // Boundaries 1 and 2 start the segment directly and the embellishment plays no part.
        // Boundary 3, or a value outside 1 to 3, goes to the composer, which builds a transition
        // with the embellishment.
        if (flag == DMPLAY_IMMEDIATE || flag == DMPLAY_BEAT)
            s_performance->PlaySegment(next->segment, DWORD(flag), 0, nullptr);
        else if (s_composer)
            s_composer->AutoTransition(s_performance, next->segment, WORD(command), DWORD(flag), nullptr, nullptr,
                                       nullptr, nullptr);
    }
    // The new theme becomes active even if it has no segment or the music is off. The old one is
    // deleted only after the new segment has been handed to the library, and a null one is
    // harmless to delete.
    zCMusicTheme_DM* replaced = activeTheme;
    activeTheme = next;
    if (replaced != next)
        delete replaced;
}

// A result of 0 sets no timing flag. In PlayTheme it is neither immediate nor beat, so such a
// theme change goes through the composer.
int zCMusicSys_DirectMusic::MapBoundary(int boundary)
{
    switch (boundary) {
    case 1: return DMPLAY_IMMEDIATE;
    case 2: return DMPLAY_BEAT;
    case 3: return DMPLAY_MEASURE;
    default: return 0;
    }
}

int zCMusicSys_DirectMusic::MapEmbellishment(int embellishment)
{
    switch (embellishment) {
    case 2: return DMCOMMAND_FILL;
    case 3: return DMCOMMAND_BREAK;
    case 4: return DMCOMMAND_INTRO;
    case 5: return DMCOMMAND_END;
    default: return DMCOMMAND_GROOVE;
    }
}

// ---- Jingles ------------------------------------------------------------------------------------------------------
int zCMusicSys_DirectMusic::PlayJingleByScript(const zTEXT& id)
{
    // The outcome is dropped and 0 returned in each case. The console calls PlayJingleChecked
    // itself because it has to tell the outcomes apart.
    PlayJingleChecked(id);
    return 0;
}

// A jingle is a motif out of the active theme's style, so without a theme there is nothing to look
// in, and the script instance is not even loaded.
zCMusicSys_DirectMusic::zTJingleResult zCMusicSys_DirectMusic::PlayJingleChecked(const zTEXT& id)
{
    if (!activeTheme) {
        Warn("C:zMusic_DM(zCMusicSys_DirectMusic :: PlayJingleByScript): No active Theme!");
        return zJINGLE_NO_THEME;
    }
    zCMusicJingle* jingle = LoadJingleByScript(id);
    const zTJingleResult result = PlayJingleAs(jingle, 0);
    jingle->Release();                                  // played: nobody else holds it
    return result;
}

// Makes a new jingle on each call, owned by the caller, who must Release it. Only the script block
// is filled here; the motif itself is looked up when the jingle is played.
zCMusicJingle* zCMusicSys_DirectMusic::LoadJingleByScript(const zTEXT& id)
{
    zTEXT upper = id;
    upper.ToUpper();
    const int known = IsInstanceOf(upper, "C_MUSICJINGLE");
    if (!known)
        Fatal("C: zMusic_DM(zCMusicSys_DirectMusic :: LoadJingleByScript):Unknown Jingle ID: " + id);
    zCMusicJingle* jingle = new zCMusicJingle;
    if (known) {
        zTEXT instance = upper;
        s_parser->CreateInstanceByName(instance, &jingle->block);
    }
    jingle->name = upper;
    return jingle;
}

int zCMusicSys_DirectMusic::PlayJingle(zCMusicJingle* jingle, const float& /*volume*/, const int& boundary)
{
    PlayJingleAs(jingle, boundary);
    return 0;
}

zCMusicSys_DirectMusic::zTJingleResult zCMusicSys_DirectMusic::PlayJingleAs(zCMusicJingle* jingle, int boundary)
{
    if (!jingle)
        return zJINGLE_NO_MOTIF;
    const zTEXT& motifName = jingle->block.motif.Get();
    WCHAR wideMotif[DMAX_FILENAME];
    Widen(motifName, wideMotif);
    // LoadSegment replaces s_style with the style of the theme loaded last, and that theme may
    // never have been played. Taking the style again makes sure the motif is sought in the active
    // theme.
    if (activeTheme && activeTheme->segment)
        TakeStyle(activeTheme->segment);
    IDirectMusicSegment* motif = nullptr;
    const HRESULT found = s_style ? s_style->GetMotif(wideMotif, &motif) : DMUS_NOT_FOUND;
    // GetMotif answers S_FALSE for an unknown name, which a SUCCEEDED test would let through,
    // hence the comparison with S_OK.
    if (found != S_OK || !motif) {
        ReleaseRef(motif);
        Warn("C: zMusic_DM(zCMusicSys_DirectMusic::PlayJingle): No such motif: " + motifName);
        return zJINGLE_NO_MOTIF;
    }
    const int flag = MapBoundary(boundary ? boundary : jingle->block.boundary);
    // DMPLAY_SECONDARY lays the motif over the running theme. Without it the motif would replace
    // the theme as the primary segment.
    if (s_performance)
        s_performance->PlaySegment(motif, DWORD(flag | DMPLAY_SECONDARY), 0, nullptr);
    motif->Release();
    return zJINGLE_PLAYED;
}

// ---- The switch and the volume -------------------------------------------------------------------------------------
void zCMusicSys_DirectMusic::ToggleMusic()
{
    s_musicOff = !s_musicOff;
    if (s_musicOff) {
        if (s_performance)
            s_performance->Stop(nullptr, nullptr, 0, 0);
        return;
    }
    // Switching on starts whichever theme is active now, also one chosen while the music was off.
    // It enters with a groove at the next measure, whatever embellishment and boundary its script
    // block holds.
    if (activeTheme && activeTheme->segment && s_composer)
        s_composer->AutoTransition(s_performance, activeTheme->segment, DMCOMMAND_GROOVE, DMPLAY_MEASURE, nullptr,
                                   nullptr, nullptr, nullptr);
}

void zCMusicSys_DirectMusic::SetVolume(const float& volume)
{
    config.volume = volume;
    SetMasterVolume(volume);
}

// The library counts in hundredths of a decibel below full volume. 1.0 gives 0, 0.75 gives 7500 -
// 10000 = -2500 (-25 dB), and 0 gives -10000 (-100 dB). Without a performance nothing is sent, but
// SetVolume has already stored the value for GetVolume.
void zCMusicSys_DirectMusic::SetMasterVolume(float volume) const
{
    // Values are not checked (an options file may hold any), only kept in the int range.
    int32_t hundredthsOfDb = zFloatToIntTrunc(volume * 10000.0f - 10000.0f);
    if (s_performance)
        s_performance->SetGlobalParam(GUID_PerfMasterVolume, &hundredthsOfDb, sizeof(hundredthsOfDb));
}

// ---- Console ---------------------------------------------------------------------------------------------------------
int zCMusicSys_DirectMusic::EvalMusicCommand(const zTEXT& line, zTEXT& reply)
{
    zCMusicSys_DirectMusic* system = s_system;
    // ReleaseModule leaves the evaluator registered with the console and clears s_system instead,
    // so a line typed after shut-down is refused here.
    if (!system)
        return 0;
    zTEXT upper = line;
    upper.ToUpper();
    // The reply is touched only for a line handled here: a line no evaluator
    // takes must not read "ok" on the console.
    const zTEXT first = upper.GetWord(1, " "), second = upper.GetWord(2, " ");
    if (first == "PLAY") {
        const zTEXT id = upper.GetWord(3, " ");
        if (second == "THEME") {
            // Tested before playing because LoadThemeByScript reports an unknown identifier as
            // Fatal, and a typing error on the console should only bring a reply.
            if (IsInstanceOf(id, "C_MUSICTHEME")) {
                system->PlayThemeByScript(id);
                reply = "now playing theme " + id;
            } else {
                reply = "theme identifier not found: " + id;
            }
            return 1;
        }
        if (second == "JINGLE") {
            if (!IsInstanceOf(id, "C_MUSICJINGLE")) {
                reply = "jingle identifier not found: " + id;
                return 1;
            }
            switch (system->PlayJingleChecked(id)) {
            case zJINGLE_PLAYED: reply = "now playing jingle " + id; break;
            case zJINGLE_NO_THEME: reply = "no active theme, jingle not played: " + id; break;
            case zJINGLE_NO_MOTIF: reply = "no such motif, jingle not played: " + id; break;
            }
            return 1;
        }
        // PLAY with another second word is not handled, and 0 leaves the line to the other
        // evaluators.
        return 0;
    }
    if (first == "TOGGLE" && second == "MUSIC") {
        system->ToggleMusic();
        reply = "ok";
        return 1;
    }
    if (first == "STOP" && second == "JINGLE") {
        const zTEXT id = upper.GetWord(3, " ");
        if (IsInstanceOf(id, "C_MUSICJINGLE")) {
            system->StopJingleByScript(id);
            reply = "jingles cannot be stopped yet: " + id;
        } else {
            reply = "jingle identifier not found: " + id;
        }
        return 1;
    }
    return 0;
}
