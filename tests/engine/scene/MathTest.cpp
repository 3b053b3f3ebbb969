/*
 * Pins down the conventions of the matrix, vector and quaternion math with small hand-computed
 * cases. Points are row vectors, so a translation sits in the bottom row of a matrix. The product
 * order differs by type: Matrix3::Multiply(a, b) applies b first, while Matrix4::Multiply(a, b)
 * applies a first, and a caller who mixes them up gets a wrong transform without an error. The
 * tests share no state; the helpers at the top build simple matrices and compare them element by
 * element.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ZelvEngine;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEps = 1e-5f;

// Starts from the identity because only the two diagonal elements are set here; the bottom row
// must stay 0, 0, 1 for points not to shift.
Matrix3 Scale(float sx, float sy) {
    Matrix3 m;
    m.SetIdentity();
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    return m;
}

Matrix3 Rotation(float radians) {
    Matrix3 m;
    m.SetRotation(radians);
    return m;
}

// The bound is inclusive, so passing 0 for eps demands exactly equal elements. A failure prints
// the row and column.
void ExpectMatrixNear(const Matrix3& a, const Matrix3& b, float eps = kEps) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

}  // namespace

// Point transforms through products: second applies first, then first.
TEST(Matrix3, ProductsMapPoints) {
    // Worked through for the second row: (1, 0) is scaled to (2, 0), then moved by 10 to (12, 0).
    // With the factors swapped it is moved to (11, 0) first and then doubled to (22, 0), so the
    // two rows together fix the order.
    struct Case {
        const char* name;
        Matrix3 first;
        Matrix3 second;
        Vector2 in;
        Vector2 out;
    };
    const Case cases[] = {
        {"identity", Matrix3::Identity(), Matrix3::Identity(), {3, -4}, {3, -4}},
        {"translate after scale", Matrix3::Translation(10, 0), Scale(2, 2), {1, 0}, {12, 0}},
        {"scale after translate", Scale(2, 2), Matrix3::Translation(10, 0), {1, 0}, {22, 0}},
        {"rotate quarter then move", Matrix3::Translation(5, 5), Rotation(kPi / 2), {1, 0}, {5, 6}},
        {"rotation is clockwise on screen", Matrix3::Identity(), Rotation(kPi / 2), {0, 1}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The product is taken once as a single matrix and once as two separate transforms; both
        // must land on the same point, or nested transforms could not be folded into one matrix.
        const Vector2 p = Matrix3::TransformPoint(Matrix3::Multiply(c.first, c.second), c.in);
        EXPECT_NEAR(p.x, c.out.x, kEps);
        EXPECT_NEAR(p.y, c.out.y, kEps);
        // Same as transforming by second, then by first.
        const Vector2 q = Matrix3::TransformPoint(c.first, Matrix3::TransformPoint(c.second, c.in));
        EXPECT_NEAR(p.x, q.x, kEps);
        EXPECT_NEAR(p.y, q.y, kEps);
    }
}

TEST(Matrix3, MultiplyForcesAffineColumnAndAllowsAliasing) {
    // A full 3 x 3 product would carry the garbage along and give 14, 15 and 3 in the third
    // column: 2 * 7, 5 * 3 and 1 * 3. Multiply has to write 0, 0, 1 there whatever its inputs
    // hold.
    Matrix3 a = Matrix3::Translation(1, 2);
    a.m[0][2] = 7.0f;  // garbage in the third column
    a.m[2][2] = 3.0f;
    Matrix3 b = Scale(2, 3);
    b.m[1][2] = 5.0f;
    const Matrix3 expected = Matrix3::Multiply(a, b);
    EXPECT_EQ(expected.m[0][2], 0.0f);
    EXPECT_EQ(expected.m[1][2], 0.0f);
    EXPECT_EQ(expected.m[2][2], 1.0f);

    // The output may be the same object as either factor, so results cannot be written over
    // elements that are still to be read. The tolerance of 0 holds because the aliased call must
    // do the same arithmetic as the plain one.
    Matrix3 alias = b;
    Matrix3::Multiply(a, alias, alias);
    ExpectMatrixNear(alias, expected, 0.0f);
    alias = a;
    Matrix3::Multiply(alias, b, alias);
    ExpectMatrixNear(alias, expected, 0.0f);
}

TEST(Matrix3, SetRectMapsUnitSquareOntoRectangle) {
    Matrix3 m;
    // The arguments are width, height, left and top. The unit square is centred on the origin, so
    // the matrix scales by the size and moves to the rectangle's centre, here (50, 25).
    m.SetRect(100, 50, 0, 0);
    Vector2 p = Matrix3::TransformPoint(m, {-0.5f, -0.5f});
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = Matrix3::TransformPoint(m, {0.5f, 0.5f});
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);

    // An odd size keeps its half pixel, so the rectangle still starts at its corner.
    m.SetRect(33, 7, -4, 10);
    // The centre is -4 + 33 / 2 = 12.5 across and 10 + 7 / 2 = 13.5 down. Going half a size either
    // way gives -4 to 29 and 10 to 17; a centre rounded to whole pixels would shift both edges.
    p = Matrix3::TransformPoint(m, {-0.5f, -0.5f});
    EXPECT_FLOAT_EQ(p.x, -4.0f);
    EXPECT_FLOAT_EQ(p.y, 10.0f);
    p = Matrix3::TransformPoint(m, {0.5f, 0.5f});
    EXPECT_FLOAT_EQ(p.x, 29.0f);
    EXPECT_FLOAT_EQ(p.y, 17.0f);
}

TEST(Matrix3, InvertRoundTripsAndRefusesNearSingular) {
    // Scales, then rotates, then moves. The determinant is 2 * 0.5 = 1, far from the limit at
    // which Invert refuses.
    const Matrix3 m =
        Matrix3::Multiply(Matrix3::Translation(12, -3), Matrix3::Multiply(Rotation(0.7f), Scale(2, 0.5f)));
    Matrix3 inverse;
    ASSERT_TRUE(Matrix3::Invert(m, inverse));
    ExpectMatrixNear(Matrix3::Multiply(m, inverse), Matrix3::Identity());
    const Vector2 p = Matrix3::TransformPoint(m, {3, 4});
    const Vector2 back = Matrix3::TransformPoint(inverse, p);
    // The bound is wider than kEps because the point passes through two matrices and picks up
    // rounding in both.
    EXPECT_NEAR(back.x, 3.0f, 1e-4f);
    EXPECT_NEAR(back.y, 4.0f, 1e-4f);

    // In place.
    Matrix3 same = m;
    ASSERT_TRUE(Matrix3::Invert(same, same));
    ExpectMatrixNear(same, inverse);

    // Determinant 1e-7: refused, output untouched.
    const Matrix3 tiny = Scale(1e-7f, 1.0f);
    Matrix3 out = Matrix3::Translation(9, 9);
    EXPECT_FALSE(Matrix3::Invert(tiny, out));
    ExpectMatrixNear(out, Matrix3::Translation(9, 9), 0.0f);
}

TEST(Matrix3, IsAxisAligned) {
    struct Case {
        const char* name;
        Matrix3 m;
        bool aligned;
    };
    // An element may be off by 0.0005 and still count as one. The test is stricter than its name
    // says: a scale of 2 or a shift of half a pixel keeps edges parallel to the axes, yet both are
    // refused.
    Matrix3 nearlyOne = Matrix3::Translation(3, 4);
    nearlyOne.m[0][0] = 1.0005f;
    const Case cases[] = {
        {"identity", Matrix3::Identity(), true},
        {"whole translation", Matrix3::Translation(10, -3), true},
        {"half-pixel translation", Matrix3::Translation(10.5f, 0), false},
        {"scaled", Scale(2, 1), false},
        {"rotated", Rotation(0.1f), false},
        {"within tolerance", nearlyOne, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Matrix3::IsAxisAligned(c.m), c.aligned) << c.name;
}

TEST(Matrix3, FromAxisAngleMatchesPlaneRotation) {
    // About z, the 3 x 3 rotation is the 2-D rotation of SetRotation.
    ExpectMatrixNear(Matrix3::FromAxisAngle({0, 0, 1}, 0.6f), Rotation(0.6f));
    // About x by a quarter turn: y goes to z.
    const Matrix3 r = Matrix3::FromAxisAngle({1, 0, 0}, kPi / 2);
    // Row 1 holds the image of the y axis, so a 1 in column 2 means that y turns into +z. Row 2
    // sends z to -y.
    EXPECT_NEAR(r.m[1][2], 1.0f, kEps);
    EXPECT_NEAR(r.m[2][1], -1.0f, kEps);
    EXPECT_NEAR(r.m[0][0], 1.0f, kEps);
}

TEST(Vector3, CrossAndNormalize) {
    const Vector3 z = Vector3::Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(z.x, 0.0f);
    EXPECT_FLOAT_EQ(z.y, 0.0f);
    EXPECT_FLOAT_EQ(z.z, 1.0f);

    Vector3 v{3, 0, 4};
    // Normalize returns the reciprocal of the old length, not the length: (3, 0, 4) is 5 long, so
    // the result is 1 / 5 = 0.2.
    EXPECT_FLOAT_EQ(v.Normalize(), 0.2f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);

    // A vector this short has no dependable direction. It becomes zero and the returned factor is
    // 0, so a caller who divides by that factor must check it first.
    Vector3 tiny{0, 0, 0.000001f};
    EXPECT_EQ(tiny.Normalize(), 0.0f);
    EXPECT_EQ(tiny.z, 0.0f);
    const Vector3 copy = Vector3::Normalize(Vector3{0, 0, 0.000001f});
    EXPECT_EQ(copy.z, 0.0f);
}

TEST(Matrix4, SetMultiplyInvertTransform) {
    // Set takes columns and stores rows.
    float columns[16];
    for (int i = 0; i < 16; ++i) columns[i] = static_cast<float>(i);
    Matrix4 m;
    m.Set(columns);
    // Element m[r][c] comes from columns[4 * c + r]: m[0][1] is entry 4, m[1][0] entry 1 and
    // m[3][2] entry 4 * 2 + 3 = 11.
    EXPECT_EQ(m.m[0][1], 4.0f);
    EXPECT_EQ(m.m[1][0], 1.0f);
    EXPECT_EQ(m.m[3][2], 11.0f);

    Matrix4 t = Matrix4::Identity();
    t.m[3][0] = 5;
    t.m[3][1] = -2;
    t.m[3][2] = 1;
    Matrix4 s = Matrix4::Identity();
    s.m[0][0] = 2;
    s.m[1][1] = 3;
    s.m[2][2] = 4;
    // a * b applies a first: scale, then translate.
    const Vector4 p = Vector4::Transform({1, 1, 1, 1}, Matrix4::Multiply(s, t));
    // (1, 1, 1) scales to (2, 3, 4) and moves by (5, -2, 1) to (7, 1, 5). Translating first would
    // give 12 for x.
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);

    const Matrix4 st = Matrix4::Multiply(s, t);
    ExpectMatrixNear(Matrix4::Multiply(st, Matrix4::Invert(st)), Matrix4::Identity());
}

TEST(Matrix4, Projections) {
    // The frustum puts the near plane at depth -1 and the far plane at +1.
    const Matrix4 f = Matrix4::Frustum(-1, 1, -1, 1, 1, 100);
    // Depth is known only after dividing by w, because the frustum is a perspective projection.
    Vector4 nearPoint = Vector4::Transform({0, 0, 1, 1}, f);
    Vector4 farPoint = Vector4::Transform({0, 0, 100, 1}, f);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, kEps);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, kEps);

    // A 90 degree field of view at aspect 1 is the frustum of half-width near.
    ExpectMatrixNear(Matrix4::PerspectiveFov(90, 1, 2, 50), Matrix4::Frustum(-2, 2, -2, 2, 2, 50));

    // Takes full width and height, so the corner at half of each maps to 1. Depth runs from 0 at
    // the near plane to 1 at the far plane, unlike the -1 to 1 of the frustum.
    const Matrix4 o = Matrix4::Ortho(200, 100, 1, 11);
    const Vector4 corner = Vector4::Transform({100, 50, 11, 1}, o);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.z, 1.0f);
    EXPECT_FLOAT_EQ(Vector4::Transform({0, 0, 1, 1}, o).z, 0.0f);

    // Looking from (0, 0, -10) at the origin: the origin ends 10 ahead on z.
    const Matrix4 view = Matrix4::LookAt({0, 0, 0}, {0, 0, -10}, {0, 1, 0});
    const Vector4 origin = Vector4::Transform({0, 0, 0, 1}, view);
    EXPECT_NEAR(origin.x, 0.0f, kEps);
    EXPECT_NEAR(origin.y, 0.0f, kEps);
    EXPECT_NEAR(origin.z, 10.0f, kEps);
    // Left-handed: +x stays +x.
    EXPECT_NEAR(Vector4::Transform({1, 0, 0, 1}, view).x, 1.0f, kEps);
}

TEST(Quaternion, MatrixConversionsAndProduct) {
    // The three branches of FromMatrix against matrices whose result is known.
    struct Case {
        const char* name;
        Matrix3 m;
        Quaternion q;
    };
    // A half turn has w = 0, so the vector part cannot be found by dividing by w and has to come
    // from the largest diagonal element. For halfX, x = sqrt(1 + 1 + 1 + 1) / 2 = 1.
    Matrix3 halfX;  // half turn about x: largest diagonal element is m00
    halfX.m[0][0] = 1;
    halfX.m[1][1] = -1;
    halfX.m[2][2] = -1;
    Matrix3 halfY;
    halfY.m[0][0] = -1;
    halfY.m[1][1] = 1;
    halfY.m[2][2] = -1;
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"identity", Matrix3::Identity(), {0, 0, 0, 1}},
        {"quarter about z", Matrix3::FromAxisAngle({0, 0, 1}, kPi / 2), {0, 0, h, h}},
        {"half about x", halfX, {1, 0, 0, 0}},
        {"half about y", halfY, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion q = Quaternion::FromMatrix(c.m);
        EXPECT_NEAR(q.x, c.q.x, kEps);
        EXPECT_NEAR(q.y, c.q.y, kEps);
        EXPECT_NEAR(q.z, c.q.z, kEps);
        EXPECT_NEAR(q.w, c.q.w, kEps);
    }

    // ToMatrix writes the 3 x 3 part only.
    Matrix4 out;
    // Marks two elements outside the 3 x 3 part, to see that they survive the call.
    out.m[3][3] = 42.0f;
    out.m[0][3] = 7.0f;
    Quaternion{0, 0, h, h}.ToMatrix(out);
    // The sine has the opposite sign to the matrix that FromMatrix turned into this same
    // quaternion above, where m[0][1] is +1. Chaining the two conversions therefore transposes a
    // rotation.
    EXPECT_NEAR(out.m[0][1], -1.0f, kEps);
    EXPECT_NEAR(out.m[1][0], 1.0f, kEps);
    EXPECT_NEAR(out.m[2][2], 1.0f, kEps);
    EXPECT_EQ(out.m[3][3], 42.0f);
    EXPECT_EQ(out.m[0][3], 7.0f);

    // Two quarter turns about z make a half turn; Multiply(a, b) is b * a.
    const Quaternion quarter{0, 0, h, h};
    const Quaternion half = Quaternion::Multiply(quarter, quarter);
    EXPECT_NEAR(half.z, 1.0f, kEps);
    EXPECT_NEAR(half.w, 0.0f, kEps);
    // Two turns about different axes do not commute, which makes the order visible: only the sign
    // of y differs between the two products, 0.5 against -0.5.
    const Quaternion qx{h, 0, 0, h};
    const Quaternion ab = Quaternion::Multiply(qx, quarter);  // quarter * qx
    EXPECT_NEAR(ab.w, 0.5f, kEps);
    EXPECT_NEAR(ab.x, 0.5f, kEps);
    EXPECT_NEAR(ab.y, 0.5f, kEps);
    EXPECT_NEAR(ab.z, 0.5f, kEps);
    const Quaternion ba = Quaternion::Multiply(quarter, qx);  // qx * quarter
    EXPECT_NEAR(ba.y, -0.5f, kEps);
}
