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
#include "winInput.h"
#include "zConfig.h"
#include "zConfigScript.h"
#include "zCSPlayer.h"
#include "zModel.h"
#include "zMorphMesh.h"
#include "zModelVisuals.h"
#include "zCamera.h"
#include "zSimHuman.h"
#include "zSimLevel.h"
#include "zSimScript.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zParser.h"
#include "zRandom.h"
#include "zSound.h"
#include "oCSPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <unistd.h>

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
    // The room is a level of the kit, no game world: its characters keep their own.
    oCWorld*        GetWorld() override { return ownWorlds ? nullptr : &world; }
    oCWorldClock*   GetWorldClock() override { return &clock; }
    oCWorld         world;
    oCWorldClock    clock;
    bool            ownWorlds = false;
};

std::vector<std::string>* s_log = nullptr;

std::string Format(const char* format, double a, double b, double c)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// The NPC layer's report lines, from their module tag on; faults of any
// module from their level on.
void CollectLog(int isCommand, const zTEXT& text)
{
    if (isCommand || !s_log)
        return;
    for (int level : { zERR_FAULT, zERR_FATAL }) {
        const size_t at = text.find(zLOG::LevelPrefix(level));
        if (at != zTEXT::npos) {
            s_log->push_back("log: " + std::string(text.c_str() + at));
            return;
        }
    }
    const size_t tag = text.find("U:");
    if (tag != zTEXT::npos)
        s_log->push_back("log: " + std::string(text.c_str() + tag));
}

// A speech run's subtitles, in the frame's lines of their speaker.
void CollectSubtitle(oCAI_NpcHost* speaker, const zTEXT& text, int color)
{
    zCVob* vob = speaker ? speaker->GetHostVob() : nullptr;
    std::string line(text.c_str());
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (s_log)
        s_log->push_back("say: " + std::string(vob ? vob->GetName().c_str() : "") + " \"" + line + "\"" +
                         (color == -1 ? std::string() : " color " + std::to_string(color)));
}

// The length of a RIFF wave in milliseconds from its format's byte rate and
// its data chunk; 0 for a file that is no such wave.
float WaveMs(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[12];
    if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return 0.0f;
    uint32_t byteRate = 0;
    for (char chunk[8]; in.read(chunk, 8);) {
        const uint32_t size = uint8_t(chunk[4]) | uint8_t(chunk[5]) << 8 | uint8_t(chunk[6]) << 16 |
                              uint32_t(uint8_t(chunk[7])) << 24;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16))
                return 0.0f;
            byteRate = uint8_t(fmt[8]) | uint8_t(fmt[9]) << 8 | uint8_t(fmt[10]) << 16 |
                       uint32_t(uint8_t(fmt[11])) << 24;
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            return byteRate ? 1000.0f * float(size) / float(byteRate) : 0.0f;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
    }
    return 0.0f;
}

// The sound of a speech run: nothing is heard. A wave of the data's sound
// folders loads and plays for its length by the frame clock; any other name
// does not load. Loads, plays and releases go into the trace.
class zCSimSpeechFX : public zCSoundFX {
public:
    zCSimSpeechFX(const zTEXT& n, float length) : ms(length) { name = n; }
    int             Release() override
    {
        if (s_log)
            s_log->push_back("sound: release " + std::string(name.c_str()));
        delete this;
        return 0;
    }
    float           ms;
};

