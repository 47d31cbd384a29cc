// ============================================================================
//  zParticleFX.h - particle effects: emitter prototypes, the particle pool
//  and the effect visual
//
//  Every effect is described by an emitter prototype, zCPFXEmitter: an
//  instance of the script class C_PARTICLEFX of the particle script set
//  ("ParticleFX.src"), whose 424-byte block the script fills and the engine
//  resolves into run-time values. The prototypes live in one list sorted by
//  name (FindEmitterProto).
//
//  zCParticleFX is the visual a vob shows: its live particles come from one
//  pool of 4096 records shared by every effect, are born on the emitter's
//  shape (EmitFrameParticles), move, bounce, fade and die in Render, and are
//  drawn one by one through a shared quad or triangle mesh in view space.
//
//      zParticleFX.cpp          the effect, the pool, the meshes, Render
//      zParticleFX_Emitter.cpp  prototypes: loading, resolving, the list
//      zParticleFX_Emit.cpp     emission: keys, rates, shapes, follow-ups
//
//  Main thread only: the pool, the meshes and the active camera are shared.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zScriptBlock.h"
#include "zString.h"
#include "zTree.h"
#include "zVisual.h"

#include <cstddef>
#include <cstdint>
#include <span>

class zCMesh;
class zCPolygon;
class zCScriptParser;
class zCTexture;
class zCVob;
class zCParticleFX;

// ----------------------------------------------------------------------------
//  The script block: the script class C_PARTICLEFX declares exactly these
//  46 members in this order (floats and ints 4 bytes, strings 16).
// ----------------------------------------------------------------------------
struct zTPFXEmitterBlock {
    float           emitRate;               //   0 per second; a one-shot burst's count
    zSTRINGSLOT     emitRateKeys_S;         //   4
    int32_t         emitRateKeysLoop;       //  20
    int32_t         emitRateKeysSmooth;     //  24
    float           emitRateKeysFPS;        //  28
    zSTRINGSLOT     emitFollowUp_S;         //  32
    float           emitFollowUpDelay;      //  48 ms
    zSTRINGSLOT     shapeKind_S;            //  52 POINT LINE BOX CIRCLE SPHERE MESH
    zSTRINGSLOT     shapeSpace_S;           //  68 "O..." object space
    zSTRINGSLOT     shapeOffset_S;          //  84 vector
    zSTRINGSLOT     shapeSpread_S;          // 100 RAND UNI WALK
    float           shapeWalkSpeed;         // 116 per ms
    int32_t         shapeFilled;            // 120
    zSTRINGSLOT     shapeSize_S;            // 124
    zSTRINGSLOT     shapeMesh_S;            // 140
    int32_t         shapeMeshShow;          // 156
    zSTRINGSLOT     shapeScaleKeys_S;       // 160
    int32_t         shapeScaleKeysLoop;     // 176
    int32_t         shapeScaleKeysSmooth;   // 180
    float           shapeScaleKeysFPS;      // 184
    zSTRINGSLOT     launchDir_S;            // 188 DIR TARGET MESH, else random
    zSTRINGSLOT     launchDirSpace_S;       // 204
    zSTRINGSLOT     launchTargetSpace_S;    // 220
    zSTRINGSLOT     launchTargetPos_S;      // 236 vector
    float           launchHeading;          // 252 degrees
    float           launchHeadingVar;       // 256
    float           launchPitch;            // 260
    float           launchPitchVar;         // 264
    float           launchSpeed;            // 268 units per ms
    float           launchSpeedVar;         // 272
    float           lifeTime;               // 276 ms
    float           lifeTimeVar;            // 280
    zSTRINGSLOT     flightGravity_S;        // 284 vector, per ms squared
    int32_t         flightCollide;          // 300
    zSTRINGSLOT     lookVisual_S;           // 304 ".TGA" texture or ".3DS" mesh
    zSTRINGSLOT     lookFacing_S;           // 320 NONE VEL
    int32_t         lookQuad;               // 336
    float           lookFrameRate;          // 340 texture frames per second
    int32_t         lookFramesLoop;         // 344
    zSTRINGSLOT     lookColorStart_S;       // 348 vector
    zSTRINGSLOT     lookColorEnd_S;         // 364 vector
    zSTRINGSLOT     lookSizeStart_S;        // 380 pair: half width, half height
    float           lookSizeEndScale;       // 396
    zSTRINGSLOT     lookBlend_S;            // 400 renderer blend function name
    float           lookAlphaStart;         // 416
    float           lookAlphaEnd;           // 420
};
static_assert(sizeof(zTPFXEmitterBlock) == 424);
static_assert(offsetof(zTPFXEmitterBlock, shapeKind_S) == 52);
static_assert(offsetof(zTPFXEmitterBlock, launchDir_S) == 188);
static_assert(offsetof(zTPFXEmitterBlock, lookVisual_S) == 304);
static_assert(offsetof(zTPFXEmitterBlock, lookBlend_S) == 400);
static_assert(offsetof(zTPFXEmitterBlock, lookAlphaEnd) == 420);

