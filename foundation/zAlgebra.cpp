// ============================================================================
//  zAlgebra.cpp - the out-of-line parts of the float algebra: range reports,
//  inverses, rotations, quaternion conversions and the text forms
// ============================================================================
#include "zAlgebra.h"
#include "zAlgebraInline.h"
#include "zError.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
//  Element access out of range
//
//  Callers pass valid indices; a bad one is reported and then answered with a
//  spare element that is zeroed on every bad access, so a stray read yields 0
//  and a stray write lands nowhere that matters.
// ---------------------------------------------------------------------------
namespace {

// Carries the heavier vector, matrix and quaternion arithmetic. Matrices are stored as rows and
// applied to column vectors, so a 4x4 matrix keeps its translation in the w of rows 0 to 2. Bad
// indices and singular matrices are logged as warnings on one channel, and the caller still gets a
// value back. The general inverses use Gauss-Jordan elimination, the 4x4 one on whole SIMD rows.
// Quaternion slerp draws its weights from a table of series factors built at compile time.
const int zALGEBRA_CHANNEL = 1000;

void ReportIllegalAccess(const char* text, int index)
{
    zLOG::Report(zERR_WARN, zALGEBRA_CHANNEL, zTEXT(text) + zTEXT(index));
}

// One static float serves all three vector types, so references from two bad accesses alias each
// other, and the second access wipes whatever was stored through the first.
float& SpareComponent()
{
    static float spare;
    spare = 0.0f;
    return spare;
}

}   // namespace

float& zVEC2::IllegalAccess(int index)
{
    ReportIllegalAccess("D: zAlgebra(zVEC2 [] operator): illegal access; index = ", index);
    return SpareComponent();
}

float& zVEC3::IllegalAccess(int index)
{
    ReportIllegalAccess("D: zAlgebra(zVEC3 [] operator): illegal access; index = ", index);
    return SpareComponent();
}

float& zVEC4::IllegalAccess(int index)
{
    ReportIllegalAccess("D: zAlgebra(zVEC4 [] operator: illegal access; index = ", index);
    return SpareComponent();
}

zVEC3& zMAT3::IllegalAccess(int index)
{
    ReportIllegalAccess("D: zAlgebra(zMAT3 [] operator): illegal access; index = ", index);
    // The spare is a whole row, because the caller usually applies a second index to what it gets
    // back.
    static zVEC3 spare;
    spare = zVEC3(0.0f);
    return spare;
}

zVEC4& zMAT4::IllegalAccess(int index)
{
    ReportIllegalAccess("D: zAlgebra(zMAT4 [] operator): illegal access; index = ", index);
    static zVEC4 spare;
    spare = zVEC4(0.0f, 0.0f, 0.0f, 0.0f);
    return spare;
}

// ---------------------------------------------------------------------------
//  Scalars
// ---------------------------------------------------------------------------
float zFastInvSqrt(float x)
{
    // The bits are copied with memcpy because reading a float through an integer pointer would
    // break the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Shifting right halves the exponent and subtracting negates it, which gives a first guess at
    // 1/sqrt(x). For x = 1 the bits 0x3F800000 become 0x3F7759DF, about 0.966.
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    // One Newton step refines the guess: 0.966 for x = 1 becomes about 0.9983. x must not be
    // negative; for 0 the result is a large finite number, near 2e19, and not infinity.
    return y * 1.5f - (x * 0.5f) * y * y * y;
}

// ---------------------------------------------------------------------------
//  Vectors
// ---------------------------------------------------------------------------
zTEXT zVEC2::GetString() const
{
    return zTEXT(x, 8) + " " + zTEXT(y, 8);
}

void zVEC2::SetByString(const zTEXT& text)
{
    x = text.GetWord(1, " ").ToFloat();
    y = text.GetWord(2, " ").ToFloat();
}

