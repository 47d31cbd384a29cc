// ============================================================================
//  oNpc.cpp - the character: its block, construction, binding, attributes,
//  guilds, attitudes and the memory flag
// ============================================================================
#include "oNpc.h"
#include "oNpcLiveTable.h"
#include "zWayNet.h"

#include "oGuilds.h"

#include "oScriptObject.h"
#include "zArchiver.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zPrefetch.h"
#include "zRandom.h"
#include "zTree.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

zCLASS_DEFINITION(oCNpc)

namespace {

// True when every byte of the block is 0: every number 0 and every slot
// unset, which is what blanking leaves. A block made and blanked by the
// constructor stays so until its binding: the read is cheaper than freeing
// seven unset slots and writing the numbers again.
bool IsAllZero(const oSNpcBlock& block)
{
    typedef uint64_t zTPair __attribute__((vector_size(16)));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    const auto pair = [bytes](size_t at) {
        zTPair value;
        std::memcpy(&value, bytes + at, sizeof(value));
        return value;
    };
    // 16 bytes a load, in four chains of ORs that need not wait on one
    // another; the last load overlaps the one before it.
    static_assert(sizeof(oSNpcBlock) % 64 == 24);
    constexpr size_t kWhole = sizeof(oSNpcBlock) / 64 * 64;
    zTPair a = pair(kWhole) | pair(sizeof(oSNpcBlock) - 16), b = {}, c = {}, d = {};
    for (size_t at = 0; at < kWhole; at += 64) {
        a |= pair(at);
        b |= pair(at + 16);
        c |= pair(at + 32);
        d |= pair(at + 48);
    }
    const zTPair all = (a | b) | (c | d);
    return (all[0] | all[1]) == 0;
}

} // namespace

void oSNpcBlock::Blank()
{
    if (IsAllZero(*this))
        return;
    id = 0;
    for (zSTRINGSLOT& text : name)
        text.Clear();
    slot.Clear();
    // The numbers from memoryFlag up to the waypoint lie in one stretch.
    char* const bytes = reinterpret_cast<char*>(this);
    std::memset(bytes + offsetof(oSNpcBlock, memoryFlag), 0,
                offsetof(oSNpcBlock, scriptWp) - offsetof(oSNpcBlock, memoryFlag));
    scriptWp.Clear();
}

oCNpc* oCNpc::player = nullptr;
oCNpc* oCNpc::liveHead = nullptr;
oCNpc* oCNpc::npcListHead = nullptr;
oCNpc* oCNpc::npcListTail = nullptr;
int oCNpc::npcListCount = 0;
int oCNpc::numFocusHolders = 0;
void (*oCNpc::playerChangedHook)() = nullptr;
int oCNpc::godMode = 0;

int oFightAutoAimUp = 45, oFightAutoAimSide = 30, oFightMeleeHeading = 40;
int oFightStep = 0, oFightStepBack = 0, oFightHitStep = 0, oFightParade = 0, oFightStumble = 0, oFightFallen = 0;

namespace {

const zTClassEntry kNpcClasses[] = {
    zCLASS_ENTRY(oCAIHuman_Stand, zCAIBase, 0),
    zCLASS_ENTRY(oCAIHuman, oCAniCtrl_Human, 0),
    zCLASS_ENTRY(oCNpc, oCVob, 1),
};

constexpr int kStateSoulless = 7;
constexpr int kScriptIntDefault = 10;                           // what binding puts into an unset voicePitch

// The string members of C_NPC must lie exactly on the block's string slots:
// an int written over a slot's bytes would make it free what it never owned.
// A class that breaks this binds nothing.
constexpr int kSlotOffsets[] = {4, 20, 36, 52, 68, 84, 648};

bool IsSlotStart(int64_t at)
{
    return std::find(std::begin(kSlotOffsets), std::end(kSlotOffsets), at) != std::end(kSlotOffsets);
}

bool TouchesSlot(int64_t from, int64_t to)
{
    for (int at : kSlotOffsets)
        if (from < at + 16 && at < to)
            return true;
    return false;
}

// Checked once per parser and class; ResetStatics forgets the answer.
struct zTSlotCheck {
    const zCScriptParser* parser = nullptr;
    const zCScriptSymbol* cls = nullptr;
    bool fits = false;
};
zTSlotCheck s_slotCheck;

bool CheckClassFitsTheSlots(zCScriptParser& parser);

// A symbol that binding asks for by name with every NPC: its index is kept
// per parser and checked against the symbol's name before use (scripts
// loaded anew may move it), so a lookup by name is made only when it moved.
// The name's length is fixed: the check is a few loads.
template <size_t N>
struct zTNamedSymbol {
    const char (&name)[N];
    const zCScriptParser* parser = nullptr;
    int index = -1;

