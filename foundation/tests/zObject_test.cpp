// ============================================================================
//  zObject_test.cpp - the root object and the class registry
//
//  The game's 65 classes are stood in for by test classes of the same names,
//  registered in the game's order, so that the archive versions, the growth of
//  the registry and the class tree can be checked as the game will see them.
// ============================================================================
#include "zObject.h"

#include "zCrc.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
//  Stand-ins for the game's classes
// ---------------------------------------------------------------------------

struct zTGameClass {
    const char* name;
    // The root carries the text "NULL" here, not a null pointer, and the tests compare against
    // that text.
    const char* base;
    // Decides whether the class gets a creation function in MakeGameList.
    bool        abstract;
    uint16_t    version;
    int         depth;                // below zCObject
};

// The game's registration order: oCMOB with its six subclasses and oCNpc come
// before oCVob, so that their archive versions are computed without it.
const zTGameClass kGameClasses[] = {
    { "zCObject",            "NULL",            true,  0, 0 },
    { "zCObjectFactory",     "zCObject",        false, 0, 1 },
    { "zCOption",            "zCObject",        false, 0, 1 },
    { "zCOptionValue",       "zCObject",        false, 0, 1 },
    { "zCVisual",            "zCObject",        true,  0, 1 },
    { "zCDecal",             "zCVisual",        false, 0, 2 },
    { "zCMesh",              "zCVisual",        false, 0, 2 },
    { "zCModel",             "zCVisual",        false, 0, 2 },
    { "zCMorphMesh",         "zCVisual",        false, 0, 2 },
    { "zCParticleFX",        "zCVisual",        false, 0, 2 },
    { "zCMaterial",          "zCObject",        false, 0, 1 },
    { "zCAIBase",            "zCObject",        true,  0, 1 },
    { "zCAIBaseSound",       "zCAIBase",        true,  0, 2 },
    { "zCAIPlayer",          "zCAIBase",        false, 0, 2 },
    { "zCAICamera",          "zCAIBase",        false, 0, 2 },
    { "zCVob",               "zCObject",        false, 0, 1 },
    { "zCVobSound",          "zCVob",           false, 0, 2 },
    { "zCVobSoundDaytime",   "zCVobSound",      false, 0, 3 },
    { "zCVobLight",          "zCVob",           false, 0, 2 },
    { "zCVobLevelCompo",     "zCVob",           false, 0, 2 },
    { "zCTrigger",           "zCVob",           false, 0, 2 },
    { "zCMover",             "zCTrigger",       false, 0, 3 },
    { "zCTriggerTeleport",   "zCTrigger",       false, 0, 3 },
    { "zCTriggerJumper",     "zCTrigger",       false, 0, 3 },
    { "zCEffect",            "zCVob",           true,  0, 2 },
    { "zCEarthquake",        "zCEffect",        false, 0, 3 },
    { "zCVobWaypoint",       "zCVob",           false, 0, 2 },
    { "zCVobSpot",           "zCVob",           false, 0, 2 },
    { "zCVobStartpoint",     "zCVob",           false, 0, 2 },
    { "zCVobMarker",         "zCVob",           false, 0, 2 },
    { "zCVobLightPreset",    "zCObject",        false, 0, 1 },
    { "zCWorld",             "zCObject",        false, 0, 1 },
    { "zCWayNet",            "zCObject",        false, 0, 1 },
    { "zCAICommand",         "zCObject",        false, 0, 1 },
    { "zCAIManager",         "zCObject",        false, 0, 1 },
    { "oCAI_NpcCommand",     "zCAICommand",     false, 0, 2 },
    { "oCAI_NpcManager",     "zCAIManager",     false, 0, 2 },
    { "CFXVis_Base",         "zCAIBase",        false, 0, 2 },
    { "CFXVis_Lightning",    "CFXVis_Base",     false, 0, 3 },
    { "CSpl_Spell",          "CFXVis_Base",     false, 0, 3 },
    { "oCAICamera",          "zCAIBase",        false, 0, 2 },
    { "oCAIHuman_Stand",     "zCAIBase",        false, 0, 2 },
    { "oCAniCtrl_Human",     "zCAIPlayer",      false, 0, 3 },
    { "oCAIHuman",           "oCAniCtrl_Human", false, 0, 4 },
    { "oCAISound",           "zCAIBase",        true,  0, 2 },
    { "oCAIArrowBase",       "oCAISound",       false, 0, 3 },
    { "oCAIArrow",           "oCAIArrowBase",   false, 0, 4 },
    { "oCAIDrop",            "oCAISound",       false, 0, 3 },
    { "oCAIThrow",           "oCAISound",       false, 0, 3 },
    { "oCAIThrowNpc",        "oCAIThrow",       false, 0, 4 },
    { "oCAITorch",           "oCAIThrow",       false, 0, 4 },
    { "oCAIGobboFlies",      "oCAISound",       false, 0, 3 },
    { "oCMOB",               "oCVob",           false, 1, 3 },
    { "oCMobInter",          "oCMOB",           false, 0, 4 },
    { "oCMobBed",            "oCMobInter",      false, 0, 5 },
    { "oCMobSwitch",         "oCMobInter",      false, 0, 5 },
    { "oCMobContainer",      "oCMobInter",      false, 0, 5 },
    { "oCMobWheel",          "oCMobInter",      false, 0, 5 },
    { "oCMobLadder",         "oCMobInter",      false, 0, 5 },
    { "oCNpc",               "oCVob",           false, 1, 3 },
    { "oCItem",              "oCVob",           false, 0, 3 },
    { "oCMob",               "oCVob",           false, 0, 3 },
    { "oCVob",               "zCVob",           true,  0, 2 },
    { "oCDummyVobGenerator", "zCVob",           false, 0, 2 },
    { "oCCutsceneRecorder",  "zCObject",        false, 0, 1 },
};
constexpr size_t kNumGameClasses = std::size(kGameClasses);
// Catches a row lost or added by accident. The count also matters to the growth test, which needs
// one class more than the registry's first 64 places.
static_assert(kNumGameClasses == 65);

