// ============================================================================
//  modeltool_view_mds.cpp - a model playing an ani, in pictures
//
//      modeltool view FILE.MDS [--ani NAME] [--shots N] [--every MS]
//                              [--prefix PREFIX] [--trace FILE]
//
//  run in the game's data folder (or below one holding config.d): loads the
//  model script through its caches, puts the model on a vob standing in the
//  project's demo level (worlds/HALLS.TVX, drawn through its BSP, the
//  figure at the hall's middle) or, when the data has none, on a chequered
//  floor the tool makes (the feet at the floor, the vob at the model's root
//  height above it), starts the ani by name (S_RUNL by default) and
//  advances it in frames of 40 ms on the software board at 640 x 480, the
//  vob following the root motion and the camera following the vob from the
//  model's right side. After twelve frames and then every
//  MS milliseconds (200 by default) a picture is written as
//  PREFIX_NNN.tga, N of them (3 by default; PREFIX defaults to "view"), and
//  a line tells the frame and the file. --trace writes the board's calls of
//  the whole run, one a line. A model or ani that cannot be found ends the
//  tool with exit code 1; a run always gives the same pictures.
// ============================================================================
#include "zError.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zModel.h"
#include "zObject.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include "modeltool_shot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A floor of 100 by 100 squares in two greys, seen from both sides.
zCMesh* MakeFloor(float y, float x0, float x1, float z0, float z1)
{
    zCMesh* mesh = new zCMesh;
    zCMaterial* tiles[2] = { new zCMaterial, new zCMaterial };
    tiles[0]->color = zTRGBA{ 110, 110, 110, 255 };
    tiles[1]->color = zTRGBA{ 150, 150, 150, 255 };
    for (float x = x0; x < x1; x += 100.0f)
        for (float z = z0; z < z1; z += 100.0f) {
            zCMeshVertex* a = mesh->AddVertex(zVEC3(x, y, z));
            zCMeshVertex* b = mesh->AddVertex(zVEC3(x + 100.0f, y, z));
            zCMeshVertex* c = mesh->AddVertex(zVEC3(x + 100.0f, y, z + 100.0f));
            zCMeshVertex* d = mesh->AddVertex(zVEC3(x, y, z + 100.0f));
            zCMaterial* tile = tiles[(int(x / 100.0f) + int(z / 100.0f)) & 1];
            mesh->AddQuad(a, b, c, d)->SetMaterial(tile);
            mesh->AddQuad(d, c, b, a)->SetMaterial(tile);
        }
    for (zCMaterial* tile : tiles)
        tile->Release();
    mesh->ComputeBBox3D();
    mesh->ComputeVertexNormals(2);
    mesh->SetStaticLight(zTRGBA{ 200, 200, 200, 255 });
    mesh->SetDynamicLight(zTRGBA{ 200, 200, 200, 255 });
    return mesh;
}

// The project's demo level, in the data's world folder.
constexpr const char* kDemoLevel = "HALLS.TVX";

// Draws a visual placed by trafo (object to world) through the camera.
void DrawPlaced(zCRenderCamera& cam, const zMAT4& view, const zMAT4& trafo, zCVisual* visual)
{
    cam.camMatrix = view * trafo;
    cam.camMatrixInv = cam.camMatrix.InverseRigid();
    zCRenderCamera::activeCamPos = cam.camMatrixInv.GetTranslation();
    cam.BuildFrustumPlanes();
    zTRenderContext context;
    context.clipFlags = -1;
    visual->Render(context);
}

} // namespace

