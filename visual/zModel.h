// ============================================================================
//  zModel.h - the animated model visual
//
//  A zCModel is the per-vob instance of a shared zCModelPrototype: one node
//  state per prototype node, one ani instance per prototype ani, references to
//  the prototype's soft skins and the per-frame animation state. Anis are
//  started, queued, replaced and faded per layer (zModel_Ani.cpp); each node
//  keeps up to six ani entries whose weights cross-fade (zModel_Blend.cpp);
//  ProcessAniFrame advances the frames, blends and hands the root motion to
//  the owner vob (zModel_Frame.cpp). Main thread only.
//
//  Character, NPC and fight code read and write some fields directly; those
//  stay public.
// ============================================================================
#pragma once

#include "zModelProto.h"
#include "zPrefetch.h"
#include "zVisual.h"

#include <cstdint>
#include <span>
#include <vector>

class zCBspVob;
class zCModel;
class zCModelNodeState;
class zCTexture;
class zCView;
class zCVob;
class zCVobTreeNode;

// ----------------------------------------------------------------------------
//  zCModelAniInst - one model's state of one ani; the handle game code keeps
// ----------------------------------------------------------------------------
class zCModelAniInst {
public:
    struct zTRandAni {
        zCModelAni*     ani = nullptr;
        zCModelAniInst* aniInst = nullptr;
        int             weight = 0;
    };
    enum { zMDL_ANIINST_ACTIVE = 1, zMDL_ANIINST_FADING = 2 };

                    zCModelAniInst(zCModelAni* ani, zCModel* model);
                    zCModelAniInst(const zCModelAniInst&) = delete;
    zCModelAniInst& operator=(const zCModelAniInst&) = delete;

    void            AddRandomAniEntry(zCModelAniInst* inst, int weight);
    void            SetDirection(int mode);                     // 0 forward, 1 backward, 2 by the half
    float           GetProgress() const;
    void            SetProgress(float p);
    void            SetCombineXY(float x, float y) { combineX = x; combineY = y; }
    void            CombineAni(zCModel* model, int frameA, int frameB);

    bool            IsActive() const { return (flags & zMDL_ANIINST_ACTIVE) != 0; }
    bool            IsFadingOut() const { return (flags & zMDL_ANIINST_FADING) != 0; }
    float           GetBlendInSpeed() const { return blendInOverride != 0 ? blendInOverride : protoAni->blendInSpeed; }
    float           GetBlendOutSpeed() const { return blendOutOverride != 0 ? blendOutOverride : protoAni->blendOutSpeed; }

    // The data, in this order.
    zCArray<zTRandAni> randAniList;
    float           randAniFreq = 1.0f;
    float           randAniTimer = 0;
    int             randAniProbSum = 0;
    zCModelAni*     protoAni = nullptr;
    zCModelAniInst* nextAni = nullptr;
    int             direction = 1;
    float           actFrame = 0;
    uint8_t         aniEventIndex = 0;
    float           combineX = 0.5f;
    float           combineY = 0.5f;
    uint8_t         flags = 0;
    zCModelAniInst* queueAni = nullptr;
    float           blendInOverride = 0;
    float           blendOutOverride = 0;
    zVEC3           rootPosStart = zVEC3(0, 0, 0);
    zVEC3           rootPosLast = zVEC3(0, 0, 0);
    zQUAT           rootRotLast = zQUAT(0, 0, 0, 0);
    zQUAT           rootRotCurrent = zQUAT(0, 0, 0, 0);
    zQUAT           rootRotBase = zQUAT(0, 0, 0, 1);
    int             firstFrame = 1;
    float           rootWeight = 0;
    int             rootStepInterp = 0;                         // this frame's root step was interpolated
};

