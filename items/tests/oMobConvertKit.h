// ============================================================================
//  oMobConvertKit.h - the worlds of old furniture that the conversion's
//  benchmark and fuzz target build
//
//  Visuals are counted stand-ins named as loaded (meshes and models alike,
//  nothing read from disk); a mesh is shared by every vob showing it, as the
//  game's mesh loader shares it, a model is each vob's own. A vob of a class
//  by name with such a visual goes in at the root or under a parent.
// ============================================================================
#pragma once

#include "zVisual.h"
#include "zVob.h"
#include "zWorld.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

class oCStandInVisual : public zCVisual {
public:
    explicit        oCStandInVisual(const zTEXT& name, bool shared = false) : name(name), shared(shared) {}
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { zAABB3D b; b.mins = zVEC3(0.0f); b.maxs = zVEC3(10.0f); return b; }
    zTEXT           GetVisualName() override { return name; }
    int             Release() override
    {
        if (--refs > 0)
            return refs;
        if (shared)
            Shared().erase(name.c_str());
        delete this;
        return 0;
    }
    zCObject*       AddRef() override { ++refs; return this; }
    int             GetRefCtr() const override { return refs; }
    // The shared meshes by name, each until its last reference goes.
    static std::unordered_map<std::string, oCStandInVisual*>& Shared()
    {
        static std::unordered_map<std::string, oCStandInVisual*> meshes;
        return meshes;
    }
    zTEXT           name;
    bool            shared = false;
    int             refs = 1;
};

namespace oMobConvertKit {

inline zTEXT& PrototypeName()
{
    static zTEXT name;
    return name;
}

inline zCVisual* LoadMesh(const zTEXT& name)
{
    oCStandInVisual*& mesh = oCStandInVisual::Shared()[name.c_str()];
    if (mesh)
        mesh->AddRef();
    else
        mesh = new oCStandInVisual(name, true);
    return mesh;
}
// A model's prototype is only its name, handed on to the model made next.
inline zCModelPrototype* LoadPrototype(const zTEXT& name)
{
    static char prototype;
    PrototypeName() = name;
    return reinterpret_cast<zCModelPrototype*>(&prototype);
}
inline zCVisual* CreateModel(zCModelPrototype*) { return new oCStandInVisual(PrototypeName()); }

// The stand-ins for every mesh and model; the loaders before, to put back.
inline zTVobVisualLoaders InstallLoaders()
{
    const zTVobVisualLoaders previous = zCVob::visualLoaders;
    zCVob::visualLoaders = zTVobVisualLoaders{};
    zCVob::visualLoaders.loadMesh = &LoadMesh;
    zCVob::visualLoaders.loadModelPrototype = &LoadPrototype;
    zCVob::visualLoaders.createModel = &CreateModel;
    return previous;
}

// A vob of the class showing the visual, at the root or under the parent.
inline zCVob* AddVob(zCWorld& world, const char* className, const char* visual, zCVob* parent = nullptr)
{
    auto* vob = dynamic_cast<zCVob*>(zCClassDef::CreateNewInstanceByName(className));
    if (!vob)
        abort();
    vob->SetVisual(zTEXT(visual));
    if (parent)
        world.InsertVobUnderVob(vob, parent);
    else
        world.InsertVob(vob);
    return vob;
}

} // namespace oMobConvertKit
