// ============================================================================
//  game_world_load_fuzz.cpp - the game world's loading on any bytes
//
//  The first byte picks the form (bit 0: text world .QWF, else archive
//  .TVX) and the load mode (the next bits, 0..4); the rest is the file. The
//  game kinds 128..130 are made through the vob factory's hook as the game
//  makes them, and enter the game vob list of a second world that plays the
//  session's. After the loaded world is deleted that list must be empty and
//  no NPC left in the global list: every game object the reader made went
//  with the world or was deleted when refused, and left the lists as it went.
// ============================================================================
#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oItem.h"
#include "oNpc.h"
#include "oVob.h"
#include "oWorld.h"
#include "zError.h"

namespace {

class oCFuzzSession : public oCGameSessionLink {
public:
    oCWorld* GetWorld() override { return &world; }
    oCWorld world;
};

oCFuzzSession* session = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("gameworldfuzz");
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zLOG::exitCallback = nullptr;
    oCMob::InstallKind();
    oCItem::InstallKind();
    oCNpc::InstallKind();
    session = new oCFuzzSession;
    ogameSessionLink = session;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* name = (data[0] & 1) ? "FUZZ.QWF" : "FUZZ.TVX";
    zWorldFuzzWriteFile(name, data + 1, size - 1);

    oCWorld* world = new oCWorld;
    world->LoadWorld(name, (data[0] >> 1) % 5);
    const oCVobList& list = session->world.voblist;
    for (int i = 0; i < list.GetNumInArray(); i++) {
        const int kind = list[i]->vobType;
        if (kind < zVOB_TYPE_MOB || kind > zVOB_TYPE_NSC)
            abort();
        if (i > 0 && oCWorld::CompareVobs(&list[i - 1], &list[i]) >= 0)
            abort();                                // out of order or listed twice
    }
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
        if (npc->sleepMode != zVOB_AWAKE)
            abort();
    zWorldFuzzCheckAndDelete(world);
    if (list.GetNumInArray() != 0 || oCNpc::GetNpcList())
        abort();
    return 0;
}
