// ============================================================================
//  winSnd.cpp - the sound kit's glue: start-up and driver detection, the
//  output with its device-busy dialog, the sound settings dialog, the
//  callback and memory hooks handed to the kit, and the stop at exit
// ============================================================================
#include "winSnd.h"

#include "commctrl.h"
#include "hWin32.h"
#include "soundKit.h"
#include "win.h"
#include "winExit.h"
#include "winFile.h"
#include "winMem.h"
#include "winWindow.h"

// Brings the sound kit up, keeps its output in step with the user's settings and takes it down at
// exit. sndStart has to come first: it installs the hooks, opens the kit and picks a driver, and
// on failure clears sndEnabled, which makes sndStartOutput and sndStop return at once. The
// settings are plain variables that sndApplyVolumes and sndStartOutput push into the kit. The
// settings dialog changes them at each click and keeps a copy to go back to. A busy device leads
// to a second dialog, whose retry repeats the start with the stored arguments.
BYTE    sndMusicActive = 1;
// Like the music flag this must be 0 or 1, because sndApplyVolumes multiplies the volume by it.
BYTE    sndEffectsActive = 1;
DWORD   sndMusicVolume = 80;
DWORD   sndEffectsVolume = 128;
DWORD   sndMixingRate = 22050;
// One bit for each option box: 3 is 1 + 2, so the first two boxes show checked and the third, bit
// 4, does not. The kit gets these bits only when the output starts, so a change needs a restart.
DWORD   sndMixingOptions = 3;
DWORD   sndVoices = 8;
DWORD   sndLatency = 40;
// Once this is 0, a busy device only leaves a line in the log.
BYTE    sndAskWhenBusy = 1;
BYTE    sndOutputRunning = 0;

namespace {

constexpr int kFadeStep = 47;

// What the last start of the output was given; the device-busy dialog's
// retry starts it again with the same.
HWND    s_startWindow = nullptr;
DWORD   s_startOptions = 0;
DWORD   s_startLatency = 0;

// ---- Memory hooks: the kit allocates from the framework's pool -------------------------------
void* SndAlloc(DWORD bytes) { return memAlloc(1, bytes); }
// All three hooks use the same allocator, so a block from SndAlloc can be resized or freed through
// the other two. Change them together or not at all.
void* SndReAlloc(void* block, DWORD bytes) { return memReAlloc(block, bytes); }
void SndFree(void* block) { memFree(block); }

// ---- Dialog templates -------------------------------------------------------------------------
constexpr WORD IDC_STATIC = 0xFFFF;

// The auto styles make a box or radio button change itself on a click, before the program hears of
// it. ShowChecks then sets the marks again from the settings, which have the last word.
const HOSTDLGITEM kSettings[] = {
    {"STATIC", "Music", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_SND_MUSIC_ICON, SS_ICON},
    {TRACKBAR_CLASSA, "", IDC_SND_MUSIC_VOLUME, TBS_VERT | TBS_AUTOTICKS},
    {"BUTTON", "Music off", IDC_SND_MUSIC_OFF, BS_AUTOCHECKBOX},
    {"STATIC", "Sound effects", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_SND_EFFECTS_ICON, SS_ICON},
    {TRACKBAR_CLASSA, "", IDC_SND_EFFECTS_VOLUME, TBS_VERT | TBS_AUTOTICKS},
    {"BUTTON", "Sound effects off", IDC_SND_EFFECTS_OFF, BS_AUTOCHECKBOX},
    {"BUTTON", "11025 Hz", IDC_SND_RATE_11025, BS_AUTORADIOBUTTON},
    {"BUTTON", "22050 Hz", IDC_SND_RATE_22050, BS_AUTORADIOBUTTON},
    {"BUTTON", "44100 Hz", IDC_SND_RATE_44100, BS_AUTORADIOBUTTON},
    {"BUTTON", "Mixing option 1", IDC_SND_OPTION_0, BS_AUTOCHECKBOX},
    {"BUTTON", "Mixing option 2", IDC_SND_OPTION_1, BS_AUTOCHECKBOX},
    {"BUTTON", "Mixing option 3", IDC_SND_OPTION_2, BS_AUTOCHECKBOX},
    {"BUTTON", "Use DirectSound", IDC_SND_DIRECTSOUND, BS_AUTOCHECKBOX},
    {"BUTTON", "OK", IDC_SND_KEEP, BS_DEFPUSHBUTTON},
    {"BUTTON", "Cancel", IDC_SND_RESTORE, BS_PUSHBUTTON},
};

const HOSTDLGITEM kDeviceBusy[] = {
    {"STATIC", "The sound device is busy: another program may be using it.", IDC_STATIC, SS_LEFT},
    {"STATIC", "Close that program and try again, or go on without sound output.", IDC_STATIC, SS_LEFT},
    {"BUTTON", "Don't ask again", IDC_SND_BUSY_DONT_ASK, BS_AUTOCHECKBOX},
    {"BUTTON", "Retry", IDRETRY, BS_DEFPUSHBUTTON},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON},
};

