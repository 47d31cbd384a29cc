// ============================================================================
//  zAICamera.cpp - the camera AI object, its public operations and mode loading
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "ctools.h"
#include "zConfig.h"
#include "zError.h"
#include "zParser.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zView.h"
#include "zWorld.h"

#include <cfloat>

zCLASS_DEFINITION(zCAICamera)

const zTEXT CAMMODNORMAL("CAMMODNORMAL");
// The mode names are upper-case because they are compared with upper-cased text.
const zTEXT CAMMODRUN("CAMMODRUN");
const zTEXT CAMMODDIALOG("CAMMODDIALOG");
const zTEXT CAMMODINVENTORY("CAMMODINVENTORY");
const zTEXT CAMMODMELEE("CAMMODMELEE");
const zTEXT CAMMODMELEEMULT("CAMMODMELEEMULT");
const zTEXT CAMMODRANGED("CAMMODRANGED");
const zTEXT CAMMODSWIM("CAMMODSWIM");
const zTEXT CAMMODDIVE("CAMMODDIVE");
const zTEXT CAMMODJUMP("CAMMODJUMP");
const zTEXT CAMMODJUMPUP("CAMMODJUMPUP");
const zTEXT CAMMODCLIMB("CAMMODCLIMB");
const zTEXT CAMMODDEATH("CAMMODDEATH");
const zTEXT CAMMODLOOK("CAMMODLOOK");
const zTEXT CAMMODFOCUS("CAMMODFOCUS");
const zTEXT CAMMODRANGEDSHORT("CAMMODRANGEDSHORT");
const zTEXT CAMMODSHOULDER("CAMMODSHOULDER");
const zTEXT CAMMODFIRSTPERSON("CAMMODFIRSTPERSON");
const zTEXT CAMMODTHROW("CAMMODTHROW");

// Set by each constructor, so the camera built last is the current one; its destructor clears it.
zCAICamera*     currentCamAI = nullptr;
// Shared by all cameras: made by the first InitCamSys and deleted by ResetStatics.
zCScriptParser* camScriptParser = nullptr;
// While this is 0, SetMode ignores requests; LoadCamSys does not look at it.
int             camChanges = 1;
int             camSysNeedsInit = 1;
// One word of event bits for all cameras, not one per camera.
int             eventWord = 0;
int             camDebug = 0;
// Holds 0 until the first camera is constructed and infinity from then on, so comparing with it
// makes sense only once a camera exists.
float           invalidMarker = 0.0f;

int  (*zCAICamera::evaluateCandidateHook)(zCAICamera&, zTCamSearchState&) = nullptr;
void (*zCAICamera::resetFallbackHook)(zCAICamera&) = nullptr;
void (*zCAICamera::aiMeleeHook)(zCAICamera&) = nullptr;
// When set, it is called by InitCamSys in place of RegisterConsoleCommands.
void (*zCAICamera::registerConsoleHook)() = nullptr;
void (*zCAICamera::printWindowHook)(const zTEXT&) = nullptr;
zCView* zCAICamera::textView = nullptr;

namespace {

zCVobLight* s_debugLight = nullptr;                             // made by the first load, kept for the program

const zTClassEntry kCameraClasses[] = {
    zCLASS_ENTRY(zCAICamera, zCAIBase, 0),
};

// The division happens at run time, so the value is the machine's infinity.
float MakeInvalidMarker()
{
    volatile float zero = 0.0f;
    return 1.0f / zero;
}

// Takes its text by value, so the caller's string keeps its case.
zTEXT Upper(zTEXT text)
{
    text.ToUpper();
    return text;
}

// Compares pointers, not contents, and gives the first match or -1.
int IndexOf(const zCArray<zCVob*>& list, const zCVob* vob)
{
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i] == vob)
            return i;
    return -1;
}

} // namespace

std::span<const zTClassEntry> zGetCameraClassList() { return kCameraClasses; }

// Declared in the pose source: the statics of the focus and the transitions.
void zCamResetPoseStatics();
// Declared in the follow source: the follow step's and the searches' module state.
void zCamResetFollowStatics();
// Declared in the frame source: the frame step's, look and shoulder steps' module state.
void zCamResetFrameStatics();
// Declared in the melee and console sources: the pose checks' flag, the mode editor.
void zCamResetMeleeStatics();
void zCamResetConsoleStatics();

