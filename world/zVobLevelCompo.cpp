// ============================================================================
//  zVobLevelCompo.cpp - level component vobs
// ============================================================================
#include "zVobLevelCompo.h"

#include "z3d.h"
#include "zVobTree.h"

zCLASS_DEFINITION(zCVobLevelCompo)

int zCVobLevelCompo::s_deleteOnRead = 0;

zCVobLevelCompo::zCVobLevelCompo()
{
    vobType = zVOB_TYPE_LEVEL_COMPO;
    SetStaticCollision(false);
    SetDynamicCollision(false);
}

void zCVobLevelCompo::SetIdentityTransforms()
{
    // The local transform becomes the identity; the world transform follows
    // from the parent vob (none at the root).
    trafo.SetIdentity();
    zCVobTreeNode* parent = vobTreeNode ? vobTreeNode->GetParent() : nullptr;
    zCVob* parentVob = parent ? parent->GetVob() : nullptr;
    trafoOSToWS = parentVob ? parentVob->trafoOSToWS : trafo;
}

void zCVobLevelCompo::Archive(zCArchiver& arc)
{
    SetIdentityTransforms();
    zCVob::Archive(arc);
}

void zCVobLevelCompo::Unarchive(zCArchiver& arc)
{
    const int saved = ignoreVisuals;
    ignoreVisuals = s_deleteOnRead;
    zCVob::Unarchive(arc);
    ignoreVisuals = saved;
    SetIdentityTransforms();
}

// Both forms: the level mesh comes from its source (no binary cache, no
// triangle merging), and the component never collides.
template <typename zTVisualArg>
void zCVobLevelCompo::SetLevelVisual(zTVisualArg visualArg)
{
    const bool saved = zCMesh::s_useMeshCache;
    zCMesh::s_useMeshCache = false;
    zCVob::SetVisual(visualArg);
    SetStaticCollision(false);
    SetDynamicCollision(false);
    zCMesh::s_useMeshCache = saved;
}

void zCVobLevelCompo::SetVisual(const zTEXT& visualName)
{
    SetLevelVisual<const zTEXT&>(visualName);
}

void zCVobLevelCompo::SetVisual(zCVisual* newVisual)
{
    SetLevelVisual<zCVisual*>(newVisual);
}
