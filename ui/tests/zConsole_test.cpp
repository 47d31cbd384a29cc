// ============================================================================
//  zConsole_test.cpp - the console: keys, completion, evaluation, showing,
//  variables, instance editors and "SAVE"
// ============================================================================
#include "zInputTest.h"

#include "zParser.h"

namespace {

// The evaluators and the change callback are plain functions without a context argument, so they
// leave their traces in file-level vectors. SetUp empties these before each test. A test that
// evaluates several lines clears them itself where it counts the calls of one line alone.
std::vector<std::string> s_evaluated;

// Records each line it is offered, even one it declines, so the vector's size counts the calls. It
// claims "PING" with a reply and "ZX" without one; a return of 0 hands the line to the next
// evaluator.
int EvalRecord(const zTEXT& line, zTEXT& reply)
{
    s_evaluated.push_back(line);
    if (line == "PING")
        reply = "pong";
    return line == "PING" || line == "ZX";
}

// Declines each line, so the evaluators after it get their turn; the prefix tells its records from
// those of EvalRecord.
int EvalNever(const zTEXT& line, zTEXT&)
{
    s_evaluated.push_back("never:" + line);
    return 0;
}

std::vector<std::string> s_changed;
int Changed(const zTEXT& name)
{
    s_changed.push_back(name);
    return 0;
}

class zConsole : public zInputTest {
protected:
    void SetUp() override
    {
        zInputTest::SetUp();
        s_evaluated.clear();
        s_changed.clear();
    }
    // A console shown on the screen, with the focus and the keyboard hook.
    void ShowConsole(zCCommandConsole& c)
    {
        UpInput();
        c.SetDimension(8191, 2000);
        c.Show();
        // A failing ASSERT leaves only this helper, not the test that called it, which then runs
        // on with a console that is not ready.
        ASSERT_TRUE(c.IsVisible());
        ASSERT_EQ(zCCommandConsole::s_focused, &c);
    }
    // Turns text into key presses on a layout where "=" is Shift+0. A character without a branch
    // is skipped silently, so a test that needs another one must add it here first.
    static void Type(const char* text)
    {
        for (const char* p = text; *p; ++p) {
            if (*p >= 'a' && *p <= 'z')
                Press(HID_A + (*p - 'a'));
            else if (*p >= 'A' && *p <= 'Z')
                Shifted(HID_A + (*p - 'A'));
            else if (*p == ' ')
                Press(HID_SPACE);
            else if (*p >= '1' && *p <= '9')
                Press(HID_1 + (*p - '1'));
            else if (*p == '0')
                Press(HID_0);
            else if (*p == '=')
                Shifted(HID_0);
            else if (*p == '.')
                Press(HID_PERIOD);
        }
        // One pump serves the whole text and also delivers keys pressed before the call. After a
        // bare Press, a test must pump itself before it looks at the result.
        Pump();
    }
};

TEST_F(zConsole, CompletesWordByWordAndOnlyWhenEveryWordCompletes)
{
    // The commands are registered in mixed case on purpose: matching ignores case, and a completed
    // word comes out in lower case with a blank behind it.
    zCCommandConsole c;
    c.Register("show ways", "the way net");
    c.Register("SHOW BOXES", "bounding boxes");
    c.Register("shot", "");
    struct Case {
        const char* typed;
        const char* line;
    } cases[] = {
        {"s", "s"},                                 // SHOW and SHOT: two candidates
        {"sho", "sho"},
        {"show", "show "},
        {"show w", "show ways "},
        {"show b", "show boxes "},
        {"show x", "show x"},
        {"SHOT", "shot "},
        {"x", "x"},
    };
    // "show b" has a single candidate for its second word and becomes "show boxes ". "show x"
    // stays as it is, without even a blank added, because its second word matches nothing.
    for (const Case& k : cases) {
        zTEXT line = k.typed;
        c.AutoComplete(line);
        EXPECT_EQ(line, k.line) << k.typed;
    }
}

TEST_F(zConsole, TypedKeysCompleteAndEnterEvaluatesUpperCased)
{
    zCCommandConsole c;
    c.Register("show ways", "");
    c.Register("show boxes", "");
    c.AddEvalFunc(EvalRecord);
    ShowConsole(c);
    // Both commands start with the same word, so one letter is enough: candidates are counted as
    // words, not as entries.
    Type("s");
    EXPECT_EQ(c.GetInput(), "show ");
    Type("w");
    EXPECT_EQ(c.GetInput(), "show ways ");
    // Delete empties the whole line. The "s" typed next completes to "show " again, and the "x"
    // then finds no candidate and stays as typed.
    Press(HID_DELETE);
    Type("sx");
    EXPECT_EQ(c.GetInput(), "show x");
    Press(HID_ENTER);
    Pump();
    // The evaluators see the line in upper case, although the input shows it in lower case.
    EXPECT_EQ(s_evaluated, (std::vector<std::string>{"SHOW X"}));
    EXPECT_EQ(c.GetInput(), "");
    EXPECT_EQ(c.GetLastCommand(), "SHOW X");
    Press(HID_ENTER);                               // empty: nothing evaluated, last command kept
    Pump();
    EXPECT_EQ(s_evaluated.size(), 1u);
    EXPECT_EQ(c.GetLastCommand(), "SHOW X");
    // Insert brings the last command back into the input, in lower case again; Backspace then
    // takes off one character only.
    Press(HID_INSERT);
    Pump();
    EXPECT_EQ(c.GetInput(), "show x");
    Press(HID_BACKSPACE);
    Pump();
    EXPECT_EQ(c.GetInput(), "show ");
}

TEST_F(zConsole, ShuttingTheViewsDownDropsTheConsolesViewAndKeepsItsLines)
{
    zCCommandConsole c;
    c.Register("show ways", "");
    c.AddEvalFunc(EvalRecord);
    ShowConsole(c);

    zCView::ShutdownViews();                        // frees the font set the view took its font from
    EXPECT_EQ(c.GetView(), nullptr);
    EXPECT_FALSE(c.IsVisible());
    EXPECT_EQ(zCCommandConsole::s_focused, nullptr);
    // Entries and evaluators belong to the console and not to its view, so they outlive the
    // shutdown and need no second registration.
    EXPECT_EQ(c.GetEntryCount(), 1);
    EXPECT_EQ(c.GetEvalCount(), 1);

    zCView::StartupViews();                         // the next engine's run: a new view, a live font
    ShowConsole(c);
    Type("ping");
    Press(HID_ENTER);
    Pump();
    EXPECT_EQ(s_evaluated, (std::vector<std::string>{"PING"}));
    EXPECT_EQ(c.GetReply(), "pong");
}

TEST_F(zConsole, QTypesAndTheCloseKeysHide)
{
    zCCommandConsole c;
    c.SetAutoCompletion(0);
    ShowConsole(c);
    Type("q");
    // Letters typed with or without Shift are plain text here: neither form of Q closes the
    // console.
    Type("Q");
    EXPECT_EQ(c.GetInput(), "qQ");
    EXPECT_TRUE(c.IsVisible());
    for (int key : {HID_ESCAPE, HID_F2}) {
        // The key of the round before has hidden the console, so each round shows it again.
        c.Show();
        c.SetChangedFunc(Changed);
        Press(key);
        Pump();
        EXPECT_FALSE(c.IsVisible()) << key;
        EXPECT_EQ(zCCommandConsole::s_focused, nullptr);
    }
    c.Show();
    // The key is injected by hand because it has to stay down while A is pressed; it must be
    // released below, or it would still count as held.
    hostInjectKey(224, TRUE);                       // with Ctrl held nothing is handled
    Press(HID_A);
    Pump();
    hostInjectKey(224, FALSE);
    Pump();
    // The unchanged text also shows that the input survives hiding and showing.
    EXPECT_EQ(c.GetInput(), "qQ");
}

TEST_F(zConsole, EvaluatorsRunInOrderAtMostFourteenAndUnhandledLinesGetNoReply)
{
    zCCommandConsole c;
    // Only an empty line returns 0; a line that no evaluator handles still returns 1, as "NOBODY"
    // does below.
    EXPECT_EQ(c.Evaluate(""), 0);
    for (int i = 0; i < 13; ++i)
        c.AddEvalFunc(EvalNever);
    c.AddEvalFunc(EvalRecord);
    c.AddEvalFunc(EvalRecord);                      // the fifteenth is ignored
    EXPECT_EQ(c.GetEvalCount(), 14);
    EXPECT_EQ(c.Evaluate("PING"), 1);
    EXPECT_EQ(s_evaluated.size(), 14u);
    EXPECT_EQ(c.GetReply(), "pong");
    s_evaluated.clear();
    // "PING" stops at the fourteenth evaluator and so could not reveal a fifteenth. This line is
    // declined by all of them, so its 14 calls prove that the extra one was dropped. The earlier
    // "pong" must be gone as well.
    EXPECT_EQ(c.Evaluate("NOBODY"), 1);
    EXPECT_EQ(c.GetReply(), "");
    EXPECT_EQ(s_evaluated.size(), 14u);
}

TEST_F(zConsole, AutoSizedConsoleShowsWhatFitsAndScrolls)
{
    UpInput();
    std::vector<uint8_t> bytes = zMakeBitFont(12, {{'A', 6}}, 3);
    zCBitmapFont font;
    ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "TEST.FON"));
    zCView::s_screen->SetFont(&font);
    zCCommandConsole c(0, 0, "VARIABLES");
    // Sized once and never grown, since the console keeps working on the addresses of the
    // elements.
    std::vector<int> values(200, 7);
    for (int i = 0; i < 200; ++i)
        c.RegisterVariable("", "V" + std::to_string(i), zCON_TYPE_INT, &values[size_t(i)]);
    c.Show();
    const int h = zCView::s_screen->GetFontHeight();
    ASSERT_GT(h, 0);
    // The screen is 8192 units high, and three rows are kept back from the entries. With a font
    // height of 200, 8192 / 200 gives 40 rows, so 37 entries show and the console is 8000 high.
    EXPECT_EQ(c.GetRowsShown(), 8192 / h - 3);
    EXPECT_EQ(c.GetHeight(), h * (c.GetRowsShown() + 3));
    Press(HID_PGDN);
    Press(HID_PGDN);
    Press(HID_PGUP);
    Pump();
    // Each key moves the list by one entry: two down and one up leave 1. The two further presses
    // below would reach -1, but the offset stops at 0.
    EXPECT_EQ(c.GetScrollOffset(), 1);
    Press(HID_PGUP);
    Press(HID_PGUP);
    Pump();
    EXPECT_EQ(c.GetScrollOffset(), 0);
}

