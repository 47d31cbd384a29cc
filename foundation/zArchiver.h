// ============================================================================
//  zArchiver.h - zCArchiver, the one persistent format of engine objects
//
//  Worlds, savegames, the option file and presets are archives: a short text
//  header ("Tarvex Archive", mode, savegame flag, date, object count) and a
//  body of named, typed entries and nestable chunks, in one of three modes:
//
//    BINARY       raw little-endian values, read strictly by position
//    ASCII        one "name=type:value" line per entry, read by name within
//                 the innermost chunk, so readers may change the order
//                 (outside every chunk, forward from the position; a miss
//                 there leaves the position where it was). Leading tabs are
//                 indentation; the value is what follows the first colon
//                 after the name
//    ASCII_PROPS  ASCII plus group marker lines for property editors; the
//                 archiver logs nothing in this mode
//
//  An object is written in full once, as a chunk carrying its class list
//  ("oCNpc:zCVob": the class and its instantiable bases), archive version and
//  object index; later pointers to it become back-reference chunks, a null
//  pointer a null chunk. The reader creates the first registered class of the
//  list, so a build that lacks a subclass reads the object as its base.
//
//  Writing:   zCArchiver arc;
//             arc.OpenWriteFile("WORLD.TVX", zARC_MODE_BINARY, 0);
//             arc.WriteInt("count", n);  arc.WriteObject("vob", vob);
//             if (!arc.Close()) ...          // only closing completes the file
//  Reading:   if (arc.OpenFile("WORLD.TVX")) {
//                 n = arc.ReadInt("count");  vob = arc.ReadObject("vob", nullptr);
//                 arc.Close();
//             }
//
//  Bad data never crashes a reader and never makes it read past the data: it
//  is reported through zLOG (channel 1000, texts "D: ..."), the failing read
//  gives the missing-entry value, and HasReadError() tells the caller that the
//  archive was damaged. Write and seek failures are tracked the same way and
//  reported by Close, which then returns 0. An archive written to a named
//  file is all or nothing: it is written beside the file and takes its place
//  only when Close finds no failure (zFileCreateReplacing); otherwise the
//  previous file keeps its bytes. Crafted text cannot make lookups
//  loop without end either: each nested chunk is read through once, and an
//  object chunk that a search finds a second time is the object already read.
//
//  Main thread only; an archiver is never shared between threads.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zColor.h"
#include "zObject.h"
#include "zString.h"
#include "zTree.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class zFILE;
class zCBuffer;

// Archive modes, as stored in the header's third line.
enum zTArchiveMode {
    zARC_MODE_BINARY      = 0,
    zARC_MODE_ASCII       = 1,
    zARC_MODE_ASCII_PROPS = 2,
};

// One open chunk. While writing only the start position is used; while
// reading, every field is filled from the chunk's header.
struct zTChunkRecord {
    uint32_t        startPos = 0;       // BINARY: position of the size field; ASCII (reading): after the header line
    uint32_t        size = 0;           // BINARY reading: bytes from startPos to the chunk's end
    uint16_t        version = 0;
    uint32_t        objectIndex = 0;
    zTEXT           name;
    zTEXT           classText;
};

class zCArchiver {
public:
    enum {
        zARC_STATE_CLOSED  = 0,
        zARC_STATE_READING = 1,
        zARC_STATE_WRITING = 2,
    };
    enum {
        zARC_BUFFER_SIZE     = 65536,   // the block of a memory archive
        zARC_MAX_INDENT      = 66,      // ASCII tabs; deeper chunks are indented no further
        zARC_MAX_READ_DEPTH  = 1024,    // open chunks (and so nested object reads) a reader accepts
        zARC_CLASS_BACKREF   = 0xA7,    // the class text of a back-reference chunk
    };

                    zCArchiver();                               // closed
                    ~zCArchiver();                              // Close
                    zCArchiver(const zCArchiver&) = delete;
    zCArchiver&     operator=(const zCArchiver&) = delete;

    // ---- opening for writing (each closes what was open first) ----
    int             OpenWriteFile(const zTEXT& fileName, int mode, int saveGame);  // owned file, replaced by Close when
                                                                // complete; 0 when it cannot be created
    int             OpenWriteFile(zFILE* file, int mode, int saveGame);  // caller's open file, at its position; 0 for null.
                                                                // Until Close, write into it only through GetFile()
    int             OpenWriteBuffer(int mode);                  // owned 64 KiB buffer, not a savegame; 1

    // ---- entries (BINARY: the value only; ASCII: "name=type:value") ----
    void            WriteInt(const char* name, int value);
    void            WriteByte(const char* name, uint8_t value);
    void            WriteWord(const char* name, uint16_t value);
    void            WriteFloat(const char* name, float value);
    void            WriteBool(const char* name, int value);     // BINARY keeps the low byte only
    void            WriteString(const char* name, const zTEXT& value);
    void            WriteVec3(const char* name, const zVEC3& value);
    void            WriteColor(const char* name, const zTRGBA& value);
    void            WriteRaw(const char* name, const void* data, uint32_t count);        // no length is stored
    void            WriteRawFloat(const char* name, const void* data, uint32_t count);   // count a multiple of 4
    void            WriteEnum(const char* name, const char* choices, int value);         // choices "A;B;C"
    void            WriteGroupBegin(const char* name);          // ASCII_PROPS only; nothing elsewhere
    void            WriteGroupEnd(const char* name);

