// ============================================================================
//  oMobConvert_test.cpp - old furniture into interactive objects: the table,
//  the kind rules, a fixture world converted once and again
// ============================================================================
#include "oMobConvertLook.h"
#include "oMobInterTestKit.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>

namespace {

// Models load as prototypes built on the spot, named after their file.
zCModelPrototype* LoadNamedPrototype(const zTEXT& name)
{
    zTEXT base = name;
    // Models read back with the ending, as FIGURE.MDS does for the figure built as FIGURE, so the
    // prototype gets the bare name: LEVER_1_OC.MDS is built as LEVER_1_OC.
    base.Delete(".MDS", zSTR_FROM);
    zCModelProtoBuilder builder({ -1, 0 }, base.c_str());
    builder.proto->nodeList[1]->nodeName = "ZS_POS0";
    builder.proto->refCtr++;                                    // the model's, beyond the builder's end
    return builder.proto;
}

zCVisual* CreateModelOn(zCModelPrototype* proto) { return new zCModel(proto); }

// At file scope because the player hook is set from a lambda without captures, which can reach the
// hero only through a static.
oCMobUser* s_hero = nullptr;

// Calls visit(vob, depth) for every vob in tree order.
template <class Visit>
void ForEachVob(zCWorld& world, Visit&& visit)
{
    // An explicit stack keeps deep trees off the call stack. The back is visited next, so the
    // roots go in at the front: the first root ends up at the back and comes out first.
    std::vector<std::pair<zCVobTreeNode*, int>> stack;
    for (zCVobTreeNode* n = world.GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild())
        stack.insert(stack.begin(), { n, 0 });
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        visit(node->GetVob(), depth);
        // Pushed in reverse: of children A and B the stack gets B, then A, so A and all below it
        // are visited before B.
        std::vector<zCVobTreeNode*> children;
        for (zCVobTreeNode* c = node->GetFirstChild(); c; c = c->GetNextChild())
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({ *it, depth + 1 });
    }
}

// Every vob as "class visual", children indented, in tree order; given the
// first ID of the world's making, each line ends in the vob's ID counted
// from it (so the order in which vobs were made shows).
std::string DumpWorld(zCWorld& world, const int* firstID = nullptr)
{
    std::ostringstream out;
    ForEachVob(world, [&](zCVob* vob, int depth) {
        out << std::string(size_t(depth) * 2, ' ') << vob->GetClassDef()->GetClassName().c_str() << " "
            << (vob->visual ? vob->visual->GetVisualName().c_str() : "-");
        // Two worlds built in one run get different IDs; counted from the first they compare
        // equal. With a first ID of 500, vob 507 prints 7.
        if (firstID)
            out << " " << vob->GetID() - *firstID;
        out << "\n";
    });
    return out.str();
}

// Where every vob stands, bit for bit, in tree order: its transforms and
// world box, its collision flags, and its slot in each of its leaves' lists
// (so the lists' order shows); then the awake list by IDs.
std::string DumpPlacing(zCWorld& world, int firstID)
{
    std::ostringstream out;
    // Prints raw words rather than rounded floats, so a difference in the last bit, or between 0
    // and -0, shows. It steps four bytes at a time, so the size must be a multiple of four. The
    // stream goes back to decimal after each word because IDs and slots follow on it.
    auto bits = [&out](const void* data, size_t bytes) {
        for (size_t at = 0; at < bytes; at += 4) {
            uint32_t word = 0;
            std::memcpy(&word, static_cast<const char*>(data) + at, 4);
            out << " " << std::hex << word << std::dec;
        }
    };
    ForEachVob(world, [&](zCVob* vob, int) {
        out << vob->GetID() - firstID << ":";
        bits(&vob->trafo, sizeof(vob->trafo));
        bits(&vob->trafoOSToWS, sizeof(vob->trafoOSToWS));
        bits(&vob->bbox3DWS, sizeof(vob->bbox3DWS));
        out << " cd " << int(vob->cdStatic) << int(vob->cdDyn) << " leaves";
        for (int i = 0; i < vob->leafSlotList.GetNumInArray(); i++)
            out << " " << vob->leafSlotList[i];
        out << "\n";
    });
    out << "awake";
    for (int i = 0; i < world.activeVobList.GetNumInArray(); i++)
        out << " " << world.activeVobList[i]->GetID() - firstID;
    out << "\n";
    return out.str();
}

