// ============================================================================
//  zMover_test.cpp - movers: behaviours, keyframe motion, chains, sounds,
//  archive and savegames
//
//  Frames run at a fixed step through the world's pass of awake vobs. Touch
//  events are sent by calling OnTouch directly.
// ============================================================================
#include "zMover.h"

#include "zLevelVobTestKit.h"

#include <cmath>

namespace {

// The rotation is the identity quaternion, so movers running on these keys shift without turning.
zTMoverKeyframe Key(float x, float y = 0.0f, float z = 0.0f)
{
    return zTMoverKeyframe{zVEC3(x, y, z), zQUAT(0.0f, 0.0f, 0.0f, 1.0f)};
}

// The member initialisers run after the base class has built the world, so Insert can already use
// it, and before the constructor body that needs the mover. Each test starts with a two-key door
// at x = 0 that targets LAMP. The savegame tests delete this mover and point the member at the
// reloaded one, so reach it through the member and keep no copy of the pointer across a reload.
class zMoverTest : public zCLevelVobTest {
protected:
    zCMover*            mover = Insert(new zCMover, "GATE_MOVER");
    zCEventRecorderVob* lamp = Insert(new zCEventRecorderVob, "LAMP");
    zCEventRecorderVob* player = Insert(new zCEventRecorderVob, "PLAYER");

    // Two keys 300 units apart along x: L = 281.25, 937.5 ms at 0.3 units/ms.
    static constexpr float kDoorStep = 937.5f / 15.0f;

    zMoverTest()
    {
        const zTMoverKeyframe keys[] = {Key(0.0f), Key(300.0f)};
        mover->SetKeyframes(keys, 2);
        mover->triggerTarget = "LAMP";
        mover->StartMove(0.0f, 0.0f);
    }

    float X() const { return mover->GetWorldPosition().x; }
};

TEST_F(zMoverTest, ATwoKeyDoorOpensInItsTimeFiresAndSleeps)
{
    mover->OnTrigger(player);
    // Progress is counted in keys per millisecond: 0.3 / 281.25 is about 0.00107, so the single
    // segment takes 937.5 ms, which is 15 steps of 62.5 ms.
    EXPECT_FLOAT_EQ(mover->moveSpeedUnit, 0.3f / 281.25f);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPENING);
    EXPECT_EQ(mover->sleepMode, zVOB_AWAKE);
    // 14 steps make 875 ms, just short of the end. The next two bring it to 1000 ms, and the spare
    // step keeps float rounding from leaving the door a hair before its last key.
    Step(kDoorStep, 14);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPENING);
    EXPECT_GT(X(), 250.0f);
    Step(kDoorStep, 2);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPEN);
    EXPECT_FLOAT_EQ(X(), 300.0f);
    EXPECT_EQ(mover->sleepMode, zVOB_SLEEPING);
    // Comparing the whole list also proves that the target was fired once, and that the event
    // names the mover as sender, not the player who set it off.
    EXPECT_EQ(lamp->events, std::vector<std::string>{"trigger by GATE_MOVER"});

    mover->OnTrigger(player);                                    // toggles back
    Step(kDoorStep, 16);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSED);
    EXPECT_FLOAT_EQ(X(), 0.0f);
    EXPECT_EQ(lamp->events.back(), "untrigger by GATE_MOVER");
}

TEST_F(zMoverTest, ATriggerWhileOpeningClosesFromThere)
{
    mover->OnTrigger(player);
    // Seven steps are 437.5 ms, a little under half of the way. The eleven closing steps below
    // last 687.5 ms, more than the way back needs.
    Step(kDoorStep, 7);
    const float reached = X();
    mover->OnTrigger(player);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSING);
    Step(kDoorStep);
    EXPECT_LT(X(), reached);
    Step(kDoorStep, 10);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSED);
    // Count compares prefixes, so an "untrigger by" line does not match here. Zero means that an
    // opening cut short never fired the target.
    EXPECT_TRUE(lamp->Count("trigger") == 0);
}