class zCSimSpeechSound : public zCSoundSystem {
public:
    explicit        zCSimSpeechSound(const std::string& data) : dataDir(data) {}
    zCSoundFX*      LoadSoundFX(const zTEXT& name) override
    {
        float ms = 0.0f;
        for (const char* folder : { "/sound/speech/", "/sound/" })
            if (ms <= 0.0f)
                ms = WaveMs(dataDir + folder + name.c_str());
        if (s_log)
            s_log->push_back("sound: " + std::string(name.c_str()) +
                             (ms > 0.0f ? Format(" loads, %.0f ms", ms, 0, 0) : std::string(" does not load")));
        return ms > 0.0f ? new zCSimSpeechFX(name, ms) : nullptr;
    }
    zTSoundHandle   PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot) override
    {
        if (s_log)
            s_log->push_back("sound: play " + std::string(sfx->name.c_str()) + " at " +
                             std::string(source ? source->GetName().c_str() : "") + " slot " + std::to_string(slot));
        auto* fx = dynamic_cast<zCSimSpeechFX*>(sfx);
        ends.push_back(zframeClock.totalTimeFloat + (fx ? fx->ms : 0.0f));
        return int(ends.size());
    }
    int             IsSoundActive(zTSoundHandle& handle) override
    {
        return handle > 0 && handle <= int(ends.size()) && zframeClock.totalTimeFloat < ends[size_t(handle - 1)];
    }
    void            DoSoundUpdate() override {}

    std::string     dataDir;
    std::vector<float> ends;                                    // per handle, clock ms
};

void ChangeToScripts(int)
{
    zFILE_FILE dir;
    dir.SetPath("\\SCRIPTS\\");
    dir.ChangeDir();
}

// The clock's own scripts parser state restored when the run ends.
struct zTSimGlobals {
    zTSimGlobals() : link(ogameSessionLink), parser(ogameParser), hook(zLOG::viewerHook),
                     dirHook(zCScriptParser::changeDirHook), sound(zsound),
                     subtitleTap(oCAI_NpcManager::subtitleTap) {}
    ~zTSimGlobals()
    {
        ogameSessionLink = link;
        ogameParser = parser;
        zLOG::viewerHook = hook;
        zCScriptParser::changeDirHook = dirHook;
        zsound = sound;
        oCAI_NpcManager::subtitleTap = subtitleTap;
        oCNpcStateMachine::clockOverride = nullptr;
        s_log = nullptr;
    }
    oCGameSessionLink* link;
    zCScriptParser* parser;
    void            (*hook)(int, const zTEXT&);
    void            (*dirHook)(int);
    zCSoundSystem*  sound;
    void            (*subtitleTap)(oCAI_NpcHost*, const zTEXT&, int);
};


constexpr float kFigureRoot = 100.0f;                           // the runner's figure: its root over its feet

// Where an NPC is put: feet and facing.
struct zTSimSpot {
    zVEC3           feet;
    zVEC3           at = zVEC3(0.0f, 0.0f, 1.0f);
};

// A waypoint of the hall's table, of the world's way net, or any vob by name.
std::optional<zTSimSpot> FindSpot(zCWorld* world, const std::string& name)
{
    // "X,Y,Z" or "X,Y,Z,DEGREES": the feet there, facing the turn about the
    // up axis from +Z.
    float x = 0.0f, y = 0.0f, z = 0.0f, degrees = 0.0f;
    int used3 = -1, used4 = -1;
    std::sscanf(name.c_str(), "%f,%f,%f%n,%f%n", &x, &y, &z, &used3, &degrees, &used4);
    const int length = int(name.size());
    if ((used3 == length || used4 == length) && std::isfinite(x) && std::isfinite(y) && std::isfinite(z) &&
        std::isfinite(degrees)) {
        const float a = degrees * 0.017453292f;
        return zTSimSpot{ zVEC3(x, y, z), zVEC3(std::sin(a), 0.0f, std::cos(a)) };
    }
    if (!world) {
        for (const zTSimWaypoint& w : kHallWaypoints)
            if (name == w.name)
                return zTSimSpot{ zVEC3(w.x, w.y, w.z) };
        return std::nullopt;
    }
    zTEXT text = name.c_str();
    zCVob* vob = nullptr;
    if (zCWayNet* net = world->GetWayNet())
        if (zCWayNode* node = net->FindWayNodeByName(text))
            vob = node->GetVob();
    if (!vob)
        vob = world->FindVobByName(name.c_str());
    if (!vob)
        return std::nullopt;
    zVEC3 at = vob->GetWorldAtVector();
    at.y = 0.0f;
    return zTSimSpot{ vob->GetWorldPosition(), at.Length() > 0.0f ? at : zVEC3(0.0f, 0.0f, 1.0f) };
}

