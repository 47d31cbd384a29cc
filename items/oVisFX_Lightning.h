// ============================================================================
//  oVisFX_Lightning.h - the lightning: a bolt from the caster that jumps
//  from target to target, one hop per invest step
//
//  The caster binds it (SetByScript), puts its vob into the world, opens it
//  (the light stays dark), and calls Init with the candidate list whenever
//  that list changes: the caster first, then every vob the bolt may hit.
//  Each InvestNext alternates two phases: in phase 1 the chain grows by the
//  nearest candidate with a free line from its end (or, with none left,
//  returns to the caster's other hand for a phase) and every vob on it is
//  electrified with "HUMAN_ELECTRIC"; in phase 2 three streaks flicker at the
//  chain's end. Cast and Stop stop it with kill; the caster deletes it.
//
//  Candidates and bolt points are held by ID: one gone from the world is
//  dropped before a frame reads it. The bolt is drawn by decal vobs, one
//  along each segment; the first of them is the effect's own vob.
// ============================================================================
#pragma once

#include "oVisFX.h"

#include <vector>

class CFXVis_Lightning : public virtual CFXVis_Base {
    zCLASS_DECLARATION(CFXVis_Lightning)
public:
                    CFXVis_Lightning() = default;
                    ~CFXVis_Lightning() override;

    void            DoAI(zCVob* vob, int& deleteRequested) override;
    void            Open() override;
    using CFXVis_Base::Init;
    void            Init(zCArray<zCVob*> vobList) override;
    void            InvestNext() override;                      // the base step, then the level one more
    void            Cast() override;                            // Stop with kill
    void            Stop(int kill) override;                    // kill whatever the argument
    void            CalcTrajectory() override;                  // the bolt's points

    int             GetBoltPhase() const { return boltPhase; }
    int             GetNumBoltPoints() const { return int(points.size()); }
    zCVob*          GetBoltPoint(int i) const { return points[size_t(i)].vob; }
    int             GetNumBoltDecals() const { return int(boltDecals.size()); }
    int             IsScanActive() const { return scanActive; }
    int             HasReturnPoint() const { return returnAppended; }

    static long long rayTests;                                  // ray tests made by every lightning, for benchmarks

protected:
    void            UpdateTargets();
    bool            FindNextTarget();
    void            UpdateBolts();
    void            ShowScan(zCVob* on, int onID);
    void            ResetScan();
    void            PlaceScan();

private:
    struct zTPoint {
        zCVob*      vob;
        int         id;
        zTEXT       node;                                       // empty: the vob's own position
    };
    void            DropGone();
    bool            Holds(zCVob* v, int id) const;
    bool            IsBoltPoint(const zCVob* v) const;
    bool            IsCandidate(const zCVob* v) const;
    void            StartChain();
    void            RemoveReturnPoint();
    void            Electrify(zCVob* v);
    zTEXT           TargetNodeOf(zCVob* v) const;
    zVEC3           PointPosition(const zTPoint& p);
    zCVob*          NewDecalVob(const char* suffix);
    void            DeleteOwnedVob(zCVob*& v);
    void            SetKeysFromPoints();

    int             boltPhase = 0;
    float           savedLightRange = 0.0f;
    int             scanPending = 0, investPending = 0, returnAppended = 0;
    std::vector<zTPoint> points;                                // the bolt: the caster first, then the chain
    std::vector<zCVob*> boltDecals;                             // the first is the own vob
    std::vector<int> candidateIDs;                              // parallel to targetVobs
    zTEXT           originNodeName, returnNodeName;
    int             scanActive = 0, scanAlpha = 0;
    zCVob*          scanVobs[3] = {};
    zCVob*          scanned = nullptr;
    int             scannedID = 0;
};
