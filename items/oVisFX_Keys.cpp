// ============================================================================
//  oVisFX_Keys.cpp - emitter keys: bound to their script instances, applied
//  by an effect when it enters a phase, and the base key that holds the
//  effect's values before any key was applied
// ============================================================================
#include "oVisFX.h"

#include "zError.h"
#include "zParser.h"
#include "zParticleFX.h"
#include "zSound.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"
#include "zDecal.h"

#include <algorithm>
#include <cmath>

namespace {

// Keys make effects that apply keys: a script whose keys make their own
// effect again would never end.
int s_keyFXDepth = 0;
// The counter holds the CreateFX calls still on the stack: with eight nested, the ninth is refused
// with a warning.
constexpr int kMaxKeyFXDepth = 8;

// NaN and infinity become 0, a value that SetIfNonZero skips.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Gives null for a visual that is no particle effect and for one that does not own its emitter, so
// the callers can write to the result without changing a shared prototype.
zCPFXEmitter* OwnEmitter(zCVisual* shown)
{
    if (!shown || shown->visualKind != zVISUAL_KIND_PARTICLEFX)
        return nullptr;
    zCParticleFX* pfx = static_cast<zCParticleFX*>(shown);
    return pfx->ownsEmitter ? pfx->GetEmitter() : nullptr;     // the prototypes stay as they are
}

// Zero in a key means "leave as it is", so a key cannot bring a value down to 0 by this route.
template <class T>
void SetIfNonZero(T& to, const T& value)
{
    if (value != T(0))
        to = value;
}

// The vector is tested as a whole: a key value of (0, 5, 0) replaces all three components, the
// zeros included.
void SetIfNonZero(zVEC3& to, const zVEC3& value)
{
    if (value != zVEC3(0.0f))
        to = value;
}

}  // namespace

// ---- the key ------------------------------------------------------------------------------------
CEmitterKey::CEmitterKey()
{
    // Zero leaves the effect's or emitter's value alone when the key is applied. The rate switches
    // have no such neutral value, because ApplyToEmitter copies them as they are, so their
    // defaults here do take effect.
    visSizeScale = 0.0f;
    scaleDuration = 1.0f;
    pfx_emitRate = 0.0f;
    pfx_rateSmooth = 0;
    pfx_rateLoop = 1;
    pfx_timeScale = 0.0f;
    pfx_shpVolume = 0;
    pfx_shpScaleRate = pfx_shpWalkSpeed = 0.0f;
    pfx_velocity = pfx_lifeTime = 0.0f;
    lightRange = 0.0f;
    emTrjEaseVel = 0.0f;
    emCheckCollision = 0;
}

CEmitterKey::~CEmitterKey()
{
    // A playing sound is stopped before its reference is given up. Without a sound system the
    // reference is still released.
    if (sfx) {
        if (sfxHandle && zsound && zsound->IsSoundActive(sfxHandle))
            zsound->StopSound(sfxHandle);
        sfx->Release();
        sfx = nullptr;
    }
}

// Binds the key to a script instance. It returns false, with the key unchanged, when the name is
// unknown, the script blocks do not fit or the instance is of another class.
bool CEmitterKey::SetByScript(const zTEXT& instanceName)
{
    zTEXT upper = instanceName;
    upper.ToUpper();
    zCScriptParser* parser = CFXVis_Base::GetParser();
    const int index = parser ? parser->GetIndex(upper) : -1;
    if (index < 0) {
        zLOG::Report(zERR_FATAL, 8000, "C:oVisFX(CEmitterKey::SetByScript):Unknown ID: " + upper);
        return false;
    }
    if (!CFXVis_Base::ScriptBlocksFit())
        return false;                                           // reported when the set was read
    if (!parser->IsInstanceOfClass(index, "C_PARTICLEFXEMITKEY")) {
        zLOG::Warn("C: oVisFX: " + upper + " is no instance of C_PARTICLEFXEMITKEY: not bound");
        return false;
    }
    // The parser writes straight into the oSEmitKeyBlock part of this object, so the size and
    // class checks have to come before it.
    parser->CreateInstance(index, static_cast<oSEmitKeyBlock*>(this));
    // Non-finite script numbers read as 0, as the effect's own.
    for (float* f : { &visSizeScale, &scaleDuration, &pfx_emitRate, &pfx_timeScale, &pfx_shpScaleRate,
                      &pfx_shpWalkSpeed, &pfx_velocity, &pfx_lifeTime, &lightRange, &emTrjEaseVel })
        *f = Finite(*f);
    ParseStrings();
    // Kept in upper case, which StepKey's search for "INVESTNEXT" depends on.
    name = upper;
    // A key that is bound again keeps the sound it already holds.
    if (!sfxID.Get().empty() && !sfx && zsound)
        sfx = zsound->LoadSoundFXByIdentifier(sfxID.Get());
    return true;
}

