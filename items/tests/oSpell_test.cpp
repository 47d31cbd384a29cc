// ============================================================================
//  oSpell_test.cpp - the spell base: data from "Spell_" instances, the look
//  from "SpellFX_" ones, investing step by step and level by level, casting,
//  the target NPC and the deletion warning
// ============================================================================
#include "oSpell.h"

#include "oAniCtrl_Human.h"
#include "oSpellTestKit.h"
#include "zModel.h"
#include "zModelTestKit.h"

#include <gtest/gtest.h>

namespace {

const char* const kSpellData = R"(
instance Spell_Light (C_SPELL)
{
    visualName = "FX_BOLT.TGA"; visualNameB = "FX_OTHER.TGA";
    investAttribute = 2; stepTime = 500; stepsPerLevel = 2; levels = 3; damagePerLevel = 7; spellCategory = 2;
};
instance Spell_Heal (C_SPELL) { investAttribute = 2; stepTime = 500; stepsPerLevel = 2; levels = 0; };
instance Spell_Fireball (C_SPELL) { investAttribute = 40; stepTime = 100; };
instance Spell_Transform (C_SPELL) { investAttribute = 2; stepTime = -5; stepsPerLevel = 1000000; levels = 1000000; };
instance Spell_Petrify (C_SPELL) { investAttribute = 2; stepTime = 0; stepsPerLevel = 0; levels = 2; };
)";

class Spells : public SpellWorld {
protected:
    void SetUp() override { SetUpSpells(kSpellData); }
    // A spell of `id`, set up from the mage at the foe.
    CSpl_Spell* Spell(int id)
    {
        CSpl_Spell* spell = new CSpl_Spell;
        spell->SetSpellID(id);
        spell->Setup(mage, foe);
        return spell;
    }
    static void Release(CSpl_Spell* spell)
    {
        spell->released = 1;
        delete spell;
    }
    // Frames of 40 ms; the invest results of each.
    static std::vector<int> Invest(CSpl_Spell* spell, int frames)
    {
        std::vector<int> r;
        zframeClock.SetFrameTime(40.0f);
        for (int i = 0; i < frames; i++)
            r.push_back(spell->Invest(1));
        return r;
    }
    static std::vector<int> Hits(const std::vector<int>& results)
    {
        std::vector<int> frames;
        for (size_t i = 0; i < results.size(); i++)
            if (results[i])
                frames.push_back(int(i) + 1);
        return frames;
    }
};

}  // namespace

TEST_F(Spells, DataNamesAndLevels)
{
    EXPECT_EQ(CSpl_Spell::GetSpellName(6), std::string("Lightning"));
    EXPECT_EQ(CSpl_Spell::GetSpellName(18), std::string("Telestorm"));
    EXPECT_EQ(CSpl_Spell::GetSpellName(19), std::string(""));

    CSpl_Spell* spell = Spell(0);
    EXPECT_EQ(spell->GetName(), "Light");
    EXPECT_EQ(spell->GetSpellID(), 0);
    EXPECT_EQ(spell->data.damagePerLevel, 7);
    EXPECT_EQ(spell->data.spellCategory, 2);
    EXPECT_EQ(spell->maxSteps, 6);
    EXPECT_EQ(spell->instanceName, "SPELLFX_LIGHT");

    // A step each 500 ms, a level each second: at frames 25, 50, 75; then no more.
    EXPECT_EQ(Hits(Invest(spell, 120)), (std::vector<int>{ 25, 50, 75 }));
    EXPECT_EQ(spell->GetInvestLevel(), 3);
    EXPECT_EQ(spell->investLevel, 3);                           // the effect advanced with each level
    EXPECT_EQ(spell->investSteps, 6);
    EXPECT_EQ(mage->attributes[2], 94);
    EXPECT_TRUE(spell->IsInvested());
    Release(spell);
}

// Without levels every step advances the effect; maxSteps stays 1000.
TEST_F(Spells, WithoutLevelsEveryStepAdvances)
{
    CSpl_Spell* spell = Spell(5);
    EXPECT_EQ(spell->maxSteps, 1000);
    EXPECT_EQ(Hits(Invest(spell, 50)), (std::vector<int>{ 13, 25, 38, 50 }));
    EXPECT_EQ(spell->investLevel, 4);
    EXPECT_EQ(spell->GetInvestLevel(), 0);
    Release(spell);
}

