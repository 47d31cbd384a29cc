// ============================================================================
//  oItemContainer.h - item pages and the NPC inventory
//
//  zCListSort        a singly linked item list whose head holds the order
//  oCItemContainer2  an item page: a narrow column of up to five turning
//                    item pictures with a selection, scroll arrows, names and
//                    stack sizes, steered by keys; chests show one. Every
//                    page is in one global list (newest first) that the
//                    game's frame prepares and draws.
//  oCNpcInventory2   a character's items in nine sorted category lists, at
//                    the same time the page that shows one category
//
//  oItemContainer.cpp        lists, pages, their keys and savegame entries
//  oItemContainer_Draw.cpp   the pages' pictures
//  oNpcInventory.cpp         the inventory
// ============================================================================
#pragma once

#include "oItem.h"
#include "zInput.h"

#include <unordered_map>
#include <vector>

class oCNpcInterface;
class zCView;
class zCImage2D;

// ----------------------------------------------------------------------------
//  zCListSort - nodes {compare, item, next} behind a head node. The head's
//  compare orders the list: a sorted insert puts the new node before the
//  first node for which compare(new, node) < 0, else at the end.
// ----------------------------------------------------------------------------
template <class T>
class zCListSort {
public:
    using Compare = int (*)(T* a, T* b);

    Compare         compare = nullptr;
    T*              data = nullptr;
    zCListSort*     next = nullptr;

    void            SetCompare(Compare func) { compare = func; }
    zCListSort*     InsertSort(T* item) { return InsertSortFrom(this, item); }  // by the head's compare; the new node
    // As InsertSort, the walk begun at `start` (this head or one of its
    // nodes) instead of the head: for a caller that knows every node up to
    // `start` goes before the item.
    zCListSort*     InsertSortFrom(zCListSort* start, T* item);
    void            Insert(T* item);                            // right after the head
    int             Remove(T* item);                            // the first node holding it; 1 when found
    int             IsInList(const T* item) const;
    int             GetNumInList() const;
    T*              Get(int index) const;                       // null outside the list
    zCListSort*     GetNextInList() const { return next; }
    T*              GetData() const { return data; }
    void            DeleteListNodes();                          // every node after the head, not the items
};

template <class T>
zCListSort<T>* zCListSort<T>::InsertSortFrom(zCListSort* start, T* item)
{
    zCListSort* at = start;
    while (at->next && !(compare && compare(item, at->next->data) < 0))
        at = at->next;
    auto* node = new zCListSort;
    node->compare = compare;
    node->data = item;
    node->next = at->next;
    at->next = node;
    return node;
}

template <class T>
void zCListSort<T>::Insert(T* item)
{
    auto* node = new zCListSort;
    node->compare = compare;
    node->data = item;
    node->next = next;
    next = node;
}

template <class T>
int zCListSort<T>::Remove(T* item)
{
    for (zCListSort* at = this; at->next; at = at->next)
        if (at->next->data == item) {
            zCListSort* gone = at->next;
            at->next = gone->next;
            delete gone;
            return 1;
        }
    return 0;
}

template <class T>
int zCListSort<T>::IsInList(const T* item) const
{
    for (const zCListSort* at = next; at; at = at->next)
        if (at->data == item)
            return 1;
    return 0;
}

template <class T>
int zCListSort<T>::GetNumInList() const
{
    int n = 0;
    for (const zCListSort* at = next; at; at = at->next)
        n++;
    return n;
}

template <class T>
T* zCListSort<T>::Get(int index) const
{
    const zCListSort* at = next;
    for (; at && index > 0; index--)
        at = at->next;
    return at && index == 0 ? at->data : nullptr;
}

template <class T>
void zCListSort<T>::DeleteListNodes()
{
    while (next) {
        zCListSort* gone = next;
        next = gone->next;
        delete gone;
    }
}

using oTItemList = zCListSort<oCItem>;

// Key codes the pages answer (virtual keys, extended ones + 0x100).
enum {
    oINV_KEY_TAB    = 9,
    oINV_KEY_ESC    = 27,
    oINV_KEY_SPACE  = 0x20,
    oINV_KEY_CTRL   = 0x11,                                     // the key-down table's index
    oINV_KEY_RCTRL  = 0x111,
    oINV_KEY_LEFT   = 0x125,
    oINV_KEY_UP     = 0x126,
    oINV_KEY_RIGHT  = 0x127,
    oINV_KEY_DOWN   = 0x128,
};

// ----------------------------------------------------------------------------
//  oCItemContainer2 - an item page
// ----------------------------------------------------------------------------
class oCItemContainer2 : public zCInputCallback {
public:
                    oCItemContainer2();                         // own empty list; into the global list
                    ~oCItemContainer2() override;               // closed; an owned list deleted; out of the list
                    oCItemContainer2(const oCItemContainer2&) = delete;
    oCItemContainer2& operator=(const oCItemContainer2&) = delete;

