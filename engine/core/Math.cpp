#include "engine/core/Math.h"

#include <cmath>

namespace ZelvEngine {

// ---- Vector3 / Vector4 ----

Vector3 Vector3::Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

float Vector3::Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Vector3::Normalize() {
    const float length = Length();
    if (length <= 0.00001f) {
        x = y = z = 0.0f;
        return 0.0f;
    }
    const float factor = 1.0f / length;
    x *= factor;
    y *= factor;
    z *= factor;
    return factor;
}

Vector3 Vector3::Normalize(const Vector3& v) {
    Vector3 out = v;
    out.Normalize();
    return out;
}

Vector4 Vector4::Transform(const Vector4& v, const Matrix4& m) {
    Vector4 out;
    float* o[4] = {&out.x, &out.y, &out.z, &out.w};
    for (int i = 0; i < 4; ++i) {
        *o[i] = v.x * m.m[0][i] + v.y * m.m[1][i] + v.z * m.m[2][i] + v.w * m.m[3][i];
    }
    return out;
}

// ---- Matrix3 ----

const Matrix3& Matrix3::Identity() {
    static const Matrix3 identity = [] {
        Matrix3 i;
        i.SetIdentity();
        return i;
    }();
    return identity;
}

void Matrix3::SetIdentity() {
    *this = Matrix3{};
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void Matrix3::SetRect(uint32_t width, uint32_t height, int32_t x, int32_t y) {
    *this = Matrix3{};
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    m[0][0] = w;
    m[1][1] = h;
    m[2][0] = static_cast<float>(x) + w / 2.0f;
    m[2][1] = static_cast<float>(y) + h / 2.0f;
    m[2][2] = 1.0f;
}

Matrix3 Matrix3::Translation(float x, float y) {
    Matrix3 t;
    t.SetIdentity();
    t.m[2][0] = x;
    t.m[2][1] = y;
    return t;
}

void Matrix3::SetRotation(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    *this = Matrix3{};
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    m[2][2] = 1.0f;
}

Vector2 Matrix3::TransformPoint(const Matrix3& matrix, const Vector2& p) {
    const auto& m = matrix.m;
    return Vector2{p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]};
}

void Matrix3::Multiply(const Matrix3& first, const Matrix3& second, Matrix3& out) {
    // p * second * first, affine: the result's third column is forced to (0, 0, 1). Built in
    // a local so that out may alias an input.
    const auto& a = second.m;
    const auto& b = first.m;
    Matrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 2; ++col) {
            r.m[row][col] = a[row][0] * b[0][col] + a[row][1] * b[1][col];
        }
    }
    r.m[2][0] += b[2][0];
    r.m[2][1] += b[2][1];
    r.m[2][2] = 1.0f;
    out = r;
}

Matrix3 Matrix3::Multiply(const Matrix3& first, const Matrix3& second) {
    Matrix3 out;
    Multiply(first, second, out);
    return out;
}

float Matrix3::Determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Matrix3::Invert(const Matrix3& matrix, Matrix3& out) {
    const auto& m = matrix.m;
    const float det = matrix.Determinant();
    if (std::fabs(det) < 1e-6f) return false;
    const float k = 1.0f / det;
    Matrix3 r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    out = r;
    return true;
}

bool Matrix3::IsAxisAligned(const Matrix3& matrix) {
    const auto& m = matrix.m;
    auto near = [](float v, float target) { return std::fabs(v - target) <= 0.001f; };
    auto whole = [](float v) { return std::floor(v) == v; };
    return near(m[0][0], 1.0f) && near(m[1][1], 1.0f) && near(m[0][1], 0.0f) && near(m[1][0], 0.0f) &&
           whole(m[2][0]) && whole(m[2][1]);
}

Matrix3 Matrix3::FromAxisAngle(const Vector3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Matrix3 r;
    r.m[0][0] = x * x + (1.0f - x * x) * c;
    r.m[0][1] = x * y * t + z * s;
    r.m[0][2] = x * z * t - y * s;
    r.m[1][0] = x * y * t - z * s;
    r.m[1][1] = y * y + (1.0f - y * y) * c;
    r.m[1][2] = y * z * t + x * s;
    r.m[2][0] = x * z * t + y * s;
    r.m[2][1] = y * z * t - x * s;
    r.m[2][2] = z * z + (1.0f - z * z) * c;
    return r;
}

// ---- Matrix4 ----

const Matrix4& Matrix4::Identity() {
    static const Matrix4 identity = [] {
        Matrix4 i;
        i.SetIdentity();
        return i;
    }();
    return identity;
}

void Matrix4::SetIdentity() {
    *this = Matrix4{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
}

void Matrix4::Set(const float values[16]) {
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) m[row][col] = values[col * 4 + row];
    }
}

