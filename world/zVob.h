// ============================================================================
//  zVob.h - the vob: every object of a world that is not level geometry
//
//  Lights, sound emitters, level components, triggers, movers, waypoints and,
//  in the game layer, items, interactive objects and characters are vobs. A
//  vob holds its place as two transforms, its extent as two boxes, what it
//  shows (a visual, shared by reference count), what steers it (an AI object,
//  owned), its kind code, identity and name, its collision and physics
//  switches, its node in the world's vob tree, the BSP leaves it is filed in,
//  the vobs that touch it, its rigid body and its event relay (both owned).
//
//  Code tests `vobType` (zVOB_TYPE_...), never the run-time type.
//
//  Visual names lead to loaders that live in other layers: meshes to the
//  render layer's mesh loader, models, decals and particle effects to the
//  model and effect layer above the world. Each layer installs its entries in
//  zCVob::visualLoaders at start-up; a missing entry loads nothing.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBSP_Filing.h"
#include "zBVolume.h"
#include "zEventManager.h"
#include "zObject.h"
#include "zTree.h"

#include <cstdint>
#include <functional>

class zCAIBase;
class zCArchiver;
class zCAIManager;
class zCModelPrototype;
class zCPolygon;
class zCVisual;
class zCMesh;
class zCModelNodeInst;
class zCVobRigidBody;
class zCVobTreeNode;
class zCWorld;
class zFILE;

// Collision volume kinds (zCVob::collisionVolume)
enum {
    zVOB_CDVOLUME_NONE       = 0,       // no visual, or neither mesh nor model
    zVOB_CDVOLUME_MODEL      = 1,
    zVOB_CDVOLUME_SMALL_MESH = 2,       // mesh box volume below zVOB_SMALL_MESH_VOLUME
    zVOB_CDVOLUME_LARGE_MESH = 3,       // bigger meshes; movers
    zVOB_CDVOLUME_TOUCH_ONLY = 4,       // triggers
};
constexpr float zVOB_SMALL_MESH_VOLUME = 200000.0f;

// Visual camera alignment (zCVob::visualCamAlign)
enum {
    zVISUAL_CAMALIGN_NONE = 0,
    zVISUAL_CAMALIGN_YAW  = 1,          // turned about the vertical axis only
    zVISUAL_CAMALIGN_FULL = 2,
};

// Sleep modes (zCVob::sleepMode)
enum {
    zVOB_SLEEPING      = 0,
    zVOB_AWAKE         = 1,
    zVOB_AWAKE_DOAI_ONLY = 2,
};

// What the collision code hands to an AI object's OnCollision.
struct zTCollisionReport {
    int             kind = 0;                                   // 0 the level, 1 another vob
    zCArray<zCPolygon*>* polyList = nullptr;                   // the polygons hit (level); null for vobs
    zVEC3           moveDelta = zVEC3(0.0f);
    zVEC3           normal = zVEC3(0.0f);
    float           minDot = 0.0f;                              // level: smallest normal . polygon normal
    zCVob*          otherVob = nullptr;                         // vob collisions: the other vob
    zVEC3           contactPoint = zVEC3(0.0f);                 // halfway between the two world positions
    zVEC3           reserved = zVEC3(0.0f);
};

// The loaders behind visual names (see the banner).
struct zTVobVisualLoaders {
    zCVisual*       (*loadMesh)(const zTEXT& name) = nullptr;  // ".3DS"/".BSP": one reference for the caller, or null
    zCModelPrototype* (*loadModelPrototype)(const zTEXT& name) = nullptr;  // ".MDS": the prototype, or null
    zCVisual*       (*createModel)(zCModelPrototype* prototype) = nullptr; // a new model on the prototype
    zCVisual*       (*createDecal)(const zTEXT& textureName) = nullptr;    // ".TGA": a new decal showing it
    zCVisual*       (*createParticleFX)(const zTEXT& name) = nullptr;      // ".PFX": a new effect of that name
};

