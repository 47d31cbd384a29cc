// ============================================================================
//  oVisFX.cpp - the effect's script set, binding, keys, path and motion
// ============================================================================
#include "oVisFX.h"

#include "cMath.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zParser.h"
#include "zRandom.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

zCLASS_DEFINITION(CFXVis_Base)

namespace {

zCScriptParser* s_parser = nullptr;
bool s_blocksFit = false;                                       // both script classes have the engine's sizes

const std::array<zTClassEntry, 1> kClasses = {
    zCLASS_ENTRY(CFXVis_Base, zCAIBase, 0),
};

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Non-finite script numbers read as 0.
float Num(float v) { return std::isfinite(v) ? v : 0.0f; }

zVEC3 ReadVector(const zTEXT& text)
{
    zVEC3 v(0.0f);
    for (int i = 0; i < 3; i++)
        v[i] = Num(text.GetWord(i + 1, " ").ToFloat());
    return v;
}

zTEXT Upper(zSTRINGSLOT& slot)
{
    zTEXT t = slot.Get();
    t.ToUpper();
    if (slot.IsSet())
        slot.Set(t);
    return t;
}

bool Has(const zTEXT& text, const char* word) { return text.Search(word) >= 0; }

// A class of the set that has another size than the engine's block.
bool ClassFits(const char* name, int size)
{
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
    const zVEC3 flat = ahead * std::cos(h * kDegToRad) + side * std::sin(h * kDegToRad);
    const zVEC3 d = Horizontal(flat);
    return p + (d * std::cos(e * kDegToRad) + zVEC3(0, 1, 0) * std::sin(e * kDegToRad)) * r;
}

float Random01() { return float(zRand()) / float(zRAND_MAX); }

}  // namespace

std::span<const zTClassEntry> zGetVisualFXClassList() { return kClasses; }

// ---- the script set ----------------------------------------------------------------------------
void CFXVis_Base::InitVisualFXParser()
{
    if (s_parser) {
        s_parser->Reset();
    } else {
        zLOG::Info("C: *** Visual FX Implementation v0.09b");
        s_parser = new zCScriptParser(100);
    }
    s_blocksFit = false;
    if (s_parser->Parse("visualfx.src") != 0) {
        zLOG::Warn("C: visualfx.src could not be read: no visual effects");
        return;
    }
    s_parser->Link();
    const bool keysFit = ClassFits("C_PARTICLEFXEMITKEY", kFXEmitKeyBlockSize);
    const bool baseFits = ClassFits("CFX_BASE", int(sizeof(oSVisFXBlock)));
    s_blocksFit = keysFit && baseFits;
}

zCScriptParser* CFXVis_Base::GetParser() { return s_parser; }

void CFXVis_Base::FreeVisualFXParser()
{
    delete s_parser;
    s_parser = nullptr;
    s_blocksFit = false;
}

// ---- construction ------------------------------------------------------------------------------
CFXVis_Base::CFXVis_Base()
{
    InitValues();
    vob = new zCVob();
}

CFXVis_Base::~CFXVis_Base()
{
    for (int i = 0; i < keys.GetNumInArray(); i++)
        delete keys[i];
    if (vob && !vob->homeWorld && vob->ai != this)
        vob->Release();
}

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

