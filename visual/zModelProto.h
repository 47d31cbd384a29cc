// ============================================================================
//  zModelProto.h - the shared description of an animated model
//
//  zCModelPrototype holds one model's node tree and node list, the meshes on
//  its nodes, its soft-skinned meshes, its animations sorted by name and its
//  model tags. One exists per model script and is found by name in a global
//  list (new ones at the head); models and overlays hold references.
//
//  The reader of 3D Studio MAX ASCII exports (zModelProto_Asc*.cpp) fills a
//  prototype's tree, meshes and materials: Load3DSMAXAsc. Its state is
//  process-wide; one file is read at a time, main thread only.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zString.h"
#include "zTree.h"

#include <cstdint>
#include <string>

class zCVisual;
class zCMesh;
class zCMeshSoftSkin;
class zCModelPrototype;
class zCFileBin;
class zCMaterial;
class zCSoundFX;
class zCPFXEmitter;
class zCModelAniInst;
class zCModelNodeMeshList;
class zCPolygon;

// Reports of the model code go out on this id.
enum { zMDL_REPORT_ID = 1000 };

// The readers of text sources (exports, scripts) hold the whole file and take
// it line by line: the line end is removed, nothing else. False at the end.
bool zMdlNextLine(const std::string& data, size_t& pos, zTEXT& line);
class zFILE;
void zMdlReadWhole(zFILE& openFile, std::string& data);         // the file is closed afterwards
// Releases a visual; at its last reference the frames hung behind it on the
// next-LOD links (a mesh animation) go too.
void zMdlReleaseVisualChain(zCVisual* visual);

// ----------------------------------------------------------------------------
//  zCModelNode - one node of the hierarchy
// ----------------------------------------------------------------------------
class zCModelNode {
public:
                    zCModelNode();
                    ~zCModelNode();                             // releases the visual, frees pending matrices
                    zCModelNode(const zCModelNode&) = delete;
    zCModelNode&    operator=(const zCModelNode&) = delete;

    void            SetNodeVisual(zCVisual* newVisual);         // old one released, new one referenced

    enum { zMDL_NODE_FIXED_TREE = 1 };                          // flags: no node below is animated

    zCModelNode*    parent = nullptr;                           // null for the root
    zTEXT           nodeName;                                   // upper case, tag removed
    zCVisual*       visual = nullptr;                           // one reference held
    zMAT4           trafo;                                      // relative to the parent
    uint8_t         flags = 0;
    zVEC3           nodeRotAxis = zVEC3(0, 0, 0);
    float           nodeRotAngle = 0.0f;
    zVEC3           translation = zVEC3(0, 0, 0);               // of trafo
    zMAT4           trafoObjToWorld;                            // the exported transform, scene space
    zMAT4*          nodeTempMatrices = nullptr;                 // pending frame matrices of the track reader (its table owns them)
};

// One entry of the node tree. The prototype's root entry holds no node; a new
// child is linked in as the first child.
struct zCModelTreeNode {
                    zCModelTreeNode() = default;
                    ~zCModelTreeNode();                         // deletes the children, not the node
                    zCModelTreeNode(const zCModelTreeNode&) = delete;
    zCModelTreeNode& operator=(const zCModelTreeNode&) = delete;

    zCModelTreeNode* AddChild(zCModelNode* node);              // new entry, first child

    zCModelTreeNode* parent = nullptr;
    zCModelTreeNode* firstChild = nullptr;
    zCModelTreeNode* next = nullptr;
    zCModelTreeNode* prev = nullptr;
    zCModelNode*    data = nullptr;
};

// ----------------------------------------------------------------------------
//  zCModelAniEventRec - one event of an ani, or one model tag
// ----------------------------------------------------------------------------
class zCModelAniEventRec {
public:
    enum { zMDL_EVENT_TAG = 0, zMDL_EVENT_SOUND = 1, zMDL_EVENT_SOUND_GRND = 2, zMDL_EVENT_SWAPMESH = 4,
           zMDL_EVENT_PFX = 6, zMDL_EVENT_PFX_GRND = 7, zMDL_EVENT_PFX_STOP = 8, zMDL_EVENT_SETMESH = 9 };

