// ============================================================================
//  zModelProto_Asc.cpp - the 3D Studio MAX ASCII reader: file, lines, scene,
//  geometry objects and the node tree, materials, meshes
//
//  The exporter writes one keyword per line and indents with tabs; values are
//  picked by word number, so the word numbers below follow its tab layout.
//  Lines are upper-cased before keyword tests (list lines stay as read), a
//  keyword matches anywhere in the line, and "}" ends the block being read.
// ============================================================================
#include "zAscReader.h"
#include "zMeshSoftSkin.h"

#include "z3d.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zMaterial.h"
#include "zObjectFactory.h"
#include "zPolygon.h"
#include "zResourceFile.h"
#include "zVisual.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zAsc;

zCModelPrototype* zCAscReader::proto = nullptr;
std::unique_ptr<char[]> zCAscReader::buffer;
std::string_view zCAscReader::data;
size_t  zCAscReader::mappedSize = 0;
std::unique_ptr<char[]> zCAscReader::kept;
size_t  zCAscReader::keptCapacity = 0;
size_t  zCAscReader::pos = 0;
zTEXT   zCAscReader::line;
int     zCAscReader::readAni = 0, zCAscReader::readMesh = 0, zCAscReader::readTree = 0;
int     zCAscReader::windowFirst = 0, zCAscReader::windowLast = 0, zCAscReader::windowCount = 1;
float   zCAscReader::maxFps = -1.0f;
zVEC3   zCAscReader::nodeScaleSigns = zVEC3(-1, 1, -1);
zCArray<zCMaterial*> zCAscReader::objMaterials;
std::vector<zCArray<zCMaterial*>> zCAscReader::matLists;
std::vector<zCMaterial*> zCAscReader::madeMaterials;
bool    zCAscReader::matRefWarned = false;
long long zCAscReader::framesMade = 0;
zCMesh* zCAscReader::planesPendingMesh = nullptr;
std::vector<unsigned char> zCAscReader::planesPending;

// ----------------------------------------------------------------------------
//  Lines and words
// ----------------------------------------------------------------------------
namespace {

// A plain decimal word read without a copy: true when the quick reading
// took the whole word, or stopped at a blank that ends the number for
// strtod/strtol as well. A leading '+' is taken as they take it.
template <typename T>
bool QuickNumber(std::string_view word, T& value)
{
    const char* first = word.data();
    const char* const last = first + word.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && (end == last || std::isspace(static_cast<unsigned char>(*end)));
}

} // namespace

// The exporter's numbers: an optional '-', digits, an optional fraction.
// Digits that make an integer of at most 2^53 over a power of ten of at
// most 10^16 are both exact doubles, and one division rounds their quotient
// correctly: the double strtod gives, which then goes to float. The product
// with the power's rounded reciprocal lies within a few units of the last
// place of that double, so the two round to the same float unless they lie
// that close to a point halfway between two floats: only there the division
// is made.
bool zAsc::DecimalPrefix(const char*& at, const char* last, float& value)
{
    static const double kPowers[] = { 1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                      1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16 };
    static const double kReciprocals[] = { 1e-0, 1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7, 1e-8,
                                           1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16 };
    const char* p = at;
    const bool negative = p != last && *p == '-';
    p += negative;
    uint64_t digits = 0;                                        // wraps only past 19 digits, refused below
    const char* const first = p;
    while (p != last && unsigned(*p - '0') < 10u)
        digits = digits * 10 + uint64_t(*p++ - '0');
    int count = int(p - first), fraction = 0;                   // digits after the point
    if (p != last && *p == '.') {
        const char* const point = ++p;
        while (p != last && unsigned(*p - '0') < 10u)
            digits = digits * 10 + uint64_t(*p++ - '0');
        fraction = int(p - point);
        count += fraction;
    }
    if (count == 0 || count > 16 || digits > (uint64_t(1) << 53))
        return false;
    double magnitude = double(digits);
    if (fraction > 0) {
        const double product = magnitude * kReciprocals[fraction];
        uint64_t bits;
        std::memcpy(&bits, &product, sizeof bits);
        const uint64_t belowFloat = bits & ((uint64_t(1) << 29) - 1);   // a float's halfway point: 1 << 28
        if (belowFloat - ((uint64_t(1) << 28) - 16) <= 32)
            magnitude /= kPowers[fraction];
        else
            magnitude = product;
    }
    const float f = float(magnitude);
    value = negative ? -f : f;
    at = p;
    return true;
}

namespace {

// A whole word, or one up to a blank, read by DecimalPrefix.
bool ShortDecimal(std::string_view word, float& value)
{
    const char* p = word.data();
    const char* const last = p + word.size();
    return DecimalPrefix(p, last, value) && (p == last || std::isspace(static_cast<unsigned char>(*p)));
}

} // namespace

float zAsc::WordFloat(std::string_view word)
{
    float quick = 0.0f;
    if (ShortDecimal(word, quick))
        return quick;
    double value = 0.0;
    if (QuickNumber(word, value))
        return float(value);
    return zTEXT(word).ToFloat();                               // hex, out of range, ...
}

int zAsc::WordInt(std::string_view word)
{
    // The exporter's indices: an optional '-' and up to nine digits, the
    // whole word or up to a blank.
    const char* p = word.data();
    const char* const last = p + word.size();
    const bool negative = p != last && *p == '-';
    p += negative;
    const char* const first = p;
    int digits = 0;
    while (p != last && unsigned(*p - '0') < 10u && p - first < 9)
        digits = digits * 10 + (*p++ - '0');
    if (p != first && (p == last || (unsigned(*p - '0') >= 10u && std::isspace(static_cast<unsigned char>(*p)))))
        return negative ? -digits : digits;
    long value = 0;
    return QuickNumber(word, value) ? int(std::clamp<long>(value, INT_MIN, INT_MAX)) : zTEXT(word).ToInt();
}

void zAsc::VectorByWords(std::string_view line, float* values)
{
    std::string_view words[4];
    kBlankTabSkipWords.Split(line, words, 4);
    for (int i = 0; i < 3; ++i)
        values[i] = WordFloat(words[i + 1]);
}

zTFaceLine zAsc::FaceLineByWords(std::string_view row)
{
    static const zTWordSplit beforeB("B", " "), beforeC("C", " "), beforeA("A", " ");
    std::string_view words[12];
    const int n = kFaceColonWords.Split(row, words, 12);
    auto corner = [&](int number, const zTWordSplit& cut) {
        return number > n ? 0 : WordInt(cut.Word(words[number - 1], 1));
    };
    zTFaceLine face;
    face.a = corner(6, beforeB);
    face.b = corner(9, beforeC);
    face.c = corner(12, beforeA);
    face.matId = WordInt(kFaceIdWords.Word(row, 18));
    return face;
}

