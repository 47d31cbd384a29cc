// ============================================================================
//  oAIThrow.cpp - thrown vobs, thrown characters, torches and the thrown
//  small creature
// ============================================================================
#include "oAIThrow.h"

#include "oItem.h"
#include "oMission.h"
#include "oMob.h"
#include "oNpcInterface.h"
#include "oAniCtrl_Human.h"
#include "zArchiver.h"
#include "zCamera.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zModel.h"
#include "zParser.h"
#include "zPolygon.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

// Launches vobs as rigid bodies, follows them until they rest, hit something or burn out, and then
// ends the AI through Finish. Each Init places or aims the vob, switches its physics on and sets a
// launch velocity; DoAI and OnCollision take over from there. For characters, DoAI looks for the
// level itself and hands OnCollision a report it filled in. The ignore list, which Init fills with
// the thrower, decides what CanCollideWith lets through. ForgetVob clears pointers to vobs that
// are gone, so the methods test their vob for null before using it.
zCLASS_DEFINITION(oCAIThrow)
zCLASS_DEFINITION(oCAIThrowNpc)
zCLASS_DEFINITION(oCAITorch)
zCLASS_DEFINITION(oCAIGobboFlies)

namespace {

constexpr float kDegToRad = 0.017453292f;

// The thrower's facing tilted up by `angleDeg` in its own frame (a turn of
// minus the angle about its X axis), as a unit vector.
zVEC3 TiltedForward(const zMAT4& frame, float angleDeg)
{
    // At 35 degrees the weights are about 0.82 forward and 0.57 up, so a speed of 1000 becomes
    // roughly 819 ahead and 574 upwards. The result has length one only while the frame's Y and Z
    // axes are perpendicular unit vectors.
    const float a = angleDeg * kDegToRad;
    return frame.GetZAxis() * std::cos(a) + frame.GetYAxis() * std::sin(a);
}

void StartPhysics(zCVob& vob)
{
    vob.SetAsleep(false);
    vob.EnablePhysics(true);                                    // stops the body: velocities come after
}

void SetGravity(zCVob& vob, bool on)
{
    // Without a rigid body the request is dropped, not remembered, so a caller has to ask again
    // once a body exists.
    if (vob.rigidBody)
        vob.rigidBody->gravityOn = on;
}

void SetCollision(zCVob& vob, bool on)
{
    vob.SetStaticCollision(on);
    vob.SetDynamicCollision(on);
}

// The vob into `world` at the origin when it is in none.
void IntoWorldOf(zCVob& vob, const zCVob* of)
{
    // A vob that already has a world stays in it, even if `of` is in a different one.
    if (!vob.homeWorld && of && of->homeWorld)
        oScriptBound::InsertAtOrigin(of->homeWorld, &vob, nullptr);
}

// A character meets the level with a ray from its position along its move,
// and the world reports such a hit to nobody: a flying character's AI looks
// along the move of the frame to come itself, from its feet. True with the level's report filled in
// (`polys` holds the polygon hit) when the level lies within that move.
bool LevelAhead(zCVob& vob, zCArray<zCPolygon*>& polys, zTCollisionReport& report)
{
    // With static collision off the vob is meant to pass through the level, so no landing is
    // looked for.
    if (!vob.homeWorld || !vob.physicsEnabled || !vob.rigidBody || !vob.cdStatic)
        return false;
    // Velocity is per second and the frame time is in milliseconds: 1000 units a second over a 20
    // ms frame gives a step of 20 units.
    const zVEC3 step = vob.rigidBody->velocity * (zframeClock.frameTimeFloat * 0.001f);
    // Written as a negated comparison so that NaN fails it as well as zero; the second test turns
    // away an infinite step.
    if (!(step.LengthSquared() > 0.0f) || !std::isfinite(step.LengthSquared()))
        return false;
    constexpr int kFlags = zTRACERAY_STAT_ONLY | zTRACERAY_POLY_TEST | zTRACERAY_OPAQUE_ONLY;
    // From the lowest point of its box under its position: it lands on its feet.
    zVEC3 from = vob.GetWorldPosition();
    // One unit above the underside of the box, so that a floor the feet just touch still lies
    // below the start of the ray.
    if (std::isfinite(vob.bbox3DWS.mins.y) && vob.bbox3DWS.mins.y < from.y)
        from.y = vob.bbox3DWS.mins.y + 1.0f;
    if (!vob.homeWorld->RayTestNearest(from, step, &vob, kFlags))
        return false;
    // The hit is left in the world's own rayReport, so it must be read before another ray is cast.
    zCPolygon* poly = vob.homeWorld->rayReport.foundPoly;
    if (!poly)
        return false;
    polys.numInArray = 0;
    polys.Append(poly);
    // Kind 0 keeps the OnCollision methods out of their vob branch, which asks for kind 1.
    report.kind = 0;
    // The report only points at the caller's array, which therefore has to live as long as the
    // report is used.
    report.polyList = &polys;
    report.moveDelta = step;
    report.normal = poly->polyPlane.normal;
    report.minDot = 1.0f;
    return true;
}

} // namespace

