// ============================================================================
//  zVobSound_test.cpp - sound vobs and time-window sound vobs
// ============================================================================
#include "zVobSound.h"

#include "zLevelVobTestKit.h"

#include <cmath>

namespace {

// Tests sound vobs against a recording sound system, which keeps each call as text, holds the
// sounds it handed out and has an active flag that a test clears to end a running sound. Time is
// moved by hand: Wait advances the frame clock between updates, and a sky with a settable time
// gives the hour for the daytime windows. The archive tests write a vob and compare what is read
// back, once with spoiled values in the text. The last test goes through the zlevelVobCalls
// pointers instead of the vob's own methods.
class zVobSoundTest : public zCLevelVobTest {};

// A sky whose time of day the test sets (0 is noon, 0.5 midnight).
class zCClockSky : public zCSkyControler {
public:
    float GetTime() override { return time; }
    float time = 0.0f;
};

// Sky time for an hour of the day.
float SkyTimeOf(float hour)
{
    // Hours before noon come out negative: 6 gives -0.25, 18 gives 0.25 and 1 at night -0.458.
    return (hour - 12.0f) / 24.0f;
}

TEST_F(zVobSoundTest, RadiusMakesTheBoxesACubeAroundThePosition)
{
    zCVobSound vob;
    vob.trafoOSToWS.SetTranslation(zVEC3(10.0f, 20.0f, 30.0f));
    vob.sndRadius = 800.0f;
    auto back = RoundTrip<zCVobSound>(&vob, zARC_MODE_BINARY, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sndRadius, 800.0f);
    // Position minus radius, 10 - 800, and on the next line position plus radius, 20 + 800. The
    // local box leaves the position out and ends at 800.
    EXPECT_EQ(back->bbox3DWS.mins.x, -790.0f);
    EXPECT_EQ(back->bbox3DWS.maxs.y, 820.0f);
    EXPECT_EQ(back->bbox3DWS.maxs.z - back->bbox3DWS.mins.z, 1600.0f);
    EXPECT_EQ(back->bbox3DLocal.maxs.x, 800.0f);
}

TEST_F(zVobSoundTest, NamesWithADotLoadByFileOthersByIdentifier)
{
    zCVobSound vob;
    // Mode and volume come before SetSound, because the loaded sound takes them over at that
    // point; the volume of 40 percent arrives as 0.4.
    vob.sndMode = zVOBSOUND_MODE_RANDOM;
    vob.sndVolume = 40.0f;
    vob.SetSound("wind.wav");
    vob.SetSound("SFX_WIND");
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"load wind.wav", "loadId SFX_WIND"}));
    EXPECT_EQ(sound.sounds[0]->refs, 0);                         // the old one released
    EXPECT_EQ(sound.sounds[1]->refs, 1);
    EXPECT_FALSE(sound.sounds[1]->looping);                      // only LOOPING loops
    EXPECT_FLOAT_EQ(sound.sounds[1]->volume, 0.4f);
    vob.sndMode = zVOBSOUND_MODE_LOOPING;
    // The same name is loaded once more, and it is this third sound that carries the new mode.
    vob.SetSound("SFX_WIND");
    EXPECT_TRUE(sound.sounds[2]->looping);
}

TEST_F(zVobSoundTest, StartPlaysOnceWhileTheSoundRunsAndStopEndsIt)
{
    zCVobSound vob;
    vob.sndRadius = 900.0f;
    vob.SetSound("SFX_WATER");
    sound.calls.clear();
    vob.OnTrigger(nullptr);
    vob.StartSound();
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"play3d SFX_WATER slot 0 range 900. rate -1"}));
    vob.OnUntrigger(nullptr);
    vob.OnUntrigger(nullptr);
    EXPECT_EQ(sound.Count("stop 1"), 1);

    vob.StartSound();                                            // a ONCE sound that ended starts again
    sound.active = 0;
    vob.StartSound();
    // The three are the trigger, the start after the stop and the start after active was cleared.
    // The start made while the sound ran adds none.
    EXPECT_EQ(sound.Count("play3d"), 3);
}

TEST_F(zVobSoundTest, RandomSoundsPauseWithinTheVariation)
{
    zCVobSound vob;
    vob.sndMode = zVOBSOUND_MODE_RANDOM;
    vob.SetSound("SFX_BIRD");
    sound.active = 0;                                            // each start has ended by the next
    std::vector<float> starts;
    for (int frame = 0; frame < 20000; ++frame) {
        const int before = sound.Count("play3d");
        vob.DoSoundUpdate();
        if (sound.Count("play3d") > before)
            starts.push_back(zframeClock.totalTimeFloat);
        Wait(10.0f);
    }
    // 20000 frames of 10 ms are 200 seconds, so even gaps of 7.01 seconds leave room for 28
    // starts. Without enough starts the extremes below would say nothing.
    ASSERT_GT(starts.size(), 20u);
    float shortest = 1e9f, longest = 0.0f;
    for (size_t i = 1; i < starts.size(); ++i) {
        shortest = std::min(shortest, starts[i] - starts[i - 1]);
        longest = std::max(longest, starts[i] - starts[i - 1]);
    }
    // The bounds are a delay of 5 seconds, give or take 2.
    EXPECT_GE(shortest, 3000.0f);
    EXPECT_LE(longest, 7000.0f + 10.0f);                         // one frame late at most
    EXPECT_LT(shortest, 4000.0f);                                // the spread is used
    EXPECT_GT(longest, 6000.0f);
}

