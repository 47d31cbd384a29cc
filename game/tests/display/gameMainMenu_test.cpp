// ============================================================================
//  gameMainMenu_test.cpp - the game's main menu and the hall on a real display
//
//  Runs only when SKARBEL_DISPLAY_TEST=1 (CI runs it under Xvfb): the game
//  program runs on a scratch copy of data/ with a key script; screenshots of
//  the X display (xwd, converted by ImageMagick) are taken until the window
//  titled "Skarbel PL.64b" shows what the shell's headless golden pictures
//  show: the main menu's panel with the hall on both sides, then, after "New
//  game", the hall with the player standing in it and the items and mobs
//  lying by the start. The program must then leave through the menu and
//  exit 0. A third run drives the player up the platform's steps
//  (keyscripts/platform.txt) until a screenshot shows him on top, and the
//  program's own screenshots show him in the air in his jump there. A fourth
//  inserts the hall's warden and scribe through the console and looks for
//  the three figures side by side. A fifth goes to the arena's view point
//  and inserts the two arena fighters, who meet at their spots and fight
//  until one lies dead (duel-fight.png, duel-down.png); saved mid-fight and
//  loaded, they go on where they stood (duel-saved.png, duel-loaded.png,
//  duel-loaded-down.png). The last
//  screenshots are kept as main-menu.png, hall.png, hall-items.png, platform.png,
//  platform-jump.png and hall-folk.png in the working folder. TAB in the hall
//  opens the player's inventory at the right edge (hall-inventory.png); talking
//  to Wirt shows his line and the prompt (talk-line.png, talk-prompt.png).
//  The player opens the chest by the start and moves an item from its page
//  into his inventory (chest-open.png, chest-item-over.png).
//  Behind the menu the intro's camera flight moves the hall: later shots differ
//  from the first (intro-flight.png). The mage casts a fireball at a beast
//  (keyscripts/fireball.txt): the program's own pictures show its embers in
//  the hand, at the second level, on the way and on the beast (fireball-*.png).
// ============================================================================
#include "hDisplayTestKit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace hDisplayTestKit;