// Derives the typed fields from the script strings. It has to run again after those strings
// change, because ApplyToEmitter reads the typed fields and not the strings.
void CEmitterKey::ParseStrings()
{
    accel = zFXReadVector(pfx_accel_S.Get());
    shpDim = zFXReadVector(pfx_shpDim_S.Get());
    // The first component doubles as the radius: a dimension of (30, 20, 10) gives 30, which
    // ApplyToEmitter puts into shapeRadius.
    shpDimValue = shpDim.x;
    shpOffset = zFXReadVector(pfx_shpOffset_S.Get());
    targetPos = zFXReadVector(pfx_targetPos_S.Get());
    velocity = zFXReadVector(emVelocity_S.Get());
    rotationVel = zFXReadVector(emRotationVel_S.Get());

    const zTEXT dir = zFXUpperSlot(pfx_dirMode_S);
    // The first match wins, in the order DIR, TARGET, MESH. No match gives 0, which leaves the
    // emitter's launch mode alone.
    dirMode = dir.Search("DIR") >= 0 ? 1 : dir.Search("TARGET") >= 0 ? 2 : dir.Search("MESH") >= 0 ? 3 : 0;
    const zTEXT frame = pfx_targetFrame_S.Get();
    targetFrame = !frame.empty() && (frame[0] == 'o' || frame[0] == 'O') ? 1 : 0;
    trjFlags = zFXTrajectoryFlags(zFXUpperSlot(emTrjMode_S));
}

void CEmitterKey::SetDefaultByFX(CFXVis_Base* fx)
{
    if (!fx)
        return;
    // The effect returns to its base first, so that the values read below are not those of a phase
    // key applied earlier.
    if (fx->baseKey && fx->baseKey != this)
        fx->ApplyEmitterKey(fx->baseKey);                       // effect and emitter back to their base
    pfx_timeScale = 1.0f;
    visName_S.Set(fx->block.visName_S.Get());
    lightPresetName.Set(fx->block.lightPresetName.Get());
    lightRange = fx->GetLight() ? fx->GetLight()->lightData.range : 0.0f;
    emVelocity_S.Set(fx->block.emVelocity_S.Get());
    emRotationVel_S.Set(fx->block.emRotationVel_S.Get());
    emTrjEaseVel = fx->block.emTrjEaseVel;
    // Without an emitter of its own the effect has no particle values to offer, and the key's
    // particle fields stay as they were.
    if (zCPFXEmitter* em = OwnEmitter(fx->GetVisual())) {
        visSizeScale = em->lookSizeEndScale;
        pfx_emitRate = em->emitRate;
        pfx_rateSmooth = em->emitRateKeysSmooth;
        pfx_rateLoop = em->emitRateKeysLoop;
        pfx_shpWalkSpeed = em->shapeWalkSpeed;
        pfx_velocity = em->launchSpeed;
        pfx_lifeTime = em->lifeTime;
        pfx_shpVolume = em->shapeFilled;
        pfx_shpScaleRate = em->shapeScaleKeysFPS;
        pfx_accel_S.Set(em->flightGravity_S.Get());
        pfx_shpOffset_S.Set(em->shapeOffset_S.Get());
        pfx_shpDistrib_S.Set(em->shapeSpread_S.Get());
        pfx_dirMode_S.Set(em->launchDir_S.Get());
        pfx_dirFrame_S.Set(em->launchDirSpace_S.Get());
        pfx_targetFrame_S.Set(em->launchTargetSpace_S.Get());
        pfx_targetPos_S.Set(em->launchTargetPos_S.Get());
        pfx_shpDim_S.Set(em->shapeSize_S.Get());
    }
    // The strings were just replaced, so the typed fields are derived from them anew.
    ParseStrings();
}

// ---- the effect applies its keys ----------------------------------------------------------------
void CFXVis_Base::ApplyPhaseKey(const zTEXT& phase)
{
    // Phase names count in time mode only. A phase that has no key changes nothing, and the key
    // applied last stays active.
    if (keyMode != zFXKEY_TIME)
        return;
    const int index = FindKey(phase);
    if (index >= 0)
        ApplyEmitterKey(keys[index]);
}

