// ============================================================================
//  zCrc.h - running checksum accumulators
//
//  zCCrc32  CRC-32/ISO-HDLC (the zip and PNG checksum): reflected polynomial
//           0xEDB88320, value inverted before and after every update, so
//           feeding a text in pieces gives the checksum of the whole text
//  zCCrc16  CRC-16/ARC: reflected polynomial 0xA001, no inversion; the class
//           registry derives archive versions from it
//
//  Both start at 0 and are table-driven; "123456789" gives 0xCBF43926 and
//  0xBB3D. A null pointer or a count <= 0 leaves the value unchanged.
// ============================================================================
#pragma once

#include <cstdint>

class zCCrc32 {
public:
    void            Reset() { crc = 0; }                        // value = 0
    void            AddBuffer(const void* data, int size);      // continues the checksum over the bytes
    uint32_t        GetCRC() const { return crc; }

    static uint32_t Update(uint32_t crc, const void* data, int size);  // the same, as a plain function

private:
    uint32_t        crc = 0;
};

class zCCrc16 {
public:
    void            Reset() { crc = 0; }                        // value = 0
    uint16_t        AddBuffer(const void* data, int size);      // continues over the bytes; returns the value
    uint16_t        GetCRC() const { return crc; }

private:
    uint16_t        crc = 0;
};
