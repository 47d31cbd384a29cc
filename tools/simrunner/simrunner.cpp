// ============================================================================
//  simrunner - the headless scenario runner
//
//    simrunner --mode player --scenario NAME --frames N --step MS
//              [--trace FILE] [--golden FILE] [--shot N FILE.tga] [--golden-shot FILE.tga]
//    simrunner --mode player --scenario keys_NAME --keys FILE ...
//    simrunner --mode player --list
//    simrunner --mode player --dump-table [--guild G] [--talents MASK]
//              [--kit FILE] [--trace FILE] [--golden FILE]
//    simrunner --mode camsim --scenario NAME --frames N --step MS
//              [--trace FILE] [--golden FILE] [--data DIR] [--shot N FILE.tga]
//    simrunner --mode fxsim [--world F.TVX | --level NAME] --script FILE --frames N
//              --step MS [--seed S] [--trace FILE] [--golden FILE] [--data DIR]
//              [--shot N FILE.tga]
//    simrunner --mode npcsim (--scenario NAME | --level F.TVX) [--scripts SET] [--script FILE]
//              --npc INSTANCE@WAYPOINT ... [--player INSTANCE@WAYPOINT] [--keys FILE]
//              --time HH:MM --frames N --step MS [--seed S] [--trace FILE] [--golden FILE] [--data DIR]
//              [--shot N FILE.tga] [--golden-shot FILE.tga] [--models] [--perception-log]
//              [--save-at FRAME] [--speech]
//    simrunner --mode npcsim --script builtins [--seed S] [--trace FILE] [--golden FILE]
//
//  Runs a scenario of levels built in code without a window and prints one
//  trace line per frame (or writes them to FILE). With --golden the trace is
//  compared with a file: exit status 0 when equal, 1 with the first differing
//  line reported otherwise; 2 for bad arguments. Without --frames a run lasts
//  100 frames, or up to the shot's frame when that lies later. --shot writes
//  frame N (from 0) as a TGA picture: in player mode seen straight down, in
//  camera mode as the camera sees it, drawn on the software board headless
//  (640 by 480, the boxes of the target and its opponents red). --dump-table binds
//  a human animation controller to a character of script guild G (1) with
//  the fight talents MASK (0; decimal or 0x hex) on a model of the kit's
//  animations (one name a line; by default golden/anictrl_kit.txt) and
//  prints every lookup of its table build: row, weapon mode, name, found or
//  missing. The camera mode and the keys scenarios read the camera script
//  from DIR/scripts (the project's data/ unless --data names another). The player scenarios named
//  human_... run a human animation controller on the figure (zSimHuman.h);
//  those named keys_... run the game's human AI on it, steered by the key
//  script --keys FILE (zSimKeys.h; its bad lines are reported and skipped).
//  --golden-shot compares the shot's bytes with a file.
//  The effect mode plays visual effects in a level built in code ("halls"),
//  or with --world in the data's world file F.TVX, by a script of timed
//  commands (zSimEffects.h), with the random generator seeded by S (1); its
//  shot shows the level and the effects from a fixed camera. Its scripts may
//  place casters with spell books that cast the game's spells (zSimSpells.h).
//  The NPC mode compiles the data's game scripts (SET, GAME.SRC by default)
//  and lets the NPCs placed at the waypoints of the scenario's level (or of
//  the data's world file F.TVX) live by their states and routines from the
//  clock time given, with the timed commands of the script FILE queued on
//  them and the player's keys pressed by the key script (zSimNpcSim.h); its
//  shot shows the level from above around the first NPC; --models dresses
//  the NPCs of a level in the models their scripts name, --perception-log
//  has every NPC log its perception calls into the trace; --save-at FRAME
//  saves the game after that frame, loads the savegame in a fresh session
//  and goes on with the NPCs read from it; --speech traces what the NPCs
//  say and hear and plays cutscenes. With --script
//  builtins it runs the built-ins suite of npc/tests/scripts instead
//  (zSimBuiltins.h) against its expected lines, BUILTINS.EXPECT.
// ============================================================================
#include "oVisFX.h"
#include "oVob.h"
#include "zAICamera.h"
#include "zAIPlayer.h"
#include "zModel.h"
#include "z3d.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zSimAniTable.h"
#include "zSimBuiltins.h"
#include "zSimCamera.h"
#include "zSimEffects.h"
#include "zSimKeys.h"
#include "zSimNpcSim.h"
#include "zSimPlayer.h"
#include "zWorldClasses.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage(const std::string& why)
{
    std::cerr << "simrunner: " << why << "\n"
              << "usage: simrunner --mode player --scenario NAME --frames N --step MS [--trace FILE] [--golden FILE]\n"
              << "                 [--shot N FILE.tga] [--golden-shot FILE.tga] [--keys FILE]\n"
              << "       simrunner --mode player --list\n"
              << "       simrunner --mode player --dump-table [--guild G] [--talents MASK] [--kit FILE]\n"
              << "                 [--trace FILE] [--golden FILE]\n"
              << "       simrunner --mode camsim --scenario NAME --frames N --step MS [--trace FILE] [--golden FILE]\n"
              << "                 [--data DIR] [--shot N FILE.tga]\n"
              << "       simrunner --mode fxsim [--world F.TVX | --level NAME] --script FILE --frames N --step MS\n"
              << "                 [--seed S] [--trace FILE] [--golden FILE] [--data DIR] [--shot N FILE.tga]\n"
              << "       simrunner --mode npcsim (--scenario NAME | --level F.TVX) [--scripts SET] [--script FILE]\n"
              << "                 --npc INSTANCE@WAYPOINT ... [--player INSTANCE@WAYPOINT] [--keys FILE]\n"
              << "                 --time HH:MM --frames N --step MS [--seed S] [--trace FILE] [--golden FILE]\n"
              << "                 [--shot N FILE.tga] [--golden-shot FILE.tga] [--models] [--perception-log]\n"
              << "                 [--save-at FRAME] [--speech]\n"
              << "       simrunner --mode npcsim --script builtins [--seed S] [--trace FILE] [--golden FILE]\n";
    return 2;
}