// Resolved codes.
enum {
    zPFX_SHAPE_POINT = 0, zPFX_SHAPE_LINE = 1, zPFX_SHAPE_BOX = 2,
    zPFX_SHAPE_CIRCLE = 3, zPFX_SHAPE_SPHERE = 4, zPFX_SHAPE_MESH = 5,
};
enum { zPFX_SPREAD_RAND = 0, zPFX_SPREAD_UNI = 1, zPFX_SPREAD_WALK = 2 };
enum { zPFX_LAUNCH_RAND = 0, zPFX_LAUNCH_DIR = 1, zPFX_LAUNCH_TARGET = 2, zPFX_LAUNCH_MESH = 3 };
enum { zPFX_FACING_NONE = 0, zPFX_FACING_VEL = 1 };

// ----------------------------------------------------------------------------
//  zCPFXEmitter - one emitter prototype: the script block, then the values
//  the engine derives from it. Meshes and textures are counted references
//  (taken by ResolveScriptFields and by copies, released by the destructor).
// ----------------------------------------------------------------------------
class zCPFXEmitter : public zTPFXEmitterBlock {
public:
                    zCPFXEmitter();                             // numbers 0, texts empty, pointers null
                    zCPFXEmitter(const zCPFXEmitter&) = delete;
                    ~zCPFXEmitter();                            // releases its meshes and texture
    zCPFXEmitter&   operator=(const zCPFXEmitter& other);       // every field; keys copied, references taken

    void            ResolveScriptFields();                      // block texts -> engine values (again: replaced)
    void            UpdateLaunchDir();                          // the DIR direction from heading and pitch
    void            UpdateDirBox(const zVEC3& dir);             // the box of DIR directions around it

    // Emission helpers (zParticleFX_Emit.cpp); the spread position is global.
    zVEC3           SamplePosition();                           // on the shape, shape space, unscaled
    zVEC3           SampleVelocity(const zVEC3& position, const zCParticleFX* effect);

    zTEXT           name;                                       // upper case; the list's key
    zCArray<float>  rateKeys;
    zCPFXEmitter*   followUp = nullptr;
    int             shape = zPFX_SHAPE_POINT;
    float           shapeRadius = 0.0f;
    zVEC3           shapeExtent = zVEC3(0.0f);
    zCMesh*         shapeMesh = nullptr;                        // one reference
    zCPolygon*      lastMeshPoly = nullptr;
    int             shapeInObjectSpace = 0;
    int             spread = zPFX_SPREAD_RAND;
    zVEC3           shapeOffset = zVEC3(0.0f);
    zCArray<float>  shapeScaleKeys;
    int             launchMode = zPFX_LAUNCH_RAND;
    int             launchInObjectSpace = 0;
    int             targetInObjectSpace = 0;
    zVEC3           targetPos = zVEC3(0.0f);
    zVEC3           dirBoxMin = zVEC3(0.0f), dirBoxMax = zVEC3(0.0f), dirBoxExtent = zVEC3(0.0f);
    zVEC3           gravity = zVEC3(0.0f);
    zCTexture*      texture = nullptr;                          // one reference
    zCMesh*         visualMesh = nullptr;                       // one reference; kept, never drawn
    int             facing = zPFX_FACING_NONE;
    zVEC2           sizeStart = zVEC2(0.0f);
    zVEC3           colorStart = zVEC3(0.0f), colorEnd = zVEC3(0.0f);
    int             blendFunc = 0;
    int             oneShot = 0;                                // one burst: no loop and no rate keys
    float           headingVarRad = 0.0f, pitchVarRad = 0.0f;

private:
    void            ReleaseResources();                         // meshes and texture, pointers null
    void            SetShapeMesh(zCMesh* mesh);                 // takes over the caller's reference
};

// The text forms of the block: numbers read as atof, a non-finite one as 0.
float               zPFXReadNumber(const zTEXT& word);
void                zPFXReadKeys(const zTEXT& text, zCArray<float>& keys);   // up to the first empty word
zVEC3               zPFXReadVec3(const zTEXT& text);            // words 1..3, missing ones 0
zVEC2               zPFXReadVec2(const zTEXT& text);

// ----------------------------------------------------------------------------
//  zTParticle - one live particle (world space, per millisecond rates)
// ----------------------------------------------------------------------------
struct zTParticle {
    zTParticle*     next;
    zVEC3           position;
    zVEC3           velocity;
    float           deathTime;                                  // frame-clock total ms
    float           alpha;
    float           alphaRate;
    zVEC2           size;                                       // half width, half height
    zVEC2           sizeRate;
    zVEC3           color;
    zVEC3           colorRate;
    float           texFrame;
};

