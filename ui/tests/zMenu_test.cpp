// ============================================================================
//  zMenu_test.cpp - menus bound to their script instances, the registry,
//  item stepping, and modal runs driven by keys at fixed frames
// ============================================================================
#include "zMenuTest.h"

namespace {

using zMenu = zMenuTest;

// Items A..D for the stepping cases; B is not selectable.
const char kStepItems[] =
    "instance IT_A (P_MENUENTRY) { texts[1] = \"A\"; posY = 1000; };\n"
    "instance IT_B (P_MENUENTRY) { texts[1] = \"B\"; posY = 2000; itemFlags = ENTRY_CENTERED; };\n"
    "instance IT_C (P_MENUENTRY) { texts[1] = \"C\"; posY = 3000; };\n"
    "instance IT_D (P_MENUENTRY) { texts[1] = \"D\"; posY = 4000; };\n"
    "instance IT_OFF (P_MENUENTRY) { texts[1] = \"off\"; itemFlags = 0; };\n"
    "instance M_STEP3 (P_MENUSCREEN) { itemNames[0] = \"IT_A\"; itemNames[1] = \"IT_B\"; itemNames[2] = \"IT_C\";"
    " itemNames[3] = \"IT_D\"; initialItem = 3; };\n"
    "instance M_STEP0 (P_MENUSCREEN) { itemNames[0] = \"IT_A\"; itemNames[1] = \"IT_B\"; itemNames[2] = \"IT_C\";"
    " initialItem = 0; };\n"
    "instance M_STEPNEG (P_MENUSCREEN) { itemNames[0] = \"IT_B\"; itemNames[1] = \"IT_C\"; initialItem = -4; };\n"
    "instance M_NONE_SELECTABLE (P_MENUSCREEN) { itemNames[0] = \"IT_OFF\"; initialItem = 2; };\n"
    "instance M_TWENTY (P_MENUSCREEN)\n"
    "{\n"
    "    itemNames[0] = \"T0\"; itemNames[1] = \"T1\"; itemNames[2] = \"T2\"; itemNames[3] = \"T3\";\n"
    "    itemNames[4] = \"T4\"; itemNames[5] = \"T5\"; itemNames[6] = \"T6\"; itemNames[7] = \"T7\";\n"
    "    itemNames[8] = \"T8\"; itemNames[9] = \"T9\"; itemNames[10] = \"T10\"; itemNames[11] = \"T11\";\n"
    "    itemNames[12] = \"T12\"; itemNames[13] = \"T13\"; itemNames[14] = \"T14\"; itemNames[15] = \"T15\";\n"
    "    itemNames[16] = \"T16\"; itemNames[17] = \"T17\"; itemNames[18] = \"T18\"; itemNames[19] = \"T19\";\n"
    "    menuFlags = 1; initialItem = 1;\n"
    "};\n"
    "instance M_GAP (P_MENUSCREEN) { itemNames[0] = \"IT_A\"; itemNames[2] = \"IT_C\"; };\n";

// Makes T0 to T19, the items M_TWENTY names. They have to be in the script of any test that
// creates that menu, since an unknown item is fatal.
std::string TwentyTextItems()
{
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += "instance T" + std::to_string(i) + " (P_MENUENTRY) { texts[1] = \"t\"; };\n";
    return s;
}

// Binding stops at the first empty name. M_GAP fills slots 0 and 2 but leaves 1 empty, so IT_C is
// not bound and the count is 1, while M_TWENTY fills all its slots and gets 20.
TEST_F(zMenu, BindsItemNamesUpToTwentyAndTheFirstEmptyOne)
{
    Start(kStepItems + TwentyTextItems());
    EXPECT_TRUE(log.Contains("C: Menu system v 0.02b"));
    zCMenu* twenty = zCMenu::Create("M_TWENTY");
    EXPECT_EQ(twenty->GetItemCount(), 20);
    EXPECT_EQ(twenty->GetBlock().menuFlags, 1);
    EXPECT_EQ(zCMenu::Create("M_GAP")->GetItemCount(), 1);
}

TEST_F(zMenu, InitialItemCountsSelectableItemsFromTheFirst)
{
    Start(kStepItems);
    // initialItem counts from 1 and passes over unselectable items: 3 in M_STEP3 goes A, C, D and
    // ends on D. 0 and -4 both fall back to the first selectable item, which in M_STEPNEG is IT_C
    // because IT_B comes first but cannot be selected.
    struct Case {
        const char* menu;
        const char* current;
    } cases[] = {{"M_STEP3", "IT_D"}, {"M_STEP0", "IT_A"}, {"M_STEPNEG", "IT_C"}};
    for (const Case& c : cases) {
        zCMenu* m = zCMenu::Create(c.menu);
        ASSERT_NE(m->GetCurrentItem(), nullptr) << c.menu;
        EXPECT_EQ(m->GetCurrentItem()->GetName(), c.current) << c.menu;
        // An item is already active after creation only when initialItem was above 1, so this
        // holds for M_STEP3 and not for the other two.
        EXPECT_EQ(m->GetCurrentItem()->IsActive(), m->GetBlock().initialItem > 1) << c.menu;
    }
    // Every item unselectable: stepping stays inside the list.
    zCMenu* none = zCMenu::Create("M_NONE_SELECTABLE");
    // The menu has one item and it cannot be selected, so a search for the next selectable one has
    // to give up after a round and leave the index at 0.
    none->NextItem();
    none->PreviousItem();
    EXPECT_EQ(none->GetCurrentIndex(), 0);
    // The menus made in the loop are still alive, so this finds M_STEP3, also by its lower-case
    // name. It stands on IT_D, the last item.
    zCMenu* step = zCMenu::GetByName("m_step3");
    step->NextItem();                                   // D -> wraps to A
    EXPECT_EQ(step->GetCurrentItem()->GetName(), "IT_A");
    step->PreviousItem();
    step->PreviousItem();                               // A -> D -> C, B skipped
    EXPECT_EQ(step->GetCurrentItem()->GetName(), "IT_C");
}

TEST_F(zMenu, CreateGivesTheLiveMenuOfThatNameAndTheRegistryKeepsOrder)
{
    Start(kStepItems);
    // The menu is created in lower case and looked up in upper case, so both calls below have to
    // return this same object.
    zCMenu* first = zCMenu::Create("m_step0");
    EXPECT_EQ(zCMenu::Create("M_STEP0"), first);
    EXPECT_EQ(zCMenu::GetByName("M_STEP0"), first);
    zCMenu::Create("M_GAP");
    // No script instance has this name, but the menu is registered all the same. As a signed char
    // 0xE4 is -28 and would sort before the ASCII names. The underscore is no hex digit, so it
    // ends the escape.
    zCMenu::Create("\xE4_HIGH");                        // unsigned order: after every ASCII name
    // M_STEP0 was asked for twice but counts once. None of the three has been run, so there is no
    // active menu.
    EXPECT_EQ(zCMenu::GetRegistryCount(), 3);
    EXPECT_EQ(zCMenu::GetActive(), nullptr);
    // Deleting a menu takes it out of the registry itself, and the names around the removed entry
    // must still be found.
    delete first;
    EXPECT_EQ(zCMenu::GetByName("M_STEP0"), nullptr);
    EXPECT_NE(zCMenu::GetByName("M_GAP"), nullptr);
    EXPECT_NE(zCMenu::GetByName("\xE4_high"), nullptr);
}

// Unlike an unknown item, an unknown menu is not fatal: it is logged and the caller gets a menu
// without items.
TEST_F(zMenu, UnknownMenuIsReportedAndRunsWithoutItems)
{
    Start(kStepItems);
    zCMenu* m = zCMenu::Create("NO_SUCH_MENU");
    EXPECT_TRUE(log.Contains("C: zmenu.cpp(zCMenu::SetByScript): Menu item unknown: NO_SUCH_MENU"));
    EXPECT_EQ(m->GetItemCount(), 0);
    EXPECT_EQ(m->GetCurrentItem(), nullptr);
    // Stepping in an empty menu must do nothing. In the run, Enter and Down have no item to act
    // on, and Escape ends it with 0.
    m->NextItem();
    EXPECT_EQ(RunWithKeys(m, {{8, HID_ENTER}, {9, HID_DOWN}, {11, HID_ESCAPE}}), 0);
}

TEST_F(zMenu, BadItemsAreFatalAndABlockOfAnotherSizeIsRefused)
{
    // itemType 4 matches no item kind. C_SHORT holds a single int, so its instances are 4 bytes
    // long, far from the blocks the engine lays over item and menu instances.
    Start(kStepItems +
          std::string("instance IT_FOUR (P_MENUENTRY) { itemType = 4; };\n"
                      "class C_SHORT { var int a; };\n"
                      "instance IT_SHORT (C_SHORT) { a = 1; };\n"
                      "instance M_BAD_BLOCK (C_SHORT) { a = 1; };\n"));
    // While this object lives, a fatal report is thrown as zTFatalReport and its text kept for
    // LastFatal, so it has to exist before the first bad Create.
    zCFatalCapture fatal;
    EXPECT_THROW(zCMenuItem::Create("it_four"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: zmenu_item.cpp(zCMenuItem::Create): Illegal item type: 4"), std::string::npos);
    EXPECT_THROW(zCMenuItem::Create("IT_MISSING"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: zmenu_item.cpp(zCMenuItem::Create): MenuItem not known: IT_MISSING"),
              std::string::npos);
    // An empty name is no error: it gives null without a fatal report.
    EXPECT_EQ(zCMenuItem::Create(""), nullptr);

    // A block of the wrong size is logged and not fatal. An item is then refused with null, while
    // a menu is still made but stays without items.
    EXPECT_EQ(zCMenuItem::Create("IT_SHORT"), nullptr);
    EXPECT_TRUE(log.Contains("class C_SHORT of IT_SHORT has 4 bytes, the engine block 460"));
    zCMenu* m = zCMenu::Create("M_BAD_BLOCK");
    EXPECT_TRUE(log.Contains("class C_SHORT of M_BAD_BLOCK has 4 bytes, the engine block 404"));
    EXPECT_EQ(m->GetItemCount(), 0);
}

TEST_F(zMenu, ItemsSharedByTwoMenusLiveUntilTheLastMenuGoes)
{
    Start(kStepItems);
    zCMenu* a = zCMenu::Create("M_STEP3");
    zCMenu* b = zCMenu::Create("M_STEP0");
    // GetByName adds no reference, so the count of 2 is one for each menu.
    zCMenuItem* shared = zCMenuItem::GetByName("IT_A");
    EXPECT_EQ(b->GetItem(0), shared);
    EXPECT_EQ(shared->GetRefCount(), 2);
    // The menu gives back its references when deleted. IT_A drops from 2 to 1 and lives on, while
    // IT_D was held by this menu alone and goes with it.
    delete a;
    ASSERT_EQ(zCMenuItem::GetByName("IT_A"), shared);
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(zCMenuItem::GetByName("IT_D"), nullptr);     // only a's
    delete b;
    EXPECT_EQ(zCMenuItem::GetRegistryCount(), 0);
}

// ---- Runs ----------------------------------------------------------------------------------------------------------
const char kRunScript[] =
    "var int eventsSeen;\n"
    "func int On_Enter () { eventsSeen = eventsSeen + 1; return 0; };\n"
    "func int On_Timer () { eventsSeen = eventsSeen + 100; return 1; };\n"
    "instance IT_NEW (P_MENUENTRY) { texts[1] = \"New\"; posY = 1000;\n"
    "    selectActions[0] = DO_SET_ACTION; selectActionParams[0] = \"NEW_GAME\";\n"
    "    eventFunctions[1] = On_Enter; eventFunctions[3] = On_Enter; };\n"
    "instance IT_BACK (P_MENUENTRY) { texts[1] = \"Back\"; posY = 2000; selectActions[0] = DO_BACK; };\n"
    "instance IT_CON (P_MENUENTRY) { texts[1] = \"Con\"; posY = 3000;\n"
    "    selectActions[0] = DO_CONSOLE; selectActionParams[0] = \"ztest a|zx||never\"; };\n"
    "instance IT_SUB (P_MENUENTRY) { texts[1] = \"Sub\"; posY = 4000;\n"
    "    selectActions[0] = DO_SUBMENU; selectActionParams[0] = \"M_SUB\"; };\n"
    "instance IT_CLOCK (P_MENUENTRY) { texts[1] = \"Clock\"; eventFunctions[4] = On_Timer; };\n"
    "instance M_RUN (P_MENUSCREEN) { backgroundPicture = \"\"; itemNames[0] = \"IT_NEW\"; itemNames[1] = \"IT_BACK\";\n"
    "    itemNames[2] = \"IT_CON\"; itemNames[3] = \"IT_SUB\"; };\n"
    "instance M_SUB (P_MENUSCREEN) { backgroundPicture = \"\"; itemNames[0] = \"IT_BACK\"; menuFlags = 2; };\n"
    "instance M_EMPTY (P_MENUSCREEN) { backgroundPicture = \"\"; };\n"
    "instance M_CLOCK (P_MENUSCREEN) { backgroundPicture = \"\"; itemNames[0] = \"IT_CLOCK\"; timerInterval = 100; };\n";

// On_Enter adds 1 and On_Timer adds 100, so the sum tells which of them ran and how often. The
// symbol is not checked for null, so the test must have started kRunScript.
int EventsSeen()
{
    zCScriptParser* p = zCMenu::GetParser();
    int v = 0;
    p->GetSymbol(p->GetIndex("EVENTSSEEN"))->GetValue(v, 0);
    return v;
}

// A counter that a lambda without captures can reach. It keeps its value between uses, so it is
// set to 0 before each count.
int* driverFrames()
{
    static int frames = 0;
    return &frames;
}

std::vector<std::string> s_consoleLines;
// Stands in as a console evaluator: it keeps the line exactly as it arrives, returns 1 and leaves
// the second argument alone.
int ConsoleRecord(const zTEXT& line, zTEXT&)
{
    s_consoleLines.push_back(line);
    return 1;
}

TEST_F(zMenu, EnterOnASetActionItemStoresItAndRunReturnsOne)
{
    Start(kRunScript);
    int entered = 0, left = 0;
    // The hooks are lambdas without captures, which can reach statics but not locals, so these
    // pointers lead them to the two counters. They are good only while this test body runs.
    static int* enteredAt = nullptr;
    static int* leftAt = nullptr;
    enteredAt = &entered;
    leftAt = &left;
    zCMenu::enterHook = [] { ++*enteredAt; };
    zCMenu::leaveHook = [] { ++*leftAt; };
    zCMenu* m = zCMenu::Create("M_RUN");
    EXPECT_EQ(RunWithKeys(m, {{15, HID_ENTER}}), 1);
    EXPECT_EQ(Option("MENU_ACTION"), "NEW_GAME");
    // IT_NEW binds On_Enter to events 1 and 3, so a sum of 2 would mean that both were raised.
    EXPECT_EQ(EventsSeen(), 1);                         // event 1 only
    EXPECT_EQ(sound.Count("MENU_SELECT"), 1);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
    // Run has taken everything down before it returns: no menu is active, and the window is gone.
    // The menu object itself is still there and can be asked.
    EXPECT_EQ(zCMenu::GetActive(), nullptr);
    EXPECT_EQ(m->GetWindow(), nullptr);
    EXPECT_TRUE(m->IsScreenClosed());
}

TEST_F(zMenu, EscapeLeavesQuietlyAndABackActionPlaysTheEscapeSound)
{
    Start(kRunScript);
    zCMenu* m = zCMenu::Create("M_RUN");
    // Escape closes the menu without running an action, so no script function is called and no
    // sound is played.
    EXPECT_EQ(RunWithKeys(m, {{15, HID_ESCAPE}}), 0);
    EXPECT_EQ(EventsSeen(), 0);
    EXPECT_EQ(sound.Count("MENU_ESC"), 0);
    // The same menu object runs a second time. Down goes to IT_BACK, whose DO_BACK also returns 0
    // but plays MENU_ESC. The counts cover both runs, so the one MENU_BROWSE comes from this Down.
    EXPECT_EQ(RunWithKeys(m, {{15, HID_DOWN}, {17, HID_ENTER}}), 0);
    EXPECT_EQ(sound.Count("MENU_ESC"), 1);
    EXPECT_EQ(sound.Count("MENU_BROWSE"), 1);
    EXPECT_EQ(Option("MENU_ACTION"), "");
    zCMenu* empty = zCMenu::Create("M_EMPTY");          // Enter on no items just waits
    EXPECT_EQ(RunWithKeys(empty, {{8, HID_ENTER}, {10, HID_ESCAPE}}), 0);
}

TEST_F(zMenu, ConsoleActionEvaluatesEachPartUpperCasedOnTheDefaultConsole)
{
    Start(kRunScript);
    // The lines are kept in a file-wide list, so it is emptied before the evaluator is added.
    s_consoleLines.clear();
    zcon.AddEvalFunc(ConsoleRecord);
    zCMenu* m = zCMenu::Create("M_RUN");
    EXPECT_EQ(RunWithKeys(m, {{15, HID_DOWN}, {16, HID_DOWN}, {18, HID_ENTER}}), 1);
    // The parameter "ztest a|zx||never" is cut at each "|" and evaluation stops at the first empty
    // part, so "never" does not reach the console.
    EXPECT_EQ(s_consoleLines, (std::vector<std::string>{"ZTEST A", "ZX"}));
}

TEST_F(zMenu, SubMenuClosingItsCallerLetsItReopenAfterwards)
{
    Start(kRunScript);
    static zCMenu* caller = nullptr;
    static int callerClosedWhileSubRan = 0;
    caller = zCMenu::Create("M_RUN");
    callerClosedWhileSubRan = 0;
    // The hook is called for the sub-menu as well as for the caller. It takes its reading only
    // while another menu is the active one, so the caller's reopening does not overwrite the
    // result.
    zCMenu::enterHook = [] {
        if (zCMenu::GetActive() != caller)
            callerClosedWhileSubRan = caller->IsScreenClosed() && !caller->GetWindow();
    };
    // Down three times to the sub-menu item, Enter; in the sub-menu Escape; back
    // in the caller Escape.
    EXPECT_EQ(RunWithKeys(caller, {{15, HID_DOWN}, {16, HID_DOWN}, {17, HID_DOWN}, {19, HID_ENTER},
                                   {60, HID_ESCAPE}, {100, HID_ESCAPE}}), 0);
    EXPECT_EQ(callerClosedWhileSubRan, 1);
    // The caller's action made the sub-menu and also destroys it, so the name is free again and
    // M_SUB can be created anew below.
    EXPECT_EQ(zCMenu::GetByName("M_SUB"), nullptr);      // destroyed after its run

    // Opening takes 5 frames for a bare window and 10 with items.
    zCMenu::renderHook = [] {
        zCMenu::RenderScreen();                         // items open as they are drawn
        ++*driverFrames();
    };
    zCMenu* empty = zCMenu::Create("M_EMPTY");
    *driverFrames() = 0;
    // Opened without Run, so the count holds the opening frames alone. These figures are why runs
    // send their first key at frame 8 to an empty menu and at 15 to one with items.
    empty->ScreenInit();
    EXPECT_EQ(*driverFrames(), 5);
    empty->ScreenDone();
    zCMenu* sub = zCMenu::Create("M_SUB");
    *driverFrames() = 0;
    sub->ScreenInit();
    EXPECT_EQ(*driverFrames(), 10);
    sub->ScreenDone();
}

// ScreenDone is left out on purpose: the destructor has to take the window off the screen and give
// back the items, otherwise the screen would keep a child whose menu is gone.
TEST_F(zMenu, DeletingAMenuWithItsScreenOpenTakesItsWindowDown)
{
    Start(kRunScript);
    zCMenu* m = zCMenu::Create("M_RUN");
    m->ScreenInit();
    ASSERT_EQ(zCView::s_screen->GetLastChild(), m->GetWindow());
    delete m;
    EXPECT_EQ(zCView::s_screen->GetFirstChild(), nullptr);
    EXPECT_EQ(zCMenuItem::GetRegistryCount(), 0);
}

TEST_F(zMenu, TheTimerFiresWithoutKeys)
{
    Start(kRunScript);
    zCMenu* m = zCMenu::Create("M_CLOCK");
    // 40 ms a frame over an interval of 100: the third frame after the opening.
    EXPECT_EQ(RunWithKeys(m, {}), 0);
    // 100 means the timer function ran exactly once. The run is over before frame 30, long before
    // the driver would send its own Escape at 400, so it was the timer event that ended it.
    EXPECT_EQ(EventsSeen(), 100);
    EXPECT_LT(driver.frame, 30);
}

} // namespace
