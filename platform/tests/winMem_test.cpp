// ============================================================================
//  winMem_test.cpp - the memory pool, local-heap blocks and the out-of-memory
//  dialog
// ============================================================================
#include "winTestSupport.h"

#include "winFile.h"
#include "winMem.h"

#include <algorithm>
#include <cstring>

namespace {

class WinPool : public WinTest {
protected:
    // Each test begins with a new pool, one free block and the end marker. The check comes first
    // because the block walk starts at memPool.first.
    void SetUp() override
    {
        WinTest::SetUp();
        memCreatePool();
        ASSERT_NE(memPool.first, nullptr);
    }

    // The kinds and sizes of the blocks, first to end marker.
    static std::vector<std::pair<int, DWORD>> Blocks()
    {
        // The recorded size is the one asked for, not the space taken, so the sizes in this list
        // need not add up to the pool size.
        std::vector<std::pair<int, DWORD>> blocks;
        for (MemBlockHeader* h = memPool.first; h; h = memNextBlock(h))
            blocks.push_back({h->kind, h->size});
        return blocks;
    }

    // The pointer comes back as bytes, so that an allocation can be filled and kept in one
    // expression.
    static BYTE* Fill(void* p, BYTE value, size_t n)
    {
        memset(p, value, n);
        return static_cast<BYTE*>(p);
    }

    static bool All(const void* p, BYTE value, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        return std::all_of(b, b + n, [&](BYTE x) { return x == value; });
    }
};

TEST_F(WinPool, ThePoolOfThisSystemLeaves976BytesInOneFreeBlock)
{
    // The 32 bytes between the two numbers are two headers of 16, one for the free block and one
    // for the end marker.
    EXPECT_EQ(memGetPoolSize(), 1008u);
    EXPECT_EQ(memGetFreeSize(), 976u);
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, DWORD>>{{MEM_FREE, 976}, {MEM_END, 0}}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memPool.first) % 16, 0u);
}

TEST_F(WinPool, OneByteTakesEightAndRecordsOne)
{
    void* p = memAlloc(MEM_USED, 1);
    ASSERT_NE(p, nullptr);
    // The byte asked for is rounded up to 8, and splitting the block costs a header of 16, so 976
    // - 8 - 16 = 952 bytes stay free. The header still records 1.
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, DWORD>>{{MEM_USED, 1}, {MEM_FREE, 976 - 8 - 16}, {MEM_END, 0}}));
}

TEST_F(WinPool, AllocationIsZeroedAndTakesTheSmallestFittingBlock)
{
    // The blocks are filled with values other than 0, so that the zeroing shows when their space
    // is used again. The 8-byte blocks between them keep the holes from merging with each other or
    // with the free rest.
    BYTE* a = Fill(memAlloc(1, 200), 0xAA, 200);
    memAlloc(1, 8);
    BYTE* c = Fill(memAlloc(1, 40), 0xCC, 40);
    memAlloc(1, 8);
    memFree(a);
    memFree(c);
    void* p = memAlloc(1, 33);          // fits the 40-byte hole and the 200-byte one
    EXPECT_EQ(p, c);
    EXPECT_TRUE(All(p, 0, 33));
    // The 40-byte hole is gone now. The 200-byte hole fits more closely than the large rest at the
    // end, so it is chosen.
    void* q = memAlloc(1, 100);
    EXPECT_EQ(q, a);
}

TEST_F(WinPool, SmallRestsStayWithTheBlock)
{
    BYTE* a = static_cast<BYTE*>(memAlloc(1, 40));
    memAlloc(1, 8);
    memFree(a);
    // 40 free bytes, 24 asked: a split would leave 0 bytes beyond a header.
    EXPECT_EQ(memAlloc(1, 24), a);
    EXPECT_EQ(Blocks()[0], (std::pair<int, DWORD>{MEM_USED, 24}));
    // The size says 24, but the next header lies 40 bytes on. Where a block ends can therefore not
    // be worked out from its recorded size.
    EXPECT_EQ(memNextBlock(memPool.first), reinterpret_cast<MemBlockHeader*>(a + 40));
}