// ----------------------------------------------------------------------------
//  zCParticleFX - the effect visual (kind 1); uncounted: Release deletes
// ----------------------------------------------------------------------------
class zCParticleFX : public zCVisual {
    zCLASS_DECLARATION(zCParticleFX)
public:
    enum { zPFX_POOL_SIZE = 4096 };

                    zCParticleFX();                             // the empty emitter, clocks 0
                    ~zCParticleFX() override;                   // particles back to the pool, emitter released
                    zCParticleFX(const zCParticleFX&) = delete;
    zCParticleFX&   operator=(const zCParticleFX&) = delete;

    // ---- the system (engine start-up and shut-down) ----
    static void     InitSystem();                               // pool, meshes, prototypes
    static void     ShutdownSystem();
    static void     LoadEmitterScript();                        // (re)loads every prototype
    static zCPFXEmitter* FindEmitterProto(const zTEXT& name);   // exact name, case kept; null
    static zCParticleFX* CreateByName(const zTEXT& visualName); // new effect, prototype shared
    static int      GetNumEffects() { return s_numEffects; }    // effects in memory
    static int      GetNumFreeParticles();                      // records on the free list
    static int      GetNumPrototypes();
    static zCPFXEmitter* GetPrototype(int index);               // in name order; null outside
    static zCPFXEmitter& GetEmptyEmitter() { return s_emptyEmitter; }
    static zCScriptParser* GetParser() { return s_parser; }
    static zCMesh*  GetQuadMesh() { return s_quadMesh; }
    static zCMesh*  GetTriMesh() { return s_triMesh; }

    // ---- emitters ----
    void            AssignEmitter(zCPFXEmitter* proto, int copy);   // null: nothing; particles stay
    void            AssignEmitterByName(const zTEXT& name, int copy); // cut at ".", upper case; unknown: nothing
    void            ReleaseEmitter();
    void            ResetClocks();
    void            EndEmission();                              // this effect stops emitting; particles run out
    void            FreeAllParticles();
    zCPFXEmitter*   GetEmitter() const { return emitter; }
    int             IsEmissionOver() const { return emitter->oneShot || emissionEnded; }

    // ---- emission (zParticleFX_Emit.cpp) ----
    void            EmitFrameParticles();                       // one step; nothing without an owner vob
    int             CountNewParticles();                        // advances the rate keys
    float           EvalShapeScale();                           // advances the shape keys
    void            UpdateFollowUp();                           // at most one clock step per frame

    // ---- the visual ----
    int             Render(zTRenderContext& renderContext) override;
    bool            HasLocalBBox() const override { return false; }
    zAABB3D         GetBBox3D() override;                       // without particles: around the owner now
    zTEXT           GetVisualName() override;                   // name + ".pfx"; "" for the empty emitter
    bool            IsFinished() override { return finished != 0; }
    void            SetOwnerVob(zCVob* vob) override;
    bool            CanTestVisibility() override { return false; }
    zCObject*       AddRef() override { return this; }
    int             GetRefCtr() const override { return 0; }

    int             CountLiveParticles() const;

    // ---- the data, in this order ----
    zTParticle*     particles = nullptr;                        // newest first
    float           rateKeyTime = 0.0f;
    float           rateFraction = 0.0f;
    float           followUpTimer = 0.0f;
    int             followUpDone = 0;
    float           shapeKeyTime = 0.0f;
    float           walkPos = 0.0f;
    float           walkStep = 0.0f;
    zCPFXEmitter*   emitter;
    int             ownsEmitter = 0;
    int             keepAlive = 0;
    zAABB3D         bbox;
    zCVob*          ownerVob = nullptr;
    int             finished = 0;
    int             bboxCountdown = 0;
    int             emissionEnded = 0;                          // EndEmission, or rate keys ran out
    float           followUpClockTime = -1.0f;                  // frame-clock time of the last follow-up step

    // The spread position and step shared by the emission steps.
    static float    s_spreadPos;
    static float    s_spreadStep;

private:
    zCParticleFX*   nextEffect = nullptr;                       // every effect in memory
    zCParticleFX*   prevEffect = nullptr;

    void            RemoveDeadParticles(float now);
    void            DrawParticle(zTParticle& p, const zMAT4& view, zCMesh* mesh, int clipFlags, int numFrames,
                                 float frameStep);
    void            MoveParticle(zTParticle& p, float dt, const zVEC3& gravityStep, bool collide);
    void            SetBoxAroundOwner();

    static zTParticle* s_pool;
    static zTParticle* s_freeList;
    static zCMesh*  s_quadMesh;
    static zCMesh*  s_triMesh;
    static zCScriptParser* s_parser;
    static zCPFXEmitter s_emptyEmitter;
    static zCParticleFX* s_effects;
    static int      s_numEffects;
};

// The effect layer's class list (registered after the world's).
std::span<const zTClassEntry> zGetParticleFXClassList();
