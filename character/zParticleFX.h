// ============================================================================
//  zParticleFX.h - the least particle effect the movement AI needs
//
//  Until the particle effects arrive this class answers exactly what the
//  movement AI asks of them: how many emitter prototypes are loaded, an
//  emitter assigned by name (a copy of the prototype the effect owns), its
//  box shape extents and its particles per second, and the first emission.
//  The effect plays out after lifeTimeMs of the frame clock from that
//  emission; the world then takes its vob out (IsFinished).
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"
#include "zVisual.h"

#include <memory>
#include <vector>

class zCParticleEmitter {
public:
    zTEXT           name;
    zVEC3           shpBoxDim = zVEC3(0.0f);                    // box shape extents; x and z are the floor's
    float           ppsValue = 0.0f;                            // particles per second
    float           lifeTimeMs = 1000.0f;
};

class zCParticleFX : public zCVisual {
public:
                    zCParticleFX();
                    ~zCParticleFX() override = default;

    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override;
    zTEXT           GetVisualName() override { return emitter ? emitter->name : zTEXT(); }
    bool            IsFinished() override;

    // The emitter prototypes loaded (from the effect scripts).
    static int      GetNumEmitterProtos() { return int(s_emitterProtos.size()); }
    static void     AddEmitterProto(const zCParticleEmitter& proto) { s_emitterProtos.push_back(proto); }
    static void     ClearEmitterProtos() { s_emitterProtos.clear(); }

    // A copy of the named prototype; 0 (and no emitter) when there is none.
    int             AssignEmitterByName(const zTEXT& name);
    zCParticleEmitter* GetEmitter() { return emitter.get(); }
    void            EmitFrameParticles();                       // the first frame's particles
    int             GetNumEmitted() const { return numEmitted; }

private:
    std::unique_ptr<zCParticleEmitter> emitter;
    int             numEmitted = 0;
    float           emittedAt = -1.0f;                          // frame clock at the first emission
    static inline std::vector<zCParticleEmitter> s_emitterProtos;
};
