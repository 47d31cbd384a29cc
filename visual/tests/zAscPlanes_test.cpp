// Tests of the ASC reader's polygon planes: found once after a node mesh's
// move, they must be the planes found where it was read and after every move.
#include "zAscReader.h"
#include "zAscTestKit.h"
#include "zMeshSoftSkin.h"
#include "zPolygon.h"
#include "zTestSupport.h"
#include "z3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// What CalcNormal makes of the triangle (p0, p1, p2).
bool CalcNormalFinds(const zVEC3& p0, const zVEC3& p1, const zVEC3& p2)
{
    zCMeshVertex v[3];
    v[0].position = p0;
    v[1].position = p1;
    v[2].position = p2;
    zCPolygon poly;
    if (poly.AllocVerts(3) < 3)
        return false;
    for (int i = 0; i < 3; ++i)
        poly.vertex[i] = &v[i];
    return poly.CalcNormal();
}

TEST(AscPlanes, SurelyFoundMeansCalcNormalFindsIt)
{
    zCLogRecorder log;                                          // the degenerate ones report
    std::mt19937 rng(46);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> power(-8.0f, 8.0f);
    const float inf = std::numeric_limits<float>::infinity();
    auto randomVec = [&](float scale) { return zVEC3(unit(rng), unit(rng), unit(rng)) * scale; };

    int sure = 0, ordinary = 0, ordinarySure = 0;        // ordinary: any triangle, edges 1e-4 to 1e4
    for (int i = 0; i < 200000; ++i) {
        const float scale = std::pow(10.0f, power(rng));
        const zVEC3 p0 = randomVec(scale) + randomVec(scale * 1000.0f) * float(i % 3 == 0);
        zVEC3 p1, p2;
        switch (i % 8) {
            case 0:                                             // any triangle
            case 1:
                p1 = p0 + randomVec(scale);
                p2 = p1 + randomVec(scale);
                if (scale > 1e-4f && scale < 1e4f)
                    ++ordinary;
                break;
            case 2: {                                           // straight on, bent by about the 0.001 of the test
                const zVEC3 d = randomVec(scale);
                p1 = p0 + d;
                p2 = p1 + d * (0.5f + unit(rng) * 0.4f) + randomVec(scale * 0.003f);
                break;
            }
            case 3: {                                           // turning back, bent a little
                const zVEC3 d = randomVec(scale);
                p1 = p0 + d;
                p2 = p1 - d * 0.5f + randomVec(scale * std::pow(10.0f, power(rng) * 0.5f - 5.0f));
                break;
            }
            case 4: {                                           // along an axis, bent in one axis by 0.0005-0.0030
                p1 = p0 + zVEC3(scale, 0, 0);
                p2 = p1 + zVEC3(scale, scale * (0.0005f + 0.0025f * (unit(rng) + 1.0f) * 0.5f), 0);
                break;
            }
            case 5:                                             // a corner twice
                p1 = (i & 16) ? p0 : p0 + randomVec(scale);
                p2 = (i & 16) ? p0 + randomVec(scale) : p1;
                break;
            case 6:                                             // edges far apart in length
                p1 = p0 + randomVec(scale);
                p2 = p1 + randomVec(scale * std::pow(10.0f, power(rng)));
                break;
            default: {                                          // not a number, infinite, huge
                p1 = p0 + randomVec(scale);
                p2 = p1 + randomVec(scale);
                const float odd[] = { std::nanf(""), inf, -inf, 3e38f, 1e20f };
                zVEC3& hit = (i & 8) ? p1 : p2;
                hit[(i / 8) % 3] = odd[(i / 24) % 5];
                break;
            }
        }
        if (!zAsc::TriangleSurelyHasPlane(p0, p1, p2))
            continue;
        ++sure;
        if (i % 8 <= 1 && scale > 1e-4f && scale < 1e4f)
            ++ordinarySure;
        ASSERT_TRUE(CalcNormalFinds(p0, p1, p2)) << "case " << i % 8 << ": " << p0.ToString() << p1.ToString()
                                                 << p2.ToString();
    }
    // Ordinary triangles are almost all sure; the others were tried above.
    EXPECT_GT(ordinarySure, ordinary * 95 / 100);
    EXPECT_LT(sure, 200000 * 7 / 8);
}

// Everything the read leaves in a node's meshes that the planes touch.
struct zTMeshBits {
    std::vector<uint32_t> bits;
    std::vector<std::string> log;
    int                 polys = 0;
};

void AddBits(std::vector<uint32_t>& bits, const zVEC3& v)
{
    for (int k = 0; k < 3; ++k) {
        uint32_t u;
        std::memcpy(&u, &v[k], sizeof u);
        bits.push_back(u);
    }
}

void AddMeshBits(zTMeshBits& out, zCMesh* mesh)
{
    out.bits.push_back(uint32_t(mesh->numPoly));
    for (int i = 0; i < mesh->numVert; ++i)
        AddBits(out.bits, mesh->vertList[i]->position);
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* poly = mesh->polyList[i];
        AddBits(out.bits, poly->polyPlane.normal);
        AddBits(out.bits, zVEC3(poly->polyPlane.distance, 0, 0));
        out.bits.push_back(poly->axisFlags);
        for (int c = 0; c < poly->polyNumVert; ++c)
            AddBits(out.bits, poly->feature[c]->vertNormal);
    }
    AddBits(out.bits, mesh->bbox3D.mins);
    AddBits(out.bits, mesh->bbox3D.maxs);
    out.polys += mesh->numPoly;
}

