// ============================================================================
//  oMob_test.cpp - the scripted mob: binding, hits and destruction, the
//  global list, reactions, archives and the text form
// ============================================================================
#include "oItemTestKit.h"

#include "zArchiveRoundTrip.h"
#include "zDisk_File.h"

namespace {

// The differences between the four instances drive the tests. MOB_CRATE has a second mesh to show
// once destroyed, and MOB_BARREL has a material that is refused. MOB_STONE and MOB_FRAIL both have
// 0 hit points, but MOB_STONE, with flag 512, outlasts every hit in the table, while MOB_FRAIL
// goes at 1 damage.
const char* const kMobs = R"(
instance MOB_CRATE (C_MOB) { name = "Crate"; hitpoints = 30; flags = 3; visual = "mob_crate.3ds";
                             visualDestroyed = "MOB_CRATE_BROKEN.3DS"; material = 0; };
instance MOB_BARREL (C_MOB) { name = "Barrel"; hitpoints = 20; flags = 1; visual = "MOB_BARREL.3DS"; material = 9; };
instance MOB_STONE (C_MOB) { name = "Stone"; hitpoints = 0; flags = 512; visual = "STONE"; };
instance MOB_FRAIL (C_MOB) { hitpoints = 0; };
)";

// Mobs from Placed belong to the fixture through made and are deleted in TearDown. A test that
// deletes one itself, or lets it enter the pending-destroyed queue, must call Forget, or the mob
// is deleted twice.
class oCMobTest : public oCItemTestBase {
protected:
    void SetUp() override
    {
        oCItemTestBase::SetUp();
        LoadScripts(kMobs);
    }
    void TearDown() override
    {
        // The mobs go before the base tear-down, while the world they stand in is still set up.
        for (oCMob* mob : made)
            delete mob;
        oCItemTestBase::TearDown();
        // The mob list is global, so an entry left behind would carry over into the next test.
        EXPECT_EQ(oCMob::GetListCount(), 0);
    }

    // Constructing by index only binds the mob to its instance; AddToWorld is what puts it in the
    // global list.
    oCMob* Placed(const char* instance)
    {
        auto* mob = new oCMob(parser.GetIndex(instance));
        mob->AddToWorld(zVEC3(0.0f, 50.0f, 0.0f), nullptr);
        made.push_back(mob);
        return mob;
    }
    // Gives up ownership without deleting. The mob must still be in made, since erasing the end
    // iterator is undefined.
    void Forget(oCMob* mob) { made.erase(std::find(made.begin(), made.end(), mob)); }

    std::vector<oCMob*> made;
};

} // namespace

TEST_F(oCMobTest, BindingAndVisual)
{
    // Must exist before the first mob, because the constructor already requests the mesh.
    zCTestVisualLoaders loaders;
    oCMob crate(parser.GetIndex("MOB_CRATE"));
    EXPECT_EQ(crate.vobType, zVOB_TYPE_MOB);
    EXPECT_EQ(crate.collisionClass, 3);
    EXPECT_EQ(crate.GetName(), "Crate");
    EXPECT_EQ(crate.block.visual.Get(), "MOB_CRATE.3DS");      // upper-cased
    EXPECT_EQ(loaders.meshRequests.back(), "MOB_CRATE.3DS");
    EXPECT_TRUE(crate.HasFlag(2));
    // The crate's flags are 3, and 3 & 0x202 leaves 2, so one matching bit is enough although
    // 0x200 is not set.
    EXPECT_TRUE(crate.HasFlag(2 | 0x200));                      // any bit
    EXPECT_FALSE(crate.IsListed()) << "a mob made by index is listed when it enters the world";

    oCMob stone(parser.GetIndex("MOB_STONE"));
    // "STONE" carries no file extension, and the mesh asked for is the box instead.
    EXPECT_NE(loaders.meshRequests.back().find("VOBBOX.3DS"), std::string::npos);
    oCMob unbound(-1);
    EXPECT_NE(loaders.meshRequests.back().find("VOBBOX.3DS"), std::string::npos);
    EXPECT_EQ(unbound.GetInstanceName(), "");

    // Recording starts before the barrel is built, because the material is checked during
    // construction: 9 is logged and becomes 0.
    zCLogRecorder log;
    oCMob barrel(parser.GetIndex("MOB_BARREL"));
    EXPECT_EQ(barrel.GetMaterial(), 0);
    EXPECT_TRUE(log.Contains("material 9"));
}

