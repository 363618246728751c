// The tree builder: splitting a triangle by a plane, classifying triangles
// into lists, and building whole trees from triangle lists.

#include "engine/core/Math.h"
#include "engine/effects/BspTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tnx;

namespace {

// The plane y = 0 with its positive side at y > 0.
const Plane Y_PLANE(Vector3(0, 1, 0), 0.0f);

// Attributes that are affine in the position, so that any attribute of a
// cut point interpolated by the cut's own factor equals the function at
// the cut point.
ColorRGB ColorAt(const Vector3& p) { return ColorRGB(p.x + 0.5f, 2.0f * p.y, p.z - p.x); }
Vector2 TextureAt(const Vector3& p) { return Vector2(p.x + p.z, p.y - 3.0f * p.z); }

BspTriangle WithAttributes(const Vector3& a, const Vector3& b, const Vector3& c)
{
    BspTriangle triangle;
    triangle.positions = {a, b, c};
    triangle.normals = std::array<Vector3, 3>{Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(1, 0, 0)};
    triangle.colors = std::array<ColorRGB, 3>{ColorAt(a), ColorAt(b), ColorAt(c)};
    triangle.textures = std::array<Vector2, 3>{TextureAt(a), TextureAt(b), TextureAt(c)};
    return triangle;
}

Vector3 NormalOf(const BspTriangle& t)
{
    return (t.positions[1] - t.positions[0]).Cross(t.positions[2] - t.positions[0]);
}

float Area(const BspTriangle& t) { return 0.5f * NormalOf(t).Length(); }

BspTriangle Plain(const Vector3& a, const Vector3& b, const Vector3& c)
{
    BspTriangle triangle;
    triangle.positions = {a, b, c};
    return triangle;
}

// A tree node's plane built from a triangle, as the builder builds it.
Plane PlaneOf(const BspTriangle& t) { return Plane(t.positions[0], t.positions[1], t.positions[2]); }

bool SamePlane(const Plane& a, const Plane& b) { return a.normal == b.normal && a.constant == b.constant; }

} // namespace