class oCMobConvertTest : public oCMobInterTestBase {
protected:
    void SetUp() override
    {
        // The base goes first: it saves the loaders that its TearDown puts back and installs the
        // model visuals, so the two replacements below must come after it.
        oCMobInterTestBase::SetUp();
        zCVob::visualLoaders.loadModelPrototype = &LoadNamedPrototype;
        zCVob::visualLoaders.createModel = &CreateModelOn;
    }

    template <class T>
    T* Add(T* vob, const char* visual, zCVob* parent = nullptr)
    {
        vob->SetVisual(zTEXT(visual));
        if (parent)
            world.InsertVobUnderVob(vob, parent);
        else
            world.InsertVob(vob);
        return vob;
    }

    std::string Dump() { return DumpWorld(world); }

    zCTestVisualLoaders meshLoaders;
};

} // namespace

TEST_F(oCMobConvertTest, TheTableAndTheKindRules)
{
    EXPECT_EQ(oCMobConvert::GetTableSize(), 36);
    // The lookup rewrites the name in place on a hit and must leave it untouched on a miss.
    // Matching is exact: lower case, a trailing space or a DEFECT_ prefix each miss.
    const struct { const char* name; bool found; const char* after; } kLookups[] = {
        { "OC_COB_CHEST_CLOSED_SMALL.3DS", true, "CHESTSMALL_OC.MDS" },
        { "PC_LOB_SLEEPER4.3DS", true, "IDOL_SLEEPER4_PC.MDS" },
        { "oc_cob_chest_closed_small.3ds", false, "oc_cob_chest_closed_small.3ds" },
        { "OC_COB_CHEST_CLOSED_SMALL.3DS ", false, "OC_COB_CHEST_CLOSED_SMALL.3DS " },
        { "", false, "" },
        { "DEFECT_OC_LOB_LEVER1.3DS", false, "DEFECT_OC_LOB_LEVER1.3DS" },
    };
    for (const auto& c : kLookups) {
        zTEXT name = c.name;
        EXPECT_EQ(oCMobConvert::LookupNewModel(name), c.found) << c.name;
        EXPECT_EQ(name, c.after) << c.name;
    }
    oCMOB plain;
    oCMobContainer chest;
    // Each row gives the visual, the object as it is now and the class asked for, null meaning no
    // change. BED_CHEST fits both bed and chest, and the chest wins; an object that is a container
    // already is not asked to change, which is what lets a second conversion leave it alone.
    const struct { const char* visual; zCVob* vob; const char* asked; } kRules[] = {
        { "BEDLOW_OC.MDS", &plain, "oCMobBed" },
        { "BED_CHEST.MDS", &plain, "oCMobContainer" },
        { "BED_CHEST.MDS", &chest, nullptr },
        { "VWHEEL_1_OC.MDS", &plain, "oCMobWheel" },
        { "OC_LOB_GATECONTROL.MDS", &plain, "oCMobWheel" },
        { "STONE_CAULDRON.MDS", &plain, "oCMobInter" },
        { "COULDRON_OC.MDS", &plain, nullptr },
        { "LADDER_3.MDS", &plain, "oCMobLadder" },
        { "CHAIR_DEFECT.MDS", &plain, nullptr },
        { "chair_1_oc.mds", &plain, nullptr },
    };
    for (const auto& c : kRules) {
        const char* asked = oCMobConvert::GetKindClass(c.visual, c.vob);
        EXPECT_STREQ(asked ? asked : "", c.asked ? c.asked : "") << c.visual;
    }
}

