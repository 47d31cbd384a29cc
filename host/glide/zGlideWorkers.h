// ============================================================================
//  zGlideWorkers.h - band workers: the screen split across threads
//
//  Triangles and clears are queued in the order they were submitted; each
//  worker draws every queued command, but only the rows of its own bands
//  (bands of 8 rows, dealt out in turn). A pixel is thus always drawn by the
//  same worker, in submission order, and the picture is the same as on one
//  thread. The queue is handed over in batches; Flush waits until all is
//  drawn and adds the workers' pixel counters into the board's.
// ============================================================================
#pragma once

#include "zGlideBoard.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class zCGlideWorkers {
public:
    explicit zCGlideWorkers(int count);     // count 1: no threads, the caller draws
    ~zCGlideWorkers();

    int         Count() const { return count; }
    void        AddTriangle(const zTGlideTri& tri);
    void        AddClear(const zTGlideClear& clear);
    void        Flush(zTGlideCounters& into);    // waits for everything queued

    static constexpr int kBandShift = 3;

private:
    struct zTCommand {
        bool         isClear;
        zTGlideTri   tri;
        zTGlideClear clear;
    };
    void        Dispatch();                 // hands the pending batch over
    void        WaitIdle();
    void        Run(int index);

    int         count;
    std::vector<zTCommand> pending;         // filled by the caller
    std::vector<zTCommand> running;         // drawn by the workers
    std::vector<zTGlideCounters> counters;  // per worker
    std::vector<std::thread> threads;
    std::mutex  mutex;
    std::condition_variable wake, done;
    unsigned    generation = 0;
    int         busy = 0;
    bool        quit = false;
};
