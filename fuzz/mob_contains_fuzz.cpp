// ============================================================================
//  mob_contains_fuzz.cpp - a chest's contents description of any bytes
//
//  Every item made has an amount of at least 1 (huge amounts saturate), no
//  more items than entries are allowed, and the chest frees them all.
// ============================================================================
#include "oItemFuzz.h"

#include "oItemContainer.h"

#include <string>

namespace {
oCItemFuzzSession* session = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("mobcontainsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    {
        oCMobContainer chest;
        chest.CreateContents(zTEXT(std::string(reinterpret_cast<const char*>(data), size)));
        if (chest.GetNumItems() > 256)
            abort();
        for (int i = 0; i < chest.GetNumItems(); i++)
            if (chest.GetItems()->Get(i)->amount < 1)
                abort();
    }
    oItemFuzzCheckClean(session);
    return 0;
}
