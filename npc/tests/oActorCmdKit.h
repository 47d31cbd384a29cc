// ============================================================================
//  oActorCmdKit.h - what the tests, the fuzz target and the bench of the
//  actor commands share: a figure of named animations, an NPC that keeps
//  its vobs in plain places and records what it is told, an interactive
//  object that records its steps, and a small world to run them in
//
//  Every vob the NPC touches is in exactly one place: on the ground (in the
//  world), in the inventory, in a body slot, carried, or destroyed.
// ============================================================================
#pragma once

#include "oAI_CmdActor.h"
#include "oAI_NpcManager.h"
#include "oAIHuman.h"
#include "oItem.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelTestKit.h"
#include "zSimNpc.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Builds a playable character from a table of animation rows and lets the commands under test act
// on it. A call on oCActorNpc first checks whether the vob may move, then writes a line to the
// log, takes the vob out of its old place and puts it into the new one. The ground, the loose
// items and the destroyed ones can be shared, so one character can take what another dropped.
// oActorFrame moves time on and runs commands before animations; oActorAniOf then reads which
// animation a layer shows.
typedef std::vector<std::string> oTActorLog;

// ----------------------------------------------------------------------------
//  The figures: a human's item, carry, torch, potion, seat and head rows;
//  the small and the large creature
// ----------------------------------------------------------------------------
struct oTFigureAni {
    const char*     name;
    const char*     next;                                       // null: none; its own name: loops
    // Rows that name only an animation and its successor get 10 frames on layer 1.
    int             frames = 10;
    // The torch rows use layer 2 and the turn row layer 20, so oActorAniOf with its default layer
    // does not report them.
    int             layer = 1;
};

// A transition hands over to the loop named as its successor: T_STAND_2_IGET plays 10 frames, then
// S_IGET repeats until something else is started. Rows with a null successor, such as
// T_IGET_2_STAND, end without a follower.
inline const std::vector<oTFigureAni>& oHumanFigureAnis()
{
    static const std::vector<oTFigureAni> anis = {
        { "S_RUN", "S_RUN" }, { "S_RUNTURNL", "S_RUNTURNL", 10, 20 }, { "S_SWIM", "S_SWIM" }, { "S_DIVE", "S_DIVE" },
        { "T_RUN_2_IAIM", "S_IAIM" }, { "S_IAIM", "S_IAIM" }, { "T_IAIM_2_RUN", "S_RUN" },
        { "T_STAND_2_IGET", "S_IGET" }, { "T_IAIM_2_IGET", "S_IGET" }, { "S_IGET", "S_IGET" },
        { "T_IGET_2_IAIM", "S_IAIM" }, { "T_IGET_2_STAND", nullptr },
        { "T_STAND_2_IAIM", "S_IAIM" }, { "T_IAIM_2_IDROP", "S_IDROP" }, { "S_IDROP", "S_IDROP" },
        { "T_IDROP_2_IAIM", "S_IAIM" }, { "T_IDROP_2_STAND", nullptr }, { "T_IAIM_2_STAND", nullptr },
        { "T_IAIM_2_ITHROW", "S_ITHROW" }, { "S_ITHROW", "S_ITHROW" }, { "T_ITHROW_2_IAIM", "S_IAIM" },
        { "T_ITHROW_2_STAND", nullptr },
        { "T_STAND_2_TORCH", "S_TORCH", 10, 2 }, { "S_TORCH", "S_TORCH", 10, 2 }, { "T_TORCH_2_STAND", nullptr, 10, 2 },
        { "T_DRINKPOTION", nullptr, 20 },
        { "T_STAND_2_OGET", "S_OGET" }, { "S_OGET", "S_OGET" }, { "T_OGET_2_OSTAND", "S_OSTAND" },
        { "S_OSTAND", "S_OSTAND" }, { "T_OSTAND_2_OAIM", "S_OAIM" }, { "S_OAIM", "S_OAIM" },
        { "T_OAIM_2_ODROP", "S_ODROP" }, { "S_ODROP", "S_ODROP" }, { "T_ODROP_2_STAND", nullptr },
        { "T_OAIM_2_OTHROW", "S_OTHROW" }, { "S_OTHROW", "S_OTHROW" }, { "T_OTHROW_2_STAND", nullptr },
        { "T_STAND_2_SITF", "S_SITF" }, { "S_SITF", "S_SITF" }, { "T_STAND_2_LEAN", "S_LEAN" }, { "S_LEAN", "S_LEAN" },
        { "S_FISTRUN", "S_FISTRUN" }, { "T_FISTRUN_2_IAIM", "S_IAIM" }, { "T_IAIM_2_FISTRUN", "S_FISTRUN" },
        { "T_IGET_2_IHEAD", "S_IHEAD" }, { "S_IHEAD", "S_IHEAD" }, { "T_IHEAD_2_FISTRUN", "S_FISTRUN" },
    };
    return anis;
}

