// ============================================================================
//  oNpc_Hand_test.cpp - using items, arrows and bolts in hand, animation
//  events, taking, dropping and throwing, the sounds of blows, and the
//  fight talents
// ============================================================================
#include "oNpcHandKit.h"

#include <gtest/gtest.h>

#include "oAIArrow.h"
#include "oAIDrop.h"
#include "oAIThrow.h"
#include "oMob.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zMusic.h"
#include "zRndGlideTexTestKit.h"
#include "zVobLight.h"
#include "zVobRigidBody.h"

#include <cmath>
#include <iterator>

namespace {

class oCNpcHandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ok);
        npc = w.MakeNpc("ARCHER", zVEC3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        npc->Disable();
        delete npc;
    }

    oCHandWorld w;
    oCNpc* npc = nullptr;
};

// A visual the vob's loaders make: its name and kind only.
class oCNamedVisual : public zCVisual {
public:
                    oCNamedVisual(const zTEXT& name, int kind) : name(name) { visualKind = kind; }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D{ zVEC3(-1, -1, -1), zVEC3(1, 1, 1) }; }
    zTEXT           GetVisualName() override { return name; }
    zTEXT           name;
};

std::vector<zCVob*> Children(const zCVob* vob)
{
    std::vector<zCVob*> list;
    if (vob && vob->vobTreeNode)
        for (zCVobTreeNode* c = vob->vobTreeNode->GetFirstChild(); c; c = c->GetNextChild())
            list.push_back(c->GetVob());
    return list;
}

} // namespace

// Food from a stack leaves one less; the last one is gone after its use
// function ran; a potion kept on use stays; a placeable unit goes to the feet.
TEST_F(oCNpcHandTest, UsingFoodPotionsAndPlaceables)
{
    oCItem* apples = w.Give(*npc, "GREENAPPLE", 3);
    EXPECT_EQ(npc->UseItem(apples), 1);
    EXPECT_EQ(apples->amount, 2);
    EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS), 27);
    EXPECT_EQ(w.GetInt("ITEM_USED_APPLE"), 1);

    oCItem* last = w.Give(*npc, "APPLE");
    const int before = npc->inventory.GetNumItemsTotal();
    npc->UseItem(last);
    EXPECT_EQ(npc->inventory.GetNumItemsTotal(), before - 1) << "used up";

    oCItem* potion = w.Give(*npc, "HEALINGPOTION");
    npc->UseItem(potion);
    EXPECT_EQ(npc->FindInInventory("HEALINGPOTION", 1), potion) << "kept on use";
    EXPECT_EQ(w.GetInt("ITEM_USED_POTION"), 1);
    EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS), 40) << "the bonus pair, limited by the maximum";

    oCItem* candles = w.Give(*npc, "CANDLE", 3);
    npc->UseItem(candles);
    EXPECT_EQ(candles->amount, 2);
    oCItem* placed = nullptr;
    for (int i = 0; i < w.kit.world.GetVobList().GetNumInArray(); i++) {
        zCVob* vob = w.kit.world.GetVobList()[i];
        if (vob->vobType == zVOB_TYPE_ITEM && static_cast<oCItem*>(vob)->GetInstanceName() == "CANDLE" && vob->homeWorld)
            placed = static_cast<oCItem*>(vob);
    }
    ASSERT_NE(placed, nullptr) << "one unit in the world";
    EXPECT_EQ(placed->amount, 1);
    EXPECT_FALSE(placed->IsInInventory());
    EXPECT_EQ(w.GetInt("ITEM_USED_CANDLE"), 1);
}

// A torch is lit into the left hand with an AI of its own and keeps its ID;
// another torch beside a lit one stays as it is, its function still runs.
TEST_F(oCNpcHandTest, LightingATorch)
{
    oCItem* torch = w.Give(*npc, "TORCH");
    const int id = torch->GetID();
    npc->UseItem(torch);
    ASSERT_EQ(npc->GetLeftHand(), torch);
    EXPECT_TRUE(torch->HasFlag(ITEM_THROWABLE));
    EXPECT_EQ(torch->GetID(), id);
    EXPECT_EQ(torch->vobType, zVOB_TYPE_ITEM);
    auto* ai = dynamic_cast<oCAITorch*>(torch->ai);
    ASSERT_NE(ai, nullptr);
    EXPECT_FLOAT_EQ(ai->timeLeft, 120000.0f);
    EXPECT_TRUE(npc->HasTorchInLeftHand());
    EXPECT_EQ(npc->torchAni, 1);
    EXPECT_EQ(npc->FindInInventory("TORCH", 1), nullptr);

    oCItem* second = w.Give(*npc, "TORCH");
    npc->UseItem(second);
    EXPECT_EQ(npc->FindInInventory("TORCH", 1), second) << "unchanged";
    EXPECT_EQ(w.GetInt("ITEM_USED_TORCH"), 2);
    EXPECT_EQ(npc->GetLeftHand(), torch);
}

