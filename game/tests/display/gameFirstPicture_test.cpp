// ============================================================================
//  gameFirstPicture_test.cpp - the program's first picture on a real display
//
//  Runs only when SKARBEL_DISPLAY_TEST=1 (CI runs it under Xvfb): the game
//  program runs on a scratch copy of data/ with its first picture held on
//  screen; a screenshot of the X display (xwd, converted by ImageMagick)
//  must show the cleared frame, the 64 x 64 checker in its middle and the
//  default texture drawn through the texture cache near the top left once
//  the window titled "Skarbel PL.64b" is up. The program must then exit 0 having
//  logged the renderer's start-up and shut-down. The screenshot is kept as
//  first-picture.png in the working folder.
// ============================================================================
#include "hDisplayTestKit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using namespace hDisplayTestKit;

TEST(GameFirstPicture, ClearedFrameWithTheCheckerShowsInTheGameWindow)
{
    const char* wanted = getenv("SKARBEL_DISPLAY_TEST");
    if (!wanted || std::string(wanted) != "1")
        GTEST_SKIP() << "set SKARBEL_DISPLAY_TEST=1 on an X display (CI runs this under Xvfb)";
    char scratch[] = "/tmp/skarbel-first-picture-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    std::string dir = scratch;
    ASSERT_EQ(system(("cp -R '" SKARBEL_DATA_DIR "/.' '" + dir + "/'").c_str()), 0);

    std::string command = "cd '" + dir + "' && SKARBEL_PICTURE_HOLD=10000 SKARBEL_REGISTRY_DIR='" + dir +
                          "/registry' SKARBEL_LOCK_DIR='" + dir + "' '" SKARBEL_GAME_PROGRAM
                          "' -nosound -nonetwork >out.txt 2>&1";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    // The window appears, then the picture is presented into it.
    std::string info;
    int left = -1, top = -1;
    for (int i = 0; i < 400 && left < 0; ++i) {
        usleep(50 * 1000);
        info = Capture("xwininfo -name 'Skarbel PL.64b' 2>&1");
        left = Field(info, "Absolute upper-left X:");
        top = Field(info, "Absolute upper-left Y:");
    }
    ASSERT_GE(left, 0) << "no window titled \"Skarbel PL.64b\":\n" << info;
    usleep(1500 * 1000);

    std::string png = "first-picture.png";
    std::string ppm = dir + "/shot.ppm";
    ASSERT_EQ(system(("xwd -root -silent | convert xwd:- -write " + png + " -depth 8 ppm:" + ppm).c_str()), 0);
    Picture shot;
    ASSERT_TRUE(ReadPpm(ppm, &shot));
    // The clear colour (0, 64, 128) as 5-6-5 shows; its first pixel is the
    // frame's top left (the splash window may carry the same title). The
    // checker's cells are 8 pixels of red and yellow from (288, 208) on.
    const DWORD clear = 0x004083;
    left = top = -1;
    for (int y = 0; y < shot.height && left < 0; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (Near(shot.At(x, y), clear, 3)) {
                left = x;
                top = y;
                break;
            }
    ASSERT_GE(left, 0) << "the clear colour is nowhere on the screen";
    ASSERT_LE(left + 640, shot.width);
    ASSERT_LE(top + 480, shot.height);
    EXPECT_TRUE(Near(shot.At(left + 20, top + 20), clear, 3)) << std::hex << shot.At(left + 20, top + 20);
    EXPECT_TRUE(Near(shot.At(left + 620, top + 460), clear, 3)) << std::hex << shot.At(left + 620, top + 460);
    int cells = 0;
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx) {
            DWORD want = ((cx + cy) & 1) ? 0xFFFF00 : 0xFF0000;
            DWORD got = shot.At(left + 288 + cx * 8 + 4, top + 208 + cy * 8 + 4);
            if (Near(got, want, 3))
                ++cells;
            else if (cells < 3)
                ADD_FAILURE() << "cell " << cx << "," << cy << " is " << std::hex << got;
        }
    EXPECT_EQ(cells, 64);
    EXPECT_TRUE(Near(shot.At(left + 284, top + 240), clear, 3)) << "left of the checker";

    // The default texture through the texture cache at 32, 32 .. 96, 96: its
    // 8-texel cells of (208, 64, 160) and (48, 48, 56), as near as the
    // compiled texture's colour table comes (sampled off its two diagonals).
    int texels = 0;
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx) {
            DWORD want = ((cx + cy) & 1) ? 0x303038 : 0xD040A0;
            DWORD got = shot.At(left + 32 + cx * 8 + 3, top + 32 + cy * 8 + 6);   // 2 or more off the lines
            if (Near(got, want, 12))
                ++texels;
            else if (texels < 3)
                ADD_FAILURE() << "default texture cell " << cx << "," << cy << " is " << std::hex << got;
        }
    EXPECT_EQ(texels, 64);
    EXPECT_TRUE(Near(shot.At(left + 28, top + 60), clear, 3)) << "left of the default texture";
    EXPECT_TRUE(Near(shot.At(left + 60, top + 100), clear, 3)) << "below the default texture";

    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string out = Capture("cat '" + dir + "/out.txt'");
    EXPECT_NE(out.find("C: Glide Init ok."), std::string::npos) << out;
    EXPECT_NE(out.find("C: Shutting down glide ..."), std::string::npos) << out;
    Capture("rm -rf '" + dir + "'");
}

} // namespace
