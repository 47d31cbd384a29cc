// ============================================================================
//  oNpc_Move.cpp - how an NPC walks on its own: angles and turns toward a
//  place, the probe ahead, the robust trace around walls, the walk to a vob
//  and the route along the way net with timed legs
// ============================================================================
#include "oAI_NpcMoveKit.h"

#include "oNpc.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zWayNet.h"
#include "zWorld.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr float kTurnRate = 0.3f;                               // degrees per ms
constexpr float kUnchosenSide = 4294967296.0f;                  // the robust trace has not picked a side yet
constexpr float kProbeAhead = 80.0f;
constexpr float kFreeWayProbe = 100.0f;
constexpr float kWallRay = 100.0f;
constexpr float kWallProbe = 200.0f;
constexpr float kQueueAhead = 1000.0f;                          // where a climb or jump of the probe goes
constexpr float kLegMsPerSquaredUnit = 0.0002f;                 // seconds per squared unit
constexpr int   kTalentRouteJump = 0x10000;                     // a route leg may climb and jump
constexpr int   kRayStatic = 16, kRayFreeWay = 0x50;
constexpr float kSteepFace = 0.5f;                              // a face steeper than 60 degrees blocks a walker
// A wall direction the same as the list's first: every component within this.
constexpr float kSameDir = 0.001f;
constexpr float kSlideSpeed = 0.25f;                            // units per ms outside a world

float Heading(const zVEC3& v)
{
    // atan2 of x and z each over the sine of the polar angle; that sine is
    // never negative, so it changes nothing but a zero divisor.
    const float s = std::sqrt(std::max(0.0f, 1.0f - v.y * v.y));
    const float divisor = s == 0.0f ? 0.00001f : s;
    return std::atan2(v.x / divisor, v.z / divisor);
}

float Elevation(const zVEC3& v) { return 90.0f - std::acos(std::clamp(v.y, -1.0f, 1.0f)) * kRadToDeg; }

float WrapOnce(float degrees)
{
    if (degrees > 180.0f)
        return degrees - 360.0f;
    if (degrees < -180.0f)
        return degrees + 360.0f;
    return degrees;
}

float FlatDistanceSq(const zVEC3& a, const zVEC3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool IsZero(const zVEC3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool SameDir(const zVEC3& a, const zVEC3& b)
{
    return std::fabs(a.x - b.x) < kSameDir && std::fabs(a.y - b.y) < kSameDir && std::fabs(a.z - b.z) < kSameDir;
}

// One Newton step of the fast inverse square root.
float FastInvSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = 0x5f3759dfu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, 4);
    return y * (1.5f - 0.5f * x * y * y);
}

// Outside any world there is nothing to walk around: straight there, at
// a walker's pace, done inside the near range.
bool SlideStraight(zCVob* self, const zVEC3& pos, float nearRangeSq)
{
    const zVEC3 at = self->GetWorldPosition();
    zVEC3 to = pos - at;
    to.y = 0.0f;
    const float distance = std::sqrt(to.x * to.x + to.z * to.z);
    if (distance * distance <= nearRangeSq)
        return true;
    const float step = std::min(distance, kSlideSpeed * std::max(0.0f, zframeClock.frameTimeFloat));
    self->SetWorldPosition(at + to * (step / distance));
    return false;
}

bool WarnNotFinite(oCAI_NpcCommand* command)
{
    zLOG::Warn(zTEXT("U:NPC:") + oCAI_NpcManager::GetTypeName(command->commandType) +
               ": the target is no finite position; the walk ends");
    return true;
}

} // namespace

// ----------------------------------------------------------------------------
//  The frame's view of the NPC
// ----------------------------------------------------------------------------
oCMoveStep::oCMoveStep(oCAI_NpcManager& m) : manager(m)
{
    command = m.currentCommand;
    host = m.GetNpc();
    self = host ? host->GetHostVob() : nullptr;
    character = dynamic_cast<oCNpcInterface*>(self);
    npc = dynamic_cast<oCNpc*>(self);
    model = host ? host->GetHostModel() : nullptr;
    ctrl = host ? host->GetHostAniCtrl() : nullptr;
    if (!ctrl)
        ctrl = m.aniCtrl;
    if (!model)
        ctrl = nullptr;                                         // no animation to run or wait for
    world = self ? self->homeWorld : nullptr;
}

