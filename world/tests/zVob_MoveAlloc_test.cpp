// ============================================================================
//  zVob_MoveAlloc_test.cpp - a common movement allocates nothing
//
//  The program's operator new (every plain form, so that each delete meets
//  the malloc it belongs to) counts its calls while a counter is open. The
//  movement's candidate and hit lists grow once and are reused afterwards.
// ============================================================================
#include "zVob.h"

#include "zVobMoveTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Shows that a settled movement takes no heap memory. The global operator new forms below go
// through malloc and raise s_allocations while s_counting is set, and a zCAllocationCounter keeps
// that window open for its own lifetime. The test first moves a crate and a walker beside their
// neighbours so that the lists reach their size, then repeats the same moves with the window open
// and expects a count of zero.
std::atomic<int> s_counting{ 0 };
std::atomic<long> s_allocations{ 0 };

void* CountedAllocNoThrow(std::size_t size) noexcept
{
    if (s_counting.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which CountedAlloc would turn into bad_alloc, so an empty request
    // asks for one byte.
    return std::malloc(size ? size : 1);
}

void* CountedAlloc(std::size_t size)
{
    if (void* p = CountedAllocNoThrow(size))
        return p;
    throw std::bad_alloc();
}

class zCAllocationCounter {
public:
    // The count is cleared before counting is switched on, so earlier allocations don't show. Two
    // counters alive at once would share one count, and the second would reset the first.
    zCAllocationCounter() { s_allocations = 0; s_counting = 1; }
    ~zCAllocationCounter() { s_counting = 0; }
    long Count() const { return s_allocations.load(); }
};

} // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocNoThrow(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(zVobMoveAlloc, ACommonMovementAllocatesNothing)
{
    zCMoveTestLevel level;
    zCModelCallsDouble models;
    auto make = [&](int kind, const zVEC3& size, const zVEC3& at) {
        return level.AddBox(kind, size, at);
    };
    zCVob* crate = make(zVISUAL_KIND_MESH, zVEC3(20.0f), zVEC3(300.0f, 0.5f, 300.0f));      // on the floor
    zCVob* walker = make(zVISUAL_KIND_MODEL, zVEC3(20.0f, 80.0f, 20.0f), zVEC3(500.0f, 1.0f, 500.0f));
    make(zVISUAL_KIND_MESH, zVEC3(20.0f), zVEC3(330.0f, 0.5f, 300.0f));                      // neighbours met
    make(zVISUAL_KIND_MODEL, zVEC3(20.0f, 80.0f, 20.0f), zVEC3(540.0f, 1.0f, 500.0f));
    auto moveBoth = [&](float dx) {
        crate->Translate(dx, 0.0f, 0.0f);
        crate->TurnLocalY(3.0f);
        walker->TranslateLocal(0.0f, 0.0f, dx);
    };
    for (int i = 0; i < 4; ++i)                                 // the lists grow once
        moveBoth(i % 2 ? -1.0f : 1.0f);

    const int checks = zCVob::numCollisionChecks;
    zCAllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        moveBoth(i % 2 ? -1.0f : 1.0f);
    // Read before the EXPECT lines: the window stays open until counter is destroyed, so whatever
    // they allocate would be counted too.
    const long allocations = counter.Count();

    EXPECT_EQ(allocations, 0);
    // 20 rounds of three operations, each in its own bracket, make 60 checks. This shows that the
    // moves really ran their collision tests.
    EXPECT_EQ(zCVob::numCollisionChecks, checks + 60);
}

} // namespace
