// ============================================================================
//  oAICamera.h - oCAICamera, an AI object that flies a camera vob by the keys
//
//  The debug key F6 gives the session's camera vob one: the cursor keys move
//  it along its own axis and turn it (or, with ALT, move it sideways), A and
//  Y lift and lower it, Page Up and Page Down pitch it. SHIFT makes the steps
//  three times larger. Steps are per frame, whatever the frame's length.
// ============================================================================
#pragma once

#include <span>

#include "zAIBase.h"

class oCAICamera : public zCAIBase {
    zCLASS_DECLARATION(oCAICamera)
public:
                    oCAICamera() = default;
                    ~oCAICamera() override = default;

    void            DoAI(zCVob* vob, int& deleteRequested) override;
};

// The game shell's part of the class registration order, after the NPCs'.
std::span<const zTClassEntry> zGetGameClassList();
