// ============================================================================
//  zAICamera_Pose.cpp - averaging rings, suggestions, position memory, the
//  focus point and the ideal pose
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "zError.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

float s_sampleClock = 0.0f;                                     // paces the target samples
// Velocity in units per second that carries the focus towards the averaged target position.
zVEC3 s_leadVelocity(0.0f);                                     // the focus lead
// LookAtFocus keeps it between frames, so that a moving focus is followed at once while the offset
// itself is eased.
zMAT4 s_lookAtOffset = zMAT4::MakeIdentity();                   // camera rotation against its look direction

constexpr float kRadToDeg = 57.29578f;

zVEC3 Horizontal(zVEC3 v)
{
    v.y = 0.0f;
    return v;
}

zTEXT Upper(zTEXT text)
{
    text.ToUpper();
    return text;
}

// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
float ClampedAcosDeg(float dot) { return std::acos(std::clamp(dot, -1.0f, 1.0f)) * kRadToDeg; }

} // namespace

// These values live outside the camera object, so a new camera would otherwise inherit the clock,
// lead, offset and running transition of the last one.
void zCamResetPoseStatics()
{
    s_sampleClock = 0.0f;
    s_leadVelocity = zVEC3(0.0f);
    s_lookAtOffset = zMAT4::MakeIdentity();
    extern void zCamResetTransition();
    zCamResetTransition();
}

// ---- rings ----------------------------------------------------------------------------------------------------------
void zCAICamera::WriteRing(zTCamRing& ring, int window, const zVEC3& point, zVEC3& average)
{
    window = std::clamp(window, 1, 100);
    // The window can have shrunk since the last write, leaving the index beyond it.
    if (ring.writeIndex >= window)
        ring.writeIndex = 0;
    ring.entries[ring.writeIndex] = point;
    if (++ring.writeIndex >= window)
        ring.writeIndex = 0;
    zVEC3 sum(0.0f);
    for (int i = 0; i < window; i++)
        sum += ring.entries[i];
    average = sum / float(window);
}

// Changes neither the write index nor the average. The reset methods push the point once more
// afterwards to bring the average up to date.
void zCAICamera::RefillRing(zTCamRing& ring, int window, const zVEC3& point)
{
    window = std::clamp(window, 1, 100);
    for (int i = 0; i < window; i++)
        ring.entries[i] = point;
}

// Writes at least one sample per call, even when less than 0.1 s has gathered. From a clock of 0,
// a frame of 0.35 s writes three and leaves 0.05.
void zCAICamera::PushTargetSample(const zVEC3& point)
{
    s_sampleClock += frameTimeSec;
    // A sample per 0.1 s of frame time; after a full window of them the ring
    // holds nothing but the point, so a huge frame time stops there.
    int samples = 0;
    do {
        targetSample = point;
        WriteRing(targetRing, targetAvgWindow, point, avgTargetPos);
        s_sampleClock -= 0.1f;
        if (++samples >= 100 && s_sampleClock >= 0.1f)
            s_sampleClock = std::fmod(s_sampleClock, 0.1f);
    } while (s_sampleClock >= 0.1f);
}

void zCAICamera::ResetTargetRing(const zVEC3& point)
{
    RefillRing(targetRing, targetAvgWindow, point);
    PushTargetSample(point);
}

// A rejected suggestion stays out of the average as well, so that the camera
// vob, which is placed at the average, never receives it.
void zCAICamera::SuggestCamPos(const zVEC3& point)
{
    AI_SuggestCam(point);
    // AI_SuggestCam returns nothing, so aiPos equal to the point is the sign that it was accepted.
    if (aiPos == point)
        WriteRing(camPosRing, camPosAvgWindow, point, avgCamPos);
}

// For jumps: the average lands on the point without gliding, and the remembered camera positions
// from before the jump are overwritten.
void zCAICamera::ResetCamPosRing(const zVEC3& point)
{
    RefillRing(camPosRing, camPosAvgWindow, point);
    SuggestCamPos(point);
    ResetPosMemory(point, 1);
}

// The average is written straight into focusPos, so the focus is a smoothed value and trails the
// points pushed here.
void zCAICamera::PushFocus(const zVEC3& point) { WriteRing(focusRing, focusRingWindow, point, focusPos); }