// One record slot per stand-in, and objects that answer with their slot.
zCClassDef* s_slots[kNumGameClasses];

// Keeps the address of the slot instead of the record, so GetClassDef looks up whatever record is
// registered at the time of the call.
class zCStandIn : public zCObject {
public:
    explicit zCStandIn(zCClassDef** slot) : slot(slot) {}
    zCClassDef* GetClassDef() const override { return *slot; }
    zCClassDef** slot;
};

// A creation function takes no arguments, so the row number has to be part of the function itself.
// Each index gives a separate function bound to its own slot.
template <size_t I>
zCObject* CreateStandIn() { return new zCStandIn(&s_slots[I]); }

template <size_t... I>
std::vector<zTClassEntry> MakeGameList(std::index_sequence<I...>)
{
    // Expands to one function pointer per row, in table order, so create[i] belongs to
    // kGameClasses[i].
    const zTCreateNewInstance create[] = { &CreateStandIn<I>... };
    std::vector<zTClassEntry> list;
    for (size_t i = 0; i < kNumGameClasses; ++i) {
        const zTGameClass& c = kGameClasses[i];
        // A null creation function is what marks an entry as abstract. The slot's address lets
        // registration store the record where Def() finds it.
        list.push_back({ c.name, c.base, c.abstract ? nullptr : create[i], c.version, &s_slots[i] });
    }
    return list;
}

// Built once and kept, so that registering and unregistering work from the same entries and slots.
const std::vector<zTClassEntry>& GameList()
{
    static const std::vector<zTClassEntry> list = MakeGameList(std::make_index_sequence<kNumGameClasses>());
    return list;
}