// ----------------------------------------------------------------------------
//  zCModelTexAniState - texture-animation frames of one node's textures
// ----------------------------------------------------------------------------
class zCModelTexAniState {
public:
    enum { zMDL_TEXANI_CHANNELS = 3, zMDL_TEXANI_MAX_TEX = 4 };
    void            BuildTexListFromMesh(zCMesh* mesh);         // also sets the materials' model lighting
    int             ListTextures(zCMesh* mesh);                 // the first four distinct; returns how many there are
    void            SetFrame(int channel, int frame, const zTEXT& filter);     // every listed texture the filter names
    void            ApplyFrames() const;                        // onto the listed textures, for the next draw
    void            Clear() { numNodeTex = 0; }

    int             actAniFrames[zMDL_TEXANI_CHANNELS][zMDL_TEXANI_MAX_TEX] = {};
    zCTexture*      nodeTexList[zMDL_TEXANI_MAX_TEX] = {};
    int             numNodeTex = 0;
};

// ----------------------------------------------------------------------------
//  zTModelNodeFrame - what the per-frame advance touches of a node with one
//  steady entry: the entry count, the moving mark, the parent and the local
//  transform it writes. A model keeps these of all its nodes side by side in
//  one array, in the node list's order, so that its frame streams through
//  them (a few lines per model) instead of picking one line out of each node
//  state. The node state reaches its own through the members of the same
//  names.
// ----------------------------------------------------------------------------
struct zTModelNodeFrame {
    int             numNodeAnis = 0;
    int             weightsMoving = 0;                          // an entry may have a blend speed; 0: none has
    zCModelNodeState* parentNode = nullptr;
    zMAT4           trafo;                                      // local: relative to the parent
};

// ----------------------------------------------------------------------------
//  zCModelNodeState - one model's state of one node
//
//  Its per-frame fields lie in the model's array (zTModelNodeFrame); one made
//  on its own keeps them itself. The entries follow the links to them, so a
//  node that blends several entries starts its entry list on its first line.
// ----------------------------------------------------------------------------
class alignas(64) zCModelNodeState {
public:
    enum { zMDL_MAX_ANIS_PER_NODE = 6 };
    enum { zMDL_NODEANI_BLENDIN = 0, zMDL_NODEANI_FULL = 1, zMDL_NODEANI_BLENDOUT = 2 };
    struct zTNodeAni {
        zCModelAniInst* modelAni = nullptr;
        float           weight = 0;
        float           weightSpeed = 0;
        int             blendState = 0;
        zQUAT           quat = zQUAT(0, 0, 0, 1);
    };

                    zCModelNodeState() : zCModelNodeState(nullptr) {}  // its frame fields its own
    explicit        zCModelNodeState(zTModelNodeFrame* frame);  // a model's: frame is its slot in the model's array
                    ~zCModelNodeState();                        // releases the visual
                    zCModelNodeState(const zCModelNodeState&) = delete;
    zCModelNodeState& operator=(const zCModelNodeState&) = delete;

    void            SetNodeVisual(zCVisual* newVisual, int buildTexList);
    const zTEXT&    GetNodeName() const { return protoNode->nodeName; }

    // The ani entries.
    void            AddAni(zCModelAniInst* inst);
    void            RemoveAni(zCModelAniInst* inst);
    void            UpdateMasterAni();
    void            BlendOutAni(zCModelAniInst* inst);
    int             FindAni(const zCModelAniInst* inst) const;
    void            CalcWeights(zCModel* model);
    void            AddWeight(int index, float delta);
    void            CalcBlending(zCModel* model);

    // The data. The first four are the node's slot in the frame array.
private:
    zTModelNodeFrame* ownFrame = nullptr;                       // a node state made on its own: its slot
public:
    int&            numNodeAnis;
    int&            weightsMoving;
    zCModelNodeState*& parentNode;
    zMAT4&          trafo;
    zTNodeAni       nodeAniList[zMDL_MAX_ANIS_PER_NODE];
    int             masterAni = -1;
    zCModelNode*    protoNode = nullptr;
    zCVisual*       nodeVisual = nullptr;
    zMAT4           trafoObjToCam;                              // composed: camera, world or model space
    zAABB3D         bbox3D{};
    zCModelTexAniState texAniState;
};

