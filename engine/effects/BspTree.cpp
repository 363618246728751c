#include "engine/effects/BspTree.h"

#include <utility>
#include <vector>

namespace Tnx {

TNX_IMPLEMENT_TYPE(BspTree, BspNode)

namespace {

constexpr float ON_PLANE = 1e-6f;

// One corner of a triangle with whatever attributes the triangle carries.
struct Corner {
    Vector3 position;
    Vector3 normal;
    ColorRGB color;
    Vector2 texture;
};

Corner CornerOf(const BspTriangle& triangle, int i)
{
    const auto at = static_cast<std::size_t>(i);
    Corner corner{triangle.positions[at], Vector3::ZERO, ColorRGB(), Vector2()};
    if (triangle.normals) corner.normal = (*triangle.normals)[at];
    if (triangle.colors) corner.color = (*triangle.colors)[at];
    if (triangle.textures) corner.texture = (*triangle.textures)[at];
    return corner;
}

} // namespace

BspTree::BspTree(BspTriangleList& triangles) { CreateTree(triangles); }

void BspTree::CreateTree(BspTriangleList& triangles)
{
    struct Work {
        BspTree* node; // held by its parent's slot (the root by the caller)
        BspTriangleList triangles;
    };
    std::vector<Work> work;
    work.push_back({this, std::move(triangles)});
    triangles.clear();
    while (!work.empty()) {
        Work next = std::move(work.back());
        work.pop_back();
        BspTree& node = *next.node;
        node.SetPositiveChild(nullptr);
        node.SetNegativeChild(nullptr);
        node.m_coplanarTriangles.clear();
        if (next.triangles.empty()) {
            node.m_modelPlane = Plane();
            continue;
        }
        BspTriangleList positive;
        BspTriangleList negative;
        node.BuildNode(next.triangles, positive, negative);
        if (!positive.empty()) {
            auto* child = new BspTree;
            node.SetPositiveChild(child);
            work.push_back({child, std::move(positive)});
        }
        if (!negative.empty()) {
            auto* child = new BspTree;
            node.SetNegativeChild(child);
            work.push_back({child, std::move(negative)});
        }
    }
}

void BspTree::BuildNode(BspTriangleList& triangles, BspTriangleList& positive, BspTriangleList& negative)
{
    BspTriangleList coplanar;
    coplanar.push_front(std::move(triangles.front()));
    triangles.pop_front();
    const std::array<Vector3, 3>& p = coplanar.front().positions;
    m_modelPlane = Plane(p[0], p[1], p[2]);
    while (!triangles.empty()) {
        ClassifyTriangle(triangles.front(), positive, negative, coplanar);
        triangles.pop_front();
    }
    m_coplanarTriangles.assign(std::make_move_iterator(coplanar.begin()), std::make_move_iterator(coplanar.end()));
}

void BspTree::ClassifyTriangle(const BspTriangle& triangle, BspTriangleList& positive, BspTriangleList& negative,
                               BspTriangleList& coplanar) const
{
    float distances[3];
    bool anyPositive = false;
    bool anyNegative = false;
    for (int i = 0; i < 3; ++i) {
        float& d = distances[i];
        d = m_modelPlane.normal.Dot(triangle.positions[static_cast<std::size_t>(i)]) - m_modelPlane.constant;
        if (d > ON_PLANE) {
            anyPositive = true;
        } else if (d < -ON_PLANE) {
            anyNegative = true;
        } else {
            d = 0.0f; // NaN too
        }
    }
    if (anyPositive && anyNegative) {
        // The first pair with opposite signs, in the order (0, 1), (2, 0), (1, 2).
        if (distances[0] * distances[1] < 0.0f) {
            SplitTriangle(0, 1, 2, triangle, distances, positive, negative);
        } else if (distances[2] * distances[0] < 0.0f) {
            SplitTriangle(2, 0, 1, triangle, distances, positive, negative);
        } else {
            SplitTriangle(1, 2, 0, triangle, distances, positive, negative);
        }
    } else if (anyPositive) {
        positive.push_front(triangle);
    } else if (anyNegative) {
        negative.push_front(triangle);
    } else {
        coplanar.push_front(triangle);
    }
}

namespace {

// The split table, one row per sign of d0 (> 0, < 0) and d2 (> 0, < 0, 0).
// Corners: the split triangle's V0, V1, V2, the cut point P01 on the edge
// V0 -> V1, and the row's second cut point (if any) on the edge from
// corner `from` to corner `to`. Pieces are listed in insertion order, the
// positive ones first; each keeps the split triangle's winding.
enum SplitCorner { V0, V1, V2, P01, CUT };
struct SplitRow {
    int from, to;
    int positiveCount;
    SplitCorner positive[2][3];
    int negativeCount;
    SplitCorner negative[2][3];
};
// clang-format off
constexpr SplitRow SPLIT_ROWS[6] = {
    // d0 > 0, d2 > 0: the second cut is P12.
    {V1, V2, 2, {{P01, CUT, V0}, {CUT, V2, V0}}, 1, {{P01, V1, CUT}}},
    // d0 > 0, d2 < 0: P20.
    {V2, V0, 1, {{P01, CUT, V0}}, 2, {{P01, V1, V2}, {P01, V2, CUT}}},
    // d0 > 0, d2 = 0.
    {-1, -1, 1, {{P01, V2, V0}}, 1, {{P01, V1, V2}}},
    // d0 < 0, d2 > 0: P02.
    {V0, V2, 2, {{P01, V1, V2}, {P01, V2, CUT}}, 1, {{P01, CUT, V0}}},
    // d0 < 0, d2 < 0: P21.
    {V2, V1, 1, {{P01, V1, CUT}}, 2, {{V0, P01, CUT}, {V0, CUT, V2}}},
    // d0 < 0, d2 = 0.
    {-1, -1, 1, {{P01, V1, V2}}, 1, {{P01, V2, V0}}},
};
// clang-format on

// The point where the edge from a to b meets the plane, measured from a,
// with the attributes interpolated by the same factor.
Corner Cut(const Corner& a, float da, const Corner& b, float db)
{
    const float t = da / (da - db);
    Corner p{a.position + (b.position - a.position) * t, a.normal + (b.normal - a.normal) * t,
             a.color + t * (b.color - a.color), a.texture + (b.texture - a.texture) * t};
    p.normal.Unitize(1e-6f);
    return p;
}

} // namespace

void BspTree::SplitTriangle(int i0, int i1, int i2, const BspTriangle& triangle, const float distances[3],
                            BspTriangleList& positive, BspTriangleList& negative)
{
    Corner corners[5] = {CornerOf(triangle, i0), CornerOf(triangle, i1), CornerOf(triangle, i2)};
    const float d[3] = {distances[i0], distances[i1], distances[i2]};
    const SplitRow& row = SPLIT_ROWS[(d[0] > 0.0f ? 0 : 3) + (d[2] > 0.0f ? 0 : (d[2] < 0.0f ? 1 : 2))];
    corners[P01] = Cut(corners[V0], d[0], corners[V1], d[1]);
    if (row.from >= 0) corners[CUT] = Cut(corners[row.from], d[row.from], corners[row.to], d[row.to]);

    auto add = [&](BspTriangleList& list, const SplitCorner(&piece)[3]) {
        const Corner& a = corners[piece[0]];
        const Corner& b = corners[piece[1]];
        const Corner& c = corners[piece[2]];
        const Vector3 normals[3] = {a.normal, b.normal, c.normal};
        const ColorRGB colors[3] = {a.color, b.color, c.color};
        const Vector2 textures[3] = {a.texture, b.texture, c.texture};
        AddTriangle(list, a.position, b.position, c.position, triangle.normals ? normals : nullptr,
                    triangle.colors ? colors : nullptr, triangle.textures ? textures : nullptr);
    };
    for (int i = 0; i < row.positiveCount; ++i) add(positive, row.positive[i]);
    for (int i = 0; i < row.negativeCount; ++i) add(negative, row.negative[i]);
}

void BspTree::AddTriangle(BspTriangleList& list, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                          const Vector3* normals, const ColorRGB* colors, const Vector2* textures)
{
    BspTriangle& triangle = list.emplace_front();
    triangle.positions = {p0, p1, p2};
    if (normals) triangle.normals = std::array<Vector3, 3>{normals[0], normals[1], normals[2]};
    if (colors) triangle.colors = std::array<ColorRGB, 3>{colors[0], colors[1], colors[2]};
    if (textures) triangle.textures = std::array<Vector2, 3>{textures[0], textures[1], textures[2]};
}

} // namespace Tnx
