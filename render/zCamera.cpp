// ============================================================================
//  zCamera.cpp - the 3D camera and the debug-line queue
// ============================================================================
#include "zCamera.h"

#include "zFrameClock.h"
#include "zRandom.h"
#include "zRenderer.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

// Turns a connected vob's transform into view matrices, frustum planes and screen positions, and
// draws debug shapes with them. MakeCurrent publishes one camera through the statics; culling,
// projection and the debug calls then work from its matrices. The viewport feeds SetFOV, whose
// sines feed BuildFrustumPlanes, so a change of size or angle has to pass along in that order.
// Debug lines take two paths: DrawLine3D and DrawSphere3D queue theirs in zlineCache until Flush,
// while box edges go to the renderer at once with depth. The shake moves the connected vob itself
// and puts it back afterwards.
zCRenderCamera*   zCRenderCamera::activeCam = nullptr;
zVEC3             zCRenderCamera::activeCamPos{0.0f, 0.0f, 0.0f};
zTCameraVobCalls  zCRenderCamera::vobCalls{};
zTCameraViewCalls zCRenderCamera::viewCalls{};
zCScreenLineList  zlineCache;

int zFloatToIntTrunc(float value)
{
    // Converting a float outside the int range is undefined in C++, so those values are caught
    // first. Not a number is the one value unequal to itself and gives 0.
    if (!(value == value)) return 0;
    // 2147483520 is the largest float below 2^31; the next one up no longer fits an int.
    if (value >= 2147483520.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return int(value);
}

int zFloatToIntRound(float value)
{
    // nearbyint follows the current rounding mode; in the default one halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4. Range and not-a-number handling are left to the
    // truncation.
    return zFloatToIntTrunc(std::nearbyint(value));
}

// ============================================================================
//  Set-up
// ============================================================================
zCRenderCamera::zCRenderCamera()
{
    // A plane of all zeros rejects nothing: in ClassifyBBox3D both products are 0 against a
    // distance of 0, so a finite box counts as inside until BuildFrustumPlanes has run.
    for (zPLANE& plane : frustumPlanes)
        plane = zPLANE{0.0f, zVEC3(0.0f, 0.0f, 0.0f)};
    for (uint8_t& bits : signBits)
        bits = 0;
    camMatrix = zMAT4::MakeIdentity();
    camMatrixInv = zMAT4::MakeIdentity();
    SetFOV(2.0f);
}

void zCRenderCamera::SetTargetView(zCView* view)
{
    targetView = view;
    UpdateViewport();
}

void zCRenderCamera::UpdateViewport()
{
    // Without a view or its callback the viewport numbers stay as they were, and the values below
    // are derived from them again.
    if (targetView && viewCalls.GetViewport)
        viewCalls.GetViewport(targetView, vpPosX, vpPosY, vpWidth, vpHeight, vpPitch, vpBuffer, vpBpp);
    vpWidthF  = float(vpWidth);
    vpHeightF = float(vpHeight);
    // Right and bottom are the last pixels inside, the centre is half the size: a width of 800
    // gives 799 and 400.
    vpRight   = float(vpWidth - 1);
    vpBottom  = float(vpHeight - 1);
    vpCenterX = float(vpWidth) * 0.5f;
    vpCenterY = float(vpHeight) * 0.5f;
    // SetFOV needs the new size, and the planes need the sines it computes.
    SetFOV(fovFactor);
    BuildFrustumPlanes();
}

// The larger dimension spans the field of view; both keep the same pixel
// scale, so a factor of 2 is 90 degrees across the wider side.
void zCRenderCamera::SetFOV(float factor)
{
    // Only the scales and sines change here; the frustum planes keep the old angle until
    // BuildFrustumPlanes runs.
    fovFactor = factor;
    scaleX = float(vpWidth) / factor;
    scaleY = float(vpHeight) / factor;
    projScale = scaleX > scaleY ? scaleX : scaleY;
    invProjScale = 1.0f / projScale;
    // These are the angles of the side planes' normals, the complement of half the field of view.
    // For 800 by 600 and a factor of 2, projScale is 400: angleX is atan(1), 45 degrees, and
    // angleY is atan(800/600), about 53.1 degrees, which leaves 36.9 degrees above and below the
    // view axis.
    const float angleX = std::atan(2.0f * projScale / float(vpWidth));
    const float angleY = std::atan(2.0f * projScale / float(vpHeight));
    frustumSinX = std::sin(angleX);
    frustumCosX = std::cos(angleX);
    frustumSinY = std::sin(angleY);
    frustumCosY = std::cos(angleY);
}

// ============================================================================
//  Per frame
// ============================================================================
void zCRenderCamera::MakeCurrent()
{
    activeCam = this;
    // Without a connected vob or the callback, camMatrixInv is kept, so a matrix set by hand stays
    // in force. A vob outside a world is read through its local transform instead of trafoOSToWS.
    if (connectedVob && vobCalls.GetTrafoLocal) {
        const bool inWorld = vobCalls.HasHomeWorld && vobCalls.HasHomeWorld(connectedVob);
        camMatrixInv = inWorld ? connectedVob->trafoOSToWS : vobCalls.GetTrafoLocal(connectedVob);
    }
    camMatrix = camMatrixInv.InverseRigid();
    // Has to be set before the planes are built, as BuildFrustumPlanes takes the eye from
    // activeCamPos.
    activeCamPos = camMatrixInv.GetTranslation();
    BuildFrustumPlanes();
}

zVEC3 zCRenderCamera::ToWorldNormal(const zVEC3& n) const
{
    // Multiplies by the transposed rotation of camMatrix, which undoes it as long as the matrix
    // does not scale. The translation is left out because a normal is only a direction.
    const zMAT4& m = camMatrix;
    return zVEC3(m.v[0].x * n.x + m.v[1].x * n.y + m.v[2].x * n.z,
                 m.v[0].y * n.x + m.v[1].y * n.y + m.v[2].y * n.z,
                 m.v[0].z * n.x + m.v[1].z * n.y + m.v[2].z * n.z);
}

void zCRenderCamera::SetFrustumPlane(int index, const zVEC3& normal, float distance)
{
    frustumPlanes[index].normal = normal;
    frustumPlanes[index].distance = distance;
    // The sign bits choose the box corners in ClassifyBBox3D, so a plane must not change without
    // them.
    signBits[index] = uint8_t(frustumPlanes[index].GetSignBits());
}

// Inside means normal * point >= distance. The side planes take the eye from activeCamPos and the
// far plane takes it from camMatrixInv, so both must describe the same eye beforehand. With the
// matrices of zCBspVobDraw::EnterVobSpace the planes come out in the vob's own space.
void zCRenderCamera::BuildFrustumPlanes()
{
    // Side planes lie a hair outside the eye, so points exactly on them count as inside.
    const zVEC3 sides[4] = {
        zVEC3( frustumSinX, 0.0f, frustumCosX),
        zVEC3(-frustumSinX, 0.0f, frustumCosX),
        zVEC3(0.0f,  frustumSinY, frustumCosY),
        zVEC3(0.0f, -frustumSinY, frustumCosY),
    };
    for (int i = 0; i < 4; i++) {
        const zVEC3 n = ToWorldNormal(sides[i]);
        SetFrustumPlane(i, n, activeCamPos * n - 0.0001f);
    }
    const zVEC3 farPoint = camMatrixInv.GetTranslation() + camMatrixInv.GetZAxis() * farClipZ;
    const zVEC3 farNormal = ToWorldNormal(zVEC3(0.0f, 0.0f, -1.0f));
    const float farDist = farPoint * farNormal;
    SetFrustumPlane(FRUSTUM_FAR, farNormal, farDist);
    // The eye plane is the far plane turned round and moved back by farClipZ. Looking along +z
    // from z = 10 with farClipZ 1000, farDist is -1010 and the eye plane's distance is 10, which
    // passes through the eye.
    SetFrustumPlane(FRUSTUM_EYE, farNormal.Negated(), -(farDist + farClipZ));
}

// Returns 1 for a box outside, 0 for one inside all the planes asked for and 2 for one still
// crossing some. clipFlags holds a bit for each plane to test, and the bit is cleared once the box
// lies wholly in front of that plane. A tree walk hands the remaining bits to the children, which
// then skip planes their parent has passed. After a return of 1 the flags may be only partly
// reduced.
int zCRenderCamera::ClassifyBBox3D(const zAABB3D& box, int& clipFlags) const
{
    for (int i = FRUSTUM_PLANES - 1; i >= 0; i--) {
        const int bit = 1 << i;
        if (!(clipFlags & bit))
            continue;
        const zPLANE& plane = frustumPlanes[i];
        const int sb = signBits[i];
        const zVEC3 farCorner ((sb & 1) ? box.maxs.x : box.mins.x, (sb & 2) ? box.maxs.y : box.mins.y,
                               (sb & 4) ? box.maxs.z : box.mins.z);
        // If even the corner furthest along the normal is behind the plane, the whole box is. A
        // product that is not a number fails both tests, so such a box is neither rejected nor
        // cleared.
        if (plane.normal * farCorner < plane.distance)
            return 1;
        const zVEC3 nearCorner((sb & 1) ? box.mins.x : box.maxs.x, (sb & 2) ? box.mins.y : box.maxs.y,
                               (sb & 4) ? box.mins.z : box.maxs.z);
        if (plane.normal * nearCorner >= plane.distance)
            clipFlags &= ~bit;
    }
    // Flags of 5 with only plane 2 passed leave 1, which gives 2; with plane 0 passed as well they
    // leave 0.
    return clipFlags < 1 ? 0 : 2;
}

// ============================================================================
//  Projection
// ============================================================================
void zCRenderCamera::ProjectToScreen(const zVEC3& p, float& x, float& y) const
{
    // Takes a camera-space point whose z is not zero; callers here check for z > 0 first. Screen y
    // grows downwards, hence the minus. With projScale 400 and the centre at (400, 300), the point
    // (1, 1, 4) lands on (500, 200).
    const float invZ = 1.0f / p.z;
    x = vpCenterX + projScale * p.x * invZ;
    y = vpCenterY - projScale * p.y * invZ;
}

void zCRenderCamera::BackProject(float x, float y, zVEC3& p) const
{
    // p.z is an input: the caller sets the depth at which the pixel is taken back to camera space.
    p.x = invProjScale * p.z * (x - vpCenterX);
    p.y = invProjScale * p.z * (vpCenterY - y);
}

bool zCRenderCamera::IsInViewport(float x, float y) const
{
    // Coordinates count from the viewport's own corner, as vpPosX and vpPosY are not applied. The
    // far edges are outside: x = 800 fails for a width of 800.
    return x >= 0.0f && x < vpWidthF && y >= 0.0f && y < vpHeightF;
}

// ============================================================================
//  Shake
// ============================================================================
void zCRenderCamera::AddEarthquake(const zVEC3& point, float radiusSq, float durationMs, const zVEC3& amplitude)
{
    if (!connectedVob)
        return;
    const float d2 = (point - connectedVob->trafoOSToWS.GetTranslation()).LengthSquared();
    // Written as a negation so that a distance that is not a number is turned away too. A radius
    // of zero also ends here, before the division.
    if (!(d2 < radiusSq))
        return;
    // The strength falls linearly with the squared distance: with radiusSq 100, a point 5 away
    // gives 1 - 25/100 = 0.75.
    const float f = 1.0f - d2 / radiusSq;
    const zVEC3 amp = amplitude * f;
    if (shakeFactor <= 0.0f) {
        shakeAmplitude = amp;
        shakeFactor = 1.0f;
        shakeRate = 1.0f / durationMs;
        return;
    }
    // A second quake never weakens the running one.
    for (int k = 0; k < 3; k++)
        shakeAmplitude[k] = zMax(amp[k], shakeAmplitude[k]);
    // Moves the running factor halfway back to full, so 0.5 becomes 0.75. The faster of the two
    // decay rates wins, so a short second quake can end a long one sooner.
    shakeFactor = (shakeFactor + 1.0f) * 0.5f;
    shakeRate = zMax(1.0f / durationMs, shakeRate);
}

// Call before MakeCurrent, which reads the vob's transform, and pair it with RestoreShakePosition
// after drawing. A second update without a restore between them would save an already shifted
// position.
void zCRenderCamera::UpdateShake()
{
    if (!(shakeFactor > 0.0f) || !connectedVob || !vobCalls.Translate)
        return;
    shakeToggle ^= 1;
    // The vertical jolt alternates up and down from frame to frame.
    const float scale = 1.0f / float(zRAND_MAX);
    zVEC3 dir;
    // With the toggle set the range is -1 to 0, otherwise 0 to 1; x and z range over -1 to 1.
    dir.y = float(zRand()) * scale - (shakeToggle ? 0.0f : 1.0f);
    dir.x = float(zRand()) * 2.0f * scale - 1.0f;
    dir.z = float(zRand()) * 2.0f * scale - 1.0f;
    // The factor is lowered before the offset is computed, so the frame that reaches zero shifts
    // nothing and RestoreShakePosition can skip it.
    shakeFactor -= zframeClock.frameTimeFloat * shakeRate;
    if (shakeFactor < 0.0f)
        shakeFactor = 0.0f;
    const zVEC3 offset = Prod(shakeAmplitude, dir) * shakeFactor;
    // Must be read before Translate moves the vob.
    shakeSavedPos = connectedVob->trafoOSToWS.GetTranslation();
    vobCalls.Translate(connectedVob, offset.x, offset.y, offset.z);
}

void zCRenderCamera::RestoreShakePosition()
{
    if (shakeFactor > 0.0f && connectedVob && vobCalls.SetWorldPosition)
        vobCalls.SetWorldPosition(connectedVob, shakeSavedPos);
}

// ============================================================================
//  Debug drawing
// ============================================================================
zCRenderCamera* zCRenderCamera::MakeActiveCurrent()
{
    // Drawing a vob leaves the camera in that vob's space; with a connected vob this brings the
    // matrices, activeCamPos and planes back to the camera's own. Code that goes on drawing in vob
    // space has to enter it again after a debug line.
    if (activeCam)
        activeCam->MakeCurrent();
    return activeCam;
}

// Clips a camera-space segment at z = 0 and projects both ends with the
// truncating integer projection of the debug lines; false when nothing of
// it lies in front of the eye.
bool zCRenderCamera::ProjectSegment(zVEC3 a, zVEC3 b, int& x1, int& y1, int& x2, int& y2,
                                    float& z1, float& z2) const
{
    if (a.z <= 0.0f && b.z <= 0.0f)
        return false;
    ClipSegmentToFront(a, b);
    // Clipping can leave an end at z = 0, and the divisions below need both depths above zero.
    if (!(a.z > 0.0f && b.z > 0.0f))
        return false;
    // Sums in 64 bits, then kept in the int range: far-off ends stay far off.
    auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    // Centre and offset are truncated separately, so a result can be a pixel off ProjectToScreen:
    // a centre of 400.5 and an offset of -0.6 give 400 here but 399.9 there.
    const int64_t cx = zFloatToIntTrunc(vpCenterX), cy = zFloatToIntTrunc(vpCenterY);
    x1 = clamp(int64_t(zFloatToIntTrunc(projScale * a.x / a.z)) + cx);
    y1 = clamp(cy - int64_t(zFloatToIntTrunc(projScale * a.y / a.z)));
    x2 = clamp(int64_t(zFloatToIntTrunc(projScale * b.x / b.z)) + cx);
    y2 = clamp(cy - int64_t(zFloatToIntTrunc(projScale * b.y / b.z)));
    z1 = a.z;
    z2 = b.z;
    return true;
}

void zCRenderCamera::DrawLine3D(const zVEC3& a, const zVEC3& b, int color)
{
    const zCRenderCamera* cam = MakeActiveCurrent();
    if (!cam)
        return;
    int x1, y1, x2, y2;
    float z1, z2;
    // The depths are dropped: queued lines are flat and appear when the list is flushed.
    if (cam->ProjectSegment(cam->camMatrix * a, cam->camMatrix * b, x1, y1, x2, y2, z1, z2))
        zlineCache.AddLine(x1, y1, x2, y2, color);
}

void zCRenderCamera::DrawCamSpaceLine(const zVEC3& a, const zVEC3& b, int color)
{
    const zCRenderCamera* cam = MakeActiveCurrent();
    if (!cam)
        return;
    int x1, y1, x2, y2;
    float z1, z2;
    if (!cam->ProjectSegment(a, b, x1, y1, x2, y2, z1, z2))
        return;
    zCView* screen = viewCalls.GetScreen ? viewCalls.GetScreen() : nullptr;
    if (!screen || !viewCalls.ClipLine || !viewCalls.ClipLine(screen, x1, y1, x2, y2))
        return;
    // Passes 1/z because that, unlike z, runs linearly across the screen. ProjectSegment has made
    // sure that neither depth is zero.
    if (zrenderer)
        zrenderer->DrawLineDepth(x1, y1, 1.0f / z1, x2, y2, 1.0f / z2, color);
}

void zCRenderCamera::DrawBBox3D(const zAABB3D& box, int color)
{
    const zCRenderCamera* cam = MakeActiveCurrent();
    if (!cam)
        return;
    // Corner k takes maxs on the axes whose bit is set in k; an edge joins
    // two corners that differ in one bit.
    zVEC3 corner[8];
    for (int k = 0; k < 8; k++) {
        const zVEC3 p((k & 1) ? box.maxs.x : box.mins.x, (k & 2) ? box.maxs.y : box.mins.y,
                      (k & 4) ? box.maxs.z : box.mins.z);
        corner[k] = cam->camMatrix * p;
    }
    // Starting only from the corner whose bit is clear draws each of the 12 edges once.
    for (int k = 0; k < 8; k++)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit))
                DrawCamSpaceLine(corner[k], corner[k | bit], color);
}

