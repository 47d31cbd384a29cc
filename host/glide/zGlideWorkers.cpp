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
        pending.commands.reserve(kBatch);
        running.commands.reserve(kBatch);
        for (int i = 0; i + 1 < count; ++i)
            threads.emplace_back(&zCGlideWorkers::Run, this, i);
    }
}

zCGlideWorkers::~zCGlideWorkers()
{
    if (threads.empty())
        return;
    HelpAndWait();
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (std::thread& t : threads)
        t.join();
}

void zCGlideWorkers::Queue(int firstRow, int lastRow)
{
    pending.firstRow.push_back(firstRow);
    pending.lastRow.push_back(lastRow);
    pending.bands = std::max(pending.bands, lastRow / kBandRows + 1);
    if (pending.commands.size() >= kBatch)
        Dispatch();
}

void zCGlideWorkers::AddTriangle(const zTGlideTri& tri)
{
    zTCommand& c = pending.commands.emplace_back();
    c.isClear = false;
    c.tri = tri;
    Queue(tri.minY, tri.maxY);
}

void zCGlideWorkers::AddClear(const zTGlideClear& clear)
{
    zTCommand& c = pending.commands.emplace_back();
    c.isClear = true;
    c.clear = clear;
    Queue(clear.pipe->clipY0, clear.pipe->clipY1 - 1);
}

void zCGlideWorkers::DrawBands(zTGlideCounters& mine)
{
    const size_t n = running.commands.size();
    for (;;) {
        const int band = nextBand.fetch_add(1, std::memory_order_relaxed);
        if (band >= running.bands)
            return;
        const int y0 = band * kBandRows, y1 = y0 + kBandRows - 1;
        for (size_t i = 0; i < n; ++i) {
            if (running.lastRow[i] < y0 || running.firstRow[i] > y1)
                continue;
            const zTCommand& c = running.commands[i];
            if (c.isClear)
                zGlideRasterClear(c.clear, y0, y1);
            else
                zGlideRasterTriangle(c.tri, y0, y1, mine);
        }
        if (bandsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_all();
        }
    }
}

void zCGlideWorkers::HelpAndWait()
{
    if (bandsLeft.load(std::memory_order_acquire) > 0)
        DrawBands(counters.back());
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return bandsLeft.load(std::memory_order_acquire) == 0 && inside == 0; });
}

void zCGlideWorkers::Dispatch()
{
    if (pending.commands.empty())
        return;
    HelpAndWait();
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::swap(running, pending);
        nextBand.store(0, std::memory_order_relaxed);
        bandsLeft.store(running.bands, std::memory_order_release);
        ++generation;
    }
    pending.commands.clear();
    pending.firstRow.clear();
    pending.lastRow.clear();
    pending.bands = 0;
    wake.notify_all();
}

void zCGlideWorkers::Flush(zTGlideCounters& into)
{
    if (!threads.empty()) {
        Dispatch();
        HelpAndWait();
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
    zTGlideCounters& mine = counters[(size_t)index];
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return quit || generation != seen; });
            if (quit)
                return;
            seen = generation;
            // a worker that wakes after the batch is drawn stays out of it
            if (bandsLeft.load(std::memory_order_acquire) == 0)
                continue;
            ++inside;
        }
        DrawBands(mine);
        std::lock_guard<std::mutex> lock(mutex);
        if (--inside == 0)
            done.notify_all();
    }
}
