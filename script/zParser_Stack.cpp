// ============================================================================
//  zParser_Stack.cpp - code stack and data stack
// ============================================================================
#include "zParser_Stack.h"

#include "zParser_Symbol.h"

#include <algorithm>
#include <cstring>

// ============================================================================
//  zCScriptCodeStack
// ============================================================================
zCScriptCodeStack::zCScriptCodeStack(int initialCapacity)
{
    // Growth elsewhere doubles the capacity, so a start at 0 would stay at 0. The floor of 16
    // avoids that for small or negative requests.
    Reserve(std::max(initialCapacity, 16));
}

zCScriptCodeStack::~zCScriptCodeStack()
{
    delete[] buffer;
}

void zCScriptCodeStack::Changed()
{
    // One counter for all code stacks: swapped buffers never meet an old number.
    static uint64_t s_versions = 0;
    version = ++s_versions;
}

void zCScriptCodeStack::Reserve(int bytes)
{
    // The version moves even when the capacity already suffices and the buffer stays in place.
    Changed();
    if (bytes <= capacity)
        return;
    // The trailing parentheses zero the new bytes, so the part past writePos holds 0 instead of
    // leftovers.
    unsigned char* fresh = new unsigned char[static_cast<size_t>(bytes)]();
    if (buffer && writePos > 0)
        std::memcpy(fresh, buffer, static_cast<size_t>(writePos));
    delete[] buffer;
    buffer = fresh;
    capacity = bytes;
}

void zCScriptCodeStack::WriteByte(int value)
{
    if (writePos + 1 > capacity)
        Reserve(capacity * 2);
    buffer[writePos++] = static_cast<unsigned char>(value);
    Changed();
}

void zCScriptCodeStack::WriteInt(int32_t value)
{
    if (writePos + 4 > capacity)
        Reserve(capacity * 2);
    uint32_t bits = static_cast<uint32_t>(value);
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    // ReadInt and PatchInt use the same layout.
    for (int i = 0; i < 4; ++i)
        buffer[writePos++] = static_cast<unsigned char>(bits >> (8 * i));
    Changed();
}

bool zCScriptCodeStack::CanRead(int bytes) const
{
    // Subtracting from writePos avoids the overflow that readPos + bytes could hit. With writePos
    // 10 and readPos 7, 3 bytes can be read but 4 cannot.
    return readPos >= 0 && bytes >= 0 && readPos <= writePos - bytes;
}

int zCScriptCodeStack::ReadByte()
{
    // Real bytes come back as 0 to 255, so -1 is unambiguous; readPos stays put.
    if (!CanRead(1))
        return -1;
    return buffer[readPos++];
}

int32_t zCScriptCodeStack::ReadInt()
{
    // A stored 0 looks the same as this failure, so only CanRead tells them apart.
    if (!CanRead(4))
        return 0;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(buffer[readPos + i]) << (8 * i);
    readPos += 4;
    return static_cast<int32_t>(bits);
}

void zCScriptCodeStack::PatchInt(int pos, int32_t value)
{
    // Patches only bytes already written: with writePos 10 the last valid pos is 6. Other
    // positions are ignored silently.
    if (pos < 0 || pos > writePos - 4)
        return;
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        buffer[pos + i] = static_cast<unsigned char>(bits >> (8 * i));
    Changed();
}

void zCScriptCodeStack::Clear()
{
    // Buffer and capacity are kept for reuse; later writes overwrite the old bytes.
    writePos = 0;
    readPos = 0;
    Changed();
}

void zCScriptCodeStack::Swap(zCScriptCodeStack& other)
{
    std::swap(buffer, other.buffer);
    std::swap(readPos, other.readPos);
    std::swap(writePos, other.writePos);
    std::swap(capacity, other.capacity);
    Changed();
    other.Changed();
}

void zCScriptCodeStack::SaveDat(zCScriptByteWriter& out) const
{
    out.WriteInt(writePos);
    out.WriteBytes(buffer, writePos);
}

bool zCScriptCodeStack::LoadDat(zCScriptByteReader& in)
{
    int size = in.ReadInt();
    // Checked before allocating, so a bad length leaves the current code untouched.
    if (in.Failed() || size < 0 || static_cast<size_t>(size) > in.GetRemaining())
        return false;
    // The loaded code gets a buffer of exactly its size.
    unsigned char* fresh = new unsigned char[static_cast<size_t>(std::max(size, 1))]();
    in.ReadBytes(fresh, static_cast<size_t>(size));
    delete[] buffer;
    buffer = fresh;
    capacity = std::max(size, 1);
    writePos = size;
    readPos = 0;
    Changed();
    return true;
}

// ============================================================================
//  zCScriptDataStack
// ============================================================================
void zCScriptDataStack::SetDepth(int newDepth)
{
    // Only ever shrinks: from depth 5, 3 drops two slots, while 7 or -1 changes nothing.
    if (newDepth >= 0 && newDepth < depth)
        depth = newDepth;
}

const zTScriptSlot& zCScriptDataStack::Peek(int fromTop) const
{
    static const zTScriptSlot none;
    // At depth 3, fromTop 0 gives slot 2; fromTop 3 gives -1 and so the shared empty slot.
    int index = depth - 1 - fromTop;
    return index >= 0 && index < depth ? slots[index] : none;
}