// Case matters: oCMOB and oCMob are two different rows. Wrapping one side in zTEXT compares the
// characters, where two bare pointers would compare addresses. Gives -1 for an unknown name.
int IndexOf(const char* name)
{
    for (size_t i = 0; i < kNumGameClasses; ++i)
        if (zTEXT(kGameClasses[i].name) == name)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
//  A real class declared with the macros
// ---------------------------------------------------------------------------

class zCTestThing : public zCObject {
    zCLASS_DECLARATION(zCTestThing)
    static int destroyed;
    // Counts destructions, so a test can tell that Release really ended the object.
    ~zCTestThing() override { ++destroyed; }
    zTEXT name = "a thing with a name long enough to live on the heap";
};
zCLASS_DEFINITION(zCTestThing)
int zCTestThing::destroyed = 0;

class zCTestShape : public zCObject {
    zCLASS_DECLARATION(zCTestShape)
};
zCLASS_DEFINITION_ABSTRACT(zCTestShape)

// Answers with its base's record: it is archived and created as a zCTestThing.
class zCTestThingVariant : public zCTestThing {};

// Both entries name zCObject as base without registering it. A test that needs the link must
// register the foundation's list first.
const zTClassEntry kTestThings[] = {
    zCLASS_ENTRY(zCTestThing, zCObject, 0),
    zCLASS_ENTRY_ABSTRACT(zCTestShape, zCObject, 3),
};

// Every test starts and ends with an empty registry.
class zCClassDefTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(zCClassDef::GetNum(), 0) << "an earlier test left classes registered"; }
    // Checks the capacity, not just the count, so the registry's memory must be gone as well. A
    // test that creates records by hand has to delete them before it ends.
    void TearDown() override { EXPECT_EQ(zCClassDef::GetRegistryCapacity(), 0); }
};

// Registers the whole game list for one test.
class zCGameClassesTest : public zCClassDefTest {
protected:
    void SetUp() override
    {
        // Runs first, while the registry must still be empty; the list goes in only after that
        // check.
        zCClassDefTest::SetUp();
        zCClassDef::RegisterList(GameList());
    }
    void TearDown() override
    {
        // Has to come before the base's TearDown, which expects nothing to be registered.
        zCClassDef::UnregisterList(GameList());
        zCClassDefTest::TearDown();
    }
    // Reads the slot directly instead of searching the registry, which gives the tests a second
    // way to reach a record. The name must be in the table, because the -1 for an unknown one
    // would index in front of the array.
    static zCClassDef* Def(const char* name) { return s_slots[IndexOf(name)]; }
};

// Feeds each version as two bytes, low byte first. The order counts: the class's own version comes
// first, then those of its bases going up.
uint16_t Crc16OfVersions(std::initializer_list<uint16_t> versions)
{
    zCCrc16 crc;
    for (uint16_t v : versions) {
        const unsigned char bytes[2] = { static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8) };
        crc.AddBuffer(bytes, 2);
    }
    return crc.GetCRC();
}

} // namespace

// ---------------------------------------------------------------------------
//  The game's class list
// ---------------------------------------------------------------------------

TEST_F(zCGameClassesTest, ArchiveVersionsAreThoseStoredArchivesCarry)
{
    // 36865 is the checksum of the single version 1. Zero versions ahead of it change nothing,
    // since the sum stays 0 until the first nonzero byte, so oCMobBed with 0, 0, 1 gets the same
    // number as oCMOB. The chain stops at oCMOB because oCVob is not registered yet; counting its
    // zeros behind the 1 would give another value. Moving oCVob up in the table would therefore
    // break these expectations.
    const std::set<zTEXT> versioned = { "oCMOB", "oCMobInter", "oCMobBed", "oCMobSwitch",
                                        "oCMobContainer", "oCMobWheel", "oCMobLadder", "oCNpc" };
    ASSERT_EQ(zCClassDef::GetNum(), 65);
    for (const zTGameClass& c : kGameClasses) {
        zCClassDef* def = zCClassDef::GetClassDefByName(c.name);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->GetArchiveVersion(), versioned.count(c.name) ? 36865 : 0) << c.name;
        EXPECT_EQ(def->GetClassVersion(), c.version) << c.name;
    }
}