// The shipped TORCH.QWF is found in the mesh folder of the directory
// configuration (not the current directory): the lit torch carries the
// torch's mesh, and under it the flickering light and the flame.
TEST_F(oCNpcHandTest, ALitTorchCarriesItsLightAndFlame)
{
    zCTexDirs dirs;
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/meshes/TORCH.QWF", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    dirs.Put("meshes/TORCH.QWF", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const zTVobVisualLoaders saved = zCVob::visualLoaders;
    zCVob::visualLoaders.loadMesh = [](const zTEXT& n) -> zCVisual* { return new oCNamedVisual(n, zVISUAL_KIND_MESH); };
    zCVob::visualLoaders.createParticleFX = [](const zTEXT& n) -> zCVisual* {
        return new oCNamedVisual(n, zVISUAL_KIND_PARTICLEFX);
    };

    oCItem* torch = w.Give(*npc, "TORCH");
    npc->UseItem(torch);
    zCVob::visualLoaders = saved;
    ASSERT_EQ(npc->GetLeftHand(), torch);
    const std::vector<zCVob*> carried = Children(torch);
    ASSERT_EQ(carried.size(), 1u) << "the torch's mesh";
    ASSERT_NE(carried[0]->visual, nullptr);
    EXPECT_EQ(carried[0]->visual->GetVisualName(), "IT_TORCH.3DS");
    EXPECT_EQ(carried[0]->homeWorld, torch->homeWorld);

    zCVobLight* light = nullptr;
    zCVob* flame = nullptr;
    for (zCVob* v : Children(carried[0])) {
        if (auto* l = dynamic_cast<zCVobLight*>(v))
            light = l;
        else if (v->visual && v->visual->visualKind == zVISUAL_KIND_PARTICLEFX)
            flame = v;
    }
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->lightData.lightStatic, 0) << "a moving light";
    EXPECT_GT(light->lightData.range, 0.0f);
    EXPECT_GT(light->lightData.colorAniList.GetNumInArray(), 1) << "it flickers";
    EXPECT_GT(light->lightData.rangeAniScale.GetNumInArray(), 1);
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->visual->GetVisualName(), "PFX_BRANDFLAME.PFX");
    EXPECT_FALSE(w.log.Contains("could not open")) << "found through the mesh folder";
}

// Arrows go into the right hand once, with the bow's damage and dexterity
// on the first value; bolts into the left; in crossbow mode too.
TEST_F(oCNpcHandTest, PlacingArrowsAndBolts)
{
    oCItem* bow = w.Give(*npc, "HUNTINGBOW");
    w.Give(*npc, "ARROW", 5);
    w.Give(*npc, "BOLT", 2);
    npc->PutInSlot(NPC_SLOT_LEFTHAND, bow, 1);
    npc->SetFightMode(6);
    oCItem* arrow = npc->PlaceArrow();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(npc->GetRightHand(), arrow);
    EXPECT_EQ(npc->bodySlots[NPC_SLOT_RIGHTHAND].inInventory, 0);
    EXPECT_EQ(arrow->block.damage[0], bow->block.damage[0] + 12);
    EXPECT_EQ(arrow->block.damage[1], bow->block.damage[1]);
    EXPECT_EQ(npc->PlaceArrow(), nullptr) << "one in hand already";
    EXPECT_EQ(npc->FindInInventory("ARROW", 4)->amount, 4);
    EXPECT_TRUE(npc->HasAmmunition());
    EXPECT_EQ(npc->RemoveArrow(), 1);
    EXPECT_EQ(npc->GetRightHand(), nullptr);
    EXPECT_EQ(npc->FindInInventory("ARROW", 5)->amount, 5) << "back on the stack";

    npc->SetFightMode(7);
    EXPECT_NE(npc->PlaceArrow(), nullptr) << "the arrow does not look at the mode";
    EXPECT_EQ(npc->PlaceBolt(), nullptr) << "the left hand holds the bow";
    npc->RemoveFromSlot(NPC_SLOT_LEFTHAND, 0);
    oCItem* bolt = npc->PlaceBolt();
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(npc->GetLeftHand(), bolt);
    EXPECT_TRUE(npc->IsBoltInHand());
}

