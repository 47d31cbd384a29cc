// ============================================================================
//  zVob_Move.cpp - the movement bracket, collision and the transform operations
//
//  BeginMovement remembers where the vob was; the caller changes trafo; and
//  EndMovement makes the change take effect: the new world transform and
//  boxes, the level and the other vobs tested, a search back along the way
//  for a free place when something is hit, the response (slide, bounce,
//  sidestep, wake what was hit), the touch events, the BSP filing, the
//  children and the ground polygon.
//
//  The movement state is shared by the class: one vob with collision may be
//  inside a bracket at a time. The candidate and hit lists are kept between
//  movements, so a movement allocates nothing once they have grown.
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"
#include "zBSP.h"
#include "zMaterial.h"
#include "zOBBox.h"
#include "zPolygon.h"
#include "zVisual.h"
#include "zVobRigidBody.h"
#include "zVobTree.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <cmath>

int zCVob::numCollisionChecks = 0;

namespace {

constexpr float kMinSearchRadius = 5.0f;                        // the search's finest step; short moves below it
constexpr float kSearchEnd = 0.98f;                             // a free search stops short of the target
constexpr int   kMaxSearchPasses = 4096;                        // bounds the search (damaged transforms)
constexpr int   kMaxRestarts = 32;                              // bounds responses asking to start again
constexpr int   kEmergencyStopCount = 8;                        // short stopped moves before physics ends
constexpr float kSleepSpeed = 200.0f;                           // bodies slower than this sleep after a hit
constexpr int   kGroundRayFlags = zTRACERAY_STAT_ONLY | zTRACERAY_POLY_TEST | zTRACERAY_IGNORE_MODELS;  // 81
constexpr int   kModelRayFlags = zTRACERAY_STAT_ONLY | zTRACERAY_POLY_TEST | zTRACERAY_OPAQUE_ONLY;    // 49
const zVEC3     kGroundRay(0.0f, -100000.0f, 0.0f);

// The class-wide movement state.
struct zTMovementState {
    int             positionChanged = 0;
    int             rotationChanged = 0;
    zMAT4           savedTrafo = zMAT4::MakeIdentity();
    zMAT4           savedTrafoWS = zMAT4::MakeIdentity();
    zAABB3D         savedBox{};
    zVEC3           moveDelta = zVEC3(0.0f);
    zCArray<zCPolygon*> statCandidates;
    zCArray<zCPolygon*> statHits;
    zCArray<zCVob*> dynCandidates;
    zCArray<zCVob*> dynHits;
    zCArray<zCVob*> touchList;
    float           lastRayFraction = 2.0f;

