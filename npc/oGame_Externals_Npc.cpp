// ============================================================================
//  oGame_Externals_Npc.cpp - the built-ins through which scripts ask and
//  change an NPC: its routine, news and perception, attitudes, condition,
//  talents and spells, inventory, weapons, places and special states
//
//  Each body is thin: it calls one operation of the NPC or its inventory.
//  An argument of kind "any" that is no NPC (or, where an item is meant, no
//  item) counts as missing: nothing happens and the result stays 0, no
//  object or an empty text.
// ============================================================================
#include "oGame_ExternalsKit.h"

#include "oItem.h"
#include "oMission.h"
#include "oNews.h"
#include "oNpc.h"
#include "oSpell.h"
#include "oSpellBookInterface.h"
#include "oWorld.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zWayNet.h"
#include "zWorld.h"

namespace oExternals {

namespace {

constexpr float kNearDistance2 = 500.0f * 500.0f;               // Npc_IsNear: nearer than 500 units

// The running script instance survives making an object: these built-ins
// run inside an NPC's initialiser, which writes on into the NPC afterwards.
class oCKeepInstance {
public:
                    oCKeepInstance() : running(zCScriptSymbol::GetCurrentInstance()) {}
                    ~oCKeepInstance() { zCScriptSymbol::SetInstance(running); }
private:
    zCScriptSymbol* running;
};

oCItem* AsItem(void* object)
{
    zCVob* vob = AsVob(object);
    return vob && vob->vobType == zVOB_TYPE_ITEM ? static_cast<oCItem*>(vob) : nullptr;
}

// A new item of the instance, made by the game world's factory (by hand
// where no world or item maker is there: a tool, a test). Another class's
// instance makes no item: reported with the built-in's name.
oCItem* MakeItem(int itemInstance, const char* who)
{
    zCScriptParser* parser = Current();
    const zCScriptSymbol* symbol = itemInstance >= 0 ? parser->GetSymbol(itemInstance) : nullptr;
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE || !parser->IsInstanceOfClass(itemInstance, "C_ITEM")) {
        zLOG::Warn(zTEXT("U:Skript: ") + who + ": " + (symbol ? symbol->name : zTEXT(itemInstance)) + " is no item");
        return nullptr;
    }
    oCKeepInstance keep;
    oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    zCVob* vob = world ? world->CreateVob(zVOB_TYPE_ITEM, itemInstance) : nullptr;
    if (vob && vob->vobType == zVOB_TYPE_ITEM)
        return static_cast<oCItem*>(vob);
    delete vob;
    return new oCItem(itemInstance, 1);
}

// The way node nearest to the NPC (x and z), or the second nearest; null
// outside a world.
zCWayNode* NearWayNode(oCNpc* npc, bool second)
{
    zCWayNet* net = npc && npc->homeWorld ? npc->homeWorld->GetWayNet() : nullptr;
    if (!net)
        return nullptr;
    const zVEC3 position = npc->GetWorldPosition();
    return second ? net->GetSecondNearestWayNode(position) : net->GetNearestWayNode(position);
}

void ReturnWayNodeName(zCWayNode* node, oTResult& r)
{
    if (node)
        r.text = node->GetName();
}


// Worn armour: armour is checked when equipped but never put on, so there
// is none to report.
oCItem* GetEquippedArmor(oCNpc*) { return nullptr; }

// The weapon of the present fight mode, with the category bit (melee 0x1,
// ranged 0x2) its flags carry from binding.
bool HasReadiedWeapon(oCNpc* npc, int categoryBit)
{
    const oCItem* weapon = npc->GetWeapon();
    return weapon && (weapon->block.flags & categoryBit) != 0;
}

void MemoryEntry(oTArgs& a, int guildNews)
{
    oCNpc* witness = a.Npc(0);
    oCNpc* offender = a.Npc(2);
    oCNpc* victim = a.Npc(4);
    oCNewsSystem* news = ogameSessionLink ? ogameSessionLink->GetNewsSystem() : nullptr;
    if (witness && offender && victim && news)
        news->CreateNews(a.ints[3], a.ints[1], witness, offender, victim, guildNews);
}

// A yes-or-no question to the NPC of the first argument: 1 or 0, and 0
// without an NPC.
template <class Question>
void AskNpc(oTArgs& a, oTResult& r, Question question)
{
    if (oCNpc* npc = a.Npc(0))
        r.value = question(npc) ? 1 : 0;
}

} // namespace

// ---- The routine, the news, the state and the perception -----------------------------------------------------

void B_TA(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->stateMachine.InsertRoutine(a.ints[1], 0, a.ints[2], 0, a.ints[3], a.texts[4]);
}