float zVEC3::LengthApprox() const
{
    // The estimate is 15/16 of the largest magnitude plus 3/8 of the sum of the other two, without
    // a square root. (3, 4, 0) gives 3.75 + 1.125 = 4.875 where the true length is 5; a vector
    // along one axis comes out 1/16 short.
    float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
    // Bring the largest magnitude into a; b and c are then the other two.
    if (b > a) { float t = a; a = b; b = t; }
    if (c > a) { float t = a; a = c; c = t; }
    const float rest = b + c;
    return a - a * (1.0f / 16.0f) + rest * 0.25f + rest * 0.125f;
}

// Compares each component by itself with a strict, absolute limit, so the tolerance does not grow
// with large coordinates. A NaN component makes the vectors unequal. Equality does not chain: 0,
// 0.0008 and 0.0016 match as neighbours, but the first and last do not.
bool zVEC3::IsEqualEps(const zVEC3& v) const
{
    const float eps = 0.001f;
    return std::fabs(x - v.x) < eps && std::fabs(y - v.y) < eps && std::fabs(z - v.z) < eps;
}

zTEXT zVEC3::ToString() const
{
    return zTEXT(" (") + zTEXT(x, 9) + ", " + zTEXT(y, 9) + ", " + zTEXT(z, 9) + ") ";
}

// ---------------------------------------------------------------------------
//  zMAT3
// ---------------------------------------------------------------------------
zMAT3 zMAT3::MakeIdentity()
{
    return zMAT3(zVEC3(1, 0, 0), zVEC3(0, 1, 0), zVEC3(0, 0, 1));
}

zMAT3 zMAT3::Transpose() const
{
    return zMAT3(zVEC3(v[0].x, v[1].x, v[2].x),
                 zVEC3(v[0].y, v[1].y, v[2].y),
                 zVEC3(v[0].z, v[1].z, v[2].z));
}

// Gauss-Jordan elimination: the row operations that turn the copy `a` into the identity are
// applied to `b` as well, which starts as the identity and ends as the inverse.
zMAT3 zMAT3::Inverse() const
{
    zMAT3 a = *this;
    zMAT3 b = MakeIdentity();
    for (int d = 0; d < 3; d++) {
        // The row with the largest magnitude in column d becomes the pivot row, which avoids
        // dividing by a small or zero element while a better one exists. A first column of 0, 2,
        // -4 picks row 2.
        int pivotRow = d;
        for (int r = d + 1; r < 3; r++)
            if (std::fabs(a.v[r][d]) > std::fabs(a.v[pivotRow][d])) pivotRow = r;
        a.v[d].Swap(a.v[pivotRow]);
        b.v[d].Swap(b.v[pivotRow]);

        const float pivot = a.v[d][d];
        if (pivot == 0.0f)  // reported, but the 3x3 form goes on regardless
            zLOG::Report(zERR_WARN, zALGEBRA_CHANNEL, "D: zAlgebra(zMAT3::Inverse): singular matrix; can't invert");
        // After a zero pivot this is infinite, so the returned matrix holds non-finite elements.
        // The 4x4 form stops at that point instead.
        const float scale = 1.0f / pivot;
        a.v[d] *= scale;
        b.v[d] *= scale;
        for (int j = 0; j < 3; j++) {
            if (j == d) continue;
            // The factor is read before the subtraction clears a.v[j][d], since `b` needs the same
            // factor.
            const float f = a.v[j][d];
            a.v[j] -= a.v[d] * f;
            b.v[j] -= b.v[d] * f;
        }
    }
    return b;
}

zMAT3 operator*(const zMAT3& m, float s) { return zMAT3(m.v[0] * s, m.v[1] * s, m.v[2] * s); }
zMAT3 operator*(float s, const zMAT3& m) { return m * s; }

zMAT3 operator*(const zMAT3& a, const zMAT3& b)
{
    zMAT3 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r.v[i][j] = a.v[i][0] * b.v[0][j] + a.v[i][1] * b.v[1][j] + a.v[i][2] * b.v[2][j];
    return r;
}

