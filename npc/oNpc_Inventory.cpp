// ============================================================================
//  oNpc_Inventory.cpp - a character's inventory calls, its own page opened
//  and closed, the steal and plunder pages, stealing and plundering
// ============================================================================
#include "oNpc.h"
#include "oStealContainer.h"
#include "oWorld.h"

#include "winInput.h"
#include "zAICamera.h"
#include "zFrameClock.h"
#include "zError.h"
#include "zView.h"

// There is one set of these for the whole game, so only one theft or plundering can run at a time.
// The containers outlive their closing; the mode tells whether one is in use.
int                 ostealMode = oSTEAL_NONE;
oCNpc*              ostealVictim = nullptr;
float               ostealWitnessTimer = 0.0f;
oCStealContainer*   ostealContainer = nullptr;
oCNpcContainer*     oplunderContainer = nullptr;

namespace {

constexpr int kStealTalent = 4;
constexpr int kDeedTheft = 12;
constexpr float kWitnessPeriod = 3000.0f;
constexpr int kGuildMaxWithInventory = 17;

// Both pages act for the player, whoever opened them.
oCNpc* Thief() { return oCNpc::player; }

void SetCameraMode(oCNpc* npc, const zTEXT& mode)
{
    zCAICamera* camera = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr;
    if (!camera)
        return;
    zCArray<zCVob*> targets;
    targets.Append(npc);
    camera->SetMode(mode, targets);
}

} // namespace

// Deletes both pages and clears the pointers, so that later calls to the stop methods find nothing
// to close.
void oResetStealing()
{
    delete ostealContainer;
    delete oplunderContainer;
    ostealContainer = nullptr;
    oplunderContainer = nullptr;
    ostealMode = oSTEAL_NONE;
    ostealVictim = nullptr;
    ostealWitnessTimer = 0.0f;
}

// ---- The inventory calls -----------------------------------------------------------------------------------
oCItem* oCNpc::InsertIntoInventory(oCItem* item)
{
    if (!item)
        return nullptr;
    // Marked first, since Insert may merge the item into a stack and free it. Callers go on with
    // the returned item, which may be that stack.
    item->SetInInventory(true);
    return inventory.Insert(item);
}

oCItem* oCNpc::RemoveFromInventory(oCItem* item, int amount)
{
    oCItem* out = inventory.RemoveAmount(item, amount);
    // For an item that is already equipped, this call takes it off. The flag is then tested again
    // to see whether that worked.
    if (out && out->HasFlag(ITEM_EQUIPPED))
        EquipItem(out);
    // Whatever leaves is taken off, even where equipping again refuses (a
    // weapon drawn, requirements no longer met): an equipped object with its
    // effects, a unit split from an equipped stack only loses the mark.
    if (out && out->HasFlag(ITEM_EQUIPPED)) {
        // Only the object that is really worn or wielded has effects to undo. A unit split from
        // its stack carries the flag alone.
        if (GetEquippedArmor() == out || GetEquippedMeleeWeapon() == out || GetEquippedRangedWeapon() == out ||
            GetSlotItem(NPC_SLOT_SHIELD) == out)
            RemoveItemEffects(out);
        out->ClearFlag(ITEM_EQUIPPED);
    }
    if (out)
        out->SetInInventory(false);
    // Null if nothing came out. Otherwise the item now belongs to the caller.
    return out;
}

void oCNpc::QueueDropItem(oCItem* item)
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueDropItem(item);
}

void oCNpc::QueueDrawWeapon(int mode)
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueDrawWeapon(mode);
}

// ---- The own page ---------------------------------------------------------------------------------------------
void oCNpc::OpenInventory()
{
    if (inventory.IsOpen() || trueGuild > kGuildMaxWithInventory)
        return;
    SetCameraMode(this, "CAMMODINVENTORY");
    // A drawn weapon is put away through the queue, so it may still be in hand when the page
    // opens.
    if (GetFightMode() != 0)
        if (oCAI_NpcManager* manager = CreateNpcManager())
            manager->QueueRemoveWeapon();
    int width = 0, height = 0;
    inventory.GetSize(width, height);
    // Set against the right edge, which leaves the left side for the plunder page.
    inventory.Open(zVIEW_VIRTUAL - width, 0);
}

// The page closes in either case; the result only tells whether there was a camera to set back.
int oCNpc::CloseInventory()
{
    inventory.Close();
    zCAICamera* camera = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr;
    if (!camera)
        return 0;
    SetCameraMode(this, "CAMMODNORMAL");
    return 1;
}