// The layout: tabs, "*MESH_FACE", then "N:", "A:", "B:", "C:", "AB:", "BC:"
// and "CA:" each before blanks and a number, a tab and a blank,
// "*MESH_SMOOTHING" and one number, a blank and a tab, "*MESH_MTLID" and its
// number, an optional carriage return. Every number has 1 to 9 digits.
// Read by words, such a line has the corners as the ':' words 6, 9 and 12
// (blanks end them, no 'A', 'B' or 'C' cuts them) and the id as word 18 of
// " /t/r" (no word before it holds a '/', 't' or 'r' or runs into the next),
// each a plain number WordInt reads to its end or to the carriage return.
bool zAsc::FaceLineInLayout(std::string_view row, zTFaceLine& face)
{
    const char* p = row.data();
    const char* const end = p + row.size();
    auto text = [&](const auto& what) {                         // a literal: its length known here
        constexpr size_t size = sizeof(what) - 1;
        if (size_t(end - p) < size || std::memcmp(p, what, size) != 0)
            return false;
        p += size;
        return true;
    };
    auto blanks = [&] {
        const char* const from = p;
        while (p != end && *p == ' ')
            ++p;
        return p != from;
    };
    auto number = [&](int& value) {
        const char* const from = p;
        int v = 0;
        while (p != end && unsigned(*p - '0') < 10u && p - from < 9)
            v = v * 10 + (*p++ - '0');
        value = v;
        return p != from && (p == end || unsigned(*p - '0') >= 10u);
    };
    auto field = [&](const auto& label, int& value) {
        return blanks() && text(label) && blanks() && number(value);
    };
    while (p != end && *p == '\t')
        ++p;
    int index = 0, ab = 0, bc = 0, ca = 0, group = 0;
    if (!text("*MESH_FACE") || !blanks() || !number(index) || !text(":") || !blanks() || !text("A:") || !blanks() ||
        !number(face.a) || !field("B:", face.b) || !field("C:", face.c) || !field("AB:", ab) || !field("BC:", bc) ||
        !field("CA:", ca) || !text("\t *MESH_SMOOTHING ") || !number(group) || !text(" \t*MESH_MTLID ") ||
        !number(face.matId))
        return false;
    return p == end || (p + 1 == end && *p == '\r');
}

void zAsc::TFaceLineByWords(std::string_view row, int* corners)
{
    std::string_view words[11];
    const int n = kBlankTabWords.Split(row, words, 11);
    for (int i = 0; i < 3; ++i)
        corners[i] = n >= 7 + 2 * i ? WordInt(words[6 + 2 * i]) : 0;
}

// After SampleRest the corners are the rest's words 2, 4 and 6 (its tabs
// are words of their own): each one to nine digits running to the next tab,
// the last to the end or the carriage return there, which WordInt reads to.
bool zAsc::TFaceLineInLayout(std::string_view row, int* corners)
{
    std::string_view rest;
    if (!SampleRest(row, rest))
        return false;
    const char* p = rest.data();
    const char* const end = p + rest.size();
    for (int i = 0; i < 3; ++i) {
        if (p == end || *p != '\t')
            return false;
        const char* const from = ++p;
        int v = 0;
        while (p != end && unsigned(*p - '0') < 10u && p - from < 9)
            v = v * 10 + (*p++ - '0');
        if (p == from)
            return false;
        corners[i] = v;
    }
    return p == end || (p + 1 == end && *p == '\r');
}

void zAsc::SampleByWords(std::string_view line, int count, float* values)
{
    std::string_view words[13];
    const int n = kBlankTabWords.Split(line, words, 2 * count + 5);
    for (int i = 0; i < count; ++i)
        values[i] = WordAt(words, n, 7 + 2 * i);
}

// Read by words, the three tabs are words 1 to 3, the keyword and the frame
// number (blanks end them, no tab runs into them) words 4 and 5, and the
// rest's words, from its leading tab on, 6 and up. A line feed ends the
// keyword and the number as the end of the text does, so `line` may run on
// into the lines after it (the rest then runs on as well).
bool zAsc::SampleRest(std::string_view line, std::string_view& rest)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    if (line.size() < 3 || p[0] != '\t' || p[1] != '\t' || p[2] != '\t')
        return false;
    p += 3;
    auto word = [&] {
        const char* const from = p;
#ifdef __SSE2__
        const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), close = _mm_set1_epi8('}'),
                      feed = _mm_set1_epi8('\n');
        while (end - p >= 16) {                                 // 16 characters at a time while the line holds them
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int hits = _mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, feed))));
            if (hits != 0) {
                p += __builtin_ctz(unsigned(hits));
                return p != from;
            }
            p += 16;
        }
#endif
        while (p != end && *p != ' ' && *p != '\t' && *p != '}' && *p != '\n')
            ++p;
        return p != from;
    };
    if (!word() || p == end || *p != ' ')
        return false;
    while (p != end && *p == ' ')
        ++p;
    if (!word() || p == end || *p != '\t')
        return false;
    rest = std::string_view(p, size_t(end - p));
    return true;
}

// The head SampleRest passed holds three tabs, a keyword ending at a blank
// and the blanks after it, so SampleRest passes it again the same way and
// then takes the number word where the head ends (a word does not start
// with a blank).
bool zAsc::SampleRestAfterHead(std::string_view line, std::string_view head, std::string_view& rest)
{
    if (head.empty() || line.size() <= head.size() || std::memcmp(line.data(), head.data(), head.size()) != 0)
        return false;
    const char* p = line.data() + head.size();
    const char* const from = p;
    const char* const end = line.data() + line.size();
    while (p != end && *p != ' ' && *p != '\t' && *p != '}' && *p != '\n')
        ++p;
    if (p == from || p == end || *p != '\t')
        return false;
    rest = std::string_view(p, size_t(end - p));
    return true;
}

std::string_view zAsc::SampleHead(std::string_view line, std::string_view rest)
{
    const char* p = rest.data();
    while (p[-1] != ' ')                                        // back over the number word to its blank
        --p;
    return std::string_view(line.data(), size_t(p - line.data()));
}

// Each number runs from its tab to the next tab, or to the end or the
// carriage return there, where its word ends as well (the carriage return
// ends the number for WordFloat).
bool zAsc::SampleValuesInLayout(std::string_view rest, int count, float* values)
{
    const char* p = rest.data();
    const char* const end = p + rest.size();
    return SampleValuesToLineEnd(p, end, count, values) && p == end;
}

// No number holds a line feed, so the numbers are those of the line's own
// rest, and the line ends where that rest ends.
bool zAsc::SampleValuesToLineEnd(const char*& at, const char* end, int count, float* values)
{
    const char* p = at;
    for (int i = 0; i < count; ++i) {
        if (p == end || *p != '\t')
            return false;
        ++p;
        if (!DecimalPrefix(p, end, values[i]))
            return false;
    }
    if (p != end && *p == '\r' && (p + 1 == end || p[1] == '\n'))
        ++p;
    if (p != end && *p != '\n')
        return false;
    at = p;
    return true;
}

