// ============================================================================
//  oNpc_Actor.cpp - a character's answers to the commands that carry, drop
//  and throw things, use interactive objects and play the creatures' tricks
//
//  The commands reach the character through its AI host; each answer is the
//  character's own operation (oNpc_Hand.cpp, oNpc_Body.cpp, oNpc_Equip.cpp)
//  with the checks a command's arguments from scripts and savegames need:
//  an item of another kind, a slot out of range, an item that is nowhere the
//  character can reach change nothing.
// ============================================================================
#include "oNpc_AIHost.h"

#include "oAIThrow.h"
#include "oMission.h"
#include "oNpc.h"
#include "zError.h"
#include "zModel.h"
#include "zParser.h"
#include "zWorld.h"

namespace {

// The kind is read from the vobType tag, not from a dynamic_cast, so a null vob and a vob of
// another kind both give null. The cast relies on that tag being set only on real items.
oCItem* AsItem(zCVob* vob)
{
    return vob && vob->vobType == zVOB_TYPE_ITEM ? static_cast<oCItem*>(vob) : nullptr;
}

// Slot numbers come from scripts and savegames: -1 and NPC_SLOT_COUNT are both refused, 0 and
// NPC_SLOT_COUNT - 1 are the ends that pass.
bool ValidSlot(int slot) { return slot >= 0 && slot < NPC_SLOT_COUNT; }

} // namespace

// ---- Between the world, the hands, the inventory and the carry slot ----------------------------------------------
void oCNpcAIHost::TakeVob(zCVob* vob)
{
    // The character itself is a vob too, so a command naming it would have it take itself in hand.
    if (vob && vob != &npc)
        npc.TakeVob(vob);
}

void oCNpcAIHost::DropVob(zCVob* vob)
{
    if (vob && vob != &npc)
        npc.DropVob(vob);
}

void oCNpcAIHost::ThrowVob(zCVob* vob, float force)
{
    if (vob && vob != &npc)
        npc.ThrowVob(vob, force);
}

oCItem* oCNpcAIHost::InsertItem(oCItem* item)
{
    // An item that already lies in an inventory, this character's or another's, is refused, so
    // that no item is listed in two of them.
    if (!item || item->IsInInventory())
        return nullptr;
    // An item lying in a world leaves it first; otherwise it would be in the world and in the
    // inventory at once.
    if (item->homeWorld)
        item->RemoveFromWorld();
    return npc.InsertIntoInventory(item);
}

void oCNpcAIHost::PutWeaponInHand(oCItem* weapon)
{
    // Only a weapon from this character's own inventory goes into the hand; any other leaves the
    // hands as they are.
    if (weapon && npc.inventory.IsIn(weapon, 1))
        npc.PutWeaponInHand(weapon);
}

void oCNpcAIHost::RemoveVobFromWorld(zCVob* vob)
{
    if (vob && vob != &npc)
        npc.RemoveVobFromWorld(vob);
}

void oCNpcAIHost::SwapHands()
{
    npc.SwapHands();
}

zCVob* oCNpcAIHost::GetRightHand()
{
    return npc.GetRightHand();
}

zCVob* oCNpcAIHost::GetLeftHand()
{
    return npc.GetLeftHand();
}

zCVob* oCNpcAIHost::GetCarryVob()
{
    return npc.GetCarryVob();
}

void oCNpcAIHost::SetCarryVob(zCVob* vob)
{
    // Null is let through here, unlike in TakeVob and DropVob; only the character itself is
    // refused.
    if (vob != &npc)
        npc.SetCarryVob(vob);
}

oCItem* oCNpcAIHost::GetWeapon()
{
    return npc.GetWeapon();
}

void oCNpcAIHost::PutInSlot(int slot, zCVob* vob, int inInventory)
{
    if (ValidSlot(slot) && vob != &npc)
        npc.PutInSlot(slot, vob, inInventory);
}

zCVob* oCNpcAIHost::RemoveFromSlot(int slot, int drop)
{
    return ValidSlot(slot) ? npc.RemoveFromSlot(slot, drop) : nullptr;
}

zCVob* oCNpcAIHost::DropFromSlot(int slot)
{
    return ValidSlot(slot) ? npc.DropFromSlot(slot) : nullptr;
}

zCVob* oCNpcAIHost::GetSlotVob(int slot)
{
    return ValidSlot(slot) ? npc.GetSlotVob(slot) : nullptr;
}

oCItem* oCNpcAIHost::RemoveFromInventoryByInstance(int instance, int amount)
{
    return npc.RemoveFromInventoryByInstance(instance, amount);
}

