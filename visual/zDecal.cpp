// ============================================================================
//  zDecal.cpp - the decal visual
// ============================================================================
#include "zDecal.h"

#include "z3d.h"
#include "zArchiver.h"
#include "zDisk.h"
#include "zError.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zVob.h"

#include <cstdint>

// Draws textured rectangles through two quad meshes shared by all decals: a decal keeps just its
// values and its material, and RenderQuad writes both into a mesh right before the draw.
// CreateMeshes has to run first, since RenderQuad returns 0 without a mesh. The polygons then hold
// a plain pointer to the decal's material, which the destructor and ReleaseMeshes clear. The
// values are saved in two ways, as archive entries and as a braced text block, whose two readers
// both end in ParsePropertyLine.
zCMesh* zCDecal::s_mesh1Sided = nullptr;
zCMesh* zCDecal::s_mesh2Sided = nullptr;

namespace {

// The material is a member of the decal, not a heap object of its own, so its count starts this
// high to keep paired reference calls from bringing it to zero.
constexpr int kPinnedRefs = 999999;
const char* const kAlphaFuncChoices = "MAT_DEFAULT;NONE;BLEND;ADD;SUB;MUL;MUL2";

// Numbers for the materials' names: never one twice in a run.
uint64_t s_nextDecalNumber = 1;

void TakeMaterialsOff(zCMesh* mesh)
{
    // The mesh is tested in the loop condition, so a null mesh is accepted and nothing happens.
    for (int i = 0; mesh && i < mesh->numPoly; ++i)
        mesh->polyList[i]->material = nullptr;                  // plain pointers: nothing to release
}

// "name (value)": the value between the brackets.
zTEXT ValueOf(const zTEXT& line)
{
    return line.GetWord(3, "()", "");
}

zTEXT Number(float value)
{
    return zTEXT(value, 9);
}

} // namespace

zCDecal::zCDecal()
{
    visualKind = zVISUAL_KIND_DECAL;
    // The first decal of a run gets Z_DECAL1, the next Z_DECAL2; the counter is not turned back
    // when a decal is deleted.
    material.name = "Z_DECAL" + zTEXT(static_cast<unsigned long>(s_nextDecalNumber++));
    material.name.ToUpper();
    material.SetRefCtr(kPinnedRefs);
    SetDim(25.0f, 25.0f);
}

zCDecal::~zCDecal()
{
    // The shared meshes hold a plain pointer to the material last drawn.
    for (zCMesh* mesh : {s_mesh1Sided, s_mesh2Sided})
        for (int i = 0; mesh && i < mesh->numPoly; ++i)
            if (mesh->polyList[i]->material == &material)
                mesh->polyList[i]->material = nullptr;
    // This body runs before the member's own destructor, which therefore meets a count of 0 and
    // not the pinned one.
    material.SetRefCtr(0);
}

zCClassDef* zCDecal::GetClassDef() const
{
    return zrenderDecalClassDef;
}

// ----------------------------------------------------------------------------
//  The shared meshes
// ----------------------------------------------------------------------------
void zCDecal::CreateMeshes()
{
    // Each mesh has its own null test, so a second call keeps the meshes that exist.
    if (!s_mesh1Sided) {
        s_mesh1Sided = zCMesh::MakeQuadMesh(false);
        s_mesh1Sided->SetStaticLight(zTRGBA{0, 0, 0, 255});
        s_mesh1Sided->SetDynamicLight(zTRGBA{0, 0, 0, 255});
    }
    if (!s_mesh2Sided)
        s_mesh2Sided = zCMesh::MakeQuadMesh(true);
}

void zCDecal::ReleaseMeshes()
{
    // The loop takes the addresses of the statics so that it can null them; CreateMeshes can then
    // build them anew.
    for (zCMesh** mesh : {&s_mesh1Sided, &s_mesh2Sided}) {
        // RenderQuad stored these pointers without taking a reference, so they have to be gone
        // before the mesh is released.
        TakeMaterialsOff(*mesh);
        if (*mesh)
            (*mesh)->Release();
        *mesh = nullptr;
    }
}