void zCAICamera::ResetFocusRing(const zVEC3& point)
{
    RefillRing(focusRing, focusRingWindow, point);
    PushFocus(point);
    ResetPosMemory(point, 0);
}

// One component that is NaN or equals the marker rejects the whole point, and aiPos keeps its last
// good value.
void zCAICamera::AI_SuggestCam(const zVEC3& point)
{
    for (int i = 0; i < 3; i++)
        if (point[i] == invalidMarker || std::isnan(point[i])) {
            zLOG::Report(zERR_WARN, 8000, "C:zAICamera(zCAICamera::AI_SuggestCam):illegal Value for aiPos-Suggestion");
            return;
        }
    aiPos = point;
}

// ---- position memory ------------------------------------------------------------------------------------------------
void zCAICamera::ResetPosMemory(const zVEC3& point, int kind)
{
    int first, last;
    if (kind == 0) { first = 0; last = 2; }
    else if (kind == 1) { first = 3; last = 3; }
    else return;
    for (int c = first; c <= last; c++) {
        for (zVEC3& entry : posMemory[c])
            entry = point;
        posMemoryIndex[c] = 0;
        posMemoryTimer[c] = 0.0f;
    }
}

void zCAICamera::UpdatePosMemory(int kind)
{
    // A channel's timer runs only in frames where its condition holds, so entries are more than
    // 0.3 s of accepted time apart. The index ends on the slot to be written next, which holds the
    // oldest entry.
    auto store = [&](int channel, const zVEC3& point) {
        posMemoryTimer[channel] += frameTimeSec;
        if (posMemoryTimer[channel] > 0.3f) {
            posMemoryTimer[channel] = 0.0f;
            posMemory[channel][posMemoryIndex[channel]] = point;
            posMemoryIndex[channel] = (posMemoryIndex[channel] + 1) % 3;
        }
    };
    if (kind == 0) {
        for (int k = 0; k < 3; k++)
            if (!CastRay(aiPos, probePoints[k], target, zTRACERAY_IGNORE_MODELS, false))
                store(k, probePoints[k]);
    } else if (kind == 1) {
        if (IsValidCamPos(aiPos))
            store(3, aiPos);
    }
}

// These kinds are numbered differently from those of ResetPosMemory: 0 and 2 read channel 0, 3 and
// 4 read channels 1 and 2, and 1 reads the camera channel. An unknown kind gives the zero vector.
zVEC3 zCAICamera::GetRememberedPos(int kind) const
{
    static const int kChannel[5] = { 0, 3, 0, 1, 2 };
    if (kind < 0 || kind > 4)
        return zVEC3(0.0f);
    const int c = kChannel[kind];
    // Takes the newest entry once it is more than 0.15 s old, else the one before it, so that the
    // answer is never a point stored just now. With index 0 and timer 0.1 the slot is (0 + 3 - 2)
    // % 3 = 1; with timer 0.2 it is 2.
    const int back = posMemoryTimer[c] > 0.15f ? 1 : 2;
    return posMemory[c][(posMemoryIndex[c] + 3 - back) % 3];
}

// ---- focus ----------------------------------------------------------------------------------------------------------
bool zCAICamera::IsModelTarget() const
{
    return target && target->visual && target->visual->visualKind == zVISUAL_KIND_MODEL;
}

// A forward vector that is already level is returned as it is. Otherwise it is flattened and
// brought back to unit length.
zVEC3 zCAICamera::HorizontalForward() const
{
    zVEC3 at = target ? target->GetWorldAtVector() : targetTrafo.GetZAxis();
    if (at.y != 0.0f) {
        at.y = 0.0f;
        if (at.LengthSquared() > 0.0f)
            at.Normalize();
        else
            at = zVEC3(0.0f, 0.0f, 1.0f);                       // looking straight up or down
    }
    return at;
}

