// ============================================================================
//  zGlideWorkers.h - band workers: the screen split across threads
//
//  Triangles and clears are queued in the order they were submitted and
//  handed over in batches. The screen is cut into bands of kBandRows rows;
//  whoever is free takes the next band of the batch from a shared counter
//  and draws every command of the batch that reaches into it, in order. A
//  band is drawn by one thread at a time and its commands in submission
//  order, so the picture is the same as on one thread, and a thread that the
//  machine holds back delays only the band it has, not a fixed share of the
//  screen.
//
//  count threads draw: count - 1 workers, and the caller's thread, which
//  takes bands whenever it waits for a batch (at a hand-over and at Flush).
//  Flush waits until all is drawn and adds the pixel counters into the
//  board's.
// ============================================================================
#pragma once

#include "zGlideBoard.h"

#include <algorithm>
#include <atomic>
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

    static constexpr int kBandRows = 8;

private:
    struct zTCommand {
        bool         isClear;
        zTGlideTri   tri;
        zTGlideClear clear;
    };
    struct zTBatch {
        std::vector<zTCommand> commands;
        std::vector<int>       firstRow, lastRow;   // rows each command reaches, for a quick skip
        int                    bands = 0;
    };
    void        Queue(int firstRow, int lastRow);
    void        Dispatch();                 // hands the pending batch over
    void        HelpAndWait();              // the caller draws bands until the batch is done
    void        DrawBands(zTGlideCounters& mine);
    void        Run(int index);

    int         count;
    zTBatch     pending;                    // filled by the caller
    zTBatch     running;                    // drawn by the workers
    std::vector<zTGlideCounters> counters;  // per drawing thread, the caller's last
    std::vector<std::thread> threads;
    std::atomic<int> nextBand{0};
    std::atomic<int> bandsLeft{0};          // bands of the running batch not yet drawn
    std::mutex  mutex;
    std::condition_variable wake, done;
    unsigned    generation = 0;
    int         inside = 0;                 // workers drawing the running batch
    bool        quit = false;
};
