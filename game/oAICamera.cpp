// ============================================================================
//  oAICamera.cpp
// ============================================================================
#include "oAICamera.h"
#include "oCutsceneRecorder.h"

#include "winInput.h"
#include "zVob.h"

// Turns the keys held in a frame into a turn and a step for one camera vob, and lists the game
// shell's classes for registration. DoAI gathers yaw, pitch and step first, then applies them, so
// opposite keys cancel out: Up and Down together give 10 - 10 = 0.
zCLASS_DEFINITION(oCAICamera)

namespace {

const zTClassEntry kGameClasses[] = {
    zCLASS_ENTRY(oCAICamera, zCAIBase, 0),
    zCLASS_ENTRY(oCCutsceneRecorder, zCObject, 0),
};

// Key codes as the framework delivers them (extended keys + 256).
enum {
    kKeyShift = 16, kKeyAlt = 18, kKeyA = 65, kKeyY = 89,
    kKeyPageUp = 289, kKeyPageDown = 290, kKeyLeft = 293, kKeyUp = 294, kKeyRight = 295, kKeyDown = 296,
};

// A non-zero entry counts as held; a code indexes WinKeyState directly, unchecked.
bool Held(int code)
{
    return WinKeyState[code] != 0;
}

} // namespace

std::span<const zTClassEntry> zGetGameClassList()
{
    return kGameClasses;
}

void oCAICamera::DoAI(zCVob* vob, int& deleteRequested)
{
    // Cleared before the null test, so the caller gets a defined answer on both paths.
    deleteRequested = 0;
    if (!vob)
        return;
    const float move = Held(kKeyShift) ? 30.0f : 10.0f;
    const float turn = Held(kKeyShift) ? 9.0f : 3.0f;
    const bool sideways = Held(kKeyAlt);

    float yaw = 0.0f, pitch = 0.0f;
    zVEC3 step(0.0f);
    if (Held(kKeyUp))
        step.z += move;
    if (Held(kKeyDown))
        step.z -= move;
    if (Held(kKeyLeft)) {
        if (sideways)
            step.x -= move;
        else
            yaw -= turn;
    }
    if (Held(kKeyRight)) {
        if (sideways)
            step.x += move;
        else
            yaw += turn;
    }
    if (Held(kKeyA))
        step.y += move;
    if (Held(kKeyY))
        step.y -= move;
    if (Held(kKeyPageUp))
        pitch -= turn;
    if (Held(kKeyPageDown))
        pitch += turn;

    // The turns come before the move, so the step follows the new heading.
    if (yaw != 0.0f)
        vob->RotateLocal(zVEC3(0.0f, 1.0f, 0.0f), yaw);
    if (pitch != 0.0f)
        vob->RotateLocal(zVEC3(1.0f, 0.0f, 0.0f), pitch);
    if (step.x != 0.0f || step.y != 0.0f || step.z != 0.0f)
        vob->TranslateLocal(step);
}
