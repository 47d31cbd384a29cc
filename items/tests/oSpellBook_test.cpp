// ============================================================================
//  oSpellBook_test.cpp - the spell wheel: spreading, turning, closing with
//  and without the spell in the hand, casting and renewing, and the angles
//  of a direction
// ============================================================================
#include "oSpellBook.h"

#include "oSpell_Kinds.h"
#include "oSpellTestKit.h"
#include "zDecal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

class SpellBook : public SpellWorld {
protected:
    std::unique_ptr<oCSpellBook> owned = std::make_unique<oCSpellBook>();
    oCSpellBook&        book = *owned;

    void SetUp() override
    {
        SetUpSpells(AllSpellData());
        mage->book = &book;
    }
    void TearDown() override
    {
        owned.reset();                                          // before the world and the effect scripts go
        SpellWorld::TearDown();
    }
    void Fill(std::initializer_list<int> ids)
    {
        for (int id : ids)
            ASSERT_TRUE(book.AddSpell(id));
        book.SetOwner(mage);
    }
    // Frames of 40 ms until the running animation ends.
    void Frames(int n)
    {
        zframeClock.SetFrameTime(40.0f);
        for (int i = 0; i < n; i++)
            book.DoFrame();
    }
    void OpenFully()
    {
        book.Open();
        Frames(8);
        ASSERT_EQ(book.IsAnimating(), 0);
    }
    zVEC3 At(int i) { return book.GetSpell(i)->GetVob()->GetWorldPosition(); }
    bool InWorld(int i) { return book.GetSpell(i)->GetVob()->homeWorld == level; }
    // The wheel angle of spell i about the mage, facing +z, in degrees.
    float AngleOf(int i)
    {
        const zVEC3 d = At(i) - mage->GetWorldPosition();
        return std::atan2(d.x, d.z) * 180.0f / std::numbers::pi_v<float>;
    }
};

}  // namespace

TEST_F(SpellBook, CreatesTheClassOfEachIdAndNothingElse)
{
    for (int id : { -1, 19, 64, 1000 })
        EXPECT_EQ(oCSpellBook::CreateSpell(id), nullptr) << id;
    EXPECT_FALSE(book.AddSpell(19));
    Fill({ 0, 1, 6, 15 });
    EXPECT_NE(dynamic_cast<CSpl_Light*>(book.GetSpell(0)), nullptr);
    EXPECT_NE(dynamic_cast<CSpl_Fireball*>(book.GetSpell(1)), nullptr);
    EXPECT_NE(dynamic_cast<CFXVis_Lightning*>(book.GetSpell(2)), nullptr);    // one effect for both parts
    EXPECT_NE(dynamic_cast<CSpl_HumanCtrl*>(book.GetSpell(3)), nullptr);
    EXPECT_TRUE(book.HasSpell(6));
    EXPECT_FALSE(book.HasSpell(5));
    EXPECT_EQ(book.GetSelectedSpellID(), 0);
}

// Four spells 90 degrees apart, seven 51 (a gap is left); one behind the
// owner sits 50 lower and fades.
TEST_F(SpellBook, OpensIntoAWheel)
{
    Fill({ 0, 1, 5, 8 });
    OpenFully();
    EXPECT_EQ(book.angleStep, 90.0f);
    const float front = At(0).y;
    EXPECT_NEAR(AngleOf(1), 90.0f, 0.1f);
    EXPECT_NEAR(std::abs(AngleOf(2)), 180.0f, 0.1f);
    EXPECT_NEAR(AngleOf(3), -90.0f, 0.1f);
    EXPECT_NEAR(front - At(2).y, 50.0f, 0.01f);
    EXPECT_NEAR((At(0) - mage->GetWorldPosition()).z, 90.0f, 0.01f);
    auto* decal = static_cast<zCDecal*>(book.GetSpell(2)->GetVob()->visual);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->material.color.alpha, 75);

    oCSpellBook seven;
    for (int id : { 0, 1, 2, 3, 4, 5, 8 })
        seven.AddSpell(id);
    seven.SetOwner(mage);
    seven.Open();
    EXPECT_EQ(seven.angleStep, 51.0f);
}

TEST_F(SpellBook, WithoutSpellsStaysShut)
{
    book.SetOwner(mage);
    book.Open();
    EXPECT_EQ(book.IsOpen(), 0);
    book.NextSpell();
    book.Cast();
    Frames(3);
    EXPECT_EQ(book.GetSelectedSpellID(), -1);
}

// Turning wraps, renews the spell it leaves, and needs an idle open wheel
// of more than one spell.
TEST_F(SpellBook, TurnsAndWraps)
{
    Fill({ 0, 1, 5 });
    book.NextSpell();                                           // closed: nothing
    EXPECT_EQ(book.selected, 0);
    OpenFully();
    CSpl_Spell* left = book.GetSpell(0);
    book.PrevSpell();
    EXPECT_EQ(book.selected, 2);                                // first to last
    EXPECT_NE(book.GetSpell(0), left);                          // renewed
    EXPECT_EQ(book.GetSpell(0)->GetSpellID(), 0);
    book.NextSpell();                                           // still turning: ignored
    EXPECT_EQ(book.selected, 2);
    Frames(8);
    EXPECT_NEAR(AngleOf(2), 0.0f, 0.1f);                        // the selected spell in front
    book.NextSpell();
    EXPECT_EQ(book.selected, 0);                                // last to first
    Frames(8);

    oCSpellBook one;
    one.AddSpell(5);
    one.SetOwner(mage);
    one.Open();
    zframeClock.SetFrameTime(300.0f);
    one.DoFrame();
    one.NextSpell();
    EXPECT_EQ(one.selected, 0);
    EXPECT_EQ(one.IsAnimating(), 0);
}

