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

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Google Test builds a new fixture for each test. Its members are constructed in the order written
// and destroyed in reverse, so classes is there before loaders and outlasts it.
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
        // The record is looked up by name first, and the object created from the same name must
        // report that very record. An object reporting its base's record would fail here.
        zCClassDef* def = zCClassDef::GetClassDefByName(c.name);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->GetClassVersion(), 0) << c.name;
        ASSERT_NE(def->GetBaseClassDef(), nullptr) << c.name;
        EXPECT_EQ(def->GetBaseClassDef()->GetClassName(), c.base) << c.name;

        std::unique_ptr<zCObject> object(zCClassDef::CreateNewInstanceByName(c.name));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetClassDef(), def) << c.name;
        // The cast is unchecked. It holds because the table names just zCVob and classes derived
        // directly from it; a row for another kind of class would break it.
        zCVob* vob = static_cast<zCVob*>(object.get());
        EXPECT_EQ(vob->vobType, c.type) << c.name;
        EXPECT_EQ(vob->visual != nullptr, c.hasVisual) << c.name;
    }
    zCVobWaypoint waypoint;
    EXPECT_EQ(waypoint.visual->visualKind, zVISUAL_KIND_MESH);
    EXPECT_EQ(waypoint.visual->GetVisualName(), "WAYPOINT.3DS");
}

// An abstract class has a record with a name and a base, but creating an instance by that name
// returns null. Callers that create by name must therefore check the result.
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

// This type has no class record of its own, so GetClassDef answers with that of zCAIBaseSound. The
// static counter outlives the objects and shows whether the derived destructor ran.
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
    // Neither default handler touches restart, so it keeps the 0 it was given.
    ai.OnCollision(report, restart);
    ai.ResolvePendingCollision(zVEC3(1.0f), restart);
    EXPECT_EQ(restart, 0);

    // The vob owns its AI object and deletes it through the base.
    zCWanderAI::deleted = 0;
    {
        zCVob vob;
        vob.ai = new zCWanderAI;
    }
    // The count is 1 for the AI object the vob deleted at the end of the inner scope. The local ai
    // above is still alive here and adds to the count only after this check.
    EXPECT_EQ(zCWanderAI::deleted, 1);
}

TEST_F(zWorldClasses, TheListOpensWithTheVob)
{
    const auto list = zGetWorldClassList();
    // The assertion stops the test on an empty list, since the next line reads its first entry.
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
    // New children go in front, so after three calls the order is nc, nb, na.
    zCVobTreeNode* na = root.AddChild(a);
    zCVobTreeNode* nb = root.AddChild(b);
    zCVobTreeNode* nc = root.AddChild(c);
    EXPECT_EQ(root.GetFirstChild(), nc);
    EXPECT_EQ(nc->GetNextChild(), nb);
    EXPECT_EQ(nb->GetNextChild(), na);
    EXPECT_EQ(nb->prev, nc);
    EXPECT_EQ(na->GetParent(), &root);
    // AddChild returns the new node, so the second call adds a grandchild below the first rather
    // than another child of na.
    na->AddChild(c)->AddChild(a);

    // The root, its three children and the two nodes below na make 6.
    EXPECT_EQ(root.CountNodes(), 6);
    EXPECT_EQ(nc->CountNodes(), 5);                             // itself, b, a with its two below
    EXPECT_EQ(na->CountNodes(), 3);

    // Deleting a node takes it out of the sibling chain first, so nc and na become neighbours and
    // the siblings themselves survive.
    delete nb;                                                  // from the middle
    EXPECT_EQ(nc->GetNextChild(), na);
    EXPECT_EQ(na->prev, nc);
    delete nc;                                                  // the first child
    EXPECT_EQ(root.GetFirstChild(), na);
    EXPECT_EQ(na->prev, nullptr);
    // What remains is the root, na and the two nodes below it.
    EXPECT_EQ(root.CountNodes(), 4);
}

// Every node's last child is the end of its chain of children, and the
// chain read backwards from it is the chain read forwards, reversed.
void ExpectBothEndsAgree(const zCVobTreeNode& parent, const char* step)
{
    std::vector<const zCVobTreeNode*> forwards, backwards;
    for (const zCVobTreeNode* n = parent.GetFirstChild(); n; n = n->GetNextChild())
        forwards.push_back(n);
    for (const zCVobTreeNode* n = parent.GetLastChild(); n; n = n->prev)
        backwards.insert(backwards.begin(), n);
    // A parent without children must give null at both ends, so the empty chain is checked as
    // well.
    EXPECT_EQ(parent.GetLastChild(), forwards.empty() ? nullptr : forwards.back()) << step;
    EXPECT_EQ(backwards, forwards) << step;
}