// Puts the module state back to its starting values so that the camera system can be brought up
// again. The camera objects themselves are not deleted, only the shared parser is, and the shared
// light is released.
void zCAICamera::ResetStatics()
{
    // The shared debug light goes below: the current camera lets go of it.
    if (currentCamAI && currentCamAI->debugLight == s_debugLight)
        currentCamAI->debugLight = nullptr;
    currentCamAI = nullptr;
    delete camScriptParser;
    camScriptParser = nullptr;
    camChanges = 1;
    // Makes the next LoadCamSys run InitCamSys again, which is needed because the parser and the
    // light are both gone after this.
    camSysNeedsInit = 1;
    // Zero also drops the stand and no-rotation bits; the next camera's constructor sets them
    // again through ResetEventFlags.
    eventWord = 0;
    camDebug = 0;
    if (s_debugLight)
        s_debugLight->Release();
    s_debugLight = nullptr;
    // Cleared only while it still points at this module's switch, so a switch installed by someone
    // else stays.
    if (zdebugPrintSwitch == &camDebug)
        zdebugPrintSwitch = nullptr;
    zCamResetPoseStatics();
    zCamResetFollowStatics();
    zCamResetFrameStatics();
    zCamResetMeleeStatics();
    zCamResetConsoleStatics();
}

// ---- construction ---------------------------------------------------------------------------------------------------
zCAICamera::zCAICamera()
{
    // Stands in until the first mode is loaded from the script and overwrites the record.
    modeRecord.rangeTolerance = 1.0f;
    leadTimer = FLT_MAX;
    ResetEventFlags();
    for (int kind = 0; kind < 2; kind++)
        ResetPosMemory(zVEC3(0.0f), kind);
    currentCamAI = this;
    zdebugPrintSwitch = &camDebug;
    invalidMarker = MakeInvalidMarker();
}

// The target records belong to the camera and are deleted one by one. The vobs in the target list
// do not, so only the array is freed.
zCAICamera::~zCAICamera()
{
    RemoveDebugVobs();
    targetList.FreeArray();
    for (int i = 0; i < targetRecords.GetNumInArray(); i++)
        delete targetRecords[i];
    targetRecords.FreeArray();
    // A camera built later may have taken over as the current one, and its pointer must survive
    // this destructor.
    if (currentCamAI == this)
        currentCamAI = nullptr;
}

// ---- public operations ----------------------------------------------------------------------------------------------
void zCAICamera::SetMode(const zTEXT& name, zCArray<zCVob*> targets)
{
    // Asking for the mode that already runs does nothing, so a caller may repeat its request each
    // frame without restarting the mode.
    if (!camChanges || IsModeActive(name))
        return;
    LoadCamSys(name, 1, targets);
    // The hook goes before the text view; with neither set the switch is silent.
    if (printWindowHook)
        printWindowHook(zCView::FormatText("< Switched Cam - %s >\n", { name.c_str() }));
    else if (textView)
        textView->PrintWindow("< Switched Cam - %s >\n", name.c_str());
}

// Names are compared upper-cased: the loader stores them so, and a caller's
// mixed-case name ("CamModMagic") would otherwise never match and reload every frame.
int zCAICamera::IsModeActive(const zTEXT& name) const
{
    const zTEXT upper = Upper(name);
    const zTEXT mode = Upper(GetMode());
    // The melee mode counts as active while its multi-opponent form runs, so a repeated request
    // for CAMMODMELEE does not throw the camera out of it. The reverse does not hold: a request
    // for CAMMODMELEEMULT goes on to the plain comparison. The ranged pair below works the same
    // way.
    if (upper == CAMMODMELEE && mode == CAMMODMELEEMULT)
        return 1;
    if (upper == CAMMODRANGED && mode == CAMMODRANGEDSHORT)
        return 1;
    return upper == Upper(instanceName) ? 1 : 0;
}