TEST_F(zVobSoundTest, DaytimeWindowRampsTheRadiusAndStopsOutside)
{
    auto* sky = new zCClockSky;
    delete world.skyControlerIndoor;
    world.skyControlerIndoor = sky;
    auto* vob = Insert(new zCVobSoundDaytime);
    vob->SetSound("SFX_CRICKETS");
    vob->fullRadius = 1000.0f;

    struct Case { float startHour, endHour, hour, radius; bool playing; };
    // f is the part of the window that has passed, and the radius ramps over its first and last
    // tenth: 7.2 is 1.2 of 12 hours, f = 0.1, just full. Across midnight a day is added: 1.0 in
    // 22-2 gives (25 - 22) / 4 = 0.75. A radius of -1 means it is not compared.
    const Case cases[] = {
        {6, 18, 6.6f, 500, true},       // 06:36, f = 0.05
        {6, 18, 7.2f, 1000, true},
        {6, 18, 12.0f, 1000, true},
        {6, 18, 16.8f, 1000, true},
        {6, 18, 17.4f, 500, true},      // 17:24, f = 0.95
        {6, 18, 18.5f, -1, false},
        {22, 2, 22.2f, 500, true},
        {22, 2, 23.0f, 1000, true},
        {22, 2, 1.0f, 1000, true},      // after midnight the window goes on
        {22, 2, 3.0f, -1, false},
        {22, 2, 12.0f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startHour << "-" << c.endHour << " at " << c.hour);
        vob->sndStartTime = c.startHour;
        vob->sndEndTime = c.endHour;
        sky->time = SkyTimeOf(c.hour);
        // One vob runs through all rows, so the sound must also stop on leaving a window and start
        // again at 22.2.
        vob->DoSoundUpdate();
        EXPECT_EQ(vob->soundIsPlaying != 0, c.playing);
        if (c.radius >= 0) {
            EXPECT_NEAR(vob->sndRadius, c.radius, 0.5f);
        }
        EXPECT_EQ(vob->bbox3DLocal.maxs.x, 1500.0f);            // the boxes keep the read radius
    }
}

TEST_F(zVobSoundTest, ArchiveRoundTripsAndRejectsBadValues)
{
    zCVobSoundDaytime vob;
    vob.sndName = "SFX_RAIN";
    vob.SetSoundRadius(700.0f);
    vob.sndMode = zVOBSOUND_MODE_ONCE;
    vob.sndRandDelay = 3.0f;
    vob.sndRandDelayVar = 1.0f;
    vob.sndVolume = 55.0f;
    vob.sndStartOn = 0;
    vob.sndStartTime = 20.0f;
    vob.sndEndTime = 4.0f;
    for (const zTArchiveCase& c : kArchiveCases) {
        SCOPED_TRACE(c.name);
        auto back = RoundTrip<zCVobSoundDaytime>(&vob, c.mode, c.saveGame);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->sndName, "SFX_RAIN");
        EXPECT_EQ(back->sndRadius, 700.0f);
        EXPECT_EQ(back->fullRadius, 700.0f);
        EXPECT_EQ(back->sndMode, zVOBSOUND_MODE_ONCE);
        EXPECT_EQ(back->sndRandDelay, 3.0f);
        EXPECT_EQ(back->sndRandDelayVar, 1.0f);
        EXPECT_EQ(back->sndVolume, 55.0f);
        EXPECT_EQ(back->sndStartOn, 0);
        EXPECT_EQ(back->sndStartTime, 20.0f);
        EXPECT_EQ(back->sndEndTime, 4.0f);
        ASSERT_NE(back->soundObject, nullptr);                   // loaded with the mode's looping
        EXPECT_FALSE(static_cast<zCRecordingSoundFX*>(back->soundObject)->looping);
    }

    std::string text;
    RoundTrip<zCVobSoundDaytime>(&vob, zARC_MODE_ASCII, 0, &text);
    // A negative radius, a mode outside the known ones and a value that is not a number. Each
    // falls back to the vob's default and is reported once.
    zReplaceEntryValue(text, "sndRadius", "-800");
    zReplaceEntryValue(text, "sndMode", "7");
    zReplaceEntryValue(text, "sndRandDelay", "nan");
    zCLogRecorder log;
    auto back = ReadText<zCVobSoundDaytime>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sndRadius, 1500.0f);
    EXPECT_EQ(back->sndMode, zVOBSOUND_MODE_LOOPING);
    EXPECT_EQ(back->sndRandDelay, 5.0f);
    EXPECT_EQ(log.Count("D: zVob(zCVobSound::Unarchive)"), 3);
}

TEST_F(zVobSoundTest, KindCodesFromOutsideReachOnlyRealSoundVobs)
{
    // A plain zCVob that merely carries the sound code. A cast trusting the code would use members
    // this object does not have, so the calls must check the class itself.
    zCVob fake;
    fake.vobType = zVOB_TYPE_SOUND;
    ASSERT_NE(zlevelVobCalls.StartSound, nullptr);
    zlevelVobCalls.StartSound(&fake);
    zlevelVobCalls.DoSoundUpdate(&fake);
    EXPECT_TRUE(sound.calls.empty());
    zCVobSound real;
    zlevelVobCalls.StartSound(&real);
    EXPECT_EQ(sound.Count("play3d"), 1);
}

} // namespace