    int             aniEventType = 0;
    int             frameNr = 0;
    zTEXT           tagString;
    zTEXT           string[4];
    float           value1 = 0, value2 = 0, value3 = 0, value4 = 0, value5 = 0;
    zCArray<zCSoundFX*> soundList;
    zCArray<zCPFXEmitter*> pfxEmitterList;

    void            Save(zCFileBin& file) const;                // the .man record; lists are not stored

    // Where a particle-effect event finds its emitter by name; null answers
    // null (no particle effects known).
    static zCPFXEmitter* (*s_findEmitterProto)(const zTEXT& name);
};

// One sample of one node in one frame: rotation, then position relative to the parent.
struct zTMdl_AniSample {
    zQUAT           rotation;
    zVEC3           position;
};

// ----------------------------------------------------------------------------
//  zCModelSampleBlock - where a prototype's anis read from caches keep samples
// ----------------------------------------------------------------------------
//  Anis one after the other in blocks of 2 MB or more, asked for as huge
//  pages: new memory costs a page fault per page taken, and one array per
//  ani took one per 4 KB of samples. The samples live as long as the block,
//  that is as long as the prototype holding it.
class zCModelSampleBlock {
public:
                    zCModelSampleBlock() = default;
                    ~zCModelSampleBlock();
                    zCModelSampleBlock(const zCModelSampleBlock&) = delete;
    zCModelSampleBlock& operator=(const zCModelSampleBlock&) = delete;

    // Room for count samples; null when there is no memory for it or when a
    // small ani would open the first block (it keeps an array of its own).
    zTMdl_AniSample* Take(size_t count);
    void            GiveBack(const zTMdl_AniSample* samples, size_t count);   // only the last taken is taken again

private:
    struct zTBlock;
    zTBlock*        blocks = nullptr;                           // the newest first
    char*           room = nullptr;                             // the newest block's unused end
    size_t          roomLeft = 0;
};

// ----------------------------------------------------------------------------
//  zCModelAni - one animation
// ----------------------------------------------------------------------------
class zCModelAni {
public:
    enum { zMDL_ANI_TYPE_NORMAL = 0, zMDL_ANI_TYPE_BLEND = 1, zMDL_ANI_TYPE_SYNC = 2, zMDL_ANI_TYPE_ALIAS = 3,
           zMDL_ANI_TYPE_BATCH = 4, zMDL_ANI_TYPE_COMB = 5, zMDL_ANI_TYPE_DISABLED = 6 };
    enum { zMDL_ANIFLAG_ROTATE = 1, zMDL_ANIFLAG_MOVE = 2, zMDL_ANIFLAG_QUEUE = 4, zMDL_ANIFLAG_FLY = 8,
           zMDL_ANIFLAG_IDLE = 16 };

                    zCModelAni();                               // takes the next aniID
                    ~zCModelAni();                              // an alias frees nothing it shares
                    zCModelAni(const zCModelAni&) = delete;
    zCModelAni&     operator=(const zCModelAni&) = delete;

    void            SetFlags(const zTEXT& text);                // letters M R E F I anywhere
    void            SetBlending(float blendIn, float blendOut);
    void            SetNodeList(const zCArray<zCModelNode*>& nodes);
    void            BuildSamples(zMAT4** keyMatrices, float maxFps);    // one array per node, numFrames source frames
    void            CenterRootXZ();                             // flag I only

    // The ani cache (zModelProto_Cache.cpp)
    void            SaveMAN(zCModelPrototype* proto, const zTEXT& mdsLine);
    int             LoadMAN(const zTEXT& aniFileName, zCModelPrototype* proto, const zTEXT& mdsLine);

