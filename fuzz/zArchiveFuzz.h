// ============================================================================
//  zArchiveFuzz.h - what the two archive fuzz targets share
//
//  Each input is read the way engine classes read archives: entries of every
//  kind, nested objects (full, back-referenced and null), objects read into a
//  given instance, a "Sub:Base" class list whose subclass is unknown, plain
//  chunks walked by ReadChunkStart. Inputs that do not start with an archive
//  header get one of the target's mode in front, so the fuzzer spends its
//  time on the body. Odd input sizes go through a file, even ones through a
//  memory buffer of exactly the input's size, so that a read past the data is
//  caught by the address sanitizer either way.
//
//  A Fatal report aborts: bad data must never end the program.
//  Included by exactly one source file per fuzz program.
// ============================================================================
#pragma once

#include "zFuzzScratch.h"
#include "zArchiveEntries.h"
#include "zArchiver.h"
#include "zBuffer.h"
#include "zError.h"
#include "zFuzzQuiet.h"
#include "zObject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace zArchiveFuzz {

// Every fuzz node made while reading one input; freed after it.
inline std::vector<zCObject*>& Pool() { static std::vector<zCObject*> pool; return pool; }

// Every object a read handed out. The data may name any registered class, not
// only the fuzz nodes, and every object the reader creates comes back from
// one of these reads (back-references hand out the same object again); so
// whatever is left after the input is freed here, and the leak check sees only
// what the reader itself loses.
inline std::set<zCObject*>& HandedOut() { static std::set<zCObject*> objects; return objects; }

inline zCObject* Take(zCObject* object)
{
    if (object)
        HandedOut().insert(object);
    return object;
}

inline void FreeAll()
{
    const std::set<zCObject*> pool(Pool().begin(), Pool().end());
    for (zCObject* object : HandedOut())
        if (!pool.count(object))
            delete object;
    HandedOut().clear();
    for (zCObject* object : Pool())
        delete object;
    Pool().clear();
}

class zCFuzzNode : public zCObject {
    zCLASS_DECLARATION(zCFuzzNode)
public:
    zCFuzzNode() { Pool().push_back(this); }
    int Release() override { return 0; }           // the pool frees

    void Unarchive(zCArchiver& arc) override
    {
        zTArchiveEntries entries;
        entries.Read(arc);
        sink += entries.Sum();

        a = Take(arc.ReadObject("a", nullptr));
        b = Take(arc.ReadObject("b", nullptr));
        int n = arc.ReadInt("n");
        if (n < 0)
            n = 0;
        if (n > 4)
            n = 4;                                  // a count from the data is bounded by its reader
        for (int k = 0; k < n; ++k)
            Take(arc.ReadObject("child", nullptr));
        Take(arc.ReadObject("fill", new zCFuzzNode));   // into a given instance

        zTEXT name;
        uint16_t version = 0;
        if (arc.ReadChunkStart(name, version)) {
            sink += unsigned(arc.ReadInt("deep")) + version;
            arc.ReadChunkEnd();
        }
    }

    zCObject*   a = nullptr;
    zCObject*   b = nullptr;
    static unsigned sink;                         // keeps the values read alive
};

// Its class list is "zCFuzzLeaf:zCFuzzNode"; "zCFuzzGone:zCFuzzNode" in the
// data stands for a subclass this build lacks.
class zCFuzzLeaf : public zCFuzzNode {
    zCLASS_DECLARATION(zCFuzzLeaf)
public:
    void Unarchive(zCArchiver& arc) override
    {
        zCFuzzNode::Unarchive(arc);
        arc.ReadInt("leaf");
    }
};

class zCFuzzAbstract : public zCObject {
    zCLASS_DECLARATION(zCFuzzAbstract)
};

inline void Init()
{
    static const zTClassEntry classes[] = {
        zCLASS_ENTRY(zCFuzzNode, zCObject, 0),
        zCLASS_ENTRY(zCFuzzLeaf, zCFuzzNode, 1),   // a version, so archive versions differ
        zCLASS_ENTRY_ABSTRACT(zCFuzzAbstract, zCObject, 0),
    };
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(classes);

    zFuzzQuiet();

    zFuzzScratchDir("archivefuzz");
}

inline void ReadAll(zCArchiver& arc)
{
    arc.ReadInt("count");
    arc.ReadString("name");
    for (int k = 0; k < 16 && !arc.EndOfArchive() && !arc.HasReadError(); ++k)
        Take(arc.ReadObject("obj", nullptr));
    zTEXT name;
    uint16_t version = 0;
    for (int k = 0; k < 16 && arc.ReadChunkStart(name, version); ++k) {
        arc.ReadInt("x");
        Take(arc.ReadObject("inChunk", nullptr));
        arc.ReadChunkEnd();
    }
    if (arc.GetChunkDepth() != 0)
        abort();                                    // every read leaves the chunks as it found them
}

inline void Run(const uint8_t* data, size_t size, const char* modeName)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.compare(0, 6, "Tarvex") != 0)
        input = std::string("Tarvex Archive\nver 0\n") + modeName +
                "\nsaveGame 0\ndate 1.1.2000 0:0:0\nobjects 16       \nEND\n\n" + input;

    zCArchiver arc;
    if (size % 2) {
        FILE* f = fopen("FUZZ.TVX", "wb");
        if (!f)
            abort();
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
        if (arc.OpenFile("FUZZ.TVX"))
            ReadAll(arc);
        arc.Close();
    } else {
        std::unique_ptr<uint8_t[]> block(new uint8_t[input.size() ? input.size() : 1]);
        std::memcpy(block.get(), input.data(), input.size());
        zCBuffer buffer(block.get(), uint32_t(input.size()));
        if (arc.OpenBuffer(&buffer))
            ReadAll(arc);
        arc.Close();
    }

    FreeAll();
}

} // namespace zArchiveFuzz

// The class records and create functions (one program includes this header once).
zCLASS_DEFINITION(zArchiveFuzz::zCFuzzNode)
zCLASS_DEFINITION(zArchiveFuzz::zCFuzzLeaf)
zCLASS_DEFINITION_ABSTRACT(zArchiveFuzz::zCFuzzAbstract)
unsigned zArchiveFuzz::zCFuzzNode::sink = 0;