zVEC3 operator*(const zMAT3& m, const zVEC3& p)
{
    // Each component is the dot product of a row with p, so p is treated as a column vector.
    return zVEC3(m.v[0] * p, m.v[1] * p, m.v[2] * p);
}

// ---------------------------------------------------------------------------
//  zMAT4: construction
// ---------------------------------------------------------------------------
zMAT4 zMAT4::MakeIdentity()
{
    return zMAT4(zVEC4(1, 0, 0, 0), zVEC4(0, 1, 0, 0), zVEC4(0, 0, 1, 0), zVEC4(0, 0, 0, 1));
}

void zMAT4::SetIdentity()
{
    *this = MakeIdentity();
}

zMAT4 zMAT4::MakeTranslation(const zVEC3& t)
{
    zMAT4 m = MakeIdentity();
    m.SetTranslation(t);
    return m;
}

zMAT4 zMAT4::MakeScaling(const zVEC3& s)
{
    return zMAT4(zVEC4(s.x, 0, 0, 0), zVEC4(0, s.y, 0, 0), zVEC4(0, 0, s.z, 0), zVEC4(0, 0, 0, 1));
}

// Rotation about an axis through the origin, for column vectors. The axis must have unit length,
// otherwise the result also scales and skews. Ninety degrees about (0, 0, 1) gives c = 0 and s =
// 1, which takes (1, 0, 0) to (0, 1, 0).
zMAT4 zMAT4::MakeRotation(const zVEC3& axis, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    return zMAT4(zVEC4(c + t * x * x,     t * x * y - s * z, t * x * z + s * y, 0),
                 zVEC4(t * x * y + s * z, c + t * y * y,     t * y * z - s * x, 0),
                 zVEC4(t * x * z - s * y, t * y * z + s * x, c + t * z * z,     0),
                 zVEC4(0, 0, 0, 1));
}

// The caller's axis is normalized in place and stays so after the call, hence the non-const
// reference.
zMAT4 zMAT4::MakeRotationNorm(zVEC3& axis, float radians)
{
    axis.Normalize();
    return MakeRotation(axis, radians);
}

zMAT4 zMAT4::MakeRotationDeg(const zVEC3& axis, float degrees)
{
    return MakeRotation(axis, degrees * zDEG2RAD);
}

zMAT4 zMAT4::MakeRotationDegNorm(zVEC3& axis, float degrees)
{
    axis.Normalize();
    return MakeRotationDeg(axis, degrees);
}

// ---------------------------------------------------------------------------
//  zMAT4: application and inverses
// ---------------------------------------------------------------------------
zMAT4 operator*(const zMAT4& a, const zMAT4& b)
{
    zMAT4 r;
    for (int i = 0; i < 4; i++) {
        const zVEC4& ai = a.v[i];
        // Row i of the product is the sum of b's rows weighted by row i of a. Applied to a column
        // vector, a * b acts with b first and then with a.
        r.v[i] = b.v[0] * ai.x + b.v[1] * ai.y + b.v[2] * ai.z + b.v[3] * ai.w;
    }
    return r;
}

zMAT4 zMAT4::Transpose() const
{
    return zMAT4(zVEC4(v[0].x, v[1].x, v[2].x, v[3].x),
                 zVEC4(v[0].y, v[1].y, v[2].y, v[3].y),
                 zVEC4(v[0].z, v[1].z, v[2].z, v[3].z),
                 zVEC4(v[0].w, v[1].w, v[2].w, v[3].w));
}