    // References, once the whole script is read (zModelProto_Mds.cpp)
    static void     ResolveReferences(zCModelPrototype* proto);
    int             ResolveAlias(zCModelPrototype* proto);
    int             ResolveComb(zCModelPrototype* proto);
    void            TakeSourceOf(const zCModelAni& source);     // source file, rates, root and node indices
    zTMdl_AniSample& GetSample(int frame, int node) { return aniSamples[frame * numNodes + node]; }
    void            FreeSamples();                              // null after; a block's samples stay in the block

    zTEXT           aniName;
    zTEXT           ascName;
    int             aniType = zMDL_ANI_TYPE_NORMAL;
    uint16_t        aniID = 0;
    zTEXT           aliasName;
    zCArray<zCModelAni*> combAniList;
    int             layer = 0;
    float           blendInSpeed = 0;
    float           blendOutSpeed = 0;
    uint8_t         aniFlags = 0;
    int             aniDir = 0;
    zAABB3D         aniBBox{};
    zCModelAni*     nextAni = nullptr;
    zTEXT           nextAniName;
    int             numAniEvents = 0;
    zCModelAniEventRec* aniEvents = nullptr;                    // owned unless an alias
    float           fpsRate = 0;
    float           fpsRateSource = 0;
    int             numFrames = 0;
    int             numNodes = 0;
    int             rootNodeIndex = -1;
    zCArray<int>    nodeIndexList;
    zCModelNode**   nodeList = nullptr;                         // owned unless an alias
    zTMdl_AniSample* aniSamples = nullptr;                      // owned unless an alias or in a block
    bool            samplesInBlock = false;                     // in the prototype's sample block
    zCModelAniInst* newestAniInst = nullptr;
    zCModelNodeMeshList* meshLib = nullptr;

    static int      s_aniIDCtr;                                 // the next aniID, from 1
};

// ----------------------------------------------------------------------------
//  zCModelNodeMeshList - (node instance, mesh) pairs a model records and re-applies
// ----------------------------------------------------------------------------
//  A counted visual (a mesh) is held with one reference, so a library can put
//  back a mesh that no node shows any more; uncounted visuals are not held.
class zCModelNodeMeshList {
public:
    struct zTEntry {
        void*       nodeInst = nullptr;
        zCVisual*   mesh = nullptr;
    };
                    zCModelNodeMeshList() = default;
                    ~zCModelNodeMeshList() { Clear(); }
                    zCModelNodeMeshList(const zCModelNodeMeshList&) = delete;
    zCModelNodeMeshList& operator=(const zCModelNodeMeshList&) = delete;

    void            Add(void* nodeInst, zCVisual* mesh);        // null either: ignored
    void            Clear();
    void            BuildFromModel(class zCModel* model);       // every node without "ZS_" and its visual
    void            ApplyToModel(class zCModel* model);         // each pair's visual onto its node, texture lists kept
    zCArray<zTEntry> list;
};

// ----------------------------------------------------------------------------
//  zCModelPrototype
// ----------------------------------------------------------------------------
class zCModelPrototype {
public:
                    zCModelPrototype();                         // count 1, list head, placeholder name
                    zCModelPrototype(const zCModelPrototype&) = delete;
    zCModelPrototype& operator=(const zCModelPrototype&) = delete;

    // Sharing
    static zCModelPrototype* Load(const zTEXT& mdsName);       // shared or built; null on failure
    // Shared, or a new empty one that only carries the script's name: what
    // tools write into worlds by name without reading the model.
    static zCModelPrototype* LoadNameOnly(const zTEXT& mdsName);
    static zCModelPrototype* SearchByName(const zTEXT& name);    // exact; no reference
    int             Release();                                  // the new count; deleted at 0 or below
    // What Load runs on a new prototype (the model-script reader installs it);
    // null or false: the prototype is released and Load gives null.
    static bool     (*s_loadModelScript)(zCModelPrototype* proto, const zTEXT& mdsName);
    static zCModelPrototype* s_modelRoot;
    // The model script reader that Load starts with (zModelProto_Mds.cpp).
    static bool     LoadModelScript(zCModelPrototype* proto, const zTEXT& mdsName);

