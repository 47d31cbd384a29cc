// ============================================================================
//  npc_instance_fuzz.cpp - NPC instances of any body, bound and then used
//
//  The input's first 12 bytes drive the calls; the rest is the body of an
//  instance of C_NPC (the engine's class as the game scripts declare it):
//  values of any size, func members naming any symbol. What compiles is
//  bound to an NPC, with or without the savegame flag, which then has its
//  attributes changed at any index by any delta, is reset to a place and
//  puts two vobs into slots, updates them and takes them out again. The
//  block's texts must read back and nothing may stay listed afterwards.
// ============================================================================
#include "zFuzzApp.h"
#include "oNpcFuzz.h"

#include "oNpcTestKit.h"

#include "oItem.h"
#include "oNpc.h"
#include "zError.h"

#include <string>

namespace {

constexpr size_t kOps = 12;

int SignedAt(const uint8_t* p)
{
    return int(int8_t(p[0])) * 1000 + int(int8_t(p[1]));
}

void Abandon(zCVob* vob)
{
    if (vob->homeWorld)
        vob->homeWorld->TakeOutVob(vob);
    vob->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("npcinstancefuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kOps || size > 4096)
        return 0;
    const uint8_t* ops = data;
    const std::string body(reinterpret_cast<const char*>(data + kOps), size - kOps);
    {
        oCNpcTestWorld kit;
        if (!kit.Parse("func void RTN() {};\nvar int seen;\ninstance FUZZ(C_NPC) {\n" + body + "\n};\n"))
            return 0;
        oScriptBound::ResetClassSizeChecks();
        auto* npc = new oCNpc;
        npc->BindScriptInstance(kit.parser.GetIndex("FUZZ"), ops[0] & 1);
        size_t length = 0;
        for (const zSTRINGSLOT& name : npc->block.name)
            length += name.Get().size();
        length += npc->block.slot.Get().size() + npc->block.scriptWp.Get().size();
        if (length > size * 64 + 64)
            abort();                                            // a text the script cannot have written
        npc->Enable(float(int8_t(ops[1])), 0.0f, float(int8_t(ops[2])), nullptr);
        for (int i = 0; i < 3; i++) {
            const int index = int(int8_t(ops[3 + i])) % 24;
            npc->ChangeAttribute(index, SignedAt(ops + 6 + i));
            const int value = npc->GetAttribute(index);
            if (index >= 0 && index < NPC_ATR_COUNT && value < 0)
                abort();                                        // attributes never go below 0
        }
        npc->SetAttitude(int8_t(ops[9]));
        npc->SetTmpAttitude(int8_t(ops[10]));
        if (npc->attitude < 0 || npc->attitude > 4 || npc->tmpAttitude < 0 || npc->tmpAttitude > 4)
            abort();
        npc->ResetPos(zVEC3(float(ops[1]), 10.0f, float(ops[2])));

        auto* first = new zCVob;
        auto* second = new zCVob;
        const int slotA = int(ops[11] & 15) - 3;                // -3 .. 12: some are no slot
        const int slotB = int(ops[11] >> 4) - 3;
        npc->PutInSlot(slotA, first, 0);
        npc->PutInTwoSlots(slotB, slotA, second, ops[0] & 2 ? 1 : 0);
        npc->UpdateSlotVobs();
        (void)npc->IsSlotFree(slotA);
        npc->RemoveFromSlot(slotA, ops[0] & 4);
        npc->DropFromSlot(slotB);
        npc->Disable();
        delete npc;
        Abandon(first);
        Abandon(second);
        if (oCNpc::GetNpcListCount() != 0 || oCNpc::GetNpcList() || oCNpc::GetNpcListTail())
            abort();
        if (kit.world.voblist.GetNumInArray() != 0)
            abort();
    }
    return 0;
}
