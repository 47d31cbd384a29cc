// ============================================================================
//  oCutsceneRecorder_test.cpp - recording camera keys, the Ctrl keys, saving
//  and loading paths (and refusing bad ones), flying them
// ============================================================================
#include "oCutsceneRecorder.h"

#include "cMath.h"
#include "zArchiver.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zFrameClock.h"
#include "zKeyframeSpline.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zVob.h"

#include "winInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Exercises the recorder through its public calls and through simulated key states. The fixture
// puts a camera and its vob in place of the game's, enables the recorder's parameter and collects
// the replies in a list; helpers then place the camera, play one frame of held keys or write a
// path file by hand. Tests that load files compare the resulting keys, spline and warnings with
// what was stored. Key states, the active camera, the command line and the print hook are global,
// so the fixture sets them up before a test and resets them afterwards.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One stored key as a file holds it.
struct zTStoredKey {
    zVEC3 position, at;
    float time;
};

zMAT4 Pose(const zVEC3& position, float yawDegrees, float rollDegrees = 0.0f)
{
    // A yaw of 0 looks along +Z and 90 degrees along +X, since the direction is (sin, 0, cos).
    const float yaw = yawDegrees * float(M_PI) / 180.0f;
    zMAT4 pose = cMath::DirToMatrix(position, zVEC3(std::sin(yaw), 0.0f, std::cos(yaw)));
    if (rollDegrees != 0.0f) {
        const float r = rollDegrees * float(M_PI) / 180.0f, c = std::cos(r), s = std::sin(r);
        const zVEC3 x = pose.GetXAxis(), y = pose.GetYAxis();
        // Roll turns the X and Y axes about the unchanged forward axis: at 90 degrees the new X is
        // the old Y and the new Y is the old X negated.
        const zVEC3 nx = x * c + y * s, ny = y * c - x * s;
        // The axes are the columns of the matrix, so one axis is spread over the three rows.
        pose.v[0].x = nx.x; pose.v[1].x = nx.y; pose.v[2].x = nx.z;
        pose.v[0].y = ny.x; pose.v[1].y = ny.y; pose.v[2].y = ny.z;
    }
    return pose;
}

