// ============================================================================
//  oVisFX_Phases.cpp - an effect's life: its vob in the world, the visual,
//  light and sound, the phases from Open to Stop, children, invest effects
//  and effects made by effects
//
//  Who owns an effect: once its vob carries it as its AI, the vob does (the
//  world deletes the vob, the vob its AI). Before that its maker does: a
//  parent deletes the children and invest effects that never joined a vob,
//  and CreateFX deletes what could not enter a world.
// ============================================================================
#include "oVisFX.h"

#include "zDecal.h"
#include "zError.h"
#include "zParser.h"
#include "zParticleFX.h"
#include "zRenderer.h"
#include "zSound.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"

#include <cmath>

namespace {

// Children bind children while they are bound; a script whose effects make
// each other would never end.
int s_bindDepth = 0;
constexpr int kMaxBindDepth = 8;

float Num01(float v) { return std::isfinite(v) ? v : 0.0f; }

bool Known(const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    return !upper.empty() && CFXVis_Base::GetParser() && CFXVis_Base::GetParser()->GetIndex(upper) >= 0;
}

void RemoveFrom(zCArray<CFXVis_Base*>& list, CFXVis_Base* fx)
{
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i] == fx) {
            list[i] = list[list.GetNumInArray() - 1];           // the last one takes its place
            list.numInArray--;
            return;
        }
}

// Both lists, own-trajectory children first.
template <class F>
void ForEachChildOf(CFXVis_Base& fx, F f)
{
    zFXForEachChild(fx.childrenOwnTrj, f);
    zFXForEachChild(fx.childrenAttached, f);
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------
CFXVis_Base::CFXVis_Base()
{
    InitValues();
    vob = new zCVob();
}

void CFXVis_Base::ForgetChild(CFXVis_Base* child)
{
    RemoveFrom(childrenOwnTrj, child);
    RemoveFrom(childrenAttached, child);
}

CFXVis_Base::~CFXVis_Base()
{
    if (s_editorForget)
        s_editorForget(this);
    // The family lets go: children that never joined a vob go with this effect.
    for (zCArray<CFXVis_Base*>* list : { &childrenAttached, &childrenOwnTrj })
        while (list->GetNumInArray() > 0) {
            CFXVis_Base* child = (*list)[list->GetNumInArray() - 1];
            list->numInArray--;
            child->parent = child;
            if (child->root == this)
                child->root = child;
            for (int j = 0; j < child->childrenAttached.GetNumInArray(); j++)
                if (child->childrenAttached[j]->root == this)
                    child->childrenAttached[j]->root = child->childrenAttached[j];
            if (!child->joined)
                delete child;
        }
    for (int i = 0; i < keys.GetNumInArray(); i++)
        delete keys[i];
    keys.numInArray = 0;
    delete baseKey;
    baseKey = activeKey = lastKey = nullptr;

    DropLight();
    // The own vob: when it carries this effect the vob is deleting it (or
    // the world is); else it is taken out and deleted here.
    if (vob) {
        if (vob->ai == this) {
            if (vob->homeWorld) {
                vob->homeWorld->TakeOutVob(vob);
                vob->ai = nullptr;
                vob->Release();
            }
        } else if (!vob->homeWorld) {
            vob->Release();
        }
        vob = nullptr;
    }
    if (sfx) {
        if (sfxHandle && zsound)
            zsound->StopSound(sfxHandle);
        sfx->Release();
        sfx = nullptr;
    }
    if (parent && parent != this)
        parent->ForgetChild(this);
    if (investOwner) {
        if (investOwner->investOrigin == this)
            investOwner->investOrigin = nullptr;
        if (investOwner->investTarget == this)
            investOwner->investTarget = nullptr;
    }
    StopInvestFX();
    for (CFXVis_Base** fx : { &investOrigin, &investTarget })
        if (*fx && !(*fx)->joined)
            delete *fx;                                         // never started: nothing else holds it
        else if (*fx)
            (*fx)->investOwner = nullptr;
    investOrigin = investTarget = nullptr;
}

// ---- children and invest effects -------------------------------------------------------------
void CFXVis_Base::CreateChildren()
{
    if (s_bindDepth >= kMaxBindDepth) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": effects made by effects nest deeper than " +
                   zTEXT(kMaxBindDepth) + ", no more children");
        return;
    }
    s_bindDepth++;
    zTEXT child = block.emFXCreate_S.Get();
    child.ToUpper();
    if (block.emFXCreate_S.IsSet())
        block.emFXCreate_S.Set(child);
    if (Known(child)) {
        CFXVis_Base* fx = new CFXVis_Base;
        fx->root = root;
        if (block.emFXCreateDownTrj) {
            fx->SetByScript(child);
            fx->parent = root;
            root->childrenOwnTrj.Append(fx);
        } else {
            fx->parent = parent;
            fx->attached = 1;
            fx->SetByScript(child);
            parent->childrenAttached.Append(fx);
        }
    }
    for (auto [name, fx] : { std::pair{ block.emFXInvestOrigin_S.Get(), &investOrigin },
                             std::pair{ block.emFXInvestTarget_S.Get(), &investTarget } })
        if (Known(name) && !*fx) {
            *fx = new CFXVis_Base;
            (*fx)->investOwner = this;
            (*fx)->SetByScript(name);
        }
    s_bindDepth--;
}

