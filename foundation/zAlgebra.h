// ============================================================================
//  zAlgebra.h - the engine's float algebra
//
//  zVEC2, zVEC3, zVEC4, zMAT3, zMAT4 and zQUAT: plain value types (default
//  construction leaves them uninitialised) and the scalar helpers every
//  subsystem shares. Points and directions are column vectors; a matrix M is
//  applied as M * v. Matrices are row-major: m[r][c] is row r, column c. A
//  zMAT4 pose keeps its X (right), Y (up) and Z (forward) axes in columns
//  0, 1, 2 and its position in column 3; row 3 is normally 0 0 0 1.
//
//  Element access out of range is reported at level 2 on channel 1000 and
//  yields a spare zeroed element, never memory outside the object.
//
//  Products:  vec * vec  is the dot product,  vec ^ vec  the cross product,
//             Prod(a, b) the component-wise product.
// ============================================================================
#pragma once

#include "zString.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

// Degrees to radians, the float factor the engine uses everywhere.
constexpr float zDEG2RAD = 0.017453292f;

// ---------------------------------------------------------------------------
//  Scalar helpers
// ---------------------------------------------------------------------------
float   zFastInvSqrt(float x);                          // ~1/sqrt(x): bit-trick estimate and one Newton step
inline void  zClamp(float& value, float lower, float upper) // clamps in place
{
    if (value < lower) value = lower;
    else if (value > upper) value = upper;
}
inline float zMax(float a, float b) { return a > b ? a : b; }  // b when equal

// ---------------------------------------------------------------------------
//  zVEC2
// ---------------------------------------------------------------------------
struct zVEC2 {
    float       x, y;

                zVEC2() = default;                      // uninitialised
                zVEC2(float x_, float y_) : x(x_), y(y_) {}
    explicit    zVEC2(float all) : x(all), y(all) {}

    float&      operator[](int i)       { return unsigned(i) < 2 ? (&x)[i] : IllegalAccess(i); }
    const float& operator[](int i) const { return unsigned(i) < 2 ? (&x)[i] : IllegalAccess(i); }

    zVEC2&      operator+=(const zVEC2& v) { x += v.x; y += v.y; return *this; }
    zVEC2&      operator-=(const zVEC2& v) { x -= v.x; y -= v.y; return *this; }
    zVEC2&      operator*=(float s)        { x *= s; y *= s; return *this; }
    zVEC2&      operator/=(float s)        { return *this *= 1.0f / s; }    // multiplies by 1/s

    float       LengthSquared() const   { return x * x + y * y; }
    float       Length() const          { return std::sqrt(LengthSquared()); }
    zVEC2&      Normalize()             { return *this *= 1.0f / Length(); } // zero vector gives NaN

    zTEXT       GetString() const;                      // "x y", 8 digits each
    void        SetByString(const zTEXT& text);         // x = word 1, y = word 2 (atof)

private:
    static float& IllegalAccess(int index);             // reports, returns the spare element
};

inline zVEC2 operator+(const zVEC2& a, const zVEC2& b) { return zVEC2(a.x + b.x, a.y + b.y); }
inline zVEC2 operator-(const zVEC2& a, const zVEC2& b) { return zVEC2(a.x - b.x, a.y - b.y); }
inline zVEC2 operator*(const zVEC2& a, float s)        { return zVEC2(a.x * s, a.y * s); }
inline zVEC2 operator*(float s, const zVEC2& a)        { return zVEC2(a.x * s, a.y * s); }
inline float operator*(const zVEC2& a, const zVEC2& b) { return a.x * b.x + a.y * b.y; }   // dot

// ---------------------------------------------------------------------------
//  zVEC3
// ---------------------------------------------------------------------------
struct zVEC3 {
    float       x, y, z;

                zVEC3() = default;                      // uninitialised
                zVEC3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit    zVEC3(float all) : x(all), y(all), z(all) {}