void CFXVis_Base::ParseStrings()
{
    const zTEXT keyModeText = Upper(block.emKeyMode_S);
    if (keyModeText == "NONE")      keyMode = zFXKEY_NONE;
    else if (keyModeText == "TIME") keyMode = zFXKEY_TIME;
    else if (keyModeText == "POS")  keyMode = zFXKEY_POS;

    const zTEXT trj = Upper(block.emTrjMode_S);
    trjFlags = 0;
    if (Has(trj, "FIXED"))  trjFlags |= zFXTRJ_FIXED;
    if (Has(trj, "TARGET")) trjFlags |= zFXTRJ_TARGET;
    if (Has(trj, "LINE"))   trjFlags |= zFXTRJ_LINE;
    if (Has(trj, "SPLINE")) trjFlags |= zFXTRJ_SPLINE;
    if (Has(trj, "RANDOM")) trjFlags |= zFXTRJ_RANDOM;

    const zTEXT loop = Upper(block.emTrjLoopMode_S);
    loopMode = Has(loop, "RESTART") ? zFXLOOP_RESTART : Has(loop, "PINGPONG") ? zFXLOOP_PINGPONG : zFXLOOP_NONE;

    const zTEXT easeText = Upper(block.emTrjEaseFunc_S);
    if (Has(easeText, "LINEAR"))    ease = zFXEASE_LINEAR;
    else if (Has(easeText, "SINE")) ease = zFXEASE_SINE;
    else if (Has(easeText, "EXP"))  ease = zFXEASE_EXP;

    const zTEXT stat = Upper(block.emActionCollStat_S);
    if (Has(stat, "BOUNCE")) collStat = zFXCOLL_BOUNCE;
    if (Has(stat, "CREATE")) collStat |= zFXCOLL_CREATE;
    if (Has(stat, "COLLIDE")) collStat |= zFXCOLL_COLLIDE;

    const zTEXT dyn = Upper(block.emActionCollDyn_S);
    if (Has(dyn, "BOUNCE")) collDyn = zFXCOLL_BOUNCE;
    if (Has(dyn, "CREATEONCE"))  collDyn |= zFXCOLL_CREATEONCE;
    else if (Has(dyn, "CREATE")) collDyn |= zFXCOLL_CREATE;
    if (Has(dyn, "COLLIDE")) collDyn |= zFXCOLL_COLLIDE;

    Upper(block.emFXCollStat_S);
    Upper(block.emFXCollDyn_S);
    Upper(block.emFXCollStatAlign_S);
    Upper(block.emFXCollDynAlign_S);

    velocity = ReadVector(block.emVelocity_S.Get());
    rotationVel = ReadVector(block.emRotationVel_S.Get());
    visSize = ReadVector(block.visSize_S.Get());
}

// ---- binding -----------------------------------------------------------------------------------
void CFXVis_Base::AddKeyIfKnown(const zTEXT& name)
{
    if (s_parser->GetIndex(name) < 0)
        return;
    CEmitterKey* key = new CEmitterKey;
    key->name = name;
    key->bound = 1;
    keys.Append(key);
}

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
    s_parser->CreateInstance(index, &block);
    ParseStrings();
    instanceName = upper;

    if (keyMode == zFXKEY_POS) {
        const int count = block.emTrjNumKeys;
        if (count < 1 || count > 64)
            zLOG::Warn("C: " + instanceName + ": EMTRJNUMKEYS " + zTEXT(count) + " is outside 1..64, no position keys");
        else
            for (int i = 1; i <= count; i++) {
                const zTEXT keyName = instanceName + "_KEY_" + zTEXT(i);
                if (s_parser->GetIndex(keyName) < 0)
                    zLOG::Warn("C: " + instanceName + ": no key instance " + keyName);
                else
                    AddKeyIfKnown(keyName);
            }
    } else if (keyMode == zFXKEY_TIME) {
        for (const char* phase : { "OPEN", "INIT", "CAST", "STOP" })
            AddKeyIfKnown(instanceName + "_KEY_" + phase);
        for (int i = 1; s_parser->GetIndex(instanceName + "_KEY_INVEST_" + zTEXT(i)) >= 0; i++)
            AddKeyIfKnown(instanceName + "_KEY_INVEST_" + zTEXT(i));
    }
    Upper(block.visName_S);
    AddKeyIfKnown(instanceName + "_KEY_COLLIDE");
}

int CFXVis_Base::FindKey(const zTEXT& text) const
{
    const zTEXT wanted = "_KEY_" + text;
    for (int i = 0; i < keys.GetNumInArray(); i++)
        if (keys[i]->name.Search(wanted) >= 0)
            return i;
    return -1;
}

