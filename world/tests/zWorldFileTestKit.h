// ============================================================================
//  zWorldFileTestKit.h - what the world file tests share
//
//  zCWorldFileTest runs each test in a scratch directory with the class
//  lists, the test visual loaders and a log recorder, and offers the small
//  worlds the file tests save and load: a populated tree, a compiled static
//  part (hand-built rooms), a chain of vobs nested deeper than readers allow.
// ============================================================================
#pragma once

#include "zWorld.h"

#include "zBspTestKit.h"
#include "zCamera.h"
#include "zVob.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

class zCWorldFileTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCTestVisualLoaders loaders;
    zCWorldScratchDir dir;
    zCLogRecorder log;

    ~zCWorldFileTest() override { zCRenderCamera::activeCam = nullptr; }

    static zCVob* Named(const char* name)
    {
        zCVob* vob = new zCVob;
        vob->SetName(name);
        return vob;
    }

    // A (children A1, A2), B in that tree order; A1 moved and showing a mesh.
    // The vobs are made in the order files list them, so a world read back
    // (text worlds keep no IDs) numbers them alike.
    static void Populate(zCWorld& world)
    {
        zCVob* a = Named("A");
        zCVob* a1 = Named("A1");
        zCVob* a2 = Named("A2");
        zCVob* b = Named("B");
        world.InsertVob(b);
        world.InsertVob(a);
        a1->trafo = zMAT4::MakeTranslation(zVEC3(3.0f, 4.0f, 5.0f));
        a1->SetVisual("chair.3ds");
        world.InsertVobUnderVob(a2, a);
        world.InsertVobUnderVob(a1, a);
    }

    // cells x cells rooms as the world's static part.
    static void Compile(zCWorld& world, int cells = 2)
    {
        zBspGridTree rooms(world.bspTree, zBSP_MODE_INDOOR, cells);
        world.compiled = 1;
        world.RefileVobSubtree(&world.GetGlobalVobTree());
    }

    // `count` vobs, each the only child of the one before.
    static void MakeChain(zCWorld& world, int count)
    {
        zCVob* parent = nullptr;
        for (int i = 0; i < count; ++i) {
            zCVob* vob = new zCVob;
            if (parent)
                world.InsertVobUnderVob(vob, parent);
            else
                world.InsertVob(vob);
            parent = vob;
        }
    }
    static int ChainDepth(zCWorld& world)
    {
        int depth = 0;
        for (zCVobTreeNode* node = world.GetGlobalVobTree().GetFirstChild(); node; node = node->GetFirstChild())
            ++depth;
        return depth;
    }

    // The vob tree dump, without the time at the start of each line.
    std::vector<std::string> TreeDump(zCWorld& world)
    {
        log.Clear();
        world.DumpVobTree();
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            lines.push_back(line.substr(line.find("D: ")));
        return lines;
    }

    void WriteText(const std::string& name, const std::string& text)
    {
        std::ofstream out(dir.Path(name), std::ios::binary);
        out << text;
    }
};
