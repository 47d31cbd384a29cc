// ============================================================================
//  oSpellLooksKit.h - every spell's look as a bare effect instance, on a
//  scratch root, so that books and spells can be made in tests without the
//  shipped effect scripts (the game scripts carry no spell data: warned)
// ============================================================================
#pragma once

#include "oSpell.h"
#include "oVisFX.h"
#include "zScratchRoot.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class oCBareSpellLooks {
public:
    oCBareSpellLooks()
    {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/VISUALFX/VISUALFX_CLASSES.D", std::ios::binary);
        std::stringstream classes;
        classes << in.rdbuf();
        std::string looks;
        for (int id = 0; id < kSpellNumIDs; id++)
            looks += std::string("instance SPELLFX_") + CSpl_Spell::GetSpellName(id) + " (CFX_BASE) {};\n";
        root.Put("visualfx.src", Bytes("VFXCLASSES.D\nVFX.D\n"));
        root.Put("VFXCLASSES.D", Bytes(classes.str()));
        root.Put("VFX.D", Bytes(looks));
        CFXVis_Base::InitVisualFXParser();
    }
    ~oCBareSpellLooks() { CFXVis_Base::FreeVisualFXParser(); }
    oCBareSpellLooks(const oCBareSpellLooks&) = delete;
    oCBareSpellLooks& operator=(const oCBareSpellLooks&) = delete;

    zCScratchRoot   root;

private:
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
};
