// ============================================================================
//  zModel.cpp - the model visual: construction, nodes, boxes, scale, drawing
// ============================================================================
#include "zModel.h"

#include "zCamera.h"
#include "zError.h"
#include "zMaterial.h"
#include "zMeshSoftSkin.h"
#include "zPolygon.h"
#include "zTexture.h"
#include "zVob.h"
#include "z3d.h"

#include <cstring>
#include <new>
#include <span>
#include <vector>

// Builds an animated model from a shared prototype, keeps its node transforms and boxes current,
// and draws it. The constructor makes the node states, soft skin references and ani instances; the
// destructor gives them back. Local transforms sit in each node's trafo, and the world, box and
// drawing passes each compose them into the one trafoObjToCam, so its space is that of the last
// pass run. Those passes walk nodeList once and read the parent's composed result, so parents must
// stand before their children. Textures and soft skins are shared between models, so a model's own
// animation frames are written onto them just before each draw.
zCLASS_DEFINITION(zCModel)

int zCModel::s_drawSkeleton = 0;

namespace {
const zTClassEntry s_modelClasses[] = {
    zCLASS_ENTRY(zCModel, zCVisual, 0),
};
} // namespace

std::span<const zTClassEntry> zGetModelClassList()
{
    // The span points at a static array, so callers may keep it.
    return s_modelClasses;
}

// ----------------------------------------------------------------------------
//  Node states
// ----------------------------------------------------------------------------
zCModelNodeState::zCModelNodeState(zTModelNodeFrame* frame)
    : ownFrame(frame ? nullptr : new zTModelNodeFrame()),
      numNodeAnis((frame ? frame : ownFrame)->numNodeAnis),
      weightsMoving((frame ? frame : ownFrame)->weightsMoving),
      parentNode((frame ? frame : ownFrame)->parentNode),
      trafo((frame ? frame : ownFrame)->trafo)
{
}

zCModelNodeState::~zCModelNodeState()
{
    // The node holds one reference on its visual, taken in SetNodeVisual.
    if (nodeVisual)
        nodeVisual->Release();
    // Null for a node state whose frame fields lie in the model's array; deleting null does
    // nothing, and the model frees that array itself.
    delete ownFrame;
}

void zCModelNodeState::SetNodeVisual(zCVisual* newVisual, int buildTexList)
{
    // The same visual again keeps its reference and its texture list, even if buildTexList differs
    // from the first call.
    if (newVisual == nodeVisual)
        return;
    // The list holds plain texture pointers that came from the old visual's materials, so it is
    // emptied before that visual is released.
    texAniState.Clear();
    if (nodeVisual)
        nodeVisual->Release();
    nodeVisual = nullptr;
    if (!newVisual)
        return;
    nodeVisual = static_cast<zCVisual*>(newVisual->AddRef());
    // Without a texture list, SetFrame and ApplyFrames have nothing to work on for this node.
    if (!buildTexList)
        return;
    // The cast to zCMesh holds just for these two kinds; a visual of another kind keeps an empty
    // list.
    if (nodeVisual->visualKind == zVISUAL_KIND_MESH || nodeVisual->visualKind == zVISUAL_KIND_SOFTSKIN)
        texAniState.BuildTexListFromMesh(static_cast<zCMesh*>(nodeVisual));
}

void zCModelTexAniState::BuildTexListFromMesh(zCMesh* mesh)
{
    zCModelPrototype::SetModelLighting(mesh);
    const int numFound = ListTextures(mesh);
    // Reported as fatal for node meshes, while AddSoftSkin calls ListTextures directly and accepts
    // the surplus.
    if (numFound > zMDL_TEXANI_MAX_TEX)
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID,
                     zTEXT("D: zModel(zCModelTexAniState::BuildTexListFromMesh): Too many textures on node .. ") +
                         zTEXT(numFound));
}