// ----------------------------------------------------------------------------
//  zCModel
// ----------------------------------------------------------------------------
class zCModel : public zCVisual {
    zCLASS_DECLARATION(zCModel)
public:
    enum { zMDL_MAX_ANIS_PARALLEL = 6, zMDL_ANI_HISTORY = 16, zMDL_VELRING = 8 };
    enum { zMDL_STARTANI_DEFAULT = 0, zMDL_STARTANI_CONT = 1, zMDL_STARTANI_FORCE = 2 };

                    zCModel();                                  // empty: no prototype, no nodes, no anis
    explicit        zCModel(zCModelPrototype* proto);
                    ~zCModel() override;                        // releases the base prototype's reference
                    zCModel(const zCModel&) = delete;
    zCModel&        operator=(const zCModel&) = delete;

    // zCVisual
    int             Render(zTRenderContext& renderContext) override;
    bool            HasLocalBBox() const override { return true; }
    zAABB3D         GetBBox3D() override { return bbox3D; }
    zOBB3D*         GetOBBox3D() override { return nullptr; }
    zTEXT           GetVisualName() override;
    bool            IsFinished() override { return false; }
    void            SetOwnerVob(zCVob* vob) override { homeVob = vob; }
    bool            CanTestVisibility() override { return true; }
    void            ApplyLights(const zCArray<zCBspVob*>& lights, const zMAT4* trafoObjToWorld) override;

    // Nodes
    zCModelNodeState* FindNode(const zTEXT& name) const;
    zCModelAniInst* GetAniInst(const zTEXT& name) const;
    zMAT4           CalcNodeToModelTrafo(const zCModelNodeState* node) const;
    void            UpdateNodeTrafosWorld();
    zAABB3D         GetNodeBBox3D(zCModelNodeState* node);
    void            CalcModelBBox3D();
    void            SetModelScale(const zVEC3& scale);
    void            AssignNodeVisual(zCModelNodeState* node, zCVisual* visual, int buildTexList);
    // Node states by their node name, soft skins by their mesh name.
    void            SetMeshTexAniFrame(int channel, int frame, const zTEXT& include, const zTEXT& exclude,
                                       const zTEXT& filter);
    // The soft skins: a prototype's skins are shared, so the frames this
    // model shows on them are its own, one state per skin.
    void            AddSoftSkin(zCMeshSoftSkin* skin);          // takes over one reference
    void            RemoveSoftSkins();                          // every one released
    zVEC3           GetVelocity() const;

    // Playback (zModel_Ani.cpp)
    void            StartAni(const zTEXT& name, int startMode);
    void            StartAniInst(zCModelAniInst* inst, int startMode);
    void            StopAniInst(zCModelAniInst* inst, int removeFromActive = 1);
    void            BlendOutAni(zCModelAniInst* inst);
    void            StopAnisOfLayers(int minLayer, int maxLayer);
    void            FadeOutAnisOfLayers(int minLayer, int maxLayer);
    int             IsAniActiveByName(const zTEXT& name) const;
    int             IsAniActiveAlone(const zCModelAniInst* inst) const;
    int             IsAniActiveAloneByName(const zTEXT& name) const { return IsAniActiveAlone(GetAniInst(name)); }
    void            EnableRandomAnis(int on);