std::vector<uint8_t> ReadGolden(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The golden frame's 5-6-5 pixel as 0xRRGGBB.
DWORD GoldenAt(const std::vector<uint8_t>& golden, int x, int y)
{
    const size_t i = (size_t(y) * 640 + size_t(x)) * 2;
    const unsigned p = unsigned(golden[i]) | unsigned(golden[i + 1]) << 8;
    const unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return DWORD((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
}

// Share of a grid of the golden frame's pixels, in the columns from x0 to
// x1, that the screen shows at (left, top).
double Matching(const Picture& shot, const std::vector<uint8_t>& golden, int left, int top, int x0 = 0, int x1 = 640)
{
    if (left < 0 || top < 0 || left + 640 > shot.width || top + 480 > shot.height)
        return 0.0;
    int same = 0, all = 0;
    for (int y = 7; y < 480; y += 23)
        for (int x = 5; x < 640; x += 29)
            if (x >= x0 && x < x1) {
                same += Near(shot.At(left + x, top + y), GoldenAt(golden, x, y), 10);
                ++all;
            }
    return all ? double(same) / all : 0.0;
}

// The main menu's panel spans these columns; the hall shows on both sides.
constexpr int kPanelLeft = 120, kPanelRight = 520;

// The main menu over the hall: the panel as the golden frame has it, and the
// hall lit on both sides. The hall's light there follows the evening the
// menu sets on the running sky, which the headless golden does not run, so
// the sides only have to show something: no more than a tenth of them black.
double MenuOverHall(const Picture& shot, const std::vector<uint8_t>& golden, int left, int top)
{
    const double panel = Matching(shot, golden, left, top, kPanelLeft, kPanelRight);
    int lit = 0, all = 0;
    for (int y = 7; y < 480; y += 23)
        for (int x = 5; x < 640; x += 29)
            if (x < kPanelLeft || x >= kPanelRight) {
                const DWORD c = shot.At(left + x, top + y);
                lit += ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) > 30;
                ++all;
            }
    return lit >= all * 9 / 10 ? panel : 0.0;
}

// The items and mobs on the floor beside the player: the golden frame's
// coloured pixels there (the floor and the walls are grey or brown-grey),
// the share of them the screen shows; none at all scores 0.
double ItemsBesideThePlayer(const Picture& shot, const std::vector<uint8_t>& golden, int left, int top)
{
    if (left < 0 || top < 0 || left + 640 > shot.width || top + 480 > shot.height)
        return 0.0;
    int same = 0, all = 0;
    for (int y = 240; y < 380; ++y)
        for (int x = 0; x < 640; ++x) {
            if (x >= 280 && x < 360)
                continue;                                       // the player
            const DWORD want = GoldenAt(golden, x, y);
            const int r = int(want >> 16 & 255), g = int(want >> 8 & 255), b = int(want & 255);
            if (std::max({r, g, b}) - std::min({r, g, b}) <= 60)
                continue;
            same += Near(shot.At(left + x, top + y), want, 24);
            ++all;
        }
    return all > 200 ? double(same) / all : 0.0;              // the items are small from behind the player
}

// Share of the points on the yes/no prompt's ring (its left half: the
// player stands before the right one) that are brighter in the shot than in
// the golden frame, which has no ring: the picture is added to the frame.
double PromptRing(const Picture& shot, const std::vector<uint8_t>& golden, int left, int top)
{
    constexpr int kCentreX = 277, kCentreY = 286, kRadius = 36;
    if (left < 0 || top < 0 || left + 640 > shot.width || top + 480 > shot.height)
        return 0.0;
    int lit = 0, all = 0;
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const int x = kCentreX + int(std::lround(kRadius * std::cos(degrees * M_PI / 180.0)));
        const int y = kCentreY + int(std::lround(kRadius * std::sin(degrees * M_PI / 180.0)));
        if (x >= 290)
            continue;
        const DWORD want = GoldenAt(golden, x, y);
        bool brighter = false;
        for (int dy = -1; dy <= 1 && !brighter; ++dy)
            for (int dx = -1; dx <= 1 && !brighter; ++dx) {
                const DWORD got = shot.At(left + x + dx, top + y + dy);
                brighter = true;
                for (int shift : {16, 8, 0})
                    brighter = brighter && int(got >> shift & 255) >= int(want >> shift & 255) + 20;
            }
        lit += brighter;
        ++all;
    }
    return double(lit) / all;
}

// The game program on a scratch copy of data/, driven by a key script.
class GameOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* wanted = getenv("SKARBEL_DISPLAY_TEST");
        if (!wanted || std::string(wanted) != "1")
            GTEST_SKIP() << "set SKARBEL_DISPLAY_TEST=1 on an X display (CI runs this under Xvfb)";
        char scratch[] = "/tmp/skarbel-main-menu-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir = scratch;
        ASSERT_EQ(system(("cp -R '" SKARBEL_DATA_DIR "/.' '" + dir + "/'").c_str()), 0);
    }

    void TearDown() override
    {
        if (!dir.empty())
            Capture("rm -rf '" + dir + "'");
    }

    // Starts the program with the key script's lines and waits for its window.
    // `environment` goes before the program's name ("NAME=value ...").
    // With `sound` the effects play into the sample library's wave back end
    // (heard.wav), whose clock is the program's: lines last as many frames
    // as in the headless runs.
    void Launch(const std::string& keys, const std::string& params, const std::string& environment = "",
                bool sound = false)
    {
        std::ofstream(dir + "/keys.txt") << keys;
        const std::string command = "cd '" + dir + "' && " + environment + (sound ? " SKARBEL_SAMPLE_OUTPUT=wave:heard.wav" : "") +
                                    " SKARBEL_KEYSCRIPT=keys.txt SKARBEL_REGISTRY_DIR='" + dir +
                                    "/registry' SKARBEL_LOCK_DIR='" + dir + "' '" SKARBEL_GAME_PROGRAM
                                    "' -nosound -nonetwork " + (sound ? "" : "-ZNOSOUND ") + "-ZNOMUSIC " + params +
                                    " >out.txt 2>&1";
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string info;
        for (int i = 0; i < 400 && left < 0; ++i) {
            usleep(50 * 1000);
            info = Capture("xwininfo -name 'Skarbel PL.64b' 2>&1");
            left = Field(info, "Absolute upper-left X:");
            top = Field(info, "Absolute upper-left Y:");
        }
        ASSERT_GE(left, 0) << "no window titled \"Skarbel PL.64b\":\n" << info;
    }

    // Screenshots until one scores `share` or more (at most `seconds` of
    // them); the best score. The last shot is kept as `png`.
    template <class Score>
    double WaitForShot(double share, const std::string& png, Score score, int seconds = 30)
    {
        const std::string ppm = dir + "/shot.ppm";
        double best = 0.0;
        for (int i = 0; i < seconds * 4 && best < share; ++i) {
            usleep(250 * 1000);
            const std::string info = Capture("xwininfo -name 'Skarbel PL.64b' 2>&1");
            const int x = Field(info, "Absolute upper-left X:"), y = Field(info, "Absolute upper-left Y:");
            // A window that goes away while xwd reads the screen fails that one
            // shot (BadDrawable); the next one is taken a moment later.
            if (system(("xwd -root -silent | convert xwd:- -write " + png + " -depth 8 ppm:" + ppm).c_str()) != 0)
                continue;
            Picture shot;
            if (!ReadPpm(ppm, &shot))
                continue;
            best = std::max(best, score(shot, x >= 0 ? x : left, y >= 0 ? y : top));
        }
        return best;
    }

    // The same against a golden frame.
    template <class Score>
    double WaitFor(const std::string& goldenPath, double share, const std::string& png, Score score)
    {
        const std::vector<uint8_t> golden = ReadGolden(goldenPath);
        if (golden.size() != size_t(640 * 480 * 2)) {
            ADD_FAILURE() << goldenPath << " is not a 640 x 480 picture";
            return 0.0;
        }
        return WaitForShot(share, png, [&](const Picture& shot, int x, int y) { return score(shot, golden, x, y); });
    }

    // Waits for the program's end: exit 0, left through the menu.
    void ExpectLeft()
    {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string out = Capture("cat '" + dir + "/out.txt'");
        EXPECT_NE(out.find("C: (CGameManager::Menu) menuselection \"exit\""), std::string::npos) << out;
        EXPECT_NE(out.find("*** Kroster-ShutDown ..."), std::string::npos) << out;
    }

    std::string dir;
    pid_t child = -1;
    int left = -1, top = -1;
};

TEST_F(GameOnDisplay, TheMainMenuShowsOverTheHallAndLeaveEndsTheProgram)
{
    // "Leave" is one step up from "New game"; late, so that the menu stays
    // long enough to be seen at any frame rate.
    Launch("1500 UP down\n1501 UP up\n1510 ENTER down\n1511 ENTER up\n", "");
    EXPECT_GE(WaitFor(SKARBEL_MENU_GOLDEN, 0.9, "main-menu.png", MenuOverHall), 0.9)
        << "the main menu never showed over the hall in the game window";
    ExpectLeft();
}