zTMeshBits ReadBits(const std::string& file, bool afterMove)
{
    zTMeshBits out;
    zCLogRecorder log;
    zAsc::planesAfterMove = afterMove;
    zCModelPrototype* proto = new zCModelPrototype;
    proto->modelProtoName = "PLANES";
    zCModelAni* ani = nullptr;
    proto->Load3DSMAXAsc(ani, file.c_str(), "", 0, 0, 0, 1, 1, -1);
    zAsc::planesAfterMove = true;
    for (int n = 0; n < proto->nodeList.numInArray; ++n)
        for (zCVisual* v = proto->nodeList[n]->visual; v; v = v->nextLODVisual)
            AddMeshBits(out, static_cast<zCMesh*>(v));
    for (int n = 0; n < proto->meshSoftSkinList.numInArray; ++n)
        AddMeshBits(out, proto->meshSoftSkinList[n]);
    proto->Release();
    // A log line starts with the minutes and seconds since start; two reads
    // may straddle a second, so only what follows the stamp is compared.
    for (const std::string& line : log.Lines())
        out.log.push_back(line.substr(std::min(line.find(' '), line.size())));
    return out;
}

zTAscNode PlaneNode(const std::string& name, const std::string& parent, zTAscVert pos, zTAscVert axis, float angle)
{
    zTAscNode n;
    n.name   = name;
    n.parent = parent;
    n.pos    = pos;
    n.axis   = axis;
    n.angle  = angle;
    return n;
}

// Triangles around the edges of the plane test: straight on, turning back,
// bent by about 0.001 along and across the axes, corners twice, and plain ones.
zTAscMesh EdgeCaseMesh()
{
    zTAscMesh m;
    auto tri = [&m](zTAscVert a, zTAscVert b, zTAscVert c) {
        const int at = int(m.verts.size());
        m.verts.insert(m.verts.end(), { a, b, c });
        m.faces.push_back({ at, at + 1, at + 2, 0 });
    };
    tri({ 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 });
    tri({ 0, 0, 0 }, { 1, 0, 0 }, { 0.5f, 0, 0 });
    tri({ 3, 3, 3 }, { 3, 3, 3 }, { 4, 5, 6 });
    for (int d = 5; d <= 40; ++d) {
        const float bend = float(d) * 0.1f;                    // 0.0005 to 0.004 of 1000
        tri({ 0, 0, 0 }, { 1000, 0, 0 }, { 2000, bend, 0 });
        tri({ 0, 0, 0 }, { 700, 700, 0 }, { 1400, 1400 + bend, bend });
        tri({ 5, 5, 5 }, { 5, 1005, 5 }, { 5 + bend, 2005, 5 - bend });
        tri({ 0, 0, 0 }, { 1000, 0, 0 }, { 500, bend, 0 });
    }
    for (int i = 0; i < 30; ++i) {
        const float x = float(i % 6) * 7.0f, y = float(i / 6) * 5.0f;
        tri({ x, y, 0 }, { x + 7, y, 1 }, { x, y + 5, 2 });
    }
    const int at = int(m.verts.size());
    m.faces.push_back({ at - 1, at - 2, at - 1, 0 });              // a corner twice, by index
    return m;
}

TEST(AscPlanes, PlanesFoundAfterTheMoveAreThoseOfEveryMove)
{
    zCScratchRoot root{ "skarbel-asc-planes" };
    const zTAscMesh edges = EdgeCaseMesh();
    zTAscMesh small;                                            // collapses where its node lies far off
    small.verts = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 2, 2, 0 }, { 3, 2, 1 }, { 2, 3, 1 } };
    small.faces = { { 0, 1, 2, 0 }, { 3, 4, 5, 0 }, { 0, 2, 4, 0 } };

    // ZM_ARM moves into the mesh-less bone; the bone has a mesh then, so
    // ZM_ARMOWN and ZM_FAR stay in their own nodes.
    zTAscNode arm = PlaneNode("ZM_Arm", "Bip01 Arm", { 1, 2, 3 }, { 0.2f, 0.9f, 0.4f }, 0.8f);
    arm.mesh = &edges;
    zTAscNode own = PlaneNode("ZM_ArmOwn", "Bip01 Arm", { -4, 5, 6 }, { 0.6f, -0.3f, 0.7f }, 2.1f);
    own.mesh = &edges;
    zTAscNode far = PlaneNode("ZM_Far", "Bip01 Arm", { 100000000, 0, 0 }, { 0, 0, 1 }, 0.0f);
    far.mesh = &small;
    zCAscWriter w;
    w.Header(104).Scene(0, 0).Node(PlaneNode("Bip01", "", { 10, 20, 30 }, { 0.3f, 0.5f, 0.8f }, 0.7f))
        .Node(PlaneNode("Bip01 Arm", "Bip01", { 0, 40, 0 }, { 1, 0, 0 }, 0.5f)).Node(arm).Node(own).Node(far);
    zAscWriteFile("PLANES.ASC", w.text);

    const std::string data = SKARBEL_VISUAL_DATA_DIR;
    for (const char* fixture : { "human.asc", "skin.asc", "flag.asc" }) {
        std::ifstream in(data + "/" + fixture, std::ios::binary);
        zAscWriteFile(fixture, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    for (const std::string file : { "PLANES.ASC", "human.asc", "skin.asc", "flag.asc" }) {
        SCOPED_TRACE(file);
        const zTMeshBits once = ReadBits(file, true);
        const zTMeshBits every = ReadBits(file, false);
        EXPECT_GT(once.polys, 0);
        EXPECT_EQ(once.polys, every.polys);
        EXPECT_TRUE(once.bits == every.bits);
        EXPECT_EQ(once.log, every.log);
    }
}

} // namespace
