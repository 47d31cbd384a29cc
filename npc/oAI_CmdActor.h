// ============================================================================
//  oAI_CmdActor.h - what the commands for seats, beds, objects, items,
//  torches, potions and creature specials ask of the NPC they drive
//
//  The command manager reaches its NPC through oCAI_NpcHost; an NPC that can
//  carry, drop and throw things, use interactive objects and play the
//  creatures' tricks also is an oCAI_NpcActor (the manager finds it with a
//  cast). An NPC without it finishes those commands at once, without effect.
//  Every operation has a least form: nothing happens, nothing is there.
//
//  Body slots are oTNpcSlot's numbers (0 right hand, 1 left hand, 8 jaws).
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"

class oCItem;
class oCMobInter;
class zCVob;

class oCAI_NpcActor {
public:
    virtual         ~oCAI_NpcActor() = default;

    // ---- vobs between the world, the hands, the inventory and the carry slot ----
    virtual void    TakeVob(zCVob* vob) { (void)vob; }          // an item into the inventory, a mob onto the back
    virtual void    DropVob(zCVob* vob) { (void)vob; }          // into the world before the NPC
    virtual void    ThrowVob(zCVob* vob, float force) { (void)vob; (void)force; }
    // Into the inventory; the object holding it afterwards (a stack may take it over).
    virtual oCItem* InsertItem(oCItem* item) { return item; }
    virtual void    PutWeaponInHand(oCItem* weapon) { (void)weapon; }
    virtual void    RemoveVobFromWorld(zCVob* vob) { (void)vob; }
    virtual void    SwapHands() {}                              // the two hands' vobs change hands
    virtual zCVob*  GetRightHand() { return nullptr; }
    virtual zCVob*  GetLeftHand() { return nullptr; }
    virtual zCVob*  GetCarryVob() { return nullptr; }
    virtual void    SetCarryVob(zCVob* vob) { (void)vob; }      // null: the carry slot cleared
    virtual oCItem* GetWeapon() { return nullptr; }             // the weapon in hand
    virtual void    PutInSlot(int slot, zCVob* vob, int inInventory) { (void)slot; (void)vob; (void)inInventory; }
    virtual zCVob*  RemoveFromSlot(int slot, int drop) { (void)slot; (void)drop; return nullptr; }
    virtual zCVob*  DropFromSlot(int slot) { (void)slot; return nullptr; }
    virtual zCVob*  GetSlotVob(int slot) { (void)slot; return nullptr; }
    // One unit out of the inventory (null: none there).
    virtual oCItem* RemoveFromInventoryByInstance(int instance, int amount) { (void)instance; (void)amount; return nullptr; }
    virtual oCItem* RemoveFromInventory(oCItem* item, int amount) { (void)item; (void)amount; return nullptr; }
    virtual int     IsInInventory(zCVob* vob) { (void)vob; return 0; }   // in this NPC's or anybody's
    // A vob of this ID in this NPC's inventory, slots or carry slot (out of
    // the world, where a command's target is not found); null: none.
    virtual zCVob*  FindHeldVobByID(int id) { (void)id; return nullptr; }
    // A new item of a script instance (null: no such item instance).
    virtual oCItem* CreateItem(int instance, int amount) { (void)instance; (void)amount; return nullptr; }
    virtual oCItem* CreateItemByName(const zTEXT& instanceName) { (void)instanceName; return nullptr; }
    virtual void    InsertItemInWorld(oCItem* item) { (void)item; }   // without a position
    virtual void    DestroyItem(oCItem* item) { (void)item; }
    virtual void    UseItem(oCItem* item) { (void)item; }       // a potion's effects
    virtual void    SetTorchAni(int on) { (void)on; }
    virtual bool    IsDead() { return false; }
    virtual zTEXT   GetNpcName() { return zTEXT(); }            // as messages name it

    // ---- interactive objects ----
    virtual oCMobInter* FindFreeSeat() { return nullptr; }      // within 1000, seen, usable
    virtual oCMobInter* FindFreeBed() { return nullptr; }
    virtual void    SetInteractMob(oCMobInter* mob) { (void)mob; }
    virtual oCMobInter* GetInteractMob() { return nullptr; }

    // ---- creatures ----
    virtual zCVob*  GetEnemyVob() { return nullptr; }
    virtual zCVob*  FindVobAtNode(const zTEXT& nodeName) { (void)nodeName; return nullptr; }   // grabbable
    virtual int     GetModelFlag() { return 0; }
    virtual void    SetModelFlag(int flag) { (void)flag; }
    virtual void    ResetAniCtrlState() {}                      // the controller's state reset
    virtual void    LandWith(const zTEXT& aniName) { (void)aniName; }
    // The throw AI (its Init with the thrower, SetPosition, Throw with speed
    // and angle, a velocity when given) becomes the vob's AI object.
    virtual void    StartThrowAI(zCVob* vob, const zVEC3& position, float speed, float angle, const zVEC3* velocity)
                    { (void)vob; (void)position; (void)speed; (void)angle; (void)velocity; }
    // The thrown creature's flight AI (vob, grabber, the grabber's enemy).
    virtual void    StartGobboFliesAI(zCVob* vob, zCVob* grabber, zCVob* enemy) { (void)vob; (void)grabber; (void)enemy; }
    virtual void    ClearVobAI(zCVob* vob) { (void)vob; }
    virtual void    SetStandAnisForFist() {}                    // fight mode 1, the fist anis, walk mode 0
};