// ---- oCAIThrow ------------------------------------------------------------------------------------------------
void oCAIThrow::Init(zCVob* thrownVob, zCVob* thrower)
{
    vob = thrownVob;
    owner = thrower;
    if (!vob)
        return;
    // Without a thrower the vob starts from where it already is, and Throw then uses its own frame
    // for the direction.
    const zMAT4 hand = thrower ? thrower->GetModelNodeWorldTransform("ZS_RIGHTHAND") : vob->trafoOSToWS;
    // The thrower is passed through from the start: the vob leaves from
    // inside its box.
    if (thrower)
        ignoreVobs.Insert(thrower);
    IntoWorldOf(*vob, thrower);
    // Placed first: a move of a body at rest switches its physics off.
    vob->SetWorldPosition(hand.GetTranslation());
    // Physics comes before Throw and SetGravity: switching it on stops the body and would wipe out
    // a velocity set earlier.
    StartPhysics(*vob);
    Throw(1000.0f, 35.0f);
    SetGravity(*vob, true);
    SetCollision(*vob, true);
    vob->ClearRotation();
    // The cast to oCItem rests on vobType alone, so both item states are touched only inside this
    // test.
    if (vob->vobType == zVOB_TYPE_ITEM) {
        auto* item = static_cast<oCItem*>(vob);
        item->SetInInventory(false);
        item->ClearFlag(ITEM_SHOT);
    }
}

void oCAIThrow::Throw(float speed, float angleDeg)
{
    if (!vob)
        return;
    // A velocity that is no number would spread into the vob's position, so the vob keeps the
    // velocity it had.
    if (!std::isfinite(speed) || !std::isfinite(angleDeg)) {
        zLOG::Warn("U:AI: (oCAIThrow::Throw) speed or angle is no number; not thrown");
        return;
    }
    // The frame is read at the time of the call: a second Throw follows the thrower's facing as it
    // is then, not as it was in Init.
    const zMAT4& frame = owner ? owner->trafoOSToWS : vob->trafoOSToWS;
    SetVelocity(TiltedForward(frame, angleDeg) * speed);
}

void oCAIThrow::SetVelocity(const zVEC3& velocity)
{
    if (vob && vob->rigidBody)
        vob->rigidBody->SetVelocity(velocity);
}

void oCAIThrow::SetPosition(const zVEC3& position)
{
    if (!vob)
        return;
    // Both kinds of collision are off during the move, so nothing between the old and new place
    // can stop the vob. Afterwards both are on, whatever they were before.
    SetCollision(*vob, false);
    vob->SetWorldPosition(position);
    SetCollision(*vob, true);
    vob->ClearRotation();
}

void oCAIThrow::DoAI(zCVob* aiVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!vob) {                                                 // nothing to fly (a savegame without its vob)
        Finish(aiVob);
        return;
    }
    vob->ClearRotation();                                       // it flies without turning
    // The physics flag serves as the sign of flight: while it is set the throw goes on, and once
    // it is cleared the vob counts as at rest and is put to sleep.
    if (vob->physicsEnabled)
        return;
    vob->SetAsleep(true);
    Finish(vob);
}

