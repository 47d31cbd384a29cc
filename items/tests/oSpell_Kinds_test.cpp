// ============================================================================
//  oSpell_Kinds_test.cpp - the spells' own rules: the fireball's damage, one
//  light at a time, healing, the transformation and its end, the teleport
//  to a way node, forgetting, control over another body
// ============================================================================
#include "oSpell_Kinds.h"

#include "oSpellBook.h"
#include "oSpellTestKit.h"
#include "oWorld.h"
#include "zWayNet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const char* const kCreatures = R"(
instance Snapper (C_NPC) {};
instance ShadowBeast (C_NPC) {};
func void ZS_Brainwashed () {};
)";

class SpellKinds : public SpellWorld {
protected:
    std::vector<CSpl_Spell*> made;

    void SetUp() override
    {
        SetUpSpells(AllSpellData() + kCreatures);
        foe->attributes[0] = 100;
        foe->attributes[1] = 100;
    }
    void TearDown() override
    {
        for (CSpl_Spell* spell : made) {
            spell->released = 1;
            delete spell;
        }
        SpellWorld::TearDown();
    }
    // A spell of `id` as the book makes it, set up from the mage at the foe.
    template <class T = CSpl_Spell>
    T* Spell(int id, zCVob* target = nullptr)
    {
        CSpl_Spell* spell = oCSpellBook::CreateSpell(id);
        spell->Setup(mage, target ? target : foe);
        made.push_back(spell);
        return dynamic_cast<T*>(spell);
    }
    // Frames of 40 ms of investing; the results that were 1.
    static int Invest(CSpl_Spell* spell, int frames)
    {
        zframeClock.SetFrameTime(40.0f);
        int hits = 0;
        for (int i = 0; i < frames; i++)
            hits += spell->Invest(1);
        return hits;
    }
};

}  // namespace

// Level 2 with 10 a level deals 30 to the NPC it hits, once.
TEST_F(SpellKinds, TheFireballHurtsByItsLevel)
{
    CSpl_Fireball* ball = Spell<CSpl_Fireball>(SPL_FIREBALL);
    Invest(ball, 5);
    ASSERT_EQ(ball->GetInvestLevel(), 2);
    zTCollisionReport hit;
    hit.kind = 1;
    hit.otherVob = foe;
    int restart = 0;
    ball->OnCollision(hit, restart);
    EXPECT_EQ(foe->attributes[0], 70);
    ball->OnCollision(hit, restart);                            // the burst meets the body again
    EXPECT_EQ(foe->attributes[0], 70) << "hurt once";

    hit.otherVob = caster;                                      // not an NPC: nobody hurt
    ball->OnCollision(hit, restart);
    hit.kind = 0;
    hit.otherVob = nullptr;
    ball->OnCollision(hit, restart);
    EXPECT_EQ(foe->attributes[0], 70);
}

// A light invested while another shines puts that one out and casts
// nothing; the next release only re-arms the spell.
TEST_F(SpellKinds, OneLightAtATime)
{
    CSpl_Light* first = Spell<CSpl_Light>(SPL_LIGHT);
    EXPECT_EQ(first->Cast(1), 0);                               // nothing invested
    Invest(first, 3);
    EXPECT_EQ(first->Cast(1), 1);
    EXPECT_EQ(CSpl_Light::GetCurrentLight(), first);
    EXPECT_TRUE(mage->IsSpellRunning(SPL_LIGHT));
    EXPECT_EQ(mage->camModes, std::vector<int>{ 0 });
    EXPECT_EQ(mage->commands, std::vector<std::string>{ "REMOVEWEAPON" });

    CSpl_Light* second = Spell<CSpl_Light>(SPL_LIGHT);
    const int mana = mage->attributes[2];
    EXPECT_EQ(second->Invest(1), 0);
    EXPECT_EQ(CSpl_Light::GetCurrentLight(), nullptr);
    EXPECT_GT(first->stopTimer, 0.0f);                          // put out
    EXPECT_EQ(Invest(second, 10), 0);                           // nothing more this time
    EXPECT_EQ(mage->attributes[2], mana);
    EXPECT_EQ(second->Cast(1), 0);                              // re-armed only
    EXPECT_EQ(second->canInvest, 1);
    EXPECT_EQ(Invest(second, 3), 1);
    EXPECT_EQ(second->Cast(1), 1);
    EXPECT_EQ(CSpl_Light::GetCurrentLight(), second);
}