TEST_F(zConsole, HidingPassesTheFocusToAnotherOpenConsole)
{
    UpInput();
    zCCommandConsole a, b;
    a.SetDimension(4000, 1000);
    b.SetDimension(4000, 1000);
    a.Show();
    b.Show();
    EXPECT_EQ(zCCommandConsole::s_focused, &b);
    // Only the focused console has a key handler on its view; showing b took it from a, and hiding
    // b gives it back.
    EXPECT_EQ(a.GetView()->GetKeyHandler(), nullptr);
    b.Hide();
    EXPECT_EQ(zCCommandConsole::s_focused, &a);
    EXPECT_NE(a.GetView()->GetKeyHandler(), nullptr);
}

// ---- Variables --------------------------------------------------------------------------------------------------
TEST_F(zConsole, AssignmentLinesSetVariablesOfEveryKind)
{
    zCCommandConsole c;
    int count = 3;
    float speed = 1.0f;
    zTEXT title = "old";
    zTEXT pointed = "was";
    zTEXT* pointer = &pointed;
    zTEXT* none = nullptr;
    c.RegisterVariable("how many", "count", zCON_TYPE_INT, &count);
    c.RegisterVariable("", "speed", zCON_TYPE_FLOAT, &speed);
    c.RegisterVariable("", "title", zCON_TYPE_STRING, &title);
    // A STRINGP variable is registered by the address of a pointer, and the assignment writes
    // through it into the text. With a null pointer the line is still consumed and reported as a
    // change, but nothing is written.
    c.RegisterVariable("", "pointed", zCON_TYPE_STRINGP, &pointer);
    c.RegisterVariable("", "none", zCON_TYPE_STRINGP, &none);
    c.AddEvalFunc(EvalRecord);
    c.SetChangedFunc(Changed);
    EXPECT_EQ(c.GetEditMode(), 1);
    struct Case {
        const char* line;
        int count;
        float speed;
        const char* title;
        const char* pointed;
        bool changed;
    } cases[] = {
        {"COUNT = 12", 12, 1.0f, "old", "was", true},
        {"COUNT = 7X", 7, 1.0f, "old", "was", true},
        {"COUNT = X", 0, 1.0f, "old", "was", true},
        {"SPEED = 0.5", 0, 0.5f, "old", "was", true},
        {"TITLE =  TWO  WORDS ", 0, 0.5f, "TWO  WORDS ", "was", true},
        {"POINTED = NEW", 0, 0.5f, "TWO  WORDS ", "NEW", true},
        {"NONE = X", 0, 0.5f, "TWO  WORDS ", "NEW", true},
        {"COUNT=5", 0, 0.5f, "TWO  WORDS ", "NEW", false},     // no blank: the evaluators get it
        {"UNKNOWN = 5", 0, 0.5f, "TWO  WORDS ", "NEW", false},
    };
    // The rows build on one another, so each expects the values left by those before it. Numbers
    // are read as far as they go: "7X" gives 7 and "X" gives 0, both reported as changes. A text
    // loses its leading blanks but keeps the inner and trailing ones.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        s_changed.clear();
        s_evaluated.clear();
        EXPECT_EQ(c.Evaluate(k.line), 1);
        EXPECT_EQ(count, k.count);
        EXPECT_EQ(speed, k.speed);
        EXPECT_EQ(title, k.title);
        EXPECT_EQ(pointed, k.pointed);
        EXPECT_EQ(s_changed.size(), k.changed ? 1u : 0u);
        EXPECT_EQ(s_evaluated.size(), k.changed ? 0u : 1u);
    }
    zTEXT line = "cou";
    c.AutoComplete(line);
    // A variable completes with " = " behind its name, the blanks included that an assignment
    // needs.
    EXPECT_EQ(line, "count = ");
}

