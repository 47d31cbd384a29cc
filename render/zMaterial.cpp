// ============================================================================
//  zMaterial.cpp - the shared surface description
// ============================================================================
#include "zMaterial.h"

zCMaterial::zCMaterial()
{
    SetDefaults();
}

void zCMaterial::SetDefaults()
{
    color             = zTRGBA{150, 150, 150, 255};
    rndAlphaBlendFunc = 1;
    smooth            = 1;
    smoothAngle       = 45.0f;
    ambient           = 0.1f;
    offset            = 0.0f;
    diffuse           = 0.9f;
    texScale          = zVEC2(1.0f, 1.0f);
    texAniMapMode     = 0;
    texAniMapDir      = zVEC2(0.0f, 0.0f);
    bspSectorFront    = nullptr;
    bspSectorBack     = nullptr;
}

int zCMaterial::Release()
{
    const int left = --refCtr;
    if (left <= 0)
        delete this;
    return left;
}
