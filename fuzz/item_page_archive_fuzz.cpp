// ============================================================================
//  item_page_archive_fuzz.cpp - item pages and inventories read from
//  savegame chunks of any bytes
//
//  The first byte picks the form (bit 0: ASCII, else BINARY) and the page
//  (bit 1: an inventory, else a chest page); a valid savegame chunk of a few
//  items is written, its tail replaced by the input, and read back: any
//  "itemNr", non-items and one object named twice. Each item read must be in
//  one place only, and everything must go with the page.
// ============================================================================
#include "oItemFuzz.h"

#include "oItemContainer.h"
#include "zArchiver.h"

#include <set>
#include <string>

namespace {

oCItemFuzzSession* session = nullptr;

void Fill(oCItemContainer2& page)
{
    page.Insert(new oCItem("APPLE", 3));
    page.Insert(new oCItem("RING", 1));
    page.Insert(new oCItem("APPLE", 2));
}

// Every item listed once over all lists of the page.
void CheckOnePlace(oCItemContainer2& page)
{
    std::set<oCItem*> seen;
    auto walk = [&](oTItemList* node) {
        for (; node; node = node->next)
            if (!seen.insert(node->data).second)
                abort();
    };
    if (auto* inventory = dynamic_cast<oCNpcInventory2*>(&page))
        for (int c = 0; c < oCNpcInventory2::kNumCategories; c++)
            walk(inventory->GetCategoryList(c));
    else
        walk(page.GetContents() ? page.GetContents()->next : nullptr);
}

void DeleteItems(oCItemContainer2& page)
{
    while (oCItem* item = page.GetItem(0))
        delete item;                                    // leaves the page by itself
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("itempagefuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = (data[0] & 1) ? zARC_MODE_ASCII : zARC_MODE_BINARY;
    const bool inventory = (data[0] & 2) != 0;
    {
        oCNpcInventory2 fullInventory;
        oCItemContainer2 chest;
        oCItemContainer2& page = inventory ? static_cast<oCItemContainer2&>(fullInventory) : chest;
        Fill(page);
        zCArchiver out;
        if (!out.OpenWriteFile(zTEXT("PAGE.SAV"), mode, 1))
            abort();
        out.WriteChunkStart("page", 0);
        page.Archive(out);
        out.WriteChunkEnd();
        out.Close();
        if (!inventory)
            DeleteItems(chest);
    }
    std::string bytes = zWorldFuzzReadFile("PAGE.SAV");
    bytes.resize(bytes.size() / 2);
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    zWorldFuzzWriteFile("PAGE.SAV", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    oCNpcInventory2 readInventory;
    oCItemContainer2 readChest;
    oCItemContainer2& page = inventory ? static_cast<oCItemContainer2&>(readInventory) : readChest;
    zCArchiver in;
    if (in.OpenFile(zTEXT("PAGE.SAV"))) {
        zTEXT name;
        uint16_t version = 0;
        if (in.ReadChunkStart(name, version))
            page.Unarchive(in);
        in.Close();
    }
    CheckOnePlace(page);
    if (!inventory)
        DeleteItems(readChest);
    return 0;
}
