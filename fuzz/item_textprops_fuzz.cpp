// ============================================================================
//  item_textprops_fuzz.cpp - the text block of an item and of a mob in an
//  old text world, on any bytes
//
//  The first byte picks the pass (bit 0) and the class read first (bit 1);
//  both read the same file one after the other, as a world reader hands it
//  on. Whatever they bind to must be a symbol; both write their block again.
// ============================================================================
#include "oItemFuzz.h"

#include "zDisk_File.h"

namespace {

oCItemFuzzSession* session = nullptr;

template <class T>
void Check(T& object)
{
    if (object.GetInstance() >= 0 && object.GetInstanceName().empty())
        abort();
    zFILE_FILE out;
    if (out.Create(zTEXT("AGAIN.TXT")) != 0)
        abort();
    object.WriteTextProps(out, 1);
    out.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("itemtextfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zWorldFuzzWriteFile("FUZZ.TXT", data + 1, size - 1);
    const int pass = data[0] & 1;
    {
        oCItem item;
        oCMob mob;
        zFILE_FILE file;
        if (file.Open(zTEXT("FUZZ.TXT")) != 0)
            abort();
        if (data[0] & 2) {
            mob.ReadTextProps(file, pass);
            item.ReadTextProps(file, pass);
        } else {
            item.ReadTextProps(file, pass);
            mob.ReadTextProps(file, pass);
        }
        file.Close();
        Check(item);
        Check(mob);
    }
    oItemFuzzCheckClean(session);
    return 0;
}
