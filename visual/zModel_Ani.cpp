// ============================================================================
//  zModel_Ani.cpp - ani instances: starting, queueing, replacing, stopping
// ============================================================================
#include "zModel.h"

#include "zError.h"

#include <cmath>
#include <limits>

// ----------------------------------------------------------------------------
//  zCModelAniInst
// ----------------------------------------------------------------------------
zCModelAniInst::zCModelAniInst(zCModelAni* ani, zCModel* /*model*/) : protoAni(ani)
{
    // Each new instance overwrites the pointer, so the ani refers to the instance constructed
    // last.
    ani->newestAniInst = this;
    if (ani->aniType == zCModelAni::zMDL_ANI_TYPE_BLEND) {
        actFrame = 99999.0f;
        direction = 1;
    }
}

void zCModelAniInst::AddRandomAniEntry(zCModelAniInst* inst, int weight)
{
    if (!inst)
        return;
    zTRandAni entry;
    entry.ani = inst->protoAni;
    entry.aniInst = inst;
    entry.weight = weight;
    randAniList.Append(entry);
    // Kept equal to the sum of the list's weights: ProcessAniFrame draws zRand() modulo this sum
    // and walks the list. Weights 3 and 1 give 4; draws 0 to 2 pick the first entry, 3 the second.
    randAniProbSum += weight;
}

// Mode 0 is forward, 1 is backward; other modes run toward the nearer end. With 15 frames the
// middle is 15 / 2 = 7, so frame 7.0 goes forward and 6.9 backward.
void zCModelAniInst::SetDirection(int mode)
{
    if (mode == 0)
        direction = 1;
    else if (mode == 1)
        direction = -1;
    else
        direction = actFrame >= float(protoAni->numFrames / 2) ? 1 : -1;
}

// Progress is counted in the playing direction: frame 5 of 20 is 0.25 forward and 0.75 backward.
float zCModelAniInst::GetProgress() const
{
    if (protoAni->numFrames <= 0)
        return 0;
    float p = actFrame / float(protoAni->numFrames);
    return direction > 0 ? p : 1.0f - p;
}

void zCModelAniInst::SetProgress(float p)
{
    // The span is the last frame's index, so progress 1 still lands on a sample. With 21 frames,
    // 0.25 gives frame 5 forward and frame 15 backward.
    float span = float(protoAni->numFrames - 1);
    actFrame = direction > 0 ? span * p : span * (1.0f - p);
}

// ----------------------------------------------------------------------------
//  Starting and stopping
// ----------------------------------------------------------------------------
namespace {
bool HasSamples(const zCModelAni* ani)
{
    return ani->aniSamples && ani->numFrames > 0;
}
} // namespace

void zCModel::AddToHistory(zCModelAni* ani)
{
    // The newest ani sits in the last slot and the oldest drops out at index 0. Repeated starts of
    // one ani take a single slot.
    if (aniHistory[zMDL_ANI_HISTORY - 1] == ani)
        return;
    for (int i = 0; i < zMDL_ANI_HISTORY - 1; i++)
        aniHistory[i] = aniHistory[i + 1];
    aniHistory[zMDL_ANI_HISTORY - 1] = ani;
}

// Closes the gap and keeps the channel order. The next instance moves into the freed index, so a
// loop that removes while walking must look at the same index again.
void zCModel::RemoveActive(int index)
{
    for (int i = index; i < numActiveAnis - 1; i++)
        aniChannels[i] = aniChannels[i + 1];
    numActiveAnis--;
    aniChannels[numActiveAnis] = nullptr;
}

void zCModel::StartAni(const zTEXT& name, int startMode)
{
    zCModelAniInst* inst = GetAniInst(name);
    if (!inst) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID, zTEXT("D: zModel(zCModel::StartAni): Ani not found: ") + name);
        return;
    }
    StartAniInst(inst, startMode);
}