// ---- Stealing --------------------------------------------------------------------------------------------------
void oCNpc::StartStealing(oCNpcInterface*)
{
    // The victim is the focus NPC; the argument is not used. It is stored before the checks, so it
    // stays set even when the theft is refused.
    ostealVictim = GetFocusNpc();
    oCNpc* victim = ostealVictim;
    if (!victim || victim->IsDead())
        return;
    const zVEC3 d = victim->GetWorldPosition() - GetWorldPosition();
    const oCFocusMode* focus = GetFocusMode();
    const float range = focus ? focus->GetNpcMaxRange() : 0.0f;
    // The squared distance, height included, is compared with the range as it stands: an offset of
    // 300, 0, 400 gives 250000. Without a focus mode the range is 0.
    const bool allowed = HasTalent(kStealTalent) && !victim->HasVobDetected(this) &&
                         d.x * d.x + d.y * d.y + d.z * d.z <= range;
    if (allowed) {
        delete ostealContainer;
        ostealContainer = new oCStealContainer;
        ostealContainer->SetOwner(victim);
        // A page with nothing to take is not opened. The mode stays as it was, and the character
        // shrugs as if refused.
        if (!ostealContainer->IsEmpty()) {
            ostealContainer->Open(0, 0);
            ostealMode = oSTEAL_STEALING;
            return;
        }
    }
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueuePlayAni("S_DONTKNOW");
}

void oCNpc::UpdateStealing()
{
    if (ostealMode != oSTEAL_STEALING || !ostealVictim)
        return;
    oCNpc* victim = ostealVictim;
    const bool moving = victim->humanAI && victim->humanAI->IsWalkingForward();
    // The victim catches the thief by noticing or by starting to walk. This comes before the focus
    // test, so a victim that notices while the focus moves away still reacts.
    if (victim->HasVobDetected(this) || moving) {
        victim->CatchThief(this);
        StopStealing();
        return;
    }
    if (GetFocusNpc() != victim) {
        StopStealing();
        return;
    }
    // From 0 the first call checks for witnesses at once. If the timer then stands at -16, adding
    // the period gives 2984, so the overrun is not lost.
    ostealWitnessTimer -= zframeClock.frameTimeFloat;
    if (ostealWitnessTimer <= 0.0f) {
        CheckWitnesses(victim, kDeedTheft);
        ostealWitnessTimer += kWitnessPeriod;
    }
}

void oCNpc::StopStealing()
{
    if (!ostealContainer)
        return;
    // Closed but not deleted, because HandleEvent of this very container calls here and still has
    // to return. The next StartStealing, ForgetInStealing or oResetStealing frees it.
    ostealContainer->Close();
    ostealMode = oSTEAL_NONE;
}

// ---- Plundering -------------------------------------------------------------------------------------------------
void oCNpc::StartPlundering(oCNpcInterface*)
{
    ostealVictim = GetFocusNpc();
    oCNpc* victim = ostealVictim;
    // Works on the dead only. CollectFocus keeps a dead character as focus NPC, so it can be found
    // here.
    if (!victim || !victim->IsDead()) {
        if (oCAI_NpcManager* manager = CreateNpcManager())
            manager->QueuePlayAni("S_NO");
        return;
    }
    delete oplunderContainer;
    oplunderContainer = new oCNpcContainer;
    oplunderContainer->SetOwner(victim);
    OpenInventory();
    oplunderContainer->Open(0, 0);
    ostealMode = oSTEAL_PLUNDERING;
}

void oCNpc::StopPlundering()
{
    if (!oplunderContainer)
        return;
    // Both pages were opened together and close together. The container stays allocated, as in
    // StopStealing.
    CloseInventory();
    oplunderContainer->Close();
    ostealMode = oSTEAL_NONE;
}

void oCNpc::StopStealingAndPlundering()
{
    if (ostealMode == oSTEAL_PLUNDERING)
        StopPlundering();
    else if (ostealMode == oSTEAL_STEALING)
        StopStealing();
}

// Removes what the stealing state holds of this character, so that no pointer to it remains there.
void oCNpc::ForgetInStealing()
{
    inventory.Close();
    if (ostealVictim == this || (ostealMode != oSTEAL_NONE && player == this)) {
        if (ostealContainer)
            ostealContainer->Close();
        if (oplunderContainer)
            oplunderContainer->Close();
        ostealMode = oSTEAL_NONE;
    }
    if (ostealVictim == this)
        ostealVictim = nullptr;
    // The owner is asked separately, because a closed page can still belong to an earlier victim
    // that ostealVictim no longer names.
    if (ostealContainer && ostealContainer->GetOwner() == this) {
        delete ostealContainer;
        ostealContainer = nullptr;
    }
    if (oplunderContainer && oplunderContainer->GetOwner() == this) {
        delete oplunderContainer;
        oplunderContainer = nullptr;
    }
}

