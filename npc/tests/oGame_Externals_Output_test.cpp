// ============================================================================
//  oGame_Externals_Output_test.cpp - the script built-ins for output,
//  utilities, world queries, sound and models, called from scripts through
//  the real parser
// ============================================================================
#include "oGame_ExternalsKit.h"
#include "oItem.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zGrafix.h"
#include "zModel.h"
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zRandom.h"
#include "zSound.h"
#include "zTestSupport.h"
#include "zView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each script function wraps one built-in, so a test that calls it by name also passes through the
// parser and the argument passing. OTHER, ITEM and NOBODY have no body: they are only symbols, and
// a test decides what OTHER and ITEM stand for through SetInstanceByName. IT_PEBBLE has an empty
// body and serves through its symbol index, which the tests hand to oCItem as the instance.
const char* kScripts = R"(
instance OTHER(C_NPC);
instance ITEM(C_ITEM);
instance NOBODY(C_NPC);
instance IT_PEBBLE(C_ITEM) { };
func void Multi() { PrintMulti("a", "", "c", "d", "e"); };
func void Multi3() { PrintMulti("x", "y", "z", "", "w"); };
func void MultiNone() { PrintMulti("", "b", "c", "d", "e"); };
func void Bye() { Quit(); };
func int Cmp(var string a, var string b) { return Hlp_StrCmp(a, b); };
func int IsPebble() { return Hlp_IsItem(item, IT_PEBBLE); };
func int DetectItem(var int flags) { return Wld_DetectItem(self, flags); };
func int DetectPlayer() { return Wld_DetectPlayer(self); };
func void Sound() { Snd_Play3d(self, "T_BELL"); };
func void Overlay() { Mdl_ApplyOverlayMds(self, "T_NONE.MDS"); };
func void RandomAni(var string a, var string b) { Mdl_ApplyRandomAni(self, a, b); };
func void RandomFreq(var string a, var float f) { Mdl_ApplyRandomAniFreq(self, a, f); };
func void Stand(var int kind, var string a) { Mdl_ApplyNewStandAni(self, kind, a); };
func void Scale(var float x, var float y, var float z) { Mdl_SetModelScale(self, x, y, z); };
func void ScaleItem() { Mdl_SetModelScale(item, 2.0, 2.0, 2.0); };
)";

// Records every line the built-ins print, with the text view's colour then.
struct oTPrinted {
    std::string     text;
    // -1 when no text view was set at the time of printing.
    int             color;
};
// The tap lambda captures nothing, so it reaches the running fixture's list through this pointer.
// It is valid only between SetUp and TearDown.
std::vector<oTPrinted>* s_printed = nullptr;

// Fixture with a parser that knows the externals, an NPC bound to SELF, and a tap that collects
// printed lines in place of looking at a screen.
class oGameExternalsOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The externals must be defined before the parse, because the scripts call them by name.
        oDefineExternals(&kit.parser, &clock);
        ASSERT_TRUE(kit.Parse(kScripts));
        // The script fields of an item lie in a block inside oCItem, so the class's member offsets
        // are moved by that block's offset. Without this, script access to a C_ITEM member would
        // miss the block.
        kit.parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
        kit.parser.SetInstanceByName("SELF", &npc);
        s_printed = &printed;
        // The colour is read at the moment of printing, because a built-in may change it again
        // before it returns.
        oExternals::printTap = [](const zTEXT& text) {
            s_printed->push_back({ text.c_str(), oscriptTextView ? oscriptTextView->GetFontColor() : -1 });
        };
    }
    // The tap and the text view are globals that outlive the fixture. Clearing them here also
    // covers a test that an ASSERT ends early, when its local view is already gone.
    void TearDown() override
    {
        oExternals::printTap = nullptr;
        s_printed = nullptr;
        oscriptTextView = nullptr;
    }
    int Call(const char* name) { return *zCScriptParser::CallScriptFunction(&kit.parser, kit.parser.GetIndex(name)); }
    // The arguments go to the parser as they are, so a caller must give the type the script
    // parameter has: zTEXT for a string, 2.0f rather than 2 for a float.
    template <class... T>
    int Call(const char* name, const T&... args)
    {
        return *zCScriptParser::CallScriptFunction(&kit.parser, kit.parser.GetIndex(name), args...);
    }
    // Drops the colours so that a whole run of lines can be compared with one vector.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const oTPrinted& p : printed)
            texts.push_back(p.text);
        return texts;
    }

    // Declared first and so destroyed last: the NPC goes while the world and the parser still
    // exist.
    oCNpcTestWorld kit;
    oCWorldClock clock;
    oCNpc npc;
    zCLogRecorder log;
    std::vector<oTPrinted> printed;
};