    // Events, overlays and mesh libraries (zModelEvents.cpp)
    void            DoAniEvents(zCModelAniInst* inst);          // fires what has become due
    void            ApplyOverlayMds(const zTEXT& mdsName);
    void            ApplyModelProtoOverlay(zCModelPrototype* proto);
    void            RemoveOverlayMds(const zTEXT& mdsName);
    void            RemoveModelProtoOverlay(zCModelPrototype* proto);
    void            ResolveAniInstLinks();
    void            ApplyMeshLib(const zTEXT& name, int removeOld = 0);
    void            AddMeshLibAni(zCModelAniInst* inst, zCModelNodeMeshList* lib);
    void            RemoveMeshLibAni(zCModelAniInst* inst);
    void            ApplyMeshLibs();
    // The set-mesh library this model loaded for an ani; null before its first set-mesh event.
    zCModelNodeMeshList* GetAniMeshLib(const zCModelAni* ani) const;

    // The frame (zModel_Frame.cpp)
    void            ProcessAniFrame();
    // Asks for the active instances and the first node slots, waiting for
    // none: for a model whose frame comes next, while another runs.
    [[gnu::always_inline]] inline void PrefetchFrameAhead() const;
    void            HandleAniEnd(zCModelAniInst* inst, int& wrapped);
    void            BlendRootMotion();
    void            BlendNodes();

    // Drawing, lighting, node hits and debug output (zModel_Render.cpp)
    int             RenderSoftSkin(zCMeshSoftSkin* skin, int clipFlags);
    void            AddAttachedVob(zCVobTreeNode* vobNode, zCModelNodeState* node);
    void            UpdateAttachedVobs();                       // attached vobs follow their nodes
    void            PrelightNodes();
    void            SetDynamicLightMode(int mode);
    void            CollectNodesHitByNode(zCModel* srcModel, zCModelNodeState* srcNode, const zMAT4& trafoToSrcModel,
                                          zCArray<zCModelNodeState*>& nodesHit);
    void            GetNodeWeightRange(const zCModelAniInst* inst, float& weightMin, float& weightMax) const;
    void            PrintActiveAnis(int x, int y, zCView* view = nullptr) const;    // null: the screen view
    void            PrintDebugLines(int x, zCView* view = nullptr) const;

    // An effect vob attached under the owner vob at a node.
    struct zTAttachedVob {
        zCVobTreeNode*  vobNode = nullptr;
        zCModelNodeState* nodeState = nullptr;
    };

    // The data, in this order (public: character and NPC code use them).
    struct zTPfxHandle {
        zCVob*          vob = nullptr;
        float           key = 0;
    };
    struct zTMeshLibAni {
        zCModelAniInst* aniInst = nullptr;
        zCModelNodeMeshList* meshLib = nullptr;
    };
    struct zTAniMeshLib {                                       // owned: one per ani that set meshes on this model
        const zCModelAni* ani = nullptr;
        zCModelNodeMeshList* meshLib = nullptr;
    };
    zCArray<zTAttachedVob> attachedVobList;
    zCArray<zTPfxHandle> pfxHandleList;
    zCArray<zTMeshLibAni> meshLibList;                          // ordered by the ani's layer
    zCArray<zTAniMeshLib> aniMeshLibList;
    int             nodeWorldFrame = 0;
    zCVob*          homeVob = nullptr;
    zCArray<zCModelPrototype*> modelProtoList;
    zCArray<zCModelNodeState*> nodeList;
    zCModelNodeMeshList defaultMeshLib;
    zCArray<zCMeshSoftSkin*> meshSoftSkinList;                 // changed only by AddSoftSkin / RemoveSoftSkins
    std::vector<zCModelTexAniState> softSkinTexAniList;         // in step with meshSoftSkinList
    int             numActiveAnis = 0;
    zCModelAniInst* aniChannels[zMDL_MAX_ANIS_PARALLEL] = {};
    zCArray<zCModelAniInst*> aniInstList;                      // sorted by ani name
    int             randomAnisEnabled = 1;
    zCArray<zCModelAniEventRec*> occuredAniEvents;
    int             eventsTaken = 0;
    zAABB3D         bbox3D{};
    zAABB3D         bbox3DLocalFixed{};
    zAABB3D         bbox3DCollDet{};
    int             smoothAnis = 1;
    int             dynLightMode = 0;
    int             isFlying = 0;                               // flag F active
    int             isVisible = 1;                              // the last render drew something
    float           modelDistToCam = 0;
    zVEC3           modelScale = zVEC3(1, 1, 1);
    int             modelScaleOn = 0;
    zVEC3           rootPosTransScale = zVEC3(1, 1, 1);
    zVEC3           rootPosLocal = zVEC3(0, 0, 0);
    zVEC3           vobTrans = zVEC3(0, 0, 0);                  // root translation delta
    zQUAT           vobRot = zQUAT(0, 0, 0, 0);                 // root rotation delta
    int             vobRotValid = 0;
    zVEC3           lastLargeDelta = zVEC3(0, 0, 0);
    int             velocityIndex = 0;
    zVEC3           velocityRing[zMDL_VELRING] = {};
    zCModelAni*     aniHistory[zMDL_ANI_HISTORY] = {};

