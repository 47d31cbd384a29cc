// ============================================================================
//  zWorld_Quake_test.cpp - the light entities of an imported Quake level
//  become static lights in the world
// ============================================================================
#include "zWorld.h"

#include "z3d.h"
#include "zFile3d.h"
#include "zQuakeBspTestKit.h"
#include "zVobLight.h"
#include "zVob.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class zQuakeLights : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCWorldScratchDir dir;
    zCLogRecorder log;

    struct zTSetup { zCVob* vob; float range; };
    static inline std::vector<zTSetup>* setups = nullptr;
    std::vector<zTSetup> made;

    static inline void (*lightSetup)(zCVob*, float) = nullptr;

    // Records what the importer hands over, then lets the lights' own call
    // (installed by the world) do its work.
    void Spy()
    {
        setups = &made;
        lightSetup = zCWorld::importedLightSetup;
        zCWorld::importedLightSetup = [](zCVob* vob, float range) {
            setups->push_back({vob, range});
            if (lightSetup)
                lightSetup(vob, range);
        };
    }
    ~zQuakeLights() override { zCWorld::importedLightSetup = lightSetup; }

    // A level of one floor triangle with these entities.
    void Import(const std::string& entities, zCWorld* world)
    {
        zCQuakeBspBuilder file;
        file.AddVertex(0, 0, 0);
        file.AddVertex(100, 0, 0);
        file.AddVertex(0, 100, 0);
        file.AddFace(file.AddPlane(0, 0, 1, 0), 0, {0, 1, 2});
        file.entities = entities;
        std::ofstream(dir.Path("LIGHTS.BSP"), std::ios::binary) << file.Build();

        zCMesh* mesh = new zCMesh;
        zCFile3DS::LoadQuakeBSP("LIGHTS.BSP", mesh, world);
        EXPECT_EQ(mesh->numPoly, 1);
        mesh->Release();
    }
};

TEST_F(zQuakeLights, LightEntitiesBecomeStaticLightsAtTheirOrigin)
{
    zCWorld world;
    Spy();
    Import("{\n\"classname\" \"worldspawn\"\n}\n"
           "{\n\"classname\" \"light\"\n\"origin\" \"0 0 100\"\n\"light\" \"300\"\n}\n"
           "{\n\"origin\" \"10 20 30\"\n\"classname\" \"light_torch\"\n}\n"
           "{\n\"classname\" \"light\"\n\"origin\" \"-8 16 0\"\n}",
           &world);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(world.CountVobs(), 3);
    EXPECT_EQ(made[0].vob->GetWorldPosition(), zVEC3(0.0f, 340.0f, 0.0f));
    EXPECT_FLOAT_EQ(made[0].range, 1020.0f);
    EXPECT_EQ(made[0].vob->vobType, zVOB_TYPE_LIGHT);
    EXPECT_EQ(made[0].vob->homeWorld, &world);
    const auto* light = dynamic_cast<zCVobLight*>(made[0].vob);           // a real light, static with the range
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->lightData.lightStatic, 1);
    EXPECT_FLOAT_EQ(light->lightData.range, 1020.0f);
    // No light key: the default range; an origin before the class name is
    // not the light's.
    EXPECT_EQ(made[1].vob->GetWorldPosition(), zVEC3(0.0f));
    EXPECT_FLOAT_EQ(made[1].range, 884.0f);
    EXPECT_EQ(made[2].vob->GetWorldPosition(), zVEC3(-8.0f * 3.4f, 0.0f, 16.0f * 3.4f));
    EXPECT_FLOAT_EQ(made[2].range, 884.0f);
    EXPECT_TRUE(log.Contains("D: QBSP: Reading light entities .."));
    EXPECT_TRUE(log.Contains("D: QBSP: numLights: 3"));
}

TEST_F(zQuakeLights, WithoutAWorldNoEntityIsRead)
{
    Spy();
    Import("{\n\"classname\" \"light\"\n\"origin\" \"0 0 100\"\n\"light\" \"300\"\n}\n", nullptr);
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(log.Contains("light"));
}

} // namespace