// Order matters here: the target's matrices are made orthonormal before its axes are read, the
// target sample updates avgTargetPos, the lead moves focusPos towards that average, and the target
// frame is built last because its origin is the new focusPos. The measuring and placing methods
// all work from that frame.
void zCAICamera::CalcFocusPose()
{
    if (!target)
        return;
    target->trafoOSToWS.MakeOrthonormal();
    target->trafo.MakeOrthonormal();
    const zVEC3 forward = HorizontalForward();
    const zVEC3 pos = target->GetWorldPosition();
    const zVEC3 right = target->GetWorldRightVector();
    const bool inLook = Upper(curMode) == CAMMODLOOK;

    if (IsModelTarget()) {
        auto active = [&](const char* ani) {
            return zmoverModelCalls.IsAniActive && zmoverModelCalls.IsAniActive(target->visual, ani);
        };
        const bool still = std::fabs(focusMotionTargetFrame.x) < 0.1f && std::fabs(focusMotionTargetFrame.y) < 0.1f &&
                           std::fabs(focusMotionTargetFrame.z) < 0.1f;
        const bool atRest = (active("S_RUN") || active("S_WALK") || active("S_SNEAK")) &&
                            (moveFlags & TARGET_STAND) && (moveFlags & TARGET_ROT_NONE) && still && !inLook;
        // The first frame at rest still updates the probes and the sample and sets the hold. Later
        // frames at rest skip them, so small animation movements don't shake the focus. Any frame
        // not at rest lifts the hold.
        if (!(atRest && holdWhenSettled)) {
            holdWhenSettled = atRest ? 1 : 0;
            const zAABB3D& box = target->bbox3DWS;
            // Middle of the box in x and y, on its face of greatest world z. If that lies outside
            // the world, the target's own position stands in.
            probePoints[0] = zVEC3((box.mins.x + box.maxs.x) * 0.5f, (box.mins.y + box.maxs.y) * 0.5f, box.maxs.z);
            if (!IsInsideWorld(probePoints[0]))
                probePoints[0] = pos;
            probePoints[1] = pos - right * 7.0f;
            probePoints[2] = pos + right * 7.0f;
            UpdatePosMemory(0);
            if (!inLook) {
                PushTargetSample(pos + right * modeRecord.targetOffsetX + zVEC3(0.0f, modeRecord.targetOffsetY, 0.0f) +
                                 forward * modeRecord.targetOffsetZ);
            } else {
                const zVEC3 base = probePoints[0];
                const zVEC3 frameForward = HorizontalForward();
                // Tried from the most generous to the tightest, each with a smaller sphere. The
                // first start leans forward by bestElevation / 90 metres, so an elevation of 45
                // puts it 50 units ahead and 30 up. If all three fail, the look point stays at the
                // base.
                struct { zVEC3 start; float radius; } tries[3] = {
                    { base + frameForward * (modeRecord.bestElevation / 90.0f * 100.0f) + zVEC3(0.0f, 30.0f, 0.0f), 20.0f },
                    { base + zVEC3(0.0f, 30.0f, 0.0f), 15.0f },
                    { base + zVEC3(0.0f, 10.0f, 0.0f), 10.0f },
                };
                zVEC3 look = base;
                for (auto& t : tries) {
                    zVEC3 p = t.start;
                    if (PushSphereClear(p, base, t.radius)) {
                        look = p;
                        break;
                    }
                }
                PushTargetSample(look);
            }
        }
    } else {
        probePoints[0] = pos;
    }

    leadTimer += frameTimeSec;
    // A negative timer holds the lead back until enough frame time has passed.
    if (leadTimer >= 0.0f) {
        // Speed that would close the gap to the average within the elapsed time: 10 units in 0.05
        // s give 200 per second. With no time elapsed the old lead is kept, which avoids dividing
        // by zero.
        const zVEC3 candidate = leadTimer > 0.0f ? (avgTargetPos - focusPos) / leadTimer : s_leadVelocity;
        // A change under 0.5 units per second on all three axes is ignored, so the lead doesn't
        // jitter.
        if (std::fabs(candidate.x - s_leadVelocity.x) >= 0.5f || std::fabs(candidate.y - s_leadVelocity.y) >= 0.5f ||
            std::fabs(candidate.z - s_leadVelocity.z) >= 0.5f)
            s_leadVelocity = candidate;
        leadTimer = 0.0f;
    }
    PushFocus(focusPos + s_leadVelocity * frameTimeSec);

    // DirToMatrix builds an orthonormal frame: its inverse is the transposed
    // rotation, without the general elimination.
    targetTrafo = cMath::DirToMatrix(focusPos, forward);
    targetInvTrafo = targetTrafo.InverseRigid();
}

