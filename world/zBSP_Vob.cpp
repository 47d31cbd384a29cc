// ============================================================================
//  zBSP_Vob.cpp - filing vobs in the render BSP's leaves
// ============================================================================
#include "zBSP.h"

#include "zVob.h"

void zCBspTree::RefileVob(zCVob*) {}
void zCBspTree::UnlinkVob(zCVob*) {}
void zCBspTreeNodeBase::AddVobToLeafs(zCVob*) {}
void zCBspTreeNodeBase::AddLightToLeafs(zCVob*) {}
void zCBspTreeNodeBase::CollectVobsInSubtree(zCLinkList<zCVob*>&) const {}
void zCBspTreeNodeBase::GatherVobsInBox(zCLinkList<zCVob*>&, const zAABB3D&) const {}
