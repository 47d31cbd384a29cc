// ============================================================================
//  zArchiver2.cpp - zCArchiver: reading, object creation, integrity test
//
//  Every read is bounded by the end of the data. BINARY data that ends early
//  or holds an impossible chunk size is reported once and the rest of the
//  archive reads as missing: a positional reader cannot find its place again.
//  ASCII data is searched by name and tolerates anything that can be found.
// ============================================================================
#include "zArchiver.h"

#include "zBuffer.h"
#include "zDisk.h"
#include "zError.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kArchiveChannel = 1000;

// The smallest full object chunk takes 13 bytes (ASCII "[% X 0 0]" and "[]"),
// so no honest archive holds more objects than its size / 8.
const long kMinBytesPerObject = 8;

// The first position from `pos` whose byte is (or is not) one of the few
// separators. The string's own search looks the separators up once per byte
// through a library call, which made up a sixth of reading an ASCII archive.
bool IsSeparator(char c, const char* separators)
{
    for (; *separators; ++separators)
        if (*separators == c)
            return true;
    return false;
}

size_t FindSeparator(const zTEXT& text, size_t pos, const char* separators, bool wanted)
{
    for (; pos < text.size(); ++pos)
        if (IsSeparator(text[pos], separators) == wanted)
            return pos;
    return std::string::npos;
}