void CFXVis_Base::CreateBaseKey()
{
    // Both pointers are cleared before the delete; otherwise ApplyEmitterKey would compare with a
    // freed key and StepKey would read one.
    if (baseKey && lastKey == baseKey)
        lastKey = nullptr;
    if (baseKey && activeKey == baseKey)
        activeKey = nullptr;
    delete baseKey;
    CEmitterKey* key = new CEmitterKey;
    baseKey = key;
    // The typed fields are taken straight from the emitter, not by way of the strings. Running
    // ParseStrings on this key would overwrite accel, shpOffset, targetPos and dirMode.
    if (zCPFXEmitter* em = OwnEmitter(GetVisual())) {
        key->pfx_emitRate = em->emitRate;
        key->pfx_rateSmooth = em->emitRateKeysSmooth;
        key->pfx_rateLoop = em->emitRateKeysLoop;
        key->pfx_shpScaleRate = em->shapeScaleKeysFPS;
        key->pfx_shpVolume = em->shapeFilled;
        key->pfx_shpWalkSpeed = em->shapeWalkSpeed;
        key->pfx_velocity = em->launchSpeed;
        key->pfx_lifeTime = em->lifeTime;
        key->visSizeScale = em->lookSizeEndScale;
        key->accel = em->gravity;
        key->shpOffset = em->shapeOffset;
        key->distribType = em->spread;
        key->dirMode = em->launchMode;
        key->dirFrame = em->launchInObjectSpace;
        key->targetFrame = em->targetInObjectSpace;
        key->targetPos = em->targetPos;
        key->pfx_timeScale = 1.0f;
        // Tells ApplyEmitterKey that this key can restore an emitter. While it is unset, the base
        // key is made again as soon as the effect has an emitter of its own.
        key->fromEmitter = 1;
    }
    key->visName_S.Set(block.visName_S.Get());
    key->emTrjEaseVel = block.emTrjEaseVel;
    key->velocity = velocity;
    key->rotationVel = rotationVel;
    key->lightPresetName.Set(block.lightPresetName.Get());
    if (light)
        key->lightRange = light->lightData.range;
}

// The emitter takes the key's non-zero values, and always its three switches.
void CFXVis_Base::ApplyToEmitter(const CEmitterKey& key)
{
    zCPFXEmitter* em = OwnEmitter(GetVisual());
    if (!em)
        return;
    SetIfNonZero(em->emitRate, key.pfx_emitRate);
    SetIfNonZero(em->launchMode, key.dirMode);
    SetIfNonZero(em->launchInObjectSpace, key.dirFrame);
    SetIfNonZero(em->spread, key.distribType);
    SetIfNonZero(em->targetInObjectSpace, key.targetFrame);
    SetIfNonZero(em->shapeWalkSpeed, key.pfx_shpWalkSpeed);
    SetIfNonZero(em->shapeScaleKeysFPS, key.pfx_shpScaleRate);
    SetIfNonZero(em->launchSpeed, key.pfx_velocity);
    SetIfNonZero(em->lifeTime, key.pfx_lifeTime);
    SetIfNonZero(em->lookSizeEndScale, key.visSizeScale);
    SetIfNonZero(em->shapeExtent, key.shpDim);
    SetIfNonZero(em->shapeRadius, key.shpDimValue);
    SetIfNonZero(em->gravity, key.accel);
    SetIfNonZero(em->shapeOffset, key.shpOffset);
    SetIfNonZero(em->targetPos, key.targetPos);
    // Copied even when 0, because for a switch 0 is a setting in its own right.
    em->shapeFilled = key.pfx_shpVolume;
    em->emitRateKeysSmooth = key.pfx_rateSmooth;
    em->emitRateKeysLoop = key.pfx_rateLoop;
}

// Another preset makes a new light vob under the effect's; the range follows.
void CFXVis_Base::ApplyLight(const CEmitterKey& key)
{
    // The world is asked about the pointer before GetID is called, since the light may be deleted
    // already. The ID then tells the light from another vob at the same address.
    if (light && lightID && !(world && world->HoldsVob(light) && light->GetID() == lightID)) {
        light = nullptr;                                        // the world has deleted it
        lightID = 0;
    }
    zTEXT preset = key.lightPresetName.Get();
    preset.ToUpper();
    if (light && light->homeWorld && !preset.empty() && preset != block.lightPresetName.Get() && vob->homeWorld) {
        zCWorld* w = light->homeWorld;
        w->TakeOutVob(light);
        light->Release();
        light = new zCVobLight;
        light->ApplyLightPreset(preset);
        vob->homeWorld->InsertVobUnderVob(light, vob);
        lightID = light->GetID();
        // Remembered so that the next key naming this preset keeps the light instead of building
        // another one.
        block.lightPresetName.Set(preset);
    }
    // Comes after a change of preset, so the key's range overrides the preset's; a range of 0
    // keeps what the light has.
    if (light && key.lightRange != 0.0f)
        light->SetLightRange(key.lightRange, true);
}

