// ============================================================================
//  zDecal.h - the decal visual: one textured rectangle with its own material
//
//  A decal lies in the xy-plane of its vob's object space, centred at its
//  offset, with half width and half height decalDim. Vobs show one when
//  their visual name holds ".TGA"; with the vob's full camera alignment it
//  is drawn facing the camera like a sprite. Two shared quad meshes (one
//  side, two sides) are filled with each decal's values right before it is
//  drawn. Decals are kept in archives and in the old text form of vobs.
//
//  The class record "zCDecal" is the render library's (zrenderDecalClassDef);
//  this layer installs the function that makes decals (zrenderDecalCreateHook).
// ============================================================================
#pragma once

#include "zMaterial.h"
#include "zVisual.h"

class zCMesh;

class zCDecal : public zCVisual {
public:
                    zCDecal();                                  // 25 x 25 at (0, 0), one side, own material
                    ~zCDecal() override;                        // the material goes with it
                    zCDecal(const zCDecal&) = delete;
    zCDecal&        operator=(const zCDecal&) = delete;

    zCClassDef*     GetClassDef() const override;               // zrenderDecalClassDef
    static zCObject* CreateNewInstance() { return new zCDecal; }

    // The shared meshes (engine start-up and shut-down)
    static void     CreateMeshes();
    static void     ReleaseMeshes();                            // materials taken off first
    static zCMesh*  GetMesh(int twoSided) { return twoSided ? s_mesh2Sided : s_mesh1Sided; }

    void            SetDim(float halfWidth, float halfHeight) { decalDim = zVEC2(halfWidth, halfHeight); }
    void            SetTexture(const zTEXT& textureName);       // shared or loaded, by upper-case name
    int             RenderQuad(int mode, int clipFlags);        // mode: the vob's camera alignment

    // The visual
    int             Render(zTRenderContext& renderContext) override { return RenderQuad(0, renderContext.clipFlags); }
    zCObject*       AddRef() override { return this; }
    int             GetRefCtr() const override { return 0; }
    bool            HasLocalBBox() const override { return true; }
    zAABB3D         GetBBox3D() override;                       // the rectangle, no thickness
    zTEXT           GetVisualName() override;                   // the texture's name; "" without one
    void            SetOwnerVob(zCVob* vob) override;
    void            ApplyLights(const zCArray<zCBspVob*>& lights, const zMAT4* trafoObjToWorld) override;
    bool            CanTestVisibility() override { return false; }

    // Archives and the old text form
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    void            ParsePropertyLine(const zTEXT& line) override;  // one upper-case line
    void            ParsePropertyText(const zTEXT& text) override;  // up to the first "}"
    zTEXT           GetPropertyText() override;
    void            WritePropertyText(zFILE& file, int unused) override;
    void            ReadPropertyText(zFILE& file, int unused) override;   // to the closing brace of its block

    // The data, in this order.
    zVEC2           decalDim = zVEC2(25.0f, 25.0f);
    zVEC2           decalOffset = zVEC2(0.0f, 0.0f);
    int             decal2Sided = 0;
    zCMaterial      material;                                   // pinned at 999999 references while it lives

private:
    static zCMesh*  s_mesh1Sided;
    static zCMesh*  s_mesh2Sided;
};