inline const std::vector<oTFigureAni>& oSmallCreatureAnis()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::vector<oTFigureAni> anis = {
        { "S_RUN", "S_RUN" }, { "S_FISTRUN", "S_FISTRUN" }, { "T_RUN_2_HANDSUP", "S_HANDSUP" }, { "S_HANDSUP", "S_HANDSUP" },
        { "T_HANDSUP_2_FLY", "S_FLY" }, { "S_FLY", "S_FLY" }, { "T_FLY_2_RUN", "S_RUN" }, { "S_SNEAKL", "S_SNEAKL" },
        { "S_GOBGOT", "S_GOBGOT" }, { "T_GOBGOT_2_DEADB", "S_DEADB" }, { "S_DEADB", "S_DEADB" },
    };
    return anis;
}

// T_GTHROWARM reaches its loop through two transitions: 10 frames of its own, 10 of
// T_GTHROWGRAB_2_GGRABBED, then S_GGRABBED. T_FISTRUN_2_GOBGOT is given 40 frames, four times the
// default.
inline const std::vector<oTFigureAni>& oLargeCreatureAnis()
{
    static const std::vector<oTFigureAni> anis = {
        { "S_RUN", "S_RUN" }, { "S_FISTRUN", "S_FISTRUN" }, { "T_GTHROWARM", "T_GTHROWGRAB_2_GGRABBED" },
        { "T_GTHROWGRAB_2_GGRABBED", "S_GGRABBED" }, { "S_GGRABBED", "S_GGRABBED" },
        { "T_GGRABBED_2_GTHROW", "S_GTHROW" }, { "S_GTHROW", "S_GTHROW" }, { "T_GTHROW_2_STAND", "S_RUN" },
        { "T_FISTRUN_2_GOBGOT", "S_RUN", 40 },
    };
    return anis;
}

// The nodes: the root, both hands and the head (which carries a visual), the jaws.
inline zCModel* oMakeFigure(const std::vector<oTFigureAni>& anis, const char* name = "FIGURE")
{
    // The list has one entry for each of the five names below; a node added to one must be added
    // to the other and to the loop's bound.
    zCModelProtoBuilder builder({ -1, 0, 0, 0, 0 }, name);
    const char* const nodes[] = { "BIP01", "BIP01 R HAND", "BIP01 L HAND", "BIP01 HEAD", "ZS_JAWS" };
    for (int i = 0; i < 5; ++i)
        builder.proto->nodeList[i]->nodeName = nodes[i];
    for (const oTFigureAni& a : anis) {
        zTTestAni spec;
        spec.name = a.name;
        // May be null, which marks an animation without a successor.
        spec.next = a.next;
        spec.frames = a.frames;
        spec.layer = a.layer;
        builder.Add(spec);
    }
    return builder.MakeModel();
}

// ----------------------------------------------------------------------------
//  oCActorMob - an interactive object that counts its steps
// ----------------------------------------------------------------------------
class oCActorMob : public oCMobInter {
public:
    // The place lies 80 units along the world's negative z axis, however the object is turned: at
    // (100, 0, 0) it is (100, 0, -80). On failure `position` is left untouched.
    bool            GetFreePosition(oCVob*, zVEC3& position) override
    {
        if (!freePlace)
            return false;
        position = GetWorldPosition() + zVEC3(0, 0, -80);
        return true;
    }
    // Logs the state it starts from, then moves up by one, but not past finalState. With
    // finalState 1 the first call logs "step 0" and reaches 1; a second logs "step 1", stays at 1
    // and still returns true. A refusal changes and logs nothing.
    bool            DoNextState(oCVob*) override
    {
        if (refuse)
            return false;
        log.push_back("step " + std::to_string(state));
        if (state < finalState)
            ++state;
        return true;
    }
    bool            IsInFinalState() override { return state == finalState; }
    // Walks the states back one call at a time and returns false once state 0 is reached, so a
    // caller can repeat it until it fails. From state 1 it logs "leave 1", goes to 0, and the next
    // call returns false.
    bool            DoLeave(oCVob*) override
    {
        if (state == 0)
            return false;
        log.push_back("leave " + std::to_string(state));
        --state;
        return true;
    }