bool zCAscReader::MapFile(zFILE* file)
{
    // A large file on disk is read where the kernel keeps it: no copy into a
    // buffer of our own, and no fresh pages to fault in for one. A small one
    // is copied into the buffer the reader keeps from file to file: mapping
    // and unmapping it (page tables, a flush of the address space) costs more
    // than the copy.
    const zFILE_FILE* disk = dynamic_cast<const zFILE_FILE*>(file);
    const int fd = disk ? disk->HostDescriptor() : -1;
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    if (size_t(info.st_size) <= kCopyAtMost) {
        const size_t size = size_t(info.st_size);
        if (keptCapacity < size) {
            kept.reset();
            kept.reset(new char[size]);
            keptCapacity = size;
        }
        size_t got = 0;
        while (got < size) {
            const ssize_t n = pread(fd, kept.get() + got, size - got, off_t(got));
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got == size) {
            data = std::string_view(kept.get(), size);
            return true;
        }
    }
    void* mapped = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED)
        return false;
    madvise(mapped, size_t(info.st_size), MADV_SEQUENTIAL);
    mappedSize = size_t(info.st_size);
    data = std::string_view(static_cast<const char*>(mapped), mappedSize);
    return true;
}

void zCAscReader::UnmapFile()
{
    if (mappedSize > 0)
        munmap(const_cast<char*>(data.data()), mappedSize);
    mappedSize = 0;
}

bool zCAscReader::ReadLine()
{
    std::string_view view;
    if (!NextView(view))
        return false;
    line.assign(view);
    return true;
}

bool zCAscReader::NextView(std::string_view& view)
{
    if (pos >= data.size())
        return false;
    const char* const from = data.data() + pos;
    const char* const last = data.data() + data.size();
    const char* p = from;
#ifdef __SSE2__
    // Lines are short: 16 characters at a time in place, no call.
    const __m128i newline = _mm_set1_epi8('\n');
    for (; last - p >= 16; p += 16) {
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), newline));
        if (hits != 0) {
            p += __builtin_ctz(unsigned(hits));
            view = std::string_view(from, size_t(p - from));
            pos = size_t(p - data.data()) + 1;
            return true;
        }
    }
#endif
    while (p != last && *p != '\n')
        ++p;
    view = std::string_view(from, size_t(p - from));
    pos = size_t(p - data.data()) + 1;
    return true;
}

void zCAscReader::SkipAscBlock()
{
    int depth = 1;
    while (depth > 0 && ReadLine()) {
        if (Has("{"))
            ++depth;
        else if (Has("}"))
            --depth;
    }
}

void zCAscReader::ReadToClose()
{
    while (ReadLine())
        if (Has("}"))
            return;
}

zVEC3 zCAscReader::ReadAscVector()
{
    float v[3];
    VectorByWords(line, v);
    return zVEC3(v[0], v[1], v[2]);
}

int zCAscReader::SaneCount(int count)
{
    // Every announced entry takes a line of at least a few bytes, so the rest
    // of the file bounds what may be allocated ahead.
    const size_t left = pos < data.size() ? data.size() - pos : 0;
    return int(std::clamp<long long>(count, 0, (long long)(left / 4)));
}

// ----------------------------------------------------------------------------
//  The entry point
// ----------------------------------------------------------------------------
void zCModelPrototype::Load3DSMAXAsc(zCModelAni*& aniOut, const zTEXT& fileName, const zTEXT& aniName,
                                     int firstFrame, int lastFrame, int readAni, int readMesh, int readTree,
                                     float maxFps)
{
    zCAscReader::Read(this, aniOut, fileName, aniName, firstFrame, lastFrame, readAni, readMesh, readTree, maxFps);
}

void zCAscReader::Read(zCModelPrototype* protoIn, zCModelAni*& aniOut, const zTEXT& fileName, const zTEXT& aniName,
                       int firstFrame, int lastFrame, int readAniIn, int readMeshIn, int readTreeIn, float maxFpsIn)
{
    aniOut = nullptr;

    // Whatever ends this call (a Fatal report that a test or fuzz driver turns
    // into an exception included), the buffer and the materials made here go.
    struct zTCleanup {
        ~zTCleanup()
        {
            matLists.clear();
            ClearAscMaterials();
            ReleaseMadeMaterials();
            UnmapFile();
            data = {};
            buffer.reset();
            pos = 0;
            proto = nullptr;
            planesPendingMesh = nullptr;
            planesPending.clear();
        }
    } cleanup;

    std::unique_ptr<zFILE> file = zResourceMakeFile(fileName);
    if (!file->Exists()) {
        zconfig.ChangeDir(zDIR_ANIMS);
        const zTEXT wanted = zResourceWithoutDir(fileName);
        std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
        if (search->SearchFile(wanted) != 0) {
            zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: MDL: zModel(zCModelProto::Load3DSMAXAsc): ASC not found: " + wanted);
            return;
        }
        file = zResourceMakeFile(search->GetPath());
    }
    if (file->Open(false) != 0) {
        zLOG::Report(zERR_FAULT, zMDL_REPORT_ID, "D: MDL: zModel(zCModelProto::Load3DSMAXAsc): ASC can't be opened: " + fileName);
        return;
    }
    if (!MapFile(file.get())) {
        // Read as it stands, without clearing the buffer first.
        const long size = std::max(file->Size(), 0L);
        buffer.reset(new char[size_t(size) + 1]);
        const long got = size > 0 ? file->Read(buffer.get(), size) : 0;
        data = std::string_view(buffer.get(), size_t(std::clamp(got, 0L, size)));
    }
    file->Close();
    pos = 0;

    proto       = protoIn;
    readAni     = readAniIn;
    readMesh    = readMeshIn;
    readTree    = readTreeIn;
    maxFps      = maxFpsIn;
    windowFirst = firstFrame;
    windowLast  = lastFrame == -1 ? kWindowToSceneEnd : lastFrame;
    windowCount = windowLast - windowFirst + 1;
    nodeScaleSigns = zVEC3(-1, 1, -1);
    matLists.clear();
    ClearAscMaterials();
    if (readTree)
        proto->hierarchySourceASC = file->GetFullPath();
    if (readMesh)
        proto->ReleaseMeshSoftSkins();

    // The animated objects: frame matrices and tree entry, same index. The
    // tables grow with the file.
    std::vector<zMAT4*> frameTable;
    std::vector<zCModelTreeNode*> entryTable;
    struct zTFreeFrames {                                       // the table owns the arrays; nodes only point at them
        std::vector<zMAT4*>& frames;
        std::vector<zCModelTreeNode*>& entries;
        ~zTFreeFrames()
        {
            for (zCModelTreeNode* e : entries)
                if (e->data)
                    e->data->nodeTempMatrices = nullptr;
            for (zMAT4* m : frames)
                delete[] m;
        }
    } freeFrames{ frameTable, entryTable };
    framesMade = 0;

    float frameSpeed = 25.0f;
    while (ReadUpper()) {
        if (Has("*3DSMAX_ASCIIEXPORT")) {
            int version = line.GetWord(2, kBlankTabCr, kBlankTabCr).ToInt();
            if (version == 200)
                version = 0;
            if (version < kExporterVersion)
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModel(zCModelPrototype::Load3DSMAXAsc): .asc file exported with old exporter version, file: " +
                                 zTEXT(version) + ", engine: " + zTEXT(kExporterVersion));
        } else if (Has("*COMMENT")) {
        } else if (Has("*SCENE")) {
            ReadScene(frameSpeed);
        } else if (Has("*MATERIAL_LIST")) {
            ReadMaterialList();
        } else if (Has("*MESH_SOFTSKINVERTS")) {
            ReadSoftSkinVertList();
        } else if (Has("*GEOMOBJECT") || Has("*HELPEROBJECT")) {
            zMAT4* frames = nullptr;
            zCModelTreeNode* entry = nullptr;
            ReadGeomobj(frames, entry);
            if (frames && entry && entry->data) {
                for (zCModelTreeNode* other : entryTable)
                    if (other->data->nodeName == entry->data->nodeName) {
                        delete[] frames;
                        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID,
                                     "D: zModelProto(zModelProto::Load3DSMAXAsc): Same node-name used several times: " +
                                         entry->data->nodeName);
                        frames = nullptr;
                        break;
                    }
                if (frames) {
                    entry->data->nodeTempMatrices = frames;
                    frameTable.push_back(frames);
                    entryTable.push_back(entry);
                }
            } else {
                delete[] frames;
            }
        }
    }

    matLists.clear();
    Localize(&proto->meshTreeRoot);
    if (readAni)
        aniOut = BuildAni(file->GetFullPath(), aniName, frameSpeed, frameTable, entryTable);
    if (readMesh)
        DropSoftSkinsWithoutWeights();
    if (readTree)
        FinishPrototype();
}

