// ============================================================================
//  model_cache_fuzz.cpp - the readers of the model caches on any bytes
//
//  The first byte picks the cache in its low bits: 0 (and 3) the hierarchy
//  (.mdh), 1 the meshes with soft skins (.mdm), 2 an ani (.man); its bit 2
//  turns the source check on. The rest is the file, read into a prototype
//  made from the fixture's export FIG.ASC (zModelFuzz.h). A failed read
//  leaves a prototype that can still be used and released: its node list and
//  tree agree, its soft skins name its nodes, and every ani node index names
//  one of its nodes.
// ============================================================================
#include "zModelFuzz.h"
#include "zMeshSoftSkin.h"

#include <cstdint>

namespace {

void Check(zCModelPrototype* proto, const zCModelAni* ani)
{
    int inTree = 0;
    for (int i = 0; i < proto->nodeList.numInArray; ++i)
        if (proto->FindTreeNode(proto->nodeList[i]->nodeName))
            ++inTree;
    if (inTree != proto->nodeList.numInArray)
        abort();
    for (int i = 0; i < proto->meshSoftSkinList.numInArray; ++i)
        if (!proto->meshSoftSkinList[i]->NodeIndicesBelow(proto->nodeList.numInArray))
            abort();
    if (ani)
        for (int i = 0; i < ani->numNodes; ++i)
            if (ani->nodeIndexList[i] < 0 || ani->nodeIndexList[i] >= proto->nodeList.numInArray ||
                ani->nodeList[i] != proto->nodeList[ani->nodeIndexList[i]])
                abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzModelRoot("modelcachefuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const names[3] = { "_COMPILED/ANIMS/FIG.MDH", "_COMPILED/ANIMS/FIG.MDM",
                                          "_COMPILED/ANIMS/FIG;S_ANI0.MAN" };
    const int kind = (data[0] & 3) % 3;
    zCModelPrototype::s_autoConvertData = (data[0] & 4) != 0;
    zFuzzClearCaches();
    zFuzzWriteFile(names[kind], data + 1, size - 1);

    zCModelPrototype* proto = new zCModelPrototype;
    proto->modelProtoName = "FIG";
    try {
        zCModelAni* none = nullptr;
        proto->Load3DSMAXAsc(none, "FIG.ASC", "0", 0, 0, 0, kind != 1, 1, -1);
        if (kind == 0) {
            if (!proto->LoadMDH("FIG.mdh") && proto->nodeList.numInArray != 0)
                abort();                                // a failed read leaves an empty hierarchy
            Check(proto, nullptr);
        } else if (kind == 1) {
            proto->LoadMDM("FIG.mdm");
            Check(proto, nullptr);
        } else {
            zCModelAni* ani = new zCModelAni;
            const bool ok = ani->LoadMAN("S_ANI0.man", proto, "") != 0;
            Check(proto, ok ? ani : nullptr);
            delete ani;
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    proto->Release();
    return 0;
}
