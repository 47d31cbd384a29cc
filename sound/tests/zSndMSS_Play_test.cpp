// ============================================================================
//  zSndMSS_Play_test.cpp - playback against the sample library's call
//  record: handles, sharing the samples, 3D volume and pan, the call order
//  of every start and update, properties and the upkeep
// ============================================================================
#include "zSoundTestKit.h"

namespace {

// PLAIN brings its own volume of 100 and reverb of 0.25, so those numbers turn up in the expected
// calls; LOOPING sets neither and shows the defaults, 127 and 0.5. Both name TONE22.WAV.
const char kSounds[] =
    "instance PLAIN (C_SFX) { waveFile = \"TONE22.WAV\"; volume = 100; reverbAmount = 0.25; };\n"
    "instance LOOPING (C_SFX) { waveFile = \"TONE22.WAV\"; looped = 1; };\n"
    "instance EMPTY_V1 (C_SFX) { waveFile = \"TONE22.WAV\"; };\n"
    "instance EMPTY_V1_A1 (C_SFX) { waveFile = \"TONE22.WAV\"; };\n"
    "instance EMPTY_V0 (C_SFX) { waveFile = \"TONE11.WAV\"; };\n";

std::string Num(int v) { return std::to_string(v); }

} // namespace

// Holds the two effects that the tests share. Expected call lines are built from the wave that was
// really loaded, so a fixture of another length needs no new numbers here.
class zSndPlayTest : public zCSoundSystemTest {
protected:
    // The ASSERTs leave this helper and not the calling test, which runs on after a failed load
    // with the pointers as they are.
    void StartSounds(const AILSCRIPT& script = AILSCRIPT{})
    {
        Start(kSounds, script);
        plain = sys->LoadSoundFX("PLAIN");
        looping = sys->LoadSoundFX("LOOPING");
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(looping, nullptr);
        // One size serves both effects because they name the same wave file.
        bytes = FX(plain)->channels[0]->frames[0]->wave->size;
    }
    // The effects go back before the base fixture tears down. Either may still be null: a test can
    // call Start itself and load just one of them, or neither.
    void TearDown() override
    {
        if (plain)
            plain->Release();
        if (looping)
            looping->Release();
        zCSoundSystemTest::TearDown();
    }
    // Expected record line for handing the wave to a sample. It needs bytes, so it is useful after
    // StartSounds and not before.
    std::string File(int sample) const { return "AIL_set_sample_file " + Num(sample) + " " + Num(bytes); }

    zCSoundFX* plain = nullptr;
    zCSoundFX* looping = nullptr;
    int bytes = 0;
};

