// ============================================================================
//  oNpc_Hand.cpp - what a character does with things in its hands: using
//  items (eating, placing, lighting a torch), arrows and bolts in hand and
//  shot, the animation events that move them, and taking, dropping and
//  throwing items, interactive objects and other characters
//
//  What flies gets an AI of its own (items/oAIThrow.h, oAIDrop.h,
//  oAIArrow.h). Whatever changes the world here runs outside this
//  character's movement bracket.
// ============================================================================
#include "oNpc.h"

#include "oAIArrow.h"
#include "oAIDrop.h"
#include "oAIThrow.h"
#include "oMission.h"
#include "oMob.h"
#include "zError.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zParser.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <climits>

namespace {

const char kArrow[] = "ARROW";
const char kBolt[] = "BOLT";
constexpr int kGuildCarriedInHand = 23;                         // taken into the right hand
constexpr int kGuildCarriedOnBack = 19;                         // carried in both hands
constexpr float kCarryThrowSpeed = 1000.0f;                     // a carried vob let go
constexpr float kThrowAngle = 35.0f;
constexpr float kCarriedThrowAngle = 20.0f;
constexpr float kCarriedThrowAhead = 50.0f;

// The vob's movement bracket closed around `work` (when it is in one).
template <class F>
auto OutsideMovement(zCVob& vob, F work)
{
    // Only a bracket that is open gets closed and reopened. Nested use therefore works: the inner
    // call finds none open and leaves the reopening to the outer one.
    const bool inBracket = vob.IsInMovement();
    if (inBracket)
        vob.EndMovement();
    // The destructor reopens the bracket after work has returned, whichever return inside it was
    // taken.
    struct Reopen {
        zCVob& vob;
        bool on;
        ~Reopen() { if (on) vob.BeginMovement(); }
    } reopen{vob, inBracket};
    return work();
}

bool IsInstance(const oCItem* item, const char* name)
{
    return item && const_cast<oCItem*>(item)->GetInstanceName() == name;
}

// The sum is made in 64 bits and then clamped, so 2147483647 + 10 stays 2147483647 instead of
// wrapping to a negative value.
void SaturatedAdd(int32_t& value, int64_t delta)
{
    value = int32_t(std::clamp<int64_t>(int64_t(value) + delta, INT32_MIN, INT32_MAX));
}

} // namespace

// The vob's former AI is deleted, with two exceptions. Passing the AI it already has keeps it,
// which ThrowVob needs for a torch. A character's AI is left alone, since it may be the humanAI
// that the character still holds.
void oCNpc::GiveVobAI(zCVob& vob, zCAIBase* ai)
{
    if (vob.ai && vob.ai != ai && vob.vobType != zVOB_TYPE_NSC)
        delete vob.ai;
    vob.ai = ai;
}

// ---- Using an item ----------------------------------------------------------------------------------------------
int oCNpc::UseItem(oCItem* item)
{
    if (!item)
        return 0;
    // Either flag keeps the item from the removal at the end: stays means it is kept, placed means
    // it now lies in the world.
    bool stays = false;
    bool placed = false;
    // The categories exclude each other in this order, so an item flagged as both food and torch
    // is only eaten.
    if (item->HasFlag(ITEM_CAT_FOOD)) {
        ChangeAttribute(NPC_ATR_HITPOINTS, item->block.foodValue);
        for (int i = 0; i < 3; i++)
            if (item->block.bonusValue[i] != 0)
                ChangeAttribute(item->block.bonusAttribute[i], item->block.bonusValue[i]);
        // A stack of 3 becomes 2 and the object lives on. The last unit is not counted down but
        // goes through the removal at the end.
        if (item->amount > 1) {
            item->amount--;
            stays = true;
        }
    } else if (item->HasFlag(ITEM_CAT_KEEP)) {
        stays = true;
    } else if (item->HasFlag(ITEM_CAT_PLACEABLE)) {
        // One unit leaves the stack and goes into the world. An item the inventory does not hold
        // is placed itself.
        oCItem* unit = inventory.IsIn(item, 1) ? RemoveFromInventory(item, 1) : item;
        if (unit)
            OutsideMovement(*this, [&] { unit->InsertInWorld(GetWorldPosition(), nullptr, homeWorld); });
        placed = true;
    } else if (item->HasFlag(ITEM_TORCH)) {
        if (!HasTorchInLeftHand())
            LightTorch(item);
        stays = true;
    }
    // The script sees the item as ITEM, so it has to run before the item is deleted below. An
    // index of 0 or less means no function.
    if (item->block.useFunction > 0 && ogameParser) {
        ogameParser->SetInstanceByName("SELF", this);
        ogameParser->SetInstanceByName("ITEM", item);
        zCScriptParser::CallScriptFunction(ogameParser, item->block.useFunction);
    }
    if (stays || placed || item->HasFlag(ITEM_KEEP_ON_USE))
        return 1;
    // Used up: out of the hand or the inventory, and gone.
    oCItem* gone = item;
    // The slot is emptied before the delete, or the hand would keep a pointer to a freed item.
    for (int slot : {NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND})
        if (GetSlotVob(slot) == item) {
            RemoveFromSlot(slot, 0);
            break;
        }
    // From a stack only one unit comes out and is deleted; the rest stays. If nothing comes out,
    // nothing is deleted.
    if (inventory.IsIn(item, 1))
        gone = RemoveFromInventory(item, 1);
    if (gone)
        OutsideMovement(*this, [&] { delete gone; });
    return 1;
}

