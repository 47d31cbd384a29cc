// ============================================================================
//  oItem_View.cpp - an item inside an inventory page: its pose, its zoom
//  toward the camera while selected, and its picture drawn through a
//  temporary camera into the page's view
// ============================================================================
#include "oItem.h"

#include "zCamera.h"
#include "zFrameClock.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <cfloat>

namespace {

// Renders one item for an inventory page, at a pose and camera distance chosen by its category.
// SetInventoryPose turns the item and sets the zoomDistance that GetZoomStep scales into a step
// for each frame. RenderIntoView adds the caller's offset to GetViewDistance, so the page's
// negative zoom brings the camera nearer. The item is only a guest in the given world: it is
// inserted, drawn and taken out again, and the active camera and sky colour are put back.
const zVEC3 kAxisX(1.0f, 0.0f, 0.0f);
const zVEC3 kAxisY(0.0f, 1.0f, 0.0f);
const zVEC3 kAxisZ(0.0f, 0.0f, 1.0f);

// The page keys this colour out around the item.
constexpr uint32_t kPageKeyColour = 0x00FFFF00;

} // namespace

// ClearRotation makes repeated calls start from the same attitude. The turns go around world axes,
// so their order matters. direction scales each angle: -1 turns the opposite way, 0 leaves the
// item unrotated.
void oCItem::SetInventoryPose(int direction)
{
    ClearRotation();
    const float d = float(direction);
    auto turn = [this](const zVEC3& axis, float degrees) { RotateAroundWorldAxis(axis, degrees); };
    switch (GetCategory()) {
    case 1:
        turn(kAxisX, -90.0f * d);
        if (HasFlag(ITEM_SHIELD)) {
            turn(kAxisZ, -90.0f * d);
            zoomDistance = 10.0f;
        } else if (HasFlag(ITEM_SWORD)) {
            turn(kAxisZ, -45.0f * d);
            zoomDistance = 8.0f;
        } else {
            turn(kAxisZ, -135.0f * d);
            zoomDistance = 13.0f;
        }
        break;
    case 2:
        turn(kAxisX, 90.0f * d);
        turn(kAxisZ, 45.0f * d);
        zoomDistance = 15.0f;
        break;
    case 3:
        turn(kAxisZ, -135.0f * d);
        zoomDistance = 20.0f;
        break;
    case 4:
        if (block.wear == 1)
            turn(kAxisZ, 90.0f * d);
        zoomDistance = 7.0f;
        break;
    case 6: zoomDistance = 4.0f; break;
    case 7:
        turn(kAxisX, 90.0f * d);
        zoomDistance = 8.0f;
        break;
    case 8:
        turn(kAxisY, 90.0f * d);
        zoomDistance = 5.0f;
        break;
    case 9: zoomDistance = 15.0f; break;
    case 10: zoomDistance = 1.0f; break;
    default: break;                                             // 0 and 5: unchanged
    }
}

// The frame time cancels out the category: at frame time 20 and zoomDistance 8 the step is 0.16,
// so 50 such frames cover the full zoom, as they would for any other distance.
float oCItem::GetZoomStep() const
{
    return zframeClock.frameTimeFloat * zoomDistance * 0.001f;
}

// The shield flag outranks the category. These distances exceed the zooms set in SetInventoryPose,
// so a fully zoomed sword still stands at 25 - 8 = 17.
float oCItem::GetViewDistance() const
{
    if (HasFlag(ITEM_SHIELD))
        return 50.0f;
    switch (GetCategory()) {
    case 1: return HasFlag(ITEM_SWORD) ? 25.0f : 65.0f;
    case 2:
    case 3: return 50.0f;
    // An armour of another wear kind stands as far as a body armour.
    case 4: return block.wear == 2 ? 30.0f : 45.0f;
    case 7: return 30.0f;
    case 8: return 20.0f;
    case 9: return 40.0f;
    case 10: return 4.0f;
    default: return 25.0f;
    }
}

void oCItem::RenderIntoView(zCWorld* world, zCView* view, float distanceOffset)
{
    if (!world || !view)
        return;
    // The camera below is a local object, so the global pointer must be put back before it goes
    // out of scope.
    zCRenderCamera* previousCamera = zCRenderCamera::activeCam;                // 1
    zCRenderCamera camera;
    zCVob* cameraVob = new zCVob;

    SetWorldPosition(zVEC3(0.0f));                                              // 2
    world->InsertVob(this);
    world->InsertVob(cameraVob);

    // Read after the move to the origin, since the box is in world space.
    const zVEC3 centre = bbox3DWS.GetCenter();                                  // 3
    const float distance = GetViewDistance() + distanceOffset;                  // 4

    camera.SetTargetView(view);                                                 // 5
    cameraVob->SetWorldPosition(zVEC3(centre.x, centre.y, -distance));        // facing +z
    camera.SetVob(cameraVob);
    camera.SetFarClipZ(FLT_MAX);
    zCSkyControler* sky = world->SelectSkyControler();
    zTRGBA previousBackground{};
    if (sky) {
        previousBackground = sky->GetBackgroundColor();
        zTRGBA key{};
        key.SetPacked(kPageKeyColour);
        sky->SetBackgroundColor(key);
    }

    world->Render(&camera);                                                     // 6
    if (sky)
        sky->SetBackgroundColor(previousBackground);
    world->TakeOutSubtree(cameraVob);
    delete cameraVob;
    // Taken out but not deleted: the item remains the caller's.
    world->TakeOutSubtree(this);
    zCRenderCamera::activeCam = previousCamera;
    if (previousCamera)
        previousCamera->MakeCurrent();
}
