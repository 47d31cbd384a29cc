// ============================================================================
//  zModel_Blend.cpp - the ani entries of a node and their cross-fade
// ============================================================================
#include "zModel.h"

#include "zAlgebraInline.h"
#include "zError.h"
#include "zFrameClock.h"

#include <cmath>
#include <numbers>

float zMdlEaseWeight(float t)
{
    // Half a sine wave from 0 to 1, flat at both ends: 0.25 gives about 0.146, 0.5 stays 0.5.
    return (std::sin(t * std::numbers::pi_v<float> - std::numbers::pi_v<float> * 0.5f) + 1.0f) * 0.5f;
}

int zCModelNodeState::FindAni(const zCModelAniInst* inst) const
{
    for (int i = 0; i < numNodeAnis; i++)
        if (nodeAniList[i].modelAni == inst)
            return i;
    return -1;
}

void zCModelNodeState::AddAni(zCModelAniInst* inst)
{
    // A full node takes no more entries. The instance still runs, and the lookups through FindAni
    // skip it on this node.
    if (numNodeAnis >= zMDL_MAX_ANIS_PER_NODE)
        return;
    zTNodeAni& e = nodeAniList[numNodeAnis];
    e = zTNodeAni();
    e.modelAni = inst;
    // With nothing to fade from, the first entry has full weight at once.
    if (numNodeAnis == 0) {
        e.weight = 1;
        e.weightSpeed = 0;
        e.blendState = zMDL_NODEANI_FULL;
        masterAni = 0;
        numNodeAnis++;
        return;
    }
    const int layer = inst->protoAni->layer;
    if (masterAni >= 0) {
        zTNodeAni& m = nodeAniList[masterAni];
        const int masterLayer = m.modelAni->protoAni->layer;
        // An ani below the master's layer waits at weight 0 with no speed until UpdateMasterAni
        // picks it.
        if (layer < masterLayer) {
            e.weight = 0;
            e.weightSpeed = 0;
            e.blendState = zMDL_NODEANI_BLENDIN;
            numNodeAnis++;
            return;
        }
        if (m.blendState == zMDL_NODEANI_BLENDOUT) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: masterAni beim Faden !");
        } else if (masterLayer == layer) {
            m.weightSpeed = m.modelAni->GetBlendOutSpeed();
            m.blendState = zMDL_NODEANI_BLENDOUT;
            weightsMoving = 1;
        } else {
            // A master on a lower layer gets no fade of its own; it loses weight only as the new
            // master gains it in CalcWeights.
            m.weightSpeed = 0;
        }
    }
    e.weight = 0;
    e.weightSpeed = inst->GetBlendInSpeed();
    e.blendState = zMDL_NODEANI_BLENDIN;
    weightsMoving = 1;
    masterAni = numNodeAnis;
    numNodeAnis++;
}

void zCModelNodeState::RemoveAni(zCModelAniInst* inst)
{
    const int i = FindAni(inst);
    if (i < 0)
        return;
    for (int k = i; k < numNodeAnis - 1; k++)
        nodeAniList[k] = nodeAniList[k + 1];
    numNodeAnis--;
    nodeAniList[numNodeAnis] = zTNodeAni();
    // Later entries moved down by one, so the index must follow: with master 2, removing entry 0
    // makes it 1.
    if (i == masterAni)
        UpdateMasterAni();
    else if (i < masterAni)
        masterAni--;
}

void zCModelNodeState::UpdateMasterAni()
{
    masterAni = -1;
    int best = 0;
    for (int i = 0; i < numNodeAnis; i++) {
        if (nodeAniList[i].blendState == zMDL_NODEANI_BLENDOUT)
            continue;
        const int layer = nodeAniList[i].modelAni->protoAni->layer;
        // Highest layer wins, and among equals the later entry, which was added last. Entries
        // blending out are passed over, so masterAni stays -1 if no other is left.
        if (masterAni < 0 || layer >= best) {
            masterAni = i;
            best = layer;
        }
    }
    if (masterAni >= 0) {
        nodeAniList[masterAni].weightSpeed = nodeAniList[masterAni].modelAni->GetBlendInSpeed();
        weightsMoving = 1;
    }
}

void zCModelNodeState::BlendOutAni(zCModelAniInst* inst)
{
    const int i = FindAni(inst);
    if (i < 0)
        return;
    nodeAniList[i].weightSpeed = inst->GetBlendOutSpeed();
    // Must be set before UpdateMasterAni, or the fading entry could be chosen as master again.
    nodeAniList[i].blendState = zMDL_NODEANI_BLENDOUT;
    weightsMoving = 1;
    if (i == masterAni)
        UpdateMasterAni();
}