void Matrix4::Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][col];
            r.m[row][col] = sum;
        }
    }
    out = r;
}

Matrix4 Matrix4::Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    Multiply(a, b, out);
    return out;
}

namespace {

// Determinant of the 3 x 3 minor of m without row skipRow and column skipCol.
float Minor(const Matrix4& matrix, int skipRow, int skipCol) {
    float s[3][3];
    for (int r = 0, i = 0; r < 4; ++r) {
        if (r == skipRow) continue;
        for (int c = 0, j = 0; c < 4; ++c) {
            if (c == skipCol) continue;
            s[i][j++] = matrix.m[r][c];
        }
        ++i;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
           s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

float Cofactor(const Matrix4& matrix, int row, int col) {
    const float minor = Minor(matrix, row, col);
    return ((row + col) % 2 == 0) ? minor : -minor;
}

}  // namespace

float Matrix4::Determinant() const {
    float det = 0.0f;
    for (int col = 0; col < 4; ++col) det += m[0][col] * Cofactor(*this, 0, col);
    return det;
}

Matrix4 Matrix4::Invert(const Matrix4& matrix) {
    const float k = 1.0f / matrix.Determinant();
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) r.m[row][col] = Cofactor(matrix, col, row) * k;
    }
    return r;
}

Matrix4 Matrix4::LookAt(const Vector3& target, const Vector3& eye, const Vector3& up) {
    const Vector3 z = Vector3::Normalize(Vector3{target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const Vector3 x = Vector3::Normalize(Vector3::Cross(up, z));
    const Vector3 y = Vector3::Normalize(Vector3::Cross(z, x));
    Matrix4 r;
    // clang-format off
    r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x; r.m[0][3] = 0.0f;
    r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y; r.m[1][3] = 0.0f;
    r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z; r.m[2][3] = 0.0f;
    // clang-format on
    r.m[3][0] = -Vector3::Dot(x, eye);
    r.m[3][1] = -Vector3::Dot(y, eye);
    r.m[3][2] = -Vector3::Dot(z, eye);
    r.m[3][3] = 1.0f;
    return r;
}

Matrix4 Matrix4::Frustum(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Matrix4 r;
    r.m[0][0] = 2.0f * nearZ / (right - left);
    r.m[1][1] = 2.0f * nearZ / (top - bottom);
    r.m[2][0] = (right + left) / (right - left);
    r.m[2][1] = (top + bottom) / (top - bottom);
    r.m[2][2] = (nearZ + farZ) / (farZ - nearZ);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -2.0f * nearZ * farZ / (farZ - nearZ);
    return r;
}

Matrix4 Matrix4::PerspectiveFov(float fovDegrees, float aspect, float nearZ, float farZ) {
    const float a = std::tan(fovDegrees * 3.14159265358979f / 180.0f / 2.0f) * nearZ;
    return Frustum(-a * aspect, a * aspect, -a, a, nearZ, farZ);
}

Matrix4 Matrix4::Ortho(float width, float height, float nearZ, float farZ) {
    Matrix4 r;
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (farZ - nearZ);
    r.m[3][2] = -nearZ / (farZ - nearZ);
    r.m[3][3] = 1.0f;
    return r;
}

// ---- Quaternion ----

Quaternion Quaternion::FromMatrix(const Matrix3& rotation) {
    const auto& m = rotation.m;
    Quaternion q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s / 2.0f;
        const float f = 0.5f / s;
        q.x = (m[1][2] - m[2][1]) * f;
        q.y = (m[2][0] - m[0][2]) * f;
        q.z = (m[0][1] - m[1][0]) * f;
        return q;
    }
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    float v[3];
    v[i] = s / 2.0f;
    const float f = 0.5f / s;
    q.w = (m[j][k] - m[k][j]) * f;
    v[j] = (m[i][j] + m[j][i]) * f;
    v[k] = (m[i][k] + m[k][i]) * f;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b) {
    // b * a.
    Quaternion r;
    r.w = b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z;
    r.x = b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y;
    r.y = b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x;
    r.z = b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w;
    return r;
}

void Quaternion::ToMatrix(Matrix4& out) const {
    out.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out.m[0][1] = 2.0f * (x * y - z * w);
    out.m[0][2] = 2.0f * (x * z + y * w);
    out.m[1][0] = 2.0f * (x * y + z * w);
    out.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out.m[1][2] = 2.0f * (y * z - x * w);
    out.m[2][0] = 2.0f * (x * z - y * w);
    out.m[2][1] = 2.0f * (y * z + x * w);
    out.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

}  // namespace ZelvEngine
