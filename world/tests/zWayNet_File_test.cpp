// ============================================================================
//  zWayNet_File_test.cpp - the way net's text block and archive object
// ============================================================================
#include "zWayNet.h"

#include "zDisk_File.h"
#include "zVob.h"
#include "zWorld.h"

#include "zTestSupport.h"
#include "zWayNetTestKit.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace {

// Takes way nets through their two stored forms, the "Waynet { }" text block and the object inside
// a world archive, and compares what comes back. Both forms name waypoints instead of storing
// places, so the reading world must already hold vobs of those names, or gain them from the same
// archive. A node that is unflagged and has a way is stored through its way alone, and reading
// recreates it from there. WrittenText and ReadText pass the block through files in the scratch
// directory, and Shape reduces a net to a form that can be compared. Damaged input is expected to
// cost a warning and the entry concerned, not the rest of the net.
class zWayNetFile : public zWayNetTest {
protected:
    zCWorldScratchDir dir;
    zCLogRecorder log;

    // BRIDGE (S, D) - TOWER, the isolated HUT, and GHOST without a vob.
    void Sample()
    {
        zCWayNode* tower = Node("TOWER", zVEC3(0.0f, 0.0f, 0.0f));
        zCWayNode* bridge = Node("BRIDGE", zVEC3(100.0f, 0.0f, 0.0f), zWAYNODE_FLAG_S | zWAYNODE_FLAG_D);
        Node("HUT", zVEC3(0.0f, 0.0f, 100.0f));
        // Named directly instead of through InitFromVob, so it has no vob and neither form can
        // bring it back.
        zCWayNode* ghost = new zCWayNode;
        ghost->name = "GHOST";
        net().AddWayNode(ghost);
        // The first argument becomes the left end, which is why the block says (BRIDGE) (TOWER).
        net().ConnectWayNodes(bridge, tower);
    }

    std::string WrittenText(zCWayNet& wayNet)
    {
        zFILE_FILE file;
        EXPECT_EQ(file.Create(zTEXT("NET.TXT")), 0);
        wayNet.WriteText(file);
        // Closed before ReadAll opens the same file, so that the whole text is on disk.
        file.Close();
        return dir.ReadAll("NET.TXT");
    }

    void ReadText(zCWayNet& wayNet, const std::string& text)
    {
        {
            // The inner scope closes the stream, and so flushes it, before the file is opened for
            // reading. Binary mode keeps the line ends as given.
            std::ofstream out(dir.Path("IN.TXT"), std::ios::binary);
            out << text;
        }
        zFILE_FILE file;
        ASSERT_EQ(file.Open(zTEXT("IN.TXT")), 0);
        wayNet.ReadText(file);
        file.Close();
    }

    // The net as sets: "NAME FLAGS" per node, "A/B" per way (ends sorted).
    static std::pair<std::multiset<std::string>, std::multiset<std::string>> Shape(zCWayNet& wayNet)
    {
        // Multisets ignore the order of the lists but still count duplicates, so a node or way
        // read twice shows up as a difference.
        std::multiset<std::string> nodes, ways;
        for (zCWayNode* n = wayNet.GetFirstWayNode(); n; n = n->next)
            nodes.insert(std::string(n->GetName()) + " " + std::to_string(n->GetFlags()));
        for (zCWayEdge* w = wayNet.GetFirstWay(); w; w = w->next) {
            std::string a = w->left->GetName(), b = w->right->GetName();
            // Which end is left does not matter to the comparison: B/A and A/B both become "A/B".
            if (b < a)
                std::swap(a, b);
            ways.insert(a + "/" + b);
        }
        return {nodes, ways};
    }
};

TEST_F(zWayNetFile, TheTextBlockWritesFlaggedAndWaylessNodesWithVobsThenEveryWay)
{
    Sample();
    // TOWER has a way and no flags, so only the way line names it; GHOST has no vob and is left
    // out. HUT comes before BRIDGE, the reverse of the order in which Sample added them.
    EXPECT_EQ(WrittenText(net()),
              "Waynet {\n"
              "Waypoint (HUT) \n"
              "Waypoint (BRIDGE)  [SD]\n"
              "Way (BRIDGE) (TOWER)\n"
              "}\n");
}

