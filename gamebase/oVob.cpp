// ============================================================================
//  oVob.cpp
// ============================================================================
#include "oVob.h"

#include <algorithm>

#include "zCamera.h"
#include "zError.h"
#include "zRenderer.h"
#include "zView.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

// Gives game objects a debug read-out, destroy notices and placement services. Objects toggled
// onto the debug list are drawn by DrawDebugInfoOfAll, which projects each one to the screen and
// prints its state there. SearchFreePosition walks a grid of places around another vob and lets
// SpaceTest judge each one by moving this vob there and back. The debug list and the hook table
// are shared by all objects, and the destructor uses both so that no pointer to a dead object
// stays behind.
zCLASS_DEFINITION_ABSTRACT(oCVob)

bool (*oCVob::enemyRangeHook)(oCVob*, float&, int&) = nullptr;

namespace {

const zTClassEntry kGameBaseClasses[] = {
    zCLASS_ENTRY_ABSTRACT(oCVob, zCVob, 0),
};

// Lower bound for the search steps. Without it a vob with a flat or empty box would step by almost
// nothing and test the same spot again and again.
constexpr float kMinHalfExtent = 10.0f;
constexpr int   kSearchSteps = 7;
constexpr int   kSearchRayFlags = 17;
constexpr int   kFloorRayFlags = 16;
constexpr float kFloorRayLength = 1000.0f;
constexpr float kFloorClearance = 4.0f;

} // namespace

std::span<const zTClassEntry> zGetGameBaseClassList()
{
    return kGameBaseClasses;
}

namespace {

using zTDestroyHook = void (*)(oCVob* vob);
constexpr int kMaxDestroyHooks = 8;
zTDestroyHook s_destroyHooks[kMaxDestroyHooks] = {};
int s_numDestroyHooks = 0;

} // namespace

void oCVob::AddDestroyHook(void (*hook)(oCVob* vob))
{
    if (!hook)
        return;
    for (int i = 0; i < s_numDestroyHooks; i++)
        if (s_destroyHooks[i] == hook)
            return;
    if (s_numDestroyHooks == kMaxDestroyHooks) {
        zLOG::Fault("U:OVOB: too many destroy hooks");
        return;
    }
    s_destroyHooks[s_numDestroyHooks++] = hook;
}

// The hooks run when the derived parts are already destroyed, so a hook may use the pointer to
// find and drop references, but must not treat it as a whole NPC or item.
oCVob::~oCVob()
{
    for (int i = 0; i < s_numDestroyHooks; i++)
        s_destroyHooks[i](this);
    GetDebugList().Remove(this);
}

zCLinkList<oCVob*>& oCVob::GetDebugList()
{
    static zCLinkList<oCVob*> list;
    return list;
}

void oCVob::ToggleDebugInfo(oCVob* vob)
{
    zCLinkList<oCVob*>& list = GetDebugList();
    // Remove reports whether the vob was listed, so a failed removal means it has to be added.
    if (!list.Remove(vob))
        list.Insert(vob);
}

void oCVob::DrawDebugInfoOfAll(zCRenderCamera* camera)
{
    for (zCLinkList<oCVob*>* node = GetDebugList().next; node; node = node->next)
        if (node->data)
            node->data->GetDebugInfo(camera);
}

void oCVob::GetDebugInfo(zCRenderCamera* camera)
{
    zCView* screen = zCView::s_screen;
    if (!camera || !screen)
        return;
    int sx = 0, sy = 0;
    if (!GetDebugScreenPos(*camera, sx, sy))
        return;

    // The early returns all lie before this call, which keeps it paired with Vid_EndLfbAccess; a
    // return added further down would have to end the access too.
    if (zrenderer)
        zrenderer->Vid_BeginLfbAccess();
    int x = screen->PixelToVirtualX(sx - 30);
    int y = screen->PixelToVirtualY(sy);
    // Room for the three fixed lines and the optional range line; a fifth needs a larger array.
    zTEXT lines[4];
    int count = 0;
    lines[count++] = "CDS:" + zTEXT(static_cast<int>(cdStatic)) + "  CDD:" + zTEXT(static_cast<int>(cdDyn));
    lines[count++] = "PH:" + zTEXT(static_cast<int>(physicsEnabled)) + "  GR:" +
                     zTEXT(rigidBody ? static_cast<int>(rigidBody->gravityOn) : 0);
    lines[count++] = "SL:" + zTEXT(sleepMode == zVOB_SLEEPING ? 1 : 0) + "  AI:" + zTEXT(ai ? 1 : 0);
    float distance = 0.0f;
    int rangeClass = 0;
    if (vobType == zVOB_TYPE_NSC && enemyRangeHook && enemyRangeHook(this, distance, rangeClass))
        lines[count++] = "Range: " + zTEXT(static_cast<int>(distance)) + "(" + zTEXT(rangeClass) + ")";
    for (int i = 0; i < count; i++) {
        screen->PrintText(x, y, lines[i]);
        // Lines are stacked upwards from the projected point, so the first one stands lowest, and
        // printing stops at the top edge of the screen.
        y -= screen->GetFontHeight();
        if (y <= 0)
            break;
    }
    if (zrenderer)
        zrenderer->Vid_EndLfbAccess();
}