// An NPC whose model the scripts did not load walks on the runner's figure.
// The figure is built at its first use.
void GiveFigure(oCNpc* npc, zCModelPrototype*& figure)
{
    if (!figure)
        figure = zSimBuildHumanFigure();
    figure->refCtr++;
    auto* model = new zCModel(figure);
    model->rootPosLocal = zVEC3(0.0f, kFigureRoot, 0.0f);
    npc->SetVisual(model);                                      // the NPC's to release
}

// The human AI of an NPC in a level: made anew for one that got the figure
// (the AI it was made with knew no model); after a load the AI read from
// the savegame is bound to the NPC's figure again (one in flight starts
// no stand: its flight's AI keeps its look).
void BindHumanAI(oCNpc* npc, bool figured, bool loaded, bool flying = false)
{
    if (figured && !loaded) {
        zCAIBase* bare = npc->ai;
        npc->ai = nullptr;
        npc->humanAI = nullptr;
        delete bare;
    }
    if (loaded && npc->humanAI)
        npc->humanAI->InitKeepingWalkMode(npc);
    else
        npc->CreateHumanAI();
    npc->humanAI->SetCollisionEnabled(1);
    if (!flying)
        npc->humanAI->StartStandAni();
}

// The NPC of the run a placement named so, else the first of that
// instance; null: none. `names`: the placements' names, in the run's order.
oCNpc* FindRunNpc(const std::vector<oCNpc*>& npcs, const std::vector<std::string>& names, const std::string& word)
{
    for (size_t i = 0; i < npcs.size() && i < names.size(); i++)
        if (names[i] == word)
            return npcs[i];
    for (oCNpc* n : npcs)
        if (std::string(n->GetInstanceName().c_str()) == word)
            return n;
    return nullptr;
}

// A command script's line queued on its NPC; false for a verb or arguments
// it does not know. `npcs`: the run's, for the verbs that name another.
bool QueueCommand(oCNpc* npc, const std::vector<std::string>& w, const std::vector<oCNpc*>& npcs,
                  const std::vector<std::string>& names)
{
    oCAI_NpcManager* m = npc->npcManager ? npc->npcManager : npc->CreateNpcManager();
    auto number = [&](size_t i, float& out) {
        char* end = nullptr;
        out = i < w.size() ? std::strtof(w[i].c_str(), &end) : 0.0f;
        return i < w.size() && end && *end == '\0';
    };
    auto place = [&](zVEC3& out) { return number(2, out.x) && number(3, out.y) && number(4, out.z); };
    const std::string& verb = w[1];
    float f = 0.0f;
    zVEC3 p;
    if (verb == "goroute" && w.size() == 3) {
        m->QueueGoRoute(w[2].c_str());
    } else if (verb == "goto" && (w.size() == 5 || (w.size() == 6 && w[5] == "stop")) && place(p)) {
        m->QueueRobustTrace(p, w.size() == 6 ? 1 : 0, 0);
    } else if (verb == "turn" && w.size() == 3 && number(2, f)) {
        auto* c = new oCAI_NpcCommand(AIT_TURN);
        c->value1.f = f;
        m->AppendNpcCommand(c);
    } else if (verb == "wait" && w.size() == 3 && number(2, f)) {
        m->QueueWait(f);
    } else if (verb == "walkmode" && w.size() == 3 && number(2, f)) {
        m->QueueSetWalkMode(int(f));
    } else if ((verb == "jumpforward" || verb == "climbup") && w.size() == 5 && place(p)) {
        auto* c = new oCAI_NpcCommand(verb == "climbup" ? AIT_CLIMBUP : AIT_JUMPFORWARD);
        c->pos = p;
        m->AppendNpcCommand(c);
    } else if (verb == "say" && w.size() >= 4) {
        std::string text = w[3];
        for (size_t i = 4; i < w.size(); i++)
            text += " " + w[i];
        m->QueuePlaySound(w[2].c_str(), text.c_str());
    } else if (verb == "playani" && w.size() <= 3) {
        m->QueuePlayAni(w.size() == 3 ? w[2].c_str() : "");
    } else if (verb == "attitude" && w.size() == 3 && number(2, f)) {
        npc->SetAttitude(int(f));
        npc->SetTmpAttitude(int(f));
    } else if (verb == "output" && w.size() == 3 && number(2, f)) {
        m->QueueOutput(int(f));
    } else if (verb == "cutscene" && w.size() == 3) {
        m->QueuePlayCutscene(w[2].c_str());
    } else if ((verb == "enemy" || verb == "grab") && w.size() == 3) {
        oCNpc* other = FindRunNpc(npcs, names, w[2]);
        if (!other || other == npc)
            return false;
        if (verb == "enemy") {
            npc->SetEnemy(other);
        } else {
            auto* c = new oCAI_NpcCommand(AIT_START_GRAB);
            c->SetTargetVob(other);
            m->AppendNpcCommand(c);
        }
    } else {
        return false;
    }
    return true;
}

