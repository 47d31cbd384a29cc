// ============================================================================
//  zAICamera_Debug.cpp - the camera AI's debugging aids: the text overlay of
//  its working values, the marker vobs and the control dots that show the
//  fans of positions the melee camera considers
//
//  None of them changes what the camera does. The marker vobs belong to the
//  camera AI: it takes them out of the world when the dots go off, when a
//  new set replaces them and when it is destroyed.
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "zCamera.h"
#include "zRenderer.h"
#include "zView.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"

#include <cmath>

// Shows the camera's working state in the world and on the screen. CreateDebugVobs fills debugDots
// once, and each DrawControlDots call then only moves those vobs, so lines can appear without dots
// but dots need a prior creation. DrawControlDots binds the render camera to camVob before
// PlaceControlDots computes the fan, because DrawWorldLine projects through whichever camera is
// active. DrawDebugInfo works independently of the dots and prints one text line per value. Either
// draw call can be replaced entirely by its hook.
void (*zCAICamera::overlayPrintHook)(int, int, const zTEXT&) = nullptr;

namespace {

constexpr int kDebugColor = 0xFFE0;                             // 5-6-5 yellow
// Two dots per azimuth, so the highest index used is 2 * 39 + 1 = 79; this must not exceed the
// size of debugDots in the class.
constexpr int kNumDots = 80;
constexpr int kFocusMarkerDot = 5;

zTEXT Num(float value) { return zTEXT(value, 9); }

zTEXT Upper(zTEXT text)
{
    text.ToUpper();
    return text;
}

// A marker: no physics, no collision, passed by every ray.
void MakeMarker(zCVob* vob, const char* visual)
{
    vob->SetAsleep(false);
    vob->SetVisual(zTEXT(visual));
    vob->EnablePhysics(false);
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->ignoredByTraceRay = 1;
}

} // namespace

// ---- marker vobs ----------------------------------------------------------------------------------------------------
void zCAICamera::CreateDebugVobs()
{
    // Runs before the world test, so an old set goes away even when no new one can be made.
    RemoveDebugVobs();
    if (!world)
        return;
    if (debugLight) {
        world->InsertVob(debugLight);
        MakeMarker(debugLight, "anvil.3ds");
        debugLight->drawBBox3D = 1;
        debugLight->SetWorldTransform(targetTrafo);
    }
    for (zCVob*& dot : debugDots) {
        dot = new zCVob;
        MakeMarker(dot, "apple.3ds");
        dot->showVisual = 1;
        dot->drawBBox3D = 0;
        world->InsertVob(dot);
    }
    // An odd index is an outer end: PlaceControlDots moves dot 5 as the outer end of the third
    // azimuth (2 * 2 + 1).
    debugDots[kFocusMarkerDot]->SetVisual(zTEXT("light.3ds"));
    if (target)
        target->drawBBox3D = 1;
}

void zCAICamera::RemoveDebugVobs()
{
    if (debugLight && debugLight->homeWorld)
        debugLight->homeWorld->TakeOutVob(debugLight);
    for (zCVob*& dot : debugDots) {
        if (!dot)
            continue;
        // Asks the dot for its own world, because SetWorld may have changed the camera's pointer
        // since the dot was inserted.
        if (dot->homeWorld)
            dot->homeWorld->TakeOutVob(dot);
        // Gives up the reference held since creation; clearing the slot makes a second call
        // harmless and lets PlaceControlDots skip it.
        dot->Release();
        dot = nullptr;
    }
}