// Cast needs the set-up, a step, and no cast before.
TEST_F(Spells, CastRules)
{
    CSpl_Spell* unset = new CSpl_Spell;
    unset->SetSpellID(5);
    EXPECT_EQ(unset->Cast(1), 0);
    Release(unset);

    CSpl_Spell* spell = Spell(5);
    EXPECT_EQ(spell->Cast(1), 0);                               // no step yet
    Invest(spell, 13);
    EXPECT_EQ(spell->Cast(1), 1);
    EXPECT_EQ(spell->isCast, 1);
    EXPECT_EQ(spell->Cast(1), 0);
    Release(spell);
}

// An exhausted attribute pays nothing; an attribute that is none invests
// nothing and is reported once per spell.
TEST_F(Spells, AttributesThatCannotPay)
{
    mage->attributes[2] = 0;
    CSpl_Spell* poor = Spell(5);
    EXPECT_EQ(Hits(Invest(poor, 100)), std::vector<int>{});
    EXPECT_EQ(poor->investSteps, 0);
    Release(poor);

    mage->attributes[2] = 100;
    zCLogRecorder log;
    for (int i = 0; i < 2; i++) {
        CSpl_Spell* odd = Spell(1);
        EXPECT_EQ(Hits(Invest(odd, 20)), std::vector<int>{});
        Release(odd);
    }
    EXPECT_EQ(log.Count("investAttribute 40 is no attribute"), 1);
    EXPECT_EQ(mage->attributes[2], 100);
}

// Bad data: a step a frame up to the limit, no overflow, no level without
// steps per level.
TEST_F(Spells, BadDataEndsItsInvestment)
{
    zCLogRecorder log;
    CSpl_Spell* huge = Spell(2);
    EXPECT_EQ(huge->maxSteps, INT_MAX);
    EXPECT_EQ(Hits(Invest(huge, 10)).size(), 0u);               // no level of a million steps
    EXPECT_EQ(huge->investSteps, 10);
    EXPECT_EQ(log.Count("stepTime -5"), 1);
    Release(huge);

    CSpl_Spell* flat = Spell(4);
    EXPECT_EQ(flat->maxSteps, 0);
    EXPECT_EQ(Hits(Invest(flat, 10)).size(), 0u);
    EXPECT_EQ(flat->investSteps, 0);
    Release(flat);
}

TEST_F(Spells, IdsInstancesAndDeletion)
{
    zCLogRecorder log;
    CSpl_Spell* spell = new CSpl_Spell;
    spell->SetSpellID(19);
    spell->SetSpellID(-1);
    EXPECT_EQ(spell->GetSpellID(), -1);
    EXPECT_EQ(spell->instanceName, "");
    LoadEffects("");                                            // a set without spell looks
    {
        zCFatalCapture fatal;
        zCFatalLeaksIgnored leaks;
        EXPECT_THROW(spell->SetSpellID(3), zTFatalReport);      // no "Spell_" and no "SpellFX_" instance
        EXPECT_NE(fatal.LastFatal().find("C:oSpellVis(CFXVis_Base::SetByScript):Unknown ID: SpellFX_Earthquake"),
                  std::string::npos);
    }
    LoadEffects(Shipped("VISUALFX/VISUALFX.D"));
    EXPECT_EQ(log.Count("no spell data SPELL_EARTHQUAKE"), 1);
    EXPECT_EQ(spell->maxSteps, 1000);
    delete spell;
    EXPECT_EQ(log.Count("U:SPL: Spell-Deletion is not allowed !"), 1);
    Release(Spell(0));
    EXPECT_EQ(log.Count("U:SPL: Spell-Deletion is not allowed !"), 1);
}