void oCAIThrow::OnCollision(const zTCollisionReport& report, int& restart)
{
    (void)restart;
    if (!vob)
        return;
    // The sound comes before the ignore test, while an ignored vob returns before the noise below
    // is reported.
    StartCollisionSound(vob, report);
    if (report.kind == 1 && report.otherVob) {
        zCVob* other = report.otherVob;
        if (ignoreVobs.Contains(other))
            return;
        // Only a vob of the scripted mob type hurts a character; other thrown things just sound
        // and make noise. The thrower passed along is null if it is gone or no character.
        if (vob->vobType == zVOB_TYPE_MOB) {
            if (oCNpcInterface* victim = AsNpc(other)) {
                victim->ReceiveHitFromVob(vob, AsNpc(owner), nullptr);
                ignoreVobs.Insert(other);                       // hit once per throw
            }
        }
    }
    if (othrowCalls.notifyNoise)
        othrowCalls.notifyNoise(vob);
}

void oCAIThrow::ForgetVob(const zCVob* gone)
{
    // The tests are independent because the same vob may be in the list and in a pointer at once.
    ignoreVobs.Forget(gone);
    if (owner == gone)
        owner = nullptr;
    if (vob == gone)
        vob = nullptr;
}

void oCAIThrow::ArchiveThrow(zCArchiver& arc)
{
    // UnarchiveThrow reads these entries in the same order; a change to one has to be made in
    // both.
    ignoreVobs.Archive(arc);
    arc.WriteObject("vob", vob);
    arc.WriteObject("owner", owner);
}

void oCAIThrow::UnarchiveThrow(zCArchiver& arc, const char* where)
{
    ignoreVobs.Unarchive(arc, where);
    vob = ReadVob(arc, "vob", where);
    owner = ReadVob(arc, "owner", where);
}

void oCAIThrow::Archive(zCArchiver& arc)
{
    if (arc.GetMode() != zARC_MODE_ASCII_PROPS)
        ArchiveThrow(arc);
}

void oCAIThrow::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() != zARC_MODE_ASCII_PROPS)
        UnarchiveThrow(arc, "oCAIThrow::Unarchive");
}

// ---- oCAIThrowNpc ----------------------------------------------------------------------------------------------
void oCAIThrowNpc::Init(zCVob* thrownVob, zCVob* thrower)
{
    oCAIThrow::Init(thrownVob, thrower);
    if (!vob)
        return;
    // Class 2 lasts for the flight; OnCollision puts a character back to 1.
    vob->collisionClass = 2;
    npc = AsNpc(vob) ? vob : nullptr;
}

// Resting does not end this AI, unlike the base's: a landing found by LevelAhead or a reported
// collision does, both through OnCollision.
void oCAIThrowNpc::DoAI(zCVob* aiVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!vob) {
        Finish(aiVob);
        return;
    }
    zCArray<zCPolygon*> polys;
    zTCollisionReport report;
    int restart = 0;
    if (npc && LevelAhead(*npc, polys, report))                 // a character: its landing on the level
        OnCollision(report, restart);
}

void oCAIThrowNpc::OnCollision(const zTCollisionReport& report, int& restart)
{
    (void)restart;
    if (!vob)
        return;
    StartCollisionSound(vob, report);
    oCNpcInterface* flyer = AsNpc(npc);
    // A thrown vob that is no character has no AI to return to, so its first contact simply ends
    // the throw.
    if (!flyer) {
        Finish(vob);
        return;
    }
    // A level hit, whether reported or made up by DoAI, has another kind and skips this; only a
    // character that was struck takes the hit, with the flyer as both missile and attacker.
    if (report.kind == 1)
        if (oCNpcInterface* victim = AsNpc(report.otherVob))
            victim->ReceiveHitFromVob(npc, flyer, nullptr);
    npc->ClearRotation();
    npc->collisionClass = 1;
    flyer->SetHumanAIActive();                                  // its own AI again: this one ends
    Finish(npc);
}

