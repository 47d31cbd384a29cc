// ============================================================================
//  zResourceFile.h - file names and file objects of shared resources
//
//  Textures and meshes are shared under their bare file name ("CHAIR.3DS")
//  and looked up through file objects made by the object factory (a plain
//  disk file without one).
// ============================================================================
#pragma once

#include "zDisk_File.h"
#include "zObjectFactory.h"

#include <memory>

inline std::unique_ptr<zFILE> zResourceMakeFile(const zTEXT& path)
{
    zFILE* file = zfactory ? zfactory->CreateZFile(path) : nullptr;
    return std::unique_ptr<zFILE>(file ? file : new zFILE_FILE(path));
}

inline zTEXT zResourceWithoutDir(const zTEXT& path)             // "LEVEL\CHAIR.3DS" -> "CHAIR.3DS"
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : zTEXT(path.substr(slash + 1));
}

inline zTEXT zResourceWithoutExt(const zTEXT& file)             // "CHAIR.3DS" -> "CHAIR"
{
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : zTEXT(file.substr(0, dot));
}

inline zTEXT zResourceExt(const zTEXT& file)                    // "CHAIR.3DS" -> "3DS"; "" without a dot
{
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? zTEXT() : zTEXT(file.substr(dot + 1));
}
