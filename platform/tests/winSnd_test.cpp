// ============================================================================
//  winSnd_test.cpp - the sound glue against a scripted sound kit: start-up
//  and its failures, the output and the device-busy dialog, the settings
//  dialog, the callback and the stop
// ============================================================================
#include "winTestSupport.h"

#include "commctrl.h"
#include "hCommonControls.h"
#include "soundKit.h"
#include "winExit.h"
#include "winFile.h"
#include "winMem.h"
#include "winSnd.h"

#include <algorithm>

namespace {

// UseKit sets the results the sound kit will give, the snd calls run against it, and the tests
// compare the kit's call list, the log lines and the recorded dialogs. The order of kit calls is
// part of what is checked, so a change that only moves a call can fail here. A test that sets no
// script runs the real kit.
class WinSndTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        InitCommonControls();
        // The kit takes its memory from this pool, so it must exist before sndStart.
        memCreatePool();
        log = TempPath("snd.log");
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", log.c_str());
        winOpenLogFile();
    }
    void TearDown() override
    {
        // Done first, while the script member that the kit was pointed at still exists.
        kitUseScript(nullptr);
        WinTest::TearDown();
    }

    void UseKit(const KITSCRIPT& s)
    {
        // Kept in the fixture so that the pointer given to the kit outlives the caller's
        // temporary.
        script = s;
        kitUseScript(&script);
    }

    // Hands over the lines written since the last call, as the reopened file starts empty; tests
    // call it without using the result to drop the start-up lines.
    std::vector<std::string> Log()
    {
        winCloseLogFile();
        auto lines = ReadLines(log);
        winOpenLogFile();
        return lines;
    }

    static bool Called(const std::string& call)
    {
        auto calls = kitCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // The result counts from the beginning of the list, not from `from`, and is -1 when nothing is
    // found.
    static int Position(const std::vector<std::string>& calls, const std::string& call, int from = 0)
    {
        auto it = std::find(calls.begin() + from, calls.end(), call);
        return it == calls.end() ? -1 : int(it - calls.begin());
    }

    // A started kit with its output running.
    void StartWithOutput()
    {
        // The fields give the result of opening, the result of detection, the driver found and the
        // results of the output starts in turn. The last of those serves for further starts too.
        UseKit({KIT_OK, KIT_OK, KIT_DRIVER_DIRECTSOUND, {KIT_OK}, KIT_OK});
        sndStart();
        ASSERT_TRUE(sndStartOutput());
    }

    std::string log;
    KITSCRIPT script;
};

// ---- Start-up ------------------------------------------------------------------------------------
TEST_F(WinSndTest, AKitThatCannotOpenSwitchesSoundOff)
{
    UseKit({KIT_ERR_FAILED, KIT_OK, KIT_DRIVER_WAVE, {}, KIT_OK});
    sndStart();
    EXPECT_EQ(sndEnabled, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"SND: Error initialising Sound System - Sound disabled"}));
    // Nothing follows the failed open, not even a close.
    EXPECT_EQ(kitCalls(), (std::vector<std::string>{"setMemoryFunctions", "setWindow", "open"}));
    EXPECT_EQ(sndDirectSound, 1);                       // undecided became allowed
    EXPECT_FALSE(sndStartOutput());
    // The start must give up before it reaches the kit, not just report failure.
    EXPECT_FALSE(Called("startOutput null 3 40"));
}

TEST_F(WinSndTest, NoDeviceFoundSwitchesSoundOff)
{
    // Detection can fail in two ways: it succeeds but finds no driver, or it returns an error
    // itself.
    const struct { int result; int driver; } cases[] = {{KIT_OK, KIT_DRIVER_NONE}, {KIT_ERR_FAILED, 0}};
    for (const auto& c : cases) {
        // The round before switched sound off, and sndStart would then do nothing.
        sndEnabled = 1;
        UseKit({KIT_OK, c.result, c.driver, {}, KIT_OK});
        sndStart();
        EXPECT_EQ(sndEnabled, 0);
        auto lines = Log();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("SND: ", 0), 0u);     // the kit's banner
        EXPECT_EQ(lines[1], "SND: Sound card autodection failed - Sound disabled");
        EXPECT_FALSE(Called("setCallback"));
    }
}