void oCAIThrowNpc::ForgetVob(const zCVob* gone)
{
    oCAIThrow::ForgetVob(gone);
    if (npc == gone)
        npc = nullptr;
}

void oCAIThrowNpc::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    ArchiveThrow(arc);
    arc.WriteObject("npc", npc);
}

void oCAIThrowNpc::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    const char* where = "oCAIThrowNpc::Unarchive";
    UnarchiveThrow(arc, where);
    npc = ReadVob(arc, "npc", where);
    // The archive may name any vob, and the landing code needs a character, so any other kind is
    // dropped here.
    if (npc && !AsNpc(npc)) {
        zLOG::Warn("U:AI: (oCAIThrowNpc::Unarchive) npc is no character; none");
        npc = nullptr;
    }
}

// ---- oCAITorch -------------------------------------------------------------------------------------------------
void oCAITorch::Init(zCVob* torchVob, zCVob* holder)
{
    oCAIThrow::Init(torchVob, holder);
    if (!vob)
        return;
    if (vob->vobType == zVOB_TYPE_ITEM) {
        torch = static_cast<oCItem*>(vob);
        // The script gives seconds and timeLeft counts milliseconds: a burnTime of 120 becomes
        // 120000.
        timeLeft = float(torch->block.burnTime) * 1000.0f;
    } else {
        torch = nullptr;
        timeLeft = kDefaultBurnTime;
    }
    // The base Init has just switched collision on. It goes off again here, and for an item DoAI
    // restores it once the torch is in neither of the holder's hands.
    SetCollision(*vob, false);
    removed = 0;
}

void oCAITorch::DoAI(zCVob* aiVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!vob) {
        Finish(aiVob);
        return;
    }
    if (torch) {
        oCNpcInterface* holder = AsNpc(owner);
        if (holder && holder->GetItemInHand(0) != torch && holder->GetItemInHand(1) != torch) {
            SetCollision(*torch, true);
            torch->ClearRotation();
        }
    }
    if (!removed) {
        if (zCWorld* world = vob->homeWorld) {
            // The ray goes up from the top of the box: a water surface within 1000 units above
            // means the torch is under water. Only the nearest hit counts, so a ceiling below the
            // water hides it.
            const zVEC3 top(vob->GetWorldPosition().x, vob->bbox3DWS.maxs.y, vob->GetWorldPosition().z);
            if (world->RayTestNearest(top, zVEC3(0.0f, kWaterRayLength, 0.0f), vob, 0)) {
                const zCPolygon* poly = world->rayReport.foundPoly;
                if (poly && poly->material && poly->material->matGroup == zMAT_GROUP_WATER)
                    BurnOut();
            }
        }
        // Asked again because the water test may have just called BurnOut; the time must not run
        // on after that.
        if (!removed) {
            timeLeft -= zframeClock.frameTimeFloat;
            if (timeLeft <= 0.0f)
                BurnOut();
        }
    }
    // Being burnt out is not enough: a torch still in flight keeps its AI until its physics has
    // gone off.
    if (timeLeft <= 0.0f && !vob->physicsEnabled) {
        vob->SetAsleep(true);
        Finish(vob);
    }
}

void oCAITorch::BurnOut()
{
    // Water can put the torch out with time left, and DoAI ends the AI only at zero, so the time
    // is cleared before any return.
    timeLeft = 0.0f;
    if (removed || !vob)
        return;
    // Set before the tests below, so that a missing burnt instance is warned about once and not on
    // every frame.
    removed = 1;
    if (!torch)
        return;
    const int burnt = ogameParser ? ogameParser->GetIndex("TORCHBURNED") : -1;
    if (burnt < 0) {
        zLOG::Warn("U:AI: (oCAITorch::BurnOut) no item instance TORCHBURNED; the torch stays as it is");
        return;
    }
    // Position and world are noted before the torch is taken out, since it has to go back to the
    // same place.
    const zVEC3 position = torch->GetWorldPosition();
    zCWorld* world = torch->homeWorld;
    const bool inBracket = torch->IsInMovement();
    // An open movement is closed before the torch leaves its world and opened again at the end, so
    // the caller finds it in the state it left it.
    if (inBracket)
        torch->EndMovement();
    if (world)
        torch->RemoveFromWorld();
    torch->ClearRotation();
    // The object is rebound, not replaced, so pointers to the torch remain good.
    torch->InitByScript(burnt, 1);
    if (world)
        torch->InsertInWorld(position, nullptr, world);
    torch->ClearRotation();
    if (inBracket)
        torch->BeginMovement();
}

