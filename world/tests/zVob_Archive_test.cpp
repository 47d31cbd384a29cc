// ============================================================================
//  zVob_Archive_test.cpp - the vob's archive form and its old text form,
//  and the level component
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"

#include "zArchiver.h"
#include "zDisk_File.h"
#include "zVobLevelCompo.h"
#include "zVobRigidBody.h"
#include "zVobWaypoint.h"
#include "zWorld.h"
#include "z3d.h"

#include "zArchiveRoundTrip.h"
#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A visual the archive can create by its class name; it has no name to be
// found again under, so only its object entry can bring it back.
class zCArchivedVisual : public zCTestVisual {
    // The declaration here, the definition below and the entry in kTestClasses belong together:
    // they make the class known by name, which is how the archive creates it.
    zCLASS_DECLARATION(zCArchivedVisual)
public:
    // Three different extents, so the test can tell that the box of the visual read back reached
    // the vob, axis by axis.
    zCArchivedVisual() : zCTestVisual(zVISUAL_KIND_DECAL, zMakeBox(3.0f, 4.0f, 5.0f)) {}
};
zCLASS_DEFINITION(zCArchivedVisual)

const zTClassEntry kTestClasses[] = {
    zCLASS_ENTRY(zCArchivedVisual, zCVisual, 0),
};

class zVobArchive : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so both class registrations are in
    // place before the loaders and outlast them.
    zCWorldTestClasses classes;
    zCClassRegistration testClasses{kTestClasses};
    zCTestVisualLoaders loaders;
};

TEST_F(zVobArchive, EntriesComeBackInBothModes)
{
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        SCOPED_TRACE(mode);
        zCVob vob;
        vob.SetName("Crate_01");
        vob.SetVisual("crate.3ds");
        vob.showVisual = 0;                                       // overrides what SetVisual set
        vob.visualCamAlign = zVISUAL_CAMALIGN_FULL;
        vob.SetStaticCollision(true);
        vob.staticVob = 1;
        vob.drawBBox3D = 1;
        vob.trafo = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 30.0f);
        vob.trafo.SetTranslation(zVEC3(1.0f, 2.0f, 3.0f));
        vob.trafoOSToWS = vob.trafo;
        // The two matrices get different positions, so storing one in place of the other would
        // show.
        vob.trafoOSToWS.SetTranslation(zVEC3(4.0f, 5.0f, 6.0f));

        std::unique_ptr<zCVob> back = zArchiveRoundTrip<zCVob>(&vob, mode);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetID(), vob.GetID());
        EXPECT_EQ(back->GetName(), "Crate_01");
        ASSERT_NE(back->visual, nullptr);
        EXPECT_EQ(back->visual, vob.visual);                      // the shared mesh, found again by name
        EXPECT_EQ(back->showVisual, 0);
        EXPECT_EQ(back->visualCamAlign, zVISUAL_CAMALIGN_FULL);
        EXPECT_EQ(back->cdStatic, 1);
        EXPECT_EQ(back->cdDyn, 0);
        EXPECT_EQ(back->staticVob, 1);
        EXPECT_EQ(back->drawBBox3D, 1);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_FLOAT_EQ(back->trafo[r][c], vob.trafo[r][c]) << r << c;
                EXPECT_FLOAT_EQ(back->trafoOSToWS[r][c], vob.trafoOSToWS[r][c]) << r << c;
            }
    }
}

TEST_F(zVobArchive, OnlySavegamesCarrySleepModeAndPhysics)
{
    zCWorldScratchDir dir;
    zCVob vob;
    vob.SetSleepMode(zVOB_AWAKE);
    // Physics must be on before the next line, which reaches through rigidBody.
    vob.EnablePhysics(true);
    vob.rigidBody->SetVelocity(zVEC3(1.0f, 0.0f, 0.0f));

    for (int saveGame : {1, 0}) {
        std::unique_ptr<zCVob> back = zArchiveFileRoundTrip<zCVob>(&vob, "VOB.TVX", zARC_MODE_ASCII, saveGame);
        const std::string text = dir.ReadAll("VOB.TVX");
        // The tab ties each name to the start of an entry, so a longer name with the same ending
        // does not count. The comparison works both ways: with saveGame 1 the entry must be there,
        // with 0 it must be missing.
        for (const char* entry : {"sleepMode=", "physicsEnabled=", "vel=", "mode=", "gravOn=", "gravScale=", "slideDir="})
            EXPECT_EQ(text.find(std::string("\t") + entry) != std::string::npos, saveGame == 1) << entry;
        ASSERT_NE(back, nullptr);
        // Without the entries the vob read back stays as it was constructed, asleep and without
        // physics.
        EXPECT_EQ(back->sleepMode, saveGame ? zVOB_AWAKE : zVOB_SLEEPING);
        EXPECT_EQ(back->physicsEnabled, saveGame);
    }
}