// The faces the head of an NPC's model shows, its random ones (blinking)
// and those blending out left out (nothing draws the run, so nothing
// advances a face to its end).
std::string FaceText(oCNpc* npc)
{
    zCModel* model = npc->GetModel();
    zCModelNodeState* headNode = model ? model->FindNode("BIP01 HEAD") : nullptr;
    zCVisual* head = headNode ? headNode->nodeVisual : nullptr;
    std::string text;
    if (!head || head->visualKind != zVISUAL_KIND_MORPHMESH)
        return text;
    auto* mesh = static_cast<zCMorphMesh*>(head);
    for (int i = 0; i < mesh->aniChannels.GetNumInArray(); i++) {
        const zCMorphMesh::zTMorphAniInst* channel = mesh->aniChannels[i];
        const zCMorphAni* ani = channel && channel->state != zCMorphMesh::zMORPH_BLEND_OUT ? channel->ani : nullptr;
        bool random = false;
        for (int r = 0; ani && r < mesh->randAniList.GetNumInArray(); r++)
            random = random || mesh->randAniList[r].ani == ani;
        if (ani && !random)
            text += (text.empty() ? "" : ", ") + std::string(ani->aniName.c_str());
    }
    return text;
}

// The frame's trace line of an NPC; in a speech run with its cutscene flag,
// its queue's mode and its faces.
std::string TraceLine(int frame, const oCWorldClock& clock, oCNpc* npc, const std::string& name, bool speech)
{
    const zVEC3 p = npc->GetWorldPosition();
    char head[64];
    std::snprintf(head, sizeof head, "%d %02d:%02d ", frame, clock.hour, clock.minute);
    std::string line = head + (name.empty() ? "" : name + "=") + std::string(npc->GetInstanceName().c_str()) + Format(" (%.1f, %.1f, %.1f)", p.x, p.y, p.z);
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
    if (zCModel* model = npc->GetModel()) {
        line += " anis=[";
        bool first = true;
        for (int i = 0; i < model->numActiveAnis; i++) {
            const zCModelAniInst* ani = model->aniChannels[i];
            if (!ani || !ani->protoAni || ani->IsFadingOut())
                continue;
            line += (first ? "" : ", ") + std::string(ani->protoAni->aniName.c_str());
            first = false;
        }
        line += "]";
    }
    if (speech) {
        line += " cutscene=" + std::to_string(npc->aiHost.IsInCutscene());
        line += " mode=" + std::to_string(npc->npcManager ? npc->npcManager->GetExecMode() : 2);
        line += " face=[" + FaceText(npc) + "]";
    }
    return line;
}

} // namespace

