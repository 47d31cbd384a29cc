// ============================================================================
//  oVisFX.cpp - the effect's script set, binding, keys, path and motion
// ============================================================================
#include "oVisFX.h"
#include "oSpell_Kinds.h"
#include "oVisFX_Lightning.h"

#include "cMath.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zParser.h"
#include "zRandom.h"
#include "zSound.h"
#include "zParticleFX.h"
#include "zVobLight.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// Runs script-defined visual effects: it reads the script set, binds one instance to an effect,
// builds that effect's path and moves its vob along it. All effects share the one parser and the
// flag saying whether the script classes match the engine blocks, so the set must be read before
// SetByScript can bind. SetByScript fills the block, and ParseStrings turns its texts into the
// flags and vectors the motion uses. Setting an origin or target rebuilds the path through
// CalcTrajectory, which needs a living origin. DoAI then advances timers, children, position and
// rotation once per call.
zCLASS_DEFINITION(CFXVis_Base)

namespace {

// Null until InitVisualFXParser first runs and again after FreeVisualFXParser. SetByScript treats
// a null parser like an unknown instance.
zCScriptParser* s_parser = nullptr;
bool s_blocksFit = false;                                       // both script classes have the engine's sizes

// Each row names a class and its base, and a base inside the table stands above the classes
// derived from it: CSpl_Fireball comes before CSpl_Invisible and CSpl_WindFist. The array size is
// written out, so it has to change with the rows: one row too many does not compile, one too few
// leaves an empty entry at the end.
const std::array<zTClassEntry, 22> kClasses = {
    zCLASS_ENTRY(CFXVis_Base, zCAIBase, 0),
    zCLASS_ENTRY(CFXVis_Lightning, CFXVis_Base, 0),
    zCLASS_ENTRY(CSpl_Spell, CFXVis_Base, 0),
    zCLASS_ENTRY(CSpl_Light, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Fireball, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Transform, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Earthquake, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Petrify, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Heal, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Lightning, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Unused1, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Invisible, CSpl_Fireball, 0),
    zCLASS_ENTRY(CSpl_Teleportation, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Daemon, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_StopTime, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Forget, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_WindFist, CSpl_Fireball, 0),
    zCLASS_ENTRY(CSpl_Telekinesis, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_HumanCtrl, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Unused2, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Insane, CSpl_Spell, 0),
    zCLASS_ENTRY(CSpl_Telestorm, CSpl_Spell, 0),
};

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Non-finite script numbers read as 0.
float Num(float v) { return std::isfinite(v) ? v : 0.0f; }

// A substring test, not a word test: CREATE is also found inside CREATEONCE, so the order of the
// tests in ParseStrings matters.
bool Has(const zTEXT& text, const char* word) { return text.Search(word) >= 0; }

// A class of the set that has another size than the engine's block.
bool ClassFits(const char* name, int size)
{
    // The type is checked as well as the name, since a symbol of another kind could carry the
    // class name and its offset would then say nothing about a block size.
    const zCScriptSymbol* cls = s_parser->GetSymbolByName(name);
    if (!cls || cls->type != zPAR_TYPE_CLASS) {
        zLOG::Warn(zTEXT("C: visualfx.src has no class ") + name + ": no visual effects");
        return false;
    }
    if (cls->GetOffset() != size) {
        zLOG::Report(zERR_WARN, 8000, zTEXT("C: class ") + name + " has " + zTEXT(int(cls->GetOffset())) +
                                          " bytes, the engine block " + zTEXT(size) + ": no visual effects");
        return false;
    }
    return s_parser->CheckClassSizeByName(name, size);
}

// Drops the height and scales to length 1. A vector that points straight up or down has no heading
// left, so world +Z stands in for it instead of a division by almost zero.
zVEC3 Horizontal(zVEC3 v)
{
    v.y = 0.0f;
    const float len = v.Length();
    return len > 1e-6f ? v * (1.0f / len) : zVEC3(0.0f, 0.0f, 1.0f);
}

// The point at distance r from p: heading h off the horizontal `ahead`
// towards `side`, then elevation e (degrees).
zVEC3 Aim(const zVEC3& p, const zVEC3& ahead, const zVEC3& side, float r, float h, float e)
{
    // With h = 0 the result lies along ahead, with h = 90 along side. The sum is normalised again
    // because the two axes, each flattened on its own, need not be at right angles. With e = 90
    // the point lies straight above p, whatever h is.
    const zVEC3 flat = ahead * std::cos(h * kDegToRad) + side * std::sin(h * kDegToRad);
    const zVEC3 d = Horizontal(flat);
    return p + (d * std::cos(e * kDegToRad) + zVEC3(0, 1, 0) * std::sin(e * kDegToRad)) * r;
}

float Random01() { return float(zRand()) / float(zRAND_MAX); }

}  // namespace