TEST_F(WinSndTest, TheDetectedDriverIsNamedAndTheKitPrepared)
{
    const struct { int driver; const char* line; } cases[] = {
        {KIT_DRIVER_DIRECTSOUND, "SND: Detected DirectSound driver"},
        {KIT_DRIVER_WAVE, "SND: Detected Windows Multimedia sound driver"},
    };
    for (const auto& c : cases) {
        UseKit({KIT_OK, KIT_OK, c.driver, {}, KIT_OK});
        sndStart();
        EXPECT_EQ(sndEnabled, 1);
        EXPECT_EQ(Log().back(), c.line);
        // The whole list in order: the memory functions and the window come before the opening,
        // the voices before the detection, and the callback and rate only after a driver is found.
        // UseKit begins a new list for each round.
        EXPECT_EQ(kitCalls(), (std::vector<std::string>{"setMemoryFunctions", "setWindow", "open", "getBanner",
                                                        "setVoices 8", "detectDevice 0", "setCallback",
                                                        "setMixingRate 22050"}));
    }
}

TEST_F(WinSndTest, NoSoundKeepsTheKitClosed)
{
    sndEnabled = 0;
    UseKit({KIT_OK, KIT_OK, KIT_DRIVER_WAVE, {}, KIT_OK});
    sndStart();
    sndStop();
    EXPECT_TRUE(kitCalls().empty());
    EXPECT_TRUE(Log().empty());
}

// No script is set, so the real kit runs. Free memory must fall at the start and return to the
// same figure after the stop, which shows that the kit gives back all it took.
TEST_F(WinSndTest, TheRealKitStartsHeadlessOnItsNullDeviceThroughThePool)
{
    DWORD freeBefore = memGetFreeSize();
    sndStart();
    EXPECT_EQ(sndEnabled, 1);
    EXPECT_LT(memGetFreeSize(), freeBefore);            // the kit's table came from the pool
    EXPECT_TRUE(sndStartOutput());
    EXPECT_EQ(Log().back(), "SND: Detected Windows Multimedia sound driver");
    sndStop();
    EXPECT_EQ(memGetFreeSize(), freeBefore);
    EXPECT_FALSE(kitGetState().open);
}

// ---- Output -------------------------------------------------------------------------------------------
TEST_F(WinSndTest, OutputStartsWithTheWindowWhenDirectSoundIsAllowedAndAppliesTheVolumes)
{
    StartWithOutput();
    EXPECT_EQ(sndOutputRunning, 1);
    // Changed while the output runs; the second start has to pick it up.
    sndMusicActive = 0;
    sndDirectSound = 0;
    EXPECT_TRUE(sndStartOutput());
    auto calls = kitCalls();
    int first = Position(calls, "startOutput null 3 40");   // no main window in these tests
    ASSERT_GE(first, 0);
    // A start stops the output first, even when none was running yet.
    EXPECT_EQ(calls[size_t(first) - 1], "stopOutput");
    EXPECT_EQ(calls[size_t(first) + 1], "musicVolume 80 47");
    EXPECT_EQ(calls[size_t(first) + 2], "effectsVolume 128 47");
    // Music is set before effects after each start, so it is the last call but one. Music switched
    // off is sent as volume 0 while its setting stays 80.
    EXPECT_EQ(calls.end()[-2], "musicVolume 0 47");
}

TEST_F(WinSndTest, ABusyDeviceAsksAndARetryThatSucceedsRunsTheOutput)
{
    // The first start finds the device busy and the second succeeds, which is the one made after
    // Retry.
    UseKit({KIT_OK, KIT_OK, KIT_DRIVER_DIRECTSOUND, {KIT_ERR_DEVICE_BUSY, KIT_OK}, KIT_OK});
    sndStart();
    Log();
    EXPECT_TRUE(sndStartOutput());                      // headless, Retry is the default answer
    EXPECT_EQ(sndOutputRunning, 1);
    ASSERT_EQ(BoxCount(), 1);
    EXPECT_EQ(hostBoxRecords()[0].kind, "Dialog 149");
    EXPECT_EQ(hostBoxRecords()[0].answer, IDRETRY);
    // A success on the second try leaves no warning behind.
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(sndAskWhenBusy, 1);
}