    zCScriptSymbol* Get(const zCScriptParser& in)
    {
        if (&in == parser)
            if (zCScriptSymbol* symbol = in.GetSymbol(index);
                symbol && symbol->name.size() == N - 1 && std::memcmp(symbol->name.data(), name, N - 1) == 0)
                return symbol;
        parser = &in;
        index = in.GetIndex(name);
        return in.GetSymbol(index);
    }
};
zTNamedSymbol<sizeof("C_NPC")> s_npcClass{"C_NPC"};
zTNamedSymbol<sizeof("SELF")> s_selfInstance{"SELF"};

// The class an instance or prototype belongs to, as the parser finds it.
const zCScriptSymbol* ClassOf(const zCScriptSymbol* symbol)
{
    if (symbol && symbol->type == zPAR_TYPE_INSTANCE)
        symbol = symbol->parent;
    if (symbol && symbol->type == zPAR_TYPE_PROTOTYPE)
        symbol = symbol->parent;
    return symbol && symbol->type == zPAR_TYPE_CLASS ? symbol : nullptr;
}

// True when the symbol is an instance of C_NPC (`npcClass`, null when the
// scripts have none).
bool IsInstanceOf(const zCScriptSymbol* symbol, const zCScriptSymbol* npcClass)
{
    return symbol && symbol->type == zPAR_TYPE_INSTANCE && npcClass && ClassOf(symbol) == npcClass;
}

// `cls`: the parser's C_NPC as s_npcClass finds it.
bool ClassFitsTheSlots(zCScriptParser& parser, const zCScriptSymbol* cls)
{
    if (s_slotCheck.parser != &parser || s_slotCheck.cls != cls)
        s_slotCheck = {&parser, cls, CheckClassFitsTheSlots(parser)};
    return s_slotCheck.fits;
}

// A record made while binding: the allocator hands back memory last touched
// long ago (a world's characters bound one after another), and the
// constructor's stores would wait for its lines one by one. They are asked
// for all at once, and as early as binding knows it will make the record:
// binding takes the record from its pool before the instance's initialiser
// runs, and the next record of its kind made on this thread is built in it,
// the record `new T` would have given. One taken record a kind at most.
template <class T>
thread_local void* t_takenRecord = nullptr;

// The lines of a record its construction and binding write, asked for.
template <class T>
void FetchLinesToBuild(void* place)
{
    zPrefetchLinesForWrite(place, sizeof(T));
}

// A command manager's table of actor handles (eight of its eleven lines) is
// written by its first command, long after binding: only the lines around it
// are asked for, not lines that would wait in the cache unread.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kActorTableStart = offsetof(oCAI_NpcManager, actorAnis);
#pragma GCC diagnostic pop
constexpr size_t kActorTableEnd = kActorTableStart + sizeof(oCAI_NpcManager::actorAnis);
static_assert(kActorTableStart > 0 && kActorTableEnd < sizeof(oCAI_NpcManager));

template <>
void FetchLinesToBuild<oCAI_NpcManager>(void* place)
{
    const char* bytes = static_cast<const char*>(place);
    zPrefetchLinesForWrite(bytes, kActorTableStart);
    zPrefetchLinesForWrite(bytes + kActorTableEnd, sizeof(oCAI_NpcManager) - kActorTableEnd);
}

// Takes the record now unless one is taken already; true when this call took it.
template <class T>
bool TakeRecordEarly()
{
    if (t_takenRecord<T>)
        return false;
    void* place = T::operator new(sizeof(T));
    FetchLinesToBuild<T>(place);
    t_takenRecord<T> = place;
    return true;
}

// A taken record nothing was built in goes back to its pool.
template <class T>
void GiveBackTakenRecord()
{
    if (void* place = std::exchange(t_takenRecord<T>, nullptr))
        T::operator delete(place, sizeof(T));
}

// The same allocation as `new T`, the same record.
template <class T>
T* NewOnFetchedLines()
{
    void* place = std::exchange(t_takenRecord<T>, nullptr);
    if (!place) {
        place = T::operator new(sizeof(T));
        FetchLinesToBuild<T>(place);
    }
    try {
        return ::new (place) T;
    } catch (...) {
        T::operator delete(place, sizeof(T));
        throw;
    }
}

// Binding's early records, each given back at the end of the binding that
// took it if nothing was built in it.
class zTBindingRecords {
public:
    zTBindingRecords(bool humanAI, bool manager)
        : tookAI(humanAI && TakeRecordEarly<oCAIHuman>()), tookManager(manager && TakeRecordEarly<oCAI_NpcManager>())
    {
    }
    ~zTBindingRecords()
    {
        if (tookAI)
            GiveBackTakenRecord<oCAIHuman>();
        if (tookManager)
            GiveBackTakenRecord<oCAI_NpcManager>();
    }
    zTBindingRecords(const zTBindingRecords&) = delete;
    zTBindingRecords& operator=(const zTBindingRecords&) = delete;

private:
    const bool tookAI, tookManager;
};

bool CheckClassFitsTheSlots(zCScriptParser& parser)
{
    const int classIndex = parser.GetIndex("C_NPC");
    const zCScriptSymbol* cls = classIndex >= 0 ? parser.GetSymbol(classIndex) : nullptr;
    if (!cls || cls->type != zPAR_TYPE_CLASS)
        return false;
    const int64_t base = oCNpc::GetScriptBlockOffset();
    for (int i = 1; i <= cls->ele; ++i) {
        const zCScriptSymbol* member = parser.GetSymbol(classIndex + i);
        if (!member || !member->HasFlag(zPAR_FLAG_CLASSVAR))
            continue;
        const int64_t at = int64_t(member->GetOffset()) - base;
        const int64_t count = std::max(1, member->ele);
        bool fits = true;
        if (member->type == zPAR_TYPE_STRING) {
            for (int64_t e = 0; e < count && fits; e++)
                fits = IsSlotStart(at + 16 * e);
        } else {
            fits = !TouchesSlot(at, at + 4 * count);
        }
        if (!fits) {
            zLOG::Warn("U:NPC: C_NPC's member " + member->name + " does not match the engine's block at "
                       + zTEXT(int(at)) + ": no NPC is bound");
            return false;
        }
    }
    return true;
}

} // namespace

