// ============================================================================
//  zVisual.h - the base of everything a vob can show
//
//  Meshes, models, decals and particle effects are visuals. The render side
//  draws them; the vob that owns one places it in the world.
// ============================================================================
#pragma once

#include "zObject.h"

class zCVisual : public zCObject {
    zCLASS_DECLARATION(zCVisual)
public:
                    zCVisual() = default;
                    ~zCVisual() override = default;
};
