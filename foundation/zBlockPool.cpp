// ============================================================================
//  zBlockPool.cpp - the blocks the record pools carve up
// ============================================================================
#include "zBlockPool.h"

#include <mutex>
#include <vector>

void* zBlockPoolNewBlock(std::size_t bytes)
{
    // Never destroyed: records may still be freed while static objects go at
    // the program's end, and the list keeps the blocks reachable until then.
    static std::mutex* const lock = new std::mutex;
    static std::vector<void*>* const blocks = new std::vector<void*>;
    void* block = ::operator new(bytes);
    const std::lock_guard<std::mutex> guard(*lock);
    blocks->push_back(block);
    return block;
}
