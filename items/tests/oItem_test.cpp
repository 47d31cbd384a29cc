// ============================================================================
//  oItem_test.cpp - binding an item to its script instance, the values read
//  from the block, the magic bonus, visuals, poses, world entry, archives
//  and the text form of old worlds
// ============================================================================
#include "oItemTestKit.h"

#include "zArchiveRoundTrip.h"
#include "zDisk_File.h"
#include "zFrameClock.h"

#include <climits>

namespace {

// Parsed after the shipped classes, so these instances can use C_ITEM and C_MOB. The magic
// functions change fields of ITEM, and the bonus test pins what each change is worth. Several
// instances differ in just one field, so that a test can tell which field decides the result.
const char* const kItems = R"(
var int UseCount;
func void UseApple () { UseCount = UseCount + 1; item.weight = 7; };
func void MagicNothing () { };
func void MagicPair () { item.bonusAttribute[1] = 6; item.bonusValue[1] = 25; };
func void MagicDamages () { item.damage[3] = item.damage[3] + 1; item.damage[1] = item.damage[1] + 1;
                            item.damage[0] = item.damage[0] + 1; };
func void MagicDamage2 () { item.damage[2] = item.damage[2] + 1; };
func void MagicProtection () { item.protection = item.protection + 6; };

instance Zero (C_ITEM) { name = "0"; mainCategory = 32; };
instance Twice (C_ITEM) { name = "Ring"; secondName = "Ring of ash"; flags = 4194304; };
instance TwiceNoFlag (C_ITEM) { name = "Ring"; secondName = "Ring of ash"; };
instance TwiceEmpty (C_ITEM) { name = "Ring"; flags = 4194304; };
instance Apple (C_ITEM) { name = "Apple"; mainCategory = 32; foodValue = 5; useFunction = UseApple;
                          visual = "it_apple.3ds"; value = 2; };
instance Herb (C_ITEM) { mainCategory = 32; bonusAttribute[0] = 2; bonusAttribute[1] = 4; bonusValue[1] = 3; };
instance Stone (C_ITEM) { mainCategory = 64; visual = ".3DS"; };
instance Picture (C_ITEM) { mainCategory = 64; visual = "PICTURE.TGA"; };
instance Bare (C_ITEM) { mainCategory = 4096; };
instance Blade (C_ITEM) { mainCategory = 1; flags = 8192; value = 100; condition = 50; conditionMax = 100;
                          damage[0] = 150; damage[1] = -1; damage[2] = 50; owner = 0; visual = "IT_BLADE.3DS"; };
instance Shield (C_ITEM) { mainCategory = 1; flags = 262144; };
instance Ring (C_ITEM) { value = 100; magicFunction = MagicNothing; };
instance RingPair (C_ITEM) { value = 100; magicFunction = MagicPair; };
instance RingDamages (C_ITEM) { value = 100; magicFunction = MagicDamages; };
instance RingDamage2 (C_ITEM) { value = 100; magicFunction = MagicDamage2; };
instance RingProtection (C_ITEM) { value = 100; magicFunction = MagicProtection; };
instance RingHuge (C_ITEM) { value = 1073741824; magicFunction = MagicProtection; };
instance Plain (C_ITEM) { value = 100; };
instance MOB_OF_ITEMS (C_MOB) { name = "Crate"; visual = "A.3DS"; visualDestroyed = "B.3DS"; };
instance Carrier (C_ITEM) { mainCategory = 64; visual = "carrier.qwf"; };
)";

// Googletest builds a new fixture for each test, so the scripts are parsed again and globals such
// as UseCount do not carry over from one test to the next.
class oCItemTest : public oCItemTestBase {
protected:
    void SetUp() override
    {
        oCItemTestBase::SetUp();
        // The ASSERTs inside LoadScripts leave only that function, but googletest skips the test
        // body after a fatal failure in SetUp, so no test runs on half-loaded scripts.
        LoadScripts(kItems);
    }
};

} // namespace

