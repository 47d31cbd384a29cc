// ============================================================================
//  zSndMSS_FX_test.cpp - sound effects: building them from wave files and
//  script instances, sharing, voices, the random frame, current values and
//  the edited instance
// ============================================================================
#include "zSoundTestKit.h"

#include "zParser.h"

#include <cmath>

namespace {

// The name endings carry the structure: _A with a number adds an alternative to a sound, _V with a
// number makes a voice, and both together an alternative of one voice. FOO and FOO_A1 name the
// same wave in different case to test sharing, and X_V9 stands without a voice 0.
const char kEffects[] =
    "instance FOO (C_SFX) { waveFile = \"door.wav\"; volume = 100; };\n"
    "instance FOO_A1 (C_SFX) { waveFile = \"DOOR.WAV\"; volume = 90; };\n"
    "instance FOO_A2 (C_SFX) { waveFile = \"TONE22.WAV\"; };\n"
    "instance HELLO_V0 (C_SFX) { waveFile = \"TONE22.WAV\"; };\n"
    "instance HELLO_V1 (C_SFX) { waveFile = \"TONE11.WAV\"; };\n"
    "instance HELLO_V1_A1 (C_SFX) { waveFile = \"TONE22.WAV\"; };\n"
    "instance HELLO_V2 (C_SFX) { waveFile = \"DEFAULT.WAV\"; };\n"
    "instance HELLO_V3 (C_SFX) { waveFile = \"door.wav\"; };\n"
    "instance X_V9 (C_SFX) { waveFile = \"door.wav\"; };\n"
    "instance BAR_VX (C_SFX) { waveFile = \"door.wav\"; };\n"
    "instance PITCHED (C_SFX) { waveFile = \"TONE22.WAV\"; };\n";

} // namespace

// Adds nothing of its own; the system, the log and the call marks come from the shared fixture.
class zSndFXTest : public zCSoundSystemTest {};

// ---- Building ----------------------------------------------------------------------------------------------------------
TEST_F(zSndFXTest, AWaveFileTwiceIsOneListedEffectWithTwoReferences)
{
    Start(kEffects);
    // The extension decides the route: a name with .WAV loads the file itself instead of looking
    // for a script instance. The effect is listed under the capitalised name with a % in front,
    // which is how the second spelling finds it.
    zCSoundFX* a = sys->LoadSoundFX("door.wav");
    zCSoundFX* b = sys->LoadSoundFX("DOOR.WAV");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCtr, 2);
    EXPECT_EQ(a->name, "%DOOR.WAV");
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 1);
    EXPECT_TRUE(log.Contains("C: Loading Sound DOOR.WAV   (single) "));
    zTSfxFrame* frame = FX(a)->channels[0]->frames[0];
    EXPECT_EQ(frame->instanceName, "Internal");
    EXPECT_EQ(frame->actVolume, 127);
    // Both pointers are the same object, so the count goes from 2 to 1 to 0. Only the last release
    // takes the effect and its wave off their lists.
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 0);
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 0);

    EXPECT_EQ(sys->LoadSoundFX("gone.wav"), nullptr);
    EXPECT_TRUE(log.Contains("zSndMSS(zSndSys_MSS::LoadSoundFX): Error opening sample: GONE.WAV"));
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 0);
}

TEST_F(zSndFXTest, AlternativesMakeOneChannelAndShareTheirWaves)
{
    Start(kEffects);
    zCSoundFX* fx = sys->LoadSoundFX("foo");                    // no ".WAV": by identifier
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name, "FOO");
    ASSERT_EQ(fx->GetNumChannels(), 1);
    ASSERT_EQ(fx->GetNumChannelFrames(0), 3);
    // The base instance comes first, followed by its alternatives in the order of their numbers.
    const zCArray<zTSfxFrame*>& frames = FX(fx)->channels[0]->frames;
    EXPECT_EQ(frames[0]->instanceName, "FOO");
    EXPECT_EQ(frames[2]->instanceName, "FOO_A2");
    EXPECT_EQ(frames[1]->actVolume, 90);
    EXPECT_EQ(frames[0]->wave, frames[1]->wave);
    // The wave counts the frames that use it, here FOO and FOO_A1, and not the references held on
    // the effect.
    EXPECT_EQ(frames[0]->wave->refCtr, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log.Contains("C: Loading Sound Instance FOO   (alternative: " + std::to_string(i) + ")")) << i;
    EXPECT_EQ(sys->LoadSoundFXByIdentifier("FOO"), fx);
    EXPECT_EQ(fx->refCtr, 2);
    fx->Release();
    fx->Release();
}