float Distance(const zVEC3& a, const zVEC3& b)
{
    const zVEC3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Gives the direction a key looks in, taken from the same Z axis that a save stores. Comparing it
// ignores roll, which a file does not keep.
zVEC3 Forward(const zTSplineKey& key)
{
    zMAT4 m = zMAT4::MakeIdentity();
    key.rotation.ToMatrix(m);
    return m.GetZAxis();
}

// The shared fixture: a recorder with a camera it can record from, and a record of what it prints.
class CutsceneRecorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(WinKeyState, 0, sizeof(WinKeyState));
        // Without this parameter DoFrame ignores the keys, whatever is held.
        zconfig.SetCommandLine("-ZCSREC");
        zCRenderCamera::activeCam = &camera;
        camera.SetVob(&camVob);
        // The hook is a plain function pointer, so the lambda can capture nothing and the replies
        // have to live in a static list. That list outlasts a test, which is why it is emptied
        // here.
        oCCutsceneRecorder::printHook = [](const zTEXT& line) { s_replies.push_back(line); };
        s_replies.clear();
        zframeClock.Reset();
    }
    void TearDown() override
    {
        std::memset(WinKeyState, 0, sizeof(WinKeyState));
        zconfig.SetCommandLine("");
        // The active camera points at a member of this fixture, so the global must be cleared
        // before the fixture is destroyed.
        zCRenderCamera::activeCam = nullptr;
        oCCutsceneRecorder::printHook = nullptr;
    }

    // The camera at a place on a circle, looking around it, then a key.
    void RecordAt(int i, float rollDegrees = 0.0f)
    {
        // Steps of 0.7 radians on a circle of radius 400, rising 50 and turning 40 degrees per
        // key. Key 2 stands at 1.4 radians and height 100 with a yaw of 80 degrees, so no two keys
        // of a test share a position.
        const float a = float(i) * 0.7f;
        camVob.SetLocalTransform(Pose(zVEC3(400.0f * std::cos(a), 50.0f * float(i), 400.0f * std::sin(a)),
                                      40.0f * float(i), rollDegrees));
        // Recorded by a direct call, so no reply is printed and no key press is remembered.
        recorder.AddKey(0);
    }

    // One frame with these keys held under Ctrl.
    void Frame(std::initializer_list<int> held)
    {
        // Ctrl is set on every call, so an empty list means Ctrl alone is held. That releases 2
        // and 7 for the recorder.
        WinKeyState[0x11] = 1;
        for (int k : held)
            WinKeyState[k] = 1;
        recorder.DoFrame();
        // Clearing the states afterwards does not end a press, because the recorder sees them only
        // inside DoFrame. Two calls in a row with the same key are one long press.
        std::memset(WinKeyState, 0, sizeof(WinKeyState));
    }

    // An archive of stored keys in either mode, written entry by entry.
    void WritePath(const char* name, int mode, int numKeys, const std::vector<zTStoredKey>& stored,
                   int lerpMode = 1, float totalTime = 7.0f)
    {
        zCArchiver arc;
        ASSERT_TRUE(arc.OpenWriteFile(name, mode, 0));
        // The announced count is passed separately from the stored keys, so a file can promise
        // more keys than it holds or a negative number.
        arc.WriteInt("NumKeys", numKeys);
        for (size_t i = 0; i < stored.size(); i++) {
            const std::string n = std::to_string(i);
            arc.WriteVec3(("key" + n).c_str(), stored[i].position);
            arc.WriteVec3(("at" + n).c_str(), stored[i].at);
            arc.WriteFloat(("time" + n).c_str(), stored[i].time);
        }
        arc.WriteInt("splLerpMode", lerpMode);
        arc.WriteFloat("totalTime", totalTime);
        ASSERT_TRUE(arc.Close());
    }

    static std::vector<zTStoredKey> GoodKeys(int n)
    {
        std::vector<zTStoredKey> keys;
        // Keys in a straight line along X, all looking along +Z, at times 0, 0.5, 1.0 and so on.
        // Tests rely on these times when they pick one that collides with a neighbour.
        for (int i = 0; i < n; i++)
            keys.push_back({ zVEC3(100.0f * float(i), 10.0f, 0.0f), zVEC3(0.0f, 0.0f, 1.0f), 0.5f * float(i) });
        return keys;
    }

    zCScratchRoot root{ "cs-recorder" };
    zCRenderCamera camera;
    zCVob camVob;
    oCCutsceneRecorder recorder;
    static std::vector<std::string> s_replies;
};

std::vector<std::string> CutsceneRecorder::s_replies;

TEST_F(CutsceneRecorder, KeysComeHalfASecondApartAndTheSplineFromTheFourth)
{
    for (int i = 0; i < 4; i++) {
        RecordAt(i);
        // The spline must be absent after keys 0 to 2 and appear with key 3, the fourth.
        EXPECT_EQ(recorder.GetSpline() != nullptr, i == 3) << "after key " << i;
        EXPECT_FLOAT_EQ(recorder.GetKey(i)->time, 0.5f * float(i));
        EXPECT_LT(Distance(recorder.GetKey(i)->position, camVob.GetWorldPosition()), 1e-3f);
    }
    ASSERT_NE(recorder.GetSpline(), nullptr);
    EXPECT_GT(recorder.GetSpline()->GetNumSegments(), 0);
}