std::span<const zTClassEntry> zGetVisualFXClassList() { return kClasses; }

int CFXVis_Base::s_editorDrawBBoxes = 0;
int CFXVis_Base::s_editorDrawTrajectories = 0;
void (*CFXVis_Base::s_editorForget)(CFXVis_Base*) = nullptr;

zVEC3 zFXReadVector(const zTEXT& text)
{
    zVEC3 v(0.0f);
    for (int i = 0; i < 3; i++)
        v[i] = Num(text.GetWord(i + 1, " ").ToFloat());
    return v;
}

// Returns the upper-cased text even when the slot is unset, but writes back only to a set slot, so
// reading a field never turns an unset one into a set one.
zTEXT zFXUpperSlot(zSTRINGSLOT& slot)
{
    zTEXT t = slot.Get();
    t.ToUpper();
    if (slot.IsSet())
        slot.Set(t);
    return t;
}

// Words may stand in any order and add up: TARGET RANDOM gives both bits. Text without a known
// word gives 0, which DoAI takes as free drift by the velocity. ParseStrings upper-cases the text
// first.
int zFXTrajectoryFlags(const zTEXT& trj)
{
    int flags = 0;
    if (Has(trj, "FIXED"))  flags |= zFXTRJ_FIXED;
    if (Has(trj, "TARGET")) flags |= zFXTRJ_TARGET;
    if (Has(trj, "LINE"))   flags |= zFXTRJ_LINE;
    if (Has(trj, "SPLINE")) flags |= zFXTRJ_SPLINE;
    if (Has(trj, "RANDOM")) flags |= zFXTRJ_RANDOM;
    return flags;
}

// ---- the script set ----------------------------------------------------------------------------
void CFXVis_Base::InitVisualFXParser()
{
    // A later call reuses the same parser object, so pointers handed out by GetParser stay valid
    // across a reload; only FreeVisualFXParser ends them.
    if (s_parser) {
        s_parser->Reset();
    } else {
        zLOG::Info("C: *** Visual FX Implementation v0.09b");
        s_parser = new zCScriptParser(100);
    }
    // Cleared before parsing, so a set that fails to load leaves binding switched off instead of
    // keeping the answer for the previous set.
    s_blocksFit = false;
    if (s_parser->Parse("visualfx.src") != 0) {
        zLOG::Warn("C: visualfx.src could not be read: no visual effects");
        return;
    }
    s_parser->Link();
    // Both checks run into their own variables before they are combined, so a set with two wrong
    // classes gets both reported. The expected sizes are 312 bytes for the key and 432 for the
    // effect.
    const bool keysFit = ClassFits("C_PARTICLEFXEMITKEY", kFXEmitKeyBlockSize);
    const bool baseFits = ClassFits("CFX_BASE", int(sizeof(oSVisFXBlock)));
    s_blocksFit = keysFit && baseFits;
}

zCScriptParser* CFXVis_Base::GetParser() { return s_parser; }
bool CFXVis_Base::ScriptBlocksFit() { return s_parser && s_blocksFit; }

void CFXVis_Base::FreeVisualFXParser()
{
    delete s_parser;
    s_parser = nullptr;
    s_blocksFit = false;
}

