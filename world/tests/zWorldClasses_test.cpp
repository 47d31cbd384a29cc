// ============================================================================
//  zWorldClasses_test.cpp - the world layer's class records
// ============================================================================
#include "zWorldClasses.h"

#include "zAIBase.h"
#include "zVob.h"
#include "zVobTree.h"
#include "zVobWaypoint.h"

#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class zWorldClasses : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCTestVisualLoaders loaders;
};

TEST_F(zWorldClasses, VobClassesAreCreatedByNameWithTheirOwnRecordAndKind)
{
    struct Case { const char* name; const char* base; int type; bool hasVisual; };
    const Case cases[] = {
        { "zCVob",           "zCObject", zVOB_TYPE_NORMAL,     false },
        { "zCVobWaypoint",   "zCVob",    zVOB_TYPE_WAYPOINT,   true },
        { "zCVobSpot",       "zCVob",    zVOB_TYPE_SPOT,       false },
        { "zCVobStartpoint", "zCVob",    zVOB_TYPE_STARTPOINT, false },
        { "zCVobMarker",     "zCVob",    zVOB_TYPE_MARKER,     false },
    };
    for (const Case& c : cases) {
        zCClassDef* def = zCClassDef::GetClassDefByName(c.name);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->GetClassVersion(), 0) << c.name;
        ASSERT_NE(def->GetBaseClassDef(), nullptr) << c.name;
        EXPECT_EQ(def->GetBaseClassDef()->GetClassName(), c.base) << c.name;

        std::unique_ptr<zCObject> object(zCClassDef::CreateNewInstanceByName(c.name));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetClassDef(), def) << c.name;
        zCVob* vob = static_cast<zCVob*>(object.get());
        EXPECT_EQ(vob->vobType, c.type) << c.name;
        EXPECT_EQ(vob->visual != nullptr, c.hasVisual) << c.name;
    }
    zCVobWaypoint waypoint;
    EXPECT_EQ(waypoint.visual->visualKind, zVISUAL_KIND_MESH);
    EXPECT_EQ(waypoint.visual->GetVisualName(), "WAYPOINT.3DS");
}

TEST_F(zWorldClasses, AIBasesAreAbstractAndLinkedUnderTheirBases)
{
    ASSERT_NE(zCAIBase::classDef, nullptr);
    ASSERT_NE(zCAIBaseSound::classDef, nullptr);
    EXPECT_EQ(zCAIBase::classDef->GetBaseClassDef(), zCObject::classDef);
    EXPECT_EQ(zCAIBaseSound::classDef->GetBaseClassDef(), zCAIBase::classDef);
    EXPECT_EQ(zCAIBase::classDef->GetClassName(), "zCAIBase");
    EXPECT_EQ(zCAIBaseSound::classDef->GetClassName(), "zCAIBaseSound");
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCAIBase"), nullptr);
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCAIBaseSound"), nullptr);
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCVisual"), nullptr);
}

struct zCWanderAI : public zCAIBaseSound {
    static inline int deleted = 0;
    ~zCWanderAI() override { ++deleted; }
    void DoAI(zCVob*, int& deleteRequested) override { deleteRequested = 1; }
};

TEST_F(zWorldClasses, AnAIObjectDefaultsToNoPendingCollisionAndAgreesToCollide)
{
    zCWanderAI ai;
    EXPECT_EQ(ai.GetClassDef(), zCAIBaseSound::classDef);
    EXPECT_EQ(ai.HasPendingCollision(), 0);
    EXPECT_EQ(ai.CanCollideWith(nullptr), 1);
    zTCollisionReport report;
    int restart = 0;
    ai.OnCollision(report, restart);
    ai.ResolvePendingCollision(zVEC3(1.0f), restart);
    EXPECT_EQ(restart, 0);

    // The vob owns its AI object and deletes it through the base.
    zCWanderAI::deleted = 0;
    {
        zCVob vob;
        vob.ai = new zCWanderAI;
    }
    EXPECT_EQ(zCWanderAI::deleted, 1);
}

TEST_F(zWorldClasses, TheListOpensWithTheVob)
{
    const auto list = zGetWorldClassList();
    ASSERT_FALSE(list.empty());
    EXPECT_STREQ(list[0].className, "zCVob");
    for (const zTClassEntry& entry : list)
        EXPECT_EQ(entry.classVersion, 0) << entry.className;
}

// ---------------------------------------------------------------------------
//  The vob tree's nodes
// ---------------------------------------------------------------------------

TEST(zVobTreeNode, LinksChildrenInFrontAndCountsSubtreesWithSiblings)
{
    zCVobTreeNode root;
    zCVob* a = reinterpret_cast<zCVob*>(0x10);                  // nodes never look at their vobs
    zCVob* b = reinterpret_cast<zCVob*>(0x20);
    zCVob* c = reinterpret_cast<zCVob*>(0x30);
    zCVobTreeNode* na = root.AddChild(a);
    zCVobTreeNode* nb = root.AddChild(b);
    zCVobTreeNode* nc = root.AddChild(c);
    EXPECT_EQ(root.GetFirstChild(), nc);
    EXPECT_EQ(nc->GetNextChild(), nb);
    EXPECT_EQ(nb->GetNextChild(), na);
    EXPECT_EQ(nb->prev, nc);
    EXPECT_EQ(na->GetParent(), &root);
    na->AddChild(c)->AddChild(a);

    EXPECT_EQ(root.CountNodes(), 6);
    EXPECT_EQ(nc->CountNodes(), 5);                             // itself, b, a with its two below
    EXPECT_EQ(na->CountNodes(), 3);

    delete nb;                                                  // from the middle
    EXPECT_EQ(nc->GetNextChild(), na);
    EXPECT_EQ(na->prev, nc);
    delete nc;                                                  // the first child
    EXPECT_EQ(root.GetFirstChild(), na);
    EXPECT_EQ(na->prev, nullptr);
    EXPECT_EQ(root.CountNodes(), 4);
}

TEST(zVobTreeNode, CountsAndFreesLongSiblingChainsWithoutDeepRecursion)
{
    auto root = std::make_unique<zCVobTreeNode>();
    for (int i = 0; i < 200000; ++i)
        root->AddChild(nullptr);
    EXPECT_EQ(root->GetFirstChild()->CountNodes(), 200000);
    EXPECT_EQ(root->CountNodes(), 200001);
    root.reset();
}

} // namespace
