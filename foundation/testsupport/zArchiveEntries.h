// ============================================================================
//  zArchiveEntries.h - one archive entry of every kind, as a test record
//
//  The archiver's tests write and read it inside their test objects, and the
//  archive fuzz targets read it from any bytes and round-trip it. Floats
//  compare by their bits, so a value that comes back changed in its last bit
//  (or a zero that lost its sign) shows; a NaN equals any NaN.
//
//  Header only, without GoogleTest: the fuzz targets build without the test
//  library.
// ============================================================================
#pragma once

#include "zArchiver.h"

#include <cstdint>
#include <cstring>

struct zTArchiveEntries {
    int             i = 0;
    uint8_t         by = 0;
    uint16_t        w = 0;
    float           f = 0.0f;
    int             bo = 0;
    zTEXT           s;
    zVEC3           v = zVEC3(0, 0, 0);
    zTRGBA          c{ 0, 0, 0, 0 };
    uint8_t         raw[5] = {};
    float           rf[3] = {};
    int             e = 0;

    void            Write(zCArchiver& arc) const
    {
        arc.WriteInt("i", i);
        arc.WriteByte("by", by);
        arc.WriteWord("w", w);
        arc.WriteFloat("f", f);
        arc.WriteBool("bo", bo);
        arc.WriteString("s", s);
        arc.WriteVec3("v", v);
        arc.WriteColor("c", c);
        arc.WriteRaw("raw", raw, sizeof(raw));
        arc.WriteRawFloat("rf", rf, sizeof(rf));
        arc.WriteEnum("e", "NONE;YAW;FULL", e);
    }
    void            Read(zCArchiver& arc)                       // a missing entry leaves its value as it was
    {
        arc.ReadInt("i", i);
        arc.ReadByte("by", by);
        arc.ReadWord("w", w);
        arc.ReadFloat("f", f);
        arc.ReadBool("bo", bo);
        arc.ReadString("s", s);
        arc.ReadVec3("v", v);
        arc.ReadColor("c", c);
        arc.ReadRaw("raw", raw, sizeof(raw));
        arc.ReadRawFloat("rf", rf, sizeof(rf));
        arc.ReadEnum("e", e);
    }
    void            Fill(int seed)                              // values that test every entry's form
    {
        i = -1000 * seed - 7;
        by = uint8_t(200 + seed);
        w = uint16_t(65000 + seed);
        f = 3.14159274f * float(seed) + 0.001f;
        bo = seed % 2;
        s = "Gr\xFC\xDF Gott: a;b " + zTEXT(seed);
        v = zVEC3(1.5f * float(seed), -0.001f, 1.5e10f);
        c = zTRGBA{ uint8_t(seed), 128, 255, 7 };
        for (int k = 0; k < 5; ++k)
            raw[k] = uint8_t(seed * 31 + k * 50);
        rf[0] = 0.25f;
        rf[1] = -1.0e-5f * float(seed);
        rf[2] = 100.0f;
        e = seed % 3;
    }
    static bool     SameFloat(float a, float b)                 // the same bits, or both NaN
    {
        uint32_t x, y;
        std::memcpy(&x, &a, 4);
        std::memcpy(&y, &b, 4);
        return (a != a && b != b) || x == y;
    }
    bool            operator==(const zTArchiveEntries& o) const
    {
        bool same = i == o.i && by == o.by && w == o.w && SameFloat(f, o.f) && bo == o.bo && s == o.s &&
                    SameFloat(v.x, o.v.x) && SameFloat(v.y, o.v.y) && SameFloat(v.z, o.v.z) &&
                    std::memcmp(&c, &o.c, sizeof(c)) == 0 && std::memcmp(raw, o.raw, sizeof(raw)) == 0 && e == o.e;
        for (int k = 0; k < 3; ++k)
            same = same && SameFloat(rf[k], o.rf[k]);
        return same;
    }
    unsigned        Sum() const                                 // for a fuzz target: keeps the values read alive
    {
        return unsigned(i) + by + w + unsigned(f == f) + unsigned(bo) + unsigned(s.size()) + unsigned(v.x == v.x) +
               c.r + raw[0] + unsigned(rf[0] == rf[0]) + unsigned(e);
    }
};
