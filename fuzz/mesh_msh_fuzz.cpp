// ============================================================================
//  mesh_msh_fuzz.cpp - the mesh cache reader on any bytes
//
//  Each input is written to a scratch .MSH file and loaded into a new mesh
//  with the engine's and the render layer's classes registered, so that the
//  embedded material archive can create objects. A refused cache must leave
//  the mesh empty; nothing may be read past a chunk.
// ============================================================================
#include "zFuzzScratch.h"
#include "z3d.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzScratchDir("meshmshfuzz");
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("FUZZ.MSH", data, size);

    const int materials = zCMaterial::GetNumMaterials();
    zCMesh* mesh = new zCMesh;
    zCFileBin bin;
    if (!bin.BinOpen("FUZZ.MSH"))
        abort();
    if (!mesh->LoadMSH(bin) && (mesh->numPoly != 0 || mesh->numVert != 0))
        abort();                                    // a refused cache left geometry behind
    bin.BinClose();
    mesh->Release();
    if (zCMaterial::GetNumMaterials() != materials)
        abort();                                    // a material read from the cache leaked
    return 0;
}