void CFXVis_Base::StopInvestFX()
{
    for (CFXVis_Base* fx : { investOrigin, investTarget })
        if (fx && fx->joined)
            fx->Stop(1);
}

void CFXVis_Base::CreateFX(const zTEXT& name, zCVob* originVob, int level)
{
    if (!Known(name))
        return;
    if (!originVob || !originVob->homeWorld) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": " + name + " has an origin in no world, not made");
        return;
    }
    CFXVis_Base* fx = new CFXVis_Base;
    fx->SetByScript(name);
    fx->Init(originVob, GetTarget());
    if (level)
        fx->SetInvestLevel(level);
    fx->Cast();
    if (!fx->joined)
        delete fx;                                              // nothing holds it: it could not show
}

void CFXVis_Base::CreateFXAtPos(const zTEXT& name, const zVEC3& position, int level)
{
    if (!Known(name))
        return;
    if (!vob->homeWorld) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": " + name + " made at a place in no world, not made");
        return;
    }
    CFXVis_Base* fx = new CFXVis_Base;
    fx->SetByScript(name);
    fx->Init(vob, position);
    if (level)
        fx->SetInvestLevel(level);
    fx->Cast();
    if (!fx->joined) {
        delete fx;
        return;
    }
    fx->origin = fx->vob;
    fx->originID = fx->vob->GetID();
    fx->originWorld = fx->vob->homeWorld;
}

// ---- the visual ---------------------------------------------------------------------------------
namespace {

// A mesh, model or decal by file name, as the vob's loaders make them; null
// when there is none of that name (the caller keeps what it shows).
zCVisual* LoadVisual(const zTEXT& name)
{
    const zTVobVisualLoaders& load = zCVob::visualLoaders;
    if (name.Search(".3DS") >= 0)
        return load.loadMesh ? load.loadMesh(name) : nullptr;
    if (name.Search(".MDS") >= 0) {
        zCModelPrototype* prototype = load.loadModelPrototype ? load.loadModelPrototype(name) : nullptr;
        return prototype && load.createModel ? load.createModel(prototype) : nullptr;
    }
    return load.createDecal ? load.createDecal(name) : nullptr;
}

}  // namespace

