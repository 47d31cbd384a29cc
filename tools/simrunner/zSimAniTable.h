// ============================================================================
//  zSimAniTable.h - the runner's table dump: a human animation controller
//  bound to a character of a given guild and fight talents, on a model of the
//  kit's animations, and every lookup its table build makes
//
//  One line per lookup, in build order: row, weapon mode, the name composed,
//  and whether the model has it ("found" or "missing").
// ============================================================================
#pragma once

#include <string>
#include <vector>

class zCModel;

// A model of one node whose animations are these names (10 frames each, in
// the order given; a name given twice counts once); the caller owns it.
zCModel* zSimMakeAniModel(const std::vector<std::string>& names);
// The kit's animation names, one per line of the file; false when unreadable.
bool zSimReadAniKit(const std::string& fileName, std::vector<std::string>& names);
std::vector<std::string> zSimDumpAniTable(int guild, int talents, const std::vector<std::string>& kit);
