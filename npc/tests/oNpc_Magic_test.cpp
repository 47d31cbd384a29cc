// ============================================================================
//  oNpc_Magic_test.cpp - the NPC's spells and books, the active spell, the
//  temporary book, and the status timers
// ============================================================================
#include "oAIHuman.h"
#include "oNpc.h"

#include "oNpcTestKit.h"
#include "oSpellLooksKit.h"
#include "oSpell.h"
#include "oSpellBook.h"
#include "oVisFX.h"
#include "zBareRenderer.h"
#include "zGrafix.h"
#include "zView.h"
#include "zFrameClock.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Every spell's look, bare; the game scripts have no spell data (warned).
class oCNpcMagicTest : public ::testing::Test {
protected:
    oCNpcMagicTest()
    {
        EXPECT_TRUE(kit.Parse("func void ZS_Brainwashed () {};\n"));
        npc = new oCNpc;
        npc->block.attribute[NPC_ATR_HITPOINTS] = 5;
        npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;
    }
    ~oCNpcMagicTest() override
    {
        delete npc;
    }
    // Frames of 40 ms of the status timers.
    void Timers(int frames)
    {
        zframeClock.frameTime = 40;
        for (int i = 0; i < frames; i++)
            npc->UpdateStatusTimers();
    }

    oCBareSpellLooks looks;
    oCNpcTestWorld  kit;
    zCLogRecorder   log;
    oCNpc*          npc = nullptr;
};

}  // namespace

// 12 and above go into the psi book, the rest into the magic book; a known
// spell is not learnt twice; numbers outside 0..63 are refused.
TEST_F(oCNpcMagicTest, LearningFillsTheBookOfTheSpell)
{
    npc->LearnSpell(12);
    ASSERT_NE(npc->psiBook, nullptr);
    EXPECT_EQ(npc->magicBook, nullptr);
    npc->LearnSpell(11);
    ASSERT_NE(npc->magicBook, nullptr);
    EXPECT_TRUE(npc->psiBook->HasSpell(12));
    EXPECT_TRUE(npc->magicBook->HasSpell(11));
    npc->LearnSpell(11);
    EXPECT_EQ(npc->magicBook->GetNumSpells(), 1);
    EXPECT_EQ(npc->spells, (1ull << 11) | (1ull << 12));
    EXPECT_TRUE(npc->IsSpellKnown(12));
    EXPECT_EQ(npc->GetSpellBook(8), npc->magicBook);
    EXPECT_EQ(npc->GetSpellBook(9), npc->psiBook);
    EXPECT_EQ(npc->GetSpellBook(3), nullptr);

    for (int bad : { -1, 64, 1000 }) {
        npc->LearnSpell(bad);
        npc->SetSpellRunning(bad);
        EXPECT_FALSE(npc->IsSpellKnown(bad));
        EXPECT_FALSE(npc->IsSpellRunning(bad));
    }
    EXPECT_EQ(log.Count("refused"), 6);
    EXPECT_EQ(npc->spells, (1ull << 11) | (1ull << 12));

    npc->LearnSpell(40);                                        // a known number without a spell class
    EXPECT_TRUE(npc->IsSpellKnown(40));
    EXPECT_EQ(npc->psiBook->GetNumSpells(), 1);
}

// Spells 0, 1 and 3 are magic; any other is psi, spell 2 included.
TEST_F(oCNpcMagicTest, MagicAndPsiByTheKnownSpells)
{
    const struct {
        uint64_t    spells;
        bool        magic, psi;
        int         magicCount, psiCount;
    } cases[] = {
        { 1ull << 2, false, true, 1, 0 },
        { 1ull << 5, false, true, 1, 0 },
        { 1ull << 0 | 1ull << 3, true, false, 2, 0 },
        { 1ull << 12 | 1ull << 19 | 1ull << 20, false, true, 0, 2 },
        { 0, false, false, 0, 0 },
    };
    for (const auto& c : cases) {
        npc->spells = c.spells;
        EXPECT_EQ(npc->KnowsMagic(), c.magic) << c.spells;
        EXPECT_EQ(npc->KnowsPsi(), c.psi) << c.spells;
        EXPECT_EQ(npc->CountMagicSpells(), c.magicCount) << c.spells;
        EXPECT_EQ(npc->CountPsiSpells(), c.psiCount) << c.spells;
    }
}

