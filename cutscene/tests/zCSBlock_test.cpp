// ============================================================================
//  zCSBlock_test.cpp - cutscene blocks: text form, damage, timing, roles
// ============================================================================
#include "zAIManager.h"
#include "zCSTestKit.h"
#include "zTestSupport.h"
#include "zVob.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own scratch directory, player, log recorder, three managers and one empty
// call list. A test builds a block tree by hand or reads it from text, drives it with one manager
// or an array of them, and compares the recorded calls, the written text or the log with literal
// values. The members are built in the order written and destroyed in reverse, so the scratch
// directory is there before the player and outlives it.
class CutsceneBlock : public ::testing::Test {
protected:
    zCScratchRoot root{ "cs-block" };
    zCTestPlayer player;
    zCLogRecorder log;
    std::vector<zTCSCall> calls;
    zCAIManager m0, m1, m2;

    // Every block made here gets the address of the same call list, so the calls of several
    // children land in one list in the order they were made. The caller holds a raw pointer until
    // AppendChild hands it to a block. When deletions is given, it counts the recording blocks
    // that were destroyed.
    zCCSRecordingBlock* Rec(const char* name, float duration, int* deletions = nullptr)
    {
        return new zCCSRecordingBlock(&calls, name, duration, deletions);
    }
    // The order of the list matters: in an array of two or more, the manager at index i drives the
    // child at index i.
    static zCCSManagers Managers(std::initializer_list<zCAIManager*> list)
    {
        zCCSManagers managers;
        for (zCAIManager* m : list)
            managers.Append(m);
        return managers;
    }
};

// The parameters are added in list order, which is also their order in the command text and in the
// file. The command comes back as a raw pointer, so the caller passes it to AppendChild or wraps
// it in a unique_ptr.
zCCSAtomicBlock* Command(int id, std::initializer_list<zCCSDataType*> parameters)
{
    auto* block = new zCCSAtomicBlock(id);
    for (zCCSDataType* p : parameters)
        block->AddParameter(p);
    return block;
}

} // namespace

// ----------------------------------------------------------------------------
//  Commands and their text
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, CommandTextJoinsNameAndParametersWithNothingBetween)
{
    // The id -1 has no name, so the text falls back to UNKNOWN. The parameter texts "5" and "A"
    // are then set side by side without a separator, which gives UNKNOWN(5A).
    std::unique_ptr<zCCSAtomicBlock> unknown(Command(-1, { new zCCSInteger(5), new zCCSString("A") }));
    EXPECT_EQ(unknown->GetCommandText(), "UNKNOWN(5A)");
    EXPECT_TRUE(log.Contains("A: (zCCSPlayer::GetCommandString) unknown command ID!"));

    std::unique_ptr<zCCSAtomicBlock> wave(Command(2, { new zCCSFloat(0.5f) }));
    EXPECT_EQ(wave->GetCommandText(), "T_WAVE(0.5)");
    zCCSBlock block;
    EXPECT_EQ(block.GetCommandText(), "");
    // The release hands the command over to the block. A unique_ptr still holding it would delete
    // it a second time. The block has no command name of its own: its text is empty without
    // children and here becomes that of its child.
    block.AppendChild(wave.release());
    EXPECT_EQ(block.GetCommandText(), "T_WAVE(0.5)");
}

TEST_F(CutsceneBlock, CommandIdAndRoleBindingForgetTheQueuedMessage)
{
    zCCSAtomicBlock block(3);
    block.messageId = 7;
    // Reading the id is not a plain getter: it also sets messageId back to -1. Code that still
    // needs the queued message has to read messageId first.
    EXPECT_EQ(block.GetCommandID(), 3);
    EXPECT_EQ(block.messageId, -1);
    block.messageId = 7;
    zCCSManagers managers;
    zCCSVobs vobs;
    // Both arrays are empty, so no role can match, and the message is forgotten all the same. The
    // reset does not depend on a successful binding.
    block.BindRoles(managers, vobs);
    EXPECT_EQ(block.messageId, -1);
    block.SetDefaultParameters();
    ASSERT_EQ(block.GetNumParameters(), 1);
    EXPECT_EQ(block.GetParameter(0)->GetText(), "DefaultParameter");
}

