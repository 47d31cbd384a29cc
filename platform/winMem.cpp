// ============================================================================
//  winMem.cpp - local-heap blocks, the out-of-memory dialog and the memory pool
// ============================================================================
#include "winMem.h"

#include "win.h"
#include "winExit.h"
#include "winFile.h"
#include "winInput.h"
#include "winRes.h"

#include <cstdio>
#include <cstring>

// Provides zeroed system blocks, with a dialog that lets the user free memory and retry, and on
// top of one such block a pool with its own allocator. The pool is a list of headers in address
// order, each followed by its data, linked by offsets from the raw block and closed by an end
// marker. memAlloc takes the best fit and splits off the rest, memFree merges free neighbours, and
// memReAlloc combines both steps. These three change the list under the pool mutex. memCreatePool
// must come first; until then memAlloc returns null and memFree does nothing.
MemPool memPool = {};
// memReAlloc may copy between overlapping ranges, so a replacement must handle overlap as memmove
// does.
WinBlockCopy winBlockCopy = memmove;

// ---- Local-heap blocks ---------------------------------------------------------------
void* winAllocBlock(DWORD bytes)
{
    void* block = LocalAlloc(LMEM_ZEROINIT, bytes);
    if (block)
        return block;
    // Rounds to the nearest KB: 1535 bytes show as 1, 1536 as 2. The sum is 64-bit so that sizes
    // near 4 GB do not wrap.
    winLog("WIN: Could not allocate %u KB memory block, negotiating with user", unsigned((uint64_t(bytes) + 512) / 1024));
    // The dialog's result is the block itself, allocated by its Retry button, or 0 after a cancel.
    block = reinterpret_cast<void*>(winDialogBox(IDD_OUT_OF_MEMORY, memOutOfMemoryDlgProc, LPARAM(bytes)));
    if (block) {
        winLog("WIN: Memory block succesfully allocated");
        return block;
    }
    winLog("WIN: Rovezez Error: Out of memory, user canceled memory request");
    winExit();
    return nullptr;
}

void* winReAllocBlock(void* block, DWORD bytes)
{
    // LMEM_MOVEABLE lets the block change its address, so the caller must go on with the returned
    // pointer. Bytes added by growing are zeroed.
    void* result = block ? LocalReAlloc(block, bytes, LMEM_ZEROINIT | LMEM_MOVEABLE) : LocalAlloc(LMEM_ZEROINIT, bytes);
    if (!result)
        winFatal("Could not resize memory block %08llX to %u Kb (%u bytes)\nError code %d",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)),
                 unsigned((uint64_t(bytes) + 512) / 1024), unsigned(bytes), int(GetLastError()));
    return result;
}

void winFreeBlock(void* block)
{
    if (block)
        LocalFree(block);
}

// ---- The out-of-memory dialog -----------------------------------------------------------
void memFormatKB(char* out, size_t size, int64_t bytes)
{
    bool negative = bytes < 0;
    // Adding 1 before negating keeps the most negative value from overflowing.
    uint64_t kb = ((negative ? uint64_t(-(bytes + 1)) + 1 : uint64_t(bytes)) + 512) / 1024;
    uint64_t groups[8];
    int count = 0;
    // Splits into groups of three digits, lowest first: 1536000 bytes are 1500 KB, stored as 500
    // and 1 and printed as "1.500". A 64-bit byte count needs at most six groups.
    do {
        groups[count++] = kb % 1000;
        kb /= 1000;
    } while (kb && count < 8);
    size_t n = size_t(snprintf(out, size, "%s%u", negative ? "-" : "", unsigned(groups[count - 1])));
    // snprintf returns the length it wanted, so n can pass size on truncation; the test then ends
    // the loop before size - n could wrap.
    for (int i = count - 2; i >= 0 && n < size; --i)
        n += size_t(snprintf(out + n, size - n, ".%03u", unsigned(groups[i])));
}

