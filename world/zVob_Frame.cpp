// ============================================================================
//  zVob_Frame.cpp - sleep modes, the per-frame pass, the timer, model nodes
//
//  Only the vobs on their world's active-vob list get a pass each frame; a
//  vob is on it exactly while it is in a world and its sleep mode is not 0.
//  The pass runs inside one movement bracket: physics and the model's root
//  motion move the vob, the AI steers it, then FrameHook and the timer.
//
//  Models live in the layer above; they are reached through zmodelCalls.
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"
#include "zBSP.h"
#include "zFrameClock.h"
#include "zOBBox.h"
#include "zPrefetch.h"
#include "zVisual.h"
#include "zVobRigidBody.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <cmath>
#include <cstddef>

zTWorldModelCalls zmodelCalls;
zTVobFrameCalls zvobFrameCalls;

namespace {

constexpr float kMaxSleepSlideAngle = 30.0f;                    // degrees; steeper ground keeps a body sliding
constexpr float kSleepSlideSpeed = 50.0f;                       // slower bodies on such ground stop
constexpr float kGroundCheckMargin = 15.0f;                     // below half the box height
constexpr int   kGroundCheckFlags = 2;
const zVEC3     kGroundCheckRay(0.0f, -100000.0f, 0.0f);
constexpr size_t kAIPrefetchBytes = 384;                        // a walking character's movement AI
constexpr size_t kVisualPrefetchBytes = 768;                    // an animated character's model

bool IsModelVisual(const zCVisual* visual)
{
    return visual && visual->visualKind == zVISUAL_KIND_MODEL;
}

// What an awake vob's pass reads through its pointers: a visual or an AI
// smaller than the bytes asked for costs only the requests. Forced inline:
// a call to a function that only prefetches may be dropped as free of effects.
[[gnu::always_inline]] inline void AskForFrameParts(const zCVob* vob)
{
    if (vob->sleepMode == zVOB_SLEEPING)
        return;
    if (const zCVisual* shown = vob->visual)
        zPrefetchLinesForWrite(shown, kVisualPrefetchBytes);
    if (const zCAIBase* steering = vob->ai)
        zPrefetchLinesForWrite(steering, kAIPrefetchBytes);
    if (const zCVobTreeNode* node = vob->vobTreeNode)
        __builtin_prefetch(node);
}

// The animations an awake vob's model advances first, and the records its
// kind's part points to (through hooks: no call is dropped).
void AskForAdvanceData(const zCVob* vob)
{
    if (vob->sleepMode != zVOB_AWAKE)
        return;
    if (IsModelVisual(vob->visual) && zmodelCalls.PrefetchAdvance)
        zmodelCalls.PrefetchAdvance(vob->visual);
    if (zvobFrameCalls.AskForNextData)
        zvobFrameCalls.AskForNextData(vob);
}

// The lines of an awake vob's kind's own part and its AI's.
void AskForKindLines(const zCVob* vob)
{
    if (vob->sleepMode == zVOB_AWAKE && zvobFrameCalls.AskForNextLines)
        zvobFrameCalls.AskForNextLines(vob);
}

zVEC3 OverlapCenter(const zAABB3D& a, const zAABB3D& b)
{
    zAABB3D overlap = a;
    overlap.ClipToBBox3D(b);
    return overlap.GetCenter();
}

} // namespace

// ----------------------------------------------------------------------------
//  Sleep modes and the timer
// ----------------------------------------------------------------------------

