// ============================================================================
//  zMorphMesh.cpp - the morph-mesh visual
//
//  Each render advances the active instances by the frame time (blend in,
//  hold, blend out; frames in order or at random), starts at most one random
//  animation, rebuilds the shared mesh's vertex positions from the base shape
//  and the eased, weighted offsets, and draws the mesh. The vertices stay
//  valid only until another morph mesh of the prototype renders.
// ============================================================================
#include "zMorphMesh.h"

#include "zCamera.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRandom.h"
#include "zRenderer.h"
#include "z3d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Blends vertex animations into a mesh that visuals of one prototype share. The instances in
// aniChannels stay sorted by layer, and a frame has a fixed order: AdvanceAnis moves weights and
// frames, CalcMorphedVerts turns them into positions, DrawMesh projects and draws. The blending
// itself is split into a plan, rebuilt when the list of animations or the mesh size changes, and a
// run that reads the current weights and frames. The prototype records which vertices the last
// morph left off their base, so that the next one restores no more than it must.
zCLASS_DEFINITION(zCMorphMesh)

namespace {
const zTClassEntry s_morphClasses[] = {
    zCLASS_ENTRY(zCMorphMesh, zCVisual, 0),
};

// The negated test sends NaN to 0 along with the negative values.
inline float ClampScreen(float value, float largest)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > largest ? largest : value;
}
} // namespace

std::span<const zTClassEntry> zGetMorphMeshClassList()
{
    return s_morphClasses;
}

float zMorphEaseWeight(float w)
{
    const float pi = 3.1415927f, halfPi = 1.5707964f;
    const float s = (std::sin(w * pi - halfPi) + 1.0f) * 0.5f;
    return (std::sin(s * pi - halfPi) + 1.0f) * 0.5f;
}

// ----------------------------------------------------------------------------
//  Life
// ----------------------------------------------------------------------------
zCMorphMesh::zCMorphMesh()
{
    // LightNodes in the model code takes only visuals of the plain mesh kind, so a morph mesh on a
    // node is passed over there.
    visualKind = zVISUAL_KIND_MORPHMESH;
}

zCMorphMesh::zCMorphMesh(zCMorphMeshProto* proto) : zCMorphMesh()
{
    // A null prototype leaves an empty visual; GetBBox3D, FindAni and CalcMorphedVerts test for
    // that.
    if (!proto)
        return;
    // The mesh gets a reference of its own besides the prototype's; the destructor gives back
    // both.
    morphProto = proto->AddRef();
    morphMesh = proto->refMesh;
    if (morphMesh)
        morphMesh->AddRef();
}

zCMorphMesh::~zCMorphMesh()
{
    // The instances belong to this visual; the animations they point at do not and are left alone.
    for (int i = 0; i < aniChannels.GetNumInArray(); i++)
        delete aniChannels[i];
    if (morphMesh)
        morphMesh->Release();
    if (morphProto)
        morphProto->Release();
}

zCMorphMesh* zCMorphMesh::Load(const zTEXT& fileName)
{
    zCMorphMeshProto* proto = zCMorphMeshProto::Load(fileName);
    if (!proto)
        return nullptr;
    // Must come before the Release below: the constructor takes its reference while the one from
    // Load still keeps the prototype alive.
    zCMorphMesh* mesh = new zCMorphMesh(proto);
    proto->Release();                                           // the visual holds its own
    return mesh;
}

zAABB3D zCMorphMesh::GetBBox3D()
{
    return morphMesh ? morphMesh->bbox3D : zAABB3D{};
}

zTEXT zCMorphMesh::GetVisualName()
{
    return morphProto ? morphProto->GetName() : zTEXT();
}

// ----------------------------------------------------------------------------
//  Animations
// ----------------------------------------------------------------------------
zCMorphAni* zCMorphMesh::FindAni(const zTEXT& name) const
{
    return morphProto ? morphProto->FindAni(name) : nullptr;
}