// Puts defaults into the block before any script instance is bound, and makes the parser if none
// exists yet. ParseStrings comes last so that the derived values match the texts just set: TIME
// keys, a FIXED path, RESTART and LINEAR.
void CFXVis_Base::InitValues()
{
    block.visAlpha = 1.0f;
    block.visTexAniFPS = block.visDecalFlag = 0;
    block.emKeyMode_S.Set("TIME");
    block.emTrjMode_S.Set("FIXED");
    block.emTrjReserved = 0;
    block.emTrjNumKeys = 1;
    block.emTrjNumKeysVar = 0;
    block.emTrjAngleElevVar = block.emTrjAngleHeadVar = block.emTrjKeyDistVar = 0.0f;
    block.emTrjLoopMode_S.Set("RESTART");
    block.emTrjEaseFunc_S.Set("LINEAR");
    block.emTrjEaseVel = 0.0f;
    block.emTrjStayAtEnd = 0;
    block.emTrjDynUpdateDelay = 0.1f;
    block.emTrjDraw = 0;
    block.emFXTriggerDelay = 0.0f;
    block.emFXCreateDownTrj = 0;
    block.emCheckCollision = 0;
    block.emInvestNextKeyDuration = 0.0f;
    block.emTrjTargetRange = 5.0f;
    block.emTrjTargetAzi = block.emTrjTargetElev = 0.0f;
    if (!s_parser)
        InitVisualFXParser();
    ParseStrings();
}

// Has to run again whenever the block's texts change, because the motion code reads only the
// derived values. An unknown key mode or ease word leaves the earlier value in place, while an
// unknown loop word gives zFXLOOP_NONE, with which a path stops at its end.
void CFXVis_Base::ParseStrings()
{
    const zTEXT keyModeText = zFXUpperSlot(block.emKeyMode_S);
    if (keyModeText == "NONE")      keyMode = zFXKEY_NONE;
    else if (keyModeText == "TIME") keyMode = zFXKEY_TIME;
    else if (keyModeText == "POS")  keyMode = zFXKEY_POS;

    trjFlags = zFXTrajectoryFlags(zFXUpperSlot(block.emTrjMode_S));

    const zTEXT loop = zFXUpperSlot(block.emTrjLoopMode_S);
    loopMode = Has(loop, "RESTART") ? zFXLOOP_RESTART : Has(loop, "PINGPONG") ? zFXLOOP_PINGPONG : zFXLOOP_NONE;

    const zTEXT easeText = zFXUpperSlot(block.emTrjEaseFunc_S);
    if (Has(easeText, "LINEAR"))    ease = zFXEASE_LINEAR;
    else if (Has(easeText, "SINE")) ease = zFXEASE_SINE;
    else if (Has(easeText, "EXP"))  ease = zFXEASE_EXP;

    const zTEXT stat = zFXUpperSlot(block.emActionCollStat_S);
    if (Has(stat, "BOUNCE")) collStat = zFXCOLL_BOUNCE;
    if (Has(stat, "CREATE")) collStat |= zFXCOLL_CREATE;
    if (Has(stat, "COLLIDE")) collStat |= zFXCOLL_COLLIDE;

    const zTEXT dyn = zFXUpperSlot(block.emActionCollDyn_S);
    if (Has(dyn, "BOUNCE")) collDyn = zFXCOLL_BOUNCE;
    // CREATEONCE is tested first because it contains CREATE; the other way round, a once-only
    // effect would also get the repeating bit.
    if (Has(dyn, "CREATEONCE"))  collDyn |= zFXCOLL_CREATEONCE;
    else if (Has(dyn, "CREATE")) collDyn |= zFXCOLL_CREATE;
    if (Has(dyn, "COLLIDE")) collDyn |= zFXCOLL_COLLIDE;

    // No flags are derived from these four; they are only stored upper-cased.
    zFXUpperSlot(block.emFXCollStat_S);
    zFXUpperSlot(block.emFXCollDyn_S);
    zFXUpperSlot(block.emFXCollStatAlign_S);
    zFXUpperSlot(block.emFXCollDynAlign_S);

    velocity = zFXReadVector(block.emVelocity_S.Get());
    rotationVel = zFXReadVector(block.emRotationVel_S.Get());
    visSize = curSize = baseSize = castSize = zFXReadVector(block.visSize_S.Get());
}

