// ============================================================================
//  winMem.h - memory blocks of the local heap and the framework memory pool
//
//  Blocks (winAllocBlock) serve the framework's own records; when the heap
//  fails the user is asked to free memory. The pool, one block carved up with
//  best fit, serves the sound kit; every pool operation runs under its mutex.
// ============================================================================
#pragma once

#include "windows.h"

// ---- Local-heap blocks ----------------------------------------------------------------
void*       winAllocBlock(DWORD bytes);                 // zeroed; asks the user when the heap fails
void*       winReAllocBlock(void* block, DWORD bytes);  // growth zeroed; failure is fatal
void        winFreeBlock(void* block);

// ---- The pool ---------------------------------------------------------------------------
// Header before each block's data: 16 bytes. The links are 32-bit offsets from
// the pool's raw block (MEM_NO_LINK for none), so that the header keeps its
// 16 bytes with 64-bit addresses.
enum : DWORD { MEM_NO_LINK = 0xFFFFFFFF };
enum : BYTE { MEM_FREE = 0, MEM_USED = 1, MEM_END = 127 };

struct MemBlockHeader {
    DWORD       next;
    DWORD       previous;
    DWORD       size;                   // free: bytes up to the next header; used: bytes asked for
    BYTE        kind;                   // MEM_FREE, MEM_USED, MEM_END
    BYTE        zero[3];
};
static_assert(sizeof(MemBlockHeader) == 16, "the split arithmetic counts 16 bytes per header");

struct MemPool {
    BYTE*       raw;                    // the local-heap block
    DWORD       size;                   // from the application record
    DWORD       usable;                 // size - 16
    MemBlockHeader* first;              // raw rounded up to 16
    BYTE*       end;                    // first + usable
    HANDLE      mutex;
};
extern MemPool  memPool;

void        memCreatePool();            // start-up step 6; fatal when the block is not had
void        memDestroyPool();
void*       memAlloc(BYTE kind, DWORD bytes);   // best fit; exhaustion is fatal (null if it returns)
void        memFree(void* data);                // null is ignored
void*       memReAlloc(void* data, DWORD bytes);
DWORD       memGetPoolSize();
DWORD       memGetFreeSize();           // sum of the free blocks, read without the mutex
void        memDumpPools();             // the block list into the log

MemBlockHeader* memNextBlock(const MemBlockHeader* h);      // null after the end marker
MemBlockHeader* memPreviousBlock(const MemBlockHeader* h);  // null before the first

// Copies memory for the pool, the out-of-memory dialog and the video code.
// Starts as a copy that allows overlap; processor detection may replace it.
typedef void* (*WinBlockCopy)(void* destination, const void* source, size_t bytes);
extern WinBlockCopy winBlockCopy;

// Sizes as the out-of-memory dialog shows them: (bytes + 512) / 1024 with "."
// between groups of three digits, negative values with a leading "-".
void        memFormatKB(char* out, size_t size, int64_t bytes);

INT_PTR CALLBACK memOutOfMemoryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