TEST_F(oCMobTest, HitsDestroyOnlyAboveTheHitPoints)
{
    // The damage must exceed the hit points: 30 against 30 leaves the crate whole and 31 destroys
    // it; likewise 0 against 0 spares MOB_FRAIL and 1 does not.
    const struct { const char* instance; int damage; bool destroyed; } cases[] = {
        {"MOB_CRATE", 30, false}, {"MOB_CRATE", 31, true}, {"MOB_STONE", 1000000, false},
        {"MOB_FRAIL", 1, true}, {"MOB_FRAIL", 0, false},
    };
    for (const auto& c : cases) {
        oCMob* mob = Placed(c.instance);
        mob->Hit(c.damage);
        // If damage added up, two hits of 30 would come to 60 and destroy the 30-point crate.
        mob->Hit(c.damage);                                     // points are never reduced
        EXPECT_EQ(mob->IsDestroyed(), c.destroyed) << c.instance << " " << c.damage;
        // Only MOB_FRAIL with 1 damage gets here. The crate destroyed by 31 has a broken mesh to
        // show, so it stays in the world and TearDown deletes it.
        if (c.destroyed && mob->block.visualDestroyed.Get().empty())
            Forget(mob);                                        // freed with the pending ones
    }
}

TEST_F(oCMobTest, ADestroyedVisualKeepsTheMobListedAndAtItsPlace)
{
    zCTestVisualLoaders loaders;
    oCMob* crate = Placed("MOB_CRATE");
    crate->Destroy();
    EXPECT_TRUE(crate->IsDestroyed());
    EXPECT_EQ(loaders.meshRequests.back(), "MOB_CRATE_BROKEN.3DS");
    EXPECT_TRUE(crate->IsListed());
    EXPECT_EQ(crate->homeWorld, &world);
    // A repeated destruction would request the broken mesh again and raise this count.
    const size_t requests = loaders.meshRequests.size();
    crate->Destroy();                                           // a second time: nothing
    EXPECT_EQ(loaders.meshRequests.size(), requests);
}

TEST_F(oCMobTest, WithoutDestroyedVisualTheMobLeavesAtOnceAndIsFreedAfterTheFrame)
{
    oCMob* frail = Placed("MOB_FRAIL");
    // Ownership is given up before the hit, since the hit moves the mob to the pending queue,
    // which frees it.
    Forget(frail);
    frail->Hit(5);
    EXPECT_EQ(frail->homeWorld, nullptr);
    EXPECT_FALSE(frail->IsListed());
    EXPECT_EQ(oCMob::GetNumDestroyedPending(), 1);
    frail->Destroy();                                           // still readable inside the hit
    // A second entry for the same mob would make DeleteDestroyedMobs free it twice.
    EXPECT_EQ(oCMob::GetNumDestroyedPending(), 1);
    oCMob::DeleteDestroyedMobs();
    EXPECT_EQ(oCMob::GetNumDestroyedPending(), 0);
    EXPECT_EQ(world.voblist.GetNumInArray(), 0);
}

TEST_F(oCMobTest, ListRemovalAtHeadMiddleTailAndOnly)
{
    // The index picks the head (0), middle (1) or tail (2); what remains is b, a or c, a or c, b.
    for (int removed = 0; removed < 3; removed++) {
        oCMob* a = Placed("MOB_CRATE");
        oCMob* b = Placed("MOB_BARREL");
        oCMob* c = Placed("MOB_STONE");                         // the list: c, b, a
        EXPECT_EQ(oCMob::GetListHead(), c);
        EXPECT_EQ(oCMob::GetListTail(), a);
        EXPECT_EQ(oCMob::GetListCount(), 3);
        oCMob* order[3] = {c, b, a};
        order[removed]->RemoveFromWorld();
        EXPECT_EQ(oCMob::GetListCount(), 2) << removed;
        EXPECT_EQ(oCMob::GetListHead(), removed == 0 ? b : c) << removed;
        EXPECT_EQ(oCMob::GetListTail(), removed == 2 ? b : a) << removed;
        // With two mobs left, the head's successor must be the tail, which shows that the link was
        // closed over the gap.
        EXPECT_EQ(oCMob::GetListHead()->GetNextMob(), oCMob::GetListTail()) << removed;
        // RemoveFromWorld unlinks a mob but does not free it, so all three are deleted here,
        // including the removed one.
        for (oCMob* mob : {a, b, c}) {
            Forget(mob);
            delete mob;
        }
        EXPECT_EQ(oCMob::GetListCount(), 0);
    }
    // A sole entry is head and tail at once, so removing it has to clear both.
    oCMob* only = Placed("MOB_CRATE");
    only->RemoveFromWorld();
    EXPECT_EQ(oCMob::GetListHead(), nullptr);
    EXPECT_EQ(oCMob::GetListTail(), nullptr);
    EXPECT_EQ(oCMob::GetListCount(), 0);
}