// ---- lines ----------------------------------------------------------------------------------------------------------
void zCAICamera::DrawWorldLine(const zVEC3& a, const zVEC3& b, int color)
{
    const zCRenderCamera* view = zCRenderCamera::activeCam;
    if (!view)
        return;
    zVEC3 p = view->camMatrix * a, q = view->camMatrix * b;
    // One end nearer than depth 1 moves along the segment onto it.
    if ((p.z < 1.0f) != (q.z < 1.0f)) {
        zVEC3& nearEnd = p.z < 1.0f ? p : q;
        const zVEC3& farEnd = p.z < 1.0f ? q : p;
        // The ends lie on different sides of depth 1, so the divisor is above zero. With depths
        // 0.5 and 2.5 the factor is 0.5 / 2.0 = 0.25, which lands on 0.5 + 0.25 * 2.0 = 1.
        nearEnd += (farEnd - nearEnd) * ((1.0f - nearEnd.z) / (farEnd.z - nearEnd.z));
        // Removes rounding error, which could otherwise leave the end just under 1 and drop the
        // whole line in the next test.
        nearEnd.z = 1.0f;
    }
    // Drops lines with both ends too near; the negated form also rejects a depth that is not a
    // number.
    if (!(p.z >= 1.0f && q.z >= 1.0f))
        return;
    float px, py, qx, qy;
    view->ProjectToScreen(p, px, py);
    view->ProjectToScreen(q, qx, qy);
    int x1 = zFloatToIntTrunc(px), y1 = zFloatToIntTrunc(py), x2 = zFloatToIntTrunc(qx), y2 = zFloatToIntTrunc(qy);
    if (!zCView::s_screen || !zCView::s_screen->ClipLine(x1, y1, x2, y2))
        return;
    // Depth goes in as its reciprocal, at most 1 here since both ends are at depth 1 or beyond.
    if (zrenderer)
        zrenderer->DrawLineDepth(x1, y1, 1.0f / p.z, x2, y2, 1.0f / q.z, color);
}

// ---- control dots ---------------------------------------------------------------------------------------------------
void zCAICamera::DrawControlDots()
{
    // The hook comes before the showDots test, so it is called even while the dots are off.
    if (drawControlDotsHook) {
        drawControlDotsHook(*this);
        return;
    }
    if (!showDots || !camVob)
        return;
    camVob->EndMovement();
    // Remembered so that the render camera gets its former vob back after drawing, even if that
    // was null.
    zCBspVob* previous = renderCamera ? renderCamera->connectedVob : nullptr;
    if (renderCamera) {
        renderCamera->SetVob(camVob);
        renderCamera->MakeCurrent();
    }
    PlaceControlDots();
    camVob->BeginMovement();
    if (renderCamera) {
        renderCamera->SetVob(previous);
        renderCamera->MakeCurrent();
    }
}

void zCAICamera::PlaceControlDots()
{
    // Clearing comes before the mode is examined, so listed targets lose their boxes in modes that
    // draw no fan.
    for (int i = 0; i < targetList.GetNumInArray(); i++)
        targetList[i]->drawBBox3D = 0;
    const zVEC3 forward = targetTrafo.GetZAxis();
    zMAT4 pose;
    const zTEXT mode = Upper(GetMode());
    if (mode == CAMMODMELEEMULT) {
        zVEC3 dir = targetSphereCentre - focusPos;
        // The fan starts at the focus and faces the group; if both points coincide there is no
        // direction to normalise, and the target's forward axis stands in.
        pose = cMath::DirToMatrix(focusPos, dir.LengthSquared() > 0.0f ? dir.Normalize() : forward);
        for (int i = 0; i < targetList.GetNumInArray(); i++)
            targetList[i]->drawBBox3D = 1;
        zCRenderCamera::DrawSphere3D(zSPHERE3D{ targetSphereCentre, targetSphereRadius }, kDebugColor);
    } else if (mode == CAMMODMELEE) {
        // Without a listed opponent the fight's other end is the opponent point.
        const zVEC3 opponent = targetList.GetNumInArray() > 0 ? targetList[0]->GetWorldPosition() : secondaryFocusPos;
        // The fan is centred halfway along the fight: a focus at x = 0 and an opponent point at x
        // = 400 give x = 200.
        const zVEC3 mid = focusPos + (secondaryFocusPos - focusPos) * 0.5f;
        zVEC3 dir = opponent - focusPos;
        pose = cMath::DirToMatrix(mid, dir.LengthSquared() > 0.0f ? dir.Normalize() : forward);
        if (targetList.GetNumInArray() > 0)
            targetList[0]->drawBBox3D = 1;
    } else {
        return;
    }
    float azimuths[kNumDots / 2];
    // A step that is not above 0 yields no azimuths, so the dots then stay where they were.
    const int count = MeleeAzimuthOrder(meleeAzimuthStep, 1, azimuths, kNumDots / 2);
    const zTCamModeRecord& m = modeRecord;
    for (int i = 0; i < count; i++) {
        const zVEC3 inner = OrbitPosition(azimuths[i], m.bestElevation, m.minRange, pose);
        const zVEC3 outer = OrbitPosition(azimuths[i], m.bestElevation, m.maxRange, pose);
        // Even slots take the inner end and odd slots the outer, so azimuth 3 owns dots 6 and 7.
        // Slots are null until CreateDebugVobs has run, yet the line is still drawn.
        if (debugDots[2 * i])
            debugDots[2 * i]->SetWorldPosition(inner);
        if (debugDots[2 * i + 1])
            debugDots[2 * i + 1]->SetWorldPosition(outer);
        DrawWorldLine(inner, outer, kDebugColor);
    }
}