TEST_F(CutsceneBlock, UnknownCommandNameBecomesAnEngineBlockWrittenAsUnknown)
{
    auto block = zCSReadText("zCCSBlock ()\r\n{\r\nzCCSAtomicBlock (AI_FLY)\r\n{\r\nINT (1);\r\n}\r\n}\r\n");
    EXPECT_TRUE(log.Contains("A: (zCCSPlayer::GetCommandID) Nieznana komenda"));
    ASSERT_TRUE(block->IsValid());
    ASSERT_EQ(block->GetNumChildren(), 1);
    EXPECT_EQ(block->GetChild(0)->GetCommandID(), -1);
    // Reading keeps the unknown command as a child with id -1 and its parameter intact. The name
    // AI_FLY itself is not kept, so writing the tree again puts UNKNOWN in its place.
    EXPECT_EQ(zCSWriteText(*block),
              "zCCSBlock ()\r\n{\r\nzCCSAtomicBlock (UNKNOWN)\r\n{\r\nINT (1);\r\n}\r\n}\r\n");
}

// ----------------------------------------------------------------------------
//  Text form
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, ThreeLevelTreeReadsBackToTheSameBytes)
{
    zCCSBlock top;
    top.SetRoleName("HERO");
    auto* scene = new zCCSBlock;
    scene->SetRoleName("ANTON");
    scene->AppendChild(Command(1, { new zCCSString("T_NOD"), new zCCSInteger(-3) }));
    // This command carries a float just small enough for the exponent form and a reference to a
    // vob by name. The position 1.5 belongs to the child's entry in the parent, not to the
    // command.
    scene->AppendChild(Command(2, { new zCCSFloat(0.05f), new zCCSComplex("HERO") }), 1.5f);
    auto* inner = new zCCSBlock;
    inner->AppendChild(Command(3, { new zCCSString("") }));
    scene->AppendChild(inner, 0.5f);
    top.AppendChild(scene);
    top.AppendChild(Command(0, { new zCCSString("Hallo"), new zCCSString("SVM_1") }), 0.5f);

    std::string first = zCSWriteText(top);
    // A block writes its role first and then its children. A position stands on a Pos line of its
    // own ahead of the child it belongs to, so a reader has to keep it until that child arrives.
    // Children at 0 get no Pos line, and the inner block, having no role, gets no Role line.
    EXPECT_EQ(first,
              "zCCSBlock ()\r\n{\r\nRole (HERO);\r\n"
              "zCCSBlock ()\r\n{\r\nRole (ANTON);\r\n"
              "zCCSAtomicBlock (AI_PLAYANI)\r\n{\r\nSTRING (T_NOD);\r\nINT (-3);\r\n}\r\n"
              "Pos (1.5);\r\nzCCSAtomicBlock (T_WAVE)\r\n{\r\nFLOAT (5.e-002);\r\nCLASS VOBSTRING (HERO);\r\n}\r\n"
              "Pos (0.5);\r\nzCCSBlock ()\r\n{\r\nzCCSAtomicBlock (T_BOW)\r\n{\r\nSTRING ();\r\n}\r\n}\r\n"
              "}\r\n"
              "Pos (0.5);\r\nzCCSAtomicBlock (AI_PLAYSND)\r\n{\r\nSTRING (Hallo);\r\nSTRING (SVM_1);\r\n}\r\n"
              "}\r\n");
    auto back = zCSReadText(first);
    ASSERT_TRUE(back->IsValid());
    // Comparing the second text with the first covers everything the writer puts out. The checks
    // after it look into the tree itself, for values such as the position 0.5 of the second child.
    EXPECT_EQ(zCSWriteText(*back), first);
    EXPECT_EQ(back->GetRoleName(), "HERO");
    EXPECT_EQ(back->GetChildEntry(1)->position, 0.5f);
    zCCSBlockBase* wave = back->GetChild(0)->GetChild(1);
    ASSERT_NE(wave, nullptr);
    // The second child of the scene is the T_WAVE command, so the static_cast holds, and its
    // parameter 1 follows the float. The dynamic_cast is needed because a plain string would
    // return the same text HERO. The vob stays null after reading, since the file holds only the
    // name.
    auto* ref = dynamic_cast<zCCSComplex*>(static_cast<zCCSAtomicBlock*>(wave)->GetParameter(1));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->GetText(), "HERO");
    EXPECT_EQ(ref->GetVob(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CutsceneBlock, PositionsAtOrBelowZeroWriteNoLineAndReadBackAsZero)
{
    zCCSBlock block;
    block.AppendChild(Command(2, {}), 0.0f);
    // A negative position does not survive the file: no Pos line is written for it, so -0.5 comes
    // back as 0. The third child at 0.05 shows that even a small positive value is kept.
    block.AppendChild(Command(3, {}), -0.5f);
    block.AppendChild(Command(3, {}), 0.05f);
    std::string text = zCSWriteText(block);
    EXPECT_EQ(text.find("Pos (-"), std::string::npos);
    EXPECT_NE(text.find("Pos (5.e-002);\r\n"), std::string::npos);
    auto back = zCSReadText(text);
    ASSERT_EQ(back->GetNumChildren(), 3);
    EXPECT_EQ(back->GetChildEntry(0)->position, 0.0f);
    EXPECT_EQ(back->GetChildEntry(1)->position, 0.0f);
    EXPECT_EQ(back->GetChildEntry(2)->position, 0.05f);
}

TEST(CutsceneLine, ValueIsTheSecondRunWithoutParentheses)
{
    // Parentheses split the line into runs, and empty runs do not count. "Pos (0.5);" gives "Pos
    // ", "0.5" and ";", so the value is 0.5. In "Role ();" nothing stands between the parentheses,
    // so the second run is the semicolon. "((x)(y))" has only the runs x and y, which makes y the
    // value. A line with fewer than two runs gives an empty value.
    struct { const char* line; const char* value; } cases[] = {
        { "Pos (0.5);", "0.5" }, { "Role ();", ";" }, { "Role (A B);", "A B" }, { "zCCSBlock ()", "" },
        { "((x)(y))", "y" }, { "Pos", "" }, { "", "" }, { "a(", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zCSLineValue(c.line), c.value) << c.line;
}

TEST_F(CutsceneBlock, EmptyRoleLineAndTrailingPosLineAreTakenAsWritten)
{
    // The lines end in \n alone here, and the reader takes them just like the \r\n that the writer
    // puts out.
    auto block = zCSReadText("zCCSBlock ()\n{\nRole ();\nzCCSAtomicBlock (T_BOW)\n{\n}\nPos (3);\n}\n");
    EXPECT_EQ(block->GetRoleName(), ";");
    ASSERT_EQ(block->GetNumChildren(), 1);                          // the last Pos positions no child
    EXPECT_EQ(block->GetChildEntry(0)->position, 0.0f);
}

TEST_F(CutsceneBlock, BinaryFormWritesIdsPositionsAndParameterLines)
{
    zCCSBlock block;
    block.AppendChild(Command(2, { new zCCSInteger(5) }), 0.5f);
    std::string bytes = zCSWriteText(block, 1);
    // The length 12 has to be given because the bytes contain zeros; a string built from the
    // literal alone would end at the first of them.
    std::string expected("\xff\xff\xff\xff" "\x00\x00\x00\x3f" "\x02\x00\x00\x00", 12);
    // The binary form still writes a parameter as its text line, the same one as in the text form.
    expected += "INT (5);\r\n";
    expected += std::string(8, '\0');
    EXPECT_EQ(bytes, expected);
}

// ----------------------------------------------------------------------------
//  Damaged texts
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, DeletedPlaceholderIsOneInvalidBlock)
{
    // The placeholder has no braces and still reads as one finished block. Callers must ask
    // IsValid, because an empty but valid block has no children either.
    auto block = zCSReadText("zCCSBlock (DELETED_FROM_LIB)\r\n");
    EXPECT_FALSE(block->IsValid());
    EXPECT_EQ(block->GetNumChildren(), 0);
}

TEST_F(CutsceneBlock, FileEndingInsideACommandKeepsItsParameters)
{
    // The text breaks off inside the second parameter. The piece "STRING (X" still becomes a
    // parameter, since the value runs from the parenthesis to the end of the line. The file name
    // given as second argument reappears in the log message, so a damaged file can be found.
    auto block = zCSReadText("zCCSBlock ()\r\n{\r\nzCCSAtomicBlock (T_WAVE)\r\n{\r\nINT (4);\r\nSTRING (X", "CUT.CS");
    EXPECT_TRUE(log.Contains("A: zCAtomicBlock : corrupt data in (CUT.CS)"));
    ASSERT_EQ(block->GetNumChildren(), 1);
    auto* command = static_cast<zCCSAtomicBlock*>(block->GetChild(0));
    ASSERT_EQ(command->GetNumParameters(), 2);
    EXPECT_EQ(command->GetParameter(0)->GetInt(), 4);
    EXPECT_EQ(command->GetParameter(1)->GetText(), "X");
}

TEST_F(CutsceneBlock, InvalidChildInvalidatesEveryParent)
{
    // In the first two cases the damage lies two levels below the outer block, so the invalid
    // state has to pass up through the middle one. The last case shows that a brace after the
    // placeholder's name does not turn it into a normal block.
    struct { const char* name; std::string text; } cases[] = {
        { "command without brace", "zCCSBlock ()\n{\nzCCSBlock ()\n{\nzCCSAtomicBlock (T_BOW)\n" },
        { "nested placeholder",    "zCCSBlock ()\n{\nzCCSBlock ()\n{\nzCCSBlock (DELETED_FROM_LIB)\n}\n}\n" },
        { "no brace at all",       "zCCSBlock ()\n" },
        { "placeholder and brace", "zCCSBlock (DELETED_FROM_LIB) {\n}\n" },
    };
    for (const auto& c : cases) {
        auto block = zCSReadText(c.text);
        EXPECT_FALSE(block->IsValid()) << c.name;
    }
}

TEST_F(CutsceneBlock, NestingBeyondTheLimitIsInvalidInsteadOfRecursing)
{
    // All blocks are opened first and then closed, so nest(2) is one block inside another. The
    // text is complete at any depth, which leaves the depth as the only reason for an invalid
    // result.
    auto nest = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "zCCSBlock ()\n{\n";
        for (int i = 0; i < levels; ++i)
            text += "}\n";
        return text;
    };
    EXPECT_TRUE(zCSReadText(nest(zCS_MAX_DEPTH))->IsValid());
    // This is checked between the two reads, so the message found later must come from the one
    // that is a single level too deep.
    EXPECT_FALSE(log.Contains("nested deeper"));
    EXPECT_FALSE(zCSReadText(nest(zCS_MAX_DEPTH + 1))->IsValid());
    EXPECT_TRUE(log.Contains("nested deeper"));
    EXPECT_FALSE(zCSReadText(nest(5000))->IsValid());
}