// ---- Script instances ------------------------------------------------------------------------------------------
struct zTEditedBlock {                      // class C_EDITED
    int32_t         level;
    float           scale;
    zSTRINGSLOT     label;
    int32_t         onUse;
};
// The parser compares the script class with this size, so the members must follow C_EDITED in
// order and kind: three of 4 bytes and a string slot of 16.
static_assert(sizeof(zTEditedBlock) == 28);

// The second instance is there to show that saving the first leaves its neighbour alone.
const char kEditedSource[] =
    "class C_EDITED\n"
    "{\n"
    "    var int     level;\n"
    "    var float   scale;\n"
    "    var string  label;\n"
    "    var func    onUse;\n"
    "};\n"
    "func void Use_Nothing () {};\n"
    "instance EDITED_ONE (C_EDITED)\n"
    "{\n"
    "    level = 3;\n"
    "    scale = 0.5;\n"
    "    label = \"first\";\n"
    "    onUse = Use_Nothing;\n"
    "};\n"
    "instance EDITED_TWO (C_EDITED)\n"
    "{\n"
    "    level = 9;\n"
    "};\n";

TEST_F(zConsole, InstanceEditorListsMappedMembersAndSaveWritesTheSource)
{
    zCScratchRoot root;
    // The size less one keeps the literal's closing zero byte out of the file.
    root.Put("EDITED.D", std::vector<uint8_t>(kEditedSource, kEditedSource + sizeof(kEditedSource) - 1));
    UpInput();
    auto parse = [](zCScriptParser& p) {
        ASSERT_EQ(p.Parse("EDITED.D"), 0);
        p.Link();
        ASSERT_TRUE(p.CheckClassSizeByName("C_EDITED", sizeof(zTEditedBlock)));
    };
    zCScriptParser parser(100);
    parse(parser);
    zTEditedBlock one = {};
    zTEXT name = "EDITED_ONE";
    ASSERT_TRUE(parser.CreateInstanceByName(name, &one));

    zCCommandConsole c(0, 0, "");
    c.SetParser(&parser);
    // A function's symbol is no instance: the call returns 0 and adds no entries.
    EXPECT_EQ(c.EditInstanceByIndex(parser.GetIndex("Use_Nothing"), &one), 0);
    EXPECT_EQ(c.GetEntryCount(), 0);
    ASSERT_EQ(c.EditInstance("EDITED_ONE", &one), 1);
    EXPECT_EQ(c.GetTitle(), "EDITED_ONE(C_EDITED)");
    std::vector<std::string> names;
    for (const zCConsoleEntry* e = c.GetFirstEntry(); e; e = e->next)
        names.push_back(e->name);
    // The function member onUse is left out of the list; the others appear in the order of the
    // class.
    EXPECT_EQ(names, (std::vector<std::string>{"LEVEL", "SCALE", "LABEL"}));
    EXPECT_EQ(zCCommandConsole::s_focused, &c);

    EXPECT_EQ(c.Evaluate("LEVEL = 12"), 1);
    EXPECT_EQ(c.Evaluate("LABEL = NEW LABEL"), 1);
    EXPECT_EQ(one.level, 12);
    EXPECT_EQ(one.label.Get(), "NEW LABEL");
    EXPECT_EQ(c.Evaluate("WHATEVER"), 1);           // consumed without a reply
    EXPECT_EQ(c.GetReply(), "");
    EXPECT_EQ(c.Evaluate("SAVE"), 1);
    EXPECT_EQ(c.GetReply(), "Saved,");

    // A fresh parser reads the file again, so the values below come from the saved source and not
    // from the first parser's memory.
    zCScriptParser again(100);
    parse(again);
    zTEditedBlock reread = {}, two = {};
    zTEXT n1 = "EDITED_ONE", n2 = "EDITED_TWO";
    ASSERT_TRUE(again.CreateInstanceByName(n1, &reread));
    ASSERT_TRUE(again.CreateInstanceByName(n2, &two));
    EXPECT_EQ(reread.level, 12);
    EXPECT_EQ(reread.label.Get(), "NEW LABEL");
    EXPECT_EQ(reread.scale, 0.5f);
    EXPECT_EQ(two.level, 9);

    // Without a parser "SAVE" is still consumed and returns 1; only the reply tells of the
    // failure.
    c.SetParser(nullptr);
    EXPECT_EQ(c.Evaluate("SAVE"), 1);
    EXPECT_EQ(c.GetReply(), "Save failed.");
    // The focus is static and outlives the test, while the console that took it is local.
    zCCommandConsole::ResetFocus();
}

} // namespace