std::span<const zTClassEntry> zGetNpcClassList()
{
    return kNpcClasses;
}

// ---- Construction ---------------------------------------------------------------------------------------
oCNpc::oCNpc()
{
    liveNext = liveHead;
    if (liveHead)
        liveHead->livePrev = this;
    liveHead = this;
    LiveByAddress().Add(this);
    stateMachine.InitValues(this);
    InitValues();
    inventory.SetOwner(this);
    oCItemContainer2::s_getPlayer = [] { return static_cast<oCNpcInterface*>(player); };
}

oCNpc::oCNpc(int instanceIndex) : oCNpc()
{
    BindScriptInstance(instanceIndex, 0);
}

oCNpc::~oCNpc()
{
    FreeSpellBooks();
    ReleaseAskBox();
    ForgetInStealing();                                         // its pages and any stealing go
    SetOwnManager(nullptr);
    delete route;
    route = nullptr;
    UnlinkFromNpcList();
    LeaveSlotUpdateOrder();                                     // no slot update asks for it again
    UnfileHeldVobs();
    (livePrev ? livePrev->liveNext : liveHead) = liveNext;
    if (liveNext)
        liveNext->livePrev = livePrev;
    LiveByAddress().Remove(this);
    if (leader)
        leader->followers.remove(this);
    for (oCNpc* other = liveHead; other && linkCount > 0; other = other->liveNext) {
        if (other->enemy == this)
            other->enemy = nullptr;                             // nobody fights a character that is gone
        if (other->enemySlotHolder == this)
            other->enemySlotHolder = nullptr;
        if (other->leader == this)
            other->leader = nullptr;
    }
    ReleaseEnemySlot();
    if (player == this)
        SetPlayer(nullptr);
    CountFocus(-1);
    if (humanAI != ai)                                          // as the vob's AI, the vob deletes it
        delete humanAI;
    humanAI = nullptr;
    oCWorld::LeaveVobLists(this);
}

