// ============================================================================
//  oAIHuman_Swim_test.cpp - the player's keys while swimming and diving
// ============================================================================
#include "oAIHumanControlKit.h"

#include <cmath>

namespace {

// All three tests pass this list to MakeNpc, so a loop that a case plays, or a transition or turn
// it expects, has to be named here as well. A new case with another animation needs a new entry
// first.
const std::vector<std::string> kSwimAnis = {
    "S_SWIM", "S_SWIMF", "S_SWIMB", "S_DIVE", "S_DIVEF", "T_SWIM_2_DIVE", "T_SWIMF_2_DIVE", "T_DIVE_2_DIVEF",
    "T_DIVEF_2_DIVE", "T_SWIMF_2_WALKWL", "T_SWIMB_2_WALKWBL", "T_SWIMF_2_SWIM", "T_SWIMB_2_SWIM", "T_SWIM_2_SWIMF",
    "T_SWIMTURNL", "T_SWIMTURNR", "T_DIVETURNL", "T_DIVETURNR", "S_RUN", "S_WALK",
};

using oCSwimTest = oCAIHumanControlTest;

// Holding Alt while floating starts one dive; the next starts only after
// Alt went up again.
TEST_F(oCSwimTest, HoldingAltWhileFloatingStartsOneDive)
{
    oCRecordingNpc* npc = MakeNpc(kSwimAnis);
    oCAIHuman* ai = AI(npc);
    ai->SetWalkMode(oCAniCtrl_Human::WALKMODE_SWIM);
    ai->waterLevel = 2;
    // The instance is looked up once, before the loop, so that all frames ask the same one whether
    // the dive is running.
    zCModelAniInst* dive = Model(npc)->GetAniInst("T_SWIM_2_DIVE");
    // One row is one frame: whether Alt is down, and whether a dive must start. Frames 0 to 2 hold
    // Alt and only frame 0 dives; frame 3 lets go, so frame 4 dives again.
    const struct { bool alt; bool dives; } kFrames[] = {
        { true, true }, { true, false }, { true, false }, { false, false }, { true, true },
    };
    int frame = 0;
    for (const auto& f : kFrames) {
        // The character is put back to floating before each frame. Otherwise the dive begun in
        // frame 0 would still be active in frame 1, and the check could not tell a running dive
        // from a new one. What the AI remembers of Alt is left alone, and that memory is what the
        // test is after.
        Model(npc)->StopAniInst(dive);
        Play(npc, "S_SWIM");
        ai->SetWalkMode(oCAniCtrl_Human::WALKMODE_SWIM);
        Keys({});
        if (f.alt)
            Keys({ oCAIHuman::KEY_ALT });
        ai->SwimDiveControl();
        EXPECT_EQ(dive->IsActive(), f.dives) << "frame " << frame;
        EXPECT_EQ(ai->walkMode, f.dives ? oCAniCtrl_Human::WALKMODE_DIVE : oCAniCtrl_Human::WALKMODE_SWIM) << frame;
        // A dive changes walkMode within the call that starts it, but moveState lags behind: in
        // frame 0 the pair is WALKMODE_DIVE and zMV_STATE_SWIM.
        EXPECT_EQ(ai->moveState, zMV_STATE_SWIM) << frame;
        frame++;
    }
    EXPECT_EQ(cam->GetMode(), "CAMMODSWIM");
    delete npc;
}

// The water lets go of the character and the surface takes a diver back.
TEST_F(oCSwimTest, TheLoopsFollowTheWaterDepthAndTheSurface)
{
    enum { SWIM = oCAniCtrl_Human::WALKMODE_SWIM, DIVE = oCAniCtrl_Human::WALKMODE_DIVE,
           WATER = oCAniCtrl_Human::WALKMODE_WATER };
    // The first five columns set the scene, the last three are the result. The surface is set to 0
    // below, so headY 10 is a head above water and -10 one under it. Water level 1 ends in wading
    // whatever the loop, while level 2 keeps the character swimming or diving. An empty camera
    // text means that the mode is not checked.
    const struct {
        const char* loop; int walkMode; int waterLevel; float headY; std::initializer_list<int> keys;
        const char* expectAni; int expectWalkMode; const char* expectCamera;
    } kCases[] = {
        // a diver whose head breaks the surface floats
        { "S_DIVEF", DIVE, 2, 10.0f, { oCAIHuman::KEY_ALT }, "S_SWIM", SWIM, "" },
        // under water without Alt (or without room ahead) the forward dive stops
        { "S_DIVEF", DIVE, 2, -10.0f, { oCAIHuman::KEY_ALT }, "T_DIVEF_2_DIVE", DIVE, "" },
        { "S_DIVEF", DIVE, 1, -10.0f, {}, "T_SWIMF_2_WALKWL", WATER, "" },
        // swimming into wading depth stands up and walks
        { "S_SWIMF", SWIM, 1, 10.0f, { oCAIHuman::KEY_UP }, "T_SWIMF_2_WALKWL", WATER, "CAMMODNORMAL" },
        { "S_SWIMF", SWIM, 2, 10.0f, { oCAIHuman::KEY_ALT }, "T_SWIMF_2_DIVE", DIVE, "CAMMODSWIM" },
        { "S_SWIMF", SWIM, 2, 10.0f, {}, "T_SWIMF_2_SWIM", SWIM, "CAMMODSWIM" },
        { "S_SWIMB", SWIM, 1, 10.0f, { oCAIHuman::KEY_DOWN }, "T_SWIMB_2_WALKWBL", WATER, "CAMMODNORMAL" },
        { "S_SWIMB", SWIM, 2, 10.0f, {}, "T_SWIMB_2_SWIM", SWIM, "" },
        { "S_DIVE", DIVE, 1, -10.0f, {}, "T_SWIMF_2_WALKWL", WATER, "CAMMODDIVE" },
    };
    for (const auto& c : kCases) {
        delete cam;                                             // a camera in no mode yet
        // With a new camera and a new NPC per case, a mode or animation left by the case before
        // cannot satisfy this one.
        cam = new zCAICamera;
        oCRecordingNpc* npc = MakeNpc(kSwimAnis);
        oCAIHuman* ai = AI(npc);
        ai->SetWalkMode(c.walkMode);
        Play(npc, c.loop);
        ai->waterLevel = c.waterLevel;
        ai->headY = c.headY;
        ai->waterY = 0.0f;
        Keys(c.keys);
        ai->SwimDiveControl();
        const std::string what = std::string(c.loop) + " at level " + std::to_string(c.waterLevel);
        EXPECT_TRUE(Active(npc, c.expectAni)) << what << " should play " << c.expectAni;
        EXPECT_EQ(ai->walkMode, c.expectWalkMode) << what;
        if (*c.expectCamera) {
            EXPECT_EQ(cam->GetMode(), c.expectCamera) << what;
        }
        delete npc;
    }
}

// Up and Down pitch a hovering diver by 0.1 degrees a millisecond, never
// beyond 80 degrees; Left and Right turn it and bank into the turn.
TEST_F(oCSwimTest, ADiverPitchesWithin80DegreesAndBanksIntoTurns)
{
    oCRecordingNpc* npc = MakeNpc(kSwimAnis);
    oCAIHuman* ai = AI(npc);
    ai->SetWalkMode(oCAniCtrl_Human::WALKMODE_DIVE);
    ai->waterLevel = 2;
    Play(npc, "S_DIVE");
    // The y of a view vector of length 1 is the sine of the pitch: 0.5 gives 30 degrees. The clamp
    // is needed because rounding can push y slightly past 1, where asin returns NaN. 57.29578
    // turns radians into degrees.
    auto pitch = [&] { return std::asin(std::clamp(npc->GetWorldAtVector().y, -1.0f, 1.0f)) * 57.29578f; };
    for (int key : { oCAIHuman::KEY_UP, oCAIHuman::KEY_DOWN }) {
        float extreme = 0.0f;
        Keys({ key });
        // At 4 degrees a frame, Up needs 20 frames from level to 80 degrees and Down needs 40 from
        // one limit to the other, so 60 frames reach the limit both ways and then press against
        // it.
        for (int frame = 0; frame < 60; frame++) {
            ai->SwimDiveControl();
            EXPECT_LE(std::fabs(pitch()), 80.01f) << "frame " << frame;
            // Taken after the step, so Down's first frame already counts as about 76. The 79.9
            // below can then be passed only at the opposite limit, not by the pitch that Up left
            // behind.
            extreme = std::max(extreme, std::fabs(pitch()));
        }
        EXPECT_GT(extreme, 79.9f) << "the diver reaches the limit";
    }
    EXPECT_EQ(ai->moveState, zMV_STATE_DIVE);
    EXPECT_EQ(cam->GetMode(), "CAMMODDIVE");

    npc->SetWorldPosition(zVEC3(0.0f));
    // The diver still points steeply down from the loop above. The turn is measured in the
    // horizontal plane, so it starts from a level view.
    ai->vob->MakeUpright();
    const zVEC3 before = npc->GetWorldAtVector();
    Keys({ oCAIHuman::KEY_LEFT });
    ai->SwimDiveControl();
    const zVEC3 after = npc->GetWorldAtVector();
    // Cross and dot product of the horizontal parts give the signed angle between the two
    // headings, whatever their lengths. The sign is dropped below, so the amount is tested here
    // and the direction by the bank target and the turn animation.
    const float turned = std::atan2(before.x * after.z - before.z * after.x, before.x * after.x + before.z * after.z);
    EXPECT_NEAR(std::fabs(turned) * 57.29578f, 4.0f, 0.01f) << "0.1 degrees a millisecond at 40 ms";
    EXPECT_EQ(ai->bankTarget, 1.0f);
    EXPECT_TRUE(Active(npc, "T_DIVETURNL"));
    Keys({ oCAIHuman::KEY_RIGHT });
    ai->SwimDiveControl();
    EXPECT_EQ(ai->bankTarget, -1.0f);
    Keys({});
    ai->SwimDiveControl();
    EXPECT_EQ(ai->bankTarget, 0.0f);

    ai->SetWalkMode(oCAniCtrl_Human::WALKMODE_SWIM);
    Play(npc, "S_SWIM");
    Keys({ oCAIHuman::KEY_RIGHT });
    ai->SwimDiveControl();
    // The target was already 0 before this call, so the check shows that Right leaves it alone in
    // swim mode.
    EXPECT_EQ(ai->bankTarget, 0.0f) << "swimmers do not bank";
    EXPECT_TRUE(Active(npc, "T_SWIMTURNR"));
    delete npc;
}

// Ctrl+Up while floating takes the focused item (or plunders a dead focus
// NPC) and attacks in the water; a drawn spell wheel closes keeping its spell.
TEST_F(oCSwimTest, CtrlUpWhileFloatingGrabsTheFocusAndAttacks)
{
    oCRecordingNpc* npc = MakeNpc(kSwimAnis);
    oCAIHuman* ai = AI(npc);
    std::vector<std::string> bookLog;
    oCRecordingSpellBook book(bookLog);
    // The book belongs to the test's stack frame and writes to bookLog, which is declared before
    // it. The pointer is cleared again before the NPC is deleted.
    npc->magicBook = &book;
    npc->SetFightMode(8);
    auto* item = new oCItem;
    auto* corpse = new oCRecordingNpc;
    corpse->dead = true;
    cam->targetList.Append(item);
    Keys({ oCAIHuman::KEY_CTRL, oCAIHuman::KEY_UP });
    // The item goes first and the corpse second, so the first two entries of the expected call
    // list belong to the item and the last two to the corpse.
    for (zCVob* focus : { static_cast<zCVob*>(item), static_cast<zCVob*>(corpse) }) {
        ai->SetWalkMode(oCAniCtrl_Human::WALKMODE_SWIM);
        Play(npc, "S_SWIM");
        npc->focus = focus;
        ai->SwimDiveControl();
    }
    // The order inside a round counts: the grab comes before the attack, and both happen in one
    // call of SwimDiveControl.
    EXPECT_EQ(npc->calls, (std::vector<std::string>{ "TAKEITEMALT", "WATERATTACK S_SWIM", "PLUNDER", "WATERATTACK S_SWIM" }));
    EXPECT_EQ(cam->targetList.GetNumInArray(), 0) << "the item left the camera's targets";
    EXPECT_EQ(bookLog, (std::vector<std::string>{ "BOOK close 0", "BOOK close 0" }));

    npc->calls.clear();
    npc->block.guild = 20;                   // no hands to grab with
    // The corpse is still in focus and Ctrl+Up still held, so the guild is the only change from
    // the round before: PLUNDER drops out and the attack stays.
    ai->SwimDiveControl();
    EXPECT_EQ(npc->calls, (std::vector<std::string>{ "WATERATTACK S_SWIM" }));
    npc->magicBook = nullptr;
    delete corpse;
    item->Release();
    delete npc;
}

} // namespace
