// ============================================================================
//  zPrefetch.h - asking for an object's cache lines before they are read
//
//  A frame that meets the lines of an object one after another waits for
//  each in turn; asked for together, they arrive while other work runs.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>

// Every line of the `bytes` from `first` on asked for, to be written; none
// waited on. By address, not by pointer: the bytes may run past the end of
// a smaller object than the caller assumed. Forced inline: a call that is
// left out of line is free of effects to the compiler, which may drop it.
[[gnu::always_inline]] inline void zPrefetchLinesForWrite(const void* first, size_t bytes)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    for (size_t b = 0; b < bytes; b += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(start + b), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(start + bytes - 1), 1);
}

// ----------------------------------------------------------------------------
//  Run orders that repeat
// ----------------------------------------------------------------------------
//  Work that runs over many objects in the same order time after time (each
//  frame's passes, each frame's slot updates) can ask for the next object's
//  lines while the current one runs. Each object keeps links to the objects
//  that ran right before and right after it last time (`next`, `prev`), and
//  `ranLast` is the one that began last. The links are only hints: reading
//  through one must not depend on the order being kept.

// `self` begins now, after `ranLast`; relinks only when the order changed.
template <class T>
void zFollowRunOrder(T* self, T*& ranLast, T* T::*next, T* T::*prev)
{
    T* before = ranLast;
    ranLast = self;
    if (before == self->*prev || before == self)
        return;                                                 // the order of the last time
    if (T* old = self->*prev)
        old->*next = nullptr;
    if (before) {
        if (T* old = before->*next)
            old->*prev = nullptr;
        before->*next = self;
    }
    self->*prev = before;
}

// `self` goes (or stops taking part): no link to it remains.
template <class T>
void zLeaveRunOrder(T* self, T*& ranLast, T* T::*next, T* T::*prev)
{
    if (ranLast == self)
        ranLast = nullptr;
    if (T* before = self->*prev)
        before->*next = nullptr;
    if (T* after = self->*next)
        after->*prev = nullptr;
    self->*prev = self->*next = nullptr;
}
