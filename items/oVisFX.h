// ============================================================================
//  oVisFX.h - script-defined visual effects of spells
//
//  CFXVis_Base is one effect: an AI object owning a vob of its own that
//  carries the effect's visual and moves it along a trajectory from an
//  origin towards a target. What it looks like and how it moves comes from an
//  instance of the script class CFX_BASE in "visualfx.src", bound into the
//  block below; emitter keys (instances of C_PARTICLEFXEMITKEY named after
//  the effect) change it when it enters a phase.
//
//  The script set has a parser of its own, made by InitVisualFXParser at
//  start-up. A set whose CFX_BASE or C_PARTICLEFXEMITKEY has another size
//  than the engine's block binds nothing (reported once).
// ============================================================================
#pragma once

#include "oVisFX_Trajectory.h"
#include "zAIBase.h"
#include "zScriptBlock.h"
#include "zSound.h"

#include <cstdint>
#include <span>

class zCScriptParser;
class zCVob;
class zCWorld;
struct zTClassEntry;

// The script class CFX_BASE: exactly these 42 members in this order.
struct oSVisFXBlock {
    zSTRINGSLOT     visName_S;                  //   0 VISNAME
    zSTRINGSLOT     visSize_S;                  //  16 VISSIZE_S
    float           visAlpha;                   //  32
    zSTRINGSLOT     visAlphaBlendFunc_S;        //  36
    int32_t         visTexAniFPS;               //  52
    int32_t         visDecalFlag;               //  56
    zSTRINGSLOT     emKeyMode_S;                //  60 NONE TIME POS
    zSTRINGSLOT     emTrjMode_S;                //  76 FIXED TARGET LINE SPLINE RANDOM
    zSTRINGSLOT     emTrjOriginNode;            //  92
    zSTRINGSLOT     emTrjTargetNode;            // 108
    int32_t         emTrjReserved;              // 124
    int32_t         emTrjNumKeys;               // 128
    int32_t         emTrjNumKeysVar;            // 132
    float           emTrjAngleElevVar;          // 136 degrees
    float           emTrjAngleHeadVar;          // 140 degrees
    float           emTrjKeyDistVar;            // 144
    zSTRINGSLOT     emTrjLoopMode_S;            // 148 RESTART PINGPONG
    zSTRINGSLOT     emTrjEaseFunc_S;            // 164 LINEAR SINE EXP
    float           emTrjEaseVel;               // 180
    int32_t         emTrjStayAtEnd;             // 184
    float           emTrjDynUpdateDelay;        // 188 seconds
    int32_t         emTrjDraw;                  // 192
    zSTRINGSLOT     emFXCreate_S;               // 196
    zSTRINGSLOT     emFXInvestOrigin_S;         // 212
    zSTRINGSLOT     emFXInvestTarget_S;         // 228
    float           emFXTriggerDelay;           // 244 seconds
    int32_t         emFXCreateDownTrj;          // 248
    zSTRINGSLOT     emActionCollDyn_S;          // 252 BOUNCE CREATE CREATEONCE COLLIDE
    zSTRINGSLOT     emActionCollStat_S;         // 268 BOUNCE CREATE COLLIDE
    zSTRINGSLOT     emFXCollStat_S;             // 284
    zSTRINGSLOT     emFXCollDyn_S;              // 300
    zSTRINGSLOT     emFXCollStatAlign_S;        // 316 COLLISIONNORMAL
    zSTRINGSLOT     emFXCollDynAlign_S;         // 332 COLLISIONNORMAL
    int32_t         emCheckCollision;           // 348
    float           emInvestNextKeyDuration;    // 352 seconds
    zSTRINGSLOT     emVelocity_S;               // 356 vector
    zSTRINGSLOT     emRotationVel_S;            // 372 vector, degrees per second
    float           emTrjTargetRange;           // 388 metres
    float           emTrjTargetAzi;             // 392 degrees
    float           emTrjTargetElev;            // 396 degrees
    zSTRINGSLOT     lightPresetName;            // 400
    zSTRINGSLOT     sfxID;                      // 416
};
static_assert(sizeof(oSVisFXBlock) == 432);
static_assert(offsetof(oSVisFXBlock, emTrjNumKeys) == 128 && offsetof(oSVisFXBlock, emTrjEaseVel) == 180 &&
              offsetof(oSVisFXBlock, emCheckCollision) == 348 && offsetof(oSVisFXBlock, lightPresetName) == 400 &&
              offsetof(oSVisFXBlock, sfxID) == 416);

