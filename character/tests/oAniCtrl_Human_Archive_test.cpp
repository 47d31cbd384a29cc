// ============================================================================
//  oAniCtrl_Human_Archive_test.cpp - the controller in savegames
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include "zArchiver.h"
#include "zScratchRoot.h"

#include <cmath>
#include <limits>

namespace {

using H = oCAniCtrl_Human;

// Writes the fixture's controller to one file under a scratch root, from which each test reads
// back a second controller to compare. Objects read back belong to the test, which deletes them
// itself.
class oCAniCtrlArchiveTest : public oCAniCtrlTest {
protected:
    zCScratchRoot root;

    // The mode fields get five different values, so that two entries swapped in the archive would
    // show. They are set after Bind and directly, so the walk slots still belong to the stand that
    // binding chose.
    void Prepare()
    {
        npc->guild = 3;
        Bind({ "S_RUN", "S_WALK", "S_SWIM" });
        ctrl->walkMode = 4;
        ctrl->weaponMode = 2;
        ctrl->wmodeLast = 3;
        ctrl->wmodeSelect = 6;
        ctrl->changeWeapon = 1;
        ctrl->diveTime = 1234.5f;
    }
    // With npcFirst the character is already in the archive when the controller is written, so the
    // controller only refers back to it; otherwise it is written inside the controller. A failed
    // ASSERT here ends only this helper, and the calling test goes on.
    void Write(int mode, int saveGame, bool npcFirst)
    {
        zCArchiver arc;
        ASSERT_EQ(arc.OpenWriteFile("\\SAVE.SAV", mode, saveGame), 1);
        if (npcFirst)
            arc.WriteObject("character", npc);
        arc.WriteObject("ai", ctrl);
        ASSERT_EQ(arc.Close(), 1);
    }
};

TEST_F(oCAniCtrlArchiveTest, SavegameRoundTripBindsTheBackReferencedCharacter)
{
    Prepare();
    for (int mode : { zARC_MODE_BINARY, zARC_MODE_ASCII }) {
        Write(mode, 1, true);
        // This model lacks S_RUN, unlike the one written, so finding S_WALK in the current slot
        // below shows that the slots were chosen anew from the model read back.
        zCModel* readModel = oMakeTestModel({ "S_WALK", "S_SWIM" });
        oCTestNpc::modelForReading = readModel;
        zCArchiver arc;
        ASSERT_EQ(arc.OpenFile("\\SAVE.SAV"), 1);
        // Objects are read in the order they were written: the controller's reference needs the
        // character to be there first.
        zCObject* character = arc.ReadObject("character", nullptr);
        zCObject* ai = arc.ReadObject("ai", nullptr);
        EXPECT_FALSE(arc.HasReadError());
        arc.Close();
        auto* readNpc = dynamic_cast<oCTestNpc*>(character);
        auto* readCtrl = dynamic_cast<oCAniCtrl_Human*>(ai);
        ASSERT_NE(readNpc, nullptr) << mode;
        ASSERT_NE(readCtrl, nullptr) << mode;
        EXPECT_EQ(readCtrl->npc, readNpc);
        EXPECT_EQ(readCtrl->humanAI, readCtrl);
        EXPECT_EQ(readCtrl->model, readModel);
        EXPECT_EQ(oAniName(readCtrl->GetAni(H::ANI_S_SWIM)), "S_SWIM");     // the table was rebuilt
        EXPECT_EQ(readCtrl->walkMode, 4);
        EXPECT_EQ(readCtrl->weaponMode, 2);
        EXPECT_EQ(readCtrl->wmodeLast, 3);
        EXPECT_EQ(readCtrl->wmodeSelect, 6);
        EXPECT_EQ(readCtrl->changeWeapon, 1);
        EXPECT_EQ(readCtrl->diveTime, 1234.5f);
        // The slots are those of the stand the binding chose, not rebuilt for walk mode 4.
        EXPECT_EQ(oAniName(readCtrl->GetAni(H::CUR_WALK)), "S_WALK");
        // The controller is deleted first, then the character, then the model, as in the fixture's
        // destructor.
        delete readCtrl;
        delete readNpc;
        delete readModel;
    }
}

TEST_F(oCAniCtrlArchiveTest, ACharacterWrittenInsideTheControllerIsReadAndBound)
{
    Prepare();
    Write(zARC_MODE_BINARY, 1, false);
    zCArchiver arc;
    ASSERT_EQ(arc.OpenFile("\\SAVE.SAV"), 1);
    auto* readCtrl = dynamic_cast<oCAniCtrl_Human*>(arc.ReadObject("ai", nullptr));
    arc.Close();
    ASSERT_NE(readCtrl, nullptr);
    auto* readNpc = dynamic_cast<oCTestNpc*>(readCtrl->npc);
    ASSERT_NE(readNpc, nullptr);
    // The original is still alive, so a different address proves that a new character was created.
    EXPECT_NE(readNpc, npc);
    EXPECT_EQ(readCtrl->model, nullptr);                        // no model: only the character kept
    EXPECT_EQ(readCtrl->walkMode, 4);
    delete readCtrl;
    delete readNpc;
}

TEST_F(oCAniCtrlArchiveTest, APlainArchiveHoldsNoControllerEntries)
{
    Prepare();
    zCArchiver out;
    ASSERT_EQ(out.OpenWriteBuffer(zARC_MODE_ASCII), 1);
    out.WriteObject("ai", ctrl);
    zTEXT text;
    out.GetBufferString(text);
    out.Close();
    // The ASCII form keeps entry names readable, so searching for each name followed by "=" is
    // enough to show that it was not written.
    for (const char* entry : { "npc", "walkMode", "weaponMode", "wmodeLast", "wmodeSelect", "changeWeapon", "diveTime" })
        EXPECT_EQ(text.find(std::string(entry) + "="), std::string::npos) << entry << "\n" << text;

    // The character stands in the file just before the controller, yet the controller must come
    // back unbound: without the savegame flag no reference is stored. Its weaponMode is the
    // default 1, not the 2 that Prepare set.
    Write(zARC_MODE_ASCII, 0, true);
    zCArchiver in;
    ASSERT_EQ(in.OpenFile("\\SAVE.SAV"), 1);
    zCObject* character = in.ReadObject("character", nullptr);
    auto* readCtrl = dynamic_cast<oCAniCtrl_Human*>(in.ReadObject("ai", nullptr));
    in.Close();
    ASSERT_NE(readCtrl, nullptr);
    EXPECT_EQ(readCtrl->npc, nullptr);
    EXPECT_EQ(readCtrl->humanAI, nullptr);
    EXPECT_EQ(readCtrl->weaponMode, 1);
    delete readCtrl;
    delete character;
}

TEST_F(oCAniCtrlArchiveTest, ValuesOutOfRangeAreReportedAndTheDefaultsKept)
{
    // Each case spoils one field and keeps the others in range, so its report can come only from
    // that field. Infinity is expected to give the same report as NaN.
    struct Case {
        int walkMode, weaponMode, wmodeLast, wmodeSelect;
        float diveTime;
        const char* report;
    } cases[] = {
        { 9, 2, 0, 0, 5.0f, "walkMode 9 out of range" },
        { 1, -1, 0, 0, 5.0f, "weaponMode -1 out of range" },
        { 1, 2, 10, 0, 5.0f, "wmodeLast 10 out of range" },
        { 1, 2, 0, -3, 5.0f, "wmodeSelect -3 out of range" },
        { 1, 2, 0, 0, std::numeric_limits<float>::quiet_NaN(), "diveTime is not a number" },
        { 1, 2, 0, 0, std::numeric_limits<float>::infinity(), "diveTime is not a number" },
    };
    for (const Case& c : cases) {
        ctrl->walkMode = c.walkMode;
        ctrl->weaponMode = c.weaponMode;
        ctrl->wmodeLast = c.wmodeLast;
        ctrl->wmodeSelect = c.wmodeSelect;
        ctrl->diveTime = c.diveTime;
        Write(zARC_MODE_ASCII, 1, false);
        // Cleared after writing, so that the count below covers only this case's reading.
        log.Clear();
        zCArchiver in;
        ASSERT_EQ(in.OpenFile("\\SAVE.SAV"), 1);
        auto* readCtrl = dynamic_cast<oCAniCtrl_Human*>(in.ReadObject("ai", nullptr));
        in.Close();
        ASSERT_NE(readCtrl, nullptr);
        EXPECT_EQ(log.Count(c.report), 1) << c.report;
        // Both outcomes are accepted: for the first case 9 must turn into 0, while in the other
        // cases the written 1 may be kept or replaced by the default.
        EXPECT_TRUE(readCtrl->walkMode == c.walkMode || readCtrl->walkMode == 0) << c.report;
        EXPECT_TRUE(readCtrl->walkMode >= 0 && readCtrl->walkMode <= 5);
        EXPECT_TRUE(readCtrl->weaponMode >= 1 && readCtrl->weaponMode <= 3);
        EXPECT_TRUE(readCtrl->wmodeLast >= 0 && readCtrl->wmodeLast <= 9);
        EXPECT_TRUE(readCtrl->wmodeSelect >= 0 && readCtrl->wmodeSelect <= 9);
        EXPECT_TRUE(std::isfinite(readCtrl->diveTime));
        // Prepare was not called, so the controller written had no character bound; deleting a
        // null pointer does nothing.
        delete readCtrl->npc;
        delete readCtrl;
    }
}

} // namespace