// Close (0) keeps the selected spell in the world, its effect running,
// the hand holding it; Close (1) takes every spell out.
TEST_F(SpellBook, ClosesWithTheSpellInHandOrAway)
{
    Fill({ 0, 1, 5, 8 });
    OpenFully();
    book.NextSpell();
    Frames(8);
    book.Close(0);
    Frames(8);
    EXPECT_EQ(book.IsOpen(), 0);
    EXPECT_EQ(book.spellInHand, 1);
    EXPECT_EQ(book.effectStarted, 1);
    EXPECT_TRUE(InWorld(1));
    EXPECT_EQ(book.GetSpell(1)->isOpen, 1);                     // its effect opened
    for (int i : { 0, 2, 3 })
        EXPECT_FALSE(InWorld(i)) << i;

    OpenFully();                                                // the held spell renewed first
    EXPECT_EQ(book.spellInHand, 0);
    book.Close(1);
    Frames(8);
    for (int i = 0; i < 4; i++)
        EXPECT_FALSE(InWorld(i)) << i;
    EXPECT_EQ(book.spellInHand, 0);
}

// Selecting a spell by its id: one the book lacks changes nothing; with a
// spell held, the new one takes its place in the hand, its effect running,
// and the old one leaves the world.
TEST_F(SpellBook, SelectingASpellSwapsTheOneInTheHand)
{
    Fill({ 0, 1, 5 });
    EXPECT_FALSE(book.SelectSpell(9));
    EXPECT_TRUE(book.SelectSpell(5));
    EXPECT_EQ(book.GetSelectedSpellID(), 5);
    OpenFully();
    book.Close(0);
    Frames(8);
    ASSERT_EQ(book.spellInHand, 1);
    EXPECT_TRUE(book.SelectSpell(1));
    EXPECT_EQ(book.GetSelectedSpellID(), 1);
    EXPECT_EQ(book.spellInHand, 1);
    EXPECT_TRUE(InWorld(1));
    EXPECT_EQ(book.GetSpell(1)->isOpen, 1);
    EXPECT_FALSE(InWorld(2));
    EXPECT_TRUE(book.SelectSpell(1));                          // already held: stays
    EXPECT_TRUE(InWorld(1));
}

// An idle open wheel starts the selected spell's effect after 2 s.
TEST_F(SpellBook, TheEffectStartsAfterTwoIdleSeconds)
{
    Fill({ 0, 5 });
    OpenFully();
    Frames(42);                                                 // 1680 ms idle of the 2000
    EXPECT_EQ(book.effectStarted, 0);
    Frames(8);
    EXPECT_EQ(book.effectStarted, 1);
    EXPECT_EQ(book.GetSelectedSpell()->isOpen, 1);
}

// A refused cast keeps the spell; an accepted one puts a fresh spell of the
// same id in its place, in the hand when one is held.
TEST_F(SpellBook, CastingReplacesTheSpell)
{
    Fill({ 3, 5 });                                             // two spells of the plain rules
    OpenFully();
    book.Close(0);
    Frames(8);
    CSpl_Spell* held = book.GetSelectedSpell();
    book.Setup(mage, foe);
    book.Cast();
    EXPECT_EQ(book.GetSelectedSpell(), held);                   // nothing invested
    zframeClock.SetFrameTime(100.0f);
    book.Invest();
    book.Cast();
    CSpl_Spell* fresh = book.GetSelectedSpell();
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->GetSpellID(), 3);
    EXPECT_EQ(held->released, 1);
    EXPECT_EQ(held->isCast, 1);
    EXPECT_TRUE(InWorld(0));                                    // the fresh spell in the hand
    EXPECT_EQ(fresh->isOpen, 1);
    EXPECT_EQ(mage->attributes[2], 99);
}

TEST_F(SpellBook, AnglesOfADirection)
{
    const float half = std::numbers::pi_v<float> / 2.0f;
    const struct {
        zVEC3   direction;
        float   azimuth, elevation;
    } cases[] = {
        { zVEC3(0, 1, 0), 0.0f, half },
        { zVEC3(0, -1, 0), 0.0f, -half },
        { zVEC3(0.05f, 1, 0), half, half },                    // the fast length short of 1
        { zVEC3(0, 0, 1), 0.0f, 0.0f },
        { zVEC3(1, 0, 0), half, 0.0f },
        { zVEC3(0, 0, 0), 0.0f, 0.0f },
    };
    for (const auto& c : cases) {
        float azimuth = 99.0f, elevation = 99.0f;
        GetAnglesFromDirection(c.direction, azimuth, elevation);
        EXPECT_FALSE(std::isnan(elevation));
        EXPECT_NEAR(azimuth, c.azimuth, 1e-4f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_NEAR(elevation, c.elevation, 1e-4f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
    }
}
