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
    if (!vob->homeWorld && dropper->homeWorld)
        oScriptBound::InsertAtOrigin(dropper->homeWorld, vob, nullptr);
    vob->ClearRotation();
    SetPosition(hand.GetTranslation());
    // Physics first: switching it on stops the body.
    vob->SetAsleep(false);
    vob->EnablePhysics(true);
    if (vob->rigidBody) {
        vob->rigidBody->SetVelocity(dropper->GetWorldAtVector() * kPushSpeed);
        vob->rigidBody->gravityOn = true;
    }
    ignoreVobs.InsertFront(dropper);
    timeLeft = 0.0f;
    if (vob->vobType == zVOB_TYPE_ITEM) {
        auto* item = static_cast<oCItem*>(vob);
        item->SetInInventory(false);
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
        if (gameVob->SearchFreePosition(free, const_cast<zCVob*>(owner)))
            vob->SetWorldPosition(free);
        else
            zLOG::Warn("U:DROP:Not enough space for object.");
    }
    vob->SetStaticCollision(true);
    vob->SetDynamicCollision(false);
}

void oCAIDrop::DoAI(zCVob* dropVob, int& deleteRequested)
{
    deleteRequested = 0;
    frames += 1.0f;
    if (!dropVob || dropVob->physicsEnabled)
        return;
    zLOG::Info("U:DROP:Phsics off. Frame : " + zTEXT(frames, 9));
    if (frames <= float(kNudgeFrames)) {
        dropVob->EnablePhysics(true);
        return;
    }
    dropVob->SetStaticCollision(true);
    dropVob->SetDynamicCollision(true);
    dropVob->SetAsleep(true);
    if (dropVob->ai == this)
        dropVob->ai = nullptr;
    delete this;
}

int oCAIDrop::CanCollideWith(zCVob* other)
{
    for (int i = 0; i < ignoreVobs.GetNumInArray(); i++)
        if (ignoreVobs[i] == other)
            return 0;
    return 1;
}

void oCAIDrop::Archive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    arc.WriteBool("collision", collision);
    arc.WriteFloat("timeLeft", timeLeft);
}

void oCAIDrop::Unarchive(zCArchiver& arc)
{
    if (arc.GetMode() == zARC_MODE_ASCII_PROPS)
        return;
    collision = arc.ReadBool("collision");
    timeLeft = arc.ReadFloat("timeLeft");
}