// ---- Handles and samples -------------------------------------------------------------------------------------------------
TEST_F(zSndPlayTest, HandlesStartAtOneAndOnlyGrow)
{
    StartSounds();
    // Declarators in one declaration are evaluated from left to right, so a is started first and
    // the numbers below are certain.
    zTSoundHandle a = sys->PlaySound(plain, 0), b = sys->PlaySound(plain, 0), c = sys->PlaySound(plain, 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    sys->StopSound(c);
    EXPECT_EQ(sys->IsSoundActive(c), 0);
    EXPECT_EQ(sys->PlaySound(plain, 0), 4);                     // not 3 again
    // Zero is what a refused start returns, so asking about it must answer inactive and not find
    // an entry.
    zTSoundHandle none = 0;
    EXPECT_EQ(sys->IsSoundActive(none), 0);
    EXPECT_EQ(sys->PlaySound(nullptr, 0), 0);
    EXPECT_TRUE(log.Contains("C:zCSndMSS(zCSndSys_MSS :: PlaySound): SFX == 0!"));
}

TEST_F(zSndPlayTest, TheSeventeenthStartTakesTheSampleWithFewestPassesTheLaterOnATie)
{
    StartSounds();
    std::vector<zTSoundHandle> handles;
    for (int i = 0; i < 15; ++i)
        handles.push_back(sys->PlaySound(looping, 0));
    Upkeep(10);
    Upkeep(10);
    // By the next start the first fifteen have been through three upkeeps and this one through a
    // single one, which makes it the one to give up its sample.
    handles.push_back(sys->PlaySound(looping, 0));             // the newest: fewest passes
    Upkeep(10);
    zTSoundHandle seventeenth = sys->PlaySound(looping, 0);
    EXPECT_EQ(sys->IsSoundActive(handles[15]), 0);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(sys->IsSoundActive(handles[size_t(i)]), 1) << i;
    EXPECT_EQ(sys->IsSoundActive(seventeenth), 1);
    int freq = 0;
    float vol = 0, pan = 0;
    // Cleared so that a complaint about the handle could come from the next call alone. Losing the
    // sample does not remove the entry from the table.
    log.Clear();
    sys->GetSoundProps(handles[15], freq, vol, pan);           // the victim's handle still answers
    EXPECT_FALSE(log.Contains("Handle not used"));

    // All equal: the later in the table loses.
    Upkeep(10);
    zTSoundHandle eighteenth = sys->PlaySound(looping, 0);
    EXPECT_EQ(sys->IsSoundActive(seventeenth), 0);
    EXPECT_EQ(sys->IsSoundActive(eighteenth), 1);
    EXPECT_EQ(sys->IsSoundActive(handles[14]), 1);
}

// ---- Call order of the starts -----------------------------------------------------------------------------------------------
TEST_F(zSndPlayTest, EachStartSetsUpItsSampleInOrder)
{
    StartSounds();
    auto vob = zSoundTestVob(zVEC3(0, 0, 0));
    // The part that the three kinds of start have in common. Rate 22050 comes from the wave,
    // volume 100 and reverb 0.25 from PLAIN, pan 64 is the centre, and a loop count of 1 plays
    // once. File(1) reads bytes, so the list has to be built after StartSounds.
    const std::vector<std::string> tail = {"AIL_init_sample 1", "AIL_set_sample_reverb 1 0.25 1 2", File(1),
                                           "AIL_set_sample_playback_rate 1 22050", "AIL_set_sample_pan 1 64",
                                           "AIL_set_sample_volume 1 100", "AIL_set_sample_loop_count 1 1",
                                           "AIL_start_sample 1"};
    // Only the head differs between the cases. The neutral arguments -1, -1.0 and -2.0 leave rate,
    // volume and pan as the effect has them, and without a listener a 3D start works out no
    // distance or angle, so both end in the same tail.
    const struct {
        const char* name;
        std::function<zTSoundHandle()> start;
        std::vector<std::string> head;
    } cases[] = {
        {"two arguments", [&] { return sys->PlaySound(plain, 0); }, {"AIL_allocate_sample_handle 1"}},
        {"five arguments: the file once before init", [&] { return sys->PlaySound(plain, 0, -1, -1.0f, -2.0f); },
         {"AIL_allocate_sample_handle 1", File(1)}},
        {"3D without a listener", [&] { return sys->PlaySound3D(plain, vob.get(), 0); }, {"AIL_allocate_sample_handle 1"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark();
        zTSoundHandle h = c.start();
        std::vector<std::string> expected = c.head;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(CallsSinceMark(), expected);
        // Gives sample 1 back, so the next case is handed number 1 again as its expected lines
        // demand.
        sys->StopSound(h);
    }
    Mark();
    // Explicit values replace those of the effect: 0.5 x 127 is 63.5 and is cut to 63, pan 1.0
    // becomes 127, the far right, and the looped flag becomes loop count 0, which repeats without
    // end.
    zTSoundHandle h = sys->PlaySound(looping, 0, 11025, 0.5f, 1.0f);
    const std::vector<std::string> calls = CallsSinceMark();
    EXPECT_EQ(CountCalls(calls, "AIL_set_sample_playback_rate 1 11025"), 1);
    EXPECT_EQ(CountCalls(calls, "AIL_set_sample_pan 1 127"), 1);
    EXPECT_EQ(CountCalls(calls, "AIL_set_sample_volume 1 63"), 1);
    EXPECT_EQ(CountCalls(calls, "AIL_set_sample_loop_count 1 0"), 1);
    Mark();
    sys->StopSound(h);
    // The sample is ended before its handle is released; after the release the handle could belong
    // to another sound.
    EXPECT_EQ(CallsSinceMark(), (std::vector<std::string>{"AIL_end_sample 1", "AIL_release_sample_handle 1"}));
}

// Neutral arguments are remembered as given. Reading them back yields -1, -1.0 and -2.0, not the
// 22050, 100 and 64 that the sample was really set to.
TEST_F(zSndPlayTest, PropertiesRoundTripTheirNeutralValues)
{
    StartSounds();
    zTSoundHandle h = sys->PlaySound(plain, 0, -1, -1.0f, -2.0f);
    int freq = 0;
    float vol = 0, pan = 0;
    sys->GetSoundProps(h, freq, vol, pan);
    EXPECT_EQ(freq, -1);
    EXPECT_EQ(vol, -1.0f);
    EXPECT_EQ(pan, -2.0f);

    Mark();
    // An update of a playing sound changes the sample in place: there is no allocate, init or
    // start in the record, and the order differs from a start, with pan and volume ahead of
    // reverb, file and loop count.
    sys->UpdateSoundProps(h, 30000, 0.5f, 1.0f);
    EXPECT_EQ(CallsSinceMark(), (std::vector<std::string>{
                                    "AIL_set_sample_playback_rate 1 30000", "AIL_set_sample_pan 1 127",
                                    "AIL_set_sample_volume 1 63", "AIL_set_sample_reverb 1 0.25 1 2", File(1),
                                    "AIL_set_sample_loop_count 1 1"}));
    sys->GetSoundProps(h, freq, vol, pan);
    EXPECT_EQ(freq, 30000);
    // Volume reads back from the stored whole number, so 0.5 returns as 63/127, about 0.496. Pan
    // survives exactly because 1.0 maps to 127 and back.
    EXPECT_FLOAT_EQ(vol, 63.0f / 127.0f);
    EXPECT_FLOAT_EQ(pan, 1.0f);

    // The three variables still hold the values read above, so the checks prove that an unknown
    // handle overwrites them. Volume then becomes 0 and not the neutral -1.
    zTSoundHandle unknown = 99;
    sys->GetSoundProps(unknown, freq, vol, pan);
    EXPECT_TRUE(log.Contains("C: zSndMSS(zCSndSys_MSS::GetSoundProps): Handle not used!"));
    EXPECT_EQ(freq, -1);
    EXPECT_EQ(vol, 0.0f);
    EXPECT_EQ(pan, -2.0f);
}

// ---- 3D ------------------------------------------------------------------------------------------------------------------------------
TEST_F(zSndPlayTest, VolumeFallsWithTheApproximateDistanceToTheRadius)
{
    StartSounds();
    auto listener = zSoundTestVob(zVEC3(0, 0, 0));
    sys->SetListener(listener.get());
    // The volume is 100 x (1 - distance / 1500), with the distance estimated as 15/16 of the
    // largest axis plus 3/8 of the next. At 1600 the estimate is exactly 1500 and gives 0; at 5000
    // it is 4687.5, past the radius, and the result stays at 0 instead of going negative.
    const struct {
        zVEC3       at;
        int         volume;
    } cases[] = {
        {zVEC3(0, 0, 0), 100},
        {zVEC3(800, 0, 0), 50},                                 // 15/16 of 800 is half the radius
        {zVEC3(0, -400, 400), 50},                              // 15/16 x 400 + 3/8 x 400 = 525
        {zVEC3(1600, 0, 0), 0},
        {zVEC3(0, 0, 5000), 0},
    };
    for (auto& c : cases) {
        auto source = zSoundTestVob(c.at);
        zTSoundHandle h = sys->PlaySound3D(plain, source.get(), 0, 1500.0f, -1);
        // The row with a height is worked out here in float: 1 - 525 / 1500 is 0.65, times 100
        // gives about 65, cut to a whole number. The other rows take their volume from the table.
        const int expected = c.at.y != 0 ? int(100.0f * (1.0f - 525.0f / 1500.0f)) : c.volume;
        EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(h)->volume, expected) << c.at.x << " " << c.at.y << " " << c.at.z;
        // The source lives for one pass of the loop and the sound follows it, so the sound is
        // stopped first.
        sys->StopSound(h);
    }
}

// The listener stands away from the origin, so a pan taken from the source's world position
// instead of the offset would miss these values. Sources straight to the side give 121 and 6,
// short of the ends 127 and 0 that explicit pans can reach.
TEST_F(zSndPlayTest, PanFollowsTheAngleToTheListenersRightAxis)
{
    StartSounds();
    auto listener = zSoundTestVob(zVEC3(100, 50, 100));
    sys->SetListener(listener.get());
    const struct {
        zVEC3       offset;
        int         pan;
    } cases[] = {
        {zVEC3(500, 0, 0), 121}, {zVEC3(-500, 0, 0), 6}, {zVEC3(0, 0, 500), 64},
        {zVEC3(0, 300, -500), 64}, {zVEC3(1, 0, 500), 52},      // behind is ahead; just right of ahead
    };
    for (auto& c : cases) {
        auto source = zSoundTestVob(zVEC3(100, 50, 100) + c.offset);
        zTSoundHandle h = sys->PlaySound3D(plain, source.get(), 0);
        EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(h)->pan, c.pan) << c.offset.x << " " << c.offset.z;
        sys->StopSound(h);
    }
    // With the listener taken away the sound is centred at the effect's full volume, although the
    // source is 500 units out.
    sys->SetListener(nullptr);
    auto source = zSoundTestVob(zVEC3(500, 0, 0));
    zTSoundHandle h = sys->PlaySound3D(plain, source.get(), 0);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(h)->pan, 64);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(h)->volume, 100);
}

