// ============================================================================
//  zWorldTestSupport.h - what the world tests share
//
//  zCTestVisual stands in for meshes, models, decals and particle effects: it
//  reports the kind code and box it is given, counts references when asked to
//  (as shared meshes and models do) and counts the instances alive.
//
//  zCTestVisualLoaders installs loaders with the contracts of the real ones:
//  the mesh loader shares one mesh per upper-case name and hands out one
//  reference per call; the model prototype loader answers with a prototype
//  or null; decals and effects are new, uncounted visuals named after what
//  they were made from.
//
//  zCWorldTestClasses registers the class lists in start-up order and resets
//  the vob class's shared state around each test.
// ============================================================================
#pragma once

#include "z3d.h"
#include "zObject.h"
#include "zScratchRoot.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorldClasses.h"

#include <map>
#include <string>
#include <vector>

// ----------------------------------------------------------------------------
//  zCTestVisual
// ----------------------------------------------------------------------------
class zCTestVisual : public zCVisual {
public:
                    zCTestVisual(int kind, const zAABB3D& box, const zTEXT& name = "", bool counted = false)
                        : box(box), name(name), counted(counted) { visualKind = kind; ++alive; }
                    ~zCTestVisual() override;                   // leaves the fake mesh list

    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return box; }
    zTEXT           GetVisualName() override { return name; }
    bool            HasLocalBBox() const override { return localBox; }
    void            SetOwnerVob(zCVob* vob) override { owner = vob; }

    int             Release() override
    {
        if (!counted)
            return zCVisual::Release();
        if (--refCtr > 0)
            return refCtr;
        delete this;
        return 0;
    }
    zCObject*       AddRef() override { if (counted) ++refCtr; return this; }
    int             GetRefCtr() const override { return counted ? refCtr : 0; }

    zAABB3D         box;
    zTEXT           name;
    bool            counted;
    bool            localBox = true;
    int             refCtr = 1;                                 // counted visuals start with the creator's
    zCVob*          owner = nullptr;

    static inline int alive = 0;
};

inline zAABB3D zMakeBox(float x, float y, float z)
{
    zAABB3D box;
    box.mins = zVEC3(0.0f);
    box.maxs = zVEC3(x, y, z);
    return box;
}

// ----------------------------------------------------------------------------
//  zCTestVisualLoaders - installed for its lifetime
// ----------------------------------------------------------------------------
class zCTestVisualLoaders {
public:
    zCTestVisualLoaders();
    ~zCTestVisualLoaders();

    std::vector<std::string> meshRequests;                      // names passed to the mesh loader
    std::vector<std::string> prototypeRequests;
    bool            prototypeFound = true;                      // the prototype loader's answer
    zAABB3D         meshBox = zMakeBox(10.0f, 10.0f, 10.0f);
    std::map<std::string, zCTestVisual*> meshes;                // shared by name, not owned

    static inline zCTestVisualLoaders* current = nullptr;

private:
    zTVobVisualLoaders previous;
};

// ----------------------------------------------------------------------------
//  zCWorldScratchDir - a scratch root directory, current while it lives;
//  files are created in it by their plain names
// ----------------------------------------------------------------------------
class zCWorldScratchDir {
public:
    std::string     Path(const std::string& name) const { return scratch.root + "/" + name; }
    std::string     ReadAll(const std::string& name) const;     // the file's bytes; empty when missing

private:
    zCScratchRoot   scratch { "skarbel-world", true };          // the world tests keep their factory
};

// ----------------------------------------------------------------------------
//  zCWorldTestClasses - class lists and the vob class's shared state
// ----------------------------------------------------------------------------

class zCWorldTestClasses {
public:
    zCWorldTestClasses()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList())
    {
        ResetVobState();
    }
    ~zCWorldTestClasses() { ResetVobState(); }

    static void ResetVobState()
    {
        zCVob::ResetNextFreeVobID();
        zCVob::createVobHook = nullptr;
        zCVob::ignoreVisuals = 0;
        zCVob::movingVobFlag = 0;
        zCVob::renderedVob = nullptr;
    }

private:
    zCClassRegistration foundation;
    zCClassRegistration render;
    zCClassRegistration world;
};