// The intro's camera flight: the hall behind the main menu moves, so the
// menu's sides in later shots differ from the first one taken.
TEST_F(GameOnDisplay, TheHallMovesBehindTheMainMenu)
{
    Launch("1500 UP down\n1501 UP up\n1510 ENTER down\n1511 ENTER up\n", "");
    EXPECT_GE(WaitFor(SKARBEL_MENU_GOLDEN, 0.9, "main-menu.png", MenuOverHall), 0.9)
        << "the main menu never showed over the hall in the game window";
    Picture first;
    int firstLeft = -1, firstTop = -1;
    const double moved = WaitForShot(0.3, "intro-flight.png", [&](const Picture& shot, int x0, int y0) {
        if (firstLeft < 0) {
            first = shot;
            firstLeft = x0;
            firstTop = y0;
            return 0.0;
        }
        if (x0 != firstLeft || y0 != firstTop || x0 + 640 > shot.width || y0 + 480 > shot.height ||
            x0 + 640 > first.width || y0 + 480 > first.height)
            return 0.0;
        int differ = 0, all = 0;
        for (int y = 7; y < 480; y += 23)
            for (int x = 5; x < 640; x += 29)
                if (x < kPanelLeft || x >= kPanelRight) {
                    differ += !Near(shot.At(x0 + x, y0 + y), first.At(x0 + x, y0 + y), 10);
                    ++all;
                }
        return all ? double(differ) / all : 0.0;
    });
    EXPECT_GE(moved, 0.3) << "the hall behind the menu stood still";
    ExpectLeft();
}

// "New game" on the README's game options: the hall with the player standing
// in it, as the first frame's golden has it; Escape and "Leave" end the run.
TEST_F(GameOnDisplay, NewGameShowsTheHallWithThePlayer)
{
    Launch("1500 ENTER down\n1501 ENTER up\n3500 ESCAPE down\n3501 ESCAPE up\n3564 UP down\n3565 UP up\n"
           "3588 ENTER down\n3589 ENTER up\n",
           "-PARSE:GAME.SRC -3D:HALLS.TVX", "SKARBEL_CLOCK_STEP=40");   // the headless golden's steady step
    EXPECT_GE(WaitFor(SKARBEL_MENU_GOLDEN, 0.9, "main-menu.png", MenuOverHall), 0.9)
        << "the main menu never showed over the hall in the game window";
    const auto whole = [](const Picture& shot, const std::vector<uint8_t>& golden, int x, int y) {
        return Matching(shot, golden, x, y);
    };
    EXPECT_GE(WaitFor(SKARBEL_HALLS_GOLDEN, 0.9, "hall.png", whole), 0.9) << "the hall never showed in the game window";
    EXPECT_GE(WaitFor(SKARBEL_HALLS_GOLDEN, 0.8, "hall-items.png", ItemsBesideThePlayer), 0.8)
        << "the items and mobs by the start never showed on the hall's floor";
    ExpectLeft();
}

// TAB in the hall opens the player's inventory at the window's right edge,
// its selected item zoomed in: the page's columns as the headless golden
// has them (the item view's pictures included). TAB again closes it before
// Escape and "Leave". Kept as hall-inventory.png.
TEST_F(GameOnDisplay, TabOpensThePlayersInventoryAtTheRightEdge)
{
    Launch("1500 ENTER down\n1501 ENTER up\n2000 TAB down\n2001 TAB up\n3400 TAB down\n3401 TAB up\n"
           "3500 ESCAPE down\n3501 ESCAPE up\n3564 UP down\n3565 UP up\n3588 ENTER down\n3589 ENTER up\n",
           "-PARSE:GAME.SRC -3D:HALLS.TVX", "SKARBEL_CLOCK_STEP=40");
    const auto page = [](const Picture& shot, const std::vector<uint8_t>& golden, int x, int y) {
        return Matching(shot, golden, x, y, 559, 640);
    };
    EXPECT_GE(WaitFor(SKARBEL_INVENTORY_GOLDEN, 0.85, "hall-inventory.png", page), 0.85)
        << "the player's inventory never showed at the window's right edge";
    ExpectLeft();
}

// Talking to Wirt through the keys (keyscripts/talk.txt, without its own
// way out): his welcome in the text window, then the yes/no prompt over
// him, each as its headless golden shows it. Kept as talk-line.png and
// talk-prompt.png.
TEST_F(GameOnDisplay, TalkingToWirtShowsHisLineAndThePrompt)
{
    std::ifstream in(SKARBEL_DATA_DIR "/keyscripts/talk.txt");
    std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(keys.empty());
    keys = keys.substr(0, keys.find("2500 ESCAPE"));
    keys += "5000 ESCAPE down\n5001 ESCAPE up\n5064 UP down\n5065 UP up\n5088 ENTER down\n5089 ENTER up\n";
    Launch(keys, "-TESTMODE -PARSE:GAME.SRC -3D:HALLS.TVX", "SKARBEL_CLOCK_STEP=40", true);
    const auto whole = [](const Picture& shot, const std::vector<uint8_t>& golden, int x, int y) {
        return Matching(shot, golden, x, y);
    };
    EXPECT_GE(WaitFor(SKARBEL_TALK_LINE_GOLDEN, 0.85, "talk-line.png", whole), 0.85)
        << "Wirt's welcome never showed in the game window";
    // The prompt comes some 1,650 frames later: the hall as the headless
    // golden has it (which draws no decals) and the prompt's ring over it.
    const std::vector<uint8_t> golden = ReadGolden(SKARBEL_TALK_PROMPT_GOLDEN);
    ASSERT_EQ(golden.size(), size_t(640 * 480 * 2));
    const double prompt = WaitForShot(1.0, "talk-prompt.png", [&](const Picture& shot, int x, int y) {
        return Matching(shot, golden, x, y) >= 0.85 ? PromptRing(shot, golden, x, y) : 0.0;
    }, 150);
    EXPECT_GE(prompt, 0.8) << "the prompt never showed over the hall in the game window";
    ExpectLeft();
}

