// ============================================================================
//  zFileBin.h - zCFileBin, chunked binary files and source stamps
//
//  A chunked file is a flat run of chunks: a u16 id, a u32 length (the data
//  bytes after this 6-byte header) and the data. Chunks do not nest: starting
//  one ends the one before. A reader loops while the next chunk lies before
//  the end of the file, handles the ids it knows and skips the others:
//
//      zCFileBin bin;
//      if (bin.BinOpen(name)) {
//          while (bin.BinHasMoreChunks()) {
//              uint16_t id;
//              bin.BinReadChunk(id);
//              if (id == 0xB000) ... else bin.BinSkipChunk();
//          }
//          bin.BinClose();
//      }
//
//  Compiled caches store a source stamp (the source file's modification time
//  and name) and are rebuilt when the source is newer.
//
//  Failures are checked, not ignored: a write, seek or close that fails
//  marks the file as failed and is reported. A file made by BinCreate is
//  saved whole (zFileCreateReplacing): BinClose puts it in place only when
//  nothing failed, else the previous file stays as it was, so a half-written
//  cache never counts as valid. Caches of textures, meshes and any later kind
//  get this by writing through BinCreate/BinClose. Reads never go
//  past the data: a read beyond the chunk being read (or the end of the file)
//  returns what is there, fills the rest of the destination with zeros and
//  is reported.
// ============================================================================
#pragma once

#include "zDisk.h"

#include <cstdint>

class zCFileBin {
public:
                    zCFileBin() = default;
                    ~zCFileBin();                               // BinClose
                    zCFileBin(const zCFileBin&) = delete;
    zCFileBin&      operator=(const zCFileBin&) = delete;

    // Files. BinCreate and BinOpen make the zFILE through the object factory.
    int             BinCreate(const zTEXT& fileName);           // 0, or the Create error (then no file is held)
    int             BinOpen(const zTEXT& fileName);             // 1 when opened, 0 when missing
    void            BinSetFile(zFILE* callerFile);              // the caller's open file, from its position; not closed
    void            BinClose();                                 // ends the open chunk; closes and deletes an own file

    // Chunks.
    void            BinStartChunk(uint16_t id);                 // ends the chunk being written, writes id and length 0
    void            BinEndChunk();                              // patches the length; the chunk start is kept
    void            BinReadChunk(uint16_t& id);                 // id 0 at the end of the file
    void            BinSkipChunk();                             // to the next chunk, when it lies before the end
    bool            BinHasMoreChunks();                         // next chunk lies before the end of the file

    // Raw data at the current position, little-endian.
    long            BinRead(void* data, long count);            // bytes read; short reads reported, rest zeroed
    long            BinWrite(const void* data, long count);     // bytes written
    void            BinWriteString(const zTEXT& text);          // the text and a line feed
    void            BinReadString(zTEXT& text);                 // one line, without its line end
    void            BinWriteWord(uint16_t value);
    void            BinWriteDWord(uint32_t value);
    void            BinWriteInt(int32_t value);
    void            BinWriteFloat(float value);
    uint16_t        BinReadWord();
    uint32_t        BinReadDWord();
    int32_t         BinReadInt();
    float           BinReadFloat();
    long            BinPos();                                   // -1 without a file
    long            BinSize();                                  // -1 without a file; remembered until the next write
    void            BinSeek(long position);

    // Source stamps: 16 bytes of zTIMESTAMP, then the name and a line feed.
    void            BinWriteSourceFileStats(const zTEXT& sourceName);
    bool            BinReadCompareSrcFileStats();               // true: the cache is still up to date

    bool            BinWriteFailed() const { return writeFailed; }
    bool            BinReadFailed() const { return readFailed; }

    // The data, in this order; read directly by the readers of the caches.
    long            chunkStart = -1;                            // position of the id of the chunk being written
    long            nextChunk = -1;                             // where the chunk being read ends
    int             external = 0;                               // the zFILE is the caller's
    zFILE*          file = nullptr;

private:
    void            WriteFailed(const char* what);
    void            ReadFailed(const char* what);

    bool            writeFailed = false;
    bool            readFailed = false;
    bool            created = false;                            // BinCreate made the file
    long            knownSize = -1;                             // the file's size while nothing is written; -1 unknown
};
