// ============================================================================
//  zSimNpcSim.cpp - npcsim (see zSimNpcSim.h)
// ============================================================================
#include "zSimNpcSim.h"

#include "oAI_NpcManager.h"
#include "oFightAI.h"
#include "oItem.h"
#include "oMission.h"
#include "oMob.h"
#include "oNpc.h"
#include "oSessionManagers.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "win.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zParser.h"
#include "zRandom.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct zTSimWaypoint {
    const char*     name;
    float           x, y, z;
};

// The hall: the gate post by day, the far end of the hall by night, and the
// places between them.
const zTSimWaypoint kHallWaypoints[] = {
    { "OC1", 0.0f, 0.0f, 0.0f },
    { "OC2", 1200.0f, 0.0f, 900.0f },
    { "HALL_CENTRE", 600.0f, 0.0f, 450.0f },
    { "HALL_GATE", -300.0f, 0.0f, 0.0f },
};

class zCSimNpcSession : public oCGameSessionLink {
public:
    oCWorld*        GetWorld() override { return &world; }
    oCWorldClock*   GetWorldClock() override { return &clock; }
    oCWorld         world;
    oCWorldClock    clock;
};

std::vector<std::string>* s_log = nullptr;

// The NPC layer's report lines, from their module tag on.
void CollectLog(int isCommand, const zTEXT& text)
{
    if (isCommand || !s_log)
        return;
    const size_t tag = text.find("U:");
    if (tag != zTEXT::npos)
        s_log->push_back(std::string(text.c_str() + tag));
}

std::string Format(const char* format, double a, double b, double c)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void ChangeToScripts(int)
{
    zFILE_FILE dir;
    dir.SetPath("\\SCRIPTS\\");
    dir.ChangeDir();
}

// The clock's own scripts parser state restored when the run ends.
struct zTSimGlobals {
    zTSimGlobals() : link(ogameSessionLink), parser(ogameParser), hook(zLOG::viewerHook),
                     dirHook(zCScriptParser::changeDirHook) {}
    ~zTSimGlobals()
    {
        ogameSessionLink = link;
        ogameParser = parser;
        zLOG::viewerHook = hook;
        zCScriptParser::changeDirHook = dirHook;
        oCNpcStateMachine::clockOverride = nullptr;
        s_log = nullptr;
    }
    oCGameSessionLink* link;
    zCScriptParser* parser;
    void            (*hook)(int, const zTEXT&);
    void            (*dirHook)(int);
};

} // namespace

const std::vector<std::string>& zSimNpcScenarioNames()
{
    static const std::vector<std::string> names = { "hall" };
    return names;
}

bool zSimParseNpcPlacement(const std::string& text, zTSimNpcPlacement& out)
{
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size())
        return false;
    out.instance = text.substr(0, at);
    out.waypoint = text.substr(at + 1);
    return true;
}

std::vector<std::string> zSimRunNpcs(const zTSimNpcRun& run, std::string& error)
{
    if (std::find(zSimNpcScenarioNames().begin(), zSimNpcScenarioNames().end(), run.scenario) ==
        zSimNpcScenarioNames().end()) {
        error = "unknown scenario " + run.scenario;
        return {};
    }
    zTSimGlobals saved;
    zSRand(run.seed);
    winSeedRandom();
    for (unsigned i = 0; i < run.seed % 256; i++)
        (void)winRandom();

    auto session = std::make_unique<zCSimNpcSession>();
    ogameSessionLink = session.get();
    session->clock.SetTime(0, run.hour, run.minute);
    oCNpcStateMachine::clockOverride = &session->clock;

    // The scripts, compiled from the data's sources with the game's built-ins.
    zTEXT root = run.dataDir.c_str();
    std::replace(root.begin(), root.end(), '/', '\\');
    zFILE::ResetDirState();
    zFILE::SetRootDir(root);
    zCScriptParser::changeDirHook = &ChangeToScripts;
    ChangeToScripts(0);
    zCScriptParser parser;
    parser.SetStopOnError(0);
    parser.EnableTreeSave(0);
    parser.EnableTreeLoad(0);
    oDefineExternals(&parser, &session->clock);
    if (parser.Parse(run.scripts.c_str()) != 0 || parser.HasError()) {
        error = "the scripts " + run.scripts + " do not compile";
        zFILE::ResetDirState();
        return {};
    }
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_MOB", oCNpc::GetScriptBlockOffset());
    parser.Link();
    ogameParser = &parser;
    oLoadFightAI();

    std::vector<std::string> lines, log;
    s_log = &log;
    zLOG::viewerHook = &CollectLog;
    zLOG::SetViewerOutput(1);

    std::vector<std::unique_ptr<oCNpc>> npcs;
    for (const zTSimNpcPlacement& place : run.npcs) {
        const zTSimWaypoint* wp = nullptr;
        for (const zTSimWaypoint& w : kHallWaypoints)
            if (place.waypoint == w.name)
                wp = &w;
        const int index = parser.GetIndex(place.instance.c_str());
        if (!wp || !oCNpc::IsNpcInstance(index)) {
            error = "no NPC " + place.instance + " at a waypoint " + place.waypoint + " of " + run.scenario;
            npcs.clear();
            zFILE::ResetDirState();
            return {};
        }
        auto npc = std::make_unique<oCNpc>(index);
        npc->Enable(wp->x, wp->y, wp->z, nullptr);
        npcs.push_back(std::move(npc));
    }
    log.clear();

    zframeClock.frameTimeFloat = run.stepMs;
    zframeClock.frameTime = int(run.stepMs);
    for (int frame = 0; frame < run.frames; frame++) {
        session->clock.AdvanceBy(int(run.stepMs));
        for (const auto& npc : npcs) {
            npc->stateMachine.DoAI();
            const zVEC3 p = npc->GetWorldPosition();
            char head[64];
            std::snprintf(head, sizeof head, "%d %02d:%02d ", frame, session->clock.hour, session->clock.minute);
            std::string line = head + std::string(npc->GetInstanceName().c_str()) +
                               Format(" (%.1f, %.1f, %.1f)", p.x, p.y, p.z);
            line += " hp=" + std::to_string(npc->GetAttribute(NPC_ATR_HITPOINTS));
            line += " walk=" + std::to_string(npc->humanAI ? npc->humanAI->GetWalkMode() : 0);
            line += " fight=" + std::to_string(npc->GetFightMode());
            line += " state=" + std::string(npc->stateMachine.GetStateText().c_str());
            line += " queue=[";
            if (oCAI_NpcManager* manager = npc->npcManager) {
                const auto debug = manager->GetDebugInfoLines(0, 1);
                for (int i = 1; i < debug.GetNumInArray(); i++)
                    line += (i > 1 ? ", " : "") + std::string(debug[i].text.c_str());
            }
            line += "]";
            lines.push_back(line);
            for (const std::string& entry : log)
                lines.push_back("  log: " + entry);
            log.clear();
        }
    }
    for (auto& npc : npcs)
        npc->Disable();
    npcs.clear();
    oResetFightAI();
    zFILE::ResetDirState();
    return lines;
}