// ---- binding -----------------------------------------------------------------------------------
// A key of an instance the set holds; POS keys go through the key's own
// binding, which reports an unknown one.
void CFXVis_Base::AddKeyIfKnown(const zTEXT& name)
{
    if (s_parser->GetIndex(name) < 0)
        return;
    CEmitterKey* key = new CEmitterKey;
    key->SetByScript(name);
    keys.Append(key);
}

// Binds or rebinds the effect. An unknown name, or a set whose sizes do not fit, returns before
// anything is touched, so an earlier binding stays whole. The block must be filled before
// ParseStrings, and keyMode must be derived before the keys are collected.
void CFXVis_Base::SetByScript(const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    const int index = s_parser ? s_parser->GetIndex(upper) : -1;
    if (index < 0) {
        zLOG::Report(zERR_FATAL, 8000, "C:oSpellVis(CFXVis_Base::SetByScript):Unknown ID: " + name);
        return;
    }
    if (!s_blocksFit)
        return;                                                 // reported when the set was read
    for (int i = 0; i < keys.GetNumInArray(); i++)               // bound again: the keys of this instance only
        delete keys[i];
    keys.numInArray = 0;
    delete baseKey;
    // activeKey and lastKey may point at keys just deleted, so they are cleared together with
    // baseKey.
    baseKey = activeKey = lastKey = nullptr;
    s_parser->CreateInstance(index, &block);
    ParseStrings();
    instanceName = upper;

    if (keyMode == zFXKEY_POS) {
        // Position keys are numbered from 1: a count of 3 asks for _KEY_1, _KEY_2 and _KEY_3. The
        // range limit keeps a bad script number from starting a huge run of lookups; the effect
        // itself is still bound, just without position keys.
        const int count = block.emTrjNumKeys;
        if (count < 1 || count > 64)
            zLOG::Warn("C: " + instanceName + ": EMTRJNUMKEYS " + zTEXT(count) + " is outside 1..64, no position keys");
        else
            for (int i = 1; i <= count; i++) {
                CEmitterKey* key = new CEmitterKey;
                if (!key->SetByScript(instanceName + "_KEY_" + zTEXT(i))) {
                    delete key;                                 // reported by the key: the rest is not bound
                    break;
                }
                keys.Append(key);
            }
    } else if (keyMode == zFXKEY_TIME) {
        for (const char* phase : { "OPEN", "INIT", "CAST", "STOP" })
            AddKeyIfKnown(instanceName + "_KEY_" + phase);
        // Invest keys are read up to the first gap: with _KEY_INVEST_1, _2 and _4 in the set, only
        // the first two are bound.
        for (int i = 1; s_parser->GetIndex(instanceName + "_KEY_INVEST_" + zTEXT(i)) >= 0; i++)
            AddKeyIfKnown(instanceName + "_KEY_INVEST_" + zTEXT(i));
    }
    zFXUpperSlot(block.visName_S);
    AddKeyIfKnown(instanceName + "_KEY_COLLIDE");

    // A light or sound the effect already has is kept when it is bound again; only a missing one
    // is made here.
    if (!block.lightPresetName.Get().empty() && !light) {
        zFXUpperSlot(block.lightPresetName);
        light = new zCVobLight;
        light->ApplyLightPreset(block.lightPresetName.Get());
    }
    if (!block.sfxID.Get().empty() && !sfx && zsound)
        sfx = zsound->LoadSoundFXByIdentifier(block.sfxID.Get());
    CreateChildren();
    // Comes after the block, light and sound are set, since the base key is to hold the state from
    // before any key was applied. Without keys there is nothing to return from.
    if (keys.GetNumInArray() > 0)
        CreateBaseKey();
}

// A substring search, so INVEST_1 also matches a key ending in INVEST_10. The first match is still
// the right one because SetByScript appends numbered keys in rising order; keep that order.
int CFXVis_Base::FindKey(const zTEXT& text) const
{
    const zTEXT wanted = "_KEY_" + text;
    for (int i = 0; i < keys.GetNumInArray(); i++)
        if (keys[i]->name.Search(wanted) >= 0)
            return i;
    return -1;
}

// ---- origin and target, held by ID -------------------------------------------------------------
// The remembered vob when its world still holds it under the same ID; the
// pointer itself is only compared, never followed, before it is found.
zCVob* CFXVis_Base::FindByID(zCVob* remembered, int id, zCWorld* w) const
{
    return w && remembered && w->HoldsVob(remembered) && remembered->GetID() == id ? remembered : nullptr;
}