    int             HandleEvent(int key) override;              // chest keys while active; 1 consumed
    virtual void    Open(int x, int y);                         // views, then active
    virtual void    Close();                                    // "INV_CLOSE" only when it was open
    virtual void    Activate();                                 // every other page off; keys on top; player locked
    virtual void    Deactivate();
    virtual int     IsOpen() const { return open; }
    virtual int     IsActive() const { return active; }
    virtual int     IsEmpty() const { return !contents || !contents->next; }
    virtual void    SetContents(oTItemList* list);              // shown, not owned; every item posed
    virtual oTItemList* GetContents() const { return contents; }
    // Returns the object that holds the item afterwards (a stack it merged
    // into, for the inventory); the item itself for a plain page.
    virtual oCItem* Insert(oCItem* item);                       // after the head, posed
    virtual void    Remove(oCItem* item);                       // the first node holding it
    virtual oCItem* GetSelectedItem();                          // null without one
    virtual void    GetSize(int& width, int& height) const;     // 81 x 398 pixels in screen virtual units
    virtual void    Archive(zCArchiver& arc);                   // savegames only: "contents"
    virtual void    Unarchive(zCArchiver& arc);                 // bad entries reported and skipped
    virtual void    CreateView(int x, int y);
    virtual void    GetPosition(int& x, int& y) const;          // screen virtual; the open position
    virtual void    LoadTextures();
    virtual void    DeleteContents();                           // an owned list's nodes, not the items
    virtual void    NextItem();
    virtual void    PrevItem();
    virtual int     TransferSelected(int dir);                  // to the neighbour (dir < 0 left); 1 moved
    virtual void    PrepareDraw();                              // the item pictures (open pages only)
    virtual void    Draw();                                     // open and prepared pages only
    virtual void    DrawCategoryIcon();

    int             ActivateNeighbour(int dir);                 // 1 when there was one
    oCItemContainer2* GetNeighbour(int dir) const;              // among the other open pages; null none
    oCItem*         GetFirstVisible();                          // clamps selected and firstVisible
    int             GetNumItems() const { return contents ? contents->GetNumInList() : 0; }
    oCItem*         GetItem(int index) const { return contents ? contents->Get(index) : nullptr; }
    int             Contains(const oCItem* item) const { return contents && contents->IsInList(item); }

    static void     PrepareDrawAll();
    static void     DrawAll();
    static zCArray<oCItemContainer2*>& GetContList();           // every page, newest first
    static int      GetNumOpen();
    // An item that is destroyed leaves every page.
    static void     ForgetItem(oCItem* item);
    // The player's character, told by the NPC layer; null without one.
    static oCNpcInterface* (*s_getPlayer)();
    static oCNpcInterface* GetPlayer() { return s_getPlayer ? s_getPlayer() : nullptr; }
    static void     ReleaseTextures();                          // tests and shut-down

    // The data, in this order.
    oTItemList*     contents = nullptr;
    int             selected = 0;
    int             firstVisible = 0;
    int             rows = 5;
    int             active = 0;
    int             rightSide = 0;
    int             open = 0;
    int             ownsContents = 1;
    int             prepared = 0;
    zCView*         backgroundView = nullptr;
    zCView*         itemView = nullptr;
    int             cellWidth = 0, cellHeight = 0;
    int             iconX = 0, iconY = 0;
    int             keyPixel = 0;
    uint32_t        keyColour = 0x00FFFF00;

protected:
    virtual int     InsertsSorted() const { return 0; }         // Insert keeps an order of its own
    // The stack an Insert of the item would merge it into; null when it
    // would go in as an object of its own.
    virtual oCItem* StackFor(oCItem*) { return nullptr; }
    static int      CtrlDown();                                 // either Control key
    static void     PlayPageSound(const char* identifier);      // a sound of the sound script, once
    int             HandleListKey(int key);                     // up and down; 1 consumed
    void            SetPlayerMoveLock(int on);
    void            DrawMarker(zCImage2D* picture, int rowY);
    void            BlitToScreen(zCView* view, int alpha, bool keyed);
    void            ForgetNode(oCItem* item);                   // out of the shown list, selection kept in range
    // The pages that are no inventory, asked one by one when an item goes.
    static zCArray<oCItemContainer2*>& GetPlainPages();
    void            LeavePlainPages();

    int             posX = 0, posY = 0;                         // the open position, screen virtual
};

// ----------------------------------------------------------------------------
//  oCNpcInventory2 - a character's items: nine sorted category lists; the
//  page shows one of them
// ----------------------------------------------------------------------------
class oCNpcInventory2 : public oCItemContainer2 {
public:
    static constexpr int kNumCategories = 9;

