// ============================================================================
//  zWorldTestSupport.cpp - fake visual loaders
// ============================================================================
#include "zWorldTestSupport.h"

#include "zDisk.h"
#include "zObjectFactory.h"

#include "hostPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Any address will do: the vob only hands the prototype back to createModel.
char gTestPrototype;

zCVisual* LoadMesh(const zTEXT& name)
{
    // Dereferenced unchecked, so a zCTestVisualLoaders must be alive whenever this loader runs.
    zCTestVisualLoaders& t = *zCTestVisualLoaders::current;
    t.meshRequests.push_back(name);
    auto found = t.meshes.find(name);
    if (found != t.meshes.end()) {
        // Only a repeat request adds a reference: a new mesh starts with refCtr 1, which already
        // belongs to its first caller. Two loads of one name leave refCtr at 2, and the second
        // Release deletes the mesh.
        found->second->AddRef();
        return found->second;
    }
    zCTestVisual* mesh = new zCTestVisual(zVISUAL_KIND_MESH, t.meshBox, name, true);
    // The map takes no reference of its own; the mesh's destructor removes the entry, so a later
    // request for the name builds a new mesh.
    t.meshes[name] = mesh;
    return mesh;
}

zCModelPrototype* LoadModelPrototype(const zTEXT& name)
{
    zCTestVisualLoaders& t = *zCTestVisualLoaders::current;
    t.prototypeRequests.push_back(name);
    return t.prototypeFound ? reinterpret_cast<zCModelPrototype*>(&gTestPrototype) : nullptr;
}

zCVisual* CreateModel(zCModelPrototype* prototype)
{
    EXPECT_EQ(prototype, reinterpret_cast<zCModelPrototype*>(&gTestPrototype));
    // Counted but not shared: each call makes a new instance whose single reference goes to the
    // caller.
    return new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(50.0f, 180.0f, 50.0f), "MODEL", true);
}

zCVisual* CreateDecal(const zTEXT& textureName)
{
    return new zCTestVisual(zVISUAL_KIND_DECAL, zMakeBox(1.0f, 1.0f, 0.0f), textureName);
}

zCVisual* CreateParticleFX(const zTEXT& name)
{
    zCTestVisual* fx = new zCTestVisual(zVISUAL_KIND_PARTICLEFX, zMakeBox(2.0f, 2.0f, 2.0f), name);
    // Makes HasLocalBBox answer false, unlike the other fakes, which keep the default of true.
    fx->localBox = false;
    return fx;
}

} // namespace

zCTestVisual::~zCTestVisual()
{
    --alive;
    // Matches by pointer, not name, so a decal or effect named like a mesh leaves that mesh's
    // entry alone. With no loaders installed the map is gone, and the step is skipped.
    if (zCTestVisualLoaders* t = zCTestVisualLoaders::current)
        std::erase_if(t->meshes, [this](const auto& entry) { return entry.second == this; });
}

zCTestVisualLoaders::zCTestVisualLoaders() : previous(zCVob::visualLoaders)
{
    current = this;
    zCVob::visualLoaders.loadMesh           = &LoadMesh;
    zCVob::visualLoaders.loadModelPrototype = &LoadModelPrototype;
    zCVob::visualLoaders.createModel        = &CreateModel;
    zCVob::visualLoaders.createDecal        = &CreateDecal;
    zCVob::visualLoaders.createParticleFX   = &CreateParticleFX;
}

zCTestVisualLoaders::~zCTestVisualLoaders()
{
    zCVob::visualLoaders = previous;
    // Cleared before the members are destroyed, so visuals that outlive the loaders don't reach
    // into a dead map.
    current = nullptr;
}

// ----------------------------------------------------------------------------
//  zCWorldScratchDir
// ----------------------------------------------------------------------------

std::string zCWorldScratchDir::ReadAll(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    // A file that could not be opened yields no characters, which leaves the text empty.
    text << in.rdbuf();
    return text.str();
}
