// ============================================================================
//  zTrigger_test.cpp - triggers: filter, firing, delays, repeats, archive
//
//  Touch events are sent by calling OnTouch and OnUntouch directly, with the
//  touch list set by hand where a repeat depends on it.
// ============================================================================
#include "zTrigger.h"

#include "zLevelVobTestKit.h"

namespace {

// Exercises a trigger from the event that reaches it to the event it sends on. Handlers such as
// OnTrigger and OnTouch are called directly; an accepted activation sends a trigger event, at once
// or after a delay, to the vobs bearing the target name, and the DOOR vob records what arrives as
// text. Delays and repeats run on the trigger's timer, so those tests must advance frames with
// Step before looking at the record. The last tests write the trigger to an archive and compare
// what is read back.
class zTriggerTest : public zCLevelVobTest {
protected:
    // The base fixture is complete before these initialisers run, so Insert can be used in them.
    // They run in declaration order.
    zCTrigger*          trigger = Insert(new zCTrigger, "SWITCH");
    zCEventRecorderVob* door = Insert(new zCEventRecorderVob, "DOOR");
    zCVob*              player = Insert(new zCVob, "PLAYER");

    zTriggerTest() { trigger->triggerTarget = "DOOR"; }
};

TEST_F(zTriggerTest, AnEmptyTargetNeverFiresAndRemembersNothing)
{
    // The delay is set so that an accepted event would leave traces: a saved activator, a pending
    // timer and an awake trigger. Finding none of them shows that the empty target is refused
    // before that state is written.
    trigger->triggerTarget.clear();
    trigger->fireDelaySec = 1.0f;
    trigger->OnTrigger(player);
    trigger->OnTouch(player);
    trigger->OnDamage(player, 10.0f);
    trigger->OnUntouch(player);
    // Three frames of 1000 ms outlast the delay of 1 s, so a timer armed by mistake would have
    // fired by now.
    Step(1000.0f, 3);
    EXPECT_FALSE(trigger->hasSavedOtherVob);
    EXPECT_FALSE(trigger->IsTimerPending());
    EXPECT_EQ(trigger->sleepMode, zVOB_SLEEPING);
    EXPECT_TRUE(door->events.empty());
}

TEST_F(zTriggerTest, FilterAdmitsByKindThenByExactName)
{
    struct Case { uint8_t flags; const char* respondTo; const char* name; bool nullOther; int admitted; };
    // With no name set, the kind bits decide, and a plain vob fails a filter for PC and NPC only.
    // With a name set, an exact match admits the same kind of vob even under a PC-only filter. The
    // comparison covers the whole name and its case, so KEYHOLDER2 and keyholder are both refused.
    const Case cases[] = {
        {zTRIGGER_FILTER_ALL, "", "CRATE", false, 1},            // every vob is kind 0, an object
        {zTRIGGER_RESPOND_PC | zTRIGGER_RESPOND_NPC, "", "CRATE", false, 0},
        {zTRIGGER_RESPOND_PC, "KEYHOLDER", "KEYHOLDER", false, 1},
        {zTRIGGER_RESPOND_PC, "KEYHOLDER", "KEYHOLDER2", false, 0},
        {zTRIGGER_RESPOND_PC, "KEYHOLDER", "keyholder", false, 0},
        {zTRIGGER_RESPOND_PC, "KEYHOLDER", "", true, 1},         // a null activator passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.respondTo << " " << c.name);
        trigger->filterFlags = c.flags;
        trigger->respondToVobName = c.respondTo;
        zCVob other;
        other.SetName(c.name);
        EXPECT_EQ(trigger->MayFire(c.nullOther ? nullptr : &other), c.admitted);
    }
}

TEST_F(zTriggerTest, EventsActivateOnlyWithTheirReactBit)
{
    // The player is a plain vob, so the object bit admits it; what stops the first four calls is
    // the absence of their react bits.
    trigger->filterFlags = zTRIGGER_RESPOND_OBJECT | zTRIGGER_REACT_ON_DAMAGE;
    trigger->damageThreshold = 5.0f;
    trigger->OnTrigger(player);
    trigger->OnTouch(player);
    trigger->OnUntouch(player);
    trigger->OnUntrigger(player);
    trigger->OnDamage(player, 5.0f);                             // equal to the threshold
    trigger->OnDamage(player, 0.0f);
    EXPECT_TRUE(door->events.empty());
    // The damage must lie strictly above the threshold: 5.5 passes 5, while 5.0 did not.
    trigger->OnDamage(player, 5.5f);
    EXPECT_EQ(door->events, std::vector<std::string>{"trigger by PLAYER"});
}

TEST_F(zTriggerTest, RetriggerWaitRefusesActivationsButNotUntouch)
{
    trigger->retriggerWaitSec = 2.0f;
    trigger->OnTouch(player);
    Wait(1500.0f);
    trigger->OnUntouch(player);
    trigger->OnTouch(player);
    EXPECT_EQ(door->events, (std::vector<std::string>{"trigger by PLAYER", "untrigger by PLAYER"}));
    // The clock is now at 2000 ms, exactly the end of the 2 s wait, and the touch is accepted. The
    // refused touch at 1500 ms did not restart the wait, or it would last until 3500 ms.
    Wait(500.0f);
    trigger->OnTouch(player);
    EXPECT_EQ(door->Count("trigger"), 2);
}

TEST_F(zTriggerTest, DelayedFiringComesOnceAfterTheDelayAndTheTriggerSleepsAgain)
{
    trigger->fireDelaySec = 1.0f;
    trigger->repeatTrigger = zTRIGGER_RT_REPEAT;
    trigger->OnTrigger(player);
    EXPECT_EQ(trigger->sleepMode, zVOB_AWAKE);                   // woke itself for its timer
    // Nine frames of 100 ms make 900 ms, just short of the delay; the tenth frame reaches 1000 ms
    // and fires.
    Step(100.0f, 9);
    EXPECT_TRUE(door->events.empty());
    Step(100.0f);
    EXPECT_EQ(door->events, std::vector<std::string>{"trigger by PLAYER"});
    // Repeat mode is set, yet three more seconds bring no second event: the delayed firing ends
    // the sequence, and the trigger goes back to sleep.
    Step(100.0f, 30);
    EXPECT_EQ(door->events.size(), 1u);
    EXPECT_EQ(trigger->sleepMode, zVOB_SLEEPING);
}

TEST_F(zTriggerTest, RepeatWhileTouchingStopsAfterTheTouchEnds)
{
    trigger->repeatTrigger = zTRIGGER_RT_REPEAT_TOUCHING;
    trigger->touchVobList.Append(player);
    trigger->OnTouch(player);
    Step(10.0f, 3);
    EXPECT_EQ(door->Count("trigger by PLAYER"), 4);             // at once, then once per frame
    // Emptying the list without calling OnUntouch leaves the repeat to notice the end of the touch
    // by itself, and no untrigger event is sent.
    trigger->touchVobList.numInArray = 0;
    Step(10.0f, 5);
    EXPECT_EQ(door->Count("trigger"), 4);
    EXPECT_EQ(trigger->sleepMode, zVOB_SLEEPING);
}

TEST_F(zTriggerTest, RepeatGoesOnWithoutTheFilterAndPassesAVobGoneAsNull)
{
    trigger->repeatTrigger = zTRIGGER_RT_REPEAT;
    trigger->retriggerWaitSec = 100.0f;                          // the wait does not stop repeats
    trigger->OnTrigger(player);
    Step(10.0f, 2);
    // One firing comes at once and one in each of the two frames.
    EXPECT_EQ(door->Count("trigger by PLAYER"), 3);
    // The repeat is still running when its activator is deleted. The trigger must not keep a
    // dangling pointer, so the next repeat names nobody, which the recorder writes as "-".
    delete player;
    player = nullptr;
    Step(10.0f);
    EXPECT_EQ(door->events.back(), "trigger by -");
}

TEST_F(zTriggerTest, CounterCountsDownToZeroAndMinusOneStays)
{
    // From 3 the four calls leave 2, 1, 0 and 0; from -1 the counter does not move. Both rounds
    // fire four times, which gives the 8 events below.
    for (int start : {3, -1}) {
        trigger->numCanBeActivated = int16_t(start);
        for (int i = 0; i < 4; ++i)
            trigger->OnTrigger(player);
        EXPECT_EQ(trigger->numCanBeActivated, start > 0 ? 0 : -1);
    }
    EXPECT_EQ(door->Count("trigger"), 8);                        // the counter refuses nothing
}

TEST_F(zTriggerTest, EveryVobOfTheTargetNameReceivesTheEvent)
{
    auto* second = Insert(new zCEventRecorderVob, "DOOR");
    Insert(new zCEventRecorderVob, "door");
    trigger->OnTrigger(nullptr);
    EXPECT_EQ(door->events, std::vector<std::string>{"trigger by -"});
    EXPECT_EQ(second->events, std::vector<std::string>{"trigger by -"});
}

TEST_F(zTriggerTest, ATriggerAimedAtItselfIsCutAndReported)
{
    trigger->triggerTarget = "SWITCH";
    // The recorder must exist before the trigger fires. The event comes back to its own sender,
    // and without a cut the calls would nest without end.
    zCLogRecorder log;
    trigger->OnTrigger(player);
    EXPECT_TRUE(log.Contains("a trigger loop?"));
}

TEST_F(zTriggerTest, FilterFlagsArchiveAsOneByteOrSixBools)
{
    // The fields get distinctive values, so that one lost on the way cannot pass as a default on
    // reading.
    trigger->filterFlags = zTRIGGER_REACT_ON_TOUCH | zTRIGGER_RESPOND_NPC;
    trigger->respondToVobName = "HERO";
    trigger->numTriggerToActivate = 4;
    trigger->numCanBeActivated = 7;
    trigger->retriggerWaitSec = 1.5f;
    trigger->damageThreshold = 3.0f;
    trigger->fireDelaySec = 0.25f;
    trigger->repeatTrigger = zTRIGGER_RT_REPEAT_TOUCHING;
    trigger->nextTimeTriggerable = 1234.0f;
    for (const zTArchiveCase& c : kArchiveCases) {
        SCOPED_TRACE(c.name);
        std::string text;
        auto back = RoundTrip<zCTrigger>(trigger, c.mode, c.saveGame, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->filterFlags, trigger->filterFlags);
        EXPECT_EQ(back->respondToVobName, "HERO");
        EXPECT_EQ(back->numTriggerToActivate, 4);
        EXPECT_EQ(back->numCanBeActivated, 7);
        EXPECT_EQ(back->retriggerWaitSec, 1.5f);
        EXPECT_EQ(back->damageThreshold, 3.0f);
        EXPECT_EQ(back->triggerTarget, "DOOR");
        EXPECT_EQ(back->fireDelaySec, 0.25f);
        EXPECT_EQ(back->repeatTrigger, zTRIGGER_RT_REPEAT_TOUCHING);
        // The retrigger time belongs to the running game: a savegame keeps it, while any other
        // archive brings it back as 0.
        EXPECT_EQ(back->nextTimeTriggerable, c.saveGame ? 1234.0f : 0.0f);
        if (c.mode != zARC_MODE_BINARY) {
            EXPECT_EQ(text.find("filterFlags=raw:22") != std::string::npos, c.mode == zARC_MODE_ASCII);
            EXPECT_EQ(text.find("respondToNPC=bool:1") != std::string::npos, c.mode == zARC_MODE_ASCII_PROPS);
            EXPECT_EQ(text.find("nextTimeTriggerable=") != std::string::npos, c.saveGame == 1);
            EXPECT_EQ(text.find("savedOtherVob") != std::string::npos, c.saveGame == 1);
        }
    }
}

TEST_F(zTriggerTest, SixBoolsChangeOnlyTheirOwnBits)
{
    std::string text;
    // This round trip serves only to obtain the text. One of its bools is then edited, and the
    // other five must still read back as set.
    RoundTrip<zCTrigger>(trigger, zARC_MODE_ASCII_PROPS, 0, &text);
    zReplaceEntryValue(text, "reactToOnTouch", "0");
    auto back = ReadText<zCTrigger>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->filterFlags, zTRIGGER_FILTER_ALL & ~zTRIGGER_REACT_ON_TOUCH);
}