int zModelToolViewModel(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: modeltool view FILE.MDS [--ani NAME] [--shots N] [--every MS] [--prefix PREFIX]"
                             " [--trace FILE]\n");
        return 2;
    }
    zTEXT aniName = "S_RUNL";
    int shots = 3, every = 200;
    std::string prefix = "view", tracePath;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--ani")
            aniName = argv[i + 1];
        else if (key == "--shots")
            shots = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--every")
            every = std::max(40, std::atoi(argv[i + 1]));
        else if (key == "--prefix")
            prefix = argv[i + 1];
        else if (key == "--trace")
            tracePath = argv[i + 1];
    }
    aniName.ToUpper();

    InitToolConfig();
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration world(zGetWorldClassList());
    zCClassRegistration models(zGetModelClassList());

    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    if (!rnd) {
        std::fprintf(stderr, "modeltool: no software board\n");
        return 1;
    }
    rnd->Vid_SetMode(640, 480, 16);
    zRndHeadless_Record(!tracePath.empty());
    int result = 0;
    zCModelPrototype* proto = zCModelPrototype::Load(argv[2]);
    zCModel* model = proto ? new zCModel(proto) : nullptr;       // takes over the loaded reference
    if (!model) {
        std::fprintf(stderr, "modeltool: %s not loaded\n", argv[2]);
        result = 1;
    } else if (!model->GetAniInst(aniName)) {
        std::fprintf(stderr, "modeltool: %s has no ani %s\n", argv[2], aniName.c_str());
        result = 1;
    } else {
        zframeClock.Reset();
        zCVob* vob = new zCVob;
        zVEC3 place(0.0f, proto->rootNodeTrans.y, 0.0f);
        model->SetOwnerVob(vob);
        // The project's demo level when the data has it (its BSP, lit by
        // the world tool), else the tool's own floor.
        zCWorld* level = nullptr;
        zCMesh* floor = nullptr;
        const fs::path root = FindConfigAbove(fs::current_path());
        std::error_code ec;
        if (!root.empty() && fs::is_regular_file(root / "worlds" / kDemoLevel, ec)) {
            level = new zCWorld;
            if (!level->LoadWorldArchive(kDemoLevel, zWLD_LOAD_GAME_STARTUP) || !level->GetBspTree().GetRoot()) {
                std::fprintf(stderr, "modeltool: %s not loaded: on the tool's own floor\n", kDemoLevel);
                delete level;
                level = nullptr;
            }
        }
        if (!level)
            floor = MakeFloor(0.0f, -400.0f, 400.0f, -300.0f, 1500.0f);
        zCVob* camVob = new zCVob;
        zCRenderCamera cam;
        SetUpCamera(cam, camVob);
        cam.SetFOV(1.4f);                                       // the figure fills a fair part of the picture
        model->StartAni(aniName, zCModel::zMDL_STARTANI_DEFAULT);
        const int first = 12, step = std::max(1, every / 40);
        const int last = first + (shots - 1) * step;
        zTRGBA background{ 24, 28, 40, 255 };
        for (int frame = 1; frame <= last; ++frame) {
            zframeClock.SetFrameTime(40.0f);
            model->ProcessAniFrame();
            place += model->vobTrans;
            vob->trafo = zMAT4::MakeTranslation(place);
            vob->trafoOSToWS = vob->trafo;
            // The camera: 250 to the model's right, at its chest, looking left.
            zMAT4 eye = zMAT4::MakeIdentity();
            eye.SetXAxis(zVEC3(0.0f, 0.0f, 1.0f));
            eye.SetYAxis(zVEC3(0.0f, 1.0f, 0.0f));
            eye.SetZAxis(zVEC3(-1.0f, 0.0f, 0.0f));
            eye.SetTranslation(zVEC3(place.x + 250.0f, 100.0f, place.z));
            camVob->trafo = eye;
            camVob->trafoOSToWS = eye;
            cam.camMatrixInv = eye;
            rnd->BeginFrame();
            rnd->Vid_Clear(background);
            cam.MakeCurrent();
            cam.camMatrixInv = eye;
            const zMAT4 view = eye.InverseRigid();
            if (level) {
                // The level through its BSP, as the game draws it.
                zCPolygon::ResetClipPools();
                level->GetBspTree().Render();
            } else {
                DrawPlaced(cam, view, zMAT4::MakeIdentity(), floor);
            }
            DrawPlaced(cam, view, vob->trafoOSToWS, model);
            rnd->DrawDeferredPolys();
            rnd->EndFrame();
            rnd->Vid_Blit();
            if (frame >= first && (frame - first) % step == 0)
                std::printf("frame %d: %s\n", frame, WriteFrameShot(frame, prefix, result).c_str());
        }
        zCRenderCamera::activeCam = nullptr;
        if (floor)
            floor->Release();
        delete level;
        delete camVob;
        model->SetOwnerVob(nullptr);
        delete vob;
    }
    if (model)
        model->Release();
    if (!tracePath.empty()) {
        FILE* out = std::fopen(tracePath.c_str(), "w");
        for (const std::string& line : zRndHeadless_Recorded())
            if (out)
                std::fprintf(out, "%s\n", line.c_str());
        if (!out || std::fclose(out) != 0) {
            std::fprintf(stderr, "modeltool: cannot write %s\n", tracePath.c_str());
            result = 1;
        }
        zRndHeadless_Record(false);
    }
    zRndHeadless_Down();
    return result;
}