    int             state = 0;
    int             finalState = 1;
    // Blocks only the way forward; DoLeave does not look at it.
    bool            refuse = false;
    bool            freePlace = true;
    std::vector<std::string> log;
};

// ----------------------------------------------------------------------------
//  oCActorNpc - a character with a real human AI whose vobs live in plain places
// ----------------------------------------------------------------------------
class oCActorNpc : public zCSimNpc, public oCAI_NpcHost, public oCAI_NpcActor {
public:
    // The world's places, which characters may share.
    struct zTPlaces {
        std::set<zCVob*> ground, loose, destroyed;              // loose: between two operations
        // Keeps the items alive until the last character sharing these places is gone. Destroyed
        // items stay in this list too, so a test can still look up their pointers.
        std::vector<std::unique_ptr<oCItem>> owned;             // the items made here
    };

                    // Without `shared` the character gets places of its own; pass the `places` of
                    // another one to let both handle the same items. `trace` may be null, in which
                    // case nothing is logged.
                    oCActorNpc(const char* name, zCModel* figure, oTActorLog* trace,
                               std::shared_ptr<zTPlaces> shared = nullptr)
                        : log(trace), places(shared ? shared : std::make_shared<zTPlaces>())
    {
        SetName(name);
        model = figure;
        SetVisual(figure);                                      // the vob's to release
        ai = new oCAIHuman;
        ai->Init(this);
        manager.SetNpc(this);
        figure->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
    }
                    ~oCActorNpc() override
    {
        // The manager is a member and is destroyed only after this body has run. Its commands are
        // deleted here first, while the AI and the model they work on still exist.
        manager.DeleteAllCommands();
        ai->Release();
    }

    // ---- the manager's host ----
    zCAIManager*    GetAIManager() override { return &manager; }
    zCVob*          GetHostVob() override { return this; }
    zCModel*        GetHostModel() override { return model; }
    oCAI_NpcManager* GetNpcManager() override { return &manager; }
    int             IsInCutscene() override { return 0; }
    void            SetInCutscene(int) override {}
    void            SetCutscene(zCCSPlayerContext*) override {}
    void            SetStateChangeAllowed(int) override {}
    int             GetAttitude(oCAI_NpcHost*) override { return 2; }
    int             StartFaceAni(const zTEXT&, float, float) override { return 0; }
    void            StopFaceAni(const zTEXT&) override {}
    void            CreateAskBox(const zTEXT&, oCAI_NpcHost*) override {}
    oCAniCtrl_Human* GetHostAniCtrl() override { return ai; }
    int             GetGuild() override { return guild; }
    int             GetTrueGuild() override { return trueGuild; }
    // Hand 1 is the left one; any other number gives the right, in line with GetRightHand and
    // GetLeftHand.
    zCVob*          GetHandVob(int hand) override { return slots[hand == 1 ? 1 : 0]; }
    bool            IsDead() override { return dead; }