// ---- the text overlay -----------------------------------------------------------------------------------------------
void zCAICamera::DrawDebugInfo()
{
    if (drawDebugInfoHook) {
        drawDebugInfoHook(*this);
        return;
    }
    if (debugLight && Upper(GetMode()) != CAMMODLOOK)
        debugLight->SetLocalTransform(targetTrafo);
    DrawOverlay();
}

void zCAICamera::DrawOverlay()
{
    const int rays = rayTestCount;                              // before the validity test adds its own
    // World units become metres to match the mode's ranges: 350 units read as 3.5. A distance
    // exactly on either limit counts as in range.
    const float range = (aiPos - focusPos).Length() * 0.01f;
    zTEXT rangeText = "Player in Range\n";
    if (range > modeRecord.maxRange)
        rangeText = "Player out of maxRange\n";
    else if (range < modeRecord.minRange)
        rangeText = "Player out of minRange\n";
    // The position is passed by value, so a test that pulls it inward cannot move the camera.
    const int valid = camVob ? IsValidCamPos(camVob->GetWorldPosition()) : 0;
    // TARGET_MOVED and TARGET_ROTATED are printed whenever the opposite bit is clear; their own
    // bits are not consulted.
    const struct { int y; zTEXT text; } lines[] = {
        { 2700, "Rays casted:" + zTEXT(rays) },
        { 3000, "FocusPos : " + Num(focusPos.x) + " " + Num(focusPos.y) + " " + Num(focusPos.z) + "\n" },
        { 3300, "target velo     : " + Num(distanceDelta) },
        { 3600, (moveFlags & 0x4000000) ? "TARGET_RUN\n" : "" },
        { 4200, "Range To Player : " + Num(range) },
        { 4500, zTEXT((moveFlags & TARGET_STAND) ? "TARGET_STAND" : "TARGET_MOVED") + "\n" },
        { 4800, zTEXT((moveFlags & TARGET_ROT_NONE) ? "TARGET_ROT_NONE" : "TARGET_ROTATED") + "\n" },
        { 5100, "" },
        { 5400, " Azimuth   : " + Num(MeasureAzimuth()) },
        { 5700, " Elevation : " + Num(MeasureElevation()) },
        { 6000, rangeText },
        { 6300, valid ? "CamPos valid\n" : "CamPos not valid\n" },
        { 6600, "NPC/focus count:\n" + zTEXT(numSecondaryTargets) },
        { 6900, "time Head: " + zTEXT(0) },
    };
    for (const auto& line : lines) {
        if (overlayPrintHook)
            overlayPrintHook(0, line.y, line.text);
        else if (zCView::s_screen)
            zCView::s_screen->PrintText(0, line.y, line.text);
    }
}