zCVob* CFXVis_Base::GetOrigin() const { return FindByID(origin, originID, originWorld); }
zCVob* CFXVis_Base::GetTarget() const { return FindByID(target, targetID, targetWorld); }

// Remembers the vob together with its ID and world, which GetOrigin checks on every use. A null
// origin, or one in no world, leaves the effect without a path, since CalcTrajectory clears the
// old one first.
void CFXVis_Base::SetOrigin(zCVob* o)
{
    if (o && !o->homeWorld) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": origin in no world, ignored");
        o = nullptr;
    }
    origin = o;
    originID = o ? o->GetID() : 0;
    originWorld = o ? o->homeWorld : nullptr;
    CalcTrajectory();
}

void CFXVis_Base::SetTargetPosition(const zVEC3& position)
{
    targetPos = position;
    // The vob target is dropped because CalcTrajectory prefers a living target vob to a position.
    target = nullptr;
    CalcTrajectory();
}

void CFXVis_Base::StoreTarget(zCVob* t)
{
    if (t && !t->homeWorld)
        t = nullptr;
    target = t;
    targetID = t ? t->GetID() : 0;
    targetWorld = t ? t->homeWorld : nullptr;
    // The position is kept as a fallback: if the vob later leaves its world, CalcTrajectory aims
    // at the place it had when it was set. A null target leaves the earlier position as it was.
    if (t)
        targetPos = t->GetWorldPosition();
}

void CFXVis_Base::SetTarget(zCVob* t)
{
    // The order counts: LookUpNodes reads the target just stored, and CalcTrajectory uses the node
    // names found there.
    StoreTarget(t);
    LookUpNodes();
    CalcTrajectory();
}

namespace {
bool IsModel(const zCVob* v) { return v && v->visual && v->visual->visualKind == zVISUAL_KIND_MODEL; }
}  // namespace

// Model nodes go by name: the origin's when EMTRJORIGINNODE names one, the
// target's by EMTRJTARGETNODE or else the right hand.
void CFXVis_Base::LookUpNodes()
{
    originNode.clear();
    targetNode.clear();
    zCVob* o = GetOrigin();
    if (IsModel(o) && !block.emTrjOriginNode.Get().empty())
        originNode = block.emTrjOriginNode.Get();
    if (IsModel(GetTarget()))
        targetNode = block.emTrjTargetNode.Get().empty() ? zTEXT("ZS_RIGHTHAND") : block.emTrjTargetNode.Get();
}

// Looks the node up by name on each call and checks the visual again, as the vob may no longer
// show a model. Without a node name the vob's own transform is used.
zMAT4 CFXVis_Base::OriginPose(zCVob* o) const
{
    return IsModel(o) && !originNode.empty() ? o->GetModelNodeWorldTransform(originNode) : o->trafoOSToWS;
}

zMAT4 CFXVis_Base::TargetPose(zCVob* t) const
{
    return IsModel(t) && !targetNode.empty() ? t->GetModelNodeWorldTransform(targetNode) : t->trafoOSToWS;
}

// ---- the path ----------------------------------------------------------------------------------
zVEC3 CFXVis_Base::DefaultTarget(const zMAT4& originPose) const
{
    const zVEC3 p = originPose.GetTranslation();
    return Aim(p, Horizontal(originPose.GetZAxis()), Horizontal(originPose.GetXAxis()),
               Num(block.emTrjTargetRange) * 100.0f, Num(block.emTrjTargetAzi), Num(block.emTrjTargetElev));
}

