// ============================================================================
//  z3d.cpp - the render library's class records and the polygon mesh
// ============================================================================
#include "z3d.h"
#include "zMeshWeld.h"

#include "zError.h"
#include "zMaterial.h"
#include "zResourceList.h"
#include "zVisual.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// Lists the classes the render library registers and implements the geometry side of the polygon
// mesh: storage, vertex welding, transforms, merging, ray tests and corner light. A mesh owns the
// vertices and polygons in its two pointer arrays, and polygons refer to vertices by pointer.
// Vertices are best added before the polygons that use them, and normals and boxes are recomputed
// by separate calls once positions have changed. zCMeshWeld is a hash index over a mesh's vertex
// array that MergeMesh uses to find equal points quickly. Live meshes are linked in one global
// list, which SearchName walks.
zTCreateNewInstance zrenderDecalCreateHook = nullptr;
zCClassDef*         zrenderDecalClassDef = nullptr;

namespace {

// The record's create function: a decal as its layer makes it.
zCObject* CreateDecal()
{
    // The hook is read at each creation, so it may be installed after the class list is
    // registered. Until then a decal request is reported and yields null.
    if (!zrenderDecalCreateHook) {
        zLOG::Report(2, 1000, "D: z3d(zCDecal): no decal maker installed, nothing created");
        return nullptr;
    }
    return zrenderDecalCreateHook();
}

// zCVisual stands before the two classes that name it as their base. The zCDecal entry is spelled
// out because its create function and record pointer live here and not in a class of this library.
const zTClassEntry s_renderClasses[] = {
    zCLASS_ENTRY_ABSTRACT(zCVisual, zCObject, 0),
    zTClassEntry{ "zCDecal", "zCVisual", &CreateDecal, 0, &zrenderDecalClassDef },
    zCLASS_ENTRY(zCMesh, zCVisual, 0),
    zCLASS_ENTRY(zCMaterial, zCObject, 0),
};

} // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const zTClassEntry> zGetRenderClassList()
{
    return s_renderClasses;
}

// ============================================================================
//  zCMesh
// ============================================================================

zCLASS_DEFINITION(zCMesh)

zCMesh* zCMesh::s_meshRoot = nullptr;
int     zCMesh::s_numMeshes = 0;
bool    zCMesh::s_useMeshCache = true;

// The default name uses the live count and is no unique key: after #1 and #2 are made and #1 is
// deleted, the next mesh is called #2 again.
zCMesh::zCMesh()
{
    visualKind = zVISUAL_KIND_MESH;
    ++s_numMeshes;
    zListLinkHead(s_meshRoot, this);
    meshName = "#" + zTEXT(s_numMeshes);
}

zCMesh::~zCMesh()
{
    // Release deletes without lowering the count first, so a proper last release arrives here with
    // exactly 1.
    if (refCtr-- != 1)
        zLOG::Report(zERR_FATAL, 1000, "D:z3D(zCMesh::Destructor): Reference-Ctr not zero !");
    --s_numMeshes;
    DeleteGeometry();
    zListUnlink(s_meshRoot, this);
}

// Leaves the mesh ready to be filled again, with capacities at 0 as well; the boxes keep their old
// values. Each pointer may stand in its array only once, or it would be deleted twice.
void zCMesh::DeleteGeometry()
{
    for (int i = 0; i < numVert; ++i)
        delete vertList[i];
    for (int i = 0; i < numPoly; ++i)
        delete polyList[i];                                     // releases the material
    delete[] vertList;
    delete[] polyList;
    vertList = nullptr;
    polyList = nullptr;
    numVert = numPoly = numVertAlloc = numPolyAlloc = 0;
}

int zCMesh::Release()
{
    // Worked out beforehand, because refCtr may no longer be read after the delete.
    const int left = refCtr - 1;
    if (refCtr >= 2)
        --refCtr;
    else
        delete this;
    return left;
}

zCMesh* zCMesh::SearchName(const zTEXT& name)
{
    return zListFind(s_meshRoot, [&name](const zCMesh& mesh) { return mesh.meshName == name; });
}

// ----------------------------------------------------------------------------
//  Arrays
// ----------------------------------------------------------------------------

