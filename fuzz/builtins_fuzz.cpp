// ============================================================================
//  builtins_fuzz.cpp - the game's script built-ins called with any arguments
//
//  At start-up every registered built-in gets a script function of its own
//  that passes its parameters on, with its instance parameters taken from
//  the global instances FZ_ARG0..7. Per input the bytes pick up to 48 calls:
//  one byte the built-in, one byte per parameter its value - ints from
//  INT_MIN to bad and good symbol indexes, floats with NaN and the
//  infinities, texts empty, 1 KB long or with bytes >= 0x80, objects an NPC,
//  the player, an item in the world or in an inventory, a mob, a plain vob
//  or nothing. Counts of items are capped at 100. The parser goes on after
//  its errors; nothing may crash or leak, and every command the calls
//  queued is of a known type.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzScratch.h"
#include "oNpcFuzz.h"

#include "oItem.h"
#include "oMission.h"
#include "oMob.h"
#include "oNews.h"
#include "oNpc.h"
#include "oSessionManagers.h"
#include "oSpell.h"
#include "oVisFX.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxCalls = 48;
constexpr int kObjectSlots = 8;                                 // FZ_ARG0..7
constexpr int kMaxCount = 100;

const char kPrelude[] = R"(
instance FZ_SWORD(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_SWORD; };
instance FZ_ARROW(C_ITEM) { mainCategory = ITEM_CAT_MUNITION; };
instance FZ_HERO(C_NPC) { guild = 3; attribute[ATR_HITPOINTS] = 10; };
instance Spell_Fireball(C_SPELL) { stepTime = 10; spellCategory = 2; };
class C_PERCEPTION { var int priority[22]; };
instance PERC_DEFAULT(C_PERCEPTION) { priority[0] = 1; };
func void ZS_FUZZ() { };
instance FZ_RESULT(C_ITEM);
var string FZ_TEXT;
)";

// One built-in as the fuzzer calls it: its wrapper and its parameter types.
struct oTFuzzBuiltin {
    std::string     name;
    int             wrapper = -1;
    std::vector<int> types;
};

struct oTFuzzSet {
    zCScriptParser  parser;
    oCWorldClock    clock;
    std::vector<oTFuzzBuiltin> builtins;
    std::vector<int> ints;
};

const char* TypeWord(int type)
{
    switch (type) {
    case zPAR_TYPE_FLOAT:  return "float";
    case zPAR_TYPE_STRING: return "string";
    default:               return "int";
    }
}

// The wrapper of one built-in: "func <result> FZ_W<n>(params) { ... };".
std::string Wrapper(const oTFuzzBuiltin& b, int n, int result)
{
    std::string params, args;
    int objects = 0;
    for (size_t i = 0; i < b.types.size(); i++) {
        const int type = b.types[i];
        const std::string p = "p" + std::to_string(i);
        if (i)
            args += ", ";
        if (type == zPAR_TYPE_INSTANCE) {
            args += "FZ_ARG" + std::to_string(objects++ % kObjectSlots);
            continue;
        }
        if (type == zPAR_TYPE_FUNC) {
            args += "ZS_FUZZ";
            continue;
        }
        params += std::string(params.empty() ? "" : ", ") + "var " + TypeWord(type) + " " + p;
        args += p;
    }
    const std::string call = b.name + "(" + args + ")";
    const char* resultWord = result == zPAR_TYPE_INT ? "int" : result == zPAR_TYPE_STRING ? "string" : "void";
    const std::string head =
        std::string("func ") + resultWord + " FZ_W" + std::to_string(n) + "(" + params + ") { ";
    switch (result) {
    case zPAR_TYPE_INT:
    case zPAR_TYPE_STRING: return head + "return " + call + "; };\n";
    case zPAR_TYPE_INSTANCE: return head + "FZ_RESULT = " + call + "; };\n";
    default: return head + call + "; };\n";
    }
}