// The lines of a block of the old text form, read up to the "}" that closes
// the first "{": a line holding "{" or "}" only moves the depth, every other
// line goes upper-cased to `parse`. False when the file ended first.
bool zReadBracedLines(zFILE& file, const std::function<void(const zTEXT& upperLine)>& parse);

// ----------------------------------------------------------------------------
//  zCVob
// ----------------------------------------------------------------------------
class zCVob : public zCObject, public zCEventInterface, public zCBspVob {
    zCLASS_DECLARATION(zCVob)
public:
                    zCVob();
                    ~zCVob() override;                          // detaches first; frees what it owns
                    zCVob(const zCVob&) = delete;
    zCVob&          operator=(const zCVob&) = delete;

    // ---- virtual operations after those of zCObject, in slot order (7..20) ----
    virtual void    FrameHook() {}                              // once per frame while awake
    virtual void    TimerHook() {}                              // when the vob timer is due
    virtual zCAIManager* GetAIManager() { return nullptr; }
    virtual void    PostLoadHook() {}                           // after the world's vob tree was read
    virtual int     GetCharacterKind() { return 0; }
    virtual void    SetSleepMode(int mode);                     // zVOB_SLEEPING / _AWAKE / _AWAKE_DOAI_ONLY
    virtual void    SetVisual(const zTEXT& visualName);         // by extension; unknown: Fatal, then none
    virtual void    SetVisual(zCVisual* visual);                // one reference held; null clears
    virtual int     QueryReturnsZero() { return 0; }
    virtual zTEXT   GetEmptyTextA() { return zTEXT(); }         // archived as "presetName"
    virtual zTEXT   GetEmptyTextB() { return zTEXT(); }
    virtual int     QueryWithArgReturnsZero(int /*arg*/) { return 0; }
    virtual void    WriteTextProps(zFILE& /*file*/, int /*passedOn*/) {}   // subclass part of the text form
    virtual void    ReadTextProps(zFILE& /*file*/, int /*passedOn*/) {}

    // ---- archive form (zVob_Archive.cpp) ----
    void            Archive(zCArchiver& arc) override;          // savegames add sleep mode and physics
    void            Unarchive(zCArchiver& arc) override;
    // Objects of the wrong class met while reading an archive are reported
    // and kept aside until the whole archive is read (a later entry may refer
    // to them); then this lets them go. Vobs that entered a world stay.
    static void     PutObjectAside(zCObject* object, const char* entry);  // entry null: no report
    static void     ReleaseObjectsReadAside();                  // and forgets what was held
    // What the read holds and frees itself (the world being read, the AIs
    // vobs took): never put aside, never taken twice.
    static void     HoldWhileReading(const zCObject* object);
    static bool     IsHeldWhileReading(const zCObject* object);
    static void     LetGoWhileReading(const zCObject* object);  // it is being destroyed

    // ---- the old text form: a block of "name (value)" lines ----
    void            WriteTextBlock(zFILE& file, int passedOn);  // header, properties, subclass and visual parts
    zTEXT           GetPropertyText();                          // the property lines with their braces
    void            ReadTextBlock(zFILE& file, int passedOn, int visualSwitch, int skipHooks);
                                                                // after the header and the outer "{"
    void            ParseTextProperty(const zTEXT& line);       // one upper-cased line
    zTEXT           GetVisualCamAlignText() const;              // "NONE", "YAW", "FULL"
    void            SetVisualCamAlignText(const zTEXT& text);   // YAW before FULL; else NONE

    // ---- the events: a plain vob ignores all of them ----
    void            OnTrigger(zCVob* /*otherVob*/) override {}
    void            OnUntrigger(zCVob* /*otherVob*/) override {}
    void            OnTouch(zCVob* /*otherVob*/) override {}
    void            OnUntouch(zCVob* /*otherVob*/) override {}
    void            OnTouchLevel() override {}
    void            OnDamage(zCVob* /*otherVob*/, float /*damage*/) override {}

    zCEventManager* GetEventManager() const { return eventManager; }   // where senders deliver events