// Takes the array by reference, so the length comes from its type; a plain pointer would not
// compile.
template <int N>
constexpr int Count(const HOSTDLGITEM (&)[N]) { return N; }

const HOSTDLGTEMPLATE kTemplates[] = {
    {IDD_SND_SETTINGS, "Sound Settings", kSettings, Count(kSettings)},
    {IDD_SND_DEVICE_BUSY, "Sound Device Busy", kDeviceBusy, Count(kDeviceBusy)},
};

// ---- The device-busy dialog ---------------------------------------------------------------------
void EndBusyDialog(HWND dialog, INT_PTR result)
{
    // Retry, Cancel and close all end here, so the box counts whichever way the user leaves. It is
    // read before EndDialog, while the control still exists.
    sndAskWhenBusy = IsDlgButtonChecked(dialog, IDC_SND_BUSY_DONT_ASK) == BST_CHECKED ? 0 : 1;
    EndDialog(dialog, result);
}

// ---- The settings dialog ------------------------------------------------------------------------
struct Remembered {
    // WM_INITDIALOG fills these by position, so the order matters: the effects flag comes before
    // the music flag, but the music volume before the effects volume.
    BYTE    effectsActive, musicActive;
    DWORD   musicVolume, effectsVolume, mixingRate;
};
Remembered s_remembered = {};
// The last state drawn, 0 or 1. -1 equals neither, so the next ShowIcons sets both icons.
int s_shownEffectsIcon = -1, s_shownMusicIcon = -1;

struct RateButton {
    int     id;
    DWORD   rate;
};
// ShowChecks and the click handling both walk this table, so a new rate needs a row here and a
// button in the template. A stored rate that has no row leaves all the buttons unchecked.
const RateButton kRates[] = {{IDC_SND_RATE_11025, 11025}, {IDC_SND_RATE_22050, 22050}, {IDC_SND_RATE_44100, 44100}};

struct OptionBox {
    int     id;
    DWORD   bit;
};
const OptionBox kOptions[] = {{IDC_SND_OPTION_0, 1}, {IDC_SND_OPTION_1, 2}, {IDC_SND_OPTION_2, 4}};

// LoadIcon returns shared icons, so nobody destroys them, nor the ones they replace in the dialog.
HICON ProgramIcon(int id) { return LoadIconA(winInstance, MAKEINTRESOURCE(id)); }

// The icons show whether each is audible, and change only when that does.
void ShowIcons(HWND dialog)
{
    // The flag and the volume both count: volume 128 with the flag at 0 gives 0, and so does an
    // active sound at volume 0.
    int effects = sndEffectsActive && sndEffectsVolume > 0;
    if (effects != s_shownEffectsIcon) {
        SendDlgItemMessageA(dialog, IDC_SND_EFFECTS_ICON, STM_SETICON,
                            WPARAM(ProgramIcon(effects ? IDI_SND_EFFECTS_ON : IDI_SND_EFFECTS_OFF)), 0);
        s_shownEffectsIcon = effects;
    }
    int music = sndMusicActive && sndMusicVolume > 0;
    if (music != s_shownMusicIcon) {
        SendDlgItemMessageA(dialog, IDC_SND_MUSIC_ICON, STM_SETICON,
                            WPARAM(ProgramIcon(music ? IDI_SND_MUSIC_ON : IDI_SND_MUSIC_OFF)), 0);
        s_shownMusicIcon = music;
    }
}

