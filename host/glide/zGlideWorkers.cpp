// ============================================================================
//  zGlideWorkers.cpp - band workers
// ============================================================================
#include "zGlideWorkers.h"

namespace {
constexpr size_t kBatch = 512;      // commands per hand-over
}

zCGlideWorkers::zCGlideWorkers(int n)
    : count(n < 1 ? 1 : n)
{
    counters.assign((size_t)count, zTGlideCounters{});
    if (count > 1) {
        pending.reserve(kBatch);
        running.reserve(kBatch);
        for (int i = 0; i < count; ++i)
            threads.emplace_back(&zCGlideWorkers::Run, this, i);
    }
}

zCGlideWorkers::~zCGlideWorkers()
{
    if (threads.empty())
        return;
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (std::thread& t : threads)
        t.join();
}

void zCGlideWorkers::AddTriangle(const zTGlideTri& tri)
{
    zTCommand& c = pending.emplace_back();
    c.isClear = false;
    c.tri = tri;
    if (pending.size() >= kBatch)
        Dispatch();
}

void zCGlideWorkers::AddClear(const zTGlideClear& clear)
{
    zTCommand& c = pending.emplace_back();
    c.isClear = true;
    c.clear = clear;
    if (pending.size() >= kBatch)
        Dispatch();
}

void zCGlideWorkers::WaitIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return busy == 0; });
}

void zCGlideWorkers::Dispatch()
{
    if (pending.empty())
        return;
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(mutex);
        running.swap(pending);
        busy = count;
        ++generation;
    }
    pending.clear();
    wake.notify_all();
}

void zCGlideWorkers::Flush(zTGlideCounters& into)
{
    if (!threads.empty()) {
        Dispatch();
        WaitIdle();
    }
    for (zTGlideCounters& c : counters) {
        into.pixelsIn += c.pixelsIn;
        into.chromaFail += c.chromaFail;
        into.zFuncFail += c.zFuncFail;
        into.aFuncFail += c.aFuncFail;
        into.pixelsOut += c.pixelsOut;
        c = zTGlideCounters{};
    }
}

void zCGlideWorkers::Run(int index)
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return quit || generation != seen; });
            if (quit)
                return;
            seen = generation;
        }
        zTGlideCounters& mine = counters[(size_t)index];
        for (const zTCommand& c : running) {
            if (c.isClear)
                zGlideRasterClear(c.clear, index, count, kBandShift);
            else
                zGlideRasterTriangle(c.tri, index, count, kBandShift, mine);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (--busy == 0)
                done.notify_all();
        }
    }
}
