// ============================================================================
//  zAICamera_Console.cpp - the camera's console commands: editing the loaded
//  mode live, and the switches for collision, the melee strategy switching,
//  the debug display and the inertia of the target average
// ============================================================================
#include "zAICamera.h"

#include "ctools.h"
#include "zConsole.h"
#include "zVob.h"

namespace {

zCCommandConsole* s_modeEditor = nullptr;                       // lives until the next EDIT CAMERA

struct zTCamCommand {
    const char* name;
    const char* help;
};

// The help texts keep their trailing blanks.
const zTCamCommand kCommands[] = {
    { "EDIT CAMERA", "Camerainstanz editieren " },
    { "TOGGLE NOCLIP", "Toggles collision of camera with world " },
    { "TOGGLE SWITCHAI", "Toggles camera ai switches/normal (melee cam only) " },
    { "TOGGLE CAMDEBUG", "Toggles visualizing of the camera control dots used by the melee AI" },
    { "TOGGLE INDOLENCETARGET", "Toggles averaging of target position (for camera)" },
};

int Flip(int& value) { return value = value ? 0 : 1; }

} // namespace

void zCamResetConsoleStatics()
{
    delete s_modeEditor;
    s_modeEditor = nullptr;
}

void zCAICamera::RegisterConsoleCommands()
{
    if (zcon.FindEntry(kCommands[0].name))
        return;                                                 // registered by an earlier start-up
    for (const zTCamCommand& c : kCommands)
        zcon.Register(c.name, c.help);
    zcon.AddEvalFunc(EvalConsoleFunc);
}

int zCAICamera::EvalConsoleFunc(const zTEXT& line, zTEXT& reply)
{
    return currentCamAI ? currentCamAI->EvalConsole(line, reply) : 0;
}

int zCAICamera::EvalConsole(const zTEXT& line, zTEXT& reply)
{
    zTEXT upper = line;
    upper.ToUpper();
    const zTEXT first = upper.GetWord(1, " "), second = upper.GetWord(2, " ");
    if (first == "EDIT") {
        if (second != "CAMERA")
            return 0;
        zcon.Hide();
        delete s_modeEditor;
        s_modeEditor = new zCCommandConsole;
        s_modeEditor->SetPosition(0, 0);
        s_modeEditor->SetParser(camScriptParser);
        s_modeEditor->SetChangedFunc(OnModeRecordEdited);
        s_modeEditor->EditInstance(instanceName, &modeRecord);
        s_modeEditor->SetFocus();
        return 1;
    }
    if (first != "TOGGLE")
        return 0;
    if (second == "NOCLIP") {
        reply = Flip(collisionEnabled) ? "Camera collision enabled" : "Camera collision disabled";
        return 1;
    }
    if (second == "SWITCHAI") {
        reply = Flip(switchAI) ? "Camera AI normal" : "Camera AI switch";
        return 1;
    }
    if (second == "CAMDEBUG") {
        Flip(camDebug);
        if (Flip(showDots)) {
            CreateDebugVobs();
        } else {
            if (target)
                target->drawBBox3D = 0;
            ClearDebugWindow();
            RemoveDebugVobs();
        }
        reply = showDots ? "visualizing camera control dots enabled" : "visualizing camera control dots disabled";
        return 1;
    }
    if (second == "INDOLENCETARGET") {
        targetAvgWindow = targetAvgWindow == 1 ? 10 : 1;
        targetRing.writeIndex = 0;
        RefillRing(targetRing, targetAvgWindow, avgTargetPos);
        reply = targetAvgWindow == 10 ? "target tr\xE4gheit an" : "target tr\xE4gheit aus";
        return 1;
    }
    return 0;
}

// What loading derives from the record, again after an edit; the minimum
// range keeps the edited value less the tolerance, without the loader's floor.
int zCAICamera::OnModeRecordEdited(const zTEXT& /*name*/)
{
    zCAICamera* cam = currentCamAI;
    if (!cam)
        return 0;
    cam->DeriveLimits();
    cam->effMinRange = cam->modeRecord.minRange - cam->modeRecord.rangeTolerance;
    cam->UpdateSecondaryFocus();
    cam->rotOffset = zVEC3(cam->modeRecord.rotOffsetX, cam->modeRecord.rotOffsetY, cam->modeRecord.rotOffsetZ);
    cam->ApplyModeSmoothing();
    return 1;
}
