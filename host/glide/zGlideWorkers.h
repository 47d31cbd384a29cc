// ============================================================================
//  zGlideWorkers.h - band workers: the screen split across threads
//
//  Triangles and clears are queued in the order they were submitted and
//  handed over in batches. The screen is cut into bands of kBandRows rows;
//  whoever is free takes the next band of the batch from a shared counter
//  and draws every command of the batch that reaches into it, in order
//  (each band's list of them is made when the batch is handed over). A
//  band is drawn by one thread at a time and its commands in submission
//  order, so the picture is the same as on one thread, and a thread that the
//  machine holds back delays only the band it has, not a fixed share of the
//  screen.
//
//  count threads draw: count - 1 workers, and the caller's thread, which
//  takes bands whenever it waits for a batch. The caller hands a batch over
//  as soon as the workers are free and it holds enough work to share (so
//  they start early, but not for a handful of pixels per band), and
//  otherwise goes on queueing, up to kMaxBatch commands. Waits spin some tens
//  of microseconds before they sleep: waking a thread is a system call for
//  the waker and a wait for a turn for the woken. So the caller wakes nobody
//  while a worker is awake, and wakes one only when none is; a worker that
//  takes a batch with bands to share wakes up to two more.
//  When the last bands keep the caller waiting long for a batch (a worker
//  that the machine held back, on a machine with other busy processes),
//  one worker fewer takes part, so the threads that draw are not taken
//  turns from; after a calm stretch one more takes part again.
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

    static constexpr int    kBandRows = 8;
    static constexpr int64_t kMinWork = 16384;   // hand over to free workers from about this many pixels
    static constexpr size_t kMaxBatch = 2048;    // wait for the workers at this many commands

private:
    struct zTCommand {
        bool         isClear;
        zTGlideTri   tri;
        zTGlideClear clear;
    };
    struct zTBatch {
        std::vector<zTCommand> commands;
        std::vector<int>       firstRow, lastRow;   // rows each command reaches
        std::vector<int>       bandStart;           // where each band's commands begin in bandList (and the end)
        std::vector<int>       bandList;            // the commands of each band, band by band, in order
        int                    bands = 0;
        int64_t                work = 0;            // pixels, roughly: half the bounding boxes
    };
    struct alignas(64) zTOwnCounters {            // one cache line per thread
        zTGlideCounters c{};
    };
    void        Queue(int firstRow, int lastRow, int64_t work);
    static void Index(zTBatch& batch);      // fills bandStart and bandList
    bool        Idle() const;               // the running batch is drawn and nobody is in it
    void        Dispatch();                 // hands the pending batch over
    void        HelpAndWait();              // the caller draws bands until the batch is done
    void        DrawBands(zTGlideCounters& mine);
    void        WakeOne();                  // one sleeping worker
    void        Finished();                 // a band or a worker is done: wakes a sleeping caller
    void        Run(int index);
    void        Adapt(double tail, double total);   // seconds the caller waited for others, of the batch's

    int         count;
    zTBatch     pending;                    // filled by the caller
    zTBatch     running;                    // drawn by the workers
    std::vector<zTOwnCounters> counters;    // per drawing thread, the caller's last
    std::vector<std::thread> threads;
    std::atomic<int> nextBand{0};
    std::atomic<int> bandsLeft{0};          // bands of the running batch not yet drawn
    std::atomic<int> inside{0};             // workers in the running batch
    std::atomic<unsigned> generation{0};    // batches handed over
    std::atomic<bool> quit{false};
    std::atomic<int> spinning{0};           // workers awake, waiting for a batch
    std::atomic<int> sleepers{0};           // workers asleep on wake
    std::atomic<bool> callerAsleep{false};
    std::atomic<int> active{0};             // workers that take part (the rest stay out)
    int64_t     batchStart = 0;             // when the running batch was handed over
    int         strikes = 0, calm = 0;      // batches in a row with a long or a short wait
    std::mutex  mutex;
    std::condition_variable wake, done;
    std::condition_variable benched;        // workers that stay out wait here
};
