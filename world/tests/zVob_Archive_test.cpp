// ============================================================================
//  zVob_Archive_test.cpp - the vob's archive form and its old text form,
//  and the level component
// ============================================================================
#include "zVob.h"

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
    zCLASS_DECLARATION(zCArchivedVisual)
public:
    zCArchivedVisual() : zCTestVisual(zVISUAL_KIND_DECAL, zMakeBox(3.0f, 4.0f, 5.0f)) {}
};
zCLASS_DEFINITION(zCArchivedVisual)

const zTClassEntry kTestClasses[] = {
    zCLASS_ENTRY(zCArchivedVisual, zCVisual, 0),
};

class zVobArchive : public ::testing::Test {
protected:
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
    vob.EnablePhysics(true);
    vob.rigidBody->SetVelocity(zVEC3(1.0f, 0.0f, 0.0f));

    for (int saveGame : {1, 0}) {
        std::unique_ptr<zCVob> back = zArchiveFileRoundTrip<zCVob>(&vob, "VOB.TVX", zARC_MODE_ASCII, saveGame);
        const std::string text = dir.ReadAll("VOB.TVX");
        for (const char* entry : {"sleepMode=", "physicsEnabled=", "vel=", "mode=", "gravOn=", "gravScale=", "slideDir="})
            EXPECT_EQ(text.find(std::string("\t") + entry) != std::string::npos, saveGame == 1) << entry;
        ASSERT_NE(back, nullptr);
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
        EXPECT_NE(back->visual, vob.visual);
        EXPECT_EQ(back->visual->GetClassDef()->GetClassName(), "zCArchivedVisual");
        EXPECT_EQ(back->bbox3DLocal.maxs, zVEC3(3.0f, 4.0f, 5.0f));
    }
}

TEST_F(zVobArchive, AStartPointComesBackAsItsOwnClass)
{
    zCVobStartpoint start;
    std::unique_ptr<zCVob> back = zArchiveRoundTrip<zCVob>(&start, zARC_MODE_BINARY);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetClassDef()->GetClassName(), "zCVobStartpoint");
    EXPECT_EQ(back->vobType, zVOB_TYPE_STARTPOINT);
}

TEST_F(zVobArchive, AnUnknownVisualKindInAFileIsReportedNotFatal)
{
    zCVob vob;
    vob.SetVisual(new zCTestVisual(zVISUAL_KIND_MESH, zMakeBox(1, 1, 1), "STRANGE.XYZ"));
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
    zCWorldScratchDir dir;

    // Reads a block (header and outer brace already consumed) from text.
    static void Read(zCVob& vob, const std::string& text, int visualSwitch = 0)
    {
        {
            std::ofstream out("BLOCK.TXT", std::ios::binary);
            out << text;
        }
        zFILE_FILE file;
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
    EXPECT_EQ(text.rfind("zCVob (" + std::to_string(vob.GetID()) + " 5)\n{\n{\nvobType (5)\nvisual (LEVER.3DS)\n"
                         "vobName (Lever_2)\nvisualCamAlign (YAW)\nshowVisual (1)\n", 0), 0u);

    zCVob back;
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
    EXPECT_EQ(vob.cdStatic, 1);
    EXPECT_TRUE(loaders.meshRequests.empty());
}

TEST_F(zVobText, AnUnclosedBlockEndsAtTheFileEndWithAReport)
{
    zCLogRecorder log;
    zCVob vob;
    Read(vob, "{\n{\n{\nvobName (deep)\n}\n");
    EXPECT_EQ(vob.GetName(), "DEEP");
    EXPECT_TRUE(log.Contains("ends without its closing brace"));
    EXPECT_EQ(zCVob::ignoreVisuals, 0);
}

TEST_F(zVobText, TheVisualSwitchKeepsVisualsOutWhileReading)
{
    zCVob vob;
    Read(vob, "{\nvisual (box.3ds)\n}\n}\n", 1);
    EXPECT_EQ(vob.visual, nullptr);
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
    EXPECT_EQ(compo.trafoOSToWS.GetTranslation(), zVEC3(0.0f));
}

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
    EXPECT_EQ(zCCacheSpy::seen, std::vector<bool>{false});
    EXPECT_TRUE(zCMesh::s_useMeshCache);
    EXPECT_EQ(compo.cdStatic, 0);
    EXPECT_EQ(compo.cdDyn, 0);
    ASSERT_NE(compo.visual, nullptr);
}

} // namespace