// Two instances matter here: inst is the one asked for, c the one that really plays. Blend and
// sync anis only lead to their nextAni, and firstType remembers which way c was reached.
void zCModel::StartAniInst(zCModelAniInst* inst, int startMode)
{
    if (!inst)
        return;
    const int firstType = inst->protoAni->aniType;
    float blendAniOutSpeed = 0;
    zCModelAniInst* c = inst;
    switch (firstType) {
    case zCModelAni::zMDL_ANI_TYPE_BLEND:
        if (!inst->IsActive())
            AddToHistory(inst->protoAni);
        // Held back until the layer's current ani is found below; there it becomes that ani's
        // blendOutOverride.
        blendAniOutSpeed = inst->protoAni->blendOutSpeed;
        inst->aniEventIndex = 0;
        DoAniEvents(inst);
        if (!inst->nextAni)
            return;                                             // nothing to blend into
        inst->nextAni->blendInOverride = inst->protoAni->blendInSpeed;
        c = inst->nextAni;
        break;
    case zCModelAni::zMDL_ANI_TYPE_SYNC:
        if (!inst->IsActive())
            AddToHistory(inst->protoAni);
        if (!inst->nextAni)
            return;
        c = inst->nextAni;
        break;
    case zCModelAni::zMDL_ANI_TYPE_BATCH: {
        // The batch's names are kept in its one event record.
        zCModelAni* ani = inst->protoAni;
        if (ani->numAniEvents < 1 || !ani->aniEvents)
            return;
        const zCModelAniEventRec& rec = ani->aniEvents[0];
        // For a batch, frameNr is the number of names, not a frame, and at most four of them are
        // started.
        for (int i = 0; i < rec.frameNr && i < 4; i++)
            StartAni(rec.string[i], zMDL_STARTANI_DEFAULT);
        return;
    }
    case zCModelAni::zMDL_ANI_TYPE_DISABLED:
        return;
    default:
        break;
    }
    if (!HasSamples(c->protoAni) && c->protoAni->aniType != zCModelAni::zMDL_ANI_TYPE_COMB) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     zTEXT("D: zModel(zCModel::StartAniInst): Ani has no samples: ") + c->protoAni->aniName);
        return;
    }
    if (c->protoAni->aniType == zCModelAni::zMDL_ANI_TYPE_COMB &&
        (c->protoAni->numFrames <= 0 || !c->protoAni->aniSamples || c->protoAni->combAniList.GetNumInArray() == 0)) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     zTEXT("D: zModel(zCModel::StartAniInst): Ani has no samples: ") + c->protoAni->aniName);
        return;
    }
    // Starting an ani that already plays is ignored, so callers may repeat the request without
    // resetting its frame. A fading one passes and is restarted.
    if (c->IsActive() && !c->IsFadingOut() && startMode != zMDL_STARTANI_FORCE)
        return;
    // Overrides left by an earlier blend ani must not carry over into a start that came without
    // one.
    if (firstType != zCModelAni::zMDL_ANI_TYPE_BLEND)
        c->blendInOverride = c->blendOutOverride = 0;

    const int layer = c->protoAni->layer;
    float syncProgress = 0;
    // The layer's ani is the one not already fading out: a fading one before
    // it in the list must not shield it from being replaced.
    for (int i = 0; i < numActiveAnis; i++) {
        zCModelAniInst* a = aniChannels[i];
        if (!a->IsActive() || a->protoAni->layer != layer || a->IsFadingOut())
            continue;
        // A forced start, or a restart of the same instance, cuts without a cross-fade. The stop
        // shifts aniChannels, so the walk ends here.
        if (startMode == zMDL_STARTANI_FORCE || a == c) {
            StopAniInst(a, 1);
            break;
        }
        // c already waits behind this ani. Only zMDL_STARTANI_CONT goes on; other starts are
        // dropped, since HandleAniEnd will bring the queued one.
        if (a->queueAni == c) {
            if (startMode != zMDL_STARTANI_CONT)
                return;
            if (firstType == zCModelAni::zMDL_ANI_TYPE_SYNC)
                syncProgress = a->GetProgress();
            continue;
        }
        // A queueing ani does not interrupt: it is noted on the running one, and HandleAniEnd
        // prefers queueAni to nextAni.
        if (c->protoAni->aniFlags & zCModelAni::zMDL_ANIFLAG_QUEUE) {
            a->queueAni = c;
            return;
        }
        if (firstType == zCModelAni::zMDL_ANI_TYPE_BLEND)
            a->blendOutOverride = blendAniOutSpeed;
        // The float limits on both sides mean an instant change, so the old ani is stopped
        // outright instead of fading. HandleAniEnd makes the same test.
        if (a->GetBlendOutSpeed() == -std::numeric_limits<float>::max() &&
            c->GetBlendInSpeed() == std::numeric_limits<float>::max())
            StopAniInst(a, 1);
        else
            BlendOutAni(a);
        break;
    }
    // A fading instance that was not the layer's first is still in the list:
    // it is restarted, never listed twice.
    if (c->IsActive())
        StopAniInst(c, 1);
    if (numActiveAnis >= zMDL_MAX_ANIS_PARALLEL)
        return;

    zCModelAni* ani = c->protoAni;
    aniChannels[numActiveAnis++] = c;
    // An ani queued during an earlier run must not follow this one.
    c->queueAni = nullptr;
    if (ani->aniDir == 0) {
        c->actFrame = 0;
        c->direction = 1;
        c->aniEventIndex = 0;
    } else {
        c->direction = -1;
        // Starts at the far edge of the last frame: 20 frames give 19.9999, which truncates to 19
        // and stays below the 20 that HandleAniEnd takes for the forward end.
        c->actFrame = float(ani->numFrames - 1) + 0.9999f;
        c->aniEventIndex = uint8_t(ani->numAniEvents - 1);
    }
    // SetProgress reads direction, so it has to come after the branch above.
    if (firstType == zCModelAni::zMDL_ANI_TYPE_SYNC)
        c->SetProgress(syncProgress);
    // randAniFreq is in seconds and the timer in milliseconds: 2.5 becomes 2500.
    c->randAniTimer = c->randAniFreq * 1000.0f;
    // Assigned rather than or-ed, which also clears a fading mark from the last run.
    c->flags = zCModelAniInst::zMDL_ANIINST_ACTIVE;
    c->firstFrame = 1;
    // nodeIndexList maps the ani's sample column k to a model node; indices outside the node list
    // are skipped. AddAni reads the blend-in speed, so the overrides must be settled by now.
    for (int k = 0; k < ani->numNodes; k++) {
        int idx = ani->nodeIndexList[k];
        if (idx >= 0 && idx < nodeList.GetNumInArray())
            nodeList[idx]->AddAni(c);
    }
    AddToHistory(ani);
    if (ani->aniFlags & zCModelAni::zMDL_ANIFLAG_ROTATE)
        c->rootRotLast = c->rootRotCurrent = zQUAT(0, 0, 0, 0);
    if (ani->aniFlags & zCModelAni::zMDL_ANIFLAG_MOVE) {
        // Start and last begin on the same sample, so the first root step measures from there and
        // not from the origin. actFrame must be final before this.
        if (ani->rootNodeIndex >= 0 && ani->aniSamples)
            c->rootPosStart = c->rootPosLast = ani->GetSample(int(std::floor(c->actFrame)), ani->rootNodeIndex).position;
        else
            c->rootPosStart = c->rootPosLast = zVEC3(0, 0, 0);
    }
}