void oCNpc::LightTorch(oCItem* item)
{
    if (!item)
        return;
    // Only one unit is lit. From here on torch, not item, is the object to work with.
    oCItem* torch = inventory.IsIn(item, 1) ? RemoveFromInventory(item, 1) : item;
    if (!torch)
        return;
    // The unit's own ID: a stack it left keeps another.
    const int id = torch->GetID();
    OutsideMovement(*this, [&] {
        torch->block.visual.Set("TORCH.QWF");
        torch->SetFlag(ITEM_THROWABLE);
        torch->SetStaticCollision(false);
        torch->SetDynamicCollision(false);
        // A unit from the inventory may have no world yet. It is inserted before the visual and
        // the AI are set up.
        if (!torch->homeWorld && homeWorld)
            oScriptBound::InsertAtOrigin(homeWorld, torch, nullptr);
        torch->SetVisual(static_cast<zCVisual*>(nullptr));
        torch->LoadHierarchyCarrier("TORCH.QWF");
        torch->vobType = zVOB_TYPE_ITEM;
        // Puts back the ID read at the start, after the steps that insert the torch and exchange
        // its visual.
        torch->SetID(id);
        auto* ai = new oCAITorch;
        ai->Init(torch, this);
        // Thrown with no speed and no angle, since it goes into the hand. ThrowVob finds this AI
        // again and uses it for the real throw.
        ai->Throw(0.0f, 0.0f);
        GiveVobAI(*torch, ai);
        // The box is derived from the visual, so this has to follow the loading.
        torch->UpdateBBoxFromVisual();
        SetLeftHand(torch);
    });
    SetTorchAni(1);
}

// ---- Arrows and bolts ----------------------------------------------------------------------------------------
bool oCNpc::IsArrowInHand() const
{
    // Arrows belong in the right hand and bolts in the left. PlaceArrow, PlaceBolt and Shoot use
    // the same slots.
    return IsInstance(GetSlotItem(NPC_SLOT_RIGHTHAND), kArrow);
}

bool oCNpc::IsBoltInHand() const
{
    return IsInstance(GetSlotItem(NPC_SLOT_LEFTHAND), kBolt);
}

bool oCNpc::HasArrowInInventory()
{
    return FindInInventory(kArrow, 1) != nullptr;
}

bool oCNpc::HasBoltInInventory()
{
    return FindInInventory(kBolt, 1) != nullptr;
}

// Fight mode 6 needs arrows and 7 needs bolts; one already in hand counts as much as one in the
// inventory. Other modes need none and give true.
bool oCNpc::HasAmmunition()
{
    switch (block.fightMode) {
    case 6: return IsArrowInHand() || HasArrowInInventory();
    case 7: return IsBoltInHand() || HasBoltInInventory();
    default: return true;
    }
}