namespace {

typedef float zTRow __attribute__((vector_size(16)));

// Column d of the elimination over whole rows, four lanes at once: every
// element sees the products and differences of an element-by-element walk,
// in the same order. False for a zero pivot, before the rows are scaled.
template <int d>
bool EliminateColumn(zTRow (&a)[4], zTRow (&r)[4])
{
    int pivotRow = d;   // the first of equally large candidates wins
    for (int row = d + 1; row < 4; row++)
        if (std::fabs(a[row][d]) > std::fabs(a[pivotRow][d])) pivotRow = row;
    // Both sides must swap the same rows, or the right-hand rows would no longer record the steps
    // done on the left.
    if (pivotRow != d) {
        std::swap(a[d], a[pivotRow]);
        std::swap(r[d], r[pivotRow]);
    }
    const float pivot = a[d][d];
    if (pivot == 0.0f) return false;
    const float scale = 1.0f / pivot;
    a[d] *= scale;
    r[d] *= scale;
    for (int j = 0; j < 4; j++) {
        if (j == d) continue;
        // Taken before the row changes, because the next subtraction sets this element to about
        // zero and r[j] needs the old value.
        const float f = a[j][d];
        a[j] -= a[d] * f;
        r[j] -= r[d] * f;
    }
    return true;
}

} // namespace

// Returns false for a singular matrix, and `result` then holds the partly worked rows, not an
// inverse. The source is copied in full before the result is written, so both may be the same
// matrix.
bool zInvertGaussJordan(const zMAT4& source, zMAT4& result)
{
    static_assert(sizeof(zVEC4) == sizeof(zTRow));
    zTRow a[4], r[4];
    for (int i = 0; i < 4; i++) {
        // Copying by memcpy asks for no 16-byte alignment of the zVEC4 rows; the assertion above
        // guarantees that one copy covers exactly one row.
        std::memcpy(&a[i], &source.v[i], sizeof(zTRow));
        r[i] = zTRow{ float(i == 0), float(i == 1), float(i == 2), float(i == 3) };
    }
    // At a zero pivot the rows so far stand as the result.
    const bool invertible = EliminateColumn<0>(a, r) && EliminateColumn<1>(a, r) && EliminateColumn<2>(a, r) &&
                            EliminateColumn<3>(a, r);
    for (int i = 0; i < 4; i++)
        std::memcpy(&result.v[i], &r[i], sizeof(zTRow));
    return invertible;
}

// A singular matrix is reported and the rows reached so far are returned. For an all-zero matrix
// the first pivot already fails, so the identity comes back.
zMAT4 zMAT4::Inverse() const
{
    zMAT4 result;
    if (!zInvertGaussJordan(*this, result))
        zLOG::Report(zERR_WARN, zALGEBRA_CHANNEL, "D: zAlgebra(zMAT4::Inverse): singular matrix; can't invert");
    return result;
}

// Inverse of a rotation plus translation, without elimination: the 3x3 part is transposed and the
// translation becomes minus that transpose times the old one. It holds only when the 3x3 part is
// orthonormal; scaling or shear gives a wrong inverse, and nothing checks for it.
zMAT4 zMAT4::InverseRigid() const
{
    zMAT4 r;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) r.v[i][j] = v[j][i];
        // Column i of the rotation dotted with the translation, negated. With no rotation, a
        // translation of (3, 0, 0) becomes (-3, 0, 0).
        r.v[i].w = -(v[0][i] * v[0].w + v[1][i] * v[1].w + v[2][i] * v[2].w);
    }
    r.v[3] = v[3];
    return r;
}

// ---------------------------------------------------------------------------
//  zMAT4: in-place changes
// ---------------------------------------------------------------------------
void zMAT4::PostScale(const zVEC3& s)
{
    // Scales the columns, as a product with the scaling matrix on the right would, so points are
    // scaled before the rest of the matrix acts. The translation in w is unchanged, and row 3 is
    // left alone, which matches the full product as long as its x, y and z are 0.
    for (int i = 0; i < 3; i++) {
        v[i].x *= s.x;
        v[i].y *= s.y;
        v[i].z *= s.z;
    }
}

// Equals multiplying on the right by MakeRotationDeg about (1, 0, 0): only columns y and z mix,
// and the translation in w stays. PostRotateY and PostRotateZ do the same with their own column
// pairs.
void zMAT4::PostRotateX(float degrees)
{
    const float a = degrees * zDEG2RAD, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; i++) {
        // Both old values are saved first, because each new one depends on both.
        const float m1 = v[i].y, m2 = v[i].z;
        v[i].y = m1 * c + m2 * s;
        v[i].z = m2 * c - m1 * s;
    }
}