// ---- measures -------------------------------------------------------------------------------------------------------
float zCAICamera::MeasureAzimuth() const
{
    zVEC3 toFocus = Horizontal(focusPos - aiPos);
    zVEC3 forward = Horizontal(targetTrafo.GetZAxis());
    if (toFocus.LengthSquared() <= 0.0f || forward.LengthSquared() <= 0.0f)
        return 0.0f;
    toFocus.Normalize();
    forward.Normalize();
    const float angle = ClampedAcosDeg(toFocus * forward);
    return (aiPos - focusPos) * targetTrafo.GetXAxis() < 0.0f ? -angle : angle;
}

// Positive when aiPos is above the focus, from -90 to 90. A camera 100 units back and 100 up gives
// 45. The vertical case is answered separately because the flat vector can't be normalised there.
float zCAICamera::MeasureElevation() const
{
    zVEC3 dir = focusPos - aiPos;
    zVEC3 flat = Horizontal(dir);
    if (dir.LengthSquared() <= 0.0f)
        return 0.0f;
    if (flat.LengthSquared() <= 0.0f)
        return aiPos.y > focusPos.y ? 90.0f : -90.0f;
    dir.Normalize();
    flat.Normalize();
    const float angle = ClampedAcosDeg(dir * flat);
    return aiPos.y > focusPos.y ? angle : -angle;
}

// Turns the point around the vertical axis through the focus, keeping its height and horizontal
// distance. At distance 200, azimuth 90 puts it 200 units along the target's right.
zVEC3 zCAICamera::SetAzimuth(const zVEC3& point, float azimuth) const
{
    const float a = (180.0f - azimuth) * zDEG2RAD;
    const float d = Horizontal(point - focusPos).Length();
    zVEC3 forward = Horizontal(targetTrafo.GetZAxis());
    zVEC3 right = Horizontal(targetTrafo.GetXAxis());
    if (forward.LengthSquared() > 0.0f) forward.Normalize();
    if (right.LengthSquared() > 0.0f) right.Normalize();
    zVEC3 result = focusPos + forward * (std::cos(a) * d) + right * (std::sin(a) * d);
    result.y = point.y;
    return result;
}

// Keeps the full distance to the focus and the horizontal direction, and changes the height.
// Callers set the azimuth first: at 90 degrees no horizontal distance is left for a later
// SetAzimuth to turn.
zVEC3 zCAICamera::SetElevation(const zVEC3& point, float elevation) const
{
    const float d = (point - focusPos).Length();
    zVEC3 h = Horizontal(point - focusPos);
    if (h.Length() < 0.01f) {
        // Straight above or below: the direction of the current azimuth.
        h = Horizontal(SetAzimuth(focusPos - Horizontal(targetTrafo.GetZAxis()), MeasureAzimuth()) - focusPos);
        if (h.LengthSquared() <= 0.0f)
            h = zVEC3(0.0f, 0.0f, -1.0f);
    }
    h.Normalize();
    const zVEC3 up(0.0f, 1.0f, 0.0f);
    zVEC3 u = up - h * (up * h);
    u.Normalize();
    // The full turn added doesn't change the sine or cosine.
    const float e = (elevation + 360.0f) * zDEG2RAD;
    return focusPos + h * (std::cos(e) * d) + u * (std::sin(e) * d);
}

// Starts level behind the target at the best range in metres, then turns to the mode's angles.
// Range 3, azimuth 0 and elevation 30 end 260 units behind the focus and 150 above it.
zVEC3 zCAICamera::IdealPosition() const
{
    const zVEC3 back = focusPos - HorizontalForward() * (modeRecord.bestRange * 100.0f);
    return SetElevation(SetAzimuth(back, modeRecord.bestAzimuth), modeRecord.bestElevation);
}

