// ============================================================================
//  worldtool.cpp - the world tool: long world jobs from the command line
//
//      worldtool compile IN.TVX OUT.TVX [--outdoor] [--quick] [--lightmaps]
//                        [--optimize F] [--ascii] [--date YYYY-MM-DD]
//
//  compile reads a world archive that holds level components (an uncompiled
//  world; their meshes are read from their 3DS sources), compiles it into a
//  BSP (indoor by default; --quick leaves out merging, sectors and LOD),
//  computes its static light (vertex light; --lightmaps first generates
//  lightmaps) and saves the compiled world. Both paths are taken relative to
//  the working directory; the meshes lie beside the world file. A mesh that
//  is missing or damaged is reported and left out.
//
//  Items, mobs and characters of the game (oCItem, oCMob, oCNpc) are read
//  and written as they are; their script instances stay unbound (the tool
//  reads no scripts).
//
//  Directories: a level inside the project's data (a config.d in its folder
//  or above) is compiled with that configuration; anywhere else the level's
//  folder is the root of a default layout (said once). Materials keep their
//  texture names without a renderer; with --lightmaps the board is started
//  after the compile and each named texture is loaded (converted textures go
//  to the compiled-texture directory); a texture found nowhere is reported
//  and keeps its name.
//
//  The same input compiles to the same bytes; only the date a world file
//  records differs, unless --date fixes it (midnight of that day).
//
//  Every stage prints a "worldtool:" line; the engine's own progress lines
//  go to the console. Exit codes: 0 done, 1 the world could not be read or
//  saved, 2 usage.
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
#include "oItem.h"
#include "oVob.h"
#include "oNpcRecord.h"

#include "zConfig.h"
#include "zConfigScript.h"
#include "zMaterial.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zResourceFile.h"
#include "zTime.h"

#include "hostPath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <strings.h>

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
                         "[--optimize F] [--ascii] [--date YYYY-MM-DD]\n");
    return 2;
}

namespace fs = std::filesystem;

// The level's folder as the file layer names it from the root ("\\WORLDS\\"),
// where the meshes are read.
zTEXT s_levelDir;

// A path below the root in the file layer's form ("\\WORLDS\\A.TVX"); false
// when it lies outside.
bool BelowRoot(const fs::path& path, const fs::path& root, zTEXT& out)
{
    const fs::path rel = path.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..")
        return false;
    out = rel == "." ? "\\" : ("\\" + rel.generic_string()).c_str();
    std::replace(out.begin(), out.end(), '/', '\\');
    return true;
}

// A 3DS file whose outer chunk is not a whole main chunk is damaged.
bool Whole3ds(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char head[6] = {};
    if (!in.read(reinterpret_cast<char*>(head), 6))
        return false;
    const uint32_t length = uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
    std::error_code ec;
    return head[0] == 0x4D && head[1] == 0x4D && length == fs::file_size(file, ec) && !ec;
}

struct zTMeshFailed {};
[[noreturn]] void ThrowMeshFailed() { throw zTMeshFailed(); }

// The level meshes come from their 3DS sources beside the world file, as
// the editor reads them: no mesh cache, no merging before the compile. The
// meshes of the level's vobs (a gate, a board) may lie in the mesh folder.
zCVisual* LoadMesh(const zTEXT& name)
{
    const zTEXT fileName = zResourceWithoutDir(name);
    zTEXT full = s_levelDir + fileName;
    zTEXT system = zFILE::GetRootDir() + full;
    if (!hpExists(system)) {
        full = zconfig.GetDirPath(zDIR_MESHES) + fileName;
        system = zFILE::GetRootDir() + full;
    }
    if (!hpExists(system)) {
        Stage("warning: mesh " + std::string(fileName.c_str()) + " not found beside the level or in the mesh folder: left out");
        return nullptr;
    }
    if (!Whole3ds(hpResolve(system))) {
        Stage("warning: mesh " + std::string(fileName.c_str()) + " is damaged: left out");
        return nullptr;
    }
    zCMesh* mesh = new zCMesh;
    const zLOG::zTExitCallback exit = zLOG::exitCallback;
    zLOG::exitCallback = &ThrowMeshFailed;
    try {
        zCFile3DS::Load3DS(full, mesh);
    } catch (const zTMeshFailed&) {
        zLOG::exitCallback = exit;
        Stage("warning: mesh " + std::string(fileName.c_str()) + " could not be read: left out");
        mesh->Release();
        return nullptr;
    }
    zLOG::exitCallback = exit;
    if (mesh->numPoly == 0) {
        Stage("warning: mesh " + std::string(fileName.c_str()) + " holds no polygons: left out");
        mesh->Release();
        return nullptr;
    }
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
void LoadTextures();

int CompileLoaded(zCWorld& world, const zTCompileOptions& opt, const zTEXT& out)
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

    // Lightmaps are textures: they need a renderer, here the software board.
    // Started only now, so that every material is read the same way.
    if (opt.lightmaps) {
        Stage("renderer: the software board, headless, for the lightmap textures");
        if (zRndHeadless_Up(nullptr)) {
            zrenderer->Vid_SetMode(640, 480, 16);
            LoadTextures();
        }
    }
    Stage(std::string("static light: vertex light") + (opt.lightmaps ? " and lightmaps" : ""));
    const int settings[1] = { opt.lightmaps };
    world.ComputeStaticLighting(settings);
    Stage("lit: " + Counts(world) + ", shadow rays " + std::to_string(zCWorld::s_numShadowRays));

    Stage("saving " + opt.out);
    if (!world.SaveWorldArchive(out.c_str(), zWLD_SAVE_EDITOR_COMPILED, opt.binary, 0)) {
        std::fprintf(stderr, "worldtool: could not save %s\n", opt.out.c_str());
        return 1;
    }
    Stage("done");
    return 0;
}

