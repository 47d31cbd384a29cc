// ============================================================================
//  oNpc_Body_test.cpp - a character's body and head names, the status
//  overlays and the body slots, on a model built in code
// ============================================================================
#include "oNpc.h"
#include "oNpcTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <utility>

#include "oAIDrop.h"
#include "oAIHuman.h"
#include "oItem.h"
#include "zConfig.h"
#include "zModel.h"
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zVobRigidBody.h"

namespace {

// Root, head, and the nine slot nodes; the hands 60 apart at shoulder height.
zCModel* MakeFigure()
{
    // Every node but the root hangs straight off node 0, so a node's trafo is its offset from the
    // figure's origin. Index 1 is the head and slot i sits at index 2 + i, which makes 1 + 1 + 9 =
    // 11 nodes.
    std::vector<int> parents(11, 0);
    parents[0] = -1;
    zCModelProtoBuilder builder(parents, "FIGURE");
    builder.proto->nodeList[1]->nodeName = "BIP01 HEAD";
    for (int i = 0; i < NPC_SLOT_COUNT; i++)
        builder.proto->nodeList[2 + i]->nodeName = oNpcSlotNodeNames[i];
    // The hands differ in height as well as in x, so a test can tell them apart and can tell their
    // midpoint (0, 110, 10) from either one.
    builder.proto->nodeList[2 + NPC_SLOT_RIGHTHAND]->trafo = zMAT4::MakeTranslation(zVEC3(30.0f, 120.0f, 10.0f));
    builder.proto->nodeList[2 + NPC_SLOT_LEFTHAND]->trafo = zMAT4::MakeTranslation(zVEC3(-30.0f, 100.0f, 10.0f));
    builder.Add({.name = "S_RUN"});
    return builder.MakeModel();
}

// The scratch root, the test world and the log recorder are members, so they exist before the
// constructor body enables the NPC and are destroyed only after the destructor body has deleted
// it. Keep any new member the NPC depends on among them, and keep the root first, since members
// are built in the order they are declared.
class oCNpcBodyTest : public ::testing::Test {
protected:
    oCNpcBodyTest()
    {
        zInstallModelVisuals();
        npc = new oCNpc;
        npc->SetVisual(MakeFigure());                           // the NPC owns it
        npc->Enable(0.0f, 0.0f, 0.0f, nullptr);
    }
    ~oCNpcBodyTest() override
    {
        npc->Disable();
        delete npc;
    }

    // A world vob with a box `height` high.
    zCVob* MakeBox(float height)
    {
        // The caller keeps the reference from new: each test takes the box out of the world and
        // then calls Release. The box starts at y = 0, so the vob's origin is the middle of its
        // bottom face, which the midpoint checks for linked slots depend on.
        auto* vob = new zCVob;
        vob->bbox3DLocal.mins = zVEC3(-5.0f, 0.0f, -5.0f);
        vob->bbox3DLocal.maxs = zVEC3(5.0f, height, 5.0f);
        return vob;
    }

    zCScratchRoot root{"skarbel-npcbody", true};
    oCNpcTestWorld kit;
    zCLogRecorder log;
    oCNpc* npc = nullptr;
};

} // namespace

TEST_F(oCNpcBodyTest, BodyAndHeadNamesAreUpperCasedWithoutTheirExportEnding)
{
    // One trailing ".ASC" is cut, and only one, so "A.ASC.ASC" becomes "A.ASC". A name that is
    // nothing but the ending is kept, and a name without the ending is still upper-cased.
    const struct { const char* given; const char* mesh; } kNames[] = {
        {"FIGURE_BODY1.ASC", "FIGURE_BODY1"}, {"figure_body0", "FIGURE_BODY0"}, {".ASC", ".ASC"},
        {"A.ASC.ASC", "A.ASC"}, {"", ""}};
    for (const auto& n : kNames) {
        // A new NPC for each row, so no name stored by the row before can satisfy the check.
        oCNpc plain;
        plain.SetVisualBody(n.given, n.given, "", 0, 0, 0);     // no model: only stored
        EXPECT_EQ(plain.GetBodyMeshName(), n.mesh) << n.given;
        EXPECT_EQ(plain.GetHeadMeshName(), n.mesh) << n.given;
    }

    // The three numbers differ so that a swapped argument shows: 1 goes to the head texture, 7 to
    // bodyVisualArg5 and 2 to the body texture.
    npc->SetVisualBody("", "MMS_HEAD", "t_smile", 1, 7, 2);
    EXPECT_EQ(npc->headVisualName, "MMS_HEAD");
    EXPECT_EQ(npc->headAniName, "T_SMILE");
    EXPECT_EQ(npc->headTexFrame, 1);
    EXPECT_EQ(npc->bodyVisualArg5, 7);
    EXPECT_EQ(npc->bodyTexFrame, 2);
    EXPECT_EQ(npc->HasHead(), 0) << "\"MMS\" at 0: no morph head";
    // Without a morph head there is nothing to play a face animation on, so the call reports 0.
    EXPECT_EQ(npc->StartFaceAni("S_NEUTRAL", 1.0f, -2.0f), 0);
    EXPECT_TRUE(npc->showVisual);
}

