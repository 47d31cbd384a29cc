// ============================================================================
//  zEffectVisuals.cpp - the world's hooks into the effect visuals
// ============================================================================
#include "zEffectVisuals.h"

#include "z3d.h"
#include "zDecal.h"
#include "zParticleFX.h"
#include "zVob.h"
#include "zWorldServices.h"

namespace {

zCVisual* CreateDecal(const zTEXT& textureName)
{
    zCDecal* decal = new zCDecal;
    decal->SetTexture(textureName);
    return decal;
}

zCVisual* CreateParticleFX(const zTEXT& name)
{
    return zCParticleFX::CreateByName(name);
}

int RenderDecalAligned(zCVisual* decal, int camAlign, zTRenderContext& context)
{
    return static_cast<zCDecal*>(decal)->RenderQuad(camAlign, context.clipFlags);
}

} // namespace

void zInstallEffectVisuals()
{
    zCVob::visualLoaders.createDecal = &CreateDecal;
    zCVob::visualLoaders.createParticleFX = &CreateParticleFX;
    zvisualCalls.RenderDecalAligned = &RenderDecalAligned;
    zCountParticleFXHook = &zCParticleFX::GetNumEffects;
    zrenderDecalCreateHook = &zCDecal::CreateNewInstance;
}

void zUninstallEffectVisuals()
{
    zCVob::visualLoaders.createDecal = nullptr;
    zCVob::visualLoaders.createParticleFX = nullptr;
    zvisualCalls.RenderDecalAligned = nullptr;
    zCountParticleFXHook = nullptr;
    zrenderDecalCreateHook = nullptr;
}