TEST_F(oGameExternalsOutputTest, PrintMultiPicksOnlyAmongTheTextsBeforeTheFirstEmptyOne)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        zSRand(seed);
        Call("Multi");
        Call("MultiNone");
    }
    // Forty calls but only 20 lines: Multi prints "a" each time, while MultiNone, whose first text
    // is empty, prints nothing.
    EXPECT_EQ(Texts(), std::vector<std::string>(20, "a")) << "an empty second text leaves the first alone";
    printed.clear();
    // An even pick among three texts gives about 100 each in 300 calls, so the bound of 50 below
    // leaves wide room for chance.
    for (int i = 0; i < 300; i++)
        Call("Multi3");
    int counts[3] = {};
    for (const std::string& text : Texts()) {
        // This check also guards the index below: "w", the text after the empty one, would give
        // 'w' - 'x' = -1.
        ASSERT_TRUE(text == "x" || text == "y" || text == "z") << text;
        counts[text[0] - 'x']++;
    }
    for (int count : counts)
        EXPECT_GT(count, 50) << "each of the three leading texts is picked alike";
}

TEST_F(oGameExternalsOutputTest, QuitPrintsItsLineInItsColourThenTurnsWhite)
{
    zCView view;
    oscriptTextView = &view;
    // A colour that differs from both expected ones, so the checks show that Quit sets its own
    // before printing and white afterwards.
    view.SetFontColor(1234);
    Call("Bye");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, "< NSC beendet Dialog. >");
    EXPECT_EQ(printed[0].color, zCImage2D::RGBToPixel(128, 138, 135));
    EXPECT_EQ(view.GetFontColor(), zCImage2D::RGBToPixel(255, 255, 255));
    oscriptTextView = nullptr;
    Call("Bye");
    EXPECT_EQ(printed.size(), 2u) << "without a text view it prints all the same";
}

TEST_F(oGameExternalsOutputTest, StrCmpComparesUpperCasedTextsAccentsIncluded)
{
    // The fourth pair differs in a byte above 0x7F, so it is equal only if upper-casing goes
    // beyond plain ASCII. The last pair shows that the number of blanks counts.
    const struct { const char* a; const char* b; int equal; } kCases[] = {
        { "abc", "ABC", 1 }, { "abc", "abcd", 0 }, { "", "", 1 }, { "\x84pfel", "\x8EPFEL", 1 }, { "a b", "a  b", 0 },
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Call("Cmp", zTEXT(c.a), zTEXT(c.b)), c.equal) << c.a << " / " << c.b;
}

// The nearby vobs: an item in an inventory and one without the flags are
// passed over; a miss leaves ITEM bound as it was.
TEST_F(oGameExternalsOutputTest, DetectItemBindsTheFirstLooseItemWithEveryFlag)
{
    const int pebble = kit.parser.GetIndex("IT_PEBBLE");
    oCItem held(pebble, 1), plain(pebble, 1), flagged(pebble, 1), other;
    for (oCItem* item : { &held, &plain, &flagged, &other })
        kit.world.AddToVobList(item);
    // 0x6 holds the bits 0x2 and 0x4. A search for 0x8 therefore finds nothing, and one for 0x2
    // passes over held, which is in an inventory, and plain, which lacks the bit, and stops at
    // flagged.
    held.block.flags = flagged.block.flags = 0x6;
    held.SetInInventory(true);
    npc.vobList = { &held, &plain, &flagged, &other };
    kit.parser.SetInstanceByName("ITEM", &other);

    EXPECT_EQ(Call("DetectItem", 0x8), 0);
    EXPECT_EQ(Call("IsPebble"), 0) << "ITEM as it was";
    EXPECT_EQ(Call("DetectItem", 0x2), 1);
    EXPECT_EQ(kit.parser.GetSymbolByName("ITEM")->GetInstanceObject(), &flagged);
    // With no flags asked for, every loose item fits, so the first one in list order wins: plain,
    // which stands before flagged.
    EXPECT_EQ(Call("DetectItem", 0), 1);
    EXPECT_EQ(kit.parser.GetSymbolByName("ITEM")->GetInstanceObject(), &plain);
    // The items live on the stack, so they must leave the NPC's list and the world before they go
    // out of scope, or both would keep dangling pointers.
    npc.vobList.clear();
    for (oCItem* item : { &held, &plain, &flagged, &other })
        kit.world.GetVobList().RemoveIndex(kit.world.GetVobList().Search(item));
}

