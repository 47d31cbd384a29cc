// ============================================================================
//  zSimBuiltins.cpp - npcsim's built-ins suite (see zSimBuiltins.h)
// ============================================================================
#include "zSimBuiltins.h"

#include "oAI_NpcManager.h"
#include "oGame_ExternalsKit.h"
#include "oItem.h"
#include "oMission.h"
#include "oNpc.h"
#include "oVisFX.h"
#include "oSessionManagers.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zRandom.h"
#include "zView.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// ---- What a case leaves -----------------------------------------------------------------------------------------

struct zTSimCaseRecord {
    std::vector<std::string> lines;
    int             checks = 0;
    int             failures = 0;
    // Off while the fixture is built and torn down, so their log output stays out of the trace. It
    // gates lines only; Check goes on counting without it.
    bool            collecting = false;
};

// The case being run, or null between cases, when Trace and Check do nothing. The hooks and
// built-ins are plain functions and find the record here.
zTSimCaseRecord* s_record = nullptr;
oCWorldClock*   s_clock = nullptr;

void Trace(const std::string& line)
{
    if (s_record && s_record->collecting)
        s_record->lines.push_back(line);
}

// A report from its level on: "Info U:Skript: ...".
void CollectLog(int isCommand, const zTEXT& text)
{
    if (isCommand)
        return;
    static const char* const kLevels[] = { "Info:", "Warn:", "Fault:", "Fatal:" };
    for (const char* level : kLevels) {
        // The levels are tried in table order, so a text holding two of them is filed under the
        // one listed first, wherever it stands in the text. A text with no level leaves no line.
        const size_t at = text.find(level);
        if (at == zTEXT::npos)
            continue;
        // Whatever precedes the level is cut and the spaces after it shrink to one: "12:00 Warn:
        // 0 U:AI: x" becomes "log: Warn 0 U:AI: x".
        size_t from = at + std::char_traits<char>::length(level);
        while (from < text.size() && text[from] == ' ')
            from++;
        Trace("log: " + std::string(level, std::char_traits<char>::length(level) - 1) + " " +
              std::string(text.c_str() + from));
        return;
    }
}

// The compiler's first complaint, for the report of a set that does not compile.
std::string s_parseError;

void CollectParseError(int isCommand, const zTEXT& text)
{
    const size_t at = text.find("U:PAR:");
    // Only the first match is kept, as later ones find s_parseError filled. Parser texts
    // containing "..." are passed over.
    if (!isCommand && at != zTEXT::npos && s_parseError.empty() && text.find("...") == zTEXT::npos)
        s_parseError = text.c_str() + at;
}

void CollectPrint(const zTEXT& text)
{
    Trace("print: " + std::string(text.c_str()));
}

// ---- The test-only built-ins --------------------------------------------------------------------------------------

void Check(bool ok, const std::string& label, const std::string& got, const std::string& wanted)
{
    // A passed check only raises the count; a failed one also puts a FAIL line into the trace, at
    // the point of the case where it happened.
    if (!s_record)
        return;
    s_record->checks++;
    if (ok)
        return;
    s_record->failures++;
    Trace("FAIL " + label + ": got " + got + ", wanted " + wanted);
}

int T_Expect()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    zTEXT label;
    int got = 0, wanted = 0;
    // Parameters come off the parser's stack last one first. A script calls T_Expect(got, wanted,
    // label), so the label is read first and the value under test last; the other built-ins here
    // read theirs in the same reversed order.
    parser->GetParameter(label);
    parser->GetParameter(wanted);
    parser->GetParameter(got);
    Check(got == wanted, label.c_str(), std::to_string(got), std::to_string(wanted));
    return 0;
}

int T_ExpectText()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    zTEXT label, got, wanted;
    parser->GetParameter(label);
    parser->GetParameter(wanted);
    parser->GetParameter(got);
    // Both texts are quoted so that an empty one, or one ending in a space, can be seen in the
    // FAIL line.
    Check(got == wanted, label.c_str(), "\"" + std::string(got.c_str()) + "\"", "\"" + std::string(wanted.c_str()) + "\"");
    return 0;
}