// Makes the vob the main target and restarts the tracking from where it stands. A null vob is
// reported and the former target stays.
void zCAICamera::SetTarget(zCVob* vob)
{
    if (!vob) {
        zLOG::Report(zERR_FATAL, 8000, "C: zAICamera (zCAICamera :: SetTarget) : No target specified");
        return;
    }
    // Only a camera without a previous target takes its last focus position from the new vob; on a
    // change of target the old value is kept.
    if (!prevTarget)
        prevFocusPos = vob->GetWorldPosition();
    focusMotion = zVEC3(0.0f);
    avgTargetMotion = zVEC3(0.0f);
    targetInvTrafo = cMath::InverseMatD(vob->trafoOSToWS, "SetTarget");
    // Present and previous transform start out equal, so comparing the two shows no movement of
    // the new target.
    prevTargetInvTrafo = targetInvTrafo;
    targetTrafo = vob->trafoOSToWS;
    target = vob;
    // Record 0 belongs to the main target and the secondary targets follow from index 1. The loops
    // over secondary records count on this, so SetTarget has to come before AddTarget or
    // SetTargetList.
    if (targetRecords.GetNumInArray() == 0) {
        TargetRecord* rec = new TargetRecord;
        rec->vob = vob;
        targetRecords.Append(rec);
    } else if (targetRecords[0]->vob != vob) {
        targetRecords[0]->vob = vob;
        // The record is reused for another vob, so the state gathered for the old one must not
        // carry over.
        targetRecords[0]->state = 0;
    }
    ResetTargetRing(vob->GetWorldPosition());
    ResetFocusRing(vob->GetWorldPosition());
    CalcFocusPose();
}

// Null, the main target and vobs already listed are ignored. The list, the records and the count
// grow together, so that each listed vob has one record.
void zCAICamera::AddTarget(zCVob* vob)
{
    if (!vob || vob == target || IndexOf(targetList, vob) >= 0)
        return;
    targetList.Append(vob);
    TargetRecord* rec = new TargetRecord;
    rec->vob = vob;
    targetRecords.Append(rec);
    numSecondaryTargets++;
    UpdateSecondaryFocus();
}

void zCAICamera::RemoveTarget(zCVob* vob)
{
    const int at = IndexOf(targetList, vob);
    if (at < 0)
        return;
    vob->drawBBox3D = 0;
    const int last = targetList.GetNumInArray() - 1;
    // The last entry fills the gap, so the order is not kept: removing A from A, B, C leaves C, B.
    // As the secondary focus follows the last entry, it can change to another vob.
    targetList[at] = targetList[last];
    targetList.RemoveIndex(last);
    for (int i = 1; i < targetRecords.GetNumInArray(); i++)
        if (targetRecords[i]->vob == vob) {
            delete targetRecords[i];
            targetRecords.RemoveIndex(i);
            break;
        }
    // This reads the list's own length, not numSecondaryTargets, so it may run before the count is
    // lowered.
    UpdateSecondaryFocus();
    numSecondaryTargets--;
}

void zCAICamera::ClearTargetList()
{
    if (numSecondaryTargets == 0)
        return;
    targetList.FreeArray();
    // Deletes from the end until only the main target's record is left.
    while (targetRecords.GetNumInArray() > 1) {
        const int last = targetRecords.GetNumInArray() - 1;
        delete targetRecords[last];
        targetRecords.RemoveIndex(last);
    }
    numSecondaryTargets = 0;
    UpdateSecondaryFocus();
}