                    oCNpcInventory2();                          // no owner; ownsContents 0
                    ~oCNpcInventory2() override;                // its items deleted

    int             HandleEvent(int key) override;              // only while the owner's queue is empty
    void            Open(int x, int y) override;                // a category chosen
    // The object that holds the item afterwards: the stack it merged into
    // (the inserted object is deleted then), else the item; null for null.
    oCItem*         Insert(oCItem* item) override;
    void            Remove(oCItem* item) override;              // an equipped item is taken off
    void            PrepareDraw() override;
    void            DrawCategoryIcon() override;
    void            Archive(zCArchiver& arc) override;          // savegames: every list, in order
    void            LoadTextures() override;

    // The given item when it is of the instance and amount enough, else the
    // first such item of its list; a stack larger than the amount is split
    // (a new object of the amount, in no list). Null when none qualifies.
    oCItem*         RemoveAmount(oCItem* item, int amount);
    oCItem*         RemoveAmountByInstance(int instance, int amount);
    oCItem*         IsIn(oCItem* item, int amount);             // that very object with amount enough
    oCItem*         IsIn(int instance, int amount);             // the first of lists 0..8
    oCItem*         IsIn(const zTEXT& instanceName, int amount);
    int             IsEmpty() const override;                   // all nine lists
    int             IsCategoryEmpty(int category) const;        // outside 0..8: the current one
    oTItemList*     GetCategoryList(int category) const;        // the first node; null outside 0..8
    int             GetNumItemsTotal() const;
    oCItem*         GetItemOfAll(int index) const;              // across the lists in order; null outside
    void            ClearContents();                            // every item deleted
    void            ReequipAll();
    void            SetOwner(oCNpcInterface* npc) { owner = npc; }
    oCNpcInterface* GetOwner() const { return owner; }
    void            ForgetOwner(oCNpcInterface* npc) { if (owner == npc) owner = nullptr; }

    int             GetNextCategory() const;
    int             GetPrevCategory() const;                    // never 0
    int             SwitchCategory(int category);               // 1 when it changed
    int             NextCategory() { return SwitchCategory(GetNextCategory()); }
    int             PrevCategory() { return SwitchCategory(GetPrevCategory()); }
    int             ValidateCategory();
    int             SelectFirstCategory();                      // the first non-empty, or 0; switched to
    int             SelectFirstFilledCategory() { return SelectFirstCategory(); }
    int             GetCategory() const { return current; }

    static int      GetInventoryCategory(oCItem* item);         // unmapped: warned, 7
    static int      GetItemCategory(oCItem* item);              // the equipment's name for it

    void            ForgetItemEverywhere(oCItem* item);         // out of its list, no owner calls
    // Every inventory that holds the item (one, as a rule); empty for none.
    static const std::vector<oCNpcInventory2*>& HoldersOf(const oCItem* item);

protected:
    int             InsertsSorted() const override { return 1; }
    oCItem*         StackFor(oCItem* item) override;

private:
    static int      MapCategory(oCItem* item, const char* warning);   // warning null: none
    oTItemList*     FindList(oCItem* item);                     // the list holding that object
    // The first item of the instance with at least the amount: in list
    // `category`, or in the first list that has one when it is below 0.
    oCItem*         FirstOfInstance(int instance, int amount, int category);
    oCItem*         FindStack(oCItem* item, int category);      // the stack the item merges into
    void            Indexed(oCItem* item, int category);        // into the index
    void            Unindexed(oCItem* item);                    // out of the index
    void            LeaveHolders(const oCItem* item);           // out of the item's holders
    // The inventories holding each item, so that a destroyed item leaves
    // those only, whatever the number of characters.
    static std::unordered_map<const oCItem*, std::vector<oCNpcInventory2*>>& Holders();

    oCNpcInterface* owner = nullptr;
    oTItemList      lists[kNumCategories];
    // Beside the lists: the list of every item held, and the items of each
    // instance (in no order), so that looking up, merging and removing need
    // no walk over the lists.
    std::unordered_map<const oCItem*, int> listOfItem;
    std::unordered_map<int, std::vector<oCItem*>> itemsOfInstance;
    // Per instance, the object whose sorted insert was the instance's last
    // and its node, while the object stays: the next object of the instance
    // that does not sort before it walks on from there (the lists are kept
    // in order, so every node before it goes before the newcomer too).
    struct zTInsertHint {
        const oCItem* item;
        oTItemList*   node;
        int           category;
    };
    std::unordered_map<int, zTInsertHint> lastInsertOf;
    int             firstVisibleOf[kNumCategories] = {};
    int             selectedOf[kNumCategories] = {};
    int             current = -1;
};