void zCMorphMesh::StartAni(const zTEXT& name, float weight, float holdTime)
{
    // An unknown name gives null, which the overload below ignores.
    StartAni(FindAni(name), weight, holdTime);
}

void zCMorphMesh::StartAni(zCMorphAni* ani, float weight, float holdTime)
{
    if (!ani)
        return;
    // A reference shape gets no instance, so weight and holdTime have no effect. It replaces the
    // previous shape and serves as the base in CalcMorphedVerts.
    if (ani->flags & zCMorphAni::zMORPH_FLAG_REFSHAPE) {
        refShapeAni = ani;
        return;
    }
    bool found = false;
    int insertAt = aniChannels.GetNumInArray();
    for (int i = 0; i < aniChannels.GetNumInArray(); i++) {
        zTMorphAniInst* inst = aniChannels[i];
        if (inst->ani == ani) {
            // An animation already running is not started twice. One that was fading out turns
            // round from its current weight; the new weight and hold time are not taken over.
            if (inst->state == zMORPH_BLEND_OUT)
                inst->state = zMORPH_BLEND_IN;
            found = true;
            continue;
        }
        if (inst->ani->layer == ani->layer) {
            // One animation per layer is meant to remain, so the others in this layer fade out
            // while the new one fades in.
            inst->state = zMORPH_BLEND_OUT;
        } else if (inst->ani->layer > ani->layer) {
            // The list is sorted by layer, so nothing beyond this point can share the layer. With
            // layers 1, 1, 3 a start in layer 2 goes to index 2.
            insertAt = i;
            break;
        }
    }
    if (found)
        return;
    zTMorphAniInst* inst = new zTMorphAniInst;
    inst->ani = ani;
    inst->weightDest = weight;
    inst->blendInSpeed = ani->blendInSpeed;
    inst->blendOutSpeed = ani->blendOutSpeed;
    // -2 stands for the animation's own hold time; the exact comparison works because callers pass
    // that very constant.
    inst->holdTime = holdTime == -2.0f ? ani->holdTime : holdTime;
    aniChannels.Append(nullptr);
    // Shifts from the end downwards; going upwards would copy one pointer over all the later ones.
    // The null just appended is always overwritten.
    for (int k = aniChannels.GetNumInArray() - 1; k > insertAt; k--)
        aniChannels[k] = aniChannels[k - 1];
    aniChannels[insertAt] = inst;
}

// Removes the instance at once, without a fade. Stopping at the first match is enough because
// StartAni keeps at most one instance per animation.
void zCMorphMesh::StopAni(zCMorphAni* ani)
{
    for (int i = 0; i < aniChannels.GetNumInArray(); i++)
        if (aniChannels[i]->ani == ani) {
            delete aniChannels[i];
            aniChannels.RemoveIndex(i);
            return;
        }
}

void zCMorphMesh::AddRandAni(zCMorphAni* ani, float intervalA, float varA, float intervalB, float varB, float probA)
{
    if (!ani)
        return;
    zTMorphRandAni rec;
    // The first wait is twice intervalB, without variation: an interval of 3 gives 6000 in the
    // unit of the frame time, where ProcessRandAnis would use about 3000.
    rec.timer = intervalB * 2000.0f;
    rec.ani = ani;
    rec.intervalA = intervalA;
    rec.varA = varA;
    rec.intervalB = intervalB;
    rec.varB = varB;
    rec.probA = probA;
    randAniList.Append(rec);
}