// The check boxes and radio buttons as the settings are.
void ShowChecks(HWND dialog)
{
    // These two boxes say "off", so the mark is the reverse of the flag.
    CheckDlgButton(dialog, IDC_SND_MUSIC_OFF, sndMusicActive ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, IDC_SND_EFFECTS_OFF, sndEffectsActive ? BST_UNCHECKED : BST_CHECKED);
    for (const RateButton& r : kRates)
        CheckDlgButton(dialog, r.id, sndMixingRate == r.rate ? BST_CHECKED : BST_UNCHECKED);
    for (const OptionBox& o : kOptions)
        CheckDlgButton(dialog, o.id, (sndMixingOptions & o.bit) ? BST_CHECKED : BST_UNCHECKED);
    // The undecided value -1 shows as checked too, which agrees with sndStart and sndStartOutput
    // turning it into 1.
    CheckDlgButton(dialog, IDC_SND_DIRECTSOUND, sndDirectSound ? BST_CHECKED : BST_UNCHECKED);
}

void InitTrackbar(HWND dialog, int id, DWORD volume)
{
    // The low word is the minimum and the high word the maximum, so positions run from 0 to 128.
    SendDlgItemMessageA(dialog, id, TBM_SETRANGE, TRUE, MAKELONG(0, 128));
    SendDlgItemMessageA(dialog, id, TBM_SETTICFREQ, 19, 0);
    // A vertical trackbar has its minimum at the top, so the position is turned round to put loud
    // there: volume 80 stands at 48, volume 128 at 0.
    SendDlgItemMessageA(dialog, id, TBM_SETPOS, TRUE, LPARAM(128 - volume));
}

// A change of the output's format: only while sound is on, with the output
// stopped around it.
template <typename Change>
void ChangeOutput(HWND dialog, Change change)
{
    // With sound off the change is dropped. The clicked control has already changed its own mark,
    // and ShowChecks below puts it back to what the setting says.
    if (sndEnabled) {
        sndStopOutput();
        change();
        sndStartOutput();
    }
    ShowChecks(dialog);
}

void RestoreRemembered()
{
    sndEffectsActive = s_remembered.effectsActive;
    sndMusicActive = s_remembered.musicActive;
    sndMusicVolume = s_remembered.musicVolume;
    sndEffectsVolume = s_remembered.effectsVolume;
    sndMixingRate = s_remembered.mixingRate;
    // A rate button has already given the kit the rate being tried, so putting the variable back
    // is not enough: the kit has to be told as well, with the output stopped meanwhile.
    if (sndEnabled) {
        sndStopOutput();
        kitSetMixingRate(sndMixingRate);
        sndStartOutput();
    }
    sndApplyVolumes();
}

} // namespace

// ---- Life cycle ---------------------------------------------------------------------------------------
void sndStart()
{
    if (!sndEnabled)
        return;
    // The hooks go in before kitOpen, so that memory the kit takes while opening already comes
    // from the allocator that SndFree gives it back to.
    kitSetMemoryFunctions(SndAlloc, SndReAlloc, SndFree);
    // -1 stands for not decided yet and becomes 1; a 0 or 1 set earlier is kept.
    if (sndDirectSound == -1)
        sndDirectSound = 1;
    kitSetWindow(winMainWindow);
    if (kitOpen() != KIT_OK) {
        winLog("SND: Error initialising Sound System - Sound disabled");
        // From here on the other sound calls that test this flag do nothing, so the caller needs
        // no result from sndStart.
        sndEnabled = 0;
        return;
    }
    // Starts empty, so the log line is well formed even if nothing is written into it.
    char banner[256] = "";
    kitGetBanner(banner, sizeof(banner));
    winLog("SND: %s", banner);
    kitSetVoices(int(sndVoices));
    int driver = 0;
    // A detection that succeeds with some other driver counts as failed too: only DirectSound and
    // the wave driver are accepted.
    if (kitDetectDevice(KIT_DETECT_AUTO, &driver) != KIT_OK ||
        (driver != KIT_DRIVER_DIRECTSOUND && driver != KIT_DRIVER_WAVE)) {
        winLog("SND: Sound card autodection failed - Sound disabled");
        sndEnabled = 0;
        return;
    }
    winLog(driver == KIT_DRIVER_DIRECTSOUND ? "SND: Detected DirectSound driver"
                                            : "SND: Detected Windows Multimedia sound driver");
    kitSetCallback(sndCallback);
    kitSetMixingRate(sndMixingRate);
}