// Replaces the secondary targets but keeps the records of vobs found in both lists, with their
// state. With records for the main target, A and B, a new list of B, C deletes A's record, keeps
// B's and appends one for C.
void zCAICamera::SetTargetList(zCArray<zCVob*> targets)
{
    // Writes to every vob of the old list, so those vobs must still exist when a new list is set.
    for (int i = 0; i < targetList.GetNumInArray(); i++)
        targetList[i]->drawBBox3D = 0;
    targetList = targets;
    // Runs backwards so that removing an entry does not shift the ones still to be checked.
    for (int i = targetRecords.GetNumInArray() - 1; i >= 1; i--)
        if (IndexOf(targetList, targetRecords[i]->vob) < 0) {
            delete targetRecords[i];
            targetRecords.RemoveIndex(i);
        }
    for (int i = 0; i < targetList.GetNumInArray(); i++) {
        bool known = false;
        for (int r = 1; r < targetRecords.GetNumInArray() && !known; r++)
            known = targetRecords[r]->vob == targetList[i];
        if (!known) {
            TargetRecord* rec = new TargetRecord;
            rec->vob = targetList[i];
            targetRecords.Append(rec);
        }
    }
    numSecondaryTargets = targetList.GetNumInArray();
    const int n = targetList.GetNumInArray();
    // Set here whatever the mode's flags say, whereas UpdateSecondaryFocus writes only when bit 0
    // is set. The last listed vob counts, and an empty list falls back on the main focus.
    secondaryFocusPos = n > 0 ? targetList[n - 1]->GetWorldPosition() : focusPos;
    UpdateSecondaryFocus();
}

void zCAICamera::UpdateSecondaryFocus()
{
    // Without bit 0 in the mode's flags the secondary focus stays where it was, even when the list
    // has changed.
    if (!(modeRecord.flags & 1))
        return;
    const int n = targetList.GetNumInArray();
    secondaryFocusPos = n > 0 ? targetList[n - 1]->GetWorldPosition() : focusPos;
}

int zCAICamera::SetEventFlags(int& code)
{
    // The code itself is always merged in. The switch compares its whole value, so a code that
    // equals none of the cases sets its own bits and leaves the moved and rotated state alone.
    eventWord |= code;
    switch (code) {
    case zCAM_EVENT_FORWARD: case zCAM_EVENT_BACKWARD: case zCAM_EVENT_LEFT:
    case zCAM_EVENT_RIGHT: case zCAM_EVENT_UP: case zCAM_EVENT_DOWN:
        // Moved and standing exclude each other, so setting one clears the other; the turn codes
        // do the same for rotation.
        eventWord = (eventWord | TARGET_MOVED) & ~TARGET_STAND;
        break;
    case zCAM_EVENT_TURNLEFT: case zCAM_EVENT_TURNRIGHT:
        eventWord = (eventWord | TARGET_ROTATED) & ~TARGET_ROT_NONE;
        break;
    default:
        break;
    }
    return 1;
}

// Assigns the whole word, so all codes gathered so far are dropped and the target counts as
// standing and not rotating.
void zCAICamera::ResetEventFlags() { eventWord = TARGET_STAND | TARGET_ROT_NONE; }

void zCAICamera::SwitchCamera(zCVob* vob, int reset)
{
    if (!vob) {
        zLOG::Report(zERR_WARN, 8000, "C: zAICamera (zCAICamera::SwitchCamera): No camera vob specified.");
        return;
    }
    // The position ring restarts at the new vob for a first camera or when reset is exactly 1.
    // Otherwise the old positions stay in it.
    if (!prevCamVob || reset == 1)
        ResetCamPosRing(vob->GetWorldPosition());
    camVob = vob;
}

// ---- mode loading ---------------------------------------------------------------------------------------------------
void zCAICamera::InitCamSys()
{
    zLOG::Info(zTEXT("C: *** camera system ") + "v0.23c" + "...");
    // The script is parsed once; a later camera finds the parser already there. The directory is
    // changed first because the file name carries no path.
    if (!camScriptParser) {
        camScriptParser = new zCScriptParser(100);
        zconfig.ChangeDir(zDIR_SCRIPTS);
        camScriptParser->Parse("camera.src");
        camScriptParser->Link();
        // The parser fills modeRecord directly from a script instance, so the script class and the
        // struct must have the same size.
        camScriptParser->CheckClassSizeByName("CCAMSYS", int(sizeof(zTCamModeRecord)));
    }
    // These two modes are only checked for; without them a warning is logged and the set-up goes
    // on.
    for (const zTEXT* mode : { &CAMMODLOOK, &CAMMODSHOULDER })
        if (camScriptParser->GetIndex(*mode) < 0)
            zLOG::Report(zERR_WARN, 8000, zTEXT("C: zAICamera (zCAICamera::InitCamSys): camera.src lacks ") + *mode);
    if (registerConsoleHook)
        registerConsoleHook();
    else
        RegisterConsoleCommands();
    if (!s_debugLight)
        s_debugLight = new zCVobLight;
    debugLight = s_debugLight;
    // Cleared at the end, so later loads skip the set-up until ResetStatics asks for it again.
    camSysNeedsInit = 0;
}