TEST_F(zMoverTest, ABlockerTakesDamageAndTheMoverBacksOff)
{
    mover->touchBlockerDamage = 5.0f;
    mover->OnTrigger(player);
    Step(kDoorStep, 3);
    mover->OnTouch(player);
    EXPECT_EQ(player->events, std::vector<std::string>{"damage by GATE_MOVER"});
    EXPECT_EQ(player->lastDamage, 5.0f);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSING);
    EXPECT_EQ(mover->advanceDir, -1.0f);

    mover->touchBlockerDamage = 0.0f;                            // none dealt, still backs off
    mover->OnTouch(player);
    EXPECT_EQ(player->events.size(), 1u);
    // The mover was already closing when touched again, so backing off means reversing whatever
    // direction it has, here to opening.
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPENING);
}

TEST_F(zMoverTest, OpenTimeClosesAfterItsSecondsAndATriggerRestartsThem)
{
    mover->moverBehavior = zMOVER_2STATE_OPEN_TIME;
    mover->OnTrigger(player);
    Step(kDoorStep, 16);
    ASSERT_EQ(mover->moverState, zMOVER_STATE_OPEN);
    EXPECT_EQ(mover->sleepMode, zVOB_AWAKE);                     // counts its time
    Step(100.0f, 15);
    mover->OnTrigger(player);                                    // at 1.5 s: 2 s again
    // 1.5 s plus 1.9 s is far beyond one wait of 2 s, so a door that is still open shows that the
    // trigger restarted the count. Two more steps make 2.1 s and it closes.
    Step(100.0f, 19);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPEN);
    Step(100.0f, 2);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSING);
}

TEST_F(zMoverTest, TriggerControlStaysOpenUntilTheLastUntrigger)
{
    mover->moverBehavior = zMOVER_2STATE_TRIGGER_CTRL;
    mover->OnTrigger(player);
    // The same vob triggers twice and both count, so the mover keeps a number of holds and not a
    // set of vobs. The first untrigger leaves one hold, the second leaves none.
    mover->OnTrigger(player);
    Step(kDoorStep, 16);
    mover->OnUntrigger(player);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPEN);
    mover->OnUntrigger(player);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSING);
}

TEST_F(zMoverTest, LoopsStayAtRestAndWrapAroundTheirEnds)
{
    const zTMoverKeyframe keys[] = {Key(0.0f), Key(100.0f), Key(200.0f)};
    mover->SetKeyframes(keys, 3);
    mover->moverBehavior = zMOVER_NSTATE_LOOP;
    mover->OnTrigger(player);
    // A trigger does not set a loop going, so the wrapping below is tested by setting advanceDir
    // by hand and calling SetToKeyframe directly.
    EXPECT_EQ(mover->advanceDir, 0.0f);

    mover->advanceDir = 1.0f;
    mover->SetToKeyframe(3.2f);
    // Three keys give the range 0 up to but not including 3, where 2 to 3 leads from the last key
    // back to the first. Going past the end lands exactly on 0; the excess of 0.2 is dropped.
    EXPECT_EQ(mover->actKeyframeF, 0.0f);
    mover->advanceDir = -1.0f;
    mover->SetToKeyframe(-0.1f);
    // Below zero the position lands just under 3, not on 2.9, so the excess is dropped in this
    // direction too.
    EXPECT_FLOAT_EQ(mover->actKeyframeF, 3.0f - 0.00001f);
    EXPECT_EQ(mover->actKeyframe, 0);                            // ceil(2.99999) = 3 wraps to 0
    EXPECT_EQ(mover->nextKeyframe, 2);
}

TEST_F(zMoverTest, SingleKeysNeverPickTheKeyTheyStandOn)
{
    const zTMoverKeyframe keys[] = {Key(0.0f), Key(100.0f), Key(200.0f), Key(300.0f)};
    mover->SetKeyframes(keys, 4);
    mover->moverBehavior = zMOVER_NSTATE_SINGLE_KEYS;
    mover->StartMove(2.0f, 0.0f);
    // One round could miss a wrong pick by luck, so there are twenty. The fixture seeds zRand with
    // 1, which keeps the draws from zRand the same from run to run.
    for (int i = 0; i < 20; ++i) {
        const int before = mover->actKeyframe;
        mover->OnTrigger(player);
        EXPECT_NE(mover->nextKeyframe, before);
        // 200 frames of 50 ms are 10 s, while the longest hop, 300 units at 0.3 units/ms, needs
        // about one, so the mover must be at rest afterwards.
        Step(50.0f, 200);
        ASSERT_EQ(mover->advanceDir, 0.0f);
        EXPECT_EQ(mover->actKeyframe, mover->nextKeyframe);
        EXPECT_FLOAT_EQ(X(), 100.0f * float(mover->actKeyframe));
    }

    // With a single key there is no other one to go to, so the trigger must leave the mover at
    // rest.
    mover->SetKeyframes(keys, 1);
    mover->OnTrigger(player);
    EXPECT_EQ(mover->advanceDir, 0.0f);
}