TEST_F(oCMobTest, ReactionsCountWithinAnHour)
{
    oCMob crate(parser.GetIndex("MOB_CRATE"));
    session.clock.SetTime(0, 8, 0);
    crate.CountReaction();
    // Exactly 60 minutes after the first reaction still counts as within the hour, giving 2.
    session.clock.SetTime(0, 9, 0);
    crate.CountReaction();
    EXPECT_EQ(crate.reactionCount, 2);
    // 10:01 is 61 minutes after the second reaction, so the count starts again at 1.
    session.clock.SetTime(0, 10, 1);
    crate.CountReaction();
    EXPECT_EQ(crate.reactionCount, 1);
}

TEST_F(oCMobTest, ArchivesNameTheInstanceAndAnUnboundMobSavesError)
{
    oCMob* crate = Placed("MOB_CRATE");
    auto back = zArchiveRoundTrip<oCMob>(crate, zARC_MODE_BINARY);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetInstance(), parser.GetIndex("MOB_CRATE"));
    EXPECT_EQ(back->GetName(), "Crate");
    // New entries go in front, so the loaded mob stands ahead of the original crate.
    EXPECT_EQ(oCMob::GetListHead(), back.get());               // bound by loading: listed
    back.reset();

    // No instance has this index, so the archive gets "(Error)" as the name, and loading reports
    // that name in turn.
    oCMob unbound(12345);
    zCLogRecorder log;
    auto again = zArchiveRoundTrip<oCMob>(&unbound, zARC_MODE_ASCII);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(log.Contains("U:MOB:Save:Instance not found : "));
    EXPECT_TRUE(log.Contains("U:MOB:Load:Instance not found : (Error)"));
    EXPECT_EQ(again->GetInstance(), -1);
    EXPECT_FALSE(again->IsListed());
    EXPECT_TRUE(again->unknownInstance.empty()) << "\"(Error)\" is no name to keep";

    // A name the scripts do not know stays unbound and is written back as read.
    oCMob named;
    named.unknownInstance = "MOB_ANVIL";
    auto kept = zArchiveRoundTrip<oCMob>(&named, zARC_MODE_ASCII);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetInstance(), -1);
    EXPECT_FALSE(kept->IsListed());
    EXPECT_EQ(kept->unknownInstance, zTEXT("MOB_ANVIL"));
    EXPECT_TRUE(log.Contains("U:MOB:Load:Instance not found : MOB_ANVIL"));
}

TEST_F(oCMobTest, TextForm)
{
    oCMob crate(parser.GetIndex("MOB_CRATE"));
    oCMob unbound(-1);
    {
        // The recorder lives only in this block, so the count covers writing alone; only the
        // unbound mob adds a message.
        zCLogRecorder log;
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT("MOB.TXT")), 0);
        crate.WriteTextProps(file, 1);
        unbound.WriteTextProps(file, 1);
        file.Close();
        EXPECT_EQ(log.Count("U:MOB:Save:Instance not found."), 1);
    }
    const std::vector<uint8_t> written = root.Get("MOB.TXT");
    EXPECT_EQ(std::string(written.begin(), written.end()), "{\nINSTANCE (MOB_CRATE)\n}\n{\nINSTANCE ()\n}\n");

    zFILE_FILE file;
    ASSERT_EQ(file.Open(zTEXT("MOB.TXT")), 0);
    oCMob first, second;
    // Each call consumes one braced block, so the mobs must be read in the order they were
    // written.
    first.ReadTextProps(file, 1);
    second.ReadTextProps(file, 1);                              // no name: bound to nothing, the box
    file.Close();
    EXPECT_EQ(first.GetInstance(), parser.GetIndex("MOB_CRATE"));
    EXPECT_EQ(second.GetInstance(), -1);
    // Unlike archive loading, which leaves an unbound mob unlisted, reading the text form lists
    // the mob even without an instance.
    EXPECT_TRUE(first.IsListed() && second.IsListed());
}