void CFXVis_Base::ApplyKey(int index)
{
    if (index < 0 || index >= keys.GetNumInArray())
        return;
    if (activeKey >= 0 && activeKey < keys.GetNumInArray())
        keys[activeKey]->active = 0;
    keys[index]->active = 1;
    activeKey = index;
}

// ---- phases ------------------------------------------------------------------------------------
void CFXVis_Base::InvestNext()
{
    investLevel = std::min(investLevel + 1, kFXMaxInvestLevel);
    keyTime = 0.0f;
    if (keyMode == zFXKEY_TIME)
        ApplyKey(FindKey("INVEST_" + zTEXT(investLevel)));
}

void CFXVis_Base::SetInvestLevel(int level)
{
    investLevel = std::clamp(level, 0, kFXMaxInvestLevel);
    keyTime = 0.0f;
    if (keyMode == zFXKEY_TIME)
        ApplyKey(FindKey("INVEST_" + zTEXT(investLevel)));
}

void CFXVis_Base::Stop(int kill)
{
    if (stopTimer > 0.0f)
        return;
    stopTimer = 1.0f;
    if (keyMode == zFXKEY_TIME)
        ApplyKey(FindKey("STOP"));
    if (kill)
        killRequested = 1;
    else if (vob)
        vob->showVisual = 0;
}

// ---- origin and target, held by ID -------------------------------------------------------------
// The remembered vob when its world still holds it under the same ID; the
// pointer itself is only compared, never followed, before it is found.
zCVob* CFXVis_Base::FindByID(zCVob* remembered, int id, zCWorld* world) const
{
    zCVob* found = world && remembered ? world->SearchVob(remembered) : nullptr;
    return found && found->GetID() == id ? found : nullptr;
}

zCVob* CFXVis_Base::GetOrigin() const { return FindByID(origin, originID, originWorld); }
zCVob* CFXVis_Base::GetTarget() const { return FindByID(target, targetID, targetWorld); }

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
    target = nullptr;
    CalcTrajectory();
}

void CFXVis_Base::SetTarget(zCVob* t)
{
    if (t && !t->homeWorld)
        t = nullptr;
    target = t;
    targetID = t ? t->GetID() : 0;
    targetWorld = t ? t->homeWorld : nullptr;
    if (t)
        targetPos = t->GetWorldPosition();
    CalcTrajectory();
}

// ---- the path ----------------------------------------------------------------------------------
zVEC3 CFXVis_Base::DefaultTarget(const zMAT4& originPose) const
{
    const zVEC3 p = originPose.GetTranslation();
    return Aim(p, Horizontal(originPose.GetZAxis()), Horizontal(originPose.GetXAxis()),
               Num(block.emTrjTargetRange) * 100.0f, Num(block.emTrjTargetAzi), Num(block.emTrjTargetElev));
}

void CFXVis_Base::RandomPath(const zMAT4& originPose, const zVEC3& t)
{
    const zVEC3 o = originPose.GetTranslation();
    zVEC3 u = t - o;
    const float dist2 = u.LengthSquared();
    u = zFXPoseAlong(zVEC3(0.0f), u).GetZAxis();
    int n = int(Random01() * float(block.emTrjNumKeysVar) + float(block.emTrjNumKeys)) + 1;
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
        const float elev = (Random01() - 0.5f) * Num(block.emTrjAngleElevVar) * 2.0f;
        const float head = (Random01() - 0.5f) * Num(block.emTrjAngleHeadVar) * 2.0f;
        const zVEC3 point = Aim(s, ahead, side, len, head, elev);
        s += u * len;
        if (!((s - o).LengthSquared() < dist2))
            break;
        trajectory.AddKey(zFXPoseAlong(last, point - last));
        last = point;
    }
    trajectory.AddKey(zFXPoseAlong(t, t - last));
}