// The "DEF_" tags of the pending events move missiles and swap slots; other
// tags are ignored.
TEST_F(oCNpcHandTest, AnimationEventTags)
{
    auto* model = new zCModel;
    npc->SetVisual(model);                                      // the NPC owns it
    ASSERT_EQ(npc->GetModel(), model);
    oCItem* bow = w.Give(*npc, "HUNTINGBOW");
    w.Give(*npc, "ARROW", 3);
    npc->PutInSlot(NPC_SLOT_BOW, bow, 1);
    zCModelAniEventRec swap, place, again, other, sound;
    swap.tagString = "DEF_SWAPMESH";
    swap.string[0] = "ZS_BOW";
    swap.string[1] = "ZS_LEFTHAND";
    place.tagString = again.tagString = "DEF_PLACE_ARROW";
    other.tagString = "DEF_SOMETHING";
    sound.aniEventType = zCModelAniEventRec::zMDL_EVENT_SOUND;
    sound.tagString = "DEF_REMOVE_ARROW";
    for (zCModelAniEventRec* event : {&swap, &place, &again, &other, &sound})
        model->occuredAniEvents.Append(event);
    npc->HandleAniEvent();
    model->occuredAniEvents.numInArray = 0;
    EXPECT_EQ(model->eventsTaken, 1);
    EXPECT_EQ(npc->GetLeftHand(), bow) << "swapped from the bow slot";
    EXPECT_EQ(npc->bodySlots[NPC_SLOT_LEFTHAND].inInventory, 1) << "with its own mark";
    EXPECT_EQ(npc->GetSlotVob(NPC_SLOT_BOW), nullptr);
    EXPECT_TRUE(npc->IsArrowInHand());
    EXPECT_EQ(npc->FindInInventory("ARROW", 2)->amount, 2) << "placed once";
    EXPECT_FALSE(npc->SwapSlots("ZS_NOWHERE", "ZS_BOW"));

    zCModelAniEventRec remove;
    remove.tagString = "DEF_REMOVE_ARROW";
    model->occuredAniEvents.Append(&remove);
    npc->HandleAniEvent();
    model->occuredAniEvents.numInArray = 0;
    EXPECT_FALSE(npc->IsArrowInHand());
}

// Shooting: only the mode's missile in its hand leaves, with an arrow AI,
// named after the shooter; at the focus NPC when asked.
TEST_F(oCNpcHandTest, ShootingTakesTheModesMissile)
{
    w.Give(*npc, "ARROW", 2);
    w.Give(*npc, "BOLT", 2);
    oCNpc* target = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 1000.0f));
    npc->SetFightMode(7);
    npc->PlaceArrow();
    npc->ShootMissile(0);
    EXPECT_EQ(npc->lastShotFired, 0) << "crossbow mode needs a bolt";
    oCItem* bolt = npc->PlaceBolt();
    npc->SetFocusNpc(target);
    npc->ShootMissile(1);
    EXPECT_EQ(npc->lastShotFired, 1);
    EXPECT_EQ(npc->GetLeftHand(), nullptr) << "the bolt left from the left hand";
    auto* ai = dynamic_cast<oCAIArrow*>(bolt->ai);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(bolt->zCVob::GetName(), zTEXT("Pfeil von NSC") + npc->GetName());
    EXPECT_TRUE(bolt->IsFlying());
    EXPECT_TRUE(bolt->HasFlag(ITEM_SHOT));
    EXPECT_EQ(bolt->homeWorld, npc->homeWorld);
    const zVEC3 v = bolt->rigidBody->velocity;
    EXPECT_NEAR(v.Length(), 2500.0f, 0.5f);
    EXPECT_NEAR(v.z, 2500.0f, 0.5f) << "at the focus NPC ahead";
    EXPECT_FALSE(bolt->rigidBody->gravityOn);
    EXPECT_EQ(ai->CanCollideWith(npc), 0);
    npc->SetFocusNpc(nullptr);
    target->Disable();
    delete target;
}

