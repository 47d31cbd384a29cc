// ============================================================================
//  zBenchAssimp.h - assimp, the import peer, loaded at run time
//
//  Its C entry points when the library is there, and the first members of its
//  scene and mesh (as its C headers lay them out). The build needs no peer.
// ============================================================================
#pragma once

#include <dlfcn.h>

struct zTAssimp {
    struct Mesh { unsigned int primitiveTypes, numVertices, numFaces; };
    struct Scene { unsigned int flags; const void* rootNode; unsigned int numMeshes; const Mesh* const* meshes; };

    const Scene* (*import)(const char* file, unsigned int flags) = nullptr;
    void         (*release)(const Scene* scene) = nullptr;

    static const zTAssimp& Get()
    {
        static const zTAssimp api = [] {
            zTAssimp a;
            if (void* lib = dlopen("libassimp.so.5", RTLD_NOW | RTLD_LOCAL)) {
                a.import = reinterpret_cast<const Scene* (*)(const char*, unsigned int)>(dlsym(lib, "aiImportFile"));
                a.release = reinterpret_cast<void (*)(const Scene*)>(dlsym(lib, "aiReleaseImport"));
                if (!a.release)
                    a.import = nullptr;
            }
            return a;
        }();
        return api;
    }
};
