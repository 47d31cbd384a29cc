// ============================================================================
//  zWorld_Light.cpp - static vertex light of the level: the run's light list,
//  the sum of the static lights into the vertex colours of the level mesh
// ============================================================================
#include "zWorld.h"

#include "zVob.h"
#include "zVobLight.h"

zCLinkList<zCVobLight*> zCWorld::s_staticLightList;

// Depth first; each static light goes to the front, so the list ends up in
// the reverse of the tree's order.
void zCWorld::CollectStaticLights(zCVobTreeNode* node)
{
    if (!node)
        return;
    // A kind code read from a file can sit on any vob: only a real light counts.
    zCVob* vob = node->GetVob();
    if (vob && vob->vobType == zVOB_TYPE_LIGHT) {
        auto* light = dynamic_cast<zCVobLight*>(vob);
        if (light && light->lightData.lightStatic)
            s_staticLightList.Insert(light);
    }
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        CollectStaticLights(child);
}
