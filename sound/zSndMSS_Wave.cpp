// ============================================================================
//  zSndMSS_Wave.cpp - wave data, the wave list and the sample cache
// ============================================================================
#include "zSndMSS.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"

#include <new>

namespace {

// Frames share wave data by upper-case file name, and the bytes are loaded through a cache. A
// frame attaches by searching s_waves, or by building a wave from disk and inserting it, and then
// calls CacheIn, which gets memory from the cache and fills it from the file. Reference counts
// decide the lifetime: the last Release deletes the wave, whose destructor caches it out and takes
// it off the list. The cache gives each wave its own heap block or, in pool mode, carves blocks
// out of one buffer.
constexpr int kChannel = 8000;
const char kNotFound[] = "C: zSndMSS(CWaveData::CWaveData): Wave not found: ";

} // namespace

// ---- Frames -----------------------------------------------------------------------------------------
zTSfxFrame::zTSfxFrame()
{
    block.pitchShift = 0;
    block.pitchSpread = 0;
    // The top of the volume scale: PlaySound turns a vol of 1.0 into 127 as well.
    block.volume = 127;
    block.looped = 0;
    block.reverbAmount = 0.5f;
}

CWaveData* zTSfxFrame::FindSharedWave() const
{
    // One wave object serves as the search key for all frames and its name is overwritten on each
    // call, so calls must not overlap. Without it nothing is ever found.
    CWaveData* key = zCSndSys_MSS::s_searchWave;
    if (!key)
        return nullptr;
    zTEXT wanted = block.waveFile.Get();
    // Upper case because the CWaveData constructor stores names that way; "Door.wav" and
    // "DOOR.WAV" then meet in one entry.
    key->name = wanted.ToUpper();
    const int index = zCSndSys_MSS::s_waves.Search(key);
    return index >= 0 ? zCSndSys_MSS::s_waves[index] : nullptr;
}

int zTSfxFrame::HasSharedWave() const
{
    return FindSharedWave() != nullptr;
}

void zTSfxFrame::AttachWave()
{
    ReleaseWave();
    wave = FindSharedWave();
    if (wave) {
        wave->AddRef();
    } else {
        // The constructor may rewrite this frame's file name to the default, which is why the list
        // is searched a second time: a frame asking for a missing file then finds a DEFAULT.WAV
        // that is already listed.
        wave = new CWaveData(*this);
        // A missing file falls back to "DEFAULT.WAV", which may be loaded
        // already: one wave per name, so the list never holds two.
        if (CWaveData* listed = FindSharedWave()) {
            wave->Release();
            wave = listed;
            wave->AddRef();
        } else {
            zCSndSys_MSS::s_waves.InsertSort(wave);
        }
    }
    wave->CacheIn();
}

void zTSfxFrame::ReleaseWave()
{
    if (wave)
        wave->Release();
    // Cleared because Release may have deleted the wave.
    wave = nullptr;
}

// ---- Wave data ---------------------------------------------------------------------------------------------
CWaveData::CWaveData(zTSfxFrame& frame)
{
    zconfig.ChangeDir(zDIR_SOUND);
    zCFilePath filePath(frame.block.waveFile.Get());
    if (filePath.SearchFile(frame.block.waveFile.Get()) == 5003) {
        zLOG::Report(zERR_WARN, kChannel, kNotFound + frame.block.waveFile.Get());
        // Written back into the frame itself, so its later searches use the default name and no
        // longer the missing one.
        frame.block.waveFile.Set("DEFAULT.WAV");
        if (filePath.SearchFile("DEFAULT.WAV") != 0) {
            zLOG::Report(zERR_FATAL, kChannel, zTEXT(kNotFound) + "DEFAULT.WAV");
            return;                                             // reporting off: a wave without a file
        }
    }
    name = filePath.GetFile()->GetFilename();
    name.ToUpper();
    path = filePath.GetFile()->GetPath();
    file = zfactory ? zfactory->CreateZFile(path) : new zFILE_FILE(path);
    if (file->Open(false) == 0)
        size = int(file->Size());
    else
        zLOG::Report(zERR_WARN, kChannel, "C: zSndMSS(CWaveData::CWaveData): cannot open " + path);
}

CWaveData::~CWaveData()
{
    if (refCtr != 0)
        zLOG::Report(zERR_FATAL, kChannel, "C: zSndMSS(CWaveData::~CWaveData()) refCtr not zero!");
    // Must come before the file is deleted, since caching out may still close it.
    CacheOut();
    delete info;
    delete file;
    info = nullptr, file = nullptr;
    if (!name.empty()) {
        // Found by name; the entry that is this wave among any of equal name.
        auto& waves = zCSndSys_MSS::s_waves;
        int index = waves.Search(this);
        while (index > 0 && waves[index - 1]->name == name)
            --index;
        // The match is by pointer, not by name: a duplicate that AttachWave drops was never
        // listed, and the listed wave of the same name has to stay.
        for (; index >= 0 && index < waves.GetNumInArray() && waves[index]->name == name; ++index)
            if (waves[index] == this) {
                waves.RemoveIndex(index);
                break;
            }
    }
}

int CWaveData::Release()
{
    // The count is copied first because the object no longer exists after the delete; a caller
    // that gets 0 must not touch the wave again.
    const int count = --refCtr;
    if (count == 0)
        delete this;
    return count;
}

int CWaveData::IsCachedIn() const
{
    zCLRUCache<CWaveData>* cache = zCSndSys_MSS::s_cache;
    // In pool mode the cache's own index decides; otherwise, or without a cache, a non-null data
    // pointer does.
    return cache && cache->poolMode ? cache->IsCached(this) : data != nullptr;
}

