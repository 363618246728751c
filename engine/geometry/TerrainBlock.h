#pragma once
// A node of a terrain page's block quadtree. Block i covers the grid square
// from column x, row y to x + 2 stride, y + 2 stride; its children are
// 4i+1..4i+4 and its parent (i - 1)/4; leaves have stride 1. Its nine
// vertices are the 3 x 3 grid at steps of stride, numbered row by row:
//
//   6 7 8      (row y + 2 stride)
//   3 4 5
//   0 1 2      (row y; column x on the left)
//
// The even flag picks the diagonal a block is split along (0-8 when even,
// 2-6 when not). Each block keeps the squared height errors of its edge
// midpoints and centre, the largest such error in its subtree, and an
// interval of thresholds [delta low, delta high] valid over its area for the
// current eye: an error below the interval is never needed, one above it
// always is. The page's block and vertex passes work with these.

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <cstdint>

namespace Tnx {

class Camera;
class TerrainPage;

class TerrainBlock {
public:
    enum Flag : std::uint8_t { EVEN = 0x01, PROCESSED = 0x02, VISIBLE = 0x04, TESTED = 0x08 };

    // The vertices whose errors delta[0..4] hold, in that order.
    static constexpr int DELTA_VERTICES[5] = {1, 5, 7, 3, 4};

    static std::uint16_t GetParentIndex(std::uint16_t child) { return static_cast<std::uint16_t>((child - 1) / 4); }
    // k = 1..4.
    static std::uint16_t GetChildIndex(std::uint16_t parent, int k)
    {
        return static_cast<std::uint16_t>(4 * parent + k);
    }
    static bool IsFirstChild(std::uint16_t index) { return index > 0 && (index - 1) % 4 == 0; }

    // Stores the corner and stride, sets the flags to the even flag and the
    // interval to [0, largest float], links the nine vertices' dependents
    // and, while the stride exceeds 1, initialises the children.
    void Initialize(TerrainPage& page, TerrainBlock* blocks, std::uint16_t index, std::uint8_t x, std::uint8_t y,
                    std::uint8_t stride, bool even);
    // The errors, the subtree maximum and the box of this block and its
    // descendants.
    void ComputeDeltasAndBounds(const TerrainPage& page, TerrainBlock* blocks, std::uint16_t index);

    // The interval for a viewer far from the surface (vertical error seen
    // from the eye), tolerance the page's squared world tolerance.
    void ComputeInterval(const Vector3& eye, float tolerance);
    // The interval for a viewer close to it (error against the distance
    // along the view direction in x and y); corner is the block's first
    // corner in model coordinates.
    void ComputeInterval(const Vector3& eye, const Vector3& direction, float tolerance, const Vector2& corner,
                         float spacing);

    // Sets the tested flag and the visible flag from the block's box, carried
    // by the page's world transform, against the camera's view frustum.
    void TestIntersectFrustum(const TerrainPage& page, const Camera& camera);

    // Enables the vertices whose error would be seen from the eye, then the
    // ends of the block's diagonal. Never disables.
    void SimplifyVertices(TerrainPage& page, const Vector3& eye, const Vector3& direction, float tolerance,
                          bool closeAssumption);
    // Disables those of the nine vertices that are enabled.
    void DisableVertices(TerrainPage& page);

    // Grid number (row size + column, 16-bit) of vertex k = 0..8.
    std::uint16_t GetVertexIndex(const TerrainPage& page, int k) const;

    std::uint8_t GetX() const { return m_x; }
    std::uint8_t GetY() const { return m_y; }
    std::uint8_t GetStride() const { return m_stride; }
    std::uint8_t GetFlags() const { return m_flags; }
    bool GetEven() const { return (m_flags & EVEN) != 0; }
    bool GetProcessed() const { return (m_flags & PROCESSED) != 0; }
    bool GetVisible() const { return (m_flags & VISIBLE) != 0; }
    bool GetVisibilityTested() const { return (m_flags & TESTED) != 0; }
    // Sets the given flags.
    void SetFlags(std::uint8_t flags) { m_flags |= flags; }
    // Keeps only the even flag.
    void ClearFlags() { m_flags &= EVEN; }

    float GetDelta(int i) const { return m_delta[i]; }
    float GetDeltaMax() const { return m_deltaMax; }
    float GetDeltaLow() const { return m_deltaLow; }
    float GetDeltaHigh() const { return m_deltaHigh; }
    const Vector3& GetBoxMin() const { return m_boxMin; }
    const Vector3& GetBoxMax() const { return m_boxMax; }

private:
    std::uint8_t m_x = 0;
    std::uint8_t m_y = 0;
    std::uint8_t m_stride = 0;
    std::uint8_t m_flags = 0;
    float m_delta[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_deltaMax = 0.0f;
    float m_deltaLow = 0.0f;
    float m_deltaHigh = 0.0f;
    Vector3 m_boxMin;
    Vector3 m_boxMax;
};

} // namespace Tnx
