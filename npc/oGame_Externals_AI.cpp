// ============================================================================
//  oGame_Externals_AI.cpp - the script built-ins that queue what NPCs do
//
//  Each body appends its commands to the end of the NPC's command queue and
//  returns at once; the queue runs them frame by frame. The NPC is the first
//  parameter; without it (unbound, or an object of another kind) nothing is
//  queued. A body that queues several commands queues them in one call, in
//  the order they run.
// ============================================================================
#include "oGame_ExternalsKit.h"

#include "oItem.h"
#include "oNpc.h"
#include "oWorld.h"
#include "zBSP.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zWayNet.h"

namespace oExternals {

namespace {

constexpr float kAlignReach = 200.0f;                           // how far ahead of the NPC it faces

// The command queue of the NPC in the first parameter; null without one.
oCAI_NpcManager* QueueOf(const oTArgs& a)
{
    oCNpc* npc = a.Npc(0);
    return npc ? npc->CreateNpcManager() : nullptr;
}

// An object given as any kind that must be an item to be put on.
zCVob* ItemOf(void* object)
{
    zCVob* vob = AsVob(object);
    return vob && vob->vobType == zVOB_TYPE_ITEM ? vob : nullptr;
}

// The way net of the world the NPC is in; null outside a world.
zCWayNet* WayNetOf(const oCNpc* npc)
{
    return npc && npc->homeWorld ? npc->homeWorld->GetWayNet() : nullptr;
}

} // namespace

// ---- Script states, speech and cutscenes ----------------------------------------------------------------------

void B_AI_DoState(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueDoState(a.ints[1], a.ints[2], zTEXT());
}

void B_AI_Output(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueOutput(a.ints[1]);
}

// By the NPC's voice; an unknown name is warned and queues nothing.
void B_AI_OutputSVM(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueOutputByName(a.texts[1]);
}

void B_AI_PlayCutscene(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueuePlayCutscene(a.texts[1]);
}

// A name with no "." after its first letter is a cutscene file's stem. The
// NPC takes the vob name the cutscene calls its actor by.
void B_AI_PlayCutsceneEx(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    if (!npc)
        return;
    zTEXT name = a.texts[1];
    if (name.Search(".") <= 0)
        name += ".CSS";
    static_cast<zCVob*>(npc)->SetName(a.texts[2]);
    npc->CreateNpcManager()->QueuePlayCutscene(name);
}

void B_AI_Ask(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueAsk(a.texts[1], a.ints[2], a.ints[3]);
}

// ---- Waiting, animations and sound ----------------------------------------------------------------------------

void B_AI_Wait(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueWait(a.floats[1]);
}

void B_AI_WaitTillEnd(oTArgs& a, oTResult&)
{
    oCNpc* other = a.Npc(1);
    if (oCAI_NpcManager* queue = other ? QueueOf(a) : nullptr)
        queue->QueueWaitTillEnd(other);
}

void B_AI_PlayAni(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueuePlayAni(a.texts[1]);
}

void B_AI_PlayAniSnd(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueuePlayAniSound(a.texts[1], a.texts[2], a.texts[3]);
}

void B_AI_SetWalkMode(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueSetWalkMode(a.ints[1]);
}

// The routine's walk mode in the low seven bits, a drawn weapon above them;
// applied at once.
void B_AI_SetWalkModeRoutine(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0)) {
        npc->stateMachine.SetRoutineModes(a.ints[1] & 127, a.ints[1] > 127 ? 1 : 0);
        npc->stateMachine.ApplyRoutineModes();
    }
}

// ---- Movement and turning -------------------------------------------------------------------------------------

void B_AI_GotoWP(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueGoRoute(a.texts[1]);
}

void B_AI_GotoSound(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueRobustTrace(oCNpc::lastNoisePos, 1, 0);
}

void B_AI_TurnToSound(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueTurnToPos(oCNpc::lastNoisePos, 1);
}

// Faces the way the nearest way point faces.
void B_AI_AlignToWP(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    zCWayNet* net = WayNetOf(npc);
    const zVEC3 position = npc ? npc->GetWorldPosition() : zVEC3(0.0f);
    zCWayNode* node = net ? net->GetNearestWayNode(position) : nullptr;
    if (node)
        npc->CreateNpcManager()->QueueTurnToPos(position + node->direction * kAlignReach, 0);
}

void B_AI_TurnAway(oTArgs& a, oTResult&)
{
    zCVob* other = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = other ? QueueOf(a) : nullptr)
        queue->QueueTurnAway(other);
}

// AI_TurnToNPC and AI_TurnToObject.
void B_AI_TurnToVob(oTArgs& a, oTResult&)
{
    zCVob* target = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = target ? QueueOf(a) : nullptr)
        queue->QueueTurnToVob(target);
}