// ----------------------------------------------------------------------------
//  The scene
// ----------------------------------------------------------------------------
void zCAscReader::ReadScene(float& frameSpeed)
{
    int sceneFirst = 0, sceneLast = 0;
    while (ReadUpper()) {
        const zTEXT word = line.GetWord(3, kBlankTab);
        if (Has("*SCENE_FIRSTFRAME"))
            sceneFirst = word.ToInt();
        else if (Has("*SCENE_LASTFRAME"))
            sceneLast = word.ToInt();
        else if (Has("*SCENE_FRAMESPEED"))
            frameSpeed = word.ToFloat();
        else if (Has("*SCENE_TICKSPERFRAME")) {
        } else if (Has("*SCENE_ENVMAP"))
            SkipAscBlock();
        else if (Has("}"))
            break;
    }
    if (windowLast == kWindowToSceneEnd)
        windowLast = sceneLast;
    windowFirst = int(std::clamp<long long>((long long)windowFirst - sceneFirst, INT32_MIN, INT32_MAX));
    windowLast  = int(std::clamp<long long>((long long)windowLast - sceneFirst, INT32_MIN, INT32_MAX));
    const long long count = (long long)windowLast - windowFirst + 1;
    windowCount = int(std::clamp<long long>(count, INT32_MIN, INT32_MAX));
    if (windowFirst < 0 || windowLast < 0) {
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: zModel(zCModelPrototype::ReadScene): illegal frame-range in MDS");
        windowFirst = 0, windowLast = -1, windowCount = 0;
    } else if (count > kMaxWindowFrames) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: zModel(zCModelPrototype::ReadScene): frame window of " + zTEXT(long(count)) +
                         " frames refused, more than " + zTEXT(kMaxWindowFrames));
        windowFirst = 0, windowLast = -1, windowCount = 0;
    }
}

// ----------------------------------------------------------------------------
//  Geometry objects and the node tree
// ----------------------------------------------------------------------------
void zCAscReader::SetNewVisual(zCModelNode* node, zCVisual* visual)
{
    node->SetNodeVisual(visual);
    if (visual)
        visual->Release();
}

