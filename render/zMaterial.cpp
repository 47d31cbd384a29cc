// ============================================================================
//  zMaterial.cpp - the shared surface description
// ============================================================================
#include "zMaterial.h"

#include "z3d.h"
#include "zArchiver.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zResourceList.h"

#include <cmath>

// Holds the surface state polygons share and ties each material's life to a reference count.
// Construction sets defaults and puts the object at the head of the global list; Release counts
// down and deletes it, and the destructor takes it out of the list. A new texture goes in through
// SetTexture, which also remembers its name, so a material can be archived with a texture that was
// never loaded. Unarchive restores the fields in a fixed order, because loading a texture
// overwrites values the archive holds too.
zCLASS_DEFINITION(zCMaterial)

zCMaterial* zCMaterial::s_matList = nullptr;

zCMaterial::zCMaterial()
{
    SetDefaults();
    zListLinkHead(s_matList, this);
}

zCMaterial::~zCMaterial()
{
    // Release sets the count to 0 before it deletes; a plain delete of a material still at its
    // initial count of 1 ends up here.
    if (refCtr != 0)
        zLOG::Fatal("D:zMaterial(zCMaterial::Destructor): Reference-Ctr not zero !");
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    zListUnlink(s_matList, this);
}

void zCMaterial::SetDefaults()
{
    texAniCtrl        = zCTexAniControl();
    color             = zTRGBA{150, 150, 150, 255};
    smooth            = 1;
    smoothAngle       = 45.0f;
    matGroup          = zMAT_GROUP_UNDEF;
    noLightmap        = 0;
    ambient           = 0.0f;
    diffuse           = 0.9f;
    offset            = 0.0f;
    texAniMapDir      = zVEC2(0.0001f, 0.0f);
    texAniMapMode     = zMAT_TEXANIMAP_NONE;
    alphaFunc         = zRND_ALPHA_FUNC_NONE;
    defaultMapping    = zVEC2(2.34375f, 2.34375f);
    libFlag           = 0;
    useMeshCache      = zCMesh::s_useMeshCache ? 1 : 0;
    texScale          = zVEC2(1.0f, 1.0f);
    bspSectorFront    = nullptr;
    bspSectorBack     = nullptr;
}

int zCMaterial::Release()
{
    const int left = --refCtr;
    if (left <= 0) {
        // The destructor demands exactly 0, so a count that went below it is pulled up first.
        refCtr = 0;
        delete this;
    }
    // left is a local copy because the object, and refCtr with it, may be gone by now.
    return left;
}

// ----------------------------------------------------------------------------
//  Texture
// ----------------------------------------------------------------------------

void zCMaterial::SetTexture(zCTexture* tex)
{
    // Set before the early return, so the kept name follows the texture even when the pointer is
    // unchanged.
    keptTexName = tex ? tex->name : zTEXT();
    if (tex == texture)
        return;
    texture = tex;
    if (!tex)
        return;
    int width = 0, height = 0;
    tex->GetDimensions(width, height);
    texScale = zVEC2(static_cast<float>(width), static_cast<float>(height));
    // Only RGB follows the texture; alpha is the opacity and stays as it was.
    const zTRGBA mean = tex->GetMeanColor();
    color.r = mean.r;
    color.g = mean.g;
    color.b = mean.b;
}

void zCMaterial::SetTextureByName(zTEXT& texName)
{
    texName.ToUpper();
    if (texture && texture->name == texName)
        return;
    // SetTexture only overwrites the pointer, so the old reference has to be given back here.
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    // A failed load passes null and so clears keptTexName, which is why the name is put back
    // afterwards.
    SetTexture(texName.empty() ? nullptr : zCTexture::Load(texName));
    // Without a renderer nothing can be loaded: the name stays all the same,
    // in the form a loaded texture would carry.
    if (!texture && !texName.empty())
        keptTexName = zCTexture::GetKeyName(texName);
}

zTEXT zCMaterial::GetTextureName() const
{
    return texture ? texture->name : keptTexName;
}

void zCMaterial::CopyTextureFrom(const zCMaterial& other)
{
    if (other.texture)
        SetTexture(static_cast<zCTexture*>(other.texture->AddRef()));
    else
        keptTexName = other.keptTexName;
}