namespace {

// Adds n to the capacity and keeps the first count entries. The slots behind them are
// uninitialised, so loops must stop at the count and not at the capacity. An n of 0 or less
// changes nothing.
template <typename T>
void GrowArray(T**& list, int count, int& alloc, int n)
{
    if (n <= 0)
        return;
    T** grown = new T*[alloc + n];
    std::copy(list, list + count, grown);
    delete[] list;
    list = grown;
    alloc += n;
}

// Half the count more, and at least one entry.
int GrowthStep(int count) { return std::max(1, count / 2); }

} // namespace

void zCMesh::GrowVertArray(int n) { GrowArray(vertList, numVert, numVertAlloc, n); }
void zCMesh::GrowPolyArray(int n) { GrowArray(polyList, numPoly, numPolyAlloc, n); }

// When the array is full, capacity grows from 0 through 1, 2, 3, 4, 6 and 9, so long runs of
// appends copy the array seldom.
void zCMesh::AppendVertex(zCMeshVertex* vert)
{
    if (numVert >= numVertAlloc)
        GrowVertArray(GrowthStep(numVert));
    vertList[numVert++] = vert;
}

void zCMesh::AppendPoly(zCPolygon* poly)
{
    if (numPoly >= numPolyAlloc)
        GrowPolyArray(GrowthStep(numPoly));
    polyList[numPoly++] = poly;
}

zCMeshVertex* zCMesh::AddVertex(const zVEC3& position)
{
    zCMeshVertex* vert = new zCMeshVertex;
    vert->position = position;
    AppendVertex(vert);
    return vert;
}

zCMeshVertex* zCMesh::AddVertex(zCMeshVertex* vert)
{
    AppendVertex(vert);
    return vert;
}

// Tests each axis by itself, not the true distance: a point 0.009 off on all three axes still
// matches. It scans the whole array, so calling it for each of many vertices costs quadratic time;
// zCMeshWeld gives the same answer through an index.
zCMeshVertex* zCMesh::VertexInMesh(const zVEC3& p) const
{
    for (int i = 0; i < numVert; ++i) {
        const zVEC3& q = vertList[i]->position;
        if (std::fabs(q.x - p.x) < 0.01f && std::fabs(q.y - p.y) < 0.01f && std::fabs(q.z - p.z) < 0.01f)
            return vertList[i];
    }
    return nullptr;
}

zCMeshVertex* zCMesh::AddVertexSmart(const zVEC3& position)
{
    zCMeshVertex* vert = VertexInMesh(position);
    return vert ? vert : AddVertex(position);
}