TEST_F(zVobArchive, AVisualObjectWithoutANameIsTaken)
{
    zCVob vob;
    vob.SetVisual(new zCArchivedVisual);
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        std::unique_ptr<zCVob> back = zArchiveRoundTrip<zCVob>(&vob, mode);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->visual, nullptr);
        // Another object than the one written: with no name to find it under, the archive had to
        // create it, unlike the shared mesh in the first test.
        EXPECT_NE(back->visual, vob.visual);
        EXPECT_EQ(back->visual->GetClassDef()->GetClassName(), "zCArchivedVisual");
        EXPECT_EQ(back->bbox3DLocal.maxs, zVEC3(3.0f, 4.0f, 5.0f));
    }
}

TEST_F(zVobArchive, AStartPointComesBackAsItsOwnClass)
{
    zCVobStartpoint start;
    // The round trip handles the vob as a zCVob, so its real class can come only from the class
    // name in the archive.
    std::unique_ptr<zCVob> back = zArchiveRoundTrip<zCVob>(&start, zARC_MODE_BINARY);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetClassDef()->GetClassName(), "zCVobStartpoint");
    EXPECT_EQ(back->vobType, zVOB_TYPE_STARTPOINT);
}

TEST_F(zVobArchive, AnUnknownVisualKindInAFileIsReportedNotFatal)
{
    zCVob vob;
    vob.SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(1, 1, 1), "STRANGE.XYZ"));
    // Catches fatal reports, so the test can count them and go on to look at the vob.
    zCFatalCapture fatal;
    std::unique_ptr<zCVob> back = zArchiveRoundTrip<zCVob>(&vob, zARC_MODE_ASCII);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(fatal.Count(), 0);
    EXPECT_EQ(back->visual, nullptr);
}

// ----------------------------------------------------------------------------
//  Text form
// ----------------------------------------------------------------------------

class zVobText : public zVobArchive {
protected:
    // The tests open files by their bare names, and those names resolve inside this directory.
    zCWorldScratchDir dir;

    // Reads a block (header and outer brace already consumed) from text.
    static void Read(zCVob& vob, const std::string& text, int visualSwitch = 0)
    {
        {
            // The inner block closes the stream, and so writes out its buffer, before the file is
            // opened for reading. Binary mode keeps the line ends as given.
            std::ofstream out("BLOCK.TXT", std::ios::binary);
            out << text;
        }
        zFILE_FILE file;
        // A failed ASSERT leaves this helper only; the calling test runs on with a vob that was
        // not read.
        ASSERT_EQ(file.Open(zTEXT("BLOCK.TXT")), 0);
        vob.ReadTextBlock(file, 0, visualSwitch, 0);
        file.Close();
    }
};

TEST_F(zVobText, WrittenBlocksReadBackWithNamesInUpperCase)
{
    zCVob vob;
    vob.SetName("Lever_2");
    vob.SetVisual("lever.3ds");
    vob.visualCamAlign = zVISUAL_CAMALIGN_YAW;
    vob.SetDynamicCollision(true);
    vob.trafo = zMAT4::MakeRotationDeg(zVEC3(1.0f, 0.0f, 0.0f), 90.0f);
    vob.trafo.SetTranslation(zVEC3(-5.0f, 0.5f, 100.0f));
    vob.trafoOSToWS = vob.trafo;
    vob.vobType = zTVobType(5);
    {
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT("VOB.TXT")), 0);
        vob.WriteTextBlock(file, 0);
        file.Close();
    }
    const std::string text = dir.ReadAll("VOB.TXT");
    // rfind from position 0 can match only at the very start, so this compares the beginning of
    // the file. The visual is written in upper case, while the vob's name keeps its spelling.
    EXPECT_EQ(text.rfind("zCVob (" + std::to_string(vob.GetID()) + " 5)\n{\n{\nvobType (5)\nvisual (LEVER.3DS)\n"
                         "vobName (Lever_2)\nvisualCamAlign (YAW)\nshowVisual (1)\n", 0), 0u);

    zCVob back;
    // Cuts the first two lines, the header and the outer brace: the inner find gives the end of
    // line one, the outer one the end of line two.
    Read(back, text.substr(text.find('\n', text.find('\n') + 1) + 1));
    EXPECT_EQ(back.GetName(), "LEVER_2");
    EXPECT_EQ(back.vobType, 5);
    EXPECT_EQ(back.visual, vob.visual);
    EXPECT_EQ(back.visualCamAlign, zVISUAL_CAMALIGN_YAW);
    EXPECT_EQ(back.cdDyn, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(back.trafo[r][c], vob.trafo[r][c], 1e-5f) << r << c;
}