// The target NPC while it lives; the book's visual with its settings.
TEST_F(Spells, TargetNpcAndVisual)
{
    CSpl_Spell* spell = Spell(0);
    EXPECT_EQ(spell->GetTargetNpc(), foe);
    foe->attributes[0] = 0;
    EXPECT_EQ(spell->GetTargetNpc(), nullptr);
    Release(spell);

    CSpl_Spell* atVob = new CSpl_Spell;
    atVob->SetSpellID(0);
    atVob->Setup(mage, caster);                                 // a plain vob
    EXPECT_EQ(atVob->GetTargetNpc(), nullptr);
    atVob->InitVisual(1);
    EXPECT_EQ(atVob->GetVob()->visualCamAlign, zVISUAL_CAMALIGN_FULL);
    EXPECT_EQ(atVob->GetVob()->showVisual, 1);
    EXPECT_FALSE(atVob->GetVob()->cdStatic || atVob->GetVob()->cdDyn);
    Release(atVob);
}

// The game's own spells (GAME_SPELLS.D) bind with their shipped looks and
// invest by their data: a step each stepTime, levels every stepsPerLevel.
TEST_F(Spells, TheShippedSpellsBindAndInvest)
{
    zCScriptParser shipped;
    shipped.SetStopOnError(0);
    ASSERT_EQ(shipped.ParseText(Shipped("GAME/GAME_CLASSES.D"), "CLASSES.D"), 0);
    ASSERT_EQ(shipped.ParseText(Shipped("GAME/GAME_SPELLS.D"), "SPELLS.D"), 0);
    shipped.Link();
    ASSERT_EQ(shipped.HasError(), 0);
    ogameParser = &shipped;

    const struct {
        int                 id;
        int                 maxSteps, category, steps;
        std::vector<int>    hits;                               // frames of 40 ms that completed a level or step
    } spells[] = {
        { 0, 1, 0, 1, { 13 } },                                 // Light: one step, one level
        { 1, 6, 2, 6, { 25, 50, 75 } },                         // Fireball: steps of 500 ms, two a level
        { 5, 1000, 0, 4, { 25, 50, 75, 100 } },                 // Heal: no levels, a step a second
        { 6, 6, 2, 6, { 13, 25, 38, 50, 63, 75 } },             // Lightning: a level each step
    };
    for (const auto& c : spells) {
        mage->attributes[2] = 100;
        zCLogRecorder log;
        CSpl_Spell* spell = Spell(c.id);
        EXPECT_EQ(log.Count("no spell data"), 0) << spell->GetName();
        EXPECT_EQ(spell->maxSteps, c.maxSteps) << spell->GetName();
        EXPECT_EQ(spell->data.spellCategory, c.category) << spell->GetName();
        EXPECT_EQ(spell->data.investAttribute, 2) << spell->GetName();
        zTEXT look = zTEXT("SPELLFX_") + spell->GetName();
        look.ToUpper();
        EXPECT_EQ(spell->instanceName, look);
        EXPECT_EQ(Hits(Invest(spell, 120)), c.hits) << spell->GetName();
        EXPECT_EQ(spell->investSteps, c.steps) << spell->GetName();
        EXPECT_EQ(mage->attributes[2], 100 - c.steps) << spell->GetName();
        Release(spell);
    }
    ogameParser = &game;
}

// ---- the caster's cast animations ----------------------------------------------------------------
namespace {

// The mage wears a model with its magic walk ("S_MAG", the stand of fight
// mode 8) and a spell's three cast animations, and its controller knows the
// walk. The cast state loops; the transitions run 10 frames at 25 fps.
class SpellCastAnis : public Spells {
protected:
    zCModelProtoBuilder builder{ { -1 }, "SPELLCASTER" };
    zCModel*            model = nullptr;
    oCAniCtrl_Human*    ctrl = nullptr;