int oCMoveStep::Ray(const zVEC3& start, const zVEC3& ray, int flags, bool nearest) const
{
    if (!world)
        return 0;
    if (ctrl)
        ctrl->numRays++;
    return nearest ? world->RayTestNearest(start, ray, self, flags) : world->RayTestAny(start, ray, self, flags);
}

int oCMoveStep::FightMode() const { return character ? character->GetFightMode() : 0; }
bool oCMoveStep::IsPlayer() const { return character && character->IsPlayer(); }

float oApproxDistance(const zVEC3& a, const zVEC3& b)
{
    float d[3] = { std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z) };
    std::sort(d, d + 3);
    return d[2] - d[2] / 16.0f + (d[1] + d[0]) * 3.0f / 8.0f;
}

zVEC3 oTurnedForward(zCVob* vob, float degrees)
{
    const zVEC3 at = vob->GetWorldAtVector();
    const float r = degrees / kRadToDeg, c = std::cos(r), s = std::sin(r);
    // The same sense as a turn in place by +degrees.
    return zVEC3(at.x * c + at.z * s, at.y, -at.x * s + at.z * c);
}

// ----------------------------------------------------------------------------
//  Angles and turns
// ----------------------------------------------------------------------------
void oCAI_NpcManager::GetAnglesToPos(const zVEC3& position, float& azimuth, float& elevation)
{
    azimuth = elevation = 0.0f;
    zCVob* self = npc ? npc->GetHostVob() : nullptr;
    if (!self || !oIsFinite(position))
        return;
    zVEC3 d = position - self->GetWorldPosition();
    const float length = d.Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    d = d * (1.0f / length);
    const zVEC3 f = self->GetWorldAtVector();
    azimuth = WrapOnce((Heading(d) - Heading(f)) * kRadToDeg);
    elevation = WrapOnce(Elevation(d) - Elevation(f));
}

void oCAI_NpcManager::GetAnglesToVob(zCVob* vob, float& azimuth, float& elevation)
{
    if (!vob) {
        azimuth = elevation = 0.0f;
        return;
    }
    GetAnglesToPos(vob->GetWorldPosition(), azimuth, elevation);
}

// The azimuth to the place, after this frame's step toward it (`step`).
static float TurnStep(oCAI_NpcManager& manager, const oCMoveStep& s, const zVEC3& position, float& step)
{
    float azimuth = 0.0f, elevation = 0.0f;
    manager.GetAnglesToPos(position, azimuth, elevation);
    const float most = kTurnRate * float(oWholeFrameMs());
    step = std::clamp(azimuth, -most, most);
    oTurnInPlace(s, step);
    return azimuth;
}

void oTurnInPlace(const oCMoveStep& s, float degrees)
{
    if (s.ctrl && s.ctrl->vob)
        s.ctrl->TurnInPlace(degrees);
    else if (s.self && degrees != 0.0f && std::isfinite(degrees))
        s.self->RotateAroundWorldAxis(zVEC3(0, 1, 0), degrees);
}

float oCAI_NpcManager::TurnToPos(const zVEC3& position)
{
    oCMoveStep s(*this);
    float step = 0.0f;
    const float azimuth = TurnStep(*this, s, position, step);
    if (std::fabs(step) < 3.0f)
        s.StopLayer20();
    return azimuth;
}

float oCAI_NpcManager::TurnToPosAndStop(const zVEC3& position)
{
    oCMoveStep s(*this);
    float step = 0.0f;
    const float azimuth = TurnStep(*this, s, position, step);
    if (std::abs(int(azimuth)) < 5)
        s.StopLayer20();
    return azimuth;
}

bool oCAI_NpcManager::IsFacingEachOther(zCVob* a, zCVob* b, float tolerance)
{
    if (!a || !b)
        return false;
    const zVEC3 fa = a->GetWorldAtVector(), fb = b->GetWorldAtVector();
    const float difference = std::fabs(std::atan2(fa.x, fa.z) - std::atan2(fb.x, fb.z)) * kRadToDeg;
    return float(int(difference)) >= 180.0f - tolerance;
}

