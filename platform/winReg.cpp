// ============================================================================
//  winReg.cpp - reading, checking and writing the registry settings
// ============================================================================
#include "winReg.h"

#include "win.h"
#include "winExit.h"
#include "winFile.h"
#include "winRes.h"
#include "winSnd.h"
#include "winVid.h"
#include "winWindow.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

// Moves the settings between the registry and the globals of the window, sound, video and log
// viewer code. regReadSettings fetches the values with defaults, checks that they fit together and
// replaces some when they do not; regWriteSettings stores them under the same names. Both reach
// the values through regOpenSubKey, which keeps a single subkey open and remembers it in
// regSubKey. regWriteSettings does nothing until regReadSettings has set regWriteAtExit. The small
// helpers fix the byte layout, so reading and writing must change together.
HKEY    regRootKey = HKEY_CURRENT_USER;
HKEY    regSubKey = nullptr;
char    regSubKeyName[64] = "";
char    regPath[256] = "";
BYTE    regWriteAtExit = 0;

namespace {

constexpr char kLocalMachine[] = "HKEY_LOCAL_MACHINE:";     // 19 characters, compared without case

void AppKeyPath(char* out, size_t size)
{
    snprintf(out, size, "Software\\%s\\%s\\%s", WinAppInfo.company, WinAppInfo.product, WinAppInfo.regVersion);
}

// A value counts only as REG_BINARY of exactly 4 bytes (a little-endian number).
bool ReadNumber(HKEY key, const char* name, DWORD* value)
{
    BYTE data[4];
    DWORD type = 0, size = sizeof(data);
    // The size goes in as the buffer's capacity, so a longer value makes the query fail, while a
    // shorter one succeeds and is caught by the test for 4.
    if (RegQueryValueExA(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || type != REG_BINARY || size != 4)
        return false;
    *value = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    return true;
}

DWORD NumberOr(HKEY key, const char* name, DWORD fallback)
{
    DWORD value = fallback;
    return ReadNumber(key, name, &value) ? value : fallback;
}

// Stored as REG_BINARY because ReadNumber turns down other types. 22050 (0x5622) becomes the bytes
// 22 56 00 00 in hex, lowest first.
void WriteNumber(HKEY key, const char* name, DWORD value)
{
    BYTE data[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    RegSetValueExA(key, name, 0, REG_BINARY, data, sizeof(data));
}

void PutLong(BYTE* p, LONG v)
{
    DWORD u = DWORD(v);
    p[0] = BYTE(u); p[1] = BYTE(u >> 8); p[2] = BYTE(u >> 16); p[3] = BYTE(u >> 24);
}

LONG GetLong(const BYTE* p)
{
    return LONG(DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24);
}

// Ten 4-byte numbers fill bytes 0 to 39, the stored flag is byte 40 and three zeros pad to 44. The
// order of the fields is the stored format: it must match DecodePosition, and changing it would
// misread positions already saved.
void EncodePosition(const WinWindowPosition& pos, BYTE out[44])
{
    const LONG fields[10] = {pos.left, pos.top, pos.width, pos.height, pos.maximized,
                             pos.spyLeft, pos.spyTop, pos.spyWidth, pos.spyHeight, pos.spyState};
    for (int i = 0; i < 10; ++i)
        PutLong(out + 4 * i, fields[i]);
    out[40] = pos.stored;
    out[41] = out[42] = out[43] = 0;
}

void DecodePosition(const BYTE in[44], WinWindowPosition* pos)
{
    LONG* fields[10] = {&pos->left, &pos->top, &pos->width, &pos->height, &pos->maximized,
                        &pos->spyLeft, &pos->spyTop, &pos->spyWidth, &pos->spyHeight, &pos->spyState};
    for (int i = 0; i < 10; ++i)
        *fields[i] = GetLong(in + 4 * i);
    pos->stored = in[40];
    pos->zero[0] = pos->zero[1] = pos->zero[2] = 0;
}

// Read as it stands: no check of type or size. A shorter value replaces only
// the first bytes of the record; a longer one is not taken.
void ReadWindowPosition(HKEY key)
{
    BYTE data[44];
    // The buffer starts as the current record, so bytes the registry does not supply decode to
    // what was there. A value of 8 bytes replaces just left and top.
    EncodePosition(winWindowPos, data);
    DWORD type = 0, size = sizeof(data);
    if (RegQueryValueExA(key, "Window Position", nullptr, &type, data, &size) == ERROR_SUCCESS)
        DecodePosition(data, &winWindowPos);
}

// At most the 32 pairs of the table are taken, and only whole pairs.
void ReadSnapPresets(HKEY key)
{
    DWORD count = NumberOr(key, "Window Snap Presets", 0);
    // Cleared first, so that each early return below leaves no presets.
    winSnapPresetCount = 0;
    if (count == 0)
        return;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, "Window Snap Data", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return;
    std::vector<BYTE> data(size);
    if (RegQueryValueExA(key, "Window Snap Data", nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return;
    // The smallest of three limits wins: a stored count of 40 is cut to the table's 32, and with
    // 200 bytes of data to 200 / 8 = 25 pairs.
    DWORD pairs = count;
    if (pairs > WIN_SNAP_PRESETS)
        pairs = WIN_SNAP_PRESETS;
    if (pairs > size / 8)
        pairs = size / 8;
    if (pairs != count)
        winLog("WIN: Registry holds %u window snap presets, %u taken", unsigned(count), unsigned(pairs));
    for (DWORD i = 0; i < pairs; ++i) {
        const BYTE* p = data.data() + 8 * i;
        winSnapPresets[i].key = DWORD(GetLong(p));
        winSnapPresets[i].value = DWORD(GetLong(p + 4));
    }
    winSnapPresetCount = pairs;
}

INT_PTR CALLBACK RegistryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, IDC_REGISTRY_ICON, STM_SETICON, WPARAM(LoadIconA(nullptr, IDI_INFORMATION)), 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// The handle belongs to this module and is shared: it stays valid until regCloseSubKey runs or a
// different name is opened, and callers must not close it themselves.
HKEY regOpenSubKey(const char* name)
{
    if (!name)
        name = "";
    // regSubKey has to be tested too, since with nothing open the remembered name is "" and would
    // match a request for "".
    if (regSubKey && strcmp(name, regSubKeyName) == 0)
        return regSubKey;
    regCloseSubKey();
    regRootKey = HKEY_CURRENT_USER;
    const char* rest = name;
    if (strncasecmp(name, kLocalMachine, sizeof(kLocalMachine) - 1) == 0) {
        regRootKey = HKEY_LOCAL_MACHINE;
        rest = name + sizeof(kLocalMachine) - 1;
    }
    if (rest[0] == '\\') {
        snprintf(regPath, sizeof(regPath), "%s", rest + 1);
    } else {
        char app[160];
        AppKeyPath(app, sizeof(app));
        // The precisions keep the result within regPath: 159 + 1 + 94 characters and the
        // terminator make 255 of 256 bytes.
        snprintf(regPath, sizeof(regPath), "%.159s\\%.94s", app, rest);
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(regRootKey, regPath, 0, const_cast<LPSTR>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    regSubKey = key;
    snprintf(regSubKeyName, sizeof(regSubKeyName), "%s", name);
    return regSubKey;
}

void regCloseSubKey()
{
    if (regSubKey)
        RegCloseKey(regSubKey);
    regSubKey = nullptr;
    regSubKeyName[0] = 0;
}

void regReadSettings()
{
    // Without the registry setting nothing is read and nothing will be
    // written: the user's stored settings stay as they are.
    regWriteAtExit = regEnabled ? 1 : 0;
    char path[256];
    AppKeyPath(path, sizeof(path));
    HKEY app = nullptr;
    // Opened just to learn whether the program has run before. This must come ahead of
    // regOpenSubKey, which creates missing keys and would hide a first start.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &app) != ERROR_SUCCESS) {
        winLog("WIN: First time startup, using defaults");
        // -1 stands for a choice not yet made, here and below; a value set earlier is kept.
        if (spyEnabled == -1)
            spyEnabled = 0;
        if (sndDirectSound == -1)
            sndDirectSound = 1;
        return;
    }

    // These defaults hold for each value that is missing or malformed, and for all of them when
    // the registry is switched off and system stays null.
    DWORD lastMode = 0, freeScale = 0, musicActive = 1, musicVolume = 80, effectsActive = 1, effectsVolume = 128;
    DWORD mixingRate = 22050, mixingOptions = 32769, spy = 0;
    HKEY system = nullptr;
    if (regEnabled)
        system = regOpenSubKey("System");
    if (system) {
        // A display request made before this point takes precedence over the stored mode.
        if (winDisplayRequest == 0)
            lastMode = NumberOr(system, "Last VideoMode", lastMode);
        freeScale = NumberOr(system, "Free Scale", freeScale);
        musicActive = NumberOr(system, "Music Active", musicActive);
        musicVolume = NumberOr(system, "Music Volume", musicVolume);
        effectsActive = NumberOr(system, "Sound FX Active", effectsActive);
        effectsVolume = NumberOr(system, "Sound FX Volume", effectsVolume);
        mixingRate = NumberOr(system, "Sound Mixing Rate", mixingRate);
        mixingOptions = NumberOr(system, "Sound Mixing Options", mixingOptions);
        if (spyEnabled == -1)
            spy = NumberOr(system, "Spy", spy);
        ReadWindowPosition(system);
    }
    if (winDisplayRequest == 0)
        winDisplayRequest = BYTE(lastMode);
    winFreeScale = freeScale;
    sndMusicActive = BYTE(musicActive);
    sndMusicVolume = musicVolume;
    sndEffectsActive = BYTE(effectsActive);
    sndEffectsVolume = effectsVolume;
    sndMixingRate = mixingRate;
    if (spyEnabled == -1)
        spyEnabled = int(spy);

    // Free Scale must be 0 or have a low byte of 1, Music Active a low byte of 0 or 1, and the
    // rate must be a multiple of 11025. So 22050 and 44100 pass, while 48000 leaves 3900 and
    // fails.
    bool consistent = (freeScale == 0 || (freeScale & 0xFF) == 1) && (musicActive & 0xFF) <= 1 &&
                      int32_t(mixingRate) % 11025 == 0;
    if (!consistent) {
        winDialogBox(IDD_REGISTRY, RegistryDlgProc);
        spyEnabled = 0;
        sndEffectsActive = 1;
        sndMusicActive = 1;
        sndDirectSound = 1;
    } else {
        if (system)
            ReadSnapPresets(system);
        // One stored number carries two settings: the low byte holds the mixing options and the
        // top bit the DirectSound choice. 0x80000001 gives options 1 and DirectSound 1;
        // regWriteSettings packs them the same way.
        sndMixingOptions = mixingOptions & 0xFF;
        if (sndDirectSound == -1)
            sndDirectSound = int(mixingOptions >> 31);
    }
    regCloseSubKey();
    RegCloseKey(app);
}

void regWriteSettings()
{
    if (!regWriteAtExit || !regEnabled)
        return;
    winLog("WIN: Writing registry");
    if (HKEY system = regOpenSubKey("System")) {
        // For other kinds of mode the value already in the registry stays. What is saved is the
        // requested kind, not the current one.
        if (vidCurrentMode.displayKind == VID_KIND_WINDOW || vidCurrentMode.displayKind == VID_KIND_FULLSCREEN)
            WriteNumber(system, "Last VideoMode", vidRequestedMode.displayKind);
        WriteNumber(system, "Free Scale", winFreeScale);
        WriteNumber(system, "Music Active", sndMusicActive);
        WriteNumber(system, "Music Volume", sndMusicVolume);
        WriteNumber(system, "Sound FX Active", sndEffectsActive);
        WriteNumber(system, "Sound FX Volume", sndEffectsVolume);
        WriteNumber(system, "Sound Mixing Options", sndMixingOptions + (sndDirectSound != 0 ? 0x80000000u : 0));
        WriteNumber(system, "Sound Mixing Rate", sndMixingRate);
        WriteNumber(system, "Spy", DWORD(spyEnabled));
        WriteNumber(system, "Window Snap Presets", winSnapPresetCount);
        // Eight bytes per preset, key first and value at offset 4, as ReadSnapPresets expects
        // them.
        std::vector<BYTE> data(size_t(winSnapPresetCount) * 8);
        for (DWORD i = 0; i < winSnapPresetCount; ++i) {
            PutLong(data.data() + 8 * i, LONG(winSnapPresets[i].key));
            PutLong(data.data() + 8 * i + 4, LONG(winSnapPresets[i].value));
        }
        RegSetValueExA(system, "Window Snap Data", 0, REG_BINARY, data.data(), DWORD(data.size()));
        // Without a stored position the registry keeps the one it has.
        if (winWindowPos.stored) {
            BYTE position[44];
            EncodePosition(winWindowPos, position);
            RegSetValueExA(system, "Window Position", 0, REG_BINARY, position, sizeof(position));
        }
    }
    char path[256];
    AppKeyPath(path, sizeof(path));
    HKEY machine = nullptr;
    // Just makes the key exist below HKEY_LOCAL_MACHINE: no value is written, and a failure is
    // ignored.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<LPSTR>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &machine, nullptr) == ERROR_SUCCESS)
        RegCloseKey(machine);
}

// Clearing regWriteAtExit keeps regWriteSettings idle until the settings are read again.
void regResetState()
{
    regCloseSubKey();
    regRootKey = HKEY_CURRENT_USER;
    regPath[0] = 0;
    regWriteAtExit = 0;
}