void oCNpc::InitValues()
{
    block.Blank();                                              // 1: the slots free their strings
    for (oSNpcSlot& slot : bodySlots)
        slot.used = 0;
    FreeSpellBooks();                                           // 2
    ReleaseAskBox();
    currentInfo = nullptr;
    currentNews = nullptr;
    talkFirstDone = 0;
    SetFocusVob(nullptr);
    pushVob = carryVob = nullptr;
    enemy = nullptr;
    ReleaseEnemySlot();
    enemySlots = 0;
    enemySlotDegree = enemySlotDist = 0.0f;
    if (humanAI != ai)                                          // the vob's AI stays the vob's
        delete humanAI;
    humanAI = nullptr;
    SetOwnManager(nullptr);
    delete route;
    route = nullptr;
    if (leader)                                                 // nor among its old leader's followers
        leader->followers.remove(this);
    leader = nullptr;
    trueGuild = 0;
    spells = spellRunning = 0;
    healTime = manaTime = willTime = drunkTime = madTime = 0;
    drunk = mad = wounded = canTeleport = 0;
    nameNr = 0;
    tmpAttitudeTimer = 0.0f;
    focusTimer = 0.0f;
    perceptionTimer = 0;
    debugAI = 0;
    attitude = tmpAttitude = NPC_ATT_NEUTRAL;
    vobType = zVOB_TYPE_NSC;                                    // 4 (3: the inventory and states are members)
    collisionClass = 1;
    SetStaticCollision(true);
    SetDynamicCollision(true);
    moveLock = 0;
    // 5: the game world's sorted list. Tools and tests make NPCs without a
    // running game: they are in no list.
    oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    if (world && world->voblist.Search(this) < 0)
        world->AddToVobList(this);
}

void oCNpc::BindScriptInstance(int instanceIndex, int fromSaveGame)
{
    if (!ogameParser) {
        zLOG::Warn("U:NPC: no game scripts: NPC of instance " + zTEXT(instanceIndex) + " left unbound");
        return;
    }
    // The block's lines are not asked for here: a character is bound right
    // after its constructor blanked the block, which left them in the cache,
    // and the requests only held back those of the AI and the manager below.
    oScriptBound::CheckClassSize("C_NPC", kScriptBlockSize);                   // 1
    zCScriptSymbol* symbol = instanceIndex >= 0 ? ogameParser->GetSymbol(instanceIndex) : nullptr;
    static const zTEXT kLoading("U: (NPC) Loading Script-NPC ");
    static const zTEXT kFinished("U: (NPC) Finished Script-NPC.");
    zLOG::Info(kLoading);                                                       // 2
    if (zLOG::IsTextUsed(zERR_INFO))
        zLOG::Info("U: (NPC) NPC - Instance ; " + (symbol ? symbol->name : zTEXT()));
    if (!symbol) {
        // Missing game scripts leave the player's instance unknown: the game
        // goes on with an NPC that is bound to nothing.
        zLOG::Warn("U:NPC: no script symbol of index " + zTEXT(instanceIndex) + ": the NPC stays unbound");
        return;
    }
    const zCScriptSymbol* npcClass = s_npcClass.Get(*ogameParser);
    if (!IsInstanceOf(symbol, npcClass)) {
        zLOG::Fatal("U:NPC: Instance is not a npc. Dat/Tre-Files are not compatible !");   // 3
        return;
    }
    if (!ClassFitsTheSlots(*ogameParser, npcClass))
        return;
    const zTBindingRecords early(!fromSaveGame && !humanAI, !fromSaveGame && !npcManager);
    instance = instanceIndex;                                                   // 4
    instanceName = symbol->name;
    block.Blank();
    ogameParser->CreateInstance(instanceIndex, this);
    trueGuild = block.guild;                                                    // 5
    int* atr = block.attribute;                                                 // 6
    if (atr[NPC_ATR_HITPOINTS_MAX] == 0)
        atr[NPC_ATR_HITPOINTS] = atr[NPC_ATR_HITPOINTS_MAX] = int(2u * uint32_t(atr[NPC_ATR_DEXTERITY]));
    if (atr[NPC_ATR_MANA_MAX] == 0)
        atr[NPC_ATR_MANA] = atr[NPC_ATR_MANA_MAX] = int(2u * uint32_t(atr[NPC_ATR_MANA_DEFAULT]));
    if (block.voicePitch == 0)
        block.voicePitch = kScriptIntDefault;
    if (!fromSaveGame) {                                                        // 7
        ReequipInventory();
        CreateHumanAI();
        CreateNpcManager();
        if (block.fightMode == 1)
            SetupFistMode();
        else if (oCItem* inHand = GetSlotItem(NPC_SLOT_RIGHTHAND))
            EquipAndDrawWeapon(inHand, 1);
        tmpAttitude = attitude;
        SetAttitude(attitude);
    }
    // 8: the routine. Function 0 is no script function: none.
    if (block.dailyRoutine > 0) {
        if (zCScriptSymbol* self = s_selfInstance.Get(*ogameParser); self && self->type == zPAR_TYPE_INSTANCE)
            self->SetInstanceObject(this);
        zCScriptParser::CallScriptFunction(ogameParser, block.dailyRoutine);
    }
    perceptionTimer = zRand() % 3000;                                           // 9
    zLOG::Info(kFinished);                                                      // 10
}