// Every polygon of the material moves by the frame's share of the direction
// once per rendered frame, however many vobs draw the mesh that holds it;
// whole repetitions are dropped so that u and v stay small.
void zCMaterial::ApplyTexAniMapping(zCPolygon* poly)
{
    if (texAniMapMode == zMAT_TEXANIMAP_NONE || !poly || poly->polyNumVert == 0)
        return;
    // A new frame number empties the set, so the first call for a polygon in a frame moves it and
    // later ones stop at the insert.
    if (texAniMapFrame != zCTexture::s_frameCtr) {
        texAniMapFrame = zCTexture::s_frameCtr;
        texAniMapDone.clear();
    }
    if (!texAniMapDone.insert(poly).second)
        return;
    const float du = texAniMapDir.x * zframeClock.frameTimeFloat;
    const float dv = texAniMapDir.y * zframeClock.frameTimeFloat;
    const zCMeshFeature* firstFeat = poly->feature[0];
    // Corner 0 decides the dropped repetitions for the whole polygon, so the differences between
    // corners stay. With texu 0.95 and du 0.1 the floor of 1.05 is 1 and the corner lands at 0.05;
    // another at 1.45 becomes 0.55.
    const float dropU = std::floor(firstFeat->texu + du);
    const float dropV = std::floor(firstFeat->texv + dv);
    for (int i = 0; i < poly->polyNumVert; ++i) {
        zCMeshFeature* feat = poly->feature[i];
        feat->texu += du - dropU;
        feat->texv += dv - dropV;
    }
}

bool zCMaterial::IsPortalMaterial() const
{
    return (name.size() >= 2 && name.compare(0, 2, "P:") == 0)
        || (name.size() >= 3 && name.compare(0, 3, "PN:") == 0);
}

// ----------------------------------------------------------------------------
//  The global list
// ----------------------------------------------------------------------------

zCMaterial* zCMaterial::SearchName(zTEXT& matName)
{
    // Stored names are compared as they are, so one with lower-case letters is not found.
    matName.ToUpper();
    return zListFind(s_matList, [&matName](const zCMaterial& mat) { return mat.name == matName; });
}

int zCMaterial::GetNumMaterials()
{
    return zListCount(s_matList);
}

zTEXT zCMaterial::GetMatGroupString(int group)
{
    switch (group) {
    case zMAT_GROUP_METAL: return "METAL";
    case zMAT_GROUP_STONE: return "STONE";
    case zMAT_GROUP_WOOD:  return "WOOD";
    case zMAT_GROUP_EARTH: return "EARTH";
    case zMAT_GROUP_WATER: return "WATER";
    default:               return "UNDEF";
    }
}

// ----------------------------------------------------------------------------
//  Archive
// ----------------------------------------------------------------------------

void zCMaterial::Archive(zCArchiver& arc)
{
    arc.WriteString("name", name);
    arc.WriteEnum("matGroup", "UNDEF;METAL;STONE;WOOD;EARTH;WATER", matGroup);
    arc.WriteColor("color", color);
    arc.WriteFloat("smoothAngle", smoothAngle);
    arc.WriteString("texture", GetTextureName());
    arc.WriteString("texScale", texScale.GetString());
    // aniFPS is held per millisecond and written per second: 0.01 becomes 10.
    arc.WriteFloat("texAniFPS", texAniCtrl.aniFPS * 1000.0f);
    arc.WriteEnum("texAniMapMode", "NONE;LINEAR", texAniMapMode);
    arc.WriteString("texAniMapDir", texAniMapDir.GetString());
    arc.WriteGroupBegin("Internals");
    arc.WriteByte("libFlag", libFlag);
    const float mapping[2] = { defaultMapping.x, defaultMapping.y };
    arc.WriteRaw("defaultMapping", mapping, sizeof(mapping));
    arc.WriteGroupEnd("Internals");
}

void zCMaterial::Unarchive(zCArchiver& arc)
{
    arc.ReadString("name", name);
    name.ToUpper();
    arc.ReadEnum("matGroup", matGroup);
    arc.ReadColor("color", color);
    arc.ReadFloat("smoothAngle", smoothAngle);
    smooth = smoothAngle > 0.0f ? 1 : 0;
    zTEXT texName = arc.ReadString("texture");
    // When a texture loads, its mean colour replaces the RGB just read, while the alpha survives.
    // This has to come before texScale is read, or the texture's size would overwrite the archived
    // scale.
    SetTextureByName(texName);
    texScale.SetByString(arc.ReadString("texScale"));
    texAniCtrl.aniFPS = arc.ReadFloat("texAniFPS") * 0.001f;
    arc.ReadEnum("texAniMapMode", texAniMapMode);
    zVEC2 dir;
    dir.SetByString(arc.ReadString("texAniMapDir"));
    SetTexAniMapDir(dir);
    arc.ReadByte("libFlag", libFlag);
    float mapping[2] = { defaultMapping.x, defaultMapping.y };
    arc.ReadRaw("defaultMapping", mapping, sizeof(mapping));
    defaultMapping = zVEC2(mapping[0], mapping[1]);
    // alphaFunc is not archived but follows from alpha: 255 gives NONE, 254 or less BLEND.
    alphaFunc = color.alpha == 255 ? zRND_ALPHA_FUNC_NONE : zRND_ALPHA_FUNC_BLEND;
}