void zCMorphMesh::AdvanceAnis()
{
    const float dt = zframeClock.frameTimeFloat;
    for (int i = 0; i < aniChannels.GetNumInArray();) {
        zTMorphAniInst* inst = aniChannels[i];
        zCMorphAni* ani = inst->ani;
        switch (inst->state) {
        case zMORPH_BLEND_IN:
            // Speeds are weight per unit of frame time. The sum is cut to weightDest, so a long
            // frame cannot overshoot it.
            inst->weight += dt * inst->blendInSpeed;
            if (inst->weight >= inst->weightDest) {
                inst->weight = inst->weightDest;
                inst->state = zMORPH_HOLD;
            }
            break;
        case zMORPH_HOLD:
            // With the hold flag the instance stays until StopAni removes it or another start in
            // its layer fades it out. Otherwise the time runs down first, and a later frame
            // switches to the fade.
            if (!(ani->flags & zCMorphAni::zMORPH_FLAG_HOLD)) {
                if (inst->holdTime > 0)
                    inst->holdTime -= dt;
                else
                    inst->state = zMORPH_BLEND_OUT;
            }
            break;
        default:
            // blendOutSpeed is added, so it has to be negative for the weight to fall.
            inst->weight += dt * inst->blendOutSpeed;
            // Also true for a NaN weight, so such an instance goes too. The index is not advanced,
            // because the next instance has moved into this slot.
            if (!(inst->weight > 0)) {
                delete inst;
                aniChannels.RemoveIndex(i);
                continue;
            }
            break;
        }
        if (ani->numFrames > 1) {
            const float n = float(ani->numFrames);
            // With 10 frames, a position of 9.5 and a step of 0.8 the sum 10.3 wraps to 0.3: frame
            // 0, next frame 1, fraction 0.3.
            float pos = inst->actFrame + dt * ani->speed;
            if (pos >= n)
                pos = std::fmod(pos, n);                        // the same as subtracting n until below it
            if (!(pos >= 0 && pos < n))
                pos = 0;                                        // a speed that is no number
            const int f = int(pos);
            inst->frac = pos - float(f);
            if (!(ani->flags & zCMorphAni::zMORPH_FLAG_RANDOM)) {
                inst->actFrame = pos;
                inst->frame = f;
                // The last frame blends towards frame 0, which closes the loop.
                inst->nextFrame = f + 1 >= ani->numFrames ? 0 : f + 1;
            } else if (f == inst->frame) {
                inst->actFrame = pos;
            } else {
                // The random target of the last stretch becomes the current frame, so the shape
                // goes on from where the blend had arrived instead of jumping. actFrame is moved
                // there as well, or the next call would see another frame change at once.
                inst->frame = inst->nextFrame;
                inst->actFrame = float(inst->frame) + inst->frac;
                // Draws until the target differs from the current frame; that can end because
                // numFrames is above 1 here.
                do
                    inst->nextFrame = zRand() % ani->numFrames;
                while (inst->nextFrame == inst->frame);
            }
        }
        i++;
    }
    // Runs after the loop, so an animation started here is first advanced in the next frame.
    ProcessRandAnis(dt);
}

void zCMorphMesh::ProcessRandAnis(float dt)
{
    for (int i = 0; i < randAniList.GetNumInArray(); i++) {
        zTMorphRandAni& rec = randAniList[i];
        rec.timer -= dt;
        // A timer that has not run below zero only counts down.
        if (rec.timer >= 0)
            continue;
        // Random values from 0 to 32767 give a weight from 0.6 to 1.0; -2 asks for the animation's
        // own hold time.
        StartAni(rec.ani, 0.6f + float(zRand()) * 0.4f / 32767.0f, -2.0f);
        const bool useA = float(zRand()) / 32767.0f < rec.probA;
        // Spans -1 to 1, so an interval of 5 with a variation of 2 gives a wait between 3000 and
        // 7000.
        const float spread = (float(zRand()) - 16383.5f) * 2.0f / 32767.0f;
        rec.timer = useA ? (spread * rec.varA + rec.intervalA) * 1000.0f : (spread * rec.varB + rec.intervalB) * 1000.0f;
        // Leaving here limits the call to one start; the records behind this one are not counted
        // down in this frame.
        return;
    }
}

