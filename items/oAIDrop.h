// ============================================================================
//  oAIDrop.h - oCAIDrop, the AI of a vob a character lets fall
//
//  The vob leaves the character's right hand at a free place beside it,
//  with the character's facing as a small push, and falls; the character
//  itself is never hit. When the vob comes to rest the AI ends itself (a
//  rest within the first ten frames counts as a stumble: it is pushed on).
//  The vob owns the AI (its `ai`).
// ============================================================================
#pragma once

#include "oAISound.h"

class oCAIDrop : public oCAISound {
    zCLASS_DECLARATION(oCAIDrop)
public:
                    oCAIDrop() = default;

    // The vob into the dropper's world at its right hand, falling.
    void            Init(zCVob* dropVob, zCVob* dropper);
    // The vob at a free place near the position (not into the dropper).
    void            SetPosition(const zVEC3& position);
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    int             CanCollideWith(zCVob* other) override { return ignoreVobs.Contains(other) ? 0 : 1; }
    void            OnCollision(const zTCollisionReport& report, int& restart) override;   // the sound only
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    static constexpr int kNudgeFrames = 10;                     // a rest within these is pushed on
    static constexpr float kPushSpeed = 50.0f;

    oTIgnoreList    ignoreVobs;
    zCVob*          vob = nullptr;                              // it owns this AI
    zCVob*          owner = nullptr;
    int             collision = 0;
    float           timeLeft = 0.0f;
    float           frames = 0.0f;                              // not stored

protected:
    void            ForgetVob(const zCVob* gone) override;
};