bool zSimCompileGameScripts(const std::string& dataDir, const std::string& scripts, zCScriptParser& parser,
                            oCWorldClock* clock, std::string& error)
{
    zTEXT root = dataDir.c_str();
    std::replace(root.begin(), root.end(), '/', '\\');
    zFILE::ResetDirState();
    zFILE::SetRootDir(root);
    zCScriptParser::changeDirHook = &ChangeToScripts;
    ChangeToScripts(0);
    parser.SetStopOnError(0);
    parser.EnableTreeSave(0);
    parser.EnableTreeLoad(0);
    parser.EnableImageSave(0);                                  // runs side by side read the folder: no image written
    oDefineExternals(&parser, clock);
    if (parser.Parse(scripts.c_str()) != 0 || parser.HasError()) {
        error = "the scripts " + scripts + " do not compile";
        return false;
    }
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_MOB", oCNpc::GetScriptBlockOffset());
    parser.Link();
    return true;
}

const std::vector<std::string>& zSimNpcScenarioNames()
{
    static const std::vector<std::string> names = { "hall", "room" };
    return names;
}

bool zSimParseNpcPlacement(const std::string& text, zTSimNpcPlacement& out)
{
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size())
        return false;
    const size_t is = text.find('=');
    const size_t from = is < at ? is + 1 : 0;
    if (is < at && (is == 0 || from == at))
        return false;
    out.name = is < at ? text.substr(0, is) : std::string();
    out.instance = text.substr(from, at - from);
    out.waypoint = text.substr(at + 1);
    return true;
}