namespace {

// Blend plans made in this run: each takes the next stamp (main thread only).
uint64_t s_blendStampCtr = 0;

// The runs of an instance's steps, in the order they go: the vertex's first
// blend with more to come (from 0, into the scratch), one between (from the
// scratch, into it), the last of several (from the scratch, into the mesh),
// its only blend (from 0, into the mesh).
enum { zBLEND_FIRST, zBLEND_AGAIN, zBLEND_LAST, zBLEND_ONLY, zBLEND_NUM_RUNS };

// One instance's frames and factors: each listed vertex becomes
// d * (a + (b - a) * t) + k * what it was (0 at its first blend).
struct zTBlendFrames {
    // Both point at three floats per listed vertex, indexed by the position in the animation's
    // list and not by the mesh vertex.
    const float*    a;
    const float*    b;
    float           d, k, t;
    int             lastEntry;                                  // its fourth float lies beyond the frame
};

// A blended vertex into the mesh: the sum plus its base (0 past the
// reference positions).
inline void PutBlended(zVEC3& dst, const float* sum, const zVEC3* ref, int numRef, int v)
{
    // The range test also covers a null ref, which comes with numRef 0 and is then not read.
    const zVEC3 base = v < numRef ? ref[v] : zVEC3(0, 0, 0);
    dst = zVEC3(sum[0] + base.x, sum[1] + base.y, sum[2] + base.z);
}

// The steps of one run. Four lanes at a time, each doing the very operations
// of the plain loop, so the values are the same; the fourth lane (the next
// listed vertex's first float of the frames, the next vertex's of the
// scratch, which holds one float more, and of the base) is worked but never
// stored. A first blend adds k times 0, worked once.
template <bool kFromScratch, bool kIntoMesh, class Step>
void RunSteps(const Step* step, const Step* end, const zTBlendFrames f, float* scratch, zCMeshVertex* const* verts,
              const zVEC3* ref, int numRef)
{
#if defined(__SSE2__)
    const __m128 dd = _mm_set1_ps(f.d), kk = _mm_set1_ps(f.k), tt = _mm_set1_ps(f.t);
    const __m128 fromZero = _mm_mul_ps(kk, _mm_setzero_ps());
    for (; step < end; step++) {
        const float* a = f.a + size_t(step->entry) * 3;
        const float* b = f.b + size_t(step->entry) * 3;
        // A four-float load at the last entry would run past the frame's data, so that entry is
        // read as three floats and a zero.
        const bool inFrame = step->entry != f.lastEntry;
        const __m128 aa = inFrame ? _mm_loadu_ps(a) : _mm_setr_ps(a[0], a[1], a[2], 0.0f);
        const __m128 bb = inFrame ? _mm_loadu_ps(b) : _mm_setr_ps(b[0], b[1], b[2], 0.0f);
        const __m128 value = _mm_mul_ps(dd, _mm_add_ps(aa, _mm_mul_ps(_mm_sub_ps(bb, aa), tt)));
        const int v = step->vert;
        float* p = scratch + size_t(v) * 3;
        // With 10 vertices the last one starts at float 27 and the load reads floats 27 to 30,
        // which is why the scratch holds 31.
        __m128 x = _mm_add_ps(value, kFromScratch ? _mm_mul_ps(kk, _mm_loadu_ps(p)) : fromZero);
        float* dst = p;
        if (kIntoMesh) {
            dst = &verts[v]->position.x;
            // Loading ref[v] as four floats reaches into ref[v + 1]. For the last reference
            // position and for vertices beyond it the sum goes through PutBlended instead.
            if (v + 1 >= numRef) {
                float sum[4];
                _mm_storeu_ps(sum, x);
                PutBlended(verts[v]->position, sum, ref, numRef, v);
                continue;
            }
            x = _mm_add_ps(x, _mm_loadu_ps(&ref[v].x));
        }
        // Writes two floats, then the third on its own. A four-float store would overwrite the
        // next vertex's x in the scratch, or whatever follows position in a mesh vertex.
        _mm_storel_pi(reinterpret_cast<__m64*>(dst), x);
        _mm_store_ss(dst + 2, _mm_movehl_ps(x, x));
    }
#else
    // The same product as in the vector branch, so both give equal values.
    const float fromZero = f.k * 0.0f;
    for (; step < end; step++) {
        const size_t e = size_t(step->entry) * 3;
        float* p = scratch + size_t(step->vert) * 3;
        float x[3];
        for (int c = 0; c < 3; c++)
            x[c] = f.d * (f.a[e + c] + (f.b[e + c] - f.a[e + c]) * f.t) + (kFromScratch ? f.k * p[c] : fromZero);
        if (kIntoMesh)
            PutBlended(verts[step->vert]->position, x, ref, numRef, step->vert);
        else
            std::memcpy(p, x, sizeof x);
    }
#endif
}

} // namespace