oCItem* oCNpcAIHost::RemoveFromInventory(oCItem* item, int amount)
{
    // The item must lie in this character's inventory; null or an item held elsewhere gives null.
    return item && npc.inventory.IsIn(item, 1) ? npc.RemoveFromInventory(item, amount) : nullptr;
}

int oCNpcAIHost::IsInInventory(zCVob* vob)
{
    const oCItem* item = AsItem(vob);
    // The item itself is asked, so one in another character's inventory answers 1 as well. Whoever
    // needs this character's own must test npc.inventory.IsIn, as RemoveFromInventory does.
    return item && item->IsInInventory() ? 1 : 0;
}

zCVob* oCNpcAIHost::FindHeldVobByID(int id)
{
    // An ID of 0 counts as none, so that it never matches a vob.
    if (id == 0)
        return nullptr;
    // Slots are searched first, then the carried vob, then the inventory, and the first match is
    // returned.
    for (int slot = 0; slot < NPC_SLOT_COUNT; ++slot)
        if (zCVob* vob = npc.GetSlotVob(slot); vob && vob->GetID() == id)
            return vob;
    if (npc.carryVob && npc.carryVob->GetID() == id)
        return npc.carryVob;
    for (int i = 0; i < npc.inventory.GetNumItemsTotal(); ++i)
        if (oCItem* item = npc.inventory.GetItemOfAll(i); item && item->GetID() == id)
            return item;
    return nullptr;
}

oCItem* oCNpcAIHost::CreateItem(int instance, int amount)
{
    // A missing parser or a negative index ends here, before the symbol table is asked.
    const zCScriptSymbol* symbol = ogameParser && instance >= 0 ? ogameParser->GetSymbol(instance) : nullptr;
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE || !ogameParser->IsInstanceOfClass(instance, "C_ITEM"))
        return nullptr;
    // Amounts below 1 become 1: 0 and -3 both make one item, 5 makes five. Nothing here places the
    // item; InsertItem or InsertItemInWorld does that.
    return new oCItem(instance, amount < 1 ? 1 : amount);
}

oCItem* oCNpcAIHost::CreateItemByName(const zTEXT& instanceName)
{
    // The name is looked up in upper case, on a copy. An unknown name gives a negative index,
    // which CreateItem answers with null.
    zTEXT upper = instanceName;
    upper.ToUpper();
    return ogameParser ? CreateItem(ogameParser->GetIndex(upper), 1) : nullptr;
}

void oCNpcAIHost::InsertItemInWorld(oCItem* item)
{
    // An item that already has a place, in a world or in an inventory, stays there.
    if (!item || item->homeWorld || item->IsInInventory())
        return;
    if (zCWorld* world = oScriptBound::GetGameWorld(npc.homeWorld, "NPC: (oCNpc::InsertItemInWorld)"))
        oScriptBound::InsertAtOrigin(world, item, nullptr);
}

void oCNpcAIHost::DestroyItem(oCItem* item)
{
    if (!item)
        return;
    // Out of wherever this character holds it, then out of the world.
    for (int slot = 0; slot < NPC_SLOT_COUNT; ++slot)
        if (npc.GetSlotVob(slot) == item)
            npc.RemoveFromSlot(slot, 0);
    // Slots and the carry pointer are cleared before the delete, so that the character keeps no
    // pointer to a freed item.
    if (npc.GetCarryVob() == item)
        npc.carryVob = nullptr;
    if (item->IsInInventory()) {
        if (!npc.inventory.IsIn(item, 1))
            return;                                             // another's: not this character's to destroy
        // The whole stack is taken out: an amount of 5 removes 5, an amount of 0 still removes 1.
        // The pointer that comes back is the one destroyed below, and null ends the call with
        // nothing deleted.
        item = npc.RemoveFromInventory(item, item->amount > 0 ? item->amount : 1);
        if (!item)
            return;
    }
    item->RemoveFromWorld();
    delete item;
}

void oCNpcAIHost::UseItem(oCItem* item)
{
    if (item)
        npc.UseItem(item);
}

void oCNpcAIHost::SetTorchAni(int on)
{
    npc.SetTorchAni(on);
}

bool oCNpcAIHost::IsDead()
{
    return npc.IsDead();
}

zTEXT oCNpcAIHost::GetNpcName()
{
    return npc.GetName();
}

// ---- Interactive objects --------------------------------------------------------------------------------------
oCMobInter* oCNpcAIHost::FindFreeSeat()
{
    return npc.FindFreeSeat();
}