TEST_F(zSndFXTest, AVoiceRequestLoadsOnlyThatVoiceAndEveryLoadAddsAReference)
{
    Start(kEffects);
    // Asking for one voice sets up the channels of all four, but only the requested one gets its
    // waves. The effect is named after the part before the voice, HELLO.
    zCSoundFX* fx = sys->LoadSoundFXByIdentifier("hello_v3");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name, "HELLO");
    ASSERT_EQ(fx->GetNumChannels(), 4);
    EXPECT_EQ(fx->GetNumChannelFrames(1), 2);
    const zCArray<zTSfxChannel*>& channels = FX(fx)->channels;
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(channels[n]->loaded, n == 3) << n;
        EXPECT_EQ(channels[n]->frames[0]->wave != nullptr, n == 3) << n;
    }
    EXPECT_EQ(channels[1]->frames[1]->instanceName, "HELLO_V1_A1");     // bound though not loaded
    EXPECT_TRUE(log.Contains("C: Loading Sound Instance HELLO   (voice: 3 alternative:0)"));

    // A further voice is loaded into the effect that exists already, together with the waves of
    // its alternatives.
    EXPECT_EQ(sys->LoadSoundFXByIdentifier("HELLO_V1"), fx);
    EXPECT_TRUE(channels[1]->loaded);
    EXPECT_NE(channels[1]->frames[1]->wave, nullptr);
    EXPECT_TRUE(log.Contains("C: Loading Sound Instance HELLO   (voice: 1 alternative:1)"));
    EXPECT_EQ(sys->LoadSoundFXByIdentifier("HELLO_V3"), fx);
    // Three loads make three references, even though the last asked for a voice that was loaded
    // already. The caller owes one Release for each.
    EXPECT_EQ(fx->refCtr, 3);
    EXPECT_EQ(fx->Release(), 2);
    EXPECT_EQ(fx->Release(), 1);
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 1);
    EXPECT_EQ(fx->Release(), 0);
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 0);
}

TEST_F(zSndFXTest, BadIdentifiersAreReportedAndGiveNothing)
{
    Start(kEffects);
    const struct {
        const char* id;
        const char* report;
    } cases[] = {
        {"NOPE", "C: zSndMSS(zCSndSys_MSS::LoadSoundFXByIdentifier): Sound Identifier \"NOPE\" unknown !"},
        {"", "Sound Identifier \"\" unknown !"},
        {"X_V9", "voice 9 of X unknown"},                      // X_V0 is no symbol: no voices at all
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(sys->LoadSoundFXByIdentifier(c.id), nullptr);
        EXPECT_TRUE(log.Contains(c.report));
    }
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 0);

    zCSoundFX* hello = sys->LoadSoundFXByIdentifier("HELLO_V0");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(FX(hello)->LoadChannel(7), 0);                    // past the last voice: no reference
    EXPECT_TRUE(log.Contains("voice 7 of HELLO unknown"));
    EXPECT_EQ(hello->refCtr, 1);
    hello->Release();

    zCSoundFX* plain = sys->LoadSoundFXByIdentifier("BAR_VX");  // "V" + a letter is a plain word
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name, "BAR_VX");
    plain->Release();
}

// ---- Frames and current values --------------------------------------------------------------------------------------------
TEST_F(zSndFXTest, TheRandomFrameDrawsTheEndsHalfAsOften)
{
    // The fixed seed makes the counts repeatable.
    zSRand(7);
    int seen[3] = {};
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) {
        const int f = zCSndFX_MSS::RandomFrame(3);
        ASSERT_GE(f, 0);
        ASSERT_LE(f, 2);
        ++seen[f];
    }
    // This is the spread that rounding an even draw from 0 to 2 would give: each end receives half
    // a unit and the middle a whole one. For 30000 draws that means 7500, 15000 and 7500, with 600
    // allowed either way.
    EXPECT_NEAR(seen[0], draws / 4, draws / 50);
    EXPECT_NEAR(seen[1], draws / 2, draws / 50);
    EXPECT_NEAR(seen[2], draws / 4, draws / 50);
}