    // ---- chunks and objects, writing ----
    void            WriteChunkStart(const char* name, const char* classText, uint16_t version, uint32_t objectIndex);
    void            WriteChunkStart(const char* name, uint16_t version);   // plain frame: no class, index 0
    void            WriteChunkEnd();                            // Fatal when no chunk is open
    void            WriteObject(const char* name, zCObject* object);       // null chunk, back-reference or in full
    void            WriteObject(zCObject* object) { WriteObject("", object); }

    zCBuffer*       GetBuffer();                                // fills in the object count; still owned by the archiver
    void            GetBufferString(zTEXT& text);               // ASCII buffer archives: the text so far (rewinds the buffer)

    // ---- opening for reading (each closes what was open first) ----
    int             OpenFile(const zTEXT& fileName);            // owned file; 0 when missing, short or not an archive
    int             OpenFile(zFILE* file);                      // caller's open file, at its position; 0 when not an archive
    int             OpenBuffer(zCBuffer* buffer);               // caller's buffer, from its start; 0 when not an archive

    // ---- entries, reading. BINARY reads the next value whatever the name;
    //      ASCII searches the innermost chunk by name. A missing entry (or
    //      data that ended) gives 0, the empty text and an unchanged raw
    //      buffer; the storing forms of ReadFloat, ReadVec3 and ReadColor leave
    //      their target unchanged, their returning forms give zeros. ----
    int             ReadInt(const char* name);
    void            ReadInt(const char* name, int& value);
    uint8_t         ReadByte(const char* name);
    void            ReadByte(const char* name, uint8_t& value);
    uint16_t        ReadWord(const char* name);
    void            ReadWord(const char* name, uint16_t& value);
    float           ReadFloat(const char* name);
    void            ReadFloat(const char* name, float& value);
    int             ReadBool(const char* name);                 // 0..255 from BINARY
    void            ReadBool(const char* name, int& value);
    zTEXT           ReadString(const char* name);               // BINARY: up to the 0 byte
    void            ReadString(const char* name, zTEXT& value);
    zVEC3           ReadVec3(const char* name);
    void            ReadVec3(const char* name, zVEC3& value);
    zTRGBA          ReadColor(const char* name);
    void            ReadColor(const char* name, zTRGBA& value);
    int             ReadEnum(const char* name);
    void            ReadEnum(const char* name, int& value);
    void            ReadRaw(const char* name, void* data, uint32_t count);       // ASCII: reports a size mismatch
    void            ReadRawFloat(const char* name, void* data, uint32_t count);

    // ---- chunks and objects, reading ----
    bool            ReadChunkStart(zTEXT& name, uint16_t& version);   // next chunk of any name; false: name cleared
    void            ReadChunkEnd();                             // skips the rest of the innermost chunk and closes it
    void            SkipChunk(bool pop);                        // past the innermost chunk's end; pop also closes it
    zCObject*       ReadObject(const char* name, zCObject* useThis);  // new (AddRef'd), back-referenced or useThis filled
    zCObject*       ReadObject(zCObject* useThis) { return ReadObject("", useThis); }
    bool            WasLastObjectNew() const { return lastObjectNew; }  // the last ReadObject made its object
    static zCObject* CreateObject(const zTEXT& classList);      // first registered class of "Sub:Base"; null when none
    bool            EndOfArchive();                             // files only: at the end or fewer than 3 bytes left

    // Whether an ASCII archive can carry an entry of this name: not empty, no
    // blank, tab, "=", line break or 0 byte, no "[" first. The writer leaves
    // out (and reports) entries it could not read back.
    static bool     IsNameReadable(const zTEXT& name);

    // Writes every registered, creatable class to an ASCII memory archive,
    // reads it back into the same instance and reports (Fault) entries that
    // were missing, skipped or read in another order. The "ZARCTEST" command.
    static void     TestClassIntegrity();

    // ---- both directions ----
    int             Close();                                    // 0 when writing had failed (reported; an owned
                                                                // file then keeps its previous bytes); else 1
    int             InSaveGame() const { return saveGame; }
    int             GetMode() const { return mode; }
    bool            IsOpen() const { return state != zARC_STATE_CLOSED; }
    int             GetState() const { return state; }
    zFILE*          GetFile();                                  // for bytes an object puts straight into the file
                                                                // (writing: flushes what the archiver holds back first)
    int             GetChunkDepth() const { return chunkStack.GetNumInArray(); }
    int             GetNumObjects() const { return objectTable.GetNumInArray(); }   // written, or the reader's table length
    bool            HasWriteError() const { return writeFailed; }   // a write or seek failed (a file's writes
                                                                    // are known at the latest when closing)
    bool            HasReadError() const { return readFailed; }     // the data ended early or was damaged
    int             GetNumMissingReads() const { return missingReads; } // reads (objects too) since opening that gave the
                                                                    // missing-entry value (compare before and after)
    long            GetDataSize() const { return dataEnd; }         // reading: bytes of the source

