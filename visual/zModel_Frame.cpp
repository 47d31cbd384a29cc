// ============================================================================
//  zModel_Frame.cpp - the per-frame advance: frames, samples, root motion
// ============================================================================
#include "zModel.h"

#include "zAlgebraInline.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zPrefetch.h"
#include "zRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Node states the frame asks for ahead of the one it works on: far enough for
// a model whose nodes wait in memory, not in any cache.
constexpr int kNodeStatePrefetchNodes = 16;

// Hamilton product a * b.
zQUAT QuatMul(const zQUAT& a, const zQUAT& b)
{
    return zQUAT(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                 a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                 a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

zQUAT Conjugate(const zQUAT& q)
{
    return zQUAT(-q.x, -q.y, -q.z, q.w);
}

bool IsIdentity(const zQUAT& q)
{
    return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1;
}

bool IsZero(const zVEC3& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

zVEC3 Mix(const zVEC3& a, const zVEC3& b, float t)
{
    return a + (b - a) * t;
}

zQUAT SlerpOf(const zQUAT& a, const zQUAT& b, float t)
{
    zQUAT q;
    q.Slerp(t, a, b);
    return q;
}

} // namespace

// ----------------------------------------------------------------------------
//  ProcessAniFrame
// ----------------------------------------------------------------------------
void zCModel::ProcessAniFrame()
{
    const int frameTimeMs = int(zframeClock.frameTime);
    if (frameTimeMs == 0)
        return;
    PrefetchFrameData();
    occuredAniEvents.numInArray = 0;
    eventsTaken = 0;
    vobRotValid = 0;
    vobTrans = zVEC3(0, 0, 0);
    const float frameTime = zframeClock.frameTimeFloat;

    const bool farIdle = modelDistToCam > 1000 && numActiveAnis == 1 &&
                         (aniChannels[0]->protoAni->aniFlags & zCModelAni::zMDL_ANIFLAG_IDLE);
    if (farIdle) {
        isFlying = 0;
    } else {
        const bool interpAllowed = isVisible && modelDistToCam < 2000 && smoothAnis;
        int flying = 0;
        for (int a = 0; a < numActiveAnis; a++) {
            zCModelAniInst* inst = aniChannels[a];
            zCModelAni* ani = inst->protoAni;
            const bool move = (ani->aniFlags & (zCModelAni::zMDL_ANIFLAG_ROTATE | zCModelAni::zMDL_ANIFLAG_MOVE)) != 0;
            if (ani->aniFlags & zCModelAni::zMDL_ANIFLAG_FLY)
                flying = 1;
            int f = int(inst->actFrame);

            // Random anis; a list whose weights sum to nothing starts nothing.
            if (inst->randAniList.GetNumInArray() > 0 && randomAnisEnabled) {
                if (inst->randAniTimer > 0) {
                    inst->randAniTimer -= float(frameTimeMs);
                } else {
                    if (inst->randAniProbSum > 0) {
                        const int r = zRand() % inst->randAniProbSum;
                        int sum = 0;
                        for (int k = 0; k < inst->randAniList.GetNumInArray(); k++) {
                            sum += inst->randAniList[k].weight;
                            if (r < sum) {
                                StartAniInst(inst->randAniList[k].aniInst, zMDL_STARTANI_DEFAULT);
                                break;
                            }
                        }
                    }
                    const float freq = inst->randAniFreq;
                    inst->randAniTimer =
                        (freq + (float(zRand()) * 2.0f / 32767.0f - 1.0f) * freq * 0.5f) * 1000.0f;
                }
            }
            DoAniEvents(inst);

            const float oldFrame = inst->actFrame;
            const float delta = ani->fpsRate * 0.001f * float(inst->direction) * frameTime;
            inst->rootWeight = 0;
            inst->actFrame += delta;
            if (f < 0)
                f = 0;
            if (f >= ani->numFrames)
                f = ani->numFrames - 1;

            bool interp = false, wrapped = false;
            float t = 0;
            int next = f;
            if (interpAllowed && delta < 1.0f && ani->numFrames > 1) {
                const bool loops = inst->nextAni == inst;
                if (inst->direction == 1) {
                    t = oldFrame - std::floor(oldFrame);
                    if (f + 1 < ani->numFrames) {
                        next = f + 1;
                        interp = true;
                    } else if (loops) {
                        next = 0;
                        interp = wrapped = true;
                    }
                } else if (inst->direction == -1) {
                    t = 1.0f - (oldFrame - std::floor(oldFrame));
                    if (f - 1 >= 0) {
                        next = f - 1;
                        interp = true;
                    } else if (loops) {
                        next = ani->numFrames - 1;
                        interp = wrapped = true;
                    }
                }
            }
            inst->rootStepInterp = interp;
            if (ani->aniType == zCModelAni::zMDL_ANI_TYPE_COMB)
                inst->CombineAni(this, f, interp ? next : -1);
            if (ani->aniSamples)
                ProcessAniNodes(inst, f, next, interp, wrapped, t, move);
        }
        isFlying = flying;
        BlendRootMotion();
        BlendNodes();

        for (int a = 0; a < numActiveAnis;) {
            zCModelAniInst* inst = aniChannels[a];
            int wrapped = 0;
            HandleAniEnd(inst, wrapped);
            if (inst->IsActive()) {
                const zCModelAni* ani = inst->protoAni;
                if (int(inst->actFrame) >= ani->numFrames) {
                    inst->actFrame = float(ani->numFrames) - 0.0001f;
                    zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: MDL: ..warn.. actFrame beyond, ani: " + ani->aniName);
                } else if (inst->actFrame < 0) {
                    inst->actFrame = 0;
                    zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: MDL: ..warn.. actFrame <0, ani: " + ani->aniName);
                }
            }
            if (a < numActiveAnis && aniChannels[a] == inst)
                a++;
        }
    }

    modelDistToCam = 999999.0f;
    if (modelScaleOn) {
        rootPosLocal = zVEC3(rootPosLocal.x * modelScale.x, rootPosLocal.y * modelScale.y, rootPosLocal.z * modelScale.z);
        vobTrans = zVEC3(vobTrans.x * modelScale.x, vobTrans.y * modelScale.y, vobTrans.z * modelScale.z);
    }
    vobTrans = zVEC3(vobTrans.x * rootPosTransScale.x, vobTrans.y * rootPosTransScale.y,
                     vobTrans.z * rootPosTransScale.z);
    if (vobTrans * vobTrans > 100.0f)
        lastLargeDelta = vobTrans;
    velocityIndex = (velocityIndex + 1) % zMDL_VELRING;
    velocityRing[velocityIndex] = vobTrans * (1000.0f / frameTime);
}

// The memory the frame needs, asked for at once before any of it is used:
// the active instances and the first node slots of the frame array (the
// node loop asks for the rest a few nodes ahead; it finds them in the array,
// in the node list's order, without reading the list). Without this a model
// far from the cache would wait for each of them in turn.
//
// A prefetch whose page is not in the address cache may be dropped (no page
// walk is made for it), and the node states of a model cover several pages:
// one byte of each such page and of each instance is read first. These reads
// go out together, so the model waits about once for all its pages, and the
// prefetches after them are not lost.
void zCModel::PrefetchFrameData() const
{
    constexpr size_t kPage = 4096;
    unsigned touched = 0;
    auto touchPages = [&touched](const void* first, size_t bytes) {
        const char* p = static_cast<const char*>(first);
        const char* end = p + bytes;
        for (; p < end; p += kPage - (reinterpret_cast<uintptr_t>(p) & (kPage - 1)))
            touched += *reinterpret_cast<const volatile unsigned char*>(p);
        touched += *reinterpret_cast<const volatile unsigned char*>(end - 1);
    };
    for (int a = 0; a < numActiveAnis; a++)
        touchPages(aniChannels[a], sizeof(zCModelAniInst));
    if (numNodeStates > 0) {
        touchPages(nodeFrameBlock, sizeof(zTModelNodeFrame) * size_t(numNodeStates));
        if (numActiveAnis > 1)                                  // only then are the node states read
            touchPages(nodeStateBlock, sizeof(zCModelNodeState) * size_t(numNodeStates));
    }
    asm volatile("" ::"r"(touched));
    PrefetchFrameAhead();
}

void zCModel::ProcessAniNodes(zCModelAniInst* inst, int f, int next, bool interp, bool wrapped, float t, bool move)
{
    zCModelAni* ani = inst->protoAni;
    // What the frame touches of the node of sample k: its slot in the frame
    // array (which may cross a line) and, where nodes hold several entries,
    // the node state's lines that hold them. The first few are asked for at
    // once, the rest a few nodes ahead.
    constexpr int kPrefetchAhead = kNodeStatePrefetchNodes;
    const int numNodes = nodeList.GetNumInArray();
    // Where nodes hold several entries, each active ani has about one: the
    // lines up to the last of them (the list starts on the node's first line).
    // Asked for on the first ani's pass; the later ones find them in the cache.
    const int numEntries = numActiveAnis > 1 && inst == aniChannels[0]
                               ? std::min<int>(numActiveAnis, zCModelNodeState::zMDL_MAX_ANIS_PER_NODE)
                               : 0;
    auto prefetchNode = [&](int k) {
        const int idx = ani->nodeIndexList[k];
        if (idx < 0 || idx >= numNodes)
            return;
        const char* p = reinterpret_cast<const char*>(&nodeFrameBlock[idx]);
        __builtin_prefetch(p, 1);
        __builtin_prefetch(p + sizeof(zTModelNodeFrame) - 1, 1);
        if (numEntries > 0) {
            const zCModelNodeState& node = nodeStateBlock[idx];
            const char* e = reinterpret_cast<const char*>(&node);
            const char* end = reinterpret_cast<const char*>(&node.nodeAniList[numEntries]);
            for (; e < end; e += 64)
                __builtin_prefetch(e, 1);
        }
    };
    for (int k = 0; k < kPrefetchAhead && k < ani->numNodes; k++)
        prefetchNode(k);
    for (int k = 0; k < ani->numNodes; k++) {
        if (k + kPrefetchAhead < ani->numNodes)
            prefetchNode(k + kPrefetchAhead);
        const int idx = ani->nodeIndexList[k];
        if (idx < 0 || idx >= numNodes)
            continue;
        zTModelNodeFrame& slot = nodeFrameBlock[idx];          // nodeList[idx]'s, without reading the list
        const zTMdl_AniSample& cur = ani->GetSample(f, k);
        const zQUAT rot = interp ? SlerpOf(cur.rotation, ani->GetSample(next, k).rotation, t) : cur.rotation;
        int entry = -1;
        if (slot.numNodeAnis == 1) {
            zQuatToMatrix(rot, slot.trafo);
        } else {
            zCModelNodeState* node = &nodeStateBlock[idx];
            entry = node->FindAni(inst);
            if (entry < 0)
                continue;
            node->nodeAniList[entry].quat = rot;
        }
        if (move && !slot.parentNode)
            RootMotionStep(inst, &nodeStateBlock[idx], entry, k, f, next, interp, wrapped, t, rot);
        else
            slot.trafo.SetTranslation(cur.position);
    }
}

void zCModel::RootMotionStep(zCModelAniInst* inst, zCModelNodeState* node, int entry, int k, int f, int next,
                             bool interp, bool wrapped, float t, const zQUAT& rot)
{
    zCModelAni* ani = inst->protoAni;
    zMAT4& trafo = nodeFrameBlock[node - nodeStateBlock].trafo;    // node->trafo, without a look at the node
    trafo.SetTranslation(zVEC3(0, 0, 0));
    if (interp && wrapped) {
        const zVEC3 d = inst->rootPosLast - inst->rootPosStart;
        inst->rootPosStart = inst->rootPosLast;
        inst->rootPosLast = inst->rootPosLast + d;
    } else if (interp) {
        inst->rootPosStart = inst->rootPosLast;
        inst->rootPosLast = Mix(ani->GetSample(f, k).position, ani->GetSample(next, k).position, t);
    } else {
        inst->rootPosStart = inst->rootPosLast;
        inst->rootPosLast = ani->GetSample(f, k).position;
    }
    rootPosLocal = inst->rootPosLast;
    if (entry < 0) {
        if (ani->aniFlags & zCModelAni::zMDL_ANIFLAG_MOVE)
            vobTrans = inst->rootPosLast - inst->rootPosStart;
    } else {
        inst->rootWeight = node->nodeAniList[entry].weight;
    }
    if (!(ani->aniFlags & zCModelAni::zMDL_ANIFLAG_ROTATE))
        return;
    inst->rootRotLast = inst->rootRotCurrent;
    inst->rootRotCurrent = rot;
    if (inst->firstFrame) {
        inst->rootRotBase = rot;
        inst->firstFrame = 0;
        return;
    }
    if (entry < 0) {
        vobRot = QuatMul(Conjugate(inst->rootRotLast), inst->rootRotCurrent);
        zQuatToMatrix(inst->rootRotBase, trafo);
    } else {
        node->nodeAniList[entry].quat = inst->rootRotBase;
    }
    vobRotValid = 1;
}

// ----------------------------------------------------------------------------
//  The end of an ani
// ----------------------------------------------------------------------------
void zCModel::HandleAniEnd(zCModelAniInst* inst, int& wrapped)
{
    zCModelAni* ani = inst->protoAni;
    const int n = ani->numFrames;
    zCModelAniInst* next = inst->queueAni ? inst->queueAni : inst->nextAni;
    const bool forward = inst->actFrame >= float(n);
    const bool backward = inst->actFrame < 0;
    wrapped = 0;
    if (!forward && !backward)
        return;
    wrapped = 1;
    DoAniEvents(inst);
    const float restFrame = forward ? float(n) - 0.0001f : 0.0f;
    int passes = 0;                                             // loop passes run through in this step
    if (next == inst) {
        if (inst->IsFadingOut()) {
            inst->direction = 0;
            inst->actFrame = restFrame;
        } else if (forward) {
            for (; inst->actFrame >= float(n); passes++)
                inst->actFrame -= float(n);
            inst->aniEventIndex = 0;
        } else {
            for (; inst->actFrame < 0; passes++)
                inst->actFrame += float(n);
            inst->aniEventIndex = uint8_t(ani->numAniEvents - 1);
        }
    } else if (next) {
        if (!inst->IsFadingOut()) {
            if (inst->GetBlendOutSpeed() == -std::numeric_limits<float>::max() &&
                next->GetBlendInSpeed() == std::numeric_limits<float>::max()) {
                StartAniInst(next, zMDL_STARTANI_FORCE);
            } else {
                BlendOutAni(inst);
                StartAniInst(next, zMDL_STARTANI_CONT);
            }
        }
        inst->direction = 0;
        inst->actFrame = restFrame;
    } else if (numActiveAnis > 1) {
        BlendOutAni(inst);
        inst->direction = 0;
        inst->actFrame = restFrame;
    } else {
        StopAniInst(inst, 1);
    }

    if (ani->rootNodeIndex < 0 || !ani->aniSamples || n <= 0)
        return;
    if (passes > 0 && !inst->rootStepInterp) {
        // Whole sample rows: the next step runs from the last row taken to the
        // loop's end (its seam moves as far as its last row does), then from
        // the first row to the new one. Moving the root back by the loop's
        // length per pass makes the next step exactly that.
        const int r = ani->rootNodeIndex;
        const zVEC3 last = ani->GetSample(n - 1, r).position;
        const zVEC3 seam = n > 1 ? last - ani->GetSample(n - 2, r).position : zVEC3(0, 0, 0);
        zVEC3 loop = (last + seam - ani->GetSample(0, r).position) * float(passes);
        if (!forward)
            loop = zVEC3(0, 0, 0) - loop;
        inst->rootPosStart = inst->rootPosStart - loop;
        inst->rootPosLast = inst->rootPosLast - loop;
        return;
    }
    // Re-base the root so that the step after the wrap repeats the one before.
    {
        const zVEC3 d = inst->rootPosLast - inst->rootPosStart;
        int frame = int(std::floor(inst->actFrame));
        if (frame >= n)
            frame = n - 1;
        if (frame < 0)
            frame = 0;
        inst->rootPosStart = inst->rootPosLast = ani->GetSample(frame, ani->rootNodeIndex).position;
        inst->rootPosLast = inst->rootPosLast - d;
    }
}

// ----------------------------------------------------------------------------
//  Root motion of several anis
// ----------------------------------------------------------------------------
void zCModel::BlendRootMotion()
{
    if (numActiveAnis < 2)
        return;
    zVEC3 trans[zMDL_MAX_ANIS_PARALLEL];
    zQUAT rot[zMDL_MAX_ANIS_PARALLEL];
    float weight[zMDL_MAX_ANIS_PARALLEL];
    int n = 0;
    for (int a = 0; a < numActiveAnis; a++) {
        zCModelAniInst* inst = aniChannels[a];
        if (!(inst->rootWeight > 0))
            continue;
        const uint8_t fl = inst->protoAni->aniFlags;
        trans[n] = (fl & zCModelAni::zMDL_ANIFLAG_MOVE) ? inst->rootPosLast - inst->rootPosStart : zVEC3(0, 0, 0);
        rot[n] = vobRotValid && (fl & zCModelAni::zMDL_ANIFLAG_ROTATE)
                     ? QuatMul(Conjugate(inst->rootRotLast), inst->rootRotCurrent)
                     : zQUAT(0, 0, 0, 1);
        weight[n] = inst->rootWeight;
        n++;
    }
    if (n == 0)
        return;
    while (n > 1) {
        int m = 0;
        for (int i = 0; i + 1 < n; i += 2) {
            const float s = weight[i] + weight[i + 1];
            const float t = zMdlEaseWeight(s == 0 ? 0.5f : weight[i + 1] / s);
            trans[m] = IsZero(trans[i]) ? trans[i + 1] : IsZero(trans[i + 1]) ? trans[i] : Mix(trans[i], trans[i + 1], t);
            if (vobRotValid)
                rot[m] = IsIdentity(rot[i]) ? rot[i + 1] : IsIdentity(rot[i + 1]) ? rot[i] : SlerpOf(rot[i], rot[i + 1], t);
            weight[m] = s;
            m++;
        }
        if (n & 1) {
            trans[m] = trans[n - 1];
            rot[m] = rot[n - 1];
            weight[m] = weight[n - 1];
            m++;
        }
        n = m;
    }
    vobTrans = trans[0];
    if (vobRotValid)
        vobRot = rot[0];
}

// ----------------------------------------------------------------------------
//  Comb anis: samples from two, three, four or nine component anis
// ----------------------------------------------------------------------------
void zCModelAniInst::CombineAni(zCModel* model, int frameA, int frameB)
{
    zCModelAni* ani = protoAni;
    const int n = ani->combAniList.GetNumInArray();
    const float x = combineX, y = combineY;
    zCModelAni* part[4] = {};
    float w = 0, rowW = 0, colW = 0;
    bool grid = false;
    auto pick = [&](int a, int b, int c, int d) {
        part[0] = ani->combAniList[a];
        part[1] = ani->combAniList[b];
        part[2] = c >= 0 ? ani->combAniList[c] : nullptr;
        part[3] = d >= 0 ? ani->combAniList[d] : nullptr;
    };
    if (n == 2) {
        pick(0, 1, -1, -1);
        w = y;
    } else if (n == 3) {
        if (y < 0.5f) {
            pick(0, 1, -1, -1);
            w = 2 * y;
        } else {
            pick(1, 2, -1, -1);
            w = 2 * (y - 0.5f);
        }
    } else if (n == 4) {
        pick(0, 1, 2, 3);
        rowW = y;
        colW = x;
        grid = true;
    } else if (n == 9) {
        const int c = (x < 0.5f ? 0 : 1) + (y < 0.5f ? 0 : 3);
        pick(c, c + 1, c + 3, c + 4);
        colW = x < 0.5f ? 2 * x : 2 * (x - 0.5f);
        rowW = y < 0.5f ? 2 * y : 2 * (y - 0.5f);
        grid = true;
    } else {
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID,
                     "D: zModel(zCModelAniInst::CombineAni): illegal # of combineAnis: " + zTEXT(n) + ", Ani:" +
                         ani->aniName);
        return;
    }
    for (int i = 0; i < 4; i++)
        if ((i < 2 || grid) && (!part[i] || !part[i]->aniSamples || part[i]->numNodes != ani->numNodes ||
                                part[i]->numFrames != ani->numFrames))
            return;                                             // parts without samples: nothing to combine
    if (!ani->aniSamples)
        return;
    const int frames[2] = { frameA, frameB };
    for (int fi = 0; fi < 2; fi++) {
        const int f = frames[fi];
        if (f < 0 || f >= ani->numFrames)
            continue;
        for (int k = 0; k < ani->numNodes; k++) {
            const int idx = ani->nodeIndexList[k];
            const bool root = idx >= 0 && idx < model->nodeList.GetNumInArray() && !model->nodeList[idx]->parentNode;
            zTMdl_AniSample& out = ani->GetSample(f, k);
            const zTMdl_AniSample& a0 = part[0]->GetSample(f, k);
            const zTMdl_AniSample& a1 = part[1]->GetSample(f, k);
            if (!grid) {
                out.rotation = SlerpOf(a0.rotation, a1.rotation, w);
                if (root)
                    out.position = Mix(a0.position, a1.position, w);
                continue;
            }
            const zTMdl_AniSample& a2 = part[2]->GetSample(f, k);
            const zTMdl_AniSample& a3 = part[3]->GetSample(f, k);
            out.rotation = SlerpOf(SlerpOf(a0.rotation, a2.rotation, rowW), SlerpOf(a1.rotation, a3.rotation, rowW), colW);
            if (root)
                out.position = Mix(Mix(a0.position, a2.position, rowW), Mix(a1.position, a3.position, rowW), colW);
        }
    }
}
