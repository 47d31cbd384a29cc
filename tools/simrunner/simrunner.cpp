// ============================================================================
//  simrunner - the headless scenario runner
//
//    simrunner --mode player --scenario NAME --frames N --step MS
//              [--trace FILE] [--golden FILE] [--shot N FILE.tga]
//    simrunner --mode player --list
//    simrunner --mode camsim --scenario NAME --frames N --step MS
//              [--trace FILE] [--golden FILE] [--data DIR]
//
//  Runs a scenario of levels built in code without a window and prints one
//  trace line per frame (or writes them to FILE). With --golden the trace is
//  compared with a file: exit status 0 when equal, 1 with the first differing
//  line reported otherwise; 2 for bad arguments. --shot writes frame N (from
//  0) seen straight down as a TGA picture (player mode). The camera mode
//  reads the camera script from DIR/scripts (the project's data/ unless
//  --data names another).
// ============================================================================
#include "zAICamera.h"
#include "zAIPlayer.h"
#include "z3d.h"
#include "zObject.h"
#include "zSimCamera.h"
#include "zSimPlayer.h"
#include "zWorldClasses.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage(const std::string& why)
{
    std::cerr << "simrunner: " << why << "\n"
              << "usage: simrunner --mode player --scenario NAME --frames N --step MS [--trace FILE] [--golden FILE]\n"
              << "                 [--shot N FILE.tga]\n"
              << "       simrunner --mode player --list\n"
              << "       simrunner --mode camsim --scenario NAME --frames N --step MS [--trace FILE] [--golden FILE]\n"
              << "                 [--data DIR]\n";
    return 2;
}

bool ParseNumber(const std::string& text, double lo, double hi, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode, scenario, traceFile, goldenFile, shotFile, dataDir = SKARBEL_SIM_DATA_DIR;
    double shotFrame = -1;
    double frames = 100, step = 40;
    bool list = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--mode" && value(mode)) {
        } else if (arg == "--scenario" && value(scenario)) {
        } else if (arg == "--trace" && value(traceFile)) {
        } else if (arg == "--golden" && value(goldenFile)) {
        } else if (arg == "--data" && value(dataDir)) {
        } else if (arg == "--frames" && value(text)) {
            if (!ParseNumber(text, 1, 100000, frames) || frames != double(int(frames)))
                return Usage("--frames takes a whole number from 1 to 100000");
        } else if (arg == "--step" && value(text)) {
            if (!ParseNumber(text, 0, 100, step) || !(step > 0))
                return Usage("--step takes milliseconds above 0, up to 100");
        } else if (arg == "--shot" && value(text) && value(shotFile)) {
            if (!ParseNumber(text, 0, 99999, shotFrame) || shotFrame != double(int(shotFrame)))
                return Usage("--shot takes a frame number and a file");
        } else if (arg == "--list") {
            list = true;
        } else {
            return Usage("unknown or incomplete option " + arg);
        }
    }
    if (mode != "player" && mode != "camsim")
        return Usage(mode.empty() ? "no --mode given" : "unknown mode " + mode);

    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration world(zGetWorldClassList());
    zCClassRegistration character(zGetCharacterClassList());
    zCClassRegistration camera(zGetCameraClassList());
    const bool player = mode == "player";

    if (list) {
        for (const std::string& name : player ? zCPlayerSim::ScenarioNames() : zCCameraSim::ScenarioNames())
            std::cout << name << "\n";
        return 0;
    }
    if (!player && !shotFile.empty())
        return Usage("--shot is a player mode option");
    std::vector<unsigned char> shot;
    const std::vector<std::string> lines =
        player ? zCPlayerSim::Run(scenario, int(frames), float(step), int(shotFrame), &shot)
               : zCCameraSim::Run(dataDir, scenario, int(frames), float(step));
    if (lines.empty())
        return Usage("unknown scenario " + scenario + " (--list names them)");

    if (traceFile.empty() && goldenFile.empty())
        for (const std::string& line : lines)
            std::cout << line << "\n";
    if (!traceFile.empty()) {
        std::ofstream out(traceFile);
        for (const std::string& line : lines)
            out << line << "\n";
        if (!out) {
            std::cerr << "simrunner: cannot write " << traceFile << "\n";
            return 2;
        }
    }
    if (!shotFile.empty()) {
        if (shot.empty()) {
            std::cerr << "simrunner: the run has no frame " << int(shotFrame) << "\n";
            return 2;
        }
        std::ofstream out(shotFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(shot.data()), std::streamsize(shot.size()));
        if (!out) {
            std::cerr << "simrunner: cannot write " << shotFile << "\n";
            return 2;
        }
    }
    if (!goldenFile.empty()) {
        std::ifstream in(goldenFile);
        if (!in) {
            std::cerr << "simrunner: cannot read " << goldenFile << "\n";
            return 2;
        }
        std::string line;
        size_t n = 0;
        for (; std::getline(in, line); n++) {
            if (n >= lines.size() || line != lines[n]) {
                std::cerr << "simrunner: line " << n + 1 << " differs\n  golden: " << line << "\n  run:    "
                          << (n < lines.size() ? lines[n] : std::string("(none)")) << "\n";
                return 1;
            }
        }
        if (n != lines.size()) {
            std::cerr << "simrunner: the run has " << lines.size() << " lines, the golden " << n << "\n";
            return 1;
        }
    }
    return 0;
}
