// ============================================================================
//  oVisFX_Lightning.cpp - the lightning's chain, its bolts and the scan
// ============================================================================
#include "oVisFX_Lightning.h"

#include "zCamera.h"
#include "zDecal.h"
#include "zError.h"
#include "zRandom.h"
#include "zSound.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

// Draws a lightning from a caster through a chain of vobs, as decal streaks turned to the camera.
// Init supplies the candidates; InvestNext switches between two phases and sets flags that DoAI
// acts on in a later frame. DoAI first drops vobs that have gone, then extends the chain or closes
// it back to the caster in phase 1, shows a scan about the last vob in phase 2, and places the
// streaks at the end. The bolt points are the shared state from which the trajectory and the
// streaks are rebuilt, so they must be purged before their vobs are used.
zCLASS_DEFINITION(CFXVis_Lightning)

long long CFXVis_Lightning::rayTests = 0;

namespace {

const char* const kElectric = "HUMAN_ELECTRIC";

bool IsModel(const zCVob* v) { return v && v->visual && v->visual->visualKind == zVISUAL_KIND_MODEL; }

// A zero, tiny, NaN or infinite length gives the fallback, so no division by zero reaches a pose.
zVEC3 UnitOr(const zVEC3& v, const zVEC3& fallback)
{
    const float len = v.Length();
    return len > 1e-6f && std::isfinite(len) ? v * (1.0f / len) : fallback;
}

// The unit direction from m to the active camera's vob; straight up without one.
zVEC3 ToCamera(const zVEC3& m)
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCVob* camVob = cam ? cam->GetVob() : nullptr;
    return camVob ? UnitOr(camVob->GetWorldPosition() - m, zVEC3(0, 1, 0)) : zVEC3(0, 1, 0);
}

// A streak along x at m, turned to face the camera: Y = X x c (not
// normalised), Z the unit Y x X. A camera along the streak turns it about
// any axis across it.
zMAT4 StreakPose(const zVEC3& m, const zVEC3& x)
{
    // Both factors have unit length, so Y is as long as the sine of the angle between them: 0.5
    // for a camera 30 degrees off the streak.
    zVEC3 y = x ^ ToCamera(m);
    // The product vanishes when the camera lies along the streak. World up replaces the view
    // direction unless the streak is itself nearly vertical, in which case world X does, so the
    // second product cannot vanish too.
    if (y.LengthSquared() < 1e-12f)
        y = x ^ (std::fabs(x.y) < 0.9f ? zVEC3(0, 1, 0) : zVEC3(1, 0, 0));
    const zVEC3 z = UnitOr(y ^ x, zVEC3(0, 0, 1));
    zMAT4 pose = zMAT4::MakeTranslation(m);
    pose.SetXAxis(x);
    pose.SetYAxis(y);
    pose.SetZAxis(z);
    return pose;
}

// The size is set before the bounding box is taken from the visual. Camera alignment is off
// because the pose already faces the camera.
void PlaceStreak(zCVob* v, const zMAT4& pose, float halfX, float halfY)
{
    if (v->visual && v->visual->visualKind == zVISUAL_KIND_DECAL)
        static_cast<zCDecal*>(v->visual)->SetDim(halfX, halfY);
    v->visualCamAlign = zVISUAL_CAMALIGN_NONE;
    v->UpdateBBoxFromVisual();
    v->SetWorldTransform(pose);
}

zCDecal* DecalOf(zCVob* v)
{
    return v && v->visual && v->visual->visualKind == zVISUAL_KIND_DECAL ? static_cast<zCDecal*>(v->visual) : nullptr;
}

}  // namespace

// ---- the vobs the lightning owns -----------------------------------------------------------------
bool CFXVis_Lightning::Holds(zCVob* v, int id) const
{
    // GetID is reached only when the world still holds the pointer, so a deleted vob is not
    // touched. The ID catches a new vob that was given the old one's address.
    return v && originWorld && originWorld->HoldsVob(v) && v->GetID() == id;
}

// Out of the world and deleted when the world still holds it; a vob the
// world has deleted already is only forgotten.
void CFXVis_Lightning::DeleteOwnedVob(zCVob*& v)
{
    // The effect's own vob, which UpdateBolts puts at boltDecals[0], is not deleted here but only
    // forgotten.
    if (v && v != vob && originWorld && originWorld->HoldsVob(v)) {
        originWorld->TakeOutVob(v);
        v->Release();
    }
    v = nullptr;
}

