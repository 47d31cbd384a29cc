// ============================================================================
//  waynet_text_fuzz.cpp - a way net's text block on any bytes
//
//  The block is read into the net of a world that holds a few waypoints (two
//  of them at one place) and a plain vob. Lines cut short, missing
//  parentheses, unknown names and repeated entries must end in warnings;
//  the net read must then search, write and go without fault.
// ============================================================================
#include "zWorldFuzz.h"

#include "zDisk_File.h"
#include "zVob.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorld.h"

namespace {

void AddVob(zCWorld& world, zCVob* vob, const char* name, const zVEC3& at)
{
    vob->SetName(name);
    vob->trafo = zMAT4::MakeTranslation(at);
    world.InsertVob(vob);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("waynettextfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zWorldFuzzWriteFile("FUZZ.TXT", data, size);

    zCWorld world;
    AddVob(world, new zCVobWaypoint, "A", zVEC3(0.0f, 0.0f, 0.0f));
    AddVob(world, new zCVobWaypoint, "B", zVEC3(100.0f, 0.0f, 0.0f));
    AddVob(world, new zCVobWaypoint, "C", zVEC3(100.0f, 0.0f, 0.0f));
    AddVob(world, new zCVobWaypoint, "D", zVEC3(0.0f, 0.0f, 100.0f));
    AddVob(world, new zCVob, "P", zVEC3(50.0f, 0.0f, 50.0f));

    zCWayNet* net = world.GetWayNet();
    zFILE_FILE file;
    if (file.Open(zTEXT("FUZZ.TXT")) != 0)
        abort();
    net->ReadText(file);
    file.Close();

    int ways = 0;
    for (zCWayEdge* way = net->GetFirstWay(); way; way = way->next, ++ways)
        if (!way->left || !way->right || way->left == way->right || !way->left->GetWayTo(way->right))
            abort();
    if (ways != net->GetNumWays())
        abort();

    if (zCWayNode* first = net->GetFirstWayNode()) {
        zCWayNode* last = first;
        while (last->next)
            last = last->next;
        zCWayRoute route;
        net->FindRoute(first, last, &route);
        net->FindRoute(last, first, &route);
        zTEXT name("d");
        delete net->FindRouteToWaypoint(zVEC3(0.0f), name);
        net->DeleteWayNode(first);
    }

    zFILE_FILE out;
    if (out.Create(zTEXT("OUT.TXT")) != 0)
        abort();
    net->WriteText(out);
    out.Close();
    return 0;
}