    // ---- creation by kind code (text worlds) ----
    // A light for 1, a sound vob for 2, a level component for 3, a waypoint
    // for 7; other codes the game layer's createVobHook may make
    // (madeByHook 1), else a plain vob. vobType is always set to the code.
    static zCVob*   CreateVobOfType(int type, int& madeByHook);

    // ---- identity ----
    void            SetName(const zTEXT& name);                 // empty: no name
    zTEXT           GetName() const;                            // empty when unnamed
    void            SetID(int id);                              // keeps the next free ID above it
    int             GetID() const { return vobID; }
    static int      GetNextFreeVobID() { return nextFreeVobID; }
    static void     ResetNextFreeVobID() { nextFreeVobID = 0; } // world loaders: IDs restart from the file's

    // ---- visual, boxes, collision ----
    void            UpdateCollisionVolume();                    // from the visual's kind and box
    void            UpdateBBoxFromVisual();                     // both boxes; nothing without a visual
    void            SetStaticCollision(bool on) { cdStatic = on; }
    void            SetDynamicCollision(bool on) { cdDyn = on; }
    void            EnablePhysics(bool on);                     // static vobs: nothing; stops the body's motion

    zVEC3           GetWorldPosition() const    { return trafoOSToWS.GetTranslation(); }
    zVEC3           GetWorldAtVector() const    { return trafoOSToWS.GetZAxis(); }
    zVEC3           GetWorldRightVector() const { return trafoOSToWS.GetXAxis(); }
    void            GetWorldPositionXYZ(float& x, float& y, float& z) const;

    // ---- leaving a world ----
    void            DetachFromWorld();                          // touch partners told, children to the parent
    void            DetachSubtreeFromWorld(zCVobTreeNode* node = nullptr);  // every vob of the subtree; tree unchanged

    zTEXT           GetDebugDescription() const;                // one line for the vob tree dump

    // ---- the movement bracket (zVob_Move.cpp) ----
    // Every change of trafo runs between BeginMovement and EndMovement; only
    // one vob with collision may be inside a bracket at a time. A refused
    // bracket puts trafo back at EndMovement, so the transforms never disagree.
    void            BeginMovement();
    void            EndMovement();
    bool            IsInMovement() const { return movementMode != 0; }
    void            SetInMovement(bool on);                     // mode 1 or 0; the class-wide flag follows
    void            SetInMovementMode(int mode);                // 2 on either side: only the mode changes
    void            RollbackMovement();                         // the saved transforms and box back
    zVEC3           GetMovementStartPosition() const;           // where the open bracket began; else the present place
    bool            DetectCollisions(bool withPhysics, int testType);   // a test at the current place, no response
    bool            DetectStaticCollision(int testType, float fraction);
    bool            DetectDynamicCollision(int testType);
    void            CollisionResponse(int& restart, int retryCount);
    float           GetCollisionRadius();                       // the search step; -1 without a visual
    void            UpdateTrafoWorld();                         // trafoOSToWS from the parent vob and trafo
    void            CalcGroundPoly();                           // groundPoly below the vob, or null

    // ---- transform operations (zVob_Move.cpp); angles in degrees ----
    // Each opens a bracket unless the vob is already in one.
    void            Translate(float dx, float dy, float dz);    // in parent space
    void            Translate(const zVEC3& d) { Translate(d.x, d.y, d.z); }
    void            TranslateLocal(float dx, float dy, float dz);   // along the vob's own axes
    void            TranslateLocal(const zVEC3& d) { TranslateLocal(d.x, d.y, d.z); }
    void            RotateAroundWorldAxis(const zVEC3& axis, float angle);  // about its origin, axis in parent space
    void            RotateLocal(const zVEC3& axis, float angle);
    void            TurnLocalX(float angle);
    void            TurnLocalY(float angle);
    void            TurnLocalZ(float angle);
    void            SetLocalPosition(const zVEC3& position);
    void            SetWorldPosition(const zVEC3& position);
    void            SetLocalTransform(const zMAT4& matrix);
    void            SetWorldTransform(const zMAT4& matrix);
    void            ClearRotation();
    void            FaceDirection(const zVEC3& at);             // unit at-vector; straight up/down keeps the right axis
    void            FaceWorldPoint(const zVEC3& point);
    void            PlaceFacing(const zVEC3& position, const zVEC3& at);   // no rotation, at position, facing position + at
    void            MakeUpright();                              // same heading, no pitch or roll
    void            FaceWorldPointUpright(const zVEC3& point);
    void            FaceVobUpright(zCVob* vob);
    float           DistanceTo(const zCVob* vob) const;
    float           DistanceSquaredTo(const zCVob* vob) const;

