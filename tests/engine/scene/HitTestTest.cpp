#include "SceneTestSupport.h"

#include <cmath>

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

constexpr float kHalfPi = 1.57079633f;

class HitTestTest : public SceneTest {};

void ExpectPoint(const Vector2& p, float x, float y) {
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

}  // namespace

TEST_F(HitTestTest, LocalMatrixScalesAndRotatesAboutTheRegistrationPoint) {
    TestLeaf* leaf = AddLeaf(root.get(), u"leaf", 1, 1);
    leaf->SetRotation(kHalfPi);
    leaf->SetRegistrationPoint(10, 0);
    Vector2 p{10, 0};
    leaf->LocalToGlobal(p);
    ExpectPoint(p, 0, 0);
    p = Vector2{20, 0};
    leaf->LocalToGlobal(p);
    ExpectPoint(p, 0, 10);
    EXPECT_NEAR(leaf->LocalToGlobalX(20), 0.0f, 1e-4f);
    EXPECT_NEAR(leaf->LocalToGlobalY(5), -10.0f, 1e-4f);  // the point (0, 5) goes to (-5, -10)

    // Three nested levels with scale, rotation, registration and position: there and back.
    Instance_Movie* a = Movie(root->CreateEmptyInstance(u"a"));
    a->SetPosition(100, 50);
    a->SetScale(2, 0.5f);
    Instance_Movie* b = Movie(a->CreateEmptyInstance(u"b"));
    b->SetRotation(0.7f);
    b->SetRegistrationPoint(3, -4);
    Instance_Movie* c = Movie(b->CreateEmptyInstance(u"c"));
    c->SetPosition(-7, 9);
    c->SetScale(-1.5f, 3);
    for (const Vector2 start : {Vector2{0, 0}, Vector2{12.5f, -3}, Vector2{-40, 80}}) {
        Vector2 q = start;
        c->LocalToGlobal(q);
        c->GlobalToLocal(q);
        ExpectPoint(q, start.x, start.y);
    }
    Vector2 g{0, 0};
    a->LocalToGlobal(g);
    ExpectPoint(g, 100, 50);
    EXPECT_NEAR(a->GlobalToLocalX(110), 5.0f, 1e-4f);
}

// Hits under rotation, scale and a registration point: a movie at (100, 50), rotated by pi/2,
// scaled by 2 about (5, 5), holding a 20 x 10 picture with a transparent column 10 <= x < 12.
TEST_F(HitTestTest, TableOfPointsUnderTransform) {
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    m->SetPosition(100, 50);
    m->SetRotation(kHalfPi);
    m->SetScale(2, 2);
    m->SetRegistrationPoint(5, 5);
    TestLeaf* leaf = AddLeaf(m, u"pic", 20, 10);
    leaf->opaque = [](float x, float) { return !(x >= 10 && x < 12); };
    // A global point (gx, gy) is the picture's (px, py) = ((gy - 40) / 2, (110 - gx) / 2).
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {100, 50, true},        // (5, 5)
        {109.9f, 40.1f, true},  // (0.05, 0.05)
        {90.1f, 79.9f, true},   // (19.95, 9.95)
        {89.9f, 60, false},     // (10, 10.05)
        {100, 62, false},       // (11, 5): transparent
        {100, 64.5f, true},     // (12.25, 5)
        {112, 50, false},       // (5, -1)
        {300, 300, false},
    };
    for (const Case& c : cases) {
        const Handle_IMovie hit = m->GetInstanceAt(Vector2{c.x, c.y});
        EXPECT_EQ(hit.IsValid(), c.hit) << c.x << ", " << c.y;
        if (c.hit) {
            EXPECT_EQ(hit, m->GetHandle());
        }
    }
    // Bounds in global space.
    float x0, y0, x1, y1;
    m->GetBounds(x0, y0, x1, y1);
    EXPECT_NEAR(x0, 90, 1e-3f);
    EXPECT_NEAR(x1, 110, 1e-3f);
    EXPECT_NEAR(y0, 40, 1e-3f);
    EXPECT_NEAR(y1, 80, 1e-3f);
}

TEST_F(HitTestTest, NegativeLocalPointMissesAnImage) {
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    TestLeaf* leaf = AddLeaf(m, u"pic", 10, 10);
    leaf->SetClipRect(-10, -10, 20, 20);
    EXPECT_FALSE(m->GetInstanceAt(Vector2{-5, 3}).IsValid());
    EXPECT_TRUE(m->GetInstanceAt(Vector2{5, 3}).IsValid());
}