// The chest left of the player's start through the keys (keyscripts/chest.txt,
// without its own way out): the chest's page at the window's left edge once
// the lid is up, then, after TAB, Left, Down and Ctrl+Right, both pages
// with the apples moved over, each as its headless golden shows it (the pages' columns:
// the figures about them move with the clock). Kept as chest-open.png and
// chest-item-over.png.
TEST_F(GameOnDisplay, ThePlayerOpensTheChestAndMovesAnItemOver)
{
    std::ifstream in(SKARBEL_DATA_DIR "/keyscripts/chest.txt");
    std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(keys.empty());
    keys = keys.substr(0, keys.find("900 ESCAPE"));
    keys += "2000 ESCAPE down\n2001 ESCAPE up\n2100 ESCAPE down\n2101 ESCAPE up\n2164 UP down\n2165 UP up\n"
            "2188 ENTER down\n2189 ENTER up\n";
    Launch(keys, "-TESTMODE -PARSE:GAME.SRC -3D:HALLS.TVX", "SKARBEL_CLOCK_STEP=40");
    const auto left = [](const Picture& shot, const std::vector<uint8_t>& golden, int x, int y) {
        return Matching(shot, golden, x, y, 0, 82);
    };
    const auto both = [](const Picture& shot, const std::vector<uint8_t>& golden, int x, int y) {
        return std::min(Matching(shot, golden, x, y, 0, 82), Matching(shot, golden, x, y, 559, 640));
    };
    EXPECT_GE(WaitFor(SKARBEL_CHEST_OPEN_GOLDEN, 0.85, "chest-open.png", left), 0.85)
        << "the chest's page never showed at the window's left edge";
    EXPECT_GE(WaitFor(SKARBEL_CHEST_ITEM_OVER_GOLDEN, 0.85, "chest-item-over.png", both), 0.85)
        << "the chest's page and the inventory never showed with the item moved over";
    ExpectLeft();
}

// Share of the window's pixels in [x0, x1) x [y0, y1) that `is` holds for.
template <class Test>
double Share(const Picture& shot, int left, int top, int x0, int x1, int y0, int y1, Test is)
{
    if (left < 0 || top < 0 || left + 640 > shot.width || top + 480 > shot.height)
        return 0.0;
    int hits = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const DWORD c = shot.At(left + x, top + y);
            hits += is(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255));
            ++all;
        }
    return all ? double(hits) / all : 0.0;
}

// Rows the shirt rises in the jump's highest picture.
constexpr double kJumpRise = 8.0;

// The player on the platform, facing the hall's far wall: the platform's
// grey-blue stone under the feet (the hall's floor tiles are a warm grey),
// the brick wall around the figure and the figure's red shirt in the middle.
double OnThePlatform(const Picture& shot, int left, int top)
{
    const auto stone = [](int r, int g, int b) { return b >= r && r + g + b > 150; };
    const auto brick = [](int r, int, int b) { return r > b + 30; };
    const auto shirt = [](int r, int g, int b) { return r > 120 && r > g + 60 && r > b + 60; };
    const double under = Share(shot, left, top, 100, 540, 440, 476, stone);
    const double wall = std::min(Share(shot, left, top, 150, 250, 120, 260, brick),
                                 Share(shot, left, top, 400, 520, 120, 260, brick));
    const double figure = Share(shot, left, top, 290, 350, 250, 330, shirt);
    return std::min({under, wall, figure > 0.2 ? 1.0 : 0.0});
}

// The mean row of the figure's red shirt in the middle columns (in the
// hall's light it is a dark red), or -1 when fewer than 40 of its pixels show.
double ShirtRow(const Picture& shot)
{
    long sum = 0;
    int count = 0;
    for (int y = 0; y < std::min(shot.height, 480); ++y)
        for (int x = 200; x < std::min(shot.width, 440); ++x) {
            const DWORD c = shot.At(x, y);
            const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
            if (r > 60 && r > 2 * g && r > 2 * b) {
                sum += y;
                ++count;
            }
        }
    return count >= 40 ? double(sum) / count : -1.0;
}

// The program's own screenshot n (F12 in test mode: "MORVEK<n>.TGA" in the
// folder it runs in), read through ImageMagick. The dump's rows come bottom
// row first: turned upright here.
bool ReadDump(const std::string& dir, int n, Picture* shot)
{
    const std::string tga = dir + "/MORVEK" + std::to_string(n) + ".TGA", ppm = dir + "/dump.ppm";
    return system(("convert '" + tga + "' -flip -depth 8 'ppm:" + ppm + "' 2>/dev/null").c_str()) == 0 &&
           ReadPpm(ppm, shot);
}

