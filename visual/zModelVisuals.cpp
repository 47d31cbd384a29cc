// ============================================================================
//  zModelVisuals.cpp - the world's hooks into the model visual
// ============================================================================
#include "zModelVisuals.h"

#include "zModel.h"
#include "zVob.h"
#include "zWorldServices.h"

namespace {

// Fills the function tables through which the world and its movers work with model visuals without
// knowing zCModel. Most hooks receive a plain zCVisual, go through AsModel, which checks
// visualKind before it casts, and do nothing or return a neutral value for null and for other
// kinds of visual. Nodes travel as zCModelNodeInst pointers that are really zCModelNodeState
// pointers. The install functions at the end set the tables and zUninstallModelVisuals resets
// them.
zCModel* AsModel(zCVisual* visual)
{
    return visual && visual->visualKind == zVISUAL_KIND_MODEL ? static_cast<zCModel*>(visual) : nullptr;
}

// The counterpart of the casts in SearchNode and CollectNodesHit: outside, a node is only a
// handle, and no object of the type zCModelNodeInst stands behind it.
zCModelNodeState* AsNode(zCModelNodeInst* node)
{
    return reinterpret_cast<zCModelNodeState*>(node);
}

zCModelPrototype* LoadPrototype(const zTEXT& name) { return zCModelPrototype::Load(name); }
zCVisual* CreateModel(zCModelPrototype* proto) { return new zCModel(proto); }

void SetDrawn(zCVisual* visual, int drawn)
{
    if (zCModel* m = AsModel(visual))
        m->isVisible = drawn;
}

int GetCollisionBox(zCVisual* visual, zAABB3D& box)
{
    zCModel* m = AsModel(visual);
    // On 0 the caller's box is left untouched, so it may be used only after a result of 1.
    if (!m || !m->GetBaseProto())
        return 0;
    box = m->bbox3DCollDet;
    return 1;
}

zVEC3 GetRootVelocity(zCVisual* visual)
{
    zCModel* m = AsModel(visual);
    return m ? m->GetVelocity() : zVEC3(0, 0, 0);
}

void PrefetchAdvance(const zCVisual* visual)
{
    // The kind is checked here once more because AsModel takes a pointer that is not const.
    if (visual && visual->visualKind == zVISUAL_KIND_MODEL)
        static_cast<const zCModel*>(visual)->PrefetchFrameAhead();
}

void AdvanceAnimations(zCVisual* visual, zCVob* vob, zVEC3& trans, zQUAT& rot, int& hasRot)
{
    zCModel* m = AsModel(visual);
    if (!m)
        return;
    // The owner is set before the frame is processed, so the model works with the vob it is being
    // advanced for. For a visual that is no model the three results keep what the caller put in.
    m->SetOwnerVob(vob);
    m->ProcessAniFrame();
    trans = m->vobTrans;
    // rot is written only when the frame produced a rotation; the caller has to look at hasRot
    // first.
    hasRot = m->vobRotValid;
    if (hasRot)
        rot = m->vobRot;
}

zCModelNodeInst* SearchNode(zCVisual* visual, const zTEXT& name)
{
    zCModel* m = AsModel(visual);
    return m ? reinterpret_cast<zCModelNodeInst*>(m->FindNode(name)) : nullptr;
}

zMAT4 GetNodeTransform(zCVisual* visual, zCModelNodeInst* node)
{
    zCModel* m = AsModel(visual);
    return m ? m->CalcNodeToModelTrafo(AsNode(node)) : zMAT4::MakeIdentity();
}

zAABB3D GetNodeBBox3D(zCVisual* visual, zCModelNodeInst* node, const zMAT4& trafoOSToWS)
{
    zAABB3D box;
    box.mins = box.maxs = zVEC3(0, 0, 0);
    zCModel* m = AsModel(visual);
    zCModelNodeState* n = AsNode(node);
    if (!m || !n)
        return box;
    // Read from right to left: from node space to model space, then to world space.
    const zMAT4 trafo = trafoOSToWS * m->CalcNodeToModelTrafo(n);
    if (n->nodeVisual) {
        // The box is scaled by 0.8 after it has been carried into world space. A node without a
        // visual gives a box of no size at its position, which differs from the box at the origin
        // returned when the model or node is missing.
        n->nodeVisual->GetBBox3D().Transform(trafo, box);
        box.Scale(0.8f);
    } else {
        box.mins = box.maxs = trafo.GetTranslation();
    }
    return box;
}

// The other model's nodes that the node of `visual` touches: the other model
// tests them in its own space, carried into the first model's space.
void CollectNodesHit(zCVisual* visual, zCModelNodeInst* node, const zMAT4& trafoOSToWS, zCVisual* otherVisual,
                     const zMAT4& otherTrafoOSToWS, zCArray<zCModelNodeInst*>& hitNodes)
{
    zCModel* m = AsModel(visual);
    zCModel* other = AsModel(otherVisual);
    if (!m || !other || !node)
        return;
    zCArray<zCModelNodeState*> hits;
    // The product leads from the other model's space through the world into the first model's
    // space. With the first model at x = 100 and the other at x = 130, both unrotated, it shifts
    // by 30. InverseRigid holds only for transforms without scaling.
    other->CollectNodesHitByNode(m, AsNode(node), trafoOSToWS.InverseRigid() * otherTrafoOSToWS, hits);
    // Hits are appended, so entries already in the caller's list stay.
    for (int i = 0; i < hits.GetNumInArray(); i++)
        hitNodes.Append(reinterpret_cast<zCModelNodeInst*>(hits[i]));
}

zCVisual* GetNodeVisual(zCVisual* visual, zCModelNodeInst* node)
{
    // The visual is tested first, so a node that comes with something other than a model is never
    // dereferenced.
    return AsModel(visual) && node ? AsNode(node)->nodeVisual : nullptr;
}

void MoverStartAni(zCVisual* visual, const zTEXT& name)
{
    if (zCModel* m = AsModel(visual))
        m->StartAni(name, zCModel::zMDL_STARTANI_DEFAULT);
}

void MoverStartAniByIndex(zCVisual* visual, int index)
{
    zCModel* m = AsModel(visual);
    // The index counts in the model's aniInstList, whose size MoverGetNumAnis returns; one outside
    // the list is ignored.
    if (m && index >= 0 && index < m->aniInstList.GetNumInArray())
        m->StartAniInst(m->aniInstList[index], zCModel::zMDL_STARTANI_DEFAULT);
}

int MoverGetNumAnis(zCVisual* visual)
{
    zCModel* m = AsModel(visual);
    return m ? m->aniInstList.GetNumInArray() : 0;
}

int MoverIsAniActive(zCVisual* visual, const zTEXT& name)
{
    zCModel* m = AsModel(visual);
    return m ? m->IsAniActiveByName(name) : 0;
}

void MoverReverseActiveAnis(zCVisual* visual)
{
    zCModel* m = AsModel(visual);
    // A null model ends the loop before its first pass, so no separate test is needed.
    for (int i = 0; m && i < m->numActiveAnis; i++)
        m->aniChannels[i]->SetDirection(m->aniChannels[i]->direction > 0 ? 1 : 0);
}

} // namespace