// Reads the record and nothing else: names, rings and derived limits stay as they were, unlike in
// LoadCamSys.
void zCAICamera::LoadModeRecord(const zTEXT& name)
{
    if (!camScriptParser)
        return;
    zTEXT upper = name;
    camScriptParser->CreateInstanceByName(upper, &modeRecord);
}

// The record's smoothing must give a window of 1 to 100: the rings have 100
// entries. A value outside [0, 1] is reported and clamped.
void zCAICamera::ApplyModeSmoothing()
{
    float smoothing = modeRecord.camPosSmoothing;
    // Written as a negated range test because NaN fails every comparison and so ends up here as
    // well.
    if (!(smoothing >= 0.0f && smoothing <= 1.0f)) {
        zLOG::Report(zERR_WARN, 8000, zTEXT("C: zAICamera (zCAICamera::ApplyModeSmoothing): camPosSmoothing ") +
                                          zTEXT(smoothing) + " of " + instanceName + " clamped to [0..1]");
        smoothing = smoothing > 1.0f ? 1.0f : 0.0f;                 // NaN and negatives: 0
        modeRecord.camPosSmoothing = smoothing;
    }
    // 0 gives a window of 1, 0.5 gives int(50.5) = 50 and 1 gives 100, so the index never runs
    // past the ring.
    camPosAvgWindow = int(smoothing * 99.0f + 1.0f);
    // The used part of each ring is filled with the present value, so old entries cannot pull the
    // average away when the window changes.
    for (int i = 0; i < focusRingWindow; i++)
        focusRing.entries[i] = focusPos;
    for (int i = 0; i < camPosAvgWindow; i++)
        camPosRing.entries[i] = avgCamPos;
    focusRing.writeIndex = 0;
    camPosRing.writeIndex = 0;
}

// Widens the record's limits by their tolerances and then caps them. A minimum range of 1 with a
// tolerance of 1 would reach 0 and is held at 0.5; elevations stop at 89 degrees either way, short
// of the vertical.
void zCAICamera::DeriveLimits()
{
    const zTCamModeRecord& m = modeRecord;
    effMinRange = zMax(m.minRange - m.rangeTolerance, 0.5f);
    effMaxRange = m.maxRange + m.rangeTolerance;
    effMinAzimuth = zMax(m.minAzimuth - m.aziTolerance, -180.0f);
    effMaxAzimuth = m.maxAzimuth + m.aziTolerance;
    if (effMaxAzimuth > 180.0f)
        effMaxAzimuth = 180.0f;
    effMinElevation = zMax(m.minElevation - m.elevTolerance, -89.0f);
    effMaxElevation = m.maxElevation + m.elevTolerance;
    if (effMaxElevation > 89.0f)
        effMaxElevation = 89.0f;
    // Bad values are only reported; the limits computed above stay in use.
    if (m.minRange < 0.0f || m.maxRange < 0.0f || m.bestRange < 0.0f || m.rangeTolerance < 0.0f ||
        m.aziTolerance < 0.0f || m.elevTolerance < 0.0f)
        zLOG::Report(zERR_WARN, 8000, zTEXT("C: zAICamera (zCAICamera::LoadCamSys): negative range or tolerance in ") +
                                          instanceName);
    // The tolerance can hide a reversed pair: 4 to 3 with a tolerance of 1 becomes 3 to 4 and
    // passes, while 4 to 1 becomes 3 to 2 and is reported.
    if (effMinRange > effMaxRange || effMinAzimuth > effMaxAzimuth || effMinElevation > effMaxElevation)
        zLOG::Report(zERR_WARN, 8000, zTEXT("C: zAICamera (zCAICamera::LoadCamSys): limits of ") + instanceName +
                                          " have a minimum above their maximum");
}

