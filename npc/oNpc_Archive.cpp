// ============================================================================
//  oNpc_Archive.cpp - the character in world files and savegames
//
//  A world file keeps a character as its vob and the name of its script
//  instance: loading binds a new character to it and the scripts give it
//  everything else. A savegame keeps its whole state besides: attributes,
//  missions, status timers, what it pushes, carries and fights, its
//  inventory, its body slots, its state machine and its command queue.
// ============================================================================
#include "oNpc.h"

#include "oScriptObject.h"
#include "zArchiver.h"
#include "zError.h"
#include "zModel.h"
#include "zParser.h"
#include "zVobRigidBody.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kFightModes = 10;                                 // 0 none ... 9 psi
constexpr int kDefaultFightMode = 0;

zTEXT Key(const char* prefix, int index, const char* suffix = "")
{
    return zTEXT(prefix) + zTEXT(index) + suffix;
}

// Raw entries hold little-endian words, written byte by byte.
void PutLE32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetLE32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void WriteWords(zCArchiver& arc, const char* name, const int32_t* words, int count)
{
    uint8_t bytes[200];
    for (int i = 0; i < count; ++i)
        PutLE32(bytes + 4 * i, uint32_t(words[i]));
    arc.WriteRaw(name, bytes, uint32_t(4 * count));
}

// A missing entry keeps the words as they were.
void ReadWords(zCArchiver& arc, const char* name, int32_t* words, int count)
{
    uint8_t bytes[200];
    for (int i = 0; i < count; ++i)
        PutLE32(bytes + 4 * i, uint32_t(words[i]));
    arc.ReadRaw(name, bytes, uint32_t(4 * count));
    for (int i = 0; i < count; ++i)
        words[i] = int32_t(GetLE32(bytes + 4 * i));
}

void WriteBits(zCArchiver& arc, const char* name, uint64_t bits)
{
    const int32_t words[2] = {int32_t(uint32_t(bits)), int32_t(uint32_t(bits >> 32))};
    WriteWords(arc, name, words, 2);
}

void ReadBits(zCArchiver& arc, const char* name, uint64_t& bits)
{
    int32_t words[2] = {int32_t(uint32_t(bits)), int32_t(uint32_t(bits >> 32))};
    ReadWords(arc, name, words, 2);
    bits = uint64_t(uint32_t(words[0])) | uint64_t(uint32_t(words[1])) << 32;
}

void WriteFloats(zCArchiver& arc, const char* name, const float* values, int count)
{
    int32_t words[3];
    std::memcpy(words, values, sizeof(float) * size_t(count));
    WriteWords(arc, name, words, count);
}

void ReadFloats(zCArchiver& arc, const char* name, float* values, int count)
{
    int32_t words[3];
    std::memcpy(words, values, sizeof(float) * size_t(count));
    ReadWords(arc, name, words, count);
    std::memcpy(values, words, sizeof(float) * size_t(count));
}

// An int entry that must lie in first..last: else reported, the default.
int ReadRanged(zCArchiver& arc, const char* name, int first, int last, int current, int fallback, const zTEXT& who)
{
    int value = current;
    arc.ReadInt(name, value);
    if (value >= first && value <= last)
        return value;
    zLOG::Warn(zTEXT("U:NPC:Load: ") + name + " " + zTEXT(value) + " of " + who + " is none of " + zTEXT(first)
               + ".." + zTEXT(last) + ": " + zTEXT(fallback) + " taken");
    return fallback;
}

// An object entry that must hold a T (a game vob, a character): anything else
// is reported and put aside, and the field takes none. What it names lives in
// its world (read before or after this entry) or in an inventory; the
// character only points at it. One the entry itself made is put aside as
// well: should it enter no world nor inventory, it goes once the archive is
// read, and no character points at it then.
template <class T>
T* ReadTyped(zCArchiver& arc, const char* name, const zTEXT& who)
{
    zCObject* object = arc.ReadObject(name, nullptr);
    if (!object)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(object)) {
        if (arc.WasLastObjectNew())
            zCVob::PutObjectAside(typed, nullptr);
        return typed;
    }
    zLOG::Warn(zTEXT("U:NPC:Load: ") + name + " of " + who + " holds an object of another class: none taken");
    zCVob::PutObjectAside(object, nullptr);
    return nullptr;
}

