// ============================================================================
//  oWorld_test.cpp
// ============================================================================
#include "oWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oGameBaseTest.h"
#include "oMission.h"
#include "z3d.h"
#include "zConfig.h"
#include "zFile3d_Export.h"
#include "zLevelMeshTestKit.h"
#include "zTestSupport.h"
#include "zVobLevelCompo.h"

namespace {

// Makers that record what they were asked for.
struct oTMadeLog {
    // Counts calls of the maker that takes no instance.
    int plainCalls = 0;
    // Instance indices in call order, including -1 for a name that was not found.
    std::vector<int> indices;
    // Vobs that passed through the maker's own world entry; the log does not own them.
    std::vector<zCVob*> added;
};
// The makers are lambdas without captures, so they reach the running test's log through this
// pointer. The fixture sets it and clears it again.
oTMadeLog* madeLog = nullptr;

// A type of its own, so that a `dynamic_cast` can tell a vob made by the test's maker from a plain
// one that merely carries the same `vobType`.
class oCMadeVob : public oCCountingVob {
public:
    explicit oCMadeVob(int kind) { vobType = static_cast<zTVobType>(kind); }
};

// Swaps the static maker table for recording makers while a test runs. All three entries are
// saved, emptied and later put back, since the table is shared by every world and would otherwise
// keep pointing at this test's lambdas.
class oCWorldTest : public ::testing::Test {
protected:
    oCWorldTest()
    {
        madeLog = &made;
        std::copy(std::begin(oCWorld::vobMakers), std::end(oCWorld::vobMakers), saved);
        // Emptied entries make the other kinds fail in a known way, whatever was installed before.
        for (int i = 0; i < 3; i++) {
            oCWorld::vobMakers[i].make = nullptr;
            oCWorld::vobMakers[i].makeByInstance = nullptr;
            oCWorld::vobMakers[i].addToWorld = nullptr;
        }
        // Kind 130 is made; its world entry is recorded.
        oTGameVobMaker& npc = oCWorld::vobMakers[2];
        npc.make = []() -> zCVob* { madeLog->plainCalls++; return new oCMadeVob(zVOB_TYPE_NSC); };
        npc.makeByInstance = [](int index) -> zCVob* {
            madeLog->indices.push_back(index);
            return new oCMadeVob(zVOB_TYPE_NSC);
        };
        // The entry function inserts the vob itself; recording alone would leave it without a
        // world.
        npc.addToWorld = [](oCWorld* w, zCVob* vob, const zVEC3&, zCVob*) {
            madeLog->added.push_back(vob);
            w->InsertVob(vob);
        };
    }
    ~oCWorldTest() override
    {
        std::copy(std::begin(saved), std::end(saved), oCWorld::vobMakers);
        madeLog = nullptr;
    }

    oCGameBaseClasses classes;
    oTMadeLog made;
    oTGameVobMaker saved[3];
};

} // namespace

TEST_F(oCWorldTest, CreateVobByKind)
{
    oCWorld world;
    // This kind yields null with or without an instance and ID.
    EXPECT_EQ(world.CreateVob(zVOB_TYPE_SPOT), nullptr);
    EXPECT_EQ(world.CreateVob(zVOB_TYPE_SPOT, 3, 77), nullptr);
    EXPECT_EQ(world.CreateVob(zVOB_TYPE_ITEM), nullptr);           // no maker installed for it here

    // The caller owns what `CreateVob` returns until it is inserted in a world.
    std::unique_ptr<zCVob> plain(world.CreateVob(zVOB_TYPE_NSC));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(made.plainCalls, 1);
    EXPECT_TRUE(made.indices.empty());

    // Read before the vob is made, because construction takes this ID and moves the counter on.
    const int nextID = zCVob::nextFreeVobID;
    std::unique_ptr<zCVob> keeps(world.CreateVob(zVOB_TYPE_NSC, 5));
    EXPECT_EQ(keeps->vobID, nextID);                                // ID 0: the constructed one stays
    std::unique_ptr<zCVob> given(world.CreateVob(zVOB_TYPE_NSC, 6, 5000));
    EXPECT_EQ(given->vobID, 5000);
    // A given ID pushes the counter past itself, so later vobs cannot receive 5000 again.
    EXPECT_GT(zCVob::nextFreeVobID, 5000);
    EXPECT_EQ(made.indices, (std::vector<int>{5, 6}));
}