// One row per sign row of the split table, reached directly and through
// the renaming of the vertex pairs, and a vertex within 1e-6 of the plane.
TEST(BspTreeSplit, PiecesLieOnTheirSideKeepTheWindingAreaAndAttributes)
{
    struct Row {
        const char* what;
        float y0, y1, y2;
        std::size_t positivePieces, negativePieces;
    };
    const Row rows[] = {
        {"d0 > 0, d2 > 0", 1.0f, -1.0f, 1.0f, 2, 1},
        {"d0 > 0, d2 < 0", 1.0f, -1.5f, -0.5f, 1, 2},
        {"d0 > 0, d2 = 0", 1.0f, -1.0f, 0.0f, 1, 1},
        {"d0 < 0, d2 > 0", -1.0f, 1.0f, 2.0f, 2, 1},
        {"d0 < 0, d2 < 0", -1.0f, 1.0f, -2.0f, 1, 2},
        {"d0 < 0, d2 = 0", -1.0f, 2.0f, 0.0f, 1, 1},
        {"pair (2, 0) first", 1.0f, 2.0f, -1.0f, 2, 1},
        {"pair (1, 2) first", 0.0f, 1.0f, -1.0f, 1, 1},
        {"a vertex within 1e-6 of the plane", 5e-7f, 1.0f, -1.0f, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BspTree tree;
        tree.SetModelPlane(Y_PLANE);
        const BspTriangle triangle =
            WithAttributes(Vector3(0.0f, row.y0, 0.25f), Vector3(2.0f, row.y1, -0.5f), Vector3(1.0f, row.y2, 1.0f));
        BspTriangleList positive, negative, coplanar;
        tree.ClassifyTriangle(triangle, positive, negative, coplanar);
        EXPECT_EQ(positive.size(), row.positivePieces);
        EXPECT_EQ(negative.size(), row.negativePieces);
        EXPECT_TRUE(coplanar.empty());

        const Vector3 normal = NormalOf(triangle);
        float area = 0.0f;
        for (const auto* list : {&positive, &negative}) {
            const float side = list == &positive ? 1.0f : -1.0f;
            for (const BspTriangle& piece : *list) {
                area += Area(piece);
                EXPECT_GT(NormalOf(piece).Dot(normal), 0.0f) << "a piece turned over";
                ASSERT_TRUE(piece.normals && piece.colors && piece.textures);
                for (std::size_t i = 0; i < 3; ++i) {
                    const Vector3& p = piece.positions[i];
                    EXPECT_GE(side * p.y, -1e-5f) << "a corner on the wrong side";
                    EXPECT_NEAR((*piece.normals)[i].Length(), 1.0f, 1e-5f);
                    const ColorRGB expected = ColorAt(p);
                    const ColorRGB& color = (*piece.colors)[i];
                    EXPECT_NEAR(color.r, expected.r, 1e-5f);
                    EXPECT_NEAR(color.g, expected.g, 1e-5f);
                    EXPECT_NEAR(color.b, expected.b, 1e-5f);
                    EXPECT_NEAR((*piece.textures)[i].x, TextureAt(p).x, 1e-5f);
                    EXPECT_NEAR((*piece.textures)[i].y, TextureAt(p).y, 1e-5f);
                }
            }
        }
        EXPECT_NEAR(area, Area(triangle), 1e-5f * Area(triangle));
    }
}

TEST(BspTreeSplit, TheWorkedTriangleIsCutAtTheOriginAndAtAHalf)
{
    BspTree tree;
    tree.SetModelPlane(Y_PLANE);
    const Vector3 v0(0, -1, 0), v1(0, 1, 0), v2(1, 1, 0);
    BspTriangleList positive, negative, coplanar;
    tree.ClassifyTriangle(Plain(v0, v1, v2), positive, negative, coplanar);
    const Vector3 p01(0, 0, 0), p02(0.5f, 0, 0);
    // Inserted at the front in table order: the last piece comes first.
    ASSERT_EQ(positive.size(), 2u);
    EXPECT_EQ(positive[0].positions, (std::array<Vector3, 3>{p01, v2, p02}));
    EXPECT_EQ(positive[1].positions, (std::array<Vector3, 3>{p01, v1, v2}));
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_EQ(negative[0].positions, (std::array<Vector3, 3>{p01, p02, v0}));
    // A triangle without attributes gives pieces without them.
    EXPECT_FALSE(positive[0].normals || positive[0].colors || positive[0].textures);
}

TEST(BspTreeSplit, WholeTrianglesGoToTheFrontOfTheirList)
{
    BspTree tree;
    tree.SetModelPlane(Y_PLANE);
    BspTriangleList positive, negative, coplanar;
    const BspTriangle above = Plain({0, 1, 0}, {1, 2, 0}, {0, 0, 1}); // one vertex on the plane
    const BspTriangle below = Plain({0, -1, 0}, {1, -2, 0}, {0, -1, 1});
    const BspTriangle flat = Plain({0, 1e-7f, 0}, {1, -1e-7f, 0}, {0, 0, 1});
    const BspTriangle above2 = Plain({5, 1, 0}, {6, 1, 0}, {5, 1, 1});
    for (const BspTriangle* t : {&above, &below, &flat, &above2})
        tree.ClassifyTriangle(*t, positive, negative, coplanar);
    ASSERT_EQ(positive.size(), 2u);
    EXPECT_EQ(positive[0].positions, above2.positions);
    EXPECT_EQ(positive[1].positions, above.positions);
    ASSERT_EQ(negative.size(), 1u);
    ASSERT_EQ(coplanar.size(), 1u);
    EXPECT_EQ(coplanar[0].positions, flat.positions);
}

TEST(BspTreeBuild, ListsOfTrianglesBuildTheExpectedNodes)
{
    // One triangle: a leaf with that triangle's plane.
    {
        const BspTriangle only = Plain({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
        BspTriangleList list = {only};
        RefPointer<BspTree> tree(new BspTree(list));
        EXPECT_TRUE(list.empty()) << "the list is consumed";
        EXPECT_TRUE(SamePlane(tree->GetModelPlane(), PlaneOf(only)));
        EXPECT_EQ(tree->GetModelPlane().normal, Vector3(0, 0, 1));
        EXPECT_EQ(tree->GetModelPlane().constant, 1.0f);
        EXPECT_EQ(tree->GetPositiveChild(), nullptr);
        EXPECT_EQ(tree->GetNegativeChild(), nullptr);
        ASSERT_EQ(tree->GetCoplanarTriangles().size(), 1u);
    }
    // An empty list: a leaf with the zero plane.
    {
        BspTriangleList list;
        RefPointer<BspTree> tree(new BspTree(list));
        EXPECT_EQ(tree->GetModelPlane().normal, Vector3::ZERO);
        EXPECT_EQ(tree->GetModelPlane().constant, 0.0f);
        EXPECT_EQ(tree->GetUsed(), 0);
        EXPECT_TRUE(tree->GetCoplanarTriangles().empty());
    }
    // The root's plane is z = 0 (normal +z). Two triangles above, one below,
    // one in the plane.
    const BspTriangle root = Plain({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const BspTriangle above1 = Plain({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    const BspTriangle below = Plain({0, 0, -1}, {0, 1, -1}, {1, 0, -1});
    const BspTriangle inPlane = Plain({5, 5, 0}, {6, 5, 0}, {5, 6, 0});
    const BspTriangle above2 = Plain({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    BspTriangleList list = {root, above1, below, inPlane, above2};
    RefPointer<BspTree> tree(new BspTree(list));
    EXPECT_TRUE(SamePlane(tree->GetModelPlane(), PlaneOf(root)));
    // The node's coplanar triangles: the later ones in front of its own.
    ASSERT_EQ(tree->GetCoplanarTriangles().size(), 2u);
    EXPECT_EQ(tree->GetCoplanarTriangles()[0].positions, inPlane.positions);
    EXPECT_EQ(tree->GetCoplanarTriangles()[1].positions, root.positions);

    // The positive child's plane comes from the last triangle that went
    // positive; the first one then lies on that child's negative side.
    auto* positive = tree->GetPositiveChild()->CastTo<BspTree>();
    ASSERT_NE(positive, nullptr);
    EXPECT_TRUE(SamePlane(positive->GetModelPlane(), PlaneOf(above2)));
    EXPECT_EQ(positive->GetPositiveChild(), nullptr);
    auto* under = positive->GetNegativeChild()->CastTo<BspTree>();
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(SamePlane(under->GetModelPlane(), PlaneOf(above1)));
    EXPECT_EQ(under->GetUsed(), 0);

    auto* negative = tree->GetNegativeChild()->CastTo<BspTree>();
    ASSERT_NE(negative, nullptr);
    EXPECT_TRUE(SamePlane(negative->GetModelPlane(), PlaneOf(below)));
    EXPECT_EQ(negative->GetUsed(), 0);
    ASSERT_EQ(negative->GetCoplanarTriangles().size(), 1u);

    // Building again replaces the tree below the node.
    BspTriangleList again = {below};
    tree->CreateTree(again);
    EXPECT_TRUE(SamePlane(tree->GetModelPlane(), PlaneOf(below)));
    EXPECT_EQ(tree->GetUsed(), 0);
    EXPECT_EQ(tree->GetCoplanarTriangles().size(), 1u);
}

TEST(BspTreeBuild, AClosedConvexMeshOfAThousandTrianglesBuildsAChainAndIsFreed)
{
    // A double pyramid over a regular 500-gon, faces wound outward: every
    // face has all others behind it, so the tree is a chain of negative
    // children as long as the list.
    constexpr int sides = 500;
    const Vector3 top(0, 0, 1), bottom(0, 0, -1);
    auto rim = [](int i) {
        const float angle = Math::TWO_PI * static_cast<float>(i % sides) / sides;
        return Vector3(std::cos(angle), std::sin(angle), 0.0f);
    };
    BspTriangleList list;
    for (int i = 0; i < sides; ++i) {
        list.push_back(Plain(rim(i), rim(i + 1), top));
        list.push_back(Plain(rim(i + 1), rim(i), bottom));
    }
    const std::int64_t liveBefore = Object::GetLiveCount();
    {
        RefPointer<BspTree> tree(new BspTree(list));
        int depth = 1;
        BspNode* node = tree.get();
        for (; node->GetNegativeChild(); ++depth) {
            ASSERT_EQ(node->GetPositiveChild(), nullptr);
            node = node->GetNegativeChild()->CastTo<BspNode>();
            ASSERT_NE(node, nullptr);
        }
        EXPECT_EQ(depth, 2 * sides);
        // A point inside the mesh walks the whole chain down to its end.
        tree->UpdateWorld(0.0f, true);
        EXPECT_EQ(tree->GetContainingNode(Vector3::ZERO), node);
    }
    EXPECT_EQ(Object::GetLiveCount(), liveBefore);
}