TEST_F(zWayNetFile, TheTextBlockReadsBackAndUnusedWaypointVobsGo)
{
    Sample();
    const std::string text = WrittenText(net());
    const auto before = Shape(net());

    zCWorld other;
    for (const char* name : {"TOWER", "BRIDGE", "HUT", "UNUSED"}) {
        zCVob* vob = new zCVobWaypoint;
        vob->SetName(name);
        // UNUSED has no counterpart in the first world and takes the fallback place; the others
        // stand where their originals do.
        vob->trafo = zMAT4::MakeTranslation(world.FindVobByName(name) ? world.FindVobByName(name)->GetWorldPosition()
                                                                      : zVEC3(500.0f, 0.0f, 0.0f));
        other.InsertVob(vob);
    }
    // The line before the block must be skipped, and reading must stop at the first closing brace:
    // the second block would add a HUT/TOWER way and fail the comparison.
    ReadText(*other.GetWayNet(), "vobs before the block\n" + text + "Waynet {\nWay (HUT) (TOWER)\n}\n");
    auto [nodes, ways] = Shape(*other.GetWayNet());
    std::multiset<std::string> expectedNodes = before.first;
    // GHOST was never written, so it is the one difference to expect.
    expectedNodes.erase("GHOST 0");
    EXPECT_EQ(nodes, expectedNodes);                             // BRIDGE once, with its flags
    EXPECT_EQ(ways, before.second);
    EXPECT_EQ(other.FindVobByName("UNUSED"), nullptr);
    EXPECT_NE(other.FindVobByName("HUT"), nullptr);              // isolated, but named by a waypoint line
    // TOWER, BRIDGE and HUT remain.
    EXPECT_EQ(other.CountVobs(), 3);
}

TEST_F(zWayNetFile, ReadingTheSameBlockTwiceDuplicatesAndTheNetStillGoesCleanly)
{
    Sample();
    const std::string text = WrittenText(net());
    ClearNet();
    // ClearNet took the vobs along with the net, and the block can only be read where its names
    // are found.
    Waypoint("TOWER", zVEC3(0.0f, 0.0f, 0.0f));
    Waypoint("BRIDGE", zVEC3(100.0f, 0.0f, 0.0f));
    Waypoint("HUT", zVEC3(0.0f, 0.0f, 100.0f));
    ReadText(net(), text);
    ReadText(net(), text);
    // A waypoint line makes a new node each time, while a way line looks for an existing one
    // first: 3 nodes after the first reading, then 2 more.
    EXPECT_EQ(net().GetNumWayNodes(), 5);                        // HUT and BRIDGE twice, TOWER found by position
    EXPECT_EQ(net().GetNumWays(), 2);
    // Two nodes share each of two vobs: deleting one keeps the vob for the other.
    net().DeleteWayNode(net().GetFirstWayNode());
    EXPECT_EQ(world.CountVobs(), 3);
    ClearNet();                                                  // each vob deleted once
    EXPECT_EQ(world.CountVobs(), 0);
}

TEST_F(zWayNetFile, DamagedTextBlocksWarnSkipAndGoOn)
{
    // Unused waypoint vobs are removed only once the closing brace is reached, so the rows without
    // a block or without that brace keep UNUSED. Both ends of a way are looked up on their own: in
    // "Way (NOBODY) (B)" the left one warns and B still becomes a node. "Way (A) (A)" makes one
    // node, no way and no warning.
    const struct {
        const char* text;
        int nodes;
        int ways;
        int warnings;
        bool unusedRemoved;
    } cases[] = {
        {"no block here\n", 0, 0, 0, false},
        {"Waynet {\nWaypoint (NOBODY) \n}\n", 0, 0, 1, true},
        {"Waynet {\nWaypoint A\nWaypoint\n}\n", 0, 0, 2, true},  // no parentheses: no name
        {"Waynet {\nWaypoint (A\n}\n", 1, 0, 0, true},          // cut after the name
        {"Waynet {\nWay (A)\n}\n", 1, 0, 1, true},              // the right end missing; A stays
        {"Way (A) (B)\nWaynet {\nWay (A) (A)\nWay (NOBODY) (B)\n}\n", 2, 0, 1, true},
        {"Waynet {\nWay (A) (B)\nWaypoint (B)\n", 3, 1, 0, false},  // no closing brace
        {"Waynet {\nWay(A)(B)\n}\n", 2, 1, 0, true},             // parentheses need no blanks
        {"Waynet {", 0, 0, 0, false},
    };
    int nobody = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // All the cases share one world, so each starts from an empty net and fresh vobs.
        ClearNet();
        Waypoint("A", zVEC3(0.0f));
        Waypoint("B", zVEC3(10.0f, 0.0f, 0.0f));
        Waypoint("UNUSED", zVEC3(20.0f, 0.0f, 0.0f));
        log.Clear();
        ReadText(net(), c.text);
        EXPECT_EQ(net().GetNumWayNodes(), c.nodes);
        EXPECT_EQ(net().GetNumWays(), c.ways);
        // Counts the warnings whatever name follows, including those for a missing name.
        EXPECT_EQ(log.Count("U:WAY: Waypoint not found : "), c.warnings);
        EXPECT_EQ(world.FindVobByName("UNUSED") == nullptr, c.unusedRemoved);
        nobody += log.Count("U:WAY: Waypoint not found : NOBODY");
    }
    // One from the waypoint line and one from the way line that name NOBODY; the other warnings
    // carry no such name.
    EXPECT_EQ(nobody, 2);
}