namespace {

DWORD s_oomRequest = 0;
MEMORYSTATUS s_oomLastStatus = {};

void ShowKB(HWND dialog, int id, int64_t bytes)
{
    char text[64];
    memFormatKB(text, sizeof(text), bytes);
    SetDlgItemTextA(dialog, id, text);
}

void RefreshMemoryStatus(HWND dialog, bool force)
{
    MEMORYSTATUS status = {};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    // Unchanged values are not written again, which spares the dialog needless redrawing.
    if (!force && memcmp(&status, &s_oomLastStatus, sizeof(status)) == 0)
        return;
    s_oomLastStatus = status;
    // Summed in 64 bits, since physical memory and page file together can exceed 32.
    int64_t available = int64_t(status.dwAvailPhys) + int64_t(status.dwAvailPageFile);
    ShowKB(dialog, IDC_OOM_TOTAL_PHYS, int64_t(status.dwTotalPhys));
    ShowKB(dialog, IDC_OOM_AVAIL_PHYS, int64_t(status.dwAvailPhys));
    ShowKB(dialog, IDC_OOM_TOTAL_PAGE, int64_t(status.dwTotalPageFile));
    ShowKB(dialog, IDC_OOM_AVAIL_PAGE, int64_t(status.dwAvailPageFile));
    ShowKB(dialog, IDC_OOM_AVAIL_SUM, available);
    // Negative while the request is larger than what is available, which is why memFormatKB
    // handles a sign.
    ShowKB(dialog, IDC_OOM_LEFT, available - int64_t(s_oomRequest));
    char load[16];
    snprintf(load, sizeof(load), "%u%%", unsigned(status.dwMemoryLoad));
    SetDlgItemTextA(dialog, IDC_OOM_LOAD, load);
}

constexpr UINT_PTR kOomTimer = 51966;

} // namespace