TEST_F(zSndPlayTest, SlotZeroKeepsBothAndANamedSlotReplaces)
{
    StartSounds();
    auto vob = zSoundTestVob(zVEC3(0, 0, 0));
    // Slot 0 stands for no slot: two sounds of one effect on one vob run side by side there.
    zTSoundHandle a = sys->PlaySound3D(looping, vob.get(), 0), b = sys->PlaySound3D(looping, vob.get(), 0);
    EXPECT_EQ(sys->IsSoundActive(a) + sys->IsSoundActive(b), 2);
    // The second start on slot 3 takes the first one's entry out of the table altogether, so c is
    // no longer found and a, b and d make up the three that remain.
    zTSoundHandle c = sys->PlaySound3D(looping, vob.get(), 3), d = sys->PlaySound3D(looping, vob.get(), 3);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(c), nullptr);
    EXPECT_EQ(sys->IsSoundActive(d), 1);
    EXPECT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), 3);
}

TEST_F(zSndPlayTest, OutOfRangeStopsReleasesAfterTheTimeoutAndRestartsWhenAudible)
{
    StartSounds();
    auto listener = zSoundTestVob(zVEC3(0, 0, 0));
    // Twice the radius away. The start still gets an entry and a sample, at volume 0.
    auto source = zSoundTestVob(zVEC3(3000, 0, 0));
    sys->SetListener(listener.get());
    zTSoundHandle h = sys->PlaySound3D(looping, source.get(), 0, 1500.0f, -1);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(h)->volume, 0);
    Mark();
    // The first update out of range stops the sample but keeps hold of it, so coming back soon
    // needs no new allocation.
    sys->UpdateSound3D(h);
    EXPECT_EQ(CallsSinceMark(), (std::vector<std::string>{"AIL_stop_sample 1"}));
    EXPECT_EQ(sys->IsSoundActive(h), 0);
    for (int i = 0; i < 30; ++i)
        Upkeep(100);                                            // 3000 ms: not yet
    EXPECT_NE(zCSndSys_MSS::FindPlayingSound(h)->sample, nullptr);
    Mark();
    // The limit has to be exceeded and not just reached: thirty upkeeps of 100 ms add up to 3000
    // and keep the sample, and the thirty-first, at 3100, releases it. The entry itself stays and
    // can be restarted.
    Upkeep(100);
    EXPECT_EQ(CallsSinceMark(), (std::vector<std::string>{"AIL_sample_status 1", "AIL_sample_status 1",
                                                          "AIL_release_sample_handle 1", "AIL_serve"}));
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(h)->sample, nullptr);

    // Back in range at 100 units: 15/16 of 100 is 93.75, which leaves 0.9375 of 127, cut to 119.
    // Having lost its sample, the sound goes through allocate and init again, and the file is set
    // twice, after init and after the reverb.
    source->trafoOSToWS.SetTranslation(zVEC3(100, 0, 0));
    Mark();
    sys->UpdateSound3D(h);
    EXPECT_EQ(CallsSinceMark(), (std::vector<std::string>{
                                    "AIL_allocate_sample_handle 1", "AIL_init_sample 1", File(1),
                                    "AIL_set_sample_playback_rate 1 22050", "AIL_set_sample_pan 1 121",
                                    "AIL_set_sample_reverb 1 0.5 1 2", File(1), "AIL_set_sample_loop_count 1 0",
                                    "AIL_set_sample_volume 1 119", "AIL_start_sample 1"}));
    EXPECT_EQ(sys->IsSoundActive(h), 1);
    // A stopped sample is resumed, not started.
    zCSndSys_MSS::FindPlayingSound(h)->playing = 0;
    Mark();
    sys->UpdateSound3D(h);
    EXPECT_EQ(CallsSinceMark().back(), "AIL_resume_sample 1");
}