TEST_F(CutsceneRecorder, LoopKeyClosesThePathAndNeedsThreeKeys)
{
    RecordAt(0);
    RecordAt(1);
    // Refused with two keys; the same call succeeds below once a third key is there.
    recorder.AddKey(1);
    EXPECT_EQ(recorder.GetNumKeys(), 2) << "a loop key needs three keys";
    RecordAt(2);
    recorder.AddKey(1);
    ASSERT_EQ(recorder.GetNumKeys(), 4);
    const zTSplineKey* loop = recorder.GetKey(3);
    // The last key is at 1.0, and the loop key follows half a second later. It takes its position
    // from key 0 but its direction from key 2.
    EXPECT_FLOAT_EQ(loop->time, 1.5f);
    EXPECT_LT(Distance(loop->position, recorder.GetKey(0)->position), 1e-4f);
    EXPECT_LT(Distance(Forward(*loop), Forward(*recorder.GetKey(2))), 1e-4f);
}

TEST_F(CutsceneRecorder, CtrlFiveOnFourKeysAddsTheLoopKeyAndSavesFive)
{
    for (int i = 0; i < 4; i++)
        RecordAt(i);
    Frame({ '5' });
    ASSERT_EQ(recorder.GetNumKeys(), 5);
    // Four keys end at 1.5 seconds, so the loop key comes at 2.0.
    EXPECT_FLOAT_EQ(recorder.GetKey(4)->time, 2.0f);
    EXPECT_LT(Distance(recorder.GetKey(4)->position, recorder.GetKey(0)->position), 1e-4f);
    EXPECT_EQ(s_replies, std::vector<std::string>{ "< CS: Saving looped Cutscene >\n" });

    // A second recorder reads the file, which shows that the loop key was added before the save
    // and not after it.
    oCCutsceneRecorder loaded;
    loaded.Load("introcutscene.cs");
    EXPECT_EQ(loaded.GetNumKeys(), 5);
}

TEST_F(CutsceneRecorder, SaveAndLoadKeepEverythingButTheRoll)
{
    // Only key 2 is rolled, by 30 degrees, so the loop below can show that the roll is gone while
    // the direction survives.
    for (int i = 0; i < 5; i++)
        RecordAt(i, i == 2 ? 30.0f : 0.0f);
    recorder.SetLerpMode(zCSREC_MODE_IGNORE_ROLL);
    recorder.SetTotalTime(12.5f);
    ASSERT_TRUE(recorder.Save("path.cs"));

    zCLogRecorder log;
    oCCutsceneRecorder loaded;
    loaded.Load("path.cs");
    // A path the recorder wrote itself must load without a single warning.
    EXPECT_EQ(log.Count("Warn:"), 0);
    ASSERT_EQ(loaded.GetNumKeys(), 5);
    EXPECT_EQ(loaded.GetLerpMode(), zCSREC_MODE_IGNORE_ROLL);
    EXPECT_FLOAT_EQ(loaded.GetTotalTime(), 12.5f);
    EXPECT_NE(loaded.GetSpline(), nullptr);
    for (int i = 0; i < 5; i++) {
        const zTSplineKey& a = *recorder.GetKey(i);
        const zTSplineKey& b = *loaded.GetKey(i);
        EXPECT_FLOAT_EQ(a.time, b.time);
        EXPECT_LT(Distance(a.position, b.position), 1e-3f) << "key " << i;
        EXPECT_LT(Distance(Forward(a), Forward(b)), 1e-4f) << "key " << i;
        zMAT4 m = zMAT4::MakeIdentity();
        b.rotation.ToMatrix(m);
        // With no roll the X axis lies level, so its Y component is zero. Key 2 would fail this if
        // its 30 degrees had been kept.
        EXPECT_NEAR(m.GetXAxis().y, 0.0f, 1e-4f) << "key " << i << " keeps no roll";
    }
}

TEST_F(CutsceneRecorder, CtrlPWalksTheThreeModesAndComesBack)
{
    recorder.SetLerpMode(zCSREC_MODE_PATH);
    // P has no memory of being held, so three frames in a row move three modes on without a
    // release between them. Starting from PATH, the first reply names the second mode.
    for (int i = 0; i < 3; i++)
        Frame({ 'P' });
    EXPECT_EQ(s_replies, (std::vector<std::string>{ "< CS: Cutscene Interpolation Mode : PATH-IGNORE-ROLL >\n",
                                                    "< CS: Cutscene Interpolation Mode : PATH-ROT-SAMPLES >\n",
                                                    "< CS: Cutscene Interpolation Mode : PATH >\n" }));
    EXPECT_EQ(recorder.GetLerpMode(), zCSREC_MODE_PATH);
}

