// ============================================================================
//  zBuffer.cpp - zCBuffer
// ============================================================================
#include "zBuffer.h"

#include "zError.h"

#include <cstring>

// Moves bytes between callers and one block through a single cursor that Write and Read both
// advance, so what was just written can be read only after the cursor is set back. Write is
// bounded by maxSize and raises usedSize, which in turn bounds Read. The string calls build on
// these, with a zero byte as end mark.
zCBuffer::zCBuffer(uint32_t size)
    : data(new uint8_t[size ? size : 1]), maxSize(size), ownsData(true)
{
}

zCBuffer::zCBuffer(void* block, uint32_t size)
    : data(static_cast<uint8_t*>(block)), maxSize(size), usedSize(size), ownsData(false)
{
}

zCBuffer::~zCBuffer()
{
    if (ownsData)
        delete[] data;
}

int zCBuffer::SetMode(int newMode)
{
    int old = mode;
    mode = newMode;
    return old;
}

uint32_t zCBuffer::Write(const void* src, uint32_t count)
{
    // Summed in 64 bits, because cursor 4294967295 plus 1 would wrap to 0 in 32 bits and pass the
    // test.
    if (uint64_t(cursor) + count > maxSize) {
        zLOG::Fatal("B: (zCBuffer::Write) Maximum size (" + zTEXT(static_cast<unsigned int>(maxSize))
                    + " bytes) of buffer reached.");
        return 0;
    }
    if (src)
        memcpy(data + cursor, src, count);
    else
        memset(data + cursor, 0, count);
    cursor += count;
    // Overwriting after a rewind keeps the old extent: 4 bytes written at 0 leave a usedSize of
    // 100 unchanged.
    if (cursor > usedSize)
        usedSize = cursor;
    return count;
}

uint32_t zCBuffer::WriteString(const zTEXT& text)
{
    return Write(text.c_str(), uint32_t(text.size()) + 1);
}

uint32_t zCBuffer::Read(void* dest, uint32_t count)
{
    uint64_t end = uint64_t(cursor) + count;
    if (end > usedSize) {
        zLOG::Fatal("B: (zCBuffer::Read) There are only " + zTEXT(static_cast<unsigned int>(usedSize))
                    + " bytes of data in this buffer. You tried to read "
                    + zTEXT(static_cast<unsigned long>(end)) + " bytes.");
        return 0;
    }
    memcpy(dest, data + cursor, count);
    cursor += count;
    return cursor;
}

uint8_t zCBuffer::ReadByte()
{
    uint8_t value = 0;
    // A successful Read answers the advanced cursor, here at least 1, so 0 can only mean failure.
    if (Read(&value, 1) == 0)
        return 0;
    return value;
}

zTEXT zCBuffer::ReadString()
{
    // Past the data ReadByte reports and gives 0, which ends the text too.
    zTEXT text;
    while (uint8_t c = ReadByte())
        text += char(c);
    return text;
}