// Scatters keys around the straight line to the target. The base point s walks along that line,
// and each key is aimed from s with random heading and elevation, so the deviations do not add up
// from key to key. The last key is the target itself.
void CFXVis_Base::RandomPath(const zMAT4& originPose, const zVEC3& t)
{
    const zVEC3 o = originPose.GetTranslation();
    zVEC3 u = t - o;
    // Taken before u is replaced by its direction alone; the loop needs the full distance to know
    // when to end.
    const float dist2 = u.LengthSquared();
    u = zFXPoseAlong(zVEC3(0.0f), u).GetZAxis();
    const float steps = Random01() * float(block.emTrjNumKeysVar) + float(block.emTrjNumKeys);
    // With 5 keys, a variation of 3 and a random 0.5, steps is 6.5 and n becomes 7. Non-finite and
    // huge values are sorted out before the cast, because converting them to int is undefined;
    // they become 0 and are then clamped to 2.
    int n = std::isfinite(steps) && std::fabs(steps) < 1e6f ? int(steps) + 1 : 0;
    if (n < 2 || n > 65) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": random path of " + zTEXT(n - 1) + " steps clamped to 1..64");
        n = std::clamp(n, 2, 65);
    }
    const float mean = (o - t).LengthApprox() / float(n);
    const zVEC3 ahead = Horizontal(u);
    const zVEC3 side(-ahead.z, 0.0f, ahead.x);
    zVEC3 s = o, last = o;
    for (int step = 0; step < n; step++) {
        const float len = Random01() * Num(block.emTrjKeyDistVar) + mean;
        // The random value is centred and doubled, so the angle lies within plus or minus the
        // variation: 0.75 with a variation of 30 gives 15 degrees.
        const float elev = (Random01() - 0.5f) * Num(block.emTrjAngleElevVar) * 2.0f;
        const float head = (Random01() - 0.5f) * Num(block.emTrjAngleHeadVar) * 2.0f;
        const zVEC3 point = Aim(s, ahead, side, len, head, elev);
        s += u * len;
        // Ends the walk once the base point has covered the distance to the target, so longer
        // random steps cannot carry the path past it. Written as a negated less-than, the test
        // also leaves the loop on a NaN.
        if (!((s - o).LengthSquared() < dist2))
            break;
        trajectory.AddKey(zFXPoseAlong(last, point - last));
        last = point;
    }
    trajectory.AddKey(zFXPoseAlong(t, t - last));
}

// A particle visual aimed at the target: its particles die as they arrive.
void CFXVis_Base::AimEmitter(const zVEC3& o, const zVEC3& t)
{
    zCVisual* shown = GetVisual();
    if (!shown || shown->visualKind != zVISUAL_KIND_PARTICLEFX)
        return;
    zCParticleFX* pfx = static_cast<zCParticleFX*>(shown);
    zCPFXEmitter* em = pfx->GetEmitter();
    // Only an emitter this visual owns is changed, and only one that launches towards a target.
    // With a distance of 600 and a launch speed of 0.3 the lifetime becomes 2000.
    if (!pfx->ownsEmitter || !em || em->launchMode != zPFX_LAUNCH_TARGET)
        return;                                                 // the prototypes stay as they are
    em->targetPos = t;
    if (em->launchSpeed > 0.0f)                                 // no speed: no time to reach it
        em->lifeTime = (t - o).LengthApprox() / em->launchSpeed;
}

// Rebuilds the path from nothing. Without a living origin it stays empty; otherwise a vob list
// comes first, then the target vob, then a stored target position, then the point DefaultTarget
// gives.
void CFXVis_Base::CalcTrajectory()
{
    trajectory.Clear();
    zCVob* o = GetOrigin();
    if (!o) {
        origin = nullptr;                                       // gone from its world: forgotten
        return;
    }
    const zMAT4 originPose = OriginPose(o);
    const zVEC3 op = originPose.GetTranslation();

    // A vob list: one key per vob, each facing the next.
    zCArray<zCVob*> listed;
    // Listed vobs that have left the origin's world are skipped, so the path joins the remaining
    // ones directly.
    for (int i = 0; i < targetVobs.GetNumInArray(); i++)
        if (zCVob* v = targetVobs[i]; v && originWorld && originWorld->HoldsVob(v))
            listed.Append(v);
    if (listed.GetNumInArray() > 0) {
        const int n = listed.GetNumInArray();
        for (int i = 0; i + 1 < n; i++)
            trajectory.AddKey(zFXPoseAlong(listed[i]->GetWorldPosition(),
                                           listed[i + 1]->GetWorldPosition() - listed[i]->GetWorldPosition()));
        trajectory.AddKey(listed[n - 1]->trafoOSToWS);
        trajectory.flags = trjFlags;
        trajectory.Calc();
        return;
    }

    zCVob* t = GetTarget();
    if (!t)
        target = nullptr;
    zVEC3 tp;
    if (t) {
        tp = TargetPose(t).GetTranslation();
        // The end point is moved 100 units further along the line from the origin, so the path
        // runs through the target and does not end at its pose.
        tp = tp + zFXPoseAlong(zVEC3(0.0f), tp - op).GetZAxis() * 100.0f;
    } else if (targetPos != zVEC3(0.0f)) {
        tp = targetPos;
    } else {
        tp = DefaultTarget(originPose);
    }
    // TARGET alone gives a straight path of two keys and TARGET with RANDOM a scattered one. The
    // remaining combinations start from a single key at the origin.
    if (trjFlags == zFXTRJ_TARGET) {
        trajectory.AddKey(originPose);
        trajectory.AddKey(zFXPoseAlong(tp, tp - op));
    } else if ((trjFlags & zFXTRJ_TARGET) && (trjFlags & zFXTRJ_RANDOM)) {
        RandomPath(originPose, tp);
    } else {
        trajectory.AddKey(originPose);
    }
    trajectory.flags = trjFlags;
    trajectory.Calc();
    AimEmitter(op, tp);
}