// Weights and frames are not compared, as RunBlendPlan reads them afresh. The sizes are tested
// first so that the loop can index both lists.
bool zCMorphMesh::BlendPlanFits(int numVert) const
{
    if (numVert != blendKeyVerts || size_t(aniChannels.GetNumInArray()) != blendKey.size())
        return false;
    for (size_t i = 0; i < blendKey.size(); i++) {
        const zCMorphAni* ani = aniChannels[int(i)]->ani;
        const zTBlendKey& key = blendKey[i];
        // key.ani is only compared, never read through, because the animation it was made from may
        // be gone by now.
        if (ani != key.ani || ani->serial != key.serial || ani->vertIndexList.data() != key.list ||
            ani->numVert != key.count)
            return false;
    }
    return true;
}

// Two passes over the lists: the first counts how often each vertex is blended, the second uses
// the counts to put each step into its run. Keys, runs and weights follow the order of
// aniChannels.
void zCMorphMesh::MakeBlendPlan(int numVert)
{
    const int numInst = aniChannels.GetNumInArray();
    blendKey.clear();
    blendKeyVerts = numVert;
    blendWideSteps.clear();
    // Run r of instance i starts at entry 4 * i + r and ends where the next entry starts; the
    // extra entry closes the last run. Two instances need 9 entries.
    blendRuns.assign(size_t(numInst) * zBLEND_NUM_RUNS + 1, 0);
    blendWeights.clear();
    // A fresh stamp tells PutBackOthers that the set of blended vertices may differ from the last
    // morph's.
    blendStamp = ++s_blendStampCtr;
    // An index outside the mesh (negative or beyond) is passed over.
    auto listOf = [&](const zCMorphAni* ani) {
        // The smaller of the stated count and the list's real size, with a negative count taken as
        // 0.
        const size_t count = std::min(size_t(std::max(ani->numVert, 0)), ani->vertIndexList.size());
        return std::span<const int32_t>(ani->vertIndexList.data(), count);
    };
    std::vector<int> blends(size_t(numVert), 0), done(size_t(numVert), 0);
    for (int i = 0; i < numInst; i++) {
        const zCMorphAni* ani = aniChannels[i]->ani;
        blendKey.push_back({ ani, ani->serial, ani->vertIndexList.data(), ani->numVert });
        const float weight = aniChannels[i]->weight;
        // Stores the bits of the weight next to the eased value, so that the sines are worked
        // again only after a change.
        blendWeights.push_back({ std::bit_cast<uint32_t>(weight), zMorphEaseWeight(weight) });
        for (const int32_t v : listOf(ani))
            if (unsigned(v) < unsigned(numVert))
                blends[size_t(v)]++;
    }
    // One bit per vertex in blocks of 16, rounded up: 20 vertices take 2 blocks, and vertex 20 - 1
    // = 19 is bit 3 of block 1.
    blendedBits.assign((size_t(numVert) + 15) / 16, 0);
    for (int v = 0; v < numVert; v++)
        if (blends[size_t(v)])
            blendedBits[size_t(v) / 16] |= uint16_t(1u << (v % 16));
    std::vector<uint8_t> runOf;
    for (int i = 0; i < numInst; i++) {
        const std::span<const int32_t> list = listOf(aniChannels[i]->ani);
        // The starting value is no run number, so an entry skipped below lands in no run.
        runOf.assign(list.size(), zBLEND_NUM_RUNS);
        for (size_t j = 0; j < list.size(); j++) {
            const int32_t v = list[j];
            if (unsigned(v) >= unsigned(numVert))
                continue;
            // The second test relies on the increment in the first. A vertex blended three times
            // goes FIRST at count 1, AGAIN at 2 and LAST at 3; one blended once is ONLY.
            const bool first = done[size_t(v)]++ == 0, last = done[size_t(v)] == blends[size_t(v)];
            runOf[j] = uint8_t(first ? (last ? zBLEND_ONLY : zBLEND_FIRST) : (last ? zBLEND_LAST : zBLEND_AGAIN));
        }
        // Grouping keeps each vertex's blends in order, even when one animation lists it twice:
        // FIRST is run before AGAIN and AGAIN before LAST, and entries of one run keep their list
        // order.
        for (int run = 0; run < zBLEND_NUM_RUNS; run++) {
            blendRuns[size_t(i) * zBLEND_NUM_RUNS + size_t(run)] = int(blendWideSteps.size());
            for (size_t j = 0; j < list.size(); j++)
                if (runOf[j] == run)
                    blendWideSteps.push_back({ int32_t(j), list[j] });
        }
    }
    blendRuns.back() = int(blendWideSteps.size());
    blendSteps.clear();
    // 65536 vertices still fit, since the highest index is then 65535. List positions must fit 16
    // bits as well.
    const bool narrow = numVert <= 0x10000 && std::all_of(blendWideSteps.begin(), blendWideSteps.end(),
                                                           [](const auto& step) { return step.entry < 0x10000; });
    if (narrow) {
        for (const zTBlendStep<int32_t>& step : blendWideSteps)
            blendSteps.push_back({ uint16_t(step.entry), uint16_t(step.vert) });
        // One of the two step lists is left empty; RunBlendPlan chooses by that.
        blendWideSteps.clear();
    }
}