TEST_F(oCItemTest, NamesCategoriesAndStacks)
{
    // A script name of "0" stands for no name and reads as empty.
    EXPECT_EQ(oCItem("Zero", 1).GetName(), "");
    EXPECT_EQ(oCItem("twice", 1).GetName(), "Ring of ash");    // looked up upper-cased
    // The second name needs both the flag 4194304 and a text. TwiceNoFlag lacks the flag and
    // TwiceEmpty lacks the text, so both fall back to the first name.
    EXPECT_EQ(oCItem("TwiceNoFlag", 1).GetName(), "Ring");
    EXPECT_EQ(oCItem("TwiceEmpty", 1).GetName(), "Ring");

    // The category number is the position of the set bit plus one: 4 is bit 2 and gives 3, 512 is
    // bit 9 and gives 10. 4096 is bit 12 but gives 0, the same as no category at all.
    const struct { int category; int expected; bool stackable; } cases[] = {
        {1, 1, false}, {4, 3, true}, {16, 5, true}, {32, 6, true}, {64, 7, false},
        {512, 10, true}, {4096, 0, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        oCItem item;
        item.block.mainCategory = c.category;
        // Binding would OR the category into the flags. This item is never bound, so the test
        // fills both fields itself.
        item.block.flags = c.category;
        EXPECT_EQ(item.GetCategory(), c.expected) << c.category;
        EXPECT_EQ(item.IsStackable(), c.stackable) << c.category;
    }
}

TEST_F(oCItemTest, BindingOrsTheCategoryAndKeepsTheAmount)
{
    oCItem apple("APPLE", 3);
    EXPECT_EQ(apple.GetInstance(), parser.GetIndex("APPLE"));
    EXPECT_EQ(apple.GetInstanceName(), "APPLE");
    // The script sets no flags for APPLE; the 32 comes from its mainCategory alone.
    EXPECT_EQ(apple.block.flags, 32);
    EXPECT_EQ(apple.amount, 3);
    EXPECT_EQ(apple.vobType, zVOB_TYPE_ITEM);
    EXPECT_EQ(apple.collisionClass, 2);
    EXPECT_GE(world.voblist.Search(&apple), 0);                 // entered the game world's list
    EXPECT_TRUE(apple.HasFlag(32));
    EXPECT_FALSE(apple.HasFlag(32 | 1));                        // every bit of the mask

    // An unknown name still leaves a usable object: instance -1 and an empty name, not a failed
    // construction.
    oCItem unknown("NOSUCHITEM", 1);
    EXPECT_EQ(unknown.GetInstance(), -1);
    EXPECT_EQ(unknown.GetName(), "");
    zCLogRecorder log;
    oCItem mob("MOB_OF_ITEMS", 1);                              // its class would write past the block
    // The script names this instance "Crate", so an empty name shows that none of its values
    // reached the item.
    EXPECT_EQ(mob.GetName(), "");
    EXPECT_TRUE(log.Contains("MOB_OF_ITEMS is no instance of C_ITEM: not bound"));
    EXPECT_EQ(oCItem().GetInstance(), -1);
}

TEST_F(oCItemTest, DamageValueOwnerAndPacking)
{
    oCItem blade("BLADE", 1);
    EXPECT_EQ(blade.GetDamage(0), 2);                           // above 100
    EXPECT_EQ(blade.GetDamage(1), 2);                           // below 0
    EXPECT_EQ(blade.GetDamage(2), 50);
    EXPECT_EQ(blade.GetDamage(7), 2);
    // The total adds the raw script values, 150 - 1 + 50 = 199, and not the 2 that GetDamage
    // returns for values out of range.
    EXPECT_EQ(blade.GetDamageTotal(), 199);
    // 100 * 50 / 100 = 50: the value is scaled by condition over conditionMax.
    EXPECT_FLOAT_EQ(blade.GetValue(), 50.0f);                   // half worn: half the value
    blade.block.condition = 100;
    EXPECT_FLOAT_EQ(blade.GetValue(), 100.0f);
    // With a conditionMax of 0 or below there is no wear to scale by, so the full value counts and
    // nothing is divided by zero. The magic bonus is added on top: 100 + 7.
    blade.block.conditionMax = 0;
    blade.magicBonus = 7;
    EXPECT_FLOAT_EQ(blade.GetValue(), 107.0f);
    blade.block.conditionMax = -5;
    EXPECT_FLOAT_EQ(blade.GetValue(), 107.0f);
    // The block's owner is 0 here as well, yet the answer is no: 0 means that nobody owns the
    // item, so two zeros must not match.
    const int nobody = 0;
    EXPECT_FALSE(blade.IsOwnedByNpc(nobody));
    blade.block.owner = 12;
    EXPECT_TRUE(blade.IsOwnedByNpc(12));
    EXPECT_FALSE(blade.IsOwnedByGuild(0));
    // The first value goes into the top byte, the second is shifted by 8 and the third stays
    // lowest: 16777216 + 512 + 3 = 16777731.
    EXPECT_EQ(oCItem::PackDamage(1, 2, 3), 16777731);
    EXPECT_EQ(oCItem::PackDamage(255, 0, 0), int32_t(0xFF000000u));    // wraps
}

TEST_F(oCItemTest, MagicBonusOfAHundred)
{
    // Every instance but RINGHUGE has a value of 100, so the bonus reads as a percentage of it.
    // RINGPAIR is 100 for the base plus 10 * 100 for the pair, RINGPROTECTION 100 plus 50 * 100.
    // The same factor of 51 on RINGHUGE's 1073741824 would overflow an int, so the result stops at
    // INT_MAX.
    const struct { const char* instance; int bonus; bool magic; } cases[] = {
        {"PLAIN", 0, false},
        {"RING", 100, true},                                    // the base value counts once
        {"RINGPAIR", 1100, true},                               // a pair raised to 25: ten times more
        {"RINGDAMAGES", 200, true},                             // 50 + 30 + 20 percent
        {"RINGDAMAGE2", 100, true},                             // the third damage counts nothing
        {"RINGPROTECTION", 5100, true},
        {"RINGHUGE", INT_MAX, true},                            // held in the int range
    };
    for (const auto& c : cases) {
        oCItem item(c.instance, 1);
        EXPECT_EQ(item.magicBonus, c.bonus) << c.instance;
        // Having a magic function sets the flag, even one that changes nothing, as RING shows;
        // PLAIN has none and stays without it.
        EXPECT_EQ(item.HasFlag(ITEM_MAGIC), c.magic) << c.instance;
    }
}

TEST_F(oCItemTest, FoodAttribute)
{
    int amount = -1;
    EXPECT_EQ(oCItem("APPLE", 1).GetFoodAttribute(amount), 0);
    EXPECT_EQ(amount, 5);
    // HERB's first pair names attribute 2 but sets no value, so the second pair is the one
    // reported: attribute 4 with 3.
    EXPECT_EQ(oCItem("HERB", 1).GetFoodAttribute(amount), 4);
    EXPECT_EQ(amount, 3);
    // HERB left 3 in amount. The reset lets the last check show that an item without a food effect
    // returns 10 and does not touch amount.
    amount = -1;
    EXPECT_EQ(oCItem("BLADE", 1).GetFoodAttribute(amount), 10);
    EXPECT_EQ(amount, -1);
}

TEST_F(oCItemTest, UseFunctionRunsWithItemBound)
{
    oCItem apple("APPLE", 1);
    apple.CallUseFunction();
    EXPECT_EQ(ScriptInt("USECOUNT"), 1);
    // UseApple writes the weight through the script's global ITEM, so finding 7 in this block
    // proves that ITEM pointed at this object during the call.
    EXPECT_EQ(apple.block.weight, 7) << "ITEM is this item";
    oCItem plain("PLAIN", 1);
    plain.CallUseFunction();
    // PLAIN has no use function, so the call does nothing and the counter stays at 1.
    EXPECT_EQ(ScriptInt("USECOUNT"), 1);
}

TEST_F(oCItemTest, VisualsByName)
{
    // Must exist before the items, because they request their visual while being constructed.
    zCTestVisualLoaders loaders;
    oCItem apple("APPLE", 1);
    ASSERT_FALSE(loaders.meshRequests.empty());
    EXPECT_EQ(loaders.meshRequests.back(), "IT_APPLE.3DS");
    for (const char* box : {"STONE", "PICTURE"}) {
        oCItem item(box, 1);
        EXPECT_NE(loaders.meshRequests.back().find("VOBBOX.3DS"), std::string::npos) << box;
        EXPECT_NE(item.visual, nullptr) << box;
    }
    // BARE sets no visual at all. Unlike the two above it gets no box, so the number of requests
    // must not grow.
    const size_t before = loaders.meshRequests.size();
    oCItem bare("BARE", 1);
    EXPECT_EQ(loaders.meshRequests.size(), before);
    EXPECT_EQ(bare.visual, nullptr);
}

TEST_F(oCItemTest, InventoryPosesAndZoom)
{
    // BLADE and SHIELD share category 1, so the pose also depends on the flags. For BLADE, the
    // turn about x brings the z axis onto y, and the 45 degrees about z then split it evenly
    // between x and y, 0.7071 each. PLAIN has no category and keeps both its axes and a zoom of 0.
    const struct { const char* instance; int category; float zoom; zVEC3 at; } cases[] = {
        {"BLADE", 1, 8.0f, zVEC3(0.70710678f, 0.70710678f, 0.0f)},  // x -90 stands it up, z -45 tilts it
        {"SHIELD", 1, 10.0f, zVEC3(1.0f, 0.0f, 0.0f)},
        {"APPLE", 6, 4.0f, zVEC3(0.0f, 0.0f, 1.0f)},
        {"STONE", 7, 8.0f, zVEC3(0.0f, -1.0f, 0.0f)},
        {"PLAIN", 0, 0.0f, zVEC3(0.0f, 0.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        oCItem item(c.instance, 1);
        item.SetInventoryPose(1);
        EXPECT_EQ(item.GetCategory(), c.category) << c.instance;
        EXPECT_FLOAT_EQ(item.zoomDistance, c.zoom) << c.instance;
        const zVEC3 at = item.trafoOSToWS.GetZAxis();
        EXPECT_NEAR(at.x, c.at.x, 1e-5f) << c.instance;
        EXPECT_NEAR(at.y, c.at.y, 1e-5f) << c.instance;
        EXPECT_NEAR(at.z, c.at.z, 1e-5f) << c.instance;
    }
    oCItem blade("BLADE", 1);
    blade.zoomDistance = 10.0f;
    zframeClock.SetFrameTime(40.0f);
    // 10 * 40 / 1000 = 0.4: the step grows with the zoom distance and the frame time.
    EXPECT_FLOAT_EQ(blade.GetZoomStep(), 0.4f);
    // The frame clock is global, so a fixed frame time left in it would reach the tests that run
    // later.
    zframeClock.Reset();
}

TEST_F(oCItemTest, ViewDistancesByCategory)
{
    // Category 1 depends on the flags and category 8 on the wear value, where 2 gives 30 and the
    // others 45. The last row has the shield flag without a category and still gets 50, so that
    // flag counts by itself.
    const struct { int category; int flags; int wear; float distance; } cases[] = {
        {1, 0x2000, 0, 25.0f}, {1, 0, 0, 65.0f}, {1, ITEM_SHIELD, 0, 50.0f}, {2, 0, 0, 50.0f},
        {8, 0, 1, 45.0f}, {8, 0, 2, 30.0f}, {8, 0, 3, 45.0f}, {64, 0, 0, 30.0f}, {128, 0, 0, 20.0f},
        {256, 0, 0, 40.0f}, {512, 0, 0, 4.0f}, {32, 0, 0, 25.0f}, {0, ITEM_SHIELD, 0, 50.0f},
    };
    for (const auto& c : cases) {
        oCItem item;
        item.block.mainCategory = c.category;
        item.block.flags = c.category | c.flags;
        item.block.wear = c.wear;
        EXPECT_FLOAT_EQ(item.GetViewDistance(), c.distance) << c.category << " " << c.flags << " " << c.wear;
    }
}

TEST_F(oCItemTest, PutIntoTheWorldItFallsAndLeavesTheInventory)
{
    auto* apple = new oCItem("APPLE", 1);
    // Set beforehand so that the check below shows the insertion itself clearing the mark.
    apple->SetInInventory(true);
    zCVob parent;
    // The parent has to be in the world first, as the item is hung under the parent's tree node.
    world.InsertVob(&parent);
    apple->InsertInWorld(zVEC3(10.0f, 20.0f, 30.0f), &parent);
    EXPECT_EQ(apple->homeWorld, &world);
    EXPECT_EQ(apple->vobTreeNode->GetParent(), parent.vobTreeNode);
    EXPECT_EQ(apple->GetWorldPosition(), zVEC3(10.0f, 20.0f, 30.0f));
    EXPECT_TRUE(apple->cdStatic && apple->cdDyn && apple->physicsEnabled);
    EXPECT_EQ(apple->sleepMode, zVOB_AWAKE);
    EXPECT_FALSE(apple->IsInInventory());
    apple->RemoveFromWorld();
    EXPECT_EQ(apple->homeWorld, nullptr);
    // The parent lives on the stack, so it must leave the world before the test returns; otherwise
    // the world would keep a pointer to a dead object. The item comes out first because it hangs
    // under it.
    world.TakeOutVob(&parent);
    delete apple;
}

TEST_F(oCItemTest, WithoutAGameWorldNothingHappensButAReport)
{
    // TearDown puts the earlier link back, so this does not outlast the test.
    ogameSessionLink = nullptr;
    zCLogRecorder log;
    oCItem apple("APPLE", 1);
    apple.InsertInWorld(zVEC3(0.0f), nullptr);
    EXPECT_EQ(apple.homeWorld, nullptr);
    EXPECT_EQ(log.Count("no game world"), 2) << "Init and InsertInWorld";
}

TEST_F(oCItemTest, ArchivesNameTheInstanceAndSavegamesAddAmountAndFlags)
{
    oCItem apple("APPLE", 4);
    // No script sets this flag on APPLE, so after reading it can only have come from the archive.
    apple.SetFlag(ITEM_EQUIPPED);
    for (int saveGame : {0, 1}) {
        zCArchiver out;
        ASSERT_TRUE(out.OpenWriteFile(zTEXT("ITEM.ARC"), zARC_MODE_ASCII, saveGame));
        out.WriteObject(&apple);
        out.Close();
        const std::vector<uint8_t> bytes = root.Get("ITEM.ARC");
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("itemInstance=string:APPLE"), std::string::npos);
        // Compares two truths: the amount must be in the text for a savegame and must be missing
        // otherwise. Without it the item reads back with an amount of 1.
        EXPECT_EQ(text.find("amount=int:4") != std::string::npos, saveGame == 1);
        auto back = zReadArchiveFile<oCItem>("ITEM.ARC");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetInstance(), apple.GetInstance());
        EXPECT_EQ(back->amount, saveGame ? 4 : 1);
        EXPECT_EQ(back->HasFlag(ITEM_EQUIPPED), saveGame == 1);
    }
}

TEST_F(oCItemTest, ArchivesWithUnknownNamesOrAmountsAreReported)
{
    // An amount of 0 is written on purpose, so that reading meets a value below 1.
    oCItem apple("APPLE", 0);
    zCArchiver out;
    ASSERT_TRUE(out.OpenWriteFile(zTEXT("ITEM.ARC"), zARC_MODE_ASCII, 1));
    out.WriteObject(&apple);
    out.Close();
    std::vector<uint8_t> bytes = root.Get("ITEM.ARC");
    std::string text(bytes.begin(), bytes.end());
    // The replacement has five characters like the original, so the rest of the archive keeps its
    // place. Its control character also checks that an unknown name survives unchanged.
    text.replace(text.find("APPLE"), 5, "PEAR\x01");
    root.Put("ITEM.ARC", std::vector<uint8_t>(text.begin(), text.end()));
    zCLogRecorder log;
    auto back = zReadArchiveFile<oCItem>("ITEM.ARC");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetInstance(), -1);
    EXPECT_EQ(back->amount, 1);
    EXPECT_TRUE(log.Contains("U:ITEM:Load:Instance not found : PEAR"));
    EXPECT_TRUE(log.Contains("below 1: read as 1"));
    // Unbound, it keeps the name it was read with: written again, read again.
    auto again = zArchiveRoundTrip<oCItem>(back.get(), zARC_MODE_BINARY);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstance(), -1);
    EXPECT_EQ(again->unknownInstance, zTEXT("PEAR\x01"));
}