void B_AI_WhirlAround(oTArgs& a, oTResult&)
{
    zCVob* other = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = other ? QueueOf(a) : nullptr)
        queue->QueueWhirlAround(other);
}

// AI_LookAtNPC and AI_LookAtObject.
void B_AI_LookAt(oTArgs& a, oTResult&)
{
    zCVob* target = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = target ? QueueOf(a) : nullptr)
        queue->QueueLookAt(target);
}

void B_AI_StopLookAt(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueStopLookAt();
}

// At a way point of that name, else at a vob of that name, else nowhere.
void B_AI_PointAt(oTArgs& a, oTResult&)
{
    oCAI_NpcManager* queue = QueueOf(a);
    oCWorld* world = oCWorld::GetCurrentGameWorld();
    if (!queue || !world || !world->GetWayNet())
        return;
    zTEXT name = a.texts[1];
    name.ToUpper();
    if (zCWayNode* node = world->GetWayNet()->FindWayNodeByName(name))
        queue->QueuePointAt(node->GetPosition());
    else if (zCVob* vob = world->FindVobByName(name))
        queue->QueuePointAtVob(vob);
}

void B_AI_PointAtObj(oTArgs& a, oTResult&)
{
    zCVob* target = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = target ? QueueOf(a) : nullptr)
        queue->QueuePointAtVob(target);
}

void B_AI_StopPointAt(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueStopPointAt();
}

void B_AI_Standup(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueStandUp();
}

void B_AI_SetToIdle(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueSetToIdle();
}

// AI_Seek and AI_SitObj: the scripts call them, they do nothing.
void B_AI_Nothing(oTArgs&, oTResult&) {}

// ---- Resting places and interactive objects -------------------------------------------------------------------

// The text names no seat: the command looks for a free one itself.
void B_AI_Sit(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueSitChair();
}

void B_AI_Lie(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueLieBed();
}

// The object given is not the bed used: the command looks for a free one.
void B_AI_LieObj(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = a.objects[1] ? QueueOf(a) : nullptr)
        queue->QueueLieBed();
}

// AI_Lean and AI_Drop: at the way point of that name in the NPC's world.
void B_AI_Lean(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    zCWayNet* net = WayNetOf(npc);
    zTEXT name = a.texts[1];
    if (zCWayNode* node = net ? net->FindWayNodeByName(name) : nullptr)
        npc->CreateNpcManager()->QueueLean(node->GetPosition(), node->direction);
}

// 1 when a usable object was found, also when it has no free place to
// stand at; only with one is the walk there and the use queued.
void B_AI_MobInteract(oTArgs& a, oTResult& r)
{
    oCNpc* npc = a.Npc(0);
    oCMobInter* mob = npc ? npc->FindMobInter(a.texts[1]) : nullptr;
    if (!mob)
        return;
    r.value = 1;
    zVEC3 place(0.0f);
    if (!mob->GetFreePosition(npc, place))
        return;
    oCAI_NpcManager* queue = npc->CreateNpcManager();
    queue->QueueRobustTrace(place, 1, 0);
    queue->QueueUseMob(mob);
}

// ---- Items, weapons and armour --------------------------------------------------------------------------------

void B_AI_TakeItem(oTArgs& a, oTResult&)
{
    zCVob* item = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = item ? QueueOf(a) : nullptr) {
        queue->QueueGotoVob(item);
        queue->QueueTakeItemAlt(item);
    }
}

// The instance given, or the one of the item bound to "ITEM" when the
// script passed that symbol. One item of it leaves the inventory (taken off
// first when worn) and is dropped.
void B_AI_DropItem(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    if (!npc)
        return;
    int instance = a.ints[1];
    const int itemSymbol = Current()->GetIndex("ITEM");
    if (itemSymbol >= 0 && instance == itemSymbol) {
        zCVob* bound = AsVob(Current()->GetSymbol(itemSymbol)->GetInstanceObject());
        if (bound && bound->vobType == zVOB_TYPE_ITEM)
            instance = static_cast<oCItem*>(bound)->GetInstance();
    }
    oCItem* held = npc->inventory.IsIn(instance, 1);
    oCItem* dropped = held ? npc->RemoveFromInventory(held, 1) : nullptr;
    if (dropped)
        npc->CreateNpcManager()->QueueDropTakenItem(dropped);
}

// Walks to the weapon; taking it is another command's.
void B_AI_TakeWeapon(oTArgs& a, oTResult&)
{
    zCVob* item = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = item ? QueueOf(a) : nullptr)
        queue->QueueGoRouteToVob(item);
}

void B_AI_LookForItem(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueLookForItem(a.ints[1]);
}

void B_AI_RemoveFromHand(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueRemoveFromHand(a.ints[1]);
}

// The mode the executor chooses; the melee weapon; the ranged one.
void B_AI_DrawWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueDrawWeapon(-1);
}