// Needs originWorld to be set. A name without ".TGA", or a missing decal loader, still yields a
// vob in the world, though one with no visual.
zCVob* CFXVis_Lightning::NewDecalVob(const char* suffix)
{
    zCVob* v = new zCVob;
    v->SetName(instanceName + suffix);
    v->SetSleepMode(zVOB_AWAKE);
    v->EnablePhysics(false);
    v->SetStaticCollision(false);
    v->SetDynamicCollision(false);
    const zTEXT name = block.visName_S.Get();
    if (name.Search(".TGA") >= 0 && zCVob::visualLoaders.createDecal) {
        if (zCVisual* decal = zCVob::visualLoaders.createDecal(name)) {
            v->SetVisual(decal);
            // Gives up the creator's reference after SetVisual. The decal is still used below,
            // which relies on the vob holding it.
            if (decal->GetRefCtr() > 0)
                decal->Release();
            if (decal->visualKind == zVISUAL_KIND_DECAL)
                SetUpDecal(static_cast<zCDecal*>(decal));
        }
    }
    v->visualCamAlign = zVISUAL_CAMALIGN_NONE;
    v->showVisual = 1;
    originWorld->InsertVob(v);
    return v;
}

CFXVis_Lightning::~CFXVis_Lightning()
{
    // Starts at 1, because entry 0 is the effect's own vob and not one made by NewDecalVob.
    for (size_t i = 1; i < boltDecals.size(); i++)
        DeleteOwnedVob(boltDecals[i]);
    boltDecals.clear();
    for (zCVob*& s : scanVobs)
        DeleteOwnedVob(s);
    points.clear();
}

// ---- the phases ----------------------------------------------------------------------------------
void CFXVis_Lightning::Open()
{
    CFXVis_Base::Open();
    if (light) {
        // Kept for InvestNext, which gives the light its range back.
        savedLightRange = light->lightData.range;
        light->SetLightRange(0.0f, true);                       // dark until the first step
    }
}

void CFXVis_Lightning::Init(zCArray<zCVob*> vobList)
{
    zCVob* first = vobList.GetNumInArray() > 0 ? vobList[0] : nullptr;
    if (!first || !first->homeWorld) {
        zLOG::Warn("C: oVisFX: " + instanceName + ": lightning without a caster in a world, candidates ignored");
        return;
    }
    // Streaks, scan vobs and points belong to the old world. They have to go before originWorld
    // changes, because DeleteOwnedVob looks for them there.
    if (originWorld && originWorld != first->homeWorld) {
        for (size_t i = 1; i < boltDecals.size(); i++)          // the bolt of the old world goes
            DeleteOwnedVob(boltDecals[i]);
        boltDecals.clear();
        for (zCVob*& s : scanVobs)
            DeleteOwnedVob(s);
        scanActive = 0;
        points.clear();
        returnAppended = 0;
    }
    origin = first;
    originID = first->GetID();
    originWorld = first->homeWorld;
    // targetVobs and candidateIDs run in parallel, index for index, and must be changed together.
    // The caster passes the test below and lands at index 0, where StartChain and FindNextTarget
    // expect it.
    targetVobs.numInArray = 0;
    candidateIDs.clear();
    for (int i = 0; i < vobList.GetNumInArray(); i++)
        if (zCVob* v = vobList[i]; v && v->homeWorld == originWorld) {
            targetVobs.Append(v);
            candidateIDs.push_back(v->GetID());
        } else {
            zLOG::Warn("C: oVisFX: " + instanceName + ": a lightning candidate in no or another world, ignored");
        }
    originNodeName.clear();
    returnNodeName.clear();
    if (IsModel(first) && !block.emTrjOriginNode.Get().empty()) {
        originNodeName = block.emTrjOriginNode.Get();
        returnNodeName = block.emTrjTargetNode.Get();
    }
    // Init may be called again to renew the candidates; the sound starts the first time only.
    if (!initialised)
        StartSound();
    initialised = 1;
}

void CFXVis_Lightning::InvestNext()
{
    CFXVis_Base::InvestNext();
    investLevel++;                                              // two per step, past the base's limit
    // The phase goes from 0 to 1 and then alternates: 1, 2, 1, 2. The chain itself is not touched
    // here; the two flags below leave that to DoAI.
    boltPhase = boltPhase == 1 ? 2 : 1;
    if (light)
        light->SetLightRange(savedLightRange, true);
    investPending = 1;
    scanPending = 1;
}