TEST_F(oCWorldTest, CreateVobByNamePassesTheParsersIndex)
{
    // Lookup by name goes through the global `ogameParser`, which is pointed at a small local
    // parser for two calls. An unknown name still reaches the maker, with index -1, and lower-case
    // "hero_a" finds HERO_A.
    oCWorld world;
    zCScriptParser parser;
    ASSERT_EQ(parser.ParseText("class C_NONE { var int a; };\ninstance HERO_A(C_NONE) {};\n", "T.D"), 0);
    zCScriptParser* previous = ogameParser;
    ogameParser = &parser;
    std::unique_ptr<zCVob> unknown(world.CreateVob(zVOB_TYPE_NSC, zTEXT("NOBODY")));
    std::unique_ptr<zCVob> known(world.CreateVob(zVOB_TYPE_NSC, zTEXT("hero_a")));
    // Put back before the assertion below, which leaves the test when it fails; the local parser
    // dies with the test.
    ogameParser = previous;
    ASSERT_EQ(made.indices.size(), 2u);
    EXPECT_EQ(made.indices[0], -1);
    EXPECT_EQ(made.indices[1], parser.GetIndex("HERO_A"));
}

TEST_F(oCWorldTest, InsertVobInWorldByKind)
{
    oCWorld world;
    zCVob* npc = world.CreateVob(zVOB_TYPE_NSC);
    world.InsertVobInWorld(npc, 0);
    EXPECT_EQ(made.added, std::vector<zCVob*>{npc});
    // A plain vob has no maker entry, so it goes straight into the world and the log stays at one.
    zCVob* plain = new zCVob;
    world.InsertVobInWorld(plain);
    EXPECT_EQ(plain->homeWorld, &world);
    EXPECT_EQ(made.added.size(), 1u);
    world.InsertVobInWorld(nullptr);

    // Removing a vob detaches it without deleting it, which is why the test deletes both at the
    // end.
    world.RemoveVobSubtree(npc);
    EXPECT_EQ(npc->homeWorld, nullptr);
    world.RemoveVob(plain);
    EXPECT_EQ(plain->homeWorld, nullptr);
    world.RemoveVob(nullptr);
    delete npc;
    delete plain;
}

// Every element of lists of 1 to 8 is found and taken out; the rest keep
// their order, and the vob is deleted.
TEST_F(oCWorldTest, RemoveFromVobListFindsEveryElement)
{
    oCWorld world;
    // Trying each position at each length reaches the first, middle and last element of odd and
    // even lists, where a binary search is easily off by one.
    for (int n = 1; n <= 8; n++) {
        for (int victim = 0; victim < n; victim++) {
            int deaths = 0;
            std::vector<oCCountingVob*> vobs;
            for (int i = 0; i < n; i++) {
                vobs.push_back(new oCCountingVob(&deaths));
                world.AddToVobList(vobs.back());
            }
            // The list is kept in address order, not in order of insertion. `std::less` gives
            // pointers to separate objects a total order, which a plain < does not promise.
            std::vector<zCVob*> sorted(vobs.begin(), vobs.end());
            std::sort(sorted.begin(), sorted.end(), std::less<zCVob*>());
            zCVob* gone = sorted[victim];
            sorted.erase(sorted.begin() + victim);

            world.RemoveFromVobList(gone);
            EXPECT_EQ(deaths, 1) << n << " " << victim;
            ASSERT_EQ(world.voblist.GetNumInArray(), n - 1) << n << " " << victim;
            for (int i = 0; i < n - 1; i++)
                EXPECT_EQ(world.voblist[i], sorted[i]) << n << " " << victim;
            // Removal also deletes, so this both frees the remaining vobs and leaves the list
            // empty for the next round.
            for (zCVob* vob : sorted)
                world.RemoveFromVobList(vob);
            EXPECT_EQ(world.voblist.GetNumInArray(), 0);
        }
    }
    int deaths = 0;
    world.RemoveFromVobList(new oCCountingVob(&deaths));            // not listed: deleted all the same
    EXPECT_EQ(deaths, 1);
    world.RemoveFromVobList(nullptr);
}

