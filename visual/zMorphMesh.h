// ============================================================================
//  zMorphMesh.h - meshes that move by blending recorded vertex offsets
//
//  A zCMorphMeshProto holds what every morph mesh of one kind shares: the
//  reference mesh, a copy of its vertex positions and the morph animations
//  (zCMorphAni), each a list of vertex indices with one offset per listed
//  vertex and frame. Prototypes are counted and shared by name through a
//  global list. They come from a morph script (.mms) naming 3D Studio MAX
//  ASCII exports, cached in a compiled file (.mmb; zMorphMeshProto_Cache.cpp).
//
//  zCMorphMesh is the visual (kind 6) on a prototype: it plays instances of
//  the animations by layer and weight, starts random ones (blinking), and at
//  each render morphs the shared mesh in place and draws it. Uncounted:
//  Release deletes. Main thread only.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"
#include "zTree.h"
#include "zVisual.h"

#include <cstdint>
#include <span>
#include <vector>

class zCFileBin;
class zCMesh;

// ----------------------------------------------------------------------------
//  zCMorphAni - one morph animation
// ----------------------------------------------------------------------------
class zCMorphAni {
public:
    enum { zMORPH_FLAG_RANDOM = 1, zMORPH_FLAG_HOLD = 2, zMORPH_FLAG_ADDITIVE = 4, zMORPH_FLAG_REFSHAPE = 8 };
    enum { zMORPH_LAYER_ADDITIVE = 999 };

    void            SetBlending(float blendInSec, float blendOutSec);
    void            SetFlags(const zTEXT& text);                // D L S R anywhere in the text
    void            Save(zCFileBin& file) const;                // one record at the current position
    // One record from a chunk's body; false when it does not fit (counts that
    // lie, no frame). The indices are checked once the whole file is read.
    bool            Load(class zCChunkBody& body);

    const float*    GetFrame(int frame) const { return frameData.data() + size_t(frame) * size_t(numVert) * 3; }

    // Told apart from every other animation made in this run, so a morph
    // mesh knows an animation at a freed one's address for a new one. A
    // morph mesh keeps what it worked out from the index list while the list
    // keeps its place and length: the list is not changed in place once the
    // animation plays.
    const uint64_t  serial = s_serialCtr++;

    zTEXT           aniName;
    zTEXT           ascName;
    float           blendInSpeed = 0;                           // weight per ms
    float           blendOutSpeed = 0;                          // weight per ms, negative
    float           holdTime = 0;                               // ms; negative: until stopped
    int             layer = 0;
    float           speed = 0;                                  // frames per ms
    uint8_t         flags = 0;
    int             numVert = 0;
    std::vector<int32_t> vertIndexList;
    int             numFrames = 0;
    std::vector<float> frameData;                               // numFrames x numVert x 3

private:
    static inline uint64_t s_serialCtr = 1;
};

// ----------------------------------------------------------------------------
//  zCMorphMeshProto
// ----------------------------------------------------------------------------
class zCMorphMeshProto {
public:
                    zCMorphMeshProto();                         // count 1, list head, placeholder name
                    ~zCMorphMeshProto();
                    zCMorphMeshProto(const zCMorphMeshProto&) = delete;
    zCMorphMeshProto& operator=(const zCMorphMeshProto&) = delete;

    static zCMorphMeshProto* Load(const zTEXT& fileName);      // shared, compiled or read; never null
    static zCMorphMeshProto* SearchName(const zTEXT& name);    // exact; no reference
    int             Release();                                  // the new count; deleted at 0
    zCMorphMeshProto* AddRef() { ++refCtr; return this; }
    zTEXT           GetName() const { return protoName; }
    zCMorphAni*     FindAni(const zTEXT& name) const;

    void            LoadmorphScript(const zTEXT& fileName);
    zCMesh*         LoadMorphASC(const zTEXT& ascName, int firstFrame, int lastFrame);
    zCMorphAni*     GenerateMorphAni(zCMesh* firstFrame, int refShape);
    void            SetRefMesh(zCMesh* mesh);                   // one reference taken; positions copied

    // The compiled file (zMorphMeshProto_Cache.cpp)
    int             LoadMMB(const zTEXT& fileName);
    void            SaveMMB(const zTEXT& fileName);

    static int      s_autoConvertData;                          // ZAUTOCONVERTDATA: compare the sources

    // The data, in this order.
    zCMorphMeshProto* next = nullptr;
    zCMorphMeshProto* prev = nullptr;
    int             refCtr = 1;
    zTEXT           protoName;
    zCMesh*         refMesh = nullptr;
    std::vector<zVEC3> refPositions;
    std::vector<zCMorphAni*> aniList;
    // One bit a vertex of the shared mesh, 16 to a block: set where the
    // last morph moved it off its reference position (all of them while
    // allOffBase is set); offBaseStamp names the blend that morph ran.
    std::vector<uint16_t> offBaseBits;
    uint64_t        offBaseStamp = 0;
    int             allOffBase = 1;