void CFXVis_Lightning::Cast() { Stop(1); }

// The argument is ignored: the base is told 1 in each case.
void CFXVis_Lightning::Stop(int) { CFXVis_Base::Stop(1); }

// ---- the chain -----------------------------------------------------------------------------------
// Candidates, bolt points and owned vobs that left the world are dropped.
void CFXVis_Lightning::DropGone()
{
    // Runs backwards so that a removal does not shift entries still to be looked at, and removes
    // from both parallel lists.
    for (int i = targetVobs.GetNumInArray() - 1; i >= 0; i--)
        if (!Holds(targetVobs[i], candidateIDs[size_t(i)])) {
            targetVobs.RemoveIndex(i);
            candidateIDs.erase(candidateIDs.begin() + i);
        }
    for (size_t i = points.size(); i-- > 0;)
        if (!Holds(points[i].vob, points[i].id)) {
            // If the return point itself goes, its flag goes with it; otherwise RemoveReturnPoint
            // would later pop a real point.
            if (returnAppended && i + 1 == points.size())
                returnAppended = 0;
            points.erase(points.begin() + std::ptrdiff_t(i));
        }
    for (size_t i = 1; i < boltDecals.size(); i++)
        if (!originWorld || !originWorld->HoldsVob(boltDecals[i]))
            boltDecals[i] = nullptr;
    // The bolt list closes up, while the scan slots below are set to null, which makes ShowScan
    // build all three again.
    std::erase(boltDecals, nullptr);
    for (zCVob*& s : scanVobs)
        if (s && !(originWorld && originWorld->HoldsVob(s)))
            s = nullptr;
}

bool CFXVis_Lightning::IsCandidate(const zCVob* v) const
{
    for (int c = 0; c < targetVobs.GetNumInArray(); c++)
        if (targetVobs[c] == v)
            return true;
    return false;
}

bool CFXVis_Lightning::IsBoltPoint(const zCVob* v) const
{
    return std::any_of(points.begin(), points.end(), [v](const zTPoint& p) { return p.vob == v; });
}

zTEXT CFXVis_Lightning::TargetNodeOf(zCVob* v) const
{
    return IsModel(v) ? block.emTrjTargetNode.Get() : zTEXT();
}

zVEC3 CFXVis_Lightning::PointPosition(const zTPoint& p)
{
    // Reads the vob directly, so points must have been through DropGone. An empty node name means
    // the vob's own position.
    return p.node.empty() ? p.vob->GetWorldPosition() : p.vob->GetModelNodeWorldTransform(p.node).GetTranslation();
}

// The lightning's path is its bolt: a key applied rebuilds it from the bolt
// points, never through the candidates.
void CFXVis_Lightning::CalcTrajectory() { SetKeysFromPoints(); }

// Makes one key per point in the same order, so that a segment number can serve as a position in
// points.
void CFXVis_Lightning::SetKeysFromPoints()
{
    zCArray<zCVob*> vobs;
    for (const zTPoint& p : points)
        vobs.Append(p.vob);
    trajectory.SetKeysFromVobs(vobs);
}

// The caster at its origin node starts the chain.
void CFXVis_Lightning::StartChain()
{
    if (points.empty() && targetVobs.GetNumInArray() > 0)
        points.push_back({ targetVobs[0], candidateIDs[0], originNodeName });
}

void CFXVis_Lightning::UpdateTargets()
{
    for (size_t i = points.size(); i-- > 0;)
        if (!IsCandidate(points[i].vob)) {
            if (returnAppended && i + 1 == points.size())
                returnAppended = 0;
            points.erase(points.begin() + std::ptrdiff_t(i));
        }
    for (int c = 0; c < targetVobs.GetNumInArray(); c++) {
        zCVob* v = targetVobs[c];
        // A vob already in the bolt is not added twice, and fewer than two points make no segment
        // to block.
        if (IsBoltPoint(v) || points.size() < 2)
            continue;
        rayTests += int(points.size()) - 1;
        const int at = trajectory.FindBlockedSegment(v);
        if (at < 1 || at >= int(points.size()))
            continue;
        // The segment number is the place of insertion: with points A and B and an answer of 1,
        // the chain becomes A, v, B.
        points.insert(points.begin() + at, zTPoint{ v, candidateIDs[size_t(c)], TargetNodeOf(v) });
    }
    SetKeysFromPoints();
}