    zTMovementState()
    {
        statHits.AllocDelta(64);
        dynHits.AllocDelta(16);
        touchList.AllocDelta(16);
    }
};

zTMovementState& Move()
{
    static zTMovementState state;
    return state;
}

bool IsModel(const zCVob* vob)
{
    return vob->visual && vob->visual->visualKind == zVISUAL_KIND_MODEL;
}

zCVob* ParentVobOf(const zCVob* vob)
{
    zCVobTreeNode* parentNode = vob->vobTreeNode ? vob->vobTreeNode->GetParent() : nullptr;
    return parentNode ? parentNode->GetVob() : nullptr;
}

bool IsFinite(const zMAT4& m)
{
    for (int r = 0; r < 4; ++r)
        if (!std::isfinite(m.v[r].x) || !std::isfinite(m.v[r].y) || !std::isfinite(m.v[r].z) || !std::isfinite(m.v[r].w))
            return false;
    return true;
}

bool Contains(const zCArray<zCVob*>& list, const zCVob* vob)
{
    for (int i = 0; i < list.GetNumInArray(); ++i)
        if (list[i] == vob)
            return true;
    return false;
}

bool RemoveUnordered(zCArray<zCVob*>& list, const zCVob* vob)
{
    for (int i = 0; i < list.GetNumInArray(); ++i)
        if (list[i] == vob) {
            list[i] = list[list.GetNumInArray() - 1];
            --list.numInArray;
            return true;
        }
    return false;
}

// The box tree against one polygon placed by polyToBox: a leaf box it meets.
bool TreeMeetsPoly(const zOBB3D& box, zCPolygon* poly, const zMAT4& polyToBox)
{
    if (!box.CheckOBBPolyIntersection(poly, polyToBox))
        return false;
    if (box.IsLeaf())
        return true;
    for (const zCLinkList<zOBB3D*>* child = box.children.next; child; child = child->next)
        if (child->data && TreeMeetsPoly(*child->data, poly, polyToBox))
            return true;
    return false;
}

bool IsWater(const zCPolygon* poly)
{
    return poly->material && poly->material->matGroup == zMAT_GROUP_WATER;
}

// The model's collision box in world space as an upright cylinder, radius x 1.2.
bool ModelCylinder(const zCVob* vob, zCYLINDER3D& cylinder)
{
    zAABB3D box;
    if (!zmodelCalls.GetCollisionBox || !zmodelCalls.GetCollisionBox(vob->visual, box))
        return false;
    zAABB3D boxWS;
    box.Transform(vob->trafoOSToWS, boxWS);
    cylinder.SetByBBox3D(boxWS);
    cylinder.radius *= 1.2f;
    return true;
}

bool BoxTreesMeet(const zCVob* vob, const zCVob* other)
{
    const zOBB3D* tree = vob->visual ? vob->visual->GetOBBox3D() : nullptr;
    const zOBB3D* otherTree = other->visual ? other->visual->GetOBBox3D() : nullptr;
    if (!tree || !otherTree)
        return false;
    return tree->TestOBBTree(otherTree, vob->trafoOSToWS.InverseRigid() * other->trafoOSToWS);
}

enum zTPairResult { PAIR_NONE, PAIR_HIT, PAIR_TOUCH };

// The pair judged by the two collision volume kinds (this vob's in the rows).
zTPairResult JudgePair(const zCVob* vob, const zCVob* other)
{
    auto kindOf = [](const zCVob* v) {
        const int kind = v->collisionVolume;
        return kind >= zVOB_CDVOLUME_NONE && kind <= zVOB_CDVOLUME_TOUCH_ONLY ? kind : zVOB_CDVOLUME_NONE;
    };
    auto awakeNotSliding = [](const zCVob* v) {
        return v->sleepMode != zVOB_SLEEPING && v->rigidBody->mode != zPHY_RBMODE_SLIDE;
    };
    auto awakeWithPhysics = [](const zCVob* v) { return v->sleepMode != zVOB_SLEEPING && v->physicsEnabled; };
    auto hitIf = [](bool hit) { return hit ? PAIR_HIT : PAIR_NONE; };

    const int mine = kindOf(vob);
    const int theirs = kindOf(other);
    if (mine == zVOB_CDVOLUME_TOUCH_ONLY || theirs == zVOB_CDVOLUME_TOUCH_ONLY)
        return PAIR_TOUCH;
    if (mine == zVOB_CDVOLUME_NONE || theirs == zVOB_CDVOLUME_NONE)
        return PAIR_HIT;

    switch (mine) {
    case zVOB_CDVOLUME_MODEL:
        if (theirs == zVOB_CDVOLUME_MODEL) {
            zCYLINDER3D a, b;
            return hitIf(ModelCylinder(vob, a) && ModelCylinder(other, b) && a.IsIntersecting(b));
        }
        return hitIf(theirs == zVOB_CDVOLUME_SMALL_MESH ? awakeNotSliding(other) : awakeWithPhysics(other));
    case zVOB_CDVOLUME_SMALL_MESH:
        if (theirs == zVOB_CDVOLUME_MODEL)
            return hitIf(awakeNotSliding(vob));
        return hitIf(theirs == zVOB_CDVOLUME_LARGE_MESH && BoxTreesMeet(vob, other));
    default:                                                    // large mesh
        if (theirs == zVOB_CDVOLUME_MODEL)
            return hitIf(awakeWithPhysics(vob));
        return hitIf(BoxTreesMeet(vob, other));
    }
}

// The vob's way along its move while the search for a free place runs: the
// place t on it (0 where the bracket began, 1 where the caller put the vob),
// the step in t with its radius, and one step's translation; a turn made in
// the bracket is spread over the way.
class zCMoveWay {
public:
    zCMoveWay(zCVob& vob, const zTMovementState& move, const zVEC3& localMove, float radius)
        : vob(vob), rotated(move.rotationChanged != 0), radius(radius)
    {
        const float len = localMove.Length();
        step = len > 0.0f ? radius / len : 1.0f;
        localStep = localMove * step;
        worldStep = (vob.trafoOSToWS.GetTranslation() - move.savedTrafoWS.GetTranslation()) * step;
        if (rotated) {
            fromLocal.FromMatrix(move.savedTrafo);
            toLocal.FromMatrix(vob.trafo);
            fromWorld.FromMatrix(move.savedTrafoWS);
            toWorld.FromMatrix(vob.trafoOSToWS);
        }
    }

