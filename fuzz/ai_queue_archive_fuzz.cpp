// ============================================================================
//  ai_queue_archive_fuzz.cpp - an NPC command manager read from savegame
//  bytes of any kind
//
//  The first byte picks the form (bit 0: ASCII, else BINARY); a valid
//  savegame of a manager with a queue and a direction list is written, its
//  second half replaced by the rest of the input, and read back. The manager
//  read (or none) then drives a simulated character for ten passes. Counts,
//  command types and objects of any kind are read without a crash or a
//  command held twice; nothing read stays behind.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "oCSPlayer.h"
#include "oNpcSimKit.h"
#include "zArchiver.h"
#include "zConfig.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Only the queue's classes: an entry cannot make a vob that no world takes.
const zTClassEntry kQueueClasses[] = {
    zCLASS_ENTRY(zCAICommand, zCObject, 0),
    zCLASS_ENTRY(zCAIManager, zCObject, 0),
};

CCSPlayer* player = nullptr;

std::string ReadFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& root = zFuzzScratchDir("aiqueuefuzz");
    zFuzzQuiet();
    zconfig.InitDefault(root);
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(kQueueClasses);
    zCClassDef::RegisterList(zGetNpcAIClassList());
    static CCSPlayer fuzzPlayer;
    player = &fuzzPlayer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = (data[0] & 1) ? zARC_MODE_ASCII : zARC_MODE_BINARY;
    {
        oCAI_NpcManager manager;
        manager.QueueWait(1.0f);
        manager.QueueGoRoute("OC1");
        manager.QueueLookAt(nullptr);
        manager.QueuePlayAni("T_NOD");
        manager.InsertDir(zVEC3(1, 0, 0));
        manager.InsertDir(zVEC3(0, 0, 1));
        zCArchiver out;
        if (!out.OpenWriteFile(zTEXT("FUZZ.SAV"), mode, 1))
            abort();
        out.WriteObject(&manager);
        out.Close();
    }
    std::string bytes = ReadFile("FUZZ.SAV");
    bytes.resize(bytes.size() / 2);
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    zFuzzWriteFile("FUZZ.SAV", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    zframeClock.Reset();
    oCSimNpc npc("FUZZ");
    zCArchiver in;
    if (in.OpenFile(zTEXT("FUZZ.SAV"))) {
        zCObject* object = in.ReadObject(nullptr);
        in.Close();
        if (auto* read = dynamic_cast<oCAI_NpcManager*>(object)) {
            // The commands the manager holds move into the character's.
            while (read->GetNumCommands() > 0) {
                zCAICommand* command = read->GetCommand(0);
                read->commandList.RemoveIndex(0);
                if (auto* npcCommand = dynamic_cast<oCAI_NpcCommand*>(command)) {
                    npcCommand->queue = nullptr;
                    npc.manager.AppendNpcCommand(npcCommand);
                } else {
                    delete command;
                }
            }
        }
        if (object)
            object->Release();
    }
    zCVob::ReleaseObjectsReadAside();
    for (int i = 0; i < 10; ++i)
        oSimFrame({ &npc }, 40.0f);
    return 0;
}