void oCAITorch::ForgetVob(const zCVob* gone)
{
    oCAIThrow::ForgetVob(gone);
    if (torch == gone)
        torch = nullptr;
}

void oCAITorch::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    ArchiveThrow(arc);
    arc.WriteObject("torch", torch);
    arc.WriteFloat("timeLeft", timeLeft);
    arc.WriteBool("removed", removed);
}

void oCAITorch::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    const char* where = "oCAITorch::Unarchive";
    UnarchiveThrow(arc, where);
    zCVob* read = ReadVob(arc, "torch", where);
    torch = read && read->vobType == zVOB_TYPE_ITEM ? static_cast<oCItem*>(read) : nullptr;
    if (read && !torch)
        zLOG::Warn("U:AI: (oCAITorch::Unarchive) torch is no item; none");
    ReadTime(arc, "timeLeft", timeLeft, where);
    removed = arc.ReadBool("removed") ? 1 : 0;
}

// ---- oCAIGobboFlies --------------------------------------------------------------------------------------------
void oCAIGobboFlies::Init(zCVob* flyer, zCVob* thrower, zCVob* target)
{
    gobbo = flyer;
    if (!gobbo)
        return;
    zMAT4 trafo = thrower ? thrower->trafoOSToWS : gobbo->trafoOSToWS;
    float distance = kUntargetedDistance;
    // The distance runs from the creature to the target, not from the thrower, because the flight
    // starts where the creature is.
    if (target) {
        zVEC3 toTarget = target->GetWorldPosition() - gobbo->GetWorldPosition();
        distance = toTarget.Length();
        // At distance zero there is no direction to divide out, so the thrower's facing stays.
        // Only the Z axis is changed; the tilt still rises along the frame's own Y axis.
        if (distance > 0.0f)
            trafo.SetZAxis(toTarget * (1.0f / distance));
    }
    if (thrower)
        ignoreVobs.Insert(thrower);
    StartFlight(trafo, distance);
}

void oCAIGobboFlies::StartFlight(const zMAT4& trafo, float distance)
{
    if (!gobbo)
        return;
    if (!(distance <= kMaxDistance))                            // NaN too
        distance = kMaxDistance;
    SetCollision(*gobbo, false);
    gobbo->ClearRotation();
    SetGravity(*gobbo, true);
    StartPhysics(*gobbo);
    // Asked for on both sides of StartPhysics, because SetGravity does nothing while there is no
    // rigid body.
    SetGravity(*gobbo, true);
    SetCollision(*gobbo, true);
    gobbo->collisionClass = 2;
    // The aim is 300 units beyond the distance: an untargeted throw asks for 1300, and the longest
    // possible one for 2300. The angle must match the tilt on the next line.
    lastSpeed = oCNpcInterface::oThrowVelocity(distance + 300.0f, 35.0f);
    const zVEC3 velocity = TiltedForward(trafo, 35.0f) * lastSpeed;
    if (gobbo->rigidBody)
        gobbo->rigidBody->SetVelocity(velocity);
    if (velocity.LengthSquared() > 0.0f)
        gobbo->FaceDirection(velocity * (1.0f / velocity.Length()));
    // The velocity points 35 degrees upwards and facing it tips the body back; this sets it
    // upright again while it still looks along its path.
    gobbo->MakeUpright();
    FlyingLook();
}