void zCAscReader::ReadGeomobj(zMAT4*& framesOut, zCModelTreeNode*& entryOut)
{
    framesOut = nullptr;
    entryOut  = nullptr;
    ClearAscMaterials();
    matRefWarned = false;

    bool skipMesh = !readMesh, skipAni = !readAni, skipNode = false;
    int matRef = -1;
    zCModelTreeNode* parentEntry = nullptr;
    zTEXT parentName;
    zCModelNode* node = nullptr;
    std::unique_ptr<zCModelNode> newNode;                       // a node of this block not yet in the prototype

    while (ReadUpper()) {
        if (Has("*NODE_NAME")) {
            if (node) {
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModelProto(zModelProto::ReadGeom): second node name in one object ignored: " + line);
                continue;
            }
            if (!Has("\"")) {
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModelProto(zModelProto::ReadGeom): skipping node, name without quotes: " + line);
                skipNode = true;
                SkipAscBlock();
                break;
            }
            const zTEXT quoted = zCModelPrototype::StripQuotes(line);
            zTEXT tag = zCModelPrototype::GetNodeTag(quoted);
            const zTEXT name = zCModelPrototype::CutNodeTag(quoted);
            zCModelTreeNode* found = proto->FindTreeNode(name);
            entryOut = found;
            if (found) {
                if (readTree) {
                    zLOG::Report(zERR_FATAL, zMDL_REPORT_ID,
                                 "D: zModelProto(zModelProto::ReadGeom): Same node-name used several times: " + name);
                    entryOut = nullptr;
                    SkipAscBlock();
                    return;
                }
                if (found->parent && found->parent->data) {
                    parentEntry = found->parent;
                    parentName  = found->parent->data->nodeName;
                }
                node = found->data;
            } else {
                newNode = std::make_unique<zCModelNode>();
                node = newNode.get();
            }
            node->nodeName = name;

            bool known = false;
            if (name.Search("BIP01") >= 0) {
                known = true;
                if (name.Search(" FOOTSTEPS") >= 0 || name.Search("SCHRITTE") >= 0)
                    skipNode = true;
                skipMesh = true;
            }
            if (name.Search("ZM_") >= 0) {
                known = true;
                if (!tag.empty() && tag[0] == '1')
                    skipNode = true;
                skipAni = true;
                if (skipMesh)
                    skipNode = true;
            }
            if (name.Search("ZS_") >= 0) {
                known = true;
                skipMesh = true;
            }
            if (!known) {
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModelProto(zModelProto::ReadGeom): skipping node, illegal node-name prefix: " + name);
                skipNode = true;
            }
            tag.ToUpper();
            if (tag == "FIX")
                skipAni = true;
            else if (tag == "FIXSUB") {
                skipAni = true;
                node->flags |= zCModelNode::zMDL_NODE_FIXED_TREE;
            } else
                node->flags &= ~zCModelNode::zMDL_NODE_FIXED_TREE;

            if (found) {
                if (skipNode) {
                    SkipAscBlock();
                    break;
                }
            } else if (skipNode) {
                SkipAscBlock();
                break;
            } else if (!readTree) {
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModelProto(zModelProto::ReadGeom): skipping node, node is contained here, but not in file 'meshAndTree': " +
                                 name);
                skipNode = true;
                SkipAscBlock();
                break;
            }
        } else if (Has("*NODE_PARENT")) {
            parentName  = zCModelPrototype::CutNodeTag(zCModelPrototype::StripQuotes(line));
            parentEntry = proto->FindTreeNode(parentName);
            for (zCModelTreeNode* e = parentEntry; e; e = e->parent)
                if (e->data && (e->data->flags & zCModelNode::zMDL_NODE_FIXED_TREE))
                    skipAni = true;
        } else if (Has("*NODE_TM")) {
            if (!node) {
                zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: MDL: no mnode !!!");
                SkipAscBlock();
                continue;
            }
            const zMAT4 w = ReadNodeTM(node);
            if (parentEntry && parentEntry->data)
                node->trafo = parentEntry->data->trafoObjToWorld.Inverse() * w;
            else
                node->trafo = w;
            if (!parentEntry) {
                proto->rootNodeTrans = w.GetTranslation();
                node->trafo.SetTranslation(zVEC3(0, 0, 0));
            }
            node->translation = node->trafo.GetTranslation();
        } else if (Has("*MESH_ANIMATION")) {
            ResolvePendingPlanes();                             // before the mesh read can go
            if (skipMesh || !node)
                SkipAscBlock();
            else
                ReadMeshAnimation(node, matRef);
        } else if (Has("*MESH_SOFTSKIN")) {
            ResolvePendingPlanes();
            if (skipMesh || !node)
                SkipAscBlock();
            else
                SetNewVisual(node, ReadMesh(true, node, matRef));
        } else if (Has("*MESH")) {
            ResolvePendingPlanes();
            if (skipMesh || !node)
                SkipAscBlock();
            else
                SetNewVisual(node, ReadMesh(false, node, matRef, readTree && planesAfterMove));
        } else if (Has("*WIREFRAME_COLOR")) {
            if (objMaterials.numInArray == 0)
                ReadWireframeColor();
        } else if (Has("*TM_ANIMATION")) {
            if (skipAni)
                SkipAscBlock();
            else {
                zMAT4* frames = ReadAni(node);
                if (frames && framesOut)
                    delete[] framesOut;                         // a second track block replaces the first
                if (frames)
                    framesOut = frames;
            }
        } else if (Has("*MATERIAL_REF")) {
            matRef = line.GetWord(2, kBlankTabCr, kBlankTabCr).ToInt();
        } else if (Has("*IK_JOINT")) {
            SkipAscBlock();
        } else if (Has("{")) {
            SkipAscBlock();
        } else if (Has("}")) {
            break;
        }
    }

    if (!(readTree && node && node->visual == planesPendingMesh))
        ResolvePendingPlanes();                                 // no move follows
    if (readTree && node) {
        bool discard = skipNode;
        if (!discard) {
            bool moved = false;
            FinishNodeMesh(node, parentEntry, moved);
            discard = moved;
        }
        ResolvePendingPlanes();                                 // a mesh that was not moved
        if (!discard && skipMesh) {
            ClearAscMaterials();
            node->SetNodeVisual(nullptr);
        }
        if (!discard && !parentEntry && !parentName.empty()) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                         "D: zModel(zCModelProto::ReadGeomobj): skipping node, no parent found: " + node->nodeName);
            discard = true;
        }
        if (!discard && !parentEntry && proto->nodeList.numInArray > 0) {
            zLOG::Report(zERR_FATAL, zMDL_REPORT_ID,
                         "D: zModel(zCModelProto::ReadGeomobj): more than 1 'BIP01' rootNode in hierarchy: " + node->nodeName);
            discard = true;
        }
        if (discard) {
            delete[] framesOut;
            framesOut = nullptr;
            ClearAscMaterials();
            entryOut = nullptr;
        } else {
            zCModelTreeNode* under = parentEntry ? parentEntry : &proto->meshTreeRoot;
            entryOut = under->AddChild(node);
            node->parent = parentEntry ? parentEntry->data : nullptr;
            proto->nodeList.Append(newNode.release());
            if (!node->visual)
                ClearAscMaterials();
        }
    } else if (!readTree && skipNode) {
        entryOut = nullptr;
        delete[] framesOut;
        framesOut = nullptr;
    }
    if (newNode) {
        newNode.reset();                                        // discarded, or a name not in the tree
        node = nullptr;
    }

    ClearAscMaterials();
    if (node && entryOut && node->visual && node->visual->visualKind == zVISUAL_KIND_MESH)
        static_cast<zCMesh*>(node->visual)->CheckForMaterials();
}

zMAT4 zCAscReader::ReadNodeTM(zCModelNode* node)
{
    zVEC3 translation(0, 0, 0), axis(0, 0, 0);
    float angle = 0.0f;
    while (ReadUpper()) {
        if (Has("*TM_ROW0") || Has("*TM_ROW1") || Has("*TM_ROW2")) {
        } else if (Has("*TM_ROW3"))
            translation = ReadAscVector();
        else if (Has("*TM_SCALEAXIS")) {                        // *TM_SCALEAXISANG as well
        } else if (Has("*TM_SCALE"))
            nodeScaleSigns = ReadAscVector();
        else if (Has("*TM_ROTAXIS"))
            axis = ReadAscVector();
        else if (Has("*TM_ROTANGLE"))
            angle = line.GetWord(2, " /t").ToFloat();
        else if (Has("}"))
            break;
    }

    zCModelPrototype::ConvertAscAxes(nodeScaleSigns);
    for (float* c : { &nodeScaleSigns.x, &nodeScaleSigns.y, &nodeScaleSigns.z })
        *c = *c < 0.0f ? -1.0f : 1.0f;                          // 0 and not-a-number count as positive

    EngineAxis(axis, angle);
    zMAT4 w = zMAT4::MakeRotation(axis, angle);
    w.PostScale(nodeScaleSigns);
    zCModelPrototype::ConvertAscAxes(translation);
    w.SetTranslation(translation);

    node->trafoObjToWorld = w;
    node->nodeRotAxis     = axis;
    node->nodeRotAngle    = angle;
    return w;
}

