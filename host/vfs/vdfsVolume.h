// ============================================================================
//  vdfsVolume.h - the volume format of the virtual file system
//
//  A volume is one read-only file that packs a tree of data files. Every
//  number is little-endian; the format is written and read field by field.
//
//    header, 64 bytes
//       0  char[16]  signature "SKB VOLUME 1.0" followed by 0x1A 0x00
//      16  u32       format version, 1
//      20  u32       entry count
//      24  u64       directory offset (>= 64)
//      32  u64       directory size in bytes
//      40  u64       volume size: the length of the whole file
//      48  u32       CRC-32 (ISO-HDLC) of the directory bytes
//      52  u32       flags, 0
//      56  i64       creation time, seconds since 1970
//    data            the files' bytes, anywhere between the header and the directory
//    directory       entry count records, packed back to back:
//       0  u16       name length n, 1 to 1023
//       2  n bytes   the file's path below the volume root: upper case (as
//                    the engine upper-cases, see hostPath.h), components
//                    separated by backslashes, no leading
//                    backslash, no empty, "." or ".." components, no ':'
//     2+n  u64       data offset
//    10+n  u32       data size (at most 2^31 - 1)
//    14+n  i64       the source file's modification time, seconds since 1970
//
//  Directories are not stored: they are the path prefixes of the entries. A
//  reader refuses (with a text saying why) a volume whose signature, version,
//  sizes, checksum, names or data ranges are wrong, whose directory does not
//  end exactly with its last record, that names one path twice, or that
//  names a path both as a file and as a directory.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {
    vdfHEADER_SIZE      = 64,
    vdfVERSION          = 1,
    vdfMAX_NAME         = 1023,
    vdfMIN_RECORD       = 2 + 1 + 8 + 4 + 8,
};

extern const char vdfSIGNATURE[16];

struct vdfHEADER {
    uint32_t        version = vdfVERSION;
    uint32_t        entryCount = 0;
    uint64_t        dirOffset = 0;
    uint64_t        dirSize = 0;
    uint64_t        volumeSize = 0;
    uint32_t        dirCrc = 0;
    uint32_t        flags = 0;
    int64_t         created = 0;
};

struct vdfENTRY {
    std::string     name;                       // normalised: upper case, backslashes
    uint64_t        offset = 0;
    uint32_t        size = 0;
    int64_t         modified = 0;
};

// A file to pack: its name inside the volume and where its bytes are now.
struct vdfPACKITEM {
    std::string     name;
    std::string     diskPath;                   // a POSIX path
};

uint32_t    vdfCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);   // running CRC-32 (ISO-HDLC)

// The volume form of a name ("data/Sub\\x.tga" -> "DATA\\SUB\\X.TGA"), or empty
// when the name cannot be stored (empty, '.', '..' or empty components, ':',
// control characters, longer than vdfMAX_NAME).
std::string vdfNormaliseEntryName(const std::string& name);

// Reading. Each returns false and sets `error` for a volume it refuses.
bool        vdfParseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, vdfHEADER* header, std::string* error);
bool        vdfParseDirectory(const vdfHEADER& header, const uint8_t* bytes, size_t size,
                              std::vector<vdfENTRY>* entries, std::string* error);
bool        vdfParseVolume(const uint8_t* data, size_t size, std::vector<vdfENTRY>* entries, std::string* error);

// Writing. Names are normalised; files are streamed, never held whole.
bool        vdfWriteVolume(const std::string& volumePath, const std::vector<vdfPACKITEM>& items, std::string* error);
bool        vdfPackDirectory(const std::string& volumePath, const std::string& sourceDir, std::string* error);