// ---- The upkeep ------------------------------------------------------------------------------------------------------------------------
TEST_F(zSndPlayTest, TheUpkeepRemovesEndedSoundsButNeverLoopingOnes)
{
    AILSCRIPT script;
    StartSounds(script);
    zTSoundHandle once = sys->PlaySound(plain, 0);
    zTSoundHandle loop = sys->PlaySound(looping, 0);
    // The statuses are given in sample order: once was started first and holds sample 1, loop
    // holds sample 2.
    AILSCRIPT ended;
    ended.statuses = {AIL_SAMPLE_DONE, AIL_SAMPLE_PLAYING};
    hostSampleLibUseScript(&ended);                             // the first sample has ended, the second plays
    // Plain PCM, two channels of 16 bits at 22050: 4 bytes a frame and 22050 x 4 = 88200 bytes a
    // second.
    AILWAVEFORMAT format{1, 2, 22050, 88200, 4, 16};
    zCSndSys_MSS::s_driver = nullptr;
    AIL_waveOutOpen(&zCSndSys_MSS::s_driver, nullptr, 0, &format);
    Upkeep(20);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(once), nullptr);
    ASSERT_NE(zCSndSys_MSS::FindPlayingSound(loop), nullptr);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(loop)->updatePasses, 1u);
    const std::vector<std::string> calls = hostSampleLibCalls();
    // AIL_serve closes the upkeep, after the table has been gone through.
    EXPECT_EQ(calls.back(), "AIL_serve");
}

