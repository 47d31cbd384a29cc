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

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

zCLASS_DEFINITION(zCMorphMesh)

namespace {
const zTClassEntry s_morphClasses[] = {
    zCLASS_ENTRY(zCMorphMesh, zCVisual, 0),
};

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
    visualKind = zVISUAL_KIND_MORPHMESH;
}

zCMorphMesh::zCMorphMesh(zCMorphMeshProto* proto) : zCMorphMesh()
{
    if (!proto)
        return;
    morphProto = proto->AddRef();
    morphMesh = proto->refMesh;
    if (morphMesh)
        morphMesh->AddRef();
}

zCMorphMesh::~zCMorphMesh()
{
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
    StartAni(FindAni(name), weight, holdTime);
}

void zCMorphMesh::StartAni(zCMorphAni* ani, float weight, float holdTime)
{
    if (!ani)
        return;
    if (ani->flags & zCMorphAni::zMORPH_FLAG_REFSHAPE) {
        refShapeAni = ani;
        return;
    }
    bool found = false;
    int insertAt = aniChannels.GetNumInArray();
    for (int i = 0; i < aniChannels.GetNumInArray(); i++) {
        zTMorphAniInst* inst = aniChannels[i];
        if (inst->ani == ani) {
            if (inst->state == zMORPH_BLEND_OUT)
                inst->state = zMORPH_BLEND_IN;
            found = true;
            continue;
        }
        if (inst->ani->layer == ani->layer) {
            inst->state = zMORPH_BLEND_OUT;
        } else if (inst->ani->layer > ani->layer) {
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
    inst->holdTime = holdTime == -2.0f ? ani->holdTime : holdTime;
    aniChannels.Append(nullptr);
    for (int k = aniChannels.GetNumInArray() - 1; k > insertAt; k--)
        aniChannels[k] = aniChannels[k - 1];
    aniChannels[insertAt] = inst;
}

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
            inst->weight += dt * inst->blendInSpeed;
            if (inst->weight >= inst->weightDest) {
                inst->weight = inst->weightDest;
                inst->state = zMORPH_HOLD;
            }
            break;
        case zMORPH_HOLD:
            if (!(ani->flags & zCMorphAni::zMORPH_FLAG_HOLD)) {
                if (inst->holdTime > 0)
                    inst->holdTime -= dt;
                else
                    inst->state = zMORPH_BLEND_OUT;
            }
            break;
        default:
            inst->weight += dt * inst->blendOutSpeed;
            if (!(inst->weight > 0)) {
                delete inst;
                aniChannels.RemoveIndex(i);
                continue;
            }
            break;
        }
        if (ani->numFrames > 1) {
            const float n = float(ani->numFrames);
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
                inst->nextFrame = f + 1 >= ani->numFrames ? 0 : f + 1;
            } else if (f == inst->frame) {
                inst->actFrame = pos;
            } else {
                inst->frame = inst->nextFrame;
                inst->actFrame = float(inst->frame) + inst->frac;
                do
                    inst->nextFrame = zRand() % ani->numFrames;
                while (inst->nextFrame == inst->frame);
            }
        }
        i++;
    }
    ProcessRandAnis(dt);
}

void zCMorphMesh::ProcessRandAnis(float dt)
{
    for (int i = 0; i < randAniList.GetNumInArray(); i++) {
        zTMorphRandAni& rec = randAniList[i];
        rec.timer -= dt;
        if (rec.timer >= 0)
            continue;
        StartAni(rec.ani, 0.6f + float(zRand()) * 0.4f / 32767.0f, -2.0f);
        const bool useA = float(zRand()) / 32767.0f < rec.probA;
        const float spread = (float(zRand()) - 16383.5f) * 2.0f / 32767.0f;
        rec.timer = useA ? (spread * rec.varA + rec.intervalA) * 1000.0f : (spread * rec.varB + rec.intervalB) * 1000.0f;
        return;
    }
}