TEST_F(WinSndTest, ABusyDeviceThatStaysBusyEndsWithTheWarning)
{
    // The single entry is used again for the retry, so the device stays busy.
    UseKit({KIT_OK, KIT_OK, KIT_DRIVER_DIRECTSOUND, {KIT_ERR_DEVICE_BUSY}, KIT_OK});
    sndStart();
    Log();
    EXPECT_FALSE(sndStartOutput());                     // the retry fails, then the box is closed
    EXPECT_EQ(sndOutputRunning, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"SND: Warning! Could not start output - Device Busy"}));
    EXPECT_EQ(sndAskWhenBusy, 1);

    // "Don't ask again": the next busy device only warns.
    hostQueueAnswer(IDC_SND_BUSY_DONT_ASK);
    EXPECT_FALSE(sndStartOutput());
    EXPECT_EQ(sndAskWhenBusy, 0);
    int boxes = BoxCount();
    EXPECT_FALSE(sndStartOutput());
    EXPECT_EQ(BoxCount(), boxes);
    // One warning from the attempt with the dialog and one from the silent attempt.
    EXPECT_EQ(Log(), (std::vector<std::string>{"SND: Warning! Could not start output - Device Busy",
                                               "SND: Warning! Could not start output - Device Busy"}));
}

// Only a busy device is worth asking about; other errors go straight to the log.
TEST_F(WinSndTest, OtherOutputErrorsAreLoggedByTheirText)
{
    UseKit({KIT_OK, KIT_OK, KIT_DRIVER_WAVE, {KIT_ERR_UNSUPPORTED_DEVICE}, KIT_OK});
    sndStart();
    Log();
    EXPECT_FALSE(sndStartOutput());
    EXPECT_EQ(Log(), (std::vector<std::string>{"SND: Warning! Could not start output - Unsupported Device"}));
    EXPECT_EQ(BoxCount(), 0);
    // Code 1 and the unlisted 99 both fall to the general text.
    const struct { int code; const char* text; } texts[] = {
        {2, "Music is Playing"}, {3, "No Music Loaded"}, {5, "Output Active"}, {7, "Out of Channels"},
        {8, "Out of Instruments"}, {9, "Out of Memory"}, {10, "Out of Pattern memory"}, {11, "Out of Sample memory"},
        {12, "Device Busy"}, {13, "Could not write to device"}, {14, "Unsupported Device"},
        {15, "Unsupported Format"}, {16, "Bad Parameter"}, {1, "Unknown error"}, {99, "Unknown error"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(sndErrorText(t.code), t.text);
}

TEST_F(WinSndTest, StoppingClosesTheKitInOrder)
{
    StartWithOutput();
    Log();
    sndStop();
    EXPECT_EQ(Log(), (std::vector<std::string>{"SND: Closing sound system"}));
    auto calls = kitCalls();
    ASSERT_GE(calls.size(), 4u);
    // Playing ends before the output, and the output before the kit is closed. Only the last four
    // calls are compared, as the start has filled the list before them.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"stopPlaying", "stopOutput", "close", "shutdown"}));
    EXPECT_EQ(sndOutputRunning, 0);
}

// ---- The callback --------------------------------------------------------------------------------------
KitCallbackRecord* s_called = nullptr;

TEST_F(WinSndTest, TheCallbackStoresTheValuesAndCallsTheRecord)
{
    // A lambda that fits a plain function pointer can capture nothing, so it reports through
    // s_called.
    KitCallbackRecord record = {[](KitCallbackRecord* r) { s_called = r; }, 0, 0};
    sndCallback(&record, 3, 4);
    EXPECT_EQ(s_called, &record);
    EXPECT_EQ(record.value1, 3u);
    EXPECT_EQ(record.value2, 4u);

    // A record without a function is fatal just as a missing record is. The end of the process
    // arrives here as an exception, which lets the test go on.
    KitCallbackRecord empty = {};
    EXPECT_THROW(sndCallback(&empty, 1, 2), WinTProcessEnd);
    EXPECT_NE(LastBoxText().find("Sound callback is NULL"), std::string::npos) << LastBoxText();
    // Puts the exit state back so that a second end can be tested in the same process.
    winResetExit();
    EXPECT_THROW(sndCallback(nullptr, 1, 2), WinTProcessEnd);
}

// ---- The settings dialog ------------------------------------------------------------------------------------
class WinSndDialogTest : public WinSndTest {
protected:
    // A modeless dialog returns at once, so a test can send messages to it and look at its
    // controls in between.
    void Open()
    {
        dialog = CreateDialogParamA(winInstance, MAKEINTRESOURCE(IDD_SND_SETTINGS), nullptr, sndSettingsDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        // Destroyed while the sound fixture it works on is still set up.
        if (dialog)
            DestroyWindow(dialog);
        WinSndTest::TearDown();
    }
    void Click(int id)
    {
        HWND control = GetDlgItem(dialog, id);
        UINT checked = IsDlgButtonChecked(dialog, id);
        // As a person's click: an automatic box flips before the dialog hears of it.
        SendMessageA(control, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
        // The same notice the button would send its parent, with the id in the low word and the
        // click code in the high word.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(control));
    }
    // The low 16 bits of the icon handle are compared with the resource ids.
    int Icon(int id) { return int(SendDlgItemMessageA(dialog, id, STM_GETICON, 0, 0) & 0xFFFF); }
    int Thumb(int id) { return int(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0)); }

    HWND dialog = nullptr;
};

TEST_F(WinSndDialogTest, OpensWithTheSettingsLoudAtTheTop)
{
    sndMusicActive = 0;
    sndMixingOptions = 5;
    Open();
    // A trackbar counts from its top, so the position is 128 less the volume: volume 80 stands at
    // 48, and full volume at 0.
    EXPECT_EQ(Thumb(IDC_SND_MUSIC_VOLUME), 128 - 80);
    EXPECT_EQ(Thumb(IDC_SND_EFFECTS_VOLUME), 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SND_MUSIC_VOLUME, TBM_GETRANGEMAX, 0, 0), 128);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_MUSIC_OFF), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_EFFECTS_OFF), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_RATE_22050), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_RATE_44100), UINT(BST_UNCHECKED));
    // Options 5 is binary 101, so boxes 0 and 2 are ticked and box 1 is not.
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_OPTION_0), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_OPTION_1), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_OPTION_2), UINT(BST_CHECKED));
    EXPECT_EQ(Icon(IDC_SND_MUSIC_ICON), IDI_SND_MUSIC_OFF);
    EXPECT_EQ(Icon(IDC_SND_EFFECTS_ICON), IDI_SND_EFFECTS_ON);
}

