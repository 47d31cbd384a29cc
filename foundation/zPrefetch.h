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