// Instances must run in the order of the plan, because each later blend works on what the earlier
// ones left in the scratch. The scratch needs no clearing: a vertex's first blend does not read
// it.
void zCMorphMesh::RunBlendPlan(bool intoMesh, const zVEC3* ref, int numRef)
{
    float* scratch = morphVerts.data();
    zCMeshVertex* const* verts = morphMesh->vertList;
    for (int i = 0; i < aniChannels.GetNumInArray(); i++) {
        const zTMorphAniInst* inst = aniChannels[i];
        const zCMorphAni* ani = inst->ani;
        zTBlendWeight& weight = blendWeights[size_t(i)];
        // Compares bits, not values, so an unchanged NaN counts as unchanged too.
        if (weight.weightBits != std::bit_cast<uint32_t>(inst->weight))
            weight = { std::bit_cast<uint32_t>(inst->weight), zMorphEaseWeight(inst->weight) };
        const float d = weight.eased;
        const bool moves = ani->numFrames > 1;
        // A single-frame animation uses frame 0 at both ends with fraction 0, whatever the
        // instance's frame fields say.
        const zTBlendFrames f{ ani->GetFrame(moves ? inst->frame : 0),
                               ani->GetFrame(moves ? inst->nextFrame : 0),
                               d,
                               (ani->flags & zCMorphAni::zMORPH_FLAG_ADDITIVE) ? 1.0f : 1.0f - d,
                               moves ? inst->frac : 0.0f,
                               ani->numVert - 1 };
        const int* run = blendRuns.data() + size_t(i) * zBLEND_NUM_RUNS;
        auto runAll = [&](const auto* steps) {
            auto from = [&](int which) { return steps + run[which]; };
            RunSteps<false, false>(from(zBLEND_FIRST), from(zBLEND_AGAIN), f, scratch, verts, ref, numRef);
            RunSteps<true, false>(from(zBLEND_AGAIN), from(zBLEND_LAST), f, scratch, verts, ref, numRef);
            // With a reference shape the finished sums stay in the scratch, where CalcMorphedVerts
            // adds the shape to them.
            if (intoMesh) {
                RunSteps<true, true>(from(zBLEND_LAST), from(zBLEND_ONLY), f, scratch, verts, ref, numRef);
                RunSteps<false, true>(from(zBLEND_ONLY), from(zBLEND_NUM_RUNS), f, scratch, verts, ref, numRef);
            } else {
                RunSteps<true, false>(from(zBLEND_LAST), from(zBLEND_ONLY), f, scratch, verts, ref, numRef);
                RunSteps<false, false>(from(zBLEND_ONLY), from(zBLEND_NUM_RUNS), f, scratch, verts, ref, numRef);
            }
        };
        if (blendSteps.empty() && !blendWideSteps.empty())
            runAll(blendWideSteps.data());
        else
            runAll(blendSteps.data());
    }
}

