// ============================================================================
//  worldtool.cpp - the world tool: long world jobs from the command line
//
//      worldtool compile IN.TVX OUT.TVX [--outdoor] [--quick] [--lightmaps]
//                        [--optimize F] [--ascii]
//
//  compile reads a world archive that holds level components (an uncompiled
//  world; their meshes are read from their 3DS sources), compiles it into a
//  BSP (indoor by default; --quick leaves out merging, sectors and LOD),
//  computes its static light (vertex light; --lightmaps first generates
//  lightmaps) and saves the compiled world. Both paths are taken relative to
//  the working directory, which also holds the meshes. Every stage prints a
//  "worldtool:" line; the engine's own progress lines go to the console.
//  Exit codes: 0 done, 1 the world could not be read or saved, 2 usage.
// ============================================================================
#include "win.h"
#include "z3d.h"
#include "zDisk.h"
#include "zError.h"
#include "zFile3d.h"
#include "zObject.h"
#include "zRenderer.h"
#include "zRndGlide_Headless.h"
#include "zVob.h"
#include "zVobTree.h"
#include "zWorld.h"
#include "zWorldClasses.h"

#include "hostPath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

const WinApplicationInfo WinAppInfo = {
    "Skarbel World Tool", "1.0", "", 1024, "Ostrel Vantis", "Skarbel World Tool", "1.0", 0,
    "Skarbel World Tool", "skarbelworldtool", "skarbelworldtool.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}

namespace {

struct zTCompileOptions {
    std::string in, out;
    int outdoor = 0;
    int quick = 0;
    int lightmaps = 0;
    int binary = 1;
    float optimize = 1.0f;
};

void Stage(const std::string& text)
{
    std::printf("worldtool: %s\n", text.c_str());
    std::fflush(stdout);
}

int Usage()
{
    std::fprintf(stderr, "usage: worldtool compile IN.TVX OUT.TVX [--outdoor] [--quick] [--lightmaps] "
                         "[--optimize F] [--ascii]\n");
    return 2;
}

// The level meshes come from their 3DS sources beside the world file, as
// the editor reads them: no mesh cache, no merging before the compile.
zCVisual* LoadMesh(const zTEXT& name)
{
    zCMesh* mesh = new zCMesh;
    zCFile3DS::Load3DS(name, mesh);
    mesh->SetMeshName(name);
    return mesh;
}

int CountLightmaps(const zCMesh* mesh)
{
    std::set<const zCTexture*> maps;
    for (int i = 0; mesh && i < mesh->numPoly; i++)
        if (mesh->polyList[i]->lightmap)
            maps.insert(mesh->polyList[i]->lightmap);
    return int(maps.size());
}

std::string Counts(zCWorld& world)
{
    const zCBspTree& bsp = world.GetBspTree();
    const zCMesh* mesh = bsp.GetMesh();
    return "nodes " + std::to_string(bsp.numNodes) + ", leafs " + std::to_string(bsp.numLeafs) + ", polys "
        + std::to_string(mesh ? mesh->numPoly : 0) + ", lightmaps " + std::to_string(CountLightmaps(mesh));
}

int CountLevelCompos(const zCVobTreeNode* node)
{
    int n = node->GetVob() && node->GetVob()->vobType == zVOB_TYPE_LEVEL_COMPO ? 1 : 0;
    for (const zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        n += CountLevelCompos(child);
    return n;
}

// The loaded world compiled, lit and saved; 1 when it could not be saved.
int CompileLoaded(zCWorld& world, const zTCompileOptions& opt)
{
    const int compos = CountLevelCompos(&world.GetGlobalVobTree());
    Stage("level components: " + std::to_string(compos));
    if (compos == 0)
        Stage("warning: " + opt.in + " holds no level components (a compiled world?): the level will be empty");
    Stage(std::string("compiling: ") + (opt.outdoor ? "outdoor" : "indoor") + ", quick " + std::to_string(opt.quick)
          + ", optimize " + std::to_string(opt.optimize));
    zCArray<zCPolygon*> leaks;
    world.CompileWorld(opt.outdoor, opt.optimize, 1, opt.quick, opt.outdoor ? nullptr : &leaks);
    Stage("compiled: " + Counts(world));
    if (leaks.GetNumInArray() > 0)
        Stage("leaks: " + std::to_string(leaks.GetNumInArray()) + " polygons open onto the outside");

    Stage(std::string("static light: vertex light") + (opt.lightmaps ? " and lightmaps" : ""));
    const int settings[1] = { opt.lightmaps };
    world.ComputeStaticLighting(settings);
    Stage("lit: " + Counts(world) + ", shadow rays " + std::to_string(zCWorld::s_numShadowRays));

    Stage("saving " + opt.out);
    if (!world.SaveWorldArchive(opt.out.c_str(), zWLD_SAVE_EDITOR_COMPILED, opt.binary, 0)) {
        std::fprintf(stderr, "worldtool: could not save %s\n", opt.out.c_str());
        return 1;
    }
    Stage("done");
    return 0;
}

int Compile(const zTCompileOptions& opt)
{
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration worldClasses(zGetWorldClassList());

    // The working directory is the root of the files.
    zTEXT root = hpGetCwd().c_str();
    std::replace(root.begin(), root.end(), '/', '\\');
    root.ToUpper();
    zFILE::SetRootDir(root);
    zCVob::visualLoaders.loadMesh = &LoadMesh;

    // Lightmaps are textures: they need a renderer, here the software board.
    if (opt.lightmaps) {
        Stage("renderer: the software board, headless, for the lightmap textures");
        if (zRndHeadless_Up(nullptr))
            zrenderer->Vid_SetMode(640, 480, 16);
    }

    int result = 1;
    {
        zCWorld world;
        Stage("loading " + opt.in);
        if (world.LoadWorldArchive(opt.in.c_str(), zWLD_LOAD_EDITOR_UNCOMPILED))
            result = CompileLoaded(world, opt);
        else
            std::fprintf(stderr, "worldtool: could not read %s\n", opt.in.c_str());
    }
    if (zrenderer)
        zRndHeadless_Down();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    zLOG::SetConsoleOutput(1);
    if (argc < 4 || std::strcmp(argv[1], "compile") != 0)
        return Usage();
    zTCompileOptions opt;
    opt.in = argv[2];
    opt.out = argv[3];
    for (int i = 4; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--outdoor") {
            opt.outdoor = 1;
        } else if (arg == "--quick") {
            opt.quick = 1;
        } else if (arg == "--lightmaps") {
            opt.lightmaps = 1;
        } else if (arg == "--ascii") {
            opt.binary = 0;
        } else if (arg == "--optimize" && i + 1 < argc) {
            char* end = nullptr;
            opt.optimize = std::strtof(argv[++i], &end);
            if (!end || *end != '\0' || !(opt.optimize == opt.optimize)) {
                std::fprintf(stderr, "worldtool: --optimize wants a number, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "worldtool: unknown option \"%s\"\n", arg.c_str());
            return Usage();
        }
    }
    return Compile(opt);
}
