// ============================================================================
//  oAI_CmdCreatures_test.cpp - grab and throw, heads, carried prey
// ============================================================================
#include "oActorCmdFixture.h"

#include "zVisual.h"

namespace {

// A head's look, counted as the loaded ones are.
class oCHeadVisual : public zCVisual {
public:
    // The count starts at 1 for whoever made the object, and the call that brings it to 0 deletes
    // it. It must therefore be made with new, and it must not be touched after that last call.
    int             Release() override
    {
        if (--refs > 0)
            return refs;
        delete this;
        return 0;
    }
    zCObject*       AddRef() override
    {
        ++refs;
        return this;
    }
    int             GetRefCtr() const override { return refs; }
    int             refs = 1;
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D{ zVEC3(-10, -10, -10), zVEC3(10, 10, 10) }; }
    zTEXT           GetVisualName() override { return "HEAD"; }
};

// Adds two creatures to the hero of the base fixture. They are given the same trace as the hero,
// so lines from different actors land in one log and their order can be checked.
class Creatures : public ActorCommands {
protected:
    // Both creatures are put into their stand here, so a command queued by a test starts from a
    // standing actor. The guild and the true guild are set alike, 19 for the small one and 20 for
    // the large one.
    Creatures()
    {
        small = std::make_unique<oCActorNpc>("SMALL", oMakeFigure(oSmallCreatureAnis(), "CRITTER_SMALL"), &trace);
        small->guild = small->trueGuild = 19;
        large = std::make_unique<oCActorNpc>("LARGE", oMakeFigure(oLargeCreatureAnis(), "CRITTER_BIG"), &trace);
        large->guild = large->trueGuild = 20;
        small->ai->StartStandAni();
        large->ai->StartStandAni();
    }
    // Left alone, the members would go in reverse order of declaration, the large creature first.
    // The explicit resets let the small one go before the large one.
    ~Creatures() override
    {
        small.reset();
        large.reset();
    }
    // The new visual has a count of 1, which belongs to this method and is given back by the
    // Release. The node must have taken its own reference by then, or the count would fall to 0
    // and leave the node with a deleted visual.
    void            GiveHead(oCActorNpc* npc)
    {
        auto* head = new oCHeadVisual;
        npc->model->AssignNodeVisual(npc->model->FindNode("BIP01 HEAD"), head, 0);
        head->Release();
    }
    // The node is used without a check, so the model must have a BIP01 HEAD node. A null result
    // means that the node has no visual on it.
    zCVisual*       HeadOf(oCActorNpc* npc) { return npc->model->FindNode("BIP01 HEAD")->nodeVisual; }

    std::unique_ptr<oCActorNpc> small, large;
};

} // namespace

// Each case ends in a single frame. Guild 19 keeps its head, guild 30 without a head has nothing
// to lose, and guild 30 with a head loses it to a new item.
TEST_F(Creatures, OnlyAGuildThirtyHeadCanBeLost)
{
    struct Case { int guild; bool head; bool lost; };
    for (const Case& c : { Case{ 19, true, false }, Case{ 30, false, false }, Case{ 30, true, true } }) {
        SCOPED_TRACE(c.guild);
        trace.clear();
        // A new hero for each case, so that neither a head nor an item from the case before is
        // still there.
        hero = std::make_unique<oCActorNpc>("HERO", oMakeFigure(oHumanFigureAnis()), &trace);
        hero->guild = c.guild;
        hero->knownInstances.insert(42);
        hero->headInstance = 42;
        if (c.head)
            GiveHead(hero.get());
        // The extra reference keeps the visual alive after the node lets go of it, so the pointer
        // can still be compared with the item's visual below. It is given back at the end of the
        // pass.
        zCVisual* visual = c.head ? HeadOf(hero.get()) : nullptr;
        if (visual)
            visual->AddRef();
        auto* lose = new oCAI_NpcCommand(AIT_LOSEHEAD);
        lose->pos = zVEC3(0, 0, 3);
        hero->manager.AppendNpcCommand(lose);
        EXPECT_EQ(RunOut(), 1);
        // The node ends up empty for two reasons: the head was lost, or there was none to begin
        // with. Only the case of guild 19 expects a visual here.
        EXPECT_EQ(HeadOf(hero.get()) == nullptr, c.lost || !c.head);
        if (c.lost) {
            ASSERT_EQ(hero->places->owned.size(), 1u);
            oCItem* item = hero->places->owned[0].get();
            // The same pointer is expected, so the look moves from the node to the item and is not
            // copied.
            EXPECT_EQ(item->visual, visual);
            EXPECT_EQ(trace, (oTActorLog{ "HERO new", "HERO throw AI 500 0 v" }));
            EXPECT_FALSE(item->cdDyn);
            EXPECT_EQ(hero->PlacesOf(item), 1);
        } else {
            EXPECT_TRUE(trace.empty());
        }
        if (visual)
            visual->Release();
    }
}