// Taking: an item into the inventory, marked before the stack may take it
// over; a lit torch into the right hand; an item held already is refused.
TEST_F(oCNpcHandTest, TakingItemsAndTorches)
{
    w.Give(*npc, "ARROW", 2);
    auto* loose = new oCItem(w.Index("ARROW"), 3);
    loose->InsertInWorld(zVEC3(0.0f, 0.0f, 100.0f), nullptr, &w.kit.world);
    EXPECT_TRUE(npc->TakeVob(loose));                           // merged into the stack and freed
    oCItem* stack = npc->FindInInventory("ARROW", 5);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->amount, 5);
    EXPECT_TRUE(stack->IsInInventory());
    EXPECT_FALSE(npc->TakeVob(stack)) << "in an inventory already";
    EXPECT_FALSE(npc->TakeVob(nullptr));

    // An item of the inventory thrown from the hand: one unit leaves both.
    oCItem* flying = npc->FindInInventory("ARROW", 5);
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, flying, 1);
    EXPECT_TRUE(npc->ThrowVob(flying, 100.0f));
    EXPECT_EQ(npc->GetRightHand(), nullptr);
    EXPECT_EQ(flying->amount, 4);
    EXPECT_EQ(flying->ai, nullptr) << "the stack stays in the inventory";

    auto* torch = new oCItem(w.Index("TORCH"), 1);
    torch->SetFlag(ITEM_THROWABLE);
    torch->InsertInWorld(zVEC3(0.0f, 0.0f, 100.0f), nullptr, &w.kit.world);
    EXPECT_TRUE(npc->TakeVob(torch));
    EXPECT_EQ(npc->GetRightHand(), torch);
    EXPECT_EQ(npc->FindInInventory("TORCH", 1), nullptr);
}

// Characters: guild 23 into the right hand, out of the world; guild 19
// carried with "S_GOBGOT" and without its AI; a carried mob too.
TEST_F(oCNpcHandTest, TakingCharactersAndMobs)
{
    oCNpc* small = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 80.0f));
    small->trueGuild = 23;
    EXPECT_TRUE(npc->TakeVob(small));
    EXPECT_EQ(npc->GetRightHand(), small);
    EXPECT_FALSE(small->IsInNpcList());
    npc->RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0);

    oCNpc* gobbo = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 80.0f));
    gobbo->trueGuild = 19;
    EXPECT_TRUE(npc->TakeVob(gobbo));
    EXPECT_EQ(npc->GetCarryVob(), gobbo);
    EXPECT_EQ(gobbo->ai, nullptr);
    EXPECT_NE(gobbo->GetHumanAI(), nullptr) << "kept, not its AI";
    EXPECT_TRUE(npc->ThrowVob(gobbo, 300.0f)) << "a living character flies";
    auto* flight = dynamic_cast<oCAIThrowNpc*>(gobbo->ai);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->npc, gobbo);
    EXPECT_EQ(npc->GetCarryVob(), nullptr);
    const zVEC3 v = gobbo->rigidBody->velocity;
    EXPECT_NEAR(std::atan2(v.y, v.z) * 57.29578f, 35.0f, 0.01f);
    EXPECT_NEAR(v.Length(), 300.0f, 0.01f);
    gobbo->SetHumanAIActive();
    delete flight;

    small->Enable(0.0f, 0.0f, 200.0f, nullptr, &w.kit.world);
    small->Disable();
    delete small;
    gobbo->Disable();
    delete gobbo;
}

// A carried dead character or mob is thrown from 50 ahead at 20 degrees; one
// that is not carried is refused.
TEST_F(oCNpcHandTest, ThrowingWhatIsCarried)
{
    oCNpc* corpse = w.MakeNpc("CORPSE", zVEC3(0.0f, 0.0f, 80.0f));
    ASSERT_TRUE(corpse->IsDead());
    EXPECT_FALSE(npc->ThrowVob(corpse, 500.0f)) << "not carried";
    npc->SetCarryVob(corpse);
    const zVEC3 hand = npc->GetModelNodeWorldTransform("ZS_RIGHTHAND").GetTranslation();
    EXPECT_TRUE(npc->ThrowVob(corpse, 500.0f));
    auto* ai = dynamic_cast<oCAIThrow*>(corpse->ai);
    ASSERT_NE(ai, nullptr);
    const zVEC3 at = corpse->GetWorldPosition() - hand;
    EXPECT_NEAR(at.z, 50.0f, 0.01f);
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    const zVEC3 v = corpse->rigidBody->velocity;
    EXPECT_NEAR(std::atan2(v.y, v.z) * 57.29578f, 20.0f, 0.01f);
    EXPECT_EQ(npc->GetCarryVob(), nullptr);
    EXPECT_EQ(ai->CanCollideWith(npc), 0);
    corpse->SetHumanAIActive();
    delete ai;
    corpse->Disable();
    delete corpse;
}

