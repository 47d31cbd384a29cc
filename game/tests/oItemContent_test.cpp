// ============================================================================
//  oItemContent_test.cpp - the project's own items and mobs on the engine:
//  every instance binds with its mesh, and each item's inventory picture on
//  the headless board
// ============================================================================
#include "oGameSessionTest.h"

#include "oItem.h"
#include "oItemContainer.h"
#include "oNpc.h"

#include "z3d.h"
#include "zFrameClock.h"
#include "zGoldenPicture.h"
#include "zView.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A game world for items made outside a running game.
class oCItemWorldLink : public oCGameSessionLink {
public:
    oCItemWorldLink() : previous(ogameSessionLink) { ogameSessionLink = this; }
    ~oCItemWorldLink() override { ogameSessionLink = previous; }
    oCWorld* GetWorld() override { return &world; }
    oCWorld world;
    oCGameSessionLink* previous;
};

class oItemContentTest : public oGameSessionTest {
protected:
    // Items load their meshes as in the game program.
    void SetUp() override
    {
        oGameSessionTest::SetUp();
        savedLoaders = zCVob::visualLoaders;
        zCVob::visualLoaders.loadMesh = [](const zTEXT& name) -> zCVisual* { return zCMesh::Load(name); };
    }
    void TearDown() override
    {
        oGameSessionTest::TearDown();
        zCVob::visualLoaders = savedLoaders;
    }
    zTVobVisualLoaders savedLoaders;

    // The instances of a class in the game scripts, the engine's own left out.
    static std::vector<zTEXT> Instances(const char* className)
    {
        std::vector<zTEXT> names;
        const int cls = ogameParser->GetIndex(className);
        for (int i = ogameParser->FindInstanceOfClass(cls, 0); i >= 0; i = ogameParser->FindInstanceOfClass(cls, i + 1)) {
            zTEXT name;
            int type = 0, elements = 0;
            ogameParser->GetSymbolInfo(i, name, type, elements);
            if (name != "ITEM")
                names.push_back(name);
        }
        return names;
    }

    static std::string GoldenDir()
    {
        std::string golden = SKARBEL_SESSION_GOLDEN;
        return golden.substr(0, golden.rfind('/') + 1) + "items/";
    }
};

// Every item and mob of the game scripts binds without a report and shows
// the mesh its script names, never the placeholder box.
TEST_F(oItemContentTest, EveryItemAndMobBindsWithItsMesh)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    session = new oCGame;
    ASSERT_EQ(session->LoadScripts("GAME.SRC"), 1);
    oCItemWorldLink link;
    log->Clear();
    const std::vector<zTEXT> items = Instances("C_ITEM");
    EXPECT_GE(items.size(), 28u);
    for (const zTEXT& name : items) {
        oCItem item(name, 1);
        EXPECT_EQ(item.GetInstanceName(), name);
        ASSERT_NE(item.visual, nullptr) << name;
        EXPECT_EQ(item.visual->GetVisualName().Search("VOBBOX"), -1) << name;
        EXPECT_FALSE(item.GetName().empty()) << name;
    }
    const std::vector<zTEXT> mobs = Instances("C_MOB");
    EXPECT_EQ(mobs.size(), 3u);
    for (const zTEXT& name : mobs) {
        oCMob mob(ogameParser->GetIndex(name));
        ASSERT_NE(mob.visual, nullptr) << name;
        EXPECT_EQ(mob.visual->GetVisualName().Search("VOBBOX"), -1) << name;
    }
    for (const std::string& line : log->Lines())
        EXPECT_EQ(line.find("Warn:"), std::string::npos) << line;
    EXPECT_EQ(log->Count("Fault:"), 0);

    oCItem ring("RingOfAsh", 1);
    EXPECT_EQ(ring.GetName(), "Ring of ash");
    EXPECT_TRUE(ring.HasFlag(ITEM_MAGIC));
    EXPECT_EQ(ring.magicBonus, 120 + 5 * 120 + 10 * 120);      // a pair raised by 15, protection by 3
    oCItem torch("Torch", 1);
    torch.CallUseFunction();
    torch.CallUseFunction();
    EXPECT_EQ(ScriptInt("ITEM_USED_TORCH"), 2);
    EXPECT_EQ(torch.block.burnTime, 120);
    EXPECT_TRUE(oCItem("HealingPotion", 1).HasFlag(32 | ITEM_KEEP_ON_USE));
}