namespace {

// What a run holds beyond the session: the room's level, the scratch copy
// of the data, the figure, the NPCs, the onlooker; released in order.
struct zTSimNpcStage {
    ~zTSimNpcStage()
    {
        for (oCNpc* npc : npcs)
            npc->Disable();
        for (oCNpc* npc : npcs)
            delete npc;
        npcs.clear();
        if (oCNpc::player == onlooker.get())
            oCNpc::player = nullptr;
        if (zCRenderCamera::activeCam == &quakeCamera)
            zCRenderCamera::activeCam = nullptr;
        if (figure)
            figure->Release();
        if (modelVisuals)
            zUninstallModelVisuals();
        if (configured)
            zconfig.Clear();
        std::error_code ec;
        if (!previousDir.empty())
            std::filesystem::current_path(previousDir, ec);
        if (!scratch.empty())
            std::filesystem::remove_all(scratch, ec);
        zFILE::ResetDirState();
        std::memset(WinKeyState, 0, sizeof WinKeyState);        // no key left down for what runs next
    }
    std::unique_ptr<zCSimLevel> room;
    std::vector<oCNpc*> npcs;                                   // the player first; the stage's
    std::vector<std::string> names;                             // their placements' names, in that order
    std::unique_ptr<oCNpc> onlooker;
    // With the scripts' models in a level the current camera, out of the
    // world at the first NPC's start, so that what shakes it shows in the
    // trace (the figure's runs walk as they did without a camera).
    zCRenderCamera  quakeCamera;
    std::unique_ptr<zCVob> quakeVob;
    zCModelPrototype* figure = nullptr;
    bool            modelVisuals = false, configured = false;
    std::string     scratch;
    std::filesystem::path previousDir;
};

// The level of a run in a fresh session: none in the hall, the room built
// in code, or the world file read; false when the world file cannot be read.
bool MakeLevel(const zTSimNpcRun& run, zCSimNpcSession& session, zTSimNpcStage& stage, zCWorld*& world)
{
    world = nullptr;
    if (!run.world.empty()) {
        if (!session.world.LoadWorldArchive(run.world.c_str(), zWLD_LOAD_GAME_STARTUP) ||
            !session.world.GetBspTree().GetRoot())
            return false;
        world = &session.world;
    } else if (run.scenario == "room") {
        stage.room = std::make_unique<zCSimLevel>();
        stage.room->MovementRoom();
        world = &stage.room->world;
        session.ownWorlds = true;
    }
    return true;
}

// --save-at: the session saves its game as the game does (the vobs of its
// world, BINARY) and goes with its NPCs and level; a fresh session, its
// clock set to the saved time, makes the level again and loads the
// savegame over it. The NPCs are found again by their vob ids, in the run's
// order, and in a level get their figure and human AI back (the savegame
// keeps no visual the runner built). False with `error` set when the
// savegame does not bring every NPC back.
bool SaveAndLoad(const zTSimNpcRun& run, std::unique_ptr<zCSimNpcSession>& session, zTSimNpcStage& stage,
                 zCWorld*& world, std::string& error)
{
    static const char* const kSaveGame = "SAVEGAME0.TVX";
    zCWorld* saved = world ? world : &session->world;
    saved->SaveWorldArchive(kSaveGame, zWLD_SAVE_GAME_SAVED_DYN, 1, 0);
    std::vector<int> ids;
    for (oCNpc* npc : stage.npcs)
        ids.push_back(npc->GetID());
    for (oCNpc* npc : stage.npcs)
        npc->Disable();
    for (oCNpc* npc : stage.npcs)
        delete npc;
    stage.npcs.clear();
    oCNpc::player = nullptr;

    auto fresh = std::make_unique<zCSimNpcSession>();
    fresh->clock = session->clock;
    ogameSessionLink = fresh.get();
    oCNpcStateMachine::clockOverride = &fresh->clock;
    stage.room.reset();
    session = std::move(fresh);
    if (!MakeLevel(run, *session, stage, world)) {
        error = "cannot load the world " + run.world + " again";
        return false;
    }
    zCWorld* target = world ? world : &session->world;
    if (!target->LoadWorldArchive(kSaveGame, zWLD_LOAD_GAME_SAVED_DYN)) {
        error = std::string("cannot read the savegame ") + kSaveGame;
        return false;
    }
    for (int id : ids) {
        auto* npc = dynamic_cast<oCNpc*>(target->FindVobByID(id));
        if (!npc || std::find(stage.npcs.begin(), stage.npcs.end(), npc) != stage.npcs.end()) {
            error = "the savegame lost the NPC of vob id " + std::to_string(id);
            return false;
        }
        stage.npcs.push_back(npc);
        npc->debugAI = run.perceptionLog ? 1 : 0;
        if (!world)
            continue;
        const bool figured = !npc->GetModel();
        if (figured)
            GiveFigure(npc, stage.figure);
        // One saved in flight flies on under its flight's AI: its physics
        // stays, and its human AI waits aside for the landing.
        const bool flying = npc->ai && npc->ai != npc->humanAI;
        if (!flying) {
            npc->EnablePhysics(false);
            npc->SetDynamicCollision(false);
        }
        BindHumanAI(npc, figured, true, flying);
    }
    if (!oCNpc::player && stage.onlooker)
        oCNpc::player = stage.onlooker.get();
    return true;
}

} // namespace

