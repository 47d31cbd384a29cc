// ============================================================================
//  bench_menu.cpp - a menu frame and console completion
//
//  One frame of a menu of 20 glowing items at 640 x 480 through the Glide
//  renderer on the software board linked into this program (goal: under
//  2 ms), and AutoComplete of a typed line over 1,000 registered commands
//  (items are keystrokes; goal: under 50 us each).
// ============================================================================
#include "zGlideHost.h"
#include "zConsole.h"
#include "zDisk.h"
#include "zMenu.h"
#include "zMenu_Item.h"
#include "zRndGlide_Headless.h"
#include "zView.h"
#include "zoption.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Two benchmarks that share no state: one times drawing a full menu, the other times completing a
// command at the console. For the menu, a generated script is written into a scratch directory,
// parsed into a menu and drawn once per iteration; MenuBoard resolves the board's entry points by
// name. The fixture sets up the process-wide root directory, renderer, view and options before the
// timed loop and takes them down when it leaves scope. The console benchmark needs only a local
// console filled with commands.
void* MenuBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

// The menu classes as the engine's blocks want them, 20 items and a menu.
std::string MenuScript()
{
    // items[20] bounds the loops below and the count the benchmark checks, so all of them change
    // together.
    std::string s =
        "class C_BENCHMENU { var string a; var string b; var int x; var int y; var int w; var int h;\n"
        "  var float scale; var int alpha; var string music; var int timer; var string items[20];\n"
        "  var int flags; var int initial; };\n"
        "class C_BENCHITEM { var string font; var string texts[10]; var string picture; var string blend;\n"
        "  var int alpha; var int kind; var int actions[5]; var string params[5]; var string option;\n"
        "  var func events[9]; var int r1; var int sx; var int sy; var int px; var int py; var int tx;\n"
        "  var int ty; var int ax; var int ay; var int w; var int h; var int r2; var int flags;\n"
        "  var float uf[2]; var string ut[2]; };\n";
    // Rows are 390 apart and 380 high, leaving a gap of 10; item 19 starts at 200 + 19 * 390 =
    // 7610 and ends at 7990, inside the menu's 8191.
    for (int i = 0; i < 20; ++i)
        s += "instance BENCH_ITEM_" + std::to_string(i) + " (C_BENCHITEM) { texts[1] = \"Menu entry " +
             std::to_string(i) + "\"; alpha = 254; kind = 1; flags = 20; blend = \"BLEND\"; px = 1000; py = " +
             std::to_string(200 + i * 390) + "; w = 6000; h = 380; };\n";
    s += "instance BENCH_MENU (C_BENCHMENU) { x = 0; y = 0; w = 8191; h = 8191; scale = 1.0; alpha = 255;\n";
    for (int i = 0; i < 20; ++i)
        s += "  items[" + std::to_string(i) + "] = \"BENCH_ITEM_" + std::to_string(i) + "\";\n";
    return s + "};\n";
}

struct zTMenuBench {
    std::string dir;
    zCMenu* menu = nullptr;

    zTMenuBench()
    {
        char tmpl[] = "/tmp/benchmenuXXXXXX";
        // On failure menu stays null, which the benchmark tests before it draws. The chdir makes
        // the relative file names below land in the scratch directory.
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
            return;
        dir = tmpl;
        std::ofstream("menu.src") << "MENUS.D\n";
        std::ofstream("MENUS.D") << MenuScript();
        // The root is a converted copy; dir keeps the real slashes and letter case, which
        // remove_all needs on a case-sensitive file system.
        zTEXT root = dir;
        for (char& c : root)
            c = (c == '/') ? '\\' : c;
        zFILE::SetRootDir(root.ToUpper());
        zRndHeadless_UseBoard(&MenuBoard);
        zRndHeadless_Up("voodoo2");
        zCView::SetVideoMode(640, 480, 16);
        zoptions = new zCOption;
        zCMenu::CreateParser();
        zCMenu::Startup();
        menu = zCMenu::Create("BENCH_MENU");
        menu->ScreenInit();
        for (int i = 0; i < menu->GetItemCount(); ++i)
            menu->GetItem(i)->SetActive(1);
        for (int i = 0; i < 10; ++i)                    // every glow at its full level
            zCMenu::RenderScreen();
    }
    ~zTMenuBench()
    {
        zCMenu::ResetState();
        delete zoptions;
        // Cleared so that the global does not dangle after the fixture is gone.
        zoptions = nullptr;
        zCView::ResetState();
        zRndHeadless_Down();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_MenuFrame20GlowingItems(benchmark::State& state)
{
    zTMenuBench bench;
    if (!bench.menu || bench.menu->GetItemCount() != 20) {
        state.SkipWithError("the menu did not start");
        return;
    }
    for (auto _ : state)
        zCMenu::RenderScreen();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuFrame20GlowingItems)->Unit(benchmark::kMillisecond);

void BM_AutoCompleteOver1000Commands(benchmark::State& state)
{
    zCCommandConsole console;
    for (int i = 0; i < 1000; ++i) {
        char command[64];
        // Forty commands share each group, giving group00 to group24; command 701 falls in group
        // 701 / 40 = 17, so the line typed below matches a registered command.
        snprintf(command, sizeof(command), "group%02d command%03d option", i / 40, i);
        console.Register(command, "");
    }
    // The keystrokes of one typed command; each completes the line so far.
    const std::string typed = "group17 command701 o";
    for (auto _ : state) {
        for (size_t n = 1; n <= typed.size(); ++n) {
            // Built anew from the typed prefix, so whatever completion does to one line cannot
            // reach the next keystroke.
            zTEXT line(typed.substr(0, n));
            console.AutoComplete(line);
            benchmark::DoNotOptimize(line);
        }
    }
    // The typed line has 20 characters, so one iteration counts as 20 items.
    state.SetItemsProcessed(state.iterations() * int64_t(typed.size()));
}
BENCHMARK(BM_AutoCompleteOver1000Commands)->Unit(benchmark::kMicrosecond);

} // namespace