    float&      operator[](int i)       { return unsigned(i) < 3 ? (&x)[i] : IllegalAccess(i); }
    const float& operator[](int i) const { return unsigned(i) < 3 ? (&x)[i] : IllegalAccess(i); }

    zVEC3&      operator+=(const zVEC3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    zVEC3&      operator-=(const zVEC3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    zVEC3&      operator*=(float s)        { x *= s; y *= s; z *= s; return *this; }
    zVEC3&      operator/=(float s)        { return *this *= 1.0f / s; }

    zVEC3       Negated() const             { return zVEC3(-x, -y, -z); }
    void        Swap(zVEC3& other)          { zVEC3 t = *this; *this = other; other = t; }

    float       LengthSquared() const       { return x * x + y * y + z * z; }
    float       Length() const              { return std::sqrt(LengthSquared()); }
    float       LengthApprox() const;                   // 15/16 of the largest |component| + 3/8 of the other two
    zVEC3&      Normalize()                 { return *this *= 1.0f / Length(); } // zero vector gives inf/NaN
    zVEC3&      NormalizeFast()             { return *this *= zFastInvSqrt(LengthSquared()); }

    bool        operator==(const zVEC3& v) const { return x == v.x && y == v.y && z == v.z; } // exact, no epsilon
    bool        operator!=(const zVEC3& v) const { return !(*this == v); }
    bool        IsEqualEps(const zVEC3& v) const;       // every axis differs by less than 0.001

    zTEXT       ToString() const;                       // " (x, y, z) ", 9 digits each

private:
    static float& IllegalAccess(int index);
};

inline zVEC3 operator+(const zVEC3& a, const zVEC3& b) { return zVEC3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline zVEC3 operator-(const zVEC3& a, const zVEC3& b) { return zVEC3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline zVEC3 operator-(const zVEC3& a)                 { return a.Negated(); }
inline zVEC3 operator*(const zVEC3& a, float s)        { return zVEC3(a.x * s, a.y * s, a.z * s); }
inline zVEC3 operator*(float s, const zVEC3& a)        { return zVEC3(a.x * s, a.y * s, a.z * s); }
inline zVEC3 operator/(const zVEC3& a, float s)        { return a * (1.0f / s); }            // multiplies by 1/s
inline float operator*(const zVEC3& a, const zVEC3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; } // dot
inline zVEC3 operator^(const zVEC3& a, const zVEC3& b)                                       // cross
{
    return zVEC3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline zVEC3 Prod(const zVEC3& a, const zVEC3& b)      { return zVEC3(a.x * b.x, a.y * b.y, a.z * b.z); }

// ---------------------------------------------------------------------------
//  zVEC4
// ---------------------------------------------------------------------------
struct zVEC4 {
    float       x, y, z, w;

                zVEC4() = default;                      // uninitialised
                zVEC4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
                zVEC4(const zVEC3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    float&      operator[](int i)       { return unsigned(i) < 4 ? (&x)[i] : IllegalAccess(i); }
    const float& operator[](int i) const { return unsigned(i) < 4 ? (&x)[i] : IllegalAccess(i); }

    zVEC4&      operator+=(const zVEC4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    zVEC4&      operator-=(const zVEC4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    zVEC4&      operator*=(float s)        { x *= s; y *= s; z *= s; w *= s; return *this; }

    zVEC3       ToVec3() const              { return zVEC3(x, y, z); }
    void        Swap(zVEC4& other)          { zVEC4 t = *this; *this = other; other = t; }

private:
    static float& IllegalAccess(int index);
};

inline zVEC4 operator+(const zVEC4& a, const zVEC4& b) { return zVEC4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline zVEC4 operator-(const zVEC4& a, const zVEC4& b) { return zVEC4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline zVEC4 operator*(const zVEC4& a, float s)        { return zVEC4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline zVEC4 operator*(float s, const zVEC4& a)        { return zVEC4(a.x * s, a.y * s, a.z * s, a.w * s); }

// ---------------------------------------------------------------------------
//  zMAT3 - three rows
// ---------------------------------------------------------------------------
struct zMAT3 {
    zVEC3       v[3];                                   // rows

                zMAT3() = default;                      // uninitialised
                zMAT3(const zVEC3& r0, const zVEC3& r1, const zVEC3& r2) : v{ r0, r1, r2 } {}

    zVEC3&      operator[](int i)       { return unsigned(i) < 3 ? v[i] : IllegalAccess(i); }
    const zVEC3& operator[](int i) const { return unsigned(i) < 3 ? v[i] : IllegalAccess(i); }

    static zMAT3 MakeIdentity();
    zMAT3       Transpose() const;
    zMAT3       Inverse() const;                        // Gauss-Jordan; a zero pivot is reported and the
                                                        // elimination goes on (result then holds inf/NaN)

private:
    static zVEC3& IllegalAccess(int index);
};

zMAT3 operator*(const zMAT3& m, float s);               // every element scaled
zMAT3 operator*(float s, const zMAT3& m);
zMAT3 operator*(const zMAT3& a, const zMAT3& b);        // ordinary product
zVEC3 operator*(const zMAT3& m, const zVEC3& v);        // m applied to a column vector

// ---------------------------------------------------------------------------
//  zMAT4 - four rows; a pose has its axes in columns 0-2, position in column 3
// ---------------------------------------------------------------------------
struct zMAT4 {
    zVEC4       v[4];                                   // rows

                zMAT4() = default;                      // uninitialised
                zMAT4(const zVEC4& r0, const zVEC4& r1, const zVEC4& r2, const zVEC4& r3)
                    : v{ r0, r1, r2, r3 } {}

    zVEC4&      operator[](int i)       { return unsigned(i) < 4 ? v[i] : IllegalAccess(i); }
    const zVEC4& operator[](int i) const { return unsigned(i) < 4 ? v[i] : IllegalAccess(i); }

    // Construction
    static zMAT4 MakeIdentity();
    void        SetIdentity();
    static zMAT4 MakeTranslation(const zVEC3& t);       // identity with t in column 3
    static zMAT4 MakeScaling(const zVEC3& s);           // diagonal s.x, s.y, s.z, 1
    static zMAT4 MakeRotation(const zVEC3& unitAxis, float radians);
    static zMAT4 MakeRotationNorm(zVEC3& axis, float radians);     // normalises the caller's axis first
    static zMAT4 MakeRotationDeg(const zVEC3& unitAxis, float degrees);
    static zMAT4 MakeRotationDegNorm(zVEC3& axis, float degrees);  // normalises the caller's axis first

    // Application
    zVEC3       Rotate(const zVEC3& dir) const;         // upper 3x3 only (directions, normals)
    zMAT4       Transpose() const;
    zMAT4       Inverse() const;                        // Gauss-Jordan; a zero pivot is reported and stops
                                                        // the elimination (partly transformed identity)
    zMAT4       InverseRigid() const;                   // rotation + translation only: R^T, -(R^T t)

    // Axes and position (columns, rows 0-2)
    zVEC3       GetXAxis() const        { return zVEC3(v[0].x, v[1].x, v[2].x); }  // right
    zVEC3       GetYAxis() const        { return zVEC3(v[0].y, v[1].y, v[2].y); }  // up
    zVEC3       GetZAxis() const        { return zVEC3(v[0].z, v[1].z, v[2].z); }  // forward
    zVEC3       GetTranslation() const  { return zVEC3(v[0].w, v[1].w, v[2].w); }
    void        SetXAxis(const zVEC3& a)        { v[0].x = a.x; v[1].x = a.y; v[2].x = a.z; }
    void        SetYAxis(const zVEC3& a)        { v[0].y = a.x; v[1].y = a.y; v[2].y = a.z; }
    void        SetZAxis(const zVEC3& a)        { v[0].z = a.x; v[1].z = a.y; v[2].z = a.z; }
    void        SetTranslation(const zVEC3& t)  { v[0].w = t.x; v[1].w = t.y; v[2].w = t.z; }

    // In-place changes, applied from the right (this = this * op)
    void        PostScale(const zVEC3& s);              // columns 0-2 of rows 0-2 times s.x, s.y, s.z
    void        PostRotateX(float degrees);
    void        PostRotateY(float degrees);
    void        PostRotateZ(float degrees);
    void        MakeOrthonormal();                      // Z normalised, Y made perpendicular, X = Y ^ Z

    // Text forms (8-digit float text, each number followed by a blank)
    zTEXT       GetRotationString() const;              // nine rotation elements, column by column
    void        SetRotationByString(const zTEXT& text);
    zTEXT       GetTranslationString() const;           // [0][3] [1][3] [2][3]
    void        SetTranslationByString(const zTEXT& text);

private:
    static zVEC4& IllegalAccess(int index);
};

zMAT4 operator*(const zMAT4& a, const zMAT4& b);        // ordinary product: b is applied first

// Point transform (uses column 3); per vertex, so inline.
inline zVEC3 operator*(const zMAT4& m, const zVEC3& p)
{
    return zVEC3(m.v[0].x * p.x + m.v[0].y * p.y + m.v[0].z * p.z + m.v[0].w,
                 m.v[1].x * p.x + m.v[1].y * p.y + m.v[1].z * p.z + m.v[1].w,
                 m.v[2].x * p.x + m.v[2].y * p.y + m.v[2].z * p.z + m.v[2].w);
}

inline zVEC3 zMAT4::Rotate(const zVEC3& d) const
{
    return zVEC3(v[0].x * d.x + v[0].y * d.y + v[0].z * d.z,
                 v[1].x * d.x + v[1].y * d.y + v[1].z * d.z,
                 v[2].x * d.x + v[2].y * d.y + v[2].z * d.z);
}

// The Gauss-Jordan elimination behind zMAT4::Inverse, without a report: false
// at the first zero pivot, `result` then being the partly transformed identity.
bool  zInvertGaussJordan(const zMAT4& source, zMAT4& result);

// ---------------------------------------------------------------------------
//  zQUAT - rotation quaternion, w is the scalar part
// ---------------------------------------------------------------------------
struct zQUAT {
    float       x, y, z, w;

                zQUAT() = default;                      // uninitialised
                zQUAT(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void        ToMatrix(zMAT4& m) const;               // writes the rotation block only
    void        FromMatrix(const zMAT4& m);             // rotation block to quaternion
    void        Slerp(float t, const zQUAT& q0, const zQUAT& q1);  // shorter arc; q0 when nearly equal
    void        Lerp(float t, const zQUAT& q0, const zQUAT& q1);   // shorter way, not normalised
    void        Normalize();                            // divides by the four-component length
    void        Unit()                  { Normalize(); }
    float       Dot(const zQUAT& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
};

// ---------------------------------------------------------------------------
//  Camera-space helper
// ---------------------------------------------------------------------------
// Clips a camera-space segment at z = 0: when it crosses the plane, its end
// behind the camera is replaced by the crossing point moved to depth 10, so
// both ends can be projected. Otherwise both points stay as they are.
void  ClipSegmentToFront(zVEC3& a, zVEC3& b);

// ---------------------------------------------------------------------------
//  Layouts other code relies on (archives, vertex arrays, script blocks)
// ---------------------------------------------------------------------------
static_assert(sizeof(zVEC2) == 8 && sizeof(zVEC3) == 12 && sizeof(zVEC4) == 16, "vector sizes");
static_assert(sizeof(zMAT3) == 36 && sizeof(zMAT4) == 64 && sizeof(zQUAT) == 16, "matrix sizes");
static_assert(offsetof(zVEC3, z) == 8 && offsetof(zVEC4, w) == 12 && offsetof(zQUAT, w) == 12, "component order");
static_assert(std::is_trivial_v<zVEC3> && std::is_trivial_v<zVEC4> && std::is_trivial_v<zMAT4> &&
              std::is_trivial_v<zQUAT>, "algebra types are plain values");
