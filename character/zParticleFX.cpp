// ============================================================================
//  zParticleFX.cpp - the least particle effect (see zParticleFX.h)
// ============================================================================
#include "zParticleFX.h"

#include "zFrameClock.h"
#include "zError.h"

// Keeps a class-wide list of emitter prototypes and gives an effect its own copy of one, chosen by
// name. Emission adds to a particle count and stamps the clock once; the finish test measures the
// emitter's lifetime from that stamp.
zCParticleFX::zCParticleFX()
{
    visualKind = zVISUAL_KIND_PARTICLEFX;
}

zAABB3D zCParticleFX::GetBBox3D()
{
    const zVEC3 half = emitter ? emitter->shpBoxDim * 0.5f : zVEC3(0.0f);
    return zAABB3D{ zVEC3(-half.x, 0.0f, -half.z), zVEC3(half.x, half.y, half.z) };
}

int zCParticleFX::AssignEmitterByName(const zTEXT& name)
{
    for (const zCParticleEmitter& proto : s_emitterProtos)
        if (proto.name == name) {
            emitter = std::make_unique<zCParticleEmitter>(proto);
            return 1;
        }
    zLOG::Warn("D: zParticleFX(zCParticleFX::AssignEmitterByName): no emitter of the name " + name);
    emitter.reset();
    return 0;
}

void zCParticleFX::EmitFrameParticles()
{
    if (!emitter)
        return;
    const float count = emitter->ppsValue * zframeClock.frameTimeFloat / 1000.0f;
    // A short frame still emits one particle: 30 per second over 16 ms gives 0.48, which counts as
    // 1.
    numEmitted += count > 1.0f ? int(count) : 1;
    if (emittedAt < 0.0f)
        emittedAt = zframeClock.totalTimeFloat;
}

bool zCParticleFX::IsFinished()
{
    // An effect without an emitter counts as finished at once.
    return !emitter || (emittedAt >= 0.0f && zframeClock.totalTimeFloat - emittedAt >= emitter->lifeTimeMs);
}