// Each item drawn into an 80 x 66 page: the page's key colour all around,
// the item inside, the same pixels as its golden.
TEST_F(oItemContentTest, EveryItemDrawsIntoItsPage)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    session = new oCGame;
    ASSERT_EQ(session->LoadScripts("GAME.SRC"), 1);
    oCItemWorldLink link;
    zCView* screen = zCView::s_screen;
    ASSERT_NE(screen, nullptr);
    const int w = 80, h = 66;
    zCView view(0, 0, screen->PixelToVirtualX(w), screen->PixelToVirtualY(h), zVIEW_RENDERER);
    screen->InsertChild(&view);
    const uint16_t key = 0x07FF;                                // (0, 255, 255) in 5-6-5
    std::filesystem::create_directories(GoldenDir());
    for (const zTEXT& name : Instances("C_ITEM")) {
        oCWorld page;
        oCItem item(name, 1);
        item.SetInventoryPose(1);
        item.RenderIntoView(&page, &view, 0.0f);
        std::vector<uint16_t> frame = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
        const int stride = 640;
        ASSERT_GE(frame.size(), size_t(stride * h));
        std::vector<uint16_t> picture;
        for (int y = 0; y < h; y++)
            picture.insert(picture.end(), frame.begin() + y * stride, frame.begin() + y * stride + w);
        EXPECT_EQ(picture[0], key) << name;
        EXPECT_EQ(picture[size_t(w - 1)], key) << name;
        EXPECT_EQ(picture[size_t((h - 1) * w)], key) << name;
        int inside = 0;
        for (uint16_t p : picture)
            inside += p != key;
        EXPECT_GT(inside, 8) << name << ": the item shows";
        zExpectGoldenPicture(picture, GoldenDir() + name.c_str() + ".bin", w * h / 2);
        EXPECT_EQ(zCRenderCamera::activeCam, nullptr) << "the active camera given back";
    }
    screen->RemoveChild(&view);
}

} // namespace