TEST_F(WinPool, FreeingThreeNeighboursInAnyOrderLeavesOneFreeBlock)
{
    // The order starts sorted because next_permutation stops after the last arrangement; only from
    // the lowest one does it visit all six.
    int order[] = {0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        void* blocks[3] = {memAlloc(1, 64), memAlloc(1, 64), memAlloc(1, 64)};
        // Keeps the third block from merging with the free rest, so that the hole can be measured
        // on its own.
        void* fence = memAlloc(1, 8);
        for (int i : order)
            memFree(blocks[i]);
        auto list = Blocks();
        ASSERT_EQ(list.size(), 4u);
        // Merging also wins back the two headers between the blocks: 192 + 32 = 224 bytes.
        EXPECT_EQ(list[0], (std::pair<int, DWORD>{MEM_FREE, 3 * 64 + 2 * 16}));
        // Freeing the fence joins the hole and the rest on both sides. The pool is whole again, as
        // the next round requires.
        memFree(fence);
        EXPECT_EQ(memGetFreeSize(), 976u);
        EXPECT_EQ(Blocks().size(), 2u);
    } while (std::next_permutation(order, order + 3));
}

TEST_F(WinPool, FreeIgnoresNullStrayAndDoubleFrees)
{
    void* a = memAlloc(1, 16);
    memAlloc(1, 16);
    auto before = Blocks();
    // A null pointer, an address outside the pool and one inside a block's data must all leave the
    // list untouched. Only the exact address that memAlloc returned frees anything.
    memFree(nullptr);
    int outside = 0;
    memFree(&outside);
    memFree(static_cast<BYTE*>(a) + 4);
    EXPECT_EQ(Blocks(), before);
    memFree(a);
    auto once = Blocks();
    // The block is already free, so the second call must not change the list again.
    memFree(a);
    EXPECT_EQ(Blocks(), once);
}

TEST_F(WinPool, ReAllocToTheSameSizeReturnsTheSameBlock)
{
    BYTE* a = Fill(memAlloc(1, 30), 7, 30);
    EXPECT_EQ(memReAlloc(a, 30), a);
    EXPECT_TRUE(All(a, 7, 30));
}

TEST_F(WinPool, ShrinkingIntoAFreePredecessorKeepsTheContent)
{
    void* a = memAlloc(1, 16);
    BYTE* b = Fill(memAlloc(1, 64), 0x5B, 64);
    memAlloc(1, 8);                     // keeps b from the free rest
    memFree(a);
    // The merged hole starts 32 bytes before b's data and overlaps it.
    BYTE* moved = static_cast<BYTE*>(memReAlloc(b, 60));
    EXPECT_EQ(moved, a);
    EXPECT_TRUE(All(moved, 0x5B, 60));
    EXPECT_EQ(Blocks()[0], (std::pair<int, DWORD>{MEM_USED, 60}));
    EXPECT_EQ(Blocks()[1].first, MEM_FREE);
}

TEST_F(WinPool, GrowingZeroesTheNewPartAndMayMove)
{
    // The fence directly behind this block leaves it no room to grow, so the block has to move.
    // The old content goes along, the 56 new bytes are zeroed, and the old place becomes a free
    // block of 8.
    BYTE* a = Fill(memAlloc(1, 8), 0xAB, 8);
    BYTE* fence = Fill(memAlloc(1, 8), 0xEE, 8);
    BYTE* grown = static_cast<BYTE*>(memReAlloc(a, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, a);
    EXPECT_TRUE(All(grown, 0xAB, 8));
    EXPECT_TRUE(All(grown + 8, 0, 56));
    EXPECT_TRUE(All(fence, 0xEE, 8));
    EXPECT_EQ(Blocks()[0], (std::pair<int, DWORD>{MEM_FREE, 8}));
}

TEST_F(WinPool, ExhaustionIsFatalAndEndsThroughTheExit)
{
    // 900 is rounded up to 904, and with the new header only 976 - 904 - 16 = 56 bytes stay free,
    // too few for the 200 asked next.
    memAlloc(1, 900);
    try {
        // memAlloc does not return null when the pool is full; it ends the program, so callers get
        // either a block or no return at all.
        memAlloc(1, 200);
        FAIL() << "no exit";
    } catch (const WinTProcessEnd& end) {
        EXPECT_EQ(end.code, 0u);
    }
    auto records = hostBoxRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, "Dialog 123");
    EXPECT_EQ(records.back().text, "Skarbel Test signaled the following internal error:\n\nmemAlloc() Rovezez Error: Out of memory");
    EXPECT_EQ(memPool.first, nullptr);  // the exit destroyed the pool
}