TEST_F(zSndFXTest, CurrentValuesFollowTheSettersAndTheirNeutralValues)
{
    Start(kEffects);
    zCSoundFX* fx = sys->LoadSoundFX("FOO");
    // These values mean "not set". Pan needs -2 because -1 is a real position, fully to one side.
    EXPECT_EQ(fx->GetVolume(), -1.0f);
    EXPECT_EQ(fx->GetPan(), -2.0f);
    EXPECT_EQ(fx->GetFrequency(), -1);
    zTSfxFrame* f0 = FX(fx)->channels[0]->frames[0];
    zTSfxFrame* f1 = FX(fx)->channels[0]->frames[1];
    // The setter scales each frame's own script volume: half of 100 is 50 and half of 90 is 45.
    // The alternatives keep their balance that way.
    fx->SetVolume(0.5f);
    EXPECT_EQ(f0->actVolume, 50);
    EXPECT_EQ(f1->actVolume, 45);
    fx->SetPan(1.0f);
    // Pan runs from -1 to 1 and is stored as 0 to 127, with 64 as the middle.
    EXPECT_EQ(f0->actPan, 127);
    fx->SetPan(-1.0f);
    EXPECT_EQ(f1->actPan, 0);
    fx->SetFrequency(30000);
    EXPECT_EQ(f0->actRate, 30000);
    EXPECT_EQ(fx->GetVolume(), 0.5f);
    // Setting the neutral values gives each frame its own volume back, 100 and 90, along with the
    // middle pan and the wave's own rate.
    fx->SetVolume(-1.0f);
    fx->SetPan(-2.0f);
    fx->SetFrequency(-1);
    EXPECT_EQ(f0->actVolume, 100);
    EXPECT_EQ(f1->actVolume, 90);
    EXPECT_EQ(f0->actPan, 64);
    EXPECT_EQ(f0->actRate, f0->WaveRate());
    fx->SetLooping(1);
    EXPECT_EQ(fx->IsLooping(), 1);
    fx->Release();

    zCSoundFX* single = sys->LoadSoundFX("door.wav");
    zSRand(3);
    // -1 leaves the frame to be drawn instead of fixing one. With a single frame the draw can only
    // give 0, while fixedFrame still holds -1.
    single->SetChannelFrame(0, -1);
    EXPECT_EQ(FX(single)->actFrame, 0);
    EXPECT_EQ(FX(single)->fixedFrame, -1);
    single->Release();
}

TEST_F(zSndFXTest, PitchShiftMovesByEqualTemperedSemitonesAndSpreadStaysInItsBounds)
{
    Start(kEffects);
    zCSoundFX* fx = sys->LoadSoundFX("PITCHED");
    zTSfxFrame* frame = FX(fx)->channels[0]->frames[0];
    ASSERT_EQ(frame->WaveRate(), 22050);
    for (int s = -12; s <= 12; ++s) {
        frame->block.pitchShift = s;
        frame->ApplyPitchShift();
        // Twelve semitones double or halve the rate: 22050 becomes 44100 at 12 and 11025 at -12,
        // and one semitone up gives about 23361. The margin of 2 leaves room for rounding.
        EXPECT_NEAR(frame->actRate, 22050.0 * std::pow(2.0, s / 12.0), 2.0) << s;
        EXPECT_EQ(frame->GetPlayRate(), frame->actRate) << s;          // no spread
    }
    frame->block.pitchShift = 0;
    frame->ApplyPitchShift();
    frame->block.pitchSpread = 2;
    // A spread of 2 semitones allows rates from about 19644 to 24750. GetPlayRate draws a new one
    // on each call, whereas actRate stays the centre.
    const double low = 22050.0 * std::pow(2.0, -2.0 / 12.0), high = 22050.0 * std::pow(2.0, 2.0 / 12.0);
    int lowest = 1 << 30, highest = 0;
    for (int i = 0; i < 5000; ++i) {
        const int rate = frame->GetPlayRate();
        lowest = std::min(lowest, rate), highest = std::max(highest, rate);
    }
    EXPECT_GE(lowest, int(low) - 1);
    EXPECT_LE(highest, int(high) + 1);
    EXPECT_LT(lowest, int(low) + 30);                            // both ends are reached
    EXPECT_GT(highest, int(high) - 30);
    // Two to the power of such a shift is infinite even as a double, and converting that to an int
    // would be undefined, so it must be limited before it is stored.
    frame->block.pitchShift = 2000000000;                        // a script's nonsense stays a rate
    frame->ApplyPitchShift();
    EXPECT_GE(frame->actRate, 0);
    fx->Release();
}