TEST_F(oCNpcBodyTest, TheWoundedWalkFollowsThePlayersHitPointsWhileTheOverlayExists)
{
    npc->modelName = "FIGURE.MDS";
    zTEXT name = "_wounded";
    // OverlayExists rewrites its argument: the model name without its ending, then the suffix,
    // then ".mds". It does so even when the file is missing, which is why the name is set back to
    // "_wounded" before the next call.
    EXPECT_FALSE(npc->OverlayExists(name)) << "no file";
    EXPECT_EQ(name, "FIGURE_wounded.mds");

    // Attribute 0 holds the hit points. With attribute 1 at 20, a value of 2 counts as wounded and
    // 3 does not, so the single-point changes further down cross the limit in both directions.
    npc->block.attribute[0] = 2;
    npc->block.attribute[1] = 20;
    npc->CheckWounded();
    EXPECT_EQ(npc->wounded, 0) << "no file: the flag stays off";

    zconfig.ChangeDir(zDIR_ANIMS);
    const zTEXT dir = zconfig.GetDirPath(zDIR_ANIMS);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before OverlayExists looks for it. Its name is in upper case while the name built above is
    // mixed, so the search has to ignore case.
    std::ofstream(std::string(dir) + "FIGURE_WOUNDED.MDS") << "Model (\"FIGURE_WOUNDED\") { }\n";
    name = "_wounded";
    ASSERT_TRUE(npc->OverlayExists(name));

    npc->CheckWounded();
    EXPECT_EQ(npc->wounded, 0) << "not the player";
    // The player pointer is static and outlives the test. It is set back to null at the end,
    // because the fixture then deletes this NPC.
    oCNpc::player = npc;
    npc->CheckWounded();
    EXPECT_EQ(npc->wounded, 1) << "the player at 2 hit points";
    // ChangeAttribute brings the flag up to date by itself; CheckWounded is not called in between.
    npc->ChangeAttribute(0, 1);
    EXPECT_EQ(npc->wounded, 0) << "healed to 3";
    npc->ChangeAttribute(0, -1);
    EXPECT_EQ(npc->wounded, 1);
    // The water level is kept in the human AI, so the NPC needs one first. The hit points are
    // still 2 here, which leaves the water as the only reason for the flag to go off.
    npc->CreateHumanAI();
    npc->GetHumanAI()->waterLevel = 2;
    npc->CheckWounded();
    EXPECT_EQ(npc->wounded, 0) << "swimming";
    oCNpc::player = nullptr;
}

TEST_F(oCNpcBodyTest, MadAndDrunkKeepTheirTimeEvenWithoutTheirOverlay)
{
    npc->StartMad(1234.9f);
    // The fraction is cut off, not rounded: 1234.9 is stored as 1234.
    EXPECT_EQ(npc->madTime, 1234);
    EXPECT_EQ(npc->mad, 0) << "no human AI standing";
    npc->StartDrunk(50.0f);
    EXPECT_EQ(npc->drunkTime, 50);
    EXPECT_EQ(npc->drunk, 0);
    npc->StopMad();
    EXPECT_EQ(npc->madTime, 1234) << "nothing applied: nothing to stop";
}

