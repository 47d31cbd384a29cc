// ============================================================================
//  zModelTestKit.h - prototypes built in code for the model tests
//
//  zCModelProtoBuilder makes a prototype of a root with children (node i > 0
//  hangs under node parentOf[i]) and adds anis whose samples come from small
//  functions of (frame, node). The builder releases its prototype at the end;
//  a model made with MakeModel holds its own reference.
// ============================================================================
#pragma once

#include "zFrameClock.h"
#include "zModel.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// Builds skeletons and animations in memory, so a model test needs no asset files. A test fills in
// a spec, the builder samples its two functions for every frame and node and adds the ani to one
// shared prototype, and MakeModel links the anis by name before it creates a model. The helpers
// here supply rotations about Y, from the sine and cosine of half the angle, and a frame time set
// by hand.
inline zQUAT zTestQuatY(float radians)
{
    return zQUAT(0, std::sin(radians * 0.5f), 0, std::cos(radians * 0.5f));
}

inline void zTestSetFrameTime(float ms)
{
    // The integer copy drops the fraction: 16.6 ms is stored as 16 here and as 16.6 in the float
    // field.
    zframeClock.frameTime = uint32_t(ms);
    zframeClock.frameTimeFloat = ms;
}

struct zTTestAni {
    const char*     name = "S_RUN";
    int             layer = 1;
    int             frames = 10;
    float           fps = 25;
    const char*     flags = "";
    const char*     next = nullptr;                             // the ani's own name: loops
    float           blendIn = std::numeric_limits<float>::max();
    float           blendOut = -std::numeric_limits<float>::max();
    int             type = zCModelAni::zMDL_ANI_TYPE_NORMAL;
    std::function<zQUAT(int frame, int node)> rot = [](int, int) { return zQUAT(0, 0, 0, 1); };
    std::function<zVEC3(int frame, int node)> pos = [](int, int) { return zVEC3(0, 0, 0); };
};

class zCModelProtoBuilder {
public:
    explicit zCModelProtoBuilder(std::vector<int> parentOf = { -1, 0, 0 }, const char* name = "FIGTEST")
    {
        proto = new zCModelPrototype;
        proto->modelProtoName = name;
        for (size_t i = 0; i < parentOf.size(); i++) {
            zCModelNode* node = new zCModelNode;
            node->nodeName = i == 0 ? zTEXT("BIP01") : zTEXT("BIP01 N") + zTEXT(int(i));
            node->trafo = zMAT4::MakeIdentity();
            // A parent must come earlier in the list than its child, because its node is looked up
            // among those already appended. The default { -1, 0, 0 } gives a root with two
            // children.
            node->parent = parentOf[i] >= 0 ? proto->nodeList[parentOf[i]] : nullptr;
            proto->nodeList.Append(node);
        }
        proto->bbox3D.mins = zVEC3(-10, 0, -10);
        proto->bbox3D.maxs = zVEC3(10, 100, 10);
        proto->bbox3DCollDet = proto->bbox3D;
    }
    ~zCModelProtoBuilder() { proto->Release(); }

    zCModelAni*     Add(const zTTestAni& spec)
    {
        zCModelAni* ani = new zCModelAni;
        ani->aniName = spec.name;
        ani->ascName = zTEXT(spec.name) + ".ASC";
        ani->aniType = spec.type;
        ani->layer = spec.layer;
        ani->blendInSpeed = spec.blendIn;
        ani->blendOutSpeed = spec.blendOut;
        ani->SetFlags(spec.flags);
        ani->fpsRate = spec.fps;
        ani->numFrames = spec.frames;
        ani->numNodes = proto->nodeList.GetNumInArray();
        ani->rootNodeIndex = 0;
        if (spec.next)
            ani->nextAniName = spec.next;
        // The index list is the identity, so sample column k belongs to prototype node k.
        for (int k = 0; k < ani->numNodes; k++)
            ani->nodeIndexList.Append(k);
        if (spec.type != zCModelAni::zMDL_ANI_TYPE_BATCH && spec.frames > 0) {
            // One block holds a sample for each frame and node: 10 frames of 3 nodes make 30.
            // Batch anis and those without frames get no block.
            ani->aniSamples = new zTMdl_AniSample[size_t(spec.frames * ani->numNodes)];
            for (int f = 0; f < spec.frames; f++)
                for (int k = 0; k < ani->numNodes; k++)
                    ani->GetSample(f, k) = zTMdl_AniSample{ spec.rot(f, k), spec.pos(f, k) };
        }
        proto->AddAni(ani);
        return ani;
    }
    // Next links by name, once every ani is added.
    void            Link()
    {
        // An ani may name one added after it, so names are resolved in a separate pass. Anis added
        // after a MakeModel call stay unlinked until the next pass.
        for (int i = 0; i < proto->anis.GetNumInArray(); i++)
            if (!proto->anis[i]->nextAniName.empty())
                proto->anis[i]->nextAni = proto->SearchAni(proto->anis[i]->nextAniName);
    }
    zCModel*        MakeModel()
    {
        Link();
        // The count goes up before the model is made, since the builder's destructor gives up only
        // the builder's own reference.
        proto->refCtr++;
        return new zCModel(proto);
    }

    zCModelPrototype* proto = nullptr;
};
