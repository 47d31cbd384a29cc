// ============================================================================
//  zRndGlide_TexCache.cpp - the texture-memory cache of TMU 0
//
//  Resident textures form one list in ascending address order, headed by the
//  sentinel "CacheTex 2000" (size 0 at the lowest address). A miss finds room
//  first fit in the gaps, else by replacing an old texture of the same or up
//  to twice the size, else by flushing from the bottom. No texture ever
//  straddles a 2 MB boundary (2 MB x k while 2k is below the MB per unit),
//  overlaps another or leaves the managed range.
// ============================================================================
#include "zRndGlide_Tex.h"

#include "zError.h"
#include "zRndGlide.h"

#include <algorithm>

zCGlideTexCache zrndTexCache;

namespace {

const uint32_t kMB2 = 2u * 1024u * 1024u;
const uint32_t kAgeAtOnce = 200;                        // a candidate this old is taken without looking further
const uint32_t kAgeOld = 50;                            // older than this: not used of late

inline uint32_t EndOf(const zCTex_RndGlide* t) { return t->startAddress + t->residentSize; }

// Bytes of the levels from lod down to the file's smallest, as stored in
// the file data (no alignment): the resident levels' share of the chain.
uint32_t RawLevelBytes(const Glide3dfInfo& info, int lod)
{
    const Glide3dfHeader& h = info.header;
    uint32_t w = uint32_t(h.width), hh = uint32_t(h.height), texels = 0;
    for (int level = h.largeLod; level <= h.smallLod; ++level) {
        if (level >= lod)
            texels += w * hh;
        if (w > 1)
            w >>= 1;
        if (hh > 1)
            hh >>= 1;
    }
    return texels * (h.format < 8 ? 1u : 2u);
}

} // namespace

// ---- List and space ----------------------------------------------------------------------------------------
bool zCGlideTexCache::BoundaryBetween(uint32_t from, uint32_t to) const
{
    for (int k = 1; 2 * k < megabytesPerTmu; ++k) {
        const uint64_t x = uint64_t(k) * kMB2;
        if (from <= x && x <= to)
            return true;
    }
    return false;
}

uint32_t zCGlideTexCache::Gap(const zCTex_RndGlide* a, const zCTex_RndGlide* b) const
{
    if (BoundaryBetween(a->startAddress, b->startAddress))
        return 0;
    return b->startAddress - EndOf(a);
}

uint32_t zCGlideTexCache::Tail() const
{
    const uint32_t highest = lowest + managed, end = EndOf(last);
    return end >= highest ? 0 : highest - end;
}

void zCGlideTexCache::RecomputeLargest()
{
    largestFree = std::max({sentinelGap, gapTree.empty() ? 0u : gapTree[1], Tail()});
}

void zCGlideTexCache::SetSlot(uint32_t slot, uint32_t gap)
{
    uint32_t node = leaves + slot;
    gapTree[node] = gap;
    for (node >>= 1; node >= 1; node >>= 1)
        gapTree[node] = std::max(gapTree[2 * node], gapTree[2 * node + 1]);
}

void zCGlideTexCache::SetGapOf(zCTex_RndGlide* a)
{
    const uint32_t gap = a->cacheNext ? Gap(a, a->cacheNext) : 0;
    if (a == sentinel)
        sentinelGap = gap;
    else
        SetSlot(SlotOf(a), gap);
}

void zCGlideTexCache::InsertAfter(zCTex_RndGlide* a, zCTex_RndGlide* t)
{
    t->cachePrev = a;
    t->cacheNext = a->cacheNext;
    if (a->cacheNext)
        a->cacheNext->cachePrev = t;
    else
        last = t;
    a->cacheNext = t;
    atSlot[SlotOf(t)] = t;
    SetGapOf(a);
    SetGapOf(t);
}

void zCGlideTexCache::Unlink(zCTex_RndGlide* t)
{
    zCTex_RndGlide* prev = t->cachePrev;
    if (t->cachePrev)
        t->cachePrev->cacheNext = t->cacheNext;
    if (t->cacheNext)
        t->cacheNext->cachePrev = t->cachePrev;
    else
        last = t->cachePrev;
    t->cachePrev = t->cacheNext = nullptr;
    if (t != sentinel) {
        atSlot[SlotOf(t)] = nullptr;
        SetSlot(SlotOf(t), 0);
    }
    if (prev)
        SetGapOf(prev);
    t->texInfo.largeLod = zGLIDE_LOD_NONE;
    if (current == t)
        current = nullptr;                              // its next Activate must not take the short cut
}