// The player runs up the platform's steps and jumps on top (the steady
// clock makes the course the same on every machine); the screenshot shows
// him standing there. Kept as platform.png. In test mode F12 has the program
// dump its screen every 4 pumps from pump 522 on (Alt goes down at pump 520
// of the script): in one of the first six pictures the figure shows at least
// kJumpRise rows above where it runs on after the landing (the last four; the
// camera, far behind, hardly moves then). Kept as platform-jump.png.
TEST_F(GameOnDisplay, ThePlayerRunsUpThePlatformsStepsAndJumps)
{
    std::ifstream in(SKARBEL_DATA_DIR "/keyscripts/platform.txt");
    std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(keys.empty());
    constexpr int kShots = 10, kInTheAir = 6;
    for (int i = 0; i < kShots; ++i)
        keys += std::to_string(522 + 4 * i) + " F12 down\n" + std::to_string(523 + 4 * i) + " F12 up\n";
    keys += "1500 ESCAPE down\n1501 ESCAPE up\n1564 UP down\n1565 UP up\n1588 ENTER down\n1589 ENTER up\n";
    Launch(keys, "-TESTMODE -PARSE:GAME.SRC -3D:HALLS.TVX", "SKARBEL_CLOCK_STEP=40");
    EXPECT_GE(WaitForShot(0.8, "platform.png", OnThePlatform), 0.8) << "the player never stood on the platform";
    ExpectLeft();
    std::vector<double> rows;
    for (int i = 0; i < kShots; ++i) {
        Picture shot;
        ASSERT_TRUE(ReadDump(dir, i, &shot)) << "no screenshot " << i << " of the jump";
        rows.push_back(ShirtRow(shot));
        ASSERT_GE(rows.back(), 0.0) << "no figure in screenshot " << i;
    }
    double landed = 0.0;
    for (int i = kInTheAir; i < kShots; ++i)
        landed += rows[size_t(i)] / (kShots - kInTheAir);
    const auto highest = std::min_element(rows.begin(), rows.begin() + kInTheAir);
    EXPECT_LE(*highest, landed - kJumpRise) << "the figure never rose above its run on the platform";
    Capture("convert '" + dir + "/MORVEK" + std::to_string(highest - rows.begin()) + ".TGA' -flip platform-jump.png");
}

// Keys typing a console line from pump on: letters, digits, blanks and
// underscores (Shift and minus); the next free pump.
int KeysTyping(std::string& keys, int pump, const std::string& text)
{
    const auto press = [&](const std::string& key) {
        keys += std::to_string(pump) + " " + key + " down\n" + std::to_string(pump + 1) + " " + key + " up\n";
        pump += 2;
    };
    for (char c : text) {
        if (c == '_') {
            keys += std::to_string(pump++) + " 225 down\n";
            press("45");
            keys += std::to_string(pump++) + " 225 up\n";
        } else if (c == ' ') {
            press("SPACE");
        } else {
            press(std::string(1, c));
        }
    }
    return pump;
}

// The console's INSERT (in the test mode, on F2) puts the hall's warden and,
// after a turn to the left, its scribe before the player. "i" completes to
// "insert", "hall_w" and "hall_s" to the instances. Underscore: Shift and minus.
std::string KeysInserting(int pump, const char* last)
{
    std::string keys;
    const auto press = [&](const std::string& key) {
        keys += std::to_string(pump) + " " + key + " down\n" + std::to_string(pump + 1) + " " + key + " up\n";
        pump += 2;
    };
    press("59");
    pump = KeysTyping(keys, pump, std::string("IHALL_") + last);
    press("ENTER");
    press("59");
    return keys;
}

// Three figures, each in its own body variant: the red tunic in the middle
// (the player), the green one (the warden) and the blue one (the scribe) on
// either side of it; the two walk off on their routines once inserted.
double ThreeFigures(const Picture& shot, int left, int top)
{
    const auto red = [](int r, int g, int b) { return r > 100 && r > g + 50 && r > b + 50; };
    const auto green = [](int r, int g, int b) { return g > 50 && g > r + 20 && g > b + 20; };
    const auto blue = [](int r, int g, int b) { return b > 60 && b > r + 30 && b > g + 20; };
    const auto beside = [&](auto is) {
        return std::max(Share(shot, left, top, 0, 280, 100, 420, is), Share(shot, left, top, 360, 640, 100, 420, is));
    };
    const double player = Share(shot, left, top, 280, 360, 220, 360, red);
    return std::min({beside(green) > 0.001 ? 1.0 : 0.0, player > 0.05 ? 1.0 : 0.0, beside(blue) > 0.001 ? 1.0 : 0.0});
}

// "New game" in the test mode; the warden, a turn to the left, the scribe, a
// turn back: the player between them. Kept as hall-folk.png.
TEST_F(GameOnDisplay, TheConsoleInsertsTheWardenAndTheScribeBesideThePlayer)
{
    std::string keys = "40 ENTER down\n41 ENTER up\n" + KeysInserting(100, "W");
    keys += "140 LEFT down\n155 LEFT up\n" + KeysInserting(170, "S") + "210 RIGHT down\n218 RIGHT up\n";
    keys += "1500 ESCAPE down\n1501 ESCAPE up\n1564 UP down\n1565 UP up\n1588 ENTER down\n1589 ENTER up\n";
    Launch(keys, "-PARSE:GAME.SRC -3D:HALLS.TVX -TESTMODE", "SKARBEL_CLOCK_STEP=40");
    EXPECT_GE(WaitForShot(1.0, "hall-folk.png", ThreeFigures), 1.0)
        << "the player, the warden and the scribe never showed together in their own variants";
    ExpectLeft();
}

// The pixels of one colour in the middle of the window: their count and box.
struct Blob {
    int count = 0, x0 = 640, x1 = -1, y0 = 480, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

template <class Test>
Blob FindBlob(const Picture& shot, int left, int top, Test is)
{
    Blob b;
    if (left < 0 || top < 0 || left + 640 > shot.width || top + 480 > shot.height)
        return b;
    for (int y = 40; y < 440; ++y)
        for (int x = 80; x < 560; ++x) {
            const DWORD c = shot.At(left + x, top + y);
            if (!is(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)))
                continue;
            ++b.count;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
        }
    return b;
}

