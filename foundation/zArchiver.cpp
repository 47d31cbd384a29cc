// ============================================================================
//  zArchiver.cpp - zCArchiver: state, raw input and output, writing
//
//  The reading side is in zArchiver2.cpp.
// ============================================================================
#include "zArchiver.h"

#include "zBuffer.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"
#include "zTime.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int kArchiveChannel = 1000;

// Characters that break an ASCII line when its reader takes it apart. Line
// feeds and carriage returns end a line early; the others mark chunks and
// back-references or end the entry name.
const char kIllegalASCII[] = "=%[]\xA7\n\r";

const char* ModeHeaderName(int mode)
{
    switch (mode) {
    case zARC_MODE_BINARY: return "BINARY";
    case zARC_MODE_ASCII:  return "ASCII";
    default:               return "ASCII_PROPS";
    }
}

bool HasAnyOf(const zTEXT& text, const char* set, size_t setLen)
{
    return text.find_first_of(set, 0, setLen) != std::string::npos;
}

// One tab per open chunk, at most 66: the reader drops tabs, so chunks nested
// deeper read the same.
std::string Indent(int depth)
{
    if (depth > zCArchiver::zARC_MAX_INDENT)
        depth = zCArchiver::zARC_MAX_INDENT;
    return std::string(size_t(depth > 0 ? depth : 0), '\t');
}

} // namespace

zFILE* zCArchiver::MakeFile(const zTEXT& path)
{
    zFILE* file = zfactory ? zfactory->CreateZFile(path) : nullptr;
    return file ? file : new zFILE_FILE(path);
}

// ============================================================================
//  Construction and closing
// ============================================================================

zCArchiver::zCArchiver() = default;

zCArchiver::~zCArchiver()
{
    Close();
}

int zCArchiver::Close()
{
    if (state == zARC_STATE_CLOSED)
        return 1;

    const bool wasWriting = (state == zARC_STATE_WRITING);
    if (wasWriting) {
        WriteObjectCount();
        FlushStage();
    }

    if (owns) {
        if (logging)
            zLOG::Info("D: ARC: .. Closing (" + zTEXT(objectTable.GetNumInArray()) + " objects)");
        if (buffer) {
            delete buffer;
        } else if (file) {
            // A file written whole replaces the old one only when complete.
            if (wasWriting && writeFailed)
                zFileDiscard(*file);
            else if (file->IsOpen() && file->Close() != 0 && wasWriting)
                writeFailed = true;             // the last bytes never reached the disk; the old file stays
            delete file;
        }
    }

    int result = 1;
    if (wasWriting && writeFailed) {
        if (owns && !inMemory)
            zLOG::Report(zERR_FAULT, kArchiveChannel,
                         "D: zArchiver(zCArchiver::Close): writing the archive failed, the previous file is kept: " +
                         fileName);
        else
            zLOG::Report(zERR_FAULT, kArchiveChannel,
                         "D: zArchiver(zCArchiver::Close): writing the archive failed, it is incomplete: " +
                         zTEXT(inMemory ? "(buffer)" : "(caller's file)"));
        result = 0;
    }

    stage.clear();
    skipEnds.clear();
    tableChunkPos.clear();
    otherReadChunks.clear();
    objectTable.numInArray = 0;
    while (chunkStack.numInArray > 0)
        PopChunk();
    writtenIndex.clear();
    file = nullptr;
    buffer = nullptr;
    owns = 0;
    inMemory = 0;
    dataEnd = 0;
    readPos = -1;
    streamLost = false;
    damageReported = false;
    logging = 0;
    state = zARC_STATE_CLOSED;
    return result;
}

// ============================================================================
//  Raw output
// ============================================================================

// A file archive collects its bytes in a stage and hands them to the file in
// large blocks: a BINARY chunk size is then filled in inside the stage, where
// writing it back through the file would flush and seek the stream twice per
// chunk. The bytes and their positions are the same either way.
namespace {
const size_t kStageFlushSize = 256 * 1024;
} // namespace