TEST_F(oCWorldTest, SearchVobByIDInListOrder)
{
    oCWorld world;
    // Declared after the world, so they are destroyed before it and take themselves off its list.
    oCCountingVob a, b, c;
    a.SetID(10);
    b.SetID(20);
    c.SetID(20);
    for (zCVob* v : {static_cast<zCVob*>(&a), static_cast<zCVob*>(&b), static_cast<zCVob*>(&c)})
        world.AddToVobList(v);
    EXPECT_EQ(world.SearchVobByID(10), &a);
    // Two vobs share ID 20, and the search returns the first in list order, which is the one at
    // the lower address. Where the locals lie in memory is up to the compiler, so the test works
    // it out.
    zCVob* first20 = std::min<zCVob*>(&b, &c, std::less<zCVob*>());
    EXPECT_EQ(world.SearchVobByID(20), first20);
    EXPECT_EQ(world.SearchVobByID(30), nullptr);
}

TEST_F(oCWorldTest, DestroyedGameObjectsLeaveEveryList)
{
    oCWorld one, two;
    auto* vob = new oCCountingVob;
    one.AddToVobList(vob);
    two.AddToVobList(vob);
    // Neither world is told: the vob's destruction alone has to clear both lists.
    delete vob;
    EXPECT_EQ(one.voblist.GetNumInArray(), 0);
    EXPECT_EQ(two.voblist.GetNumInArray(), 0);

    // The world's own vobs go with it; the list goes first.
    auto* world = new oCWorld;
    auto* listed = new oCCountingVob;
    world->AddToVobList(listed);
    world->InsertVob(listed);
    delete world;
}

TEST_F(oCWorldTest, FileFormByExtension)
{
    // The mark may stand anywhere in the name except at its very start, so ".TVX" has no form.
    // Loading prefers 3DS over QWF and QWF over TVX: "A.3DS.QWF" loads as 3DS. There is no 3DS
    // form for saving, so the same name saves as QWF.
    struct { const char* name; oCWorld::zTWorldFileForm load, save; } cases[] = {
        {"WORLD.QWF", oCWorld::zWORLD_FORM_QWF, oCWorld::zWORLD_FORM_QWF},
        {"A.QWF.TVX", oCWorld::zWORLD_FORM_QWF, oCWorld::zWORLD_FORM_QWF},
        {"A.3DS.QWF", oCWorld::zWORLD_FORM_3DS, oCWorld::zWORLD_FORM_QWF},
        {"LEVEL.3DS", oCWorld::zWORLD_FORM_3DS, oCWorld::zWORLD_FORM_NONE},
        {"SAVE.TVX", oCWorld::zWORLD_FORM_TVX, oCWorld::zWORLD_FORM_TVX},
        {".TVX", oCWorld::zWORLD_FORM_NONE, oCWorld::zWORLD_FORM_NONE},
        {".QWF", oCWorld::zWORLD_FORM_NONE, oCWorld::zWORLD_FORM_NONE},
        {"WORLD.WLD", oCWorld::zWORLD_FORM_NONE, oCWorld::zWORLD_FORM_NONE},
        {"", oCWorld::zWORLD_FORM_NONE, oCWorld::zWORLD_FORM_NONE},
    };
    for (auto c : cases) {
        EXPECT_EQ(oCWorld::GetLoadForm(c.name), c.load) << c.name;
        EXPECT_EQ(oCWorld::GetSaveForm(c.name), c.save) << c.name;
    }
}

namespace {
// Counted by the wake hook; each test that installs the hook sets it to 0 first.
int wakeCalls = 0;
}

TEST_F(oCWorldTest, LoadWorldWakesTheNpcsWhateverTheName)
{
    wakeCalls = 0;
    auto* previous = oCWorld::wakeAllNpcsHook;
    oCWorld::wakeAllNpcsHook = []() { wakeCalls++; };
    oCWorld world;
    // Neither name has a known form, so no file is read, yet the NPCs are woken and the world
    // becomes the current one.
    world.LoadWorld("nothing.wld", 0);
    world.LoadWorld(".TVX", 0);
    oCWorld::wakeAllNpcsHook = previous;
    EXPECT_EQ(wakeCalls, 2);
    EXPECT_EQ(oCWorld::GetCurrentGameWorld(), &world);
}

