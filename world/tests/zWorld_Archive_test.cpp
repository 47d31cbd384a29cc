// ============================================================================
//  zWorld_Archive_test.cpp - world files: modes, the vob tree chunk, subtrees,
//  the camera vob, damaged files and failed saves
// ============================================================================
#include "zWorldFileTestKit.h"

#include "zArchiver.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zWayNet.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Saves worlds to files, reads them back, in most tests into a second world, and compares tree
// dumps, vob counts, pointers and log lines. The base fixture supplies the directory, the log and
// the helpers that fill or compile a world; the tests create the worlds themselves. Tests for
// damaged files save first, change the bytes in memory, write them back under the same name and
// then load. The second fixture adds nothing of its own and groups the tests whose worlds go
// through Compile before they are saved.
class zWorldFile : public zCWorldFileTest {
protected:
    // The populated world saved as ASCII; its text, for the test to damage.
    std::string SavedText(const std::string& name)
    {
        zCWorld world;
        Populate(world);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does
        // not compile in a function that returns a string.
        EXPECT_EQ(world.SaveWorldArchive(name.c_str(), zWLD_SAVE_EDITOR_COMPILED, 0, 0), 1);
        return dir.ReadAll(name);
    }
};

TEST_F(zWorldFile, ALevelSavedAndLoadedAgainDumpsTheSameTreeInBothModes)
{
    // Both passes write the same file name, so the ASCII pass replaces the binary file; the worlds
    // are new in each pass.
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        zCWorld world;
        Populate(world);
        const std::vector<std::string> before = TreeDump(world);
        // Guards the comparison below: two empty dumps would be equal as well.
        ASSERT_EQ(before.size(), 4u);
        ASSERT_EQ(world.SaveWorldArchive("LEVEL.TVX", zWLD_SAVE_EDITOR_COMPILED, binary, 0), 1);

        zCWorld loaded;
        ASSERT_EQ(loaded.LoadWorldArchive("LEVEL.TVX", zWLD_LOAD_GAME_STARTUP), 1);
        EXPECT_EQ(TreeDump(loaded), before);
        zCVob* a1 = loaded.FindVobByName("A1");
        ASSERT_NE(a1, nullptr);
        // The translation, the visual and the way net are checked on the loaded world directly, so
        // the test does not depend on the dump covering them.
        EXPECT_EQ(a1->trafoOSToWS.GetTranslation(), zVEC3(3.0f, 4.0f, 5.0f));
        EXPECT_NE(a1->visual, nullptr);
        EXPECT_NE(loaded.wayNet, nullptr);
    }
}

