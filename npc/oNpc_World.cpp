// ============================================================================
//  oNpc_World.cpp - characters in the world: the global NPC list, entering
//  and leaving the world, the old text form, the player switch
// ============================================================================
#include "oNpc.h"
#include "oNpcLiveTable.h"

#include "oScriptObject.h"
#include "zAICamera.h"
#include "zDisk.h"
#include "zError.h"
#include "zParser.h"
#include "zWorld.h"

#include <unordered_map>

namespace {

const char* const kPlayerClasses[6] = {"", "PC_HERO", "PC_FIGHTER", "PC_THIEF", "PC_MAGE", "PC_PSIONIC"};

constexpr int kCameraTargetEvent = 0x20000;

} // namespace

// ---- The NPC list --------------------------------------------------------------------------------------------
namespace {

// Each listed NPC's predecessor (null for the head): a savegame of many NPCs
// links and unlinks each of them, which must not walk the list each time.
// Never destroyed: a world that outlives the program's other statics (a test's
// or a fuzz target's own) still empties the list when it goes at exit.
std::unordered_map<const oCNpc*, oCNpc*>& ListedBefore()
{
    static auto* before = new std::unordered_map<const oCNpc*, oCNpc*>;
    return *before;
}

} // namespace

bool oCNpc::IsInNpcList() const
{
    return ListedBefore().count(this) != 0;
}

oCNpcLiveTable& oCNpc::LiveByAddress()
{
    // Never destroyed: characters held in statics go at exit after it.
    static auto* live = new oCNpcLiveTable;
    return *live;
}

oCNpc* oCNpc::FindLive(const void* object)
{
    return LiveByAddress().Find(object);
}

oCNpc* oCNpc::FindByManager(const oCAI_NpcManager* manager)
{
    oCNpc* owner = manager ? manager->owner : nullptr;
    return owner && owner->npcManager == manager ? owner : nullptr;
}

void oCNpc::SetOwnManager(oCAI_NpcManager* manager)
{
    delete npcManager;
    npcManager = manager;
    if (manager)
        manager->owner = this;
}

void oCNpc::LinkIntoNpcList()
{
    // Loaders, Enable and the text form may each meet the same character:
    // it is listed once.
    if (IsInNpcList())
        return;
    ListedBefore()[this] = nullptr;
    if (npcListHead)
        ListedBefore()[npcListHead] = this;
    nextNpc = npcListHead;
    npcListHead = this;
    if (!npcListTail)
        npcListTail = this;
    npcListCount++;
}

void oCNpc::UnlinkFromNpcList()
{
    auto listed = ListedBefore().find(this);
    if (listed == ListedBefore().end()) {
        nextNpc = nullptr;
        return;
    }
    oCNpc* before = listed->second;
    ListedBefore().erase(listed);
    (before ? before->nextNpc : npcListHead) = nextNpc;
    if (nextNpc)
        ListedBefore()[nextNpc] = before;
    if (npcListTail == this)
        npcListTail = before;
    npcListCount--;
    nextNpc = nullptr;
}

void oCNpc::WakeAll()
{
    for (oCNpc* npc = npcListHead; npc; npc = npc->nextNpc)
        npc->SetAsleep(false);
}

void oCNpc::ResetStatics()
{
    ForgetClassChecks();
    for (oCNpc* npc = npcListHead; npc;) {
        oCNpc* next = npc->nextNpc;
        npc->nextNpc = nullptr;
        npc = next;
    }
    npcListHead = npcListTail = nullptr;
    ListedBefore().clear();
    npcListCount = 0;
    SetPlayer(nullptr);
    godMode = 0;
}

// ---- Into the world and out ----------------------------------------------------------------------------------
int oCNpc::Enable(float x, float y, float z, zCVob* parent, zCWorld* given)
{
    if (homeWorld)
        return 1;
    zCWorld* world = oScriptBound::GetGameWorld(given, "NPC: (oCNpc::Enable)");
    if (!world)
        return 1;
    SetStaticCollision(false);
    SetDynamicCollision(false);
    oScriptBound::InsertAtOrigin(world, this, parent);
    SetWorldPosition(zVEC3(x, y, z));
    SetAsleep(false);
    SetDynamicCollision(true);
    SetStaticCollision(true);
    EnablePhysics(true);
    LinkIntoNpcList();
    return 1;
}

int oCNpc::Disable()
{
    oScriptBound::RemoveSubtree(this);
    UnlinkFromNpcList();
    LeaveSlotUpdateOrder();
    return 1;
}

// ---- The old text form ----------------------------------------------------------------------------------------
void oCNpc::WriteTextProps(zFILE& file, int pass)
{
    if (pass == 1)
        oScriptBound::WriteTextInstance(file, GetInstanceName());
}

void oCNpc::ReadTextProps(zFILE& file, int pass)
{
    if (pass != 1)
        return;
    zTEXT name;
    int index = -1;
    if (!oScriptBound::ReadTextInstance(file, "NPC", index, &name))
        return;
    if (index < 0) {
        zLOG::Warn("U:NPC:Instance " + name + " not found. Ignored.");
        return;
    }
    // A world file naming another class's instance would end the program in
    // the binding: it is reported and the NPC stays unbound.
    if (!IsNpcInstance(index)) {
        zLOG::Warn("U:NPC:Instance " + name + " is no C_NPC instance. Ignored.");
        return;
    }
    BindScriptInstance(index, 0);
    if (instance == index)
        LinkIntoNpcList();
}

// ---- The player ---------------------------------------------------------------------------------------------
void oCNpc::SetPlayer(oCNpc* npc)
{
    if (player == npc)
        return;
    player = npc;
    if (playerChangedHook)
        playerChangedHook();
}

int oCNpc::SetAsPlayer()
{
    if (!GetFocusMode())                                                        // 1
        InitFocusModes();
    SetPlayer(this);                                                            // 2
    const int fightMode = GetFightMode();                                       // 3
    SetFocusMode(fightMode <= 0 ? 0 : fightMode <= 5 ? 1 : 2);
    if (humanAI)                                                                // 4
        humanAI->SetCamModeForWeapon(-1);
    zCAICamera* camera = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr;  // 5
    if (!camera)
        return 0;
    camera->ClearTargetList();
    camera->SetTarget(this);
    int event = kCameraTargetEvent;
    camera->SetEventFlags(event);
    zCArray<zCVob*> targets;
    targets.Append(this);
    camera->SetMode("CAMMODNORMAL", targets);
    return 1;
}

int oCNpc::GetPlayerClassIndex(const zTEXT& name)
{
    for (int i = 1; i < 6; i++)
        if (name == kPlayerClasses[i])
            return i;
    return 0;
}

void oCNpc::InstallKind()
{
    oTGameVobMaker& maker = oCWorld::vobMakers[zVOB_TYPE_NSC - zVOB_TYPE_MOB];
    maker.make = []() -> zCVob* { return new oCNpc; };
    maker.makeByInstance = [](int index) -> zCVob* { return new oCNpc(index); };
    maker.addToWorld = [](oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) {
        static_cast<oCNpc*>(vob)->AddToWorld(position, parent, world);
    };
    oCWorld::wakeAllNpcsHook = WakeAll;
    oCVob::AddDestroyHook(LetGoOfFocus);
    oCVob::AddDestroyHook(ForgetDetected);
    oCMission::npcAccess.playerIndex = [](oCNpc* npc) { return &npc->PlayerIndex(); };
    oCMission::npcAccess.missionSlots = [](oCNpc* npc) { return npc->MissionSlots(); };
    oCMission::npcAccess.player = []() { return oCNpc::player; };
}
