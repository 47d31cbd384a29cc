// ============================================================================
//  npc_textprops_fuzz.cpp - the text block of an NPC in an old text world, on
//  any bytes
//
//  The first byte picks the pass (bit 0) and whether the NPC reads the file
//  twice (bit 1), as a reader meeting the same character again would. What
//  it binds to must be a C_NPC instance (the warden, or the kit's SELF, which
//  is declared as one), it is listed at most once, and it writes its block
//  again; after it is gone the list is empty.
// ============================================================================
#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oNpcTestKit.h"

#include "oItem.h"
#include "oNpc.h"
#include "zDisk_File.h"
#include "zError.h"

namespace {

oCNpcTestWorld* kit = nullptr;

void Read(oCNpc& npc, int pass)
{
    zFILE_FILE file;
    if (file.Open(zTEXT("FUZZ.TXT")) != 0)
        abort();
    npc.ReadTextProps(file, pass);
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("npctextfuzz");
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetItemClassList());
    zCClassDef::RegisterList(zGetNpcClassList());
    zLOG::exitCallback = nullptr;
    oCNpc::InstallKind();
    kit = new oCNpcTestWorld;
    if (!kit->Parse("instance HALL_WARDEN(C_NPC) { id = 10; name[0] = \"Warden\"; attribute[7] = 5; };\n"
                    "instance APPLE(C_ITEM) { name = \"Apple\"; };\n"))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zWorldFuzzWriteFile("FUZZ.TXT", data + 1, size - 1);
    const int pass = data[0] & 1;
    {
        oCNpc npc;
        Read(npc, pass);
        if (data[0] & 2)
            Read(npc, pass);
        if (npc.GetInstance() >= 0 && npc.GetInstanceName() != "HALL_WARDEN" && npc.GetInstanceName() != "SELF")
            abort();                                            // only a C_NPC instance binds
        if (oCNpc::GetNpcListCount() > 1 || npc.IsInNpcList() != (npc.GetInstance() >= 0))
            abort();
        zFILE_FILE out;
        if (out.Create(zTEXT("AGAIN.TXT")) != 0)
            abort();
        npc.WriteTextProps(out, 1);
        out.Close();
    }
    if (oCNpc::GetNpcListCount() != 0 || oCNpc::GetNpcList() || kit->world.voblist.GetNumInArray() != 0)
        abort();
    return 0;
}