bool oCNpc::IsNpcInstance(int instanceIndex)
{
    const zCScriptSymbol* symbol = ogameParser && instanceIndex >= 0 ? ogameParser->GetSymbol(instanceIndex) : nullptr;
    return symbol && symbol->type == zPAR_TYPE_INSTANCE && IsInstanceOf(symbol, s_npcClass.Get(*ogameParser));
}

void oCNpc::ForgetClassChecks()
{
    s_slotCheck = {};
}

oCAI_NpcManager* oCNpc::CreateNpcManager()
{
    if (!npcManager) {
        SetOwnManager(NewOnFetchedLines<oCAI_NpcManager>());
        aiHost.BindManager(*npcManager);
    }
    return npcManager;
}

void oCNpc::CreateHumanAI()
{
    if (humanAI)
        return;
    keptMagicBook = nullptr;
    auto* created = NewOnFetchedLines<oCAIHuman>();
    humanAI = created;
    created->Init(this);
    if (ai && ai != created)
        delete ai;
    ai = created;
}

zTEXT oCNpc::GetInstanceName()
{
    return oScriptObject::InstanceName(instance);
}

int oCNpc::GetScriptBlockOffset()
{
    return zSCRIPT_BLOCK_OFFSET(oCNpc, block);
}

// ---- Attributes --------------------------------------------------------------------------------------------
bool oCNpc::AttributeIndexOk(int index, const char* who) const
{
    if (index >= 0 && index < NPC_ATR_COUNT)
        return true;
    zLOG::Warn(zTEXT("U:NPC: ") + who + ": attribute " + zTEXT(index) + " of " + GetName()
               + " is none of 0..17: ignored");
    return false;
}

int oCNpc::GetAttribute(int index)
{
    return AttributeIndexOk(index, "GetAttribute") ? block.attribute[index] : 0;
}

void oCNpc::ChangeAttribute(int index, int delta)
{
    if (!AttributeIndexOk(index, "ChangeAttribute"))
        return;
    if (delta < 0) {                                                            // 1
        if (IsInState(kStateSoulless))
            SetAsPlayer();
        if (IsPlayer() && godMode)
            return;
    }
    int64_t value = int64_t(block.attribute[index]) + delta;                    // 2
    value = std::clamp<int64_t>(value, 0, INT32_MAX);
    if (index == NPC_ATR_HITPOINTS || index == NPC_ATR_MANA || index == NPC_ATR_WILL)   // 3
        value = std::min<int64_t>(value, block.attribute[index + 1]);
    block.attribute[index] = int(std::max<int64_t>(value, 0));
    CheckWounded();                                                             // 4
}

void oCNpc::RefillAttributes()
{
    block.attribute[NPC_ATR_HITPOINTS] = block.attribute[NPC_ATR_HITPOINTS_MAX];
    block.attribute[NPC_ATR_MANA] = block.attribute[NPC_ATR_MANA_MAX];
    block.attribute[NPC_ATR_WILL] = block.attribute[NPC_ATR_WILL_MAX];
}

int oCNpc::GetGuildClass() const
{
    const int g = trueGuild;
    if (g >= 1 && g <= 5)
        return 1;
    if (g >= 6 && g <= 9)
        return 2;
    if (g == 10)
        return 4;
    if (g >= 11 && g <= 13)
        return 5;
    return g == 15 ? 6 : 0;
}

bool oCNpc::IsOnMission(int mission) const
{
    return std::find(std::begin(block.mission), std::end(block.mission), mission) != std::end(block.mission);
}