    float           Fraction() const { return t; }              // the place t
    float           Radius() const { return radius; }
    void            Restart() { t = 0.0f; }                     // the vob is back where the bracket began
    void            Scale(float factor)                         // the step, its radius and translation
    {
        step *= factor;
        radius *= factor;
        localStep *= factor;
        worldStep *= factor;
    }
    void            Back()                                      // one step back
    {
        t -= step;
        MoveBy(-1.0f);
    }
    void            Forward(float end)                          // one step on, shortened to stop at `end`
    {
        if (t + step > end) {
            Scale((end - t) / step);
            t = end;
        } else {
            t += step;
        }
        MoveBy(1.0f);
    }

private:
    // Moves the vob by `sign` steps and, with a turn, turns it to t.
    void            MoveBy(float sign)
    {
        vob.trafo.SetTranslation(vob.trafo.GetTranslation() + localStep * sign);
        vob.trafoOSToWS.SetTranslation(vob.trafoOSToWS.GetTranslation() + worldStep * sign);
        if (rotated) {
            zQUAT q;
            q.Lerp(t, fromLocal, toLocal);
            q.ToMatrix(vob.trafo);
            q.Lerp(t, fromWorld, toWorld);
            q.ToMatrix(vob.trafoOSToWS);
            vob.bbox3DLocal.Transform(vob.trafoOSToWS, vob.bbox3DWS);
        } else {
            vob.bbox3DWS.mins += worldStep * sign;
            vob.bbox3DWS.maxs += worldStep * sign;
        }
    }

    zCVob&          vob;
    const bool      rotated;
    float           radius;
    float           t = 1.0f;
    float           step;
    zVEC3           localStep;
    zVEC3           worldStep;
    zQUAT           fromLocal, toLocal, fromWorld, toWorld;
};

} // namespace

// What the search for a free place leaves for the response.
struct zCVob::zTFreePlace {
    bool            blocked = false;                            // a hit stopped the vob: the response follows
    bool            pending = false;                            // the AI's pending collision counted as a hit
    float           t = 1.0f;                                   // how far along its move the vob stands
    zVEC3           localMove = zVEC3(0.0f);                    // the whole move the caller asked for
};

// ----------------------------------------------------------------------------
//  The bracket
// ----------------------------------------------------------------------------

void zCVob::SetInMovement(bool on)
{
    movementMode = on ? 1 : 0;
    movingVobFlag = on ? 1 : 0;
}

void zCVob::SetInMovementMode(int mode)
{
    const bool nested = movementMode == 2 || mode == 2;
    movementMode = static_cast<uint8_t>(mode);
    if (!nested)
        movingVobFlag = mode == 1 ? 1 : 0;
}

void zCVob::BeginMovement()
{
    if (IsInMovement())
        return;
    const bool collides = cdStatic || cdDyn;
    if (movingVobFlag) {
        if (!collides) {
            SetInMovementMode(2);
            return;
        }
        zLOG::Report(zERR_WARN, 1000,
                       "D: zVob(zCVob::BeginMovement): only one moving vob allowed at a time, vobName" + GetName());
        // Refused: EndMovement puts trafo back, so that it keeps agreeing
        // with the world transform, the boxes and the BSP filing.
        if (!movementRefused) {
            movementRefused = 1;
            refusedTrafo = trafo;
        }
        return;
    }
    SetInMovement(true);
    zTMovementState& move = Move();
    if (collides || ai) {
        move.savedTrafo = trafo;
        move.savedTrafoWS = trafoOSToWS;
    }
    if (collides)
        move.savedBox = bbox3DWS;
    move.positionChanged = move.rotationChanged = 0;
}

void zCVob::UpdateTrafoWorld()
{
    zCVob* parentVob = ParentVobOf(this);
    trafoOSToWS = parentVob ? parentVob->trafoOSToWS * trafo : trafo;
}

zVEC3 zCVob::GetMovementStartPosition() const
{
    // Only a bracket with collision or an AI saves where it began.
    if (movementMode == 1 && (cdStatic || cdDyn || ai))
        return Move().savedTrafoWS.GetTranslation();
    return GetWorldPosition();
}

void zCVob::RollbackMovement()
{
    const zTMovementState& move = Move();
    trafo = move.savedTrafo;
    trafoOSToWS = move.savedTrafoWS;
    bbox3DWS = move.savedBox;
    zCBspTree::VobBoxChanged(this);
}

// Both boxes for the current world transform.
void zCVob::UpdateBoxesForMove()
{
    if (visual)
        UpdateBBoxFromVisual();
    else
        bbox3DLocal.Transform(trafoOSToWS, bbox3DWS);
}

