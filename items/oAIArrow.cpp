// ============================================================================
//  oAIArrow.cpp - arrows and bolts in flight, stuck, fading
// ============================================================================
#include "oAIArrow.h"

#include "oItem.h"
#include "oNpcInterface.h"
#include "zArchiver.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zParticleFX.h"
#include "zPolygon.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <cmath>

// Carries a shot projectile from launch through impact to removal. Launch gives the item its pose,
// physics and velocity with gravity off; OnCollision notes the hit, turns gravity on and arms the
// fade; the next DoAI call raises the dust, counts timeLeft down and asks for deletion through
// deleteRequested. oCAIArrow runs the base step first in its DoAI and OnCollision, then adds
// sound, damage and the shooter. After Launch, vob and arrow name the same item; neither pointer
// owns it, so ForgetVob clears both.
zCLASS_DEFINITION(oCAIArrowBase)
zCLASS_DEFINITION(oCAIArrow)

namespace {

constexpr float kPi = 3.14159265f;

// One wooden polygon among those touched is enough. Polygons without a material are passed over,
// and a report without a list counts as no wood.
bool HitsWood(const zTCollisionReport& report)
{
    if (!report.polyList)
        return false;
    for (int i = 0; i < report.polyList->GetNumInArray(); i++) {
        const zCPolygon* poly = (*report.polyList)[i];
        if (poly && poly->material && poly->material->matGroup == zMAT_GROUP_WOOD)
            return true;
    }
    return false;
}

// The movement bracket of a vob closed for the body of `work`, then opened again.
template <class F>
void OutsideBracket(zCVob& vob, F work)
{
    // Read once up front, so a vob that was not in movement is not left in one afterwards.
    const bool inBracket = vob.IsInMovement();
    if (inBracket)
        vob.EndMovement();
    work();
    if (inBracket)
        vob.BeginMovement();
}

} // namespace

// ---- oCAIArrowBase ---------------------------------------------------------------------------------------------
void oCAIArrowBase::OnCollision(const zTCollisionReport& report, int& restart)
{
    (void)restart;
    collision = 1;
    if (!vob)
        return;
    // Kind 0 without polygons takes the else branch and raises no dust, while kind 1, a hit on
    // another vob, does.
    if (report.kind == 0 && report.polyList && report.polyList->GetNumInArray() > 0) {
        startDustFX = 1;
        if (HitsWood(report)) {                                 // it sticks
            vob->SetStaticCollision(false);
            vob->SetDynamicCollision(false);
            vob->EnablePhysics(false);
            // The arrow flies along its minus X axis, so subtracting the right vector pushes it
            // further in the way it was going.
            vob->SetWorldPosition(vob->GetWorldPosition() - vob->GetWorldRightVector() * kStickDepth);
        }
    } else {
        startDustFX = report.kind == 1 ? 1 : 0;
    }
    vob->SetAsleep(false);
    if (vob->rigidBody)
        vob->rigidBody->gravityOn = true;
    // Only the first hit starts the fade; a later one finds the countdown already running and does
    // not reset it.
    if (timeLeft == -1.0f)
        timeLeft = 1.0f;
    vob->SetDynamicCollision(false);                            // it touches no more vobs
}

void oCAIArrowBase::StartDust(zCVob* at)
{
    zCWorld* world = at ? at->homeWorld : nullptr;
    zCPFXEmitter* proto = zCParticleFX::FindEmitterProto("PFX_DUST");
    // Tested before anything is allocated, so a missing world or emitter just means no dust.
    if (!world || !proto)
        return;
    auto* fx = new zCParticleFX;
    auto* effectVob = new zCVob;
    effectVob->SetStaticCollision(false);
    effectVob->SetDynamicCollision(false);
    effectVob->SetWorldPosition(at->GetWorldPosition());
    effectVob->SetVisual(fx);                                   // the vob owns it from here
    fx->AssignEmitter(proto, 1);
    // Only an emitter the effect owns is resized; halving a shared prototype would add up from one
    // impact to the next.
    if (zCPFXEmitter* own = fx->GetEmitter(); own && fx->ownsEmitter)
        own->sizeStart = zVEC2(own->sizeStart.x * 0.5f, own->sizeStart.y * 0.5f);
    fx->EmitFrameParticles();
    world->InsertVob(effectVob);
}

void oCAIArrowBase::DoAI(zCVob* aiVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!vob) {                                                 // nothing to fly (a savegame without its vob)
        Finish(aiVob);
        return;
    }
    if (collision) {
        // Cleared at once, so one impact raises dust once even though DoAI keeps running during
        // the fade.
        collision = 0;
        if (startDustFX)
            OutsideBracket(*vob, [&] { StartDust(vob); });
    }
    if (timeLeft != -1.0f) {
        // A frame of 50 ms takes off 0.0025, so the 1 set on impact is used up after 400 such
        // frames.
        timeLeft -= zframeClock.frameTimeFloat * kFadeRate;
        if (timeLeft <= 0.0f)
            deleteRequested = 1;
        // Half a sine wave softens both ends of the fade: timeLeft 1 gives alpha 1, 0.5 gives 0.5,
        // 0.25 about 0.15 and 0 gives 0.
        vob->visualAlpha = (std::sin(timeLeft * kPi - kPi * 0.5f) + 1.0f) * 0.5f;
        vob->visualAlphaEnabled = 1;
    }
}

void oCAIArrowBase::ForgetVob(const zCVob* gone)
{
    ignoreVobs.Forget(gone);
    if (vob == gone)
        vob = nullptr;
}