// At full hit points nothing is invested; a wounded patient gains a point
// a step up to the full.
TEST_F(SpellKinds, HealingStopsAtTheFull)
{
    mage->attributes[0] = mage->attributes[1] = 10;
    CSpl_Heal* heal = Spell<CSpl_Heal>(SPL_HEAL, mage);
    EXPECT_EQ(Invest(heal, 20), 0);
    EXPECT_EQ(heal->investSteps, 0);
    EXPECT_EQ(mage->attributes[2], 100);

    foe->attributes[0] = 98;
    CSpl_Heal* onFoe = Spell<CSpl_Heal>(SPL_HEAL);
    Invest(onFoe, 20);
    EXPECT_EQ(foe->attributes[0], 100);
    EXPECT_EQ(onFoe->investSteps, 2);
    EXPECT_EQ(mage->attributes[2], 98);
}

namespace {

// The transformation needs a game world that makes NPCs by instance.
class Transformation : public SpellKinds {
protected:
    oCWorld*        game = nullptr;
    oTGameVobMaker  keptMaker = oCWorld::vobMakers[2];
    static inline std::vector<zCSpellNpc*> creatures;

    void SetUp() override
    {
        SpellKinds::SetUp();
        game = new oCWorld;
        level->TakeOutVob(mage);
        game->InsertVob(mage);
        mage->showVisual = 1;
        mage->SetSleepMode(zVOB_AWAKE);
        creatures.clear();
        oCWorld::vobMakers[2].makeByInstance = [](int) -> zCVob* {
            creatures.push_back(new zCSpellNpc);
            return creatures.back();
        };
        oCWorld::vobMakers[2].addToWorld = nullptr;
    }
    void TearDown() override
    {
        oCWorld::vobMakers[2] = keptMaker;
        SpellKinds::TearDown();
        delete game;
    }
};

}  // namespace

TEST_F(Transformation, IntoTheCreatureOfTheLevelAndBack)
{
    CSpl_Transform* none = Spell<CSpl_Transform>(SPL_TRANSFORM);
    EXPECT_EQ(none->Cast(1), 0);                                // level 0: no body changes
    EXPECT_TRUE(creatures.empty());
    EXPECT_EQ(mage->showVisual, 1);

    CSpl_Transform* spell = Spell<CSpl_Transform>(SPL_TRANSFORM);
    Invest(spell, 5);
    ASSERT_EQ(spell->GetInvestLevel(), 2);
    EXPECT_EQ(spell->Cast(1), 1);
    ASSERT_EQ(creatures.size(), 1u);
    zCSpellNpc* snapper = creatures[0];
    EXPECT_EQ(snapper->homeWorld, game);
    EXPECT_EQ(snapper->playerCalls, 1);
    EXPECT_TRUE(snapper->IsSpellRunning(SPL_TRANSFORM));
    auto* book = dynamic_cast<oCSpellBook*>(snapper->book);
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->HasSpell(SPL_TRANSFORM));
    EXPECT_EQ(mage->showVisual, 0);
    EXPECT_EQ(mage->sleepMode, zVOB_SLEEPING);
    EXPECT_EQ(CSpl_Transform::GetTransformedCaster(), mage);

    CSpl_Transform::EndTransform();
    EXPECT_EQ(mage->playerCalls, 1);
    EXPECT_EQ(mage->showVisual, 1);
    EXPECT_EQ(mage->sleepMode, zVOB_AWAKE);
    EXPECT_EQ(snapper->homeWorld, nullptr);
    EXPECT_EQ(snapper->book, nullptr);
    EXPECT_EQ(CSpl_Transform::GetTransformedCaster(), nullptr);
    delete snapper;
    CSpl_Transform::EndTransform();                             // nothing to end
}

// An instance the scripts lack: reported, the caster stays as it was.
TEST_F(Transformation, AMissingCreatureLeavesTheCaster)
{
    zCLogRecorder log;
    CSpl_Transform* spell = Spell<CSpl_Transform>(SPL_TRANSFORM);
    Invest(spell, 3);
    ASSERT_EQ(spell->GetInvestLevel(), 1);                      // a meatbug, which the scripts lack
    EXPECT_EQ(spell->Cast(1), 1);
    EXPECT_TRUE(creatures.empty());
    EXPECT_EQ(log.Count("no creature MEATBUG"), 1);
    EXPECT_EQ(mage->showVisual, 1);
    EXPECT_EQ(mage->sleepMode, zVOB_AWAKE);
    EXPECT_EQ(CSpl_Transform::GetTransformedCaster(), nullptr);
}