float oCAI_NpcManager::GetDistanceSqToCommandPos(int flat)
{
    zCVob* self = npc ? npc->GetHostVob() : nullptr;
    if (!self || !currentCommand)
        return 0.0f;
    const zVEC3 at = self->GetWorldPosition();
    zVEC3 target = currentCommand->pos;
    if (flat)
        target.y = at.y;
    const zVEC3 d = target - at;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool oCAI_NpcManager::StandAtCommandPos()
{
    oCMoveStep s(*this);
    if (!s.self || !s.command)
        return true;
    const float d = GetDistanceSqToCommandPos(1);
    if (d > disR0 && d <= disR1) {
        float scale = disR0 < disR1 ? (d - disR0) / (disR1 - disR0) : 0.0f;
        if (!(scale > 0.5f))
            scale = 0.5f;
        s.SetMoveScale(scale, 1.0f, scale);
    } else if (d <= disR0) {
        s.SetMoveScale(0.0f, 1.0f, 0.0f);
    }
    s.GoToStand();
    if (!s.InStand())
        return false;
    s.SetMoveScale(1.0f, 1.0f, 1.0f);
    return true;
}

// A ledge lower than the body's middle but above the step height: the ray
// from the body's middle passes over it, and the walker, who cannot step up
// onto it, would run against it. A second ray just above the step height
// finds it; only a steep face counts, so that a slope rising ahead is no wall.
// Swimmers keep the one ray.
static bool LowLedgeAhead(const oCMoveStep& s, const zVEC3& ahead)
{
    if (!s.ctrl || !s.ctrl->vob || s.ctrl->stepHeight <= 0.0f || s.ctrl->GetWaterLevel() > 1)
        return false;
    zVEC3 knee = s.self->GetWorldPosition();
    knee.y = s.ctrl->GetModelFeetY() + s.ctrl->stepHeight + 1.0f;
    if (!oIsFinite(knee) || knee.y >= s.self->GetWorldPosition().y || !s.Ray(knee, ahead, kRayStatic, true))
        return false;
    const zTTraceRayReport& report = s.world->rayReport;
    return report.foundPoly && !report.foundVob && report.foundPoly->polyPlane.normal.y < kSteepFace;
}

// ----------------------------------------------------------------------------
//  The probe ahead: 0 free (or a climb or jump queued), 1 a wall, 2 no
//  ground, 3 another NPC
// ----------------------------------------------------------------------------
int oCAI_NpcManager::CheckObstacle(float distance, zVEC3& normal)
{
    oCMoveStep s(*this);
    if (!s.self || !s.world)
        return 0;
    const zVEC3 at = s.self->GetWorldPosition();
    const zVEC3 facing = s.self->GetWorldAtVector();
    const zVEC3 ahead = facing * distance;
    if (!oIsFinite(at) || !oIsFinite(ahead) || IsZero(ahead))
        return 0;
    zVEC3 face;
    if (s.ctrl && s.ctrl->vob && s.ctrl->ProbeGroundAt(at, ahead, face))
        return 2;
    if (!s.Ray(at, ahead, kRayStatic, true) && !LowLedgeAhead(s, ahead))
        return 0;
    const zTTraceRayReport& report = s.world->rayReport;
    if (report.foundVob && report.foundVob != s.self && oCAI_NpcHost::OfVob(report.foundVob))
        return 3;
    if (!report.foundPoly)
        return 0;
    normal = report.foundPoly->polyPlane.normal;
    if (s.ctrl && s.ctrl->GetWaterLevel() > 1) {
        if (s.ctrl->GetWalkMode() == oCAniCtrl_Human::WALKMODE_SWIM && s.ctrl->IsLedgeInReach()) {
            PrependMove(AIT_CLIMBUP, at + facing * kQueueAhead);
            return 0;
        }
        return 1;
    }
    if (npc && npc->HasTalentBits(kTalentRouteJump) && s.ctrl && s.ctrl->vob && s.ctrl->DetectLedge(1)) {
        PrependMove(AIT_JUMPFORWARD, at + facing * kQueueAhead);
        return 0;
    }
    return 1;
}

// A climb or jump the probe queues runs before the walk goes on.
int oCAI_NpcManager::PrependMove(int type, const zVEC3& pos)
{
    oCAI_NpcCommand* command = NewCommand(type);
    command->pos = pos;
    command->flag = 0;
    return PrependNpcCommand(command);
}

// ----------------------------------------------------------------------------
//  The robust trace
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecRobustTrace()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!s.self || !c)
        return true;
    if (!oIsFinite(c->pos))
        return WarnNotFinite(c);
    if (!s.world)
        return SlideStraight(s.self, c->pos, disR0);
    const float frameMs = zframeClock.frameTimeFloat;
    const float stepDeg = kTurnRate * float(oWholeFrameMs());
    // 1. The leg's time.
    if (rtraceTimed) {
        rtraceTimer -= frameMs;
        if (rtraceTimer < 0.0f) {
            rtraceSuccess = 0;
            ClearDirList();
            return true;
        }
    }
    // 2. Arrived.
    const zVEC3 at = s.self->GetWorldPosition();
    if (FlatDistanceSq(at, c->pos) <= disR1) {
        ClearDirList();
        rtraceSuccess = 1;
        if (s.ctrl)
            s.ctrl->SetCollisionReaction(zAIPL_STUMBLE_REACTION, 0);
        if (!c->flag)
            return true;
        return StandAtCommandPos();
    }
    // 3. On the way.
    s.SetMoveScale(1.0f, 1.0f, 1.0f);
    if (s.ctrl) {
        s.ctrl->SetCollisionReaction(zAIPL_STUMBLE_REACTION, 0);
        s.ctrl->configBits &= uint8_t(~zAIPL_DETECT_CHASMS);
    }
    rtraceCheck++;
    // 4. Diving: pitch toward the target, up into a swim at the surface.
    if (s.ctrl && s.ctrl->GetWalkMode() == oCAniCtrl_Human::WALKMODE_DIVE) {
        float azimuth = 0.0f, elevation = 0.0f;
        GetAnglesToPos(c->pos, azimuth, elevation);
        s.ctrl->PitchClamped(-std::clamp(elevation, -stepDeg, stepDeg));
        if (s.ctrl->headY > s.ctrl->waterY && s.Runs(s.Row(oCAniCtrl_Human::ANI_S_DIVEF))) {
            if (s.model)
                s.model->StartAniInst(s.Row(oCAniCtrl_Human::ANI_S_SWIM), zCModel::zMDL_STARTANI_FORCE);
            s.ctrl->SetWalkMode(oCAniCtrl_Human::WALKMODE_SWIM);
        }
    }
    // 5. What lies ahead.
    zVEC3 normal(0.0f);
    const int obstacle = CheckObstacle(kProbeAhead, normal);
    if (obstacle == 1) {
        // 6. A wall: remember where it leads, pass it on one side for good.
        const zVEC3 wallDir(-normal.x, 0.0f, -normal.z);
        if (!dirList.next || !SameDir(*dirList.next->data, wallDir))
            InsertDir(wallDir);
        if (c->value1.f == kUnchosenSide) {
            const zVEC3 toTarget = c->pos - at;
            c->value1.f = toTarget.x * normal.z - toTarget.z * normal.x;
        }
        oTurnInPlace(s, c->value1.f >= 0.0f ? -kTurnRate * frameMs : kTurnRate * frameMs);
    } else if (obstacle == 3 && s.world) {
        // 7. Somebody stands on the target: the walk ends here.
        zCVob* other = s.world->rayReport.foundVob;
        if (other && FlatDistanceSq(other->GetWorldPosition(), c->pos) <= disR1) {
            c->pos = at;
            return false;
        }
    }
    // 8. The target in clear sight again: the walls are forgotten.
    const zVEC3 toTarget = c->pos - at;
    if (s.world && !IsZero(toTarget) && !s.Ray(at, toTarget, kRayFreeWay, true)) {
        const float lengthSq = toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z;
        const zVEC3 dir = toTarget * FastInvSqrt(lengthSq);
        zVEC3 face;
        if (oIsFinite(dir) && !(s.ctrl && s.ctrl->vob && s.ctrl->ProbeGroundAt(at, dir * kFreeWayProbe, face)))
            ClearDirList();
    }
    // 9. Along the remembered wall, else straight on.
    if (dirList.next) {
        zVEC3* e = dirList.next->data;
        zVEC3 face;
        const bool rayFree = !s.world || IsZero(*e) || !s.Ray(at, *e * kWallRay, kRayStatic, false);
        if (rayFree && !IsZero(*e) && !(s.ctrl && s.ctrl->vob && s.ctrl->ProbeGroundAt(at, *e * kWallProbe, face))) {
            if (int(TurnToPos(at + *e)) == 0) {
                dirList.Remove(e);
                delete e;
            }
        }
    } else if (obstacle != 1) {
        TurnToPosAndStop(c->pos);
    }
    // 10. Forward.
    if (s.ctrl && s.ctrl->vob)
        s.ctrl->StartForward();
    return false;
}