TEST_F(oCItemTest, TextFormOfOldWorlds)
{
    oCItem apple("APPLE", 1);
    {
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT("ITEM.TXT")), 0);
        apple.WriteTextProps(file, 0);                          // other passes write nothing
        apple.WriteTextProps(file, 1);
        file.Close();
    }
    const std::vector<uint8_t> written = root.Get("ITEM.TXT");
    // One block only: the call with pass 0 added nothing to the file.
    EXPECT_EQ(std::string(written.begin(), written.end()), "{\nINSTANCE (APPLE)\n}\n");

    // A missing INSTANCE line and a missing closing brace are each reported once, which is why the
    // empty text gives two reports. An instance read before the cut is still bound. The first row
    // checks that tabs, blanks inside the brackets and a carriage return are accepted.
    const struct { const char* text; int pass; bool bound; int reports; } cases[] = {
        {"{\n\tINSTANCE ( APPLE )\r\n}\nafter\n", 1, true, 0},
        {"{\nINSTANCE (APPLE)\n}\n", 0, false, 0},                 // another pass reads nothing
        {"{\nINSTANCE (APPLE)", 1, true, 1},                        // cut before its brace
        {"{\n}\n", 1, false, 1},                                    // no INSTANCE line
        {"", 1, false, 2},
    };
    for (const auto& c : cases) {
        root.Put("IN.TXT", std::vector<uint8_t>(c.text, c.text + strlen(c.text)));
        zCLogRecorder log;
        oCItem item;
        zFILE_FILE file;
        ASSERT_EQ(file.Open(zTEXT("IN.TXT")), 0);
        item.ReadTextProps(file, c.pass);
        file.Close();
        EXPECT_EQ(item.GetInstance() >= 0, c.bound) << c.text;
        EXPECT_EQ(log.Count("Warn"), c.reports) << c.text;
    }
}

