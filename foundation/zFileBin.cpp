// ============================================================================
//  zFileBin.cpp - zCFileBin
// ============================================================================
#include "zFileBin.h"

#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes and reads binary files made of chunks, each a 16-bit id, a 32-bit length and the data,
// with the low byte first. BinCreate and BinOpen make a file this object owns, while BinSetFile
// borrows the caller's. When writing, BinStartChunk leaves the length open and BinEndChunk fills
// it in; when reading, BinReadChunk finds where the chunk ends, BinRead stops there and
// BinSkipChunk jumps there. Failures are remembered, and a created file with a failed write is
// discarded on closing. A source stamp stored in the file tells later whether its source has
// changed.
zFILE* MakeFile(const zTEXT& path)
{
    zFILE* made = zfactory ? zfactory->CreateZFile(path) : nullptr;
    return made ? made : new zFILE_FILE(path);
}

// The stored length leaves out these 6 bytes of id and length, so a chunk with 10 bytes of data
// takes 16 in the file.
const long kHeaderSize = 6;

} // namespace

zCFileBin::~zCFileBin()
{
    // This can still write the length of an open chunk, so a borrowed file must exist until then.
    BinClose();
}

// ----------------------------------------------------------------------------
//  Failures
// ----------------------------------------------------------------------------

void zCFileBin::WriteFailed(const char* what)
{
    // Only the first failure is reported, but the flag stays set until another file is taken and
    // decides in BinClose whether a created file is kept.
    if (!writeFailed)
        zLOG::Fault(zTEXT("B: (zCFileBin) ") + what + " failed: \"" + file->GetPath() + "\"");
    writeFailed = true;
}

void zCFileBin::ReadFailed(const char* what)
{
    if (!readFailed)
        zLOG::Warn(zTEXT("B: (zCFileBin) ") + what + ": \"" + file->GetPath() + "\"");
    readFailed = true;
}

// ----------------------------------------------------------------------------
//  Files
// ----------------------------------------------------------------------------

int zCFileBin::BinCreate(const zTEXT& fileName)
{
    BinClose();
    file = MakeFile(fileName);
    int rc = zFileCreateReplacing(*file);
    if (rc != 0) {
        delete file;
        // With file null again, later calls on this object return early instead of using a deleted
        // file.
        file = nullptr;
        return rc;
    }
    chunkStart = nextChunk = -1;
    external = 0;
    created = true;
    writeFailed = readFailed = false;
    return 0;
}

int zCFileBin::BinOpen(const zTEXT& fileName)
{
    BinClose();
    file = MakeFile(fileName);
    // Exists is asked first because opening a missing file can be Fatal, as in zFILE_VDFS. Success
    // is 1 here, whereas BinCreate returns 0 for success.
    if (!file->Exists() || file->Open() != 0) {
        delete file;
        file = nullptr;
        return 0;
    }
    chunkStart = nextChunk = -1;
    external = 0;
    created = false;
    writeFailed = readFailed = false;
    return 1;
}

void zCFileBin::BinSetFile(zFILE* callerFile)
{
    BinClose();
    file = callerFile;
    knownSize = -1;
    chunkStart = nextChunk = -1;
    // A borrowed file is neither closed nor deleted by BinClose; that remains the caller's task.
    external = 1;
    created = false;
    writeFailed = readFailed = false;
}

void zCFileBin::BinClose()
{
    if (!file)
        return;
    // This comes first because writing the last length can itself fail, and that failure must
    // count in the decision below.
    BinEndChunk();
    if (!external) {
        // A cache made here replaces the old one only when written completely.
        if (created && writeFailed) {
            zFileDiscard(*file);
            zLOG::Fault("B: (zCFileBin::BinClose) \"" + file->GetPath() +
                        "\" was not written completely, the previous file is kept");
        } else if (file->Close() != 0 && created) {
            // The report needs the file's path, so it has to come before the delete.
            WriteFailed("closing");
        }
        delete file;
    }
    file = nullptr;
    chunkStart = nextChunk = -1;
    external = 0;
    created = false;
    knownSize = -1;
}

// ----------------------------------------------------------------------------
//  Chunks
// ----------------------------------------------------------------------------