void zCGlideTexCache::Init(uint32_t minAddress, uint32_t maxAddress, int megabytes)
{
    Shutdown();
    lowest = minAddress;
    managed = maxAddress > minAddress ? maxAddress - minAddress : 0;
    freeTotal = largestFree = managed;
    megabytesPerTmu = megabytes;
    frame = 0;
    current = nullptr;
    ResetCounters();

    sentinel = new zCTex_RndGlide;
    sentinel->name = "CacheTex 2000";
    sentinel->startAddress = lowest;
    sentinel->residentSize = 0;
    sentinel->texInfo.largeLod = zGLIDE_LOD_NONE;
    sentinel->texInfo.smallLod = zGLIDE_LOD_NONE;
    sentinel->lastUsed = 0;
    last = sentinel;
    sentinelGap = 0;
    leaves = 1;
    while (leaves < managed / GR_TEXTURE_ALIGN)
        leaves <<= 1;
    gapTree.assign(size_t(leaves) * 2, 0);
    atSlot.assign(leaves, nullptr);
}

void zCGlideTexCache::Shutdown()
{
    // The textures outlive the list: each is left not resident and unlinked.
    for (zCTex_RndGlide* t = sentinel ? sentinel->cacheNext : nullptr; t;) {
        zCTex_RndGlide* next = t->cacheNext;
        t->cachePrev = t->cacheNext = nullptr;
        t->texInfo.largeLod = zGLIDE_LOD_NONE;
        t = next;
    }
    if (sentinel) {
        sentinel->cacheNext = nullptr;
        sentinel->Release();
    }
    sentinel = last = nullptr;
    current = nullptr;
    gapTree.clear();
    atSlot.clear();
    leaves = 0;
}

void zCGlideTexCache::ResetCounters()
{
    bytesUsed = bytesDownloaded = downloads = binds = 0;
    placements = replacements = flushes = refinements = 0;
}

int zCGlideTexCache::CheckConsistency() const
{
    if (!sentinel)
        return 1;
    const uint64_t highest = uint64_t(lowest) + managed;
    uint64_t end = lowest;
    const zCTex_RndGlide* prev = nullptr;
    for (const zCTex_RndGlide* t = sentinel; t; prev = t, t = t->cacheNext) {
        if (t->cachePrev != prev || t->startAddress < end || t->startAddress + uint64_t(t->residentSize) > highest)
            return 0;
        if (t != sentinel && (!t->IsResident() || t->residentSize == 0 ||
                              BoundaryBetween(t->startAddress + 1, t->startAddress + t->residentSize - 1)))
            return 0;
        end = t->startAddress + uint64_t(t->residentSize);
        const uint32_t gap = t->cacheNext ? Gap(t, t->cacheNext) : 0;
        if (t == sentinel ? sentinelGap != gap : (atSlot[SlotOf(t)] != t || gapTree[leaves + SlotOf(t)] != gap))
            return 0;
    }
    return prev == last;
}

void zCGlideTexCache::Dump()
{
    zLOG::Info("C: *** Texture Cache filled with the following active textures:");
    uint32_t total = 0;
    int n = 0;
    for (const zCTex_RndGlide* t = sentinel; t; t = t->cacheNext) {
        if (t->lastUsed != frame)
            continue;
        zLOG::Info("C: slot " + zTEXT(n++) + ": " + t->name + " size: " + zTEXT(t->residentSize));
        total += t->residentSize;
    }
    zLOG::Info("C: total scene size: " + zTEXT(total));
}