// Covers a head that somebody else takes while the hero is already bending down for it. The
// command must walk back through the aim to the fist stand and must not use up the item.
TEST_F(Creatures, AHeadTakenMeanwhileSendsTheTakerBackToAimAndStand)
{
    hero->ai->weaponMode = 1;
    hero->model->StartAni("S_FISTRUN", zCModel::zMDL_STARTANI_DEFAULT);
    hero->ai->SetStandAni(0, "S_FISTRUN");
    oCItem* head = Item("HEAD");
    hero->ground.insert(head);
    hero->manager.QueueTakeHead(head);
    // Steps one frame at a time and stops as soon as S_IGET plays, so that the item is taken away
    // at that very moment. The assertion after the loop catches the case where 40 frames were not
    // enough.
    for (int i = 0; i < 40 && oActorAniOf(hero->model) != "S_IGET"; ++i)
        Frames(1);
    ASSERT_EQ(oActorAniOf(hero->model), "S_IGET");
    head->SetInInventory(true);                                 // another NPC was quicker
    ASSERT_GT(RunOut(), 0);
    // The first four entries are the way down and the last four the way back, which ends in
    // S_FISTRUN because that was set as the stand.
    EXPECT_EQ(anis, (std::vector<std::string>{ "T_FISTRUN_2_IAIM", "S_IAIM", "T_IAIM_2_IGET", "S_IGET",
                                               "T_IGET_2_IAIM", "S_IAIM", "T_IAIM_2_FISTRUN", "S_FISTRUN" }));
    EXPECT_FALSE(hero->destroyed.count(head));
}

// The counterpart of the test above: nobody interferes, so the item's visual ends up on the head
// node and the item itself is destroyed. The item is still read afterwards, so it has to stay in
// memory after its destruction is recorded.
TEST_F(Creatures, AHeadIsPutOnBetweenTheHands)
{
    hero->ai->weaponMode = 1;
    hero->model->StartAni("S_FISTRUN", zCModel::zMDL_STARTANI_DEFAULT);
    hero->ai->SetStandAni(0, "S_FISTRUN");
    oCItem* head = Item("HEAD");
    auto* look = new oCHeadVisual;
    head->SetVisual(look);
    look->Release();
    hero->ground.insert(head);
    hero->manager.QueueTakeHead(head);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(HeadOf(hero.get()), head->visual);
    EXPECT_TRUE(hero->destroyed.count(head));
    EXPECT_TRUE(head->IsInInventory());
    EXPECT_EQ(anis.back(), "S_FISTRUN");
}