TEST_F(zMoverTest, ALockedDoorWantsItsKeyAndOpensForItInOneCall)
{
    mover->moverLocked = 1;
    mover->respondToVobName = "PLAYER";
    mover->sfxUseLocked = "DOOR_LOCKED.WAV";
    mover->sfxUnlock = "DOOR_UNLOCK.WAV";
    zCVob stranger;
    stranger.SetName("THIEF");
    mover->OnTrigger(&stranger);
    mover->OnTrigger(&stranger);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_CLOSED);
    // One load and two plays: the locked sound is fetched at its first use and kept for the next.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"load DOOR_LOCKED.WAV", "play3d DOOR_LOCKED.WAV slot 1",
                                                    "play3d DOOR_LOCKED.WAV slot 1"}));
    mover->OnTrigger(player);
    EXPECT_EQ(mover->moverLocked, 0);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPENING);
    EXPECT_EQ(sound.Count("play3d DOOR_UNLOCK.WAV slot 1"), 1);
}

TEST_F(zMoverTest, MovingSoundLoopsWhileMovingAndNamedSoundsPlayAtTheEnds)
{
    mover->sfxMoving = "CHAIN.WAV";
    mover->sfxOpenStart = "START.WAV";
    mover->sfxOpenEnd = "END.WAV";
    // The moving sound is loaded here from its name, so the name has to be set first. Clearing the
    // calls afterwards drops that load from the list compared below.
    mover->UpdateInternals();
    ASSERT_NE(mover->moveSound, nullptr);
    EXPECT_TRUE(static_cast<zCRecordingSoundFX*>(mover->moveSound)->looping);
    sound.calls.clear();
    mover->OnTrigger(player);
    Step(kDoorStep, 16);
    // The recorder numbers its sounds from 1 in the order played, so START is 1, CHAIN 2 and END
    // 3, and "stop 2" ends the loop. The loop has slot 2 to itself, apart from the start and end
    // sounds in slot 1. The list is complete, so an extra play or update call would fail the test
    // too.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"load START.WAV", "play3d START.WAV slot 1",
                                                    "play3d CHAIN.WAV slot 2", "load END.WAV",
                                                    "play3d END.WAV slot 1", "stop 2"}));
}