namespace {

// One missile of `name` from the inventory into the free hand slot, with
// the weapon's damage and the first raised by dexterity.
oCItem* PlaceMissile(oCNpc& npc, const char* name, int slot)
{
    return OutsideMovement(npc, [&]() -> oCItem* {
        // Checked before anything leaves the inventory, or the missile would be taken out with no
        // slot to go to.
        if (!npc.IsSlotFree(slot))
            return nullptr;
        oCItem* missile = npc.RemoveFromInventoryByName(name, 1);
        if (!missile)
            return nullptr;
        // The weapon's values replace the missile's own. With 40 as the weapon's first value and a
        // dexterity of 25 the missile gets 65 there, and the other values are copied as they are.
        // Without a weapon it keeps its own damage.
        if (const oCItem* weapon = npc.GetWeapon()) {
            std::copy(std::begin(weapon->block.damage), std::end(weapon->block.damage), missile->block.damage);
            SaturatedAdd(missile->block.damage[0], npc.block.attribute[NPC_ATR_DEXTERITY]);
        }
        npc.PutInSlot(slot, missile, 0);
        return missile;
    });
}

void PutMissileBack(oCNpc& npc, int slot)
{
    OutsideMovement(npc, [&] {
        zCVob* vob = npc.RemoveFromSlot(slot, 0);
        if (!vob || vob->vobType != zVOB_TYPE_ITEM)
            return;
        auto* missile = static_cast<oCItem*>(vob);
        // The missile leaves the world before it goes back, as the inventory may merge it into a
        // stack and free it.
        if (missile->homeWorld)
            missile->RemoveFromWorld();
        npc.InsertIntoInventory(missile);
    });
}

} // namespace

// Returns null when an arrow is already in hand, when none is left, or when something else fills
// the right hand.
oCItem* oCNpc::PlaceArrow()
{
    if (IsArrowInHand() || !HasArrowInInventory())
        return nullptr;
    return PlaceMissile(*this, kArrow, NPC_SLOT_RIGHTHAND);
}

oCItem* oCNpc::PlaceBolt()
{
    if (IsBoltInHand() || !HasBoltInInventory())
        return nullptr;
    return PlaceMissile(*this, kBolt, NPC_SLOT_LEFTHAND);
}

// Returns 1 even if there was no arrow to put back.
int oCNpc::RemoveArrow()
{
    if (IsArrowInHand())
        PutMissileBack(*this, NPC_SLOT_RIGHTHAND);
    return 1;
}

int oCNpc::RemoveBolt()
{
    if (IsBoltInHand())
        PutMissileBack(*this, NPC_SLOT_LEFTHAND);
    return 1;
}

bool oCNpc::Shoot(int aimAtFocus)
{
    // The fight mode and the missile in hand must agree. If not, the method returns false before
    // it has changed anything.
    int slot = -1;
    if (block.fightMode == 6 && IsArrowInHand())
        slot = NPC_SLOT_RIGHTHAND;
    else if (block.fightMode == 7 && IsBoltInHand())
        slot = NPC_SLOT_LEFTHAND;
    if (slot < 0)
        return false;
    return OutsideMovement(*this, [&] {
        zCVob* vob = RemoveFromSlot(slot, 0);
        if (!vob || vob->vobType != zVOB_TYPE_ITEM)
            return false;
        auto* missile = static_cast<oCItem*>(vob);
        auto* ai = new oCAIArrow;
        GiveVobAI(*missile, ai);
        missile->SetAsleep(false);
        missile->SetName("Pfeil von NSC" + GetName());
        // CollectFocus passes over flying items, so a missile on its way does not draw the focus.
        missile->SetFlying(true);
        if (!missile->homeWorld && homeWorld)
            oScriptBound::InsertAtOrigin(homeWorld, missile, nullptr);
        // The missile has its AI and its world by now. Without aimAtFocus the AI is given no
        // target, even if a focus NPC exists.
        ai->Init(missile, this, aimAtFocus ? GetFocusNpc() : nullptr);
        return true;
    });
}

