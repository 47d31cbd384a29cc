// ============================================================================
//  zVobMoveTestKit.h - a code-built level and recording doubles for the
//  movement and per-frame tests
//
//  zCMoveTestLevel: a world whose render BSP is one closed room, x and z from
//  1 to 999, floor at y 0, ceiling at 500 (every face seen from inside).
//
//  zCRecordingAI records the collision reports it is given (with the vob's
//  position at that moment) and can ask for a restart, a deletion or a
//  pending collision. zCEventVob records the events it receives and runs an
//  optional handler on OnTouch. zCBoxTreeVisual is a mesh visual whose box
//  tree is one box of its own, apart from its axis-aligned box.
//
//  zCModelCallsDouble installs model calls for its lifetime: every model
//  collides with a box of the given half width and height around its origin,
//  has a root velocity and root motion that a test sets.
// ============================================================================
#pragma once

#include "zAIBase.h"
#include "zBspTestKit.h"
#include "zOBBox.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include "zWorldTestSupport.h"

#include <functional>
#include <string>
#include <vector>

class zCMoveTestLevel {
public:
    zCMoveTestLevel()
    {
        zBspGridTree room(world.bspTree, zBSP_MODE_INDOOR, 1, 1000.0f);
        world.compiled = 1;
    }

    // A vob with a test visual of the kind and size, its box's low corner at `at`.
    zCVob* AddBox(int kind, const zVEC3& size, const zVEC3& at, bool collides = true)
    {
        zCVob* vob = new zCVob;
        Place(vob, new zCTestVisual(kind, zMakeBox(size.x, size.y, size.z)), at, collides);
        return vob;
    }

    zCVob* Place(zCVob* vob, zCVisual* visual, const zVEC3& at, bool collides = true)
    {
        if (visual)
            vob->SetVisual(visual);
        vob->trafo = zMAT4::MakeTranslation(at);
        vob->SetStaticCollision(collides);
        vob->SetDynamicCollision(collides);
        world.InsertVob(vob);
        return vob;
    }

    zCWorldTestClasses classes;
    zCWorld         world;
};

struct zTRecordedReport {
    zTCollisionReport report;
    zVEC3           position;                                   // the vob's place when it came
    int             numPolys = 0;
};

class zCRecordingAI : public zCAIBase {
public:
    void DoAI(zCVob* vob, int& deleteRequested) override
    {
        ++doAICalls;
        if (onDoAI)
            onDoAI(vob);
        deleteRequested = requestDeletion;
    }
    int HasPendingCollision() override { return pending; }
    int CanCollideWith(zCVob* vob) override { return vob != refuse; }
    void OnCollision(const zTCollisionReport& report, int& restart) override
    {
        zTRecordedReport entry;
        entry.report = report;
        entry.position = owner ? owner->GetWorldPosition() : zVEC3(0.0f);
        entry.numPolys = report.polyList ? report.polyList->GetNumInArray() : 0;
        reports.push_back(entry);
        if (restartsLeft > 0) {
            --restartsLeft;
            restart = 1;
        }
    }
    void ResolvePendingCollision(const zVEC3&, int&) override { ++resolveCalls; }

    zCVob*          owner = nullptr;
    zCVob*          refuse = nullptr;
    int             pending = 0;
    int             restartsLeft = 0;
    int             requestDeletion = 0;
    int             doAICalls = 0;
    int             resolveCalls = 0;
    std::function<void(zCVob*)> onDoAI;
    std::vector<zTRecordedReport> reports;
};

inline zCRecordingAI* zGiveAI(zCVob* vob)
{
    auto* ai = new zCRecordingAI;
    ai->owner = vob;
    vob->ai = ai;
    return ai;
}

class zCEventVob : public zCVob {
public:
    void OnTouch(zCVob* other) override
    {
        events.push_back("touch " + Name(other));
        if (onTouch)
            onTouch(other);
    }
    void OnUntouch(zCVob* other) override { events.push_back("untouch " + Name(other)); }
    void OnTouchLevel() override { events.push_back("level"); }
    void FrameHook() override { events.push_back("frame"); }
    void TimerHook() override { events.push_back("timer"); }

    static std::string Name(zCVob* vob) { return vob ? std::string(vob->GetName().c_str()) : "?"; }
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == event;
        return n;
    }

    std::vector<std::string> events;
    std::function<void(zCVob*)> onTouch;
};

class zCBoxTreeVisual : public zCTestVisual {
public:
    // Axis-aligned box `box`; the box tree one box of half sizes `extent` about `center`.
    zCBoxTreeVisual(const zAABB3D& box, const zVEC3& center, const zVEC3& extent)
        : zCTestVisual(zVISUAL_KIND_MESH, box)
    {
        tree.center = center;
        tree.extent = extent;
    }
    zOBB3D* GetOBBox3D() override { return &tree; }

    zOBB3D          tree;
};

class zCModelCallsDouble {
public:
    explicit zCModelCallsDouble(float halfWidth = 10.0f, float halfHeight = 40.0f)
        : previous(zmodelCalls)
    {
        current = this;
        box.mins = zVEC3(-halfWidth, 0.0f, -halfWidth);
        box.maxs = zVEC3(halfWidth, 2.0f * halfHeight, halfWidth);
        zmodelCalls = zTWorldModelCalls();
        zmodelCalls.GetCollisionBox = [](zCVisual*, zAABB3D& out) { out = current->box; return 1; };
        zmodelCalls.GetRootVelocity = [](zCVisual*) { return current->rootVelocity; };
        zmodelCalls.AdvanceAnimations = [](zCVisual*, zCVob*, zVEC3& translation, zQUAT& rotation, int& has) {
            translation = current->rootTranslation;
            rotation = current->rootRotation;
            has = current->hasRootRotation;
        };
    }
    ~zCModelCallsDouble() { zmodelCalls = previous; current = nullptr; }

    zAABB3D         box;
    zVEC3           rootVelocity = zVEC3(0.0f);
    zVEC3           rootTranslation = zVEC3(0.0f);
    zQUAT           rootRotation = zQUAT(0.0f, 0.0f, 0.0f, 1.0f);
    int             hasRootRotation = 0;

    static inline zCModelCallsDouble* current = nullptr;

private:
    zTWorldModelCalls previous;
};