    // Anis and nodes
    void            AddAni(zCModelAni* ani);
    zCModelAni*     SearchAni(const zTEXT& name) const;
    static int      CompareAniNames(zCModelAni* const* a, zCModelAni* const* b);
    zCModelNode*    SearchNode(const zTEXT& name) const;
    int             FindNodeListIndex(const zTEXT& name) const;
    zCModelTreeNode* FindTreeNode(const zTEXT& name, zCModelTreeNode* entry = nullptr);
    void            CalcNodeListChecksum();
    void            CollectMeshNodes(zCArray<zCModelNode*>& out) const;
    void            ReleaseMeshSoftSkins();
    void            PrintTree(zCModelTreeNode* entry = nullptr, int depth = 0);

    // The ASC reader (zModelProto_Asc*.cpp)
    void            Load3DSMAXAsc(zCModelAni*& aniOut, const zTEXT& fileName, const zTEXT& aniName, int firstFrame,
                                  int lastFrame, int readAni, int readMesh, int readTree, float maxFps);
    static void     ConvertAscAxes(zVEC3& v) { v = zVEC3(-v.x, v.z, -v.y); }
    static zTEXT    StripQuotes(const zTEXT& text);
    static zTEXT    GetNodeTag(const zTEXT& quotedName);
    static zTEXT    CutNodeTag(const zTEXT& quotedName);
    static zTEXT    AscMapName(const zTEXT& bitmapLine);        // the quoted path's file name, upper case

    // The caches in DIR_COMPILED_ANIMS (zModelProto_Cache.cpp). The sources
    // named in them are compared only while s_autoConvertData is on
    // (ZAUTOCONVERTDATA; the engine start-up sets it).
    void            SaveMDH();
    int             LoadMDH(const zTEXT& fileName);             // 1 when usable; else the tree stays empty
    void            SaveMDM();                                  // nothing without meshes and soft skins
    int             LoadMDM(const zTEXT& fileName);             // 1, or 0 when missing or damaged
    // The meshes onto the prototype's nodes (model null), a model's node
    // states (library null) or, as (node state, mesh) pairs, into a library.
    static int      LoadMDM(const zTEXT& fileName, zCModelPrototype* proto, class zCModel* model,
                            zCModelNodeMeshList* meshLib);
    static uint32_t GetMDMFileVersion() { return 0x0501; }
    // A model's meshes take more of the dynamic light than level meshes: the
    // materials of the mesh get ambient 0.4 and diffuse 0.6. The export reader
    // gives these to the materials it names (a wire-frame colour's unnamed one
    // keeps the defaults); the caches do not hold the terms, so what they read
    // is lit by the same rule (namedOnly) and comes back as the export gave it.
    static void     SetModelLighting(zCMesh* mesh, bool namedOnly = false);
    void            ClearHierarchy();                           // nodes, tree, soft skins, boxes, checksum
    static bool     CacheFileExists(const zTEXT& fileName);     // in DIR_COMPILED_ANIMS
    static bool     s_autoConvertData;

    // The data, in this order.
    zCModelPrototype* next = nullptr;
    zCModelPrototype* prev = nullptr;
    int             refCtr = 1;
    zTEXT           modelProtoName;
    zCModelTreeNode meshTreeRoot;
    zCArraySort<zCModelAni*> anis;
    zCArray<zCModelAniEventRec*> modelTags;
    zCArray<zCModelNode*> nodeList;
    uint32_t        nodeListChecksum = 0;
    zCArray<zCMeshSoftSkin*> meshSoftSkinList;
    zTEXT           hierarchySourceASC;
    zAABB3D         bbox3D{};
    zAABB3D         bbox3DCollDet{};
    zVEC3           rootNodeTrans = zVEC3(0, 0, 0);
    zCModelSampleBlock sampleBlock;                             // the samples of anis read from caches

private:
                    ~zCModelPrototype();
    friend class zCAscReader;
};