// ----------------------------------------------------------------------------
//  Children and their ownership
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, EntriesOwnTheirChildrenThroughGrowthAndRemoval)
{
    // The counter stands outside the inner scope because the block's destructor still writes to it
    // when that scope ends. One deletion comes from RemoveChild(3) and the other 39 from the
    // destructor, 40 in all.
    int deletions = 0;
    {
        zCCSBlock block;
        for (int i = 0; i < 40; ++i)                                // the array moves its entries twice
            block.AppendChild(Rec("X", 1.0f, &deletions), float(i));
        // Growing the array may move an entry but must not delete its child. An entry that deleted
        // its child after handing it on would already show up here.
        EXPECT_EQ(deletions, 0);
        // With 40 children the valid indices are 0 to 39. Removing at 40 or -1 changes nothing,
        // and lookups outside the range return null.
        block.RemoveChild(40);
        block.RemoveChild(-1);
        EXPECT_EQ(block.GetChild(40), nullptr);
        EXPECT_EQ(block.GetChildEntry(-1), nullptr);
        EXPECT_EQ(block.GetNumChildren(), 40);
        block.RemoveChild(3);
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(block.GetNumChildren(), 39);
    }
    EXPECT_EQ(deletions, 40);
}

TEST_F(CutsceneBlock, HasRoleLooksIntoChildrenOnlyWithoutARoleOfItsOwn)
{
    zCCSBlock top;
    auto* hero = new zCCSBlock;
    hero->SetRoleName("HERO");
    top.AppendChild(hero);
    EXPECT_EQ(top.HasRole("HERO"), 1);
    EXPECT_EQ(top.HasRole("hero"), 0);
    EXPECT_EQ(top.HasRole("HER"), 0);
    // Once the block has a role, that role alone decides, and the child playing HERO is no longer
    // found. Before this line the search went down to the child, with an exact, case-sensitive
    // comparison of the whole name.
    top.SetRoleName("ANTON");
    EXPECT_EQ(top.HasRole("HERO"), 0);
    EXPECT_EQ(top.HasRole("ANTON"), 1);
}