// ---- motion ------------------------------------------------------------------------------------
float CFXVis_Base::EaseSine(float p)
{
    return (std::sin(p * std::numbers::pi_v<float> - std::numbers::pi_v<float> * 0.5f) + 1.0f) * 0.5f;
}

// Slow start, fast finish: 0 at 0, 1 at 1.
float CFXVis_Base::EaseExp(float p) { return (std::exp2(8.0f * p) - 1.0f) / 255.0f; }

// The eased runs: the parameter covers the path in EMTRJEASEVEL seconds; a
// run of no duration is over at once. At an end: RESTART, PINGPONG, else Stop.
void CFXVis_Base::MoveByEase(float& param, float dt, float (*easeFunc)(float))
{
    const float duration = Num(block.emTrjEaseVel);
    // With a duration of 2 seconds and a frame of 0.02 the parameter grows by 0.01. Without a
    // duration it is put outside 0..1 on the side it is heading for, so the end handling below
    // runs in the same frame.
    param = duration > 0.0f ? param + dt * pathDir / duration : (pathDir > 0.0f ? 2.0f : -1.0f);
    if (param > 1.0f || param < 0.0f) {
        param = std::clamp(param, 0.0f, 1.0f);
        if (loopMode == zFXLOOP_RESTART)       param = 0.0f;
        else if (loopMode == zFXLOOP_PINGPONG) pathDir = -pathDir;
        else                                   Stop(1);
    }
    vob->SetWorldPosition(trajectory.GetPoseAtFraction(easeFunc(param)).GetTranslation());
}

// One frame along the path by the ease; the vob takes the position only.
void CFXVis_Base::MovePath(float dt)
{
    // Shifts the path itself, so the drift adds up over the frames until CalcTrajectory rebuilds
    // the keys.
    trajectory.Translate(velocity * dt);
    if (ease == zFXEASE_SINE) {
        MoveByEase(pathParam, dt, EaseSine);
        return;
    }
    if (ease == zFXEASE_EXP) {
        MoveByEase(pathParam, dt, EaseExp);
        return;
    }
    // Here emTrjEaseVel is a speed, not a duration as in the eased runs: 500 with a frame of 0.02
    // moves the vob 10 units. Only this linear run honours emTrjStayAtEnd.
    pathDistance += Num(block.emTrjEaseVel) * pathDir * dt;
    const float length = trajectory.length;
    if (pathDistance > length || pathDistance < 0.0f) {
        pathDistance = std::clamp(pathDistance, 0.0f, length);
        if (loopMode == zFXLOOP_RESTART)       pathDistance = 0.0f;
        else if (loopMode == zFXLOOP_PINGPONG) pathDir = -pathDir;
        else if (!block.emTrjStayAtEnd)        Stop(1);
    }
    vob->SetWorldPosition(trajectory.GetPoseAtDistance(pathDistance).GetTranslation());
}

