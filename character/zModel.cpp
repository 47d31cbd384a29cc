// ============================================================================
//  zModel.cpp - the least animated model (see zModel.h)
// ============================================================================
#include "zModel.h"

#include "zFrameClock.h"
#include "zVob.h"
#include "zWorldServices.h"

#include <cmath>

// Stores a character's animations and nodes, tracks which animation is active, and answers the
// world's questions about both. Animations are added first and then started by name or pointer;
// the active one supplies the fly flag and root velocity. InstallWorldCalls fills the shared
// zmodelCalls table, through which the world advances a model by a frame and receives its root
// motion.
zCModel::zCModel()
{
    visualKind = zVISUAL_KIND_MODEL;
}

void zCModel::AddAni(const zTEXT& name, int flying, const zVEC3& rootVelocity)
{
    aniList.push_back(zTModelAni{ name, flying, rootVelocity });
}

// Scans in the order of adding, so of two animations with the same name the first is found. The
// pointer refers into aniList and must not outlive the model.
const zTModelAni* zCModel::SearchAni(const zTEXT& name) const
{
    for (const zTModelAni& ani : aniList)
        if (ani.name == name)
            return &ani;
    return nullptr;
}

void zCModel::StartAni(const zTModelAni* ani, int startMode)
{
    if (!ani)
        return;
    // Without the force mode an already active animation keeps its frame count, and no start is
    // recorded.
    if (ani == activeAni && startMode != zMDL_STARTANI_FORCE)
        return;
    activeAni = ani;
    aniFrame = 0;
    // Taken over at once, so IsFlying is right even before the first frame is processed.
    isFlying = ani->flying;
    startedAnis.push_back(ani->name);
}

int zCModel::IsAniActive(const zTEXT& name) const
{
    return activeAni && activeAni->name == name ? 1 : 0;
}

void zCModel::ProcessAniFrame()
{
    ++aniFrame;
    // Refreshed from the active animation each frame, so a value written to isFlying from outside
    // lasts only until the next one.
    isFlying = activeAni ? activeAni->flying : 0;
}

zCModelNodeInst* zCModel::AddNode(const zTEXT& name, const zVEC3& positionInModel, const zAABB3D& boxInModel)
{
    zCModelNodeInst node;
    node.name = name;
    node.trafoObjToModel = zMAT4::MakeTranslation(positionInModel);
    node.bbox3D = boxInModel;
    nodeList.push_back(node);
    return &nodeList.back();
}

zCModelNodeInst* zCModel::SearchNode(const zTEXT& name)
{
    for (zCModelNodeInst& node : nodeList)
        if (node.name == name)
            return &node;
    return nullptr;
}

// A null node stands for the model itself, hence the identity.
zMAT4 zCModel::CalcNodeToModelTrafo(const zCModelNodeInst* node) const
{
    return node ? node->trafoObjToModel : zMAT4::MakeIdentity();
}

zAABB3D zCModel::GetNodeBBox3D(const zCModelNodeInst* node, const zMAT4& trafoOSToWS) const
{
    // A null node means the whole model's box. Node boxes are already in model space, so the
    // node's own transform is not applied.
    const zAABB3D& b = node ? node->bbox3D : bbox3D;
    zAABB3D out;
    out.mins = zVEC3(3.0e38f);
    out.maxs = zVEC3(-3.0e38f);
    for (int i = 0; i < 8; i++) {
        // The bits of i choose the corner: 5 takes maximum x, minimum y and maximum z. All eight
        // are needed because a rotation can make any of them the extreme.
        const zVEC3 corner((i & 1) ? b.maxs.x : b.mins.x, (i & 2) ? b.maxs.y : b.mins.y, (i & 4) ? b.maxs.z : b.mins.z);
        const zVEC3 w = trafoOSToWS * corner;
        for (int a = 0; a < 3; a++) {
            out.mins[a] = std::min(out.mins[a], w[a]);
            out.maxs[a] = std::max(out.maxs[a], w[a]);
        }
    }
    return out;
}

void zCModel::InstallWorldCalls()
{
    // The collision box leaves out the legs' lower half, so that feet resting
    // on a floor or a gentle slope do not count as a collision: the movement
    // AI keeps them there by itself.
    zmodelCalls.GetCollisionBox = [](zCVisual* visual, zAABB3D& box) {
        const zCModel* model = static_cast<zCModel*>(visual);
        box = model->bbox3D;
        // Raises the bottom by a quarter of the height: a box from -90 to 90 collides from -45 up.
        box.mins.y += (model->bbox3D.maxs.y - model->bbox3D.mins.y) * 0.25f;
        return 1;
    };
    zmodelCalls.GetRootVelocity = [](zCVisual* visual) { return static_cast<zCModel*>(visual)->GetRootVelocity(); };
    zmodelCalls.AdvanceAnimations = [](zCVisual* visual, zCVob*, zVEC3& rootTranslation, zQUAT&, int& hasRotation) {
        zCModel* model = static_cast<zCModel*>(visual);
        model->ProcessAniFrame();
        // Frame time is in milliseconds and velocity per second: 200 units per second over 20 ms
        // moves 4 units. One non-finite component discards the whole step, so it cannot spoil the
        // vob's position.
        rootTranslation = model->GetRootVelocity() * (zframeClock.frameTimeFloat / 1000.0f);
        if (!std::isfinite(rootTranslation.x) || !std::isfinite(rootTranslation.y) || !std::isfinite(rootTranslation.z))
            rootTranslation = zVEC3(0.0f);
        hasRotation = 0;
    };
    zmodelCalls.SearchNode = [](zCVisual* visual, const zTEXT& name) {
        return static_cast<zCModel*>(visual)->SearchNode(name);
    };
    zmodelCalls.GetNodeTransform = [](zCVisual* visual, zCModelNodeInst* node) {
        return static_cast<zCModel*>(visual)->CalcNodeToModelTrafo(node);
    };
    zmodelCalls.GetNodeBBox3D = [](zCVisual* visual, zCModelNodeInst* node, const zMAT4& trafoOSToWS) {
        return static_cast<zCModel*>(visual)->GetNodeBBox3D(node, trafoOSToWS);
    };
}
