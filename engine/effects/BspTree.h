#pragma once
// A BSP node that builds a whole tree from a list of triangles. Each node
// takes its plane from the first triangle of its list and keeps the
// triangles lying in that plane; the others go to the positive or the
// negative child's list, split in two where they cross the plane, and the
// children are built from those lists in turn. A list is built by inserting
// at its front, so a child's first triangle is the last one that reached
// its side.
//
// Trees are built with a work list, not one call per level; a chain as deep
// as the triangle list is long (a closed convex mesh gives one) builds
// without a deep stack. It streams exactly what a BspNode streams.

#include "engine/effects/BspNode.h"

#include <deque>

namespace Tnx {

// The builder's lists: insertion at the front, removal from the front.
using BspTriangleList = std::deque<BspTriangle>;

class BspTree : public Streamed<BspTree, BspNode> {
    TNX_DECLARE_TYPE
public:
    // A plain BSP node (the stream constructor).
    BspTree() = default;
    // A BSP node, then CreateTree(triangles); the list is consumed.
    explicit BspTree(BspTriangleList& triangles);

    template <class Self, class V>
    static void Fields(Self&, V&)
    {
    }

    // Builds the tree below this node from the list, which is emptied. The
    // node's plane, coplanar triangles and positive and negative children
    // are replaced; an empty list leaves a leaf with the zero plane.
    void CreateTree(BspTriangleList& triangles);

    // Distances within 1e-6 of this node's model plane count as 0. A
    // triangle with vertices on both sides is split into the two lists;
    // one with no vertex off the plane goes to the coplanar list. Every
    // insertion is at the front.
    void ClassifyTriangle(const BspTriangle& triangle, BspTriangleList& positive, BspTriangleList& negative,
                          BspTriangleList& coplanar) const;
    // Splits the triangle whose vertices i0, i1 (opposite signs) and i2, in
    // the triangle's cyclic order, have the given distances; every piece
    // keeps the triangle's winding and attributes interpolated at the cut
    // points.
    static void SplitTriangle(int i0, int i1, int i2, const BspTriangle& triangle, const float distances[3],
                              BspTriangleList& positive, BspTriangleList& negative);
    // Inserts a new triangle at the front of the list, with the attributes
    // that are given (each an array of three, or null).
    static void AddTriangle(BspTriangleList& list, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                            const Vector3* normals = nullptr, const ColorRGB* colors = nullptr,
                            const Vector2* textures = nullptr);

private:
    // Sets the plane and coplanar triangles from the list; the positive and
    // negative lists are left for the children.
    void BuildNode(BspTriangleList& triangles, BspTriangleList& positive, BspTriangleList& negative);
};

} // namespace Tnx
