// ============================================================================
//  zVob_Move.cpp - the movement bracket and the transform operations
// ============================================================================
#include "zVob.h"

#include "zBSP.h"
#include "zVisual.h"
#include "zVobTree.h"
#include "zWorld.h"

int zCVob::numCollisionChecks = 0;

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
    if (movementMode == 2 || mode == 2) {
        movementMode = static_cast<uint8_t>(mode);
        return;
    }
    movementMode = static_cast<uint8_t>(mode);
    movingVobFlag = mode == 1 ? 1 : 0;
}

void zCVob::BeginMovement()
{
    if (IsInMovement())
        return;
    SetInMovement(true);
}

void zCVob::UpdateTrafoWorld()
{
    zCVobTreeNode* parentNode = vobTreeNode ? vobTreeNode->GetParent() : nullptr;
    zCVob* parentVob = parentNode ? parentNode->GetVob() : nullptr;
    trafoOSToWS = parentVob ? parentVob->trafoOSToWS * trafo : trafo;
}

void zCVob::EndMovement()
{
    if (!IsInMovement())
        return;
    UpdateTrafoWorld();
    if (visual)
        UpdateBBoxFromVisual();
    else
        bbox3DLocal.Transform(trafoOSToWS, bbox3DWS);
    if (homeWorld)
        homeWorld->GetBspTree().RefileVob(this);
    SetInMovement(false);
}

void zCVob::RollbackMovement() {}
bool zCVob::DetectCollisions(bool, int) { return false; }
bool zCVob::DetectStaticCollision(int, float) { return false; }
bool zCVob::DetectDynamicCollision(int) { return false; }
void zCVob::CollisionResponse(int& restart, int) { restart = 0; }
float zCVob::GetCollisionRadius() { return -1.0f; }
void zCVob::CalcGroundPoly() {}

// ----------------------------------------------------------------------------
//  Transform operations
// ----------------------------------------------------------------------------

namespace {

// Runs a change of trafo inside a bracket unless the vob already is in one.
template <class F>
void MoveBy(zCVob& vob, F&& change)
{
    const bool open = !vob.IsInMovement();
    if (open)
        vob.BeginMovement();
    change(vob.trafo);
    if (open)
        vob.EndMovement();
}

} // namespace

void zCVob::Translate(float dx, float dy, float dz)
{
    MoveBy(*this, [&](zMAT4& m) { m.SetTranslation(m.GetTranslation() + zVEC3(dx, dy, dz)); });
}

void zCVob::TranslateLocal(float dx, float dy, float dz)
{
    MoveBy(*this, [&](zMAT4& m) {
        m.SetTranslation(m.GetTranslation() + m.GetXAxis() * dx + m.GetYAxis() * dy + m.GetZAxis() * dz);
    });
}

void zCVob::RotateAroundWorldAxis(const zVEC3& axis, float angle)
{
    if (angle == 0.0f)
        return;
    zVEC3 unitAxis = axis;
    const zMAT4 rotation = zMAT4::MakeRotationDegNorm(unitAxis, angle);
    MoveBy(*this, [&](zMAT4& m) {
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
    MoveBy(*this, [&](zMAT4& m) { m = m * rotation; });
}

void zCVob::TurnLocalX(float angle)
{
    if (angle != 0.0f)
        MoveBy(*this, [&](zMAT4& m) { m.PostRotateX(angle); });
}

void zCVob::TurnLocalY(float angle)
{
    if (angle != 0.0f)
        MoveBy(*this, [&](zMAT4& m) { m.PostRotateY(angle); });
}

void zCVob::TurnLocalZ(float angle)
{
    if (angle != 0.0f)
        MoveBy(*this, [&](zMAT4& m) { m.PostRotateZ(angle); });
}

void zCVob::SetLocalPosition(const zVEC3& position)
{
    MoveBy(*this, [&](zMAT4& m) { m.SetTranslation(position); });
}

void zCVob::SetWorldPosition(const zVEC3& position)
{
    zCVobTreeNode* parentNode = vobTreeNode ? vobTreeNode->GetParent() : nullptr;
    zCVob* parentVob = parentNode ? parentNode->GetVob() : nullptr;
    SetLocalPosition(parentVob ? parentVob->trafoOSToWS.InverseRigid() * position : position);
}

void zCVob::SetLocalTransform(const zMAT4& matrix)
{
    MoveBy(*this, [&](zMAT4& m) { m = matrix; });
}

void zCVob::SetWorldTransform(const zMAT4& matrix)
{
    zCVobTreeNode* parentNode = vobTreeNode ? vobTreeNode->GetParent() : nullptr;
    zCVob* parentVob = parentNode ? parentNode->GetVob() : nullptr;
    MoveBy(*this, [&](zMAT4& m) {
        trafoOSToWS = matrix;
        m = parentVob ? parentVob->trafoOSToWS.InverseRigid() * matrix : matrix;
    });
}

void zCVob::ClearRotation()
{
    MoveBy(*this, [](zMAT4& m) {
        const zVEC3 position = m.GetTranslation();
        m.SetIdentity();
        m.SetTranslation(position);
    });
}

void zCVob::FaceDirection(const zVEC3& at)
{
    MoveBy(*this, [&](zMAT4& m) {
        zVEC3 up = zVEC3(0.0f, 1.0f, 0.0f) - at * at.y;
        zVEC3 right;
        if (up.LengthSquared() > 1e-12f) {
            up.Normalize();
            right = up ^ at;
            right.Normalize();
        } else {
            // Straight up or down: the up axis comes from the current right axis.
            right = m.GetXAxis();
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

void zCVob::FaceWorldPoint(const zVEC3& point)
{
    zVEC3 at = point - GetWorldPosition();
    const float length = at.Length();
    if (!(length > 0.0f))                                       // the point itself: no direction to face
        return;
    FaceDirection(at * (1.0f / length));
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