// Thirty upkeeps of 100 ms make 3000 and keep the entry; the next one passes the limit and drops
// it. The sound that holds the sample is not touched by this timeout.
TEST_F(zSndPlayTest, ASoundThatLostItsSampleAndIsNotUpdatedLeavesAfterTheTimeout)
{
    AILSCRIPT script;
    StartSounds(script);
    // Lowered after StartSounds, because the start-up sets the limit from the configuration. With
    // one sample, each new start must take it from the sound before.
    zCSndSys_MSS::s_sampleLimit = 1;
    zTSoundHandle first = sys->PlaySound(plain, 0);
    zTSoundHandle loop = sys->PlaySound(looping, 0);             // takes the first one's sample
    zTSoundHandle second = sys->PlaySound(plain, 0);             // and this one the looping one's
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(first)->sample, nullptr);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(loop)->sample, nullptr);
    for (int i = 0; i < 30; ++i)
        Upkeep(100);
    EXPECT_NE(zCSndSys_MSS::FindPlayingSound(first), nullptr);
    Upkeep(100);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(first), nullptr);
    EXPECT_NE(zCSndSys_MSS::FindPlayingSound(loop), nullptr);   // looping: stays until stopped
    EXPECT_NE(zCSndSys_MSS::FindPlayingSound(second), nullptr);
}

