// ============================================================================
//  zMaterial.h - the surface description polygons share
//
//  zCMaterial holds what the lighting, clipping and drawing of a polygon read
//  from its surface: name and material group, texture and its animation,
//  colour and blending, the smoothing angle, the lighting terms, the
//  planar-mapping scale and the sector links the BSP sets. Materials are
//  shared and counted: every polygon that uses one holds one reference
//  (AddRef / Release). Every living material is in one global list, where
//  code that wants to share one finds it by name (SearchName); construction
//  never looks the list up.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zColor.h"
#include "zObject.h"
#include "zTexture.h"

#include <unordered_set>

class zCBspSector;
class zCPolygon;

// Material groups (what a surface is made of; collision sounds use it).
enum zTMat_Group {
    zMAT_GROUP_UNDEF = 0,
    zMAT_GROUP_METAL = 1,
    zMAT_GROUP_STONE = 2,
    zMAT_GROUP_WOOD  = 3,
    zMAT_GROUP_EARTH = 4,
    zMAT_GROUP_WATER = 5,
};

enum { zMAT_TEXANIMAP_NONE = 0, zMAT_TEXANIMAP_LINEAR = 1 };

class zCMaterial : public zCObject {
    zCLASS_DECLARATION(zCMaterial)
public:
                    zCMaterial();                               // one reference, defaults, list head
                    ~zCMaterial() override;                     // Fatal unless the count is 0; releases the texture
                    zCMaterial(const zCMaterial&) = delete;
    zCMaterial&     operator=(const zCMaterial&) = delete;

    void            SetDefaults();                              // the values below; texture, name and links untouched

    // Reference counting (shared by polygons)
    zCObject*       AddRef() override { ++refCtr; return this; }
    int             Release() override;                         // one less; deleted at 0 or below; returns what is left
    int             GetRefCtr() const override { return refCtr; }
    void            SetRefCtr(int count) { refCtr = count; }    // an owner holding it by value pins it

    // Texture
    void            SetTexture(zCTexture* tex);                 // takes over the caller's reference; texScale and RGB from it;
                                                                // the texture's name is kept (null: none)
    void            SetTextureByName(zTEXT& texName);           // upper-cases the caller's text; "" drops the texture; the
                                                                // name is kept also when no texture could be made
    zTEXT           GetTextureName() const;                     // the kept name: "" only when none was given
    void            CopyTextureFrom(const zCMaterial& other);   // the other's texture (a reference added) and name
    void            SetTexAniMapDir(const zVEC2& dir) { texAniMapDir = dir; }
    void            ApplyTexAniMapping(zCPolygon* poly);        // scrolls the corners, once per polygon and frame

    bool            IsPortalMaterial() const;                   // "P:..." or "PN:..."

    // The global list
    static zCMaterial* SearchName(zTEXT& matName);              // upper-cases the caller's text; exact; no reference
    static int      GetNumMaterials();
    static zTEXT    GetMatGroupString(int group);               // "UNDEF" for unknown codes

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    // The data, in this order; read directly by the polygon code and the renderer.
    zCTexAniControl texAniCtrl;
    zTEXT           name;                                       // upper case when read from an archive
    zCTexture*      texture = nullptr;                          // one reference held; null: untextured
    zTRGBA          color;                                      // (150, 150, 150, 255); alpha is the opacity
    int             smooth;                                     // 1: corner normals interpolated and lit
    float           smoothAngle;                                // 45 degrees
    int             matGroup;                                   // zTMat_Group
    int             noLightmap;                                 // polygons get no lightmap
    float           ambient;                                    // lighting terms: 0.0
    float           diffuse;                                    //                 0.9
    float           offset;                                     //                 0.0 (added to the light)
    zVEC2           texAniMapDir;                               // u and v per millisecond, (0.0001, 0)
    int             texAniMapMode;                              // zMAT_TEXANIMAP_*
    int             alphaFunc;                                  // zTRnd_AlphaBlendFunc, 1 (none); from the alpha when read
    zVEC2           defaultMapping;                             // (2.34375, 2.34375), only archived
    zCMaterial*     next = nullptr;                             // global list
    zCMaterial*     prev = nullptr;
    uint8_t         libFlag;                                    // from a material library
    uint8_t         useMeshCache;                               // zCMesh::s_useMeshCache at construction
    zVEC2           texScale;                                   // texture size in texels, (1, 1) without one
    zCBspSector*    bspSectorFront;                             // the sector the material's polygons face; null outdoors
    zCBspSector*    bspSectorBack;                              // a portal material: the sector behind it

    static zCMaterial* s_matList;                               // head of the global list

private:
    int             refCtr = 1;
    // The texture's name as given, also while no texture object could be made
    // (no renderer: the tools): saving the material keeps it.
    zTEXT           keptTexName;
    // Texture scrolling: the polygons already moved in frame texAniMapFrame.
    int             texAniMapFrame = -1;
    std::unordered_set<const zCPolygon*> texAniMapDone;
};