oCMobInter* oCNpcAIHost::FindFreeBed()
{
    return npc.FindFreeBed();
}

void oCNpcAIHost::SetInteractMob(oCMobInter* mob)
{
    // The object in use is kept in the human AI, so without one nothing is recorded and
    // GetInteractMob answers null.
    if (npc.humanAI)
        npc.humanAI->mobInteraction = mob;
}

oCMobInter* oCNpcAIHost::GetInteractMob()
{
    return npc.humanAI ? npc.humanAI->mobInteraction : nullptr;
}

// ---- Creatures ------------------------------------------------------------------------------------------------
zCVob* oCNpcAIHost::GetEnemyVob()
{
    return npc.enemy;
}

zCVob* oCNpcAIHost::FindVobAtNode(const zTEXT& nodeName)
{
    zCModel* model = npc.GetModel();
    // Without a model or that node there is no point to measure from.
    if (!model || !model->FindNode(nodeName))
        return nullptr;
    const zVEC3 at = npc.GetModelNodeWorldTransform(nodeName).GetTranslation();
    // The nearest other character of this world within reach of the node.
    zCVob* nearest = nullptr;
    // Distances are compared squared, so the reach of 100 becomes 10000. A character 60 away gives
    // 3600 and becomes the best; a later one 80 away gives 6400 and is passed over.
    float best = kGrabReach * kGrabReach;
    for (oCNpc* other = oCNpc::GetNpcList(); other; other = other->nextNpc) {
        if (other == &npc || other->homeWorld != npc.homeWorld)
            continue;
        const float d = (other->GetWorldPosition() - at).LengthSquared();
        // A character at exactly the full reach still counts, and of two equally near the later in
        // the list wins.
        if (d <= best) {
            best = d;
            nearest = other;
        }
    }
    return nearest;
}

void oCNpcAIHost::ResetAniCtrlState()
{
    if (oCAIHuman* human = npc.humanAI)
        human->ResetToRunStand();
}

void oCNpcAIHost::LandWith(const zTEXT& aniName)
{
    if (zCModel* model = npc.GetModel()) {
        model->isFlying = 0;
        model->StartAni(aniName, zCModel::zMDL_STARTANI_DEFAULT);
    }
    // Done even without a model, so that the character's own AI takes over again after the flight
    // in either case.
    npc.SetHumanAIActive();
}

void oCNpcAIHost::StartThrowAI(zCVob* vob, const zVEC3& position, float speed, float angle, const zVEC3* velocity)
{
    if (!vob || vob == &npc)
        return;
    auto* ai = new oCAIThrow;
    ai->Init(vob, &npc);
    ai->SetPosition(position);
    ai->Throw(speed, angle);
    // Applied after Throw, so a given velocity has the last word; null leaves what Throw made of
    // speed and angle.
    if (velocity)
        ai->SetVelocity(*velocity);
    oCNpc::GiveVobAI(*vob, ai);
}

void oCNpcAIHost::StartGobboFliesAI(zCVob* vob, zCVob* grabber, zCVob* enemy)
{
    if (!vob || vob == &npc)
        return;
    auto* ai = new oCAIGobboFlies;
    // Only an AI other than the flyer's human AI is deleted. The human AI stays reachable through
    // humanAI, and ClearVobAI makes it active again.
    if (auto* flyer = dynamic_cast<oCNpc*>(vob); flyer && flyer->ai != flyer->humanAI)
        delete flyer->ai;                                       // a foreign AI it still had
    vob->ai = ai;                                               // its human AI stays its own
    ai->Init(vob, grabber, enemy);
}

void oCNpcAIHost::ClearVobAI(zCVob* vob)
{
    if (!vob || vob == &npc)
        return;
    if (auto* other = dynamic_cast<oCNpc*>(vob)) {
        if (other->ai != other->humanAI)
            delete other->ai;
        // Cleared before the human AI is made active, so that nothing called there finds the AI
        // just deleted.
        other->ai = nullptr;
        other->SetHumanAIActive();
        return;
    }
    // A vob that is no character has no AI of its own to return to and is left with none.
    oCNpc::GiveVobAI(*vob, nullptr);
}

void oCNpcAIHost::SetStandAnisForFist()
{
    // The fight mode and the human AI's weapon mode are set to the same 1 and must stay in step; a
    // character without a human AI gets the fight mode alone.
    npc.SetFightMode(1);
    if (oCAIHuman* human = npc.humanAI) {
        human->weaponMode = 1;
        human->SelectFightAnis(1);
        human->SetWalkMode(oCAniCtrl_Human::WALKMODE_RUN);
    }
}