void B_Npc_MemoryEntry(oTArgs& a, oTResult&) { MemoryEntry(a, 0); }
void B_Npc_MemoryEntryGuild(oTArgs& a, oTResult&) { MemoryEntry(a, 1); }

void B_Npc_SetPerception(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->stateMachine.BindPerception(a.texts[1]);
}

void B_Npc_IsInState(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.value = npc->stateMachine.GetLastState() == a.ints[1] ? 1 : 0;
}

void B_Npc_IsInRoutine(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.value = npc->stateMachine.GetLastRoutine() == a.ints[1] ? 1 : 0;
}

// ---- Attitudes and guilds -------------------------------------------------------------------------------------

void B_Npc_SetAttitude(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetAttitude(a.ints[1]);
}

void B_Npc_SetTempAttitude(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetTmpAttitude(a.ints[1]);
}

void B_Npc_GetAttitude(oTArgs& a, oTResult& r)
{
    oCNpc* self = a.Npc(0);
    oCNpc* other = a.Npc(1);
    if (self && other)
        r.value = self->GetAttitude(other);
}

// Guild attitudes between two NPCs are always neutral here, and the guild
// and camp attitudes do not move: the scripts rely only on the names.
void B_Npc_GetGuildAttitude(oTArgs& a, oTResult& r)
{
    if (a.Npc(0) && a.Npc(1))
        r.value = NPC_ATT_NEUTRAL;
}

void B_Npc_ChangeGuildAttitude(oTArgs&, oTResult&) {}

// Every NPC counts as annoyed and furious; the mood bits are not consulted.
void B_Npc_IsAnnoyed(oTArgs& a, oTResult& r)
{
    if (a.Npc(0))
        r.value = 1;
}

void B_Npc_GetTrueGuild(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.value = npc->GetTrueGuild();
}

// ---- Condition and relations ----------------------------------------------------------------------------------

void B_Npc_IsDead(oTArgs& a, oTResult& r) { AskNpc(a, r, [](oCNpc* n) { return n->IsDead(); }); }

void B_Npc_IsPlayer(oTArgs& a, oTResult& r) { AskNpc(a, r, [](oCNpc* n) { return n->IsPlayer(); }); }

void B_Npc_IsNear(oTArgs& a, oTResult& r)
{
    oCNpc* self = a.Npc(0);
    oCNpc* other = a.Npc(1);
    if (self && other)
        r.value = (self->GetWorldPosition() - other->GetWorldPosition()).LengthSquared() < kNearDistance2 ? 1 : 0;
}

void B_Npc_HasDetectedNpc(oTArgs& a, oTResult& r)
{
    oCNpc* self = a.Npc(0);
    oCNpc* other = a.Npc(1);
    if (self && other)
        r.value = self->HasVobDetected(other) ? 1 : 0;
}

void B_Npc_IsInFightMode(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [&a](oCNpc* n) { return n->IsInFightModeCategory(a.ints[1]); });
}

// The first NPC aims at the second: its focus, with a ready aimed spell or
// in the aim stand.
void B_Npc_IsAiming(oTArgs& a, oTResult& r)
{
    oCNpc* self = a.Npc(0);
    oCNpc* other = a.Npc(1);
    if (self && other)
        r.value = self->IsAimingAt(other) ? 1 : 0;
}

void B_PC_IsNearFriendlyPC(oTArgs&, oTResult& r) { r.value = 0; }

// Every friend of the warner among its nearby vobs, other than the two,
// whose running state a warning outranks drops it and whirls round toward
// the enemy.
void B_Npc_WarnFriends(oTArgs& a, oTResult&)
{
    oCNpc* warner = a.Npc(0);
    oCNpc* enemy = a.Npc(1);
    if (warner && enemy)
        warner->WarnFriends(enemy);
}

// A troll with nothing queued takes the first living gobbo without a
// follower among its nearby vobs as its leader.
void B_Npc_CanTrollCallGobbo(oTArgs& a, oTResult& r)
{
    if (oCNpc* troll = a.Npc(0))
        r.value = troll->CanCallFollower();
}

// ---- Talents and spells ---------------------------------------------------------------------------------------

void B_Npc_HasTalent(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [&a](oCNpc* n) { return n->HasTalent(a.ints[1]); });
}

void B_Npc_HasFightTalent(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [&a](oCNpc* n) { return n->HasFightTalent(a.ints[1]); });
}

void B_Npc_LearnTalent(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetTalent(a.ints[1]);
}

void B_Npc_LearnFightTalent(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->LearnFightTalent(a.ints[1]);
}

// ---- The inventory --------------------------------------------------------------------------------------------

void B_NpcHasItem(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [&a](oCNpc* n) { return n->inventory.IsIn(a.ints[1], 1); });
}

void B_CreateInvItem(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        if (oCItem* item = MakeItem(a.ints[1], "CreateInvItem"))
            npc->InsertIntoInventory(item);
}

