// ============================================================================
//  oCutsceneRecorder.cpp
// ============================================================================
#include "oCutsceneRecorder.h"

#include "cMath.h"
#include "oWorld.h"
#include "zAICamera.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zKeyframeSpline.h"
#include "zVob.h"

#include "winInput.h"
#include "winVid.h"

#include <cmath>

// Records camera poses as timed keys, builds a spline through them and flies or draws it frame by
// frame. DoFrame drives this: held keys may first change the path, then one step of playback or
// drawing follows if there is a spline and at least four keys. The spline is built over the
// pointers in the key list, so freeing a key and rebuilding the spline must stay in step, and a
// removed key may have to wait in a second list. A saved path holds forward directions instead of
// full rotations.
zCLASS_DEFINITION(oCCutsceneRecorder)

void (*oCCutsceneRecorder::printHook)(const zTEXT&) = nullptr;

namespace {

// Key codes as the framework delivers them (extended keys + 256).
enum {
    kKeyShift = 0x10, kKeyCtrl = 0x11, kKeyRightCtrl = 0x111, kKeyP = 'P',
};

const char* const kPathFile = "introcutscene.cs";
const int kCurveColor = 0xFFFF00;                               // yellow curve, red key polyline
const int kKeyColor = 0xFF0000;

bool Held(int code) { return WinKeyState[code] != 0; }

// A program that configured no directories (tools, tests) uses its current one.
void ChangeToCutscenes()
{
    if (!zconfig.GetDirPath(zDIR_CUTSCENES).empty())
        zconfig.ChangeDir(zDIR_CUTSCENES);
}

bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The vob that carries the active render camera, or null.
zCVob* ActiveCameraVob()
{
    return zCRenderCamera::activeCam ? zCRenderCamera::activeCam->GetVob() : nullptr;
}

// The game camera's vob: the session camera AI's, else the active camera's.
zCVob* GameCameraVob()
{
    // Any missing link in this chain (no session, no camera AI, no vob on it) falls through to the
    // active render camera, so playback also works without a game session.
    if (ogameSessionLink)
        if (zCAICamera* ai = ogameSessionLink->GetCameraAI())
            if (ai->camVob)
                return ai->camVob;
    return ActiveCameraVob();
}

} // namespace

oCCutsceneRecorder::~oCCutsceneRecorder()
{
    ClearKeys();
}

const char* oCCutsceneRecorder::GetModeName(int mode)
{
    switch (mode) {
    case zCSREC_MODE_PATH:        return "PATH";
    case zCSREC_MODE_IGNORE_ROLL: return "PATH-IGNORE-ROLL";
    default:                      return "PATH-ROT-SAMPLES";
    }
}

const zTSplineKey* oCCutsceneRecorder::GetKey(int i) const
{
    return i >= 0 && i < keys.GetNumInArray() ? keys[i] : nullptr;
}

// ---- The path ------------------------------------------------------------------------------------------
zTSplineKey* oCCutsceneRecorder::NewKey(float time, const zVEC3& position, const zQUAT& rotation)
{
    // The key list owns the new key from here on; it is freed by RemoveLastKey, by ClearKeys or
    // through the retired list.
    zTSplineKey* key = new zTSplineKey;
    key->time = time;
    key->position = position;
    key->rotation = rotation;
    key->tension = key->continuity = key->bias = 0.0f;
    keys.Append(key);
    return key;
}

void oCCutsceneRecorder::FreeRetiredKeys()
{
    for (int i = 0; i < retiredKeys.GetNumInArray(); i++)
        delete retiredKeys[i];
    retiredKeys.FreeArray();
}

void oCCutsceneRecorder::RebuildSpline()
{
    // Below four keys the old spline, if any, is left standing. RemoveLastKey relies on this when
    // it retires a key instead of deleting it.
    if (keys.GetNumInArray() < 4)
        return;
    delete spline;
    spline = new zCKeyframeSpline(keys.GetNumInArray(), keys.array);
    FreeRetiredKeys();                                          // the new spline knows only the listed keys
}

void oCCutsceneRecorder::AddKey(const zVEC3& position, const zQUAT& rotation)
{
    const int n = keys.GetNumInArray();
    // The first key is at 0 and later ones follow the last key's own time, giving 0, 0.5, 1.0 and
    // so on. Keys appended to a loaded path continue from its last time.
    NewKey(n ? keys[n - 1]->time + kKeyStep : 0.0f, position, rotation);
    RebuildSpline();
}

