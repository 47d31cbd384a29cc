// ============================================================================
//  zWorld_Text_test.cpp - old text worlds: layout per save mode, load modes,
//  vob hierarchies into a target, damaged files
// ============================================================================
#include "zWorldFileTestKit.h"

#include "z3d.h"
#include "zDisk_File.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorldServices.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Saves worlds as text files and loads them back, checking the text itself, the vob tree that
// results and the messages logged. Save and Load open the file, run the world's own block and, if
// asked, the way net's block after it; both must use the same order, since reading continues where
// the previous block stopped. Several tests edit or cut the saved text before loading, to show how
// keywords, load modes and damage are handled. The last one covers the mesh files written along
// with a save.
const char* const kHeaderLine = "// *** Tarvex WorldFile v0.01, meshVers: 5, bspVers:0, lmVers:0 ***";

class zWorldTextFile : public zCWorldFileTest {
protected:
    // One test installs a call that writes to a vector local to that test; it must be gone before
    // another light resets its range.
    ~zWorldTextFile() override { zlevelVobCalls.ResetLightRange = nullptr; }

    // The world block written to a new file, then the way net's block as the
    // game world writes it.
    void Save(zCWorld& world, const char* name, int saveMode, bool wayNet = false)
    {
        // A failed ASSERT returns from this helper and not from the calling test, which then goes
        // on and reads whatever file is there.
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT(name)), 0);
        world.SaveWorldFile(file, saveMode, 0);
        if (wayNet)
            world.wayNet->WriteText(file);
        file.Close();
    }

    // Loads the world block, then the way net's block (wayNet) or else the
    // first line after the world block into `next`.
    int Load(zCWorld& world, const char* name, int loadMode, std::string* next = nullptr, bool wayNet = false)
    {
        zFILE_FILE file;
        EXPECT_EQ(file.Open(zTEXT(name)), 0);
        const int result = world.LoadWorldFile(file, loadMode);
        if (wayNet)
            world.wayNet->ReadText(file);
        if (next) {
            zTEXT line;
            file.Read(line);
            *next = line;
        }
        file.Close();
        return result;
    }

    // A newline at the end of the text adds no empty last entry, so lines.back() is the last
    // written line; blank lines in between are kept.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// ----------------------------------------------------------------------------
//  Writing
// ----------------------------------------------------------------------------

TEST_F(zWorldTextFile, EachSaveModeWritesItsBlocksAfterTheFourHeaderLines)
{
    // When a mode writes both blocks, the static one comes first, which is why the fifth line
    // tells the modes with it from those without.
    struct { int saveMode; bool meshAndBsp; bool vobs; } const cases[] = {
        { zWLD_SAVE_GAME_SAVED_DYN, false, true },
        { zWLD_SAVE_EDITOR_COMPILED, true, true },
        { zWLD_SAVE_EDITOR_UNCOMPILED, false, true },
        { zWLD_SAVE_COMPILED_ONLY, true, false },
    };
    zCWorld world;
    Compile(world);
    Populate(world);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveMode);
        Save(world, "MODES.QWF", c.saveMode);
        const std::string text = dir.ReadAll("MODES.QWF");
        const std::vector<std::string> lines = Lines(text);
        // Stops the test here if the file is too short, as the checks below index the lines
        // directly.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0], kHeaderLine);
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2], "TvxWorldFile");
        EXPECT_EQ(lines[3], "{");
        EXPECT_EQ(lines[4], c.meshAndBsp ? "MeshAndBsp" : "VobHierarchy");
        EXPECT_EQ(text.find("MeshAndBsp") != std::string::npos, c.meshAndBsp);
        EXPECT_EQ(text.find("VobHierarchy") != std::string::npos, c.vobs);
        EXPECT_EQ(lines.back(), "}");
    }
    // Without a compiled world there is no static block to write.
    zCWorld plain;
    // This world has vobs but was never compiled, so even the save mode for compiled worlds leaves
    // the static block out.
    Populate(plain);
    Save(plain, "PLAIN.QWF", zWLD_SAVE_EDITOR_COMPILED);
    EXPECT_EQ(dir.ReadAll("PLAIN.QWF").find("MeshAndBsp"), std::string::npos);
}