// Restores vertices this blend will not write but an earlier morph moved. The records set at the
// end already describe the blend to come, so RunBlendPlan into the mesh has to follow.
void zCMorphMesh::PutBackOthers(const zVEC3* ref, int numRef)
{
    zCMorphMeshProto* proto = morphProto;
    std::vector<uint16_t>& off = proto->offBaseBits;
    // A bit list of another size cannot be matched to this mesh, so every vertex then counts as
    // off its base.
    const bool allOff = proto->allOffBase || off.size() != blendedBits.size();
    if (!allOff && proto->offBaseStamp == blendStamp)
        return;                                                 // the last morph ran this very blend
    zCMeshVertex* const* verts = morphMesh->vertList;
    for (size_t block = 0; block < blendedBits.size(); block++) {
        const int first = int(block) * 16, inMesh = std::min(16, blendKeyVerts - first);
        // Off base, not blended now and inside the mesh: off 0110 and blended 0100 leave 0010, the
        // block's second vertex. With 20 vertices the last block has 4 of them, so its mask is
        // 1111.
        unsigned back = (allOff ? 0xFFFFu : off[block]) & ~unsigned(blendedBits[block]) & ((1u << inMesh) - 1);
        // Each round clears the lowest set bit, so the loop runs once per vertex to restore.
        for (; back; back &= back - 1) {
            const int v = first + std::countr_zero(back);
            verts[v]->position = v < numRef ? ref[v] : zVEC3(0, 0, 0);
        }
    }
    off = blendedBits;
    proto->offBaseStamp = blendStamp;
    proto->allOffBase = 0;
}

