// ============================================================================
//  file3ds_fuzz.cpp - the 3D Studio importer on any bytes
//
//  Each input is written to a scratch .3DS file and imported into a new mesh.
//  Whatever the chunks claim, the import must end, read nothing outside the
//  file's bytes, leave every polygon with three corners of the mesh, and
//  leave no material behind that no polygon holds.
// ============================================================================
#include "zRenderFuzz.h"
#include "z3d.h"
#include "zFile3d.h"
#include "zMaterial.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RenderFuzzInit("file3dsfuzz");
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("FUZZ.3DS", data, size);
    const int materials = zCMaterial::GetNumMaterials();
    zCMesh* mesh = new zCMesh;
    zCFile3DS::Load3DS("FUZZ.3DS", mesh);
    const std::unordered_set<const zCMeshVertex*> owned(mesh->vertList, mesh->vertList + mesh->numVert);
    for (int i = 0; i < mesh->numPoly; i++) {
        const zCPolygon* poly = mesh->polyList[i];
        if (poly->polyNumVert != 3)
            abort();
        for (int c = 0; c < 3; c++)
            if (!owned.count(poly->vertex[c]))
                abort();                                // a corner the mesh does not own
    }
    mesh->Release();
    if (zCMaterial::GetNumMaterials() != materials)
        abort();                                        // a material made by the import outlived its polygons
    return 0;
}