void oCCutsceneRecorder::AddKey(int loop)
{
    const int n = keys.GetNumInArray();
    if (loop) {
        // Three keys plus the loop key make the four a spline needs.
        if (n < 3)
            return;
        // Only the position returns to the first key. The rotation is the last key's, so the
        // camera arrives at the start still looking the way it did before.
        NewKey(keys[n - 1]->time + kKeyStep, keys[0]->position, keys[n - 1]->rotation);
        RebuildSpline();
        return;
    }
    zCVob* camVob = ActiveCameraVob();
    if (!camVob) {
        zLOG::Warn("C: oCCutsceneRecorder::AddKey: no active camera, no key added");
        return;
    }
    zQUAT rotation;
    // The key takes the vob's world transform, so a camera vob attached to a parent is recorded
    // where it really stands.
    rotation.FromMatrix(camVob->trafoOSToWS);
    AddKey(camVob->trafoOSToWS.GetTranslation(), rotation);
}

void oCCutsceneRecorder::RemoveLastKey()
{
    const int n = keys.GetNumInArray();
    if (n == 0)
        return;
    zTSplineKey* last = keys[n - 1];
    // The key leaves the list before the count is tested, so five keys become four and rebuild,
    // while four become three and keep the old spline.
    keys.RemoveIndex(n - 1);
    if (keys.GetNumInArray() >= 4) {
        delete last;                                            // the rebuilt spline leaves it behind
        RebuildSpline();
    } else if (spline) {
        retiredKeys.Append(last);                               // the kept spline still runs through it
    } else {
        delete last;
    }
}

void oCCutsceneRecorder::ClearKeys()
{
    // The spline goes first, because it was built on the listed and retired keys that are freed
    // next.
    delete spline;
    spline = nullptr;
    FreeRetiredKeys();
    for (int i = 0; i < keys.GetNumInArray(); i++)
        delete keys[i];
    keys.FreeArray();
    playing = 0;
    progress = runSeconds = runFrameRates = 0.0f;
    runFrames = 0;
}

// ---- Files -----------------------------------------------------------------------------------------------
void oCCutsceneRecorder::Load(const zTEXT& fileName)
{
    // The old path is dropped before the file is opened, so a failed load leaves an empty recorder
    // and not the previous path.
    ClearKeys();
    ChangeToCutscenes();
    zCArchiver arc;
    if (arc.OpenFile(fileName))
        Unarchive(arc);
    else
        zLOG::Report(zERR_WARN, 8000,
                     "C: ooTobrel(oCCutsceneRecorder::Load): Cutscene does not exist : " + fileName);
    arc.Close();
}

int oCCutsceneRecorder::Save(const zTEXT& fileName)
{
    ChangeToCutscenes();
    zCArchiver arc;
    if (!arc.OpenWriteFile(fileName, zARC_MODE_ASCII, 0))
        return 0;
    Archive(arc);
    // The result is the one Close reports, so opening the file is not enough for a save to count
    // as done.
    return arc.Close();
}

void oCCutsceneRecorder::Archive(zCArchiver& arc)
{
    const int n = keys.GetNumInArray();
    arc.WriteInt("NumKeys", n);
    for (int i = 0; i < n; i++) {
        const zTEXT index(i);
        zMAT4 pose = zMAT4::MakeIdentity();
        // Only the Z axis of this pose is written, as the \"at\" entry. Roll about that axis is
        // therefore lost in a save, and Unarchive builds a new rotation from the direction alone.
        keys[i]->rotation.ToMatrix(pose);
        arc.WriteVec3(("key" + index).c_str(), keys[i]->position);
        arc.WriteVec3(("at" + index).c_str(), pose.GetZAxis());
        arc.WriteFloat(("time" + index).c_str(), keys[i]->time);
    }
    arc.WriteInt("splLerpMode", splLerpMode);
    arc.WriteFloat("totalTime", totalTime);
}