TEST_F(zMoverTest, ChainsFindTheirKeysByTheNameBeforeItsFirstZero)
{
    struct Case { const char* chainName; std::vector<const char*> names; int keys; };
    // GATE has no zero, so the whole name is the stem; GATE3 is absent, which ends the chain
    // before GATE4. DOOR_10 has the stem DOOR_1, so DOOR_11 follows and DOOR_100 is no part of it.
    // LIFT0 has the stem LIFT and runs to LIFT2.
    const Case cases[] = {
        {"GATE", {"GATE", "GATE1", "GATE2", "GATE4"}, 3},
        {"DOOR_10", {"DOOR_10", "DOOR_11", "DOOR_100"}, 2},
        {"LIFT0", {"LIFT0", "LIFT1", "LIFT2"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chainName);
        // A world for each case keeps the markers of one chain out of the search for the next.
        zCWorld chainWorld;
        auto* chained = new zCMover;
        chainWorld.InsertVob(chained);
        float x = 0.0f;
        for (const char* name : c.names) {
            auto* marker = new zCVob;
            marker->SetName(name);
            // Markers stand at x = 10, 20, 30 and so on in list order, so the x of a keyframe
            // tells which marker it came from.
            marker->trafo.SetTranslation(zVEC3(x += 10.0f, 5.0f, 0.0f));
            marker->trafoOSToWS = marker->trafo;
            chainWorld.InsertVob(marker);
        }
        chained->vobChainName = c.chainName;
        // The hook builds the keys from the markers, so the markers must be in the world and the
        // chain name set before it runs.
        chained->PostLoadHook();
        ASSERT_EQ(chained->GetNumKeyframes(), c.keys);
        EXPECT_EQ(chained->keyframes[0].pos.x, 10.0f);
        EXPECT_EQ(chained->keyframes[1].pos.x, 20.0f);
        EXPECT_EQ(chained->GetWorldPosition().x, 10.0f);         // placed at its first key
        EXPECT_EQ(chained->GetWorldPosition().y, 5.0f);
    }
}

TEST_F(zMoverTest, CurvesWithTwoKeysStartAndEndAtRestWhileLinearIsSteady)
{
    mover->speedType = zMOVER_SPEED_CONST;
    for (int lerp : {zMOVER_LERP_CURVE, zMOVER_LERP_LINEAR}) {
        SCOPED_TRACE(lerp);
        mover->posLerpType = lerp;
        mover->StartMove(0.0f, 0.0f);
        // Sets the state by hand so that the trigger opens the door in both rounds.
        mover->moverState = zMOVER_STATE_CLOSED;
        mover->OnTrigger(player);
        std::vector<float> steps;
        float last = X();
        for (int i = 0; i < 15; ++i) {
            Step(kDoorStep);
            steps.push_back(X() - last);
            last = X();
        }
        if (lerp == zMOVER_LERP_CURVE) {
            // steps[7] is the middle one of the 15 steps. On the curve the first and last steps
            // must stay below 30 percent of it; on the line each step is 300 / 15 = 20 units.
            EXPECT_LT(steps.front(), steps[7] * 0.3f);
            EXPECT_LT(steps.back(), steps[7] * 0.3f);
        } else {
            EXPECT_NEAR(steps.front(), 20.0f, 0.01f);
            EXPECT_NEAR(steps[7], 20.0f, 0.01f);
        }
        Step(kDoorStep, 2);
        mover->OnTrigger(player);
        Step(kDoorStep, 17);
    }
}

TEST_F(zMoverTest, KeyframesMoveTheRotationToo)
{
    const float s = std::sqrt(0.5f);
    // A half angle of 45 degrees has sine and cosine sqrt(0.5), which makes this a quarter turn
    // about y. The check takes the absolute x, so it does not depend on the sense of the turn.
    const zTMoverKeyframe keys[] = {Key(0.0f), zTMoverKeyframe{zVEC3(300.0f, 0.0f, 0.0f), zQUAT(0.0f, s, 0.0f, s)}};
    mover->SetKeyframes(keys, 2);
    mover->OnTrigger(player);
    Step(kDoorStep, 16);
    const zVEC3 at = mover->trafoOSToWS.GetZAxis();              // turned 90 degrees about y
    EXPECT_NEAR(std::fabs(at.x), 1.0f, 1e-4f);
    EXPECT_NEAR(at.z, 0.0f, 1e-4f);
}

TEST_F(zMoverTest, ArchiveKeepsTheMoverAndItsKeyframesOutsideTheEditorForm)
{
    mover->moverBehavior = zMOVER_2STATE_OPEN_TIME;
    mover->touchBlockerDamage = 3.0f;
    mover->stayOpenTimeSec = 4.0f;
    mover->moverLocked = 1;
    mover->moveSpeed = 0.5f;
    mover->posLerpType = zMOVER_LERP_LINEAR;
    mover->speedType = zMOVER_SPEED_SEG_SLOW_END;
    mover->sfxUseLocked = "LOCKED";
    mover->sfxLock = "LOCK";
    for (const zTArchiveCase& c : kArchiveCases) {
        SCOPED_TRACE(c.name);
        std::string text;
        auto back = RoundTrip<zCMover>(mover, c.mode, c.saveGame, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->moverBehavior, zMOVER_2STATE_OPEN_TIME);
        EXPECT_EQ(back->touchBlockerDamage, 3.0f);
        EXPECT_EQ(back->stayOpenTimeSec, 4.0f);
        EXPECT_EQ(back->moverLocked, 1);
        EXPECT_EQ(back->moveSpeed, 0.5f);
        EXPECT_EQ(back->posLerpType, zMOVER_LERP_LINEAR);
        EXPECT_EQ(back->speedType, zMOVER_SPEED_SEG_SLOW_END);
        EXPECT_EQ(back->sfxUseLocked, "LOCKED");
        EXPECT_EQ(back->sfxLock, "LOCK");
        EXPECT_EQ(back->triggerTarget, "LAMP");
        // The property form carries the settings but no keyframes, so a mover read from it comes
        // back with none.
        EXPECT_EQ(back->GetNumKeyframes(), c.mode == zARC_MODE_ASCII_PROPS ? 0 : 2);
        if (back->GetNumKeyframes() == 2) {
            EXPECT_EQ(back->keyframes[1].pos.x, 300.0f);
        }
        // The entry can only be searched for by name in the ASCII forms. The current position is
        // written for savegames alone.
        if (c.mode != zARC_MODE_BINARY) {
            EXPECT_EQ(text.find("actKeyframeF=") != std::string::npos, c.saveGame == 1);
        }
    }
}

TEST_F(zMoverTest, KeyframesThatDisagreeWithTheirCountAreReportedAndLeftOut)
{
    std::string text;
    RoundTrip<zCMover>(mover, zARC_MODE_ASCII, 0, &text);
    // The text still holds the data of two keys while the count now says 3. The mover itself must
    // load, but without keys.
    zReplaceEntryValue(text, "numKeyframes", "3");
    zCLogRecorder log;
    auto back = ReadText<zCMover>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetNumKeyframes(), 0);
    EXPECT_TRUE(log.Contains("does not hold 3 usable keyframes"));
}