void zCMorphMesh::CalcMorphedVerts()
{
    if (!morphMesh || !morphProto)
        return;
    zCMorphMeshProto* proto = morphProto;
    const int numVert = std::max(morphMesh->numVert, 0);
    // Must come first: the steps, runs and blendedBits used below have to match the current
    // instances.
    if (!BlendPlanFits(numVert))
        MakeBlendPlan(numVert);
    if (morphVerts.size() != size_t(numVert) * 3 + 1)
        morphVerts.assign(size_t(numVert) * 3 + 1, 0.0f);

    if (refShapeAni) {
        // The reference-shape animation is the base; the shared mesh is left
        // off its reference positions everywhere.
        RunBlendPlan(false, nullptr, 0);
        const float* shape = refShapeAni->GetFrame(0);
        const int n = std::min(refShapeAni->numVert, numVert);
        for (int v = 0; v < numVert; v++) {
            const float* p = morphVerts.data() + size_t(v) * 3;
            // Where the bit is clear the scratch holds old values or none, so the offset is taken
            // as 0.
            zVEC3 pos = (blendedBits[size_t(v) / 16] >> (v % 16) & 1u) ? zVEC3(p[0], p[1], p[2]) : zVEC3(0, 0, 0);
            if (v < n)
                pos = pos + zVEC3(shape[3 * v], shape[3 * v + 1], shape[3 * v + 2]);
            morphMesh->vertList[v]->position = pos;
        }
        // Makes the next morph on reference positions, by whichever visual, restore every vertex
        // it does not blend.
        proto->allOffBase = 1;
        return;
    }
    // The reference positions are the base. A blended vertex takes its blend
    // plus its base; one not blended takes its base itself (not 0 plus it,
    // which would turn a base of -0 into +0), set only where the last morph
    // of the shared mesh left it off.
    const int numRef = std::min(int(proto->refPositions.size()), numVert);
    // The two calls write separate sets of vertices, which together make up the whole mesh.
    PutBackOthers(proto->refPositions.data(), numRef);
    RunBlendPlan(true, proto->refPositions.data(), numRef);
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------
int zCMorphMesh::Render(zTRenderContext& renderContext)
{
    // Advancing comes first so that the blend uses this frame's weights. Drawing follows at once,
    // while the shared vertices still hold this visual's shape.
    AdvanceAnis();
    CalcMorphedVerts();
    DrawMesh(renderContext.clipFlags);
    return 1;
}

void zCMorphMesh::DrawMesh(int clipFlags)
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!morphMesh || !cam || !zrenderer)
        return;
    zCMesh* mesh = morphMesh;
    // A new stamp for each draw makes every vertex count as untransformed, which is needed because
    // the morph has just moved them.
    const int stamp = ++mesh->masterFrameCtr;
    const zMAT4& toView = cam->camMatrix;
    zTRnd_DrawStats& stats = zrenderer->drawStats;
    for (int p = 0; p < mesh->numPoly; p++) {
        zCPolygon* poly = mesh->polyList[p];
        if (clipFlags > 0) {
            // Either branch fills clipVert anew; a polygon wholly outside is dropped before any
            // vertex is transformed.
            if (!poly->ClipToFrustum(clipFlags))
                continue;
        } else {
            poly->ResetClipVertList();
        }
        if (poly->numClipVert < 3)
            continue;
        for (int i = 0; i < poly->numClipVert; i++) {
            zCMeshVertex* vert = poly->clipVert[i];
            // Polygons share vertices, and one already projected in this draw is not worked again.
            if (vert->transformed == stamp)
                continue;
            vert->vertCamSpace = toView * vert->position;
            const float w = 1.0f / vert->vertCamSpace.z;
            vert->vertCamSpaceZInv = w;
            vert->vertScrX = ClampScreen(cam->vpCenterX + cam->projScale * vert->vertCamSpace.x * w, cam->vpRight);
            // Camera y points up and screen y down, hence the minus.
            vert->vertScrY = ClampScreen(cam->vpCenterY - cam->projScale * vert->vertCamSpace.y * w, cam->vpBottom);
            vert->transformed = stamp;
            stats.numVertTransformed++;
        }
        const zCMeshVertex* p0 = poly->clipVert[0];
        const zCMeshVertex* p1 = poly->clipVert[1];
        const zCMeshVertex* p2 = poly->clipVert[2];
        const float cross = (p0->vertScrX - p1->vertScrX) * (p2->vertScrY - p1->vertScrY) -
                            (p0->vertScrY - p1->vertScrY) * (p2->vertScrX - p1->vertScrX);
        // Twice the signed area of the first three corners. (10,10), (10,0), (0,0) gives 100 and
        // is drawn; the reverse order gives -100 and is skipped as facing away. Zero area and NaN
        // are skipped as well.
        if (!(cross > 0))
            continue;
        poly->ApplyCamLight(zCRenderCamera::activeCamPos, zCPolygon::s_camLightRange);
        zrenderer->DrawPoly(poly);
        stats.numPolysDrawn++;
        // Counted as a fan: 5 corners make 3 triangles.
        stats.numTrisDrawn += poly->numClipVert - 2;
    }
}