// Word n (from 1) of text, words being runs of bytes outside `separators`.
zTEXT Word(const zTEXT& text, int n, const char* separators)
{
    size_t pos = 0;
    for (;;) {
        pos = FindSeparator(text, pos, separators, false);
        if (pos == std::string::npos)
            return zTEXT();
        const size_t end = FindSeparator(text, pos, separators, true);
        if (--n == 0)
            return zTEXT(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            return zTEXT();
        pos = end;
    }
}

// atoi with the range clamped, as the engine's C library did.
int AToI(const zTEXT& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// atof narrowed to float; values beyond the float range become infinite.
// The range ends half a step above FLT_MAX: a text that rounds to FLT_MAX
// (as the largest float written with 9 digits does) reads back as FLT_MAX.
float AToF(const char* text)
{
    const double value = std::strtod(text, nullptr);
    constexpr double kBeyondFloat = 0x1.ffffffp+127;
    if (std::fabs(value) >= kBeyondFloat)
        return value > 0.0 ? INFINITY : -INFINITY;
    if (std::fabs(value) > FLT_MAX)
        return value > 0.0 ? FLT_MAX : -FLT_MAX;
    return float(value);
}

uint32_t LE32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float FloatOfBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

zCClassDef* FirstRegisteredClass(const zTEXT& classList)
{
    size_t start = 0;
    for (;;) {
        const size_t colon = classList.find(':', start);
        const zTEXT word(classList.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (!word.empty())
            if (zCClassDef* def = zCClassDef::GetClassDefByName(word))
                return def;
        if (colon == std::string::npos)
            return nullptr;
        start = colon + 1;
    }
}

} // namespace

// ============================================================================
//  Raw input
// ============================================================================

void zCArchiver::ReportDamage(const zTEXT& text, bool loseStream)
{
    if (!damageReported)
        zLOG::Report(zERR_FAULT, kArchiveChannel, text);
    damageReported = true;
    readFailed = true;
    if (loseStream && binary)
        streamLost = true;
}

bool zCArchiver::In(void* data, uint32_t count)
{
    if (state != zARC_STATE_READING || streamLost)
        return false;
    if (count == 0)
        return true;
    if (buffer) {
        if (uint64_t(buffer->cursor) + count > buffer->usedSize) {
            ReportDamage("D: zArchiver(zCArchiver::Read): archive data ends early, at " + zTEXT(unsigned(buffer->cursor)), true);
            return false;
        }
        std::memcpy(data, buffer->data + buffer->cursor, count);
        buffer->cursor += count;
        return true;
    }
    if (!file)
        return false;
    // The file is the data: a short read is its end.
    if (file->Read(data, long(count)) != long(count)) {
        readPos = -1;
        ReportDamage("D: zArchiver(zCArchiver::Read): archive data ends early, at " + zTEXT(file->Pos()), true);
        return false;
    }
    if (readPos >= 0)
        readPos += long(count);
    return true;
}

int zCArchiver::InByte()
{
    if (buffer) {
        if (buffer->cursor >= buffer->usedSize)
            return -1;
        return buffer->data[buffer->cursor++];
    }
    char ch;
    if (!file || file->ReadChar(ch) != 0)
        return -1;
    if (readPos >= 0)
        ++readPos;
    return uint8_t(ch);
}

bool zCArchiver::InU16(uint16_t& value)
{
    uint8_t b[2];
    if (!In(b, 2))
        return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool zCArchiver::InU32(uint32_t& value)
{
    uint8_t b[4];
    if (!In(b, 4))
        return false;
    value = LE32(b);
    return true;
}

bool zCArchiver::InZeroString(zTEXT& text)
{
    text.clear();
    if (state != zARC_STATE_READING || streamLost)
        return false;
    if (buffer) {
        const uint8_t* begin = buffer->data + buffer->cursor;
        const uint32_t left = buffer->cursor < buffer->usedSize ? buffer->usedSize - buffer->cursor : 0;
        const void* zero = std::memchr(begin, 0, left);
        if (!zero) {
            ReportDamage("D: zArchiver(zCArchiver::ReadString): string runs past the end of the archive, at " +
                         zTEXT(unsigned(buffer->cursor)), true);
            return false;
        }
        const uint32_t length = uint32_t(static_cast<const uint8_t*>(zero) - begin);
        text.assign(reinterpret_cast<const char*>(begin), length);
        buffer->cursor += length + 1;
        return true;
    }
    for (;;) {
        const int c = InByte();
        if (c < 0) {
            ReportDamage("D: zArchiver(zCArchiver::ReadString): string runs past the end of the archive", true);
            return false;
        }
        if (c == 0)
            return true;
        text += char(c);
    }
}

bool zCArchiver::ReadLine(zTEXT& line)
{
    line.clear();
    int c = InByte();
    if (c < 0)
        return false;
    for (; c >= 0; c = InByte()) {
        if (binary) {
            if (c == 0 || c == '\n')
                break;
        } else {
            if (c == '\n' || c == '\r')
                break;
            if (c == '\t' && line.empty())
                continue;                       // indentation; a tab inside a value is kept
        }
        line += char(c);
    }
    return true;
}

bool zCArchiver::EndOfArchive()
{
    if (streamLost)
        return true;                            // nothing more can be read from here
    if (!file || buffer)
        return false;
    return file->Eof() || dataEnd < Tell() + 3;
}

// ============================================================================
//  Opening and the header
// ============================================================================

void zCArchiver::SetReadSource()
{
    state = zARC_STATE_READING;
    saveGame = 0;
    mode = zARC_MODE_ASCII;                     // the header is text whatever the mode
    binary = 0;
    readFailed = false;
    writeFailed = false;
    streamLost = false;
    damageReported = false;
    missingReads = 0;
    readPos = -1;
    if (buffer)
        dataEnd = long(buffer->usedSize);
    else
        dataEnd = file ? file->Size() : 0;
}

int zCArchiver::OpenFile(const zTEXT& name)
{
    Close();
    fileName = name;
    file = MakeFile(name);
    owns = 1;
    inMemory = 0;
    state = zARC_STATE_READING;                 // so that Close frees the file on every failure below
    if (!file->Exists()) {
        Close();
        zLOG::Warn("D: zArchiver(::OpenFile): file does not exist: " + name);
        return 0;
    }
    if (file->Open() != 0) {                    // the file layer has reported why
        Close();
        return 0;
    }
    SetReadSource();
    if (EndOfArchive()) {
        Close();
        return 0;
    }
    if (!ReadHeader())
        return 0;
    logging = (mode != zARC_MODE_ASCII_PROPS);
    if (logging)
        zLOG::Info("D: ARC: Reading archive '" + name + "' (" + ModeLogName() + ") ..");
    return 1;
}

int zCArchiver::OpenFile(zFILE* callersFile)
{
    if (!callersFile)
        return 0;
    Close();
    fileName.clear();
    file = callersFile;
    owns = 0;
    inMemory = 0;
    SetReadSource();
    if (!ReadHeader())
        return 0;
    logging = (mode != zARC_MODE_ASCII_PROPS);
    return 1;
}

int zCArchiver::OpenBuffer(zCBuffer* callersBuffer)
{
    if (!callersBuffer)
        return 0;
    Close();
    fileName.clear();
    buffer = callersBuffer;
    owns = 0;
    inMemory = 1;
    buffer->SetMode(0);
    buffer->cursor = 0;
    SetReadSource();
    if (!ReadHeader())
        return 0;
    logging = (mode != zARC_MODE_ASCII_PROPS);
    if (logging)
        zLOG::Info(zTEXT("D: ARC: Reading archive buffer (") + ModeLogName() + ") ..");
    return 1;
}

void zCArchiver::SetTableLength(int count)
{
    // The count sizes a table before any object is read; a count that the
    // data could never fill is a lie and would only cost memory.
    long remaining = dataEnd - Tell();
    if (remaining < 0)
        remaining = 0;
    const long limit = remaining / kMinBytesPerObject + 1;
    if (long(count) > limit) {
        zLOG::Report(zERR_WARN, kArchiveChannel,
                     "D: zArchiver(zCArchiver::ReadHeader): object count larger than the archive can hold: " +
                     zTEXT(count) + ", limited to " + zTEXT(limit));
        count = int(limit);
    }
    if (count <= 0) {
        objectTable.numInArray = 0;
        tableChunkPos.clear();
        return;
    }
    if (objectTable.GetNumAlloc() < count)
        objectTable.Grow(count - objectTable.GetNumAlloc());
    for (int i = 0; i < count; ++i)
        objectTable[i] = nullptr;
    objectTable.numInArray = count;
    tableChunkPos.assign(size_t(count), 0);
}

// Where each object chunk read so far sits. An honest archive has one chunk
// per index, noted beside the table; a chunk whose index is out of range or
// taken by another chunk (damaged data) goes into a map instead.
zCObject* zCArchiver::FindReadChunk(uint32_t chunkPos, uint32_t index)
{
    if (index < tableChunkPos.size() && tableChunkPos[index] == chunkPos)
        return objectTable[int(index)];
    if (otherReadChunks.empty())
        return nullptr;
    const auto found = otherReadChunks.find(chunkPos);
    return found == otherReadChunks.end() ? nullptr : found->second;
}

void zCArchiver::NoteReadChunk(uint32_t chunkPos, uint32_t index, zCObject* object)
{
    if (index >= tableChunkPos.size()) {
        otherReadChunks[chunkPos] = object;
        return;
    }
    // Called before the object takes table entry `index`: a chunk that held
    // the entry before keeps its object in the map.
    uint32_t& slot = tableChunkPos[index];
    if (slot != 0 && slot != chunkPos && objectTable[int(index)])
        otherReadChunks[slot] = objectTable[int(index)];
    slot = chunkPos;
}

int zCArchiver::ReadHeader()
{
    zTEXT line;
    if (!ReadLine(line) || line != "Tarvex Archive") {
        zLOG::Report(zERR_FAULT, kArchiveChannel, "D: zArchiver(zCArchiver::ReadHeader): file ist not a Tarvex Archive");
        Close();
        return 0;
    }
    ReadLine(line);                             // "ver 0"
    ReadLine(line);
    if (line == "BINARY")
        mode = zARC_MODE_BINARY;
    else if (line == "ASCII")
        mode = zARC_MODE_ASCII;
    else
        mode = zARC_MODE_ASCII_PROPS;
    binary = (mode == zARC_MODE_BINARY);

    objectTable.numInArray = 0;
    for (;;) {
        if (EndOfArchive() || !ReadLine(line))
            break;
        const zTEXT key = Word(line, 1, " ");
        if (key == "END")
            break;
        if (key == "saveGame")
            saveGame = AToI(Word(line, 2, " "));
        else if (key == "objects")
            SetTableLength(AToI(Word(line, 2, " ")));
    }
    ReadLine(line);                             // the empty line before the body
    return 1;
}

// ============================================================================
//  ASCII search
// ============================================================================

bool zCArchiver::FindEntry(const char* name)
{
    valueText.clear();
    if (state != zARC_STATE_READING)
        return false;

    zTEXT line;
    int rewinds = 0;
    const long searchStart = Tell();
    while (ReadLine(line)) {
        if (line == "[]") {
            // The end of the innermost chunk: look once more from its start,
            // for entries asked in another order than written.
            if (GetChunkDepth() == 0)
                break;
            SeekTo(long(TopChunk().startPos));
            if (++rewinds >= 2)
                break;
            continue;
        }
        if (!line.empty() && line[0] == '[') {
            SkipChunk(false);
            continue;
        }
        const size_t keyStart = FindSeparator(line, 0, " =\t", false);
        const size_t keyEnd = keyStart == std::string::npos ? std::string::npos : FindSeparator(line, keyStart, " =\t", true);
        const size_t keyLen = keyStart == std::string::npos ? 0 :
                              (keyEnd == std::string::npos ? line.size() : keyEnd) - keyStart;
        if (keyLen == std::strlen(name) && (keyLen == 0 || line.compare(keyStart, keyLen, name) == 0)) {
            const size_t colon = line.find(':', keyStart + keyLen);   // a colon in the name is no type
            if (colon != std::string::npos)
                valueText.assign(line, colon + 1, std::string::npos);
            return true;
        }
        testOrderDiffers = true;
    }
    // Outside every chunk the search does not wrap around: a miss there goes
    // back to where the search began, so that one missing entry does not hide
    // the ones after it. (Inside a chunk the search has already wrapped.)
    if (GetChunkDepth() == 0)
        SeekTo(searchStart);
    testEntryNotFound = true;
    ++missingReads;
    zLOG::Report(zERR_WARN, kArchiveChannel, zTEXT("D: zArchiver(zCArchiver::Read..): expected entry not found: ") + name);
    return false;
}

bool zCArchiver::FindChunkStart(const char* name, zTEXT& line)
{
    int rewinds = 0;
    for (;;) {
        if (EndOfArchive() || !ReadLine(line))
            return false;
        if (line.empty() || line[0] != '[')
            continue;
        if (line == "[]") {
            if (GetChunkDepth() == 0)
                return false;
            SeekTo(long(TopChunk().startPos));
            if (++rewinds >= 2)
                return false;
            continue;
        }
        if (name && *name) {
            const zTEXT found = Word(line, 1, " [");
            if ((found.empty() || found[0] != '%') && found != name) {
                SkipChunk(false);
                continue;
            }
        }
        return true;
    }
}

// ============================================================================
//  Chunks
// ============================================================================

bool zCArchiver::ReadChunkStartNamed(const char* name)
{
    if (state != zARC_STATE_READING || streamLost)
        return false;
    const int depth = GetChunkDepth();
    if (depth >= zARC_MAX_READ_DEPTH) {
        ReportDamage("D: zArchiver(zCArchiver::ReadChunkStart): chunks nested deeper than " +
                     zTEXT(int(zARC_MAX_READ_DEPTH)), true);
        return false;
    }

    zTChunkRecord record;
    if (binary) {
        const long start = Tell();
        const long limit = depth > 0 ? long(TopChunk().startPos) + long(TopChunk().size) : dataEnd;
        if (depth > 0 && start >= limit)
            return false;                       // the innermost chunk holds no further chunk
        uint32_t size = 0;
        if (!InU32(size) || !InU16(record.version) || !InU32(record.objectIndex) ||
            !InZeroString(record.name) || !InZeroString(record.classText))
            return false;
        const long headerSize = 4 + 2 + 4 + long(record.name.size()) + 1 + long(record.classText.size()) + 1;
        if (long(size) < headerSize || start + long(size) > limit) {
            ReportDamage("D: zArchiver(zCArchiver::ReadChunkStart): illegal chunk size " + zTEXT(unsigned(size)) +
                         " at " + zTEXT(start), true);
            return false;
        }
        record.startPos = uint32_t(start);
        record.size = size;
    } else {
        zTEXT line;
        if (!FindChunkStart(name, line))
            return false;
        record.startPos = uint32_t(Tell());
        record.name = Word(line, 1, " [");
        record.classText = Word(line, 2, " ");
        record.version = uint16_t(AToI(Word(line, 3, " ")));
        record.objectIndex = uint32_t(AToI(Word(line, 4, " ]")));
    }
    PushChunk(record);
    return true;
}

bool zCArchiver::ReadChunkStart(zTEXT& name, uint16_t& version)
{
    if (!ReadChunkStartNamed("")) {
        name.clear();
        return false;
    }
    name = TopChunk().name;
    version = TopChunk().version;
    return true;
}

void zCArchiver::ReadChunkEnd()
{
    SkipChunk(true);
}

void zCArchiver::SkipChunk(bool pop)
{
    if (state != zARC_STATE_READING)
        return;
    const int depth = GetChunkDepth();
    if (depth == 0 && pop)
        return;

    if (binary) {
        if (depth > 0 && !streamLost) {
            const long end = long(TopChunk().startPos) + long(TopChunk().size);
            const long pos = Tell();
            if (pos > end)
                ReportDamage("D: zArchiver(zCArchiver::SkipChunk): chunk was read past its end: " + TopChunk().name, false);
            if (pos != end)                     // a stream seek costs a system call: only when needed
                SeekTo(end);
        }
    } else {
        SkipASCIIChunk();
    }
    if (pop)
        PopChunk();
}

// Reads lines up to the "[]" that closes the chunk the position is in, counting
// nested "[" and "[]" lines. Name lookups pass over the same nested chunks
// again and again (every miss reads its chunk twice), so the end of every
// chunk passed over in full is remembered by the position of its first body
// line, and a later skip from there seeks instead of reading: each nested
// chunk is read once, however deep the nesting. Results and flags are those
// of reading the lines.
void zCArchiver::SkipASCIIChunk()
{
    const long startPos = Tell();
    const auto known = skipEnds.find(startPos);
    if (known != skipEnds.end()) {
        SeekTo(known->second);
        testLinesSkipped = true;                // only chunks of several lines are remembered
        return;
    }

    struct zTOpen { long body; int linesBefore; };
    std::vector<zTOpen> open;
    zTEXT line;
    int level = 1;
    int lines = 0;
    while (level > 0) {
        if (!ReadLine(line)) {
            ReportDamage("D: zArchiver(zCArchiver::SkipChunk): archive ends inside a chunk", false);
            break;
        }
        ++lines;
        if (line.empty() || line[0] != '[')
            continue;
        if (line.size() > 1 && line[1] == ']') {
            --level;
            if (level > 0 && !open.empty()) {
                if (lines - open.back().linesBefore > 1)    // a lone "[]" is as quick to read again
                    skipEnds[open.back().body] = Tell();
                open.pop_back();
            }
        } else {
            ++level;
            open.push_back(zTOpen{ Tell(), lines });
        }
    }
    if (level == 0 && lines > 1)
        skipEnds[startPos] = Tell();
    if (lines > 1)
        testLinesSkipped = true;
}

// ============================================================================
//  Objects
// ============================================================================

zCObject* zCArchiver::CreateObject(const zTEXT& classList)
{
    zCClassDef* def = FirstRegisteredClass(classList);
    if (!def)
        return nullptr;
    zCObject* object = def->CreateNewInstance();
    if (!object)
        zLOG::Report(zERR_FAULT, kArchiveChannel,
                     "D: zArchiver(zCArchiver::CreateObject): could not create object for: " + classList);
    return object;
}

zCObject* zCArchiver::ReadObject(const char* name, zCObject* useThis)
{
    const int outerDepth = GetChunkDepth();
    lastObjectNew = false;
    if (!name)
        name = "";
    if (!ReadChunkStartNamed(name)) {
        // Missing like an entry: said so, so that a cut-off text archive
        // does not read as a world without objects. (BINARY failures are
        // damage and were reported where they happened.)
        if (state == zARC_STATE_READING && !binary)
            zLOG::Report(zERR_WARN, kArchiveChannel, zTEXT("D: zArchiver(::ReadObject): expected object not found: ") + name);
        ++missingReads;
        return useThis;
    }

    const zTEXT classText = TopChunk().classText;
    const uint16_t version = TopChunk().version;
    const uint32_t index = TopChunk().objectIndex;
    const uint32_t chunkPos = TopChunk().startPos;
    const uint32_t tableLength = uint32_t(objectTable.GetNumInArray());

    if (!classText.empty() && classText[0] == '%') {
        ReadChunkEnd();
        return nullptr;
    }

    // A damaged index is the data's fault, not the program's: it is reported
    // and the reference reads as null instead of ending the program.
    if (!classText.empty() && uint8_t(classText[0]) == zARC_CLASS_BACKREF) {
        zCObject* referenced = nullptr;
        if (index >= tableLength) {
            zLOG::Report(zERR_FAULT, kArchiveChannel,
                         "D: zArchiver(::ReadObject): objRef, illegal object index: " + zTEXT(unsigned(index)));
            readFailed = true;
        } else if (!objectTable[int(index)]) {
            zLOG::Report(zERR_FAULT, kArchiveChannel,
                         "D: zArchiver(::ReadObject): objRef, referenced object has not been read, object index: " +
                         zTEXT(unsigned(index)));
            readFailed = true;
        } else {
            referenced = objectTable[int(index)];
            if (useThis && useThis != referenced)
                zLOG::Fault("D: zArchiver(::ReadObject): found an objectPtr in file, tried to write this to an 'objectUseThis'");
            else
                referenced->AddRef();
        }
        ReadChunkEnd();
        return referenced;
    }

    // An ASCII search that runs past the last nested chunk starts over and
    // can find an object chunk it has read before. Reading it again would make
    // a second object and, with nested objects asked for the same way, read
    // the same subtree again and again; it is taken as a reference instead.
    if (!binary) {
        if (zCObject* referenced = FindReadChunk(chunkPos, index)) {
            zLOG::Warn("D: zArchiver(::ReadObject): object chunk found a second time, taken as a reference: " + classText);
            if (useThis && useThis != referenced)
                zLOG::Fault("D: zArchiver(::ReadObject): found an objectPtr in file, tried to write this to an 'objectUseThis'");
            else
                referenced->AddRef();
            ReadChunkEnd();
            return referenced;
        }
    }

    zCObject* object = useThis;
    bool created = false;
    if (useThis) {
        const zCClassDef* fileClass = FirstRegisteredClass(classText);
        if (!fileClass || fileClass != useThis->GetClassDef()) {
            const zCClassDef* objClass = useThis->GetClassDef();
            zLOG::Warn("D: zArchiver(::ReadObject): skipping object-chunk, class from file does not match class from 'objectUseThis', file:" +
                       (fileClass ? fileClass->className : classText) + ", obj: " +
                       (objClass ? objClass->className : zTEXT("(none)")));
            ReadChunkEnd();
            return useThis;
        }
    } else {
        if (!FirstRegisteredClass(classText))
            zLOG::Warn("D: zArchiver(::ReadObject): no class of the list is known, object skipped: " + classText);
        object = CreateObject(classText);
        if (!object) {
            ReadChunkEnd();
            return nullptr;
        }
        created = true;
        object->AddRef();
    }

    const zCClassDef* objectClass = object->GetClassDef();
    if (objectClass && objectClass->archiveVersion != version) {
        if (binary) {
            zLOG::Warn("D: Archiver(::ReadObject): skipping object-chunk, tried to read object-chunk with out-of-date version: " +
                       classText);
            ReadChunkEnd();
            if (created)
                object->Release();
            return useThis;
        }
        zLOG::Warn("D: Archiver(::ReadObject): tried to read object-chunk with out-of-date version: " + classText);
    }

    if (!binary)
        NoteReadChunk(chunkPos, index, object);
    if (index >= tableLength) {
        zLOG::Report(zERR_FAULT, kArchiveChannel,
                     "D: zArchiver(::ReadObject): object-index out of range: " + zTEXT(unsigned(index)));
        readFailed = true;
    } else {
        objectTable[int(index)] = object;       // before Unarchive: the object may refer to itself
    }

    const int objectDepth = GetChunkDepth();
    object->Unarchive(*this);

    // The object's own chunk is closed here whatever its Unarchive left open,
    // so that the caller's chunks stay as they were.
    if (GetChunkDepth() != objectDepth) {
        zLOG::Report(zERR_FAULT, kArchiveChannel,
                     "D: zArchiver(::ReadObject): Unarchive left its chunks unbalanced: " + classText);
        while (GetChunkDepth() > objectDepth)
            ReadChunkEnd();
    }
    if (GetChunkDepth() > outerDepth)
        ReadChunkEnd();
    lastObjectNew = created;                    // after the nested reads of its Unarchive
    return object;
}

// ============================================================================
//  Entries
// ============================================================================

bool zCArchiver::FetchBinary(void* data, uint32_t count)
{
    if (In(data, count))
        return true;
    ++missingReads;
    return false;
}

void zCArchiver::ReadInt(const char* name, int& value)
{
    if (binary) {
        uint8_t b[4];
        value = FetchBinary(b, 4) ? int(LE32(b)) : 0;
    } else {
        value = FindEntry(name) ? AToI(valueText) : 0;
    }
}

int zCArchiver::ReadInt(const char* name)
{
    int value;
    ReadInt(name, value);
    return value;
}

void zCArchiver::ReadByte(const char* name, uint8_t& value)
{
    if (binary) {
        uint8_t b = 0;
        value = FetchBinary(&b, 1) ? b : 0;
    } else {
        value = FindEntry(name) ? uint8_t(AToI(valueText)) : 0;
    }
}

uint8_t zCArchiver::ReadByte(const char* name)
{
    uint8_t value;
    ReadByte(name, value);
    return value;
}

void zCArchiver::ReadWord(const char* name, uint16_t& value)
{
    if (binary) {
        uint8_t b[2];
        value = FetchBinary(b, 2) ? uint16_t(b[0] | b[1] << 8) : 0;
    } else {
        value = FindEntry(name) ? uint16_t(AToI(valueText)) : 0;
    }
}

uint16_t zCArchiver::ReadWord(const char* name)
{
    uint16_t value;
    ReadWord(name, value);
    return value;
}

void zCArchiver::ReadFloat(const char* name, float& value)
{
    if (binary) {
        uint8_t b[4];
        if (FetchBinary(b, 4))
            value = FloatOfBits(LE32(b));
    } else if (FindEntry(name)) {
        value = AToF(valueText.c_str());
    }
}

float zCArchiver::ReadFloat(const char* name)
{
    float value = 0.0f;
    ReadFloat(name, value);
    return value;
}

void zCArchiver::ReadBool(const char* name, int& value)
{
    if (binary) {
        uint8_t b = 0;
        value = FetchBinary(&b, 1) ? int(b) : 0;
    } else {
        value = FindEntry(name) ? AToI(valueText) : 0;
    }
}

int zCArchiver::ReadBool(const char* name)
{
    int value;
    ReadBool(name, value);
    return value;
}

void zCArchiver::ReadString(const char* name, zTEXT& value)
{
    if (binary) {
        if (!InZeroString(value)) {
            value.clear();
            ++missingReads;
        }
    } else {
        FindEntry(name);                        // the value text is empty when missing
        value = valueText;
    }
}

zTEXT zCArchiver::ReadString(const char* name)
{
    zTEXT value;
    ReadString(name, value);
    return value;
}

void zCArchiver::ReadVec3(const char* name, zVEC3& value)
{
    if (binary) {
        uint8_t b[12];
        if (FetchBinary(b, 12))
            value = zVEC3(FloatOfBits(LE32(b)), FloatOfBits(LE32(b + 4)), FloatOfBits(LE32(b + 8)));
    } else if (FindEntry(name)) {
        std::sscanf(valueText.c_str(), "%f %f %f", &value.x, &value.y, &value.z);
    }
}

zVEC3 zCArchiver::ReadVec3(const char* name)
{
    zVEC3 value(0.0f, 0.0f, 0.0f);
    ReadVec3(name, value);
    return value;
}

void zCArchiver::ReadColor(const char* name, zTRGBA& value)
{
    if (binary) {
        uint8_t b[4];
        if (FetchBinary(b, 4))
            value = zTRGBA{ b[0], b[1], b[2], b[3] };
    } else if (FindEntry(name)) {
        int c[4] = { value.r, value.g, value.b, value.alpha };
        std::sscanf(valueText.c_str(), "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
        value = zTRGBA{ uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]) };
    }
}

zTRGBA zCArchiver::ReadColor(const char* name)
{
    zTRGBA value{ 0, 0, 0, 0 };
    ReadColor(name, value);
    return value;
}

void zCArchiver::ReadEnum(const char* name, int& value)
{
    if (binary) {
        uint8_t b = 0;
        value = FetchBinary(&b, 1) ? int(b) : 0;
    } else {
        value = FindEntry(name) ? AToI(valueText) : 0;
    }
}

int zCArchiver::ReadEnum(const char* name)
{
    int value;
    ReadEnum(name, value);
    return value;
}

void zCArchiver::ReadRaw(const char* name, void* data, uint32_t count)
{
    if (binary) {
        // All or nothing, also when a file ends inside the bytes.
        std::vector<uint8_t> bytes(count);
        if (FetchBinary(bytes.data(), count) && count)
            std::memcpy(data, bytes.data(), count);
        return;
    }
    if (!FindEntry(name))
        return;
    const uint32_t available = uint32_t(valueText.size() / 2);
    if (available != count)
        zLOG::Report(zERR_WARN, kArchiveChannel,
                     "D: zArchiver(zCArchiver::ReadRaw): size of requested data does not equal size of available data: " +
                     zTEXT(unsigned(count)) + "/" + zTEXT(unsigned(available)));
    uint8_t* bytes = static_cast<uint8_t*>(data);
    const uint32_t n = available < count ? available : count;
    for (uint32_t i = 0; i < n; ++i) {
        const int hi = HexDigit(valueText[2 * i]);
        const int lo = HexDigit(valueText[2 * i + 1]);
        if (hi >= 0)
            bytes[i] = uint8_t(lo >= 0 ? hi * 16 + lo : hi);
    }
}

void zCArchiver::ReadRawFloat(const char* name, void* data, uint32_t count)
{
    const uint32_t floats = count / 4;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (binary) {
        if (!FetchBinary(data, count))
            std::memset(data, 0, count);
        return;
    }
    const bool found = FindEntry(name);
    const char* p = valueText.c_str();
    for (uint32_t i = 0; i < floats; ++i) {
        float f = 0.0f;
        if (found) {
            while (*p == ' ')
                ++p;
            f = AToF(p);
            while (*p && *p != ' ')
                ++p;
        }
        std::memcpy(bytes + 4 * i, &f, 4);
    }
}

// ============================================================================
//  Integrity test
// ============================================================================

void zCArchiver::TestClassIntegrity()
{
    for (int i = 0; i < zCClassDef::GetNum(); ++i) {
        zCClassDef* def = zCClassDef::GetClassDefByIndex(i);
        if (!def || !def->createNewInstance)
            continue;
        zLOG::Info("D: ARC: Testing class: " + def->className);
        zCObject* object = def->CreateNewInstance();
        if (!object)
            continue;

        zCArchiver writer;
        writer.OpenWriteBuffer(zARC_MODE_ASCII);
        writer.WriteObject(object);
        zCBuffer* buffer = writer.GetBuffer();

        zCArchiver reader;
        reader.ClearTestFlags();
        reader.OpenBuffer(buffer);
        reader.ReadObject(object);
        reader.Close();
        buffer->SetMode(1);
        writer.Close();
        object->Release();

        if (reader.GetTestEntryNotFound())
            zLOG::Fault("D: ARC: expected entry not found !");
        if (reader.GetTestLinesSkipped())
            zLOG::Fault("D: ARC: entry was not read !");
        if (reader.GetTestOrderDiffers())
            zLOG::Fault("D: ARC: order differs: reading/writing entrys !");
    }
}