void zCAscReader::EngineAxis(zVEC3& axis, float& angle)
{
    const bool finite = std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z) && std::isfinite(angle);
    if (!finite || (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)) {
        axis  = zVEC3(1, 0, 0);
        angle = 0.0f;
    }
    zCModelPrototype::ConvertAscAxes(axis);
    const float len = axis.Length();
    if (!(len > 1e-20f) || !std::isfinite(len)) {
        axis  = zVEC3(1, 0, 0);
        angle = 0.0f;
    } else
        axis *= 1.0f / len;
}

void zCAscReader::TransformNodeMeshes(zCModelNode* node, const zMAT4& m, bool normals, bool boxes)
{
    if (!node->visual || node->visual->visualKind == zVISUAL_KIND_SOFTSKIN)
        return;
    for (zCVisual* v = node->visual; v; v = v->nextLODVisual) {
        zCMesh* mesh = static_cast<zCMesh*>(v);
        if (mesh == planesPendingMesh) {
            MoveWithPendingPlanes(mesh, m);                     // as TransformVertices(m, false), CalcNormals
            if (boxes)
                mesh->ComputeBBox3D();
        } else if (boxes) {
            mesh->TransformVertices(m, true);
        } else {
            // Polygon planes still follow every move: a polygon degenerate
            // after a later one keeps the plane it had before it.
            mesh->TransformVertices(m, false);
            mesh->CalcNormals();
        }
        if (normals)
            mesh->ComputeVertexNormals(1);
    }
}

bool zAsc::TriangleSurelyHasPlane(const zVEC3& p0, const zVEC3& p1, const zVEC3& p2)
{
    const double ax = double(p1.x) - double(p0.x), ay = double(p1.y) - double(p0.y), az = double(p1.z) - double(p0.z);
    const double bx = double(p2.x) - double(p1.x), by = double(p2.y) - double(p1.y), bz = double(p2.z) - double(p1.z);
    const double aa = ax * ax + ay * ay + az * az;
    const double bb = bx * bx + by * by + bz * bz;
    // Edges from 1e-6 to 1e6 long: the float squares, their sums and the
    // cross product's neither overflow nor fall below the normal range.
    // Not-a-number and infinities fail here.
    if (!(aa >= 1e-12 && aa <= 1e12 && bb >= 1e-12 && bb <= 1e12))
        return false;
    const double ab = ax * bx + ay * by + az * bz;
    const double scale = aa * bb;
    // cos <= 1 - 2e-6: the unit directions at least 0.002 apart, so at least
    // 0.00115 in some axis; rounding moves float ones by about 1e-6.
    if (ab > 0.0 && ab * ab > (1.0 - 4e-6) * scale)
        return false;
    // sin >= 3e-5: the float cross product (its error about 1e-6 of |a| |b|)
    // is far from zero.
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return cx * cx + cy * cy + cz * cz >= 1e-9 * scale;
}

void zCAscReader::MoveWithPendingPlanes(zCMesh* mesh, const zMAT4& m)
{
    if (planesPending.size() != size_t(mesh->numPoly))
        ResolvePendingPlanes();                                 // not as read: each plane as before
    std::vector<zVEC3> asRead(size_t(std::max(mesh->numVert, 0)));
    for (int i = 0; i < mesh->numVert; ++i)
        asRead[size_t(i)] = mesh->vertList[i]->position;
    mesh->TransformVertices(m, false);
    std::unordered_map<const zCMeshVertex*, int> index;          // made where a plane goes back to the read
    for (int i = 0; i < mesh->numPoly; ++i) {
        zCPolygon* poly = mesh->polyList[i];
        if (poly->CalcNormal() || size_t(i) >= planesPending.size() || !planesPending[size_t(i)])
            continue;
        // No plane after the move: the one the triangle had as read.
        if (index.empty())
            for (int k = 0; k < mesh->numVert; ++k)
                index.emplace(mesh->vertList[k], k);
        zVEC3 now[3];
        for (int c = 0; c < 3; ++c) {
            now[c] = poly->vertex[c]->position;
            const auto found = index.find(poly->vertex[c]);
            if (found != index.end())
                poly->vertex[c]->position = asRead[size_t(found->second)];
        }
        poly->CalcNormal();
        for (int c = 2; c >= 0; --c)
            poly->vertex[c]->position = now[c];
    }
    planesPendingMesh = nullptr;
    planesPending.clear();
}

void zCAscReader::ResolvePendingPlanes()
{
    if (zCMesh* mesh = planesPendingMesh) {
        const int n = std::min(mesh->numPoly, int(planesPending.size()));
        for (int i = 0; i < n; ++i)
            if (planesPending[size_t(i)])
                mesh->polyList[i]->CalcNormal();
    }
    planesPendingMesh = nullptr;
    planesPending.clear();
}

void zCAscReader::FinishNodeMesh(zCModelNode* node, zCModelTreeNode* parentEntry, bool& moved)
{
    moved = false;
    if (!node || !node->visual)
        return;
    zCMesh* mesh = static_cast<zCMesh*>(node->visual);
    if (mesh->numPoly > 0 && mesh->numVert > 0) {
        if (mesh->visualKind == zVISUAL_KIND_SOFTSKIN) {
            mesh->ComputeBBox3D();
        } else {
            // Moved into node space below, where its box tree is built again:
            // the scene-space box needs the (axis-aligned) root box only.
            mesh->obbox3D.BuildOBBTree(mesh->numPoly, mesh->polyList, 1);
            mesh->obbox3D.GetBBox3D(mesh->bbox3D);
        }
        proto->bbox3D.Union(mesh->bbox3D);
    }
    // A ZM_ mesh under a mesh-less BIP01 bone moves on into the bone's space.
    zCModelNode* parent = parentEntry ? parentEntry->data : nullptr;
    const bool frameless = mesh->visualKind == zVISUAL_KIND_SOFTSKIN && !node->nodeTempMatrices;
    const bool toParent = !frameless && parent && !parent->visual && !node->nodeTempMatrices &&
                          node->nodeName.Search("ZS_") < 0 && node->nodeName.Search("ZM_") >= 0 &&
                          parent->nodeName.Search("BIP01") >= 0;

    // The corner normals are smoothed once, after the last move (below):
    // smoothing after every move gives the same normals at a multiple of the
    // cost. The box tree, made from the positions alone, likewise.
    TransformNodeMeshes(node, node->trafoObjToWorld.Inverse(), false, !toParent);

    if (frameless) {
        mesh->AddRef();
        proto->meshSoftSkinList.Append(static_cast<zCMeshSoftSkin*>(mesh));
        const zMAT4 identity = zMAT4::MakeIdentity();
        mesh->PrelightDefault(&identity);
        moved = true;
    } else if (toParent) {
        TransformNodeMeshes(node, node->trafo, false);
        parent->SetNodeVisual(mesh);
        moved = true;
    }
    for (zCVisual* v = mesh; v; v = v->nextLODVisual)
        static_cast<zCMesh*>(v)->ComputeVertexNormals(1);
    const zTRGBA light{ 200, 200, 200, 255 };
    mesh->SetStaticLight(light);
    mesh->SetDynamicLight(light);
    if (moved)
        node->SetNodeVisual(nullptr);
}

