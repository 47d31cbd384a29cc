// ============================================================================
//  zOBBox.h - oriented bounding boxes and their trees
//
//  A mesh carries a small tree of oriented boxes (zOBB3D) around its
//  polygons so that collision code can reject pairs of objects cheaply. The
//  root is axis-aligned; each box below it is fitted to its polygons by
//  principal-component analysis (zCMgcEigenD). Boxes keep no polygon lists.
//  Two trees are tested with the separating-axis test (touching overlaps);
//  a single polygon can be tested against one box.
//
//  Tree builds and tree tests share one module transform and one root flag:
//  main thread only, never overlapping.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zTree.h"

#include <cstdint>

class zCFileBin;
class zCPolygon;

// ----------------------------------------------------------------------------
//  zOBB3D
// ----------------------------------------------------------------------------
class zOBB3D {
public:
    enum { BINARY_SIZE = 60 };                                  // centre, three axes, extents: 15 floats

                    zOBB3D();                                   // zero box with the world axes, no children
                    ~zOBB3D() { DestroyChildren(); }
                    zOBB3D(const zOBB3D&) = delete;
    zOBB3D&         operator=(const zOBB3D&) = delete;

    // Building
    void            BuildOBBTree(int numPolys, zCPolygon** polys, int maxDepth);  // root axis-aligned
    void            BuildOBB(int numPolys, zCPolygon** polys, bool axisAligned);  // this box only
    void            DestroyChildren();

    // Tests
    bool            TestOBBTree(const zOBB3D* other, const zMAT4& otherToThis) const;  // some leaf pair overlaps
    bool            TestOBB(const zOBB3D& other) const;         // one pair, the other placed by the module transform
    bool            CheckOBBPolyIntersection(zCPolygon* poly, const zMAT4& polyToBox) const;  // poly restored

    // Placement and measures
    void            Transform(const zMAT4& m);                  // axes rotated, centre moved; this box only
    void            GetBBox3D(zAABB3D& box) const;              // around the eight corners
    bool            IsLeaf() const { return children.next == nullptr; }

    // 60-byte form (no children), little-endian floats
    void            SaveBIN(zCFileBin& file) const;
    void            LoadBIN(zCFileBin& file);
    void            GetBinary(uint8_t out[BINARY_SIZE]) const;
    void            SetByBinary(const uint8_t in[BINARY_SIZE]);

    // The data, in this order
    zVEC3           center;
    zVEC3           axis[3];                                    // unit, pairwise perpendicular; axis 0 the longest
    zVEC3           extent;                                     // half sizes along the axes
    zCLinkList<zOBB3D*> children;                               // owned; empty for a leaf

private:
    void            BuildOBBTreeRec(int numPolys, zCPolygon** polys, int depth);
    bool            TestOBBTreeRec(const zOBB3D* other) const;
    void            SortAxesBySize();                           // cyclic rotations only
};

// ----------------------------------------------------------------------------
//  zCMgcEigenD - eigen-decomposition of a real symmetric matrix (double)
//
//  Errors append "zCMgcEigenD: " + message to "eigen.err" in the working
//  directory, one line each.
// ----------------------------------------------------------------------------
class zCMgcEigenD {
public:
    enum { MAX_SWEEPS = 30 };

    explicit        zCMgcEigenD(int size);                      // size <= 1: "invalid matrix size", nothing allocated
                    ~zCMgcEigenD();
                    zCMgcEigenD(const zCMgcEigenD&) = delete;
    zCMgcEigenD&    operator=(const zCMgcEigenD&) = delete;

    double&         Matrix(int row, int col) { return mat[row][col]; }
    double          GetEigenvalue(int i) const { return diag[i]; }
    double          GetEigenvector(int row, int col) const { return mat[row][col]; }  // one per column

    bool            EigenStuff3();                              // 3 x 3: Tridiagonal3, then QLAlgorithm
    void            Tridiagonal3();
    bool            QLAlgorithm();                              // false after MAX_SWEEPS for one value

    static void     ReportError(const char* message);           // one line to eigen.err

    // The data
    int             size = 0;
    double**        mat = nullptr;                              // rows; input, then eigenvectors in columns
    double*         diag = nullptr;                             // tridiagonal diagonal, then eigenvalues
    double*         subd = nullptr;                             // sub-diagonal
};