// ---- Attitudes and the memory flag ------------------------------------------------------------------------
int oCNpc::GetAttitude(oCNpc* other)
{
    if (other && other->IsPlayer())
        return tmpAttitude;
    return other ? GetGuildAttitude(other->GetGuild()) : NPC_ATT_NEUTRAL;
}

int oCNpc::GetGuildAttitude(int guild) const
{
    const oCGuildAttitudeTable* table = ogameSessionLink ? ogameSessionLink->GetGuildAttitudes() : nullptr;
    return table ? table->GetAttitude(trueGuild, guild) : NPC_ATT_NEUTRAL;
}

namespace {

// Made once: every binding sets the attitude's face.
const zTEXT& AttitudeFace(int attitude)
{
    static const zTEXT kFaces[4] = {"S_HOSTILE", "S_ANGRY", "S_NEUTRAL", "S_FRIENDLY"};
    return kFaces[attitude];
}

int ClampAttitude(int value)
{
    return std::clamp(value, int(NPC_ATT_HOSTILE), int(NPC_ATT_MAX));
}

} // namespace

void oCNpc::SetAttitude(int value)
{
    attitude = ClampAttitude(value);
    if (attitude < NPC_ATT_MAX)
        StartFaceAni(AttitudeFace(attitude), 1.0f, -2.0f);
}

void oCNpc::SetTmpAttitude(int value)
{
    tmpAttitude = ClampAttitude(value);
    if (tmpAttitude < NPC_ATT_MAX)
        StartFaceAni(AttitudeFace(tmpAttitude), 1.0f, -2.0f);
}

void oCNpc::UpdateTempAttitude()
{
    if (tmpAttitude == attitude)
        return;
    if (tmpAttitudeTimer == 0.0f)
        tmpAttitudeTimer = kTmpAttitudeTime;
    tmpAttitudeTimer -= zframeClock.frameTimeFloat;
    if (tmpAttitudeTimer <= 0.0f) {
        tmpAttitude = attitude;
        SetAttitude(attitude);
        tmpAttitudeTimer = 0.0f;
    }
}

void oCNpc::SetMemoryFlag(int bits)
{
    if (bits > block.memoryFlag)
        memoryLevel = bits == 64 ? 3 : bits == 16 ? 2 : 1;
    block.memoryFlag |= bits;
}

// ---- Back to a place ----------------------------------------------------------------------------------------
void oCNpc::ResetPos(const zVEC3& position)
{
    const zVEC3 facing = GetWorldAtVector();                                    // 1
    SetStaticCollision(false);                                                  // 2
    SetDynamicCollision(false);
    SetLocalPosition(position);
    ClearRotation();
    if (humanAI) {                                                              // 3
        humanAI->SelectFightAnis(GetFightMode());
        humanAI->StartStandAni();
        humanAI->CheckWaterWalkMode();
        humanAI->SetCollisionReaction(zAIPL_STUMBLE_REACTION, 0);
    }
    DeleteAllCommands();
    block.attribute[NPC_ATR_HITPOINTS] = block.attribute[NPC_ATR_HITPOINTS_MAX];   // 4
    SetStaticCollision(true);
    SetDynamicCollision(true);
    SetAsleep(false);
    if (rigidBody)                                                              // 5
        rigidBody->AddForce(facing * 30000.0f);
    if (zCModel* model = GetModel())                                            // 6
        model->SetModelScale(zVEC3(1.0f, 1.0f, 1.0f));
    StartAIState(0);
    moveLock = 0;
    // 7: the human AI keeps no dead flag of its own; its death check reads the hit points.
    CheckWounded();                                                             // 8
}

// ---- What the character layer asks --------------------------------------------------------------------------
void oCNpc::DeleteAllCommands()
{
    commandsDeleted++;
    if (npcManager)
        npcManager->DeleteAllCommands();
}

void oCNpc::QueuePlayAniEx(const zTEXT& aniName, int value)
{
    CreateNpcManager()->QueuePlayAniEx(aniName, value);
}

bool oCNpc::FreeLineOfSightToPos(const zVEC3& position, zCVob* ignored)
{
    if (!homeWorld)
        return false;
    zCArray<zCVob*> ignore;
    ignore.Append(this);
    if (ignored)
        ignore.Append(ignored);
    const zVEC3 from = GetWorldPosition();
    return homeWorld->RayTestAnyIgnoreList(from, (position - from) * 0.95f, &ignore, 0x60) == 0;
}

bool oCNpc::FreeLineOfSight(zCVob* vob)
{
    return vob && FreeLineOfSightToPos(vob->GetWorldPosition(), vob);
}