// The file opened at construction is closed by the first cache-in; a wave
// cached out and in again opens it once more by its path.
void CWaveData::CacheIn()
{
    if (IsCachedIn() || !file || !zCSndSys_MSS::s_cache)
        return;
    if (!file->IsOpen() && file->Open(path, false) != 0) {
        zLOG::Report(zERR_WARN, kChannel, "C: zSndMSS(CWaveData::CacheIn): cannot open " + path);
        return;
    }
    zCSndSys_MSS::s_cache->AddElement(this);
    if (!data)
        return;
    // Counted only once memory was obtained, so that CacheOut, which returns early for a wave not
    // cached in, subtracts the same size again.
    zCSndSys_MSS::s_cachedBytes += size;
    const long got = file->Read(data, size);
    file->Close();
    if (got != size)
        zLOG::Report(zERR_WARN, kChannel, "C: zSndMSS(CWaveData::CacheIn): short read of " + path);
    // The header is parsed on the first cache-in only; info outlives CacheOut and goes with the
    // wave.
    if (!info) {
        info = new AILSOUNDINFO{};
        valid = AIL_WAV_info(data, info, size);
        if (!valid)
            zLOG::Report(zERR_WARN, kChannel, "C: zSndMSS(CWaveData::CacheIn): " + name + ": " + AIL_last_error());
    }
}

void CWaveData::CacheOut()
{
    if (!IsCachedIn())
        return;
    if (zCSndSys_MSS::s_cache)
        zCSndSys_MSS::s_cache->RemoveElement(this);
    if (file && file->IsOpen())
        file->Close();
    zCSndSys_MSS::s_cachedBytes -= size;
}

// ---- The sample cache ----------------------------------------------------------------------------------------
template <class T>
zCLRUCache<T>::zCLRUCache(int budgetBytes, int pooled) : poolMode(pooled), budget(budgetBytes)
{
    if (poolMode) {
        pool = new (std::nothrow) uint8_t[size_t(std::max(budget, 0))];
        if (!pool)
            zLOG::Report(zERR_FATAL, kChannel,
                         "C: cLRUCache(zCLRUCache::zCLRUCache): Could not allocate " + zTEXT(budget / 1024) + " KB for Cache");
    }
    // The whole pool starts as one free block. If the allocation failed the entry is a null block
    // of size 0, which AddElement refuses.
    freeBlocks.Append({pool, pool ? budget : 0});
    usedBytes = 0;
    freeBytes = budget;
    poolStart = pool;
    poolEnd = pool ? pool + budget : nullptr;
}

template <class T>
zCLRUCache<T>::~zCLRUCache()
{
    // Pooled waves point into this buffer, so none of their data may be used afterwards.
    delete[] pool;
}

template <class T>
void zCLRUCache<T>::InsertFree(const zTFreeBlock& block)
{
    // Finds the place that keeps sizes descending, behind blocks of equal size: a 300 put into
    // 500, 300, 100 goes to index 2. The Append below only makes room for the shift.
    int at = 0;
    while (at < freeBlocks.GetNumInArray() && freeBlocks[at].size >= block.size)
        ++at;
    freeBlocks.Append(block);
    for (int i = freeBlocks.GetNumInArray() - 1; i > at; --i)
        freeBlocks[i] = freeBlocks[i - 1];
    freeBlocks[at] = block;
}

template <class T>
int zCLRUCache<T>::IsCached(const T* element) const
{
    return byAddress.Search(const_cast<T*>(element)) >= 0;
}

template <class T>
void zCLRUCache<T>::AddElement(T* element)
{
    if (!poolMode) {
        element->data = new (std::nothrow) uint8_t[size_t(std::max(element->size, 1))];
        if (!element->data)
            zLOG::Report(zERR_FATAL, kChannel,
                         "C: zLRUCache(zCLRUCache::AddElement): Could not allocate " + zTEXT(element->size) + " bytes");
        return;
    }
    // The start is tested too, because an element of size 0 would pass the size test against the
    // null block of a failed pool.
    if (freeBlocks.GetNumInArray() == 0 || freeBlocks[0].size < element->size || !freeBlocks[0].start) {
        zLOG::Report(zERR_FATAL, kChannel, "C: Cache full");
        element->data = nullptr;
        return;
    }
    zTFreeBlock& block = freeBlocks[0];
    element->data = block.start;
    byAddress.InsertSort(element);
    bySecondKey.InsertSort(element);
    // The element takes the front of the block and the rest stays free: 300 bytes out of 1000
    // leave 700, starting 300 further on. In pool mode usedBytes and freeBytes add up to the
    // budget.
    block.start += element->size;
    block.size -= element->size;
    if (block.size == 0)
        freeBlocks.RemoveIndex(0);
    usedBytes += element->size;
    freeBytes -= element->size;
}

template <class T>
void zCLRUCache<T>::RemoveElement(T* element)
{
    if (!poolMode) {
        delete[] element->data;
        element->data = nullptr;
        return;
    }
    const int a = byAddress.Search(element);
    if (a < 0)
        return;
    byAddress.RemoveIndex(a);
    const int b = bySecondKey.Search(element);
    if (b >= 0)
        bySecondKey.RemoveIndex(b);
    // The address and size go back to the free list before data is cleared, as the element holds
    // the only record of where its block lies.
    InsertFree({element->data, element->size});
    usedBytes -= element->size;
    freeBytes += element->size;
    element->data = nullptr;
}

// The member bodies are defined in this source file, so the instantiation is what lets other units
// link against them; another element type would need its own line.
template class zCLRUCache<CWaveData>;
