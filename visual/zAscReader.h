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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    }
    // Views of the first `max` words into `words`; returns how many there are.
    int             Split(std::string_view line, std::string_view* words, int max) const
    {
        int n = 0;
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end && n < max) {
            const uint8_t k = kind[uint8_t(*p)];
            if (k == kSkip) {
                ++p;
            } else if (k == kDelimiter) {
                words[n++] = std::string_view(p, 1);
                ++p;
            } else {
                const char* start = p;
                while (++p < end && kind[uint8_t(*p)] == kWord) {
                }
                words[n++] = std::string_view(start, size_t(p - start));
            }
        }
        return n;
    }
    std::string_view Word(std::string_view line, int n) const   // empty when missing
    {
        if (n < 1)
            return {};
        int count = 0;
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
            if (++count == n)
                return std::string_view(start, size_t(p - start));
        }
        return {};
    }

private:
    enum : uint8_t { kWord = 0, kDelimiter = 1, kSkip = 2 };
    uint8_t         kind[256] = {};
};


// zTEXT(word).ToFloat() and zTEXT(word).ToInt(), plain decimal numbers
// without a copy.
float               WordFloat(std::string_view word);
int                 WordInt(std::string_view word);
inline float        WordAt(const std::string_view* words, int count, int number)   // 0 for a missing word
{
    return number > count ? 0.0f : WordFloat(words[number - 1]);
}

// zMAT4::Inverse, bit for bit, of a frame whose last row is (0, 0, 0, 1);
// faster, as only the three upper rows are eliminated.
zMAT4               InverseAffine(const zMAT4& m);

// The word sets of the list and sample lines.
inline const zTWordSplit kBlankTabWords(" \t", " ");          // GetWord(n, kBlankTab): a tab is a word
inline const zTWordSplit kFaceColonWords(":", " ");
inline const zTWordSplit kFaceIdWords(" /t/r", " /t/r");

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
    static void     TransformNodeMeshes(zCModelNode* node, const zMAT4& m, bool normals = true);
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
    static zCMesh*  ReadMesh(bool softSkin, zCModelNode* node, int matRef);
    static void     ReadVertexList(zCMesh* mesh, int count);
    static std::vector<zAsc::zTFaceInfo> ReadFaceList(zCMesh* mesh, int count);
    static std::vector<zVEC2> ReadTVertList(int count);
    static void     ReadTFaceList(const std::vector<zAsc::zTFaceInfo>& faces, const std::vector<zVEC2>& tverts, int count);
    static void     ReadMeshAnimation(zCModelNode* node, int matRef);

    // Tracks and weights (zModelProto_AscAni.cpp)
    static zMAT4*   ReadAni(zCModelNode* node);                 // window-count frames, or null
    static void     ReadPosTrack(zMAT4* frames);
    static void     ReadRotTrack(zMAT4* frames);
    template <typename F>
    static void     ReadTrackSamples(zMAT4* frames, F take);   // take(frame, sample line) for the window's samples
    static void     Localize(zCModelTreeNode* root);            // children before their parents
    static zCModelAni* BuildAni(const zTEXT& fileName, const zTEXT& aniName, float frameSpeed,
                                const std::vector<zMAT4*>& frameTable, const std::vector<zCModelTreeNode*>& entryTable);
    static void     ReadSoftSkinVertList();
    static void     DropSoftSkinsWithoutWeights();

    static void     SetNewVisual(zCModelNode* node, zCVisual* visual);   // hands over the creator's reference

    // State
    static zCModelPrototype* proto;
    static std::unique_ptr<char[]> buffer;                     // the whole file, read once
    static std::string_view data;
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
};