// ---- the visual ------------------------------------------------------------------------------
void CFXVis_Base::InitVisual(const zTEXT& visualName)
{
    if (!vob->homeWorld)
        return;
    zTEXT name = visualName;
    name.ToUpper();
    if (name.empty() || (visual && vob->visual == visual && name == block.visName_S.Get()))
        return;
    block.visName_S.Set(name);

    zCVisual* made = nullptr;
    if (name.Search(".3DS") >= 0 || name.Search(".MDS") >= 0 || name.Search(".TGA") >= 0) {
        made = LoadVisual(name);
        if (!made) {
            zLOG::Warn("C: oVisFX: " + instanceName + ": no visual " + name + ", the old one stays");
            return;
        }
        vob->SetVisual(made);
        if (made->GetRefCtr() > 0)
            made->Release();                                    // the vob holds its own reference
        if (made->visualKind == zVISUAL_KIND_DECAL) {
            vob->visualCamAlign = zVISUAL_CAMALIGN_FULL;
            SetUpDecal(static_cast<zCDecal*>(made));
        }
        if (block.visAlpha >= 1.0f || made->visualKind == zVISUAL_KIND_DECAL) {
            vob->visualAlphaEnabled = 0;
        } else {
            vob->visualAlphaEnabled = 1;
            vob->visualAlpha = block.visAlpha;
        }
    } else {
        // A particle effect: the emitter of this invest level, else the plain one.
        zTEXT base = name;
        const size_t dot = base.find('.');
        if (dot != zTEXT::npos)
            base.erase(dot);
        zCPFXEmitter* proto = zCParticleFX::FindEmitterProto(base + "_L" + zTEXT(investLevel));
        if (!proto)
            proto = zCParticleFX::FindEmitterProto(base);
        if (!proto) {
            zLOG::Warn("C: oVisFX: " + instanceName + ": no particle effect " + base + ", the old visual stays");
            return;
        }
        zCParticleFX* pfx = new zCParticleFX;
        pfx->AssignEmitter(proto, 1);                           // a copy: keys change it, not the prototype
        vob->SetVisual(pfx);
        pfx->EmitFrameParticles();
        vob->visualAlphaEnabled = 1;
        vob->visualAlpha = 1.0f;
        made = pfx;
    }
    visual = made;
    vob->showVisual = 1;
}

// The script's decal settings: half extents of the size, two sides, blend,
// alpha, texture-animation rate, and the setting VISDECALFLAG negates.
void CFXVis_Base::SetUpDecal(zCDecal* decal)
{
    decal->SetDim(visSize.x, visSize.y);
    decal->decal2Sided = 1;
    decal->material.alphaFunc = zCRenderer::AlphaFuncFromString(block.visAlphaBlendFunc_S.Get());
    decal->material.color.alpha = uint8_t(std::clamp(Num01(block.visAlpha) * 255.0f, 0.0f, 255.0f));
    decal->material.texAniCtrl.aniFPS = float(block.visTexAniFPS) * 0.001f;
    decalSetting = !block.visDecalFlag;
}

void CFXVis_Base::SetVisualShown(int on)
{
    if (on != visualShown)
        InitVisual(on ? block.visName_S.Get() : zTEXT());
    ForEachChildOf(*this, [on](CFXVis_Base* c) { c->SetVisualShown(on); });
    visualShown = on;
}

zCVisual* CFXVis_Base::GetVisual() const { return vob && visual && vob->visual == visual ? visual : nullptr; }

int CFXVis_Base::IsFinished()
{
    zCVisual* shown = GetVisual();
    return shown ? (shown->IsFinished() ? 1 : 0) : 1;
}

void CFXVis_Base::ResetAllKeys()
{
    if (!GetVisual())
        return;
    for (int i = 0; i < keys.GetNumInArray(); i++)
        keys[i]->SetDefaultByFX(this);
    ForEachChildOf(*this, [](CFXVis_Base* c) { c->ResetAllKeys(); });
}

// ---- the own vob in the world ----------------------------------------------------------------
void CFXVis_Base::PrepareVob()
{
    vob->SetName(instanceName + " Vob");
    vob->SetSleepMode(zVOB_AWAKE);
    vob->EnablePhysics(false);
    vob->ai = this;
    joined = 1;
}

void CFXVis_Base::InsertLight()
{
    if (light && !light->homeWorld && vob->homeWorld) {
        vob->homeWorld->InsertVobUnderVob(light, vob);
        lightID = light->GetID();
    }
    vobID = vob->GetID();
    world = vob->homeWorld;
}

// Into `w` when the vob is in none: posed at the first key of the parent's
// path (or as it stands), prepared, the light under it.
bool CFXVis_Base::EnterWorld(zCWorld* w, bool poseAtFirstKey)
{
    if (vob->homeWorld)
        return true;
    if (!w)
        return false;
    CFXVis_Base* pathOwner = parent ? parent : this;
    if (poseAtFirstKey && GetOrigin() && pathOwner->trajectory.GetNumKeys() > 0)
        vob->trafo = vob->trafoOSToWS = pathOwner->trajectory.GetKeyPose(0);
    w->InsertVob(vob);
    PrepareVob();
    InsertLight();
    return true;
}

