// ============================================================================
//  zAscReader.h - the 3D Studio MAX ASCII reader's state and block readers
//
//  Private to visual/: the readers of zModelProto_Asc.cpp (file, scene,
//  geometry objects, materials, meshes) and zModelProto_AscAni.cpp (tracks,
//  soft-skin weights) share it. One file is read at a time, main thread only.
// ============================================================================
#pragma once

#include "zModelProto.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class zCMeshSoftSkin;

namespace zAsc {

inline const int  kExporterVersion   = 104;
inline const int  kWindowToSceneEnd  = 999999;
inline const int  kMaxWindowFrames   = 65536;                   // a longer window is refused
inline const int  kMaxMaterialDepth  = 32;                      // sub-materials nested deeper are skipped

inline const zTEXT kBlankTab(" \t");
inline const zTEXT kBlankTabCr(" \t\r");
inline const zTEXT kFaceIdSet(" /t/r");
inline const long long kMaxFrameMatrices = 4LL << 20;             // of all tracks of one read: 256 MB

// The words of a line exactly as zTEXT::GetWord(n, delimiters, skip) counts
// them, found in place: a skip character ends a word, a delimiter is a word
// of its own (skip wins where a character is in both), anything else runs on.
class zTWordSplit {
public:
                    zTWordSplit(std::string_view delimiters, std::string_view skip)
    {
        for (const char c : delimiters)
            kind[uint8_t(c)] = kDelimiter;
        for (const char c : skip)
            kind[uint8_t(c)] = kSkip;
        for (int c = 0; c < 256; ++c) {
            if (kind[c] == kWord)
                continue;
            if (kind[c] == kDelimiter || numSkip == kMaxMasked) {
                numSkip = -1;                                   // Word goes by character
                break;
            }
            skipChars[numSkip++] = char(c);
        }
        for (int i = numSkip; i > 0 && i < kMaxMasked; ++i)
            skipChars[i] = skipChars[0];
    }
    // Views of the first `max` words into `words`; returns how many there are.
    int             Split(std::string_view line, std::string_view* words, int max) const
    {
        int n = 0;
        if (max > 0)
            Walk(line, [&](std::string_view word) {
                words[n++] = word;
                return n < max;
            });
        return n;
    }
    std::string_view Word(std::string_view line, int n) const   // empty when missing
    {
        if (n < 1)
            return {};
#ifdef __SSE2__
        if (numSkip > 0)
            return WordBySkipMasks(line, n);
#endif
        std::string_view found;
        int count = 0;
        Walk(line, [&](std::string_view word) {
            if (++count < n)
                return true;
            found = word;
            return false;
        });
        return found;
    }

private:
    enum : uint8_t { kWord = 0, kDelimiter = 1, kSkip = 2 };
    static constexpr int kMaxMasked = 4;

    // Hands each word to `take` in order while it answers true.
    template <typename F>
    void            Walk(std::string_view line, F take) const
    {
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end) {
            const uint8_t k = kind[uint8_t(*p)];
            if (k == kSkip) {
                ++p;
                continue;
            }
            const char* start = p;
            if (k == kDelimiter)
                ++p;
            else
                while (++p < end && kind[uint8_t(*p)] == kWord) {
                }
            if (!take(std::string_view(start, size_t(p - start))))
                return;
        }
    }

#ifdef __SSE2__
    // Word for sets of skip characters only: the words' first characters
    // are counted 16 at a time, as bit masks of word characters.
    std::string_view WordBySkipMasks(std::string_view line, int n) const
    {
        const char* const text = line.data();
        const size_t size = line.size();
        const __m128i s0 = _mm_set1_epi8(skipChars[0]), s1 = _mm_set1_epi8(skipChars[1]),
                      s2 = _mm_set1_epi8(skipChars[2]), s3 = _mm_set1_epi8(skipChars[3]);
        int count = 0;
        uint32_t before = 0;                                    // 1: the character before the chunk is of a word
        for (size_t at = 0; at < size; at += 16) {
            const size_t left = size - at;
            __m128i v;
            if (left >= 16) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            } else {
                alignas(16) char tail[16] = {};
                std::memcpy(tail, text + at, left);
                v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            }
            const __m128i skipHit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, s0), _mm_cmpeq_epi8(v, s1)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, s2), _mm_cmpeq_epi8(v, s3)));
            uint32_t wordBits = ~uint32_t(_mm_movemask_epi8(skipHit)) & 0xFFFFu;
            if (left < 16)
                wordBits &= (1u << left) - 1;
            uint32_t firsts = wordBits & ~((wordBits << 1) | before);
            uint32_t bits = firsts - ((firsts >> 1) & 0x5555u);                 // counted without a library call
            bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
            bits = (bits + (bits >> 4)) & 0x0F0Fu;
            const int here = int((bits + (bits >> 8)) & 0x1Fu);
            if (count + here >= n) {
                for (int k = n - count - 1; k > 0; --k)
                    firsts &= firsts - 1;
                const size_t start = at + size_t(__builtin_ctz(firsts));
                size_t end = start + 1;
                while (end < size && kind[uint8_t(text[end])] == kWord)
                    ++end;
                return std::string_view(text + start, end - start);
            }
            count += here;
            before = (wordBits >> 15) & 1u;
        }
        return {};
    }
