// ============================================================================
//  z3d.cpp - the render library's class records
// ============================================================================
#include "z3d.h"

#include "zError.h"
#include "zVisual.h"

zTCreateNewInstance zrenderDecalCreateHook = nullptr;
zCClassDef*         zrenderDecalClassDef = nullptr;

namespace {

// The record's create function: a decal as its layer makes it.
zCObject* CreateDecal()
{
    if (!zrenderDecalCreateHook) {
        zLOG::Report(2, 1000, "D: z3d(zCDecal): no decal maker installed, nothing created");
        return nullptr;
    }
    return zrenderDecalCreateHook();
}

const zTClassEntry s_renderClasses[] = {
    zCLASS_ENTRY_ABSTRACT(zCVisual, zCObject, 0),
    zTClassEntry{ "zCDecal", "zCVisual", &CreateDecal, 0, &zrenderDecalClassDef },
};

} // namespace

std::span<const zTClassEntry> zGetRenderClassList()
{
    return s_renderClasses;
}