TEST_F(oCNpcBodyTest, SlotsAreNamedAndALinkedSlotIsNotFree)
{
    // Names must match whole and in the same case. "ZS_JAW" is only the beginning of a slot name
    // and "zs_jaws" is in lower case, so both give -1, as does the empty name.
    const struct { const char* name; int slot; } kNames[] = {
        {"ZS_RIGHTHAND", 0}, {"ZS_LONGSWORD", 3}, {"ZS_JAWS", 8}, {"zs_jaws", -1}, {"ZS_JAW", -1}, {"", -1}};
    for (const auto& n : kNames)
        EXPECT_EQ(oCNpc::GetSlotIndexByName(n.name), n.slot) << n.name;

    // The bow lives on the stack and dies before the fixture's NPC does, so it has to be out of
    // its slots by the end of the test.
    oCItem bow;
    npc->PutInTwoSlots(NPC_SLOT_BOW, NPC_SLOT_CROSSBOW, &bow, 1);
    EXPECT_FALSE(npc->IsSlotFree(NPC_SLOT_BOW));
    EXPECT_FALSE(npc->IsSlotFree(NPC_SLOT_CROSSBOW)) << "slot 4 links it";
    EXPECT_TRUE(npc->IsSlotFree(NPC_SLOT_SHIELD));
    // The slots run from 0 to 8. An index past the end counts as not free, so a caller that asks
    // first will not try to fill it.
    EXPECT_FALSE(npc->IsSlotFree(9));
    EXPECT_EQ(npc->GetSlotItem(NPC_SLOT_BOW), &bow);
    EXPECT_EQ(npc->GetSlotNpc(NPC_SLOT_BOW), nullptr);
    // Only the first slot of a linked pair holds the vob. The second has none of its own and is
    // taken merely because the first one names it, so emptying the first frees both.
    EXPECT_EQ(npc->GetSlotVob(NPC_SLOT_CROSSBOW), nullptr);
    EXPECT_EQ(npc->RemoveFromSlot(NPC_SLOT_BOW, 1), &bow) << "an item is handed back, not dropped";
    EXPECT_TRUE(npc->IsSlotFree(NPC_SLOT_CROSSBOW));
    EXPECT_EQ(npc->RemoveFromSlot(NPC_SLOT_BOW, 1), nullptr);
    EXPECT_EQ(npc->RemoveFromSlot(-1, 1), nullptr);
}

TEST_F(oCNpcBodyTest, PuttingIntoAHeldSlotDropsTheWorldVobFirst)
{
    zCVob* first = MakeBox(10.0f);
    zCVob* second = MakeBox(10.0f);
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, first, 0);
    EXPECT_EQ(first->homeWorld, &kit.world) << "put into the world";
    EXPECT_TRUE(first->ignoredByTraceRay) << "held";
    // While held, the box has collision, physics and gravity off, so it neither falls nor bumps
    // into things. Dropping it has to turn these back on.
    EXPECT_FALSE(first->cdStatic || first->cdDyn || first->physicsEnabled);
    EXPECT_FALSE(first->rigidBody->gravityOn);

    // No explicit drop comes before this: filling the occupied slot must itself let go of the
    // first box, or that box would hang in the world with gravity off and hidden from rays.
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, second, 0);
    EXPECT_EQ(npc->GetSlotVob(NPC_SLOT_RIGHTHAND), second);
    EXPECT_FALSE(first->ignoredByTraceRay) << "dropped";
    EXPECT_TRUE(first->rigidBody->gravityOn);
    EXPECT_EQ(npc->DropFromSlot(NPC_SLOT_RIGHTHAND), second);
    EXPECT_TRUE(npc->IsSlotFree(NPC_SLOT_RIGHTHAND));
    kit.world.RemoveVob(first);
    kit.world.RemoveVob(second);
    first->Release();
    second->Release();
}

// A dropped vob leaves from the right hand, falling, and never hits its
// dropper; a rest within its first ten frames is pushed on, a later one ends
// the drop.
TEST_F(oCNpcBodyTest, ADroppedVobFallsFromTheRightHandUntilItRests)
{
    zCVob* box = MakeBox(10.0f);
    zCVob* other = MakeBox(10.0f);
    // The box is held in the left hand on purpose. The two hand nodes stand at different places,
    // so finding it at ZS_RIGHTHAND shows that the drop moved it there.
    npc->PutInSlot(NPC_SLOT_LEFTHAND, box, 0);
    EXPECT_EQ(npc->DropFromSlot(NPC_SLOT_LEFTHAND), box);
    // The drop is run by an oCAIDrop set as the vob's AI; it holds the collision rule and counts
    // the frames.
    auto* drop = dynamic_cast<oCAIDrop*>(box->ai);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(box->GetWorldPosition(), npc->GetModelNodeWorldTransform("ZS_RIGHTHAND").GetTranslation());
    EXPECT_TRUE(box->physicsEnabled);
    EXPECT_TRUE(box->rigidBody->gravityOn);
    EXPECT_TRUE(box->cdStatic);
    EXPECT_EQ(drop->CanCollideWith(npc), 0);
    EXPECT_EQ(drop->CanCollideWith(other), 1);

    int deleteVob = 0;
    for (int frame = 1; frame <= oCAIDrop::kNudgeFrames; frame++) {
        // Switching physics off by hand plays the part of the box coming to rest. In frames 1 to
        // kNudgeFrames, DoAI has to switch it on again each time.
        box->EnablePhysics(false);
        box->ai->DoAI(box, deleteVob);
        EXPECT_TRUE(box->physicsEnabled) << "pushed on in frame " << frame;
    }
    box->EnablePhysics(false);
    // The pointer is kept because DoAI clears box->ai when the drop ends. The AI cannot free
    // itself while its own method is running, so ReleaseIfEnded does it afterwards and needs the
    // old address.
    zCAIBase* ended = box->ai;
    ended->DoAI(box, deleteVob);
    EXPECT_EQ(box->ai, nullptr) << "at rest: the drop is over";
    EXPECT_TRUE(zCAIBase::ReleaseIfEnded(box, ended)) << "freed after the call";
    EXPECT_EQ(deleteVob, 0);
    EXPECT_TRUE(box->cdStatic && box->cdDyn);
    // Ten nudged frames and the one that ended the drop make 11. The text is matched exactly as it
    // is logged, spelling included.
    EXPECT_TRUE(log.Contains("U:DROP:Phsics off. Frame : 11."));
    kit.world.RemoveVob(box);
    box->Release();
    other->Release();
}

