// ============================================================================
//  zModel.h - the least animated model the movement AI needs
//
//  Until the model visual arrives this class answers exactly what the
//  movement AI asks of a character's model: its object-space box, the root
//  offset (feet to root), named nodes with their model-space transforms and
//  boxes, the animations of its prototype by name, starting one (start mode
//  2 restarts an active one), one animation frame, and the fly flag of the
//  frame (an active animation flagged "F"). Root motion is the active
//  animation's root velocity; InstallWorldCalls hands all of it to the world's vob
//  code through zmodelCalls.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zString.h"
#include "zVisual.h"

#include <string>
#include <deque>
#include <vector>

// A node of the model: its transform and box in model space.
class zCModelNodeInst {
public:
    zTEXT           name;
    zMAT4           trafoObjToModel = zMAT4::MakeIdentity();
    zAABB3D         bbox3D{};                                   // model space
};

// An animation of the prototype.
struct zTModelAni {
    zTEXT           name;
    int             flying = 0;                                 // the model-script flag "F"
    zVEC3           rootVelocity = zVEC3(0.0f);                 // root motion, object space, units per second
};

enum {
    zMDL_STARTANI_DEFAULT = 0,                                  // an active animation goes on
    zMDL_STARTANI_FORCE   = 2,                                  // restarted even when active
};

class zCModel : public zCVisual {
public:
                    zCModel();
                    ~zCModel() override = default;

    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return bbox3D; }
    zTEXT           GetVisualName() override { return "ZCMODEL"; }

    // The prototype's animations; null when there is none of that name.
    void            AddAni(const zTEXT& name, int flying = 0, const zVEC3& rootVelocity = zVEC3(0.0f));
    const zTModelAni* SearchAni(const zTEXT& name) const;
    // A started animation replaces the active one; null starts nothing.
    void            StartAni(const zTModelAni* ani, int startMode = zMDL_STARTANI_DEFAULT);
    void            StartAni(const zTEXT& name, int startMode = zMDL_STARTANI_DEFAULT) { StartAni(SearchAni(name), startMode); }
    int             IsAniActive(const zTEXT& name) const;
    void            ProcessAniFrame();                          // one animation frame: the fly flag follows
    int             IsFlying() const { return isFlying; }

    zCModelNodeInst* AddNode(const zTEXT& name, const zVEC3& positionInModel, const zAABB3D& boxInModel);
    zCModelNodeInst* SearchNode(const zTEXT& name);
    zMAT4           CalcNodeToModelTrafo(const zCModelNodeInst* node) const;
    zAABB3D         GetNodeBBox3D(const zCModelNodeInst* node, const zMAT4& trafoOSToWS) const;   // world space
    zVEC3           GetRootPosLocal() const { return rootPosLocal; }
    zVEC3           GetRootVelocity() const { return activeAni ? activeAni->rootVelocity : zVEC3(0.0f); }

    // The world's calls into models, for as long as the program runs.
    static void     InstallWorldCalls();

    // ---- the data ----
    zAABB3D         bbox3D{};                                   // object space; the origin is the root
    zVEC3           rootPosLocal = zVEC3(0.0f);                 // the root above the feet (y: its height)
    int             isFlying = 0;
    const zTModelAni* activeAni = nullptr;
    int             aniFrame = 0;                               // frames since the active animation started
    std::vector<zTEXT> startedAnis;                             // every start, in order (traces)
    std::deque<zTModelAni> aniList;                             // deques: pointers stay valid
    std::deque<zCModelNodeInst> nodeList;
};
