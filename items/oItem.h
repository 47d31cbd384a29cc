// ============================================================================
//  oItem.h - oCItem, an item in the world (its least form for now)
// ============================================================================
#pragma once

#include <cstdint>

#include "oVob.h"
#include "zTree.h"

class zCWorld;

class oCItem : public oCVob {
    zCLASS_DECLARATION(oCItem)
public:
                    oCItem();
                    oCItem(int instanceIndex, int amount);
                    ~oCItem() override;                         // out of every game vob list

    void            Archive(zCArchiver& arc) override;      // with its instance's name and amount
    void            Unarchive(zCArchiver& arc) override;
    void            Init() override;
    int             GetInstance() override { return instance; }
    zTEXT           GetInstanceName() override;
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);

    static void     CreateItemInfoView() {}                     // the item information view (least form: none)
    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 129 in the game world's makers

    void            SetFlag(int mask) { flags |= mask; }         // the item flags (least form: kept here)
    int             HasFlag(int mask) const { return (flags & mask) != 0; }

    static constexpr int kScriptBlockSize = 248;

    // The data, in this order: the script's block first.
    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
    int             amount = 1;
    int             flags = 0;                                  // 0x20000000: throwable
};
static_assert(sizeof(oCItem::block) == oCItem::kScriptBlockSize);

class oCMob : public oCVob {
    zCLASS_DECLARATION(oCMob)
public:
                    oCMob();
    explicit        oCMob(int instanceIndex);
                    ~oCMob() override;

    void            Archive(zCArchiver& arc) override;      // with its instance's name
    void            Unarchive(zCArchiver& arc) override;
    void            Init() override;
    int             GetInstance() override { return instance; }
    zTEXT           GetInstanceName() override;
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 128
    virtual void    Hit(int damage) { (void)damage; }           // least form: nothing breaks yet

    static constexpr int kScriptBlockSize = 108;

    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
};
static_assert(sizeof(oCMob::block) == oCMob::kScriptBlockSize);

// ----------------------------------------------------------------------------
//  oCItemContainer2 - an open item container (inventory, chest) drawn over
//  the game (its least form: the global list of open containers, which the
//  session lets prepare and draw themselves every frame)
// ----------------------------------------------------------------------------
class oCItemContainer2 {
public:
                    oCItemContainer2() = default;
    virtual         ~oCItemContainer2();                        // closed first
    virtual void    Open(int x, int y);                         // onto the list of open containers
    virtual void    Close();
    virtual void    PrepareDraw() {}
    virtual void    Draw() {}
    int             IsOpen() const;

    static zCArray<oCItemContainer2*>& GetContList();           // the open ones, newest first
};

// The item layer's part of the class registration order, after the game base's.
std::span<const zTClassEntry> zGetItemClassList();

// ----------------------------------------------------------------------------
//  oCNpcInventory2 - a character's inventory as an open container (its least
//  form: it owns the items put in and opens on its first non-empty category)
// ----------------------------------------------------------------------------
class oCNpcInventory2 : public oCItemContainer2 {
public:
                    oCNpcInventory2() = default;
                    ~oCNpcInventory2() override;                // its items deleted
                    oCNpcInventory2(const oCNpcInventory2&) = delete;
    oCNpcInventory2& operator=(const oCNpcInventory2&) = delete;

    void            Insert(oCItem* item);                       // owned from here on; null ignored
    void            ShowFirstCategory() { category = items.GetNumInArray() > 0 ? 0 : -1; }
    int             GetNumItems() const { return items.GetNumInArray(); }
    oCItem*         GetItem(int index) const { return items[index]; }
    int             GetCategory() const { return category; }

private:
    zCArray<oCItem*> items;
    int             category = -1;                              // -1: none shown
};

// ----------------------------------------------------------------------------
//  oCMobInter, oCMobBed - interactive objects a character uses (their least
//  forms: placed vobs with a visual and a name, no interaction yet)
// ----------------------------------------------------------------------------
class oCMobInter : public oCVob {
public:
                    oCMobInter() = default;
};

class oCMobBed : public oCMobInter {
public:
                    oCMobBed() = default;
};

// Turns the world's interactive objects of the earlier form into the present
// ones (least form: there is no earlier form yet, nothing changes).
void                ConvertOldMobs(zCWorld* world);