// An item the hand held from the inventory leaves the inventory, unequipped;
// a held character keeps its own AI.
TEST_F(oCNpcBodyTest, ADroppedItemLeavesTheInventoryAndACharacterKeepsItsAI)
{
    auto* item = new oCItem;
    item->SetFlag(ITEM_EQUIPPED);
    npc->inventory.Insert(item);
    // The last argument is 1 for an item that belongs to the inventory and 0 for a plain world
    // vob. Here the item is in the inventory and in the hand at once, and the drop has to take it
    // out of both.
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, item, 1);
    EXPECT_EQ(npc->DropFromSlot(NPC_SLOT_RIGHTHAND), item);
    EXPECT_EQ(npc->inventory.GetNumItemsTotal(), 0);
    EXPECT_FALSE(item->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(item->homeWorld, &kit.world);
    EXPECT_NE(dynamic_cast<oCAIDrop*>(item->ai), nullptr);

    auto* carried = new oCNpc;
    auto* own = new oCAIHuman_Stand;
    // The AI is set before the character is picked up. The drop still turns gravity on for it but
    // must not replace this AI with an oCAIDrop, as it does for items and plain vobs.
    carried->ai = own;
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, carried, 0);
    npc->DropFromSlot(NPC_SLOT_RIGHTHAND);
    EXPECT_EQ(carried->ai, own);
    EXPECT_TRUE(carried->rigidBody->gravityOn);
    kit.world.RemoveVob(item);
    item->Release();
    kit.world.RemoveVob(carried);
    carried->Release();
}

TEST_F(oCNpcBodyTest, SlotVobsFollowTheirNodesAndALinkedPairHangsBetweenThem)
{
    zCVob* torch = MakeBox(10.0f);
    zCVob* pole = MakeBox(40.0f);
    npc->PutInSlot(NPC_SLOT_SHIELD, torch, 0);
    // The pole is stored in the right-hand slot, with the left hand linked to it. The hand nodes
    // are 120 and 100 high, so their midpoint is at 110 and the pole's origin goes to 110 - 40 / 2
    // = 90, which puts its middle between the hands.
    npc->PutInTwoSlots(NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND, pole, 0);
    npc->UpdateSlotVobs();

    const zVEC3 shield = npc->GetModelNodeWorldTransform("ZS_SHIELD").GetTranslation();
    EXPECT_EQ(torch->GetWorldPosition(), shield);
    const zVEC3 right = npc->GetModelNodeWorldTransform("ZS_RIGHTHAND").GetTranslation();
    const zVEC3 left = npc->GetModelNodeWorldTransform("ZS_LEFTHAND").GetTranslation();
    // If both names led to one place, the midpoint check would pass without proving anything.
    ASSERT_NE(right, left);
    const zVEC3 middle = (right + left) * 0.5f;
    const zVEC3 at = pole->GetWorldPosition();
    EXPECT_FLOAT_EQ(at.x, middle.x);
    EXPECT_FLOAT_EQ(at.y, middle.y - 20.0f) << "half of 40 below the midpoint";
    EXPECT_FLOAT_EQ(at.z, middle.z);

    // The slot angles are in degrees. A quarter turn about y swings the at vector onto the x axis;
    // the check takes the absolute value, so it does not depend on the direction of the turn.
    npc->bodySlots[NPC_SLOT_SHIELD].rotY = 90.0f;
    npc->UpdateSlotVobs();
    EXPECT_EQ(torch->GetWorldPosition(), shield) << "turned in place";
    EXPECT_NEAR(torch->GetWorldAtVector().y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(torch->GetWorldAtVector().x), 1.0f, 1e-5f);
    kit.world.RemoveVob(torch);
    kit.world.RemoveVob(pole);
    torch->Release();
    pole->Release();
}