void oCAIGobboFlies::FlyingLook()
{
    if (oCNpcInterface* npc = AsNpc(gobbo)) {
        if (zCModel* model = npc->GetModel()) {
            // With the scale at zero the animation's root motion does not move the creature, so
            // the rigid body alone carries it. Land sets it back to one.
            model->rootPosTransScale = zVEC3(0.0f, 0.0f, 0.0f);
            model->StartAni("S_SNEAKL", zCModel::zMDL_STARTANI_DEFAULT);
            model->isFlying = 1;
        }
        if (oCAniCtrl_Human* ctrl = npc->GetAniCtrl())
            ctrl->SetWalkMode(oCAniCtrl_Human::WALKMODE_SNEAK);
    }
}

// Down on its feet: it flew sneaking, and it lands running, through its
// landing animation where its model has one, else straight into the run
// stand. Left sneaking, it would draw its fists into a sneak stand its
// controller never counts as drawn, and never fight.
void oCAIGobboFlies::Land(oCNpcInterface& npc)
{
    zCModel* model = npc.GetModel();
    if (model) {
        model->rootPosTransScale = zVEC3(1.0f, 1.0f, 1.0f);
        model->isFlying = 0;
    }
    oCAniCtrl_Human* ctrl = npc.GetAniCtrl();
    // A creature already in run mode gets no landing animation and no new stand.
    if (!ctrl || ctrl->GetWalkMode() == oCAniCtrl_Human::WALKMODE_RUN)
        return;
    ctrl->SetWalkMode(oCAniCtrl_Human::WALKMODE_RUN);
    if (zCModelAniInst* landing = model ? model->GetAniInst(kLandingAni) : nullptr)
        model->StartAniInst(landing, zCModel::zMDL_STARTANI_DEFAULT);
    else
        ctrl->StartStandAni();
}

void oCAIGobboFlies::OnCollision(const zTCollisionReport& report, int& restart)
{
    (void)restart;
    if (!gobbo)
        return;
    StartCollisionSound(gobbo, report);
    // Set before anything else changes, so that DoAI does not look for a landing again.
    collision = 1;
    gobbo->collisionClass = 1;
    oCNpcInterface* npc = AsNpc(gobbo);
    if (npc)
        Land(*npc);
    if (zCRenderCamera::activeCam)
        zCRenderCamera::activeCam->AddEarthquake(gobbo->GetWorldPosition(), 100000000.0f, 1000.0f,
                                                 zVEC3(10.0f, 30.0f, 10.0f));
    if (!npc) {
        Finish(gobbo);
        return;
    }
    // The state is started first and the attack queued after it, aimed at whatever enemy the
    // creature has at the moment of landing.
    npc->StartAIState(0);
    npc->QueueSetToAttack(npc->GetEnemy());
    npc->SetHumanAIActive();                                    // its own AI again: this one ends
    Finish(gobbo);
}

void oCAIGobboFlies::DoAI(zCVob* aiVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!gobbo) {
        Finish(aiVob);
        return;
    }
    // Set by Unarchive and put off until here; cleared first, so the flying look is restored just
    // once.
    if (resumeFlight) {
        resumeFlight = 0;
        FlyingLook();
    }
    zCArray<zCPolygon*> polys;
    zTCollisionReport report;
    int restart = 0;
    if (!collision && AsNpc(gobbo) && LevelAhead(*gobbo, polys, report))   // a character: its landing on the level
        OnCollision(report, restart);
}

void oCAIGobboFlies::ForgetVob(const zCVob* gone)
{
    ignoreVobs.Forget(gone);
    if (gobbo == gone)
        gobbo = nullptr;
}

void oCAIGobboFlies::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    ignoreVobs.Archive(arc);
    arc.WriteObject("gobbo", gobbo);
    arc.WriteBool("collision", collision);
}

void oCAIGobboFlies::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    const char* where = "oCAIGobboFlies::Unarchive";
    ignoreVobs.Unarchive(arc, where);
    gobbo = ReadVob(arc, "gobbo", where);
    collision = arc.ReadBool("collision") ? 1 : 0;
    // A creature saved before its collision was still in the air, so only then is the flying look
    // due.
    resumeFlight = !collision;
}