void zCVob::EndMovement()
{
    if (movementRefused) {
        trafo = refusedTrafo;
        movementRefused = 0;
        return;
    }
    if (!IsInMovement())
        return;

    zTMovementState& move = Move();
    if (!homeWorld) {
        trafoOSToWS = trafo;
        UpdateBoxesForMove();
        zCBspTree::VobBoxChanged(this);
        SetInMovementMode(0);
        return;
    }
    if (!move.positionChanged && !move.rotationChanged) {
        SetInMovementMode(0);
        return;
    }

    // The collision part needs what BeginMovement saved: only mode 1 has it.
    const bool collides = (cdStatic || cdDyn) && movementMode == 1;
    if (collides)
        ++numCollisionChecks;
    // The box moves in steps from here to the refiling below.
    zCBspTree::LoosenVob(this);
    for (int retry = 0;; ++retry) {
        UpdateTrafoWorld();
        UpdateBoxesForMove();
        if (!collides)
            break;
        if (!IsFinite(trafo) || !IsFinite(trafoOSToWS)) {
            zLOG::Warn("D: zVob(zCVob::EndMovement): transform is not finite, collision skipped, vobName" + GetName());
            break;
        }
        const zTFreePlace place = SearchFreePlace();
        if (!place.blocked || !RespondToCollision(place, retry)) {
            SendTouchEvents();
            break;
        }
        if (retry >= kMaxRestarts) {
            zLOG::Warn("D: zVob(zCVob::EndMovement): collision response keeps restarting, movement ended, vobName"
                       + GetName());
            break;
        }
    }

    if (homeWorld->GetBspTree().GetRoot())
        homeWorld->GetBspTree().RefileVob(this);

    // Mode 0 through the mode setter: a nested vob (mode 2) must not clear
    // the moving flag of the vob whose bracket it runs in.
    const bool nested = movementMode == 2;
    SetInMovementMode(0);

    if (vobTreeNode) {
        for (zCVobTreeNode* child = vobTreeNode->GetFirstChild(); child; child = child->GetNextChild()) {
            zCVob* childVob = child->GetVob();
            if (!childVob)
                continue;
            // Inside another vob's bracket the children follow without collision.
            if (nested || movingVobFlag)
                childVob->SetInMovementMode(2);
            else
                childVob->BeginMovement();
            Move().positionChanged = 1;
            childVob->EndMovement();
        }
    }
    CalcGroundPoly();
}

// Tests the move as a whole first. When something is hit, the vob goes back to
// where the bracket began and walks the way again, one step back and the step
// halved at every hit, until a step of the finest size is hit or the vob
// stands free just short of where the caller put it. A short move is not
// walked: its first hit leaves the vob where it was.
zCVob::zTFreePlace zCVob::SearchFreePlace()
{
    zTMovementState& move = Move();
    // The hits are this search's alone: a response that restarted (or a
    // search whose retry went free) leaves the last vob's hits behind, and a
    // test that finds no candidates does not clear them.
    move.statHits.numInArray = 0;
    move.dynHits.numInArray = 0;
    const zAABB3D newBox = bbox3DWS;
    bbox3DWS.Union(move.savedBox);

    zTFreePlace place;
    place.localMove = trafo.GetTranslation() - move.savedTrafo.GetTranslation();
    move.moveDelta = place.localMove;
    const float len = place.localMove.Length();
    float r = GetCollisionRadius();
    if (!(r > 0.0f))                                            // none, or a flat visual: no step of no length
        r = kMinSearchRadius;
    zCMoveWay way(*this, move, place.localMove, r);

    const bool shortMove = len <= kMinSearchRadius || len <= r;
    int testType = shortMove ? 2 : 1;
    for (int pass = 0;; ++pass) {
        if (pass >= kMaxSearchPasses) {
            zLOG::Warn("D: zVob(zCVob::EndMovement): no free place found, search ended, vobName" + GetName());
            RollbackMovement();
            place.blocked = false;
            break;
        }
        const bool dynHit = DetectDynamicCollision(testType);
        const bool statHit = DetectStaticCollision(testType, way.Fraction());
        bool hit = dynHit || statHit;
        if (!hit && ai && ai->HasPendingCollision()) {
            hit = true;
            place.pending = true;
        }

        if (pass == 0) {                                        // the move as a whole
            if (!hit) {
                bbox3DWS = newBox;
                continue;
            }
            testType = 0;
            way.Restart();
            RollbackMovement();
            if (shortMove) {
                place.blocked = true;
                break;
            }
            way.Scale(0.5f);
            continue;
        }

        if (hit) {
            const bool stopped = !(way.Fraction() > 0.0f);
            if (!stopped)
                way.Back();
            if (way.Radius() <= kMinSearchRadius || stopped) {
                place.blocked = true;
                break;
            }
            way.Scale(0.5f);
            continue;
        }
        if (way.Fraction() >= kSearchEnd)
            break;
        way.Forward(kSearchEnd);
    }
    place.t = way.Fraction();
    return place;
}