// Each slot update asks for the data of the one that followed it last time:
// the links must follow a changed order and never lead to an NPC that is
// gone or out of the world.
TEST_F(oCNpcBodyTest, SlotUpdatesRememberTheirOrderAndLetGoOfNpcsThatAreGone)
{
    std::vector<zCVob*> held;
    // Each figure needs something in a slot, because an NPC that holds nothing is left out of the
    // update order. The boxes are remembered separately since they outlive their NPCs and are
    // released at the end.
    auto figure = [&](float x) {
        auto* one = new oCNpc;
        one->SetVisual(MakeFigure());
        one->Enable(x, 0.0f, 0.0f, nullptr);
        held.push_back(MakeBox(10.0f));
        one->PutInSlot(NPC_SLOT_SWORD, held.back(), 0);
        return one;
    };
    oCNpc* a = figure(100.0f);
    oCNpc* b = figure(200.0f);
    oCNpc* c = figure(300.0f);
    oCNpc* d = figure(400.0f);
    const auto run = [](std::initializer_list<oCNpc*> order) {
        for (oCNpc* one : order)
            one->UpdateSlotVobs();
    };
    // Checks every neighbouring pair in both directions, so a link mended on one side only is
    // caught.
    const auto expectChain = [](std::initializer_list<oCNpc*> chain) {
        const oCNpc* prev = nullptr;
        int at = 0;
        for (oCNpc* one : chain) {
            if (prev) {
                EXPECT_EQ(prev->slotUpdateNext, one) << "link " << at;
                EXPECT_EQ(one->slotUpdatePrev, prev) << "link " << at;
            }
            prev = one;
            at++;
        }
    };

    run({a, b, c, d});
    expectChain({a, b, c, d});
    // The order carries on from one run to the next: d ran last before this, so a now follows d.
    // That is why the expected chain begins and ends with d.
    run({a, c, b, d});                                          // the middle two change places
    expectChain({d, a, c, b, d});

    // The fixture's NPC holds nothing: its update takes no part in the order.
    run({a, npc, c, b, d});
    expectChain({d, a, c, b, d});
    EXPECT_EQ(npc->slotUpdateNext, nullptr);
    EXPECT_EQ(npc->slotUpdatePrev, nullptr);

    // c is destroyed where it stands: nothing leads to it any more.
    delete std::exchange(c, nullptr);
    // The neighbours are not joined to each other when c goes; both links become null. The next
    // run then forms the link from a to b.
    EXPECT_EQ(a->slotUpdateNext, nullptr);
    EXPECT_EQ(b->slotUpdatePrev, nullptr);
    run({a, b, d});
    expectChain({d, a, b, d});

    // d, whose update ran last, leaves the world: the next update follows none.
    d->Disable();
    EXPECT_EQ(b->slotUpdateNext, nullptr);
    EXPECT_EQ(a->slotUpdatePrev, nullptr);
    // The static pointer to the last updated NPC must be cleared too, or the next update would
    // link itself to an NPC that has left the world.
    EXPECT_EQ(oCNpc::slotUpdateRanLast, nullptr);
    run({a});
    EXPECT_EQ(a->slotUpdatePrev, nullptr);

    // c is not in this list, as it was deleted above. Its box is still in held and is cleaned up
    // with the others.
    for (oCNpc* one : {a, b, d}) {
        one->Disable();
        delete one;
    }
    for (zCVob* vob : held) {
        kit.world.RemoveVob(vob);
        vob->Release();
    }
}