void zMAT4::PostRotateY(float degrees)
{
    const float a = degrees * zDEG2RAD, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; i++) {
        const float m0 = v[i].x, m2 = v[i].z;
        v[i].x = m0 * c - m2 * s;
        v[i].z = m2 * c + m0 * s;
    }
}

void zMAT4::PostRotateZ(float degrees)
{
    const float a = degrees * zDEG2RAD, c = std::cos(a), s = std::sin(a);
    // On an identity matrix, 90 degrees turns the x column from (1, 0, 0) into (0, 1, 0) and the y
    // column into (-1, 0, 0).
    for (int i = 0; i < 4; i++) {
        const float m0 = v[i].x, m1 = v[i].y;
        v[i].x = m0 * c + m1 * s;
        v[i].y = m1 * c - m0 * s;
    }
}

// Rebuilds the three axes at unit length and right angles. Z keeps its direction, Y gives up its
// part along Z, and X is derived from the two, so the old X has no influence. Y and Z must be
// non-zero and not parallel.
void zMAT4::MakeOrthonormal()
{
    zVEC3 zAxis = GetZAxis();
    zAxis.Normalize();
    zVEC3 yAxis = GetYAxis();
    // Removes the projection on Z, which is only correct once Z has unit length. With Z = (0, 0,
    // 1), a Y of (0, 2, 1) becomes (0, 2, 0).
    yAxis -= zAxis * (yAxis * zAxis);
    yAxis.Normalize();
    const zVEC3 xAxis = yAxis ^ zAxis;
    SetZAxis(zAxis);
    SetYAxis(yAxis);
    SetXAxis(xAxis);
}

// ---------------------------------------------------------------------------
//  zMAT4: text forms
// ---------------------------------------------------------------------------
zTEXT zMAT4::GetRotationString() const
{
    zTEXT text;
    // Written column by column, so the fourth word is v[0][1]. SetRotationByString walks the same
    // order; changing one loop alone would transpose the matrices read back.
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            text += zTEXT(v[r][c], 8) + " ";
    return text;
}

void zMAT4::SetRotationByString(const zTEXT& text)
{
    // GetWord counts words from 1, and nine words are consumed. Translation and row 3 are not
    // touched.
    int word = 1;
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            v[r][c] = text.GetWord(word++, " ").ToFloat();
}

zTEXT zMAT4::GetTranslationString() const
{
    return zTEXT(v[0].w, 8) + " " + zTEXT(v[1].w, 8) + " " + zTEXT(v[2].w, 8) + " ";
}

void zMAT4::SetTranslationByString(const zTEXT& text)
{
    v[0].w = text.GetWord(1, " ").ToFloat();
    v[1].w = text.GetWord(2, " ").ToFloat();
    v[2].w = text.GetWord(3, " ").ToFloat();
}

// ---------------------------------------------------------------------------
//  zQUAT
// ---------------------------------------------------------------------------
void zQUAT::ToMatrix(zMAT4& m) const
{
    zQuatToMatrix(*this, m);
}