TEST_F(CutsceneRecorder, KeysNeedZcsrecAndCtrl)
{
    Frame({ '2' });
    EXPECT_EQ(recorder.GetNumKeys(), 1);
    // Ctrl is up in this frame, so nothing is added and the recorder forgets that 2 was held. The
    // next frame would therefore count as a new press, and only the missing parameter can be what
    // stops it.
    WinKeyState['2'] = 1;                                       // without Ctrl
    recorder.DoFrame();
    zconfig.SetCommandLine("");
    Frame({ '2' });
    EXPECT_EQ(recorder.GetNumKeys(), 1);
}

TEST_F(CutsceneRecorder, HeldAddAndRemoveKeysActOncePerPress)
{
    for (int frame = 0; frame < 5; frame++)
        Frame({ '2' });
    EXPECT_EQ(recorder.GetNumKeys(), 1);
    // A frame with Ctrl alone counts as letting go of 2, so the next frame is a second press.
    Frame({});
    Frame({ '2' });
    // Shift arriving in the middle of a press must not turn it into a loop key; the list of
    // replies at the end has no loop line.
    Frame({ '2', 0x10 });                                       // still the same press
    EXPECT_EQ(recorder.GetNumKeys(), 2);
    Frame({});
    for (int frame = 0; frame < 5; frame++)
        Frame({ '7' });
    EXPECT_EQ(recorder.GetNumKeys(), 1);
    EXPECT_EQ(s_replies, (std::vector<std::string>{ "< CS: Next Key added  >\n", "< CS: Next Key added  >\n",
                                                    "< CS: Last key removed >\n" }));
}

TEST_F(CutsceneRecorder, SavingKeysBelowFourKeysEndTheFrame)
{
    for (int i = 0; i < 3; i++)
        RecordAt(i);
    // With three keys, 4 ends the frame before 8 is looked at, so the total time stays at 10. In
    // the next frame 5 does the same to P, whose reply would otherwise show up.
    Frame({ '4', '8' });
    Frame({ '5', 'P' });
    EXPECT_TRUE(s_replies.empty());
    EXPECT_EQ(recorder.GetNumKeys(), 3);
    EXPECT_FLOAT_EQ(recorder.GetTotalTime(), 10.0f);
    EXPECT_FALSE(root.OnDisk("introcutscene.cs"));
}

TEST_F(CutsceneRecorder, TotalTimeStepsByOneAndStopsAtOne)
{
    Frame({ '8' });
    EXPECT_EQ(s_replies.back(), "< CS: total Cutscene Time :11. >\n");
    // From 11, ten steps reach 1.0 and the remaining four are held there.
    for (int i = 0; i < 14; i++)
        Frame({ '9' });
    EXPECT_FLOAT_EQ(recorder.GetTotalTime(), 1.0f);
}

TEST_F(CutsceneRecorder, RecordPlayAndLoadFromTheKeys)
{
    // Each reply expected at the end belongs to one of the digit frames; the keys recorded in the
    // loop are added by direct calls and print nothing.
    Frame({ '1' });
    for (int i = 0; i < 4; i++) {
        RecordAt(i);
        Frame({});
    }
    Frame({ '4' });
    Frame({ '3' });
    EXPECT_TRUE(recorder.IsPlaying());
    // Loading clears the old path first, which also stops the playback started just above. The
    // four keys counted afterwards come from the file.
    Frame({ '6' });
    EXPECT_FALSE(recorder.IsPlaying());
    EXPECT_EQ(recorder.GetNumKeys(), 4);
    EXPECT_EQ(s_replies, (std::vector<std::string>{ "< CS: Start Recording >\n", "< CS: Saving Cutscene >\n",
                                                    "< CS: Start Play\t   >\n", "< CS: Loading Cutscene >\n" }));
}