TEST_F(oCNpcBodyTest, SlotVobsGoWhereTheNodeFoundByNameSendsThemOnAnyFigure)
{
    // Figures with the slot names missing, twice, shuffled among look-alikes:
    // every slot vob stands where the first node of its slot's name puts it.
    std::mt19937 random(77);
    // These are near misses: a name cut short, one with an extra letter, one in lower case and one
    // with a trailing space. A search that compared only the beginning, or ignored case, would
    // pick one of them.
    const char* const kDecoys[] = { "ZS_BO", "ZS_RIGHTHANDX", "zs_sword", "ZS_SHIELD ", "BIP01 HEAD" };
    for (int round = 0; round < 40; round++) {
        std::vector<zTEXT> names;
        // Each slot name gets 0, 1 or 2 nodes, so a figure may lack a name or hold it twice; with
        // two, the first in the list counts.
        for (int i = 0; i < NPC_SLOT_COUNT; i++)
            for (int copies = int(random() % 3); copies > 0; copies--)
                names.push_back(oNpcSlotNodeNames[i]);
        for (const char* decoy : kDecoys)
            if (random() % 2)
                names.push_back(decoy);
        std::shuffle(names.begin(), names.end(), random);
        std::vector<int> parents(names.size() + 1, 0);
        parents[0] = -1;
        zCModelProtoBuilder builder(parents, "SHUFFLED");
        for (size_t n = 0; n < names.size(); n++) {
            // Index 0 is the root, so name n belongs to node n + 1.
            builder.proto->nodeList[int(n) + 1]->nodeName = names[n];
            // Each node gets its own place, so a vob's position tells which node was used: name 0
            // is at (-20, 50, round) and name 1 at (-17, 51, round).
            builder.proto->nodeList[int(n) + 1]->trafo =
                zMAT4::MakeTranslation(zVEC3(float(n) * 3.0f - 20.0f, 50.0f + float(n), float(round)));
        }
        builder.Add({.name = "S_RUN"});
        auto* figure = new oCNpc;
        figure->SetVisual(builder.MakeModel());
        figure->Enable(float(round) * 10.0f, 0.0f, 5.0f, nullptr);

        std::vector<zCVob*> held;
        // When both draws give the same slot there is no pair in this round, and every slot is
        // filled singly.
        const int linked = int(random() % NPC_SLOT_COUNT), other = int(random() % NPC_SLOT_COUNT);
        for (int slot = 0; slot < NPC_SLOT_COUNT; slot++) {
            // The second slot of the pair is left empty here, whether it comes before or after the
            // first, because PutInTwoSlots claims it.
            if (slot == other && other != linked)
                continue;
            held.push_back(MakeBox(8.0f + float(slot)));
            if (slot == linked && other != linked)
                figure->PutInTwoSlots(slot, other, held.back(), 0);
            else
                figure->PutInSlot(slot, held.back(), 0);
        }
        figure->UpdateSlotVobs();

        for (int slot = 0; slot < NPC_SLOT_COUNT; slot++) {
            const oSNpcSlot& s = figure->bodySlots[slot];
            if (!s.used || !s.vob)
                continue;
            // The expected place comes from a fresh search by name. For a name the figure lacks,
            // the vob must end wherever that same call points.
            const zVEC3 node = figure->GetModelNodeWorldTransform(oNpcSlotNodeNames[slot]).GetTranslation();
            if (s.linkedSlot < 0) {
                EXPECT_EQ(s.vob->GetWorldPosition(), node) << "round " << round << ", slot " << slot;
                continue;
            }
            const zVEC3 second = figure->GetModelNodeWorldTransform(oNpcSlotNodeNames[s.linkedSlot]).GetTranslation();
            // The height is read from the world box. The box in slot 3 is 11 high, for example, so
            // a pair starting there hangs 5.5 below its midpoint.
            const float height = s.vob->bbox3DWS.maxs.y - s.vob->bbox3DWS.mins.y;
            EXPECT_EQ(s.vob->GetWorldPosition(), (node + second) * 0.5f - zVEC3(0.0f, height * 0.5f, 0.0f))
                << "round " << round << ", pair " << slot << "/" << s.linkedSlot;
        }
        figure->Disable();
        delete figure;
        for (zCVob* vob : held) {
            kit.world.RemoveVob(vob);
            vob->Release();
        }
    }
}

namespace {

// The plain road: each held vob, one after another, to the transform of
// the first node of its slot's name.
void FollowNodesPlainly(oCNpc* npc)
{
    for (int i = 0; i < NPC_SLOT_COUNT; i++) {
        oSNpcSlot& s = npc->bodySlots[i];
        // Items shown from the inventory are left where they are; only world vobs are moved.
        if (!s.used || s.inInventory || !s.vob)
            continue;
        zMAT4 trafo = npc->GetModelNodeWorldTransform(oNpcSlotNodeNames[i]);
        // The position is set aside and put back after the turns, so the slot angles change only
        // the orientation.
        const zVEC3 position = trafo.GetTranslation();
        // A zero angle skips the multiplication altogether. The factor turns degrees into radians:
        // 90 becomes about 1.5708. The turns are applied in the order x, y, z, and another order
        // would give another orientation.
        if (s.rotX != 0.0f)
            trafo = trafo * zMAT4::MakeRotation(zVEC3(1, 0, 0), s.rotX * 0.017453292f);
        if (s.rotY != 0.0f)
            trafo = trafo * zMAT4::MakeRotation(zVEC3(0, 1, 0), s.rotY * 0.017453292f);
        if (s.rotZ != 0.0f)
            trafo = trafo * zMAT4::MakeRotation(zVEC3(0, 0, 1), s.rotZ * 0.017453292f);
        trafo.SetTranslation(position);
        if (s.linkedSlot < 0) {
            s.vob->SetWorldTransform(trafo);
            continue;
        }
        const zVEC3 other = npc->GetModelNodeWorldTransform(oNpcSlotNodeNames[s.linkedSlot]).GetTranslation();
        // The height is taken before ClearRotation, so it is that of the world box as the last
        // update left it. Measuring afterwards could give a different midpoint for a tilted vob.
        const float height = s.vob->bbox3DWS.maxs.y - s.vob->bbox3DWS.mins.y;
        const zVEC3 middle = (position + other) * 0.5f - zVEC3(0.0f, height * 0.5f, 0.0f);
        s.vob->ClearRotation();
        s.vob->SetWorldPosition(middle);
        // A linked vob ignores the slot angles: it stands upright and looks the way the NPC looks.
        // The target is its own place plus the NPC's at vector, so only the direction matters.
        s.vob->FaceWorldPoint(middle + npc->GetWorldAtVector());
    }
}

// NPCs with generated slots in a world of their own; the vobs in the order
// they were made (each NPC, then its held vobs).
struct zTSlotScene {
    oCWorld* world = nullptr;
    std::vector<oCNpc*> npcs;
    std::vector<zCVob*> vobs;
    // The boxes alone, without the NPCs, because the two are cleaned up differently: NPCs are
    // disabled and deleted, boxes removed from the world and released.
    std::vector<zCVob*> held;
};

} // namespace