int T_SetTime()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    int hour = 0, minute = 0;
    // T_SetTime(8, 30) yields 30 first and then 8. The day is set to 0 whatever it was before.
    parser->GetParameter(minute);
    parser->GetParameter(hour);
    if (s_clock)
        s_clock->SetTime(0, hour, minute);
    return 0;
}

int T_SetDebug()
{
    int on = 0;
    zCScriptParser::GetCurrent()->GetParameter(on);
    zCView::s_debugInfo = on ? 1 : 0;
    return 0;
}

int T_Bind()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    // The instance is the second argument and so is read before the name. Binding lets a case
    // replace what the fixture put into SELF, OTHER or ITEM, or fill VICTIM, which starts out
    // null.
    void* object = parser->GetInstance();
    zTEXT name;
    parser->GetParameter(name);
    // The names the fixture binds are upper case too, so a case may write the name in either case.
    name.ToUpper();
    parser->SetInstanceByName(name, object);
    return 0;
}

int T_MissionStatus()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    int mission = 0;
    parser->GetParameter(mission);
    // Stays -1 when no mission in the list has this instance; the first one that matches decides.
    int status = -1;
    for (oCMission* m = oCMission::GetList(); m; m = m->next)
        if (m->instance == mission) {
            status = m->GetStatus();
            break;
        }
    parser->SetReturnInt(status);
    return 0;
}

// The program state of an NPC, -1 for none.
int T_ProgramState()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    oCNpc* npc = oCNpc::FindLive(parser->GetInstance());
    parser->SetReturnInt(npc ? npc->stateMachine.GetProgramState() : -1);
    return 0;
}

// 1 when the first NPC has the second as its enemy.
int T_IsEnemy()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    // The second argument comes off first, hence the enemy before the NPC. If either is not a live
    // NPC the answer is 0, so two nulls do not count as a match.
    oCNpc* enemy = oCNpc::FindLive(parser->GetInstance());
    oCNpc* npc = oCNpc::FindLive(parser->GetInstance());
    parser->SetReturnInt(npc && enemy && npc->enemy == enemy ? 1 : 0);
    return 0;
}