// ---- The sound editor ----------------------------------------------------------------------------------------------------
TEST_F(zSndFXTest, AnEditedWaveOfAPlayingFrameStopsSwapsAndResumes)
{
    Start(kEffects);
    zCSoundFX* fx = sys->LoadSoundFX("PITCHED");
    zTSfxFrame* frame = FX(fx)->channels[0]->frames[0];
    zTSoundHandle handle = sys->PlaySound(fx, 0);
    ASSERT_EQ(handle, 1);
    zTEXT reply;
    ASSERT_EQ(zCSndSys_MSS::EvalConsoleCommand("EDIT SOUND PITCHED", reply), 1);
    // The edits go into the editor's frame. The playing frame takes them over only when
    // OnSoundEdited is called.
    zCSndSys_MSS::s_editFrame->block.waveFile.Set("TONE11.WAV");
    zCSndSys_MSS::s_editFrame->block.volume = 60;
    Mark();
    zCSndSys_MSS::OnSoundEdited("WAVEFILE");
    const std::vector<std::string> calls = CallsSinceMark();
    ASSERT_FALSE(calls.empty());
    // A new wave means new sample data, so the voice is stopped first and resumed only after the
    // swap.
    EXPECT_EQ(calls.front(), "AIL_stop_sample 1");
    EXPECT_EQ(calls.back(), "AIL_resume_sample 1");
    EXPECT_EQ(frame->WaveRate(), 11025);
    // The volume came along too, although only WAVEFILE was named. It must agree in three places:
    // the script block, the current value and the record of the playing sound.
    EXPECT_EQ(frame->block.volume, 60);
    EXPECT_EQ(frame->actVolume, 60);
    EXPECT_EQ(zCSndSys_MSS::FindPlayingSound(handle)->volume, 60);
    EXPECT_EQ(CountCalls(calls, "AIL_set_sample_volume 1 60"), 1);

    // Only the numbers change: reapplied, not resumed.
    zCSndSys_MSS::s_editFrame->block.volume = 30;
    Mark();
    zCSndSys_MSS::OnSoundEdited("VOLUME");
    // The exact list shows that no stop or resume is made when the wave stays the same. The rate
    // remains 11025, from the wave swapped in before.
    EXPECT_EQ(CallsSinceMark(), (std::vector<std::string>{
                                    "AIL_set_sample_file 1 " + std::to_string(frame->wave->size),
                                    "AIL_set_sample_playback_rate 1 11025", "AIL_set_sample_reverb 1 0.5 1 2",
                                    "AIL_set_sample_pan 1 64", "AIL_set_sample_volume 1 30",
                                    "AIL_set_sample_loop_count 1 1"}));
    fx->Release();
}

TEST_F(zSndFXTest, MissingWavesShareTheOneDefaultWave)
{
    Start(kEffects);
    // Bare frames without an effect, so the wave's count can be followed alone.
    zTSfxFrame a, b, c;
    a.block.waveFile.Set("DEFAULT.WAV");
    b.block.waveFile.Set("gone.wav");
    c.block.waveFile.Set("lost.wav");
    a.AttachWave();
    // Neither gone.wav nor lost.wav exists, so both frames fall back on the default wave that the
    // first one has already loaded.
    b.AttachWave();
    c.AttachWave();
    EXPECT_EQ(b.wave, a.wave);
    EXPECT_EQ(c.wave, a.wave);
    EXPECT_EQ(a.wave->refCtr, 3);
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 1);
    b.ReleaseWave();
    // The frame that loaded the wave lets go before the last user does. The wave stays listed
    // until its count reaches 0, whoever attached it first.
    a.ReleaseWave();
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 1);
    c.ReleaseWave();
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 0);
}