// Children show their visuals once this effect is older than their delay.
void CFXVis_Base::StepChildren()
{
    for (zCArray<CFXVis_Base*>* list : { &childrenOwnTrj, &childrenAttached })
        for (int i = 0; i < list->GetNumInArray(); i++) {
            CFXVis_Base* child = (*list)[i];
            // visualShown makes this happen once per child. The delay is measured against the age
            // of this effect, not the child's own.
            if (age <= child->block.emFXTriggerDelay || child->visualShown)
                continue;
            child->InitVisual(child->block.visName_S.Get());
            for (zCArray<CFXVis_Base*>* grand : { &child->childrenOwnTrj, &child->childrenAttached })
                for (int j = 0; j < grand->GetNumInArray(); j++)
                    (*grand)[j]->SetVisualShown(1);
            child->visualShown = 1;
        }
}

// After a hit, detection comes back once the vob is free again.
void CFXVis_Base::CheckFreeAgain()
{
    if (!block.emCheckCollision || !collided)
        return;
    vob->SetStaticCollision(true);
    vob->SetDynamicCollision(true);
    if (vob->DetectCollisions(false, 2)) {
        vob->SetStaticCollision(false);
        vob->SetDynamicCollision(false);
    } else {
        collided = 0;
    }
}

// The per-frame step. Calls for a vob other than the effect's own are ignored. A requested kill is
// passed on before any movement begins, so no movement is left open.
void CFXVis_Base::DoAI(zCVob* self, int& deleteRequested)
{
    if (!self || self != vob)
        return;
    const float dt = zframeClock.frameTimeFloat * 0.001f;
    const zVEC3 before = vob->GetWorldPosition();
    // Counts only after it has been started with a value above zero.
    if (stopTimer > 0.0f)
        stopTimer += dt;
    if (killRequested) {
        deleteRequested = 1;
        return;
    }
    // Opens a movement only if none is open, and later closes only the one opened here, so a
    // caller's own movement is not ended early.
    const bool bracket = !vob->IsInMovement();
    if (bracket)
        vob->BeginMovement();
    age += dt;
    keyTime += dt;
    StepKey(dt);
    if (sfxHandle && zsound)
        zsound->UpdateSound3D(sfxHandle);
    StepChildren();

    if (origin && !GetOrigin())
        origin = nullptr;                                       // the path keeps its last point
    // An attached child takes its parent's position and ignores its own path. Next comes FIXED,
    // which sticks to the origin even when other path words are set; an effect without path words
    // drifts by its velocity.
    if (attached) {
        if (parent && parent != this && parent->vob)
            vob->SetWorldPosition(parent->vob->GetWorldPosition());
        else if (trjFlags == 0)
            vob->Translate(velocity * dt);
    } else if (trjFlags & zFXTRJ_FIXED) {
        if (zCVob* o = GetOrigin())
            vob->SetWorldPosition(OriginPose(o).GetTranslation());
    } else if (trjFlags == 0) {
        vob->Translate(velocity * dt);
    } else {
        MovePath(dt);
    }

    recalcTime += dt;
    if (block.emTrjDraw || s_editorDrawTrajectories)
        trajectory.Draw();
    vob->drawBBox3D = s_editorDrawBBoxes ? 1 : 0;
    if (rotationVel != zVEC3(0.0f)) {
        vob->TurnLocalX(rotationVel.x * dt);
        vob->TurnLocalY(rotationVel.y * dt);
        vob->TurnLocalZ(rotationVel.z * dt);
    }
    if (bracket)
        vob->EndMovement();                                     // the collision hooks run here

    if (!attached) {
        // Asks for a living origin because CalcTrajectory would otherwise clear the path the vob
        // is still following.
        if (recalcTime > block.emTrjDynUpdateDelay && GetOrigin())
            CalcTrajectory();
        // Measured after the movement has ended, so it is the distance really covered, collision
        // response included. A frame without movement keeps the last direction, so moveDir never
        // becomes a zero vector here.
        const zVEC3 moved = vob->GetWorldPosition() - before;
        if (moved.LengthSquared() > 0.0f && std::isfinite(moved.LengthSquared()))
            moveDir = moved * (1.0f / moved.Length());
    }
    CheckFreeAgain();
}