void zCRenderCamera::DrawSphere3D(const zSPHERE3D& sphere, int color)
{
    const zCRenderCamera* cam = MakeActiveCurrent();
    if (!cam)
        return;
    const zVEC3 c = cam->camMatrix * sphere.center;
    // Only the centre is tested; the radius is projected at the centre's depth, so the outline is
    // a circle even when part of the sphere reaches behind the eye.
    if (!(c.z > 0.0f))
        return;
    float cx, cy, px, py;
    cam->ProjectToScreen(c, cx, cy);
    cam->ProjectToScreen(c + zVEC3(sphere.radius, 0.0f, 0.0f), px, py);
    const float rx = px - cx;
    cam->ProjectToScreen(c + zVEC3(0.0f, sphere.radius, 0.0f), px, py);
    const float ry = py - cy;
    float n = zMax(12.0f, 0.5f * zMax(rx, ry));
    // The queue holds no more lines than this; a wild radius must not loop for ever.
    if (!(n <= float(zCScreenLineList::MAX_LINES)))
        n = float(zCScreenLineList::MAX_LINES);
    // Rounding up closes the circle: n = 12.5 gives 13 steps of 28.8 degrees, which end a little
    // past the start.
    const int steps = int(std::ceil(n));
    float lastX = cx + rx, lastY = cy;
    for (int k = 1; k <= steps; k++) {
        const float angle = float(k) * 6.2831855f / n;
        const float x = cx + rx * std::cos(angle), y = cy + ry * std::sin(angle);
        zlineCache.AddLine(zFloatToIntTrunc(lastX), zFloatToIntTrunc(lastY),
                           zFloatToIntTrunc(x), zFloatToIntTrunc(y), color);
        lastX = x;
        lastY = y;
    }
}

