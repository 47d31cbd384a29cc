// ============================================================================
//  zMorphFuzz.h - the game root the morph-mesh targets work in
//
//  The model targets' root (zModelFuzz.h) with two fixed exports more:
//  HEAD.ASC, a reference mesh of four vertices, and TALK.ASC, three frames
//  of it moving. zFuzzMorphPlay puts a morph mesh on the loaded
//  prototype, starts every animation and renders frames of varied length;
//  its checks abort when a listed vertex lies outside the reference mesh.
// ============================================================================
#pragma once

#include "zFrameClock.h"
#include "zModelFuzz.h"
#include "zMorphMesh.h"

#include <filesystem>
#include <fstream>
#include <string>

inline std::string zFuzzMorphMesh(float lift)
{
    std::string s = "\t\t*MESH {\n\t\t\t*TIMEVALUE 0\n\t\t\t*MESH_NUMVERTEX 4\n\t\t\t*MESH_NUMFACES 2\n"
                    "\t\t\t*MESH_VERTEX_LIST {\n";
    const float v[4][3] = { { 0, 0, 0 }, { 10, 0, 0 }, { 10, 10, lift }, { 0, 10, 0 } };
    for (int i = 0; i < 4; i++)
        s += "\t\t\t*MESH_VERTEX " + std::to_string(i) + "\t" + std::to_string(v[i][0]) + "\t" +
             std::to_string(v[i][1]) + "\t" + std::to_string(v[i][2]) + "\n";
    s += "\t\t\t}\n\t\t\t*MESH_FACE_LIST {\n"
         "\t\t\t*MESH_FACE 0:  A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
         "\t\t\t*MESH_FACE 1:  A: 0 B: 2 C: 3 AB: 1 BC: 1 CA: 1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
         "\t\t\t}\n\t\t}\n";
    return s;
}

inline std::string zFuzzMorphExport(int frames)
{
    std::string s = "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME " +
                    std::to_string(frames - 1) +
                    "\n\t*SCENE_FRAMESPEED 25\n\t*SCENE_TICKSPERFRAME 192\n}\n"
                    "*GEOMOBJECT {\n\t*NODE_NAME \"ZM_HEAD\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"ZM_HEAD\"\n"
                    "\t\t*TM_ROW0 1.0\t0.0\t0.0\n\t\t*TM_ROW1 0.0\t1.0\t0.0\n\t\t*TM_ROW2 0.0\t0.0\t1.0\n"
                    "\t\t*TM_ROW3 0.0\t0.0\t0.0\n\t}\n\t*WIREFRAME_COLOR 0.5\t0.5\t0.5\n";
    if (frames == 1) {
        s += zFuzzMorphMesh(0);
    } else {
        s += "\t*MESH_ANIMATION {\n";
        for (int f = 0; f < frames; f++)
            s += zFuzzMorphMesh(float(f) * 2.0f);
        s += "\t}\n";
    }
    return s + "}\n";
}

// Once per run: the model targets' root, and the two exports.
inline void zFuzzMorphRoot(const char* prefix)
{
    zFuzzModelRoot(prefix);
    std::ofstream("HEAD.ASC") << zFuzzMorphExport(1);
    std::ofstream("TALK.ASC") << zFuzzMorphExport(3);
}

inline void zFuzzMorphCheck(const zCMorphMeshProto* proto)
{
    for (const zCMorphAni* ani : proto->aniList) {
        if (ani->numFrames < 1 || ani->frameData.size() != size_t(ani->numFrames) * size_t(ani->numVert) * 3)
            abort();
        for (int32_t v : ani->vertIndexList)
            if (v < 0 || size_t(v) >= proto->refPositions.size())
                abort();
    }
}

inline void zFuzzMorphPlay(zCMorphMeshProto* proto, const uint8_t* data, size_t size)
{
    zFuzzMorphCheck(proto);
    zCMorphMesh* mesh = new zCMorphMesh(proto);
    for (size_t i = 0; i < proto->aniList.size(); i++) {
        mesh->StartAni(proto->aniList[i], 1.0f, i % 2 ? -2.0f : 100.0f);
        mesh->AddRandAni(proto->aniList[i], 0.1f, 0.05f, 0.2f, 0.1f, 0.5f);
    }
    for (size_t i = 0; i < 8; i++) {
        zframeClock.SetFrameTime(size ? float(data[i % size]) * 8.0f : 40.0f);
        mesh->AdvanceAnis();
        mesh->CalcMorphedVerts();
    }
    mesh->Release();
}