void zCModel::StopAniInst(zCModelAniInst* inst, int removeFromActive)
{
    if (!inst || !inst->IsActive())
        return;
    // Cleared first, so a nested call for this instance returns at the check above.
    inst->flags &= uint8_t(~zCModelAniInst::zMDL_ANIINST_ACTIVE);
    zCModelAni* ani = inst->protoAni;
    for (int k = 0; k < ani->numNodes; k++) {
        int idx = ani->nodeIndexList[k];
        if (idx >= 0 && idx < nodeList.GetNumInArray())
            nodeList[idx]->RemoveAni(inst);
    }
    // With removeFromActive 0 the instance stays listed in aniChannels though it is no longer
    // active.
    if (removeFromActive) {
        for (int i = 0; i < numActiveAnis; i++)
            if (aniChannels[i] == inst) {
                RemoveActive(i);
                break;
            }
    }
    if (ani->aniFlags & zCModelAni::zMDL_ANIFLAG_MOVE)
        inst->rootPosStart = inst->rootPosLast = zVEC3(0, 0, 0);
    if (ani->aniFlags & zCModelAni::zMDL_ANIFLAG_ROTATE)
        inst->rootRotLast = inst->rootRotCurrent = zQUAT(0, 0, 0, 0);
    // Random anis attached to this one fade out instead of being cut; inactive ones are ignored by
    // BlendOutAni.
    for (int i = 0; i < inst->randAniList.GetNumInArray(); i++)
        BlendOutAni(inst->randAniList[i].aniInst);
    if (GetAniMeshLib(ani))
        RemoveMeshLibAni(inst);
    // Placed at the end of its run, so that DoAniEvents sees the ani as finished.
    inst->actFrame = inst->direction == 1 ? float(ani->numFrames) : 0.0f;
    DoAniEvents(inst);
}