// Whether that very item lies in the inventory (found by address alone: it
// may be anything the archive named).
bool HoldsItem(const oCNpcInventory2& inventory, const zCVob* vob)
{
    for (int category = 0; category < oCNpcInventory2::kNumCategories; ++category)
        for (const oTItemList* at = inventory.GetCategoryList(category); at; at = at->next)
            if (static_cast<const zCVob*>(at->data) == vob)
                return true;
    return false;
}

} // namespace

// ---- The name it is archived under -----------------------------------------------------------------------
// The name the character was bound or read with; a character bound before
// that name was kept falls back to its symbol. Never "(Error)": a name the
// scripts lack is reported and kept, so that a later load reports it again.
zTEXT oCNpc::GetArchiveInstanceName() const
{
    const zTEXT name = instanceName.empty() ? oScriptObject::InstanceName(instance) : instanceName;
    if (name.empty())
        zLOG::Warn("U:NPC:Save:Instance not found : ");                         // never bound
    else if (!ogameParser || ogameParser->GetIndex(name) < 0)
        zLOG::Fault("U:NPC:Save:Instance not found : " + name);
    return name;
}

// ---- Archive ---------------------------------------------------------------------------------------------
void oCNpc::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);                                                        // 1
    arc.WriteString("npcInstance", GetArchiveInstanceName());                   // 2
    if (!arc.InSaveGame())                                                      // 3
        return;
    arc.WriteBool("player", player == this);
    for (int i = 0; i < NPC_ATR_COUNT; ++i)
        arc.WriteInt(Key("atr", i).c_str(), block.attribute[i]);
    arc.WriteInt("memoryFlag", block.memoryFlag);
    arc.WriteInt("guild", block.guild);
    arc.WriteInt("level", block.level);
    arc.WriteInt("exp", block.exp);
    for (int i = 0; i < kNumMissionSlots; ++i)
        arc.WriteInt(Key("mission", i).c_str(), block.mission[i]);
    arc.WriteInt("talents", block.talents);
    arc.WriteInt("fightTalents", block.fightTalents);
    arc.WriteInt("fightTactic", block.fightTactic);
    arc.WriteInt("fightMode", block.fightMode);
    WriteWords(arc, "scriptVars", block.scriptVars, 50);
    arc.WriteString("scriptWp", block.scriptWp.Get());
    arc.WriteInt("attitude", attitude);
    arc.WriteInt("tmpAttitude", tmpAttitude);
    arc.WriteInt("nameNr", nameNr);
    WriteBits(arc, "spells", spells);
    WriteBits(arc, "spellRunning", spellRunning);
    arc.WriteObject("pushVob", pushVob);
    arc.WriteObject("carryVob", carryVob);
    arc.WriteObject("enemySlotHolder", enemySlotHolder);
    arc.WriteInt("enemySlots", enemySlots);
    arc.WriteFloat("enemySlotDegree", enemySlotDegree);
    arc.WriteFloat("enemySlotDist", enemySlotDist);
    arc.WriteObject("enemy", enemy);
    arc.WriteBool("moveLock", moveLock);
    arc.WriteBool("wounded", wounded);
    arc.WriteBool("drunk", drunk);
    arc.WriteInt("drunkTime", drunkTime);
    arc.WriteBool("mad", mad);
    arc.WriteInt("madTime", madTime);
    arc.WriteInt("healTime", healTime);
    arc.WriteInt("manaTime", manaTime);
    arc.WriteInt("willTime", willTime);
    arc.WriteBool("canTeleport", canTeleport);
    WriteFloats(arc, "targetTeleport", targetTeleport, 3);
    inventory.Archive(arc);
    for (int i = 0; i < NPC_SLOT_COUNT; ++i) {
        const oSNpcSlot& slot = bodySlots[i];
        const int used = slot.used && slot.vob;
        arc.WriteBool(Key("invSlot", i, "Used").c_str(), used);
        if (!used)
            continue;
        arc.WriteInt(Key("invSlot", i, "Node2").c_str(), slot.linkedSlot);
        arc.WriteBool(Key("invSlot", i, "InInv").c_str(), slot.inInventory);
        arc.WriteObject(Key("invSlot", i, "Vob").c_str(), slot.vob);
        arc.WriteFloat(Key("invSlot", i, "Rx").c_str(), slot.rotX);
        arc.WriteFloat(Key("invSlot", i, "Ry").c_str(), slot.rotY);
        arc.WriteFloat(Key("invSlot", i, "Rz").c_str(), slot.rotZ);
    }
    stateMachine.Archive(arc);
    arc.WriteObject("npcManager", npcManager);
}