    static zCMorphMeshProto* s_morphRoot;

private:
    void            DeleteAnis();
    void            ParseMorphAniLine(const zTEXT& line);
};

// ----------------------------------------------------------------------------
//  zCMorphMesh - the visual
// ----------------------------------------------------------------------------
class zCMorphMesh : public zCVisual {
    zCLASS_DECLARATION(zCMorphMesh)
public:
    struct zTMorphAniInst {
        zCMorphAni*     ani = nullptr;
        float           weight = 0;
        float           weightDest = 0;
        float           actFrame = 0;
        int             frame = 0;
        int             nextFrame = 1;
        float           frac = 0;
        float           blendInSpeed = 0;
        float           blendOutSpeed = 0;
        float           holdTime = 0;
        int             state = 0;                              // 0 blending in, 1 holding, 2 blending out
    };
    struct zTMorphRandAni {
        float           timer = 0;                              // ms until the next start
        zCMorphAni*     ani = nullptr;
        float           intervalA = 0, varA = 0;
        float           intervalB = 0, varB = 0;
        float           probA = 0;
    };
    enum { zMORPH_BLEND_IN = 0, zMORPH_HOLD = 1, zMORPH_BLEND_OUT = 2 };
    // One listed vertex of an instance as the blend runs it: its place in
    // the animation's list and the mesh vertex (16 bits each where they fit:
    // the blend reads less).
    template <class T>
    struct zTBlendStep {
        T               entry;
        T               vert;
    };

                    zCMorphMesh();                              // no prototype, no mesh
    explicit        zCMorphMesh(zCMorphMeshProto* proto);
                    ~zCMorphMesh() override;
                    zCMorphMesh(const zCMorphMesh&) = delete;
    zCMorphMesh&    operator=(const zCMorphMesh&) = delete;

    static zCMorphMesh* Load(const zTEXT& fileName);            // null only without a prototype

    // zCVisual
    int             Render(zTRenderContext& renderContext) override;
    zAABB3D         GetBBox3D() override;
    zTEXT           GetVisualName() override;

    zCMorphAni*     FindAni(const zTEXT& name) const;
    void            StartAni(const zTEXT& name, float weight, float holdTime);
    void            StartAni(zCMorphAni* ani, float weight, float holdTime);   // hold -2: the ani's own
    void            StopAni(const zTEXT& name) { StopAni(FindAni(name)); }
    void            StopAni(zCMorphAni* ani);
    void            AddRandAni(zCMorphAni* ani, float intervalA, float varA, float intervalB, float varB, float probA);

    void            AdvanceAnis();                              // one frame of the frame clock
    void            ProcessRandAnis(float dt);
    void            CalcMorphedVerts();

    zCMorphMeshProto* GetProto() const { return morphProto; }
    zCMesh*         GetMesh() const { return morphMesh; }

    // The data, in this order.
    zCMorphMeshProto* morphProto = nullptr;
    zCMesh*         morphMesh = nullptr;
    zCMorphAni*     refShapeAni = nullptr;
    zCArray<zTMorphAniInst*> aniChannels;                       // by layer, ascending; owned
    zCArray<zTMorphRandAni> randAniList;

private:
    // The instance's eased weight, kept while its weight stays the same.
    struct zTBlendWeight {
        uint32_t        weightBits = 0;
        float           eased = 0;
    };
    // What one instance of the blend is worked out from.
    struct zTBlendKey {
        const zCMorphAni* ani;
        uint64_t        serial;
        const int32_t*  list;
        int             count;
    };

    void            DrawMesh(int clipFlags);
    bool            BlendPlanFits(int numVert) const;
    void            MakeBlendPlan(int numVert);
    void            RunBlendPlan(bool intoMesh, const zVEC3* ref, int numRef);
    void            PutBackOthers(const zVEC3* ref, int numRef);

    // The blend worked out for the instances in their order: each listed
    // vertex inside the mesh goes to one of four runs of its instance, by
    // whether an instance before it (or an earlier place of its list) blends
    // the vertex too and whether one after it does; the last one to blend a
    // vertex writes it into the mesh. Made again when the instances, their
    // animations or the mesh change.
    std::vector<zTBlendKey> blendKey;
    int             blendKeyVerts = -1;
    std::vector<zTBlendStep<uint16_t>> blendSteps;
    std::vector<zTBlendStep<int32_t>> blendWideSteps;           // instead, for larger meshes or lists
    std::vector<int> blendRuns;                                 // 4 runs an instance: their starts, and the end
    std::vector<uint16_t> blendedBits;                          // the vertices blended, 16 to a block
    uint64_t        blendStamp = 0;                             // new with every plan made in this run
    std::vector<zTBlendWeight> blendWeights;
    std::vector<float> morphVerts;                              // vertices blended again: 3 floats a vertex, one more
};

// The eased weight the morph blends with: the pairwise ease applied twice.
float zMorphEaseWeight(float w);

// The morph mesh's class list.
std::span<const zTClassEntry> zGetMorphMeshClassList();
