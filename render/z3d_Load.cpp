// ============================================================================
//  z3d_Load.cpp - meshes by file name: shared, cached or imported
// ============================================================================
#include "z3d.h"

#include "zConfig.h"
#include "zError.h"
#include "zFile3d.h"
#include "zResourceFile.h"

zTMeshImporters zCMesh::s_importers;

namespace {

// 3D Studio files and compiled Quake levels are imported by this library
// itself where no other importer is installed (Quake levels without a
// world: their lights are not made).
bool Import3DS(const zTEXT& fileName, zCMesh* mesh)
{
    zCFile3DS::Load3DS(fileName, mesh);
    return mesh->numPoly > 0;
}

bool ImportQuakeBSP(const zTEXT& fileName, zCMesh* mesh)
{
    zCFile3DS::LoadQuakeBSP(fileName, mesh, nullptr);
    return mesh->numPoly > 0;
}

} // namespace

zCMesh* zCMesh::Load(const zTEXT& name)
{
    zTEXT workName = name;
    workName.ToUpper();
    const zTEXT key = zResourceWithoutDir(workName);
    const zTEXT cacheName = zResourceWithoutExt(key) + ".MSH";

    // 1. shared
    if (zCMesh* shared = SearchName(key)) {
        shared->AddRef();
        return shared;
    }

    // 2. the cache
    zCMesh* mesh = nullptr;
    if (s_useMeshCache) {
        zconfig.ChangeDir(zDIR_COMPILED_MESHES);
        if (zResourceMakeFile(zSTR_EMPTY)->Exists(cacheName)) {
            mesh = new zCMesh;
            if (mesh->LoadMSHFile(cacheName))
                return mesh;
        }
    }

    // 3./4. the source: as named, else searched below DIR_MESHES by its key
    zTEXT sourceName;
    zconfig.ChangeDir(zDIR_MESHES);
    if (zResourceMakeFile(zSTR_EMPTY)->Exists(workName)) {
        sourceName = workName;
    } else {
        zconfig.ChangeDir(zDIR_MESHES);
        std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
        if (search->SearchFile(key) == 0) {
            zTEXT dir = search->GetDir();
            const zTEXT& texDir = zconfig.GetDirPath(zDIR_TEX);
            const size_t at = texDir.empty() ? std::string::npos : dir.find(texDir);
            if (at != std::string::npos)
                dir.erase(0, at + texDir.size());
            sourceName = dir + key;
            sourceName.ToUpper();
            // (the mesh of a refused cache carries the cache's name: not a match)
            zCMesh* shared = SearchName(sourceName);
            if (shared && shared != mesh) {
                if (mesh)
                    mesh->Release();
                shared->AddRef();
                return shared;
            }
        }
    }
    if (sourceName.empty()) {
        if (mesh)
            mesh->Release();
        zLOG::Report(zERR_WARN, 1000, "D: z3d(zCMesh::Load): Could not load Mesh: " + name);
        return nullptr;
    }

    // 5. import by extension; a name with neither known extension is refused
    const zTEXT ext = zResourceExt(workName);
    bool (*importer)(const zTEXT&, zCMesh*) = nullptr;
    if (ext.find("3DS") != std::string::npos)
        importer = s_importers.load3DS ? s_importers.load3DS : &Import3DS;
    else if (ext.find("BSP") != std::string::npos)
        importer = s_importers.loadQuakeBSP ? s_importers.loadQuakeBSP : &ImportQuakeBSP;
    if (!importer) {
        if (mesh)
            mesh->Release();
        zLOG::Report(zERR_WARN, 1000, "D: z3d(zCMesh::Load): no importer for the source of Mesh: " + name);
        return nullptr;
    }
    if (!mesh)
        mesh = new zCMesh;
    else
        mesh->DeleteGeometry();                                 // what a refused cache may have left
    importer(sourceName, mesh);
    mesh->SetMeshName(key);

    // 6. merge and cache it for the next time
    if (s_useMeshCache) {
        ConvertTrisToNPolys(mesh->polyList, mesh->numPoly, mesh, false);
        mesh->SaveMSHFile(cacheName);
    }
    return mesh;
}