// ---- Animation events and slots ------------------------------------------------------------------------------
void oCNpc::HandleAniEvent()
{
    zCModel* model = GetModel();
    if (!model)
        return;
    model->eventsTaken = 1;
    // The loop below walks a copy of the pointers, so a handler that changes the model's list does
    // not disturb it. The records themselves are not copied.
    std::vector<zCModelAniEventRec*> events;
    for (int i = 0; i < model->occuredAniEvents.GetNumInArray(); i++)
        events.push_back(model->occuredAniEvents[i]);
    for (const zCModelAniEventRec* event : events) {
        if (!event || event->aniEventType != zCModelAniEventRec::zMDL_EVENT_TAG)
            continue;
        const zTEXT& tag = event->tagString;
        // Only this event uses its two strings, as slot names. Tags not listed here are ignored.
        if (tag == "DEF_SWAPMESH")
            SwapSlots(event->string[0], event->string[1]);
        else if (tag == "DEF_PLACE_ARROW")
            PlaceArrow();
        else if (tag == "DEF_REMOVE_ARROW")
            RemoveArrow();
        else if (tag == "DEF_PLACE_BOLT")
            PlaceBolt();
        else if (tag == "DEF_REMOVE_BOLT")
            RemoveBolt();
    }
}

bool oCNpc::SwapSlots(const zTEXT& slotA, const zTEXT& slotB)
{
    const int a = GetSlotIndexByName(slotA);
    const int b = GetSlotIndexByName(slotB);
    if (a < 0 || b < 0)
        return false;
    // Slots numbered up to NPC_SLOT_LEFTHAND count as hands. When one takes part, the fight mode
    // is first brought in line with the human AI's weapon mode, and its animations are chosen to
    // match.
    const bool hand = a <= NPC_SLOT_LEFTHAND || b <= NPC_SLOT_LEFTHAND;
    if (hand && humanAI && humanAI->weaponMode != block.fightMode) {
        block.fightMode = humanAI->weaponMode;
        humanAI->SelectFightAnis(block.fightMode);
        humanAI->SetWalkMode(humanAI->GetWalkMode());
    }
    // Each vob moves with its own in-inventory mark; nothing is dropped.
    const oSNpcSlot sa = bodySlots[a], sb = bodySlots[b];
    // Both slots are emptied before either is filled. Otherwise the first vob would be put into a
    // slot that is still taken.
    zCVob* va = sa.used ? RemoveFromSlot(a, 0) : nullptr;
    zCVob* vb = sb.used ? RemoveFromSlot(b, 0) : nullptr;
    if (va)
        PutInSlot(b, va, sa.inInventory);
    if (vb)
        PutInSlot(a, vb, sb.inInventory);
    return true;
}

int oCNpc::SwapHands()
{
    // Both hands are emptied first here too, but unlike SwapSlots no in-inventory mark goes along.
    zCVob* right = RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0);
    zCVob* left = RemoveFromSlot(NPC_SLOT_LEFTHAND, 0);
    SetRightHand(left);
    SetLeftHand(right);
    return 1;
}

// ---- Taking, dropping, throwing ------------------------------------------------------------------------------
bool oCNpc::RemoveVobFromWorld(zCVob* vob)
{
    // A vob that is in no world gives false, so true means that it was in one and has been taken
    // out.
    if (!vob || !vob->homeWorld)
        return false;
    switch (vob->vobType) {
    case zVOB_TYPE_MOB:
        if (auto* mob = dynamic_cast<oCMob*>(vob)) {
            mob->RemoveFromWorld();
            return true;
        }
        return false;
    case zVOB_TYPE_ITEM:
        static_cast<oCItem*>(vob)->RemoveFromWorld();
        return true;
    case zVOB_TYPE_NSC:
        // A character is disabled rather than taken out directly.
        static_cast<oCNpc*>(vob)->Disable();
        return true;
    default:
        return false;
    }
}

