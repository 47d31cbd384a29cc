// ============================================================================
//  zParticleFX.cpp - the particle effect visual: the pool, the two particle
//  meshes, assigning emitters and the per-frame Render
// ============================================================================
#include "zParticleFX.h"

#include "z3d.h"
#include "zCamera.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zParser.h"
#include "zPolygon.h"
#include "zTexture.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

// Shows particle effects whose live particles all come from one shared pool. InitSystem must run
// first: it threads the pool into a free list, builds the two meshes and loads the prototypes. An
// effect then gets an emitter, shared or copied, and an owner vob. Once per frame Render retires
// expired particles, draws and moves the others, emits new ones and decides whether the effect is
// finished. The effects are also linked in a list, so that start-up and shut-down can clear their
// pointers into the pool before it is deleted.
void zPFXFreePrototypes();                                      // zParticleFX_Emitter.cpp

zCLASS_DEFINITION(zCParticleFX)

zTParticle*     zCParticleFX::s_pool = nullptr;
// Singly linked through next. A record is either here or on one effect's particles list, so moving
// it means relinking that same field.
zTParticle*     zCParticleFX::s_freeList = nullptr;
zCMesh*         zCParticleFX::s_quadMesh = nullptr;
zCMesh*         zCParticleFX::s_triMesh = nullptr;
zCScriptParser* zCParticleFX::s_parser = nullptr;
// Stands in when an effect has no emitter of its own choosing, so the code can read emitter
// without a null test. It is shared and must not be deleted; ownsEmitter stays 0 while it is in
// use.
zCPFXEmitter    zCParticleFX::s_emptyEmitter;
zCParticleFX*   zCParticleFX::s_effects = nullptr;
int             zCParticleFX::s_numEffects = 0;
float           zCParticleFX::s_spreadPos = 0.0f;
float           zCParticleFX::s_spreadStep = 0.0f;

namespace {

const zTClassEntry s_effectClasses[] = {
    zCLASS_ENTRY(zCParticleFX, zCVisual, 0),
};

// White, blended, lit white: the particles' colour comes from the corners.
void DressParticleMesh(zCMesh* mesh, const char* materialName)
{
    zCMaterial* mat = new zCMaterial;
    mat->name = materialName;
    mat->name.ToUpper();
    mat->color = zTRGBA{255, 255, 255, 255};
    mat->alphaFunc = 2;
    mesh->SetMaterial(mat);
    mat->Release();                                             // held by the mesh alone
    mesh->SetStaticLight(zTRGBA{255, 255, 255, 255});
    mesh->CopyStaticToDynamicLight();
}

// Takes the particle mesh's texture off before the mesh goes: the material
// holds it without a reference of its own.
void ReleaseParticleMesh(zCMesh*& mesh)
{
    if (!mesh)
        return;
    for (int i = 0; i < mesh->numPoly; ++i)
        if (zCMaterial* mat = mesh->polyList[i]->material)
            mat->texture = nullptr;
    mesh->Release();
    mesh = nullptr;
}

// A colour component as a byte, clamped.
uint8_t ColorByte(float value)
{
    // The negated test also sends a NaN to 0, and the upper bound is checked before the cast
    // because converting an out-of-range float to a byte is undefined. 127.9 gives 127, 300 gives
    // 255.
    return !(value > 0.0f) ? 0 : value >= 255.0f ? 255 : uint8_t(value);
}

} // namespace

std::span<const zTClassEntry> zGetParticleFXClassList()
{
    // The span refers to a static table, so it stays valid for the whole run.
    return s_effectClasses;
}

// ----------------------------------------------------------------------------
//  The system
// ----------------------------------------------------------------------------
void zCParticleFX::InitSystem()
{
    // Effects still holding particles of an earlier pool give them up.
    for (zCParticleFX* fx = s_effects; fx; fx = fx->nextEffect)
        fx->particles = nullptr;
    // Deleted only after the loop above has cleared the effects' lists, which would otherwise
    // point into freed records.
    delete[] s_pool;
    s_pool = new zTParticle[zPFX_POOL_SIZE];
    for (int i = 0; i < zPFX_POOL_SIZE; ++i)
        s_pool[i].next = i + 1 < zPFX_POOL_SIZE ? &s_pool[i + 1] : nullptr;
    s_freeList = &s_pool[0];

    // The triangle mesh stands for both: the two are made and released together, so a second
    // InitSystem keeps them and renews only the pool and the prototypes.
    if (!s_triMesh) {
        s_triMesh = zCMesh::MakeTriangleMesh();
        DressParticleMesh(s_triMesh, "Z_PART_TRI");
        s_quadMesh = zCMesh::MakeQuadMesh(false);
        DressParticleMesh(s_quadMesh, "Z_PART_QUAD");
    }
    LoadEmitterScript();
}