TEST(zVobTreeNode, TheLastChildFollowsEveryInsertUnlinkMoveAndDelete)
{
    std::mt19937 random(7);
    zCVobTreeNode root;
    std::vector<zCVobTreeNode*> parents{ &root };
    // Unlinked nodes have no parent that would free them, so this list has to. They also stay in
    // parents, so they can still gain and lose children while loose.
    std::vector<zCVobTreeNode*> loose;                          // unlinked, owned here
    auto chainOf = [](const zCVobTreeNode* parent) {
        std::vector<zCVobTreeNode*> chain;
        for (zCVobTreeNode* n = parent->GetFirstChild(); n; n = n->GetNextChild())
            chain.push_back(n);
        return chain;
    };
    auto anyLinked = [&]() -> zCVobTreeNode* {
        const std::vector<zCVobTreeNode*> chain = chainOf(parents[random() % parents.size()]);
        return chain.empty() ? nullptr : chain[random() % chain.size()];
    };
    for (int step = 0; step < 3000; step++) {
        const char* what = "";
        switch (random() % 6) {
        case 0:
        case 1:
            what = "add";
            // New nodes go below one of the first four entries only. That gives a few long chains,
            // where front, middle and end positions all occur, instead of many short ones.
            parents.push_back(parents[random() % std::min<size_t>(parents.size(), 4)]->AddChild(nullptr));
            break;
        case 2:
            what = "unlink";
            if (zCVobTreeNode* n = anyLinked()) {
                n->Unlink();
                loose.push_back(n);
            }
            break;
        case 3:
            what = "insert";
            if (!loose.empty()) {
                zCVobTreeNode* n = loose.back();
                loose.pop_back();
                // A loose node goes back under the root, which itself has no parent. This way it
                // cannot end up below one of its own descendants.
                root.InsertChildFront(n);
            }
            break;
        case 4:
            what = "move";
            // Both nodes come from the same chain and may be the same one, so MoveAfter is also
            // tried with a node and itself.
            if (const std::vector<zCVobTreeNode*> chain = chainOf(parents[random() % parents.size()]); !chain.empty())
                chain[random() % chain.size()]->MoveAfter(chain[random() % chain.size()]);
            break;
        case 5:
            what = "delete";
            // The choice falls on a linked node, so nothing in loose can be deleted here and then
            // freed a second time at the end.
            if (zCVobTreeNode* n = anyLinked()) {
                // The node goes with its subtree: no parent list may keep them.
                std::vector<zCVobTreeNode*> gone{ n };
                // The list grows while it is walked, which collects the subtree level by level.
                // Indexes are used because push_back may move the elements and invalidate
                // iterators.
                for (size_t i = 0; i < gone.size(); i++)
                    for (zCVobTreeNode* c = gone[i]->GetFirstChild(); c; c = c->GetNextChild())
                        gone.push_back(c);
                for (zCVobTreeNode* g : gone)
                    std::erase(parents, g);
                delete n;
            }
            break;
        }
        for (const zCVobTreeNode* parent : parents)
            ExpectBothEndsAgree(*parent, what);
        for (const zCVobTreeNode* n : loose)
            ExpectBothEndsAgree(*n, what);
        // Stopping at the first failure matters, because walking or deleting through damaged links
        // could loop or crash.
        if (HasFailure())
            return;
    }
    for (zCVobTreeNode* n : loose)
        delete n;
}

TEST(zVobTreeNode, CountsAndFreesLongSiblingChainsWithoutDeepRecursion)
{
    // The root is on the heap so that reset runs its destructor inside the test. With one call per
    // sibling, counting or freeing would nest 200000 calls deep and could exhaust the stack.
    auto root = std::make_unique<zCVobTreeNode>();
    for (int i = 0; i < 200000; ++i)
        root->AddChild(nullptr);
    EXPECT_EQ(root->GetFirstChild()->CountNodes(), 200000);
    EXPECT_EQ(root->CountNodes(), 200001);
    root.reset();
}

} // namespace
