// ============================================================================
//  zFile3d.cpp - 3D Studio import
// ============================================================================
#include "zFile3d.h"

#include "z3d.h"

void zCFile3DS::Load3DS(const zTEXT& fileName, zCMesh* mesh)
{
    (void)fileName;
    (void)mesh;
}
