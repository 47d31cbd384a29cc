// ============================================================================
//  zVisual.cpp - the visual base class
// ============================================================================
#include "zVisual.h"

zCLASS_DEFINITION_ABSTRACT(zCVisual)

void zCVisual::SelectLOD(float distance, zCVisual*& visual, float& alpha)
{
    zCVisual* lod = this;
    while (distance > lod->lodFarDistance) {
        lod = lod->nextLODVisual;
        if (!lod) {
            visual = nullptr;                                   // the caller's opacity stays as it was
            return;
        }
    }

    // Past the loop the distance is at most the far limit, so a fade range
    // of zero width is never divided by: the near limit would have to lie
    // below the distance and the far limit at or above it.
    visual = lod;
    alpha  = 1.0f;
    if (distance > lod->lodNearFadeOutDistance)
        alpha = (lod->lodFarDistance - distance) / (lod->lodFarDistance - lod->lodNearFadeOutDistance);
}

void zCVisual::AppendNextLOD(zCVisual* visual)
{
    if (!visual)
        return;
    zCVisual* last = this;
    for (;;) {
        if (last == visual)
            return;                                             // already in the chain: a loop otherwise
        if (!last->nextLODVisual)
            break;
        last = last->nextLODVisual;
    }
    visual->nextLODVisual = nullptr;
    visual->prevLODVisual = last;
    last->nextLODVisual   = visual;
}