// Walks the polygons and collects distinct textures by pointer. Polygon textures A, B, A, C, D, E,
// E fill the list with A, B, C, D and return 5: E is counted once through the extra list but gets
// no slot.
int zCModelTexAniState::ListTextures(zCMesh* mesh)
{
    numNodeTex = 0;
    int numFound = 0;
    std::vector<zCTexture*> extra;
    for (int i = 0; i < mesh->numPoly; i++) {
        // Empty polygon slots, polygons without a material and materials without a texture are
        // passed over.
        zCMaterial* mat = mesh->polyList[i] ? mesh->polyList[i]->material : nullptr;
        zCTexture* tex = mat ? mat->texture : nullptr;
        if (!tex)
            continue;
        bool listed = false;
        for (int k = 0; k < numNodeTex; k++)
            listed = listed || nodeTexList[k] == tex;
        if (listed)
            continue;
        // Textures past the fourth are only counted.
        bool seen = false;
        for (zCTexture* t : extra)
            seen = seen || t == tex;
        if (seen)
            continue;
        numFound++;
        if (numNodeTex < zMDL_TEXANI_MAX_TEX)
            nodeTexList[numNodeTex++] = tex;
        else
            extra.push_back(tex);
    }
    return numFound;
}

// The channel is used as an index unchecked, so the caller must keep it in range, as
// SetMeshTexAniFrame does. An empty filter selects every listed texture; otherwise the filter
// needs to occur somewhere in the texture's name.
void zCModelTexAniState::SetFrame(int channel, int frame, const zTEXT& filter)
{
    for (int k = 0; k < numNodeTex; k++)
        if (filter.empty() || (nodeTexList[k] && nodeTexList[k]->name.Search(filter) >= 0))
            actAniFrames[channel][k] = frame;
}

// The frames go into the texture objects themselves, which other models may use too. The call
// therefore belongs directly before the draw of the mesh; done earlier, another model's frames
// could replace them.
void zCModelTexAniState::ApplyFrames() const
{
    for (int k = 0; k < numNodeTex; k++)
        for (int c = 0; c < zMDL_TEXANI_CHANNELS; c++)
            nodeTexList[k]->actAniFrame[c] = actAniFrames[c][k];
}

// ----------------------------------------------------------------------------
//  Construction
// ----------------------------------------------------------------------------
zCModel::zCModel()
{
    visualKind = zVISUAL_KIND_MODEL;
    // With no prototype and no nodes this leaves the scale switched off and bbox3D a zero box.
    SetModelScale(zVEC3(1, 1, 1));
}

zCModel::zCModel(zCModelPrototype* proto)
{
    visualKind = zVISUAL_KIND_MODEL;
    if (!proto) {
        SetModelScale(zVEC3(1, 1, 1));
        return;
    }
    bbox3D = proto->bbox3D;
    // No AddRef here: the model takes over the caller's reference, and the destructor releases it.
    // The base prototype must stay at index 0, where GetBaseProto looks.
    modelProtoList.Append(proto);
    for (int i = 0; i < proto->meshSoftSkinList.GetNumInArray(); i++) {
        zCMeshSoftSkin* skin = proto->meshSoftSkinList[i];
        // AddSoftSkin takes over one reference, so one is added for it; the prototype keeps its
        // own.
        skin->AddRef();
        AddSoftSkin(skin);
    }
    // The node states lie side by side, their frame fields side by side in
    // their own array: the frame walks both in order.
    const int numNodes = proto->nodeList.GetNumInArray();
    if (numNodes > 0) {
        nodeFrameBlock = new zTModelNodeFrame[size_t(numNodes)];
        // Raw aligned memory with placement new, because each state needs its own frame slot as a
        // constructor argument and cannot be copied. The states bind references into
        // nodeFrameBlock, so that block has to exist first and must not move while they live.
        nodeStateBlock = static_cast<zCModelNodeState*>(::operator new[](
            sizeof(zCModelNodeState) * size_t(numNodes), std::align_val_t(alignof(zCModelNodeState))));
        for (int i = 0; i < numNodes; i++)
            new (&nodeStateBlock[i]) zCModelNodeState(&nodeFrameBlock[i]);
        numNodeStates = numNodes;
    }
    for (int i = 0; i < numNodes; i++) {
        zCModelNode* pnode = proto->nodeList[i];
        zCModelNodeState* node = &nodeStateBlock[i];
        node->protoNode = pnode;
        node->trafo = pnode->trafo;
        node->trafoObjToCam = pnode->trafo;
        node->SetNodeVisual(pnode->visual, 1);
        // FindNode sees just the nodes appended so far, so a parent has to precede its child in
        // the prototype's list; otherwise parentNode stays null and the node counts as a root.
        if (pnode->parent)
            node->parentNode = FindNode(pnode->parent->nodeName);
        nodeList.Append(node);
    }
    // The visuals the nodes start with become the default mesh library, except on nodes with "ZS_"
    // in their name.
    for (int i = 0; i < nodeList.GetNumInArray(); i++)
        if (nodeList[i]->GetNodeName().Search("ZS_") < 0)
            defaultMeshLib.Add(nodeList[i], nodeList[i]->nodeVisual);
    for (int i = 0; i < proto->anis.GetNumInArray(); i++)
        aniInstList.Append(new zCModelAniInst(proto->anis[i], this));
    // A second pass, because the next ani may stand later in the list and its instance must exist
    // before newestAniInst is read.
    for (int i = 0; i < aniInstList.GetNumInArray(); i++) {
        zCModelAni* next = aniInstList[i]->protoAni->nextAni;
        aniInstList[i]->nextAni = next ? next->newestAniInst : nullptr;
    }
    // Comes last, since it computes bbox3D from the nodes and soft skins set up above and copies
    // the fixed boxes from the prototype.
    SetModelScale(zVEC3(1, 1, 1));
}