TEST_F(zMoverTest, ASavegameTakenWhileOpeningReloadsWhileOpening)
{
    mover->OnTrigger(player);
    Step(kDoorStep, 7);
    const float reached = X();
    const float frame = mover->actKeyframeF;
    auto back = RoundTrip<zCMover>(mover, zARC_MODE_BINARY, 1);
    ASSERT_NE(back, nullptr);
    // The old mover goes first, so that the world does not hold two vobs named GATE_MOVER.
    // release() then gives up the unique_ptr's ownership before the world gets the vob.
    delete mover;
    mover = back.release();
    world.InsertVob(mover);
    mover->PostLoadHook();
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPENING);
    EXPECT_EQ(mover->actKeyframeF, frame);
    EXPECT_FLOAT_EQ(X(), reached);
    EXPECT_EQ(mover->sleepMode, zVOB_AWAKE);
    // Seven steps before the save and ten after it pass the 15 needed. Ten alone would not, so the
    // door can only be open if it went on from where it was.
    Step(kDoorStep, 10);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPEN);
    EXPECT_EQ(lamp->Count("trigger"), 1);
}

TEST_F(zMoverTest, ASavegameOfAChainMoverRestoresItsPlaceSilently)
{
    for (const char* name : {"PATH0", "PATH1"}) {
        auto* marker = Insert(new zCVob, name);
        marker->trafo.SetTranslation(zVEC3(name[4] == '0' ? 0.0f : 300.0f, 0.0f, 0.0f));
        marker->trafoOSToWS = marker->trafo;
    }
    mover->vobChainName = "PATH0";
    mover->PostLoadHook();
    // Gives the mover a sound to play at the open end, so that a load which finished the move
    // would show up in the calls.
    mover->sfxOpenEnd = "END.WAV";
    mover->OnTrigger(player);
    Step(kDoorStep, 7);
    const float frame = mover->actKeyframeF;
    auto back = RoundTrip<zCMover>(mover, zARC_MODE_ASCII, 1);
    ASSERT_NE(back, nullptr);
    delete mover;
    mover = back.release();
    world.InsertVob(mover);
    sound.calls.clear();
    mover->PostLoadHook();
    EXPECT_EQ(mover->GetNumKeyframes(), 2);
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPENING);
    EXPECT_EQ(mover->actKeyframeF, frame);
    EXPECT_TRUE(lamp->events.empty());
    EXPECT_TRUE(sound.calls.empty());

    // A level load of the same mover finishes it at once, as levels always did.
    mover->PostLoadHook();
    // Only the first hook after reading a savegame keeps the position; this second call on the
    // same mover is treated as a level load.
    EXPECT_EQ(mover->moverState, zMOVER_STATE_OPEN);
    EXPECT_EQ(lamp->Count("trigger"), 1);
}

} // namespace