// Installs the complete set; SetModelDrawnThisFrame lies in a table of its own, apart from the
// world and mover calls.
void zInstallModelVisuals()
{
    zCVob::visualLoaders.loadModelPrototype = &LoadPrototype;
    zCVob::visualLoaders.createModel = &CreateModel;
    zvisualCalls.SetModelDrawnThisFrame = &SetDrawn;
    zmodelCalls.GetCollisionBox = &GetCollisionBox;
    zmodelCalls.GetRootVelocity = &GetRootVelocity;
    zmodelCalls.AdvanceAnimations = &AdvanceAnimations;
    zmodelCalls.PrefetchAdvance = &PrefetchAdvance;
    zmodelCalls.SearchNode = &SearchNode;
    zmodelCalls.GetNodeTransform = &GetNodeTransform;
    zmodelCalls.GetNodeBBox3D = &GetNodeBBox3D;
    zmodelCalls.GetNodeVisual = &GetNodeVisual;
    zmodelCalls.CollectNodesHit = &CollectNodesHit;
    zmoverModelCalls.StartAni = &MoverStartAni;
    zmoverModelCalls.StartAniByIndex = &MoverStartAniByIndex;
    zmoverModelCalls.GetNumAnis = &MoverGetNumAnis;
    zmoverModelCalls.IsAniActive = &MoverIsAniActive;
    zmoverModelCalls.ReverseActiveAnis = &MoverReverseActiveAnis;
}

// Sets just the two loaders, with LoadNameOnly in place of the full load. The other tables stay as
// they are, so the remaining hooks are not connected by this call.
void zInstallModelNamesOnly()
{
    zCVob::visualLoaders.loadModelPrototype = &zCModelPrototype::LoadNameOnly;
    zCVob::visualLoaders.createModel = &CreateModel;
}

void zUninstallModelVisuals()
{
    zCVob::visualLoaders.loadModelPrototype = nullptr;
    zCVob::visualLoaders.createModel = nullptr;
    zvisualCalls.SetModelDrawnThisFrame = nullptr;
    // Assigning a fresh table puts every entry back to its default, including any added later. In
    // visualLoaders and zvisualCalls only the named fields are cleared and others keep their
    // value.
    zmodelCalls = zTWorldModelCalls();
    zmoverModelCalls = zTMoverModelCalls();
}
