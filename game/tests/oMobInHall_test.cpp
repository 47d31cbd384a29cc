// ============================================================================
//  oMobInHall_test.cpp - the hall's chest through the player's own keys, as
//  keyscripts/chest.txt gives them to the program: a turn to the left brings
//  the chest into focus, the action key opens it (lid up, its page at the
//  left edge), TAB opens the inventory, Left hands the keys back to the
//  chest's page, Down selects the apples and Ctrl+Right moves them over
// ============================================================================
#include "oGameSessionTest.h"

#include "oMobInter.h"

#include "winInput.h"
#include "zInput.h"
#include "zModel.h"
#include "zModelVisuals.h"

namespace {

enum { CTRL = 17, LEFT = 293, UP = 294 };

class oMobInHallTest : public oGameContentSessionTest {
protected:
    void TearDown() override
    {
        for (int code : {int(CTRL), int(LEFT), int(UP)})
            WinKeyState[code] = 0;
        oGameContentSessionTest::TearDown();
    }

    // `frames` frames with the given keys held.
    void Hold(std::initializer_list<int> keys, int frames)
    {
        for (int code : keys)
            WinKeyState[code] = 1;
        for (int frame = 0; frame < frames; ++frame)
            session->RunFrame();
        for (int code : keys)
            WinKeyState[code] = 0;
    }

    // A key pressed as the program's input hands it on: to the page that
    // has the keys, else to the session.
    int Press(int key, bool ctrl = false)
    {
        WinKeyState[CTRL] = ctrl ? 1 : 0;
        int taken = zCInputCallback::DispatchToCallbacks(key);
        if (!taken)
            taken = session->HandleEvent(key);
        WinKeyState[CTRL] = 0;
        return taken;
    }

};

// The pictures of the open chest and of the item moved over are the goldens
// the display test looks for in the program's window.
TEST_F(oMobInHallTest, ThePlayerOpensTheChestAndMovesAnItemIntoHisInventory)
{
    NewGameInHalls();
    oCNpc* hero = session->GetPlayer();
    ASSERT_NE(hero, nullptr);
    zCArray<zCVob*> found;
    session->GetWorld()->SearchVobListByName("CHEST_START", found);
    ASSERT_EQ(found.GetNumInArray(), 1);
    auto* chest = dynamic_cast<oCMobContainer*>(found[0]);
    ASSERT_NE(chest, nullptr);
    ASSERT_EQ(chest->GetNumItems(), 4);
    zCModel* lid = chest->GetModel();
    ASSERT_NE(lid, nullptr);
    const auto lidUp = [&] {
        return lid->CalcNodeToModelTrafo(lid->FindNode("BIP01 LID")).GetYAxis().y;
    };
    zCAICamera* camera = session->GetCameraAI();
    ASSERT_NE(camera, nullptr);

    // As the key script: settled, a quarter turn to the left, the focus
    // collected again.
    Hold({}, 110);
    EXPECT_NE(hero->GetFocusVob(), chest) << "ahead of the start, Wirt has the focus";
    Hold({LEFT}, 6);
    Hold({}, 24);
    ASSERT_EQ(hero->GetFocusVob(), chest);
    EXPECT_NEAR(lidUp(), 1.0f, 0.01f) << "shut";

    Hold({CTRL, UP}, 50);
    ASSERT_TRUE(chest->interact);
    EXPECT_EQ(chest->state, 1);
    EXPECT_LT(lidUp(), -0.1f) << "the lid turned up past the vertical";
    EXPECT_TRUE(log->Contains("U:MI:Interaction on."));
    EXPECT_TRUE(log->Contains("U:MI:Kiste offen."));
    EXPECT_EQ(camera->GetMode(), "CAMMODFOCUS");
    // On the chest's place before its front, facing it.
    const zVEC3 toChest = chest->GetWorldPosition() - hero->GetWorldPosition();
    EXPECT_NEAR(toChest.x, -65.0f, 1.0f);
    EXPECT_NEAR(toChest.z, 0.0f, 1.0f);
    EXPECT_LT(hero->GetWorldAtVector().x, -0.99f) << "the player faces the chest";
    oCItemContainer2* page = chest->containerWindow;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsOpen());
    EXPECT_TRUE(page->IsActive());
    int x = -1, y = -1;
    page->GetPosition(x, y);
    EXPECT_EQ(x, 0) << "at the left edge";
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(hero->GetMoveLock()) << "the page has the keys";
    Hold({}, 60);                                               // the selected item zoomed in
    ExpectGoldenFrame(session, "hall_chest_open.bin");

    const int carried = hero->inventory.GetNumItemsTotal();
    EXPECT_EQ(Press(oINV_KEY_TAB), 1);
    ASSERT_TRUE(hero->inventory.IsOpen());
    EXPECT_TRUE(hero->inventory.IsActive());
    EXPECT_FALSE(page->IsActive());
    EXPECT_EQ(Press(oINV_KEY_LEFT), 1);
    EXPECT_TRUE(page->IsActive()) << "no category left of the provisions: the chest's page has the keys";
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(Press(oINV_KEY_DOWN), 1);
    oCItem* moved = page->GetSelectedItem();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetInstanceName(), "APPLE") << "the contents' first entry lies last";
    EXPECT_EQ(moved->amount, 3);
    Press(oINV_KEY_RIGHT, true);
    EXPECT_EQ(chest->GetNumItems(), 3);
    EXPECT_FALSE(page->Contains(moved));
    EXPECT_EQ(hero->inventory.GetNumItemsTotal(), carried) << "onto the player's own apple";
    oCItem* apples = hero->inventory.IsIn(zTEXT("APPLE"), 1);
    ASSERT_NE(apples, nullptr);
    EXPECT_EQ(apples->amount, 4);
    Hold({}, 60);
    ExpectGoldenFrame(session, "hall_chest_item_over.bin");
    EXPECT_EQ(log->Count("Fault:"), 0);

    // Escape closes the chest's page; the player, no longer held, lets go:
    // the lid comes down and he steps out.
    EXPECT_EQ(Press(oINV_KEY_ESC), 1);
    EXPECT_FALSE(page->IsOpen());
    Hold({}, 60);
    EXPECT_EQ(chest->state, 0);
    EXPECT_FALSE(chest->interact);
    EXPECT_NEAR(lidUp(), 1.0f, 0.01f) << "shut again";
    EXPECT_TRUE(log->Contains("U:MI:Interaction off."));
    EXPECT_EQ(log->Count("Fault:"), 0);
}

} // namespace