    // Integrity-test flags; opening does not clear them.
    void            ClearTestFlags() { testLinesSkipped = testEntryNotFound = testOrderDiffers = false; }
    bool            GetTestLinesSkipped() const { return testLinesSkipped; }
    bool            GetTestEntryNotFound() const { return testEntryNotFound; }
    bool            GetTestOrderDiffers() const { return testOrderDiffers; }

private:
    // Opening and the header.
    void            BeginWriting(int mode, int saveGame);
    void            WriteHeader();
    void            WriteObjectCount();
    int             ReadHeader();
    void            SetReadSource();                            // end of the data, after the source was set
    const char*     ModeLogName() const { return binary ? "BINARY" : "ASCII"; }

    // Raw output: every write and seek is checked and a failure remembered.
    void            Out(const void* data, uint32_t count);
    void            OutText(const char* text);
    void            OutU16(uint16_t value);
    void            OutU32(uint32_t value);
    long            Tell();
    bool            SeekTo(long position);
    void            Patch(long position, const void* data, uint32_t count);   // overwrite written bytes, keep the end
    void            FlushStage();

    // Raw input, bounded by the end of the data.
    bool            In(void* data, uint32_t count);             // all or nothing; reports the first shortage
    int             InByte();                                   // -1 at the end of the data
    bool            InU16(uint16_t& value);
    bool            InU32(uint32_t& value);
    bool            InZeroString(zTEXT& text);                  // up to the 0 byte
    bool            ReadLine(zTEXT& line);                      // false when no byte was left
    void            ReportDamage(const zTEXT& text, bool loseStream);   // Fault for the first damage; BINARY may stop here
    void            SetTableLength(int count);                  // the header's object count, bounded by the data
    static zFILE*   MakeFile(const zTEXT& path);                // through the global factory (a plain file without one)

    // ASCII entry lines.
    void            WriteASCIILine(const char* name, const char* type, const zTEXT& value);
    void            ReportIllegalText(const char* where, const char* name, const zTEXT& value);
    bool            FindEntry(const char* name);                // fills valueText
    bool            FetchBinary(void* data, uint32_t count);    // a positional value, when the source has it

    // Chunks while reading.
    bool            FindChunkStart(const char* name, zTEXT& headerLine);
    void            SkipASCIIChunk();                           // to the end of the chunk the position is in
    zCObject*       FindReadChunk(uint32_t chunkPos, uint32_t index);  // the object read from that chunk, or null
    void            NoteReadChunk(uint32_t chunkPos, uint32_t index, zCObject* object);
    bool            ReadChunkStartNamed(const char* name);      // pushes the record
    void            PopChunk() { if (chunkStack.numInArray > 0) chunkStack[--chunkStack.numInArray] = zTChunkRecord(); }

    zTChunkRecord&  TopChunk() { return chunkStack[chunkStack.numInArray - 1]; }
    void            PushChunk(const zTChunkRecord& record) { chunkStack.Append(record); }

    // The state, in this order.
    zFILE*          file = nullptr;
    zCBuffer*       buffer = nullptr;
    int             owns = 0;
    int             inMemory = 0;
    int             mode = zARC_MODE_ASCII;
    int             saveGame = 0;
    int             binary = 0;
    int             state = zARC_STATE_CLOSED;
    zCArray<zTChunkRecord> chunkStack;
    zCArray<zCObject*> objectTable;
    long            countPos = 0;
    int             logging = 0;                // set by a successful open: only an open archive logs its close
    zTEXT           valueText;
    bool            testLinesSkipped = false;
    bool            testEntryNotFound = false;
    bool            testOrderDiffers = false;

    // Added for safety and speed.
    std::unordered_map<const zCObject*, int> writtenIndex;      // object -> table index, so WriteObject need not scan
    zTEXT           fileName;                                   // for the reports of an owned file
    long            dataEnd = 0;                                // reading: where the source's data ends
    long            readPos = -1;                               // reading a file: its position, kept here because
                                                                // asking the stream costs a system call; -1 unknown
    std::unordered_map<long, long> skipEnds;                    // ASCII reading: chunk body -> after its "[]"
    std::vector<uint32_t> tableChunkPos;                        // ASCII reading: body position of object i's chunk
    std::unordered_map<long, zCObject*> otherReadChunks;       // ... of chunks with a damaged index
    std::string     stage;                                      // writing a file: bytes not yet handed to it
    long            stageBase = 0;                              // the file position of stage[0]
    bool            writeFailed = false;
    bool            readFailed = false;
    bool            lastObjectNew = false;
    bool            streamLost = false;                         // BINARY: the position can no longer be trusted
    bool            damageReported = false;
    int             missingReads = 0;
};