TEST_F(zCGameClassesTest, EveryClassEndsLinkedToItsBase)
{
    std::set<zTEXT> names;
    for (const zTGameClass& c : kGameClasses) {
        names.insert(c.name);
        zCClassDef* def = Def(c.name);
        zCClassDef* base = def->GetBaseClassDef();
        if (zTEXT(c.base) == "NULL")
            EXPECT_EQ(base, nullptr);
        else
            EXPECT_EQ(base, Def(c.base)) << c.name;     // also those registered before their base
    }
    // A repeated name in the table would collapse in the set and make it smaller than the table.
    EXPECT_EQ(names.size(), kNumGameClasses);
}

TEST_F(zCGameClassesTest, ClassTreeListsEveryClassAtItsDepth)
{
    zCLogRecorder log;
    zCClassDef::ReportClassTree(0, nullptr);

    std::vector<std::string> lines;
    // Keeps only the report's lines and cuts whatever the log puts in front of them, so each one
    // starts at "D:".
    for (const std::string& line : log.Lines())
        if (line.find(" D: ") != std::string::npos)
            lines.push_back(line.substr(line.find(" D: ") + 1));
    // One line per class, plus the heading and the closing row of stars.
    ASSERT_EQ(lines.size(), kNumGameClasses + 2);
    EXPECT_EQ(lines.front(), "D: *** Enumerating class Hierarchy (#65) ***");
    EXPECT_EQ(lines.back(), "D: ***********************************");
    EXPECT_EQ(lines[1], "D:  - zCObject");
    EXPECT_EQ(log.Count("BASE_CLASS CORRUPT"), 0);
    EXPECT_TRUE(log.Contains("D: " + std::string(20, ' ') + " - oCMobBed"));

    // Each class appears once, indented by its depth, right below its base's
    // subtree start.
    std::set<std::string> seen;
    // The names from the root down to the class listed last, used to check that each class stands
    // under its own base.
    std::vector<std::string> path;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t dash = line.find(" - ");
        ASSERT_NE(dash, std::string::npos) << line;
        // Three characters of "D: " come first, then four spaces per level. For oCMobBed the dash
        // text is found at 23, which gives (23 - 3) / 4 = 5.
        int depth = static_cast<int>(dash - 3) / 4;
        std::string name = line.substr(dash + 3);
        int at = IndexOf(name.c_str());
        // Stops here on an unknown name, before -1 is used as an index.
        ASSERT_GE(at, 0) << line;
        EXPECT_EQ(depth, kGameClasses[at].depth) << line;
        // Drops the names at this depth and deeper, leaving the ancestors. If a line jumped more
        // than one level down, resize would add empty names and the base check below would fail.
        path.resize(depth);
        if (depth > 0) {
            EXPECT_EQ(path.back(), kGameClasses[at].base) << line;
        }
        path.push_back(name);
        // The insert reports false for a name already seen, which would mean a class is listed
        // twice.
        EXPECT_TRUE(seen.insert(name).second) << line;
    }
}