// The response to the hit that stopped the search, the AI's answer to its
// pending collision, and the stop of a body that keeps being stopped.
bool zCVob::RespondToCollision(const zTFreePlace& place, int retry)
{
    int restart = 0;
    CollisionResponse(restart, retry);
    if (!restart && place.pending && retry < 1 && ai)
        ai->ResolvePendingCollision(Move().moveDelta, restart);
    if (restart)
        return true;

    // Emergency stop: a body that keeps being stopped after short moves.
    if (physicsEnabled && !IsModel(this) && (place.localMove * place.t).LengthSquared() < 1.0f) {
        if (++emergencyStopCounter > kEmergencyStopCount) {
            EnablePhysics(false);
            SetSleepMode(ai ? zVOB_AWAKE_DOAI_ONLY : zVOB_SLEEPING);
            emergencyStopCounter = 0;
        }
    }
    return false;
}

// The touch partners found now against those of the last movement.
void zCVob::SendTouchEvents()
{
    zCArray<zCVob*>& touching = Move().touchList;
    if (touchVobList.GetNumInArray() == 0 && touching.GetNumInArray() == 0)
        return;
    for (int i = 0; i < touching.GetNumInArray(); ++i) {
        zCVob* other = touching[i];
        if (RemoveUnordered(touchVobList, other))
            continue;                                           // still touching
        // The partner lists this vob too, so either side's leaving tells the other.
        if (!Contains(other->touchVobList, this))
            other->touchVobList.Append(this);
        GetEventManager()->OnTouch(other);
        other->GetEventManager()->OnTouch(this);
    }
    for (int i = 0; i < touchVobList.GetNumInArray(); ++i) {
        zCVob* other = touchVobList[i];
        RemoveUnordered(other->touchVobList, this);
        GetEventManager()->OnUntouch(other);
        other->GetEventManager()->OnUntouch(this);
    }
    touchVobList.numInArray = 0;
    for (int i = 0; i < touching.GetNumInArray(); ++i)
        touchVobList.Append(touching[i]);
}

bool zCVob::DetectCollisions(bool withPhysics, int testType)
{
    const uint8_t physics = physicsEnabled;
    const int mode = sleepMode;
    if (withPhysics) {
        physicsEnabled = 1;
        sleepMode = zVOB_AWAKE;                                 // for the test only: the list is not touched
    }
    Move().moveDelta = zVEC3(0.0f);
    bool hit = DetectDynamicCollision(testType);
    if (!hit)
        hit = DetectStaticCollision(testType, 1.0f);
    if (withPhysics) {
        physicsEnabled = physics;
        sleepMode = mode;
    }
    return hit;
}

// ----------------------------------------------------------------------------
//  Collision tests
// ----------------------------------------------------------------------------

float zCVob::GetCollisionRadius()
{
    if (!visual)
        return -1.0f;
    if (const zOBB3D* tree = visual->GetOBBox3D())
        return std::min(tree->extent.y, tree->extent.z) * 0.9f;
    return visual->GetBBox3D().GetMinExtent() * 0.9f;
}

bool zCVob::DetectStaticCollision(int testType, float fraction)
{
    if (!cdStatic || !homeWorld)
        return false;
    zTMovementState& move = Move();

    if (collisionVolume == zVOB_CDVOLUME_MODEL) {
        // A model meets the level with its position only: a ray along the move.
        if (testType != 0) {
            move.lastRayFraction = 2.0f;
            const float deltaLen2 = move.moveDelta.LengthSquared();
            const zVEC3 start = move.savedTrafoWS.GetTranslation();
            if (deltaLen2 > 0.0f && homeWorld->RayTestNearest(start, move.moveDelta, nullptr, kModelRayFlags)) {
                const float f = (homeWorld->rayReport.foundIntersection - start).LengthSquared() / deltaLen2;
                move.lastRayFraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            }
        }
        return fraction >= move.lastRayFraction;
    }

    if (testType != 0) {
        move.statCandidates.numInArray = 0;
        move.statHits.numInArray = 0;
        const zCBspTreeNodeBase* root = homeWorld->GetBspTree().GetRoot();
        zCPolygon** polys = nullptr;
        int numPolys = 0;
        if (root)
            root->GatherPolysInBox(bbox3DWS, polys, numPolys);
        for (int i = 0; i < numPolys; ++i)
            if (polys[i] && !IsWater(polys[i]) && polys[i]->CheckBBoxIntersection(bbox3DWS))
                move.statCandidates.Append(polys[i]);
        if (move.statCandidates.GetNumInArray() == 0)
            return false;
        if (testType == 1)
            return true;
    }

    move.statHits.numInArray = 0;
    const zOBB3D* tree = visual && visual->visualKind == zVISUAL_KIND_MESH ? visual->GetOBBox3D() : nullptr;
    if (tree) {
        const zMAT4 worldToObject = trafoOSToWS.InverseRigid();
        for (int i = 0; i < move.statCandidates.GetNumInArray(); ++i)
            if (TreeMeetsPoly(*tree, move.statCandidates[i], worldToObject))
                move.statHits.Append(move.statCandidates[i]);
    } else {
        for (int i = 0; i < move.statCandidates.GetNumInArray(); ++i)
            move.statHits.Append(move.statCandidates[i]);
    }
    return move.statHits.GetNumInArray() > 0;
}