oTFuzzSet* MakeSet()
{
    auto* set = new oTFuzzSet;
    zCScriptParser& parser = set->parser;
    parser.SetStopOnError(0);
    oDefineExternals(&parser, &set->clock);
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/GAME/GAME_CLASSES.D", std::ios::binary);
    std::stringstream classes;
    classes << in.rdbuf();
    std::string text = classes.str() + kPrelude;
    for (int i = 0; i < kObjectSlots; i++)
        text += "instance FZ_ARG" + std::to_string(i) + "(C_NPC);\n";
    std::vector<int> results;
    for (int i = 0; i < parser.GetSymbolTable().GetCount(); i++) {
        const zCScriptSymbol* symbol = parser.GetSymbol(i);
        if (!symbol->HasFlag(zPAR_FLAG_EXTERNAL) || symbol->type != zPAR_TYPE_FUNC)
            continue;
        oTFuzzBuiltin b;
        b.name = symbol->name;
        for (int p = 0; p < int(symbol->ele); p++)
            b.types.push_back(parser.GetSymbol(i + 1 + p)->type);
        results.push_back(int(symbol->GetOffset()));
        set->builtins.push_back(b);
    }
    for (size_t n = 0; n < set->builtins.size(); n++)
        text += Wrapper(set->builtins[n], int(n), results[n]);
    if (parser.ParseText(text.c_str(), "BUILTINSFUZZ.D") != 0 || parser.HasError())
        abort();                                                // the wrappers must compile
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
    parser.Link();
    if (parser.HasError())
        abort();
    for (size_t n = 0; n < set->builtins.size(); n++)
        set->builtins[n].wrapper = parser.GetIndex(("FZ_W" + std::to_string(n)).c_str());
    set->ints = { 0, 1, -1, 2, 3, 6, 8, 11, 12, 63, 64, 127, 128, 129, 1000, -100, INT_MIN, INT_MAX, 999999,
                  parser.GetIndex("FZ_SWORD"), parser.GetIndex("FZ_ARROW"), parser.GetIndex("FZ_HERO"),
                  parser.GetIndex("ZS_FUZZ"), parser.GetIndex("FZ_TEXT"), parser.GetIndex("SPELL_FIREBALL") };
    return set;
}

const float kFloats[] = { 0.0f, 1.5f, -1.0f, NAN, INFINITY, -INFINITY, 1e30f, -1e30f, FLT_MIN, 0.001f };

const std::string& Text(int pick)
{
    static const std::vector<std::string> texts = {
        "", "WP_A", "WP_B", "ZS_FUZZ", std::string(1024, 'A'), "\x80\xe4\xff", "X", "X.CSS", "A.B", "$FUZZ",
        "DEBUG", "T_STAND", "FZ_SWORD", "BIP01 HEAD",
    };
    return texts[size_t(pick) % texts.size()];
}

// The session of one input: its world with a way net, NPCs (one the player),
// items, a mob and a plain vob.
class oCFuzzSession : public oCGameSessionLink {
public:
    explicit oCFuzzSession(zCScriptParser& parser) : previous(ogameSessionLink)
    {
        ogameSessionLink = this;
        world = std::make_unique<oCWorld>();
        for (int i = 0; i < 2; i++) {
            auto* vob = new zCVobWaypoint;
            vob->SetName(i ? "WP_B" : "WP_A");
            vob->SetWorldPosition(zVEC3(float(i * 300), 0, 0));
            world->InsertVob(vob);
            auto* node = new zCWayNode;
            node->InitFromVob(vob);
            world->GetWayNet()->AddWayNode(node);
        }
        const int hero = parser.GetIndex("FZ_HERO");
        for (int i = 0; i < 2; i++) {
            npcs[i] = new oCNpc;
            npcs[i]->BindScriptInstance(hero, 0);
            npcs[i]->Enable(float(i * 200), 0, 0, nullptr, world.get());
        }
        npcs[1]->SetAsPlayer();
        looseItem = new oCItem(parser.GetIndex("FZ_SWORD"), 1);
        looseItem->InsertInWorld(zVEC3(50, 0, 0), nullptr, world.get());
        heldItem = npcs[0]->InsertIntoInventory(new oCItem(parser.GetIndex("FZ_ARROW"), 1));
        mob = new oCMob;
        world->InsertVob(mob);
        plainVob = new zCVob;
        world->InsertVob(plainVob);
    }
    ~oCFuzzSession() override
    {
        for (oCNpc* npc : npcs)
            delete npc;                                         // their inventories with them
        world.reset();                                          // every vob still in it
        ogameSessionLink = previous;
    }

    oCWorld*        GetWorld() override { return world.get(); }
    oCNewsSystem*   GetNewsSystem() override { return &news; }