void zCAscReader::FinishPrototype()
{
    proto->CalcNodeListChecksum();
    proto->bbox3D.mins -= proto->rootNodeTrans;
    proto->bbox3D.maxs -= proto->rootNodeTrans;
    zAABB3D& c = proto->bbox3DCollDet;
    c = proto->bbox3D;
    c.mins.x *= 0.5f;
    c.maxs.x *= 0.5f;
    c.mins.z *= 0.5f;
    c.maxs.z *= 0.5f;
    c.mins.y *= 0.7f;
    c.maxs.y *= 0.8f;
}

// ----------------------------------------------------------------------------
//  Materials
// ----------------------------------------------------------------------------
zCMaterial* zCAscReader::NewMaterial()
{
    zCMaterial* mat = new zCMaterial;
    madeMaterials.push_back(mat);
    return mat;
}

void zCAscReader::ReleaseMadeMaterials()
{
    // Each triangle that took a material holds a reference; what no triangle
    // took goes with the reader's own.
    std::vector<zCMaterial*> made;
    made.swap(madeMaterials);
    for (zCMaterial* mat : made)
        mat->Release();
}

void zCAscReader::ReadMaterialList()
{
    matLists.clear();
    while (ReadUpper()) {
        const zTEXT word = line.GetWord(2, kBlankTabCr, kBlankTabCr);
        if (Has("*MATERIAL_COUNT"))
            matLists.reserve(size_t(SaneCount(word.ToInt())));
        else if (Has("*MATERIAL")) {
            ClearAscMaterials();
            ReadMaterial(0);
            matLists.push_back(objMaterials);
            ClearAscMaterials();
        } else if (Has("}"))
            break;
    }
}

zTEXT zCModelPrototype::AscMapName(const zTEXT& path)
{
    zTEXT name = zResourceWithoutDir(StripQuotes(path));
    if (name.find('.') == std::string::npos)
        name += ".";
    name.ToUpper();
    return name;
}

zCMaterial* zCAscReader::ReadMaterial(int depth)
{
    zCMaterial* current = nullptr;
    bool isNew = false, hasDiffuse = false;
    zVEC3 diffuse(0, 0, 0);
    if (depth > kMaxMaterialDepth) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: zModel(zCModelPrototype::ReadMaterial): sub-materials nested too deep, skipped");
        SkipAscBlock();
        return nullptr;
    }
    while (ReadUpper()) {
        if (Has("*MATERIAL_NAME")) {
            zTEXT fullName = proto->modelProtoName + ";" + zCModelPrototype::StripQuotes(line);
            if (zCMaterial* found = zCMaterial::SearchName(fullName)) {
                SkipAscBlock();
                current = found;
                isNew   = false;
                break;
            }
            if (current && isNew) {                             // a second name line: the first one's material goes
                madeMaterials.erase(std::find(madeMaterials.begin(), madeMaterials.end(), current));
                current->Release();
            }
            current = NewMaterial();
            isNew   = true;
            current->name     = fullName;
            current->ambient  = 0.4f;
            current->offset   = 0.0f;
            current->diffuse  = 0.6f;
        } else if (Has("*MATERIAL_DIFFUSE")) {
            diffuse    = ReadAscVector();
            hasDiffuse = true;
        } else if (Has("*MAP_DIFFUSE")) {
            if (current)
                ReadMap(current);
            else
                SkipAscBlock();
        } else if (Has("*MAP_")) {
            SkipAscBlock();
        } else if (Has("*NUMSUBMTLS")) {
            if (current && isNew) {
                madeMaterials.erase(std::find(madeMaterials.begin(), madeMaterials.end(), current));
                current->Release();
            }
            current = nullptr;
            isNew   = false;
            const int n = SaneCount(line.GetWord(2, kBlankTabCr, kBlankTabCr).ToInt());
            if (n > objMaterials.numAlloc)
                objMaterials.Grow(n - objMaterials.numAlloc);
        } else if (Has("*SUBMATERIAL")) {
            ReadMaterial(depth + 1);
        } else if (Has("{")) {
            SkipAscBlock();
        } else if (Has("}")) {
            break;
        }
    }
    if (!current)
        return nullptr;
    if (isNew && hasDiffuse) {
        auto byte = [](float v) { return uint8_t(std::isfinite(v) ? std::clamp(v * 255.0f, 0.0f, 255.0f) : 0.0f); };
        current->color.r = byte(diffuse.x);
        current->color.g = byte(diffuse.y);
        current->color.b = byte(diffuse.z);
    }
    if (current->name.empty())
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: zModel(): material without name !");
    objMaterials.Append(current);
    current->smooth = 1;
    return current;
}

void zCAscReader::ReadMap(zCMaterial* mat)
{
    while (ReadUpper()) {
        if (Has("*BITMAP_FILTER")) {
        } else if (Has("*BITMAP")) {
            zTEXT texName = zCModelPrototype::AscMapName(line);
            mat->SetTextureByName(texName);
        } else if (Has("}"))
            break;
    }
}

zCMaterial* zCAscReader::ReadWireframeColor()
{
    zCMaterial* mat = NewMaterial();
    auto byte = [](float v) { return uint8_t(std::isfinite(v) ? std::clamp(v * 255.0f, 0.0f, 255.0f) : 0.0f); };
    mat->color.r = byte(line.GetWord(3, kBlankTab).ToFloat());
    mat->color.g = byte(line.GetWord(5, kBlankTab).ToFloat());
    mat->color.b = byte(line.GetWord(7, kBlankTab).ToFloat());
    objMaterials.Append(mat);
    return mat;
}

void zCAscReader::AssignMaterials(zCMesh* /*mesh*/, const std::vector<zTFaceInfo>& faces, int matRef)
{
    if (faces.empty())
        return;
    const zCArray<zCMaterial*>* list = nullptr;
    if (objMaterials.numInArray > 0)
        list = &objMaterials;
    else if (matRef != -1 && !matLists.empty()) {
        size_t index = size_t(matRef);
        if (matRef < 0 || index >= matLists.size()) {
            if (!matRefWarned)
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModel(zCModelPrototype::AssignMaterials): material reference " + zTEXT(matRef) +
                                 " beyond the " + zTEXT(int(matLists.size())) + " material lists, list 0 taken");
            matRefWarned = true;
            index = 0;
        }
        list = &matLists[index];
    }
    if (!list)
        return;
    zCArray<zCMaterial*>& entries = const_cast<zCArray<zCMaterial*>&>(*list);
    for (const zTFaceInfo& face : faces) {
        if (!face.poly)
            continue;
        zCMaterial** mat = entries.GetSafe(face.matId < entries.numInArray ? face.matId : 0);
        if (!mat)
            return;                                             // an empty list, reported
        if (*mat != face.poly->material)
            face.poly->SetMaterial(*mat);
    }
}