TEST_F(oCMobConvertTest, AFixtureWorldIsConvertedOnceAndThenLeftAlone)
{
    zCLogRecorder log;
    zCVob* lever = Add(new zCVob, "OC_LOB_LEVER1.3DS");
    Add(new zCVob, "OC_COB_CHAIR.3DS", lever);
    Add(new zCVob, "OC_LOB_GATECONTROL.3DS");
    Add(new zCVob, "OC_MOB_COULDRON.3DS");
    Add(new zCVob, "UNKNOWN.3DS");
    Add(new oCMOB, "OC_BED_CHEST.3DS");
    Add(new oCMOB, "MY_CHAIR.3DS");
    Add(new oCMOB, "DEFECT_CHAIR.3DS");
    zCVob* hide = Add(new zCVob, "OC_LOB_HIDE.3DS");
    Add(new zCVob, "OC_COB_STOOL.3DS", hide);
    auto* gate = Add(new oCMob, "OC_LOB_GATE_BIG.3DS");
    (void)gate;
    oCMobUser* hero = User("X", {}, true);
    // The lever is about to be replaced by a new object, so a focus kept on it would point at a
    // vob that is gone.
    hero->focus = lever;
    oCItemContainer2::s_getPlayer = [] { return static_cast<oCNpcInterface*>(s_hero); };
    s_hero = hero;

    ConvertOldMobs(&world);
    const std::string converted = Dump();
    // The order counts too. The vobs not replaced (FIGURE, DEFECT_CHAIR, UNKNOWN) stand newest
    // first, and the replacements stand before them. The chair stays under its converted lever,
    // the cauldron changes class but keeps its mesh, and the hiding placeholder is gone with its
    // stool.
    EXPECT_EQ(converted,
              "zCMover OC_LOB_GATE_BIG.3DS\n"
              "oCMobInter MY_CHAIR.MDS\n"
              "oCMobContainer OC_BED_CHEST.MDS\n"
              "oCMOB OC_MOB_COULDRON.3DS\n"
              "oCMobWheel VWHEEL_1_OC.MDS\n"
              "oCMobSwitch LEVER_1_OC.MDS\n"
              "  oCMobInter CHAIR_1_OC.MDS\n"
              "oCVob FIGURE.MDS\n"
              "oCMOB DEFECT_CHAIR.3DS\n"
              "zCVob UNKNOWN.3DS\n");
    // A plain vob takes two steps, each with its own line: first into a mob with the old mesh,
    // then into the class that the new model's name asks for.
    EXPECT_EQ(log.Count("U:MOB:Converting zCVob to new oCMob : OC_LOB_LEVER1.3DS"), 1);
    EXPECT_EQ(log.Count("U:MOB:Converting oCMOB to oCMobSwitch (OC_LOB_LEVER1.3DS to LEVER_1_OC.MDS)"), 1);
    EXPECT_EQ(log.Count("U:MOB:Deleting OC_LOB_HIDE.3DS"), 1);
    EXPECT_EQ(log.Count("U:MOB:Converting old oCMob to zCMover : OC_LOB_GATE_BIG.3DS"), 1);
    EXPECT_EQ(log.Count("OC_COB_STOOL"), 0) << "the hidden branch is not walked";
    EXPECT_EQ(hero->focus, nullptr) << "the player's focus let go";
    zCArray<zCVob*> found;
    world.SearchVobListByName("", found);
    for (int i = 0; i < found.GetNumInArray(); i++) {
        auto* mob = dynamic_cast<oCMobInter*>(found[i]);
        if (mob && mob->visual->GetVisualName() == "LEVER_1_OC.MDS") {
            // The scheme is the new model's name up to the first underscore, so LEVER_1_OC gives
            // LEVER.
            EXPECT_EQ(mob->GetScheme(), "LEVER");
        }
    }

    // Emptied so that the count of zero below speaks of the rerun alone.
    log.Clear();
    ConvertOldMobs(&world);
    EXPECT_EQ(Dump(), converted) << "a rerun changes nothing";
    EXPECT_EQ(log.Count("U:MOB:"), 0);
    // The hook is static and outlives the test, while the hero is deleted with the world in
    // TearDown.
    oCItemContainer2::s_getPlayer = nullptr;
}

TEST_F(oCMobConvertTest, ManyRootVobsAreWalkedWithoutDeepCalls)
{
    // All are siblings at the root, so a walk that called itself once per sibling would go 10000
    // calls deep. Every tenth is a stool, which makes the 1000 expected below.
    for (int i = 0; i < 10000; i++) {
        zCVob* vob = Add(new zCVob, i % 10 == 0 ? "OC_COB_STOOL.3DS" : "UNKNOWN.3DS");
        vob->SetWorldPosition(zVEC3(float(i % 100) * 300.0f, 0.0f, float(i / 100) * 300.0f));   // a hall of them
    }
    ConvertOldMobs(&world);
    int stools = 0;
    for (zCVobTreeNode* n = world.GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild())
        stools += dynamic_cast<oCMobInter*>(n->GetVob()) != nullptr;
    EXPECT_EQ(stools, 1000);
    // Each stool is replaced one for one, so the total stays the same.
    EXPECT_EQ(world.CountVobs(), 10000);
}