// Expects a pure rotation, because scaling would distort the square roots. The differences of
// off-diagonal elements fix the sign convention: a MakeRotation of 90 degrees about +Z has a trace
// of 1 and yields w = 0.707 and z = -0.707.
void zQUAT::FromMatrix(const zMAT4& m)
{
    const float trace = m.v[0].x + m.v[1].y + m.v[2].z;
    // A positive trace makes s greater than 1, so the division below it is well conditioned.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 0.5f / s;
        w = s * 0.5f;
        x = (m.v[1].z - m.v[2].y) * f;
        y = (m.v[2].x - m.v[0].z) * f;
        z = (m.v[0].y - m.v[1].x) * f;
        return;
    }
    // Otherwise the largest diagonal element selects the largest of x, y and z to solve for first,
    // which keeps s away from 0. A half turn about X has the diagonal (1, -1, -1): i = 0, s = 2,
    // so x = 1 and w = 0.
    int i = 0;
    if (m.v[1].y > m.v[0].x) i = 1;
    if (m.v[2].z > m.v[i][i]) i = 2;
    // j and k follow i cyclically, so i = 2 gives j = 0 and k = 1. That order sets the sign of w
    // below.
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const float s = std::sqrt(m.v[i][i] - (m.v[j][j] + m.v[k][k]) + 1.0f);
    const float f = (s != 0.0f) ? 0.5f / s : 0.0f;
    float q[3];
    q[i] = s * 0.5f;
    w    = (m.v[j][k] - m.v[k][j]) * f;
    q[j] = (m.v[i][j] + m.v[j][i]) * f;
    q[k] = (m.v[i][k] + m.v[k][i]) * f;
    x = q[0];
    y = q[1];
    z = q[2];
}

namespace {

// sin(t angle) / sin(angle) for cos(angle) = x in [0, 1] and t in [0, 1], as
// the product  t (1 + b1 (1 + b2 (1 + ...)))  with bi = (ui t^2 - vi)(x - 1),
// ui = 1 / (i (2i + 1)), vi = i / (2i + 1). Cut after 12 factors, the last
// one stretched to stand for the rest, it stays within 1e-6 of the sines for
// every angle up to a right one, which is all a shorter-arc slerp meets, and
// costs a few multiplications where the sines cost library calls.
constexpr int kSlerpFactors = 12;
constexpr float kSlerpLastStretch = 1.8937224f;

struct zTSlerpSeries {
    float u[kSlerpFactors];
    float v[kSlerpFactors];
};

constexpr zTSlerpSeries MakeSlerpSeries()
{
    zTSlerpSeries s{};
    for (int i = 1; i <= kSlerpFactors; i++) {
        // Only the last factor is stretched. The entries sit at i - 1, so the first one holds u =
        // v = 1/3.
        const float stretch = i == kSlerpFactors ? kSlerpLastStretch : 1.0f;
        s.u[i - 1] = stretch / float(i * (2 * i + 1));
        s.v[i - 1] = stretch * float(i) / float(2 * i + 1);
    }
    return s;
}

constexpr zTSlerpSeries kSlerpSeries = MakeSlerpSeries();

// Both weights of a slerp, for t and 1 - t: the factors' (x - 1) products
// are shared.
inline void SlerpWeights(float t, float xMinus1, float& weight0, float& weight1)
{
    const float tt = t * t, s = 1.0f - t, ss = s * s;
    float r0 = 1.0f, r1 = 1.0f;
#pragma GCC unroll 12
    // Evaluates the nested product from the innermost factor outwards, so the index has to run
    // downwards.
    for (int i = kSlerpFactors - 1; i >= 0; i--) {
        const float u = kSlerpSeries.u[i] * xMinus1, v = kSlerpSeries.v[i] * xMinus1;
        r0 = 1.0f + (u * ss - v) * r0;
        r1 = 1.0f + (u * tt - v) * r1;
    }
    // The ends are exact: at t = 1 the first factor's u and v cancel, r1 is 1 and the weights are
    // 0 and 1. At t = 0 they are 1 and 0.
    weight0 = s * r0;
    weight1 = t * r1;
}

} // namespace