// Every key's entries are read, so that a binary archive stays in step, but
// only the keys before the first bad one are kept.
void oCCutsceneRecorder::Unarchive(zCArchiver& arc)
{
    ClearKeys();
    // The archiver's count of missing reads keeps running, so a failed read is recognised by
    // comparing the count before and after it.
    const int missingBefore = arc.GetNumMissingReads();
    const int numKeys = arc.ReadInt("NumKeys");
    // A negative count only warns here: the loop below then runs zero times, and the mode and
    // total time are still read.
    if (numKeys < 0 || arc.GetNumMissingReads() != missingBefore)
        zLOG::Warn("C: oCCutsceneRecorder: the path's key count is missing or negative");
    bool good = true;
    for (int i = 0; i < numKeys; i++) {
        const zTEXT index(i);
        const int missing = arc.GetNumMissingReads();
        const zVEC3 position = arc.ReadVec3(("key" + index).c_str());
        const zVEC3 at = arc.ReadVec3(("at" + index).c_str());
        const float time = arc.ReadFloat(("time" + index).c_str());
        if (arc.GetNumMissingReads() != missing || arc.HasReadError()) {
            zLOG::Warn("C: oCCutsceneRecorder: the path ends early at key " + index + " of " + zTEXT(numKeys));
            break;                                              // nothing follows that could be read
        }
        // After a bad key the later ones are read and thrown away, even if they are good in
        // themselves.
        if (!good)
            continue;
        const float lengthSq = at.x * at.x + at.y * at.y + at.z * at.z;
        const int n = keys.GetNumInArray();
        zTEXT fault;
        // The order matters: the length and time tests below can then assume finite components.
        // The length still needs its own finite test, since a component of 1e20 is finite but its
        // square overflows a float. The lower limit of 1e-12 on the square means a length of one
        // millionth.
        if (!Finite(position) || !Finite(at) || !std::isfinite(time))
            fault = "is not a number";
        else if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq))
            fault = "has no direction";
        else if (n > 0 && !(time > keys[n - 1]->time))
            fault = "does not come after the one before";
        if (!fault.empty()) {
            zLOG::Warn("C: oCCutsceneRecorder: key " + index + " " + fault + ", the path ends before it");
            good = false;
            continue;
        }
        const zVEC3 dir = at * (1.0f / std::sqrt(lengthSq));
        const zMAT4 pose = cMath::DirToMatrix(position, dir);
        zQUAT rotation;
        rotation.FromMatrix(pose);
        NewKey(time, position, rotation);
    }
    const int missing = arc.GetNumMissingReads();
    const int mode = arc.ReadInt("splLerpMode");
    // The default is set first and replaced only by a mode that was present and lies in range, so
    // GetLerpMode gives a valid mode after a load.
    splLerpMode = zCSREC_MODE_ROT_SAMPLES;
    if (arc.GetNumMissingReads() == missing && mode >= 0 && mode < zCSREC_NUM_MODES)
        splLerpMode = mode;
    else
        zLOG::Warn("C: oCCutsceneRecorder: interpolation mode missing or unknown, PATH-ROT-SAMPLES used");
    float seconds = kDefaultTotalTime;
    arc.ReadFloat("totalTime", seconds);
    // Play divides by this value, so zero, negative and non-finite times are replaced before they
    // reach it.
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        zLOG::Warn("C: oCCutsceneRecorder: a pass of " + zTEXT(seconds) + " seconds cannot be flown, 10 used");
        seconds = kDefaultTotalTime;
    }
    totalTime = seconds;
    if (keys.GetNumInArray() < 4)
        zLOG::Warn("C: oCCutsceneRecorder: a path of " + zTEXT(keys.GetNumInArray()) +
                   " keys cannot be flown (4 needed)");
    // ClearKeys has already removed the old spline, so a path of fewer than four keys ends up with
    // none.
    RebuildSpline();
}

// ---- Playback and the keyboard ---------------------------------------------------------------------------
void oCCutsceneRecorder::StartPlay()
{
    playing = 1;
    progress = runSeconds = runFrameRates = 0.0f;
    runFrames = 0;
}

void oCCutsceneRecorder::Print(const zTEXT& line) const
{
    // The hook takes precedence over the session; with neither, the line is dropped.
    if (printHook)
        printHook(line + "\n");
    else if (ogameSessionLink)
        ogameSessionLink->PrintMessage(line + "\n");
}