void zCFileBin::BinStartChunk(uint16_t id)
{
    if (!file)
        return;
    // Chunks do not nest: starting one ends the one before, and its end is the current position.
    BinEndChunk();
    chunkStart = file->Pos();
    if (chunkStart < 0) {
        WriteFailed("finding the chunk position");
        return;
    }
    BinWriteWord(id);
    // The zero holds the place of the length until BinEndChunk knows it.
    BinWriteDWord(0);
}

void zCFileBin::BinEndChunk()
{
    if (!file || chunkStart < 0)
        return;
    long here = file->Pos();
    // A chunk started at 100 with 10 bytes of data ends at 116: 116 - 100 - 6 = 10. That number
    // goes to position 102, just behind the id.
    long length = here - chunkStart - kHeaderSize;
    if (here < 0 || length < 0) {
        WriteFailed("ending a chunk");
        return;
    }
    if (file->Seek(chunkStart + 2) != 0) {
        WriteFailed("seeking to a chunk length");
        return;
    }
    BinWriteDWord(uint32_t(length));
    // Without the way back, the next write would land on the chunk's own data, right behind the
    // length.
    if (file->Seek(here) != 0)
        WriteFailed("seeking back after a chunk length");
}

void zCFileBin::BinReadChunk(uint16_t& id)
{
    id = 0;
    if (!file)
        return;
    long size = BinSize();
    long here = file->Pos();
    if (here < 0 || here >= size) {
        nextChunk = size;                               // the end: readers' loops stop here
        return;
    }
    unsigned char head[kHeaderSize];
    long got = file->Read(head, kHeaderSize);
    // A partial header leaves id at 0 and puts nextChunk at the end, so a loop over
    // BinHasMoreChunks stops.
    if (got != kHeaderSize) {
        ReadFailed("truncated chunk header");
        nextChunk = size;
        return;
    }
    id = uint16_t(head[0] | (head[1] << 8));
    uint32_t length = uint32_t(head[2]) | (uint32_t(head[3]) << 8) | (uint32_t(head[4]) << 16) | (uint32_t(head[5]) << 24);
    // A header at 100 with length 20 puts the next chunk at 126. If that lies past the end of the
    // file, BinSkipChunk does not seek and BinHasMoreChunks turns false.
    nextChunk = here + kHeaderSize + long(length);
    if (nextChunk > size)
        ReadFailed("chunk runs past the end of the file");
}

void zCFileBin::BinSkipChunk()
{
    if (!file || nextChunk < 0)
        return;
    if (nextChunk < BinSize() && file->Seek(nextChunk) != 0)
        ReadFailed("seeking to the next chunk");
}

bool zCFileBin::BinHasMoreChunks()
{
    // Before the first BinReadChunk nextChunk is -1, so even an empty file passes once;
    // BinReadChunk then finds the end and gives id 0.
    return file && nextChunk < BinSize();
}

// ----------------------------------------------------------------------------
//  Raw data
// ----------------------------------------------------------------------------

long zCFileBin::BinRead(void* data, long count)
{
    if (!file || count <= 0 || !data)
        return 0;
    // Inside a chunk nothing past its end is read; elsewhere nothing past the
    // end of the file.
    long here = file->Pos();
    long limit = BinSize();
    if (nextChunk >= 0 && here < nextChunk && nextChunk < limit)
        limit = nextChunk;
    // At 120 in a chunk that ends at 126, a request for 10 bytes reads 6, sets the other 4 to zero
    // and returns 6.
    long want = std::min(count, std::max(0L, limit - here));
    long got = want > 0 ? file->Read(data, want) : 0;
    if (got < 0)
        got = 0;
    if (got < count) {
        memset(static_cast<char*>(data) + got, 0, size_t(count - got));
        ReadFailed("read past the data");
    }
    return got;
}

long zCFileBin::BinWrite(const void* data, long count)
{
    if (!file || count <= 0)
        return 0;
    // A write can make the file longer, so the remembered size is dropped and BinSize asks again.
    knownSize = -1;
    long written = file->Write(data, count);
    if (written != count)
        WriteFailed("writing");
    return written;
}

void zCFileBin::BinWriteString(const zTEXT& text)
{
    // The newline is the only end mark, so a text that contains one would come back cut off there.
    zTEXT line = text + "\n";
    BinWrite(line.data(), long(line.size()));
}

void zCFileBin::BinReadString(zTEXT& text)
{
    text.clear();
    if (file)
        file->Read(text);
}

