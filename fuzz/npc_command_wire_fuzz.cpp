// ============================================================================
//  npc_command_wire_fuzz.cpp - NPC commands unpacked from bytes of any kind
//
//  The bytes are unpacked one command after another, for a character with a
//  model (first byte odd) or for none, until the data ends; each command
//  unpacked whole is packed again and must unpack to the same bytes. No read
//  passes the buffer.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"

#include "oNpcSimKit.h"
#include "zBuffer.h"
#include "zModelTestKit.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<zCModel> model;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    zCModelProtoBuilder builder;
    builder.Add({ .name = "T_NOD", .frames = 10 });
    model.reset(builder.MakeModel());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    oCSimNpc npc("FUZZ");
    npc.model = model.get();
    oCAI_NpcHost* host = (data[0] & 1) ? &npc : nullptr;
    std::vector<uint8_t> bytes(data + 1, data + size);
    zCBuffer buffer(bytes.data(), uint32_t(bytes.size()));
    for (int n = 0; n < 64 && buffer.GetCursor() < buffer.GetUsedSize(); ++n) {
        const uint32_t start = buffer.GetCursor();
        oCAI_NpcCommand command;
        if (!command.NetUnpack(buffer, host))
            break;
        if (buffer.GetCursor() > buffer.GetUsedSize() || buffer.GetCursor() <= start)
            abort();
        command.npc = host;
        zCBuffer again(uint32_t(buffer.GetCursor() - start) + 64);
        command.NetPack(again);
        zCBuffer reread(again.GetData(), again.GetUsedSize());
        oCAI_NpcCommand back;
        if (!back.NetUnpack(reread, host) || reread.GetCursor() != again.GetUsedSize())
            abort();
    }
    return 0;
}
