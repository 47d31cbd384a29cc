// ============================================================================
//  oAIHuman_Stubs.cpp - stand-ins for swimming, fighting, aiming, magic,
//  weapon selection and the camera modes until their own file is in: the
//  keys of those states do nothing; a camera mode is switched plainly
// ============================================================================
#include "oAIHuman.h"

#include "zAICamera.h"

void oCAIHuman::SwimDiveControl() {}
void oCAIHuman::FightControl() {}
void oCAIHuman::RangedAimControl() {}
void oCAIHuman::MagicControl() {}
void oCAIHuman::WeaponSelectKeys() {}
int oCAIHuman::SpellBookKeys() { return 0; }
void oCAIHuman::LightningTest() {}

void oCAIHuman::SetCameraMode(const zTEXT& mode, zCVob* target)
{
    if (!cameraAI)
        return;
    zCArray<zCVob*> targets;
    if (target)
        targets.Append(target);
    cameraAI->SetMode(mode, targets);
}