void zCModel::BlendOutAni(zCModelAniInst* inst)
{
    if (!inst || !inst->IsActive() || inst->IsFadingOut())
        return;
    zCModelAni* ani = inst->protoAni;
    for (int k = 0; k < ani->numNodes; k++) {
        int idx = ani->nodeIndexList[k];
        if (idx >= 0 && idx < nodeList.GetNumInArray())
            nodeList[idx]->BlendOutAni(inst);
    }
    // Only marks the fade; the instance stays listed until CalcWeights brings a node's weight to 0
    // and calls StopAniInst. Set before the loop below, the mark also ends the recursion when two
    // random lists name each other.
    inst->flags |= zCModelAniInst::zMDL_ANIINST_FADING;
    for (int i = 0; i < inst->randAniList.GetNumInArray(); i++)
        BlendOutAni(inst->randAniList[i].aniInst);
}

void zCModel::StopAnisOfLayers(int minLayer, int maxLayer)
{
    for (int i = 0; i < numActiveAnis;) {
        zCModelAniInst* a = aniChannels[i];
        if (a->protoAni->layer >= minLayer && a->protoAni->layer <= maxLayer)
            StopAniInst(a, 1);
        // Stopping moves the next ani into slot i, so i advances only if the same instance is
        // still there. Both layer bounds are inclusive.
        if (i < numActiveAnis && aniChannels[i] == a)
            i++;
    }
}

void zCModel::FadeOutAnisOfLayers(int minLayer, int maxLayer)
{
    // BlendOutAni removes nothing from the list, so a plain walk is enough here.
    for (int i = 0; i < numActiveAnis; i++)
        if (aniChannels[i]->protoAni->layer >= minLayer && aniChannels[i]->protoAni->layer <= maxLayer)
            BlendOutAni(aniChannels[i]);
}

int zCModel::IsAniActiveByName(const zTEXT& name) const
{
    zCModelAniInst* inst = GetAniInst(name);
    return inst && inst->IsActive() ? 1 : 0;
}

int zCModel::IsAniActiveAlone(const zCModelAniInst* inst) const
{
    if (!inst || !inst->IsActive())
        return 0;
    for (int i = 0; i < numActiveAnis; i++) {
        const zCModelAniInst* a = aniChannels[i];
        if (a == inst || a->protoAni->layer != inst->protoAni->layer)
            continue;
        // Only anis whose names begin with S or T count as company on the layer; others are
        // overlooked.
        const zTEXT& n = a->protoAni->aniName;
        if (!n.empty() && (n[0] == 'S' || n[0] == 'T'))
            return 0;
    }
    return 1;
}

void zCModel::EnableRandomAnis(int on)
{
    randomAnisEnabled = on;
    if (!on)
        return;
    // The countdown begins anew, so switching on does not set off a random ani at once from an old
    // timer.
    for (int i = 0; i < numActiveAnis; i++)
        if (aniChannels[i]->randAniList.GetNumInArray() > 0)
            aniChannels[i]->randAniTimer = aniChannels[i]->randAniFreq * 1000.0f;
}