TEST_F(WinPool, ReAllocFatalCases)
{
    // A null block is refused whatever the size, and 5000 bytes exceed the whole pool of 1008.
    const struct { bool null; DWORD bytes; const char* text; } cases[] = {
        {true, 8, "memReAlloc() can't resize NULL memory block"},
        {false, 5000, "Rovezez Error: Out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fatal end destroys the pool, so each case needs a fresh state and a new pool before it
        // can allocate.
        winResetState();
        memCreatePool();
        void* a = memAlloc(1, 16);
        EXPECT_THROW(memReAlloc(c.null ? nullptr : a, c.bytes), WinTProcessEnd);
        EXPECT_NE(LastBoxText().find(c.text), std::string::npos) << LastBoxText();
    }
}

TEST_F(WinPool, DumpListsEveryBlockAndStopsAtADamagedOne)
{
    std::string log = TempPath("dump.log");
    snprintf(winLogFileName, sizeof(winLogFileName), "%s", log.c_str());
    winOpenLogFile();
    memAlloc(1, 100);
    void* b = memAlloc(1, 100);
    memDumpPools();
    // The header lies directly before the data, so second + 1 is the address memAlloc returned.
    // The check makes sure the right header is damaged.
    MemBlockHeader* second = memNextBlock(memPool.first);
    ASSERT_EQ(static_cast<void*>(second + 1), b);
    second->previous = 0x8;             // a broken back link
    memDumpPools();
    winCloseLogFile();

    auto lines = ReadLines(log);
    auto count = [&](const char* part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("MEM: Memory Linked-List Dump"), 2);
    // The notice also begins with "MEM: Block ", so it is counted here as well: four lines from
    // the first dump and three from the second.
    EXPECT_EQ(count("MEM: Block "), 4 + 2 + 1);     // a whole list, then two lines and the notice
    EXPECT_EQ(count("MEM: Block corrupted, stopping memory dump"), 1);
    EXPECT_NE(lines[4].find("Size      100 Flags 01"), std::string::npos) << lines[4];
}

// Halves are rounded up: 511 bytes give 0 and 512 give 1. Groups of three digits are separated by
// points, later groups keep their zeros, and a minus sign stays in front.
TEST(WinMemFormat, KilobytesAreRoundedAndGrouped)
{
    const struct { int64_t bytes; const char* text; } cases[] = {
        {0, "0"}, {511, "0"}, {512, "1"}, {1023 * 1024, "1.023"}, {999 * 1024, "999"},
        {int64_t(1234567) * 1024, "1.234.567"}, {int64_t(1000000) * 1024, "1.000.000"}, {-5000 * 1024, "-5.000"},
    };
    for (const auto& c : cases) {
        char out[64];
        memFormatKB(out, sizeof(out), c.bytes);
        EXPECT_STREQ(out, c.text) << c.bytes;
    }
}

// ---- Local-heap blocks ----------------------------------------------------------------------
TEST_F(WinTest, AFailedBlockIsRetriedInTheDialogAndComesBackZeroed)
{
    // Only the first attempt fails. The default answer of the dialog tries again, the second
    // attempt succeeds, and the caller never learns of the failure.
    hostFailLocalAlloc(1);
    BYTE* block = static_cast<BYTE*>(winAllocBlock(5000));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + 5000, [](BYTE b) { return b == 0; }));
    auto records = hostBoxRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "Dialog 143");
    // The size is shown in rounded kilobytes: 5000 / 1024 is about 4.9 and appears as 5.
    EXPECT_EQ(records[0].text.rfind("Skarbel Test has run out of memory!\nCould not allocate 5 KB memory block", 0), 0u)
        << records[0].text;
    winFreeBlock(block);
}

TEST_F(WinTest, ACancelledBlockEndsTheProgram)
{
    // Two failures are prepared, so a retry would not succeed either. The queued answer 1010 makes
    // the dialog end the program and not return a block.
    hostFailLocalAlloc(2);
    hostQueueAnswer(1010);
    EXPECT_THROW(winAllocBlock(100), WinTProcessEnd);
}

TEST_F(WinTest, AFailedResizeIsFatalWithTheSystemError)
{
    void* block = winAllocBlock(16);
    // The failure is set only after the first block exists, so it strikes the resize. Unlike a
    // first allocation, this ends in a fatal error with the system's code, where 8 means not
    // enough memory.
    hostFailLocalAlloc(1);
    EXPECT_THROW(winReAllocBlock(block, 4096), WinTProcessEnd);
    EXPECT_NE(LastBoxText().find("to 4 Kb (4096 bytes)\nError code 8"), std::string::npos) << LastBoxText();
    // The failed resize leaves the old block valid, so it is still freed through the old pointer.
    winFreeBlock(block);
}

} // namespace