// Even starts are PLAIN, odd ones LOOPING. Both play the same wave file, so this also shows that
// removal goes by frame and not by wave.
TEST_F(zSndPlayTest, RemovingAFramesSoundsKeepsTheOthersInOrder)
{
    StartSounds();
    std::vector<zTSoundHandle> handles;
    for (int i = 0; i < 6; ++i)
        handles.push_back(sys->PlaySound(i % 2 ? looping : plain, 0));
    Mark();
    zCSndSys_MSS::RemoveSoundsOfFrame(FX(plain)->channels[0]->frames[0]);
    EXPECT_EQ(CountCalls(CallsSinceMark(), "AIL_end_sample"), 3);
    ASSERT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), 3);
    // The entries left move up without changing places: handles 1, 3 and 5 of the list end at 0, 1
    // and 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zCSndSys_MSS::s_playing[i]->handle, handles[size_t(2 * i + 1)]);
    EXPECT_NE(zCSndSys_MSS::FindPlayingSound(handles[5]), nullptr);
}

// Channel and frame are checked when the sound is started, not when they are chosen. The refused
// starts use up no handle, so the first good one still gets number 1.
TEST_F(zSndPlayTest, StartsOfAMissingChannelOrAnUnloadedVoicePlayNothing)
{
    StartSounds();
    zCSoundFX* voices = sys->LoadSoundFXByIdentifier("EMPTY_V1");
    ASSERT_NE(voices, nullptr);
    voices->SetChannelFrame(0, 0);                               // voice 0 was never loaded
    EXPECT_EQ(sys->PlaySound(voices, 0), 0);
    EXPECT_TRUE(log.Contains("channel 0 is not loaded"));
    voices->SetChannelFrame(5, 0);
    EXPECT_EQ(sys->PlaySound(voices, 0), 0);
    EXPECT_TRUE(log.Contains("has no channel 5"));
    voices->SetChannelFrame(1, 4);
    EXPECT_EQ(sys->PlaySound(voices, 0), 0);
    EXPECT_TRUE(log.Contains("has no frame 4"));
    voices->SetChannelFrame(1, 0);
    EXPECT_EQ(sys->PlaySound(voices, 0), 1);
    voices->Release();
}

// ---- The debug line ------------------------------------------------------------------------------------------------------------------------
TEST_F(zSndPlayTest, TheDebugLineNamesTheWavesFormat)
{
    // No instances are defined, so the effects below are loaded straight from file names and carry
    // the default volume and pan.
    Start("");
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"TONE_M8_11025.WAV", " MONO 8 BITS "},       {"TONE_M16_11025.WAV", " MONO 16 BITS "},
        {"TONE_S8_11025.WAV", " STEREO 8 BITS "},     {"TONE_S16_11025.WAV", " STEREO 16 BITS "},
        {"TONE_MADPCM_11025.WAV", " ADPCM MONO 16 BITS "}, {"TONE_SADPCM_11025.WAV", " ADPCM STEREO 16 BITS "},
    };
    zTEXT reply;
    zCSndSys_MSS::EvalConsoleCommand("TOGGLE SOUNDINFO", reply);
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        PutWave(c.file, std::string("fixtures/") + c.file);
        zCSoundFX* fx = sys->LoadSoundFX(c.file);
        log.Clear();
        zTSoundHandle h = sys->PlaySound(fx, 0);
        // Channels, bits and sample count are taken from the parsed wave, so the table has to
        // supply just the words at the end of the line.
        const AILSOUNDINFO& info = *FX(fx)->channels[0]->frames[0]->wave->info;
        EXPECT_TRUE(log.Contains("C: starting wave: channels:" + Num(info.channels) + " orig. rate: 11025 orig. bits: " +
                                 Num(info.bits) + " samples: " + Num(info.frames) + " volume:  127 pan: 64 radius:0." +
                                 " looping: 0 freq: 11025" + c.text))
            << (log.Lines().empty() ? std::string() : log.Lines().back());
        sys->StopSound(h);
        fx->Release();
    }
}