// ----------------------------------------------------------------------------
//  The visual
// ----------------------------------------------------------------------------
void zCDecal::SetTexture(const zTEXT& textureName)
{
    zTEXT name = textureName;
    material.SetTextureByName(name);
}

zAABB3D zCDecal::GetBBox3D()
{
    zAABB3D box;
    // The dimensions are half sizes: 25 x 25 at offset (10, 0) spans x from -15 to 35 and y from
    // -25 to 25.
    box.mins = zVEC3(decalOffset.x - decalDim.x, decalOffset.y - decalDim.y, 0.0f);
    box.maxs = zVEC3(decalOffset.x + decalDim.x, decalOffset.y + decalDim.y, 0.0f);
    return box;
}

zTEXT zCDecal::GetVisualName()
{
    // The loaded texture's name goes first; the name kept by the material serves only while there
    // is no texture.
    return material.texture ? material.texture->name : material.GetTextureName();
}

void zCDecal::SetOwnerVob(zCVob* vob)
{
    // Sets the flag on the new owner; null is accepted, and a former owner keeps its flag.
    if (vob)
        vob->ignoredByTraceRay = 1;
}

int zCDecal::RenderQuad(int mode, int clipFlags)
{
    zCMesh* mesh = GetMesh(decal2Sided);                                        // 1
    if (!mesh)
        return 0;
    for (int i = 0; i < mesh->numPoly; ++i)
        mesh->polyList[i]->material = &material;
    const float dx = decalDim.x, dy = decalDim.y, ox = decalOffset.x, oy = decalOffset.y;
    // The corners run from (-x, +y) by way of (+x, +y) and (+x, -y) to (-x, -y), and must match
    // the vertex order of the quad mesh.
    const zVEC2 corners[4] = {zVEC2(ox - dx, oy + dy), zVEC2(ox + dx, oy + dy), zVEC2(ox + dx, oy - dy),
                              zVEC2(ox - dx, oy - dy)};
    // Only x and y are written, z stays as the mesh has it; the second limit guards a mesh with
    // fewer than four vertices.
    for (int i = 0; i < 4 && i < mesh->numVert; ++i) {                          // 2
        mesh->vertList[i]->position.x = corners[i].x;
        mesh->vertList[i]->position.y = corners[i].y;
    }
    // Just the full alignment is singled out; any other mode is drawn by Render with the caller's
    // clip flags.
    if (mode == zVISUAL_CAMALIGN_FULL) {                                        // 3
        // At its own depth, its box tested against the frustum.
        mesh->RenderTwoSided(false, -1);
        return 1;
    }
    return mesh->Render(clipFlags) ? 1 : 0;
}

// A decal keeps its own colour in any light. The corners' alpha is their
// opacity for textures with alpha: the fourth byte of the lights' sum is no
// opacity (it is 0 for any light), so a decal near a light would vanish.
void zCDecal::ApplyLights(const zCArray<zCBspVob*>& /*lights*/, const zMAT4* /*trafoObjToWorld*/)
{
    const zTRGBA color{200, 200, 200, 255};
    // The colour goes into the shared mesh, so it also holds for later decals drawn with that mesh
    // until it is set again.
    if (zCMesh* mesh = GetMesh(decal2Sided))
        mesh->SetDynamicLight(color);
}

// ----------------------------------------------------------------------------
//  Archives
// ----------------------------------------------------------------------------
void zCDecal::Archive(zCArchiver& arc)
{
    arc.WriteString("name", GetVisualName());
    arc.WriteRawFloat("decalDim", &decalDim, sizeof(decalDim));
    arc.WriteRawFloat("decalOffset", &decalOffset, sizeof(decalOffset));
    arc.WriteBool("decal2Sided", decal2Sided);
    arc.WriteEnum("decalAlphaFunc", kAlphaFuncChoices, material.alphaFunc);
    // The value in memory is a thousandth of the stored one: 0.01 is written as 10, and Unarchive
    // multiplies by 0.001 to get it back.
    arc.WriteFloat("decalTexAniFPS", material.texAniCtrl.aniFPS * 1000.0f);
}