// ---- Finding room ----------------------------------------------------------------------------------------
// First fit in a gap, else at the tail (moved up to a boundary it would
// reach). Null when the tail placement would end past the highest address.
zCTex_RndGlide* zCGlideTexCache::FindPlace(uint32_t size, uint32_t& start) const
{
    if (sentinelGap >= size) {
        start = EndOf(sentinel);
        return sentinel;
    }
    if (gapTree[1] >= size) {                           // the leftmost slot whose gap fits
        uint32_t node = 1;
        while (node < leaves)
            node = gapTree[2 * node] >= size ? 2 * node : 2 * node + 1;
        zCTex_RndGlide* a = atSlot[node - leaves];
        start = EndOf(a);
        return a;
    }
    uint64_t at = EndOf(last);
    for (int k = 1; 2 * k < megabytesPerTmu; ++k) {
        const uint64_t x = uint64_t(k) * kMB2;
        if (at <= x && at + size >= x)
            at = x;
    }
    if (at + size > uint64_t(lowest) + managed)
        return nullptr;
    start = uint32_t(at);
    return last;
}

// Among the entries below the last one that `fits`: the first older than
// 200 frames at once, else the oldest (the lower address among equals).
template <typename F>
zCTex_RndGlide* zCGlideTexCache::OldestWhere(F fits, uint32_t& age) const
{
    zCTex_RndGlide* oldest = nullptr;
    for (zCTex_RndGlide* t = sentinel->cacheNext; t && t != last; t = t->cacheNext) {
        if (!fits(t->residentSize))
            continue;
        const uint32_t a = frame - t->lastUsed;
        if (a > kAgeAtOnce) {
            age = a;
            return t;
        }
        if (!oldest || a > age) {
            oldest = t;
            age = a;
        }
    }
    return oldest;
}

zCTex_RndGlide* zCGlideTexCache::FindVictim(uint32_t size) const
{
    uint32_t exactAge = 0, halfAge = 0;
    zCTex_RndGlide* exact = OldestWhere([size](uint32_t s) { return s == size; }, exactAge);
    if (!exact || exactAge > kAgeOld)
        return exact;
    zCTex_RndGlide* half = OldestWhere([size](uint32_t s) { return s > size && s / 2 <= size; }, halfAge);
    if (!half)
        return nullptr;
    return halfAge > kAgeOld ? half : exact;
}

void zCGlideTexCache::Replace(zCTex_RndGlide* victim, zCTex_RndGlide* t)
{
    zCTex_RndGlide* before = victim->cachePrev;
    const uint32_t start = victim->startAddress, victimSize = victim->residentSize;
    Unlink(victim);
    t->startAddress = start;
    InsertAfter(before, t);
    if (victimSize > t->residentSize) {
        freeTotal += victimSize - t->residentSize;
        RecomputeLargest();
    }
    ++replacements;
}

// Frees from the bottom until the span reaches size; the texture then goes
// to the lowest address. False when the whole range is too small for it.
bool zCGlideTexCache::Flush(zCTex_RndGlide* t)
{
    ++flushes;
    const uint32_t size = t->residentSize;
    uint64_t span = 0;
    while (zCTex_RndGlide* e = sentinel->cacheNext) {
        if (e == last) {
            span += e->residentSize + uint64_t(Tail());
            Unlink(e);                                  // short of room at the last entry: it goes too
            break;
        }
        span += e->residentSize + uint64_t(Gap(e, e->cacheNext));
        Unlink(e);
        if (span >= size)
            break;
    }
    if (sentinel->cacheNext == nullptr)
        span = managed;                                 // everything is free, boundary gaps included
    if (span < size || size > managed) {
        RecomputeAll();
        return false;
    }
    t->startAddress = lowest;
    InsertAfter(sentinel, t);
    RecomputeAll();
    return true;
}

void zCGlideTexCache::RecomputeAll()
{
    uint32_t largest = 0, total = 0;
    for (const zCTex_RndGlide* a = sentinel->cacheNext; a && a->cacheNext; a = a->cacheNext) {
        const uint32_t gap = Gap(a, a->cacheNext);
        largest = std::max(largest, gap);
        total += gap;
    }
    if (!sentinel->cacheNext) {
        largestFree = freeTotal = managed;
        return;
    }
    largestFree = std::max(largest, Tail());
    freeTotal = total + Tail();
}