void zCArchiver::Out(const void* data, uint32_t count)
{
    if (count == 0 || state != zARC_STATE_WRITING)
        return;
    if (buffer) {
        if (buffer->Write(data, count) != count)
            writeFailed = true;
    } else if (file) {
        if (stage.empty())
            stageBase = file->Pos();
        if (data)
            stage.append(static_cast<const char*>(data), count);
        else
            stage.append(count, '\0');
        if (stage.size() >= kStageFlushSize && chunkStack.GetNumInArray() == 0)
            FlushStage();
        else if (stage.size() >= 16 * kStageFlushSize)
            FlushStage();                       // a chunk this large gets its size by seeking
    }
}

void zCArchiver::FlushStage()
{
    if (stage.empty() || !file)
        return;
    if (file->Write(stage.data(), long(stage.size())) != long(stage.size()))
        writeFailed = true;
    stage.clear();
}

zFILE* zCArchiver::GetFile()
{
    // Bytes an object writes straight into the file must follow everything
    // the archiver wrote before them.
    if (state == zARC_STATE_WRITING)
        FlushStage();
    readPos = -1;                               // the caller may read on: the position is the stream's again
    return file;
}

void zCArchiver::Patch(long position, const void* data, uint32_t count)
{
    if (state != zARC_STATE_WRITING)
        return;
    if (file && !stage.empty() && position >= stageBase &&
        position + long(count) <= stageBase + long(stage.size())) {
        std::memcpy(&stage[size_t(position - stageBase)], data, count);
        return;
    }
    FlushStage();
    const long end = Tell();
    if (!SeekTo(position))
        return;
    Out(data, count);
    FlushStage();
    SeekTo(end);
}

void zCArchiver::OutText(const char* text)
{
    Out(text, uint32_t(std::strlen(text)));
}

void zCArchiver::OutU16(uint16_t value)
{
    const uint8_t bytes[2] = { uint8_t(value), uint8_t(value >> 8) };
    Out(bytes, 2);
}

void zCArchiver::OutU32(uint32_t value)
{
    const uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    Out(bytes, 4);
}

long zCArchiver::Tell()
{
    if (buffer)
        return long(buffer->cursor);
    if (file && state == zARC_STATE_READING) {
        if (readPos < 0)
            readPos = file->Pos();              // asked of the stream only when not known
        return readPos;
    }
    if (file)
        return stage.empty() ? file->Pos() : stageBase + long(stage.size());
    return 0;
}

bool zCArchiver::SeekTo(long position)
{
    bool ok = false;
    if (buffer) {
        ok = position >= 0 && uint64_t(position) <= buffer->maxSize;
        if (ok)
            buffer->cursor = uint32_t(position);
    } else if (file) {
        ok = file->Seek(position) == 0;
        readPos = ok ? position : -1;
    }
    if (!ok && state == zARC_STATE_WRITING)
        writeFailed = true;
    return ok;
}

// ============================================================================
//  Opening for writing
// ============================================================================

void zCArchiver::BeginWriting(int newMode, int newSaveGame)
{
    if (newMode < zARC_MODE_BINARY || newMode > zARC_MODE_ASCII_PROPS)
        newMode = zARC_MODE_ASCII_PROPS;        // the header reader would take any other name so
    mode = newMode;
    binary = (mode == zARC_MODE_BINARY);
    saveGame = newSaveGame ? 1 : 0;
    logging = (mode != zARC_MODE_ASCII_PROPS);
    state = zARC_STATE_WRITING;
    writeFailed = false;
    readFailed = false;
    streamLost = false;
}

int zCArchiver::OpenWriteFile(const zTEXT& name, int newMode, int newSaveGame)
{
    Close();
    fileName = name;
    zFILE* created = MakeFile(name);
    if (zFileCreateReplacing(*created) != 0) {
        // The file layer has reported why; an archive that cannot be written
        // must not look as if it had been.
        zLOG::Report(zERR_FAULT, kArchiveChannel,
                     "D: zArchiver(zCArchiver::OpenWriteFile): could not create archive '" + name + "'");
        delete created;
        return 0;
    }
    file = created;
    owns = 1;
    inMemory = 0;
    BeginWriting(newMode, newSaveGame);
    if (logging)
        zLOG::Info("D: ARC: Writing archive '" + name + "' (" + ModeLogName() + ") ..");
    WriteHeader();
    return 1;
}

