// ============================================================================
//  zGlideWorkers.cpp - band workers
//
//  The hand-over is lock-free while everybody is awake; the mutex and the
//  condition variables are only for sleeping. The counters that decide
//  whether a batch may be replaced (bandsLeft, inside) and whether anybody
//  sleeps are sequentially consistent, so a check and a change on two
//  threads always see each other in one order or the other.
// ============================================================================
#include "zGlideWorkers.h"

#include <emmintrin.h>

#include <chrono>

namespace {
// Waits spin this long before they sleep: waking a sleeping thread costs the
// waker a system call and the sleeper a turn from the scheduler (tens of
// microseconds each on a virtual machine), more than a batch of small
// triangles takes to draw.
constexpr int64_t kSpinNs = 50000;
constexpr int kPausesPerLook = 32;      // pause loops between looks at the clock
// A worker that takes a batch wakes up to two more sleepers while more than
// this many bands are left, and they do the same: all are up after a few
// steps, and no thread pays for waking everybody.
constexpr int kChainBands = 4;
// Adapting the workers that take part: batches shorter than kMeasured say
// nothing; a wait for the others longer than kLongTail of the batch is long,
// kStrikes long ones in a row drop a worker, kCalm short ones take one back.
constexpr double kMeasured = 0.001, kLongTail = 0.3;
constexpr int kStrikes = 2, kCalm = 40;

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename F>
bool SpinUntil(F ready)
{
    const int64_t end = Now() + kSpinNs;
    do {
        for (int i = 0; i < kPausesPerLook; ++i) {
            if (ready())
                return true;
            _mm_pause();
        }
    } while (Now() < end);
    return ready();
}
} // namespace

zCGlideWorkers::zCGlideWorkers(int n)
    : count(n < 1 ? 1 : n)
{
    counters.resize((size_t)count);
    active = count - 1;
    if (count > 1) {
        pending.commands.reserve(kMaxBatch);
        running.commands.reserve(kMaxBatch);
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
    benched.notify_all();
    for (std::thread& t : threads)
        t.join();
}

void zCGlideWorkers::Queue(int firstRow, int lastRow, int64_t work)
{
    pending.firstRow.push_back(firstRow);
    pending.lastRow.push_back(lastRow);
    pending.bands = std::max(pending.bands, lastRow / kBandRows + 1);
    pending.work += work;
    if (pending.commands.size() >= kMaxBatch || (pending.work >= kMinWork && Idle()))
        Dispatch();
}

void zCGlideWorkers::AddTriangle(const zTGlideTri& tri)
{
    zTCommand& c = pending.commands.emplace_back();
    c.isClear = false;
    c.tri = tri;
    Queue(tri.minY, tri.maxY, (int64_t)(tri.maxX - tri.minX + 1) * (tri.maxY - tri.minY + 1) / 2);
}

void zCGlideWorkers::AddClear(const zTGlideClear& clear)
{
    zTCommand& c = pending.commands.emplace_back();
    c.isClear = true;
    c.clear = clear;
    const zTGlidePipe& p = *clear.pipe;
    Queue(p.clipY0, p.clipY1 - 1, (int64_t)(p.clipX1 - p.clipX0) * (p.clipY1 - p.clipY0));
}

bool zCGlideWorkers::Idle() const
{
    return bandsLeft.load() == 0 && inside.load() == 0;
}

void zCGlideWorkers::WakeOne()
{
    // a sleeper looks at its condition under the mutex: taking it here puts
    // the change before that look or the notification after its wait
    { std::lock_guard<std::mutex> lock(mutex); }
    wake.notify_one();
}

void zCGlideWorkers::Finished()
{
    if (callerAsleep.load()) {
        std::lock_guard<std::mutex> lock(mutex);
        done.notify_all();
    }
}

void zCGlideWorkers::Index(zTBatch& b)
{
    b.bandStart.assign((size_t)b.bands + 1, 0);
    const size_t n = b.commands.size();
    auto range = [&](size_t i, int& first, int& last) {
        first = std::max(b.firstRow[i], 0) / kBandRows;
        last = std::min(b.lastRow[i] / kBandRows, b.bands - 1);
    };
    for (size_t i = 0; i < n; ++i) {
        int first, last;
        range(i, first, last);
        for (int band = first; band <= last; ++band)
            ++b.bandStart[(size_t)band + 1];
    }
    for (int band = 0; band < b.bands; ++band)
        b.bandStart[(size_t)band + 1] += b.bandStart[(size_t)band];
    b.bandList.resize((size_t)b.bandStart.back());
    // bandStart[band] moves on as the band's commands go in, ending where band + 1 begins
    for (size_t i = 0; i < n; ++i) {
        int first, last;
        range(i, first, last);
        for (int band = first; band <= last; ++band)
            b.bandList[(size_t)b.bandStart[(size_t)band]++] = (int)i;
    }
    for (int band = b.bands; band > 0; --band)
        b.bandStart[(size_t)band] = b.bandStart[(size_t)band - 1];
    b.bandStart[0] = 0;
}

void zCGlideWorkers::DrawBands(zTGlideCounters& mine)
{
    for (;;) {
        const int band = nextBand.fetch_add(1, std::memory_order_relaxed);
        if (band >= running.bands)
            return;
        const int y0 = band * kBandRows, y1 = y0 + kBandRows - 1;
        const int end = running.bandStart[(size_t)band + 1];
        for (int k = running.bandStart[(size_t)band]; k < end; ++k) {
            const zTCommand& c = running.commands[(size_t)running.bandList[(size_t)k]];
            if (c.isClear)
                zGlideRasterClear(c.clear, y0, y1);
            else
                zGlideRasterTriangle(c.tri, y0, y1, mine);
        }
        if (bandsLeft.fetch_sub(1) == 1)
            Finished();
    }
}

void zCGlideWorkers::Adapt(double tail, double total)
{
    if (total < kMeasured)
        return;
    if (tail > kLongTail * total) {
        calm = 0;
        if (++strikes >= kStrikes && active.load() > 1) {
            active.fetch_sub(1);
            strikes = 0;
        }
        return;
    }
    strikes = 0;
    if (++calm >= kCalm && active.load() < count - 1) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            active.fetch_add(1);
        }
        benched.notify_all();
        calm = 0;
    }
}