// The folder holding config.d, from `dir` upward; empty when none does.
fs::path FindConfigAbove(fs::path dir)
{
    for (;;) {
        std::error_code ec;
        if (fs::is_regular_file(dir / "config.d", ec))
            return dir;
        if (dir == dir.root_path() || dir.parent_path() == dir)
            return {};
        dir = dir.parent_path();
    }
}

// The directory configuration: the project's when the level lies inside it,
// else the default layout rooted at the level's folder. The world paths are
// turned into the file layer's, below the root; false when one lies outside.
bool SetUpDirectories(const zTCompileOptions& opt, zTEXT& in, zTEXT& out)
{
    const fs::path inPath = fs::absolute(opt.in).lexically_normal();
    const fs::path outPath = fs::absolute(opt.out).lexically_normal();
    const fs::path levelDir = inPath.parent_path();
    fs::path root = FindConfigAbove(levelDir);
    if (!root.empty()) {
        hpChDir(levelDir.string());                             // the search starts here
        zInstallConfigScript();
        zconfig.Init(zTEXT());
        Stage("directories: " + (root / "config.d").string());
    } else {
        root = levelDir;
        zconfig.InitDefault(root.string().c_str());
        Stage("directories: no config.d in " + levelDir.string() +
              " or above: the level's folder is the root, compiled files go to its _compiled folder");
    }
    if (!BelowRoot(inPath, root, in) || !BelowRoot(outPath, root, out)) {
        std::fprintf(stderr, "worldtool: %s and %s must lie in %s\n", opt.in.c_str(), opt.out.c_str(),
                     root.string().c_str());
        return false;
    }
    BelowRoot(levelDir / "", root, s_levelDir);
    if (s_levelDir.empty() || s_levelDir.back() != '\\')
        s_levelDir += "\\";
    return true;
}

// The directory of a configuration entry made where missing (new folders
// in lower case, existing ones in their own spelling).
void MakeEntryDir(int entry)
{
    fs::path at = hpResolve(zFILE::GetRootDir().empty() ? zTEXT("\\") : zFILE::GetRootDir());
    zTEXT rest = zconfig.GetDirPath(entry);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    for (const fs::path& part : fs::path(rest.c_str()).relative_path()) {
        std::string name = part.string(), found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(at, ec))
            if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0)
                found = e.path().filename().string();
        if (found.empty()) {
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            fs::create_directory(at / name, ec);
            found = name;
        }
        at /= found;
    }
}

// With the board up: every material's named texture is loaded (converted
// where the engine's texture cache keeps them); one found nowhere is
// reported and keeps its name.
void LoadTextures()
{
    MakeEntryDir(zDIR_COMPILED_TEXTURES);
    int loaded = 0, missing = 0;
    for (zCMaterial* mat = zCMaterial::s_matList; mat; mat = mat->next) {
        zTEXT name = mat->GetTextureName();
        if (mat->texture || name.empty())
            continue;
        const zTEXT base = zResourceWithoutExt(name);
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        bool found = zResourceMakeFile(zSTR_EMPTY)->Exists(base + zrenderer->GetTextureFileExt());
        if (!found) {
            zconfig.ChangeDir(zDIR_TEX);
            found = zResourceMakeFile(zSTR_EMPTY)->SearchFile(base + ".TGA") == 0;
        }
        if (!found) {
            Stage("warning: texture " + std::string(name.c_str()) + " of material " + std::string(mat->name.c_str()) +
                  " not found: the material keeps its name");
            missing++;
            continue;
        }
        mat->SetTextureByName(name);
        loaded++;
    }
    Stage("textures: " + std::to_string(loaded) + " loaded, " + std::to_string(missing) + " not found");
}

int Compile(const zTCompileOptions& opt)
{
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration worldClasses(zGetWorldClassList());
    // The game's items and mobs pass through unchanged: without the game
    // scripts each keeps the instance name it was read with (and says so).
    zCClassRegistration gameBase(zGetGameBaseClassList());
    zCClassRegistration items(zGetItemClassList());
    zCClassRegistration characters(oGetNpcRecordClassList());   // the level's characters, likewise

    zTEXT in, out;
    if (!SetUpDirectories(opt, in, out))
        return 1;
    zCVob::visualLoaders.loadMesh = &LoadMesh;
    // The usable objects' models pass through by name, unread.
    zCClassRegistration models(zGetModelClassList());
    zInstallModelNamesOnly();

    int result = 1;
    {
        zCWorld world;
        Stage("loading " + opt.in);
        if (world.LoadWorldArchive(in.c_str(), zWLD_LOAD_EDITOR_UNCOMPILED))
            result = CompileLoaded(world, opt, out);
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
        } else if (arg == "--date" && i + 1 < argc) {
            struct tm day = {};
            char end = 0;
            ++i;
            if (std::sscanf(argv[i], "%d-%d-%d%c", &day.tm_year, &day.tm_mon, &day.tm_mday, &end) != 3 ||
                day.tm_mon < 1 || day.tm_mon > 12 || day.tm_mday < 1 || day.tm_mday > 31) {
                std::fprintf(stderr, "worldtool: --date wants YYYY-MM-DD, not \"%s\"\n", argv[i]);
                return 2;
            }
            day.tm_year -= 1900;
            day.tm_mon -= 1;
            day.tm_isdst = -1;
            std::mktime(&day);
            zFixLocalTime(&day);
        } else {
            std::fprintf(stderr, "worldtool: unknown option \"%s\"\n", arg.c_str());
            return Usage();
        }
    }
    return Compile(opt);
}
