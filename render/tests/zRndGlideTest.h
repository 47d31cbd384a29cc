// ============================================================================
//  zRndGlideTest.h - what the Glide renderer's tests share
//
//  zRndGlideTest brings the renderer up headless on a chosen board and takes
//  it down again, with the log recorded and Fatal reports turned into
//  exceptions; every process-wide value the renderer touches is reset.
// ============================================================================
#pragma once

#include "zConfig.h"
#include "zRndGlide_Headless.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class zRndGlideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zconfig.SetCommandLine("");
        log.Clear();
    }

    void TearDown() override
    {
        zRndHeadless_Record(false);
        zRndHeadless_Down();
        FreeGlideLibrary();
        zrndConsole = zTRndConsoleHooks{};
        zconfig.SetCommandLine("");
    }

    // The renderer on `board` with the first mode set (640 x 480 unless told).
    zCRnd_Glide* Up(const char* board = "voodoo", int width = 640, int height = 480)
    {
        zCRnd_Glide* r = zRndHeadless_Up(board);
        r->Vid_SetMode(width, height, 16);
        log.Clear();
        return r;
    }

public:
    // The calls recorded while `action` ran.
    template <typename F>
    std::vector<std::string> RecordCalls(F action)
    {
        zRndHeadless_Record(true);
        action();
        auto calls = zRndHeadless_Recorded();
        zRndHeadless_Record(false);
        return calls;
    }

protected:
    template <typename F>
    std::vector<std::string> Calls(F action) { return RecordCalls(action); }

    zCLogRecorder log;
};
