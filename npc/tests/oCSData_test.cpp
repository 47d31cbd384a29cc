// ============================================================================
//  oCSData_test.cpp - the game's own cutscenes: the library of spoken lines in
//  both languages, and TEST03.CSS played by two characters against its golden
//  trace (tests/golden/test03_trace.txt; SKARBEL_WRITE_GOLDEN=1 writes it anew
//  after a deliberate change)
// ============================================================================
#include "oAI_NpcManager.h"
#include "oCSAI.h"
#include "oCSPlayer.h"
#include "oNpcSimKit.h"
#include "zCSDataType.h"
#include "zConfig.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kData = SKARBEL_DATA_DIR;
const std::string kGolden = SKARBEL_NPC_GOLDEN_DIR "/test03_trace.txt";

class GameCutscenes : public ::testing::Test {
protected:
    zCScratchRoot   root{ "npc-cutscenes" };
    zCLogRecorder   log;
    oTSimLog        trace;
    oCSimSound      sound{ &trace };
    CCSPlayer       player;

    void            SetUp() override
    {
        // The files have to be in the scratch folder before zconfig is pointed at it. copy_file
        // throws when a source is absent, which fails the test here and not later with an empty
        // library.
        for (const char* file : { "MINILIB_GER.CSS", "MINILIB_ENG.CSS", "TEST03.CSS" })
            std::filesystem::copy_file(kData + "/cutscenes/" + file, root.root + "/" + file);
        zconfig.InitDefault(root.root);
        zframeClock.Reset();
        zsound = &sound;
    }
    void            TearDown() override
    {
        // zsound is a global pointer to a member of this fixture, so it is cleared before the
        // member is destroyed.
        zsound = nullptr;
        zconfig.Clear();
        zframeClock.Reset();
    }
};

// Finds the spoken line of a library entry: its first child with command 2. The cast is unchecked
// and relies on that number. A null entry, or one without such a child, gives nullptr.
zCCSAtomicBlock* SoundOf(zCCSBlock* entry)
{
    for (int i = 0; entry && i < entry->GetNumChildren(); ++i)
        if (entry->GetChild(i)->GetCommandID() == 2)
            return static_cast<zCCSAtomicBlock*>(entry->GetChild(i));
    return nullptr;
}

} // namespace

TEST_F(GameCutscenes, EveryLibraryLineIsValidWithItsAnimationAndAnExistingWave)
{
    for (const char* lang : { "GER", "ENG" }) {
        player.SetLanguage(lang);
        int entries = 0;
        // The player keeps the position of this walk, so GetFirstLibraryBlock has to come before
        // GetNextLibraryBlock.
        for (zCCSBlock* entry = player.GetFirstLibraryBlock(); entry; entry = player.GetNextLibraryBlock()) {
            ++entries;
            EXPECT_TRUE(entry->IsValid());
            // ASSERT leaves the test at once, which protects the GetChild(1) below from an entry
            // with fewer children.
            ASSERT_EQ(entry->GetNumChildren(), 2) << entry->GetRoleName();
            EXPECT_EQ(entry->GetChild(1)->GetCommandID(), 3);   // the animation the loader adds
            zCCSAtomicBlock* say = SoundOf(entry);
            ASSERT_NE(say, nullptr);
            ASSERT_EQ(say->GetNumParameters(), 2);
            const std::string wave = say->GetParameter(1)->GetText();
            // The wave is named after language and role: role TEST03_1 in GER gives
            // GER_TEST03_1.WAV.
            EXPECT_EQ(wave, std::string(lang) + "_" + std::string(entry->GetRoleName()) + ".WAV");
            EXPECT_TRUE(std::filesystem::exists(kData + "/sound/speech/" + wave)) << wave;
        }
        // Without this count an empty library would pass, as the loop body would not run at all.
        EXPECT_EQ(entries, std::string(lang) == "GER" ? 28 : 1);
        EXPECT_EQ(player.FindLibraryBlock("TEST_HELLO"), 0);
    }
    // The other language's line of the same unit.
    player.SetLanguage("GER");
    // The escape ends after F6 because n is no hex digit. It stands for one byte, not a UTF-8
    // pair.
    const zTEXT german = "Hallo, Fremder. Sch\xF6n, dich hier zu sehen.";
    EXPECT_EQ(SoundOf(player.GetFirstLibraryBlock())->GetCommandText(), german);
    player.SetLanguage("ENG");
    EXPECT_EQ(player.GetLibraryFileName(), "MINILIB_ENG.CSS");
    EXPECT_EQ(SoundOf(player.GetFirstLibraryBlock())->GetCommandText(), "Hello, stranger. Good to see you here.");
    EXPECT_FALSE(log.Contains("Nieznana komenda"));
}

// ANTON gets the cutscene in frame 1 and BERTA in frame 10. What both do over 80 frames of 40 each
// is written to one text, which has to match the golden trace byte for byte.
TEST_F(GameCutscenes, Test03WaitsForBertaThenPlaysBothBlocksAndClearsTheQueues)
{
    oCSimNpc anton("ANTON", &trace), berta("BERTA", &trace, zVEC3(200, 0, 0));
    oCSimNpc* npcs[] = { &anton, &berta };
    anton.manager.QueuePlayCutscene("test03.CSS");
    std::ostringstream out;
    size_t logged = 0;
    for (int frame = 1; frame <= 80; ++frame) {
        // Queued before the frame is simulated, so frame 9 is the last in which ANTON waits alone.
        if (frame == 10)
            berta.manager.QueuePlayCutscene("test03.CSS");
        oSimFrame({ &anton, &berta }, 40.0f);
        // State of both characters after the frame; ANTON waiting in frame 9 reads "9 ANTON CS
        // []".
        for (oCSimNpc* npc : npcs)
            out << frame << " " << std::string(npc->GetName()) << (npc->inCutscene ? " CS" : " --") << " ["
                << npc->QueueText() << "]\n";
        // logged keeps its value between frames, so each trace entry is written once, under the
        // frame in which it appeared.
        for (; logged < trace.size(); ++logged)
            out << frame << " | " << trace[logged] << "\n";
        if (frame == 9) {
            // ANTON holds the cutscene, which waits for its cast.
            EXPECT_EQ(anton.inCutscene, 1);
            ASSERT_NE(anton.cutscene, nullptr);
            // A negative start time means the cutscene is held but has not begun.
            EXPECT_LT(anton.cutscene->startTime, 0.0f);
            EXPECT_EQ(anton.QueueText(), "");
        }
    }
    EXPECT_EQ(anton.inCutscene, 0);
    EXPECT_EQ(berta.inCutscene, 0);
    EXPECT_EQ(anton.QueueText(), "");
    EXPECT_EQ(berta.QueueText(), "");
    EXPECT_EQ(player.GetNumContexts(), 0);
    const std::string text = out.str();
    // These checks also run when the golden file is written, where the comparison below is
    // skipped.
    EXPECT_NE(text.find("ANTON walks to OC2"), std::string::npos);
    EXPECT_NE(text.find("play3D GER_TEST03_1.WAV at ANTON"), std::string::npos);
    EXPECT_NE(text.find("play3D GER_TEST03_2.WAV at BERTA"), std::string::npos);

    // Being set is enough; even the value 0 writes the file.
    if (getenv("SKARBEL_WRITE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << text;
        return;
    }
    std::ifstream in(kGolden, std::ios::binary);
    // Binary on both sides keeps line ends unchanged. An unreadable golden file gives an empty
    // string and so a failure.
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}
