// ============================================================================
//  zVobLevelCompo.h - a vob that carries a piece of the static level
//
//  Its visual is a level mesh that the world adds to its level geometry when
//  it compiles the BSP; a level read from a raw mesh file becomes one such
//  vob. It never collides as a vob, and it is stored and read with identity
//  transforms, so the mesh's own coordinates are world coordinates.
// ============================================================================
#pragma once

#include "zVob.h"

class zCVobLevelCompo : public zCVob {
    zCLASS_DECLARATION(zCVobLevelCompo)
public:
                    zCVobLevelCompo();                          // kind 3, collision off

    void            Archive(zCArchiver& arc) override;          // identity transforms first
    void            Unarchive(zCArchiver& arc) override;        // no visual when about to be deleted
    void            SetVisual(const zTEXT& visualName) override;    // from the source, never the mesh cache
    void            SetVisual(zCVisual* visual) override;

    // The world reader's decision for the component being read: it will be
    // deleted at once, so its mesh is not loaded.
    static int      s_deleteOnRead;

private:
    void            SetIdentityTransforms();
    template <typename zTVisualArg>
    void            SetLevelVisual(zTVisualArg visualArg);
};