TEST_F(zCGameClassesTest, CreatesObjectsByExactName)
{
    zCLogRecorder log;
    zCObject* vob = zCClassDef::CreateNewInstanceByName("zCVob");
    ASSERT_NE(vob, nullptr);
    EXPECT_EQ(vob->GetClassDef(), Def("zCVob"));
    // The caller owns a created object, and one Release ends it.
    EXPECT_EQ(vob->Release(), 0);
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zcvob"), nullptr);     // case-sensitive, no report
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCVo"), nullptr);
    EXPECT_EQ(zCClassDef::GetClassDefByName("ZCVOB"), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    // An abstract class is found but cannot be made, so this null comes with a fault in the log,
    // unlike the unknown names above, which stay silent.
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCVisual"), nullptr);
    EXPECT_EQ(log.Count("Fault: D: zObject(zCClassDef::CreateNewInstance): "
                        "tried to create instance of abstrace class: zCVisual"), 1);
    EXPECT_EQ(zLOG::lastId, 1000);
}

// ---------------------------------------------------------------------------
//  Registration rules
// ---------------------------------------------------------------------------

TEST_F(zCClassDefTest, RegistryGrowsOnceFrom64To96AtThe65thClass)
{
    std::span<const zTClassEntry> all = GameList();
    // Exactly fills the first 64 places; the registry must not grow until the next class needs
    // room.
    zCClassDef::RegisterList(all.first(64));
    EXPECT_EQ(zCClassDef::GetRegistryCapacity(), 64);
    zCClassDef::RegisterList(all.subspan(64));
    EXPECT_EQ(zCClassDef::GetNum(), 65);
    EXPECT_EQ(zCClassDef::GetRegistryCapacity(), 96);
    zCClassDef::UnregisterList(all);
}

TEST_F(zCClassDefTest, LastRemovalFreesTheRegistryAndItStartsAgainAt64)
{
    {
        // Unregisters both classes at the closing brace, so the checks after it see an empty
        // registry.
        zCClassRegistration things(kTestThings);
        EXPECT_EQ(zCClassDef::GetNum(), 2);
        EXPECT_EQ(zCClassDef::GetRegistryCapacity(), 64);
    }
    EXPECT_EQ(zCClassDef::GetRegistryCapacity(), 0);
    // The slot is cleared too. Otherwise the second registration below would be refused as a
    // duplicate.
    EXPECT_EQ(zCTestThing::classDef, nullptr);
    EXPECT_EQ(zCClassDef::GetClassDefByName("zCTestThing"), nullptr);
    zCClassRegistration again(kTestThings);
    EXPECT_EQ(zCClassDef::GetRegistryCapacity(), 64);
}

TEST_F(zCClassDefTest, LateBaseLinkKeepsTheEarlierArchiveVersion)
{
    // Constructing a record registers it. The base is unknown at this point, so the link stays
    // empty and the archive version covers the class's own version alone.
    zCClassDef* child = new zCClassDef("zCChild", "zCParent", nullptr, 1);
    EXPECT_EQ(child->GetBaseClassDef(), nullptr);
    zCClassDef* parent = new zCClassDef("zCParent", "NULL", nullptr, 1);
    // Registering the parent links the children already waiting for that name, but their archive
    // versions are not worked out again.
    EXPECT_EQ(child->GetBaseClassDef(), parent);
    EXPECT_EQ(child->GetArchiveVersion(), Crc16OfVersions({ 1 }));
    EXPECT_EQ(child->GetArchiveVersion(), 36865);

    // Registered after its base, the same class sums up the chain.
    zCClassDef* later = new zCClassDef("zCChild2", "zCParent", nullptr, 1);
    // With the parent present, both versions go into the sum, so two classes that differ only in
    // registration order carry different numbers.
    EXPECT_EQ(later->GetArchiveVersion(), Crc16OfVersions({ 1, 1 }));
    EXPECT_NE(later->GetArchiveVersion(), 36865);
    // Deleting a record takes it out of the registry, which the fixture requires to be empty at
    // the end.
    delete later;
    delete child;
    delete parent;
}

TEST_F(zCClassDefTest, RootIsNeverLinkedToABase)
{
    // Names a base that is registered right afterwards. Another class would be linked at that
    // point, but zCObject is left out so that it stays the top of the tree.
    zCClassDef* root = new zCClassDef("zCObject", "zCOdd", nullptr, 0);
    zCClassDef* odd = new zCClassDef("zCOdd", "NULL", nullptr, 0);
    EXPECT_EQ(root->GetBaseClassDef(), nullptr);
    delete odd;
    delete root;
}

TEST_F(zCClassDefTest, RemovalMovesTheLastEntryIntoTheGap)
{
    zCClassDef* a = new zCClassDef("A", "NULL", nullptr, 0);
    zCClassDef* b = new zCClassDef("B", "NULL", nullptr, 0);
    zCClassDef* c = new zCClassDef("C", "NULL", nullptr, 0);
    // C, the last entry, fills the place of A, and the order becomes C, B. An index is therefore
    // no longer valid for the same class after a removal, and a loop that deletes by index has to
    // allow for the swap.
    delete a;
    ASSERT_EQ(zCClassDef::GetNum(), 2);
    EXPECT_EQ(zCClassDef::GetClassDefByIndex(0), c);
    EXPECT_EQ(zCClassDef::GetClassDefByIndex(1), b);
    // An index past the end gives null.
    EXPECT_EQ(zCClassDef::GetClassDefByIndex(2), nullptr);
    delete b;
    delete c;
}

TEST_F(zCClassDefTest, RemovedBaseLeavesNoDanglingLink)
{
    zCClassDef* base = new zCClassDef("zCBase", "NULL", nullptr, 1);
    zCClassDef* child = new zCClassDef("zCKid", "zCBase", nullptr, 0);
    ASSERT_EQ(child->GetBaseClassDef(), base);
    // Removing a record must clear the links of its children, or the walk for the next class would
    // run into freed memory.
    delete base;
    EXPECT_EQ(child->GetBaseClassDef(), nullptr);
    zCClassDef* grandChild = new zCClassDef("zCGrandKid", "zCKid", nullptr, 1);   // walks the chain
    // The class's own 1 comes first, then the 0 of zCKid, and the walk ends there because the base
    // above is gone.
    EXPECT_EQ(grandChild->GetArchiveVersion(), Crc16OfVersions({ 1, 0 }));
    delete grandChild;
    delete child;
}

TEST_F(zCClassDefTest, DuplicateNamesAreKeptAndTheFirstIsFound)
{
    zCClassDef* first = new zCClassDef("zCTwin", "NULL", nullptr, 0);
    zCClassDef* second = new zCClassDef("zCTwin", "NULL", nullptr, 0);
    EXPECT_EQ(zCClassDef::GetNum(), 2);
    // The record registered first wins the search. The later twin still counts and has to be
    // deleted as well.
    EXPECT_EQ(zCClassDef::GetClassDefByName("zCTwin"), first);
    delete second;
    delete first;
}

TEST_F(zCClassDefTest, ClassTreeMarksBrokenBaseNames)
{
    zCLogRecorder log;
    // Its base is never registered, so it has no link and is listed at the top level with the
    // mark.
    zCClassDef* orphan = new zCClassDef("zCOrphan", "zCMissing", nullptr, 0);
    zCClassDef* root = new zCClassDef("zCRoot", "NULL", nullptr, 0);
    zCClassDef* leaf = new zCClassDef("zCLeaf", "zCRoot", nullptr, 0);
    // Changed after linking. The report places the class by its link, still under zCRoot, and
    // marks it because the name no longer agrees.
    leaf->baseClassName = "zCOther";  // a record whose name and link disagree
    zCClassDef::ReportClassTree();
    EXPECT_TRUE(log.Contains("D:  - zCOrphan (BASE_CLASS CORRUPT)"));
    EXPECT_TRUE(log.Contains("D:      - zCLeaf (BASE_CLASS CORRUPT)"));
    // A base name of "NULL" is a proper root and gets no mark, which leaves the two broken records
    // in the count below.
    EXPECT_EQ(log.Count("D:  - zCRoot"), 1);
    EXPECT_EQ(log.Count("CORRUPT"), 2);
    delete leaf;
    delete root;
    delete orphan;
}

TEST_F(zCClassDefTest, BasesNamingEachOtherDoNotHang)
{
    zCLogRecorder log;
    zCClassDef* a = new zCClassDef("zCLoopA", "zCLoopB", nullptr, 1);
    // Closes the loop: zCLoopA was waiting for this name and is linked to it, while this record
    // finds zCLoopA as its own base. The walk for the archive version has to notice the
    // repetition, and it is reported once, under the second name.
    zCClassDef* b = new zCClassDef("zCLoopB", "zCLoopA", nullptr, 1);
    EXPECT_EQ(a->GetBaseClassDef(), b);
    EXPECT_EQ(b->GetBaseClassDef(), a);
    EXPECT_EQ(log.Count("base classes form a loop: zCLoopB"), 1);
    zCClassDef::ReportClassTree(1, a);          // a walk into the loop ends
    // Neither class is a root here, so this checks that the full report also comes to an end.
    zCClassDef::ReportClassTree();
    EXPECT_TRUE(log.Contains("(#2)"));
    delete b;
    delete a;
}

TEST_F(zCClassDefTest, RegisterListRefusesASecondRegistrationOfASlot)
{
    zCLogRecorder log;
    zCClassRegistration things(kTestThings);
    zCClassDef* record = zCTestThing::classDef;
    // The slots are already filled, so both entries are skipped. Overwriting a slot would lose the
    // only pointer to the first record.
    zCClassDef::RegisterList(kTestThings);
    EXPECT_EQ(zCClassDef::GetNum(), 2);
    EXPECT_EQ(zCTestThing::classDef, record);
    EXPECT_EQ(log.Count("class already registered: zCTestThing"), 1);

    // Without a slot there is nowhere to keep the record, so the entry is refused and the count
    // stays at 2.
    const zTClassEntry noSlot[] = { { "zCNoSlot", "zCObject", nullptr, 0, nullptr } };
    zCClassDef::RegisterList(noSlot);
    EXPECT_EQ(log.Count("class has no record slot: zCNoSlot"), 1);
    EXPECT_EQ(zCClassDef::GetNum(), 2);
}

// ---------------------------------------------------------------------------
//  Declared classes and the root object
// ---------------------------------------------------------------------------

TEST_F(zCClassDefTest, DeclaredClassesAnswerTheirRecords)
{
    // Declared before the test classes, so zCObject has its record when they look for their base.
    // Destruction runs the other way round and removes the derived classes first.
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration things(kTestThings);

    ASSERT_NE(zCObject::classDef, nullptr);
    EXPECT_EQ(zCObject::classDef->GetClassName(), "zCObject");
    EXPECT_EQ(zCObject::classDef->GetBaseClassName(), "NULL");
    EXPECT_TRUE(zCObject::classDef->IsAbstract());
    EXPECT_EQ(zCTestThing::classDef->GetBaseClassDef(), zCObject::classDef);
    EXPECT_EQ(zCTestShape::classDef->GetClassVersion(), 3);

    zCObject* made = zCClassDef::CreateNewInstanceByName("zCTestThing");
    ASSERT_NE(dynamic_cast<zCTestThing*>(made), nullptr);
    EXPECT_EQ(made->GetClassDef(), zCTestThing::classDef);
    made->Release();

    // Inherits GetClassDef along with everything else, so the record cannot tell it from a
    // zCTestThing. An object created from that record would be the base class.
    zCTestThingVariant variant;
    EXPECT_EQ(variant.GetClassDef(), zCTestThing::classDef);
    // The record calls zCObject abstract, which only stops creation by name; C++ can still
    // construct one directly.
    zCObject root;
    EXPECT_EQ(root.GetClassDef(), zCObject::classDef);
}

TEST(zCObject, RootReleaseDestroysAndCountsNothing)
{
    // The counter is static and other tests destroy such objects too, so it is set back before
    // counting.
    zCTestThing::destroyed = 0;
    zCObject* thing = new zCTestThing;
    EXPECT_EQ(thing->AddRef(), thing);
    // The root class keeps no count: AddRef only hands back the pointer and the counter stays at
    // 0.
    EXPECT_EQ(thing->GetRefCtr(), 0);
    // The object is gone after this call, so the pointer must not be used again. Only a class that
    // overrides the counting can be shared between owners.
    EXPECT_EQ(thing->Release(), 0);       // one Release ends it, whatever AddRef said
    EXPECT_EQ(zCTestThing::destroyed, 1); // its members were freed with it
}