// An old text world as the visual: its vobs hang under the item, which
// takes them out of the world with it.
TEST_F(oCItemTest, AnOldTextWorldAsVisualIsCarriedUnderTheItem)
{
    {
        // A world of its own writes the file, so the fixture's world stays empty and the counts
        // below cover only the item and what it carries.
        zCWorld source;
        zCVob* lamp = new zCVob;
        lamp->SetName("LAMP");
        source.InsertVob(lamp);
        zCVob* bulb = new zCVob;
        bulb->SetName("BULB");
        source.InsertVobUnderVob(bulb, lamp);
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT("CARRIER.QWF")), 0);
        source.SaveWorldFile(file, zWLD_SAVE_EDITOR_UNCOMPILED, 0);
        file.Close();
    }
    zCTestVisualLoaders loaders;
    oCItem carrier("CARRIER", 1);
    // The file yields vobs and not a visual, so the item itself has nothing to draw and its
    // bounding box is switched on instead.
    EXPECT_EQ(carrier.visual, nullptr);
    EXPECT_EQ(carrier.drawBBox3D, 1);
    EXPECT_EQ(carrier.homeWorld, nullptr) << "out of the world again";
    ASSERT_NE(carrier.vobTreeNode, nullptr);
    ASSERT_NE(carrier.vobTreeNode->GetFirstChild(), nullptr);
    zCVob* lamp = carrier.vobTreeNode->GetFirstChild()->GetVob();
    EXPECT_EQ(lamp->GetName(), "LAMP");
    EXPECT_EQ(lamp->homeWorld, nullptr);
    // Loading must leave nothing behind in the game world, neither the item nor the lamp and bulb.
    EXPECT_EQ(world.CountVobs(), 0);

    carrier.InsertInWorld(zVEC3(0.0f, 10.0f, 0.0f), nullptr);
    EXPECT_EQ(world.CountVobs(), 3);                            // the item and what it carries
    carrier.RemoveFromWorld();
    EXPECT_EQ(world.CountVobs(), 0);
    // The same lamp object is still attached, so the item can be inserted again without reading
    // the file a second time.
    EXPECT_EQ(carrier.vobTreeNode->GetFirstChild()->GetVob(), lamp);
    // RemoveFromWorld keeps the carried vobs under the item, while TakeOutVob lifts out the item
    // alone. Going in once more and out this way hands the lamp and bulb to the world before the
    // item on the stack is destroyed.
    world.InsertVob(&carrier);
    world.TakeOutVob(&carrier);                                 // what it carried stays for the world to free
}