TEST_F(oGameExternalsOutputTest, DetectPlayerBindsOtherOnlyWhenThePlayerIsNear)
{
    oCNpc friendNpc, hero;
    kit.parser.SetInstanceByName("OTHER", &friendNpc);
    // The other NPC stands first, so a search that took the nearest entry without asking for the
    // player would bind the wrong one.
    npc.vobList = { &friendNpc, &hero };
    EXPECT_EQ(Call("DetectPlayer"), 0) << "nobody is the player";
    EXPECT_EQ(kit.parser.GetSymbolByName("OTHER")->GetInstanceObject(), &friendNpc);
    hero.SetAsPlayer();
    EXPECT_EQ(Call("DetectPlayer"), 1);
    EXPECT_EQ(kit.parser.GetSymbolByName("OTHER")->GetInstanceObject(), &hero);
}

TEST_F(oGameExternalsOutputTest, AVobThatIsDestroyedLeavesEveryNearbyList)
{
    oCNpc::InstallKind();                                       // as the game does: the destroy hooks
    auto* item = new oCItem;
    oCNpc other;
    // The item is in two lists at once, so its deletion has to reach the list of each NPC, not
    // just that of one.
    npc.vobList = { item, &other };
    other.vobList = { item };
    delete item;
    EXPECT_EQ(std::distance(npc.vobList.begin(), npc.vobList.end()), 1);
    EXPECT_TRUE(other.vobList.empty());
    // A search without flags accepts any loose item, so 0 means that none is left, and that the
    // remaining NPC is not taken for one.
    EXPECT_EQ(Call("DetectItem", 0), 0);
}

// A sound system whose sounds play until told to stop; it counts references.
class oCBellSound : public zCSoundSystem {
public:
    zCSoundFX*      LoadSoundFXByIdentifier(const zTEXT& id) override
    {
        loads.push_back(id.c_str());
        // AddRef gives the caller a reference of its own, which it must release. Any other name
        // acts as a sound that cannot be loaded.
        return id == "T_BELL" ? bell.AddRef() : nullptr;
    }
    zTSoundHandle   PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot) override
    {
        plays.push_back({ sfx, source, slot });
        return ++handle;
    }
    // Only the latest handle can be active: after a second play returns 2, handle 1 counts as over
    // even while playing is true.
    int             IsSoundActive(zTSoundHandle& h) override { return h == handle && playing; }
    void            DoSoundUpdate() override {}

    struct zTPlay {
        zCSoundFX*  sfx;
        zCVob*      source;
        int         slot;
    };
    struct zCBell : public zCSoundFX {
        // Only counts down and never deletes, because the bell is a member of the sound system and
        // not a heap object.
        int         Release() override { return --refCtr; }
        int         References() const { return refCtr; }
    } bell;
    std::vector<std::string> loads;
    std::vector<zTPlay> plays;
    zTSoundHandle   handle = 0;
    bool            playing = true;
};

TEST_F(oGameExternalsOutputTest, Play3dKeepsItsEffectUntilTheSoundIsOver)
{
    oCBellSound sound;
    zCSoundSystem* saved = zsound;
    zsound = &sound;
    // The bell's own count is the base line, so the checks below measure only what the built-in
    // holds.
    const int before = sound.bell.References();
    Call("Sound");
    ASSERT_EQ(sound.plays.size(), 1u);
    EXPECT_EQ(sound.plays[0].source, &npc);
    EXPECT_EQ(sound.plays[0].slot, 0);
    EXPECT_EQ(sound.bell.References(), before + 1) << "held while it plays";
    // Ends the first sound. The next call then gives back one reference and takes another, so the
    // count is before + 1 - 1 + 1.
    sound.playing = false;
    Call("Sound");
    EXPECT_EQ(sound.bell.References(), before + 1) << "the first given back, the second held";
    kit.parser.SetInstanceByName("SELF", nullptr);
    Call("Sound");
    EXPECT_EQ(sound.plays.size(), 2u) << "nothing plays at nothing";
    // zsound is global and points at a local object here, so it must be put back before the test
    // returns.
    zsound = saved;
}

// ---- Models: a figure built in code with two stands and a look ---------------------------------------------------

