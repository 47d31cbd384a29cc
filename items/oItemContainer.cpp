// ============================================================================
//  oItemContainer.cpp - item pages: the global list, opening and closing,
//  which page has the keys, selection and scrolling, moving items between
//  neighbouring pages, the chest keys and the savegame entries
// ============================================================================
#include "oItemContainer.h"

#include "oNpcInterface.h"
#include "winInput.h"
#include "zArchiver.h"
#include "zError.h"
#include "zView.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

oCNpcInterface* (*oCItemContainer2::s_getPlayer)() = nullptr;

// ---- The global list ------------------------------------------------------------------------------------
zCArray<oCItemContainer2*>& oCItemContainer2::GetContList()
{
    static zCArray<oCItemContainer2*> list;
    return list;
}

int oCItemContainer2::GetNumOpen()
{
    int n = 0;
    const zCArray<oCItemContainer2*>& list = GetContList();
    for (int i = 0; i < list.GetNumInArray(); i++)
        n += list[i]->IsOpen() ? 1 : 0;
    return n;
}

// The inventories holding the item are known to it; of the other pages
// (few: chests, trade and stealing pages) each is asked.
void oCItemContainer2::ForgetItem(oCItem* item)
{
    // Walked over a copy: forgetting changes the item's holders.
    const std::vector<oCNpcInventory2*> holders = oCNpcInventory2::HoldersOf(item);
    for (oCNpcInventory2* inventory : holders)
        inventory->ForgetItemEverywhere(item);
    zCArray<oCItemContainer2*>& pages = GetPlainPages();
    for (int i = 0; i < pages.GetNumInArray(); i++)
        pages[i]->ForgetNode(item);
}

// Walked over a copy: a page may close or go while another one is drawn.
void oCItemContainer2::PrepareDrawAll()
{
    zCArray<oCItemContainer2*> list(GetContList());
    for (int i = 0; i < list.GetNumInArray(); i++)
        list[i]->PrepareDraw();
}

void oCItemContainer2::DrawAll()
{
    zCArray<oCItemContainer2*> list(GetContList());
    for (int i = 0; i < list.GetNumInArray(); i++)
        list[i]->Draw();
}

// ---- Construction -----------------------------------------------------------------------------------------
zCArray<oCItemContainer2*>& oCItemContainer2::GetPlainPages()
{
    static auto* pages = new zCArray<oCItemContainer2*>;    // never destroyed: pages may go at exit
    return *pages;
}

oCItemContainer2::oCItemContainer2()
{
    contents = new oTItemList;
    GetContList().InsertFront(this);
    GetPlainPages().Append(this);                               // an inventory takes itself out again
}

oCItemContainer2::~oCItemContainer2()
{
    oCItemContainer2::Close();
    oCItemContainer2::DeleteContents();
    zCArray<oCItemContainer2*>& list = GetContList();
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i] == this) {
            list.RemoveIndex(i);
            break;
        }
    LeavePlainPages();
}

void oCItemContainer2::LeavePlainPages()
{
    zCArray<oCItemContainer2*>& pages = GetPlainPages();
    for (int i = pages.GetNumInArray() - 1; i >= 0; i--)
        if (pages[i] == this) {
            pages.RemoveIndex(i);
            break;
        }
}

void oCItemContainer2::DeleteContents()
{
    if (!ownsContents)
        return;
    if (contents) {
        contents->DeleteListNodes();
        delete contents;
    }
    contents = nullptr;
}

void oCItemContainer2::SetContents(oTItemList* list)
{
    DeleteContents();
    ownsContents = 0;
    contents = list;
    for (oTItemList* at = list ? list->next : nullptr; at; at = at->next)
        at->data->SetInventoryPose(1);
}

// ---- Opening, closing, the keys -----------------------------------------------------------------------------
void oCItemContainer2::Open(int x, int y)
{
    open = 1;
    CreateView(x, y);
    Activate();
}

void oCItemContainer2::Close()
{
    if (open) {
        delete backgroundView;
        delete itemView;
        backgroundView = itemView = nullptr;
        PlayPageSound("INV_CLOSE");
    }
    prepared = 0;
    open = 0;
    Deactivate();
}

