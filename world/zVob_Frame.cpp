// ============================================================================
//  zVob_Frame.cpp - sleep modes, the per-frame pass, the timer, model nodes
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"
#include "zBSP.h"
#include "zFrameClock.h"
#include "zVisual.h"
#include "zVobRigidBody.h"
#include "zWorld.h"
#include "zWorldServices.h"

zTWorldModelCalls zmodelCalls;

// ----------------------------------------------------------------------------
//  Sleep modes and the timer
// ----------------------------------------------------------------------------

void zCVob::SetSleepMode(int mode)
{
    if (mode == sleepMode)
        return;
    sleepMode = mode;
    if (!homeWorld)
        return;
    if (mode == zVOB_SLEEPING)
        homeWorld->RemoveActiveVob(this);
    else
        homeWorld->AddActiveVob(this);
}

void zCVob::SetTimer(float delayMs)
{
    timerDue = zframeClock.totalTimeFloat + delayMs;
    timerArmed = 1;
}

// ----------------------------------------------------------------------------
//  The per-frame pass
// ----------------------------------------------------------------------------

int zCVob::DoFrameActivity()
{
    if (sleepMode == zVOB_SLEEPING)
        return 0;
    FrameHook();
    if (timerArmed && zframeClock.totalTimeFloat >= timerDue) {
        timerArmed = 0;
        TimerHook();
    }
    return 0;
}

zVEC3 zCVob::GetCurrentVelocity()
{
    if (physicsEnabled)
        return rigidBody->velocity;
    if (visual && visual->visualKind == zVISUAL_KIND_MODEL && zmodelCalls.GetRootVelocity)
        return trafoOSToWS.Rotate(zmodelCalls.GetRootVelocity(visual));
    return zVEC3(0.0f);
}

// ----------------------------------------------------------------------------
//  Model nodes
// ----------------------------------------------------------------------------

zMAT4 zCVob::GetModelNodeWorldTransformByNode(zCModelNodeInst* node)
{
    if (!node || !visual || visual->visualKind != zVISUAL_KIND_MODEL || !zmodelCalls.GetNodeTransform)
        return trafoOSToWS;
    return trafoOSToWS * zmodelCalls.GetNodeTransform(visual, node);
}

zMAT4 zCVob::GetModelNodeWorldTransform(const zTEXT& nodeName)
{
    zCModelNodeInst* node = nullptr;
    if (visual && visual->visualKind == zVISUAL_KIND_MODEL && zmodelCalls.SearchNode)
        node = zmodelCalls.SearchNode(visual, nodeName);
    return GetModelNodeWorldTransformByNode(node);
}

void zCVob::CollectVobsHitByModelNode(zCModelNodeInst*, bool, zCArray<zTModelHit*>&)
{
}