bool CFXVis_Lightning::FindNextTarget()
{
    // Runs before the search, so the caster stays in points even when no target is found.
    StartChain();
    if (points.empty())
        return false;
    const zVEC3 end = points.back().vob->GetWorldPosition();
    std::vector<std::pair<float, int>> order;
    // Starts at 1 to pass over the caster. Squared distances are enough for ordering.
    for (int c = 1; c < targetVobs.GetNumInArray(); c++)
        if (!IsBoltPoint(targetVobs[c]))
            order.push_back({ (targetVobs[c]->GetWorldPosition() - end).LengthSquared(), c });
    // Candidates at equal distance keep the order in which Init received them.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [dist2, c] : order) {
        zCVob* v = targetVobs[c];
        rayTests++;
        // All candidates are ignored by the ray, so they do not block each other. With one at 300
        // that is blocked and one at 500 that is clear, the second is taken.
        if (originWorld->RayTestAnyIgnoreList(end, v->GetWorldPosition() - end, &targetVobs, zTRACERAY_POLY_TEST))
            continue;                                           // something lies between
        points.push_back({ v, candidateIDs[size_t(c)], TargetNodeOf(v) });
        SetKeysFromPoints();
        return true;
    }
    return false;
}

void CFXVis_Lightning::RemoveReturnPoint()
{
    // The return point is the last one, so popping the back is right only while the flag is set.
    if (returnAppended && !points.empty())
        points.pop_back();
    returnAppended = 0;
}

// "HUMAN_ELECTRIC" on the vob, and the effect's reaction to hitting it.
// The effect's hit reaction passes the vobs its vob's collision test passes:
// the caster, and those a CREATEONCE effect has hit already.
void CFXVis_Lightning::Electrify(zCVob* v)
{
    CreateFX(kElectric, v, investLevel);
    if (!CanCollideWith(v))
        return;
    // Kind 1 leads OnCollision into its branch for vobs. If the reaction there is CREATEONCE, the
    // ID is recorded and CanCollideWith stops the next attempt, while the effect made above still
    // appears.
    zTCollisionReport report;
    report.kind = 1;
    report.otherVob = v;
    int restart = 0;
    OnCollision(report, restart);
}

// ---- the bolts and the scan ----------------------------------------------------------------------
void CFXVis_Lightning::UpdateBolts()
{
    if (boltDecals.empty())
        boltDecals.push_back(vob);
    // At least one entry stays, so the effect's own vob is not popped from the list.
    const size_t want = std::max<size_t>(points.size(), 1);
    while (boltDecals.size() < want)
        boltDecals.push_back(NewDecalVob(" decal Vob"));
    while (boltDecals.size() > want) {
        DeleteOwnedVob(boltDecals.back());
        boltDecals.pop_back();
    }
    for (size_t i = 1; i < points.size(); i++) {
        const zVEC3 a = PointPosition(points[i - 1]), b = PointPosition(points[i]);
        const zVEC3 m = (a + b) * 0.5f;
        const zVEC3 x = UnitOr(a - b, zVEC3(1, 0, 0));
        // The decal takes half extents: points 400 apart give a streak centred between them with a
        // half length of 200. Points that coincide fall back to the world X axis.
        PlaceStreak(boltDecals[i - 1], StreakPose(m, x), (a - b).Length() * 0.5f, 50.0f);
    }
}

void CFXVis_Lightning::ShowScan(zCVob* on, int onID)
{
    if (!on)
        return;
    scanned = on;
    scannedID = onID;
    // One missing scan vob is enough to replace all three, starting from the pose of the scanned
    // vob.
    if (!scanVobs[0] || !scanVobs[1] || !scanVobs[2]) {
        for (zCVob*& s : scanVobs) {
            DeleteOwnedVob(s);
            s = NewDecalVob(" scan Vob");
            s->SetWorldTransform(on->trafoOSToWS);
        }
        // Clamped to what a byte can hold: 0.5 becomes 127, 2.0 becomes 255, and a value that is
        // not finite gives 0.
        scanAlpha = int(std::clamp(std::isfinite(block.visAlpha) ? block.visAlpha * 255.0f : 0.0f, 0.0f, 255.0f));
    }
    for (zCVob* s : scanVobs) {
        if (zCDecal* d = DecalOf(s))
            d->material.color.alpha = uint8_t(scanAlpha);
        s->SetSleepMode(zVOB_AWAKE);
        s->showVisual = 1;
    }
    scanActive = 1;
}