// The light: out of the world when it still holds it under its ID.
void CFXVis_Base::DropLight()
{
    if (light) {
        if (!lightID) {
            light->Release();                                   // never in a world
        } else if (world && world->HoldsVob(light) && light->GetID() == lightID) {
            world->TakeOutVob(light);
            light->Release();
        }                                                       // else the world has deleted it
        light = nullptr;
    }
    lightID = 0;
}

void CFXVis_Base::ReplaceLight(const zTEXT& presetName)
{
    DropLight();
    zTEXT preset = presetName;
    preset.ToUpper();
    if (preset.empty())
        return;
    light = new zCVobLight;
    light->ApplyLightPreset(preset);
    InsertLight();
}

void CFXVis_Base::ReplaceSound(const zTEXT& sfxIdentifier)
{
    if (sfx) {
        if (sfxHandle && zsound)
            zsound->StopSound(sfxHandle);
        sfx->Release();
        sfx = nullptr;
    }
    sfxHandle = 0;
    if (sfxIdentifier.empty() || !zsound)
        return;
    sfx = zsound->LoadSoundFXByIdentifier(sfxIdentifier);
    StartSound();
}

void CFXVis_Base::StartSound()
{
    if (sfx && zsound && vob->homeWorld)
        sfxHandle = zsound->PlaySound3D(sfx, vob, 0);
}

// ---- the phases --------------------------------------------------------------------------------
void CFXVis_Base::Open()
{
    if (vob->homeWorld) {
        PrepareVob();
    } else {
        zCVob* placeBy = nullptr;
        for (CFXVis_Base* fx : { parent, root })
            if (fx && fx != this && fx->vob && fx->vob->homeWorld) {
                placeBy = fx->vob;
                break;
            }
        if (!placeBy) {
            zLOG::Report(zERR_FATAL, 8000, "C: oVisFX(CFXVis_Base::Open): vob not in world");
            return;
        }
        vob->trafo = vob->trafoOSToWS = zMAT4::MakeTranslation(placeBy->GetWorldPosition());
        placeBy->homeWorld->InsertVob(vob);
        PrepareVob();
    }
    if (root == this)
        InitVisual(block.visName_S.Get());
    InsertLight();
    const int check = block.emCheckCollision;
    block.emCheckCollision = 0;                                 // the vob takes the script's switch
    SetCollisionCheck(check);
    ApplyPhaseKey("OPEN");
    ForEachChildOf(*this, [](CFXVis_Base* c) { c->Open(); });
    isOpen = 1;
}

// Init's origin: in a world, or nothing is made.
bool CFXVis_Base::TakeOrigin(zCVob* o)
{
    if (!o || !o->homeWorld) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": Init with an origin in no world, nothing made");
        return false;
    }
    origin = o;
    originID = o->GetID();
    originWorld = o->homeWorld;
    return true;
}

// Every Init ends with the counters back at the start.
void CFXVis_Base::InitDone()
{
    stopTimer = 0.0f;
    investLevel = 0;
    isCast = 0;
    initialised = 1;
}

void CFXVis_Base::Init(zCArray<zCVob*> vobList)
{
    if (initialised)
        return;
    initialised = 1;
    targetVobs = vobList;
    zCVob* first = vobList.GetNumInArray() > 0 ? vobList[0] : nullptr;
    zCVob* second = vobList.GetNumInArray() > 1 ? vobList[1] : nullptr;
    Init(first, second);
}

void CFXVis_Base::Init(zCVob* o, zCVob* t)
{
    if (!TakeOrigin(o))
        return;
    StoreTarget(t);
    LookUpNodes();
    if (!initialised) {
        if (keyMode != zFXKEY_POS && !attached)
            CalcTrajectory();
        if (!vob->homeWorld) {
            const bool hitChild = attached && parent && parent != this &&
                                  (instanceName == parent->block.emFXCollStat_S.Get() ||
                                   instanceName == parent->block.emFXCollDyn_S.Get());
            if (hitChild && parent->vob)
                vob->trafo = vob->trafoOSToWS = parent->vob->trafoOSToWS;
            EnterWorld(o->homeWorld, !hitChild);
        }
        if (root == this)
            InitVisual(block.visName_S.Get());
        StartSound();
        ApplyPhaseKey("INIT");
    }
    CalcTrajectory();
    ForEachChildOf(*this, [o, t](CFXVis_Base* c) { c->Init(o, t); });
    isOpen = 0;
    InitDone();
}