bool zCVob::DetectDynamicCollision(int testType)
{
    if (!cdDyn || !homeWorld)
        return false;
    zTMovementState& move = Move();

    if (testType != 0) {
        move.dynCandidates.numInArray = 0;
        move.touchList.numInArray = 0;
        homeWorld->GetBspTree().GatherVobsInBox(move.dynCandidates, bbox3DWS);
        int kept = 0;
        for (int i = 0; i < move.dynCandidates.GetNumInArray(); ++i) {
            zCVob* other = move.dynCandidates[i];
            if (other == this || !other->cdDyn)
                continue;
            if (ai && !ai->CanCollideWith(other))
                continue;
            if (other->ai && !other->ai->CanCollideWith(this))
                continue;
            move.dynCandidates[kept++] = other;
        }
        move.dynCandidates.numInArray = kept;
        if (kept == 0)
            return false;
        if (testType == 1)
            return true;
    }

    // Each test judges the candidates at the current place afresh.
    move.dynHits.numInArray = 0;
    for (int i = 0; i < move.dynCandidates.GetNumInArray(); ++i) {
        zCVob* other = move.dynCandidates[i];
        if (!other->cdDyn)
            continue;
        switch (JudgePair(this, other)) {
        case PAIR_HIT:
            move.dynHits.Append(other);
            break;
        case PAIR_TOUCH:
            if (!Contains(move.touchList, other))
                move.touchList.Append(other);
            break;
        default:
            break;
        }
    }
    return move.dynHits.GetNumInArray() > 0;
}

// ----------------------------------------------------------------------------
//  Collision response
// ----------------------------------------------------------------------------

void zCVob::CollisionResponse(int& restart, int retryCount)
{
    restart = 0;
    zTMovementState& move = Move();
    const float speed2 = rigidBody->velocity.LengthSquared();
    const bool model = IsModel(this);

    if (move.statHits.GetNumInArray() > 0) {
        zVEC3 normal = move.statHits[0]->polyPlane.normal;
        float minDot = 1.0f;
        if (move.statHits.GetNumInArray() > 1) {
            zVEC3 sum(0.0f);
            for (int i = 0; i < move.statHits.GetNumInArray(); ++i)
                sum += move.statHits[i]->polyPlane.normal;
            if (sum.LengthSquared() > 0.0f)                     // opposite faces cancel: keep the first one's
                normal = sum * (1.0f / sum.Length());
            minDot = 100.0f;
            for (int i = 0; i < move.statHits.GetNumInArray(); ++i)
                minDot = std::min(minDot, normal * move.statHits[i]->polyPlane.normal);
        }
        if (!model) {
            if (rigidBody->CanSlideOn(normal)) {
                rigidBody->StartSliding(normal);
            } else {
                rigidBody->SetMode(zPHY_RBMODE_FLY);
                rigidBody->Bounce(normal, 0.0f);
            }
        }
        if (ai) {
            zTCollisionReport report;
            report.kind = 0;
            report.polyList = &move.statHits;
            report.moveDelta = move.moveDelta;
            report.normal = normal;
            report.minDot = minDot;
            zCAIBase* running = ai;
            running->OnCollision(report, restart);
            zCAIBase::ReleaseIfEnded(this, running);
            if (restart)
                return;
        }
        GetEventManager()->OnTouchLevel();
        move.statHits.numInArray = 0;
    }

    if (move.dynHits.GetNumInArray() > 0) {
        if (!model && visual && !staticVob && !physicsEnabled)
            EnablePhysics(true);
        for (int i = 0; i < move.dynHits.GetNumInArray(); ++i) {
            zCVob* other = move.dynHits[i];
            zVEC3 normal = bbox3DWS.GetCenter() - other->bbox3DWS.GetCenter();
            const float length = normal.Length();
            normal = length > 0.0f ? normal * (1.0f / length) : zVEC3(0.0f, 1.0f, 0.0f);

            if (!model && visual && !IsModel(other) && other->visual && !other->staticVob) {
                other->SetSleepMode(zVOB_AWAKE);
                if (!other->physicsEnabled)
                    other->EnablePhysics(true);
            }
            rigidBody->Bounce(normal, 0.0f);

            if (retryCount == 0 && model && IsModel(other)) {
                // Two characters: step around the other one and try again.
                zVEC3 toOther = other->GetWorldPosition() - GetWorldPosition();
                toOther.y = 0.0f;
                const float toOtherLen = toOther.Length();
                const zVEC3 side = toOtherLen > 0.0f ? zVEC3(toOther.z, 0.0f, -toOther.x) * (1.0f / toOtherLen)
                                                     : zVEC3(0.0f);
                const zVEC3 delta = move.moveDelta;
                RollbackMovement();
                Translate(side * (delta * side));
                restart = 1;
                return;
            }

            zTCollisionReport report;
            report.kind = 1;
            report.moveDelta = move.moveDelta;
            report.normal = normal;
            report.otherVob = other;
            report.contactPoint = (GetWorldPosition() + other->GetWorldPosition()) * 0.5f;
            if (zCAIBase* running = ai) {
                running->OnCollision(report, restart);
                zCAIBase::ReleaseIfEnded(this, running);
            }
            if (zCAIBase* otherRunning = other->ai) {
                report.otherVob = this;
                otherRunning->OnCollision(report, restart);
                zCAIBase::ReleaseIfEnded(other, otherRunning);
            }
            GetEventManager()->OnTouch(other);
            other->GetEventManager()->OnTouch(this);
        }
        move.dynHits.numInArray = 0;
    }

    if (physicsEnabled && !model && speed2 < kSleepSpeed * kSleepSpeed) {
        EnablePhysics(false);
        SetSleepMode(ai ? zVOB_AWAKE_DOAI_ONLY : zVOB_SLEEPING);
    }
}

