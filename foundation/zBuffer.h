// ============================================================================
//  zBuffer.h - zCBuffer, a fixed block of memory used like a file
//
//  Written and read sequentially through one cursor. Writing past the block
//  or reading past the written data is an error of the program, reported as
//  Fatal; when reporting is switched off the call returns and the buffer is
//  left exactly as it was (no partial write, no partial read).
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>

class zCBuffer {
public:
    explicit        zCBuffer(uint32_t maxSize);                 // owns a new block; cursor 0, nothing used, mode 1
                    zCBuffer(void* block, uint32_t size);       // the caller's block, all of it data; not owned
                    ~zCBuffer();                                // frees an owned block
                    zCBuffer(const zCBuffer&) = delete;
    zCBuffer&       operator=(const zCBuffer&) = delete;

    int             SetMode(int newMode);                       // kept for the owner; returns the old mode

    uint32_t        Write(const void* data, uint32_t count);    // null data writes zeros; count, or 0 + Fatal when full
    uint32_t        WriteString(const zTEXT& text);             // the characters and a zero byte
    uint32_t        Read(void* dest, uint32_t count);           // the new cursor, or 0 + Fatal past the data
    uint8_t         ReadByte();                                 // 0 when none could be read
    zTEXT           ReadString();                               // up to and without the next zero byte

    uint8_t*        GetData() const { return data; }
    uint32_t        GetMaxSize() const { return maxSize; }
    uint32_t        GetUsedSize() const { return usedSize; }
    uint32_t        GetCursor() const { return cursor; }
    void            SetCursor(uint32_t pos) { cursor = pos; }
    int             GetMode() const { return mode; }

    // The data, in this order. The cursor is public: the archiver rewinds it
    // before it reads back what it wrote.
    uint8_t*        data;
    uint32_t        cursor = 0;
    uint32_t        maxSize;
    uint32_t        usedSize = 0;                               // highest position a write reached
    bool            ownsData;
    int             mode = 1;
};