void B_AI_ReadyMeleeWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueDrawWeapon(1);
}

void B_AI_ReadyRangedWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueDrawWeapon(6);
}

// Creatures beyond the humans keep their weapons: the queue refuses them.
void B_AI_RemoveWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueRemoveWeapon();
}

// The equips with an item put on that one (another object counts as
// missing), the best ones let the executor choose. The int results are
// always 0.
void B_AI_EquipMeleeWeapon(oTArgs& a, oTResult&)
{
    zCVob* weapon = ItemOf(a.objects[1]);
    if (oCAI_NpcManager* queue = weapon ? QueueOf(a) : nullptr)
        queue->QueueEquipMeleeWeapon(weapon);
}

void B_AI_EquipBestMeleeWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueEquipMeleeWeapon(nullptr);
}

void B_AI_EquipRangedWeapon(oTArgs& a, oTResult&)
{
    zCVob* weapon = ItemOf(a.objects[1]);
    if (oCAI_NpcManager* queue = weapon ? QueueOf(a) : nullptr)
        queue->QueueEquipRangedWeapon(weapon);
}

void B_AI_EquipBestRangedWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueEquipRangedWeapon(nullptr);
}

void B_AI_EquipArmor(oTArgs& a, oTResult&)
{
    zCVob* armor = ItemOf(a.objects[1]);
    if (oCAI_NpcManager* queue = armor ? QueueOf(a) : nullptr)
        queue->QueueEquipArmor(armor);
}

void B_AI_EquipBestArmor(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueEquipArmor(nullptr);
}

void B_AI_UnequipMeleeWeapon(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueUnequipMeleeWeapon();
}

// No command: the ranged weapon comes off at once.
void B_AI_UnequipRangedWeapon(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        if (oCItem* weapon = npc->GetEquippedRangedWeapon())
            npc->RemoveItemEffects(weapon);
}

// ---- Fighting, alarms and moods -------------------------------------------------------------------------------

// The player is steered by its keys, never ordered to attack.
void B_AI_Attack(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    zCVob* target = AsVob(a.objects[1]);
    if (!npc || !target || npc->IsPlayer())
        return;
    oCAI_NpcManager* queue = npc->CreateNpcManager();
    queue->QueueStand(0);
    queue->QueueSetToAttack(target);
}

// Every other NPC of the alarming NPC's guild within reach, the player
// aside, attacks the other.
void B_AI_Alarm(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    oCNpc* other = oCNpc::FindLive(a.objects[1]);
    if (npc && other)
        npc->AlarmGuild(other);
}

void B_AI_SetToAnnoyed(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetMemoryFlag(2);
}

void B_AI_SetToFurious(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetMemoryFlag(4);
}

void B_AI_GetComrades(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.value = npc->CountComrades();
}

// The comrades, for a guild of no class only.
void B_AI_GetNeighbours(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.value = npc->CountNeighbours();
}

// ---- Troll and gobbo ------------------------------------------------------------------------------------------

void B_AI_GotoTroll(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    oCNpc* troll = a.Npc(1);
    if (!npc || !troll)
        return;
    troll->enemy = oCNpc::player;
    npc->CreateNpcManager()->QueueGoRouteBeside(&troll->aiHost);
}

// The troll's gobbo, alive, leaves it and comes to its side; both turn on
// the player.
void B_AI_TrollCallsGobbo(oTArgs& a, oTResult&)
{
    if (oCNpc* troll = a.Npc(0))
        troll->CallFollower();
}

void B_AI_TakeHead(oTArgs& a, oTResult&)
{
    zCVob* head = AsVob(a.objects[1]);
    if (oCAI_NpcManager* queue = head ? QueueOf(a) : nullptr) {
        queue->QueueTakeHead(head);
        queue->QueueTurnToVob(head);
        queue->QueueGotoVob(head);
    }
}

// Without the NPC a head is taken for granted.
void B_AI_HasHead(oTArgs& a, oTResult& r)
{
    oCNpc* npc = a.Npc(0);
    r.value = npc ? npc->HasHead() : 1;
}

void B_AI_TakeDeadGobbo(oTArgs& a, oTResult&)
{
    oCNpc* gobbo = a.Npc(1);
    if (oCAI_NpcManager* queue = gobbo ? QueueOf(a) : nullptr) {
        queue->QueueGotoVob(gobbo);
        queue->QueueTurnToVob(gobbo);
        queue->QueueTakeDeadGobbo(gobbo);
    }
}

void B_AI_DropDeadGobbo(oTArgs& a, oTResult&)
{
    if (oCAI_NpcManager* queue = QueueOf(a))
        queue->QueueDropDeadGobbo();
}

// Nobody carries a dead gobbo as far as the scripts may know.
void B_AI_HasDeadGobbo(oTArgs&, oTResult& r)
{
    r.value = 0;
}

} // namespace oExternals