TEST_F(zVobText, KeywordsAreFoundAnywhereInTheTablesOrder)
{
    zCVob vob;
    // The first brace opens the inner block, as the outer one counts as read already; the two at
    // the end close both.
    Read(vob, "{\n"
              "vobName (12zCVob)\n"                              // ZCVOB first: an ID, no name
              "visualCamAlign (yaw)\n"
              "visual ()\n"
              "  cdStatic (1) trailing\n"
              "a line without parentheses\n"
              "}\n"
              "}\n");
    EXPECT_EQ(vob.GetID(), 12);
    EXPECT_EQ(vob.GetName(), "");
    EXPECT_EQ(vob.visualCamAlign, zVISUAL_CAMALIGN_YAW);
    EXPECT_EQ(vob.visual, nullptr);
    // Blanks before the keyword and words after the parentheses do no harm, and the line without
    // parentheses is passed over.
    EXPECT_EQ(vob.cdStatic, 1);
    EXPECT_TRUE(loaders.meshRequests.empty());
}

TEST_F(zVobText, AnUnclosedBlockEndsAtTheFileEndWithAReport)
{
    zCLogRecorder log;
    zCVob vob;
    // With the outer brace already read, four blocks are open and one is closed when the text
    // ends. The name is taken at that depth all the same.
    Read(vob, "{\n{\n{\nvobName (deep)\n}\n");
    EXPECT_EQ(vob.GetName(), "DEEP");
    EXPECT_TRUE(log.Contains("ends without its closing brace"));
    // The switch must be back at 0 on this way out as well.
    EXPECT_EQ(zCVob::ignoreVisuals, 0);
}

TEST_F(zVobText, TheVisualSwitchKeepsVisualsOutWhileReading)
{
    zCVob vob;
    Read(vob, "{\nvisual (box.3ds)\n}\n}\n", 1);
    EXPECT_EQ(vob.visual, nullptr);
    // The switch is static, so a value left behind would keep visuals out of vobs read later.
    EXPECT_EQ(zCVob::ignoreVisuals, 0);
}

// ----------------------------------------------------------------------------
//  Level component
// ----------------------------------------------------------------------------

TEST_F(zVobArchive, ALevelComponentIsStoredAndReadAtTheOrigin)
{
    zCVobLevelCompo compo;
    EXPECT_EQ(compo.vobType, zVOB_TYPE_LEVEL_COMPO);
    compo.trafo = zMAT4::MakeTranslation(zVEC3(10.0f, 20.0f, 30.0f));
    compo.trafoOSToWS = compo.trafo;
    std::unique_ptr<zCVob> back = zArchiveRoundTrip<zCVob>(&compo, zARC_MODE_ASCII);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetClassDef()->GetClassName(), "zCVobLevelCompo");
    EXPECT_EQ(back->trafo.GetTranslation(), zVEC3(0.0f));
    EXPECT_EQ(back->trafoOSToWS.GetTranslation(), zVEC3(0.0f));
    // Writing changes the source too: the component that was saved now stands at the origin
    // itself.
    EXPECT_EQ(compo.trafoOSToWS.GetTranslation(), zVEC3(0.0f));
}

// Takes the place of the mesh loader and notes the cache switch during the load, since the switch
// is back at its old value once SetVisual returns.
struct zCCacheSpy {
    static inline std::vector<bool> seen;
    static zCVisual* Load(const zTEXT& name)
    {
        seen.push_back(zCMesh::s_useMeshCache);
        return new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(1000, 10, 1000), name, true);
    }
};

