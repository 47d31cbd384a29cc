// ============================================================================
//  zLevelWorldTestKit.h - a world with level components built in code
//
//  zCLevelWorldTest owns a world, its materials and a log recorder. Rooms,
//  ground and doors go in as level-component vobs; Texts picks the log lines
//  holding given parts, their elapsed time cut off.
// ============================================================================
#pragma once

#include "zWorld.h"

#include "zLevelMeshTestKit.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class zCLevelWorldTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCLogRecorder log;
    zCWorld world;
    std::vector<zCMaterial*> mats;

    ~zCLevelWorldTest() override
    {
        world.ClearWorld();
        for (zCMaterial* mat : mats)
            mat->Release();
    }

    zCMaterial* Mat(const std::string& name)
    {
        mats.push_back(zMakeLevelMaterial(name));
        return mats.back();
    }

    // A level component showing `mesh` (the vob takes the mesh's reference).
    zCVob* AddCompo(zCMesh* mesh, zCVob* parent = nullptr)
    {
        zCVob* vob = new zCVobLevelCompo;
        vob->SetVisual(mesh);
        mesh->Release();
        if (parent)
            world.InsertVobUnderVob(vob, parent);
        else
            world.InsertVob(vob);
        return vob;
    }
    zCVob* AddRoom(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat, zCVob* parent = nullptr, int openFace = -1)
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder(mesh).Room(lo, hi, mat, 2, openFace);
        return AddCompo(mesh, parent);
    }
    // Ground with two rooms joined by a door of portal material.
    void BuildOutdoorLevel(bool withPortal)
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
        b.Room(zVEC3(0, 0, 0), zVEC3(400, 300, 400), Mat("STONE"), 1, 0);
        if (withPortal)
            b.Quad(zVEC3(0, 0, 100), zVEC3(0, 200, 100), zVEC3(0, 200, 300), zVEC3(0, 0, 300), zVEC3(1, 0, 0),
                   Mat("P:OUTSIDE_HOUSE"));
        AddCompo(mesh);
    }

    // The texts of the lines holding one of the parts, time stripped.
    std::vector<std::string> Texts(const std::vector<std::string>& parts) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines())
            for (const std::string& part : parts)
                if (line.find(part) != std::string::npos) {
                    out.push_back(line.substr(line.find("D: ")));
                    break;
                }
        return out;
    }
    int CountLevelCompos(zCVobTreeNode* node)
    {
        int n = node->GetVob() && node->GetVob()->vobType == zVOB_TYPE_LEVEL_COMPO ? 1 : 0;
        for (zCVobTreeNode* c = node->GetFirstChild(); c; c = c->GetNextChild())
            n += CountLevelCompos(c);
        return n;
    }
    // A static point light at the root.
    zCVobLight* AddLight(const zVEC3& pos, float range, zTRGBA color = zTRGBA{ 255, 255, 255, 255 },
                         const char* name = nullptr)
    {
        zCVobLight* light = new zCVobLight;
        if (name)
            light->SetName(name);
        light->lightData.color = color;
        light->SetLightRange(range, false);
        world.InsertVob(light);
        light->SetWorldPosition(pos);
        return light;
    }
    static zAABB3D VertexBounds(const zCMesh* mesh)
    {
        zAABB3D box;
        box.mins = zVEC3(3.0e38f);
        box.maxs = zVEC3(-3.0e38f);
        for (int i = 0; i < mesh->numVert; i++)
            for (int a = 0; a < 3; a++) {
                box.mins[a] = std::min(box.mins[a], mesh->vertList[i]->position[a]);
                box.maxs[a] = std::max(box.maxs[a], mesh->vertList[i]->position[a]);
            }
        return box;
    }
    // The static light bytes of every corner at `pos` (first three bytes).
    static std::vector<zTRGBA> LightAt(const zCMesh* mesh, const zVEC3& pos)
    {
        std::vector<zTRGBA> out;
        for (int i = 0; i < mesh->numPoly; i++) {
            const zCPolygon* p = mesh->polyList[i];
            for (int c = 0; c < p->polyNumVert; c++)
                if ((p->vertex[c]->position - pos).Length() < 0.01f)
                    out.push_back(p->feature[c]->lightStat);
        }
        return out;
    }
};
