// ============================================================================
//  zOBBox.cpp - oriented bounding boxes, their trees and the eigen solver
// ============================================================================
#include "zOBBox.h"

#include "zFileBin.h"
#include "zPolygon.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Fits oriented boxes around polygons, builds binary trees of them by splitting across the longest
// axis, and tests such trees and single polygons for contact. The root of a tree is axis-aligned;
// the boxes below take their axes from the eigenvectors of their vertices' covariance, which
// zCMgcEigenD computes. TestOBBTree walks two trees together and stops at the first pair of
// overlapping leaves. Two file-level variables carry the root flag and the other tree's placement
// through the recursion, so a build or a tree test has to finish before the next one begins.
zMAT4 s_otherToThis = zMAT4::MakeIdentity();    // places the other tree during TestOBBTree
bool  s_rootAxisAligned = false;                // the next box built is the axis-aligned root

// The distinct vertices of the polygons by identity, in the order they first
// appear. An open-addressing table of pointers, kept at most half full, makes
// the search linear; it starts small because mesh vertices are shared.
class zCVertexSet {
public:
    // The capacity must be a power of two because mask stands in for the modulo; 18 expected
    // entries give 32 slots.
    explicit zCVertexSet(size_t expected) { Resize(std::max<size_t>(16, std::bit_ceil(expected))); }

