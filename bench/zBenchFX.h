// ============================================================================
//  zBenchFX.h - what the effect benchmarks share: a scratch root with the
//  shipped particle set and the effect set of the shipped classes and the
//  given instances, read once per program
// ============================================================================
#pragma once

#include "oVisFX.h"

#include "zEffectVisuals.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zScratchRoot.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Builds a small script tree in a scratch root and runs the particle and the visual effect systems
// over it for as long as a zTFXBenchSystem lives. The shipped .D files are read as they are from
// under SKARBEL_DATA_DIR, while the effect instances come from the caller's string. The class
// registrations are members, so they stand before the constructor's body starts either system and
// go after the destructor's body has shut both down.
inline std::string zBenchFXShipped(const char* rel)
{
    // Binary mode keeps the bytes as they are on disk; a file that cannot be opened gives an empty
    // string.
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<uint8_t> zBenchFXBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct zTFXBenchSystem {
    zCScratchRoot       root;
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCClassRegistration world{ zGetWorldClassList() };
    zCClassRegistration effects{ zGetParticleFXClassList() };
    zCClassRegistration visualFX{ zGetVisualFXClassList() };

    zTFXBenchSystem(const char* scratch, const std::string& instances) : root(scratch, true)
    {
        zLOG::SetConsoleOutput(0);
        zInstallEffectVisuals();
        root.Put("ParticleFX.src", zBenchFXBytes("PFX\\PFX_CLASSES.D\nPFX\\PFX_EMBER.D\n"));
        root.Put("PFX/PFX_CLASSES.D", zBenchFXBytes(zBenchFXShipped("PFX/PFX_CLASSES.D")));
        root.Put("PFX/PFX_EMBER.D", zBenchFXBytes(zBenchFXShipped("PFX/PFX_EMBER.D")));
        // The old level is put back below, so the raised one holds for InitSystem alone.
        const int boxLevel = zLOG::msgBoxLevel;
        zLOG::msgBoxLevel = 99;
        zCParticleFX::InitSystem();
        zLOG::msgBoxLevel = boxLevel;
        root.Put("visualfx.src", zBenchFXBytes("VFXCLASSES.D\nVFX.D\n"));
        root.Put("VFXCLASSES.D", zBenchFXBytes(zBenchFXShipped("VISUALFX/VISUALFX_CLASSES.D")));
        root.Put("VFX.D", zBenchFXBytes(instances));
        CFXVis_Base::InitVisualFXParser();
    }
    ~zTFXBenchSystem()
    {
        // Taken down in the reverse of the order the constructor set them up.
        CFXVis_Base::FreeVisualFXParser();
        zCParticleFX::ShutdownSystem();
        zUninstallEffectVisuals();
    }
};