void zCFileBin::BinWriteWord(uint16_t v)
{
    // Splitting by shifts makes the file the same on every host: 0x1234 is stored as 34 12.
    unsigned char b[2] = { uint8_t(v & 0xFF), uint8_t(v >> 8) };
    BinWrite(b, 2);
}

void zCFileBin::BinWriteDWord(uint32_t v)
{
    unsigned char b[4] = { uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF), uint8_t(v >> 24) };
    BinWrite(b, 4);
}

void zCFileBin::BinWriteInt(int32_t v)
{
    BinWriteDWord(uint32_t(v));
}

void zCFileBin::BinWriteFloat(float v)
{
    uint32_t bits;
    // Copying the bits keeps the value exact, where a cast to an integer would drop the fraction.
    memcpy(&bits, &v, 4);
    BinWriteDWord(bits);
}

uint16_t zCFileBin::BinReadWord()
{
    unsigned char b[2];
    BinRead(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t zCFileBin::BinReadDWord()
{
    unsigned char b[4];
    BinRead(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t zCFileBin::BinReadInt()
{
    return int32_t(BinReadDWord());
}

float zCFileBin::BinReadFloat()
{
    uint32_t bits = BinReadDWord();
    float v;
    memcpy(&v, &bits, 4);
    return v;
}

long zCFileBin::BinPos()
{
    return file ? file->Pos() : -1;
}

long zCFileBin::BinSize()
{
    // Asking the file each time would cost every small read three seeks.
    if (!file)
        return -1;
    if (knownSize < 0)
        knownSize = file->Size();
    return knownSize;
}

void zCFileBin::BinSeek(long position)
{
    // nextChunk stays as it is, so after a seek back BinRead still stops at the end of the chunk
    // last read.
    if (file && file->Seek(position) != 0)
        ReadFailed("seeking outside the file");
}

// ----------------------------------------------------------------------------
//  Source stamps
// ----------------------------------------------------------------------------

void zCFileBin::BinWriteSourceFileStats(const zTEXT& sourceName)
{
    if (!file)
        return;
    zTIMESTAMP stamp;                                   // all zero when the source is missing
    zFILE* search = MakeFile(zSTR_EMPTY);
    // SearchFile leaves the path it found in the search object, and a second object is made from
    // that path to ask for the file's data.
    if (search->SearchFile(sourceName) != 0) {
        zLOG::Warn("D: MDL: zFile3D(zCFileBin::BinWriteSourceFileStats): File not found: " + sourceName);
    } else {
        zFILE* found = MakeFile(search->GetPath());
        zTFILEINFO info;
        if (found->GetFileInfo(info) == 0)
            stamp = info.modified;
        delete found;
    }
    delete search;

    unsigned char bytes[zTIMESTAMP::zSIZE_IN_FILE];
    stamp.ToBytes(bytes);
    // The stamp and name are written even without a source, so the reader finds the same layout,
    // in this order.
    BinWrite(bytes, sizeof bytes);
    BinWriteString(sourceName);
}

bool zCFileBin::BinReadCompareSrcFileStats()
{
    if (!file)
        return false;
    unsigned char bytes[zTIMESTAMP::zSIZE_IN_FILE];
    if (BinRead(bytes, sizeof bytes) != long(sizeof bytes))
        return false;                                   // a damaged stamp: rebuild
    zTIMESTAMP stored;
    stored.FromBytes(bytes);
    zTEXT sourceName;
    BinReadString(sourceName);

    zFILE* search = MakeFile(zSTR_EMPTY);
    int found = search->SearchFile(sourceName);
    zTFILEINFO info;
    int examined = -1;
    if (found != 0) {
        // Reporting directly leaves 1000 as the id in zLOG::lastId, where Warn would leave 2.
        zLOG::Report(zERR_WARN, 1000, "D: MDL: zFile3D(zCFileBin::BinReadCompareSrcFileStats): File not found: " + sourceName);
    } else {
        zFILE* source = MakeFile(search->GetPath());
        examined = source->GetFileInfo(info);
        delete source;
    }
    delete search;
    if (examined != 0)
        return true;                                    // no source to compare with: keep the cache
    // True means the cache can be used: a source as old as the stored stamp or older passes, and
    // one changed later asks for a rebuild.
    return info.modified == stored || info.modified < stored;
}