int zCArchiver::OpenWriteFile(zFILE* callersFile, int newMode, int newSaveGame)
{
    if (!callersFile)
        return 0;
    Close();
    fileName.clear();
    file = callersFile;
    owns = 0;
    inMemory = 0;
    BeginWriting(newMode, newSaveGame);
    WriteHeader();
    return 1;
}

int zCArchiver::OpenWriteBuffer(int newMode)
{
    Close();
    fileName.clear();
    buffer = new zCBuffer(zARC_BUFFER_SIZE);
    buffer->SetMode(1);
    owns = 1;
    inMemory = 1;
    BeginWriting(newMode, 0);
    if (logging)
        zLOG::Info(zTEXT("D: ARC: Writing archive buffer (") + ModeLogName() + ") ..");
    WriteHeader();
    return 1;
}

void zCArchiver::WriteHeader()
{
    const struct tm now = zGetLocalTime();
    std::string text;
    text += "Tarvex Archive\n";
    text += "ver 0\n";
    text += ModeHeaderName(mode);
    text += '\n';
    text += saveGame ? "saveGame 1\n" : "saveGame 0\n";
    text += "date " + std::to_string(now.tm_mday) + "." + std::to_string(now.tm_mon + 1) + "." +
            std::to_string(now.tm_year + 1900) + " " + std::to_string(now.tm_hour) + ":" +
            std::to_string(now.tm_min) + ":" + std::to_string(now.tm_sec) + "\n";
    text += "objects ";
    Out(text.data(), uint32_t(text.size()));
    countPos = Tell();
    OutText("0        \nEND\n\n");
}

void zCArchiver::WriteObjectCount()
{
    if (state != zARC_STATE_WRITING)
        return;
    const zTEXT count(objectTable.GetNumInArray());
    if (count.size() > 9) {
        // More would run over the line feed that ends the field.
        zLOG::Report(zERR_FAULT, kArchiveChannel,
                     "D: zArchiver(zCArchiver::WriteObjectCount): too many objects for the count field: " + count);
        writeFailed = true;
        return;
    }
    Patch(countPos, count.data(), uint32_t(count.size()));
}

zCBuffer* zCArchiver::GetBuffer()
{
    WriteObjectCount();
    return buffer;
}

void zCArchiver::GetBufferString(zTEXT& text)
{
    text.clear();
    if (!buffer || binary)
        return;
    WriteObjectCount();
    const char zero = 0;
    Out(&zero, 1);
    buffer->cursor = 0;
    const char* chars = reinterpret_cast<const char*>(buffer->data);
    text.assign(chars, strnlen(chars, buffer->usedSize));
}

// ============================================================================
//  Entries
// ============================================================================

void zCArchiver::ReportIllegalText(const char* where, const char* name, const zTEXT& value)
{
    zLOG::Report(zERR_FAULT, kArchiveChannel,
                 zTEXT("D: zArchiver(zCArchiver::") + where + "): string contains illegal characters: \"" +
                 name + " / " + value);
}

bool zCArchiver::IsNameReadable(const zTEXT& name)
{
    // The reader takes the name up to the first blank, tab or "=", drops
    // leading tabs and reads a line that starts with "[" as a chunk.
    static const char kBreaksName[] = " =\t\n\r";
    return !name.empty() && name[0] != '[' && !HasAnyOf(name, kBreaksName, sizeof(kBreaksName));
}

void zCArchiver::WriteASCIILine(const char* name, const char* type, const zTEXT& value)
{
    const zTEXT nameText(name);
    // A line the reader would take for another entry, a chunk or two lines
    // is never written: the entry is left out and reads as missing.
    static const char kBreaksLine[] = "\n\r";
    if (!IsNameReadable(nameText) || HasAnyOf(value, kBreaksLine, 2) || std::strpbrk(type, ":\n\r")) {
        zLOG::Report(zERR_FAULT, kArchiveChannel,
                     zTEXT("D: zArchiver(zCArchiver::WriteASCIILine): entry cannot be read back, left out: \"") +
                     nameText + "\" (" + type + ")");
        return;
    }
    if (HasAnyOf(nameText, kIllegalASCII, sizeof(kIllegalASCII) - 1) ||
        HasAnyOf(value, kIllegalASCII, sizeof(kIllegalASCII) - 1))
        ReportIllegalText("WriteASCIILine", name, value);

    std::string line = Indent(chunkStack.GetNumInArray());
    line += nameText;
    line += '=';
    line += type;
    line += ':';
    line += value;
    line += '\n';
    Out(line.data(), uint32_t(line.size()));
}

