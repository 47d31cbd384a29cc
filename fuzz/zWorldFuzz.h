// ============================================================================
//  zWorldFuzz.h - the set-up the world's fuzz targets share
//
//  A scratch directory, the quiet reporter (a Fatal report aborts) and the
//  class lists of the engine, the render layer and the world in start-up
//  order, so that world files can create every vob class by name.
// ============================================================================
#pragma once

#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "zObject.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline void zWorldFuzzInit(const char* scratchPrefix)
{
    zFuzzScratchDir(scratchPrefix);
    zFuzzQuiet();
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
}

// A float taken bit for bit from the input.
inline float zWorldFuzzFloatAt(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// The input as a scratch file of that name.
inline void zWorldFuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

// A file's bytes; empty when it is missing.
inline std::string zWorldFuzzReadFile(const char* name)
{
    std::string bytes;
    if (FILE* f = fopen(name, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

// Edits written bytes by the input: triples of a 16-bit position and a byte;
// position 0 cuts the bytes (at 4 times the byte, wrapped) instead.
inline void zWorldFuzzEditBytes(std::string& bytes, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 2 < size && !bytes.empty(); i += 3) {
        const size_t pos = (size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size();
        if (data[i] == 0 && data[i + 1] == 0)
            bytes.resize(size_t(data[i + 2]) * 4 % (bytes.size() + 1));
        else
            bytes[pos] = char(data[i + 2]);
    }
}

// A file's bytes from the input: with the top bit of the first byte set, the
// rest of the input as it is; else the sample (made from that first byte by
// `makeSample`) edited by the rest. Empty input: false.
template <typename F>
inline bool zWorldFuzzFileBytes(const uint8_t* data, size_t size, F makeSample, std::string& bytes)
{
    if (size < 1)
        return false;
    if (data[0] & 0x80) {
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        return true;
    }
    bytes = makeSample(data[0]);
    zWorldFuzzEditBytes(bytes, data + 1, size - 1);
    return true;
}

// A world with a vob and its child, so that the load modes that keep or
// delete vobs have something to work on; `kept` is the parent vob.
inline zCWorld* zWorldFuzzNewWorld(zCVob*& kept)
{
    zCWorld* world = new zCWorld;
    kept = new zCVob;
    world->InsertVob(kept);
    world->InsertVobUnderVob(new zCVob, kept);
    return world;
}

// Whatever a reader made of the input must be a consistent tree: every node
// below the root holds a vob of this world that knows its node. Then the
// tree is dumped and the world deleted.
inline void zWorldFuzzCheckAndDelete(zCWorld* world)
{
    std::vector<zCVobTreeNode*> stack{&world->GetGlobalVobTree()};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild()) {
            zCVob* vob = child->GetVob();
            if (!vob || vob->homeWorld != world || vob->vobTreeNode != child || child->GetParent() != node)
                abort();
            stack.push_back(child);
        }
    }
    world->DumpVobTree();
    delete world;
}