// Safe order matters here: effects let go of pool records and shared prototypes before either is
// freed. Effects may outlive this call; with particles null, their destructors put nothing back
// into the deleted pool.
void zCParticleFX::ShutdownSystem()
{
    delete s_parser;
    s_parser = nullptr;
    ReleaseParticleMesh(s_quadMesh);
    ReleaseParticleMesh(s_triMesh);
    for (zCParticleFX* fx = s_effects; fx; fx = fx->nextEffect) {
        fx->particles = nullptr;                                // the pool goes
        // An owned copy belongs to the effect and is deleted with it, so only borrowed prototypes
        // are swapped for the empty emitter.
        if (!fx->ownsEmitter)
            fx->emitter = &s_emptyEmitter;
    }
    delete[] s_pool;
    s_pool = nullptr;
    s_freeList = nullptr;
    zPFXFreePrototypes();
}

int zCParticleFX::GetNumFreeParticles()
{
    int n = 0;
    for (const zTParticle* p = s_freeList; p; p = p->next)
        ++n;
    return n;
}

// An unknown name still returns an effect, one that keeps the empty emitter. The caller owns the
// result.
zCParticleFX* zCParticleFX::CreateByName(const zTEXT& visualName)
{
    zCParticleFX* fx = new zCParticleFX;
    fx->AssignEmitterByName(visualName, 0);
    fx->EmitFrameParticles();                                   // nothing yet: no owner vob
    return fx;
}

// ----------------------------------------------------------------------------
//  The effect
// ----------------------------------------------------------------------------
zCParticleFX::zCParticleFX() : emitter(&s_emptyEmitter)
{
    // The constructor links the effect in at the head of the list. A null prevEffect marks the
    // head, which the destructor relies on when unlinking.
    visualKind = zVISUAL_KIND_PARTICLEFX;
    bbox.mins = zVEC3(-10.0f);
    bbox.maxs = zVEC3(10.0f);
    nextEffect = s_effects;
    if (s_effects)
        s_effects->prevEffect = this;
    s_effects = this;
    ++s_numEffects;
}

zCParticleFX::~zCParticleFX()
{
    // Particles go back to the free list first; the pool is shared, so records not returned would
    // be lost to the other effects.
    FreeAllParticles();
    ReleaseEmitter();
    if (prevEffect)
        prevEffect->nextEffect = nextEffect;
    else
        s_effects = nextEffect;
    if (nextEffect)
        nextEffect->prevEffect = prevEffect;
    --s_numEffects;
}

// Switches the effect to another emitter and restarts its clocks. With copy set the effect gets a
// private emitter it may change; otherwise it borrows the prototype, which must then outlive the
// use. Live particles stay and are drawn with the new emitter's look from then on.
void zCParticleFX::AssignEmitter(zCPFXEmitter* proto, int copy)
{
    if (!proto)                                                                 // 1
        return;
    ReleaseEmitter();                                                           // 2
    if (copy) {                                                                 // 3
        emitter = new zCPFXEmitter;
        *emitter = *proto;
        ownsEmitter = 1;
    } else {
        emitter = proto;
    }
    ResetClocks();                                                              // 4
    // Written into the emitter itself, so without a copy it lands in the shared prototype. That
    // does no harm to other users, as the value depends only on the emitter's own fields.
    emitter->oneShot = emitter->emitRateKeysLoop == 0 && emitter->rateKeys.GetNumInArray() == 0 ? 1 : 0;  // 5
}

// Turns a visual name into a prototype key: "smoke.pfx" becomes "SMOKE". The lookup is
// case-sensitive and the prototype names are upper case, so the conversion is needed.
void zCParticleFX::AssignEmitterByName(const zTEXT& name, int copy)
{
    zTEXT key = name;
    const size_t dot = key.find('.');
    if (dot != zTEXT::npos)
        key.erase(dot);
    key.ToUpper();
    AssignEmitter(FindEmitterProto(key), copy);
}