INT_PTR CALLBACK memOutOfMemoryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shared dialog handling sees each message first; what it takes does not reach the switch.
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        s_oomRequest = DWORD(lParam);
        // A zeroed status cannot equal a real one, whose dwLength is set, so the first timer tick
        // fills in the figures.
        memset(&s_oomLastStatus, 0, sizeof(s_oomLastStatus));
        char kb[64], text[512];
        memFormatKB(kb, sizeof(kb), int64_t(s_oomRequest));
        snprintf(text, sizeof(text), "%s has run out of memory!\nCould not allocate %s KB memory block", WinAppInfo.title, kb);
        SetDlgItemTextA(dialog, IDC_OOM_TEXT, text);
        SetDlgItemTextA(dialog, IDC_OOM_REQUEST, kb);
        SetTimer(dialog, kOomTimer, 250, nullptr);
        winShowCursor();
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kOomTimer)
            RefreshMemoryStatus(dialog, false);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_OOM_RETRY) {
            // A failed retry leaves the dialog open and the timer running, so the user can close
            // other programs and try again.
            if (void* block = LocalAlloc(LMEM_ZEROINIT, s_oomRequest)) {
                KillTimer(dialog, kOomTimer);
                EndDialog(dialog, INT_PTR(block));
            }
        } else if (LOWORD(wParam) == IDC_OOM_CANCEL) {
            KillTimer(dialog, kOomTimer);
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_CLOSE:
        // Closing the window counts as a cancel: result 0 makes winAllocBlock call winExit.
        KillTimer(dialog, kOomTimer);
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- The pool ------------------------------------------------------------------------------
namespace {

MemBlockHeader* At(DWORD offset)
{
    // Offsets count from the raw block, not from the first header, which alignment may place up to
    // 15 bytes later.
    return offset == MEM_NO_LINK ? nullptr : reinterpret_cast<MemBlockHeader*>(memPool.raw + offset);
}

DWORD OffsetOf(const MemBlockHeader* h)
{
    return h ? DWORD(reinterpret_cast<const BYTE*>(h) - memPool.raw) : MEM_NO_LINK;
}

BYTE* Data(MemBlockHeader* h) { return reinterpret_cast<BYTE*>(h) + sizeof(MemBlockHeader); }
MemBlockHeader* Header(void* data) { return reinterpret_cast<MemBlockHeader*>(static_cast<BYTE*>(data) - sizeof(MemBlockHeader)); }
int64_t Distance(const void* from, const void* to) { return static_cast<const BYTE*>(to) - static_cast<const BYTE*>(from); }

void Lock() { WaitForSingleObject(memPool.mutex, INFINITE); }
void Unlock() { ReleaseMutex(memPool.mutex); }

// The smallest free block that holds `need` bytes; the first of equal ones.
MemBlockHeader* BestFit(uint64_t need)
{
    // For a free block, size is the whole data room up to the next header; for a used one it is
    // the byte count asked for. The strict comparison keeps the first of equal blocks.
    MemBlockHeader* best = nullptr;
    for (MemBlockHeader* h = memPool.first; h; h = At(h->next))
        if (h->kind == MEM_FREE && h->size >= need && (!best || h->size < best->size))
            best = h;
    return best;
}

// Splits the rest off as a free block when more than 23 bytes would remain
// beyond a new header, which keeps the list free of tiny blocks.
void Split(MemBlockHeader* block, uint64_t need)
{
    MemBlockHeader* next = At(block->next);
    // The distance includes this block's own header, so the value compared is everything after the
    // needed bytes, with the new header's room counted in: 24 splits, 23 does not. An unsplit rest
    // stays with the block and returns when it is freed.
    if (Distance(block, next) - int64_t(need) - int64_t(sizeof(MemBlockHeader)) <= 23)
        return;
    auto* h = reinterpret_cast<MemBlockHeader*>(Data(block) + need);
    h->next = block->next;
    h->previous = OffsetOf(block);
    // Must be computed from the old next block before the links change; the new block then sits
    // between the two.
    h->size = DWORD(Distance(h, next) - int64_t(sizeof(MemBlockHeader)));
    h->kind = MEM_FREE;
    memset(h->zero, 0, sizeof(h->zero));
    next->previous = OffsetOf(h);
    block->next = OffsetOf(h);
}

// The caller holds the mutex and has checked the block. Free blocks are never left side by side,
// so one merge in each direction is enough.
void FreeLocked(MemBlockHeader* block)
{
    MemBlockHeader* next = At(block->next);
    block->kind = MEM_FREE;
    // The used size was the requested count, without rounding or an unsplit rest, so the full room
    // is measured again from the next header.
    block->size = DWORD(Distance(Data(block), next));
    MemBlockHeader* previous = At(block->previous);
    if (previous && previous->kind == MEM_FREE) {
        previous->next = block->next;
        next->previous = OffsetOf(previous);
        previous->size = DWORD(Distance(previous, next) - int64_t(sizeof(MemBlockHeader)));
        block = previous;
    }
    next = At(block->next);
    // A next block always exists, because the end marker follows the last real block; its kind is
    // MEM_END, so it is never merged.
    if (next->kind == MEM_FREE) {
        block->next = next->next;
        At(block->next)->previous = OffsetOf(block);
        block->size = DWORD(Distance(block, At(block->next)) - int64_t(sizeof(MemBlockHeader)));
    }
}

// A data address the pool handed out and that is still in use; anything
// else is refused, so that a stray or second free cannot break the list.
bool InUse(void* data)
{
    if (!memPool.first || !data)
        return false;
    BYTE* p = static_cast<BYTE*>(data);
    BYTE* lowest = Data(memPool.first);
    // Range and alignment are checked before the header is read, so a foreign pointer is not
    // followed. Data addresses lie multiples of 8 from the first one because memAlloc rounds its
    // sizes.
    if (p < lowest || p >= memPool.end || Distance(lowest, p) % 8 != 0)
        return false;
    // Just MEM_USED passes: a block allocated with another kind is refused by memFree and
    // memReAlloc.
    return Header(data)->kind == MEM_USED;
}

} // namespace

MemBlockHeader* memNextBlock(const MemBlockHeader* h) { return h ? At(h->next) : nullptr; }
MemBlockHeader* memPreviousBlock(const MemBlockHeader* h) { return h ? At(h->previous) : nullptr; }

void memCreatePool()
{
    DWORD size = WinAppInfo.poolSize;
    // Below 64 bytes there is no sensible room for the headers and data, so such a size takes the
    // same fatal path as a failed allocation.
    BYTE* raw = size >= 64 ? static_cast<BYTE*>(winAllocBlock(size)) : nullptr;
    if (!raw) {
        winFatal("Cannot allocate %u.%u MB memory pool", unsigned(size / 1048576), unsigned((size / 104858) % 10));
        return;
    }
    memPool.raw = raw;
    memPool.size = size;
    // Sets 16 bytes aside for the alignment below, which moves the start by at most 15, so the end
    // stays inside the raw block.
    memPool.usable = size - 16;
    // Created already owned, so other threads wait until the list is built and the Unlock at the
    // end releases it.
    memPool.mutex = CreateMutexA(nullptr, TRUE, nullptr);
    memPool.first = reinterpret_cast<MemBlockHeader*>((reinterpret_cast<uintptr_t>(raw) + 15) & ~uintptr_t(15));
    memPool.end = reinterpret_cast<BYTE*>(memPool.first) + memPool.usable;

    // The pool starts as one free block reaching up to this marker, which takes the last header's
    // room.
    auto* endMarker = reinterpret_cast<MemBlockHeader*>(memPool.end - sizeof(MemBlockHeader));
    *endMarker = MemBlockHeader{MEM_NO_LINK, OffsetOf(memPool.first), 0, MEM_END, {0, 0, 0}};
    *memPool.first = MemBlockHeader{OffsetOf(endMarker), MEM_NO_LINK,
                                    DWORD(Distance(memPool.first, endMarker) - int64_t(sizeof(MemBlockHeader))),
                                    MEM_FREE, {0, 0, 0}};
    Unlock();
}

void memDestroyPool()
{
    if (memPool.mutex)
        CloseHandle(memPool.mutex);
    winFreeBlock(memPool.raw);
    // Clearing the record makes later memAlloc calls return null and memFree calls do nothing;
    // pointers handed out earlier are no longer valid.
    memPool = MemPool{};
}

void* memAlloc(BYTE kind, DWORD bytes)
{
    if (!memPool.first)
        return nullptr;
    Lock();
    // Rounds up to a multiple of 8 to keep headers aligned: 10 bytes need 16, while the header
    // records 10. In 64 bits a count near 2^32 cannot wrap to a small one.
    uint64_t need = (uint64_t(bytes) + 7) & ~uint64_t(7);
    MemBlockHeader* block = BestFit(need);
    if (!block) {
        // Released before winFatal, so the mutex is not held while the error is handled.
        Unlock();
        winFatal("memAlloc() Rovezez Error: Out of memory");
        return nullptr;
    }
    block->kind = kind;
    block->size = bytes;
    // Pool blocks keep old contents when freed, so the requested bytes are cleared on each
    // allocation.
    memset(Data(block), 0, bytes);
    Split(block, need);
    Unlock();
    return Data(block);
}

void memFree(void* data)
{
    if (!data || !memPool.first)
        return;
    Lock();
    if (InUse(data))
        FreeLocked(Header(data));
    else
        winLog("MEM: memFree() of a block that is not in use, ignored");
    Unlock();
}

void* memReAlloc(void* data, DWORD bytes)
{
    if (!data) {
        winFatal("memReAlloc() can't resize NULL memory block");
        return nullptr;
    }
    // The exact byte counts are compared: going from 10 to 12 bytes takes the full path below
    // although both round to 16.
    if (InUse(data) && Header(data)->size == bytes)
        return data;
    Lock();
    if (!InUse(data)) {
        Unlock();
        winLog("MEM: memReAlloc() of a block that is not in use, refused");
        return nullptr;
    }
    DWORD oldSize = Header(data)->size;
    // Freed first, so the search can reuse the old room together with free neighbours. Freeing
    // writes just headers and leaves the data in place for the copy; the lock must be held until
    // that copy is done. If no block fits, the old one is already gone.
    FreeLocked(Header(data));
    uint64_t need = (uint64_t(bytes) + 7) & ~uint64_t(7);
    MemBlockHeader* block = BestFit(need);
    if (!block) {
        Unlock();
        winFatal("Rovezez Error: Out of memory");
        return nullptr;
    }
    // The result is always MEM_USED, the kind InUse demanded of the old block.
    block->kind = MEM_USED;
    block->size = bytes;
    BYTE* newData = Data(block);
    // The copy is complete before the split writes a header, which may lie in
    // the old data when the block moved into a free neighbour before it.
    if (newData != data)
        winBlockCopy(newData, data, oldSize < bytes ? oldSize : bytes);
    Split(block, need);
    // The added bytes can hold old data or the header of a merged neighbour, so they are cleared.
    // They end at or before the rounded size, clear of a header written by the split.
    if (bytes > oldSize)
        memset(newData + oldSize, 0, bytes - oldSize);
    Unlock();
    return newData;
}

// Counts the room after the alignment reserve, headers and end marker included, so it is more than
// can be allocated.
DWORD memGetPoolSize() { return memPool.usable; }

DWORD memGetFreeSize()
{
    // A sum over separate blocks: one request of this size can still fail when the free room is
    // scattered.
    DWORD total = 0;
    for (MemBlockHeader* h = memPool.first; h; h = At(h->next))
        if (h->kind == MEM_FREE)
            total += h->size;
    return total;
}

void memDumpPools()
{
    static BYTE dumping = 0;
    // Keeps a dump started while another is running from entering the list walk.
    if (dumping || !memPool.first)
        return;
    dumping = 1;
    Lock();
    winLog("MEM: Pools dump");
    winLog("%s", "");
    winLog("MEM: Memory Linked-List Dump");
    winLog("%s", "");
    auto address = [](const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); };
    MemBlockHeader* before = nullptr;
    for (MemBlockHeader* h = memPool.first; h;) {
        // The link is checked against the pool size before it is turned into a pointer, so a
        // damaged offset is reported without being followed.
        bool nextInPool = h->next == MEM_NO_LINK || h->next < memPool.size;
        MemBlockHeader* next = nextInPool ? At(h->next) : nullptr;
        winLog("MEM: Block %08llX Size %8u Flags %02X Previous %08llX Next %08llX", address(h), unsigned(h->size),
               unsigned(h->kind), address(At(h->previous)), nextInPool ? address(next) : 0ull);
        const BYTE* reach = reinterpret_cast<const BYTE*>(h) + h->size;
        // A block passes when its back link names the block just visited, its extent stays within
        // the pool and before the next header, and the next header is aligned. The line above is
        // logged first, so the block that fails is the last one listed.
        bool corrupt = At(h->previous) != before || reach > memPool.end || !nextInPool ||
                       (next && (address(next) % 8 != 0 || reach > reinterpret_cast<const BYTE*>(next)));
        if (corrupt) {
            winLog("MEM: Block corrupted, stopping memory dump");
            break;
        }
        before = h;
        h = next;
    }
    Unlock();
    dumping = 0;
}