// The world's root writes a child count and no vob header of its own. Each vob then writes its
// header, its block in braces and its own count, followed by its children.
TEST_F(zWorldTextFile, VobsWriteTheirIdAndKindAndEveryNodeItsChildCount)
{
    zCWorld world;
    zCVob* light = Named("LAMP");
    light->vobType = zVOB_TYPE_LIGHT;
    light->SetID(7);
    world.InsertVob(light);
    world.InsertVobUnderVob(Named("BULB"), light);
    Save(world, "IDS.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);

    const std::string text = dir.ReadAll("IDS.QWF");
    // The header holds the ID given above, 7, and then the kind code, which is 1 for a light.
    EXPECT_NE(text.find("VobHierarchy\n{\nchilds (1)\n\nzCVob (7 1)\n{\n"), std::string::npos);
    EXPECT_NE(text.find("}\nchilds (1)\n\nzCVob ("), std::string::npos);
    // The last vob has no children; the two braces after its count close the vob block and then
    // the world block.
    EXPECT_NE(text.find("}\nchilds (0)\n\n}\n}\n"), std::string::npos);
}

TEST_F(zWorldTextFile, TheCameraVobIsLeftOutOfTheFileButStaysInTheWorld)
{
    zCWorld world;
    Populate(world);
    zCVob* cameraVob = Named("CAMERA_VOB");
    world.InsertVob(cameraVob);
    zCRenderCamera camera;
    camera.SetVob(cameraVob);
    // The vob to leave out is found through the active camera, so this has to be set before
    // saving.
    zCRenderCamera::activeCam = &camera;
    Save(world, "CAM.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);
    EXPECT_EQ(dir.ReadAll("CAM.QWF").find("CAMERA_VOB"), std::string::npos);
    EXPECT_EQ(cameraVob->homeWorld, &world);
}

// ----------------------------------------------------------------------------
//  Reading
// ----------------------------------------------------------------------------

TEST_F(zWorldTextFile, AWholeWorldLoadsBackWithTheSameTreeAndBspAndStopsBeforeWhatFollows)
{
    zCWorld world;
    Compile(world);
    Populate(world);
    const std::vector<std::string> before = TreeDump(world);
    ASSERT_EQ(before.size(), 4u);
    Save(world, "LEVEL.QWF", zWLD_SAVE_EDITOR_COMPILED);
    // Stands in for the block that follows in a full file, so the test can tell reading that stops
    // in time from reading that runs to the end.
    std::ofstream(dir.Path("LEVEL.QWF"), std::ios::app) << "Waynet {\n}\n";

    zCWorld loaded;
    // Loading in this mode replaces the vobs already there: were this one kept, the tree dump
    // below would differ from the saved one.
    loaded.InsertVob(Named("OLD"));
    std::string next;
    EXPECT_EQ(Load(loaded, "LEVEL.QWF", zWLD_LOAD_GAME_STARTUP, &next), 1);
    EXPECT_EQ(loaded.compiled, 1);
    EXPECT_EQ(loaded.bspTree.numLeafs, world.bspTree.numLeafs);
    EXPECT_EQ(loaded.bspTree.numNodes, world.bspTree.numNodes);
    ASSERT_NE(loaded.bspTree.GetMesh(), nullptr);
    EXPECT_EQ(loaded.bspTree.GetMesh()->numPoly, world.bspTree.GetMesh()->numPoly);
    EXPECT_TRUE(log.Contains("D: WORLD: Loading VobHierachy.."));
    EXPECT_EQ(TreeDump(loaded), before);
    zCVob* a1 = loaded.FindVobByName("A1");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->trafoOSToWS.GetTranslation(), zVEC3(3.0f, 4.0f, 5.0f));
    EXPECT_NE(a1->visual, nullptr);
    // Reading stops at the brace closing the vob block: the world block's
    // own brace and the way net's block are still to come.
    EXPECT_EQ(next, "}");
}

// The loaded world block leaves its own closing brace unread, so the way net's reader starts in
// front of that brace and has to get past it to its own block.
TEST_F(zWorldTextFile, TheWayNetsBlockFollowsTheWorldBlock)
{
    // Made in file order (WP_B, WP_A, then the others), so IDs read back alike.
    zCVob* waypoints[2];
    for (int i = 1; i >= 0; --i) {
        waypoints[i] = new zCVobWaypoint;
        waypoints[i]->SetName(i ? "WP_B" : "WP_A");
        waypoints[i]->trafo = zMAT4::MakeTranslation(zVEC3(float(i) * 100.0f, 0.0f, 50.0f));
    }
    zCWorld world;
    Compile(world);
    Populate(world);
    zCWayNode* nodes[2];
    for (int i = 0; i < 2; ++i) {
        zCVob* waypoint = waypoints[i];
        world.InsertVob(waypoint);
        nodes[i] = new zCWayNode;
        // The node takes its data from the vob, so the vob is named, placed and inserted first;
        // linking the two nodes comes last, once the net holds both.
        nodes[i]->InitFromVob(waypoint);
        world.wayNet->AddWayNode(nodes[i]);
    }
    world.wayNet->ConnectWayNodes(nodes[0], nodes[1]);
    const std::vector<std::string> before = TreeDump(world);
    Save(world, "NET.QWF", zWLD_SAVE_EDITOR_COMPILED, true);

    zCWorld loaded;
    EXPECT_EQ(Load(loaded, "NET.QWF", zWLD_LOAD_GAME_STARTUP, nullptr, true), 1);
    EXPECT_EQ(TreeDump(loaded), before);
    EXPECT_EQ(loaded.bspTree.numLeafs, world.bspTree.numLeafs);
    EXPECT_EQ(loaded.wayNet->GetNumWayNodes(), 2);
    EXPECT_EQ(loaded.wayNet->GetNumWays(), 1);
    EXPECT_NE(loaded.FindVobByName("WP_B"), nullptr);
}

TEST_F(zWorldTextFile, KeywordsAreFoundInAnyCase)
{
    zCWorld world;
    Compile(world);
    Populate(world);
    Save(world, "CASE.QWF", zWLD_SAVE_EDITOR_COMPILED);
    std::string text = dir.ReadAll("CASE.QWF");
    // Each replacement is as long as the word it replaces, 10 and 12 characters, so nothing after
    // it moves and the letter case is the one difference.
    text.replace(text.find("MeshAndBsp"), 10, "meshandbsp");
    text.replace(text.find("VobHierarchy"), 12, "vobHIERarchy");
    WriteText("CASE.QWF", text);

    zCWorld loaded;
    Load(loaded, "CASE.QWF", zWLD_LOAD_GAME_STARTUP);
    EXPECT_EQ(loaded.compiled, 1);
    EXPECT_EQ(loaded.CountVobs(), 4);
}

TEST_F(zWorldTextFile, ModeTwoReadsTheStaticBlockAndNoVobs)
{
    zCWorld world;
    // Three cells a side give the 9 leafs expected after loading.
    Compile(world, 3);
    Populate(world);
    Save(world, "STAT.QWF", zWLD_SAVE_EDITOR_COMPILED);

    zCWorld game;
    game.InsertVob(Named("KEPT"));
    Load(game, "STAT.QWF", zWLD_LOAD_GAME_SAVED_STAT);
    EXPECT_EQ(game.compiled, 1);
    EXPECT_EQ(game.bspTree.numLeafs, 9);
    EXPECT_EQ(game.CountVobs(), 1);
    EXPECT_NE(game.FindVobByName("KEPT"), nullptr);
    EXPECT_FALSE(log.Contains("could not load static World"));

    // A file without static block: the warning, and still no vobs.
    Save(world, "DYN.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);
    // Empties the record, so the warning found below can come only from the second load.
    log.Clear();
    Load(game, "DYN.QWF", zWLD_LOAD_GAME_SAVED_STAT);
    EXPECT_TRUE(log.Contains("D: zWorld(zCWorld::LoadWorldFile): loadMode==zWLD_LOAD_GAME_SAVED_STAT, "
                             "but could not load static World"));
    EXPECT_EQ(game.CountVobs(), 1);
    // The world was compiled by the first load. A file without a static block clears that state
    // again and does not leave the old tree in use.
    EXPECT_EQ(game.compiled, 0);
}

// The saved world holds five vobs: HOLDER, the component, C1, C2 and LAST. Loading for the game
// removes the component and leaves four, while loading for the editor keeps all five.
TEST_F(zWorldTextFile, LevelComponentsFollowTheLoadMode)
{
    zCWorld world;
    zCVob* holder = Named("HOLDER");
    world.InsertVob(holder);
    zCVob* compo = new zCVobLevelCompo;
    world.InsertVobUnderVob(compo, holder);
    world.InsertVobUnderVob(Named("C2"), compo);
    // A new child goes in front of its siblings, so inserting C2 first writes the children as C1,
    // C2.
    world.InsertVobUnderVob(Named("C1"), compo);
    world.InsertVob(Named("LAST"));
    compo->SetVisual("level.3ds");
    Compile(world);
    Save(world, "COMPO.QWF", zWLD_SAVE_EDITOR_COMPILED);
    // Setting the visual above may already have asked for the mesh; cleared here, the list shows
    // requests made by loading alone.
    loaders.meshRequests.clear();

    // Mode 0: the component goes at once, its children move up to its parent
    // in their written order, and it never loaded its mesh.
    zCWorld level;
    Load(level, "COMPO.QWF", zWLD_LOAD_GAME_STARTUP);
    EXPECT_EQ(level.CountVobs(), 4);
    zCVobTreeNode* holderNode = level.FindVobByName("HOLDER")->vobTreeNode;
    ASSERT_NE(holderNode->GetFirstChild(), nullptr);
    EXPECT_EQ(holderNode->GetFirstChild()->GetVob(), level.FindVobByName("C1"));
    EXPECT_EQ(holderNode->GetFirstChild()->GetNextChild()->GetVob(), level.FindVobByName("C2"));
    EXPECT_TRUE(loaders.meshRequests.empty());

    // Mode 3 keeps it with its visual off; so does mode 0 on a file without a
    // static block, which switches to mode 4 and clears the static world.
    Save(world, "NOBSP.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);
    for (auto [name, mode] : {std::pair{"COMPO.QWF", zWLD_LOAD_EDITOR_COMPILED},
                              std::pair{"NOBSP.QWF", zWLD_LOAD_GAME_STARTUP}}) {
        SCOPED_TRACE(name);
        zCWorld editor;
        // Starts compiled, so that the file without a static block has something to clear and the
        // final check on `compiled` means something.
        Compile(editor);
        Load(editor, name, mode);
        EXPECT_EQ(editor.CountVobs(), 5);
        zCVob* kept = editor.FindVobByName("C1")->vobTreeNode->GetParent()->GetVob();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->vobType, zVOB_TYPE_LEVEL_COMPO);
        EXPECT_EQ(kept->showVisual, 0);
        EXPECT_EQ(editor.compiled, mode == zWLD_LOAD_EDITOR_COMPILED ? 1 : 0);
    }
}

// With useTarget 1 the file's top vob is merged into the target, which takes over its name and
// type but keeps its place below HAND. Two vobs are added to the three present, making 5. With 0
// the top vob becomes a new child as well, so three are added, making 8.
TEST_F(zWorldTextFile, AHierarchyWhoseTopIsALightIsReadIntoTheTarget)
{
    zCWorld source;
    auto* lamp = new zCVobLight;
    lamp->SetName("TORCH_FLAME");
    source.InsertVob(lamp);
    source.InsertVobUnderVob(Named("SPARK"), lamp);
    source.InsertVobUnderVob(Named("SMOKE"), lamp);
    Save(source, "TORCH.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);

    zCWorld world;
    zCVob* holder = Named("HAND");
    world.InsertVob(holder);
    zCVob* target = Named("TARGET");
    world.InsertVobUnderVob(target, holder);
    world.InsertVob(Named("OTHER"));
    // Vobs read from the file get new IDs, not the saved ones: the target's must not lie below
    // this value, and its child's must be higher still.
    const int idsBefore = zCVob::GetNextFreeVobID();
    std::vector<zCVob*> rangeReset;                             // recorded in place of the lights' own call
    // Static because the installed call is a plain function pointer and its lambda can capture
    // nothing; it is pointed at this run's vector before the call is installed.
    static std::vector<zCVob*>* resets;
    resets = &rangeReset;
    zlevelVobCalls.ResetLightRange = [](zCVob* vob) { resets->push_back(vob); };

    zCVob* top = world.LoadVobHierarchyText("TORCH.QWF", target, 1);
    EXPECT_EQ(top, target);
    EXPECT_EQ(target->GetName(), "TORCH_FLAME");
    EXPECT_EQ(target->vobType, zVOB_TYPE_LIGHT);
    EXPECT_EQ(target->vobTreeNode->GetParent(), holder->vobTreeNode);
    ASSERT_NE(world.FindVobByName("SPARK"), nullptr);
    EXPECT_EQ(world.FindVobByName("SPARK")->vobTreeNode->GetParent(), target->vobTreeNode);
    EXPECT_EQ(world.FindVobByName("SMOKE")->vobTreeNode->GetParent(), target->vobTreeNode);
    EXPECT_EQ(world.CountVobs(), 5);
    EXPECT_GE(target->GetID(), idsBefore);
    EXPECT_GT(world.FindVobByName("SPARK")->GetID(), target->GetID());
    // Exactly one entry: the target, which became a light through loading, has its range reset
    // once, and its children are no lights.
    EXPECT_EQ(rangeReset, std::vector<zCVob*>{target});

    // useTarget 0: the file's vobs go below the vob; the new top vob is returned.
    zCVob* second = world.LoadVobHierarchyText("TORCH.QWF", holder, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, target);
    EXPECT_EQ(second->vobTreeNode->GetParent(), holder->vobTreeNode);
    EXPECT_EQ(world.CountVobs(), 8);
    EXPECT_EQ(world.LoadVobHierarchyText("MISSING.QWF", holder, 0), nullptr);
}

// ----------------------------------------------------------------------------
//  Damaged files
// ----------------------------------------------------------------------------

TEST_F(zWorldTextFile, DamagedHierarchiesStopWithAReportAndKeepAConsistentTree)
{
    zCWorld world;
    Populate(world);
    Save(world, "GOOD.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);
    const std::string good = dir.ReadAll("GOOD.QWF");

    // Changes the nth place where the text occurs, counting from 1, and returns the good text
    // unchanged if there is no such place; the case would then fail on its missing report.
    const auto replaced = [&good](const std::string& what, const std::string& with, int nth = 1) {
        std::string text = good;
        size_t at = std::string::npos;
        for (int i = 0; i < nth; ++i)
            at = text.find(what, at == std::string::npos ? 0 : at + 1);
        if (at != std::string::npos)
            text.replace(at, what.size(), with);
        return text;
    };
    std::string noKind = good;
    // Cuts the first vob header from its name to the end of the line and puts in one with an ID
    // but no kind code.
    const size_t header = noKind.find("zCVob (");
    noKind.replace(header, noKind.find('\n', header) - header, "zCVob (5)");

    // A count of -1 leaves the number of loaded vobs open, as a cut at half the length falls
    // wherever the text happens to be. Otherwise vobs read before the damage are kept: a claimed
    // count of 2000000000 still yields the four that exist, and reading ends at the first missing
    // header.
    struct { const char* name; std::string text; int vobs; const char* report; } const cases[] = {
        { "lying count", replaced("childs (2)", "childs (2000000000)"), 4, "a \"zCVob\" line is missing" },
        { "count not a number", replaced("childs (2)", "childs (two)", 2), 2, "child count \"two\" does not parse" },
        { "negative count", replaced("childs (2)", "childs (-3)"), 0, "negative child count -3" },
        { "childs line missing", good.substr(0, good.rfind("childs")), 4, "a \"childs\" line is missing" },
        { "no kind code", noKind, 4, "holds no kind code" },
        { "cut in a vob", good.substr(0, good.size() / 2), -1, "" },
        { "empty", "", 0, "ends inside its world block" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("BAD.QWF", c.text);
        zCWorld loaded;
        log.Clear();
        Load(loaded, "BAD.QWF", zWLD_LOAD_GAME_STARTUP);
        if (c.vobs >= 0) {
            EXPECT_EQ(loaded.CountVobs(), c.vobs);
        }
        // Damage may lose vobs but must not add any beyond the four that were saved.
        EXPECT_LE(loaded.CountVobs(), 4);
        EXPECT_TRUE(log.Contains(c.report));
        EXPECT_TRUE(log.Contains("D: zWorld(zCWorld::"));
        // Walks the whole tree once more, so links left broken by the aborted load would be
        // followed here.
        loaded.DumpVobTree();
    }
}

TEST_F(zWorldTextFile, ACutStaticBlockIsReportedAndReadingEnds)
{
    zCWorld world;
    Compile(world);
    Populate(world);
    Save(world, "CUT.QWF", zWLD_SAVE_EDITOR_COMPILED);
    const std::string whole = dir.ReadAll("CUT.QWF");
    // Keeps 200 characters from the keyword on, so the file ends inside the static block, before
    // its vob block and closing braces.
    WriteText("CUT.QWF", whole.substr(0, whole.find("MeshAndBsp") + 200));

    zCWorld loaded;
    EXPECT_EQ(Load(loaded, "CUT.QWF", zWLD_LOAD_GAME_STARTUP), 0);
    EXPECT_EQ(loaded.compiled, 0);
    EXPECT_EQ(loaded.CountVobs(), 0);
    EXPECT_TRUE(log.Contains("damaged block"));
    // The cut is reported twice, once for the static block and once for the world block around it,
    // and the load returns 0 with nothing taken over.
    EXPECT_TRUE(log.Contains("ends inside its world block"));
}

// A chain of 1100 vobs passes the limit of 1000 levels. The ones too deep are attached one level
// higher and not dropped, so the count stays at 1100 while the depth stays within 1000, and the
// load still succeeds.
TEST_F(zWorldTextFile, DeepNestingIsKeptOneLevelUpBeyondTheLimit)
{
    zCWorld world;
    MakeChain(world, 1100);
    Save(world, "DEEP.QWF", zWLD_SAVE_EDITOR_UNCOMPILED);

    zCWorld loaded;
    EXPECT_EQ(Load(loaded, "DEEP.QWF", zWLD_LOAD_GAME_STARTUP), 1);
    EXPECT_EQ(loaded.CountVobs(), 1100);
    EXPECT_LE(ChainDepth(loaded), 1000);
    EXPECT_TRUE(log.Contains("nested deeper than 1000"));
}


TEST_F(zWorldTextFile, SavesWithMeshExportWriteLevelComponentMeshesAs3ds)
{
    zCWorld world;
    zCVob* compo = new zCVobLevelCompo;
    world.InsertVob(compo);
    zCMesh* mesh = zCMesh::MakeTriangleMesh();
    mesh->SetMeshName("ROOM.3DS");
    compo->SetVisual(mesh);
    // Gives up the reference from creating the mesh; the component now holds it, and the export
    // reaches the mesh through there.
    mesh->Release();
    world.InsertVob(Named("NOT_A_COMPONENT"));

    zFILE_FILE file;
    ASSERT_EQ(file.Create(zTEXT("EXPORT.QWF")), 0);
    world.SaveWorldFile(file, zWLD_SAVE_EDITOR_UNCOMPILED, 1);
    file.Close();
    const std::string exported = dir.ReadAll("ROOM.3DS");
    // A 3DS chunk starts with a two-byte ID and a four-byte length, so a file of 6 bytes would
    // hold a header and nothing else.
    ASSERT_GT(exported.size(), 6u);
    EXPECT_EQ(exported.substr(0, 2), "\x4D\x4D");
    // The length 7 is given so that the zero ending the name is part of the search; built from the
    // literal alone, the string would stop in front of it.
    EXPECT_NE(exported.find(std::string("tarVex\0", 7)), std::string::npos);

    // Removes the first export, so the comparison below reads a file that the archive save has
    // written itself.
    std::remove(dir.Path("ROOM.3DS").c_str());
    ASSERT_EQ(world.SaveWorldArchive("EXPORT.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, 1, 1), 1);
    EXPECT_EQ(dir.ReadAll("ROOM.3DS"), exported);
}

} // namespace