// Dropping: a carried mob leaves with the facing times 1000; an item from
// the inventory falls with a drop AI, the whole stack.
TEST_F(oCNpcHandTest, DroppingCarriedAndInventoryThings)
{
    oCItem* arrows = w.Give(*npc, "ARROW", 4);
    EXPECT_EQ(npc->DropVob(arrows), 1);
    EXPECT_EQ(npc->FindInInventory("ARROW", 1), nullptr);
    auto* drop = dynamic_cast<oCAIDrop*>(arrows->ai);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(arrows->amount, 4);
    EXPECT_EQ(arrows->homeWorld, npc->homeWorld);
    EXPECT_EQ(drop->CanCollideWith(npc), 0);

    auto* crate = new oCMob;
    oScriptBound::InsertAtOrigin(&w.kit.world, crate, nullptr);
    crate->vobType = zVOB_TYPE_MOB;
    EXPECT_TRUE(npc->TakeVob(crate));
    EXPECT_EQ(npc->GetCarryVob(), crate);
    EXPECT_EQ(npc->DropVob(crate), 1);
    EXPECT_EQ(npc->GetCarryVob(), nullptr);
    EXPECT_EQ(npc->GetRightHand(), nullptr);
    EXPECT_NEAR(crate->rigidBody->velocity.z, 1000.0f, 0.01f);
    EXPECT_TRUE(crate->cdDyn);
    w.kit.world.RemoveVob(crate);
    crate->Release();
}

TEST(oCNpcHandMath, ThrowVelocity)
{
    EXPECT_NEAR(oCNpcInterface::oThrowVelocity(1000.0f, 45.0f), 891.4f, 0.1f);
    EXPECT_EQ(oCNpcInterface::oThrowVelocity(1000.0f, 0.0f), 0.0f);
    EXPECT_EQ(oCNpcInterface::oThrowVelocity(-5.0f, 45.0f), 0.0f);
}

// The sound classes of blows: a weapon by mode and material, else the body
// part named; no armour, no armour sound.
TEST_F(oCNpcHandTest, AttackAndArmourKinds)
{
    int isWeapon = -1, kind = -1;
    npc->GetAttackKind("JAW_TAIL", isWeapon, kind);
    EXPECT_EQ(isWeapon, 0);
    EXPECT_EQ(kind, 1);
    npc->GetAttackKind("T_TAIL", isWeapon, kind);
    EXPECT_EQ(kind, 2);
    oCItem* club = w.Give(*npc, "CLUB");
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, club, 1);
    npc->SetFightMode(3);
    club->block.material = 0;
    npc->GetAttackKind("FIST", isWeapon, kind);
    EXPECT_EQ(isWeapon, 1);
    EXPECT_EQ(kind, 4) << "one-handed wood";
    club->block.material = 2;
    npc->GetAttackKind("FIST", isWeapon, kind);
    EXPECT_EQ(kind, 1);
    npc->GetArmorHitKind(isWeapon, kind, 0);
    EXPECT_EQ(kind, 0);
}

// Setting a talent level clears the kind's three bits and learns as many as
// the level; the player hears the jingle once per bit learnt.
TEST_F(oCNpcHandTest, FightTalentLevels)
{
    oCJingleRecorder music;
    zCMusicSystem* previous = zmusic;
    zmusic = &music;
    oCItem* sword = w.Give(*npc, "BROADSWORD");
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, sword, 1);
    npc->SetFightMode(3);
    npc->block.fightTalents = 8 | 16 | 32 | 1;
    npc->SetFightTalentLevel(2);
    EXPECT_EQ(npc->block.fightTalents, 8 | 16 | 1);
    EXPECT_TRUE(music.jingles.empty()) << "not the player";
    oCNpc::player = npc;
    npc->LearnFightTalent(512);
    EXPECT_EQ(music.jingles, std::vector<std::string>{"JINGLELEARNTALENT"});
    oCNpc::player = nullptr;
    npc->ClearFightTalent(512);
    EXPECT_EQ(npc->block.fightTalents, 8 | 16 | 1);
    zmusic = previous;
}