// Level 3 without a teleport place behaves as level 1: a way node 200 to
// 3000 away; with none the caster stays.
TEST_F(SpellKinds, TeleportToAWayNode)
{
    CSpl_Teleportation* alone = Spell<CSpl_Teleportation>(SPL_TELEPORTATION);
    alone->investSteps = 1;
    alone->investLevel = 3;
    EXPECT_EQ(alone->Cast(1), 1);
    EXPECT_EQ(mage->GetWorldPosition(), zVEC3(0, 0, 0));

    for (float x : { 100.0f, 1500.0f, 5000.0f }) {
        zCVob* marker = new zCVob;
        marker->SetWorldPosition(zVEC3(x, 0, 0));
        auto* node = new zCWayNode;
        node->InitFromVob(marker);
        level->GetWayNet()->AddWayNode(node);
    }
    CSpl_Teleportation* spell = Spell<CSpl_Teleportation>(SPL_TELEPORTATION);
    spell->investSteps = 1;
    spell->investLevel = 3;
    EXPECT_EQ(spell->Cast(1), 1);
    EXPECT_NEAR(mage->GetWorldPosition().x, 1500.0f, 0.01f);
    EXPECT_EQ(spell->isCast, 1);
}

TEST_F(SpellKinds, ForgetQueuesTheBrainwashedState)
{
    CSpl_Forget* spell = Spell<CSpl_Forget>(SPL_FORGET);
    Invest(spell, 3);
    ASSERT_EQ(spell->GetInvestLevel(), 1);
    EXPECT_EQ(spell->Cast(1), 1);
    ASSERT_GE(game.GetIndex("ZS_BRAINWASHED"), 0);
    EXPECT_EQ(foe->commands, std::vector<std::string>{ "DOSTATE ZS_BRAINWASHED 10" });

    CSpl_Forget* aimless = Spell<CSpl_Forget>(SPL_FORGET, caster);     // no NPC: nothing invested
    EXPECT_EQ(Invest(aimless, 5), 0);
    EXPECT_EQ(aimless->investSteps, 0);
}

// The victim's will runs out: the caster goes to state 7, the victim is
// the player with the control book until the control ends.
TEST_F(SpellKinds, ControlOverAnotherBody)
{
    zCSpellNpc* controller = mage;
    controller->attributes[4] = 5;
    foe->attributes[4] = 2;
    CSpl_HumanCtrl* spell = Spell<CSpl_HumanCtrl>(SPL_HUMANCTRL);
    Invest(spell, 10);
    EXPECT_EQ(foe->attributes[4], 0);
    EXPECT_EQ(spell->Cast(1), 1);
    EXPECT_EQ(controller->programState, 7);
    EXPECT_EQ(controller->commands, std::vector<std::string>{ "REMOVEWEAPON" });
    EXPECT_EQ(foe->playerCalls, 1);
    EXPECT_TRUE(foe->IsSpellRunning(SPL_HUMANCTRL));
    ASSERT_NE(dynamic_cast<oCSpellBook*>(foe->book), nullptr);
    EXPECT_EQ(CSpl_HumanCtrl::GetController(), controller);

    CSpl_HumanCtrl::EndControl(foe);
    EXPECT_FALSE(foe->IsSpellRunning(SPL_HUMANCTRL));
    EXPECT_EQ(foe->book, nullptr);                              // its own book back, the control book gone
    EXPECT_EQ(controller->playerCalls, 1);
    EXPECT_EQ(CSpl_HumanCtrl::GetController(), nullptr);
}

// Without mana nothing is invested and the victim is let go.
TEST_F(SpellKinds, ControlWithoutManaLetsGo)
{
    mage->attributes[2] = 0;
    foe->attributes[4] = 2;
    CSpl_HumanCtrl* spell = Spell<CSpl_HumanCtrl>(SPL_HUMANCTRL);
    EXPECT_EQ(Invest(spell, 10), 0);
    EXPECT_EQ(foe->attributes[4], 2);
    EXPECT_EQ(spell->Cast(1), 0);
    EXPECT_EQ(CSpl_HumanCtrl::GetController(), nullptr);
}