// No prey is set in atHand, so slot 0 stays empty and the grab animation leads straight back to
// the stand.
TEST_F(Creatures, AGrabWithNothingAtTheHandGoesBackToTheStand)
{
    large->manager.QueueTrollGrabsGobbo();
    int frames = 0;
    // A finished command may still be in the list, marked as deleted, so the loop watches for both
    // signs. The limit of 200 turns a command that never ends into a failed test instead of a
    // hang.
    while (large->manager.GetNumCommands() > 0 && !large->manager.GetCommand(0)->IsDeleted() && frames < 200) {
        Frames(1, { large.get() });
        ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(anis, (std::vector<std::string>{ "T_GTHROWARM", "T_GTHROWGRAB_2_GGRABBED", "S_GGRABBED",
                                               "T_GTHROW_2_STAND", "S_RUN" }));
    EXPECT_EQ(large->slots[0], nullptr);
}

// The command goes to the small creature with the large one as its target. After one frame the
// small one has its hands up and the large one has received a command of its own; from there both
// must be stepped together.
TEST_F(Creatures, TheLargeCreatureGrabsTheSmallOneAndThrowsItAtItsEnemy)
{
    auto enemy = std::make_unique<oCActorNpc>("ENEMY", oMakeFigure(oHumanFigureAnis()), &trace);
    enemy->SetWorldPosition(zVEC3(0, 0, 800));
    large->enemyVob = enemy.get();
    large->atHand = small.get();
    small->SetWorldPosition(zVEC3(0, 0, 60));
    auto* grab = new oCAI_NpcCommand(AIT_START_GRAB);
    grab->SetTargetVob(large.get());
    small->manager.AppendNpcCommand(grab);
    std::vector<oCActorNpc*> both = { large.get(), small.get() };
    Frames(1, both);
    EXPECT_EQ(oActorAniOf(small->model), "T_RUN_2_HANDSUP");
    EXPECT_EQ(large->manager.GetNumCommands(), 1);
    for (int i = 0; i < 200 && !Traced("SMALL land T_FLY_2_RUN"); ++i) {
        Frames(1, both);
        // The height is written after each frame: 50 up to i = 39, then 0 at i = 40. The flying
        // creature can thus see the floor from the frame of i = 41 on, and not while it is still
        // being thrown.
        if (i == 40)
            small->ai->aboveFloor = 0.0f;                       // down again
        else if (i < 40)
            small->ai->aboveFloor = 50.0f;
    }
    // The landing is not the end of the commands, so both get another 60 frames to finish before
    // their managers are expected to be empty.
    for (int i = 0; i < 60; ++i)
        Frames(1, both);
    EXPECT_EQ(trace, (oTActorLog{ "LARGE slot 0 SMALL", "LARGE out of slot 0 SMALL", "LARGE flies AI at ENEMY SMALL",
                                  "SMALL reset controller", "SMALL land T_FLY_2_RUN", "SMALL reset controller" }));
    EXPECT_EQ(large->modelFlag, 1);
    EXPECT_TRUE(large->manager.IsEmpty());
    EXPECT_TRUE(small->manager.IsEmpty());
    EXPECT_EQ(oActorAniOf(small->model), "S_RUN");
}

// Takes the prey into the jaw slot and puts it back on the ground, in two commands. The prey's
// cdDyn has to be off while it is carried and on again once it lies there.
TEST_F(Creatures, DeadPreyIsCarriedInTheJawsAndDroppedAgain)
{
    oCActorNpc* prey = small.get();
    const int take = large->manager.QueueTakeDeadGobbo(prey);
    int frames = 0;
    // HasCommand comes first because the result of FindCommand is used without a check.
    while (large->manager.HasCommand(take) && !large->manager.FindCommand(take)->IsDeleted() && frames < 200) {
        Frames(1, { large.get(), small.get() });
        ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(large->slots[NPC_SLOT_JAWS], prey);
    EXPECT_EQ(oActorAniOf(prey->model), "S_GOBGOT");
    EXPECT_FALSE(prey->cdDyn);

    large->manager.QueueDropDeadGobbo();
    frames = 0;
    while (!large->manager.IsEmpty() && frames < 200) {
        Frames(1, { large.get(), small.get() });
        ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(large->slots[NPC_SLOT_JAWS], nullptr);
    EXPECT_TRUE(large->ground.count(prey));
    EXPECT_TRUE(prey->cdDyn);
    EXPECT_EQ(oActorAniOf(prey->model), "S_DEADB");
}
