// ============================================================================
//  datagen_torch.cpp - TORCH.QWF, what a lit torch carries
//
//  A burning torch is no single mesh: its item loads this small vob tree
//  under itself. The torch's mesh on top; under it, at the head, a light
//  whose colour and range flicker, and the flame, a particle effect of the
//  world's script (PFX_BRANDFLAME). The tree is written by the world's own
//  text writer, into DATA/meshes beside the item meshes. The burnt torch
//  is a plain item mesh (IT_TORCHBURNED.3DS, datagen_items.cpp).
// ============================================================================
#include "datagen_items.h"

#include "zConfig.h"
#include "z3d.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zObject.h"
#include "zVisual.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"
#include "zWorldClasses.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr float kTorchHead = 55.0f;                 // the top of IT_TORCH.3DS along +z

// What the writer needs of a visual here: the name it is loaded by.
class zCNamedVisual : public zCVisual {
public:
    explicit        zCNamedVisual(const char* name) : name(name) {}
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D(); }
    zTEXT           GetVisualName() override { return name; }

private:
    zTEXT           name;
};

zCVob* Under(zCWorld& world, zCVob* vob, zCVob* parent, const char* name, const char* visual)
{
    vob->SetName(name);
    if (visual) {
        vob->SetVisual(new zCNamedVisual(visual));          // the vob's from here on
    }
    if (parent)
        world.InsertVobUnderVob(vob, parent);
    else
        world.InsertVob(vob);
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    return vob;
}

} // namespace

bool TorchCarrier(const std::string& data)
{
    const std::string meshes = data + "/meshes";
    const std::string here = std::filesystem::current_path().string();
    if (chdir(meshes.c_str()) != 0)
        return false;
    zconfig.InitDefault(std::filesystem::current_path().string().c_str());
    bool written = false;
    {
        zCClassRegistration foundation(zGetFoundationClassList());
        zCClassRegistration render(zGetRenderClassList());
        zCClassRegistration worldClasses(zGetWorldClassList());
        zCWorld world;
        zCVob* torch = Under(world, new zCVob, nullptr, "TORCH", "IT_TORCH.3DS");

        auto* light = static_cast<zCVobLight*>(Under(world, new zCVobLight, torch, "TORCH_LIGHT", nullptr));
        light->SetWorldPosition(zVEC3(0.0f, 0.0f, kTorchHead + 5.0f));
        zCVobLightSettings& d = light->lightData;
        d.lightStatic = 0;
        d.color = zTRGBA{255, 170, 80, 255};
        light->SetLightRange(700.0f, false);
        d.SetColorAniListText("(255 170 80) (255 150 60) (240 160 70) (255 180 90)", '(', ')');
        d.colorAniFPS = 8.0f / 1000.0f;
        d.SetRangeAniScaleText("1 0.9 0.95 0.85");
        d.rangeAniFPS = 6.0f / 1000.0f;

        zCVob* flame = Under(world, new zCVob, torch, "TORCH_FLAME", "PFX_BRANDFLAME.PFX");
        flame->SetWorldPosition(zVEC3(0.0f, 0.0f, kTorchHead));

        zFILE_FILE file;
        if (file.Create(zTEXT("TORCH.QWF")) == 0) {
            world.SaveWorldFile(file, zWLD_SAVE_EDITOR_UNCOMPILED, 0);
            written = file.Close() == 0;
        }
        world.ClearWorld();
    }
    zconfig.Clear();
    return chdir(here.c_str()) == 0 && written;
}