TEST_F(CutsceneRecorder, APassTakesTotalTimeAndStartsOverAtThePathStart)
{
    for (int i = 0; i < 5; i++)
        RecordAt(i);
    zMAT4 start = zMAT4::MakeIdentity();
    recorder.GetSpline()->GetTrafoAtDistance(0.0f, start, recorder.GetLerpMode());
    // At 40 ms a frame and 10 seconds a pass, progress grows by 0.004 per frame. After 249 frames
    // it is about 0.996, just short of the end and with no average logged yet.
    zframeClock.SetFrameTime(40.0f);
    zCLogRecorder log;
    recorder.StartPlay();
    for (int frame = 0; frame < 249; frame++)
        recorder.DoFrame();
    EXPECT_GT(recorder.GetProgress(), 0.99f);
    EXPECT_FALSE(log.Contains("C: Average FPS for Cutscene: "));
    // The first and last keys stand about 800 units apart, so a camera near the end of the path is
    // far from its start.
    EXPECT_GT(Distance(camVob.GetWorldPosition(), start.GetTranslation()), 100.0f);
    // The 250th frame ends the 10 s (the sum of the 40 ms steps may pass 1.0
    // there or one frame later).
    int frames = 249;
    // The log line marks the end of a pass; the limit of 260 keeps the loop finite if it does not
    // come.
    while (!log.Contains("C: Average FPS for Cutscene: ") && frames < 260) {
        recorder.DoFrame();
        frames++;
    }
    EXPECT_TRUE(frames == 250 || frames == 251) << frames;
    // Progress returns to zero in the same call that ends the pass, and the pose is set after
    // that, so the camera already stands at the start.
    EXPECT_FLOAT_EQ(recorder.GetProgress(), 0.0f);
    EXPECT_LT(Distance(camVob.GetWorldPosition(), start.GetTranslation()), 0.5f);
}

TEST_F(CutsceneRecorder, RemovedKeysLeaveTheKeptSplineWhole)
{
    for (int i = 0; i < 5; i++)
        RecordAt(i);
    // Five keys become four and the spline is rebuilt. The two removals after that drop below
    // four, so the spline stays as it was and the removed keys must stay alive for it.
    recorder.RemoveLastKey();
    EXPECT_EQ(recorder.GetNumKeys(), 4);
    recorder.RemoveLastKey();
    recorder.RemoveLastKey();
    EXPECT_EQ(recorder.GetNumKeys(), 2);
    ASSERT_NE(recorder.GetSpline(), nullptr) << "the last spline of 4 keys stays";
    zMAT4 pose = zMAT4::MakeIdentity();
    // Asks the kept spline for a pose while two of its keys are no longer listed, which would go
    // wrong if they had been freed.
    EXPECT_TRUE(recorder.GetSpline()->GetTrafoAtDistance(1.0f, pose, 0));
    recorder.StartPlay();
    recorder.DoFrame();                                         // below 4 keys nothing flies
    EXPECT_FLOAT_EQ(recorder.GetProgress(), 0.0f);
    // Two more keys bring the count back to four, so the old spline is replaced and the retired
    // keys can go.
    RecordAt(7);
    RecordAt(8);
    EXPECT_EQ(recorder.GetSpline()->GetNumSegments() > 0, true);
}

TEST_F(CutsceneRecorder, MissingFileIsWarnedAndLeavesNoPath)
{
    // Four keys give the recorder a path and a spline, so the empty result below shows that a
    // failed load removes them.
    for (int i = 0; i < 4; i++)
        RecordAt(i);
    zCLogRecorder log;
    recorder.Load("nowhere.cs");
    EXPECT_EQ(log.Count("C: ooTobrel(oCCutsceneRecorder::Load): Cutscene does not exist : nowhere.cs"), 1);
    EXPECT_EQ(recorder.GetNumKeys(), 0);
    EXPECT_EQ(recorder.GetSpline(), nullptr);
}

