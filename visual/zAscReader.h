// ============================================================================
//  zAscReader.h - the 3D Studio MAX ASCII reader's state and block readers
//
//  Private to visual/: the readers of zModelProto_Asc.cpp (file, scene,
//  geometry objects, materials, meshes) and zModelProto_AscAni.cpp (tracks,
//  soft-skin weights) share it. One file is read at a time, main thread only.
// ============================================================================
#pragma once

#include "zModelProto.h"

#include <string>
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
    static std::string data;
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