    // Switch of the skeleton drawing ("ZTOGGLE MODELSKELETON").
    static int      s_drawSkeleton;
    // What the skeleton labels and the debug printouts ask of the 2D layer,
    // which the program installs (tests record through it). Without a
    // PrintText nothing is printed.
    struct zTPrintCalls {
        void        (*PrintText)(zCView* view, int x, int y, const zTEXT& text) = nullptr;
        int         (*GetFontHeight)(zCView* view) = nullptr;
    };
    static zTPrintCalls s_printCalls;

    zCModelPrototype* GetBaseProto() const { return modelProtoList.GetNumInArray() > 0 ? modelProtoList[0] : nullptr; }

private:
    zCModelNodeState* nodeStateBlock = nullptr;                 // the node states nodeList points into
    zTModelNodeFrame* nodeFrameBlock = nullptr;                 // their frame fields, in the same order
    int             numNodeStates = 0;                          // in each block

    void            StartEventPfx(const zCModelAniEventRec& ev);
    void            StopEventPfx(float key);
    void            ReplaceAniInst(int index, zCModelAni* ani); // random-ani state kept, old instance deleted
    int             GetAniInstIndex(const zTEXT& name) const;
    void            AddToHistory(zCModelAni* ani);
    void            RenderNodeList(zTRenderContext& renderContext, const zMAT4& objToCam);
    void            DrawNodeSkeleton(const zCModelNodeState* node) const;
    void            LightNodes(const zMAT4& base, const zCArray<zCBspVob*>* lights);
    void            RemoveActive(int index);
    static constexpr int kFramePrefetchNodes = 8;               // node states the frame asks for ahead
    void            PrefetchFrameData() const;
    void            ProcessAniNodes(zCModelAniInst* inst, int frame, int nextFrame, bool interp, bool wrapped,
                                    float t, bool move);
    void            RootMotionStep(zCModelAniInst* inst, zCModelNodeState* node, int entry, int sample, int frame,
                                   int nextFrame, bool interp, bool wrapped, float t, const zQUAT& rot);
    friend class zCModelNodeState;
};

// Forced inline: a call to a function that only prefetches may be dropped
// as free of effects.
inline void zCModel::PrefetchFrameAhead() const
{
    // Every line of each active instance: the frame reads its frame state,
    // its links and its root fields, which lie on different lines.
    for (int a = 0; a < numActiveAnis; a++)
        zPrefetchLinesForWrite(aniChannels[a], sizeof(zCModelAniInst));
    const int numNodes = nodeList.GetNumInArray();
    for (int i = 0; i < kFramePrefetchNodes && i < numNodes; i++)
        __builtin_prefetch(&nodeFrameBlock[i], 1);
}

// The eased weight of a pairwise cross-fade: (sin(t*pi - pi/2) + 1) / 2.
float zMdlEaseWeight(float t);

// The model's class list.
std::span<const zTClassEntry> zGetModelClassList();
