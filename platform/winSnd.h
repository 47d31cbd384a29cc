// ============================================================================
//  winSnd.h - the framework's glue to the sound kit: start-up and driver
//  detection, the output and its device-busy dialog, the user's sound
//  settings and their dialog, and the stop at exit (the setting "sound on"
//  and "-nodsound" are in win.h)
// ============================================================================
#pragma once

#include "windows.h"

struct KitCallbackRecord;

// ---- The user's sound settings (kept in the registry between runs) -------------------
extern BYTE     sndMusicActive;         // 1
extern BYTE     sndEffectsActive;       // 1
extern DWORD    sndMusicVolume;         // 0 to 128, 80
extern DWORD    sndEffectsVolume;       // 0 to 128, 128
extern DWORD    sndMixingRate;          // Hz, 22050
extern DWORD    sndMixingOptions;       // bits 0 to 2, 3
extern DWORD    sndVoices;              // 8
extern DWORD    sndLatency;             // ms, 40
extern BYTE     sndAskWhenBusy;         // 1: a busy device asks the user

extern BYTE     sndOutputRunning;       // the kit's output runs

// ---- Life cycle ----------------------------------------------------------------------------------
void        sndStart();                 // start-up step 33: opens the kit, detects the driver
BOOL        sndStartOutput();           // true when the output runs; may ask in the device-busy dialog
void        sndStopOutput();
void        sndApplyVolumes();          // kit volumes = volume x active, fade step 47
void        sndStop();                  // within winExit, only while sound is on
void        sndUpdate();                // the pump's sound upkeep; nothing to do

// The callback handed to the kit: stores the two values in the record and calls
// its function; a null record or function is fatal ("Sound callback is NULL").
void        sndCallback(KitCallbackRecord* record, DWORD value1, DWORD value2);

// The kit's text for an output error ("Device Busy", ... "Unknown error").
const char* sndErrorText(int error);

// ---- Dialogs --------------------------------------------------------------------------------------
enum {
    IDD_SND_SETTINGS        = 119,
    IDD_SND_DEVICE_BUSY     = 149,

    IDC_SND_KEEP            = 1011,     // keeps the settings and closes
    IDC_SND_RESTORE         = 1010,     // restores what the dialog opened with, and closes
    IDC_SND_MUSIC_VOLUME    = 1017,     // trackbars, 0 to 128, loud at the top
    IDC_SND_EFFECTS_VOLUME  = 1019,
    IDC_SND_MUSIC_OFF       = 1018,
    IDC_SND_EFFECTS_OFF     = 1021,
    IDC_SND_RATE_11025      = 1020,
    IDC_SND_RATE_22050      = 1022,
    IDC_SND_RATE_44100      = 1023,
    IDC_SND_EFFECTS_ICON    = 1029,
    IDC_SND_MUSIC_ICON      = 1049,
    IDC_SND_OPTION_0        = 1040,
    IDC_SND_OPTION_1        = 1039,
    IDC_SND_OPTION_2        = 1041,
    IDC_SND_DIRECTSOUND     = 1042,
    IDC_SND_BUSY_DONT_ASK   = 1069,     // device-busy dialog: "don't ask again"

    IDI_SND_EFFECTS_ON      = 120,
    IDI_SND_EFFECTS_OFF     = 122,
    IDI_SND_MUSIC_ON        = 139,
    IDI_SND_MUSIC_OFF       = 140,
};

void        sndShowSettings();          // the sound settings dialog, from the window menu
INT_PTR CALLBACK sndSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK sndDeviceBusyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void        sndRegisterResources();     // the two dialog templates
void        sndResetState();            // tests: the settings as the program starts