void CFXVis_Base::ApplyEmitterKey(CEmitterKey* key)
{
    // Applying the same key twice running does nothing, so its sound and its emCreateFXID effect
    // are not started a second time.
    if (!key || key == lastKey)
        return;
    // StepKey animates from this size, so a new key continues from what is shown now, even if the
    // previous animation was cut short.
    baseSize = curSize;
    // A base key made before the effect had its emitter (at binding) could
    // never return the emitter to its values: it is made again once there is one.
    if (!baseKey || (!baseKey->fromEmitter && OwnEmitter(GetVisual()))) {
        const bool wasBase = key == baseKey;
        CreateBaseKey();
        if (wasBase)
            key = baseKey;                                      // the old base key is gone: its successor
    }
    zTEXT visualName = key->visName_S.Get();
    visualName.ToUpper();
    // This may replace the visual, so it has to precede ApplyToEmitter, which writes to the
    // emitter of the visual shown at that moment. The base key was secured above, while the old
    // visual was still there.
    InitVisual(visualName);                                     // an empty name keeps the visual
    ApplyToEmitter(*key);
    ApplyLight(*key);
    // A sound still running from an earlier use of this key is left to play on.
    if (key->sfx && zsound && vob->homeWorld && !zsound->IsSoundActive(key->sfxHandle))
        key->sfxHandle = zsound->PlaySound3D(key->sfx, vob, 0);
    SetCollisionCheck(key->emCheckCollision);
    SetIfNonZero(velocity, key->velocity);
    SetIfNonZero(rotationVel, key->rotationVel);
    SetIfNonZero(block.emTrjEaseVel, key->emTrjEaseVel);
    // The string decides, because flags of 0 alone would not show whether the key names a mode at
    // all.
    if (!key->emTrjMode_S.Get().empty())
        trjFlags = key->trjFlags;
    lastKey = activeKey = key;
    if (!attached)
        CalcTrajectory();
    if (!key->emCreateFXID.Get().empty()) {
        if (s_keyFXDepth >= kMaxKeyFXDepth) {
            zLOG::Warn("C: oVisFX: " + instanceName + ": effects made by keys nest deeper than " +
                       zTEXT(kMaxKeyFXDepth) + ", " + key->emCreateFXID.Get() + " not made");
        } else {
            s_keyFXDepth++;
            CreateFX(key->emCreateFXID.Get(), GetOrigin(), investLevel);
            s_keyFXDepth--;
        }
    }
}

// The active key's size animation of a decal, its sound, and the INVESTNEXT
// fallback to the base key.
void CFXVis_Base::StepKey(float dt)
{
    if (!activeKey)
        return;
    zCVisual* shown = GetVisual();
    if (shown && shown->visualKind == zVISUAL_KIND_DECAL && (!isCast || activeKey->visSizeScale != 0.0f)) {
        const float duration = activeKey->scaleDuration;
        // With a duration of 2 and a keyTime of 0.5, f is 0.25, so a size going from 10 to 30
        // stands at 15. It stops at 1 once the duration has passed, and a duration of 0 or less
        // jumps to the goal at once.
        const float f = duration > 0.0f ? std::min(keyTime / duration, 1.0f) : 1.0f;
        const zVEC3 goal = isCast ? castSize : visSize * activeKey->visSizeScale;
        curSize = baseSize + (goal - baseSize) * f;
        static_cast<zCDecal*>(shown)->SetDim(curSize.x, curSize.y);
    }
    if (activeKey->sfxHandle && zsound)
        zsound->UpdateSound3D(activeKey->sfxHandle);
    const float duration = Finite(block.emInvestNextKeyDuration);
    // A duration of 0, or one that is not finite, turns the fallback off. With 0.5 and steps of
    // 0.2 the timer reaches 0.6 on the third step, and the base key is applied then.
    if (duration != 0.0f && activeKey->name.Search("INVESTNEXT") >= 0) {
        investNextTimer += dt;
        if (investNextTimer > duration) {
            ApplyEmitterKey(baseKey);
            investNextTimer = 0.0f;
        }
    }
}