bool oCVob::GetDebugScreenPos(const zCRenderCamera& camera, int& sx, int& sy) const
{
    zVEC3 pos = GetWorldPosition();
    pos.y += (bbox3DWS.maxs.y - bbox3DWS.mins.y) * 0.5f;
    const zVEC3 v = camera.camMatrix * pos;
    if (v.z < 0.0f)
        return false;
    // Perspective division around the viewport centre: with projScale 500, v.x 20, v.z 100 and
    // centre 320, sx is 100 + 320 = 420. For sy the offset is subtracted, because screen rows
    // count downwards.
    sx = static_cast<int>(camera.projScale * v.x / v.z) + static_cast<int>(camera.vpCenterX);
    sy = static_cast<int>(camera.vpCenterY) - static_cast<int>(camera.projScale * v.y / v.z);
    return v.z < static_cast<float>(kDebugMaxDepth);
}

// Both collision switches and the collision kind are put back as they were:
// a test must not change how the vob collides afterwards.
bool oCVob::SpaceTest(const zVEC3& position)
{
    if (!homeWorld) {
        zLOG::Warn("U:OVOB:Space-Test failed : Vob not in World.");
        return true;
    }
    const int oldVolume = collisionVolume;
    const bool oldStatic = cdStatic;
    const bool oldDyn = cdDyn;
    collisionVolume = zVOB_CDVOLUME_LARGE_MESH;
    // Collision is off during both moves, there and back, and on only while DetectCollisions looks
    // at the tested position.
    SetStaticCollision(false);
    SetDynamicCollision(false);
    const zVEC3 oldPos = GetWorldPosition();
    SetWorldPosition(position);
    SetStaticCollision(true);
    SetDynamicCollision(true);
    const bool free = !DetectCollisions(true, 2);
    SetStaticCollision(false);
    SetDynamicCollision(false);
    SetWorldPosition(oldPos);
    collisionVolume = oldVolume;
    SetStaticCollision(oldStatic);
    SetDynamicCollision(oldDyn);
    return free;
}

// On success position receives the first accepted place; on failure it keeps its starting value.
bool oCVob::SearchFreePosition(zVEC3& position, zCVob* origin)
{
    if (!origin || !origin->homeWorld) {
        zLOG::Warn("U:OVOB:SearchPos failed : Origin or HomeWorld = NULL.");
        return false;
    }
    zCWorld* world = origin->homeWorld;
    const zVEC3 start = position;
    const zVEC3 forward = origin->GetWorldAtVector();
    const float halfX = std::max((bbox3DWS.maxs.x - bbox3DWS.mins.x) * 0.5f, kMinHalfExtent);
    const float halfZ = std::max((bbox3DWS.maxs.z - bbox3DWS.mins.z) * 0.5f, kMinHalfExtent);
    const zVEC3 originPos = origin->GetWorldPosition();

    auto accepted = [&](const zVEC3& candidate) {
        // The ray comes first: a place cut off from the origin is refused without moving this vob
        // at all.
        if (world->RayTestNearest(originPos, candidate - originPos, origin, kSearchRayFlags))
            return false;
        return SpaceTest(candidate);
    };
    // Lateral offsets 0, -1, +1, -2, +2 ... forward up to 4, backward up to 3.
    struct { int lateralMax; float direction; } passes[] = { {4, 1.0f}, {3, -1.0f} };
    for (const auto& pass : passes) {
        for (int i = 0; i <= pass.lateralMax * 2; i++) {
            // For i = 3 this gives 4 / 2 = 2, made negative because i is odd: -2.
            const int lateral = (i + 1) / 2 * (i % 2 ? -1 : 1);
            zVEC3 candidate = start + zVEC3(lateral * halfX, 0.0f, 0.0f);
            // Step 0 is the column's own start, so seven steps reach six half depths out: a box 30
            // deep moves by 15 and ends 90 away. The two passes try at most 9 * 7 + 7 * 7 = 112
            // places.
            for (int step = 0; step < kSearchSteps; step++) {
                if (accepted(candidate)) {
                    position = candidate;
                    return true;
                }
                candidate = candidate + forward * (halfZ * pass.direction);
            }
        }
    }
    position = start;
    return false;
}

void oCVob::SetOnFloor(const zVEC3& position)
{
    if (!homeWorld)
        return;
    // Height of the given point above the bottom of the box. With position.y 100 and mins.y 60 it
    // is 40, and a floor found at 0 puts the vob at 40 + 4 = 44.
    const float height = position.y - bbox3DWS.mins.y;
    if (!homeWorld->RayTestNearest(GetWorldPosition(), zVEC3(0.0f, -kFloorRayLength, 0.0f), this, kFloorRayFlags))
        return;
    const zTTraceRayReport& report = homeWorld->rayReport;
    // A hit that names no polygon leaves the vob where it is.
    if (!report.foundPoly)
        return;
    SetWorldPosition(report.foundIntersection + zVEC3(0.0f, height + kFloorClearance, 0.0f));
}