void zCVob::CalcGroundPoly()
{
    if (!homeWorld)
        return;
    const zVEC3 start = bbox3DWS.GetCenter();
    if (groundPoly && !IsWater(groundPoly)) {
        zVEC3 hit;
        float t = 0.0f;
        if (groundPoly->CheckRayIntersection(start, kGroundRay, hit, t))
            return;
    }
    groundPoly = homeWorld->RayTestNearest(start, kGroundRay, nullptr, kGroundRayFlags) ? homeWorld->rayReport.foundPoly
                                                                                       : nullptr;
}

// ----------------------------------------------------------------------------
//  Transform operations
// ----------------------------------------------------------------------------

namespace {

enum { CHANGES_POSITION = 1, CHANGES_ROTATION = 2 };

// Runs a change of trafo inside a bracket unless the vob already is in one,
// and marks what it changed.
template <class F>
void MoveBy(zCVob& vob, int changes, F&& change)
{
    const bool open = !vob.IsInMovement();
    if (open)
        vob.BeginMovement();
    change(vob.trafo);
    zTMovementState& move = Move();
    if (changes & CHANGES_POSITION)
        move.positionChanged = 1;
    if (changes & CHANGES_ROTATION)
        move.rotationChanged = 1;
    if (open)
        vob.EndMovement();
}

} // namespace

void zCVob::Translate(float dx, float dy, float dz)
{
    MoveBy(*this, CHANGES_POSITION, [&](zMAT4& m) { m.SetTranslation(m.GetTranslation() + zVEC3(dx, dy, dz)); });
}

void zCVob::TranslateLocal(float dx, float dy, float dz)
{
    MoveBy(*this, CHANGES_POSITION, [&](zMAT4& m) {
        m.SetTranslation(m.GetTranslation() + m.GetXAxis() * dx + m.GetYAxis() * dy + m.GetZAxis() * dz);
    });
}

void zCVob::RotateAroundWorldAxis(const zVEC3& axis, float angle)
{
    if (angle == 0.0f)
        return;
    zVEC3 unitAxis = axis;
    const zMAT4 rotation = zMAT4::MakeRotationDegNorm(unitAxis, angle);
    MoveBy(*this, CHANGES_ROTATION, [&](zMAT4& m) {
        const zVEC3 position = m.GetTranslation();
        m = rotation * m;
        m.SetTranslation(position);
    });
}

void zCVob::RotateLocal(const zVEC3& axis, float angle)
{
    if (angle == 0.0f)
        return;
    zVEC3 unitAxis = axis;
    const zMAT4 rotation = zMAT4::MakeRotationDegNorm(unitAxis, angle);
    MoveBy(*this, CHANGES_ROTATION, [&](zMAT4& m) { m = m * rotation; });
}

void zCVob::TurnLocalX(float angle)
{
    if (angle != 0.0f)
        MoveBy(*this, CHANGES_ROTATION, [&](zMAT4& m) { m.PostRotateX(angle); });
}

void zCVob::TurnLocalY(float angle)
{
    if (angle != 0.0f)
        MoveBy(*this, CHANGES_ROTATION, [&](zMAT4& m) { m.PostRotateY(angle); });
}