// Leaves the emitter pointing at the empty one, never null, so a second call does nothing more.
void zCParticleFX::ReleaseEmitter()
{
    if (ownsEmitter)
        delete emitter;
    emitter = &s_emptyEmitter;
    ownsEmitter = 0;
}

// Also clears emissionEnded, so an effect stopped by EndEmission can emit again after a new
// emitter is assigned.
void zCParticleFX::ResetClocks()
{
    rateKeyTime = rateFraction = followUpTimer = shapeKeyTime = walkPos = walkStep = 0.0f;
    followUpDone = 0;
    emissionEnded = 0;
    followUpClockTime = -1.0f;
}

void zCParticleFX::EndEmission()
{
    emissionEnded = 1;
}

// Advances the effect's list before rewriting next, since that one field serves both lists. The
// effect's list ends up empty.
void zCParticleFX::FreeAllParticles()
{
    while (zTParticle* p = particles) {
        particles = p->next;
        p->next = s_freeList;
        s_freeList = p;
    }
}

int zCParticleFX::CountLiveParticles() const
{
    int n = 0;
    for (const zTParticle* p = particles; p; p = p->next)
        ++n;
    return n;
}

zTEXT zCParticleFX::GetVisualName()
{
    return emitter->name.empty() ? zTEXT() : emitter->name + ".pfx";
}

void zCParticleFX::SetOwnerVob(zCVob* vob)
{
    // The owner is stored before the box is set, because SetBoxAroundOwner reads ownerVob. A null
    // vob leaves the last box in place.
    if (vob)
        vob->ignoredByTraceRay = 1;
    ownerVob = vob;
    if (vob)
        SetBoxAroundOwner();
}

// Without particles the box stands around the owner where it is now: the
// box of the place the owner was given to (or last drawn at) may lie out of
// view once the owner has moved, and an emitter that is never drawn never
// emits and never takes a box again.
zAABB3D zCParticleFX::GetBBox3D()
{
    if (!particles && ownerVob)
        SetBoxAroundOwner();
    return bbox;
}

// Needs an owner; callers test for it. An owner at (5, 0, 0) gives a box from (4, -1, -1) to (6,
// 1, 1).
void zCParticleFX::SetBoxAroundOwner()
{
    const zVEC3 at = ownerVob->GetWorldPosition();
    bbox.mins = at - zVEC3(1.0f);
    bbox.maxs = at + zVEC3(1.0f);
}

// ----------------------------------------------------------------------------
//  Render
// ----------------------------------------------------------------------------
void zCParticleFX::RemoveDeadParticles(float now)
{
    // Dead records at the head are handled first, since removing them changes the list's start. A
    // particle whose deathTime equals now still lives for this frame.
    while (particles && particles->deathTime < now) {
        zTParticle* dead = particles;
        particles = dead->next;
        dead->next = s_freeList;
        s_freeList = dead;
    }
    // From here the head is alive, so each kept record can unlink the dead ones behind it; the
    // inner loop takes whole runs of them.
    for (zTParticle* kept = particles; kept; kept = kept->next)
        while (kept->next && kept->next->deathTime < now) {
            zTParticle* dead = kept->next;
            kept->next = dead->next;
            dead->next = s_freeList;
            s_freeList = dead;
        }
}