// A head of a fixed box, 20 wide and 30 high.
class oCBoxHead : public zCVisual {
public:
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override
    {
        zAABB3D box;
        box.mins = zVEC3(-10.0f, 0.0f, -10.0f);
        box.maxs = zVEC3(10.0f, 30.0f, 10.0f);
        return box;
    }
    zTEXT           GetVisualName() override { return "BOXHEAD"; }
};

// Adds a small animated figure to the NPC, for the built-ins that need a model and a human AI.
class oGameExternalsModelTest : public oGameExternalsOutputTest {
protected:
    void SetUp() override
    {
        oGameExternalsOutputTest::SetUp();
        zInstallModelVisuals();
        // The numbers are parent indices: node 0 is the root and node 1 hangs below it. Node 1
        // becomes the head that carries the box.
        zCModelProtoBuilder builder({ -1, 0 }, "FIGURE");
        builder.proto->nodeList[1]->nodeName = "BIP01 HEAD";
        for (const char* name : { "S_RUN", "S_GUARD", "T_LOOK" })
            builder.Add({ .name = name });
        model = builder.MakeModel();
        model->AssignNodeVisual(model->FindNode("BIP01 HEAD"), new oCBoxHead, 0);   // the node owns it
        npc.SetVisual(model);
        // Comes after SetVisual, because the human AI works with the model's animations and
        // measures.
        npc.CreateHumanAI();
    }

    zCModel* model = nullptr;
};

TEST_F(oGameExternalsModelTest, RandomAnisAreAddedOnlyWhenBothExistWithWeightOne)
{
    // The lower-case names must find the upper-case animations. The two calls after it each name
    // one missing animation and add nothing, which leaves a single entry.
    Call("RandomAni", zTEXT("s_run"), zTEXT("t_look"));
    Call("RandomAni", zTEXT("S_RUN"), zTEXT("T_NONE"));
    Call("RandomAni", zTEXT("S_NONE"), zTEXT("T_LOOK"));
    zCModelAniInst* run = model->GetAniInst("S_RUN");
    ASSERT_EQ(run->randAniList.GetNumInArray(), 1);
    EXPECT_EQ(run->randAniList[0].aniInst, model->GetAniInst("T_LOOK"));
    EXPECT_EQ(run->randAniList[0].weight, 1);

    Call("RandomFreq", zTEXT("s_run"), 2.5f);
    EXPECT_FLOAT_EQ(run->randAniFreq, 2.5f);
    // NaN must not replace the 2.5 set before, and the refusal leaves a warning in the log.
    Call("RandomFreq", zTEXT("S_RUN"), std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(run->randAniFreq, 2.5f) << "no number is refused";
    EXPECT_TRUE(log.Contains("U:Skript: Mdl_ApplyRandomAniFreq"));
}

TEST_F(oGameExternalsModelTest, ANewStandAniIsUpperCasedAndAMissingOneWarned)
{
    // Drops what the setup logged, so that the check for "not found" concerns this call alone.
    log.Clear();
    Call("Stand", 1, zTEXT("s_guard"));
    EXPECT_FALSE(log.Contains("not found"));
    Call("Stand", 0, zTEXT("s_sit"));
    // The message names S_SIT although the script passed s_sit, so the name is upper-cased before
    // the search.
    EXPECT_TRUE(log.Contains("U:ANICTRL:SetStandAni:Ani S_SIT not found."));
}

TEST_F(oGameExternalsModelTest, AScaleReachesTheModelAndTheMovementMeasures)
{
    const float step = npc.GetHumanAI()->stepHeight;
    Call("Scale", 2.0f, 2.0f, 2.0f);
    EXPECT_EQ(model->modelScale, zVEC3(2.0f, 2.0f, 2.0f));
    EXPECT_GT(npc.GetHumanAI()->stepHeight, step) << "a larger model steps higher";
    const float inf = std::numeric_limits<float>::infinity();
    // One infinite part refuses the whole scale: the valid 1.0 for x and z is not taken either,
    // and the model stays at 2.
    Call("Scale", 1.0f, inf, 1.0f);
    EXPECT_EQ(model->modelScale, zVEC3(2.0f, 2.0f, 2.0f)) << "no number is refused";
    EXPECT_TRUE(log.Contains("U:Skript: Mdl_SetModelScale"));
    EXPECT_TRUE(std::isfinite(npc.GetHumanAI()->stepHeight));
    Call("ScaleItem");                                          // nothing bound: nothing happens
}

} // namespace
