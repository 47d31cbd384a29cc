// ============================================================================
//  zSimAniTable.cpp - the runner's table dump
// ============================================================================
#include "zSimAniTable.h"

#include "oAniCtrl_Human.h"
#include "zSimNpc.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zModelTestKit.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>

namespace {

// The lookup hook carries no context argument, so the dump's list reaches it through this pointer.
// RecordLookup uses it untested: it must be set before the hook is installed and cleared only
// after the hook is gone.
std::vector<std::string>* s_lines = nullptr;

void RecordLookup(int row, int mode, const zTEXT& name, zCModelAniInst* ani)
{
    char head[32];
    // The row is padded to three places so the columns line up: row 7 in mode 1 gives "  7 1 ".
    std::snprintf(head, sizeof head, "%3d %d ", row, mode);
    s_lines->push_back(head + std::string(name) + (ani ? " found" : " missing"));
}

} // namespace

bool zSimReadAniKit(const std::string& fileName, std::vector<std::string>& names)
{
    std::ifstream in(fileName);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    return true;
}

zCModel* zSimMakeAniModel(const std::vector<std::string>& names)
{
    zCModelProtoBuilder builder({ -1 }, "SIMANIKIT");
    std::set<std::string> added;
    for (const std::string& name : names)
        if (added.insert(name).second) {
            zTTestAni spec;
            spec.name = name.c_str();
            builder.Add(spec);
        }
    return builder.MakeModel();
}

std::vector<std::string> zSimDumpAniTable(int guild, int talents, const std::vector<std::string>& kit)
{
    // Declared ahead of the NPC and the controller, so it is destroyed after both; npc.model is
    // only a borrowed pointer.
    const std::unique_ptr<zCModel> model(zSimMakeAniModel(kit));
    zCSimNpc npc;
    npc.guild = npc.trueGuild = guild;
    npc.fightTalents = talents;
    npc.player = true;
    npc.model = model.get();

    std::vector<std::string> lines;
    s_lines = &lines;
    oCAniCtrl_Human ctrl;
    oCAniCtrl_Human::lookupHook = RecordLookup;
    // Only lookups made inside this call are recorded, as the hook is cleared straight after it.
    ctrl.SetVob(&npc);
    oCAniCtrl_Human::lookupHook = nullptr;
    s_lines = nullptr;
    return lines;
}
