// ============================================================================
//  zEffectVisuals.cpp - the world's hooks into the effect visuals
// ============================================================================
#include "zEffectVisuals.h"

#include "z3d.h"
#include "zDecal.h"
#include "zModelProto.h"
#include "zParticleFX.h"
#include "zSky.h"
#include "zVob.h"
#include "zWorldServices.h"

namespace {

// Connects the decal and particle effect classes to function pointers owned by other layers, which
// can then create, draw and count these visuals without naming their classes. The small functions
// here adapt the signatures: they take a plain zCVisual pointer and cast it to the class they
// need. zInstallEffectVisuals has to run before a hook is used, and zUninstallEffectVisuals sets
// the same hooks back to null.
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
    // The cast is not checked at run time, so the caller must pass a visual that really is a
    // zCDecal.
    return static_cast<zCDecal*>(decal)->RenderQuad(camAlign, context.clipFlags);
}

// The outdoor sky's night bursts, as effects of their own.
zCVisual* CreateSkyEffect() { return new zCParticleFX; }
void SetSkyEffectKeepAlive(zCVisual* fx, int keepAlive) { static_cast<zCParticleFX*>(fx)->keepAlive = keepAlive; }
void AssignSkyEmitter(zCVisual* fx, const zTEXT& name) { static_cast<zCParticleFX*>(fx)->AssignEmitterByName(name, 0); }
void EmitSkyParticles(zCVisual* fx) { static_cast<zCParticleFX*>(fx)->EmitFrameParticles(); }
int SkyEffectHasLiveParticles(zCVisual* fx) { return static_cast<zCParticleFX*>(fx)->CountLiveParticles() > 0; }

} // namespace

void zInstallEffectVisuals()
{
    zCVob::visualLoaders.createDecal = &CreateDecal;
    zCVob::visualLoaders.createParticleFX = &CreateParticleFX;
    zvisualCalls.RenderDecalAligned = &RenderDecalAligned;
    zCountParticleFXHook = &zCParticleFX::GetNumEffects;
    zrenderDecalCreateHook = &zCDecal::CreateNewInstance;
    zCModelAniEventRec::s_findEmitterProto = &zCParticleFX::FindEmitterProto;
    // The entries are matched by position, so their order must follow the members of
    // s_particleCalls.
    zCSkyControler_Outdoor::s_particleCalls = {&CreateSkyEffect, &SetSkyEffectKeepAlive, &AssignSkyEmitter,
                                               &EmitSkyParticles, &SkyEffectHasLiveParticles};
}

void zUninstallEffectVisuals()
{
    // Each hook set on installing is cleared here; a new one needs a line in both functions.
    zCVob::visualLoaders.createDecal = nullptr;
    zCVob::visualLoaders.createParticleFX = nullptr;
    zvisualCalls.RenderDecalAligned = nullptr;
    zCountParticleFXHook = nullptr;
    zrenderDecalCreateHook = nullptr;
    zCModelAniEventRec::s_findEmitterProto = nullptr;
    // Empty braces reset all the sky's calls at once.
    zCSkyControler_Outdoor::s_particleCalls = {};
}