namespace {

// Generated worlds of old furniture: plain vobs, old and new mobs, table
// names, the hiding placeholder, gates, defect and unknown names, no
// visual; children under any of them, several levels deep.
const char* const kGeneratedVisuals[] = {
    "OC_COB_STOOL.3DS", "OC_LOB_LEVER1.3DS", "OC_LOB_GATECONTROL.3DS", "OC_MOB_COULDRON.3DS",
    "OC_COB_CHEST_CLOSED_SMALL.3DS", "NC_LOB_BED_SIMPLE.3DS", "OC_LOB_HIDE.3DS", "OC_LOB_GATE_BIG.3DS",
    "OC_LOB_GATE_SMALL2.3DS", "DEFECT_OC_LOB_LEVER1.3DS", "UNKNOWN.3DS", "MY_CHAIR.3DS", "BED_CHEST.3DS",
    "LADDER_2.3DS", nullptr,
};

zCVob* MakeGeneratedVob(std::mt19937& random)
{
    // Three draws in eight give a mob of some kind, the other five a plain vob.
    switch (random() % 8) {
    case 0: return new oCMob;
    case 1: return new oCMOB;
    case 2: return new oCMobInter;
    default: return new zCVob;
    }
}

// Wide worlds give some vobs dozens of children, more than the walk reads
// ahead in one level.
void AddGenerated(zCWorld& world, std::mt19937& random, zCVob* parent, int depth, bool wide = false)
{
    zCVob* vob = MakeGeneratedVob(random);
    // The null entry leaves the vob without a visual, which the dump prints as a dash.
    if (const char* visual = kGeneratedVisuals[random() % std::size(kGeneratedVisuals)])
        vob->SetVisual(zTEXT(visual));
    if (parent)
        world.InsertVobUnderVob(vob, parent);
    else
        world.InsertVob(vob);
    vob->SetWorldPosition(zVEC3(float(random() % 4000), 0.0f, float(random() % 4000)));
    int children = depth < 3 && random() % 3 == 0 ? int(random() % 4) : 0;
    // Replaces the count drawn above, up to 3, by one of 0 to 47. The test of wide comes first, so
    // narrow worlds make no extra draw.
    if (wide && depth < 2 && random() % 8 == 0)
        children = int(random() % 48);
    for (int i = 0; i < children; i++)
        AddGenerated(world, random, vob, depth + 1, wide);
}

// The world after conversion (IDs counted from the round's first), then
// the conversion's lines.
std::string ConvertGenerated(unsigned seed, bool lookAhead, bool wide = false)
{
    oCWorld world;
    std::mt19937 random(seed);
    // Taken before the first vob is made, so that the IDs in both dumps count from this world's
    // own beginning.
    const int firstID = zCVob::GetNextFreeVobID();
    const int roots = int(random() % 160);
    for (int i = 0; i < roots; i++)
        AddGenerated(world, random, nullptr, 0, wide);
    // Started only after the world is built, so it holds the lines of the conversion alone.
    zCLogRecorder log;
    oSetMobConvertLookAhead(lookAhead);
    ConvertOldMobs(&world);
    // The switch is global; it goes back on so that later tests run with the look-ahead.
    oSetMobConvertLookAhead(true);
    std::ostringstream out;
    out << DumpWorld(world, &firstID) << DumpPlacing(world, firstID);
    for (const std::string& line : log.Lines()) {
        // Cuts off whatever stands before the tag, so only the message itself is compared.
        const size_t at = line.find("U:MOB:");
        if (at != std::string::npos)
            out << line.substr(at) << "\n";
    }
    return out.str();
}

} // namespace

TEST_F(oCMobConvertTest, TheWalksLookAheadConvertsAsEachNodeOnItsTurn)
{
    int converted = 0;
    for (unsigned seed = 1; seed <= 80; seed++) {
        // Seeds 1 to 60 build narrow worlds, 61 to 80 wide ones.
        const bool wide = seed > 60;
        const std::string onItsTurn = ConvertGenerated(seed, false, wide);
        const std::string lookingAhead = ConvertGenerated(seed, true, wide);
        ASSERT_EQ(lookingAhead, onItsTurn) << "seed " << seed;
        // Adds up lines of output: two for each vob left, one awake line per world and the logged
        // messages. The sum only serves to show that there was something to compare.
        converted += int(std::count(onItsTurn.begin(), onItsTurn.end(), '\n'));
    }
    EXPECT_GT(converted, 3000) << "the worlds are not empty";
}