bool ParseNumber(const std::string& text, double lo, double hi, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && out >= lo && out <= hi;
}

bool zSimReadLines(const std::string& file, std::vector<std::string>& lines, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

// The built-ins suite: its trace against the expected lines (the suite's
// BUILTINS.EXPECT unless --golden names a file); 1 when they differ or a
// case's expectation failed.
int RunBuiltins(const std::string& traceFile, const std::string& goldenFile, unsigned seed)
{
    zTSimBuiltinsResult result;
    std::string error;
    std::vector<std::string> expected;
    if (!zSimRunBuiltins(SKARBEL_SIM_SOURCE_DIR, seed, result, error)) {
        std::cerr << "simrunner: " << error << "\n";
        return 2;
    }
    if (!traceFile.empty()) {
        std::ofstream out(traceFile);
        for (const std::string& line : result.lines)
            out << line << "\n";
        if (!out) {
            std::cerr << "simrunner: cannot write " << traceFile << "\n";
            return 2;
        }
    }
    if (!(goldenFile.empty() ? zSimReadBuiltinsExpected(SKARBEL_SIM_SOURCE_DIR, expected, error)
                             : zSimReadLines(goldenFile, expected, error))) {
        std::cerr << "simrunner: " << error << "\n";
        return 2;
    }
    std::cout << "builtins: " << result.cases << " cases, " << result.checks << " checks, " << result.failures
              << " failed\n";
    for (const std::string& line : result.lines)
        if (line.rfind("FAIL ", 0) == 0)
            std::cerr << "simrunner: " << line << "\n";
    std::string header;
    for (size_t n = 0; n < std::max(expected.size(), result.lines.size()); n++) {
        const std::string* want = n < expected.size() ? &expected[n] : nullptr;
        const std::string* got = n < result.lines.size() ? &result.lines[n] : nullptr;
        if (got && got->rfind("== ", 0) == 0)
            header = *got;
        if (want && got && *want == *got)
            continue;
        std::cerr << "simrunner: line " << n + 1 << " differs (" << header << ")\n  expected: "
                  << (want ? *want : std::string("(none)")) << "\n  run:      " << (got ? *got : std::string("(none)"))
                  << "\n";
        return 1;
    }
    return result.failures ? 1 : 0;
}

// The key script of --keys (none without it); its bad lines reported.
bool ReadKeys(const std::string& file, std::vector<zTSimKeyEvent>& keys)
{
    std::vector<std::string> errors;
    if (!file.empty() && !zSimReadKeyFile(file, keys, &errors)) {
        std::cerr << "simrunner: cannot read " << file << "\n";
        return false;
    }
    for (const std::string& e : errors)
        std::cerr << "simrunner: " << e << "\n";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode, scenario, traceFile, goldenFile, shotFile, dataDir = SKARBEL_SIM_DATA_DIR;
    std::string levelName = "halls", scriptFile, keysFile, goldenShotFile, worldFile;
    double seed = 1;
    double shotFrame = -1;
    double frames = 100, step = 40;
    bool list = false, dumpTable = false, framesGiven = false;
    double guild = 1;
    long talents = 0;
    std::string kitFile = SKARBEL_SIM_ANIKIT;
    zTSimNpcRun npcRun;
    bool timeGiven = false, levelGiven = false;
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
        } else if (arg == "--level" && value(levelName)) {
            levelGiven = true;
        } else if (arg == "--world" && value(worldFile)) {
        } else if (arg == "--script" && value(scriptFile)) {
        } else if (arg == "--keys" && value(keysFile)) {
        } else if (arg == "--golden-shot" && value(goldenShotFile)) {
        } else if (arg == "--seed" && value(text)) {
            if (!ParseNumber(text, 0, 4294967295.0, seed) || seed != double((unsigned long)seed))
                return Usage("--seed takes a whole number from 0 to 4294967295");
        } else if (arg == "--frames" && value(text)) {
            if (!ParseNumber(text, 1, 100000, frames) || frames != double(int(frames)))
                return Usage("--frames takes a whole number from 1 to 100000");
            framesGiven = true;
        } else if (arg == "--step" && value(text)) {
            if (!ParseNumber(text, 0, 100, step) || !(step > 0))
                return Usage("--step takes milliseconds above 0, up to 100");
        } else if (arg == "--shot" && value(text) && value(shotFile)) {
            if (!ParseNumber(text, 0, 99999, shotFrame) || shotFrame != double(int(shotFrame)))
                return Usage("--shot takes a frame number and a file");
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--dump-table") {
            dumpTable = true;
        } else if (arg == "--guild" && value(text)) {
            if (!ParseNumber(text, -1000, 1000, guild) || guild != double(int(guild)))
                return Usage("--guild takes a whole number from -1000 to 1000");
        } else if (arg == "--talents" && value(text)) {
            char* end = nullptr;
            talents = std::strtol(text.c_str(), &end, 0);
            if (text.empty() || *end != '\0' || talents < 0 || talents > 0x7FFFFFFF)
                return Usage("--talents takes a mask from 0 to 0x7FFFFFFF");
        } else if (arg == "--kit" && value(kitFile)) {
        } else if (arg == "--scripts" && value(npcRun.scripts)) {
        } else if (arg == "--npc" && value(text)) {
            zTSimNpcPlacement place;
            if (!zSimParseNpcPlacement(text, place))
                return Usage("--npc takes INSTANCE@WAYPOINT");
            npcRun.npcs.push_back(place);
        } else if (arg == "--player" && value(text)) {
            if (!zSimParseNpcPlacement(text, npcRun.player))
                return Usage("--player takes INSTANCE@WAYPOINT");
            npcRun.hasPlayer = true;
        } else if (arg == "--models") {
            npcRun.scriptModels = true;
        } else if (arg == "--speech") {
            npcRun.speech = true;
        } else if (arg == "--perception-log") {
            npcRun.perceptionLog = true;
        } else if (arg == "--save-at" && value(text)) {
            double frame = -1;
            if (!ParseNumber(text, 0, 99999, frame) || frame != double(int(frame)))
                return Usage("--save-at takes a frame number");
            npcRun.saveAt = int(frame);
        } else if (arg == "--time" && value(text)) {
            int h = -1, m = -1;
            char rest = 0;
            if (std::sscanf(text.c_str(), "%d:%d%c", &h, &m, &rest) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
                return Usage("--time takes HH:MM");
            npcRun.hour = h;
            npcRun.minute = m;
            timeGiven = true;
        } else {
            return Usage("unknown or incomplete option " + arg);
        }
    }
    if (mode != "player" && mode != "camsim" && mode != "fxsim" && mode != "npcsim")
        return Usage(mode.empty() ? "no --mode given" : "unknown mode " + mode);
    if (!framesGiven && shotFrame >= frames)
        frames = shotFrame + 1;                                 // without --frames the run reaches the shot

    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration world(zGetWorldClassList());
    zCClassRegistration models(zGetModelClassList());
    zCClassRegistration gameBase(zGetGameBaseClassList());
    zCClassRegistration character(zGetCharacterClassList());
    zCClassRegistration camera(zGetCameraClassList());
    zCClassRegistration effects(zGetParticleFXClassList());
    zCClassRegistration visualFX(zGetVisualFXClassList());
    const bool player = mode == "player";

    if (mode == "fxsim" && list) {
        for (const std::string& name : zCEffectSim::LevelNames())
            std::cout << name << "\n";
        return 0;
    }
    if (list) {
        for (const std::string& name : player ? zCPlayerSim::ScenarioNames() : zCCameraSim::ScenarioNames())
            std::cout << name << "\n";
        for (const std::string& name : player ? zSimKeyScenarioNames() : std::vector<std::string>())
            std::cout << name << "\n";
        return 0;
    }
    std::vector<unsigned char> shot;
    std::vector<std::string> lines;
    if (dumpTable) {
        std::vector<std::string> kit;
        if (!zSimReadAniKit(kitFile, kit)) {
            std::cerr << "simrunner: cannot read " << kitFile << "\n";
            return 2;
        }
        lines = zSimDumpAniTable(int(guild), int(talents), kit);
    } else if (mode == "npcsim" && scriptFile == "builtins") {
        return RunBuiltins(traceFile, goldenFile, unsigned(seed));
    } else if (mode == "npcsim") {
        if (npcRun.npcs.empty() || !timeGiven)
            return Usage("the NPC mode needs --npc and --time");
        npcRun.dataDir = dataDir;
        if (!scenario.empty())
            npcRun.scenario = scenario;
        if (levelGiven)
            npcRun.world = levelName;
        npcRun.commands = scriptFile;
        if (!ReadKeys(keysFile, npcRun.keys))
            return 2;
        npcRun.shotFrame = int(shotFrame);
        npcRun.shot = &shot;
        npcRun.frames = int(frames);
        npcRun.stepMs = float(step);
        npcRun.seed = unsigned(seed);
        std::string error;
        lines = zSimRunNpcs(npcRun, error);
        if (lines.empty()) {
            std::cerr << "simrunner: " << error << "\n";
            return 2;
        }
    } else if (mode == "fxsim") {
        if (scriptFile.empty())
            return Usage("the effect mode needs --script");
        std::string error;
        lines = zCEffectSim::Run(dataDir, levelName, worldFile, scriptFile, int(frames), float(step), unsigned(seed),
                                 int(shotFrame), &shot, error);
        if (lines.empty()) {
            std::cerr << "simrunner: " << error << "\n";
            return 2;
        }
    } else if (player && scenario.rfind("keys_", 0) == 0) {
        std::vector<zTSimKeyEvent> keys;
        if (!ReadKeys(keysFile, keys))
            return 2;
        lines = zSimRunKeys(dataDir, scenario, keys, int(frames), float(step), int(shotFrame), &shot);
        const auto& known = zSimKeyScenarioNames();
        if (lines.empty() && std::find(known.begin(), known.end(), scenario) == known.end())
            return Usage("unknown scenario " + scenario + " (--list names them)");
        if (lines.empty() && frames > 0) {
            std::cerr << "simrunner: no camera script in " << dataDir << "/scripts\n";
            return 2;
        }
    } else {
        lines = player ? zCPlayerSim::Run(scenario, int(frames), float(step), int(shotFrame), &shot)
                       : zCCameraSim::Run(dataDir, scenario, int(frames), float(step), int(shotFrame), &shot);
        if (lines.empty())
            return Usage("unknown scenario " + scenario + " (--list names them)");
    }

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
    if (!goldenShotFile.empty()) {
        std::ifstream in(goldenShotFile, std::ios::binary);
        if (!in) {
            std::cerr << "simrunner: cannot read " << goldenShotFile << "\n";
            return 2;
        }
        const std::vector<unsigned char> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (golden != shot) {
            std::cerr << "simrunner: the shot differs from " << goldenShotFile << "\n";
            return 1;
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