// ---- Unarchive -------------------------------------------------------------------------------------------
void oCNpc::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);                                                      // 1: its human AI as the vob's AI
    vobType = zVOB_TYPE_NSC;
    const int saveGame = arc.InSaveGame();
    const zTEXT name = arc.ReadString("npcInstance");                          // 2
    const int index = ogameParser && !name.empty() ? ogameParser->GetIndex(name) : -1;
    // A name the scripts lack, or one of another class (whose binding would
    // end the program), leaves a character bound to nothing: it is reported
    // and kept out of the game, asleep and out of the NPC list.
    if (IsNpcInstance(index))
        BindScriptInstance(index, saveGame);
    else if (name.empty())
        zLOG::Warn("U:NPC:Load:Instance not found : ");                         // saved unbound
    else if (!ogameParser || ogameParser->FindInstanceOfClass(ogameParser->GetIndex("C_NPC"), 0) < 0)
        // Scripts without any character (the main menu's, whose world
        // behind it is a game level): the level's people stay out quietly.
        zLOG::Warn("U:NPC:Load:Instance not found : " + name);
    else
        zLOG::Fault("U:NPC:Load:Instance not found : " + name);
    const bool bound = instance == index && index >= 0;
    instanceName = name;
    if (bound)
        LinkIntoNpcList();
    if (saveGame)                                                               // 3
        UnarchiveSaveGame(arc);
    if (!bound) {
        UnlinkFromNpcList();
        if (player == this)
            SetPlayer(nullptr);
        SetAsleep(true);
    }
}