// ---- Activate ----------------------------------------------------------------------------------------------
void zCTex_RndGlide::Activate()
{
    zCGlideTexCache& cache = zrndTexCache;
    if (cache.current == this) {
        cache.Touch(this);
        return;
    }
    if (!cache.sentinel)
        return;                                         // no renderer: nothing is ever resident

    if (fileData.memRequired <= cache.largestFree || fullDetail)
        cache.requestedLod = GetLargestLod();

    if (IsResident() && texInfo.largeLod <= cache.requestedLod) {
        cache.Touch(this);
        ++cache.binds;
        zglide.grTexSource(GR_TMU0, startAddress, GR_MIPMAPLEVELMASK_BOTH, &texInfo);
        DownloadTable();
        return;
    }

    if (IsResident()) {                                 // too coarse: placed again
        ++cache.refinements;
        cache.Unlink(this);
        cache.freeTotal += residentSize;
        cache.RecomputeLargest();
    }

    LoadData();
    if (!fileData.data)
        return;                                         // the load was refused and reported

    // A request outside the chain is held to it.
    const int lod = std::clamp(cache.requestedLod, GetLargestLod(), GetSmallestLod());
    residentSize = zglide.grTexCalcMemRequired(GetSmallestLod(), lod, fileData.header.aspectRatio,
                                               fileData.header.format);
    if (lastUsed != cache.frame)
        cache.bytesUsed += residentSize;
    lastUsed = cache.frame;
    texInfo.smallLod = GetSmallestLod();
    texInfo.aspectRatio = fileData.header.aspectRatio;
    texInfo.format = fileData.header.format;
    texInfo.data = static_cast<uint8_t*>(fileData.data) + (fileData.memRequired - RawLevelBytes(fileData, lod));
    startAddress = 0;

    bool placed = false;
    if (cache.largestFree >= residentSize) {
        uint32_t start = 0;
        if (zCTex_RndGlide* after = cache.FindPlace(residentSize, start)) {
            startAddress = start;
            cache.InsertAfter(after, this);
            cache.freeTotal -= residentSize;
            cache.RecomputeLargest();
            ++cache.placements;
            placed = true;
        }
    }
    if (!placed) {
        if (zCTex_RndGlide* victim = cache.FindVictim(residentSize))
            cache.Replace(victim, this);
        else if (!cache.Flush(this))
            return;                                     // larger than all texture memory: never resident
    }
    texInfo.largeLod = lod;

    zglide.grTexDownloadMipMap(GR_TMU0, startAddress, GR_MIPMAPLEVELMASK_BOTH, &texInfo);
    ++cache.binds;
    zglide.grTexSource(GR_TMU0, startAddress, GR_MIPMAPLEVELMASK_BOTH, &texInfo);
    DownloadTable();
    cache.bytesDownloaded += residentSize;
    ++cache.downloads;
}

void zCGlideTexCache::Touch(zCTex_RndGlide* t)
{
    if (t->lastUsed != frame)
        bytesUsed += t->residentSize;
    t->lastUsed = frame;
}

void zCTex_RndGlide::DownloadTable()
{
    switch (texInfo.format) {
    case GR_TEXFMT_YIQ_422:
    case GR_TEXFMT_AYIQ_8422:
        zglide.grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC0, &fileData.table.nccTable);
        break;
    case GR_TEXFMT_P_8:
    case GR_TEXFMT_AP_88:
        zglide.grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, fileData.table.palette);
        break;
    default:
        break;
    }
}

void zCTex_RndGlide::Select(int lod)
{
    zrndTexCache.requestedLod = lod;
    Activate();
}

void zCTex_RndGlide::SetCurrent(zCTex_RndGlide* texture) { zrndTexCache.current = texture; }
zCTex_RndGlide* zCTex_RndGlide::GetCurrent() { return zrndTexCache.current; }

// ---- Data ----------------------------------------------------------------------------------------------------
void zCTex_RndGlide::LoadData()
{
    if (dataLoaded)
        return;
    Load(name);
    dataLoaded = fileData.data ? 1 : 0;
}

void zCTex_RndGlide::ReleaseData()
{
    if (dataLoaded) {
        free(fileData.data);
        fileData.data = nullptr;
        texInfo.data = nullptr;
        dataLoaded = 0;
    }
    if (!IsResident() || this == zrndTexCache.sentinel)
        return;
    zrndTexCache.Unlink(this);
    zrndTexCache.freeTotal += residentSize;
    zrndTexCache.RecomputeLargest();
}