    // ---- per frame (zVob_Frame.cpp) ----
    // The awake vob's pass: physics, model, AI, FrameHook, timer. Returns 0;
    // the vob may be gone afterwards when its AI asked for deletion.
    int             DoFrameActivity();
    void            SetAsleep(bool asleep) { SetSleepMode(asleep ? zVOB_SLEEPING : zVOB_AWAKE); }
    // TimerHook fires once, on the first pass at or after now + delay (0: the
    // next pass), then the timer is disarmed. A vob that never set it gets none.
    void            SetTimer(float delayMs);
    void            ClearTimer() { timerArmed = 0; }
    bool            IsTimerArmed() const { return timerArmed != 0; }
    zVEC3           GetCurrentVelocity();                       // body with physics, else the model's root, else 0

    // ---- model nodes (zVob_Frame.cpp; models reached through zmodelCalls) ----
    zMAT4           GetModelNodeWorldTransform(const zTEXT& nodeName);
    zMAT4           GetModelNodeWorldTransformByNode(zCModelNodeInst* node);   // null: trafoOSToWS
    struct zTModelHit {
        zCVob*      vob = nullptr;
        zCArray<zCModelNodeInst*> nodeHitList;                  // the hit model's nodes that were touched
        zVEC3       contactPoint = zVEC3(0.0f);
    };
    // Records (owned by the caller: delete them) for the vobs the node touches; new ones in front.
    void            CollectVobsHitByModelNode(zCModelNodeInst* node, bool wantContacts, zCArray<zTModelHit*>& hits);

    // ---- what the BSP renderer asks of a vob (zVob_Render.cpp) ----
    // Its screen rectangle and the approximate length are zCBspVob's.
    // The ground shadow's size for a box this high above the ground: none
    // from kGroundShadowMaxHeight up; factor 1 - h/190, at most 0.9; sides >= 10.
    static bool     GetGroundShadowSize(float heightAboveGround, const zAABB3D& box, float& width, float& depth);
    static constexpr float kGroundShadowMaxHeight = 190.0f;
    // Draws the visual through the active camera, which holds the vob's
    // object-to-camera transform; non-zero when drawn.
    int             Render();
    void            CollectLights(zCArray<zCBspVob*>& lights);  // a light: itself; else those of its leaves
    // The screen-facing quad drawn before a visual hidden last time:
    // 0 hidden, otherwise visible.
    int             TestVisibilityZTest();
    // The shadow under models: the engine start-up loads its mesh (a test may
    // pass one built in code; the class keeps one reference). Non-zero: drawn.
    static void     LoadGroundShadowMesh(zCMesh* mesh = nullptr);
    static zCMesh*  GetGroundShadowMesh();
    int             RenderGroundShadow();
    static constexpr float kGroundShadowMaxDistance = 2500.0f;  // models farther away draw none