// ---- The steal page ---------------------------------------------------------------------------------------------
oCStealContainer::~oCStealContainer()
{
    Close();
    if (contents) {
        contents->DeleteListNodes();                            // never the items: they are the owner's
        delete contents;
        contents = nullptr;
    }
}

// Fill adds to the list without emptying it, so this is meant for a new container, as both start
// methods use it.
void oCStealContainer::SetOwner(oCNpc* npc)
{
    owner = npc;
    Fill();
}

void oCStealContainer::Fill()
{
    // The page keeps a list of its own, but the items stay the owner's.
    ownsContents = 0;
    if (!owner || !contents)
        return;
    int budget = kBudget;
    for (int c = 0; c < oCNpcInventory2::kNumCategories && budget > 0; c++)
        for (oTItemList* at = owner->inventory.GetCategoryList(c); at; at = at->next) {
            oCItem* item = at->data;
            if (item->HasFlag(ITEM_EQUIPPED))
                continue;
            const int64_t value = int64_t(item->GetValue());
            // A stack counts with its full value, in 64 bits so that the product cannot overflow
            // an int: 50 pieces worth 10 cost 500.
            const int64_t cost = item->amount > 1 ? value * item->amount : value;
            // An item too dear is skipped, not the end of the search. With a budget of 100, values
            // of 80, 30 and 20 list the first and the third.
            if (budget >= cost) {
                oCItemContainer2::Insert(item);
                budget -= int(cost);
            }
        }
}

int oCStealContainer::HandleEvent(int key)
{
    if (!active)
        return 0;
    if (HandleListKey(key))
        return 1;
    oCNpc* thief = Thief();
    if (key == oINV_KEY_RIGHT) {
        oCItem* item = GetSelectedItem();
        if (WinKeyState[oINV_KEY_CTRL] && item && owner && thief) {
            // The whole stack changes hands. It must leave this page's list before the thief's
            // inventory gets it, as a merge there may free it.
            oCItem* taken = owner->RemoveFromInventory(item, item->amount);
            oCItemContainer2::Remove(item);
            if (taken)
                thief->InsertIntoInventory(taken);
        }
        return 1;
    }
    if (key == oINV_KEY_ESC || key == oINV_KEY_TAB) {
        // StopStealing also resets the mode. Without a player only the page itself can be closed.
        if (thief)
            thief->StopStealing();
        else
            Close();
        return 1;
    }
    return 0;
}

// ---- The plunder page ---------------------------------------------------------------------------------------------
void oCNpcContainer::Fill()
{
    ownsContents = 0;
    if (!owner || !contents)
        return;
    // Unlike the steal page this lists all items, equipped ones too, with no budget.
    for (int c = 0; c < oCNpcInventory2::kNumCategories; c++)
        for (oTItemList* at = owner->inventory.GetCategoryList(c); at; at = at->next)
            oCItemContainer2::Insert(at->data);
}

oCItem* oCNpcContainer::Insert(oCItem* item)
{
    if (!item)
        return nullptr;
    if (!owner)
        return oCItemContainer2::Insert(item);
    // The owner's inventory may merge the item into a stack it has: the
    // page then lists that stack, once.
    oCItem* kept = owner->InsertIntoInventory(item);
    if (!Contains(kept))
        oCItemContainer2::Insert(kept);
    return kept;
}

void oCNpcContainer::Remove(oCItem* item)
{
    // Taken off the page first, while the item surely exists. The inventory is asked before the
    // removal, since the item may have left it already.
    oCItemContainer2::Remove(item);
    if (owner && item && owner->inventory.IsIn(item, 1))
        owner->RemoveFromInventory(item, item->amount);
}

int oCNpcContainer::HandleEvent(int key)
{
    if (!active)
        return 0;
    // Handled before the list keys, unlike on the steal page, because here the key also leads to
    // the neighbouring page.
    if (key == oINV_KEY_RIGHT) {
        if (WinKeyState[oINV_KEY_CTRL]) {
            TransferSelected(1);
            // While items remain the page keeps the focus. Once the last one has gone over, the
            // neighbour becomes active.
            if (!IsEmpty())
                return 1;
        }
        ActivateNeighbour(1);
        return 1;
    }
    if (HandleListKey(key))
        return 1;
    if (key == oINV_KEY_ESC || key == oINV_KEY_TAB) {
        if (oCNpc* thief = Thief())
            thief->StopPlundering();
        else
            Close();
        return 1;
    }
    return 0;
}
