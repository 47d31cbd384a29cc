// ============================================================================
//  oAIArrow.h - the AIs of shot arrows and bolts
//
//  oCAIArrowBase flies a projectile without gravity until its first hit:
//  into wood it sticks 35 units deep, elsewhere it drops; either way it
//  raises a little dust and fades out over 20 seconds. oCAIArrow adds the
//  shooter, which it never hits, and the damage: a character hit receives
//  the arrow's blow once and the arrow is gone the next frame.
// ============================================================================
#pragma once

#include "oAISound.h"

class oCItem;

class oCAIArrowBase : public oCAISound {
    zCLASS_DECLARATION(oCAIArrowBase)
public:
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    void            OnCollision(const zTCollisionReport& report, int& restart) override;
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    static constexpr float kSpeed = 2500.0f;
    static constexpr float kStickDepth = 35.0f;
    static constexpr float kFadeRate = 0.00005f;                // of timeLeft per ms: 1 lasts 20 s

    oTIgnoreList    ignoreVobs;
    int             collision = 0;
    float           timeLeft = -1.0f;                           // -1: not fading
    zCVob*          vob = nullptr;
    int             startDustFX = 0;

protected:
    void            ForgetVob(const zCVob* gone) override;
    void            StartDust(zCVob* at);                       // "PFX_DUST" at half size
};

class oCAIArrow : public oCAIArrowBase {
    zCLASS_DECLARATION(oCAIArrow)
public:
    // Shot from the shooter's right hand (at the target when given).
    void            Init(oCItem* missile, zCVob* shooter, zCVob* target);
    void            InitWithTrafo(oCItem* missile, zCVob* shooter, const zMAT4& trafo);
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    int             CanCollideWith(zCVob* other) override { return ignoreVobs.Contains(other) ? 0 : 1; }
    void            OnCollision(const zTCollisionReport& report, int& restart) override;
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    oCItem*         arrow = nullptr;
    zCVob*          ownerNpc = nullptr;
    int             hitDone = 0;

protected:
    void            ForgetVob(const zCVob* gone) override;

private:
    void            Launch(oCItem* missile, zCVob* shooter, const zMAT4& trafo);
};