BOOL sndStartOutput()
{
    // Cleared before anything can fail, so each path that returns FALSE leaves it at 0.
    sndOutputRunning = 0;
    if (!sndEnabled)
        return FALSE;
    // Stopping first lets this be called while the output runs, as a restart with the present
    // settings.
    kitStopOutput();
    if (sndDirectSound == -1)
        sndDirectSound = 1;
    // Only DirectSound is given a window. All three arguments are stored before the start, because
    // the busy dialog's retry reads them from here.
    s_startWindow = sndDirectSound ? winMainWindow : nullptr;
    s_startOptions = sndMixingOptions;
    s_startLatency = sndLatency;
    int result = kitStartOutput(s_startWindow, s_startOptions, s_startLatency);
    sndApplyVolumes();
    if (result == KIT_OK) {
        sndOutputRunning = 1;
        return TRUE;
    }
    if (result == KIT_ERR_DEVICE_BUSY && sndAskWhenBusy) {
        INT_PTR answer = winDialogBox(IDD_SND_DEVICE_BUSY, sndDeviceBusyDlgProc);
        // 0 comes from a retry that worked, and the dialog procedure has then set sndOutputRunning
        // itself. -1 is how a dialog that could not be opened reports, so the kit's own error is
        // kept for the log; another answer replaces it.
        if (answer == 0)
            return TRUE;
        if (answer != -1)
            result = int(answer);
    }
    winLog("SND: Warning! Could not start output - %s", sndErrorText(result));
    return FALSE;
}

void sndStopOutput()
{
    kitStopOutput();
    sndOutputRunning = 0;
}

void sndApplyVolumes()
{
    // Music at 80 gives 80 x 1 = 80 while active and 80 x 0 = 0 when switched off. The stored
    // volume stays 80, so switching on again brings the old level back.
    kitSetMusicVolume(int(sndMusicVolume * sndMusicActive), kFadeStep);
    kitSetEffectsVolume(int(sndEffectsVolume * sndEffectsActive), kFadeStep);
}

void sndStop()
{
    if (!sndEnabled)
        return;
    winLog("SND: Closing sound system");
    // Taken down from the inside out: what plays, then the output, then the kit itself.
    kitStopPlaying();
    kitStopOutput();
    kitClose();
    kitShutdown();
    sndOutputRunning = 0;
}

void sndUpdate() {}

void sndCallback(KitCallbackRecord* record, DWORD value1, DWORD value2)
{
    if (!record || !record->function) {
        winFatal("Sound callback is NULL");
        // Should winFatal come back, this return keeps the null pointer from being used below.
        return;
    }
    record->value1 = value1;
    record->value2 = value2;
    record->function(record);
}

const char* sndErrorText(int error)
{
    // The numbers have gaps: 4 and 6, for example, end in the default text. The strings are
    // literals, so the caller may keep the pointer.
    switch (error) {
    case 2:  return "Music is Playing";
    case 3:  return "No Music Loaded";
    case 5:  return "Output Active";
    case 7:  return "Out of Channels";
    case 8:  return "Out of Instruments";
    case 9:  return "Out of Memory";
    case 10: return "Out of Pattern memory";
    case 11: return "Out of Sample memory";
    case 12: return "Device Busy";
    case 13: return "Could not write to device";
    case 14: return "Unsupported Device";
    case 15: return "Unsupported Format";
    case 16: return "Bad Parameter";
    default: return "Unknown error";
    }
}

