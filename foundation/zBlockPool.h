// ============================================================================
//  zBlockPool.h - small records of one size carved from large blocks
//
//  Meshes make their vertices and polygons by the ten thousand, one `new`
//  each. A class hands its operator new and delete to a pool of its size, and
//  the records come out of 64 KB blocks one after the other: those made in a
//  row lie side by side in memory, and making or freeing one is a pointer
//  move. The object model stays as it was (each record its own object,
//  deleted where it was deleted before).
//
//  Each thread takes records from blocks of its own and keeps the freed ones
//  it sees; a record may be freed on another thread than the one that made
//  it. Blocks are never given back: they hold the records a program had at
//  its peak, reachable for leak checkers from one list. With AddressSanitizer
//  the pools step aside (every record a heap block of its own), so that use
//  after free is still caught.
// ============================================================================
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define zBLOCKPOOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define zBLOCKPOOL_PASS_THROUGH 1
#endif
#endif

// A record size rounded up to whole pointers.
constexpr std::size_t zBlockPoolSize(std::size_t bytes)
{
    return (bytes + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
}

// A block of `bytes` for the pools, kept for the life of the program.
void* zBlockPoolNewBlock(std::size_t bytes);

// kSize bytes a record (a multiple of the pointer size), aligned as
// alignof(std::max_align_t) allows.
template <std::size_t kSize>
class zTBlockPool {
    static_assert(kSize >= sizeof(void*) && kSize % sizeof(void*) == 0);

public:
    static void*    Alloc()
    {
#ifdef zBLOCKPOOL_PASS_THROUGH
        return ::operator new(kSize);
#else
        zTLocal& local = s_local;
        if (zTSlot* slot = local.freeList) {
            // The next record's link is read by the next call: its line is
            // asked for now, so that call does not wait for it (records
            // freed long ago are far from the cache).
            local.freeList = slot->next;
            __builtin_prefetch(slot->next, 1);
            return slot;
        }
        if (local.next == local.end) {
            local.next = static_cast<char*>(zBlockPoolNewBlock(kBlockBytes));
            local.end  = local.next + kPerBlock * kSize;
        }
        void* record = local.next;
        local.next += kSize;
        return record;
#endif
    }
    static void     Free(void* record) noexcept
    {
#ifdef zBLOCKPOOL_PASS_THROUGH
        ::operator delete(record);
#else
        if (!record)
            return;
        zTLocal& local = s_local;
        zTSlot* slot = static_cast<zTSlot*>(record);
        slot->next = local.freeList;
        local.freeList = slot;
#endif
    }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    static constexpr std::size_t kPerBlock = kBlockBytes / kSize > 0 ? kBlockBytes / kSize : 1;
    struct zTSlot {
        zTSlot*     next;
    };
    struct zTLocal {
        zTSlot*     freeList = nullptr;
        char*       next = nullptr;                             // the current block's unused rest
        char*       end = nullptr;
    };
    static thread_local zTLocal s_local;
};

template <std::size_t kSize>
thread_local typename zTBlockPool<kSize>::zTLocal zTBlockPool<kSize>::s_local;

// The operator new and delete of a class whose records come from a pool
// (single objects; arrays of it stay on the heap).
#define zBLOCKPOOL_OPERATORS(className)                                                                         \
    static void* operator new(std::size_t bytes)                                                                \
    {                                                                                                           \
        static_assert(alignof(className) <= sizeof(void*));                                                     \
        return bytes == sizeof(className) ? zTBlockPool<zBlockPoolSize(sizeof(className))>::Alloc()             \
                                          : ::operator new(bytes);                                              \
    }                                                                                                           \
    static void operator delete(void* record, std::size_t bytes) noexcept                                       \
    {                                                                                                           \
        if (bytes == sizeof(className))                                                                         \
            zTBlockPool<zBlockPoolSize(sizeof(className))>::Free(record);                                       \
        else                                                                                                    \
            ::operator delete(record);                                                                          \
    }