std::vector<std::string> zSimRunNpcs(const zTSimNpcRun& run, std::string& error)
{
    const bool inWorldFile = !run.world.empty();
    if (!inWorldFile && std::find(zSimNpcScenarioNames().begin(), zSimNpcScenarioNames().end(), run.scenario) ==
                            zSimNpcScenarioNames().end()) {
        error = "unknown scenario " + run.scenario;
        return {};
    }
    std::vector<zTSimCommand> commands;
    if (!run.commands.empty() && !zSimReadScript(run.commands, commands, error))
        return {};
    zTSimGlobals saved;
    zCClassRegistration itemClasses(zGetItemClassList()), npcClasses(zGetNpcClassList()),
        npcAIClasses(zGetNpcAIClassList());                     // the command queue's, which savegames hold
    zSRand(run.seed);
    winSeedRandom();
    for (unsigned i = 0; i < run.seed % 256; i++)
        (void)winRandom();
    std::memset(WinKeyState, 0, sizeof WinKeyState);

    auto session = std::make_unique<zCSimNpcSession>();
    ogameSessionLink = session.get();
    session->clock.SetTime(0, run.hour, run.minute);
    oCNpcStateMachine::clockOverride = &session->clock;
    zTSimNpcStage stage;

    // A world file and the scripts' models are read through the
    // configuration of a scratch copy of the data; the scripts come from the
    // same copy, and a savegame goes into it.
    std::string dataDir = run.dataDir;
    if (inWorldFile || run.saveAt >= 0 || run.scriptModels || run.speech) {
        stage.scratch = (std::filesystem::temp_directory_path() / ("npcsim-" + std::to_string(::getpid()))).string();
        if (!zSimCopyData(run.dataDir, stage.scratch, error))
            return {};
        std::error_code ec;
        stage.previousDir = std::filesystem::current_path(ec);
        std::filesystem::current_path(stage.scratch, ec);
        zInstallConfigScript();
        zconfig.Init(zTEXT());
        stage.configured = true;
        dataDir = stage.scratch;
    }

    // The scripts, compiled from the data's sources with the game's built-ins.
    zCScriptParser parser;
    if (!zSimCompileGameScripts(dataDir, run.scripts, parser, &session->clock, error))
        return {};
    ogameParser = &parser;
    oLoadFightAI();

    // Speech: the traced sound, the subtitles, and the cutscene player with
    // the data's cutscenes and its library of lines.
    std::unique_ptr<zCSimSpeechSound> speechSound;
    std::unique_ptr<CCSPlayer> csPlayer;
    if (run.speech) {
        speechSound = std::make_unique<zCSimSpeechSound>(dataDir);
        zsound = speechSound.get();
        oCAI_NpcManager::subtitleTap = &CollectSubtitle;
        csPlayer = std::make_unique<CCSPlayer>();
    }

    zCWorld* world = nullptr;
    if (!MakeLevel(run, *session, stage, world)) {
        error = "cannot load the world " + run.world + " from " + run.dataDir + "/worlds";
        oResetFightAI();
        return {};
    }

    std::vector<std::string> lines, log;
    s_log = &log;
    zLOG::viewerHook = &CollectLog;
    zLOG::SetViewerOutput(1);

    // With the scripts' models the loaders come first: the NPCs wear what
    // their instances name.
    if (world && run.scriptModels) {
        zInstallModelVisuals();
        stage.modelVisuals = true;
    }
    std::vector<zTSimNpcPlacement> placements = run.npcs;
    // In a level the NPCs wear the runner's figure: the models the scripts
    // name are not read (the loaders come after the NPCs).
    if (run.hasPlayer)
        placements.insert(placements.begin(), run.player);
    for (const zTSimNpcPlacement& place : placements) {
        const std::optional<zTSimSpot> spot = FindSpot(world, place.waypoint);
        const int index = parser.GetIndex(place.instance.c_str());
        if (!spot || !oCNpc::IsNpcInstance(index)) {
            error = "no NPC " + place.instance + " at a waypoint " + place.waypoint + " of " +
                    (inWorldFile ? run.world : run.scenario);
            oResetFightAI();
            return {};
        }
        auto* npc = new oCNpc(index);
        stage.npcs.push_back(npc);
        stage.names.push_back(place.name);
        if (!place.name.empty())
            npc->SetName(place.name.c_str());
        npc->debugAI = run.perceptionLog ? 1 : 0;
        const bool figured = world && !npc->GetModel();
        if (figured)
            GiveFigure(npc, stage.figure);
        // The root over the feet: the figure's, or the model's own.
        const float root = figured ? kFigureRoot : npc->GetModel() ? -npc->GetModel()->GetBBox3D().mins.y : 0.0f;
        const zVEC3 at = spot->feet + zVEC3(0.0f, root, 0.0f);
        npc->Enable(at.x, at.y, at.z, nullptr, world);
        npc->FaceDirection(spot->at);
        npc->EnablePhysics(false);                              // the human AI carries it (the hall: it stays put)
        npc->SetDynamicCollision(false);
        if (world)
            BindHumanAI(npc, figured, false);
    }
    if (world && !stage.modelVisuals) {
        zInstallModelVisuals();
        stage.modelVisuals = true;
    }
    if (world && run.scriptModels && !stage.npcs.empty()) {
        stage.quakeVob = std::make_unique<zCVob>();
        stage.quakeVob->SetWorldPosition(stage.npcs.front()->GetWorldPosition());
        stage.quakeCamera.SetVob(stage.quakeVob.get());
        zCRenderCamera::activeCam = &stage.quakeCamera;
    }
    if (run.hasPlayer) {
        oCNpc::player = stage.npcs.front();
    } else if (world) {
        stage.onlooker = std::make_unique<oCNpc>();
        oCNpc::player = stage.onlooker.get();
    }
    log.clear();

    zframeClock.frameTimeFloat = run.stepMs;
    zframeClock.frameTime = int(run.stepMs);
    size_t nextKey = 0;
    for (int frame = 0; frame < run.frames; frame++) {
        session->clock.AdvanceBy(int(run.stepMs));
        zSimPressKeys(run.keys, nextKey, frame);
        for (const zTSimCommand& c : commands) {
            if (c.frame != frame)
                continue;
            oCNpc* npc = FindRunNpc(stage.npcs, stage.names, c.words[0]);
            if (c.words.size() < 2 || !npc || !QueueCommand(npc, c.words, stage.npcs, stage.names)) {
                error = run.commands + ": frame " + std::to_string(frame) + ": no command \"" + c.words[0] +
                        (c.words.size() > 1 ? " " + c.words[1] : "") + " ...\" for an NPC of the run";
                oResetFightAI();
                return {};
            }
        }
        if (world || run.speech) {
            zframeClock.frameTime = uint32_t(run.stepMs);
            zframeClock.SetFrameTime(run.stepMs);
        }
        for (size_t i = 0; i < stage.npcs.size(); i++) {
            oCNpc* npc = stage.npcs[i];
            // Nothing is drawn: the scripts' models count as in view, so that
            // their idle animations run on as the camera would see them.
            if (zCModel* model = run.scriptModels ? npc->GetModel() : nullptr)
                model->modelDistToCam = 0.0f;
            if (world)
                npc->DoFrameActivity();
            else
                npc->stateMachine.DoAI();
            lines.push_back(TraceLine(frame, session->clock, npc, i < stage.names.size() ? stage.names[i] : std::string(),
                                     run.speech));
            for (const std::string& entry : log)
                lines.push_back("  " + entry);
            log.clear();
        }
        // Nothing draws the run, so nothing runs a shake down: each quake
        // shows in the frame it starts.
        if (stage.quakeCamera.shakeFactor > 0.0f) {
            const zVEC3& amp = stage.quakeCamera.shakeAmplitude;
            lines.push_back(Format("  quake (%.2f, %.2f, %.2f)", amp.x, amp.y, amp.z));
            stage.quakeCamera.shakeFactor = 0.0f;
        }
        if (frame == run.shotFrame && run.shot && world && !stage.npcs.empty()) {
            zCVob* centre = stage.npcs.front();
            const std::vector<zCVob*> figures(stage.npcs.begin(), stage.npcs.end());
            *run.shot = zSimTopDownShot(*world, centre, figures, centre->GetWorldPosition().y + 300.0f);
        }
        if (frame == run.saveAt) {
            if (!SaveAndLoad(run, session, stage, world, error)) {
                oResetFightAI();
                return {};
            }
            for (const std::string& entry : log)                // the load's reports close the frame
                lines.push_back("  " + entry);
            log.clear();
        }
    }
    oResetFightAI();
    return lines;
}