// ----------------------------------------------------------------------------
//  Meshes
// ----------------------------------------------------------------------------
zCMesh* zCAscReader::ReadMesh(bool softSkin, zCModelNode* node, int matRef, bool planesLater)
{
    zCMesh* mesh = softSkin ? new zCMeshSoftSkin : new zCMesh;
    struct zTGuard {                                            // released when a Fatal report ends the read
        zCMesh* mesh;
        ~zTGuard() { if (mesh) mesh->Release(); }
    } guard{ mesh };
    if (softSkin)
        mesh->SetMeshName(node->nodeName);
    int numVert = 0, numFaces = 0, numTVert = 0, numTFaces = 0;
    std::vector<zTFaceInfo> faces;
    std::vector<zVEC2> tverts;
    auto count = [] { return line.GetWord(2, " ").ToInt(); };   // the count rows' number
    while (ReadUpper()) {
        if (Has("*MESH_NUMVERTEX"))
            numVert = count();
        else if (Has("*MESH_NUMFACES"))
            numFaces = count();
        else if (Has("*MESH_VERTEX_LIST"))
            ReadVertexList(mesh, numVert);
        else if (Has("*MESH_FACE_LIST"))
            faces = ReadFaceList(mesh, numFaces, planesLater);
        else if (Has("*MESH_NUMTVERTEX"))
            numTVert = count();
        else if (Has("*MESH_NUMTVFACES"))
            numTFaces = count();
        else if (Has("*MESH_TVERTLIST"))
            tverts = ReadTVertList(numTVert);
        else if (Has("*MESH_TFACELIST"))
            ReadTFaceList(faces, tverts, numTFaces);
        else if (Has("}"))
            break;
    }
    AssignMaterials(mesh, faces, matRef);
    mesh->ClearStaticLight();
    guard.mesh = nullptr;
    return mesh;
}

// The list lines are read in place: the list readers only pick words.
void zCAscReader::ReadVertexList(zCMesh* mesh, int count)
{
    mesh->GrowVertArray(SaneCount(count));
    std::string_view row, rest;
    for (int i = 0; i < count && NextView(row); ++i) {
        float v[3];
        if (!SampleRest(row, rest) || !SampleValuesInLayout(rest, 3, v))   // the words 7, 9 and 11
            SampleByWords(row, 3, v);
        zVEC3 p(v[0], v[1], v[2]);
        zCModelPrototype::ConvertAscAxes(p);
        mesh->AddVertex(p);
    }
    ReadToClose();
}

std::vector<zTFaceInfo> zCAscReader::ReadFaceList(zCMesh* mesh, int count, bool planesLater)
{
    const int sane = SaneCount(count);
    mesh->GrowPolyArray(sane);
    std::vector<zTFaceInfo> faces;
    faces.reserve(size_t(sane));
    int dropped = 0;
    std::string_view row;
    for (int i = 0; i < count && NextView(row); ++i) {
        zTFaceLine parsed;
        if (!FaceLineInLayout(row, parsed))
            parsed = FaceLineByWords(row);
        const int a = parsed.a, b = parsed.b, c = parsed.c;
        zTFaceInfo face;
        face.matId = parsed.matId;
        if (a < 0 || b < 0 || c < 0 || a >= mesh->numVert || b >= mesh->numVert || c >= mesh->numVert)
            ++dropped;
        else if (!planesLater)
            face.poly = mesh->AddPoly(mesh->vertList[a], mesh->vertList[b], mesh->vertList[c]);
        else {
            // As AddPoly(a, b, c), the plane left for after the move where
            // it surely is found then or taken from here.
            zCPolygon* poly = face.poly = mesh->AddPoly();
            if (planesPendingMesh != mesh)
                ResolvePendingPlanes();
            planesPendingMesh = mesh;
            planesPending.resize(size_t(mesh->numPoly), 0);
            if (poly->AllocVerts(3) >= 3) {
                poly->vertex[0] = mesh->vertList[a];
                poly->vertex[1] = mesh->vertList[b];
                poly->vertex[2] = mesh->vertList[c];
                if (TriangleSurelyHasPlane(poly->vertex[0]->position, poly->vertex[1]->position, poly->vertex[2]->position))
                    planesPending.back() = 1;
                else
                    poly->CalcNormal();
            }
        }
        faces.push_back(face);
    }
    if (dropped > 0)
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: zModel(zCModelPrototype::ReadFaceList): faces with a vertex index outside the mesh dropped: " +
                         zTEXT(dropped) + " of " + zTEXT(int(faces.size())) + ", " + zTEXT(mesh->numVert) + " vertices");
    ReadToClose();
    return faces;
}

std::vector<zVEC2> zCAscReader::ReadTVertList(int count)
{
    std::vector<zVEC2> tverts;
    tverts.reserve(size_t(SaneCount(count)));
    std::string_view row, rest;
    for (int i = 0; i < count && NextView(row); ++i) {
        float v[3];
        if (!SampleRest(row, rest) || !SampleValuesInLayout(rest, 3, v))   // the words 7 and 9 (and 11)
            SampleByWords(row, 2, v);
        tverts.emplace_back(v[0], 1.0f - v[1]);
    }
    ReadToClose();
    return tverts;
}

void zCAscReader::ReadTFaceList(const std::vector<zTFaceInfo>& faces, const std::vector<zVEC2>& tverts, int count)
{
    auto tvert = [&](int i) { return i >= 0 && size_t(i) < tverts.size() ? tverts[size_t(i)] : zVEC2(0, 0); };
    std::string_view row;
    for (int i = 0; i < count && NextView(row); ++i) {
        if (size_t(i) >= faces.size() || !faces[size_t(i)].poly)
            continue;                                           // its face was dropped, or there is none
        int corner[3];
        if (!TFaceLineInLayout(row, corner))
            TFaceLineByWords(row, corner);
        faces[size_t(i)].poly->SetMapping(tvert(corner[0]), tvert(corner[1]), tvert(corner[2]));
    }
    ReadToClose();
}

void zCAscReader::ReadMeshAnimation(zCModelNode* node, int matRef)
{
    node->SetNodeVisual(nullptr);
    int index = -1;
    while (ReadUpper()) {
        if (Has("}"))
            break;
        if (!Has("*MESH"))
            continue;
        ++index;
        if (index < windowFirst || index > windowLast) {
            SkipAscBlock();
            continue;
        }
        zCMesh* mesh = ReadMesh(false, node, matRef);
        if (!node->visual)
            SetNewVisual(node, mesh);
        else
            node->visual->AppendNextLOD(mesh);                  // the chain's head owns the frames behind it
    }
}
