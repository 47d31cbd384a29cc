// ============================================================================
//  mob_convert_fuzz.cpp - the conversion of old furniture on random worlds
//
//  Each three bytes add a vob: its class (plain vob, interactive object base,
//  scripted mob, a usable object), its visual (the conversion table's old
//  meshes and models, the hiding placeholder, the gates, junk names) and its
//  parent (the root or an earlier vob). The world is converted twice: the
//  second run must change nothing, and every vob must go with the world.
// ============================================================================
#include "oItemFuzz.h"
#include "oMobConvertKit.h"

#include "oItemContainer.h"

#include <string>
#include <vector>

namespace {

oCItemFuzzSession* session = nullptr;

const char* const kVisuals[] = {
    "OC_COB_CHEST_CLOSED_SMALL.3DS", "OC_LOB_LEVER1.3DS", "OC_LOB_GATECONTROL.3DS", "OC_MOB_COULDRON.3DS",
    "OC_LOB_BED_SIMPLE.3DS", "PC_LOB_SLEEPER1.3DS", "OC_LOB_HIDE.3DS", "OC_LOB_GATE_BIG.3DS",
    "OC_LOB_GATE_SMALL2.3DS", "BED_CHEST.3DS", "MY_LADDER.3DS", "DEFECT_CHAIR.3DS", "JUNK.3DS",
    "CHESTSMALL_OC.MDS", "WHEEL_CONTROL.MDS", "", "STONE_CAULDRON.3DS", "BARREL.MDS",
};

const char* const kClasses[] = { "zCVob", "oCMOB", "oCMob", "oCMobInter", "oCMobContainer", "oCMobBed" };

std::string Dump(zCWorld& world)
{
    std::string out;
    std::vector<std::pair<zCVobTreeNode*, int>> stack = { { world.GetGlobalVobTree().GetFirstChild(), 0 } };
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        for (; node; node = node->GetNextChild()) {
            zCVob* vob = node->GetVob();
            out += std::to_string(depth) + " " + vob->GetClassDef()->GetClassName().c_str() + " " +
                   (vob->visual ? vob->visual->GetVisualName().c_str() : "-") + "\n";
            stack.push_back({ node->GetFirstChild(), depth + 1 });
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("mobconvertfuzz");
    oMobConvertKit::InstallLoaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 3 * 512)
        return 0;
    zCWorld& world = session->world;
    std::vector<zCVob*> made;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        zCVob* parent = made.empty() || data[i + 2] % 3 == 0 ? nullptr : made[data[i + 2] % made.size()];
        made.push_back(oMobConvertKit::AddVob(world, kClasses[data[i] % 6], kVisuals[data[i + 1] % std::size(kVisuals)], parent));
    }
    ConvertOldMobs(&world);
    const std::string once = Dump(world);
    ConvertOldMobs(&world);
    if (Dump(world) != once)
        abort();
    world.DeleteVobs(nullptr);
    oItemFuzzCheckClean(session);
    return 0;
}