bool oCNpc::TakeVob(zCVob* vob)
{
    if (!vob)
        return false;
    switch (vob->vobType) {
    case zVOB_TYPE_ITEM: {
        auto* item = static_cast<oCItem*>(vob);
        // An item in an inventory already has its place; taking it again would list it twice.
        if (item->IsInInventory())
            return false;
        OutsideMovement(*this, [&] {
            if (item->homeWorld)
                item->RemoveFromWorld();
            // Marked first: the inventory may merge it into a stack and free it.
            item->SetInInventory(true);
            // LightTorch sets this flag, so a burning torch picked up again goes into the hand and
            // not into the inventory.
            if (item->HasFlag(ITEM_THROWABLE))
                SetRightHand(item);
            else
                InsertIntoInventory(item);
        });
        // The player's focus may still point to this item, which could have been merged into a
        // stack and freed.
        if (IsPlayer())
            SetFocusVob(nullptr);
        return true;
    }
    case zVOB_TYPE_NSC: {
        auto* npc = static_cast<oCNpc*>(vob);
        // These three steps apply to a character of any guild, even one that is then neither held
        // nor carried. DropVob undoes them for a carried one.
        npc->SetAsleep(true);
        npc->EnablePhysics(false);
        npc->SetDynamicCollision(false);
        if (npc->GetTrueGuild() == kGuildCarriedInHand) {
            OutsideMovement(*this, [&] {
                if (npc->homeWorld)
                    npc->Disable();
                SetRightHand(npc);
            });
        } else if (npc->GetTrueGuild() == kGuildCarriedOnBack) {
            SetCarryVob(npc);
            // Only an AI other than the human one is deleted, or humanAI would point to freed
            // memory.
            if (npc->ai != npc->humanAI)
                delete npc->ai;
            npc->ai = nullptr;                                  // its human AI stays its own
            npc->SetAsleep(false);
            if (zCModel* model = npc->GetModel())
                model->StartAni("S_GOBGOT", zCModel::zMDL_STARTANI_DEFAULT);
        }
        return true;
    }
    case zVOB_TYPE_MOB:
        SetCarryVob(vob);
        if (humanAI)
            humanAI->TurnHeadTowards(nullptr);
        return true;
    default:
        return false;
    }
}

// The carried vob out of both hands (nothing dropped): the caller lets it go.
static void LetGoOfCarried(oCNpc& npc)
{
    if (npc.GetSlotVob(NPC_SLOT_RIGHTHAND) == npc.carryVob)
        npc.RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0);
    npc.carryVob = nullptr;
}

int oCNpc::DropVob(zCVob* vob)
{
    if (!vob)
        return 0;
    if (vob->vobType == zVOB_TYPE_ITEM) {
        auto* item = static_cast<oCItem*>(vob);
        // The whole stack is dropped, unlike in ThrowVob, where one unit flies. The lower limit of
        // 1 covers an amount of 0, and from here on vob is whatever the inventory handed out.
        if (inventory.IsIn(item, 1))
            if (oCItem* out = RemoveFromInventory(item, std::max(item->amount, 1)))
                vob = out;
    }
    // Carried objects and characters are pushed off by their rigid body. Anything else falls by a
    // drop AI further down.
    if (vob == carryVob && (vob->vobType == zVOB_TYPE_MOB || vob->vobType == zVOB_TYPE_NSC)) {
        OutsideMovement(*this, [&] {
            LetGoOfCarried(*this);
            vob->SetAsleep(false);
            vob->EnablePhysics(true);                           // the body first: it stops it
            // Read only after physics is on, and there may still be no body. The push goes the way
            // the character faces.
            if (vob->rigidBody) {
                vob->rigidBody->SetVelocity(GetWorldAtVector() * kCarryThrowSpeed);
                if (vob->vobType == zVOB_TYPE_NSC)
                    vob->rigidBody->gravityOn = true;
            }
            if (vob->vobType == zVOB_TYPE_NSC)
                vob->SetStaticCollision(true);
            vob->SetDynamicCollision(true);
        });
        return 1;
    }
    OutsideMovement(*this, [&] {
        for (int slot : {NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND})
            if (GetSlotVob(slot) == vob)
                RemoveFromSlot(slot, 0);
        if (vob == carryVob)
            carryVob = nullptr;
        // The new AI replaces the old one, so a burning torch that is dropped loses its torch AI.
        auto* drop = new oCAIDrop;
        GiveVobAI(*vob, drop);
        drop->Init(vob, this);
    });
    return 1;
}