// Looks from where the camera vob really is, not from aiPos, then applies the mode's rotation
// offsets.
zMAT4 zCAICamera::IdealRotation() const
{
    const zVEC3 camPos = camVob ? camVob->GetWorldPosition() : aiPos;
    zVEC3 dir = focusPos - camPos;
    if (dir.LengthSquared() > 0.0f)
        dir.Normalize();
    else
        dir = HorizontalForward();
    zMAT4 r = cMath::DirToMatrix(camPos, dir);
    const zTCamModeRecord& m = modeRecord;
    const zTEXT mode = Upper(curMode);
    float pitch = m.rotOffsetX;
    // The pitch offset fades with the camera's actual elevation. An offset of 10 at best elevation
    // 40 becomes 5 at a measured 20, and at 80 it is held to 10. The absolute values keep the
    // clamp bounds in order for a negative offset.
    if ((mode == CAMMODNORMAL || mode == CAMMODRUN) && m.bestElevation != 0.0f)
        pitch = std::clamp(m.rotOffsetX * (MeasureElevation() / m.bestElevation), -std::fabs(m.rotOffsetX),
                           std::fabs(m.rotOffsetX));
    float yaw = m.rotOffsetY;
    if (m.bestAzimuth != 0.0f)
        yaw = std::clamp(m.rotOffsetY * (MeasureAzimuth() / m.bestAzimuth), -std::fabs(m.rotOffsetY),
                         std::fabs(m.rotOffsetY));
    r = r * zMAT4::MakeRotationDeg(zVEC3(1.0f, 0.0f, 0.0f), -pitch);
    // Yaw is multiplied from the left and so turns about the world's vertical, which keeps the
    // horizon level. Pitch and roll, multiplied from the right, turn about the camera's own axes.
    // The left product also swings the translation, which is why it is set again at the end.
    r = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), -yaw) * r;
    r = r * zMAT4::MakeRotationDeg(zVEC3(0.0f, 0.0f, 1.0f), -m.rotOffsetZ);
    r.SetTranslation(camPos);
    return r;
}

// Turns the camera vob without moving it. Bit 0 of the mode's flags switches this off.
void zCAICamera::LookAtFocus(float rate)
{
    if ((modeRecord.flags & 1) || !camVob)
        return;
    const zVEC3 camPos = camVob->GetWorldPosition();
    zVEC3 dir = focusPos - camPos;
    if (dir.LengthSquared() <= 0.0f)
        return;
    dir.Normalize();
    const zMAT4 look = cMath::DirToMatrix(camPos, dir);
    zQUAT q0, q1, q;
    // Last frame's offset applied to the present look direction: the rotation the camera would
    // have had if it had merely followed the focus.
    q0.FromMatrix(look * s_lookAtOffset);
    q1.FromMatrix(IdealRotation());
    // Rate 5 in a frame of 0.02 s covers a tenth of the remaining turn. The cap stops a long frame
    // from overshooting the ideal rotation.
    q.Slerp(std::min(frameTimeSec * rate, 1.0f), q0, q1);
    zMAT4 turned = zMAT4::MakeIdentity();
    q.ToMatrix(turned);
    // The translation must be set before the offset is taken. Both matrices then share one origin
    // and the offset is a pure rotation.
    turned.SetTranslation(camPos);
    s_lookAtOffset = look.InverseRigid() * turned;
    camVob->SetLocalTransform(turned);
}

// The rotation, in the target's frame, of a camera one unit behind the focus
// turned to the angles and looking at the focus.
zQUAT zCAICamera::LookRotationAt(float azimuth, float elevation) const
{
    zVEC3 p = SetElevation(SetAzimuth(focusPos - HorizontalForward(), azimuth), elevation);
    zVEC3 dir = focusPos - p;
    dir.Normalize();
    zQUAT q;
    q.FromMatrix(targetInvTrafo * cMath::DirToMatrix(p, dir));
    return q;
}

// Angles holds two poses of azimuth, elevation and range in metres, and each becomes a position
// around the focus.
void zCAICamera::PoseTargets(const float angles[6], zVEC3& out1, zVEC3& out2)
{
    const zQUAT q[2] = { LookRotationAt(angles[0], angles[1]), LookRotationAt(angles[3], angles[4]) };
    // DoSlerpRotQuat takes its distance from aiPos, so aiPos is moved to each range in turn and
    // then put back. Writing it directly leaves the averaging ring untouched. The direction of
    // away has no effect on the results, but it must not be zero.
    const zVEC3 saved = aiPos;
    zVEC3 away = aiPos - focusPos;
    if (away.LengthSquared() > 0.0f)
        away.Normalize();
    else
        away = HorizontalForward().Negated();
    aiPos = focusPos + away * (100.0f * angles[2]);
    // A t of 0 gives the first rotation and a t of 1 the second, so nothing is blended here.
    out1 = DoSlerpRotQuat(q[0], q[1], 0.0f);
    aiPos = focusPos + away * (100.0f * angles[5]);
    out2 = DoSlerpRotQuat(q[0], q[1], 1.0f);
    aiPos = saved;
}