void zCVob::SetSleepMode(int mode)
{
    if (mode == sleepMode)
        return;
    sleepMode = mode;
    if (!homeWorld)
        return;                                                 // the world enters it on insertion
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

void zCVob::ApplyFramePhysics()
{
    rigidBody->position = GetWorldPosition();
    rigidBody->RunSimulation();
    SetWorldPosition(rigidBody->position);
    UpdateTrafoWorld();

    if (IsModelVisual(visual) || rigidBody->mode != zPHY_RBMODE_SLIDE || !homeWorld)
        return;

    // Ground check: straight down from the box's corners at the height of its
    // centre; ground counts when a hit lies within half the box height + 15.
    const zAABB3D& box = bbox3DWS;
    const float centerY = box.GetCenter().y;
    const float reach = (box.maxs.y - box.mins.y) * 0.5f + kGroundCheckMargin;
    const zVEC3 corners[4] = {
        zVEC3(box.mins.x, centerY, box.mins.z), zVEC3(box.mins.x, centerY, box.maxs.z),
        zVEC3(box.maxs.x, centerY, box.mins.z), zVEC3(box.maxs.x, centerY, box.maxs.z),
    };
    bool ground = false;
    for (const zVEC3& start : corners) {
        if (homeWorld->RayTestNearest(start, kGroundCheckRay, this, kGroundCheckFlags)
            && start.y - homeWorld->rayReport.foundIntersection.y < reach) {
            ground = true;
            break;
        }
    }
    if (!ground) {
        rigidBody->SetMode(zPHY_RBMODE_FLY);                    // nothing below: it falls
        return;
    }
    if (rigidBody->slideAngle <= kMaxSleepSlideAngle
        && rigidBody->velocity.LengthSquared() < kSleepSlideSpeed * kSleepSlideSpeed) {
        EnablePhysics(false);
        SetSleepMode(ai ? zVOB_AWAKE_DOAI_ONLY : zVOB_SLEEPING);
    }
}

void zCVob::ApplyModelRootMotion()
{
    zVEC3 rootTranslation(0.0f);
    zQUAT rootRotation(0.0f, 0.0f, 0.0f, 1.0f);
    int hasRotation = 0;
    if (zmodelCalls.AdvanceAnimations)
        zmodelCalls.AdvanceAnimations(visual, this, rootTranslation, rootRotation, hasRotation);
    bool moved = false;
    if (rootTranslation.x != 0.0f || rootTranslation.y != 0.0f || rootTranslation.z != 0.0f) {
        TranslateLocal(rootTranslation);
        moved = true;
    }
    if (hasRotation) {
        // The heading only: the vertical-axis and scalar parts, normalised
        // again (none of either: no turn).
        const float length = std::sqrt(rootRotation.y * rootRotation.y + rootRotation.w * rootRotation.w);
        if (length > 0.0f && std::isfinite(length)) {
            const zQUAT heading(0.0f, rootRotation.y / length, 0.0f, rootRotation.w / length);
            zMAT4 turn = zMAT4::MakeIdentity();
            heading.ToMatrix(turn);
            SetLocalTransform(trafo * turn);
            moved = true;
        }
    }
    // Moved inside the frame's own bracket, the vob is refiled when the
    // bracket ends: loosened now, its grid entries are not placed by a box
    // that lasts only until then (queries look at loose entries and test
    // the vob's box themselves).
    if (moved && movementMode == 1 && homeWorld)
        zCBspTree::LoosenVob(this);
    UpdateTrafoWorld();
    UpdateBBoxFromVisual();
}

int zCVob::DoFrameActivity()
{
    // The pass reads and writes most of the vob's own lines, its model's
    // frame fields in the animation step, its tree node when the world
    // transform is made and, after the animation step, the AI's: in a crowd
    // each is a wait of its own when met one after another, so all are asked
    // for together here. The vob's own lines go first, before the sleep mode
    // is read, so that its first line is not waited for alone; the others as
    // soon as the vob's pointers arrive (a visual or an AI smaller than the
    // bytes asked for costs only the requests). The pass that comes next is
    // asked for in the same three steps while this one runs, each once the
    // lines the step before asked for have had time to arrive: its vob now,
    // what it points to and its kind's own lines (a character's) after the
    // animation step, its model's animations and what those kind's lines
    // point to after the AI. With all that at hand, a kind asks at the start
    // of its own pass for what its AI reads first.
    zPrefetchLinesForWrite(this, sizeof(zCVob));
    const int mode = sleepMode;
    if (mode == zVOB_SLEEPING)
        return 0;                                               // no pass: not in the order either
    FollowInFrameOrder();
    if (frameNext)
        zPrefetchLinesForWrite(frameNext, sizeof(zCVob));
    AskForFrameParts(this);
    if (mode == zVOB_AWAKE && zvobFrameCalls.AskForOwnStart)
        zvobFrameCalls.AskForOwnStart(this);

    int deleteRequested = 0;
    BeginMovement();
    if (mode == zVOB_AWAKE) {
        if (physicsEnabled)
            ApplyFramePhysics();
        if (IsModelVisual(visual))
            ApplyModelRootMotion();
    }
    if (frameNext) {
        AskForFrameParts(frameNext);
        AskForKindLines(frameNext);
    }
    if (zCAIBase* running = ai) {
        running->DoAI(this, deleteRequested);
        zCAIBase::ReleaseIfEnded(this, running);
    }
    if (!deleteRequested) {
        if (frameNext)
            AskForAdvanceData(frameNext);
        FrameHook();
        // Due once at or after timerDue, then disarmed.
        if (timerArmed && zframeClock.totalTimeFloat >= timerDue) {
            timerArmed = 0;
            TimerHook();
        }
    }
    EndMovement();

    if (deleteRequested)
        delete this;
    return 0;
}

// ----------------------------------------------------------------------------
//  The order of the passes and the look-ahead
// ----------------------------------------------------------------------------
//  A vob's pass starts on lines that fell out of the cache since its last
//  one, and each of them leads to the next (vob -> model -> animations):
//  met at the pass's start, they are waits one after another. Passes come in
//  the same order frame after frame, so each vob remembers which one followed
//  it and asks for that one's lines while its own pass runs. Only prefetches
//  and reads of live vobs: no answer depends on the order being kept.

void zCVob::FollowInFrameOrder()
{
    zFollowRunOrder(this, frameRanLast, &zCVob::frameNext, &zCVob::framePrev);
}

void zCVob::LeaveFrameOrder()
{
    zLeaveRunOrder(this, frameRanLast, &zCVob::frameNext, &zCVob::framePrev);
}

zVEC3 zCVob::GetCurrentVelocity()
{
    if (physicsEnabled)
        return rigidBody->velocity;
    if (IsModelVisual(visual) && zmodelCalls.GetRootVelocity)
        return trafoOSToWS.Rotate(zmodelCalls.GetRootVelocity(visual));
    return zVEC3(0.0f);
}

// ----------------------------------------------------------------------------
//  Model nodes
// ----------------------------------------------------------------------------

zMAT4 zCVob::GetModelNodeWorldTransformByNode(zCModelNodeInst* node)
{
    if (!node || !IsModelVisual(visual) || !zmodelCalls.GetNodeTransform)
        return trafoOSToWS;
    return trafoOSToWS * zmodelCalls.GetNodeTransform(visual, node);
}

zMAT4 zCVob::GetModelNodeWorldTransform(const zTEXT& nodeName)
{
    zCModelNodeInst* node = nullptr;
    if (IsModelVisual(visual) && zmodelCalls.SearchNode)
        node = zmodelCalls.SearchNode(visual, nodeName);
    return GetModelNodeWorldTransformByNode(node);
}

void zCVob::CollectVobsHitByModelNode(zCModelNodeInst* node, bool wantContacts, zCArray<zTModelHit*>& hits)
{
    if (!homeWorld || !node || !IsModelVisual(visual) || !zmodelCalls.GetNodeBBox3D)
        return;
    if (!homeWorld->GetBspTree().GetRoot())
        return;

    const zAABB3D nodeBox = zmodelCalls.GetNodeBBox3D(visual, node, trafoOSToWS);
    zCArray<zCVob*> found;
    homeWorld->GetBspTree().GatherVobsInBox(found, nodeBox);

    for (int i = 0; i < found.GetNumInArray(); ++i) {
        zCVob* other = found[i];
        if (other == this || !other->visual || !other->showVisual || !other->cdDyn)
            continue;
        zTModelHit* hit = nullptr;
        if (IsModelVisual(other->visual)) {
            zCArray<zCModelNodeInst*> nodesHit;
            if (zmodelCalls.CollectNodesHit)
                zmodelCalls.CollectNodesHit(visual, node, trafoOSToWS, other->visual, other->trafoOSToWS, nodesHit);
            if (nodesHit.GetNumInArray() == 0)
                continue;
            hit = new zTModelHit;
            hit->nodeHitList.CopyFrom(nodesHit);
            if (wantContacts) {
                zVEC3 sum(0.0f);
                for (int k = 0; k < nodesHit.GetNumInArray(); ++k)
                    sum += OverlapCenter(nodeBox,
                                         zmodelCalls.GetNodeBBox3D(other->visual, nodesHit[k], other->trafoOSToWS));
                hit->contactPoint = sum * (1.0f / static_cast<float>(nodesHit.GetNumInArray()));
            }
        } else if (const zOBB3D* otherTree = other->visual->GetOBBox3D()) {
            zCVisual* nodeVisual = zmodelCalls.GetNodeVisual ? zmodelCalls.GetNodeVisual(visual, node) : nullptr;
            const zOBB3D* nodeTree = nodeVisual ? nodeVisual->GetOBBox3D() : nullptr;
            if (!nodeTree
                || !otherTree->TestOBBTree(nodeTree,
                                           other->trafoOSToWS.InverseRigid() * GetModelNodeWorldTransformByNode(node)))
                continue;
            hit = new zTModelHit;
            hit->contactPoint = OverlapCenter(nodeBox, other->bbox3DWS);
        } else {
            if (!nodeBox.IsIntersecting(other->bbox3DWS))
                continue;
            hit = new zTModelHit;
            hit->contactPoint = OverlapCenter(nodeBox, other->bbox3DWS);
        }
        hit->vob = other;
        hits.InsertFront(hit);
    }
}