TEST_F(oCNpcMagicTest, TheActiveSpellOnlyInTheMagicModes)
{
    npc->LearnSpell(5);
    npc->LearnSpell(13);
    npc->SetFightMode(1);
    EXPECT_EQ(npc->GetActiveSpellID(), -1);
    EXPECT_EQ(npc->GetActiveSpellCategory(), -1);
    npc->SetFightMode(8);
    EXPECT_EQ(npc->GetActiveSpellID(), 5);
    EXPECT_EQ(npc->GetActiveSpellCategory(), 0);
    npc->SetFightMode(9);
    EXPECT_EQ(npc->GetActiveSpellID(), 13);
}

// The spell taken from the wheel becomes its book's selected one; a spell
// the books lack, or a number that is none, is warned and changes nothing;
// an empty wheel's -1 takes nothing.
TEST_F(oCNpcMagicTest, TakingASpellSelectsItInItsBook)
{
    npc->LearnSpell(0);
    npc->LearnSpell(1);
    npc->LearnSpell(13);
    npc->TakeSpell(1);
    EXPECT_EQ(npc->magicBook->GetSelectedSpellID(), 1);
    npc->TakeSpell(13);
    EXPECT_EQ(npc->psiBook->GetSelectedSpellID(), 13);
    EXPECT_EQ(log.Count("TakeSpell"), 0);
    for (int id : { 5, 64, 1000 }) {
        npc->TakeSpell(id);
        EXPECT_EQ(npc->magicBook->GetSelectedSpellID(), 1) << id;
    }
    EXPECT_EQ(log.Count("TakeSpell"), 3);
    npc->TakeSpell(-1);
    EXPECT_EQ(log.Count("TakeSpell"), 3);
}

// A temporary book stands in for the magic book; the own book comes back,
// even after a second temporary book, and null without one changes nothing.
TEST_F(oCNpcMagicTest, TheTemporaryBookAndTheOwnOne)
{
    npc->LearnSpell(0);
    oCSpellBook* own = npc->magicBook;
    npc->SetTempSpellBook(nullptr);
    EXPECT_EQ(npc->magicBook, own);
    oCSpellBook first, second;
    npc->SetTempSpellBook(&first);
    npc->SetTempSpellBook(&second);
    EXPECT_EQ(npc->GetSpellBook(8), &second);
    npc->SetTempSpellBook(nullptr);
    EXPECT_EQ(npc->magicBook, own);
    EXPECT_EQ(npc->keptMagicBook, nullptr);
}

// Healed to full 10 s before the period ends: nothing at its end; the next
// period runs from what is left over 30000.
TEST_F(oCNpcMagicTest, RegenerationPeriods)
{
    Timers(500);                                                // 20 s
    EXPECT_EQ(npc->block.attribute[NPC_ATR_HITPOINTS], 5);
    npc->block.attribute[NPC_ATR_HITPOINTS] = 10;               // healed by other means
    Timers(251);                                                // 30.04 s: the period ends at full
    EXPECT_EQ(npc->block.attribute[NPC_ATR_HITPOINTS], 10);
    EXPECT_EQ(npc->healTime, 40);
    npc->block.attribute[NPC_ATR_HITPOINTS] = 7;
    Timers(749);                                                // to 30.000 s of the next period
    EXPECT_EQ(npc->block.attribute[NPC_ATR_HITPOINTS], 7);
    Timers(1);
    EXPECT_EQ(npc->block.attribute[NPC_ATR_HITPOINTS], 8);

    npc->block.attribute[NPC_ATR_HITPOINTS] = 0;                // the timers stand still
    const int heal = npc->healTime;
    Timers(1000);
    EXPECT_EQ(npc->healTime, heal);
    EXPECT_EQ(npc->block.attribute[NPC_ATR_HITPOINTS], 0);
}