void oCAIArrowBase::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    // Unarchive reads the entries in this same order; change both together.
    ignoreVobs.Archive(arc);
    arc.WriteObject("vob", vob);
    arc.WriteBool("collision", collision);
    arc.WriteFloat("timeLeft", timeLeft);
    arc.WriteBool("startDustFX", startDustFX);
}

void oCAIArrowBase::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    const char* where = "oCAIArrowBase::Unarchive";
    ignoreVobs.Unarchive(arc, where);
    vob = ReadVob(arc, "vob", where);
    collision = arc.ReadBool("collision") ? 1 : 0;
    ReadTime(arc, "timeLeft", timeLeft, where);
    startDustFX = arc.ReadBool("startDustFX") ? 1 : 0;
}

// ---- oCAIArrow -------------------------------------------------------------------------------------------------
void oCAIArrow::Launch(oCItem* missile, zCVob* shooter, const zMAT4& trafo)
{
    // Set before the null test, so a launch without a missile leaves no earlier vob behind, and
    // the next DoAI finishes the AI.
    vob = arrow = missile;
    ownerNpc = shooter;
    collision = 0;
    if (!arrow)
        return;
    // The shooter is passed through from the start: the arrow leaves from
    // inside its box. Placed before the physics: a move of a body at rest
    // switches it off.
    if (shooter)
        ignoreVobs.Insert(shooter);
    arrow->SetWorldTransform(trafo);
    arrow->SetAsleep(false);
    arrow->EnablePhysics(true);
    // The arrow points along its own minus X axis.
    const zVEC3 direction = trafo.GetXAxis() * -1.0f;
    if (arrow->rigidBody) {
        arrow->rigidBody->SetVelocity(direction * kSpeed);
        // Without gravity the arrow keeps a straight line until OnCollision switches it on.
        arrow->rigidBody->gravityOn = false;
    }
    arrow->SetStaticCollision(true);
    arrow->SetDynamicCollision(true);
    arrow->collisionClass = 2;
    arrow->SetFlag(ITEM_SHOT);
}

void oCAIArrow::Init(oCItem* missile, zCVob* shooter, zCVob* target)
{
    // Without a shooter the missile starts where it already is. The identity only fills the
    // argument, as Launch stops at a null missile.
    const zMAT4 hand = shooter ? shooter->GetModelNodeWorldTransform("ZS_RIGHTHAND")
                               : (missile ? missile->trafoOSToWS : zMAT4::MakeIdentity());
    Launch(missile, shooter, hand);
    if (!arrow || !target || !shooter)
        return;
    zVEC3 toTarget = target->GetWorldPosition() - shooter->GetWorldPosition();
    const float length = toTarget.Length();
    // Replaces the velocity Launch set along the hand. Dividing by the length keeps the speed at
    // 2500 for any distance: an offset of (300, 0, 400) is 500 long, is scaled by 5 and becomes
    // (1500, 0, 2000). At zero distance the velocity from Launch stays.
    if (length > 0.0f && arrow->rigidBody)
        arrow->rigidBody->SetVelocity(toTarget * (kSpeed / length));
}

void oCAIArrow::InitWithTrafo(oCItem* missile, zCVob* shooter, const zMAT4& trafo)
{
    Launch(missile, shooter, trafo);
    if (arrow)
        arrow->SetFlying(true);
}

void oCAIArrow::OnCollision(const zTCollisionReport& report, int& restart)
{
    collision = 0;
    oCAIArrowBase::OnCollision(report, restart);
    if (!arrow)
        return;
    StartCollisionSound(arrow, report);
    if (report.kind != 1 || !report.otherVob)
        return;
    zCVob* other = report.otherVob;
    // CanCollideWith consults this list, so the arrow passes through a vob it has already struck.
    ignoreVobs.Insert(other);
    if (oCNpcInterface* victim = AsNpc(other)) {
        // AsNpc yields null when the shooter has been forgotten or is no NPC, so the victim can
        // receive a hit without a named shooter.
        OutsideBracket(*arrow, [&] { victim->ReceiveHitFromVob(arrow, AsNpc(ownerNpc), nullptr); });
        ignoreVobs.Insert(arrow);
        hitDone = 1;
    }
}

void oCAIArrow::DoAI(zCVob* aiVob, int& deleteRequested)
{
    // The base call must come first: it resets deleteRequested to 0 and would wipe out a request
    // made before it.
    oCAIArrowBase::DoAI(aiVob, deleteRequested);
    if (hitDone)
        deleteRequested = 1;                                    // gone the frame after its hit
}

void oCAIArrow::ForgetVob(const zCVob* gone)
{
    oCAIArrowBase::ForgetVob(gone);
    if (arrow == gone)
        arrow = nullptr;
    if (ownerNpc == gone)
        ownerNpc = nullptr;
}

void oCAIArrow::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    oCAIArrowBase::Archive(arc);
    arc.WriteObject("arrow", arrow);
    arc.WriteObject("ownerNpc", ownerNpc);
}

void oCAIArrow::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    const char* where = "oCAIArrow::Unarchive";
    oCAIArrowBase::Unarchive(arc);
    zCVob* read = ReadVob(arc, "arrow", where);
    // static_cast checks nothing itself, so the vob type is tested first; a vob of another type
    // leaves arrow null.
    arrow = read && read->vobType == zVOB_TYPE_ITEM ? static_cast<oCItem*>(read) : nullptr;
    if (read && !arrow)
        zLOG::Warn("U:AI: (oCAIArrow::Unarchive) arrow is no item; none");
    ownerNpc = ReadVob(arc, "ownerNpc", where);
}