// Position 128 is the bottom and gives volume 0, which shows the off icon although music is still
// switched on. Effects then show the other way to silence: their switch does it while the volume
// stays 100.
TEST_F(WinSndDialogTest, TheMusicTrackbarAtTheBottomSilencesMusicAndShowsItsOffIcon)
{
    StartWithOutput();
    Open();
    EXPECT_EQ(Icon(IDC_SND_MUSIC_ICON), IDI_SND_MUSIC_ON);
    hostMoveTrackbar(GetDlgItem(dialog, IDC_SND_MUSIC_VOLUME), 128);
    EXPECT_EQ(sndMusicVolume, 0u);
    EXPECT_EQ(Icon(IDC_SND_MUSIC_ICON), IDI_SND_MUSIC_OFF);
    // Both volumes are sent at each change, music first.
    EXPECT_EQ(kitCalls().end()[-2], "musicVolume 0 47");
    hostMoveTrackbar(GetDlgItem(dialog, IDC_SND_EFFECTS_VOLUME), 28);
    EXPECT_EQ(sndEffectsVolume, 100u);
    Click(IDC_SND_EFFECTS_OFF);
    EXPECT_EQ(sndEffectsActive, 0);
    EXPECT_EQ(Icon(IDC_SND_EFFECTS_ICON), IDI_SND_EFFECTS_OFF);
    EXPECT_EQ(kitCalls().back(), "effectsVolume 0 47");
}

