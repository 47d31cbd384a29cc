// ============================================================================
//  item_page_keys_fuzz.cpp - any keys, with and without Control, into a
//  chest page, an inventory and a page beside them, items destroyed between
//  the keys
//
//  Each input byte pair is one step: a key code 0..511 (Control held when
//  bit 1 of the first byte is set), or, when the code is 511, the item
//  selected on the active page is destroyed. No step may crash, and every
//  item must be in exactly one place (one page or the inventory's lists).
// ============================================================================
#include "oItemFuzz.h"

#include "oItemContainer.h"
#include "oNpcInterface.h"
#include "winInput.h"
#include "zInput.h"

#include <map>
#include <vector>

namespace {

oCItemFuzzSession* session = nullptr;

// Counts every item over the three pages: each listed once, in one page.
void CheckOnePlace(std::vector<oCItemContainer2*> pages, oCNpcInventory2& inventory)
{
    std::map<oCItem*, int> seen;
    for (oCItemContainer2* page : pages)
        for (int i = 0; i < page->GetNumItems(); i++)
            seen[page->GetItem(i)]++;
    for (int c = 0; c < oCNpcInventory2::kNumCategories; c++)
        for (oTItemList* node = inventory.GetCategoryList(c); node; node = node->next)
            seen[node->data]++;
    for (const auto& entry : seen)
        if (entry.second != 1)
            abort();
}

oCItemContainer2* ActivePage(std::vector<oCItemContainer2*> pages, oCNpcInventory2& inventory)
{
    if (inventory.IsActive())
        return &inventory;
    for (oCItemContainer2* page : pages)
        if (page->IsActive())
            return page;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("itempagekeysfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    oCNpcInventory2 inventory;
    oCItemContainer2 chest, plunder;
    chest.Insert(new oCItem("APPLE", 3));
    chest.Insert(new oCItem("RING", 1));
    plunder.Insert(new oCItem("RING", 1));
    inventory.Insert(new oCItem("APPLE", 2));
    chest.Open(0, 0);
    plunder.Open(3000, 0);
    inventory.SelectFirstFilledCategory();
    inventory.Open(6000, 0);
    const std::vector<oCItemContainer2*> pages = {&chest, &plunder};

    for (size_t i = 0; i + 1 < size && i < 2048; i += 2) {
        const int code = ((data[i] & 1) << 8) | data[i + 1];
        WinKeyState[0x11] = (data[i] & 2) ? 1 : 0;
        if (code == 511) {
            if (oCItemContainer2* page = ActivePage(pages, inventory))
                delete page->GetSelectedItem();
        } else {
            zCInputCallback::DispatchToCallbacks(code);
        }
        CheckOnePlace(pages, inventory);
        if (!ActivePage(pages, inventory))
            chest.Open(0, 0);                           // somebody has the keys again
    }
    WinKeyState[0x11] = 0;
    for (oCItemContainer2* page : pages)
        while (oCItem* item = page->GetItem(0))
            delete item;
    return 0;
}