void oCNpc::SetFightRanges(int step, int far, int third)
{
    fightRangeStep = step;
    fightRangeFar = far;
    fightRangeExtra = third;
}

int oCNpc::GetFightRangeClass(float& distance)
{
    return enemy ? oFightRangeClassTo(*this, *enemy, fightRangeBase, fightRangeStep, fightRangeFar, distance) : 2;
}

void oCNpc::GetAngles(zCVob* target, float& azimuth, float& elevation)
{
    azimuth = elevation = 0.0f;
    if (!target)
        return;
    const zVEC3 d = target->GetWorldPosition() - GetWorldPosition();
    const zVEC3 at = GetWorldAtVector();
    const zVEC3 right = GetWorldRightVector();
    const float ahead = d.x * at.x + d.y * at.y + d.z * at.z;
    const float aside = d.x * right.x + d.y * right.y + d.z * right.z;
    const float radToDeg = 57.29578f;
    azimuth = std::atan2(aside, ahead) * radToDeg;
    elevation = std::atan2(d.y, std::sqrt(ahead * ahead + aside * aside)) * radToDeg;
}

// ---- The focus ----------------------------------------------------------------------------------
// Only characters that hold a focus are walked when a vob is destroyed, so
// emptying a world of many vobs stays linear while nobody focuses anything.
void oCNpc::CountFocus(int delta)
{
    if (focusVob || focusNpc)
        numFocusHolders += delta;
}

void oCNpc::SetFocusVob(zCVob* vob)
{
    CountFocus(-1);
    focusVob = vob;
    CountFocus(1);
}

void oCNpc::SetFocusNpc(oCNpc* npc)
{
    CountFocus(-1);
    focusNpc = npc;
    CountFocus(1);
}

zCVob* oCNpc::GetFocusVob()
{
    if (focusVob && focusVob->homeWorld != homeWorld)
        SetFocusVob(nullptr);
    return focusVob;
}

oCNpc* oCNpc::GetFocusNpc()
{
    if (focusNpc && focusNpc->homeWorld != homeWorld)
        SetFocusNpc(nullptr);
    return focusNpc;
}

void oCNpc::LetGoOfFocus(oCVob* vob)
{
    if (numFocusHolders <= 0)
        return;
    for (oCNpc* npc = liveHead; npc; npc = npc->liveNext) {
        if (npc->focusVob == vob)
            npc->SetFocusVob(nullptr);
        if (npc->focusNpc == vob)
            npc->SetFocusNpc(nullptr);
    }
}

void oCNpc::ForgetDetected(oCVob* vob)
{
    oCNpcVobList::ForgetEverywhere(vob);
}

// ---- The nearby vobs ------------------------------------------------------------------------------------
bool oCNpc::HasVobDetected(zCVob* vob)
{
    return vob && std::find(vobList.begin(), vobList.end(), vob) != vobList.end();
}

oCItem* oCNpc::DetectItem(int flagMask) const
{
    for (zCVob* vob : vobList) {
        if (!vob || vob->vobType != zVOB_TYPE_ITEM)
            continue;
        auto* item = static_cast<oCItem*>(vob);
        if (!item->IsInInventory() && item->HasFlag(flagMask))
            return item;
    }
    return nullptr;
}

oCNpc* oCNpc::DetectPlayer() const
{
    for (zCVob* vob : vobList)
        if (vob && vob->vobType == zVOB_TYPE_NSC && vob == player)
            return player;
    return nullptr;
}

int oCNpc::CountComrades() const
{
    int count = 0;
    for (zCVob* vob : vobList) {
        oCNpc* other = vob && vob->vobType == zVOB_TYPE_NSC ? FindLive(vob) : nullptr;
        if (other && other != this && !other->IsDead() && other->trueGuild == trueGuild)
            count++;
    }
    return count;
}

// A guild of no class counts its comrades; others count the living NPCs of
// their guild class.
int oCNpc::CountNeighbours() const
{
    const int guildClass = GetGuildClass();
    if (guildClass == 0)
        return CountComrades();
    int count = 0;
    for (zCVob* vob : vobList) {
        oCNpc* other = vob && vob->vobType == zVOB_TYPE_NSC ? FindLive(vob) : nullptr;
        if (other && other != this && !other->IsDead() && other->GetGuildClass() == guildClass)
            count++;
    }
    return count;
}
