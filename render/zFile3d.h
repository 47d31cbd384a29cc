// ============================================================================
//  zFile3d.h - 3D Studio files (.3DS) in and out, and the Quake BSP importer
//
//  A .3DS file is a tree of chunks: a little-endian 16-bit id, a 32-bit
//  length counting the whole chunk with its 6-byte header, then the data and,
//  for containers, further chunks up to the chunk's end. Strings are bytes up
//  to a zero byte; floats are IEEE single precision. The file's z axis is the
//  engine's y axis, so positions are read and written as (x, z, y), and the
//  file's v runs the other way (v' = 1 - v).
//
//  Load3DS imports every triangle object of a file into one mesh with welded
//  vertices; the file's materials become shared zCMaterial objects found by
//  name. Save3dsFile writes a mesh back as one triangle object; Save3Ds writes
//  the Tri-Mesh chunk of the mesh being exported. LoadQuakeBSP reads the world
//  model of a compiled Quake level (and, given a world, its light entities).
//
//  All of them run on the main thread; none of them is re-entrant.
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>

class zCMesh;
class zCWorld;
class zFILE;

// Chunk ids shared by the reader and the writer.
enum zT3DSChunkId : uint16_t {
    z3DS_RGB_FLOAT          = 0x0010,
    z3DS_RGB_BYTE           = 0x0011,
    z3DS_RGB_INTERN         = 0x0012,
    z3DS_PERCENT_INT        = 0x0030,                           // 16-bit percentage (written, not read)
    z3DS_VERSION            = 0x0002,
    z3DS_MASTER_SCALE       = 0x0100,
    z3DS_BACKGROUND_COLOR   = 0x1200,
    z3DS_AMBIENT_COLOR      = 0x2100,
    z3DS_OBJECT_MESH        = 0x3D3D,
    z3DS_MESH_VERSION       = 0x3D3E,
    z3DS_MATERIAL_LIBRARY   = 0x3DAA,
    z3DS_OBJECT_BLOCK       = 0x4000,
    z3DS_TRI_MESH           = 0x4100,
    z3DS_VERTEX_LIST        = 0x4110,
    z3DS_FACE_LIST          = 0x4120,
    z3DS_FACE_MATERIAL      = 0x4130,
    z3DS_MAPPINGS_LIST      = 0x4140,
    z3DS_SMOOTHINGS         = 0x4150,
    z3DS_MATRIX             = 0x4160,
    z3DS_MAPPING_ICON       = 0x4170,
    z3DS_LIGHT              = 0x4600,
    z3DS_SPOTLIGHT          = 0x4610,
    z3DS_CAMERA             = 0x4700,
    z3DS_HIERARCHY          = 0x4F00,
    z3DS_MAIN               = 0x4D4D,
    z3DS_VIEWPORT_INFO      = 0x7001,
    z3DS_MAT_NAME           = 0xA000,
    z3DS_MAT_AMBIENT        = 0xA010,
    z3DS_MAT_DIFFUSE        = 0xA020,
    z3DS_MAT_SPECULAR       = 0xA030,
    z3DS_MAT_SHININESS      = 0xA040,
    z3DS_MAT_SHINY2_PERC    = 0xA041,
    z3DS_MAT_TRANSPARENCY   = 0xA050,
    z3DS_MAT_SHADING        = 0xA100,
    z3DS_MAT_TEXTURE_MAP    = 0xA200,
    z3DS_MAT_BUMP_MAP       = 0xA230,
    z3DS_MAT_MAP_FILENAME   = 0xA300,
    z3DS_MAT_MAP_TILING     = 0xA351,
    z3DS_MAT_MAP_TEXBLUR    = 0xA353,
    z3DS_MATERIAL           = 0xAFFF,
    z3DS_KEYFRAMER          = 0xB000,
    z3DS_KF_AMBIENT_KEY     = 0xB001,
    z3DS_KF_TRACK_INFO      = 0xB002,
    z3DS_KF_CAMERA_TRACK    = 0xB003,
    z3DS_KF_CAMERA_TARGET   = 0xB004,
    z3DS_KF_POINTLIGHT      = 0xB005,
    z3DS_KF_POINTLIGHT_TGT  = 0xB006,
    z3DS_KF_SPOTLIGHT       = 0xB007,
    z3DS_KF_FRAMES          = 0xB008,
    z3DS_KF_TRACK_OBJ_NAME  = 0xB010,
    z3DS_KF_PIVOT_POINT     = 0xB013,
    z3DS_KF_POSITION_KEYS   = 0xB020,
    z3DS_KF_ROTATION_KEYS   = 0xB021,
    z3DS_KF_SCALE_KEYS      = 0xB022,
    z3DS_KF_FOV_TRACK       = 0xB023,
    z3DS_KF_ROLL_TRACK      = 0xB024,
    z3DS_KF_OBJECT_NUMBER   = 0xB030,
};

enum { z3DS_CHUNK_HEADER_SIZE = 6 };                            // id (16 bits) + length (32 bits)

class zCFile3DS {
public:
    // Import: the file (found from the current directory) into the empty
    // mesh; then boxes, flat corner normals and the default prelight; the
    // mesh is named with the file name without directory. A missing file is
    // reported Fatal; damaged chunks are reported and cut.
    static void     Load3DS(const zTEXT& fileName, zCMesh* mesh);

    // Export: the mesh as one triangle object "tarVex" with its materials,
    // created relative to the current directory.
    static void     Save3dsFile(const zTEXT& fileName, zCMesh* mesh);
    static void     Save3Ds(zFILE* file);                       // the Tri-Mesh chunk of the mesh being exported

    // Quake BSP (version 29): the world model into the empty mesh; given a
    // world, its light entities become static light vobs in it.
    static void     LoadQuakeBSP(const zTEXT& fileName, zCMesh* mesh, zCWorld* world);
};
