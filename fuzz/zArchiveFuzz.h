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

#include "zArchiver.h"
#include "zBuffer.h"
#include "zError.h"
#include "zObject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace zArchiveFuzz {

// Every object made while reading one input; freed after it.
inline std::vector<zCObject*>& Pool() { static std::vector<zCObject*> pool; return pool; }

class zCFuzzNode : public zCObject {
    zCLASS_DECLARATION(zCFuzzNode)
public:
    zCFuzzNode() { Pool().push_back(this); }
    int Release() override { return 0; }           // the pool frees

    void Unarchive(zCArchiver& arc) override
    {
        int i = arc.ReadInt("i");
        uint8_t by = arc.ReadByte("by");
        uint16_t w = arc.ReadWord("w");
        float f = arc.ReadFloat("f");
        int bo = arc.ReadBool("bo");
        zTEXT s = arc.ReadString("s");
        zVEC3 v = arc.ReadVec3("v");
        zTRGBA c = arc.ReadColor("c");
        uint8_t raw[8] = {};
        arc.ReadRaw("raw", raw, sizeof(raw));
        float rf[3] = {};
        arc.ReadRawFloat("rf", rf, sizeof(rf));
        int e = arc.ReadEnum("e");
        sink += unsigned(i) + by + w + unsigned(f == f) + unsigned(bo) + unsigned(s.size()) + unsigned(v.x == v.x) + c.r +
                raw[0] + unsigned(rf[0] == rf[0]) + unsigned(e);

        a = arc.ReadObject("a", nullptr);
        b = arc.ReadObject("b", nullptr);
        int n = arc.ReadInt("n");
        if (n < 0)
            n = 0;
        if (n > 4)
            n = 4;                                  // a count from the data is bounded by its reader
        for (int k = 0; k < n; ++k)
            arc.ReadObject("child", nullptr);
        arc.ReadObject("fill", new zCFuzzNode);     // into a given instance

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

    // Quiet: the reader's reports are expected here. A Fatal report is not.
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 99;
    zLOG::exitCallback = [] { abort(); };

    static std::string root;
    char tmpl[] = "/tmp/archivefuzzXXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        abort();
    root = tmpl;
    atexit([] { std::error_code ec; std::filesystem::remove_all(root, ec); });
}

inline void ReadAll(zCArchiver& arc)
{
    arc.ReadInt("count");
    arc.ReadString("name");
    for (int k = 0; k < 16 && !arc.EndOfArchive() && !arc.HasReadError(); ++k)
        arc.ReadObject("obj", nullptr);
    zTEXT name;
    uint16_t version = 0;
    for (int k = 0; k < 16 && arc.ReadChunkStart(name, version); ++k) {
        arc.ReadInt("x");
        arc.ReadObject("inChunk", nullptr);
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

    for (zCObject* object : Pool())
        delete object;
    Pool().clear();
}

} // namespace zArchiveFuzz

// The class records and create functions (one program includes this header once).
zCLASS_DEFINITION(zArchiveFuzz::zCFuzzNode)
zCLASS_DEFINITION(zArchiveFuzz::zCFuzzLeaf)
zCLASS_DEFINITION_ABSTRACT(zArchiveFuzz::zCFuzzAbstract)
unsigned zArchiveFuzz::zCFuzzNode::sink = 0;