// Derived values.
enum { zFXKEY_NONE = 0, zFXKEY_TIME = 1, zFXKEY_POS = 2 };
enum { zFXEASE_LINEAR = 0, zFXEASE_SINE = 1, zFXEASE_EXP = 2 };
enum { zFXLOOP_NONE = 0, zFXLOOP_RESTART = 1, zFXLOOP_PINGPONG = 2 };
enum { zFXCOLL_COLLIDE = 1, zFXCOLL_BOUNCE = 2, zFXCOLL_CREATE = 4, zFXCOLL_CREATEONCE = 8 };

constexpr int kFXEmitKeyBlockSize = 312;                        // C_PARTICLEFXEMITKEY
constexpr int kFXMaxInvestLevel = 20;

// The script class C_PARTICLEFXEMITKEY: exactly these 30 members in this order.
struct oSEmitKeyBlock {
    zSTRINGSLOT     visName_S;                  //   0 VISNAME
    float           visSizeScale;               //  16
    float           scaleDuration;              //  20 seconds
    float           pfx_emitRate;               //  24
    int32_t         pfx_rateSmooth;             //  28
    int32_t         pfx_rateLoop;               //  32
    float           pfx_timeScale;              //  36
    zSTRINGSLOT     pfx_accel_S;                //  40 vector
    zSTRINGSLOT     pfx_shpDim_S;               //  56 vector; the first word the value
    int32_t         pfx_shpVolume;              //  72
    float           pfx_shpScaleRate;           //  76
    float           pfx_shpWalkSpeed;           //  80
    zSTRINGSLOT     pfx_shpOffset_S;            //  84 vector
    zSTRINGSLOT     pfx_shpDistrib_S;           // 100 kept for the editor's copies
    zSTRINGSLOT     pfx_dirMode_S;              // 116 DIR TARGET MESH
    zSTRINGSLOT     pfx_dirFrame_S;             // 132 kept for the editor's copies
    zSTRINGSLOT     pfx_targetFrame_S;          // 148 "O..." the object's
    zSTRINGSLOT     pfx_targetPos_S;            // 164 vector
    float           pfx_velocity;               // 180
    float           pfx_lifeTime;               // 184
    zSTRINGSLOT     lightPresetName;            // 188
    float           lightRange;                 // 204
    zSTRINGSLOT     sfxID;                      // 208
    zSTRINGSLOT     emCreateFXID;               // 224
    zSTRINGSLOT     emVelocity_S;               // 240 vector
    float           emTrjEaseVel;               // 256
    zSTRINGSLOT     emRotationVel_S;            // 260 vector
    zSTRINGSLOT     emTrjPosMode_S;             // 276 not read
    zSTRINGSLOT     emTrjMode_S;                // 292 FIXED TARGET LINE SPLINE RANDOM
    int32_t         emCheckCollision;           // 308
};
static_assert(sizeof(oSEmitKeyBlock) == 312);
static_assert(offsetof(oSEmitKeyBlock, pfx_accel_S) == 40 && offsetof(oSEmitKeyBlock, pfx_velocity) == 180 &&
              offsetof(oSEmitKeyBlock, lightRange) == 204 && offsetof(oSEmitKeyBlock, emCheckCollision) == 308);

class CFXVis_Base;
class zCSoundFX;

// An emitter key: the changes an effect applies to itself when it enters a
// phase. The script block starts the object; the values below it are
// derived from its texts (ParseStrings) or taken from an effect.
class CEmitterKey : public oSEmitKeyBlock {
public:
                    CEmitterKey();
                    ~CEmitterKey();                             // a playing sound stopped, the sound released
                    CEmitterKey(const CEmitterKey&) = delete;
    CEmitterKey&    operator=(const CEmitterKey&) = delete;

    bool            SetByScript(const zTEXT& instanceName);     // unknown: Fatal 8000, nothing bound, false
    void            ParseStrings();
    void            SetDefaultByFX(CFXVis_Base* fx);            // a copy of the effect's current state
    zTEXT           GetName() const { return name; }
    void            Edit();                                     // the key console (game/oVisFXEditor.cpp)

    // Derived values.
    zVEC3           accel = zVEC3(0.0f), shpOffset = zVEC3(0.0f), targetPos = zVEC3(0.0f);
    zVEC3           shpDim = zVEC3(0.0f);
    float           shpDimValue = 0.0f;
    zVEC3           velocity = zVEC3(0.0f), rotationVel = zVEC3(0.0f);
    int             distribType = 0, dirMode = 1, dirFrame = 0, targetFrame = 0, trjFlags = 0;
    int             fromEmitter = 0;                            // a base key that holds an emitter's values

    zTEXT           name;
    zCSoundFX*      sfx = nullptr;
    zTSoundHandle   sfxHandle = 0;
};