TEST_F(oCNpcMagicTest, DrunkAndMadRunOut)
{
    npc->drunkTime = 100;
    npc->madTime = 1000;
    Timers(3);
    EXPECT_LE(npc->drunkTime, 0);
    EXPECT_EQ(npc->madTime, 880);
    npc->SetTeleportPos(zVEC3(1, 2, 3));
    zVEC3 at;
    EXPECT_EQ(npc->GetTeleportPos(at), 1);
    EXPECT_EQ(at, zVEC3(1, 2, 3));
}

// ---- the status screen ------------------------------------------------------------------------------
namespace {

// Records the keyed blits: "key <colour>", "on", "off" and "<x>,<y> <w>x<h> a<alpha>".
class zCStatusRenderer : public zCBareRenderer {
public:
    void Vid_SetBlitTarget(int key) override { log.push_back("key " + std::to_string(key)); }
    void Vid_BeginBlitTarget() override { log.push_back("on"); }
    void Vid_EndBlitTarget() override { log.push_back("off"); }
    void Vid_BlitGfx(const uint16_t*, int w, int h, int x, int y, int alpha) override
    {
        log.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                      std::to_string(h) + " a" + std::to_string(alpha));
    }
    std::vector<std::string> log;
};

// A screen of a given size in pixels.
class zCStatusScreen : public zCView {
public:
    zCStatusScreen(int w, int h)
    {
        pixelWidth = w;
        pixelHeight = h;
    }
};

// A 24-bit picture of w x h.
std::vector<uint8_t> Tga(int w, int h)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2, b[12] = uint8_t(w), b[14] = uint8_t(h), b[16] = 24;
    b.resize(b.size() + size_t(3 * w * h), 0x40);
    return b;
}

class oCStatusScreenTest : public oCNpcMagicTest {
protected:
    oCStatusScreenTest()
    {
        zCImage2D::ResetState();
        looks.root.Put("le.tga", Tga(8, 6));
        for (const char* name : { "man.tga", "psi.tga", "str.tga", "dex.tga", "swo.tga", "bow.tga" })
            looks.root.Put(name, Tga(5, 4));
        zrenderer = &renderer;
        zCView::s_screen = &screen;
        oCNpc::InitStatusScreen();
    }
    ~oCStatusScreenTest() override
    {
        oCNpc::FreeStatusScreen();
        zCView::s_screen = previousScreen;
        zrenderer = previousRenderer;
    }
    std::vector<std::string> Draw()
    {
        renderer.log.clear();
        npc->DrawStatusScreen();
        return renderer.log;
    }
    zCRenderer*         previousRenderer = zrenderer;
    zCView*             previousScreen = zCView::s_screen;
    zCStatusRenderer    renderer;
    zCStatusScreen      screen{ 640, 480 };
};

}  // namespace

// Rows up from the bottom by the life picture's height; x steps by its
// width; fight mode 8 leaves the fourth row empty.
TEST_F(oCStatusScreenTest, RowsFromTheBottomUp)
{
    npc->block.attribute[NPC_ATR_HITPOINTS] = 2;
    npc->block.attribute[NPC_ATR_MANA] = 1;
    npc->block.attribute[NPC_ATR_WILL] = 2;
    npc->block.attribute[NPC_ATR_STRENGTH] = 1;
    npc->spells = 1ull << 0 | 1ull << 12;
    npc->SetFightMode(1);
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "key 16776960", "on",
                          "0,474 5x4 a254", "8,474 5x4 a254",           // will
                          "0,468 5x4 a254",                             // mana
                          "0,462 8x6 a254", "8,462 8x6 a254",           // hit points
                          "0,456 5x4 a254",                             // strength, no weapon
                          "off" }));
    npc->SetFightMode(8);
    npc->spells = 1ull << 2;                                    // psi only
    EXPECT_EQ(Draw(), (std::vector<std::string>{ "key 16776960", "on", "0,474 5x4 a254", "8,474 5x4 a254",
                                                 "0,462 8x6 a254", "8,462 8x6 a254", "off" }));
    npc->block.attribute[NPC_ATR_HITPOINTS] = 1000000;          // any size: the row ends at the screen's edge
    EXPECT_EQ(Draw().size(), 2u + 2u + 80u + 1u);
}

