// ============================================================================
//  winReg_test.cpp - the registry settings: first start, the read, check and
//  write cycle, the consistency dialog, "-noreg", and the file store behind
//  the registry calls
// ============================================================================
#include "winTestSupport.h"

#include "winFile.h"
#include "winReg.h"
#include "winSnd.h"
#include "winVid.h"
#include "winWindow.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kAppKey = "Software\\Ostrel Vantis\\Skarbel Test\\1.0";
// The key that holds the settings; Put writes to it unless told otherwise, and Get reads from it
// alone.
constexpr const char* kSystemKey = "Software\\Ostrel Vantis\\Skarbel Test\\1.0\\System";

// Each test begins with an empty store and known sound settings, plants values with Put or
// PutNumber, runs regReadSettings or regWriteSettings, and then compares the globals, the stored
// bytes or the dialog records. The helpers use the registry calls directly, so a test can store
// types, sizes and values that the settings code itself would not write.
class WinRegTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        std::error_code ignored;
        // Without this, values left by an earlier test would hide the first start. The error code
        // form keeps a missing directory from throwing.
        std::filesystem::remove_all(getenv("SKARBEL_REGISTRY_DIR"), ignored);
        // Start values that the stored test values differ from, so a check can tell a setting that
        // was read from one left alone.
        sndMusicActive = sndEffectsActive = 1;
        sndMusicVolume = 80;
        sndEffectsVolume = 128;
        sndMixingRate = 22050;
        sndMixingOptions = 3;
        logPath = TempPath("reg.log");
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", logPath.c_str());
        winLogging = 1;
        winCreateLogMutex();
        winOpenLogFile();
        winCalcFrameSize();
        winDefaultWindowPosition();
    }

    // The log stays closed after this, so a test calls it once the work to be logged is done.
    std::vector<std::string> Log()
    {
        winCloseLogFile();
        return ReadLines(logPath);
    }

    static bool Logged(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Creates the key when it is missing and otherwise opens it, so several values can be put one
    // after the other.
    static void Put(const char* name, DWORD type, const std::vector<BYTE>& data, const char* key = kSystemKey)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(k, name, 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
        RegCloseKey(k);
    }

    // Stores a number as the settings do, as four binary bytes with the lowest first: 0x80000001
    // becomes 01 00 00 80.
    static void PutNumber(const char* name, DWORD v)
    {
        Put(name, REG_BINARY, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
    }

    // The stored value, or empty when there is none.
    static std::vector<BYTE> Get(const char* name, DWORD* type = nullptr)
    {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSystemKey, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
            return {};
        BYTE data[512];
        DWORD size = sizeof(data), t = 0;
        // A value longer than the buffer fails here as well and comes back empty, just like a
        // missing one.
        LONG r = RegQueryValueExA(k, name, nullptr, &t, data, &size);
        RegCloseKey(k);
        if (type)
            *type = t;
        return r == ERROR_SUCCESS ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

    static DWORD GetNumber(const char* name)
    {
        auto v = Get(name);
        // A missing value or one of another size gives 0xDEADBEEF, so it cannot pass for a stored
        // zero.
        return v.size() == 4 ? DWORD(v[0]) | DWORD(v[1]) << 8 | DWORD(v[2]) << 16 | DWORD(v[3]) << 24 : 0xDEADBEEF;
    }

    std::string logPath;
};

// With nothing stored, the undecided DirectSound choice becomes allowed, the viewer is off, and
// the settings are marked for writing at exit. No dialog is shown, since an empty store is not an
// inconsistent one.
TEST_F(WinRegTest, FirstStartAllowsDirectSoundWithTheBuiltInMixingOptions)
{
    regReadSettings();
    EXPECT_TRUE(Logged(Log(), "WIN: First time startup, using defaults"));
    EXPECT_EQ(sndDirectSound, 1);
    EXPECT_EQ(sndMixingOptions, 3u);
    EXPECT_EQ(spyEnabled, 0);
    EXPECT_EQ(regWriteAtExit, 1);
    EXPECT_EQ(BoxCount(), 0);
}

// Writes one set of values, looks at their stored form, puts the globals back to other values and
// reads again, so that every match at the end must have come from the store.
TEST_F(WinRegTest, WrittenSettingsAreReadBackWhole)
{
    vidCurrentMode.displayKind = VID_KIND_WINDOW;
    // Differs from the current mode on purpose: the requested kind is the one that must come back
    // as winDisplayRequest.
    vidRequestedMode.displayKind = VID_KIND_ANY_WINDOW;
    winFreeScale = 1;
    sndMusicActive = 0;
    sndMusicVolume = 33;
    sndEffectsActive = 1;
    sndEffectsVolume = 99;
    sndMixingRate = 44100;
    sndMixingOptions = 5;
    sndDirectSound = 1;
    spyEnabled = 1;
    // Each preset is a pair of 32-bit numbers with two 16-bit halves, here 640 low and 480 high,
    // then 2 low and 1 high.
    winSnapPresets[0] = {480u << 16 | 640, 1u << 16 | 2};
    winSnapPresets[1] = {200u << 16 | 320, 3u << 16 | 3};
    winSnapPresetCount = 2;
    winWindowPos = {10, 20, 653, 512, 1, WIN_POS_NONE, 5, 6, 7, 2, 1, {0, 0, 0}};
    regWriteAtExit = 1;
    regWriteSettings();
    // Closes the key the write may have left open, so the later read starts without it.
    regCloseSubKey();

    DWORD type = 0;
    EXPECT_EQ(Get("Music Volume", &type).size(), 4u);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // The options and the DirectSound permission share one value: the low bits hold 5 and the top
    // bit says allowed.
    EXPECT_EQ(GetNumber("Sound Mixing Options"), 0x80000005u);
    // Two presets of eight bytes each.
    EXPECT_EQ(Get("Window Snap Data").size(), 16u);
    auto position = Get("Window Position");
    // Ten 32-bit fields make 40 bytes, then the stored flag and three bytes of filling. The
    // maximized flag is the fifth field and so begins at byte 16.
    ASSERT_EQ(position.size(), 44u);
    EXPECT_EQ(position[0], 10);                     // little-endian, field by field
    EXPECT_EQ(position[16], 1);
    EXPECT_EQ(position[40], 1);

    // A new run with everything back at its start value.
    winResetWindow();
    winCalcFrameSize();
    winDefaultWindowPosition();
    sndMusicActive = 1;
    sndMusicVolume = 80;
    sndEffectsVolume = 128;
    sndMixingRate = 22050;
    sndMixingOptions = 3;
    // Minus one means that no switch has decided, which lets the stored value in; a 0 or 1 would
    // win over it. The zero in winDisplayRequest below plays the same part.
    sndDirectSound = -1;
    spyEnabled = -1;
    winDisplayRequest = 0;
    regReadSettings();
    EXPECT_EQ(winDisplayRequest, VID_KIND_ANY_WINDOW);
    EXPECT_EQ(winFreeScale, 1u);
    EXPECT_EQ(sndMusicActive, 0);
    EXPECT_EQ(sndMusicVolume, 33u);
    EXPECT_EQ(sndEffectsVolume, 99u);
    EXPECT_EQ(sndMixingRate, 44100u);
    EXPECT_EQ(sndMixingOptions, 5u);
    EXPECT_EQ(sndDirectSound, 1);
    EXPECT_EQ(spyEnabled, 1);
    ASSERT_EQ(winSnapPresetCount, 2u);
    EXPECT_EQ(winSnapPresets[1].value, 3u << 16 | 3);
    EXPECT_EQ(winWindowPos.left, 10);
    EXPECT_EQ(winWindowPos.height, 512);
    EXPECT_EQ(winWindowPos.maximized, 1);
    EXPECT_EQ(winWindowPos.spyLeft, WIN_POS_NONE);
    EXPECT_EQ(winWindowPos.spyState, 2);
    EXPECT_EQ(regSubKey, nullptr) << "the key is closed after the read";
}

TEST_F(WinRegTest, SwitchesOutrankTheStoredDisplayModeAndViewer)
{
    PutNumber("Last VideoMode", VID_KIND_FULLSCREEN);
    PutNumber("Spy", 1);
    // The top bit allows DirectSound, yet the switch keeps it off; the low bits are still taken,
    // so the options go from 3 to 1.
    PutNumber("Sound Mixing Options", 0x80000001);
    winDisplayRequest = 1;                  // "-windowed"
    spyEnabled = 0;                         // "-nospy"
    sndDirectSound = 0;                     // "-nodsound"
    regReadSettings();
    EXPECT_EQ(winDisplayRequest, 1);
    EXPECT_EQ(spyEnabled, 0);
    EXPECT_EQ(sndDirectSound, 0);
    EXPECT_EQ(sndMixingOptions, 1u);
}

// Three values are wrong in one way each: the right size with another type, too few bytes, and one
// byte too many. The good one beside them must still be read, and none of this counts as
// inconsistent.
TEST_F(WinRegTest, ValuesOfAnotherTypeOrSizeAreIgnored)
{
    Put("Music Volume", REG_DWORD, {50, 0, 0, 0});
    Put("Sound FX Volume", REG_BINARY, {50, 0});
    // The first four bytes would read as 44100, so only the size can be the reason for ignoring
    // it.
    Put("Sound Mixing Rate", REG_BINARY, {0x44, 0xAC, 0, 0, 0});
    PutNumber("Music Active", 0);
    regReadSettings();
    EXPECT_EQ(sndMusicVolume, 80u);
    EXPECT_EQ(sndEffectsVolume, 128u);
    EXPECT_EQ(sndMixingRate, 22050u);
    EXPECT_EQ(sndMusicActive, 0);
    EXPECT_EQ(BoxCount(), 0);
}

// One stored value of the right type and size whose content fails the consistency check.
struct InconsistentCase {
    const char* name;
    DWORD       value;
};

class WinRegInconsistent : public WinRegTest, public testing::WithParamInterface<InconsistentCase> {};

// Stores presets, options and a volume that are fine by themselves and then one bad value, to show
// which settings survive the fallback.
TEST_P(WinRegInconsistent, ShowsTheDialogAndFallsBackToSafeSound)
{
    PutNumber("Window Snap Presets", 1);
    Put("Window Snap Data", REG_BINARY, {0x80, 2, 0xE0, 1, 2, 0, 1, 0});
    // Without the top bit this would forbid DirectSound and set the options to 6; the 1 and the 3
    // expected below show that it was never applied.
    PutNumber("Sound Mixing Options", 6);   // DirectSound not allowed
    PutNumber("Music Volume", 12);
    PutNumber(GetParam().name, GetParam().value);
    // The viewer and the effects start opposite to the fallback, so it must really set them.
    spyEnabled = 1;
    sndEffectsActive = 0;
    regReadSettings();

    auto boxes = hostBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "Dialog 146");
    EXPECT_EQ(spyEnabled, 0);
    EXPECT_EQ(sndMusicActive, 1);
    EXPECT_EQ(sndEffectsActive, 1);
    EXPECT_EQ(sndDirectSound, 1);
    EXPECT_EQ(sndMusicVolume, 12u) << "values read stay as read";
    EXPECT_EQ(sndMixingOptions, 3u) << "the mixing options are not read";
    EXPECT_EQ(winSnapPresetCount, 0u) << "the snap presets are not read";
    EXPECT_EQ(regSubKey, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Values, WinRegInconsistent,
                         testing::Values(InconsistentCase{"Sound Mixing Rate", 32000},
                                         InconsistentCase{"Music Active", 2},
                                         InconsistentCase{"Free Scale", 2}),
                         [](const auto& info) {
                             // Test names may not hold spaces, so "Music Active" becomes
                             // "MusicActive".
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (*p != ' ')
                                     name += *p;
                             return name;
                         });

// The fallback turns sound on but leaves the rate as read, even when the rate itself caused the
// dialog.
TEST_F(WinRegTest, MixingRateThatFailsTheCheckIsKept)
{
    PutNumber("Sound Mixing Rate", 32000);
    regReadSettings();
    EXPECT_EQ(sndMixingRate, 32000u);
    EXPECT_EQ(BoxCount(), 1);
}

// Only the low byte of this flag is checked: 0x101 passes and is kept whole, where 2 is refused. A
// rate of zero passes too.
TEST_F(WinRegTest, FreeScaleWithLowByteOneAndRateZeroPass)
{
    PutNumber("Free Scale", 0x101);
    PutNumber("Sound Mixing Rate", 0);
    regReadSettings();
    EXPECT_EQ(BoxCount(), 0);
    EXPECT_EQ(winFreeScale, 0x101u);
}

// Neither direction may touch the store: stored values do not reach the globals, and changed
// globals do not reach the store.
TEST_F(WinRegTest, NoRegUsesTheDefaultsAndLeavesTheStoredSettingsAlone)
{
    PutNumber("Music Volume", 12);
    PutNumber("Sound Mixing Options", 0x80000006);
    PutNumber("Window Snap Presets", 1);
    Put("Window Snap Data", REG_BINARY, {0x80, 2, 0xE0, 1, 2, 0, 1, 0});
    PutNumber("Spy", 1);
    regEnabled = 0;
    regReadSettings();
    EXPECT_EQ(sndMusicVolume, 80u);
    // Not the 3 from SetUp and not the stored 6: without the registry the options become 1 and
    // DirectSound is off.
    EXPECT_EQ(sndMixingOptions, 1u);
    EXPECT_EQ(sndDirectSound, 0);
    EXPECT_EQ(spyEnabled, 0);
    EXPECT_EQ(winSnapPresetCount, 0u);

    sndMusicVolume = 100;
    vidCurrentMode.displayKind = VID_KIND_WINDOW;
    // With a display mode and a stored position set, an enabled write would have saved both, so
    // their absence below means something.
    winWindowPos.stored = 1;
    regWriteSettings();
    EXPECT_EQ(GetNumber("Music Volume"), 12u);
    EXPECT_EQ(GetNumber("Sound Mixing Options"), 0x80000006u);
    EXPECT_TRUE(Get("Window Position").empty());
    EXPECT_FALSE(Logged(Log(), "WIN: Writing registry"));
}

TEST_F(WinRegTest, NoMoreThanThirtyTwoSnapPresetsAreTaken)
{
    std::vector<BYTE> data;
    // Each round adds one eight-byte pair, its first byte counting from 1. The 32nd has the bytes
    // 32, 0, 1, 0 as its key, which reads as 0x10020.
    for (int i = 0; i < 40; ++i)
        for (BYTE b : {BYTE(i + 1), BYTE(0), BYTE(1), BYTE(0), BYTE(2), BYTE(0), BYTE(1), BYTE(0)})
            data.push_back(b);
    PutNumber("Window Snap Presets", 40);
    Put("Window Snap Data", REG_BINARY, data);
    regReadSettings();
    // The stored count of 40 and the data for it are both there, so the limit alone brings it down
    // to 32.
    EXPECT_EQ(winSnapPresetCount, 32u);
    EXPECT_EQ(winSnapPresets[31].key, 0x10000u | 32);

    // A count above the data takes only the whole pairs there are.
    data.resize(20);
    Put("Window Snap Data", REG_BINARY, data);
    regReadSettings();
    EXPECT_EQ(winSnapPresetCount, 2u);
}

TEST_F(WinRegTest, LastVideoModeIsWrittenOnlyWithADisplay)
{
    regWriteAtExit = 1;
    // No display mode has been set yet and no window position is marked as stored, so both values
    // are left out while the rest is written.
    regWriteSettings();
    EXPECT_TRUE(Get("Last VideoMode").empty());
    EXPECT_TRUE(Get("Window Position").empty()) << "no geometry stored";
    vidCurrentMode.displayKind = VID_KIND_FULLSCREEN;
    vidRequestedMode.displayKind = VID_KIND_ANY_FULLSCREEN;
    regWriteSettings();
    // What is saved is the requested kind, not the current one.
    EXPECT_EQ(GetNumber("Last VideoMode"), DWORD(VID_KIND_ANY_FULLSCREEN));
    HKEY machine = nullptr;
    // The write also made the application's key under the machine root, although the settings are
    // in the user's.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_ALL_ACCESS, &machine), ERROR_SUCCESS);
    RegCloseKey(machine);
}

// A plain name goes below the application's path in the user root, a root name with a colon in
// front picks another root in either case of letters, and null means the application's path
// itself. Each call that names another key replaces the open one.
TEST_F(WinRegTest, SubkeyNamesChooseRootAndPath)
{
    HKEY system = regOpenSubKey("System");
    ASSERT_NE(system, nullptr);
    EXPECT_STREQ(regPath, kSystemKey);
    EXPECT_EQ(regOpenSubKey("System"), system) << "the open subkey is kept";
    ASSERT_NE(regOpenSubKey("hkey_local_machine:\\Software\\Elsewhere"), nullptr);
    EXPECT_EQ(regRootKey, HKEY_LOCAL_MACHINE);
    EXPECT_STREQ(regPath, "Software\\Elsewhere");
    ASSERT_NE(regOpenSubKey(nullptr), nullptr);
    EXPECT_EQ(regRootKey, HKEY_CURRENT_USER);
    // With no name to append, the path ends in its backslash.
    EXPECT_STREQ(regPath, "Software\\Ostrel Vantis\\Skarbel Test\\1.0\\");
    regCloseSubKey();
}

// ---- The file store behind the registry calls --------------------------------------------------------
TEST_F(WinRegTest, StoreFindsKeysAndValuesWhateverTheirCase)
{
    PutNumber("Music Volume", 7);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\ostrel vantis\\SKARBEL TEST\\1.0\\system", 0,
                            KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    BYTE data[4];
    DWORD size = sizeof(data), type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "MUSIC VOLUME", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 7);
    // Too small a buffer: the size needed and nothing copied.
    BYTE small[2] = {0xAA, 0xAA};
    // The size goes in as room and comes out as need, so it has to be set again before each query.
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(k, "Music Volume", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 0xAA);
    EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_ALL_ACCESS, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinRegTest, DamagedStoreLinesAreSkipped)
{
    PutNumber("Music Volume", 7);
    std::string values;
    // The store keeps the values of a key in a ".values" file inside that key's directory, which
    // is found by searching instead of by a fixed path.
    for (auto& e : std::filesystem::recursive_directory_iterator(getenv("SKARBEL_REGISTRY_DIR")))
        if (e.path().filename() == ".values" && e.path().parent_path().filename() == "System")
            values = e.path().string();
    ASSERT_FALSE(values.empty());
    {
        std::ofstream out(values, std::ios::app);
        // In order: no separator, a type that is no number, half a byte, a cut-off escape and a
        // bad escape. The last line is sound but has no line end, and must still switch the viewer
        // on.
        out << "no equals sign\n=x:zz\nSound FX Volume=3:1\nMusic%4=3:00\n%ZZ=3:00\nSpy=3:01000000";
    }
    regReadSettings();
    EXPECT_EQ(sndMusicVolume, 7u);
    EXPECT_EQ(sndEffectsVolume, 128u);
    EXPECT_EQ(spyEnabled, 1) << "a last line without its end still reads";
}

TEST_F(WinRegTest, OddNamesRoundTrip)
{
    // Each name holds something special to a path or to the line format: a slash, a leading dot,
    // the escape sign, the separator and a line break.
    const char* names[] = {"a/b", ".hidden", "100%", "x=y", "line\nbreak"};
    for (const char* n : names)
        Put(n, REG_BINARY, {1, 2, 3});
    for (const char* n : names)
        EXPECT_EQ(Get(n), (std::vector<BYTE>{1, 2, 3})) << n;
    // As plain directory names these parts would climb out of Software and end in "a/b" beside it;
    // they must be stored as ordinary key names.
    Put("..", REG_BINARY, {9}, "Software\\..\\.\\a/b");
    HKEY k = nullptr;
    // Opened with other letter case, so the lookup must also match names that had to be escaped.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\..\\.\\A/B", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    std::string root = getenv("SKARBEL_REGISTRY_DIR");
    EXPECT_TRUE(std::filesystem::exists(root + "/HKEY_CURRENT_USER/Software"));
    EXPECT_FALSE(std::filesystem::exists(root + "/HKEY_CURRENT_USER/a"));
}

} // namespace