void zCParticleFX::DrawParticle(zTParticle& part, const zMAT4& view, zCMesh* mesh, int clipFlags, int numFrames,
                                float frameStep)
{
    // Corners are built in view space, which is why Render sets the camera matrix to identity
    // before drawing.
    const zVEC3 p = view * part.position;
    // Skips particles at or behind the camera and, through the negated test, a NaN depth. The
    // texture frame does not advance for a skipped particle.
    if (!(p.z > 0.0f))
        return;
    const float sx = part.size.x, sy = part.size.y;
    const bool quad = mesh == s_quadMesh;
    zVEC3 v[4];
    if (emitter->facing == zPFX_FACING_VEL) {
        zVEC3 u = view.Rotate(part.velocity);
        u *= zFastInvSqrt(u.LengthSquared());
        // The unit velocity turned a quarter turn in the screen plane gives the width axis, while
        // b runs along the flight. The z parts do not matter, since the vertices all take the
        // depth p.z below.
        const zVEC3 a(-u.y * sx, u.x * sx, u.z * sx);
        const zVEC3 b = u * sy;
        v[0] = p - a + b;
        v[1] = p + a + b;
        v[2] = quad ? p + a - b : p - a - b;
        v[3] = p - a - b;
    } else {
        v[0] = zVEC3(p.x - sx, p.y + sy, 0.0f);
        v[1] = zVEC3(p.x + sx, p.y + sy, 0.0f);
        v[2] = quad ? zVEC3(p.x + sx, p.y - sy, 0.0f) : zVEC3(p.x - sx, p.y - sy, 0.0f);
        v[3] = zVEC3(p.x - sx, p.y - sy, 0.0f);
        // Unshifted, the triangle's long side would run through the particle's position. With half
        // sizes of 10 the shift gives corners (-5, 5), (15, 5) and (-5, -15) around it, so the
        // position lies inside.
        if (!quad)
            for (zVEC3& corner : v)
                corner += zVEC3(0.5f * sx, -0.5f * sy, 0.0f);
    }
    const int numVert = quad ? 4 : 3;
    for (int i = 0; i < numVert; ++i) {
        zCMeshVertex* vert = mesh->vertList[i];
        vert->position = zVEC3(v[i].x, v[i].y, p.z);
        vert->transformed = -1;
    }

    const uint8_t r = ColorByte(part.color.x), g = ColorByte(part.color.y), b = ColorByte(part.color.z);
    mesh->SetDynamicLight(zTRGBA{r, g, b, 255});

    part.texFrame += frameStep;
    // With 4 frames, a value of 4.1 goes back to 0.1 when looping and otherwise stays at the last
    // frame, 3.
    if (part.texFrame >= float(numFrames))
        part.texFrame = emitter->lookFramesLoop ? part.texFrame - float(numFrames) : float(numFrames - 1);
    if (emitter->texture)
        emitter->texture->actAniFrame[0] = int(std::lround(part.texFrame));

    // Transparency travels in the material colour; the corner light set above has a fixed alpha of
    // 255.
    mesh->polyList[0]->material->color = zTRGBA{r, g, b, ColorByte(part.alpha)};
    zCRenderCamera::activeCamPos = zVEC3(0.0f, 0.0f, -p.z);
    mesh->RenderTwoSided(false, clipFlags);
}

// Advances one particle by dt milliseconds. Gravity is added after the move, so it first affects
// the position in the next frame. Collision needs an owner with a home world, which Render checks
// before passing collide as true.
void zCParticleFX::MoveParticle(zTParticle& part, float dt, const zVEC3& gravityStep, bool collide)
{
    if (collide) {
        const zVEC3 m = part.velocity * dt;
        zCWorld* world = ownerVob->homeWorld;
        // A ray that is no number would send the trace nowhere.
        const bool finite = std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z) &&
                            std::isfinite(part.position.x) && std::isfinite(part.position.y) &&
                            std::isfinite(part.position.z);
        // A hit that reports no polygon has no normal to bounce off, so the particle then moves on
        // as if nothing was hit.
        if (finite && world->RayTestAny(part.position, m, nullptr, 0x31) && world->rayReport.foundPoly) {
            const zVEC3 n = world->rayReport.foundPoly->polyPlane.normal;
            const zVEC3 vel = part.velocity;
            // Mirrors the velocity on the plane and keeps 60 percent of it. With normal (0, 1, 0),
            // velocity (3, -4, 0) turns into (3, 4, 0) and then (1.8, 2.4, 0). The position is
            // left alone in this frame, so the particle does not enter the surface.
            part.velocity = (vel - n * (2.0f * (n * vel))) * 0.6f;
        } else {
            part.position += m;
        }
    } else {
        part.position += part.velocity * dt;
    }
    part.velocity += gravityStep;
    part.alpha += part.alphaRate * dt;
    part.size += part.sizeRate * dt;
    part.color += part.colorRate * dt;
}