TEST_F(HitTestTest, ListsCollectEachMovieOnce) {
    Instance_Movie* outer = Movie(root->CreateEmptyInstance(u"outer"));
    Instance_Movie* inner = Movie(outer->CreateEmptyInstance(u"inner"));
    AddLeaf(inner, u"a", 10, 10);
    AddLeaf(inner, u"b", 10, 10);
    AddLeaf(outer, u"c", 10, 10);
    std::vector<Handle_IMovie> hits;
    EXPECT_EQ(outer->HitTest(Vector2{5, 5}, false, false, nullptr), outer->GetHandle());  // c on top
    outer->HitTest(Vector2{5, 5}, false, false, &hits);
    // c's movie first (topmost), then inner's movie, each once.
    EXPECT_EQ(hits, (std::vector<Handle_IMovie>{outer->GetHandle(), inner->GetHandle()}));
    hits.clear();
    inner->HitTest(Vector2{5, 5}, false, false, &hits);
    EXPECT_EQ(hits, (std::vector<Handle_IMovie>{inner->GetHandle()}));

    // Input-only tests skip a subtree whose input is off; visibility is not consulted.
    inner->SetVisible(false);
    hits.clear();
    outer->HitTest(Vector2{5, 5}, false, true, &hits);
    EXPECT_EQ(hits.size(), 2u);
    inner->SetInputEnabled(false);
    hits.clear();
    outer->HitTest(Vector2{5, 5}, false, true, &hits);
    EXPECT_EQ(hits, (std::vector<Handle_IMovie>{outer->GetHandle()}));
}

TEST_F(HitTestTest, EmptyMoviesAndClipRects) {
    Instance_Movie* empty = Movie(root->CreateEmptyInstance(u"empty"));
    EXPECT_FALSE(root->HitTest(Vector2{0, 0}, true, false, nullptr).IsValid());
    empty->SetClipRect(0, 0, 50, 50);
    for (bool childless : {false, true}) {
        std::vector<Handle_IMovie> hits;
        EXPECT_EQ(empty->HitTest(Vector2{10, 10}, childless, false, &hits), empty->GetHandle());
        EXPECT_EQ(hits, (std::vector<Handle_IMovie>{empty->GetHandle()}));
        EXPECT_EQ(empty->HitTest(Vector2{10, 10}, childless, false, nullptr), empty->GetHandle());
    }
    // Left and top edges are inside, right and bottom edges outside.
    EXPECT_TRUE(empty->HitTest(Vector2{0, 0}, true, false, nullptr).IsValid());
    EXPECT_FALSE(empty->HitTest(Vector2{50, 10}, true, false, nullptr).IsValid());
    EXPECT_FALSE(empty->HitTest(Vector2{10, 50}, true, false, nullptr).IsValid());
}

TEST_F(HitTestTest, BoundsFollowChildrenAndParents) {
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    AddLeaf(m, u"a", 10, 10);
    TestLeaf* b = AddLeaf(m, u"b", 10, 10);
    b->SetX(100);
    EXPECT_FLOAT_EQ(m->GetWidth(), 110.0f);
    // Detaching a child refreshes the parent's cached bounds.
    m->RemoveChild(u"b");
    EXPECT_FLOAT_EQ(m->GetWidth(), 10.0f);
    // So does linking one, and a parent's scale doubles the global size.
    AddLeaf(m, u"c", 30, 5)->SetY(0);
    EXPECT_FLOAT_EQ(m->GetWidth(), 30.0f);
    Instance_Base* c = m->FindChild(u"c");
    m->SetScale(2, 2);
    EXPECT_FLOAT_EQ(c->GetWidth(), 60.0f);
    EXPECT_FLOAT_EQ(c->GetHeight(), 10.0f);
    c->SetPosition(5, 0);
    EXPECT_FLOAT_EQ(m->GetWidth(), 70.0f);
}

// A movie that holds only effects has nothing to bound: it is never hit and adds nothing to
// its parent's bounds.
TEST_F(HitTestTest, MovieOfEffectsOnlyHasNoBounds) {
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    AddLeaf(m, u"pic", 10, 10);
    Instance_Movie* holder = Movie(m->CreateEmptyInstance(u"holder"));
    holder->SetPosition(500, 500);
    holder->CreateChild(WString(), u"fx", true, TestEffect::StaticClass());
    EXPECT_FALSE(holder->HasBounds());
    EXPECT_FLOAT_EQ(holder->GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(m->GetWidth(), 10.0f);
    EXPECT_FLOAT_EQ(m->GetHeight(), 10.0f);
    EXPECT_FALSE(holder->HitTest(Vector2{500, 500}, true, false, nullptr).IsValid());
    EXPECT_FALSE(m->GetInstanceAt(Vector2{600, 600}).IsValid());
}

TEST_F(HitTestTest, CullingUsesGlobalBounds) {
    TestLeaf* leaf = AddLeaf(root.get(), u"a", 10, 10);
    EXPECT_FALSE(leaf->IsOffScreen());
    leaf->SetPosition(-11, 0);
    EXPECT_TRUE(leaf->IsOffScreen());
    leaf->SetPosition(1025, 0);
    EXPECT_TRUE(leaf->IsOffScreen());
    leaf->SetPosition(1024, 768);
    EXPECT_FALSE(leaf->IsOffScreen());
}
