// Tests of the model prototype and its records: sharing, anis, samples, flags, tree print.
#include "zModelProto.h"
#include "zTestSupport.h"
#include "z3d.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// The tests build prototypes, anis and nodes directly in memory, with no script or export behind
// them, and check sharing by name, the sorted ani list, resampling, flags, ownership and the tree
// print. A new prototype starts with one reference, and the Release() that drops the last one
// deletes it along with the anis added to it. An ani made by NewAni() belongs to the test until
// AddAni() takes it, and must be deleted by the test if it is never added.
zCModelAni* NewAni(const char* name)
{
    zCModelAni* ani = new zCModelAni;
    ani->aniName = name;
    return ani;
}

TEST(ModelProto, LoadSharesByUpperCaseBaseName)
{
    zCModelPrototype* proto = new zCModelPrototype;
    proto->modelProtoName = "HUMANS";
    // Making a prototype puts it at the head of the global list, which is where Load() and
    // SearchByName() find it.
    EXPECT_EQ(zCModelPrototype::s_modelRoot, proto);
    // Directory and extension are dropped and the rest is compared in upper case, so
    // "anims\\humans.mds" finds HUMANS. The existing prototype is returned with one more
    // reference.
    EXPECT_EQ(zCModelPrototype::Load("anims\\humans.mds"), proto);
    EXPECT_EQ(proto->refCtr, 2);
    EXPECT_EQ(zCModelPrototype::Load("NOTLOADED.MDS"), nullptr);  // no script reader installed
    EXPECT_EQ(proto->Release(), 1);
    zCLogRecorder log;
    EXPECT_EQ(proto->Release(), 0);
    EXPECT_TRUE(log.Contains("D: MDL: Deleting ModelPrototype.."));
    EXPECT_EQ(zCModelPrototype::SearchByName("HUMANS"), nullptr);
}

TEST(ModelProto, AnisSortedGrowAndRefuseDuplicates)
{
    zCModelPrototype* proto = new zCModelPrototype;
    const int first = zCModelAni::s_aniIDCtr;
    std::vector<int> caps;
    for (int i = 0; i < 33; ++i) {
        // Names are added from S_100 down to S_68, so nearly every one has to be sorted in ahead
        // of others.
        proto->AddAni(NewAni(("S_" + std::to_string(100 - i)).c_str()));
        caps.push_back(proto->anis.numAlloc);
    }
    EXPECT_EQ(caps[0], 16);
    EXPECT_EQ(caps[16], 24);                                    // the 17th
    EXPECT_EQ(caps[24], 36);                                    // by half from 16 up
    EXPECT_EQ(proto->anis[0]->aniName, "S_100");
    // The order is by character, not by number: '1' comes before '6', so S_100 stands ahead of
    // S_68.
    EXPECT_EQ(proto->anis[1]->aniName, "S_68");
    // Ids follow the order of making, not the sorted place: S_100 was the first and S_80 the
    // twenty-first, which makes a difference of 20.
    EXPECT_EQ(proto->SearchAni("S_80")->aniID - proto->SearchAni("S_100")->aniID, 20);
    EXPECT_GE(proto->SearchAni("S_100")->aniID, first);
    // A search wants the full name; S_8 is only the beginning of several.
    EXPECT_EQ(proto->SearchAni("S_8"), nullptr);

    zCModelAni* shortName = NewAni("S_1");
    // As a signed char the byte E4 would be negative and sort before '1'; compared unsigned it is
    // 228 and sorts after it.
    zCModelAni* high = NewAni("S_\xE4");
    EXPECT_LT(zCModelPrototype::CompareAniNames(&shortName, &proto->anis[0]), 0);    // the shorter first
    EXPECT_GT(zCModelPrototype::CompareAniNames(&high, &shortName), 0);              // unsigned bytes
    delete shortName;
    delete high;

    zCModelAni* dup = NewAni("S_80");
    {
        zCFatalCapture fatal;
        EXPECT_THROW(proto->AddAni(dup), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("D: zModel(zCModelPrototype::AddAni): ani already defined: S_80"), std::string::npos);
    }
    EXPECT_EQ(proto->anis.numInArray, 34);                      // in before the report: the prototype frees it
    proto->Release();

    zCModelPrototype* wide = new zCModelPrototype;
    // Growing starts from whatever size is there: 32 is full after 32 anis, and the 33rd adds
    // half, which gives 48.
    wide->anis.Grow(32);
    for (int i = 0; i < 33; ++i)
        wide->AddAni(NewAni(("T_" + std::to_string(i)).c_str()));
    EXPECT_EQ(wide->anis.numAlloc, 48);
    wide->Release();
}