int zCParticleFX::Render(zTRenderContext& renderContext)
{
    const int clipFlags = renderContext.clipFlags;
    zCPFXEmitter* em = emitter;
    // A mesh-shaped emitter without its mesh leaves here, before the clocks, particles or box are
    // touched.
    if (em->shape == zPFX_SHAPE_MESH) {                                         // 1
        if (!em->shapeMesh)
            return 1;
        if (em->shapeMeshShow)
            em->shapeMesh->Render(clipFlags);
    }
    // Shared by all polygons, so it is restored at the end; a return added between here and there
    // must restore it too.
    const int savedCamLight = zCPolygon::s_camLightRange;                       // 2
    zCPolygon::s_camLightRange = 0;
    UpdateFollowUp();                                                           // 3

    const float dt = zframeClock.frameTimeFloat;
    const float now = zframeClock.totalTimeFloat;
    const zVEC3 gravityStep = em->gravity * dt;                                 // 4
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    bool collide = false;                                                       // 5
    // The view matrix has to be taken now, because step 9 overwrites camMatrix with identity. An
    // owner in a world uses the camera vob's inverse transform; otherwise the camera's own matrix
    // serves.
    zMAT4 view = zMAT4::MakeIdentity();
    if (ownerVob && ownerVob->homeWorld) {
        collide = em->flightCollide != 0;
        if (cam && cam->connectedVob)
            view = cam->connectedVob->trafoOSToWS.InverseRigid();
    } else if (cam) {
        view = cam->camMatrix;
    }
    // Frames per second turned into frames for this step: a rate of 10 over 20 ms advances 0.2
    // frames.
    const float frameStep = em->lookFrameRate * 0.001f * dt;                    // 6
    zCMesh* mesh = em->lookQuad ? s_quadMesh : s_triMesh;                       // 7
    const int numFrames = em->texture ? em->texture->numAniFrames[0] : 0;
    if (mesh) {
        zCMaterial* mat = mesh->polyList[0]->material;
        mat->texture = em->texture;
        mat->alphaFunc = em->blendFunc;
    }
    // The box is rebuilt from particle positions only when the countdown is 0. It is then set to 8
    // and counted down once a frame, so with particles alive every ninth frame rebuilds it.
    if (bboxCountdown == 0)                                                     // 8
        bbox.InitEmpty();
    if (cam) {                                                                  // 9
        cam->camMatrix = zMAT4::MakeIdentity();
        cam->camMatrixInv = zMAT4::MakeIdentity();
        zCRenderCamera::activeCamPos = zVEC3(0.0f);
        cam->BuildFrustumPlanes();
    }
    RemoveDeadParticles(now);                                                   // 10

    // Each particle is drawn before it moves. Without a camera or mesh it still moves and ages, so
    // an undrawn effect runs on.
    for (zTParticle* p = particles; p; p = p->next) {                           // 11
        if (cam && mesh)
            DrawParticle(*p, view, mesh, clipFlags, numFrames, frameStep);
        MoveParticle(*p, dt, gravityStep, collide);
        if (bboxCountdown == 0)
            bbox.AddPoint(p->position);
    }

    if (mesh)
        mesh->polyList[0]->material->texture = nullptr;         // held without a reference: not kept past the draw
    // Comes after the loop, so new particles are first drawn and moved in the next frame. One-shot
    // emitters are skipped here; their burst needs an EmitFrameParticles call outside this step.
    if (!IsEmissionOver())                                                      // 12
        EmitFrameParticles();

    const int numKeys = em->rateKeys.GetNumInArray();
    // Without looping rate keys the effect is finished as soon as no particle is left; with them,
    // only once the key time has also reached the number of keys. keepAlive suppresses the
    // finished mark.
    if (!particles && (em->emitRateKeysLoop == 0 || std::lround(rateKeyTime) >= numKeys)) {   // 13
        if (!keepAlive)
            finished = 1;
    } else if (ownerVob) {                                                      // 14
        // With no particles there are no positions to bound, so the box follows the owner every
        // frame, whatever the countdown says.
        if (!particles) {
            SetBoxAroundOwner();
            ownerVob->UpdateBBoxFromVisual();
        } else if (bboxCountdown == 0) {
            ownerVob->UpdateBBoxFromVisual();
            bboxCountdown = 8;
        } else {
            --bboxCountdown;
        }
    }
    zCPolygon::s_camLightRange = savedCamLight;                                 // 15
    return 1;
}