float zCRenderCamera::GetScreenArea(const zAABB3D& box)
{
    const zCRenderCamera* cam = activeCam;
    if (!cam)
        return FLT_MAX;
    zAABB3D camBox;
    // Uses camMatrix as it stands, without making the camera current. The area is that of the
    // rectangle round the projected corners and is not cut to the viewport.
    box.Transform(cam->camMatrix, camBox);
    float minX = 999999.0f, minY = 999999.0f, maxX = -999999.0f, maxY = -999999.0f;
    for (int k = 0; k < 8; k++) {
        const zVEC3 p((k & 1) ? camBox.maxs.x : camBox.mins.x, (k & 2) ? camBox.maxs.y : camBox.mins.y,
                      (k & 4) ? camBox.maxs.z : camBox.mins.z);
        // A corner at or behind the eye has no usable projection, so the box counts as covering
        // everything.
        if (p.z <= 0.0f)
            return FLT_MAX;
        float x, y;
        cam->ProjectToScreen(p, x, y);
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
    return (maxY - minY) * (maxX - minX);
}

// ============================================================================
//  zCScreenLineList
// ============================================================================
void zCScreenLineList::AddLine(int x1, int y1, int x2, int y2, int color)
{
    // The array is allocated at the first line and reused afterwards, since Flush only resets the
    // count.
    if (!lines) {
        lines = new zTLine[MAX_LINES];
        capacity = MAX_LINES;
    }
    // A full queue keeps what it has: only the new line is lost.
    if (numLines >= capacity)
        return;
    lines[numLines++] = zTLine{x1, y1, x2, y2, color};
}

int zCScreenLineList::Flush(zCView* view)
{
    // An empty queue returns before the frame buffer is opened.
    if (numLines <= 0)
        return 0;
    if (zrenderer)
        zrenderer->Vid_BeginLfbAccess();
    const zTCameraViewCalls& calls = zCRenderCamera::viewCalls;
    if (view && calls.Line && calls.PixelToVirtualX && calls.PixelToVirtualY) {
        for (int i = 0; i < numLines; i++) {
            const zTLine& l = lines[i];
            calls.Line(view, calls.PixelToVirtualX(view, l.x1), calls.PixelToVirtualY(view, l.y1),
                       calls.PixelToVirtualX(view, l.x2), calls.PixelToVirtualY(view, l.y2), l.color);
        }
    }
    // The queue is emptied even when there was no view or callback to draw with, so those lines
    // are dropped and not carried into the next flush.
    numLines = 0;
    if (zrenderer)
        zrenderer->Vid_EndLfbAccess();
    return 1;
}