void CFXVis_Lightning::ResetScan()
{
    // The scan vobs are hidden and put to sleep rather than deleted, so that ShowScan can use them
    // again.
    if (!scanVobs[0] || !scanVobs[1] || !scanVobs[2])
        return;
    scanActive = 0;
    for (zCVob* s : scanVobs) {
        if (zCDecal* d = DecalOf(s))
            d->material.color.alpha = 0;
        s->SetSleepMode(zVOB_SLEEPING);
        s->showVisual = 0;
    }
}

// Three streaks along random directions about the scanned vob.
void CFXVis_Lightning::PlaceScan()
{
    if (!scanVobs[0] || !scanVobs[1] || !scanVobs[2])
        return;
    if (!Holds(scanned, scannedID)) {
        ResetScan();                                            // the scanned vob has gone
        return;
    }
    const zVEC3 p = scanned->GetWorldPosition();
    for (zCVob* s : scanVobs) {
        // The turn of 0 to 359 degrees adds to the pose left by the previous frame, so the
        // directions wander from frame to frame.
        s->TurnLocalY(float(zRand() % 360));
        const zVEC3 a = UnitOr(s->trafoOSToWS.GetZAxis(), zVEC3(0, 0, 1));
        // With the centre 50 out and a half length of 100, the streak runs from 50 behind the vob
        // to 150 in front of it.
        const zVEC3 m = p + a * 50.0f;
        PlaceStreak(s, StreakPose(m, a * -1.0f), 100.0f, 15.0f);
    }
}

// ---- the frame -----------------------------------------------------------------------------------
void CFXVis_Lightning::DoAI(zCVob* self, int&)
{
    // Nothing happens before a successful Init, or for a vob other than the effect's own.
    if (!initialised || !self || self != vob || !originWorld)
        return;
    DropGone();
    // A movement already begun by the caller is left open for the caller to end.
    const bool bracket = !vob->IsInMovement();
    if (bracket)
        vob->BeginMovement();
    UpdateTargets();
    if (investPending) {
        investPending = 0;
        if (boltPhase == 1) {
            RemoveReturnPoint();
            ResetScan();
            bool found = false;
            if (targetVobs.GetNumInArray() > 1) {
                found = FindNextTarget();
                // No target is left in reach, so the bolt closes back to the caster, this time at
                // its return node, and the flag marks that point as extra.
                if (!found && !points.empty()) {
                    CreateFX(kElectric, targetVobs[0], investLevel);
                    points.push_back({ targetVobs[0], candidateIDs[0], returnNodeName });
                    returnAppended = 1;
                    scanPending = 1;
                }
            } else if (targetVobs.GetNumInArray() == 1) {
                StartChain();                                   // the bolt is the caster alone
                CreateFX(kElectric, targetVobs[0], investLevel);
            }
            // The return point is left out, as it repeats the caster. After a find, the loop below
            // also skips index 0: with caster and A in the chain, only A is electrified.
            const size_t real = points.size() - (returnAppended ? 1 : 0);
            std::vector<std::pair<zCVob*, int>> chain;          // electrifying may make vobs leave the world
            for (size_t i = found ? 1 : 0; i < real; i++)
                chain.push_back({ points[i].vob, points[i].id });
            for (const auto& [v, id] : chain)
                if (Holds(v, id))
                    Electrify(v);
            // Vobs may have left during Electrify, and UpdateBolts reads the points later in this
            // same frame.
            DropGone();
        }
    }
    if (boltPhase == 2) {
        if (returnAppended) {
            RemoveReturnPoint();
            // From caster, A, B, caster with four entries, three points remain and two entries are
            // deleted; UpdateBolts then adds one to reach three again.
            for (int n = 0; n < 2 && boltDecals.size() > 1; n++) {
                DeleteOwnedVob(boltDecals.back());
                boltDecals.pop_back();
            }
        }
        if (scanPending) {
            scanPending = 0;
            if (!points.empty())
                ShowScan(points.back().vob, points.back().id);
        }
        if (scanActive)
            PlaceScan();
    }
    // Runs last, once the points are settled for this frame, and also when no step is pending, so
    // the streaks follow moving vobs and the camera.
    UpdateBolts();
    if (bracket)
        vob->EndMovement();
}