// The two fighters' tunics: the red one (body skin 0) and the blue one (2);
// the trousers' paler blue (blue under twice the red) is neither.
const auto kRedTunic = [](int r, int g, int b) { return r > 60 && r > 2 * g && r > 2 * b; };
const auto kBlueTunic = [](int r, int g, int b) { return b > 60 && b >= 2 * r && b >= 2 * g; };

// The watched fighters close up, toe to toe: both tunics large in the
// middle of the picture, their boxes overlapping side to side and standing
// upright (taller than wide). Walking in from afar they are small; the
// player's own red tunic beside a far fighter is no match for the blue one.
bool BothFighting(const Picture& shot)
{
    const Blob red = FindBlob(shot, 0, 0, kRedTunic), blue = FindBlob(shot, 0, 0, kBlueTunic);
    const auto upright = [](const Blob& b) { return b.count >= 300 && b.Height() >= 50 && b.Height() > b.Width(); };
    return upright(red) && upright(blue) && red.x0 <= blue.x1 && blue.x0 <= red.x1 && red.x0 >= 160 && red.x1 < 480;
}

// One fighter lies on the floor: its tunic's box much wider than it is
// high, in the lower half of the picture.
bool OneLying(const Picture& shot)
{
    const auto lying = [](const Blob& b) { return b.count >= 200 && b.Height() * 5 < b.Width() * 3 && b.y0 >= 300; };
    return lying(FindBlob(shot, 0, 0, kRedTunic)) || lying(FindBlob(shot, 0, 0, kBlueTunic));
}

// In the test mode the console goes to the arena's view point and inserts
// the red fighter there and, after a turn to the left, the blue one (two
// put on one spot would stand locked in each other); the watch key (Home),
// pressed twice, follows the red one (the newest character heads the list).
// They walk to their spots 1200 away, challenge each other and fight with
// their fists until one of them lies dead. The pace of the run is not the
// same on every machine, so F12 keeps a picture every kDuelEvery pumps and
// the test looks through them: one shows a fighter lying, one shortly
// before it the two toe to toe; the log has the death once and no fault. Kept as
// duel-fight.png and duel-down.png.
constexpr int kDuelFirst = 320, kDuelEvery = 16, kDuelShots = 170;

// Keys opening the console (F2) at `pump`, typing `typed` and, unless
// `enter` is false, Enter and F2 again; the next free pump.
int KeysConsoleLine(std::string& keys, int pump, const std::string& typed, bool enter = true)
{
    keys += std::to_string(pump) + " 59 down\n" + std::to_string(pump + 1) + " 59 up\n";
    pump = KeysTyping(keys, pump + 2, typed);
    if (!enter)
        return pump;
    keys += std::to_string(pump) + " ENTER down\n" + std::to_string(pump + 1) + " ENTER up\n";
    keys += std::to_string(pump + 2) + " 59 down\n" + std::to_string(pump + 3) + " 59 up\n";
    return pump + 4;
}

// "New game", the view point, both fighters inserted and the watch key
// twice on the red one: the duel's keys up to pump 285.
std::string KeysStartingTheDuel()
{
    std::string keys = "40 ENTER down\n41 ENTER up\n";
    KeysConsoleLine(keys, 100, "GWARENA_VIEW");                             // "goto waypoint arena_view"
    KeysConsoleLine(keys, 140, "IARENA_R");                                 // "insert arena_red"
    keys += "170 LEFT down\n185 LEFT up\n";
    KeysConsoleLine(keys, 200, "IARENA_B");                                 // "insert arena_blue"
    keys += "230 RIGHT down\n238 RIGHT up\n280 74 down\n281 74 up\n284 74 down\n285 74 up\n";
    return keys;
}

// Escape, "Leave" and Enter from pump `end` on.
std::string KeysLeaving(int end)
{
    return std::to_string(end) + " ESCAPE down\n" + std::to_string(end + 1) + " ESCAPE up\n" +
           std::to_string(end + 64) + " UP down\n" + std::to_string(end + 65) + " UP up\n" +
           std::to_string(end + 88) + " ENTER down\n" + std::to_string(end + 89) + " ENTER up\n";
}

// How often `text` stands in `out`.
int CountIn(const std::string& out, const std::string& text)
{
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        ++n;
    return n;
}

TEST_F(GameOnDisplay, TheArenaFightersDuelUntilOneLiesDead)
{
    std::string keys = KeysStartingTheDuel();
    for (int i = 0; i < kDuelShots; ++i) {
        const int pump = kDuelFirst + kDuelEvery * i;
        keys += std::to_string(pump) + " F12 down\n" + std::to_string(pump + 1) + " F12 up\n";
    }
    keys += KeysLeaving(kDuelFirst + kDuelEvery * kDuelShots + 40);
    Launch(keys, "-PARSE:GAME.SRC -3D:HALLS.TVX -TESTMODE", "SKARBEL_CLOCK_STEP=40");
    ExpectLeft();
    // The first picture of a fighter lying, and the last one before it of
    // the two toe to toe, at most kDuelFightBefore pictures earlier (so that
    // the fight shown is the one that felled it).
    constexpr int kDuelFightBefore = 40;
    std::vector<Picture> shots(kDuelShots);
    int down = -1, fight = -1;
    for (int i = 0; i < kDuelShots && down < 0; ++i)
        if (ReadDump(dir, i, &shots[size_t(i)]) && OneLying(shots[size_t(i)]))
            down = i;
    for (int i = down - 1; i >= 0 && i >= down - kDuelFightBefore && fight < 0; --i)
        if (shots[size_t(i)].width > 0 && BothFighting(shots[size_t(i)]))
            fight = i;
    EXPECT_GE(down, 0) << "no fighter ever lay on the floor";
    EXPECT_GE(fight, 0) << "the two fighters never showed toe to toe before one lay";
    for (const auto& [n, png] : { std::pair(fight, "duel-fight.png"), std::pair(down, "duel-down.png") })
        if (n >= 0)
            Capture("convert '" + dir + "/MORVEK" + std::to_string(n) + ".TGA' -flip " + png);
    const std::string out = Capture("cat '" + dir + "/out.txt'");
    EXPECT_EQ(CountIn(out, "U:NPC:Red Brawler died.") + CountIn(out, "U:NPC:Blue Brawler died."), 1) << out;
    EXPECT_NE(out.find("U:AI: Reading Script-fight-ai finished"), std::string::npos) << "the fight tables were read";
    EXPECT_EQ(CountIn(out, "Fault:"), 0) << out;
}

