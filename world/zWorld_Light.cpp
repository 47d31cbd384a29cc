// ============================================================================
//  zWorld_Light.cpp - static vertex light of the level: the run's light list,
//  the sum of the static lights into the vertex colours of the level mesh
//
//  A compiled world lights its BSP mesh; outdoors the run's own sun is the
//  only light there. An uncompiled world lights the meshes of its visible
//  level components with the static light vobs. Each light is a point light
//  with a linear fall-off over its range, or, outdoors, a directional light;
//  shadows come from the world's ray tests, made once per shared vertex and
//  light: the vertex's transform stamp (a render-frame scratch word) holds -1
//  before the test and -2 after it, its 1/z scratch float the answer.
// ============================================================================
#include "zWorld.h"

#include "z3d.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobLight.h"

#include <algorithm>
#include <map>
#include <utility>

zCLinkList<zCVobLight*> zCWorld::s_staticLightList;
int zCWorld::s_numShadowRays = 0;

namespace {

constexpr int zSHADOW_UNTESTED = -1;
constexpr int zSHADOW_TESTED   = -2;

// The sun of an outdoor run: it shines downwards.
const zVEC3 kSunDirection(0.4495f, -0.866f, -0.2181f);

// Without a material a polygon takes these terms; the material's own default
// diffuse term is 0.9.
constexpr float zNO_MAT_AMBIENT = 0.0f;
constexpr float zNO_MAT_DIFFUSE = 0.8f;

void zLogLight(const zCVobLight* light)
{
    zLOG::Info("D: WORLD: Light, id:" + zTEXT(light->GetID()) + ", name: " + light->GetName() + ", Range: "
               + zTEXT(light->lightData.range) + ", Col: " + light->lightData.color.ToText());
}

void zLightMeshWithList(zCMesh* mesh, const zMAT4& meshToWorld, zCWorld* world)
{
    for (zCLinkList<zCVobLight*>* node = zCWorld::s_staticLightList.next; node; node = node->next) {
        zLogLight(node->data);
        zCWorld::LightMesh(mesh, node->data, meshToWorld, world);
    }
}

// LOD copies (flag bit 4) stand for the patch below them: each corner takes
// the normal the first original polygon of its material has at that vertex,
// so a simplified patch is lit as the patch it replaces. A copy's own plane
// can lie far from the ground it spans (a long sliver over a ridge); its
// corners were left unsmoothed wherever no original lay within the
// smoothing angle. A corner no original of its material touches keeps its
// normal.
void zLightLodCornersAsOriginals(zCMesh* mesh)
{
    std::map<std::pair<const zCMeshVertex*, const zCMaterial*>, zVEC3> originals;
    for (int i = 0; i < mesh->numPoly; i++) {
        const zCPolygon* poly = mesh->polyList[i];
        if (!(poly->flags & 0x10))
            for (int c = 0; c < poly->polyNumVert; c++)
                originals.emplace(std::make_pair(poly->vertex[c], poly->material), poly->feature[c]->vertNormal);
    }
    for (int i = 0; i < mesh->numPoly; i++) {
        zCPolygon* poly = mesh->polyList[i];
        if (poly->flags & 0x10)
            for (int c = 0; c < poly->polyNumVert; c++) {
                const auto found = originals.find(std::make_pair(poly->vertex[c], poly->material));
                if (found != originals.end())
                    poly->feature[c]->vertNormal = found->second;
            }
    }
}

} // namespace

void zCWorld::ComputeStaticLighting(const int* lightmapSettings)
{
    if (lightmapSettings && lightmapSettings[0] != 0)
        GenerateLightmaps(lightmapSettings);
    ComputeStaticVertexLight();
}

void zCWorld::ComputeStaticVertexLight()
{
    zLOG::Info("D: WORLD: Calculating static Vertex Light for world ...");
    s_numShadowRays = 0;
    s_staticLightList.DeleteList();
    CollectStaticLights(&globalVobTree);
    zLOG::Info("D: WORLD: NumLights: " + zTEXT(s_staticLightList.GetNumInList()));
    if (compiled)
        LightLevelMesh();
    else
        LightLevelCompos(&globalVobTree);
    s_staticLightList.DeleteList();
    zLOG::Info("D: WORLD: ... Finished.");
}

// Depth first; each static light goes to the front, so the list ends up in
// the reverse of the tree's order.
void zCWorld::CollectStaticLights(zCVobTreeNode* node)
{
    if (!node)
        return;
    // A kind code read from a file can sit on any vob: only a real light counts.
    zCVob* vob = node->GetVob();
    if (vob && vob->vobType == zVOB_TYPE_LIGHT) {
        auto* light = dynamic_cast<zCVobLight*>(vob);
        if (light && light->lightData.lightStatic)
            s_staticLightList.Insert(light);
    }
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        CollectStaticLights(child);
}

void zCWorld::LightLevelMesh()
{
    zCMesh* mesh = bspTree.GetMesh();
    if (!mesh)
        return;

    // Outdoors the run's sun alone lights the level mesh.
    zCVobLight* sun = nullptr;
    if (BspIsOutdoor()) {
        sun = new zCVobLight;
        sun->SetLightRange(100.0f, true);
        InsertVob(sun);
        sun->lightData.color = zTRGBA{ 255, 255, 255, 255 };
        zVEC3 direction = kSunDirection;
        direction.Normalize();
        sun->FaceDirection(direction);
        s_staticLightList.DeleteList();
        s_staticLightList.Insert(sun);
    }

    mesh->SetStaticLight(zTRGBA{ 0, 0, 0, 255 });
    mesh->ComputeVertexNormals(0, &bspTree);
    zLightLodCornersAsOriginals(mesh);
    zMAT4 identity;
    identity.SetIdentity();
    zLightMeshWithList(mesh, identity, this);

    if (sun) {
        s_staticLightList.Remove(sun);
        delete sun;                                             // takes it out of the world
    }
}