void zQUAT::Slerp(float t, const zQUAT& q0, const zQUAT& q1)
{
    // Both inputs must be unit quaternions, since the dot product is used as the cosine of the
    // angle between them.
    const float cosine = q0.Dot(q1);
    float sineSq = std::fabs(1.0f - cosine * cosine);
    if (sineSq < 1e-6f) {
        // Near equal: 1 - cosine^2 has lost its digits (a cosine of an angle
        // below 3e-4 rounds to 1). The same sine squared from the pairwise
        // products, which keep them.
        const float xy = q0.x * q1.y - q0.y * q1.x, xz = q0.x * q1.z - q0.z * q1.x;
        const float xw = q0.x * q1.w - q0.w * q1.x, yz = q0.y * q1.z - q0.z * q1.y;
        const float yw = q0.y * q1.w - q0.w * q1.y, zw = q0.z * q1.w - q0.w * q1.z;
        // By Lagrange's identity, the squares of these six pair products add up to 1 - cosine^2
        // for unit quaternions, without subtracting two nearly equal numbers.
        sineSq = xy * xy + xz * xz + xw * xw + yz * yz + yw * yw + zw * zw;
    }
    // Here q0 and q1, or q0 and -q1, stand for practically the same rotation, and the sine is too
    // small to divide by.
    if (sineSq < 1e-12f) {                                  // sine below 1e-6
        *this = q0;
        return;
    }
    // The series covers cosines from 0 to 1 only, so the weights are worked out for the shorter
    // arc and the sign is put back through b.
    const float absCosine = std::fabs(cosine);
    float a, b;
    if (t >= 0.0f && t <= 1.0f) {
        SlerpWeights(t, absCosine - 1.0f, a, b);
    } else {
        // Outside 0 to 1 the series does not apply, so extrapolation uses the real sines. atan2
        // keeps small angles accurate where an arc cosine near 1 would not.
        const float sine = std::sqrt(sineSq);
        const float angle = std::atan2(sine, absCosine);
        a = std::sin((1.0f - t) * angle) / sine;
        b = std::sin(t * angle) / sine;
    }
    // q1 and -q1 are the same rotation, so a cosine of -0.8 is handled as -q1 at 0.8.
    if (cosine < 0.0f) b = -b;      // take the shorter way round
    // Each line reads only its own component of the inputs, so q0 or q1 may be this same object.
    x = a * q0.x + b * q1.x;
    y = a * q0.y + b * q1.y;
    z = a * q0.z + b * q1.z;
    w = a * q0.w + b * q1.w;
}

// Blends linearly along the shorter way, and the result is not normalized. Halfway between unit
// quaternions with a dot product of 0 its length is about 0.707, so call Normalize where unit
// length matters.
void zQUAT::Lerp(float t, const zQUAT& q0, const zQUAT& q1)
{
    const float a = 1.0f - t;
    const float b = q0.Dot(q1) >= 0.0f ? t : -t;
    x = a * q0.x + b * q1.x;
    y = a * q0.y + b * q1.y;
    z = a * q0.z + b * q1.z;
    w = a * q0.w + b * q1.w;
}

void zQUAT::Normalize()
{
    // The length is taken before any component changes. A zero quaternion would turn into NaNs
    // here.
    const float len = std::sqrt(Dot(*this));
    x /= len;
    y /= len;
    z /= len;
    w /= len;
}

// ---------------------------------------------------------------------------
//  Camera-space segment clipping
// ---------------------------------------------------------------------------
void ClipSegmentToFront(zVEC3& a, zVEC3& b)
{
    if (a.z >= 0.0f && b.z >= 0.0f) return;     // entirely in front (or on the plane)
    if (!(a.z > 0.0f) && !(b.z > 0.0f)) return; // entirely behind: nothing to project anyway
    // From here one end has a positive z and the other a negative one.
    const zVEC3 d = b - a;
    if (d.z == 0.0f) return;
    // The fraction of the way from a to b at which z is 0: a.z = -2 and b.z = 6 give u = 0.25.
    const float u = -a.z / d.z;
    // x and y come from the crossing with the z = 0 plane, but the stored z is 10, so dividing by
    // it stays finite.
    const zVEC3 crossing(a.x + u * d.x, a.y + u * d.y, 10.0f);
    // Only the end behind the plane is replaced; the other keeps its position.
    if (a.z < 0.0f) a = crossing;
    else            b = crossing;
}