// The three numbers of a vector text, blank-separated; missing or
// non-finite words read 0.
zVEC3 zFXReadVector(const zTEXT& text);
// A text field upper-cased in place (an unset one stays unset); the text.
zTEXT zFXUpperSlot(zSTRINGSLOT& slot);
// The trajectory flags of the words a text contains.
int zFXTrajectoryFlags(const zTEXT& upperText);

class zCDecal;
class zCVisual;
class zCVobLight;

class CFXVis_Base : public zCAIBase {
    zCLASS_DECLARATION(CFXVis_Base)
public:
                    CFXVis_Base();
                    ~CFXVis_Base() override;

    // The script set: made on first use, reset on later calls, parsed and
    // linked, class sizes checked.
    static void     InitVisualFXParser();
    static zCScriptParser* GetParser();
    static void     FreeVisualFXParser();                       // shut-down and tests
    static bool     ScriptBlocksFit();                          // both classes have the engine's sizes

    // zCAIBase
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    int             CanCollideWith(zCVob* other) override;
    void            OnCollision(const zTCollisionReport& report, int& restart) override;   // OnVobCollision

    // The effect's own operations, in slot order.
    virtual void    Open();
    virtual void    SetOrigin(zCVob* origin);
    virtual void    SetTargetPosition(const zVEC3& position);
    virtual void    SetTarget(zCVob* target);
    virtual void    Init(zCArray<zCVob*> vobList);
    virtual void    Init(zCVob* origin, zCVob* target);
    virtual void    Init(zCVob* origin, const zVEC3& targetPosition);
    virtual void    InvestNext();
    virtual void    SetInvestLevel(int level);
    virtual void    Cast();
    virtual void    Stop(int kill);                             // a second call is ignored
    virtual void    EmptyHook23(int, int, int) {}
    virtual int     IsFinished();
    virtual int     QueryReturnsZero() { return 0; }
    virtual void    SetByScript(const zTEXT& instanceName);
    virtual void    SetCollisionReaction(int on);
    virtual zCVob*  GetVob() const { return vob; }
    virtual void    Collide(int kill);                          // acts on every call
    virtual void    InitVisual(const zTEXT& visualName);
    virtual void    CalcTrajectory();

    zTEXT           GetName() const { return instanceName; }
    void            ParseStrings();
    int             FindKey(const zTEXT& text) const;           // first key named *_KEY_<text>, or -1
    void            ApplyEmitterKey(CEmitterKey* key);          // null or the last applied: nothing
    void            CreateBaseKey();
    void            ApplyPhaseKey(const zTEXT& phase);          // key mode TIME: the key FindKey finds
    void            SetCollisionCheck(int on);
    void            CreateFX(const zTEXT& name, zCVob* originVob, int level);
    void            CreateFXAtPos(const zTEXT& name, const zVEC3& position, int level);
    void            SetVisualShown(int on);
    void            StopInvestFX();
    void            ResetAllKeys();
    void            ReplaceLight(const zTEXT& presetName);      // the light vob deleted; a new one unless empty
    void            ReplaceSound(const zTEXT& sfxIdentifier);   // the sound released; a new one started unless empty

    oSVisFXBlock    block;

    // Derived from the script texts by ParseStrings.
    int             keyMode = zFXKEY_TIME;
    int             trjFlags = 0;
    int             collStat = 0, collDyn = 0;
    int             ease = zFXEASE_LINEAR;
    int             loopMode = zFXLOOP_RESTART;
    zVEC3           velocity = zVEC3(0.0f), rotationVel = zVEC3(0.0f), visSize = zVEC3(0.0f);

    // Run time.
    zTEXT           instanceName;
    int             investLevel = 0;
    int             isOpen = 0, isCast = 0, collided = 0, visualShown = 0, killRequested = 0, initialised = 0;
    float           age = 0.0f, keyTime = 0.0f, recalcTime = 0.0f, stopTimer = 0.0f;
    float           pathDistance = 0.0f, pathParam = 0.0f, pathDir = 1.0f;
    zVEC3           moveDir = zVEC3(0.0f, 0.0f, 1.0f);
    CFXTrajectory   trajectory;
    zCArray<CEmitterKey*> keys;
    CEmitterKey*    activeKey = nullptr;                        // owned by the key list or the base key
    CEmitterKey*    lastKey = nullptr;
    CEmitterKey*    baseKey = nullptr;                          // the values before any key was applied
    float           investNextTimer = 0.0f;
    zVEC3           curSize = zVEC3(0.0f), baseSize = zVEC3(0.0f), castSize = zVEC3(0.0f);
    zVEC3           targetPos = zVEC3(0.0f);
    int             decalSetting = 0;                           // the negation of VISDECALFLAG
    int             joined = 0;                                 // the own vob has carried this effect as its AI