// Bad files keep the keys before the first bad one, in both archive modes.
struct zTBadPathCase {
    const char* what;
    // The count the file announces, which may differ from the number of keys written to it.
    int numKeys;
    int badKey;                                                 // -1: none
    // Written in place of the good key at the index above; left empty when there is none.
    zTStoredKey bad;
    size_t written;                                             // keys in the file
    size_t keptKeys;
};

// Built on the fixture above, so the same setup and helpers apply; the parameter pairs a bad path
// with an archive mode.
class CutsceneRecorderBadFiles : public CutsceneRecorder, public ::testing::WithParamInterface<std::tuple<zTBadPathCase, int>> {};

TEST_P(CutsceneRecorderBadFiles, KeepTheKeysUpToTheLastGoodOne)
{
    const auto& [c, mode] = GetParam();
    std::vector<zTStoredKey> keys = GoodKeys(int(c.written));
    if (c.badKey >= 0)
        keys[size_t(c.badKey)] = c.bad;
    WritePath("bad.cs", mode, c.numKeys, keys);
    zCLogRecorder log;
    recorder.Load("bad.cs");
    EXPECT_EQ(size_t(recorder.GetNumKeys()), c.keptKeys);
    // At least one and not exactly one, since a path cut below four keys adds a warning of its own
    // to the one about the bad key.
    EXPECT_GE(log.Count("Warn:"), 1);
    EXPECT_EQ(recorder.GetSpline() != nullptr, c.keptKeys >= 4);
    for (int i = 1; i < recorder.GetNumKeys(); i++)
        EXPECT_GT(recorder.GetKey(i)->time, recorder.GetKey(i - 1)->time);
    // Playback is started even on paths too short to fly, so this also shows that DoFrame copes
    // with a missing spline.
    recorder.StartPlay();
    recorder.DoFrame();
}

// The number kept equals the index of the bad key. A time of 1.0 at key 3 repeats key 2's and
// leaves three keys; 0.1 at key 2 falls behind the 0.5 of key 1 and leaves two. With a bad key 4
// the good key 5 is dropped as well. The last case has no bad entry and is warned about only for
// its length.
const zTBadPathCase kBadPaths[] = {
    { "more keys announced than stored", 9, -1, {}, 6, 6 },
    { "negative key count", -3, -1, {}, 6, 0 },
    { "a NaN position", 6, 4, { zVEC3(kNaN, 0.0f, 0.0f), zVEC3(0.0f, 0.0f, 1.0f), 2.0f }, 6, 4 },
    { "a NaN time", 6, 5, { zVEC3(0.0f), zVEC3(0.0f, 0.0f, 1.0f), kNaN }, 6, 5 },
    { "a zero direction", 6, 4, { zVEC3(0.0f), zVEC3(0.0f), 2.0f }, 6, 4 },
    { "an equal time", 6, 3, { zVEC3(0.0f), zVEC3(0.0f, 0.0f, 1.0f), 1.0f }, 6, 3 },
    { "a falling time", 6, 2, { zVEC3(0.0f), zVEC3(0.0f, 0.0f, 1.0f), 0.1f }, 6, 2 },
    { "three keys", 3, -1, {}, 3, 3 },
};

// Eight paths in two archive modes give sixteen tests.
INSTANTIATE_TEST_SUITE_P(BothModes, CutsceneRecorderBadFiles,
                         ::testing::Combine(::testing::ValuesIn(kBadPaths),
                                            ::testing::Values(int(zARC_MODE_ASCII), int(zARC_MODE_BINARY))),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so \"a NaN time\" becomes a_NaN_time, and the suffix keeps
                             // the two modes apart.
                             std::string name = std::get<0>(info.param).what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + (std::get<1>(info.param) == zARC_MODE_ASCII ? "_ascii" : "_binary");
                         });