// The keys are tested in a fixed order every frame while they are held; the
// add and remove keys act once per press.
void oCCutsceneRecorder::HandleKeys(bool& endFrame)
{
    const bool add = Held('2'), remove = Held('7');
    // A press counts only if the key was up in the previous frame. DoFrame clears both memories
    // when Ctrl is let go, so pressing Ctrl again with 2 still down counts as a new press.
    const bool addPressed = add && !heldAdd, removePressed = remove && !heldRemove;
    heldAdd = add;
    heldRemove = remove;

    if (Held('1')) {
        Print("< CS: Start Recording >");
        ClearKeys();
    }
    if (addPressed) {
        if (Held(kKeyShift)) {
            Print("< CS: Loop Key added  >");
            AddKey(1);
        } else {
            Print("< CS: Next Key added  >");
            AddKey(0);
        }
    }
    if (Held('3')) {
        Print("< CS: Start Play\t   >");
        StartPlay();
    }
    if (Held('4')) {
        // Too few keys end the whole frame: the keys tested further down are ignored, and DoFrame
        // returns before it plays or draws.
        if (keys.GetNumInArray() < 4) {
            endFrame = true;
            return;
        }
        Print("< CS: Saving Cutscene >");
        Save(kPathFile);
    }
    if (Held('5')) {
        if (keys.GetNumInArray() < 4) {
            endFrame = true;
            return;
        }
        Print("< CS: Saving looped Cutscene >");
        AddKey(1);
        Save(kPathFile);
    }
    if (Held('6')) {
        Print("< CS: Loading Cutscene >");
        Load(kPathFile);
    }
    if (removePressed) {
        Print("< CS: Last key removed >");
        RemoveLastKey();
    }
    if (Held('8')) {
        totalTime += 1.0f;
        Print("< CS: total Cutscene Time :" + zTEXT(totalTime) + " >");
    }
    if (Held('9')) {
        totalTime -= 1.0f;
        if (!(totalTime >= 1.0f))                               // a pass of no time would divide by zero
            totalTime = 1.0f;
        Print("< CS: total Cutscene Time :" + zTEXT(totalTime) + " >");
    }
    if (Held(kKeyP)) {
        // The modes wrap around: from 2, (2 + 1) % 3 gives 0.
        splLerpMode = (splLerpMode + 1) % zCSREC_NUM_MODES;
        Print(zTEXT("< CS: Cutscene Interpolation Mode : ") + GetModeName(splLerpMode) + " >");
    }
}

void oCCutsceneRecorder::Play()
{
    const float ms = zframeClock.frameTimeFloat;
    // Progress is the fraction of a pass already flown: a 40 ms frame of a 10 second pass adds
    // 0.04 / 10 = 0.004, so a pass takes about 250 frames.
    progress += ms * 0.001f / totalTime;
    runSeconds += ms * 0.001f;
    runFrameRates += float(vidGetFrameRate());
    runFrames++;
    // The reset comes before the pose is computed, so the frame that ends a pass already shows the
    // start of the next one. The average logged is the mean of the rates sampled in each frame.
    if (progress > 1.0f) {
        const float average = runFrames ? runFrameRates / float(runFrames) : 0.0f;
        zLOG::Info("C: Average FPS for Cutscene: " + zTEXT(average));
        progress = runSeconds = runFrameRates = 0.0f;
        runFrames = 0;
    }
    const float t = cMath::Ease(progress, 0.1f, 0.9f);
    zMAT4 pose = zMAT4::MakeIdentity();
    // The spline is used unchecked here and in Draw; DoFrame is the caller that makes sure it
    // exists. The pose is looked up by distance along the curve.
    spline->GetTrafoAtDistance(t * spline->GetTotalLength(), pose, splLerpMode);
    if (zCVob* camVob = GameCameraVob())
        camVob->SetLocalTransform(pose);
    if (ogameSessionLink)
        if (zCAICamera* ai = ogameSessionLink->GetCameraAI()) {
            int code = zCAM_EVENT_FORWARD;
            ai->SetEventFlags(code);
        }
}

void oCCutsceneRecorder::Draw() const
{
    spline->DrawCurve(kCurveColor, 1.0f);
    spline->DrawKeys(kKeyColor);
}

void oCCutsceneRecorder::DoFrame()
{
    if (zconfig.HasParam("ZCSREC") && (Held(kKeyCtrl) || Held(kKeyRightCtrl))) {
        bool endFrame = false;
        HandleKeys(endFrame);
        if (endFrame)
            return;
    } else {
        heldAdd = heldRemove = 0;
    }
    // Tested after the keys, since they may just have changed the path. Both conditions are
    // needed: after removals a spline can outlive its fourth key, and it must then be neither
    // flown nor drawn.
    if (!spline || keys.GetNumInArray() < 4)
        return;
    if (playing)
        Play();
    else
        Draw();
}