void zCArchiver::WriteInt(const char* name, int value)
{
    if (binary)
        OutU32(uint32_t(value));
    else
        WriteASCIILine(name, "int", zTEXT(value));
}

void zCArchiver::WriteByte(const char* name, uint8_t value)
{
    if (binary)
        Out(&value, 1);
    else
        WriteASCIILine(name, "int", zTEXT(unsigned(value)));
}

void zCArchiver::WriteWord(const char* name, uint16_t value)
{
    if (binary)
        OutU16(value);
    else
        WriteASCIILine(name, "int", zTEXT(unsigned(value)));
}

void zCArchiver::WriteFloat(const char* name, float value)
{
    if (binary) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        OutU32(bits);
    } else {
        WriteASCIILine(name, "float", zFloatToText(double(value), 9));
    }
}

void zCArchiver::WriteBool(const char* name, int value)
{
    if (binary) {
        const uint8_t low = uint8_t(value);
        Out(&low, 1);
    } else {
        WriteASCIILine(name, "bool", zTEXT(value));
    }
}

void zCArchiver::WriteString(const char* name, const zTEXT& value)
{
    if (!binary) {
        WriteASCIILine(name, "string", value);
        return;
    }
    // The reader takes a string up to its 0 byte; a 0 inside the text would
    // end it there and shift every later field, so the text is cut at it.
    // Line feeds are reported because older readers cut strings at them.
    const size_t length = strnlen(value.c_str(), value.size());
    if (length != value.size() || value.find('\n') != std::string::npos)
        ReportIllegalText("WriteString", name, value);
    Out(value.c_str(), uint32_t(length + 1));
}

void zCArchiver::WriteVec3(const char* name, const zVEC3& value)
{
    if (binary) {
        const float xyz[3] = { value.x, value.y, value.z };
        for (float f : xyz) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            OutU32(bits);
        }
    } else {
        WriteASCIILine(name, "vec3", zFloatToText(value.x, 9) + " " + zFloatToText(value.y, 9) + " " +
                                     zFloatToText(value.z, 9));
    }
}

void zCArchiver::WriteColor(const char* name, const zTRGBA& value)
{
    if (binary) {
        const uint8_t bytes[4] = { value.r, value.g, value.b, value.alpha };
        Out(bytes, 4);
    } else {
        WriteASCIILine(name, "color", value.ToText());
    }
}

void zCArchiver::WriteRaw(const char* name, const void* data, uint32_t count)
{
    if (binary) {
        Out(data, count);
        return;
    }
    static const char hex[] = "0123456789abcdef";
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.resize(size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        text[2 * i]     = hex[bytes[i] >> 4];
        text[2 * i + 1] = hex[bytes[i] & 15];
    }
    WriteASCIILine(name, "raw", zTEXT(std::move(text)));
}