    // The family: root and parent are the effect itself when it stands alone.
    CFXVis_Base*    root = this;
    CFXVis_Base*    parent = this;
    int             attached = 0;                               // in the parent's list of attached children
    zCArray<CFXVis_Base*> childrenOwnTrj;                       // children on paths of their own (the root's)
    zCArray<CFXVis_Base*> childrenAttached;                     // children that follow their parent
    CFXVis_Base*    investOrigin = nullptr;
    CFXVis_Base*    investTarget = nullptr;
    int             investOriginStarted = 0, investTargetStarted = 0;
    CFXVis_Base*    investOwner = nullptr;                      // the effect whose invest effect this is
    zCArray<zCVob*> targetVobs;                                 // Init with a vob list
    zCArray<int>    hitVobIDs;                                  // CREATEONCE: vobs already hit, by ID

    zCVisual*       GetVisual() const;                          // the visual InitVisual made while the vob shows it
    zCVobLight*     GetLight() const { return light; }
    zCSoundFX*      GetSound() const { return sfx; }

    // Origin and target are held by ID: a vob gone from its world is forgotten.
    zCVob*          GetOrigin() const;
    zCVob*          GetTarget() const;

    // ---- the effect editor (game/oVisFXEditor.cpp) ----
    void            OpenEditor();                               // the effect console on this effect
    static int      s_editorDrawBBoxes;                         // every effect's vob draws its box
    static int      s_editorDrawTrajectories;                   // every effect draws its path
    static void     (*s_editorForget)(CFXVis_Base* fx);         // told by the destructor

    static float    EaseSine(float p);                          // (sin(p pi - pi/2) + 1) / 2
    static float    EaseExp(float p);                           // (2^(8p) - 1) / 255

protected:
    void            StartSound();
    void            DropLight();
    void            EndVisual(int kill);
    void            PrepareVob();
    bool            EnterWorld(zCWorld* world, bool poseAtFirstKey);
    void            SetUpDecal(zCDecal* decal);                 // the script's decal settings

    zCVob*          vob = nullptr;
    zCVobLight*     light = nullptr;
    zCSoundFX*      sfx = nullptr;
    int             sfxHandle = 0;
    zCVob*          origin = nullptr;
    int             originID = 0;
    zCWorld*        originWorld = nullptr;

private:
    void            InitValues();
    void            AddKeyIfKnown(const zTEXT& name);
    void            CreateChildren();
    void            MovePath(float dt);
    void            MoveByEase(float& param, float dt, float (*easeFunc)(float));
    void            StepChildren();
    void            CheckFreeAgain();
    void            StoreTarget(zCVob* t);
    void            LookUpNodes();
    zMAT4           OriginPose(zCVob* o) const;
    zMAT4           TargetPose(zCVob* t) const;
    zVEC3           DefaultTarget(const zMAT4& originPose) const;
    void            RandomPath(const zMAT4& originPose, const zVEC3& target);
    void            AimEmitter(const zVEC3& origin, const zVEC3& target);
    zCVob*          FindByID(zCVob* remembered, int id, zCWorld* world) const;
    void            InsertLight();
    void            StepKey(float dt);
    void            ApplyToEmitter(const CEmitterKey& key);
    void            ApplyLight(const CEmitterKey& key);
    void            ForgetChild(CFXVis_Base* child);
    bool            TakeOrigin(zCVob* o);
    void            InitDone();
    void            EnterPhase(const zTEXT& keyText);

    zCWorld*        world = nullptr;                            // the world the own vob entered
    int             vobID = 0, lightID = 0;
    zCVisual*       visual = nullptr;                           // the visual InitVisual made (the vob holds it)
    zCVob*          target = nullptr;
    int             targetID = 0;
    zCWorld*        targetWorld = nullptr;
    zTEXT           originNode, targetNode;                     // model nodes, found in Init and SetTarget
};

// Calls f on every effect of a child list; a child that leaves the list
// during the call starts the walk again from the first one.
template <class F>
void zFXForEachChild(zCArray<CFXVis_Base*>& list, F f)
{
    int guard = 0;
    for (int i = 0; i < list.GetNumInArray() && guard < 10000; i++, guard++) {
        const int count = list.GetNumInArray();
        f(list[i]);
        if (list.GetNumInArray() != count)
            i = -1;
    }
}

std::span<const zTClassEntry> zGetVisualFXClassList();
