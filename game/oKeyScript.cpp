// ============================================================================
//  oKeyScript.cpp - key scripts and the stepped clock
// ============================================================================
#include "oKeyScript.h"

#include "zError.h"

#include "hKeyNames.h"
#include "hWin32.h"
#include "winInput.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Replays scripted keys from the message pump and can drive the clock along with them. The text is
// parsed into events, the install stores them with the clock step and hooks DrivePump into
// winPumpHook, and from then on each pump counts up, advances the clock and injects the keys due.
// One set of state serves the whole program, so a new install replaces the former one and restarts
// the count.
std::vector<oTKeyScriptEvent> s_events;
int     s_pumps = 0;
int     s_clockStep = 0;

void DrivePump()
{
    ++s_pumps;
    // The clock moves before the keys go in: with a step of 20, keys for pump 3 follow 60 ms of
    // advance.
    if (s_clockStep > 0)
        hostAdvanceClock(DWORD(s_clockStep));
    // The whole list is scanned at each pump, so a script need not be sorted.
    for (const oTKeyScriptEvent& e : s_events)
        if (e.pump == s_pumps)
            hostInjectKey(e.key, e.down ? TRUE : FALSE);
}

} // namespace

std::vector<oTKeyScriptEvent> oParseKeyScript(const zTEXT& text)
{
    std::vector<oTKeyScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string pump, key, state, rest;
        if (!(words >> pump) || pump[0] == '#')
            continue;
        words >> key >> state;
        // Nine digits at most keep atoi within int: 999999999 fits, 9999999999 would not.
        const bool digits = pump.find_first_not_of("0123456789") == std::string::npos && pump.size() <= 9;
        const int code = hostKeyFromName(key.c_str());
        if (!digits || std::atoi(pump.c_str()) < 1 || code < 0 || code > 255 ||
            (state != "down" && state != "up") || (words >> rest)) {
            zLOG::Warn("C: key script: line " + zTEXT(number) + " is not \"pump key down|up\": " + zTEXT(line));
            continue;
        }
        events.push_back({std::atoi(pump.c_str()), code, state == "down" ? 1 : 0});
    }
    return events;
}

void oInstallRunDriver(std::vector<oTKeyScriptEvent> events, int clockStepMs)
{
    s_events = std::move(events);
    s_pumps = 0;
    s_clockStep = clockStepMs > 0 ? clockStepMs : 0;
    hostUseSteppedClock(s_clockStep > 0 ? TRUE : FALSE);
    winPumpHook = DrivePump;
}

void oInstallRunDriver()
{
    const char* script = getenv("SKARBEL_KEYSCRIPT");
    const char* step = getenv("SKARBEL_CLOCK_STEP");
    if ((!script || !*script) && (!step || !*step))
        return;
    std::vector<oTKeyScriptEvent> events;
    if (script && *script) {
        std::ifstream in(script, std::ios::binary);
        // Only a warning: the driver is still installed, with no events.
        if (!in)
            zLOG::Warn(zTEXT("C: key script \"") + script + "\" not found");
        std::ostringstream text;
        text << in.rdbuf();
        events = oParseKeyScript(text.str());
    }
    const int ms = step ? std::atoi(step) : 0;
    // A step of 1500, or "abc" read as 0, is reported and passed on as 0.
    if (step && *step && (ms <= 0 || ms > 1000))
        zLOG::Warn(zTEXT("C: SKARBEL_CLOCK_STEP \"") + step + "\" is no step of 1 to 1000 ms; the real clock runs");
    oInstallRunDriver(std::move(events), ms > 0 && ms <= 1000 ? ms : 0);
}

void oRemoveRunDriver()
{
    winPumpHook = nullptr;
    hostUseSteppedClock(FALSE);
    s_events.clear();
    s_pumps = 0;
    s_clockStep = 0;
}

int oGetRunDriverPumps() { return s_pumps; }