zCModel::~zCModel()
{
    for (int i = 0; i < aniInstList.GetNumInArray(); i++)
        delete aniInstList[i];
    // The states were placed in raw memory, so their destructors are called by hand and the block
    // is freed with the same alignment it was allocated with. The frame block goes afterwards, as
    // the states refer into it.
    if (nodeStateBlock) {
        for (int i = numNodeStates - 1; i >= 0; i--)
            nodeStateBlock[i].~zCModelNodeState();
        ::operator delete[](nodeStateBlock, std::align_val_t(alignof(zCModelNodeState)));
    }
    delete[] nodeFrameBlock;
    RemoveSoftSkins();
    for (int i = 0; i < aniMeshLibList.GetNumInArray(); i++)
        delete aniMeshLibList[i].meshLib;
    // Starts at 1: index 0 is the base prototype, released last.
    for (int i = 1; i < modelProtoList.GetNumInArray(); i++)
        modelProtoList[i]->Release();                           // the overlays' references
    if (zCModelPrototype* base = GetBaseProto())
        base->Release();
}

zTEXT zCModel::GetVisualName()
{
    zCModelPrototype* base = GetBaseProto();
    // A model without a prototype (read where no model script could be
    // loaded) names no file: a bare ".MDS" would be looked for on reading.
    return base ? base->modelProtoName + ".MDS" : zTEXT();
}

// ----------------------------------------------------------------------------
//  Searches and transforms
// ----------------------------------------------------------------------------
zCModelNodeState* zCModel::FindNode(const zTEXT& name) const
{
    for (int i = 0; i < nodeList.GetNumInArray(); i++)
        if (nodeList[i]->GetNodeName() == name)
            return nodeList[i];
    return nullptr;
}

