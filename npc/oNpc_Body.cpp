// ============================================================================
//  oNpc_Body.cpp - a character's body and head on its model visual
//
//  The body is a mesh library of the model (FIGURE_BODY0 and the like, read
//  from its export or its .MDM), the head a morph mesh on the head node when
//  its name holds "MMS"; texture-animation channel 0 picks the skin of the
//  body's meshes and of the face ("KOPF" textures).
// ============================================================================
#include "oNpc.h"

#include "zModel.h"
#include "zMorphMesh.h"

namespace {

const char kHeadNode[] = "BIP01 HEAD";

// Upper-cased, the first ".ASC" after the first letter cut out.
zTEXT MeshName(const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    const size_t at = upper.find(".ASC");
    if (at != zTEXT::npos && at > 0)
        upper.erase(at, 4);
    return upper;
}

} // namespace

void oCNpc::SetVisualBody(const zTEXT& body, const zTEXT& head, const zTEXT& headAni, int headFrame, int arg5,
                          int bodyFrame)
{
    bodyVisualName = body;
    headVisualName = head;
    headVisualName.ToUpper();
    headAniName = headAni;
    headAniName.ToUpper();
    headTexFrame = headFrame;
    bodyVisualArg5 = arg5;
    bodyTexFrame = bodyFrame;
    ApplyBodyVisual();
}

zTEXT oCNpc::GetBodyMeshName() const { return MeshName(bodyVisualName); }

zTEXT oCNpc::GetHeadMeshName() const { return MeshName(headVisualName); }

void oCNpc::ApplyBodyVisual()
{
    zCModel* model = GetModel();
    if (!model)
        return;
    if (!bodyVisualName.empty()) {
        model->ApplyMeshLib(GetBodyMeshName());
        model->SetMeshTexAniFrame(0, bodyTexFrame, zTEXT(), zTEXT(), zTEXT());
    }
    ApplyHeadVisual();
    showVisual = 1;
}

void oCNpc::ApplyHeadVisual()
{
    zCModel* model = GetModel();
    if (!model)
        return;
    zCModelNodeState* headNode = model->FindNode(kHeadNode);
    if (!headVisualName.empty() && headNode) {
        const zTEXT name = GetHeadMeshName();
        if (name.find("MMS") != zTEXT::npos && name.find("MMS") > 0) {
            // A morph mesh counts no references: the node owns it from here on.
            if (zCMorphMesh* head = zCMorphMesh::Load(name))
                model->AssignNodeVisual(headNode, head, 1);
            if (!headAniName.empty())
                StartFaceAni(headAniName, 1.0f, -2.0f);
        }
    }
    model->SetMeshTexAniFrame(0, headTexFrame, zTEXT(), zTEXT(), "KOPF");
}

int oCNpc::StartFaceAni(const zTEXT& name, float weight, float holdTime)
{
    zCModel* model = GetModel();
    zCModelNodeState* headNode = model ? model->FindNode(kHeadNode) : nullptr;
    zCVisual* visual = headNode ? headNode->nodeVisual : nullptr;
    if (!visual || visual->visualKind != zVISUAL_KIND_MORPHMESH)
        return 0;
    static_cast<zCMorphMesh*>(visual)->StartAni(name, weight, holdTime);
    return 1;
}