    // ---- the data, in this order; read directly by the world and movement code ----
    // (the world transform and box, the kind, the leaves, the ground polygon
    // and the render stamp are the zCBspVob part, which the BSP reads too).
    // The small fields share words so that the vob keeps the size the
    // compiled scripts know (zVob.cpp).
    zCVobTreeNode*  vobTreeNode = nullptr;                      // null while in no tree
    zMAT4           trafo;                                      // local: relative to the parent vob (or the world)
    zAABB3D         bbox3DLocal;
    zCAIBase*       ai = nullptr;                               // owned
    int             vobID = 0;
    int             sleepMode = zVOB_SLEEPING;
    zCWorld*        homeWorld = nullptr;
    zTEXT*          vobName = nullptr;                          // owned; null when unnamed
    uint16_t        emergencyStopCounter = 0;
    uint8_t         showVisual : 1;
    uint8_t         drawBBox3D : 1;
    uint8_t         visualAlphaEnabled : 1;
    uint8_t         physicsEnabled : 1;
    uint8_t         staticVob : 1;                              // physics cannot be switched on
    uint8_t         ignoredByTraceRay : 1;
    uint8_t         cdStatic : 1;                               // collides with the level
    uint8_t         cdDyn : 1;                                  // collides with other vobs
    uint8_t         visibleInLastTest : 1;                      // second byte
    uint8_t         movementMode = 0;                           // 0 still, 1 in a bracket with collision, 2 without
    uint8_t         collisionClass = 0;                         // collision response: 1 NPCs, 2 items and missiles, 3 mobs
    uint8_t         timerArmed = 0;                             // TimerHook due at timerDue (0 is a valid time)
    uint8_t         movementRefused = 0;                        // BeginMovement refused: EndMovement restores trafo
    zCVisual*       visual = nullptr;                           // one reference held
    int             visualCamAlign = zVISUAL_CAMALIGN_NONE;
    float           visualAlpha = 1.0f;                         // opacity while visualAlphaEnabled
    zCArray<zCVob*> touchVobList;                               // vobs touching this one now
    // The vobs whose passes ran just after and just before this one's last
    // time: frames keep their order, so the next pass's data is asked for
    // while this one runs. Each link is cleared when its vob is destroyed.
    zCVob*          frameNext = nullptr;
    zCVob*          framePrev = nullptr;
    zCVobRigidBody* rigidBody = nullptr;                        // owned, always present
    int             collisionVolume = zVOB_CDVOLUME_NONE;
    float           timerDue = 0.0f;                            // frame-clock ms; 0 when never set
    zCEventManager* eventManager = nullptr;                     // owned
    zMAT4           refusedTrafo;                               // trafo before the refused bracket

    // ---- class-wide state ----
    static int      nextFreeVobID;                              // the ID of the next constructed vob
    static void     (*createVobHook)(int type, zCVob*& vob);   // the game layer's vobs by kind code
    static int      ignoreVisuals;                              // while non-zero SetVisual does nothing
    static zCVob*   renderedVob;                                // the vob whose visual is being drawn
    static int      movingVobFlag;                              // a vob is inside a movement bracket with collision
    static int      numCollisionChecks;                         // brackets that ran the collision part (statistics)
    static zCVob*   frameRanLast;                               // the vob whose pass began last; null when gone
    static zTVobVisualLoaders visualLoaders;

private:
    void            RemoveFromTouchLists();                     // partners forget this vob and get OnUntouch
    void            RemoveFromVobTree();                        // children move up, own node deleted
    void            RemoveFromBsp();                            // out of every leaf
    void            LeaveWorld();                               // asleep, out of the BSP, no home world
    zCVisual*       CreateVisualByName(const zTEXT& upperName, bool& keepVisual);
    void            UpdateBoxesForMove();                       // both boxes for the current world transform
    struct zTFreePlace;                                         // what the search for a free place found
    zTFreePlace     SearchFreePlace();                          // how far the vob gets along its move before a hit
    bool            RespondToCollision(const zTFreePlace& place, int retryCount);  // true: EndMovement starts again
    void            SendTouchEvents();                          // partners found now against the last ones
    void            ApplyFramePhysics();                        // the physics step of the per-frame pass
    void            ApplyModelRootMotion();                     // the model step of the per-frame pass
    void            FollowInFrameOrder();                       // this pass comes after frameRanLast's
    void            LeaveFrameOrder();                          // no link to this vob remains

    static zCEventInterface* EventInterfaceOf(zCVob* vob) { return vob; }
};