void zCAICamera::MirrorSide(bool adjustLimits)
{
    zTCamModeRecord& m = modeRecord;
    // A limit that equals the best azimuth moves along with it: with all three at 90, all become
    // -90. This has to come before the best azimuth is negated, as both tests compare with its old
    // value.
    if (adjustLimits) {
        if (m.minAzimuth == m.bestAzimuth)
            m.minAzimuth = -m.bestAzimuth;
        if (m.maxAzimuth == m.bestAzimuth)
            m.maxAzimuth = -m.bestAzimuth;
    }
    m.bestAzimuth = -m.bestAzimuth;
    m.rotOffsetY = -m.rotOffsetY;
    // The working copy is flipped with the record, so the two stay equal.
    rotOffset.y = -rotOffset.y;
}

// Loads a mode from the script and sets up all that depends on it. It returns 0 when the script
// has no such instance and 1 otherwise.
int zCAICamera::LoadCamSys(const zTEXT& name, int kind, zCArray<zCVob*> targets)
{
    if (camSysNeedsInit) {
        InitCamSys();
        if (camVob && target) {
            // Right after the set-up the camera is placed 100 units behind the target, against its
            // viewing direction.
            zVEC3 p = target->GetWorldPosition() - target->GetWorldAtVector() * 100.0f;
            camVob->SetWorldPosition(p);
        }
    }
    // The camera's present angles and distance are measured before the new record is read in.
    zTCamSearchState side;
    if (camVob && target) {
        side.elevation = MeasureElevation();
        side.azimuth = MeasureAzimuth();
        side.range = DistanceToFocus();
    }
    // Tested before anything of the running mode is overwritten, so an unknown name leaves that
    // mode in place.
    if (!camScriptParser || camScriptParser->GetIndex(name) < 0) {
        zLOG::Report(zERR_WARN, 8000, zTEXT("C: zAICamera : (zCAICamera :: LoadCamSys): Camera instance not found : ") + name);
        return 0;
    }
    zTEXT upper = name;
    camScriptParser->CreateInstanceByName(upper, &modeRecord);
    rotOffset = zVEC3(modeRecord.rotOffsetX, modeRecord.rotOffsetY, modeRecord.rotOffsetZ);
    instanceName = upper;
    aiKind = kind;
    requestedMode = upper;
    curMode = upper;
    // Needs the new record for the smoothing and instanceName for its warning, so it follows both.
    ApplyModeSmoothing();
    // The focus mode keeps the targets it finds; the list passed in is ignored.
    if (upper != CAMMODFOCUS)
        SetTargetList(targets);
    DeriveLimits();
    modeRecord.reserved21 = 0.0f;
    // Needed for the focus mode, which skipped SetTargetList above; the new record's flags decide
    // whether it writes.
    UpdateSecondaryFocus();

    // Melee runs its own step at once and takes neither the fallback reset nor the search for a
    // free side.
    if (upper == CAMMODMELEE) {
        AI_Melee();
        return 1;
    }
    ResetFallback();
    if (modeRecord.trySides && camVob && target) {
        const float loadedElevation = modeRecord.bestElevation;
        // Copies the record's best pose at the moment of each call, so it rates whatever
        // MirrorSide or the elevation change has just set. Only a result of 3 counts as found.
        auto rate = [&]() {
            side.candAzimuth = modeRecord.bestAzimuth;
            side.candElevation = modeRecord.bestElevation;
            side.candRange = modeRecord.bestRange;
            side.requiredLevel = 0;
            side.active = 1;
            return EvaluateCandidate(side) == 3;
        };
        // Up to four poses are tried in turn. With a best azimuth of 30 and elevation of 20 these
        // are (30, 20), (-30, 20), (-30, 80) and (30, 80); the first that passes stays in the
        // record.
        bool found = rate();
        if (!found) {
            MirrorSide(true);
            found = rate();
        }
        if (!found) {
            modeRecord.bestElevation = 80.0f;
            found = rate();
        }
        if (!found) {
            MirrorSide(true);
            found = rate();
        }
        if (!found) {
            MirrorSide(false);
            modeRecord.bestElevation = loadedElevation;
        }
    }
    return 1;
}