    // v must not be null, since null marks an empty slot. The probe ends at v or at the first
    // empty slot, and one exists because the table is never more than half full.
    bool Insert(const zCMeshVertex* v)                          // true when new
    {
        size_t slot = Slot(v);
        while (table[slot] && table[slot] != v)
            slot = (slot + 1) & mask;
        if (table[slot])
            return false;
        table[slot] = v;
        if (++count * 2 > table.size())
            Resize(table.size() * 2);
        return true;
    }

private:
    size_t Slot(const zCMeshVertex* v) const
    {
        return size_t((reinterpret_cast<uintptr_t>(v) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
    }
    void Resize(size_t capacity)
    {
        // After the swap old holds the previous entries and table is empty at the new size. The
        // entries need new slots because mask changes; they are distinct, so it is enough to look
        // for an empty slot.
        std::vector<const zCMeshVertex*> old(capacity, nullptr);
        old.swap(table);
        mask = capacity - 1;
        for (const zCMeshVertex* v : old) {
            if (!v)
                continue;
            size_t slot = Slot(v);
            while (table[slot])
                slot = (slot + 1) & mask;
            table[slot] = v;
        }
    }

    std::vector<const zCMeshVertex*> table;
    size_t mask = 0;
    size_t count = 0;
};

// Their positions are copied out, so the fitting passes read them in order.
std::vector<zVEC3> GatherDistinctVertices(int numPolys, zCPolygon** polys)
{
    size_t refs = 0;
    for (int p = 0; p < numPolys; p++)
        if (polys[p])
            refs += polys[p]->polyNumVert;
    std::vector<zVEC3> verts;
    verts.reserve(refs);
    zCVertexSet seen(refs / 2);
    for (int p = 0; p < numPolys; p++) {
        const zCPolygon* poly = polys[p];
        if (!poly)
            continue;
        for (int i = 0; i < poly->polyNumVert; i++) {
            const zCMeshVertex* v = poly->vertex[i];
            if (v && seen.Insert(v))
                verts.push_back(v->position);
        }
    }
    return verts;
}

} // namespace

zOBB3D::zOBB3D()
    : center(0.0f, 0.0f, 0.0f),
      axis{ zVEC3(1.0f, 0.0f, 0.0f), zVEC3(0.0f, 1.0f, 0.0f), zVEC3(0.0f, 0.0f, 1.0f) },
      extent(0.0f, 0.0f, 0.0f)
{
}

void zOBB3D::DestroyChildren()
{
    for (zCLinkList<zOBB3D*>* node = children.next; node; node = node->next) {
        delete node->data;
        node->data = nullptr;
    }
    children.DeleteList();
}

// ============================================================================
//  Building
// ============================================================================
void zOBB3D::SortAxesBySize()
{
    // Brings the longest axis to index 0, which the split and the tree descent rely on; the other
    // two are not sorted. The cyclic shift keeps the handedness of the axes: extents (1, 2, 3)
    // become (3, 1, 2).
    auto rotate = [this](int first) {                           // new k = old (first + k) mod 3
        const zVEC3 a[3] = { axis[0], axis[1], axis[2] };
        const zVEC3 e = extent;
        for (int k = 0; k < 3; k++) {
            axis[k] = a[(first + k) % 3];
            extent[k] = e[(first + k) % 3];
        }
    };
    if (extent[2] > extent[0] && extent[2] > extent[1])
        rotate(2);
    else if (extent[1] > extent[0])
        rotate(1);
}

void zOBB3D::BuildOBB(int numPolys, zCPolygon** polys, bool axisAligned)
{
    axis[0] = zVEC3(1.0f, 0.0f, 0.0f);
    axis[1] = zVEC3(0.0f, 1.0f, 0.0f);
    axis[2] = zVEC3(0.0f, 0.0f, 1.0f);
    if (axisAligned) {
        // The box of the distinct vertices is the box of every corner: a
        // point met again never moves a bound it has been checked against.
        zAABB3D box;
        box.InitEmpty();
        bool any = false;
        for (int p = 0; p < numPolys; p++) {
            const zCPolygon* poly = polys[p];
            if (!poly)
                continue;
            for (int i = 0; i < poly->polyNumVert; i++)
                if (const zCMeshVertex* v = poly->vertex[i]) {
                    box.AddPoint(v->position);
                    any = true;
                }
        }
        if (!any) {                                             // nothing to enclose: a zero box
            center = zVEC3(0.0f, 0.0f, 0.0f);
            extent = zVEC3(0.0f, 0.0f, 0.0f);
            return;
        }
        center = box.GetCenter();
        extent = (box.maxs - box.mins) * 0.5f;
        SortAxesBySize();
        return;
    }

    // Each vertex counts once, so a corner shared by many polygons does not pull the mean and the
    // covariance towards itself.
    const std::vector<zVEC3> verts = GatherDistinctVertices(numPolys, polys);
    if (verts.empty()) {                                        // nothing to enclose: a zero box
        center = zVEC3(0.0f, 0.0f, 0.0f);
        extent = zVEC3(0.0f, 0.0f, 0.0f);
        return;
    }

    zVEC3 mean(0.0f, 0.0f, 0.0f);
    for (const zVEC3& v : verts)
        mean += v;
    mean *= 1.0f / float(verts.size());

    // The centre is the mean, not the midpoint, so extent becomes the largest distance to either
    // side. Coordinates 0, 0, 0 and 4 along an axis give centre 1 and extent 3: the box runs from
    // -2 to 4 and holds them all.
    center = mean;
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (const zVEC3& v : verts) {
        const double dx = double(v.x) - mean.x;
        const double dy = double(v.y) - mean.y;
        const double dz = double(v.z) - mean.z;
        xx += dx * dx; xy += dx * dy; xz += dx * dz;
        yy += dy * dy; yz += dy * dz; zz += dz * dz;
    }
    const double inv = 1.0 / double(verts.size());
    zCMgcEigenD eigen(3);
    if (!eigen.mat)
        return;
    const double cov[3][3] = { { xx * inv, xy * inv, xz * inv },
                               { xy * inv, yy * inv, yz * inv },
                               { xz * inv, yz * inv, zz * inv } };
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            eigen.mat[r][c] = cov[r][c];
    eigen.EigenStuff3();                                        // a failed one still gives usable axes
    // The eigenvectors stand in the columns of mat, so axis k collects entry k of each row.
    for (int k = 0; k < 3; k++) {
        axis[k] = zVEC3(float(eigen.mat[0][k]), float(eigen.mat[1][k]), float(eigen.mat[2][k]));
        axis[k].Normalize();
    }
    extent = zVEC3(0.0f, 0.0f, 0.0f);
    for (const zVEC3& v : verts) {
        const zVEC3 d = v - center;
        for (int k = 0; k < 3; k++)
            extent[k] = zMax(std::fabs(d * axis[k]), extent[k]);
    }
    SortAxesBySize();
}

void zOBB3D::BuildOBBTree(int numPolys, zCPolygon** polys, int maxDepth)
{
    DestroyChildren();
    // The recursion clears the flag after the first box; the reset below covers a call without
    // polygons, which returns before that.
    s_rootAxisAligned = true;
    BuildOBBTreeRec(numPolys, polys, maxDepth);
    s_rootAxisAligned = false;
}

// Builds this box, then shares its polygons between two children. depth counts levels including
// this one: 1 or less gives a single box, 3 gives at most 1 + 2 + 4 = 7.
void zOBB3D::BuildOBBTreeRec(int numPolys, zCPolygon** polys, int depth)
{
    if (numPolys < 1 || !polys)
        return;
    BuildOBB(numPolys, polys, s_rootAxisAligned);
    s_rootAxisAligned = false;
    if (--depth <= 0)
        return;

    // Split across the longest axis through the centre.
    zPLANE split;
    // The plane holds axes 1 and 2, so its normal runs along axis 0, the longest after
    // SortAxesBySize.
    split.Calc(center, center + axis[1], center + axis[2]);
    std::vector<zCPolygon*> front, back;
    for (int p = 0; p < numPolys; p++) {
        zCPolygon* poly = polys[p];
        if (!poly)
            continue;
        // A polygon goes whole to one side, so the child boxes may overlap where one spans the
        // plane.
        switch (poly->ClassifyPlane(split)) {
            case zPLANE_BEHIND:
                back.push_back(poly);
                break;
            case zPLANE_SPANNING:
                if (split.ClassifyPoint(poly->GetCenter()) == zPLANE_INFRONT)
                    front.push_back(poly);
                else
                    back.push_back(poly);
                break;
            default:                                            // in front, or on the plane
                front.push_back(poly);
                break;
        }
    }
    // With one side empty the split has separated nothing and the box stays a leaf; a node
    // therefore gets two children or none.
    if (front.empty() || back.empty())
        return;
    zOBB3D* frontChild = new zOBB3D;
    zOBB3D* backChild = new zOBB3D;
    children.Insert(frontChild);
    children.Insert(backChild);                                 // listed first
    frontChild->BuildOBBTreeRec(int(front.size()), front.data(), depth);
    backChild->BuildOBBTreeRec(int(back.size()), back.data(), depth);
}

// ============================================================================
//  Tests
// ============================================================================
bool zOBB3D::TestOBB(const zOBB3D& other) const
{
    // The other box is brought into this box's space, but its extents are used as they are, so
    // s_otherToThis must not scale.
    zVEC3 bAxis[3];
    for (int k = 0; k < 3; k++)
        bAxis[k] = s_otherToThis.Rotate(other.axis[k]);
    const zVEC3 d = s_otherToThis * other.center - center;

    // Separate when the centres lie further apart along L than the two
    // projected radii together; touching is not separate.
    auto separates = [&](const zVEC3& l) {
        // Two boxes of extent 1 with centres 2 apart along a shared axis give 2 > 2, so they are
        // not separate; at 2.1 they are. l needs no unit length, since both sides of the
        // comparison scale with it.
        float rA = 0.0f, rB = 0.0f;
        for (int k = 0; k < 3; k++) {
            rA += extent[k] * std::fabs(axis[k] * l);
            rB += other.extent[k] * std::fabs(bAxis[k] * l);
        }
        return std::fabs(d * l) > rA + rB;
    };
    for (int k = 0; k < 3; k++)
        if (separates(axis[k]))
            return false;
    for (int k = 0; k < 3; k++)
        if (separates(bAxis[k]))
            return false;
    // The crossed edge directions catch boxes that pass each other edge to edge while their face
    // axes all overlap. Exactly parallel edges give a zero vector, for which 0 > 0 is false, so
    // they separate nothing.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (separates(axis[i] ^ bAxis[j]))
                return false;
    return true;
}

bool zOBB3D::TestOBBTree(const zOBB3D* other, const zMAT4& otherToThis) const
{
    if (!other)
        return false;
    s_otherToThis = otherToThis;
    return TestOBBTreeRec(other);
}

bool zOBB3D::TestOBBTreeRec(const zOBB3D* other) const
{
    if (!TestOBB(*other))
        return false;
    // The overlap of two leaf boxes counts as the hit; the polygons inside are not compared.
    if (IsLeaf() && other->IsLeaf())
        return true;
    // Descend into the larger box first, so the recursion stays shallow.
    if (!other->IsLeaf() && (IsLeaf() || other->extent[0] >= extent[0])) {
        for (const zCLinkList<zOBB3D*>* node = other->children.next; node; node = node->next)
            if (TestOBBTreeRec(node->data))
                return true;
        return false;
    }
    // Reached when this box has children and other is a leaf or has the smaller extent[0], such as
    // 3 against 5. Child boxes lie in the same space as their parent, so s_otherToThis holds for
    // them too.
    for (const zCLinkList<zOBB3D*>* node = children.next; node; node = node->next)
        if (node->data->TestOBBTreeRec(other))
            return true;
    return false;
}

bool zOBB3D::CheckOBBPolyIntersection(zCPolygon* poly, const zMAT4& polyToBox) const
{
    if (!poly || poly->polyNumVert == 0)
        return false;
    // frame leads from the box's own coordinates to the space the box is placed in. Its inverse,
    // applied after polyToBox, puts the polygon where the box is centred on the origin with its
    // axes along x, y and z.
    zMAT4 frame = zMAT4::MakeIdentity();
    frame.SetXAxis(axis[0]);
    frame.SetYAxis(axis[1]);
    frame.SetZAxis(axis[2]);
    frame.SetTranslation(center);
    const zMAT4 toBox = frame.InverseRigid() * polyToBox;

    // The positions are kept aside rather than in the vertices' camera-space
    // slots: a vertex listed twice would otherwise be saved already moved.
    zVEC3 saved[zCPolygon::MAX_VERT];
    const int n = poly->polyNumVert;
    for (int i = 0; i < n; i++)
        saved[i] = poly->vertex[i]->position;
    // These are the mesh's own vertices, so other polygons that share them see box coordinates
    // until the positions are restored; no return may come in between.
    for (int i = 0; i < n; i++)
        poly->vertex[i]->position = toBox * saved[i];
    const zPLANE savedPlane = poly->polyPlane;
    poly->polyPlane.normal = toBox.Rotate(savedPlane.normal);
    // A point p lies on the plane when normal * p equals distance, so a moved corner supplies the
    // new distance.
    poly->polyPlane.distance = poly->polyPlane.normal * poly->vertex[0]->position;
    // The point-in-polygon test projects along the dominant axis of the
    // plane: in the box's frame that is another one when the box is turned
    // (a floor seen from a box lying on its side), and the world's axis
    // would flatten the polygon to a line that no point lies in.
    const uint8_t savedAxis = poly->axisFlags;
    poly->CalcDominantAxis();

    const zAABB3D box{ extent.Negated(), extent };
    const bool hit = poly->CheckBBoxIntersection(box);

    poly->axisFlags = savedAxis;
    poly->polyPlane = savedPlane;
    for (int i = n - 1; i >= 0; i--)
        poly->vertex[i]->position = saved[i];
    return hit;
}

// ============================================================================
//  Placement, measures and the binary form
// ============================================================================
void zOBB3D::Transform(const zMAT4& m)
{
    // Only this box moves: extent stays, so m must be rigid, and the child boxes keep their place.
    for (zVEC3& a : axis)
        a = m.Rotate(a);
    center = m * center;
}

void zOBB3D::GetBBox3D(zAABB3D& box) const
{
    box.InitEmpty();
    for (int k = 0; k < 8; k++) {
        // Bits 0, 1 and 2 of k choose the side on each axis: k = 5 is plus on axis 0, minus on
        // axis 1, plus on axis 2.
        const zVEC3 p = center + axis[0] * ((k & 1) ? extent[0] : -extent[0])
                               + axis[1] * ((k & 2) ? extent[1] : -extent[1])
                               + axis[2] * ((k & 4) ? extent[2] : -extent[2]);
        box.AddPoint(p);
    }
}

// Writes 15 floats as 60 bytes, low byte first on any machine: 1.0 has the bits 0x3F800000 and
// becomes 00 00 80 3F. SetByBinary must list the fields in the same order.
void zOBB3D::GetBinary(uint8_t out[BINARY_SIZE]) const
{
    const zVEC3* fields[5] = { &center, &axis[0], &axis[1], &axis[2], &extent };
    int at = 0;
    for (const zVEC3* v : fields)
        for (int k = 0; k < 3; k++) {
            const uint32_t bits = std::bit_cast<uint32_t>((*v)[k]);
            for (int b = 0; b < 4; b++)
                out[at++] = uint8_t(bits >> (8 * b));
        }
}

void zOBB3D::SetByBinary(const uint8_t in[BINARY_SIZE])
{
    zVEC3* fields[5] = { &center, &axis[0], &axis[1], &axis[2], &extent };
    int at = 0;
    for (zVEC3* v : fields)
        for (int k = 0; k < 3; k++) {
            uint32_t bits = 0;
            for (int b = 0; b < 4; b++)
                bits |= uint32_t(in[at++]) << (8 * b);
            (*v)[k] = std::bit_cast<float>(bits);
        }
}

void zOBB3D::SaveBIN(zCFileBin& file) const
{
    uint8_t data[BINARY_SIZE];
    GetBinary(data);
    file.BinWrite(data, BINARY_SIZE);
}

void zOBB3D::LoadBIN(zCFileBin& file)
{
    uint8_t data[BINARY_SIZE];
    file.BinRead(data, BINARY_SIZE);                            // a short read leaves zeros
    SetByBinary(data);
}

// ============================================================================
//  zCMgcEigenD
// ============================================================================
void zCMgcEigenD::ReportError(const char* message)
{
    if (FILE* f = std::fopen("eigen.err", "a")) {
        std::fprintf(f, "zCMgcEigenD: %s\n", message);
        std::fflush(f);
        std::fclose(f);
    }
}

zCMgcEigenD::zCMgcEigenD(int n)
{
    if (n <= 1) {
        ReportError("invalid matrix size");
        return;
    }
    size = n;
    // Each allocation is tried only when the one before it succeeded, so a null subd stands for a
    // failure of any of them.
    mat = new (std::nothrow) double*[n];
    double* block = mat ? new (std::nothrow) double[size_t(n) * size_t(n)] : nullptr;
    diag = block ? new (std::nothrow) double[n] : nullptr;
    subd = diag ? new (std::nothrow) double[n] : nullptr;
    if (!subd) {
        ReportError("allocation failed");
        delete[] diag;
        delete[] block;
        delete[] mat;
        // A null mat is the sign of failure that BuildOBB and EigenStuff3 check for.
        mat = nullptr;
        diag = nullptr;
        size = 0;
        return;
    }
    // The rows share one block, which the destructor frees through mat[0]; for n = 3 row 2 starts
    // at element 6.
    for (int r = 0; r < n; r++)
        mat[r] = block + size_t(r) * size_t(n);
    std::memset(block, 0, sizeof(double) * size_t(n) * size_t(n));
    std::memset(diag, 0, sizeof(double) * size_t(n));
    std::memset(subd, 0, sizeof(double) * size_t(n));
}

zCMgcEigenD::~zCMgcEigenD()
{
    if (mat)
        delete[] mat[0];
    delete[] mat;
    delete[] diag;
    delete[] subd;
}

bool zCMgcEigenD::EigenStuff3()
{
    if (size != 3 || !mat)
        return false;
    // QLAlgorithm works on the diag, subd and transformation in mat that this step leaves, so the
    // order is fixed.
    Tridiagonal3();
    return QLAlgorithm();
}

// Householder reduction of the symmetric 3 x 3 matrix.
void zCMgcEigenD::Tridiagonal3()
{
    const double a = mat[0][0], d = mat[1][1], e = mat[1][2], f = mat[2][2];
    double b = mat[0][1], c = mat[0][2];
    diag[0] = a;
    subd[2] = 0.0;
    // c is the one entry outside the three diagonals; at 0 the matrix is tridiagonal already and
    // the transformation is the identity. Otherwise l is above 0 and can divide: b = 3 and c = 4
    // give l = 5, then 0.6 and 0.8.
    if (c != 0.0) {
        const double l = std::sqrt(b * b + c * c);
        b /= l;
        c /= l;
        const double q = 2.0 * b * e + c * (f - d);
        diag[1] = d + c * q;
        diag[2] = f - c * q;
        subd[0] = l;
        subd[1] = e - b * q;
        mat[0][0] = 1.0; mat[0][1] = 0.0; mat[0][2] = 0.0;
        mat[1][0] = 0.0; mat[1][1] = b;   mat[1][2] = c;
        mat[2][0] = 0.0; mat[2][1] = c;   mat[2][2] = -b;
    } else {
        diag[1] = d;
        diag[2] = f;
        subd[0] = b;
        subd[1] = e;
        mat[0][0] = 1.0; mat[0][1] = 0.0; mat[0][2] = 0.0;
        mat[1][0] = 0.0; mat[1][1] = 1.0; mat[1][2] = 0.0;
        mat[2][0] = 0.0; mat[2][1] = 0.0; mat[2][2] = 1.0;
    }
}

// Implicit-shift QL iterations on the tridiagonal form, the rotations
// accumulated into the eigenvector matrix.
bool zCMgcEigenD::QLAlgorithm()
{
    if (!mat)
        return false;
    for (int i0 = 0; i0 < size; i0++) {
        int sweep;
        for (sweep = 0; sweep < MAX_SWEEPS; sweep++) {
            int i2;
            // Finds the first subdiagonal entry too small to change the sum of its diagonal
            // neighbours; the sweep then works on the block from i0 to i2. With i2 == i0 the value
            // in diag[i0] is finished.
            for (i2 = i0; i2 <= size - 2; i2++) {
                const double t = std::fabs(diag[i2]) + std::fabs(diag[i2 + 1]);
                if (t + std::fabs(subd[i2]) == t)
                    break;
            }
            if (i2 == i0)
                break;
            double g = (diag[i0 + 1] - diag[i0]) / (2.0 * subd[i0]);
            double r = std::sqrt(g * g + 1.0);
            // The sign of g decides between sum and difference so that the magnitudes add up;
            // otherwise the divisor could cancel to nearly 0.
            g = diag[i2] - diag[i0] + subd[i0] / (g >= 0.0 ? g + r : g - r);
            double sn = 1.0, cs = 1.0, p = 0.0;
            for (int i3 = i2 - 1; i3 >= i0; i3--) {
                const double f = sn * subd[i3];
                const double b = cs * subd[i3];
                // Dividing by the larger value keeps the ratio within 1. With g = 4 and f = 3, sn
                // is 0.75 and r 1.25, which gives cs = 0.8 and sn = 0.6.
                if (std::fabs(g) > std::fabs(f)) {
                    sn = f / g;
                    r = std::sqrt(sn * sn + 1.0);
                    subd[i3 + 1] = g * r;
                    cs = 1.0 / r;
                    sn *= cs;
                } else {
                    cs = g / f;
                    r = std::sqrt(cs * cs + 1.0);
                    subd[i3 + 1] = f * r;
                    sn = 1.0 / r;
                    cs *= sn;
                }
                g = diag[i3 + 1] - p;
                r = (diag[i3] - g) * sn + 2.0 * b * cs;
                p = sn * r;
                diag[i3 + 1] = g + p;
                g = cs * r - b;
                // The same rotation turns columns i3 and i3 + 1, which keeps the columns
                // perpendicular and of unit length. That is why the axes stay usable when the
                // sweeps run out.
                for (int k = 0; k < size; k++) {
                    const double old = mat[k][i3 + 1];
                    mat[k][i3 + 1] = sn * mat[k][i3] + cs * old;
                    mat[k][i3] = cs * mat[k][i3] - sn * old;
                }
            }
            diag[i0] -= p;
            subd[i0] = g;
            subd[i2] = 0.0;
        }
        // sweep gets this far only when no pass left the loop through the break above.
        if (sweep == MAX_SWEEPS) {
            ReportError("QL algorithm - exceeded maximum iterations");
            return false;
        }
    }
    return true;
}