namespace {
// Unsigned bytes over the shorter length, then the shorter first.
int CompareNames(const zTEXT& a, const zTEXT& b)
{
    // For "S_RUN" and "S_RUNL" the first 5 bytes are equal, so the shorter name comes first and
    // the result is -1. The ani lists must be sorted in exactly this order, or the binary search
    // in GetAniInst misses names.
    size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
} // namespace

// The instances stand in the order of the base prototype's anis they were
// made from, and an overlay only puts another ani of the same name in a
// place, so the names at each place are the base prototype's. Those anis are
// shared by every model of the prototype: searching them touches none of this
// model's instances but the one found. An ani added to the prototype after
// the model was made (the counts differ) sends the search to the instances.
zCModelAniInst* zCModel::GetAniInst(const zTEXT& name) const
{
    const int num = aniInstList.GetNumInArray();
    const zCModelPrototype* base = GetBaseProto();
    const bool byBase = base && base->anis.GetNumInArray() == num;
    int lo = 0, hi = num - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const zCModelAni* ani = byBase ? base->anis[mid] : aniInstList[mid]->protoAni;
        int c = CompareNames(ani->aniName, name);
        if (c == 0)
            return aniInstList[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Multiplies the local transforms up the parent chain and leaves trafoObjToCam alone, so the
// result does not depend on which pass composed last. A null node gives the identity.
zMAT4 zCModel::CalcNodeToModelTrafo(const zCModelNodeState* node) const
{
    if (!node)
        return zMAT4::MakeIdentity();
    zMAT4 m = node->trafo;
    for (const zCModelNodeState* p = node->parentNode; p; p = p->parentNode)
        m = p->trafo * m;
    if (modelScaleOn) {
        // The scaling moves the node's position; making the matrix orthonormal then takes the
        // scale out of its axes. With scale 2, a node at (0, 50, 0) lands at (0, 100, 0) with axes
        // of length 1.
        m = zMAT4::MakeScaling(modelScale) * m;
        m.MakeOrthonormal();
    }
    return m;
}

void zCModel::UpdateNodeTrafosWorld()
{
    // Without an owner vob the composed transforms and boxes stay as they were.
    if (!homeVob)
        return;
    zMAT4 base = homeVob->trafoOSToWS;
    // The scale enters once, at the root's base, and reaches the other nodes through their
    // parents.
    if (modelScaleOn)
        base.PostScale(modelScale);
    for (int i = 0; i < nodeList.GetNumInArray(); i++) {
        zCModelNodeState* node = nodeList[i];
        node->trafoObjToCam = (node->parentNode ? node->parentNode->trafoObjToCam : base) * node->trafo;
        if (node->nodeVisual) {
            node->nodeVisual->GetBBox3D().Transform(node->trafoObjToCam, node->bbox3D);
            // The box kept for a node with a visual is reduced to 0.8 of the transformed one; a
            // node without a visual gets a box of no size at its position.
            node->bbox3D.Scale(0.8f);
        } else {
            node->bbox3D.mins = node->bbox3D.maxs = node->trafoObjToCam.GetTranslation();
        }
    }
}

zAABB3D zCModel::GetNodeBBox3D(zCModelNodeState* node)
{
    // Without a vob in a world the node has no place: the zero box.
    if (!node || !homeVob || !homeVob->homeWorld) {
        zAABB3D zero;
        zero.mins = zero.maxs = zVEC3(0, 0, 0);
        return zero;
    }
    // Composes every node anew on each call and leaves trafoObjToCam in world space.
    UpdateNodeTrafosWorld();
    return node->bbox3D;
}

void zCModel::CalcModelBBox3D()
{
    zMAT4 base = zMAT4::MakeIdentity();
    if (modelScaleOn)
        base.PostScale(modelScale);
    zAABB3D box;
    box.InitEmpty();
    // Tells whether a box was added at all: the empty start box must not reach bbox3D, so without
    // one the prototype's box or a zero box is used.
    bool merged = false;
    for (int i = 0; i < nodeList.GetNumInArray(); i++) {
        zCModelNodeState* node = nodeList[i];
        node->trafoObjToCam = (node->parentNode ? node->parentNode->trafoObjToCam : base) * node->trafo;
        if (node->nodeVisual) {
            zAABB3D b;
            node->nodeVisual->GetBBox3D().Transform(node->trafoObjToCam, b);
            box.Union(b);
            merged = true;
        }
    }
    // Soft skins add one box per node they follow, given in that node's space. This relies on the
    // loop above having just composed the nodes in model space.
    for (int s = 0; s < meshSoftSkinList.GetNumInArray(); s++) {
        zCMeshSoftSkin* skin = meshSoftSkinList[s];
        for (int k = 0; k < skin->nodeIndexList.GetNumInArray() && k < skin->nodeOBBList.GetNumInArray(); k++) {
            int idx = skin->nodeIndexList[k];
            // A skin may name nodes this model does not have; such an index is skipped.
            if (idx < 0 || idx >= nodeList.GetNumInArray())
                continue;
            zAABB3D local, b;
            if (!skin->nodeOBBList[k])
                continue;
            skin->nodeOBBList[k]->GetBBox3D(local);
            local.Transform(nodeList[idx]->trafoObjToCam, b);
            box.Union(b);
            merged = true;
        }
    }
    if (merged)
        bbox3D = box;
    else if (GetBaseProto())
        bbox3D = GetBaseProto()->bbox3D;
    else
        bbox3D.mins = bbox3D.maxs = zVEC3(0, 0, 0);
}

void zCModel::SetModelScale(const zVEC3& scale)
{
    modelScale = scale;
    const float one = 1.0f;
    // Compares bit patterns, so just an exact 1.0 on all three axes switches scaling off;
    // 0.9999999 on one axis switches it on.
    modelScaleOn = std::memcmp(&scale.x, &one, 4) != 0 || std::memcmp(&scale.y, &one, 4) != 0 ||
                   std::memcmp(&scale.z, &one, 4) != 0;
    if (zCModelPrototype* base = GetBaseProto()) {
        // Taken afresh from the prototype each time, so scales do not pile up: 2 followed by 3
        // gives 3, not 6. Without a prototype both boxes keep their values.
        bbox3DLocalFixed = base->bbox3D;
        bbox3DCollDet = base->bbox3DCollDet;
        if (modelScaleOn) {
            for (zAABB3D* b : { &bbox3DLocalFixed, &bbox3DCollDet }) {
                b->mins = zVEC3(b->mins.x * scale.x, b->mins.y * scale.y, b->mins.z * scale.z);
                b->maxs = zVEC3(b->maxs.x * scale.x, b->maxs.y * scale.y, b->maxs.z * scale.z);
            }
        }
    }
    CalcModelBBox3D();
}

void zCModel::AssignNodeVisual(zCModelNodeState* node, zCVisual* visual, int buildTexList)
{
    if (!node)
        return;
    node->SetNodeVisual(visual, buildTexList);
    CalcModelBBox3D();
}

void zCModel::SetMeshTexAniFrame(int channel, int frame, const zTEXT& include, const zTEXT& exclude,
                                 const zTEXT& filterIn)
{
    // SetFrame indexes with the channel unchecked, so the range is enforced here.
    if (channel < 0 || channel >= zCModelTexAniState::zMDL_TEXANI_CHANNELS)
        return;
    zTEXT filter = filterIn;
    filter.ToUpper();
    // An empty include admits every name and an empty exclude bars none; names containing "ZS_"
    // are turned away in either case. Both strings are compared as given, as only the texture
    // filter is put in upper case.
    auto chosen = [&](const zTEXT& name) {
        return (include.empty() || name.Search(include) >= 0) && (exclude.empty() || name.Search(exclude) < 0) &&
               name.Search("ZS_") < 0;
    };
    for (int i = 0; i < nodeList.GetNumInArray(); i++)
        if (chosen(nodeList[i]->GetNodeName()))
            nodeList[i]->texAniState.SetFrame(channel, frame, filter);
    // The skinned body is no node: without it a figure's skin variant never showed.
    for (int s = 0; s < meshSoftSkinList.GetNumInArray() && size_t(s) < softSkinTexAniList.size(); s++)
        if (chosen(meshSoftSkinList[s]->GetMeshName()))
            softSkinTexAniList[size_t(s)].SetFrame(channel, frame, filter);
}

void zCModel::AddSoftSkin(zCMeshSoftSkin* skin)
{
    // Skipping null keeps meshSoftSkinList and softSkinTexAniList the same length, so one index
    // serves both.
    if (!skin)
        return;
    meshSoftSkinList.Append(skin);
    zCModelTexAniState state;
    state.ListTextures(skin);                                   // more than four: the first four animate
    softSkinTexAniList.push_back(state);
}

void zCModel::RemoveSoftSkins()
{
    for (int i = 0; i < meshSoftSkinList.GetNumInArray(); i++)
        meshSoftSkinList[i]->Release();
    meshSoftSkinList.numInArray = 0;
    softSkinTexAniList.clear();
}

zVEC3 zCModel::GetVelocity() const
{
    zVEC3 sum(0, 0, 0);
    for (const zVEC3& v : velocityRing)
        sum += v;
    // 0.125 is one eighth, for the eight ring slots. Slots still zero count too: one entry of (80,
    // 0, 0) and seven zeros give (10, 0, 0).
    return sum * 0.125f;
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------
void zCModel::RenderNodeList(zTRenderContext& renderContext, const zMAT4& objToCam)
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    for (int i = 0; i < nodeList.GetNumInArray(); i++) {
        zCModelNodeState* node = nodeList[i];
        // Composed for nodes without a visual as well, since their children build on it.
        node->trafoObjToCam = (node->parentNode ? node->parentNode->trafoObjToCam : objToCam) * node->trafo;
        if (node->nodeVisual) {
            node->texAniState.ApplyFrames();
            cam->camMatrix = node->trafoObjToCam;
            // The quicker rigid inverse holds for rotation and translation alone; a scaled model
            // needs the full one. The camera position in the node's space is read from this
            // inverse.
            cam->camMatrixInv = modelScaleOn ? node->trafoObjToCam.Inverse() : node->trafoObjToCam.InverseRigid();
            zCRenderCamera::activeCamPos = cam->camMatrixInv.GetTranslation();
            // A context for this node alone, so the caller's stays as it was.
            zTRenderContext nodeContext;
            nodeContext.clipFlags = renderContext.clipFlags;
            // Each node is culled on its own.
            bool outside = false;
            // With clip flags of 0 no planes are built and the node is drawn without a test.
            // Otherwise the planes are rebuilt per node from the camera matrix just set, so that
            // the node's own untransformed box can be tested.
            if (nodeContext.clipFlags >= 1) {
                cam->BuildFrustumPlanes();
                outside = cam->ClassifyBBox3D(node->nodeVisual->GetBBox3D(), nodeContext.clipFlags) == 1;
            }
            if (!outside)
                isVisible |= node->nodeVisual->Render(nodeContext) ? 1 : 0;
        }
        if (s_drawSkeleton)
            DrawNodeSkeleton(node);
    }
    // The first node's transform is in camera space here, so the length of its translation is its
    // distance from the camera.
    if (nodeList.GetNumInArray() > 0)
        modelDistToCam = nodeList[0]->trafoObjToCam.GetTranslation().Length();
}

int zCModel::Render(zTRenderContext& renderContext)
{
    isVisible = 0;
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return 0;
    // The camera must hold this model's object-to-camera transform on entry. It is copied because
    // RenderNodeList overwrites the camera's matrix for each node with a visual.
    zMAT4 objToCam = cam->camMatrix;
    if (modelScaleOn)
        objToCam.PostScale(modelScale);
    RenderNodeList(renderContext, objToCam);
    // Follows RenderNodeList, which has just composed the node transforms.
    UpdateAttachedVobs();
    if (meshSoftSkinList.GetNumInArray() > 0) {
        // Soft skins are deformed into camera space and drawn from there.
        cam->camMatrix = zMAT4::MakeIdentity();
        cam->camMatrixInv = zMAT4::MakeIdentity();
        zCRenderCamera::activeCamPos = zVEC3(0, 0, 0);
        cam->BuildFrustumPlanes();
        for (int s = 0; s < meshSoftSkinList.GetNumInArray(); s++) {
            if (size_t(s) < softSkinTexAniList.size())
                softSkinTexAniList[size_t(s)].ApplyFrames();
            RenderSoftSkin(meshSoftSkinList[s], renderContext.clipFlags);
        }
        // A model with a soft skin counts as visible whatever RenderSoftSkin returns.
        isVisible = 1;
    }
    return isVisible;
}