namespace {

class oItemInHallTest : public oItemContentTest {
protected:
    void NewGameInTheHall()
    {
        StartEngine("-ZNOSOUND -ZNOMUSIC");
        zoptions->SetString("gameScripts", "GAME.SRC");
        zoptions->SetString("gamePath", "HALLS.TVX");
        NewGame();
        session->timeStep = 0.04f;
    }
};

// An apple let go 100 above the hall's floor falls and comes to rest on the
// floor, never sinking into it on the way (a small mesh's box tree lies
// turned against the world: its test against the large floor polygons once
// missed them all).
TEST_F(oItemInHallTest, AnAppleDroppedInTheHallRestsOnTheFloor)
{
    NewGameInTheHall();
    ASSERT_NE(session->GetWorld(), nullptr);
    auto* apple = static_cast<oCItem*>(session->GetWorld()->CreateVob(zVOB_TYPE_ITEM, zTEXT("APPLE")));
    ASSERT_NE(apple, nullptr);
    apple->InsertInWorld(zVEC3(200.0f, 100.0f, 400.0f), nullptr, session->GetWorld());
    float lowest = apple->bbox3DWS.mins.y;
    for (int frame = 0; frame < 100; ++frame) {
        session->RunFrame();
        lowest = std::min(lowest, apple->bbox3DWS.mins.y);
    }
    EXPECT_GT(lowest, -1.0f);
    EXPECT_NEAR(apple->bbox3DWS.mins.y, 0.0f, 1.0f);
    EXPECT_FALSE(apple->physicsEnabled) << "at rest";
    EXPECT_NEAR(apple->GetWorldPosition().x, 200.0f, 1.0f);
}

// The item pictures are made anew in every frame's preparation: a page of
// two items shows both pictures in its item view frame after frame (they
// once showed only in the first preparation of a process), at the screen's
// left edge as at its right one (a page there once drew none at all).
TEST_F(oItemInHallTest, ItemPicturesShowInEveryFrameOnEitherSide)
{
    NewGameInTheHall();
    zframeClock.frameTime = 40;
    zframeClock.frameTimeFloat = 40.0f;
    oCItem apple("Apple", 1), sword("BroadSword", 1);
    oCItemContainer2 chest;
    chest.Insert(&apple);
    chest.Insert(&sword);
    int width = 0, height = 0;
    chest.GetSize(width, height);
    for (const int x : {0, zVIEW_VIRTUAL - width}) {
        chest.Open(x, 0);
        ASSERT_NE(chest.itemView, nullptr);
        ASSERT_EQ(chest.itemView->GetBytesPerPixel(), 2);
        EXPECT_EQ(chest.rightSide, x > 0 ? 1 : 0);
        const auto litRows = [&](int row) {
            const zCView* view = chest.itemView;
            int lit = 0;
            for (int y = 65 + 66 * row; y < 65 + 66 * (row + 1) && y < view->GetPixelHeight(); y++) {
                const auto* line = reinterpret_cast<const uint16_t*>(view->GetPixels() + y * view->GetPitch());
                for (int px = 0; px < view->GetPixelWidth(); px++)
                    lit += line[px] != uint16_t(chest.keyPixel);
            }
            return lit;
        };
        for (int frame = 0; frame < 4; frame++) {
            session->RunFrame();
            EXPECT_GT(litRows(0), 30) << "at " << x << ", frame " << frame;
            EXPECT_GT(litRows(1), 30) << "at " << x << ", frame " << frame;
        }
        chest.Close();
    }
    chest.Remove(&apple);
    chest.Remove(&sword);
}

// TAB in the hall opens the player's inventory at the screen's right edge
// on his provisions, the first one selected and zooming in. The frame once
// the zoom has reached its end is the golden the display test looks for in
// the real program's window.
TEST_F(oItemInHallTest, TabOpensThePlayersInventoryAtTheRightEdge)
{
    NewGameInTheHall();
    zframeClock.frameTime = 40;
    zframeClock.frameTimeFloat = 40.0f;
    oCNpc* hero = session->GetPlayer();
    ASSERT_NE(hero, nullptr);
    oCNpcInventory2& inventory = hero->inventory;
    EXPECT_EQ(inventory.GetNumItemsTotal(), 4) << "an apple, a loaf, a green apple, two potions in one stack";
    EXPECT_EQ(inventory.IsIn(zTEXT("HealingPotion"), 2) != nullptr, true);
    for (int frame = 0; frame < 100; frame++)                  // the camera settled behind the player
        session->RunFrame();
    EXPECT_EQ(session->HandleEvent(oINV_KEY_TAB), 1);
    ASSERT_TRUE(inventory.IsOpen());
    EXPECT_TRUE(inventory.IsActive());
    EXPECT_EQ(inventory.GetCategory(), 5);
    int x = 0, y = 0, width = 0, height = 0;
    inventory.GetPosition(x, y);
    inventory.GetSize(width, height);
    EXPECT_EQ(x, zVIEW_VIRTUAL - width);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(inventory.rightSide, 1);
    oCItem* selected = inventory.GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    float zoom = selected->zoom;
    for (int frame = 0; frame < 3; frame++) {
        session->RunFrame();
        EXPECT_GT(selected->zoom, zoom) << "frame " << frame;
        zoom = selected->zoom;
    }
    for (int frame = 0; frame < 60; frame++)
        session->RunFrame();
    EXPECT_FLOAT_EQ(selected->zoom, selected->zoomDistance);
    ExpectGoldenFrame(session, "hall_inventory.bin");
    EXPECT_EQ(log->Count("Fault:"), 0);
    EXPECT_EQ(inventory.HandleEvent(oINV_KEY_TAB), 1);
    EXPECT_FALSE(inventory.IsOpen());
}

// Two open pages over the hall. Left, a chest page of six items with the
// sixth selected: rows 2 to 6, the up arrow and no down arrow, the selection
// marker and the item's name right of the page. Right, the inventory's
// weapons, five: no arrows, the equipped one marked, a stack of 2 numbered,
// a stack of 1 not. Then the inventory has the keys: its selection and name
// (left of it) show, the chest keeps only its rows.
TEST_F(oItemInHallTest, TwoPagesShowRowsArrowsMarkersNamesAndStacks)
{
    NewGameInTheHall();
    zframeClock.frameTime = 40;                                 // the selected items zoom by a steady step
    zframeClock.frameTimeFloat = 40.0f;
    std::vector<std::unique_ptr<oCItem>> items;
    auto item = [&](const char* name) {
        items.push_back(std::make_unique<oCItem>(zTEXT(name), 1));
        return items.back().get();
    };
    oCItemContainer2 chest;
    for (const char* name : {"Apple", "Loaf", "Key", "Nugget", "Helmet", "Torch"})
        chest.Insert(item(name));
    oCNpcInventory2 inventory;                                  // deletes its own items
    for (const char* name : {"BroadSword", "BastardSword", "Club", "Dagger", "Mace"})
        inventory.Insert(new oCItem(zTEXT(name), 1));
    int width = 0, height = 0;
    inventory.GetSize(width, height);
    inventory.Open(zVIEW_VIRTUAL - width, 0);
    ASSERT_EQ(inventory.GetNumItems(), 5);
    inventory.GetItem(1)->SetFlag(ITEM_EQUIPPED);
    inventory.GetItem(3)->amount = 2;
    chest.Open(0, 0);
    for (int i = 0; i < 5; i++)
        chest.NextItem();
    EXPECT_EQ(chest.selected, 5);
    EXPECT_EQ(chest.firstVisible, 1);
    EXPECT_TRUE(chest.IsActive());
    EXPECT_FALSE(inventory.IsActive());

    ExpectGoldenFrame(session, "pages_chest_keys.bin");
    EXPECT_GT(chest.GetItem(5)->zoom, 0.0f) << "the selected item zooms";
    inventory.Activate();
    inventory.NextItem();
    ExpectGoldenFrame(session, "pages_inventory_keys.bin");
    EXPECT_EQ(log->Count("Fault:"), 0);
    inventory.Close();
    chest.Close();
}

} // namespace