bool oCAI_NpcManager::ExecGoToVob()
{
    oCAI_NpcCommand* c = currentCommand;
    zCVob* target = c ? c->GetTargetVob() : nullptr;
    if (!target)
        return true;
    c->pos = target->GetWorldPosition();
    return ExecRobustTrace();
}

// ----------------------------------------------------------------------------
//  The route
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecGoRoute()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!s.self || !c || !npc)
        return true;
    if (!c->started) {
        zCWayNet* net = s.world ? s.world->GetWayNet() : nullptr;
        if (!net || net->GetNumWayNodes() == 0)
            return true;
        const zVEC3 at = s.self->GetWorldPosition();
        if (c->name.empty() && !oIsFinite(c->pos))
            return WarnNotFinite(c);
        c->started = 1;
        zCWayRoute* route = nullptr;
        if (!c->name.empty()) {
            zTEXT name = c->name;
            route = net->FindRouteToWaypoint(at, name);
        } else {
            route = net->FindRouteToPosition(at, c->pos);
        }
        if (route && !route->IsEmpty()) {
            route->SkipPassedFirstPoint(s.self);
        } else if (!route) {
            route = new zCWayRoute;
            route->PushFrontPosition(c->pos);
        }
        npc->SetRoute(route);
        rtraceSuccess = 1;
    }
    if (rtraceSuccess == 1) {
        zCWayRoute* route = npc->GetRoute();
        if (!route) {
            zLOG::Info("U:NPC:Route nicht initilisiert.");
            return true;
        }
        zTWayRoutePoint point;
        for (;;) {
            if (!route->PopFront(point)) {
                npc->SetRoute(nullptr);
                SetTraceTimer(0, 0.0f);
                return true;
            }
            if (!oIsFinite(point.position)) {
                npc->SetRoute(nullptr);
                SetTraceTimer(0, 0.0f);
                return WarnNotFinite(c);
            }
            const float d = FlatDistanceSq(s.self->GetWorldPosition(), point.position);
            if (d <= disRange)
                continue;
            npc->SetTalentBits(kTalentRouteJump, 0);
            int stop = 1;
            if (!(point.flags & zWAYNODE_FLAG_J)) {
                if (point.flags && oldDir) {
                    if ((point.flags & zWAYNODE_FLAG_C) && (oldDir & zWAYNODE_FLAG_C))
                        npc->SetTalentBits(kTalentRouteJump, 1);
                    if ((point.flags & zWAYNODE_FLAG_D) && (oldDir & zWAYNODE_FLAG_S)) {
                        s.Start(s.Row(oCAniCtrl_Human::ANI_T_SWIM_2_DIVE));
                        if (s.ctrl)
                            s.ctrl->SetWalkMode(oCAniCtrl_Human::WALKMODE_DIVE);
                    }
                }
                stop = route->IsEmpty() ? 1 : 0;
            }
            oldDir = point.flags;
            SetTraceTimer(1, d * kLegMsPerSquaredUnit);
            QueueRobustTrace(point.position, stop, 1);
            c->pos = point.position;
            return false;
        }
    }
    // The last leg ran out of time: a new route from here next frame.
    c->started = 0;
    if (zCWayRoute* route = npc->GetRoute()) {
        zTWayRoutePoint last;
        if (route->PeekLast(last))
            c->pos = last.position;
    }
    npc->SetRoute(nullptr);
    zLOG::Info("U:NPC:Recalculating Route...");
    return false;
}

void oCAI_NpcHost::SetRoute(zCWayRoute* route)
{
    delete route;
}