TEST_F(zWayNetFile, FlagsComeFromTheFirstBracketAfterTheLineStart)
{
    // Reading goes on past the first closing bracket, so "[F] [J]" sets both flags. In the last
    // row the waypoint is still found, only without a flag.
    const struct { const char* line; int flags; } cases[] = {
        {"Waypoint (A)  [SD]", zWAYNODE_FLAG_S | zWAYNODE_FLAG_D},
        {"Waypoint (A) [F] [J]", zWAYNODE_FLAG_F | zWAYNODE_FLAG_J},
        {"Waypoint (A) [", 0},
        {"[SWaypoint (A)", 0},                                   // a bracket first on the line is not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClearNet();
        Waypoint("A", zVEC3(0.0f));
        ReadText(net(), std::string("Waynet {\n") + c.line + "\n}\n");
        // Has to stop the test here, since the first node of an empty net is null.
        ASSERT_EQ(net().GetNumWayNodes(), 1);
        EXPECT_EQ(net().GetFirstWayNode()->GetFlags(), c.flags);
    }
}

// ----------------------------------------------------------------------------
//  The archive object, inside world files
// ----------------------------------------------------------------------------

TEST_F(zWayNetFile, TwoConnectedUnflaggedNodesArchiveAsOneWayAlone)
{
    zCWayNode* a = Node("A", zVEC3(0.0f));
    net().ConnectWayNodes(a, Node("B", zVEC3(10.0f, 0.0f, 0.0f)));
    // The third argument selects binary; 0 gives text that can be searched below.
    ASSERT_EQ(world.SaveWorldArchive("PAIR.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, 0, 0), 1);
    const std::string text = dir.ReadAll("PAIR.TVX");
    // Both nodes have a way and no flags, so the waypoint list is empty.
    EXPECT_NE(text.find("numWaypoints=int:0\n"), std::string::npos);
    EXPECT_EQ(text.find("waypoint0="), std::string::npos);
    EXPECT_NE(text.find("numWays=int:1\n"), std::string::npos);
    EXPECT_NE(text.find("way0=string:A/B\n"), std::string::npos);

    zCWorld loaded;
    ASSERT_EQ(loaded.LoadWorldArchive("PAIR.TVX", zWLD_LOAD_GAME_STARTUP), 1);
    // Both nodes come out of the string "A/B" alone.
    EXPECT_EQ(loaded.GetWayNet()->GetNumWayNodes(), 2);
    EXPECT_EQ(loaded.GetWayNet()->GetNumWays(), 1);
}

TEST_F(zWayNetFile, AWorldWithATenByTenNetReloadsWithTheSameNodesFlagsAndWays)
{
    zCWayNode* grid[10][10];
    // Flags go to the nodes where x and z are equal modulo 5, 20 of the 100, with values from 1 to
    // 19. For x = 5, z = 0: 35 % 5 = 0, so the flags are 5 % 31 + 1 = 6.
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x)
            grid[z][x] = Node("WP_" + std::to_string(z) + "_" + std::to_string(x),
                              zVEC3(x * 300.0f, 0.0f, z * 300.0f), (x * 7 + z * 3) % 5 == 0 ? ((x + z) % 31) + 1 : 0);
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x) {
            // Leaves gaps in the rows, so the ways are not a plain full grid; the columns stay
            // unbroken, so every grid node has at least one way.
            if (x + 1 < 10 && (x + z) % 4 != 0)
                net().ConnectWayNodes(grid[z][x], grid[z][x + 1]);
            if (z + 1 < 10)
                net().ConnectWayNodes(grid[z][x], grid[z + 1][x]);
        }
    // Has no way, so only a waypoint entry can carry it over.
    Node("LONE", zVEC3(-500.0f, 0.0f, 0.0f));
    Waypoint("STRAY", zVEC3(-900.0f, 0.0f, 0.0f));               // in the world, not in the net
    const auto before = Shape(net());

    // Each pass saves the same unchanged net, first as binary and then as text, and both must load
    // to the same shape.
    for (int binary : {1, 0}) {
        SCOPED_TRACE(binary);
        ASSERT_EQ(world.SaveWorldArchive("GRID.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, binary, 0), 1);
        zCWorld loaded;
        ASSERT_EQ(loaded.LoadWorldArchive("GRID.TVX", zWLD_LOAD_GAME_STARTUP), 1);
        EXPECT_EQ(Shape(*loaded.GetWayNet()), before);
        // Loading drops the waypoint vob that no node uses, as reading the text block does.
        EXPECT_EQ(loaded.FindVobByName("STRAY"), nullptr);
        // Every waypoint shows the one shared mesh and holds one reference to it.
        const zCVisual* mesh = loaded.FindVobByName("WP_0_0")->visual;
        ASSERT_NE(mesh, nullptr);
        // 102 vobs in the saved world (grid, LONE, STRAY) and 101 in the loaded one make 203. The
        // world of the previous pass must have given its references back, or the second pass would
        // count too many.
        EXPECT_EQ(mesh->GetRefCtr(), world.CountVobs() + loaded.CountVobs());
        // Lower case on purpose: the lookup has to find WP_3_4 regardless of case.
        zTEXT name("wp_3_4");
        const zCWayNode* node = loaded.GetWayNet()->FindWayNodeByName(name);
        ASSERT_NE(node, nullptr);
        // The name gives z before x, so WP_3_4 stands at x = 4 * 300 and z = 3 * 300.
        EXPECT_EQ(node->GetPosition(), zVEC3(1200.0f, 0.0f, 900.0f));
    }
}

TEST_F(zWayNetFile, DamagedArchiveEntriesWarnSkipAndNeverReadPastTheObject)
{
    // The bracket in "A [C]" is this node's flag and has nothing to do with the node named C.
    zCWayNode* a = Node("A", zVEC3(0.0f), zWAYNODE_FLAG_C);
    net().ConnectWayNodes(a, Node("B", zVEC3(10.0f, 0.0f, 0.0f)));
    Node("C", zVEC3(20.0f, 0.0f, 0.0f));
    ASSERT_EQ(world.SaveWorldArchive("GOOD.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, 0, 0), 1);
    const std::string good = dir.ReadAll("GOOD.TVX");
    // The cases below replace these exact strings, so their place and spelling are pinned first.
    ASSERT_NE(good.find("waypoint0=string:C\n"), std::string::npos);
    ASSERT_NE(good.find("waypoint1=string:A [C]\n"), std::string::npos);

    // Swaps one piece of the good archive for another, which may differ in length. A piece that is
    // not found is reported, and the text comes back unchanged.
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // A count that is too high ends with the entries present, so the net stays whole. A negative
    // one reads no waypoints, and the 2 nodes are A and B from the way. A failed way adds no node
    // for a missing end: with "A/NOBODY" only C and A remain, both from their waypoint entries.
    const struct {
        const char* what;
        std::string text;
        int nodes;
        int ways;
        int warnings;
    } cases[] = {
        {"counts beyond the entries", edited("numWays=int:1", "numWays=int:2000000000"), 3, 1, 0},
        {"waypoint count beyond", edited("numWaypoints=int:2", "numWaypoints=int:99"), 3, 1, 0},
        {"negative counts", edited("numWaypoints=int:2", "numWaypoints=int:-5"), 2, 1, 0},
        {"no slash", edited("way0=string:A/B", "way0=string:AB"), 2, 0, 1},
        {"an end without vob", edited("way0=string:A/B", "way0=string:A/NOBODY"), 2, 0, 1},
        {"a waypoint without vob", edited("waypoint0=string:C", "waypoint0=string:NOBODY [S]"), 2, 1, 1},
        {"the same end twice", edited("way0=string:A/B", "way0=string:A/A"), 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(dir.Path("BAD.TVX"), std::ios::binary);
            out << c.text;
        }
        log.Clear();
        // A new world for each case, so no node or vob carries over from the one before.
        zCWorld loaded;
        ASSERT_EQ(loaded.LoadWorldArchive("BAD.TVX", zWLD_LOAD_GAME_STARTUP), 1);
        EXPECT_EQ(loaded.GetWayNet()->GetNumWayNodes(), c.nodes);
        EXPECT_EQ(loaded.GetWayNet()->GetNumWays(), c.ways);
        EXPECT_EQ(log.Count("U:WAY: Waypoint not found : "), c.warnings);
    }
}

TEST_F(zWayNetFile, ANetMadeByClassNameHasNoWorldAndReadsNothing)
{
    zCObject* object = zCClassDef::CreateNewInstanceByName("zCWayNet");
    ASSERT_NE(object, nullptr);
    zCWayNet* made = static_cast<zCWayNet*>(object);
    EXPECT_EQ(made->GetWorld(), nullptr);
    // Without a world no name can be resolved: the waypoint line warns once and the way line once
    // for each end, 3 in all.
    ReadText(*made, "Waynet {\nWaypoint (A) \nWay (A) (B)\n}\n");
    EXPECT_EQ(made->GetNumWayNodes(), 0);
    EXPECT_EQ(log.Count("U:WAY: Waypoint not found : "), 3);
    // The test holds the reference from the creation by name and has to give it back; no world
    // does that here.
    made->Release();
}

} // namespace