namespace {

// One instance's listed vertices blended into the scratch: each becomes
// d * (a + (b - a) * t) + k * itself and is marked. Four lanes at a time, each
// doing the very operations of the plain loop, so the values are the same;
// the fourth lane (the next vertex's first float, of the frame and of the
// scratch, which holds one float more) is worked but never stored. An index
// outside the mesh (negative or beyond) is passed over.
void BlendListed(float* out, uint8_t* mark, const int32_t* index, int count, int numVert, const float* a,
                 const float* b, float d, float k, float t)
{
    int j = 0;
#if defined(__SSE2__)
    const __m128 dd = _mm_set1_ps(d), kk = _mm_set1_ps(k), tt = _mm_set1_ps(t);
    for (; j + 1 < count; j++) {                                // the last one reads no float beyond its frame
        const int v = index[j];
        if (unsigned(v) >= unsigned(numVert))
            continue;
        const __m128 aa = _mm_loadu_ps(a + size_t(j) * 3), bb = _mm_loadu_ps(b + size_t(j) * 3);
        const __m128 value = _mm_mul_ps(dd, _mm_add_ps(aa, _mm_mul_ps(_mm_sub_ps(bb, aa), tt)));
        float* p = out + size_t(v) * 3;
        const __m128 x = _mm_add_ps(value, _mm_mul_ps(kk, _mm_loadu_ps(p)));
        _mm_storel_pi(reinterpret_cast<__m64*>(p), x);
        _mm_store_ss(p + 2, _mm_movehl_ps(x, x));
        mark[v] = 1;
    }
#endif
    for (; j < count; j++) {
        const int v = index[j];
        if (unsigned(v) >= unsigned(numVert))
            continue;
        float* p = out + size_t(v) * 3;
        for (int c = 0; c < 3; c++) {
            const size_t e = size_t(j) * 3 + size_t(c);
            p[c] = d * (a[e] + (b[e] - a[e]) * t) + k * p[c];
        }
        mark[v] = 1;
    }
}

// The places of the set bits of 8-bit masks, in order (the rest of a row 0),
// and their counts.
struct zTBitPlaces {
    uint8_t         place[256][8];
    uint8_t         count[256];
};
constexpr zTBitPlaces MakeBitPlaces()
{
    zTBitPlaces t{};
    for (int m = 0; m < 256; m++) {
        int n = 0;
        for (int b = 0; b < 8; b++)
            if (m >> b & 1)
                t.place[m][n++] = uint8_t(b);
        t.count[m] = uint8_t(n);
    }
    return t;
}
constexpr zTBitPlaces s_bitPlaces = MakeBitPlaces();

// Appends first + the place of each set bit of the 16-bit mask, in order;
// writes up to 16 entries whatever the count. Returns the count.
int ListBits(int32_t* list, unsigned bits, int first)
{
    int n = 0;
    for (int half = 0; half < 2; half++, bits >>= 8, first += 8) {
        const unsigned m = bits & 0xFFu;
        const uint8_t* place = s_bitPlaces.place[m];
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), base = _mm_set1_epi32(first);
        const __m128i places = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(place)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + n), _mm_add_epi32(_mm_unpacklo_epi16(places, zero), base));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + n + 4), _mm_add_epi32(_mm_unpackhi_epi16(places, zero), base));
#else
        for (int i = 0; i < 8; i++)                             // all eight, whatever the count
            list[n + i] = first + place[i];
#endif
        n += s_bitPlaces.count[m];
    }
    return n;
}

// The blended vertices of the morph being set (main thread only).
thread_local std::vector<int32_t> s_setList;

} // namespace