    // ---- the actor: an item moves only from where it is to this NPC or back ----
    void            TakeVob(zCVob* vob) override
    {
        if (!Movable(vob, true))
            return;
        Note("take", vob);
        // Must come before the new place is set, or the vob would be counted in two places. It
        // also clears `carried`, so taking the vob already carried ends with it carried once.
        Unplace(vob);
        if (dynamic_cast<oCItem*>(vob))
            inventory.push_back(vob);
        else
            carried = vob;
    }
    void            DropVob(zCVob* vob) override
    {
        // With `fromWorld` false an item that already lies on the ground is refused, so a second
        // drop of it leaves no second line in the log.
        if (!Movable(vob, false))
            return;
        Note("drop", vob);
        Unplace(vob);
        places->ground.insert(vob);
    }
    void            ThrowVob(zCVob* vob, float force) override
    {
        if (!Movable(vob, false))
            return;
        // The force goes into the log as a whole number, cut and not rounded: 12.7 gives "throw
        // 12". No flight is simulated; the vob is on the ground at once.
        Note("throw " + std::to_string(int(force)), vob);
        Unplace(vob);
        places->ground.insert(vob);
    }
    oCItem*         InsertItem(oCItem* item) override
    {
        // A null result tells the caller that the item stayed where it was, for instance because
        // another character holds it.
        if (!Movable(item, true))
            return nullptr;
        Note("insert", item);
        Unplace(item);
        inventory.push_back(item);
        return item;
    }
    void            PutWeaponInHand(oCItem* weapon) override
    {
        // The weapon is only marked, not moved: it stays in the inventory and fills no hand slot,
        // so HeldPlaces still counts it once.
        if (!IsInInventory(weapon))
            return;
        Note("weapon in hand", weapon);
        weapon_ = weapon;
    }
    void            RemoveVobFromWorld(zCVob* vob) override
    {
        if (!places->ground.count(vob))
            return;
        Note("out of the world", vob);
        places->ground.erase(vob);
        // Between leaving the world and the next call the item belongs to nobody. `loose` records
        // that, and Movable accepts it from there for whichever character comes next.
        places->loose.insert(vob);
    }
    void            SwapHands() override
    {
        Note("swap hands", nullptr);
        std::swap(slots[0], slots[1]);
    }
    zCVob*          GetRightHand() override { return slots[0]; }
    zCVob*          GetLeftHand() override { return slots[1]; }
    zCVob*          GetCarryVob() override { return carried; }
    void            SetCarryVob(zCVob* vob) override
    {
        // Emptying the hands does not say where the vob goes, so it becomes loose; PlacesOf still
        // finds it and a later drop or insert is accepted.
        if (carried && !vob)
            places->loose.insert(carried);
        carried = vob;
    }
    oCItem*         GetWeapon() override { return weapon_; }
    void            PutInSlot(int slot, zCVob* vob, int) override
    {
        // Slots run from 0 to 8. The range is tested first because the number is used as an index
        // below.
        if (slot < 0 || slot >= 9 || !vob || !Movable(vob, true))
            return;
        Note("slot " + std::to_string(slot), vob);
        // Has to run before the slot is tested for an occupant. If the vob already sits in this
        // very slot, it is cleared here and put back below; in the other order it would also land
        // on the ground as its own displaced occupant.
        Unplace(vob);
        // A different vob in the slot is pushed out to the ground, so that it is not lost when the
        // slot is overwritten.
        if (slots[slot])
            places->ground.insert(slots[slot]);
        slots[slot] = vob;
    }
    zCVob*          RemoveFromSlot(int slot, int drop) override
    {
        if (slot < 0 || slot >= 9 || !slots[slot])
            return nullptr;
        zCVob* vob = slots[slot];
        Note("out of slot " + std::to_string(slot) + (drop ? " dropped" : ""), vob);
        slots[slot] = nullptr;
        // This method empties the slot itself instead of calling Unplace, so it must drop the
        // weapon mark too.
        if (vob == weapon_)
            weapon_ = nullptr;
        (drop ? places->ground : places->loose).insert(vob);   // loose: the caller's to place
        return vob;
    }
    zCVob*          DropFromSlot(int slot) override { return RemoveFromSlot(slot, 1); }
    zCVob*          GetSlotVob(int slot) override { return slot >= 0 && slot < 9 ? slots[slot] : nullptr; }
    oCItem*         RemoveFromInventoryByInstance(int instance, int) override
    {
        // Takes the first match in the order the items were inserted. The second parameter is
        // ignored: one item leaves per call.
        for (zCVob* vob : inventory)
            if (auto* item = dynamic_cast<oCItem*>(vob); item && item->GetInstance() == instance) {
                // Erases from the vector that the loop is walking, which invalidates its
                // iterators. That is fine only because the method returns before the next step.
                Unplace(item);
                places->loose.insert(item);
                return item;
            }
        return nullptr;
    }
    oCItem*         RemoveFromInventory(oCItem* item, int) override
    {
        if (!IsInInventory(item))
            return nullptr;
        Unplace(item);
        places->loose.insert(item);
        return item;
    }
    int             IsInInventory(zCVob* vob) override
    {
        return std::find(inventory.begin(), inventory.end(), vob) != inventory.end() ? 1 : 0;
    }
    oCItem*         CreateItem(int instance, int) override
    {
        // `knownInstances` starts empty, so a test must add a number before this can create an
        // item of it; otherwise the result is null.
        if (!knownInstances.count(instance))
            return nullptr;
        auto* item = NewItem(instance);
        places->loose.insert(item);
        Note("new", item);
        return item;
    }
    oCItem*         CreateItemByName(const zTEXT& name) override
    {
        // Two settings are needed for a head: headInstance must be 0 or more, and that same number
        // must be in knownInstances, since CreateItem checks it again.
        return name == "ZombieHead" && headInstance >= 0 ? CreateItem(headInstance, 1) : nullptr;
    }
    void            InsertItemInWorld(oCItem* item) override
    {
        if (!Movable(item, true))
            return;
        Unplace(item);
        places->ground.insert(item);
    }
    void            DestroyItem(oCItem* item) override
    {
        if (!Movable(item, true))
            return;
        Note("destroy", item);
        Unplace(item);
        // Once here, the item is refused by Movable for good, even when a command still holds its
        // pointer and tries to move it.
        places->destroyed.insert(item);
        // Items that were never put into a real world have none to leave.
        if (item->homeWorld)
            item->homeWorld->TakeOutVob(item);
    }
    void            UseItem(oCItem* item) override { Note("use", item); }
    void            SetTorchAni(int on) override { Note("torch ani " + std::to_string(on), nullptr); }
    zTEXT           GetNpcName() override { return GetName(); }
    oCMobInter*     FindFreeSeat() override { return seat; }
    oCMobInter*     FindFreeBed() override { return bed; }
    void            SetInteractMob(oCMobInter* mob) override { ai->mobInteraction = mob; }
    oCMobInter*     GetInteractMob() override { return ai->mobInteraction; }
    zCVob*          GetEnemyVob() override { return enemyVob; }
    // The node's name is not looked at; the test decides the answer through atHand.
    zCVob*          FindVobAtNode(const zTEXT&) override { return atHand; }
    void            SetModelFlag(int flag) override { modelFlag = flag; }
    void            ResetAniCtrlState() override { Note("reset controller", nullptr); }
    void            LandWith(const zTEXT& name) override
    {
        Note("land " + std::string(name), nullptr);
        model->StartAni(name, zCModel::zMDL_STARTANI_DEFAULT);
    }
    void            StartThrowAI(zCVob* vob, const zVEC3&, float speed, float angle, const zVEC3* velocity) override
    {
        if (!Movable(vob, true))
            return;
        // Speed and angle are cut to whole numbers, and " v" is added when a velocity was passed:
        // 12.9 and 45 with a velocity log "throw AI 12 45 v", then the vob's name.
        Note("throw AI " + std::to_string(int(speed)) + " " + std::to_string(int(angle)) + (velocity ? " v" : ""), vob);
        Unplace(vob);
        places->ground.insert(vob);
    }
    void            StartGobboFliesAI(zCVob* vob, zCVob*, zCVob* enemy) override
    {
        Note(std::string("flies AI at ") + (enemy ? std::string(enemy->GetName()) : "nobody"), vob);
        if (auto* host = dynamic_cast<oCAI_NpcHost*>(vob); host && enemy) {
            auto* command = new oCAI_NpcCommand(AIT_GOBBO_FLIES);
            // A direction from the flying vob to its enemy, not a target position: from (100, 0,
            // 0) to (300, 0, 0) it is (200, 0, 0). The command goes to the queue of the vob that
            // flies, not to this NPC's own.
            command->pos = enemy->GetWorldPosition() - vob->GetWorldPosition();
            host->GetNpcManager()->AppendNpcCommand(command);
        }
        // A thrown character stays in the place it had, for example carried; only an item is moved
        // to the ground.
        if (!dynamic_cast<oCItem*>(vob))
            return;
        Unplace(vob);
        places->ground.insert(vob);
    }
    void            ClearVobAI(zCVob* vob) override { Note("no AI", vob); }
    void            SetStandAnisForFist() override
    {
        Note("fists", nullptr);
        ai->weaponMode = 1;
    }

