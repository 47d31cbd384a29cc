// ============================================================================
//  gameMainMenu_test.cpp - the game's main menu on a real display
//
//  Runs only when SKARBEL_DISPLAY_TEST=1 (CI runs it under Xvfb): the game
//  program runs on a scratch copy of data/ with a key script that leaves the
//  main menu late; screenshots of the X display (xwd, converted by
//  ImageMagick) are taken until the window titled "Skarbel PL.64b" shows the
//  main menu as the menu system's golden picture has it. The program must
//  then leave through the menu and exit 0. The last screenshot is kept as
//  main-menu.png in the working folder.
// ============================================================================
#include "hDisplayTestKit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace hDisplayTestKit;

// The golden frame's 5-6-5 pixel as 0xRRGGBB.
DWORD GoldenAt(const std::vector<uint8_t>& golden, int x, int y)
{
    const size_t i = (size_t(y) * 640 + size_t(x)) * 2;
    const unsigned p = unsigned(golden[i]) | unsigned(golden[i + 1]) << 8;
    const unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return DWORD((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
}

// Share of a grid of the golden frame's pixels that the screen shows at
// (left, top).
double Matching(const Picture& shot, const std::vector<uint8_t>& golden, int left, int top)
{
    if (left < 0 || top < 0 || left + 640 > shot.width || top + 480 > shot.height)
        return 0.0;
    int same = 0, all = 0;
    for (int y = 7; y < 480; y += 23)
        for (int x = 5; x < 640; x += 29, ++all)
            same += Near(shot.At(left + x, top + y), GoldenAt(golden, x, y), 10);
    return double(same) / all;
}

TEST(GameMainMenu, TheMainMenuShowsInTheGameWindowAndLeaveEndsTheProgram)
{
    const char* wanted = getenv("SKARBEL_DISPLAY_TEST");
    if (!wanted || std::string(wanted) != "1")
        GTEST_SKIP() << "set SKARBEL_DISPLAY_TEST=1 on an X display (CI runs this under Xvfb)";
    std::ifstream in(SKARBEL_MENU_GOLDEN, std::ios::binary);
    const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(golden.size(), size_t(640 * 480 * 2));

    char scratch[] = "/tmp/skarbel-main-menu-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    std::string dir = scratch;
    ASSERT_EQ(system(("cp -R '" SKARBEL_DATA_DIR "/.' '" + dir + "/'").c_str()), 0);
    // "Leave" is one step up from "New game"; late, so that the menu stays
    // long enough to be seen at any frame rate.
    std::ofstream(dir + "/late.txt") << "1500 UP down\n1501 UP up\n1510 ENTER down\n1511 ENTER up\n";

    std::string command = "cd '" + dir + "' && SKARBEL_KEYSCRIPT=late.txt SKARBEL_REGISTRY_DIR='" + dir +
                          "/registry' SKARBEL_LOCK_DIR='" + dir + "' '" SKARBEL_GAME_PROGRAM
                          "' -nosound -nonetwork -ZNOSOUND -ZNOMUSIC >out.txt 2>&1";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    std::string info;
    int left = -1, top = -1;
    for (int i = 0; i < 400 && left < 0; ++i) {
        usleep(50 * 1000);
        info = Capture("xwininfo -name 'Skarbel PL.64b' 2>&1");
        left = Field(info, "Absolute upper-left X:");
        top = Field(info, "Absolute upper-left Y:");
    }
    ASSERT_GE(left, 0) << "no window titled \"Skarbel PL.64b\":\n" << info;

    // The menu opens after the engine's start-up: screenshots until it shows.
    const std::string png = "main-menu.png", ppm = dir + "/shot.ppm";
    double best = 0.0;
    for (int i = 0; i < 120 && best < 0.9; ++i) {
        usleep(250 * 1000);
        info = Capture("xwininfo -name 'Skarbel PL.64b' 2>&1");
        const int x = Field(info, "Absolute upper-left X:"), y = Field(info, "Absolute upper-left Y:");
        // A window that goes away while xwd reads the screen fails that one
        // shot (BadDrawable); the next one is taken a moment later.
        if (system(("xwd -root -silent | convert xwd:- -write " + png + " -depth 8 ppm:" + ppm).c_str()) != 0)
            continue;
        Picture shot;
        ASSERT_TRUE(ReadPpm(ppm, &shot));
        best = std::max(best, Matching(shot, golden, x >= 0 ? x : left, y >= 0 ? y : top));
    }
    EXPECT_GE(best, 0.9) << "the main menu never showed in the game window";

    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string out = Capture("cat '" + dir + "/out.txt'");
    EXPECT_NE(out.find("C: (CGameManager::Menu) menuselection \"exit\""), std::string::npos) << out;
    EXPECT_NE(out.find("*** Kroster-ShutDown ..."), std::string::npos) << out;
    Capture("rm -rf '" + dir + "'");
}

} // namespace