void zCMorphMesh::CalcMorphedVerts()
{
    if (!morphMesh || !morphProto)
        return;
    zCMesh* mesh = morphMesh;
    zCMorphMeshProto* proto = morphProto;
    zCMeshVertex** verts = mesh->vertList;
    const int numVert = mesh->numVert;

    // The blend runs over a contiguous copy, from 0 at each listed vertex;
    // every other vertex ends at its base position. The copy is 0 everywhere
    // between morphs (each road below clears what it blended), and so are the
    // marks; the scatter marks the vertices it blends, without a branch on
    // whether a vertex was blended before. One float more: the write-back
    // reads four at a time. The marks run on to a whole block of 16.
    const size_t numMark = (size_t(numVert) + 15) & ~size_t(15);
    if (morphVerts.size() != size_t(numVert) * 3 + 1)
        morphVerts.assign(size_t(numVert) * 3 + 1, 0.0f);
    if (listedMark.size() != numMark)
        listedMark.assign(numMark, 0);
    float* out = morphVerts.data();
    uint8_t* mark = listedMark.data();
    for (int i = 0; i < aniChannels.GetNumInArray(); i++) {
        const zTMorphAniInst* inst = aniChannels[i];
        const zCMorphAni* ani = inst->ani;
        const float d = zMorphEaseWeight(inst->weight);
        const float k = (ani->flags & zCMorphAni::zMORPH_FLAG_ADDITIVE) ? 1.0f : 1.0f - d;
        const float* a = ani->GetFrame(ani->numFrames > 1 ? inst->frame : 0);
        const float* b = ani->GetFrame(ani->numFrames > 1 ? inst->nextFrame : 0);
        const float t = ani->numFrames > 1 ? inst->frac : 0.0f;
        BlendListed(out, mark, ani->vertIndexList.data(), ani->numVert, numVert, a, b, d, k, t);
    }

    if (refShapeAni) {
        // The reference-shape animation is the base; the shared mesh is left
        // off its reference positions everywhere.
        const float* shape = refShapeAni->GetFrame(0);
        const int n = std::min(refShapeAni->numVert, numVert);
        for (int v = 0; v < numVert; v++) {
            const float* p = out + size_t(v) * 3;
            zVEC3 pos = mark[v] ? zVEC3(p[0], p[1], p[2]) : zVEC3(0, 0, 0);
            if (v < n)
                pos = pos + zVEC3(shape[3 * v], shape[3 * v + 1], shape[3 * v + 2]);
            verts[v]->position = pos;
        }
        proto->allOffBase = 1;
        std::fill(listedMark.begin(), listedMark.end(), 0);
        std::fill(morphVerts.begin(), morphVerts.end(), 0.0f);
        return;
    }
    // The reference positions are the base. A blended vertex takes the copy
    // plus its base; one not blended takes its base itself (not 0 plus it,
    // which would turn a base of -0 into +0).
    const int numRef = std::min(int(proto->refPositions.size()), numVert);
    const zVEC3* ref = proto->refPositions.data();
    auto setVertex = [&](int v, bool blended) {
        float* p = out + size_t(v) * 3;
        zVEC3& dst = verts[v]->position;
#if defined(__SSE2__)
        if (v + 1 < numRef) {
            // Four floats of the copy and of the base (the fourth one is the
            // next vertex's and is not stored): the same sums.
            const __m128 base = _mm_loadu_ps(&ref[v].x);
            const __m128 pos = blended ? _mm_add_ps(_mm_loadu_ps(p), base) : base;
            _mm_storel_pi(reinterpret_cast<__m64*>(&dst.x), pos);
            _mm_store_ss(&dst.z, _mm_movehl_ps(pos, pos));
            if (blended) {
                _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_setzero_ps());
                _mm_store_ss(p + 2, _mm_setzero_ps());
            }
            return;
        }
#endif
        const zVEC3 base = v < numRef ? ref[v] : zVEC3(0, 0, 0);
        if (blended) {
            dst = zVEC3(p[0] + base.x, p[1] + base.y, p[2] + base.z);
            p[0] = p[1] = p[2] = 0.0f;
        } else {
            dst = base;
        }
    };
    std::vector<uint8_t>& offBase = proto->offBaseMark;
    if (proto->allOffBase || offBase.size() != numMark) {
        // Every vertex, in order.
        for (int v = 0; v < numVert; v++)
            setVertex(v, mark[v] != 0);
        offBase.assign(listedMark.begin(), listedMark.end());  // now off their base: the blended ones
        std::fill(listedMark.begin(), listedMark.end(), 0);
        proto->allOffBase = 0;
        return;
    }
    // Only the vertices blended now or left off their base by the last morph
    // of the shared mesh are set; the rest are at their base already. The
    // marks are read sixteen at a time: a whole block blended is set at once,
    // the blended vertices of any other block go to a list in vertex order
    // (no branch per vertex: the list takes all eight places of a half block
    // and moves on by its count), set in one run after the walk; those moved
    // by the last morph alone take their base at once.
    const size_t wholeEnd = numRef > 0 ? size_t(numRef - 1) / 16 * 16 : 0;   // blocks whose every vertex has a
                                                                            // next base to read four floats
    if (s_setList.size() < numMark + 16)
        s_setList.resize(numMark + 16);
    int32_t* list = s_setList.data();
    int listed = 0;
    uint8_t* off = offBase.data();
    for (size_t block = 0; block < numMark; block += 16) {
        unsigned blended = 0, wasOff = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mark + block));
        const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(off + block));
        blended = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(now, zero))) ^ 0xFFFFu;
        wasOff = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(was, zero))) ^ 0xFFFFu;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(off + block), now);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mark + block), zero);
