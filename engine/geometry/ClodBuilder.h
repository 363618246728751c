#pragma once
// Turns an indexed triangle mesh into the levels of a level-of-detail mesh.
// It repeatedly collapses the cheapest edge (throwing one end vertex away and
// joining its triangles to the other end, which stays where it is) until no
// edge may collapse, then reorders the vertex arrays and the connectivity in
// place so that every coarser level is a prefix of them, and makes one
// record per collapse plus record 0 for the full mesh.
//
// Only a vertex whose every edge has exactly two triangles may be thrown
// away, so boundaries stay; there is no link-condition test, so levels of
// closed meshes may pass through non-manifold shapes. The collapse order is
// decided by ComputeEdgeMetric and the shared heap (ClodHeap.h) with its tie
// rules, with the candidates in edge order (larger index, then smaller) at
// the start, and by the exact sequence in which a collapse removes and
// re-inserts triangles: an edge can disappear and come back within one
// collapse, and its metric is recomputed on the half-updated mesh.
//
// The work runs on flat structures with the ordered-map algorithm's exact
// sequence of steps: numbered vertex, triangle and edge slots with short
// lists in insertion order, each triangle knowing its three edges, edges
// found through the triangles around an end, each edge holding its heap
// position, and each collapse noting which input corners it moved, from
// which its record's positions follow. The large arrays ask for huge pages.
// Map orders are restored by sorting where they decide the output.
//
// The input must satisfy CheckInput; a mesh that does not is refused (no
// records, arrays untouched) and GetRefusal says why.

#include "engine/core/ColorRGB.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/geometry/CollapseRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tnx {

class ClodBuilder {
public:
    // The metric of an edge that may not collapse, and of any metric that is
    // not a number.
    static constexpr float NO_COLLAPSE = 3.4028235e38f;

    // Reorders the arrays in place (normals, colours and texture coordinates
    // may be null) and fills records, or refuses the input and leaves
    // records empty.
    ClodBuilder(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* textures,
                int triangleQuantity, std::int32_t* connectivity, std::vector<CollapseRecord>& records);
    ~ClodBuilder();
    ClodBuilder(const ClodBuilder&) = delete;
    ClodBuilder& operator=(const ClodBuilder&) = delete;

    // Empty when the mesh was built, else the reason it was refused.
    const std::string& GetRefusal() const { return m_refusal; }

    // Empty when the builder can take the mesh, else the first reason it
    // cannot: T > 0 and V > 0 with 3T fitting an int, arrays present, every
    // index in 0..V - 1, every vertex used, no triangle repeating an index,
    // no triangle given twice in either orientation, every position finite.
    static std::string CheckInput(int vertexQuantity, const Vector3* vertices, int triangleQuantity,
                                  const std::int32_t* connectivity);

    // The cost of collapsing the edge (a, b): NO_COLLAPSE unless it has
    // exactly two triangles, else 10 |P(b) - P(a)| + |N1 x N2| with each N the
    // unnormalised normal of a triangle in its stored (rotated) order. A
    // result that is not a number counts as NO_COLLAPSE.
    static float ComputeEdgeMetric(const Vector3* positions, int a, int b, int triangleCount, const int* firstTriangle,
                                   const int* secondTriangle);
    // The two parts of that metric: a triangle's unnormalised normal
    // (P(q) - P(p)) x (P(r) - P(p)) for (p, q, r) in stored order, and the
    // metric of an edge from its ends and its two triangles' normals.
    static Vector3 ComputeTriangleNormal(const Vector3* positions, const int* triangle);
    static float CombineEdgeMetric(const Vector3& a, const Vector3& b, const Vector3& firstNormal,
                                   const Vector3& secondNormal);

    // Puts input vertex order[p] at position p of every array given (the
    // others may be null).
    static void PermuteVertices(const std::vector<int>& order, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                                Vector2* textures);

private:
    class Work;

    std::string m_refusal;
};

} // namespace Tnx
