// ============================================================================
//  zSimKeys.cpp - key scripts and the keys scenarios (see zSimKeys.h)
// ============================================================================
#include "zSimKeys.h"

#include "hKeyNames.h"
#include "hWin32.h"
#include "oAIHuman.h"
#include "oWorld.h"
#include "winInput.h"
#include "zError.h"
#include "zAICamera.h"
#include "zFrameClock.h"
#include "zSimCamera.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The keys scenarios: a level and where the player stands.
struct zTKeyScenario {
    // Matched exactly, case included, against the scenario argument of zSimRunKeys.
    const char*     name;
    // Only adds pieces to the level; zSimRunKeys compiles them once this returns. The table's
    // lambdas capture nothing, so they convert to this plain pointer.
    void            (*build)(zCPlayerSim& sim);
    zVEC3           feet;
};

const zTKeyScenario kScenarios[] = {
    // Open ground.
    { "keys_field", [](zCPlayerSim& s) {
          s.level.Ground(-3000, -3000, 3000, 3000);
      }, zVEC3(0.0f) },
    // A platform 120 high ahead, reached by three steps of 40.
    { "keys_platform", [](zCPlayerSim& s) {
          s.level.Ground(-3000, -3000, 3000, 3000);
          // The blocks start at y -10, so their sides run through the ground at y 0 instead of
          // ending on it. The tops at 40, 80 and 120 make three rises of 40, the first 300 ahead
          // of the player at the origin, who faces +z.
          s.level.Block(zVEC3(-300, -10, 300), zVEC3(300, 40, 400));
          s.level.Block(zVEC3(-300, -10, 400), zVEC3(300, 80, 500));
          s.level.Block(zVEC3(-300, -10, 500), zVEC3(300, 120, 1200));
      }, zVEC3(0.0f) },
    // A wall 60 ahead.
    { "keys_wall", [](zCPlayerSim& s) {
          s.level.Ground(-3000, -3000, 3000, 3000);
          s.level.Block(zVEC3(-300, -10, 60), zVEC3(300, 400, 200));
      }, zVEC3(0.0f) },
};

// At file scope because the hook function receives nothing but the code. zSimRunKeys empties it
// before each frame, so a trace line shows that frame's events alone.
std::vector<int> s_cameraEvents;                                // reported in the frame

void RecordCameraEvent(int code) { s_cameraEvents.push_back(code); }

// The session as the human AI sees it: its camera AI, nothing else.
class zCSimKeysSession : public oCGameSessionLink {
public:
    // Installs itself as the global session link and keeps the one it replaces. The destructor
    // puts that one back, so nested sessions must end in reverse order of their creation.
    explicit zCSimKeysSession(zCAICamera* cam) : cam(cam), previous(ogameSessionLink) { ogameSessionLink = this; }
    ~zCSimKeysSession() override { ogameSessionLink = previous; }
    zCSimKeysSession(const zCSimKeysSession&) = delete;
    zCSimKeysSession& operator=(const zCSimKeysSession&) = delete;
    oCWorld*        GetWorld() override { return nullptr; }
    zCAICamera*     GetCameraAI() override { return cam; }

private:
    // Not owned; it must outlive the session, so zSimRunKeys declares the camera AI first.
    zCAICamera*     cam;
    oCGameSessionLink* previous;
};

} // namespace

// Goes from the word to a usage number, then to the host key's entry. A failure at either step
// gives -1, which the parser reports as an unknown key.
int zSimKeyCode(const std::string& word)
{
    const int usage = hostKeyFromName(word.c_str());
    const HOSTKEY* key = usage >= 0 ? hostKeyFromUsage(usage) : nullptr;
    if (!key)
        return -1;
    // Extended keys take the upper half of the table: virtual key 38 is index 294 when extended
    // and 38 when not, so two keys with the same virtual key stay apart.
    return key->vkNumLockOff + (key->extended ? 256 : 0);
}

// A bad line is reported and dropped while parsing goes on, so the result can hold fewer events
// than the script has lines. The frames in it never decrease.
std::vector<zTSimKeyEvent> zSimParseKeyScript(const std::string& text, std::vector<std::string>* errors)
{
    std::vector<zTSimKeyEvent> events;
    std::istringstream in(text);
    std::string line;
    int lastFrame = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string frame, key, state, rest;
        // Reading a word skips blanks, so a line of spaces counts as empty and an indented "#"
        // still marks a comment. Skipped lines count towards the line number.
        if (!(words >> frame) || frame[0] == '#')
            continue;
        words >> key >> state;
        auto report = [&](const std::string& why) {
            const std::string message = "C: key script: line " + std::to_string(number) + " " + why + ": " + line;
            zLOG::Warn(message);
            if (errors)
                errors->push_back(message);
        };
        // Digits alone rule out signs, and six of them at most keep the value at 999999 or below,
        // well inside an int for atoi.
        const bool digits = frame.find_first_not_of("0123456789") == std::string::npos && frame.size() <= 6;
        // Missing words leave state empty and fail here too. A fourth word is refused, so a
        // comment cannot follow an event on its line.
        if (!digits || (state != "down" && state != "up") || (words >> rest)) {
            report("is not \"frame key down|up\"");
            continue;
        }
        const int code = zSimKeyCode(key);
        if (code < 0) {
            report("names no key");
            continue;
        }
        const int at = std::atoi(frame.c_str());
        // Equal frames are allowed. The order matters because zSimPressKeys walks the list once
        // and stops at the first later event. A refused line leaves lastFrame alone: after frame
        // 10, both 5 and 8 are reported.
        if (at < lastFrame) {
            report("comes before frame " + std::to_string(lastFrame));
            continue;
        }
        lastFrame = at;
        events.push_back({ at, code, state == "down" ? 1 : 0 });
    }
    return events;
}