void zCArchiver::WriteRawFloat(const char* name, const void* data, uint32_t count)
{
    if (count % 4 != 0)
        zLOG::Report(zERR_FATAL, kArchiveChannel,
                     "D: zArchiver(zCArchiver::WriteRawFloat): raw float buffer has illegal size (mod4!=0): " +
                     zTEXT(unsigned(count)));
    if (binary) {
        Out(data, count);
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    for (uint32_t i = 0; i + 4 <= count; i += 4) {
        float f;
        std::memcpy(&f, bytes + i, 4);
        text += zFloatToText(double(f), 9);
        text += ' ';
    }
    WriteASCIILine(name, "rawFloat", zTEXT(std::move(text)));
}

void zCArchiver::WriteEnum(const char* name, const char* choices, int value)
{
    if (binary) {
        WriteByte(name, uint8_t(value));
        return;
    }
    const std::string type = std::string("enum;") + (choices ? choices : "");
    WriteASCIILine(name, type.c_str(), zTEXT(value));
}

void zCArchiver::WriteGroupBegin(const char* name)
{
    if (mode == zARC_MODE_ASCII_PROPS)
        WriteASCIILine(name, "groupBegin", zSTR_EMPTY);
}

void zCArchiver::WriteGroupEnd(const char* name)
{
    if (mode == zARC_MODE_ASCII_PROPS)
        WriteASCIILine(name, "groupEnd", zSTR_EMPTY);
}

// ============================================================================
//  Chunks and objects
// ============================================================================

void zCArchiver::WriteChunkStart(const char* name, const char* classText, uint16_t version, uint32_t objectIndex)
{
    if (state != zARC_STATE_WRITING)
        return;                                 // nothing may linger into the next archive
    if (!name || !*name)
        name = "%";
    if (!classText)
        classText = "";

    zTChunkRecord record;
    if (binary) {
        record.startPos = uint32_t(Tell());
        OutU32(0);                              // the size, filled in by WriteChunkEnd
        OutU16(version);
        OutU32(objectIndex);
        Out(name, uint32_t(std::strlen(name) + 1));
        Out(classText, uint32_t(std::strlen(classText) + 1));
    } else {
        std::string line = Indent(chunkStack.GetNumInArray());
        line += '[';
        line += name;
        line += ' ';
        line += *classText ? classText : "%";
        line += ' ';
        line += std::to_string(unsigned(version));
        line += ' ';
        line += std::to_string(objectIndex);
        line += "]\n";
        Out(line.data(), uint32_t(line.size()));
    }
    PushChunk(record);
}

void zCArchiver::WriteChunkStart(const char* name, uint16_t version)
{
    WriteChunkStart(name, "", version, 0);
}

void zCArchiver::WriteChunkEnd()
{
    if (state != zARC_STATE_WRITING)
        return;
    if (chunkStack.GetNumInArray() <= 0) {
        zLOG::Report(zERR_FATAL, kArchiveChannel,
                     "D: zArchiver(zCArchiver::WriteChunkEnd): write chunk end with no open chunk !");
        return;
    }
    const uint32_t start = TopChunk().startPos;
    PopChunk();
    if (binary) {
        const uint32_t size = uint32_t(Tell() - long(start));
        const uint8_t bytes[4] = { uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24) };
        Patch(long(start), bytes, 4);
    } else {
        std::string line = Indent(chunkStack.GetNumInArray());
        line += "[]\n";
        Out(line.data(), uint32_t(line.size()));
    }
}

void zCArchiver::WriteObject(const char* name, zCObject* object)
{
    if (state != zARC_STATE_WRITING)
        return;
    if (!object) {
        WriteChunkStart(name, "%", 0, 0);
        WriteChunkEnd();
        return;
    }

    // The table keeps the order that gives each object its index; the map
    // finds an object already written without walking the table.
    const auto found = writtenIndex.find(object);
    if (found != writtenIndex.end()) {
        static const char backRef[2] = { char(zARC_CLASS_BACKREF), 0 };
        WriteChunkStart(name, backRef, 0, uint32_t(found->second));
        WriteChunkEnd();
        return;
    }

    const zCClassDef* def = object->GetClassDef();
    if (!def) {
        zLOG::Fatal("D: zArchiver(zCArchiver::WriteObject): zCObject without ClassDef, zCLASS_.. macros missing");
        return;
    }

    zTEXT classList = def->className;
    int steps = zCClassDef::GetNum() + 1;       // a broken base chain cannot loop forever
    for (const zCClassDef* base = def->baseClassDef; base && steps-- > 0; base = base->baseClassDef)
        if (base->createNewInstance)
            classList += ":" + base->className;

    // Entered before Archive runs, so that the object's own chunk refers to
    // itself by a back-reference.
    const int index = objectTable.GetNumInArray();
    objectTable.Append(object);
    writtenIndex.emplace(object, index);

    WriteChunkStart(name, classList.c_str(), def->archiveVersion, uint32_t(index));
    object->Archive(*this);
    WriteChunkEnd();
}