void oCItemContainer2::Activate()
{
    zCArray<oCItemContainer2*>& list = GetContList();
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i] != this)
            list[i]->Deactivate();
    SetEnableHandler(1);
    SetOnTop();
    active = 1;
    SetPlayerMoveLock(1);
}

void oCItemContainer2::Deactivate()
{
    const int was = active;
    SetEnableHandler(0);
    active = 0;
    // Only a page that had the keys gives the player's movement back: a
    // page that never was active must not unlock what another one locked.
    if (was)
        SetPlayerMoveLock(0);
}

void oCItemContainer2::SetPlayerMoveLock(int on)
{
    if (oCNpcInterface* player = GetPlayer())
        player->SetMoveLock(on);
}

int oCItemContainer2::CtrlDown()
{
    return WinKeyState[oINV_KEY_CTRL] || WinKeyState[oINV_KEY_RCTRL];
}

int oCItemContainer2::HandleListKey(int key)
{
    if (key == oINV_KEY_UP) {
        PrevItem();
        return 1;
    }
    if (key == oINV_KEY_DOWN) {
        NextItem();
        return 1;
    }
    return 0;
}

int oCItemContainer2::HandleEvent(int key)
{
    if (!active)
        return 0;
    if (HandleListKey(key))
        return 1;
    if (key == oINV_KEY_ESC) {
        Close();
        return 1;
    }
    if (key == oINV_KEY_RIGHT && CtrlDown()) {
        // Into the player's inventory; the key stays free for the page on
        // the right, which is usually that inventory.
        oCNpcInterface* player = GetPlayer();
        oCItem* item = GetSelectedItem();
        if (player && item) {
            Remove(item);
            player->InsertIntoInventory(item);
            if (IsEmpty())
                Close();
        }
    }
    return 0;
}

// ---- The list ----------------------------------------------------------------------------------------------------
oCItem* oCItemContainer2::Insert(oCItem* item)
{
    if (!item || !contents)
        return item;
    contents->Insert(item);
    item->SetInventoryPose(1);
    return item;
}

void oCItemContainer2::Remove(oCItem* item)
{
    if (contents)
        contents->Remove(item);
}

void oCItemContainer2::ForgetNode(oCItem* item)
{
    if (contents)
        while (contents->Remove(item)) {
        }
}

oCItem* oCItemContainer2::GetSelectedItem()
{
    // An item that left the list may leave the selection behind the end.
    const int n = GetNumItems();
    if (selected >= n)
        selected = n - 1;
    if (selected < 0)
        selected = 0;
    return GetItem(selected);
}

oCItem* oCItemContainer2::GetFirstVisible()
{
    const int n = GetNumItems();
    if (selected + 1 > n)
        selected = n - 1;
    if (selected < firstVisible) {
        firstVisible -= rows;
        if (firstVisible < 0)
            firstVisible = 0;
    }
    if (selected < 0)
        selected = 0;
    return GetItem(firstVisible);
}

void oCItemContainer2::NextItem()
{
    if (selected >= GetNumItems() - 1)
        return;
    if (oCItem* item = GetSelectedItem())
        item->SetInventoryPose(1);
    selected++;
    if (selected >= firstVisible + rows)
        firstVisible++;
}

void oCItemContainer2::PrevItem()
{
    if (selected <= 0)
        return;
    if (oCItem* item = GetSelectedItem())
        item->SetInventoryPose(1);
    selected--;
    if (selected < firstVisible)
        firstVisible--;
}