    void SetUp() override
    {
        Spells::SetUp();
        oCAniCtrl_Human::ResetStatics();
        builder.Add({ .name = "S_MAG", .next = "S_MAG" });
        builder.Add({ .name = "T_MAGWALK_2_BOLTCAST", .next = "S_BOLTCAST" });
        builder.Add({ .name = "S_BOLTCAST", .next = "S_BOLTCAST" });
        builder.Add({ .name = "T_BOLTCAST_2_MAGWALK" });
        model = builder.MakeModel();
        mage->model = model;
        mage->fightMode = 8;
        ctrl = new oCAniCtrl_Human;
        ctrl->SetVob(mage);
        mage->aniCtrl = ctrl;
    }
    void TearDown() override
    {
        mage->aniCtrl = nullptr;
        mage->model = nullptr;
        delete ctrl;
        delete model;
        Spells::TearDown();
    }
    CSpl_Spell* CastingSpell()
    {
        CSpl_Spell* spell = Spell(0);
        spell->SetCastAnis("T_MAGWALK_2_BOLTCAST", "S_BOLTCAST", "T_BOLTCAST_2_MAGWALK");
        return spell;
    }
    // The model's frames at 40 ms.
    void Play(int frames)
    {
        zframeClock.SetFrameTime(40.0f);
        for (int i = 0; i < frames; i++)
            model->ProcessAniFrame();
    }
    bool Active(const char* name) const { return model->IsAniActiveByName(name) != 0; }
};

}  // namespace

// From the magic walk into the cast and back: the start only from the walk,
// the end only from the start or the cast, the walk following the end.
TEST_F(SpellCastAnis, FromTheMagicWalkIntoTheCastAndBack)
{
    CSpl_Spell* spell = CastingSpell();
    ASSERT_EQ(ctrl->GetAni(oCAniCtrl_Human::ANI_S_WEAPON, 8), model->GetAniInst("S_MAG"));

    // Not in the magic walk: nothing starts.
    EXPECT_EQ(spell->StartCastAni(), 0);
    EXPECT_FALSE(Active("T_MAGWALK_2_BOLTCAST"));
    EXPECT_EQ(spell->EndCastAni(), 0);                          // neither start nor cast runs
    EXPECT_FALSE(Active("T_BOLTCAST_2_MAGWALK"));

    model->StartAni("S_MAG", 0);
    EXPECT_EQ(spell->StartCastAni(), 0);                        // the start runs, the cast not yet
    EXPECT_TRUE(Active("T_MAGWALK_2_BOLTCAST"));
    Play(15);
    EXPECT_TRUE(Active("S_BOLTCAST"));
    EXPECT_EQ(spell->StartCastAni(), 1);                        // out of the walk: nothing new, the cast runs
    EXPECT_FALSE(Active("T_MAGWALK_2_BOLTCAST"));

    EXPECT_EQ(spell->EndCastAni(), 0);                          // the end runs, the walk follows it
    EXPECT_TRUE(Active("T_BOLTCAST_2_MAGWALK"));
    EXPECT_EQ(model->GetAniInst("T_BOLTCAST_2_MAGWALK")->nextAni, model->GetAniInst("S_MAG"));
    Play(15);
    EXPECT_TRUE(Active("S_MAG"));
    EXPECT_FALSE(Active("S_BOLTCAST"));
    EXPECT_EQ(spell->EndCastAni(), 1);                          // back in the walk: nothing new
    EXPECT_FALSE(Active("T_BOLTCAST_2_MAGWALK"));
    Release(spell);
}

// Ended from the start transition as well; a caster without a controller,
// without a model or gone from the world plays nothing.
TEST_F(SpellCastAnis, EndedEarlyAndCastersThatCannotPlay)
{
    CSpl_Spell* spell = CastingSpell();
    model->StartAni("S_MAG", 0);
    spell->StartCastAni();
    Play(1);
    EXPECT_EQ(spell->EndCastAni(), 0);
    EXPECT_TRUE(Active("T_BOLTCAST_2_MAGWALK"));
    Play(15);
    EXPECT_TRUE(Active("S_MAG"));

    mage->aniCtrl = nullptr;                                    // no walk known: the start needs it
    EXPECT_EQ(spell->StartCastAni(), 0);
    EXPECT_FALSE(Active("T_MAGWALK_2_BOLTCAST"));
    mage->aniCtrl = ctrl;

    mage->model = nullptr;
    EXPECT_EQ(spell->StartCastAni(), 0);
    EXPECT_EQ(spell->EndCastAni(), 0);
    mage->model = model;

    level->TakeOutVob(mage);                                    // the caster left its world
    EXPECT_EQ(spell->GetCaster(), nullptr);
    EXPECT_EQ(spell->StartCastAni(), 0);
    EXPECT_FALSE(Active("T_MAGWALK_2_BOLTCAST"));
    level->InsertVob(mage);
    Release(spell);
}