void zCDecal::Unarchive(zCArchiver& arc)
{
    arc.ReadString("name");                                     // the vob has set the texture already
    arc.ReadRawFloat("decalDim", &decalDim, sizeof(decalDim));
    arc.ReadRawFloat("decalOffset", &decalOffset, sizeof(decalOffset));
    decal2Sided = arc.ReadBool("decal2Sided");
    material.alphaFunc = arc.ReadEnum("decalAlphaFunc");
    material.texAniCtrl.aniFPS = arc.ReadFloat("decalTexAniFPS") * 0.001f;
}

// ----------------------------------------------------------------------------
//  The old text form
// ----------------------------------------------------------------------------
zTEXT zCDecal::GetPropertyText()
{
    zTEXT text = "zCDecal ()\n{\n";
    text += "decalDim (" + Number(decalDim.x) + " " + Number(decalDim.y) + ")\n";
    text += "decalOffset (" + Number(decalOffset.x) + " " + Number(decalOffset.y) + ")\n";
    text += "decal2Sided (" + zTEXT(decal2Sided) + ")\n";
    text += "decalAlphaFunc (" + zCRenderer::AlphaFuncToString(material.alphaFunc) + ")\n";
    text += "decalTexAniFPS (" + Number(material.texAniCtrl.aniFPS * 1000.0f) + ")\n";
    text += "}\n";
    return text;
}

void zCDecal::ParsePropertyLine(const zTEXT& line)
{
    // The keys are upper case and may stand anywhere in the line. "DECALOFFSET (3 4)" sets the
    // offset to (3, 4); a line without a key, such as "{", leaves the fields as they are.
    const zTEXT value = ValueOf(line);
    if (line.Search("DECALDIM") >= 0) {
        decalDim = zVEC2(value.GetWord(1, " ").ToFloat(), value.GetWord(2, " ").ToFloat());
    } else if (line.Search("DECALOFFSET") >= 0) {
        decalOffset = zVEC2(value.GetWord(1, " ").ToFloat(), value.GetWord(2, " ").ToFloat());
    } else if (line.Search("DECAL2SIDED") >= 0) {
        decal2Sided = value.ToInt();
    } else if (line.Search("DECALALPHAFUNC") >= 0) {
        material.alphaFunc = zCRenderer::AlphaFuncFromString(value);
    } else if (line.Search("DECALTEXANIFPS") >= 0) {
        material.texAniCtrl.aniFPS = value.ToFloat() * 0.001f;
    }
}

void zCDecal::ParsePropertyText(const zTEXT& text)
{
    size_t start = 0;
    // With <= an empty text, or one ending in a line break, still gives one last empty line, which
    // matches no key and ends the loop.
    while (start <= text.size()) {
        // A "\r\n" pair counts as two breaks, so an empty line comes up between them and is
        // ignored by the parser.
        const size_t end = text.find_first_of("\r\n", start);
        zTEXT line = text.substr(start, end == zTEXT::npos ? zTEXT::npos : end - start);
        line.ToUpper();
        ParsePropertyLine(line);
        // The test comes after the parsing, so a value on the same line as the brace is still
        // taken.
        if (line.Search("}") >= 0 || end == zTEXT::npos)
            break;
        start = end + 1;
    }
}

void zCDecal::WritePropertyText(zFILE& file, int /*unused*/)
{
    file.Write(GetPropertyText());
}

void zCDecal::ReadPropertyText(zFILE& file, int /*unused*/)
{
    // A missing brace brings only a warning; fields already set by ParsePropertyLine keep their
    // new values.
    if (!zReadBracedLines(file, [this](const zTEXT& line) { ParsePropertyLine(line); }))
        zLOG::Report(zERR_WARN, 1000, "D: zDecal(zCDecal::ReadPropertyText): decal block ends without its closing brace");
}