// Two worlds made alike: in one the slot vobs follow their nodes through
// UpdateSlotVobs, in the other by the plain road. Round after round, with
// the NPCs stepping and turning between, every vob's transforms and boxes
// are the same bits, its ground polygon and leaves the same, and the
// leaves' lists hold the vobs in the same order.
TEST_F(oCNpcBodyTest, SlotVobsEndWhereThePlainRoadPutsThemAndTheirLeavesListThemInItsOrder)
{
    // Thirteen nodes: the root, the head, nine slot nodes at 2 to 10, a second node with a slot's
    // name at 11, and one more at 12 that hangs under node 5.
    std::vector<int> parents(13, 0);
    parents[0] = -1;
    parents[12] = 5;                                            // a node under a slot node
    zCModelProtoBuilder builder(parents, "SPREAD");
    builder.proto->nodeList[1]->nodeName = "BIP01 HEAD";
    for (int i = 0; i < NPC_SLOT_COUNT; i++) {
        builder.proto->nodeList[2 + i]->nodeName = oNpcSlotNodeNames[i];
        // The offsets are uneven so that no two slots share a place: slot 4 gets (1, 76, 6).
        builder.proto->nodeList[2 + i]->trafo =
            zMAT4::MakeTranslation(zVEC3(float(i) * 9.0f - 35.0f, 60.0f + float(i * i), float(i % 3) * 6.0f));
    }
    // This node keeps its default trafo, so using it instead of the first of that name would show
    // in the vob's position.
    builder.proto->nodeList[11]->nodeName = oNpcSlotNodeNames[NPC_SLOT_SWORD];   // a second of one name
    builder.proto->nodeList[12]->nodeName = "ZS_EXTRA";
    builder.Add({.name = "S_RUN"});

    const float kTurns[] = { 0.0f, 90.0f, 33.5f, -120.0f };
    // The generator is seeded inside the lambda, so both calls draw the same numbers and build the
    // same scene. Entry v of one scene's vobs is therefore the counterpart of entry v in the
    // other.
    auto make = [&](oCWorld& world, zTSlotScene& scene) {
        std::mt19937 random(61);
        scene.world = &world;
        for (int n = 0; n < 48; n++) {
            auto* figure = new oCNpc;
            figure->SetVisual(builder.MakeModel());
            // The figures stand in rows of seven, 45 apart: number 8 is at x = 45, z = 45. The
            // last argument chooses the world, which matters as two are alive here.
            figure->Enable(float(n % 7) * 45.0f, 0.0f, float(n / 7) * 45.0f, nullptr, &world);
            scene.npcs.push_back(figure);
            scene.vobs.push_back(figure);
            const int first = int(random() % NPC_SLOT_COUNT), second = int(random() % NPC_SLOT_COUNT);
            const bool pair = random() % 3 == 0 && first != second;
            for (int slot = 0; slot < NPC_SLOT_COUNT; slot++) {
                if (pair && slot == second)
                    continue;
                // About a quarter of the slots stay empty. If this hits the first slot of a pair,
                // the pair is not made and its second slot stays empty as well.
                if (random() % 4 == 0)
                    continue;
                scene.held.push_back(MakeBox(4.0f + float(random() % 30)));
                scene.vobs.push_back(scene.held.back());
                if (pair && slot == first)
                    figure->PutInTwoSlots(first, second, scene.vobs.back(), 0);
                else
                    figure->PutInSlot(slot, scene.vobs.back(), 0);
                oSNpcSlot& s = figure->bodySlots[slot];
                s.rotX = kTurns[random() % 4];
                s.rotY = kTurns[random() % 4];
                s.rotZ = kTurns[random() % 4];
            }
        }
    };
    auto step = [](zTSlotScene& scene, int round) {
        for (size_t n = 0; n < scene.npcs.size(); n++) {
            oCNpc* figure = scene.npcs[n];
            // The reach runs from -30 to 30 in steps of 6, so z grows by 5 to 35 in each round and
            // every NPC moves. It depends only on n and the round, which keeps the two scenes in
            // step.
            const float reach = float((n * 7 + size_t(round) * 3) % 11) * 6.0f - 30.0f;
            figure->SetWorldPosition(figure->GetWorldPosition() + zVEC3(reach, 0.0f, 20.0f - reach * 0.5f));
            figure->RotateAroundWorldAxis(zVEC3(0, 1, 0), float(n % 5) * 17.0f);
        }
    };
    // The two worlds hold different objects, so their lists cannot be compared by pointer. Each
    // entry is replaced by the place its vob has in the scene, in list order; entries with no vob
    // from the scene are left out.
    auto indexes = [](const zTSlotScene& scene, const zCArray<zCBspVob*>& list) {
        std::map<const zCVob*, int> made;
        for (size_t v = 0; v < scene.vobs.size(); v++)
            made[scene.vobs[v]] = int(v);
        std::vector<int> out;
        for (int i = 0; i < list.GetNumInArray(); i++) {
            const auto at = made.find(list[i] ? list[i]->owner : nullptr);
            if (at != made.end())
                out.push_back(at->second);
        }
        return out;
    };

    npc->Disable();                                             // the fixture's NPC would stand in one world only
    oCWorld plainWorld;
    zTSlotScene fast, plain;
    make(kit.world, fast);
    make(plainWorld, plain);
    ASSERT_EQ(fast.vobs.size(), plain.vobs.size());
    for (int round = 0; round < 6; round++) {
        // Both scenes are updated in the same NPC order. The leaf lists are compared with their
        // order, so this has to stay so.
        for (oCNpc* figure : fast.npcs)
            figure->UpdateSlotVobs();
        for (oCNpc* figure : plain.npcs)
            FollowNodesPlainly(figure);
        std::map<const zCBspTreeLeaf*, const zCBspTreeLeaf*> leaves;   // each leaf's list compared once
        for (size_t v = 0; v < fast.vobs.size(); v++) {
            const zCVob* a = fast.vobs[v];
            const zCVob* b = plain.vobs[v];
            // The bytes are compared, not the values, so even 0 against -0 or a difference in the
            // last bit fails.
            ASSERT_EQ(std::memcmp(&a->trafoOSToWS, &b->trafoOSToWS, sizeof(zMAT4)), 0) << "round " << round << ", vob " << v;
            ASSERT_EQ(std::memcmp(&a->trafo, &b->trafo, sizeof(zMAT4)), 0) << "round " << round << ", vob " << v;
            ASSERT_EQ(std::memcmp(&a->bbox3DWS, &b->bbox3DWS, sizeof(zAABB3D)), 0) << "round " << round << ", vob " << v;
            // The polygon pointers are only checked for both being null or both being set.
            ASSERT_EQ(a->groundPoly == nullptr, b->groundPoly == nullptr);
            ASSERT_EQ(a->leafList.GetNumInArray(), b->leafList.GetNumInArray());
            for (int l = 0; l < a->leafList.GetNumInArray(); l++) {
                // A leaf seen before must still be paired with the same leaf of the other world.
                // Only at the first meeting are the two lists compared.
                const auto known = leaves.find(a->leafList[l]);
                if (known != leaves.end()) {
                    ASSERT_EQ(known->second, b->leafList[l]) << "round " << round << ", vob " << v << ", leaf " << l;
                    continue;
                }
                leaves[a->leafList[l]] = b->leafList[l];
                ASSERT_EQ(indexes(fast, a->leafList[l]->leafVobList), indexes(plain, b->leafList[l]->leafVobList))
                    << "round " << round << ", vob " << v << ", leaf " << l;
            }
        }
        step(fast, round);
        step(plain, round);
    }
    // plainWorld is a local of this test, so its NPCs and boxes have to be out of it before the
    // test returns.
    for (zTSlotScene* scene : { &fast, &plain }) {
        for (oCNpc* figure : scene->npcs) {
            figure->Disable();
            delete figure;
        }
        for (zCVob* vob : scene->held) {
            scene->world->RemoveVob(vob);
            vob->Release();
        }
    }
}
