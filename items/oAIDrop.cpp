// ============================================================================
//  oAIDrop.cpp - a dropped vob's fall
// ============================================================================
#include "oAIDrop.h"

#include "oItem.h"
#include "oMob.h"
#include "zArchiver.h"
#include "zError.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

// Lets a vob fall from a character's hand and watches it until it lies still. Init places it
// through SetPosition, starts its physics and gives it the push; DoAI then counts frames and waits
// for the physics to switch itself off. On a lasting rest it restores full collision, puts the vob
// to sleep and ends the AI, while the vob stays in the world.
zCLASS_DEFINITION(oCAIDrop)

void oCAIDrop::Init(zCVob* dropVob, zCVob* dropper)
{
    collision = 0;
    vob = dropVob;
    owner = dropper;
    frames = 0.0f;
    if (!vob || !dropper)
        return;
    const zMAT4 hand = dropper->GetModelNodeWorldTransform("ZS_RIGHTHAND");
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    // A vob that already has a world stays in it; only one without is inserted, before it is
    // placed at the hand.
    if (!vob->homeWorld && dropper->homeWorld)
        oScriptBound::InsertAtOrigin(dropper->homeWorld, vob, nullptr);
    vob->ClearRotation();
    SetPosition(hand.GetTranslation());
    // Physics first: switching it on stops the body.
    vob->SetAsleep(false);
    vob->EnablePhysics(true);
    if (vob->rigidBody) {
        // Must follow EnablePhysics, which would otherwise cancel the push.
        vob->rigidBody->SetVelocity(dropper->GetWorldAtVector() * kPushSpeed);
        vob->rigidBody->gravityOn = true;
    }
    ignoreVobs.Insert(dropper);
    timeLeft = 0.0f;
    if (vob->vobType == zVOB_TYPE_ITEM) {
        auto* item = static_cast<oCItem*>(vob);
        item->SetInInventory(false);
        // An arrow gets this flag in oCAIArrow::Launch; once dropped it no longer counts as shot.
        item->ClearFlag(ITEM_SHOT);
    }
}

void oCAIDrop::SetPosition(const zVEC3& position)
{
    if (!vob)
        return;
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->SetWorldPosition(position);
    vob->ClearRotation();
    if (auto* gameVob = dynamic_cast<oCVob*>(vob)) {
        zVEC3 free = position;
        // The search starts from the wanted position and writes its result into `free`. If it
        // fails, the vob stays at the wanted position and only a warning is logged.
        if (gameVob->SearchFreePosition(free, owner))
            vob->SetWorldPosition(free);
        else
            zLOG::Warn("U:DROP:Not enough space for object.");
    }
    vob->SetStaticCollision(true);
    // During the fall only static collision is on; DoAI turns the dynamic one on when the vob has
    // come to rest.
    vob->SetDynamicCollision(false);
}

void oCAIDrop::DoAI(zCVob* aiVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!vob) {                                                 // nothing to drop (a savegame without its vob)
        Finish(aiVob);
        return;
    }
    frames += 1.0f;
    if (vob->physicsEnabled)
        return;
    zLOG::Info("U:DROP:Phsics off. Frame : " + zTEXT(frames, 9));
    // The count goes up before this test, so a rest on frame 10 starts the physics again and one
    // on frame 11 ends the fall. A reloaded AI counts from 0 again, as frames is not stored.
    if (frames <= float(kNudgeFrames)) {
        vob->EnablePhysics(true);
        return;
    }
    vob->SetStaticCollision(true);
    vob->SetDynamicCollision(true);
    vob->SetAsleep(true);
    Finish(vob);
}

void oCAIDrop::OnCollision(const zTCollisionReport& report, int& restart)
{
    (void)restart;
    StartCollisionSound(vob, report);
}

void oCAIDrop::ForgetVob(const zCVob* gone)
{
    // The list and both pointers are cleared separately, since the dropper is named in the list as
    // well as in owner.
    ignoreVobs.Forget(gone);
    if (owner == gone)
        owner = nullptr;
    if (vob == gone)
        vob = nullptr;
}

void oCAIDrop::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    ignoreVobs.Archive(arc);
    arc.WriteObject("vob", vob);
    arc.WriteObject("owner", owner);
    arc.WriteBool("collision", collision);
    arc.WriteFloat("timeLeft", timeLeft);
}

void oCAIDrop::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    const char* where = "oCAIDrop::Unarchive";
    ignoreVobs.Unarchive(arc, where);
    vob = ReadVob(arc, "vob", where);
    owner = ReadVob(arc, "owner", where);
    collision = arc.ReadBool("collision") ? 1 : 0;
    ReadTime(arc, "timeLeft", timeLeft, where);
}