// The red fighter toe to toe with the blue one as the watch key's camera
// shows them straight after it cut onto the red one: the red tunic upright
// in the middle (its raised fists make it about as wide as it is tall),
// the blue one (the fighter it faces, mostly behind it) over its shoulders
// within its columns.
bool RedBeforeBlue(const Blob& red, const Blob& blue)
{
    return red.count >= 300 && red.Height() >= 50 && red.Height() * 4 > red.Width() * 3 && red.x0 >= 160 && red.x1 < 480 &&
           blue.count >= 150 && blue.x0 <= red.x1 && red.x0 <= blue.x1;
}

// The same place in two pictures: every edge of the box within a few pixels.
bool SameBox(const Blob& a, const Blob& b)
{
    constexpr int kSlack = 12;
    return std::abs(a.x0 - b.x0) <= kSlack && std::abs(a.x1 - b.x1) <= kSlack && std::abs(a.y0 - b.y0) <= kSlack &&
           std::abs(a.y1 - b.y1) <= kSlack;
}

// The pump the save's console line opens at: the duel's middle on the
// steady clock (the two meet some 700 pumps in, and, watched, one falls some
// 230 pumps later).
constexpr int kDuelSave = 780;

// The duel of TheArenaFightersDuelUntilOneLiesDead saved in its middle: SAVE
// GAME typed in the console, the watch key round the list back onto the red
// fighter (the camera cuts behind it) and, with Enter, a picture; the
// player steps forward; LOAD GAME, the watch key twice onto the red one
// (after a load the NPC list runs the other way round) and a picture. Both
// pictures show the two fighters at the same place, the red one upright
// and the blue one facing it; the fight goes on until one of them lies on
// the floor, logged once, and no fault. Kept as duel-saved.png,
// duel-loaded.png and duel-loaded-down.png.
TEST_F(GameOnDisplay, TheArenaDuelSavedMidFightGoesOnAfterTheLoad)
{
    std::string keys = KeysStartingTheDuel();
    int shots = 0;
    for (int pump = kDuelFirst; pump + 30 < kDuelSave; pump += kDuelEvery, ++shots)
        keys += std::to_string(pump) + " F12 down\n" + std::to_string(pump + 1) + " F12 up\n";
    const auto press = [&](int pump, const char* key) {
        keys += std::to_string(pump) + " " + key + " down\n" + std::to_string(pump + 1) + " " + key + " up\n";
        return pump + 2;
    };
    int pump = KeysConsoleLine(keys, kDuelSave, "SAGAME", false);         // "save game"
    for (int i = 0; i < 5; ++i)                                             // five NPCs: back onto the red one
        pump = press(pump, "74");
    keys += std::to_string(pump) + " F12 down\n" + std::to_string(pump) + " ENTER down\n" + std::to_string(pump + 1) +
            " F12 up\n" + std::to_string(pump + 1) + " ENTER up\n";
    const int saved = shots++;
    pump = press(pump + 2, "59");
    keys += std::to_string(pump) + " UP down\n" + std::to_string(pump + 10) + " UP up\n";
    pump = KeysConsoleLine(keys, pump + 12, "LGAME", false);                // "load game"
    pump = press(pump, "ENTER");
    pump = press(pump, "74");
    pump = press(pump, "74");
    pump = press(pump, "F12");
    const int loaded = shots++;
    pump = press(pump, "59");
    constexpr int kAfterTheLoad = 80;
    for (int i = 0; i < kAfterTheLoad; ++i, pump += kDuelEvery)
        press(pump, "F12");
    keys += KeysLeaving(pump + 40);
    Launch(keys, "-PARSE:GAME.SRC -3D:HALLS.TVX -TESTMODE", "SKARBEL_CLOCK_STEP=40");
    ExpectLeft();

    Picture atTheSave, afterTheLoad;
    ASSERT_TRUE(ReadDump(dir, saved, &atTheSave)) << "no picture at the save";
    ASSERT_TRUE(ReadDump(dir, loaded, &afterTheLoad)) << "no picture after the load";
    Capture("convert '" + dir + "/MORVEK" + std::to_string(saved) + ".TGA' -flip duel-saved.png");
    Capture("convert '" + dir + "/MORVEK" + std::to_string(loaded) + ".TGA' -flip duel-loaded.png");
    const Blob red = FindBlob(atTheSave, 0, 0, kRedTunic), blue = FindBlob(atTheSave, 0, 0, kBlueTunic);
    const Blob redAgain = FindBlob(afterTheLoad, 0, 0, kRedTunic), blueAgain = FindBlob(afterTheLoad, 0, 0, kBlueTunic);
    EXPECT_TRUE(RedBeforeBlue(red, blue) && !OneLying(atTheSave)) << "the save came outside the fight";
    EXPECT_TRUE(RedBeforeBlue(redAgain, blueAgain) && !OneLying(afterTheLoad)) << "after the load the two fight no more";
    EXPECT_TRUE(SameBox(red, redAgain)) << "the red fighter moved: " << red.x0 << "-" << red.x1 << " x " << red.y0 << "-"
                                        << red.y1 << " against " << redAgain.x0 << "-" << redAgain.x1 << " x "
                                        << redAgain.y0 << "-" << redAgain.y1;
    EXPECT_TRUE(SameBox(blue, blueAgain)) << "the blue fighter moved: " << blue.x0 << "-" << blue.x1 << " x " << blue.y0
                                          << "-" << blue.y1 << " against " << blueAgain.x0 << "-" << blueAgain.x1
                                          << " x " << blueAgain.y0 << "-" << blueAgain.y1;
    int down = -1;
    for (int i = loaded + 1; i <= loaded + kAfterTheLoad && down < 0; ++i) {
        Picture shot;
        if (ReadDump(dir, i, &shot) && OneLying(shot))
            down = i;
    }
    EXPECT_GE(down, 0) << "after the load no fighter ever lay on the floor";
    if (down >= 0)
        Capture("convert '" + dir + "/MORVEK" + std::to_string(down) + ".TGA' -flip duel-loaded-down.png");
    const std::string out = Capture("cat '" + dir + "/out.txt'");
    const size_t load = out.find("D: WORLD: Loading WorldFile.. SAVEGAME0.TVX");
    ASSERT_NE(out.find("D: WORLD: Saving World: \"SAVEGAME0.TVX\""), std::string::npos) << out;
    ASSERT_NE(load, std::string::npos) << out;
    EXPECT_EQ(CountIn(out, "U:NPC:Red Brawler died.") + CountIn(out, "U:NPC:Blue Brawler died."), 1) << out;
    EXPECT_EQ(CountIn(out.substr(0, load), " died."), 0) << "nobody died before the load";
    EXPECT_EQ(CountIn(out, "Fault:"), 0) << out;
}

} // namespace

