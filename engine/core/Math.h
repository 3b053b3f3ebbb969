#pragma once
// The engine's small linear-algebra kit, all in 32-bit floats.
//
// Matrix3 carries every 2-D transform of the scene graph: it acts on row vectors (x, y, 1),
// so x' = x*m00 + y*m10 + m20 and y' = x*m01 + y*m11 + m21, with the translation in the third
// row. Matrix4 uses the same row-vector layout in 3-D (translation in the fourth row), the
// layout the device expects. Products are written so that the right operand applies first
// where the operation says so; keep these conventions, the scene and the mesh camera rely on
// them.

#include <cstdint>

namespace ZelvEngine {

struct Matrix3;
struct Matrix4;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // a x b.
    static Vector3 Cross(const Vector3& a, const Vector3& b);
    // Scales this vector to length 1 and returns the factor used (1 / length); a vector of
    // length 0.00001 or less becomes (0, 0, 0) and the answer is 0.
    float Normalize();
    // The same on a copy, returning the vector.
    static Vector3 Normalize(const Vector3& v);
    float Length() const;
    static float Dot(const Vector3& a, const Vector3& b);
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Row vector times matrix: out_i = x*m0i + y*m1i + z*m2i + w*m3i.
    static Vector4 Transform(const Vector4& v, const Matrix4& m);
};

struct Matrix3 {
    // Row by row: m[row][column]. Zero on construction.
    float m[3][3] = {};

    // The identity, as a constant shared by every reader.
    static const Matrix3& Identity();

    void SetIdentity();
    // Maps the unit square centred on the origin onto the rectangle of that size at (x, y):
    // m00 = width, m11 = height, m20 = x + width / 2, m21 = y + height / 2, m22 = 1. The
    // halves are exact (an odd width keeps its half pixel).
    void SetRect(uint32_t width, uint32_t height, int32_t x, int32_t y);
    // Rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1).
    void SetRotation(float radians);
    // The identity moved by (x, y): m20 = x, m21 = y.
    static Matrix3 Translation(float x, float y);

    static Vector2 TransformPoint(const Matrix3& matrix, const Vector2& point);
    // The affine product that applies second and then first: p' = (p * second) * first. The
    // third column of the result is (0, 0, 1) whatever the inputs hold. out may be either
    // input.
    static void Multiply(const Matrix3& first, const Matrix3& second, Matrix3& out);
    static Matrix3 Multiply(const Matrix3& first, const Matrix3& second);
    // The full 3 x 3 inverse (adjugate over determinant). False, with out untouched, when the
    // absolute determinant is below 1e-6. out may be matrix.
    static bool Invert(const Matrix3& matrix, Matrix3& out);
    float Determinant() const;
    // True when m00 and m11 are within 0.001 of 1, m01 and m10 within 0.001 of 0 and m20, m21
    // are whole numbers: an image under it can be drawn pixel-exact.
    static bool IsAxisAligned(const Matrix3& matrix);
    // The rotation by angle (radians) about the unit axis.
    static Matrix3 FromAxisAngle(const Vector3& axis, float angle);
};

struct Matrix4 {
    // Row by row: m[row][column]. Zero on construction.
    float m[4][4] = {};

    // The identity, as a constant shared by every reader.
    static const Matrix4& Identity();

    void SetIdentity();
    // The sixteen values given column by column (values[0..3] is the first column), stored
    // row by row.
    void Set(const float values[16]);
    // a * b: applies a, then b, to row vectors. out may be either input.
    static void Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
    static Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
    // Inverse by cofactors over the determinant. A singular matrix gives infinities or NaNs:
    // there is no check.
    static Matrix4 Invert(const Matrix4& matrix);
    float Determinant() const;
    // Left-handed view matrix looking from eye towards target.
    static Matrix4 LookAt(const Vector3& target, const Vector3& eye, const Vector3& up);
    // Perspective projection of the view volume; depth -1 at the near plane, +1 at the far.
    static Matrix4 Frustum(float left, float right, float bottom, float top, float nearZ, float farZ);
    // Frustum with a vertical field of view in degrees and an aspect ratio (width / height).
    static Matrix4 PerspectiveFov(float fovDegrees, float aspect, float nearZ, float farZ);
    // Orthographic projection centred on the origin.
    static Matrix4 Ortho(float width, float height, float nearZ, float farZ);
};

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The rotation of a 3 x 3 rotation matrix (row-vector convention).
    static Quaternion FromMatrix(const Matrix3& rotation);
    // The Hamilton product b * a: rotation a followed by rotation b.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    // Writes the rotation into rows 0-2, columns 0-2 of out; the rest of out is left as it was.
    void ToMatrix(Matrix4& out) const;
};

}  // namespace ZelvEngine