TEST_F(CutsceneRecorder, UnflyableDurationAndUnknownModeAreReplaced)
{
    for (float seconds : { 0.0f, -2.0f, kNaN }) {
        // Mode 7 lies outside the three known ones and the time cannot be flown, which makes the
        // two warnings counted below. Four good keys avoid a third one about a short path.
        WritePath("time.cs", zARC_MODE_ASCII, 4, GoodKeys(4), 7, seconds);
        zCLogRecorder log;
        recorder.Load("time.cs");
        EXPECT_FLOAT_EQ(recorder.GetTotalTime(), 10.0f);
        EXPECT_EQ(recorder.GetLerpMode(), zCSREC_MODE_ROT_SAMPLES);
        EXPECT_EQ(log.Count("Warn:"), 2) << seconds;
        EXPECT_EQ(recorder.GetNumKeys(), 4);
    }
}

// Keys at the edges of what a file can hold come back from a save: a time
// at the largest float (its saved text lies above it and once read back as
// infinite), directions straight or a hair off straight up or down whose
// length is not quite 1 once divided (their pose once had NaN axes, so the
// saved direction was NaN), the smallest numbers.
TEST_F(CutsceneRecorder, AwkwardKeysSurviveASaveAndLoad)
{
    const float kMax = std::numeric_limits<float>::max();
    const float kDen = std::numeric_limits<float>::denorm_min();
    // These become key 4, after a key at 1.5 seconds, so 9.0 is simply later and the nextafter
    // value is the smallest float that still counts as rising. The tiny sideways parts vanish when
    // squared, so the computed length is exactly 1 although the direction is not quite vertical.
    const struct { const char* what; zTStoredKey key; } cases[] = {
        { "the largest time",      { zVEC3(0.0f), zVEC3(0, 0, 1), kMax } },
        { "the largest position",  { zVEC3(kMax, -kMax, kMax), zVEC3(0, 0, 1), 9.0f } },
        { "nearly straight up",    { zVEC3(0.0f), zVEC3(1e-30f, 1, 1e-30f), 9.0f } },
        { "up by denormals",       { zVEC3(0.0f), zVEC3(kDen, 1, kDen), 9.0f } },
        { "nearly straight down",  { zVEC3(0.0f), zVEC3(0, -1, 1e-25f), 9.0f } },
        { "down, not unit",        { zVEC3(0.0f), zVEC3(0, -0.692078948f, 0), 9.0f } },
        { "all but down, not unit", { zVEC3(0.0f), zVEC3(2e-5f, -0.692078948f, 0), 9.0f } },
        { "the next time",         { zVEC3(0.0f), zVEC3(0, 0, 1), std::nextafter(1.5f, 2.0f) } },
        { "a denormal position",   { zVEC3(kDen), zVEC3(0, 0, 1), 9.0f } },
    };
    for (int mode : { int(zARC_MODE_BINARY), int(zARC_MODE_ASCII) })
        for (const auto& c : cases) {
            std::vector<zTStoredKey> keys = GoodKeys(4);
            keys.push_back(c.key);
            WritePath("edge.cs", mode, 5, keys);
            recorder.Load("edge.cs");
            ASSERT_EQ(recorder.GetNumKeys(), 5) << c.what << ", mode " << mode;
            // Copied by value, so the comparison does not depend on the recorder's list.
            const zTSplineKey loaded = *recorder.GetKey(4);
            // Save writes ASCII whichever mode the first file had, so the values from the binary
            // file must survive being turned into text too.
            ASSERT_EQ(recorder.Save("again.cs"), 1);
            oCCutsceneRecorder again;
            again.Load("again.cs");
            ASSERT_EQ(again.GetNumKeys(), 5) << c.what << ", mode " << mode;
            // Time and position must come back exactly. The direction gets a small tolerance,
            // because it passes through a matrix and a quaternion on the way.
            EXPECT_EQ(again.GetKey(4)->time, loaded.time) << c.what;
            EXPECT_EQ(again.GetKey(4)->position, loaded.position) << c.what;
            EXPECT_LT(Distance(Forward(*again.GetKey(4)), Forward(loaded)), 1e-5f) << c.what;
        }
}

} // namespace