// Text worlds name game objects by kind alone; once the world that installed
// the hook is gone the factory makes plain vobs.
TEST_F(oCWorldTest, FactoryHookMakesGameObjectsWhileItsWorldLives)
{
    int madeByHook = 0;
    {
        oCWorld world;
        // The name matches no form; the call is made only because loading installs the factory
        // hook.
        world.LoadWorld("none", 0);
        ASSERT_NE(zCVob::createVobHook, nullptr);
        std::unique_ptr<zCVob> npc(zCVob::CreateVobOfType(zVOB_TYPE_NSC, madeByHook));
        EXPECT_EQ(made.plainCalls, 1);
        EXPECT_TRUE(made.indices.empty());
        EXPECT_NE(dynamic_cast<oCMadeVob*>(npc.get()), nullptr);
    }
    // The inner block has ended, so the world's destruction must have cleared the current world as
    // well as the hook.
    EXPECT_EQ(oCWorld::GetCurrentGameWorld(), nullptr);
    std::unique_ptr<zCVob> plain(zCVob::CreateVobOfType(zVOB_TYPE_NSC, madeByHook));
    EXPECT_EQ(dynamic_cast<oCMadeVob*>(plain.get()), nullptr);
    // The kind survives on the plain vob even though its class does not.
    EXPECT_EQ(plain->vobType, zVOB_TYPE_NSC);
}