bool oCNpc::ThrowVob(zCVob* vob, float speed)
{
    if (!vob)
        return false;
    // Noted first, because LetGoOfCarried and the code below clear carryVob.
    const bool carried = vob == carryVob;
    auto* npc = vob->vobType == zVOB_TYPE_NSC ? static_cast<oCNpc*>(vob) : nullptr;
    // Dead characters and objects can be thrown only while carried. A living character or an item
    // needs no carrying.
    if ((npc && npc->IsDead()) || vob->vobType == zVOB_TYPE_MOB) {
        if (!carried)
            return false;
        OutsideMovement(*this, [&] {
            LetGoOfCarried(*this);
            auto* ai = new oCAIThrow;
            ai->Init(vob, this);
            // Moved 50 ahead of the thrower before it starts, then thrown at 20 degrees instead of
            // the 35 used below.
            ai->SetPosition(vob->GetWorldPosition() + GetWorldAtVector() * kCarriedThrowAhead);
            ai->Throw(speed, kCarriedThrowAngle);
            GiveVobAI(*vob, ai);
        });
        return true;
    }
    OutsideMovement(*this, [&] {
        for (int slot : {NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND})
            if (GetSlotVob(slot) == vob)
                RemoveFromSlot(slot, 0);
        if (carried)
            carryVob = nullptr;
        // An item the inventory holds leaves it: one unit flies.
        if (vob->vobType == zVOB_TYPE_ITEM && inventory.IsIn(static_cast<oCItem*>(vob), 1))
            if (oCItem* unit = RemoveFromInventory(static_cast<oCItem*>(vob), 1))
                vob = unit;
        oCAIThrow* ai = nullptr;
        if (npc) {
            auto* thrown = new oCAIThrowNpc;
            thrown->Init(vob, this);
            ai = thrown;
        } else if (vob->vobType == zVOB_TYPE_ITEM && static_cast<oCItem*>(vob)->HasFlag(ITEM_TORCH)) {
            // A torch lit by LightTorch keeps its AI, and only the list of ignored vobs is emptied
            // before Init. GiveVobAI then receives the same pointer and does not delete it.
            auto* torch = dynamic_cast<oCAITorch*>(vob->ai);
            if (!torch)
                torch = new oCAITorch;
            torch->ignoreVobs.Clear();
            torch->Init(vob, this);
            ai = torch;
        } else {
            ai = new oCAIThrow;
            ai->Init(vob, this);
        }
        ai->Throw(speed, kThrowAngle);
        GiveVobAI(*vob, ai);
    });
    return true;
}

bool oCNpc::RemoveItem(oCItem* item)
{
    if (!item)
        return false;
    RemoveFromInventory(item, 1);
    return true;
}

// The inventory may merge the item into a stack, so the caller should not use the pointer
// afterwards.
bool oCNpc::InsertItem(oCItem* item)
{
    if (!item)
        return false;
    InsertIntoInventory(item);
    return true;
}

bool oCNpc::PutWeaponInHand(oCItem* item)
{
    if (!item)
        return false;
    EquipAndDrawWeapon(item, 1);
    return true;
}

// Makes the human AI active again, for instance after TakeVob has set ai to null. The AI active
// until then is not deleted.
void oCNpc::SetHumanAIActive()
{
    if (humanAI)
        ai = humanAI;
}

void oCNpc::QueueSetToAttack(oCNpcInterface* target)
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueSetToAttack(target);
}

// ---- The sounds of blows ---------------------------------------------------------------------------------------
void oCNpc::GetAttackKind(const zTEXT& name, int& attackerClass, int& material)
{
    if (const oCItem* weapon = GetWeapon()) {
        attackerClass = 1;
        // Modes 3, 4 and 5 give 1, 2 and 3. A weapon of material 0 in mode 3 gives 4 instead of 1.
        material = block.fightMode == 3 && weapon->block.material == 0 ? 4 : block.fightMode - 2;
        return;
    }
    attackerClass = 0;
    // Searched in this order, so a name with both FIST and JAW gives 0. A name with none of the
    // words also gives 0.
    material = name.Search("FIST") >= 0 ? 0 : name.Search("JAW") >= 0 ? 1 : name.Search("TAIL") >= 0 ? 2 : 0;
}

// A hit value above 0 leaves both results at 0. Otherwise the worn armor decides: material 3 gives
// 1, material 2 gives 2, anything else or no armor gives 0.
void oCNpc::GetArmorHitKind(int& targetClass, int& material, int hitValue)
{
    targetClass = 0;
    material = 0;
    if (hitValue > 0)
        return;
    if (const oCItem* armor = GetEquippedArmor())
        material = armor->block.material == 3 ? 1 : armor->block.material == 2 ? 2 : 0;
}