void CFXVis_Base::CalcTrajectory()
{
    trajectory.Clear();
    zCVob* o = GetOrigin();
    if (!o) {
        origin = nullptr;                                       // gone from its world: forgotten
        return;
    }
    const zMAT4 originPose = o->trafoOSToWS;
    const zVEC3 op = originPose.GetTranslation();
    zCVob* t = GetTarget();
    if (!t)
        target = nullptr;
    zVEC3 tp;
    if (t) {
        tp = t->GetWorldPosition();
        tp = tp + zFXPoseAlong(zVEC3(0.0f), tp - op).GetZAxis() * 100.0f;
    } else if (targetPos != zVEC3(0.0f)) {
        tp = targetPos;
    } else {
        tp = DefaultTarget(originPose);
    }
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
}

float CFXVis_Base::EaseSine(float p)
{
    return (std::sin(p * std::numbers::pi_v<float> - std::numbers::pi_v<float> * 0.5f) + 1.0f) * 0.5f;
}

// One frame along the path by the ease; the vob takes the position only.
void CFXVis_Base::MovePath(float dt)
{
    trajectory.Translate(velocity * dt);
    zVEC3 position;
    if (ease == zFXEASE_LINEAR) {
        pathDistance += Num(block.emTrjEaseVel) * pathDir * dt;
        const float length = trajectory.length;
        if (pathDistance > length || pathDistance < 0.0f) {
            pathDistance = std::clamp(pathDistance, 0.0f, length);
            if (loopMode == zFXLOOP_RESTART)       pathDistance = 0.0f;
            else if (loopMode == zFXLOOP_PINGPONG) pathDir = -pathDir;
            else if (!block.emTrjStayAtEnd)        Stop(1);
        }
        position = trajectory.GetPoseAtDistance(pathDistance).GetTranslation();
    } else if (ease == zFXEASE_SINE) {
        // A SINE path of no duration is over at once.
        const float vel = block.emTrjEaseVel;
        pathParam = vel > 0.0f ? pathParam + dt * pathDir / vel : (pathDir > 0.0f ? 2.0f : -1.0f);
        if (pathParam > 1.0f || pathParam < 0.0f) {
            pathParam = std::clamp(pathParam, 0.0f, 1.0f);
            if (loopMode == zFXLOOP_RESTART)       pathParam = 0.0f;
            else if (loopMode == zFXLOOP_PINGPONG) pathDir = -pathDir;
            else                                   Stop(1);
        }
        position = trajectory.GetPoseAtFraction(EaseSine(pathParam)).GetTranslation();
    } else {
        return;                                                 // EXP: the vob stays where it is
    }
    vob->SetWorldPosition(position);
}

void CFXVis_Base::DoAI(zCVob* self, int& deleteRequested)
{
    if (!self || self != vob)
        return;
    const float dt = zframeClock.frameTimeFloat * 0.001f;
    const zVEC3 before = vob->GetWorldPosition();
    if (stopTimer > 0.0f)
        stopTimer += dt;
    if (killRequested) {
        deleteRequested = 1;
        return;
    }
    if (origin && !GetOrigin())
        origin = nullptr;                                       // the path keeps its last point
    age += dt;
    keyTime += dt;
    if (trjFlags & zFXTRJ_FIXED) {
        if (zCVob* o = GetOrigin())
            vob->SetWorldPosition(o->GetWorldPosition());
    } else if (trjFlags == 0) {
        vob->Translate(velocity * dt);
    } else {
        MovePath(dt);
    }
    recalcTime += dt;
    if (rotationVel != zVEC3(0.0f)) {
        vob->TurnLocalX(rotationVel.x * dt);
        vob->TurnLocalY(rotationVel.y * dt);
        vob->TurnLocalZ(rotationVel.z * dt);
    }
    if (recalcTime > block.emTrjDynUpdateDelay && GetOrigin())
        CalcTrajectory();
    (void)before;
}