void zCGlideWorkers::HelpAndWait()
{
    const bool helped = bandsLeft.load() > 0;
    if (helped)
        DrawBands(counters.back().c);
    const int64_t mine = Now();
    if (!SpinUntil([this] { return Idle(); })) {
        std::unique_lock<std::mutex> lock(mutex);
        callerAsleep = true;
        done.wait(lock, [this] { return Idle(); });
        callerAsleep = false;
    }
    if (helped) {
        const int64_t end = Now();
        Adapt((double)(end - mine) * 1e-9, (double)(end - batchStart) * 1e-9);
    }
}

void zCGlideWorkers::Dispatch()
{
    if (pending.commands.empty())
        return;
    Index(pending);
    HelpAndWait();
    std::swap(running, pending);
    batchStart = Now();
    nextBand.store(0);
    bandsLeft.store(running.bands);
    generation.fetch_add(1);
    // a worker awake and waiting takes the batch and wakes the next sleeper
    // itself, so the caller goes on queueing without a system call
    if (sleepers.load() > 0 && spinning.load() == 0)
        WakeOne();
    pending.commands.clear();
    pending.firstRow.clear();
    pending.lastRow.clear();
    pending.bands = 0;
    pending.work = 0;
}

void zCGlideWorkers::Flush(zTGlideCounters& into)
{
    if (!threads.empty()) {
        Dispatch();
        HelpAndWait();
    }
    for (zTOwnCounters& own : counters) {
        zTGlideCounters& c = own.c;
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
    zTGlideCounters& mine = counters[(size_t)index].c;
    auto ready = [&] { return quit.load() || generation.load() != seen; };
    auto takesPart = [&] { return quit.load() || index < active.load(); };
    for (;;) {
        if (!takesPart()) {         // stays out while the machine is short of turns
            std::unique_lock<std::mutex> lock(mutex);
            benched.wait(lock, takesPart);
            seen = generation.load();   // back from the next batch on
            continue;
        }
        ++spinning;
        const bool early = SpinUntil(ready);
        --spinning;
        if (!early) {
            std::unique_lock<std::mutex> lock(mutex);
            ++sleepers;
            wake.wait(lock, ready);
            --sleepers;
        }
        if (quit.load())
            return;
        seen = generation.load();
        if (!takesPart())
            continue;
        for (int i = 0; i < 2 && sleepers.load() > 0 && bandsLeft.load() > kChainBands; ++i)
            WakeOne();
        // in only while the batch still has bands: a batch is replaced only when
        // nobody is inside and none is left, and the check runs after the entry
        inside.fetch_add(1);
        if (bandsLeft.load() > 0)
            DrawBands(mine);
        if (inside.fetch_sub(1) == 1)
            Finished();
    }
}