// A stackable item carries the whole count in one object (its amount set
// before the insert, which may merge it into a stack and free it); others
// come one object each, at least one.
void B_CreateInvItems(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    if (!npc)
        return;
    const int count = a.ints[2];
    oCItem* item = MakeItem(a.ints[1], "CreateInvItems");
    if (!item)
        return;
    if (item->IsStackable()) {
        item->amount = count;
        npc->InsertIntoInventory(item);
        return;
    }
    npc->InsertIntoInventory(item);
    for (int i = 1; i < count; i++)
        npc->InsertIntoInventory(MakeItem(a.ints[1], "CreateInvItems"));
}

// One item of the given item's instance leaves the giver (taken off first
// when equipped) for the receiver; nothing when the giver has none.
void B_Npc_GiveItem(oTArgs& a, oTResult&)
{
    oCNpc* giver = a.Npc(0);
    oCItem* item = AsItem(a.objects[1]);
    oCNpc* receiver = a.Npc(2);
    if (!giver || !item || !receiver)
        return;
    if (oCItem* taken = giver->RemoveFromInventory(item, 1))
        receiver->InsertIntoInventory(taken);
}

// An item of the instance goes into the NPC's inventory marked equipped;
// nothing is put on here (binding does that).
void B_EquipItem(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    if (!npc)
        return;
    if (oCItem* item = MakeItem(a.ints[1], "EquipItem")) {
        item->SetFlag(ITEM_EQUIPPED);
        npc->InsertIntoInventory(item);
    }
}

// ---- Weapons, armour and the fight mode -----------------------------------------------------------------------

void B_Npc_HasEquippedWeapon(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [](oCNpc* n) { return n->GetEquippedMeleeWeapon() || n->GetEquippedRangedWeapon(); });
}

void B_Npc_HasEquippedMeleeWeapon(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [](oCNpc* n) { return n->GetEquippedMeleeWeapon(); });
}

void B_Npc_HasEquippedRangedWeapon(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [](oCNpc* n) { return n->GetEquippedRangedWeapon(); });
}

void B_Npc_HasEquippedArmor(oTArgs& a, oTResult& r) { AskNpc(a, r, [](oCNpc* n) { return GetEquippedArmor(n); }); }

void B_Npc_HasReadiedWeapon(oTArgs& a, oTResult& r) { AskNpc(a, r, [](oCNpc* n) { return n->GetWeapon(); }); }

void B_Npc_HasReadiedMeleeWeapon(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [](oCNpc* n) { return HasReadiedWeapon(n, ITEM_CAT_MELEE); });
}

void B_Npc_HasReadiedRangedWeapon(oTArgs& a, oTResult& r)
{
    AskNpc(a, r, [](oCNpc* n) { return HasReadiedWeapon(n, ITEM_CAT_RANGED); });
}

void B_Npc_GetReadiedWeapon(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.object = npc->GetWeapon();
}

void B_Npc_GetEquippedMeleeWeapon(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.object = npc->GetEquippedMeleeWeapon();
}

void B_Npc_GetEquippedRangedWeapon(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.object = npc->GetEquippedRangedWeapon();
}

void B_Npc_GetEquippedArmor(oTArgs& a, oTResult& r)
{
    if (oCNpc* npc = a.Npc(0))
        r.object = GetEquippedArmor(npc);
}

void B_Npc_SetToFistMode(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetFightMode(1);
}

// The item is made only for an NPC that is there; the right hand holds the
// object the inventory keeps.
void B_Npc_SetToFightMode(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    if (!npc)
        return;
    if (oCItem* item = MakeItem(a.ints[1], "Npc_SetToFightMode"))
        npc->PutInSlot(NPC_SLOT_RIGHTHAND, npc->InsertIntoInventory(item), 1);
}

// ---- Places and special states --------------------------------------------------------------------------------

void B_Npc_GetNearestWP(oTArgs& a, oTResult& r) { ReturnWayNodeName(NearWayNode(a.Npc(0), false), r); }
void B_Npc_GetNextWP(oTArgs& a, oTResult& r) { ReturnWayNodeName(NearWayNode(a.Npc(0), true), r); }

void B_Npc_SetToDrunk(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->StartDrunk(float(a.ints[1]) * 1000.0f);
}

void B_Npc_SetToMad(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->StartMad(float(a.ints[1]) * 1000.0f);
}

void B_Npc_EnableReactions(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->StartAIState(oCNpcStateMachine::NPC_AISTATE_NONE);
}

void B_Npc_DisableReactions(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0)) {
        npc->block.senses = 0;
        npc->StartAIState(oCNpcStateMachine::NPC_AISTATE_CUTSCENE);
    }
}

} // namespace oExternals