TEST_F(zWorldFile, ChildCountsAreNumberedInWritingOrder)
{
    zCWorld world;
    Populate(world);
    ASSERT_EQ(world.SaveWorldArchive("COUNTS.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, 0, 0), 1);
    const std::string text = dir.ReadAll("COUNTS.TVX");
    // Five counts for four vobs, since the tree root writes one too: the root has 2 (A and B), A
    // has 2 (A1 and A2), and the three leaves have 0.
    const int expected[] = {2, 2, 0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string entry = "childs" + std::to_string(i) + "=int:" + std::to_string(expected[i]);
        const size_t found = text.find(entry, pos);
        ASSERT_NE(found, std::string::npos) << entry;
        // Each search starts where the last entry was found, so an entry that stands earlier in
        // the file than its predecessor is not found and fails the test.
        pos = found;
    }
    EXPECT_EQ(text.find("childs5"), std::string::npos);
    EXPECT_EQ(text.find("MeshAndBsp"), std::string::npos);        // nothing compiled
    EXPECT_NE(text.find("EndMarker"), std::string::npos);
}

// The world is never compiled, so the file has no static part that could stand in for the
// component. The component therefore survives the load together with its child, but with its
// visual switched off. In a compiled world the same load mode drops it.
TEST_F(zWorldFile, AWorldWithoutStaticPartLoadsInModeFourKeepingLevelComponentsHidden)
{
    zCWorld world;
    zCVob* compo = new zCVobLevelCompo;
    world.InsertVob(compo);
    world.InsertVobUnderVob(Named("ON_COMPO"), compo);
    compo->SetVisual("level.3ds");
    ASSERT_EQ(world.SaveWorldArchive("NOBSP.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 1);

    zCWorld loaded;
    loaded.LoadWorldArchive("NOBSP.TVX", zWLD_LOAD_GAME_STARTUP);
    zCVob* top = loaded.GetGlobalVobTree().GetFirstChild()->GetVob();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->vobType, zVOB_TYPE_LEVEL_COMPO);
    EXPECT_EQ(top->showVisual, 0);
    EXPECT_EQ(loaded.CountVobs(), 2);
    EXPECT_EQ(loaded.compiled, 0);
}

TEST_F(zWorldFile, ASubtreeLoadsUnderFreshIds)
{
    zCWorld world;
    zCVob* top = Named("TOP");
    world.InsertVob(top);
    for (const char* name : {"K1", "K2", "K3"})
        world.InsertVobUnderVob(Named(name), top);
    ASSERT_EQ(world.SaveVobSubtreeArchive("SUB.TVX", top, 1, 0), 1);
    // Never inserted into a world, so the save has to refuse it and return 0.
    zCVob stray;
    EXPECT_EQ(world.SaveVobSubtreeArchive("SUB2.TVX", &stray, 1, 0), 0);     // not in this world
    // Taken after the originals exist and before the load: an id at or above this value was handed
    // out during the load and not read back from the file.
    const int usedBelow = zCVob::GetNextFreeVobID();

    // Loaded into the world that still holds the original, so both copies exist side by side and a
    // reused id would clash.
    zCVob* loaded = world.LoadVobSubtreeArchive("SUB.TVX", nullptr, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, top);
    EXPECT_EQ(loaded->GetName(), "TOP");
    EXPECT_EQ(loaded->homeWorld, &world);
    // Four original vobs and four loaded ones; the stray vob is not in the tree and does not
    // count.
    EXPECT_EQ(world.CountVobs(), 8);
    std::vector<int> ids{loaded->GetID()};
    for (zCVobTreeNode* child = loaded->vobTreeNode->GetFirstChild(); child; child = child->GetNextChild())
        ids.push_back(child->GetVob()->GetID());
    ASSERT_EQ(ids.size(), 4u);
    for (int id : ids)
        EXPECT_GE(id, usedBelow);
    // std::unique only finds equal neighbours, hence the sort. It returns the end of the range
    // exactly when no id occurs twice.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST_F(zWorldFile, TheCameraVobIsLeftOutOfTheFileButStaysInTheWorld)
{
    zCWorld world;
    Populate(world);
    zCVob* camVob = Named("CAMERA");
    world.InsertVob(camVob);
    zCRenderCamera camera;
    camera.SetVob(camVob);
    // The save call takes no camera argument; the camera is made known through this global
    // pointer, which must be set before the save.
    zCRenderCamera::activeCam = &camera;

    ASSERT_EQ(world.SaveWorldArchive("CAM.TVX", zWLD_SAVE_GAME_SAVED_DYN, 0, 0), 1);
    // Saved as ASCII, so the name would be readable in the file had the vob been written.
    EXPECT_EQ(dir.ReadAll("CAM.TVX").find("CAMERA"), std::string::npos);
    // The save must leave the live world unchanged: the same vob object is still filed in it and
    // can be found by name.
    EXPECT_EQ(camVob->homeWorld, &world);
    EXPECT_EQ(world.FindVobByName("CAMERA"), camVob);
    EXPECT_NE(dir.ReadAll("CAM.TVX").find("saveGame 1"), std::string::npos);
}

// ----------------------------------------------------------------------------
//  Compiled worlds: the static part in the "MeshAndBsp" chunk
// ----------------------------------------------------------------------------

class zWorldFileCompiled : public zWorldFile {};

TEST_F(zWorldFileCompiled, ALevelKeepsItsStaticPartAndItsTreeInBothModes)
{
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        zCWorld world;
        Compile(world);
        Populate(world);
        const std::vector<std::string> before = TreeDump(world);
        ASSERT_EQ(world.SaveWorldArchive("LEVEL.TVX", zWLD_SAVE_EDITOR_COMPILED, binary, 0), 1);
        EXPECT_NE(dir.ReadAll("LEVEL.TVX").find("MeshAndBsp"), std::string::npos);

        zCWorld loaded;
        loaded.LoadWorldArchive("LEVEL.TVX", zWLD_LOAD_GAME_STARTUP);
        EXPECT_EQ(loaded.compiled, 1);
        // Compared with the source world instead of fixed numbers, so the check holds whatever
        // size of level Compile builds.
        EXPECT_EQ(loaded.bspTree.numLeafs, world.bspTree.numLeafs);
        ASSERT_NE(loaded.bspTree.GetMesh(), nullptr);
        EXPECT_EQ(loaded.bspTree.GetMesh()->numPoly, world.bspTree.GetMesh()->numPoly);
        EXPECT_EQ(TreeDump(loaded), before);
    }
}

TEST_F(zWorldFileCompiled, ASavegameReplacesTheVobsAndKeepsTheStaticWorld)
{
    zCWorld world;
    Compile(world);
    Populate(world);
    ASSERT_EQ(world.SaveWorldArchive("SAVEGAME0.TVX", zWLD_SAVE_GAME_SAVED_DYN, 1, 0), 1);
    EXPECT_EQ(dir.ReadAll("SAVEGAME0.TVX").find("MeshAndBsp"), std::string::npos);

    zCWorld game;
    // The running game has its own compiled level, and the savegame brings none. What is static
    // after the load can only come from here.
    Compile(game, 3);
    game.InsertVob(Named("BEFORE_THE_LOAD"));
    // Remembered as a pointer: finding the same address after the load shows that the mesh was
    // kept and not built again.
    const zCMesh* level = game.bspTree.GetMesh();
    game.LoadWorldArchive("SAVEGAME0.TVX", zWLD_LOAD_GAME_SAVED_DYN);
    EXPECT_EQ(game.compiled, 1);
    EXPECT_EQ(game.bspTree.GetMesh(), level);
    EXPECT_EQ(game.bspTree.numLeafs, 9);
    EXPECT_EQ(game.FindVobByName("BEFORE_THE_LOAD"), nullptr);
    // Just the four vobs of the savegame; the one inserted before the load is gone.
    EXPECT_EQ(game.CountVobs(), 4);
}

TEST_F(zWorldFileCompiled, LevelComponentsGoInModeZeroTheirChildrenStay)
{
    zCWorld world;
    Compile(world);
    // The tree is HOLDER, below it the component, below that C1 and C2. When the component is
    // dropped, its children must move up to HOLDER, which leaves 3 of the 4 vobs.
    zCVob* holder = Named("HOLDER");
    world.InsertVob(holder);
    zCVob* compo = new zCVobLevelCompo;
    world.InsertVobUnderVob(compo, holder);
    world.InsertVobUnderVob(Named("C1"), compo);
    world.InsertVobUnderVob(Named("C2"), compo);
    compo->SetVisual("level.3ds");
    ASSERT_EQ(world.SaveWorldArchive("COMPO.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 1);
    // Forgets requests made while the world was built, so that only those of the load below are
    // counted.
    loaders.meshRequests.clear();

    zCWorld loaded;
    loaded.LoadWorldArchive("COMPO.TVX", zWLD_LOAD_GAME_STARTUP);
    zCVob* newHolder = loaded.FindVobByName("HOLDER");
    ASSERT_NE(newHolder, nullptr);
    EXPECT_EQ(loaded.CountVobs(), 3);
    for (const char* name : {"C1", "C2"}) {
        zCVob* child = loaded.FindVobByName(name);
        ASSERT_NE(child, nullptr) << name;
        EXPECT_EQ(child->vobTreeNode->GetParent(), newHolder->vobTreeNode) << name;
    }
    EXPECT_TRUE(loaders.meshRequests.empty());                    // the dropped component loaded no mesh

    // The same file in an editor mode: the component stays, so all 4 vobs are there, though it is
    // still hidden.
    zCWorld editor;
    editor.LoadWorldArchive("COMPO.TVX", zWLD_LOAD_EDITOR_COMPILED);
    EXPECT_EQ(editor.CountVobs(), 4);
    // The component was given no name, so it is reached through its child C1.
    zCVob* kept = editor.FindVobByName("C1")->vobTreeNode->GetParent()->GetVob();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->vobType, zVOB_TYPE_LEVEL_COMPO);
    EXPECT_EQ(kept->showVisual, 0);
}

TEST_F(zWorldFileCompiled, ADamagedStaticBlockIsReportedAndTheVobsStillLoad)
{
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        zCWorld world;
        Compile(world);
        Populate(world);
        ASSERT_EQ(world.SaveWorldArchive("HURT.TVX", zWLD_SAVE_EDITOR_COMPILED, binary, 0), 1);
        std::string bytes = dir.ReadAll("HURT.TVX");
        const size_t block = bytes.find("MeshAndBsp");
        ASSERT_NE(block, std::string::npos);
        // Starts 40 bytes behind the start of the chunk name, so the name itself stays readable
        // and the chunk is still recognised. Every seventh byte up to offset 397 is overwritten,
        // at most 52 bytes, and fewer if the file ends earlier.
        for (size_t i = block + 40; i < block + 400 && i < bytes.size(); i += 7)
            bytes[i] = char(0xFF);
        WriteText("HURT.TVX", bytes);

        zCWorld loaded;
        // Cleared in each pass, so a report from the binary pass cannot satisfy the check of the
        // ASCII pass.
        log.Clear();
        loaded.LoadWorldArchive("HURT.TVX", zWLD_LOAD_GAME_SAVED_STAT);
        EXPECT_EQ(loaded.compiled, 0);
        EXPECT_TRUE(log.Contains("could not load static World"));
    }
}

// ----------------------------------------------------------------------------
//  Damaged files and failed saves
// ----------------------------------------------------------------------------

TEST_F(zWorldFile, AFileThatCannotBeOpenedLeavesTheWorldAsItWas)
{
    // The world is filled first, so a load that cleared it before trying to open the file would
    // show up in the second dump.
    zCWorld world;
    Populate(world);
    const std::vector<std::string> before = TreeDump(world);
    EXPECT_EQ(world.LoadWorldArchive("MISSING.TVX", zWLD_LOAD_GAME_STARTUP), 0);
    EXPECT_TRUE(log.Contains("could not open world file \"MISSING.TVX\""));
    EXPECT_EQ(TreeDump(world), before);
    EXPECT_EQ(world.LoadVobSubtreeArchive("MISSING.TVX", nullptr, 0), nullptr);
}

TEST_F(zWorldFile, UnknownChunksAndClassesAreSkippedTheirChildrenKept)
{
    std::string text = SavedText("ODD.TVX");
    // A chunk nobody knows before the vob tree, and vob A of a class nobody knows.
    const size_t tree = text.find("[VobTree");
    ASSERT_NE(tree, std::string::npos);
    // The start of the line that holds the tree chunk. Its indentation is copied, so the inserted
    // chunk looks like a neighbour on the same level.
    const size_t lineStart = text.rfind('\n', tree) + 1;
    const std::string indent = text.substr(lineStart, tree - lineStart);
    text.insert(lineStart, indent + "[Strange % 0 0]\n" + indent + "\tstuff=int:1\n" + indent + "[]\n");
    // Searched only after the insertion, which shifts all text behind it. The root's count comes
    // before the first vob, so the first class name after it belongs to A.
    const size_t classA = text.find("zCVob", text.find("childs0"));
    text.replace(classA, 5, "zCVobUnheardOf");
    WriteText("ODD.TVX", text);

    zCWorld loaded;
    loaded.LoadWorldArchive("ODD.TVX", zWLD_LOAD_GAME_STARTUP);
    EXPECT_TRUE(log.Contains("unknown chunk \"Strange\" skipped"));
    EXPECT_EQ(loaded.FindVobByName("A"), nullptr);
    ASSERT_NE(loaded.FindVobByName("A1"), nullptr);
    // A hung directly below the root, so its children are attached there once A is skipped.
    EXPECT_EQ(loaded.FindVobByName("A1")->vobTreeNode->GetParent(), &loaded.GetGlobalVobTree());
    EXPECT_NE(loaded.FindVobByName("A2"), nullptr);
    EXPECT_NE(loaded.FindVobByName("B"), nullptr);
}

TEST_F(zWorldFile, ALyingChildCountStopsTheTree)
{
    std::string text = SavedText("LIE.TVX");
    const size_t entry = text.find("childs0=int:2");
    ASSERT_NE(entry, std::string::npos);
    // 13 is the length of "childs0=int:2", so the old digit is replaced along with the key.
    text.replace(entry, 13, "childs0=int:2000000000");
    WriteText("LIE.TVX", text);

    zCWorld loaded;
    loaded.LoadWorldArchive("LIE.TVX", zWLD_LOAD_GAME_STARTUP);
    // The four vobs really in the file are kept; reading then ends with a report instead of trying
    // to follow the count.
    EXPECT_EQ(loaded.CountVobs(), 4);
    EXPECT_TRUE(log.Contains("D: zWorld(zCWorld::ReadVobSubtree): vob tree"));
}

TEST_F(zWorldFile, ATruncatedFileStopsWithAReport)
{
    zCWorld world;
    Populate(world);
    for (int binary : {1, 0}) {
        ASSERT_EQ(world.SaveWorldArchive("CUT.TVX", zWLD_SAVE_EDITOR_COMPILED, binary, 0), 1);
        const std::string whole = dir.ReadAll("CUT.TVX");
        // Each cut is taken from the whole file held in memory, not from the last shortened one.
        // The third cut removes just the last 5 bytes.
        for (size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 5}) {
            WriteText("CUT.TVX", whole.substr(0, cut));
            zCWorld loaded;
            log.Clear();
            loaded.LoadWorldArchive("CUT.TVX", zWLD_LOAD_GAME_STARTUP);
            // How many vobs survive depends on where the cut falls, so only the upper limit is
            // fixed.
            EXPECT_LE(loaded.CountVobs(), 4);
            EXPECT_FALSE(log.Lines().empty());
        }
    }
}

TEST_F(zWorldFile, DeepNestingIsKeptOneLevelUpBeyondTheLimit)
{
    zCWorld world;
    // 100 vobs more than the limit of 1000 levels. None may be lost: the count stays 1100 while
    // the depth stays within the limit.
    MakeChain(world, 1100);
    ASSERT_EQ(world.SaveWorldArchive("DEEP.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 1);

    zCWorld loaded;
    loaded.LoadWorldArchive("DEEP.TVX", zWLD_LOAD_GAME_STARTUP);
    EXPECT_EQ(loaded.CountVobs(), 1100);
    EXPECT_LE(ChainDepth(loaded), 1000);
    EXPECT_TRUE(log.Contains("nested deeper than 1000"));
}

TEST_F(zWorldFile, AFailedSaveKeepsThePreviousFile)
{
    zCWorld world;
    Populate(world);
    ASSERT_EQ(world.SaveWorldArchive("KEEP.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 1);
    const std::string previous = dir.ReadAll("KEEP.TVX");
    // Makes the second save much larger than the first: the names alone come to 200 * 23 = 4600
    // characters, against 64 bytes of headroom below.
    for (int i = 0; i < 200; ++i)
        world.InsertVob(Named("FILLER_WITH_A_LONG_NAME"));
    {
        // Lives only in this block, so the limit is in force for the failing save and not for
        // reading the file afterwards.
        zCFileSizeLimit limit(previous.size() + 64);
        EXPECT_EQ(world.SaveWorldArchive("KEEP.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 0);
    }
    // The old file must be intact byte for byte, without a partly written new one in its place.
    EXPECT_EQ(dir.ReadAll("KEEP.TVX"), previous);
}

} // namespace