#else
        for (unsigned i = 0; i < 16; i++) {
            blended |= unsigned(mark[block + i] != 0) << i;
            wasOff |= unsigned(off[block + i] != 0) << i;
            off[block + i] = mark[block + i];
            mark[block + i] = 0;
        }
#endif
        if (blended == 0xFFFFu && block < wholeEnd) {           // a whole block blended
            for (int i = 0; i < 16; i++)
                setVertex(int(block) + i, true);
            continue;
        }
        if (s_bitPlaces.count[blended & 0xFFu] + s_bitPlaces.count[blended >> 8] > 4) {
            listed += ListBits(list + listed, blended, int(block));
            for (unsigned back = wasOff & ~blended; back; back &= back - 1)
                setVertex(int(block) + std::countr_zero(back), false);
            continue;
        }
        for (unsigned moved = blended | wasOff; moved; moved &= moved - 1) {   // a few: at once
            const int i = std::countr_zero(moved);
            setVertex(int(block) + i, (blended >> i) & 1u);
        }
    }
    for (int i = 0; i < listed; i++)
        setVertex(list[i], true);
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------
int zCMorphMesh::Render(zTRenderContext& renderContext)
{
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
    const int stamp = ++mesh->masterFrameCtr;
    const zMAT4& toView = cam->camMatrix;
    zTRnd_DrawStats& stats = zrenderer->drawStats;
    for (int p = 0; p < mesh->numPoly; p++) {
        zCPolygon* poly = mesh->polyList[p];
        if (clipFlags > 0) {
            if (!poly->ClipToFrustum(clipFlags))
                continue;
        } else {
            poly->ResetClipVertList();
        }
        if (poly->numClipVert < 3)
            continue;
        for (int i = 0; i < poly->numClipVert; i++) {
            zCMeshVertex* vert = poly->clipVert[i];
            if (vert->transformed == stamp)
                continue;
            vert->vertCamSpace = toView * vert->position;
            const float w = 1.0f / vert->vertCamSpace.z;
            vert->vertCamSpaceZInv = w;
            vert->vertScrX = ClampScreen(cam->vpCenterX + cam->projScale * vert->vertCamSpace.x * w, cam->vpRight);
            vert->vertScrY = ClampScreen(cam->vpCenterY - cam->projScale * vert->vertCamSpace.y * w, cam->vpBottom);
            vert->transformed = stamp;
            stats.numVertTransformed++;
        }
        const zCMeshVertex* p0 = poly->clipVert[0];
        const zCMeshVertex* p1 = poly->clipVert[1];
        const zCMeshVertex* p2 = poly->clipVert[2];
        const float cross = (p0->vertScrX - p1->vertScrX) * (p2->vertScrY - p1->vertScrY) -
                            (p0->vertScrY - p1->vertScrY) * (p2->vertScrX - p1->vertScrX);
        if (!(cross > 0))
            continue;
        poly->ApplyCamLight(zCRenderCamera::activeCamPos, zCPolygon::s_camLightRange);
        zrenderer->DrawPoly(poly);
        stats.numPolysDrawn++;
        stats.numTrisDrawn += poly->numClipVert - 2;
    }
}