TEST_F(CutsceneBlock, InsertCommandAppendsThePlayersBlockAtZero)
{
    zCCSBlock block;
    block.InsertCommand(1);
    ASSERT_EQ(block.GetNumChildren(), 1);
    EXPECT_EQ(block.GetChildEntry(0)->position, 0.0f);
    EXPECT_EQ(block.GetChild(0)->GetCommandID(), 1);
}

// ----------------------------------------------------------------------------
//  Timing
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, DurationReachesTheLatestEnd)
{
    // A position counts in lengths of the first child, which lasts 2 seconds here. At 0.5 the
    // second child starts at 1 and ends at 2, level with the first. At 1.5 it starts at 3 and ends
    // at 4.
    struct { float position; float expected; } cases[] = { { 0.5f, 2.0f }, { 1.5f, 4.0f } };
    for (const auto& c : cases) {
        zCCSBlock block;
        block.AppendChild(Rec("A", 2.0f));
        block.AppendChild(Rec("B", 1.0f), c.position);
        EXPECT_EQ(block.GetDuration(), c.expected) << c.position;
    }
    EXPECT_EQ(zCCSBlock().GetDuration(), 0.0f);
}

TEST_F(CutsceneBlock, ChildStartsInTheFrameHoldingItsStartAndPlaysAfter)
{
    zCCSBlock block;
    block.AppendChild(Rec("A", 1.0f));
    block.AppendChild(Rec("B", 1.0f), 0.5f);
    block.AppendChild(Rec("C", 1.0f), 2.0f);
    block.Start(&m0);
    block.Play(&m0, 0.0f, 0.5f);
    block.Play(&m0, 0.5f, 1.0f);
    // B starts at 0.5 times A's length, so at 0.5. The frame that ends on this time starts it, and
    // the next frame, which begins on it, plays it without starting it again. The frame times are
    // passed on unchanged, not counted from the child's own start. C would start at 2.0, which no
    // frame reaches.
    std::vector<zTCSCall> expected = {
        { "A Start", &m0, 0.0f, 0.0f },
        { "A Play", &m0, 0.0f, 0.5f }, { "B Start", &m0, 0.0f, 0.0f },
        { "A Play", &m0, 0.5f, 1.0f }, { "B Play", &m0, 0.5f, 1.0f },
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(CutsceneBlock, ZeroLengthFirstChildStartsEveryChildAtOnce)
{
    zCCSBlock block;
    block.AppendChild(Rec("A", 0.0f), 0.0f);
    // B's start is 3.0 times A's length of 0, which is 0. The position therefore delays nothing,
    // and the first frame already plays B.
    block.AppendChild(Rec("B", 1.0f), 3.0f);
    block.Start(&m0);                                               // only exact 0.0 starts here
    block.Play(&m0, 0.0f, 0.1f);
    std::vector<zTCSCall> expected = {
        { "A Start", &m0, 0.0f, 0.0f }, { "A Play", &m0, 0.0f, 0.1f }, { "B Play", &m0, 0.0f, 0.1f },
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(CutsceneBlock, ManagerArraysDriveChildByIndexUnlessThereIsOne)
{
    zCCSBlock block;
    block.AppendChild(Rec("A", 1.0f));
    block.AppendChild(Rec("B", 1.0f));
    block.AppendChild(Rec("C", 1.0f));
    zCCSManagers one = Managers({ &m0 });
    zCCSManagers two = Managers({ &m1, &m2 });
    block.Start(one);
    block.Start(two);
    block.Play(two, 0.0f, 0.5f);
    // With one manager all three children start on m0. With two, A goes to m1 and B to m2, while C
    // has no manager at its index and is left out of both Start and Play.
    std::vector<zTCSCall> expected = {
        { "A Start", &m0, 0, 0 }, { "B Start", &m0, 0, 0 }, { "C Start", &m0, 0, 0 },
        { "A Start", &m1, 0, 0 }, { "B Start", &m2, 0, 0 },
        { "A Play", &m1, 0.0f, 0.5f }, { "B Play", &m2, 0.0f, 0.5f },
    };
    EXPECT_EQ(calls, expected);

    zCCSAtomicBlock command(2);
    command.Play(two, 0.0f, 0.5f);                                  // an engine command starts nothing
    EXPECT_EQ(command.IsFinished(two), 1);
}

TEST_F(CutsceneBlock, FinishedStopsAtTheFirstRunningChild)
{
    zCCSBlock block;
    auto* a = Rec("A", 1.0f);
    auto* b = Rec("B", 1.0f);
    auto* c = Rec("C", 1.0f);
    block.AppendChild(a);
    block.AppendChild(b);
    block.AppendChild(c);
    b->finished = 0;
    EXPECT_EQ(block.IsFinished(&m0), 0);
    // The asked counter is still 0, which shows that the query ended at B and never got as far as
    // C.
    EXPECT_EQ(c->asked, 0);

    zCCSManagers two = Managers({ &m1, &m2 });
    EXPECT_EQ(block.IsFinished(two), 0);
    b->finished = 1;
    c->finished = 0;                                                // beyond the managers: never started
    EXPECT_EQ(block.IsFinished(two), 1);
    zCCSManagers one = Managers({ &m0 });
    EXPECT_EQ(block.IsFinished(one), 0);                            // one manager started every child
    // A block without children has nothing to wait for. If it counted as running, a parent holding
    // it could not finish either.
    EXPECT_EQ(zCCSBlock().IsFinished(&m0), 1);
}

TEST_F(CutsceneBlock, UpdatePositionsPutsTheEarliestChildFirst)
{
    zCCSBlock block;
    block.AppendChild(Rec("A", 2.0f), 0.0f);
    // B starts at -0.5 times A's length, one second before A. Sorted and shifted, B is at 0 and A
    // one second later. Positions now count in lengths of B, which lasts 1 second, so A gets 1.0.
    block.AppendChild(Rec("B", 1.0f), -0.5f);
    block.UpdatePositions();
    EXPECT_EQ(static_cast<zCCSRecordingBlock*>(block.GetChild(0))->name, "B");
    EXPECT_EQ(block.GetChildEntry(0)->position, 0.0f);
    EXPECT_EQ(block.GetChildEntry(1)->position, 1.0f);
}

TEST_F(CutsceneBlock, UpdatePositionsWithAZeroLengthEarliestChildOnlyShifts)
{
    zCCSBlock block;
    block.AppendChild(Rec("A", 2.0f), 0.0f);
    // B becomes the first child but lasts 0 seconds, and dividing by that length would put
    // infinities or nan into the positions and so into the file. The stored positions are only
    // shifted by 0.5 instead: -0.5, 0 and 1.0 become 0, 0.5 and 1.5.
    block.AppendChild(Rec("B", 0.0f), -0.5f);
    block.AppendChild(Rec("C", 1.0f), 1.0f);
    block.UpdatePositions();
    EXPECT_EQ(static_cast<zCCSRecordingBlock*>(block.GetChild(0))->name, "B");
    EXPECT_EQ(block.GetChildEntry(0)->position, 0.0f);
    EXPECT_EQ(block.GetChildEntry(1)->position, 0.5f);
    EXPECT_EQ(block.GetChildEntry(2)->position, 1.5f);
    EXPECT_EQ(zCSWriteText(block).find("nan"), std::string::npos);
}

TEST_F(CutsceneBlock, RemovingAChildRepositionsTheRest)
{
    zCCSBlock block;
    block.AppendChild(Rec("A", 2.0f));
    block.AppendChild(Rec("B", 1.0f), 0.5f);
    block.AppendChild(Rec("C", 4.0f), 1.0f);
    // The stored positions 0.5 and 1.0 are both shifted by 0.5, which gives 0 and 0.5. From now on
    // they count in lengths of B, no longer of A.
    block.RemoveChild(0);                                           // B is first now, C half a B later
    EXPECT_EQ(static_cast<zCCSRecordingBlock*>(block.GetChild(0))->name, "B");
    EXPECT_EQ(block.GetChildEntry(0)->position, 0.0f);
    EXPECT_EQ(block.GetChildEntry(1)->position, 0.5f);
}

// ----------------------------------------------------------------------------
//  Roles
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, RolesBindToTheManagersOfVobsOfThatName)
{
    zCAIManager heroManager, antonManager;
    zCActorVob hero("HERO", &heroManager), anton("ANTON", &antonManager);
    // Each call builds a block with one child per role and lists of vobs and starting managers of
    // equal length, then returns the managers as BindRoles left them. A slot still holding its
    // starting manager was not bound. Only three starting managers exist, so a case may name at
    // most three vobs.
    auto run = [&](std::initializer_list<const char*> roles, std::initializer_list<zCVob*> vobList) {
        zCCSBlock block;
        for (const char* role : roles) {
            auto* child = Rec(role, 1.0f);
            child->role = role;
            block.AppendChild(child);
        }
        zCCSVobs vobs;
        zCCSManagers managers;
        zCAIManager* start[] = { &m0, &m1, &m2 };
        int i = 0;
        for (zCVob* v : vobList) {
            vobs.Append(v);
            managers.Append(start[i++]);
        }
        block.BindRoles(managers, vobs);
        return std::vector<zCAIManager*>(managers.array, managers.array + managers.GetNumInArray());
    };
    // The result is ordered by child, not by vob: hero is child 0, so its manager goes into slot 0
    // although its vob is second. Case does not matter here. No vob is called GHOST, so slot 1
    // keeps m1.
    EXPECT_EQ(run({ "hero", "GHOST" }, { &anton, &hero }), (std::vector<zCAIManager*>{ &heroManager, &m1 }));
    EXPECT_EQ(run({ "anton", "hero" }, { &hero, &anton }), (std::vector<zCAIManager*>{ &antonManager, &heroManager }));
    // The first child has no role, and then the second slot stays as it was too, although a vob
    // for hero exists.
    EXPECT_EQ(run({ "", "hero" }, { &hero, &anton }), (std::vector<zCAIManager*>{ &m0, &m1 }));
    // Three children stand against two managers, and nothing is bound, not even the two roles that
    // have a vob.
    EXPECT_EQ(run({ "hero", "anton", "x" }, { &hero, &anton }), (std::vector<zCAIManager*>{ &m0, &m1 }));
}

// ----------------------------------------------------------------------------
//  Dialogue lines
// ----------------------------------------------------------------------------
TEST_F(CutsceneBlock, DialogueLineBecomesSoundThenAnimation)
{
    // The animation comes from the second argument and the spoken text from the fourth. The second
    // line breaks off right after the quote that opens the text, so an error text takes its place,
    // while the animation is still used.
    struct { const char* line; const char* spoken; const char* anim; } cases[] = {
        { "AI_PlayAniSnd (self, \"T_NOD\", \"\", \"Hallo\");", "Hallo", "T_NOD" },
        { "AI_PlayAniSnd (self, \"T_NOD\", \"\", \"",          ";SYNTAX_ERROR: multiple line", "T_NOD" },
    };
    for (const auto& c : cases) {
        zCCSBlock block;
        block.ParseText(c.line);
        ASSERT_EQ(block.GetNumChildren(), 2) << c.line;
        // The zTEXT on the left is needed because two plain C strings cannot be joined with a plus
        // sign.
        EXPECT_EQ(block.GetChild(0)->GetCommandText(), zTEXT("AI_PLAYSND(") + c.spoken + ")");
        EXPECT_EQ(block.GetChild(1)->GetCommandText(), zTEXT("AI_PLAYANI(") + c.anim + ")");
    }
    zCCSBlock other;
    other.ParseText("AI_Output (self, other, \"X\");");
    EXPECT_EQ(other.GetNumChildren(), 0);
}