    // ---- the places ----
    // An item moves when this NPC holds it, or (`fromWorld`) from the
    // ground or from nobody's hands; other vobs always.
    bool            Movable(zCVob* vob, bool fromWorld)
    {
        if (!vob)
            return false;
        if (!dynamic_cast<oCItem*>(vob))
            return true;
        // Tested before ownership, so that destruction outweighs any other place.
        if (places->destroyed.count(vob))
            return false;
        const bool own = IsInInventory(vob) || carried == vob || std::find(std::begin(slots), std::end(slots), vob)
                                                                     != std::end(slots);
        // An item in another character's inventory, slots or arms meets none of these conditions,
        // so it cannot be pulled away from there.
        return own || places->loose.count(vob) || (fromWorld && places->ground.count(vob));
    }
    // Clears each place a vob can be moved from, the shared ones and this NPC's own, and leaves
    // `destroyed` alone. The vob is then nowhere, so the caller must put it somewhere at once.
    void            Unplace(zCVob* vob)
    {
        places->ground.erase(vob);
        places->loose.erase(vob);
        inventory.erase(std::remove(inventory.begin(), inventory.end(), vob), inventory.end());
        for (zCVob*& slot : slots)
            if (slot == vob)
                slot = nullptr;
        if (carried == vob)
            carried = nullptr;
        // Runs after the inventory was cleared above, so a weapon that leaves it loses its mark as
        // well.
        if (weapon_ == vob && !IsInInventory(vob))
            weapon_ = nullptr;
    }
    // The new item is owned but lies in none of the places: PlacesOf gives 0 and Movable refuses
    // it. The caller has to place it first, as CreateItem does with `loose`.
    oCItem*         NewItem(int instance)
    {
        auto* item = new oCItem;
        item->instance = instance;
        places->owned.emplace_back(item);
        return item;
    }
    // How many of this NPC's own places hold the vob.
    int             HeldPlaces(zCVob* vob) const
    {
        // weapon_ is left out on purpose of the sum, being a mark on an item that the inventory
        // already counts.
        int n = (carried == vob) + int(std::count(inventory.begin(), inventory.end(), vob));
        for (zCVob* slot : slots)
            n += slot == vob;
        return n;
    }
    // The NPC's places and the shared ones.
    int             PlacesOf(zCVob* vob) const
    {
        // An item in order gives 1; 0 means it was lost and 2 that it was doubled. With several
        // characters add up their HeldPlaces and count the shared sets once.
        return HeldPlaces(vob) + int(places->ground.count(vob)) + int(places->loose.count(vob))
             + int(places->destroyed.count(vob));
    }
    // Lines read as name, action and vob, such as "HERO take SWORD". The vob's part is dropped
    // when it is null or has no name. Tests compare whole lines, so a change of wording here
    // breaks them.
    void            Note(const std::string& what, zCVob* vob)
    {
        if (log)
            log->push_back(std::string(GetName()) + " " + what
                           + (vob && !vob->GetName().empty() ? " " + std::string(vob->GetName()) : ""));
    }
    oCAI_NpcManager manager;
    oCAIHuman*      ai = nullptr;                               // held
    oTActorLog*     log = nullptr;
    bool            dead = false;
    std::shared_ptr<zTPlaces> places;
    // Both references are bound while the object is built, which works only because `places` is
    // declared above them. Giving `places` another object later would leave them on the old one.
    std::set<zCVob*>& ground = places->ground;                  // this NPC's view of the world's
    std::set<zCVob*>& destroyed = places->destroyed;
    std::vector<zCVob*> inventory;
    zCVob*          slots[9] = {};
    zCVob*          carried = nullptr;
    oCItem*         weapon_ = nullptr;
    std::set<int>   knownInstances;
    // Below 0 there is no head to create.
    int             headInstance = -1;
    oCMobInter*     seat = nullptr;
    oCMobInter*     bed = nullptr;
    zCVob*          enemyVob = nullptr;
    zCVob*          atHand = nullptr;
    int             modelFlag = 0;
};

// One frame for each character: its commands, then its animations.
inline void oActorFrame(const std::vector<oCActorNpc*>& npcs, float ms = 40.0f)
{
    // The clock is set once, before the first character, so all of them see the same frame length.
    // The default of 40 ms makes 25 frames a second.
    zframeClock.frameTime = uint32_t(ms);
    zframeClock.SetFrameTime(ms);
    for (oCActorNpc* npc : npcs) {
        if (!npc->manager.IsEmpty())
            npc->manager.ProcessCommands();
        // Comes after the commands, so an animation started by a command already advances in the
        // same frame.
        npc->model->ProcessAniFrame();
    }
}

// The newest animation of a layer that is not fading out; "" for none.
inline std::string oActorAniOf(const zCModel* model, int layer = 1)
{
    // Walks down from the last active channel. During a blend the old animation is still active
    // but fading, and is skipped, so the one being blended in is reported.
    for (int i = model->numActiveAnis - 1; i >= 0; --i) {
        const zCModelAniInst* ani = model->aniChannels[i];
        if (ani->protoAni->layer == layer && !ani->IsFadingOut())
            return std::string(ani->protoAni->aniName);
    }
    return "";
}