TEST(ModelProto, BuildSamplesReducesTheFrameRate)
{
    const int nodes = 2, frames = 10;
    std::vector<zMAT4> keys[nodes];
    zMAT4* keyArrays[nodes];
    for (int n = 0; n < nodes; ++n) {
        for (int f = 0; f < frames; ++f) {
            zMAT4 m = zMAT4::MakeIdentity();
            // x holds the frame and y the node, so a sample tells which key it was made from.
            m.SetTranslation(zVEC3(float(f), float(n), 0));
            keys[n].push_back(m);
        }
        keyArrays[n] = keys[n].data();
    }
    zCModelAni ani;
    ani.fpsRate = 30, ani.numFrames = frames, ani.numNodes = nodes;
    ani.BuildSamples(keyArrays, 25);
    EXPECT_EQ(ani.numFrames, 9);
    EXPECT_FLOAT_EQ(ani.fpsRate, 25);
    EXPECT_FLOAT_EQ(ani.fpsRateSource, 30);
    std::vector<int> source;
    for (int f = 0; f < ani.numFrames; ++f)
        source.push_back(int(ani.GetSample(f, 0).position.x));
    // Target frame f stands at f * 30 / 25 in the source: frame 4 is at 4.8 and frame 5 at 6, so 5
    // is passed over. Frame 8 is at 9.6; a further one would be at 10.8, beyond the last key 9.
    EXPECT_EQ(source, (std::vector<int>{ 0, 1, 2, 3, 4, 6, 7, 8, 9 }));
    EXPECT_FLOAT_EQ(ani.GetSample(3, 1).position.y, 1);
    EXPECT_FLOAT_EQ(ani.GetSample(3, 1).rotation.w, 1);

    zCModelAni same;
    same.fpsRate = 25, same.numFrames = frames, same.numNodes = nodes;
    same.BuildSamples(keyArrays, 25);
    // At equal rates nothing is reduced and all ten frames stay.
    EXPECT_EQ(same.numFrames, frames);
    EXPECT_FLOAT_EQ(same.fpsRateSource, 25);

    // Centring the root needs flag I.
    same.rootNodeIndex = 0;
    same.CenterRootXZ();
    EXPECT_FLOAT_EQ(same.GetSample(0, 0).position.x, 0);
    same.SetFlags("I");
    same.CenterRootXZ();
    // The root's x runs from 0 to 9 with its centre at 4.5, so the first frame moves to -4.5. The
    // other node keeps its position.
    EXPECT_FLOAT_EQ(same.GetSample(0, 0).position.x, -4.5f);
    EXPECT_FLOAT_EQ(same.GetSample(0, 1).position.x, 0);
}