void DefineTestExternals(zCScriptParser& parser)
{
    // The type after the name is the return type; then come the parameters in the order a script
    // writes them, closed by 0. They must agree with what the function reads, in reverse.
    parser.DefineExternal("T_Expect", T_Expect, zPAR_TYPE_VOID, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_STRING, 0);
    parser.DefineExternal("T_ExpectText", T_ExpectText, zPAR_TYPE_VOID, zPAR_TYPE_STRING, zPAR_TYPE_STRING,
                          zPAR_TYPE_STRING, 0);
    parser.DefineExternal("T_SetTime", T_SetTime, zPAR_TYPE_VOID, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser.DefineExternal("T_SetDebug", T_SetDebug, zPAR_TYPE_VOID, zPAR_TYPE_INT, 0);
    parser.DefineExternal("T_Bind", T_Bind, zPAR_TYPE_VOID, zPAR_TYPE_STRING, zPAR_TYPE_INSTANCE, 0);
    parser.DefineExternal("T_MissionStatus", T_MissionStatus, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser.DefineExternal("T_ProgramState", T_ProgramState, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, 0);
    parser.DefineExternal("T_IsEnemy", T_IsEnemy, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, zPAR_TYPE_INSTANCE, 0);
}

// ---- A queued command in words ------------------------------------------------------------------------------------

std::string Number(float value)
{
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 250.0 prints as "250", 1234567 as
    // "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    return buffer;
}

// A word of a command is a float when it reads as one of sane size, else the int.
std::string ValueText(oTAIValue value)
{
    const float f = std::fabs(value.f);
    // Small integers read as floats are tiny: the bits of 5 make about 7e-45, far below 1e-4, so
    // "5" is printed. The bits of -1 make a NaN, which isfinite turns away, so "-1" is printed. A
    // real 0.5 passes and prints as "0.5".
    if (std::isfinite(value.f) && f >= 1e-4f && f <= 1e9f)
        return Number(value.f);
    return std::to_string(value.i);
}

std::string VecText(const zVEC3& v)
{
    return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
}

std::string CommandText(oCAI_NpcCommand& c)
{
    std::string text = oCAI_NpcManager::GetTypeName(c.commandType);
    // Fields at zero or empty are left out, here and below, so a line shows just what the command
    // sets. The test is on the integer view, which is also 0 for a float 0.0.
    if (c.value1.i != 0)
        text += " " + ValueText(c.value1);
    if (!c.name.empty())
        text += " \"" + std::string(c.name.c_str()) + "\"";
    if (!c.text.empty())
        text += " text=\"" + std::string(c.text.c_str()) + "\"";
    const int ints[] = { c.intArg1, c.intArg2, c.intArg3, c.intArg4, c.intArg5 };
    for (int i = 0; i < 5; i++)
        if (ints[i] != 0)
            text += " i" + std::to_string(i + 1) + "=" + std::to_string(ints[i]);
    if (c.value2.i != 0)
        text += " v2=" + ValueText(c.value2);
    if (c.flag != 0)
        text += " flag=" + std::to_string(c.flag);
    if (c.pos != zVEC3(0, 0, 0))
        text += " pos=" + VecText(c.pos);
    if (c.dir != zVEC3(0, 0, 0))
        text += " dir=" + VecText(c.dir);
    if (zCVob* target = c.GetTargetVob()) {
        // An NPC is named by its script instance, any other object by its vob name.
        oCNpc* npc = oCNpc::FindLive(target);
        const zTEXT name = npc ? npc->GetInstanceName() : zTEXT(target->GetName());
        text += " target=" + std::string(name.c_str());
    }
    return text;
}

// ---- The world of a case ----------------------------------------------------------------------------------------------

class zCSimBuiltinsSession : public oCGameSessionLink {
public:
    // The world is a member, so this pointer holds only as long as the session, which the fixture
    // owns. Each case thus has a world of its own.
    oCWorld*        GetWorld() override { return &world; }
    oCWorldClock*   GetWorldClock() override { return s_clock; }
    oCWorld         world;
};

struct zTSimPlace {
    const char*     name;
    float           x, z;
};

// The order matters: the first entry becomes the player and the hero of the missions, and
// TraceQueues prints in this order. Each name must be an NPC instance of the suite.
const zTSimPlace kNpcs[] = {
    { "T_HERO", 0.0f, 0.0f },
    { "T_GUILD3", 200.0f, 0.0f },
    { "T_GUILD14", 400.0f, 0.0f },
    { "T_GUILD19", 0.0f, 600.0f },
    { "T_GUILD20", 0.0f, 900.0f },
    { "T_GUILD14B", 600.0f, 300.0f },                           // the smith's mate
};

const zVEC3 kNoisePos(300.0f, 0.0f, 300.0f);                    // where the last noise was made

// The fixture links these by index: A to B and A to C. There is no direct link from B to C, so a
// route between them goes through A.
const zTSimPlace kWaypoints[] = {
    { "T_WP_A", 0.0f, 0.0f },
    { "T_WP_B", 500.0f, 0.0f },
    { "T_WP_C", 0.0f, 800.0f },
};

// Builds the surroundings of one case and takes them down again, so that no case sees what another
// left. The constructor reports trouble through the error text and returns early; the object still
// counts as built, so the destructor runs and has to cope with one that is half filled.
class zCSimBuiltinsFixture {
public:
    zCSimBuiltinsFixture(zCScriptParser& parser, std::string& error) : parser(parser)
    {
        ogameSessionLink = &session;
        session.world.LoadWorld("T_EMPTY.TVX", 0);             // no such file: the world is the game's, empty
        // The clock is shared by all cases, so a time set by an earlier one is put back to noon of
        // day 0 here.
        s_clock->SetTime(0, 12, 0);
        oCNpcStateMachine::clockOverride = s_clock;
        oCNpc::ResetStatics();

        for (const zTSimPlace& p : kNpcs) {
            const int index = parser.GetIndex(p.name);
            if (!oCNpc::IsNpcInstance(index)) {
                error = std::string("the suite has no NPC ") + p.name;
                return;
            }
            auto npc = std::make_unique<oCNpc>(index);
            // The places are flat: each has x and z only, and the height is 0.
            npc->Enable(p.x, 0.0f, p.z, nullptr);
            npcs.push_back(std::move(npc));
        }
        npcs[0]->SetAsPlayer();

        zCWayNet* net = session.world.GetWayNet();
        std::vector<zCWayNode*> nodes;
        for (const zTSimPlace& p : kWaypoints) {
            auto* vob = new zCVobWaypoint;
            vob->SetName(p.name);
            vob->SetWorldPosition(zVEC3(p.x, 0.0f, p.z));
            auto* node = new zCWayNode;
            node->InitFromVob(vob);
            net->AddWayNode(node);
            nodes.push_back(node);
        }
        net->ConnectWayNodes(nodes[0], nodes[1]);
        net->ConnectWayNodes(nodes[0], nodes[2]);

        const int itemIndex = parser.GetIndex("T_ITEM_LOOSE");
        if (itemIndex < 0) {
            error = "the suite has no item T_ITEM_LOOSE";
            return;
        }
        looseItem = std::make_unique<oCItem>(itemIndex, 1);
        looseItem->SetWorldPosition(zVEC3(250.0f, 0.0f, 100.0f));
        // The world's list gets a plain pointer while looseItem keeps the ownership, so the
        // destructor must take the item off the list before freeing it.
        session.world.AddToVobList(looseItem.get());

        oCNpc* self = Npc("T_GUILD3");
        // What an NPC perceives is written by hand and differs by NPC: T_GUILD3 has T_GUILD14, the
        // item and the hero, while T_GUILD14 has T_GUILD3 and T_GUILD14B but not the hero.
        // Changing a list or its order can change what the cases find.
        self->vobList = { Npc("T_GUILD14"), looseItem.get(), Npc("T_HERO") };
        Npc("T_GUILD14")->vobList = { Npc("T_GUILD3"), Npc("T_GUILD14B") };
        oCNpc::lastNoisePos = kNoisePos;

        const int held = parser.GetIndex("T_MIS_HELD"), other = parser.GetIndex("T_MIS_OTHER");
        if (!oCMission::FindOrCreate(npcs[0].get(), self, held) || !oCMission::FindOrCreate(npcs[0].get(), self, other)) {
            error = "the suite's missions T_MIS_HELD and T_MIS_OTHER are not of C_MISSION";
            return;
        }
        // Both missions exist in the mission list, but only T_MIS_HELD is also in a slot of the
        // hero, which gives cases one of each kind.
        npcs[0]->MissionSlots()[0] = held;

        offer.SetPartners(self, npcs[0].get());
        omissionOffer = &offer;

        // Each case starts with T_GUILD3 as SELF and the hero as OTHER. VICTIM is cleared on
        // purpose.
        parser.SetInstanceByName("SELF", self);
        parser.SetInstanceByName("OTHER", npcs[0].get());
        parser.SetInstanceByName("ITEM", looseItem.get());
        parser.SetInstanceByName("VICTIM", nullptr);
        zCView::s_debugInfo = 0;
    }

    ~zCSimBuiltinsFixture()
    {
        // The script instances go first, so that no symbol still points at an NPC or the item when
        // these are freed below.
        parser.SetInstanceByName("SELF", nullptr);
        parser.SetInstanceByName("OTHER", nullptr);
        parser.SetInstanceByName("ITEM", nullptr);
        parser.SetInstanceByName("VICTIM", nullptr);
        omissionOffer = nullptr;
        oCMission::DeleteAll();
        // Null when the constructor gave up before making the item.
        if (looseItem) {
            oCVobList& list = session.world.GetVobList();
            const int index = list.Search(looseItem.get());
            if (index >= 0)
                list.RemoveIndex(index);
        }
        // All NPCs are disabled before the first is freed, since their lists and enemies may refer
        // to one another.
        for (auto& npc : npcs)
            npc->Disable();
        npcs.clear();
        looseItem.reset();
        oCNpc::ResetStatics();
        oCNpc::lastNoisePos = zVEC3(0.0f);
        oCNpcStateMachine::clockOverride = nullptr;
        ogameSessionLink = nullptr;
        zCView::s_debugInfo = 0;
    }

    // Finds an NPC by its instance name, null when there is none. The constructor uses the result
    // unchecked, which holds as long as the names it asks for stand in kNpcs.
    oCNpc* Npc(const char* name)
    {
        for (auto& npc : npcs)
            if (npc->GetInstanceName() == name)
                return npc.get();
        return nullptr;
    }

    // Every NPC's queue that holds a command, in the order of the NPCs.
    void TraceQueues()
    {
        // Runs after the case function has returned and before collecting is switched off, so it
        // shows the commands still waiting at that point. NPCs with no manager or an empty queue
        // get no line.
        for (auto& npc : npcs) {
            oCAI_NpcManager* manager = npc->npcManager;
            if (!manager || manager->GetNumCommands() == 0)
                continue;
            std::string line = "queue " + std::string(npc->GetInstanceName().c_str()) + ":";
            for (int i = 0; i < manager->GetNumCommands(); i++)
                line += (i ? ", " : " ") + CommandText(*static_cast<oCAI_NpcCommand*>(manager->GetCommand(i)));
            Trace(line);
        }
    }

private:
    zCScriptParser& parser;
    // Declared before the NPCs and the item, and so destroyed after them.
    zCSimBuiltinsSession session;
    std::vector<std::unique_ptr<oCNpc>> npcs;
    std::unique_ptr<oCItem> looseItem;
    oCMissionOffer  offer;
};

// ---- The run ------------------------------------------------------------------------------------------------------------

// The game's classes come from the game's scripts, the cases from the suite.
const char* const kGameScriptsDir = "\\DATA\\SCRIPTS\\GAME\\";
const char* const kSuiteDir = "\\NPC\\TESTS\\SCRIPTS\\";
const char* const kScriptsDir = "\\DATA\\SCRIPTS\\";                      // the effect scripts a spell's look needs
// Where ChangeToScripts goes. The hook's signature has no room for a directory, so whoever starts
// a parse sets it here beforehand.
const char*     s_scriptsDir = kSuiteDir;

void ChangeToScripts(int)
{
    zFILE_FILE dir;
    dir.SetPath(s_scriptsDir);
    dir.ChangeDir();
}

bool ParseFrom(zCScriptParser& parser, const char* dir, const char* file)
{
    s_scriptsDir = dir;
    ChangeToScripts(0);
    // Success takes both a zero return and no recorded error.
    return parser.Parse(file) == 0 && !parser.HasError();
}

// The process-wide state the run changes, back as it was when it ends.
struct zTSimSaved {
    // The constructor takes the values as they are, so the object has to exist before the run
    // changes any of them. As the first local of zSimRunBuiltins it is also destroyed last, on the
    // early returns as well as at the end.
    zTSimSaved() : link(ogameSessionLink), parser(ogameParser), hook(zLOG::viewerHook),
                   dirHook(zCScriptParser::changeDirHook), tap(oExternals::printTap), debug(zCView::s_debugInfo) {}
    ~zTSimSaved()
    {
        ogameSessionLink = link;
        ogameParser = parser;
        zLOG::viewerHook = hook;
        zCScriptParser::changeDirHook = dirHook;
        oExternals::printTap = tap;
        zCView::s_debugInfo = debug;
        // A return out of the middle of a case skips the reset in the loop, so the pointer to that
        // case's record is dropped here.
        s_record = nullptr;
        s_clock = nullptr;
        CFXVis_Base::FreeVisualFXParser();
        zFILE::ResetDirState();
    }
    oCGameSessionLink* link;
    zCScriptParser* parser;
    void            (*hook)(int, const zTEXT&);
    void            (*dirHook)(int);
    void            (*tap)(const zTEXT&);
    int             debug;
};

} // namespace

bool zSimRunBuiltins(const std::string& sourceDir, unsigned seed, zTSimBuiltinsResult& result, std::string& error)
{
    zTSimSaved saved;
    zTEXT root = sourceDir.c_str();
    // The script directories above are written with backslashes and begin with one, so the root is
    // brought to the same form: "/work/src" becomes "\work\src".
    std::replace(root.begin(), root.end(), '/', '\\');
    zFILE::ResetDirState();
    zFILE::SetRootDir(root);
    zCScriptParser::changeDirHook = &ChangeToScripts;

    zCScriptParser parser;
    parser.SetStopOnError(0);
    parser.EnableTreeSave(0);
    parser.EnableTreeLoad(0);
    parser.EnableImageSave(0);                                  // the source tree gets no image
    oCNpc::InstallKind();
    // The cases' clock, set anew for each; it outlives the run, as the
    // built-ins keep the clock of their registration.
    static oCWorldClock clock;
    s_clock = &clock;
    // Built-ins are defined before anything is parsed, so that the scripts can call them by name.
    oDefineExternals(&parser, &clock);
    DefineTestExternals(parser);
    // The text is static and only ever filled when empty, so a complaint from an earlier run would
    // otherwise hide this one's.
    s_parseError.clear();
    zLOG::viewerHook = &CollectParseError;
    zLOG::SetViewerOutput(1);
    // The classes come first because the suite builds on them; if they fail, the suite is not
    // parsed at all.
    if (!ParseFrom(parser, kGameScriptsDir, "GAME_CLASSES.D") || !ParseFrom(parser, kSuiteDir, "BUILTINS.SRC")) {
        error = "the suite " + sourceDir + "/npc/tests/scripts/BUILTINS.SRC does not compile: " + s_parseError;
        return false;
    }
    // Possible only once the parse has defined both classes, and done before Link and before the
    // first NPC or item is made.
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
    parser.Link();
    ogameParser = &parser;
    s_scriptsDir = kScriptsDir;                                 // the spells the cases learn look themselves up
    CFXVis_Base::InitVisualFXParser();

    std::vector<int> cases;
    for (int i = 0; i < parser.GetSymbolTable().GetCount(); i++) {
        const zCScriptSymbol* symbol = parser.GetSymbol(i);
        // rfind from position 0 accepts the prefix only at the very start: CASE_GIVE is taken,
        // T_CASE_GIVE is not. Cases run in symbol table order.
        if (symbol->type == zPAR_TYPE_FUNC && !symbol->HasFlag(zPAR_FLAG_EXTERNAL) &&
            symbol->name.rfind("CASE_", 0) == 0)
            cases.push_back(i);
    }
    // An empty suite is an error, or it would pass without having checked anything.
    if (cases.empty()) {
        error = "the suite has no CASE_ function";
        return false;
    }

    // The hook changes hands here: until now it gathered compile errors, from here on it feeds the
    // log lines of the cases.
    zLOG::viewerHook = &CollectLog;
    oExternals::printTap = &CollectPrint;
    for (int index : cases) {
        zTSimCaseRecord record;
        s_record = &record;
        {
            // The inner block ends the fixture's life while s_record is still valid. The error
            // text must be empty when the run starts, since any text in it is taken for a failure
            // of the fixture.
            zCSimBuiltinsFixture fixture(parser, error);
            if (!error.empty())
                return false;
            // Every case starts from the same seed, so its random draws do not depend on the cases
            // before it.
            zSRand(seed);                                       // what the fixture drew is no case's
            record.collecting = true;
            Trace("== " + std::string(parser.GetSymbol(index)->name.c_str()));
            zCScriptParser::CallScriptFunction(&parser, index);
            fixture.TraceQueues();
            record.collecting = false;
        }
        s_record = nullptr;
        // The result is added to and not cleared, so the caller should pass a fresh one.
        result.lines.insert(result.lines.end(), record.lines.begin(), record.lines.end());
        result.cases++;
        result.checks += record.checks;
        result.failures += record.failures;
    }
    // True means that every case was run, not that the checks passed; for that the caller looks at
    // result.failures.
    return true;
}

bool zSimReadBuiltinsExpected(const std::string& sourceDir, std::vector<std::string>& lines, std::string& error)
{
    const std::string dir = sourceDir + "/npc/tests/scripts/";
    std::ifstream list(dir + "BUILTINS.EXPECT");
    if (!list) {
        error = "cannot read " + dir + "BUILTINS.EXPECT";
        return false;
    }
    // BUILTINS.EXPECT is a list of file names, and the files' lines are joined in its order, which
    // should therefore follow the order of the cases.
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        if (name.empty() || name.rfind("//", 0) == 0)
            continue;
        std::ifstream in(dir + name);
        if (!in) {
            error = "cannot read " + dir + name;
            return false;
        }
        for (std::string line; std::getline(in, line);) {
            // A trailing carriage return is cut so that files with either line ending compare
            // alike. Blank lines are kept here, unlike in the list, as they are part of the
            // expected text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    return true;
}