#endif

    uint8_t         kind[256] = {};
    char            skipChars[kMaxMasked] = {};
    int             numSkip = 0;                                // -1: not for WordBySkipMasks
};


// zTEXT(word).ToFloat() and zTEXT(word).ToInt(), plain decimal numbers
// without a copy.
float               WordFloat(std::string_view word);
// A plain decimal number at `at` (an optional '-', digits, an optional
// fraction, at most 16 digits) read as WordFloat reads it, `at` moved past
// it; false, `at` unmoved, for anything else.
bool                DecimalPrefix(const char*& at, const char* last, float& value);
int                 WordInt(std::string_view word);
inline float        WordAt(const std::string_view* words, int count, int number)   // 0 for a missing word
{
    return number > count ? 0.0f : WordFloat(words[number - 1]);
}

// zMAT4::Inverse, bit for bit, of a frame whose last row is (0, 0, 0, 1);
// faster, as only the three upper rows are eliminated.
zMAT4               InverseAffine(const zMAT4& m);
// The same where it needs no Inverse (false: Inverse has to make it).
bool                InverseAffineQuiet(const zMAT4& m, zMAT4& result);

// The word sets of the list and sample lines.
inline const zTWordSplit kBlankTabWords(" \t", " ");          // GetWord(n, kBlankTab): a tab is a word
inline const zTWordSplit kFaceColonWords(":", " ");
inline const zTWordSplit kFaceIdWords(" /t/r", " /t/r");

// The " \t" words 2, 3 and 4 of a line, blanks and tabs skipped, read as
// GetWord(n, " \t", " \t").ToFloat() reads them (a missing word as the
// empty one).
inline const zTWordSplit kBlankTabSkipWords(" \t", " \t");
void                VectorByWords(std::string_view line, float* values);

// A face line's corners (A, B, C) and material id, picked by words as the
// list reader picks them.
struct zTFaceLine {
    int             a = 0, b = 0, c = 0, matId = 0;
    bool            operator==(const zTFaceLine&) const = default;
};
zTFaceLine          FaceLineByWords(std::string_view row);
// The same from a line in the exporter's own layout, read in one pass:
// false for any other line (FaceLineByWords reads it then).
bool                FaceLineInLayout(std::string_view row, zTFaceLine& face);

// A texture face line's corners: the " \t" words 7, 9 and 11 (0 for a
// missing word), as the list reader picks them.
void                TFaceLineByWords(std::string_view row, int* corners);
// The same from a line in the exporter's layout (three tabs, the keyword,
// blanks, the face number, then each corner after a tab, a carriage return
// may end the line), read in one pass: false for any other line.
bool                TFaceLineInLayout(std::string_view row, int* corners);

// A track sample's or a vertex list line's values: the " \t" words 7, 9,
// 11 and, of four, 13 (0 for a missing word).
void                SampleByWords(std::string_view line, int count, float* values);
// The part of such a line in the exporter's layout (three tabs, the
// keyword, blanks and the frame number before it) that its values come
// from: it starts with a tab. False for any other line. Such a line holds a
// "}" only where its rest does, and two such lines with the same rest have
// the same values.
bool                SampleRest(std::string_view line, std::string_view& rest);
// The head of such a line: its tabs, keyword and blanks, up to the frame
// number before `rest` (SampleRest's rest of `line`).
std::string_view    SampleHead(std::string_view line, std::string_view rest);
// SampleRest for a line that starts with the head of one it took before: the
// same answer where the frame number follows the head; false where
// SampleRest has to look itself.
bool                SampleRestAfterHead(std::string_view line, std::string_view head, std::string_view& rest);
// The values of such a rest in the exporter's layout (each number after a
// tab, a carriage return may end it), as SampleByWords reads its line;
// false for any other rest. A rest taken holds no "}".
bool                SampleValuesInLayout(std::string_view rest, int count, float* values);
// The same for a rest at `at` that runs on into the text after its line:
// `at` is moved to the line's end (its line feed, or `end`).
bool                SampleValuesToLineEnd(const char*& at, const char* end, int count, float* values);

// True where zCPolygon::CalcNormal is sure to find the plane of the triangle
// (p0, p1, p2), rounding included: the unit directions p0->p1 and p1->p2 lie
// more than its 0.001 apart in some axis and their cross product has a finite
// length. Worked out in doubles without a root; false says nothing.
bool                TriangleSurelyHasPlane(const zVEC3& p0, const zVEC3& p1, const zVEC3& p2);

// The mesh-and-tree read finds the planes of a node's mesh after the mesh
// has moved into node space only (false: also where it was read, as a plain
// AddPoly does). Tests compare the two.
inline bool         planesAfterMove = true;

struct zTFaceInfo {
    zCPolygon*      poly = nullptr;                             // null: the face was dropped
    int             matId = 0;
};

} // namespace zAsc