// A text world saved under a lower-case name comes back with its game
// objects made through the hook and its way net.
TEST_F(oCWorldTest, TextWorldRoundTripThroughTheHook)
{
    zCWorldScratchDir scratch;
    {
        oCWorld world;
        zCVob* npc = world.CreateVob(zVOB_TYPE_NSC);
        npc->SetName("GUARD");
        world.InsertVob(npc);
        zCVob* plain = new zCVob;
        plain->SetName("STONE");
        world.InsertVob(plain);
        // The file is written under the upper-case name, which the `fopen` below relies on where
        // file names are case-sensitive.
        world.SaveWorld("round.qwf", 1, 0);
        // No save form fits this name, so no file may appear, but the world still counts as
        // current.
        world.SaveWorld("nothing.wld", 1, 0);
        EXPECT_EQ(oCWorld::GetCurrentGameWorld(), &world);
    }
    FILE* f = fopen("ROUND.QWF", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(fopen("NOTHING.WLD", "rb"), nullptr);

    // The vob made for saving was counted too; from here only those made by loading count.
    made.plainCalls = 0;
    oCWorld loaded;
    loaded.LoadWorld("Round.Qwf", 0);
    // Only GUARD goes through the maker; STONE comes back as a plain vob.
    EXPECT_EQ(made.plainCalls, 1);
    zCVob* guard = loaded.FindVobByName("GUARD", nullptr);
    ASSERT_NE(guard, nullptr);
    EXPECT_NE(dynamic_cast<oCMadeVob*>(guard), nullptr);
    zCVob* stone = loaded.FindVobByName("STONE", nullptr);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(dynamic_cast<oCMadeVob*>(stone), nullptr);
}

namespace {

// The material names of a mesh's polygons, counted.
std::multiset<std::string> MaterialNames(const zCMesh* mesh)
{
    // A multiset ignores polygon order but keeps repeats, so two meshes compare equal only if each
    // material covers the same number of polygons. Polygons without a material count under "-".
    std::multiset<std::string> names;
    for (int i = 0; i < mesh->numPoly; i++)
        names.insert(mesh->polyList[i]->material ? mesh->polyList[i]->material->name.c_str() : "-");
    return names;
}

} // namespace

// A 3D Studio level (a room and a block, written here) named in any case
// comes in as one level component "Level-Vob" showing the file's mesh; a
// missing or damaged file is reported and leaves the component without a
// mesh. The NPCs are woken every time.
TEST_F(oCWorldTest, A3dsLevelLoadsIntoOneLevelComponent)
{
    zCWorldScratchDir dir;
    zCLogRecorder log;
    zCMesh* source = new zCMesh;
    {
        zCLevelMeshBuilder b(source);
        zCMaterial* stone = zMakeLevelMaterial("STONE");
        zCMaterial* wood = zMakeLevelMaterial("WOOD");
        b.Room(zVEC3(0, 0, 0), zVEC3(600, 300, 400), stone, 2);
        b.Block(zVEC3(200, 0, 100), zVEC3(300, 80, 200), wood);
        // Gives up the test's own references; the mesh's polygons still lead to both materials
        // when their names are read below.
        stone->Release();
        wood->Release();
    }
    std::vector<uint8_t> image;
    ASSERT_TRUE(zBuild3dsImage(source, image));
    std::ofstream(dir.Path("HALL.3DS"), std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                                std::streamsize(image.size()));
    // Only the first third of the image is written, so the file starts properly and then breaks
    // off.
    std::ofstream(dir.Path("CUT.3DS"), std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                               std::streamsize(image.size() / 3));
    // Taken while the source mesh still exists; it is the yardstick for the loaded mesh and for
    // the damaged one.
    const std::multiset<std::string> sourceNames = MaterialNames(source);
    source->Release();
    // Points the engine's paths at the scratch directory, so that bare names like "Hall.3ds" are
    // found there.
    zconfig.InitDefault(dir.Path("").c_str());

    // The render layer's mesh loader behind visual names, as the program
    // installs it.
    const zTVobVisualLoaders loaders = zCVob::visualLoaders;
    zCVob::visualLoaders.loadMesh = [](const zTEXT& name) -> zCVisual* { return zCMesh::Load(name); };
    wakeCalls = 0;
    auto* previous = oCWorld::wakeAllNpcsHook;
    oCWorld::wakeAllNpcsHook = []() { wakeCalls++; };
    {
        oCWorld world;
        world.LoadWorld("Hall.3ds", 0);
        EXPECT_EQ(world.CountVobs(), 1);
        zCVob* level = world.FindVobByName("Level-Vob");
        ASSERT_NE(level, nullptr);
        EXPECT_NE(dynamic_cast<zCVobLevelCompo*>(level), nullptr);
        zCMesh* mesh = dynamic_cast<zCMesh*>(level->visual);
        ASSERT_NE(mesh, nullptr) << testing::PrintToString(log.Lines());
        // Asked for as "Hall.3ds", the mesh carries the upper-case name.
        EXPECT_EQ(mesh->GetVisualName(), "HALL.3DS");
        EXPECT_EQ(MaterialNames(mesh), sourceNames);            // every polygon, in its material
        const zAABB3D box = mesh->GetBBox3D();                  // the room's
        // The block stands inside the room, so the room alone sets the bounds: 0 to 600, 300 and
        // 400.
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_NEAR(box.mins[axis], 0.0f, 0.01f) << axis;
            EXPECT_NEAR(box.maxs[axis], zVEC3(600, 300, 400)[axis], 0.01f) << axis;
        }
        EXPECT_TRUE(world.GetVobList().GetNumInArray() == 0);   // a level component is no game object
    }
    struct { const char* name; const char* report; } bad[] = {
        {"GONE.3DS", "Could not load Mesh: GONE.3DS"},
        {"CUT.3DS", "zFILE CORRUPT"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // Clears earlier lines, so the report found below belongs to this file.
        log.Clear();
        oCWorld world;
        world.LoadWorld(c.name, 0);
        zCVob* level = world.FindVobByName("Level-Vob");
        ASSERT_NE(level, nullptr);
        const zCMesh* mesh = dynamic_cast<const zCMesh*>(level->visual);
        // A damaged file may give no mesh or one with fewer polygons than the source; either
        // passes as long as the log reports it.
        EXPECT_TRUE(mesh == nullptr || mesh->numPoly < int(sourceNames.size()));
        EXPECT_TRUE(log.Contains(c.report)) << testing::PrintToString(log.Lines());
    }
    oCWorld::wakeAllNpcsHook = previous;
    zCVob::visualLoaders = loaders;
    // One good load and two bad ones, each waking the NPCs once.
    EXPECT_EQ(wakeCalls, 3);
    zconfig.Clear();
}