bool zSimReadKeyFile(const std::string& file, std::vector<zTSimKeyEvent>& keys, std::vector<std::string>* errors)
{
    // Binary mode leaves carriage returns in the text; the parser's word reading treats them as
    // blanks, so both kinds of line ending work.
    std::ifstream in(file, std::ios::binary);
    // On failure keys keeps its old content. Otherwise it is replaced, and the result is true even
    // when lines were refused.
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    keys = zSimParseKeyScript(text.str(), errors);
    return true;
}

void zSimPressKeys(const std::vector<zTSimKeyEvent>& keys, size_t& next, int frame)
{
    // Takes in everything due up to this frame, so events of frames the caller jumped over are not
    // lost. They apply in script order: down and up of one key in the same frame leave it up, and
    // the frame never sees the press.
    for (; next < keys.size() && keys[next].frame <= frame; next++)
        WinKeyState[keys[next].code] = keys[next].down ? 1 : 0;
}

const std::vector<std::string>& zSimKeyScenarioNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const zTKeyScenario& s : kScenarios)
            out.push_back(s.name);
        return out;
    }();
    return names;
}

std::vector<std::string> zSimRunKeys(const std::string& dataDir, const std::string& scenario,
                                     const std::vector<zTSimKeyEvent>& keys, int frames, float stepMs, int shotFrame,
                                     std::vector<unsigned char>* shot)
{
    std::vector<std::string> lines;
    const zTKeyScenario* chosen = nullptr;
    for (const zTKeyScenario& s : kScenarios)
        if (scenario == s.name)
            chosen = &s;
    // Checked before any global state is touched. An unknown scenario returns without reading the
    // camera script.
    if (!chosen || !zSimReadCameraScript(dataDir))
        return lines;
    zframeClock.Reset();
    // Keys left down by earlier code would otherwise act from frame 0.
    std::memset(WinKeyState, 0, sizeof WinKeyState);
    {
        // Everything made in this inner scope is gone before the camera statics are reset after
        // it: the session goes first, then the camera AI, then the sim.
        zCPlayerSim sim;
        chosen->build(sim);
        sim.level.Compile();
        auto* ai = new oCAIHuman;
        sim.AddHuman(chosen->feet, zVEC3(0.0f, 0.0f, 1.0f), ai);
        ai->Init(sim.humanNpc);
        ai->StartStandAni();
        oCAIHuman::scenePlayer = sim.humanNpc;
        oCAniCtrl_Human::cameraEventHook = RecordCameraEvent;
        // Declared after sim, so the camera AI is destroyed while the world and the vobs it was
        // given still exist.
        std::unique_ptr<zCAICamera> cam(zSimFollowCamera(sim.level.world, sim.camera, sim.camVob, sim.humanNpc));
        zCSimKeysSession session(cam.get());
        size_t next = 0;
        for (int i = 0; i < frames; i++) {
            // The order within a frame matters: keys first, so the human AI meets them in this
            // frame; then the simulation; then the camera AI, which follows the figure where it
            // has just moved to.
            zSimPressKeys(keys, next, i);
            s_cameraEvents.clear();
            sim.Frame(stepMs);
            int done = 0;
            cam->DoAI(sim.camVob, done);
            std::string line = sim.TraceLine(i) + " | walk " + std::to_string(ai->walkMode) + " | cam " +
                               cam->GetMode().c_str();
            if (!s_cameraEvents.empty()) {
                line += " | camera";
                for (int code : s_cameraEvents) {
                    char hex[16];
                    // The # flag adds 0x except for zero, which prints as a plain 0. A 32-bit code
                    // needs at most 12 characters with the blank and the terminator.
                    std::snprintf(hex, sizeof hex, " %#x", unsigned(code));
                    line += hex;
                }
            }
            for (int noise : sim.humanNpc->noises)
                line += " | noise " + std::to_string(noise);
            // The character keeps its noises until they are cleared, so without this each line
            // would repeat those of earlier frames.
            sim.humanNpc->noises.clear();
            lines.push_back(line);
            // The default of -1 never equals i, nor does a value of frames or more; *shot is then
            // left as it was.
            if (i == shotFrame && shot)
                *shot = sim.Shot();
        }
        // Both globals are cleared while the character still exists, so neither outlives the run.
        oCAIHuman::scenePlayer = nullptr;
        oCAniCtrl_Human::cameraEventHook = nullptr;
    }
    zCAICamera::ResetStatics();
    // Releases keys the script pressed but never let go.
    std::memset(WinKeyState, 0, sizeof WinKeyState);
    return lines;
}