// The reader's process-wide state and its block readers.
class zCAscReader {
public:
    static void     Read(zCModelPrototype* proto, zCModelAni*& aniOut, const zTEXT& fileName, const zTEXT& aniName,
                         int firstFrame, int lastFrame, int readAni, int readMesh, int readTree, float maxFps);

private:
    // Lines
    static bool     MapFile(zFILE* file);                       // data = the open file's mapped bytes
    static void     UnmapFile();
    static bool     ReadLine();                                 // false at the end of the file
    static bool     NextView(std::string_view& view);           // the same, in place; `line` stays
    static bool     ReadUpper()                                 // the same, upper-cased
    {
        if (!ReadLine())
            return false;
        line.ToUpper();
        return true;
    }
    static bool     Has(const char* what) { return line.find(what) != std::string::npos; }
    static void     SkipAscBlock();
    static void     ReadToClose();                              // on to the next line holding "}"
    static zVEC3    ReadAscVector();
    static int      SaneCount(int count);                       // what the rest of the file can hold

    // Blocks
    static void     ReadScene(float& frameSpeed);
    static void     ReadGeomobj(zMAT4*& framesOut, zCModelTreeNode*& entryOut);
    static zMAT4    ReadNodeTM(zCModelNode* node);
    static void     EngineAxis(zVEC3& axis, float& angle);      // converted, unit; (0, 0, 0): angle 0
    static void     FinishNodeMesh(zCModelNode* node, zCModelTreeNode* parentEntry, bool& moved);
    static void     TransformNodeMeshes(zCModelNode* node, const zMAT4& m, bool normals = true, bool boxes = true);
    // The planes of a mesh just read whose triangles surely have one are
    // found once, after its first move (planesPending: per polygon). Where a
    // triangle has none after the move, it takes the plane it had as read.
    static void     MoveWithPendingPlanes(zCMesh* mesh, const zMAT4& m);
    static void     ResolvePendingPlanes();                     // the pending planes where the mesh is now
    static void     FinishPrototype();

    // Materials
    static void     ReadMaterialList();
    static zCMaterial* ReadMaterial(int depth);
    static void     ReadMap(zCMaterial* mat);
    static zCMaterial* ReadWireframeColor();
    static zCMaterial* NewMaterial();                           // the reader holds one reference until the end
    static void     AssignMaterials(zCMesh* mesh, const std::vector<zAsc::zTFaceInfo>& faces, int matRef);
    static void     ClearAscMaterials() { objMaterials.FreeArray(); }
    static void     ReleaseMadeMaterials();

    // Meshes
    static zCMesh*  ReadMesh(bool softSkin, zCModelNode* node, int matRef, bool planesLater = false);
    static void     ReadVertexList(zCMesh* mesh, int count);
    static std::vector<zAsc::zTFaceInfo> ReadFaceList(zCMesh* mesh, int count, bool planesLater);
    static std::vector<zVEC2> ReadTVertList(int count);
    static void     ReadTFaceList(const std::vector<zAsc::zTFaceInfo>& faces, const std::vector<zVEC2>& tverts, int count);
    static void     ReadMeshAnimation(zCModelNode* node, int matRef);

    // Tracks and weights (zModelProto_AscAni.cpp)
    static zMAT4*   ReadAni(zCModelNode* node);                 // window-count frames, or null
    static void     ReadPosTrack(zMAT4* frames);
    static void     ReadRotTrack(zMAT4* frames);
    // take(frame, values, same) for the window's samples; `same`: the values
    // are those of the call before.
    template <int count, typename F>
    static void     ReadTrackSamples(zMAT4* frames, F take);
    static void     Localize(zCModelTreeNode* root);            // children before their parents
    static zCModelAni* BuildAni(const zTEXT& fileName, const zTEXT& aniName, float frameSpeed,
                                const std::vector<zMAT4*>& frameTable, const std::vector<zCModelTreeNode*>& entryTable);
    static void     ReadSoftSkinVertList();
    static void     DropSoftSkinsWithoutWeights();

    static void     SetNewVisual(zCModelNode* node, zCVisual* visual);   // hands over the creator's reference

    // State
    static zCModelPrototype* proto;
    static std::unique_ptr<char[]> buffer;                     // the whole file, read once
    static std::string_view data;                              // the buffer's text, or the mapped file
    static size_t   mappedSize;                                 // 0: not mapped
    static std::unique_ptr<char[]> kept;                       // a small file's bytes, kept for the next one
    static size_t   keptCapacity;
    static constexpr size_t kCopyAtMost = size_t(4) << 20;      // larger files are mapped
    static size_t   pos;
    static zTEXT    line;
    static int      readAni, readMesh, readTree;
    static int      windowFirst, windowLast, windowCount;
    static float    maxFps;
    static zVEC3    nodeScaleSigns;
    static zCArray<zCMaterial*> objMaterials;
    static std::vector<zCArray<zCMaterial*>> matLists;
    static std::vector<zCMaterial*> madeMaterials;
    static bool     matRefWarned;
    static long long framesMade;                               // frame matrices made in this read
    static zCMesh*  planesPendingMesh;                          // null: no plane pending
    static std::vector<unsigned char> planesPending;
};