void CFXVis_Base::Init(zCVob* o, const zVEC3& position)
{
    if (!TakeOrigin(o))
        return;
    target = nullptr;
    targetPos = position;
    LookUpNodes();
    if (!initialised) {
        if (keyMode != zFXKEY_POS && !attached)
            CalcTrajectory();
        EnterWorld(o->homeWorld, true);
        StartSound();
        ApplyPhaseKey("INIT");
        if (root == this)
            InitVisual(block.visName_S.Get());
    }
    CalcTrajectory();
    ForEachChildOf(*this, [o, position](CFXVis_Base* c) { c->Init(o, position); });
    InitDone();
}

// A phase of the running effect: the vob in the origin's world, the root's
// visual shown, the phase's key applied.
void CFXVis_Base::EnterPhase(const zTEXT& keyText)
{
    if (zCVob* o = GetOrigin())
        EnterWorld(o->homeWorld, true);
    if (root == this)
        InitVisual(block.visName_S.Get());
    ApplyPhaseKey(keyText);
}

void CFXVis_Base::InvestNext()
{
    investLevel = std::min(investLevel + 1, kFXMaxInvestLevel);
    keyTime = 0.0f;
    if (investLevel == 1) {
        if (investOrigin && !investOriginStarted && GetOrigin()) {
            investOriginStarted = 1;
            investOrigin->Init(GetOrigin(), static_cast<zCVob*>(nullptr));
        }
        if (investTarget && !investTargetStarted && GetTarget()) {
            investTargetStarted = 1;
            investTarget->Init(GetTarget(), static_cast<zCVob*>(nullptr));
        }
    }
    EnterPhase("INVEST_" + zTEXT(investLevel));
    ForEachChildOf(*this, [](CFXVis_Base* c) { c->InvestNext(); });
    isOpen = 0;
}

void CFXVis_Base::SetInvestLevel(int level)
{
    investLevel = std::clamp(level, 0, kFXMaxInvestLevel);
    keyTime = 0.0f;
    EnterPhase("INVEST_" + zTEXT(investLevel));
    ForEachChildOf(*this, [level](CFXVis_Base* c) { c->SetInvestLevel(level); });
    isOpen = 0;
}

void CFXVis_Base::Cast()
{
    EnterPhase("CAST");
    ForEachChildOf(*this, [](CFXVis_Base* c) { c->Cast(); });
    keyTime = 0.0f;
    if (activeKey) {                                            // the size runs on from here
        baseSize = curSize;
        castSize = curSize * activeKey->visSizeScale;
    }
    isOpen = 0;
    isCast = 1;
}

// A particle visual with looping rate keys stops emitting and runs out; one
// without runs out by itself. Other visuals go (kill) or hide.
void CFXVis_Base::EndVisual(int kill)
{
    zCVisual* shown = GetVisual();
    if (shown && shown->visualKind == zVISUAL_KIND_PARTICLEFX) {
        zCParticleFX* pfx = static_cast<zCParticleFX*>(shown);
        zCPFXEmitter* em = pfx->GetEmitter();
        if (em && pfx->ownsEmitter && em->emitRateKeysLoop) {
            pfx->EndEmission();
            em->emitRateKeysLoop = 0;                           // the follow-up prototypes stay as they are
        }
        return;
    }
    if (kill)
        killRequested = 1;
    else
        vob->showVisual = 0;
}

void CFXVis_Base::Stop(int kill)
{
    if (stopTimer > 0.0f)
        return;
    if (vob->homeWorld) {
        vobID = vob->GetID();
        world = vob->homeWorld;
    }
    if (joined && vob->ai != this) {
        delete this;                                            // detached from its vob: nothing else holds it
        return;
    }
    stopTimer = 1.0f;
    ApplyPhaseKey("STOP");
    EndVisual(kill);
    ForEachChildOf(*this, [kill](CFXVis_Base* c) { c->Stop(kill); });
    isOpen = 0;
}