void zCModelNodeState::AddWeight(int index, float delta)
{
    zTNodeAni& e = nodeAniList[index];
    e.weight += delta;
    // Clamping also stops the fade. At the lower end blendState is kept, which lets CalcWeights
    // recognise a finished fade-out.
    if (e.weight > 1) {
        e.weight = 1;
        e.weightSpeed = 0;
        e.blendState = zMDL_NODEANI_FULL;
    } else if (e.weight < 0) {
        e.weight = 0;
        e.weightSpeed = 0;
    }
}

void zCModelNodeState::CalcWeights(zCModel* model)
{
    // Every blend speed is set through AddAni, UpdateMasterAni or BlendOutAni,
    // which mark the node; a node whose entries all stand still is left
    // without a look at them (they lie outside the frame's cache line).
    if (!weightsMoving)
        return;
    for (int i = 0; i < numNodeAnis;) {
        zTNodeAni& e = nodeAniList[i];
        if (e.weightSpeed == 0) {
            i++;
            continue;
        }
        // Blend speeds of an instant blend are the float limits; the frame's
        // share of them is clamped by AddWeight.
        float delta = e.weightSpeed * 0.001f * zframeClock.frameTimeFloat;
        // The product overflows on frames longer than a second. A step of 2 exceeds the whole
        // range from 0 to 1, so it clamps the same way.
        if (!std::isfinite(delta))
            delta = e.weightSpeed > 0 ? 2.0f : -2.0f;
        AddWeight(i, delta);
        int others[zMDL_MAX_ANIS_PER_NODE];
        int n = 0;
        // What entry i gains is taken from the others, apart from the master and those fading out.
        // Speed 5 over 20 ms is 0.1, so two others lose 0.05 each; with none, the loop below does
        // not divide.
        for (int j = 0; j < numNodeAnis; j++)
            if (j != i && nodeAniList[j].weight > 0 && j != masterAni &&
                nodeAniList[j].blendState != zMDL_NODEANI_BLENDOUT)
                others[n++] = j;
        for (int k = 0; k < n; k++)
            AddWeight(others[k], -delta / float(n));
        if (e.blendState == zMDL_NODEANI_BLENDOUT && e.weight == 0) {
            // StopAniInst calls back into RemoveAni, which shifts the list under e. The pointer is
            // therefore copied first, and i stays put to visit the entry that moved in.
            zCModelAniInst* stopped = e.modelAni;
            model->StopAniInst(stopped, 1);
            if (FindAni(stopped) >= 0)                          // not one of this model's: drop it here
                RemoveAni(stopped);
            continue;
        }
        i++;
    }
    weightsMoving = 0;
    for (int i = 0; i < numNodeAnis; i++)
        if (nodeAniList[i].weightSpeed != 0)
            weightsMoving = 1;
}

void zCModelNodeState::CalcBlending(zCModel* model)
{
    if (numNodeAnis == 0)
        return;
    CalcWeights(model);
    // Counted again because CalcWeights may have removed entries.
    if (numNodeAnis < 2)
        return;
    zQUAT rot[zMDL_MAX_ANIS_PER_NODE];
    float weight[zMDL_MAX_ANIS_PER_NODE];
    int n = numNodeAnis;
    for (int i = 0; i < n; i++) {
        rot[i] = nodeAniList[i].quat;
        weight[i] = nodeAniList[i].weight;
    }
    // Neighbours are merged in pairs until one rotation is left. Weights 0.5, 0.25, 0.25: the
    // first pair has t = 1/3, eased to 0.25, and sum 0.75; the third is carried over and then
    // joins with t = 0.25, eased to 0.146. Writing in place works because m does not overtake i.
    while (n > 1) {
        int m = 0;
        for (int i = 0; i + 1 < n; i += 2) {
            const float s = weight[i] + weight[i + 1];
            // Two entries without weight are mixed evenly, which avoids dividing by zero.
            const float t = s == 0 ? 0.5f : weight[i + 1] / s;
            zQUAT q;
            q.Slerp(zMdlEaseWeight(t), rot[i], rot[i + 1]);
            rot[m] = q;
            weight[m] = s;
            m++;
        }
        if (n & 1) {
            rot[m] = rot[n - 1];
            weight[m] = weight[n - 1];
            m++;
        }
        n = m;
    }
    zQuatToMatrix(rot[0], trafo);
}

void zCModel::BlendNodes()
{
    // nodeList[i] is nodeStateBlock[i], its frame fields nodeFrameBlock[i]:
    // both are walked in their blocks, without reading the list. A node with
    // at most one entry whose weights stand still has nothing to blend, which
    // its slot tells without a look at the node state.
    const int numNodes = nodeList.GetNumInArray();
    for (int i = 0; i < numNodes; i++) {
        const zTModelNodeFrame& slot = nodeFrameBlock[i];
        // A single entry whose weights still move must go through, so that its fade can finish.
        if (slot.numNodeAnis < 2 && !slot.weightsMoving)
            continue;
        nodeStateBlock[i].CalcBlending(this);
    }
}