TEST_F(zVobArchive, ALevelComponentLoadsItsMeshWithoutTheCacheAndNeverCollides)
{
    zCVob::visualLoaders.loadMesh = &zCCacheSpy::Load;
    zCMesh::s_useMeshCache = true;
    zCVobLevelCompo compo;
    compo.SetStaticCollision(true);
    compo.SetVisual("level.3ds");
    // One entry and it is false: the mesh was requested once, with the cache off at that moment.
    EXPECT_EQ(zCCacheSpy::seen, std::vector<bool>{false});
    EXPECT_TRUE(zCMesh::s_useMeshCache);
    // The static collision set before SetVisual must be gone as well.
    EXPECT_EQ(compo.cdStatic, 0);
    EXPECT_EQ(compo.cdDyn, 0);
    ASSERT_NE(compo.visual, nullptr);
}

} // namespace

// ----------------------------------------------------------------------------
//  Objects named by reference where another class belongs
// ----------------------------------------------------------------------------
namespace {

// Counted outside the objects, because the tests must learn of a destruction when the object
// itself can no longer be asked.
int s_worldsGone = 0;
int s_aisGone = 0;

// A world and an AI that count their destruction; the archive makes both
// by their class names.
class zCWatchedWorld : public zCWorld {
    zCLASS_DECLARATION(zCWatchedWorld)
public:
    ~zCWatchedWorld() override { ++s_worldsGone; }
};
zCLASS_DEFINITION(zCWatchedWorld)

class zCWatchedAI : public zCAIBase {
    zCLASS_DECLARATION(zCWatchedAI)
public:
    ~zCWatchedAI() override { ++s_aisGone; }
    void DoAI(zCVob*, int&) override {}
};
zCLASS_DEFINITION(zCWatchedAI)

// A vob that comes with its AI: its "ai" entry is read into that one.
class zCVobWithAI : public zCVob {
    zCLASS_DECLARATION(zCVobWithAI)
public:
    // This also runs when the archive creates the vob by its class name, so the AI exists before
    // the entry is read.
    zCVobWithAI() { ai = new zCWatchedAI; }
};
zCLASS_DEFINITION(zCVobWithAI)

const zTClassEntry kReferenceClasses[] = {
    zCLASS_ENTRY(zCWatchedWorld, zCWorld, 0),
    zCLASS_ENTRY(zCWatchedAI, zCAIBase, 0),
    zCLASS_ENTRY(zCVobWithAI, zCVob, 0),
};

zCVob* Named(zCWorld& world, const char* name)
{
    zCArray<zCVob*> found;
    world.SearchVobListByName(name, found);
    // With several vobs of one name the first found is returned, and null when there is none; the
    // tests check for null before using the result.
    return found.GetNumInArray() > 0 ? found[0] : nullptr;
}

class zVobArchiveReferences : public ::testing::Test {
protected:
    // A fresh fixture is built for each test, so counts from an earlier test do not carry over.
    zVobArchiveReferences() { s_worldsGone = s_aisGone = 0; }

    // The file's text with the n-th (from 0) "[visual % 0 0]" chunk of a
    // vob replaced by `chunk`.
    void Edit(const char* file, int n, const std::string& chunk)
    {
        std::string text = dir.ReadAll(file);
        const std::string from = "[visual % 0 0]";
        size_t at = text.find(from);
        // Each search starts one character past the last hit. If there are fewer chunks than asked
        // for, the loop stops at npos and the ASSERT reports it.
        for (int i = 0; i < n && at != std::string::npos; ++i)
            at = text.find(from, at + 1);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), chunk);
        // The temporary stream closes at the end of the statement, so the file is complete for the
        // next read.
        std::ofstream(dir.Path(file), std::ios::binary) << text;
    }

    zCWorldTestClasses classes;
    zCClassRegistration referenceClasses{kReferenceClasses};
    zCWorldScratchDir dir;
};

