// ============================================================================
//  zFile3d_Export.h - the bytes of an exported 3D Studio file
//
//  zCFile3DS::Save3dsFile writes what zBuild3dsImage makes. Tests and the
//  benchmark build the image directly and choose the vertex search: the
//  hashed one the exporter uses, or the linear one it must agree with byte
//  for byte.
// ============================================================================
#pragma once

#include <cstdint>
#include <vector>

class zCMesh;

enum class zT3dsVertexSearch {
    Hashed,                                                     // exact (position, u, v) through a hash table
    Linear,                                                     // over the vertices exported so far
};

// The whole file; false (reported, image empty) beyond 65535 exported
// vertices or faces.
bool zBuild3dsImage(zCMesh* mesh, std::vector<uint8_t>& image, zT3dsVertexSearch search = zT3dsVertexSearch::Hashed);