TEST_F(WinSndDialogTest, FormatChangesRestartTheOutputOnlyWhileSoundIsOn)
{
    StartWithOutput();
    Open();
    size_t before = kitCalls().size();
    Click(IDC_SND_RATE_11025);
    // Clears bit 1, which takes the options from 3 to 1.
    Click(IDC_SND_OPTION_1);
    Click(IDC_SND_DIRECTSOUND);
    EXPECT_EQ(sndMixingRate, 11025u);
    EXPECT_EQ(sndMixingOptions, 1u);
    EXPECT_EQ(sndDirectSound, 0);
    auto calls = kitCalls();
    std::vector<std::string> tail(calls.begin() + ptrdiff_t(before), calls.end());
    EXPECT_EQ(tail[0], "stopOutput");
    EXPECT_EQ(tail[1], "setMixingRate 11025");
    // The dialog stops the output, sets the rate and starts again, and the start stops once more,
    // which puts startOutput at index 3.
    EXPECT_EQ(Position(tail, "startOutput null 3 40"), 3);      // stopped again by the start itself
    // The change of options restarts the output a second time, now with 1.
    EXPECT_NE(Position(tail, "startOutput null 1 40"), -1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_RATE_11025), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_RATE_22050), UINT(BST_UNCHECKED));

    // With sound off the boxes keep showing the settings, which do not change.
    DestroyWindow(dialog);
    // The dialog is opened anew with sound off. The click flips a box first, so the dialog must
    // put it back to match the unchanged setting, and the kit must hear nothing.
    sndEnabled = 0;
    Open();
    before = kitCalls().size();
    Click(IDC_SND_RATE_44100);
    Click(IDC_SND_OPTION_2);
    EXPECT_EQ(sndMixingRate, 11025u);
    EXPECT_EQ(sndMixingOptions, 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_RATE_44100), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SND_OPTION_2), UINT(BST_UNCHECKED));
    EXPECT_EQ(kitCalls().size(), before);
}

TEST_F(WinSndDialogTest, KeepingClosesWithTheNewSettings)
{
    Open();
    hostMoveTrackbar(GetDlgItem(dialog, IDC_SND_MUSIC_VOLUME), 100);
    SendMessageA(dialog, WM_COMMAND, IDC_SND_KEEP, 0);
    // 128 less the thumb's 100.
    EXPECT_EQ(sndMusicVolume, 28u);
}

// The rate takes effect at once while the dialog is open, so cancelling has to set the old one in
// the kit as well as in the setting, and the output must be running again afterwards.
TEST_F(WinSndTest, CancellingAfterARateChangeRestoresTheRateAndRestartsTheOutputWithIt)
{
    StartWithOutput();
    sndMusicVolume = 60;
    // Marks where the dialog's calls begin, since the start-up has already set a rate of 22050.
    size_t before = kitCalls().size();
    hostQueueAnswer(IDC_SND_RATE_44100);                // then the headless dialog is closed
    sndShowSettings();
    ASSERT_EQ(BoxCount(), 1);
    EXPECT_EQ(hostBoxRecords()[0].kind, "Dialog 119");
    EXPECT_EQ(sndMixingRate, 22050u);
    EXPECT_EQ(sndMusicVolume, 60u);
    EXPECT_EQ(sndOutputRunning, 1);
    auto calls = kitCalls();
    std::vector<std::string> tail(calls.begin() + ptrdiff_t(before), calls.end());
    int changed = Position(tail, "setMixingRate 44100");
    int restored = Position(tail, "setMixingRate 22050");
    ASSERT_GE(changed, 0);
    ASSERT_GT(restored, changed);
    // The output is stopped before the old rate is set and started again only after it.
    EXPECT_EQ(tail[size_t(restored) - 1], "stopOutput");
    // The search begins at the restored rate, because the change to 44100 had caused a start of
    // its own.
    EXPECT_GT(Position(tail, "startOutput null 3 40", restored), restored);
}

TEST_F(WinSndTest, TheRestoreButtonPutsBackWhatTheDialogOpenedWith)
{
    StartWithOutput();
    // Presses the restore button as the dialog's answer; nothing was changed before it, so the
    // rate must still be 22050.
    hostQueueAnswer(IDC_SND_RESTORE);
    sndMusicActive = 1;
    sndShowSettings();
    EXPECT_EQ(hostBoxRecords().back().answer, IDC_SND_RESTORE);
    EXPECT_EQ(sndMixingRate, 22050u);
    EXPECT_TRUE(Called("setMixingRate 22050"));
}

} // namespace