    void* Object(int pick) const
    {
        void* const objects[] = { npcs[0], npcs[1], looseItem, heldItem, mob, plainVob, nullptr };
        return objects[size_t(pick) % std::size(objects)];
    }

    // Every command on every NPC's queue is of a known type.
    bool QueuesKnown() const
    {
        for (oCNpc* npc : npcs)
            for (int i = 0; npc->npcManager && i < npc->npcManager->GetNumCommands(); i++) {
                const auto* command = static_cast<const oCAI_NpcCommand*>(npc->npcManager->GetCommand(i));
                if (command->commandType < 0 || command->commandType >= AIT_NUM_TYPES)
                    return false;
            }
        return true;
    }

    std::unique_ptr<oCWorld> world;
    oCNewsSystem    news;
    oCNpc*          npcs[2] = {};
    oCItem*         looseItem = nullptr;
    void*           heldItem = nullptr;                         // may be merged away: only an address
    oCMob*          mob = nullptr;
    zCVob*          plainVob = nullptr;

private:
    oCGameSessionLink* previous;
};

oTFuzzSet* s_set = nullptr;

// Every spell's look, bare, after the shipped effect classes: the spells the
// built-ins teach are made with their looks.
void LoadSpellLooks()
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/VISUALFX/VISUALFX_CLASSES.D", std::ios::binary);
    std::stringstream classes;
    classes << in.rdbuf();
    std::string looks;
    for (int id = 0; id < kSpellNumIDs; id++)
        looks += std::string("instance SPELLFX_") + CSpl_Spell::GetSpellName(id) + " (CFX_BASE) {};\n";
    const std::string list = "VFXCLASSES.D\nVFX.D\n";
    const std::string classText = classes.str();
    zFuzzWriteFile("visualfx.src", reinterpret_cast<const uint8_t*>(list.data()), list.size());
    zFuzzWriteFile("VFXCLASSES.D", reinterpret_cast<const uint8_t*>(classText.data()), classText.size());
    zFuzzWriteFile("VFX.D", reinterpret_cast<const uint8_t*>(looks.data()), looks.size());
    CFXVis_Base::InitVisualFXParser();
    atexit([] { CFXVis_Base::FreeVisualFXParser(); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("builtinsfuzz");
    LoadSpellLooks();
    oCItem::InstallKind();
    oCMob::InstallKind();
    s_set = MakeSet();
    ogameParser = &s_set->parser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    zCScriptParser& parser = s_set->parser;
    s_set->clock.SetTime(0, 12, 0);
    {
        oCFuzzSession session(parser);
        size_t at = 0;
        auto next = [&]() -> int { return at < size ? data[at++] : 0; };
        for (int call = 0; call < kMaxCalls && at < size; call++) {
            const oTFuzzBuiltin& b = s_set->builtins[size_t(next()) % s_set->builtins.size()];
            std::vector<zTScriptArg> args;
            int objects = 0;
            for (size_t p = 0; p < b.types.size(); p++) {
                const int pick = next();
                switch (b.types[p]) {
                case zPAR_TYPE_INT: {
                    int value = s_set->ints[size_t(pick) % s_set->ints.size()];
                    if (b.name == "CREATEINVITEMS" && p == 2)
                        value = std::clamp(value, -kMaxCount, kMaxCount);
                    args.emplace_back(value);
                    break;
                }
                case zPAR_TYPE_FLOAT: args.emplace_back(kFloats[size_t(pick) % std::size(kFloats)]); break;
                case zPAR_TYPE_STRING: args.emplace_back(zTEXT(Text(pick))); break;
                case zPAR_TYPE_INSTANCE:
                    parser.SetInstanceByName(zTEXT("FZ_ARG") + zTEXT(objects++ % kObjectSlots), session.Object(pick));
                    break;
                default: break;                                 // a func: the wrapper names one
                }
            }
            parser.CallScriptFunctionArgs(b.wrapper, args.data(), int(args.size()));
        }
        if (!session.QueuesKnown())
            abort();
    }
    for (int i = 0; i < kObjectSlots; i++)
        parser.SetInstanceByName(zTEXT("FZ_ARG") + zTEXT(i), nullptr);
    parser.SetInstanceByName("FZ_RESULT", nullptr);
    parser.SetInstanceByName("SELF", nullptr);
    parser.SetInstanceByName("OTHER", nullptr);
    parser.SetInstanceByName("ITEM", nullptr);
    return 0;
}