// The fireball's embers: bright orange, red well above green, little blue
// (the hall's bricks are darker, its stone grey, the trousers' gold paler).
const auto kEmber = [](int r, int g, int b) { return r > 190 && g > 100 && g < 190 && b < 100 && r - g > 50; };

// The pumps of the fireball's four pictures: in the hand at its first
// level (Ctrl went down at 500), at its second, on its way, on the beast.
constexpr int kFireballHand = 540, kFireballLevel2 = 556, kFireballFlying = 564, kFireballBurst = 576;

// The embers of one of the program's pictures, below the texts at its top
// (the spell's name there is orange too): their count and mean place.
struct Embers {
    int count = 0;
    double x = 0.0, y = 0.0;
};

Embers EmbersOf(const Picture& shot)
{
    Embers e;
    for (int y = 60; y < std::min(shot.height, 440); ++y)
        for (int x = 80; x < std::min(shot.width, 560); ++x) {
            const DWORD c = shot.At(x, y);
            if (!kEmber(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)))
                continue;
            ++e.count;
            e.x += x;
            e.y += y;
        }
    if (e.count > 0) {
        e.x /= e.count;
        e.y /= e.count;
    }
    return e;
}

// The mage's fireball at the beast (keyscripts/fireball.txt): in the test
// mode F12 has the program keep four pictures: the fireball in the hand at
// its first level, at its second, on its way and bursting on the beast.
// The embers show in each where they belong: in the hand by the figure in
// the middle of the window, more of them at the second level, then away
// from the hand, and last fewer, lower down on the beast's body. Kept as
// fireball-hand.png, fireball-level2.png, fireball-flying.png and
// fireball-burst.png.
TEST_F(GameOnDisplay, TheMagesFireballFliesAtTheBeastAndBursts)
{
    std::ifstream in(SKARBEL_DATA_DIR "/keyscripts/fireball.txt");
    std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(keys.empty());
    const int pumps[] = { kFireballHand, kFireballLevel2, kFireballFlying, kFireballBurst };
    for (int pump : pumps)
        keys += std::to_string(pump) + " F12 down\n" + std::to_string(pump + 1) + " F12 up\n";
    Launch(keys, "-TESTMODE -PLAYER:PC_MAGE -PARSE:GAME.SRC -3D:HALLS.TVX", "SKARBEL_CLOCK_STEP=40");
    ExpectLeft();
    const char* const names[] = { "fireball-hand.png", "fireball-level2.png", "fireball-flying.png", "fireball-burst.png" };
    Embers fire[4];
    for (int i = 0; i < 4; ++i) {
        Picture shot;
        ASSERT_TRUE(ReadDump(dir, i, &shot)) << "no screenshot " << i << " of the fireball";
        Capture("convert '" + dir + "/MORVEK" + std::to_string(i) + ".TGA' -flip " + names[i]);
        fire[i] = EmbersOf(shot);
        EXPECT_GE(fire[i].count, 10) << "no embers in " << names[i];
    }
    EXPECT_LT(std::abs(fire[0].x - 320.0), 40.0) << "the hand by the figure in the middle";
    EXPECT_GT(fire[1].count, fire[0].count) << "the second level burns with more embers";
    EXPECT_GT(std::hypot(fire[2].x - fire[1].x, fire[2].y - fire[1].y), 10.0) << "on its way, away from the hand";
    EXPECT_LT(fire[3].count, fire[2].count) << "the burst scatters";
    EXPECT_GT(fire[3].y, fire[2].y) << "the burst on the beast's body";
    const std::string out = Capture("cat '" + dir + "/out.txt'");
    EXPECT_NE(out.find("U:SPL: Fireball hits SNAPPER for 30: 50 hit points left"), std::string::npos) << out;
}