// ---- Neighbours ---------------------------------------------------------------------------------------------------
oCItemContainer2* oCItemContainer2::GetNeighbour(int dir) const
{
    int x = 0, y = 0;
    GetPosition(x, y);
    oCItemContainer2* best = nullptr;
    int bestX = 0;
    const zCArray<oCItemContainer2*>& list = GetContList();
    for (int i = 0; i < list.GetNumInArray(); i++) {
        oCItemContainer2* other = list[i];
        if (other == this || !other->IsOpen())
            continue;
        int ox = 0, oy = 0;
        other->GetPosition(ox, oy);
        // The left one is the farthest left of those to the left, the right
        // one the farthest right of those to the right.
        if (dir < 0 ? (ox < x && (!best || ox < bestX)) : (ox > x && (!best || ox > bestX))) {
            best = other;
            bestX = ox;
        }
    }
    return best;
}

int oCItemContainer2::ActivateNeighbour(int dir)
{
    oCItemContainer2* other = GetNeighbour(dir);
    if (!other)
        return 0;
    other->Activate();
    return 1;
}

int oCItemContainer2::TransferSelected(int dir)
{
    oCItemContainer2* other = GetNeighbour(dir);
    oCItem* item = GetSelectedItem();
    if (!other || !item)
        return 0;
    Remove(item);
    other->Insert(item);
    return 1;
}

// ---- Position --------------------------------------------------------------------------------------------
void oCItemContainer2::GetPosition(int& x, int& y) const
{
    if (backgroundView) {
        backgroundView->GetPos(x, y);
        return;
    }
    x = posX;
    y = posY;
}

// ---- Savegames ----------------------------------------------------------------------------------------------------
void oCItemContainer2::Archive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    const int n = GetNumItems();
    arc.WriteGroupBegin("contents");
    arc.WriteInt("itemNr", n);
    int i = 0;
    for (oTItemList* at = contents ? contents->next : nullptr; at; at = at->next, i++)
        arc.WriteObject(("item" + std::to_string(i)).c_str(), at->data);
    arc.WriteGroupEnd("contents");
}

void oCItemContainer2::Unarchive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    const int n = arc.ReadInt("itemNr");
    if (n < 0) {
        zLOG::Warn("U:ITEM: Item page with " + zTEXT(n) + " items in the savegame: none read");
        return;
    }
    // Every object is read before any is inserted: an inventory deletes an
    // item that merges into a stack, and a later back reference to that
    // object would otherwise point at nothing.
    std::vector<oCItem*> items;
    std::vector<zCObject*> strangers;
    for (int i = 0; i < n; i++) {
        zCObject* object = arc.ReadObject(("item" + std::to_string(i)).c_str(), nullptr);
        if (!object) {
            zLOG::Warn("U:ITEM: Item page: only " + zTEXT(i) + " of " + zTEXT(n) + " items in the savegame");
            break;
        }
        auto* item = dynamic_cast<oCItem*>(object);
        if (!item) {
            zLOG::Warn("U:ITEM: Item page: entry " + zTEXT(i) + " of the savegame is no item, skipped");
            if (std::find(strangers.begin(), strangers.end(), object) == strangers.end())
                strangers.push_back(object);
            continue;
        }
        if (std::find(items.begin(), items.end(), item) != items.end() || Contains(item)) {
            zLOG::Warn("U:ITEM: Item page: item " + item->GetName() + " is named twice in the savegame, skipped");
            continue;
        }
        items.push_back(item);
    }
    // Put aside like the vobs' strangers: freed once the archive is read
    // through, never the world a reference may name.
    for (zCObject* object : strangers)
        zCVob::PutObjectAside(object, nullptr);
    // A plain page prepends: the items go in from the last, so that the
    // list reads as it was saved. The inventory sorts, ties in the saved order.
    if (!InsertsSorted())
        std::reverse(items.begin(), items.end());
    for (oCItem* item : items) {
        // A second stack of an instance the page stacks already adds its
        // amount there. The object itself is not freed now: the archive
        // still lists it, and a later entry may name it again. It goes
        // once the archive is read through.
        if (oCItem* stack = StackFor(item)) {
            stack->amount = int(std::clamp<int64_t>(int64_t(stack->amount) + item->amount, 0, INT32_MAX));
            zCVob::PutObjectAside(item, nullptr);
            continue;
        }
        // The page owns the item now: an entry naming it again never frees it.
        zCVob::HoldWhileReading(item);
        Insert(item);
    }
}