// ---- Heard on the loopback device -------------------------------------------------------------------------------------------------------
TEST_F(zSndPlayTest, UpdatedAndEditedSoundsPlayOnWhereTheyAre)
{
    // The start runs on a scripted library; after the switch the scripted driver is forgotten and
    // a real one is opened on the loopback device, where the output can be rendered and measured.
    hostSampleLibUseLoopback(true);
    Start(kSounds, AILSCRIPT{});
    hostSampleLibUseScript(nullptr);                            // the real library from here
    zCSndSys_MSS::s_driver = nullptr;
    zCSndSys_MSS::OpenDigitalDriver();
    ASSERT_NE(zCSndSys_MSS::s_driver, nullptr);
    looping = sys->LoadSoundFX("LOOPING");
    auto listener = zSoundTestVob(zVEC3(0, 0, 0));
    auto source = zSoundTestVob(zVEC3(200, 0, 0));
    sys->SetListener(listener.get());
    zTSoundHandle h = sys->PlaySound3D(looping, source.get(), 0);
    // Renders 2048 stereo frames and returns the sum of the squares, not a mean. A sum of 1e6 over
    // 4096 values is a level of about 16 out of 32767, enough to tell sound from silence. The
    // buffer starts at zero, so a failed render counts as silence.
    auto heard = [&] {
        std::vector<int16_t> mix(2 * 2048);
        EXPECT_TRUE(hostSampleLibRender(zCSndSys_MSS::s_driver, mix.data(), 2048));
        double e = 0;
        for (int16_t v : mix)
            e += double(v) * v;
        return e;
    };
    EXPECT_GT(heard(), 1e6);
    // The source walks from 200 to 80 units in steps of 30. A sound that was restarted as ended or
    // fell silent on the way would fail one of these checks.
    for (int i = 0; i < 5; ++i) {
        source->trafoOSToWS.SetTranslation(zVEC3(200.0f - 30.0f * float(i), 0, 0));
        sys->UpdateSound3D(h);
        Upkeep(20);
        EXPECT_GT(heard(), 1e6) << i;
    }
    EXPECT_EQ(sys->IsSoundActive(h), 1);
    // Kept so that the checks after the edit look at the very sample that was playing before it.
    HAILSAMPLE sample = zCSndSys_MSS::FindPlayingSound(h)->sample;
    EXPECT_EQ(AIL_sample_status(sample), AIL_SAMPLE_PLAYING);

    zTEXT reply;
    // Must succeed before going on, since the command chooses the frame that s_editFrame points to
    // and the next line writes through it.
    ASSERT_EQ(zCSndSys_MSS::EvalConsoleCommand("EDIT SOUND LOOPING", reply), 1);
    zCSndSys_MSS::s_editFrame->block.waveFile.Set("TONE11.WAV");
    // Writing the field alone changes nothing that is heard; this call applies the edit, here to a
    // sound in the middle of playing.
    zCSndSys_MSS::OnSoundEdited("WAVEFILE");
    EXPECT_EQ(AIL_sample_status(sample), AIL_SAMPLE_PLAYING);
    EXPECT_GT(heard(), 1e6);
    Upkeep(20);
    EXPECT_NE(zCSndSys_MSS::FindPlayingSound(h), nullptr);
}