void zCVob::TurnLocalZ(float angle)
{
    if (angle != 0.0f)
        MoveBy(*this, CHANGES_ROTATION, [&](zMAT4& m) { m.PostRotateZ(angle); });
}

void zCVob::SetLocalPosition(const zVEC3& position)
{
    MoveBy(*this, CHANGES_POSITION, [&](zMAT4& m) { m.SetTranslation(position); });
}

void zCVob::SetWorldPosition(const zVEC3& position)
{
    const zCVob* parentVob = ParentVobOf(this);
    SetLocalPosition(parentVob ? parentVob->trafoOSToWS.InverseRigid() * position : position);
}

void zCVob::SetLocalTransform(const zMAT4& matrix)
{
    MoveBy(*this, CHANGES_POSITION | CHANGES_ROTATION, [&](zMAT4& m) { m = matrix; });
}

void zCVob::SetWorldTransform(const zMAT4& matrix)
{
    const zCVob* parentVob = ParentVobOf(this);
    MoveBy(*this, CHANGES_POSITION | CHANGES_ROTATION, [&](zMAT4& m) {
        trafoOSToWS = matrix;
        m = parentVob ? parentVob->trafoOSToWS.InverseRigid() * matrix : matrix;
    });
}

void zCVob::ClearRotation()
{
    MoveBy(*this, CHANGES_ROTATION, [](zMAT4& m) {
        const zVEC3 position = m.GetTranslation();
        m.SetIdentity();
        m.SetTranslation(position);
    });
}

void zCVob::FaceDirection(const zVEC3& at)
{
    MoveBy(*this, CHANGES_ROTATION, [&](zMAT4& m) {
        zVEC3 up = zVEC3(0.0f, 1.0f, 0.0f) - at * at.y;
        zVEC3 right;
        if (up.LengthSquared() > 1e-10f) {
            up.Normalize();
            right = up ^ at;
            right.Normalize();
        } else {
            // Straight up or down: world up has no part across the at-vector,
            // so the up axis is built from the current right axis instead.
            right = m.GetXAxis();
            right -= at * (right * at);
            if (!(right.LengthSquared() > 1e-10f))
                right = std::fabs(at.x) < 0.9f ? zVEC3(1.0f, 0.0f, 0.0f) : zVEC3(0.0f, 0.0f, 1.0f);
            up = at ^ right;
            up.Normalize();
            right = up ^ at;
            right.Normalize();
        }
        m.SetXAxis(right);
        m.SetYAxis(up);
        m.SetZAxis(at);
    });
}

namespace {

// `from`: where the vob stands in the world, or will once its bracket ends.
void FacePointFrom(zCVob& vob, const zVEC3& from, const zVEC3& point)
{
    const zVEC3 at = point - from;
    const float length = at.Length();
    if (!(length > 0.0f))                                       // the point itself: no direction to face
        return;
    vob.FaceDirection(at * (1.0f / length));
}

} // namespace

void zCVob::FaceWorldPoint(const zVEC3& point)
{
    FacePointFrom(*this, GetWorldPosition(), point);
}

// The three moves in one bracket: the vob is filed and finds its ground once,
// not three times. Each move ends where it would have on its own: without a
// parent the world position at the end of the bracket is `position` itself.
// A vob that collides takes the moves one by one (each is tested), as does
// one under a parent or inside a bracket already.
void zCVob::PlaceFacing(const zVEC3& position, const zVEC3& at)
{
    const zVEC3 point = position + at;
    if (cdStatic || cdDyn || IsInMovement() || ParentVobOf(this)) {
        ClearRotation();
        SetWorldPosition(position);
        FaceWorldPoint(point);
        return;
    }
    BeginMovement();
    ClearRotation();
    SetWorldPosition(position);
    FacePointFrom(*this, position, point);
    EndMovement();
}

void zCVob::MakeUpright()
{
    const zVEC3 position = GetWorldPosition();
    const zVEC3 at = GetWorldAtVector();
    FaceWorldPoint(zVEC3(position.x + 1000.0f * at.x, position.y, position.z + 1000.0f * at.z));
}

void zCVob::FaceWorldPointUpright(const zVEC3& point)
{
    FaceWorldPoint(point);
    MakeUpright();
}

void zCVob::FaceVobUpright(zCVob* vob)
{
    if (vob)
        FaceWorldPointUpright(vob->GetWorldPosition());
}

float zCVob::DistanceTo(const zCVob* vob) const
{
    return (vob->GetWorldPosition() - GetWorldPosition()).Length();
}

float zCVob::DistanceSquaredTo(const zCVob* vob) const
{
    return (vob->GetWorldPosition() - GetWorldPosition()).LengthSquared();
}
