// ============================================================================
//  modeltool_morph.cpp - screenshots of a morph-mesh head playing
//
//      modeltool view FILE.MMS [ANI [FRAMES [PREFIX]]]
//
//  with the file's folder as the game root (the compiled file goes to
//  _COMPILED/ANIMS below it): loads the morph mesh as the game does (the compiled file, else the script and its
//  exports), starts ANI (by default the first animation whose name holds
//  "TALK", else the first one) with full weight and its own hold time, and
//  draws FRAMES frames of 40 ms (50 by default) on the software board at
//  640 x 480, the camera looking along the mesh's thinnest side. After
//  a fifth, half and all of the frames the picture is written as
//  PREFIX_NNN.tga (PREFIX defaults to the file's base name in small letters)
//  and a line tells the frame, the animations playing, how far the vertices
//  stand from the reference shape, and the file. A prototype without mesh
//  or animation ends the tool with exit code 1.
// ============================================================================
#include "zCamera.h"
#include "zConfig.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zMorphMesh.h"
#include "zObject.h"
#include "zRandom.h"
#include "zRenderer.h"
#include "zRndGlide.h"
#include "zRndGlide_Headless.h"
#include "z3d.h"

#include "modeltool_shot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The polygons drawn by one render of the mesh from the camera as it stands.
int DrawnFrom(zCRenderCamera& cam, zCMorphMesh* mesh)
{
    const int before = zrenderer->drawStats.numPolysDrawn;
    cam.MakeCurrent();
    zTRenderContext context;
    context.clipFlags = zCRenderCamera::CLIP_FLAGS_ALL;
    mesh->Render(context);
    return zrenderer->drawStats.numPolysDrawn - before;
}

// The largest distance of a vertex from its reference position.
float LargestOffset(const zCMorphMesh* mesh)
{
    const zCMorphMeshProto* proto = mesh->GetProto();
    float largest = 0;
    for (size_t v = 0; v < proto->refPositions.size() && int(v) < mesh->GetMesh()->numVert; v++)
        largest = std::max(largest, (mesh->GetMesh()->vertList[v]->position - proto->refPositions[v]).Length());
    return largest;
}

} // namespace

int zModelToolViewMorph(int argc, char** argv)
{
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: modeltool view FILE.MMS [ANI [FRAMES [PREFIX]]]\n");
        return 2;
    }
    const fs::path path = fs::absolute(argv[2]);
    const zTEXT file = path.filename().string();
    zTEXT aniName = argc > 3 ? argv[3] : "";
    aniName.ToUpper();
    const int frames = argc > 4 ? std::max(1, std::atoi(argv[4])) : 50;
    std::string prefix = argc > 5 ? argv[5] : path.stem().string();
    if (argc <= 5)
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), ::tolower);

    const fs::path shots = fs::current_path();
    zconfig.InitDefault(path.parent_path().string());
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration morphMeshes(zGetMorphMeshClassList());
    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    if (!rnd) {
        std::fprintf(stderr, "modeltool: no software board\n");
        return 1;
    }
    rnd->Vid_SetMode(640, 480, 16);
    zSRand(1);
    zframeClock.Reset();

    int result = 0;
    zCMorphMesh* mesh = zCMorphMesh::Load(file);
    zCMorphAni* ani = nullptr;
    if (mesh && mesh->GetMesh()) {
        const std::vector<zCMorphAni*>& anis = mesh->GetProto()->aniList;
        ani = aniName.empty() ? nullptr : mesh->FindAni(aniName);
        for (zCMorphAni* a : anis)
            if (!ani && aniName.empty() && a->aniName.Search("TALK") >= 0)
                ani = a;
        if (!ani && aniName.empty() && !anis.empty())
            ani = anis.front();
    }
    if (!ani) {
        std::fprintf(stderr, "modeltool: no morph mesh with an animation %s in %s\n", aniName.c_str(), file.c_str());
        result = 1;
    } else {
        // The camera looks at the middle of the box along its thinnest side,
        // from as far as the box is large, from the side that shows most.
        const zAABB3D box = mesh->GetBBox3D();
        const zVEC3 centre = (box.mins + box.maxs) * 0.5f;
        const zVEC3 extent = box.maxs - box.mins;
        const float size = std::max({ extent.x, extent.y, extent.z, 1.0f });
        const int axis = extent.x <= extent.y && extent.x <= extent.z ? 0 : (extent.y <= extent.z ? 1 : 2);
        zCRenderCamera cam;                                     // placed by its own matrix, no vob
        SetUpCamera(cam, nullptr);
        auto placeCamera = [&](float side) {
            const float turn = side > 0 ? 90.0f : -90.0f;
            zMAT4 m = axis == 0   ? zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), turn)
                      : axis == 1 ? zMAT4::MakeRotationDeg(zVEC3(1, 0, 0), turn)
                                  : zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), side > 0 ? 0.0f : 180.0f);
            m.SetTranslation(centre - m.GetZAxis() * (1.6f * size));
            cam.camMatrixInv = m;
        };
        zframeClock.SetFrameTime(0.0f);
        placeCamera(1);
        const int front = DrawnFrom(cam, mesh);
        placeCamera(-1);
        if (DrawnFrom(cam, mesh) <= front)
            placeCamera(1);
        mesh->StartAni(ani, 1.0f, -2.0f);
        zTRGBA background{ 24, 28, 40, 255 };
        for (int frame = 1; frame <= frames; ++frame) {
            zframeClock.SetFrameTime(40.0f);
            rnd->BeginFrame();
            rnd->Vid_Clear(background);
            DrawnFrom(cam, mesh);
            rnd->EndFrame();
            rnd->Vid_Blit();
            const std::string shot = TakeShotAt(frame, frames, prefix, result, shots);
            if (shot.empty())
                continue;
            std::printf("frame %d: %s, %d playing, largest offset %.3f, %s\n", frame, ani->aniName.c_str(),
                        mesh->aniChannels.GetNumInArray(), double(LargestOffset(mesh)), shot.c_str());
        }
        zCRenderCamera::activeCam = nullptr;
    }
    if (mesh)
        mesh->Release();
    zRndHeadless_Down();
    fs::current_path(shots);
    return result;
}