void zCWorld::LightLevelCompos(zCVobTreeNode* node)
{
    if (!node)
        return;
    zCVob* vob = node->GetVob();
    zCMesh* mesh = vob && vob->showVisual && vob->vobType == zVOB_TYPE_LEVEL_COMPO && vob->visual
            && vob->visual->visualKind == zVISUAL_KIND_MESH
        ? dynamic_cast<zCMesh*>(vob->visual) : nullptr;
    if (mesh) {
        zLOG::Info("D: MESH: Lighting Mesh: " + mesh->GetMeshName() + ", polys: " + zTEXT(mesh->numPoly));
        mesh->SetStaticLight(zTRGBA{ 0, 0, 0, 255 });
        zLOG::Info("D: MESH: Calculating Vertex-Normals for Mesh (smoothing)...");
        mesh->ComputeVertexNormals(0);
        zLightMeshWithList(mesh, vob->trafoOSToWS, this);
    }
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        LightLevelCompos(child);
}

void zCWorld::LightMesh(zCMesh* mesh, zCVobLight* light, const zMAT4& meshToWorld, zCWorld* world)
{
    if (!mesh || !light)
        return;
    const zVEC3 lightPos = meshToWorld.InverseRigid() * light->GetWorldPosition();
    for (int i = 0; i < mesh->numVert; i++)
        mesh->vertList[i]->transformed = zSHADOW_UNTESTED;
    for (int i = 0; i < mesh->numPoly; i++)
        LightPolygon(mesh->polyList[i], light, lightPos, meshToWorld, world);
}

void zCWorld::LightPolygon(zCPolygon* poly, zCVobLight* light, const zVEC3& lightPos, const zMAT4& meshToWorld,
                           zCWorld* world)
{
    if (!poly || !light || poly->polyNumVert == 0 || !poly->feature)
        return;
    const bool directional = light->homeWorld && light->homeWorld->BspIsOutdoor();
    const zVEC3 sunDir = light->GetWorldAtVector();
    const zCMaterial* mat = poly->material;
    const bool smooth = mat && mat->smooth;
    const float ambient = mat ? mat->ambient : zNO_MAT_AMBIENT;
    const float diffuse = mat ? mat->diffuse : zNO_MAT_DIFFUSE;
    const float range = light->lightData.range;
    const zTRGBA& lightColor = light->lightData.color;
    const bool sectorPoly = (poly->flags & 8) != 0;

    for (int v = 0; v < poly->polyNumVert; v++) {
        zCMeshVertex* vert = poly->vertex[v];
        zCMeshFeature* feat = poly->feature[v];
        if (!vert || !feat)
            continue;
        const zVEC3& normal = smooth ? feat->vertNormal : poly->polyPlane.normal;

        // 1. Does the light reach the vertex?
        float attenuation = 1.0f;
        bool reaches = true;
        zVEC3 toVertex(0.0f);
        if (!directional) {
            toVertex = vert->position - lightPos;
            const float distance = toVertex.Length();
            attenuation = range > 0.0f ? 1.0f - distance / range : 0.0f;
            reaches = distance <= range && attenuation > 0.0f;
            if (reaches && distance > 0.0f)
                toVertex = toVertex * (1.0f / distance);
        }

        // 2. The shadow test, once per vertex and light.
        bool shadowed = false;
        if (reaches) {
            if (vert->transformed == zSHADOW_TESTED) {
                shadowed = vert->vertCamSpaceZInv != 0.0f;
            } else if (world) {
                const zVEC3 worldPos = meshToWorld * vert->position;
                zVEC3 start, ray;
                if (directional) {
                    start = worldPos - sunDir * 10000.0f;
                    ray = sunDir * 9900.0f;
                } else {
                    start = light->GetWorldPosition();
                    ray = (worldPos - start) * 0.96f;
                }
                ++s_numShadowRays;
                shadowed = world->RayTestAnyIgnoreList(start, ray, nullptr, 0x02) != 0;
                vert->transformed = zSHADOW_TESTED;
                vert->vertCamSpaceZInv = shadowed ? 1.0f : 0.0f;
            }
        }

        // 3.-5. The intensity, then the ambient term for every light.
        float e = 0.0f;
        if (reaches) {
            if (directional) {
                e = -(sunDir * normal);
                if (shadowed)
                    e *= 0.25f;
            } else if (!shadowed) {
                e = attenuation * (-diffuse * (toVertex * normal));
            }
        }
        float value = e + ambient;
        if (value != value)
            value = 0.0f;                                       // a degenerate polygon's normal

        // 6. The sun never leaves a vertex darker than 0.15.
        if (directional) {
            if (value < 0.0f)
                value = (value + 1.0f) * 0.25f;
            value = std::max(value + 0.15f, 0.15f);
        }
        // 7./8. Sector polygons always receive something; others only light.
        if (sectorPoly) {
            value = std::max(value * 0.4f, 0.1f);
        } else if (!(value > 0.0f)) {
            continue;
        }
        value = std::min(value, 1.0f);

        // 9. Added into the feature's colour, saturating.
        const int n = int(value * 255.0f);
        uint8_t* bytes[3] = { &feat->lightStat.r, &feat->lightStat.g, &feat->lightStat.b };
        const uint8_t colour[3] = { lightColor.r, lightColor.g, lightColor.b };
        for (int c = 0; c < 3; c++)
            *bytes[c] = uint8_t(std::min(255, int(*bytes[c]) + ((int(colour[c]) * n) >> 8)));
    }
}