TEST(ModelProto, FlagsAndBlending)
{
    zCModelAni ani;
    const struct { const char* text; int flags; } cases[] = { { "MR", 3 }, { "MREFI", 31 }, { "", 0 }, { "xyz", 0 }, { "E", 4 } };
    for (const auto& c : cases) {
        // The same ani is used for all cases, so the 0 after "MREFI" shows that SetFlags()
        // replaces the old flags and does not add to them.
        ani.SetFlags(c.text);
        EXPECT_EQ(ani.aniFlags, c.flags) << c.text;
    }
    ani.SetBlending(0, 0);
    // A blend time of 0 gives the largest speed instead of a division by zero. Other times give 1
    // / time, negative for blending out: 0.25 becomes -4.
    EXPECT_EQ(ani.blendInSpeed, FLT_MAX);
    EXPECT_EQ(ani.blendOutSpeed, -FLT_MAX);
    ani.SetBlending(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(ani.blendInSpeed, 2);
    EXPECT_FLOAT_EQ(ani.blendOutSpeed, -4);
}

TEST(ModelProto, AliasFreesNothingShared)
{
    zCModelAni base;
    base.numNodes = 1;
    base.nodeList = new zCModelNode*[1]{ nullptr };
    base.aniEvents = new zCModelAniEventRec[2];
    zCModelAni* alias = new zCModelAni;
    alias->aniType = zCModelAni::zMDL_ANI_TYPE_ALIAS;
    alias->nodeList = base.nodeList;
    alias->aniEvents = base.aniEvents;
    // The alias points at arrays that belong to base. Were they freed here, base would free them a
    // second time at the end of the test.
    delete alias;                                               // base still frees them once
}

TEST(ModelProto, PrintTreeAndEmptyChecksum)
{
    zCModelPrototype* proto = new zCModelPrototype;
    proto->CalcNodeListChecksum();
    EXPECT_EQ(proto->nodeListChecksum, 0u);
    zCModelNode* root = new zCModelNode;
    root->nodeName = "BIP01";
    zCModelNode* child = new zCModelNode;
    child->nodeName = "BIP01 HEAD";
    child->parent = root;
    proto->nodeList.Append(root);
    proto->nodeList.Append(child);
    // AddChild() returns the new entry, so the second call hangs the child below root; the print
    // shows it as two more blanks of indent.
    proto->meshTreeRoot.AddChild(root)->AddChild(child);
    zCLogRecorder log;
    proto->PrintTree();
    EXPECT_TRUE(log.Contains("- %."));
    EXPECT_TRUE(log.Contains("  - BIP01 (root)."));
    EXPECT_TRUE(log.Contains("    - BIP01 HEAD."));
    zCArray<zCModelNode*> meshNodes;
    proto->CollectMeshNodes(meshNodes);
    EXPECT_EQ(meshNodes.numInArray, 0);
    proto->Release();
}

TEST(ModelProto, ReleaseBelowOneIsFatal)
{
    zCModelPrototype* proto = new zCModelPrototype;
    proto->refCtr = 0;
    zCFatalCapture fatal;
    EXPECT_THROW(proto->Release(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("Reference-Ctr not zero !"), std::string::npos);
    // The throw left the prototype undeleted. With the counter put back to 1 the normal release
    // can free it.
    proto->refCtr = 1;
    proto->Release();
}

TEST(VisualLOD, AppendNextLODLinksBothWays)
{
    zCMesh* a = new zCMesh;
    zCMesh* b = new zCMesh;
    zCMesh* c = new zCMesh;
    c->nextLODVisual = a;                                       // stale: cleared when appended
    a->AppendNextLOD(b);
    // The new mesh goes to the end of the chain, behind b, not directly behind a. Had c kept its
    // old link to a, the chain would now be a ring.
    a->AppendNextLOD(c);
    a->AppendNextLOD(b);                                        // already in the chain: nothing
    a->AppendNextLOD(nullptr);
    EXPECT_EQ(a->nextLODVisual, b);
    EXPECT_EQ(b->nextLODVisual, c);
    EXPECT_EQ(c->nextLODVisual, nullptr);
    EXPECT_EQ(c->prevLODVisual, b);
    EXPECT_EQ(b->prevLODVisual, a);
    a->Release();
    b->Release();
    c->Release();
}

} // namespace
