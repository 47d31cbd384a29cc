// ============================================================================
//  item_archive_fuzz.cpp - items and mobs read from archives of any bytes
//
//  The first byte picks the class (bit 0: mob, else item), the archive form
//  (bit 1: ASCII, else BINARY) and whether the object is written into a
//  savegame first (bit 2); the rest replaces the object's chunk after its
//  header, so names of any bytes, any "amount" and any "flags" are read.
//  What is read must write again and stay in the lists it entered.
// ============================================================================
#include "oItemFuzz.h"

#include "zArchiver.h"

#include <string>

namespace {

oCItemFuzzSession* session = nullptr;

template <class T>
void ReadBack(const std::string& name, int saveGame)
{
    zCArchiver in;
    if (!in.OpenFile(zTEXT(name.c_str())))
        return;
    zCObject* object = in.ReadObject(nullptr);
    in.Close();
    T* typed = dynamic_cast<T*>(object);
    if (object && !typed) {
        delete object;
        return;
    }
    if (!typed)
        return;
    zCArchiver out;
    if (out.OpenWriteFile(zTEXT("AGAIN.ARC"), zARC_MODE_BINARY, saveGame)) {
        out.WriteObject(typed);
        out.Close();
    }
    if (typed->GetInstance() >= 0 && typed->GetInstanceName().empty())
        abort();                                    // bound to what is no symbol
    delete typed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("itemarchivefuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool mob = data[0] & 1;
    const int mode = (data[0] & 2) ? zARC_MODE_ASCII : zARC_MODE_BINARY;
    const int saveGame = (data[0] >> 2) & 1;

    // A valid archive of the class, then its body replaced by the input.
    {
        zCVob* vob = mob ? static_cast<zCVob*>(new oCMob(ogameParser->GetIndex("MOB_CRATE")))
                         : static_cast<zCVob*>(new oCItem("APPLE", 3));
        zCArchiver out;
        if (!out.OpenWriteFile(zTEXT("FUZZ.ARC"), mode, saveGame))
            abort();
        out.WriteObject(vob);
        out.Close();
        delete vob;
    }
    std::string bytes = zWorldFuzzReadFile("FUZZ.ARC");
    const size_t keep = std::min(bytes.size(), bytes.size() / 2);
    bytes.resize(keep);
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    zWorldFuzzWriteFile("FUZZ.ARC", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    if (mob)
        ReadBack<oCMob>("FUZZ.ARC", saveGame);
    else
        ReadBack<oCItem>("FUZZ.ARC", saveGame);
    oItemFuzzCheckClean(session);
    return 0;
}
