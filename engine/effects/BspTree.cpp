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

void BspTree::SplitTriangle(int i0, int i1, int i2, const BspTriangle& triangle, const float distances[3],
                            BspTriangleList& positive, BspTriangleList& negative)
{
    const Corner v0 = CornerOf(triangle, i0);
    const Corner v1 = CornerOf(triangle, i1);
    const Corner v2 = CornerOf(triangle, i2);
    const float d0 = distances[i0];
    const float d1 = distances[i1];
    const float d2 = distances[i2];

    // The point where the edge from a to b meets the plane, measured from a.
    auto cut = [](const Corner& a, float da, const Corner& b, float db) {
        const float t = da / (da - db);
        Corner p{a.position + (b.position - a.position) * t, a.normal + (b.normal - a.normal) * t,
                 a.color + t * (b.color - a.color), a.texture + (b.texture - a.texture) * t};
        p.normal.Unitize(1e-6f);
        return p;
    };
    auto add = [&triangle](BspTriangleList& list, const Corner& a, const Corner& b, const Corner& c) {
        const Vector3 normals[3] = {a.normal, b.normal, c.normal};
        const ColorRGB colors[3] = {a.color, b.color, c.color};
        const Vector2 textures[3] = {a.texture, b.texture, c.texture};
        AddTriangle(list, a.position, b.position, c.position, triangle.normals ? normals : nullptr,
                    triangle.colors ? colors : nullptr, triangle.textures ? textures : nullptr);
    };

    const Corner p01 = cut(v0, d0, v1, d1);
    if (d0 > 0.0f) {
        if (d2 > 0.0f) {
            const Corner p12 = cut(v1, d1, v2, d2);
            add(positive, p01, p12, v0);
            add(positive, p12, v2, v0);
            add(negative, p01, v1, p12);
        } else if (d2 < 0.0f) {
            const Corner p20 = cut(v2, d2, v0, d0);
            add(positive, p01, p20, v0);
            add(negative, p01, v1, v2);
            add(negative, p01, v2, p20);
        } else {
            add(positive, p01, v2, v0);
            add(negative, p01, v1, v2);
        }
    } else {
        if (d2 > 0.0f) {
            const Corner p02 = cut(v0, d0, v2, d2);
            add(positive, p01, v1, v2);
            add(positive, p01, v2, p02);
            add(negative, p01, p02, v0);
        } else if (d2 < 0.0f) {
            const Corner p21 = cut(v2, d2, v1, d1);
            add(positive, p01, v1, p21);
            add(negative, v0, p01, p21);
            add(negative, v0, p21, v2);
        } else {
            add(positive, p01, v1, v2);
            add(negative, p01, v2, v0);
        }
    }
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