// While the player dives, the fifth row shows the dive time left, one life
// picture per 10 s; a dive without limit shows none.
TEST_F(oCStatusScreenTest, TheDivingRowCountsTheDiveTimeLeft)
{
    npc->block.attribute[NPC_ATR_HITPOINTS] = 0;               // the dive row alone
    auto* ai = new oCAIHuman;
    npc->humanAI = ai;
    ai->walkMode = 5;
    ai->diveTimeLimit = 60000.0f;
    ai->diveTime = 25000.0f;
    EXPECT_EQ(Draw(), (std::vector<std::string>{ "key 16776960", "on", "0,450 8x6 a254", "8,450 8x6 a254", "off" }));
    ai->diveTimeLimit = -1000000.0f;
    EXPECT_EQ(Draw(), (std::vector<std::string>{ "key 16776960", "on", "off" }));
    ai->walkMode = 0;
    ai->diveTimeLimit = 60000.0f;
    EXPECT_EQ(Draw(), (std::vector<std::string>{ "key 16776960", "on", "off" })) << "not diving";
    npc->humanAI = nullptr;
    delete ai;
}

// The session's hooks: opening the status screen loads the pictures there
// are (a missing one is warned and its rows stay empty, the game goes on),
// and the frame's update draws the rows.
TEST_F(oCStatusScreenTest, TheSessionsHooksLoadWhatThereIsAndDrawEachFrame)
{
    oCNpc::FreeStatusScreen();
    std::filesystem::remove(looks.root.root + "/str.tga");
    zCLogRecorder log;
    oCNpc::OpenStatusScreen();
    EXPECT_EQ(log.Count("status picture str.tga not found"), 1);
    EXPECT_FALSE(log.Contains("Fatal"));
    npc->block.attribute[NPC_ATR_HITPOINTS] = 1;
    npc->block.attribute[NPC_ATR_STRENGTH] = 3;
    npc->SetFightMode(1);
    renderer.log.clear();
    npc->UpdateStatusScreen();
    EXPECT_EQ(renderer.log, (std::vector<std::string>{ "key 16776960", "on", "0,462 8x6 a254", "off" }));
}

// Without the life picture nothing is drawn, and nothing breaks.
TEST_F(oCStatusScreenTest, MissingPicturesDrawNothing)
{
    oCNpc::FreeStatusScreen();
    looks.root.Put("le.tga", {});
    zCImage2D::ResetState();
    oCNpc::InitStatusScreen();
    EXPECT_TRUE(Draw().empty());
}

// A world that goes with an NPC whose wheel is open takes the NPC, its
// books and the spells on the wheel with it, in whatever order it meets them.
TEST_F(oCNpcMagicTest, AWorldGoesWithAnOpenWheel)
{
    for (int order = 0; order < 2; order++) {
        auto* world = new oCWorld;
        auto* mage = new oCNpc;
        mage->block.attribute[NPC_ATR_HITPOINTS] = 10;
        if (order == 0)
            world->InsertVob(mage);
        mage->LearnSpell(0);
        mage->LearnSpell(5);
        mage->magicBook->SetOwner(mage);
        if (order == 1) {
            world->InsertVob(mage);
            mage->magicBook->SetOwner(mage);
        }
        mage->SetFightMode(8);
        mage->OpenSpellBook(8);
        zframeClock.SetFrameTime(300.0f);
        mage->UpdateSpellBooks();
        ASSERT_EQ(mage->magicBook->GetSpell(1)->GetVob()->homeWorld, world);
        delete world;
    }
}