TEST_F(zTriggerTest, ASavegameKeepsAPendingFiringAndTheActivatorById)
{
    trigger->fireDelaySec = 2.0f;
    trigger->OnTrigger(player);
    Step(500.0f);
    auto back = RoundTrip<zCTrigger>(trigger, zARC_MODE_BINARY, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsTimerPending());
    // Of the 2000 ms delay 500 ms have passed, so the archive must carry 1500 ms, not the full
    // delay.
    EXPECT_NEAR(back->GetTimerRemaining(), 1500.0f, 0.01f);
    EXPECT_TRUE(back->hasSavedOtherVob);
    EXPECT_EQ(back->savedOtherVobID, player->GetID());

    // In place of the original: it fires at the time left, with the activator.
    delete trigger;
    trigger = nullptr;
    // release() hands the pointer over, so the unique_ptr does not delete it as well. The first
    // trigger had to go before this, or its own pending timer would add a second event.
    world.InsertVob(back.release());
    // 1000 of the remaining 1500 ms pass without an event; the 500 ms after them complete the
    // delay.
    Step(1000.0f);
    EXPECT_TRUE(door->events.empty());
    Step(500.0f);
    EXPECT_EQ(door->events, std::vector<std::string>{"trigger by PLAYER"});
}

} // namespace