// ----------------------------------------------------------------------------
//  zCMeshWeld
// ----------------------------------------------------------------------------
namespace {

// A little more than the weld distance, so float rounding never hides a neighbour.
constexpr double zWELD_MARGIN = 0.011;

// A point that is not a number welds onto nothing; any cell files it.
int64_t WeldCell(double c) { return c == c ? int64_t(std::clamp(std::floor(c), -4.0e18, 4.0e18)) : 0; }

// Cells that share a key only share a chain: the distance test decides.
uint64_t WeldKey(int64_t x, int64_t y, int64_t z)
{
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

} // namespace

// Files the vertices already present. The mesh is held by plain pointer and must outlive the
// index. Filed vertices must not be moved while the index is in use, since they stay in the cell
// of their old position.
zCMeshWeld::zCMeshWeld(zCMesh* mesh) : target(mesh)
{
    heads.reserve(size_t(mesh->numVert));
    CatchUp();
}

// Brings the index level with the vertex array, so vertices appended straight to the mesh are
// found too. Removal is noticed by a count lower than the number filed.
void zCMeshWeld::CatchUp() const
{
    if (target->numVert < indexed) {                            // vertices taken out: filed anew
        heads.clear();
        next.clear();
        indexed = 0;
    }
    while (indexed < target->numVert)
        Insert(indexed++);
}

zCMeshVertex* zCMeshWeld::VertexInMesh(const zVEC3& p) const
{
    CatchUp();
    // The vertex lies in the point's cell, or in the neighbouring one on an
    // axis where the point is within the weld distance of the cell's border.
    int64_t lo[3], hi[3];
    // Cells are one unit wide. For 2.995 the upper border is 0.005 away, so cell 3 is searched
    // besides cell 2 and a vertex at 3.002 is found. A point cannot be near both borders, which
    // limits the search to two cells per axis and eight in all.
    for (int a = 0; a < 3; a++) {
        const double c = double(p[a]);
        const double cell = std::floor(c);
        lo[a] = hi[a] = WeldCell(c);
        if (cell != cell)
            continue;
        // WeldCell clamps to 4.0e18, so stepping one cell further cannot overflow the 64-bit
        // number.
        if (c - cell < zWELD_MARGIN) lo[a]--;
        if (cell + 1.0 - c < zWELD_MARGIN) hi[a]++;
    }
    int best = -1;
    for (int64_t x = lo[0]; x <= hi[0]; x++)
        for (int64_t y = lo[1]; y <= hi[1]; y++)
            for (int64_t z = lo[2]; z <= hi[2]; z++) {
                auto it = heads.find(WeldKey(x, y, z));
                for (int index = it == heads.end() ? -1 : it->second; index >= 0; index = next[size_t(index)]) {
                    // The lowest matching index wins, as in the linear scan of
                    // zCMesh::VertexInMesh. Chains run from newest to oldest, so the search must
                    // go on after a hit; indices that cannot improve on it skip the distance test.
                    if (best >= 0 && index >= best)
                        continue;
                    const zVEC3& q = target->vertList[index]->position;
                    if (std::fabs(q.x - p.x) < 0.01f && std::fabs(q.y - p.y) < 0.01f && std::fabs(q.z - p.z) < 0.01f)
                        best = index;
                }
            }
    return best >= 0 ? target->vertList[best] : nullptr;
}

zCMeshVertex* zCMeshWeld::AddVertex(zCMeshVertex* vert)
{
    target->AddVertex(vert);
    CatchUp();
    return vert;
}

zCMeshVertex* zCMeshWeld::AddVertexSmart(const zVEC3& p)
{
    if (zCMeshVertex* vert = VertexInMesh(p))
        return vert;
    zCMeshVertex* vert = target->AddVertex(p);
    CatchUp();
    return vert;
}

// Each cell key leads to a chain of vertex indices, linked through next and ended by -1. With
// vertices 4 and 9 in one cell, heads holds 9, next[9] is 4 and next[4] is -1.
void zCMeshWeld::Insert(int index) const
{
    const zVEC3& p = target->vertList[index]->position;
    const uint64_t key = WeldKey(WeldCell(double(p.x)), WeldCell(double(p.y)), WeldCell(double(p.z)));
    next.resize(std::max(next.size(), size_t(index) + 1), -1);
    auto [it, fresh] = heads.try_emplace(key, index);
    if (!fresh) {
        next[size_t(index)] = it->second;
        it->second = index;
    }
}

zCPolygon* zCMesh::AddPoly(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c)
{
    zCPolygon* poly = AddPoly();
    poly->SetVertices(a, b, c);
    return poly;
}

zCPolygon* zCMesh::AddQuad(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, zCMeshVertex* d)
{
    zCPolygon* poly = AddPoly();
    poly->SetVertices(a, b, c, d, true);
    return poly;
}

zCPolygon* zCMesh::AddPoly()
{
    return AddPoly(new zCPolygon);
}

zCPolygon* zCMesh::AddPoly(zCPolygon* poly)
{
    AppendPoly(poly);
    return poly;
}

// Takes out and frees a polygon found by pointer; its vertices stay in the mesh. A pointer that is
// not in the list is not deleted.
void zCMesh::DeletePoly(zCPolygon* poly)
{
    zCPolygon** end = polyList + numPoly;
    zCPolygon** found = std::find(polyList, end, poly);
    if (found == end)
        return;
    delete poly;
    // Closes the gap by moving the later pointers down one place, which also overwrites the entry
    // just freed.
    std::copy(found + 1, end, found);
    --numPoly;
}

// ----------------------------------------------------------------------------
//  Geometry
// ----------------------------------------------------------------------------

void zCMesh::ComputeBBox3D()
{
    // Vertices without polygons count as empty too, because the box is built from the polygons.
    // obbox3D is left as it was in this case.
    if (numVert == 0 || numPoly == 0) {
        bbox3D.mins = bbox3D.maxs = zVEC3(0.0f, 0.0f, 0.0f);
        return;
    }
    obbox3D.BuildOBBTree(numPoly, polyList, 3);
    obbox3D.GetBBox3D(bbox3D);
}

void zCMesh::CalcNormals()
{
    for (int i = 0; i < numPoly; ++i)
        polyList[i]->CalcNormal();
}

// With recompute false, normals and boxes still describe the old positions. That suits several
// transforms in a row, if the last one recomputes.
void zCMesh::TransformVertices(const zMAT4& m, bool recompute)
{
    for (int i = 0; i < numVert; ++i)
        vertList[i]->position = m * vertList[i]->position;
    if (recompute) {
        CalcNormals();
        ComputeBBox3D();
    }
}

// Factors should be positive: -1 would turn mins 2 and maxs 5 into -2 and -5, leaving mins above
// maxs. Polygon normals are not recomputed, so uneven factors call for CalcNormals afterwards.
void zCMesh::Scale(const zVEC3& f)
{
    auto scale = [&f](zVEC3& p) { p = zVEC3(p.x * f.x, p.y * f.y, p.z * f.z); };
    for (int i = 0; i < numVert; ++i)
        scale(vertList[i]->position);
    scale(bbox3D.mins);
    scale(bbox3D.maxs);
}

void zCMesh::ScaleXZ(float sx, float sz)
{
    Scale(zVEC3(sx, 1.0f, sz));
}

// Appends in two passes, vertices first and then polygons, whose corners are redirected to the new
// vertices. The other mesh is left unchanged. This mesh's boxes are not updated; call
// ComputeBBox3D after the last merge.
void zCMesh::MergeMesh(zCMesh* other, const zMAT4& m)
{
    // Merging a mesh into itself would append to the very arrays being read.
    if (!other || other == this)
        return;
    // Reserves room for the worst case, in which nothing welds, so the loops below never
    // reallocate.
    GrowVertArray(other->numVert);
    GrowPolyArray(other->numPoly);
    std::unordered_map<const zCMeshVertex*, zCMeshVertex*> mapped;
    zCMeshWeld weld(this);
    for (int i = 0; i < other->numVert; ++i) {
        const zVEC3 p = m * other->vertList[i]->position;
        // The index also holds the vertices added by this loop, so two source vertices that land
        // within 0.01 of each other become one.
        zCMeshVertex* vert = weld.VertexInMesh(p);
        if (!vert) {
            vert = new zCMeshVertex(*other->vertList[i]);
            // The position must be set before the vertex is added, because the index files it by
            // position.
            vert->position = p;
            weld.AddVertex(vert);
        }
        mapped[other->vertList[i]] = vert;
    }
    for (int i = 0; i < other->numPoly; ++i) {
        const zCPolygon* src = other->polyList[i];
        zCPolygon* poly = AddPoly();
        src->CopyValuesTo(poly);
        poly->renderStamp = src->renderStamp;
        poly->SetLightmap(src->lightmap);
        // Each corner's vertex must be in the other mesh's vertex list; for a stranger the map
        // would supply a null pointer.
        for (int c = 0; c < src->polyNumVert; ++c)
            poly->AddVertexAndFeature(mapped[src->vertex[c]], src->feature[c]);
        poly->CalcNormal();
    }
}

void zCMesh::SetMaterial(zCMaterial* mat)
{
    for (int i = 0; i < numPoly; ++i)
        if (polyList[i]->material != mat)
            polyList[i]->SetMaterial(mat);
}

// ----------------------------------------------------------------------------
//  Rays
// ----------------------------------------------------------------------------

zCPolygon* zCMesh::TraceRayFirstHit(const zVEC3& start, const zVEC3& ray, zVEC3& hit) const
{
    // Returns the first hit in list order, not the nearest: a polygon hit at t = 0.8 wins over a
    // later one at 0.3. The limit of 1 ends the ray at start + ray, and hit stays untouched on a
    // miss.
    for (int i = 0; i < numPoly; ++i) {
        zVEC3 point;
        float t;
        if (polyList[i]->CheckRayIntersection(start, ray, point, t) && t <= 1.0f) {
            hit = point;
            return polyList[i];
        }
    }
    return nullptr;
}

namespace {

// The front-face test without the end of the ray: t may exceed 1.
bool HitsFrontUnbounded(const zCPolygon* poly, const zVEC3& start, const zVEC3& ray, zVEC3& hit, float& t)
{
    // Solves normal * (start + ray * t) = distance for t. For the plane z = 0 facing +z, start z =
    // 5 and ray z = -2 give d = -2, b = -5 and t = 2.5. The test below leaves d negative and b at
    // most 0, so the division is valid and t is never negative.
    const float d = poly->polyPlane.normal * ray;
    const float b = poly->polyPlane.distance - poly->polyPlane.normal * start;
    if (d >= 0.0f || b > 0.0f)
        return false;                                           // parallel, back face, or starting behind
    t = b / d;
    hit = start + ray * t;
    return poly->IsPointInside2D(hit);
}

} // namespace

zCPolygon* zCMesh::TraceRayNearestHit(const zVEC3& start, const zVEC3& ray, zVEC3& hit) const
{
    zCPolygon* nearest = nullptr;
    float nearestT = 0.0f;
    for (int i = 0; i < numPoly; ++i) {
        zCPolygon* poly = polyList[i];
        if (poly->GetPortalKind() != 0)
            continue;
        zVEC3 point;
        float t;
        // One ray serves all polygons, so their t values compare directly. On a tie the earlier
        // polygon stays, and hit is written only together with a new nearest one.
        if (HitsFrontUnbounded(poly, start, ray, point, t) && (!nearest || t < nearestT)) {
            nearest = poly;
            nearestT = t;
            hit = point;
        }
    }
    return nearest;
}

// ----------------------------------------------------------------------------
//  Corner light
// ----------------------------------------------------------------------------

void zCMesh::ClearStaticLight()
{
    for (int i = 0; i < numPoly; ++i)
        polyList[i]->ResetStaticLight();
}

void zCMesh::SetStaticLight(const zTRGBA& color)
{
    for (int i = 0; i < numPoly; ++i)
        polyList[i]->SetStaticLight(color);
}

void zCMesh::SetDynamicLight(const zTRGBA& color)
{
    for (int i = 0; i < numPoly; ++i)
        polyList[i]->SetDynamicLight(color);
}

void zCMesh::CopyStaticToDynamicLight()
{
    for (int i = 0; i < numPoly; ++i)
        polyList[i]->CopyStaticToDynamicLight();
}

// ----------------------------------------------------------------------------
//  Ready-made meshes
// ----------------------------------------------------------------------------

namespace {

// Gives corner i the i-th pair, so the list must follow the order in which the polygon's corners
// were passed.
void MapCorners(zCPolygon* poly, std::initializer_list<zVEC2> uvs)
{
    int i = 0;
    for (const zVEC2& uv : uvs)
        poly->SetMapping(i++, uv);
}

} // namespace

zCMesh* zCMesh::MakeQuadMesh(bool twoSided)
{
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* a = mesh->AddVertex(zVEC3(-50.0f,  50.0f, 0.0f));
    zCMeshVertex* b = mesh->AddVertex(zVEC3( 50.0f,  50.0f, 0.0f));
    zCMeshVertex* c = mesh->AddVertex(zVEC3( 50.0f, -50.0f, 0.0f));
    zCMeshVertex* d = mesh->AddVertex(zVEC3(-50.0f, -50.0f, 0.0f));
    const std::initializer_list<zVEC2> uvs = { zVEC2(0, 1), zVEC2(1, 1), zVEC2(1, 0), zVEC2(0, 0) };
    // Corners start at the bottom left: d gets (0, 1) and a gets (0, 0), so v runs from 0 at the
    // top to 1 at the bottom.
    MapCorners(mesh->AddQuad(d, c, b, a), uvs);
    // The second side shares the four vertices but runs the opposite way round. It starts at c,
    // the left corner when seen from behind, so the texture is not mirrored there.
    if (twoSided)
        MapCorners(mesh->AddQuad(c, d, a, b), uvs);
    mesh->ComputeBBox3D();
    mesh->ComputeVertexNormals(2);
    return mesh;
}

zCMesh* zCMesh::MakeTriangleMesh()
{
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* a = mesh->AddVertex(zVEC3(-50.0f,  50.0f, 0.0f));
    zCMeshVertex* b = mesh->AddVertex(zVEC3( 50.0f,  50.0f, 0.0f));
    zCMeshVertex* c = mesh->AddVertex(zVEC3(-50.0f, -50.0f, 0.0f));
    // Each corner gets the same mapping as in the quad above; only the bottom right corner is
    // absent.
    MapCorners(mesh->AddPoly(c, b, a), { zVEC2(0, 1), zVEC2(1, 0), zVEC2(0, 0) });
    mesh->ComputeBBox3D();
    mesh->ComputeVertexNormals(2);
    return mesh;
}