// ---- Dialogs -----------------------------------------------------------------------------------------------
INT_PTR CALLBACK sndDeviceBusyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(dialog, IDC_SND_BUSY_DONT_ASK, sndAskWhenBusy ? BST_UNCHECKED : BST_CHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDRETRY:
            // A retry that fails leaves the dialog open, so the user can free the device and try
            // again as often as needed.
            if (kitStartOutput(s_startWindow, s_startOptions, s_startLatency) == KIT_OK) {
                sndOutputRunning = 1;
                EndBusyDialog(dialog, 0);
            }
            return TRUE;
        case IDCANCEL:
            // The error code is the dialog's result, and sndStartOutput logs it as the reason
            // there is no output.
            EndBusyDialog(dialog, KIT_ERR_DEVICE_BUSY);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndBusyDialog(dialog, KIT_ERR_DEVICE_BUSY);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK sndSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        // The copy is taken before a control can change anything. It holds the flags, the volumes
        // and the rate, and both Cancel and the close box go back to it.
        s_remembered = {sndEffectsActive, sndMusicActive, sndMusicVolume, sndEffectsVolume, sndMixingRate};
        InitTrackbar(dialog, IDC_SND_MUSIC_VOLUME, sndMusicVolume);
        InitTrackbar(dialog, IDC_SND_EFFECTS_VOLUME, sndEffectsVolume);
        ShowChecks(dialog);
        // The icon controls are new each time the dialog opens, so what was drawn in an earlier
        // one must not count.
        s_shownEffectsIcon = s_shownMusicIcon = -1;
        ShowIcons(dialog);
        return TRUE;
    case WM_VSCROLL: {
        HWND trackbar = reinterpret_cast<HWND>(lParam);
        int id = GetDlgCtrlID(trackbar);
        // The message carries the handle of the trackbar that moved, so one case serves both; a
        // scroll from anything else is left alone.
        if (id != IDC_SND_MUSIC_VOLUME && id != IDC_SND_EFFECTS_VOLUME)
            return FALSE;
        // The reverse of InitTrackbar: position 48 gives volume 80, and the top position 0 gives
        // 128.
        DWORD volume = DWORD(128 - SendMessageA(trackbar, TBM_GETPOS, 0, 0));
        (id == IDC_SND_MUSIC_VOLUME ? sndMusicVolume : sndEffectsVolume) = volume;
        sndApplyVolumes();
        ShowIcons(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        switch (id) {
        case IDC_SND_MUSIC_OFF:
            // The flag is flipped rather than read from the box, and ShowChecks then makes the two
            // agree.
            sndMusicActive = sndMusicActive ? 0 : 1;
            sndApplyVolumes();
            ShowChecks(dialog);
            ShowIcons(dialog);
            return TRUE;
        case IDC_SND_EFFECTS_OFF:
            sndEffectsActive = sndEffectsActive ? 0 : 1;
            sndApplyVolumes();
            ShowChecks(dialog);
            ShowIcons(dialog);
            return TRUE;
        case IDC_SND_DIRECTSOUND:
            ChangeOutput(dialog, [] { sndDirectSound = sndDirectSound ? 0 : 1; });
            return TRUE;
        case IDC_SND_KEEP:
            EndDialog(dialog, IDC_SND_KEEP);
            return TRUE;
        case IDC_SND_RESTORE:
            RestoreRemembered();
            EndDialog(dialog, IDC_SND_RESTORE);
            return TRUE;
        default:
            break;
        }
        // Rates and options are found by table, so the switch above holds only the controls that
        // have their own handling.
        for (const RateButton& r : kRates)
            if (id == r.id) {
                DWORD rate = r.rate;
                ChangeOutput(dialog, [rate] {
                    sndMixingRate = rate;
                    kitSetMixingRate(rate);
                });
                return TRUE;
            }
        for (const OptionBox& o : kOptions)
            if (id == o.id) {
                DWORD bit = o.bit;
                // Flips one bit and leaves the others: a click on the third box turns 3 into 7,
                // and the next click turns it back into 3.
                ChangeOutput(dialog, [bit] { sndMixingOptions ^= bit; });
                return TRUE;
            }
        return FALSE;
    }
    case WM_CLOSE:
        // Closing the box is a cancel: the output goes back to the rate it
        // had, so that the kit and the stored setting never disagree.
        RestoreRemembered();
        EndDialog(dialog, IDC_SND_RESTORE);
        return TRUE;
    default:
        return FALSE;
    }
}

void sndShowSettings() { winDialogBox(IDD_SND_SETTINGS, sndSettingsDlgProc); }

void sndRegisterResources() { hostRegisterDialogs(kTemplates, int(sizeof(kTemplates) / sizeof(kTemplates[0]))); }

void sndResetState()
{
    // These repeat the initial values at the top, so a changed default has to be changed in both
    // places. The dialog's own statics are left out because opening it sets them afresh.
    sndMusicActive = 1;
    sndEffectsActive = 1;
    sndMusicVolume = 80;
    sndEffectsVolume = 128;
    sndMixingRate = 22050;
    sndMixingOptions = 3;
    sndVoices = 8;
    sndLatency = 40;
    sndAskWhenBusy = 1;
    sndOutputRunning = 0;
    s_startWindow = nullptr;
    s_startOptions = s_startLatency = 0;
}