void oCNpc::UnarchiveSaveGame(zCArchiver& arc)
{
    const zTEXT who = GetName().empty() ? instanceName : GetName();
    const int isPlayer = arc.ReadBool("player");                                // 3.1
    for (int i = 0; i < NPC_ATR_COUNT; ++i)
        arc.ReadInt(Key("atr", i).c_str(), block.attribute[i]);
    arc.ReadInt("memoryFlag", block.memoryFlag);
    arc.ReadInt("guild", block.guild);
    arc.ReadInt("level", block.level);
    arc.ReadInt("exp", block.exp);
    for (int i = 0; i < kNumMissionSlots; ++i)
        arc.ReadInt(Key("mission", i).c_str(), block.mission[i]);
    arc.ReadInt("talents", block.talents);
    arc.ReadInt("fightTalents", block.fightTalents);
    arc.ReadInt("fightTactic", block.fightTactic);
    block.fightMode = ReadRanged(arc, "fightMode", 0, kFightModes - 1, block.fightMode, kDefaultFightMode, who);
    ReadWords(arc, "scriptVars", block.scriptVars, 50);
    zTEXT waypoint = block.scriptWp.Get();
    arc.ReadString("scriptWp", waypoint);
    block.scriptWp.Set(waypoint);
    attitude = ReadRanged(arc, "attitude", 0, NPC_ATT_MAX, attitude, NPC_ATT_NEUTRAL, who);
    tmpAttitude = ReadRanged(arc, "tmpAttitude", 0, NPC_ATT_MAX, tmpAttitude, NPC_ATT_NEUTRAL, who);
    arc.ReadInt("nameNr", nameNr);
    ReadBits(arc, "spells", spells);
    ReadBits(arc, "spellRunning", spellRunning);
    pushVob = ReadTyped<oCVob>(arc, "pushVob", who);
    carryVob = ReadTyped<oCVob>(arc, "carryVob", who);
    FileHeldVob(pushVob);
    FileHeldVob(carryVob);
    enemySlotHolder = ReadTyped<oCNpc>(arc, "enemySlotHolder", who);
    arc.ReadInt("enemySlots", enemySlots);
    arc.ReadFloat("enemySlotDegree", enemySlotDegree);
    arc.ReadFloat("enemySlotDist", enemySlotDist);
    enemy = ReadTyped<oCNpc>(arc, "enemy", who);
    if (enemySlotHolder == this)
        enemySlotHolder = nullptr;
    if (enemy == this) {
        zLOG::Warn("U:NPC:Load: " + who + " is its own enemy in the savegame: none taken");
        enemy = nullptr;
    }
    arc.ReadBool("moveLock", moveLock);
    arc.ReadBool("wounded", wounded);
    arc.ReadBool("drunk", drunk);
    arc.ReadInt("drunkTime", drunkTime);
    arc.ReadBool("mad", mad);
    arc.ReadInt("madTime", madTime);
    arc.ReadInt("healTime", healTime);
    arc.ReadInt("manaTime", manaTime);
    arc.ReadInt("willTime", willTime);
    arc.ReadBool("canTeleport", canTeleport);
    ReadFloats(arc, "targetTeleport", targetTeleport, 3);
    inventory.ClearContents();                                                  // 3.2
    inventory.Unarchive(arc);
    for (int i = 0; i < NPC_SLOT_COUNT; ++i)                                    // 3.3
        UnarchiveSlot(arc, i, who);
    stateMachine.Unarchive(arc);                                                // 3.4
    if (auto* human = dynamic_cast<oCAIHuman*>(ai)) {                           // 3.5
        if (humanAI && humanAI != human && humanAI != ai)
            delete humanAI;
        humanAI = human;
        human->InitKeepingWalkMode(this);
    } else if (ai && !humanAI) {
        // Saved in flight: the flight's AI runs on, and the character's own
        // waits aside for the landing that hands it back.
        // Binding gives the body a character's mass: the velocity read stays.
        auto* aside = new oCAIHuman;
        humanAI = aside;
        const zVEC3 velocity = rigidBody ? rigidBody->velocity : zVEC3(0.0f);
        aside->Init(this);
        if (rigidBody)
            rigidBody->SetVelocity(velocity);
    }
    UnarchiveManager(arc, who);                                                 // 3.6
    if (isPlayer)                                                               // 3.7
        SetPlayer(this);
    if (!IsDead())                                                              // 3.8
        SetAsleep(false);
}

