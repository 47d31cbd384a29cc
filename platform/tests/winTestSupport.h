// ============================================================================
//  winTestSupport.h - what the framework's tests share
//
//  The test program plays the game's part: it defines WinAppInfo and a
//  MainProg that runs whatever the test put in winTestMain. WinTest resets
//  the framework around each test and turns every road out of the process
//  into a WinTProcessEnd exception, so exit paths are testable in-process.
//  Tests that need a real process end (WinMain, faults) use death tests.
// ============================================================================
#pragma once

#include "hWin32.h"
#include "win.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct WinTProcessEnd {
    UINT code;
};

extern std::function<int()> winTestMain;        // what MainProg runs
extern WinMenuEntry winTestMenu[64];            // the record's window menu; empty at the start of each test

class WinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string TempPath(const std::string& name) const;   // a file in this process's scratch folder
    static std::string ReadText(const std::string& path);
    static std::vector<std::string> ReadLines(const std::string& path);    // CR LF ends removed
    static std::string LastBoxText();                       // text of the newest box or dialog
    static std::string LastBoxCaption();
    static int BoxCount() { return int(hostBoxRecords().size()); }
};

// Runs WinMain as the C run-time would, with the given command line.
int winTestRunWinMain(const char* commandLine);