// The world being read counts no references: a savegame entry naming it by
// reference must leave it to its owner, while a world the archive itself
// made in such an entry goes once the file is read.
TEST_F(zVobArchiveReferences, TheWorldBeingReadIsKeptAndAWorldTheArchiveMadeIsFreed)
{
    {
        zCWatchedWorld world;
        auto* a = new zCVob;
        a->SetName("A");
        world.InsertVob(a);
        auto* b = new zCVob;
        b->SetName("B");
        world.InsertVob(b);
        ASSERT_EQ(world.SaveWorldArchive("REF.TVX", zWLD_SAVE_GAME_SAVED_DYN, 0, 0), 1);
    }
    ASSERT_EQ(s_worldsGone, 1);
    s_worldsGone = 0;
    // B, written first, names the world (object 0); A a world of its own,
    // as a fifth object.
    Edit("REF.TVX", 0, "[visual \xA7 0 0]");
    // The edit before replaced B's empty chunk, so number 0 is now A's. The file has four objects,
    // 0 to 3, which makes 4 the next free index.
    Edit("REF.TVX", 0, "[visual zCWatchedWorld:zCWorld 0 4]");
    std::string text = dir.ReadAll("REF.TVX");
    const size_t count = text.find("objects 4 ");
    ASSERT_NE(count, std::string::npos);
    // The count must cover the added index 4. The 10 is the length of the text searched for.
    text.replace(count, 10, "objects 5 ");
    std::ofstream(dir.Path("REF.TVX"), std::ios::binary) << text;
    auto* world = new zCWatchedWorld;
    zCLogRecorder log;
    world->LoadWorldArchive("REF.TVX", zWLD_LOAD_GAME_SAVED_DYN);
    // One destruction is the world from A's entry. A count of 2 would mean that the world being
    // read had gone too, leaving the pointer used below dangling.
    EXPECT_EQ(s_worldsGone, 1) << "the world the archive made";
    EXPECT_NE(Named(*world, "A"), nullptr);
    EXPECT_NE(Named(*world, "B"), nullptr);
    delete world;
    EXPECT_EQ(s_worldsGone, 2);
}

// An AI read into what a vob had, or taken by a vob, is that vob's: a later
// entry naming it by reference neither frees it nor gives it to a second vob.
TEST_F(zVobArchiveReferences, AnAIAVobHoldsIsNeitherFreedNorSharedWhenNamedAgain)
{
    // An AI can reach its vob in two ways: read into the one the vob's constructor made, or
    // created by the archive and then taken.
    for (bool filled : {true, false}) {
        SCOPED_TRACE(filled);
        s_aisGone = 0;
        {
            zCWorld world;
            // The file lists vobs in reverse order of insertion: C, B, A go in, and A, B, C are
            // written.
            for (const char* name : {"C", "B"}) {
                auto* other = new zCVob;
                other->SetName(name);
                world.InsertVob(other);
            }
            zCVob* a = filled ? new zCVobWithAI : new zCVob;   // inserted last: written first
            if (!filled)
                a->ai = new zCWatchedAI;
            a->SetName("A");
            world.InsertVob(a);
            ASSERT_EQ(world.SaveWorldArchive("AI.TVX", zWLD_SAVE_GAME_SAVED_DYN, 0, 0), 1);
        }
        // The world that was saved has just taken its AI with it; from here the count covers the
        // load alone.
        s_aisGone = 0;
        // A's AI is object 2 (the world 0, A 1); B names it as its visual,
        // C as its AI.
        Edit("AI.TVX", 1, "[visual \xA7 0 2]");
        std::string text = dir.ReadAll("AI.TVX");
        const size_t c = text.find("vobName=string:C");
        ASSERT_NE(c, std::string::npos);
        // The search starts at C's name, because the empty AI chunk of B comes earlier in the
        // file.
        const size_t ai = text.find("[ai % 0 0]", c);
        ASSERT_NE(ai, std::string::npos);
        text.replace(ai, 10, "[ai \xA7 0 2]");
        std::ofstream(dir.Path("AI.TVX"), std::ios::binary) << text;

        zCWorld world;
        zCLogRecorder log;
        world.LoadWorldArchive("AI.TVX", zWLD_LOAD_GAME_SAVED_DYN);
        zCVob* a = Named(world, "A");
        zCVob* cVob = Named(world, "C");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(cVob, nullptr);
        EXPECT_EQ(s_aisGone, 0);
        ASSERT_NE(dynamic_cast<zCWatchedAI*>(a->ai), nullptr);
        // If C held it as well, two vobs would own one AI, and the second to go would free it
        // again.
        EXPECT_EQ(cVob->ai, nullptr);
        EXPECT_TRUE(log.Contains("names another vob's AI"));
    }
}

} // namespace
