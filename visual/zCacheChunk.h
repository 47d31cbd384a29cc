// ============================================================================
//  zCacheChunk.h - reading the chunks of the compiled caches
//
//  zCChunkBody holds one chunk's body, read whole, and checks every read
//  against its end: a count that lies or a string without its line end
//  clears `ok` instead of reading beyond the chunk. zCacheNextChunk reads a
//  header and refuses a chunk that claims more than the file holds.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zFileBin.h"
#include "zString.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The body of one chunk, read whole; every read is checked against its end.
class zCChunkBody {
public:
    bool    Load(zCFileBin& file)
    {
        const long size = file.nextChunk - file.BinPos();
        if (size < 0)
            return false;
        data.assign(size_t(size), 0);
        return size == 0 || file.BinRead(data.data(), size) == size;
    }
    size_t  Left() const { return data.size() - pos; }
    bool    Read(void* out, size_t count)
    {
        if (count > Left())
            return ok = false;
        if (count)
            std::memcpy(out, data.data() + pos, count);
        pos += count;
        return true;
    }
    template <typename T> T Get()
    {
        T value{};
        Read(&value, sizeof value);
        return value;
    }
    zTEXT   GetString()
    {
        const void* end = Left() ? std::memchr(data.data() + pos, '\n', Left()) : nullptr;
        if (!end) {
            ok = false;
            return zTEXT();
        }
        const size_t n = size_t(static_cast<const uint8_t*>(end) - (data.data() + pos));
        zTEXT text(reinterpret_cast<const char*>(data.data() + pos), n);
        pos += n + 1;
        return text;
    }
    zVEC3   GetVec3()
    {
        const float x = Get<float>(), y = Get<float>(), z = Get<float>();
        return zVEC3(x, y, z);
    }
    void    GetBox(zAABB3D& box)
    {
        box.mins = GetVec3();
        box.maxs = GetVec3();
    }
    void    GetMatrix(zMAT4& m)
    {
        for (int r = 0; r < 4; ++r) {
            m.v[r].x = Get<float>();
            m.v[r].y = Get<float>();
            m.v[r].z = Get<float>();
            m.v[r].w = Get<float>();
        }
    }
    bool    ok = true;

private:
    std::vector<uint8_t> data;
    size_t  pos = 0;
};

// The next chunk's header; false when the file ends in a header or a chunk
// claims more bytes than the file holds.
inline bool zCacheNextChunk(zCFileBin& file, uint16_t& id)
{
    file.BinReadChunk(id);
    return !file.BinReadFailed() && file.nextChunk <= file.BinSize() && file.nextChunk >= file.BinPos();
}