void oCNpc::UnarchiveSlot(zCArchiver& arc, int i, const zTEXT& who)
{
    oSNpcSlot& slot = bodySlots[i];
    if (slot.used && slot.inInventory)
        RemoveFromSlot(i, 0);
    slot = oSNpcSlot{};
    if (!arc.ReadBool(Key("invSlot", i, "Used").c_str()))
        return;
    const int linked = ReadRanged(arc, Key("invSlot", i, "Node2").c_str(), -1, NPC_SLOT_COUNT - 1, -1, -1, who);
    const int inInventory = arc.ReadBool(Key("invSlot", i, "InInv").c_str()) ? 1 : 0;
    zCVob* vob = ReadTyped<oCVob>(arc, Key("invSlot", i, "Vob").c_str(), who);
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    arc.ReadFloat(Key("invSlot", i, "Rx").c_str(), rotation[0]);
    arc.ReadFloat(Key("invSlot", i, "Ry").c_str(), rotation[1]);
    arc.ReadFloat(Key("invSlot", i, "Rz").c_str(), rotation[2]);
    if (!vob)
        return;
    // What a slot shows of the inventory must lie in it: the inventory owns
    // it and frees it, the slot only points at it.
    if (inInventory && !HoldsItem(inventory, vob)) {
        zLOG::Warn("U:NPC:Load: invSlot" + zTEXT(i) + " of " + who
                   + " shows an item that is not in its inventory: the slot stays free");
        return;
    }
    slot.used = 1;
    slot.vob = vob;
    FileHeldVob(vob);
    slot.linkedSlot = linked == i ? -1 : linked;
    slot.inInventory = inInventory;
    slot.rotX = rotation[0];
    slot.rotY = rotation[1];
    slot.rotZ = rotation[2];
    if (inInventory)
        if (zCModel* model = GetModel())
            model->AssignNodeVisual(model->FindNode(oNpcSlotNodeNames[i]), vob->visual, 0);
}

void oCNpc::UnarchiveManager(zCArchiver& arc, const zTEXT& who)
{
    const unsigned mark = zAIReadMark();
    zCObject* object = arc.ReadObject("npcManager", nullptr);
    if (!object)
        return;
    auto* manager = dynamic_cast<oCAI_NpcManager*>(object);
    if (!manager) {
        zLOG::Warn("U:NPC:Load: npcManager of " + who + " holds an object of another class: none taken");
        zAIPutAsideIfRead(object, mark);
        return;
    }
    if (manager == npcManager)
        return;
    // A manager named again by reference stays with the character that
    // owns it already.
    if (FindByManager(manager)) {
        zLOG::Warn("U:NPC:Load: npcManager of " + who + " is another character's: none taken");
        return;
    }
    SetOwnManager(manager);
    zCVob::HoldWhileReading(manager);                                           // the character frees it
    aiHost.BindManager(*npcManager);
    manager->SetNpc(&aiHost);
}

// ---- Vobs that go ----------------------------------------------------------------------------------------
// What a character pushes, carries or holds in a slot it does not own: once
// such a vob is destroyed no character points at it any more.
std::unordered_map<const zCVob*, std::vector<oCNpc*>>& oCNpc::HeldVobIndex()
{
    // Never destroyed: characters held in statics go at exit after it.
    static auto* index = new std::unordered_map<const zCVob*, std::vector<oCNpc*>>;
    return *index;
}

void oCNpc::FileHeldVob(zCVob* vob)
{
    if (!vob || std::find(heldVobsFiled.begin(), heldVobsFiled.end(), vob) != heldVobsFiled.end())
        return;
    oCVob::AddDestroyHook(ForgetHeldVob);                                       // once; later calls change nothing
    heldVobsFiled.push_back(vob);
    HeldVobIndex()[vob].push_back(this);
}

void oCNpc::UnfileHeldVobs()
{
    auto& index = HeldVobIndex();
    for (zCVob* vob : heldVobsFiled) {
        const auto at = index.find(vob);
        if (at == index.end())
            continue;
        std::erase(at->second, this);
        if (at->second.empty())
            index.erase(at);
    }
    heldVobsFiled.clear();
}

// A character filed under a vob may have let go of it since; it is only
// compared then.
void oCNpc::ForgetHeldVob(oCVob* vob)
{
    auto& index = HeldVobIndex();
    const auto at = index.find(vob);
    if (at == index.end())
        return;
    const std::vector<oCNpc*> holders = std::move(at->second);
    index.erase(at);
    for (oCNpc* npc : holders) {
        std::erase(npc->heldVobsFiled, static_cast<zCVob*>(vob));
        if (npc->pushVob == vob)
            npc->pushVob = nullptr;
        if (npc->carryVob == vob)
            npc->carryVob = nullptr;
        for (oSNpcSlot& slot : npc->bodySlots)
            if (slot.vob == vob)
                slot = oSNpcSlot{};
    }
}
